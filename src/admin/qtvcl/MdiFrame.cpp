#include "MdiFrame.h"

#include "DialogRunner.h"
#include "MessageBus.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QPointer>
#include <QWidget>

namespace qtvcl {

namespace {
QPointer<QMdiArea>& frame() {
  static QPointer<QMdiArea> f;
  return f;
}
const char* const kTagProperty = "Tag";
}  // namespace

void MdiFrame::SetFrame(QMdiArea* area) { frame() = area; }

QMdiArea* MdiFrame::Frame() { return frame().data(); }

QList<QWidget*> MdiFrame::Children() {
  QList<QWidget*> out;
  if (!frame()) return out;
  for (QMdiSubWindow* sub : frame()->subWindowList(QMdiArea::CreationOrder))
    if (QWidget* w = sub->widget()) out << w;
  return out;
}

QWidget* MdiFrame::Find(const char* className) {
  for (QWidget* w : Children())
    if (w->inherits(className)) return w;
  return nullptr;
}

QWidget* MdiFrame::FindByTag(const char* className, int tag) {
  for (QWidget* w : Children())
    if (w->inherits(className) && Tag(w) == tag) return w;
  return nullptr;
}

QWidget* MdiFrame::FindByStrProp(const char* className, const char* propertyName, const QString& value) {
  for (QWidget* w : Children()) {
    if (!w->inherits(className)) continue;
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
  QMdiSubWindow* sub = frame()->addSubWindow(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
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

int MdiFrame::Tag(const QWidget* form) { return form ? form->property(kTagProperty).toInt() : 0; }

void MdiFrame::SetTag(QWidget* form, int tag) {
  if (form) form->setProperty(kTagProperty, tag);
}

int MdiFrame::SafeShowModal(QWidget* control, QDialog* dialog) {
  QWidget* form = control ? control->window() : nullptr;
  // A form inside the frame is the widget of a sub-window, not the window itself.
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (qobject_cast<QMdiSubWindow*>(w->parentWidget()) || w->isWindow()) {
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
