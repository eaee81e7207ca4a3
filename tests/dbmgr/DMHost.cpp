// A library host for the data-manager tests: connects and logs in, then runs commands from its
// input and prints what happened, and every change notification it receives.
// Usage: dm_host <address> <user> <password>
// Commands: "adduser <extension> <login>" prints "added <id>" or "refused"; reports of the library
// print "report <class> <text>"; a change notification prints
// "note users +<added> ~<updated> -<deleted> <extensions of the added users>".
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>

#include "IPC_AdminUI.h"
#include "IPC_DBLogon.h"
#include "IPC_Global.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"

namespace {

std::mutex g_out;

void say(const std::string& line) {
  std::lock_guard<std::mutex> g(g_out);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void report(std::int32_t cls, const char* message, void*) {
  say("report " + std::to_string(cls) + " " + (message ? message : ""));
}

int sink(void*, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
  if (message != ADM_DLL_CHANGE_NOTIFICATION || !lparam) return 0;
  auto* n = reinterpret_cast<TAdminUINotification*>(lparam);
  std::ostringstream s;
  s << "note users +" << n->add_Users.List.len << " ~" << n->upd_Users.List.len << " -"
    << n->del_Users.List.len;
  for (std::uint32_t i = 0; i < n->add_Users.List.len; ++i)
    s << " " << (n->add_Users.List.val[i].Extension ? n->add_Users.List.val[i].Extension : "");
  TAdminUINotification_Free_Clone(n);
  say(s.str());
  return 1;
}

// Texts of the host's records are freed by the records' free functions (the C heap).
char* dup(const std::string& s) { return ::strdup(s.c_str()); }

void add_user(const std::string& extension, const std::string& login) {
  VelmUser u;
  VelmUser_Construct(&u);
  u.Extension = dup(extension);
  u.Login = dup(login);
  u.First_Name = dup("Host");
  u.User_Profile_ID.boxID = 0;
  u.User_Profile_ID.dbID = 1;
  DB_ID id{0, -1};
  DMC_AdminAddUser(&id, &u);
  VelmUser_Free(&u);
  say(id.dbID >= 0 ? "added " + std::to_string(id.dbID) : std::string("refused"));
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
    say("no-connection");
    rc = 1;
  } else {
    LoginRequest req;
    LoginRequest_Construct(&req);
    req.login = dup(argv[2]);
    req.password = dup(argv[3]);
    req.permission = PermissionAdmin;
    LoginResponse resp;
    LoginResponse_Construct(&resp);
    DMC_AdminLogin(&resp, &req);
    const bool ok = resp.response == LoginResponseOK;
    LoginRequest_Free(&req);
    LoginResponse_Free(&resp);
    if (ok) {
      DMC_AdminRegisterAdminUI("dm_host");
      ADM_SetMessageReciever(&sink, nullptr);
      say("logged-in");
      std::string pending;
      pollfd p{0, POLLIN, 0};
      // Until the parent closes our input; never longer than two minutes.
      for (int i = 0; i < 1200; ++i) {
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, std::size_t(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
          std::istringstream line(pending.substr(0, eol));
          pending.erase(0, eol + 1);
          std::string cmd, a, b;
          line >> cmd >> a >> b;
          if (cmd == "adduser") add_user(a, b);
        }
      }
      ADM_SetMessageReciever(nullptr, nullptr);
    } else {
      say("login-declined");
      rc = 1;
    }
    ADM_ConnectionDestroy(conn);
  }
  ADLL_DelExceptionCallback();
  ADLL_Fini();
  return rc;
}
