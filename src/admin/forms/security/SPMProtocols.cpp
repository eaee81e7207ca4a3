/*
 * Holds the firewall-service side of protocol rules: port ranges and their text form, services
 * kept as master and edited copies, links from protocol nodes to services, and the service and
 * protocol nodes themselves. Services are loaded into a collection that is registered globally,
 * and protocol nodes resolve stored record ids against it when they are read. An editor works on a
 * CloneFrom copy that ApplyUpdates merges back into the masters. Links are raw pointers recorded
 * on both sides, so either end can go first. Services need saving before the nodes, because links
 * are stored as record ids.
 */
#include "forms/security/SPMProtocols.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "forms/network/FirewallRulesDef.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMDb.h"

namespace SPM {

using namespace KDB_SPMDb;

namespace {

// Not owned here. While it is null, protocol nodes read their records without any service links.
TFwServiceCollection* g_spmprot_services = nullptr;

// One token of a port text.
enum class SpmPortTok { End, Number, Blank, Comma, Dash };

// Keeps a reference to the text, so the string must outlive the scanner. The position moves only
// when the caller assigns it, which lets a token be looked at and left for the next range.
struct SpmPortScanner {
  const QString& text;
  int pos = 0;
  qint64 number = 0;
  // Reports the token at pos without consuming it: next receives the position behind it, and
  // number is set for a Number only. At the end of the text next is left untouched.
  SpmPortTok Peek(int& next) {
    if (pos >= text.size()) return SpmPortTok::End;
    const QChar c = text[pos];
    // The limit of 128 keeps out digits of other scripts, which isDigit accepts; they end in the
    // "Unknown symbol" exception below.
    if (c.isDigit() && c.unicode() < 128) {
      int e = pos;
      while (e < text.size() && text[e].unicode() >= '0' && text[e].unicode() <= '9') ++e;
      const QString digits = text.mid(pos, e - pos);
      bool ok = false;
      // toInt fails above 2147483647, so an overlong run of digits throws here. A value such as
      // 70000 passes and is refused by the port limit in SetPortsText.
      const int v = digits.toInt(&ok);
      if (!ok) throw TSPMException(QStringLiteral("'%1' is not a valid integer value").arg(digits));
      number = v;
      next = e;
      return SpmPortTok::Number;
    }
    next = pos + 1;
    switch (c.unicode()) {
      case '\t': case '\n': case '\r': case ' ': return SpmPortTok::Blank;
      case ',': return SpmPortTok::Comma;
      case '-': return SpmPortTok::Dash;
      default: throw TSPMException(QStringLiteral("Unknown symbol"));
    }
  }
};

// By mode, then by name without regard to letter case.
int spmprot_service_compare(const TFwServiceItem& a, const TFwServiceItem& b) {
  // The mode decides first, so services of different modes never mix in the order, whatever their
  // names. Names differing only in letter case compare as equal.
  if (a.Mode() != b.Mode()) return a.Mode() < b.Mode() ? -1 : 1;
  return a.Name().compare(b.Name(), Qt::CaseInsensitive);
}

void spmprot_check_index(int index, std::size_t count) {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // value.
  if (index < 0 || std::size_t(index) >= count)
    throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

// Quicksort of the items lo..hi: compare(i, j) over indexes, exchange(i, j) swaps two items.
void spmprot_quicksort(int lo, int hi, const std::function<int(int, int)>& compare,
                       const std::function<void(int, int)>& exchange) {
  // Works on indexes only, so one routine serves ports, owned services and links. The left part is
  // sorted by recursion and the right part by going round this loop. Equal items may change their
  // relative order.
  while (lo < hi) {
    // The pivot is an index, not a value, so it has to follow its item through exchanges. For 3,
    // 1, 2 the pivot is index 1 (value 1); exchanging 0 and 1 gives 1, 3, 2 and the pivot becomes
    // index 0.
    int i = lo, j = hi, pivot = (lo + hi) / 2;
    do {
      while (compare(i, pivot) < 0) ++i;
      while (compare(j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) {
          exchange(i, j);
          // The pivot moves with the item it names.
          if (pivot == i) pivot = j;
          else if (pivot == j) pivot = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) spmprot_quicksort(lo, j, compare, exchange);
    lo = i;
  }
}

}  // namespace

void SetSPMFwServices(TFwServiceCollection* services) { g_spmprot_services = services; }
TFwServiceCollection* SPMFwServices() { return g_spmprot_services; }

// ---- port ranges --------------------------------------------------------------------------------

QString TFwIPPortItem::PortsText() const {
  // A single port gives "80", a range gives "8000-8080"; SetPortsText reads both forms.
  return Low == High ? QString::number(Low) : QStringLiteral("%1-%2").arg(Low).arg(High);
}

QString TFwIPPortItem::ServiceText() const {
  // Both ends must match exactly, and the first matching entry wins. Table entries with a negative
  // port are skipped, and a range without a match gives an empty string.
  for (const TFirewallServiceRecord& s : constDefinedServices)
    if (s.PortLow >= 0 && s.PortHigh >= 0 && s.PortLow == Low && s.PortHigh == High) return QLatin1String(s.Name);
  return QString();
}

// The callback runs on every call, also when the flag is cleared or does not change, so a listener
// has to look at Modified() itself.
void TFwIPPortCollection::SetModified(bool v) {
  FModified = v;
  if (OnModifiedChange) OnModifiedChange();
}

void TFwIPPortCollection::Add(const TFwIPPortItem& item) {
  FItems.push_back(item);
  SetModified(true);
}

void TFwIPPortCollection::Clear() {
  // Clearing an empty list is no change and raises no notification.
  if (FItems.empty()) return;
  FItems.clear();
  SetModified(true);
}

void TFwIPPortCollection::Assign(const TFwIPPortCollection& src) {
  if (&src == this) return;
  // Both sides are put in order of their low port before comparing, so a mere difference in order
  // does not count as a modification. The own items stay sorted even when nothing is assigned.
  Sort();
  std::vector<TFwIPPortItem> s = src.FItems;
  std::stable_sort(s.begin(), s.end(), [](const TFwIPPortItem& a, const TFwIPPortItem& b) { return a.Low < b.Low; });
  if (s == FItems) return;
  FItems = std::move(s);
  SetModified(true);
}

void TFwIPPortCollection::Sort() {
  // Ordering alone leaves the modified flag as it is, because neither CustomSort nor Exchange
  // touches it.
  CustomSort([](const TFwIPPortItem& a, const TFwIPPortItem& b) { return a.Low < b.Low ? -1 : a.Low > b.Low ? 1 : 0; });
}

void TFwIPPortCollection::AddItems(const TFwIPPortCollection& src) {
  // The copy allows a collection to be added to itself: Add grows FItems, which would invalidate
  // an iteration over the same vector.
  const std::vector<TFwIPPortItem> items = src.FItems;
  for (const TFwIPPortItem& it : items) Add(it);
}

void TFwIPPortCollection::Exchange(int index1, int index2) {
  spmprot_check_index(index1, FItems.size());
  spmprot_check_index(index2, FItems.size());
  std::swap(FItems[std::size_t(index1)], FItems[std::size_t(index2)]);
}

void TFwIPPortCollection::CustomSort(const std::function<int(const TFwIPPortItem&, const TFwIPPortItem&)>& compare) {
  if (FItems.size() < 2) return;
  spmprot_quicksort(
      0, int(FItems.size()) - 1, [&](int i, int j) { return compare(FItems[std::size_t(i)], FItems[std::size_t(j)]); },
      [&](int i, int j) { Exchange(i, j); });
}

QString TFwIPPortCollection::PortsText() const {
  QStringList parts;
  for (const TFwIPPortItem& p : FItems) parts << p.PortsText();
  return parts.join(QStringLiteral(", "));
}

// Replaces the list by the ranges in the text; empty text leaves it empty. "80, 8000-8080" gives
// 80-80 and then 8000-8080. Because the old items go first and each range is added as soon as it
// is read, an exception leaves the ranges before the bad one in the list.
void TFwIPPortCollection::SetPortsText(const QString& text) {
  Clear();
  SpmPortScanner s{text};
  for (;;) {
    // -1 means not read yet. It cannot clash with input, since the scanner treats a dash as a
    // token of its own and never yields a negative number.
    qint64 low = -1, high = -1;
    bool range = false;
    for (;;) {
      int next = 0;
      const SpmPortTok t = s.Peek(next);
      if (t == SpmPortTok::End) break;
      if (t == SpmPortTok::Number) {
        if (low < 0) {
          low = s.number;
          s.pos = next;
        } else if (range) {
          high = s.number;
          s.pos = next;
          break;
        } else {
          // A second number without a dash starts the next range, so it is not consumed here. This
          // makes "80 443" two ports, just like "80,443".
          break;
        }
      } else if (t == SpmPortTok::Comma) {
        s.pos = next;
        // A comma ends a range only once a low port was read; leading and doubled commas are
        // skipped.
        if (low >= 0) break;
      } else if (t == SpmPortTok::Dash) {
        s.pos = next;
        range = true;
      } else {
        s.pos = next;
      }
    }
    // Reached with no number only at the end of the text, which ends the outer loop.
    if (low < 0) return;
    // A single port becomes a range of one. "80-" followed by a comma or the end is taken as port
    // 80 too.
    if (high < 0) high = low;
    // The limits are checked before the casts below, which would silently wrap: 70000 would become
    // port 4464.
    if (low > 65535) throw TSPMException(QStringLiteral("Service: Port Low is out of bound!"));
    if (high > 65535) throw TSPMException(QStringLiteral("Service: Port High is out of bound!"));
    if (low > high) throw TSPMException(QStringLiteral("Service: Port Low can not be greater than Port High!"));
    Add({TFwMatchMode::fwmmPositive, std::uint16_t(low), std::uint16_t(high)});
  }
}

// Compares each pair once. The items need not be sorted for this.
bool TFwIPPortCollection::PortsOverlapped() const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    for (std::size_t j = i + 1; j < FItems.size(); ++j)
      if (FItems[i].OverlappedWith(FItems[j])) return true;
  return false;
}

void TFwIPPortCollection::Read(const TFwIPPorts& ports) {
  // Empties the vector directly, as Clear would report a modification for data that merely comes
  // from a record.
  FItems.clear();
  for (int i = 0; i < ports.Items->Count(); ++i) {
    const TFwIPPort* p = (*ports.Items)[i];
    FItems.push_back({p->Mode, p->Low, p->High});
  }
  Sort();
  SetModified(false);
}

void TFwIPPortCollection::Write(TFwIPPorts& ports) {
  ports.Items->Clear();
  for (const TFwIPPortItem& it : FItems) {
    auto p = std::make_unique<TFwIPPort>(&ports);
    p->Mode = it.Mode;
    p->Low = it.Low;
    p->High = it.High;
    // The list takes over the port only when Add returns an index; otherwise the unique_ptr still
    // owns it and frees it.
    if (ports.Items->Add(p.get()) >= 0) p.release();
  }
  SetModified(false);
}

// ---- firewall services --------------------------------------------------------------------------

TFwServiceItem::~TFwServiceItem() {
  // Every protocol node loses its link to a service that goes.
  const std::vector<TFwServiceLinkCollection*> links = FLinkedBy;
  // Runs over a copy because Forget erases entries from FLinkedBy. Each collection that loses the
  // service is marked modified, which in turn marks its protocol node as edited.
  for (TFwServiceLinkCollection* l : links) l->Forget(this);
}

void TFwServiceItem::Changed() {
  // Only an unmodified copy of a master turns into usModified. An inserted or deleted item keeps
  // its status, and a master, having no FClone, has none to track.
  if (FUpdateStatus == TSPMUpdateStatus::usUnmodified && FClone) FUpdateStatus = TSPMUpdateStatus::usModified;
  if (FOwner) FOwner->Update(this);
}

void TFwServiceItem::SetMode(TFwMatchMode v) {
  if (FMode == v) return;
  FMode = v;
  Changed();
}
void TFwServiceItem::SetName(const QString& v) {
  if (FName == v) return;
  FName = v;
  Changed();
}
void TFwServiceItem::SetProtocolMode(TFwMatchMode v) {
  if (FProtocolMode == v) return;
  FProtocolMode = v;
  Changed();
}
void TFwServiceItem::SetProtocol(std::uint8_t v) {
  if (FProtocol == v) return;
  FProtocol = v;
  Changed();
}
void TFwServiceItem::PortsChanged() { Changed(); }

// Follows the chain of copies to its end, the master. If C was cloned from B and B from A, C gives
// A. An item that is itself a master gives null.
TFwServiceItem* TFwServiceItem::Clone() const {
  TFwServiceItem* c = FClone;
  while (c && c->FClone) c = c->FClone;
  return c;
}

bool TFwServiceItem::EqualTo(const TFwServiceItem& o) const {
  // Compares the record id and the contents, with letter case significant in the name. The update
  // status and the clone link do not take part, which is what lets ApplyUpdates compare a copy
  // with its master.
  return FRecId == o.FRecId && FMode == o.FMode && FName == o.FName && FProtocolMode == o.FProtocolMode &&
         FProtocol == o.FProtocol && FPorts.Equal(o.FPorts);
}

void TFwServiceItem::AssignTo(TFwServiceItem& dest) const {
  // The fields are set directly, so they raise no Changed on the target; the ports go through
  // their own Assign. The clone link and the update status are left to the caller.
  dest.FRecId = FRecId;
  dest.FMode = FMode;
  dest.FName = FName;
  dest.FProtocolMode = FProtocolMode;
  dest.FProtocol = FProtocol;
  dest.FPorts.Assign(FPorts);
}

void TFwServiceItem::Read(const TFwServiceRecord& r) {
  // The item is about to stand for another record, so links made to its former contents are
  // dropped. The copy is needed because Forget erases from FLinkedBy.
  const std::vector<TFwServiceLinkCollection*> links = FLinkedBy;
  for (TFwServiceLinkCollection* l : links) l->Forget(this);
  FRecId = r.RecId();
  FMode = r.Mode;
  FName = r.Name;
  FProtocolMode = r.Protocol->Mode;
  FProtocol = r.Protocol->Protocol;
  FPorts.Read(*r.Ports);
}

void TFwServiceItem::Write(TFwServiceRecord& r) {
  r.Mode = FMode;
  r.Name = FName;
  r.Protocol->Mode = FProtocolMode;
  r.Protocol->Protocol = FProtocol;
  // Also clears the modified flag of the ports, which is why this method is not const.
  FPorts.Write(*r.Ports);
}

TFwServiceCollection::~TFwServiceCollection() { Clear(); }

void TFwServiceCollection::SetModified(bool v) {
  // The ports' own flags are cleared for either value of v; a change is remembered at collection
  // level only.
  for (auto& it : FItems) it->Ports().SetModified(false);
  FModified = v;
  if (OnModifiedChange) OnModifiedChange();
}

void TFwServiceCollection::Update(TFwServiceItem* item) {
  // Listeners learn which service changed before the general modified notification goes out.
  if (OnUpdate) OnUpdate(item);
  SetModified(true);
}

int TFwServiceCollection::VisibleCount() const {
  // Services marked as deleted stay in the list until ApplyUpdates has seen them, so Count() may
  // be larger than the number of rows shown.
  return int(std::count_if(FItems.begin(), FItems.end(),
                           [](const auto& it) { return it->UpdateStatus() != TSPMUpdateStatus::usDeleted; }));
}

// Counts i down over the services not marked deleted. With three services and the second one
// deleted, index 1 gives the third. A negative or too large index gives null.
TFwServiceItem* TFwServiceCollection::VisibleItem(int i) const {
  for (const auto& it : FItems)
    if (it->UpdateStatus() != TSPMUpdateStatus::usDeleted && i-- == 0) return it.get();
  return nullptr;
}

// Does not set the modified flag; callers do so once the item is filled. The returned pointer
// stays valid while the list grows or is sorted, since the vector holds owning pointers and not
// the items.
TFwServiceItem* TFwServiceCollection::Add() {
  FItems.push_back(std::make_unique<TFwServiceItem>(this));
  return FItems.back().get();
}

// Removes the item for good, unlike the status usDeleted. Its destructor unlinks it from the
// protocol nodes, and the caller's pointer is dangling afterwards.
void TFwServiceCollection::Delete(TFwServiceItem* item) {
  const int i = IndexOf(item);
  if (i < 0) return;
  FItems.erase(FItems.begin() + i);
  SetModified(true);
}

// Unlike the port and link collections, this raises no modification; destroyed services still drop
// out of their links.
void TFwServiceCollection::Clear() { FItems.clear(); }

int TFwServiceCollection::IndexOf(const TFwServiceItem* item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return int(i);
  return -1;
}

TFwServiceItem* TFwServiceCollection::FindByRecId(std::int32_t recId) const {
  for (const auto& it : FItems)
    if (it->RecId() == recId) return it.get();
  return nullptr;
}

TFwServiceItem* TFwServiceCollection::Find(const TFwServiceItem& item) const {
  for (const auto& it : FItems)
    if (it->EqualTo(item)) return it.get();
  return nullptr;
}

// Compares position by position, so the same services in another order are not equal.
bool TFwServiceCollection::Equal(const TFwServiceCollection& src) const {
  if (FItems.size() != src.FItems.size()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->EqualTo(*src.FItems[i])) return false;
  return true;
}

void TFwServiceCollection::Sort() { CustomSort(spmprot_service_compare); }

void TFwServiceCollection::AddItems(const TFwServiceCollection& src) {
  if (&src == this || src.FItems.empty()) return;
  for (const auto& s : src.FItems) {
    TFwServiceItem* it = Add();
    s->AssignTo(*it);
    // Clone link and status travel along, so a copied edit still points at its original master
    // when it is applied. A source item that is a master passes on null.
    it->SetClone(s->Clone());
    it->SetUpdateStatus(s->UpdateStatus());
  }
  SetModified(true);
}

void TFwServiceCollection::Exchange(int index1, int index2) {
  spmprot_check_index(index1, FItems.size());
  spmprot_check_index(index2, FItems.size());
  std::swap(FItems[std::size_t(index1)], FItems[std::size_t(index2)]);
}

void TFwServiceCollection::CustomSort(const std::function<int(const TFwServiceItem&, const TFwServiceItem&)>& compare) {
  if (FItems.size() < 2) return;
  spmprot_quicksort(
      0, int(FItems.size()) - 1, [&](int i, int j) { return compare(*FItems[std::size_t(i)], *FItems[std::size_t(j)]); },
      [&](int i, int j) { Exchange(i, j); });
}

// Services marked as deleted count as well, so their names stay taken while they are in the list.
bool TFwServiceCollection::NameExists(const QString& name) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const auto& it) { return it->Name().compare(name, Qt::CaseInsensitive) == 0; });
}

// Numbering starts at 2: first "New Protocol Service", then "New Protocol Service 2", and so on
// until a name is free.
QString TFwServiceCollection::MakeNewName() const {
  const QString caption = QStringLiteral("Protocol Service");
  QString name = QStringLiteral("New %1").arg(caption);
  for (int i = 2; NameExists(name); ++i) {
    const QString next = QStringLiteral("New %1 %2").arg(caption).arg(i);
    if (next == name) break;
    name = next;
  }
  return name;
}

void TFwServiceCollection::DeleteProtocol(std::uint8_t protocol, bool except) {
  bool deleted = false;
  // Runs backwards so that erasing does not shift items still to be checked. With except false the
  // services of the protocol go; with except true all the others go. For protocol 6 and except
  // true, a service of 17 is erased.
  for (int i = Count() - 1; i >= 0; --i)
    if ((Item(i)->Protocol() == protocol) != except) {
      FItems.erase(FItems.begin() + i);
      deleted = true;
    }
  if (deleted) SetModified(true);
}

// Makes this collection an editing copy whose items point at the masters in src. The source must
// be a different collection, as this one is emptied first, and the masters must outlive the
// copies.
void TFwServiceCollection::CloneFrom(const TFwServiceCollection& src) {
  Clear();
  for (const auto& s : src.FItems) {
    TFwServiceItem* it = Add();
    s->AssignTo(*it);
    TFwServiceItem* master = s->Clone();
    // Copying a copy links straight to the master, so the new items do not depend on the
    // collection in between.
    it->SetClone(master ? master : s.get());
    // Set after the contents are in place, so that filling the copy does not count as an edit.
    // FModified is then reset without a notification.
    it->SetUpdateStatus(TSPMUpdateStatus::usUnmodified);
  }
  FModified = false;
}

// Merges an edited copy into this collection of masters: inserted services are added, deleted ones
// removed and the others updated in place, which keeps the links of protocol nodes to them intact.
void TFwServiceCollection::ApplyUpdates(const TFwServiceCollection& src, TDeletedRecords* deleted) {
  // Starts from the present flag, so a merge without changes does not hide an earlier unsaved one.
  bool modified = FModified;
  for (const auto& s : src.FItems) {
    TFwServiceItem* master = s->Clone();
    // A master that is no longer in this collection is ignored, so its edited copy neither updates
    // nor deletes anything.
    if (master && IndexOf(master) < 0) master = nullptr;
    switch (s->UpdateStatus()) {
      case TSPMUpdateStatus::usInserted:
        s->AssignTo(*Add());
        modified = true;
        break;
      case TSPMUpdateStatus::usDeleted:
        if (master) {
          // The record id has to be taken before the erase, which destroys the master.
          if (deleted) deleted->AddToDeletedRecords(TSPMTableId::spmtiFwService, master->RecId());
          FItems.erase(FItems.begin() + IndexOf(master));
          modified = true;
        }
        break;
      default:
        // The contents decide, not the status: a service edited and then set back to its old
        // values causes no modification.
        if (master && !master->EqualTo(*s)) {
          s->AssignTo(*master);
          modified = true;
        }
        break;
    }
  }
  Sort();
  SetModified(modified);
}

void TFwServiceCollection::Load() {
  Clear();
  TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiFwService);
  // An editor already open (a file's routine) is read as it stands and stays open.
  const bool own = t.Editor() == nullptr;
  TKDBTableEditor* ed = own ? t.QueryEditor() : t.Editor();
  // Releases the editor on every way out, including an exception while a record is read, but only
  // if it was opened here.
  struct Release {
    TSPMTable& t;
    bool own;
    ~Release() {
      if (own) t.ReleaseEditor();
    }
  } release{t, own};
  for (int i = 0; i < ed->RecordCount(); ++i)
    if (auto* r = dynamic_cast<TFwServiceRecord*>(ed->RecordRef(i).GetData())) Add()->Read(*r);
  Sort();
  SetModified(false);
  // The ports of every service must survive their text form.
  for (const auto& it : FItems) {
    TFwIPPortCollection back;
    // Parses into a separate collection, so the check leaves the loaded ports and the modified
    // flag alone.
    back.SetPortsText(it->Ports().PortsText());
    SPMAssert(back.Equal(it->Ports()), "UI\\AdminUI\\Forms\\SPMClasses: service ports without a text form");
  }
}

// Writes every service to its record, creating records for those with a null id. Nothing is
// deleted here; ApplyUpdates passes the ids of removed services to its deleted list. An exception
// part way leaves the modified flag as it was.
void TFwServiceCollection::Save() {
  TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiFwService);
  TKDBTableEditor* ed = t.OpenEditor();
  for (const auto& it : FItems) {
    TFwServiceRecord* r = nullptr;
    if (RecIdIsNull(it->RecId())) {
      r = static_cast<TFwServiceRecord*>(ed->AddRecord());
      // The new id is stored in the service too, so that links written afterwards refer to the
      // real record.
      it->SetRecId(SPMDb().NewPrimaryRecId());
      r->SetRecId(it->RecId());
    } else {
      TKDBRecord* found = ed->FindRecord(it->RecId(), 1);
      if (!found) {
        const QString id = RecIdToStr(it->RecId());
        // The three messages tell apart an editor with no records, a record the table knows but
        // the editor does not find, and a record missing from both.
        if (ed->RecordCount() == 0)
          throw TSPMException(QStringLiteral("Internal KDB Engine Error. Cannot find Service Record %1. "
                                             "TFwServiceTableEditor.RecordCount = 0.").arg(id));
        if (t.FindByRecId_(it->RecId()))
          throw TSPMException(QStringLiteral("Internal KDB Engine Error. Cannot find Service Record %1 by FindByRecId.").arg(id));
        throw TSPMException(QStringLiteral("Internal SPM Error. Cannot find Service Record %1.").arg(id));
      }
      r = static_cast<TFwServiceRecord*>(ed->EditRecord(found));
    }
    it->Write(*r);
  }
  SetModified(false);
}

// ---- service links ------------------------------------------------------------------------------

TFwServiceLinkCollection::~TFwServiceLinkCollection() {
  // Links are kept on both sides: a service in FLinks has this collection in its FLinkedBy.
  // Without this step, the destructor of a service would later call Forget on a destroyed
  // collection.
  for (TFwServiceItem* s : FLinks) std::erase(s->FLinkedBy, this);
}

void TFwServiceLinkCollection::SetModified(bool v) {
  FModified = v;
  if (OnModifiedChange) OnModifiedChange();
}

void TFwServiceLinkCollection::Add(TFwServiceItem* service) {
  // Null and repeated services are ignored without a notification, so FLinks holds neither.
  if (!service || Contains(service)) return;
  FLinks.push_back(service);
  service->FLinkedBy.push_back(this);
  SetModified(true);
}

void TFwServiceLinkCollection::Remove(TFwServiceItem* service) {
  if (!Contains(service)) return;
  Forget(service);
}

// Drops both sides of the link without checking that it exists, and marks the collection modified
// in any case. Remove is the checked way in.
void TFwServiceLinkCollection::Forget(TFwServiceItem* service) {
  std::erase(FLinks, service);
  std::erase(service->FLinkedBy, this);
  SetModified(true);
}

void TFwServiceLinkCollection::Clear() {
  if (FLinks.empty()) return;
  for (TFwServiceItem* s : FLinks) std::erase(s->FLinkedBy, this);
  FLinks.clear();
  SetModified(true);
}

bool TFwServiceLinkCollection::Contains(const TFwServiceItem* service) const {
  return std::find(FLinks.begin(), FLinks.end(), service) != FLinks.end();
}

void TFwServiceLinkCollection::Assign(const TFwServiceLinkCollection& src) {
  if (&src == this || Equal(src)) return;
  // The lists are replaced directly instead of through Clear and Add, so listeners get one
  // notification for the whole change. Equal links were sorted out above and give none.
  for (TFwServiceItem* s : FLinks) std::erase(s->FLinkedBy, this);
  FLinks.clear();
  for (TFwServiceItem* s : src.FLinks) {
    FLinks.push_back(s);
    s->FLinkedBy.push_back(this);
  }
  SetModified(true);
}

// Moves the links from one collection's services to their counterparts in another, for example
// from masters to editing copies. The modified flag stays as it is, since the same services are
// meant.
void TFwServiceLinkCollection::Remap(const TFwServiceCollection& services) {
  std::vector<TFwServiceItem*> mapped;
  for (TFwServiceItem* s : FLinks) {
    TFwServiceItem* m = nullptr;
    for (int i = 0; i < services.Count() && !m; ++i) {
      TFwServiceItem* c = services.Item(i);
      // Counterparts are the same object, a copy and its master in either direction, or two copies
      // of one master. A link without a counterpart is dropped.
      if (c == s || c->Clone() == s || s->Clone() == c || (s->Clone() && c->Clone() == s->Clone())) m = c;
    }
    // Two links that lead to the same counterpart become one, which keeps FLinks free of
    // duplicates.
    if (m && std::find(mapped.begin(), mapped.end(), m) == mapped.end()) mapped.push_back(m);
  }
  for (TFwServiceItem* s : FLinks) std::erase(s->FLinkedBy, this);
  FLinks = std::move(mapped);
  for (TFwServiceItem* s : FLinks) s->FLinkedBy.push_back(this);
}

void TFwServiceLinkCollection::Sort() { CustomSort(spmprot_service_compare); }

void TFwServiceLinkCollection::AddItems(const TFwServiceLinkCollection& src) {
  if (&src == this) return;
  // Taken as a copy because each Add raises a notification, and a listener might change the
  // source.
  const std::vector<TFwServiceItem*> links = src.FLinks;
  for (TFwServiceItem* s : links) Add(s);
}

void TFwServiceLinkCollection::Exchange(int index1, int index2) {
  spmprot_check_index(index1, FLinks.size());
  spmprot_check_index(index2, FLinks.size());
  std::swap(FLinks[std::size_t(index1)], FLinks[std::size_t(index2)]);
}

void TFwServiceLinkCollection::CustomSort(const std::function<int(const TFwServiceItem&, const TFwServiceItem&)>& compare) {
  if (FLinks.size() < 2) return;
  spmprot_quicksort(
      0, int(FLinks.size()) - 1, [&](int i, int j) { return compare(*FLinks[std::size_t(i)], *FLinks[std::size_t(j)]); },
      [&](int i, int j) { Exchange(i, j); });
}

// Gathers the ranges of all linked services in link order into a new collection owned by the
// caller. Repeated ranges are kept, so two services that both use port 80 show up as overlapping.
std::unique_ptr<TFwIPPortCollection> TFwServiceLinkCollection::CreatePorts() const {
  auto ports = std::make_unique<TFwIPPortCollection>();
  for (const TFwServiceItem* s : FLinks)
    for (const TFwIPPortItem& p : s->Ports().Items()) ports->Add(p);
  ports->SetModified(false);
  return ports;
}

QString TFwServiceLinkCollection::PortsText() const { return CreatePorts()->PortsText(); }
bool TFwServiceLinkCollection::PortsOverlapped() const { return CreatePorts()->PortsOverlapped(); }

void TFwServiceLinkCollection::Read(const TFwServices& stored, const TFwServiceCollection& services) {
  for (TFwServiceItem* s : FLinks) std::erase(s->FLinkedBy, this);
  FLinks.clear();
  const TRecListExItemList& items = *stored.Items->Items;
  for (int i = 0; i < items.Count(); ++i)
    if (TFwServiceItem* s = services.FindByRecId(items[i]->RecId); s && !Contains(s)) {
      FLinks.push_back(s);
      s->FLinkedBy.push_back(this);
    }
  Sort();
  SetModified(false);
}

void TFwServiceLinkCollection::Write(TFwServices& stored) {
  TRecListExItemList& items = *stored.Items->Items;
  items.Clear();
  for (const TFwServiceItem* s : FLinks) {
    auto it = std::make_unique<TRecListExItem>(stored.Items);
    // The id must be final by now: a service not saved yet still has a null id, which could not be
    // found again on reading.
    it->RecId = s->RecId();
    if (items.Add(it.get()) >= 0) it.release();
  }
  SetModified(false);
}

// ---- service node -------------------------------------------------------------------------------

TServiceSPMNode::~TServiceSPMNode() {
  // The bounds forget the service quietly: their nodes may be going with the same tree.
  for (TBoundData* b : FBoundDataRefs) b->FService = nullptr;
  FBoundDataRefs.clear();
}

void TServiceSPMNode::BoundDataRef(TBoundData* bound) {
  if (bound && std::find(FBoundDataRefs.begin(), FBoundDataRefs.end(), bound) == FBoundDataRefs.end())
    FBoundDataRefs.push_back(bound);
}

void TServiceSPMNode::BoundDataUnRef(TBoundData* bound) {
  if (std::find(FBoundDataRefs.begin(), FBoundDataRefs.end(), bound) == FBoundDataRefs.end()) return;
  // Erased before the bound is told, so a call back into this method finds no entry and returns.
  std::erase(FBoundDataRefs, bound);
  bound->ServiceSPMNodeUnRef(this);
}

// Ends because each BoundDataUnRef removes the entry it is given.
void TServiceSPMNode::BoundDataUnRefAll() {
  while (!FBoundDataRefs.empty()) BoundDataUnRef(FBoundDataRefs.back());
}

// Looks at the direct children that are protocol nodes and appends what it finds; it changes
// nothing in the tree.
void TServiceSPMNode::SyntaxCheck(TSPMMessages& messages) const {
  std::vector<const TProtocolSPMNode*> protocols;
  for (const auto& c : Children())
    if (auto* p = dynamic_cast<const TProtocolSPMNode*>(c.get())) protocols.push_back(p);
  // The first protocol that matches any protocol makes every other one redundant (a further
  // "any" one too).
  const auto any = std::find_if(protocols.begin(), protocols.end(), [](auto* p) { return p->AnyProtocol(); });
  if (any != protocols.end())
    for (const TProtocolSPMNode* p : protocols)
      if (p != *any) messages.push_back({spmmiAnyProtocolWithOthers, p->Path()});
  for (std::size_t j = 1; j < protocols.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const TProtocolSPMNode* a = protocols[i];
      const TProtocolSPMNode* b = protocols[j];
      // Same mode and same number make an overlap; number 0 is left to the check for any protocol
      // above. The break limits it to one message per node, so three equal protocols give two
      // messages, for the second and the third.
      if (a->proto_mode() == b->proto_mode() && a->proto() == b->proto() && b->proto() != 0) {
        messages.push_back({spmmiProtocolOverlap, b->Path()});
        break;
      }
    }
}

// ---- protocol node ------------------------------------------------------------------------------

TProtocolSPMNode::TProtocolSPMNode()
    : FPorts(std::make_unique<TFwIPPortCollection>()), FFwServiceLinks(std::make_unique<TFwServiceLinkCollection>()) {
  // The callback also runs when the flag is cleared after reading or writing, hence the test: only
  // a real modification marks the node as edited.
  FPorts->OnModifiedChange = [this] {
    if (FPorts->Modified()) Edited();
  };
  FFwServiceLinks->OnModifiedChange = [this] {
    if (FFwServiceLinks->Modified()) Edited();
  };
}

TProtocolSPMNode::~TProtocolSPMNode() {
  // The callbacks hold a pointer to this node, so they are cut before its members are destroyed.
  FPorts->OnModifiedChange = nullptr;
  FFwServiceLinks->OnModifiedChange = nullptr;
}

void TProtocolSPMNode::set_proto_mode(TFwMatchMode v) { SetField(Fproto_mode, v); }
void TProtocolSPMNode::set_proto(std::uint8_t v) { SetField(Fproto, v); }
void TProtocolSPMNode::set_sport_mode(TFwMatchMode v) { SetField(Fsport_mode, v); }
void TProtocolSPMNode::set_sport_l(std::uint16_t v) { SetField(Fsport_l, v); }
void TProtocolSPMNode::set_sport_h(std::uint16_t v) { SetField(Fsport_h, v); }
void TProtocolSPMNode::set_dport_mode(TFwMatchMode v) { SetField(Fdport_mode, v); }
void TProtocolSPMNode::set_dport_l(std::uint16_t v) { SetField(Fdport_l, v); }
void TProtocolSPMNode::set_dport_h(std::uint16_t v) { SetField(Fdport_h, v); }
void TProtocolSPMNode::set_tcp_syn_mode(TFwMatchMode v) { SetField(Ftcp_syn_mode, v); }
void TProtocolSPMNode::set_frag_mode(TFwMatchMode v) { SetField(Ffrag_mode, v); }
void TProtocolSPMNode::set_icmp_mode(TFwMatchMode v) { SetField(Ficmp_mode, v); }
void TProtocolSPMNode::set_icmp_type(std::uint8_t v) { SetField(Ficmp_type, v); }
void TProtocolSPMNode::set_icmp_code(std::uint8_t v) { SetField(Ficmp_code, v); }
// at() throws std::out_of_range for an index outside the array; a negative one becomes a huge
// unsigned value and throws as well.
void TProtocolSPMNode::set_state_mode(int i, TFwMatchMode v) { SetField(Fstate_mode.at(std::size_t(i)), v); }
void TProtocolSPMNode::set_state(int i, TFwStateCode v) { SetField(Fstate.at(std::size_t(i)), v); }
void TProtocolSPMNode::set_limit(std::uint32_t v) { SetField(Flimit, v); }
void TProtocolSPMNode::set_burst(std::uint32_t v) { SetField(Fburst, v); }

bool TProtocolSPMNode::PortedProtocol() const {
  // 6 is TCP and 17 is UDP, the protocols whose ports come from linked services. With fwmmDontCare
  // the number has no meaning and is not looked at.
  return Fproto_mode != TFwMatchMode::fwmmDontCare && (Fproto == 6 || Fproto == 17);
}

bool TProtocolSPMNode::AnyProtocol() const { return Fproto_mode == TFwMatchMode::fwmmDontCare || Fproto == 0; }

QString TProtocolSPMNode::MakePreviewText() const {
  QString ports;
  if (PortedProtocol()) {
    // The ports shown are those of the linked services, not FPorts. A node named Web with protocol
    // 6 and services on 80 and 443 gives "Web (", the text for protocol 6, then ": 80, 443)".
    const QString t = FFwServiceLinks->PortsText();
    if (!t.isEmpty()) ports = QStringLiteral(": ") + t;
  }
  const int p = Fproto_mode == TFwMatchMode::fwmmDontCare ? 0 : Fproto;
  return Name() + QStringLiteral(" (") + FW_GetProtocolText(p) + ports + QLatin1Char(')');
}

void TProtocolSPMNode::SyntaxCheck(TSPMMessages& messages) const {
  if (PortedProtocol() && FFwServiceLinks->PortsOverlapped()) messages.push_back({spmmiPortOverlap, Path()});
}

void TProtocolSPMNode::AssignTo(TSPMNode& dest) const {
  // The common part is copied to any kind of node; the protocol fields follow only if the target
  // is a protocol node.
  TSPMNode::AssignTo(dest);
  auto* d = dynamic_cast<TProtocolSPMNode*>(&dest);
  if (!d) return;
  d->set_proto_mode(Fproto_mode);
  d->set_proto(Fproto);
  d->set_sport_mode(Fsport_mode);
  d->set_sport_l(Fsport_l);
  d->set_sport_h(Fsport_h);
  d->set_dport_mode(Fdport_mode);
  d->set_dport_l(Fdport_l);
  d->set_dport_h(Fdport_h);
  d->set_tcp_syn_mode(Ftcp_syn_mode);
  d->set_frag_mode(Ffrag_mode);
  d->set_icmp_mode(Ficmp_mode);
  d->set_icmp_type(Ficmp_type);
  d->set_icmp_code(Ficmp_code);
  d->set_limit(Flimit);
  d->set_burst(Fburst);
  d->FPorts->Assign(*FPorts);
  // Both nodes then link the same service objects. A target that belongs to another service
  // collection needs Remap afterwards.
  d->FFwServiceLinks->Assign(*FFwServiceLinks);
  for (int i = 0; i < 8; ++i) {
    d->set_state_mode(i, Fstate_mode[std::size_t(i)]);
    d->set_state(i, Fstate[std::size_t(i)]);
  }
}

void TProtocolSPMNode::InternalReadNodeRecord(TKDBRecord* info) {
  auto* r = dynamic_cast<TProtocolRecord*>(info);
  SPMAssert(r != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: protocol record of another table");
  SetName(r->Name);
  const TProtocolIP& ip = *r->IP;
  set_proto_mode(ip.Protocol->Mode);
  set_proto(ip.Protocol->Protocol);
  // The node has fields for one source range, so only the first stored one is taken. With an empty
  // list the fields keep their values.
  if (ip.SourcePorts->Items->Count() > 0) {
    const TFwIPPort* p = (*ip.SourcePorts->Items)[0];
    set_sport_mode(p->Mode);
    set_sport_l(p->Low);
    set_sport_h(p->High);
  }
  if (ip.DestinationPorts->Items->Count() > 0) {
    const TFwIPPort* p = (*ip.DestinationPorts->Items)[0];
    set_dport_mode(p->Mode);
    set_dport_l(p->Low);
    set_dport_h(p->High);
  }
  const TFwIPExt& ext = *ip.Extensions;
  set_tcp_syn_mode(ext.TCP->SynMode);
  set_frag_mode(ext.Fragments->Mode);
  set_icmp_mode(ext.ICMP->Mode);
  set_icmp_type(ext.ICMP->Type);
  set_icmp_code(ext.ICMP->Code);
  set_limit(ext.Limit->Limit);
  set_burst(ext.Limit->Burst);
  // The session-state matches live with the node only: the record's State stays as it is.
  FPorts->Read(*ip.Ports);
  // The service collection must be registered and loaded before the nodes are read, as links are
  // resolved by record id at this moment and are not looked up again later.
  if (TFwServiceCollection* services = SPMFwServices()) FFwServiceLinks->Read(*ip.Services, *services);
  else FFwServiceLinks->Clear();
}

void TProtocolSPMNode::InternalWriteNodeRecord(TKDBRecord* info) {
  auto* r = dynamic_cast<TProtocolRecord*>(info);
  SPMAssert(r != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: protocol record of another table");
  r->Name = Name();
  TProtocolIP& ip = *r->IP;
  ip.Protocol->Mode = Fproto_mode;
  ip.Protocol->Protocol = Fproto;
  auto one_port = [](TFwIPPorts& ports, TFwMatchMode mode, std::uint16_t low, std::uint16_t high) {
    // With fwmmDontCare the stored list is left as it is. Any other mode replaces the whole list
    // by this one range.
    if (mode == TFwMatchMode::fwmmDontCare) return;
    ports.Items->Clear();
    auto p = std::make_unique<TFwIPPort>(&ports);
    p->Mode = mode;
    p->Low = low;
    p->High = high;
    if (ports.Items->Add(p.get()) >= 0) p.release();
  };
  one_port(*ip.SourcePorts, Fsport_mode, Fsport_l, Fsport_h);
  one_port(*ip.DestinationPorts, Fdport_mode, Fdport_l, Fdport_h);
  TFwIPExt& ext = *ip.Extensions;
  ext.TCP->SynMode = Ftcp_syn_mode;
  ext.Fragments->Mode = Ffrag_mode;
  ext.ICMP->Mode = Ficmp_mode;
  ext.ICMP->Type = Ficmp_type;
  ext.ICMP->Code = Ficmp_code;
  ext.Limit->Limit = Flimit;
  ext.Limit->Burst = Fburst;
  FPorts->Write(*ip.Ports);
  // Stores the record ids of the linked services, so new services have to go through
  // TFwServiceCollection::Save first. This and the line before also clear the modified flags of
  // links and ports.
  FFwServiceLinks->Write(*ip.Services);
}

}  // namespace SPM
