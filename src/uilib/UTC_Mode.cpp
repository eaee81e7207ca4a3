/*
 * Decides whether the process runs in UI-test mode and caches the answer with its instance number.
 * The first question reads the command line under a mutex; later ones read only atomics. A mode
 * forced by the host goes into the same cache, so it replaces an earlier decision or makes reading
 * the command line unnecessary.
 */
#include "uilib/UTC_Mode.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace {

std::mutex utc_lock;
// Stored last, with release order, so a thread that sees true also sees the mode and instance
// written before it.
std::atomic<bool> utc_mode_known{false};
std::atomic<bool> utc_mode{false};
std::atomic<std::int32_t> utc_instance{0};

// The process's arguments from /proc/self/cmdline; false when it cannot be read.
bool read_command_line(std::vector<std::string>& args) {
  std::FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (!f) return false;
  std::string all;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
  std::fclose(f);
  std::size_t start = 0;
  while (start < all.size()) {
    // Arguments end with a zero byte: "prog\0utc:7\0" gives "prog" and "utc:7". Empty arguments
    // are kept.
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return true;
}

void decide() {
  std::lock_guard<std::mutex> guard(utc_lock);
  // Another thread may have decided, or the host forced the mode, while this one waited for the
  // lock.
  if (utc_mode_known.load(std::memory_order_acquire)) return;
  std::vector<std::string> args;
  std::int32_t instance = 0;
  bool mode = read_command_line(args) && utc_mode_from_args(args, &instance);
  utc_instance.store(mode ? instance : 0);
  utc_mode.store(mode);
  utc_mode_known.store(true, std::memory_order_release);
}

}  // namespace

bool utc_mode_from_args(const std::vector<std::string>& args, std::int32_t* instance) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || strncasecmp(a.c_str(), "utc", 3) != 0) continue;
    // The number starts after the fourth character (one separator after "utc"), at most 20 bytes.
    std::string number = a.size() > 4 ? a.substr(4, 20) : std::string();
    // Thus "UTC:12" gives 12, while a bare "utc" or text without leading digits gives 0.
    if (instance) *instance = std::int32_t(std::atol(number.c_str()));
    return true;
  }
  if (instance) *instance = 0;
  return false;
}

bool utc_mode_active() {
  if (!utc_mode_known.load(std::memory_order_acquire)) decide();
  return utc_mode.load();
}

VELM_EXTERN_C_API bool CMN_Is_UTC_Mode(std::int32_t* instance) {
  bool mode = utc_mode_active();
  if (instance) *instance = utc_instance.load();
  return mode;
}

VELM_EXTERN_C_API std::int32_t CMN_Enforce_UTC_Mode(std::int32_t instance) {
  std::lock_guard<std::mutex> guard(utc_lock);
  utc_instance.store(instance);
  utc_mode.store(true);
  utc_mode_known.store(true, std::memory_order_release);
  return instance;
}

void utc_mode_reset() {
  std::lock_guard<std::mutex> guard(utc_lock);
  utc_mode_known.store(false);
  utc_mode.store(false);
  utc_instance.store(0);
}
