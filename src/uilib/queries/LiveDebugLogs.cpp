// Live SIP monitor and voice-script trace polls, converted in place to host order, and the
// close request of a call session.
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/queries/LiveLogConvert.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/queries/QueryFrame.h"

namespace {

constexpr const char* kSip2UiFile = "SIP2UILogMgr.cpp";
constexpr const char* kSesCtrlFile = "SesCtrlManager.cpp";

template <class F>
bool logger_flag(int line, F&& call) {
  bool result = false;
  run_query(kSip2UiFile, line, [&](ConnectionStubHolder& h) { result = call(*h.GetSIP2UILogMgr(kSip2UiFile, line)); });
  return result;
}

// Polls one block into the caller's record and converts what it holds (also after a failure).
template <class F>
std::uint32_t logger_receive(int line, IPC_SIP2UI_DbgLog::t_sip_dbg_data* block, F&& call,
                             std::uint32_t (*convert_block)(std::uint8_t*, std::uint32_t)) {
  if (!block) return 0;
  run_query(kSip2UiFile, line, [&](ConnectionStubHolder& h) { call(*h.GetSIP2UILogMgr(kSip2UiFile, line), block); });
  return convert_block(reinterpret_cast<std::uint8_t*>(block->data.val), block->data.len);
}

}  // namespace

VELM_EXTERN_C_API bool SIP2UI_Start() {
  return logger_flag(__LINE__, [](SIP2UILogMgr& m) { return m.first().Start(); });
}

VELM_EXTERN_C_API bool SIP2UI_Stop() {
  return logger_flag(__LINE__, [](SIP2UILogMgr& m) { return m.first().Stop(); });
}

VELM_EXTERN_C_API std::uint32_t SIP2UI_Receive(IPC_SIP2UI_DbgLog::t_sip_dbg_data* block) {
  return logger_receive(
      __LINE__, block, [](SIP2UILogMgr& m, IPC_SIP2UI_DbgLog::t_sip_dbg_data* b) { m.first().Receive(b); },
      sip2ui_convert_block);
}

VELM_EXTERN_C_API bool IVS2UI_Start() {
  return logger_flag(__LINE__, [](SIP2UILogMgr& m) { return m.second().Start(); });
}

VELM_EXTERN_C_API bool IVS2UI_Stop() {
  return logger_flag(__LINE__, [](SIP2UILogMgr& m) { return m.second().Stop(); });
}

VELM_EXTERN_C_API std::uint32_t IVS2UI_Receive(IPC_SIP2UI_DbgLog::t_sip_dbg_data* block) {
  return logger_receive(
      __LINE__, block, [](SIP2UILogMgr& m, IPC_SIP2UI_DbgLog::t_sip_dbg_data* b) { m.second().Receive(b); },
      ivs2ui_convert_block);
}

VELM_EXTERN_C_API void SesCtrlSessionDisconnect(std::int32_t session) {
  run_query(kSesCtrlFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetSesCtrlManager(kSesCtrlFile, __LINE__)->SessionDisconnect(session);
  });
}
