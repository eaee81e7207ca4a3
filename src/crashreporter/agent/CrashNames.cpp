/*
 * Builds the names by which processes of one user find each other, and passes the reporter's
 * process id through a file in the runtime folder. The path functions return an empty string when
 * there is no such folder, and both process-id functions test for that before they touch the file
 * system. The id is written to a temporary file and then renamed, so a reader meets either the old
 * text or the complete new one.
 */
#include "CrashNames.h"

#include "platform/Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <cstdint>
#include <cstdio>

namespace crashrep {

std::string runtimeDir() { return velm::platform::private_runtime_dir(); }

std::string sharedMemoryName(const std::string& key) {
  // One set of blocks per user and runtime folder, as a login session has its own objects.
  std::uint32_t h = 2166136261u;
  // Wraps modulo 2^32. Every process must reach the same tag from the same folder, or it would
  // open a different block.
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

std::string reporterPidPath() { return eventPath("CrashReporterPidV3"); }

bool publishReporterPid() {
  const std::string path = reporterPidPath();
  if (path.empty()) return false;
  // The process id in the temporary name keeps two publishers from writing into the same file.
  const std::string tmp = path + "." + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text = std::to_string(::getpid()) + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

int readReporterPid() {
  const std::string path = reporterPidPath();
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  // The spare zero byte ends the text for strtol, which stops at the newline: "4711\n" gives 4711.
  char buf[24] = {};
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return 0;
  const long pid = std::strtol(buf, nullptr, 10);
  return pid > 0 && pid < 0x7fffffff ? int(pid) : 0;
}

}  // namespace crashrep
