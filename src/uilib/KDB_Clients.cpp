// Read and update clients of every configuration module whose records are generated:
// `KDB_<M>Get_<table>` fills the caller's record with one table read from the data manager's
// publisher, `KDB_<M>Update` sends the caller's list of changed variables and returns the data
// manager's answer. Both run in the call frame: a failure is reported once, by the frame, and
// whatever the host raises from its report passes on unchanged. An update the data manager
// refuses (a negative answer) is reported like every refusal of the data manager, with its text
// and code, so a change that was not taken never passes for one that was. Neither keeps, changes
// nor frees what the caller owns.
#include "uilib/KDB_Clients.h"

#include "VelmConfigUnits.h"
#include "uilib/CallFrame.h"
#include "uilib/ConfigModuleIndex.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/DBMgr_Connection.h"
#include "uilib/KDB_Connectors.h"

// Reports name the client's source module, "KDB_<M>".
#define VELM_KDB_FILE(M) "KDB-Generated/KDB_" #M ".cpp"

#define VELM_KDB_READ(M, table, T, number, arm)                                                \
  VELM_EXTERN_C_API void KDB_##M##Get_##table(T* record) {                                     \
    if (!record) return;                                                                       \
    run_in_call_frame(VELM_KDB_FILE(M), __LINE__, [&](ConnectionStubHolder& h) {               \
      h.Get##M##Connector(VELM_KDB_FILE(M), __LINE__)->Get_##table(*record);                   \
    });                                                                                        \
  }

#define VELM_KDB_MODULE(M)                                                                     \
  static_assert(velm_config_module_index(#M) < std::size_t(velm_config_module_count));        \
  VELM_CONFIG_TABLES_##M(VELM_KDB_READ)                                                        \
  VELM_EXTERN_C_API std::int32_t KDB_##M##Update(M##_Update_ArgList* list) {                   \
    std::int32_t result = -1;                                                                  \
    if (!list) return result;                                                                  \
    if (run_in_call_frame(VELM_KDB_FILE(M), __LINE__, [&](ConnectionStubHolder& h) {           \
          result = h.Get##M##Connector(VELM_KDB_FILE(M), __LINE__)->Update(*list);             \
        }))                                                                                    \
      ReportDBError(result);                                                                   \
    return result;                                                                             \
  }

VELM_CONFIG_RECORD_MODULES(VELM_KDB_MODULE)
