// The program's self-update: the version check against the system's update service, the
// download of the matching setup and its start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "esl/ESL_String.h"
#include "uilib/Update_Host_UI.h"
#include "velmnet/IP_Types.h"

class XRPC_LX_TCP_Client_Connection;
namespace IPC_UI_Update {
class UI_Update_client_stub;
}

// Result codes of the update steps.
enum : std::int32_t {
  UPDATE_DOWNLOADED = 0,
  UPDATE_NO_RIGHTS = 1,
  UPDATE_DOWNLOAD_FAILED = 2,
  UPDATE_CORRUPTED = 3,
  UPDATE_CONNECTION_ERROR = 4,
  UPDATE_FILE_ERROR = 5,
  UPDATE_RUN_SETUP_ERROR = 6,
  UPDATE_SETUP_STARTED = 7,
  UPDATE_CANCELLED = 8,
  UPDATE_UNKNOWN_ERROR = 9,
};

// Port index of the update service (7100 + 17).
inline constexpr int UPDATE_SERVICE_APP = 17;

class IUI_Version_Info {
 public:
  virtual ~IUI_Version_Info() = default;
  virtual const char* GetVersion() = 0;
};

class IUI_File_Info : public IUI_Version_Info {
 public:
  virtual const char* GetServerFileName() = 0;
  virtual const char* GetLocalFileName() = 0;
};

class IUI_UI_Info : public IUI_Version_Info {
 public:
  virtual const char* GetAppName() = 0;
  // Makes the update possible; skip: do not ask. False stops the update.
  virtual bool PrepareUpdate(bool& skip) = 0;
  virtual bool AskForUpdate() = 0;
  virtual std::int32_t AskYesNo(const char* text) = 0;
  virtual void ShowError(const char* text) = 0;
  virtual ESL_String GetErrorText(std::int32_t code) = 0;
  virtual const char* GetCaption() = 0;
};

class UI_File_Info_Generic : public IUI_File_Info {
 public:
  explicit UI_File_Info_Generic(const char* version) : version_(version) {}
  const char* GetVersion() override { return version_; }

 private:
  const char* version_;
};

class UI_File_Info_Admin_Generic : public UI_File_Info_Generic {
 public:
  using UI_File_Info_Generic::UI_File_Info_Generic;
  const char* GetServerFileName() override { return "admin_setup.exe"; }
  const char* GetLocalFileName() override { return "VelmAdmin_setup.exe"; }
};

// Starts a setup: the argument list (program first) and whether to wait for its end. True when
// it was started (and, when waiting, has ended).
using Setup_Runner = std::function<bool(const std::vector<std::string>& argv, bool wait)>;
// Replaces the process start (tests); an empty runner restores posix_spawn.
void set_setup_runner(Setup_Runner runner);

// The installer program that opens ".msi" packages.
inline constexpr const char* MSI_INSTALLER = "msiexec";

class ClientUpdateConnection {
 public:
  // Connects to the update service of the system; throws when that fails.
  explicit ClientUpdateConnection(const t_ip_address& address);
  ~ClientUpdateConnection();
  ClientUpdateConnection(const ClientUpdateConnection&) = delete;
  ClientUpdateConnection& operator=(const ClientUpdateConnection&) = delete;

  bool IsVersionCompatible(IUI_File_Info* file);
  // True when the setup was started or the user cancelled.
  bool RunUpdate(IUI_File_Info* file, IUI_UI_Info* ui, const ADM_ProgressWindow* window);
  // Downloads the setup into folder (a new private temporary folder when empty) and starts it
  // after ui confirmed its digest. A result code.
  std::int32_t DownloadAndRun(IUI_File_Info* file, bool wait, const ADM_ProgressWindow* window,
                              IUI_UI_Info* ui, const std::string& folder = std::string());
  static bool ReportResult(std::int32_t code, IUI_UI_Info* ui);

  std::int32_t DownloadFile(const char* server_name, const std::string& local_path,
                            const ADM_ProgressWindow* window);
  std::int32_t DownloadWholeFile(const char* server_name, const std::string& local_path);
  std::int32_t ReadFileByBlocks(const char* server_name, const std::string& local_path,
                                const ADM_ProgressWindow* window);

 private:
  struct Update_Holder;

  t_ip_address address_;
  std::unique_ptr<XRPC_LX_TCP_Client_Connection> client_;
  std::unique_ptr<Update_Holder> update_;
};

// The version check at connection time. False when the service could not be asked; compatible
// receives its answer (true before anything is tried).
bool CheckForSoftwareUpdate(const t_ip_address& address, IUI_File_Info* file, IUI_UI_Info* ui,
                            bool* compatible, const ADM_ProgressWindow* window);

// Starts the setup at path: 5 (missing), 6 (failed to start) or 7 (started).
std::int32_t RunSetup(const std::string& path, bool wait);
// Shows the setup's SHA-256 digest through ui and starts it when the user agrees (in UI-test
// mode without asking): RunSetup's codes, or 8 when the user declined.
std::int32_t StartSetup(const std::string& path, bool wait, IUI_UI_Info* ui);

// Hex SHA-256 digest of a file; empty when it cannot be read.
std::string file_sha256(const std::string& path);

// The folder for temporary files ($TMPDIR, else /tmp), with a trailing '/'.
std::string temp_root();
// Whether a file can be created in temp_root().
bool CanWriteTempDir();
// A new private (0700) folder under temp_root(), with a trailing '/'; empty on failure.
std::string GetTempDir();
// Removes an update's folder with what was downloaded into it unless a setup was started from it.
struct Update_Folder_Cleanup {
  std::string folder;
  bool keep = false;
  ~Update_Folder_Cleanup();
};
