#include "velmnet/Handle_Set.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/Platform.h"
#include "velmnet/Sockets.h"

namespace {

ESL_Debug_Group* hs() { return ESL_Singleton<__ESL_win_hs_debug_group>::instance(); }

using velm::platform::monotonic_ms;
using velm::platform::poll_timeout_ms;

}  // namespace

Handle_Set* create_handle_set(std::uint32_t hint) { return new Poll_Handle_Set(hint); }

Poll_Handle_Set::Poll_Handle_Set(std::uint32_t hint) {
  set_.reserve(std::size_t(hint) + 1);
  wait_array_.reserve(std::size_t(hint) + 1);
  notify_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ESL_ASSERT(notify_fd_ >= 0);
  set_.push_back(Entry{0, 0, 0, false, false, false, false, false, 0});
}

Poll_Handle_Set::~Poll_Handle_Set() {
  clear();
  if (notify_fd_ >= 0) ::close(notify_fd_);
}

int Poll_Handle_Set::find(int fd) const {
  if (fd < 0) return -1;
  for (std::size_t i = 1; i < set_.size(); ++i)
    if (set_[i].fd == fd) return int(i);
  return -1;
}

// A new association: output is wanted once more when asked for, a parked entry is polled
// again.
void Poll_Handle_Set::associate(Entry& e, std::uint32_t mask) {
  e.events = mask;
  e.out_armed = (mask & OUTPUT_MASK) != 0;
  e.parked = false;
}

void Poll_Handle_Set::add(int fd, std::uint32_t mask) {
  ESL_Guard g(lock_);
  hs()->print(3, "add(%d, 0x%08lx)\n", fd, static_cast<unsigned long>(mask));
  if (set_.size() >= max_entries) {
    hs()->print(0, "add(%d, 0x%08lx) - limit number of objects reached\n", fd,
                static_cast<unsigned long>(mask));
    return;
  }
  Entry e{fd, 0, 0, false, false, false, false, false, 0};
  associate(e, mask);
  set_.push_back(e);
}

void Poll_Handle_Set::remove(int fd) {
  ESL_Guard g(lock_);
  hs()->print(3, "remove(%d)\n", fd);
  const int i = find(fd);
  if (i < 0) {
    hs()->print(1, "remove, %d not found\n", fd);
    return;
  }
  set_[i].fd = -1;
  set_[i].ready = 0;
  ++deleted_;
}

void Poll_Handle_Set::clear() {
  ESL_Guard g(lock_);
  hs()->print(3, "clear()\n");
  for (std::size_t i = 1; i < set_.size(); ++i) {
    if (set_[i].fd >= 0) {
      set_[i].fd = -1;
      set_[i].ready = 0;
      ++deleted_;
    }
  }
}

void Poll_Handle_Set::modify(int fd, std::uint32_t mask) {
  ESL_Guard g(lock_);
  hs()->print(4, "modify(%d, 0x%08lx)\n", fd, static_cast<unsigned long>(mask));
  if (idx_ != 0 && fd == set_[idx_].fd) {
    modify_curr_locked(mask);
    return;
  }
  const int i = find(fd);
  if (i < 0) {
    hs()->print(1, "modify, %d not found\n", fd);
    return;
  }
  associate(set_[i], mask);
}

void Poll_Handle_Set::modify(int fd, std::uint32_t set_bits, std::uint32_t clear_bits) {
  ESL_Guard g(lock_);
  hs()->print(4, "modify(%d, 0x%08lx, 0x%08lx)\n", fd, static_cast<unsigned long>(set_bits),
              static_cast<unsigned long>(clear_bits));
  if (idx_ != 0 && fd == set_[idx_].fd) {
    modify_curr_locked(set_bits, clear_bits);
    return;
  }
  const int i = find(fd);
  if (i < 0) {
    hs()->print(1, "modify, %d not found\n", fd);
    return;
  }
  associate(set_[i], (set_[i].events | set_bits) & ~clear_bits);
}

bool Poll_Handle_Set::add_interest(int fd, std::uint32_t bits) {
  ESL_Guard g(lock_);
  const int i = (idx_ != 0 && fd == set_[idx_].fd) ? idx_ : find(fd);
  if (i < 0) {
    hs()->print(1, "add_interest, %d not found\n", fd);
    return false;
  }
  hs()->print(4, "add_interest(%d, 0x%08lx)\n", fd, static_cast<unsigned long>(bits));
  Entry& e = set_[i];
  associate(e, e.events | bits);
  short want = 0;
  if (bits & INPUT_MASK) want |= POLLIN;
  if (bits & OUTPUT_MASK) want |= POLLOUT;
  return polling_ && (e.watched & want) != want;
}

std::uint32_t Poll_Handle_Set::io_mask(int fd) {
  ESL_Guard g(lock_);
  hs()->print(4, "io_mask(%d)\n", fd);
  const int i = find(fd);
  if (i < 0) {
    hs()->print(1, "io_mask, %d not found\n", fd);
    return 0;
  }
  return set_[i].events;
}

void Poll_Handle_Set::modify_curr_locked(std::uint32_t mask) {
  if (idx_ == 0) return;
  Entry& e = set_[idx_];
  if (e.events == mask) return;
  hs()->print(4, "modify_curr(%d, 0x%08lx)\n", e.fd, static_cast<unsigned long>(mask));
  associate(e, mask);
}

void Poll_Handle_Set::modify_curr_locked(std::uint32_t set_bits, std::uint32_t clear_bits) {
  if (idx_ == 0) return;
  Entry& e = set_[idx_];
  hs()->print(4, "modify_curr(%d, 0x%08lx, 0x%08lx)\n", e.fd,
              static_cast<unsigned long>(set_bits), static_cast<unsigned long>(clear_bits));
  associate(e, (e.events | set_bits) & ~clear_bits);
}

void Poll_Handle_Set::modify_curr(std::uint32_t mask) {
  ESL_Guard g(lock_);
  modify_curr_locked(mask);
}

void Poll_Handle_Set::modify_curr(std::uint32_t set_bits, std::uint32_t clear_bits) {
  ESL_Guard g(lock_);
  modify_curr_locked(set_bits, clear_bits);
}

void Poll_Handle_Set::purge_deleted() {
  std::size_t out = 1;
  for (std::size_t i = 1; i < set_.size(); ++i) {
    if (set_[i].fd == -1) {
      --deleted_;
      continue;
    }
    set_[out++] = set_[i];
  }
  set_.resize(out);
  ESL_ASSERT_TEXT(!deleted_, "!deleted_");
  deleted_ = 0;
}

// Ready flags of one entry from what poll reported.
std::uint32_t Poll_Handle_Set::interpret(Entry& e, short revents) {
  std::uint32_t ready = 0;
  if (e.out_forced) {
    e.out_forced = false;
    ready |= OUTPUT_MASK;
  }
  if (revents & POLLNVAL) {
    // Closed under the set's feet: skipped until its interests change.
    hs()->print(0, "WSAEnumNetworkEvents failed on handle %d\n", e.fd);
    e.parked = true;
    return ready;
  }
  if (revents & POLLOUT) {
    ready |= OUTPUT_MASK;
    e.out_armed = false;
  }
  if (revents & (POLLRDHUP | POLLHUP)) e.peer_closed = true;
  if (!e.error_reported) {
    if ((revents & POLLERR) || (e.peer_closed && (revents & (POLLIN | POLLRDHUP | POLLHUP)))) {
      // Closed or reset by the peer: reported once everything it sent before has been read.
      int unread = 0;
      if (::ioctl(e.fd, FIONREAD, &unread) != 0) unread = 0;
      if (unread == 0) {
        ready |= ERROR_MASK;
      } else if (e.events & INPUT_MASK) {
        ready |= INPUT_MASK;
      } else {
        e.parked = true;  // until input is wanted
      }
    } else if (revents & POLLIN) {
      ready |= INPUT_MASK;
    }
    if (ready & ERROR_MASK) e.error_reported = true;
  }
  hs()->print(4, "interpret_event, handle %d returned events 0x%X (mask:0x%X)\n", e.fd,
              unsigned(revents), ready);
  return ready;
}

namespace {
// Spinning pays only when the threads that produce the awaited events have processors of their
// own: with few processors the spinning thread takes their time.
bool spinning_pays() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                        : int(std::thread::hardware_concurrency());
  return n >= 4;
}
}  // namespace

int poll_spinning(pollfd* fds, std::size_t count, int timeout_ms, int spin_us, bool& quick) {
  static const bool many_cpus = spinning_pays();
  const auto start = std::chrono::steady_clock::now();
  int rc = 0;
  if (quick && many_cpus && timeout_ms != 0) {
    const auto until = start + std::chrono::microseconds(spin_us);
    do rc = ::poll(fds, count, 0);
    while (rc == 0 && std::chrono::steady_clock::now() < until);
  }
  if (rc == 0) rc = ::poll(fds, count, timeout_ms);
  quick = rc > 0 && std::chrono::steady_clock::now() - start <= std::chrono::microseconds(4 * spin_us);
  return rc;
}

int Poll_Handle_Set::wait(std::uint32_t timeout) {
  ESL_Guard g(lock_);
  hs()->print(4, "wait\n");
  if (deleted_) purge_deleted();
  idx_ = 0;
  const std::uint64_t deadline = timeout == 0xFFFFFFFFu ? UINT64_MAX : monotonic_ms() + timeout;
  for (;;) {
    // Snapshot of what to watch; entries keep their indexes until the next purge, which only
    // this thread does.
    bool forced = false;
    wait_array_.clear();
    wait_array_.push_back(pollfd{notify_fd_, POLLIN, 0});
    for (std::size_t i = 1; i < set_.size(); ++i) {
      Entry& e = set_[i];
      e.ready = 0;
      short ev = 0;
      if (e.fd >= 0 && !e.parked && !e.error_reported) {
        if (e.events & INPUT_MASK) ev |= POLLIN;
        if ((e.events & OUTPUT_MASK) && e.out_armed) ev |= POLLOUT;
        if (!e.peer_closed) ev |= POLLRDHUP;
      }
      if (e.fd >= 0 && e.out_forced) forced = true;
      // An entry with nothing to watch is left out (a negative descriptor is ignored).
      const bool watched = e.fd >= 0 && !e.parked && !e.error_reported;
      e.watched = watched ? ev : 0;
      wait_array_.push_back(pollfd{watched ? e.fd : -1, ev, 0});
    }
    const std::size_t count = wait_array_.size();
    int rc;
    polling_ = true;
    {
      ESL_Reverse_Guard unlocked(lock_);
      rc = poll_spinning(wait_array_.data(), count, forced ? 0 : poll_timeout_ms(deadline),
                         HANDLE_SET_SPIN_US, quick_);
    }
    polling_ = false;
    if (rc < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      const std::uint32_t code = ws_error_from_errno(err);
      hs()->print(0, "WaitForMultipleObject failed with %lu\n", static_cast<unsigned long>(code));
      return -int(code);
    }
    if (wait_array_[0].revents & POLLIN) {
      hs()->print(4, "wait, notify received\n");
      std::uint64_t v;
      // One read takes the whole count (the descriptor is not in semaphore mode). The flag is
      // cleared only after it: cleared first, a signal landing in between would be read here
      // and leave the flag set with nothing written, and every later signal would be skipped.
      // A signal skipped before the clear belongs to a request the caller handles on return.
      (void)!::read(notify_fd_, &v, sizeof v);
      signalled_.store(false);
    }
    bool any = false;
    for (std::size_t i = 1; i < count && i < set_.size(); ++i) {
      Entry& e = set_[i];
      // Removed (or replaced by a later add of the same number) while the wait ran.
      if (e.fd < 0 || e.fd != wait_array_[i].fd) {
        if (e.fd >= 0 && e.out_forced) e.ready = interpret(e, 0);
      } else {
        if (wait_array_[i].revents == 0 && !e.out_forced) continue;
        e.ready = interpret(e, wait_array_[i].revents);
      }
      if (e.ready) any = true;
    }
    if (any) {
      idx_ = 0;
      next_locked();
      return 0;
    }
    if (wait_array_[0].revents & POLLIN) return 0;
    if (rc == 0 && !forced) {
      hs()->print(2, "WaitForMultipleObject timeout\n");
      return 0;
    }
    // Something woke the wait but nothing is to be reported: wait again for the rest.
    if (poll_timeout_ms(deadline) == 0) return 0;
  }
}

void Poll_Handle_Set::signal() {
  hs()->print(4, "signal()\n");
  if (signalled_.exchange(true)) return;
  const std::uint64_t one = 1;
  ESL_ASSERT(::write(notify_fd_, &one, sizeof one) == sizeof one);
}

bool Poll_Handle_Set::next_locked() {
  for (std::size_t i = std::size_t(idx_) + 1; i < set_.size(); ++i) {
    if (set_[i].fd >= 0 && set_[i].ready) {
      idx_ = int(i);
      return true;
    }
  }
  idx_ = 0;
  return false;
}

bool Poll_Handle_Set::next() {
  ESL_Guard g(lock_);
  return next_locked();
}

int Poll_Handle_Set::curr_fd() {
  ESL_Guard g(lock_);
  return idx_ ? set_[idx_].fd : -1;
}

std::uint32_t Poll_Handle_Set::curr_events() {
  ESL_Guard g(lock_);
  return idx_ ? set_[idx_].ready : 0;
}

std::uint32_t Poll_Handle_Set::curr_mask() {
  ESL_Guard g(lock_);
  return idx_ ? set_[idx_].events : 0;
}

void Poll_Handle_Set::trigger_curr_output_event() {
  ESL_Guard g(lock_);
  if (idx_ == 0) return;
  hs()->print(4, "trigger_curr_output_event(%d)\n", set_[idx_].fd);
  set_[idx_].out_forced = true;
}

std::size_t Poll_Handle_Set::entry_count() {
  ESL_Guard g(lock_);
  return set_.size();
}
