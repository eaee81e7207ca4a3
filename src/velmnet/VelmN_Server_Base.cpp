#include "velmnet/VelmN_Server_Base.h"

#include "esl/ESL_Ini.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <fstream>

#include "esl/ESL_Assert.h"
#include "platform/Platform.h"
#include "velmnet/Handle_Set.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Mem_Local.h"
#include "velmnet/VelmN_Socket.h"
#include "velmnet/VelmN_TCP_Local.h"
#include "velmnet/VelmN_Tunnel.h"

#define SLOG(level, ...) VELMN_LOG(velmn_dbg_srv(), level, __VA_ARGS__)

std::atomic<int> time_quantum{5};

// ---- channel addresses --------------------------------------------------------------------------

std::string first_hop(const std::string& text) {
  auto p = text.find(';');
  return p == std::string::npos ? text : text.substr(0, p);
}
std::string next_hops(const std::string& text) {
  auto p = text.find(';');
  return p == std::string::npos ? std::string() : text.substr(p + 1);
}
std::string hop_name(const std::string& hop) {
  auto p = hop.find(':');
  return p == std::string::npos ? std::string() : hop.substr(0, p);
}
std::string hop_value(const std::string& hop) {
  auto p = hop.find(':');
  if (p == std::string::npos) return std::string();
  auto e = hop.find(';', p + 1);
  return hop.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
}

const char* velmn_rule_text(std::int32_t rule) {
  switch (rule) {
    case BR_NO_BUFFER: return "no-buffer";
    case BR_BUFFER: return "buffer";
    case BR_BUFFER_OR_DISCONNECT: return "buffer_or_disconnect";
    default: return "undefined";
  }
}

t_buffering_rule velmn_rule_from_text(const std::string& text) {
  if (text == "no-buffer") return BR_NO_BUFFER;
  if (text == "buffer") return BR_BUFFER;
  if (text == "buffer_or_disconnect") return BR_BUFFER_OR_DISCONNECT;
  return BR_UNDEFINED;
}

VelmN_ctx::VelmN_ctx(VelmN_tunnel* tunnel, std::uint32_t id_, const std::string& address,
                     t_buffering_rule r)
    : id(id_), addressee(address), down(VELMN_CHANNEL_CHUNK), rule(r), tunnel_(tunnel) {
  if (r == BR_BUFFER || r == BR_BUFFER_OR_DISCONNECT)
    up = std::make_unique<mem_chunk_list>(VELMN_CHANNEL_CHUNK);
}

// ---- construction -------------------------------------------------------------------------------

namespace {
// "VelmNTimeQuantum" of section "Net" in config.ini beside the executable.
void read_time_quantum() {
  std::string exe = velm::platform::executable_path();
  auto slash = exe.rfind('/');
  std::string path = (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "config.ini";
  try {
    ESL_Ini_File ini(path.c_str(), 2);
    ESL_Ini_Section* net = ini.find_section("Net");
    if (!net) return;
    ESL_String v = ESL_ini_get_value(net->entries, "VelmNTimeQuantum");
    v.trim();
    if (!v.empty()) time_quantum.store(std::atoi(v.c_str()));
  } catch (const ESL_Exception& e) {
    SLOG(0, "config.ini: %s\n", e.what());
  }
}
}  // namespace

VelmN_Server_Base::VelmN_Server_Base(const char* thread_name, const std::string& name, unsigned max_connections,
                                     VelmN_Server_Stats_Ptr stats, int accept_timeout,
                                     VelmN_Upcall_Server* upcall, VelmN_App2EP app2ep)
    : ESL_Thread(thread_name, 0, 0),
      name_(name),
      app2ep_(std::move(app2ep)),
      upcall_(upcall),
      stats_(std::move(stats)),
      accept_timeout_(accept_timeout),
      max_connections_(max_connections),
      io_map_(max_connections),
      id_map_(max_connections) {
  handle_set_ = std::make_unique<Poll_Handle_Set>(max_connections);
  SLOG(2, "Srv.0x%lx, max connections:%u\n", (unsigned long)(std::uintptr_t)this, max_connections);
  read_time_quantum();
  SLOG(1, "Srv.0x%lx, per tunnel time quantum %d ms\n", (unsigned long)(std::uintptr_t)this,
       time_quantum.load());
  policy_ = mem_chunk_policy::acquire();
}

VelmN_Server_Base::~VelmN_Server_Base() { shutdown(); }

void VelmN_Server_Base::start() {
  if (state() == ts_waiting) ESL_Thread::start();
}

void VelmN_Server_Base::signal_stop_hook() {}

void VelmN_Server_Base::stop_and_wait() {
  const State s = state();
  if (s == ts_waiting) return;  // never started: the thread never runs
  // request_stop runs signal_stop_hook while the loop still serves (a hook may hand handles over
  // through requests); only then does the loop stop.
  if (s == ts_running) request_stop();
  stop_.store(true);
  wake();
  ESL_Thread::wait();
}

void VelmN_Server_Base::wake() { handle_set_->signal(); }

bool VelmN_Server_Base::on_server_thread() const {
  return std::this_thread::get_id() == thread_id_.load(std::memory_order_acquire);
}

std::string VelmN_Server_Base::name() {
  std::lock_guard<std::mutex> g(name_lock_);
  return name_;
}

void VelmN_Server_Base::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  stop_and_wait();
  SLOG(3, "Srv.0x%lx, stopping\n", (unsigned long)(std::uintptr_t)this);
  SLOG(0, "dump t_io_handler_map, size:%d\n", int(io_map_.size()));
  for (auto it = io_map_.begin(); it != io_map_.end(); ++it)
    SLOG(2, "%d:0x%lx - \tt:%d\n", it.key(), (unsigned long)(std::uintptr_t)it.value(), int(it.value()->type()));
  {
    std::lock_guard<std::mutex> g(req_lock_);
    closed_for_requests_ = true;
    for (Request& r : requests_) {
      if (r.kind == eec_add_handle && r.handle) r.handle->release();
      responses_.push_back({r.seq, -10057});
    }
    requests_.clear();
  }
  req_cond_.notify_all();
  while (!io_map_.empty()) close_handle(io_map_.begin().value());
  while (!id_map_.empty()) {
    VelmN_handle* h = id_map_.begin().value();
    id_map_.erase(id_map_.begin().key());
    h->set_server(nullptr);
    h->close();
    h->release();
  }
  {
    std::lock_guard<std::mutex> g(pending_lock_);
    for (VelmN_tunnel* t : pending_) t->release();
    pending_.clear();
  }
  if (policy_) policy_->release();
  policy_ = nullptr;
  SLOG(3, "Srv.0x%lx, stopped\n", (unsigned long)(std::uintptr_t)this);
}

// ---- handles ------------------------------------------------------------------------------------

namespace {
// The entry of the key takes the value (a map keeps one entry per key).
template <class K, class V>
void Assign(ESL_Hash_Map<K, V>& map, const std::type_identity_t<K>& key, std::type_identity_t<V> value) {
  if (auto* entry = map.find(key)) entry->value = value;
  else map.insert(key, value);
}
}  // namespace

int VelmN_Server_Base::add_handle(VelmN_handle* h, bool start) {
  Assign(id_map_, h->id(), h);
  int result = 0;
  switch (h->type()) {
    case VelmN_handle::T_TCP_Local_Acceptor:
    case VelmN_handle::T_Tunnel_Acceptor: ++acceptor_count_; break;
    case VelmN_handle::T_TCP_Local: ++stats_->tcp_handles; break;
    case VelmN_handle::T_Mem_Local: ++stats_->mem_locals; break;
    case VelmN_handle::T_Tunnel:
      ++stats_->tunnels;
      ++stats_->tcp_handles;
      break;
  }
  h->set_server(this);
  if (h->type() != VelmN_handle::T_Mem_Local) {
    auto* sh = static_cast<VelmN_socket_handle*>(h);
    SLOG(4, "Srv.0x%lx, add_handle.%d\n", (unsigned long)(std::uintptr_t)this, sh->socket());
    Assign(io_map_, sh->socket(), sh);
    handle_set_->add(sh->socket(), INPUT_MASK | OUTPUT_MASK);
    // The set holds at most 63 sockets: a handle it refused would never be served.
    if (handle_set_->io_mask(sh->socket()) == 0) {
      SLOG(0, "Srv.0x%lx, add_handle.%d, no room left in the handle set\n",
           (unsigned long)(std::uintptr_t)this, sh->socket());
      return -10057;
    }
    if (h->type() == VelmN_handle::T_Tunnel) {
      auto* t = static_cast<VelmN_tunnel*>(h);
      {
        std::lock_guard<VelmN_tunnel_lock> tg(t->lock());
        t->output_wanted_ = true;
      }
      if (t->timeout() != -1) {
        t->in_it_ = in_que_.insert(in_que_.end(), t);
        t->in_linked_ = true;
      }
      t->out_it_ = out_que_.insert(out_que_.end(), t);
      t->out_linked_ = true;
      remove_pending(t);
      result = on_add_tunnel(t);
    }
  }
  if (result >= 0 && start) h->on_added();
  return result;
}

void VelmN_Server_Base::detach_handle(VelmN_handle* h) {
  switch (h->type()) {
    case VelmN_handle::T_TCP_Local_Acceptor:
    case VelmN_handle::T_Tunnel_Acceptor: --acceptor_count_; break;
    case VelmN_handle::T_TCP_Local: --stats_->tcp_handles; break;
    case VelmN_handle::T_Mem_Local: --stats_->mem_locals; break;
    case VelmN_handle::T_Tunnel:
      --stats_->tunnels;
      --stats_->tcp_handles;
      break;
  }
  if (h->type() != VelmN_handle::T_Mem_Local) {
    auto* sh = static_cast<VelmN_socket_handle*>(h);
    SLOG(4, "Srv.0x%lx, detach_handle(0x%lx) handle:%d\n", (unsigned long)(std::uintptr_t)this,
         (unsigned long)(std::uintptr_t)h, sh->socket());
    auto* entry = io_map_.find(sh->socket());
    if (entry && entry->value == sh) io_map_.erase(sh->socket());
    handle_set_->remove(sh->socket());
    reserved_.erase(sh->socket());
    if (h->type() == VelmN_handle::T_Tunnel) {
      auto* t = static_cast<VelmN_tunnel*>(h);
      if (t->in_linked_) in_que_.erase(t->in_it_);
      if (t->out_linked_) out_que_.erase(t->out_it_);
      t->in_linked_ = t->out_linked_ = false;
      if (t->closing()) closing_.remove(t);
    }
  }
  h->set_server(nullptr);
  id_map_.erase(h->id());
}

void VelmN_Server_Base::release_handle(VelmN_handle* h) {
  if (h->type() == VelmN_handle::T_Tunnel) h->close();
  h->release();
}

void VelmN_Server_Base::close_handle(VelmN_handle* h) {
  h->close();
  detach_handle(h);
  release_handle(h);
}

void VelmN_Server_Base::close_tunnel_after_output(VelmN_tunnel* t) {
  t->close();
  if (!t->begin_closing(velmn_now() + VELMN_CLOSE_DRAIN_MS)) {
    close_handle(t);
    return;
  }
  if (t->in_linked_) in_que_.erase(t->in_it_);
  if (t->out_linked_) out_que_.erase(t->out_it_);
  t->in_linked_ = t->out_linked_ = false;
  id_map_.erase(t->id());
  closing_.push_back(t);
}

VelmN_handle* VelmN_Server_Base::find_handle(std::int32_t id) {
  if (auto* entry = id_map_.find(id)) return entry->value;
  std::lock_guard<std::mutex> g(pending_lock_);
  for (VelmN_tunnel* t : pending_)
    if (t->id() == id) return t;
  return nullptr;
}

void VelmN_Server_Base::close_pending(VelmN_tunnel* t) {
  SLOG(2, "Srv.0x%lx, close of T.%d during its handshake\n", (unsigned long)(std::uintptr_t)this, t->id());
  t->close();
  remove_pending(t);
}

VelmN_tunnel* VelmN_Server_Base::find_tunnel(const std::string& name) {
  for (auto it = id_map_.begin(); it != id_map_.end(); ++it)
    if (it.value()->type() == VelmN_handle::T_Tunnel) {
      auto* t = static_cast<VelmN_tunnel*>(it.value());
      if (t->tunnel_name() == name) return t;
    }
  std::lock_guard<std::mutex> g(pending_lock_);
  for (VelmN_tunnel* t : pending_)
    if (t->tunnel_name() == name) return t;
  return nullptr;
}

void VelmN_Server_Base::touch_in(VelmN_tunnel* t) {
  if (t->server() != this || !t->in_linked_) return;
  in_que_.splice(in_que_.end(), in_que_, t->in_it_);
}

void VelmN_Server_Base::touch_out(VelmN_tunnel* t) {
  if (t->server() != this || !t->out_linked_) return;
  out_que_.splice(out_que_.end(), out_que_, t->out_it_);
}

void VelmN_Server_Base::reserve(VelmN_socket_handle* h, std::uint32_t bits) {
  ESL_ASSERT_TEXT(on_server_thread(), "reserve on the server thread");
  reserved_[h->socket()] |= bits;
}

void VelmN_Server_Base::trigger_output(VelmN_socket_handle* h) {
  if (on_server_thread() && handle_set_->curr_fd() == h->socket())
    handle_set_->trigger_curr_output_event();
  else
    add_event(h->socket(), OUTPUT_MASK);
}

void VelmN_Server_Base::add_event(int fd, std::uint32_t bits) {
  SLOG(3, "Srv.0x%lx, add_event(%d, flag:%ld)\n", (unsigned long)(std::uintptr_t)this, fd, long(bits));
  if (handle_set_->add_interest(fd, bits) && !on_server_thread()) handle_set_->signal();
}

void VelmN_Server_Base::remove_event(int fd, std::uint32_t bits) {
  SLOG(3, "Srv.0x%lx, remove_event(%d, flag:%ld)\n", (unsigned long)(std::uintptr_t)this, fd, long(bits));
  handle_set_->modify(fd, 0, bits);
}

// ---- event loop ---------------------------------------------------------------------------------

void VelmN_Server_Base::execute() {
  thread_id_.store(std::this_thread::get_id(), std::memory_order_release);
  SLOG(3, "Srv.0x%lx, started\n", (unsigned long)(std::uintptr_t)this);
  while (!stop_.load()) {
    try {
      pass();
    } catch (const Socket_Error& e) {
      SLOG(0, "Srv.0x%lx, execute() Exception: %s\n", (unsigned long)(std::uintptr_t)this, e.what());
    } catch (const ESL_Exception& e) {
      SLOG(0, "Srv.0x%lx, execute() Exception: %s\n", (unsigned long)(std::uintptr_t)this, e.what());
    } catch (...) {
      SLOG(0, "Srv.0x%lx, execute() unknown exception\n", (unsigned long)(std::uintptr_t)this);
    }
  }
  SLOG(3, "Srv.0x%lx, execute() finished\n", (unsigned long)(std::uintptr_t)this);
}

void VelmN_Server_Base::pass() {
  const unsigned long self = (unsigned long)(std::uintptr_t)this;
  std::uint32_t timeout = !reserved_.empty() ? 0
                          : acceptor_count_ < static_cast<int>(io_map_.size()) ? 1000
                                                                               : WS_INFINITE;
  int n = handle_set_->wait(timeout);
  passes_.fetch_add(1);
  SLOG(4, "Srv.0x%lx, wait returned %d\n", self, n);
  process_requests();
  std::map<int, std::uint32_t> again;
  again.swap(reserved_);
  if (handle_set_->curr_fd() >= 0) {
    do {
      if (stop_.load()) return;
      int fd = handle_set_->curr_fd();
      std::uint32_t bits = handle_set_->curr_events();
      std::uint32_t mask = handle_set_->curr_mask();
      auto r = again.find(fd);
      if (r != again.end()) {
        bits |= r->second;
        again.erase(r);
      }
      auto* entry = io_map_.find(fd);
      ESL_ASSERT_TEXT(entry, "h");
      if (entry) serve(entry->value, fd, bits, mask);
    } while (handle_set_->next());
  }
  for (auto& [fd, bits] : again) {
    if (stop_.load()) return;
    if (auto* entry = io_map_.find(fd)) serve(entry->value, fd, bits, handle_set_->io_mask(fd));
  }
  process_requests();
  keepalive();
}

void VelmN_Server_Base::serve(VelmN_socket_handle* h, int fd, std::uint32_t bits, std::uint32_t mask) {
  const unsigned long self = (unsigned long)(std::uintptr_t)this;
  SLOG(4, "Srv.0x%lx, handle %d, mask = 0x%08lx\n", self, fd, long(bits));
  if (bits & ERROR_MASK) {
    SLOG(4, "Srv.0x%lx, handle %d, ERROR_MASK\n", self, fd);
    close_handle(h);
    return;
  }
  if (!h->connected()) {
    SLOG(4, "Srv.0x%lx, handle %d, CONNECTED\n", self, fd);
    h->set_connected(true);
    if (h->handle_connect() < 0) {
      close_handle(h);
      return;
    }
  }
  if (bits & INPUT_MASK) {
    SLOG(4, "Srv.0x%lx, handle %d, INPUT_MASK\n", self, fd);
    if (h->handle_input(&mask, time_quantum.load()) < 0) {
      close_handle(h);
      return;
    }
  }
  if (bits & OUTPUT_MASK) {
    SLOG(4, "Srv.0x%lx, handle %d, OUTPUT_MASK\n", self, fd);
    if (h->handle_output(&mask, time_quantum.load()) < 0) {
      close_handle(h);
      return;
    }
  }
  after_serve(h, false);
}

void VelmN_Server_Base::keepalive() {
  // Output held back by an injected fault goes out once the hold ends.
  bool held = output_held();
  if (!held && (was_held_ || held_output_.exchange(false, std::memory_order_relaxed))) {
    for (VelmN_tunnel* t : out_que_) t->resume_output();
    for (VelmN_tunnel* t : closing_) t->resume_output();
  }
  was_held_ = held;
  // A closed tunnel whose peer neither takes its last frames nor ends the connection in time.
  const std::uint32_t now = velmn_now();
  for (auto it = closing_.begin(); it != closing_.end();) {
    VelmN_tunnel* t = *it++;
    if (velmn_tick_diff(now, t->close_deadline()) >= 0) {
      SLOG(1, "Srv.0x%lx, T.%d, closed before its peer ended the connection\n", (unsigned long)(std::uintptr_t)this,
           t->id());
      close_handle(t);
    }
  }
  if (velmn_dbg_srv().enabled(4)) {
    std::string ids;
    for (VelmN_tunnel* t : in_que_) ids += "T." + std::to_string(t->id()) + " ";
    SLOG(2, "Srv.0x%lx, in_que %s %s\n", (unsigned long)(std::uintptr_t)this, "keepalive", ids.c_str());
    ids.clear();
    for (VelmN_tunnel* t : out_que_) ids += "T." + std::to_string(t->id()) + " ";
    SLOG(2, "Srv.0x%lx, out_que %s %s\n", (unsigned long)(std::uintptr_t)this, "keepalive", ids.c_str());
  }
  bool more = true;
  for (auto it = in_que_.begin(); more && it != in_que_.end();) {
    VelmN_tunnel* t = *it++;
    if (t->check_in(more) < 0) close_handle(t);
  }
  more = true;
  for (auto it = out_que_.begin(); more && it != out_que_.end();) {
    VelmN_tunnel* t = *it++;
    if (t->check_out(more) < 0) close_handle(t);
  }
}

// ---- requests -----------------------------------------------------------------------------------

void VelmN_Server_Base::process_requests() {
  if (!requests_pending_.exchange(false)) return;
  std::unique_lock<std::mutex> l(req_lock_);
  bool any = false;
  while (!requests_.empty()) {
    std::vector<Request> batch;
    batch.swap(requests_);
    for (Request& r : batch) {
      l.unlock();
      bool has = false;
      std::intptr_t v = 0;
      try {
        v = execute_request(r, has);
      } catch (const ESL_Exception& e) {
        SLOG(0, "Srv.0x%lx, request %d: %s\n", (unsigned long)(std::uintptr_t)this, r.kind, e.what());
        v = -10057;
      } catch (const std::exception& e) {
        SLOG(0, "Srv.0x%lx, request %d: %s\n", (unsigned long)(std::uintptr_t)this, r.kind, e.what());
        v = -10057;
      } catch (...) {
        SLOG(0, "Srv.0x%lx, request %d: unknown exception\n", (unsigned long)(std::uintptr_t)this, r.kind);
        v = -10057;
      }
      l.lock();
      // A failed request still answers its caller; the rest of the batch goes on.
      if (has || r.awaited) {
        responses_.push_back({r.seq, v});
        any = true;
      }
    }
  }
  l.unlock();
  if (any) req_cond_.notify_all();
}

std::intptr_t VelmN_Server_Base::send_request(Request r) {
  if (on_server_thread()) {
    bool has = false;
    return execute_request(r, has);
  }
  std::unique_lock<std::mutex> l(req_lock_);
  if (closed_for_requests_) {
    if (r.kind == eec_add_handle && r.handle) r.handle->release();
    return -10057;
  }
  int seq = ++request_counter_;
  r.seq = seq;
  r.awaited = true;
  requests_.push_back(std::move(r));
  requests_pending_.store(true);
  wake();
  for (;;) {
    for (auto it = responses_.begin(); it != responses_.end(); ++it) {
      if (it->seq == seq) {
        std::intptr_t v = it->value;
        responses_.erase(it);
        return v;
      }
    }
    req_cond_.wait(l);
  }
}

void VelmN_Server_Base::post_request(Request r) {
  std::unique_lock<std::mutex> l(req_lock_);
  if (closed_for_requests_) {
    if (r.kind == eec_add_handle && r.handle) r.handle->release();
    return;
  }
  r.seq = ++request_counter_;
  requests_.push_back(std::move(r));
  requests_pending_.store(true);
  l.unlock();
  wake();
}

std::intptr_t VelmN_Server_Base::execute_request(Request& r, bool& has_response) {
  const unsigned long self = (unsigned long)(std::uintptr_t)this;
  switch (r.kind) {
    case eec_add_handle: {
      has_response = true;
      VelmN_handle* h = r.handle;
      if (!h) {
        SLOG(0, "Srv.0x%lx, eec_add_handle: 0 hdl\n", self);
        return -10057;
      }
      if (h->is_valid()) {
        int res = add_handle(h, r.start);
        if (res < 0) close_handle(h);
        return res < 0 ? res : 0;
      }
      if (h->type() == VelmN_handle::T_Tunnel) remove_pending(static_cast<VelmN_tunnel*>(h));
      release_handle(h);
      return -10057;
    }
    case eec_close_handle:
      if (VelmN_handle* h = find_handle(r.id)) {
        if (id_map_.find(r.id) && h->type() == VelmN_handle::T_Tunnel)
          close_tunnel_after_output(static_cast<VelmN_tunnel*>(h));
        else if (id_map_.find(r.id))
          close_handle(h);
        else if (h->type() == VelmN_handle::T_Tunnel)
          close_pending(static_cast<VelmN_tunnel*>(h));
      }
      return 0;
    case eec_handle_exists:
      has_response = true;
      return find_handle(r.id) ? 1 : 0;
    case eec_channel_tunnel: {
      has_response = true;
      VelmN_handle* h = find_handle(r.id);
      channel_info info;
      if (!h || !h->owner() || !h->owner()->get_info(info)) return 0;
      return reinterpret_cast<std::intptr_t>(info.tunnel_);
    }
    case eec_close_local_tunnel: {
      VelmN_handle* h = find_handle(r.id);
      if (h && (h->type() == VelmN_handle::T_TCP_Local || h->type() == VelmN_handle::T_Mem_Local)) {
        channel_info info;
        if (h->owner()->get_info(info) && info.tunnel_ && id_map_.find(info.tunnel_->id()))
          close_handle(info.tunnel_);
      }
      return 0;
    }
    case eec_open_velmn_socket:
      has_response = true;
      return open_velmn_socket(r.text);
    case eec_set_tunnel_name_no_rsp: {
      VelmN_handle* h = find_handle(r.id);
      if (!h)
        SLOG(0, "eec_set_tunnel_name_no_rsp, handle %d not found\n", r.id);
      else if (h->type() != VelmN_handle::T_Tunnel)
        SLOG(0, "eec_set_tunnel_name_no_rsp, handle %d is not a tunnel\n", r.id);
      else
        static_cast<VelmN_tunnel*>(h)->announce_name(r.text);
      return 0;
    }
    case eec_set_name: {
      std::lock_guard<std::mutex> g(name_lock_);
      name_ = r.text;
      return 0;
    }
    case eec_get_peer_endpoint: {
      has_response = true;
      VelmN_handle* h = find_handle(r.id);
      if (!h) {
        SLOG(0, "eec_get_peer_endpoint, handle %d not found\n", r.id);
        return -10057;
      }
      VelmN_tunnel* t = nullptr;
      if (h->type() == VelmN_handle::T_Tunnel) {
        t = static_cast<VelmN_tunnel*>(h);
      } else if (h->type() == VelmN_handle::T_TCP_Local || h->type() == VelmN_handle::T_Mem_Local) {
        channel_info info;
        if (h->owner()->get_info(info)) t = info.tunnel_;
      }
      if (!t) return -10057;
      *r.endpoint = t->peer_endpoint();
      return 0;
    }
    case eec_dump:
      dump();
      return 0;
    case eec_tunnel_output: {
      VelmN_handle* h = find_handle(r.id);
      if (h && id_map_.find(r.id)) {
        ESL_ASSERT_TEXT(h->type() == VelmN_handle::T_Tunnel, "hdl->type() == VelmN_handle::T_Tunnel");
        if (h->type() == VelmN_handle::T_Tunnel) static_cast<VelmN_tunnel*>(h)->note_output();
      }
      return 0;
    }
    case eec_tunnel_input: {
      VelmN_handle* h = find_handle(r.id);
      if (h && id_map_.find(r.id) && h->type() == VelmN_handle::T_Tunnel) {
        auto* t = static_cast<VelmN_tunnel*>(h);
        touch_in(t);
        // Served in this pass: frames left in its buffer or in TLS are not reported by poll.
        if (t->watch_input_again()) reserve(t, INPUT_MASK);
      }
      return 0;
    }
    default:
      ESL_ASSERT_TEXT(false, "unknown request kind");
      return 0;
  }
}

bool VelmN_Server_Base::add_handle_safe(VelmN_handle* h, bool start) {
  Request r{};
  r.kind = eec_add_handle;
  r.handle = h;
  r.start = start;
  return send_request(std::move(r)) == 0;
}

void VelmN_Server_Base::close_handle_safe(std::int32_t id) {
  Request r{};
  r.kind = eec_close_handle;
  r.id = id;
  post_request(std::move(r));
}

bool VelmN_Server_Base::handle_exists_safe(std::int32_t id) {
  Request r{};
  r.kind = eec_handle_exists;
  r.id = id;
  return send_request(std::move(r)) == 1;
}

const void* VelmN_Server_Base::channel_tunnel_safe(std::int32_t id) {
  Request r{};
  r.kind = eec_channel_tunnel;
  r.id = id;
  const std::intptr_t v = send_request(std::move(r));
  return v == -10057 ? nullptr : reinterpret_cast<const void*>(v);
}

void VelmN_Server_Base::close_local_tunnel_safe(std::int32_t id) {
  Request r{};
  r.kind = eec_close_local_tunnel;
  r.id = id;
  post_request(std::move(r));
}

int VelmN_Server_Base::open_velmn_socket_safe(const std::string& request, VelmN_socket** out) {
  Request r{};
  r.kind = eec_open_velmn_socket;
  r.text = request;
  std::intptr_t v = send_request(std::move(r));
  if (out) *out = nullptr;
  if (v == -10057 || v == 0) return -10057;
  auto* s = reinterpret_cast<VelmN_socket*>(v);
  const int id = s->id();
  if (out)
    *out = s;
  else
    s->destroy();
  return id;
}

void VelmN_Server_Base::set_tunnel_name_safe(std::int32_t id, const std::string& name) {
  Request r{};
  r.kind = eec_set_tunnel_name_no_rsp;
  r.id = id;
  r.text = name;
  post_request(std::move(r));
}

void VelmN_Server_Base::set_name_safe(const std::string& name) {
  Request r{};
  r.kind = eec_set_name;
  r.text = name;
  post_request(std::move(r));
}

int VelmN_Server_Base::get_peer_endpoint_safe(std::int32_t id, VelmN_Peer_Address* out) {
  Request r{};
  r.kind = eec_get_peer_endpoint;
  r.id = id;
  r.endpoint = out;
  return static_cast<int>(send_request(std::move(r)));
}

void VelmN_Server_Base::dump_safe() {
  Request r{};
  r.kind = eec_dump;
  post_request(std::move(r));
}

void VelmN_Server_Base::tunnel_output_safe(VelmN_tunnel* t) {
  Request r{};
  r.kind = eec_tunnel_output;
  r.id = t->id();
  post_request(std::move(r));
}

void VelmN_Server_Base::tunnel_input_safe(VelmN_tunnel* t) {
  Request r{};
  r.kind = eec_tunnel_input;
  r.id = t->id();
  post_request(std::move(r));
}

// ---- channel requests ---------------------------------------------------------------------------

VelmN_ctx* VelmN_Server_Base::new_VelmN_ctx(const std::string& request) {
  t_buffering_rule rule = velmn_rule_from_text(first_hop(request));
  if (rule == BR_UNDEFINED) SLOG(1, "No 'buffering' tag specified\n");
  std::string address = rule != BR_UNDEFINED ? next_hops(request) : request;
  std::string hop = first_hop(address);
  if (hop_name(hop) == "reverse") {
    std::string v = hop_value(hop);
    if (hop_name(v) == "handle") {
      VelmN_handle* orig = find_handle(std::atoi(hop_value(v).c_str()));
      if (orig && orig->type() != VelmN_handle::T_Mem_Local) {
        ESL_ASSERT_TEXT(false, "orig->type() == VelmN_handle::T_Mem_Local");
        orig = nullptr;
      }
      if (!orig) {
        SLOG(0, "new_VelmN_ctx, Cannot find original handle for request '%s'\n", address.c_str());
        return nullptr;
      }
      channel_info info;
      if (!orig->owner()->get_info(info)) {
        SLOG(0, "new_VelmN_ctx, '%s' - ctx doesn't exist\n", address.c_str());
        return nullptr;
      }
      return info.tunnel_->new_channel(rule, "reverse:channel:" + std::to_string(info.remote_id) + ";");
    }
    if (hop_name(v) == "endpoint") {
      VelmN_Peer_Address local, peer;
      v = hop_value(v);
      if (hop_name(v) == "local") {
        v = hop_value(v);
        local.address = ntohl(inet_addr(hop_name(v).c_str()));
        v = hop_value(v);
        local.port = static_cast<std::uint16_t>(std::atoi(hop_name(v).c_str()));
        v = hop_value(v);
        if (hop_name(v) == "peer") {
          v = hop_value(v);
          peer.address = ntohl(inet_addr(hop_name(v).c_str()));
          v = hop_value(v);
          peer.port = static_cast<std::uint16_t>(std::atoi(v.c_str()));
        }
      }
      // INADDR_NONE marks text that is not an address.
      if (peer.address == 0 || peer.address == 0xFFFFFFFFu) return nullptr;
      VelmN_tcp_local* orig = find_tcp_local(peer, local);
      if (!orig) {
        SLOG(0, "new_VelmN_ctx, Cannot find original handle for request '%s'\n", address.c_str());
        return nullptr;
      }
      channel_info info;
      if (!orig->get_info(info) || !info.tunnel_) {
        SLOG(0, "new_VelmN_ctx, '%s' - original connection is closed\n", address.c_str());
        return nullptr;
      }
      return info.tunnel_->new_channel(rule, "reverse:channel:" + std::to_string(info.remote_id) + ";");
    }
    SLOG(0, "new_VelmN_ctx, Unsupported request: '%s'\n", address.c_str());
    return nullptr;
  }
  if (VelmN_tunnel* t = find_tunnel(hop)) return t->new_channel(rule, next_hops(address));
  dump();
  SLOG(0, "new_VelmN_ctx, No tunnel found for '%s'\n", address.c_str());
  return nullptr;
}

VelmN_local* VelmN_Server_Base::new_VelmN_local_req(const std::string& addressee, VelmN_ctx* ctx) {
  if (upcall_ && upcall_->serves(addressee)) return new_srv_mem_local(ctx);
  std::string name = hop_name(addressee);
  if (name == "app") {
    std::int32_t app = 0;
    if (!velmn_app_type_from_text(hop_value(addressee), &app)) {
      SLOG(1, "Unsupported local connector requested '%s'. Unknown APP\n", addressee.c_str());
      return nullptr;
    }
    if (app == VELMN_AT_ADMIN_UI) return new_srv_mem_local(ctx);
    if (!app2ep_) {
      SLOG(1, "app2ep() function is not provided\n");
      return nullptr;
    }
    VelmN_Peer_Address ep = app2ep_(0, app);
    if (ep.address != 0) return tcp_connect_local(ep.address, ep.port, ctx, addressee);
    SLOG(1, "Unable to resolve address for app:%s\n", velmn_app_type_text(app));
    return nullptr;
  }
  if (name == "port") {
    VelmN_Peer_Address ep;
    ep.address = 0x7F000001u;
    ep.port = static_cast<std::uint16_t>(std::atoi(hop_value(addressee).c_str()));
    if (app2ep_) ep = app2ep_(ep.port, VELMN_AT_TOTAL);
    return tcp_connect_local(ep.address, ep.port, ctx, addressee);
  }
  if (name == "reverse") {
    std::string v = hop_value(addressee);
    ESL_ASSERT_TEXT(hop_name(v) == "channel", "hop_name(hop_value(addressee)) == \"channel\"");
    std::uint32_t n = static_cast<std::uint32_t>(std::atoi(hop_value(v).c_str()));
    if (ctx->tunnel_->find_channel(n)) return new_srv_mem_local(ctx);
    SLOG(1, "new_VelmN_local_req, Invalid requested '%s'. Unknown channel %d\n", addressee.c_str(), int(n));
    return nullptr;
  }
  SLOG(1, "Unsupported local connector requested '%s'. Unknown Type\n", addressee.c_str());
  return nullptr;
}

VelmN_mem_local* VelmN_Server_Base::new_srv_mem_local(VelmN_ctx* ctx) {
  if (!upcall_) return nullptr;
  auto* ml = new VelmN_mem_local(ctx);
  add_handle(ml, false);
  ml->add_ref();
  try {
    upcall_->add_session(ml);
  } catch (...) {
    SLOG(0, "VelmN_Server::new_srv_mem_local Exception in add_session()\n");
    ml->release();
    close_handle(ml);
    return nullptr;
  }
  return ml;
}

VelmN_tcp_local* VelmN_Server_Base::tcp_connect_local(std::uint32_t address, std::uint16_t port,
                                                     VelmN_ctx* ctx, const std::string& addressee) {
  int fd = -1;
  try {
    WS_TCP tcp;
    fd = tcp.release();
  } catch (const Socket_Error& e) {
    SLOG(1, "Failed to establish TCP connection to port %d. Error %d\n", int(port), -int(e.error()));
    return nullptr;
  }
  int one = 1;
  ::ioctl(fd, FIONBIO, &one);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(address);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 && errno != EINPROGRESS) {
    std::uint32_t code = ws_last_error();
    ::close(fd);
    SLOG(1, "Failed to establish TCP connection to port %d. Error %d\n", int(port), -int(code));
    return nullptr;
  }
  VelmN_tcp_local* end = nullptr;
  try {
    end = new VelmN_tcp_local(fd, ctx, addressee);
  } catch (const ESL_Exception& e) {
    SLOG(1, "Failed to establish TCP connection to port %d. Error %d\n", int(port), -10057);
    return nullptr;
  }
  if (add_handle(end, false) < 0) {
    close_handle(end);
    return nullptr;
  }
  return end;
}

VelmN_ctx* VelmN_Server_Base::new_VelmN_tcp_local_came(const std::string& request, VelmN_tcp_local* end) {
  VelmN_ctx* ctx = nullptr;
  try {
    ctx = new_VelmN_ctx(request);
  } catch (...) {
    ctx = nullptr;
  }
  if (!ctx) {
    SLOG(0, "new_VelmN_tcp_local_came, Failed to create VelmN ctx '%s'\n", request.c_str());
    return nullptr;
  }
  std::lock_guard<VelmN_tunnel_lock> g(ctx->tunnel_->lock());
  ctx->local_ = end;
  return ctx;
}

VelmN_tcp_local* VelmN_Server_Base::find_tcp_local(const VelmN_Peer_Address& a, const VelmN_Peer_Address& b) {
  for (auto it = id_map_.begin(); it != id_map_.end(); ++it)
    if (it.value()->type() == VelmN_handle::T_TCP_Local) {
      auto* l = static_cast<VelmN_tcp_local*>(it.value());
      if (l->matches_endpoints(a, b)) return l;
    }
  return nullptr;
}

std::intptr_t VelmN_Server_Base::open_velmn_socket(const std::string& request) {
  VelmN_ctx* ctx = nullptr;
  try {
    ctx = new_VelmN_ctx(request);
  } catch (...) {
    ctx = nullptr;
  }
  if (!ctx) {
    SLOG(0, "Srv.0x%lx, eec_open_velmn_socket, Failed to create VelmN ctx '%s'\n",
         (unsigned long)(std::uintptr_t)this, request.c_str());
    return 0;
  }
  auto* ml = new VelmN_mem_local(ctx);
  {
    std::lock_guard<VelmN_tunnel_lock> g(ctx->tunnel_->lock());
    ctx->local_ = ml;
  }
  add_handle(ml, false);
  ml->add_ref();
  return reinterpret_cast<std::intptr_t>(static_cast<VelmN_socket*>(ml));
}

// ---- tunnels and acceptors ----------------------------------------------------------------------

int VelmN_Server_Base::new_VelmN_tunnel_ex_safe(const std::string& name, const VelmN_Peer_Address& ep,
                                                int timeout, VelmN_Disconnect_Notify notify,
                                                VelmN_tunnel** out) {
  if (out) *out = nullptr;
  std::string eps = velmn_format_endpoint(ep);
  try {
    int fd = velmn_connect_tcp(ep, timeout);
    auto* t = new VelmN_tunnel(fd, name, timeout, notify);
    SLOG(3, "new_VelmN_tunnel_ex_safe(%s,%s), succeed\n", eps.c_str(), name.c_str());
    int id = t->id();
    if (out) {
      t->add_ref();
      *out = t;
    }
    if (!add_handle_safe(t, true)) {
      if (out) {
        (*out)->release();
        *out = nullptr;
      }
      return -1;
    }
    return id;
  } catch (const Socket_Error& e) {
    SLOG(0, "Srv.0x%lx, new_VelmN_tunnel_ex_safe(%s,%s) exception '%s'\n",
         (unsigned long)(std::uintptr_t)this, eps.c_str(), name.c_str(), e.what());
    return -static_cast<int>(e.error());
  } catch (const ESL_Exception& e) {
    SLOG(0, "new_VelmN_tunnel_ex_safe(%s,%s), Exception: %s\n", eps.c_str(), name.c_str(), e.what());
    return -10057;
  }
}

int VelmN_Server_Base::new_VelmN_tunnel_acceptor_safe(std::uint16_t port, int max_tunnels,
                                                      std::uint16_t* bound_port) {
  try {
    t_ip_address bind(bind_address_);
    auto tcp = std::make_unique<WS_TCP>(port, bind_address_ ? &bind : nullptr);
    auto* a = new VelmN_tunnel_acceptor(std::move(tcp), max_tunnels, stats_, accept_timeout_);
    int id = a->id();
    if (bound_port) *bound_port = a->port();
    if (!add_handle_safe(a, false)) return -10057;
    return id;
  } catch (const Socket_Error& e) {
    return -static_cast<int>(e.error());
  } catch (const ESL_Exception& e) {
    SLOG(0, "new_VelmN_tunnel_acceptor_safe FAILED: '%s'\n", e.what());
    return -10057;
  }
}

int VelmN_Server_Base::new_VelmN_local_acceptor_safe(std::uint16_t port, std::uint16_t* bound_port) {
  try {
    t_ip_address bind(bind_address_);
    auto tcp = std::make_unique<WS_TCP>(port, bind_address_ ? &bind : nullptr);
    auto* a = new VelmN_tcp_local_acceptor(std::move(tcp));
    int id = a->id();
    if (bound_port) *bound_port = a->port();
    if (!add_handle_safe(a, false)) return -10057;
    return id;
  } catch (const Socket_Error& e) {
    return -static_cast<int>(e.error());
  } catch (const ESL_Exception& e) {
    SLOG(0, "new_VelmN_local_acceptor_safe FAILED: '%s'\n", e.what());
    return -10057;
  }
}

// ---- dump ---------------------------------------------------------------------------------------

void VelmN_Server_Base::dump() {
  std::printf("VelmN server: '%s', %d tunnels, %d TCP channels, %d in-memory channels\n",
              name().c_str(), stats_->tunnels.load(), stats_->tcp_handles.load() - stats_->tunnels.load(),
              stats_->mem_locals.load());
  std::printf("VelmN connections:\n");
  std::set<std::int32_t> listed, unlisted;
  for (auto it = id_map_.begin(); it != id_map_.end(); ++it) {
    const std::int32_t id = it.key();
    VelmN_handle* h = it.value();
    if (h->type() == VelmN_handle::T_TCP_Local || h->type() == VelmN_handle::T_Mem_Local) {
      if (!listed.count(id)) unlisted.insert(id);
    } else if (h->type() == VelmN_handle::T_Tunnel) {
      std::set<std::int32_t> now;
      static_cast<VelmN_tunnel*>(h)->dump(now);
      for (auto i : now) {
        listed.insert(i);
        unlisted.erase(i);
      }
    }
  }
  for (auto id : unlisted) std::printf("Garbage handle %d found\n", id);
  std::fflush(stdout);
}
