/*
 * Feeds Qt's drag-and-drop events for registered widgets into the handler's callbacks. An event
 * filter on each widget passes events to HandleEvent, which splits them into enter, move, leave
 * and drop. DragEnter compares the offered MIME formats with the accepted list and leaves its
 * verdict in FAccepted, which the later steps of the same drag obey, so formats must be added
 * before a drag enters. That flag and the offered formats are shared by all controls of one
 * handler.
 */
#include "DropHandler.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace VelmGrid {

namespace {
// Buttons and modifiers share one int: the left button held with Control gives 0x04000001.
int keyState(const QDropEvent* e) {
  return static_cast<int>(e->buttons().toInt()) | static_cast<int>(e->modifiers().toInt());
}
QPoint screenPoint(QWidget* control, const QDropEvent* e) { return control->mapToGlobal(e->position().toPoint()); }
}  // namespace

// ---- TTargetWindow

TTargetWindow::TTargetWindow(TOLEDropHandler* owner, QWidget* window)
    : FOwner(owner), FWindow(window), FOldAcceptDrops(window->acceptDrops()) {
  // The filter stays with the widget object, so re-creating its native window keeps drops coming.
  window->installEventFilter(this);
  // Qt delivers drag events only to widgets that accept drops; the previous setting was saved in
  // the initializer list, before this line changes it.
  window->setAcceptDrops(true);
}

// FWindow turns null when the widget dies first, and then there is nothing to restore.
TTargetWindow::~TTargetWindow() {
  if (FWindow) {
    FWindow->removeEventFilter(this);
    FWindow->setAcceptDrops(FOldAcceptDrops);
  }
}

// Returning true keeps a handled drag event from the widget's own handlers; other events pass
// through.
bool TTargetWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWindow && FOwner->HandleEvent(FWindow, event)) return true;
  return QObject::eventFilter(watched, event);
}

// ---- TOLEDropHandler

TOLEDropHandler::TOLEDropHandler(QWidget* target) { RegisterDropHandler(target); }

TOLEDropHandler::~TOLEDropHandler() { RevokeAllDropHandlers(); }

// A control may be registered more than once; the unique connection still leaves a single
// ForgetWindow call when it is destroyed.
int TOLEDropHandler::RegisterDropHandler(QWidget* control) {
  if (!control) return DROP_S_FALSE;
  FTargetWindows.push_back(std::make_unique<TTargetWindow>(this, control));
  connect(control, &QObject::destroyed, this, &TOLEDropHandler::ForgetWindow, Qt::UniqueConnection);
  return DROP_S_OK;
}

int TOLEDropHandler::RevokeDropHandler(QWidget* control) {
  if (!control) return DROP_S_FALSE;
  for (auto it = FTargetWindows.begin(); it != FTargetWindows.end(); ++it) {
    if ((*it)->Window() == control) {
      FTargetWindows.erase(it);
      return DROP_S_OK;
    }
  }
  return DROP_E_NOTREGISTERED;
}

// Removal runs from the back because a second registration of a control saved the "true" set by
// the first; the first must go last to restore the original setting.
void TOLEDropHandler::RevokeAllDropHandlers() {
  while (!FTargetWindows.empty()) FTargetWindows.pop_back();
}

void TOLEDropHandler::RevokeAllDropHandlersAndNil(TOLEDropHandler*& handler) {
  if (!handler) return;
  handler->RevokeAllDropHandlers();
  TOLEDropHandler* h = handler;
  handler = nullptr;
  // Events of a drag in progress may still be queued for it.
  h->deleteLater();
}

// A destroyed control takes its registrations with it.
void TOLEDropHandler::ForgetWindow(QObject* control) {
  // The tracked pointer may already be null when destroyed arrives, so a null window counts as a
  // match too.
  std::erase_if(FTargetWindows, [control](const std::unique_ptr<TTargetWindow>& t) {
    return !t->Window() || t->Window() == control;
  });
}

// For a known format only the medium flags change and aspect is ignored: 1 followed by 2 gives 3.
void TOLEDropHandler::AddAcceptedFormat(const QString& format, quint32 tymed, qint32 aspect) {
  const int i = FindAcceptedFormat(format);
  if (i >= 0)
    FAcceptedFormats[static_cast<size_t>(i)].Tymed |= tymed;
  else
    FAcceptedFormats.push_back({format, aspect, tymed});
}

int TOLEDropHandler::FindAcceptedFormat(const QString& format) const {
  for (size_t i = 0; i < FAcceptedFormats.size(); ++i)
    if (FAcceptedFormats[i].cfFormat == format) return static_cast<int>(i);
  return -1;
}

// The list dates from the latest DragEnter; leaving or dropping does not clear it.
bool TOLEDropHandler::IsFormatProvided(const QString& format) const {
  for (const auto& f : FFormats)
    if (f.cfFormat == format) return true;
  return false;
}

bool TOLEDropHandler::HandleEvent(QWidget* control, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
      DragEnter(control, static_cast<QDropEvent*>(event));
      return true;
    case QEvent::DragMove:
      DragOver(control, static_cast<QDropEvent*>(event));
      return true;
    case QEvent::DragLeave:
      DragLeave();
      return true;
    case QEvent::Drop:
      Drop(control, static_cast<QDropEvent*>(event));
      return true;
    default:
      return false;
  }
}

void TOLEDropHandler::DragEnter(QWidget* control, QDropEvent* e) {
  FAccepted = false;
  FFormats.clear();
  if (const QMimeData* data = e->mimeData()) {
    for (const QString& f : data->formats()) FFormats.push_back({f, 0, TYMED_HGLOBAL});
    for (const auto& f : FFormats) {
      // The first offered format on the accepted list settles the matter, so OnDragEnter runs at
      // most once per enter and can still refuse by clearing FAccepted. Without a match it is not
      // called.
      if (FindAcceptedFormat(f.cfFormat) < 0) continue;
      FAccepted = true;
      int effect = static_cast<int>(e->proposedAction());
      if (OnDragEnter) OnDragEnter(this, data, keyState(e), screenPoint(control, e), effect, FAccepted);
      e->setDropAction(static_cast<Qt::DropAction>(effect));
      break;
    }
  }
  // Accepted either way, so that the moves that follow (which decide the effect) arrive.
  e->accept();
}

void TOLEDropHandler::DragOver(QWidget* control, QDropEvent* e) {
  int effect = 0;
  if (FAccepted) {
    // Copy is the default when there is no OnDragOver; a callback refuses the current position by
    // setting effect to 0.
    effect = Qt::CopyAction;
    if (OnDragOver) OnDragOver(this, keyState(e), screenPoint(control, e), effect);
  }
  if (effect == 0) {
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
  } else {
    e->setDropAction(static_cast<Qt::DropAction>(effect));
    e->accept();
  }
}

void TOLEDropHandler::DragLeave() {
  FAccepted = false;
  if (OnDragLeave) OnDragLeave(this);
}

void TOLEDropHandler::Drop(QWidget* control, QDropEvent* e) {
  if (!FAccepted) {
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
    return;
  }
  int effect = static_cast<int>(e->proposedAction());
  if (OnDragDrop) OnDragDrop(this, e->mimeData(), keyState(e), screenPoint(control, e), effect, FAccepted);
  // The drag source is told "copy" whatever the callback left in effect.
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

}  // namespace VelmGrid
