// One administrator's session in a test host process on the library: initialise, connect, log in
// and register the host; the reverse at scope end. It prints nothing itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "IPC_DBLogon.h"
#include "IPC_Global.h"
#include "uilib/VelmUILibA.h"

class HostSession {
 public:
  enum State { kNoConnection, kDeclined, kLoggedIn };

  // `ui_type` is handed to ADM_SetUIType before connecting when it is not negative.
  HostSession(const char* address, const char* login, const char* password, const char* host_name,
              ADLL_ExceptionCallback report, std::int32_t ui_type = -1) {
    ADLL_Init();
    ADLL_SetExceptionCallback(report);
    if (ui_type >= 0) ADM_SetUIType(ui_type);
    unsigned char sc_only = 0;
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    conn_ = ADM_ConnectionCreate(address, &compatible_, &ep, &sc_only);
    if (!conn_) return;
    LoginRequest req;
    LoginRequest_Construct(&req);
    req.login = ::strdup(login);  // the record's free function frees with the C heap
    req.password = ::strdup(password);
    req.permission = PermissionAdmin;
    LoginResponse resp;
    LoginResponse_Construct(&resp);
    DMC_AdminLogin(&resp, &req);
    const bool ok = resp.response == LoginResponseOK;
    LoginRequest_Free(&req);
    LoginResponse_Free(&resp);
    state_ = ok ? kLoggedIn : kDeclined;
    if (ok) DMC_AdminRegisterAdminUI(host_name);
  }
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;
  ~HostSession() {
    if (conn_) ADM_ConnectionDestroy(conn_);
    ADLL_DelExceptionCallback();
    ADLL_Fini();
  }

  State state() const { return state_; }
  unsigned char compatible() const { return compatible_; }

 private:
  void* conn_ = nullptr;
  unsigned char compatible_ = 0;
  State state_ = kNoConnection;
};
