/*
 * Answers update calls from settings held in a table keyed by model, and runs one HTTP server
 * thread for a model that has a folder and a port. Servants find their model through the current
 * call and take a copy of its settings, so a change reaches the next call without recreating them.
 * File contents come from the same folder whether read whole, in blocks or over HTTP. The table's
 * lock covers only table access; servers are started and stopped outside it.
 */
#include "sim/Sim_Update_Service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "IPC_UI_Update.h"
#include "IPC_UpdateInfo.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Model.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace {

// Serves GET /<name> from a folder; one request per connection, the body until close.
class Sim_Http_Server {
 public:
  // Throws when a step of the setup fails. The destructor does not run then, so the socket is
  // closed here; pipe2 comes last in the chain, so a failure leaves no pipe to close.
  Sim_Http_Server(std::uint32_t address, std::uint16_t port, std::string dir) : dir_(std::move(dir)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0) {
      // Saved first, because close may change errno.
      int err = errno;
      if (fd_ >= 0) ::close(fd_);
      throw ESL_Exception("velmsim: HTTP port %u not available (errno %d)", unsigned(port), err);
    }
    // Started last: run() uses the socket and the pipe at once.
    thread_ = std::thread([this] { run(); });
  }
  ~Sim_Http_Server() {
    // The byte wakes the poll in run(). The descriptors are closed only after the join, as the
    // thread may still be using them; a client being served is finished first.
    char c = 0;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
    ::close(fd_);
  }

 private:
  void run() {
    for (;;) {
      // The poll has no timeout, so the pipe's read end is what lets the destructor end it.
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // Clients are served one after another on this thread. Without a limit, a silent one would
      // block the others and the destructor; each single receive or send may wait five seconds.
      timeval tv{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      serve(c);
      ::close(c);
    }
  }

  void serve(int c) {
    std::string request;
    char buffer[1024];
    // The size is tested before each receive, so a request can grow to 8191 + 1024 = 9215 bytes
    // before reading stops.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
      ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, std::size_t(n));
    }
    std::string name;
    // For "GET /a.bin HTTP/1.0" the next space is at index 10, so five characters from index 5
    // give "a.bin". Another method leaves the name empty and is answered with 404.
    if (request.rfind("GET /", 0) == 0) name = request.substr(5, request.find(' ', 5) - 5);
    std::string body;
    bool found = false;
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
      std::ifstream f(dir_ + "/" + name, std::ios::binary);
      if (f) {
        std::ostringstream s;
        s << f.rdbuf();
        body = s.str();
        found = true;
      }
    }
    // No length is sent; the close in run() after serve() marks the end of the body.
    std::string head = found ? "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n"
                             : "HTTP/1.0 404 Not Found\r\n\r\n";
    std::string all = head + body;
    std::size_t done = 0;
    while (done < all.size()) {
      // MSG_NOSIGNAL turns a client that has gone into an error return instead of a SIGPIPE. send
      // may take only part of the data, hence the loop.
      ssize_t n = ::send(c, all.data() + done, all.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += std::size_t(n);
    }
  }

  std::string dir_;
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// http is null while the model has no server running.
struct Entry {
  Sim_Update_Config config;
  std::unique_ptr<Sim_Http_Server> http;
};

std::mutex g_lock;
std::map<const Sim_Model*, Entry>& entries() {
  static std::map<const Sim_Model*, Entry> m;
  return m;
}

Sim_Model* model() {
  Sim_Model* m = sim_current_model();
  if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
  return m;
}

// A copy: one call works with one consistent set of settings, even if they are replaced meanwhile.
Sim_Update_Config config() { return sim_update_config(model()); }

// The named file's bytes; false when it is not there.
bool read_served_file(const Sim_Update_Config& c, const char* path, std::string& out) {
  std::string name = path ? path : "";
  if (c.files_dir.empty() || name.empty() || name.find('/') != std::string::npos || name == "." ||
      name == "..")
    return false;
  std::ifstream f(c.files_dir + "/" + name, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

// block: a packed {len, val} member.
template <class B>
void set_block(B& block, const char* data, std::size_t n) {
  // An empty file gives length 0 and a null pointer, with no allocation.
  unsigned char* val = n ? static_cast<unsigned char*>(XRPC_Alloc(n)) : nullptr;
  if (n) std::memcpy(val, data, n);
  block.len = std::uint32_t(n);
  block.val = val;
}

class UI_Update_Impl : public IPC_UI_Update::UI_Update {
 public:
  // True means the client may stay as it is, the reverse of needs_update.
  bool CheckClientVersion(IPC_UI_Update::t_client_version*) override { return !config().needs_update; }
  void ReadFile(IPC_UI_Update::t_read_path* arg, IPC_UI_Update::t_read_data* r) override {
    std::string data;
    r->ok = read_served_file(config(), arg->path, data);
    if (r->ok) set_block(r->data, data.data(), data.size());
  }
  void release() override { delete this; }
};

class IFVersion_Impl : public IPC_UI_Update::IFVersion {
 public:
  void GetVersion(IPC_UI_Update::t_interface_ver* r) override {
    r->ok = true;
    r->ver = XRPC_Strdup("1.0");
    r->date = 0;
    r->time = 0;
  }
  void GetInfo(IPC_UI_Update::t_interface_info* r) override { r->ok = false; }
  void GetList(IPC_UI_Update::t_interface_list* r) override { r->ok = false; }
  bool IsSupported(IPC_UI_Update::t_interface_iid* arg) override {
    // Only this one interface is ever reported as supported, and only while block_interface is
    // set.
    return config().block_interface && arg->iid &&
           std::strcmp(arg->iid, "{59123B91-5758-476d-9F9B-53A16AD74062}") == 0;
  }
  void release() override { delete this; }
};

// Files opened by one connection.
class FileRW_Impl : public IPC_UI_Update::IFileBlocks {
 public:
  void Open(IPC_UI_Update::t_open* arg, IPC_UI_Update::t_open_result* r) override {
    std::string data;
    // The whole file is loaded here, so later changes on disk do not affect an open file. Opening
    // for anything but reading fails.
    r->ok = arg->read && read_served_file(config(), arg->path, data);
    r->file.id = 0;
    r->file.hash = 0;
    if (!r->ok) return;
    int id = next_id_++;
    files_[id] = {std::move(data), 0};
    r->file.id = id;
    // Derived from the id, so find() can check it without storing it: id 1 gives 38, id 2 gives
    // 69.
    r->file.hash = id * 31 + 7;
  }
  void Read(IPC_UI_Update::t_file* f, IPC_UI_Update::t_recv_block* r) override {
    Sim_Update_Config c = config();
    auto it = find(f);
    r->ok = it != files_.end();
    // With empty_block_before_end the answer is ok without data, and the position does not move,
    // however often the client reads.
    if (!r->ok || c.empty_block_before_end) return;
    std::size_t left = it->second.data.size() - it->second.pos;
    // A file of 10000 bytes in blocks of 4096 is read as 4096, 4096 and 1808 bytes; further reads
    // succeed with length 0, which marks the end.
    std::size_t n = std::min<std::size_t>(left, c.block_size ? c.block_size : 4096);
    set_block(r->data, it->second.data.data() + it->second.pos, n);
    it->second.pos += n;
  }
  void ReadSized(IPC_UI_Update::t_file_size*, IPC_UI_Update::t_recv_block* r) override { r->ok = false; }
  bool Write(IPC_UI_Update::t_send_block*) override { return false; }
  bool Close(IPC_UI_Update::t_file* f) override {
    auto it = find(f);
    if (it == files_.end()) return false;
    // Ids are not reused, so a later call with this handle fails.
    files_.erase(it);
    return true;
  }
  void GetLength(IPC_UI_Update::t_file* f, IPC_UI_Update::t_length* r) override {
    auto it = find(f);
    r->ok = it != files_.end();
    r->length = r->ok ? std::uint32_t(it->second.data.size()) : 0;
  }
  void release() override { delete this; }

 private:
  struct Open_File {
    std::string data;
    std::size_t pos;
  };
  // A handle whose hash does not match its id counts as unknown, like one never opened.
  std::map<int, Open_File>::iterator find(const IPC_UI_Update::t_file* f) {
    auto it = files_.find(f->id);
    if (it != files_.end() && f->hash != f->id * 31 + 7) return files_.end();
    return it;
  }
  std::map<int, Open_File> files_;
  int next_id_ = 1;
};

class UpdateInfo_Impl : public IPC_UpdateInfo::IUpdateInfo {
 public:
  void QueryUpdateInfo(IPC_UpdateInfo::t_update_info*, IPC_UpdateInfo::t_update_info* r) override {
    Sim_Model* m = model();
    Sim_Update_Config c = sim_update_config(m);
    std::string text = c.descriptor.empty() ? "[response]\nerror=no update\n" : c.descriptor;
    char base[64];
    std::uint32_t a = m->address();
    std::snprintf(base, sizeof base, "http://%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255,
                  a & 255, unsigned(c.http_port));
    // Replaces each "$HTTP", five characters long. The search restarts from the beginning but
    // ends, because the inserted text contains no "$HTTP".
    for (std::size_t at; (at = text.find("$HTTP")) != std::string::npos;) text.replace(at, 5, base);
    r->text = XRPC_Strdup(text.c_str());
  }
  void release() override { delete this; }
};

// Each call creates a new servant, which deletes itself in release().
template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

}  // namespace

Sim_Update_Config sim_update_config(const Sim_Model* m) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = entries().find(m);
  return it == entries().end() ? Sim_Update_Config{} : it->second.config;
}

void sim_update_set(const Sim_Model* m, const Sim_Update_Config& c) {
  std::unique_ptr<Sim_Http_Server> old;
  std::unique_ptr<Sim_Http_Server> http;
  {
    std::lock_guard<std::mutex> g(g_lock);
    Entry& e = entries()[m];
    // Only the folder and the port are fixed in a running server; the other settings are read anew
    // by each call and need no restart.
    bool restart = !e.http || e.config.files_dir != c.files_dir || e.config.http_port != c.http_port;
    e.config = c;
    if (!restart) return;
    // Moved out so that the server is stopped without the lock; its destructor may wait for a
    // client.
    old = std::move(e.http);
  }
  old.reset();  // frees the port before it is bound again
  if (!c.files_dir.empty() && c.http_port)
    http = std::make_unique<Sim_Http_Server>(m->address(), c.http_port, c.files_dir);
  std::lock_guard<std::mutex> g(g_lock);
  entries()[m].http = std::move(http);
}

void sim_update_clear(const Sim_Model* m) {
  // Declared outside the locked block, so the server is stopped after the lock is released.
  std::unique_ptr<Sim_Http_Server> http;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = entries().find(m);
    if (it == entries().end()) return;
    http = std::move(it->second.http);
    entries().erase(it);
  }
}

bool sim_update_apply(const Sim_Model* m, const std::string& key, const std::string& value) {
  // Starts from the current settings, so a single key changes and the rest are kept.
  Sim_Update_Config c = sim_update_config(m);
  if (key == "needs_update" || key == "update_blocks") {
    if (value != "0" && value != "1") return false;
    (key == "needs_update" ? c.needs_update : c.block_interface) = value == "1";
  } else if (key == "update_dir") {
    c.files_dir = value;
  } else if (key == "update_descriptor") {
    c.descriptor = value;
  } else if (key == "update_block_size") {
    char* end = nullptr;
    unsigned long n = std::strtoul(value.c_str(), &end, 10);
    // Accepts 1 to 1048576. Trailing text such as "4096k" leaves end before the terminator and is
    // refused; "-1" wraps to a huge number and exceeds the limit.
    if (value.empty() || *end || n == 0 || n > 1u << 20) return false;
    c.block_size = std::uint32_t(n);
  } else {
    return false;
  }
  try {
    sim_update_set(m, c);
  } catch (const ESL_Exception&) {
    // A port that cannot be bound is reported like a bad value.
    return false;
  }
  return true;
}

XRPC_Interface* sim_update_make_ui_update(XRPC_Server_Context* c) { return make<UI_Update_Impl>(c); }
XRPC_Interface* sim_update_make_ifversion(XRPC_Server_Context* c) { return make<IFVersion_Impl>(c); }
XRPC_Interface* sim_update_make_filerw(XRPC_Server_Context* c) { return make<FileRW_Impl>(c); }

const XRPC_Module_Def* sim_update_info_module() {
  // Built on the first call and kept, so the returned pointer stays valid.
  static XRPC_Module_Def def = [] {
    XRPC_Module_Def d{};
    IPC_UpdateInfo::UpdateInfo_Module_factories f;
    f.IUpdateInfo = make<UpdateInfo_Impl>;
    IPC_UpdateInfo::UpdateInfo_Module_module_def(&d, f);
    return d;
  }();
  return &def;
}
