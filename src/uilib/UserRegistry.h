// Per-user key/value store standing where the current user's registry key stood. A key's last
// component names a settings folder (velm::platform::user_folder, under $XDG_CONFIG_HOME/Vedavo);
// its values live in the file "registry.values" there, lines "name=value", written atomically
// with mode 0600. A values file that an older build kept at the folder's own path is moved into
// the folder on first use.
#pragma once

#include <cstdint>
#include <string>

class UserRegistry {
 public:
  // key: "Software\Vedavo\VelmAdmin" style; the last component names the folder.
  explicit UserRegistry(const char* key);

  bool read_dword(const char* name, std::uint32_t* value) const;
  bool write_dword(const char* name, std::uint32_t value);

  // The values file ("" without a home folder).
  const std::string& path() const { return path_; }

 private:
  std::string leaf_;
  std::string path_;
};
