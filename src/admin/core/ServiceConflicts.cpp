/*
 * Finds clashes of names, extensions and phone numbers between system services, users, conference
 * servers and call groups, and words them for display. HasConflictWith compares two services,
 * HasSelfConflict tests one service against its surroundings and stops at the first hit, and
 * CheckForConflicts files the hits in the conflict lists. Between BeginConflictCheck and
 * EndConflictCheck a TServiceCheckIndex answers by lookup what is otherwise answered by scanning.
 * Both ways have to agree, so a changed matching rule belongs in both. The index holds pointers
 * and list positions, so the list must stay unchanged while it is in place.
 */
#include "core/ServerRecords.h"
#include "core/ServiceConflicts.h"

#include "common/StrIndex.h"
#include "core/CentralLists.h"
#include "core/ConfServers.h"
#include "core/ServiceConfigLookups.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "qtvcl/TextRules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

using qtvcl::TextRules;

namespace {

// A conflict's sub type is the index into this table, so the order of the entries has to follow
// the velmssct constants; an entry added in the middle shifts the texts of those after it. "%d" is
// filled by SystemServiceConflictText, "%s" mostly by ServiceConflictMessage.
const char* const kTexts[102] = {
    "System Service %s and %s have duplicate DID.",
    "Voice DID matches the last digits of other System Service Voice DID",
    "Other System Service Voice DID matches the last digits of this Voice DID",
    "Duplicate Fax DID",
    "Fax DID matches the last digits of other System Service Fax DID",
    "Other System Service Fax DID matches the last digits of this Fax DID",
    "Fax DID is equal to other System Service Voice DID",
    "Fax DID matches the last digits of other System Service Voice DID",
    "Other System Service Voice DID matches the last digits of this Fax DID",
    "Voice DID is equal to other System Service Fax DID",
    "Voice DID matches the last digits of other System Service Fax DID",
    "Other System Service Fax DID matches the last digits of this Voice DID",
    "Voice DID is duplicated with User's Voice DID",
    "One of the User's Voice DID matches the last digits of this Voice DID",
    "Voice DID matches the last digits of User's Voice DID",
    "Voice DID is duplicated with User's Fax DID",
    "One of the User's Fax DID matches the last digits of this Voice DID",
    "Voice DID matches the last digits of User's Fax DID",
    "Fax DID is duplicated with User's Voice DID",
    "One of the User's Voice DID matches the last digits of this Fax DID",
    "Fax DID matches the last digits of User's Voice DID",
    "Fax DID is duplicated with User's Fax DID",
    "One of the User's Fax DID matches the last digits of this Fax DID",
    "Fax DID matches the last digits of User's Fax DID",
    "Fax DID is equal to Conference Server DID",
    "Conference Server DID matches the last digits of this Fax DID",
    "Fax DID matches the last digits of Conference Server Voice DID",
    "Voice DID is equal to Conference Server DID",
    "Conference Server DID matches the last digits of this Voice DID",
    "Voice DID matches the last digits of Conference Server DID",
    "Fax DID is equal to Voice Mixer DID",
    "Voice Mixer DID matches the last digits of this Fax DID",
    "Fax DID matches the last digits of Voice Mixer DID",
    "Voice DID is equal to Voice Mixer DID",
    "Voice Mixer DID matches the last digits of this Voice DID",
    "Voice DID matches the last digits of Voice Mixer DID",
    "Fax DID is equal to Inbound DID of \"%s\" group",
    "Inbound DID of \"%s\" group matches the last digits of this Fax DID",
    "Fax DID matches the last digits of Inbound DID of \"%s\" group",
    "Voice DID is equal to Inbound DID of \"%s\" group",
    "Inbound DID of \"%s\" group matches the last digits of this Voice DID",
    "Voice DID matches the last digits of Inbound DID of \"%s\" group",
    "One of the Inbound DID is equal to Fax DID of \"%s\"",
    "Fax DID matches the last digits of the Inbound DID of \"%s\"",
    "One of the Inbound DID matches the last digests of Fax DID of \"%s\"",
    "One of the Inbound DID is equal to Voice DID of \"%s\"",
    "Voice DID matches the last digits of the Inbound DID of \"%s\"",
    "One of the Inbound DID matches the last digests of Voice DID of \"%s\"",
    "One of the Inbound DID is equal to User Fax DID",
    "User Fax DID matches the last digits of the Inbound DID",
    "One of the Inbound DID matches the last digests of User Fax DID",
    "One of the Inbound DID is equal to User Voice DID",
    "User Voice DID matches the last digits of the Inbound DID",
    "One of the Inbound DID matches the last digests of User Voice DID",
    "Inbound DID is equal to Conference Server DID",
    "Conference Server DID matches the last digits of Inbound DID",
    "Inbound DID matches the last digits of Conference Server DID",
    "Inbound DID is equal to Voice Mixer DID",
    "Voice Mixer DID matches the last digits of Inbound DID",
    "Inbound DID matches the last digits of Voice Mixer DID",
    "Inbound Extension is equal to one Conference Server Extension",
    "Inbound Extension is equal to one of the Voice Mixer's Extension",
    "Inbound Extension is equal to one of the User's Extension",
    "Inbound Extension is equal to one of the System Service's Extension",
    "Extension is equal to one of the Inbound DID Extension of \"%s\" group",
    "Inbound Extension is equal to other ACD group inbound extension",
    "Voice DID matches the last digits of Fax DID",
    "Voice DID is equal to Fax DID",
    "Fax DID matches the last digits of Voice DID",
    "Duplicate System Service Extension with Service \"%s\"",
    "Empty System Service Extension",
    "Empty System Service Name",
    "System Service extension contains invalid characters",
    "System Service name contains invalid characters",
    "Duplicate System Service Name",
    "System Service name duplicates with one of the System Service Alias",
    "One of the users already has the same Extension",
    "One of the users already has the same User Name",
    "Conference Server already has the same Extension",
    "One of the Voice Mixer's slot already has the same Extension",
    "One of the users has Extension equal to System Service Name",
    "Ring Timeout must be between 2 and %d seconds",
    "VoiceMail Timeout must be between 10 and %d seconds",
    "VoiceMail Timeout must be greater or equal to Ring Timeout",
    "System Service has the same extension as emergency number",
    "Extension Does Not Match Any Internal Plans",
    "Music on Hold playlist not found",
    "Some of the Inbound Music on Hold playlist not found",
    "Please, specify script to play when call is answered",
    "Script \"%s\" no longer exists",
    "Duplicate outbound campaign Default Instance Id",
    "You cannot create more than %d single instance campaigns",
    "Default Instance Id can not be zero (0)",
    "Duplicate custom field name: \"%s\"",
    "%s can not be empty",
    "Invalid format in custom field \"%s\"",
    "\"Do not make calls from\" should not be equal to \"Do not make calls to\"",
    "Auto removed finished records: \"total number reached\" can not be less or equal to \"go down to\"",
    "%s can not be empty",
    "Auto import file pattern is not allowed as it contains \"%s\" extension that is already used in \"After uploading\" option",
    "Park Server can't be reached. Please configure Park Server extension or add rules to Dial Plan",
    "%s must not contain a password",
};

// ---- matching ----------------------------------------------------------------------------------

// Both numbers have digits and one ends with the other; tail > 0 when `a` has more digits.
bool didMatch(const QString& a, const QString& b, int& tail) {
  // Cleared first, so a caller that gets false does not see the tail of an earlier comparison.
  tail = 0;
  // didDigitsOf makes the same cut at 31 characters; the two must change together or the index and
  // the scans find different pairs.
  const QString x = a.left(31), y = b.left(31);
  if (PhoneLength(x) == 0 || PhoneLength(y) == 0) return false;
  int t = 0;
  if (CompareDIDsEx(x, y, t) != 0) return false;
  tail = t;
  return true;
}

// Chooses the sub type by which number is longer, so the three constants must fit the argument
// order of the didMatch call before it. With 5551234 as the first number and 1234 as the second,
// tail is positive and `longer` is taken; the other way round it is `shorter`, and equal digits
// give `equal`.
bool setTriple(TConflictDetails& d, int tail, int longer, int equal, int shorter) {
  d.SetConfType(octError);
  d.SetSubType(tail > 0 ? longer : tail == 0 ? equal : shorter);
  return true;
}

bool setError(TConflictDetails& d, int subType) {
  d.SetConfType(octError);
  d.SetSubType(subType);
  return true;
}

// `result` becomes the return value of the check. With false the details still say octWarning, and
// CheckForConflicts records the entry because it looks at the type as well as the return value.
bool setWarning(TConflictDetails& d, int subType, bool result) {
  d.SetConfType(octWarning);
  d.SetSubType(subType);
  return result;
}

const TVelmUserList* users() { return CentralLists().VelmUsers; }

bool nativeUserWithExtension(const QString& extension) {
  const TVelmUserList* l = users();
  if (!l) return false;
  // The argument is cut to 8 characters before it is compared; indexedNativeUserWithExtension cuts
  // it the same way.
  const QString e = extension.left(8);
  for (int i = 0; i < l->Count(); ++i) {
    const TVelmUser* u = l->VelmUsers(i);
    if (!u->IsAlien() && u->StrippedExtension().compare(e, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool anyUserWithExtension(const QString& extension) {
  const TVelmUserList* l = users();
  return l && l->HasAnyUserWithExtension(extension);
}

bool anyUserWithLogin(const QString& login) {
  const TVelmUserList* l = users();
  return l && l->HasAnyUserWithLogin(login);
}

// The first user whose DID of that kind matches: DID match (user's DID, did).
bool anyUserWithDID(bool fax, const QString& did, int& tail) {
  tail = 0;
  const TVelmUserList* l = users();
  if (!l) return false;
  for (int i = 0; i < l->Count(); ++i) {
    const TVelmUser* u = l->VelmUsers(i);
    // The user's number comes first, so a positive tail means that the user's DID is the longer
    // one. The callers' setTriple arguments rely on this.
    if (didMatch(fax ? u->FaxDID : u->DID, did, tail)) return true;
  }
  return false;
}

// Characters a service name may hold besides letters and digits.
bool validNameChar(QChar c) {
  // Spelled out as ASCII ranges because QChar's own letter and digit tests also accept characters
  // of other scripts.
  if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
      (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
    return true;
  return QStringView(u"!'()*-._~").contains(c);
}

constexpr TSystemServiceTypeSet kGroupLikeTypes{stOperator, stAA, stACD, stHuntGroup, stAdvancedACD};
constexpr TSystemServiceTypeSet kNoAliasTypes{stVM, stBindServer, stParkServer, stPageServer};

// The call group of a service as plain values; `has` tells whether there is one.
struct TGroup {
  // Tells a service without a group from one whose group has no playlist and no numbers; the view
  // looks the same for both.
  bool has = false;
  TServiceGroupView view;
};
TGroup groupOf(const TVelmSystemService& s) {
  TGroup g;
  if (const KDB_Acd::TACDGroup* group = s.GetACDGroup()) {
    g.has = true;
    g.view = ViewOfACDGroup(group);
  }
  return g;
}

// The conference settings a service is checked against: the first server of the edited
// settings, else of the stored ones.
struct TConf {
  bool edited = false;
  TConfServerConfig server;
};
TConf confOf(const TVelmSystemService& s) {
  TConf c;
  // The edited settings win even when they hold no server. The defaults of TConfServerConfig are
  // then used, and the stored server is not consulted.
  if (const TConfServersCopy* edited = s.EditingConfServer()) {
    c.edited = true;
    if (!edited->servers.empty()) c.server = edited->servers.front();
  } else {
    c.server = TVelmConfServerSettings::ConfServer();
  }
  return c;
}

bool confExtension(const TConf& c, const QString& extension) {
  // Without this test a service that has no extension would equal a conference server that has
  // none.
  if (extension.isEmpty()) return false;
  return c.edited ? extension == c.server.main_num.extension
                  : extension.compare(c.server.main_num.extension, Qt::CaseInsensitive) == 0;
}

bool mixerExtension(const TConf& c, const QString& extension) {
  return TVelmConfServers::HasSlotWithExtention(c.server.Slots, extension, nullptr);
}

// The conference DID is the first number of the match for edited and stored settings alike, so
// the same numbers give the same kind of conflict either way.
bool confDID(const TConf& c, const QString& did, int& tail) {
  tail = 0;
  if (did.isEmpty()) return false;
  return didMatch(c.server.main_num.DID, did, tail);
}

bool mixerDID(const TConf& c, const QString& did, int& tail) {
  tail = 0;
  return TVelmConfServers::HasSlotWithDID(c.server.Slots, did, nullptr, tail);
}

// Runs `test` over the group's inbound extensions in order; an empty one ends the scan.
bool matchedInbExt(const TGroup& g, const std::function<bool(const QString&)>& test) {
  for (const TServiceInboundNumber& n : g.view.inbound) {
    if (n.extension.trimmed().isEmpty()) return false;
    // The test sees the first 8 characters of the inbound extension, the same cut the user lookups
    // make.
    if (test(n.extension.left(8))) return true;
  }
  return false;
}

bool inbDIDwithConf(const TGroup& g, const TConf& c, bool mixer, int& tail) {
  for (const TServiceInboundNumber& n : g.view.inbound)
    if (mixer ? mixerDID(c, n.number, tail) : confDID(c, n.number, tail)) return true;
  // A failed search leaves 0, so the caller cannot mistake an old tail for a match.
  tail = 0;
  return false;
}

bool inbDIDwithUserDID(const TGroup& g, bool fax, int& tail) {
  for (const TServiceInboundNumber& n : g.view.inbound)
    if (anyUserWithDID(fax, n.number, tail)) return true;
  tail = 0;
  return false;
}


// Digits of a number as didMatch reads it (its first 31 characters).
QString didDigitsOf(const QString& number) {
  QString d;
  // The cut comes before the filtering, so punctuation uses up part of the 31 characters. "(555)
  // 12-34" becomes 5551234.
  for (QChar c : QStringView(number).left(31))
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
  return d;
}

// Numbers filed by position, answering which of them didMatch pairs with a number: those ending
// with its digits and those whose digits are a shorter tail of it. Call finish() after the adds.
class TDidTailIndex {
public:
  // Files the whole number in FExact and each of its tails in FEndsWith: 1234 goes in as 1234,
  // 234, 34 and 4. That is at most 31 tails per number and lets one binary search find the numbers
  // that end with given digits. A number without digits is left out, as didMatch pairs it with
  // nothing.
  void add(const QString& number, int pos) {
    QString d = didDigitsOf(number);
    if (d.isEmpty()) return;
    const std::u16string_view all = view(d);
    FExact.emplace_back(all, pos);
    for (size_t k = 1; k <= all.size(); ++k) FEndsWith.emplace_back(all.substr(all.size() - k), pos);
    FDigits.push_back(std::move(d));  // the views point into its characters, which stay put
  }
  // Lookups use binary search and give wrong results on unsorted entries. Sorting the pairs also
  // puts equal digits in ascending order of position, which firstIn needs to return the lowest
  // one.
  void finish() {
    std::sort(FExact.begin(), FExact.end());
    std::sort(FEndsWith.begin(), FEndsWith.end());
  }
  // Every matching position, ascending, a position filed twice once.
  std::vector<int> matches(const QString& number) const {
    std::vector<int> out;
    const QString d = didDigitsOf(number);
    const std::u16string_view all = view(d);
    if (all.empty()) return out;
    // FEndsWith gives the numbers that are equal or longer, FExact those that are shorter. Looking
    // up 1234 finds 1234 and 5551234 in the first, and 234, 34 or 4 in the second. The loop stops
    // before the full length because the first lookup already covers equal numbers.
    append(FEndsWith, all, out);
    for (size_t k = 1; k < all.size(); ++k) append(FExact, all.substr(all.size() - k), out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  // The first matching position other than `skip`, or -1.
  int first(const QString& number, int skip = -1) const {
    const QString d = didDigitsOf(number);
    const std::u16string_view all = view(d);
    if (all.empty()) return -1;
    // Takes the lowest position over both tables, not the closest match, because a scan of the
    // list would stop at that one. With `skip` a service leaves itself out of the search.
    int best = firstIn(FEndsWith, all, skip);
    for (size_t k = 1; k < all.size(); ++k) {
      const int p = firstIn(FExact, all.substr(all.size() - k), skip);
      if (p >= 0 && (best < 0 || p < best)) best = p;
    }
    return best;
  }

private:
  using Entries = std::vector<std::pair<std::u16string_view, int>>;
  static std::u16string_view view(const QString& s) {
    // The view shares the string's characters without copying, so the string has to outlive it and
    // stay unmodified.
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
  }
  static auto range(const Entries& e, std::u16string_view key) {
    // equal_range compares entry with key and key with entry, hence the two overloads. The
    // position is left out, so the range holds every entry with the same digits.
    struct Less {
      bool operator()(const Entries::value_type& a, std::u16string_view k) const { return a.first < k; }
      bool operator()(std::u16string_view k, const Entries::value_type& a) const { return k < a.first; }
    };
    return std::equal_range(e.begin(), e.end(), key, Less{});
  }
  static void append(const Entries& e, std::u16string_view key, std::vector<int>& out) {
    auto [b, end] = range(e, key);
    for (; b != end; ++b) out.push_back(b->second);
  }
  static int firstIn(const Entries& e, std::u16string_view key, int skip) {
    auto [b, end] = range(e, key);
    // Positions ascend within the range, so the first one that is not skipped is the lowest.
    for (; b != end; ++b)
      if (b->second != skip) return b->second;
    return -1;
  }
  std::vector<QString> FDigits;
  Entries FExact, FEndsWith;
};

// Case-insensitive sets of names, as QString::compare(..., Qt::CaseInsensitive) matches them.
using TFoldedSet = QSet<QString>;

// The fields of a user the checks read, as they were when the lookups were made.
struct TUserCheckFields {
  // Used to recognise the user by address; the values beside it are copies, so a later edit of the
  // user shows up as a difference in same().
  const TVelmUser* user;
  QString extension, login, did, fax;
  bool alien;
  explicit TUserCheckFields(const TVelmUser* u)
      : user(u), extension(u->StrippedExtension()), login(u->Login), did(u->DID), fax(u->FaxDID),
        alien(u->IsAlien()) {}
  // A further user field read by the lookups has to be compared here too, or a change to it would
  // leave old lookups in use.
  bool same(const TVelmUser* u) const {
    return user == u && alien == u->IsAlien() && extension == u->StrippedExtension() && login == u->Login &&
           did == u->DID && fax == u->FaxDID;
  }
};

// The users' extensions, logins and numbers, filed in list order.
struct TUserCheckLookups {
  const TVelmUserList* list = nullptr;
  std::vector<TUserCheckFields> fields;
  TFoldedSet nativeExtensions, extensions, logins;
  TDidTailIndex voice, fax;
  // Whether the list still holds the same users with the same fields.
  bool current(const TVelmUserList* l) const {
    // The count is compared before the loop so that the indexes into `fields` stay within range.
    if (l != list || l->Count() != int(fields.size())) return false;
    for (int i = 0; i < l->Count(); ++i)
      if (!fields[size_t(i)].same(l->VelmUsers(i))) return false;
    return true;
  }
  explicit TUserCheckLookups(const TVelmUserList* l) : list(l) {
    fields.reserve(size_t(l->Count()));
    for (int i = 0; i < l->Count(); ++i) {
      const TVelmUser* u = l->VelmUsers(i);
      fields.emplace_back(u);
      const QString e = u->StrippedExtension().toCaseFolded();
      // Alien users are kept out of this set only, matching nativeUserWithExtension; their
      // extensions, logins and numbers are filed like those of other users.
      if (!u->IsAlien()) nativeExtensions.insert(e);
      extensions.insert(e);
      logins.insert(u->Login.toCaseFolded());
      // The user's list position is what gets filed, so a hit leads straight back to the user
      // through VelmUsers(i).
      voice.add(u->DID, i);
      fax.add(u->FaxDID, i);
    }
    voice.finish();
    fax.finish();
  }
};

}  // namespace

// The services of a list being checked, by position, with their call groups read once.
struct TServiceCheckIndex {
  const TVelmSystemServiceList* list = nullptr;
  QHash<const TVelmSystemService*, int> position;
  // In list order, so positionOf gives the index. `inbound` points into these groups, so they must
  // not be altered once the index is built.
  std::vector<TGroup> groups;
  QHash<QString, std::vector<int>> names, extensions;  // case-folded, every service
  TDidTailIndex voiceDIDs, faxDIDs;                   // of every service
  TFoldedSet liveExtensions;                          // of the services not deleted
  // Inbound numbers of the services not deleted, in list and group order.
  std::vector<std::pair<int, const TServiceInboundNumber*>> inbound;
  TDidTailIndex inboundDIDs;                          // by position in `inbound`
  QHash<QString, std::vector<int>> inboundExtensionOwners;  // services not deleted, ascending
  mutable std::shared_ptr<const TUserCheckLookups> users;

  explicit TServiceCheckIndex(const TVelmSystemServiceList& l) : list(&l) {
    // Room for all groups up front keeps them in place while pointers to their numbers are
    // collected.
    groups.reserve(size_t(l.Count()));
    for (int i = 0; i < l.Count(); ++i) {
      const TVelmSystemService* s = l.SystemServices(i);
      position.insert(s, i);
      groups.push_back(groupOf(*s));
      if (!s->PlanName.isEmpty()) names[s->PlanName.toCaseFolded()].push_back(i);
      // Empty names and extensions are not filed, because HasConflictWith does not pair services
      // over them.
      if (!s->Extension.isEmpty()) extensions[s->Extension.toCaseFolded()].push_back(i);
      voiceDIDs.add(s->DID(), i);
      faxDIDs.add(s->FaxDID, i);
      // What is filed above includes deleted services: CheckForConflicts drops them itself, and
      // the scan in MatchedInbDIDwithDID reads them too. What follows is for checks whose scans
      // pass over deleted services.
      if (s->InternalObjectState() == iosDeleted) continue;
      liveExtensions.insert(s->Extension.toCaseFolded());
      for (const TServiceInboundNumber& n : groups.back().view.inbound) {
        // The position is the size of `inbound` before the number is appended, so this line has to
        // stay ahead of emplace_back.
        inboundDIDs.add(n.number, int(inbound.size()));
        inbound.emplace_back(i, &n);
        // The key keeps its case, as the scans compare inbound extensions with a plain ==.
        std::vector<int>& owners = inboundExtensionOwners[n.extension];
        // Services are visited in ascending order, so looking at the last owner is enough to keep
        // one that lists an extension twice from being entered twice.
        if (owners.empty() || owners.back() != i) owners.push_back(i);
      }
    }
    voiceDIDs.finish();
    faxDIDs.finish();
    inboundDIDs.finish();
  }
  int positionOf(const TVelmSystemService* s) const { return position.value(s, -1); }
  // The users' lookups for the global user list of the moment: those of an earlier check while
  // the users and the fields the checks read are unchanged, else made afresh.
  const TUserCheckLookups* userLookups() const {
    const TVelmUserList* l = CentralLists().VelmUsers;
    if (!l) return nullptr;
    // Once fetched, the lookups are used for the rest of this index's life without comparing the
    // fields again, as long as the global list is the same object.
    if (users && users->list == l) return users.get();
    // Outlives the index, so the next check can reuse the lookups after one pass of comparisons in
    // current() instead of sorting afresh. Each thread has its own. The shared pointer keeps
    // lookups alive for an index that still uses them after this one is replaced.
    thread_local std::shared_ptr<const TUserCheckLookups> lastMade;
    if (!lastMade || !lastMade->current(l)) lastMade = std::make_shared<const TUserCheckLookups>(l);
    users = lastMade;
    return users.get();
  }
};

// TServiceCheckIndex is a complete type only in this file, and deleting it needs the complete
// type.
void TServiceCheckIndexDeleter::operator()(TServiceCheckIndex* index) const { delete index; }

// Takes a snapshot: later changes to names, extensions, numbers or groups are not seen until this
// is called again, which replaces the earlier index.
void TVelmSystemServiceList::BeginConflictCheck() { FCheckIndex.reset(new TServiceCheckIndex(*this)); }

void TVelmSystemServiceList::EndConflictCheck() { FCheckIndex.reset(); }

namespace {

// The check index of the service's list while a whole-list check runs, else null.
const TServiceCheckIndex* checkIndexOf(const TVelmSystemService& s) {
  if (!s.Parent) return nullptr;
  const TServiceCheckIndex* ix = s.Parent->CheckIndex();
  // A service that is not in the snapshot, such as an object that has the list as Parent without
  // being in it, gets null and is checked by scanning.
  return ix && ix->positionOf(&s) >= 0 ? ix : nullptr;
}

bool indexedNativeUserWithExtension(const TServiceCheckIndex* ix, const QString& extension) {
  const TUserCheckLookups* u = ix ? ix->userLookups() : nullptr;
  // Null lookups mean that there is no index or no user list. The scan covers both cases and
  // answers false without a list.
  if (!u) return nativeUserWithExtension(extension);
  return u->nativeExtensions.contains(extension.left(8).toCaseFolded());
}

bool indexedAnyUserWithExtension(const TServiceCheckIndex* ix, const QString& extension) {
  const TUserCheckLookups* u = ix ? ix->userLookups() : nullptr;
  if (!u) return anyUserWithExtension(extension);
  // The set holds folded extensions, so the key needs the same folding; without it a difference in
  // case would miss.
  return u->extensions.contains(extension.left(8).toCaseFolded());
}

bool indexedAnyUserWithLogin(const TServiceCheckIndex* ix, const QString& login) {
  const TUserCheckLookups* u = ix ? ix->userLookups() : nullptr;
  if (!u) return anyUserWithLogin(login);
  return u->logins.contains(login.toCaseFolded());
}

bool indexedAnyUserWithDID(const TServiceCheckIndex* ix, bool fax, const QString& did, int& tail) {
  const TUserCheckLookups* u = ix ? ix->userLookups() : nullptr;
  if (!u) return anyUserWithDID(fax, did, tail);
  tail = 0;
  const int i = (fax ? u->fax : u->voice).first(did);
  if (i < 0) return false;
  const TVelmUser* user = u->list->VelmUsers(i);
  // The index yields just a position, so the numbers are compared once more to set `tail`, with
  // the user's number first as in anyUserWithDID.
  return didMatch(fax ? user->FaxDID : user->DID, did, tail);
}

bool indexedInbDIDwithUserDID(const TServiceCheckIndex* ix, const TGroup& g, bool fax, int& tail) {
  // The order of the inbound numbers decides: the first one that matches any user supplies the
  // tail, even when a later number matches a user nearer the front of the list.
  for (const TServiceInboundNumber& n : g.view.inbound)
    if (indexedAnyUserWithDID(ix, fax, n.number, tail)) return true;
  tail = 0;
  return false;
}

}  // namespace

QString SystemServiceConflictText(int subType) {
  // Guards the table access; a sub type outside the range gives a null string.
  if (subType < 0 || subType > velmssctURLWithPasswordFmt) return QString();
  const QString text = QString::fromUtf8(kTexts[subType]);
  switch (subType) {
    case velmssctInvalidRingTimeout:
    case velmssctInvalidVMTimeout: return QString(text).replace(QLatin1String("%d"), QStringLiteral("32767"));
    case velmssctMaxSICampaignNumFmt: return QString(text).replace(QLatin1String("%d"), QStringLiteral("8"));
    // This text's "%s" stands for a fixed field label, so it is filled here and not from the
    // conflict's details.
    case velmssctEmptyCustomFieldName: return TextRules::Format(text, {QStringLiteral("Custom field name")});
    default: return text;
  }
}

QString ServiceConflictMessage(const TVelmStatedObject& object, const TConflictDetails& details) {
  // Sub type 0 shows the details as the whole text. The table's first entry names two services,
  // and the replacement below would put the same string in both places, so HasConflictWith formats
  // that sentence beforehand.
  QString text = details.SubType() == 0 ? details.Details() : object.GetConflictSubTypeName(details.SubType());
  if (details.SubType() == velmssctInvalidName) text += QStringLiteral(" : ") + details.Details();
  return text.replace(QLatin1String("%s"), details.Details());
}

// ---- the service's queries ---------------------------------------------------------------------

bool TVelmSystemService::ExtensionHasInvalidSymbols() const {
  // Services with details may not use "#", "*" or "+"; the other punctuation is the same in both
  // sets.
  const QStringView allowed = HasDetails() ? QStringView(u" (),-.") : QStringView(u" #()*+,-.");
  for (QChar c : Extension)
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !allowed.contains(c)) return true;
  return false;
}

bool TVelmSystemService::HasConflictWithEmergencyNumber() const {
  if (Extension.isEmpty()) return false;
  for (const QString& n : EmergencyDialedNumbers())
    if (n == Extension) return true;
  return false;
}

bool TVelmSystemService::CheckMoHPlaylist() const {
  // An alien service passes without its playlist being looked up. HasSelfConflict applies the same
  // exemption; the inbound playlists have none.
  if (IsAlien()) return true;
  const TGroup g = groupOf(*this);
  return !g.has || MusicOnHoldPlaylistExists(g.view.mohPlaylist);
}

bool TVelmSystemService::CheckInbMoHPlaylist() const {
  const TGroup g = groupOf(*this);
  for (const TServiceInboundNumber& n : g.view.inbound)
    if (!MusicOnHoldPlaylistExists(n.mohPlaylist)) return false;
  return true;
}

// This and the three queries after it read the conference settings on each call, while
// HasSelfConflict fetches them once for its whole run.
bool TVelmSystemService::MatchedConfServerExtension(const QString& extension) const {
  return confExtension(confOf(*this), extension);
}

bool TVelmSystemService::MatchedVoiceMixerExtension(const QString& extension) const {
  return mixerExtension(confOf(*this), extension);
}

bool TVelmSystemService::MatchedConfServerDID(const QString& did, int& tail) const {
  return confDID(confOf(*this), did, tail);
}

bool TVelmSystemService::MatchedVoiceMixerDID(const QString& did, int& tail) const {
  return mixerDID(confOf(*this), did, tail);
}

bool TVelmSystemService::MatchedInbExtAgainstOtherGroups() const {
  if (!Parent) return false;
  if (const TServiceCheckIndex* ix = checkIndexOf(*this)) {
    const int me = ix->positionOf(this);
    for (const TServiceInboundNumber& n : ix->groups[size_t(me)].view.inbound) {
      if (n.extension.isEmpty()) continue;
      auto it = ix->inboundExtensionOwners.constFind(n.extension);
      if (it == ix->inboundExtensionOwners.cend()) continue;
      // An owner list holds each service once, so this loop sees at most this service before it
      // meets another one.
      for (int o : *it)
        if (o != me) return true;
    }
    return false;
  }
  const TGroup mine = groupOf(*this);
  for (const TServiceInboundNumber& n : mine.view.inbound) {
    // An empty inbound extension is skipped here and the rest are still compared, whereas
    // matchedInbExt stops at the first empty one.
    if (n.extension.isEmpty()) continue;
    for (int i = 0; i < Parent->Count(); ++i) {
      const TVelmSystemService* o = Parent->SystemServices(i);
      if (o == this || o->InternalObjectState() == iosDeleted) continue;
      for (const TServiceInboundNumber& m : groupOf(*o).view.inbound)
        if (m.extension == n.extension) return true;
    }
  }
  return false;
}

// This service's own group is searched as well, so an extension that equals one of its own inbound
// extensions is a hit. `groupName` is written only when the result is true.
bool TVelmSystemService::MatchedExtensionwithInbExtension(const QString& extension, QString& groupName) const {
  if (!Parent || extension.isEmpty()) return false;
  if (const TServiceCheckIndex* ix = checkIndexOf(*this)) {
    auto it = ix->inboundExtensionOwners.constFind(extension);
    if (it == ix->inboundExtensionOwners.cend()) return false;
    // Owners ascend by position, so the front one is the service the scan below would reach first.
    groupName = Parent->SystemServices(it->front())->PlanName;
    return true;
  }
  for (int i = 0; i < Parent->Count(); ++i) {
    const TVelmSystemService* o = Parent->SystemServices(i);
    if (o->InternalObjectState() == iosDeleted) continue;
    for (const TServiceInboundNumber& n : groupOf(*o).view.inbound)
      if (n.extension == extension) {
        groupName = o->PlanName;
        return true;
      }
  }
  return false;
}

bool TVelmSystemService::MatchedInbDIDwithDID(bool fax, int& tail, QString& groupName) const {
  tail = 0;
  if (!Parent) return false;
  if (const TServiceCheckIndex* ix = checkIndexOf(*this)) {
    const int me = ix->positionOf(this);
    for (const TServiceInboundNumber& n : ix->groups[size_t(me)].view.inbound) {
      // Passing `me` leaves out this service, as the scan does with `o == this`. A service's own
      // inbound number may therefore equal its own DID here; HasSelfConflict looks at that case in
      // its search of the inbound numbers.
      const int i = (fax ? ix->faxDIDs : ix->voiceDIDs).first(n.number, me);
      if (i < 0) continue;
      const TVelmSystemService* o = Parent->SystemServices(i);
      // Run again for the sake of `tail`: the other service's DID is the first number, so a
      // positive tail means that its DID is the longer one.
      if (didMatch(fax ? o->FaxDID : o->DID(), n.number, tail)) {
        groupName = o->PlanName;
        return true;
      }
    }
    tail = 0;
    return false;
  }
  // The inbound numbers form the outer loop, so an earlier number wins over an earlier service.
  // The indexed branch keeps the same order.
  for (const TServiceInboundNumber& n : groupOf(*this).view.inbound)
    for (int i = 0; i < Parent->Count(); ++i) {
      const TVelmSystemService* o = Parent->SystemServices(i);
      if (o == this) continue;
      if (didMatch(fax ? o->FaxDID : o->DID(), n.number, tail)) {
        groupName = o->PlanName;
        return true;
      }
    }
  tail = 0;
  return false;
}

bool TVelmSystemService::MatchedInbDIDwithUserDID(bool fax, int& tail) const {
  const TServiceCheckIndex* ix = checkIndexOf(*this);
  // Uses the group stored in the index, which saves reading the call group again.
  if (ix) return indexedInbDIDwithUserDID(ix, ix->groups[size_t(ix->positionOf(this))], fax, tail);
  return inbDIDwithUserDID(groupOf(*this), fax, tail);
}

bool TVelmSystemService::MatchedInbDIDwithConferenceDID(int& tail) const {
  return inbDIDwithConf(groupOf(*this), confOf(*this), false, tail);
}

bool TVelmSystemService::MatchedInbDIDwithVoiceMixerDID(int& tail) const {
  return inbDIDwithConf(groupOf(*this), confOf(*this), true, tail);
}

// ---- the checks --------------------------------------------------------------------------------

int TVelmSystemService::GetSymmetricConflictSubType(int s) const {
  switch (s) {
    case velmssctDIDIsTail_vv: return velmssctDIDMatchTail_vv;
    case velmssctDIDMatchTail_vv: return velmssctDIDIsTail_vv;
    case velmssctDIDIsTail_ff: return velmssctDIDMatchTail_ff;
    case velmssctDIDMatchTail_ff: return velmssctDIDIsTail_ff;
    case velmssctDupDID_fv: return velmssctDupDID_vf;
    case velmssctDupDID_vf: return velmssctDupDID_fv;
    case velmssctDIDIsTail_fv: return velmssctDIDMatchTail_vf;
    case velmssctDIDMatchTail_vf: return velmssctDIDIsTail_fv;
    case velmssctDIDMatchTail_fv: return velmssctDIDIsTail_vf;
    case velmssctDIDIsTail_vf: return velmssctDIDMatchTail_fv;
    default: return TVelmCustomDialPlan::GetSymmetricConflictSubType(s);
  }
}

QString TVelmSystemService::GetConflictSubTypeName(int s) const {
  // Numbers outside the table go to the base class, which has texts of its own.
  if (s >= 0 && s <= velmssctURLWithPasswordFmt) return SystemServiceConflictText(s);
  return TVelmCustomDialPlan::GetConflictSubTypeName(s);
}

bool TVelmSystemService::HasConflictWith(TVelmStatedObject* other, TConflictDetails& d) {
  // Reset first because the caller reuses one details object for many pairs, and the type is read
  // again at the end.
  d.SetConfType(octNone);
  auto* o = dynamic_cast<TVelmSystemService*>(other);
  if (!o) return false;
  bool result = false;
  int tail = 0;
  // The tests run from name through extension to the numbers, and the first that holds hides the
  // rest. Two services that share both name and DID are reported for the name alone.
  if (!PlanName.isEmpty() && PlanName.compare(o->PlanName, Qt::CaseInsensitive) == 0) {
    result = true;
    d.SetSubType(velmssctDuplicateName);
  } else if (!Extension.isEmpty() && Extension.compare(o->Extension, Qt::CaseInsensitive) == 0 &&
             !kOutboundCampaignTypes.Has(ServiceType)) {
    result = true;
    d.SetSubType(velmssctDuplicateExtension);
    d.SetDetails(o->PlanName);
    // An extension shared across home systems is just a warning when at least one of the two
    // services is alien; within one system it stays an error.
    if (HomeSystem != o->HomeSystem && (IsAlien() || o->IsAlien())) d.SetConfType(octWarning);
  } else if (didMatch(FDID, o->FDID, tail)) {
    result = true;
    // Both names go into a finished sentence here. The tail sub types set by the next line use a
    // fixed text without a placeholder, so the details do no harm there.
    d.SetDetails(TextRules::Format(SystemServiceConflictText(velmssctDupDID_vv), {o->PlanName, PlanName}));
    setTriple(d, tail, velmssctDIDIsTail_vv, velmssctDupDID_vv, velmssctDIDMatchTail_vv);
  } else if (didMatch(FaxDID, o->FaxDID, tail)) {
    result = setTriple(d, tail, velmssctDIDIsTail_ff, velmssctDupDID_ff, velmssctDIDMatchTail_ff);
  } else if (didMatch(FaxDID, o->FDID, tail)) {
    result = setTriple(d, tail, velmssctDIDIsTail_fv, velmssctDupDID_fv, velmssctDIDMatchTail_fv);
  } else if (didMatch(FDID, o->FaxDID, tail)) {
    result = setTriple(d, tail, velmssctDIDIsTail_vf, velmssctDupDID_vf, velmssctDIDMatchTail_vf);
  }
  // The name and extension branches set no type of their own, so the error is filled in here,
  // while a warning set above is kept.
  if (result && d.ConfType() != octWarning) d.SetConfType(octError);
  return result;
}

bool TVelmSystemService::CheckForConflicts(TVelmStatedObjectList& list, TConflictList& cl, const QVariant& param) {
  const TServiceCheckIndex* ix = checkIndexOf(*this);
  // The shortcut holds only for the list the index was built from and while BCheckConflictWith is
  // set; otherwise the base class does the whole check.
  if (!ix || ix->list != &list || !BCheckConflictWith) return TVelmStatedObject::CheckForConflicts(list, cl, param);
  // The services HasConflictWith can pair with this one: the same name or extension, or a DID
  // that matches one of this one's; in list order, as the whole scan meets them.
  std::vector<int> candidates;
  auto take = [&](const QHash<QString, std::vector<int>>& m, const QString& key) {
    auto it = m.constFind(key.toCaseFolded());
    if (it != m.cend()) candidates.insert(candidates.end(), it->begin(), it->end());
  };
  if (!PlanName.isEmpty()) take(ix->names, PlanName);
  if (!Extension.isEmpty()) take(ix->extensions, Extension);
  // Both DIDs of this service are looked up among the voice and the fax DIDs of the others, which
  // covers the four number comparisons of HasConflictWith.
  for (const QString* did : {&FDID, &FaxDID})
    for (const TDidTailIndex* dids : {&ix->voiceDIDs, &ix->faxDIDs}) {
      const std::vector<int> m = dids->matches(*did);
      candidates.insert(candidates.end(), m.begin(), m.end());
    }
  // Sorting restores list order, so conflicts are added in the order of a full scan. A service
  // found by several keys, say by name and by DID, is left once and so compared once.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  bool result = false;
  TConflictDetails d;
  const DB_ID myId = ObjectId();
  for (int i : candidates) {
    TVelmStatedObject* x = list[i];
    // The lookups also find this service itself and deleted ones, since the index files both; they
    // are dropped here.
    if (::IsEqual(x->ObjectId(), myId) || x->InternalObjectState() == iosDeleted) continue;
    // Candidates are only possible conflicts. An outbound campaign, for example, is found by its
    // extension, but HasConflictWith does not count that as a clash.
    if (!HasConflictWith(x, d)) continue;
    ConflictList.AddIfNotInTheList(x, d, false);
    cl.AddIfNotInTheList(this, d, true);
    const int symmetric = GetSymmetricConflictSubType(d.SubType());
    if (symmetric != -1) {
      // Has to come before SetSubType: the shared list gets the sub type as seen from this
      // service, while the other service's own list gets the mirrored one. With -1 there is no
      // mirrored form, and the other service is not entered.
      cl.AddIfNotInTheList(x, d, false);
      d.SetSubType(symmetric);
      x->ConflictList.AddIfNotInTheList(this, d, true);
    }
    result = true;
  }
  // Clears what the last pair left behind. A remaining error type would make the next test record
  // a conflict of the service with itself.
  d.SetConfType(octNone);
  // Some warnings come back with false, so the type is tested too; they are recorded like the
  // others and make the result true.
  if (HasSelfConflict(d, param) || d.ConfType() != octNone) {
    ConflictList.AddIfNotInTheList(this, d, true);
    cl.AddIfNotInTheList(this, d, true);
    result = true;
  }
  return result;
}

// Works through the checks in a fixed order and returns at the first hit, so at most one self
// conflict is reported per service, and moving a check changes which one the user sees. Checks
// that tell of an error or a counted warning return true; the milder warnings near the end return
// false with the type set.
bool TVelmSystemService::HasSelfConflict(TConflictDetails& d, const QVariant&) {
  const bool campaign = kOutboundCampaignTypes.Has(ServiceType);
  const QString ext = Extension.trimmed();
  int tail = 0;
  const TServiceCheckIndex* ix = checkIndexOf(*this);

  // Outbound campaigns may go without an extension. A park server may too, provided that the dial
  // plan has a free-range park entry; the next test warns when it has none.
  if (ext.isEmpty() && !campaign && ServiceType != stParkServer) return setError(d, velmssctEmptyExtension);
  if (ext.isEmpty() && ServiceType == stParkServer && !DialPlanHasFreeRangePark())
    return setWarning(d, velmssctParkServerExtension, true);
  if (PlanName.trimmed().isEmpty()) return setError(d, velmssctEmptyName);
  if (!campaign && ExtensionHasInvalidSymbols()) return setError(d, velmssctInvalidExtension);
  // Only the group-like types have their names limited to these characters. The first offending
  // one is put into the details, and ServiceConflictMessage appends it to the text.
  if (kGroupLikeTypes.Has(ServiceType))
    for (QChar c : PlanName)
      if (!validNameChar(c)) {
        setError(d, velmssctInvalidName);
        d.SetDetails(TextRules::Format(QStringLiteral("Invalid character \"%s\""), {QString(c)}));
        return true;
      }
  // A name made of digits could equal a user's extension, so the name is looked up among the
  // extensions too.
  if (indexedNativeUserWithExtension(ix, PlanName.left(8))) return setError(d, velmssctSSNameUserExtensionConflict);
  if (HasConflictWithEmergencyNumber()) return setError(d, velmssctEmergencyNumberConflict);
  // Compares the service's own two numbers, voice first, so a positive tail means that the voice
  // DID is the longer one.
  if (didMatch(FDID, FaxDID, tail))
    return setTriple(d, tail, velmssctDIDMatchFaxTail, velmssctDIDEqFax, velmssctFaxMatchDIDTail);

  // Settings and group are fetched once here and shared by the checks below, so they all judge the
  // same state.
  const TConf conf = confOf(*this);
  const TGroup group = ix ? ix->groups[size_t(ix->positionOf(this))] : groupOf(*this);
  if (mixerExtension(conf, Extension)) return setError(d, velmssctConfServerVoiceMixerExtensionConflict);
  // An inbound extension has to differ from those of mixer slots, the conference server, users and
  // services, tested in that order.
  if (matchedInbExt(group, [&](const QString& e) { return mixerExtension(conf, e); }))
    return setError(d, velmssctDupInbExt_Mixer);
  if (matchedInbExt(group, [&](const QString& e) { return confExtension(conf, e); }))
    return setError(d, velmssctDupInbExt_Conf);
  if (matchedInbExt(group, [&](const QString& e) { return indexedAnyUserWithExtension(ix, e); })) return setError(d, velmssctDupInbExt_User);
  if (Parent && matchedInbExt(group, [&](const QString& e) {
        return ix ? ix->liveExtensions.contains(e.toCaseFolded()) : Parent->HasServiceWithExtension(e);
      }))
    return setError(d, velmssctDupInbExt_SS);
  if (MatchedInbExtAgainstOtherGroups()) return setError(d, velmssctDupInbExt_Inbound);
  // Repeats the rule of CheckMoHPlaylist on the group already at hand.
  if (!IsAlien() && group.has && !MusicOnHoldPlaylistExists(group.view.mohPlaylist))
    return setError(d, velmssctMoHPlaylistNotFound);
  for (const TServiceInboundNumber& n : group.view.inbound)
    if (!MusicOnHoldPlaylistExists(n.mohPlaylist)) return setError(d, velmssctInbMoHPlaylistNotFound);
  if (confExtension(conf, Extension)) return setError(d, velmssctConfServerExtensionConflict);
  // The mixer's DIDs are tested here, ahead of users and inbound numbers; those of the conference
  // server follow further down.
  if (mixerDID(conf, FDID, tail))
    return setTriple(d, tail, velmssctDIDIsTail_v_csvm, velmssctDupDID_v_csvm, velmssctDIDMatchTail_v_csvm);
  if (mixerDID(conf, FaxDID, tail))
    return setTriple(d, tail, velmssctDIDIsTail_f_csvm, velmssctDupDID_f_csvm, velmssctDIDMatchTail_f_csvm);
  if (ix) {
    // The first inbound number (in list and group order) that either DID matches.
    const int f = ix->inboundDIDs.first(FaxDID), v = ix->inboundDIDs.first(FDID);
    const int p = f < 0 ? v : v < 0 ? f : std::min(f, v);
    if (p >= 0) {
      const auto& [owner, n] = ix->inbound[size_t(p)];
      d.SetDetails(Parent->SystemServices(owner)->PlanName);
      // Fax is tried first, so a number that matches both DIDs is reported for the fax DID, as the
      // scan does.
      if (didMatch(n->number, FaxDID, tail))
        return setTriple(d, tail, velmssctDIDIsTail_f_inb, velmssctDupDID_f_inb, velmssctDIDMatchTail_f_inb);
      // The failed fax comparison left tail at 0, so this call is needed for its tail; the match
      // itself is already known from the index.
      didMatch(n->number, FDID, tail);
      return setTriple(d, tail, velmssctDIDIsTail_v_inb, velmssctDupDID_v_inb, velmssctDIDMatchTail_v_inb);
    }
  } else if (Parent)
    for (int i = 0; i < Parent->Count(); ++i) {
      const TVelmSystemService* o = Parent->SystemServices(i);
      if (o->InternalObjectState() == iosDeleted) continue;
      // This service's own inbound numbers are compared as well; its group is at hand and is not
      // read again.
      const TGroup og = o == this ? group : groupOf(*o);
      for (const TServiceInboundNumber& n : og.view.inbound) {
        if (didMatch(n.number, FaxDID, tail)) {
          d.SetDetails(o->PlanName);
          return setTriple(d, tail, velmssctDIDIsTail_f_inb, velmssctDupDID_f_inb, velmssctDIDMatchTail_f_inb);
        }
        if (didMatch(n.number, FDID, tail)) {
          d.SetDetails(o->PlanName);
          return setTriple(d, tail, velmssctDIDIsTail_v_inb, velmssctDupDID_v_inb, velmssctDIDMatchTail_v_inb);
        }
      }
    }
  QString name;
  // The reverse direction: this group's inbound numbers against the DIDs of the other services,
  // fax before voice. The DID is the first number in both directions, which keeps the meaning of
  // the tail the same.
  if (MatchedInbDIDwithDID(true, tail, name)) {
    d.SetDetails(name);
    return setTriple(d, tail, velmssctDIDIsTail_inb_f, velmssctDupDID_inb_f, velmssctDIDMatchTail_inb_f);
  }
  if (MatchedInbDIDwithDID(false, tail, name)) {
    d.SetDetails(name);
    return setTriple(d, tail, velmssctDIDIsTail_inb_v, velmssctDupDID_inb_v, velmssctDIDMatchTail_inb_v);
  }
  if (MatchedExtensionwithInbExtension(Extension, name)) {
    d.SetDetails(name);
    return setError(d, velmssctDupExt_Inbound);
  }
  // Four tests pair this service's voice and fax DID with the users' voice and fax DIDs. The last
  // letters of the sub type name first this service's kind and then the user's, so vf is this
  // voice DID against a user's fax DID.
  if (indexedAnyUserWithDID(ix, false, FDID, tail))
    return setTriple(d, tail, velmssctDIDIsUserTail_vv, velmssctDupUserDID_vv, velmssctMatchTailUserDID_vv);
  if (indexedAnyUserWithDID(ix, true, FDID, tail))
    return setTriple(d, tail, velmssctDIDIsUserTail_vf, velmssctDupUserDID_vf, velmssctMatchTailUserDID_vf);
  if (indexedAnyUserWithDID(ix, false, FaxDID, tail))
    return setTriple(d, tail, velmssctDIDIsUserTail_fv, velmssctDupUserDID_fv, velmssctMatchTailUserDID_fv);
  if (indexedAnyUserWithDID(ix, true, FaxDID, tail))
    return setTriple(d, tail, velmssctDIDIsUserTail_ff, velmssctDupUserDID_ff, velmssctMatchTailUserDID_ff);
  // Here the inbound numbers are tested, with the user's DID as the first number, so a positive
  // tail means that the user's DID is longer.
  if (indexedInbDIDwithUserDID(ix, group, false, tail))
    return setTriple(d, tail, velmssctDIDIsTail_inb_uv, velmssctDupDID_inb_uv, velmssctDIDMatchTail_inb_uv);
  if (indexedInbDIDwithUserDID(ix, group, true, tail))
    return setTriple(d, tail, velmssctDIDIsTail_inb_uf, velmssctDupDID_inb_uf, velmssctDIDMatchTail_inb_uf);
  // The conference DID is the first number in this comparison and in the inbound ones below.
  if (confDID(conf, FDID, tail))
    return setTriple(d, tail, velmssctDIDIsTail_v_cs, velmssctDupDID_v_cs, velmssctDIDMatchTail_v_cs);
  if (confDID(conf, FaxDID, tail))
    return setTriple(d, tail, velmssctDIDIsTail_f_cs, velmssctDupDID_f_cs, velmssctDIDMatchTail_f_cs);
  if (inbDIDwithConf(group, conf, false, tail))
    return setTriple(d, tail, velmssctInbDIDIsTail_Conf, velmssctDupInbDID_Conf, velmssctInbDIDMatchTail_Conf);
  if (inbDIDwithConf(group, conf, true, tail))
    return setTriple(d, tail, velmssctInbDIDIsTail_Mixer, velmssctDupInbDID_Mixer, velmssctInbDIDMatchTail_Mixer);
  // For an alien service a clash with a native user's extension is a warning that returns false;
  // for others it is an error.
  if (indexedNativeUserWithExtension(ix, Extension))
    return IsAlien() ? setWarning(d, velmssctUserExtensionConflict, false)
                     : setError(d, velmssctUserExtensionConflict);
  // The extension is stripped before the dial plan sees it, so the punctuation allowed in an
  // extension does not spoil the match.
  if (kGroupLikeTypes.Has(ServiceType) && !NumberMeetsInternalDialPlan(StripPhone(Extension)))
    return setWarning(d, velmssctExtNotMatchDP, false);
  // Returning here leaves the alias test below undone, so a name that is both a login and an alias
  // is reported as the login clash.
  if (indexedAnyUserWithLogin(ix, PlanName)) return setWarning(d, velmssctUserLoginConflict, false);
  // Services of these types are not tested against the system aliases.
  if (kNoAliasTypes.Has(ServiceType)) return false;
  // An stAA service named "default", in any case, and without a voice DID may share its name with
  // an alias; once it has a DID it is tested like the rest.
  if (ServiceType == stAA && FDID.trimmed().isEmpty() && PlanName.toLower() == QLatin1String("default")) return false;
  // Unlike the three warnings before it, this one returns true.
  if (AliasConflict(PlanName.trimmed())) return setWarning(d, velmssctSystemAliasConflict, true);
  return false;
}
