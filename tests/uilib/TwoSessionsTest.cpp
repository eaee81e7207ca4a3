// Two host processes on libVelmUILibA.so logged in to one velmsim: the system's log events reach
// both as messages, each id once.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "xrpc/XRPC_Error.h"
#include "IPC_EMPSAdminListener.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Queries.h"
#include "sim/Velmsim.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"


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

// velmsim in a folder of its own with two administrators, each logged in by a host process of
// its own.
struct Two_Hosts {
  explicit Two_Hosts(std::uint32_t address) {
    std::string t_template = TempTemplate("uilib-sessions-XXXXXX");
    dir = ::mkdtemp(t_template.data());
    Velmsim_Options o;
    o.address = address;
    o.state_file = dir + "/state.sqlite";
    o.admin_password = "first-Admin-pw";
    sim = std::make_unique<Velmsim>(o);
    if (!sim->login().add_admin("operator", "second-Admin-pw")) ADD_FAILURE() << "second administrator";
    sim->start();
    a = std::make_unique<Host_Process>(UILIB_HOST, sim->address_text(), "admin", "first-Admin-pw");
    b = std::make_unique<Host_Process>(UILIB_HOST, sim->address_text(), "operator", "second-Admin-pw");
  }
  ~Two_Hosts() {
    a.reset();
    b.reset();
    sim.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Two host processes log in at once under the tests' load: the wait is generous.
  ::testing::AssertionResult logged_in() {
    for (Host_Process* h : {a.get(), b.get()})
      if (!h->wait_line("logged-in", 1, 120000))
        return ::testing::AssertionFailure() << (h->lines.empty() ? "" : h->lines.back());
    return ::testing::AssertionSuccess();
  }
  std::string dir;
  std::unique_ptr<Velmsim> sim;
  std::unique_ptr<Host_Process> a, b;
};

}  // namespace

TEST(TwoSessions, LogEventsReachBothHostsOncePerId) {
  Two_Hosts two(0x7F000314u);
  Velmsim& sim = *two.sim;
  Host_Process &a = *two.a, &b = *two.b;
  ASSERT_TRUE(two.logged_in());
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

// The messaging gateway answers the program that asked, and no other administrator's.
TEST(TwoSessions, GatewayAnswersReachOnlyTheAsker) {
  Two_Hosts two(0x7F000315u);
  Velmsim& sim = *two.sim;
  Host_Process &a = *two.a, &b = *two.b;
  ASSERT_TRUE(two.logged_in());

  ASSERT_TRUE(a.send("emps-login"));
  ASSERT_TRUE(a.wait_line("emps login", 1));
  ASSERT_TRUE(b.send("emps-list"));
  ASSERT_TRUE(b.wait_line("emps services", 1));
  // Every answer velmsim posted is sent; a notice to every program after them marks the end.
  sim.queries().finish_posts();
  IPC_EMPSAdminListener::TUserLoginDone marker;
  IPC_EMPSAdminListener::TUserLoginDone_Construct(&marker);
  marker.success = false;
  marker.condition.condition = XRPC_Strdup("marker");
  EXPECT_EQ(velmsim_post_emps_login_done(sim, &marker), 2u);
  IPC_EMPSAdminListener::TUserLoginDone_Free(&marker);
  const auto all = [](const Host_Process& h) {
    std::string t;
    for (const auto& l : h.lines) t += l + "\n";
    return t;
  };
  ASSERT_TRUE(a.wait_line("emps login 0 marker", 1)) << all(a);
  ASSERT_TRUE(b.wait_line("emps login 0 marker", 1)) << all(b);
  EXPECT_EQ(a.count("emps login"), 2u);
  EXPECT_EQ(a.count("emps services"), 0u) << "the other administrator's list reached this program";
  EXPECT_EQ(b.count("emps services"), 1u);
  EXPECT_EQ(b.count("emps login"), 1u) << "the other administrator's login answer reached this program";
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
}
