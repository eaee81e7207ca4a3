// Server side: module definitions (constant data of generated server code), the context
// member stubs see, the dispatcher of one server connection, and the per-thread upcall context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_Stream.h"
#include "xrpc/XRPC_XDR.h"

class XRPC_Server_Context;
class XRPC_Server_Dispatcher;

// The bytes "XMD\0" in memory order.
inline constexpr std::uint32_t XRPC_MODULE_DEF_MAGIC = 0x00444D58u;

// Member stub: decodes arguments through the context, calls the servant, sends the result.
typedef void (*XRPC_Member_Stub)(XRPC_Server_Context* context, XRPC_Interface* servant);
// Servant factory: a new servant for one dispatcher, or null.
typedef XRPC_Interface* (*XRPC_Servant_Factory)(XRPC_Server_Context* context);

// Member flags.
inline constexpr std::uint32_t XRPC_MEMBER_ONEWAY = 1;

struct XRPC_Member_Def {
  XRPC_Member_Stub stub_;  // null: no such member
  std::uint32_t flags_;
  const char* name_;
};

struct XRPC_Interface_Def {
  std::uint32_t count_;  // highest member number + 1; 0 marks an absent interface id
  XRPC_Servant_Factory factory_;
  const XRPC_Member_Def* members_;
  std::uint32_t hash_;
  const char* name_;
};

struct XRPC_Module_Def {
  std::uint32_t magic_;  // XRPC_MODULE_DEF_MAGIC
  std::int32_t id_;      // 0-255
  std::uint32_t count_;  // highest interface id + 1
  const XRPC_Interface_Def* interfaces_;  // entry 0 unused
  const char* name_;
};

// What member stubs see of the dispatcher.
class XRPC_Server_Context {
 public:
  // Decodes the request's arguments into `args` with `routine`.
  virtual void decode_args(void* args, xdrproc_t routine) = 0;
  // Sends a SUCCESS reply carrying `result`.
  virtual void send_result(void* result, xdrproc_t routine) = 0;
  virtual ~XRPC_Server_Context() = default;
};

class XRPC_Server_Dispatcher : public XRPC_Server_Context {
 public:
  explicit XRPC_Server_Dispatcher(const XRPC_Module_Def* def = nullptr);
  ~XRPC_Server_Dispatcher() override;
  XRPC_Server_Dispatcher(const XRPC_Server_Dispatcher&) = delete;
  XRPC_Server_Dispatcher& operator=(const XRPC_Server_Dispatcher&) = delete;

  void register_module(const XRPC_Module_Def* def);

  // Reads one request record from the stream and runs it. For REQUEST_WITH_TS stores in
  // *delay (when given) the milliseconds since the header's timestamp.
  void dispatch(XRPC_Stream* stream, std::uint32_t* delay = nullptr);
  // Runs a request whose header the caller has placed with set_request_header.
  void dispatch_request(XRPC_Stream* stream, std::uint32_t* delay = nullptr);

  void decode_args(void* args, xdrproc_t routine) override;
  void send_result(void* result, xdrproc_t routine) override;
  void send_reply(void* result, xdrproc_t routine, std::int32_t status);

  const char* module_name(std::uint32_t call_id, const char* default_text) const;
  const char* interface_name(std::uint32_t call_id, const char* default_text) const;
  const char* member_name(std::uint32_t call_id, const char* default_text) const;

  const xrpc_header& request_header() const { return header_; }
  void set_request_header(const xrpc_header& h) { header_ = h; }
  XRPC_Stream* stream() const { return stream_; }
  bool reply_started() const { return reply_started_ != 0; }
  // The member table entry of the call being run (null outside a call); a wrapping member stub
  // finds what it wraps by it.
  const XRPC_Member_Def* current_member() const { return current_member_; }

 private:
  struct Module_Slot {
    const XRPC_Module_Def* def_;
    XRPC_Interface** servants_;
  };

  void run(XRPC_Stream* stream, std::uint32_t* delay);
  void dispatch_call(std::uint32_t* delay);
  void reply_status(bool oneway, std::int32_t status);

  std::size_t modules_count_ = 0;
  Module_Slot* modules_ = nullptr;
  XRPC_Stream* stream_ = nullptr;
  xrpc_header header_;
  unsigned char reply_started_ = 0;
  const XRPC_Member_Def* current_member_ = nullptr;
};

// Size of an endpoint record {version, 16 address bytes, port} packed to one byte.
inline constexpr std::size_t XRPC_ENDPOINT_SIZE = 22;

enum : std::uint32_t {
  XRPC_UPCALL_NONE = 0,
  XRPC_UPCALL_TCP = 2,
  XRPC_UPCALL_CHANNEL = 3,
};

// Where the current call of a server thread came from.
struct t_xrpc_upcall_context {
  std::uint32_t kind = XRPC_UPCALL_NONE;
  const void* peer = nullptr;   // points at peer_ep once set
  const void* local = nullptr;  // points at local_ep once set
  std::int32_t channel_id = -1;
  unsigned char peer_ep[XRPC_ENDPOINT_SIZE] = {};
  unsigned char local_ep[XRPC_ENDPOINT_SIZE] = {};
  std::uint32_t server_value = 0;

  // EP is the endpoint record (22 bytes, packed).
  template <class EP>
  void set_tcp(std::uint32_t k, const EP& peer_endpoint, const EP& local_endpoint) {
    static_assert(sizeof(EP) == XRPC_ENDPOINT_SIZE, "endpoint record of 22 bytes expected");
    kind = k;
    std::memcpy(peer_ep, &peer_endpoint, XRPC_ENDPOINT_SIZE);
    std::memcpy(local_ep, &local_endpoint, XRPC_ENDPOINT_SIZE);
    peer = peer_ep;
    local = local_ep;
  }
  template <class EP>
  EP peer_endpoint() const {
    static_assert(sizeof(EP) == XRPC_ENDPOINT_SIZE, "endpoint record of 22 bytes expected");
    EP e;
    std::memcpy(static_cast<void*>(&e), peer_ep, XRPC_ENDPOINT_SIZE);
    return e;
  }
  template <class EP>
  EP local_endpoint() const {
    static_assert(sizeof(EP) == XRPC_ENDPOINT_SIZE, "endpoint record of 22 bytes expected");
    EP e;
    std::memcpy(static_cast<void*>(&e), local_ep, XRPC_ENDPOINT_SIZE);
    return e;
  }
};

// The calling thread's context, created on first use (kind 0, channel id -1) and freed when
// the thread ends.
t_xrpc_upcall_context* xrpc_upcall_context();
