#include "velmnet/XRPC_LFTP_VelmN_Server.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <memory>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Errors.h"
#include "xrpc/XRPC_Async_Stream.h"

namespace {

ESL_Debug_Group* lftp_group() { return ESL_Singleton<__ESL_xrpc_tp_velmn_srv_debug_group>::instance(); }

#define LFLOG(level, ...)                                   \
  do {                                                      \
    ESL_Debug_Group* g_ = lftp_group();                     \
    if (g_->enabled(level)) g_->print(level, __VA_ARGS__);  \
  } while (0)

unsigned tag(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

std::string pool_id_text(const VelmN_Pool_Id& id) {
  return std::to_string(id.idx) + "." + std::to_string(id.handle_id);
}

// ---- event pool -----------------------------------------------------------------------------

VelmN_Socket_Event_Pool::VelmN_Socket_Event_Pool() {
  events_.reserve(16);
  ready_.reserve(16);
}

VelmN_Socket_Event_Pool::~VelmN_Socket_Event_Pool() {
  for (Record* r : events_) delete r;
}

void VelmN_Socket_Event_Pool::unqueue(Record* r) {
  if (!r->queued) return;
  auto it = std::find(ready_.begin(), ready_.end(), r);
  if (it != ready_.end()) ready_.erase(it);
  r->queued = false;
}

void VelmN_Socket_Event_Pool::requeue(Record* r) {
  if (((r->wanted | 4) & r->pending) == 0 || r->queued) return;
  ready_.push_back(r);
  r->queued = true;
  if (ready_.front() == r) cond_.notify_one();
}

void VelmN_Socket_Event_Pool::add_event(const VelmN_Pool_Id& id, std::uint32_t bits) {
  std::lock_guard<std::mutex> g(lock_);
  if (id.idx < 0 || static_cast<std::size_t>(id.idx) >= events_.size()) return;
  Record* r = events_[id.idx];
  if (!r) return;
  if (r->handle_id != id.handle_id) {
    LFLOG(1, "event_pool, invalid handle_id %d for idx %d (should be %d)\n", id.handle_id, id.idx,
          r->handle_id);
    return;
  }
  r->pending |= bits;
  requeue(r);
}

VelmN_Pool_Id VelmN_Socket_Event_Pool::register_handle(std::int32_t handle_id) {
  std::lock_guard<std::mutex> g(lock_);
  std::size_t idx = 0;
  while (idx < events_.size() && events_[idx]) ++idx;
  auto* r = new Record{static_cast<std::int32_t>(idx), handle_id};
  if (idx == events_.size())
    events_.push_back(r);
  else
    events_[idx] = r;
  return VelmN_Pool_Id{r->idx, handle_id};
}

void VelmN_Socket_Event_Pool::unregister_handle(const VelmN_Pool_Id& id) {
  std::lock_guard<std::mutex> g(lock_);
  if (id.idx < 0 || static_cast<std::size_t>(id.idx) >= events_.size() || !events_[id.idx]) {
    LFLOG(1, "Possible leak. No record for idx %d\n", id.idx);
    return;
  }
  Record* r = events_[id.idx];
  if (r->handle_id != id.handle_id) {
    LFLOG(1, "Possible leak. Invalid handle_id %x for idx %d (should be %x)\n", id.handle_id, id.idx,
          r->handle_id);
    return;
  }
  unqueue(r);
  events_[id.idx] = nullptr;
  delete r;
}

void VelmN_Socket_Event_Pool::set_wanted(const VelmN_Pool_Id& id, std::uint32_t bits) {
  std::lock_guard<std::mutex> g(lock_);
  bool ok = id.idx >= 0 && static_cast<std::size_t>(id.idx) < events_.size() && events_[id.idx];
  ESL_ASSERT_TEXT(ok, "events_[ctx.idx]");
  if (!ok) return;
  Record* r = events_[id.idx];
  ESL_ASSERT_TEXT(r->handle_id == id.handle_id, "events_[ctx.idx]->handle_id == ctx.handle_id");
  if (r->handle_id != id.handle_id) return;
  r->wanted = bits;
  requeue(r);
}

bool VelmN_Socket_Event_Pool::next_ready(VelmN_Pool_Id& id, std::uint32_t& mask) {
  std::lock_guard<std::mutex> g(lock_);
  for (;;) {
    if (ready_.empty()) return false;
    Record* r = ready_.front();
    ready_.erase(ready_.begin());
    r->queued = false;
    mask = (r->wanted | 4) & r->pending;
    r->pending &= ~mask;
    if (mask) {
      id = VelmN_Pool_Id{r->idx, r->handle_id};
      return true;
    }
  }
}

void VelmN_Socket_Event_Pool::wait(const ESL_LF_Thread_Pool_Manager* server) {
  std::unique_lock<std::mutex> l(lock_);
  if (ready_.empty() && !server->stop_requested()) cond_.wait(l);
}

void VelmN_Socket_Event_Pool::wake() {
  std::lock_guard<std::mutex> g(lock_);
  cond_.notify_one();
}

std::size_t VelmN_Socket_Event_Pool::size() {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [](Record* r) { return r; }));
}

// ---- client ---------------------------------------------------------------------------------

velmn_lftp_event_handler::~velmn_lftp_event_handler() {
  ESL_ASSERT_TEXT(ref_count_.load() == 0, "!ESL_MD::atomic_get(&ref_count_)");
}

namespace {

struct Socket_Holder {
  VelmN_socket* s = nullptr;
  ~Socket_Holder() {
    if (s) s->destroy();
  }
};

class velmn_lftp_xrpc_client final : public velmn_lftp_event_handler,
                                     public XRPC_Async_IO,
                                     public XRPC_Async_Stream_Allocator {
 public:
  velmn_lftp_xrpc_client(const VelmN_Pool_Id& id, VelmN_socket* socket,
                         const std::vector<const XRPC_Module_Def*>& modules, std::uint32_t context)
      : velmn_lftp_event_handler(id), stream_(this, this), context_(context) {
    socket_.s = socket;
    handle_ = socket->id();
    for (const XRPC_Module_Def* d : modules) dispatcher_.register_module(d);
    stream_.alloc_chunk(2000);
  }
  ~velmn_lftp_xrpc_client() override = default;

  std::int32_t handle_input() override {
    LFLOG(4, "%d, handle_input()\n", handle_);
    int r = stream_.read_record();
    if (r < 0) LFLOG(3, "%d, handle_input() error %d (%s)\n", handle_, -r, velmn_error_name(r));
    return r;
  }
  std::int32_t handle_output() override {
    LFLOG(4, "%d, handle_output()\n", handle_);
    int r = stream_.write_record();
    if (r < 0) LFLOG(3, "%d, handle_output() error %d (%s)\n", handle_, -r, velmn_error_name(r));
    return r;
  }
  std::int32_t process_message() override {
    LFLOG(4, "%d, process_message()\n", handle_);
    try {
      if (t_xrpc_upcall_context* c = xrpc_upcall_context()) {
        c->kind = XRPC_UPCALL_CHANNEL;
        c->channel_id = handle_;
        c->server_value = context_;
      }
      dispatcher_.dispatch(&stream_);
      if (stream_.is_writing()) return 1;
      stream_.restart();
      return 0;
    } catch (const Socket_Error& e) {
      LFLOG(2, "%d, process_message() exception %s\n", handle_, e.what());
    } catch (...) {
      LFLOG(0, "%d, unexpected exception\n", handle_);
    }
    socket_.s->close();
    return -1;
  }
  bool has_input() override { return socket_.s->has_input(); }

  // XRPC_Async_IO
  int read(void* buffer, int n) override {
    LFLOG(4, "%d, read(0x%08x, %u)\n", handle_, tag(buffer), unsigned(n));
    int r = socket_.s->recv_nonblocking(buffer, static_cast<std::uint32_t>(n));
    return r == 0 ? XRPC_ASYNC_AGAIN : r;
  }
  int write(const void* buffer, int n) override {
    LFLOG(4, "%d, write(0x%08x, %u)\n", handle_, tag(buffer), unsigned(n));
    int r = socket_.s->send_nonblocking(buffer, static_cast<std::uint32_t>(n));
    return r == 0 ? XRPC_ASYNC_AGAIN : r;
  }
  // XRPC_Async_Stream_Allocator
  void* alloc(std::size_t n) override {
    std::size_t total = mem_size_ + n;
    if (total > velmn_lftp_srv_impl::MAX_CLIENT_MEMORY) {
      LFLOG(1, "%d, too much memory requested %u (%u)\n", handle_, unsigned(total),
            unsigned(velmn_lftp_srv_impl::MAX_CLIENT_MEMORY));
      return nullptr;
    }
    void* p = std::malloc(n);
    if (p) mem_size_ += n;
    LFLOG(4, "%d, alloc %u -> 0x%08x\n", handle_, unsigned(n), tag(p));
    return p;
  }
  void free(void* block, std::size_t n) override {
    LFLOG(4, "%d, free(0x%08x, %u)\n", handle_, tag(block), unsigned(n));
    ESL_ASSERT_TEXT(mem_size_ >= n, "mem_size_ >= size");
    mem_size_ -= std::min(mem_size_, n);
    std::free(block);
  }
  void release() override {}

 private:
  Socket_Holder socket_;  // destroyed last: the stream and dispatcher go first
  XRPC_Async_Stream stream_;
  XRPC_Server_Dispatcher dispatcher_;
  std::size_t mem_size_ = 0;
  std::uint32_t context_;
  std::int32_t handle_ = -1;
};

}  // namespace

// ---- server ---------------------------------------------------------------------------------

XRPC_LFTP_VelmN_Server* XRPC_LFTP_VelmN_Server::create(unsigned threads, unsigned max_connections,
                                                       const XRPC_Module_Def* def, ...) {
  std::vector<const XRPC_Module_Def*> defs;
  va_list ap;
  va_start(ap, def);
  for (const XRPC_Module_Def* d = def; d; d = va_arg(ap, const XRPC_Module_Def*)) defs.push_back(d);
  va_end(ap);
  return create_list(threads, max_connections, 0, defs);
}

XRPC_LFTP_VelmN_Server* XRPC_LFTP_VelmN_Server::create_list(
    unsigned threads, unsigned max_connections, std::uint32_t context_value,
    const std::vector<const XRPC_Module_Def*>& defs) {
  return new velmn_lftp_srv_impl(threads, max_connections, context_value, defs);
}

velmn_lftp_srv_impl::velmn_lftp_srv_impl(unsigned threads, unsigned max_connections,
                                         std::uint32_t context_value,
                                         const std::vector<const XRPC_Module_Def*>& defs)
    : ESL_LF_Thread_Pool_Manager(threads), map_(max_connections + 1), context_value_(context_value) {
  modules_.reserve(16);
  LFLOG(2, "0x%08x, threads: %u, max_conn: %u\n", tag(this), threads, max_connections);
  for (const XRPC_Module_Def* d : defs) modules_.push_back(d);
  start();
}

velmn_lftp_srv_impl::~velmn_lftp_srv_impl() {
  LFLOG(3, "0x%08x, stopping threads\n", tag(this));
  stop();
  LFLOG(3, " |- done\n");
  std::vector<velmn_lftp_event_handler*> clients;
  {
    ESL_Guard g(lock_);
    adopt_pending();
    for (auto it = map_.begin(); it != map_.end(); ++it) {
      events_.unregister_handle(it.value()->pool_id());
      clients.push_back(it.value());
    }
    map_.clear();
    clients_ = 0;
  }
  for (velmn_lftp_event_handler* h : clients) h->release();
}

void velmn_lftp_srv_impl::add_module_def(const XRPC_Module_Def* def) {
  std::lock_guard<std::mutex> g(modules_lock_);
  modules_.push_back(def);
}

std::size_t velmn_lftp_srv_impl::client_count() {
  ESL_Guard g(lock_);
  std::lock_guard<std::mutex> p(pending_lock_);
  return clients_ + pending_.size();
}

// Runs on the tunnel thread, possibly under the tunnel's lock: it takes neither the server lock
// (a worker holds that while it writes into a channel, which takes the tunnel's lock) nor calls
// into a channel. The leader adopts the client before it serves the client's first event.
void velmn_lftp_srv_impl::add_session(VelmN_socket* socket) {
  std::int32_t handle_id = socket->id();
  VelmN_Pool_Id id = events_.register_handle(handle_id);
  velmn_lftp_xrpc_client* c;
  try {
    std::vector<const XRPC_Module_Def*> modules;
    {
      std::lock_guard<std::mutex> g(modules_lock_);
      modules = modules_;
    }
    c = new velmn_lftp_xrpc_client(id, socket, modules, context_value_);
  } catch (...) {
    events_.unregister_handle(id);
    throw;
  }
  {
    std::lock_guard<std::mutex> g(pending_lock_);
    pending_.push_back({handle_id, c});
  }
  socket->set_event_pool(id, &events_);
  events_.set_wanted(id, 1);
  if (socket->has_input()) events_.add_event(id, 1);
}

void velmn_lftp_srv_impl::adopt_pending() {
  std::vector<std::pair<std::int32_t, velmn_lftp_event_handler*>> p;
  {
    std::lock_guard<std::mutex> g(pending_lock_);
    p.swap(pending_);
  }
  for (auto& [handle_id, h] : p) add_client(h, handle_id);
}

void velmn_lftp_srv_impl::add_client(velmn_lftp_event_handler* h, std::int32_t handle_id) {
  ++clients_;
  if (auto* n = map_.find(handle_id)) n->value = h;
  else map_.insert(handle_id, h);
}

void velmn_lftp_srv_impl::remove_client(velmn_lftp_event_handler* h, std::int32_t handle_id) {
  events_.unregister_handle(h->pool_id());
  h->add_ref();
  auto* n = map_.find(handle_id);
  if (n && n->value == h) {
    map_.erase(handle_id);
    --clients_;
    h->release();
  }
  ESL_Reverse_Guard rg(lock_);
  h->release();
}

std::int32_t velmn_lftp_srv_impl::handle_events(unsigned) {
  LFLOG(3, "enter handle_events()\n");
  ESL_Guard g(lock_);
  while (!stop_requested()) {
    VelmN_Pool_Id id;
    std::uint32_t mask = 0;
    while (events_.next_ready(id, mask)) {
      auto* n = map_.find(id.handle_id);
      if (!n) {
        adopt_pending();
        n = map_.find(id.handle_id);
      }
      ESL_ASSERT_TEXT(n, "h");
      if (!n) continue;
      velmn_lftp_event_handler* h = n->value;
      if (mask & 4) {
        // The channel has closed. What arrived before the close is still read: a request that
        // came whole (a one-way call whose sender hung up right behind it) is served, and the
        // close is taken up again once it has run. A busy client, or one with nothing left to
        // read, goes at once.
        if (h->state() == velmn_lftp_event_handler::S_BUSY || !h->has_input()) {
          h->set_state(velmn_lftp_event_handler::S_DEAD);
          remove_client(h, id.handle_id);
          continue;
        }
        h->set_closed();
        mask |= 1;
      }
      ESL_ASSERT_TEXT(h->state() != velmn_lftp_event_handler::S_BUSY, "!is_busy(h->state())");
      if (mask & 1) {
        std::int32_t r;
        try {
          r = h->handle_input();
        } catch (const ESL_Exception& e) {
          // A request beyond the client's memory limit or a malformed record: drop the client.
          LFLOG(1, "%s, input failed, '%s'\n", pool_id_text(id).c_str(), e.what());
          r = -1;
        }
        // A closed channel that holds only part of a request has nothing more to give.
        if (r < 0 || (r > 0 && h->closed())) {
          if (h->closed()) h->set_state(velmn_lftp_event_handler::S_DEAD);
          remove_client(h, id.handle_id);
          continue;
        }
        if (r == 0) {
          h->set_state(velmn_lftp_event_handler::S_BUSY);
          h->add_ref();
          events_.set_wanted(id, 0);
          promote_new_leader();
          {
            ESL_Reverse_Guard rg(lock_);
            process_message(h);
          }
          return 0;
        }
      }
      if (mask & 2) {
        std::int32_t r = h->handle_output();
        if (r < 0)
          remove_client(h, id.handle_id);
        else if (r == 0)
          events_.set_wanted(id, 1);
      }
    }
    {
      ESL_Reverse_Guard rg(lock_);
      events_.wait(this);
    }
    LFLOG(4, "wait returned\n");
  }
  LFLOG(3, "stop_requested(), exiting...\n");
  return -1;
}

void velmn_lftp_srv_impl::process_message(velmn_lftp_event_handler* h) {
  LFLOG(4, "process_message(%s, 0x%08x)\n", pool_id_text(h->pool_id()).c_str(), tag(h));
  std::int32_t r = h->process_message();
  {
    ESL_Guard g(lock_);
    switch (h->state()) {
      case velmn_lftp_event_handler::S_BUSY:
        if (r > 0) r = h->handle_output();
        if (r < 0) {
          // The request failed or its reply cannot be written: the stream is left mid-record
          // and the channel is of no more use.
          h->set_state(velmn_lftp_event_handler::S_DEAD);
          remove_client(h, h->pool_id().handle_id);
          break;
        }
        h->set_state(velmn_lftp_event_handler::S_IDLE);
        if (h->has_input()) events_.add_event(h->pool_id(), 1);
        if (h->closed()) events_.add_event(h->pool_id(), 4);
        events_.set_wanted(h->pool_id(), r == 0 ? 1 : 2);
        break;
      case velmn_lftp_event_handler::S_DEAD:
        LFLOG(3, "S_DEAD during process_message()\n");
        break;
      default:
        ESL_ASSERT_TEXT(false, "S_IDLE in process_message");
        break;
    }
  }
  h->release();
}
