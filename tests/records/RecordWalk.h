// Walks generated records through their copy descriptors: fills a record with deterministic
// values that its coder accepts, and compares two records field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_XDR.h"

namespace records_test {

struct TypeEntry {
  const char* name;
  const XRPC_Type_Desc* desc;
  xdrproc_t proc;
  void (*construct)(void*);  // the exported constructor; null where there is none
};

struct UnitEntry {
  const char* unit;
  const TypeEntry* types;  // ended by a null name
};

// Every unit of the generated library with its records and unions.
extern const UnitEntry kUnits[];

// The text routines of an enumeration, through the enumeration's value as an int; null where the
// enumeration has no such routine.
struct EnumEntry {
  const char* name;  // qualified
  const char* (*e2s)(int);
  bool (*s2e)(const char*, int*);
};

// Every enumeration of the generated library that has a text routine; ended by a null name.
extern const EnumEntry kEnums[];

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<std::uint32_t>(s_ >> 11);
  }
  std::uint32_t below(std::uint32_t n) { return n ? next() % n : 0; }

 private:
  std::uint64_t s_;
};

// Fills a zero-filled record; owned memory comes from the library's allocator.
void fill(void* record, const XRPC_Type_Desc* type, Rng& rng);

// Differences of `b` from `a`, each as "path: what".
std::vector<std::string> compare(const void* a, const void* b, const XRPC_Type_Desc* type,
                                 const std::string& path);

}  // namespace records_test
