// One TLS tunnel between two tunnel servers: frames, HELLO and heartbeats, silence detection,
// and the tunnel's flow-controlled channels. Also the listening handle that accepts tunnels.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "esl/ESL_Containers.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Channel.h"
#include "velmnet/VelmN_Handle.h"
#include "velmnet/VelmN_Server_Base.h"

class WS_TCP;

inline constexpr std::uint32_t MAX_TUNNEL_PACKET_SIZE = 4128;
inline constexpr std::uint32_t VELMN_HEARTBEAT_MS = 5000;
// Output written by other threads is reported to the server thread at most once per interval.
inline constexpr std::uint32_t VELMN_NOTE_INTERVAL_MS = 1000;
// Most bytes of the frame stream one TLS record carries (the protocol's largest record).
inline constexpr std::uint32_t VELMN_TLS_RECORD_MAX = 16384;
// Longest wait of a channel end's thread reading the tunnel's input before it looks again at
// what it waits for (a safety net: whatever ends the wait also wakes it at once).
inline constexpr int VELMN_ASSIST_POLL_MS = 1000;
// A thread reading the tunnel's input in its end's place looks for input without sleeping for
// this long after a wait that input ended soon, since more is likely on its way: sleeping and
// being woken would cost more than the look.
inline constexpr int VELMN_ASSIST_SPIN_US = 50;
// Longest life of a tunnel its owner closed, while it writes what it queued and waits for the
// peer to end the connection.
inline constexpr std::uint32_t VELMN_CLOSE_DRAIN_MS = 5000;

// The tunnel's re-entrant lock. A thread that has to wait for it is counted, so that the server
// thread's input pass, which holds the lock while records keep arriving, can let it in between
// two reads instead of at the end of its time quantum.
class VelmN_tunnel_lock {
 public:
  void lock() {
    if (m_.try_lock()) return;
    waiters_.fetch_add(1, std::memory_order_relaxed);
    m_.lock();
    waiters_.fetch_sub(1, std::memory_order_relaxed);
  }
  bool try_lock() { return m_.try_lock(); }
  void unlock() { m_.unlock(); }
  // Another thread waits for the lock.
  bool contended() const { return waiters_.load(std::memory_order_relaxed) > 0; }

 private:
  std::recursive_mutex m_;
  std::atomic<int> waiters_{0};
};

class VelmN_tunnel : public VelmN_endpoint, public VelmN_socket_handle {
 public:
  enum State : std::int32_t { waiting_hello = 0, active = 1, closed = 2 };

  // Takes over the connected socket. An empty name makes an accepted tunnel (server role).
  VelmN_tunnel(int fd, const std::string& name, int timeout, VelmN_Disconnect_Notify notify);
  // An accepted tunnel whose TLS handshake another thread completed.
  VelmN_tunnel(std::unique_ptr<SSL_Socket> tls, int timeout);
  ~VelmN_tunnel() override;

  // VelmN_handle
  VelmN_local* owner() override { return nullptr; }
  void close() override;
  bool is_valid() override;
  void on_added() override;
  int handle_input(std::uint32_t* mask, int quantum) override;
  int handle_output(std::uint32_t* mask, int quantum) override;
  int handle_connect() override;

  int check_in(bool& more);
  int check_out(bool& more);
  int process_cached_input();
  bool has_peer_spoken();
  // TLS holds decrypted bytes that the socket will not report.
  bool tls_pending();
  int announce_name(const std::string& name);
  VelmN_Peer_Address peer_endpoint();
  void note_output();
  // A thread waiting on the in-memory end of channel `cid` (for data, or for window when
  // `sending`) reads the tunnel's input itself while no other thread reads it, so what it waits
  // for comes without a hand-off from the server thread. False when it may not (it waits as
  // usual); else returns true once the end's wait is over (VelmN_local::wait_over), the tunnel
  // stopped, or a frame came that only the server thread handles; the server thread then
  // watches the input again.
  bool assist_input(VelmN_local* end, std::uint32_t cid, bool sending);
  // Server thread: no thread reads in the server's place; the input is watched again (true).
  bool watch_input_again();
  // The last input pass carried data or window reports of another channel than the one
  // before (within the pass or from the pass before): waiting
  // threads leave the reading to the server thread. Read with an end's lock held.
  bool many_channels_busy() const { return many_busy_.load(std::memory_order_relaxed); }
  // Senders waiting for the lock in deliver.
  int senders_waiting() const { return senders_waiting_.load(std::memory_order_relaxed); }
  // Arms output for frames queued while the server held output back.
  void resume_output();
  // Server thread, once the tunnel is closed at its owner's request: the frames queued so far
  // (the last calls of its channels, their closes) are still written; then this side ends its
  // output and reads and drops input until the peer ends the connection, so that the socket
  // never closes with unread input (a reset could overtake the frames). False when the
  // connection cannot carry them any more: the tunnel then goes at once.
  bool begin_closing(std::uint32_t deadline);
  // Server thread: begin_closing has been called; its deadline.
  bool closing() const { return closing_; }
  std::uint32_t close_deadline() const { return close_deadline_; }
  std::string tunnel_name();
  int timeout() const { return timeout_; }

  // Frames
  int send(const void* frame, std::uint32_t length);
  int send_hello_packet(const std::string& name);
  int send_hb_prob();
  int process_incoming(const unsigned char* bytes, std::uint32_t size);
  // Feeds bytes as if read from the connection and processes the complete frames (fuzzing and
  // tests). Returns the processing result.
  int inject_input(const void* bytes, std::uint32_t size);

  // Channels
  VelmN_ctx* new_channel(t_buffering_rule rule, const std::string& address);
  VelmN_ctx* find_channel(std::uint32_t id);
  void remove_channel(VelmN_ctx* ctx);
  void allow_outbound();
  std::size_t channel_count();
  // VelmN_endpoint
  void hold_input() override;
  void unhold_input() override;
  int deliver(std::uint32_t channel, const void* data, std::uint32_t length) override;
  void window(std::uint32_t channel, std::uint32_t bytes) override;
  void unlink(std::uint32_t channel) override;
  VelmN_handle* cast_VelmN_handle() override { return this; }

  VelmN_tunnel_lock& lock() { return lock_; }
  State state() const { return state_; }
  std::uint32_t out_queued();
  // Dump of the tunnel and its channels; moves listed end ids into `listed`.
  void dump(std::set<std::int32_t>& listed);

 private:
  friend class VelmN_Server_Base;
  VelmN_tunnel(std::unique_ptr<SSL_Socket> tls, const std::string& name, int timeout,
               VelmN_Disconnect_Notify notify);
  std::uint32_t next_channel_id();
  int __handle_input(int quantum);
  // Lock held: one read pass of an assisting channel thread; false when it has to stop.
  bool assisted_pass();
  // Lock held: frames of this type and channel are left to the server thread (the assistant
  // handles data and window reports of in-memory ends, and heartbeats).
  bool server_only(std::uint32_t type, const unsigned char* body, std::uint32_t blen);
  // Lock held: a thread waits on another end than `self` (the server thread then reads: it
  // serves many waiting ends better than one of them can).
  bool others_wait(VelmN_local* self);
  // Lock held: a data frame or window report of the channel was handled in an input pass.
  void note_pass_channel(std::uint32_t cid);
  // Lock held: an input pass ends; many_busy_ tells whether the channel changed in it.
  void begin_input_pass();
  void end_input_pass();
  void end_pass_channels();
  // Lock held: wakes an assisting thread to look again at what it waits for.
  void wake_assistant();
  int read_pass(int quantum);
  // Lock held: the window report of a channel end.
  void apply_window(std::uint32_t channel, std::uint32_t bytes);
  // Lock held: applies the reports queued while the server thread read input.
  void apply_queued_reports();
  // Lock held: wakes the users of the ends that got data quietly.
  void wake_readers();
  int __handle_output(int quantum);
  // Lock held, while closing: input is read and dropped (the peer's end of the stream ends the
  // tunnel); output writes the queue, then ends this side's output.
  int closing_input(int quantum);
  int closing_output(int quantum);
  // Wakes the senders whose window grew during an input pass, the tunnel's lock released.
  static void wake_senders(std::vector<VelmN_local*>& ends);
  int processing_loop();
  // Writes the queued frames at once unless frames queued earlier wait for the server thread
  // (others_queued), output is held or the socket is not connected; then output is armed.
  // A write error shuts the connection down and is returned.
  int write_queued(bool others_queued);
  // Writes the front of the queue through TLS as one record of up to VELMN_TLS_RECORD_MAX
  // bytes and removes what was written; returns the write's result.
  int write_front();
  // Server thread: the tunnel moves to the tail of the keep-alive list with last_output_.
  void mark_output_noted();
  int send_record(std::int32_t type, void (*proc)(class XDR_Stream*, void*), void* record);
  int send_channel_open(VelmN_ctx* ctx, const std::string& address);
  int send_channel_open_confirm(VelmN_ctx* ctx);
  int send_channel_open_failure(std::uint32_t recipient, std::int32_t reason, const char* text);
  int send_channel_close(std::uint32_t recipient);
  int send_window_adjust(VelmN_ctx* ctx, std::uint32_t bytes);
  int send_channel_data(VelmN_ctx* ctx, const unsigned char* data, std::uint32_t n);
  int process_msg_global_request(const unsigned char* body, std::uint32_t len);
  int process_msg_channel_open(const unsigned char* body, std::uint32_t len);
  int process_msg_open_channel_confirm(const unsigned char* body, std::uint32_t len);
  int process_msg_open_channel_failure(const unsigned char* body, std::uint32_t len);
  int process_msg_window_adjust(const unsigned char* body, std::uint32_t len);
  int process_msg_data(const unsigned char* body, std::uint32_t len);
  int process_msg_channel_close(const unsigned char* body, std::uint32_t len);
  void update_output_interest();
  bool output_held();

  VelmN_tunnel_lock lock_;
  bool accepted_;
  std::unique_ptr<SSL_Socket> tls_;
  State state_;
  bool peer_spoke_ = false;
  unsigned char in_buf_[MAX_TUNNEL_PACKET_SIZE];
  std::uint32_t in_size_ = 0;
  mem_chunk_list out_stream_;
  // Frames spanning several blocks of out_stream_ are gathered here for one record.
  std::unique_ptr<unsigned char[]> out_record_;
  // Written under the lock; the keep-alive pass reads them without it and takes the lock only
  // when a timeout or heartbeat is due.
  std::atomic<std::uint32_t> last_input_;
  std::atomic<std::uint32_t> last_output_;
  // last_output_ when the tunnel last moved within the server's keep-alive list.
  std::uint32_t noted_at_;
  int timeout_;
  // The channels by this side's number, owned; the map's nodes come from its block cache.
  ESL_Hash_Map<std::uint32_t, VelmN_ctx*> channels_{10, true};
  // The channel of the number, or null (under the lock).
  VelmN_ctx* channel_at(std::uint32_t id) const {
    auto* entry = channels_.find(id);
    return entry ? entry->value : nullptr;
  }
  std::uint32_t last_channel_id_ = 0;
  VelmN_Disconnect_Notify notify_;
  bool output_wanted_ = true;
  // Senders (deliver) waiting for the lock.
  std::atomic<int> senders_waiting_{0};
  // The queued bytes are a tail of less than a record left for a waiting sender to write.
  bool tail_left_ = false;
  // Frames sent meanwhile are queued only; the caller writes them together (lock held).
  bool gathering_ = false;
  // Output from other threads is noted on the server thread; one request at a time is enough.
  std::atomic<bool> output_note_posted_{false};
  VelmN_Peer_Address peer_;
  // Window reports of channel ends that found the lock taken by the server thread's input pass.
  std::mutex reports_lock_;
  bool input_pass_ = false;  // under reports_lock_
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reports_;  // under reports_lock_
  std::atomic<bool> reports_pending_{false};
  // The server thread's input pass runs (lock held); channels whose ends got data quietly.
  bool input_pass_owner_ = false;
  std::vector<std::uint32_t> quiet_channels_;
  // Ends whose senders are woken once the pass has released the lock (one reference each).
  std::vector<VelmN_local*> senders_due_;
  // A channel end's thread reads the input in place of the server thread (assist_input).
  bool assistant_ = false;
  std::atomic<bool> assisted_{false};  // assistant_, for the server thread without the lock
  bool assisting_ = false;  // its read pass runs
  bool deferred_ = false;   // it left a frame in in_buf_ for the server thread
  int assist_error_ = 0;    // its pass failed: the server thread closes the tunnel
  int wake_fd_ = -1;        // eventfd that interrupts its wait
  bool assist_quick_ = false;  // its last wait for input ended within a few spin periods
  std::uint32_t assist_noted_at_ = 0;
  std::uint32_t pass_channel_ = 0;  // last channel served by an input pass (0: none yet)
  bool pass_served_ = false;
  bool pass_many_ = false;
  std::atomic<bool> many_busy_{false};
  // Closed by its owner: writing what is queued, then waiting for the peer's end (lock held).
  bool closing_ = false;
  bool half_closed_ = false;  // this side's output has ended
  std::uint32_t close_deadline_ = 0;
  // Keep-alive list membership, maintained by the server thread.
  std::list<VelmN_tunnel*>::iterator in_it_, out_it_;
  bool in_linked_ = false, out_linked_ = false;
};

class VelmN_tunnel_acceptor : public VelmN_socket_handle {
 public:
  // Takes over a bound socket and listens on it; throws Socket_Error.
  VelmN_tunnel_acceptor(std::unique_ptr<WS_TCP> listener, int limit, VelmN_Server_Stats_Ptr stats,
                        int timeout);
  ~VelmN_tunnel_acceptor() override;
  VelmN_local* owner() override { return nullptr; }
  int handle_input(std::uint32_t* mask, int quantum) override;
  int handle_output(std::uint32_t*, int) override { return 0; }
  int handle_connect() override { return 0; }
  std::uint16_t port() const;

 private:
  std::unique_ptr<WS_TCP> listener_;
  int limit_;
  VelmN_Server_Stats_Ptr stats_;
  int timeout_;
};

// Connects a TCP socket to the endpoint within timeout ms (-1: the thread's default) and returns
// it; throws Socket_Error.
int velmn_connect_tcp(const VelmN_Peer_Address& ep, int timeout_ms);
// True when the listening socket has a connection waiting.
bool velmn_accept_ready(int fd);

// Runs the disconnect notifications on the module's notifier thread.
void velmn_post_disconnect_notify(VelmN_Disconnect_Notify notify, std::int32_t id);
// Waits for queued notifications and stops the notifier thread.
void velmn_notify_shutdown();
