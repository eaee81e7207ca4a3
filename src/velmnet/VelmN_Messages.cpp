#include "velmnet/VelmN_Messages.h"

#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

#include <cstring>

namespace {

const char* const msg_texts[] = {
    "TL_MSG_GLOBAL_REQUEST",          "TL_MSG_REQUEST_SUCCESS",
    "TL_MSG_REQUEST_FAILURE",         "TL_MSG_CHANNEL_OPEN",
    "TL_MSG_CHANNEL_OPEN_CONFIRMATION", "TL_MSG_CHANNEL_OPEN_FAILURE",
    "TL_MSG_CHANNEL_WINDOW_ADJUST",   "TL_MSG_CHANNEL_DATA",
    "TL_MSG_CHANNEL_EXTENDED_DATA",   "TL_MSG_CHANNEL_EOF",
    "TL_MSG_CHANNEL_CLOSE",           "TL_MSG_CHANNEL_REQUEST",
    "TL_MSG_CHANNEL_SUCCESS",         "TL_MSG_CHANNEL_FAILURE",
};

const char* const greq_texts[] = {"TL_GREQUEST_HELLO", "TL_GREQUEST_HB"};

const char* const reason_texts[] = {
    "TL_RC_SUCCESS", "TL_RC_OPEN_ADMINISTRATIVELY_PROHIBITIED", "TL_RC_OPEN_CONNECT_FAILED",
    "TL_RC_UNKNOWN_CHANNEL_TYPE", "TL_RC_OPEN_RESOURCE_SHORTAGE"};

template <std::size_t N>
const char* text_of(const char* const (&table)[N], std::int32_t v, const char* unknown) {
  return v >= 0 && static_cast<std::size_t>(v) < N ? table[v] : unknown;
}

const char* str_or_null(const char* s) { return s ? s : "(null)"; }

}  // namespace

const char* __E2S_eTL_MSG(std::int32_t value) {
  return text_of(msg_texts, value, "<Unknown:eTL_MSG>");
}
const char* __E2S_eTL_Global_Request_Type(std::int32_t value) {
  return text_of(greq_texts, value, "<Unknown:eTL_Global_Request_Type>");
}
const char* __E2S_eTL_Reason_Code(std::int32_t value) {
  return text_of(reason_texts, value, "<Unknown:eTL_Reason_Code>");
}

void xdr_eTL_MSG(XDR_Stream* xdrs, void* v) { xdrs->XDR_enum(v); }
void xdr_eTL_Global_Request_Type(XDR_Stream* xdrs, void* v) { xdrs->XDR_enum(v); }
void xdr_eTL_Reason_Code(XDR_Stream* xdrs, void* v) { xdrs->XDR_enum(v); }

// Packed records: fields are copied through aligned temporaries.
namespace {
void code_u32(XDR_Stream* xdrs, std::uint32_t* field) {
  xrpc_uint32_t v;
  std::memcpy(&v, field, sizeof v);
  xdrs->XDR_u_int(&v);
  std::memcpy(field, &v, sizeof v);
}
void code_u16(XDR_Stream* xdrs, std::uint16_t* field) {
  std::uint16_t v;
  std::memcpy(&v, field, sizeof v);
  xdrs->XDR_u_short(&v);
  std::memcpy(field, &v, sizeof v);
}
void code_enum(XDR_Stream* xdrs, void* field) {
  xrpc_int32_t v;
  std::memcpy(&v, field, sizeof v);
  xdrs->XDR_int(&v);
  std::memcpy(field, &v, sizeof v);
}
void code_string(XDR_Stream* xdrs, char** field) {
  char* p;
  std::memcpy(&p, field, sizeof p);
  xdrs->XDR_string(&p, XDR_UNLIMITED);
  std::memcpy(field, &p, sizeof p);
}
}  // namespace

void xdr_t_msg_global_request(XDR_Stream* xdrs, void* v) {
  auto* r = static_cast<t_msg_global_request*>(v);
  code_enum(xdrs, &r->request_type);
  eTL_Global_Request_Type t;
  std::memcpy(&t, &r->request_type, sizeof t);
  switch (t) {
    case TL_GREQUEST_HELLO:
      code_string(xdrs, &r->my_hop);
      break;
    case TL_GREQUEST_HB:
      break;
    default:
      throw_invalid_union("t_msg_global_request", t);
  }
}

void xdr_t_msg_channel_open(XDR_Stream* xdrs, void* v) {
  auto* r = static_cast<t_msg_channel_open*>(v);
  code_u32(xdrs, &r->sender_channel);
  code_u32(xdrs, &r->initial_window_size);
  code_u16(xdrs, &r->max_packet_size);
  code_string(xdrs, &r->channel_addressee);
}

void xdr_t_msg_channel_open_confirm(XDR_Stream* xdrs, void* v) {
  auto* r = static_cast<t_msg_channel_open_confirm*>(v);
  code_u32(xdrs, &r->recipient_channel);
  code_u32(xdrs, &r->sender_channel);
  code_u32(xdrs, &r->initial_window_size);
  code_u16(xdrs, &r->max_packet_size);
}

void xdr_t_msg_channel_open_failure(XDR_Stream* xdrs, void* v) {
  auto* r = static_cast<t_msg_channel_open_failure*>(v);
  code_u32(xdrs, &r->recipient_channel);
  code_enum(xdrs, &r->reason_code);
  code_string(xdrs, &r->description);
}

void xdr_t_msg_channel_windows_adjust(XDR_Stream* xdrs, void* v) {
  auto* r = static_cast<t_msg_channel_windows_adjust*>(v);
  code_u32(xdrs, &r->recipient_channel);
  code_u32(xdrs, &r->bytes_to_add);
}

void xdr_t_msg_channel_data(XDR_Stream* xdrs, void* v) {
  code_u32(xdrs, &static_cast<t_msg_channel_data*>(v)->recipient_channel);
}
void xdr_t_msg_channel_eof(XDR_Stream* xdrs, void* v) {
  code_u32(xdrs, &static_cast<t_msg_channel_eof*>(v)->recipient_channel);
}
void xdr_t_msg_channel_close(XDR_Stream* xdrs, void* v) {
  code_u32(xdrs, &static_cast<t_msg_channel_close*>(v)->recipient_channel);
}

void xprint_t_msg_global_request(std::FILE* out, const t_msg_global_request* r) {
  t_msg_global_request c;
  std::memcpy(&c, r, sizeof c);
  std::fprintf(out, "t_msg_global_request\n  request_type = %s\n",
               __E2S_eTL_Global_Request_Type(c.request_type));
  if (c.request_type == TL_GREQUEST_HELLO) std::fprintf(out, "  my_hop = %s\n", str_or_null(c.my_hop));
  std::fprintf(out, "end\n");
}
void xprint_t_msg_channel_open(std::FILE* out, const t_msg_channel_open* r) {
  t_msg_channel_open c;
  std::memcpy(&c, r, sizeof c);
  std::fprintf(out,
               "t_msg_channel_open\n  sender_channel = %u\n  initial_window_size = %u\n"
               "  max_packet_size = %u\n  channel_addressee = %s\nend\n",
               c.sender_channel, c.initial_window_size, unsigned(c.max_packet_size),
               str_or_null(c.channel_addressee));
}
void xprint_t_msg_channel_open_confirm(std::FILE* out, const t_msg_channel_open_confirm* r) {
  t_msg_channel_open_confirm c;
  std::memcpy(&c, r, sizeof c);
  std::fprintf(out,
               "t_msg_channel_open_confirm\n  recipient_channel = %u\n  sender_channel = %u\n"
               "  initial_window_size = %u\n  max_packet_size = %u\nend\n",
               c.recipient_channel, c.sender_channel, c.initial_window_size,
               unsigned(c.max_packet_size));
}
void xprint_t_msg_channel_open_failure(std::FILE* out, const t_msg_channel_open_failure* r) {
  t_msg_channel_open_failure c;
  std::memcpy(&c, r, sizeof c);
  std::fprintf(out,
               "t_msg_channel_open_failure\n  recipient_channel = %u\n  reason_code = %s\n"
               "  description = %s\nend\n",
               c.recipient_channel, __E2S_eTL_Reason_Code(c.reason_code), str_or_null(c.description));
}
void xprint_t_msg_channel_windows_adjust(std::FILE* out, const t_msg_channel_windows_adjust* r) {
  t_msg_channel_windows_adjust c;
  std::memcpy(&c, r, sizeof c);
  std::fprintf(out, "t_msg_channel_windows_adjust\n  recipient_channel = %u\n  bytes_to_add = %u\nend\n",
               c.recipient_channel, c.bytes_to_add);
}
namespace {
void print_recipient(std::FILE* out, const char* name, const void* r) {
  std::uint32_t v;
  std::memcpy(&v, r, sizeof v);
  std::fprintf(out, "%s\n  recipient_channel = %u\nend\n", name, v);
}
}  // namespace
void xprint_t_msg_channel_data(std::FILE* out, const t_msg_channel_data* r) {
  print_recipient(out, "t_msg_channel_data", r);
}
void xprint_t_msg_channel_eof(std::FILE* out, const t_msg_channel_eof* r) {
  print_recipient(out, "t_msg_channel_eof", r);
}
void xprint_t_msg_channel_close(std::FILE* out, const t_msg_channel_close* r) {
  print_recipient(out, "t_msg_channel_close", r);
}

#define VELMN_FREE_FUNCTIONS(T)                          \
  void T##_Free(T* r) {                                  \
    if (r) XDR_Free(r, xdr_##T);                         \
  }                                                      \
  void T##_Free_Clone(T* r) {                            \
    if (!r) return;                                      \
    XDR_Free(r, xdr_##T);                                \
    XRPC_Free(r);                                        \
  }

VELMN_FREE_FUNCTIONS(t_msg_global_request)
VELMN_FREE_FUNCTIONS(t_msg_channel_open)
VELMN_FREE_FUNCTIONS(t_msg_channel_open_confirm)
VELMN_FREE_FUNCTIONS(t_msg_channel_open_failure)
VELMN_FREE_FUNCTIONS(t_msg_channel_windows_adjust)
VELMN_FREE_FUNCTIONS(t_msg_channel_data)
VELMN_FREE_FUNCTIONS(t_msg_channel_eof)
VELMN_FREE_FUNCTIONS(t_msg_channel_close)
