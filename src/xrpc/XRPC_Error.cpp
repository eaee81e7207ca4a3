/*
 * Turns failures into typed exceptions, logging first so that a trace remains even where the
 * exception is swallowed. The routines differ in log level, in exception type and in whether the
 * stack is dumped. The allocation helpers send record memory through one allocator, so memory from
 * XRPC_Alloc or XRPC_Strdup has to go back through XRPC_Free.
 */
#include "xrpc/XRPC_Error.h"

#include <cstring>

#include "esl/ESL_Alloc.h"
#include "esl/ESL_Assert.h"
#include "xrpc/XRPC_Log.h"

// The kind is passed as an argument, not as the format, so a percent sign in it stays plain text.
XRPC_Error::XRPC_Error(const char* kind, const char* where) : ESL_Exception("%s", kind), where_(where) {}

void throw_out_of_memory(const char* where, std::size_t size) {
  XRPC_LOG(0, "throw_out_of_memory(%s, %zu)\n", where, size);
  ESL_dump_stack();
  throw XRPC_Out_Of_Memory(where);
}

void throw_comm_error(const char* where, int code) {
  // The sign of the code sets the log level and is then dropped: 104 is logged at level 0, -104 at
  // level 2, and both show 104 with the same system text.
  int level = code < 0 ? 2 : 0;
  int shown = code < 0 ? -code : code;
  ESL_Debug_Group* g = xrpc_debug_group();
  if (g->enabled(level)) {
    char buf[128];
    // This form of strerror_r returns the text and need not have put it in buf, so the returned
    // pointer is what gets printed.
    const char* text = strerror_r(shown, buf, sizeof buf);
    g->print(level, "throw_comm_error(%s, %d, %s)\n", where, shown, text);
  }
  // A negative code dumps the stack only if the group's max_level reaches 2. The exception is
  // thrown in either case.
  if (g->settings().max_level >= level) ESL_dump_stack();
  throw XRPC_Communication_Error(where);
}

void throw_invalid_union(const char* where, int value) {
  XRPC_LOG(0, "throw_invalid_union(%s, %d)\n", where, value);
  ESL_dump_stack();
  throw XRPC_XDR_Error("invalid_union", where);
}

void throw_invalid_size(const char* where, std::size_t size, std::size_t maximum) {
  XRPC_LOG(0, "throw_invalid_size(%s, %zu/%zu)\n", where, size, maximum);
  ESL_dump_stack();
  throw XRPC_XDR_Error("invalid_size", where);
}

void throw_stream_underflow(const char* where, std::size_t wanted, std::size_t available) {
  XRPC_LOG(0, "throw_stream_underflow(%s): %zu/%zu\n", where, wanted, available);
  ESL_dump_stack();
  throw XRPC_XDR_Error("no_more_data", where);
}

void throw_stream_overflow(const char* where, std::size_t wanted, std::size_t available) {
  XRPC_LOG(0, "throw_stream_overflow(%s): %zu/%zu\n", where, wanted, available);
  ESL_dump_stack();
  throw XRPC_XDR_Error("stream overflow", where);
}

void throw_logical_error(const char* where, const char* text) {
  XRPC_LOG(0, "throw_logical_error(%s: %s)\n", where, text);
  ESL_dump_stack();
  throw XRPC_Logical_Error("logical_error", where);
}

void throw_internal_error(const char* where, const char* text) {
  XRPC_LOG(0, "throw_internal_error(%s: %s)\n", where, text);
  ESL_dump_stack();
  throw XRPC_Internal_Error(where);
}

void throw_selector_error(const char* where, const char* text, std::int32_t status) {
  XRPC_LOG(0, "throw_selector_error(%s: %s, %d)\n", where, text, status);
  ESL_dump_stack();
  throw XRPC_Selector_Error(where, status);
}

void throw_not_served(const char* where) {
  // Level 2 and no stack dump: the dispatcher turns this exception into an ordinary INVALID_MEMBER
  // reply.
  XRPC_LOG(2, "throw_not_served(%s)\n", where);
  throw XRPC_Not_Served(where);
}

// malloc may return null for size 0, which would look like exhausted memory, so at least one byte
// is requested.
void* XRPC_Alloc(std::size_t size) { return ESL_Malloc_Allocator::allocate(size ? size : 1); }

void XRPC_Free(void* p) {
  if (p) ESL_Malloc_Allocator::deallocate(p);
}

char* XRPC_Strdup(const char* text) {
  if (!text) return nullptr;
  // Counts the terminator, so an empty text yields a one-byte copy and not null, unlike
  // X2X_string.
  std::size_t n = std::strlen(text) + 1;
  char* p = static_cast<char*>(XRPC_Alloc(n));
  std::memcpy(p, text, n);
  return p;
}
