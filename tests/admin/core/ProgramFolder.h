// The program with only the given plug-in files beside it, linked into a folder of the build tree
// and removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include <stdlib.h>

struct ProgramFolder {
  explicit ProgramFolder(std::initializer_list<const char*> plugins) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(VELMADMIN).parent_path();
    std::string pattern = (built.parent_path() / "plugin-program-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root = pattern;
    std::error_code ec;
    fs::create_directory(root / "DevicePlugins", ec);
    // A copy where the file system takes no links.
    auto place = [&](const fs::path& from, const fs::path& to) {
      if (ec) return;
      fs::create_hard_link(from, to, ec);
      if (ec) {
        ec.clear();
        fs::copy_file(from, to, ec);
      }
    };
    place(VELMADMIN, root / "VelmAdmin");
    for (const char* f : plugins) place(built / "DevicePlugins" / f, root / "DevicePlugins" / f);
    if (!ec) executable = (root / "VelmAdmin").string();
  }
  ~ProgramFolder() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  std::string executable;
};
