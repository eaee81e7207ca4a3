#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "esl/ESL_Object_Manager.h"
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "esl/ESL_Thread.h"
#include "platform/Platform.h"
#include "esl/ESL_Thread_Manager.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Mem_Local.h"
#include "VelmN_Messages.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Server_Base.h"
#include "velmnet/VelmN_TCP_Local.h"
#include "velmnet/VelmN_Tunnel.h"
#include "TunnelTestPeer.h"

namespace {

using namespace tunnel_test;
constexpr std::uint32_t LOOPBACK = 0x7F000001;

std::atomic<std::uint32_t> g_offset{0};
std::uint32_t test_clock() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<std::uint32_t>(ms) + g_offset.load();
}

std::mutex g_notify_lock;
std::vector<std::int32_t> g_notified;
// Name and OS id of the ESL_Thread each notification ran on ("" outside one).
std::vector<std::pair<std::string, std::uint32_t>> g_notify_threads;
void on_disconnect(std::int32_t id) {
  ESL_Thread* t = ESL_Thread_Manager::exists() ? ESL_Thread_Manager::instance().current_thread() : nullptr;
  std::lock_guard<std::mutex> g(g_notify_lock);
  g_notified.push_back(id);
  g_notify_threads.emplace_back(t ? t->name() : "", t ? t->id() : 0u);
}

// Names the OS knows for this process's threads (cut to 15 characters).
std::vector<std::string> os_thread_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(e.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}
std::size_t os_threads_named(const std::string& name) {
  const auto names = os_thread_names();
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}
bool notified(std::int32_t id) {
  std::lock_guard<std::mutex> g(g_notify_lock);
  for (auto i : g_notified)
    if (i == id) return true;
  return false;
}


class TunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ssl_socket_init();
    velmn_set_tick_source(test_clock);
    g_offset = 0;
  }
  void TearDown() override {
    velmn_notify_shutdown();
    velmn_set_tick_source(nullptr);
    EXPECT_EQ(VelmN_Handle_ID_Factory::instance().in_use(), 0u);
    EXPECT_EQ(mem_chunk_policy::current(), nullptr);
  }
};

struct Pair {
  Collector upcall;
  std::unique_ptr<VelmN_Server> sys;
  std::unique_ptr<VelmN_Server> lib;
  std::int32_t tunnel = -1;
  std::uint16_t port = 0;

  void start() {
    sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
    sys->set_bind_address(LOOPBACK);
    ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
    lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
    tunnel = lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, port}, 30000, on_disconnect);
    ASSERT_GE(tunnel, 0);
  }
  void stop() {
    lib.reset();
    sys.reset();
  }
};

TEST_F(TunnelTest, ChannelCarriesBytesBothWays) {
  Pair p;
  p.start();
  VelmN_socket* c = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &c), 0);
  ASSERT_NE(c, nullptr);
  c->send("hello", 5);
  VelmN_socket* s = p.upcall.take();
  ASSERT_NE(s, nullptr);
  char buf[16] = {};
  s->recv_exact(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  s->send("world!", 6);
  c->recv_exact(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "world!");
  VelmN_Peer_Address ep;
  EXPECT_EQ(p.lib->get_peer_endpoint_safe(p.tunnel, &ep), 0);
  EXPECT_EQ(ep.port, p.port);
  // The peer closing its end makes the local reader fail.
  s->destroy();
  EXPECT_THROW(c->recv(buf, 1), VelmN_Socket_Error);
  c->destroy();
  p.stop();
  EXPECT_TRUE(wait_for([&] { return notified(p.tunnel); }));
}

TEST_F(TunnelTest, UnknownTunnelAndRefusedChannel) {
  Pair p;
  p.start();
  VelmN_socket* c = nullptr;
  EXPECT_EQ(p.lib->open_velmn_socket_safe("no-buffer;velm:9;app:AT_ADMIN_UI", &c), -10057);
  EXPECT_EQ(c, nullptr);
  ASSERT_GE(p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_DATAMANAGER", &c), 0);
  char b;
  EXPECT_THROW(c->recv(&b, 1), VelmN_Socket_Error);
  c->destroy();
  p.stop();
}

TEST_F(TunnelTest, FiftyChannelsOfOneMebibyte) {
  Pair p;
  p.start();
  constexpr int N = 50;
  constexpr std::size_t SIZE = 1 << 20;
  std::vector<std::array<unsigned char, 32>> expected(N), got(N);
  std::vector<std::thread> threads;
  for (int i = 0; i < N; ++i) {
    threads.emplace_back([&, i] {
     try {
      VelmN_socket* c = nullptr;
      if (p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &c) < 0) return;
      std::mt19937 rng(i);
      std::vector<unsigned char> data(SIZE);
      for (auto& b : data) b = static_cast<unsigned char>(rng());
      SHA256(data.data(), data.size(), expected[i].data());
      std::uint32_t idx = htonl(i);
      c->send(&idx, 4);
      std::size_t off = 0;
      while (off < SIZE) {
        std::size_t n = std::min<std::size_t>(SIZE - off, 1 + rng() % 20000);
        c->send(data.data() + off, static_cast<std::uint32_t>(n));
        off += n;
      }
      char ack;
      c->recv_exact(&ack, 1);
      c->destroy();
     } catch (const ESL_Exception& e) {
      ADD_FAILURE() << "writer " << i << ": " << e.what();
     }
    });
  }
  std::vector<std::thread> readers;
  for (int i = 0; i < N; ++i) {
    VelmN_socket* s = p.upcall.take();
    ASSERT_NE(s, nullptr);
    readers.emplace_back([&, s] {
     try {
      std::uint32_t idx;
      s->recv_exact(&idx, 4);
      idx = ntohl(idx);
      std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
      EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
      std::vector<unsigned char> buf(7000);
      std::size_t left = SIZE;
      while (left) {
        std::uint32_t n = s->recv(buf.data(), static_cast<std::uint32_t>(std::min(left, buf.size())));
        EVP_DigestUpdate(ctx.get(), buf.data(), n);
        left -= n;
      }
      if (idx < N) EVP_DigestFinal_ex(ctx.get(), got[idx].data(), nullptr);
      // Bytes not yet read go with the channel: the writer closes only once it has the ack. It
      // may close before this send returns, which then reports the channel gone.
      try {
        s->send("k", 1);
        char end;
        EXPECT_THROW(s->recv(&end, 1), VelmN_Socket_Error);
      } catch (const VelmN_Socket_Error&) {
      }
      s->destroy();
     } catch (const ESL_Exception& e) {
      ADD_FAILURE() << "reader: " << e.what();
     }
    });
  }
  for (auto& t : threads) t.join();
  for (auto& t : readers) t.join();
  for (int i = 0; i < N; ++i) EXPECT_EQ(expected[i], got[i]) << "channel " << i;
  p.stop();
}

TEST_F(TunnelTest, IdleTunnelUsesNoCpu) {
  Pair p;
  p.start();
  VelmN_socket* c = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &c), 0);
  c->send("x", 1);
  VelmN_socket* s = p.upcall.take();
  ASSERT_NE(s, nullptr);
  char b;
  s->recv_exact(&b, 1);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  getrusage(RUSAGE_SELF, &after);
  auto cpu = [](const rusage& r) {
    return r.ru_utime.tv_sec * 1e6 + r.ru_utime.tv_usec + r.ru_stime.tv_sec * 1e6 + r.ru_stime.tv_usec;
  };
  EXPECT_LT(cpu(after) - cpu(before), 500000.0);
  s->destroy();
  c->destroy();
  p.stop();
}


TEST_F(TunnelTest, HelloHeartbeatAndSilenceRule) {
  Raw_Peer peer;
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  std::int32_t id = -1;
  std::thread connector([&] { id = lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, peer.port}, 30000, on_disconnect); });
  peer.accept();
  connector.join();
  ASSERT_GE(id, 0);
  // HELLO with the client name.
  ASSERT_TRUE(peer.read_until(4));
  std::uint32_t len = velmn_get_u16(peer.in.data());
  ASSERT_TRUE(peer.read_until(len));
  t_msg_global_request hello{};
  velmn_decode_body(peer.in.data() + 4, len - 4, xdr_t_msg_global_request, &hello);
  EXPECT_EQ(hello.request_type, TL_GREQUEST_HELLO);
  EXPECT_STREQ(hello.my_hop, "adminui:unknown_user");
  t_msg_global_request_Free(&hello);
  peer.in.erase(peer.in.begin(), peer.in.begin() + len);
  // Silent peer: no heartbeat from this side however long.
  g_offset += 6000;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(peer.read_until(1, 10000));
  // The peer speaks once; then 5 s of silence make this side send a heartbeat.
  unsigned char hb[] = {0, 8, 0, 0, 0, 0, 0, 1};
  peer.write(hb, sizeof hb);
  ASSERT_TRUE(wait_for([&] { return lib->pending_count() == 0; }));
  g_offset += 6000;
  ASSERT_TRUE(peer.read_until(8));
  EXPECT_EQ(std::vector<unsigned char>(peer.in.begin(), peer.in.begin() + 8),
            std::vector<unsigned char>(hb, hb + 8));
  EXPECT_TRUE(lib->handle_exists_safe(id));
  // A second tunnel, without a silence limit; its peer speaks once too.
  Raw_Peer quiet;
  std::int32_t forever = -1;
  std::thread second([&] { forever = lib->new_VelmN_tunnel_safe("velm:1", {LOOPBACK, quiet.port}, -1, on_disconnect); });
  quiet.accept();
  second.join();
  ASSERT_GE(forever, 0);
  ASSERT_TRUE(quiet.read_until(4));
  quiet.write(hb, sizeof hb);
  ASSERT_TRUE(wait_for([&] { return lib->pending_count() == 0; }));
  // 30 s without input close the tunnel; the one without a limit stays, however long the silence.
  g_offset += 31000;
  EXPECT_TRUE(wait_for([&] { return notified(id); }));
  EXPECT_FALSE(lib->handle_exists_safe(id));
  EXPECT_TRUE(lib->handle_exists_safe(forever));
  g_offset += 1000000;
  const std::uint64_t passes = lib->pass_count();
  ASSERT_TRUE(wait_for([&] { return lib->pass_count() >= passes + 2; }));
  EXPECT_TRUE(lib->handle_exists_safe(forever));
  EXPECT_FALSE(notified(forever));
  lib.reset();
}

// A close asked for while the peer has not spoken yet closes the tunnel at once: nothing is left
// pending for heartbeats to keep alive, and the loss is reported with that tunnel's id.
// The two server threads and each lost tunnel's notification run as named ESL_Threads known to
// the thread manager.
TEST_F(TunnelTest, LibraryThreadsAreNamedEslThreads) {
  const std::int32_t before = ESL_Thread_Manager::instance().thread_count();
  const std::size_t srv_before = os_threads_named("VelmN_Srv");
  const std::size_t hs_before = os_threads_named("VelmN_Handshake");
  {
    std::lock_guard<std::mutex> g(g_notify_lock);
    g_notify_threads.clear();
  }
  Pair a, b;
  a.start();
  b.start();
  // Four servers, each with its handshake server.
  EXPECT_TRUE(wait_for([&] { return ESL_Thread_Manager::instance().thread_count() >= before + 8; }));
  EXPECT_EQ(os_threads_named("VelmN_Srv"), srv_before + 4);
  EXPECT_EQ(os_threads_named("VelmN_Handshake"), hs_before + 4);

  a.lib->close_handle_safe(a.tunnel);
  b.lib->close_handle_safe(b.tunnel);
  ASSERT_TRUE(wait_for([&] { return notified(a.tunnel) && notified(b.tunnel); }));
  {
    std::lock_guard<std::mutex> g(g_notify_lock);
    ASSERT_EQ(g_notify_threads.size(), 2u);
    EXPECT_EQ(g_notify_threads[0].first, "t_disconnect_notify");
    EXPECT_EQ(g_notify_threads[1].first, "t_disconnect_notify");
    EXPECT_NE(g_notify_threads[0].second, g_notify_threads[1].second);  // one thread per tunnel
  }
  a.stop();
  b.stop();
  velmn_notify_shutdown();
  EXPECT_EQ(ESL_Thread_Manager::instance().thread_count(), before);
  EXPECT_EQ(os_threads_named("VelmN_Srv"), srv_before);
}

TEST_F(TunnelTest, CloseDuringTheHandshakeClosesTheTunnel) {
  Raw_Peer peer;
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  std::int32_t id = -1;
  std::thread connector([&] { id = lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, peer.port}, 30000, on_disconnect); });
  peer.accept();
  connector.join();
  ASSERT_GE(id, 0);
  EXPECT_EQ(lib->pending_count(), 1u);
  lib->close_handle_safe(id);
  EXPECT_TRUE(wait_for([&] { return notified(id); }));
  EXPECT_EQ(lib->pending_count(), 0u);
  EXPECT_FALSE(lib->handle_exists_safe(id));
  // The peer's late hello changes nothing.
  unsigned char hb[] = {0, 8, 0, 0, 0, 0, 0, 1};
  peer.write(hb, sizeof hb);
  EXPECT_EQ(lib->pending_count(), 0u);
  EXPECT_FALSE(lib->handle_exists_safe(id));
  lib.reset();
}

// A request that fails with something other than the library's exceptions still answers its
// caller, and the server goes on serving.
namespace {
class Throwing_Handle : public VelmN_handle {
 public:
  Throwing_Handle() : VelmN_handle(T_Mem_Local) {}
  VelmN_local* owner() override { return nullptr; }
  bool is_valid() override { throw std::runtime_error("broken handle"); }
};
}  // namespace

TEST_F(TunnelTest, AFailingRequestStillAnswersItsCaller) {
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  auto* h = new Throwing_Handle;
  std::atomic<int> result{0};
  std::thread caller([&] { result = lib->add_handle_safe(h, false) ? 1 : -1; });
  const bool answered = wait_for([&] { return result.load() != 0; });
  if (!answered) {
    caller.detach();  // left waiting for ever: the fault this guards against
    FAIL() << "add_handle_safe never returned";
  }
  caller.join();
  EXPECT_EQ(result.load(), -1);
  EXPECT_FALSE(lib->handle_exists_safe(h->id()));
  h->release();
  lib.reset();
}

// The tunnel server takes its time quantum from section "Net" of config.ini beside the program.
TEST_F(TunnelTest, TimeQuantumComesFromConfigIniBesideTheProgram) {
  const std::string exe = velm::platform::executable_path();
  const std::string path = exe.substr(0, exe.rfind('/') + 1) + "config.ini";
  ASSERT_FALSE(std::filesystem::exists(path)) << path;
  struct Restore {
    std::string path;
    ~Restore() {
      std::filesystem::remove(path);
      time_quantum.store(5);
    }
  } restore{path};
  {
    std::ofstream f(path);
    f << "[Other]\nVelmNTimeQuantum=40\n[Net]\nVelmNTimeQuantum=7\n";
  }
  time_quantum.store(5);
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  EXPECT_EQ(time_quantum.load(), 7);
  lib.reset();
  // Without the file, or without the key in "Net", the quantum stays as it was.
  {
    std::ofstream f(path);
    f << "[Net]\nOther=3\n";
  }
  time_quantum.store(5);
  lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  EXPECT_EQ(time_quantum.load(), 5);
  lib.reset();
}

// Malformed and out-of-order input: each closes the tunnel.
TEST_F(TunnelTest, MalformedFramesCloseTheTunnel) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"length 4129", {0x10, 0x21, 0, 7}, false},
      {"length below header", {0, 2, 0, 0}, false},
      {"type 14", {0, 8, 0, 14, 0, 0, 0, 0}, false},
      {"channel eof", {0, 8, 0, 9, 0, 0, 0, 1}, false},
      {"request success", {0, 4, 0, 1}, false},
      {"open before hello", {0, 8, 0, 3, 0, 0, 0, 1}, true},
      {"bad global request", {0, 8, 0, 0, 0, 0, 0, 2}, false},
      {"short confirm", {0, 8, 0, 4, 0, 0, 0, 1}, false},
  };
  mem_chunk_policy* policy = mem_chunk_policy::acquire();
  for (const Case& c : cases) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ::close(sv[1]);
    auto* t = new VelmN_tunnel(sv[0], c.accepted ? "" : "peer", -1, nullptr);
    EXPECT_EQ(t->inject_input(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), -10057)
        << c.name;
    t->close();
    t->release();
  }
  policy->release();
}

TEST_F(TunnelTest, SplitAndCoalescedFrames) {
  mem_chunk_policy* policy = mem_chunk_policy::acquire();
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  auto* t = new VelmN_tunnel(sv[0], "", -1, nullptr);
  std::vector<unsigned char> stream = {0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0};
  unsigned char hb[] = {0, 8, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 3; ++i) stream.insert(stream.end(), hb, hb + 8);
  // Byte by byte: HELLO is processed once its last byte arrives.
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(t->inject_input(&stream[i], 1), 0);
  EXPECT_EQ(t->state(), VelmN_tunnel::waiting_hello);
  EXPECT_EQ(t->inject_input(&stream[15], 1), 16);
  EXPECT_EQ(t->state(), VelmN_tunnel::active);
  EXPECT_EQ(t->tunnel_name(), "abc");
  // Three heartbeats in one read.
  EXPECT_EQ(t->inject_input(&stream[16], 24), 8);
  t->close();
  t->release();
  ::close(sv[1]);
  policy->release();
}

}  // namespace

namespace {
class Esl_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
const auto* const esl_env = ::testing::AddGlobalTestEnvironment(new Esl_Environment);
}  // namespace

namespace {

template <class R>
R decode(const std::vector<unsigned char>& f, xdrproc_t proc) {
  R r{};
  velmn_decode_body(f.data() + 4, static_cast<std::uint32_t>(f.size() - 4), proc, &r);
  return r;
}

// The bare peer reads the end of the stream within ms (bytes before it are an error).
bool peer_reads_the_end(Raw_Peer& peer, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    unsigned char buf[64];
    int n = peer.tls->read(buf, sizeof buf);
    if (n > 0) return false;
    if (n != -11) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A library tunnel to the bare peer with an open channel (the peer's number 77); the peer
// granted a whole window.
struct Closing_Tunnel {
  std::atomic<bool> held{false};
  Peer_Tunnel pt;
  VelmN_socket* end = nullptr;

  void open() {
    ASSERT_NO_FATAL_FAILURE(pt.start(nullptr, &held));
    ASSERT_GE(pt.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_FILEMANAGER", &end), 0);
    ASSERT_EQ(type_of(pt.peer.frame()), TL_MSG_CHANNEL_OPEN);
    t_msg_channel_open_confirm conf{1, 77, 32768, 4128};
    pt.peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
    auto* local = dynamic_cast<VelmN_local*>(end);
    ASSERT_TRUE(wait_for([&] { return local->wait_over(true); }));
  }
  std::int32_t tunnels() const { return pt.lib->stats()->tunnels.load(); }
  ~Closing_Tunnel() { pt.lib.reset(); }
};

// The owner closes the tunnel right after the last bytes of a channel: the frames queued by
// then (the bytes, the channel's close) still go out, also when the tunnel's writer had not
// written them yet; the peer reads them before the end of the stream, and the tunnel stays
// until the peer ends the connection too (closing with input unread would reset it).
TEST_F(TunnelTest, OwnerCloseWritesTheQueuedFramesAndWaitsForThePeersEnd) {
  for (bool hold_writer : {false, true}) {
    SCOPED_TRACE(hold_writer ? "writer held" : "writer free");
    Closing_Tunnel c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    c.held = hold_writer;
    c.end->send("last call", 9);
    c.end->destroy();
    c.end = nullptr;
    c.pt.lib->close_handle_safe(c.pt.id);
    EXPECT_FALSE(c.pt.lib->handle_exists_safe(c.pt.id));  // carried out: nobody's handle now
    c.held = false;
    auto data = c.pt.peer.frame();
    ASSERT_EQ(type_of(data), TL_MSG_CHANNEL_DATA);
    EXPECT_EQ(decode<t_msg_channel_data>(data, xdr_t_msg_channel_data).recipient_channel, 77u);
    EXPECT_EQ(std::string(data.begin() + 8, data.end()), "last call");
    auto close = c.pt.peer.frame();
    ASSERT_EQ(type_of(close), TL_MSG_CHANNEL_CLOSE);
    EXPECT_EQ(decode<t_msg_channel_close>(close, xdr_t_msg_channel_close).recipient_channel, 77u);
    EXPECT_TRUE(peer_reads_the_end(c.pt.peer));
    EXPECT_EQ(c.tunnels(), 1);
    // What the peer still sends is read and dropped; its end ends the tunnel.
    t_msg_channel_close echo{1};
    c.pt.peer.send(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &echo);
    ::shutdown(c.pt.peer.tls->fd(), SHUT_WR);
    EXPECT_TRUE(wait_for([&] { return c.tunnels() == 0; }));
  }
}

// A peer that never ends the connection keeps the closed tunnel only until the time limit.
TEST_F(TunnelTest, OwnerCloseEndsAtTheLimitWhenThePeerStaysSilent) {
  Closing_Tunnel c;
  ASSERT_NO_FATAL_FAILURE(c.open());
  c.pt.lib->close_handle_safe(c.pt.id);
  EXPECT_EQ(type_of(c.pt.peer.frame()), TL_MSG_CHANNEL_CLOSE);  // the end's channel
  EXPECT_TRUE(peer_reads_the_end(c.pt.peer));
  EXPECT_EQ(c.tunnels(), 1);
  g_offset += VELMN_CLOSE_DRAIN_MS;
  EXPECT_TRUE(wait_for([&] { return c.tunnels() == 0; }));
  c.end->destroy();
  c.end = nullptr;
}

// A peer that sends more than the window it was granted: every byte still reaches the end's
// user, in order, and the tunnel stays.
TEST_F(TunnelTest, BytesBeyondTheGrantedWindowStillReachTheUser) {
  Closing_Tunnel c;
  ASSERT_NO_FATAL_FAILURE(c.open());
  std::string sent;
  for (int i = 0; i < 12; ++i) {  // 48000 bytes, no window adjust waited for
    std::vector<unsigned char> d(8 + 4000);
    velmn_encode_data_header(d.data(), 1, 4000);
    for (std::size_t k = 8; k < d.size(); ++k) d[k] = static_cast<unsigned char>('a' + (i + k) % 26);
    sent.append(reinterpret_cast<const char*>(d.data()) + 8, 4000);
    c.pt.peer.write(d.data(), d.size());
  }
  ASSERT_GT(sent.size(), std::size_t(VELMN_WINDOW));
  std::string got(sent.size(), '\0');
  c.end->recv_exact(got.data(), static_cast<std::uint32_t>(got.size()));
  EXPECT_TRUE(got == sent);
  EXPECT_TRUE(c.pt.lib->handle_exists_safe(c.pt.id));
  c.end->send("ok", 2);
  std::string answer;
  while (answer.empty()) {
    const std::vector<unsigned char> f = c.pt.peer.frame();  // window adjusts come first
    if (f.empty()) break;
    if (type_of(f) == TL_MSG_CHANNEL_DATA) answer.assign(f.begin() + 8, f.end());
  }
  EXPECT_EQ(answer, "ok");
  c.end->destroy();
  c.end = nullptr;
}

TEST_F(TunnelTest, FlowControlCounts) {
  Peer_Tunnel pt;
  pt.start();
  Raw_Peer& peer = pt.peer;
  VelmN_socket* c = nullptr;
  ASSERT_GE(pt.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_DATAMANAGER", &c), 0);
  auto open = peer.frame();
  ASSERT_EQ(type_of(open), TL_MSG_CHANNEL_OPEN);
  auto o = decode<t_msg_channel_open>(open, xdr_t_msg_channel_open);
  EXPECT_EQ(o.sender_channel, 1u);
  EXPECT_EQ(o.initial_window_size, 32768u);
  EXPECT_EQ(o.max_packet_size, 4128);
  EXPECT_STREQ(o.channel_addressee, "app:AT_DATAMANAGER");
  t_msg_channel_open_Free(&o);

  // Still opening: nothing is sent.
  std::vector<unsigned char> data(40000, 0x5A);
  EXPECT_EQ(c->send_nonblocking(data.data(), 40000), 0);
  t_msg_channel_open_confirm conf{1, 77, 32768, 4128};
  peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
  int sent = 0;
  ASSERT_TRUE(wait_for([&] { return (sent = c->send_nonblocking(data.data(), 40000)) != 0; }));
  // 40000 bytes against a window of 32768: seven frames of 4120 payload bytes and one of 3928.
  EXPECT_EQ(sent, 32768);
  for (int i = 0; i < 8; ++i) {
    auto f = peer.frame();
    ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_DATA) << i;
    EXPECT_EQ(f.size(), i < 7 ? 4128u : 3936u) << i;
    EXPECT_EQ(decode<t_msg_channel_data>(f, xdr_t_msg_channel_data).recipient_channel, 77u);
  }

  // 12000 bytes read in reads of 1000: one window adjust of 12000.
  std::vector<unsigned char> frame(4008);
  for (int i = 0; i < 3; ++i) {
    velmn_encode_data_header(frame.data(), 1, 4000);
    peer.write(frame.data(), frame.size());
  }
  char buf[1000];
  for (int i = 0; i < 12; ++i) c->recv_exact(buf, 1000);
  auto adj = peer.frame();
  ASSERT_EQ(type_of(adj), TL_MSG_CHANNEL_WINDOW_ADJUST);
  auto a = decode<t_msg_channel_windows_adjust>(adj, xdr_t_msg_channel_windows_adjust);
  EXPECT_EQ(a.recipient_channel, 77u);
  EXPECT_EQ(a.bytes_to_add, 12000u);

  // A confirmation for an unknown channel and an open without a local connector are refused.
  t_msg_channel_open_confirm bad{999, 5, 32768, 4128};
  peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &bad);
  auto fail = peer.frame();
  ASSERT_EQ(type_of(fail), TL_MSG_CHANNEL_OPEN_FAILURE);
  auto fr = decode<t_msg_channel_open_failure>(fail, xdr_t_msg_channel_open_failure);
  EXPECT_EQ(fr.recipient_channel, 5u);
  EXPECT_EQ(fr.reason_code, TL_RC_OPEN_CONNECT_FAILED);
  EXPECT_STREQ(fr.description, "unknown channel confirmed");
  t_msg_channel_open_failure_Free(&fr);
  t_msg_channel_open in{9, 32768, 4128, const_cast<char*>("app:AT_DATAMANAGER")};
  peer.send(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &in);
  fail = peer.frame();
  ASSERT_EQ(type_of(fail), TL_MSG_CHANNEL_OPEN_FAILURE);
  fr = decode<t_msg_channel_open_failure>(fail, xdr_t_msg_channel_open_failure);
  EXPECT_EQ(fr.recipient_channel, 9u);
  EXPECT_STREQ(fr.description, "failed to create local connection");
  t_msg_channel_open_failure_Free(&fr);

  // The peer's close of an open channel is answered once; the local reader sees the end.
  t_msg_channel_close close{1};
  peer.send(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close);
  auto ans = peer.frame();
  ASSERT_EQ(type_of(ans), TL_MSG_CHANNEL_CLOSE);
  EXPECT_EQ(decode<t_msg_channel_close>(ans, xdr_t_msg_channel_close).recipient_channel, 77u);
  EXPECT_THROW(c->recv(buf, 1), Socket_Error);
  c->destroy();
  pt.lib.reset();
}

// ---- TCP channel ends ---------------------------------------------------------------------------

// A socket bound to a free loopback port; without `listening`, connections to the port are
// refused for as long as it stays open (the port cannot be taken by anybody else meanwhile).
int listen_loopback(std::uint16_t* port, bool listening = true) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
  if (listening) ::listen(fd, 8);
  socklen_t len = sizeof sin;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  *port = ntohs(sin.sin_port);
  return fd;
}
void bound_waits(int fd) {
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}
int connect_loopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
    ::close(fd);
    return -1;
  }
  bound_waits(fd);
  return fd;
}
int accept_bounded(int listen_fd) {
  timeval tv{10, 0};
  ::setsockopt(listen_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  int fd = ::accept(listen_fd, nullptr, nullptr);
  if (fd >= 0) bound_waits(fd);
  return fd;
}
void send_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n) {
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
}
std::string recv_n(int fd, std::size_t n) {
  std::string out;
  char buf[65536];
  while (out.size() < n) {
    ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r <= 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  return out;
}
// 0 when the peer closed the connection within the bounded wait.
ssize_t recv_end(int fd) {
  char b;
  return ::recv(fd, &b, 1, 0);
}

struct Tcp_Fixture {
  Pair pair;
  std::uint16_t local_port = 0;  // the library's local acceptor
  std::uint16_t sink_port = 0;   // a program on the system's side
  int sink_listen = -1;

  void start() {
    pair.start();
    ASSERT_TRUE(wait_for([&] { return pair.lib->pending_count() == 0; }));
    ASSERT_GE(pair.lib->new_VelmN_local_acceptor_safe(0, &local_port), 0);
    sink_listen = listen_loopback(&sink_port);
  }
  std::string header(const char* rule, const char* tunnel) {
    return std::string("&&&;") + rule + ";" + tunnel + ";port:" + std::to_string(sink_port) + "###\t";
  }
  ~Tcp_Fixture() {
    if (sink_listen >= 0) ::close(sink_listen);
  }
};

TEST_F(TunnelTest, TcpChannelEndsCarryBothWays) {
  Tcp_Fixture f;
  f.start();
  int app = connect_loopback(f.local_port);
  ASSERT_GE(app, 0);
  // The channel header and the first data in one packet.
  std::string first = f.header("buffer", "velm:0") + "first";
  send_all(app, first.data(), first.size());
  int sink = accept_bounded(f.sink_listen);
  ASSERT_GE(sink, 0);
  EXPECT_EQ(recv_n(sink, 5), "first");

  constexpr std::size_t SIZE = 1 << 20;
  auto make = [](int seed) {
    std::mt19937 rng(seed);
    std::string d(SIZE, '\0');
    for (auto& ch : d) ch = static_cast<char>(rng());
    return d;
  };
  std::string up = make(1), down = make(2), got_up, got_down;
  std::thread t1([&] { send_all(app, up.data(), up.size()); });
  std::thread t2([&] { send_all(sink, down.data(), down.size()); });
  std::thread t3([&] { got_up = recv_n(sink, SIZE); });
  got_down = recv_n(app, SIZE);
  t1.join();
  t2.join();
  t3.join();
  auto digest = [](const std::string& s) {
    std::array<unsigned char, 32> d{};
    SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d.data());
    return d;
  };
  EXPECT_EQ(digest(got_up), digest(up));
  EXPECT_EQ(digest(got_down), digest(down));

  // The far program closing ends the channel: the local program sees the end of its stream.
  ::close(sink);
  EXPECT_EQ(recv_end(app), 0);
  ::close(app);
  f.pair.stop();
}

TEST_F(TunnelTest, TcpChannelHeaderSplitAndUnknownTunnel) {
  Tcp_Fixture f;
  f.start();
  int app = connect_loopback(f.local_port);
  ASSERT_GE(app, 0);
  std::string h = f.header("no-buffer", "velm:0");
  // Any four bytes lead the header; the request arrives in two packets.
  h.replace(0, 4, "abcd");
  std::string a = h.substr(0, 12), b = h.substr(12) + "XYZ";
  send_all(app, a.data(), a.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  send_all(app, b.data(), b.size());
  int sink = accept_bounded(f.sink_listen);
  ASSERT_GE(sink, 0);
  EXPECT_EQ(recv_n(sink, 3), "XYZ");
  // The local program closing ends the far connection.
  ::close(app);
  EXPECT_EQ(recv_end(sink), 0);
  ::close(sink);

  // The header must end within the first 4120 bytes: a terminator that is exactly the last
  // four of them is taken, one byte further the connection is closed (it was polled for ever).
  {
    const std::string h2 = f.header("no-buffer", "velm:0");
    const std::size_t at = h2.find("port:") + 5;  // leading zeros pad the port number
    const std::string full = h2.substr(0, at) + std::string(4120 - h2.size(), '0') + h2.substr(at);
    ASSERT_EQ(full.size(), 4120u);
    int at_limit = connect_loopback(f.local_port);
    ASSERT_GE(at_limit, 0);
    send_all(at_limit, full.data(), full.size());
    send_all(at_limit, "ok", 2);
    int far = accept_bounded(f.sink_listen);
    ASSERT_GE(far, 0);
    EXPECT_EQ(recv_n(far, 2), "ok");
    ::close(at_limit);
    EXPECT_EQ(recv_end(far), 0);
    ::close(far);
  }
  {
    std::string none(5000, 'x');
    int endless = connect_loopback(f.local_port);
    ASSERT_GE(endless, 0);
    send_all(endless, none.data(), none.size());
    // Closed with bytes it never read: an end of stream or a reset, not the wait's time-out.
    const ssize_t r = recv_end(endless);
    const int e = errno;
    EXPECT_TRUE(r == 0 || (r < 0 && e == ECONNRESET)) << r << " errno " << e;
    ::close(endless);
  }

  // A request naming no known tunnel closes the accepted connection.
  int lost = connect_loopback(f.local_port);
  ASSERT_GE(lost, 0);
  std::string bad = f.header("buffer", "velm:9");
  send_all(lost, bad.data(), bad.size());
  EXPECT_EQ(recv_end(lost), 0);
  ::close(lost);
  f.pair.stop();
}

// A program that sends more than the channel can take at once and then ends its side at once:
// every byte it sent reaches the far program, followed by the end of the stream. The far program
// reads nothing until the library has seen the end, so the bytes wait in the end's up buffer when
// its socket closes.
TEST_F(TunnelTest, TcpChannelEndPassesOnAnUploadWhoseProgramEndedAtOnce) {
  const std::uint32_t saved = BufferSize.load();
  BufferSize.store(8u << 20);
  Tcp_Fixture f;
  f.start();
  int small = 4096;
  ::setsockopt(f.sink_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  int app = connect_loopback(f.local_port);
  ASSERT_GE(app, 0);
  constexpr std::size_t SIZE = 2 << 20;
  std::mt19937 rng(7);
  std::string up(SIZE, '\0');
  for (auto& ch : up) ch = static_cast<char>(rng());
  const std::string head = f.header("buffer", "velm:0");
  send_all(app, head.data(), head.size());
  send_all(app, up.data(), up.size());
  ::shutdown(app, SHUT_WR);
  // The library saw the end of the program's stream and shut the connection in turn.
  EXPECT_TRUE(wait_for([&] {
    char b;
    return ::recv(app, &b, 1, MSG_DONTWAIT) == 0;
  }, 60000));
  int sink = accept_bounded(f.sink_listen);
  ASSERT_GE(sink, 0);
  const std::string got = recv_n(sink, SIZE);
  EXPECT_EQ(got.size(), SIZE);
  EXPECT_TRUE(got == up);
  EXPECT_EQ(recv_end(sink), 0);
  ::close(sink);
  ::close(app);
  f.pair.stop();
  BufferSize.store(saved);
}

// Servers that stop while an end still holds a program's bytes for its channel let the end go
// with its tunnel (the handle ids are all given back, checked by TearDown).
TEST_F(TunnelTest, TcpChannelEndHoldingBytesGoesWithTheServers) {
  const std::uint32_t saved = BufferSize.load();
  BufferSize.store(8u << 20);
  Tcp_Fixture f;
  f.start();
  int small = 4096;
  ::setsockopt(f.sink_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  int app = connect_loopback(f.local_port);
  ASSERT_GE(app, 0);
  const std::string head = f.header("buffer", "velm:0");
  const std::string up(1 << 20, 'u');
  send_all(app, head.data(), head.size());
  send_all(app, up.data(), up.size());
  ::shutdown(app, SHUT_WR);
  EXPECT_TRUE(wait_for([&] {
    char b;
    return ::recv(app, &b, 1, MSG_DONTWAIT) == 0;
  }, 60000));
  f.pair.stop();
  ::close(app);
  BufferSize.store(saved);
}

}  // namespace

namespace {

// The server dump lists each tunnel once with the channels that have local ends.
TEST_F(TunnelTest, DumpListsTunnelsAndChannels) {
  Pair p;
  p.start();
  ASSERT_TRUE(wait_for([&] { return p.lib->pending_count() == 0; }));
  VelmN_socket* a = nullptr;
  VelmN_socket* b = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &a), 0);
  ASSERT_GE(p.lib->open_velmn_socket_safe("buffer;velm:0;app:AT_ADMIN_UI", &b), 0);
  testing::internal::CaptureStdout();
  p.lib->dump_safe();
  p.lib->handle_exists_safe(p.tunnel);  // requests run in order: the dump is done
  std::string out = testing::internal::GetCapturedStdout();
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto pos = out.find(what); pos != std::string::npos; pos = out.find(what, pos + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("VelmN server: 'adminui:unknown_user', 1 tunnels, 0 TCP channels, 2 in-memory channels"), 1u) << out;
  EXPECT_EQ(count("T." + std::to_string(p.tunnel) + ", "), 1u) << out;
  EXPECT_EQ(count("velm:0"), 1u) << out;
  EXPECT_EQ(count("  ch:"), 2u) << out;
  EXPECT_EQ(count("rule:buffer\n"), 1u) << out;
  EXPECT_EQ(count("Garbage"), 0u) << out;
  a->send("x", 1);
  b->send("y", 1);
  for (int i = 0; i < 2; ++i)
    if (VelmN_socket* s = p.upcall.take()) s->destroy();
  a->destroy();
  b->destroy();
  p.stop();
}

}  // namespace

namespace {

// Channels the peer opens to a port or to an application that app2ep maps to a port.
TEST_F(TunnelTest, IncomingPortAndApplicationHops) {
  std::uint16_t sink_port = 0;
  int sink_listen = listen_loopback(&sink_port);
  std::uint16_t closed_port = 0;
  int closed_fd = listen_loopback(&closed_port, false);
  std::vector<std::int32_t> asked;
  Peer_Tunnel pt;
  pt.start([&](std::uint16_t port, std::int32_t app) {
    asked.push_back(app);
    VelmN_Peer_Address ep;
    if (port != 0) ep = {LOOPBACK, port};
    else if (app == 10) ep = {LOOPBACK, sink_port};  // AT_DATAMANAGER
    return ep;
  });
  Raw_Peer& peer = pt.peer;
  struct Case {
    const char* addressee;
    std::uint32_t sender;
    int answer;
  };
  std::string to_sink = "app:AT_DATAMANAGER";
  std::string to_closed = "port:" + std::to_string(closed_port);
  const Case cases[] = {
      {to_sink.c_str(), 11, TL_MSG_CHANNEL_OPEN_CONFIRMATION},
      {"app:AT_NO_SUCH_APP", 12, TL_MSG_CHANNEL_OPEN_FAILURE},
      {"app:AT_SYSMON", 13, TL_MSG_CHANNEL_OPEN_FAILURE},  // app2ep leaves it unresolved
      {to_closed.c_str(), 14, TL_MSG_CHANNEL_OPEN_CONFIRMATION},
  };
  std::uint32_t sink_channel = 0;
  for (const Case& c : cases) {
    t_msg_channel_open o{c.sender, 32768, 4128, const_cast<char*>(c.addressee)};
    peer.send(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &o);
    auto f = peer.frame();
    ASSERT_EQ(type_of(f), c.answer) << c.addressee;
    if (c.answer == TL_MSG_CHANNEL_OPEN_CONFIRMATION) {
      auto conf = decode<t_msg_channel_open_confirm>(f, xdr_t_msg_channel_open_confirm);
      EXPECT_EQ(conf.recipient_channel, c.sender);
      if (c.sender == 11) sink_channel = conf.sender_channel;
    }
  }
  EXPECT_EQ(asked, (std::vector<std::int32_t>{10, 48, 72}));
  // The refused connection shows up as the channel closing, not as a failed open.
  auto closing = peer.frame();
  ASSERT_EQ(type_of(closing), TL_MSG_CHANNEL_CLOSE);
  EXPECT_EQ(decode<t_msg_channel_close>(closing, xdr_t_msg_channel_close).recipient_channel, 14u);

  // Data to the application channel reaches the program behind it, and back.
  int sink = accept_bounded(sink_listen);
  ASSERT_GE(sink, 0);
  unsigned char d[11];
  velmn_encode_data_header(d, sink_channel, 3);
  std::memcpy(d + 8, "abc", 3);
  peer.write(d, sizeof d);
  EXPECT_EQ(recv_n(sink, 3), "abc");
  send_all(sink, "xy", 2);
  auto back = peer.frame();
  ASSERT_EQ(type_of(back), TL_MSG_CHANNEL_DATA);
  EXPECT_EQ(std::string(back.begin() + 8, back.end()), "xy");
  ::close(sink);
  ::close(sink_listen);
  ::close(closed_fd);
  pt.lib.reset();
}

}  // namespace

namespace {

// The peer closes a channel while bytes it sent still wait for the program behind the channel's
// TCP end: the program gets every one of them before its connection ends.
TEST_F(TunnelTest, TcpChannelEndWritesQueuedBytesBeforeItCloses) {
  std::uint16_t sink_port = 0;
  int sink_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  int small = 4096;  // a slow reader: its buffers fill after a few kilobytes
  ::setsockopt(sink_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(LOOPBACK);
    ASSERT_EQ(::bind(sink_listen, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(::listen(sink_listen, 4), 0);
    socklen_t len = sizeof sin;
    ::getsockname(sink_listen, reinterpret_cast<sockaddr*>(&sin), &len);
    sink_port = ntohs(sin.sin_port);
  }
  Peer_Tunnel pt;
  pt.start();
  Raw_Peer& peer = pt.peer;
  std::string to_sink = "port:" + std::to_string(sink_port);
  t_msg_channel_open o{21, 32768, 4128, const_cast<char*>(to_sink.c_str())};
  peer.send(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &o);
  auto f = peer.frame();
  ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_OPEN_CONFIRMATION);
  auto conf = decode<t_msg_channel_open_confirm>(f, xdr_t_msg_channel_open_confirm);
  int sink = accept_bounded(sink_listen);
  ASSERT_GE(sink, 0);

  // Window adjusts of the tunnel add to the credit; false when none arrives within ms.
  std::int64_t credit = conf.initial_window_size;
  auto take_adjusts = [&](int ms) {
    bool any = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!any && std::chrono::steady_clock::now() < until) {
      unsigned char buf[4096];
      int n = peer.tls->read(buf, sizeof buf);
      if (n > 0) peer.in.insert(peer.in.end(), buf, buf + n);
      while (peer.in.size() >= 4 && peer.in.size() >= velmn_get_u16(peer.in.data())) {
        auto fr = peer.frame();
        if (type_of(fr) == TL_MSG_CHANNEL_WINDOW_ADJUST) {
          credit += decode<t_msg_channel_windows_adjust>(fr, xdr_t_msg_channel_windows_adjust).bytes_to_add;
          any = true;
        }
      }
      if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return any;
  };
  // Sends within the window until the program's buffers are full and the window stays shut.
  std::string sent;
  std::mt19937 rng(7);
  do {
    while (credit > 0) {
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(credit, 4000));
      std::vector<unsigned char> d(8 + n);
      velmn_encode_data_header(d.data(), conf.sender_channel, n);
      for (std::uint32_t i = 0; i < n; ++i) d[8 + i] = static_cast<unsigned char>(rng());
      sent.append(reinterpret_cast<const char*>(d.data()) + 8, n);
      peer.write(d.data(), d.size());
      credit -= n;
    }
  } while (take_adjusts(300) && sent.size() < (64u << 20));
  ASSERT_LT(sent.size(), 64u << 20) << "the program's buffers never filled";

  t_msg_channel_close close{conf.sender_channel};
  peer.send(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close);
  std::string got = recv_n(sink, sent.size());
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(recv_end(sink), 0);  // and then the end of the stream
  ::close(sink);
  ::close(sink_listen);
  pt.lib.reset();
}

// The debug lines of the TLS message callback, SSL 2.0 messages among them.
TEST_F(TunnelTest, TlsMessageTexts) {
  struct Case {
    int sent, version, type;
    std::vector<unsigned char> bytes;
    const char* line;
  } cases[] = {
      {1, 0x301, 22, {1, 0, 0}, ">>> TLS 1.0 Handshake [length 0003], ClientHello\n"},
      {0, 0x300, 21, {2, 40}, "<<< SSL 3.0 Alert [length 0002], fatal handshake_failure\n"},
      {0, 0x301, 21, {1}, "<<< TLS 1.0 Alert [length 0001], ???\n"},
      {1, 0x301, 20, {1}, ">>> TLS 1.0 ChangeCipherSpec [length 0001]\n"},
      {1, 2, 0, {1, 0, 0}, ">>> SSL 2.0 [length 0003], CLIENT-HELLO\n"},
      {0, 2, 0, {8}, "<<< SSL 2.0 [length 0001], CLIENT-CERTIFICATE\n"},
      {0, 2, 0, {0, 0, 4}, "<<< SSL 2.0 [length 0003], ERROR: BAD-CERTIFICATE-ERROR\n"},
      {0, 2, 0, {0, 0, 6}, "<<< SSL 2.0 [length 0003], ERROR: UNSUPPORTED-CERTIFICATE-TYPE-ERROR\n"},
      {0, 2, 0, {0, 0}, "<<< SSL 2.0 [length 0002], ERROR: ???\n"},
      {0, 2, 0, {9}, "<<< SSL 2.0 [length 0001]???\n"},
      {0, 0x303, 22, {1}, "<<< ??? [length 0001]\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ssl_msg_text(c.sent, c.version, c.type, c.bytes.data(), c.bytes.size()), c.line) << c.line;
}

// A server serves at most 63 sockets; a connection beyond them is closed instead of hanging.
TEST_F(TunnelTest, ConnectionBeyondHandleSetRoomIsClosed) {
  Tcp_Fixture f;
  f.start();  // the tunnel and the local acceptor take two places
  std::vector<int> apps;
  for (int i = 0; i < 61; ++i) {
    int fd = connect_loopback(f.local_port);
    ASSERT_GE(fd, 0);
    apps.push_back(fd);
  }
  int extra = connect_loopback(f.local_port);
  ASSERT_GE(extra, 0);
  EXPECT_EQ(recv_end(extra), 0);
  ::close(extra);
  // The others are still served: a header on the last one opens its channel.
  std::string h = f.header("no-buffer", "velm:0") + "ok";
  send_all(apps.back(), h.data(), h.size());
  int sink = accept_bounded(f.sink_listen);
  ASSERT_GE(sink, 0);
  EXPECT_EQ(recv_n(sink, 2), "ok");
  ::close(sink);
  for (int fd : apps) ::close(fd);
  f.pair.stop();
}

}  // namespace
