// Remote calls that the peer opens on tunnel channels to this process: each channel end is a
// client of a leader/follower pool whose workers read requests without blocking, run them
// through a dispatcher of the client's own and write the replies back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "esl/ESL_Containers.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_LF_Pool.h"
#include "esl/ESL_Sync.h"
#include "velmnet/VelmN_Socket.h"
#include "xrpc/XRPC_Server.h"

ESL_DEFINE_DEBUG_GROUP(xrpc_tp_velmn_srv);

// "%d.%d" of idx and handle id.
std::string pool_id_text(const VelmN_Pool_Id& id);

class velmn_lftp_srv_impl;

// Ready list of channel events: each registered handle has a record with pending and wanted
// bits; a record whose (wanted | 4) & pending is not empty waits in arrival order.
class VelmN_Socket_Event_Pool : public VelmN_Socket_Event_Pool_Base {
 public:
  VelmN_Socket_Event_Pool();
  ~VelmN_Socket_Event_Pool() override;

  void add_event(const VelmN_Pool_Id& id, std::uint32_t bits) override;
  VelmN_Pool_Id register_handle(std::int32_t handle_id);
  void unregister_handle(const VelmN_Pool_Id& id);
  void set_wanted(const VelmN_Pool_Id& id, std::uint32_t bits);
  // Takes the next ready record off the list; false when none is ready.
  bool next_ready(VelmN_Pool_Id& id, std::uint32_t& mask);
  // Waits once unless something is ready or stop is set.
  void wait(const ESL_LF_Thread_Pool_Manager* server);
  void wake();
  // Registered records (tests).
  std::size_t size();

 private:
  struct Record {
    std::int32_t idx;
    std::int32_t handle_id;
    std::uint32_t pending = 0;
    std::uint32_t wanted = 0;
    bool queued = false;
  };
  void requeue(Record* r);
  void unqueue(Record* r);

  std::mutex lock_;
  std::condition_variable cond_;
  std::vector<Record*> events_;
  std::vector<Record*> ready_;  // arrival order; front is the oldest
};

class XRPC_VelmN_Server : public VelmN_Upcall_Server {
 public:
  ~XRPC_VelmN_Server() override = default;
  virtual void add_module_def(const XRPC_Module_Def* def) = 0;
};

class XRPC_LFTP_VelmN_Server : public XRPC_VelmN_Server {
 public:
  // Module definitions end with a null pointer. The definitions must outlive the server.
  static XRPC_LFTP_VelmN_Server* create(unsigned threads, unsigned max_connections,
                                        const XRPC_Module_Def* def, ...);
  static XRPC_LFTP_VelmN_Server* create_list(unsigned threads, unsigned max_connections,
                                             std::uint32_t context_value,
                                             const std::vector<const XRPC_Module_Def*>& defs);
  // Connected clients (tests).
  virtual std::size_t client_count() = 0;
};

class velmn_lftp_event_handler {
 public:
  enum State { S_IDLE = 0, S_BUSY = 1, S_DEAD = 2 };
  explicit velmn_lftp_event_handler(const VelmN_Pool_Id& id) : pool_id_(id) {}
  virtual std::int32_t handle_input() = 0;
  virtual std::int32_t handle_output() = 0;
  virtual std::int32_t process_message() = 0;
  virtual bool has_input() = 0;
  virtual ~velmn_lftp_event_handler();

  void add_ref() { ref_count_.fetch_add(1); }
  void release() {
    if (ref_count_.fetch_sub(1) == 1) delete this;
  }
  const VelmN_Pool_Id& pool_id() const { return pool_id_; }
  State state() const { return state_; }
  void set_state(State s) { state_ = s; }
  // The channel closed with whole requests still to read (server lock held).
  bool closed() const { return closed_; }
  void set_closed() { closed_ = true; }

 protected:
  VelmN_Pool_Id pool_id_;
  State state_ = S_IDLE;
  bool closed_ = false;
  std::atomic<std::int32_t> ref_count_{1};
};

class velmn_lftp_srv_impl : public ESL_LF_Thread_Pool_Manager, public XRPC_LFTP_VelmN_Server {
 public:
  velmn_lftp_srv_impl(unsigned threads, unsigned max_connections, std::uint32_t context_value,
                      const std::vector<const XRPC_Module_Def*>& defs);
  ~velmn_lftp_srv_impl() override;

  void add_module_def(const XRPC_Module_Def* def) override;
  void add_session(VelmN_socket* socket) override;
  std::size_t client_count() override;

  // Per-client memory limit of request and reply buffers.
  static constexpr std::uint32_t MAX_CLIENT_MEMORY = 33554432;

 protected:
  std::int32_t handle_events(unsigned worker_index) override;
  void wake_leader() override { events_.wake(); }

 private:
  void process_message(velmn_lftp_event_handler* h);
  void add_client(velmn_lftp_event_handler* h, std::int32_t handle_id);
  void adopt_pending();
  void remove_client(velmn_lftp_event_handler* h, std::int32_t handle_id);

  ESL_Critical_Section lock_;
  VelmN_Socket_Event_Pool events_;
  std::size_t clients_ = 0;
  std::mutex modules_lock_;
  std::vector<const XRPC_Module_Def*> modules_;
  // Clients added on the tunnel thread and not yet in the map.
  std::mutex pending_lock_;
  std::vector<std::pair<std::int32_t, velmn_lftp_event_handler*>> pending_;
  // The clients by handle id; each entry holds one reference. Its nodes come from the map's own
  // block cache.
  ESL_Hash_Map<std::int32_t, velmn_lftp_event_handler*> map_;
  std::uint32_t context_value_;
};
