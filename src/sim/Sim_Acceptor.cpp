/*
 * Accepts TLS connections for a tunnel server, completing their handshakes on one epoll thread
 * before handing them over. That thread accepts through sim_accept, advances a handshake when its
 * descriptor is ready and drops those past their deadline. It alone uses the pending map until the
 * destructor has joined it, so the map needs no lock. A pending handshake holds one slot of the
 * address count, taken on acceptance and given back when it completes or is dropped. Dropped
 * handshakes also feed a process-wide count that decides when freed heap goes back to the system.
 */
#include "sim/Sim_Acceptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Server_Base.h"
#include "velmnet/VelmN_Tunnel.h"

namespace {
using Clock = std::chrono::steady_clock;
// Relaxed order is enough for this counter, because no other data is published through it.
std::atomic<int> ended_since_trim{0};
}  // namespace

// ---- heap after a crowd -------------------------------------------------------------------------

void sim_note_ended(int count) {
  if (count > 0) ended_since_trim.fetch_add(count, std::memory_order_relaxed);
}

// A failed exchange reloads n and the threshold is tested again, so one caller alone claims a
// given count. With 20 ended, the winner swaps in 0, keeps n = 20 and trims; a second caller reads
// 0 and returns.
void sim_trim_when_quiet() {
  int n = ended_since_trim.load(std::memory_order_relaxed);
  while (n >= kSimTrimAfter && !ended_since_trim.compare_exchange_weak(n, 0, std::memory_order_relaxed)) {
  }
  if (n >= kSimTrimAfter) ::malloc_trim(0);
}

// ---- per-address count --------------------------------------------------------------------------

void Sim_Flood_Limits::set_wait_limits(std::uint32_t ms) {
  // The int fields cannot hold more than 0x7FFFFFFF, so a larger value is capped for them; the
  // unsigned fields take ms unchanged.
  const int n = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : int(ms);
  handshake_ms = n;
  first_request_ms = ms;
  installer_first_request_ms = ms;
  request_ms = ms;
  prelogin_ms = n;
  // Heartbeats come every 5 s, so a lower limit could close a live tunnel: 5000 becomes 15000,
  // while 20000 stays.
  tunnel_silence_ms = n < kSimTunnelSilenceFloorMs ? kSimTunnelSilenceFloorMs : n;
}

bool Sim_Address_Count::take(std::uint32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  // Indexing creates a zero entry for a new address; a refusal below erases it again, so refused
  // addresses do not pile up in the map.
  int& n = by_address_[address];
  // A negative cap_ means that the limits' total applies, read at each call through the reference.
  if (n >= limits_.per_address || total_ >= (cap_ < 0 ? limits_.total : cap_)) {
    if (n == 0) by_address_.erase(address);
    return false;
  }
  ++n;
  ++total_;
  return true;
}

// An address without an entry is ignored and leaves total_ alone. Erasing at zero keeps the map to
// addresses that hold a connection now.
void Sim_Address_Count::give_back(std::uint32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = by_address_.find(address);
  if (it == by_address_.end()) return;
  if (--it->second == 0) by_address_.erase(it);
  --total_;
}

bool Sim_Address_Count::address_full(std::uint32_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = by_address_.find(address);
  return it != by_address_.end() && it->second >= limits_.per_address;
}

int Sim_Address_Count::in_progress() const {
  std::lock_guard<std::mutex> g(lock_);
  return total_;
}

int sim_accept(int listen_fd, std::uint32_t* address, int* reserve_fd, bool* exhausted) {
  *exhausted = false;
  // A reserve that could not be reopened is taken again once a descriptor is free.
  if (*reserve_fd < 0) *reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (;;) {
    sockaddr_in peer{};
    // Set anew for each attempt, because accept4 writes the actual length back into it.
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      *address = ntohl(peer.sin_addr.s_addr);
      return fd;
    }
    // An interrupted call, or a peer that gave up while queued, says nothing about the next
    // connection, so the call is repeated.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EMFILE && errno != ENFILE) return -1;
    // A full table fails the call whether or not a connection waits: only taking one tells.
    if (*reserve_fd < 0) {
      *exhausted = true;
      return -1;
    }
    ::close(*reserve_fd);
    // The slot freed by closing the reserve serves this accept. The connection is closed before
    // the reserve is reopened, so that the open can have the slot back.
    const int refused = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (refused >= 0) ::close(refused);
    *reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    *exhausted = refused >= 0;
    return -1;
  }
}

// ---- TLS acceptor -------------------------------------------------------------------------------

struct Sim_Tls_Acceptor::Pending {
  // Owns the descriptor: destroying the entry closes the connection.
  std::unique_ptr<SSL_Socket> tls;
  std::uint32_t address;
  // Set once on acceptance and not extended by progress, so a peer that trickles bytes gains no
  // time.
  Clock::time_point deadline;
};

// Sets up the listener, the poll set and the reserve before it starts the thread, because run()
// uses them at once. The destructor does not run when a constructor throws, so a failed bind or
// listen closes the socket here.
Sim_Tls_Acceptor::Sim_Tls_Acceptor(std::uint32_t address, std::uint16_t port, VelmN_Server_Base* server,
                                   int tunnel_timeout, const Sim_Flood_Limits& limits)
    : server_(server), tunnel_timeout_(tunnel_timeout), limits_(limits), count_(limits) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw Socket_Error("Cannot create the tunnel listener");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_fd_, 1024) != 0) {
    // Read before close, which may change errno.
    std::uint32_t code = ws_error_from_errno(errno);
    ::close(listen_fd_);
    throw Socket_Error(code, "Cannot listen for tunnels on port %u", unsigned(port));
  }
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  // Written by the destructor to cut short a sleep in epoll_wait.
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listen_fd_;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
  ev.data.fd = wake_fd_;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
  reserve_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  thread_ = std::thread([this] { run(); });
}

// The join comes before the clean-up, because run() uses the map and the descriptors until it
// returns.
Sim_Tls_Acceptor::~Sim_Tls_Acceptor() {
  stop_.store(true);
  std::uint64_t one = 1;
  ssize_t w = ::write(wake_fd_, &one, sizeof one);
  (void)w;
  thread_.join();
  pending_.clear();  // each SSL_Socket closes its connection
  ::close(listen_fd_);
  ::close(epoll_fd_);
  ::close(wake_fd_);
  if (reserve_fd_ >= 0) ::close(reserve_fd_);
}

void Sim_Tls_Acceptor::run() {
  epoll_event events[64];
  while (!stop_.load()) {
    // Sleep until the next event, the earliest handshake deadline or the end of a pause.
    int wait_ms = 1000;
    Clock::time_point now = Clock::now();
    if (listen_paused_) {
      if (now >= resume_at_) {
        listen_paused_ = false;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listen_fd_;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
      } else {
        // The cast drops fractions, so 1 is added: with 0.4 ms left the wait is 1 ms rather than a
        // spin on 0.
        wait_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(resume_at_ - now).count()) + 1;
      }
    }
    for (auto& [fd, p] : pending_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p->deadline - now).count();
      // A handshake with 250 ms left bounds the sleep to 251 ms; one already past its deadline
      // makes it 0.
      if (left < wait_ms) wait_ms = left < 0 ? 0 : int(left) + 1;
    }
    int n = ::epoll_wait(epoll_fd_, events, 64, wait_ms);
    // After EINTR n is -1, so no events are handled but the deadlines are still checked.
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      int fd = events[i].data.fd;
      if (fd == wake_fd_) continue;
      if (fd == listen_fd_)
        accept_all();
      else
        step(fd);
    }
    now = Clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
      int fd = it->first;
      // Advanced before drop() erases the entry, which would otherwise invalidate the iterator.
      ++it;
      auto p = pending_.find(fd);
      if (p != pending_.end() && p->second->deadline <= now) {
        timed_out_.fetch_add(1);
        drop(fd);
      }
    }
  }
}

// Takes connections until none waits or the listener is paused. With the default limits, an
// address holding 16 is refused, while one holding 2 in a pool of 4096 evicts the oldest handshake
// and takes its slot.
void Sim_Tls_Acceptor::accept_all() {
  for (;;) {
    std::uint32_t address = 0;
    bool exhausted = false;
    const int fd = sim_accept(listen_fd_, &address, &reserve_fd_, &exhausted);
    if (exhausted) {
      // Out of descriptors: the waiting connection was refused (when the reserve allowed it);
      // the oldest handshake goes too.
      if (reserve_fd_ >= 0) refused_.fetch_add(1);
      evict_oldest();
    }
    if (fd < 0) {
      if (exhausted && reserve_fd_ >= 0) continue;  // one was refused: more may be waiting
      if (exhausted) {
        // No descriptor to spare, not even to refuse: the listener is left alone for a moment
        // instead of being polled again at once.
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
        listen_paused_ = true;
        resume_at_ = Clock::now() + std::chrono::milliseconds(kSimAcceptPauseMs);
      }
      return;  // drained
    }
    // A pool filled by other addresses gives up its oldest handshake for a newcomer, so that a
    // crowd that keeps reconnecting cannot hold every slot; an address over its own limit is
    // refused.
    if (!count_.take(address) && (count_.address_full(address) || !evict_oldest() || !count_.take(address))) {
      refused_.fetch_add(1);
      ::close(fd);
      continue;
    }
    auto p = std::make_unique<Pending>();
    p->address = address;
    p->deadline = Clock::now() + std::chrono::milliseconds(limits_.handshake_ms);
    try {
      p->tls = std::make_unique<SSL_Socket>(fd, true);  // closes fd when it fails
    } catch (...) {
      // No Pending entry exists yet that drop() could release, so the slot is returned here.
      count_.give_back(address);
      continue;
    }
    epoll_event ev{};
    // In TLS the client speaks first, so input is awaited; step() changes this as the handshake
    // requires.
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
    pending_[fd] = std::move(p);
  }
}

// Advances one handshake. The descriptor is looked up anew, because an earlier event of the same
// batch may have dropped it.
void Sim_Tls_Acceptor::step(int fd) {
  auto it = pending_.find(fd);
  if (it == pending_.end()) return;
  Pending& p = *it->second;
  int r = p.tls->handshake();
  if (r == -11) {
    epoll_event ev{};
    // Waiting for the wrong direction would leave the handshake asleep until its deadline.
    ev.events = p.tls->read_wants_write() ? EPOLLOUT : EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev);
    return;
  }
  if (r < 0) {
    drop(fd);
    return;
  }
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  std::unique_ptr<SSL_Socket> tls = std::move(p.tls);
  // p refers into the map entry, so its address is read before the erase. The connection lives on
  // as a tunnel and is not counted as ended.
  count_.give_back(p.address);
  pending_.erase(it);
  // The server owns the tunnel from here, also when it has no room for it.
  server_->add_handle_safe(new VelmN_tunnel(std::move(tls), tunnel_timeout_), true);
}

bool Sim_Tls_Acceptor::evict_oldest() {
  auto oldest = pending_.end();
  // With one common time limit, the earliest deadline belongs to the handshake accepted first.
  for (auto it = pending_.begin(); it != pending_.end(); ++it)
    if (oldest == pending_.end() || it->second->deadline < oldest->second->deadline) oldest = it;
  if (oldest == pending_.end()) return false;
  refused_.fetch_add(1);
  drop(oldest->first);
  return true;
}

// Removes the descriptor from the poll set while it is still open; erasing the entry then closes
// it. An unknown descriptor is ignored.
void Sim_Tls_Acceptor::drop(int fd) {
  auto it = pending_.find(fd);
  if (it == pending_.end()) return;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  count_.give_back(it->second->address);
  pending_.erase(it);
  sim_note_ended(1);
}
