/*
 * Lays an editor control over a grid cell and moves text between the two. AttachTo loads the
 * cell's text, places the control and gives it the focus; changes in the combo box or spin edit
 * then call TextToCell, and Detach hides the control, writes back if asked and clears the link to
 * the cell. A non-null FGrid is what counts as attached. FBlockTextToCell and FDetaching keep the
 * signals and focus changes caused by these steps from being handled as user actions.
 */
#include "AttachableControls.h"

#include "SelectionDrawGrid.h"

#include <QFocusEvent>

namespace VelmGrid {

TAttachableInfoHolder::TAttachableInfoHolder(QWidget* owner) : QObject(owner), FOwner(owner) {}

void TAttachableInfoHolder::AttachTo(TCustomDrawGrid* grid, int col, int row) {
  // The previous cell gets its text before FCol, FRow and FGrid are replaced.
  if (Attached()) Detach(true);
  FCol = col;
  FRow = row;
  FGrid = grid;
  {
    // Loading the text can fire the control's change handler, which calls TextToCell; the flag
    // stops it from writing the value straight back. Restore resets the flag even if a handler
    // throws.
    const bool old = FBlockTextToCell;
    FBlockTextToCell = true;
    struct Restore {
      bool& flag;
      bool old;
      ~Restore() { flag = old; }
    } restore{FBlockTextToCell, old};
    bool have = false;
    QString value;
    if (OnGetEditText) {
      OnGetEditText(this, col, row, value);
      have = true;
    } else if (auto* sg = dynamic_cast<TStringGrid*>(grid)) {
      value = sg->Cells(col, row);
      have = true;
    }
    if (have) {
      if (auto* setText = dynamic_cast<IAttachableControlSetText*>(FOwner))
        setText->SetText(value);
      else if (auto* combo = qobject_cast<QComboBox*>(FOwner))
        combo->setEditText(value);
      else
        FOwner->setProperty("text", value);
    }
  }
  AllignToCell();
  if (grid->parentWidget() && FOwner->parentWidget() != grid->parentWidget()) FOwner->setParent(grid->parentWidget());
  // setParent hides the widget it moves, so showing has to come after it.
  FOwner->show();
  FOwner->raise();
  FOwner->setFocus();
}

void TAttachableInfoHolder::AttachTo(TCustomDrawGrid* grid) { AttachTo(grid, grid->Col(), grid->Row()); }

void TAttachableInfoHolder::AllignToCell() {
  if (!FGrid) return;
  const QRect cell = FGrid->CellRect(FCol, FRow);
  // The control stands in the grid's parent (AttachTo moves it there).
  QWidget* parent = FGrid->parentWidget() ? FGrid->parentWidget() : FOwner->parentWidget();
  const QPoint origin = parent ? FGrid->viewport()->mapTo(parent, QPoint(0, 0)) : QPoint(0, 0);
  // CellRect is relative to the viewport. A 64x20 cell at (64, 20), in a viewport at (10, 30) of
  // the parent, gives position (75, 51) and size 65x21.
  FOwner->setGeometry(cell.x() + origin.x() + 1, cell.y() + origin.y() + 1, cell.width() + 1, cell.height() + 1);
}

void TAttachableInfoHolder::Reattach() {
  if (Attached()) AllignToCell();
}

void TAttachableInfoHolder::TextToCell() {
  if (!Attached() || FBlockTextToCell) return;
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(FOwner))
    text = combo->currentText();
  else
    text = FOwner->property("text").toString();
  if (OnSetEditText)
    OnSetEditText(this, FCol, FRow, text);
  else if (auto* sg = dynamic_cast<TStringGrid*>(FGrid))
    sg->SetCells(FCol, FRow, text);
  else if (auto* sel = dynamic_cast<TSelectionDrawGrid*>(FGrid))
    sel->SetCells(FCol, FRow, text);
}

void TAttachableInfoHolder::Detach(bool doTextToCell) {
  // Hiding a focused control moves the focus away, and leaving the control detaches it: that
  // inner detach must not write back (or skip the write-back) in place of this one.
  if (!Attached() || FDetaching) return;
  FDetaching = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FDetaching};
  FOwner->hide();
  // Has to run before FGrid is cleared, since TextToCell does nothing once detached.
  if (doTextToCell) TextToCell();
  FCol = -1;
  FRow = -1;
  FGrid = nullptr;
}

TAttachableComboBox::TAttachableComboBox(QWidget* owner)
    : QComboBox(owner), FAttachableInfoHolder(new TAttachableInfoHolder(this)) {
  // Connected first, so later handlers of the change see the cell already written.
  connect(this, &QComboBox::currentTextChanged, this, [this] { FAttachableInfoHolder->TextToCell(); });
}

TAttachableComboBox* TAttachableComboBox::CreateAssotiatedWith(TCustomDrawGrid* grid) {
  auto* c = new TAttachableComboBox(grid->parentWidget() ? grid->parentWidget() : grid);
  c->hide();
  return c;
}

void TAttachableComboBox::SetText(const QString& text) {
  // A text missing from a fixed list gives index -1, which leaves no item selected.
  if (!isEditable())
    setCurrentIndex(findText(text, Qt::MatchExactly));
  else
    setEditText(text);
}

void TAttachableComboBox::focusOutEvent(QFocusEvent* e) {
  // Opening the drop-down list moves the focus to the list without leaving the combo.
  if (e->reason() != Qt::PopupFocusReason) FAttachableInfoHolder->Detach(FTextToCellOnDetach);
  QComboBox::focusOutEvent(e);
}

TAttachableSpinEdit::TAttachableSpinEdit(QWidget* owner)
    : TVelmSpinEdit(owner), FAttachableInfoHolder(new TAttachableInfoHolder(this)) {
  // The write-back occupies OnChange, so assigning another handler there would end it.
  OnChange = [this](QObject*) { FAttachableInfoHolder->TextToCell(); };
}

TAttachableSpinEdit* TAttachableSpinEdit::CreateAssotiatedWith(TCustomDrawGrid* grid) {
  auto* e = new TAttachableSpinEdit(grid->parentWidget() ? grid->parentWidget() : grid);
  e->hide();
  return e;
}

void TAttachableSpinEdit::SetText(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  // Blanks around the number are accepted; "1.5" or a number beyond int changes nothing.
  if (ok) SetValue(v);
}

}  // namespace VelmGrid
