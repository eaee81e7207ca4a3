// What the generated module mirrors use: texts to and from the wire, item blocks from the
// mirror's own allocator, sets of variables and the release of what the library filled.
#pragma once

#include "kdb/KDBClasses.h"
#include "kdb/KDBUtils.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <type_traits>
#include <vector>

// A wire text as a QString (none: empty).
QString KDBStrFromX(const char* text);
// The text as UTF-8 in a new block of at most maxBytes bytes and a zero byte (maxBytes < 0: no
// limit). A cut never splits a character, so what is sent stays valid UTF-8.
char* KDBStrToX(const QString& text, int maxBytes);
void KDBStrFree(char* text);
void* KDBAllocBlock(std::size_t count, std::size_t size);
void KDBFreeBlock(void* block);

// A set of a module's variables.
template <int N>
class TKDBVarSet {
public:
  constexpr TKDBVarSet() = default;
  constexpr TKDBVarSet(std::initializer_list<int> vars) {
    for (int v : vars) Include(v);
  }
  constexpr void Include(int v) {
    if (v >= 0 && v < N) FBits[std::size_t(v)] = true;
  }
  constexpr bool Contains(int v) const { return v >= 0 && v < N && FBits[std::size_t(v)]; }

private:
  std::array<bool, std::size_t(N)> FBits{};
};

// Releases, with the library's free function, what a read left in an envelope.
template <class Envelope>
class KDBEnvelopeGuard {
public:
  KDBEnvelopeGuard(Envelope& env, void (*freeFn)(Envelope*)) : FEnv(env), FFree(freeFn) {}
  ~KDBEnvelopeGuard() { FFree(&FEnv); }
  KDBEnvelopeGuard(const KDBEnvelopeGuard&) = delete;
  KDBEnvelopeGuard& operator=(const KDBEnvelopeGuard&) = delete;

private:
  Envelope& FEnv;
  void (*FFree)(Envelope*);
};
