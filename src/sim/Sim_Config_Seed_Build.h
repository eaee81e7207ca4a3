// Small builders for the seeded configuration: change-flagged values, texts and arrays from the
// library allocator (released with the record), and the encoding of a built value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "IPC_ChangeFlags.h"
#include "sim/Sim_Config_Store.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace sim_seed {

template <class T>
T zeroed() {
  T v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  return v;
}

template <class W, class V>
void set(W& w, V v) {
  w.NewState = sau_Changed;
  w.val_ = v;
}

inline void set_text(XStringUnion& w, const char* text) {
  w.NewState = sau_Changed;
  w.val_ = XRPC_Strdup(text);
}

// A changed variable array of `n` zeroed elements. An empty array holds no block, as a decoded
// one does (the release of a block with no elements is an assertion).
template <class W>
auto* set_array(W& w, std::uint32_t n) {
  using E = std::remove_pointer_t<decltype(w.dynamic_array.val)>;
  w.NewState = sau_Changed;
  w.dynamic_array.len = n;
  w.dynamic_array.val = n ? static_cast<E*>(XRPC_Alloc(sizeof(E) * n)) : nullptr;
  if (n) std::memset(static_cast<void*>(w.dynamic_array.val), 0, sizeof(E) * n);
  return w.dynamic_array.val;
}

// A change list of `n` zeroed rows.
template <class L>
auto* set_rows(L& l, std::uint32_t n) {
  using E = std::remove_pointer_t<decltype(l.chlist.val)>;
  l.chlist.len = n;
  l.chlist.val = static_cast<E*>(XRPC_Alloc(sizeof(E) * n));
  std::memset(static_cast<void*>(l.chlist.val), 0, sizeof(E) * n);
  return l.chlist.val;
}

// The wrapper's value, flagged as changed.
template <class W>
auto& changed(W& w) {
  w.NewState = sau_Changed;
  return w.val_;
}

template <class T>
std::string encode_owned(T& value, xdrproc_t proc) {
  std::string out = sim_xdr_encode(proc, &value);
  XDR_Free_Safe(&value, proc);
  return out;
}

// The encoding of a changed wrapper `W` whose value `fill` sets.
template <class W, class F>
std::string build(xdrproc_t proc, F fill) {
  W w = zeroed<W>();
  fill(changed(w));
  return encode_owned(w, proc);
}

}  // namespace sim_seed
