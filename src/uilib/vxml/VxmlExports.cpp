// The builder's exports.
#include <cstdlib>
#include <cstring>
#include <exception>

#include "uilib/vxml/VXML_Builder.h"
#include "uilib/vxml/VxmlBuild.h"
#include "uilib/vxml/VxmlReader.h"

// Runs one build behind a C interface and returns its error rows in a malloc block that the caller
// releases through VXML_FreeErrors.
static_assert(sizeof(TVXML_BUILD_ERR_ROW) == sizeof(vxml::TVXML_BUILD_ERR));
static_assert(sizeof(TVXML_BUILD_ERR_ROW) == 272);

VELM_EXTERN_C_API int CreateVXML(const char* projectPath, const VXML_ProjectText* projectText,
                                 const char* vxmlPath, TVXML_BUILD_ERR_ROW** errors, int* errorCount) {
  if (errors) *errors = nullptr;
  if (errorCount) *errorCount = 0;
  int result = 0;
  // Lives outside the try so that rows gathered before an exception still reach the handler and
  // the copy below.
  vxml::Build build;
  try {
    vxml::vx_properties props;
    vxml::vx_dialog_list dialogs;
    vxml::ProjectText text;
    if (projectText) {
      text.data = projectText->data;
      text.size = projectText->size;
    }
    // Given projectText, projectPath is ignored and an empty path is passed.
    bool loaded = vxml::load_project(projectText ? std::string() : std::string(projectPath ? projectPath : ""),
                                     projectText ? &text : nullptr, props, dialogs);
    vxml::console("XML loaded!\n");
    result = build.run(std::move(props), std::move(dialogs), loaded, vxmlPath ? vxmlPath : "");
  } catch (const std::exception&) {
    build.current_dialog_id = 0;
    build.write_err("No VXML file was generated. <Error Code: 100>", 0, -1, " No VXML file was generated. <Error Code: 100>\n");
    result = 0;
  }
  // Rows need both pointers; three rows take 3 * 272 = 816 bytes, and a failed malloc leaves null
  // and 0.
  if (!build.errors.empty() && errors && errorCount) {
    size_t n = build.errors.size();
    auto* block = static_cast<TVXML_BUILD_ERR_ROW*>(std::malloc(n * sizeof(TVXML_BUILD_ERR_ROW)));
    if (block) {
      // A raw copy, so both row types must match in layout as well as size.
      std::memcpy(block, build.errors.data(), n * sizeof(TVXML_BUILD_ERR_ROW));
      *errors = block;
      *errorCount = static_cast<int>(n);
    }
  }
  return result;
}

// Null is accepted, so a call without errors needs no check.
VELM_EXTERN_C_API void VXML_FreeErrors(TVXML_BUILD_ERR_ROW* errors) { std::free(errors); }
