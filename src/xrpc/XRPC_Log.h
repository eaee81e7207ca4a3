// The "xrpc" debug group in which the engine logs (internal).
#pragma once

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"

ESL_DEFINE_DEBUG_GROUP(xrpc);

inline ESL_Debug_Group* xrpc_debug_group() {
  return ESL_Singleton<__ESL_xrpc_debug_group>::instance();
}

#define XRPC_LOG(level, ...)                              \
  do {                                                    \
    ESL_Debug_Group* xrpc_g_ = xrpc_debug_group();        \
    if (xrpc_g_->enabled(level)) xrpc_g_->print(level, __VA_ARGS__); \
  } while (0)

// Objects are named in log lines by the low 32 bits of their address.
inline unsigned xrpc_tag(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<unsigned long>(p));
}
