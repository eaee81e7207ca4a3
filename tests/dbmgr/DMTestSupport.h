// Pieces of the data-manager tests: the host's reports, records built and freed in scope, a
// velmsim in this process with the library logged in to it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "HostReports.h"
#include "SimTestSupport.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "xrpc/XRPC_Free.h"

namespace dm_test {

constexpr const char* kPassword = "Dm-Admin-pw1";

// What the library told the host: (class, text).
struct Reports {
  static void callback(std::int32_t cls, const char* message, void* data) { record_report(cls, message, data); }
  static std::vector<std::pair<int, std::string>> take() {
    std::vector<std::pair<int, std::string>> out;
    for (Host_Report& r : take_reports()) out.emplace_back(int(r.cls), std::move(r.text));
    return out;
  }
};

// A generated record constructed with its defaults and freed at scope end.
template <class T, void (*Construct)(T*), void (*Free)(T*)>
struct Rec {
  Rec() { Construct(&v); }
  ~Rec() { Free(&v); }
  Rec(const Rec&) = delete;
  Rec& operator=(const Rec&) = delete;
  T* operator->() { return &v; }
  T* get() { return &v; }
  T v;
};
using User = Rec<VelmUser, VelmUser_Construct, VelmUser_Free>;
using UserList = Rec<VelmUserList, VelmUserList_Construct, VelmUserList_Free>;
using Profile = Rec<UserProfile, UserProfile_Construct, UserProfile_Free>;
using ProfileInfo = Rec<UserProfileInfo, UserProfileInfo_Construct, UserProfileInfo_Free>;
using ProfileList = Rec<UserProfileList, UserProfileList_Construct, UserProfileList_Free>;
using DeviceProfile = Rec<SIPDevice_Profile, SIPDevice_Profile_Construct, SIPDevice_Profile_Free>;
using DeviceProfileList = Rec<SIPDevice_ProfileList, SIPDevice_ProfileList_Construct, SIPDevice_ProfileList_Free>;
using Device = Rec<Managed_Device, Managed_Device_Construct, Managed_Device_Free>;
using DeviceList = Rec<Managed_DeviceList, Managed_DeviceList_Construct, Managed_DeviceList_Free>;
using AssocList = Rec<IPC_DBMgr::UserDeviceAssocList, IPC_DBMgr::UserDeviceAssocList_Construct,
                      IPC_DBMgr::UserDeviceAssocList_Free>;
using RuleInfo = Rec<CallHandlingRuleInfo, CallHandlingRuleInfo_Construct, CallHandlingRuleInfo_Free>;
using Rule = Rec<CallHandlingRule, CallHandlingRule_Construct, CallHandlingRule_Free>;
using RuleList = Rec<CallHandlingRuleList, CallHandlingRuleList_Construct, CallHandlingRuleList_Free>;
using VmRuleList = Rec<VMNotificationRuleList, VMNotificationRuleList_Construct, VMNotificationRuleList_Free>;

inline DB_ID id_of(std::int32_t n) { return DB_ID{0, n}; }

// Replaces an owned text of a (packed) record.
#define set_text(field, text)                     \
  do {                                            \
    XRPC_Free(field);                             \
    (field) = XRPC_Strdup(std::string(text).c_str()); \
  } while (0)

inline void make_user(User& u, const std::string& ext, const std::string& login,
                      std::int32_t profile = 1) {
  set_text(u->Extension, ext);
  set_text(u->Login, login);
  set_text(u->First_Name, "First " + login);
  u->User_Profile_ID = id_of(profile);
}

// The users the data manager lists, as "extension:login" in id order.
inline std::vector<std::string> user_keys() {
  UserList l;
  DMC_AdminGetUserList(l.get());
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < l->List.len; ++i)
    out.push_back(std::string(l->List.val[i].Extension ? l->List.val[i].Extension : "") + ":" +
                  (l->List.val[i].Login ? l->List.val[i].Login : ""));
  return out;
}

// Adds a user; the new id, or -1 when refused (the report stays for the caller).
inline std::int32_t add_user(const std::string& ext, const std::string& login, std::int32_t profile = 1) {
  User u;
  make_user(u, ext, login, profile);
  DB_ID id = id_of(-1);
  DMC_AdminAddUser(&id, u.get());
  return id.dbID;
}

// velmsim in this process at 127.0.<block>.<host>, the library connected and logged in as "admin".
class Connected : public ::testing::Test {
 protected:
  explicit Connected(unsigned host, unsigned block = 130) : host_(host), block_(block) {}
  void SetUp() override {
    ADLL_SetExceptionCallback(&Reports::callback);
    start();
  }
  // Stops velmsim and starts it again on the same state file, logged in anew.
  void restart() {
    conn.reset();
    sim.reset();
    start();
  }
  void start() {
    Velmsim_Options o;
    o.address = loopback(block_ << 8 | host_);
    o.state_file = dir.path + "/state.sqlite";
    o.admin_password = kPassword;
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    conn = std::make_unique<Admin_Connection>(sim->address_text(), kPassword);
    ASSERT_TRUE(conn->ok());
    Reports::take();
  }
  void TearDown() override {
    conn.reset();
    sim.reset();
    Reports::take();
    ADLL_DelExceptionCallback();
  }
  Temp_Dir dir;
  std::unique_ptr<Velmsim> sim;
  std::unique_ptr<Admin_Connection> conn;

 private:
  unsigned host_;
  unsigned block_;
};

}  // namespace dm_test
