// Handles served by a tunnel server: the reference-counted base, the base of handles with a
// socket, process-wide handle ids and the counters two servers share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

class VelmN_Server_Base;
class VelmN_local;

class VelmN_handle {
 public:
  enum Type : int {
    T_TCP_Local_Acceptor = 1,
    T_Tunnel_Acceptor = 2,
    T_TCP_Local = 4,
    T_Mem_Local = 8,
    T_Tunnel = 16,
  };

  explicit VelmN_handle(Type type);
  virtual ~VelmN_handle();
  VelmN_handle(const VelmN_handle&) = delete;
  VelmN_handle& operator=(const VelmN_handle&) = delete;

  virtual void add_ref();
  virtual void release();
  // The channel end embedding this handle (channel ends only).
  virtual VelmN_local* owner() = 0;
  virtual void close() {}
  virtual bool is_valid() { return true; }
  virtual void on_added() {}

  Type type() const { return type_; }
  std::int32_t id() const { return id_; }
  VelmN_Server_Base* server() const { return server_.load(std::memory_order_acquire); }
  void set_server(VelmN_Server_Base* s) { server_.store(s, std::memory_order_release); }
  std::int32_t ref_count() const { return ref_count_.load(); }

 private:
  std::atomic<std::int32_t> ref_count_{1};
  Type type_;
  std::int32_t id_;
  std::atomic<VelmN_Server_Base*> server_{nullptr};
};

// A handle with a socket (every type but T_Mem_Local). Results below 0 ask the server to close
// the handle.
class VelmN_socket_handle : public VelmN_handle {
 public:
  VelmN_socket_handle(Type type, int fd, bool connected)
      : VelmN_handle(type), fd_(fd), connected_(connected) {}

  virtual int handle_input(std::uint32_t* mask, int quantum) = 0;
  virtual int handle_output(std::uint32_t* mask, int quantum) = 0;
  virtual int handle_connect() = 0;

  int socket() const { return fd_; }
  // Set by the server thread that serves the handle first; read by threads writing to it.
  bool connected() const { return connected_.load(std::memory_order_acquire); }
  void set_connected(bool c) { connected_.store(c, std::memory_order_release); }

 protected:
  int fd_;
  std::atomic<bool> connected_;
};

class VelmN_Handle_ID_Factory {
 public:
  static VelmN_Handle_ID_Factory& instance();
  std::int32_t next_id();
  void release_id(std::int32_t id);
  // Ids in use (for tests and the shutdown check).
  std::size_t in_use();
  // Tests: the next search starts after `last`.
  void set_last(std::int32_t last);

 private:
  std::mutex lock_;
  std::set<std::int32_t> ids_;
  std::int32_t last_ = -1;
};

struct VelmN_Server_Stats {
  std::atomic<std::int32_t> tcp_handles{0};
  std::atomic<std::int32_t> tunnels{0};
  std::atomic<std::int32_t> mem_locals{0};
};
using VelmN_Server_Stats_Ptr = std::shared_ptr<VelmN_Server_Stats>;
