#include "velmnet/Pipe2VelmN_Proxy.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "esl/ESL_Singleton.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Handle.h"
#include "velmnet/VelmN_Server.h"

namespace {

ESL_Debug_Group* p2v_group() { return ESL_Singleton<__ESL_pipe2velmn_debug_group>::instance(); }

#define PLOG(level, ...)                                    \
  do {                                                      \
    ESL_Debug_Group* g_ = p2v_group();                      \
    if (g_->enabled(level)) g_->print(level, __VA_ARGS__);  \
  } while (0)

std::string pool_text(const VelmN_Pool_Id& id) {
  return std::to_string(unsigned(id.idx)) + "." + std::to_string(id.handle_id);
}

std::string bits_text(std::uint32_t bits) {
  std::string s = "[";
  if (bits & 1) s += 'I';
  if (bits & 2) s += 'O';
  if (bits & 4) s += 'E';
  return s + "]";
}

void ensure_private_dir(const std::string& dir, bool create) {
  if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw ESL_Exception("Cannot create directory '%s', error %d", dir.c_str(), errno);
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0) throw ESL_Exception("Cannot read directory '%s', error %d", dir.c_str(), errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    throw ESL_Exception("Directory '%s' is not a private directory of this user", dir.c_str());
}

void signal_fd(int fd) {
  std::uint64_t one = 1;
  ssize_t r = ::write(fd, &one, sizeof one);
  (void)r;
}

void drain_fd(int fd) {
  std::uint64_t v;
  ssize_t r = ::read(fd, &v, sizeof v);
  (void)r;
}

// Whether a program accepts connections on the socket at `sa` (a stale one refuses them).
bool socket_is_served(const sockaddr_un& sa) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool served = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ||
                      errno == EAGAIN;
  ::close(fd);
  return served;
}

}  // namespace

std::string velmn_pipe_dir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat runtime{};
  // A runtime folder that does not exist (yet) gives way to the replacement below.
  if (xdg && *xdg == '/' && ::stat(xdg, &runtime) == 0) {
    std::string dir = std::string(xdg) + "/velm";
    ensure_private_dir(dir, true);
    return dir;
  }
  std::string dir = "/tmp/velm-" + std::to_string(::getuid());
  ensure_private_dir(dir, true);
  return dir;
}

std::string velmn_pipe_path(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    throw ESL_Exception("Invalid pipe name '%s'", name.c_str());
  return velmn_pipe_dir() + "/" + name;
}

struct PipeVelmN_Proxy::Pipe_Instance {
  int fd = -1;
  unsigned char read_buf[BUFFER_SIZE];  // client to channel
  std::uint32_t read_len = 0;           // bytes of read_buf not yet taken by the channel
  std::uint32_t read_pos = 0;
  bool client_eof = false;    // the client sent all it will send
  bool client_gone = false;   // writing to the client failed: its data is dropped
  bool channel_closed = false;  // the channel ended: what it delivered still goes to the client
  unsigned char write_buf[BUFFER_SIZE];  // channel to client
  std::uint32_t write_buf_len = 0;
  VelmN_Pool_Id pool_id{-1, -1};
  VelmN_socket* channel = nullptr;
  std::uint32_t pending = 0;

  ~Pipe_Instance() {
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
    if (channel) channel->destroy();
    if (pool_id.idx != -1) VelmN_Handle_ID_Factory::instance().release_id(pool_id.handle_id);
  }
};

PipeVelmN_Proxy::PipeVelmN_Proxy(const std::string& channel_address, const std::string& pipe_name)
    : ESL_Thread("pipe2velmn"), channel_address_(channel_address), pipe_name_(pipe_name) {
  try {
    path_ = velmn_pipe_path(pipe_name);
    control_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    input_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (control_fd_ < 0 || input_fd_ < 0) throw ESL_Exception("Failed to create event");
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    if (path_.size() >= sizeof sa.sun_path) throw ESL_Exception("Failed to create names pipe '%s', error %d", path_.c_str(), ENAMETOOLONG);
    std::memcpy(sa.sun_path, path_.c_str(), path_.size() + 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) throw ESL_Exception("Failed to create names pipe '%s', error %d", path_.c_str(), errno);
    // A socket left by an earlier run of this user is replaced; one that another running program
    // still serves, and anything that is not a socket of this user, is not touched.
    for (int attempt = 0;; ++attempt) {
      if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) break;
      const int e = errno;
      struct stat st{};
      if (e != EADDRINUSE || attempt > 0 || ::lstat(path_.c_str(), &st) != 0)
        throw ESL_Exception("Failed to create names pipe '%s', error %d", path_.c_str(), e);
      if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        throw ESL_Exception("Failed to create names pipe '%s', error %d", path_.c_str(), EEXIST);
      if (socket_is_served(sa))
        throw PipeVelmN_Served_Elsewhere(path_);
      ::unlink(path_.c_str());
    }
    if (::chmod(path_.c_str(), 0600) != 0 || ::listen(listener_, 16) != 0) {
      int e = errno;
      ::unlink(path_.c_str());
      throw ESL_Exception("Failed to connect named pipe '%s', error %d", path_.c_str(), e);
    }
    PLOG(2, "Listener (re)created\n");
  } catch (...) {
    if (listener_ >= 0) ::close(listener_);
    if (control_fd_ >= 0) ::close(control_fd_);
    if (input_fd_ >= 0) ::close(input_fd_);
    throw;
  }
  start();
}

PipeVelmN_Proxy::~PipeVelmN_Proxy() {
  stop_and_wait();
  pipes_.clear();
  ::unlink(path_.c_str());
  ::close(listener_);
  ::close(control_fd_);
  ::close(input_fd_);
}

std::size_t PipeVelmN_Proxy::client_count() {
  std::lock_guard<std::mutex> g(count_lock_);
  return count_;
}

void PipeVelmN_Proxy::signal_stop_hook() {
  PLOG(1, "signal_stop_hook\n");
  signal_fd(control_fd_);
}

void PipeVelmN_Proxy::add_event(const VelmN_Pool_Id& id, std::uint32_t bits) {
  PLOG(4, "velmn socket %s add_event <- %s\n", pool_text(id).c_str(), bits_text(bits).c_str());
  {
    std::lock_guard<std::mutex> g(event_lock_);
    recorded_.push_back({id.idx, id.handle_id, bits});
  }
  signal_fd(input_fd_);
}

void PipeVelmN_Proxy::dispatch_events() {
  std::vector<Recorded> events;
  {
    std::lock_guard<std::mutex> g(event_lock_);
    events.swap(recorded_);
  }
  for (const Recorded& e : events) {
    bool found = false;
    for (auto& p : pipes_) {
      if (p->pool_id.idx == e.idx && p->pool_id.handle_id == e.handle_id) {
        p->pending |= e.bits;
        found = true;
        break;
      }
    }
    if (found) continue;
    VelmN_Pool_Id id{e.idx, e.handle_id};
    if (e.idx < 0 || std::size_t(e.idx) >= pipes_.size())
      PLOG(0, "add_event, out of pool, size:%lu pool_id:%s\n", (unsigned long)pipes_.size(), pool_text(id).c_str());
    else
      PLOG(0, "add_event, incorrect pool_id:%s\n", pool_text(id).c_str());
  }
}

VelmN_socket* PipeVelmN_Proxy::open_channel() {
  std::string request = std::string("no-buffer;") + channel_address_;
  VelmN_socket* s = nullptr;
  VelmN_Server* srv = VelmN_Server::instance();
  int r = srv ? srv->open_velmn_socket_safe(request, &s) : -10057;
  if (r < 0 || !s) {
    PLOG(0, "Failed to establish connection to %s, error: %d", request.c_str(), r < 0 ? r : -10057);
    return nullptr;
  }
  return s;
}

void PipeVelmN_Proxy::accept_client() {
  int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) PLOG(1, "Listener failed\n");
    return;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    PLOG(1, "Pipe client of another user refused\n");
    ::close(fd);
    return;
  }
  auto p = std::make_unique<Pipe_Instance>();
  p->fd = fd;
  std::size_t i = pipes_.size();
  PLOG(1, "Pipe %d connected \n", int(i));
  p->pool_id = VelmN_Pool_Id{static_cast<std::int32_t>(i), VelmN_Handle_ID_Factory::instance().next_id()};
  PLOG(2, "Pipe %d associated with session:%s\n", int(i), pool_text(p->pool_id).c_str());
  p->channel = open_channel();
  if (!p->channel) return;  // the client is disconnected at once
  p->channel->set_event_pool(p->pool_id, this);
  pipes_.push_back(std::move(p));
  // Bytes that arrived before the pool was attached.
  if (pipes_.back()->channel->has_input()) pipes_.back()->pending |= 1;
  std::lock_guard<std::mutex> g(count_lock_);
  count_ = pipes_.size();
}

int PipeVelmN_Proxy::index_of(const Pipe_Instance* p) const {
  for (std::size_t i = 0; i < pipes_.size(); ++i)
    if (pipes_[i].get() == p) return int(i);
  return -1;
}

void PipeVelmN_Proxy::remove_pipe(std::size_t i) {
  pipes_.erase(pipes_.begin() + static_cast<std::ptrdiff_t>(i));
  std::lock_guard<std::mutex> g(count_lock_);
  count_ = pipes_.size();
}

void PipeVelmN_Proxy::fill_write_buffer(Pipe_Instance* p) {
  while (p->write_buf_len < BUFFER_SIZE && p->channel->has_input()) {
    int r = p->channel->recv_nonblocking(p->write_buf + p->write_buf_len, BUFFER_SIZE - p->write_buf_len);
    if (r <= 0) break;
    p->write_buf_len += static_cast<std::uint32_t>(r);
  }
}

int PipeVelmN_Proxy::flush_to_client(Pipe_Instance* p) {
  while (p->write_buf_len > 0) {
    if (p->client_gone) {
      p->write_buf_len = 0;
      fill_write_buffer(p);
      continue;
    }
    ssize_t w = ::send(p->fd, p->write_buf, p->write_buf_len, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      if (errno == EINTR) continue;
      PLOG(1, "Pipe %d, WriteFile, Error %d, to be closed\n", index_of(p), errno);
      // What the client wrote before it went is still passed on.
      p->client_gone = true;
      p->write_buf_len = 0;
      return finished(p) ? -1 : 0;
    }
    PLOG(2, "Pipe %d, wrote %d bytes out of %d\n", index_of(p), int(w), int(p->write_buf_len));
    p->write_buf_len -= static_cast<std::uint32_t>(w);
    std::memmove(p->write_buf, p->write_buf + w, p->write_buf_len);
    fill_write_buffer(p);
  }
  return 0;
}

int PipeVelmN_Proxy::on_channel_input(Pipe_Instance* p) {
  fill_write_buffer(p);
  int r = flush_to_client(p);
  return r == 0 && finished(p) ? -1 : r;
}

int PipeVelmN_Proxy::on_client_writable(Pipe_Instance* p) {
  int r = flush_to_client(p);
  return r == 0 && finished(p) ? -1 : r;
}

int PipeVelmN_Proxy::on_channel_output(Pipe_Instance* p) {
  while (p->read_pos < p->read_len) {
    int r = p->channel->send_nonblocking(p->read_buf + p->read_pos, p->read_len - p->read_pos);
    if (r < 0) return -1;
    if (r == 0) return 0;  // the window is closed: wait for the channel's output event
    p->read_pos += static_cast<std::uint32_t>(r);
  }
  p->read_pos = p->read_len = 0;
  return client_done(p) ? -1 : 0;
}

// Closed once everything the client wrote is out: read, taken by the channel and passed on to
// the tunnel (the channel's output event comes again as its queue drains).
bool PipeVelmN_Proxy::client_done(Pipe_Instance* p) {
  return p->client_eof && p->read_pos >= p->read_len && !p->channel->output_pending();
}

// Either side ended and what it sent has reached the other: a closed channel is let go once the
// client has every byte the channel delivered before it closed (or the client is gone).
bool PipeVelmN_Proxy::finished(Pipe_Instance* p) {
  if (client_done(p)) return true;
  return p->channel_closed &&
         (p->client_gone || (p->write_buf_len == 0 && !p->channel->has_input()));
}

int PipeVelmN_Proxy::on_client_readable(Pipe_Instance* p) {
  // The last read is not out yet, or the channel that would take more has ended.
  if (p->client_eof || p->channel_closed || p->read_pos < p->read_len) return 0;
  ssize_t n = ::recv(p->fd, p->read_buf, BUFFER_SIZE, 0);
  if (n == 0) {
    p->client_eof = true;
    return client_done(p) ? -1 : 0;
  }
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    PLOG(1, "Pipe %d, ReadFile, Error %d, to be closed\n", index_of(p), errno);
    p->client_eof = true;
    return client_done(p) ? -1 : 0;
  }
  PLOG(2, "Pipe %d, read %d bytes, pass to velmn socket\n", index_of(p), int(n));
  p->read_len = static_cast<std::uint32_t>(n);
  p->read_pos = 0;
  return on_channel_output(p);
}

void PipeVelmN_Proxy::execute() {
  try {
    std::vector<pollfd> fds;
    while (!stop_requested()) {
      fds.clear();
      fds.push_back({control_fd_, POLLIN, 0});
      fds.push_back({input_fd_, POLLIN, 0});
      // No room for another client: further ones wait in the backlog.
      fds.push_back({pipes_.size() < MAX_CLIENTS ? listener_ : -1, POLLIN, 0});
      for (auto& p : pipes_) {
        short ev = 0;
        // More once the last is out, while the channel can take it.
        if (!p->client_eof && !p->channel_closed && p->read_pos >= p->read_len) ev |= POLLIN;
        if (p->write_buf_len && !p->client_gone) ev |= POLLOUT;
        // Nothing wanted of the client now: its hang-up waits until the channel took its bytes.
        fds.push_back({ev ? p->fd : -1, ev, 0});
      }
      int r = ::poll(fds.data(), fds.size(), -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        throw ESL_Exception("poll failed, error %d", errno);
      }
      if (fds[0].revents) {
        drain_fd(control_fd_);
        PLOG(2, "Control event happened\n");
        continue;
      }
      // Client sockets first (the instance list may change below).
      std::vector<std::pair<Pipe_Instance*, short>> ready;
      for (std::size_t i = 0; i < pipes_.size(); ++i)
        if (fds[3 + i].revents) ready.push_back({pipes_[i].get(), fds[3 + i].revents});
      for (auto& [p, rev] : ready) {
        int res = 0;
        if (rev & POLLOUT) res = on_client_writable(p);
        if (res == 0 && (rev & (POLLIN | POLLHUP | POLLERR))) res = on_client_readable(p);
        if (res < 0) {
          for (std::size_t i = 0; i < pipes_.size(); ++i)
            if (pipes_[i].get() == p) {
              PLOG(2, "Pipe %d, client gone\n", int(i));
              remove_pipe(i);
              break;
            }
        }
      }
      if (fds[1].revents) {
        drain_fd(input_fd_);
        dispatch_events();
      }
      for (std::size_t i = 0; i < pipes_.size();) {
        Pipe_Instance* p = pipes_[i].get();
        int res = 0;
        if (p->pending & 4) {
          PLOG(2, "Pipe %d, VelmN channel canceled\n", int(i));
          p->pending = 0;
          p->channel_closed = true;
          // What it delivered before it closed (its bytes stay readable) goes to the client first.
          res = on_channel_input(p);
        } else if (!p->channel_closed) {
          if (p->pending & 2) {
            p->pending &= ~2u;
            res = on_channel_output(p);
          }
          if (res == 0 && (p->pending & 1)) {
            PLOG(2, "Pipe %d, VelmN socket input\n", int(i));
            p->pending &= ~1u;
            res = on_channel_input(p);
          }
        }
        if (res < 0)
          remove_pipe(i);
        else
          ++i;
      }
      if (fds[2].revents) accept_client();
    }
  } catch (const ESL_Exception& e) {
    PLOG(0, "Exception in PipeVelmN_Proxy '%s', exiting\n", e.what());
  }
}

PipeVelmN_Proxy* pipe2velmn_proxy_create(const std::string& channel_address, const std::string& pipe_name) {
  PLOG(1, "pipe2velmn_proxy_create, %s, %s\n", channel_address.c_str(), pipe_name.c_str());
  return new PipeVelmN_Proxy(channel_address, pipe_name);
}

PipeVelmN_Proxy* pipe2velmn_proxy_try_create(const std::string& channel_address,
                                             const std::string& pipe_name) {
  try {
    return pipe2velmn_proxy_create(channel_address, pipe_name);
  } catch (const ESL_Exception& e) {
    PLOG(0, "pipe2velmn_proxy_create failed, '%s'\n", e.what());
    return nullptr;
  }
}

void pipe2velmn_proxy_close(PipeVelmN_Proxy* proxy) {
  PLOG(1, "pipe2velmn_proxy_close, 0x%x\n", unsigned(reinterpret_cast<std::uintptr_t>(proxy)));
  delete proxy;
}
