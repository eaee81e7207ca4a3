// Device profiles of the test plug-in with frames ("Framed A", tests/plugins/FramedPlugin.cpp),
// whose failover address follows the program's sweeps over every profile.
#pragma once

#include "core/ServerRecords.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstring>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceTypeFeatures.h"
#include "core/ResidentDevices.h"

namespace framed_profiles {

// Loads the plug-in (its file named by the build) from a folder of its own.
inline void LoadFramedPlugin(const char* file) {
  static QTemporaryDir folder;
  QFile::copy(QLatin1String(file), folder.filePath(QStringLiteral("DP_Framed.plg")));
  LoadDevicePlugins(folder.path());
}

// Loads the plug-in once for the whole test program.
inline bool FramedPluginLoaded(const char* file) {
  static const bool loaded = [file] {
    LoadFramedPlugin(file);
    return true;
  }();
  return loaded;
}

// Stores a new profile of the framed type with the failover address.
inline void AddProfile(const char* name, const char* failover) {
  TCentralLists& g = CentralLists();
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
  devices.Profiles = &profiles;
  g.ResidentDeviceProfiles->Clone(profiles);
  g.ResidentDevices->Clone(devices);
  SIPDevice_Profile v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  std::strncpy(v.Name, name, sizeof v.Name - 1);
  std::strncpy(v.Device_Type, "Framed A", sizeof v.Device_Type - 1);
  std::strncpy(v.FailoverVelmNodeSIPIP, failover, sizeof v.FailoverVelmNodeSIPIP - 1);
  auto* p = new TDeviceProfile(v);
  p->SetProfileId(profiles.GetUniqFakeId());
  p->SetInternalObjectState(iosNew);
  profiles.Add(p);
  StartTransaction();
  g.ResidentDeviceProfiles->MergeWithClone(profiles, devices);
  g.ResidentDevices->MergeWithClone(devices, nullptr);
  CommitTransaction();
}

// The failover address of the profile as the system stores it ("<none>" without that profile).
inline QString StoredFailover(const QString& name) {
  TDeviceProfileList server;
  server.Velm_GetDeviceProfileList();
  for (int i = 0; i < server.Count(); ++i)
    if (server.Profiles(i)->Name() == name) return QString::fromLatin1(server.Profiles(i)->Record->FailoverVelmNodeSIPIP);
  return QStringLiteral("<none>");
}

}  // namespace framed_profiles
