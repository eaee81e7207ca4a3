#include "MdiFrame.h"

#include "DialogRunner.h"
#include "MessageBus.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace qtvcl {

namespace {
QPointer<QMdiArea>& frame() {
  static QPointer<QMdiArea> f;
  return f;
}
const char* const kTagProperty = "Tag";
const char* const kWindowClassProperty = "velmWindowClass";
const char* const kNormalGeometryProperty = "velmNormalGeometry";

struct PlacementHooks {
  std::function<void(QWidget*)> read, save;
};
PlacementHooks& placementHooks() {
  static PlacementHooks h;
  return h;
}

// The form's cancel button, among the shown, enabled push buttons of the form itself (not of a
// window it holds): the one marked with the "cancel" property; without a mark, its Close button,
// else its Cancel button. A button marked false (a form that takes Escape from it for a while)
// is never pressed by Escape.
QPushButton* cancelButton(QWidget* form) {
  QList<QPushButton*> own;
  for (QPushButton* b : form->findChildren<QPushButton*>())
    if (b->window() == form->window() && b->isVisibleTo(form) && b->isEnabled()) own << b;
  bool marked = false;
  for (QPushButton* b : own) {
    const QVariant mark = b->property("cancel");
    if (mark.toBool()) return b;
    marked = marked || mark.isValid();
  }
  if (marked) return nullptr;
  for (const QLatin1String caption : {QLatin1String("Close"), QLatin1String("Cancel")})
    for (QPushButton* b : own)
      if (QString(b->text()).remove(QLatin1Char('&')).trimmed() == caption) return b;
  return nullptr;
}

// The sub-window of a child form: it closes when its form closes or hides itself (a Close or
// Cancel button, Escape in a dialog form) and when the form is deleted, so no empty frame stays;
// it keeps its restored rectangle while it is minimized or maximized. Escape that no control of
// the form took presses the form's cancel button (its Close or Cancel button), as in a dialog;
// without one it does nothing.
class TMdiChildWindow : public QMdiSubWindow {
public:
  explicit TMdiChildWindow(QWidget* form) : m_form(form) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(form);
    form->installEventFilter(this);
    m_formGone = QObject::connect(
        form, &QObject::destroyed, this,
        [this] {
          if (!m_closing) close();
        },
        Qt::QueuedConnection);
  }
  // The form goes first, while it still sits in this sub-window (what it saves on its way out is
  // this window's placement).
  ~TMdiChildWindow() override {
    QObject::disconnect(m_formGone);
    m_closing = true;
    delete m_form.data();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_form && e->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier))
        if (QPushButton* cancel = cancelButton(m_form)) {
          cancel->click();
          return true;
        }
    }
    if (watched == m_form && e->type() == QEvent::Hide && !m_closing && m_form->isHidden() && !isMinimized() &&
        isVisible())
      close();
    return QMdiSubWindow::eventFilter(watched, e);
  }
  void closeEvent(QCloseEvent* e) override {
    m_closing = true;
    // Saved before the form goes: a form that frees itself on close is gone afterwards.
    const QPointer<QWidget> form = m_form;
    QMdiSubWindow::closeEvent(e);
    m_closing = e->isAccepted();
    if (m_closing && form && placementHooks().save) placementHooks().save(form);
  }
  // The restored rectangle is noted while the window is in the normal state; a window made
  // minimized or maximized before it was ever shown notes the rectangle it was given.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange && !property(kNormalGeometryProperty).isValid() &&
        !(static_cast<QWindowStateChangeEvent*>(e)->oldState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
      setProperty(kNormalGeometryProperty, geometry());
    QMdiSubWindow::changeEvent(e);
  }
  void moveEvent(QMoveEvent* e) override {
    QMdiSubWindow::moveEvent(e);
    keepNormalGeometry();
  }
  void resizeEvent(QResizeEvent* e) override {
    QMdiSubWindow::resizeEvent(e);
    keepNormalGeometry();
  }

private:
  void keepNormalGeometry() {
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) setProperty(kNormalGeometryProperty, geometry());
  }
  QPointer<QWidget> m_form;
  QMetaObject::Connection m_formGone;
  bool m_closing = false;
};

// A placement read before the form is in the frame: applied to its sub-window when the form is
// added, or to the form itself when it is shown as a window of its own.
class TDeferredPlacement : public QObject {
public:
  TDeferredPlacement(QWidget* form, std::function<void()> apply) : QObject(form), m_apply(std::move(apply)) {
    form->installEventFilter(this);
  }
  void Apply() {
    auto apply = std::move(m_apply);
    deleteLater();
    if (apply) apply();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && watched == parent() && static_cast<QWidget*>(watched)->isWindow() && m_apply) {
      static_cast<QWidget*>(watched)->removeEventFilter(this);
      Apply();
    }
    return false;
  }

private:
  std::function<void()> m_apply;
};

TDeferredPlacement* deferredPlacement(QWidget* form) {
  for (QObject* o : form->children())
    if (auto* d = dynamic_cast<TDeferredPlacement*>(o)) return d;
  return nullptr;
}

// The form's class is the named one: a class it derives from, its registered window class, or a
// class of that name inside a namespace.
bool isOfClass(const QWidget* w, const char* className) {
  if (w->inherits(className)) return true;
  const QByteArray name(className);
  if (w->property(kWindowClassProperty).toByteArray() == name) return true;
  const QByteArray scoped = "::" + name;
  for (const QMetaObject* m = w->metaObject(); m; m = m->superClass())
    if (QByteArray(m->className()).endsWith(scoped)) return true;
  return false;
}
}  // namespace

void MdiFrame::SetFrame(QMdiArea* area) { frame() = area; }

QMdiArea* MdiFrame::Frame() { return frame().data(); }

QList<QWidget*> MdiFrame::Children() {
  QList<QWidget*> out;
  if (!frame()) return out;
  for (QMdiSubWindow* sub : frame()->subWindowList(QMdiArea::CreationOrder))
    if (QWidget* w = sub->widget(); w && !(w->isHidden() && !sub->isMinimized())) out << w;
  return out;
}

QWidget* MdiFrame::Find(const char* className) {
  for (QWidget* w : Children())
    if (isOfClass(w, className)) return w;
  return nullptr;
}

QWidget* MdiFrame::FindByTag(const char* className, int tag) {
  for (QWidget* w : Children())
    if (isOfClass(w, className) && Tag(w) == tag) return w;
  return nullptr;
}

QWidget* MdiFrame::FindByStrProp(const char* className, const char* propertyName, const QString& value) {
  for (QWidget* w : Children()) {
    if (!isOfClass(w, className)) continue;
    const QMetaObject* mo = w->metaObject();
    const int index = mo->indexOfProperty(propertyName);
    if (index < 0) continue;
    const QMetaProperty prop = mo->property(index);
    const int type = prop.metaType().id();
    if (type != QMetaType::QString && type != QMetaType::QByteArray) continue;
    const QVariant v = prop.read(w);
    const QString s = type == QMetaType::QString ? v.toString() : QString::fromUtf8(v.toByteArray());
    if (s == value) return w;
  }
  return nullptr;
}

QMdiSubWindow* MdiFrame::AddChild(QWidget* form, bool show) {
  if (!frame() || !form) return nullptr;
  // A form given a size of its own opens at that size, not at its layout's smallest.
  const bool sized = form->testAttribute(Qt::WA_Resized);
  const QSize size = form->size();
  QMdiSubWindow* sub = frame()->addSubWindow(new TMdiChildWindow(form));
  if (sized) {
    // The frame's title bar and borders around the form.
    const QSize decoration = form->sizeHint().isValid() ? sub->sizeHint() - form->sizeHint() : QSize(8, 30);
    sub->resize(size.expandedTo(form->minimumSizeHint()) + decoration.expandedTo(QSize(0, 0)));
  }
  if (TDeferredPlacement* placement = deferredPlacement(form)) {
    form->removeEventFilter(placement);
    placement->Apply();
  } else if (placementHooks().read) {
    placementHooks().read(form);
  }
  // A child is no top-level window: the bus reaches it only when it is listed.
  MessageBus::RegisterWindow(form);
  if (show) {
    form->show();
    sub->show();
  }
  return sub;
}

void MdiFrame::Show(QWidget* form) {
  if (!form) return;
  QWidget* window = form;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) window = sub;
  if (window->isMinimized()) window->showNormal();
  window->show();
  form->show();
  window->raise();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  else window->activateWindow();
}

void MdiFrame::SetPlacementHooks(std::function<void(QWidget*)> read, std::function<void(QWidget*)> save) {
  placementHooks() = {std::move(read), std::move(save)};
}

bool MdiFrame::DeferPlacement(QWidget* form, std::function<void()> apply) {
  if (!frame() || !form || form->parentWidget() || form->isVisible() || qobject_cast<QDialog*>(form) ||
      form->inherits("QMainWindow"))
    return false;
  delete deferredPlacement(form);
  new TDeferredPlacement(form, std::move(apply));
  return true;
}

void MdiFrame::SetWindowClass(QWidget* form, const QString& windowClass) {
  if (form) form->setProperty(kWindowClassProperty, windowClass.toLatin1());
}

QString MdiFrame::WindowClass(const QWidget* form) {
  return form ? QString::fromLatin1(form->property(kWindowClassProperty).toByteArray()) : QString();
}

QRect MdiFrame::NormalGeometry(const QMdiSubWindow* sub) {
  if (!(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return sub->geometry();
  return sub->property(kNormalGeometryProperty).toRect();
}

int MdiFrame::Tag(const QWidget* form) { return form ? form->property(kTagProperty).toInt() : 0; }

void MdiFrame::SetTag(QWidget* form, int tag) {
  if (form) form->setProperty(kTagProperty, tag);
}

int MdiFrame::SafeShowModal(QWidget* control, QDialog* dialog) {
  // The first form from the control up: a widget held by a sub-window or a window. A control
  // without a parent sits on no form unless it is a dialog or main window itself.
  QWidget* form = nullptr;
  for (QWidget* w = control; w; w = w->parentWidget()) {
    const bool ownWindow = w->isWindow() && (w != control || w->parentWidget() ||
                                             qobject_cast<QDialog*>(w) || w->inherits("QMainWindow"));
    if (qobject_cast<QMdiSubWindow*>(w->parentWidget()) || ownWindow) {
      form = w;
      break;
    }
  }
  if (!form) return DialogRunner::ExecModal(dialog);
  QPointer<QWidget> guard(form);
  const bool wasEnabled = !form->testAttribute(Qt::WA_ForceDisabled);
  form->setEnabled(false);
  // A dialog owned by the form would be disabled with it; a window may be enabled on its own.
  if (dialog->isWindow()) dialog->setEnabled(true);
  struct Restore {
    QPointer<QWidget>& g;
    bool enabled;
    ~Restore() {
      if (g) g->setEnabled(enabled);
    }
  } restore{guard, wasEnabled};
  return DialogRunner::ExecModal(dialog);
}

}  // namespace qtvcl
