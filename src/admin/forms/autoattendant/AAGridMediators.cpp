/*
 * Lets grids show and edit the lists of an auto attendant's script in place, with no copy in
 * between. A row handle is turned back into a list index and checked against the current count
 * before an item is read, so a handle past the end gives an empty value or is ignored. For cells
 * with an editor of their own, SetCellEditType picks the kind, SetCellEditControl supplies the
 * shared widget, and the two custom editor methods carry the value into the widget and back to the
 * list. Stored changes end in Changed(), which tells the owner through OnChange.
 */
#include "AAGridMediators.h"

#include "frmAAEditU.h"
#include "frmAAPropertiesU.h"

#include "core/MessageDlg.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/MessageBus.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <iterator>

using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;

// ---- grid helpers --------------------------------------------------------------------------

TVedavoGrid* AA_MakeGrid(QWidget* parent, const char* name, std::initializer_list<TAAGridColumn> columns) {
  auto* g = new TVedavoGrid(parent);
  g->setObjectName(QLatin1String(name));
  g->SetColumnsCount(int(columns.size()));
  int i = 0;
  // Two passes: every column first moves to a tag of 100 or more, so that giving column 0 the tag
  // 1 cannot meet another column still holding 1. This relies on the final tags being below 100.
  for (const TAAGridColumn& c : columns) g->Columns()->AllItems(i++)->SetTag(100 + c.Tag);  // no clash while retagging
  i = 0;
  for (const TAAGridColumn& c : columns) {
    VelmGrid::TVedavoGridColumn* col = g->Columns()->AllItems(i++);
    col->SetTag(c.Tag);
    col->SetHeaderCaption(QLatin1String(c.Caption));
    col->SetWidth(c.Width);
    col->SetEditType(c.EditType);
    if (c.PersistentTag) col->PersistentTag = QLatin1String(c.PersistentTag);
  }
  g->SetOptionOn(VelmGrid::pvgEditing, true);
  g->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  g->setContextMenuPolicy(Qt::ActionsContextMenu);
  return g;
}

void AA_EndGridEditing(TVedavoGrid* grid) {
  // Accepts a null grid and does nothing when no editor is open, so callers need not test first.
  if (grid && grid->EditorMode()) grid->SetEditorMode(false);
}

int AA_GridCurrentIndex(const TVedavoGrid* grid) {
  // The current row's data is asked for only when there is a current data row; an empty grid gives
  // -1 at once.
  if (!grid || grid->DataRowCount() == 0 || grid->DataRow() < 0) return -1;
  return TAAListMediator::IndexOf(grid->CurrentRowData());
}

void AA_GridGoTo(TVedavoGrid* grid, int colTag, int index) {
  // The -1 of AA_GridCurrentIndex can be passed straight on and moves nothing. The upper end is
  // not checked here, so the index must lie within the list.
  if (index < 0) return;
  grid->GoToDataCell(colTag, TAAListMediator::RowOf(index), false);
}

void AA_GridRefresh(TVedavoGrid* grid) {
  // The row count comes first, so that the current cell is read again against the new number of
  // rows and the repaint shows both.
  grid->UpdateRowCount();
  grid->RefreshCurrentCellInfo();
  grid->viewport()->update();
}

void AA_SelectComboItem(QComboBox* combo, const QString& text) {
  // An absent text makes findText return -1, which also clears the selection. Empty text is not
  // searched for, so it can never select an item that happens to be blank.
  combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly));
}

QString AA_ComboChosenText(const QComboBox* combo) {
  return combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
}

void AA_StoreComboChoiceInGrid(TVedavoGrid* grid, QComboBox* combo) {
  // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so filling or
  // preselecting the combo stores nothing. The grid is the context object, which ends the
  // connection when the grid is destroyed.
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), grid, [grid, combo] {
    VelmGrid::TVedavoGridColumn* c = grid->CurrentColumn();
    // The combo can be hidden while another editor serves the cell. A choice counts only while the
    // grid is editing and shows this combo; the current column and row then tell which cell it
    // belongs to.
    if (!grid->EditorMode() || !c || !grid->Mediator() || !combo->isVisible()) return;
    grid->Mediator()->SetCustomEditorCellValue(grid, combo, c->Tag(), grid->CurrentRowData());
    grid->viewport()->update();
  });
}

// ---- variables -----------------------------------------------------------------------------

TAAVariable* TAAVarsMediator::Var(TRowData row) const {
  // The pointer leads into the list itself, so fetch it again after variables were added or
  // removed.
  return Valid(row) ? &AVars->Items[size_t(IndexOf(row))] : nullptr;
}

QVariant TAAVarsMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  const TAAVariable* v = Var(row);
  if (!v) return QString();
  switch (colTag) {
    case colVarName: return v->Name;
    case colVarType:
      // A type outside the name table shows as an empty cell instead of reading past the array.
      return v->VarType >= 0 && v->VarType < int(std::size(constVarTypeNames)) ? QLatin1String(constVarTypeNames[v->VarType])
                                                                                 : QString();
    case colVarValue: return v->Value;
    case colVarCADKey: return v->CADKey;
    case colVarComment: return v->Comment;
    default: return QString();
  }
}

void TAAVarsMediator::SetCellValue(TVedavoGrid* grid, int colTag, TRowData row, const QVariant& value) {
  TAAVariable* v = Var(row);
  if (!v) return;
  const QString text = value.toString();
  switch (colTag) {
    case colVarName: {
      if (text == v->Name) return;
      // Renamed with its references once the grid is done with the cell.
      const QString old = v->Name;
      // The queued call can run after the grid is gone, hence the QPointer. The variable is passed
      // on by its old name, not by pointer, because the list may have changed by then. The
      // mediator is captured as a plain pointer and must still exist when the call runs.
      QPointer<TVedavoGrid> g(grid);
      QMetaObject::invokeMethod(
          AContext ? AContext : grid, [this, g, old, text] { ChangeVarName(old, text, g); }, Qt::QueuedConnection);
      // Leaves without Changed(): nothing is stored yet, and ChangeVarName reports the change
      // itself once the rename succeeds.
      return;
    }
    case colVarType: ChangeVarType(*v, text); break;
    case colVarValue: v->Value = text; break;
    case colVarCADKey: v->CADKey = text; break;
    case colVarComment: v->Comment = text; break;
    default: return;
  }
  Changed();
}

void TAAVarsMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData, TEditType& editType) {
  // The edit type stays as the column defines it; the call only serves as the moment to refill the
  // type combo.
  if (colTag == colVarType && ACombo) FillVarTypeCombo(*ACombo);
  (void)editType;
}

int TAAVarsMediator::GetVarTypeFromName(const QString& name) {
  // The position in the name table is the type's value. The comparison is exact, case included,
  // and a text that matches no name falls back to VAR_NUMBER.
  for (int t = 0; t < int(std::size(constVarTypeNames)); ++t)
    if (name == QLatin1String(constVarTypeNames[t])) return t;
  return VAR_NUMBER;
}

void TAAVarsMediator::FillVarTypeCombo(QComboBox& combo) {
  // Clearing and refilling would otherwise emit index changes as if something had been chosen.
  // Items are added in table order, so an item's index equals its type value.
  const QSignalBlocker block(&combo);
  combo.clear();
  for (int t = 0; t < int(std::size(constVarTypeNames)); ++t)
    combo.addItem(AA_TreeImage(AA_GetVarImgIndexByType(t)), QLatin1String(constVarTypeNames[t]));
}

void TAAVarsMediator::ChangeVarType(TAAVariable& var, const QString& typeName) {
  // Does not call Changed(): SetCellValue does so after its switch, and any other caller has to
  // report the change itself. The tree, where there is one, gets the new picture on each node
  // whose name matches without regard to case.
  var.VarType = TAAVarType(GetVarTypeFromName(typeName));
  if (!ATreeView) return;
  for (int i = 0; i < ATreeView->childCount(); ++i)
    if (ATreeView->child(i)->text(0).compare(var.Name, Qt::CaseInsensitive) == 0)
      AA_SetTreeImage(ATreeView->child(i), AA_GetVarImgIndexByType(var.VarType));
}

bool TAAVarsMediator::ChangeVarName(const QString& oldName, const QString& newName, TVedavoGrid* grid) {
  // An old name that is no longer in the list ends the call with no message and no refresh. This
  // can happen because the typed rename arrives through the queue.
  TAAVariable* v = AVars ? AVars->GetVarByName(oldName) : nullptr;
  if (!v) return false;
  bool renamed = false;
  if (newName.trimmed().isEmpty()) {
    ShowErrorDlg(QStringLiteral("Variable name cannot be empty."));
  } else if (RenameVar) {
    // When set, the callback takes over the whole rename, including the conflict check and any
    // message, and the mediator only uses its result.
    renamed = RenameVar(oldName, newName);
  } else if (ADialogs && ADialogs->IsNameConflict(newName, v, *AVars)) {
    ShowErrorDlg(QStringLiteral("Variable name \"%1\" conflicts with a dialog or another variable").arg(newName));
  } else {
    // This branch changes the variable and its tree node only; references elsewhere in the script
    // are updated only by a RenameVar callback.
    v->Name = newName;
    if (ATreeView)
      for (int i = 0; i < ATreeView->childCount(); ++i)
        if (ATreeView->child(i)->text(0) == oldName) ATreeView->child(i)->setText(0, newName);
    renamed = true;
  }
  if (grid) {
    // The new name may belong at another place in a sorted grid, so the sort runs before the
    // refresh. A refused name needs only the refresh, which brings the old name back into the
    // cell.
    if (renamed && grid->IsSorted()) grid->Sort();
    AA_GridRefresh(grid);
  }
  if (renamed) {
    Changed();
  } else if (AMainForm && grid) {
    // The editor puts the cell back into editing.
    qtvcl::MessageBus::Post(AMainForm, VELM_AA_GRID_REPOSITION, grid->Col(), grid->DataRow());
  }
  return renamed;
}

// ---- actions -------------------------------------------------------------------------------

TActionMediator::TActionMediator(const TProjectProperties* properties)
    : ProjectProperties(properties), FFakeTransferAction(std::make_unique<TDialogAction>(100, properties)) {
  // This action belongs to the mediator and is kept apart from the dialog's own list.
  FFakeTransferAction->Action = atTransferToOp;
}

bool TActionMediator::IsFakeRow(TRowData row) const {
  // The attendant row sits one past the last action: with 3 actions, indices 0 to 2 are actions
  // and 3 is this row. With no actions it is index 0.
  return Actions && ShowFakeTransferAction && row && IndexOf(row) == Count();
}

TDialogAction* TActionMediator::Action(TRowData row) const {
  // Asked first because Valid() compares with Count(), which leaves the attendant row out and
  // would refuse its index.
  if (IsFakeRow(row)) return FFakeTransferAction.get();
  return Valid(row) ? Actions->GetItemByIndex(IndexOf(row)) : nullptr;
}

int TActionMediator::GetRootChildrenCount(TVedavoGrid*) {
  // Without a dialog there are no rows at all, not even the attendant row.
  if (!Actions) return 0;
  return Count() + (ShowFakeTransferAction ? 1 : 0);
}

QVariant TActionMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  if (IsFakeRow(row)) {
    // The attendant row's digit comes from OpDigit, not from the Choice of its action.
    if (colTag == colInput) return OpDigit;
    return colTag == colAction ? QStringLiteral("Transfer to Attendant at Any Time") : QString();
  }
  const TDialogAction* a = Action(row);
  if (!a) return QString();
  if (colTag == colInput) return a->Choice;
  return colTag == colAction ? a->FormattedAction() : QString();
}

void TActionMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  // The attendant row cannot be edited in the grid, whichever the column.
  if (IsFakeRow(row)) {
    editType = TEditType::etNone;
    return;
  }
  const TDialogAction* a = Action(row);
  // The end of prompt choice is fixed, so its input cell gets no editor. Other cells keep the edit
  // type the grid passed in.
  if (colTag == colInput && (!a || a->Choice == QLatin1String(kOnEndOfPrompt))) editType = TEditType::etNone;
}

void TActionMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData row, TEditType, QWidget*& editControl) {
  if (colTag == colInput && AComboControl && Action(row)) editControl = AComboControl;
}

void TActionMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row,
                                               QWidget*& controlToSetFocus) {
  auto* combo = qobject_cast<QComboBox*>(editor);
  const TDialogAction* a = Action(row);
  if (!combo || colTag != colInput || !a || IsFakeRow(row)) return;
  // The combo is refilled for each cell; blocking its signals keeps this from looking like a
  // choice by the user.
  const QSignalBlocker block(combo);
  combo->clear();
  if (AInputType == itVarInput) {
    for (const char* e : constInputComboVarEntriesStr) combo->addItem(QLatin1String(e));
  } else {
    for (const char* e : constInputComboEntriesStr) combo->addItem(QLatin1String(e));
  }
  // A typed choice that is none of the entries is offered first.
  if (combo->findText(a->Choice, Qt::MatchExactly) < 0 && !a->Choice.trimmed().isEmpty()) combo->insertItem(0, a->Choice);
  // A choice that was not among the entries now stands at index 0 and is found there. A blank
  // choice with no matching entry gives -1, so nothing is selected.
  combo->setCurrentIndex(combo->findText(a->Choice, Qt::MatchExactly));
  if (combo->isEditable()) {
    // Set after the index, because selecting an item overwrites the edit text. The text is
    // selected so that typing replaces it.
    combo->setEditText(a->Choice);
    combo->lineEdit()->selectAll();
  }
  controlToSetFocus = combo;
}

void TActionMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  auto* combo = qobject_cast<QComboBox*>(editor);
  TDialogAction* a = Action(row);
  if (!combo || colTag != colInput || !a || IsFakeRow(row)) return;
  // Takes the text and not the selected item, so a typed input that matches no entry is stored
  // too.
  const QString text = combo->currentText();
  // An unchanged cell stops here, before the form is marked as modified.
  if (text == a->Choice) return;
  a->Choice = text;
  if (ParentForm) ParentForm->SetModified(true);
  Changed();
}

void TActionMediator::DoEditing(TVedavoGrid*, int, TRowData row) {
  // The attendant row hands over the mediator's own action and a row without an action hands over
  // null, so EditAction receives both.
  if (ParentForm) ParentForm->EditAction(Action(row));
}

int TActionMediator::CompareRows(TVedavoGrid*, const VelmGrid::TSortingColumnsList&, TRowData row1, TRowData row2) {
  // The requested sorting columns are ignored; the order follows the actions' Row numbers. Rows 2
  // and 5 give -3, so 2 comes first, and the attendant row with its 100 comes after both.
  const TDialogAction* a = Action(row1);
  const TDialogAction* b = Action(row2);
  return (a ? a->Row : 0) - (b ? b->Row : 0);
}

// ---- attached fields -----------------------------------------------------------------------

namespace {
// The grid's columns must be created with these tags, since every method below tells the cells
// apart by them.
enum { colFieldKey = 0, colFieldIsVar = 1, colFieldValue = 2 };
}

QVariant TAttachedFieldsMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  if (!Valid(row)) return QString();
  const TAttField& f = AFields->Items[size_t(IndexOf(row))];
  switch (colTag) {
    case colFieldKey: return f.Key;
    case colFieldIsVar: return f.IsVar;
    case colFieldValue: return f.Value;
    default: return QString();
  }
}

void TAttachedFieldsMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  if (!Valid(row)) return;
  TAttField& f = AFields->Items[size_t(IndexOf(row))];
  switch (colTag) {
    case colFieldKey: f.Key = value.toString(); break;
    // Changing the flag keeps the value already there; it decides which editor the value cell gets
    // the next time it is edited.
    case colFieldIsVar: f.IsVar = value.toBool(); break;
    case colFieldValue: f.Value = value.toString(); break;
    default: return;
  }
  Changed();
}

void TAttachedFieldsMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  if (colTag == colFieldValue && Valid(row))
    editType = AFields->Items[size_t(IndexOf(row))].IsVar ? TEditType::etCustom : TEditType::etCustomEdit;
}

void TAttachedFieldsMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData row, TEditType editType,
                                                 QWidget*& editControl) {
  if (colTag == colFieldKey) editControl = AEdit;
  // Must agree with SetCellEditType: etCustom stands for the combo of a variable row, any other
  // type for the line edit.
  if (colTag == colFieldValue && Valid(row)) editControl = editType == TEditType::etCustom ? static_cast<QWidget*>(ACombo) : AEdit;
}

void TAttachedFieldsMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row,
                                                       QWidget*&) {
  // Only the combo is preselected here. A stored name missing from its items leaves the combo
  // without a selection.
  if (editor == ACombo && colTag == colFieldValue && Valid(row))
    AA_SelectComboItem(ACombo, AFields->Items[size_t(IndexOf(row))].Value);
}

void TAttachedFieldsMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  if (editor != ACombo || colTag != colFieldValue || !Valid(row)) return;
  // No selection means no choice was made, so the stored value stays. A name that is missing from
  // the combo thus survives opening and closing the cell.
  if (ACombo->currentIndex() < 0) return;
  AFields->Items[size_t(IndexOf(row))].Value = AA_ComboChosenText(ACombo);
  Changed();
}

// ---- web request ---------------------------------------------------------------------------

TAAWebRequest* TWRequestMediator::Request(TRowData row) const {
  // Points into the vector; adding or removing requests can move or destroy the element, so do not
  // keep it across such a change.
  return Valid(row) ? &(*ARequests)[size_t(IndexOf(row))] : nullptr;
}

QVariant TWRequestMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  const TAAWebRequest* r = Request(row);
  if (!r) return QString();
  switch (colTag) {
    case colReqParameter: return r->Parameter;
    case colReqVar: return r->IsVar;
    case colReqValue: return r->Value;
    default: return QString();
  }
}

void TWRequestMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  TAAWebRequest* r = Request(row);
  if (!r) return;
  switch (colTag) {
    case colReqParameter: r->Parameter = value.toString(); break;
    case colReqVar: r->IsVar = value.toBool(); break;
    case colReqValue: r->Value = value.toString(); break;
    default: return;
  }
  Changed();
}

void TWRequestMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  // The row's own flag picks the editor: the combo for a variable, the line edit for typed text.
  // SetCellEditControl then reads this edit type back.
  if (colTag == colReqValue)
    if (const TAAWebRequest* r = Request(row)) editType = r->IsVar ? TEditType::etCustom : TEditType::etCustomEdit;
}

void TWRequestMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData row, TEditType editType,
                                           QWidget*& editControl) {
  if (colTag == colReqParameter) editControl = AEditControl;
  if (colTag == colReqValue && Request(row))
    editControl = editType == TEditType::etCustom ? static_cast<QWidget*>(AComboControl) : AEditControl;
}

void TWRequestMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row, QWidget*&) {
  if (editor == AComboControl && colTag == colReqValue)
    if (const TAAWebRequest* r = Request(row)) AA_SelectComboItem(AComboControl, r->Value);
}

void TWRequestMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  TAAWebRequest* r = Request(row);
  if (editor != AComboControl || colTag != colReqValue || !r) return;
  const QString chosen = AA_ComboChosenText(AComboControl);
  // Choosing the value the row already has is not a change and is not reported.
  if (chosen == r->Value) return;
  r->Value = chosen;
  Changed();
}

QVariant TWResponseMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  if (!Valid(row)) return QString();
  const TAAWebResponse& r = (*AResponses)[size_t(IndexOf(row))];
  // A column tag that is neither of the two gives an empty cell.
  return colTag == colResVar ? r.Variable : colTag == colResValue ? r.Value : QString();
}

void TWResponseMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  if (!Valid(row)) return;
  TAAWebResponse& r = (*AResponses)[size_t(IndexOf(row))];
  if (colTag == colResVar)
    r.Variable = value.toString();
  else if (colTag == colResValue)
    r.Value = value.toString();
  else
    return;
  Changed();
}

void TWResponseMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData, TEditType& editType) {
  // Response rows have no variable flag, since the value is always a chosen variable; the combo
  // therefore serves every row.
  if (colTag == colResValue) editType = TEditType::etCustom;
}

void TWResponseMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) {
  if (colTag == colResValue) editControl = AComboControl;
}

void TWResponseMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row, QWidget*&) {
  if (editor == AComboControl && colTag == colResValue && Valid(row))
    AA_SelectComboItem(AComboControl, (*AResponses)[size_t(IndexOf(row))].Value);
}

void TWResponseMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  if (editor != AComboControl || colTag != colResValue || !Valid(row)) return;
  TAAWebResponse& r = (*AResponses)[size_t(IndexOf(row))];
  const QString chosen = AA_ComboChosenText(AComboControl);
  if (chosen == r.Value) return;
  r.Value = chosen;
  Changed();
}

// ---- assignments ---------------------------------------------------------------------------

TAAWebRequest* TAssignActionMediator::Assign(TRowData row) const {
  // Assignments use the web request record: Parameter holds the name of the variable assigned to,
  // IsVar and Value what it receives.
  return Valid(row) ? &(*AAssigns)[size_t(IndexOf(row))] : nullptr;
}

QVariant TAssignActionMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  const TAAWebRequest* a = Assign(row);
  if (!a) return QString();
  switch (colTag) {
    case 0: return a->Parameter;
    case 1: return a->IsVar;
    case 2: return a->Value;
    default: return QString();
  }
}

void TAssignActionMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  TAAWebRequest* a = Assign(row);
  if (!a) return;
  switch (colTag) {
    case 0: a->Parameter = value.toString(); break;
    case 1: a->IsVar = value.toBool(); break;
    case 2: a->Value = value.toString(); break;
    default: return;
  }
  Changed();
}

void TAssignActionMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  if (colTag == 2)
    if (const TAAWebRequest* a = Assign(row)) editType = a->IsVar ? TEditType::etCustom : TEditType::etCustomEdit;
}

void TAssignActionMediator::Fill(const QStringList& names) {
  // One combo serves two columns with different lists, so its items are replaced for each edit,
  // with signals blocked meanwhile. Without the Image callback the items get an empty icon.
  const QSignalBlocker block(AComboControl);
  AComboControl->clear();
  for (const QString& name : names) AComboControl->addItem(Image ? Image(name) : QIcon(), name);
}

void TAssignActionMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData row, TEditType editType,
                                               QWidget*& editControl) {
  const TAAWebRequest* a = Assign(row);
  if (!a) return;
  if (colTag == 0) {
    // The list is built when the editor is requested, so it follows the current variables. Without
    // the callback the combo is empty.
    Fill(ParameterChoices ? ParameterChoices() : QStringList());
    editControl = AComboControl;
  } else if (colTag == 2 && editType == TEditType::etCustom) {
    // A variable is never assigned from itself: the lists leave it out.
    Fill(ValueChoices ? ValueChoices(a->Parameter) : QStringList());
    editControl = AComboControl;
  } else if (colTag == 2) {
    editControl = AEditControl;
  }
}

void TAssignActionMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row,
                                                     QWidget*&) {
  const TAAWebRequest* a = Assign(row);
  if (editor != AComboControl || !a) return;
  // Relies on SetCellEditControl having filled the combo for this same column; with the other
  // column's list the stored name might not be found.
  if (colTag == 0) AA_SelectComboItem(AComboControl, a->Parameter);
  if (colTag == 2) AA_SelectComboItem(AComboControl, a->Value);
}

void TAssignActionMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  TAAWebRequest* a = Assign(row);
  if (editor != AComboControl || !a) return;
  const QString chosen = AA_ComboChosenText(AComboControl);
  if (colTag == 0) {
    if (chosen == a->Parameter) return;
    // For example, a row assigns "X" to "Y" and its parameter is changed to "X". If
    // ValueChoices("X") does not list "X", the value is emptied and has to be chosen again. A
    // typed value, with IsVar false, is kept.
    a->Parameter = chosen;
    // A variable value the newly named variable does not take is dropped.
    if (a->IsVar && ValueChoices && !ValueChoices(chosen).contains(a->Value)) a->Value.clear();
  } else if (colTag == 2) {
    if (chosen == a->Value) return;
    a->Value = chosen;
  } else {
    // The other columns are not edited in the combo, so nothing is stored or reported for them.
    return;
  }
  Changed();
}

// ---- fax numbers ---------------------------------------------------------------------------

namespace {
enum { colSendToIsVar = 0, colSendToValue = 1 };
}

QVariant TSendToMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  if (!Valid(row)) return QString();
  const TFaxSendToRec& r = (*AAction)[size_t(IndexOf(row))];
  if (colTag == colSendToIsVar) return r.IsVar;
  return colTag == colSendToValue ? r.Value : QString();
}

void TSendToMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  if (!Valid(row)) return;
  TFaxSendToRec& r = (*AAction)[size_t(IndexOf(row))];
  if (colTag == colSendToIsVar)
    r.IsVar = value.toBool();
  else if (colTag == colSendToValue)
    r.Value = value.toString();
  else
    return;
  Changed();
}

void TSendToMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  // A typed number uses the grid's default editor, so there is no line edit here and
  // SetCellEditControl supplies a widget only for the variable case.
  if (colTag == colSendToValue && Valid(row))
    editType = (*AAction)[size_t(IndexOf(row))].IsVar ? TEditType::etCustom : TEditType::etDefaultEdit;
}

void TSendToMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData row, TEditType editType,
                                         QWidget*& editControl) {
  if (colTag == colSendToValue && Valid(row) && editType == TEditType::etCustom) editControl = ACombo;
}

void TSendToMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row, QWidget*&) {
  if (editor == ACombo && colTag == colSendToValue && Valid(row))
    AA_SelectComboItem(ACombo, (*AAction)[size_t(IndexOf(row))].Value);
}

void TSendToMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  // With nothing selected in the combo the stored value is kept and no change is reported.
  if (editor != ACombo || colTag != colSendToValue || !Valid(row) || ACombo->currentIndex() < 0) return;
  TFaxSendToRec& r = (*AAction)[size_t(IndexOf(row))];
  r.Value = AA_ComboChosenText(ACombo);
  Changed();
}
