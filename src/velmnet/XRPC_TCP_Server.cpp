/*
 * Accepts TCP connections on a listen thread and serves each one on its own thread until a stop
 * request or an exception ends it. The server's lock guards its list of connections; each
 * connection's lock guards who owns the socket. A socket can be taken out of the server, which
 * ends the serving thread but leaves the socket open for the caller. Destroying a server or a
 * connection first waits for its thread, and only then frees what that thread uses.
 */
#include "velmnet/XRPC_TCP_Server.h"

#include <cstdio>
#include <memory>

#include "esl/ESL_Singleton.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Stream.h"

namespace {

ESL_Debug_Group* srv() { return ESL_Singleton<__ESL_xrpc_tcp_srv_debug_group>::instance(); }

}  // namespace

// Returns the buffer it was given, so a call can stand directly among print arguments. The longest
// text, with two endpoints of 21 characters, takes 57 bytes with its terminator.
const char* endpoints_text(const XRPC_TCP_Server_Base::endpoints& ids, char* buffer) {
  char local[24], peer[24];
  std::snprintf(buffer, 64, "local(%s) peer(%s)", ip_endpoint_text(ids.local, local),
                ip_endpoint_text(ids.peer, peer));
  return buffer;
}

// ---- XRPC_TCP_Connection ------------------------------------------------------------------------

XRPC_TCP_Connection::XRPC_TCP_Connection(WS_TCP* socket, const XRPC_Module_List* modules)
    : ESL_Thread("XRPC_TCP_Connection"), socket_(socket), modules_(modules) {
  init(socket);
}

XRPC_TCP_Connection::XRPC_TCP_Connection(WS_TCP* socket, const XRPC_Module_Def* const* defs,
                                         std::size_t count, std::uint32_t first_request, std::size_t max_record,
                                         std::uint32_t request_limit)
    : ESL_Thread("XRPC_TCP_Connection"),
      socket_(socket),
      modules_(&own_modules_),
      first_request_(first_request),
      max_record_(max_record),
      request_limit_(request_limit) {
  own_modules_.reserve(16);
  // Null entries are skipped here. The list must be complete before init() starts the thread that
  // reads it.
  for (std::size_t i = 0; i < count; ++i)
    if (defs[i]) own_modules_.push_back(defs[i]);
  init(socket);
}

void XRPC_TCP_Connection::init(WS_TCP* socket) {
  // Both endpoints are copied before the thread starts, because it reads them without the lock and
  // they must stay usable once the socket is given away.
  ids_.peer = socket->peer_endpoint();
  ids_.local = socket->local_endpoint();
  start();
}

XRPC_TCP_Connection::~XRPC_TCP_Connection() {
  // The thread works on the socket without holding the lock, so it has to end before the socket is
  // deleted.
  stop_and_wait();
  ESL_Guard g(lock_);
  if (owns_socket_) delete socket_;
  socket_ = nullptr;
}

// Ownership is dropped before the stop request; in the other order the ending thread could still
// close the socket. The thread may be using the socket when this returns, so the caller must wait
// for it, as the server does by deleting the connection.
WS_TCP* XRPC_TCP_Connection::grab_socket() {
  char text[64];
  srv()->print(3, "XRPC_TCP_Connection, grab_socket, 0x%x, %s\n",
               unsigned(reinterpret_cast<std::uintptr_t>(this)), endpoints_text(ids_, text));
  WS_TCP* s;
  {
    ESL_Guard g(lock_);
    owns_socket_ = false;
    s = socket_;
  }
  request_stop();
  return s;
}

void XRPC_TCP_Connection::execute() {
  char peer[24];
  ip_endpoint_text(ids_.peer, peer);
  srv()->print(2, "%s thread started\n", peer);
  try {
    XRPC_Server_Dispatcher dispatcher;
    // The list is read once, so a definition added later reaches only connections whose threads
    // start after that.
    for (const XRPC_Module_Def* def : *modules_) dispatcher.register_module(def);
    XRPC_TCP_Socket_Adapter adapter(socket_, first_request_);
    adapter.set_request_limit(request_limit_);
    XRPC_TCP_Stream stream(&adapter);
    stream.set_max_record(max_record_);
    xrpc_upcall_context()->set_tcp(XRPC_UPCALL_TCP, ids_.peer, ids_.local);
    // A stop request also cancels the blocking receive (the thread's stop event).
    bool served = false;
    while (!stop_requested()) {
      // Without this the deadline of the previous request would carry over and cut the next one
      // short.
      adapter.begin_request();
      dispatcher.dispatch(&stream, nullptr);
      // An established session is never closed for being idle.
      if (!served) adapter.set_wait_timeout(WS_INFINITE);
      served = true;
    }
  } catch (const ESL_Exception& e) {
    srv()->print(2, "%s ESL_Exception '%s'\n", peer, e.what());
  } catch (...) {
    srv()->print(0, "%s unexpected exception\n", peer);
  }
  ESL_Guard g(lock_);
  // Only closes the socket; the destructor deletes it. After grab_socket() it is left open for its
  // new owner.
  if (owns_socket_ && socket_) socket_->close();
  srv()->print(2, "%s thread stopped\n", peer);
}

// ---- XRPC_TCP_Server ----------------------------------------------------------------------------

XRPC_TCP_Server::XRPC_TCP_Server(std::uint16_t port, const XRPC_Module_Def* def)
    : ESL_Thread(""), listener_(port, nullptr) {
  const XRPC_Module_Def* defs[1] = {def};
  // A null definition gives an empty list, not a list holding a null.
  start_listening(defs, def ? 1 : 0);
}

XRPC_TCP_Server::XRPC_TCP_Server(std::uint16_t port, const XRPC_Module_Def* const* defs,
                                 std::size_t count)
    : ESL_Thread(""), listener_(port, nullptr) {
  start_listening(defs, count);
}

void XRPC_TCP_Server::start_listening(const XRPC_Module_Def* const* defs, std::size_t count) {
  (void)xrpc_upcall_context();
  modules_.reserve(16);
  for (std::size_t i = 0; i < count; ++i) {
    // The first null ends the list, even if count is larger: {A, null, B} registers A only.
    if (!defs[i]) break;
    modules_.push_back(defs[i]);
    srv()->print(2, "%d, module to register 0x%x\n", int(listener_.local_endpoint().port),
                 unsigned(reinterpret_cast<std::uintptr_t>(defs[i])));
  }
  // Listening begins before the thread starts, so a failure reaches the caller of the constructor
  // and accept() finds a listening socket.
  listener_.listen();
  start();
}

XRPC_TCP_Server::~XRPC_TCP_Server() {
  // Once the listen thread has ended, no new connection can be added while the list is emptied.
  // Each delete below then waits for that connection's thread.
  stop_and_wait();
  {
    ESL_Guard g(lock_);
    for (XRPC_TCP_Connection* c : connections_) delete c;
    connections_.clear();
  }
  listener_.close();
}

void XRPC_TCP_Server::add_module_def(const XRPC_Module_Def* def) {
  srv()->print(2, "add_module_def\n");
  modules_.push_back(def);
  srv()->print(2, "module to register 0x%x\n", unsigned(reinterpret_cast<std::uintptr_t>(def)));
}

WS_TCP* XRPC_TCP_Server::grab_socket(const endpoints& ids) {
  ESL_Guard g(lock_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if ((*it)->ids() == ids) {
      XRPC_TCP_Connection* c = *it;
      WS_TCP* s = c->grab_socket();
      connections_.erase(it);
      // Waits for the connection's thread, so when the socket is returned that thread no longer
      // uses it. The caller now owns the socket.
      delete c;
      srv()->print(3, "grabbed connection\n");
      return s;
    }
  }
  char text[64];
  srv()->print(0, "grab_socket failed to find id: %s\n", endpoints_text(ids, text));
  return nullptr;
}

void XRPC_TCP_Server::shutdown_socket(WS_TCP*) {
  srv()->print(0, "XRPC_TCP_Server, shutdown_socket is not supported\n");
}

std::size_t XRPC_TCP_Server::connection_count() {
  ESL_Guard g(lock_);
  return connections_.size();
}

void XRPC_TCP_Server::execute() {
  srv()->print(2, "listen thread started\n");
  try {
    while (!stop_requested()) {
      std::unique_ptr<WS_TCP> s(listener_.accept(WS_INFINITE, nullptr, 0, &stop_event()));
      ESL_ASSERT_TEXT(s.get(), "s.get()");
      // Taken only after accept() returns; otherwise grab_socket() and connection_count() would
      // block until the next peer connects.
      ESL_Guard g(lock_);
      connections_.push_back(new XRPC_TCP_Connection(s.release(), &modules_));
      // Finished connections are cleared out here, after an accept, so they stay listed while no
      // new peer arrives.
      for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->state() == ts_stopped) {
          delete *it;
          it = connections_.erase(it);
          srv()->print(3, "removed connection\n");
        } else {
          ++it;
        }
      }
    }
  } catch (const ESL_Exception& e) {
    srv()->print(2, "listen thread, ESL_Exception '%s'\n", e.what());
  } catch (...) {
    srv()->print(0, "listen thread, unexpected exception\n");
  }
  srv()->print(2, "listen thread stopped\n");
}
