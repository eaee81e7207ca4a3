// Two host processes on libVelmUILibA.so logged in to one velmsim: the system's log events reach
// both as messages, each id once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Velmsim.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"

extern char** environ;

namespace {

class Sim_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ESL_Object_Manager::startup();
    winsock_startup();
    ssl_socket_init();
  }
  void TearDown() override {
    velmn_notify_shutdown();
    ssl_socket_fini();
    winsock_shutdown();
    ESL_Object_Manager::shutdown();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Sim_Environment);

// A host process with its output read line by line.
struct Host_Process {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string pending;
  std::vector<std::string> lines;

  Host_Process(const std::string& address, const std::string& user, const std::string& pw) {
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    posix_spawn_file_actions_addclose(&fa, to_child[1]);
    posix_spawn_file_actions_addclose(&fa, from_child[0]);
    std::string prog = UILIB_HOST;
    std::vector<char*> argv = {prog.data(), const_cast<char*>(address.c_str()),
                               const_cast<char*>(user.c_str()), const_cast<char*>(pw.c_str()),
                               nullptr};
    EXPECT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in = to_child[1];
    out = from_child[0];
  }
  ~Host_Process() {
    finish();
    if (out >= 0) ::close(out);
  }

  // Reads what is there within `ms`.
  void pump(int ms) {
    pollfd p{out, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n = ::read(out, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, std::size_t(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
  }
  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  bool wait_line(const std::string& prefix, std::size_t n, int ms = 30000) {
    for (int i = 0; i < ms / 20 && count(prefix) < n; ++i) pump(20);
    return count(prefix) >= n;
  }
  // Closes the input and waits (bounded) for the exit; the exit status.
  int finish() {
    if (in >= 0) {
      ::close(in);
      in = -1;
    }
    if (pid < 0) return -1;
    int status = 0;
    for (int i = 0; i < 1500; ++i) {
      pump(0);
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        for (int k = 0; k < 10; ++k) pump(5);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
    return 129;
  }
};

}  // namespace

TEST(TwoSessions, LogEventsReachBothHostsOncePerId) {
  char t[] = "/tmp/uilib-sessions-XXXXXX";
  std::string dir = ::mkdtemp(t);
  {
    Velmsim_Options o;
    o.address = 0x7F000314u;
    o.state_file = dir + "/state.sqlite";
    o.admin_password = "first-Admin-pw";
    Velmsim sim(o);
    ASSERT_TRUE(sim.login().add_admin("operator", "second-Admin-pw"));
    sim.start();

    Host_Process a(sim.address_text(), "admin", "first-Admin-pw");
    Host_Process b(sim.address_text(), "operator", "second-Admin-pw");
    ASSERT_TRUE(a.wait_line("logged-in", 1)) << (a.lines.empty() ? "" : a.lines.back());
    ASSERT_TRUE(b.wait_line("logged-in", 1)) << (b.lines.empty() ? "" : b.lines.back());
    EXPECT_EQ(sim.login().sessions().size(), 2u);
    EXPECT_EQ(sim.login().registered_uis(), 2u);

    EXPECT_EQ(velmsim_post_log_event(sim, 10, 3, "first"), 2u);
    EXPECT_EQ(velmsim_post_log_event(sim, 10, 3, "first again"), 2u);
    EXPECT_EQ(velmsim_post_log_event(sim, 11, 5, "second"), 2u);
    EXPECT_EQ(velmsim_post_sysmon_changed(sim), 2u);
    for (Host_Process* h : {&a, &b}) {
      ASSERT_TRUE(h->wait_line("msg 0x8514", 1));
      ASSERT_TRUE(h->wait_line("msg 0x84BA", 2));
      h->pump(100);
      EXPECT_EQ(h->count("msg 0x84BA"), 2u);
      std::vector<std::string> syslog;
      for (const auto& l : h->lines)
        if (l.rfind("msg 0x84BA", 0) == 0) syslog.push_back(l);
      ASSERT_EQ(syslog.size(), 2u);
      EXPECT_EQ(syslog[0], "msg 0x84BA 3");
      EXPECT_EQ(syslog[1], "msg 0x84BA 5");
      EXPECT_EQ(h->count("report"), 0u);
    }
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
    // Sessions that went away are forgotten on the next event.
    EXPECT_EQ(velmsim_post_log_event(sim, 12, 1, "nobody"), 0u);
    EXPECT_TRUE(sim.login().sessions().empty());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
