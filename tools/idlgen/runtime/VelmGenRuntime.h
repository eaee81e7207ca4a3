// Helpers that the generated record code is written against.
//
// Generated records are packed to one byte, so their fields are usually misaligned. The coder
// operations take typed pointers; every field therefore travels through an aligned local that is
// copied in before and written back after the operation (also when it throws, so what a decode
// allocated stays reachable from the record). No typed pointer to a packed member is ever formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "esl/ESL_Assert.h"
#include "platform/VelmExport.h"
#include "XRPC_Printer.h"
#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Server.h"
#include "xrpc/XRPC_XDR.h"

namespace velm_gen {

template <class T>
inline T load(const void* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <class T>
inline void store(void* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

// Copies a field into an aligned local and writes it back when the scope ends.
template <class T>
class Local {
 public:
  explicit Local(void* at) : at_(at) { std::memcpy(&v_, at, sizeof v_); }
  ~Local() { std::memcpy(at_, &v_, sizeof v_); }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  T* get() { return &v_; }

 private:
  void* at_;
  T v_;
};

inline void x_char(XDR_Stream* x, void* at) { Local<char> l(at); x->XDR_char(l.get()); }
inline void x_u_char(XDR_Stream* x, void* at) { Local<unsigned char> l(at); x->XDR_u_char(l.get()); }
inline void x_short(XDR_Stream* x, void* at) { Local<std::int16_t> l(at); x->XDR_short(l.get()); }
inline void x_u_short(XDR_Stream* x, void* at) { Local<std::uint16_t> l(at); x->XDR_u_short(l.get()); }
inline void x_int(XDR_Stream* x, void* at) { Local<xrpc_int32_t> l(at); x->XDR_int(l.get()); }
inline void x_u_int(XDR_Stream* x, void* at) { Local<xrpc_uint32_t> l(at); x->XDR_u_int(l.get()); }
inline void x_hyper(XDR_Stream* x, void* at) { Local<xrpc_int64_t> l(at); x->XDR_hyper(l.get()); }
inline void x_u_hyper(XDR_Stream* x, void* at) { Local<xrpc_uint64_t> l(at); x->XDR_u_hyper(l.get()); }
// The byte goes to the coder as it is (a 2 is sent as 2); the decoder stores 0 or 1.
inline void x_bool(XDR_Stream* x, void* at) { Local<bool> l(at); x->XDR_bool(l.get()); }
// A float travels as the one word of its bit pattern.
inline void x_float(XDR_Stream* x, void* at) { Local<xrpc_uint32_t> l(at); x->XDR_u_int(l.get()); }
// A double travels as two int words, the high half of its bit pattern first.
inline void x_double(XDR_Stream* x, void* at) {
  Local<std::uint64_t> l(at);
  xrpc_int32_t hi = static_cast<xrpc_int32_t>(static_cast<std::uint32_t>(*l.get() >> 32));
  xrpc_int32_t lo = static_cast<xrpc_int32_t>(static_cast<std::uint32_t>(*l.get()));
  x->XDR_int(&hi);
  x->XDR_int(&lo);
  *l.get() = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
             static_cast<std::uint32_t>(lo);
}
inline void x_enum(XDR_Stream* x, void* at) { x_int(x, at); }
inline void x_long(XDR_Stream* x, void* at) { x_int(x, at); }
inline void x_u_long(XDR_Stream* x, void* at) { x_u_int(x, at); }

inline void x_string(XDR_Stream* x, void* at, xrpc_uint32_t maximum) {
  Local<char*> l(at);
  x->XDR_string(l.get(), maximum);
}

// {u_int length; unsigned char* data} at `at`.
inline void x_bytes(XDR_Stream* x, void* at, xrpc_uint32_t maximum) {
  unsigned char* b = static_cast<unsigned char*>(at);
  Local<xrpc_uint32_t> n(b);
  Local<unsigned char*> p(b + 4);
  x->XDR_bytes(p.get(), n.get(), maximum);
}

// {u_int count; T* elements} at `at`.
inline void x_array(XDR_Stream* x, void* at, xrpc_uint32_t maximum, xrpc_uint32_t element_size,
                    xdrproc_t element) {
  unsigned char* b = static_cast<unsigned char*>(at);
  Local<xrpc_uint32_t> n(b);
  Local<void*> p(b + 4);
  x->XDR_array(p.get(), n.get(), maximum, element_size, element);
}

inline void x_vector(XDR_Stream* x, void* at, xrpc_uint32_t count, xrpc_uint32_t element_size,
                     xdrproc_t element) {
  x->XDR_vector(at, count, element_size, element);
}

// Element routines (xdrproc_t) for vectors and arrays of scalars and texts.
inline void xe_char(XDR_Stream* x, void* v) { x_char(x, v); }
inline void xe_u_char(XDR_Stream* x, void* v) { x_u_char(x, v); }
inline void xe_short(XDR_Stream* x, void* v) { x_short(x, v); }
inline void xe_u_short(XDR_Stream* x, void* v) { x_u_short(x, v); }
inline void xe_int(XDR_Stream* x, void* v) { x_int(x, v); }
inline void xe_u_int(XDR_Stream* x, void* v) { x_u_int(x, v); }
inline void xe_hyper(XDR_Stream* x, void* v) { x_hyper(x, v); }
inline void xe_u_hyper(XDR_Stream* x, void* v) { x_u_hyper(x, v); }
inline void xe_bool(XDR_Stream* x, void* v) { x_bool(x, v); }
inline void xe_float(XDR_Stream* x, void* v) { x_float(x, v); }
inline void xe_double(XDR_Stream* x, void* v) { x_double(x, v); }
inline void xe_enum(XDR_Stream* x, void* v) { x_int(x, v); }
inline void xe_long(XDR_Stream* x, void* v) { x_int(x, v); }
inline void xe_u_long(XDR_Stream* x, void* v) { x_u_int(x, v); }
inline void xe_string(XDR_Stream* x, void* v) { x_string(x, v, XDR_UNLIMITED); }
template <xrpc_uint32_t M>
inline void xe_string_max(XDR_Stream* x, void* v) {
  x_string(x, v, M);
}

// Release what a record owns; errors of the free walk are logged, never thrown out of an export.
inline void free_record(void* record, xdrproc_t proc) {
  if (record) XDR_Free_Safe(record, proc);
}

// One record or union of a unit's type table: what a test or fuzzer needs to make, code, copy,
// print and free a value of it without naming the type.
struct Type_Entry {
  const char* name;        // qualified name
  std::size_t size;        // in-memory size (this build)
  std::uint32_t size32;    // size with 4-byte pointers
  xdrproc_t xdr;           // encodes, decodes and frees
  const XRPC_Type_Desc* desc;  // null when the unit has no type descriptions
  void (*construct)(void*);    // default constructor, null when it writes nothing
  void (*print)(XRPC_Printer*, const char*, const void*);  // null without printers
};

// Type descriptors of the scalars, texts and byte blocks, for the descriptor-driven copy.
extern const XRPC_Type_Desc xtd_char, xtd_u_char, xtd_short, xtd_u_short, xtd_int, xtd_u_int,
    xtd_long, xtd_u_long, xtd_hyper, xtd_u_hyper, xtd_bool, xtd_float, xtd_double, xtd_string,
    xtd_bytes, xtd_enum;
// Kind none: the member of a union case without a value; copying it copies nothing.
extern const XRPC_Type_Desc xtd_void;

// ---- printer helpers ----
// A scalar report needs the printer, the field's name and the value; a missing one is the
// visitor's check and reports nothing.
inline bool given(XRPC_Printer* p, const char* n, const void* at) {
  const bool ok = p != nullptr && n != nullptr && at != nullptr;
  ESL_ASSERT_TEXT(ok, "printer && name && value");
  return ok;
}
inline void p_char(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_CHAR, n, load<char>(at));
}
inline void p_u_char(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_U_CHAR, n, load<unsigned char>(at));
}
inline void p_short(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_SHORT, n, load<std::int16_t>(at));
}
inline void p_u_short(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_U_SHORT, n, load<std::uint16_t>(at));
}
inline void p_int(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_INT, n, load<xrpc_int32_t>(at));
}
inline void p_u_int(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_U_INT, n, load<xrpc_uint32_t>(at));
}
inline void p_hyper(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_HYPER, n, load<xrpc_int64_t>(at));
}
inline void p_u_hyper(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_U_HYPER, n, static_cast<std::int64_t>(load<xrpc_uint64_t>(at)));
}
inline void p_bool(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_scalar(XRPC_Printer::P_BOOL, n, load<unsigned char>(at));
}
inline void p_float(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_real(XRPC_Printer::P_FLOAT, n, load<float>(at));
}
inline void p_double(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_real(XRPC_Printer::P_DOUBLE, n, load<double>(at));
}
inline void p_long(XRPC_Printer* p, const char* n, const void* at) { p_int(p, n, at); }
inline void p_u_long(XRPC_Printer* p, const char* n, const void* at) { p_u_int(p, n, at); }
inline void p_string(XRPC_Printer* p, const char* n, const void* at) {
  if (given(p, n, at)) p->print_string(n, load<const char*>(at));
}
// Secret fields (passwords, PINs, keys) never reach a printer.
inline void p_secret(XRPC_Printer* p, const char* n, const void*) { p->print_string(n, "<hidden>"); }

inline void pe_char(XRPC_Printer* p, const char* n, const void* v) { p_char(p, n, v); }
inline void pe_u_char(XRPC_Printer* p, const char* n, const void* v) { p_u_char(p, n, v); }
inline void pe_short(XRPC_Printer* p, const char* n, const void* v) { p_short(p, n, v); }
inline void pe_u_short(XRPC_Printer* p, const char* n, const void* v) { p_u_short(p, n, v); }
inline void pe_int(XRPC_Printer* p, const char* n, const void* v) { p_int(p, n, v); }
inline void pe_u_int(XRPC_Printer* p, const char* n, const void* v) { p_u_int(p, n, v); }
inline void pe_hyper(XRPC_Printer* p, const char* n, const void* v) { p_hyper(p, n, v); }
inline void pe_u_hyper(XRPC_Printer* p, const char* n, const void* v) { p_u_hyper(p, n, v); }
inline void pe_bool(XRPC_Printer* p, const char* n, const void* v) { p_bool(p, n, v); }
inline void pe_float(XRPC_Printer* p, const char* n, const void* v) { p_float(p, n, v); }
inline void pe_double(XRPC_Printer* p, const char* n, const void* v) { p_double(p, n, v); }
inline void pe_long(XRPC_Printer* p, const char* n, const void* v) { p_int(p, n, v); }
inline void pe_u_long(XRPC_Printer* p, const char* n, const void* v) { p_u_int(p, n, v); }
inline void pe_string(XRPC_Printer* p, const char* n, const void* v) { p_string(p, n, v); }

}  // namespace velm_gen
