#include "velmnet/VelmN_TCP_Local.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "esl/ESL_Assert.h"
#include "velmnet/Handle_Set.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/VelmN_Mem_Local.h"
#include "velmnet/VelmN_Server_Base.h"
#include "velmnet/VelmN_Tunnel.h"

#define LLOG(level, ...) VELMN_LOG(velmn_dbg_tl(), level, __VA_ARGS__)

namespace {
VelmN_Peer_Address to_peer(const t_ip_endpoint& ep) {
  VelmN_Peer_Address a;
  a.address = ep.addr.is_v4() ? ep.addr.v4() : 0;
  a.port = ep.port;
  return a;
}
bool same(const VelmN_Peer_Address& a, const VelmN_Peer_Address& b) {
  return a.address == b.address && a.port == b.port;
}
constexpr unsigned char kTerminator[] = {'#', '#', '#', '\t'};
}  // namespace

VelmN_tcp_local::VelmN_tcp_local(int fd, VelmN_ctx* ctx, const std::string& name)
    : VelmN_socket_handle(T_TCP_Local, fd, name.empty()), state_(name.empty() ? waiting_header : bound) {
  name_ = name;
  channel_ctx_ = ctx;
  conn_ = std::make_unique<WS_TCP>(fd);
  int one = 1;
  ::ioctl(fd, FIONBIO, &one);
}

VelmN_tcp_local::~VelmN_tcp_local() { LLOG(4, "L.%d, ~VelmN_tcp_local\n", id()); }

int VelmN_tcp_local::read_socket(void* buffer, std::uint32_t size) {
  ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -10057;
  std::uint32_t code = ws_last_error();
  if (code == WSAEWOULDBLOCK || code == WSAEINTR) return 0;
  return -static_cast<int>(code);
}

int VelmN_tcp_local::write_socket(const void* data, std::uint32_t length) {
  ssize_t n = ::send(fd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) {
    if (channel_ctx_) channel_ctx_->down_total += static_cast<std::uint32_t>(n);
    return static_cast<int>(n);
  }
  std::uint32_t code = ws_last_error();
  if (code == WSAEWOULDBLOCK || code == WSAEINTR) return 0;
  return -static_cast<int>(code);
}

// Output readiness is reported once per arming: a writer left with bytes asks for it again.
void VelmN_tcp_local::want_output() {
  if (VelmN_Server_Base* s = server()) s->add_event(fd_, OUTPUT_MASK);
}

int VelmN_tcp_local::handle_connect() {
  conn_->read_peer_info();
  return 0;
}

int VelmN_tcp_local::handle_input(std::uint32_t*, int) {
  LLOG(4, "LC.%d handle_input()\n", id());
  if (draining_) {
    // The channel is gone: what the program still sends has nowhere to go.
    unsigned char scrap[4096];
    int n;
    while ((n = read_socket(scrap, sizeof scrap)) > 0) {
    }
    return n < 0 ? n : 1;
  }
  if (state_ == bound && !channel_ctx_) return -10057;
  int r = 0;
  if (in_fill_ < VELMN_TCP_LOCAL_BUFFER) {
    r = read_socket(in_buf_ + in_fill_, VELMN_TCP_LOCAL_BUFFER - in_fill_);
    if (r < 0) return r;
    in_fill_ += static_cast<std::uint32_t>(r);
  }
  if (state_ == waiting_header) {
    int h = take_channel_header();
    if (h == 0 && in_fill_ == VELMN_TCP_LOCAL_BUFFER) {
      // No header can end beyond the buffer: the connection would wait (and be polled) for ever.
      LLOG(1, "L.%d, no channel header in the first %u bytes\n", id(), in_fill_);
      return -10057;
    }
    if (h == 0) return 1;
    if (h < 0) return -10057;
    state_ = bound;
  }
  ESL_ASSERT_TEXT(channel_ctx_ != nullptr, "channel_ctx()");
  VelmN_ctx* ctx = channel_ctx_;
  if (!ctx) return -10057;
  if (in_fill_ > 0) {
    if (ctx->up && !ctx->up->empty()) {
      if (std::uint64_t(ctx->up->size()) + in_fill_ < BufferSize.load()) {
        int n = ctx->up->append(in_buf_, in_fill_);
        if (n > 0) {
          std::memmove(in_buf_, in_buf_ + n, in_fill_ - static_cast<std::uint32_t>(n));
          in_fill_ -= static_cast<std::uint32_t>(n);
        }
      } else if (ctx->rule == BR_BUFFER_OR_DISCONNECT) {
        LLOG(1, "L.%d, handle_input, reached buffer limit (%d). Channel will be closed\n", id(),
             int(ctx->up->size()));
        overflowed_ = true;
        return -10057;
      }
    } else {
      r = ctx->tunnel_->deliver(ctx->id, in_buf_, in_fill_);
      if (r < 0) return r;
      // The tunnel may have lost the channel meanwhile.
      ctx = channel_ctx_;
      if (!ctx) return -10057;
      ctx->up_total += static_cast<std::uint32_t>(r);
      std::uint32_t rest = in_fill_ - static_cast<std::uint32_t>(r);
      if (rest && ctx->up) {
        int n = ctx->up->append(in_buf_ + r, rest);
        if (n > 0) {
          r += n;
          rest -= static_cast<std::uint32_t>(n);
        }
      }
      if (rest) std::memmove(in_buf_, in_buf_ + r, rest);
      in_fill_ = rest;
    }
  }
  if (in_fill_ == VELMN_TCP_LOCAL_BUFFER && server()) server()->remove_event(fd_, INPUT_MASK);
  return r;
}

int VelmN_tcp_local::take_channel_header() {
  if (in_fill_ < 8) return 0;
  const unsigned char* end = in_buf_ + in_fill_;
  const unsigned char* found = std::search(static_cast<const unsigned char*>(in_buf_ + 4), end, kTerminator, kTerminator + 4);
  if (found == end) return 0;
  std::string request(reinterpret_cast<const char*>(in_buf_ + 4), found - (in_buf_ + 4));
  VelmN_Server_Base* s = server();
  VelmN_ctx* ctx = s ? s->new_VelmN_tcp_local_came(request, this) : nullptr;
  if (!ctx) return -1;
  channel_ctx_ = ctx;
  std::uint32_t after = static_cast<std::uint32_t>(found + 4 - in_buf_);
  in_fill_ -= after;
  std::memmove(in_buf_, in_buf_ + after, in_fill_);
  return 1;
}

int VelmN_tcp_local::deliver(std::uint32_t channel, const void* data, std::uint32_t length) {
  LLOG(4, "L.%d, deliver(0x%x, %u)\n", id(), channel, length);
  if (state_ != bound) {
    LLOG(1, "L.%d, deliver() called while not in status\n", id());
    return static_cast<int>(length);
  }
  VelmN_ctx* ctx = channel_ctx_;
  if (!ctx) return -10057;
  if (lingering_) {
    // Nobody reads any more.
    LLOG(2, "L.%d, deliver(0x%x, %u) after the program's side ended, dropped\n", id(), channel, length);
    return static_cast<int>(length);
  }
  if (!ctx->down.empty()) {
    if (ctx->down.append(data, length) < static_cast<int>(length)) return -12;
    return static_cast<int>(length);
  }
  int r = write_socket(data, length);
  if (r < 0) {
    LLOG(2, "L.%d, deliver(0x%x, %u) - write failed with res:%d\n", id(), channel, length, r);
    conn_->shutdown();
    return r;
  }
  move_local_window(static_cast<std::uint32_t>(r));
  if (static_cast<std::uint32_t>(r) < length) {
    std::uint32_t rest = length - static_cast<std::uint32_t>(r);
    if (ctx->down.append(static_cast<const unsigned char*>(data) + r, rest) < static_cast<int>(rest))
      return -12;
    want_output();
  }
  return static_cast<int>(length);
}

int VelmN_tcp_local::handle_output(std::uint32_t*, int quantum) {
  LLOG(4, "L.%d, handle_output()\n", id());
  if (draining_) return write_tail();
  std::uint32_t t0 = velmn_now();
  if (state_ != bound) return 0;
  VelmN_ctx* ctx = channel_ctx_;
  if (!ctx) return -10057;
  int r = 0;
  while (!ctx->down.empty()) {
    const unsigned char* block;
    std::uint32_t n;
    ctx->down.front(block, n);
    r = write_socket(block, n);
    if (r < 1) break;
    ctx->down.consume(static_cast<std::uint32_t>(r));
    move_local_window(static_cast<std::uint32_t>(r));
    if (!channel_ctx_) return -10057;
    if (static_cast<std::uint32_t>(r) < n) break;
    if (quantum != -1 && velmn_tick_diff(t0 + static_cast<std::uint32_t>(quantum), velmn_now()) < 1) break;
  }
  if (!ctx->down.empty()) {
    if (r > 0 && server())
      server()->trigger_output(this);
    else if (r == 0)
      want_output();
  }
  return r;
}

void VelmN_tcp_local::move_local_window(std::uint32_t n) {
  LLOG(3, "L.%d, move_local_window %u\n", id(), n);
  consumed_ += n;
  if (consumed_ > 2048 && channel_ctx_) {
    std::uint32_t amount = consumed_;
    consumed_ = 0;
    channel_ctx_->tunnel_->window(channel_ctx_->id, amount);
  }
}

void VelmN_tcp_local::unhold_input() {
  VelmN_ctx* ctx = channel_ctx_;
  if (!ctx) return;
  if (lingering_) {
    pass_on_rest();
    return;
  }
  if (ctx->up && !ctx->up->empty()) {
    int r;
    std::uint32_t n;
    do {
      const unsigned char* block;
      ctx->up->front(block, n);
      r = ctx->tunnel_->deliver(ctx->id, block, n);
      if (r < 0) {
        LLOG(2, "L.%d, unhold_input, deliver failed with '%s' (%d)\n", id(),
             ws_error_name(static_cast<std::uint32_t>(-r)), -r);
        conn_->shutdown();
        return;
      }
      ctx->up->consume(static_cast<std::uint32_t>(r));
      ctx->up_total += static_cast<std::uint32_t>(r);
    } while (static_cast<std::uint32_t>(r) == n && !ctx->up->empty());
  }
  std::uint32_t mask = INPUT_MASK;
  if (handle_input(&mask, -1) < 0) {
    conn_->shutdown();
    return;
  }
  if (in_fill_ < VELMN_TCP_LOCAL_BUFFER && server()) server()->add_event(fd_, INPUT_MASK);
}

void VelmN_tcp_local::hold_input() {
  ESL_ASSERT_TEXT(false, "hold_input on a TCP channel end");
  if (server()) server()->remove_event(fd_, INPUT_MASK);
}

void VelmN_tcp_local::unlink(std::uint32_t channel) {
  LLOG(2, "L.%d, unlink, channel %d\n", id(), int(channel));
  if (lingering_) {
    // The channel ended before it took the rest of the program's bytes.
    LLOG(1, "L.%d, channel %d ended with %u bytes of the program not sent\n", id(), int(channel),
         unsent());
    channel_ctx_ = nullptr;
    lingering_ = false;
    release();
    return;
  }
  // What the channel delivered before it closed still goes to the program.
  if (VelmN_ctx* ctx = channel_ctx_) ctx->down.read_all(tail_);
  channel_ctx_ = nullptr;
  if (tail_.empty()) {
    conn_->shutdown();
    return;
  }
  draining_ = true;
  want_output();
}

int VelmN_tcp_local::write_tail() {
  while (!tail_.empty()) {
    const ssize_t n = ::send(fd_, tail_.data(), tail_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      const std::uint32_t code = ws_last_error();
      if (code != WSAEWOULDBLOCK && code != WSAEINTR) return -static_cast<int>(code);
      want_output();
      return 0;
    }
    tail_.erase(0, static_cast<std::size_t>(n));
  }
  LLOG(3, "L.%d, tail written\n", id());
  draining_ = false;
  conn_->shutdown();
  return 0;
}

std::uint32_t VelmN_tcp_local::unsent() const {
  if (state_ != bound || !channel_ctx_) return 0;
  return in_fill_ + (channel_ctx_->up ? channel_ctx_->up->size() : 0);
}

// Hands the channel what the program sent before it went, as far as the window lets it; the
// channel closes behind the last byte.
void VelmN_tcp_local::pass_on_rest() {
  VelmN_ctx* ctx = channel_ctx_;
  int r = 0;
  while (r >= 0 && ctx->up && !ctx->up->empty()) {
    const unsigned char* block;
    std::uint32_t n;
    ctx->up->front(block, n);
    r = ctx->tunnel_->deliver(ctx->id, block, n);
    if (r <= 0) break;
    ctx->up->consume(static_cast<std::uint32_t>(r));
    ctx->up_total += static_cast<std::uint32_t>(r);
    if (static_cast<std::uint32_t>(r) < n) return;
  }
  if (r >= 0 && in_fill_ > 0 && (!ctx->up || ctx->up->empty())) {
    r = ctx->tunnel_->deliver(ctx->id, in_buf_, in_fill_);
    if (r > 0) {
      ctx->up_total += static_cast<std::uint32_t>(r);
      in_fill_ -= static_cast<std::uint32_t>(r);
      std::memmove(in_buf_, in_buf_ + r, in_fill_);
    }
  }
  if (r < 0) {
    LLOG(2, "L.%d, pass_on_rest, deliver failed with '%s' (%d)\n", id(),
         ws_error_name(static_cast<std::uint32_t>(-r)), -r);
  } else if (unsent() > 0) {
    return;
  }
  const std::uint32_t cid = ctx->id;
  LLOG(3, "L.%d, rest passed on, channel %d closes\n", id(), int(cid));
  lingering_ = false;
  channel_ctx_ = nullptr;
  ctx->tunnel_->unlink(cid);
  release();
}

void VelmN_tcp_local::close() {
  if (VelmN_ctx* ctx = channel_ctx_; ctx && ctx->status != VelmN_ctx::closed && !overflowed_ && unsent() > 0) {
    // The program's side ended (or failed) while bytes it sent still wait for the channel's
    // window: the end outlives its handle until the channel has taken them.
    LLOG(2, "L.%d, closed with %u bytes for channel %d, passed on before it closes\n", id(), unsent(),
         int(ctx->id));
    lingering_ = true;
    add_ref();
    conn_->shutdown();
    return;
  }
  if (VelmN_ctx* ctx = channel_ctx_) {
    std::uint32_t cid = ctx->id;
    ctx->tunnel_->unlink(cid);
    unlink(cid);
  }
}

bool VelmN_tcp_local::get_info(channel_info& out) {
  if (!channel_ctx_) return false;
  out.status = channel_ctx_->status;
  out.remote_id = channel_ctx_->remote_id;
  out.tunnel_ = channel_ctx_->tunnel_;
  return true;
}

VelmN_Peer_Address VelmN_tcp_local::local_endpoint() const { return to_peer(conn_->local_endpoint()); }
VelmN_Peer_Address VelmN_tcp_local::peer_endpoint() const { return to_peer(conn_->peer_endpoint()); }

bool VelmN_tcp_local::matches_endpoints(const VelmN_Peer_Address& a, const VelmN_Peer_Address& b) {
  VelmN_Peer_Address local = local_endpoint();
  if (local.port == a.port && (!same(local, a) || !same(peer_endpoint(), b))) {
    conn_->read_local_info();
    conn_->read_peer_info();
  }
  return same(local_endpoint(), a) && same(peer_endpoint(), b);
}

// ---- acceptor -----------------------------------------------------------------------------------

VelmN_tcp_local_acceptor::VelmN_tcp_local_acceptor(std::unique_ptr<WS_TCP> listener)
    : VelmN_socket_handle(T_TCP_Local_Acceptor, listener->handle(), true), listener_(std::move(listener)) {
  listener_->listen();
}

VelmN_tcp_local_acceptor::~VelmN_tcp_local_acceptor() {
  LLOG(4, "LA.%d, ~VelmN_tcp_local_acceptor\n", id());
}

std::uint16_t VelmN_tcp_local_acceptor::port() const {
  listener_->read_local_info();
  return listener_->local_endpoint().port;
}

int VelmN_tcp_local_acceptor::handle_input(std::uint32_t*, int) {
  LLOG(4, "LA.%d, handle_input()\n", id());
  if (!velmn_accept_ready(fd_)) return 1;
  try {
    std::unique_ptr<WS_TCP> conn(listener_->accept());
    if (!conn) return 1;
    VelmN_tcp_local* end = nullptr;
    try {
      end = new VelmN_tcp_local(conn->handle(), nullptr, "");
    } catch (const ESL_Exception&) {
      end = nullptr;
    }
    if (!end) {
      LLOG(1, "LA.%d, failed to create VelmN_tcp_local...\n", id());
      return 1;
    }
    conn->release();
    VelmN_Server_Base* s = server();
    ESL_ASSERT_TEXT(s != nullptr, "srv_");
    if (s && s->add_handle(end, false) < 0) s->close_handle(end);
  } catch (const Socket_Error& e) {
    LLOG(0, "LA.%d, failed with '%s'\n", id(), e.what());
  }
  return 1;
}
