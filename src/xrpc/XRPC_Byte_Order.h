// Big-endian 32-bit words of the record-marking headers.
#pragma once

#include "xrpc/XRPC_XDR.h"

namespace xrpc_byte_order {

inline xrpc_uint32_t load_be32(const unsigned char* p) {
  // Each byte is widened before its shift: left as a promoted int, a first byte of 0x80 would
  // shift into the sign bit. Bytes 00 00 01 02 load as 258.
  return xrpc_uint32_t(p[0]) << 24 | xrpc_uint32_t(p[1]) << 16 | xrpc_uint32_t(p[2]) << 8 | p[3];
}

inline void store_be32(unsigned char* p, xrpc_uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace xrpc_byte_order
