// Shared set-up of the remote-call fuzz targets.
#pragma once

#include <cstdint>
#include <cstring>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC.h"

// Base library up, engine logging off (every rejected input would log a line).
inline void fuzz_setup() {
  ESL_Debug_Manager::set_autoload(false);
  ESL_Object_Manager::startup();
  ESL_Debug_Settings off;
  off.enabled = false;
  ESL_Debug_Manager::instance().set_group_config("xrpc", off, true);
}

#pragma pack(push, 1)
// Both record types must stay inside the 1-byte packing. The coders below look for val 4 bytes
// into each counted struct, directly behind len; with natural alignment on a 64-bit platform it
// would sit at 8, and the pointer would be read and written at the wrong place.
struct fz_item {
  std::int32_t id;
  char* label;
  struct {
    std::uint32_t len;
    unsigned char* val;
  } blob;
};
struct fz_record {
  char c;
  unsigned char uc;
  std::int16_t s;
  std::uint16_t us;
  std::int32_t i;
  std::uint32_t ui;
  std::int64_t h;
  std::uint64_t uh;
  bool b;
  std::int32_t e;
  char* str;
  char fixed[8];
  struct {
    std::uint32_t len;
    unsigned char* val;
  } bytes;
  unsigned char op[5];
  std::int32_t vec[3];
  struct {
    std::uint32_t len;
    fz_item* val;
  } items;
  struct {
    std::uint32_t len;
    char** val;
  } names;
};
#pragma pack(pop)

// The stream passed in decides the direction, so this one list of calls has to serve every use of
// an item. The order of the calls is the order of the fields in the encoded data.
inline void xdr_fz_item(XDR_Stream* x, void* v) {
  unsigned char* p = static_cast<unsigned char*>(v);
  xdr_int(x, p + offsetof(fz_item, id));
  x->XDR_string(reinterpret_cast<char**>(p + offsetof(fz_item, label)), 64);
  x->XDR_bytes(reinterpret_cast<unsigned char**>(p + offsetof(fz_item, blob) + 4),
               reinterpret_cast<std::uint32_t*>(p + offsetof(fz_item, blob)), XDR_UNLIMITED);
}

// Decoding and XDR_Free both go through this function, so a field added to the struct needs its
// call here to be filled and released.
inline void xdr_fz_record(XDR_Stream* x, void* v) {
  unsigned char* p = static_cast<unsigned char*>(v);
  xdr_char(x, p + offsetof(fz_record, c));
  xdr_u_char(x, p + offsetof(fz_record, uc));
  xdr_short(x, p + offsetof(fz_record, s));
  xdr_u_short(x, p + offsetof(fz_record, us));
  xdr_int(x, p + offsetof(fz_record, i));
  xdr_u_int(x, p + offsetof(fz_record, ui));
  xdr_hyper(x, p + offsetof(fz_record, h));
  xdr_u_hyper(x, p + offsetof(fz_record, uh));
  xdr_bool(x, p + offsetof(fz_record, b));
  xdr_enum(x, p + offsetof(fz_record, e));
  // This length has no limit of its own, whereas bytes is given 1024 and names 16 entries.
  x->XDR_string(reinterpret_cast<char**>(p + offsetof(fz_record, str)), XDR_UNLIMITED);
  x->XDR_fixedstring(reinterpret_cast<char*>(p + offsetof(fz_record, fixed)), 8);
  x->XDR_bytes(reinterpret_cast<unsigned char**>(p + offsetof(fz_record, bytes) + 4),
               reinterpret_cast<std::uint32_t*>(p + offsetof(fz_record, bytes)), 1024);
  x->XDR_opaque(p + offsetof(fz_record, op), 5);
  x->XDR_vector(p + offsetof(fz_record, vec), 3, 4, xdr_int);
  // The stride is the packed size, 4 + 8 + 4 + 8 = 24 bytes with 64-bit pointers, and xdr_fz_item
  // handles each element.
  x->XDR_array(reinterpret_cast<void**>(p + offsetof(fz_record, items) + 4),
               reinterpret_cast<std::uint32_t*>(p + offsetof(fz_record, items)), XDR_UNLIMITED, sizeof(fz_item),
               xdr_fz_item);
  x->XDR_array(reinterpret_cast<void**>(p + offsetof(fz_record, names) + 4),
               reinterpret_cast<std::uint32_t*>(p + offsetof(fz_record, names)), 16, sizeof(char*), xdr_wrapstring);
}
