// A minimal host of libVelmUILibA.so for the multi-session tests: connects and logs in, then
// prints every message the library posts ("msg <number> <lParam>") until its input closes.
// Input lines: "emps-list" asks for the messaging gateways, "emps-login" logs a gateway user in;
// their answers print "emps services <count>" and "emps login <success> <condition>".
// Usage: uilib_host <address> <user> <password>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "HostSession.h"
#include "IPC_EMPSAdminListener.h"
#include "uilib/queries/QueryExports.h"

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

void on_services(void* record) {
  const auto* s = static_cast<IPC_EMPSAdminListener::TServices*>(record);
  std::lock_guard<std::mutex> g(g_out);
  std::printf("emps services %u\n", s ? unsigned(s->services.len) : 0u);
  std::fflush(stdout);
}

void on_login(void* record) {
  const auto* r = static_cast<IPC_EMPSAdminListener::TUserLoginDone*>(record);
  std::lock_guard<std::mutex> g(g_out);
  std::printf("emps login %d %s\n", r && r->success ? 1 : 0,
              r && r->condition.condition ? r->condition.condition : "");
  std::fflush(stdout);
}

void run(const std::string& line) {
  if (line == "emps-list") EMPS_ListServices();
  else if (line == "emps-login") EMPS_LoginUser("host-user", "host-password");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int rc = 0;
  {
    HostSession session(argv[1], argv[2], argv[3], "uilib_host", &report, 1);
    if (session.state() == HostSession::kNoConnection) {
      std::printf("no-connection %d\n", int(session.compatible()));
      rc = 1;
    } else if (session.state() == HostSession::kDeclined) {
      std::printf("login-declined\n");
      rc = 1;
    } else {
      ADM_SetMessageReciever(&sink, nullptr);
      EMPS_RegisterCallback(0, reinterpret_cast<void*>(&on_services));
      EMPS_RegisterCallback(2, reinterpret_cast<void*>(&on_login));
      {
        std::lock_guard<std::mutex> g(g_out);
        std::printf("logged-in\n");
        std::fflush(stdout);
      }
      // Until the parent closes our input; never longer than a minute.
      pollfd p{0, POLLIN, 0};
      char buf[64];
      std::string pending;
      for (int i = 0; i < 600; ++i) {
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, std::size_t(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
          run(pending.substr(0, eol));
          pending.erase(0, eol + 1);
        }
      }
      EMPS_RegisterCallback(0, nullptr);
      EMPS_RegisterCallback(2, nullptr);
      ADM_SetMessageReciever(nullptr, nullptr);
    }
  }
  std::fflush(stdout);
  return rc;
}
