// The remote-call server on channel ends: the event pool, and whole requests over an in-memory
// channel whose arrival pieces, window and closing the test controls.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AssertReports.h"
#include "Probe_Interface.h"
#include "VelmnetTestEnv.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/WinVelmNConnection.h"
#include "velmnet/XRPC_LFTP_VelmN_Server.h"
#include "xrpc/XRPC_Error.h"

namespace {

template <class F>
bool wait_until(F f, int ms = 10000) {
  for (int i = 0; i < ms / 2; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return f();
}

// ---- event pool ------------------------------------------------------------------------------

TEST(EventPool, SlotsAreReusedAndStaleIdsIgnored) {
  VelmN_Socket_Event_Pool pool;
  VelmN_Pool_Id a = pool.register_handle(10);
  VelmN_Pool_Id b = pool.register_handle(11);
  EXPECT_EQ(a.idx, 0);
  EXPECT_EQ(b.idx, 1);
  pool.unregister_handle(a);
  VelmN_Pool_Id c = pool.register_handle(12);
  EXPECT_EQ(c.idx, 0);  // the first empty slot
  pool.set_wanted(c, 1);
  pool.add_event(a, 1);  // slot 0 now belongs to handle 12: ignored
  pool.add_event({7, 10}, 1);  // beyond the slots: ignored
  VelmN_Pool_Id id;
  std::uint32_t mask;
  EXPECT_FALSE(pool.next_ready(id, mask));
  pool.unregister_handle(a);  // a stale id removes nothing
  EXPECT_EQ(pool.size(), 2u);
  pool.unregister_handle(b);
  pool.unregister_handle(c);
  EXPECT_EQ(pool.size(), 0u);
}

TEST(EventPool, ReportsWantedBitsAndAlwaysTheClosedBit) {
  struct Case {
    std::uint32_t wanted, events, mask, left;
  };
  const Case cases[] = {
      {1, 1, 1, 0},  // input wanted and arrived
      {1, 2, 0, 2},  // output not wanted: kept pending
      {0, 1, 0, 1},  // busy client: nothing reported
      {0, 4, 4, 0},  // closed is reported whatever is wanted
      {2, 7, 6, 1},
  };
  for (const Case& c : cases) {
    VelmN_Socket_Event_Pool pool;
    VelmN_Pool_Id p = pool.register_handle(5);
    pool.set_wanted(p, c.wanted);
    pool.add_event(p, c.events);
    VelmN_Pool_Id id;
    std::uint32_t mask = 0;
    EXPECT_EQ(pool.next_ready(id, mask), c.mask != 0);
    if (c.mask) {
      EXPECT_EQ(mask, c.mask);
      EXPECT_EQ(id.handle_id, 5);
    }
    // What stayed pending comes once it is wanted.
    pool.set_wanted(p, 7);
    mask = 0;
    EXPECT_EQ(pool.next_ready(id, mask), c.left != 0);
    EXPECT_EQ(mask, c.left);
    pool.unregister_handle(p);
  }
}

TEST(EventPool, ReadyRecordsComeInArrivalOrderOnce) {
  VelmN_Socket_Event_Pool pool;
  VelmN_Pool_Id p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = pool.register_handle(100 + i);
    pool.set_wanted(p[i], 1);
  }
  pool.add_event(p[2], 1);
  pool.add_event(p[0], 1);
  pool.add_event(p[2], 1);  // already queued
  VelmN_Pool_Id id;
  std::uint32_t mask;
  ASSERT_TRUE(pool.next_ready(id, mask));
  EXPECT_EQ(id.handle_id, 102);
  ASSERT_TRUE(pool.next_ready(id, mask));
  EXPECT_EQ(id.handle_id, 100);
  EXPECT_FALSE(pool.next_ready(id, mask));
  pool.unregister_handle(p[0]);
  pool.add_event(p[1], 1);
  pool.unregister_handle(p[1]);  // queued, then removed
  EXPECT_FALSE(pool.next_ready(id, mask));
  pool.unregister_handle(p[2]);
}

// ---- an in-memory channel --------------------------------------------------------------------

// The server's end implements VelmN_socket; the client's end is a byte socket for the engine.
// `window` limits what the server may have written and the client not yet read.
class Channel : public VelmN_socket {
 public:
  explicit Channel(std::int32_t id, std::size_t window = 1 << 20) : id_(id), window_(window) {}

  // ---- client side ----
  void client_write(const void* p, std::size_t n) {
    std::unique_lock<std::mutex> l(m_);
    if (closed_) throw VelmN_Socket_Error(10057, "closed");
    in_.insert(in_.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
    signal(l, 1);
  }
  std::size_t client_read(void* p, std::size_t n) {
    std::unique_lock<std::mutex> l(m_);
    ++readers_;
    bool ready = cv_.wait_for(l, std::chrono::seconds(10), [&] { return !out_.empty() || closed_; });
    --readers_;
    if (!ready) throw VelmN_Socket_Error(10060, "timed out");
    if (out_.empty()) throw VelmN_Socket_Error(10057, "closed");
    std::size_t k = std::min(n, out_.size());
    std::copy(out_.begin(), out_.begin() + long(k), static_cast<char*>(p));
    out_.erase(out_.begin(), out_.begin() + long(k));
    if (blocked_) {
      blocked_ = false;
      signal(l, 2);
    }
    return k;
  }
  void client_close() {
    std::unique_lock<std::mutex> l(m_);
    closed_ = true;
    cv_.notify_all();
    signal(l, 4);
  }
  std::size_t most_buffered() {
    std::lock_guard<std::mutex> g(m_);
    return most_;
  }
  bool destroyed() {
    std::lock_guard<std::mutex> g(m_);
    return destroyed_;
  }
  // A client waits for a reply (its request is written whole).
  bool client_reading() {
    std::lock_guard<std::mutex> g(m_);
    return readers_ > 0;
  }

  // ---- VelmN_socket ----
  void send(const void*, std::uint32_t) override { ADD_FAILURE() << "blocking send"; }
  std::uint32_t recv(void*, std::uint32_t) override { return 0; }
  void recv_exact(void*, std::uint32_t) override {}
  int recv_nonblocking(void* b, std::uint32_t n) override {
    std::lock_guard<std::mutex> g(m_);
    if (in_.empty()) return closed_ ? -10057 : -11;
    std::size_t k = std::min<std::size_t>(n, in_.size());
    std::copy(in_.begin(), in_.begin() + long(k), static_cast<char*>(b));
    in_.erase(in_.begin(), in_.begin() + long(k));
    return int(k);
  }
  int send_nonblocking(const void* b, std::uint32_t n) override {
    std::lock_guard<std::mutex> g(m_);
    if (closed_) return -10057;
    std::size_t room = window_ > out_.size() ? window_ - out_.size() : 0;
    std::size_t k = std::min<std::size_t>(n, room);
    if (k < n) blocked_ = true;
    out_.insert(out_.end(), static_cast<const char*>(b), static_cast<const char*>(b) + k);
    most_ = std::max(most_, out_.size());
    cv_.notify_all();
    return int(k);
  }
  void destroy() override {
    std::lock_guard<std::mutex> g(m_);
    destroyed_ = true;
    pool_ = nullptr;
  }
  void close() override { client_close(); }
  void set_event_pool(const VelmN_Pool_Id& id, VelmN_Socket_Event_Pool_Base* pool) override {
    std::lock_guard<std::mutex> g(m_);
    pid_ = id;
    pool_ = pool;
  }
  std::int32_t id() override { return id_; }
  std::string name() override { return "fake"; }
  bool has_input() override {
    std::lock_guard<std::mutex> g(m_);
    return !in_.empty();
  }
  bool output_congested() override { return false; }

 private:
  void signal(std::unique_lock<std::mutex>& l, std::uint32_t bits) {
    VelmN_Socket_Event_Pool_Base* p = pool_;
    VelmN_Pool_Id id = pid_;
    if (p) p->add_event(id, bits);  // under the end's own lock, as the channel ends do
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<char> in_, out_;
  std::int32_t id_;
  std::size_t window_;
  std::size_t most_ = 0;
  int readers_ = 0;
  bool blocked_ = false, closed_ = false, destroyed_ = false;
  VelmN_Socket_Event_Pool_Base* pool_ = nullptr;
  VelmN_Pool_Id pid_;
};

// The engine's byte socket over the client side; `piece` splits every write.
class Client_Socket : public XRPC_TCP_Socket {
 public:
  Client_Socket(Channel* c, std::size_t piece = 0) : c_(c), piece_(piece) {}
  void release() override {}
  std::size_t read(void* b, std::size_t n) override { return c_->client_read(b, n); }
  void read_exact(void* b, std::size_t n) override {
    for (std::size_t done = 0; done < n;) done += c_->client_read(static_cast<char*>(b) + done, n - done);
  }
  void write(const void* b, std::size_t n) override {
    const char* p = static_cast<const char*>(b);
    std::size_t step = piece_ ? piece_ : n;
    for (std::size_t off = 0; off < n; off += step) {
      c_->client_write(p + off, std::min(step, n - off));
      if (piece_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  Channel* c_;
  std::size_t piece_;
};

struct Served {
  std::unique_ptr<XRPC_LFTP_VelmN_Server> server;
  explicit Served(const XRPC_Module_Def* def = &probe::module) {
    server.reset(XRPC_LFTP_VelmN_Server::create(2, 100, def, nullptr));
  }
};

std::vector<unsigned char> pattern(std::size_t n) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + 3);
  return v;
}

TEST(ChannelServer, RequestInPiecesOneWayAndLargeReplies) {
  struct Case {
    const char* name;
    std::size_t piece, window, blob;
  };
  const Case cases[] = {
      {"whole", 0, 1 << 20, 100},
      {"pieces of 3 bytes", 3, 1 << 20, 500},
      {"reply beyond the window", 0, 4096, 200000},
      {"both", 1000, 1000, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* ch = new Channel(1, c.window);
    std::unique_ptr<Channel> owner(ch);
    Served s;
    s.server->add_session(ch);
    Client_Socket cs(ch, c.piece);
    XRPC_TCP_Client_Connection conn(&cs);
    probe::Client client(&conn);

    auto bytes = pattern(c.blob);
    probe::t_blob b{std::uint32_t(bytes.size()), bytes.data()};
    probe::t_digest d = client.digest(&b);
    EXPECT_EQ(d.length, bytes.size());

    probe::t_all_kinds in{}, out{};
    char text[] = "abc";
    in.text = text;
    in.i = 42;
    in.blob.len = std::uint32_t(bytes.size());
    in.blob.val = bytes.data();
    client.echo(&in, &out);
    EXPECT_EQ(out.i, 42);
    ASSERT_EQ(out.blob.len, bytes.size());
    EXPECT_EQ(0, std::memcmp(out.blob.val, bytes.data(), bytes.size()));
    XDR_Free(&out, probe::xdr_t_all_kinds);
    EXPECT_LE(ch->most_buffered(), c.window);

    std::size_t before = probe::record().notes.size();
    client.note(7);  // no reply; the next request is served right after
    client.note(8);
    EXPECT_EQ(client.digest(&b).length, bytes.size());
    ASSERT_TRUE(probe::record().wait_notes(before + 2, 5000));
    EXPECT_EQ(s.server->client_count(), 1u);

    ch->client_close();
    EXPECT_TRUE(wait_until([&] { return s.server->client_count() == 0 && ch->destroyed(); }));
  }
}

// A member that waits until the test lets it go.
std::mutex g_gate_lock;
std::condition_variable g_gate_cv;
bool g_gate_open = false;
int g_waiting = 0;
void stub_wait(XRPC_Server_Context* ctx, XRPC_Interface*) {
  std::int32_t v = 0;
  ctx->decode_args(&v, xdr_int);
  {
    std::unique_lock<std::mutex> l(g_gate_lock);
    ++g_waiting;
    g_gate_cv.notify_all();
    g_gate_cv.wait_for(l, std::chrono::seconds(10), [] { return g_gate_open; });
    --g_waiting;
  }
  ctx->send_result(&v, xdr_int);
}
XRPC_Interface* make_plain(XRPC_Server_Context*) { return new probe::Servant; }
const XRPC_Member_Def wait_members[] = {{nullptr, 0, nullptr}, {stub_wait, 0, "Wait"}};
const XRPC_Interface_Def wait_interfaces[] = {{0, nullptr, nullptr, 0, nullptr},
                                              {2, make_plain, wait_members, 0x1234u, "Waiter"}};
const XRPC_Module_Def wait_module = {XRPC_MODULE_DEF_MAGIC, 78, 2, wait_interfaces, "IPC_Waiter"};

std::int32_t call_wait(XRPC_Client_Connection& c, std::int32_t v) {
  std::int32_t r = 0;
  c.call(xrpc_call_id(78, 1, 0, 1), 0x1234u, &r, xdr_int, &v, xdr_int, 0);
  return r;
}

void open_gate(bool open) {
  std::lock_guard<std::mutex> g(g_gate_lock);
  g_gate_open = open;
  g_gate_cv.notify_all();
}

TEST(ChannelServer, OneWorkerServesAnotherClientWhileARequestRuns) {
  open_gate(false);
  std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2));  // outlive the server
  Served s(&wait_module);
  s.server->add_session(a.get());
  s.server->add_session(b.get());
  Client_Socket sa(a.get()), sb(b.get());
  XRPC_TCP_Client_Connection ca(&sa), cb(&sb);
  std::int32_t ra = 0, rb = 0;
  std::thread ta([&] { ra = call_wait(ca, 1); });
  {
    std::unique_lock<std::mutex> l(g_gate_lock);
    ASSERT_TRUE(g_gate_cv.wait_for(l, std::chrono::seconds(10), [] { return g_waiting == 1; }));
  }
  // The second worker leads and takes the second client's request.
  std::thread tb([&] { rb = call_wait(cb, 2); });
  {
    std::unique_lock<std::mutex> l(g_gate_lock);
    EXPECT_TRUE(g_gate_cv.wait_for(l, std::chrono::seconds(10), [] { return g_waiting == 2; }));
  }
  open_gate(true);
  ta.join();
  tb.join();
  EXPECT_EQ(ra, 1);
  EXPECT_EQ(rb, 2);
}

TEST(ChannelServer, ChannelClosedWhileItsRequestRuns) {
  open_gate(false);
  std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2));  // outlive the server
  Served s(&wait_module);
  s.server->add_session(a.get());
  s.server->add_session(b.get());
  Client_Socket sa(a.get()), sb(b.get());
  XRPC_TCP_Client_Connection ca(&sa), cb(&sb);
  std::thread ta([&] { EXPECT_THROW(call_wait(ca, 1), ESL_Exception); });
  {
    std::unique_lock<std::mutex> l(g_gate_lock);
    ASSERT_TRUE(g_gate_cv.wait_for(l, std::chrono::seconds(10), [] { return g_waiting == 1; }));
  }
  a->client_close();
  // The leader removes the client at once; the socket goes with the running worker's reference.
  EXPECT_TRUE(wait_until([&] { return s.server->client_count() == 1; }));
  EXPECT_FALSE(a->destroyed());
  open_gate(true);
  ta.join();
  EXPECT_TRUE(wait_until([&] { return a->destroyed(); }));
  EXPECT_EQ(call_wait(cb, 5), 5);  // the other client is untouched
}

// A client sends its last requests and closes its channel at once, while both workers are busy:
// the requests that arrived whole before the close are still served (the close and the input
// reach the pool together); part of a request is dropped with the channel.
TEST(ChannelServer, WholeRequestsBeforeTheCloseAreServed) {
  struct Case {
    const char* name;
    int notes;     // one-way requests sent before the close
    bool partial;  // then the beginning of one more
  };
  const Case cases[] = {{"one", 1, false}, {"two", 2, false}, {"part of one", 0, true}, {"one and a part", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_gate(false);
    std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2)), last(new Channel(3));  // outlive the server
    std::unique_ptr<XRPC_LFTP_VelmN_Server> server(
        XRPC_LFTP_VelmN_Server::create(2, 100, &wait_module, &probe::module, nullptr));
    for (Channel* ch : {a.get(), b.get(), last.get()}) server->add_session(ch);
    Client_Socket sa(a.get()), sb(b.get()), sl(last.get());
    XRPC_TCP_Client_Connection ca(&sa), cb(&sb), cl(&sl);
    std::thread ta([&] { EXPECT_EQ(call_wait(ca, 1), 1); });
    std::thread tb([&] { EXPECT_EQ(call_wait(cb, 2), 2); });
    {
      std::unique_lock<std::mutex> l(g_gate_lock);
      ASSERT_TRUE(g_gate_cv.wait_for(l, std::chrono::seconds(10), [] { return g_waiting == 2; }));
    }
    // No worker is free: the requests and the close wait in the pool together.
    auto notes = [] {
      std::lock_guard<std::mutex> g(probe::record().m);
      return probe::record().notes;
    };
    const std::size_t before = notes().size();
    probe::Client client(&cl);
    for (int i = 0; i < c.notes; ++i) client.note(100 + i);
    if (c.partial) {
      const unsigned char part[] = {0x80, 0, 0, 100, 1, 2, 3, 4, 5, 6};  // a 100-byte record begun
      sl.write(part, sizeof part);
    }
    last->client_close();
    open_gate(true);
    ta.join();
    tb.join();
    EXPECT_TRUE(wait_until([&] { return server->client_count() == 2 && last->destroyed(); }));
    ASSERT_TRUE(probe::record().wait_notes(before + std::size_t(c.notes), 5000));
    const std::vector<std::int32_t> all = notes();
    std::vector<std::int32_t> got(all.begin() + long(before), all.end());
    std::vector<std::int32_t> sent;
    for (int i = 0; i < c.notes; ++i) sent.push_back(100 + i);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(call_wait(ca, 5), 5);  // the others are untouched
  }
}

// A request whose reply can no longer be written (the client hung up behind it, with more input
// queued) or whose servant fails ends its client: the stream, left mid-record, is never read
// again, and the other clients are untouched.
TEST(ChannelServer, AReplyThatCannotBeWrittenEndsItsClient) {
  struct Case {
    const char* name;
    bool failing;  // the servant throws in place of replying
  };
  for (const Case& c : {Case{"reply to a closed channel", false}, Case{"failing servant", true}}) {
    SCOPED_TRACE(c.name);
    Assert_Reports asserts;
    open_gate(false);
    std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2)), last(new Channel(3));  // outlive the server
    std::unique_ptr<XRPC_LFTP_VelmN_Server> server(
        XRPC_LFTP_VelmN_Server::create(2, 100, &wait_module, &probe::module, nullptr));
    for (Channel* ch : {a.get(), b.get(), last.get()}) server->add_session(ch);
    Client_Socket sa(a.get()), sb(b.get()), sl(last.get()), sl2(last.get());
    XRPC_TCP_Client_Connection ca(&sa), cb(&sb), cl(&sl), cl2(&sl2);
    std::thread ta([&] { EXPECT_EQ(call_wait(ca, 1), 1); });
    std::thread tb([&] { EXPECT_EQ(call_wait(cb, 2), 2); });
    {
      std::unique_lock<std::mutex> l(g_gate_lock);
      ASSERT_TRUE(g_gate_cv.wait_for(l, std::chrono::seconds(10), [] { return g_waiting == 2; }));
    }
    // No worker is free: a request, a one-way request behind it and the close wait together.
    std::thread tl([&] {
      probe::Client client(&cl);
      auto bytes = pattern(10);
      probe::t_blob blob{10, bytes.data()};
      if (c.failing) EXPECT_THROW(client.fail(), ESL_Exception);
      else EXPECT_THROW(client.digest(&blob), ESL_Exception);
    });
    ASSERT_TRUE(wait_until([&] { return last->client_reading(); }));
    probe::Client(&cl2).note(300);
    last->client_close();
    tl.join();
    open_gate(true);
    ta.join();
    tb.join();
    EXPECT_TRUE(wait_until([&] { return server->client_count() == 2 && last->destroyed(); }));
    EXPECT_EQ(call_wait(ca, 5), 5);
    EXPECT_EQ(call_wait(cb, 6), 6);
    server.reset();
    EXPECT_EQ(asserts.reports, std::vector<std::string>{});  // the server's threads have ended
  }
}

TEST(ChannelServer, FailingServantClosesOnlyItsChannel) {
  std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2));  // outlive the server
  Served s;
  s.server->add_session(a.get());
  s.server->add_session(b.get());
  Client_Socket sa(a.get()), sb(b.get());
  XRPC_TCP_Client_Connection ca(&sa), cb(&sb);
  probe::Client pa(&ca), pb(&cb);
  EXPECT_THROW(pa.fail(), ESL_Exception);  // the channel is closed, no reply
  EXPECT_TRUE(wait_until([&] { return s.server->client_count() == 1 && a->destroyed(); }));
  auto bytes = pattern(10);
  probe::t_blob blob{10, bytes.data()};
  EXPECT_EQ(pb.digest(&blob).length, 10u);
}

TEST(ChannelServer, ClientBeyondItsMemoryLimitIsDropped) {
  std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2));  // outlive the server
  Served s;
  s.server->add_session(a.get());
  s.server->add_session(b.get());
  // One record of 33 fragments of 1 MiB each, never ending: more than the 32 MiB a client may hold.
  std::vector<char> frag(1 << 20, 'z');
  std::uint32_t header = htonl(std::uint32_t(frag.size()));  // last-fragment bit clear
  for (int i = 0; i < 34 && !a->destroyed(); ++i) {
    try {
      a->client_write(&header, 4);
      a->client_write(frag.data(), frag.size());
    } catch (const VelmN_Socket_Error&) {
      break;
    }
  }
  EXPECT_TRUE(wait_until([&] { return a->destroyed(); }));
  EXPECT_EQ(s.server->client_count(), 1u);
  Client_Socket sb(b.get());
  XRPC_TCP_Client_Connection cb(&sb);
  probe::Client pb(&cb);
  auto bytes = pattern(10);
  probe::t_blob blob{10, bytes.data()};
  EXPECT_EQ(pb.digest(&blob).length, 10u);
}

TEST(ChannelServer, DestroyingTheServerReleasesEveryClient) {
  auto* s = XRPC_LFTP_VelmN_Server::create(2, 100, &probe::module, nullptr);
  std::unique_ptr<Channel> a(new Channel(1)), b(new Channel(2));
  s->add_session(a.get());
  s->add_session(b.get());
  delete s;
  EXPECT_TRUE(a->destroyed());
  EXPECT_TRUE(b->destroyed());
}

// ---- the client side's adapter ---------------------------------------------------------------

// Fails its first operation; counts every call.
class Failing_End : public Channel {
 public:
  Failing_End() : Channel(9) {}
  int calls = 0;
  void send(const void*, std::uint32_t) override {
    ++calls;
    throw VelmN_Socket_Error(10054, "reset");
  }
  std::uint32_t recv(void*, std::uint32_t) override {
    ++calls;
    return 1;
  }
  void recv_exact(void*, std::uint32_t) override { ++calls; }
};

TEST(SocketAdapter, OneFailureInvalidatesEveryLaterOperation) {
  Failing_End end;
  XRPC_VelmN_Socket_Adapter a(&end);
  char b[4];
  EXPECT_EQ(a.read(b, 4), 1u);
  try {
    a.write("x", 1);
    ADD_FAILURE();
  } catch (const XRPC_Communication_Error& e) {
    EXPECT_STREQ(e.where(), "XRPC_VelmN_Socket_Adapter::write");
  }
  EXPECT_FALSE(a.valid());
  int calls = end.calls;
  const char* where[] = {"XRPC_VelmN_Socket_Adapter::read", "XRPC_VelmN_Socket_Adapter::read_exact",
                         "XRPC_VelmN_Socket_Adapter::write"};
  for (int op = 0; op < 3; ++op) {
    try {
      if (op == 0) a.read(b, 4);
      if (op == 1) a.read_exact(b, 4);
      if (op == 2) a.write(b, 4);
      ADD_FAILURE();
    } catch (const XRPC_Communication_Error& e) {
      EXPECT_STREQ(e.where(), where[op]);
    }
  }
  EXPECT_EQ(end.calls, calls);  // the end was not touched again
}

TEST(SocketAdapter, ChannelThatCannotOpenNamesTheRequest) {
  VelmN_Server srv("adminui:unknown_user", 10, nullptr, nullptr, 60000, 250000);
  try {
    VelmN_Mem_Client_Connection c(&srv, "velm:0;app:AT_DATAMANAGER", BR_NO_BUFFER);
    ADD_FAILURE() << "opened without a tunnel";
  } catch (const Socket_Error& e) {
    EXPECT_EQ(e.error(), 10057u);
    EXPECT_EQ(std::string(e.what()).rfind("Failed to establish connection to no-buffer;velm:0;app:AT_DATAMANAGER", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(winvelmn_app_text(10), std::string("AT_DATAMANAGER"));
  EXPECT_EQ(winvelmn_app_text(55), std::string("<Unknown:t_app_type>"));
}

}  // namespace
