// velmsim under connection floods from other addresses: idle TCP connections and stalled TLS
// handshakes on the tunnel port, idle connections on the remote-call ports. A real
// administrator still connects, logs in and calls; stalled peers are dropped after the limits.
#include "TempFolder.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <cstring>
#include <filesystem>

#include "IPC_SC.h"
#include "ProcessUsage.h"
#include "AdminLoginSupport.h"
#include "SimProgram.h"
#include "WaitFor.h"
#include "sim/Sim_Acceptor.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"
#include "uilib/control/ControlExports.h"
#include "sim/Sim_Installer.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Stream.h"
#include "sim/Sim_UTC.h"

namespace {

constexpr const char* kPassword = "Fl00d-Test-Pw";

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;  // both ends of every connection live in this process
    setrlimit(RLIMIT_NOFILE, &r);
    ADLL_Init();
  }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

std::uint32_t addr(unsigned n) { return 0x7F001A00u | n; }  // 127.0.26.n

// A TCP connection from `source` to the system's port; -1 when it could not be made.
int connect_from(std::uint32_t source, std::uint32_t target, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(source);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  sa.sin_addr.s_addr = htonl(target);
  sa.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closed by the peer: a read that ends (0) or fails with a reset.
bool closed_by_peer(int fd) {
  char b;
  timeval tv{0, 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ssize_t n = ::recv(fd, &b, 1, 0);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

long rss_kb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct Fds {
  std::vector<int> fds;
  ~Fds() {
    for (int fd : fds) ::close(fd);
  }
};

struct System : Sim_Fixture {
  explicit System(Velmsim_Options o) : Sim_Fixture(with_password(std::move(o))) {}
  static Velmsim_Options with_password(Velmsim_Options o) {
    o.admin_password = kPassword;
    return o;
  }
};

// Logs in as the host would; true when the system accepted the administrator.
bool administrator_logs_in(const std::string& address) {
  void* h = connect_to_system(address);
  if (!h) return false;
  bool ok = admin_login("admin", kPassword) && DMC_Admin_ConnectionTest() && ADM_GetSystemType() >= 0;
  ADM_ConnectionDestroy(h);
  return ok;
}

}  // namespace

TEST(Flood, AdministratorGetsThroughIdleAndStalledPeers) {
  Velmsim_Options o;
  o.address = addr(1);
  System sys(o);
  long rss_before = rss_kb();

  Fds flood;
  // 500 idle connections on the tunnel port and on each remote-call port, from five addresses.
  for (std::uint16_t port : {VELMSIM_TUNNEL_PORT, VELMSIM_SC_PORT, VELMSIM_UPDATE_PORT, std::uint16_t(7121)})
    for (int i = 0; i < 500; ++i) {
      int fd = connect_from(addr(100 + i % 5), o.address, port);
      ASSERT_GE(fd, 0) << "port " << port << " connection " << i;
      flood.fds.push_back(fd);
    }
  // 100 handshakes that send their first message and stall.
  std::vector<std::unique_ptr<SSL_Socket>> stalled;
  for (int i = 0; i < 100; ++i) {
    int fd = connect_from(addr(110 + i % 5), o.address, VELMSIM_TUNNEL_PORT);
    ASSERT_GE(fd, 0);
    stalled.push_back(std::make_unique<SSL_Socket>(fd, false));
    // Waits for the answer, unless the system already closed a connection over the limit (an
    // end, or a reset when the hello was still unread: the socket layer's WSAECONNRESET); a
    // quick system may even finish the handshake, and the connection then idles as a tunnel.
    int r = stalled.back()->handshake();
    EXPECT_TRUE(r == -11 || r == -10057 || r == -int(WSAECONNRESET) || r == 1) << r;
  }

  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(administrator_logs_in(sys.address()));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  ::testing::Test::RecordProperty("login_ms_under_flood", std::to_string(ms));
  ::testing::Test::RecordProperty("rss_growth_kb", std::to_string(rss_kb() - rss_before));
  std::printf("login under flood: %lld ms; process memory grew by %ld kB\n", static_cast<long long>(ms),
              rss_kb() - rss_before);

  // Beyond the per-address limit the system closed the rest at once.
  const Sim_Tls_Acceptor* a = sys.sim->tunnel_acceptor();
  ASSERT_NE(a, nullptr);
  EXPECT_LE(a->in_progress(), 2 * 5 * o.limits.per_address);
  EXPECT_GT(a->refused(), 0u);
}

TEST(Flood, StalledPeersAreDroppedAfterTheLimits) {
  Velmsim_Options o;
  o.address = addr(2);
  // Limits short enough to watch them act, long enough for a real login on a loaded machine.
  o.limits.handshake_ms = 1000;
  o.limits.first_request_ms = 1000;
  System sys(o);

  int idle_tunnel = connect_from(addr(120), o.address, VELMSIM_TUNNEL_PORT);
  int stalled_fd = connect_from(addr(120), o.address, VELMSIM_TUNNEL_PORT);
  int idle_call = connect_from(addr(120), o.address, VELMSIM_SC_PORT);
  ASSERT_GE(idle_tunnel, 0);
  ASSERT_GE(stalled_fd, 0);
  ASSERT_GE(idle_call, 0);
  // A handshake that stops inside its first record: the system can neither finish nor fail it.
  // (A whole client hello may let a quick system finish the handshake, and the peer would then
  // idle as a tunnel instead.)
  const unsigned char partial[] = {0x16, 0x03, 0x01, 0x00, 0x64, 0x01, 0x00, 0x00, 0x60, 0x03, 0x01};
  ASSERT_EQ(::send(stalled_fd, partial, sizeof partial, MSG_NOSIGNAL), ssize_t(sizeof partial));

  auto eventually_closed = [](int fd) {
    for (int i = 0; i < 2000; ++i) {
      if (closed_by_peer(fd)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  EXPECT_TRUE(eventually_closed(idle_tunnel));
  EXPECT_TRUE(eventually_closed(stalled_fd));
  EXPECT_TRUE(eventually_closed(idle_call));
  EXPECT_GE(sys.sim->tunnel_acceptor()->timed_out(), 2u);
  EXPECT_EQ(sys.sim->tunnel_acceptor()->in_progress(), 0);
  ::close(idle_tunnel);
  ::close(stalled_fd);
  ::close(idle_call);
  // A peer within the limits still gets its tunnel. The short limits also apply to it: a login
  // that a loaded machine slowed past them is tried again.
  bool logged_in = false;
  for (int attempt = 0; attempt < 5 && !logged_in; ++attempt) logged_in = administrator_logs_in(sys.address());
  EXPECT_TRUE(logged_in);
}

TEST(Flood, PerAddressLimitLeavesOtherAddressesAlone) {
  Velmsim_Options o;
  o.address = addr(3);
  o.limits.per_address = 4;
  System sys(o);
  Fds held;
  for (int i = 0; i < 10; ++i) held.fds.push_back(connect_from(addr(130), o.address, VELMSIM_TUNNEL_PORT));
  // The connections over the limit are closed; the first four stay.
  int closed = 0;
  for (int i = 0; i < 400 && closed < 6; ++i) {
    closed = 0;
    for (int fd : held.fds) closed += closed_by_peer(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(closed, 6);
  EXPECT_EQ(sys.sim->tunnel_acceptor()->in_progress(), 4);
  EXPECT_TRUE(administrator_logs_in(sys.address()));
}

// ---- a crowd of addresses, and malformed tunnel frames (127.0.200.x to 127.0.204.x) -------------

namespace {

std::uint32_t crowd_addr(unsigned n) { return 0x7FC90000u + ((n / 250) << 8) + 1 + n % 250; }  // 127.0.201.1 on

// Until the peer ends the connection (true) or `ms` pass (false).
bool ended_within(SSL_Socket& tls, int fd, int ms) {
  timeval tv{0, 20000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char b[64];
  while (std::chrono::steady_clock::now() < until) {
    int r = tls.read(b, sizeof b);
    if (r == 0 || (r < 0 && r != -11)) return true;
  }
  return false;
}

}  // namespace

// 300 idle connections from 300 addresses: an administrator still logs in, with the default pool
// and with a pool smaller than the crowd (the oldest handshake makes room). The login's time is
// recorded, not asserted.
TEST(Flood, CrowdOfAddressesLeavesRoomForTheAdministrator) {
  for (int total : {Sim_Flood_Limits{}.total, 50}) {
    SCOPED_TRACE(total);
    Velmsim_Options o;
    o.address = 0x7FC80001u + unsigned(total == 50);  // 127.0.200.1 and .2
    o.limits.total = total;
    System sys(o);
    Fds crowd;
    for (unsigned i = 0; i < 300; ++i) {
      int fd = connect_from(crowd_addr(i), o.address, VELMSIM_TUNNEL_PORT);
      ASSERT_GE(fd, 0) << i;
      crowd.fds.push_back(fd);
    }
    // The crowd fills the handshake pool (or all 300 are taken into it; on a slow machine the first
    // may already have run out of handshake time) before the login.
    const Sim_Tls_Acceptor* pool = sys.sim->tunnel_acceptor();
    EXPECT_TRUE(wait_for([&] { return pool->in_progress() + int(pool->timed_out()) >= std::min(300, total); }));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(administrator_logs_in(sys.address()));
    ::testing::Test::RecordProperty(total == 50 ? "login_ms_small_pool" : "login_ms_default_pool",
                                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - t0)
                                                       .count()));
    EXPECT_LE(sys.sim->tunnel_acceptor()->in_progress(), total);
  }
}

// Each malformed frame ends the tunnel, whether or not more bytes follow; a valid HELLO keeps it.
TEST(Flood, MalformedTunnelFramesEndTheTunnel) {
  Velmsim_Options o;
  o.address = 0x7FC80003u;  // 127.0.200.3
  System sys(o);
  using Bytes = std::vector<unsigned char>;
  const Bytes hello = {0x00, 0x10, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0};
  const auto after_hello = [&](const Bytes& frame) {
    Bytes b = hello;
    b.insert(b.end(), frame.begin(), frame.end());
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    bool ends;
  } cases[] = {
      {"length 2", {0x00, 0x02, 0x00, 0x00}, true},
      {"length 0", {0x00, 0x00, 0x00, 0x00}, true},
      {"unknown type 14", {0x00, 0x04, 0x00, 0x0E}, true},
      {"channel open before HELLO", {0x00, 0x08, 0x00, 0x03, 0, 0, 0, 1}, true},
      {"request type 7", {0x00, 0x08, 0x00, 0x00, 0, 0, 0, 7}, true},
      {"HELLO whose name runs past the frame", {0x00, 0x0C, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x10}, true},
      {"length 4129, header only", {0x10, 0x21, 0x00, 0x00}, true},
      {"channel end of file after HELLO", [&] {
         Bytes b = hello;
         b.insert(b.end(), {0x00, 0x08, 0x00, 0x09, 0, 0, 0, 1});
         return b;
       }(), true},
      {"request type 2", {0x00, 0x08, 0x00, 0x00, 0, 0, 0, 2}, true},
      // Types that are never accepted, after a HELLO.
      {"request success after HELLO", after_hello({0x00, 0x04, 0x00, 0x01}), true},
      {"extended data after HELLO", after_hello({0x00, 0x08, 0x00, 0x08, 0, 0, 0, 1}), true},
      {"channel request after HELLO", after_hello({0x00, 0x04, 0x00, 0x0B}), true},
      {"channel failure after HELLO", after_hello({0x00, 0x04, 0x00, 0x0D}), true},
      // The largest frame: a HELLO of 4,128 bytes whose name fills the body.
      {"HELLO of 4128 bytes", [] {
         Bytes b = {0x10, 0x20, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x10, 0x14};
         b.resize(4128, 'h');
         return b;
       }(), false},
      {"HELLO alone", hello, false},
      {"HELLO and a heartbeat", [&] {
         Bytes b = hello;
         b.insert(b.end(), {0x00, 0x08, 0x00, 0x00, 0, 0, 0, 1});
         return b;
       }(), false},
  };
  unsigned n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connect_from(0x7FCB0001u + n++, o.address, VELMSIM_TUNNEL_PORT);  // 127.0.203.x
    ASSERT_GE(fd, 0);
    SSL_Socket tls(fd, false);
    int r = -11;
    for (int i = 0; i < 2000 && r == -11; ++i) {
      r = tls.handshake();
      if (r == -11) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(r, 1);
    ASSERT_EQ(tls.write(c.bytes.data(), std::uint32_t(c.bytes.size())), int(c.bytes.size()));
    // An ending tunnel is waited for generously (a loaded machine); one that stays is watched for
    // a while.
    EXPECT_EQ(ended_within(tls, fd, c.ends ? 10000 : 300), c.ends);
  }
  EXPECT_TRUE(administrator_logs_in(sys.address()));
}

// The remote-call ports close a connection on a malformed record: junk, a record larger than the
// limit (in non-final fragments or one last fragment), as they answer a well-formed call.
TEST(Flood, RemoteCallPortsCloseOnMalformedRecords) {
  Velmsim_Options o;
  o.address = 0x7FC80004u;  // 127.0.200.4
  o.limits.max_record = 1u << 20;
  System sys(o);
  using Bytes = std::vector<unsigned char>;
  auto be32 = [](Bytes& b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // A request (xid 7, type REQUEST) for module 60, which no port serves: answered, not fatal.
  auto request = [&](std::uint32_t mark) {
    Bytes b;
    be32(b, mark);
    be32(b, 7);
    be32(b, 0);
    be32(b, 60u << 24);
    return b;
  };
  unsigned n = 0;
  for (std::uint16_t port : {VELMSIM_SC_PORT, VELMSIM_UPDATE_PORT, std::uint16_t(7121)}) {
    SCOPED_TRACE(port);
    auto open = [&] {
      int fd = connect_from(0x7FCC0001u + n++, o.address, port);  // 127.0.204.x
      timeval tv{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      timeval send_tv{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_tv, sizeof send_tv);
      return fd;
    };
    auto ends = [](int fd) {
      char b[256];
      for (;;) {
        ssize_t r = ::recv(fd, b, sizeof b, 0);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
        if (r < 0) return false;  // a second of silence: still open
      }
    };
    {
      // A well-formed call is answered and the connection stays.
      int fd = open();
      Bytes b = request(RM_LAST_FRAGMENT | 12);
      ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
      char answer[64];
      EXPECT_GT(::recv(fd, answer, sizeof answer, 0), 0);
      EXPECT_FALSE(ends(fd));
      ::close(fd);
    }
    {
      const char junk[] = "GET / HTTP/1.0\r\n\r\n";
      int fd = open();
      ASSERT_GT(::send(fd, junk, sizeof junk - 1, MSG_NOSIGNAL), 0);
      EXPECT_TRUE(ends(fd));
      ::close(fd);
    }
    {
      // A record marked as 16 MiB: refused before any answer.
      int fd = open();
      Bytes b = request(RM_LAST_FRAGMENT | 0xFFFFFF);
      ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
      EXPECT_TRUE(ends(fd));
      ::close(fd);
    }
    {
      // Non-final fragments of 64 KiB: the connection ends long before 256 MiB. What the client
      // gets out before the reset also fills the kernel's buffers on both ends, which grow to tens
      // of MiB on loopback; the bound leaves room for them.
      int fd = open();
      Bytes fragment;
      be32(fragment, 0x10000);
      fragment.resize(4 + 0x10000, 0);
      std::size_t sent = 0;
      while (sent < (256u << 20)) {
        ssize_t r = ::send(fd, fragment.data(), fragment.size(), MSG_NOSIGNAL);
        if (r <= 0) break;
        sent += std::size_t(r);
      }
      EXPECT_LT(sent, std::size_t(64u << 20));
      ::close(fd);
    }
  }
}

// ---- hostile peers against the velmsim program ----------------------------------------------------

namespace {


// Finished TLS handshakes on the tunnel port, each followed by a HELLO; the sockets stay open.
// They are made sixteen at a time, so that every handshake finishes within the system's limit.
std::vector<std::unique_ptr<SSL_Socket>> tunnels_from(unsigned first_address, int count, std::uint32_t target) {
  static const unsigned char hello[] = {0x00, 0x10, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0};
  std::vector<std::unique_ptr<SSL_Socket>> done;
  for (int batch = 0; batch < count; batch += 16) {
    std::vector<std::unique_ptr<SSL_Socket>> out;
    std::vector<int> state;  // -11 while the handshake runs
    for (int i = batch; i < std::min(count, batch + 16); ++i) {
      const int fd = connect_from(0x7F1B0000u + ((first_address + unsigned(i) / 8) << 8) + 1 + unsigned(i) % 8,
                                  target, VELMSIM_TUNNEL_PORT);
      if (fd < 0) continue;
      out.push_back(std::make_unique<SSL_Socket>(fd, false));
      state.push_back(-11);
    }
    for (int round = 0; round < 2000; ++round) {
      bool waiting = false;
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (state[i] != -11) continue;
        state[i] = out[i]->handshake();
        if (state[i] == 1) out[i]->write(hello, sizeof hello);
        waiting |= state[i] == -11;
      }
      if (!waiting) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < out.size(); ++i)
      if (state[i] == 1) done.push_back(std::move(out[i]));
  }
  return done;
}

}  // namespace

// The velmsim program under a 1,024-descriptor limit: 300 tunnels that finish their handshake and
// idle, 300 that keep sending heartbeats, and 1,000 junk connections on each remote-call port,
// from many addresses. A real administrator still logs in through the library, and once the
// crowd has gone the program's threads and descriptors come back to where they were.
TEST(Flood, HostilePeersUnderADescriptorLimit) {
#if defined(__SANITIZE_THREAD__)
  // Under the race detector's slowdown, shedding the crowd one accepted connection at a time
  // outlasts the library's deadlines; the other builds run the case.
  GTEST_SKIP() << "a crowd of 4,600 peers is beyond the race detector's pace";
#endif
  std::string folder_template = TempTemplate("velm-hostile-XXXXXX");
  char* folder = folder_template.data();
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string state = std::string(folder) + "/hostile.sqlite";
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove_all(path); }
  } remove{folder};
  const std::uint32_t system = 0x7F001AC8u;  // 127.0.26.200
  Program sim({"--address", "127.0.26.200", "--state", state, "--admin-password", kPassword});
  ASSERT_TRUE(sim.wait_output("ready")) << sim.output();
  const rlimit limit{1024, 1024};
  ASSERT_EQ(::prlimit(sim.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  // The program's reports go on being read, so that a full pipe never holds it up.
  std::atomic<bool> draining{true};
  std::thread drain([&] {
    while (draining.load()) sim.wait_output("\x01", 100);
  });
  struct Join {
    std::atomic<bool>& flag;
    std::thread& thread;
    ~Join() {
      flag.store(false);
      thread.join();
    }
  } join_drain{draining, drain};
  // Started and served once: what a system that has seen its administrator holds.
  ASSERT_TRUE(administrator_logs_in("127.0.26.200"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Usage before = usage_of(sim.pid());

  // The highest use seen while the crowd is there.
  Usage flooded = usage_of(sim.pid());
  std::mutex flooded_lock;
  auto sample = [&] {
    const Usage u = usage_of(sim.pid());
    std::lock_guard<std::mutex> g(flooded_lock);
    flooded = {std::max(flooded.threads, u.threads), std::max(flooded.descriptors, u.descriptors),
               std::max(flooded.rss_kb, u.rss_kb)};
  };
  Fds junk;
  for (std::uint16_t port : {VELMSIM_SC_PORT, VELMSIM_UPDATE_PORT, std::uint16_t(7121)})
    for (unsigned i = 0; i < 1000; ++i) {
      const int fd = connect_from(0x7F1C0000u + ((i / 10) << 8) + 1 + i % 10, system, port);  // 127.28.x.y
      if (fd >= 0) junk.fds.push_back(fd);
    }
  sample();
  auto idle = tunnels_from(0, 300, system);
  auto chatty = tunnels_from(40, 300, system);
  std::printf("hostile peers: %zu junk connections, %zu + %zu tunnels\n", junk.fds.size(), idle.size(), chatty.size());
  // The chatty ones send a heartbeat every second while the administrator logs in.
  std::atomic<bool> stop{false};
  std::thread heartbeats([&] {
    static const unsigned char beat[] = {0x00, 0x08, 0x00, 0x00, 0, 0, 0, 1};
    while (!stop.load()) {
      for (auto& t : chatty) t->write(beat, sizeof beat);
      for (int i = 0; i < 10 && !stop.load(); ++i) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  const bool logged_in = administrator_logs_in("127.0.26.200");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  stop.store(true);
  heartbeats.join();
  EXPECT_TRUE(logged_in);
  // The program held its bounds under the crowd.
  EXPECT_LT(flooded.descriptors, 1024);
  EXPECT_LT(flooded.threads, 4 * 2 * Sim_Flood_Limits{}.port_connections + 64);
  ::testing::Test::RecordProperty("login_ms_under_hostile_peers", std::to_string(ms));
  std::printf("hostile peers: login %lld ms; threads %ld -> %ld, descriptors %ld -> %ld, memory %ld -> %ld kB\n",
              static_cast<long long>(ms), before.threads, flooded.threads, before.descriptors, flooded.descriptors,
              before.rss_kb, flooded.rss_kb);

  idle.clear();
  chatty.clear();
  for (int fd : junk.fds) ::close(fd);
  junk.fds.clear();
  // Once the crowd has gone, threads and descriptors return (within 10 %, the login's own
  // connections may still be closing).
  Usage after{};
  for (int i = 0; i < 300; ++i) {
    after = usage_of(sim.pid());
    if (after.threads <= before.threads * 11 / 10 + 1 && after.descriptors <= before.descriptors * 11 / 10 + 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LE(after.threads, before.threads * 11 / 10 + 1) << before.threads;
  EXPECT_LE(after.descriptors, before.descriptors * 11 / 10 + 1) << before.descriptors;
  std::printf("after the crowd: threads %ld, descriptors %ld, memory %ld kB\n", after.threads, after.descriptors,
              after.rss_kb);
  ::testing::Test::RecordProperty("rss_kb_before", std::to_string(before.rss_kb));
  ::testing::Test::RecordProperty("rss_kb_after", std::to_string(after.rss_kb));
  // And the system still serves.
  EXPECT_TRUE(administrator_logs_in("127.0.26.200"));
}

// A request whose bytes trickle in (each one resetting the silence limit) is cut off once it has
// taken longer than the request limit: the connection ends long before the record is complete.
TEST(Flood, ATricklingRequestIsCutOff) {
  Velmsim_Options o;
  o.address = 0x7FC80005u;  // 127.0.200.5
  o.limits.request_ms = 300;
  o.limits.first_request_ms = 5000;
  System sys(o);
  const int fd = connect_from(0x7FCD0001u, o.address, VELMSIM_SC_PORT);  // 127.0.205.1
  ASSERT_GE(fd, 0);
  // A record mark of 100 bytes, then one byte every 50 ms: 5 s to finish it.
  const unsigned char mark[] = {0x80, 0x00, 0x00, 0x64};
  ASSERT_EQ(::send(fd, mark, sizeof mark, MSG_NOSIGNAL), ssize_t(sizeof mark));
  int sent = 0;
  for (; sent < 100; ++sent) {
    const unsigned char b = 0;
    if (::send(fd, &b, 1, MSG_NOSIGNAL) != 1 || closed_by_peer(fd)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(sent, 100);
  ::close(fd);
  EXPECT_TRUE(administrator_logs_in(sys.address()));
}

// velmsim's --idle-limit-ms: a remote-call connection that never sends a whole request (nothing
// at all, or a request begun and left unfinished) is closed after the limit; one that has made a
// call is an established session and stays open however long it is silent, answering its next
// call on the same socket. The established connection's silence starts before the others
// connect, so it would be the first to go under an idle rule.
TEST(Flood, AnEstablishedConnectionOutlivesTheIdleLimit) {
  std::string folder_template = TempTemplate("velm-idle-XXXXXX");
  char* folder = folder_template.data();
  ASSERT_NE(::mkdtemp(folder), nullptr);
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove_all(path); }
  } remove{folder};
  const std::uint32_t system = 0x7F001AC9u;  // 127.0.26.201
  Program sim({"--address", "127.0.26.201", "--state", std::string(folder) + "/idle.sqlite", "--admin-password",
               kPassword, "--idle-limit-ms", "1500"});
  ASSERT_TRUE(sim.wait_output("ready")) << sim.output();

  XRPC_LX_TCP_Client_Connection session(t_ip_endpoint(system, VELMSIM_SC_PORT), 0, 0, 20000);
  IPC_SC::System_Management_client_stub sc(&session);
  const int type = int(sc.GetSystemType(-1));

  struct Peer {
    const char* what;
    std::vector<unsigned char> sent;
  };
  const Peer peers[] = {
      {"sends nothing", {}},
      // A record mark of 100 bytes and 3 of them.
      {"leaves its request unfinished", {0x80, 0x00, 0x00, 0x64, 0, 0, 0}},
  };
  Fds held;
  for (const Peer& p : peers) {
    const int fd = connect_from(addr(140), system, VELMSIM_SC_PORT);
    ASSERT_GE(fd, 0) << p.what;
    held.fds.push_back(fd);
    if (!p.sent.empty())
      ASSERT_EQ(::send(fd, p.sent.data(), p.sent.size(), MSG_NOSIGNAL), ssize_t(p.sent.size())) << p.what;
  }
  for (std::size_t i = 0; i < held.fds.size(); ++i) {
    bool closed = false;
    for (int n = 0; n < 4000 && !closed; ++n) {
      closed = closed_by_peer(held.fds[i]);
      if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(closed) << peers[i].what;
  }
  try {
    EXPECT_EQ(int(sc.GetSystemType(-1)), type);
  } catch (const XRPC_Error& e) {
    ADD_FAILURE() << "the established connection was closed: " << e.what();
  }
}

// 32 silent connections from two addresses, one of them the library's own, on each remote-call
// port: the system controller, update and UI-test ports close them after their short
// first-request wait, and the library's own call from the crowded address then gets through. The
// installer's connection, opened before the crowd and silent until its first package, is kept.
TEST(Flood, SilentCrowdOnTheRemoteCallPortsGoesAfterTheFirstRequestWait) {
  Velmsim_Options o;
  o.address = addr(30);
  System sys(o);
  RPM_Start(sys.address().c_str());
  const int installer_idle = connect_from(0x7F000001u, o.address, VELMSIM_INSTALLER_PORT);
  ASSERT_GE(installer_idle, 0);

  char version[32] = {};
  std::int32_t type = -1;
  unsigned char alive = 0;
  Fds crowd;
  for (std::uint16_t port : {VELMSIM_SC_PORT, VELMSIM_UPDATE_PORT, std::uint16_t(7121)})
    for (std::uint32_t from : {0x7F000001u, addr(150)})  // the library connects from 127.0.0.1
      for (int i = 0; i < o.limits.per_address; ++i) {
        const int fd = connect_from(from, o.address, port);
        ASSERT_GE(fd, 0) << port;
        crowd.fds.push_back(fd);
      }
  // Every one of them is closed by the system within the wait (not after two minutes), and the
  // call is answered.
  EXPECT_TRUE(wait_for(
      [&] {
        for (int fd : crowd.fds)
          if (!closed_by_peer(fd)) return false;
        return true;
      },
      60000));
  EXPECT_TRUE(wait_for([&] { return ADM_ConnectAndGetParams(sys.address().c_str(), version, &type, &alive); }, 60000));
  EXPECT_EQ(alive, 1);

  // The installer's wait is the long one: both its connections are still open and serve a package.
  EXPECT_FALSE(closed_by_peer(installer_idle));
  ::close(installer_idle);
  const std::string package = TempTemplate("velm-flood-") + std::to_string(::getpid()) + ".rpm";
  { std::ofstream(package, std::ios::binary) << "package"; }
  RPM_Send(package.c_str(), nullptr, nullptr);
  const std::string name = std::filesystem::path(package).filename().string();
  EXPECT_TRUE(std::filesystem::exists(sys.sim->installer().folder() + "/" + name));
  RPM_Finish();
  std::filesystem::remove(package);
}

TEST(Flood, IdleLimitOptionIsDocumentedAndChecked) {
  {
    Program help({"--help"});
    EXPECT_EQ(help.exit_code(10000), 0);
    EXPECT_TRUE(help.wait_output("  --idle-limit-ms N  ", 2000)) << help.output();
  }
  for (const char* bad : {"0", "-5", "12x", "99999999999"}) {
    Program sim({"--address", "127.0.26.202", "--idle-limit-ms", bad});
    EXPECT_EQ(sim.exit_code(10000), 2) << bad;
    EXPECT_TRUE(sim.wait_output("--idle-limit-ms wants", 2000)) << bad << ": " << sim.output();
  }
}

// A tunnel listener that runs out of descriptors while its reserve cannot be reopened: it neither
// spins on the readable listener nor leaves the waiting peer hanging once a descriptor is free.
// The listener runs in a process of its own (this binary started again), whose descriptor table
// can be filled without disturbing this one.
namespace {

constexpr const char* kListenerChildFd = "VELM_FLOOD_LISTENER_REPORT_FD";
constexpr std::uint16_t kListenerPort = 21443;

// The child's part: reports once it listens, then the processor time of a second spent without a
// descriptor, written before its listener closes.
void listener_child(int report) {
  Sim_Flood_Limits limits;
  // Once with descriptors to spare, so that the sanitizers' first look at its types (which needs
  // descriptors of its own) is behind it.
  { Sim_Tls_Acceptor warm(addr(211), kListenerPort, nullptr, 5000, limits); }
  const rlimit few{256, 256};
  if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(5);
  // Every descriptor taken but the three the listener itself needs: its reserve cannot be opened.
  std::vector<int> filler;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
  for (int i = 0; i < 3 && !filler.empty(); ++i) {
    ::close(filler.back());
    filler.pop_back();
  }
  if (filler.empty()) ::_exit(6);
  {
    Sim_Tls_Acceptor acceptor(addr(211), kListenerPort, nullptr, 5000, limits);
    const char ready = 'r';
    if (::write(report, &ready, 1) != 1) ::_exit(2);
    ::usleep(300 * 1000);  // the peer connects meanwhile
    auto cpu = [] {
      rusage u{};
      ::getrusage(RUSAGE_SELF, &u);
      return std::int64_t(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
             (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
    };
    const std::int64_t before = cpu();
    ::usleep(1000 * 1000);
    const std::int64_t cpu_ms = cpu() - before;
    // One descriptor free again: the waiting peer is refused.
    ::close(filler.back());
    filler.pop_back();
    ::usleep(1500 * 1000);
    if (::write(report, &cpu_ms, sizeof cpu_ms) != sizeof cpu_ms) ::_exit(4);
  }
  ::_exit(0);
}

// Started again with the variable set, this binary is the child and nothing else.
const bool listener_child_checked = [] {
  if (const char* fd = std::getenv(kListenerChildFd)) listener_child(std::atoi(fd));
  return true;
}();

}  // namespace

TEST(Flood, AListenerWithoutASpareDescriptorWaitsAndRecovers) {
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], 100);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(kListenerChildFd) + "=100");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, self, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  ASSERT_EQ(spawned, 0);
  struct Reap {
    pid_t pid;
    int status = -1;
    ~Reap() {
      if (status == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
    }
  } reap{child};
  char ready = 0;
  ASSERT_EQ(::read(report[0], &ready, 1), 1);
  const int peer = connect_from(addr(212), addr(211), kListenerPort);
  ASSERT_GE(peer, 0);
  // The listener cannot take the peer while the child has no descriptor; it is closed once one
  // is free, before the child reports and closes its listener.
  pollfd p[2] = {{peer, POLLIN, 0}, {report[0], POLLIN, 0}};
  const bool closed = ::poll(p, 2, 10000) >= 1 && (p[0].revents & POLLIN) && !(p[1].revents & POLLIN) &&
                      closed_by_peer(peer);
  std::int64_t cpu_ms = -1;
  EXPECT_EQ(::read(report[0], &cpu_ms, sizeof cpu_ms), ssize_t(sizeof cpu_ms));
  // The child ends by itself (a listener thread that never stops would hold it up).
  pid_t ended = 0;
  for (int i = 0; i < 200 && ended == 0; ++i) {
    int status = 0;
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) reap.status = status;
    else ::usleep(50 * 1000);
  }
  ::close(report[0]);
  ::close(peer);
  ASSERT_EQ(ended, child) << "the listener did not stop";
  EXPECT_TRUE(WIFEXITED(reap.status) && WEXITSTATUS(reap.status) == 0) << reap.status;
  EXPECT_TRUE(closed) << "the waiting peer was never refused";
  // A second of waiting without a descriptor: a listener polled again at once uses about all of it.
  EXPECT_GE(cpu_ms, 0);
  EXPECT_LT(cpu_ms, 400) << "the listener spun while out of descriptors";
}
