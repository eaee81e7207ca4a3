// The messaging gateway's answers, served on the upcall server: each one reaches the host through
// the callback it registered for that kind of answer.
#pragma once

#include <atomic>
#include <cstdint>

#include "IPC_EMPSAdminListener.h"

// A host callback: the answer's record, valid only during the call.
typedef void (*EMPS_Callback)(void* record);

namespace EMPS {

// Kinds of answer, as the host registers its callbacks.
enum : std::int32_t { cbServices = 0, cbUserRegistrationDone = 1, cbUserLoginDone = 2 };

// One object per library (a singleton): the registered callbacks outlive connections.
class Listener : public IPC_EMPSAdminListener::EMPS_AdminListener {
 public:
  Listener() = default;
  static Listener* instance();

  // One object serves every connection.
  void release() override {}
  void Services(IPC_EMPSAdminListener::TServices* arg) override;
  void UserRegistrationDone(IPC_EMPSAdminListener::TUserRegistrationDone* arg) override;
  void UserLoginDone(IPC_EMPSAdminListener::TUserLoginDone* arg) override;

  // Stores the callback of `kind` (null unregisters); false for an unknown kind.
  bool set_callback(std::int32_t kind, EMPS_Callback callback);

 private:
  void deliver(std::int32_t kind, void* record);
  std::atomic<EMPS_Callback> callbacks_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace EMPS

// The listener's module, as the connection manager registers it with its upcall server.
const XRPC_Module_Def* emps_listener_module_def();
