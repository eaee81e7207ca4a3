// What a running process holds, read from /proc: threads, open descriptors and resident memory.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// One figure of /proc/<pid>/status ("Threads:", "VmRSS:"); -1 when the process or key is gone.
inline long proc_status(pid_t pid, const char* key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

inline long open_descriptors(pid_t pid) {
  long n = 0;
  if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

struct Usage {
  long threads = 0, descriptors = 0, rss_kb = 0;
};

inline Usage usage_of(pid_t pid) {
  return {proc_status(pid, "Threads:"), open_descriptors(pid), proc_status(pid, "VmRSS:")};
}
