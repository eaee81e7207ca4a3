// The simulated update application on its direct port: uploaded package files in a folder of
// the state folder, package checks and installs (the RPM lead and headers read with every count
// and offset checked against the file), installed versions, the asynchronous package tasks,
// configuration resets and reboots. Tests read what was asked and set what is answered.
#pragma once

#include <cstdint>

#include "xrpc/XRPC_Server.h"
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "sim/Sim_Sqlite.h"

struct sqlite3;
class Sim_Model;

// Name, version and release of an RPM package file; nullopt when its lead or headers are
// malformed or cut short.
struct Sim_Rpm_Info {
  std::string name, version, release;
};
std::optional<Sim_Rpm_Info> sim_rpm_read(const std::string& path);

class Sim_Installer {
 public:
  // The package folder is "<folder of the state file>/installer"; registers itself for the
  // servants of `model`.
  Sim_Installer(const std::string& state_path, Sim_Model* model);
  ~Sim_Installer();
  Sim_Installer(const Sim_Installer&) = delete;
  Sim_Installer& operator=(const Sim_Installer&) = delete;

  const std::string& folder() const { return folder_; }
  // The path of a package file by its bare name; nullopt for a name that would leave the folder
  // (empty, with a separator, "." or "..", or starting with '.').
  std::optional<std::string> path_of(const std::string& name) const;

  // Events by name ("reboot", "reset", "install", "reinstall" ...) with their last detail.
  void note(const std::string& event, const std::string& detail = "");
  std::uint64_t count(const std::string& event);
  std::string last(const std::string& event);

  // Installed package by install type: "name-version-release" and its file name (state file).
  void set_installed(std::int32_t type, const std::string& package, const std::string& file);
  std::optional<std::pair<std::string, std::string>> installed(std::int32_t type);

  // What a package file needs installed first (install type and "version-release"), as a test
  // sets it; a requirement already installed is not reported.
  void set_requires(const std::string& file, const std::vector<std::pair<std::int32_t, std::string>>& needs);
  std::vector<std::pair<std::int32_t, std::string>> requires_of(const std::string& file);

  // The answer of the emergency-connection question (default true).
  void set_emergency_ready(bool ready);
  bool emergency_ready();
  // Whether the service names its asynchronous tasks among its interfaces (default true).
  void set_async_offered(bool offered);
  bool async_offered();

  // The asynchronous task's state: task, state, item name, progress, error code and text.
  struct Async {
    std::int32_t task = 0, state = 0, type = 0;
    std::string item;
    float progress = 0;
    std::int32_t errcode = 0;
    std::string errtext;
  };
  Async async();
  void set_async(const Async& a);

 private:
  std::mutex lock_;
  std::string folder_;
  Sim_Model* model_;
  Sim_Db db_;
  std::map<std::string, std::pair<std::uint64_t, std::string>> events_;
  std::map<std::string, std::vector<std::pair<std::int32_t, std::string>>> requires_;
  bool emergency_ready_ = true;
  bool async_offered_ = true;
  Async async_;
};

Sim_Installer* sim_current_installer();
// The modules served on the update application's port, with the modelled servants.
std::vector<XRPC_Module_Def> sim_installer_module_defs();
// The package tasks' module on the installer's port.
XRPC_Module_Def sim_installer_async_module_def();
