// Reads untrusted bytes as an auto-attendant project, builds it into a scratch folder, and runs
// the variable spelling correction on the same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "uilib/vxml/VXML_Builder.h"
#include "uilib/vxml/VxmlBuild.h"
#include "uilib/vxml/VxmlReader.h"

namespace {
std::string g_out;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/fuzz_vxml.XXXXXX";
  if (mkdtemp(dir)) g_out = std::string(dir) + "/out.vxml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vxml::ProjectText text{reinterpret_cast<const char*>(data), size};
  vxml::vx_properties props;
  vxml::vx_dialog_list dialogs;
  bool loaded = vxml::load_project("", &text, props, dialogs);
  vxml::Build build;
  build.run(std::move(props), std::move(dialogs), loaded, g_out);
  int n = 0;
  if (unsigned char* r = correctXmlToNewVarValues(data, static_cast<int>(size), &n)) freeBuffer(r);
  if (unsigned char* r = correctXmlToOldVarValues(data, static_cast<int>(size), &n)) freeBuffer(r);
  return 0;
}
