// Remote calls served on a TCP port: a listen thread accepts connections and each connection
// runs its own dispatcher on a thread of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Sync.h"
#include "esl/ESL_Thread.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Server.h"

ESL_DEFINE_DEBUG_GROUP(xrpc_tcp_srv);

typedef std::vector<const XRPC_Module_Def*> XRPC_Module_List;

class XRPC_TCP_Server_Base {
 public:
  // Both endpoints of one served connection.
  struct endpoints {
    t_ip_endpoint peer{};
    t_ip_endpoint local{};
    bool operator==(const endpoints& o) const { return peer == o.peer && local == o.local; }
  };

  virtual ~XRPC_TCP_Server_Base() = default;
  virtual void add_module_def(const XRPC_Module_Def* def) = 0;
  // Takes the socket of the connection with these endpoints away from the server; null when
  // there is none.
  virtual WS_TCP* grab_socket(const endpoints& ids) = 0;
  virtual void shutdown_socket(WS_TCP* socket) = 0;
};

// "local(a.b.c.d:p) peer(a.b.c.d:p)"; buffer of at least 64 bytes.
const char* endpoints_text(const XRPC_TCP_Server_Base::endpoints& ids, char* buffer);

// One accepted connection and its thread.
class XRPC_TCP_Connection : public ESL_Thread {
 public:
  typedef XRPC_TCP_Server_Base::endpoints endpoints;

  // Takes the socket; serves the definitions of `modules` (read when the thread starts).
  XRPC_TCP_Connection(WS_TCP* socket, const XRPC_Module_List* modules);
  // Serves the given definitions; a peer that has not sent its first whole request within
  // first_request ms is dropped (once it has, it may stay silent between requests for as long
  // as it likes), one that sends a record over max_record bytes (0: no limit) too, and one whose
  // request, once begun, takes longer than request_limit ms to arrive (0: no limit). Sends wait
  // at most first_request ms.
  XRPC_TCP_Connection(WS_TCP* socket, const XRPC_Module_Def* const* defs, std::size_t count,
                      std::uint32_t first_request = WS_INFINITE, std::size_t max_record = 0,
                      std::uint32_t request_limit = 0);
  ~XRPC_TCP_Connection() override;

  // Gives the socket up and asks the thread to stop (without waiting).
  WS_TCP* grab_socket();

  const endpoints& ids() const { return ids_; }

 protected:
  void execute() override;

 private:
  void init(WS_TCP* socket);

  ESL_Critical_Section lock_;
  WS_TCP* socket_;
  XRPC_Module_List own_modules_;
  const XRPC_Module_List* modules_;
  endpoints ids_;
  bool owns_socket_ = true;
  std::uint32_t first_request_ = WS_INFINITE;
  std::size_t max_record_ = 0;
  std::uint32_t request_limit_ = 0;
};

class XRPC_TCP_Server : public ESL_Thread, public XRPC_TCP_Server_Base {
 public:
  // Listens on port (0: a free port the system chooses) on any local address and serves the
  // given definitions. Throws Socket_Error when bind or listen fail.
  XRPC_TCP_Server(std::uint16_t port, const XRPC_Module_Def* def);
  XRPC_TCP_Server(std::uint16_t port, const XRPC_Module_Def* const* defs, std::size_t count);
  ~XRPC_TCP_Server() override;

  // Definitions added before connections arrive are served by them.
  void add_module_def(const XRPC_Module_Def* def) override;
  WS_TCP* grab_socket(const endpoints& ids) override;
  void shutdown_socket(WS_TCP* socket) override;

  std::uint16_t port() const { return listener_.local_endpoint().port; }
  // Connections currently listed (stopped ones are removed at the next accept).
  std::size_t connection_count();

 protected:
  void execute() override;

 private:
  void start_listening(const XRPC_Module_Def* const* defs, std::size_t count);

  ESL_Critical_Section lock_;
  WS_TCP listener_;
  std::vector<XRPC_TCP_Connection*> connections_;
  XRPC_Module_List modules_;
};
