// The error family of the remote-call engine, its throw routines, and the allocator pair that
// every byte decoded into a record comes from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "esl/ESL_String.h"  // ESL_Exception

// Base of every remote-call failure. The message (what) is the error kind; `where` names the
// throwing place and is kept as the pointer given (a literal).
class XRPC_Error : public ESL_Exception {
 public:
  XRPC_Error(const char* kind, const char* where);
  const char* where() const { return where_; }

 private:
  const char* where_;
};

class XRPC_Out_Of_Memory : public XRPC_Error {
 public:
  explicit XRPC_Out_Of_Memory(const char* where) : XRPC_Error("out_of_memory", where) {}
};

class XRPC_Communication_Error : public XRPC_Error {
 public:
  explicit XRPC_Communication_Error(const char* where) : XRPC_Error("communication_error", where) {}
};

class XRPC_Internal_Error : public XRPC_Error {
 public:
  explicit XRPC_Internal_Error(const char* where) : XRPC_Error("internal_error", where) {}
};

class XRPC_Logical_Error : public XRPC_Error {
 public:
  XRPC_Logical_Error(const char* kind, const char* where) : XRPC_Error(kind, where) {}
};

class XRPC_Selector_Error : public XRPC_Error {
 public:
  XRPC_Selector_Error(const char* where, std::int32_t status)
      : XRPC_Error("selector_error", where), status_(status) {}
  std::int32_t status() const { return status_; }

 private:
  std::int32_t status_;
};

// kind: "invalid_union", "invalid_size", "no_more_data" or "stream overflow".
class XRPC_XDR_Error : public XRPC_Error {
 public:
  XRPC_XDR_Error(const char* kind, const char* where) : XRPC_Error(kind, where) {}
};

// A member the serving side does not provide: the dispatcher answers it as an unknown member,
// the caller sees "XRPC reply error: Invalid member" and the connection stays up.
class XRPC_Not_Served : public XRPC_Error {
 public:
  explicit XRPC_Not_Served(const char* where) : XRPC_Error("not_served", where) {}
};
[[noreturn]] void throw_not_served(const char* where);

// Throw routines: each logs one line in the "xrpc" debug group, dumps the stack and throws.
[[noreturn]] void throw_out_of_memory(const char* where, std::size_t size);
[[noreturn]] void throw_comm_error(const char* where, int code);
[[noreturn]] void throw_invalid_union(const char* where, int value);
[[noreturn]] void throw_invalid_size(const char* where, std::size_t size, std::size_t maximum);
[[noreturn]] void throw_stream_underflow(const char* where, std::size_t wanted, std::size_t available);
[[noreturn]] void throw_stream_overflow(const char* where, std::size_t wanted, std::size_t available);
[[noreturn]] void throw_logical_error(const char* where, const char* text);
[[noreturn]] void throw_internal_error(const char* where, const char* text);
[[noreturn]] void throw_selector_error(const char* where, const char* text, std::int32_t status);

// Memory of decoded records. XRPC_Alloc never returns null (ESL_Out_Of_Memory instead);
// XRPC_Free ignores null; XRPC_Strdup(null) is null.
void* XRPC_Alloc(std::size_t size);
void XRPC_Free(void* p);
char* XRPC_Strdup(const char* text);
