#include "uilib/NetGlue.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

#include "velmnet/XRPC_LX_TCP_Client_Connection.h"

std::unique_ptr<XRPC_Client_Connection> open_direct_connection(std::uint32_t addr,
                                                               std::uint16_t port,
                                                               std::uint32_t timeout) {
  t_ip_endpoint ep;
  ep.addr.set_v4(addr);
  ep.port = port;
  return std::make_unique<XRPC_LX_TCP_Client_Connection>(ep, 0, 0, timeout);
}

bool ResolveHostAddress(const char* text, std::uint32_t* addr) {
  if (!text || !*text) return false;
  in_addr a{};
  // The broadcast address is the "no address" answer of the address parser, never a system.
  if (inet_pton(AF_INET, text, &a) == 1) {
    if (a.s_addr == INADDR_NONE) return false;
    *addr = ntohl(a.s_addr);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(text, nullptr, &hints, &res) != 0 || !res) return false;
  bool ok = false;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr != INADDR_NONE) {
      *addr = ntohl(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
      ok = true;
      break;
    }
  }
  freeaddrinfo(res);
  return ok;
}
