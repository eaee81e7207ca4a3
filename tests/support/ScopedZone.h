// Runs a scope in the given time zone (POSIX "TZ" text); the workstation's zone comes back at the
// end, and the C library's zone data follows both changes.
#pragma once

#include <ctime>
#include <optional>

#include "ScopedEnv.h"

class ScopedZone {
 public:
  explicit ScopedZone(const char* tz) {
    env_.emplace("TZ", tz);
    ::tzset();
  }
  ~ScopedZone() {
    env_.reset();
    ::tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<ScopedEnv> env_;
};
