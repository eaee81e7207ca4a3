// The library's printf engine, with IPv4/IPv6 conversions ("%pa", "%pA", "%pb", "%pB"),
// "%pp" for pointers and registered letter extensions ("%p" + letter).
//
// Length modifiers: "hh"/"h" 16-bit, "l" long, "q"/"ll" 64-bit, "z" size_t, none int.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "esl/ESL_Types.h"

// The window the engine writes into. When it is full the flush callback gets the state; it makes
// room (moving pos/end) and returns 0, or returns non-zero to stop formatting.
struct ESL_Format_Output {
  char* pos;
  char* end;
  void* context;
};
typedef int (*ESL_Format_Flush)(ESL_Format_Output* out);

// Returns the number of characters produced, or -1 when the callback stopped formatting (or the
// window filled and there is no callback).
int ESL_vformat(ESL_Format_Flush flush, ESL_Format_Output* out, const char* format, va_list args);

// At most size - 1 characters and a terminating NUL (nothing for size 0, result 0). The result is
// the character count, or size when the text was cut.
int ESL_snprintf(char* buffer, std::size_t size, const char* format, ...);
int ESL_vsnprintf(char* buffer, std::size_t size, const char* format, va_list args);

// Formats through a 512-byte buffer written to the stream; returns the character count.
int ESL_fprintf(FILE* stream, const char* format, ...);
int ESL_vfprintf(FILE* stream, const char* format, va_list args);

// "%p" + letter: the callback gets the pointer-sized argument, a 512-byte buffer and its length
// (512 in, text length out) and returns the start of its text. Pass integers as uintptr_t.
typedef const char* (*ESL_Format_Extension)(std::uintptr_t argument, char* buffer,
                                            std::size_t* length);

// Returns the table index ('A'-'Z' 0-25, 'a'-'z' 26-51), or 0 for a bogus or taken letter.
int ESL_register_vformatter_extension(int letter, ESL_Format_Extension callback);
