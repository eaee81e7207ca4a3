// Servants of the system's upcalls to the administration program. They never call the host:
// everything becomes a message to the host's sink.
#pragma once

#include "IPC_AdminUI.h"

class AdminUI_impl : public IPC_AdminUI::Admin2UI {
 public:
  void release() override { delete this; }
  void ping() override;
  void notifyLogEvent(IPC_AdminUI::LogEventRecordUI* event) override;
};

class Admin_Update_impl : public IPC_AdminUI::IAdminUpdate {
 public:
  void release() override { delete this; }
  void rollbackFinished(bool result) override;
};

class TChangeNotificator : public IPC_AdminUI::IChangeNotification {
 public:
  void release() override { delete this; }
  void NotifyAdminUI(::TAdminUINotification* notification) override;
  void SysMonChanged() override;
  void BackupDaemonFilesReady() override;
};

// The module definition served first on the upcall server (filled on first use).
const XRPC_Module_Def* admin_ui_module_def();
