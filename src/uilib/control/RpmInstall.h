// The package installer's objects: a direct connection to the update application with its
// stubs and the list of files uploaded through it, and the configuration reset request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IPC_InterfaceVersion_Interfaces.h"
#include "IPC_RPM_Extract_Manager_Interfaces.h"
#include "IPC_RPM_Maintenance_Interfaces.h"
#include "IPC_Update_Interfaces.h"

class XRPC_Client_Connection;

// The update application's port: 7100 plus its application index (34).
inline constexpr std::int32_t kInstallerApp = 34;

// Progress of an upload: (percentage, user value); false ends the upload early.
using Rpm_Progress = bool (*)(std::int32_t percent, void* user);

class RpmInstall {
 public:
  // Connects to the update application at `address` (host order); throws when it cannot.
  // Registers the object as the current instance (asserting "!m_instance" when one is already
  // registered); destruction gives the registration back to the one it replaced.
  explicit RpmInstall(std::uint32_t address);
  ~RpmInstall();
  RpmInstall(const RpmInstall&) = delete;
  RpmInstall& operator=(const RpmInstall&) = delete;

  static RpmInstall* instance() { return m_instance.load(); }

  // Uploads a local file under its file name; throws ESL_Exception with the failure's text.
  void Send(const char* path, Rpm_Progress progress, void* user);
  // Deletes the uploaded files in upload order; stops at the first that cannot be deleted.
  void Cancel();
  void Dependency(const char* path, IPC_Update::t_rpm_dep* deps);
  void Install(const char* path, IPC_Update::t_install_type type);

  const std::vector<std::string>& uploaded() const { return uploaded_; }
  XRPC_Client_Connection* connection() { return connection_.get(); }

  IPC_Update::IInstallInfo_client_stub& info() { return info_; }
  IPC_Update::IConfiguration_client_stub& configuration() { return config_; }
  IPC_RPM_Extract_Manager::IRPMAsyncProcessing_client_stub& async() { return async_; }
  IPC_RPM_Maintenance::IRPMMaintenance_client_stub& maintenance() { return maintenance_; }

 private:
  static std::atomic<RpmInstall*> m_instance;
  std::unique_ptr<XRPC_Client_Connection> connection_;
  IPC_Update::IFile_client_stub file_;
  IPC_Update::IInstall_client_stub install_;
  IPC_Update::IRpm_client_stub rpm_;
  IPC_RPM_Extract_Manager::IRPMAsyncProcessing_client_stub async_;
  IPC_RPM_Maintenance::IRPMMaintenance_client_stub maintenance_;
  IPC_Update::IInstallInfo_client_stub info_;
  IPC_Update::IConfiguration_client_stub config_;
  std::vector<std::string> uploaded_;
};

// The remote name of a local file: its name and extension without folders.
std::string rpm_remote_name(const char* path);

class ConfigReset {
 public:
  explicit ConfigReset(std::uint32_t address);
  ~ConfigReset();
  ConfigReset(const ConfigReset&) = delete;
  static ConfigReset* instance() { return m_instance.load(); }
  ConfigReset& operator=(const ConfigReset&) = delete;

  void add(std::int32_t type) { request_ |= static_cast<std::uint32_t>(type); }
  std::uint32_t request() const { return request_; }
  // Sends the request; false from the update application is the error "unable to reset
  // configuration".
  void done();

 private:
  static std::atomic<ConfigReset*> m_instance;
  std::unique_ptr<XRPC_Client_Connection> connection_;
  IPC_Update::IConfiguration_client_stub config_;
  std::uint32_t request_ = 0;
};
