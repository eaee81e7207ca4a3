// Tunnel message records: the bodies of the frames exchanged between two tunnel servers, their
// XDR routines, debug printers, release functions and enumeration texts.
//
// The records are packed to one byte and coded field by field in declaration order.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/VelmExport.h"
#include "xrpc/XRPC_XDR.h"

enum eTL_MSG : std::int32_t {
  TL_MSG_GLOBAL_REQUEST = 0,
  TL_MSG_REQUEST_SUCCESS = 1,
  TL_MSG_REQUEST_FAILURE = 2,
  TL_MSG_CHANNEL_OPEN = 3,
  TL_MSG_CHANNEL_OPEN_CONFIRMATION = 4,
  TL_MSG_CHANNEL_OPEN_FAILURE = 5,
  TL_MSG_CHANNEL_WINDOW_ADJUST = 6,
  TL_MSG_CHANNEL_DATA = 7,
  TL_MSG_CHANNEL_EXTENDED_DATA = 8,
  TL_MSG_CHANNEL_EOF = 9,
  TL_MSG_CHANNEL_CLOSE = 10,
  TL_MSG_CHANNEL_REQUEST = 11,
  TL_MSG_CHANNEL_SUCCESS = 12,
  TL_MSG_CHANNEL_FAILURE = 13,
};

enum eTL_Global_Request_Type : std::int32_t {
  TL_GREQUEST_HELLO = 0,
  TL_GREQUEST_HB = 1,
};

enum eTL_Reason_Code : std::int32_t {
  TL_RC_SUCCESS = 0,
  TL_RC_OPEN_ADMINISTRATIVELY_PROHIBITIED = 1,
  TL_RC_OPEN_CONNECT_FAILED = 2,
  TL_RC_UNKNOWN_CHANNEL_TYPE = 3,
  TL_RC_OPEN_RESOURCE_SHORTAGE = 4,
};

#pragma pack(push, 1)
struct t_msg_global_request {
  eTL_Global_Request_Type request_type;
  // Present for TL_GREQUEST_HELLO only.
  char* my_hop;
};

struct t_msg_channel_open {
  std::uint32_t sender_channel;
  std::uint32_t initial_window_size;
  std::uint16_t max_packet_size;
  char* channel_addressee;
};

struct t_msg_channel_open_confirm {
  std::uint32_t recipient_channel;
  std::uint32_t sender_channel;
  std::uint32_t initial_window_size;
  std::uint16_t max_packet_size;
};

struct t_msg_channel_open_failure {
  std::uint32_t recipient_channel;
  eTL_Reason_Code reason_code;
  char* description;
};

struct t_msg_channel_windows_adjust {
  std::uint32_t recipient_channel;
  std::uint32_t bytes_to_add;
};

struct t_msg_channel_data {
  std::uint32_t recipient_channel;
};

struct t_msg_channel_eof {
  std::uint32_t recipient_channel;
};

struct t_msg_channel_close {
  std::uint32_t recipient_channel;
};
#pragma pack(pop)

void xdr_eTL_MSG(XDR_Stream* xdrs, void* v);
void xdr_eTL_Global_Request_Type(XDR_Stream* xdrs, void* v);
void xdr_eTL_Reason_Code(XDR_Stream* xdrs, void* v);
void xdr_t_msg_global_request(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_open(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_open_confirm(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_open_failure(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_windows_adjust(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_data(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_eof(XDR_Stream* xdrs, void* v);
void xdr_t_msg_channel_close(XDR_Stream* xdrs, void* v);

// Debug printers: the record name, then one "  field = value" line per field.
void xprint_t_msg_global_request(std::FILE* out, const t_msg_global_request* r);
void xprint_t_msg_channel_open(std::FILE* out, const t_msg_channel_open* r);
void xprint_t_msg_channel_open_confirm(std::FILE* out, const t_msg_channel_open_confirm* r);
void xprint_t_msg_channel_open_failure(std::FILE* out, const t_msg_channel_open_failure* r);
void xprint_t_msg_channel_windows_adjust(std::FILE* out, const t_msg_channel_windows_adjust* r);
void xprint_t_msg_channel_data(std::FILE* out, const t_msg_channel_data* r);
void xprint_t_msg_channel_eof(std::FILE* out, const t_msg_channel_eof* r);
void xprint_t_msg_channel_close(std::FILE* out, const t_msg_channel_close* r);

VELM_API void t_msg_global_request_Free(t_msg_global_request* r);
VELM_API void t_msg_channel_open_Free(t_msg_channel_open* r);
VELM_API void t_msg_channel_open_confirm_Free(t_msg_channel_open_confirm* r);
VELM_API void t_msg_channel_open_failure_Free(t_msg_channel_open_failure* r);
VELM_API void t_msg_channel_windows_adjust_Free(t_msg_channel_windows_adjust* r);
VELM_API void t_msg_channel_data_Free(t_msg_channel_data* r);
VELM_API void t_msg_channel_eof_Free(t_msg_channel_eof* r);
VELM_API void t_msg_channel_close_Free(t_msg_channel_close* r);

VELM_API void t_msg_global_request_Free_Clone(t_msg_global_request* r);
VELM_API void t_msg_channel_open_Free_Clone(t_msg_channel_open* r);
VELM_API void t_msg_channel_open_confirm_Free_Clone(t_msg_channel_open_confirm* r);
VELM_API void t_msg_channel_open_failure_Free_Clone(t_msg_channel_open_failure* r);
VELM_API void t_msg_channel_windows_adjust_Free_Clone(t_msg_channel_windows_adjust* r);
VELM_API void t_msg_channel_data_Free_Clone(t_msg_channel_data* r);
VELM_API void t_msg_channel_eof_Free_Clone(t_msg_channel_eof* r);
VELM_API void t_msg_channel_close_Free_Clone(t_msg_channel_close* r);

VELM_API const char* __E2S_eTL_MSG(std::int32_t value);
VELM_API const char* __E2S_eTL_Global_Request_Type(std::int32_t value);
VELM_API const char* __E2S_eTL_Reason_Code(std::int32_t value);
