// The host's road into a system, shared by the end-to-end tests: create the library's connection,
// then log in as an administrator.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "IPC_DBLogon.h"
#include "IPC_Global.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Free.h"

// The library's connection to the system at `address`; null when it cannot be made.
inline void* connect_to_system(const std::string& address) {
  unsigned char compatible = 0, sc_only = 0;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  return ADM_ConnectionCreate(address.c_str(), &compatible, &ep, &sc_only);
}

// Logs in over the current connection; true when the system accepted the administrator.
inline bool admin_login(const char* user, const char* password) {
  LoginRequest req;
  LoginRequest_Construct(&req);
  req.login = XRPC_Strdup(user);
  req.password = XRPC_Strdup(password);
  req.permission = PermissionAdmin;
  req.logonAs = LogonAsVelmAdminAdmin;
  LoginResponse resp;
  LoginResponse_Construct(&resp);
  DMC_AdminLogin(&resp, &req);
  LoginRequest_Free(&req);
  bool ok = resp.response == LoginResponseOK;
  LoginResponse_Free(&resp);
  return ok;
}

// One library connection to the system at `address`, logged in as `user`; destroyed with the object.
class Admin_Connection {
 public:
  Admin_Connection(const std::string& address, const char* password, const char* user = "admin") {
    handle_ = connect_to_system(address);
    ok_ = handle_ && admin_login(user, password);
  }
  // Connected only, not logged in.
  explicit Admin_Connection(const std::string& address) {
    handle_ = connect_to_system(address);
    ok_ = handle_ != nullptr;
  }
  ~Admin_Connection() {
    if (handle_) ADM_ConnectionDestroy(handle_);
  }
  Admin_Connection(const Admin_Connection&) = delete;
  Admin_Connection& operator=(const Admin_Connection&) = delete;
  bool ok() const { return ok_; }

 private:
  void* handle_ = nullptr;
  bool ok_ = false;
};

// The library started once for the whole test program: register with
// ::testing::AddGlobalTestEnvironment(new Uilib_Environment).
class Uilib_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
