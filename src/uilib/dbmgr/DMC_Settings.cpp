// Transactions and the data manager's system-wide settings.
#include <cstring>

#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers_System.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "uilib/dbmgr/DMC_Frame.h"

VELM_EXTERN_C_API void DMC_AdminGetTimeStamp(std::uint32_t* stamp) {
  if (!stamp) return;
  std::uint32_t value = 0;
  if (dm_frame(__LINE__, [&](DBManager& db) { value = db.admin().GetTimeStamp(); })) *stamp = value;
}

VELM_EXTERN_C_API void DMC_AdminGetLocalTimeStamp(std::uint32_t* stamp) {
  if (!stamp) return;
  std::uint32_t value = 0;
  if (dm_frame(__LINE__, [&](DBManager& db) { value = db.admin().GetLocalTimeStamp(); })) *stamp = value;
}

VELM_EXTERN_C_API void DMC_AdminStartTransaction(TransactionDescription* transaction) {
  if (!transaction) return;
  if (!dm_frame(__LINE__, [&](DBManager& db) { db.admin().StartTransaction(transaction); })) return;
  if (transaction->ValType != trid_VALID)
    PassExceptionToHost("Unable to start transaction", dxLogical, nullptr);
}

namespace {

// The refusal is reported after the frame, and only for a call that completed.
template <class F>
void commit(int line, F&& member) {
  IPC_DBMgr::ChangeNotification note;
  note.Error = OK_DB;
  if (dm_frame(line, [&](DBManager& db) { member(db, &note); })) ReportDBError(note.Error);
}

}  // namespace

VELM_EXTERN_C_API void DMC_AdminCommitTransaction() {
  commit(__LINE__, [](DBManager& db, IPC_DBMgr::ChangeNotification* n) { db.admin().CommitTransaction(n); });
}

VELM_EXTERN_C_API void DMC_AdminSilentCommitTransaction() {
  commit(__LINE__, [](DBManager& db, IPC_DBMgr::ChangeNotification* n) { db.admin().SilentCommitTransaction(n); });
}

VELM_EXTERN_C_API void DMC_GetSimpleIPConfig(IpDefaults* config) {
  if (!config) return;
  std::memset(static_cast<void*>(config), 0, sizeof *config);
  dm_frame(__LINE__, [&](DBManager& db) { db.admin().GetSimpleIPConfig(config); });
}

VELM_EXTERN_C_API void DMC_SetSimpleIPConfig(IpDefaults* config) {
  if (!config) return;
  bool ok = true;
  if (dm_frame(__LINE__, [&](DBManager& db) { ok = db.admin().SetSimpleIPConfig(config); }) && !ok)
    PassExceptionToHost("Can not set external IP(s)", dxLogical, nullptr);
}

VELM_EXTERN_C_API std::int32_t DMC_GetHarwareLimit(IPC_DBMgr::GetConfigIntParam* param) {
  if (!param) return 0;
  std::int32_t limit = param->DefaultValue;
  dm_frame(__LINE__, [&](DBManager& db) { limit = db.admin().GetHarwareLimit(param); });
  return limit;
}

namespace {

// A call list's record id: first part 1, second part 0, the number's low 16 bits as third part;
// the invalid id (-1) when those bits are all ones.
std::int32_t call_list_record_id(std::uint32_t call_list) {
  const std::uint32_t third = call_list & 0xFFFFu;
  if (third == 0xFFFFu) return -1;
  return std::int32_t(1u | (third << 16));
}

}  // namespace

VELM_EXTERN_C_API void DMC_GenCallListDB_ID(DB_ID* id, std::uint32_t call_list) {
  if (!id) return;
  const std::int32_t value = call_list_record_id(call_list);
  dm_frame(__LINE__, [&](DBManager& db) { db.admin().GenCallListDB_ID(xrpc_uint32_t(value), id); });
}

VELM_EXTERN_C_API void DMC_EnableCDR(bool enable) {
  dm_frame(__LINE__, [&](DBManager& db) { db.admin().EnableCDR(enable); });
}

VELM_EXTERN_C_API bool DMC_IsCDREnabled() {
  bool enabled = false;
  dm_frame(__LINE__, [&](DBManager& db) { enabled = db.admin().IsCDREnabled(); });
  return enabled;
}

// Asks the IP switch on a stub of its own. A system whose IP switch cannot be reached counts as a
// simulator, quietly. A call that fails is reported as every export's frame reports it (a failed
// call is no answer); the answer is then the same cautious true, and no failure crosses the export.
VELM_EXTERN_C_API bool Switch_IsSimulator() {
  std::shared_ptr<ConnectionStubHolder> holder;
  XRPC_Client_Connection* connection = nullptr;
  try {
    holder = GetStubHolder(VELM_DM_FILE, __LINE__);
    connection = holder->get_connection(kProxyAppIPSwitch);
  } catch (...) {
    return true;
  }
  if (!connection) return true;
  try {
    IPC_IPSwitch::Management_client_stub stub(connection);
    return stub.IsSimulator();
  } catch (const XRPC_Error& e) {
    drop_connection();
    ReportExceptionToHost(VELM_DM_FILE, __LINE__, e.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(VELM_DM_FILE, __LINE__, e.what(), dxGeneric, nullptr);
  }
  return true;
}
