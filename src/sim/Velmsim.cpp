#include "sim/Velmsim.h"

#include "esl/ESL_Object_Manager.h"

#include <ctime>
#include "sim/Sim_Config_Seed_Pstn.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "IPC_Global.h"
#include "sim/Sim_Acceptor.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Backup.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_SysMgmt.h"
#include "sim/Sim_Updater.h"
#include "sim/Sim_Debugging.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_UTC.h"
#include "sim/Sim_CampaignImport.h"
#include "sim/Sim_Update_Service.h"
#include "sim/Sim_Login.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Mem_Local.h"
#include "velmnet/Handle_Set.h"
#include "velmnet/VelmN_Server_Base.h"
#include "velmnet/VelmN_Tunnel.h"
#include "velmnet/WinVelmNConnection.h"
#include "velmnet/XRPC_LFTP_VelmN_Server.h"
#include "velmnet/XRPC_TCP_Server.h"

bool sim_parse_ipv4(const std::string& text, std::uint32_t& out) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  out = ntohl(a.s_addr);
  return true;
}

namespace {

std::string ipv4_text(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

bool parse_int(const std::string& s, std::int32_t lo, std::int32_t hi, std::int32_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool parse_endpoint(const std::string& s, std::uint32_t& address, std::uint16_t& port) {
  std::size_t colon = s.rfind(':');
  if (colon == std::string::npos) return false;
  std::int32_t p;
  if (!sim_parse_ipv4(s.substr(0, colon), address) || !parse_int(s.substr(colon + 1), 1, 65535, p)) return false;
  port = static_cast<std::uint16_t>(p);
  return true;
}

bool parse_faults(const std::string& s, std::vector<Sim_Fault>& out) {
  out.clear();
  std::istringstream in(s);
  std::string item;
  while (in >> item) {
    Sim_Fault f;
    if (!sim_parse_fault(item, f)) return false;
    out.push_back(f);
  }
  return true;
}

std::string faults_text(const std::vector<Sim_Fault>& faults) {
  std::string s;
  for (const Sim_Fault& f : faults) s += (s.empty() ? "" : " ") + sim_fault_text(f);
  return s;
}

}  // namespace

// ---- tunnel server ----------------------------------------------------------------------------

class Sim_Tunnel_Server : public VelmN_Server_Base {
 public:
  Sim_Tunnel_Server(VelmN_Upcall_Server* router, const std::atomic<bool>* silent, const Sim_Flood_Limits& limits)
      : VelmN_Server_Base("VelmN_Srv", "velm:0", 100, std::make_shared<VelmN_Server_Stats>(), limits.tunnel_silence_ms,
                          router, nullptr),
        limits_(limits) {
    set_output_hold(silent);
    start();
  }
  ~Sim_Tunnel_Server() override { shutdown(); }

 protected:
  // Records that TLS read ahead during the handshake are not reported by the socket again.
  int on_add_tunnel(VelmN_tunnel* t) override {
    if (t->tls_pending()) reserve(t, INPUT_MASK);
    admit(t);
    return 0;
  }
  // The handshake is done by the acceptor, so no hand-over processes a tunnel's first bytes: they
  // are processed here at once, and a malformed first frame (a bad length or type, anything
  // before HELLO, a HELLO that does not decode) ends the tunnel without waiting for more.
  void after_serve(VelmN_handle* h, bool) override {
    if (h->type() != VelmN_handle::T_Tunnel) return;
    auto* t = static_cast<VelmN_tunnel*>(h);
    if (t->has_peer_spoken() && t->process_cached_input() < 0) {
      close_handle(h);
      return;
    }
    // A tunnel that has opened a channel is a login (or a program already logged in).
    auto it = tracked_.find(t);
    if (it != tracked_.end() && !it->second.login && t->channel_count() > 0) it->second.login = true;
  }
  void release_handle(VelmN_handle* h) override {
    const bool tunnel = h->type() == VelmN_handle::T_Tunnel;
    if (tunnel) tracked_.erase(static_cast<VelmN_tunnel*>(h));
    VelmN_Server_Base::release_handle(h);
    if (tunnel) sim_note_ended(1);
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Tracked {
    std::uint32_t address = 0;
    Clock::time_point since;
    bool login = false;
  };

  static std::uint32_t peer_address(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? ntohl(sa.sin_addr.s_addr) : 0;
  }

  // Tunnels that finish their handshake and then never log in must not take the places of those
  // that do: a tunnel without a channel is closed after the pre-login time, each address keeps
  // only a few of them, and beyond the server's share the oldest of the address with the most of
  // them makes room, so that a newcomer always gets a place. Runs on the server's thread while a
  // tunnel is added, never while the handle set is being walked.
  void admit(VelmN_tunnel* t) {
    const Clock::time_point now = Clock::now();
    const Tracked info{peer_address(t->socket()), now, false};
    std::vector<VelmN_tunnel*> expired;
    for (auto& [tunnel, i] : tracked_)
      if (!i.login && now - i.since > std::chrono::milliseconds(limits_.prelogin_ms)) expired.push_back(tunnel);
    for (VelmN_tunnel* e : expired) close_handle(e);
    while (prelogin_count(info.address) >= limits_.prelogin_per_address && evict(&info.address)) {
    }
    while (int(tracked_.size()) >= limits_.tunnels && evict(nullptr)) {
    }
    tracked_[t] = info;
  }
  int prelogin_count(std::uint32_t address) const {
    int n = 0;
    for (const auto& [tunnel, i] : tracked_) n += !i.login && i.address == address;
    return n;
  }
  // Closes the oldest tunnel without a login: of the given address, or of the address with the
  // most of them. False when there is none.
  bool evict(const std::uint32_t* address) {
    std::map<std::uint32_t, int> per_address;
    for (const auto& [tunnel, i] : tracked_)
      if (!i.login) ++per_address[i.address];
    std::uint32_t from = 0;
    if (address) {
      from = *address;
    } else {
      int most = 0;
      for (const auto& [a, n] : per_address)
        if (n > most) {
          most = n;
          from = a;
        }
      if (most == 0) return false;
    }
    VelmN_tunnel* oldest = nullptr;
    Clock::time_point since = Clock::time_point::max();
    for (const auto& [tunnel, i] : tracked_)
      if (!i.login && i.address == from && i.since < since) {
        since = i.since;
        oldest = tunnel;
      }
    if (!oldest) return false;
    close_handle(oldest);
    return true;
  }

  const Sim_Flood_Limits& limits_;
  std::map<VelmN_tunnel*, Tracked> tracked_;  // the server's thread only
};

// ---- forwarded database channel ---------------------------------------------------------------

class Sim_Db_Link : public VelmN_Socket_Event_Pool_Base {
 public:
  Sim_Db_Link(VelmN_socket* channel, std::uint32_t address, std::uint16_t port)
      : channel_(channel), address_(address), port_(port) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) throw ESL_Exception("eventfd failed, error %d", errno);
    channel_->set_event_pool(VelmN_Pool_Id{0, channel_->id()}, this);
    thread_ = std::thread([this] { run(); });
  }
  ~Sim_Db_Link() override {
    stop_.store(true);
    signal();
    thread_.join();
    channel_->destroy();
    ::close(wake_fd_);
  }
  void add_event(const VelmN_Pool_Id&, std::uint32_t bits) override {
    pending_.fetch_or(bits);
    signal();
  }
  bool finished() const { return finished_.load(); }

 private:
  void signal() {
    std::uint64_t one = 1;
    ssize_t r = ::write(wake_fd_, &one, sizeof one);
    (void)r;
  }
  int connect_db() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port_);
    sa.sin_addr.s_addr = htonl(address_);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      ::close(fd);
      return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return fd;
  }
  void run() {
    int fd = connect_db();
    if (fd >= 0) pump(fd);
    if (fd >= 0) ::close(fd);
    channel_->close();
    finished_.store(true);
  }
  void pump(int fd) {
    std::vector<unsigned char> to_db, to_ch;
    unsigned char buf[16384];
    bool db_open = true;
    bool channel_open = true;  // a closed channel's last bytes still go to the database
    while (!stop_.load()) {
      std::uint32_t bits = pending_.exchange(0);
      if (bits & 4) channel_open = false;
      // Channel to database.
      while (to_db.size() < sizeof buf && channel_->has_input()) {
        int r = channel_->recv_nonblocking(buf, sizeof buf);
        if (r < 0 && r != -11) {
          channel_open = false;
          break;
        }
        if (r <= 0) break;
        to_db.insert(to_db.end(), buf, buf + r);
      }
      while (!to_db.empty()) {
        ssize_t w = ::send(fd, to_db.data(), to_db.size(), MSG_NOSIGNAL);
        if (w < 0) {
          if (errno == EAGAIN || errno == EINTR) break;
          return;
        }
        to_db.erase(to_db.begin(), to_db.begin() + w);
      }
      const bool more_input = channel_->has_input();
      if (!channel_open && to_db.empty() && !more_input) return;
      // Database to channel.
      while (channel_open && !to_ch.empty()) {
        int r = channel_->send_nonblocking(to_ch.data(), static_cast<std::uint32_t>(to_ch.size()));
        if (r < 0) {
          channel_open = false;
          break;
        }
        if (r == 0) break;
        to_ch.erase(to_ch.begin(), to_ch.begin() + r);
      }
      if (!channel_open) to_ch.clear();
      if (!db_open && to_ch.empty()) return;
      pollfd p[2] = {{wake_fd_, POLLIN, 0}, {fd, 0, 0}};
      if (db_open && to_ch.empty()) p[1].events |= POLLIN;
      if (!to_db.empty()) p[1].events |= POLLOUT;
      int n = ::poll(p, 2, more_input && to_db.size() < sizeof buf ? 0 : 1000);
      if (n < 0 && errno != EINTR) return;
      if (p[0].revents) {
        std::uint64_t v;
        ssize_t r = ::read(wake_fd_, &v, sizeof v);
        (void)r;
      }
      if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r > 0)
          to_ch.insert(to_ch.end(), buf, buf + r);
        else if (r == 0 || (errno != EAGAIN && errno != EINTR))
          db_open = false;
      }
    }
  }

  VelmN_socket* channel_;
  std::uint32_t address_;
  std::uint16_t port_;
  int wake_fd_ = -1;
  std::atomic<std::uint32_t> pending_{1};
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// ---- channel router ---------------------------------------------------------------------------

class Sim_Router : public VelmN_Upcall_Server {
 public:
  explicit Sim_Router(Velmsim* sim) : sim_(sim) {}
  ~Sim_Router() override {
    std::vector<std::unique_ptr<Sim_Db_Link>> links;
    {
      std::lock_guard<std::mutex> g(lock_);
      links.swap(links_);
    }
    links.clear();
    for (auto& s : servers_) s.reset();
  }

  // No channel is taken any more; waits for one being handed over.
  void close() {
    std::lock_guard<std::mutex> g(gate_);
    closed_ = true;
  }

  bool serves(const std::string& addressee) override {
    std::lock_guard<std::mutex> g(gate_);
    if (closed_ || sim_->model().refuse_channels.load()) return false;
    if (addressee == "port:3306") {
      std::lock_guard<std::mutex> g(sim_->lock_);
      return !sim_->db_endpoint_.empty();
    }
    return server_for(addressee) != nullptr;
  }

  void add_session(VelmN_socket* socket) override {
    std::lock_guard<std::mutex> gate(gate_);
    if (closed_) throw ESL_Exception("velmsim is stopping");
    auto* ml = dynamic_cast<VelmN_mem_local*>(socket);
    std::string addressee = ml && ml->channel_ctx() ? ml->channel_ctx()->addressee : "";
    if (addressee == "port:3306") {
      std::uint32_t a = 0;
      std::uint16_t p = 0;
      {
        std::lock_guard<std::mutex> g(sim_->lock_);
        if (!parse_endpoint(sim_->db_endpoint_, a, p)) throw ESL_Exception("no database endpoint");
      }
      auto link = std::make_unique<Sim_Db_Link>(socket, a, p);
      std::lock_guard<std::mutex> g(lock_);
      reap();
      links_.push_back(std::move(link));
      return;
    }
    XRPC_LFTP_VelmN_Server* s = server_for(addressee);
    if (!s) throw ESL_Exception("no server for '%s'", addressee.c_str());
    s->add_session(socket);
  }

  std::size_t channels() {
    // Counted outside gate_: a server's count takes its lock, which a worker holds while writing
    // into a tunnel, and the tunnel thread takes gate_ under the tunnel's lock. Servers, once
    // built, live as long as the router.
    std::vector<XRPC_LFTP_VelmN_Server*> built;
    {
      std::lock_guard<std::mutex> g(gate_);
      for (auto& s : servers_)
        if (s) built.push_back(s.get());
    }
    std::size_t n = 0;
    for (XRPC_LFTP_VelmN_Server* s : built) n += s->client_count();
    return n;
  }

  std::size_t links() {
    std::lock_guard<std::mutex> g(lock_);
    reap();
    return links_.size();
  }

 private:
  // The channel server of an application, built on its first channel (the caller holds gate_).
  XRPC_LFTP_VelmN_Server* server_for(const std::string& addressee) {
    std::int32_t app = -1;
    if (addressee.compare(0, 4, "app:") != 0 || !velmn_app_type_from_text(addressee.substr(4), &app) ||
        app < 0 || app >= AT_TOTAL)
      return nullptr;
    std::unique_ptr<XRPC_LFTP_VelmN_Server>& slot = servers_[app];
    if (!slot) {
      std::vector<const XRPC_Module_Def*> defs = sim_app_modules(app);
      if (app == AT_DATAMANAGER) defs.insert(defs.end(), sim_config_modules().begin(), sim_config_modules().end());
      if (defs.empty()) return nullptr;
      slot.reset(XRPC_LFTP_VelmN_Server::create_list(2, 100, sim_->address(), defs));
    }
    return slot.get();
  }
  void reap() {
    for (auto it = links_.begin(); it != links_.end();) {
      if ((*it)->finished())
        it = links_.erase(it);
      else
        ++it;
    }
  }

  Velmsim* sim_;
  std::mutex gate_;
  bool closed_ = false;
  std::unique_ptr<XRPC_LFTP_VelmN_Server> servers_[AT_TOTAL];
  std::mutex lock_;
  std::vector<std::unique_ptr<Sim_Db_Link>> links_;
};

// ---- direct TCP ports -------------------------------------------------------------------------

// A remote-call port: one thread per connection, at most limits.port_connections of them; a full
// port gives up the oldest connection of the address holding the most for a newcomer, and keeps
// accepting when the process runs out of descriptors. Ended connections are reaped every half
// second, so that their threads, sockets and events go even when nobody connects any more.
class Sim_Tcp_Port : public ESL_Thread {
 public:
  Sim_Tcp_Port(std::uint32_t address, std::uint16_t port, std::vector<const XRPC_Module_Def*> defs,
               const Sim_Flood_Limits& limits)
      : ESL_Thread("velmsim_port"), defs_(std::move(defs)), limits_(limits), count_(limits, limits.port_connections),
        first_request_ms_(port == VELMSIM_INSTALLER_PORT ? limits.installer_first_request_ms : limits.first_request_ms) {
    t_ip_address a(address);
    listener_ = std::make_unique<WS_TCP>(port, &a);
    listener_->listen();
    reserve_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    start();
  }
  ~Sim_Tcp_Port() override {
    stop_and_wait();
    // Every connection goes at once, as on a system that goes away: its socket is shut down, so
    // that a receive under way ends also where no thread manager can cancel it.
    for (Held& c : connections_) {
      std::unique_ptr<WS_TCP> socket(c.connection->grab_socket());
      if (socket) socket->shutdown();
      delete c.connection;
    }
    listener_->close();
    if (reserve_fd_ >= 0) ::close(reserve_fd_);
  }
  std::uint16_t port() const { return listener_->local_endpoint().port; }

 protected:
  void execute() override {
    const int listen_fd = listener_->handle();
    bool paused = false;  // out of descriptors: only the stop event is watched for a moment
    while (!stop_requested()) {
      reap();
      // The listener is the last entry, left out while paused.
      pollfd fds[2] = {{stop_event().handle(), POLLIN, 0}, {listen_fd, POLLIN, 0}};
      const int rc = ::poll(fds, paused ? 1 : 2, paused ? kSimAcceptPauseMs : 500);
      paused = false;
      if (stop_requested()) break;
      if (rc <= 0 || !(fds[1].revents & POLLIN)) continue;
      // A bounded batch, then the reaping again.
      for (int i = 0; i < 64 && !stop_requested(); ++i) {
        std::uint32_t peer = 0;
        bool exhausted = false;
        const int fd = sim_accept(listen_fd, &peer, &reserve_fd_, &exhausted);
        if (exhausted) shed();
        if (fd < 0) {
          if (exhausted && reserve_fd_ >= 0) continue;  // one was refused: more may be waiting
          paused = exhausted;  // nothing could be taken, not even to refuse it
          break;
        }
        admit(fd, peer);
      }
    }
  }

 private:
  struct Held {
    XRPC_TCP_Connection* connection;
    std::uint32_t address;
    std::uint64_t order;
    bool stopping = false;  // given up: no longer counted, reaped once its thread has ended
  };

  void admit(int fd, std::uint32_t address) {
    std::unique_ptr<WS_TCP> s;
    try {
      s = std::make_unique<WS_TCP>(SOCKET(fd));
    } catch (const ESL_Exception&) {
      ::close(fd);
      return;
    }
    // A peer with too many connections already gets this one closed at once; a port full of
    // other peers' connections gives one up.
    if (!count_.take(address) && (count_.address_full(address) || !shed() || !count_.take(address))) return;
    try {
      connections_.push_back({new XRPC_TCP_Connection(s.get(), defs_.data(), defs_.size(), first_request_ms_,
                                                      limits_.max_record, limits_.request_ms),
                              address, ++order_, false});
      s.release();
    } catch (...) {
      count_.give_back(address);  // no thread for it: the socket closes
    }
  }

  // Ends the oldest connection of the address holding the most. Its thread is asked to stop (its
  // receive is cancelled and it closes the socket) and reaped later: the accepting thread never
  // waits for it.
  bool shed() {
    std::map<std::uint32_t, int> per_address;
    for (const Held& c : connections_)
      if (!c.stopping) ++per_address[c.address];
    std::uint32_t from = 0;
    int most = 0;
    for (const auto& [a, n] : per_address)
      if (n > most) {
        most = n;
        from = a;
      }
    auto victim = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
      if (!it->stopping && it->address == from && (victim == connections_.end() || it->order < victim->order))
        victim = it;
    if (victim == connections_.end()) return false;
    victim->connection->request_stop();
    victim->stopping = true;
    count_.give_back(victim->address);
    return true;
  }

  void reap() {
    std::size_t reaped = 0;
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->connection->state() == ts_stopped) {
        delete it->connection;
        if (!it->stopping) count_.give_back(it->address);
        it = connections_.erase(it);
        ++reaped;
      } else {
        ++it;
      }
    }
    // After a crowd has gone, also one that went a connection at a time, the memory its
    // connections and tunnels used goes back to the system.
    if (reaped > 0)
      sim_note_ended(int(reaped));
    else
      sim_trim_when_quiet();
  }

  std::vector<const XRPC_Module_Def*> defs_;
  const Sim_Flood_Limits& limits_;
  Sim_Address_Count count_;
  std::uint32_t first_request_ms_;
  std::unique_ptr<WS_TCP> listener_;
  int reserve_fd_ = -1;
  std::vector<Held> connections_;
  std::uint64_t order_ = 0;
};

// ---- the system -------------------------------------------------------------------------------

Velmsim::Base_Library::Base_Library() { ESL_Object_Manager::startup(); }

// The last system of a process that did not start the base library itself stops it.
Velmsim::Base_Library::~Base_Library() { ESL_Object_Manager::shutdown(); }

Velmsim::Velmsim(const Velmsim_Options& options) : options_(options), model_(options.address) {
  model_.tunnel_of_channel = [this](std::int32_t handle) { return tunnel_of(handle); };
  model_.reboot = [this] { reboot_later(); };
  model_.shutdown = [this] { shutdown_later(); };
  std::string path = options.state_file.empty() ? Sim_State::default_path(address_text() + ".sqlite")
                                                : options.state_file;
  state_ = std::make_unique<Sim_State>(path);
  if (options.system_type) state_->set("system_type", std::to_string(*options.system_type));
  if (options.system_mode) state_->set("system_mode", std::to_string(*options.system_mode));
  if (options.app_status) state_->set("app_status", std::to_string(*options.app_status));
  if (options.db_endpoint) state_->set("db_endpoint", *options.db_endpoint);
  if (options.faults) state_->set("faults", faults_text(*options.faults));
  if (options.refuse_channels) state_->set("refuse_channels", *options.refuse_channels ? "1" : "0");
  load_state();
  sim_register_model(&model_);
  login_ = std::make_unique<Sim_Login_Store>(path, &model_);
  login_->ensure_first_admin(options.admin_password, options.admin_login);
  log_server_ = std::make_unique<Sim_Log_Server>(path, &model_);
  queries_ = std::make_unique<Sim_Queries>(path, this);
  files_ = std::make_unique<Sim_Files>(path, &model_);
  if (options.seed_auto_attendant) files_->seed_auto_attendant();
  if (options.seed_mobile_client) files_->seed_mobile_client();
  backup_ = std::make_unique<Sim_Backup>(path, &model_, files_.get(), [this] { velmsim_post_backup_files_ready(*this); });
  // The daemon's ended tasks go into the system log and to the administration programs.
  backup_->set_logger([this](std::int32_t severity, const std::string& text) {
    const std::uint32_t now = std::uint32_t(std::time(nullptr));
    const std::int32_t id = log_server_->add_event(7, severity, now, text);
    velmsim_post_log_event(*this, id, severity, text, now);
  });
  system_store_ = std::make_unique<Sim_System_Store>(path, &model_);
  control_ = std::make_unique<Sim_Control>(path, &model_);
  installer_ = std::make_unique<Sim_Installer>(path, &model_);
  sysmgmt_ = std::make_unique<Sim_SysMgmt>(path, &model_);
  monitor_ = std::make_unique<Sim_Monitor>(path, &model_);
  swr_ = std::make_unique<Sim_Swr>(path, &model_);
  updater_ = std::make_unique<Sim_Updater>(path, &model_);
  config_ = std::make_unique<Sim_Config_Store>(
      path, &model_, [this](std::int32_t module, const std::string& sender, const std::string& list) {
        const std::size_t reached = velmsim_post_config_list(*this, module, sender, list);
        Config_Notice notice{module, sim_config_list_tables(module, list), reached};
        std::lock_guard<std::mutex> g(notices_lock_);
        if (config_notices_.size() >= kKeptConfigNotices) config_notices_.erase(config_notices_.begin());
        config_notices_.push_back(std::move(notice));
      },
      [this](const std::string& sender, const std::vector<Sim_Config_Table_Ref>& tables) {
        velmsim_post_config_kinds(*this, sender, sim_config_data_kinds(tables));
      });
  if (options.seed_pstn) sim_seed_pstn(*state_, *config_, *system_store_);
  datamanager_ = std::make_unique<Sim_DataManager>(
      path, &model_, [this](const std::string& sender, TAdminUINotification* changes) {
        velmsim_post_change_notification_from(*this, sender, changes);
      });
}

std::vector<Velmsim::Config_Notice> Velmsim::config_notices_sent() {
  std::lock_guard<std::mutex> g(notices_lock_);
  return config_notices_;
}

Velmsim::~Velmsim() {
  {
    std::lock_guard<std::mutex> g(reboot_lock_);
    closing_ = true;
  }
  reboot_cond_.notify_all();
  if (reboot_.joinable()) reboot_.join();
  stop();
  sim_update_clear(&model_);
  sim_debug_clear(&model_);
  sim_utc_clear(&model_);
  sim_unregister_model(&model_);
}

// Like open_channel: servants run only while the tunnel server exists. The handles are the
// server thread's: the lookup runs there.
const void* Velmsim::tunnel_of(std::int32_t handle) {
  if (!tunnel_) return nullptr;
  return tunnel_->channel_tunnel_safe(handle);
}

std::string Velmsim::address_text() const { return ipv4_text(options_.address); }

void Velmsim::load_state() {
  for (auto& [k, v] : state_->all()) apply(k, v);
}

bool Velmsim::apply(const std::string& key, const std::string& value) {
  std::int32_t n;
  if (key == "system_type") {
    if (!parse_int(value, -1, 9, n)) return false;
    model_.system_type.store(n);
  } else if (key == "system_mode") {
    if (!parse_int(value, 0, 4, n)) return false;
    model_.system_mode.store(n);
  } else if (key == "app_status") {
    if (!parse_int(value, 0, 9, n)) return false;
    model_.app_status.store(n);
  } else if (key == "software_version") {
    if (value.empty() || value.size() > 31) return false;
    for (char c : value)
      if (c < '!' || c > '~') return false;
    model_.set_software_version(value);
  } else if (key == "info_answer") {
    // Test-only: the controller's information answer as given ("" returns to the built one).
    if (value.size() > 4096) return false;
    model_.set_info_answer(value);
  } else if (key == "simulator") {
    if (value != "0" && value != "1") return false;
    model_.simulator.store(value == "1");
  } else if (key == "refuse_channels") {
    if (value != "0" && value != "1") return false;
    model_.refuse_channels.store(value == "1");
  } else if (key == "db_endpoint") {
    std::uint32_t a;
    std::uint16_t p;
    if (!value.empty() && !parse_endpoint(value, a, p)) return false;
    std::lock_guard<std::mutex> g(lock_);
    db_endpoint_ = value;
  } else if (key == "config_fail_after") {
    if (!parse_int(value, -1, 1 << 20, n)) return false;
    model_.config_fail_after.store(n);
  } else if (key == "dm_fail") {
    // "<negative code>" or "<negative code>@<changes let through>"; "0" clears it.
    const auto at = value.find('@');
    std::int32_t code = 0, after = 0;
    if (!parse_int(value.substr(0, at), -1000, 0, code)) return false;
    if (at != std::string::npos && !parse_int(value.substr(at + 1), 0, 1 << 20, after)) return false;
    model_.dm_fail_after.store(after);
    model_.dm_fail_code.store(code);
  } else if (key == "faults") {
    std::vector<Sim_Fault> f;
    if (!parse_faults(value, f)) return false;
    model_.set_faults(std::move(f));
  } else {
    return sim_update_apply(&model_, key, value);
  }
  return true;
}

bool Velmsim::configure(const std::string& key, const std::string& value) {
  if (!apply(key, value)) return false;
  state_->set(key, value);
  return true;
}

void Velmsim::start() {
  if (running_) return;
  {
    // The handshake pool holds thousands of connections: take every descriptor the system allows.
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
      r.rlim_cur = r.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &r);
    }
  }
  ssl_socket_init();
  (void)tcp_socket_tss_data();  // created before the first worker thread starts
  model_.restart_serving();
  try {
    std::uint32_t a = options_.address;
    const Sim_Flood_Limits& l = options_.limits;
    ports_.push_back(std::make_unique<Sim_Tcp_Port>(
        a, VELMSIM_SC_PORT, std::vector<const XRPC_Module_Def*>{sim_module(SIM_MOD_SC), sim_module(SIM_MOD_VELM_INFO)}, l));
    ports_.push_back(std::make_unique<Sim_Tcp_Port>(
        a, VELMSIM_UPDATE_PORT, std::vector<const XRPC_Module_Def*>{sim_module(SIM_MOD_UPDATE), sim_hooked_module(sim_update_info_module())}, l));
    ports_.push_back(
        std::make_unique<Sim_Tcp_Port>(a, VELMSIM_UTC_PORT, std::vector<const XRPC_Module_Def*>{sim_hooked_module(sim_utc_module())}, l));
    installer_port_ = std::make_unique<Sim_Tcp_Port>(a, VELMSIM_INSTALLER_PORT, sim_installer_modules(), l);
    router_ = std::make_unique<Sim_Router>(this);
    tunnel_ = std::make_unique<Sim_Tunnel_Server>(router_.get(), &model_.tunnel_silent, l);
    tunnel_->set_bind_address(a);
    acceptor_ = std::make_unique<Sim_Tls_Acceptor>(a, VELMSIM_TUNNEL_PORT, tunnel_.get(), l.tunnel_silence_ms, l);
    if (options_.campaign_import_timer) campaign_timer_ = std::make_unique<Sim_Campaign_Import_Timer>(*this);
  } catch (...) {
    running_ = true;
    stop();
    throw;
  }
  running_ = true;
  // Every start after the first is a new run of the system: it started now.
  if (runs_.fetch_add(1) > 0) log_server_->new_run();
}

void Velmsim::stop() {
  if (!running_.exchange(false)) return;
  campaign_timer_.reset();
  model_.stop();  // held requests fail now
  ports_.clear();
  installer_port_.reset();
  acceptor_.reset();  // no tunnel is handed over from here on
  if (router_) router_->close();
  router_.reset();  // the channel servers and forwarded links let their channels go
  tunnel_.reset();  // closes every tunnel
}

void Velmsim::reboot_later() { go_down_later(true); }

void Velmsim::shutdown_later() { go_down_later(false); }

void Velmsim::go_down_later(bool back) {
  std::lock_guard<std::mutex> g(reboot_lock_);
  if (reboot_running_ || closing_) return;
  if (reboot_.joinable()) reboot_.join();  // the previous one has ended
  reboot_running_ = true;
  reboot_ = std::thread([this, back] {
    // Pauses that end early when the system is destroyed; false then.
    auto pause = [this](int ms) {
      std::unique_lock<std::mutex> l(reboot_lock_);
      return !reboot_cond_.wait_for(l, std::chrono::milliseconds(ms), [this] { return closing_; });
    };
    // The answer to the call that asked for it leaves first.
    const bool down = pause(100);
    if (down) {
      const auto t0 = std::chrono::steady_clock::now();
      stop();
      // A slow stop keeps a rebooting system away: say so, it is what a hung test will show.
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
      if (took > 3000) std::fprintf(stderr, "velmsim: going down took %lld ms\n", static_cast<long long>(took));
      if (while_down) while_down();
      if (back && pause(reboot_down_ms)) {
        try {
          start();
        } catch (const ESL_Exception& e) {
          std::fprintf(stderr, "velmsim: serving again after the reboot failed: %s\n", e.what());
        }
      }
    }
    std::lock_guard<std::mutex> l(reboot_lock_);
    reboot_running_ = false;
    if (back)
      ++reboots_;
    else if (down)
      ++shutdowns_;
  });
}

void Velmsim::set_installer_running(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  if (!running_ || on == bool(installer_port_)) return;
  if (on)
    installer_port_ = std::make_unique<Sim_Tcp_Port>(options_.address, VELMSIM_INSTALLER_PORT, sim_installer_modules(),
                                                     options_.limits);
  else
    installer_port_.reset();
}

void Velmsim::set_sc_port_running(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  if (!running_ || ports_.empty() || on == bool(ports_[0])) return;
  if (on)
    ports_[0] = std::make_unique<Sim_Tcp_Port>(
        options_.address, VELMSIM_SC_PORT,
        std::vector<const XRPC_Module_Def*>{sim_module(SIM_MOD_SC), sim_module(SIM_MOD_VELM_INFO)}, options_.limits);
  else
    ports_[0].reset();
}

std::string Velmsim::describe() const {
  std::string a = address_text();
  auto line = [&](const char* what, std::uint16_t port) {
    std::string l = what;
    l.resize(20, ' ');
    return l + a + ":" + std::to_string(port) + "\n";
  };
  return line("system controller", VELMSIM_SC_PORT) + line("update service", VELMSIM_UPDATE_PORT) +
         line("UI-test controller", VELMSIM_UTC_PORT) + line("installer", VELMSIM_INSTALLER_PORT) +
         line("tunnel (TLS)", VELMSIM_TUNNEL_PORT);
}

std::unique_ptr<XRPC_Client_Connection> Velmsim::open_channel(const std::string& address) {
  if (!tunnel_) throw Socket_Error(std::uint32_t(WSAENOTCONN), "Failed to establish connection to %s", address.c_str());
  return std::make_unique<VelmN_Mem_Client_Connection>(tunnel_.get(), address, BR_NO_BUFFER);
}

std::size_t Velmsim::db_links() { return router_ ? router_->links() : 0; }

std::size_t Velmsim::app_channels() { return router_ ? router_->channels() : 0; }
