/*
 * Implements the editors that work inside a grid cell, along with the variant conversions they
 * use. A control editor places a widget over the current cell: Show picks the control, loads the
 * value and hooks its keys, and Hide stores the value if asked and gives the focus back to the
 * grid. The subclasses supply only the transfer of the value, comparing it with what was loaded so
 * that an untouched cell is not written. Action editors keep no value of their own; they start an
 * action or flip a Boolean directly. Values are read and written through the grid, which passes
 * them to the mediator.
 */
#include "VedavoGridEditors.h"

#include "VedavoGrid.h"
#include "VelmSpin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTextEdit>

namespace VelmGrid {

// Variant conversions ----------------------------------------------------------------------------

QString VariantToText(const QVariant& v) {
  // An invalid or null value becomes an empty text. Booleans are spelled "True" and "False" here,
  // since QVariant's own conversion gives lower case; VariantToBool reads both spellings.
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return v.toString();
}

int VariantToInt(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  int r;
  if (v.typeId() == QMetaType::QString) {
    // Spaces around the number are ignored, but the rest must be a whole number: " 42 " gives 42,
    // while "4.5" throws.
    r = v.toString().trimmed().toInt(&ok);
  } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    double d = v.toDouble();
    ok = d >= -2147483648.0 && d <= 2147483647.0;
    // Rounds to the nearest integer, and in the default rounding mode halves go to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    r = static_cast<int>(std::nearbyint(d));
  } else {
    r = v.toInt(&ok);
  }
  if (!ok) throw EVariantError("Could not convert variant to type (Integer)");
  return r;
}

// Null counts as false. A text may be true or false in any case, or a number, where anything but
// zero is true: "0" gives false, "2.5" gives true and "yes" throws.
bool VariantToBool(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return false;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::QString) {
    QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    double d = s.toDouble(&ok);
    if (ok) return d != 0;
    throw EVariantError("Could not convert variant to type (Boolean)");
  }
  bool ok = false;
  double d = v.toDouble(&ok);
  if (!ok) throw EVariantError("Could not convert variant to type (Boolean)");
  return d != 0;
}

// Base -------------------------------------------------------------------------------------------

QRect TVedavoGridInCellEditor::CellRectIn(QWidget* target, int col, int dataRow) const {
  // Translates the cell's rectangle from the viewport to the parent of the target widget, going
  // through the window they share. This is needed because the editing controls are siblings of the
  // grid, not children of its viewport.
  QRect r = FGrid->CellRect(col, FGrid->DataRowToGridRow(dataRow));
  if (!target || !target->parentWidget()) return r;
  QPoint tl = FGrid->viewport()->mapTo(FGrid->window(), r.topLeft());
  tl = target->parentWidget()->mapFrom(FGrid->window(), tl);
  return QRect(tl, r.size());
}

// Control editors ---------------------------------------------------------------------------------

TVedavoGridInCellControlEditor::~TVedavoGridInCellControlEditor() {
  if (FCurrentControl && FHooked) FCurrentControl->removeEventFilter(this);
}

// An unsuitable control is refused before anything changes. An accepted one is moved to the grid's
// parent, so that it can lie over the grid as a sibling.
void TVedavoGridInCellControlEditor::SetDefaultControl(QWidget* control) {
  if (control && HasControlClass() && !AcceptsControl(control)) throw EVedavoGridError("Invalid editor");
  FDefaultControl = control;
  if (control && FGrid->parentWidget() && control->parentWidget() != FGrid->parentWidget()) {
    // Qt hides a widget when it gets a new parent, so its visibility is remembered and restored.
    bool vis = control->isVisible();
    control->setParent(FGrid->parentWidget());
    control->setVisible(vis);
  }
}

QVariant TVedavoGridInCellControlEditor::CurrentValue() const {
  // Without a current column the tag passed on is -1.
  auto* c = FGrid->CurrentColumn();
  return FGrid->MediatorGetCellValue(c ? c->Tag() : -1, FGrid->CurrentRowData(), TGetCellValuePurpose::gvForEdit);
}

void TVedavoGridInCellControlEditor::StoreValue(const QVariant& v) const {
  auto* c = FGrid->CurrentColumn();
  FGrid->MediatorSetCellValue(c ? c->Tag() : -1, FGrid->CurrentRowData(), v);
}

void TVedavoGridInCellControlEditor::Show() {
  // FHooked is set only at the end of a completed Show, so a second call while the control is up
  // does nothing.
  if (FGrid->CurrentCellEditor() != this || FHooked) return;
  // The default control is only a proposal, which the mediator may replace for this cell. If no
  // control results, nothing is shown.
  QWidget* control = FDefaultControl;
  if (FGrid->IsMediatorReady() && FGrid->CurrentColumn())
    FGrid->Mediator()->SetCellEditControl(FGrid, FGrid->CurrentColumn()->Tag(), FGrid->CurrentRowData(),
                                          FGrid->CurrentCellEditType(), control);
  FCurrentControl = control;
  if (!control) return;
  // The control is placed before it is shown, so it does not appear in its old position first.
  UpdateCellRect(FGrid->Col(), FGrid->DataRow());
  // Set before the value is loaded, because GetEditValue of a custom control may choose another
  // widget for the focus.
  FControlToSetFocus = control;
  try {
    GetEditValue();
  } catch (...) {
    // If loading fails, for example because a text does not convert to a number, the control is
    // dropped before the exception goes on. Nothing is hooked yet, so a later Show can start
    // afresh.
    FCurrentControl = nullptr;
    throw;
  }
  if (!control->isVisible()) control->show();
  control->raise();
  if (FControlToSetFocus) FControlToSetFocus->setFocus(Qt::OtherFocusReason);
  SaveControlInfo();
}

namespace {
// Also true if the widget is the control itself; without a focus widget the result is false.
bool IsSubControl(QWidget* w, QWidget* control) {
  for (; w; w = w->parentWidget())
    if (w == control) return true;
  return false;
}
}  // namespace

void TVedavoGridInCellControlEditor::Hide(bool saveChanges) {
  if (FGrid->CurrentCellEditor() != this || !FHooked || !FCurrentControl) return;
  // Must be read before the control is hidden, because hiding it moves the focus elsewhere.
  bool focusInside = IsSubControl(QApplication::focusWidget(), FCurrentControl);
  FCurrentControl->hide();
  // The value has to be stored while FCurrentControl is still set, since the subclasses read it
  // from there.
  if (saveChanges) SetEditValue();
  RestoreControlInfo();
  if (focusInside) {
    // The grid ignores show and hide requests while it takes the focus back, so this does not open
    // an editor again. The earlier setting is restored, as the caller may have turned it on
    // already.
    bool old = FGrid->IgnoreShowHideEditor();
    FGrid->SetIgnoreShowHideEditor(true);
    FGrid->setFocus(Qt::OtherFocusReason);
    FGrid->SetIgnoreShowHideEditor(old);
  }
  FCurrentControl = nullptr;
}

void TVedavoGridInCellControlEditor::SaveControlInfo() {
  if (!FCurrentControl) return;
  // The inner widgets are hooked as well, because in a spin box or an editable combo box the keys
  // go to an inner line edit.
  FCurrentControl->installEventFilter(this);
  // A pop-up of the control (a combo box's list) keeps its own keys.
  for (auto* child : FCurrentControl->findChildren<QWidget*>())
    if (child->window() == FCurrentControl->window()) child->installEventFilter(this);
  FHooked = true;
}

void TVedavoGridInCellControlEditor::RestoreControlInfo() {
  if (FCurrentControl) {
    FCurrentControl->removeEventFilter(this);
    for (auto* child : FCurrentControl->findChildren<QWidget*>()) child->removeEventFilter(this);
  }
  FHooked = false;
}

void TVedavoGridInCellControlEditor::UpdateCellRect(int col, int dataRow) {
  if (!FCurrentControl) return;
  FCurrentControl->setGeometry(CellRectIn(FCurrentControl, col, dataRow));
}

void TVedavoGridInCellControlEditor::ProcessChar(QChar ch) {
  if (!FCurrentControl) return;
  QWidget* target = FControlToSetFocus ? FControlToSetFocus.data() : FCurrentControl.data();
  // A compound control may pass its focus on to an inner widget, which is then the one to receive
  // the key.
  if (auto* fp = target->focusProxy()) target = fp;
  // The key that opened the editor replaces the control's text, as in the grid's own editor.
  if (auto* le = qobject_cast<QLineEdit*>(target)) le->selectAll();
  else if (auto* sb = qobject_cast<QAbstractSpinBox*>(target)) sb->selectAll();
  else if (auto* cb = qobject_cast<QComboBox*>(target); cb && cb->lineEdit()) cb->lineEdit()->selectAll();
  else if (auto* te = qobject_cast<QTextEdit*>(target)) te->selectAll();
  else if (auto* pe = qobject_cast<QPlainTextEdit*>(target)) pe->selectAll();
  // Backspace travels as its key: controls act on the key, not on its character.
  QKeyEvent k(QEvent::KeyPress, ch.unicode() == 8 ? Qt::Key_Backspace : 0, Qt::NoModifier, QString(ch));
  // The event is delivered at once, so the local event object outlives its use.
  QApplication::sendEvent(target, &k);
}

namespace {
// A read-only text editor does not take Tab as input, even if it is set not to change the focus
// with it.
bool TakesTabAsInput(const QWidget* w) {
  if (const auto* te = qobject_cast<const QTextEdit*>(w)) return !te->tabChangesFocus() && !te->isReadOnly();
  if (const auto* pe = qobject_cast<const QPlainTextEdit*>(w)) return !pe->tabChangesFocus() && !pe->isReadOnly();
  return false;
}
}  // namespace

bool TVedavoGridInCellControlEditor::eventFilter(QObject* watched, QEvent* e) {
  // Only these two event types are passed on. Both are key events, which the cast in
  // ControlWindowProc depends on.
  if (FHooked && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) return ControlWindowProc(e);
  return false;
}

// Each key arrives twice. The ShortcutOverride pass only claims it, after which Qt sends it as an
// ordinary KeyPress, and that pass ends the editing.
bool TVedavoGridInCellControlEditor::ControlWindowProc(QEvent* e) {
  auto* k = static_cast<QKeyEvent*>(e);
  const bool tabs = FGrid->Options() & pvgTabs;
  const int key = k->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool esc = key == Qt::Key_Escape;
  const bool anyTab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  const bool tab = anyTab && tabs;
  if (e->type() == QEvent::ShortcutOverride) {
    // Claim the keys so that dialogs do not take them from the control.
    if (enter || esc || tab) {
      e->accept();
      return true;
    }
    return false;
  }
  if (enter || tab) {
    // The choice to save or discard has to be made before HideEditor, which ends the editing.
    // Escape follows the same order with false.
    FGrid->SetSaveEditChanges(true);
    FGrid->HideEditor();
    return true;
  }
  if (esc) {
    FGrid->SetSaveEditChanges(false);
    FGrid->HideEditor();
    return true;
  }
  // Without pvgTabs the control keeps Tab: it never moves the focus out of the cell. A text
  // editor that takes Tab as a character gets it; for any other control it does nothing.
  if (anyTab && !TakesTabAsInput(QApplication::focusWidget())) return true;
  return false;
}

// Edit
bool TVedavoGridInCellEdit::AcceptsControl(QWidget* c) const { return qobject_cast<QLineEdit*>(c); }
QLineEdit* TVedavoGridInCellEdit::CurrentEdit() const { return qobject_cast<QLineEdit*>(FCurrentControl.data()); }
void TVedavoGridInCellEdit::SetDefaultEdit(QLineEdit* e) { SetDefaultControl(e); }
QLineEdit* TVedavoGridInCellEdit::DefaultEdit() const { return qobject_cast<QLineEdit*>(FDefaultControl.data()); }

void TVedavoGridInCellEdit::GetEditValue() {
  if (auto* e = CurrentEdit()) {
    e->setText(VariantToText(CurrentValue()));
    // The modified flag then stands for typing by the user, and SetEditValue writes the cell only
    // if it is set.
    e->setModified(false);
  }
}

void TVedavoGridInCellEdit::SetEditValue() {
  if (auto* e = CurrentEdit(); e && e->isModified()) {
    StoreValue(QVariant(e->text()));
    e->setModified(false);
  }
}

// Memo
bool TVedavoGridInCellMemo::AcceptsControl(QWidget* c) const {
  // Both kinds of text editor are accepted, but DefaultMemo and CurrentMemo return null for a
  // QTextEdit.
  return qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QTextEdit*>(c);
}
void TVedavoGridInCellMemo::SetDefaultMemo(QPlainTextEdit* m) { SetDefaultControl(m); }
QPlainTextEdit* TVedavoGridInCellMemo::DefaultMemo() const {
  return qobject_cast<QPlainTextEdit*>(FDefaultControl.data());
}
QPlainTextEdit* TVedavoGridInCellMemo::CurrentMemo() const {
  return qobject_cast<QPlainTextEdit*>(FCurrentControl.data());
}

// Custom control
void TVedavoGridInCellCustomControl::GetEditValue() {
  // Only the mediator knows how to fill a custom control, so the whole transfer is left to it. It
  // may also name an inner widget that Show then gives the focus.
  if (!FCurrentControl || !FGrid->IsMediatorReady() || !FGrid->CurrentColumn()) return;
  QWidget* focus = FControlToSetFocus;
  FGrid->Mediator()->GetCustomEditorCellValue(FGrid, FCurrentControl, FGrid->CurrentColumn()->Tag(),
                                              FGrid->CurrentRowData(), focus);
  FControlToSetFocus = focus;
}

void TVedavoGridInCellCustomControl::SetEditValue() {
  if (!FCurrentControl || !FGrid->IsMediatorReady() || !FGrid->CurrentColumn()) return;
  FGrid->Mediator()->SetCustomEditorCellValue(FGrid, FCurrentControl, FGrid->CurrentColumn()->Tag(),
                                              FGrid->CurrentRowData());
}

// Combo box
bool TVedavoGridInCellComboBox::AcceptsControl(QWidget* c) const { return qobject_cast<QComboBox*>(c); }
void TVedavoGridInCellComboBox::SetDefaultComboBox(QComboBox* c) { SetDefaultControl(c); }
QComboBox* TVedavoGridInCellComboBox::DefaultComboBox() const { return qobject_cast<QComboBox*>(FDefaultControl.data()); }
QComboBox* TVedavoGridInCellComboBox::CurrentComboBox() const {
  return qobject_cast<QComboBox*>(FCurrentControl.data());
}

void TVedavoGridInCellComboBox::SetDefaultControl(QWidget* control) {
  // The base class goes first: if it refuses the control by throwing, the control's settings are
  // untouched.
  TVedavoGridInCellControlEditor::SetDefaultControl(control);
  if (auto* cb = qobject_cast<QComboBox*>(control)) cb->setEditable(false);  // a list choice, no free text
}

void TVedavoGridInCellComboBox::GetEditValue() {
  auto* cb = CurrentComboBox();
  if (!cb) return;
  // A text that is not in the list gives -1, which leaves the combo box without a selection.
  // Because -1 is also remembered, closing the editor without a choice keeps the cell's text.
  int i = cb->findText(VariantToText(CurrentValue()), Qt::MatchExactly);
  cb->setCurrentIndex(i);
  SavedComboIndex = i;
}

void TVedavoGridInCellComboBox::SetEditValue() {
  auto* cb = CurrentComboBox();
  if (!cb) return;
  int i = cb->currentIndex();
  // Runs when the list closes and again when the editor is hidden. If the cell opened at item 1
  // and the user picks 3, the first call stores the text and remembers 3; the second finds no
  // change and writes nothing.
  if (i == SavedComboIndex) return;
  SavedComboIndex = i;
  if (i >= 0) StoreValue(QVariant(cb->itemText(i)));
}

void TVedavoGridInCellComboBox::SaveControlInfo() {
  TVedavoGridInCellControlEditor::SaveControlInfo();
  if (auto* cb = CurrentComboBox()) {
    // The drop-down list's own window: its hiding is the list closing.
    FPopup = cb->view()->window();
    // The base class skips widgets in other windows, so the list's window is hooked separately
    // here, just to notice it closing.
    if (FPopup && FPopup != cb->window()) FPopup->installEventFilter(this);
  }
}

void TVedavoGridInCellComboBox::RestoreControlInfo() {
  if (FPopup) FPopup->removeEventFilter(this);
  FPopup = nullptr;
  TVedavoGridInCellControlEditor::RestoreControlInfo();
}

bool TVedavoGridInCellComboBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FPopup) {
    // The list's keys are its own; the combo box takes the chosen item after the list has gone.
    if (e->type() == QEvent::Hide) {
      // The call is queued because the combo box updates its index after the list has hidden. By
      // then the editor may have been closed or be using another control, so both are checked
      // again.
      QPointer<QComboBox> cb = CurrentComboBox();
      QMetaObject::invokeMethod(
          this,
          [this, cb] {
            if (FHooked && cb && CurrentComboBox() == cb) SetEditValue();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
  return TVedavoGridInCellControlEditor::eventFilter(watched, e);
}

// Spin edits
bool TVedavoGridInCellSpinEdit::AcceptsControl(QWidget* c) const { return qobject_cast<QSpinBox*>(c); }
void TVedavoGridInCellSpinEdit::SetDefaultSpinEdit(QSpinBox* s) { SetDefaultControl(s); }
QSpinBox* TVedavoGridInCellSpinEdit::DefaultSpinEdit() const { return qobject_cast<QSpinBox*>(FDefaultControl.data()); }
QSpinBox* TVedavoGridInCellSpinEdit::CurrentSpinEdit() const { return qobject_cast<QSpinBox*>(FCurrentControl.data()); }

void TVedavoGridInCellSpinEdit::GetEditValue() {
  auto* s = qobject_cast<QSpinBox*>(FCurrentControl.data());
  if (!s) return;
  // The loaded number is kept for comparison in SetEditValue. An empty cell loads as 0, so leaving
  // 0 in place writes nothing.
  SavedValue = VariantToInt(CurrentValue());
  s->setValue(SavedValue);
  s->selectAll();  // a number typed into the cell replaces the one shown
}

void TVedavoGridInCellSpinEdit::SetEditValue() {
  auto* s = qobject_cast<QSpinBox*>(FCurrentControl.data());
  if (!s) return;
  if (s->value() != SavedValue) StoreValue(QVariant(static_cast<qint32>(s->value())));
}

bool TVedavoGridInCellVelmSpinEdit::AcceptsControl(QWidget* c) const { return qobject_cast<TCustomVelmSpinEdit*>(c); }
void TVedavoGridInCellVelmSpinEdit::SetDefaultVelmSpinEdit(TCustomVelmSpinEdit* s) { SetDefaultControl(s); }
TCustomVelmSpinEdit* TVedavoGridInCellVelmSpinEdit::DefaultVelmSpinEdit() const {
  return qobject_cast<TCustomVelmSpinEdit*>(FDefaultControl.data());
}
TCustomVelmSpinEdit* TVedavoGridInCellVelmSpinEdit::CurrentVelmSpinEdit() const {
  return qobject_cast<TCustomVelmSpinEdit*>(FCurrentControl.data());
}

void TVedavoGridInCellVelmSpinEdit::GetEditValue() {
  auto* s = qobject_cast<TCustomVelmSpinEdit*>(FCurrentControl.data());
  if (!s) return;
  SavedValue = VariantToInt(CurrentValue());
  s->SetValue(SavedValue);
  s->Edit()->selectAll();  // a number typed into the cell replaces the one shown
}

void TVedavoGridInCellVelmSpinEdit::SetEditValue() {
  auto* s = qobject_cast<TCustomVelmSpinEdit*>(FCurrentControl.data());
  if (!s) return;
  int v = s->GetValue();
  // As with the plain spin box, the cell is written only if the number differs from the one
  // loaded.
  if (v != SavedValue) StoreValue(QVariant(static_cast<qint32>(v)));
}

// Action editors -----------------------------------------------------------------------------------

void TVedavoGridInCellActionEditor::DoEditing() {
  // No control is placed in the cell: the mediator carries out the edit, then the grid repaints
  // and takes the focus back, as a dialog may have held it.
  if (!FGrid->IsMediatorReady()) return;
  auto* c = FGrid->CurrentColumn();
  FGrid->MediatorDoEditing(c ? c->Tag() : -1, FGrid->CurrentRowData());
  FGrid->InvalidateGrid();
  FGrid->setFocus(Qt::OtherFocusReason);
}

TVedavoGridInCellDialog::TVedavoGridInCellDialog(TVedavoGrid* grid) : TVedavoGridInCellActionEditor(grid) {
  // The button becomes a sibling of the grid where possible, so that CellRectIn can place it over
  // a cell like the other controls.
  QWidget* parent = grid->parentWidget() ? grid->parentWidget() : grid;
  FDefaultButton = new QPushButton(QStringLiteral("..."), parent);
  FDefaultButton->hide();
  // Clicking the button must not take the keyboard focus from the grid.
  FDefaultButton->setFocusPolicy(Qt::NoFocus);
  connect(FDefaultButton, &QPushButton::clicked, this, [this] { DoEditing(); });
  FDefaultButton->raise();
  // Anchored to its parent's top and right edges.
  parent->installEventFilter(this);
}

bool TVedavoGridInCellDialog::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && FDefaultButton && watched == FDefaultButton->parentWidget()) {
    const auto* re = static_cast<QResizeEvent*>(e);
    // The first resize has no valid old size, so there is no difference to apply. Otherwise the
    // button keeps its distance from the right edge: when the parent grows from 400 to 500, a
    // button at 350 moves to 450.
    if (re->oldSize().isValid())
      FDefaultButton->move(FDefaultButton->x() + re->size().width() - re->oldSize().width(), FDefaultButton->y());
  }
  return false;
}

// The button is a child of the grid's parent and not of this editor, so it would outlive the
// editor if it were not deleted here.
TVedavoGridInCellDialog::~TVedavoGridInCellDialog() { delete FDefaultButton.data(); }

void TVedavoGridInCellDialog::CellUnselected(int, int) {
  if (FDefaultButton) FDefaultButton->hide();
}

void TVedavoGridInCellDialog::ShowButtonInCell(int col, int dataRow) {
  if (!FDefaultButton) return;
  QRect r = CellRectIn(FDefaultButton, col, dataRow);
  // Makes a square in the cell's lower right corner. QRect's right() is the last pixel inside,
  // hence the plus one: a cell at 100, 40 of size 80 by 20 has right() 179 and side 20, which puts
  // the button at 160, 40.
  int side = std::min(r.height(), r.width());
  FDefaultButton->setGeometry(r.right() + 1 - side, r.bottom() + 1 - side, side, side);
  FDefaultButton->show();
  FDefaultButton->raise();
}

void TVedavoGridInCellCheckBox::DoEditing() {
  if (!FGrid->IsMediatorReady()) return;
  auto* c = FGrid->CurrentColumn();
  int tag = c ? c->Tag() : -1;
  TRowData rd = FGrid->CurrentRowData();
  // Flips the value without showing a control. An empty cell reads as false and so becomes true,
  // while a text that is no Boolean throws before anything is written.
  bool v = VariantToBool(FGrid->MediatorGetCellValue(tag, rd, TGetCellValuePurpose::gvForEdit));
  // Writing the cell may refresh the rows, which frees a temporary editor such as this one.
  TVedavoGrid* grid = FGrid;
  grid->MediatorSetCellValue(tag, rd, QVariant(!v));
  grid->InvalidateGrid();
}

}  // namespace VelmGrid
