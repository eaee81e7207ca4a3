// The system's application types as the tunnel's channel addresses name them. Kept apart from
// the socket layer, whose address records share their names with the generated ones.
#include <string>

#include "IPC_Global.h"
#include "velmnet/VelmN_Server_Base.h"

const std::int32_t VELMN_AT_ADMIN_UI = AT_ADMIN_UI;
const std::int32_t VELMN_AT_TOTAL = AT_TOTAL;

bool velmn_app_type_from_text(const std::string& text, std::int32_t* value) {
  t_app_type type = AT_TOTAL;
  if (!S2E_t_app_type(text.c_str(), &type)) return false;
  *value = type;
  return true;
}

const char* velmn_app_type_text(std::int32_t value) {
  return __E2S_t_app_type(static_cast<t_app_type>(value));
}
