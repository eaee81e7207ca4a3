// Child windows of the main window's MDI frame: one window per class (or per tag or text
// property), found and brought to the front, or created.
#pragma once

#include "AdminKitExport.h"
#include "qtvcl/MdiFrame.h"

#include <QWidget>

class QDialog;
class QFrame;
class QLineEdit;

namespace VelmGrid {
class TVedavoGrid;
}

VELM_ADMINKIT_EXPORT void ShowMDI(QWidget* form);
// Gives a window that is opened for the first time (no saved placement) a size at which the
// grid shows all its visible columns whole and the window is at least `height` high; bounded by
// the frame's client area (or the screen's work area).
VELM_ADMINKIT_EXPORT void SizeToShowColumns(QWidget* form, VelmGrid::TVedavoGrid* grid, int height);
// The same for any grid whose shown columns take `columns` pixels.
VELM_ADMINKIT_EXPORT void SizeToShowColumnsWidth(QWidget* form, QFrame* grid, int columns, int height);
VELM_ADMINKIT_EXPORT int MDISafeShowModal(QWidget* control, QDialog* dialog);
// A line edit of the form named `name`, holding at most `maxLength` characters (0: the edit's own
// limit), its text shown as bullets when `masked` (passwords).
VELM_ADMINKIT_EXPORT QLineEdit* NewNamedEdit(QWidget* parent, const char* name, int maxLength = 0, bool masked = false);

template <class T>
T* FindMDI() {
  return static_cast<T*>(qtvcl::MdiFrame::Find(T::staticMetaObject.className()));
}

template <class T>
T* InvokeExistingMDI() {
  T* form = FindMDI<T>();
  if (form) ShowMDI(form);
  return form;
}

// The open window of the class, shown; else a new one in the frame.
template <class T>
T* InvokeMDI() {
  if (T* form = InvokeExistingMDI<T>()) return form;
  T* form = new T();
  qtvcl::MdiFrame::AddChild(form);
  return form;
}

template <class T>
T* FindMDIByTag(int tag) {
  return static_cast<T*>(qtvcl::MdiFrame::FindByTag(T::staticMetaObject.className(), tag));
}

template <class T>
T* InvokeMDIByTag(int tag) {
  if (T* form = FindMDIByTag<T>(tag)) {
    ShowMDI(form);
    return form;
  }
  T* form = new T();
  qtvcl::MdiFrame::SetTag(form, tag);
  qtvcl::MdiFrame::AddChild(form);
  return form;
}

template <class T>
T* FindFormByStrPropVal(const char* propertyName, const QString& value) {
  return static_cast<T*>(qtvcl::MdiFrame::FindByStrProp(T::staticMetaObject.className(), propertyName, value));
}
