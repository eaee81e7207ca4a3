// velmsim for the central-list tests and benchmarks: records written straight into its data
// manager (as another administrator's session, so the logged-in program is told), and the
// connect-and-login of the program's core.
#pragma once

#include "core/ServerRecords.h"

#include <QString>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <exception>

#include "../core/CoreLogin.h"
#include "core/CentralLists.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Velmsim.h"

namespace central_test {

// velmsim on 127.0.<net>.<host> with the administrator's password.
inline Velmsim_Options sim_options(std::uint32_t net, std::uint32_t host, const char* password) {
  Velmsim_Options o;
  o.address = (127u << 24) | (net << 8) | host;
  o.admin_password = password;
  o.system_type = 1;
  return o;
}

inline DB_ID id(int n) { return DB_ID{0, n}; }

inline bool login_to(const QString& address, const QString& password) {
  return CoreLogin(address, QStringLiteral("admin"), password);
}

// Logs in, creates the central lists and loads them; a failure says where it stopped.
inline ::testing::AssertionResult login_and_load(const QString& address, const QString& password) {
  if (!login_to(address, password)) return ::testing::AssertionFailure() << "login to " << address.toStdString();
  InitGlobalClasses();
  try {
    LoadCentralLists();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "loading: " << e.what();
  }
  return ::testing::AssertionSuccess();
}

// A user row for velmsim's store; texts are plain ASCII.
inline Sim_DataManager::Row user_row(const std::string& ext, const std::string& login, std::int32_t id = -1,
                                     std::int32_t profile = Sim_DataManager::kDefaultUserProfile,
                                     const std::string& did = std::string()) {
  VelmUser u;
  VelmUser_Construct(&u);
  std::string first = "First", last = "User " + ext;
  u.Extension = const_cast<char*>(ext.c_str());
  u.Login = const_cast<char*>(login.c_str());
  u.Unique_ID = const_cast<char*>(login.c_str());
  if (!did.empty()) u.DID = const_cast<char*>(did.c_str());
  u.First_Name = first.data();
  u.Last_Name = last.data();
  u.User_Profile_ID = RecDB_ID{0, profile};
  u.User_ID = RecDB_ID{0, id};
  Sim_DataManager::Row r;
  r.id = id;
  r.key1 = ext;
  r.key2 = login;
  r.ref1 = profile;
  r.value = sim_xdr_encode(&xdr_VelmUser, &u);
  return r;
}

// A system service row for velmsim's store, homed on network-group member `home` (0: this system).
inline Sim_DataManager::Row service_row(std::string name, std::string extension, SystemServiceType type,
                                        std::int32_t home = 0) {
  SystemService s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  std::string empty;
  s.Name = name.data();
  s.Extension = extension.data();
  s.DID = empty.data();
  s.Fax_DID = empty.data();
  s.CallerID = empty.data();
  s.ServiceType = type;
  s.ServiceID = RecDB_ID{0, -1};
  Sim_DataManager::Row r;
  r.owner = home;
  r.key1 = name;
  r.key2 = extension;
  r.value = sim_xdr_encode(&xdr_SystemService, &s);
  return r;
}

inline Sim_DataManager::Row device_profile_row(const std::string& name) {
  SIPDevice_Profile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  std::strncpy(p.Name, name.c_str(), sizeof p.Name - 1);
  std::strncpy(p.Device_Type, "Generic SIP", sizeof p.Device_Type - 1);
  Sim_DataManager::Row r;
  r.key1 = name;
  r.value = sim_xdr_encode(&xdr_SIPDevice_Profile, &p);
  return r;
}

inline Sim_DataManager::Row device_row(const std::string& unique_id, std::int32_t profile) {
  Managed_Device d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  std::strncpy(d.Unique_ID, unique_id.c_str(), sizeof d.Unique_ID - 1);
  d.Device_Profile_ID = RecDB_ID{0, profile};
  d.Normal_Location_ID = RecDB_ID{0, -1};
  d.Enabled = true;
  Sim_DataManager::Row r;
  r.key1 = unique_id;
  r.ref1 = profile;
  r.ref2 = -1;
  r.value = sim_xdr_encode(&xdr_Managed_Device, &d);
  return r;
}

inline Sim_DataManager::Row link_row(std::int32_t user, std::int32_t device) {
  Sim_DataManager::Row r;
  r.ref1 = user;
  r.ref2 = device;
  return r;
}

// One change by another administrator's session, written at once; the new id (adds) or -1.
inline std::int32_t other_admin(Sim_DataManager& dm, Sim_DataManager::Action action, Sim_DataManager::Kind kind,
                                Sim_DataManager::Row row) {
  Sim_DataManager::Op op{action, kind, std::move(row)};
  if (dm.change("other-administrator", op) != 0) return -1;
  return op.row.id;
}

}  // namespace central_test
