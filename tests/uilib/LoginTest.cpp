// The host's road against velmsim on loopback: creating the connection, logging in, the
// administrator's profile, the failures the host must tell apart, the loss and restoration of
// the connection, and the system's log events reaching the host as messages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPC_AdminUI.h"
#include "IPC_DBLogon.h"
#include "IPC_DBMgr.h"
#include "IPC_Global.h"
#include "esl/ESL_Format.h"
#include "platform/Platform.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/AdminUIQueueManager.h"
#include "uilib/Connection.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Free.h"
#include "WaitFor.h"
#include "AssertReports.h"
#include "NoTlsContext.h"
#include "ScopedEnv.h"

namespace {

constexpr const char* kPassword = "Adm1n-Test-Pw";

struct Report {
  std::int32_t cls;
  std::string text;
};

std::mutex g_lock;
std::vector<Report> g_reports;

void on_report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.push_back({cls, message ? message : ""});
}

std::vector<Report> reports() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_reports;
}

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
  }
  void TearDown() override {
    ADLL_DelExceptionCallback();
    ADLL_Fini();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// The host's message queue.
struct Host {
  std::mutex lock;
  std::vector<std::uint32_t> messages;
  std::vector<std::intptr_t> params;

  static int sink(void* context, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
    auto* h = static_cast<Host*>(context);
    std::lock_guard<std::mutex> g(h->lock);
    h->messages.push_back(message);
    h->params.push_back(lparam);
    return 1;
  }
  std::size_t count(std::uint32_t message) {
    std::lock_guard<std::mutex> g(lock);
    std::size_t n = 0;
    for (auto m : messages) n += m == message;
    return n;
  }
};

std::string dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

// The test's system: model 2, with the test's administrator.
struct System : Sim_Fixture {
  explicit System(std::uint32_t address) : Sim_Fixture(options(address)) {}
  static Velmsim_Options options(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = kPassword;
    o.system_type = 2;
    return o;
  }
};

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_reports.clear();
    }
    ADM_SetMessageReciever(&Host::sink, &host_);
  }
  void TearDown() override {
    if (handle_) ADM_ConnectionDestroy(handle_);
    ADM_SetMessageReciever(nullptr, nullptr);
  }

  void* create(const std::string& address, unsigned char compatible = 0) {
    compatible_ = compatible;
    sc_only_ = 0;
    t_ip_endpoint_Construct(&endpoint_);
    handle_ = ADM_ConnectionCreate(address.c_str(), &compatible_, &endpoint_, &sc_only_);
    return handle_;
  }

  // Logs in; the response is returned for inspection and freed by the caller.
  LoginResponse login(const char* user, const char* password) {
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
    return resp;
  }

  Host host_;
  void* handle_ = nullptr;
  unsigned char compatible_ = 0;
  unsigned char sc_only_ = 0;
  t_ip_endpoint endpoint_;
};

}  // namespace

TEST_F(Login, FullLoginRoad) {
  System sys(0x7F000301u);
  ASSERT_NE(create(sys.address()), nullptr);
  EXPECT_EQ(compatible_, 1);
  EXPECT_EQ(sc_only_, 0);
  EXPECT_EQ(+endpoint_.addr.version, 4);
  EXPECT_EQ(+endpoint_.addr.ip4, 0x7F000301u);
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
  EXPECT_TRUE(ADM_ConnectionAlive(handle_));
  EXPECT_EQ(ADM_GetSystemType(), 2);
  EXPECT_EQ(ADM_GetSystemMode(), 0);
  EXPECT_EQ(ADM_GetApplicatonIP(handle_, AT_DATAMANAGER), 0x7F000301u);

  LoginResponse resp = login("admin", kPassword);
  EXPECT_EQ(+resp.response, LoginResponseOK);
  EXPECT_EQ(+resp.detailed, Login_Ok);
  EXPECT_GE(+resp.authenticated.dbID, 1);
  LoginResponse_Free(&resp);

  LoginRequest req;
  LoginRequest_Construct(&req);
  req.login = XRPC_Strdup("admin");
  req.password = XRPC_Strdup(kPassword);
  DB_ID profile_id;
  DB_ID_Construct(&profile_id);
  DMC_AdminGetAdminProfileId(&profile_id, &req);
  LoginRequest_Free(&req);
  EXPECT_EQ(+profile_id.dbID, 1);

  DMC_AdminRegisterAdminUI("workstation");
  EXPECT_EQ(sys.sim->login().registered_uis(), 1u);

  IPC_DBMgr::AdminProfile profile;
  IPC_DBMgr::AdminProfile_Construct(&profile);
  DMC_AdminGetAdminProfile(&profile, &profile_id);
  ASSERT_NE(profile.info.ProfileName, nullptr);
  EXPECT_STREQ(profile.info.ProfileName, "Administrators");
  EXPECT_EQ(+profile.info.List[IPC_DBMgr::artCMAdminAccounts].AccessType, IPC_DBMgr::aatYes);
  IPC_DBMgr::AdminProfile_Free(&profile);

  EXPECT_TRUE(reports().empty());
  ADM_ConnectionDestroy(handle_);
  handle_ = nullptr;
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
}

// One connection at a time echoed back, standing for the system's database port.
struct Echo_Port {
  int fd = -1;
  std::uint16_t port = 0;
  std::thread thread;
  explicit Echo_Port(std::uint32_t address) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    ::listen(fd, 4);
    thread = std::thread([this] {
      for (;;) {
        int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return;
        char b[4096];
        ssize_t n;
        while ((n = ::recv(c, b, sizeof b, 0)) > 0) ::send(c, b, std::size_t(n), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~Echo_Port() {
    ::shutdown(fd, SHUT_RDWR);
    thread.join();
    ::close(fd);
  }
};

int connect_pipe(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
// Reads n bytes, or what came before the end or the limit.
std::string read_pipe(int fd, std::size_t n) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.size() < n && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char b[256];
    ssize_t r = ::recv(fd, b, std::min(sizeof b, n - got.size()), 0);
    if (r <= 0) break;
    got.append(b, std::size_t(r));
  }
  return got;
}
bool pipe_ended(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char b[64];
    ssize_t r = ::recv(fd, b, sizeof b, 0);
    if (r == 0 || (r < 0 && errno != EAGAIN)) return true;
  }
  return false;
}

// The connection serves the database pipe "admproxy" + the system's address to local programs:
// each client's bytes reach the system's database port and back; a new connection replaces the
// pipe, and destroying the connection removes it and ends its clients.
TEST_F(Login, TheConnectionServesTheDatabasePipeOfItsSystem) {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string dir = base + "/velm-pipe-XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
    Echo_Port db(0x7F00031Fu);
    Velmsim_Options o = System::options(0x7F00031Fu);
    o.db_endpoint = "127.0.3.31:" + std::to_string(db.port);
    Sim_Fixture sys(o);
    const std::string path = dir + "/velm/admproxy" + sys.address();
    ASSERT_NE(create(sys.address()), nullptr);
    int a = connect_pipe(path);
    ASSERT_GE(a, 0) << path;
    ASSERT_EQ(::send(a, "select 1", 8, MSG_NOSIGNAL), 8);
    EXPECT_EQ(read_pipe(a, 8), "select 1");
    ::close(a);

    // A second connection to the same system: its pipe serves the next client.
    ADM_ConnectionDestroy(handle_);
    handle_ = nullptr;
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    ASSERT_NE(create(sys.address()), nullptr);
    int b = connect_pipe(path);
    ASSERT_GE(b, 0);
    ASSERT_EQ(::send(b, "select 2", 8, MSG_NOSIGNAL), 8);
    EXPECT_EQ(read_pipe(b, 8), "select 2");

    ADM_ConnectionDestroy(handle_);
    handle_ = nullptr;
    EXPECT_TRUE(pipe_ended(b));
    ::close(b);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_LT(connect_pipe(path), 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A folder for the database pipe that is not this user's private one fails the connection (no
// pipe, no connection); made private, the same system connects and serves the pipe.
TEST_F(Login, APipeFolderThatIsNotPrivateFailsTheConnection) {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string dir = base + "/velm-pipe-XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
    System sys(0x7F000320u);
    const std::string folder = dir + "/velm";
    const std::string path = folder + "/admproxy" + sys.address();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Case {
      const char* name;
      mode_t rights;
      bool other_owner;
    } cases[] = {
        {"readable by all", 0755, false},
        {"readable by the group", 0750, false},
        {"open to others", 0701, false},
        {"another owner", 0700, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(::chmod(folder.c_str(), c.rights), 0);
      // Only the superuser can give the folder away; elsewhere that case is left out.
      if (c.other_owner && ::chown(folder.c_str(), ::getuid() + 1, ::getgid()) != 0) continue;
      EXPECT_EQ(create(sys.address()), nullptr);
      if (c.other_owner) ASSERT_EQ(::chown(folder.c_str(), ::getuid(), ::getgid()), 0);
      EXPECT_EQ(ConnectionManager::instance(), nullptr);
      EXPECT_FALSE(DMC_Admin_ConnectionTest());
      EXPECT_NE(::access(path.c_str(), F_OK), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ASSERT_NE(create(sys.address()), nullptr);
    EXPECT_TRUE(DMC_Admin_ConnectionTest());
    const int a = connect_pipe(path);
    EXPECT_GE(a, 0) << path;
    if (a >= 0) ::close(a);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Another program of this user already serves the system's pipe: the connection is made all the
// same and that program keeps its pipe.
TEST_F(Login, APipeServedByAnotherProgramIsLeftToIt) {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string dir = base + "/velm-pipe-XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
    System sys(0x7F000321u);
    const std::string folder = dir + "/velm";
    const std::string path = folder + "/admproxy" + sys.address();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The other program's pipe: a listening socket at the path.
    const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(other, 4), 0);

    ASSERT_NE(create(sys.address()), nullptr);
    EXPECT_TRUE(DMC_Admin_ConnectionTest());
    const int a = connect_pipe(path);
    ASSERT_GE(a, 0);
    pollfd p{other, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << "the client did not reach the other program";
    const int taken = ::accept(other, nullptr, nullptr);
    EXPECT_GE(taken, 0);
    if (taken >= 0) ::close(taken);
    ::close(a);
    ADM_ConnectionDestroy(handle_);
    handle_ = nullptr;
    EXPECT_EQ(::access(path.c_str(), F_OK), 0) << "the other program's pipe was removed";
    ::close(other);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(Login, WrongPasswordAndUnknownUserAreDeclinedAlike) {
  System sys(0x7F000302u);
  ASSERT_NE(create(sys.address()), nullptr);
  struct Case {
    const char* user;
    const char* password;
  } cases[] = {{"admin", "wrong"}, {"admin", ""}, {"nobody", kPassword}};
  for (const auto& c : cases) {
    LoginResponse resp = login(c.user, c.password);
    EXPECT_EQ(+resp.response, LoginResponseDeclined) << c.user;
    EXPECT_EQ(+resp.detailed, Login_InvalidUserPassword) << c.user;
    ASSERT_NE(resp.error, nullptr);
    EXPECT_STREQ(resp.error, "Invalid user name or password");
    LoginResponse_Free(&resp);
  }
  // A refused login is an answer, not a failure: nothing reaches the callback, no session.
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(sys.sim->login().sessions().empty());
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
}

TEST_F(Login, FailedConnectionsTellTheHostWhy) {
  struct Case {
    const char* name;
    std::uint32_t address;
    const char* key;
    const char* value;
    bool start;
    unsigned char expect_compatible;
  } cases[] = {
      {"system not ready", 0x7F000303u, "app_status", "0", true, 1},
      {"update refused", 0x7F000304u, "needs_update", "1", true, 0},
      {"channels refused", 0x7F000305u, "refuse_channels", "1", true, 1},
      {"no system", 0x7F000306u, nullptr, nullptr, false, 1},
  };
  for (const auto& c : cases) {
    std::unique_ptr<System> sys;
    if (c.start) {
      sys = std::make_unique<System>(c.address);
      ASSERT_TRUE(sys->sim->configure(c.key, c.value)) << c.name;
    }
    EXPECT_EQ(create(dotted(c.address)), nullptr) << c.name;
    EXPECT_EQ(compatible_, c.expect_compatible) << c.name;
    EXPECT_EQ(sc_only_, 0) << c.name;
    EXPECT_EQ(ConnectionManager::instance(), nullptr) << c.name;
  }
  // A host name that does not resolve creates nothing.
  EXPECT_EQ(create("no-such-host.invalid"), nullptr);
  EXPECT_EQ(compatible_, 1);
  EXPECT_TRUE(reports().empty());
}

// A workstation whose TLS library refuses the tunnel's suite: creating the connection to a ready
// system fails with the library's one-line reason, reported once to the host as a generic error,
// whatever the host's UI type (no system-controller-only connection instead). A system that is
// not ready keeps that road, which needs no tunnel. With the TLS layer back the same system logs in.
TEST_F(Login, NoTlsContextFailsTheConnectionWithTheLibrarysReason) {
  System sys(0x7F000312u);
  {
    NoTlsContext no_tls;
    ASSERT_EQ(no_tls.reason().rfind(kNoSuchSuiteReason, 0), 0u) << no_tls.reason();
    struct Case {
      const char* name;
      std::int32_t ui_type;
      const char* app_status;
      bool sc_only;
    } cases[] = {
        {"ready, library host", -1, "9", false},
        {"ready, administration program", 1, "9", false},
        {"not ready, administration program", 1, "0", true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      {
        std::lock_guard<std::mutex> g(g_lock);
        g_reports.clear();
      }
      ASSERT_TRUE(sys.sim->configure("app_status", c.app_status));
      ADM_SetUIType(c.ui_type);
      void* h = create(sys.address());
      ADM_SetUIType(-1);
      EXPECT_EQ(compatible_, 1);
      EXPECT_EQ(sc_only_, c.sc_only ? 1 : 0);
      auto r = reports();
      if (c.sc_only) {
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(r.empty());
      } else {
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(ConnectionManager::instance(), nullptr);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].cls, dxGeneric);
        EXPECT_EQ(r[0].text, no_tls.reason());
      }
      EXPECT_FALSE(DMC_Admin_ConnectionTest());
      if (h) ADM_ConnectionDestroy(h);
      handle_ = nullptr;
    }
  }
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_reports.clear();
  }
  ASSERT_TRUE(sys.sim->configure("app_status", "9"));
  ASSERT_NE(create(sys.address()), nullptr);
  LoginResponse resp = login("admin", kPassword);
  EXPECT_EQ(+resp.response, LoginResponseOK);
  LoginResponse_Free(&resp);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Login, CallsWithoutConnectionReportClassOne) {
  System sys(0x7F000307u);
  ASSERT_NE(create(sys.address()), nullptr);
  ADM_ConnectionDie();
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);
  IPC_DBMgr::AdminProfile profile;
  IPC_DBMgr::AdminProfile_Construct(&profile);
  DB_ID id;
  DB_ID_Construct(&id);
  id.dbID = 1;
  DMC_AdminGetAdminProfile(&profile, &id);
  IPC_DBMgr::AdminProfile_Free(&profile);
  auto r = reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxConnection);
  EXPECT_EQ(r[0].text.rfind("No connection, reconnecting... [DBMgr_Connection.cpp :", 0), 0u)
      << r[0].text;
  // Dying twice drops nothing more.
  ADM_ConnectionDie();
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);
}

TEST_F(Login, TunnelResetAndRestore) {
  System sys(0x7F000308u);
  ASSERT_NE(create(sys.address()), nullptr);
  LoginResponse resp = login("admin", kPassword);
  EXPECT_EQ(+resp.response, LoginResponseOK);
  LoginResponse_Free(&resp);

  sys.sim->stop();  // every tunnel and channel goes at once
  ASSERT_TRUE(wait_for([&] { return host_.count(ADM_DLL_XRPC_CONNECTION_LOST) == 1; }));
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
  EXPECT_NE(ConnectionManager::instance(), nullptr);

  // Restoring while the system is away fails and posts nothing.
  unsigned char compatible = 0;
  EXPECT_FALSE(ADM_RestoreConnection(&compatible, false));
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_RESTORED), 0u);

  sys.sim->start();
  compatible = 0;
  EXPECT_TRUE(ADM_RestoreConnection(&compatible, false));
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_RESTORED), 1u);
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
  // Restoring a live connection does nothing.
  EXPECT_TRUE(ADM_RestoreConnection(&compatible, false));
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_RESTORED), 1u);

  resp = login("admin", kPassword);
  EXPECT_EQ(+resp.response, LoginResponseOK);
  LoginResponse_Free(&resp);
}

TEST_F(Login, RemoteCallErrorDropsTheConnectionBeforeTheReport) {
  System sys(0x7F000309u);
  ASSERT_NE(create(sys.address()), nullptr);
  // The data manager's answer to GetAdminProfile never comes: the channel is reset.
  ASSERT_TRUE(sys.sim->configure("faults", "reset:0x010B001B"));
  IPC_DBMgr::AdminProfile profile;
  IPC_DBMgr::AdminProfile_Construct(&profile);
  DB_ID id;
  DB_ID_Construct(&id);
  id.dbID = 1;
  DMC_AdminGetAdminProfile(&profile, &id);
  IPC_DBMgr::AdminProfile_Free(&profile);
  auto r = reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxConnection);
  EXPECT_NE(r[0].text.find("[DBMgr_Connection.cpp :"), std::string::npos);
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);
}

TEST_F(Login, ParamsOfASystemWithoutLogin) {
  System sys(0x7F00030Au);
  char version[32] = {};
  std::int32_t type = -5;
  unsigned char alive = 0;
  EXPECT_TRUE(ADM_ConnectAndGetParams(sys.address().c_str(), version, &type, &alive));
  EXPECT_STREQ(version, "14.0.6");
  EXPECT_EQ(type, 2);
  EXPECT_EQ(alive, 1);
  ASSERT_TRUE(sys.sim->configure("app_status", "0"));
  std::memset(version, 0, sizeof version);
  EXPECT_FALSE(ADM_ConnectAndGetParams(sys.address().c_str(), version, &type, &alive));
  EXPECT_EQ(alive, 1);
  EXPECT_FALSE(ADM_ConnectAndGetParams("127.0.3.99", version, &type, &alive));
  EXPECT_EQ(alive, 0);
  // Each holder, short-lived ones included, says "connection closed" when it goes.
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 3u);
}

// The system controller's information text as velmsim sends it: top-level key=value lines only,
// keys in any case, the first entry of a key, and only "ready" exactly as written.
TEST_F(Login, ParamsAreReadFromTheTopLevelLinesOfTheAnswer) {
  System sys(0x7F000311u);  // 127.0.3.17
  struct Case {
    const char* answer;
    bool result;
    const char* version;  // "untouched": the buffer keeps what it held
    std::int32_t type;    // -5: untouched
  } cases[] = {
      {"Ver=14.0.6\nSystem=VELM_HERON\nStatus=ready\n", true, "14.0.6", 1},
      {"Ver=14.0.6\nSystem=VELM_HERON\nStatus=Ready\n", false, "14.0.6", 1},
      {"[system]\nVer=14.0.6\nSystem=VELM_HERON\nStatus=ready\n", false, "untouched", -5},
      {"Ver=14.0.6\nSystem=VELM_EAGLE\nStatus=ready\n", true, "14.0.6", -1},
      {"ver=15.2\nSYSTEM=VELM_WREN\nstatus=ready\n", true, "15.2", 2},
      {"Ver=14.1\nStatus=ready\nStatus=starting\nSystem=VELM_HERON\n", true, "14.1", 1},
      {"Ver=14.2\nSystem=VELM_HERON\nStatus=ready\n[more]\nStatus=starting\n", true, "14.2", 1},
      {"Ver=14.3\nSystem=VELM_HERON\n", false, "14.3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(sys.sim->configure("info_answer", c.answer));
    char version[32] = "untouched";
    std::int32_t type = -5;
    unsigned char reached = 0;
    EXPECT_EQ(ADM_ConnectAndGetParams(sys.address().c_str(), version, &type, &reached), c.result);
    EXPECT_EQ(reached, 1);
    EXPECT_STREQ(version, c.version);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(Login, LogEventsReachTheHostOncePerRisingId) {
  System sys(0x7F00030Bu);
  ASSERT_NE(create(sys.address()), nullptr);
  LoginResponse resp = login("admin", kPassword);
  ASSERT_EQ(+resp.response, LoginResponseOK);
  LoginResponse_Free(&resp);
  {
    AdminUIQueueManager* q = AdminUIQueueManager::instance();
    ESL_Guard g(q->lock());
    q->clear();
    q->set_last_id(0);
  }
  EXPECT_EQ(velmsim_post_log_event(*sys.sim, 5, 3, "disk almost full"), 1u);
  EXPECT_EQ(velmsim_post_log_event(*sys.sim, 5, 3, "disk almost full"), 1u);
  EXPECT_EQ(velmsim_post_log_event(*sys.sim, 6, 2, "fan failure"), 1u);
  EXPECT_EQ(velmsim_post_sysmon_changed(*sys.sim), 1u);
  ASSERT_TRUE(wait_for([&] { return host_.count(ADM_DLL_SYSMON_CHANGED) == 1; }));
  ASSERT_TRUE(wait_for([&] { return host_.count(ADM_DLL_SYSLOG_EVENT) == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(host_.count(ADM_DLL_SYSLOG_EVENT), 2u);
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard g(q->lock());
  ASSERT_EQ(q->size(), 2u);
  IPC_AdminUI::LogEventRecordUI* e = q->pop();
  EXPECT_EQ(+e->eventId, 5);
  EXPECT_STREQ(e->message, "disk almost full");
  IPC_AdminUI::LogEventRecordUI_Free_Clone(e);
  q->clear();
}

TEST_F(Login, NotReadySystemOfTheSameVersionGivesASystemControllerOnlyConnection) {
  System sys(0x7F00030Cu);
  ASSERT_TRUE(sys.sim->configure("app_status", "0"));
  ADM_SetUIType(1);
  ADM_SetUIMode(3);
  void* h = create(sys.address());
  ADM_SetUIType(-1);
  ADM_SetUIMode(0);
  // The manager stays for the host's emergency handling, without a tunnel.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(compatible_, 1);
  EXPECT_EQ(sc_only_, 1);
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
  EXPECT_TRUE(ConnectionManager::instance()->sc_only());
  EXPECT_EQ(ADM_GetSystemType(), 1);
  EXPECT_EQ(ADM_GetSystemMode(), 3);
  char text[64] = {};
  ADM_E2S_SystemType(2, text, sizeof text);
  EXPECT_STRNE(text, "");

  // The system comes up: the connection is restored over the system controller's holder.
  ASSERT_TRUE(sys.sim->configure("app_status", "9"));
  Assert_Reports asserts;
  unsigned char compatible = 1;
  EXPECT_TRUE(ADM_RestoreConnection(&compatible, false));
  EXPECT_TRUE(asserts.reports.empty()) << asserts.reports.front();
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
  EXPECT_FALSE(ConnectionManager::instance()->sc_only());
}

// A late notice about a tunnel that is already gone never drops the connection that replaced it;
// the notice about the current tunnel drops it.
TEST_F(Login, OnlyTheCurrentTunnelsLossDropsTheConnection) {
  System sys(0x7F00030Eu);
  ASSERT_NE(create(sys.address()), nullptr);
  const std::int32_t first = current_tunnel_id.load();
  ASSERT_GE(first, 0);
  ADM_ConnectionDie();
  EXPECT_EQ(current_tunnel_id.load(), -1);
  unsigned char compatible = 0;
  ASSERT_TRUE(ADM_RestoreConnection(&compatible, false));
  const std::int32_t second = current_tunnel_id.load();
  ASSERT_GE(second, 0);
  ASSERT_NE(second, first);
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);

  connectionMgrDisconnectCallback(first);
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);
  EXPECT_EQ(current_tunnel_id.load(), second);

  connectionMgrDisconnectCallback(second);
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 2u);
  EXPECT_EQ(current_tunnel_id.load(), -1);
  EXPECT_TRUE(reports().empty());
}

// The host's any-version mode: a system whose update service refuses this version is connected
// all the same, on creation and on every restore.
TEST_F(Login, AnyVersionConnectsWithoutTheUpdateCheck) {
  System sys(0x7F00030Fu);
  ASSERT_TRUE(sys.sim->configure("needs_update", "1"));
  ASSERT_NE(create(sys.address(), 1), nullptr);
  EXPECT_EQ(compatible_, 1);
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
  ADM_ConnectionDie();
  unsigned char compatible = 0;
  EXPECT_TRUE(ADM_RestoreConnection(&compatible, false));
  EXPECT_EQ(compatible, 1);
  EXPECT_TRUE(DMC_Admin_ConnectionTest());
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_RESTORED), 1u);

  // Without it, the same system is refused as incompatible.
  ADM_ConnectionDestroy(handle_);
  handle_ = nullptr;
  EXPECT_EQ(create(sys.address(), 0), nullptr);
  EXPECT_EQ(compatible_, 0);
  EXPECT_TRUE(reports().empty());
}

// The small model's version query: only while the connection is down, over a holder of its own
// that leaves no connection behind.
TEST_F(Login, WrenVersionQueryOnlyWithoutAConnection) {
  System sys(0x7F000310u);
  ASSERT_NE(create(sys.address()), nullptr);
  char version[32] = {};
  EXPECT_FALSE(ADM_RestoreUpdConnWren(version));
  EXPECT_STREQ(version, "");
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 0u);  // no holder was made

  ADM_ConnectionDie();
  ASSERT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 1u);
  EXPECT_TRUE(ADM_RestoreUpdConnWren(version));
  EXPECT_STREQ(version, "14.0.6");
  EXPECT_EQ(host_.count(ADM_DLL_XRPC_CONNECTION_LOST), 2u);
  EXPECT_FALSE(DMC_Admin_ConnectionTest());

  ASSERT_TRUE(sys.sim->configure("app_status", "0"));
  std::memset(version, 0, sizeof version);
  EXPECT_FALSE(ADM_RestoreUpdConnWren(version));
  EXPECT_STREQ(version, "14.0.6");  // the version is read whatever the status
  EXPECT_FALSE(DMC_Admin_ConnectionTest());
  EXPECT_TRUE(reports().empty());
}

// The library's "%pe" conversion: an endpoint record as address:port.
TEST(EndpointText, EndpointRecordsFormatAsAddressAndPort) {
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  ep.addr.version = 4;
  ep.addr.ip4 = 0x0A010203u;
  ep.port = 7100;
  char text[64];
  ESL_snprintf(text, sizeof text, "Registring server: %pe", &ep);
  EXPECT_STREQ(text, "Registring server: 10.1.2.3:7100");
}

TEST_F(Login, ServiceLoginTravelsEnciphered) {
  System sys(0x7F00030Du);
  ASSERT_NE(create(sys.address()), nullptr);
  IPC_DBMgr::TLoginChange change;
  IPC_DBMgr::TLoginChange_Construct(&change);
  change.login.login = strdup("cdr_reader");
  change.login.password = strdup("cdr-Secret-77");
  change.login.useLogin = true;
  change.type = IPC_DBMgr::ltCDR;
  DMC_ChangeLoginData(&change);
  EXPECT_TRUE(reports().empty());

  // The system holds the cipher texts only. The change carries login and password: whether the
  // account is used stays the system's own setting (off until set there).
  std::string stored_login, stored_password;
  bool use = true;
  ASSERT_TRUE(sys.sim->login().service_login(0, &stored_login, &stored_password, &use));
  EXPECT_FALSE(use);
  EXPECT_NE(stored_login, "cdr_reader");
  EXPECT_EQ(stored_password.find("cdr-Secret-77"), std::string::npos);
  ASSERT_TRUE(sys.sim->login().set_service_login(0, stored_login, stored_password, true));
  change.login.useLogin = false;
  DMC_ChangeLoginData(&change);
  ASSERT_TRUE(sys.sim->login().service_login(0, &stored_login, &stored_password, &use));
  EXPECT_TRUE(use);

  IPC_DBMgr::TLoginData data;
  IPC_DBMgr::TLoginData_Construct(&data);
  DMC_GetLoginData(&data, IPC_DBMgr::ltCDR);
  ASSERT_NE(data.login, nullptr);
  ASSERT_NE(data.password, nullptr);
  EXPECT_STREQ(data.login, "cdr_reader");
  EXPECT_STREQ(data.password, "cdr-Secret-77");
  EXPECT_TRUE(data.useLogin);
  IPC_DBMgr::TLoginData_Free(&data);

  // A refusal of the data manager reaches the host as a logical error with its text.
  change.type = static_cast<IPC_DBMgr::TLoginType>(5);
  DMC_ChangeLoginData(&change);
  IPC_DBMgr::TLoginChange_Free(&change);
  auto r = reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxLogical);
  EXPECT_EQ(r[0].text, "Invalid request");
  EXPECT_TRUE(DMC_Admin_ConnectionTest());

  // A password too long for its block is not sent, and the host hears of it.
  IPC_DBMgr::TLoginChange_Construct(&change);
  change.login.login = strdup("cdr_reader");
  const std::string long_password(200, 'p');
  change.login.password = strdup(long_password.c_str());
  change.login.useLogin = false;
  change.type = IPC_DBMgr::ltCDR;
  {
    Assert_Reports asserts;
    DMC_ChangeLoginData(&change);
    EXPECT_EQ(asserts.reports.size(), 1u);
  }
  IPC_DBMgr::TLoginChange_Free(&change);
  r = reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].text, "The login or password is too long");
  ASSERT_TRUE(sys.sim->login().service_login(0, &stored_login, &stored_password, &use));
  EXPECT_TRUE(use) << "the earlier login data must stay";

  // The logout notice reaches the data manager with its value.
  _NotifyLogout(0xABCD1234u);
  EXPECT_TRUE(wait_for([&] { return !sys.sim->login().logouts().empty(); }));
  EXPECT_EQ(sys.sim->login().logouts(), std::vector<std::uint32_t>{0xABCD1234u});
  EXPECT_EQ(reports().size(), 2u);
}

// A connection the library dropped and restored leaves no session of its old tunnel behind on
// the system: the next notification reaches the restored session only, without the system
// asking for a way back through the tunnel that has gone.
TEST_F(Login, ARestoredConnectionLeavesNoStaleSessionOnTheSystem) {
  System sys(0x7F000309u);
  ASSERT_NE(create(sys.address()), nullptr);
  LoginResponse resp = login("admin", kPassword);
  EXPECT_EQ(+resp.response, LoginResponseOK);
  LoginResponse_Free(&resp);
  const std::vector<std::string> before = sys.sim->login().sessions();
  ASSERT_EQ(before.size(), 1u);

  ADM_ConnectionDie();
  ASSERT_TRUE(wait_for([&] { return host_.count(ADM_DLL_XRPC_CONNECTION_LOST) == 1; }));
  // The system has let the old tunnel go.
  const std::string prefix = "reverse:handle:";
  ASSERT_TRUE(wait_for([&] { return !sys.sim->tunnel_of(std::atoi(before[0].c_str() + prefix.size())); }));
  unsigned char compatible = 0;
  ASSERT_TRUE(ADM_RestoreConnection(&compatible, false));
  resp = login("admin", kPassword);
  EXPECT_EQ(+resp.response, LoginResponseOK);
  LoginResponse_Free(&resp);

  struct Log {
    std::mutex lock;
    std::string text;
    static void sink(const char* line, void* context) {
      auto* l = static_cast<Log*>(context);
      std::lock_guard<std::mutex> g(l->lock);
      l->text += line;
    }
  } captured;
  velm::platform::Debug_Output_Sink previous = nullptr;
  void* previous_context = nullptr;
  velm::platform::set_debug_output_sink(&Log::sink, &captured, &previous, &previous_context);
  const std::size_t reached = velmsim_post_sysmon_changed(*sys.sim);
  velm::platform::set_debug_output_sink(previous, previous_context);
  const std::string log = captured.text;
  EXPECT_EQ(reached, 1u);
  EXPECT_EQ(log.find("Cannot find original handle"), std::string::npos) << log;
  EXPECT_EQ(sys.sim->login().sessions().size(), 1u);
  EXPECT_TRUE(wait_for([&] { return host_.count(ADM_DLL_SYSMON_CHANGED) == 1; }));
  for (const Report& r : reports()) ADD_FAILURE() << "reported: " << r.text;
}
