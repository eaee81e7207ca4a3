// The calls into a device plug-in module that produce or delete the provisioning files of a
// profile or device, and the servant handed to the module meanwhile. Devices and profiles cross
// as plain values, so this header reads neither the server records nor the plug-in boundary
// (both name the profile options).
#pragma once

#include "common/LocalServerRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IDevicePluginServant;
class IDevice;
class IDeviceProfile;
class IDeviceProfileList;

// An address as the server keeps it: version 0 none, 4 (ip4 in host order) or 6.
struct TDPAddress {
  std::int32_t Version = 0;
  std::uint32_t IP4 = 0;
  std::array<std::uint8_t, 16> IP6{};
};

// The host's form of an address record with the members version, ip4 and ip6 (the server's
// and the plug-in boundary's records have that shape).
template <class Rec>
TDPAddress DPAddress(const Rec& r) {
  TDPAddress a;
  a.Version = r.version;
  if (r.version == 6)
    std::memcpy(a.IP6.data(), r.ip6, a.IP6.size());
  else
    a.IP4 = r.ip4;
  return a;
}

struct TDPProfileValues {
  DB_ID ProfileID{0, -1};
  QByteArray DeviceType, Name, FailoverSIPIP, Custom;
  bool SyslogIfNotRegistered = false, HasAnalogLine = false, SupportsConferences = false, SendsSIPRegister = false;
  bool UnsolicitedMWI = false, SupportsEarlyMedia = false, SupportsAssertedIdentity = false, SupportsPage = false;
  bool SupportsIM = false, PrefixExtCalls = false, AllowLocationSpecOnPhone = false, GetsStaticIP = false;
  bool IsDHCPServer = false, SupportsSIPBasedUpdate = false, IsDefault = false, UpdateDevicesRequired = false;
  std::int32_t Codecs = 0, NumberOfLines = 0, DisplayType = 0, FailoverNodeId = 0, FailoverSIPPort = 0;
  std::uint32_t Version = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> Options;  // tag, value
};

struct TDPDeviceValues {
  DB_ID DeviceID{0, -1}, ProfileID{0, -1}, NormalLocationID{0, -1};
  std::int32_t Protocol = 0;
  QByteArray UniqueID, ProxyPassword, AssignedContact, Custom;
  TDPAddress AssignedIP, DHCPStart, DHCPEnd;
  std::int32_t AssignedPort = 0;
  std::array<std::uint8_t, 6> Mac{};
  QString Greeting;
};

// Where a plug-in interface object reads and writes its values: a host profile or device kept
// elsewhere (live), or values of its own.
class TDPProfileSource {
public:
  virtual ~TDPProfileSource() = default;
  virtual TDPProfileValues Get() const = 0;
  virtual void Set(const TDPProfileValues& v) = 0;
  virtual bool UpdateDevicesRequired() const = 0;
  virtual void SetUpdateDevicesRequired(bool on) = 0;
};

class TDPDeviceSource {
public:
  virtual ~TDPDeviceSource() = default;
  virtual TDPDeviceValues Get() const = 0;
  virtual void Set(const TDPDeviceValues& v) = 0;
  virtual bool UpdateProfileRequired() const = 0;
  virtual void SetUpdateProfileRequired(bool on) = 0;
  // New or modified.
  virtual bool Modified() const = 0;
  // Modified unless new.
  virtual void MarkModified() = 0;
};

// The IDeviceProfile a plug-in is handed for a host profile. Setters write through at once;
// setIsDefault does nothing (the default mark is the host's).
class TDPProfileObject {
public:
  explicit TDPProfileObject(std::shared_ptr<TDPProfileSource> source);
  explicit TDPProfileObject(const TDPProfileValues& values);
  ~TDPProfileObject();
  TDPProfileObject(const TDPProfileObject&) = delete;
  TDPProfileObject& operator=(const TDPProfileObject&) = delete;
  IDeviceProfile* Intf() const;
  TDPProfileValues Values() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The IDevice a plug-in is handed for a host device; its profile is the given interface.
class TDPDeviceObject {
public:
  TDPDeviceObject(std::shared_ptr<TDPDeviceSource> source, IDeviceProfile* profile);
  TDPDeviceObject(const TDPDeviceValues& values, IDeviceProfile* profile);
  ~TDPDeviceObject();
  TDPDeviceObject(const TDPDeviceObject&) = delete;
  TDPDeviceObject& operator=(const TDPDeviceObject&) = delete;
  IDevice* Intf() const;
  TDPDeviceValues Values() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The IDeviceProfileList of profiles the caller keeps alive.
class TDPProfileListObject {
public:
  TDPProfileListObject();
  ~TDPProfileListObject();
  void Add(IDeviceProfile* profile);
  void Clear();
  IDeviceProfileList* Intf() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// What the servant answers about the edited devices; unset: the servant has no device list.
struct TDPServantLists {
  std::function<int(const QByteArray& prefix)> FirstFreeNumber;
  std::function<int(const DB_ID& profileId)> DeviceCountForProfile;
};

// The host's servant for one operation: the two device-list questions (first free number, devices
// of a profile) from the lists given, every other request as TCommonDPServant answers it.
class TDPServant {
public:
  explicit TDPServant(TDPServantLists lists);
  ~TDPServant();
  TDPServant(const TDPServant&) = delete;
  TDPServant& operator=(const TDPServant&) = delete;
  IDevicePluginServant* Intf() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Let the plug-in of the device type produce the files, then store them in the TFTP provisioning
// area (removals named by the plug-in are deleted there; a failure stops and is raised). No
// module for the type: nothing happens.
void DPMod_UpdateProfileConfigFiles(const TDPProfileValues& profile, TDPServant& servant);
// A plug-in may bring a device's stored settings up to date while producing its files (a
// profile's new software version): then the answer is true and *rewritten holds the device to
// store, so the work is not repeated on the next load.
bool DPMod_UpdateDeviceConfigFiles(const TDPDeviceValues& device, const TDPProfileValues* profile,
                                   const QByteArray& deviceType, TDPServant& servant,
                                   TDPDeviceValues* rewritten = nullptr);
// Delete the files the plug-in names for the profile or device; failures are ignored.
void DPMod_DeleteProfileConfigFiles(const TDPProfileValues& profile, TDPServant& servant);
void DPMod_DeleteDeviceConfigFiles(const TDPDeviceValues& device, const TDPProfileValues* profile,
                                   const QByteArray& deviceType, TDPServant& servant);

// ---- calls over a host profile, for the operations over all profiles ----

// One changed system parameter (the plug-ins' change list, as plain values).
struct TDPConfigChange {
  std::int32_t Parameter = 0;
  QString OldValue, NewValue;
  std::uint32_t Data = 0;
};

// Whether the plug-in of the device type uses the parameter value in the profile (false without
// a module).
bool DPMod_IsConfigParameterUsedByProfile(const std::shared_ptr<TDPProfileSource>& profile, const QByteArray& deviceType,
                                          std::int32_t parameter, const QString& value, std::uint32_t data,
                                          TDPServant& servant);
// Lets the plug-in follow the changes in the profile (written back live); true when it changed it.
bool DPMod_UpdateVelmConfigInProfile(const std::shared_ptr<TDPProfileSource>& profile, const QByteArray& deviceType,
                                     const std::vector<TDPConfigChange>& changes, TDPServant& servant);

// Lets the plug-in refresh a default profile (written back live); true when it changed it.
bool DPMod_UpdateDefaultProfile(const std::shared_ptr<TDPProfileSource>& profile, const QByteArray& deviceType,
                                TDPServant& servant);
// The loaded device types whose modules keep a default profile, in the manager's order.
QStringList DPMod_TypesWithDefaultProfile();

// Lets the plug-in of the device type set the device's screen name (written back live; the
// profile may be null). -1 without a loaded module, 1 when the plug-in changed the device, else 0.
int DPMod_SetScreenName(const std::shared_ptr<TDPDeviceSource>& device, const std::shared_ptr<TDPProfileSource>& profile,
                        const QByteArray& deviceType, const QString& name, TDPServant& servant);
