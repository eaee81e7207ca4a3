// Error values of the tunnel layer: negated socket error numbers and their symbolic names.
// Transport failures are Socket_Error; the tunnel's own carry the number also as code().
#pragma once

#include "velmnet/Sockets.h"

enum : int {
  VELMN_WOULD_BLOCK = -11,     // try again on the next event
  VELMN_QUEUE_FULL = -12,      // the output queue could not take a whole frame
  VELMN_NOT_CONNECTED = -10057 // the tunnel or channel is gone
};

class VelmN_Socket_Error : public Socket_Error {
 public:
  VelmN_Socket_Error(int code, const char* text)
      : Socket_Error(static_cast<std::uint32_t>(code), "%s", text) {}
  int code() const { return static_cast<int>(error()); }
};

// Throws VelmN_Socket_Error with the (positive) socket error number and the formatted text.
[[noreturn]] void velmn_throw_socket_error(int code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Symbolic name of an error number, positive or negated ("WSAENOTCONN" for 10057).
const char* velmn_error_name(int code);
