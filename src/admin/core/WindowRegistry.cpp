/*
 * Opens windows by class name through registered factories and reuses one that is already open.
 * The Invoke variants search the frame for a match by class alone, by tag or by property value; if
 * there is none, they build the window, label it and add it to the frame. The factory map is
 * shared by the whole program and has no lock.
 */
#include "core/WindowRegistry.h"

#include "qtvcl/MdiFrame.h"

#include <QHash>
#include <QWidget>

namespace {
QHash<QString, TWindowFactory>& Factories() {
  // Built on first use, so registrations made during static initialization work in whatever order
  // they run.
  static QHash<QString, TWindowFactory> f;
  return f;
}
}  // namespace

void TWindowRegistry::Register(const QString& windowClass, TWindowFactory factory) {
  // The first registration of a class stays; later ones are ignored.
  if (!Factories().contains(windowClass)) Factories().insert(windowClass, std::move(factory));
}

bool TWindowRegistry::IsRegistered(const QString& windowClass) { return Factories().contains(windowClass); }

QWidget* TWindowRegistry::Invoke(const QString& windowClass, QWidget* owner) {
  auto it = Factories().constFind(windowClass);
  // Checked before the search, so an unregistered class gives null even if such a window is open.
  if (it == Factories().constEnd()) return nullptr;
  if (QWidget* open = qtvcl::MdiFrame::Find(windowClass.toLatin1().constData())) {
    qtvcl::MdiFrame::Show(open);
    return open;
  }
  QWidget* form = (*it)(owner);
  if (!form) return nullptr;
  qtvcl::MdiFrame::SetWindowClass(form, windowClass);
  qtvcl::MdiFrame::AddChild(form, true);
  return form;
}

QWidget* TWindowRegistry::InvokeByTag(const QString& windowClass, int tag, QWidget* owner) {
  auto it = Factories().constFind(windowClass);
  if (it == Factories().constEnd()) return nullptr;
  if (QWidget* open = qtvcl::MdiFrame::FindByTag(windowClass.toLatin1().constData(), tag)) {
    qtvcl::MdiFrame::Show(open);
    return open;
  }
  QWidget* form = (*it)(owner);
  if (!form) return nullptr;
  qtvcl::MdiFrame::SetWindowClass(form, windowClass);
  // Class and tag are set before AddChild, so the window is already labelled when it enters the
  // frame.
  qtvcl::MdiFrame::SetTag(form, tag);
  qtvcl::MdiFrame::AddChild(form, true);
  return form;
}

QWidget* TWindowRegistry::InvokeByProperty(const QString& windowClass, const char* property, const QString& value,
                                           QWidget* owner) {
  // Here the search comes before the factory lookup, so an open window is shown even when its
  // class is not registered.
  if (QWidget* open = qtvcl::MdiFrame::FindByStrProp(windowClass.toLatin1().constData(), property, value)) {
    qtvcl::MdiFrame::Show(open);
    return open;
  }
  QWidget* form = Create(windowClass, owner);
  if (!form) return nullptr;
  form->setProperty(property, value);
  if (!qtvcl::MdiFrame::AddChild(form, true)) form->show();
  return form;
}

QWidget* TWindowRegistry::Create(const QString& windowClass, QWidget* owner) {
  auto it = Factories().constFind(windowClass);
  if (it == Factories().constEnd()) return nullptr;
  QWidget* form = (*it)(owner);
  qtvcl::MdiFrame::SetWindowClass(form, windowClass);
  return form;
}

// Removes the factories only; windows already open stay.
void TWindowRegistry::Clear() { Factories().clear(); }
