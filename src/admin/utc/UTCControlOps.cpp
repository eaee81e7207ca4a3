// The wrappers' value operations on radio buttons, combo and list boxes, tabs, named children and
// tree paths, and their operations on the tree grid.
#include "utc/UTCWrapper.h"

#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>

#include <stdexcept>

using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;

namespace {

// Blanks around the word are ignored and its case does not matter. Other text must read as a
// number, where zero is false and the rest true: "-1" gives true, "0.0" gives false. Empty text is
// neither and throws, so a caller has to expect std::invalid_argument.
bool ToBoolean(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) throw std::invalid_argument("'" + text.toStdString() + "' is not a valid boolean value");
  return v != 0;
}

// The column at a position of the column list, when it is shown.
TVedavoGridColumn* ShownColumn(TVedavoGrid* grid, int col) {
  // col counts through the whole column list, hidden columns included, so it is not the place on
  // screen. Calls that move the current cell need VisibleIndex() instead.
  if (!grid || col < 0 || col >= grid->Columns()->Count()) return nullptr;
  TVedavoGridColumn* c = grid->Columns()->AllItems(col);
  return c && c->Visible() ? c : nullptr;
}

bool InDataRows(TVedavoGrid* grid, int row) { return row >= 0 && row < grid->DataRowCount(); }

}  // namespace

int TUTCGenericWrapper::ChangeTab(QTabBar* tabs, int index) {
  if (!tabs || index < 0 || index >= tabs->count()) return -1;
  tabs->setCurrentIndex(index);
  // The index is read back because a handler of the tab change may have moved the bar elsewhere.
  return tabs->currentIndex() == index ? 0 : -1;
}

int TUTCGenericWrapper::SelectRadioButton(QRadioButton* button) {
  if (!button || !button->isEnabled()) return -1;
  // click() runs the clicked handlers as a user's press would, which setChecked() would not. A
  // button that is already on is left alone, so its handlers do not run again.
  if (!button->isChecked()) button->click();
  return button->isChecked() ? 0 : -1;
}

int TUTCGenericWrapper::SelectComboItem(QComboBox* combo, int index) {
  if (!combo || index < 0 || index >= combo->count()) return -1;
  combo->setCurrentIndex(index);
  // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted by hand
  // for the handlers bound to it. It goes out even when the index was already current.
  emit combo->activated(index);
  return combo->currentIndex() == index ? 0 : -1;
}

// Toggles whatever state the box has; true means that the click was delivered, not that the box is
// now checked. The overload with a state reports the outcome.
bool TUTCGenericWrapper::CheckBox(QCheckBox* box) {
  if (!box || !box->isEnabled()) return false;
  box->click();
  return true;
}

int TUTCGenericWrapper::CheckBox(QCheckBox* box, bool state) {
  if (!box || !box->isEnabled()) return -1;
  if (box->isChecked() != state) box->click();
  return box->isChecked() == state ? 0 : -1;
}

bool TUTCGenericWrapper::SelectListBox(QListWidget* list) {
  if (!list) return false;
  list->setFocus();
  // MatchFixedString compares the whole text without regard to case, and the first of several
  // equal items is taken.
  const QList<QListWidgetItem*> found = list->findItems(P2(), Qt::MatchFixedString);
  if (found.isEmpty()) return false;
  QListWidgetItem* item = found.first();
  list->setCurrentItem(item);
  item->setSelected(true);
  // Setting the current item does not emit itemClicked, so handlers that wait for a click are
  // reached this way.
  emit list->itemClicked(item);
  list->viewport()->update();
  return true;
}

bool TUTCGenericWrapper::UTCSetChildControl(QWidget* container, const QString& name, const QString& value) {
  if (!container) return true;
  for (QObject* o : container->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child) continue;
    // Descendants are visited before the child's own name is compared, so a deeper widget with the
    // same name is set as well.
    if (!child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) UTCSetChildControl(child, name, value);
    if (child->objectName() != name) continue;
    if (auto* box = qobject_cast<QCheckBox*>(child)) {
      // The conversion comes before the box is touched: a text that is no boolean throws and
      // leaves the state as it was.
      const bool state = ToBoolean(value);
      box->setChecked(state);
      return box->isChecked() == state;
    }
    // A widget with the right name that is neither a check box nor a line edit is passed over, and
    // the search goes on with its siblings.
    if (auto* edit = qobject_cast<QLineEdit*>(child)) {
      edit->setText(value);
      // A maximum length or an input mask can alter the text, so the result compares what the edit
      // really holds.
      return edit->text() == value;
    }
  }
  return true;
}

// Blanks separate items just as the delimiter does, unless they are quoted. With ',' and '"', the
// text a b,"c,""d" gives three items: a, b and c,"d. An opening quote without a closing one takes
// the rest of the text, and empty text gives an empty list.
QStringList TUTCGenericWrapper::SplitDelimitedText(const QString& text, QChar delimiter, QChar quote) {
  QStringList out;
  const auto blank = [](QChar c) { return c != QChar(0) && c <= QLatin1Char(' '); };
  const qsizetype n = text.size();
  qsizetype p = 0;
  while (p < n && blank(text[p])) ++p;
  while (p < n) {
    QString name;
    if (text[p] == quote) {
      // Up to the closing quote; a doubled quote stands for itself.
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            name += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        name += text[p++];
      }
    } else {
      const qsizetype start = p;
      while (p < n && text[p] > QLatin1Char(' ') && text[p] != delimiter) ++p;
      name = text.mid(start, p - start);
    }
    out << name;
    while (p < n && blank(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      // A delimiter as the very last character adds an empty item, so "a," gives "a" and "". An
      // empty item in the middle needs no such care: in "a,,b" the next round starts on the second
      // comma and reads an empty name.
      if (p + 1 == n) out << QString();
      do {
        ++p;
      } while (p < n && blank(text[p]));
    }
  }
  return out;
}

bool TUTCGenericWrapper::SelectNodeByPath(QTreeWidget* tree, QChar delimiter, QChar quote, const QString& path) {
  if (!tree) return false;
  QString p = path;
  // Without this, "/a/b" would begin with an empty name and look for a top-level node without
  // text.
  if (p.startsWith(delimiter)) p.remove(0, 1);
  // A node name that holds a blank must be quoted in the path, otherwise New York is read as two
  // levels.
  const QStringList names = SplitDelimitedText(p, delimiter, quote);
  QTreeWidgetItem* node = nullptr;
  for (const QString& name : names) {
    QTreeWidgetItem* next = nullptr;
    const int count = node ? node->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count && !next; ++i) {
      QTreeWidgetItem* candidate = node ? node->child(i) : tree->topLevelItem(i);
      // Names match exactly, case included, and the first match on a level is final: the children
      // of a later sibling with the same name are not tried.
      if (candidate->text(0) == name) next = candidate;
    }
    if (!next) return false;
    node = next;
  }
  // An empty path yields no names and ends here.
  if (!node) return false;
  node->setExpanded(true);
  tree->setCurrentItem(node);
  node->setSelected(true);
  return tree->currentItem() == node && node->isSelected();
}

// ---- tree grid ---------------------------------------------------------------------------------

int TUTCGenericWrapper::PvGridGetColIndex(TVedavoGrid* grid, const QString& caption) {
  if (!grid) return -1;
  // The result counts hidden columns too, which is the numbering ShownColumn expects.
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->AllItems(i)->HeaderCaption() == caption) return i;
  return -1;
}

QString TUTCGenericWrapper::PvGridGetText(TVedavoGrid* grid, int col, int row) {
  TVedavoGridColumn* c = ShownColumn(grid, col);
  // A hidden column or a row out of range gives the same empty text as an empty cell.
  if (!c || !InDataRows(grid, row)) return QString();
  return grid->MediatorGetCellValue(c->Tag(), grid->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay)
      .toString();
}

void TUTCGenericWrapper::PvGridSetText(TVedavoGrid* grid, int col, int row, const QString& text) {
  TVedavoGridColumn* c = ShownColumn(grid, col);
  if (!c || !InDataRows(grid, row) || !grid->Mediator()) return;
  const VelmGrid::TRowData data = grid->GetRowData(row);
  QWidget* editor = c->EditorControl();
  // The mediator is given the cell's editor before the value is written. The text itself then goes
  // straight to MediatorSetCellValue, not through the editor as in PvGridSetCustomText.
  grid->Mediator()->SetCellEditControl(grid, c->Tag(), data, c->EditType(), editor);
  grid->MediatorSetCellValue(c->Tag(), data, text);
  grid->viewport()->update();
}

void TUTCGenericWrapper::PvGridSafeSetText(TVedavoGrid* grid, int col, int row, const QString& text) {
  // The comparison uses the display text, so a cell that already shows this text causes no write.
  if (PvGridGetText(grid, col, row) != text) PvGridSetText(grid, col, row, text);
}

void TUTCGenericWrapper::PvGridSetCustomText(TVedavoGrid* grid, int col, int row, const QString& text) {
  TVedavoGridColumn* c = ShownColumn(grid, col);
  if (!c || !InDataRows(grid, row) || !grid->Mediator()) return;
  QWidget* editor = c->EditorControl();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (combo->isEditable()) combo->setEditText(text);
    else combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    edit->setText(text);
  } else if (auto* spin = qobject_cast<VelmGrid::TCustomVelmSpinEdit*>(editor)) {
    spin->SetValue(TUTCGenericWrapper::ToInteger(text));
  } else if (auto* ip = qobject_cast<VelmGrid::TCustomVelmIPAddress*>(editor)) {
    ip->SetText(text);
  } else {
    return;
  }
  const VelmGrid::TRowData data = grid->GetRowData(row);
  grid->Mediator()->SetCellEditControl(grid, c->Tag(), data, c->EditType(), editor);
  // This call receives the editor but no text, so the editor must have been filled by the branches
  // above.
  grid->Mediator()->SetCustomEditorCellValue(grid, editor, c->Tag(), data);
  grid->viewport()->update();
}

int TUTCGenericWrapper::PvGridFindRow(TVedavoGrid* grid, int col, const QString& text) {
  if (!grid) return -1;
  // Focus moves before the column is checked, so the grid may take it even when the search fails.
  if (grid->CanFocus()) grid->setFocus();
  TVedavoGridColumn* c = ShownColumn(grid, col);
  if (!c || grid->DataRowCount() == 0) return -1;
  for (int row = 0; row < grid->DataRowCount(); ++row) {
    if (PvGridGetText(grid, col, row) != text) continue;
    grid->SetSelectionAndCurrentCell(c->VisibleIndex(), row);
    // Returns the row the grid reports after the move, not the loop's own counter.
    return grid->DataRow();
  }
  return -1;
}

bool TUTCGenericWrapper::DoPvTableFind(TVedavoGrid* grid, const QStringList& columnNames) {
  // The place of the name in columnNames is used directly as the column position, so that list
  // must follow the order of the grid's columns, hidden ones included.
  const int col = int(columnNames.indexOf(P2()));
  if (col < 0) return false;
  return PvGridFindRow(grid, col, P3()) >= 0;
}

bool TUTCGenericWrapper::DoPvTableSet(TVedavoGrid* grid, const QStringList& columnNames) {
  const int col = int(columnNames.indexOf(P2()));
  if (!grid || col < 0) return false;
  const int row = grid->DataRow();
  if (TVedavoGridColumn* c = ShownColumn(grid, col)) {
    // Moving the current cell notifies the grid's current-cell handler.
    if (InDataRows(grid, row)) grid->GoToDataCellAt(c->VisibleIndex(), row, false);
  }
  grid->CancelEdit();
  PvGridSetText(grid, col, row, P3());
  // True says that the column name was known; PvGridSetText makes its own checks and reports
  // nothing back.
  return true;
}

bool TUTCGenericWrapper::FindInVedavoGrid(TVedavoGrid* grid) {
  if (!grid) return false;
  // The column is found by its persistent tag and its visibility is not checked, so a hidden
  // column can be searched here, unlike in PvGridFindRow.
  TVedavoGridColumn* c = grid->Columns()->FindByPersistentTag(P2());
  if (!c) return false;
  const QString wanted = P3();
  bool found = false;
  for (int row = 0; row < grid->DataRowCount(); ++row) {
    const QString value =
        grid->MediatorGetCellValue(c->Tag(), grid->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay)
            .toString();
    if (QString::localeAwareCompare(value, wanted) != 0) continue;
    // The loop does not stop at a match: with matches in rows 2 and 5 both get selected in turn,
    // and row 5 is the last.
    grid->SetSelectionAndCurrentCell(0, row);
    found = true;
  }
  return found;
}
