/*
 * Carries library messages into the user-interface thread and turns them into window
 * notifications, connection handling, update steps and program shutdown. The library calls Sink,
 * Post wraps the message in a LibraryEvent, Qt delivers it to event(), and Dispatch acts on it.
 * One receiver object serves the whole process. Start connects it to the library and Stop
 * disconnects it. Two pieces of state decide whether a queued message still counts: the number of
 * closed connections, and the ignorant mode, which drops several kinds of messages.
 */
#include "core/DllMessageReceiver.h"

#include "core/ConnectionLost.h"
#include "core/CredentialHandOver.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "core/StartupHooks.h"
#include "core/UTCResident.h"
#include "core/VelmExceptions.h"
#include "common/DebugOutput.h"
#include "qtvcl/MessageBus.h"

#include "IPC_AdminUI.h"
#include "uilib/VelmUILibA.h"

#include <QApplication>
#include <QEvent>

#include <utility>
#include <QWidget>

namespace {

// Whether an event of `severity` opens the syslog window; settings that cannot be read open
// nothing.
bool SyslogPopupDue(int severity) {
  // The setting is an upper limit: with 3, an event of severity 2 opens the window (3 >= 2) and
  // one of severity 4 does not. Without a hook nothing opens.
  const auto& popup = StartupHooks().SyslogPopupSeverity;
  if (!popup) return false;
  try {
    return popup() >= severity;
  } catch (const EVelmError&) {
    return false;
  }
}

// Registered at run time so that the number cannot collide with other registered Qt event types.
const QEvent::Type kLibraryEvent = QEvent::Type(QEvent::registerEventType());

// Owns lParam only for a change notification; for other messages it is a plain value or a pointer
// that is not freed here.
struct LibraryEvent : QEvent {
  LibraryEvent(std::uint32_t m, std::uintptr_t w, std::intptr_t l, unsigned c)
      : QEvent(kLibraryEvent), msg(m), wParam(w), lParam(l), connection(c) {}
  // A change record that was never dispatched (the event dropped with the queue) is freed here.
  ~LibraryEvent() override {
    // event() sets lParam to zero before dispatching, so a record handed on is not freed a second
    // time here.
    if (msg == ADM_DLL_CHANGE_NOTIFICATION && lParam)
      TAdminUINotification_Free_Clone(reinterpret_cast<TAdminUINotification*>(lParam));
  }
  std::uint32_t msg;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  unsigned connection;  // the receiver's count of closed connections when it was queued
};

void internLog(int level, const QString& text) { __DP(QStringLiteral("InternMsg"), level, text); }

}  // namespace

TAdminDLLMessageReciever& TAdminDLLMessageReciever::Instance() {
  // Never deleted, because the library holds this pointer as the context of Sink.
  static TAdminDLLMessageReciever* r = new TAdminDLLMessageReciever();  // lives with the process
  return *r;
}

TAdminDLLMessageReciever::TAdminDLLMessageReciever() : QObject(nullptr) {}

// The context must be the receiver given at registration, since the cast is unchecked. The result
// is 1 for every message and says nothing about how it was handled, which happens later.
int TAdminDLLMessageReciever::Sink(void* context, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  static_cast<TAdminDLLMessageReciever*>(context)->Post(message, wParam, lParam);
  return 1;
}

void TAdminDLLMessageReciever::Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  // Qt takes ownership of the event, and postEvent may be called from any thread. The count is
  // read now, not at delivery, so that event() can see whether Stop ran in between.
  QCoreApplication::postEvent(this, new LibraryEvent(msg, wParam, lParam, m_closedConnections.load()));
}

void TAdminDLLMessageReciever::Start() {
  // Events are delivered in the thread the object lives in, so it has to move before the sink is
  // registered. Qt allows the move only from the object's present thread.
  if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
    moveToThread(QCoreApplication::instance()->thread());
  ADM_SetMessageReciever(&Sink, this);
  m_started = true;
}

void TAdminDLLMessageReciever::Stop() {
  ADM_SetMessageReciever(nullptr, nullptr);
  m_started = false;
  // Raised after the sink is removed, which makes connection states still in the queue outdated:
  // one queued with count 0 no longer matches 1 and is dropped.
  ++m_closedConnections;
}

// While the mode is on, Dispatch drops connection losses, syslog events, backup daemon events and
// change notifications; a restored connection and the other messages are still handled.
void TAdminDLLMessageReciever::SetIgnorantMode(bool value) {
  internLog(1, QStringLiteral("IgnorantMode set to %1").arg(value ? "True" : "False"));
  m_ignorant = value;
}

bool TAdminDLLMessageReciever::event(QEvent* e) {
  if (e->type() == kLibraryEvent) {
    auto* le = static_cast<LibraryEvent*>(e);
    // Only the two connection states are compared with the count; other queued messages are
    // dispatched even after Stop.
    if ((le->msg == ADM_DLL_XRPC_CONNECTION_LOST || le->msg == ADM_DLL_XRPC_CONNECTION_RESTORED) &&
        le->connection != m_closedConnections.load()) {
      // Queued for a connection the program has closed since: the open one is not lost.
      internLog(1, QStringLiteral("State of a closed connection ignored"));
      return true;
    }
    Dispatch(le->msg, le->wParam, std::exchange(le->lParam, 0));  // Dispatch owns what it carries
    return true;
  }
  return QObject::event(e);
}

// Also called directly for a loss the program causes itself, which bypasses the count check in
// event(). A change record passed in lParam is freed here on every path.
void TAdminDLLMessageReciever::Dispatch(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (msg) {
    case ADM_DLL_XRPC_CONNECTION_LOST:
      if (m_ignorant) {
        internLog(1, QStringLiteral("Connection loss ignored"));
        return;
      }
      internLog(1, QStringLiteral("Connection lost"));
      NotifyAllForms(VELM_ADMIN_LOGOUT, 0, 0);
      DoConnectionLost();
      return;
    case ADM_DLL_XRPC_CONNECTION_RESTORED:
      internLog(1, QStringLiteral("Connection restored"));
      DoConnectionRestored();
      return;
    case ADM_DLL_SYSLOG_EVENT:
      if (m_ignorant) {
        internLog(1, QStringLiteral("Syslog event ignored"));
        return;
      }
      internLog(2, QStringLiteral("Syslog event"));
      // The severity arrives in lParam and is passed on as the first value.
      NotifyAllForms(VELM_SYSLOG_EVENT, lParam, 0);
      if (SyslogPopupDue(int(lParam))) {
        internLog(3, QStringLiteral("Forcing Syslog to pop up"));
        if (TMainForm* main = MainForm()) qtvcl::MessageBus::Send(main, VELM_SYSLOG_FORCE_POPUP, 0, 0);
      }
      return;
    case ADM_DLL_BACKUP_DAEMON_EVENT:
      if (m_ignorant) {
        internLog(1, QStringLiteral("Backup daemon event ignored"));
        return;
      }
      internLog(2, QStringLiteral("Backup daemon event received"));
      NotifyAllForms(VELM_BACKUP_DAEMON_EVENT, 0, 0);
      return;
    case VELM_U2A_IMMEDIATE_REBOOT:
      try {
        internLog(1, QStringLiteral("%1 message received, IgnorantMode = %2")
                   .arg("VELM_U2A_IMMEDIATE_REBOOT", m_ignorant ? "True" : "False"));
        // Switched on before the update agent is told, so that a connection loss arriving from
        // then on is ignored. It stays on if the hook throws; the exception ends here because it
        // must not reach Qt's event loop.
        SetIgnorantMode(true);
        if (StartupHooks().UpdateUIReady) StartupHooks().UpdateUIReady();
        else internLog(1, QStringLiteral("No update agent to tell that the program is ready"));
      } catch (...) {
      }
      return;
    case VELM_U2A_UPGRADE_FINISHED:
      internLog(1, QStringLiteral("%1 message received, IgnorantMode = %2")
                 .arg("VELM_U2A_UPGRADE_FINISHED", m_ignorant ? "True" : "False"));
      SaveLastSUP();
      if (m_ignorant) {
        std::lock_guard<std::recursive_mutex> lock(m_messageLocker);
        // Has to come before the Dispatch call below, which would otherwise ignore the loss and
        // leave the windows without their logout notice.
        SetIgnorantMode(false);
        internLog(1, QStringLiteral("ADM_ConnectionDie() called"));
        ADM_ConnectionDie();
        Dispatch(ADM_DLL_XRPC_CONNECTION_LOST, 0, 0);
      }
      return;
    case VELM_U2A_RPM_REVERT_REQUEST:
      internLog(1, QStringLiteral("%1 message received").arg("VELM_U2A_RPM_ROLLBACK_REQUEST"));
      if (TMainForm* main = MainForm()) qtvcl::MessageBus::Send(main, VELM_REVERT_RPM_STARTED, 0, 0);
      if (StartupHooks().StartRevertRpm) StartupHooks().StartRevertRpm();
      else internLog(1, QStringLiteral("No package revert available"));
      return;
    case ADM_DLL_ROLLBACK_FINISHED:
      internLog(1, QStringLiteral("%1 message received").arg("ADM_DLL_ROLLBACK_FINISHED"));
      NotifyAllForms(VELM_ROLLBACK_FINISHED, 0, lParam);
      return;
    case ADM_DLL_CHANGE_NOTIFICATION: {
      auto* record = reinterpret_cast<TAdminUINotification*>(lParam);
      // Frees the record on the early return, at the normal end and when a handler throws.
      struct Free {
        TAdminUINotification* r;
        ~Free() {
          if (r) TAdminUINotification_Free_Clone(r);
        }
      } guard{record};
      if (m_ignorant) {
        internLog(1, QStringLiteral("External change ignored"));
        return;
      }
      internLog(1, QStringLiteral("%1 message received").arg("ADM_DLL_CHANGE_NOTIFICATION"));
      // The central lists apply the change when they exist; every window then sees it with the
      // kinds it touched.
      const TExternalChangeDescr changes = GetExternalChangeTypeSet(record);
      DispatchExternalChange(record);
      // Both pointers end with this case: the record is freed and the change set is a local
      // variable. A window that needs the data later must copy it.
      NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(record),
                         reinterpret_cast<qintptr>(&changes));
      return;
    }
    case ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER_MSG:
      // An updater closes the running copies: the main window exits, or the start-up ends.
      internLog(0, QStringLiteral("%1 message received").arg("ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER"));
      // Later requests are ignored, so the main window is sent the message only once.
      if (m_inShutdown) return;
      if (TMainForm* main = MainForm()) qtvcl::MessageBus::Post(main, msg, qintptr(wParam), lParam);
      else QCoreApplication::exit(0);
      m_inShutdown = true;
      return;
    case ADM_DLL_SYSMON_CHANGED:
      internLog(2, QStringLiteral("%1 message received").arg("ADM_DLL_SYSMON_CHANGED"));
      NotifyAllForms(VELM_SYSMON_CHANGED, 0, 0);
      return;
    case ADM_DLL_UTC_COMMAND:
      // The two values are passed in reverse order, lParam first.
      ParseUTCMessage(reinterpret_cast<void*>(lParam), reinterpret_cast<void*>(wParam));
      return;
    default:
      internLog(3, QStringLiteral("Unhandled library message ") + qtvcl::MessageBus::FormatMessage(msg, wParam, lParam));
  }
}

// Uses the same Sink and receiver as Start, so these messages take the same queue into Dispatch.
// It does not depend on Start, and Stop makes no call to remove this sink.
void TAdminDLLMessageReciever::RegisterIdentityWindow() {
  if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
    moveToThread(QCoreApplication::instance()->thread());
  ADM_SetIdentityWindowSink(&Sink, this);
  ADM_SetIdentityWindowParams(kIdentityWindowClass, kIdentityWindowCaption);
}

void SetIdentityWindowParams() { TAdminDLLMessageReciever::Instance().RegisterIdentityWindow(); }
