#include "velmnet/VelmN_Errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

VelmN_Socket_Error::VelmN_Socket_Error(int code, const char* text) : ESL_Exception("%s", text), code_(code) {}

void velmn_throw_socket_error(int code, const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  throw VelmN_Socket_Error(code, buf);
}

const char* velmn_error_name(int code) {
  if (code < 0) code = -code;
  switch (code) {
    case 0: return "NO_ERROR";
    case 11: return "EWOULDBLOCK";
    case 12: return "QUEUE_FULL";
    case 10035: return "WSAEWOULDBLOCK";
    case 10057: return "WSAENOTCONN";
    case 10060: return "WSAETIMEDOUT";
    case 10061: return "WSAECONNREFUSED";
    case 10054: return "WSAECONNRESET";
    case EPIPE: return "EPIPE";
    case ECONNRESET: return "ECONNRESET";
    case ECONNREFUSED: return "ECONNREFUSED";
    case ETIMEDOUT: return "ETIMEDOUT";
    case EINTR: return "EINTR";
    default: return "UNKNOWN_ERROR";
  }
}
