// The velmsim program, in a process of its own under a 1,024-descriptor limit, against a crowd of
// hostile peers: 300 tunnels that finish their handshake and idle, 300 that keep sending
// heartbeats, and 1,000 junk connections on each remote-call port. A real administrator logs in
// through the library meanwhile. Reports the login's time and the program's threads, descriptors
// and resident memory before, under and after the crowd; the run fails (exit status 1) when, once
// the crowd has gone and the program has settled, any of the three stays more than 10 % above
// where it started.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPC_DBLogon.h"
#include "ProcessUsage.h"
#include "IPC_Global.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "xrpc/XRPC_Free.h"

extern char** environ;

namespace {

constexpr const char* kPassword = "Hostile-Bench-Pw";
constexpr const char* kSystem = "127.0.76.200";
constexpr std::uint32_t kSystemAddress = 0x7F004CC8u;  // 127.0.76.200

std::string failure;  // why the run failed; empty when it held

// ---- the program ----------------------------------------------------------------------------

class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    args.insert(args.begin(), VELMSIM_PROGRAM);
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_adddup2(&fa, p[1], 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[1]);
    out_ = p[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // Reads the program's output (so that a full pipe never holds it up) until `text` appears or
  // `ms` have passed.
  bool read_output(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char b[4096];
      const ssize_t n = ::read(out_, b, sizeof b);
      if (n <= 0) break;
      output_.append(b, std::size_t(n));
      if (output_.size() > (1u << 20)) output_.erase(0, output_.size() - 4096);
    }
    return output_.find(text) != std::string::npos;
  }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

bool within_tenth(long now, long start) { return now <= start + start / 10; }
bool returned(const Usage& now, const Usage& start) {
  // The login's own connections may still be closing: one thread and one descriptor of slack.
  return now.threads <= start.threads + start.threads / 10 + 1 &&
         now.descriptors <= start.descriptors + start.descriptors / 10 + 1 && within_tenth(now.rss_kb, start.rss_kb);
}

// The program's use once it has settled: sampled every 500 ms until two samples in a row agree
// on threads and descriptors and differ by under 1 % in memory (at most `ms`).
Usage settled(Program& sim, int ms) {
  Usage last = usage_of(sim.pid());
  for (int waited = 0; waited < ms; waited += 500) {
    sim.read_output("\x01", 500);
    const Usage now = usage_of(sim.pid());
    const bool same = now.threads == last.threads && now.descriptors == last.descriptors &&
                      std::labs(now.rss_kb - last.rss_kb) * 100 <= last.rss_kb;
    last = now;
    if (same) break;
  }
  return last;
}

// ---- the peers ------------------------------------------------------------------------------

int connect_from(std::uint32_t source, std::uint32_t target, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

struct Fds {
  std::vector<int> fds;
  void close_all() {
    for (int fd : fds) ::close(fd);
    fds.clear();
  }
  ~Fds() { close_all(); }
};

// Finished TLS handshakes on the tunnel port, each followed by a HELLO; eight peers an address,
// sixteen handshakes at a time so that each finishes within the system's limit.
std::vector<std::unique_ptr<SSL_Socket>> tunnels_from(unsigned first_address, int count) {
  static const unsigned char hello[] = {0x00, 0x10, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0};
  std::vector<std::unique_ptr<SSL_Socket>> done;
  for (int batch = 0; batch < count; batch += 16) {
    std::vector<std::unique_ptr<SSL_Socket>> out;
    std::vector<int> state;
    for (int i = batch; i < std::min(count, batch + 16); ++i) {
      const int fd = connect_from(0x7F1D0000u + ((first_address + unsigned(i) / 8) << 8) + 1 + unsigned(i) % 8,
                                  kSystemAddress, VELMSIM_TUNNEL_PORT);  // 127.29.x.y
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

bool administrator_logs_in() {
  unsigned char compatible = 0, sc_only = 0;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  void* h = ADM_ConnectionCreate(kSystem, &compatible, &ep, &sc_only);
  if (!h) return false;
  LoginRequest req;
  LoginRequest_Construct(&req);
  req.login = XRPC_Strdup("admin");
  req.password = XRPC_Strdup(kPassword);
  req.permission = PermissionAdmin;
  req.logonAs = LogonAsVelmAdminAdmin;
  LoginResponse resp;
  LoginResponse_Construct(&resp);
  DMC_AdminLogin(&resp, &req);
  LoginRequest_Free(&req);
  const bool ok = resp.response == LoginResponseOK && DMC_Admin_ConnectionTest() && ADM_GetSystemType() >= 0;
  LoginResponse_Free(&resp);
  ADM_ConnectionDestroy(h);
  return ok;
}

void fail(benchmark::State& state, const std::string& why) {
  if (failure.empty()) failure = why;
  state.SkipWithError(why.c_str());
}

void BM_HostilePeersAndBack(benchmark::State& state) {
  for (auto _ : state) {
    char folder[] = "/tmp/velm-hostile-bench-XXXXXX";
    if (!::mkdtemp(folder)) return fail(state, "no temporary folder");
    struct Remove {
      std::string path;
      ~Remove() { std::filesystem::remove_all(path); }
    } remove{folder};
    Program sim({"--address", kSystem, "--state", std::string(folder) + "/hostile.sqlite", "--admin-password",
                 kPassword});
    if (sim.pid() <= 0 || !sim.read_output("ready", 60000)) return fail(state, "velmsim did not start: " + sim.output());
    const rlimit limit{1024, 1024};
    if (::prlimit(sim.pid(), RLIMIT_NOFILE, &limit, nullptr) != 0) return fail(state, "no descriptor limit");
    // Started and served once: what a system that has seen its administrator holds.
    if (!administrator_logs_in()) return fail(state, "the first login failed");
    const Usage before = settled(sim, 20000);

    Usage flooded = before;
    std::mutex flooded_lock;
    auto sample = [&] {
      const Usage u = usage_of(sim.pid());
      std::lock_guard<std::mutex> g(flooded_lock);
      flooded = {std::max(flooded.threads, u.threads), std::max(flooded.descriptors, u.descriptors),
                 std::max(flooded.rss_kb, u.rss_kb)};
    };
    // Output is read throughout, so that the program's reports never fill the pipe.
    std::atomic<bool> stop{false};
    std::thread drain([&] {
      while (!stop.load()) {
        sim.read_output("\x01", 100);
        sample();
      }
    });
    Fds junk;
    for (std::uint16_t port : {VELMSIM_SC_PORT, VELMSIM_UPDATE_PORT, VELMSIM_UTC_PORT})
      for (unsigned i = 0; i < 1000; ++i) {
        const int fd = connect_from(0x7F1E0000u + ((i / 10) << 8) + 1 + i % 10, kSystemAddress, port);  // 127.30.x.y
        if (fd >= 0) junk.fds.push_back(fd);
      }
    auto idle = tunnels_from(0, 300);
    auto chatty = tunnels_from(40, 300);
    std::thread heartbeats([&] {
      static const unsigned char beat[] = {0x00, 0x08, 0x00, 0x00, 0, 0, 0, 1};
      while (!stop.load()) {
        for (auto& t : chatty) t->write(beat, sizeof beat);
        for (int i = 0; i < 10 && !stop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const auto t0 = std::chrono::steady_clock::now();
    const bool logged_in = administrator_logs_in();
    const double login_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    stop.store(true);
    heartbeats.join();
    drain.join();
    const std::size_t junk_count = junk.fds.size(), idle_count = idle.size(), chatty_count = chatty.size();

    idle.clear();
    chatty.clear();
    junk.close_all();
    // Once the crowd has gone: wait (generously) for the program to give back what it took.
    Usage after = settled(sim, 20000);
    for (int waited = 0; !returned(after, before) && waited < 60000; waited += 500) {
      sim.read_output("\x01", 500);
      after = usage_of(sim.pid());
    }
    after = settled(sim, 10000);

    state.counters["login_ms"] = login_ms;
    state.counters["junk"] = double(junk_count);
    state.counters["tunnels"] = double(idle_count + chatty_count);
    state.counters["threads_before"] = double(before.threads);
    state.counters["threads_flooded"] = double(flooded.threads);
    state.counters["threads_after"] = double(after.threads);
    state.counters["fds_before"] = double(before.descriptors);
    state.counters["fds_flooded"] = double(flooded.descriptors);
    state.counters["fds_after"] = double(after.descriptors);
    state.counters["rss_kb_before"] = double(before.rss_kb);
    state.counters["rss_kb_flooded"] = double(flooded.rss_kb);
    state.counters["rss_kb_after"] = double(after.rss_kb);
    state.counters["rss_growth_pct"] = before.rss_kb > 0 ? 100.0 * double(after.rss_kb - before.rss_kb) / double(before.rss_kb) : 0;
    std::printf("hostile peers: %zu junk connections, %zu + %zu tunnels; login %.0f ms\n"
                "threads %ld -> %ld -> %ld, descriptors %ld -> %ld -> %ld, memory %ld -> %ld -> %ld kB\n",
                junk_count, idle_count, chatty_count, login_ms, before.threads, flooded.threads, after.threads,
                before.descriptors, flooded.descriptors, after.descriptors, before.rss_kb, flooded.rss_kb,
                after.rss_kb);
    if (!logged_in) return fail(state, "the administrator could not log in under the crowd");
    if (!administrator_logs_in()) return fail(state, "the system no longer serves after the crowd");
    if (!returned(after, before))
      return fail(state, "velmsim's threads, descriptors or memory stayed more than 10 % above the start");
  }
}
BENCHMARK(BM_HostilePeersAndBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The crowd's ends of its 3,600 connections live in this process.
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &r);
  ::signal(SIGPIPE, SIG_IGN);
  ADLL_Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ADLL_Fini();
  if (!failure.empty()) {
    std::fprintf(stderr, "hostile peers: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
