// Messaging-gateway requests (one-way; the answers arrive at the library's listener) and the
// display texts of the gateway's error conditions.
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/queries/QueryFrame.h"

namespace {
constexpr const char* kEMPSExportsFile = "EMPSService.cpp";
}  // namespace

VELM_EXTERN_C_API void EMPS_ListServices() {
  run_query(kEMPSExportsFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetEMPSService(kEMPSExportsFile, __LINE__)->ListServices();
  });
}

VELM_EXTERN_C_API void EMPS_RegisterUser(const char* login, const char* password) {
  run_query(kEMPSExportsFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetEMPSService(kEMPSExportsFile, __LINE__)->RegisterUser(login, password);
  });
}

VELM_EXTERN_C_API void EMPS_LoginUser(const char* login, const char* password) {
  run_query(kEMPSExportsFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetEMPSService(kEMPSExportsFile, __LINE__)->LoginUser(login, password);
  });
}

// A table look-up on the current connection's manager; null when not connected.
VELM_EXTERN_C_API const char* EMPS_DescribeError(const char* condition) {
  try {
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(kEMPSExportsFile, __LINE__);
    if (!holder) return nullptr;
    return holder->GetEMPSService(kEMPSExportsFile, __LINE__)->DescribeError(condition);
  } catch (...) {
    return nullptr;
  }
}
