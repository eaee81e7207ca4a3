// Helpers of the golden-encoding tests: encode and decode through memory streams, byte images
// built from words, and the XDR error a coding raises.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "xrpc/XRPC_XDR.h"

namespace golden {

#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using Bytes = std::vector<unsigned char>;

class Golden : public ::testing::Test {
 protected:
  ESL_Object_Manager_Scope om_;
};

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

// The XDR error a routine raises ("" for none) and, for a union error, the type it names.
inline std::string xdr_error(const std::function<void()>& f, std::string* where = nullptr) {
  try {
    f();
  } catch (const XRPC_XDR_Error& e) {
    if (where) *where = e.where();
    return e.what();
  }
  return "";
}

constexpr std::uint32_t M1 = 0xFFFFFFFFu;  // -1

}  // namespace golden
