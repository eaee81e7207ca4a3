/*
 * Answers questions on the stored conference server numbers and checks an edited copy of them for
 * clashes. LoadData copies the settings; the checks then work on that copy and on two indexes that
 * RebuildIndex fills from users and system services, so the indexes must be current before
 * CheckSlotConflicts runs. A check writes its finding into a TConflictDetails, where a later error
 * replaces an earlier text. Findings are kept under the address of the slot or server, so moving
 * those records calls for a new check.
 */
#include "core/ConfServers.h"

#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/VelmUsers.h"

#include <algorithm>

TConfServerSettingsSource& ConfServerSettingsSource() {
  static TConfServerSettingsSource s;
  return s;
}

// Both sides are cut here, so a number stored longer still compares by its first 31 characters.
// With an empty side the function returns before the comparison and leaves tail as the caller set
// it.
bool ConfDIDsMatch(const QString& a, const QString& b, int& tail) {
  if (a.isEmpty() || b.isEmpty()) return false;
  return CompareDIDsEx(a.left(31), b.left(31), tail) == 0;
}

namespace {

const TSlotRecordList kNoSlots;
const int kSlotListTag = 0;
const int kServerTag = 0;

void error(TConflictDetails& d, const QString& text) {
  d.SetConfType(octError);
  d.SetDetails(text);
}

void warning(TConflictDetails& d, const QString& text) {
  d.SetConfType(octWarning);
  d.SetDetails(text);
}

bool isError(const TConflictDetails& d) { return d.ConfType() == octError; }

// Error before warning before none.
TObjectConflictType moreSevere(TObjectConflictType a, TObjectConflictType b) { return std::min(a, b); }

}  // namespace

// ---- stored settings ---------------------------------------------------------------------------

TConfServersCopy TVelmConfServerSettings::GetConfServers() {
  return ConfServerSettingsSource().Read ? ConfServerSettingsSource().Read() : TConfServersCopy();
}

TConfServerConfig TVelmConfServerSettings::ConfServer() {
  TConfServersCopy c = GetConfServers();
  return c.servers.empty() ? TConfServerConfig() : c.servers.front();
}

int TVelmConfServerSettings::GetSlotCount() {
  return ConfServerSettingsSource().SlotCount ? ConfServerSettingsSource().SlotCount() : 0;
}

// The empty test comes first because an unset main number is empty too and would otherwise equal
// an empty argument.
bool TVelmConfServerSettings::MainExtensionMatched(const QString& extension) {
  return !extension.isEmpty() && QString::compare(extension, ConfServer().main_num.extension, Qt::CaseInsensitive) == 0;
}

bool TVelmConfServerSettings::MainDIDMatched(const QString& DID, int& tail) {
  return ConfDIDsMatch(DID, ConfServer().main_num.DID, tail);
}

bool TVelmConfServerSettings::HasSlotWithExtension(const QString& extension) {
  return TVelmConfServers::HasSlotWithExtention(ConfServer().Slots, extension, nullptr);
}

bool TVelmConfServerSettings::HasSlotWithDID(const QString& DID, int& tail) {
  return TVelmConfServers::HasSlotWithDID(ConfServer().Slots, DID, nullptr, tail);
}

const void* TVelmConfServerSettings::SlotListObject() { return &kSlotListTag; }
const void* TVelmConfServerSettings::ServerObject() { return &kServerTag; }

void TVelmConfServerSettings::CollectIndexes(TUniqueStringIndex* extensions, TDIDIndex* dids) {
  const TConfServerConfig s = ConfServer();
  // Every slot is filed under the same tag, so a hit tells that some slot holds the number but not
  // which one.
  auto* slotList = const_cast<void*>(SlotListObject());
  // The count and the list come from two separate functions and can differ; the smaller bound
  // keeps the loop inside the list. With a count of 4 and 2 slots read, i runs over 0 and 1.
  const int n = std::min(GetSlotCount(), int(s.Slots.size()));
  for (int i = 0; i < n; ++i) {
    const TDID_ExtensionPair& p = s.Slots[size_t(i)].pair;
    if (extensions && !p.extension.isEmpty()) extensions->AddObject(p.extension, slotList);
    if (dids && !p.DID.isEmpty()) dids->AddObject(p.DID, slotList);
  }
  auto* server = const_cast<void*>(ServerObject());
  if (extensions && !s.main_num.extension.isEmpty()) extensions->AddObject(s.main_num.extension, server);
  if (dids && !s.main_num.DID.isEmpty()) dids->AddObject(s.main_num.DID, server);
}

// ---- the editing object ------------------------------------------------------------------------

TVelmConfServers::TVelmConfServers() = default;
TVelmConfServers::~TVelmConfServers() = default;

// Makes the first server on demand, so the setters and Slots() work on an empty configuration. The
// const getters don't come here, so reading a number adds no server.
TConfServerConfig& TVelmConfServers::server() {
  if (FConfServers.servers.empty()) FConfServers.servers.emplace_back();
  return FConfServers.servers.front();
}

// The conflict list is emptied first because its entries point into the records that the
// assignment replaces. Only the slots are checked here; the main number waits for
// CheckMainNumConflicts.
void TVelmConfServers::LoadData() {
  FConflictList.clear();
  FConfServers = TVelmConfServerSettings::GetConfServers();
  RebuildIndex();
  CheckSlotsConflicts();
}

const TSysServiceQueries* TVelmConfServers::SysServices() const {
  if (FEditingSystemServices) return FEditingSystemServices;
  return GlobalSysServices() ? GlobalSysServices()() : nullptr;
}

// Users are filed before services, and the checks rely on that order when they walk an object list
// with an error already set. The indexes hold plain pointers, so this must run again after users
// are added, removed or renumbered.
void TVelmConfServers::RebuildIndex() {
  FExtIndex.Clear();
  FDIDIndex.Clear();
  FUsers.clear();
  if (TVelmUserList* users = CentralLists().VelmUsers) {
    for (int i = 0; i < users->Count(); ++i) {
      TVelmUser* u = users->VelmUsers(i);
      // A user marked as deleted is left out, so its numbers can go to a slot or the server
      // without a conflict.
      if (u->InternalObjectState() == iosDeleted) continue;
      FUsers.push_back(u);
      if (!u->Extension().isEmpty()) FExtIndex.AddObject(u->Extension(), u);
      if (!u->DID.isEmpty()) FDIDIndex.AddObject(u->DID, u);
      if (!u->FaxDID.isEmpty()) FDIDIndex.AddObject(u->FaxDID, u);
    }
  }
  if (const TSysServiceQueries* s = SysServices()) s->CollectIndexes(&FExtIndex, &FDIDIndex);
}

QString TVelmConfServers::Extension() const {
  return FConfServers.servers.empty() ? QString() : FConfServers.servers.front().main_num.extension;
}
// Keeps at most 8 characters: "1234567890" is stored as "12345678".
void TVelmConfServers::SetExtension(const QString& extension) { server().main_num.extension = extension.left(8); }
QString TVelmConfServers::DID() const {
  return FConfServers.servers.empty() ? QString() : FConfServers.servers.front().main_num.DID;
}
void TVelmConfServers::SetDID(const QString& DID) { server().main_num.DID = DID; }
TDID_ExtensionPair& TVelmConfServers::GetMainExtDIDPair() { return server().main_num; }
TSlotRecordList& TVelmConfServers::Slots() { return server().Slots; }

// The slot to ignore is matched by address, so it must point to the element inside slotList. A
// copy of the slot would find its own original and report a duplicate.
bool TVelmConfServers::HasSlotWithExtention(const TSlotRecordList& slotList, const QString& extension,
                                            const TSlotRecord* ignore) {
  if (extension.isEmpty()) return false;
  return std::any_of(slotList.begin(), slotList.end(),
                     [&](const TSlotRecord& s) { return &s != ignore && s.pair.extension == extension; });
}

bool TVelmConfServers::HasSlotWithDID(const TSlotRecordList& slotList, const QString& DID, const TSlotRecord* ignore,
                                      int& tail) {
  if (DID.isEmpty()) return false;
  for (const TSlotRecord& s : slotList)
    if (&s != ignore && ConfDIDsMatch(s.pair.DID, DID, tail)) return true;
  return false;
}

bool TVelmConfServers::DIDMatched(const QString& DID, int& tail) { return ConfDIDsMatch(DID, this->DID(), tail); }

bool TVelmConfServers::HasConflictWithEmergencyNumber(const QString& number) {
  return AnyLocationHasEmergencyNumber(number);
}

// Sets an error whichever text is chosen: a tail of 2 takes longer, 0 takes equal and -2 takes
// shorter.
void TVelmConfServers::SetDIDTailnessConflictStr(TConflictDetails& d, int tail, const QString& longer,
                                                 const QString& equal, const QString& shorter) {
  error(d, tail > 0 ? longer : tail == 0 ? equal : shorter);
}

// The indexes hold untyped pointers to different kinds of object. The pointer is looked up by
// address among the users just filed and cast only after a hit, so an object of another kind is
// not read as a user.
const TVelmUser* TVelmConfServers::userOf(const void* object) const {
  return std::find(FUsers.begin(), FUsers.end(), object) != FUsers.end() ? static_cast<const TVelmUser*>(object)
                                                                          : nullptr;
}

// Several objects can share an extension, so the walk goes on past services and past users whose
// IsAlien() differs. The checks use this to give a warning for alien users and an error for the
// others.
bool TVelmConfServers::userHasExtension(const QString& extension, bool alien) const {
  const TStrIndexItem* item = FExtIndex.FindItem(extension);
  if (!item) return false;
  for (int i = 0; i < item->Count(); ++i)
    if (const TVelmUser* u = userOf(item->GetObject(i)); u && u->IsAlien() == alien) return true;
  return false;
}

// Step shared by both checks: the objects filed under the extension, in order, until one leaves D
// an error (so a user filed first keeps the text an earlier step gave D); a service gives its text.
bool TVelmConfServers::serviceIndexConflicts(const QString& extension, TConflictDetails& d,
                                             const char* inboundText) const {
  const TSysServiceQueries* services = SysServices();
  const TStrIndexItem* item = services ? FExtIndex.FindItem(extension) : nullptr;
  if (!item) return false;
  bool found = false;
  for (int i = 0; i < item->Count(); ++i) {
    if (const std::optional<TServiceNumbers> s = services->Describe(item->GetObject(i))) {
      found = true;
      // A service can be filed under a number other than its own extension, and that case gets the
      // inbound text. If a service has extension 500 and is also filed under 501, testing 501
      // gives inboundText and testing 500 the duplicate text.
      if (QString::compare(s->Extension, extension, Qt::CaseInsensitive) != 0) error(d, QLatin1String(inboundText));
      else error(d, QStringLiteral("Extension is duplicate with System Service"));
    }
    if (isError(d)) break;
  }
  return found;
}

namespace {

// The number texts of one kind of object ("Voice Mixer", "Conference Server").
struct DIDTexts {
  // In each array of this struct the entry is picked by the sign of tail: [0] for positive, [1]
  // for zero, [2] for negative.
  const char* serviceVoice[3];
  const char* serviceFax[3];
  const char* serviceInbound[3];
  const char* userVoice[3];
  const char* userFax[3];
};

const DIDTexts kSlotTexts = {
    {"Voice Mixer DID matches the last digits of System Service Voice DID",
     "Voice Mixer DID Duplicates System Service Voice DID ",
     "System Service Voice DID matches the last digits of this Voice Mixer DID"},
    {"Voice Mixer DID matches the last digits of System Service Fax DID",
     "Voice Mixer DID is equal to System Service Fax DID",
     "System Service Fax DID matches the last digits of this Voice Mixer DID"},
    {"System Service Inbound DID matches the last digits of this Voice Mixer DID",
     "Voice Mixer DID is equal to System Service Inbound DID",
     "Voice Mixer DID matches the last digits of System Service Inbound DID"},
    {"Voice Mixer DID matches the last digits of User's Voice DID", "Voice Mixer DID Duplicates User's Voice DID ",
     "User's Voice DID matches the last digits of this Voice Mixer DID"},
    {"Voice Mixer DID matches the last digits of User's Fax DID", "Voice Mixer DID is equal to User's Fax DID",
     "User's Fax DID matches the last digits of this Voice Mixer DID"},
};

const DIDTexts kServerTexts = {
    {"Conference Server DID matches the last digits of System Service Voice DID",
     "Conference Server DID Duplicates System Service Voice DID ",
     "System Service Voice DID matches the last digits of this Conference Server DID"},
    {"Conference Server DID matches the last digits of System Service Fax DID",
     "Conference Server DID is equal to System Service Fax DID",
     "System Service Fax DID matches the last digits of this Conference Server DID"},
    {"System Service Inbound DID matches the last digits of this Conference Server DID",
     "Conference Server DID is equal to System Service Inbound DID",
     "Conference Server DID matches the last digits of System Service Inbound DID"},
    {"Conference Server DID matches the last digits of User's Voice DID",
     "Conference Server DID Duplicates User's Voice DID ",
     "User's Voice DID matches the last digits of this Conference Server DID"},
    {"Conference Server DID matches the last digits of User's Fax DID",
     "Conference Server DID is equal to User's Fax DID",
     "User's Fax DID matches the last digits of this Conference Server DID"},
};

void byTail(TConflictDetails& d, int tail, const char* const (&t)[3]) {
  TVelmConfServers::SetDIDTailnessConflictStr(d, tail, QLatin1String(t[0]), QLatin1String(t[1]),
                                              QLatin1String(t[2]));
}

}  // namespace

// The objects filed under the DID, in order, until one leaves D an error (so only the first when an
// earlier step already made D an error; a match there gives D its text). A is the DID under test.
static void didIndexConflicts(const TDIDIndex& index, const QString& A, const TSysServiceQueries* services,
                              const std::function<const TVelmUser*(const void*)>& userOf, const DIDTexts& texts,
                              TConflictDetails& d) {
  const TStrIndexItem* item = A.isEmpty() ? nullptr : index.FindItem(A);
  if (!item) return;
  for (int i = 0; i < item->Count(); ++i) {
    const void* o = item->GetObject(i);
    int tail = 0;
    // The index tells which object holds a matching number but not which of its numbers, so they
    // are compared again. Voice comes before fax and fax before inbound, and the first match gives
    // the text. An object the services don't describe is tried as a user.
    if (std::optional<TServiceNumbers> s = services ? services->Describe(o) : std::nullopt) {
      if (ConfDIDsMatch(A, s->VoiceDID, tail)) byTail(d, tail, texts.serviceVoice);
      else if (ConfDIDsMatch(A, s->FaxDID, tail)) byTail(d, tail, texts.serviceFax);
      else
        for (const QString& inbound : s->InboundDIDs)
          if (ConfDIDsMatch(A, inbound, tail)) {
            byTail(d, tail, texts.serviceInbound);
            break;
          }
    } else if (const TVelmUser* u = userOf(o)) {
      if (ConfDIDsMatch(A, u->DID, tail)) byTail(d, tail, texts.userVoice);
      else if (ConfDIDsMatch(A, u->FaxDID, tail)) byTail(d, tail, texts.userFax);
    }
    if (isError(d)) break;
  }
}

// S must be the element inside Slots(), since it is excluded and its old entry removed by address.
// The caller brings the indexes up to date and records the result, as CheckSlotsConflicts does;
// run alone, this leaves the slot without an entry even when D ends as an error.
TObjectConflictType TVelmConfServers::CheckSlotConflicts(const TSlotRecord& s, TConflictDetails& d) {
  removeConflict(&s);
  const QString ext = s.pair.extension;
  // With no extension the DID isn't checked either. The old entry is already gone here, so
  // clearing an extension also clears the slot's conflict.
  if (ext.isEmpty()) return d.ConfType();
  const TSlotRecordList& slotList = Slots();
  const TSysServiceQueries* services = SysServices();
  int tail = 0;
  if (userHasExtension(ext, true)) warning(d, QStringLiteral("One of the users already has the same Extension"));
  // This test stands outside the chain below, so a hit in the chain replaces its text: if
  // extension 200 belongs to another slot and to a user that isn't alien, the user's text takes
  // over.
  if (HasSlotWithExtention(slotList, ext, &s)) error(d, QStringLiteral("Duplicate Voice Mixer extension"));
  if (userHasExtension(ext, false)) {
    error(d, QStringLiteral("One of the users already has the same Extension"));
  } else if (services && services->HasServiceWithExtension(ext)) {
    error(d, QStringLiteral("Extension is duplicate with System Service"));
  } else if (HasConflictWithEmergencyNumber(ext)) {
    error(d, QStringLiteral("Voice Mixer has the same extension as emergency number"));
  } else if (HasSlotWithDID(slotList, s.pair.DID, &s, tail)) {
    // HasSlotWithDID compares (other slot's DID, S's DID).
    SetDIDTailnessConflictStr(d, tail, QStringLiteral("Other DID matches the last digits of this DID"),
                              QStringLiteral("Duplicate DID"), QStringLiteral("DID matches the last digits of others DID"));
  } else if (ConfDIDsMatch(s.pair.DID, DID(), tail)) {
    SetDIDTailnessConflictStr(d, tail, QStringLiteral("Conference Server's DID matches the last digits of this DID"),
                              QStringLiteral("Duplicates DID with Conference Server DID"),
                              QStringLiteral("DID matches the last digits of others Conference Server's DID"));
  } else if (ext == Extension()) {
    error(d, QStringLiteral("Extension is duplicate with Conference Server"));
  }
  serviceIndexConflicts(ext, d, "Voice Mixer Extension is equal to System Service Inbound Extension");
  didIndexConflicts(FDIDIndex, s.pair.DID, services, [this](const void* o) { return userOf(o); }, kSlotTexts, d);
  return d.ConfType();
}

TObjectConflictType TVelmConfServers::CheckSlotsConflicts() {
  TObjectConflictType result = octNone;
  // The fetch must come before RebuildIndex, or the users just read would be missing from the
  // indexes.
  if (TVelmUserList* users = CentralLists().VelmUsers; users && users->Count() == 0) users->Velm_GetUserList();
  RebuildIndex();
  // Empties the whole list, the main number's entry included, so CheckMainNumConflicts has to run
  // again if that entry is wanted.
  FConflictList.clear();
  for (const TSlotRecord& s : Slots()) {
    TConflictDetails d;
    CheckSlotConflicts(s, d);
    if (d.ConfType() == octError || d.ConfType() == octWarning) {
      record(&s, cokSlot, d);
      result = moreSevere(result, d.ConfType());
    }
  }
  return result;
}

// Unlike the slot check, this one rebuilds the indexes and records its result itself. The entry is
// keyed by the address of the first server, which server() creates if there is none.
TObjectConflictType TVelmConfServers::CheckMainNumConflicts(TConflictDetails& d) {
  TConfServerConfig& cfg = server();
  removeConflict(&cfg);
  RebuildIndex();
  const QString E = Extension();
  if (E.isEmpty()) return d.ConfType();
  const TSysServiceQueries* services = SysServices();
  // Two sets of services are used here: the global one answers the direct extension test, while
  // the index steps work with SysServices(), which may be the edited one.
  const TSysServiceQueries* global = GlobalSysServices() ? GlobalSysServices()() : nullptr;
  int tail = 0;
  if (userHasExtension(E, true)) warning(d, QStringLiteral("One of the users already has the same Extension"));
  if (HasSlotWithExtention(Slots(), E, nullptr)) error(d, QStringLiteral("Extension is duplicate with Voice Mixer"));
  if (userHasExtension(E, false)) {
    error(d, QStringLiteral("One of the users already has the same Extension"));
  } else if (global && global->HasServiceWithExtension(E)) {
    error(d, QStringLiteral("Extension is duplicate with System Service"));
  } else if (HasConflictWithEmergencyNumber(E)) {
    error(d, QStringLiteral("Conference Server has the same extension as emergency number"));
  } else if (HasSlotWithDID(Slots(), DID(), nullptr, tail)) {
    SetDIDTailnessConflictStr(d, tail,
                              QStringLiteral("Some other Voice Mixer's DID matches the last digits of this Conference Server DID"),
                              QStringLiteral("Duplicates with Voice Mixer DID"),
                              QStringLiteral("Conference Server DID matches the last digits of some others Voice Mixer's DID"));
  }
  serviceIndexConflicts(E, d, "Conference Server Extension is equal to System Service Inbound Extension");
  didIndexConflicts(FDIDIndex, DID(), services, [this](const void* o) { return userOf(o); }, kServerTexts, d);
  if (d.ConfType() == octError || d.ConfType() == octWarning) record(&cfg, cokServer, d);
  return d.ConfType();
}

// Later entries move up when one is erased, so an index from GetConflictObjectIndex holds only
// until the next check.
void TVelmConfServers::removeConflict(const void* object) {
  std::erase_if(FConflictList, [object](const TConflictObject& c) { return c.Obj == object; });
}

// Removing first keeps one entry per object, so GetConflictObjectIndex can stop at its first hit.
void TVelmConfServers::record(const void* object, TConflictObjectKind kind, const TConflictDetails& d) {
  removeConflict(object);
  FConflictList.push_back({object, kind, d});
}

// A bad index makes at() throw std::out_of_range; the -1 of GetConflictObjectIndex turns into a
// huge size_t and throws as well.
void TVelmConfServers::GetConflictDetails(int index, TConflictDetails& d) const {
  const TConflictDetails& c = FConflictList.at(size_t(index)).ConflictDetails;
  d.SetConfType(c.ConfType());
  d.SetDetails(c.Details());
}

int TVelmConfServers::GetConflictObjectIndex(const void* object) const {
  for (size_t i = 0; i < FConflictList.size(); ++i)
    if (FConflictList[i].Obj == object) return int(i);
  return -1;
}

// A slot without an entry gives false for every type. Since only errors and warnings are recorded,
// asking for octNone is no way to find a slot free of conflicts.
bool TVelmConfServers::HasConflictType(const TSlotRecord& slot, TObjectConflictType type) const {
  const int i = GetConflictObjectIndex(&slot);
  return i >= 0 && FConflictList[size_t(i)].ConflictDetails.ConfType() == type;
}

bool TVelmConfServers::HasAnyError(std::optional<TConflictObjectKind> kind) const {
  return std::any_of(FConflictList.begin(), FConflictList.end(), [&](const TConflictObject& c) {
    return c.ConflictDetails.ConfType() == octError && (!kind || c.Kind == *kind);
  });
}
