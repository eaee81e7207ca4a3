// Run-time assertion reports, debugger output and debug flags.
#pragma once

#include <cstddef>

#include "esl/ESL_Types.h"

// Shows the report for a failed condition. True means the caller must break into the debugger;
// on "abort" the process ends; otherwise the caller goes on behind the check.
bool ESL_assert_failed(const char* file, int line, const char* condition);

// Raises a breakpoint.
void ESL_debug_break();

// Formats (at most 1023 characters) and writes the text to the debugger output.
void ESL_debug_print(const char* format, ...);

// Bit 0: reports raised on the main thread (the thread that set this bit) are shown from a
// separate thread.
enum : ESL_UINT32 { ESL_DEBUG_FLAG_REPORT_ON_THREAD = 1 };
void ESL_set_debug_flags(ESL_UINT32 flags);
ESL_UINT32 ESL_get_debug_flags();

// Writes a description of the current call stack into buffer (size bytes, terminated).
typedef void (*ESL_Stack_Dump_Hook)(char* buffer, std::size_t size);
void ESL_set_stack_dump_hook(ESL_Stack_Dump_Hook hook);

// Writes the stack description (at most 2048 bytes) to the debugger output when a hook is set.
void ESL_dump_stack();

namespace ESL_OS {
// The calling thread's id.
ESL_UINT32 current_thread_id();
}  // namespace ESL_OS

// Every checked condition of the library. The condition is always evaluated.
#define ESL_ASSERT_TEXT(cond, text)                                         \
  do {                                                                      \
    if (!(cond) && ESL_assert_failed(__FILE__, __LINE__, text)) ESL_debug_break(); \
  } while (0)
#define ESL_ASSERT(cond) ESL_ASSERT_TEXT(cond, #cond)
