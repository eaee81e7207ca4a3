#include "velmnet/VelmN_Frame.h"

#include "xrpc/XRPC_Memory_Stream.h"

namespace {
void put_u16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
}  // namespace

std::uint32_t velmn_encode_frame(unsigned char* buf, std::int32_t type, xdrproc_t proc,
                                 void* record) {
  XRPC_Memory_Output_Stream out(buf + VELMN_FRAME_HEADER, VELMN_FRAME_MAX - VELMN_FRAME_HEADER);
  proc(out.xdr(), record);
  std::uint32_t length = VELMN_FRAME_HEADER + static_cast<std::uint32_t>(out.size());
  put_u16(buf, length);
  put_u16(buf + 2, static_cast<std::uint32_t>(type));
  return length;
}

void velmn_encode_data_header(unsigned char* buf, std::uint32_t recipient, std::uint32_t payload) {
  put_u16(buf, 8 + payload);
  put_u16(buf + 2, 7);
  buf[4] = static_cast<unsigned char>(recipient >> 24);
  buf[5] = static_cast<unsigned char>(recipient >> 16);
  buf[6] = static_cast<unsigned char>(recipient >> 8);
  buf[7] = static_cast<unsigned char>(recipient);
}

std::uint32_t velmn_decode_body(const unsigned char* body, std::uint32_t len, xdrproc_t proc,
                                void* record) {
  XRPC_Memory_Input_Stream in(body, len);
  proc(in.xdr(), record);
  return static_cast<std::uint32_t>(in.position());
}
