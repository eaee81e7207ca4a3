/*
 * Turns the system's upcalls into messages for the host's sink, so the serving thread never waits
 * on the host's own work with a record. Log events go through the shared queue and the message
 * only announces them, while a change notification travels as a pointer inside its message. Both
 * take over the incoming record's contents and leave the caller's copy zeroed. The module
 * definition supplies the factories that create the servants.
 */
#include "uilib/AdminUI_impl.h"

#include <cstring>

#include "esl/ESL_Singleton.h"
#include "uilib/AdminUIQueueManager.h"
#include "uilib/UIMessages.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace {

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_UIServer_debug_group>::instance(); }

XRPC_Interface* make_admin2ui(XRPC_Server_Context*) {
  group()->print(1, "Creating Admin2UI server\n");
  return new AdminUI_impl();
}
XRPC_Interface* make_admin_update(XRPC_Server_Context*) {
  group()->print(1, "Creating IAdminUpdate server...\n");
  return new Admin_Update_impl();
}
XRPC_Interface* make_change_notification(XRPC_Server_Context*) {
  group()->print(1, "Creating IChangeNotification server...\n");
  return new TChangeNotificator();
}

}  // namespace

const XRPC_Module_Def* admin_ui_module_def() {
  // Filled once, on the first call; being static, it stays valid for whoever keeps the returned
  // pointer.
  static XRPC_Module_Def def = [] {
    XRPC_Module_Def d{};
    IPC_AdminUI_factories f;
    f.Admin2UI = &make_admin2ui;
    f.IAdminUpdate = &make_admin_update;
    f.IChangeNotification = &make_change_notification;
    IPC_AdminUI_module_def(&d, f);
    return d;
  }();
  return &def;
}

void AdminUI_impl::ping() {}

void AdminUI_impl::notifyLogEvent(IPC_AdminUI::LogEventRecordUI* event) {
  group()->print(2, "notifyLogEvent - enter\n");
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard guard(q->lock());
  // The id is remembered even if the queue then turns out to be full, so a dropped event is not
  // accepted when it comes again.
  if (q->accept(event->eventId)) {
    // Read now, because the event is zeroed before the message that carries the severity is sent.
    std::int32_t severity = event->severity;
    auto* rec = static_cast<IPC_AdminUI::LogEventRecordUI*>(
        XRPC_Alloc(sizeof(IPC_AdminUI::LogEventRecordUI)));
    std::memcpy(static_cast<void*>(rec), event, sizeof *rec);
    // The clone now owns the texts the event pointed to; zeroing leaves the caller nothing to free
    // a second time.
    std::memset(static_cast<void*>(event), 0, sizeof *event);
    // A full queue does not take the event; the host is told all the same.
    if (!q->push(rec)) IPC_AdminUI::LogEventRecordUI_Free_Clone(rec);
    SendMessage2UIReceiver(ADM_DLL_SYSLOG_EVENT, severity, 0);
  }
  group()->print(3, "notifyLogEvent - exit\n");
}

void Admin_Update_impl::rollbackFinished(bool result) {
  SendMessage2UIReceiver(ADM_DLL_ROLLBACK_FINISHED, result ? 1 : 0, 0);
}

void TChangeNotificator::NotifyAdminUI(::TAdminUINotification* notification) {
  group()->print(3, "TChangeNotificator: Notifying Admin UI...\n");
  auto* rec = static_cast<::TAdminUINotification*>(XRPC_Alloc(sizeof(::TAdminUINotification)));
  std::memcpy(static_cast<void*>(rec), notification, sizeof *rec);
  // Same handover as for log events: the lists and texts belong to the clone alone from here on.
  std::memset(static_cast<void*>(notification), 0, sizeof *notification);
  // The host owns the record once it took the message; a record nobody took is freed here.
  if (!SendMessage2UIReceiver(ADM_DLL_CHANGE_NOTIFICATION, reinterpret_cast<std::intptr_t>(rec), 0))
    TAdminUINotification_Free_Clone(rec);
}

void TChangeNotificator::SysMonChanged() {
  group()->print(3, "TChangeNotificator: SysMonChanged...\n");
  SendMessage2UIReceiver(ADM_DLL_SYSMON_CHANGED, 0, 0);
}

void TChangeNotificator::BackupDaemonFilesReady() {
  group()->print(3, "TChangeNotificator: BackupDaemonFilesReady...\n");
  SendMessage2UIReceiver(ADM_DLL_BACKUP_DAEMON_EVENT, 0, 0);
}

VELM_EXTERN_C_API TAdminUINotification* ADM_CopyChangeNotification(const TAdminUINotification* record) {
  if (!record) return nullptr;
  // Through the wire form: the copy owns every list and text of its own.
  XRPC_String_Output_Stream out;
  // Encoding comes before the allocation, so a throw here leaves no copy behind.
  xdr_TAdminUINotification(out.xdr(), const_cast<TAdminUINotification*>(record));
  auto* copy = static_cast<TAdminUINotification*>(XRPC_Alloc(sizeof(TAdminUINotification)));
  // Decoding needs a constructed record, and so does the free in the handler if it stops halfway.
  TAdminUINotification_Construct(copy);
  try {
    XRPC_Memory_Stream::Input in(out.out.data(), out.out.size());
    xdr_TAdminUINotification(in.xdr(), copy);
  } catch (...) {
    TAdminUINotification_Free_Clone(copy);
    throw;
  }
  return copy;
}
