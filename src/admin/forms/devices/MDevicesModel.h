// The managed devices window's working copies of the central devices and profiles, as plain
// rows and operations (this unit reads the records; the window reads neither them nor the
// plug-in boundary directly).
#pragma once

#include <QList>
#include <QString>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/DevicePluginCalls.h"

class TConflictDetails;
struct TPedProfile;
class TDeviceProfileList;
class TResidentDeviceList;
class TResidentDeviceListEx;
struct TAdminUINotification;
struct TExternalChangeDescr;
class QWidget;
namespace VelmGrid {
class TVedavoGridMediator;
}
class TDeviceProfilesModel;

struct TMDeviceRow {
  std::int64_t Id = 0;
  std::int64_t ProfileId = 0;  // 0 without a profile
  bool Stored = false;  // not a fake id
  QString UniqueID, DeviceType, ProfileName, MAC, Address, Greeting;
  QString Location, DHCPStart, DHCPEnd, AssignedContact;
  int State = 0;      // edit state
  int Conflict = 2;   // 0 error, 1 warning, 2 none
  bool SupportsUpdate = false;
};

// One device handed to its plug-in frame: the device and the profiles of its type as plug-in
// objects over the working copies (edits write through to them).
struct TDeviceEditSession {
  std::int64_t Id = 0;
  QString DeviceType;
  std::vector<std::unique_ptr<TDPProfileObject>> Profiles;
  std::unique_ptr<TDPProfileListObject> ProfileList;
  std::unique_ptr<TDPDeviceObject> Device;
  TDPServantLists Lists;
  ~TDeviceEditSession();
};

// What another administrator's change did to the working copies: which kinds the notice holds,
// its counts (added, updated, deleted) per kind, what it did to this window's own edits (devices,
// profiles: modified, deleted, deleted while modified, new devices dropped with their profile) and
// whether the working copies still hold changes.
struct TMDevicesExternalChange {
  bool Devices = false, Profiles = false;
  int DevicesAdded = 0, DevicesUpdated = 0, DevicesDeleted = 0;
  int ProfilesAdded = 0, ProfilesUpdated = 0, ProfilesDeleted = 0;
  struct TResult {
    int Changed = 0, Deleted = 0, DelChanged = 0, CascadeDeleted = 0;
    bool NonEmpty() const { return Changed + Deleted + DelChanged + CascadeDeleted > 0; }
  } DeviceResult, ProfileResult;
  bool StillChanged = false;
};

class TMDevicesModel {
public:
  TMDevicesModel();
  ~TMDevicesModel();

  // Loads the central lists (emptied first when asked) and copies them.
  void Load(bool clearGlobal);
  // The rows not marked deleted, in list order.
  std::vector<TMDeviceRow> Rows() const;
  // The visible devices: those not marked deleted that match the keyword (kept by the list as
  // devices are added, deleted and reloaded), in list order.
  void ApplyFilter(const QString& keyword);
  std::vector<TMDeviceRow> VisibleRows() const;
  // True for an empty keyword, else when it occurs (ignoring case) in the unique id, type,
  // greeting, assigned contact, MAC, profile, address or location.
  static bool DeviceMatchesFilter(const TMDeviceRow& row, const QString& keyword);
  int ProfileCount() const;
  bool Changed() const { return FChanged; }
  void SetChanged(bool on) { FChanged = on; }

  // Creates missing default profiles and lets the plug-ins refresh them; true when any changed.
  bool CheckDefaultProfiles(const QStringList& typesWithDefault);
  // A new device of the profile's type; answers its id.
  std::int64_t AddDevice(std::int64_t profileId, const QString& uniqueId, const QString& mac);
  void DeleteDevices(const std::vector<std::int64_t>& ids);
  // Numbered devices "<prefix><number>" of the profile; ids already used are skipped and the
  // range moves on, so that `count` devices are made. Answers their ids.
  // Analog devices hang on the unit (-1: the system itself) and take consecutive free ports,
  // never above the system's FXS ports.
  // `step`, when given, is called after each device made; false stops the batch (the devices
  // made so far stay).
  // `deviceType`: the devices' type when they have no profile (analog and debug devices).
  std::vector<std::int64_t> CreateDeviceRange(std::int64_t profileId, const QString& prefix, int start, int count,
                                              int unitId = -1, const std::function<bool()>& step = {},
                                              const QString& deviceType = QString());
  // The same from a template device of the working copy (the wizard's): its unique id is the
  // prefix (kept as the type's last prefix), each device a copy of it with its id and number
  // (every "?" of the assigned contact becomes the number); the template is dropped afterwards.
  std::vector<std::int64_t> CreateDeviceRangeFromTemplate(std::int64_t templateId, int start, int count, int unitId,
                                                          const std::function<bool()>& step = {});
  // The last prefix used for a range of the device type ("" when none).
  static QString DeviceIdPrefix(const QString& deviceType);
  static void SetDeviceIdPrefix(const QString& deviceType, const QString& prefix);
  // A new analog device: on the unit, at the first free port from 1. Answers the port.
  int PrepareNewAnalogDevice(std::int64_t id, int unitId);
  // One device a MAC (also its unique id); MACs already used as ids are skipped. With autoFill
  // each gets a generated password.
  std::vector<std::int64_t> CreateMultipleDevices(std::int64_t profileId, const QStringList& macs, bool autoFill,
                                                  const std::function<bool()>& step = {});
  // The MACs of the devices not marked deleted (12 upper-case digits).
  QSet<QString> ExistingMacs() const;
  // Has each device's plug-in set its screen name by the rule from the first user the central
  // associations give it (the central users and associations loaded when empty). Devices whose
  // plug-in is not loaded are left out. Answers how many changed.
  int SetScreenNames(const std::vector<std::int64_t>& ids, int rule);
  // Marks the devices (and their profiles) modified so that Apply sends them and their files again.
  void MarkForRegeneration(const std::vector<std::int64_t>& ids);
  // Recomputes the conflicts of both lists; "" / level of the status line.
  void CheckConflicts();
  // The device list's indexes again (unique ids, MACs, addresses), e.g. after the users changed.
  void RebuildIndexes();
  bool HasErrors() const;
  QString ConflictStatus(int* level) const;

  // Device types of the profiles not marked deleted, in list order without repeats.
  QStringList ProfileDeviceTypes() const;
  // The profiles not marked deleted, for the pedigree trees.
  QList<TPedProfile> PedProfiles() const;
  // The device types of the devices (not marked deleted) that have no profile.
  QSet<QString> DeviceTypesWithoutProfile() const;
  // The type's profiles (id, name), by name ignoring case (the earlier one on equal names).
  std::vector<std::pair<std::int64_t, QString>> ProfilesOfType(const QString& type) const;
  // "<prefix><n>" with the first n from 1 that no device not marked deleted uses.
  QString FirstFreeDeviceId(const QString& prefix) const;
  // Analog devices: whether a type is one, the system's FXS ports and the live analog devices
  // of a unit (-1: the system itself).
  bool IsAnalogType(const QString& type) const;
  int AnalogPortCount() const;
  int AnalogDeviceCount(int unitId) const;
  // The devices (not marked deleted) whose type has no profiles, in list order.
  std::vector<std::int64_t> SimpleDeviceIds() const;
  // Calls fn for each profile not marked deleted with its type, itself as a plug-in object and
  // where its plug-in's verdict goes. Answers how many.
  int ForEachProfile(const std::function<void(const QString& type, IDeviceProfile* profile, TConflictDetails& conflict)>& fn);
  // The servant's device-list questions over the working copies.
  TDPServantLists ServantLists();
  // The device's first conflict as its kind's name and details joined by ": " (an empty part
  // left out); empty without conflicts.
  QString DeviceConflictText(std::int64_t id) const;
  // Where the device keeps its plug-in's verdict (null for an unknown device).
  TConflictDetails* DeviceConflictSlot(std::int64_t id);
  // The device's internal conflict: its type (octNone when none) and details.
  std::pair<int, QString> DeviceInternalConflict(std::int64_t id) const;

  // The devices (not marked deleted) of the list grouped by their profile (not marked deleted),
  // in profile order: (profile id, its type, device ids).
  struct TProfileDevices {
    std::int64_t ProfileId = 0;
    QString DeviceType;
    std::vector<std::int64_t> Devices;
  };
  std::vector<TProfileDevices> DevicesByProfile(const std::vector<std::int64_t>& ids) const;
  // The session of a device of the working copy; null for an unknown or deleted device.
  std::unique_ptr<TDeviceEditSession> EditSession(std::int64_t id);
  // After the editor's OK: the device counts as changed, and its profile too when the plug-in
  // asked for the profile to be updated.
  void DeviceEdited(std::int64_t id);

  // Another administrator's change: the profile working copy takes it when the notice holds
  // profiles, the device working copy when it holds devices or profiles.
  // `changes`: the change description sent with the notification (the kinds it touched); without
  // one the kinds are read from the notification.
  TMDevicesExternalChange ProcessExternalChanges(const TAdminUINotification* notice,
                                                 const TExternalChangeDescr* changes = nullptr);
  // "Another administrator of the Velm has ..." with the window's own edits involved; empty when
  // the notice holds no device or profile change.
  static QString ComposeExternalChangesMessage(const TMDevicesExternalChange& change);
  // The devices not marked deleted, in list order.
  std::vector<std::int64_t> DeviceIds() const;
  // Whether the device working copy holds new, changed or deleted devices.
  bool DevicesChanged() const;

  // Writes both working copies in one transaction (after the limit check); false with a message
  // when refused. stagger < 0: the setting is not written.
  // `caption`: the progress dialog's caption, "Saving Data into the Database ..." when empty.
  bool Apply(bool force, int stagger, QString* error, const QString& caption = QString());
  void UpdateDevices(const std::vector<std::int64_t>& ids, std::uint32_t seconds);

  // The profiles dialog's list: a clone of the working copy and, after OK, taking it back.
  std::unique_ptr<TDeviceProfilesModel> ProfilesForDialog();
  // Takes the dialog's list back; answers the devices (not marked deleted) of the profiles the
  // dialog changed.
  std::vector<std::int64_t> TakeProfilesFromDialog();

  TDeviceProfileList& Profiles();
  TResidentDeviceList& Devices();
  // The same list with its visible subset (what the devices grid shows).
  TResidentDeviceListEx& VisibleDevices();

private:
  struct Impl;
  std::unique_ptr<Impl> d;
  bool FChanged = false;
};

// The devices grid's data source (DevicesMediator::TDevicesMediator) over the model's visible
// devices.
std::unique_ptr<VelmGrid::TVedavoGridMediator> CreateDevicesMediator(QWidget* form, TMDevicesModel& model);

// The plug-in sweeps (built with the device editor): the plug-ins' verdicts on the devices whose
// type has no profiles, and on every profile not marked deleted; each answers how many.
int UpdateSimpleDevicesInternalConflicts(TMDevicesModel& model);
int UpdateProfilesInternalConflicts(TMDevicesModel& model);
