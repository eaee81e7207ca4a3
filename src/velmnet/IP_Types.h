// IP addresses and endpoints as the server interfaces carry them, and their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// t_ip_address and t_ip_endpoint are the generated records with their hand-written operations.
#include "IPC_Global.h"

// Dotted text of an IPv4 address in host order ("a.b.c.d"); buffer of at least 16 bytes.
inline const char* ip_v4_text(std::uint32_t a, char* buffer) {
  unsigned n = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned b = (a >> shift) & 0xFFu;
    if (b >= 100) buffer[n++] = char('0' + b / 100);
    if (b >= 10) buffer[n++] = char('0' + (b / 10) % 10);
    buffer[n++] = char('0' + b % 10);
    if (shift) buffer[n++] = '.';
  }
  buffer[n] = 0;
  return buffer;
}

// "a.b.c.d:port" of an IPv4 endpoint; buffer of at least 22 bytes.
inline const char* ip_endpoint_text(const t_ip_endpoint& ep, char* buffer) {
  ip_v4_text(ep.addr.ip4, buffer);
  std::size_t n = std::strlen(buffer);
  buffer[n++] = ':';
  char digits[6];
  int d = 0;
  unsigned port = ep.port;
  do {
    digits[d++] = char('0' + port % 10);
    port /= 10;
  } while (port);
  while (d) buffer[n++] = digits[--d];
  buffer[n] = 0;
  return buffer;
}
