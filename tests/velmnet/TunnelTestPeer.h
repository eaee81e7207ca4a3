// Helpers of the tunnel tests: waiting for a condition, collecting the channel ends a peer
// opens, and a bare TLS peer that a test drives frame by frame.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"
#include "velmnet/VelmN_Tunnel.h"
#include "VelmN_Messages.h"
#include <gtest/gtest.h>
#include "WaitFor.h"

namespace tunnel_test {

// A port free on 127.0.0.1 when asked (for a peer process that binds it itself).
inline std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(0x7F000001u);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
  socklen_t len = sizeof sin;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  ::close(fd);
  return ntohs(sin.sin_port);
}

// Collects the ends of channels the peer opens.
class Collector : public VelmN_Upcall_Server {
 public:
  void add_session(VelmN_socket* s) override {
    std::lock_guard<std::mutex> g(lock_);
    sockets_.push_back(s);
  }
  VelmN_socket* take() {
    VelmN_socket* s = nullptr;
    wait_for([&] {
      std::lock_guard<std::mutex> g(lock_);
      if (sockets_.empty()) return false;
      s = sockets_.front();
      sockets_.erase(sockets_.begin());
      return true;
    });
    return s;
  }

 private:
  std::mutex lock_;
  std::vector<VelmN_socket*> sockets_;
};

// A bare TLS peer listening on the address (any free port).
struct Raw_Peer {
  int listen_fd = -1;
  std::uint16_t port = 0;
  std::unique_ptr<SSL_Socket> tls;
  std::vector<unsigned char> in;

  explicit Raw_Peer(std::uint32_t address = 0x7F000001u) {
    listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(address);
    ::bind(listen_fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    ::listen(listen_fd, 4);
    socklen_t len = sizeof sin;
    ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&sin), &len);
    port = ntohs(sin.sin_port);
  }
  ~Raw_Peer() { ::close(listen_fd); }
  void accept() { tls = std::make_unique<SSL_Socket>(::accept(listen_fd, nullptr, nullptr), true); }
  // Reads until `count` bytes are buffered, at most `ms` milliseconds (generous: the library side
  // is slow under a sanitizer and a busy machine).
  bool read_until(std::size_t count, int ms = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (in.size() < count && std::chrono::steady_clock::now() < deadline) {
      unsigned char buf[4096];
      int n = tls->read(buf, sizeof buf);
      if (n > 0) in.insert(in.end(), buf, buf + n);
      else if (n != -11) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return in.size() >= count;
  }
  // One TLS read, which returns the bytes of one record at most; empty when none arrives in
  // time. Bytes already buffered by read_until are not looked at.
  std::vector<unsigned char> read_record() {
    for (int i = 0; i < 2000; ++i) {
      std::vector<unsigned char> buf(VELMN_TLS_RECORD_MAX + 1);
      int n = tls->read(buf.data(), static_cast<std::uint32_t>(buf.size()));
      if (n > 0) {
        buf.resize(static_cast<std::size_t>(n));
        return buf;
      }
      if (n != -11) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }
  // The next whole frame, empty when none arrives in time.
  std::vector<unsigned char> frame() {
    if (!read_until(4)) return {};
    std::uint32_t len = velmn_get_u16(in.data());
    if (len < 4 || !read_until(len)) return {};
    std::vector<unsigned char> f(in.begin(), in.begin() + len);
    in.erase(in.begin(), in.begin() + len);
    return f;
  }
  void send(std::int32_t type, xdrproc_t proc, void* record) {
    unsigned char buf[VELMN_FRAME_MAX];
    write(buf, velmn_encode_frame(buf, type, proc, record));
  }
  void write(const void* data, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < 1000 && n; ++i) {
      int r = tls->write(p, static_cast<std::uint32_t>(n));
      if (r > 0) {
        p += r;
        n -= r;
      } else {
        unsigned char buf[4096];
        int k = tls->read(buf, sizeof buf);
        if (k > 0) in.insert(in.end(), buf, buf + k);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
};

int type_of(const std::vector<unsigned char>& f) { return f.size() >= 4 ? velmn_get_u16(f.data() + 2) : -1; }

// A tunnel to a bare TLS peer that has sent its HELLO.
struct Peer_Tunnel {
  explicit Peer_Tunnel(std::uint32_t address = 0x7F000001u) : peer(address), address_(address) {}
  Raw_Peer peer;
  std::unique_ptr<VelmN_Server> lib;
  std::int32_t id = -1;

  // `hold`: while it is true the library's tunnel queues its frames and writes none.
  void start(VelmN_App2EP app2ep = nullptr, const std::atomic<bool>* hold = nullptr) {
    lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, std::move(app2ep), 60000, 250000);
    lib->set_output_hold(hold);
    std::thread connector([&] { id = lib->new_VelmN_tunnel_safe("velm:0", {address_, peer.port}, 30000, nullptr); });
    peer.accept();
    connector.join();
    ASSERT_GE(id, 0);
    ASSERT_EQ(type_of(peer.frame()), TL_MSG_GLOBAL_REQUEST);
    t_msg_global_request hello{};
    hello.request_type = TL_GREQUEST_HELLO;
    hello.my_hop = const_cast<char*>("velm:0");
    peer.send(TL_MSG_GLOBAL_REQUEST, xdr_t_msg_global_request, &hello);
    ASSERT_TRUE(wait_for([&] { return lib->pending_count() == 0; }));
  }

 private:
  std::uint32_t address_;
};

}  // namespace tunnel_test
