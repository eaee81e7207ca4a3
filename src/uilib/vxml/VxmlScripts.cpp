// Web-service scripts of web server requests: written beside the document, under the file name
// of the request's SaveAs, and kept only when the document is written.
#include "uilib/vxml/ScriptGen.h"
#include "uilib/vxml/VxmlBuild.h"

#include <algorithm>
#include <cstdio>

namespace vxml {

namespace {

// The file name of a SaveAs path (either separator); empty when nothing usable remains.
std::string file_name_of(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  name = remove_white_spaces(name).empty() ? std::string() : name;
  if (name == "." || name == "..") name.clear();
  return name;
}

}  // namespace

bool Build::create_web_request_scripts(const vx_web_request_params& p, int row) {
  if (p.save_as.size() >= 1000 || remove_white_spaces(p.save_as).empty()) return true;
  // The project names the script; it is written only into the document's folder.
  std::string name = file_name_of(p.save_as);
  ScriptGen gen(p, project_properties.variables, script_clock());
  std::string tmp_script, tmp_page;
  const std::string page_name = file_name_of(ScriptGen::debug_page_path(name));
  const auto projects_own = [this](const std::string& file) {
    return std::find(project_file_names.begin(), project_file_names.end(), file) != project_file_names.end();
  };
  // A script never replaces the document or the project file beside it.
  bool ok = !name.empty() && gen.valid() && !projects_own(name) && !projects_own(page_name);
  if (ok) {
    std::string script_path = script_folder + "/" + name;
    std::string page_path = script_folder + "/" + page_name;
    gen.generate();
    ok = write_temp_beside(script_path, gen.script_text(), tmp_script);
    if (ok) script_renames.push_back({tmp_script, script_path, current_dialog_id, row});
    else std::fprintf(stderr, "Cannot create '%s'\n", script_path.c_str());
    if (ok) {
      ok = write_temp_beside(page_path, gen.debug_page_text(), tmp_page);
      if (ok) script_renames.push_back({tmp_page, page_path, current_dialog_id, row});
      else std::fprintf(stderr, "Cannot create '%s'\n", page_path.c_str());
    }
  }
  if (!ok) {
    write_err("Unable to create script/html files. <Error Code: 139>", 1, row,
              "WARNING !! Unable to create script/html files. <Error Code: 147>\n");
    return false;
  }
  return true;
}

}  // namespace vxml
