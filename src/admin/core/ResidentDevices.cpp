/*
 * Keeps the administrator's device profiles and devices as lists of stated objects that load from
 * the system, are cloned for editing and are merged back. Edits only mark objects new, modified or
 * deleted; a merge turns the marks into system calls, then runs the plug-ins' configuration-file
 * work, then copies the clone over the list. Devices find their profile by id through their list,
 * so type, static IP and DHCP roles depend on it, and profiles load and merge before devices.
 * Change notices from elsewhere are folded in by ProcessExternalChanges. Conflict checks read
 * per-list indexes that must be rebuilt after devices change.
 */
#include "core/ResidentDevices.h"

#include "common/DebugOutput.h"
#include "common/IPDomainUtils.h"
#include "common/Tools.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DeviceTypeFeatures.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/SystemController.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/system/SystemExports.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Runs a plug-in's configuration-file work; a failure reaches the caller naming the profile or
// device, so the administrator knows which phone was not provisioned.
template <typename F>
void provisionNamed(const QString& what, F&& work) {
  try {
    work();
  } catch (const EVelmError&) {
    // Caught ahead of std::exception so that an error already worded for the administrator is
    // passed on as it is instead of being wrapped a second time.
    throw;
  } catch (const std::exception& e) {
    throw EVelmError(QStringLiteral("The configuration files of %1 were not written: %2")
                         .arg(what, QString::fromLocal8Bit(e.what())));
  }
}

// The short strings hold Windows-1252 bytes, as the plug-ins read and write them.
QString fixedText(const char* s, size_t n) { return qtvcl::CodePage1252::ToUnicode(s, qsizetype(strnlen(s, n))); }

void setFixedBytes(char* dst, size_t n, const QByteArray& v) {
  // Cuts at the first zero byte and then at n - 1, so a terminator always fits: with n = 8,
  // "ABCDEFGHIJ" is stored as "ABCDEFG" and a zero.
  const QByteArray b = v.left(qsizetype(strnlen(v.constData(), size_t(v.size())))).left(qsizetype(n - 1));
  // The whole field is cleared first, so a shorter value leaves no tail of a longer earlier one in
  // the record.
  std::memset(dst, 0, n);
  std::memcpy(dst, b.constData(), size_t(b.size()));
}

void setFixed(char* dst, size_t n, const QString& v) { setFixedBytes(dst, n, qtvcl::CodePage1252::FromUnicode(v)); }

// A null text becomes an empty array, whose data() still points at a terminator; records built
// from it therefore never carry a null text pointer.
QByteArray own(const char* s) { return s ? QByteArray(s) : QByteArray(); }

// Removes from the list the objects a notice's id list names, as changes made elsewhere.
template <class IdList>
void externalDeletes(TFakeIdGeneratorList& list, const IdList& ids, TExternalChangeResult& r) {
  // The notice's ids are converted to DB_ID first, so that the list gets them all in one call and
  // does the counting in r itself.
  std::vector<DB_ID> deleted;
  deleted.reserve(ids.List.len);
  for (xrpc_uint32_t i = 0; i < ids.List.len; ++i) deleted.push_back(Id(ids.List.val[i]));
  list.ExternalChangeDeletes(deleted.data(), quint32(deleted.size()), r);
}

// Moves a record out of a library list without copying its text. The slot is zeroed afterwards, so
// freeing the list does not free what the new record now owns; the deleter releases the record's
// inner data through the library and then the struct itself.
TDeviceProfileRecord takeOver(SIPDevice_Profile& slot) {
  auto* r = new SIPDevice_Profile;
  std::memcpy(static_cast<void*>(r), &slot, sizeof slot);
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  return TDeviceProfileRecord(r, [](const SIPDevice_Profile* p) {
    SIPDevice_Profile_Free(const_cast<SIPDevice_Profile*>(p));
    delete p;
  });
}

}  // namespace

// ---- device profiles ---------------------------------------------------------------------------

// A record this program made: its text lives beside it.
struct TDeviceProfile::Owned {
  SIPDevice_Profile Rec;
  // Rec.Custom points into this array's buffer, so it has to be set again whenever the array is
  // replaced, as SetCustom does.
  QByteArray Custom;
};

// Leaves FOwned null even though the record is held: a record taken from the library is treated as
// read-only, and the first edit makes a private copy.
TDeviceProfile::TDeviceProfile(TDeviceProfileRecord record) : Record(std::move(record)) {}

// Borrows the caller's record just long enough for EditRecord to copy it. The pointer made here
// has no owner and frees nothing, and after the constructor returns the caller may release its
// record.
TDeviceProfile::TDeviceProfile(const SIPDevice_Profile& values) {
  Record = std::shared_ptr<const SIPDevice_Profile>(std::shared_ptr<void>(), &values);
  EditRecord();
}

// Copy on write: setters get their record here and must not write through Record directly. A copy
// is made when the record came from the library (FOwned is null) or when a clone shares it (use
// count above 1); otherwise the same record is returned, so a reference from an earlier call stays
// good while nobody clones the profile.
SIPDevice_Profile& TDeviceProfile::EditRecord() {
  if (!FOwned || Record.use_count() != 1) {
    auto owned = std::make_shared<Owned>();
    // The byte copy also brings the old Custom pointer along, which belongs to the previous
    // record. It is redirected to the private text before Record is replaced, since that
    // replacement may free the old one.
    std::memcpy(static_cast<void*>(&owned->Rec), Record.get(), sizeof owned->Rec);
    owned->Custom = own(Record->Custom);
    owned->Rec.Custom = owned->Custom.data();
    // FOwned is a plain pointer; the Owned block is kept alive by Record, which shares its
    // ownership while pointing at the Rec inside it.
    FOwned = owned.get();
    Record = TDeviceProfileRecord(owned, &owned->Rec);
  }
  return FOwned->Rec;
}

void TDeviceProfile::SetName(const QString& name) {
  SIPDevice_Profile& r = EditRecord();
  setFixed(r.Name, sizeof r.Name, name);
}

void TDeviceProfile::SetDeviceType(const QString& type) {
  SIPDevice_Profile& r = EditRecord();
  setFixed(r.Device_Type, sizeof r.Device_Type, type);
}

void TDeviceProfile::SetCustom(const QByteArray& custom) {
  SIPDevice_Profile& r = EditRecord();
  FOwned->Custom = custom;
  r.Custom = FOwned->Custom.data();
}

// The id returned by the system replaces the fake one the profile carried while it was only local.
// Whoever still refers to the fake id has to be told, which MergeWithClone does for the devices.
void TDeviceProfile::Velm_NewDeviceProfile() { SetProfileId(AddSIPDeviceProfile(EditRecord())); }
void TDeviceProfile::Velm_ChangeDeviceProfile() { UpdateSIPDeviceProfile(EditRecord()); }
void TDeviceProfile::Velm_DeleteDeviceProfile() { DeleteSIPDeviceProfile(GetObjectId()); }

// The object state is not carried over; callers that need it set it themselves, as appendCopy and
// MergeWithGhost do. Copying FOwned together with Record is sound because both profiles then hold
// the same block and the use count of 2 forces a copy on the next edit of either.
TDeviceProfile& TDeviceProfile::Clone(TDeviceProfile& target) const {
  if (&target == this) return target;
  target.Record = Record;  // shared until either side edits it
  target.FOwned = FOwned;
  target.FUpdateDevicesRequired = FUpdateDevicesRequired;
  target.InternalConflict = InternalConflict;
  return target;
}

TDeviceProfile* TDeviceProfile::CreateClone() const {
  auto* p = new TDeviceProfile(Record);
  Clone(*p);
  return p;
}

namespace {

const char* const kProfileConflictTexts[4] = {"", "There are no plugins loaded to support this profile",
                                              "Duplicate profile name", "Empty profile name"};

}  // namespace

// Sub types from dpctNoPluginLoaded to dpctEmptyName index the text table directly, so the table's
// order must follow the enum. An internal conflict has no fixed text, and other values go to the
// base class.
QString TDeviceProfile::GetConflictSubTypeName(int s) const {
  if (s >= dpctNoPluginLoaded && s <= dpctEmptyName) return QString::fromLatin1(kProfileConflictTexts[s]);
  if (s == dpctInternal) return QString();
  return TVelmStatedObject::GetConflictSubTypeName(s);
}

// Returns true for errors only; a warning is left in d while the result is false. Errors are tried
// first, so a stored internal warning cannot hide an empty name.
bool TDeviceProfile::HasSelfConflict(TConflictDetails& d, const QVariant&) {
  if (InternalConflict.ConfType() == octError) {
    d = InternalConflict;
    return true;
  }
  if (Name().trimmed().isEmpty()) {
    d.SetConfType(octError);
    d.SetSubType(dpctEmptyName);
    return true;
  }
  if (InternalConflict.ConfType() == octWarning) {
    d = InternalConflict;
    return false;
  }
  if (!DeviceTypeServed(DeviceType())) {
    d.SetConfType(octWarning);
    d.SetSubType(dpctNoPluginLoaded);
  }
  return false;
}

bool TDeviceProfile::HasConflictWith(TVelmStatedObject* other, TConflictDetails& d) {
  if (TVelmStatedObject::HasConflictWith(other, d)) return true;
  auto* o = dynamic_cast<TDeviceProfile*>(other);
  // Names need to be unique only within a device type: two profiles called "Office" of different
  // types do not conflict.
  if (!o || o->Name() != Name() || o->DeviceType() != DeviceType()) return false;
  d.SetConfType(octError);
  d.SetSubType(dpctDupName);
  return true;
}

// Devices marked deleted do not hold a profile back. The type is compared as well as the id, and
// it comes from the profile the device finds in its own list, or from its protocol when it finds
// none.
bool TDeviceProfile::IsLinkedTo(const TResidentDeviceList& devices) const {
  const DB_ID id = GetObjectId();
  const QString type = DeviceType();
  for (int i = 0; i < devices.Count(); ++i) {
    const TResidentDevice* d = devices.Devices(i);
    if (d->InternalObjectState() != iosDeleted && DB_IDCmp(d->ProfileId(), id) == 0 && d->DeviceType() == type)
      return true;
  }
  return false;
}

QString TDeviceProfile::ExpandName() const { return QStringLiteral("%1 Profile\"%2\"").arg(DeviceType(), Name()); }

QString TDeviceProfile::Name() const { return fixedText(Record->Name, sizeof Record->Name); }
QString TDeviceProfile::DeviceType() const { return fixedText(Record->Device_Type, sizeof Record->Device_Type); }

// Builds a self-contained copy for the plug-ins, so it stays usable after the profile is changed
// or freed; MergeWithClone relies on that when it queues file work. Texts are passed as raw bytes
// up to the terminator or the field's end, without conversion to Unicode.
TDPProfileValues TDeviceProfile::PluginValues() const {
  const SIPDevice_Profile& r = *Record;
  TDPProfileValues v;
  v.ProfileID = Id(r.Device_Profile_ID);
  v.DeviceType = QByteArray(r.Device_Type, qsizetype(strnlen(r.Device_Type, sizeof r.Device_Type)));
  v.Name = QByteArray(r.Name, qsizetype(strnlen(r.Name, sizeof r.Name)));
  v.FailoverSIPIP = QByteArray(r.FailoverVelmNodeSIPIP, qsizetype(strnlen(r.FailoverVelmNodeSIPIP, sizeof r.FailoverVelmNodeSIPIP)));
  v.Custom = own(r.Custom);
  v.SyslogIfNotRegistered = r.SyslogIfNotRegistered;
  v.HasAnalogLine = r.HasAnalogLine;
  v.SupportsConferences = r.SupportsConferences;
  v.SendsSIPRegister = r.SendsSIPRegister;
  v.UnsolicitedMWI = r.UnsolicitedMWI;
  v.SupportsEarlyMedia = r.SupportsEarlyMedia;
  v.SupportsAssertedIdentity = r.SupportsAssertedIdentity;
  v.SupportsPage = r.SupportsPage;
  v.SupportsIM = r.SupportsIM;
  v.PrefixExtCalls = r.PrefixExtCalls;
  v.AllowLocationSpecOnPhone = r.AllowLocationSpecOnPhone;
  v.GetsStaticIP = r.Gets_Static_IP;
  v.IsDHCPServer = r.Is_DHCP_Srv;
  v.SupportsSIPBasedUpdate = r.SIP_Cfg_Update_Support;
  v.IsDefault = r.Is_Default;
  v.Codecs = r.Codecs;
  v.NumberOfLines = r.NumberOfLines;
  v.DisplayType = r.DisplayType;
  v.FailoverNodeId = r.FailoverVelmNodeID;
  v.FailoverSIPPort = r.FailoverVelmNodeSIPPort;
  v.Version = r.Version;
  // Bounded by the 9 slots of the record's array as well as by its own length, so a larger length
  // cannot lead the loop past the array.
  for (int i = 0; i < r.SIPProfileOptions.len && i < 9; ++i) {
    const std::int32_t tag = r.SIPProfileOptions.list[i].tag, value = r.SIPProfileOptions.list[i].value;  // packed
    v.Options.emplace_back(tag, value);
  }
  return v;
}

// The reverse of PluginValues, writing into a private copy of the record, so clones that shared it
// keep their old values. The object state is not touched; marking the profile modified is up to
// the caller.
void TDeviceProfile::ApplyPluginValues(const TDPProfileValues& v) {
  SIPDevice_Profile& r = EditRecord();
  r.Device_Profile_ID = Rec(v.ProfileID);
  setFixedBytes(r.Device_Type, sizeof r.Device_Type, v.DeviceType);
  setFixedBytes(r.Name, sizeof r.Name, v.Name);
  setFixedBytes(r.FailoverVelmNodeSIPIP, sizeof r.FailoverVelmNodeSIPIP, v.FailoverSIPIP);
  r.SyslogIfNotRegistered = v.SyslogIfNotRegistered;
  r.HasAnalogLine = v.HasAnalogLine;
  r.SupportsConferences = v.SupportsConferences;
  r.SendsSIPRegister = v.SendsSIPRegister;
  r.UnsolicitedMWI = v.UnsolicitedMWI;
  r.SupportsEarlyMedia = v.SupportsEarlyMedia;
  r.SupportsAssertedIdentity = v.SupportsAssertedIdentity;
  r.SupportsPage = v.SupportsPage;
  r.SupportsIM = v.SupportsIM;
  r.PrefixExtCalls = v.PrefixExtCalls;
  r.AllowLocationSpecOnPhone = v.AllowLocationSpecOnPhone;
  r.Gets_Static_IP = v.GetsStaticIP;
  r.Is_DHCP_Srv = v.IsDHCPServer;
  r.SIP_Cfg_Update_Support = v.SupportsSIPBasedUpdate;
  r.Codecs = v.Codecs;
  r.NumberOfLines = v.NumberOfLines;
  r.DisplayType = decltype(r.DisplayType)(v.DisplayType);
  r.FailoverVelmNodeID = v.FailoverNodeId;
  r.FailoverVelmNodeSIPPort = v.FailoverSIPPort;
  r.Version = v.Version;
  // Old options are wiped before the new ones are written, so going from 5 options to 2 leaves no
  // stale entries behind. Options past the ninth are dropped.
  std::memset(static_cast<void*>(&r.SIPProfileOptions), 0, sizeof r.SIPProfileOptions);
  int n = 0;
  for (const auto& [tag, value] : v.Options) {
    if (n >= 9) break;
    r.SIPProfileOptions.list[n].tag = decltype(r.SIPProfileOptions.list[n].tag)(tag);
    r.SIPProfileOptions.list[n].value = value;
    ++n;
  }
  r.SIPProfileOptions.len = n;
  // SetCustom asks for the record again but gets the same one, since the record is already private
  // and unshared here; it then points the record at the new text.
  SetCustom(v.Custom);
}

namespace {

void profileTrace(int level, const QString& text) { __DP(QStringLiteral("DevicePlugins"), level, text); }

// What the users' indexes hold under a number, for the device's trace.
QString indexObjectType(const void* object) {
  // IndexObject answers for entries that are not users, so a null answer for a present object
  // means a plain user. Used for trace text only.
  const TCentralLists& g = CentralLists();
  if (!object) return QStringLiteral("<none>");
  const TUserIndexObject* what = g.VelmUsers ? g.VelmUsers->IndexObject(object) : nullptr;
  if (!what) return QStringLiteral("TVelmUser");
  switch (what->Kind) {
    case uiokSystemService: return QStringLiteral("TVelmSystemService");
    case uiokPageServer: return QStringLiteral("TVelmPageServer");
    case uiokEmergencyNumber: return QStringLiteral("TVelmEmergencyNumber");
    case uiokLocation: return QStringLiteral("TVelmLocation");
    case uiokVoiceMixer: return QStringLiteral("TVelmVoiceMixer");
    case uiokConfServer: return QStringLiteral("TVelmConfServer");
  }
  return QStringLiteral("<unknown>");
}

}  // namespace

QString TDeviceProfileList::reference() const {
  return this == CentralLists().ResidentDeviceProfiles ? QStringLiteral("ResidentDeviceProfiles") : QStringLiteral("local");
}

int TDeviceProfileList::IndexOfName(const QString& name) const {
  // Looks at every profile, including those marked deleted and those of other types;
  // FindProfileByTypeAndName is the stricter search.
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->Name() == name) return i;
  return -1;
}

void TDeviceProfileList::Velm_GetDeviceProfileList() {
  profileTrace(2, QStringLiteral("TDeviceProfileList.Velm_GetDeviceProfileList() START (%1 reference)").arg(reference()));
  Clear();
  SIPDevice_ProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  // The guard frees the library's list on every way out, also when the call or a later step
  // throws. The list is zeroed before that, so the guard never works on uninitialised pointers.
  struct Release {
    SIPDevice_ProfileList* l;
    ~Release() { SIPDevice_ProfileList_Free(l); }
  } release{&l};
  FDisabledProfileIDs.clear();
  GetSIPDeviceProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto* p = new TDeviceProfile(takeOver(l.List.val[i]));
    // Profiles of disabled device types are left out of the list, but their ids are remembered.
    // The device list asks ProfileIsDisabled for them, as a device could not learn its type from a
    // profile that is not there.
    if (DP_Disabled(p->DeviceType())) {
      FDisabledProfileIDs.push_back(p->GetObjectId());
      delete p;
    } else {
      Add(p);
    }
  }
  // ProfileIsDisabled uses a binary search, so the ids must be sorted by the same DB_IDCmp order
  // it searches with.
  std::sort(FDisabledProfileIDs.begin(), FDisabledProfileIDs.end(),
            [](const DB_ID& a, const DB_ID& b) { return DB_IDCmp(a, b) < 0; });
  profileTrace(2, QStringLiteral("TDeviceProfileList.Velm_GetDeviceProfileList() END - %1 profiles loaded").arg(Count()));
}

bool TDeviceProfileList::ProfileIsDisabled(const DB_ID& id) const {
  return std::binary_search(FDisabledProfileIDs.begin(), FDisabledProfileIDs.end(), id,
                            [](const DB_ID& a, const DB_ID& b) { return DB_IDCmp(a, b) < 0; });
}

void TDeviceProfileList::appendCopy(const TDeviceProfile& p, TDeviceProfileList& target) const {
  // The copy starts without the source's state, so the state is set before the copy joins the
  // target; otherwise a new or modified profile would look unchanged there.
  TDeviceProfile* c = p.CreateClone();
  c->SetInternalObjectState(p.InternalObjectState());
  target.Add(c);
}

// Profiles marked deleted are not copied, so after a merge they vanish from the central list. The
// target's earlier contents are discarded.
TDeviceProfileList& TDeviceProfileList::Clone(TDeviceProfileList& target) const {
  if (&target == this) return target;
  profileTrace(3, QStringLiteral("TDeviceProfileList.Clone() (%1 reference)").arg(reference()));
  target.Clear();
  // The fake id counter goes along, so that new profiles created in the copy do not get a fake id
  // one of the copied profiles already has.
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->InternalObjectState() != iosDeleted) appendCopy(*Profiles(i), target);
  target.FDisabledProfileIDs = FDisabledProfileIDs;
  return target;
}

// Builds a working list with the live profiles of one type. It has copies with their states, so
// edits there do not reach this list until MergeWithGhost takes them over.
TDeviceProfileList& TDeviceProfileList::GetProfilesForType(const QString& type, TDeviceProfileList& target) const {
  target.Clear();
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->InternalObjectState() != iosDeleted && Profiles(i)->DeviceType() == type)
      appendCopy(*Profiles(i), target);
  return target;
}

int TDeviceProfileList::GetProfileCountByType(const QString& type) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->InternalObjectState() != iosDeleted && Profiles(i)->DeviceType() == type) ++n;
  return n;
}

TDeviceProfile* TDeviceProfileList::FindProfileByTypeAndName(const QString& type, const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    TDeviceProfile* p = Profiles(i);
    if (p->InternalObjectState() != iosDeleted && p->DeviceType() == type && p->Name() == name) return p;
  }
  return nullptr;
}

bool TDeviceProfileList::HasSupportedProfiles() const {
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->InternalObjectState() != iosDeleted && DeviceTypeHasProfile()(Profiles(i)->DeviceType()))
      return true;
  return false;
}

// The message carries the address of the caller's vector and not a copy, so the ids can be read
// only while that vector exists.
void TDeviceProfileList::NotifyChanges(const std::vector<DB_ID>& ids) const {
  profileTrace(3, QStringLiteral("TDeviceProfileList.NotifyChanges() (%1 reference)").arg(reference()));
  DeliverMessageToAllApplicationWindows(VELM_DEVICE_PROFILE_CHANGE, 0, reinterpret_cast<qintptr>(&ids), true);
}

// Stores the clone's marked profiles in the system, then does the file work, then takes the clone
// over. It must run before the devices are merged: it replaces fake profile ids in the device list
// and may mark devices modified, and the device merge has to see both.
bool TDeviceProfileList::MergeWithClone(TDeviceProfileList& clone, TResidentDeviceList& devices) {
  profileTrace(3, QStringLiteral("TDeviceProfileList.MergeWithClone() (%1 reference)").arg(reference()));
  // The provisioning-file work of each stored profile, done once all of them are stored.
  struct FileJob {
    bool remove;
    TDPProfileValues profile;
  };
  std::vector<FileJob> jobs;
  std::vector<DB_ID> changed;
  for (int i = 0; i < clone.Count(); ++i) {
    TDeviceProfile* p = clone.Profiles(i);
    const TInternalObjectState state = p->InternalObjectState();
    if (state == iosNew) {
      // The fake id is kept because the add call replaces it; the devices that were given the new
      // profile still hold it. For example, a device pointing at the fake id is moved to the real
      // id here, before it is sent itself.
      const DB_ID fake = p->GetObjectId();
      p->Velm_NewDeviceProfile();
      devices.ReplaceProfileId(fake, p->GetObjectId());
      changed.push_back(p->GetObjectId());
    } else if (state == iosDeleted && !p->IdIsFake()) {
      p->Velm_DeleteDeviceProfile();
      changed.push_back(p->GetObjectId());
      jobs.push_back({true, p->PluginValues()});
    } else if (state == iosModified) {
      p->Velm_ChangeDeviceProfile();
      changed.push_back(p->GetObjectId());
    }
    if (state == iosNew || state == iosModified) {
      jobs.push_back({false, p->PluginValues()});
      // The plug-in asked for the profile's devices to be written again. Marking them modified
      // makes the device merge pick them up, and the flag is cleared so the request is served
      // once.
      if (p->UpdateDevicesRequired()) {
        devices.SetModifiedByProfile(p->GetObjectId());
        p->SetUpdateDevicesRequired(false);
      }
    }
    // One progress step for each marked profile, including those that needed no call.
    if (state != iosInitial) ProgressStepIt();
  }
  if (!jobs.empty()) {
    TResidentDeviceList* d = &devices;
    // The plug-ins ask back through these two functions, for a free device number and for a
    // profile's device count. Both are answered from the device list passed in, so they see edits
    // not yet stored.
    TDPServant servant({[d](const QByteArray& prefix) { return d->GetFirstAvailNumByPrefix(qtvcl::CodePage1252::ToUnicode(prefix)); },
                        [d](const DB_ID& profile) { return d->GetDeviceCountForProfileId(profile); }});
    for (const FileJob& j : jobs) {
      if (j.remove)
        DPMod_DeleteProfileConfigFiles(j.profile, servant);
      else
        provisionNamed(QStringLiteral("the profile \"%1\"").arg(qtvcl::CodePage1252::ToUnicode(j.profile.Name)),
                       [&] { DPMod_UpdateProfileConfigFiles(j.profile, servant); });
    }
  }
  // The clone is copied over this list only if clearing its marks reports a change. This comes
  // after all calls, so a call that throws leaves this list as it was.
  if (clone.ApplyAndClearObjectMarks()) clone.Clone(*this);
  if (!changed.empty()) NotifyChanges(changed);
  return true;
}

// Takes over the marks and contents of a working list without calling the system; the changes stay
// pending here until MergeWithClone stores them.
bool TDeviceProfileList::MergeWithGhost(const TDeviceProfileList& ghost) {
  profileTrace(3, QStringLiteral("TDeviceProfileList.MergeWithGhost() (%1 reference)").arg(reference()));
  for (int i = 0; i < ghost.Count(); ++i) {
    const TDeviceProfile* g = ghost.Profiles(i);
    switch (g->InternalObjectState()) {
      case iosNew: {
        TDeviceProfile* c = g->CreateClone();
        c->SetInternalObjectState(iosNew);
        Add(c);
        break;
      }
      case iosDeleted: {
        const int at = GetVelmStatedObjectIndexById(g->GetObjectId());
        // A profile the system does not know is removed at once, because there is nothing to
        // delete there later. One with a real id stays in the list, marked, so that the merge
        // sends the deletion.
        if (at < 0) break;
        if (Profiles(at)->IdIsFake())
          Delete(at);
        else
          Profiles(at)->SetInternalObjectState(iosDeleted);
        break;
      }
      case iosModified: {
        TDeviceProfile* e = ById(g->GetObjectId());
        if (!e) break;
        g->Clone(*e);
        // Only an unchanged profile becomes modified. One that is still new must stay new, or the
        // merge would try to update a profile the system does not have.
        if (e->InternalObjectState() == iosInitial) e->SetInternalObjectState(iosModified);
        break;
      }
      case iosInitial: break;
    }
  }
  // The ghost may have handed out further fake ids; taking its counter keeps the next one distinct
  // from those just added.
  FLastFakeId = ghost.FLastFakeId;
  return true;
}

// Applies a notice of changes made elsewhere; these win over local edits, and the counters in r
// tell how many local edits were hit. Deletions come first, then updates, then additions. Modified
// is set even when there is no notice to read.
void TDeviceProfileList::ProcessExternalChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  r = TExternalChangeResult();
  r.Modified = true;
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  profileTrace(2, QStringLiteral("TDeviceProfileList.ProcessExternalChanges() BEGIN (%1 reference)").arg(reference()));
  int added = 0;
  externalDeletes(*this, n->del_SIPDevice_Profiles, r);
  // The notice's records are the library's: each profile takes its own copy.
  auto refill = [](TDeviceProfile& p, const SIPDevice_Profile& rec) {
    TDeviceProfile fresh(rec);
    fresh.Clone(p);
    p.InternalConflict = TConflictDetails(octNone, -1, QString());
    p.SetInternalObjectState(iosInitial);
  };
  for (xrpc_uint32_t i = 0; i < n->upd_SIPDevice_Profiles.List.len; ++i) {
    const SIPDevice_Profile& rec = n->upd_SIPDevice_Profiles.List.val[i];
    TDeviceProfile* p = ById(Id(rec.Device_Profile_ID));
    // An update for a profile that is not in this list is ignored. This differs from the device
    // list, which adds such a record.
    if (!p) continue;
    // Counted before refill, which resets the state to iosInitial and with it the trace of a local
    // edit or deletion.
    if (p->InternalObjectState() == iosDeleted) ++r.DelChanged;
    if (p->InternalObjectState() == iosModified) ++r.Changed;
    refill(*p, rec);
  }
  for (xrpc_uint32_t i = 0; i < n->add_SIPDevice_Profiles.List.len; ++i) {
    const SIPDevice_Profile& rec = n->add_SIPDevice_Profiles.List.val[i];
    // A profile reported as added may already be here; it is then refreshed in place and counted
    // as changed, so no second entry with the same id appears.
    if (TDeviceProfile* p = ById(Id(rec.Device_Profile_ID))) {
      refill(*p, rec);
      ++r.Changed;
    } else {
      Add(new TDeviceProfile(rec));
      ++added;
    }
  }
  profileTrace(2, QStringLiteral("TDeviceProfileList.ProcessExternalChanges() END - %1 added, %2 changed (mod), %3 changed "
                                 "(del), %4 deleted, %5 cascade deleted")
                      .arg(added)
                      .arg(r.Changed)
                      .arg(r.DelChanged)
                      .arg(r.Deleted)
                      .arg(r.CascadeDeleted));
}

// ---- devices -----------------------------------------------------------------------------------

namespace {

// The device's profile record as the add and update calls take it (the library only reads it);
// none for a device without a profile.
std::unique_ptr<SIPDevice_Profile> ProfileRecord(const TResidentDevice& d) {
  const TDeviceProfile* p = d.Profile();
  if (!p || !p->Record) return nullptr;
  // A shallow copy: its Custom pointer still refers to the profile's text, so it must not outlive
  // the profile or an edit of it. Freeing it releases only the struct.
  return std::make_unique<SIPDevice_Profile>(*p->Record);
}

// Packs the bytes of a value into a text of half as many characters (a compact index key).


const char* const kDeviceConflictTexts[21] = {
    "", "No Device Plugins were loaded to support this device type", "No profile assigned to this device",
    "Duplicate device ID", "Empty device ID", "Device ID contains invalid characters",
    "Device ID is the same as the user name",
    "Device ID is the same as the extension number of a user. This configuration is not recommended.",
    "Duplicate port", "Duplicate MAC address", "Duplicate contact", "Invalid IP (LAN IP)", "Duplicate LAN IP address",
    "DHCP server range overlaps with DHCP range of another phone", "LAN IP address in DHCP range of another phone",
    "LAN IP address in DHCP range of the same phone", "DHCP range contains LAN IP of another phone",
    "DHCP range overlaps global DHCP scope", "IP Address (LAN IP) conflicts with Global DHCP scope",
    "IP Address (LAN IP) equals to Velm IP address", "IP Address (LAN IP) equals to Velm RTP IP address"};

bool sameInterval(const TIP4Interval& a, const TIP4Interval& b) { return a.low_ == b.low_ && a.high_ == b.high_; }

// Fills d and returns true only for an error, which lets the checks write "return conflict(...)"
// for both kinds: a warning ends the check with its details in d and the result false.
bool conflict(TConflictDetails& d, TObjectConflictType type, int sub, const QString& details = QString()) {
  d.SetConfType(type);
  d.SetSubType(sub);
  if (!details.isEmpty()) d.SetDetails(details);
  return type == octError;
}

}  // namespace

// The system's addresses the static LAN addresses are checked against; replaceable by tests.
std::function<bool(IpDefaults&)>& DeviceSystemAddresses() {
  // The function is returned by reference, so assigning to the result replaces the source for all
  // later checks. A source that returns false makes selfConflict skip the comparison with the
  // system's addresses.
  static std::function<bool(IpDefaults&)> f = [](IpDefaults& out) {
    GetSystemExternalIP(out);
    return true;
  };
  return f;
}

std::function<int()>& DeviceAnalogPortCount() {
  static std::function<int()> f = [] { return int(UIPSTN_GetInterfaceCountByType(PSTN_FXS)); };
  return f;
}

QString IntToPackedStr(qint32 value) { return PackToString(&value, 4); }

QString MACToPackedStr(const QString& mac) {
  // Twelve hex digits are keyed by their six bytes, so "0011aabbccdd" and "0011AABBCCDD" give the
  // same key. The test for values below 128 comes first because isxdigit is defined only for
  // unsigned char values and EOF.
  bool hex = mac.size() == 12;
  for (QChar c : mac) hex = hex && c.unicode() < 128 && isxdigit(c.toLatin1());
  if (!hex) return mac.toUpper();  // not an address: the text itself
  const QByteArray bytes = QByteArray::fromHex(mac.toLatin1());
  return PackToString(bytes.constData(), 6);
}

TResidentDevice::TResidentDevice() {
  std::memset(static_cast<void*>(&FRec), 0, sizeof FRec);
  // The pair 0, -1 stands for "no object" in these ids; selfConflict compares the profile id with
  // the same pair to find a device without a profile.
  FRec.Device_ID = {0, -1};
  FRec.Device_Profile_ID = {0, -1};
  FRec.Normal_Location_ID = {0, -1};
  FRec.Enabled = true;
  FRec.VelmWren_ID = -1;
  BCheckConflictWith = false;
  fix();
}

TResidentDevice::TResidentDevice(const Managed_Device& r)
    : FContact(own(r.Assigned_Contact)), FGreeting(own(r.Greeting)), FCustom(own(r.Custom)) {
  // The byte copy leaves the three text pointers aimed at the caller's record. fix() redirects
  // them to this object's own arrays, so the caller may free its record afterwards.
  std::memcpy(static_cast<void*>(&FRec), &r, sizeof FRec);
  BCheckConflictWith = false;
  fix();
}

// Copies the device's data but neither its state nor its list; the base is built anew. Until
// ParentList is set, the copy finds no profile and takes its type from the protocol.
TResidentDevice::TResidentDevice(const TResidentDevice& o)
    : TVelmStatedObject(), InternalConflict(o.InternalConflict), FContact(o.FContact), FGreeting(o.FGreeting),
      FCustom(o.FCustom) {
  std::memcpy(static_cast<void*>(&FRec), &o.FRec, sizeof FRec);
  BCheckConflictWith = false;
  fix();
}

// Overwrites the data of a device that stays in its list: state, ParentList and the object's
// address are kept. The search indexes still hold keys of the old values afterwards, so the list
// has to rebuild them.
TResidentDevice& TResidentDevice::operator=(const TResidentDevice& o) {
  if (this == &o) return *this;
  std::memcpy(static_cast<void*>(&FRec), &o.FRec, sizeof FRec);
  FContact = o.FContact;
  FGreeting = o.FGreeting;
  FCustom = o.FCustom;
  InternalConflict = o.InternalConflict;
  fix();
  // The device id may have changed with the record, and the list's id index has to follow it.
  IdChanged();
  return *this;
}

void TResidentDevice::IdChanged() {
  // Nothing to do for a device outside a list or one whose key is the same. Otherwise it is taken
  // out under the remembered old key, which is why FIdIndexKey is stored and not computed from the
  // current id.
  if (!FIdIndexList || TResidentDeviceList::idKey(DeviceId()) == FIdIndexKey) return;
  TResidentDeviceList* list = FIdIndexList;
  list->unfileId(this);
  list->fileId(this);
}

// Must run after each change of the text arrays: data() may return another buffer once an array is
// replaced, and the record would go on pointing at the old one.
void TResidentDevice::fix() {
  FRec.Assigned_Contact = FContact.data();
  FRec.Greeting = FGreeting.data();
  FRec.Custom = FCustom.data();
}

TDPDeviceValues TResidentDevice::PluginValues() const {
  TDPDeviceValues v;
  v.DeviceID = DeviceId();
  v.ProfileID = ProfileId();
  v.NormalLocationID = LocationId();
  v.Protocol = FRec.Protocol;
  v.UniqueID = QByteArray(FRec.Unique_ID, qsizetype(strnlen(FRec.Unique_ID, sizeof FRec.Unique_ID)));
  v.ProxyPassword = QByteArray(FRec.Proxy_Password, qsizetype(strnlen(FRec.Proxy_Password, sizeof FRec.Proxy_Password)));
  v.AssignedContact = FContact;
  v.Custom = FCustom;
  v.AssignedIP = DPAddress(FRec.Assigned_IP);
  v.DHCPStart = DPAddress(FRec.DHCP_SRV_Start_IP);
  v.DHCPEnd = DPAddress(FRec.DHCP_SRV_End_IP);
  v.AssignedPort = FRec.Assigned_Port;
  // A shorter stored text reads as padded with "0" to twelve digits.
  const QByteArray mac = QByteArray::fromHex(MACAddress().toLatin1().leftJustified(12, '0', true));
  // The digits are brought to exactly twelve before the conversion: "0011AA" becomes
  // "0011AA000000" and gives six bytes. fromHex skips characters that are not hex digits, so fewer
  // bytes can result; the address is then left as the value struct starts out.
  if (mac.size() == 6) std::memcpy(v.Mac.data(), mac.constData(), 6);
  v.Greeting = Greeting();
  return v;
}

// The reverse of PluginValues. The device's search indexes are not updated here; only the id index
// is, through IdChanged at the end.
void TResidentDevice::ApplyPluginValues(const TDPDeviceValues& v) {
  FRec.Device_ID = Rec(v.DeviceID);
  FRec.Device_Profile_ID = Rec(v.ProfileID);
  FRec.Normal_Location_ID = Rec(v.NormalLocationID);
  FRec.Protocol = ProtocolType(v.Protocol);
  setFixedBytes(FRec.Unique_ID, sizeof FRec.Unique_ID, v.UniqueID);
  setFixedBytes(FRec.Proxy_Password, sizeof FRec.Proxy_Password, v.ProxyPassword);
  auto address = [](VelmGen_t_ip_address& a, const TDPAddress& d) {
    // IPv4 and IPv6 values are told apart by the version, and the field is cleared first so that
    // no bytes of an earlier longer address remain after a shorter one.
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.version = d.Version;
    if (d.Version == 6)
      std::memcpy(a.ip6, d.IP6.data(), sizeof a.ip6);
    else
      a.ip4 = d.IP4;
  };
  address(FRec.Assigned_IP, v.AssignedIP);
  address(FRec.DHCP_SRV_Start_IP, v.DHCPStart);
  address(FRec.DHCP_SRV_End_IP, v.DHCPEnd);
  FRec.Assigned_Port = v.AssignedPort;
  SetMACAddress(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(v.Mac.data()), 6).toHex().toUpper()));
  FContact = v.AssignedContact.left(255);
  FCustom = v.Custom;
  FGreeting = v.Greeting.toUtf8();
  fix();
  // Device_ID was written straight into the record above, so the id index has to be told
  // explicitly.
  IdChanged();
}

QString TResidentDevice::UniqueId() const { return fixedText(FRec.Unique_ID, sizeof FRec.Unique_ID); }
void TResidentDevice::SetUniqueId(const QString& id) { setFixed(FRec.Unique_ID, sizeof FRec.Unique_ID, id); }
QString TResidentDevice::MACAddress() const { return fixedText(FRec.MAC_Address, sizeof FRec.MAC_Address); }
void TResidentDevice::SetMACAddress(const QString& mac) { setFixed(FRec.MAC_Address, sizeof FRec.MAC_Address, mac); }
void TResidentDevice::SetGreeting(const QString& text) {
  // The greeting is kept as UTF-8, unlike the contact and the fixed fields, which hold
  // Windows-1252 bytes.
  FGreeting = text.toUtf8();
  fix();
}
QString TResidentDevice::AssignedContact() const { return qtvcl::CodePage1252::ToUnicode(FContact); }
void TResidentDevice::SetAssignedContact(const QString& contact) {
  // The limit of 255 is applied after the conversion, so it counts stored bytes.
  FContact = qtvcl::CodePage1252::FromUnicode(contact).left(255);
  fix();
}
void TResidentDevice::SetDHCPRange(quint32 first, quint32 last) {
  setIp4(FRec.DHCP_SRV_Start_IP, first);
  setIp4(FRec.DHCP_SRV_End_IP, last);
}

// Looked up afresh by id on each call, so a changed profile id or a reloaded profile list takes
// effect at once. Null without a list, without linked profiles or when the id is not found;
// callers treat that as a device with none of the profile's abilities.
TDeviceProfile* TResidentDevice::Profile() const {
  if (!ParentList || !ParentList->Profiles) return nullptr;
  return ParentList->Profiles->ById(ProfileId());
}

QString TResidentDevice::DeviceType() const {
  if (const TDeviceProfile* p = Profile()) return p->DeviceType();
  // Without a profile only the protocol tells the type. Anything but these two becomes a
  // placeholder text.
  switch (FRec.Protocol) {
    case TEL: return QStringLiteral("Analog");
    case DEBUG_PHN: return QStringLiteral("Debug");
    default: return QStringLiteral("(Unknown)");
  }
}

bool TResidentDevice::GetsStaticIP() const {
  const TDeviceProfile* p = Profile();
  return p && p->GetsStaticIP();
}

bool TResidentDevice::IsDHCPServer() const {
  const TDeviceProfile* p = Profile();
  return p && p->IsDHCPServer();
}

bool TResidentDevice::IsContactUsed() const {
  const TDeviceProfile* p = Profile();
  return p && p->IsContactUsed();
}

bool TResidentDevice::IsAnalog() const { return DeviceTypeIsAnalog()(DeviceType()); }

QString TResidentDevice::AssignedPortPackedStr() const {
  // The unit is part of the key because port numbers repeat between units: port 3 of unit 0 and
  // port 3 of unit 1 are different sockets.
  return IntToPackedStr(FRec.VelmWren_ID) + IntToPackedStr(FRec.Assigned_Port);
}

QString TResidentDevice::MACPackedStr() const { return MACToPackedStr(MACAddress()); }

bool TResidentDevice::IsIPInInterval(const TIP4Interval& i) const {
  const quint32 ip = AssignedIP();
  // Both ends belong to the interval, so an interval of one address matches exactly that address.
  return ip >= i.low_ && ip <= i.high_;
}

bool TResidentDevice::isOwnDevice(const void* object) const {
  if (!ParentList) return false;
  // Compares addresses only and never looks into the object, because an index entry may hold
  // something that is not a device at all.
  for (int i = 0; i < ParentList->Count(); ++i)
    if (ParentList->Devices(i) == object) return true;
  return false;
}

// Finds out why the registered interval e meets this device's static address; -1 means no reason
// was found. An entry may have been filed for a device's address or for its DHCP range, so the key
// is compared with both to know which. With a range of 100 to 120 and address 110, the result
// depends on whose range it is: this device's own or another's.
int TResidentDevice::AnalizeDeviceIPConflict(const TIP4IntervalIndexEntry& e) const {
  for (void* o : e.FList) {
    // Only the device list and the system DHCP scope are registered: what is not one of this
    // list's devices is the scope.
    if (!isOwnDevice(o)) return dctIPGlobalDHCP;
    auto* w = static_cast<const TResidentDevice*>(o);
    // The device's own entry is in the index too and must not count as a duplicate of itself.
    if (w != this && w->GetsStaticIP() && sameInterval(e.FKey, {w->AssignedIP(), w->AssignedIP()}) &&
        w->AssignedIP() == AssignedIP())
      return dctDupLAN_IP;
    if (w->IsDHCPServer() && w->DHCPRange().low_ <= AssignedIP() && AssignedIP() <= w->DHCPRange().high_ &&
        sameInterval(e.FKey, w->DHCPRange()))
      return w == this ? dctIPinDHCPRangeSam : dctIPinDHCPRangeOth;
  }
  return -1;
}

// The same for this device's DHCP range: the entry can be the system's scope, a static address
// inside the range, or another device's range that overlaps it. The device's own range is skipped,
// as it is always found when the device is indexed.
int TResidentDevice::AnalizeDeviceDHCPConflict(const TIP4IntervalIndexEntry& e) const {
  const TIP4Interval r = DHCPRange();
  for (void* o : e.FList) {
    if (!isOwnDevice(o)) return dctDHCPRngGlobalDHCP;
    auto* w = static_cast<const TResidentDevice*>(o);
    if (w->GetsStaticIP() && sameInterval(e.FKey, {w->AssignedIP(), w->AssignedIP()}) && w->IsIPInInterval(r))
      return dctDHCPRangeHasIP;
    if (w != this && w->IsDHCPServer() && sameInterval(e.FKey, w->DHCPRange()) && IP4IntervalsOverlap(r, e.FKey))
      return dctDHCPRangeOverlap;
  }
  return -1;
}

// Tells whether the device id is also the number or login of a user who may register unmanaged
// devices; for other users the shared id is no problem. Only the first object filed under the text
// is looked at.
bool TResidentDevice::CheckIdInUserIndex(const TIndexBase& index, const QString& format, QString& details) const {
  const TStrIndexItem* item = index.FindItem(UniqueId());
  if (!item || item->Count() == 0) return false;
  const void* first = item->GetObject(0);
  profileTrace(3, QStringLiteral("TDevice.CheckIdInUserIndex() for %1 - index user object is %2")
                      .arg(UniqueId(), first ? QStringLiteral("0x") + QString::number(quintptr(first), 16)
                                             : QStringLiteral("nil")));
  profileTrace(3, QStringLiteral("TDevice.CheckIdInUserIndex() for %1 - index user object type is %2")
                      .arg(UniqueId(), indexObjectType(first)));
  const TCentralLists& g = CentralLists();
  // The users' indexes also file system services and emergency numbers under their numbers.
  if (!first || !g.VelmUsers || g.VelmUsers->IndexObject(first)) return false;
  auto* user = static_cast<const TVelmUser*>(first);
  const TVelmUserProfile* profile = g.VelmUserProfiles ? g.VelmUserProfiles->ById(user->ProfileID) : nullptr;
  if (!profile || !profile->CanRegUnmanDev) return false;
  // All three values go into one arg call, so a name that itself contains "%2" is not taken for a
  // placeholder.
  details = format.isEmpty() ? QString() : QString(format).arg(user->FirstName, user->LastName, UniqueId());
  return true;
}

QString TResidentDevice::GetConflictSubTypeName(int s) const {
  // The texts are indexed by the sub type, so the table's order must follow the enum; entry 0 is
  // an unused blank.
  if (s >= 1 && s <= dctIPEqualsToVelmAltIP) return QString::fromLatin1(kDeviceConflictTexts[s]);
  if (s == dctInternal) return QString();
  return TVelmStatedObject::GetConflictSubTypeName(s);
}

bool TResidentDevice::HasSelfConflict(TConflictDetails& d, const QVariant& param) {
  profileTrace(4, QStringLiteral("TDevice.HasSelfConflict() for %1 BEGIN").arg(UniqueId()));
  const bool result = selfConflict(d, param);
  profileTrace(4, QStringLiteral("TDevice.HasSelfConflict() for %1 END").arg(UniqueId()));
  return result;
}

// Reports the first conflict found: true with an error, false with a warning or nothing. Errors
// come before warnings, so a warning cannot hide one. Duplicates are found by counting in the
// list's indexes, which must be up to date; a device without a list gets only the checks that need
// no other device.
bool TResidentDevice::selfConflict(TConflictDetails& d, const QVariant&) {
  const QString id = UniqueId();
  if (InternalConflict.ConfType() == octError) {
    d = InternalConflict;
    return true;
  }
  if (id.trimmed().isEmpty()) return conflict(d, octError, dctEmptyUniqueId);
  for (QChar c : id) {
    // Letters and digits of ASCII and a few punctuation marks are allowed. Zero is excluded
    // explicitly because strchr would find the terminator of its text and accept it.
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
        (u < 128 && u != 0 && std::strchr("!'()*-._~", char(u))))
      continue;
    return conflict(d, octError, dctInvalidUniqueId, QStringLiteral("Invalid character \"") + c + QLatin1Char('"'));
  }
  // The device itself is filed in the index, so a count of 1 is normal and only 2 or more means a
  // duplicate. The other counts below work the same way.
  if (ParentList && ParentList->UniqueIdIndex.GetCount(id) > 1) return conflict(d, octError, dctDupUniqueId);
  TIP4IntervalIndexEntry* entry = nullptr;
  if (GetsStaticIP()) {
    QString err;
    if (!IsValidHostIP(AssignedIP(), err, ipMandatory)) return conflict(d, octError, dctInvalidIP, err);
    // The static address is looked up as an interval whose two ends are equal, so one index
    // answers for addresses and ranges alike.
    if (ParentList && ParentList->HasIntervalIntersection({AssignedIP(), AssignedIP()}, entry)) {
      const int sub = AnalizeDeviceIPConflict(*entry);
      if (sub >= 0) return conflict(d, octError, sub);
    }
    IpDefaults sys;
    std::memset(static_cast<void*>(&sys), 0, sizeof sys);
    if (DeviceSystemAddresses()(sys)) {
      if (AssignedIP() == sys.ip) return conflict(d, octError, dctIPEqualsToVelmIP);
      // The second address counts only on systems with the feature; elsewhere the field is not
      // compared.
      if (HasFeature(HasRTPIP) && AssignedIP() == sys.ip_alt) return conflict(d, octError, dctIPEqualsToVelmAltIP);
    }
  }
  if (ParentList) {
    const TDeviceProfile* p = Profile();
    // The tests for MAC, contact and port use the same conditions as InsertIndexes. If one
    // changes, the other must follow, or devices would be counted that were not filed, or the
    // reverse.
    if (p && p->SupportsSIPBasedUpdate() && !MACAddress().isEmpty() &&
        ParentList->MacAddressIndex.GetCount(MACPackedStr()) > 1)
      return conflict(d, octError, dctDupMAC);
    if (IsContactUsed() && !AssignedContact().isEmpty() &&
        ParentList->AssignedContactIndex.GetCount(AssignedContact()) > 1)
      return conflict(d, octError, dctDupContact);
    if (IsAnalog() && ParentList->AssignedPortIndex.GetCount(AssignedPortPackedStr()) > 1)
      return conflict(d, octError, dctDupAnalogPort);
    if (IsDHCPServer() && ParentList->HasIntervalIntersection(DHCPRange(), entry)) {
      const int sub = AnalizeDeviceDHCPConflict(*entry);
      if (sub >= 0) return conflict(d, octError, sub);
    }
  }
  // A stored warning is reported only after all error checks have passed.
  if (InternalConflict.ConfType() == octWarning) {
    d = InternalConflict;
    return false;
  }
  if (!DeviceTypeServed(DeviceType())) return conflict(d, octWarning, dctNoPluginLoaded);
  if (DeviceTypeHasProfile()(DeviceType()) && DB_IDCmp(ProfileId(), DB_ID{0, -1}) == 0)
    return conflict(d, octWarning, dctNoProfileAssigned);
  TCentralLists& g = CentralLists();
  if (g.VelmUsers) {
    // Users and their profiles may not have been loaded yet; an empty list is fetched here,
    // because the two warnings below read the users' indexes and the profile's right.
    if (g.VelmUserProfiles->Count() == 0) g.VelmUserProfiles->Velm_GetUserProfileList();
    if (g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
    QString details;
    if (CheckIdInUserIndex(g.VelmUsers->LocalIndex.Login,
                           QStringLiteral("The user %1 %2 will not be able to register unmanaged devices as %3"),
                           details))
      return conflict(d, octWarning, dctDupIdWithUserName, details);
    if (CheckIdInUserIndex(g.VelmUsers->LocalIndex.Extension, QString(), details))
      return conflict(d, octWarning, dctDupIdWithUserExt);
  }
  // d may hold the result of an earlier check, so it is cleared when nothing was found.
  d.SetConfType(octNone);
  return false;
}

// Files the device under its current values, and only under those that matter for its profile: a
// MAC for types updated over SIP, a contact where contacts are used, a port for analog devices.
// Needs ParentList, and the profiles loaded, to decide this.
void TResidentDevice::InsertIndexes() {
  TResidentDeviceList* l = ParentList;
  if (!l) return;
  l->UniqueIdIndex.AddObject(UniqueId(), this);
  const TDeviceProfile* p = Profile();
  if (p && p->SupportsSIPBasedUpdate() && !MACAddress().isEmpty()) l->MacAddressIndex.AddObject(MACPackedStr(), this);
  if (IsContactUsed() && !AssignedContact().isEmpty()) l->AssignedContactIndex.AddObject(AssignedContact(), this);
  if (IsAnalog()) l->AssignedPortIndex.AddObject(AssignedPortPackedStr(), this);
  if (GetsStaticIP()) l->IPRangeIndex.AddObject(AssignedIP(), this);
  if (IsDHCPServer()) l->IPRangeIndex.AddObject(DHCPRange(), this);
}

// Keys are computed from the current values, so this has to be called before a value is changed;
// afterwards the old entry could not be found.
void TResidentDevice::DeleteFromIndexLists() {
  TResidentDeviceList* l = ParentList;
  if (!l) return;
  l->UniqueIdIndex.DeleteObject(UniqueId(), this);
  // The profile may have changed since the device was filed, so its abilities no longer tell which
  // entries exist. Each possible entry is tried, without assuming that it is there.
  if (!MACAddress().isEmpty()) l->MacAddressIndex.SafeDeleteObject(MACPackedStr(), this);
  if (!AssignedContact().isEmpty()) l->AssignedContactIndex.SafeDeleteObject(AssignedContact(), this);
  l->AssignedPortIndex.SafeDeleteObject(AssignedPortPackedStr(), this);
  if (l->IPRangeIndex.IsObjectIndexed(AssignedIP(), this)) l->IPRangeIndex.DeleteObject(AssignedIP(), this);
  if (l->IPRangeIndex.IsObjectIndexed(DHCPRange(), this)) l->IPRangeIndex.DeleteObject(DHCPRange(), this);
}

void TDeviceIntervals::Load() {
  // Profiles are fetched before devices: loading the devices needs them for their types and for
  // the ids of disabled profiles.
  if (FDeviceList->Profiles && FDeviceList->Profiles->Count() == 0) FDeviceList->Profiles->Velm_GetDeviceProfileList();
  if (FDeviceList->Count() == 0) FDeviceList->Velm_GetResidentDeviceList();
}

QString TResidentDeviceList::reference() const {
  return this == CentralLists().ResidentDevices ? QStringLiteral("ResidentDevices") : QStringLiteral("local");
}

void TResidentDeviceList::fileId(TResidentDevice* dev) {
  dev->FIdIndexList = this;
  dev->FIdIndexKey = idKey(dev->DeviceId());
  TIdEntry& e = FIdIndex[dev->FIdIndexKey];
  // Device is kept only while one device has the id. A first device A gives count 1 and A; a
  // second one, B, gives count 2 and null, which sends LookUpById to the search in list order.
  e.Device = ++e.Count == 1 ? dev : nullptr;
}

void TResidentDeviceList::unfileId(TResidentDevice* dev) {
  if (dev->FIdIndexList != this) return;
  dev->FIdIndexList = nullptr;
  const auto it = FIdIndex.find(dev->FIdIndexKey);
  // The remaining count matters more than the pointer: after A and B shared an id and B left, the
  // count is 1 but Device is still null. LookUpById then searches the list instead of trusting the
  // entry.
  if (it == FIdIndex.end()) return;
  if (--it->second.Count <= 0) FIdIndex.erase(it);
  else if (it->second.Device == dev) it->second.Device = nullptr;
}

// The base list reports each arrival and departure here, which keeps the id index right without a
// rebuild; ClearIndexes and ReBuildIndexes do not touch it.
void TResidentDeviceList::ItemAdded(TVelmStatedObject* element) { fileId(static_cast<TResidentDevice*>(element)); }

void TResidentDeviceList::ItemRemoved(TVelmStatedObject* element) { unfileId(static_cast<TResidentDevice*>(element)); }

TVelmStatedObject* TResidentDeviceList::LookUpById(const DB_ID& id) const {
  const auto it = FIdIndex.find(idKey(id));
  if (it == FIdIndex.end()) return nullptr;
  const TIdEntry& e = it->second;
  if (e.Count == 1 && e.Device) return e.Device;
  // Several devices share the id, or the one left is not known: the first in list order.
  return TFakeIdGeneratorList::LookUpById(id);
}

void TResidentDeviceList::Clear() {
  // The indexes hold plain pointers to the devices, so they are emptied before the devices go.
  ClearIndexes();
  TFakeIdGeneratorList::Clear();
}

void TResidentDeviceList::ClearIndexes() {
  UniqueIdIndex.Clear();
  MacAddressIndex.Clear();
  AssignedContactIndex.Clear();
  AssignedPortIndex.Clear();
  IPRangeIndex.Clear();
}

void TResidentDeviceList::CollectIndexes() {
  profileTrace(3, QStringLiteral("TResidentDeviceList.CollectIndexes() (%1 reference)").arg(reference()));
  // Devices marked deleted are not filed, so their id, address or port can be given to another
  // device without a conflict before the deletion is stored.
  for (int i = 0; i < Count(); ++i)
    if (Devices(i)->InternalObjectState() != iosDeleted) Devices(i)->InsertIndexes();
}

void TResidentDeviceList::ReBuildIndexes() {
  ClearIndexes();
  CollectIndexes();
}

bool TResidentDeviceList::HasIntervalIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) {
  // The registry spans the system's DHCP scope and the central device list. A working copy has
  // ranges of its own, so when the central list's group is registered the search is given both
  // that group and this list's index.
  TIP4Intervals& registry = TIP4Intervals::GetInstance();
  TResidentDeviceList* global = CentralLists().ResidentDevices;
  if (global && registry.HasGroup(&global->IPRangeIndex))
    return registry.HasIntersection(interval, entry, &global->IPRangeIndex, &IPRangeIndex);
  // No registered device ranges (the central lists are not set up): this list, then the rest.
  if (IPRangeIndex.HasIntersection(interval, entry)) return true;
  return registry.HasIntersection(interval, entry);
}

void TResidentDeviceList::FillFrom(const Managed_DeviceList& l) {
  profileTrace(2, QStringLiteral("TResidentDeviceList.__Velm_GetResidentDeviceList() BEGIN (%1 reference)").arg(reference()));
  Clear();
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    // Held by a smart pointer until Add, so a device that is skipped below is freed.
    auto d = std::make_unique<TResidentDevice>(l.List.val[i]);
    // The type is the profile's when the profile is loaded, else the protocol's.
    d->ParentList = this;
    // Two tests are needed: a profile of a disabled type is missing from Profiles, so the device's
    // own type would then come from its protocol and not reveal it.
    if ((Profiles && Profiles->ProfileIsDisabled(d->ProfileId())) || DP_Disabled(d->DeviceType())) continue;
    Add(d.release());
  }
  // The indexes are built once at the end, when every device is in place.
  ReBuildIndexes();
  profileTrace(2, QStringLiteral("TResidentDeviceList.__Velm_GetResidentDeviceList() END - %1 devices loaded").arg(Count()));
}

void TResidentDeviceList::Velm_GetResidentDeviceList() {
  profileTrace(2, QStringLiteral("TResidentDeviceList.Velm_GetResidentDeviceList() BEGIN (%1 reference)").arg(reference()));
  Managed_DeviceList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  // Frees the library's list on every way out. The devices have copied their texts by then, so
  // nothing in them refers to it.
  struct Release {
    Managed_DeviceList* l;
    ~Release() { Managed_DeviceList_Free(l); }
  } release{&l};
  GetManagedDeviceList(l);
  FillFrom(l);
  profileTrace(2, QStringLiteral("TResidentDeviceList.Velm_GetResidentDeviceList() END - %1 devices loaded").arg(Count()));
}

int TResidentDeviceList::GetDeviceIndexByUniqueId(const QString& id) const {
  for (int i = 0; i < Count(); ++i)
    if (Devices(i)->InternalObjectState() != iosDeleted && Devices(i)->UniqueId() == id) return i;
  return -1;
}

int TResidentDeviceList::GetFirstAvailNumByPrefix(const QString& prefix) const {
  // Takes the lowest free number, not the highest plus one: with "tel1", "tel2" and "tel4"
  // present, the prefix "tel" gives 3. The number of a device marked deleted counts as free.
  for (int n = 1;; ++n)
    if (GetDeviceIndexByUniqueId(prefix + QString::number(n)) < 0) return n;
}

int TResidentDeviceList::GetDeviceCountForProfileId(const DB_ID& profileId) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (Devices(i)->InternalObjectState() != iosDeleted && DB_IDCmp(Devices(i)->ProfileId(), profileId) == 0) ++n;
  return n;
}

void TResidentDeviceList::ReplaceProfileId(const DB_ID& from, const DB_ID& to) {
  // Devices marked deleted are changed as well, and no state is altered: the profile is the same
  // one, only its id became real.
  for (int i = 0; i < Count(); ++i)
    if (DB_IDCmp(Devices(i)->ProfileId(), from) == 0) Devices(i)->SetProfileId(to);
}

void TResidentDeviceList::SetModifiedByProfile(const DB_ID& profileId) {
  for (int i = 0; i < Count(); ++i)
    // A device marked deleted stays deleted.
    if (DB_IDCmp(Devices(i)->ProfileId(), profileId) == 0 && Devices(i)->InternalObjectState() == iosInitial)
      Devices(i)->SetInternalObjectState(iosModified);
}

// Unlike the profile list's Clone, this one copies devices marked deleted, with their marks, so
// the copy can still be merged.
TResidentDeviceList& TResidentDeviceList::Clone(TResidentDeviceList& target) const {
  profileTrace(3, QStringLiteral("TResidentDeviceList.Clone() (%1 reference)").arg(reference()));
  target.Clear();
  target.FLastFakeId = FLastFakeId;
  // A target linked to profiles of its own (a working copy) keeps them: its devices look their
  // profiles up there, and a list merged back keeps the central profiles.
  if (!target.Profiles) target.Profiles = Profiles;
  for (int i = 0; i < Count(); ++i) {
    auto* d = new TResidentDevice(*Devices(i));
    d->SetInternalObjectState(Devices(i)->InternalObjectState());
    // Set before the device is added and indexed, as its profile, and with it the choice of
    // indexes, is found through the list.
    d->ParentList = &target;
    target.Add(d);
  }
  target.ReBuildIndexes();
  return target;
}

// Stores the clone's marked devices in the system, then does the plug-ins' file work, then takes
// the clone over. links, when given, follows the ids: a new device's fake id is replaced there and
// a deleted device's links are removed.
bool TResidentDeviceList::MergeWithClone(TResidentDeviceList& clone, TVelmUserDevAssList* links) {
  profileTrace(3, QStringLiteral("TResidentDeviceList.MergeWithClone() (%1 reference)").arg(reference()));
  bool refresh = false;
  // The provisioning-file work of each stored device, done once all of them are stored.
  // Each stored device steps the progress once its files are done (the plug-in may convert its
  // settings there, the long part when a profile's software changed).
  struct FileJob {
    bool remove;
    TDPDeviceValues device;
    std::optional<TDPProfileValues> profile;
    QByteArray type;
    int at;
  };
  std::vector<FileJob> jobs;
  int at = 0;
  // Copies everything the file work needs at this moment, including the profile's values and the
  // type, which a device can only learn through its list. The index at leads back to the device
  // when a plug-in rewrites it.
  auto job = [&](bool remove, const TResidentDevice& d) {
    const TDeviceProfile* p = d.Profile();
    jobs.push_back({remove, d.PluginValues(), p ? std::optional(p->PluginValues()) : std::nullopt,
                    qtvcl::CodePage1252::FromUnicode(d.DeviceType()), at});
  };
  for (int i = 0; i < clone.Count(); ++i) {
    TResidentDevice* d = clone.Devices(i);
    const TInternalObjectState state = d->InternalObjectState();
    at = i;
    if (state == iosNew) {
      // Kept because the next line replaces it with the id the system gave; the user links still
      // name the old one.
      const DB_ID old = d->DeviceId();
      d->SetDeviceId(AddManagedDevice(d->Record(), ProfileRecord(*d).get()));
      if (links) links->UpdateDeviceId(old, d->DeviceId());
      DB_ID id = d->DeviceId();
      NotifyChanges(dckNew, id);
      refresh = true;
      job(false, *d);
    } else if (state == iosDeleted && !d->IdIsFake()) {
      DeleteManagedDevice(d->DeviceId());
      DB_ID id = d->DeviceId();
      NotifyChanges(dckDelete, id);
      if (links) links->RemoveDevAssociations(id);
      refresh = true;
      job(true, *d);
    } else if (state == iosModified) {
      UpdateManagedDevice(d->Record(), ProfileRecord(*d).get());
      DB_ID id = d->DeviceId();
      NotifyChanges(dckModify, id);
      refresh = true;
      job(false, *d);
    }
    // A marked device without a job, such as one created and deleted before it was stored, steps
    // the progress here. The others step after their file work, so each marked device counts
    // exactly once.
    if (state != iosInitial && (jobs.empty() || jobs.back().at != i)) ProgressStepIt();
  }
  if (!jobs.empty()) {
    TResidentDeviceList* devices = &clone;
    // Free numbers and profile device counts are answered from the clone, which holds the edits
    // this list does not have yet.
    TDPServant servant({[devices](const QByteArray& prefix) {
                          return devices->GetFirstAvailNumByPrefix(qtvcl::CodePage1252::ToUnicode(prefix));
                        },
                        [devices](const DB_ID& profile) { return devices->GetDeviceCountForProfileId(profile); }});
    for (const FileJob& j : jobs) {
      const TDPProfileValues* p = j.profile ? &*j.profile : nullptr;
      TDPDeviceValues rewritten;
      if (j.remove) {
        DPMod_DeleteDeviceConfigFiles(j.device, p, j.type, servant);
      } else {
        bool changed = false;
        provisionNamed(QStringLiteral("the device \"%1\"").arg(clone.Devices(j.at)->UniqueId()),
                       [&] { changed = DPMod_UpdateDeviceConfigFiles(j.device, p, j.type, servant, &rewritten); });
        // The plug-in may convert a device's settings while writing its files. The result goes
        // into the device and is sent to the system again, without another round of file work.
        if (changed) {
          // Stored as the plug-in brought it up to date, once.
          TResidentDevice* d = clone.Devices(j.at);
          d->ApplyPluginValues(rewritten);
          UpdateManagedDevice(d->Record(), ProfileRecord(*d).get());
        }
      }
      ProgressStepIt();
    }
  }
  // Comes after the file work, so that the devices copied into this list include what the plug-ins
  // rewrote.
  if (clone.ApplyAndClearObjectMarks()) clone.Clone(*this);
  if (refresh) NotifyAllForms(VELM_USER_LIST_UPDATED, 0, 0);
  return true;
}

// Puts a record from the system into the list, as a new device or over an existing one. An
// existing device keeps its address, so pointers to it stay valid. The caller rebuilds the indexes
// afterwards.
TResidentDevice* TResidentDeviceList::SetupDevice(const DB_ID& id, const Managed_Device& rec) {
  TResidentDevice* dev = DevicesById(id);
  if (dev) {
    *dev = TResidentDevice(rec);
  } else {
    dev = new TResidentDevice(rec);
    // Before Add, for the same reason as in FillFrom: the device reaches its profile through the
    // list.
    dev->ParentList = this;
    Add(dev);
  }
  // The record is now what the system has, so a local edit or deletion mark no longer applies.
  dev->SetInternalObjectState(iosInitial);
  return dev;
}

// Folds a notice of changes made elsewhere into this list: deleted devices first, then devices of
// deleted profiles, then updates and additions. The counters in r tell how many local edits were
// overridden. The indexes are stale in between and are rebuilt once at the end.
void TResidentDeviceList::ProcessExternalChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  r = TExternalChangeResult();
  r.Modified = true;
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  profileTrace(2, QStringLiteral("TResidentDeviceList.ProcessExternalChanges() BEGIN (%1 reference)").arg(reference()));
  int added = 0;
  // The devices deleted elsewhere leave in one pass; those modified here are counted.
  std::vector<TVelmStatedObject*> gone;
  gone.reserve(n->del_ResidentDevices.List.len);
  for (xrpc_uint32_t i = 0; i < n->del_ResidentDevices.List.len; ++i)
    if (TResidentDevice* dev = DevicesById(Id(n->del_ResidentDevices.List.val[i]))) gone.push_back(dev);
  // An id named twice in the notice would put the same device in here twice; sorting and removing
  // repeats makes sure each is deleted once.
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  // The states are read before the deletion, as the objects are gone afterwards.
  for (const TVelmStatedObject* dev : gone)
    if (dev->InternalObjectState() == iosModified) ++r.Deleted;
  DeleteObjects(std::move(gone));
  // Devices of deleted profiles. The walk goes by index and stays put after a removal.
  const TResidentDeviceList* global = CentralLists().ResidentDevices;
  for (xrpc_uint32_t p = 0; p < n->del_SIPDevice_Profiles.List.len; ++p) {
    const DB_ID profile = Id(n->del_SIPDevice_Profiles.List.val[p]);
    // The null id is what devices without a profile carry, so comparing with it would hit all of
    // them.
    if (IsNull(profile)) continue;
    for (int i = 0; i < Count();) {
      TResidentDevice* dev = Devices(i);
      if (DB_IDCmp(dev->ProfileId(), profile) != 0) {
        ++i;
        continue;
      }
      bool remove = false;
      switch (dev->InternalObjectState()) {
        // A new device is known only here, so no deletion for it can arrive in the notice; it goes
        // together with its profile.
        case iosNew:
          ++r.CascadeDeleted;
          remove = true;
          break;
        case iosDeleted:
          remove = true;
          break;
        case iosModified:
          // The local edit may be what put the device on the deleted profile. If the central copy
          // uses a profile this list still has, the device falls back to that copy; if not, it is
          // removed. In the central list itself there is nothing to fall back to, and the device
          // stays.
          if (global && global != this) {
            if (const TResidentDevice* g = global->DevicesById(dev->DeviceId())) {
              if (Profiles && Profiles->ById(g->ProfileId())) {
                *dev = *g;
                // Assignment does not carry the state, so the device would otherwise still count
                // as modified after its edit was discarded.
                dev->SetInternalObjectState(iosInitial);
                ++r.Changed;
              } else {
                ++r.CascadeDeleted;
                remove = true;
              }
            }
          }
          break;
        default:
          break;
      }
      // After a removal the next device has moved to index i, so i advances only when nothing was
      // removed.
      if (remove)
        Delete(i);
      else
        ++i;
    }
  }
  for (xrpc_uint32_t i = 0; i < n->upd_ResidentDevices.List.len; ++i) {
    const Managed_Device& rec = n->upd_ResidentDevices.List.val[i];
    const DB_ID id = Id(rec.Device_ID);
    if (const TResidentDevice* dev = DevicesById(id)) {
      // Looked at before SetupDevice, which resets the state.
      if (dev->InternalObjectState() == iosDeleted) ++r.DelChanged;
      if (dev->InternalObjectState() == iosModified) ++r.Changed;
    }
    SetupDevice(id, rec);  // an updated device the list lacks is added
  }
  for (xrpc_uint32_t i = 0; i < n->add_ResidentDevices.List.len; ++i) {
    const Managed_Device& rec = n->add_ResidentDevices.List.val[i];
    const DB_ID id = Id(rec.Device_ID);
    // Has to be asked before SetupDevice adds the device, when the answer would always be yes.
    if (DevicesById(id)) ++r.Changed;
    else ++added;
    SetupDevice(id, rec);
  }
  // Devices were removed, added and overwritten in place above, so single index entries can no
  // longer be trusted.
  ReBuildIndexes();
  profileTrace(2, QStringLiteral("TResidentDeviceList.ProcessExternalChanges() END - %1 added, %2 changed (mod), %3 changed "
                                 "(del), %4 deleted, %5 cascade deleted")
                      .arg(added)
                      .arg(r.Changed)
                      .arg(r.DelChanged)
                      .arg(r.Deleted)
                      .arg(r.CascadeDeleted));
}

// ---- look-ups and counts -----------------------------------------------------------------------

TDeviceProfile& TResidentDevice::SureProfile() const {
  TDeviceProfile* p = Profile();
  // For callers that cannot go on without a profile; a missing one is a programming error here and
  // not a case to handle.
  if (!p) throw std::logic_error("Assertion failure");
  return *p;
}

QString TResidentDevice::GetDisplayPropertyNameById(int index) {
  switch (index) {
    case 1: return QStringLiteral("ID");
    case 2: return QStringLiteral("Profile");
    case 3: return QStringLiteral("Type");
    case 4: return QStringLiteral("Greeting Message");
    default: return QString();
  }
}

QString TResidentDevice::GetDisplayPropertyValueById(const DB_ID& id) const {
  // The id carries a property number here, not a database key; the numbers match those of
  // GetDisplayPropertyNameById.
  switch (id.dbID) {
    case 1: return UniqueId();
    case 2: {
      const TDeviceProfile* p = Profile();
      return p ? p->Name() : QStringLiteral("N/A");
    }
    case 3: {
      const QString type = DeviceType();
      // An unknown type is shown as "N/A" and not as the internal placeholder text.
      return DP_Unknown(type) ? QStringLiteral("N/A") : type;
    }
    case 4: return Greeting();
    default: return QString();
  }
}

void TResidentDeviceList::NotifyChanges(TDeviceChangeKind kind, const DB_ID& deviceId) const {
  profileTrace(3, QStringLiteral("TResidentDeviceList.NotifyChanges() (%1 reference)").arg(reference()));
  // The notification takes a writable address, so it gets a local copy and the caller's constant
  // id stays untouched.
  DB_ID id = deviceId;
  NotifyAllFormsWithID(VELM_RESIDENT_DEVICE_CHANGE, int(kind), &id);
}

namespace {

// Devices of the list not marked deleted that satisfy `test`.
template <class Test>
int countLive(const TResidentDeviceList& l, Test&& test) {
  int n = 0;
  for (int i = 0; i < l.Count(); ++i)
    if (l.Devices(i)->InternalObjectState() != iosDeleted && test(*l.Devices(i))) ++n;
  return n;
}

}  // namespace

int TResidentDeviceList::GetDeviceIndexByDeviceId(const DB_ID& id) const {
  // Skips devices marked deleted, which LookUpById does not do by itself when it answers from the
  // id index.
  for (int i = 0; i < Count(); ++i)
    if (Devices(i)->InternalObjectState() != iosDeleted && DB_IDCmp(Devices(i)->DeviceId(), id) == 0) return i;
  return -1;
}

int TResidentDeviceList::GetDeviceCountForLocationWithId(const DB_ID& locationId) const {
  return countLive(*this, [&](const TResidentDevice& d) { return DB_IDCmp(d.LocationId(), locationId) == 0; });
}

int TResidentDeviceList::GetDeviceCountForDeviceType(const QString& deviceType) const {
  return countLive(*this, [&](const TResidentDevice& d) { return d.DeviceType() == deviceType; });
}

int TResidentDeviceList::GetAnalogDeviceCount(int unitId) const {
  return countLive(*this, [&](const TResidentDevice& d) { return d.VelmWrenId() == unitId && d.IsAnalog(); });
}

int TResidentDeviceList::GetAnalogPortCount(int /*unitId*/) const { return DeviceAnalogPortCount()(); }

bool TResidentDeviceList::IsAnalogPortBusy(int port, int unitId) const {
  return countLive(*this, [&](const TResidentDevice& d) {
           // Port and unit are compared before the type, which needs a profile look-up for each
           // device.
           return d.AssignedPort() == port && d.VelmWrenId() == unitId && d.IsAnalog();
         }) > 0;
}

int TResidentDeviceList::GetFreeAnalogPort(int start, int unitId) const {
  // Counts up from start to the first port no live analog device has on that unit: with 0 and 1
  // taken, start 0 gives 2. There is no upper limit, so the caller has to compare the result with
  // the number of ports.
  int port = start;
  while (IsAnalogPortBusy(port, unitId)) ++port;
  return port;
}

// ---- live plug-in sources ----

namespace {

// Lets a plug-in work directly on a profile being edited: Get hands out a copy of the values and
// Set writes them back. It holds only a reference, so the profile must outlive it.
class TProfileSource final : public TDPProfileSource {
public:
  explicit TProfileSource(TDeviceProfile& p) : P(p) {}
  TDPProfileValues Get() const override { return P.PluginValues(); }
  void Set(const TDPProfileValues& v) override { P.ApplyPluginValues(v); }
  bool UpdateDevicesRequired() const override { return P.UpdateDevicesRequired(); }
  void SetUpdateDevicesRequired(bool on) override { P.SetUpdateDevicesRequired(on); }
  TDeviceProfile& P;
};

class TDeviceSource final : public TDPDeviceSource {
public:
  explicit TDeviceSource(TResidentDevice& d) : D(d) {}
  TDPDeviceValues Get() const override { return D.PluginValues(); }
  void Set(const TDPDeviceValues& v) override { D.ApplyPluginValues(v); }
  bool UpdateProfileRequired() const override { return D.UpdateProfileRequired; }
  void SetUpdateProfileRequired(bool on) override { D.UpdateProfileRequired = on; }
  bool Modified() const override {
    // A new device counts as modified too, since it also has yet to be stored.
    return D.InternalObjectState() == iosNew || D.InternalObjectState() == iosModified;
  }
  void MarkModified() override { D.SetStateModifiedIfNotNew(); }
  TResidentDevice& D;
};

}  // namespace

// The shared pointer owns the adapter, not the profile: keeping it does not keep the profile
// alive. The same holds for DPDeviceSource and its device.
std::shared_ptr<TDPProfileSource> DPProfileSource(TDeviceProfile& profile) {
  return std::make_shared<TProfileSource>(profile);
}
std::shared_ptr<TDPDeviceSource> DPDeviceSource(TResidentDevice& device) {
  return std::make_shared<TDeviceSource>(device);
}
