#include "uilib/EMPS_Listener.h"

#include "esl/ESL_Singleton.h"
#include "uilib/VelmUILibA.h"

namespace EMPS {

Listener* Listener::instance() { return ESL_Singleton<Listener>::instance(); }

void Listener::deliver(std::int32_t kind, void* record) {
  if (EMPS_Callback cb = callbacks_[kind].load(std::memory_order_acquire)) cb(record);
}

void Listener::Services(IPC_EMPSAdminListener::TServices* arg) { deliver(cbServices, arg); }

void Listener::UserRegistrationDone(IPC_EMPSAdminListener::TUserRegistrationDone* arg) {
  deliver(cbUserRegistrationDone, arg);
}

void Listener::UserLoginDone(IPC_EMPSAdminListener::TUserLoginDone* arg) {
  deliver(cbUserLoginDone, arg);
}

bool Listener::set_callback(std::int32_t kind, EMPS_Callback callback) {
  if (kind < cbServices || kind > cbUserLoginDone) return false;
  callbacks_[kind].store(callback, std::memory_order_release);
  return true;
}

}  // namespace EMPS

namespace {

XRPC_Interface* make_listener(XRPC_Server_Context*) { return EMPS::Listener::instance(); }

}  // namespace

const XRPC_Module_Def* emps_listener_module_def() {
  static XRPC_Module_Def def = [] {
    XRPC_Module_Def d{};
    IPC_EMPSAdminListener::IPC_EMPSAdminListener_factories f;
    f.EMPS_AdminListener = &make_listener;
    IPC_EMPSAdminListener::IPC_EMPSAdminListener_module_def(&d, f);
    return d;
  }();
  return &def;
}

VELM_EXTERN_C_API void EMPS_RegisterCallback(std::int32_t type, void* callback) {
  if (!EMPS::Listener::instance()->set_callback(type, reinterpret_cast<EMPS_Callback>(callback)))
    ESL_ASSERT_TEXT(false, "false");
}
