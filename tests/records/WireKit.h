// Helpers of the record tests: encode and decode through a memory stream, wire words, texts as
// coded, the XDR error a routine raises, and dirty memory for constructor checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace wire_kit {

#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t M1 = 0xFFFFFFFFu;  // -1

inline Bytes encode(void* rec, xdrproc_t proc) {
  Bytes buf(1 << 18);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  proc(out.xdr(), rec);
  buf.resize(out.size());
  return buf;
}

inline void decode(const Bytes& b, void* rec, xdrproc_t proc) {
  XRPC_Memory_Stream::Input in(b.data(), b.size());
  proc(in.xdr(), rec);
}

inline Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (std::uint32_t w : ws)
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(w >> s));
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// A text as coded: its length word, the characters, zero fill to a multiple of four.
inline Bytes text(const std::string& s) {
  Bytes b = words({static_cast<std::uint32_t>(s.size())});
  b.insert(b.end(), s.begin(), s.end());
  while (b.size() % 4) b.push_back(0);
  return b;
}

// The XDR error a routine raises ("" for none) and, when asked, where it was raised (for a
// union error: the type it names).
inline std::string xdr_error(const std::function<void()>& f, std::string* where = nullptr) {
  try {
    f();
  } catch (const XRPC_XDR_Error& e) {
    if (where) *where = e.where();
    return e.what();
  }
  return "";
}

template <class T>
void dirty(T& v, unsigned char fill = 0x5C) {
  std::memset(static_cast<void*>(&v), fill, sizeof v);
}

}  // namespace wire_kit
