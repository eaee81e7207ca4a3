/*
 * Turns a FIFO into an event: a byte in the pipe means set, an empty pipe means not set. create()
 * and open() both end in openPath(), which accepts only a FIFO of this user closed to others.
 * wait() polls and then calls take(), which empties the pipe.
 */
#include "NamedEvent.h"

#include "CrashNames.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace crashrep {

bool NamedEvent::openPath(const std::string& path) {
  close();
  if (path.empty()) return false;
  // Read and write: the FIFO never reports an end and its bytes stay while any holder lives.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool NamedEvent::create(const std::string& name) {
  const std::string path = eventPath(name);
  if (path.empty()) return false;
  // An existing FIFO is fine here; openPath() still checks its type, owner and mode.
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) return false;
  return openPath(path);
}

bool NamedEvent::open(const std::string& name) { return openPath(eventPath(name)); }

void NamedEvent::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool NamedEvent::set() {
  if (m_fd < 0) return false;
  const char c = 1;
  const ssize_t n = ::write(m_fd, &c, 1);
  // EAGAIN means the pipe is full, so the event is already set.
  return n == 1 || (n < 0 && errno == EAGAIN);
}

bool NamedEvent::take() {
  if (m_fd < 0) return false;
  char buf[256];
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Reached once the pipe is empty (EAGAIN) or on another error; bytes drained earlier still
    // count.
    return any;
  }
}

bool NamedEvent::wait(int timeoutMs) {
  if (m_fd < 0) return false;
  // Fixed once, so interrupted polls do not lengthen the wait.
  const std::uint64_t deadline = timeoutMs < 0 ? UINT64_MAX : velm::platform::monotonic_ms() + std::uint64_t(timeoutMs);
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, velm::platform::poll_timeout_ms(deadline));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return false;
    // Another process may drain the pipe between poll and read; then the wait goes on.
    if (take()) return true;
  }
}

bool NamedEvent::setPath(const char* path) {
  // Opening a FIFO for writing only and without blocking fails when no process has it open for
  // reading, which tells the caller that nobody holds the event.
  int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const char c = 1;
  const ssize_t n = ::write(fd, &c, 1);
  ::close(fd);
  return n == 1 || (n < 0 && errno == EAGAIN);
}

}  // namespace crashrep
