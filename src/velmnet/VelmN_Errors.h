// Error values of the tunnel layer: negated socket error numbers, their symbolic names, and the
// exception that carries one.
#pragma once

#include "esl/ESL_String.h"

enum : int {
  VELMN_WOULD_BLOCK = -11,     // try again on the next event
  VELMN_QUEUE_FULL = -12,      // the output queue could not take a whole frame
  VELMN_NOT_CONNECTED = -10057 // the tunnel or channel is gone
};

// A transport failure with its (positive) socket error number.
class VelmN_Socket_Error : public ESL_Exception {
 public:
  VelmN_Socket_Error(int code, const char* text);
  int code() const { return code_; }

 private:
  int code_;
};

[[noreturn]] void velmn_throw_socket_error(int code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Symbolic name of an error number, positive or negated ("WSAENOTCONN" for 10057).
const char* velmn_error_name(int code);
