#include "velmnet/VelmN_Tunnel.h"

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Thread.h"
#include "esl/ESL_Thread_Manager.h"
#include "velmnet/Handle_Set.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_TCP_Local.h"
#include "VelmN_Messages.h"
#include "xrpc/XRPC_Free.h"

#define TLOG(level, ...) VELMN_LOG(velmn_dbg_tunnel(), level, __VA_ARGS__)

using Guard = std::lock_guard<VelmN_tunnel_lock>;

// ---- disconnect notifications -------------------------------------------------------------------

namespace {

// One thread per lost tunnel calls the host's disconnect callback with the tunnel's handle id.
class Disconnect_Notify_Thread : public ESL_Thread {
 public:
  Disconnect_Notify_Thread(VelmN_Disconnect_Notify notify, std::int32_t id)
      : ESL_Thread("t_disconnect_notify"), notify_(notify), id_(id) {}

 protected:
  void execute() override {
    try {
      notify_(id_);
    } catch (const ESL_Exception& e) {
      TLOG(0, "Exception in VelmN_disconnect_notify_thread: '%s'\n", e.what());
    } catch (...) {
      TLOG(0, "Exception in VelmN_disconnect_notify_thread\n");
    }
  }

 private:
  VelmN_Disconnect_Notify notify_;
  std::int32_t id_;
};

// The notification threads not yet reaped. Tunnels keep no reference to them; the library waits
// for them at its end, so no callback runs after it.
class Notify_Threads {
 public:
  ~Notify_Threads() { shutdown(); }

  void post(VelmN_Disconnect_Notify notify, std::int32_t id) {
    if (!ESL_Thread_Manager::exists()) {
      TLOG(0, "Exception in VelmN_disconnect_notify_thread: '%s'\n", "the library has ended");
      return;
    }
    std::lock_guard<std::mutex> g(lock_);
    reap_locked();
    auto* t = new Disconnect_Notify_Thread(notify, id);
    t->start();
    threads_.push_back(t);
  }

  void shutdown() {
    std::vector<Disconnect_Notify_Thread*> left;
    {
      std::lock_guard<std::mutex> g(lock_);
      left.swap(threads_);
    }
    for (Disconnect_Notify_Thread* t : left) {
      t->wait();
      delete t;
    }
  }

 private:
  void reap_locked() {
    auto keep = threads_.begin();
    for (Disconnect_Notify_Thread* t : threads_) {
      if (t->stopped()) {
        delete t;
      } else {
        *keep++ = t;
      }
    }
    threads_.erase(keep, threads_.end());
  }

  std::mutex lock_;
  std::vector<Disconnect_Notify_Thread*> threads_;
};

Notify_Threads& notify_threads() {
  static Notify_Threads n;
  return n;
}
}  // namespace

void velmn_post_disconnect_notify(VelmN_Disconnect_Notify notify, std::int32_t id) {
  notify_threads().post(notify, id);
}

void velmn_notify_shutdown() { notify_threads().shutdown(); }

// ---- tunnel -------------------------------------------------------------------------------------

VelmN_tunnel::VelmN_tunnel(int fd, const std::string& name, int timeout,
                           VelmN_Disconnect_Notify notify)
    : VelmN_tunnel(std::make_unique<SSL_Socket>(fd, name.empty()), name, timeout, notify) {}

VelmN_tunnel::VelmN_tunnel(std::unique_ptr<SSL_Socket> tls, int timeout)
    : VelmN_tunnel(std::move(tls), std::string(), timeout, nullptr) {}

VelmN_tunnel::VelmN_tunnel(std::unique_ptr<SSL_Socket> tls, const std::string& name, int timeout,
                           VelmN_Disconnect_Notify notify)
    : VelmN_socket_handle(T_Tunnel, tls->fd(), name.empty()),
      accepted_(name.empty()),
      tls_(std::move(tls)),
      state_(name.empty() ? waiting_hello : active),
      out_stream_(MAX_TUNNEL_PACKET_SIZE),
      last_input_(velmn_now()),
      last_output_(last_input_.load()),
      noted_at_(last_input_.load()),
      timeout_(timeout),
      notify_(notify) {
  name_ = name;
  peer_ = tls_->peer();
}

VelmN_tunnel::~VelmN_tunnel() {
  TLOG(2, "~VelmN_tunnel\n");
  {
    Guard g(lock_);
    while (!channels_.empty()) {
      VelmN_ctx* ctx = channels_.begin().value();
      if (ctx->local_) {
        VelmN_local* l = ctx->local_;
        ctx->local_ = nullptr;
        l->unlink(ctx->id);
      }
      channels_.erase(ctx->id);
    }
  }
  wake_senders(senders_due_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  if (notify_) velmn_post_disconnect_notify(notify_, id());
}

bool VelmN_tunnel::is_valid() {
  Guard g(lock_);
  return state_ != closed;
}

std::string VelmN_tunnel::tunnel_name() {
  Guard g(lock_);
  return name_;
}

void VelmN_tunnel::on_added() {
  Guard g(lock_);
  if (accepted_) {
    TLOG(2, "T.%d, accepted. Peer:%s\n", id(), velmn_format_endpoint(peer_).c_str());
    // The accepting side names itself at once, as the system does, so that a connecting peer
    // completes its handshake without waiting for its own first frame to be answered.
    if (server()) send_hello_packet(server()->name());
  } else {
    ESL_ASSERT_TEXT(server() != nullptr, "srv_");
    if (server()) send_hello_packet(server()->name());
  }
}

int VelmN_tunnel::handle_connect() {
  Guard g(lock_);
  peer_ = tls_->peer();
  TLOG(2, "T.%d, connected. Peer:%s\n", id(), velmn_format_endpoint(peer_).c_str());
  return 0;
}

bool VelmN_tunnel::output_held() {
  VelmN_Server_Base* s = server();
  if (!s || !s->output_held()) return false;
  s->note_output_held();
  return true;
}

void VelmN_tunnel::resume_output() {
  Guard g(lock_);
  update_output_interest();
}

void VelmN_tunnel::update_output_interest() {
  VelmN_Server_Base* s = server();
  if (!s) return;
  // A tail left for a waiting sender goes out with that sender's data.
  bool want = (!out_stream_.empty() && !tail_left_ && !tls_->write_wants_read() && !output_held()) ||
              tls_->read_wants_write() || !connected();
  // Output readiness is reported once per arming: arm again whenever output is still wanted.
  if (want)
    s->add_event(fd_, OUTPUT_MASK);
  else if (output_wanted_)
    s->remove_event(fd_, OUTPUT_MASK);
  output_wanted_ = want;
}

int VelmN_tunnel::handle_input(std::uint32_t*, int quantum) {
  // A channel end's thread reads the input (it took the input interest away; its stop gives it
  // back, or asks for this call again): a readiness reported before it took over is left to it,
  // without waiting for the lock it holds.
  if (assisted_.load(std::memory_order_acquire)) return 1;
  std::vector<VelmN_local*> senders;
  int r = 0;
  {
    Guard g(lock_);
    if (assist_error_) return assist_error_;
    if (assistant_) return 1;
    if (closing_) {
      r = closing_input(quantum);
      update_output_interest();
      return r;
    }
    if (tls_->write_wants_read()) r = __handle_output(quantum);
    if (r >= 0 || r == -11) r = __handle_input(quantum);
    if (r == -11) r = 1;
    else if (r == 0) r = -10057;
    // Decrypted bytes held by TLS are not reported by the socket: serve again without waiting.
    if (r >= 0 && tls_->pending() > 0 && server()) server()->reserve(this, INPUT_MASK);
    update_output_interest();
    senders.swap(senders_due_);
  }
  wake_senders(senders);
  return r;
}

int VelmN_tunnel::handle_output(std::uint32_t*, int quantum) {
  std::vector<VelmN_local*> senders;
  int r = 0;
  {
    Guard g(lock_);
    if (closing_) {
      if (tls_->read_wants_write()) r = closing_input(quantum);
      if (r >= 0) r = closing_output(quantum);
      update_output_interest();
      return r;
    }
    if (tls_->read_wants_write() && !assistant_) r = __handle_input(quantum);
    if (r >= 0 || r == -11) r = __handle_output(quantum);
    if (r == -11) r = 1;
    update_output_interest();
    senders.swap(senders_due_);
  }
  wake_senders(senders);
  return r;
}

void VelmN_tunnel::wake_senders(std::vector<VelmN_local*>& ends) {
  for (VelmN_local* end : ends) {
    end->wake_senders();
    end->cast_VelmN_handle()->release();
  }
}

void VelmN_tunnel::begin_input_pass() {
  {
    std::lock_guard<std::mutex> g(reports_lock_);
    input_pass_ = true;
  }
  input_pass_owner_ = true;
}

// Ends an input pass of the server thread or of an assisting channel thread: the channels it
// served are settled, their readers woken, and reports queued meanwhile applied.
void VelmN_tunnel::end_input_pass() {
  input_pass_owner_ = false;
  end_pass_channels();
  wake_readers();
  {
    std::lock_guard<std::mutex> g(reports_lock_);
    input_pass_ = false;
  }
  apply_queued_reports();
}

int VelmN_tunnel::__handle_input(int quantum) {
  begin_input_pass();
  int r = 0;
  if (deferred_) {
    // Frames an assisting thread left for this thread come first.
    deferred_ = false;
    r = processing_loop();
  }
  if (r >= 0) r = read_pass(quantum);
  end_input_pass();
  return r;
}

void VelmN_tunnel::wake_readers() {
  std::vector<std::uint32_t> ids;
  ids.swap(quiet_channels_);
  for (std::uint32_t cid : ids) {
    VelmN_ctx* found = channel_at(cid);
    if (found && found->local_) found->local_->wake_reader();
  }
  ids.clear();
  if (quiet_channels_.empty()) quiet_channels_.swap(ids);  // keeps the capacity
}

void VelmN_tunnel::apply_queued_reports() {
  if (!reports_pending_.load(std::memory_order_acquire)) return;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
  {
    std::lock_guard<std::mutex> g(reports_lock_);
    reports.swap(reports_);
    reports_pending_.store(false, std::memory_order_relaxed);
  }
  // The adjusts these reports cause leave together, in one record.
  bool others_queued = !out_stream_.empty();
  gathering_ = true;
  for (auto [channel, bytes] : reports) apply_window(channel, bytes);
  gathering_ = false;
  if (!out_stream_.empty()) write_queued(others_queued);
}

int VelmN_tunnel::read_pass(int quantum) {
  TLOG(4, "T.%d, __handle_input()\n", id());
  std::uint32_t t0 = velmn_now();
  bool got = false;
  int result = 0;
  do {
    if (in_size_ == MAX_TUNNEL_PACKET_SIZE) {
      int p = processing_loop();
      if (p < 0) return p;
      if (in_size_ == MAX_TUNNEL_PACKET_SIZE) return -10057;
    }
    result = tls_->read(in_buf_ + in_size_, MAX_TUNNEL_PACKET_SIZE - in_size_);
    if (result > 0) {
      in_size_ += static_cast<std::uint32_t>(result);
      got = true;
      if (!peer_spoke_) {
        peer_spoke_ = true;
        result = -11;
      } else {
        int p = processing_loop();
        if (p < 0) result = p;
        // A frame for the server thread stops an assisting thread's reading.
        else if (deferred_) result = -11;
        // The burst read ahead is used up: its readers go to work while the next one arrives.
        if (!tls_->pending()) wake_readers();
        apply_queued_reports();
      }
    }
    // A channel end waiting for the lock (a window report, data to send) goes first: what is
    // left to read is served in the next pass.
  } while (result > 0 && !lock_.contended() &&
           (quantum == -1 || velmn_tick_diff(t0 + quantum, velmn_now()) > 0));
  if (got) {
    last_input_.store(velmn_now(), std::memory_order_relaxed);
    if (server() && !assisting_) server()->touch_in(this);
  }
  return result;
}

// ---- input read by a waiting channel end's thread ---------------------------------------------

bool VelmN_tunnel::assist_input(VelmN_local* end, std::uint32_t cid, bool sending) {
  int fd;
  {
    // A busy tunnel (the server thread reading, another end sending) is left alone: whoever
    // holds it delivers, and a waiting thread would cut the server thread's pass short.
    if (!lock_.try_lock()) return false;
    Guard g(lock_, std::adopt_lock);
    VelmN_Server_Base* s = server();
    if (!s || s->on_server_thread() || assistant_ || input_pass_owner_ || deferred_ ||
        assist_error_ || state_ != active || !peer_spoke_ || !connected() ||
        tls_->write_wants_read() || tls_->read_wants_write())
      return false;
    VelmN_ctx* found = channel_at(cid);
    if (!found || found->local_ != end ||
        found->status != VelmN_ctx::open || others_wait(end))
      return false;
    if (wake_fd_ < 0) {
      wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (wake_fd_ < 0) return false;
    }
    assistant_ = true;
    assisted_.store(true, std::memory_order_release);
    assist_noted_at_ = velmn_now();
    // The server thread stops watching the input (a wait that already watches it may report
    // it once: handle_input then leaves it alone).
    s->remove_event(fd_, INPUT_MASK);
    fd = fd_;
  }
  std::vector<VelmN_local*> senders;
  bool failed = false;
  for (;;) {
    bool ready;
    {
      Guard g(lock_);
      if (state_ != active || deferred_ || assist_error_ || end->wait_over(sending) ||
          others_wait(end))
        break;
      ready = tls_->pending() > 0;
    }
    if (!ready) {
      pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      int n = poll_spinning(p, 2, VELMN_ASSIST_POLL_MS, VELMN_ASSIST_SPIN_US, assist_quick_);
      if (n < 0 && errno != EINTR) {
        failed = true;
        break;
      }
      if (p[1].revents & POLLIN) {
        std::uint64_t v;
        (void)!::read(wake_fd_, &v, sizeof v);
      }
      if (n <= 0 || p[0].revents == 0) continue;
    }
    bool go_on;
    {
      Guard g(lock_);
      if (state_ != active) break;
      go_on = assisted_pass();
      senders.swap(senders_due_);
    }
    wake_senders(senders);
    senders.clear();
    if (!go_on) break;
  }
  {
    // Under the lock: a server that has not closed the tunnel yet is still there.
    Guard g(lock_);
    assistant_ = false;
    assisted_.store(false, std::memory_order_release);
    VelmN_Server_Base* s = server();
    if (s && state_ != closed) {
      // What poll does not report (a frame left here, bytes TLS holds, a failure) is served by
      // the server thread at once; else it merely watches the input again, woken only when its
      // running wait does not watch it already.
      if (deferred_ || assist_error_ || failed || tls_->pending() > 0)
        s->tunnel_input_safe(this);
      else
        s->add_event(fd_, INPUT_MASK);
    }
  }
  return !failed;
}

bool VelmN_tunnel::assisted_pass() {
  begin_input_pass();
  assisting_ = true;
  int r = read_pass(time_quantum.load());
  assisting_ = false;
  end_input_pass();
  if (r == 0) r = -10057;
  if (r < 0 && r != -11) {
    TLOG(2, "T.%d, input read by a channel thread failed (%d)\n", id(), r);
    assist_error_ = r;
  }
  update_output_interest();
  // The keep-alive order follows the input at most once per interval while this goes on.
  std::uint32_t now = velmn_now();
  if (velmn_tick_diff(now, assist_noted_at_) >= static_cast<std::int32_t>(VELMN_NOTE_INTERVAL_MS)) {
    assist_noted_at_ = now;
    if (server()) server()->tunnel_input_safe(this);
  }
  return !assist_error_ && !deferred_;
}

bool VelmN_tunnel::server_only(std::uint32_t type, const unsigned char* body, std::uint32_t blen) {
  if (type == 0) return false;
  if (type != 6 && type != 7) return true;
  if (blen < 4) return true;
  std::uint32_t cid = std::uint32_t(body[0]) << 24 | std::uint32_t(body[1]) << 16 |
                      std::uint32_t(body[2]) << 8 | body[3];
  VelmN_ctx* found = channel_at(cid);
  if (!found || !found->local_) return false;
  return found->local_->cast_VelmN_handle()->type() != T_Mem_Local;
}

void VelmN_tunnel::note_pass_channel(std::uint32_t cid) {
  if (!input_pass_owner_) return;
  // A change of channel within a pass or from the last pass's channel.
  if (pass_channel_ != 0 && pass_channel_ != cid) pass_many_ = true;
  pass_channel_ = cid;
  pass_served_ = true;
}

void VelmN_tunnel::end_pass_channels() {
  if (pass_served_) many_busy_.store(pass_many_, std::memory_order_relaxed);
  pass_served_ = false;
  pass_many_ = false;
}

bool VelmN_tunnel::others_wait(VelmN_local* self) {
  for (auto it = channels_.begin(); it.valid(); ++it)
    if (VelmN_ctx* ctx = it.value(); ctx->local_ && ctx->local_ != self && ctx->local_->user_waits()) return true;
  return false;
}

void VelmN_tunnel::wake_assistant() {
  if (!assistant_ || wake_fd_ < 0) return;
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

bool VelmN_tunnel::watch_input_again() {
  Guard g(lock_);
  if (assistant_) return false;
  if (server()) server()->add_event(fd_, INPUT_MASK);
  return true;
}

int VelmN_tunnel::processing_loop() {
  std::uint32_t pos = 0;
  int r = 0;
  while (in_size_ > 0) {
    r = process_incoming(in_buf_ + pos, in_size_);
    if (r <= 0) break;
    pos += static_cast<std::uint32_t>(r);
    in_size_ -= static_cast<std::uint32_t>(r);
  }
  if (pos && in_size_) std::memmove(in_buf_, in_buf_ + pos, in_size_);
  return r;
}

int VelmN_tunnel::process_cached_input() {
  Guard g(lock_);
  if (closing_) return 0;
  return processing_loop();
}

int VelmN_tunnel::inject_input(const void* bytes, std::uint32_t size) {
  Guard g(lock_);
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  int r = 0;
  while (size > 0) {
    std::uint32_t n = std::min(size, MAX_TUNNEL_PACKET_SIZE - in_size_);
    std::memcpy(in_buf_ + in_size_, p, n);
    in_size_ += n;
    p += n;
    size -= n;
    peer_spoke_ = true;
    r = processing_loop();
    if (r < 0) return r;
    if (in_size_ == MAX_TUNNEL_PACKET_SIZE) return -10057;
  }
  return r;
}

bool VelmN_tunnel::has_peer_spoken() {
  Guard g(lock_);
  return peer_spoke_;
}

bool VelmN_tunnel::tls_pending() {
  Guard g(lock_);
  return tls_ && tls_->pending() > 0;
}

int VelmN_tunnel::process_incoming(const unsigned char* bytes, std::uint32_t size) {
  TLOG(4, "T.%d, process_incoming(0x%lx, %u)\n", id(), (unsigned long)(std::uintptr_t)bytes, size);
  if (size < 4) {
    TLOG(3, "T.%d, process_incoming, too short to say\n", id());
    return 0;
  }
  std::uint32_t length = velmn_get_u16(bytes);
  if (length > MAX_TUNNEL_PACKET_SIZE || length < VELMN_FRAME_HEADER) {
    TLOG(0, "T.%d, process_incoming, Invalid msg size %d\n", id(), int(length));
    return -10057;
  }
  std::uint32_t type = velmn_get_u16(bytes + 2);
  if (type > 13) {
    TLOG(0, "T.%d, process_incoming, Unknown msg type: %d\n", id(), int(type));
    return -10057;
  }
  if (state_ != active && type != 0) {
    TLOG(0, "T.%d, process_incoming, Msg type: %d prior to HELLO - terminating tunnel\n", id(),
         int(type));
    return -10057;
  }
  if (length > size) {
    TLOG(3, "T.%d, process_incoming, not enough data (msg_length %d > size %d)\n", id(),
         int(length), int(size));
    return 0;
  }
  TLOG(3, "T.%d, incoming msg, size:%d, type:%s\n", id(), int(length), __E2S_eTL_MSG(static_cast<eTL_MSG>(type)));
  const unsigned char* body = bytes + VELMN_FRAME_HEADER;
  std::uint32_t blen = length - VELMN_FRAME_HEADER;
  if (assisting_ && server_only(type, body, blen)) {
    deferred_ = true;
    return 0;
  }
  int r;
  try {
    switch (type) {
      case 0: r = process_msg_global_request(body, blen); break;
      case 3: r = process_msg_channel_open(body, blen); break;
      case 4: r = process_msg_open_channel_confirm(body, blen); break;
      case 5: r = process_msg_open_channel_failure(body, blen); break;
      case 6: r = process_msg_window_adjust(body, blen); break;
      case 7: r = process_msg_data(body, blen); break;
      case 10: r = process_msg_channel_close(body, blen); break;
      default:
        TLOG(0, "T.%d, incoming msg, Unsupported msg type: %s\n", id(), __E2S_eTL_MSG(static_cast<eTL_MSG>(type)));
        return -10057;
    }
  } catch (const ESL_Exception& e) {
    TLOG(0, "T.%d, incoming msg, Exception: %s\n", id(), e.what());
    return -10057;
  } catch (...) {
    TLOG(0, "T.%d, incoming msg, unknown exception\n", id());
    return -10057;
  }
  if (r < 0) return r;
  return static_cast<int>(length);
}

int VelmN_tunnel::process_msg_global_request(const unsigned char* body, std::uint32_t len) {
  t_msg_global_request m{};
  try {
    velmn_decode_body(body, len, xdr_t_msg_global_request, &m);
  } catch (...) {
    XDR_Free_Safe(&m, xdr_t_msg_global_request);
    throw;
  }
  if (m.request_type == TL_GREQUEST_HELLO) {
    name_ = m.my_hop ? m.my_hop : "";
    state_ = active;
    TLOG(2, "T.%d, HELLO '%s'\n", id(), name_.c_str());
  } else {
    TLOG(2, "T.%d, HB\n", id());
  }
  XDR_Free_Safe(&m, xdr_t_msg_global_request);
  return static_cast<int>(len);
}

int VelmN_tunnel::__handle_output(int quantum) {
  TLOG(4, "T.%d, __handle_output()\n", id());
  if (output_held()) return 0;
  std::uint32_t t0 = velmn_now();
  bool wrote = false;
  int r = 0;
  tail_left_ = false;
  while (!out_stream_.empty() && r >= 0) {
    r = write_front();
    wrote = true;
    if (quantum != -1 && velmn_tick_diff(t0 + quantum, velmn_now()) <= 0) break;
  }
  if (wrote) {
    last_output_.store(velmn_now(), std::memory_order_relaxed);
    mark_output_noted();
  }
  if (r >= 0 && !out_stream_.empty()) {
    TLOG(1, "T.%d, out_stream is interrupted by timeout\n", id());
    if (server()) server()->trigger_output(this);
    r = -11;
  }
  if (out_stream_.empty()) {
    TLOG(3, "T.%d, out_stream is empty ->allow outbound\n", id());
    allow_outbound();
  }
  return r < 0 ? r : static_cast<int>(out_stream_.size());
}

bool VelmN_tunnel::begin_closing(std::uint32_t deadline) {
  Guard g(lock_);
  if (closing_) return true;
  VelmN_Server_Base* s = server();
  if (!s || !connected() || !peer_spoke_ || assist_error_) return false;
  closing_ = true;
  close_deadline_ = deadline;
  // Frames not processed yet are dropped with the channels they were for.
  in_size_ = 0;
  deferred_ = false;
  tail_left_ = false;
  TLOG(2, "T.%d, closing, %u bytes queued\n", id(), out_stream_.size());
  wake_assistant();
  if (out_stream_.empty() && !output_held()) {
    tls_->shutdown_output();
    half_closed_ = true;
  }
  update_output_interest();
  // A channel end's thread that read the input in the server's place took the interest away.
  s->add_event(fd_, INPUT_MASK);
  return true;
}

int VelmN_tunnel::closing_input(int quantum) {
  if (!half_closed_ && tls_->write_wants_read()) {
    int r = closing_output(quantum);
    if (r < 0) return r;
  }
  std::uint32_t t0 = velmn_now();
  for (;;) {
    int n = tls_->read(in_buf_, MAX_TUNNEL_PACKET_SIZE);
    if (n == -11) return 1;
    if (n <= 0) {
      TLOG(2, "T.%d, closing, the peer has ended the connection (%d)\n", id(), n);
      return -10057;
    }
    if (quantum != -1 && velmn_tick_diff(t0 + static_cast<std::uint32_t>(quantum), velmn_now()) <= 0) {
      // Bytes TLS holds are not reported by the socket again.
      if (tls_->pending() > 0 && server()) server()->reserve(this, INPUT_MASK);
      return 1;
    }
  }
}

int VelmN_tunnel::closing_output(int quantum) {
  if (half_closed_) return 0;
  int r = __handle_output(quantum);
  if (r < 0 && r != -11) return r;
  if (out_stream_.empty() && !output_held()) {
    TLOG(2, "T.%d, closing, queued frames written\n", id());
    tls_->shutdown_output();
    half_closed_ = true;
  }
  return 1;
}

void VelmN_tunnel::mark_output_noted() {
  noted_at_ = last_output_.load(std::memory_order_relaxed);
  if (server()) server()->touch_out(this);
}

int VelmN_tunnel::write_front() {
  const unsigned char* data;
  std::uint32_t n;
  out_stream_.front(data, n);
  // The stream is a plain sequence of frames: a record may carry several of them, or part of
  // one. After a write that would block, the same bytes are offered again (possibly from the
  // other buffer, which the TLS context allows).
  std::uint32_t want = std::min(out_stream_.size(), VELMN_TLS_RECORD_MAX);
  if (want > n) {
    if (!out_record_) out_record_ = std::make_unique<unsigned char[]>(VELMN_TLS_RECORD_MAX);
    n = out_stream_.peek(out_record_.get(), want);
    data = out_record_.get();
  }
  int r = tls_->write(data, n);
  if (r > 0) out_stream_.consume(static_cast<std::uint32_t>(r));
  return r;
}

int VelmN_tunnel::send(const void* frame, std::uint32_t length) {
  Guard g(lock_);
  TLOG(4, "T.%d, send %u\n", id(), length);
  if (state_ == closed && !tls_) return -10057;
  bool others_queued = !out_stream_.empty();
  if (out_stream_.append(frame, length) < static_cast<int>(length)) return -12;
  if (gathering_) return static_cast<int>(length);
  int r = write_queued(others_queued);
  return r < 0 ? r : static_cast<int>(length);
}

int VelmN_tunnel::write_queued(bool others_queued) {
  // A tail left for this caller is its to write; when output is held it waits for the server
  // thread like any other queued frame.
  const bool tail = tail_left_;
  tail_left_ = false;
  if (!connected() || (others_queued && !tail) || output_held()) {
    update_output_interest();
    return 0;
  }
  int r = 0;
  while (!out_stream_.empty()) {
    // While another sender waits for the lock, a last part shorter than a record is left for
    // it: it goes out with that sender's frames in one record instead of a small one of its own.
    if (out_stream_.size() < VELMN_TLS_RECORD_MAX &&
        senders_waiting_.load(std::memory_order_relaxed) > 0) {
      tail_left_ = true;
      break;
    }
    r = write_front();
    if (r <= 0) break;
  }
  if (r < 0 && r != -11) {
    TLOG(2, "T.%d, send, shutdown because of '%s' (%d)\n", id(), velmn_error_name(r), r);
    tls_->shutdown();
    return r;
  }
  if (VelmN_Server_Base* s = server()) {
    if (s->on_server_thread())
      note_output();
    else {
      // The time of the output counts at once. The server thread moves the tunnel within its
      // keep-alive list; that order may lag by up to a second, so one request a second at most.
      std::uint32_t now = velmn_now();
      last_output_.store(now, std::memory_order_relaxed);
      if (velmn_tick_diff(now, noted_at_) >= static_cast<std::int32_t>(VELMN_NOTE_INTERVAL_MS) &&
          !output_note_posted_.exchange(true))
        s->tunnel_output_safe(this);
    }
  }
  update_output_interest();
  return 0;
}

void VelmN_tunnel::note_output() {
  output_note_posted_.store(false);
  Guard g(lock_);
  last_output_.store(velmn_now(), std::memory_order_relaxed);
  mark_output_noted();
}

int VelmN_tunnel::send_record(std::int32_t type, void (*proc)(XDR_Stream*, void*), void* record) {
  unsigned char buf[MAX_TUNNEL_PACKET_SIZE];
  std::uint32_t n = velmn_encode_frame(buf, type, proc, record);
  return send(buf, n);
}

int VelmN_tunnel::send_hello_packet(const std::string& name) {
  Guard g(lock_);
  TLOG(2, "T.%d, send_hello_packet, name:%s\n", id(), name.c_str());
  t_msg_global_request m{};
  m.request_type = TL_GREQUEST_HELLO;
  m.my_hop = const_cast<char*>(name.c_str());
  return send_record(TL_MSG_GLOBAL_REQUEST, xdr_t_msg_global_request, &m);
}

int VelmN_tunnel::send_hb_prob() {
  Guard g(lock_);
  TLOG(3, "T.%d, send_hb_prob\n", id());
  t_msg_global_request m{};
  m.request_type = TL_GREQUEST_HB;
  return send_record(TL_MSG_GLOBAL_REQUEST, xdr_t_msg_global_request, &m);
}

int VelmN_tunnel::announce_name(const std::string& name) { return send_hello_packet(name); }

VelmN_Peer_Address VelmN_tunnel::peer_endpoint() {
  Guard g(lock_);
  return peer_;
}

std::uint32_t VelmN_tunnel::out_queued() {
  Guard g(lock_);
  return out_stream_.size();
}

int VelmN_tunnel::check_in(bool& more) {
  // Reads only the time of the last input (an atomic): the lock stays with the threads moving
  // data.
  more = false;
  TLOG(4, "T.%d, check_in()\n", id());
  if (timeout_ == -1) {
    TLOG(4, "check_in() skipped\n");
    return 0;
  }
  if (velmn_tick_diff(last_input_.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(timeout_),
                      velmn_now()) >= 0)
    return 0;
  TLOG(1, "T.%d, check_in(), connection timeout\n", id());
  more = true;
  return -10057;
}

int VelmN_tunnel::check_out(bool& more) {
  if (velmn_tick_diff(last_output_.load(std::memory_order_relaxed) + VELMN_HEARTBEAT_MS, velmn_now()) >= 0) {
    more = false;
    return 0;
  }
  Guard g(lock_);
  TLOG(4, "T.%d, check_out()\n", id());
  if (velmn_tick_diff(last_output_ + VELMN_HEARTBEAT_MS, velmn_now()) < 0) {
    more = true;
    if (peer_spoke_) {
      int r = send_hb_prob();
      // The heartbeat counts as output even while it waits in the queue.
      last_output_.store(velmn_now(), std::memory_order_relaxed);
      mark_output_noted();
      return r < 0 ? r : 0;
    }
    return 0;
  }
  more = false;
  return 0;
}

void VelmN_tunnel::close() {
  Guard g(lock_);
  state_ = closed;
  wake_assistant();
  TLOG(2, "VelmN_tunnel::close\n");
  while (!channels_.empty()) remove_channel(channels_.begin().value());
}

// ---- channels -----------------------------------------------------------------------------------

std::uint32_t VelmN_tunnel::next_channel_id() {
  do {
    ++last_channel_id_;
  } while (last_channel_id_ == 0 || channels_.find(last_channel_id_));
  return last_channel_id_;
}

std::size_t VelmN_tunnel::channel_count() {
  Guard g(lock_);
  return channels_.size();
}

VelmN_ctx* VelmN_tunnel::find_channel(std::uint32_t id) {
  Guard g(lock_);
  return channel_at(id);
}

void VelmN_tunnel::hold_input() { ESL_ASSERT_TEXT(false, "hold_input on a tunnel"); }
void VelmN_tunnel::unhold_input() { ESL_ASSERT_TEXT(false, "unhold_input on a tunnel"); }

VelmN_ctx* VelmN_tunnel::new_channel(t_buffering_rule rule, const std::string& address) {
  Guard g(lock_);
  auto ctx = std::make_unique<VelmN_ctx>(this, next_channel_id(), address, rule);
  int r = send_channel_open(ctx.get(), address);
  if (r < 0)
    velmn_throw_socket_error(-r, "new_channel.%s, %s", address.c_str(), velmn_error_name(r));
  VelmN_ctx* p = ctx.get();
  channels_.insert(p->id, ctx.release());
  return p;
}

void VelmN_tunnel::remove_channel(VelmN_ctx* ctx) {
  Guard g(lock_);
  std::uint32_t id = ctx->id;
  if (ctx->local_) {
    VelmN_local* l = ctx->local_;
    ctx->local_ = nullptr;
    l->unlink(id);
  }
  unlink(id);
  channels_.erase(id);
  wake_assistant();
}

void VelmN_tunnel::unlink(std::uint32_t channel) {
  Guard g(lock_);
  TLOG(4, "T.%d, unlink channel %d\n", id(), int(channel));
  VelmN_ctx* found = channel_at(channel);
  if (!found) return;
  VelmN_ctx* ctx = found;
  ctx->local_ = nullptr;
  if (ctx->status == VelmN_ctx::open && ctx->remote_id != 0) send_channel_close(ctx->remote_id);
  ctx->status = VelmN_ctx::closed;
  wake_assistant();
}

void VelmN_tunnel::allow_outbound() {
  Guard g(lock_);
  TLOG(4, "T.%d, allow_outbound\n", id());
  std::vector<std::uint32_t> ids;
  for (auto it = channels_.begin(); it.valid(); ++it)
    if (it.value()->local_) ids.push_back(it.key());
  for (std::uint32_t id : ids) {
    VelmN_ctx* found = channel_at(id);
    if (found && found->local_) found->local_->unhold_input();
  }
}

int VelmN_tunnel::deliver(std::uint32_t channel, const void* data, std::uint32_t length) {
  if (!lock_.try_lock()) {
    senders_waiting_.fetch_add(1, std::memory_order_relaxed);
    lock_.lock();
    senders_waiting_.fetch_sub(1, std::memory_order_relaxed);
  }
  Guard g(lock_, std::adopt_lock);
  VelmN_ctx* found = channel_at(channel);
  std::uint32_t n = 0;
  VelmN_ctx* ctx = nullptr;
  if (found && found->status == VelmN_ctx::open) {
    ctx = found;
    TLOG(3, "T.%d, deliver(%d, 0x%lx, %u, RemoteW:%d)\n", id(), int(channel),
         (unsigned long)(std::uintptr_t)data, length, int(ctx->remote_window));
    n = std::min(length, ctx->remote_window);
  }
  if (n == 0) {
    // A tail left for this sender goes out all the same.
    if (tail_left_) write_queued(false);
    return 0;
  }
  int r = send_channel_data(ctx, static_cast<const unsigned char*>(data), n);
  if (r < 0) {
    TLOG(2, "T.%d, deliver() - Error (%d) %s\n", id(), r, velmn_error_name(r));
    if (tail_left_) write_queued(false);
    return r;
  }
  ctx->remote_window -= static_cast<std::uint32_t>(r);
  TLOG(3, "T.%d, deliver() result %d bytes, RW:%d\n", id(), r, int(ctx->remote_window));
  return r;
}

void VelmN_tunnel::window(std::uint32_t channel, std::uint32_t bytes) {
  if (!lock_.try_lock()) {
    {
      // The server thread reading this tunnel's input applies the report between two reads,
      // so that the reader's thread neither waits for the pass to end nor holds it up.
      std::lock_guard<std::mutex> g(reports_lock_);
      if (input_pass_) {
        reports_.emplace_back(channel, bytes);
        reports_pending_.store(true, std::memory_order_release);
        return;
      }
    }
    lock_.lock();
  }
  Guard g(lock_, std::adopt_lock);
  apply_window(channel, bytes);
}

void VelmN_tunnel::apply_window(std::uint32_t channel, std::uint32_t bytes) {
  VelmN_ctx* found = channel_at(channel);
  if (!found) return;
  VelmN_ctx* ctx = found;
  ctx->local_window -= static_cast<std::int32_t>(bytes);
  TLOG(3, "T.%d, window 0x%x -%u (LW:%d)\n", id(), channel, bytes, ctx->local_window);
  if (ctx->local_window < ctx->local_window_size * 2 / 3) {
    std::uint32_t grant = static_cast<std::uint32_t>(ctx->local_window_size - ctx->local_window);
    if (ctx->status == VelmN_ctx::open && send_window_adjust(ctx, grant) < 0) return;
    ctx->local_window = ctx->local_window_size;
  }
}

int VelmN_tunnel::send_channel_open(VelmN_ctx* ctx, const std::string& address) {
  TLOG(2, "T.%d, send_channel_open, l:%d, '%s'\n", id(), int(ctx->id), address.c_str());
  t_msg_channel_open m{};
  m.sender_channel = ctx->id;
  m.initial_window_size = static_cast<std::uint32_t>(ctx->local_window);
  m.max_packet_size = static_cast<std::uint16_t>(ctx->max_packet);
  m.channel_addressee = const_cast<char*>(address.c_str());
  return send_record(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &m);
}

int VelmN_tunnel::send_channel_open_confirm(VelmN_ctx* ctx) {
  TLOG(2, "T.%d, send_channel_open_confirm, l:%d, r:%d\n", id(), int(ctx->id), int(ctx->remote_id));
  t_msg_channel_open_confirm m{};
  m.recipient_channel = ctx->remote_id;
  m.sender_channel = ctx->id;
  m.initial_window_size = static_cast<std::uint32_t>(ctx->local_window);
  m.max_packet_size = static_cast<std::uint16_t>(ctx->max_packet);
  return send_record(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &m);
}

int VelmN_tunnel::send_channel_open_failure(std::uint32_t recipient, std::int32_t reason,
                                            const char* text) {
  TLOG(2, "T.%d, send_channel_open_failure(r:%d)\n", id(), int(recipient));
  t_msg_channel_open_failure m{};
  m.recipient_channel = recipient;
  m.reason_code = static_cast<eTL_Reason_Code>(reason);
  m.description = const_cast<char*>(text);
  return send_record(TL_MSG_CHANNEL_OPEN_FAILURE, xdr_t_msg_channel_open_failure, &m);
}

int VelmN_tunnel::send_channel_close(std::uint32_t recipient) {
  TLOG(2, "T.%d, send_channel_close(r:%d)\n", id(), int(recipient));
  t_msg_channel_close m{};
  m.recipient_channel = recipient;
  return send_record(TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &m);
}

int VelmN_tunnel::send_window_adjust(VelmN_ctx* ctx, std::uint32_t bytes) {
  TLOG(3, "T.%d, send_window_adjust 0x%x %u\n", id(), ctx->id, bytes);
  t_msg_channel_windows_adjust m{};
  m.recipient_channel = ctx->remote_id;
  m.bytes_to_add = bytes;
  return send_record(TL_MSG_CHANNEL_WINDOW_ADJUST, xdr_t_msg_channel_windows_adjust, &m);
}

int VelmN_tunnel::send_channel_data(VelmN_ctx* ctx, const unsigned char* data, std::uint32_t n) {
  std::uint32_t packet = std::min<std::uint32_t>(ctx->remote_max_packet, MAX_TUNNEL_PACKET_SIZE);
  // A peer that leaves no room for payload cannot be sent to.
  if (packet <= 8) return -10057;
  if (state_ == closed && !tls_) return -10057;
  std::uint32_t limit = packet - 8;
  unsigned char buf[MAX_TUNNEL_PACKET_SIZE];
  // All frames are queued first and then written together, in records of up to 16 KiB.
  bool others_queued = !out_stream_.empty();
  std::uint32_t queued = 0;
  int r = 0;
  while (queued < n) {
    std::uint32_t k = std::min(limit, n - queued);
    velmn_encode_data_header(buf, ctx->remote_id, k);
    std::memcpy(buf + 8, data + queued, k);
    if (out_stream_.append(buf, 8 + k) < static_cast<int>(8 + k)) {
      r = -12;
      break;
    }
    queued += k;
  }
  if (queued) {
    int w = write_queued(others_queued);
    if (w < 0) return w;
  }
  return r < 0 ? r : static_cast<int>(n);
}

int VelmN_tunnel::process_msg_open_channel_confirm(const unsigned char* body, std::uint32_t len) {
  t_msg_channel_open_confirm m{};
  velmn_decode_body(body, len, xdr_t_msg_channel_open_confirm, &m);
  TLOG(2, "T.%d, process_msg_open_channel_confirm, l:%d, r:%d\n", id(), int(m.recipient_channel),
       int(m.sender_channel));
  VelmN_ctx* found = channel_at(m.recipient_channel);
  if (!found) {
    TLOG(1, "T.%d, Invalid Open Channel Confirm received for non-existing channel %d\n", id(),
         int(m.recipient_channel));
    return send_channel_open_failure(m.sender_channel, TL_RC_OPEN_CONNECT_FAILED,
                                     "unknown channel confirmed");
  }
  VelmN_ctx* ctx = found;
  if (ctx->status == VelmN_ctx::opening) {
    ctx->remote_id = m.sender_channel;
    ctx->remote_window = m.initial_window_size;
    ctx->remote_max_packet = m.max_packet_size;
    ctx->status = VelmN_ctx::open;
    ESL_ASSERT_TEXT(ctx->local_ != nullptr, "ctx->local_");
    if (ctx->local_) ctx->local_->unhold_input();
    return 0;
  }
  if (ctx->status == VelmN_ctx::closed) return send_channel_close(m.sender_channel);
  return 0;
}

int VelmN_tunnel::process_msg_channel_open(const unsigned char* body, std::uint32_t len) {
  t_msg_channel_open m{};
  try {
    velmn_decode_body(body, len, xdr_t_msg_channel_open, &m);
  } catch (...) {
    XDR_Free_Safe(&m, xdr_t_msg_channel_open);
    throw;
  }
  std::string addressee = m.channel_addressee ? m.channel_addressee : "";
  std::uint32_t sender = m.sender_channel;
  TLOG(2, "T.%d, process_msg_channel_open, '%s', r:%d\n", id(), addressee.c_str(), int(sender));
  VelmN_ctx* ctx = nullptr;
  VelmN_local* local = nullptr;
  try {
    auto c = std::make_unique<VelmN_ctx>(this, next_channel_id(), addressee, BR_BUFFER);
    c->remote_id = sender;
    c->remote_window = m.initial_window_size;
    c->remote_max_packet = m.max_packet_size;
    ctx = c.get();
    channels_.insert(ctx->id, c.release());
    if (server()) local = server()->new_VelmN_local_req(addressee, ctx);
  } catch (...) {
    TLOG(0, "T.%d, Failed to create channel ctx\n", id());
  }
  XDR_Free_Safe(&m, xdr_t_msg_channel_open);
  int r;
  if (local) {
    ctx->local_ = local;
    ctx->status = VelmN_ctx::open;
    r = send_channel_open_confirm(ctx);
    if (r < 0)
      remove_channel(ctx);
    else
      local->unhold_input();
  } else {
    r = send_channel_open_failure(sender, TL_RC_OPEN_CONNECT_FAILED,
                                  "failed to create local connection");
    if (ctx) remove_channel(ctx);
  }
  return r;
}

int VelmN_tunnel::process_msg_open_channel_failure(const unsigned char* body, std::uint32_t len) {
  t_msg_channel_open_failure m{};
  try {
    velmn_decode_body(body, len, xdr_t_msg_channel_open_failure, &m);
  } catch (...) {
    XDR_Free_Safe(&m, xdr_t_msg_channel_open_failure);
    throw;
  }
  const char* d = m.description ? m.description : "";
  TLOG(2, "T.%d, process_msg_open_channel_failure, l:%d, '%s'\n", id(), int(m.recipient_channel), d);
  VelmN_ctx* found = channel_at(m.recipient_channel);
  if (found)
    remove_channel(found);
  else
    TLOG(1, "T.%d, process_msg_open_channel_failure, unknown channel %d, '%s'\n", id(),
         int(m.recipient_channel), d);
  XDR_Free_Safe(&m, xdr_t_msg_channel_open_failure);
  return 0;
}

int VelmN_tunnel::process_msg_window_adjust(const unsigned char* body, std::uint32_t len) {
  t_msg_channel_windows_adjust m{};
  velmn_decode_body(body, len, xdr_t_msg_channel_windows_adjust, &m);
  VelmN_ctx* found = channel_at(m.recipient_channel);
  if (!found) {
    TLOG(1, "T.%d, window adjust for invalid channel %d\n", id(), int(m.recipient_channel));
    return 0;
  }
  VelmN_ctx* ctx = found;
  if (ctx->status != VelmN_ctx::open) return 0;
  note_pass_channel(ctx->id);
  TLOG(3, "T.%d, process_msg_window_adjust 0x%x %u -> %u\n", id(), ctx->id, m.bytes_to_add,
       ctx->remote_window + m.bytes_to_add);
  std::uint64_t w = std::uint64_t(ctx->remote_window) + m.bytes_to_add;
  ctx->remote_window = static_cast<std::uint32_t>(std::min<std::uint64_t>(w, 0x7FFFFFFFu));
  ESL_ASSERT_TEXT(ctx->local_ != nullptr, "ctx->local_");
  if (!ctx->local_) return 0;
  if (!input_pass_owner_) {
    ctx->local_->unhold_input();
  } else if (ctx->local_->unhold_input_quietly()) {
    // The sender needs this lock to send: it is woken once the pass has let go of it.
    ctx->local_->cast_VelmN_handle()->add_ref();
    senders_due_.push_back(ctx->local_);
  }
  return 0;
}

int VelmN_tunnel::process_msg_data(const unsigned char* body, std::uint32_t len) {
  t_msg_channel_data m{};
  std::uint32_t used = velmn_decode_body(body, len, xdr_t_msg_channel_data, &m);
  const unsigned char* payload = body + used;
  std::uint32_t size = len - used;
  VelmN_ctx* found = channel_at(m.recipient_channel);
  if (!found) {
    TLOG(1, "T.%d, data arrived for unknown channel %d\n", id(), int(m.recipient_channel));
    return static_cast<int>(len);
  }
  VelmN_ctx* ctx = found;
  if (ctx->status != VelmN_ctx::open || !ctx->local_) {
    TLOG(1, "T.%d, channel %d in state %d (local=0x%lx) while data arrived\n", id(), int(ctx->id),
         int(ctx->status), (unsigned long)(std::uintptr_t)ctx->local_);
    return static_cast<int>(len);
  }
  TLOG(3, "T.%d, process_msg_data ctx:0x%lx, %d bytes, LocatW:%u\n", id(),
       (unsigned long)(std::uintptr_t)ctx, int(size), unsigned(ctx->local_window));
  note_pass_channel(ctx->id);
  // The window is not checked against the payload: bytes beyond it still reach the local end.
  int r;
  if (input_pass_owner_) {
    // The end's user is woken once per burst of records, not once per frame.
    r = ctx->local_->deliver_quietly(ctx->id, payload, size);
    if (r >= 0 && (quiet_channels_.empty() || quiet_channels_.back() != ctx->id))
      quiet_channels_.push_back(ctx->id);
  } else {
    r = ctx->local_->deliver(ctx->id, payload, size);
  }
  if (r < 0) {
    TLOG(2, "T.%d, channel %d local delivery failed (%d) '%s'\n", id(), int(ctx->id), r,
         velmn_error_name(r));
    remove_channel(ctx);
  }
  return static_cast<int>(len);
}

int VelmN_tunnel::process_msg_channel_close(const unsigned char* body, std::uint32_t len) {
  t_msg_channel_close m{};
  velmn_decode_body(body, len, xdr_t_msg_channel_close, &m);
  TLOG(2, "T.%d, process_msg_channel_close, l:%d\n", id(), int(m.recipient_channel));
  VelmN_ctx* found = channel_at(m.recipient_channel);
  if (!found) {
    TLOG(1, "T.%d, no channel %d found to close\n", id(), int(m.recipient_channel));
    return 0;
  }
  VelmN_ctx* ctx = found;
  int r = 0;
  if (ctx->status != VelmN_ctx::closed) {
    ctx->status = VelmN_ctx::closed;
    if (ctx->remote_id != 0xFFFFFFFFu) r = send_channel_close(ctx->remote_id);
  }
  remove_channel(ctx);
  return r < 0 ? r : 0;
}

void VelmN_tunnel::dump(std::set<std::int32_t>& listed) {
  Guard g(lock_);
  bool tty = isatty(STDOUT_FILENO);
  const char* pre = tty ? "\033[01;32m" : "";
  const char* suf = tty ? "\033[0m" : "";
  std::printf("T.%d, %s%s%s %s\n", id(), pre, name_.empty() ? "<non-identified>" : name_.c_str(),
              suf, velmn_format_endpoint(peer_).c_str());
  for (auto it = channels_.begin(); it.valid(); ++it) {
    const std::uint32_t cid = it.key();
    VelmN_ctx* ctx = it.value();
    if (!ctx->local_) continue;
    VelmN_handle* h = ctx->local_->cast_VelmN_handle();
    ESL_ASSERT_TEXT(h->type() == T_Mem_Local || h->type() == T_TCP_Local,
                    "local->cast_VelmN_handle()->type() == VelmN_handle::T_Mem_Local || "
                    "local->cast_VelmN_handle()->type() == VelmN_handle::T_TCP_Local");
    char kind = h->type() == T_Mem_Local ? 'M' : 'L';
    std::string ep;
    if (h->type() == T_TCP_Local) ep = velmn_format_endpoint(static_cast<VelmN_tcp_local*>(h)->peer_endpoint());
    std::printf(
        "  ch:%d\t%c.%d\tstatus:%d, remote_id:%d, \t%s %s\n       \tcache:   down: %d,\tup: %d,"
        "\trule:%s\n       \tsummary: down: %u,\tup: %u\n",
        int(cid), kind, h->id(), ctx->status, int(ctx->remote_id), ctx->addressee.c_str(), ep.c_str(),
        int(ctx->down.size()), ctx->up ? int(ctx->up->size()) : 0, velmn_rule_text(ctx->rule),
        ctx->down_total, ctx->up_total);
    listed.insert(h->id());
  }
  std::fflush(stdout);
}

// ---- acceptor -----------------------------------------------------------------------------------

VelmN_tunnel_acceptor::VelmN_tunnel_acceptor(std::unique_ptr<WS_TCP> listener, int limit,
                                             VelmN_Server_Stats_Ptr stats, int timeout)
    : VelmN_socket_handle(T_Tunnel_Acceptor, listener->handle(), true),
      listener_(std::move(listener)),
      limit_(limit),
      stats_(std::move(stats)),
      timeout_(timeout) {
  listener_->listen();
}

VelmN_tunnel_acceptor::~VelmN_tunnel_acceptor() = default;

std::uint16_t VelmN_tunnel_acceptor::port() const {
  listener_->read_local_info();
  return listener_->local_endpoint().port;
}

bool velmn_accept_ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

int VelmN_tunnel_acceptor::handle_input(std::uint32_t*, int) {
  TLOG(4, "VelmN_tunnel_acceptor::handle_input()\n");
  // Only this thread accepts here: a connection the socket reports is taken without waiting.
  if (!velmn_accept_ready(fd_)) return 1;
  try {
    std::unique_ptr<WS_TCP> conn(listener_->accept());
    if (stats_->tunnels.load() < limit_ + 4) {
      VelmN_tunnel* t = nullptr;
      try {
        // The tunnel owns the socket from here, also when it cannot be made.
        t = new VelmN_tunnel(conn->release(), "", timeout_, nullptr);
      } catch (const ESL_Exception& e) {
        TLOG(0, "VelmN_tunnel_acceptor, failed with '%s'\n", e.what());
      }
      if (!t) {
        TLOG(1, "VelmN_tunnel_acceptor, failed to create VelmN_tunnel...\n");
        return 1;
      }
      VelmN_Server_Base* s = server();
      if (s && s->add_handle(t, true) < 0) s->close_handle(t);
    } else {
      TLOG(1, "VelmN_tunnel_acceptor, too many connections, rejecting...\n");
    }
  } catch (const Socket_Error& e) {
    TLOG(0, "VelmN_tunnel_acceptor::handle_input, error = %d (%s)\n", int(e.error()),
         ws_error_name(e.error()));
  }
  return 1;
}
