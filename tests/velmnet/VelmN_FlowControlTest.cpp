// Flow control of a TCP channel end: the batched window reports to the tunnel and the bounded
// up buffer of the rules "buffer" and "buffer_or_disconnect".
//
// The tunnel runs without a server over a socket that is never written (it only queues its
// frames); the test plays the peer by injecting frames and the local program through a real
// loopback connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "VelmN_Messages.h"
#include "VelmnetTestEnv.h"
#include "WaitFor.h"
#include "velmnet/Handle_Set.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Mem_Local.h"
#include "velmnet/VelmN_TCP_Local.h"
#include "velmnet/VelmN_Tunnel.h"

namespace {

constexpr std::uint32_t ADDRESS = 0x7F00003Du;  // 127.0.0.61, this program's own

// A connected loopback pair: `near` becomes the channel end's socket, `far` is the program.
struct Tcp_Pair {
  int near = -1, far = -1;
  Tcp_Pair() {
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(ADDRESS);
    ::bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    ::listen(l, 1);
    socklen_t len = sizeof sin;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len);
    far = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{10, 0};
    ::setsockopt(far, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(far, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::connect(far, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    near = ::accept(l, nullptr, nullptr);
    ::close(l);
  }
  ~Tcp_Pair() {
    if (far >= 0) ::close(far);
  }
};

// One tunnel channel, confirmed by the peer with the given window, ending at a TCP end.
struct Channel {
  mem_chunk_policy* policy = mem_chunk_policy::acquire();
  int sv[2] = {-1, -1};
  VelmN_tunnel* tunnel = nullptr;
  Tcp_Pair tcp;
  VelmN_tcp_local* end = nullptr;
  VelmN_ctx* ctx = nullptr;

  Channel(t_buffering_rule rule, std::uint32_t peer_window) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    tunnel = new VelmN_tunnel(sv[0], "velm:0", -1, nullptr);
    ctx = tunnel->new_channel(rule, "port:3306");
    end = new VelmN_tcp_local(tcp.near, ctx, "port:3306");
    ctx->local_ = end;
    t_msg_channel_open_confirm conf{ctx->id, 40, peer_window, 4128};
    inject(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
  }
  ~Channel() {
    end->close();
    end->release();
    tunnel->close();
    tunnel->release();
    ::close(sv[1]);
    policy->release();
  }
  int inject(std::int32_t type, xdrproc_t proc, void* record) {
    unsigned char buf[VELMN_FRAME_MAX];
    std::uint32_t n = velmn_encode_frame(buf, type, proc, record);
    return tunnel->inject_input(buf, n);
  }
  // Data frame from the peer for this channel.
  int peer_data(std::uint32_t size) {
    std::vector<unsigned char> f(8 + size, 'd');
    velmn_encode_data_header(f.data(), ctx->id, size);
    return tunnel->inject_input(f.data(), static_cast<std::uint32_t>(f.size()));
  }
  // The program writes `size` bytes; the end then serves its input once.
  int program_writes(std::uint32_t size) {
    std::string d(size, 'u');
    EXPECT_EQ(::send(tcp.far, d.data(), d.size(), MSG_NOSIGNAL), ssize_t(size));
    // Loopback delivers at once; the end reads without blocking.
    usleep(20000);
    std::uint32_t mask = INPUT_MASK;
    return end->handle_input(&mask, -1);
  }
};

class FlowControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ssl_socket_init(); }
};

// Bytes written to the connection are reported to the tunnel once more than 2048 have gathered;
// the tunnel's local window shows the reports.
TEST_F(FlowControlTest, WindowReportsAreBatchedAbove2048Bytes) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> writes;
    std::vector<std::int32_t> window_after;  // local window after each write
  };
  const Case cases[] = {
      {"2048 then 1", {2048, 1}, {32768, 32768 - 2049}},
      {"2049 at once", {2049}, {32768 - 2049}},
      {"small writes gather", {1000, 1000, 48, 1}, {32768, 32768, 32768, 32768 - 2049}},
      {"count restarts after a report", {3000, 2048, 1}, {32768 - 3000, 32768 - 3000, 32768 - 5049}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Channel ch(BR_BUFFER, VELMN_WINDOW);
    ASSERT_EQ(ch.ctx->status, VelmN_ctx::open);
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      std::vector<unsigned char> d(c.writes[i], 'x');
      EXPECT_EQ(ch.end->deliver(ch.ctx->id, d.data(), c.writes[i]), int(c.writes[i]));
      total += c.writes[i];
      EXPECT_EQ(ch.ctx->local_window, c.window_after[i]) << "after write " << i;
    }
    EXPECT_EQ(ch.ctx->down_total, total);
    char buf[8192];
    std::uint32_t got = 0;
    while (got < total) {
      ssize_t r = ::recv(ch.tcp.far, buf, sizeof buf, 0);
      if (r <= 0) break;
      got += static_cast<std::uint32_t>(r);
    }
    EXPECT_EQ(got, total);
  }
}

// Data from the peer that reaches the program through the tunnel's own delivery path is
// reported the same way; once more than a third of the window is consumed an adjust goes out.
TEST_F(FlowControlTest, PeerDataThroughTheTunnelMovesTheWindow) {
  Channel ch(BR_BUFFER, VELMN_WINDOW);
  std::uint32_t queued = ch.tunnel->out_queued();
  ASSERT_GT(ch.peer_data(2048), 0);
  EXPECT_EQ(ch.ctx->local_window, 32768);
  ASSERT_GT(ch.peer_data(1), 0);
  EXPECT_EQ(ch.ctx->local_window, 32768 - 2049);
  EXPECT_EQ(ch.tunnel->out_queued(), queued);  // no adjust yet
  for (int i = 0; i < 5; ++i) ASSERT_GT(ch.peer_data(2049), 0);
  // 6 * 2049 = 12294 consumed: below two thirds, one adjust of all of it, window full again.
  EXPECT_EQ(ch.ctx->local_window, 32768);
  EXPECT_GT(ch.tunnel->out_queued(), queued);
}

// With the tunnel's window closed the program's bytes gather in the up buffer. At BufferSize
// "buffer_or_disconnect" ends the channel; "buffer" stops taking bytes and keeps them.
TEST_F(FlowControlTest, UpBufferLimitByRule) {
  const std::uint32_t saved = BufferSize.load();
  BufferSize.store(10000);
  struct Case {
    const char* name;
    t_buffering_rule rule;
    std::uint32_t last;  // third write after 4000 + 4000
    bool closes;
  };
  const Case cases[] = {
      {"disconnect just below the limit", BR_BUFFER_OR_DISCONNECT, 1999, false},
      {"disconnect at the limit", BR_BUFFER_OR_DISCONNECT, 2000, true},
      {"buffer at the limit keeps the bytes", BR_BUFFER, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Channel ch(c.rule, 0);
    ASSERT_EQ(ch.ctx->status, VelmN_ctx::open);
    EXPECT_GE(ch.program_writes(4000), 0);
    EXPECT_GE(ch.program_writes(4000), 0);
    ASSERT_TRUE(ch.ctx->up);
    EXPECT_EQ(ch.ctx->up->size(), 8000u);
    int r = ch.program_writes(c.last);
    if (c.closes) {
      EXPECT_EQ(r, -10057);
      continue;
    }
    EXPECT_GE(r, 0);
    EXPECT_EQ(ch.ctx->up->size(), c.rule == BR_BUFFER ? 8000u : 8000u + c.last);
    EXPECT_EQ(ch.ctx->up_total, 0u);
    // The peer opens its window: everything buffered goes out in order.
    t_msg_channel_windows_adjust adj{ch.ctx->id, 20000};
    ASSERT_GE(ch.inject(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &adj), 0);
    EXPECT_TRUE(ch.ctx->up->empty());
    EXPECT_EQ(ch.ctx->up_total, 8000u + c.last);
    EXPECT_EQ(ch.ctx->remote_window, 20000u - (8000u + c.last));
  }
  BufferSize.store(saved);
}

// The overflow closes the channel towards the peer: the server closes the end, which unlinks
// the channel and sends CHANNEL_CLOSE; the program sees the end of its stream.
TEST_F(FlowControlTest, OverflowClosesTheChannel) {
  const std::uint32_t saved = BufferSize.load();
  BufferSize.store(6000);
  Channel ch(BR_BUFFER_OR_DISCONNECT, 0);
  std::uint32_t id = ch.ctx->id;
  EXPECT_GE(ch.program_writes(4000), 0);
  ASSERT_EQ(ch.program_writes(4000), -10057);
  std::uint32_t queued = ch.tunnel->out_queued();
  ch.end->close();  // what the server does with a negative result
  EXPECT_EQ(ch.end->channel_ctx(), nullptr);
  VelmN_ctx* left = ch.tunnel->find_channel(id);
  ASSERT_NE(left, nullptr);  // kept until the peer's close arrives
  EXPECT_EQ(left->status, VelmN_ctx::closed);
  EXPECT_EQ(left->local_, nullptr);
  EXPECT_EQ(ch.tunnel->out_queued(), queued + 8);  // one CHANNEL_CLOSE frame
  char b;
  EXPECT_EQ(::recv(ch.tcp.far, &b, 1, 0), 0);
  t_msg_channel_close close{id};
  ASSERT_GE(ch.inject(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close), 0);
  EXPECT_EQ(ch.tunnel->find_channel(id), nullptr);
  EXPECT_EQ(ch.tunnel->out_queued(), queued + 8);  // the answer to our close is not answered
  BufferSize.store(saved);
}

// The program ends its side while bytes it sent still wait for the tunnel's window (in the input
// buffer, or in the up buffer of the rule "buffer"). The server closes the end as it does for
// every ended socket; the channel stays open until the window has let every byte through, and
// closes behind the last one. The peer's close while bytes wait ends the channel without them,
// and data the peer still sends is dropped rather than ending the channel.
TEST_F(FlowControlTest, BytesOfAProgramThatEndedGoOutBeforeTheChannelCloses) {
  enum Then { window_opens, peer_closes, peer_sends };
  struct Case {
    const char* name;
    t_buffering_rule rule;
    Then then;
  };
  const Case cases[] = {
      {"no-buffer, window opens", BR_NO_BUFFER, window_opens},
      {"buffer, window opens", BR_BUFFER, window_opens},
      {"buffer_or_disconnect, window opens", BR_BUFFER_OR_DISCONNECT, window_opens},
      {"peer closes first", BR_NO_BUFFER, peer_closes},
      {"peer sends meanwhile", BR_BUFFER, peer_sends},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Channel ch(c.rule, 0);
    const std::uint32_t id = ch.ctx->id;
    ASSERT_GE(ch.program_writes(3000), 0);
    ASSERT_EQ(ch.ctx->up_total, 0u);
    ::shutdown(ch.tcp.far, SHUT_WR);
    std::uint32_t mask = INPUT_MASK;
    ASSERT_TRUE(wait_for([&] { return ch.end->handle_input(&mask, -1) < 0; }));
    const std::uint32_t queued = ch.tunnel->out_queued();
    ch.end->close();  // what the server does with the negative result
    VelmN_ctx* ctx = ch.tunnel->find_channel(id);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->status, VelmN_ctx::open);
    EXPECT_EQ(ch.tunnel->out_queued(), queued);  // no CHANNEL_CLOSE yet
    char b;
    EXPECT_EQ(::recv(ch.tcp.far, &b, 1, 0), 0);  // the program sees the end at once
    if (c.then == peer_closes) {
      t_msg_channel_close close{id};
      ASSERT_GE(ch.inject(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close), 0);
      EXPECT_EQ(ch.end->channel_ctx(), nullptr);
      EXPECT_EQ(ch.tunnel->find_channel(id), nullptr);
      continue;
    }
    if (c.then == peer_sends) {
      ASSERT_GE(ch.peer_data(500), 0);
      ASSERT_NE(ch.tunnel->find_channel(id), nullptr);
      EXPECT_EQ(ch.tunnel->find_channel(id)->status, VelmN_ctx::open);
    }
    const std::uint32_t before = ch.tunnel->out_queued();
    t_msg_channel_windows_adjust adj{id, 1000};
    ASSERT_GE(ch.inject(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &adj), 0);
    EXPECT_EQ(ctx->up_total, 1000u);
    EXPECT_EQ(ctx->status, VelmN_ctx::open);
    EXPECT_EQ(ch.tunnel->out_queued(), before + 8 + 1000);
    adj.bytes_to_add = 5000;
    ASSERT_GE(ch.inject(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &adj), 0);
    EXPECT_EQ(ctx->up_total, 3000u);
    EXPECT_EQ(ctx->status, VelmN_ctx::closed);
    EXPECT_EQ(ch.end->channel_ctx(), nullptr);
    EXPECT_EQ(ch.tunnel->out_queued(), before + 8 + 1000 + 8 + 2000 + 8);  // the rest, then CHANNEL_CLOSE
  }
}

// One tunnel channel, confirmed by the peer, ending at an in-memory end (as the pipe proxy and
// velmsim's database link use it).
struct Mem_Channel {
  mem_chunk_policy* policy = mem_chunk_policy::acquire();
  int sv[2] = {-1, -1};
  VelmN_tunnel* tunnel = nullptr;
  VelmN_mem_local* end = nullptr;
  VelmN_ctx* ctx = nullptr;
  std::uint32_t id = 0;

  Mem_Channel() {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    tunnel = new VelmN_tunnel(sv[0], "velm:0", -1, nullptr);
    ctx = tunnel->new_channel(BR_NO_BUFFER, "port:3306");
    id = ctx->id;
    end = new VelmN_mem_local(ctx);
    ctx->local_ = end;
    t_msg_channel_open_confirm conf{ctx->id, 40, VELMN_WINDOW, 4128};
    inject(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
  }
  ~Mem_Channel() {
    end->destroy();
    tunnel->close();
    tunnel->release();
    ::close(sv[1]);
    policy->release();
  }
  int inject(std::int32_t type, xdrproc_t proc, void* record) {
    unsigned char buf[VELMN_FRAME_MAX];
    std::uint32_t n = velmn_encode_frame(buf, type, proc, record);
    return tunnel->inject_input(buf, n);
  }
  int peer_data(const std::string& d) {
    std::vector<unsigned char> f(8 + d.size());
    velmn_encode_data_header(f.data(), id, static_cast<std::uint32_t>(d.size()));
    std::memcpy(f.data() + 8, d.data(), d.size());
    return tunnel->inject_input(f.data(), static_cast<std::uint32_t>(f.size()));
  }
};

// A read that takes more than 2048 bytes reports them to the tunnel without the end's lock. The
// peer closing the channel during that report must not cost the reader the bytes it took: they
// are returned, and the close shows on the next call. The test holds the tunnel's lock until the
// reader waits for it, lets the peer's close in under it, then lets the reader go on.
TEST_F(FlowControlTest, BytesTakenStayTheReadersWhenThePeerClosesDuringTheWindowReport) {
  struct Case {
    const char* name;
    bool blocking;
  };
  const Case cases[] = {{"recv_nonblocking", false}, {"recv", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mem_Channel ch;
    std::string first(3000, '\0'), second(1000, '\0');
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = char('a' + i % 26);
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = char('A' + i % 26);
    ASSERT_GE(ch.peer_data(first), 0);
    ch.tunnel->lock().lock();
    std::future<std::string> reader = std::async(std::launch::async, [&] {
      std::string out(4096, '\0');
      int n;
      try {
        n = c.blocking ? int(ch.end->recv(out.data(), 4096)) : ch.end->recv_nonblocking(out.data(), 4096);
      } catch (...) {
        return std::string("<gone>");
      }
      if (n < 0) return "<error " + std::to_string(n) + ">";
      out.resize(std::size_t(n));
      return out;
    });
    // The reader took the bytes and waits for the tunnel to take its report.
    const bool waits = wait_for([&] { return ch.tunnel->lock().contended(); }, 60000);
    if (waits) {
      ASSERT_GE(ch.peer_data(second), 0);  // delivered just before the close: left to read
      t_msg_channel_close close{ch.id};
      EXPECT_GE(ch.inject(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close), 0);
      EXPECT_EQ(ch.end->channel_ctx(), nullptr);
    }
    ch.tunnel->lock().unlock();
    ASSERT_TRUE(waits);
    const std::string got = reader.get();
    EXPECT_TRUE(got == first) << "the reader got " << (got[0] == '<' ? got : std::to_string(got.size()) + " bytes");
    // What the channel still held when it closed, then the close itself.
    std::string rest(4096, '\0');
    const int n = ch.end->recv_nonblocking(rest.data(), 4096);
    ASSERT_EQ(n, int(second.size()));
    EXPECT_TRUE(rest.substr(0, std::size_t(n)) == second);
    EXPECT_EQ(ch.end->recv_nonblocking(rest.data(), 4096), -10057);
  }
}

// Records the events an end reports.
struct Recording_Pool : VelmN_Socket_Event_Pool_Base {
  std::vector<std::uint32_t> bits;
  void add_event(const VelmN_Pool_Id&, std::uint32_t b) override { bits.push_back(b); }
};

// A user that attaches its event pool after the peer has already sent its last bytes and closed
// the channel (the pipe proxy accepting a client while the tunnel serves the channel) still
// learns of the close, and the bytes stay readable. Before, the close was reported to nobody and
// the user waited for ever.
TEST_F(FlowControlTest, AnEventPoolAttachedAfterThePeerClosedHearsOfTheClose) {
  Mem_Channel ch;
  ASSERT_GE(ch.peer_data(std::string(100, 'z')), 0);
  t_msg_channel_close close{ch.id};
  ASSERT_GE(ch.inject(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close), 0);
  ASSERT_EQ(ch.end->channel_ctx(), nullptr);
  Recording_Pool pool;
  ch.end->set_event_pool(VelmN_Pool_Id{3, 44}, &pool);
  EXPECT_EQ(pool.bits, std::vector<std::uint32_t>{4});
  EXPECT_TRUE(ch.end->has_input());
  char b[200];
  EXPECT_EQ(ch.end->recv_nonblocking(b, sizeof b), 100);
  EXPECT_EQ(ch.end->recv_nonblocking(b, sizeof b), -10057);
  ch.end->set_event_pool(VelmN_Pool_Id{3, 44}, nullptr);

  // An open channel reports nothing when its pool is attached.
  Mem_Channel open;
  Recording_Pool quiet;
  open.end->set_event_pool(VelmN_Pool_Id{0, 1}, &quiet);
  EXPECT_TRUE(quiet.bits.empty());
  open.end->set_event_pool(VelmN_Pool_Id{0, 1}, nullptr);
}

}  // namespace
