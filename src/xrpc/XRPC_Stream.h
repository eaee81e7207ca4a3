// Byte-stream interfaces under the XDR coders, the byte socket, and record marking over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_XDR.h"

// Fragment header: bit 31 marks the last fragment of a record, bits 30-0 the payload size.
inline constexpr xrpc_uint32_t RM_LAST_FRAGMENT = 0x80000000u;

class XRPC_Output_Stream {
 public:
  XRPC_Output_Stream() : xdr_(this) {}
  XRPC_Output_Stream(const XRPC_Output_Stream&) = delete;
  XRPC_Output_Stream& operator=(const XRPC_Output_Stream&) = delete;

  virtual void end_record() = 0;
  // One 32-bit value, written big-endian.
  virtual void put_int32(xrpc_int32_t value) = 0;
  virtual void put_bytes(const void* data, std::size_t n) = 0;
  virtual ~XRPC_Output_Stream();

  XDR_Stream* xdr() { return &xdr_; }

 private:
  XDR_StreamOutput xdr_;
};

class XRPC_Input_Stream {
 public:
  // What bytes_available returns when the stream cannot tell.
  static constexpr std::size_t UNKNOWN_AVAILABLE = static_cast<std::size_t>(-1);

  XRPC_Input_Stream() : xdr_(this) {}
  XRPC_Input_Stream(const XRPC_Input_Stream&) = delete;
  XRPC_Input_Stream& operator=(const XRPC_Input_Stream&) = delete;

  virtual void next_record() = 0;
  // One 32-bit value in host order.
  virtual xrpc_int32_t get_int32() = 0;
  virtual void get_bytes(void* data, std::size_t n) = 0;
  virtual ~XRPC_Input_Stream();
  // Upper bound of the bytes the current record can still deliver, or UNKNOWN_AVAILABLE.
  // The decoder uses it to refuse lengths no record could carry before allocating.
  virtual std::size_t bytes_available() const { return UNKNOWN_AVAILABLE; }

  XDR_Stream* xdr() { return &xdr_; }

 private:
  XDR_StreamInput xdr_;
};

// Both directions: the input part first, then the output part.
class XRPC_Stream : public XRPC_Input_Stream, public XRPC_Output_Stream {
 public:
  virtual void start_decoding() {}
  virtual void start_encoding() {}

  XDR_Stream* in_xdr() { return XRPC_Input_Stream::xdr(); }
  XDR_Stream* out_xdr() { return XRPC_Output_Stream::xdr(); }
};

// Blocking byte socket that record marking runs over. Failures are
// XRPC_Communication_Error.
class XRPC_TCP_Socket : public XRPC_Interface {
 public:
  // Reads 1 to n bytes (blocks until at least one is there); returns the count.
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  // Reads exactly n bytes.
  virtual void read_exact(void* buffer, std::size_t n) = 0;
  // Writes all n bytes.
  virtual void write(const void* buffer, std::size_t n) = 0;
};

// Record marking over a byte socket (not owned; the destructor calls its release).
class XRPC_TCP_Stream : public XRPC_Stream {
 public:
  static constexpr std::size_t BUFFER_SIZE = 4096;

  explicit XRPC_TCP_Stream(XRPC_TCP_Socket* socket);
  ~XRPC_TCP_Stream() override;

  void next_record() override;
  xrpc_int32_t get_int32() override;
  void get_bytes(void* data, std::size_t n) override;
  std::size_t bytes_available() const override;

  void end_record() override;
  void put_int32(xrpc_int32_t value) override;
  void put_bytes(const void* data, std::size_t n) override;

  XRPC_TCP_Socket* socket() const { return socket_; }
  // The largest record accepted (the sum of its fragments); 0: no limit. A larger record ends
  // the stream with a communication error before its bytes are read.
  void set_max_record(std::size_t bytes) { max_record_ = bytes; }

 private:
  void send_fragment(bool last);
  void read_fragment_header();
  void fill();

  XRPC_TCP_Socket* socket_;
  unsigned char out_[BUFFER_SIZE];
  unsigned char* out_current_;
  unsigned char* out_end_;
  unsigned char in_[BUFFER_SIZE];
  unsigned char* in_current_;
  unsigned char* in_end_of_data_;
  bool in_last_fragment_ = true;
  std::size_t in_fragment_not_read_ = 0;
  // A record's first fragment header has been read; decoding past its last fragment is then an
  // underflow, never a wait for the next record.
  bool in_record_open_ = false;
  std::size_t max_record_ = 0;
  std::size_t in_record_size_ = 0;  // declared by the fragments of the open record so far
};
