// XDR coding: the coder object that generated code is written against, its three
// implementations (encoder, decoder, releaser), the primitive routines and the remote-call
// message header.
//
// One routine encodes, decodes and frees: a generated routine codes its fields in declaration
// order through the coder it is given, e.g.
//
//   void xdr_t_user(XDR_Stream* xdrs, void* v) {
//     t_user* p = static_cast<t_user*>(v);
//     xdr_int(xdrs, &p->id);
//     xdrs->XDR_string(&p->name, 64);
//     xdrs->XDR_array(reinterpret_cast<void**>(&p->groups.val), &p->groups.len, 0xFFFFFFFF,
//                     sizeof(*p->groups.val), xdr_t_group);
//   }
//
// Failures are exceptions of the XRPC_Error family; routines return nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xrpc/XRPC_Error.h"

typedef std::int32_t xrpc_int32_t;
typedef std::uint32_t xrpc_uint32_t;
typedef std::int64_t xrpc_int64_t;
typedef std::uint64_t xrpc_uint64_t;

class XDR_Stream;
class XRPC_Input_Stream;
class XRPC_Output_Stream;

// Shape of every XDR routine: (coder, pointer to the value in memory).
typedef void (*xdrproc_t)(XDR_Stream* xdrs, void* value);

// Maximum length / count meaning "unlimited".
inline constexpr xrpc_uint32_t XDR_UNLIMITED = 0xFFFFFFFFu;

class XDR_Stream {
 public:
  XDR_Stream() = default;
  XDR_Stream(const XDR_Stream&) = delete;
  XDR_Stream& operator=(const XDR_Stream&) = delete;

  virtual void XDR_char(char* v) = 0;
  virtual void XDR_u_char(unsigned char* v) = 0;
  virtual void XDR_short(std::int16_t* v) = 0;
  virtual void XDR_u_short(std::uint16_t* v) = 0;
  virtual void XDR_int(xrpc_int32_t* v) = 0;
  virtual void XDR_u_int(xrpc_uint32_t* v) = 0;
  virtual void XDR_hyper(xrpc_int64_t* v) = 0;
  virtual void XDR_u_hyper(xrpc_uint64_t* v) = 0;
  // A one-byte bool; encoded as its byte value, decoded as 0 or 1.
  virtual void XDR_bool(bool* v) = 0;
  // Pointer to a zero-terminated text owned by the record (null allowed).
  virtual void XDR_string(char** pp, xrpc_uint32_t maximum) = 0;
  // Inline character array of `capacity` bytes.
  virtual void XDR_fixedstring(char* array, xrpc_uint32_t capacity) = 0;
  // Counted byte block {length, data pointer}.
  virtual void XDR_bytes(unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) = 0;
  // Inline byte array of a fixed length, no length word.
  virtual void XDR_opaque(void* bytes, xrpc_uint32_t length) = 0;
  // Variable array {count, element pointer}; elements coded by `element`, `element_size` apart.
  virtual void XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
                         xrpc_uint32_t element_size, xdrproc_t element) = 0;
  virtual ~XDR_Stream();

  // An enumeration (4 bytes in memory) through XDR_int.
  void XDR_enum(void* v) { XDR_int(static_cast<xrpc_int32_t*>(v)); }
  void XDR_void() {}
  // Fixed-count array without a count word; returns the number of elements coded.
  xrpc_uint32_t XDR_vector(void* base, xrpc_uint32_t count, xrpc_uint32_t element_size,
                           xdrproc_t element);
};

// Encoder: writes through an output stream.
class XDR_StreamOutput final : public XDR_Stream {
 public:
  explicit XDR_StreamOutput(XRPC_Output_Stream* stream) : stream_(stream) {}
  void XDR_char(char* v) override;
  void XDR_u_char(unsigned char* v) override;
  void XDR_short(std::int16_t* v) override;
  void XDR_u_short(std::uint16_t* v) override;
  void XDR_int(xrpc_int32_t* v) override;
  void XDR_u_int(xrpc_uint32_t* v) override;
  void XDR_hyper(xrpc_int64_t* v) override;
  void XDR_u_hyper(xrpc_uint64_t* v) override;
  void XDR_bool(bool* v) override;
  void XDR_string(char** pp, xrpc_uint32_t maximum) override;
  void XDR_fixedstring(char* array, xrpc_uint32_t capacity) override;
  void XDR_bytes(unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) override;
  void XDR_opaque(void* bytes, xrpc_uint32_t length) override;
  void XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
                 xrpc_uint32_t element_size, xdrproc_t element) override;

 private:
  XRPC_Output_Stream* stream_;
};

// Decoder: reads through an input stream; allocates what the record owns with XRPC_Alloc.
// Lengths and counts from the wire are checked against what the stream can still deliver, so
// a hostile length is an XRPC_XDR_Error, never a huge allocation.
class XDR_StreamInput final : public XDR_Stream {
 public:
  explicit XDR_StreamInput(XRPC_Input_Stream* stream) : stream_(stream) {}
  void XDR_char(char* v) override;
  void XDR_u_char(unsigned char* v) override;
  void XDR_short(std::int16_t* v) override;
  void XDR_u_short(std::uint16_t* v) override;
  void XDR_int(xrpc_int32_t* v) override;
  void XDR_u_int(xrpc_uint32_t* v) override;
  void XDR_hyper(xrpc_int64_t* v) override;
  void XDR_u_hyper(xrpc_uint64_t* v) override;
  void XDR_bool(bool* v) override;
  void XDR_string(char** pp, xrpc_uint32_t maximum) override;
  void XDR_fixedstring(char* array, xrpc_uint32_t capacity) override;
  void XDR_bytes(unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) override;
  void XDR_opaque(void* bytes, xrpc_uint32_t length) override;
  void XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
                 xrpc_uint32_t element_size, xdrproc_t element) override;

 private:
  void skip_padding(xrpc_uint32_t length);
  void read_block(unsigned char* dst, std::size_t n);
  unsigned char* read_new_block(std::size_t n, std::size_t extra);
  XRPC_Input_Stream* stream_;
};

// Releaser: frees what a record owns and nulls its pointers; bound to nothing.
class XDR_StreamFree final : public XDR_Stream {
 public:
  void XDR_char(char*) override {}
  void XDR_u_char(unsigned char*) override {}
  void XDR_short(std::int16_t*) override {}
  void XDR_u_short(std::uint16_t*) override {}
  void XDR_int(xrpc_int32_t*) override {}
  void XDR_u_int(xrpc_uint32_t*) override {}
  void XDR_hyper(xrpc_int64_t*) override {}
  void XDR_u_hyper(xrpc_uint64_t*) override {}
  void XDR_bool(bool*) override {}
  void XDR_string(char** pp, xrpc_uint32_t maximum) override;
  void XDR_fixedstring(char*, xrpc_uint32_t) override {}
  void XDR_bytes(unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum) override;
  void XDR_opaque(void*, xrpc_uint32_t) override {}
  void XDR_array(void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
                 xrpc_uint32_t element_size, xdrproc_t element) override;
};

// ---- Primitive routines (usable wherever an xdrproc_t is expected) ----
void xdr_void(XDR_Stream* xdrs, void* v);
void xdr_char(XDR_Stream* xdrs, void* v);
void xdr_u_char(XDR_Stream* xdrs, void* v);
void xdr_short(XDR_Stream* xdrs, void* v);
void xdr_u_short(XDR_Stream* xdrs, void* v);
void xdr_int(XDR_Stream* xdrs, void* v);
void xdr_u_int(XDR_Stream* xdrs, void* v);
void xdr_hyper(XDR_Stream* xdrs, void* v);
void xdr_u_hyper(XDR_Stream* xdrs, void* v);
void xdr_bool(XDR_Stream* xdrs, void* v);
void xdr_enum(XDR_Stream* xdrs, void* v);
// An unbounded string (char* field).
void xdr_wrapstring(XDR_Stream* xdrs, void* v);

// ---- Primitive routines with extra arguments ----
void xdr_string(XDR_Stream* xdrs, char** pp, xrpc_uint32_t maximum);
void xdr_fixedstring(XDR_Stream* xdrs, char* array, xrpc_uint32_t capacity);
void xdr_bytes(XDR_Stream* xdrs, unsigned char** pp, xrpc_uint32_t* length, xrpc_uint32_t maximum);
void xdr_opaque(XDR_Stream* xdrs, void* bytes, xrpc_uint32_t length);
void xdr_array(XDR_Stream* xdrs, void** pp, xrpc_uint32_t* count, xrpc_uint32_t maximum,
               xrpc_uint32_t element_size, xdrproc_t element);
xrpc_uint32_t xdr_vector(XDR_Stream* xdrs, void* base, xrpc_uint32_t count,
                         xrpc_uint32_t element_size, xdrproc_t element);

// ---- Remote-call message header ----
enum msg_type : xrpc_int32_t {
  REQUEST = 0,
  REPLY = 1,
  REQUEST_WITH_HASH = 2,
  REQUEST_WITH_TS = 3,
};

enum reply_status : xrpc_int32_t {
  SUCCESS = 0,
  INVALID_MODULE = 1,
  INVALID_INTERFACE = 2,
  INVALID_MEMBER = 3,
  INVALID_HASH = 4,
  GARBAGE_ARG = 5,
};

// "REQUEST" ... ; "<Unknown:msg_type>" for any other value.
const char* E2S_msg_type(xrpc_int32_t value);
// "SUCCESS" ... ; "<Unknown:reply_status>" for any other value.
const char* E2S_reply_status(xrpc_int32_t value);

// Call id: module << 24 | interface << 16 | flags << 8 | member.
inline constexpr xrpc_uint32_t XRPC_CALL_ONEWAY = 0x100;
inline constexpr xrpc_uint32_t xrpc_call_id(xrpc_uint32_t module, xrpc_uint32_t iface,
                                            xrpc_uint32_t flags, xrpc_uint32_t member) {
  return (module & 0xFF) << 24 | (iface & 0xFF) << 16 | (flags & 0xFF) << 8 | (member & 0xFF);
}

struct xrpc_header {
  xrpc_uint32_t xid = 0;
  xrpc_int32_t msg_type = REQUEST;
  xrpc_uint32_t call_id = 0;      // requests
  xrpc_int32_t reply_status = 0;  // replies
  xrpc_uint32_t hash = 0;
  xrpc_uint32_t timestamp = 0;
};

// xid, msg_type, then call_id (REQUEST), call_id and hash (REQUEST_WITH_HASH/_TS) or
// reply_status (REPLY). Any other msg_type: XRPC_XDR_Error "invalid_union".
void xdr_xrpc_header(XDR_Stream* xdrs, void* header);
// The same, followed by the timestamp for REQUEST_WITH_TS.
void xdr_xrpc_header_ts(XDR_Stream* xdrs, void* header);
