// Helpers of the configuration record tests: XDR words and texts as bytes, zeroed records,
// decoding, and the type a union error names.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "ConfigTestSupport.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace config_test {

inline std::string words(std::initializer_list<std::uint32_t> ws) {
  std::string s;
  for (std::uint32_t w : ws)
    for (int k = 24; k >= 0; k -= 8) s.push_back(static_cast<char>((w >> k) & 0xFF));
  return s;
}

inline std::string text(const char* t) {
  std::uint32_t n = std::uint32_t(std::strlen(t));
  std::string s = words({n}) + t;
  s.append((4 - n % 4) % 4, '\0');
  return s;
}

template <class T>
T zeroed() {
  T v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  return v;
}

template <class T>
void decode(xdrproc_t proc, const std::string& bytes, T* value) {
  XRPC_Memory_Stream::Input in(bytes.data(), bytes.size());
  proc(in.xdr(), value);
}

// The union error's place ("invalid_union" of the type named) from coding `value` both ways:
// "<encoding>|<decoding `wire`>".
template <class T>
std::string union_error(xdrproc_t proc, T* value, const std::string& wire) {
  std::string where;
  try {
    encode(proc, value);
  } catch (const XRPC_Error& e) {
    where = e.where();
  }
  T back = zeroed<T>();
  try {
    decode(proc, wire, &back);
  } catch (const XRPC_Error& e) {
    where += std::string("|") + e.where();
  }
  XDR_Free_Safe(&back, proc);
  return where;
}

}  // namespace config_test
