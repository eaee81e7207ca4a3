/*
 * Reads and writes XDR data in a fixed buffer, and writes it to a growing string. Integers travel
 * as four big-endian bytes whatever the host's order. Each fixed-buffer operation checks the space
 * left before it touches data or cursor, so a throw leaves both unchanged.
 */
#include "xrpc/XRPC_Memory_Stream.h"

#include <cstring>

XRPC_Memory_Stream::Input::Input(const void* start, const void* end)
    : start_(static_cast<const unsigned char*>(start)),
      current_(static_cast<const unsigned char*>(start)),
      end_(static_cast<const unsigned char*>(end)) {}

// The whole buffer counts as one record, so a second call reads the same bytes again.
void XRPC_Memory_Stream::Input::next_record() { current_ = start_; }

xrpc_int32_t XRPC_Memory_Stream::Input::get_int32() {
  // The cursor never passes end_, so the difference is not negative, provided the constructor got
  // start <= end.
  std::size_t left = std::size_t(end_ - current_);
  if (left < 4) throw_stream_underflow("XRPC_Memory_Stream::get_int32", 4, left);
  const unsigned char* p = current_;
  current_ += 4;
  return static_cast<xrpc_int32_t>(xrpc_uint32_t(p[0]) << 24 | xrpc_uint32_t(p[1]) << 16 |
                                   xrpc_uint32_t(p[2]) << 8 | p[3]);
}

void XRPC_Memory_Stream::Input::get_bytes(void* data, std::size_t n) {
  std::size_t left = std::size_t(end_ - current_);
  // Comparing with the bytes left avoids forming current_ + n, which could overflow for a huge n.
  if (left < n) throw_stream_underflow("XRPC_Memory_Stream::get_bytes", n, left);
  // memcpy must not be given a null pointer even for zero bytes, so an empty read may pass null.
  if (n) std::memcpy(data, current_, n);
  current_ += n;
}

XRPC_Memory_Stream::Output::Output(void* start, void* end)
    : start_(static_cast<unsigned char*>(start)),
      current_(static_cast<unsigned char*>(start)),
      end_(static_cast<unsigned char*>(end)) {}

void XRPC_Memory_Stream::Output::put_int32(xrpc_int32_t value) {
  std::size_t room = std::size_t(end_ - current_);
  if (room < 4) throw_stream_overflow("XRPC_Memory_Stream::put_int32", 4, room);
  // Shifted as unsigned to keep negative values well defined: -2 is written as FF FF FF FE.
  xrpc_uint32_t v = static_cast<xrpc_uint32_t>(value);
  current_[0] = static_cast<unsigned char>(v >> 24);
  current_[1] = static_cast<unsigned char>(v >> 16);
  current_[2] = static_cast<unsigned char>(v >> 8);
  current_[3] = static_cast<unsigned char>(v);
  current_ += 4;
}

void XRPC_Memory_Stream::Output::put_bytes(const void* data, std::size_t n) {
  std::size_t room = std::size_t(end_ - current_);
  if (room < n) throw_stream_overflow("XRPC_Memory_Stream::put_bytes", n, room);
  if (n) std::memcpy(current_, data, n);
  // Moves by exactly n; no padding to a multiple of four is added here.
  current_ += n;
}

void XRPC_String_Output_Stream::put_int32(xrpc_int32_t value) {
  const xrpc_uint32_t v = static_cast<xrpc_uint32_t>(value);
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  // The explicit length matters, since the bytes may be zero and append without it would stop
  // there.
  out.append(b, 4);
}
