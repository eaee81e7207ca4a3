/*
 * Builds and delivers numbered window messages as custom events. A broadcast takes a fresh
 * snapshot of the receivers and then goes through Send or Post window by window, without holding
 * the registry lock while handlers run. The registry stores guarded pointers, so a destroyed
 * window turns null rather than dangling. Conditional messages carry a callback, which an event
 * filter on the application object asks just before delivery; PostWhile therefore puts the filter
 * in place before it posts.
 */
#include "MessageBus.h"

#include "TextRules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QWidget>

#include <vector>

namespace qtvcl {

namespace {
// Guards every access to registry(). It is not recursive, so no function here may call another one
// that locks it while holding it.
QMutex& registryMutex() {
  static QMutex m;
  return m;
}
std::vector<QPointer<QObject>>& registry() {
  static std::vector<QPointer<QObject>> r;
  return r;
}

// Drops posted messages whose condition no longer holds before any window sees them.
class StaleMessageFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The condition is asked at delivery time, not when posting. Returning true ends the event
    // here, so the target's own event() does not run.
    if (e->type() == BusMessageEvent::EventType() && !static_cast<BusMessageEvent*>(e)->StillDue()) return true;
    return QObject::eventFilter(watched, e);
  }
};

// One filter per application object, installed on the first conditional post.
void ensureStaleMessageFilter() {
  // The filter is a child of the application object and dies with it. The guarded pointer then
  // becomes null, and the next conditional post installs a new filter on the new application
  // object.
  static QPointer<QObject> filter;
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || (filter && filter->parent() == app)) return;
  auto* f = new StaleMessageFilter;
  // A post may come from a worker thread, where the new filter would live at first. Qt accepts a
  // parent only within the same thread, so the move has to come before setParent.
  f->moveToThread(app->thread());
  f->setParent(app);
  app->installEventFilter(f);
  filter = f;
}
}  // namespace

BusMessageEvent::BusMessageEvent(const BusMessage& message, bool posted)
    : QEvent(EventType()), m_message(message), m_posted(posted) {}

BusMessageEvent::BusMessageEvent(const BusMessage& message, std::function<bool()> stillDue)
    : QEvent(EventType()), m_message(message), m_posted(true), m_stillDue(std::move(stillDue)) {}

BusMessageEvent::~BusMessageEvent() = default;

QEvent::Type BusMessageEvent::EventType() {
  // The number is registered once and kept, because a second registration would return a different
  // type and receivers would no longer recognise the events.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void MessageBus::RegisterWindow(QObject* window) {
  if (!window) return;
  QMutexLocker lock(&registryMutex());
  auto& r = registry();
  for (const auto& p : r)
    if (p == window) return;
  r.emplace_back(window);
}

void MessageBus::UnregisterWindow(QObject* window) {
  QMutexLocker lock(&registryMutex());
  auto& r = registry();
  for (auto it = r.begin(); it != r.end(); ++it) {
    if (*it == window) {
      r.erase(it);
      return;
    }
  }
}

QList<QPointer<QObject>> MessageBus::Snapshot() {
  QList<QPointer<QObject>> out;
  {
    // The lock covers only the pass over the registry, which also drops the entries of destroyed
    // windows by swapping in the live ones. The widget walk below runs unlocked.
    QMutexLocker lock(&registryMutex());
    auto& r = registry();
    std::vector<QPointer<QObject>> alive;
    for (const auto& p : r) {
      if (p) {
        alive.push_back(p);
        out.append(p);
      }
    }
    r.swap(alive);
  }
  // Top-level widgets exist only under a QApplication; with a plain core application the
  // registered objects are the whole result.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowType() == Qt::Desktop) continue;
      // A registered form is usually also a top-level widget; without this check it would get the
      // broadcast twice.
      bool listed = false;
      for (const auto& p : out)
        if (p == w) listed = true;
      if (!listed) out.append(QPointer<QObject>(w));
    }
  }
  return out;
}

void MessageBus::DeliverToAll(quint32 msg, qintptr wParam, qintptr lParam, bool wait) {
  // Handlers may register, unregister or destroy windows during the loop, since it walks its own
  // copy. A window opened meanwhile is not reached, and one merely unregistered still is.
  const auto windows = Snapshot();
  for (const auto& w : windows) {
    if (!w) continue;  // destroyed by an earlier handler
    if (wait) Send(w, msg, wParam, lParam);
    else Post(w, msg, wParam, lParam);
  }
}

void MessageBus::PostToAllWhile(quint32 msg, qintptr wParam, qintptr lParam,
                                const std::function<bool()>& stillDue) {
  const auto windows = Snapshot();
  for (const auto& w : windows)
    if (w) PostWhile(w, msg, wParam, lParam, stillDue);
}

void MessageBus::PostWhile(QObject* target, quint32 msg, qintptr wParam, qintptr lParam,
                           const std::function<bool()>& stillDue) {
  if (!target) return;
  // An empty condition means no condition, so the message goes the plain way and needs no filter.
  if (!stillDue) {
    Post(target, msg, wParam, lParam);
    return;
  }
  ensureStaleMessageFilter();
  BusMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  // The event queue takes ownership of the event and deletes it, so it must be on the heap. Each
  // event keeps its own copy of the condition.
  QCoreApplication::postEvent(target, new BusMessageEvent(m, stillDue));
}

void MessageBus::Post(QObject* target, quint32 msg, qintptr wParam, qintptr lParam) {
  if (!target) return;
  BusMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  QCoreApplication::postEvent(target, new BusMessageEvent(m, true));
}

qintptr MessageBus::Send(QObject* target, quint32 msg, qintptr wParam, qintptr lParam) {
  if (!target) return 0;
  BusMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  // sendEvent does not take ownership and returns after the handler has run, so a stack event will
  // do. The handler leaves its answer in Message().Result, which stays 0 if nobody sets it.
  BusMessageEvent ev(m, false);
  QCoreApplication::sendEvent(target, &ev);
  return ev.Message().Result;
}

QString MessageBus::FormatMessage(quint32 msg, qintptr wParam, qintptr lParam) {
  QString group;
  quint32 number;
  // The number is shown relative to its range: 2224 is 1200 above WM_USER (1024), and 33968 is
  // 1200 above WM_APP (32768).
  if (msg < WM_USER) {
    group = QStringLiteral("Message ");
    number = msg;
  } else if (msg < WM_APP) {
    group = QStringLiteral("WM_USER + ");
    number = msg - WM_USER;
  } else {
    group = QStringLiteral("WM_APP + ");
    number = msg - WM_APP;
  }
  return TextRules::Format(QStringLiteral("%s %u(%d, %d)"),
                           {group, QVariant::fromValue<qulonglong>(number), QVariant::fromValue<qlonglong>(wParam),
                            QVariant::fromValue<qlonglong>(lParam)});
}

}  // namespace qtvcl
