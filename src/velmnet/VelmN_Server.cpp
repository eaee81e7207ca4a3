#include "velmnet/VelmN_Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "velmnet/Handle_Set.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Mem_Local.h"
#include "velmnet/VelmN_Tunnel.h"

#define SLOG(level, ...) VELMN_LOG(velmn_dbg_srv(), level, __VA_ARGS__)

std::atomic<VelmN_Server*> VelmN_Server::instance_{nullptr};

// Connects a TCP socket to the endpoint within timeout ms (-1: the thread's default) and hands
// it over; throws Socket_Error.
int velmn_connect_tcp(const VelmN_Peer_Address& ep, int timeout_ms) {
  WS_TCP tcp;
  tcp.open(ep.address, ep.port, static_cast<std::uint32_t>(timeout_ms));
  return tcp.release();
}

// ---- handshake server ---------------------------------------------------------------------------

VelmN_Handshake_Server::VelmN_Handshake_Server(VelmN_Server* main, const std::string& name,
                                               unsigned max_connections, VelmN_Server_Stats_Ptr stats,
                                               int accept_timeout)
    : VelmN_Server_Base("VelmN_HandshakeSrv", name, max_connections, std::move(stats),
                        accept_timeout, nullptr, nullptr),
      main_(main) {
  start();
}

VelmN_Handshake_Server::~VelmN_Handshake_Server() { shutdown(); }

void VelmN_Handshake_Server::after_serve(VelmN_handle* h, bool flag) {
  if (h->type() != VelmN_handle::T_Tunnel) return;
  if (!flag && !static_cast<VelmN_tunnel*>(h)->has_peer_spoken()) return;
  detach_handle(h);
  release_handle(h);
}

void VelmN_Handshake_Server::release_handle(VelmN_handle* h) { main_->add_handle_safe(h, false); }

// ---- main server --------------------------------------------------------------------------------

VelmN_Server::VelmN_Server(const std::string& name, unsigned max_connections,
                           VelmN_Upcall_Server* upcall, VelmN_App2EP app2ep, int accept_timeout,
                           std::uint32_t buffer_size)
    : VelmN_Server_Base("VelmN_Srv", name, max_connections, std::make_shared<VelmN_Server_Stats>(),
                        accept_timeout, upcall, std::move(app2ep)) {
  BufferSize.store(buffer_size);
  SLOG(1, "VELMN_SRV start, BufferSize %lu\n", (unsigned long)buffer_size);
  hs_ = new VelmN_Handshake_Server(this, name, max_connections, stats(), accept_timeout);
  instance_.store(this, std::memory_order_release);
  start();
}

VelmN_Server::~VelmN_Server() {
  stop_and_wait();
  VelmN_Server* self = this;
  instance_.compare_exchange_strong(self, nullptr);
  delete hs_;
  hs_ = nullptr;
  shutdown();
}

void VelmN_Server::signal_stop_hook() {
  // The handshake server hands its remaining handles over while this thread still runs.
  delete hs_;
  hs_ = nullptr;
}

std::size_t VelmN_Server::pending_count() {
  std::lock_guard<std::mutex> g(pending_lock_);
  return pending_.size();
}

void VelmN_Server::remove_pending(VelmN_tunnel* t) {
  std::lock_guard<std::mutex> g(pending_lock_);
  auto it = std::find(pending_.begin(), pending_.end(), t);
  if (it != pending_.end()) {
    pending_.erase(it);
    t->release();
  }
}

void VelmN_Server::close_pending(VelmN_tunnel* t) {
  VelmN_Handshake_Server* hs = hs_;
  if (hs) hs->close_handle_safe(t->id());
  VelmN_Server_Base::close_pending(t);
}

int VelmN_Server::on_add_tunnel(VelmN_tunnel* t) {
  int r = t->process_cached_input();
  if (r < 0) {
    SLOG(4, "Srv.0x%lx, on_add_tunnel.%d, initial cache processing failed with %d\n",
         (unsigned long)(std::uintptr_t)this, t->id(), r);
    t->close();
    return r;
  }
  // Bytes that TLS already decrypted are not reported by the socket.
  if (t->tls_pending()) reserve(t, INPUT_MASK);
  return 0;
}

int VelmN_Server::new_VelmN_tunnel_ex_safe(const std::string& name, const VelmN_Peer_Address& ep,
                                           int timeout, VelmN_Disconnect_Notify notify,
                                           VelmN_tunnel** out) {
  if (out) *out = nullptr;
  return new_VelmN_tunnel_safe(name, ep, timeout, notify);
}

int VelmN_Server::new_VelmN_tunnel_safe(const std::string& name, const VelmN_Peer_Address& ep,
                                        int timeout, VelmN_Disconnect_Notify notify) {
  std::string eps = velmn_format_endpoint(ep);
  const unsigned long self = (unsigned long)(std::uintptr_t)this;
  try {
    int fd = velmn_connect_tcp(ep, timeout);
    auto* t = new VelmN_tunnel(fd, name, timeout, notify);
    SLOG(3, "Srv.0x%lx, new_VelmN_tunnel_safe(%s,%s), succeed\n", self, eps.c_str(), name.c_str());
    int id = t->id();
    {
      std::lock_guard<std::mutex> g(pending_lock_);
      t->add_ref();  // the pending list's reference
      pending_.push_back(t);
    }
    VelmN_Handshake_Server* hs = hs_;
    if (!hs || !hs->add_handle_safe(t, true)) return -1;
    return id;
  } catch (const Socket_Error& e) {
    SLOG(0, "Srv.0x%lx, new_VelmN_tunnel_safe(%s,%s) exception '%s'\n", self, eps.c_str(),
         name.c_str(), e.what());
    return -static_cast<int>(e.error());
  } catch (const ESL_Exception& e) {
    SLOG(0, "Srv.0x%lx, new_VelmN_tunnel_safe(%s,%s), Exception: %s\n", self, eps.c_str(),
         name.c_str(), e.what());
    return -10057;
  }
}

int VelmN_Server::new_VelmN_tunnel_acceptor_safe(std::uint16_t port, int max_tunnels,
                                                 std::uint16_t* bound_port) {
  if (!hs_) return -10057;
  hs_->set_bind_address(bind_address_public());
  return hs_->new_VelmN_tunnel_acceptor_safe(port, max_tunnels, bound_port);
}

int ssl_socket_init_lib() { return ssl_socket_init() ? 1 : 0; }
int ssl_socket_fini_lib() { return ssl_socket_fini(); }
