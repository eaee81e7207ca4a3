#include "uilib/Client_Update.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "IPC_UI_Update.h"
#include "esl/ESL_Assert.h"
#include "uilib/LibAGlobal.h"
#include "uilib/UTC_Mode.h"
#include "uilib/Update_Request.h"
#include "velmnet/Sockets.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Free.h"

extern char** environ;

namespace {

// A local file failure of the block download.
class FM_Exception : public ESL_Exception {
 public:
  FM_Exception(const char* format, const std::string& path) : ESL_Exception(format, path.c_str()) {}
};

std::mutex runner_lock;
Setup_Runner setup_runner;

bool spawn_setup(const std::vector<std::string>& args, bool wait) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A process group of its own, so that the setup outlives a terminal signal to this one.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = args[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ)
               : posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return false;
  }
  if (wait) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Nobody waits for the setup; reap it when it ends.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return true;
}

bool run_setup_command(const std::vector<std::string>& argv, bool wait) {
  Setup_Runner runner;
  {
    std::lock_guard<std::mutex> guard(runner_lock);
    runner = setup_runner;
  }
  return runner ? runner(argv, wait) : spawn_setup(argv, wait);
}

bool is_msi_file(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return strcasecmp(path.c_str() + dot, ".msi") == 0;
}

// Closes a local stream on every exit.
struct Local_File {
  std::FILE* f = nullptr;
  ~Local_File() {
    if (f) std::fclose(f);
  }
  int close() {
    int rc = f ? std::fclose(f) : 0;
    f = nullptr;
    return rc;
  }
};

}  // namespace

void set_setup_runner(Setup_Runner runner) {
  std::lock_guard<std::mutex> guard(runner_lock);
  setup_runner = std::move(runner);
}

namespace {
constexpr std::uint32_t kUpdateServiceTimeoutMs = 30000;
}  // namespace

struct ClientUpdateConnection::Update_Holder {
  explicit Update_Holder(XRPC_LX_TCP_Client_Connection* c) : client(c), stub(c) {}
  XRPC_LX_TCP_Client_Connection* client;
  IPC_UI_Update::UI_Update_client_stub stub;
};

ClientUpdateConnection::ClientUpdateConnection(const t_ip_address& address) {
  address_.assign(address);
  // Every operation has a deadline: a service that accepts and never answers (a crowd holding
  // it) fails the call instead of holding the login for ever.
  client_ = std::make_unique<XRPC_LX_TCP_Client_Connection>(
      t_ip_endpoint(address, std::uint16_t(7100 + UPDATE_SERVICE_APP)), 0, 0, kUpdateServiceTimeoutMs);
  update_ = std::make_unique<Update_Holder>(client_.get());
}

ClientUpdateConnection::~ClientUpdateConnection() {
  update_.reset();
  client_.reset();
}

bool ClientUpdateConnection::IsVersionCompatible(IUI_File_Info* file) {
  IPC_UI_Update::t_client_version arg{};
  arg.version = const_cast<char*>(file->GetVersion() ? file->GetVersion() : "");
  return update_->stub.CheckClientVersion(&arg);
}

bool ClientUpdateConnection::ReportResult(std::int32_t code, IUI_UI_Info* ui) {
  if (code == UPDATE_SETUP_STARTED || code == UPDATE_CANCELLED) return true;
  ui->ShowError(ui->GetErrorText(code).c_str());
  return false;
}

bool ClientUpdateConnection::RunUpdate(IUI_File_Info* file, IUI_UI_Info* ui,
                                       const ADM_ProgressWindow* window) {
  bool skip = false;
  if (!ui->PrepareUpdate(skip)) return false;
  if (!CanWriteTempDir()) {
    ui->ShowError(ui->GetErrorText(UPDATE_NO_RIGHTS).c_str());
    return false;
  }
  if (!skip && !utc_mode_active() && !ui->AskForUpdate()) return false;
  std::int32_t code;
  std::string folder = GetTempDir();
  if (folder.empty()) {
    code = UPDATE_FILE_ERROR;
  } else {
    Update_Folder_Cleanup cleanup{folder};
    std::string path;
    if (ClientUpdateConnectionEx(path, folder, ui->GetAppName(), "win32", ADLL_Get_Version(),
                                 address_, UPDATE_SERVICE_APP) == 0) {
      code = StartSetup(path, false, ui);
    } else {
      code = DownloadAndRun(file, false, window, ui, folder);
    }
    cleanup.keep = code == UPDATE_SETUP_STARTED;
  }
  return ReportResult(code, ui);
}

std::int32_t ClientUpdateConnection::DownloadAndRun(IUI_File_Info* file, bool wait,
                                                    const ADM_ProgressWindow* window,
                                                    IUI_UI_Info* ui, const std::string& folder) {
  std::string dir = folder.empty() ? GetTempDir() : folder;
  // A folder made here is this call's own.
  Update_Folder_Cleanup cleanup{folder.empty() ? dir : std::string()};
  std::string local = bare_file_name(file->GetLocalFileName() ? file->GetLocalFileName() : "");
  if (dir.empty() || local.empty() || dir.size() + local.size() >= PATH_MAX)
    return UPDATE_FILE_ERROR;
  std::string path = dir + local;
  std::int32_t code = DownloadFile(file->GetServerFileName(), path, window);
  if (code == UPDATE_DOWNLOADED) code = StartSetup(path, wait, ui);
  cleanup.keep = code == UPDATE_SETUP_STARTED;
  return code;
}

std::int32_t ClientUpdateConnection::DownloadFile(const char* server_name,
                                                  const std::string& local_path,
                                                  const ADM_ProgressWindow* window) {
  static const char* const iid = "{59123B91-5758-476d-9F9B-53A16AD74062}";
  bool supported = false;
  try {
    IPC_UI_Update::IFVersion_client_stub version(client_.get());
    XRPC_Holder<IPC_UI_Update::t_interface_ver, IPC_UI_Update::xdr_t_interface_ver> ver;
    version.GetVersion(ver.get());
    ESL_debug_print("Interface: version %s %s\n", ver->ver ? ver->ver : "",
                    ver->ok ? "Ok" : "False");
    IPC_UI_Update::t_interface_iid arg{};
    arg.iid = const_cast<char*>(iid);
    supported = version.IsSupported(&arg);
    ESL_debug_print("Interface: %s %s\n", iid, supported ? "Ok" : "False");
  } catch (const ESL_Exception& e) {
    ESL_debug_print("Version interface does not supported: '%s'\n", e.what());
    supported = false;
  }
  return supported ? ReadFileByBlocks(server_name, local_path, window)
                   : DownloadWholeFile(server_name, local_path);
}

std::int32_t ClientUpdateConnection::DownloadWholeFile(const char* server_name,
                                                       const std::string& local_path) {
  IPC_UI_Update::t_read_path arg{};
  arg.path = const_cast<char*>(server_name);
  XRPC_Holder<IPC_UI_Update::t_read_data, IPC_UI_Update::xdr_t_read_data> data;
  update_->stub.ReadFile(&arg, data.get());
  if (!data->ok) return UPDATE_DOWNLOAD_FAILED;
  Local_File file;
  file.f = std::fopen(local_path.c_str(), "wb");
  if (!file.f) return UPDATE_FILE_ERROR;
  std::size_t n = data->data.len;
  if (n && std::fwrite(data->data.val, 1, n, file.f) != n) return UPDATE_FILE_ERROR;
  if (file.close() != 0) return UPDATE_FILE_ERROR;
  return UPDATE_DOWNLOADED;
}

std::int32_t ClientUpdateConnection::ReadFileByBlocks(const char* server_name,
                                                      const std::string& local_path,
                                                      const ADM_ProgressWindow* window) {
  using namespace IPC_UI_Update;
  try {
    IFileBlocks_client_stub blocks(client_.get());
    Local_File local;
    local.f = std::fopen(local_path.c_str(), "wb");
    if (!local.f) throw FM_Exception("unable to open file %s", local_path);

    t_open open{};
    open.read = true;
    open.binary = true;
    open.path = const_cast<char*>(server_name);
    XRPC_Holder<t_open_result, xdr_t_open_result> opened;
    blocks.Open(&open, opened.get());
    if (!opened->ok) throw ESL_Exception("unable to open file %s on Velm", server_name);
    t_file remote = opened->file;

    XRPC_Holder<t_length, xdr_t_length> length;
    blocks.GetLength(&remote, length.get());
    if (!length->ok) throw ESL_Exception("unable to get length for file %s", server_name);
    const std::uint32_t total = length->length;

    std::uint64_t done = 0;
    while (done < total) {
      XRPC_Holder<t_recv_block, xdr_t_recv_block> block;
      blocks.Read(&remote, block.get());
      // An empty block before the end would never finish the loop.
      if (!block->ok || block->data.len == 0)
        throw ESL_Exception("unable to download file %s", server_name);
      std::size_t n = block->data.len;
      if (std::fwrite(block->data.val, 1, n, local.f) != n) {
        blocks.Close(&remote);
        return UPDATE_FILE_ERROR;
      }
      done += n;
      if (window && send_progress(window, std::uintptr_t(done), std::intptr_t(total)) == 0) {
        blocks.Close(&remote);
        return UPDATE_CANCELLED;
      }
    }
    if (window) send_progress(window, 0, 0);
    if (!blocks.Close(&remote)) throw ESL_Exception("unable to close file %s on Velm", server_name);
    if (local.close() != 0) throw FM_Exception("unable to close file %s", local_path);
    return UPDATE_DOWNLOADED;
  } catch (const FM_Exception& e) {
    ESL_debug_print("ReadFileByBlocks io exception: %s\n", e.what());
    return UPDATE_FILE_ERROR;
  } catch (const ESL_Exception& e) {
    ESL_debug_print("ReadFileByBlocks exception: %s\n", e.what());
    return UPDATE_DOWNLOAD_FAILED;
  }
}

bool CheckForSoftwareUpdate(const t_ip_address& address, IUI_File_Info* file, IUI_UI_Info* ui,
                            bool* compatible, const ADM_ProgressWindow* window) {
  *compatible = true;
  Socket_Timeout_Scope timeout(600);
  try {
    ClientUpdateConnection connection(address);
    *compatible = connection.IsVersionCompatible(file);
    if (!*compatible) connection.RunUpdate(file, ui, window);
    return true;
  } catch (const ESL_Exception&) {
    ESL_debug_print("CheckForSoftwareUpdate: Unable to create ClientUpdateConnection\n");
    return false;
  }
}

std::int32_t RunSetup(const std::string& path, bool wait) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    ESL_debug_print("File %s doesn't exist.\n", path.c_str());
    return UPDATE_FILE_ERROR;
  }
  // A folder (a descriptor that named nothing to run) exists but cannot be started.
  if (!S_ISREG(st.st_mode)) {
    ESL_debug_print("CreateProcess error %d\n", S_ISDIR(st.st_mode) ? EISDIR : ENOEXEC);
    return UPDATE_RUN_SETUP_ERROR;
  }
  if (st.st_size == 0) {
    ESL_debug_print("CreateProcess error %d\n", ENOEXEC);
    return UPDATE_RUN_SETUP_ERROR;
  }
  std::vector<std::string> argv;
  if (is_msi_file(path)) {
    argv = {MSI_INSTALLER, "/i", path};
  } else {
    // Our own download in our private folder: make it executable for its owner only.
    ::chmod(path.c_str(), 0700);
    argv = {path};
  }
  errno = 0;
  if (!run_setup_command(argv, wait)) {
    ESL_debug_print("CreateProcess error %d\n", errno);
    return UPDATE_RUN_SETUP_ERROR;
  }
  return UPDATE_SETUP_STARTED;
}

std::string file_sha256(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  unsigned char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) EVP_DigestUpdate(ctx, buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  if (failed) return std::string();
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < len; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

std::int32_t StartSetup(const std::string& path, bool wait, IUI_UI_Info* ui) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    ESL_debug_print("File %s doesn't exist.\n", path.c_str());
    return UPDATE_FILE_ERROR;
  }
  // A folder (a descriptor that named nothing to run) exists but cannot be started.
  if (!S_ISREG(st.st_mode)) {
    ESL_debug_print("CreateProcess error %d\n", S_ISDIR(st.st_mode) ? EISDIR : ENOEXEC);
    return UPDATE_RUN_SETUP_ERROR;
  }
  std::string digest = file_sha256(path);
  if (digest.empty()) return UPDATE_FILE_ERROR;
  ESL_debug_print("Setup %s SHA-256 %s\n", path.c_str(), digest.c_str());
  if (!utc_mode_active()) {
    std::string question = "The update application\n" + path + "\nhas the SHA-256 digest\n" +
                           digest + "\n\nDo you want to start it?";
    if (ui->AskYesNo(question.c_str()) != ADM_IDYES) return UPDATE_CANCELLED;
  }
  return RunSetup(path, wait);
}

std::string temp_root() {
  const char* dir = std::getenv("TMPDIR");
  std::string root = dir && *dir ? dir : "/tmp";
  if (root.back() != '/') root += '/';
  return root;
}

bool CanWriteTempDir() {
  std::string name = temp_root() + "velmXXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.c_str());
  return true;
}

Update_Folder_Cleanup::~Update_Folder_Cleanup() {
  if (keep || folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

std::string GetTempDir() {
  std::string name = temp_root() + "velm-update-XXXXXX";
  if (!::mkdtemp(name.data())) return std::string();
  return name + "/";
}
