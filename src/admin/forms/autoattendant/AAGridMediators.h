// The grids of the auto-attendant editor's windows and the mediators that serve them: the
// variables grid, the attached fields, the web request's parameters and answers, and the fax
// numbers. Each mediator shows a list of the script model; a row's data is its position in the
// list, so rows stay valid while the list grows or shrinks.
#pragma once

#include "AAScriptModel.h"

#include "grid/VedavoGridMediator.h"

#include <QIcon>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QObject;
class QWidget;
class QTreeWidgetItem;
class TAAImageList;
namespace VelmGrid {
class TVedavoGrid;
}

// One column of an editor grid.
struct TAAGridColumn {
  int Tag;
  const char* Caption;
  VelmGrid::TEditType EditType;
  int Width;
  const char* PersistentTag = nullptr;
};

// An editing grid with the columns in that order; the grid's pop-up menu is its actions.
VelmGrid::TVedavoGrid* AA_MakeGrid(QWidget* parent, const char* name, std::initializer_list<TAAGridColumn> columns);
// Stores and closes a cell editor still open in the grid (a tool button or a pop-up menu leaves
// it open), before the rows are changed or the data is read.
void AA_EndGridEditing(VelmGrid::TVedavoGrid* grid);
// The position of the grid's current row in its list; -1 without one.
int AA_GridCurrentIndex(const VelmGrid::TVedavoGrid* grid);
// Makes the cell of that column tag and list position current.
void AA_GridGoTo(VelmGrid::TVedavoGrid* grid, int colTag, int index);
// Rows, values and editors changed: the grid reads them again.
void AA_GridRefresh(VelmGrid::TVedavoGrid* grid);

// A mediator over a list: row data is the position.
class TAAListMediator : public VelmGrid::TVedavoGridMediator {
public:
  static VelmGrid::TRowData RowOf(int index) { return IntToRowData(index, -1); }
  static int IndexOf(VelmGrid::TRowData row) { return row ? RowDataToInt(row, -1) : -1; }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override { return Count(); }
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = RowOf(childIndex);
  }
  // Called after each cell change the mediator stores.
  std::function<void()> OnChange;

protected:
  virtual int Count() const = 0;
  bool Valid(VelmGrid::TRowData row) const {
    const int i = IndexOf(row);
    return i >= 0 && i < Count();
  }
  void Changed() const {
    if (OnChange) OnChange();
  }
};

// The same without sort marks in the header.
class TAAUnsortedListMediator : public TAAListMediator {
public:
  int GetColumnSortMarkWidth(VelmGrid::TVedavoGrid*, VelmGrid::TVedavoGridColumn*) override { return 0; }
  void DrawColumnSortMark(VelmGrid::TVedavoGrid*, VelmGrid::TVedavoGridColumn*, const QRect&,
                          VelmGrid::TCellAttributes*) override {}
};

// Selects the combo's item of exactly that text (none when absent).
void AA_SelectComboItem(QComboBox* combo, const QString& text);
// The combo's selected item text; empty when none is selected.
QString AA_ComboChosenText(const QComboBox* combo);

// ---- variables -----------------------------------------------------------------------------

enum TAAVarsColumn { colVarName = 0, colVarType = 1, colVarValue = 2, colVarCADKey = 3, colVarComment = 4 };

class TAAVarsMediator : public TAAListMediator {
public:
  TAAVariableList* AVars = nullptr;
  const TDialogList* ADialogs = nullptr;
  // The type column's combo, refilled with the five type names when a type cell is edited.
  QComboBox* ACombo = nullptr;
  // The "Variables" node of the editor's tree (none outside the editor).
  QTreeWidgetItem* ATreeView = nullptr;
  // The editor form: told to put a refused name's cell back into editing.
  QWidget* AMainForm = nullptr;
  // Renames the variable and every reference to it; false when refused (with its message shown).
  // Without it the mediator checks the name against the dialogs and variables itself.
  std::function<bool(const QString& oldName, const QString& newName)> RenameVar;
  // A typed name is renamed once the grid is done with the cell, in this object's queue.
  QObject* AContext = nullptr;

  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;

  static int GetVarTypeFromName(const QString& name);
  // The five type names with their pictures.
  static void FillVarTypeCombo(QComboBox& combo);
  void ChangeVarType(TAAVariable& var, const QString& typeName);
  // Empty or conflicting names are refused with the message, and the cell is put back into
  // editing; true when renamed.
  bool ChangeVarName(const QString& oldName, const QString& newName, VelmGrid::TVedavoGrid* grid);

  TAAVariable* Var(VelmGrid::TRowData row) const;

protected:
  int Count() const override { return AVars ? int(AVars->Items.size()) : 0; }
};

// ---- actions -------------------------------------------------------------------------------

enum TActionColumn { colInput = 0, colAction = 1 };

class TfrmAAEdit;

// The actions grid of the script editor: one row per action of the current dialog in row order,
// and, when asked for, a last row for the project's single-digit transfer to the attendant. The
// input cell is edited in a combo of the input choices (or any text typed); the action itself
// is edited in the action editor.
class TActionMediator : public TAAUnsortedListMediator {
public:
  explicit TActionMediator(const TProjectProperties* properties = nullptr);

  // The current dialog's actions; none: no rows.
  TDialogActionList* Actions = nullptr;
  TInputType AInputType = itUserInput;
  TfrmAAEdit* ParentForm = nullptr;
  bool ShowFakeTransferAction = false;
  QString OpDigit;
  const TProjectProperties* ProjectProperties = nullptr;
  // The input column's editor.
  QComboBox* AComboControl = nullptr;

  // The attendant row's action (row 100, a transfer to the attendant).
  TDialogAction* FakeTransferAction() const { return FFakeTransferAction.get(); }
  // The action of a row, the attendant row's included; null for none.
  TDialogAction* Action(VelmGrid::TRowData row) const;
  bool IsFakeRow(VelmGrid::TRowData row) const;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;
  void DoEditing(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row) override;
  int CompareRows(VelmGrid::TVedavoGrid* grid, const VelmGrid::TSortingColumnsList& sorting, VelmGrid::TRowData row1,
                  VelmGrid::TRowData row2) override;

protected:
  int Count() const override { return Actions ? Actions->Count() : 0; }

private:
  std::unique_ptr<TDialogAction> FFakeTransferAction;
};

// ---- attached fields -----------------------------------------------------------------------

class TAttachedFieldsMediator : public TAAUnsortedListMediator {
public:
  TAttFieldList* AFields = nullptr;
  const TAAVariableList* AVars = nullptr;
  // The value combo for variable fields and the text editor for everything else.
  QComboBox* ACombo = nullptr;
  QLineEdit* AEdit = nullptr;

  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;

protected:
  int Count() const override { return AFields ? int(AFields->Items.size()) : 0; }
};

// ---- web request ---------------------------------------------------------------------------

enum TWRequestColumn { colReqParameter = 0, colReqVar = 1, colReqValue = 2 };
enum TWResponseColumn { colResVar = 0, colResValue = 1 };

// Request rows: the parameter, whether the value is a variable, and the value (a name chosen in
// the combo for a variable row, typed otherwise).
class TWRequestMediator : public TAAUnsortedListMediator {
public:
  std::vector<TAAWebRequest>* ARequests = nullptr;
  QComboBox* AComboControl = nullptr;
  QLineEdit* AEditControl = nullptr;

  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;

protected:
  int Count() const override { return ARequests ? int(ARequests->size()) : 0; }
  TAAWebRequest* Request(VelmGrid::TRowData row) const;
};

// Response rows: the name the script returns (typed) and the variable that receives it (chosen).
class TWResponseMediator : public TAAUnsortedListMediator {
public:
  std::vector<TAAWebResponse>* AResponses = nullptr;
  QComboBox* AComboControl = nullptr;

  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;

protected:
  int Count() const override { return AResponses ? int(AResponses->size()) : 0; }
};

// ---- assignments ---------------------------------------------------------------------------

// Assignment rows: the variable assigned (chosen), whether the value is a variable, and the value
// (chosen among what that variable takes, or typed).
class TAssignActionMediator : public TAAUnsortedListMediator {
public:
  std::vector<TAAWebRequest>* AAssigns = nullptr;
  QComboBox* AComboControl = nullptr;
  QLineEdit* AEditControl = nullptr;
  // The variables that may be assigned, and what the named variable may be assigned from.
  std::function<QStringList()> ParameterChoices;
  std::function<QStringList(const QString& parameter)> ValueChoices;
  // The picture of a name in the lists.
  std::function<QIcon(const QString& name)> Image;

  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;

protected:
  int Count() const override { return AAssigns ? int(AAssigns->size()) : 0; }
  TAAWebRequest* Assign(VelmGrid::TRowData row) const;
  void Fill(const QStringList& names);
};

// ---- fax numbers ---------------------------------------------------------------------------

class TSendToMediator : public TAAUnsortedListMediator {
public:
  std::vector<TFaxSendToRec>* AAction = nullptr;
  QComboBox* ACombo = nullptr;

  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;

protected:
  int Count() const override { return AAction ? int(AAction->size()) : 0; }
};

// A chosen item of the combo is stored in the grid's open cell at once.
void AA_StoreComboChoiceInGrid(VelmGrid::TVedavoGrid* grid, QComboBox* combo);
