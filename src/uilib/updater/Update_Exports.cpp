#include "uilib/updater/Update_Exports.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "IPC_SystemInfo_Interfaces.h"
#include "IPC_UpdateAgent_Interfaces.h"
#include "IPC_UpdateWren_Interfaces.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_Assert.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/NetGlue.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/applications.h"
#include "uilib/updater/UpdateManagerLark.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Client.h"

namespace {

constexpr std::int32_t kAppUpdate = 34;  // the update application's own listener
constexpr std::size_t kImageBlock = 10240;

class UpdateGroup : public ESL_Debug_Group {
 public:
  UpdateGroup() : ESL_Debug_Group("update_Wren") {}
};

ESL_Debug_Group* update_log() { return ESL_Singleton<UpdateGroup>::instance(); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

const char* base_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// The upload inside the frame; every failure raises its text.
void send_image(UpdateManagerWren& m, const char* path, UPD_ProgressCallback callback, std::int32_t user,
                IPC_UpdateWren::t_inst_mode mode) {
  if (!m.first().SendImageBegin(mode)) throw ESL_Exception("Unable initiate software update on Velm");
  if (!path) path = "";
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) throw ESL_Exception("unable to open file %s", path);
  const char* name = base_name(path);

  IPC_UpdateWren::t_open open{};
  open.path.filename = const_cast<char*>(name);
  open.mode.rw = IPC_UpdateWren::OPEN_WRITE;
  open.mode.bin = IPC_UpdateWren::OPEN_BIN;
  if (!m.second().Open(&open)) throw ESL_Exception("Unable to open rpm file %s on Velm", name);

  if (std::fseek(file.get(), 0, SEEK_END) != 0) throw ESL_Exception("unable to read file %s", path);
  const long end = std::ftell(file.get());
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) throw ESL_Exception("unable to read file %s", path);
  const std::uint64_t length = std::uint64_t(end);

  std::vector<unsigned char> block(kImageBlock);
  std::uint64_t offset = 0;
  bool go_on = true;
  while (offset < length && go_on) {
    const std::size_t want = std::size_t(std::min<std::uint64_t>(length - offset, kImageBlock));
    const std::size_t got = std::fread(block.data(), 1, want, file.get());
    // A file that shrank under the upload would never reach its length.
    if (got == 0) throw ESL_Exception("unable to read file %s", path);
    IPC_UpdateWren::t_buffer buffer{};
    buffer.data.len = std::uint32_t(got);
    buffer.data.val = block.data();
    if (!m.second().Write(&buffer)) throw ESL_Exception("Unable to upload rpm file %s", name);
    offset += got;
    if (callback) go_on = callback(std::int32_t(double(offset) * 100.0 / double(length)), user);
  }
  if (!m.second().Close()) throw ESL_Exception("Unable to close rpm file %s on Velm", name);
}

std::uint32_t resolve(const char* address) {
  std::uint32_t a = 0;  // unresolved: the empty address
  ResolveHostAddress(address, &a);
  return a;
}

}  // namespace

UpdateManagerLark* UpdateManagerLark::m_instance = nullptr;

UpdateManagerLark::UpdateManagerLark(std::uint32_t address) {
  ESL_ASSERT(!m_instance);
  connection_ = open_direct_connection(address, app_port(kAppUpdate), std::uint32_t(-1));
  stub_ = std::make_unique<IPC_CompactFlash::ICompactFlash_client_stub>(connection_.get());
  m_instance = this;
}

UpdateManagerLark::~UpdateManagerLark() {
  stub_.reset();
  connection_.reset();
  if (m_instance == this) m_instance = nullptr;
}

VELM_EXTERN_C_API void UA_UpdateUI_Ready() {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { h.GetUpdateAgent(__FILE__, __LINE__)->stub().UpdateUI_Ready(); });
}

VELM_EXTERN_C_API void UPDWren_GetVersion(IPC_UpdateWren::t_version* out, IPC_UpdateWren::t_ver_id which) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetUpdateManagerWren(__FILE__, __LINE__)->first().GetVersion(which, out);
  });
}

VELM_EXTERN_C_API void UPDWren_Reboot() {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { h.GetUpdateManagerWren(__FILE__, __LINE__)->first().Reboot(); });
}

VELM_EXTERN_C_API bool UPDWren_Rollback() {
  bool result = false;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    result = h.GetUpdateManagerWren(__FILE__, __LINE__)->first().Rollback();
  });
  return result;
}

VELM_EXTERN_C_API void UPDWren_SendImage(const char* path, UPD_ProgressCallback callback, std::int32_t user,
                                         IPC_UpdateWren::t_inst_mode mode) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    send_image(*h.GetUpdateManagerWren(__FILE__, __LINE__), path, callback, user, mode);
  });
}

VELM_EXTERN_C_API void* VelmLark_InitUpdater(const char* address) {
  update_log()->print(2, "VelmLark_InitUpdater\n");
  delete UpdateManagerLark::instance();
  try {
    return new UpdateManagerLark(resolve(address));
  } catch (const XRPC_Error& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxConnection, nullptr);
  } catch (const Socket_Error& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxGeneric, nullptr);
  }
  return nullptr;
}

VELM_EXTERN_C_API void VelmLark_DestroyUpdater() {
  update_log()->print(2, "VelmLark_DestroyUpdater\n");
  delete UpdateManagerLark::instance();
}

namespace {

// The storage-card calls: no connection test; connection failures are reported, nothing dropped.
template <class F>
void run_on_lark(const char* file, int line, F&& call) {
  UpdateManagerLark* lark = UpdateManagerLark::instance();
  if (!lark) {
    ReportExceptionToHost(file, line, "The storage-card updater is not initialised", dxGeneric, nullptr);
    return;
  }
  try {
    call(lark->cf());
  } catch (const XRPC_Error& e) {
    ReportExceptionToHost(file, line, e.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(file, line, e.what(), dxGeneric, nullptr);
  }
}

}  // namespace

VELM_EXTERN_C_API void UPDLark_CF_GetStatus(IPC_CompactFlash::t_CF_status* out) {
  run_on_lark(__FILE__, __LINE__, [&](IPC_CompactFlash::ICompactFlash_client_stub& cf) { cf.GetStatus(out); });
}

VELM_EXTERN_C_API void UPDLark_CF_RunCmd(IPC_CompactFlash::t_CF_run_status* out, IPC_CompactFlash::t_CF_RunCmd* command) {
  run_on_lark(__FILE__, __LINE__,
              [&](IPC_CompactFlash::ICompactFlash_client_stub& cf) { cf.RunCmd(command, out); });
}

VELM_EXTERN_C_API std::int32_t UPD_GetSystemType(const char* address) {
  try {
    std::unique_ptr<XRPC_Client_Connection> connection =
        open_direct_connection(resolve(address), app_port(kAppUpdate), std::uint32_t(-1));
    std::int32_t type;
    {
      IPC_SystemInfo::ISystemInfo_client_stub stub(connection.get());
      type = std::int32_t(stub.GetSystemType(-1));
    }
    return type;
  } catch (const XRPC_Error& e) {
    update_log()->print(0, "Failed to connect to AT_UPDATE %s\n", e.what());
  } catch (const Socket_Error& e) {
    update_log()->print(0, "Failed to connect to AT_UPDATE %s\n", e.what());
  } catch (const ESL_Exception& e) {
    update_log()->print(0, "Failed to connect to AT_UPDATE %s\n", e.what());
  }
  return -1;
}
