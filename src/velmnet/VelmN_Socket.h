// The socket-like interface through which code inside the process uses a tunnel channel, and
// the event pool an end reports to when a server multiplexes many ends.
#pragma once

#include <cstdint>
#include <string>

struct VelmN_Pool_Id {
  std::int32_t idx = 0;
  std::int32_t handle_id = -1;
};

// Event bits: 1 input, 2 output, 4 error.
class VelmN_Socket_Event_Pool_Base {
 public:
  virtual ~VelmN_Socket_Event_Pool_Base() = default;
  virtual void add_event(const VelmN_Pool_Id& id, std::uint32_t bits) = 0;
};

class VelmN_socket {
 public:
  virtual ~VelmN_socket() = default;
  // Blocking; throw VelmN_Socket_Error.
  virtual void send(const void* bytes, std::uint32_t length) = 0;
  virtual std::uint32_t recv(void* buffer, std::uint32_t size) = 0;
  virtual void recv_exact(void* buffer, std::uint32_t size) = 0;
  // Count, -11 (nothing now) or -10057 (channel gone).
  virtual int recv_nonblocking(void* buffer, std::uint32_t size) = 0;
  virtual int send_nonblocking(const void* bytes, std::uint32_t length) = 0;
  // The user lets go of the end (releases the user's reference).
  virtual void destroy() = 0;
  virtual void close() = 0;
  virtual void set_event_pool(const VelmN_Pool_Id& id, VelmN_Socket_Event_Pool_Base* pool) = 0;
  virtual std::int32_t id() = 0;
  virtual std::string name() = 0;
  virtual bool has_input() = 0;
  virtual bool output_congested() = 0;
  // Bytes that send_nonblocking took still wait for the tunnel's window (closing now drops them).
  virtual bool output_pending() { return false; }
};

// What serves the calls that the peer opens on channels to this process.
class VelmN_Upcall_Server {
 public:
  virtual ~VelmN_Upcall_Server() = default;
  // Takes one reference of the end; throws to refuse it.
  virtual void add_session(VelmN_socket* socket) = 0;
  // True when channels to this addressee ("app:AT_SC", "port:3306") come here as well; the
  // library's own application (AT_ADMIN_UI) always does.
  virtual bool serves(const std::string& addressee) { return false; }
};
