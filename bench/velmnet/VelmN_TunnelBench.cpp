// Throughput of the tunnel against a raw TLS connection with the same protocol version and
// cipher, on loopback: one channel, and many channels at once (aggregate).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"
#include "velmnet/VelmN_Tunnel.h"

namespace {

constexpr std::uint32_t LOOPBACK = 0x7F000001;
constexpr std::size_t BYTES = 8u << 20;  // per channel and iteration
constexpr int MANY = 16;

// ---- raw TLS pair -------------------------------------------------------------------------------

void wait_io(SSL_Socket& s, bool writing) {
  bool want_out = writing ? !s.write_wants_read() : s.read_wants_write();
  pollfd p{s.fd(), short(want_out ? POLLOUT : POLLIN), 0};
  ::poll(&p, 1, 1000);
}

struct Raw_Pair {
  std::unique_ptr<SSL_Socket> client, server;
  Raw_Pair() {
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(LOOPBACK);
    ::bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    ::listen(l, 1);
    socklen_t len = sizeof sin;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&sin), &len);
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    int s = ::accept(l, nullptr, nullptr);
    ::close(l);
    client = std::make_unique<SSL_Socket>(c, false);
    server = std::make_unique<SSL_Socket>(s, true);
  }
};

void BM_RawTls(benchmark::State& state) {
  Raw_Pair pair;
  std::vector<unsigned char> chunk(16384, 0x5A);
  for (auto _ : state) {
    std::thread writer([&] {
      std::size_t left = BYTES;
      while (left) {
        int n = pair.client->write(chunk.data(), static_cast<std::uint32_t>(std::min(left, chunk.size())));
        if (n > 0) left -= static_cast<std::size_t>(n);
        else if (n == -11) wait_io(*pair.client, true);
        else return;
      }
    });
    std::vector<unsigned char> buf(16384);
    std::size_t left = BYTES;
    while (left) {
      int n = pair.server->read(buf.data(), static_cast<std::uint32_t>(buf.size()));
      if (n > 0) left -= static_cast<std::size_t>(n);
      else if (n == -11) wait_io(*pair.server, false);
      else break;
    }
    writer.join();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES));
  state.SetLabel("raw TLS, " + pair.client->cipher_name());
}
BENCHMARK(BM_RawTls)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- tunnel -------------------------------------------------------------------------------------

class Collector : public VelmN_Upcall_Server {
 public:
  void add_session(VelmN_socket* s) override {
    std::lock_guard<std::mutex> g(lock_);
    sockets_.push_back(s);
  }
  VelmN_socket* take() {
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (!sockets_.empty()) {
          VelmN_socket* s = sockets_.front();
          sockets_.erase(sockets_.begin());
          return s;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
  }

 private:
  std::mutex lock_;
  std::vector<VelmN_socket*> sockets_;
};

struct Tunnel_Pair {
  Collector upcall;
  std::unique_ptr<VelmN_Server> sys, lib;
  std::vector<std::pair<VelmN_socket*, VelmN_socket*>> channels;  // writer, reader

  explicit Tunnel_Pair(int count) {
    sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
    sys->set_bind_address(LOOPBACK);
    std::uint16_t port = 0;
    sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port);
    lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
    lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, port}, 30000, nullptr);
    for (int i = 0; i < count; ++i) {
      VelmN_socket* w = nullptr;
      lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &w);
      if (!w) break;
      w->send("x", 1);
      VelmN_socket* r = upcall.take();
      char b;
      r->recv_exact(&b, 1);
      channels.emplace_back(w, r);
    }
  }
  ~Tunnel_Pair() {
    for (auto& [w, r] : channels) {
      w->destroy();
      r->destroy();
    }
    lib.reset();
    sys.reset();
  }
};

void run_channels(benchmark::State& state, int count) {
  Tunnel_Pair pair(count);
  if (static_cast<int>(pair.channels.size()) != count) {
    state.SkipWithError("channels could not be opened");
    return;
  }
  std::vector<unsigned char> chunk(16384, 0x5A);
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (auto& [w, r] : pair.channels) {
      VelmN_socket* writer = w;
      VelmN_socket* reader = r;
      threads.emplace_back([&chunk, writer] {
        for (std::size_t left = BYTES; left;) {
          std::uint32_t n = static_cast<std::uint32_t>(std::min(left, chunk.size()));
          writer->send(chunk.data(), n);
          left -= n;
        }
      });
      threads.emplace_back([reader] {
        std::vector<unsigned char> buf(16384);
        for (std::size_t left = BYTES; left;)
          left -= reader->recv(buf.data(), static_cast<std::uint32_t>(std::min(left, buf.size())));
      });
    }
    for (auto& t : threads) t.join();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BYTES) * count);
}

void BM_TunnelOneChannel(benchmark::State& state) { run_channels(state, 1); }
BENCHMARK(BM_TunnelOneChannel)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TunnelManyChannels(benchmark::State& state) { run_channels(state, MANY); }
BENCHMARK(BM_TunnelManyChannels)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ESL_Object_Manager::startup();
  ssl_socket_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  velmn_notify_shutdown();
  ssl_socket_fini();
  ESL_Object_Manager::shutdown();
  return 0;
}
