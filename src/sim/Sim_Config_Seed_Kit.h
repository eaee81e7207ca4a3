// Builders of seeded configuration values: change-flagged values set as carried, texts and arrays
// from the library allocator (released with the record), and the encoding of a finished value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "IPC_ChangeFlags.h"
#include "sim/Sim_Config_Store.h"
#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_Free.h"

namespace sim_seed {

template <class W, class V>
void set(W& w, V v) {
  w.NewState = sau_Changed;
  w.val_ = v;
}

inline void set_text(XStringUnion& w, const char* text) {
  w.NewState = sau_Changed;
  w.val_ = XRPC_Strdup(text);
}

// A carried array of `n` zeroed elements.
template <class W>
auto* set_array(W& w, std::uint32_t n) {
  using E = std::remove_pointer_t<decltype(w.dynamic_array.val)>;
  w.NewState = sau_Changed;
  w.dynamic_array.len = n;
  w.dynamic_array.val = static_cast<E*>(XRPC_Alloc(sizeof(E) * n));
  std::memset(static_cast<void*>(w.dynamic_array.val), 0, sizeof(E) * n);
  return w.dynamic_array.val;
}

// A zeroed value marked as carried (its fields absent until set).
template <class T>
T carried() {
  T v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.NewState = sau_Changed;
  return v;
}

template <class T>
std::string encode_owned(T& value, xdrproc_t proc) {
  std::string out = sim_xdr_encode(proc, &value);
  XDR_Free_Safe(&value, proc);
  return out;
}

struct Table_Seed {
  std::int32_t module;
  std::int32_t table;
  std::string (*encoded)();
};

// Seeds of the call-routing and outbound-campaign modules.
const std::vector<Table_Seed>& routing_seeds();

}  // namespace sim_seed
