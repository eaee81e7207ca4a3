/*
 * Edits a codec profile as one flat list: FromProfile flattens the media into Items, the editing
 * methods change Items, and ToProfile rebuilds the media from them. Display rows are not stored;
 * Rows derives them from Items on each call, so row numbers held from before a change may no
 * longer fit. The move methods take such row numbers, while Remove takes an index into Items.
 * Grouping depends on codecs of one kind standing together, which adding, removing and moving
 * preserve. The two checks at the end return the reason for a refusal as text, or an empty string.
 */
#include "CodecProfileModel.h"

#include <algorithm>

using namespace KDB_CallRouting;

QString FormatCodec(TCodecType type, bool secure) {
  QString name;
  switch (type) {
    case TCodecType::CT_PCMU: name = QStringLiteral("G.711 U-law"); break;
    case TCodecType::CT_PCMA: name = QStringLiteral("G.711 A-law"); break;
    case TCodecType::CT_G729A: name = QStringLiteral("G.729A"); break;
    case TCodecType::CT_G729AB: name = QStringLiteral("G.729AB"); break;
    default: name = QStringLiteral("Unknown codec"); break;
  }
  return secure ? name + QStringLiteral(" (Secure)") : name;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The cast relies on the codec types being numbered 1 to 4.
const std::vector<TSortedCodec>& AvCodecs() {
  static const std::vector<TSortedCodec> all = [] {
    std::vector<TSortedCodec> v;
    for (int t = 1; t <= 4; ++t)
      for (bool secure : {false, true}) v.push_back({secure, TCodecType(t)});
    return v;
  }();
  return all;
}

void TSortedCodecList::FromProfile(const TCodecProfile& profile) {
  Items.clear();
  for (int m = 0; m < profile.media->Count(); ++m) {
    const auto* medium = static_cast<const TMediumDescr*>(profile.media->Items(m));
    for (int c = 0; c < medium->codecs->Count(); ++c) Items.push_back({medium->is_secure, medium->codecs->GetItem(c)});
  }
}

void TSortedCodecList::ToProfile(TCodecProfile& profile) const {
  // Media are cleared first, so the search below finds only those created in this loop and old
  // codecs cannot mix with the new ones.
  profile.media->Clear();
  for (const TSortedCodec& c : Items) {
    TMediumDescr* medium = nullptr;
    for (int m = 0; m < profile.media->Count(); ++m)
      if (static_cast<TMediumDescr*>(profile.media->Items(m))->is_secure == c.Is_Secure)
        medium = static_cast<TMediumDescr*>(profile.media->Items(m));
    if (!medium) {
      medium = new TMediumDescr(&profile);
      medium->is_secure = c.Is_Secure;
      // A negative result means the list did not take the medium, so it is deleted here and this
      // codec is left out; the next codec of that kind tries again.
      if (profile.media->Add(medium) < 0) {
        delete medium;
        continue;
      }
    }
    medium->codecs->Add(c.CodecType);
  }
}

std::vector<TSortedCodecList::TRow> TSortedCodecList::Rows() const {
  std::vector<TRow> rows;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    // The test for the first item must come first, as it keeps Items[i - 1] from being read at
    // index -1. Two unsecured codecs and a secure one give header 0, codecs 1 and 2, header 3,
    // codec 4.
    if (i == 0 || Items[i].Is_Secure != Items[i - 1].Is_Secure)
      rows.push_back({true, Items[i].Is_Secure, -1,
                      Items[i].Is_Secure ? QStringLiteral("Secure codecs") : QStringLiteral("Unsecure codecs")});
    rows.push_back({false, Items[i].Is_Secure, int(i), Items[i].AsString()});
  }
  return rows;
}

std::vector<TSortedCodec> TSortedCodecList::Available() const {
  std::vector<TSortedCodec> v;
  for (const TSortedCodec& c : AvCodecs())
    if (std::find(Items.begin(), Items.end(), c) == Items.end()) v.push_back(c);
  return v;
}

void TSortedCodecList::Add(const TSortedCodec& codec) {
  if (std::find(Items.begin(), Items.end(), codec) != Items.end()) return;
  // Searches from the back, so the first match is the last codec of the group and inserting after
  // it keeps the group together. A codec already in the list was turned away above.
  for (std::size_t i = Items.size(); i-- > 0;)
    if (Items[i].Is_Secure == codec.Is_Secure) {
      Items.insert(Items.begin() + std::ptrdiff_t(i + 1), codec);
      return;
    }
  Items.push_back(codec);
}

void TSortedCodecList::Remove(int index) {
  if (index >= 0 && index < int(Items.size())) Items.erase(Items.begin() + index);
}

bool TSortedCodecList::HasBothGroups() const {
  // Comparing the two ends is enough because each kind is contiguous.
  return !Items.empty() && Items.front().Is_Secure != Items.back().Is_Secure;
}

// Needs a non-empty list, which HasBothGroups ensures for the callers. The partition is stable, so
// priorities inside each group survive, and the first kind is captured by value because the items
// move meanwhile.
void TSortedCodecList::SwapGroups() {
  std::stable_partition(Items.begin(), Items.end(), [first = Items.front().Is_Secure](const TSortedCodec& c) {
    return c.Is_Secure != first;
  });
}

bool TSortedCodecList::CanMoveUp(int row) const {
  const std::vector<TRow> rows = Rows();
  if (row <= 0 || row >= int(rows.size())) return false;
  if (rows[std::size_t(row)].Header) return HasBothGroups();  // only the second header can move up
  // A codec directly below a header is the first of its group and cannot leave it.
  return !rows[std::size_t(row - 1)].Header;
}

bool TSortedCodecList::CanMoveDown(int row) const {
  const std::vector<TRow> rows = Rows();
  if (row < 0 || row + 1 >= int(rows.size())) return false;
  if (rows[std::size_t(row)].Header) return row == 0 && HasBothGroups();
  return !rows[std::size_t(row + 1)].Header;
}

int TSortedCodecList::MoveUp(int row) {
  if (!CanMoveUp(row)) return -1;
  const std::vector<TRow> rows = Rows();
  if (rows[std::size_t(row)].Header) {
    SwapGroups();
    return 0;
  }
  const int i = rows[std::size_t(row)].Index;
  // CanMoveUp has ruled out a header above, so the item at i - 1 exists and belongs to the same
  // group.
  std::swap(Items[std::size_t(i)], Items[std::size_t(i - 1)]);
  return row - 1;
}

int TSortedCodecList::MoveDown(int row) {
  if (!CanMoveDown(row)) return -1;
  const std::vector<TRow> rows = Rows();
  if (rows[std::size_t(row)].Header) {
    SwapGroups();
    const std::vector<TRow> after = Rows();
    // Row 0 is always a header, so the search for the moved group's header starts at 1. With two
    // unsecured codecs above one secure codec, moving row 0 down returns 2.
    for (std::size_t r = 1; r < after.size(); ++r)
      if (after[r].Header) return int(r);
    return -1;
  }
  const int i = rows[std::size_t(row)].Index;
  std::swap(Items[std::size_t(i)], Items[std::size_t(i + 1)]);
  return row + 1;
}

QString CheckCodecProfileEdit(const QString& name, const TSortedCodecList& codecs, const TCodecProfilesConfig& profiles,
                              const TCodecProfile* self) {
  if (name.trimmed().isEmpty()) return QStringLiteral("Please, specify profile name!");
  if (codecs.Items.empty()) return QStringLiteral("You must select at least one Codec!");
  for (int i = 0; i < profiles.Profiles()->Count(); ++i) {
    const TCodecProfile* p = profiles.Profiles()->GetItem(i);
    // The profile being edited is skipped by its address, so it can keep its own name.
    if (p != self && p->name == name) return QStringLiteral("Duplicate Code Profile name!");
  }
  return QString();
}

QString CodecProfileUse(int id, const TLocationCodecs& codecs, const TITSPConfig* itsp) {
  const TSpecialCodecList* ex = codecs.Exceptions();
  // A missing exceptions list starts the count at -1, which skips the loop.
  for (int i = ex ? ex->Count() - 1 : -1; i >= 0; --i)
    if (ex->GetItem(i)->codec_profile_id == id) return QStringLiteral("exceptions list");
  if (codecs.inter_codec_pr == id) return QStringLiteral("codec for different locations");
  if (codecs.intra_codec_pr == id) return QStringLiteral("codec for same location");
  // SIP servers and ITSPs refer to profiles by id: a deleted profile would leave them dangling.
  if (itsp && itsp->ITSP())
    for (int i = 0; i < itsp->ITSP()->Count(); ++i) {
      const TITSP* t = itsp->ITSP()->GetItem(i);
      if (t->codec_profile_id == id) return QStringLiteral("SIP Server or ITSP \"%1\"").arg(t->name);
    }
  return QString();
}
