#include "CrashNames.h"

#include "platform/Platform.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace crashrep {

std::string runtimeDir() { return velm::platform::private_runtime_dir(); }

std::string sharedMemoryName(const std::string& key) {
  // One set of blocks per user and runtime folder, as a login session has its own objects.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : runtimeDir()) h = (h ^ c) * 16777619u;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", h);
  return "/" + key + "." + std::to_string(::getuid()) + "." + tag;
}

std::string eventPath(const std::string& name) {
  const std::string dir = runtimeDir();
  return dir.empty() ? std::string() : dir + "/" + name;
}

std::string heartbeatPath(int pid) {
  const std::string dir = runtimeDir();
  return dir.empty() ? std::string() : dir + "/AgentHeartbeatV3-" + std::to_string(pid);
}

}  // namespace crashrep
