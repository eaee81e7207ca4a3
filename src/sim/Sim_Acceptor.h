// velmsim's guard against connection floods: the tunnel port's TLS handshakes run on one epoll
// thread of their own, so idle or stalled peers never take the tunnel server's sockets; a
// per-address count bounds the connections any one peer has in progress; the listeners keep
// accepting when the process runs out of descriptors.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class VelmN_Server_Base;

// The waits bound what a peer that never completes anything can hold; an established session
// (a remote-call connection that has sent a whole request, a tunnel that has opened a channel)
// is never closed for being idle. The one silence rule that stays is the tunnel's: a tunnel
// that receives nothing, not even the heartbeats its peer sends every 5 s, is closed.
struct Sim_Flood_Limits {
  int handshake_ms = 3000;        // a connection must finish its TLS handshake within this
  // A remote-call connection must send its first whole request within this of connecting (the
  // library sends its first request at once on the system controller, update and UI-test ports).
  std::uint32_t first_request_ms = 3000;
  // The same on the installer port, whose client connects at the start of a wizard and sends
  // nothing until its first package.
  std::uint32_t installer_first_request_ms = 120000;
  int per_address = 16;           // connections in progress from one peer address
  int total = 4096;               // connections in progress on one port
  std::size_t max_record = 4u << 20;  // the largest remote-call record a port takes
  int port_connections = 32;      // remote-call connections (a thread each) one port holds
  std::uint32_t request_ms = 30000;  // a remote-call request, once begun, must arrive within this
  int tunnels = 48;               // tunnels held before those without a login make room
  int prelogin_ms = 10000;        // a tunnel must open its first channel within this
  int prelogin_per_address = 4;   // tunnels without a login from one address
  int tunnel_silence_ms = 60000;  // a tunnel that receives nothing this long is closed

  // Sets every wait above to ms (velmsim's --idle-limit-ms); the tunnel's silence rule goes no
  // lower than kSimTunnelSilenceFloorMs, which the peer's heartbeats always meet.
  void set_wait_limits(std::uint32_t ms);
};
constexpr int kSimTunnelSilenceFloorMs = 15000;

// The heap that ended connections and tunnels freed goes back to the system once they have
// stopped ending: a crowd that goes one connection at a time (each at the end of its own wait)
// never ends many at once. sim_note_ended counts ended ones; sim_trim_when_quiet, called by a
// listener's pass that ended nothing, trims once kSimTrimAfter have ended since the last trim.
void sim_note_ended(int count);
void sim_trim_when_quiet();
constexpr int kSimTrimAfter = 16;

// Counts connections per peer address (host order); take() refuses beyond the limits.
class Sim_Address_Count {
 public:
  // total: the most connections counted at once (-1: the limits' total).
  explicit Sim_Address_Count(const Sim_Flood_Limits& limits, int total = -1) : limits_(limits), cap_(total) {}
  bool take(std::uint32_t address);
  // Whether this address alone holds its limit (a full pool is the others' doing).
  bool address_full(std::uint32_t address) const;
  void give_back(std::uint32_t address);
  int in_progress() const;

 private:
  const Sim_Flood_Limits& limits_;
  int cap_;
  mutable std::mutex lock_;
  std::map<std::uint32_t, int> by_address_;
  int total_ = 0;
};

// Takes the next connection from a non-blocking listener: its descriptor (non-blocking, closed on
// exec) and the peer's address (host order), or -1 when none is waiting. Out of descriptors, the
// reserve descriptor (an open /dev/null, reopened afterwards) makes room to take the waiting
// connection and close it, so that it is refused rather than left waiting and the listener stays
// usable; the result is then -1 with `exhausted` set, so that the caller can give up connections
// of its own and call again. Out of descriptors with nothing waiting, the result is -1 with
// `exhausted` clear: drained. A reserve that could not be reopened (-1) is opened again first;
// when that fails too, nothing can be taken: -1 with `exhausted` set and the reserve still -1,
// and the caller leaves the listener alone for kSimAcceptPauseMs rather than finding it readable
// again at once.
int sim_accept(int listen_fd, std::uint32_t* address, int* reserve_fd, bool* exhausted);
constexpr int kSimAcceptPauseMs = 50;

// Listens on address:port; every accepted connection completes its TLS handshake here within
// the limit and is then handed to `server` as an accepted tunnel.
class Sim_Tls_Acceptor {
 public:
  // Throws Socket_Error when the port cannot be bound.
  Sim_Tls_Acceptor(std::uint32_t address, std::uint16_t port, VelmN_Server_Base* server, int tunnel_timeout,
                   const Sim_Flood_Limits& limits);
  ~Sim_Tls_Acceptor();
  Sim_Tls_Acceptor(const Sim_Tls_Acceptor&) = delete;
  Sim_Tls_Acceptor& operator=(const Sim_Tls_Acceptor&) = delete;

  // Handshakes in progress, and connections refused or timed out so far.
  int in_progress() const { return count_.in_progress(); }
  std::uint64_t refused() const { return refused_.load(); }
  std::uint64_t timed_out() const { return timed_out_.load(); }

 private:
  struct Pending;
  void run();
  void accept_all();
  void step(int fd);
  void drop(int fd);
  // Makes room in a full pool: drops the handshake that has waited longest.
  bool evict_oldest();

  VelmN_Server_Base* server_;
  int tunnel_timeout_;
  const Sim_Flood_Limits& limits_;
  Sim_Address_Count count_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  int reserve_fd_ = -1;
  bool listen_paused_ = false;  // out of descriptors: the listener is out of the poll set
  std::chrono::steady_clock::time_point resume_at_;
  std::map<int, std::unique_ptr<Pending>> pending_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> refused_{0};
  std::atomic<std::uint64_t> timed_out_{0};
  std::thread thread_;
};
