// A tunnel channel that ends at a TCP connection on this machine, and the listening handle whose
// accepted connections name the channel to open in their first bytes.
//
// Both run on the thread of the server that serves them and the channel's tunnel; they have no
// lock of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Channel.h"
#include "velmnet/VelmN_Handle.h"

class WS_TCP;

inline constexpr std::uint32_t VELMN_TCP_LOCAL_BUFFER = 4120;

class VelmN_tcp_local : public VelmN_local, public VelmN_socket_handle {
 public:
  enum State : std::int32_t { waiting_header = 0, bound = 1 };

  // Takes over the socket: an accepted connection (no context, empty name) or one this side is
  // connecting for the channel ctx (name = the addressee).
  VelmN_tcp_local(int fd, VelmN_ctx* ctx, const std::string& name);
  ~VelmN_tcp_local() override;

  // VelmN_endpoint / VelmN_local (called by the tunnel)
  void hold_input() override;
  void unhold_input() override;
  int deliver(std::uint32_t channel, const void* data, std::uint32_t length) override;
  void window(std::uint32_t, std::uint32_t) override {}
  void unlink(std::uint32_t channel) override;
  VelmN_handle* cast_VelmN_handle() override { return this; }
  bool get_info(channel_info& out) override;

  // VelmN_handle / VelmN_socket_handle (called by the server)
  VelmN_local* owner() override { return this; }
  void close() override;
  int handle_input(std::uint32_t* mask, int quantum) override;
  int handle_output(std::uint32_t* mask, int quantum) override;
  int handle_connect() override;

  // Local endpoint equal to a and peer endpoint equal to b (refreshed from the socket first when
  // they may not be known yet).
  bool matches_endpoints(const VelmN_Peer_Address& a, const VelmN_Peer_Address& b);
  VelmN_Peer_Address local_endpoint() const;
  VelmN_Peer_Address peer_endpoint() const;
  State state() const { return state_; }

 private:
  int read_socket(void* buffer, std::uint32_t size);
  int write_socket(const void* data, std::uint32_t length);
  // 1 complete, 0 incomplete, -1 failed.
  int take_channel_header();
  void move_local_window(std::uint32_t n);
  void want_output();

  // Writes what the closed channel left queued; shuts the socket once all of it is written.
  int write_tail();
  // Bytes the program sent that the channel has not taken yet.
  std::uint32_t unsent() const;
  void pass_on_rest();

  State state_;
  std::unique_ptr<WS_TCP> conn_;
  // Bytes the channel had queued for the socket when it closed: written before the socket shuts.
  std::string tail_;
  bool draining_ = false;
  // Closed by the server while unsent() > 0: the end holds a reference of its own until the
  // channel has taken the rest or ends.
  bool lingering_ = false;
  // The rule "buffer_or_disconnect" gave up on the channel: what waits is dropped with it.
  bool overflowed_ = false;
  unsigned char in_buf_[VELMN_TCP_LOCAL_BUFFER];
  std::uint32_t in_fill_ = 0;
  std::uint32_t consumed_ = 0;
};

class VelmN_tcp_local_acceptor : public VelmN_socket_handle {
 public:
  // Takes over a bound socket and listens on it; throws Socket_Error.
  explicit VelmN_tcp_local_acceptor(std::unique_ptr<WS_TCP> listener);
  ~VelmN_tcp_local_acceptor() override;
  VelmN_local* owner() override { return nullptr; }
  int handle_input(std::uint32_t* mask, int quantum) override;
  int handle_output(std::uint32_t*, int) override { return 0; }
  int handle_connect() override { return 0; }
  std::uint16_t port() const;

 private:
  std::unique_ptr<WS_TCP> listener_;
};
