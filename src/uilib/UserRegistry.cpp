#include "uilib/UserRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string config_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/Vedavo";
}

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

}  // namespace

UserRegistry::UserRegistry(const char* key) {
  std::string k = key ? key : "";
  auto slash = k.find_last_of("\\/");
  std::string leaf = slash == std::string::npos ? k : k.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") leaf = "default";
  path_ = config_dir() + "/" + leaf;
}

bool UserRegistry::read_dword(const char* name, std::uint32_t* value) const {
  if (!valid_name(name)) return false;
  auto m = load(path_);
  auto it = m.find(name);
  if (it == m.end()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end) return false;
  *value = std::uint32_t(v);
  return true;
}

bool UserRegistry::write_dword(const char* name, std::uint32_t value) {
  if (!valid_name(name)) return false;
  std::string dir = config_dir();
  std::string parent = dir.substr(0, dir.find_last_of('/'));
  ::mkdir(parent.c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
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
