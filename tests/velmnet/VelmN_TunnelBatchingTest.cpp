// The tunnel's output and input paths under load: frames queued together leave in shared TLS
// records, channel ends are woken once per burst of records, and window reports made while
// the server thread reads are applied. A bare TLS peer or a second tunnel server plays the
// system on this program's own loopback address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VelmN_Messages.h"
#include "VelmnetTestEnv.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"
#include "velmnet/VelmN_Tunnel.h"
#include "TunnelTestPeer.h"

namespace {

using namespace tunnel_test;
constexpr std::uint32_t ADDRESS = 0x7F009301u;  // 127.0.147.1, this program's own

class BatchingTest : public ::testing::Test {
 protected:
  void SetUp() override { ssl_socket_init(); }
  void TearDown() override {
    velmn_notify_shutdown();
    EXPECT_EQ(mem_chunk_policy::current(), nullptr);
  }
};

// ---- queue peek ---------------------------------------------------------------------------------

TEST_F(BatchingTest, PeekCopiesAcrossBlocksWithoutTakingBytes) {
  struct Case {
    std::vector<std::uint32_t> appends;  // sizes of successive appends to 8-byte blocks
    std::uint32_t consumed;              // taken from the front before the peek
    std::uint32_t asked;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{}, 0, 10, 0},             // empty list
      {{5}, 0, 3, 3},             // inside the head block
      {{5}, 0, 10, 5},            // more asked than held
      {{8, 8, 3}, 0, 19, 19},     // across three blocks, full ones included
      {{12}, 6, 6, 6},            // head block partly consumed
      {{20}, 7, 100, 13},         // consumed into the second block
  };
  mem_chunk_policy* policy = mem_chunk_policy::acquire();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "appends " << c.appends.size() << ", asked " << c.asked);
    mem_chunk_list list(8);
    std::vector<unsigned char> all;
    for (std::uint32_t n : c.appends) {
      std::vector<unsigned char> bytes(n);
      for (auto& b : bytes) b = static_cast<unsigned char>(all.size() + (&b - bytes.data()));
      ASSERT_EQ(list.append(bytes.data(), n), static_cast<int>(n));
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    list.consume(c.consumed);
    std::vector<unsigned char> out(c.asked + 1, 0xEE);
    EXPECT_EQ(list.peek(out.data(), c.asked), c.expected);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.expected, all.begin() + c.consumed));
    EXPECT_EQ(out[c.expected], 0xEE) << "wrote beyond what it reported";
    // Nothing was taken: a read returns the same bytes.
    EXPECT_EQ(list.size(), all.size() - c.consumed);
    std::vector<unsigned char> again(c.expected);
    EXPECT_EQ(list.read(again.data(), c.expected), c.expected);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), out.begin()));
  }
  policy->release();
}

// ---- a tunnel to a bare TLS peer ----------------------------------------------------------------


// A library tunnel to the bare peer with one open channel: the peer granted `window` bytes.
struct Peer_Channel {
  Peer_Tunnel pt{ADDRESS};
  Raw_Peer& peer = pt.peer;
  VelmN_socket* end = nullptr;

  void open(std::uint32_t window) {
    ASSERT_NO_FATAL_FAILURE(pt.start());
    ASSERT_GE(pt.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_DATAMANAGER", &end), 0);
    ASSERT_EQ(type_of(peer.frame()), TL_MSG_CHANNEL_OPEN);
    t_msg_channel_open_confirm conf{1, 77, window, 4128};
    peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
  }
  ~Peer_Channel() {
    if (end) end->destroy();
    pt.lib.reset();
  }
};

// Splits a byte run into frames; false when it does not end on a frame boundary.
bool split_frames(const std::vector<unsigned char>& bytes, std::vector<std::vector<unsigned char>>& out) {
  std::size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    std::uint32_t len = velmn_get_u16(bytes.data() + pos);
    if (len < 4 || pos + len > bytes.size()) return false;
    out.emplace_back(bytes.begin() + pos, bytes.begin() + pos + len);
    pos += len;
  }
  return pos == bytes.size();
}

TEST_F(BatchingTest, FramesOfOneWriteShareRecordsOfAtMost16KiB) {
  struct Case {
    std::uint32_t bytes;                 // one send on a fresh channel
    std::vector<std::size_t> records;    // record sizes the peer reads
    std::size_t frames;
  };
  const Case cases[] = {
      {100, {108}, 1},
      {12000, {12024}, 3},                 // 4120 + 4120 + 3760 payload, 8-byte headers
      {32768, {16384, 16384, 64}, 8},      // the whole window: 7 × 4128 + 3936 bytes of frames
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes << " bytes");
    Peer_Channel pc;
    ASSERT_NO_FATAL_FAILURE(pc.open(32768));
    std::vector<unsigned char> data(c.bytes);
    std::mt19937 rng(c.bytes);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    pc.end->send(data.data(), c.bytes);
    std::vector<unsigned char> stream;
    for (std::size_t expected : c.records) {
      auto r = pc.peer.read_record();
      EXPECT_EQ(r.size(), expected);
      stream.insert(stream.end(), r.begin(), r.end());
    }
    std::vector<std::vector<unsigned char>> frames;
    ASSERT_TRUE(split_frames(stream, frames));
    ASSERT_EQ(frames.size(), c.frames);
    std::vector<unsigned char> payload;
    for (auto& f : frames) {
      ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_DATA);
      EXPECT_LE(f.size(), VELMN_FRAME_MAX);
      payload.insert(payload.end(), f.begin() + 8, f.end());
    }
    EXPECT_EQ(payload, data);
  }
}

// Two senders of different channels meet at the tunnel's lock: the first leaves the part of its
// frames shorter than a record to the second, whose frames fill it, so that 32 KiB go out in
// two full records instead of four. A second sender without window still writes the part left
// to it at once.
TEST_F(BatchingTest, SenderWaitingForTheLockTakesTheShortTailOfTheWriteBeforeIt) {
  struct Case {
    const char* name;
    std::uint32_t second_window;
    std::vector<std::size_t> records;
  };
  const Case cases[] = {
      {"both send", 32768, {16384, 16384, 64}},
      {"second has no window", 0, {16384, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peer_Tunnel pt{ADDRESS};
    ASSERT_NO_FATAL_FAILURE(pt.start());
    VelmN_socket* ends[2] = {nullptr, nullptr};
    const std::uint32_t windows[2] = {32768, c.second_window};
    for (int i = 0; i < 2; ++i) {
      ASSERT_GE(pt.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_DATAMANAGER", &ends[i]), 0);
      ASSERT_EQ(type_of(pt.peer.frame()), TL_MSG_CHANNEL_OPEN);
      t_msg_channel_open_confirm conf{std::uint32_t(i + 1), std::uint32_t(77 + i), windows[i], 4128};
      pt.peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);
    }
    // Both ends may send once the confirmations have come (their hold is lifted).
    VelmN_local* locals[2] = {dynamic_cast<VelmN_local*>(ends[0]), dynamic_cast<VelmN_local*>(ends[1])};
    ASSERT_TRUE(wait_for([&] { return locals[0]->wait_over(true) && locals[1]->wait_over(true); }));
    channel_info info;
    ASSERT_TRUE(locals[0]->get_info(info));
    VelmN_tunnel* tunnel = info.tunnel_;
    std::vector<unsigned char> data(16384, 0x42);
    std::vector<std::thread> senders;
    tunnel->lock().lock();
    for (VelmN_socket* e : ends)
      senders.emplace_back([e, &data] { e->send(data.data(), static_cast<std::uint32_t>(data.size())); });
    bool both_wait = wait_for([&] { return tunnel->senders_waiting() == 2; });
    tunnel->lock().unlock();
    ASSERT_TRUE(both_wait);
    std::vector<unsigned char> stream;
    for (std::size_t expected : c.records) {
      auto r = pt.peer.read_record();
      EXPECT_EQ(r.size(), expected);
      stream.insert(stream.end(), r.begin(), r.end());
    }
    std::vector<std::vector<unsigned char>> frames;
    EXPECT_TRUE(split_frames(stream, frames));
    if (c.second_window == 0) {  // the second sender finishes once it has window
      t_msg_channel_windows_adjust adj{2, 16384};
      pt.peer.send(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &adj);
    }
    for (auto& t : senders) t.join();
    for (VelmN_socket* e : ends) e->destroy();
    pt.lib.reset();
  }
}

// A thread blocked sending (no window) and one blocked receiving on the same in-memory end are
// each woken by their own event, in either order.
TEST_F(BatchingTest, BlockedSenderAndReceiverOfOneEndAreBothWoken) {
  Peer_Channel pc;
  ASSERT_NO_FATAL_FAILURE(pc.open(100));
  std::vector<unsigned char> data(1000, 0x33);
  auto sender = std::async(std::launch::async, [&] { pc.end->send(data.data(), 1000); });
  auto receiver = std::async(std::launch::async, [&] {
    char buf[64];
    return pc.end->recv(buf, sizeof buf);
  });
  // The first 100 bytes leave, then the sender waits for window.
  auto first = pc.peer.frame();
  ASSERT_EQ(type_of(first), TL_MSG_CHANNEL_DATA);
  EXPECT_EQ(first.size(), 108u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sender.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Data for the receiver: it returns; the sender, woken as well, waits again.
  unsigned char frame[18];
  velmn_encode_data_header(frame, 1, 10);
  std::memset(frame + 8, 'd', 10);
  for (std::uint32_t done = 0; done < sizeof frame;) {
    int r = pc.peer.tls->write(frame + done, sizeof frame - done);
    ASSERT_TRUE(r > 0 || r == -11);
    if (r > 0) done += static_cast<std::uint32_t>(r);
  }
  ASSERT_EQ(receiver.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(receiver.get(), 10u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sender.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Window for the rest: the sender, waiting again since its last wake-up, finishes.
  t_msg_channel_windows_adjust adj{1, 900};
  pc.peer.send(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &adj);
  ASSERT_EQ(sender.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  sender.get();
  std::size_t payload = 0;
  while (payload < 900) {
    auto f = pc.peer.frame();
    ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_DATA);
    payload += f.size() - 8;
  }
  EXPECT_EQ(payload, 900u);
}

// ---- two tunnel servers -------------------------------------------------------------------------

using Digest = std::array<unsigned char, 32>;

// Sends `size` bytes from a seeded generator in pieces of up to `piece`; returns their digest.
Digest send_stream(VelmN_socket* s, std::size_t size, unsigned seed, std::size_t piece) {
  std::mt19937 rng(seed);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<unsigned char> buf(piece);
  for (std::size_t left = size; left;) {
    std::size_t n = std::min(left, 1 + rng() % piece);
    for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(rng());
    EVP_DigestUpdate(ctx.get(), buf.data(), n);
    s->send(buf.data(), static_cast<std::uint32_t>(n));
    left -= n;
  }
  Digest d{};
  EVP_DigestFinal_ex(ctx.get(), d.data(), nullptr);
  return d;
}

// Receives `size` bytes in reads of `piece`; returns their digest.
Digest receive_stream(VelmN_socket* s, std::size_t size, std::size_t piece) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<unsigned char> buf(piece);
  for (std::size_t left = size; left;) {
    std::uint32_t n = s->recv(buf.data(), static_cast<std::uint32_t>(std::min(left, piece)));
    EVP_DigestUpdate(ctx.get(), buf.data(), n);
    left -= n;
  }
  Digest d{};
  EVP_DigestFinal_ex(ctx.get(), d.data(), nullptr);
  return d;
}

// Readers taking small pieces report their window many times while the server thread reads
// the next records; both directions of several channels run at once. A report or a wake-up
// that went missing would stop a channel for good.
TEST_F(BatchingTest, SmallReadsInBothDirectionsKeepEveryChannelMoving) {
  Collector upcall;
  auto sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
  sys->set_bind_address(ADDRESS);
  std::uint16_t port = 0;
  ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  ASSERT_GE(lib->new_VelmN_tunnel_safe("velm:0", {ADDRESS, port}, 30000, nullptr), 0);

  constexpr int CHANNELS = 4;
  constexpr std::size_t SIZE = 1 << 20;
  struct Ends {
    VelmN_socket* lib = nullptr;
    VelmN_socket* sys = nullptr;
  };
  std::vector<Ends> ends(CHANNELS);
  for (auto& e : ends) {
    ASSERT_GE(lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &e.lib), 0);
    e.lib->send("x", 1);
    e.sys = upcall.take();
    ASSERT_NE(e.sys, nullptr);
    char b;
    e.sys->recv_exact(&b, 1);
  }
  std::vector<Digest> sent_up(CHANNELS), got_up(CHANNELS), sent_down(CHANNELS), got_down(CHANNELS);
  std::vector<std::thread> threads;
  for (int i = 0; i < CHANNELS; ++i) {
    Ends e = ends[i];
    threads.emplace_back([&, e, i] { sent_up[i] = send_stream(e.lib, SIZE, 2 * i, 16384); });
    threads.emplace_back([&, e, i] { got_up[i] = receive_stream(e.sys, SIZE, 700 + 300 * i); });
    threads.emplace_back([&, e, i] { sent_down[i] = send_stream(e.sys, SIZE, 2 * i + 1, 9000); });
    threads.emplace_back([&, e, i] { got_down[i] = receive_stream(e.lib, SIZE, 1000); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < CHANNELS; ++i) {
    EXPECT_EQ(sent_up[i], got_up[i]) << "channel " << i << " towards the system";
    EXPECT_EQ(sent_down[i], got_down[i]) << "channel " << i << " towards the library";
  }
  for (auto& e : ends) {
    e.lib->destroy();
    e.sys->destroy();
  }
  lib.reset();
  sys.reset();
}

}  // namespace
