// The main window's multiple-document frame (a QMdiArea) and the look-ups on its children.
// A child is the form widget inside a QMdiSubWindow; "of a class" means the form inherits
// the named class (QObject::inherits), so a base class finds derived forms.
#pragma once

#include "AdminKitExport.h"

#include <QList>
#include <QString>

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qtvcl {

class VELM_ADMINKIT_EXPORT MdiFrame {
public:
  // The frame of the application's main window; children are looked up here.
  static void SetFrame(QMdiArea* area);
  static QMdiArea* Frame();

  // Child forms in the frame's child order (creation order).
  static QList<QWidget*> Children();
  static QWidget* Find(const char* className);
  static QWidget* FindByTag(const char* className, int tag);
  // A child of the class with a declared (Q_PROPERTY) text property of that name equal to value.
  static QWidget* FindByStrProp(const char* className, const char* propertyName, const QString& value);

  // Puts a new form into the frame (deleted when closed) and shows it.
  static QMdiSubWindow* AddChild(QWidget* form, bool show = true);
  // Restores a minimized child, shows it and brings it to the front.
  static void Show(QWidget* form);

  // The integer tag of a form (0 when never set).
  static int Tag(const QWidget* form);
  static void SetTag(QWidget* form, int tag);

  // Runs the dialog modally with the form that holds control disabled; the form's previous
  // enabled state comes back afterwards, also when the run ends by an exception.
  static int SafeShowModal(QWidget* control, QDialog* dialog);
};

}  // namespace qtvcl
