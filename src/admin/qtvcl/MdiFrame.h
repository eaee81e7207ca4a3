// The main window's multiple-document frame (a QMdiArea) and the look-ups on its children.
// A child is the form widget inside a QMdiSubWindow; "of a class" means the form inherits
// the named class (QObject::inherits), so a base class finds derived forms, or was opened as
// that registered window class.
#pragma once

#include "AdminKitExport.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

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

  // Puts a new form into the frame and shows it. The sub-window closes with its form (the form
  // closing or hiding itself, or being deleted) and frees the form when it closes. Escape that
  // reaches the form presses its push button marked with the property "cancel" (when shown and
  // enabled), as a dialog's Escape does; a form with no marked button has its own Close button
  // pressed, else its Cancel button. A button marked false keeps Escape from every button.
  static QMdiSubWindow* AddChild(QWidget* form, bool show = true);
  // Restores a minimized child, shows it and brings it to the front.
  static void Show(QWidget* form);

  // Every child's placement: read when it is added (unless the form read its own already) and
  // saved when its sub-window closes.
  static void SetPlacementHooks(std::function<void(QWidget*)> read, std::function<void(QWidget*)> save);
  // A form made for the frame and not yet in it (no parent, not shown, no dialog) while the frame
  // exists: apply runs once the form is in its sub-window (or when it is shown as a window of its
  // own) and true is returned; otherwise false and nothing is kept.
  static bool DeferPlacement(QWidget* form, std::function<void()> apply);

  // The registered window class a form was opened as; look-ups by that name find it also when
  // its own class is named differently (a class inside a namespace).
  static void SetWindowClass(QWidget* form, const QString& windowClass);
  static QString WindowClass(const QWidget* form);
  // A child's restored rectangle in the frame, also while it is minimized or maximized.
  static QRect NormalGeometry(const QMdiSubWindow* sub);

  // The integer tag of a form (0 when never set).
  static int Tag(const QWidget* form);
  static void SetTag(QWidget* form, int tag);

  // Runs the dialog modally with the form that holds control disabled; the form's previous
  // enabled state comes back afterwards, also when the run ends by an exception.
  static int SafeShowModal(QWidget* control, QDialog* dialog);
};

}  // namespace qtvcl
