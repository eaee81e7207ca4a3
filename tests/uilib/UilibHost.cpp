// A minimal host of libVelmUILibA.so for the multi-session tests: connects and logs in, then
// prints every message the library posts ("msg <number> <lParam>") until its input closes.
// Usage: uilib_host <address> <user> <password>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "HostSession.h"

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
    }
  }
  std::fflush(stdout);
  return rc;
}
