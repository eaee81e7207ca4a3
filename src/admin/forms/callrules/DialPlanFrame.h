// The dial-plan frame of the Dial Plan window: a private copy of the dial plan in a grid, one row
// per route, with the entries' problems under it, and the commands that add, delete, move and
// find entries.
#pragma once

#include "forms/callrules/RouteList.h"
#include "grid/VedavoGrid.h"
#include "common/FindDialog.h"
#include "utc/UTCWrapper.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QListWidget;
class QPushButton;
class QSpinBox;
struct TransactionDescription;

class TframeDialPlan;

// "Move dial plan entry": the new position of an entry (one-based); OK while it differs.
class TdlgDialPlanEntryPosition : public TUTCDialog {
  Q_OBJECT
public:
  explicit TdlgDialPlanEntryPosition(QWidget* parent = nullptr);
  void Setup(int current, int highest);
  QSpinBox* Value() const { return FValue; }
  QPushButton* Ok() const { return FOk; }
  // The chosen position, -1 on Cancel; `run` answers the dialog (exec by default).
  static int RequestNewPosition(int current, int highest, const std::function<int(TdlgDialPlanEntryPosition&)>& run = {});

private:
  QSpinBox* FValue;
  QPushButton* FOk;
  int FCurPosition = 0;
};

class TDialPlanMediator : public VelmGrid::TVedavoGridMediator {
public:
  struct TRowContents {
    int EntryIndx = 0;
    KDB_CallRouting::TDialPlanEntry* Entry = nullptr;
    bool EntryHead = false;
    int RouteIndx = 0;
    KDB_CallRouting::TDialPlanRoute* DPRoute = nullptr;
  };
  TDialPlanMediator(KDB_CallRouting::TDialPlan* plan, TframeDialPlan* frame);
  void Reindex();
  int GetAbsuluteEntryIndex(int entryIndex) const;
  const std::vector<TRowContents>& Rows() const { return FGridRows; }
  TRouteList& RouteList() { return FRouteList; }
  int EntryCount() const { return FNUserEntries; }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FGridRows.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType& t) override;
  // Fixed cells (entry cells of route rows, locked route cells) shaded by 25, invalid routes by 50.
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font, VelmGrid::TBrush& brush,
                                 VelmGrid::TCellDrawAttributes& attr) override;
  // The source and destination columns edit with the frame's route combo, filled for the row.
  void SetCellEditControl(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType t,
                          QWidget*& editControl) override;
  // The glyph column: a route's error glyph while its entry has none of its own, else the entry's
  // on its head row; the current cell gets a focus rectangle.
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;

private:
  KDB_CallRouting::TDialPlan* FDialPlan;
  TframeDialPlan* FFrame;
  TRouteList FRouteList;
  std::vector<TRowContents> FGridRows;
  int FNUserEntries = 0;
};

class TframeDialPlan : public QWidget {
  Q_OBJECT
public:
  explicit TframeDialPlan(QWidget* parent = nullptr);
  ~TframeDialPlan() override;
  // Copies the dial plan (the global one when none is given) and validates it.
  void Load(const KDB_CallRouting::TDialPlan* source = nullptr);
  void Save(const TransactionDescription& transaction);
  bool PlanHasErrors() const;
  bool PlanHasWarnings() const;
  bool EditAllowed() const { return FEditAllowed; }
  // The menu follows the right at once.
  void SetEditAllowed(bool allowed) {
    FEditAllowed = allowed;
    UpdateFlags();
  }
  bool DialPlanChanged() const { return FDialPlanChanged; }
  void SetDialPlanChanged(bool changed);
  int PlanCount() const { return FPlanCount; }
  KDB_CallRouting::TDialPlan* EditedDialPlan() const { return FDialPlan.get(); }
  VelmGrid::TVedavoGrid* Grid() const { return FGrid; }
  QComboBox* SourceEditor() const { return FSourceEditor; }
  // The pattern and transformation editors, filtered while typing.
  QLineEdit* NameEditor() const { return FNameEditor; }
  QLineEdit* PatternEditor() const { return FPatternEditor; }
  QLineEdit* TransformEditor() const { return FTransformEditor; }
  TDialPlanMediator* Mediator() const { return FMediator.get(); }
  void ApplyEdit();
  void CheckErrors();
  void ReloadAdditionalClasses();
  void ExternalDialPlanChange();
  bool MoveCurrentEntryTo(int position);
  QString UTC_GetErrorMessage() const;
  QStringList Conflicts() const;
  bool PatternUpOK() const { return FPatternUpOK; }
  bool PatternDownOK() const { return FPatternDownOK; }
  bool RouteUpOK() const { return FRouteUpOK; }
  bool RouteDownOK() const { return FRouteDownOK; }
  bool PatternMoveOK() const { return FPatternMoveOK; }

  // The pop-up menu's commands.
  void NewPattern();
  void NewRoute();
  void InsertPattern();
  void Delete();
  void Up();
  void Down();
  void Top();
  void Bottom();
  void MoveTo();
  // The pop-up menu's items (miNewPattern ... miFindNext), enabled as the current cell allows.
  QAction *miNewPattern, *miNewRoute, *miInsertPattern, *miDelete, *miUp, *miDown, *miTop, *miBottom, *miMoveTo, *miFind,
      *miFindNext;
  std::function<int(TdlgDialPlanEntryPosition&)> RunPositionDialog;
  // Searches entry names from the last hit; false (with "Cannot find") when none matches.
  bool Find(const QString& text, bool down, bool wholeWord, bool matchCase);
  // "&Find...": a new search in the find dialog; "Find &Next": the dialog's search again.
  void FindExecute();
  void FindNextExecute();
  TFindDialog* FindDialog() const { return FFindDialog; }
  // Cell edits call this.
  void MediatorDataChanged();
  void UpdateFlags();

Q_SIGNALS:
  void OnChange();

private:
  const TDialPlanMediator::TRowContents* CurrentRow() const;
  void PlanStructureChanged();
  void ShowConflicts(const TDialPlanMediator::TRowContents* row);
  void SelectEntry(int entryIndex, int column);
  std::unique_ptr<KDB_CallRouting::TDialPlan> FDialPlan;
  std::unique_ptr<TDialPlanMediator> FMediator;
  VelmGrid::TVedavoGrid* FGrid;
  QWidget* FConflictsPanel;
  QListWidget* FConflicts;
  QComboBox* FSourceEditor;
  QLineEdit* FNameEditor;
  QLineEdit* FPatternEditor;
  QLineEdit* FTransformEditor;
  bool FEditAllowed = true;
  bool FDialPlanChanged = false;
  int FPlanCount = 0;
  int FFindPos = -1;
  TFindDialog* FFindDialog = nullptr;
  bool FPatternUpOK = false, FPatternDownOK = false, FRouteUpOK = false, FRouteDownOK = false, FPatternMoveOK = false;
};
