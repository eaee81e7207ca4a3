/*
 * Lets running copies of the program find each other, ask each other to close and keep updates to
 * one at a time. A listener thread answers one peer after another with its identity or passes a
 * shutdown request on to the host. The searching side scans the runtime folder for sockets and
 * believes a peer only after checking its user, its program file and its reply, in that order. The
 * update lock stands apart from the sockets and rests on a locked file in the same folder.
 */
#include "uilib/Admin_Instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "platform/Platform.h"
#include "uilib/UIMessages.h"
#include "uilib/VelmUILibA.h"
#include "uilib/Update_Host_UI.h"

namespace {

// Limits one wait for readiness, not a whole exchange; each further chunk gets a new 100 ms.
constexpr int kPeerTimeoutMs = 100;

// Gives an empty text when the link cannot be read; find_instances gives up when its own path is
// empty, so two unknown programs never count as equal.
std::string exe_of(pid_t pid) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/exe", int(pid));
  char buffer[4096];
  ssize_t n = ::readlink(link, buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating zero, so the length has to come from its result.
  return std::string(buffer, std::size_t(n));
}

// The peer's pid when it runs as this user; -1 otherwise.
pid_t same_user_peer(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.uid == ::getuid() ? cred.pid : -1;
}

bool wait_fd(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, ms);
  } while (rc < 0 && errno == EINTR);
  // An error or hang-up without the wanted event counts as not ready.
  return rc > 0 && (p.revents & events);
}

bool send_all(int fd, const std::string& text, int ms) {
  std::size_t done = 0;
  while (done < text.size()) {
    if (!wait_fd(fd, POLLOUT, ms)) return false;
    // Without MSG_NOSIGNAL, a peer that has already gone would end the process through SIGPIPE
    // instead of giving an error here.
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Reads until the peer closes (at most 8 KiB).
bool recv_all(int fd, std::string& text, int ms) {
  char buffer[1024];
  while (text.size() < 8192) {
    if (!wait_fd(fd, POLLIN, ms)) return false;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, std::size_t(n));
  }
  return true;
}

// Reads one line (without its line feed).
bool recv_line(int fd, std::string& line, int ms) {
  char c;
  // The line feed must come after 255 characters at the latest; a longer line is refused, not cut.
  while (line.size() < 256) {
    if (!wait_fd(fd, POLLIN, ms)) return false;
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

int connect_socket(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The path and its terminating zero must both fit; cutting it would name another socket.
  if (path.size() >= sizeof a.sun_path) return -1;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // The socket does not block, so a connection still under way is no failure; callers wait for
  // POLLOUT before using it.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS &&
      errno != EAGAIN) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Peer {
  std::string path;
  pid_t pid;
};

// Other instances with this identity: sockets of same-user processes running the same program
// file and answering with the same class and caption.
std::vector<Peer> find_instances(const std::string& class_name, const std::string& caption) {
  std::vector<Peer> found;
  std::string dir = user_runtime_dir();
  std::string own = own_program_path();
  if (dir.empty() || own.empty()) return found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // The prefix and suffix take 6 + 5 = 11 characters, so "admin-.sock" is passed over and
    // "admin-7.sock" is tried.
    if (name.rfind("admin-", 0) == 0 && name.size() > 11 &&
        name.compare(name.size() - 5, 5, ".sock") == 0)
      names.push_back(dir + "/" + name);
  }
  ::closedir(d);
  for (const std::string& path : names) {
    int fd = connect_socket(path);
    if (fd < 0) continue;
    pid_t pid = -1;
    std::string reply;
    // The order matters: nothing is sent until the peer is known to be another process of this
    // user running the same file. A socket left by an ended process fails at the connect or here
    // and is skipped.
    if (wait_fd(fd, POLLOUT, kPeerTimeoutMs) && (pid = same_user_peer(fd)) > 0 &&
        pid != ::getpid() && exe_of(pid) == own && send_all(fd, "IDENT\n", kPeerTimeoutMs) &&
        recv_all(fd, reply, kPeerTimeoutMs)) {
      // The zero after each part keeps the border visible: "ab" with "c" differs from "a" with
      // "bc".
      std::string expected = class_name + '\0' + caption + '\0';
      if (reply == expected) found.push_back({path, pid});
    }
    ::close(fd);
  }
  return found;
}

struct Identity_Sink {
  std::mutex lock;
  ADM_MessageSink sink = nullptr;
  void* context = nullptr;
};

Identity_Sink& identity_sink() {
  static Identity_Sink* s = new Identity_Sink;  // a request may arrive while statics go
  return *s;
}

// The identity window takes the request whether or not a connection is open.
void deliver_shutdown_request() {
  Identity_Sink& s = identity_sink();
  {
    // Held during the call, so once ADM_SetIdentityWindowSink returns, the former sink and context
    // are no longer in use. The sink must not call that function itself, as the mutex is not
    // recursive.
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.sink) {
      try {
        if (s.sink(s.context, ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER, 0, 0)) return;
      } catch (...) {
      }
      ESL_debug_print("Shutdown request not taken by the identity window\n");
      // A sink that refuses or throws ends the matter; the general receiver is asked only when no
      // sink is set.
      return;
    }
  }
  SendMessage2UIReceiver(ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER, 0, 0);
}

}  // namespace

VELM_EXTERN_C_API void ADM_SetIdentityWindowSink(ADM_MessageSink sink, void* context) {
  Identity_Sink& s = identity_sink();
  std::lock_guard<std::mutex> guard(s.lock);
  s.sink = sink;
  s.context = sink ? context : nullptr;
}

std::string user_runtime_dir() { return velm::platform::private_runtime_dir(); }

std::string own_program_path() { return exe_of(::getpid()); }

Instance_Listener::~Instance_Listener() { stop(); }

bool Instance_Listener::start(const std::string& class_name, const std::string& caption) {
  // Ends an earlier listener first, since its thread reads the identity and path that are replaced
  // below.
  stop();
  std::string dir = user_runtime_dir();
  if (dir.empty()) return false;
  class_name_ = class_name;
  caption_ = caption;
  path_ = dir + "/admin-" + std::to_string(::getpid()) + ".sock";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path_.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path_.c_str(), path_.size() + 1);
  ::unlink(path_.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The socket is created with mode 0600 from the start. The mask applies to the whole process, so
  // it is put back right after the bind.
  mode_t old = ::umask(0177);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::umask(old);
  // The pipe is made last, so a failure at any step leaves only the socket and its path to clean
  // up.
  if (rc != 0 || ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
      ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    ::close(fd);
    ::unlink(path_.c_str());
    return false;
  }
  listen_fd_ = fd;
  thread_ = std::thread([this] { run(); });
  return true;
}

void Instance_Listener::stop() {
  // The byte wakes the thread out of its endless poll, and the join comes before the descriptors
  // are closed, so it never polls a closed or reused one. Not to be called on the listener thread,
  // which cannot join itself. A repeated call finds nothing left to do.
  if (thread_.joinable()) {
    char c = 0;
    (void)!::write(stop_pipe_[1], &c, 1);
    thread_.join();
  }
  for (int& fd : stop_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(path_.c_str());
  }
  listen_fd_ = -1;
}

void Instance_Listener::run() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so a stop wins over peers still waiting.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void Instance_Listener::serve(int fd) {
  if (same_user_peer(fd) <= 0) return;  // another user's process gets nothing
  std::string line;
  if (!recv_line(fd, line, kPeerTimeoutMs)) return;
  if (line == "IDENT") {
    send_all(fd, class_name_ + '\0' + caption_ + '\0', kPeerTimeoutMs);
  } else if (line == "SHUTDOWN") {
    // Delivered before the "OK", so the answer says the request was passed on, not that the host
    // agreed.
    deliver_shutdown_request();
    send_all(fd, "OK", kPeerTimeoutMs);
  }
}

void start_instance_listener(const char* class_name, const char* caption) {
  // One listener per process; a later call restarts it with the new identity, and a null name
  // counts as empty.
  Instance_Listener* l = ESL_Singleton<Instance_Listener>::instance();
  if (!l->start(class_name ? class_name : "", caption ? caption : ""))
    ESL_debug_print("Instance listener not started\n");
}

int CountAdminInstances(const std::string& class_name, const std::string& caption) {
  return int(find_instances(class_name, caption).size());
}

void RequestAdminInstancesShutdown(const std::string& class_name, const std::string& caption) {
  for (const Peer& peer : find_instances(class_name, caption)) {
    int fd = connect_socket(peer.path);
    if (fd < 0) continue;
    std::string reply;
    // The pid is compared again because another process may have taken over the path since the
    // search.
    if (wait_fd(fd, POLLOUT, kPeerTimeoutMs) && same_user_peer(fd) == peer.pid &&
        send_all(fd, "SHUTDOWN\n", kPeerTimeoutMs))
      recv_all(fd, reply, kPeerTimeoutMs);
    ::close(fd);
  }
}

UpdateMasterMutex::UpdateMasterMutex(const char* version, const std::string& program_path) {
  if (program_path.empty()) return;
  std::string dir = user_runtime_dir();
  if (dir.empty()) return;
  // The lock's name stands for "<version> <program path>" (FNV-1a, 64 bits).
  std::string key = std::string(version ? version : "") + " " + program_path;
  std::uint64_t h = 14695981039346656037ull;
  // Each byte is XORed in and then multiplied, wrapping at 64 bits. Version "2.0" and path
  // "/opt/velm" hash the text "2.0 /opt/velm", which gives a name of fixed length without slashes.
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[64];
  // 15 + 16 + 5 = 36 characters, well within the buffer.
  std::snprintf(name, sizeof name, "/update-master-%016llx.lock", (unsigned long long)h);
  int fd = ::open((dir + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // The lock decides, not the file, which stays in the folder afterwards. A second holder is
  // turned away at once and acquired() stays false.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

UpdateMasterMutex::~UpdateMasterMutex() { close(); }

void UpdateMasterMutex::close() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  fd_ = -1;
}
