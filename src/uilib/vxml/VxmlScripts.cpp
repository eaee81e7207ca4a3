// Web-service scripts of web server requests: written beside the document, under the file name
// of the request's SaveAs, and kept only when the document is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "uilib/vxml/ScriptGen.h"
#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

namespace {

bool write_temp(const std::string& final_path, const std::string& text, std::string& tmp) {
  tmp = final_path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  fchmod(fd, 0644);
  size_t off = 0;
  bool ok = true;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n <= 0) {
      ok = false;
      break;
    }
    off += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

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
  bool ok = !name.empty() && gen.valid();
  if (ok) {
    std::string script_path = script_folder + "/" + name;
    std::string page_path = script_folder + "/" + file_name_of(ScriptGen::debug_page_path(name));
    gen.generate();
    ok = write_temp(script_path, gen.script_text(), tmp_script);
    if (ok) script_renames.emplace_back(tmp_script, script_path);
    ok = ok && write_temp(page_path, gen.debug_page_text(), tmp_page);
    if (ok) script_renames.emplace_back(tmp_page, page_path);
  }
  if (!ok) {
    write_err("Unable to create script/html files. <Error Code: 139>", 1, row);
    return false;
  }
  return true;
}

}  // namespace vxml
