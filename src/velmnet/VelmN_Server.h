// The tunnel server of the process and its handshake server: new tunnels are served by the
// handshake server until the peer has spoken, then handed to the main server.
#pragma once

#include <atomic>

#include "velmnet/VelmN_Server_Base.h"

class VelmN_Server;

class VelmN_Handshake_Server : public VelmN_Server_Base {
 public:
  VelmN_Handshake_Server(VelmN_Server* main, const std::string& name, unsigned max_connections,
                         VelmN_Server_Stats_Ptr stats, int accept_timeout);
  ~VelmN_Handshake_Server() override;

 protected:
  void after_serve(VelmN_handle* h, bool flag) override;
  void release_handle(VelmN_handle* h) override;

 private:
  VelmN_Server* main_;
};

class VelmN_Server : public VelmN_Server_Base {
 public:
  VelmN_Server(const std::string& name, unsigned max_connections, VelmN_Upcall_Server* upcall,
               VelmN_App2EP app2ep, int accept_timeout, std::uint32_t buffer_size);
  ~VelmN_Server() override;

  static VelmN_Server* instance() { return instance_.load(std::memory_order_acquire); }

  // Connects an outgoing tunnel: its id, -1 when the handshake server refused it, the negated
  // error code of a failed connection, or -10057.
  int new_VelmN_tunnel_safe(const std::string& name, const VelmN_Peer_Address& ep, int timeout,
                            VelmN_Disconnect_Notify notify);
  int new_VelmN_tunnel_ex_safe(const std::string& name, const VelmN_Peer_Address& ep, int timeout,
                               VelmN_Disconnect_Notify notify, VelmN_tunnel** out = nullptr) override;
  int new_VelmN_tunnel_acceptor_safe(std::uint16_t port, int max_tunnels,
                                     std::uint16_t* bound_port = nullptr) override;
  VelmN_Handshake_Server* handshake_server() { return hs_; }
  std::size_t pending_count();

 protected:
  void signal_stop_hook() override;
  int on_add_tunnel(VelmN_tunnel* t) override;
  void remove_pending(VelmN_tunnel* t) override;
  void close_pending(VelmN_tunnel* t) override;

 private:
  VelmN_Handshake_Server* hs_ = nullptr;
  static std::atomic<VelmN_Server*> instance_;
};

// Library-wide start and stop of the TLS layer.
// 1 when the TLS context is ready, 0 when it could not be made.
int ssl_socket_init_lib();
int ssl_socket_fini_lib();
