// The library's road to a system, end to end against velmsim on loopback: application
// connections through the TLS tunnel, calls the system opens towards the library, the loss of
// the system mid-call, and the local socket proxy to the system's database port.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "IPC_DBMgr.h"
#include "IPC_LogServer.h"
#include "IPC_SC.h"
#include "IPC_UI_Update.h"
#include "IPC_UpdateAgent_Interfaces.h"
#include "SimTestSupport.h"
#include "UpcallFixture.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Updater.h"
#include "sim/Velmsim.h"
#include "velmnet/Pipe2VelmN_Proxy.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/WinVelmNConnection.h"
#include "velmnet/XRPC_LFTP_VelmN_Server.h"
#include "xrpc/XRPC_Error.h"
#include "ScopedEnv.h"

namespace {

std::mutex g_lock;
std::vector<std::int32_t> g_disconnected;
std::vector<std::int32_t> g_posted;
std::atomic<int> g_upcall_kind{0};

void on_disconnect(std::int32_t id) {
  std::lock_guard<std::mutex> g(g_lock);
  g_disconnected.push_back(id);
}
bool disconnected(std::int32_t id) {
  std::lock_guard<std::mutex> g(g_lock);
  for (auto i : g_disconnected)
    if (i == id) return true;
  return false;
}

// What the library serves on the channels the system opens.
class Notify_Servant : public Upc::Notify {
 public:
  xrpc_int32_t Echo(xrpc_int32_t v) override {
    g_upcall_kind = int(xrpc_upcall_context()->kind);
    return v + 1;
  }
  void Post(xrpc_int32_t) override {}
  void release() override { delete this; }
};

}  // namespace

// Posted values are recorded through the generated signature's argument type.
namespace {
class Recording_Servant : public Notify_Servant {
 public:
  void Post(xrpc_int32_t v) override {
    std::lock_guard<std::mutex> g(g_lock);
    g_posted.push_back(std::int32_t(v));
  }
};
XRPC_Interface* make_recording(XRPC_Server_Context*) { return new Recording_Servant; }

// The library side: its tunnel server with the upcall server, and one connection manager.
struct Library {
  XRPC_Module_Def def{};
  std::unique_ptr<XRPC_LFTP_VelmN_Server> upcall;
  std::unique_ptr<VelmN_Server> server;
  std::unique_ptr<WinVelmN_ConnectionManager> mgr;

  explicit Library(std::uint32_t address, bool assume_ready = false) {
    Upc::NotifyModule_factories f;
    f.Notify = make_recording;
    Upc::NotifyModule_module_def(&def, f);
    upcall.reset(XRPC_LFTP_VelmN_Server::create(2, 100, &def, nullptr));
    server = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, upcall.get(), nullptr, 60000, 250000);
    mgr = std::make_unique<WinVelmN_ConnectionManager>(VelmN_Peer_Address{address, 0}, assume_ready);
  }
  ~Library() {
    mgr.reset();
    server.reset();
    upcall.reset();
  }
};

class StackTest : public ::testing::Test {
 protected:
  void start_sim(unsigned n, Velmsim_Options o = {}) {
    o.address = loopback(n);
    if (!o.system_type) o.system_type = 7;
    o.state_file = dir.path + "/state.sqlite";
    sim = std::make_unique<Velmsim>(o);
    sim->start();
  }
  void TearDown() override {
    lib.reset();
    sim.reset();
    EXPECT_EQ(VelmN_Handle_ID_Factory::instance().in_use(), 0u);
  }
  Temp_Dir dir;
  std::unique_ptr<Velmsim> sim;
  std::unique_ptr<Library> lib;
};

constexpr int kSystemType = 7;  // VELM_KITE

void call_app(WinVelmN_ConnectionManager& m, int app) {
  XRPC_Client_Connection* c = m.get_connection(app);
  switch (app) {
    case AT_SC: {
      IPC_SC::System_Management_client_stub s(c);
      ASSERT_EQ(int(s.GetSystemType(-1)), kSystemType);
      break;
    }
    case AT_DATAMANAGER: {
      IPC_DBMgr::Admin_client_stub s(c);
      s.Ping();
      break;
    }
    case AT_FILE_MANAGER: {
      IPC_UI_Update::UI_Update_client_stub s(c);
      IPC_UI_Update::t_client_version v{};
      char text[] = "9.9.9";
      v.version = text;
      ASSERT_TRUE(s.CheckClientVersion(&v));
      break;
    }
  }
}

TEST_F(StackTest, ThreeApplicationsFromEightThreadsShareOneChannelEach) {
  Velmsim_Options o;
  o.system_type = kSystemType;
  start_sim(41, o);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);
  ASSERT_TRUE(lib->mgr->is_connected());
  EXPECT_EQ(lib->mgr->app_table_status(), 9);

  const int apps[3] = {AT_SC, AT_DATAMANAGER, AT_FILE_MANAGER};
  constexpr int kThreads = 8, kRounds = 25;
  std::barrier start(kThreads);
  std::mutex seen_lock;
  std::set<XRPC_Client_Connection*> seen[3];
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();  // every thread asks for its first application at once
      for (int r = 0; r < kRounds; ++r) {
        int k = (t + r) % 3;
        try {
          XRPC_Client_Connection* c = lib->mgr->get_connection(apps[k]);
          {
            std::lock_guard<std::mutex> g(seen_lock);
            seen[k].insert(c);
          }
          call_app(*lib->mgr, apps[k]);
        } catch (const ESL_Exception& e) {
          ADD_FAILURE() << e.what();
          ++failures;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  for (auto& s : seen) EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(sim->app_channels(), 3u);  // one channel per application, whoever came first
  EXPECT_EQ(sim->model().calls(IPC_SC::System_Management::call_GetSystemType) +
                sim->model().calls(IPC_DBMgr::Admin::call_Ping) +
                sim->model().calls(IPC_UI_Update::UI_Update::call_CheckClientVersion),
            std::uint64_t(kThreads * kRounds));

  // Flushing lets every channel go.
  lib->mgr->flush();
  EXPECT_FALSE(lib->mgr->is_connected());
  EXPECT_TRUE(wait_for([&] { return sim->app_channels() == 0; }));
}

TEST_F(StackTest, ApplicationTableCarriesTheSystemAddress) {
  start_sim(42);
  lib = std::make_unique<Library>(sim->address());
  EXPECT_FALSE(lib->mgr->is_connected());
  lib->mgr->make_connection(on_disconnect);
  VelmN_Peer_Address ep;
  std::int32_t status;
  lib->mgr->app_item(17, ep, status);
  EXPECT_EQ(ep.address, sim->address());
  EXPECT_EQ(ep.port, 7117);
  EXPECT_EQ(status, 9);
  VelmN_Peer_Address local;
  ASSERT_TRUE(lib->mgr->local_endpoint(local));
  EXPECT_EQ(local.address >> 24, 127u);
  EXPECT_NE(local.port, 0);
  lib->mgr->flush();
  EXPECT_FALSE(lib->mgr->local_endpoint(local));

  lib.reset();

  // Without asking the system controller, every application is assumed at 7100 + index.
  Library assumed(sim->address(), true);
  assumed.mgr->make_connection(on_disconnect);
  assumed.mgr->app_item(17, ep, status);
  EXPECT_EQ(ep.address, sim->address());
  EXPECT_EQ(ep.port, 7117);
  EXPECT_EQ(assumed.mgr->app_table_status(), 9);
  EXPECT_EQ(sim->model().calls(IPC_SC::Application_Management::call_GetAppStatusList), 1u);
  call_app(*assumed.mgr, AT_FILE_MANAGER);
}

TEST_F(StackTest, ConnectFailures) {
  struct Case {
    const char* name;
    std::int32_t app_status;
    bool sim_running;
    const char* where;
  };
  const Case cases[] = {
      {"not ready", 8, true, "WinVelmN_ConnectionManager::make_connection: Not Ready"},
      {"unreachable", 9, false, "WinVelmN_ConnectionManager::make_connection: XRPC_LX_TCP_Client_Connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Velmsim_Options o;
    o.app_status = c.app_status;
    start_sim(43, o);
    if (!c.sim_running) sim->stop();
    Library l(sim->address());
    try {
      l.mgr->make_connection(on_disconnect);
      ADD_FAILURE() << "connected";
    } catch (const XRPC_Communication_Error& e) {
      EXPECT_STREQ(e.where(), c.where);
    }
    EXPECT_FALSE(l.mgr->is_connected());
    VelmN_Peer_Address local;
    EXPECT_FALSE(l.mgr->local_endpoint(local));  // no direct connection is left
    sim.reset();
  }
}

TEST_F(StackTest, CallsOpenedByTheSystemReachTheLibrary) {
  start_sim(44);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);
  call_app(*lib->mgr, AT_DATAMANAGER);  // the tunnel is up and has spoken both ways
  auto conn = sim->open_channel("adminui:unknown_user;app:AT_ADMIN_UI");
  auto conn2 = sim->open_channel("adminui:unknown_user;app:AT_ADMIN_UI");
  {
  Upc::Notify_client_stub notify(conn.get());
  EXPECT_EQ(notify.Echo(41), 42);  // two-way
  EXPECT_EQ(g_upcall_kind.load(), int(XRPC_UPCALL_CHANNEL));
  for (int i = 0; i < 20; ++i) notify.Post(i);  // one-way, in order
  EXPECT_EQ(notify.Echo(1), 2);                 // the one-way calls ran before this reply
  {
    std::lock_guard<std::mutex> g(g_lock);
    ASSERT_EQ(g_posted.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g_posted[i], i);
    g_posted.clear();
  }
  // Two channels at once, served by the two workers.
  Upc::Notify_client_stub notify2(conn2.get());
  std::thread t([&] {
    for (int i = 0; i < 50; ++i) EXPECT_EQ(notify2.Echo(i), i + 1);
  });
  for (int i = 0; i < 50; ++i) EXPECT_EQ(notify.Echo(i), i + 1);
  t.join();
  EXPECT_EQ(lib->upcall->client_count(), 2u);
  }
  conn.reset();
  conn2.reset();
  EXPECT_TRUE(wait_for([&] { return lib->upcall->client_count() == 0; }));
}

TEST_F(StackTest, LosingTheSystemMidCallFailsTheCallAndReportsTheDisconnect) {
  start_sim(45);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);
  std::int32_t tunnel = lib->mgr->tunnel_id();
  call_app(*lib->mgr, AT_DATAMANAGER);
  sim->model().add_fault({IPC_DBMgr::Admin::call_Ping, SF_SILENCE, 0});

  std::atomic<bool> failed{false};
  std::thread caller([&] {
    try {
      call_app(*lib->mgr, AT_DATAMANAGER);
    } catch (const XRPC_Communication_Error&) {
      failed = true;
    }
  });
  ASSERT_TRUE(wait_for([&] { return sim->model().held() == 1; }));
  sim->stop();  // the system goes away while the call waits for its reply
  caller.join();
  EXPECT_TRUE(failed.load());
  EXPECT_TRUE(wait_for([&] { return disconnected(tunnel); }));
  EXPECT_TRUE(wait_for([&] { return !lib->mgr->is_connected(); }));

  // The broken connection answers at once without touching its channel.
  VelmN_IValidation* v = lib->mgr->validation(AT_DATAMANAGER);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->is_valid());
  try {
    call_app(*lib->mgr, AT_DATAMANAGER);
    ADD_FAILURE() << "call on a broken connection succeeded";
  } catch (const XRPC_Communication_Error& e) {
    EXPECT_NE(std::string(e.where()).find("XRPC_VelmN_Socket_Adapter::"), std::string::npos);
  }

  // The system comes back: a new connection works.
  sim->model().clear_faults();
  sim->start();
  lib->mgr->reconnect(on_disconnect);
  EXPECT_TRUE(lib->mgr->is_connected());
  EXPECT_NE(lib->mgr->tunnel_id(), tunnel);
  call_app(*lib->mgr, AT_DATAMANAGER);
  call_app(*lib->mgr, AT_SC);
}

// A one-way call is handed to the tunnel and the connection is dropped at once, as a program
// does before the system restarts: the call still reaches the system, also when the tunnel's
// writer had not written it yet when the drop came.
TEST_F(StackTest, AOneWayCallRightBeforeTheDropReachesTheSystem) {
  start_sim(40);
  std::atomic<bool> held{false};
  lib = std::make_unique<Library>(sim->address());
  lib->server->set_output_hold(&held);
  for (bool hold_writer : {false, true}) {
    SCOPED_TRACE(hold_writer ? "writer held" : "writer free");
    const std::uint32_t before = sim->updater().ui_ready_count();
    lib->mgr->make_connection(on_disconnect);
    const std::int32_t tunnel = lib->mgr->tunnel_id();
    call_app(*lib->mgr, AT_FILE_MANAGER);  // the channel is open
    held = hold_writer;
    {
      IPC_UpdateAgent::UpdateAgentServer_client_stub agent(lib->mgr->get_connection(AT_FILE_MANAGER));
      agent.UpdateUI_Ready();
    }
    lib->mgr->flush();
    // The drop has been carried out: the tunnel is nobody's any more.
    EXPECT_FALSE(lib->server->handle_exists_safe(tunnel));
    held = false;
    EXPECT_TRUE(wait_for([&] { return sim->updater().ui_ready_count() == before + 1; }))
        << "confirmations " << sim->updater().ui_ready_count() << " (before " << before << ")";
    // The tunnel goes once the system has ended the connection.
    EXPECT_TRUE(wait_for([&] { return disconnected(tunnel); }));
  }
  lib.reset();  // before the flag goes
}

TEST_F(StackTest, RefusedChannelsAndChosenErrorReplies) {
  start_sim(46);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);

  sim->configure("faults", "error:0x00060019=3");
  try {
    call_app(*lib->mgr, AT_SC);
    ADD_FAILURE() << "no error reply";
  } catch (const XRPC_Selector_Error& e) {
    EXPECT_EQ(e.status(), 3);
  }
  // An error reply leaves the connection usable.
  IPC_SC::Application_Management_client_stub am(lib->mgr->get_connection(AT_SC));
  IPC_SC::t_app_status_list l{};
  am.GetAppStatusList(&l);
  EXPECT_EQ(int(l.status), 9);
  sim->configure("faults", "");

  ASSERT_TRUE(sim->configure("refuse_channels", "1"));
  EXPECT_THROW(call_app(*lib->mgr, AT_DATAMANAGER), XRPC_Communication_Error);
  EXPECT_THROW(call_app(*lib->mgr, AT_DATAMANAGER), XRPC_Communication_Error);  // stays broken
  EXPECT_TRUE(lib->mgr->is_connected());  // the tunnel itself is fine
  ASSERT_TRUE(sim->configure("refuse_channels", "0"));
  lib->mgr->reset_connection(AT_DATAMANAGER);
  call_app(*lib->mgr, AT_DATAMANAGER);
  EXPECT_FALSE(sim->configure("refuse_channels", "maybe"));
  EXPECT_FALSE(sim->configure("no_such_setting", "1"));
}

// ---- local socket proxy to the database port -------------------------------------------------

// Echoes every connection on a loopback port until stopped; a sink keeps what it receives instead.
class Echo_Server {
 public:
  explicit Echo_Server(std::uint32_t address, bool sink = false) : sink_(sink) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { run(); });
  }
  ~Echo_Server() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // Sink: the bytes of the connections that ended, in the order they ended.
  std::vector<std::string> finished() {
    std::lock_guard<std::mutex> g(lock_);
    return finished_;
  }

 private:
  void run() {
    std::vector<std::thread> conns;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      conns.emplace_back([c, this] {
        char b[4096];
        std::string got;
        while (!stop_) {
          pollfd q{c, POLLIN, 0};
          if (::poll(&q, 1, 50) <= 0) continue;
          ssize_t n = ::recv(c, b, sizeof b, 0);
          if (n <= 0) {
            if (n == 0 && sink_) {
              std::lock_guard<std::mutex> g(lock_);
              finished_.push_back(std::move(got));
            }
            break;
          }
          if (sink_)
            got.append(b, std::size_t(n));
          else if (::send(c, b, n, MSG_NOSIGNAL) != n)
            break;
        }
        ::close(c);
      });
    }
    for (auto& t : conns) t.join();
  }
  int fd_;
  std::uint16_t port_ = 0;
  const bool sink_;
  std::mutex lock_;
  std::vector<std::string> finished_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int connect_unix(const std::string& path) {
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

// Reads exactly n bytes within the time limit.
std::string read_n(int fd, std::size_t n, int ms = 5000) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < n && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char b[65536];
    ssize_t r = ::recv(fd, b, std::min(sizeof b, n - out.size()), 0);
    if (r <= 0) break;
    out.append(b, r);
  }
  return out;
}

// True when the peer closed the socket within the time limit.
bool closed_within(int fd, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char b[256];
    ssize_t r = ::recv(fd, b, sizeof b, 0);
    if (r == 0 || (r < 0 && errno != EAGAIN)) return true;
  }
  return false;
}

TEST_F(StackTest, PipeProxyCarriesTwoClientsAndDropsThemWithTheTunnel) {
  std::optional<ScopedEnv> runtime_env;
  runtime_env.emplace("XDG_RUNTIME_DIR", dir.path);
  Echo_Server echo(loopback(47));
  Velmsim_Options o;
  o.db_endpoint = "127.0.0.47:" + std::to_string(echo.port());
  start_sim(47, o);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);
  call_app(*lib->mgr, AT_SC);

  std::unique_ptr<PipeVelmN_Proxy> proxy(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy127.0.0.47"));
  struct stat st{};
  ASSERT_EQ(::stat((dir.path + "/velm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(proxy->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  int a = connect_unix(proxy->path());
  int b = connect_unix(proxy->path());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Bigger than one channel window, so flow control takes part.
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < big.size()) {
      ssize_t w = ::send(a, big.data() + off, big.size() - off, MSG_NOSIGNAL);
      if (w <= 0) break;
      off += std::size_t(w);
    }
  });
  ASSERT_EQ(::send(b, "second", 6, MSG_NOSIGNAL), 6);
  EXPECT_EQ(read_n(b, 6), "second");
  EXPECT_EQ(read_n(a, big.size(), 20000), big);
  writer.join();
  EXPECT_EQ(proxy->client_count(), 2u);

  // The first client leaves; the second still gets its data.
  ::close(a);
  ASSERT_TRUE(wait_for([&] { return proxy->client_count() == 1; }));
  ASSERT_EQ(::send(b, "again", 5, MSG_NOSIGNAL), 5);
  EXPECT_EQ(read_n(b, 5), "again");
  int c = connect_unix(proxy->path());
  ASSERT_GE(c, 0);
  ASSERT_EQ(::send(c, "third", 5, MSG_NOSIGNAL), 5);
  EXPECT_EQ(read_n(c, 5), "third");

  // The tunnel goes down: both clients are disconnected at once.
  sim->stop();
  EXPECT_TRUE(closed_within(b, 5000));
  EXPECT_TRUE(closed_within(c, 5000));
  ::close(b);
  ::close(c);
  EXPECT_TRUE(wait_for([&] { return proxy->client_count() == 0; }));
  // Without a tunnel a new client is disconnected at once.
  ASSERT_TRUE(wait_for([&] { return !lib->mgr->is_connected(); }));
  int d = connect_unix(proxy->path());
  ASSERT_GE(d, 0);
  EXPECT_TRUE(closed_within(d, 5000));
  ::close(d);
  pipe2velmn_proxy_close(proxy.release());
  EXPECT_NE(::access((dir.path + "/velm/admproxy127.0.0.47").c_str(), F_OK), 0);
  runtime_env.reset();
}

// A client that writes many windows' worth and closes at once: every byte reaches the database
// port, in order, before the channel closes.
TEST_F(StackTest, PipeProxyPassesOnAllOfAnUploadWhoseClientClosedAtOnce) {
  std::optional<ScopedEnv> runtime_env;
  runtime_env.emplace("XDG_RUNTIME_DIR", dir.path);
  Echo_Server sink(loopback(49), true);
  Velmsim_Options o;
  o.db_endpoint = "127.0.0.49:" + std::to_string(sink.port());
  start_sim(49, o);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);
  std::unique_ptr<PipeVelmN_Proxy> proxy(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy127.0.0.49"));
  std::string upload(10 * 1024 * 1024, '\0');
  std::uint32_t x = 12345;
  for (char& c : upload) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  const int a = connect_unix(proxy->path());
  ASSERT_GE(a, 0);
  std::size_t off = 0;
  while (off < upload.size()) {
    const ssize_t w = ::send(a, upload.data() + off, upload.size() - off, MSG_NOSIGNAL);
    ASSERT_GT(w, 0);
    off += std::size_t(w);
  }
  ::close(a);
  ASSERT_TRUE(wait_for([&] { return !sink.finished().empty(); }, 60000));
  const std::string got = sink.finished().front();
  EXPECT_EQ(got.size(), upload.size());
  std::size_t same = 0;
  while (same < got.size() && same < upload.size() && got[same] == upload[same]) ++same;
  EXPECT_TRUE(got == upload) << "the upload arrived changed from byte " << same;
  EXPECT_TRUE(wait_for([&] { return proxy->client_count() == 0; }));
  pipe2velmn_proxy_close(proxy.release());
  runtime_env.reset();
}

TEST_F(StackTest, PipeProxyClosedWithClientsConnected) {
  std::optional<ScopedEnv> runtime_env;
  runtime_env.emplace("XDG_RUNTIME_DIR", dir.path);
  Echo_Server echo(loopback(48));
  Velmsim_Options o;
  o.db_endpoint = "127.0.0.48:" + std::to_string(echo.port());
  start_sim(48, o);
  lib = std::make_unique<Library>(sim->address());
  lib->mgr->make_connection(on_disconnect);
  PipeVelmN_Proxy* proxy = pipe2velmn_proxy_create("velm:0;port:3306", "admproxy127.0.0.48");
  int a = connect_unix(proxy->path());
  ASSERT_EQ(::send(a, "ping", 4, MSG_NOSIGNAL), 4);
  EXPECT_EQ(read_n(a, 4), "ping");
  EXPECT_EQ(sim->db_links(), 1u);
  pipe2velmn_proxy_close(proxy);
  EXPECT_TRUE(closed_within(a, 5000));
  ::close(a);
  EXPECT_TRUE(wait_for([&] { return sim->db_links() == 0; }));
  EXPECT_THROW(pipe2velmn_proxy_create("velm:0;port:3306", "../escape"), ESL_Exception);
  EXPECT_EQ(pipe2velmn_proxy_try_create("velm:0;port:3306", ""), nullptr);
  runtime_env.reset();
}

// A reply array with no elements holds no block: the server frees its reply after sending it,
// and the release routine's check refuses a block with a count of 0.
TEST_F(StackTest, EmptyReplyArraysHoldNoBlock) {
  start_sim(49);
  IPC_LogServer::LogEventArray events;
  IPC_LogServer::LogEventArray_Construct(&events);
  sim->log_server().events(1 << 30, (1 << 30) + 5, &events);
  // Copied out: the record is packed.
  const auto len = events.events.len;
  const void* val = events.events.val;
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(val, nullptr);
  IPC_LogServer::LogEventArray_Free(&events);
}

}  // namespace
