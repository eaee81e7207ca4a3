// Numbered window messages inside VelmAdmin, carried by custom QEvents.
// Post queues the message (returns at once); Send delivers it directly and returns the result.
#pragma once

#include "AdminKitExport.h"

#include <QEvent>
#include <QList>
#include <functional>
#include <QPointer>
#include <QString>

namespace qtvcl {

// Message number ranges: the program's own messages start at WM_USER + 1200 (2224), the
// server-call library's at WM_APP + 1200 (33968).
constexpr quint32 WM_USER = 0x0400;
constexpr quint32 WM_APP = 0x8000;
constexpr quint32 VELM_MESSAGE_BASE = WM_USER + 1200;
constexpr quint32 ADM_DLL_MESSAGE_BASE = WM_APP + 1200;

struct BusMessage {
  quint32 Msg = 0;
  qintptr WParam = 0;
  qintptr LParam = 0;
  qintptr Result = 0;
};

class VELM_ADMINKIT_EXPORT BusMessageEvent : public QEvent {
public:
  explicit BusMessageEvent(const BusMessage& message, bool posted);
  // A posted message that is dropped unless `stillDue` answers true when it is served.
  BusMessageEvent(const BusMessage& message, std::function<bool()> stillDue);
  ~BusMessageEvent() override;
  static QEvent::Type EventType();

  BusMessage& Message() { return m_message; }
  const BusMessage& Message() const { return m_message; }
  bool Posted() const { return m_posted; }
  // False for a posted message whose condition no longer holds: no window is served it.
  bool StillDue() const { return !m_stillDue || m_stillDue(); }

private:
  BusMessage m_message;
  bool m_posted;
  std::function<bool()> m_stillDue;
};

class VELM_ADMINKIT_EXPORT MessageBus {
public:
  // Windows (forms, the receiver window, pop-ups) take part in broadcasts once registered;
  // a destroyed window drops out by itself. Registering twice keeps the first place.
  static void RegisterWindow(QObject* window);
  static void UnregisterWindow(QObject* window);

  // The receivers of a broadcast, built anew on each call: the registered windows in
  // registration order, then every other top-level widget of the application.
  static QList<QPointer<QObject>> Snapshot();

  // One message to every window of the snapshot; wait = send (each handler has run before
  // the next window is served), otherwise post. Windows destroyed meanwhile are skipped.
  static void DeliverToAll(quint32 msg, qintptr wParam, qintptr lParam, bool wait);
  // Posts to every window of the snapshot; each window is served the message only if
  // `stillDue` holds when the message reaches it (checked once per window, in the GUI thread).
  static void PostToAllWhile(quint32 msg, qintptr wParam, qintptr lParam, const std::function<bool()>& stillDue);

  // One window. Post may be called from any thread.
  static void Post(QObject* target, quint32 msg, qintptr wParam = 0, qintptr lParam = 0);
  // As Post; the message is dropped unserved unless `stillDue` holds when it is served.
  static void PostWhile(QObject* target, quint32 msg, qintptr wParam, qintptr lParam,
                        const std::function<bool()>& stillDue);
  static qintptr Send(QObject* target, quint32 msg, qintptr wParam = 0, qintptr lParam = 0);

  // A readable name: "Message n", "WM_USER + n" or "WM_APP + n", then " %u(%d, %d)".
  static QString FormatMessage(quint32 msg, qintptr wParam, qintptr lParam);
};

}  // namespace qtvcl
