#include "velmnet/VelmN_Debug.h"

#include "esl/ESL_Singleton.h"

ESL_DEFINE_DEBUG_GROUP(velmn_srv);
ESL_DEFINE_DEBUG_GROUP(velmn_tunnel);
ESL_DEFINE_DEBUG_GROUP(velmn_tl);
ESL_DEFINE_DEBUG_GROUP(velmn_ml);
ESL_DEFINE_DEBUG_GROUP(memchunk);
ESL_DEFINE_DEBUG_GROUP(ssl_sock);

ESL_Debug_Group& velmn_dbg_srv() { return *ESL_Singleton<__ESL_velmn_srv_debug_group>::instance(); }
ESL_Debug_Group& velmn_dbg_tunnel() {
  return *ESL_Singleton<__ESL_velmn_tunnel_debug_group>::instance();
}
ESL_Debug_Group& velmn_dbg_ml() { return *ESL_Singleton<__ESL_velmn_ml_debug_group>::instance(); }
ESL_Debug_Group& velmn_dbg_memchunk() {
  return *ESL_Singleton<__ESL_memchunk_debug_group>::instance();
}
ESL_Debug_Group& velmn_dbg_ssl() { return *ESL_Singleton<__ESL_ssl_sock_debug_group>::instance(); }
ESL_Debug_Group& velmn_dbg_tl() { return *ESL_Singleton<__ESL_velmn_tl_debug_group>::instance(); }
