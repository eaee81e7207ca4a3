/*
 * Frees what decoded records own by running their own XDR routine over a stream that releases
 * instead of reading or writing, so one routine per type serves every direction. Small helpers for
 * bounded text, owned text fields and bit sets stand beside it.
 */
#include "xrpc/XRPC_Free.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "xrpc/XRPC_Log.h"

void XDR_Free(void* record, xdrproc_t routine) {
  XDR_StreamFree releaser;
  routine(&releaser, record);
}

void XDR_Free_Safe(void* record, xdrproc_t routine) noexcept {
  try {
    XDR_Free(record, routine);
  } catch (const XRPC_Error& e) {
    // Logging can throw too, and an exception leaving a noexcept function ends the process.
    try {
      XRPC_LOG(0, "XRPC exception during XDR_Free: '%s'\n", e.what());
      ESL_dump_stack();
    } catch (...) {
    }
  } catch (...) {
    try {
      XRPC_LOG(0, "Unknown exception during XDR_Free\n");
      ESL_dump_stack();
    } catch (...) {
    }
  }
}

char* XRPC_Strncpy(char* buffer, const char* text, std::size_t n) {
  std::strncpy(buffer, text, n);
  if (n > 0) buffer[n - 1] = 0;
  return buffer;
}

void XRPC_Strset(char** field, const char* text) {
  // Copy first: the text may be the field's own.
  char* copy = XRPC_Strdup(text);
  XRPC_Free(*field);
  *field = copy;
}

void XRPC_Bit_Set(std::uint32_t* bits, std::uint32_t i, std::uint32_t count) {
  // Index 35 is bit 3 of word 1. The bound check comes first, so an index past the set touches no
  // memory.
  if (i < count) bits[i / 32] |= 1u << (i % 32);
}

void XRPC_Bit_Clear(std::uint32_t* bits, std::uint32_t i, std::uint32_t count) {
  if (i < count) bits[i / 32] &= ~(1u << (i % 32));
}

bool XRPC_Bit_Test(const std::uint32_t* bits, std::uint32_t i, std::uint32_t count) {
  return i < count && (bits[i / 32] >> (i % 32)) & 1u;
}

bool XRPC_Word_Bits_Any(std::uint32_t word, std::uint32_t n) {
  // Shifting a 32-bit value by 32 is undefined, so a full word is tested directly. Below that, n =
  // 5 gives the mask 0x1F and n = 0 an empty one.
  if (n >= 32) return word != 0;
  return (word & ((1u << n) - 1)) != 0;
}

bool XRPC_Bits_Any(const std::uint32_t* bits, std::uint32_t n) {
  std::uint32_t words = n / 32;
  for (std::uint32_t i = 0; i < words; ++i)
    if (bits[i]) return true;
  // For n = 40, word 0 is tested whole and then the low 8 bits of word 1. When n is a multiple of
  // 32 there is no partial word, and bits[words] is not read.
  return n % 32 ? XRPC_Word_Bits_Any(bits[words], n % 32) : false;
}
