// Device profiles of the framed test plug-in (tests/plugins/FramedPlugin.cpp) stored through the
// central lists, and their failover address as the system keeps it.
#pragma once

#include "core/ServerRecords.h"

#include <QString>

#include <cstring>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/ResidentDevices.h"

namespace central_test {

// Stores new profiles of the framed type, each with its name and failover address.
inline void store_framed_profiles(std::initializer_list<std::pair<const char*, const char*>> nameAndFailover) {
  TCentralLists& g = CentralLists();
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
  devices.Profiles = &profiles;
  g.ResidentDeviceProfiles->Clone(profiles);
  g.ResidentDevices->Clone(devices);
  for (const auto& [name, failover] : nameAndFailover) {
    SIPDevice_Profile v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    std::strncpy(v.Name, name, sizeof v.Name - 1);
    std::strncpy(v.Device_Type, "Framed A", sizeof v.Device_Type - 1);
    std::strncpy(v.FailoverVelmNodeSIPIP, failover, sizeof v.FailoverVelmNodeSIPIP - 1);
    auto* p = new TDeviceProfile(v);
    p->SetProfileId(profiles.GetUniqFakeId());
    p->SetInternalObjectState(iosNew);
    profiles.Add(p);
  }
  StartTransaction();
  g.ResidentDeviceProfiles->MergeWithClone(profiles, devices);
  g.ResidentDevices->MergeWithClone(devices, nullptr);
  CommitTransaction();
}

// The stored failover address of the named profile; "<none>" without such a profile.
inline QString stored_failover(const QString& name) {
  TDeviceProfileList server;
  server.Velm_GetDeviceProfileList();
  for (int i = 0; i < server.Count(); ++i)
    if (server.Profiles(i)->Name() == name) return QString::fromLatin1(server.Profiles(i)->Record->FailoverVelmNodeSIPIP);
  return QStringLiteral("<none>");
}

}  // namespace central_test
