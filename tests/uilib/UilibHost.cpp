// A minimal host of libVelmUILibA.so for the multi-session tests: connects and logs in, then
// prints every message the library posts ("msg <number> <lParam>") until its input closes.
// Usage: uilib_host <address> <user> <password>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "IPC_DBLogon.h"
#include "IPC_Global.h"
#include "uilib/VelmUILibA.h"

namespace {

std::mutex g_out;

void report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_out);
  std::printf("report %d %s\n", int(cls), message ? message : "");
  std::fflush(stdout);
}

int sink(void*, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
  std::lock_guard<std::mutex> g(g_out);
  std::printf("msg 0x%X %ld\n", unsigned(message), long(lparam));
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  ADLL_Init();
  ADLL_SetExceptionCallback(&report);
  ADM_SetUIType(1);
  unsigned char compatible = 0, sc_only = 0;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  void* conn = ADM_ConnectionCreate(argv[1], &compatible, &ep, &sc_only);
  int rc = 0;
  if (!conn) {
    std::printf("no-connection %d\n", int(compatible));
    rc = 1;
  } else {
    LoginRequest req;
    LoginRequest_Construct(&req);
    req.login = strdup(argv[2]);
    req.password = strdup(argv[3]);
    req.permission = PermissionAdmin;
    LoginResponse resp;
    LoginResponse_Construct(&resp);
    DMC_AdminLogin(&resp, &req);
    bool ok = resp.response == LoginResponseOK;
    LoginRequest_Free(&req);
    LoginResponse_Free(&resp);
    if (ok) {
      DMC_AdminRegisterAdminUI("uilib_host");
      ADM_SetMessageReciever(&sink, nullptr);
      {
        std::lock_guard<std::mutex> g(g_out);
        std::printf("logged-in\n");
        std::fflush(stdout);
      }
      // Until the parent closes our input; never longer than a minute.
      pollfd p{0, POLLIN, 0};
      char buf[64];
      for (int i = 0; i < 600; ++i) {
        if (::poll(&p, 1, 100) > 0 && ::read(0, buf, sizeof buf) <= 0) break;
      }
      ADM_SetMessageReciever(nullptr, nullptr);
    } else {
      std::printf("login-declined\n");
      rc = 1;
    }
    ADM_ConnectionDestroy(conn);
  }
  ADLL_DelExceptionCallback();
  ADLL_Fini();
  std::fflush(stdout);
  return rc;
}
