#include "uilib/DBMgr_Connection.h"

#include <cstring>

#include "IPC_Global.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/NetGlue.h"
#include "uilib/VelmUILibA.h"
#include "uilib/zCrypto.h"
#include "xrpc/XRPC_Free.h"

namespace {

constexpr std::int32_t kAppDataManager = 10;
constexpr std::int32_t kAppClientGate = 20;

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_DM_debug_group>::instance(); }

}  // namespace

void set_endpoint_v4(t_ip_endpoint* ep, std::uint32_t addr, std::uint16_t port) {
  std::memset(static_cast<void*>(ep), 0, sizeof *ep);
  ep->addr.version = 4;
  ep->addr.ip4 = addr;
  ep->port = port;
}

DBManager::DBManager(ConnectionStubHolder* holder) {
  m_admin = std::make_unique<IPC_DBMgr::Admin_client_stub>(holder->get_connection(kAppDataManager));
  m_regularUser = std::make_unique<IPC_DBMgrVelmIE::RegularUser_client_stub>(
      holder->get_connection(kAppDataManager));
  m_logon = std::make_unique<IPC_DBLogon::Logon_client_stub>(holder->get_connection(kAppClientGate));
  m_logonDM =
      std::make_unique<IPC_DBLogon::Logon_client_stub>(holder->get_connection(kAppDataManager));
  holder->local_v4(&local_addr_, &local_port_);
  m_created = true;
  group()->print(2, "Connection created\n");
}

DBManager::~DBManager() {
  m_logonDM.reset();
  m_logon.reset();
  m_regularUser.reset();
  m_admin.reset();
}

ESL_String DBErrorText(std::int32_t code) {
  static const char* const texts[] = {
      "DB Error", "Connection failure", "Invalid Column", "Unique ID is in use", "Item not found",
      "Profile is in use", "Custom Field is in use", "User is not found", "Profile is not found",
      "Custom Field is not found", "Script is not found", "Custom Field Name already exists",
      "Device is not registered", "Device is not found", "Device Profile is not found",
      "Device Profile In Use", "Resident Device already exists", "Invalid reference in DB",
      "Failed to Delete because record in referenced in DB", "Late Registration",
      "Update is not Synchronized", "Database Synchronization Problem",
      "Default profile can not be deleted", "Default profile can not be renamed",
      "Internal error (mandatory field is missing)", "Transaction queue overflow",
      "This Velm is currently synchronizing with the Velmgroup and cannot accept your changes. "
      "Please wait until this Velm has synchronized with the group before making any changes.",
      nullptr, "Agent Assignment in not found", "Agent Assignment already exists",
      "System Service is not found", "Provisioning is not running", "Service is not found",
      "Call Handling Rule is not found", "Call Handling Rule is too long", "Backup Daemon Error",
      "Cloned data", "Value exceeds limits", "KDB module reload error",
      "Transaction already exists", "Transaction is not found", "DB login cannot be updated",
      "Custom Code list is not found", "Call Attached Data template is not found",
      "Invalid request"};
  if (code == -28) {
    // The data manager's own description; a failure to fetch it gives the generic text.
    try {
      std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(__FILE__, __LINE__);
      IPC_DBMgr::ErrorMessage msg;
      std::memset(&msg, 0, sizeof msg);
      holder->GetDb(__FILE__, __LINE__)->admin().GetErrorMessage(&msg);
      msg._message[sizeof msg._message - 1] = 0;
      return ESL_String(msg._message);
    } catch (const ESL_Exception& e) {
      group()->print(0, "DBErrorText: no description: %s\n", e.what());
      return ESL_String("DB Error");
    }
  }
  if (code <= -1 && code >= -45) return ESL_String(texts[-code - 1]);
  group()->print(0, "!!!DM returns an unsupported error code %d!!!\n", int(code));
  return ESL_String("Unknown DB Error");
}

void ReportDBError(std::int32_t code) {
  if (code >= 0) return;
  ESL_String text = DBErrorText(code);
  ADLL_ErrorDetail detail{code};
  PassExceptionToHost(text.c_str(), dxLogical, &detail);
}

// ---- exports --------------------------------------------------------------------------------

VELM_EXTERN_C_API void DMC_AdminLogin(LoginResponse* response, LoginRequest* request) {
  try {
    group()->print(1, "Logging in...\n");
    if (!response || !request) return;
    // The request carries the workstation's own endpoint on its link to the system controller.
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(__FILE__, __LINE__);
    DBManager* db = holder->GetDb(__FILE__, __LINE__);
    set_endpoint_v4(&request->reportedAddr, db->local_address(), db->local_port());
    set_endpoint_v4(&request->remoteAddr, db->local_address(), db->local_port());
    set_endpoint_v4(&request->localAddr, 0, 0);
    bool done = run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
      h.GetDb(__FILE__, __LINE__)->logon().Login(request, response);
    });
    if (!done) return;
    if (response->response == LoginResponseOK) {
      group()->print(2, "Logged in successfully.\n");
      holder->SetUserName(request->login);
    } else {
      group()->print(0, "Login failed: %s\n", response->error ? response->error : "");
    }
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxGeneric, nullptr);
  }
}

VELM_EXTERN_C_API void DMC_AdminGetAdminProfileId(DB_ID* id, LoginRequest* request) {
  if (!id || !request) return;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetDb(__FILE__, __LINE__)->logonDM().GetAdminProfileId(request, id);
  });
}

// The logout notice (member 3 of the logon interface, one-way, on the data manager's channel); the
// value is sent unchanged.
VELM_EXTERN_C_API void _NotifyLogout(std::uint32_t value) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetDb(__FILE__, __LINE__)->logonDM().NotifyLogout(value);
  });
}

VELM_EXTERN_C_API void DMC_AdminRegisterAdminUI(const char* name) {
  try {
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(__FILE__, __LINE__);
    DBManager* db = holder->GetDb(__FILE__, __LINE__);
    IPC_DBMgr::TRegisterAdminUI reg;
    IPC_DBMgr::TRegisterAdminUI_Construct(&reg);
    reg.my_addr.version = 4;
    reg.my_addr.ip4 = db->local_address();
    reg.name = XRPC_Strdup(name ? name : "");
    struct Free {
      IPC_DBMgr::TRegisterAdminUI* p;
      ~Free() { IPC_DBMgr::TRegisterAdminUI_Free(p); }
    } guard{&reg};
    std::uint32_t a = db->local_address();
    group()->print(2, "Registering server: %u.%u.%u.%u %s\n", a >> 24, (a >> 16) & 0xFF,
                   (a >> 8) & 0xFF, a & 0xFF, reg.name);
    std::int32_t result = ConnectionFailure;
    run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
      result = h.GetDb(__FILE__, __LINE__)->admin().RegisterAdminUI(&reg);
    });
    ReportDBError(result);
    if (result == OK_DB)
      group()->print(2, "Admin server registered\n");
    else
      group()->print(0, "Admin server registration failed\n");
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxGeneric, nullptr);
  }
}

VELM_EXTERN_C_API void DMC_AdminGetAdminProfile(IPC_DBMgr::AdminProfile* profile, DB_ID* id) {
  if (!profile || !id) return;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetDb(__FILE__, __LINE__)->admin().GetAdminProfile(id, profile);
  });
}

VELM_EXTERN_C_API void DMC_GetLoginData(IPC_DBMgr::TLoginData* data, std::int32_t type) {
  if (!data) return;
  data->login = nullptr;
  data->password = nullptr;
  data->useLogin = false;
  IPC_DBMgr::TLoginTypeCheat cheat;
  cheat.type = IPC_DBMgr::TLoginType(type);
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetDb(__FILE__, __LINE__)->admin().GetLoginData(&cheat, data);
  });
  for (char** field : {&data->login, &data->password}) {
    if (!*field) continue;
    char plain[97];
    bool ok = DecryptBFBase64(*field, plain, sizeof plain);
    XRPC_Free(*field);
    *field = ok ? XRPC_Strdup(plain) : nullptr;
    std::memset(plain, 0, sizeof plain);
  }
}

VELM_EXTERN_C_API void DMC_ChangeLoginData(IPC_DBMgr::TLoginChange* change) {
  if (!change) return;
  IPC_DBMgr::TLoginChange req;
  IPC_DBMgr::TLoginChange_Construct(&req);
  struct Free {
    IPC_DBMgr::TLoginChange* p;
    ~Free() { IPC_DBMgr::TLoginChange_Free(p); }
  } guard{&req};
  for (auto [src, dst] : {std::pair{change->login.login, &req.login.login},
                          std::pair{change->login.password, &req.login.password}}) {
    char* block = static_cast<char*>(XRPC_Alloc(97));
    std::memset(block, 0, 97);
    *dst = block;
    if (!EncryptBFBase64(src ? src : "", block, 97)) {
      // Too long for its block (the cipher asserted it): nothing is sent, and the host hears why.
      PassExceptionToHost("The login or password is too long", dxLogical, nullptr);
      return;
    }
  }
  req.login.useLogin = change->login.useLogin;
  req.type = change->type;
  std::int32_t result = OK_DB;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    result = h.GetDb(__FILE__, __LINE__)->admin().ChangeLoginData(&req);
  });
  ReportDBError(result);
}
