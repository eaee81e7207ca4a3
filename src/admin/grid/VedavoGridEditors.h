// In-cell editors of the tree grid: control editors that lay a control over the current cell and
// action editors that act at once (check box, "..." dialog button).
#pragma once

#include "VedavoGridMediator.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>

// Forward declarations are enough because this header handles these widgets by pointer alone.
// QPushButton is included in full since FDefaultButton keeps it in a QPointer, which Button()
// converts inline and so needs the complete type.
class QLineEdit;
class QComboBox;
class QSpinBox;
class QPlainTextEdit;

namespace VelmGrid {

class TVedavoGrid;
class TVelmSpinEdit;
class TCustomVelmSpinEdit;

// The grid is kept as a plain pointer and is not made the QObject parent, so Qt does not delete an
// editor along with its grid. Unless a parent is set later, whoever creates an editor has to
// delete it. The virtual hooks do nothing or give permissive answers, so a subclass overrides just
// what it needs.
class VELM_ADMINKIT_EXPORT TVedavoGridInCellEditor : public QObject {
  Q_OBJECT
 public:
  explicit TVedavoGridInCellEditor(TVedavoGrid* grid) : FGrid(grid) {}
  ~TVedavoGridInCellEditor() override = default;
  TVedavoGrid* Grid() const { return FGrid; }
  bool IsTemporary = false;

  virtual void CellSelected(int col, int dataRow) {}
  virtual void CellUnselected(int col, int dataRow) {}
  virtual void UpdateCellRect(int col, int dataRow) {}
  // Answers whether a typed character may open this editor. The check box narrows it to the space
  // character.
  virtual bool CharStartsEditing(QChar ch) { return true; }
  virtual void ProcessChar(QChar ch) {}
  // Whether a control is of the class the editor accepts (any control when there is no class).
  virtual bool AcceptsControl(QWidget* control) const { return true; }
  // Goes together with AcceptsControl: a kind that overrides one overrides the other, so true here
  // means that AcceptsControl tests for a specific widget class.
  virtual bool HasControlClass() const { return false; }
  virtual bool IsControlEditor() const { return false; }

 protected:
  QRect CellRectIn(QWidget* target, int col, int dataRow) const;
  TVedavoGrid* FGrid;
};

// Widgets are held through QPointer, which turns null when the widget is deleted, so a control
// destroyed by its owner does not leave a dangling pointer here. CurrentControl() and
// DefaultControl() can therefore return null and callers must test them.
class VELM_ADMINKIT_EXPORT TVedavoGridInCellControlEditor : public TVedavoGridInCellEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellEditor::TVedavoGridInCellEditor;
  ~TVedavoGridInCellControlEditor() override;
  bool IsControlEditor() const override { return true; }
  virtual void SetDefaultControl(QWidget* control);
  QWidget* DefaultControl() const { return FDefaultControl; }
  QWidget* CurrentControl() const { return FCurrentControl; }
  virtual void SaveControlInfo();
  virtual void RestoreControlInfo();
  virtual void GetEditValue() {}
  virtual void SetEditValue() {}
  void UpdateCellRect(int col, int dataRow) override;
  void ProcessChar(QChar ch) override;
  void Show();
  void Hide(bool saveChanges);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  virtual bool ControlWindowProc(QEvent* e);
  QVariant CurrentValue() const;
  void StoreValue(const QVariant& v) const;
  QPointer<QWidget> FDefaultControl;
  QPointer<QWidget> FCurrentControl;
  QPointer<QWidget> FControlToSetFocus;
  bool FHooked = false;
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellEdit : public TVedavoGridInCellControlEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellControlEditor::TVedavoGridInCellControlEditor;
  bool AcceptsControl(QWidget* c) const override;
  bool HasControlClass() const override { return true; }
  void GetEditValue() override;
  void SetEditValue() override;
  // Typed accessors: the default control and the shown one as an edit (nil for another class).
  void SetDefaultEdit(QLineEdit* e);
  QLineEdit* DefaultEdit() const;
  QLineEdit* CurrentEdit() const;
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellMemo : public TVedavoGridInCellControlEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellControlEditor::TVedavoGridInCellControlEditor;
  bool AcceptsControl(QWidget* c) const override;
  bool HasControlClass() const override { return true; }
  void SetDefaultMemo(QPlainTextEdit* m);
  QPlainTextEdit* DefaultMemo() const;
  QPlainTextEdit* CurrentMemo() const;
};

// Leaves AcceptsControl and HasControlClass at their defaults, so any widget is accepted and there
// is no class test to pass.
class VELM_ADMINKIT_EXPORT TVedavoGridInCellCustomControl : public TVedavoGridInCellControlEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellControlEditor::TVedavoGridInCellControlEditor;
  void GetEditValue() override;
  void SetEditValue() override;
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellComboBox : public TVedavoGridInCellControlEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellControlEditor::TVedavoGridInCellControlEditor;
  bool AcceptsControl(QWidget* c) const override;
  bool HasControlClass() const override { return true; }
  void SetDefaultControl(QWidget* control) override;
  void GetEditValue() override;
  void SetEditValue() override;
  void SaveControlInfo() override;
  void RestoreControlInfo() override;
  void SetDefaultComboBox(QComboBox* c);
  QComboBox* DefaultComboBox() const;
  QComboBox* CurrentComboBox() const;
  // -1 is what QComboBox reports as its index when no item is current, so it also serves as the
  // value before anything is saved.
  int SavedComboIndex = -1;

 protected:
  // The list closing (a choice made or given up) writes the value at once; a selection moved
  // while the list is closed waits for the editor to close.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWidget> FPopup;
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellSpinEdit : public TVedavoGridInCellControlEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellControlEditor::TVedavoGridInCellControlEditor;
  bool AcceptsControl(QWidget* c) const override;
  bool HasControlClass() const override { return true; }
  void GetEditValue() override;
  void SetEditValue() override;
  void SetDefaultSpinEdit(QSpinBox* s);
  QSpinBox* DefaultSpinEdit() const;
  QSpinBox* CurrentSpinEdit() const;
  int SavedValue = 0;
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellVelmSpinEdit : public TVedavoGridInCellControlEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellControlEditor::TVedavoGridInCellControlEditor;
  bool AcceptsControl(QWidget* c) const override;
  bool HasControlClass() const override { return true; }
  void GetEditValue() override;
  void SetEditValue() override;
  void SetDefaultVelmSpinEdit(TCustomVelmSpinEdit* s);
  TCustomVelmSpinEdit* DefaultVelmSpinEdit() const;
  TCustomVelmSpinEdit* CurrentVelmSpinEdit() const;
  int SavedValue = 0;
};

// IsControlEditor stays false here, so code that asks it can tell that there is no control to show
// or hide; the work is done by one DoEditing call.
class VELM_ADMINKIT_EXPORT TVedavoGridInCellActionEditor : public TVedavoGridInCellEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellEditor::TVedavoGridInCellEditor;
  virtual void DoEditing();
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellDialog : public TVedavoGridInCellActionEditor {
  Q_OBJECT
 public:
  explicit TVedavoGridInCellDialog(TVedavoGrid* grid);
  ~TVedavoGridInCellDialog() override;
  // Selection and a later change of the cell's rectangle take the same path, so the button is
  // placed by ShowButtonInCell in both cases.
  void CellSelected(int col, int dataRow) override { ShowButtonInCell(col, dataRow); }
  void CellUnselected(int col, int dataRow) override;
  void UpdateCellRect(int col, int dataRow) override { ShowButtonInCell(col, dataRow); }
  void ShowButtonInCell(int col, int dataRow);
  QPushButton* Button() const { return FDefaultButton; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QPushButton> FDefaultButton;
};

class VELM_ADMINKIT_EXPORT TVedavoGridInCellCheckBox : public TVedavoGridInCellActionEditor {
  Q_OBJECT
 public:
  using TVedavoGridInCellActionEditor::TVedavoGridInCellActionEditor;
  // Space is the one character that starts this editor; a letter such as 'a' gives false.
  bool CharStartsEditing(QChar ch) override { return ch == QChar(' '); }
  void DoEditing() override;
};

// Class references of the editor kinds.
template <class T>
TVedavoGridInCellEditor* CreateInCellEditor(TVedavoGrid* grid) {
  // T needs a constructor that takes the grid, and the caller receives a plain pointer to a new
  // object that it has to manage. An instantiation for one editor type has the signature of
  // TVedavoGridInCellEditorClass, so its address can be stored where an editor class is expected.
  return new T(grid);
}

// Variant conversions with the platform's rules; integer and Boolean conversions raise on values
// that are not numbers or truth values.
VELM_ADMINKIT_EXPORT QString VariantToText(const QVariant& v);
VELM_ADMINKIT_EXPORT int VariantToInt(const QVariant& v);
VELM_ADMINKIT_EXPORT bool VariantToBool(const QVariant& v);

// Being a std::runtime_error, it is also caught by handlers for std::exception, so a handler for
// conversion failures alone must name this type and come first.
class VELM_ADMINKIT_EXPORT EVariantError : public std::runtime_error {
 public:
  explicit EVariantError(const std::string& m) : std::runtime_error(m) {}
};

}  // namespace VelmGrid
