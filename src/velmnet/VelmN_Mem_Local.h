// In-memory channel end: a tunnel channel used like a socket by code inside the process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <mutex>

#include "velmnet/VelmN_Channel.h"
#include "velmnet/VelmN_Handle.h"
#include "velmnet/VelmN_Socket.h"

// Channel buffering size of channel ends (the up buffer's limit).
extern std::atomic<std::uint32_t> BufferSize;

class VelmN_mem_local : public VelmN_local, public VelmN_handle, public VelmN_socket {
 public:
  // Bound to ctx (may be null); held until the tunnel unholds it.
  explicit VelmN_mem_local(VelmN_ctx* ctx);
  ~VelmN_mem_local() override;

  // VelmN_endpoint / VelmN_local, called by the tunnel with its lock held.
  void hold_input() override;
  void unhold_input() override;
  int deliver(std::uint32_t channel, const void* data, std::uint32_t length) override;
  int deliver_quietly(std::uint32_t channel, const void* data, std::uint32_t length) override;
  void wake_reader() override;
  bool unhold_input_quietly() override;
  void wake_senders() override;
  bool wait_over(bool sending) override;
  bool user_waits() override;
  void window(std::uint32_t, std::uint32_t) override {}
  void unlink(std::uint32_t channel) override;
  VelmN_handle* cast_VelmN_handle() override { return this; }
  bool get_info(channel_info& out) override;
  void set_ctx(VelmN_ctx* ctx);

  // VelmN_handle
  VelmN_local* owner() override { return this; }
  void close() override;

  // VelmN_socket
  void send(const void* bytes, std::uint32_t length) override;
  std::uint32_t recv(void* buffer, std::uint32_t size) override;
  void recv_exact(void* buffer, std::uint32_t size) override;
  int recv_nonblocking(void* buffer, std::uint32_t size) override;
  int send_nonblocking(const void* bytes, std::uint32_t length) override;
  void destroy() override;
  void set_event_pool(const VelmN_Pool_Id& id, VelmN_Socket_Event_Pool_Base* pool) override;
  std::int32_t id() override { return VelmN_handle::id(); }
  std::string name() override;
  bool has_input() override;
  bool output_congested() override;
  bool output_pending() override;

 private:
  using Lock = std::unique_lock<std::recursive_mutex>;
  void notify(std::uint32_t bits, bool all);
  // Lock held: as notify, but a wake-up of waiting threads that is due is returned, for the
  // caller to give once it has released the lock (a woken thread then does not find it taken).
  bool wake_due(std::uint32_t bits);
  // Releases the lock, then wakes the waiting threads when `wake` says so.
  void unlock_and_wake(Lock& lock, bool wake);
  // Lock held: the end may send again; true when waiting threads are to be woken.
  bool unhold_locked();
  // Lock held; reports consumed bytes to the tunnel (lock released around the call). The
  // channel may have closed meanwhile.
  void move_local_window(Lock& lock, std::uint32_t bytes);
  // Lock held; hands bytes to the tunnel (lock released around the call). Sets gone when the
  // context disappeared meanwhile.
  int deliver_to_tunnel(Lock& lock, const void* bytes, std::uint32_t length, bool& gone);
  std::uint32_t take_down(void* buffer, std::uint32_t size);
  // Lock held: the thread reads the tunnel's input while it waits (lock released around the
  // call). -1: the end is gone; 0: not possible, wait on the condition; 1: look again.
  int assist_tunnel(Lock& lock, bool sending);

  std::recursive_mutex lock_;
  std::condition_variable_any cond_;
  int waiters_ = 0;  // threads in cond_.wait, under lock_
  bool signalled_ = false;  // every thread in cond_.wait has been woken, under lock_
  bool wake_due_ = false;   // data delivered quietly, wake_reader still to come, under lock_
  bool held_ = true;
  std::uint32_t consumed_ = 0;
  // What the peer delivered before the channel closed and nobody has read yet: still readable.
  std::string leftover_;
  std::uint32_t take_leftover(void* buffer, std::uint32_t size);
  VelmN_Socket_Event_Pool_Base* event_pool_ = nullptr;
  VelmN_Pool_Id pool_id_;
  bool closing_ = false;
};
