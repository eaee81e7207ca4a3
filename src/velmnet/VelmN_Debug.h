// Debug groups of the tunnel layer.
#pragma once

#include "esl/ESL_Debug.h"

ESL_Debug_Group& velmn_dbg_srv();      // "velmn_srv"
ESL_Debug_Group& velmn_dbg_tunnel();   // "velmn_tunnel"
ESL_Debug_Group& velmn_dbg_ml();       // "velmn_ml"
ESL_Debug_Group& velmn_dbg_memchunk(); // "memchunk"
ESL_Debug_Group& velmn_dbg_ssl();      // "ssl_sock"
ESL_Debug_Group& velmn_dbg_tl();       // "velmn_tl"

#define VELMN_LOG(group, level, ...)                                  \
  do {                                                                \
    ESL_Debug_Group& velmn_g_ = (group);                              \
    if (velmn_g_.enabled(level)) velmn_g_.print(level, __VA_ARGS__);  \
  } while (0)
