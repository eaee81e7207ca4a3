// IP addresses and endpoints as the server interfaces carry them (packed records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// version 0: no address, 4: IPv4 (32-bit number in host order), 6: IPv6 (16 bytes).
struct t_ip_address {
  std::uint32_t version;
  union {
    std::uint32_t v4;
    std::uint8_t v6[16];
  } u;

  t_ip_address() : version(0) { std::memset(&u, 0, sizeof u); }
  explicit t_ip_address(std::uint32_t v4_host_order) : version(4) {
    std::memset(&u, 0, sizeof u);
    u.v4 = v4_host_order;
  }
  t_ip_address(const t_ip_address& o) : version(0) { *this = o; }
  t_ip_address& operator=(const t_ip_address& o) {
    if (this == &o) return *this;
    std::memset(&u, 0, sizeof u);
    if (o.version == 4) {
      version = 4;
      u.v4 = o.u.v4;
    } else if (o.version == 6) {
      version = 6;
      std::memcpy(u.v6, o.u.v6, sizeof u.v6);
    } else {
      version = 0;
    }
    return *this;
  }

  void set_v4(std::uint32_t v4_host_order) {
    std::memset(&u, 0, sizeof u);
    version = 4;
    u.v4 = v4_host_order;
  }
  bool is_v4() const { return version == 4; }
  std::uint32_t v4() const { return u.v4; }

  bool operator==(const t_ip_address& o) const {
    if (version != o.version) return false;
    if (version == 4) return u.v4 == o.u.v4;
    if (version == 6) return std::memcmp(u.v6, o.u.v6, sizeof u.v6) == 0;
    return true;
  }
  bool operator!=(const t_ip_address& o) const { return !(*this == o); }
};

struct t_ip_endpoint {
  t_ip_address addr;
  std::uint16_t port;  // host order

  t_ip_endpoint() : addr(), port(0) {}
  t_ip_endpoint(std::uint32_t v4_host_order, std::uint16_t p) : addr(v4_host_order), port(p) {}
  t_ip_endpoint(const t_ip_address& a, std::uint16_t p) : addr(a), port(p) {}
  t_ip_endpoint(const t_ip_endpoint& o) : addr(o.addr), port(o.port) {}
  t_ip_endpoint& operator=(const t_ip_endpoint& o) {
    addr = o.addr;
    port = o.port;
    return *this;
  }

  const t_ip_address& address() const { return addr; }
  bool operator==(const t_ip_endpoint& o) const { return port == o.port && addr == o.addr; }
  bool operator!=(const t_ip_endpoint& o) const { return !(*this == o); }
};

#pragma pack(pop)

static_assert(sizeof(t_ip_address) == 20, "t_ip_address is 20 bytes packed");
static_assert(sizeof(t_ip_endpoint) == 22, "t_ip_endpoint is 22 bytes packed");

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
  ip_v4_text(ep.addr.u.v4, buffer);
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
