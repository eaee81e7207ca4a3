// The hand-written expected phone files of the TarnM tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(TARNM_EXPECTED_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
