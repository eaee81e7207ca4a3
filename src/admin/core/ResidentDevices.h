// Device profiles and resident (managed) devices of the central lists: loading, lookups, the
// device-ID index, validation of device IDs and the commit of an edited copy.
#pragma once

#include "core/ServerRecords.h"
#include "common/IP4IntervalIndex.h"
#include "common/StrIndex.h"
#include "common/VelmStatedObject.h"
#include "core/DBMgrConnection.h"
#include "core/DevicePluginCalls.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TVelmUserDevAssList;

// The system's own LAN and RTP addresses (false: unknown); replaceable for tests.
std::function<bool(IpDefaults&)>& DeviceSystemAddresses();
// The number of FXS interfaces of the connected node; replaceable for tests.
std::function<int()>& DeviceAnalogPortCount();

// Compact index keys: the bytes of a value packed two to a character. A MAC address in its
// twelve-hex-digit form packs its six bytes (case does not count); any other text is kept as it
// stands, upper-cased.
QString IntToPackedStr(qint32 value);
QString MACToPackedStr(const QString& mac);

// ---- device profiles ---------------------------------------------------------------------------

// The server record, shared by a profile's copies and never changed.
using TDeviceProfileRecord = std::shared_ptr<const SIPDevice_Profile>;

class TResidentDeviceList;
class TResidentDevice;

enum TDeviceProfileConflictType : int { dpctInternal = 0, dpctNoPluginLoaded = 1, dpctDupName = 2, dpctEmptyName = 3 };

class TDeviceProfile : public TVelmStatedObject {
public:
  explicit TDeviceProfile(TDeviceProfileRecord record);
  // A profile of its own copy of the values (a new profile of a working copy).
  explicit TDeviceProfile(const SIPDevice_Profile& values);
  DB_ID GetObjectId() const override { return Id(Record->Device_Profile_ID); }
  QString Name() const;
  QString DeviceType() const;
  bool IsDefault() const { return Record->Is_Default; }
  bool GetsStaticIP() const { return Record->Gets_Static_IP; }
  bool IsDHCPServer() const { return Record->Is_DHCP_Srv; }
  bool SupportsSIPBasedUpdate() const { return Record->SIP_Cfg_Update_Support; }
  bool SendsSIPRegister() const { return Record->SendsSIPRegister; }
  // Devices of a profile that sends no REGISTER use a fixed contact.
  bool IsContactUsed() const { return !Record->SendsSIPRegister; }
  // The profile as a device plug-in sees it, and the values a plug-in set written back (the
  // default mark stays as it is: a plug-in cannot change it).
  TDPProfileValues PluginValues() const;
  void ApplyPluginValues(const TDPProfileValues& v);

  // Editing: the record is copied first when it is shared with another profile or is the
  // server's, so copies never see each other's edits.
  SIPDevice_Profile& EditRecord();
  void SetProfileId(const DB_ID& id) { EditRecord().Device_Profile_ID = Rec(id); }
  void SetName(const QString& name);
  void SetDeviceType(const QString& type);
  void SetCustom(const QByteArray& custom);
  // Whether the devices of this profile must be stored again after it.
  bool UpdateDevicesRequired() const { return FUpdateDevicesRequired; }
  void SetUpdateDevicesRequired(bool on) { FUpdateDevicesRequired = on; }

  // Server operations (inside the caller's transaction); the new one takes the server's id.
  void Velm_NewDeviceProfile();
  void Velm_ChangeDeviceProfile();
  void Velm_DeleteDeviceProfile();

  bool HasConflictWith(TVelmStatedObject* other, TConflictDetails& details) override;
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;
  QString GetConflictSubTypeName(int subType) const override;
  // Copies the values and the plug-in's verdict onto target (not the state); returns target.
  TDeviceProfile& Clone(TDeviceProfile& target) const;
  TDeviceProfile* CreateClone() const;
  // Whether a device of the list not marked deleted uses this profile (id and device type).
  bool IsLinkedTo(const TResidentDeviceList& devices) const;
  // The device type, " Profile" and the quoted name.
  QString ExpandName() const;

  TDeviceProfileRecord Record;
  // The device plug-in's verdict on this profile, set by the plug-in host.
  TConflictDetails InternalConflict{octNone, -1, QString()};

private:
  struct Owned;
  Owned* FOwned = nullptr;  // the record when this profile made it (alive while Record is)
  bool FUpdateDevicesRequired = false;
};

class TDeviceProfileList : public TFakeIdGeneratorList {
public:
  TDeviceProfile* Profiles(int i) const { return static_cast<TDeviceProfile*>(StatedObjects(i)); }
  // Null for an index outside the list.
  TDeviceProfile* DeviceProfiles(int i) const { return i >= 0 && i < Count() ? Profiles(i) : nullptr; }
  TDeviceProfile* ById(const DB_ID& id) const { return static_cast<TDeviceProfile*>(GetStatedObjectsById(id)); }
  int IndexOfName(const QString& name) const;
  // Loads every profile of the server except those of device types disabled in this program,
  // whose ids are kept (sorted) instead.
  void Velm_GetDeviceProfileList();
  // Whether the server holds the profile but its device type is disabled here.
  bool ProfileIsDisabled(const DB_ID& id) const;

  // Target is emptied and takes a copy of every profile not marked deleted (with its mark), the
  // last fake id and the disabled ids.
  TDeviceProfileList& Clone(TDeviceProfileList& target) const;
  // Stores the edited copy (inside the caller's transaction): new profiles' ids replace the fake
  // ones in `devices` before the devices are stored; the plug-ins write or delete provisioning
  // files only after every server call succeeded. A server error propagates and leaves this
  // list as it was.
  bool MergeWithClone(TDeviceProfileList& clone, TResidentDeviceList& devices);
  // Replays the ghost's marks here without any server call.
  bool MergeWithGhost(const TDeviceProfileList& ghost);
  // Tells every window which profiles changed (the ids are readable only during the call).
  void NotifyChanges(const std::vector<DB_ID>& ids) const;
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r) override;

  int GetProfileCountByType(const QString& type) const;
  TDeviceProfileList& GetProfilesForType(const QString& type, TDeviceProfileList& target) const;
  TDeviceProfile* FindProfileByTypeAndName(const QString& type, const QString& name) const;
  // Whether a profile not marked deleted is of a device type that uses profiles.
  bool HasSupportedProfiles() const;

private:
  void appendCopy(const TDeviceProfile& p, TDeviceProfileList& target) const;
  // "ResidentDeviceProfiles" for the global list, "local" for a copy (in trace lines).
  QString reference() const;
  std::vector<DB_ID> FDisabledProfileIDs;
};

// Live plug-in interface objects over a profile or device of a list: what the plug-in reads is
// the object's current values, what it sets is written into the object at once.
std::shared_ptr<TDPProfileSource> DPProfileSource(TDeviceProfile& profile);
std::shared_ptr<TDPDeviceSource> DPDeviceSource(TResidentDevice& device);

// ---- resident devices --------------------------------------------------------------------------


enum TDeviceConflictType : int {
  dctInternal = 0, dctNoPluginLoaded = 1, dctNoProfileAssigned = 2, dctDupUniqueId = 3, dctEmptyUniqueId = 4,
  dctInvalidUniqueId = 5, dctDupIdWithUserName = 6, dctDupIdWithUserExt = 7, dctDupAnalogPort = 8, dctDupMAC = 9,
  dctDupContact = 10, dctInvalidIP = 11, dctDupLAN_IP = 12, dctDHCPRangeOverlap = 13, dctIPinDHCPRangeOth = 14,
  dctIPinDHCPRangeSam = 15, dctDHCPRangeHasIP = 16, dctDHCPRngGlobalDHCP = 17, dctIPGlobalDHCP = 18,
  dctIPEqualsToVelmIP = 19, dctIPEqualsToVelmAltIP = 20
};

enum TDeviceChangeKind { dckNew = 0, dckDelete = 1, dckModify = 2, dckUserAssign = 3, dckUserUnAssign = 4 };

class TResidentDevice : public TVelmStatedObject {
public:
  TResidentDevice();
  explicit TResidentDevice(const Managed_Device& record);
  TResidentDevice(const TResidentDevice& other);
  TResidentDevice& operator=(const TResidentDevice& other);

  DB_ID GetObjectId() const override { return Id(FRec.Device_ID); }
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;
  QString GetConflictSubTypeName(int subType) const override;

  DB_ID DeviceId() const { return Id(FRec.Device_ID); }
  void SetDeviceId(const DB_ID& id) {
    FRec.Device_ID = Rec(id);
    IdChanged();
  }
  QString UniqueId() const;
  void SetUniqueId(const QString& id);
  DB_ID ProfileId() const { return Id(FRec.Device_Profile_ID); }
  void SetProfileId(const DB_ID& id) { FRec.Device_Profile_ID = Rec(id); }
  DB_ID LocationId() const { return Id(FRec.Normal_Location_ID); }
  void SetLocationId(const DB_ID& id) { FRec.Normal_Location_ID = Rec(id); }
  QString MACAddress() const;
  void SetMACAddress(const QString& mac);
  bool Enabled() const { return FRec.Enabled; }
  void SetEnabled(bool on) { FRec.Enabled = on; }
  QString Greeting() const { return QString::fromUtf8(FGreeting); }
  void SetGreeting(const QString& text);
  int Protocol() const { return int(FRec.Protocol); }
  void SetProtocol(int protocol) { FRec.Protocol = ProtocolType(protocol); }
  // Addresses in host order, 0 for none.
  quint32 AssignedIP() const { return ip4(FRec.Assigned_IP); }
  void SetAssignedIP(quint32 ip) { setIp4(FRec.Assigned_IP, ip); }
  quint32 DHCPStart() const { return ip4(FRec.DHCP_SRV_Start_IP); }
  quint32 DHCPEnd() const { return ip4(FRec.DHCP_SRV_End_IP); }
  void SetDHCPRange(quint32 first, quint32 last);
  TIP4Interval DHCPRange() const { return TIP4Interval{DHCPStart(), DHCPEnd()}; }
  QString AssignedContact() const;  // the stored Windows-1252 text
  void SetAssignedContact(const QString& contact);
  int AssignedPort() const { return FRec.Assigned_Port; }
  void SetAssignedPort(int port) { FRec.Assigned_Port = port; }
  // The expansion unit the device hangs on; -1 for the system itself.
  int VelmWrenId() const { return FRec.VelmWren_ID; }
  void SetVelmWrenId(int id) { FRec.VelmWren_ID = id; }
  // The record to send; its texts point into this device. A caller that changes its id through
  // it calls IdChanged afterwards.
  Managed_Device& Record() { return FRec; }
  // Tells the list that holds this device that its id changed.
  void IdChanged();
  // The device as a device plug-in sees it, and the values a plug-in set written back.
  TDPDeviceValues PluginValues() const;
  void ApplyPluginValues(const TDPDeviceValues& v);
  // Raised by plug-ins and windows; kept only here.
  bool UpdateProfileRequired = false;

  // The profile in the parent's profile list (null without a parent or when absent).
  TDeviceProfile* Profile() const;
  // The profile's type; without a profile by protocol: "Analog", "Debug" or "(Unknown)".
  QString DeviceType() const;
  bool GetsStaticIP() const;
  bool IsDHCPServer() const;
  bool IsContactUsed() const;
  bool IsAnalog() const;
  // Key of the port index: the expansion unit and the port, each packed.
  QString AssignedPortPackedStr() const;
  // Key of the MAC index: the six bytes of the address packed (case does not count).
  QString MACPackedStr() const;
  bool IsIPInInterval(const TIP4Interval& interval) const;

  // Subtypes of an address or range clash found in the interval registry (-1: none fits).
  int AnalizeDeviceIPConflict(const TIP4IntervalIndexEntry& entry) const;
  int AnalizeDeviceDHCPConflict(const TIP4IntervalIndexEntry& entry) const;
  // Whether a user filed in `index` under this device ID may register unmanaged devices; the
  // details are `format` filled with the user's names and the device ID.
  bool CheckIdInUserIndex(const TIndexBase& index, const QString& format, QString& details) const;

  void InsertIndexes();
  void DeleteFromIndexLists();
  TResidentDeviceList* ParentList = nullptr;
  // The device plug-in's own verdict.
  TConflictDetails InternalConflict{octNone, -1, QString()};

  // The profile, which must exist (an assertion failure otherwise).
  TDeviceProfile& SureProfile() const;
  // Columns of the device views: 1 "ID", 2 "Profile", 3 "Type", 4 "Greeting Message", other
  // ids empty; the value is chosen by the id's database part.
  static QString GetDisplayPropertyNameById(int index);
  QString GetDisplayPropertyValueById(const DB_ID& id) const;

private:
  static quint32 ip4(const VelmGen_t_ip_address& a) { return a.version == 6 ? 0u : a.ip4; }
  static void setIp4(VelmGen_t_ip_address& a, quint32 ip) {
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.version = ip ? 4 : 0;
    a.ip4 = ip;
  }
  bool isOwnDevice(const void* object) const;
  bool selfConflict(TConflictDetails& details, const QVariant& param);
  void fix();
  friend class TResidentDeviceList;
  // The list whose id index files this device, and the key it is filed under.
  TResidentDeviceList* FIdIndexList = nullptr;
  quint64 FIdIndexKey = 0;
  Managed_Device FRec{};
  QByteArray FContact, FGreeting, FCustom;
};

// The device list's addresses and DHCP ranges; loads the global devices on the registry's demand.
class TDeviceIntervals : public TIP4IntervalIndex {
public:
  explicit TDeviceIntervals(TResidentDeviceList* devices) : FDeviceList(devices) {}
  void Load() override;

private:
  TResidentDeviceList* FDeviceList;
};

class TResidentDeviceList : public TFakeIdGeneratorList {
public:
  TResidentDeviceList() = default;
  ~TResidentDeviceList() override { Clear(); }
  TResidentDevice* Devices(int i) const { return static_cast<TResidentDevice*>(StatedObjects(i)); }
  // Found through the list's id index.
  TResidentDevice* DevicesById(const DB_ID& id) const {
    return static_cast<TResidentDevice*>(GetStatedObjectsById(id));
  }
  TDeviceProfileList* Profiles = nullptr;

  void Velm_GetResidentDeviceList();
  // "ResidentDevices" for the global list, "local" for a copy (the trace names it).
  QString reference() const;
  // Fills the list from a server record, leaving out the devices of disabled profiles and of
  // disabled device types.
  void FillFrom(const Managed_DeviceList& record);
  int GetDeviceIndexByUniqueId(const QString& id) const;
  // Over devices not marked deleted: the smallest n >= 1 no device ID `prefix`n uses, and the
  // number of devices of a profile.
  int GetFirstAvailNumByPrefix(const QString& prefix) const;
  int GetDeviceCountForProfileId(const DB_ID& profileId) const;
  // Every device using profile `from` uses `to` instead.
  void ReplaceProfileId(const DB_ID& from, const DB_ID& to);
  // Every unchanged device of the profile is marked modified.
  void SetModifiedByProfile(const DB_ID& profileId);
  // Whether a device ID is in the unique-id index.
  bool HasUniqueId(const QString& id) const { return !id.isEmpty() && UniqueIdIndex.GetCount(id) > 0; }
  void Clear();
  void ClearIndexes();
  void CollectIndexes();
  void ReBuildIndexes();
  // A copy of the devices; the target takes this list's profile link only when it has none.
  TResidentDeviceList& Clone(TResidentDeviceList& target) const;
  // Stores the edited copy's new, changed and deleted devices (inside the caller's transaction),
  // then lets the plug-ins regenerate or delete their provisioning files: only after every
  // server call succeeded, so a refused change leaves no files behind.
  bool MergeWithClone(TResidentDeviceList& clone, TVelmUserDevAssList* links);
  // The device with that id, or a new one appended, filled from the record and unchanged.
  TResidentDevice* SetupDevice(const DB_ID& id, const Managed_Device& record);
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r) override;
  // Asks the interval registry with the global list's ranges replaced by this list's.
  bool HasIntervalIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry);

  // Tells every window that a device was added, deleted, changed or (un)linked.
  void NotifyChanges(TDeviceChangeKind kind, const DB_ID& deviceId) const;
  // First device not marked deleted with that record id; -1 when none.
  int GetDeviceIndexByDeviceId(const DB_ID& id) const;
  // Counts over devices not marked deleted: by normal location, by exact device type, and the
  // analog devices hanging on an expansion unit (-1: the system itself).
  int GetDeviceCountForLocationWithId(const DB_ID& locationId) const;
  int GetDeviceCountForDeviceType(const QString& deviceType) const;
  int GetAnalogDeviceCount(int unitId) const;
  // The system's FXS interfaces; the same for every unit.
  int GetAnalogPortCount(int unitId) const;
  // Whether an analog device not marked deleted holds that port of that unit.
  bool IsAnalogPortBusy(int port, int unitId) const;
  // The first port from `start` upward that no analog device of the unit holds.
  int GetFreeAnalogPort(int start, int unitId) const;

  TDeviceIntervals IPRangeIndex{this};
  TUniqueStringIndex UniqueIdIndex;
  TUniqueStringIndex MacAddressIndex;
  TUniqueStringIndex AssignedContactIndex;
  TUniqueStringIndex AssignedPortIndex;

protected:
  void ItemAdded(TVelmStatedObject* element) override;
  void ItemRemoved(TVelmStatedObject* element) override;
  TVelmStatedObject* LookUpById(const DB_ID& id) const override;

private:
  friend class TResidentDevice;
  static quint64 idKey(const DB_ID& id) { return (quint64(id.boxID) << 32) | quint32(id.dbID); }
  void fileId(TResidentDevice* dev);
  void unfileId(TResidentDevice* dev);
  // The devices by id: how many hold each id, and the one that does when it is a single device
  // (null when that is not known: the list is searched then).
  struct TIdEntry {
    TResidentDevice* Device = nullptr;
    int Count = 0;
  };
  std::unordered_map<quint64, TIdEntry> FIdIndex;
};
