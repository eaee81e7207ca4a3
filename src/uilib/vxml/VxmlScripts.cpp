// Web-service scripts of web server requests (written beside the document).
#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

bool Build::create_web_request_scripts(const vx_web_request_params& p, int) {
  if (p.save_as.size() >= 1000 || remove_white_spaces(p.save_as).empty()) return true;
  return true;
}

}  // namespace vxml
