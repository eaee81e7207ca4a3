#include "platform/UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>

namespace velm::platform {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Appends to `into` the lines "name=value" of `from` whose names `into` lacks.
bool merge_values(const std::string& from, const std::string& into) {
  std::set<std::string> names;
  std::string text, line;
  {
    std::ifstream in(into);
    while (std::getline(in, line)) {
      names.insert(line.substr(0, line.find('=')));
      text += line + '\n';
    }
  }
  std::ifstream old(from);
  while (std::getline(old, line))
    if (line.find('=') != std::string::npos && !names.count(line.substr(0, line.find('=')))) text += line + '\n';
  const std::string tmp = into + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), into.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// An older build kept its registry values in a file at the settings folder's path: move it
// aside, make the folder and move it in. A failed step puts the file back; when another process
// made the folder and its values file meanwhile, the values already there win.
bool move_old_values_file(const std::string& folder) {
  if (!is_regular_file(folder)) return true;
  const std::string aside = folder + ".moving." + std::to_string(::getpid());
  if (::rename(folder.c_str(), aside.c_str()) != 0) return is_folder(folder);
  if (::mkdir(folder.c_str(), 0700) != 0 && !is_folder(folder)) {
    ::rename(aside.c_str(), folder.c_str());
    return false;
  }
  const std::string values = folder + "/" + kValuesFile;
  if (::link(aside.c_str(), values.c_str()) != 0) {
    if (errno != EEXIST || !merge_values(aside, values)) return false;  // left aside, not lost
  }
  ::unlink(aside.c_str());
  ::chmod(values.c_str(), 0600);
  return true;
}

}  // namespace

std::string user_base(UserBase kind) {
  static const char* const vars[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
  static const char* const below_home[] = {"/.config", "/.local/state", "/.local/share", "/.cache"};
  const int k = static_cast<int>(kind);
  const char* xdg = std::getenv(vars[k]);
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return std::string();
  return std::string(home) + below_home[k];
}

std::string user_folder(UserBase kind, const std::string& program) {
  const std::string base = user_base(kind);
  return base.empty() ? base : base + "/Vedavo/" + program;
}

bool make_user_folder(UserBase kind, const std::string& program) {
  const std::string folder = user_folder(kind, program);
  if (folder.empty()) return false;
  const std::string vendor = folder.substr(0, folder.find_last_of('/'));
  const std::string base = vendor.substr(0, vendor.find_last_of('/'));
  // The base's own parents (~/.local) exist on any desktop; a test's fresh base may not.
  ::mkdir(base.substr(0, base.find_last_of('/')).c_str(), 0700);
  ::mkdir(base.c_str(), 0700);
  ::mkdir(vendor.c_str(), 0700);
  if (kind == UserBase::config && !move_old_values_file(folder)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && !is_folder(folder)) return false;
  ::chmod(folder.c_str(), 0700);
  return true;
}

}  // namespace velm::platform
