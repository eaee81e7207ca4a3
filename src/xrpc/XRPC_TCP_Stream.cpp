#include <cstring>

#include "xrpc/XRPC_Byte_Order.h"
#include "xrpc/XRPC_Log.h"
#include "xrpc/XRPC_Stream.h"

using xrpc_byte_order::load_be32;
using xrpc_byte_order::store_be32;

XRPC_Output_Stream::~XRPC_Output_Stream() = default;
XRPC_Input_Stream::~XRPC_Input_Stream() = default;

XRPC_TCP_Stream::XRPC_TCP_Stream(XRPC_TCP_Socket* socket)
    : socket_(socket),
      out_current_(out_ + 4),
      out_end_(out_ + BUFFER_SIZE),
      in_current_(in_),
      in_end_of_data_(in_) {}

XRPC_TCP_Stream::~XRPC_TCP_Stream() {
  if (socket_) socket_->release();
}

// ---------------------------------------------------------------- output

void XRPC_TCP_Stream::send_fragment(bool last) {
  std::size_t size = std::size_t(out_current_ - (out_ + 4));
  if (size == 0) return;
  store_be32(out_, static_cast<xrpc_uint32_t>(size) | (last ? RM_LAST_FRAGMENT : 0));
  XRPC_LOG(3, "TCPStr.0x%x, send fragment %d, %s\n", xrpc_tag(this), int(size), last ? "L" : "");
  out_current_ = out_ + 4;
  socket_->write(out_, size + 4);
}

void XRPC_TCP_Stream::put_int32(xrpc_int32_t value) {
  if (out_end_ - out_current_ < 4) send_fragment(false);
  store_be32(out_current_, static_cast<xrpc_uint32_t>(value));
  out_current_ += 4;
}

void XRPC_TCP_Stream::put_bytes(const void* data, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (n) {
    if (out_current_ == out_end_) send_fragment(false);
    std::size_t room = std::size_t(out_end_ - out_current_);
    std::size_t piece = n < room ? n : room;
    std::memcpy(out_current_, p, piece);
    out_current_ += piece;
    p += piece;
    n -= piece;
  }
}

void XRPC_TCP_Stream::end_record() { send_fragment(true); }

// ---------------------------------------------------------------- input

void XRPC_TCP_Stream::read_fragment_header() {
  unsigned char h[4];
  socket_->read_exact(h, 4);
  xrpc_uint32_t v = load_be32(h);
  in_last_fragment_ = (v & RM_LAST_FRAGMENT) != 0;
  in_fragment_not_read_ = v & ~RM_LAST_FRAGMENT;
  if (!in_record_open_) in_record_size_ = 0;
  in_record_size_ += in_fragment_not_read_;
  if (max_record_ && in_record_size_ > max_record_) {
    XRPC_LOG(0, "TCPStr.0x%x, record of %lu bytes or more refused\n", xrpc_tag(this), (unsigned long)in_record_size_);
    in_fragment_not_read_ = 0;
    throw_comm_error("XRPC_TCP_Stream::read_fragment_header", -10040);  // message too long
  }
  XRPC_LOG(3, "TCPStr.0x%x, recv fragment %ld, %s\n", xrpc_tag(this), long(in_fragment_not_read_),
           in_last_fragment_ ? "L" : "");
}

void XRPC_TCP_Stream::fill() {
  in_current_ = in_end_of_data_ = in_;
  if (in_fragment_not_read_ == 0 && in_last_fragment_ && in_record_open_)
    throw_stream_underflow("XRPC_TCP_Stream::fill", 1, 0);
  while (in_fragment_not_read_ == 0) {
    read_fragment_header();
    in_record_open_ = true;
  }
  std::size_t want = in_fragment_not_read_ < BUFFER_SIZE ? in_fragment_not_read_ : BUFFER_SIZE;
  std::size_t got = socket_->read(in_, want);
  if (got > want) got = want;  // a socket reporting more than asked is not trusted
  if (got == 0) throw_comm_error("XRPC_TCP_Stream::fill", -10057);  // never spin on a closed socket
  in_fragment_not_read_ -= got;
  in_end_of_data_ += got;
}

void XRPC_TCP_Stream::get_bytes(void* data, std::size_t n) {
  unsigned char* p = static_cast<unsigned char*>(data);
  while (n) {
    if (in_current_ == in_end_of_data_) fill();
    std::size_t have = std::size_t(in_end_of_data_ - in_current_);
    std::size_t piece = n < have ? n : have;
    std::memcpy(p, in_current_, piece);
    in_current_ += piece;
    p += piece;
    n -= piece;
  }
}

xrpc_int32_t XRPC_TCP_Stream::get_int32() {
  unsigned char b[4];
  if (in_end_of_data_ - in_current_ >= 4) {
    std::memcpy(b, in_current_, 4);
    in_current_ += 4;
  } else {
    get_bytes(b, 4);
  }
  return static_cast<xrpc_int32_t>(load_be32(b));
}

void XRPC_TCP_Stream::next_record() {
  for (;;) {
    while (in_fragment_not_read_) {
      std::size_t want = in_fragment_not_read_ < BUFFER_SIZE ? in_fragment_not_read_ : BUFFER_SIZE;
      std::size_t got = socket_->read(in_, want);
      if (got > want) got = want;
      if (got == 0) throw_comm_error("XRPC_TCP_Stream::next_record", -10057);
      in_fragment_not_read_ -= got;
    }
    if (in_last_fragment_) break;
    read_fragment_header();
    in_record_open_ = true;
  }
  in_record_open_ = false;
  in_current_ = in_end_of_data_ = in_;
}

std::size_t XRPC_TCP_Stream::bytes_available() const {
  std::size_t buffered = std::size_t(in_end_of_data_ - in_current_);
  // Only the last fragment of a record bounds what the record can still deliver.
  if (in_last_fragment_ && buffered + in_fragment_not_read_ > 0) return buffered + in_fragment_not_read_;
  return UNKNOWN_AVAILABLE;
}
