// Coding of tunnel frames: a 4-byte header (big-endian length including the header, then the
// message type) followed by the XDR body.
#pragma once

#include <cstdint>

#include "xrpc/XRPC_XDR.h"

inline constexpr std::uint32_t VELMN_FRAME_HEADER = 4;
inline constexpr std::uint32_t VELMN_FRAME_MAX = 4128;

// Encodes the record as a frame into buf (VELMN_FRAME_MAX bytes); returns the frame length.
// A body that does not fit raises the memory stream's overflow error.
std::uint32_t velmn_encode_frame(unsigned char* buf, std::int32_t type, xdrproc_t proc, void* record);
// The header of a data frame with its recipient; the payload goes at buf + 8.
void velmn_encode_data_header(unsigned char* buf, std::uint32_t recipient, std::uint32_t payload);
// Decodes a body into the record; returns the bytes the record used.
std::uint32_t velmn_decode_body(const unsigned char* body, std::uint32_t len, xdrproc_t proc,
                                void* record);
inline std::uint16_t velmn_get_u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
