// The debug-message server against velmsim: switching the system's debug output on and off,
// datagrams reaching the log, datagrams from another address ignored, the remote-call monitor,
// and the answers without a connection.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "IPC_Global.h"
#include "sim/Sim_Debugging.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "esl/ESL_Singleton.h"
#include "uilib/Debug_Server.h"
#include "uilib/VelmUILibA.h"
#include "WaitFor.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_lock;
std::vector<std::pair<std::int32_t, std::string>> g_reports;

void on_report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.emplace_back(cls, message ? message : "");
}

std::vector<std::pair<std::int32_t, std::string>> reports() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_reports;
}

std::string g_state;  // XDG_STATE_HOME of this process

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string t_template = TempTemplate("uilib-dgsrv-XXXXXX");
    char* t = t_template.data();
    g_state = ::mkdtemp(t);
    ::setenv("XDG_STATE_HOME", g_state.c_str(), 1);  // before any thread starts
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
  }
  void TearDown() override {
    ADLL_DelExceptionCallback();
    ADLL_Fini();
    std::error_code ec;
    fs::remove_all(g_state, ec);
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sends a datagram from `from` (host order) to the endpoint.
bool send_from(std::uint32_t from, const t_ip_endpoint& to, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(from);
  sockaddr_in b{};
  b.sin_family = AF_INET;
  b.sin_port = htons(to.port);
  b.sin_addr.s_addr = htonl(to.addr.ip4);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&b),
                     sizeof b) == ssize_t(bytes.size());
  ::close(fd);
  return ok;
}

class DebugServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_lock);
    g_reports.clear();
  }
  void TearDown() override {
    if (handle_) ADM_ConnectionDestroy(handle_);
    system_.reset();
  }
  void start_system(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = "Adm1n-Test-Pw";
    system_ = std::make_unique<Sim_Fixture>(o);
    sim_ = system_->sim.get();
    unsigned char compatible = 0, sc_only = 0;
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    handle_ = ADM_ConnectionCreate(sim_->address_text().c_str(), &compatible, &ep, &sc_only);
    ASSERT_NE(handle_, nullptr);
  }
  DebugServerThread* thread() { return ESL_Singleton<AdminDebugManager>::instance()->thread(); }

  std::unique_ptr<Sim_Fixture> system_;
  Velmsim* sim_ = nullptr;
  void* handle_ = nullptr;
};

}  // namespace

TEST_F(DebugServer, SwitchedThroughSystemControllerAndFiltered) {
  start_system(0x7F000902u);
  const std::uint32_t other = 0x7F000903u;
  const Sim_Model* model = &sim_->model();

  ASSERT_TRUE(DGSRV_Start(nullptr));
  EXPECT_TRUE(DGSRV_Running());
  ASSERT_NE(thread(), nullptr);
  t_ip_endpoint local = thread()->local_endpoint();
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  ASSERT_TRUE(sim_debug_target(model, &address, &port));
  EXPECT_EQ(port, local.port);
  EXPECT_EQ(address, local.addr.ip4);

  // From the system: written into the application's file in the per-user folder.
  ASSERT_TRUE(sim_debug_send(model, 1, 10, 2, "from the system\n"));
  const std::string file = g_state + "/Vedavo/VelmAdmin/Logs/127.0.9.2/DataManager.zlog";
  EXPECT_TRUE(wait_for([&] { return read(file).find("from the system") != std::string::npos; }));

  // The same datagram from another loopback address is ignored.
  ASSERT_TRUE(send_from(other, local, sim_debug_datagram(2, 10, 1709647629, 0, 1, "forged\n")));
  EXPECT_TRUE(wait_for([&] { return thread()->ignored() == 1; }));
  ASSERT_TRUE(sim_debug_send(model, 2, 10, 2, "after\n"));
  EXPECT_TRUE(wait_for([&] { return read(file).find("after") != std::string::npos; }));
  std::string text = read(file);
  EXPECT_EQ(text.find("forged"), std::string::npos);
  EXPECT_EQ(text.find("Invalid id"), std::string::npos);

  EXPECT_TRUE(DGSRV_Stop());
  EXPECT_FALSE(DGSRV_Running());
  EXPECT_FALSE(sim_debug_target(model, nullptr, nullptr));
  EXPECT_FALSE(sim_debug_send(model, 3, 10, 2, "off\n"));
  EXPECT_TRUE(reports().empty());
}

TEST_F(DebugServer, StopWithNothingRunningAsksNobody) {
  // No connection at all: a call to the system would be reported.
  EXPECT_FALSE(DGSRV_Running());
  EXPECT_TRUE(DGSRV_Stop());
  EXPECT_TRUE(reports().empty());
}

TEST_F(DebugServer, StartWithoutConnectionFails) {
  EXPECT_FALSE(DGSRV_Start(nullptr));
  EXPECT_FALSE(DGSRV_Running());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].first, dxGeneric);
}

TEST_F(DebugServer, XrpcMonitorSwitch) {
  start_system(0x7F000904u);
  const Sim_Model* model = &sim_->model();
  EXPECT_FALSE(XRPCMON_Running());
  EXPECT_TRUE(XRPCMON_Set(0x101));  // the low byte counts: on
  EXPECT_TRUE(wait_for([&] { return sim_xrpc_monitor(model); }));
  EXPECT_TRUE(XRPCMON_Running());
  EXPECT_TRUE(XRPCMON_Set(0x100));  // off
  EXPECT_TRUE(wait_for([&] { return !sim_xrpc_monitor(model); }));
  EXPECT_FALSE(XRPCMON_Running());
  EXPECT_TRUE(reports().empty());
}

TEST_F(DebugServer, RefusedByTheSystemStopsAgain) {
  start_system(0x7F000905u);
  sim_->stop();  // the system goes away: the request cannot be answered
  EXPECT_FALSE(DGSRV_Start(nullptr));
  EXPECT_FALSE(DGSRV_Running());
  EXPECT_FALSE(reports().empty());
}

namespace {

// The program's own kind of callback: on its user-interface thread a report unwinds into the
// program as an exception of the program's own type.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void report_and_throw(std::int32_t cls, const char* message, void* data) {
  on_report(cls, message, data);
  throw HostError(message ? message : "");
}

}  // namespace

TEST_F(DebugServer, AHostThatRaisesFromItsReportHearsALostSystemOnceAndNothingRunsOn) {
  struct Case {
    const char* name;
    bool start_first;  // the collection runs before the system goes away
    bool (*call)();
  } cases[] = {
      {"start", false, [] { return DGSRV_Start(nullptr); }},
      {"stop", true, [] { return DGSRV_Stop(); }},
  };
  std::uint32_t address = 0x7F000906u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_system(address++);
    if (c.start_first) ASSERT_TRUE(DGSRV_Start(nullptr));
    sim_->stop();
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_reports.clear();
    }
    ADLL_SetExceptionCallback(&report_and_throw);
    std::string thrown;
    try {
      c.call();
    } catch (const HostError& e) {
      thrown = e.what();
    }
    ADLL_SetExceptionCallback(&on_report);
    const auto r = reports();
    ASSERT_EQ(r.size(), 1u) << (r.size() > 1 ? r[1].second : "");
    EXPECT_EQ(r[0].second.find("Unknown exception"), std::string::npos) << r[0].second;
    EXPECT_EQ(thrown, r[0].second);  // the host's exception leaves with the report's text
    EXPECT_FALSE(DGSRV_Running());
    EXPECT_EQ(thread(), nullptr);
    ADM_ConnectionDestroy(handle_);
    handle_ = nullptr;
    system_.reset();
  }
}
