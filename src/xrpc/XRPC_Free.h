// Release of decoded records, result holders and small record helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xrpc/XRPC_XDR.h"

// Frees every string, byte block and array the record owns (pointers set to null) by running
// its routine with a releaser; the record itself is not freed. Exceptions pass through.
void XDR_Free(void* record, xdrproc_t routine);
// XDR_Free that never throws: failures are logged.
void XDR_Free_Safe(void* record, xdrproc_t routine) noexcept;

// Holds a result record that a call decodes into; frees what it owns on destruction (unless
// told not to), also when the caller leaves through an exception.
template <class T, xdrproc_t Routine>
class XRPC_Holder {
 public:
  XRPC_Holder() : record_(), free_(true) {}
  ~XRPC_Holder() {
    if (free_) XDR_Free_Safe(&record_, Routine);
  }
  XRPC_Holder(const XRPC_Holder&) = delete;
  XRPC_Holder& operator=(const XRPC_Holder&) = delete;

  T* get() { return &record_; }
  const T* get() const { return &record_; }
  T* operator->() { return &record_; }
  T& operator*() { return record_; }
  // Whether the destructor frees what the record owns.
  void set_free(bool f) { free_ = f; }
  bool will_free() const { return free_; }
  static constexpr xdrproc_t routine() { return Routine; }

 private:
  T record_;
  bool free_;
};

// Bounded copy: at most n characters (zero-filling the rest); when n > 0 the byte at n - 1 is 0.
char* XRPC_Strncpy(char* buffer, const char* text, std::size_t n);
// Frees the text the field holds, then stores XRPC_Strdup(text).
void XRPC_Strset(char** field, const char* text);

// Bit sets in 32-bit words: bit i is bit i % 32 of word i / 32; indexes at or beyond count are
// ignored (test: false).
void XRPC_Bit_Set(std::uint32_t* bits, std::uint32_t i, std::uint32_t count);
void XRPC_Bit_Clear(std::uint32_t* bits, std::uint32_t i, std::uint32_t count);
bool XRPC_Bit_Test(const std::uint32_t* bits, std::uint32_t i, std::uint32_t count);
// Whether any of the first n bits is set.
bool XRPC_Bits_Any(const std::uint32_t* bits, std::uint32_t n);
// Whether any of the low n bits of the word is set.
bool XRPC_Word_Bits_Any(std::uint32_t word, std::uint32_t n);
