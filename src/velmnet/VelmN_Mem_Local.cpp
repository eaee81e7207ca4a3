#include "velmnet/VelmN_Mem_Local.h"

#include <algorithm>
#include <cstring>

#include "esl/ESL_Assert.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Server_Base.h"
#include "velmnet/VelmN_Tunnel.h"

#define MLOG(level, ...) VELMN_LOG(velmn_dbg_ml(), level, __VA_ARGS__)

std::atomic<std::uint32_t> BufferSize{250000};

namespace {
[[noreturn]] void throw_gone() { velmn_throw_socket_error(10057, "%s", velmn_error_name(10057)); }

// Holds a reference on a tunnel's handle while the end calls into it without its own lock.
struct Tunnel_Ref {
  explicit Tunnel_Ref(VelmN_tunnel* t) : t_(t) { t_->add_ref(); }
  ~Tunnel_Ref() { t_->release(); }
  VelmN_tunnel* t_;
};
}  // namespace

VelmN_mem_local::VelmN_mem_local(VelmN_ctx* ctx) : VelmN_handle(T_Mem_Local) {
  channel_ctx_ = ctx;
}

VelmN_mem_local::~VelmN_mem_local() {
  MLOG(4, "M.%d, ~VelmN_mem_local\n", VelmN_handle::id());
  close();
}

void VelmN_mem_local::set_ctx(VelmN_ctx* ctx) {
  Lock l(lock_);
  channel_ctx_ = ctx;
}

void VelmN_mem_local::notify(std::uint32_t bits, bool all) {
  // `all` (the end goes away) wakes every waiting thread whatever wake-up is on its way.
  if (wake_due(bits) || (all && waiters_ > 0)) cond_.notify_all();
}

bool VelmN_mem_local::wake_due(std::uint32_t bits) {
  if (event_pool_) {
    event_pool_->add_event(pool_id_, bits);
    return false;
  }
  if (waiters_ == 0 || signalled_) return false;
  // Every waiting thread is woken and checks its own state; until one of them waits again,
  // further deliveries need no wake-up of their own.
  signalled_ = true;
  return true;
}

// The tunnel calls in with its lock held, and a channel end is unlinked only under that lock,
// so the end outlives the wake-up given after its own lock is released.
void VelmN_mem_local::unlock_and_wake(Lock& l, bool wake) {
  l.unlock();
  if (wake) cond_.notify_all();
}

int VelmN_mem_local::deliver(std::uint32_t, const void* data, std::uint32_t length) {
  MLOG(3, "M.%d, deliver(%lx, %u)\n", VelmN_handle::id(), (unsigned long)(std::uintptr_t)data, length);
  Lock l(lock_);
  if (!channel_ctx_) return -10057;
  if (channel_ctx_->down.append(data, length) < 0) return -10057;
  unlock_and_wake(l, wake_due(1));
  return static_cast<int>(length);
}

int VelmN_mem_local::deliver_quietly(std::uint32_t, const void* data, std::uint32_t length) {
  Lock l(lock_);
  if (!channel_ctx_) return -10057;
  if (channel_ctx_->down.append(data, length) < 0) return -10057;
  wake_due_ = true;
  return static_cast<int>(length);
}

void VelmN_mem_local::wake_reader() {
  Lock l(lock_);
  if (!wake_due_) return;
  wake_due_ = false;
  unlock_and_wake(l, wake_due(1));
}

void VelmN_mem_local::hold_input() {
  Lock l(lock_);
  ESL_ASSERT_TEXT(channel_ctx_ != nullptr, "channel_ctx()");
  held_ = true;
  MLOG(3, "M.%d, +H\n", VelmN_handle::id());
}

void VelmN_mem_local::unhold_input() {
  Lock l(lock_);
  unlock_and_wake(l, unhold_locked());
}

bool VelmN_mem_local::unhold_input_quietly() {
  Lock l(lock_);
  return unhold_locked();
}

void VelmN_mem_local::wake_senders() { cond_.notify_all(); }

bool VelmN_mem_local::wait_over(bool sending) {
  Lock l(lock_);
  if (!channel_ctx_) return true;
  return sending ? !held_ : !channel_ctx_->down.empty();
}

bool VelmN_mem_local::user_waits() {
  Lock l(lock_);
  return waiters_ > 0;
}

int VelmN_mem_local::assist_tunnel(Lock& l, bool sending) {
  VelmN_ctx* ctx = channel_ctx_;
  // The tunnel outlives its channel contexts: its hint is read without a reference.
  if (event_pool_ || !ctx->tunnel_ || ctx->tunnel_->many_channels_busy()) return 0;
  std::uint32_t cid = ctx->id;
  bool assisted;
  {
    Tunnel_Ref ref(ctx->tunnel_);
    l.unlock();
    assisted = ref.t_->assist_input(this, cid, sending);
  }  // as in deliver_to_tunnel: the reference goes before our lock is taken again
  l.lock();
  if (!channel_ctx_) return -1;
  return assisted ? 1 : 0;
}

bool VelmN_mem_local::unhold_locked() {
  if (!held_) return false;
  held_ = false;
  VelmN_ctx* ctx = channel_ctx_;
  if (ctx && ctx->up && !ctx->up->empty()) {
    for (;;) {
      const unsigned char* data;
      std::uint32_t n;
      ctx->up->front(data, n);
      int r = ctx->tunnel_->deliver(ctx->id, data, n);
      if (r < 0) {
        MLOG(2, "M.%d, unhold_input, deliver failed with '%s' (%d)\n", VelmN_handle::id(),
             velmn_error_name(r), r);
        break;
      }
      ctx->up->consume(static_cast<std::uint32_t>(r));
      ctx->up_total += static_cast<std::uint32_t>(r);
      if (static_cast<std::uint32_t>(r) < n || ctx->up->empty()) break;
    }
    if (!ctx->up->empty()) held_ = true;
  }
  MLOG(3, "M.%d, -H\n", VelmN_handle::id());
  return wake_due(2);
}

void VelmN_mem_local::unlink(std::uint32_t) {
  MLOG(3, "M.%d, unlink\n", VelmN_handle::id());
  {
    Lock l(lock_);
    if (VelmN_ctx* ctx = channel_ctx_) ctx->down.read_all(leftover_);
    channel_ctx_ = nullptr;
    notify(4, true);
  }
  close();
}

bool VelmN_mem_local::get_info(channel_info& out) {
  Lock l(lock_);
  if (!channel_ctx_) return false;
  out.status = channel_ctx_->status;
  out.remote_id = channel_ctx_->remote_id;
  out.tunnel_ = channel_ctx_->tunnel_;
  return true;
}

void VelmN_mem_local::move_local_window(Lock& l, std::uint32_t bytes) {
  MLOG(3, "M.%d, move_local_window %u\n", VelmN_handle::id(), bytes);
  consumed_ += bytes;
  if (consumed_ <= 2048) return;
  VelmN_ctx* ctx = channel_ctx_;
  std::uint32_t amount = consumed_;
  consumed_ = 0;
  std::uint32_t cid = ctx->id;
  {
    Tunnel_Ref ref(ctx->tunnel_);
    l.unlock();
    ref.t_->window(cid, amount);
  }  // as in deliver_to_tunnel: the reference goes before our lock is taken again
  l.lock();
  if (!channel_ctx_) MLOG(2, "M.%d, move_local_window, ctx == 0\n", VelmN_handle::id());
}

std::uint32_t VelmN_mem_local::take_leftover(void* buffer, std::uint32_t size) {
  const std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(leftover_.size()));
  std::memcpy(buffer, leftover_.data(), n);
  leftover_.erase(0, n);
  return n;
}

std::uint32_t VelmN_mem_local::take_down(void* buffer, std::uint32_t size) {
  return channel_ctx_->down.read(buffer, size);
}

int VelmN_mem_local::recv_nonblocking(void* buffer, std::uint32_t size) {
  MLOG(3, "M.%d, recv_nonblocking(%lx, %u)\n", VelmN_handle::id(), (unsigned long)(std::uintptr_t)buffer, size);
  Lock l(lock_);
  if (!channel_ctx_) {
    if (!leftover_.empty() && size > 0) return static_cast<int>(take_leftover(buffer, size));
    MLOG(2, "M.%d, recv_nonblocking#1, Exception, ctx == 0\n", VelmN_handle::id());
    return -10057;
  }
  if (channel_ctx_->down.empty()) return -11;
  std::uint32_t n = take_down(buffer, size);
  channel_ctx_->down_total += n;
  // The bytes are the caller's once taken: a channel closed during the window report gives
  // them all the same, and the next call reports the close.
  move_local_window(l, n);
  return static_cast<int>(n);
}

std::uint32_t VelmN_mem_local::recv(void* buffer, std::uint32_t size) {
  MLOG(3, "M.%d, recv(%lx, %u)\n", VelmN_handle::id(), (unsigned long)(std::uintptr_t)buffer, size);
  Lock l(lock_);
  if (!channel_ctx_) {
    if (!leftover_.empty() && size > 0) return take_leftover(buffer, size);
    MLOG(2, "M.%d, recv#1, Exception, ctx == 0\n", VelmN_handle::id());
    throw_gone();
  }
  // While nobody else reads the tunnel, this thread reads it itself; else it waits to be woken.
  bool assist = true;
  while (channel_ctx_->down.empty()) {
    if (assist) {
      int a = assist_tunnel(l, false);
      if (a < 0) throw_gone();
      if (a == 0) assist = false;
      continue;
    }
    assist = true;
    MLOG(3, "M.%d, recv wait\n", VelmN_handle::id());
    ++waiters_;
    signalled_ = false;
    cond_.wait(l);
    --waiters_;
    if (!channel_ctx_) {
      if (!leftover_.empty() && size > 0) return take_leftover(buffer, size);
      MLOG(2, "M.%d, recv#2, Exception, ctx == 0\n", VelmN_handle::id());
      throw_gone();
    }
    MLOG(3, "M.%d, recv wait returned, %d\n", VelmN_handle::id(), int(channel_ctx_->down.size()));
  }
  std::uint32_t n = take_down(buffer, size);
  channel_ctx_->down_total += n;
  move_local_window(l, n);  // as in recv_nonblocking: taken bytes are given even if it closed
  return n;
}

void VelmN_mem_local::recv_exact(void* buffer, std::uint32_t size) {
  MLOG(3, "M.%d, recv_exact(%lx, %u)\n", VelmN_handle::id(), (unsigned long)(std::uintptr_t)buffer, size);
  ESL_ASSERT_TEXT(!event_pool_, "!event_pool_");
  unsigned char* p = static_cast<unsigned char*>(buffer);
  while (size) {
    std::uint32_t n = recv(p, size);
    p += n;
    size -= n;
  }
}

int VelmN_mem_local::deliver_to_tunnel(Lock& l, const void* bytes, std::uint32_t length, bool& gone) {
  VelmN_ctx* ctx = channel_ctx_;
  std::uint32_t cid = ctx->id;
  int r;
  {
    Tunnel_Ref ref(ctx->tunnel_);
    l.unlock();
    r = ref.t_->deliver(cid, bytes, length);
    // The reference may be the tunnel's last: it goes before our lock is taken again, since
    // the tunnel's destructor takes the tunnel lock (tunnel lock before a local end's lock).
  }
  l.lock();
  gone = channel_ctx_ == nullptr;
  return r;
}

int VelmN_mem_local::send_nonblocking(const void* bytes, std::uint32_t length) {
  MLOG(3, "M.%d, send_nonblocking(%lx, %u)\n", VelmN_handle::id(), (unsigned long)(std::uintptr_t)bytes, length);
  Lock l(lock_);
  if (!channel_ctx_) {
    MLOG(2, "M.%d, send_nonblocking#1, Exception, ctx == 0\n", VelmN_handle::id());
    return -10057;
  }
  ESL_ASSERT_TEXT(channel_ctx_->tunnel_ != nullptr, "channel_ctx()->tunnel_");
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  int done = 0;
  while (length > 0) {
    VelmN_ctx* ctx = channel_ctx_;
    if (ctx->up && (!ctx->up->empty() || held_)) {
      if (std::uint64_t(ctx->up->size()) + length < BufferSize.load()) {
        if (ctx->up->append(p, length) < 0) return done;
        return done + static_cast<int>(length);
      }
      if (ctx->rule == BR_BUFFER_OR_DISCONNECT) {
        MLOG(1, "M.%d, send nonblocking reached buffer limit (%d). Channel should be closed\n",
             VelmN_handle::id(), int(ctx->up->size()));
        return -10057;
      }
      return done;
    }
    if (held_) return done;
    held_ = true;
    bool gone;
    int r = deliver_to_tunnel(l, p, length, gone);
    // Bytes the tunnel took count as sent, also when the channel closed meanwhile (the peer
    // may have read them and hung up already); the next call reports the close.
    if (gone) {
      MLOG(2, "M.%d, send_nonblocking#3, Exception, ctx == 0\n", VelmN_handle::id());
      done += std::max(r, 0);
      return done > 0 ? done : -10057;
    }
    if (r < 0) {
      MLOG(3, "M.%d, send_nonblocking, Exception, len < 0\n", VelmN_handle::id());
      return done > 0 ? done : r;
    }
    if (static_cast<std::uint32_t>(r) == length)
      held_ = false;
    else
      MLOG(3, "M.%d, ?H\n", VelmN_handle::id());
    done += r;
    channel_ctx_->up_total += static_cast<std::uint32_t>(r);
    p += r;
    length -= static_cast<std::uint32_t>(r);
  }
  return done;
}

void VelmN_mem_local::send(const void* bytes, std::uint32_t length) {
  MLOG(3, "M.%d, send(%lx, %u)\n", VelmN_handle::id(), (unsigned long)(std::uintptr_t)bytes, length);
  Lock l(lock_);
  if (!channel_ctx_) {
    MLOG(2, "M.%d, send#1, Exception, ctx == 0\n", VelmN_handle::id());
    throw_gone();
  }
  ESL_ASSERT_TEXT(channel_ctx_->tunnel_ != nullptr, "channel_ctx()->tunnel_");
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    VelmN_ctx* ctx = channel_ctx_;
    if (ctx->up && (!ctx->up->empty() || held_)) {
      if (std::uint64_t(ctx->up->size()) + length < BufferSize.load()) {
        if (ctx->up->append(p, length) < 0) throw_gone();
        return;
      }
      if (ctx->rule == BR_BUFFER_OR_DISCONNECT) {
        MLOG(1, "M.%d, send reached buffer limit (%d). Channel should be closed\n",
             VelmN_handle::id(), int(ctx->up->size()));
        throw_gone();
      }
      held_ = true;
    }
    bool assist = true;
    while (held_) {
      if (assist) {
        int a = assist_tunnel(l, true);
        if (a < 0) throw_gone();
        if (a == 0) assist = false;
        continue;
      }
      assist = true;
      MLOG(3, "M.%d, send wait\n", VelmN_handle::id());
      ++waiters_;
      signalled_ = false;
      cond_.wait(l);
      --waiters_;
      if (!channel_ctx_) {
        MLOG(2, "M.%d, send#2, Exception, ctx == 0\n", VelmN_handle::id());
        throw_gone();
      }
      MLOG(3, "M.%d, send wait returned, hold=%s\n", VelmN_handle::id(), held_ ? "true" : "false");
    }
    if (channel_ctx_->up && !channel_ctx_->up->empty()) continue;
    held_ = true;
    bool gone;
    int r = deliver_to_tunnel(l, p, length, gone);
    if (gone) {
      MLOG(2, "M.%d, send#3, Exception, ctx == 0\n", VelmN_handle::id());
      throw_gone();
    }
    if (r < 0) {
      MLOG(3, "M.%d, send, Exception, len < 0\n", VelmN_handle::id());
      velmn_throw_socket_error(10057, "%s", velmn_error_name(r));
    }
    if (static_cast<std::uint32_t>(r) == length)
      held_ = false;
    else
      MLOG(3, "M.%d, ?H\n", VelmN_handle::id());
    channel_ctx_->up_total += static_cast<std::uint32_t>(r);
    p += r;
    length -= static_cast<std::uint32_t>(r);
  }
}

void VelmN_mem_local::close() {
  MLOG(3, "M.%d, close\n", VelmN_handle::id());
  Lock l(lock_);
  if (closing_) return;
  if (VelmN_ctx* ctx = channel_ctx_) {
    closing_ = true;
    std::uint32_t cid = ctx->id;
    {
      Tunnel_Ref ref(ctx->tunnel_);
      l.unlock();
      ref.t_->unlink(cid);
    }  // as in deliver_to_tunnel: the reference goes before our lock is taken again
    l.lock();
    channel_ctx_ = nullptr;
    notify(4, true);
    closing_ = false;
  }
  VelmN_Server_Base* s = server();
  if (s) {
    set_server(nullptr);
    l.unlock();
    s->close_handle_safe(VelmN_handle::id());
  }
}

void VelmN_mem_local::destroy() {
  MLOG(3, "M.%d, destroy\n", VelmN_handle::id());
  close();
  {
    Lock l(lock_);
    event_pool_ = nullptr;
  }
  release();
}

void VelmN_mem_local::set_event_pool(const VelmN_Pool_Id& id, VelmN_Socket_Event_Pool_Base* pool) {
  Lock l(lock_);
  pool_id_ = id;
  event_pool_ = pool;
  // A channel that closed before the pool was attached reported its close to nobody: the pool
  // hears of it now (its user looks for bytes already delivered itself).
  if (pool && !channel_ctx_) pool->add_event(id, 4);
}

std::string VelmN_mem_local::name() {
  Lock l(lock_);
  return std::to_string(pool_id_.idx);
}

bool VelmN_mem_local::has_input() {
  Lock l(lock_);
  return (channel_ctx_ && !channel_ctx_->down.empty()) || !leftover_.empty();
}

bool VelmN_mem_local::output_pending() {
  Lock l(lock_);
  return channel_ctx_ && channel_ctx_->up && !channel_ctx_->up->empty();
}

bool VelmN_mem_local::output_congested() {
  Lock l(lock_);
  if (!channel_ctx_) return true;
  if (!channel_ctx_->up) return BufferSize.load() < 2;
  return channel_ctx_->up->size() >= BufferSize.load() / 2;
}
