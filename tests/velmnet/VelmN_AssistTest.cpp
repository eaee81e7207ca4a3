// A thread blocked on an in-memory channel end reads the tunnel's input itself while no other
// thread reads it. What only the server thread may handle (channels opened, confirmed or closed
// by the peer, data and window reports of TCP channel ends) is left to it, the reader still gets
// its data, and whatever ends the tunnel or the end also ends the reader's wait. Every wait is
// bounded; a thread still blocked then is released by closing its end.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "VelmnetTestEnv.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"
#include "velmnet/VelmN_Tunnel.h"
#include "TunnelTestPeer.h"

namespace {

using namespace tunnel_test;
using namespace std::chrono_literals;
constexpr std::uint32_t ADDRESS = 0x7FA40001u;  // 127.0.164.1, this program's own

class AssistTest : public ::testing::Test {
 protected:
  void SetUp() override { ssl_socket_init(); }
  void TearDown() override {
    velmn_notify_shutdown();
    EXPECT_EQ(VelmN_Handle_ID_Factory::instance().in_use(), 0u);
    EXPECT_EQ(mem_chunk_policy::current(), nullptr);
  }
};

std::vector<unsigned char> frame_of(std::int32_t type, xdrproc_t proc, void* record) {
  std::vector<unsigned char> f(VELMN_FRAME_MAX);
  f.resize(velmn_encode_frame(f.data(), type, proc, record));
  return f;
}

std::vector<unsigned char> data_frame(std::uint32_t recipient, const std::string& payload) {
  std::vector<unsigned char> f(8 + payload.size());
  velmn_encode_data_header(f.data(), recipient, static_cast<std::uint32_t>(payload.size()));
  std::memcpy(f.data() + 8, payload.data(), payload.size());
  return f;
}

void append(std::vector<unsigned char>& to, const std::vector<unsigned char>& f) {
  to.insert(to.end(), f.begin(), f.end());
}

template <class R>
R decode(const std::vector<unsigned char>& f, xdrproc_t proc) {
  R r{};
  velmn_decode_body(f.data() + 4, static_cast<std::uint32_t>(f.size() - 4), proc, &r);
  return r;
}

// A library tunnel to a bare peer with one open channel: the peer's id for it is `remote`, the
// library's is `local`.
struct Open_Channel {
  Peer_Tunnel pt{ADDRESS};
  VelmN_socket* c = nullptr;
  std::uint32_t local = 0;
  std::uint32_t remote = 0;

  void open(std::uint32_t remote_id, VelmN_App2EP app2ep = nullptr) {
    pt.start(std::move(app2ep));
    ASSERT_GE(pt.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_DATAMANAGER", &c), 0);
    auto f = pt.peer.frame();
    ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_OPEN);
    auto o = decode<t_msg_channel_open>(f, xdr_t_msg_channel_open);
    local = o.sender_channel;
    t_msg_channel_open_Free(&o);
    remote = remote_id;
    t_msg_channel_open_confirm conf{local, remote, 32768, 4128};
    pt.peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
  }
  // The next frame from the library that is not a heartbeat.
  std::vector<unsigned char> frame() {
    for (;;) {
      auto f = pt.peer.frame();
      if (type_of(f) != TL_MSG_GLOBAL_REQUEST) return f;
    }
  }
  ~Open_Channel() {
    if (c) c->destroy();
    pt.lib.reset();
  }
};

// Reads `n` bytes on another thread; the text read, or "<gone>" when the end went away.
std::future<std::string> read_async(VelmN_socket* s, std::size_t n) {
  return std::async(std::launch::async, [s, n] {
    std::string out(n, '\0');
    try {
      s->recv_exact(out.data(), static_cast<std::uint32_t>(n));
    } catch (...) {
      return std::string("<gone>");
    }
    return out;
  });
}

// Waits for the reader; a reader still blocked is released by closing the end.
std::string result_of(std::future<std::string>& f, VelmN_socket* end) {
  if (f.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "the reader is still blocked";
    end->close();
  }
  return f.get();
}

// ---- frames for the server thread ---------------------------------------------------------------

// Each case: frames the peer sends in one record with data for the waiting reader behind them,
// and the frame type the peer gets back once the server thread has handled them.
TEST_F(AssistTest, FramesForTheServerThreadArriveBeforeTheReadersData) {
  struct Case {
    const char* name;
    int answer;
  };
  const Case cases[] = {
      {"channel open without a local connector", TL_MSG_CHANNEL_OPEN_FAILURE},
      {"confirmation of an unknown channel", TL_MSG_CHANNEL_OPEN_FAILURE},
      {"close of another channel", TL_MSG_CHANNEL_CLOSE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Open_Channel ch;
    ASSERT_NO_FATAL_FAILURE(ch.open(40));
    VelmN_socket* other = nullptr;
    std::uint32_t other_local = 0;
    if (k.answer == TL_MSG_CHANNEL_CLOSE) {
      ASSERT_GE(ch.pt.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_DATAMANAGER", &other), 0);
      auto f = ch.frame();
      ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_OPEN);
      auto o = decode<t_msg_channel_open>(f, xdr_t_msg_channel_open);
      other_local = o.sender_channel;
      t_msg_channel_open_Free(&o);
      t_msg_channel_open_confirm conf{other_local, 41, 32768, 4128};
      ch.pt.peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
    }
    // The reader has taken its first message and waits again.
    auto first = read_async(ch.c, 5);
    ch.pt.peer.write(data_frame(ch.local, "first").data(), 13);
    ASSERT_EQ(result_of(first, ch.c), "first");
    auto second = read_async(ch.c, 6);
    std::this_thread::sleep_for(50ms);

    std::vector<unsigned char> record;
    if (k.answer == TL_MSG_CHANNEL_CLOSE) {
      t_msg_channel_close close{other_local};
      append(record, frame_of(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close));
    } else if (std::strstr(k.name, "confirmation")) {
      t_msg_channel_open_confirm bad{999, 5, 32768, 4128};
      append(record, frame_of(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &bad));
    } else {
      t_msg_channel_open in{9, 32768, 4128, const_cast<char*>("app:AT_DATAMANAGER")};
      append(record, frame_of(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &in));
    }
    append(record, data_frame(ch.local, "second"));
    ch.pt.peer.write(record.data(), record.size());

    EXPECT_EQ(result_of(second, ch.c), "second");
    EXPECT_EQ(type_of(ch.frame()), k.answer);
    if (other) {
      char b;
      EXPECT_THROW(other->recv(&b, 1), Socket_Error);
      other->destroy();
    }
    // The server thread watches the input again: data for an end without a waiting thread
    // still arrives.
    ch.pt.peer.write(data_frame(ch.local, "third").data(), 13);
    ASSERT_TRUE(wait_for([&] { return ch.c->has_input(); }));
    auto third = read_async(ch.c, 5);
    EXPECT_EQ(result_of(third, ch.c), "third");
  }
}

// Data of a TCP channel end arrives while a thread waits on an in-memory end of the same tunnel:
// the TCP end gets all of it, in order, and the waiting reader its own data after it.
TEST_F(AssistTest, TcpEndsDataIsLeftToTheServerThread) {
  int sink_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(ADDRESS);
  ASSERT_EQ(::bind(sink_listen, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
  ::listen(sink_listen, 2);
  socklen_t len = sizeof sin;
  ::getsockname(sink_listen, reinterpret_cast<sockaddr*>(&sin), &len);
  const std::uint16_t sink_port = ntohs(sin.sin_port);

  Open_Channel ch;
  ASSERT_NO_FATAL_FAILURE(ch.open(40, [&](std::uint16_t port, std::int32_t) {
    return port ? VelmN_Peer_Address{ADDRESS, port} : VelmN_Peer_Address{};
  }));
  std::string to_sink = "port:" + std::to_string(sink_port);
  t_msg_channel_open in{60, 32768, 4128, to_sink.data()};
  ch.pt.peer.send(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &in);
  timeval tv{10, 0};
  ::setsockopt(sink_listen, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  int sink = ::accept(sink_listen, nullptr, nullptr);
  ASSERT_GE(sink, 0);
  ::setsockopt(sink, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  auto conf = ch.frame();
  ASSERT_EQ(type_of(conf), TL_MSG_CHANNEL_OPEN_CONFIRMATION);
  const std::uint32_t tcp_local =
      decode<t_msg_channel_open_confirm>(conf, xdr_t_msg_channel_open_confirm).sender_channel;

  auto mine = read_async(ch.c, 4);
  std::this_thread::sleep_for(50ms);
  // Eight frames for the TCP end in two records, then the waiting reader's data.
  std::string expected;
  for (int r = 0; r < 2; ++r) {
    std::vector<unsigned char> record;
    for (int i = 0; i < 4; ++i) {
      std::string piece(3000, static_cast<char>('a' + r * 4 + i));
      expected += piece;
      append(record, data_frame(tcp_local, piece));
    }
    ch.pt.peer.write(record.data(), record.size());
  }
  ch.pt.peer.write(data_frame(ch.local, "mine").data(), 12);

  std::string got;
  char buf[8192];
  while (got.size() < expected.size()) {
    ssize_t n = ::recv(sink, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(got == expected) << "the TCP end got " << got.size() << " of " << expected.size();
  EXPECT_EQ(result_of(mine, ch.c), "mine");
  ::close(sink);
  ::close(sink_listen);
}

// ---- what ends the wait -------------------------------------------------------------------------

TEST_F(AssistTest, WhatEndsTheTunnelOrTheEndEndsTheReadersWait) {
  enum Kind { malformed_frame, peer_gone, end_closed, peer_closes_channel };
  const std::pair<Kind, const char*> cases[] = {
      {malformed_frame, "malformed frame"},
      {peer_gone, "peer's connection gone"},
      {end_closed, "end closed by another thread"},
      {peer_closes_channel, "peer closes the channel"},
  };
  for (auto [kind, name] : cases) {
    SCOPED_TRACE(name);
    Open_Channel ch;
    ASSERT_NO_FATAL_FAILURE(ch.open(40));
    auto reader = read_async(ch.c, 4);
    std::this_thread::sleep_for(50ms);
    switch (kind) {
      case malformed_frame: {
        const unsigned char bad[] = {0x00, 0x02, 0x00, 0x07};  // shorter than a frame header
        ch.pt.peer.write(bad, sizeof bad);
        break;
      }
      case peer_gone:
        ::shutdown(ch.pt.peer.tls->fd(), SHUT_RDWR);
        break;
      case end_closed:
        ch.c->close();
        break;
      case peer_closes_channel: {
        t_msg_channel_close close{ch.local};
        ch.pt.peer.send(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close);
        break;
      }
    }
    EXPECT_EQ(result_of(reader, ch.c), "<gone>");
  }
}

// ---- a sender waiting for window ----------------------------------------------------------------

// A sender blocked on a full window reads the peer's window report itself; a channel open that
// shares the record with it is answered by the server thread.
TEST_F(AssistTest, SenderWaitingForWindowGetsTheReport) {
  Open_Channel ch;
  ASSERT_NO_FATAL_FAILURE(ch.open(40));
  constexpr std::uint32_t SIZE = 50000;
  std::vector<unsigned char> data(SIZE);
  for (std::uint32_t i = 0; i < SIZE; ++i) data[i] = static_cast<unsigned char>(i * 13u);
  auto sender = std::async(std::launch::async, [&] {
    try {
      ch.c->send(data.data(), SIZE);
    } catch (...) {
      return false;
    }
    return true;
  });
  std::vector<unsigned char> got;
  auto take_data = [&](std::size_t until) {
    while (got.size() < until) {
      auto f = ch.frame();
      if (type_of(f) != TL_MSG_CHANNEL_DATA) return type_of(f);
      got.insert(got.end(), f.begin() + 8, f.end());
    }
    return int(TL_MSG_CHANNEL_DATA);
  };
  ASSERT_EQ(take_data(32768), TL_MSG_CHANNEL_DATA);
  EXPECT_EQ(got.size(), 32768u);  // the window, no more
  std::this_thread::sleep_for(50ms);
  std::vector<unsigned char> record;
  t_msg_channel_open in{9, 32768, 4128, const_cast<char*>("app:AT_DATAMANAGER")};
  append(record, frame_of(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &in));
  t_msg_channel_windows_adjust adj{ch.local, 32768};
  append(record, frame_of(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &adj));
  ch.pt.peer.write(record.data(), record.size());

  // The open's refusal and the rest of the data, in either order.
  bool refused = false;
  while (got.size() < SIZE) {
    int t = take_data(SIZE);
    if (t == TL_MSG_CHANNEL_OPEN_FAILURE) refused = true;
    else if (t != TL_MSG_CHANNEL_DATA) break;
  }
  if (!refused) refused = type_of(ch.frame()) == TL_MSG_CHANNEL_OPEN_FAILURE;
  EXPECT_TRUE(refused);
  EXPECT_TRUE(got == data);
  if (sender.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "the sender is still blocked";
    ch.c->close();
  }
  EXPECT_TRUE(sender.get());
}

// ---- ends between two tunnel servers ------------------------------------------------------------

// Round trips on one or several channels of one tunnel at once: with several, threads wait on
// other ends too and the server thread reads for them; every byte arrives where it belongs.
TEST_F(AssistTest, RoundTripsOnSeveralChannelsAtOnce) {
  for (int count : {1, 2, 5}) {
    SCOPED_TRACE(count);
    Collector upcall;
    auto sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
    sys->set_bind_address(ADDRESS);
    std::uint16_t port = 0;
    ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
    auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
    ASSERT_GE(lib->new_VelmN_tunnel_safe("velm:0", {ADDRESS, port}, 30000, nullptr), 0);
    std::vector<std::pair<VelmN_socket*, VelmN_socket*>> ends;
    for (int i = 0; i < count; ++i) {
      VelmN_socket* a = nullptr;
      ASSERT_GE(lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &a), 0);
      a->send("x", 1);
      VelmN_socket* b = upcall.take();
      ASSERT_NE(b, nullptr);
      char c;
      b->recv_exact(&c, 1);
      ends.emplace_back(a, b);
    }
    constexpr int ROUNDS = 150;
    constexpr std::uint32_t SIZE = 20000;  // beyond two thirds of the window each way
    auto side = [](VelmN_socket* s, bool first, unsigned char tag) {
      std::vector<unsigned char> out(SIZE, tag), in(SIZE);
      try {
        for (int i = 0; i < ROUNDS; ++i) {
          if (first) s->send(out.data(), SIZE);
          s->recv_exact(in.data(), SIZE);
          for (unsigned char v : in)
            if (v != static_cast<unsigned char>(tag ^ 0xFF)) return i;
          if (!first) s->send(out.data(), SIZE);
        }
        return ROUNDS;
      } catch (...) {
        return -1;
      }
    };
    std::vector<std::future<int>> runs;
    for (int i = 0; i < count; ++i) {
      auto tag = static_cast<unsigned char>(0x10 + i);
      runs.push_back(std::async(std::launch::async, side, ends[i].first, true, tag));
      runs.push_back(std::async(std::launch::async, side, ends[i].second, false,
                                static_cast<unsigned char>(tag ^ 0xFF)));
    }
    bool done = true;
    for (auto& r : runs) done = done && r.wait_for(60s) == std::future_status::ready;
    if (!done) {
      ADD_FAILURE() << "a round trip stopped";
      for (auto& [a, b] : ends) {
        a->close();
        b->close();
      }
    }
    for (auto& r : runs) EXPECT_EQ(r.get(), ROUNDS);
    for (auto& [a, b] : ends) {
      a->destroy();
      b->destroy();
    }
    lib.reset();
    sys.reset();
  }
}

}  // namespace
