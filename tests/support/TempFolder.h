// A name template for mkdtemp or mkstemp in the temporary folder ($TMPDIR, else /tmp); the test
// runner gives each binary a private one and removes it afterwards.
#pragma once

#include <cstdlib>
#include <string>

inline std::string TempTemplate(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir == '/' ? dir : "/tmp") + "/" + name;
}
