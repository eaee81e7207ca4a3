// Per-user key/value store standing where the current user's registry key stood: one file per
// key under $XDG_CONFIG_HOME/Vedavo (else ~/.config/Vedavo), lines "name=value", written
// atomically with mode 0600.
#pragma once

#include <cstdint>
#include <string>

class UserRegistry {
 public:
  // key: "Software\Vedavo\VelmAdmin" style; the last component names the file.
  explicit UserRegistry(const char* key);

  bool read_dword(const char* name, std::uint32_t* value) const;
  bool write_dword(const char* name, std::uint32_t value);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
