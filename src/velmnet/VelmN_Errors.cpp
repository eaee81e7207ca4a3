#include "velmnet/VelmN_Errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>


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
    default: return ws_error_name(static_cast<std::uint32_t>(code));
  }
}
