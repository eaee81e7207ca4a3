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

#include "HostSession.h"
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
  HostSession session(argv[1], argv[2], argv[3], "dm_host", &report, 1);
  if (session.state() == HostSession::kNoConnection) {
    say("no-connection");
    return 1;
  }
  if (session.state() == HostSession::kDeclined) {
    say("login-declined");
    return 1;
  }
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
  return 0;
}
