#include "uilib/UserRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/UserFiles.h"

using velm::platform::UserBase;

namespace {

bool valid_name(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '=' || *p == '\n' || *p == '\r') return false;
  return true;
}

std::map<std::string, std::string> load(const std::string& path) {
  std::map<std::string, std::string> m;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

UserRegistry::UserRegistry(const char* key) {
  std::string k = key ? key : "";
  auto slash = k.find_last_of("\\/");
  leaf_ = slash == std::string::npos ? k : k.substr(slash + 1);
  if (leaf_.empty() || leaf_ == "." || leaf_ == "..") leaf_ = "default";
  const std::string folder = velm::platform::user_folder(UserBase::config, leaf_);
  if (!folder.empty()) path_ = folder + "/" + velm::platform::kValuesFile;
}

bool UserRegistry::read_dword(const char* name, std::uint32_t* value) const {
  if (!valid_name(name) || path_.empty()) return false;
  std::string from = path_;
  // An older build's values file is moved into place; when it cannot be, it is read where it is.
  const std::string old = path_.substr(0, path_.find_last_of('/'));
  if (is_regular_file(old) && !velm::platform::make_user_folder(UserBase::config, leaf_)) from = old;
  auto m = load(from);
  auto it = m.find(name);
  if (it == m.end()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end) return false;
  *value = std::uint32_t(v);
  return true;
}

bool UserRegistry::write_dword(const char* name, std::uint32_t value) {
  if (!valid_name(name) || path_.empty()) return false;
  if (!velm::platform::make_user_folder(UserBase::config, leaf_)) return false;
  auto m = load(path_);
  m[name] = std::to_string(value);
  std::ostringstream text;
  for (auto& [k, v] : m) text << k << '=' << v << '\n';
  std::string data = text.str();
  std::string tmp = path_ + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, data.data(), data.size()) == ssize_t(data.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}
