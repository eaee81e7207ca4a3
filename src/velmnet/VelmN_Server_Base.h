// Tunnel server core: one thread (an ESL_Thread under the server's thread name) that serves
// tunnels, channel ends and listening sockets, executes the requests other threads queue for it
// and closes tunnels that stay silent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "esl/ESL_Containers.h"
#include "esl/ESL_Thread.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Channel.h"
#include "velmnet/VelmN_Handle.h"

class VelmN_tunnel;
class VelmN_mem_local;
class VelmN_tcp_local;
class VelmN_socket;
class VelmN_Upcall_Server;
class Poll_Handle_Set;

// Resolves a port (0 for an application hop) and an application type (a t_app_type value;
// AT_TOTAL for a port hop) to a local endpoint; an address of 0 leaves it unresolved.
using VelmN_App2EP = std::function<VelmN_Peer_Address(std::uint16_t port, std::int32_t app)>;

// The system's application types by their enumerator texts (exact comparison); false for an
// unknown text.
bool velmn_app_type_from_text(const std::string& text, std::int32_t* value);
// Enumerator text of an application type ("<Unknown:t_app_type>" for other values).
const char* velmn_app_type_text(std::int32_t value);
extern const std::int32_t VELMN_AT_ADMIN_UI;  // this library's own application
extern const std::int32_t VELMN_AT_TOTAL;
using VelmN_Disconnect_Notify = void (*)(std::int32_t handle_id);

// Milliseconds one handle may spend in one input or output call.
extern std::atomic<int> time_quantum;

// Channel address helpers: hops separated by ';', name and value joined by ':'.
std::string first_hop(const std::string& text);
std::string next_hops(const std::string& text);
std::string hop_name(const std::string& hop);
std::string hop_value(const std::string& hop);

class VelmN_Server_Base : public ESL_Thread {
 public:
  enum Request_Kind : int {
    eec_add_handle = 0,
    eec_close_handle = 1,
    eec_handle_exists = 2,
    eec_close_local_tunnel = 3,
    eec_open_velmn_socket = 4,
    eec_set_tunnel_name_no_rsp = 5,
    eec_set_name = 6,
    eec_get_peer_endpoint = 7,
    eec_dump = 8,
    eec_tunnel_output = 9,
    eec_tunnel_input = 10,
    eec_channel_tunnel = 11,
  };

  VelmN_Server_Base(const char* thread_name, const std::string& name, unsigned max_connections,
                    VelmN_Server_Stats_Ptr stats, int accept_timeout,
                    VelmN_Upcall_Server* upcall, VelmN_App2EP app2ep);
  virtual ~VelmN_Server_Base();
  VelmN_Server_Base(const VelmN_Server_Base&) = delete;
  VelmN_Server_Base& operator=(const VelmN_Server_Base&) = delete;

  // Releases the suspended thread; later calls do nothing.
  void start();
  // Asks the loop to end and waits for the thread. signal_stop_hook runs first, while the loop
  // still serves requests.
  void stop_and_wait();
  bool stop_requested() const { return stop_.load(); }

  virtual int new_VelmN_tunnel_ex_safe(const std::string& name, const VelmN_Peer_Address& ep,
                                       int timeout, VelmN_Disconnect_Notify notify,
                                       VelmN_tunnel** out = nullptr);
  // Listens for tunnels on the bind address and port (0: any free port, reported through
  // bound_port).
  virtual int new_VelmN_tunnel_acceptor_safe(std::uint16_t port, int max_tunnels,
                                             std::uint16_t* bound_port = nullptr);
  // Listens for local TCP connections that open channels (0: any free port).
  int new_VelmN_local_acceptor_safe(std::uint16_t port, std::uint16_t* bound_port = nullptr);
  // IPv4 address (host order) that acceptors bind to; any address unless set before.
  void set_bind_address(std::uint32_t address) { bind_address_ = address; }
  std::uint32_t bind_address_public() const { return bind_address_; }

  // ---- server thread ----
  int add_handle(VelmN_handle* h, bool start);
  void detach_handle(VelmN_handle* h);
  void close_handle(VelmN_handle* h);
  // A tunnel its owner closes: closed, and released once the frames it queued have been written
  // and the peer has ended the connection (within VELMN_CLOSE_DRAIN_MS). Until then it stays
  // served but is nobody's handle any more (find_handle does not find it).
  void close_tunnel_after_output(VelmN_tunnel* t);
  VelmN_handle* find_handle(std::int32_t id);
  VelmN_tunnel* find_tunnel(const std::string& name);
  VelmN_ctx* new_VelmN_ctx(const std::string& request);
  VelmN_local* new_VelmN_local_req(const std::string& addressee, VelmN_ctx* ctx);
  VelmN_mem_local* new_srv_mem_local(VelmN_ctx* ctx);
  // Starts a non-blocking connection to address:port (host order) as the channel's end.
  VelmN_tcp_local* tcp_connect_local(std::uint32_t address, std::uint16_t port, VelmN_ctx* ctx,
                                     const std::string& addressee);
  // The channel that an accepted local connection asked for, with the end as its local end.
  VelmN_ctx* new_VelmN_tcp_local_came(const std::string& request, VelmN_tcp_local* end);
  // The TCP end whose local endpoint is a and whose peer endpoint is b.
  VelmN_tcp_local* find_tcp_local(const VelmN_Peer_Address& a, const VelmN_Peer_Address& b);
  // Tunnels call these to move themselves within the keep-alive lists.
  void touch_in(VelmN_tunnel* t);
  void touch_out(VelmN_tunnel* t);
  // Serve this handle's input again in the next pass without waiting (bytes that TLS holds and
  // the socket does not report).
  void reserve(VelmN_socket_handle* h, std::uint32_t bits);
  // Report the handle's socket for output once more (a pass cut short by the quantum).
  void trigger_output(VelmN_socket_handle* h);

  // ---- any thread ----
  // Set or clear interest bits of a served socket; setting output arms one output report.
  void add_event(int fd, std::uint32_t bits);
  void remove_event(int fd, std::uint32_t bits);

  bool add_handle_safe(VelmN_handle* h, bool start);
  void close_handle_safe(std::int32_t id);
  bool handle_exists_safe(std::int32_t id);
  // The tunnel that carries the channel end with this id, as an identity to compare (never to be
  // used as a tunnel: it may be gone once this returns), or null.
  const void* channel_tunnel_safe(std::int32_t id);
  void close_local_tunnel_safe(std::int32_t id);
  // The new end's socket part (one reference for the caller) or null; the result is its id
  // or -10057.
  int open_velmn_socket_safe(const std::string& request, VelmN_socket** out);
  void set_tunnel_name_safe(std::int32_t id, const std::string& name);
  void set_name_safe(const std::string& name);
  int get_peer_endpoint_safe(std::int32_t id, VelmN_Peer_Address* out);
  void dump_safe();
  void tunnel_output_safe(VelmN_tunnel* t);
  // The tunnel's input was read by a channel end's thread: it counts for the keep-alive order,
  // and once that thread has stopped, the input is watched and served again.
  void tunnel_input_safe(VelmN_tunnel* t);

  std::string name();
  // True on this server's own thread.
  bool on_server_thread() const;
  const VelmN_Server_Stats_Ptr& stats() const { return stats_; }
  int accept_timeout() const { return accept_timeout_; }
  // Handles in the id map, tunnels in the keep-alive list (tests read them after a request
  // round trip).
  std::size_t handle_count_unsafe() const { return id_map_.size(); }
  // Waits of the event loop so far (tests).
  std::uint64_t pass_count() const { return passes_.load(); }
  // Fault injection of a simulated peer: while *flag is true this server's tunnels queue their
  // frames (heartbeats included) and write none. Set before tunnels are added; null clears.
  void set_output_hold(const std::atomic<bool>* flag) { output_hold_.store(flag); }
  bool output_held() const {
    const std::atomic<bool>* f = output_hold_.load();
    return f && f->load();
  }
  // A tunnel found its output held: once the hold ends its frames go out, however short the
  // hold was.
  void note_output_held() { held_output_.store(true, std::memory_order_relaxed); }

 protected:
  void signal_stop_hook() override;
  virtual void after_serve(VelmN_handle*, bool) {}
  virtual void release_handle(VelmN_handle* h);
  virtual int on_add_tunnel(VelmN_tunnel*) { return 0; }
  virtual void remove_pending(VelmN_tunnel*) {}
  // A close asked for a tunnel still in its handshake: closed at once and taken off the pending
  // list; whoever serves the handshake drops it.
  virtual void close_pending(VelmN_tunnel* t);
  // Printed dump of tunnels and channels.
  void dump();
  // Stops the thread and closes every handle; derived destructors call it first.
  void shutdown();

  std::mutex pending_lock_;
  std::vector<VelmN_tunnel*> pending_;  // one reference each

 private:
  struct Request {
    int seq;
    int kind;
    VelmN_handle* handle = nullptr;
    bool start = false;
    std::int32_t id = -1;
    std::string text;
    VelmN_Peer_Address* endpoint = nullptr;
    bool awaited = false;  // a caller waits for its response
  };
  struct Response {
    int seq;
    std::intptr_t value;
  };

  void execute() override;
  void pass();
  void process_requests();
  std::intptr_t execute_request(Request& r, bool& has_response);
  std::intptr_t send_request(Request r);
  void post_request(Request r);
  void keepalive();
  void wake();
  void serve(VelmN_socket_handle* h, int fd, std::uint32_t bits, std::uint32_t mask);
  std::intptr_t open_velmn_socket(const std::string& request);

  std::string name_;
  std::mutex name_lock_;
  VelmN_App2EP app2ep_;
  VelmN_Upcall_Server* upcall_;
  VelmN_Server_Stats_Ptr stats_;
  int accept_timeout_;
  unsigned max_connections_;
  int acceptor_count_ = 0;
  std::uint32_t bind_address_ = 0;

  // Handles by socket (no reference) and by id (one reference each), sized for max_connections;
  // their nodes come from the maps' block caches.
  ESL_Hash_Map<int, VelmN_socket_handle*> io_map_;
  ESL_Hash_Map<std::int32_t, VelmN_handle*> id_map_;
  std::list<VelmN_tunnel*> in_que_;
  std::list<VelmN_tunnel*> out_que_;
  // Tunnels closed by their owners that still write their last frames (the reference the id
  // map held).
  std::list<VelmN_tunnel*> closing_;

  std::unique_ptr<Poll_Handle_Set> handle_set_;
  std::map<int, std::uint32_t> reserved_;  // server thread only
  bool shut_down_ = false;

  std::mutex req_lock_;
  std::condition_variable req_cond_;
  std::vector<Request> requests_;
  std::vector<Response> responses_;
  std::atomic<bool> requests_pending_{false};
  int request_counter_ = 0;
  bool closed_for_requests_ = false;

  std::atomic<std::thread::id> thread_id_{};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<const std::atomic<bool>*> output_hold_{nullptr};
  bool was_held_ = false;  // server thread only
  std::atomic<bool> held_output_{false};
  class mem_chunk_policy* policy_;
  friend class VelmN_tunnel;
};
