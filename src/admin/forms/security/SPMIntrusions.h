// The "Intrusion Detection System (Demo)" window: the IDS settings (the module switch, the action
// and logging of each priority, the port-scan logging) and, per known intrusion, its action and
// logging, read and written as the policy's IDS file. The "Log" and "Statistics" pages have no
// data source and stay empty.
#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "forms/security/SPMDb.h"
#include "grid/VedavoGridMediator.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
namespace VelmGrid {
class TVedavoGrid;
}

namespace SPM {

class TfrmSPMIntrusions;

// The column tags of the intrusions grid.
enum TIntrusionsGridColumnId : int { igciName = 0, igciClass = 1, igciPriority = 2, igciAction = 3, igciLog = 4, igciURL = 5 };

// The intrusions grid's rows: the editor's records in table order, or those the priority and
// class filters accept; a row's data is its position among them. The action and log cells are
// chosen from their lists.
class TIntrusionsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TIntrusionsMediator(TfrmSPMIntrusions* form) : FForm(form) {}
  TfrmSPMIntrusions* Form() const { return FForm; }
  VelmGrid::TVedavoGrid* Grid() const { return FGrid; }
  void SetGrid(VelmGrid::TVedavoGrid* grid);
  KDB_SPMDb::TIntrusionTableEditor* Editor() const { return FEditor; }
  void SetEditor(KDB_SPMDb::TIntrusionTableEditor* editor);
  bool Filtered() const { return FFiltered; }
  // True when the priority or the class filter is set.
  virtual bool GetFiltered();
  virtual void FilterRecord(const KDB_SPMDb::TIntrusionRecord& record, bool& accept);
  // The filter built again, then the grid's rows counted again.
  void UpdateMediator();
  int RowCount() const;
  // The record of a row position, null for none.
  KDB_SPMDb::TIntrusionRecord* RowRecord(int row) const;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return RowCount(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int index, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType editType,
                          QWidget*& editControl) override;

private:
  TfrmSPMIntrusions* FForm;
  VelmGrid::TVedavoGrid* FGrid = nullptr;
  KDB_SPMDb::TIntrusionTableEditor* FEditor = nullptr;
  std::vector<int> FFilter;  // record indexes shown when filtered
  bool FFiltered = false;
  QComboBox* FCombo = nullptr;
};

using KDB_SPMDb::TIntrusionAction;
using KDB_SPMDb::TIntrusionLog;

QString IntrusionClassText(int cls);
QString IntrusionPriorityText(int priority);
QString IntrusionActionText(TIntrusionAction a);
QString IntrusionLogText(TIntrusionLog l);
// Case-insensitive; an unknown text raises TSPMException.
TIntrusionAction StrToIntrusionAction(const QString& text);
TIntrusionLog StrToIntrusionLog(const QString& text);
inline TIntrusionLog BoolToLog(bool v) { return v ? TIntrusionLog::ilEnabled : TIntrusionLog::ilDisabled; }
inline bool LogToBool(TIntrusionLog l) { return l == TIntrusionLog::ilEnabled; }

class TfrmSPMIntrusions : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSPMIntrusions(QWidget* parent = nullptr);
  ~TfrmSPMIntrusions() override;

  bool Load();
  bool Save();
  // Saves when modified.
  void Apply();
  bool Modified() const { return FModified; }
  void SetModified(bool v);

  // The filters of the intrusions page (0: all; n: the enumeration value n - 1).
  int IntrusionPriorityFilter() const;
  void SetIntrusionPriorityFilter(int v);
  int IntrusionClassFilter() const;
  void SetIntrusionClassFilter(int v);
  // "Details >" of a priority group (0 low, 1 medium, 2 high).
  void ShowIntrusions(int priority);
  // The rows shown: the record of a row, and its cells by column tag.
  int RowCount() const;
  QString CellText(int row, int column) const;
  // Sets an action (column 3) or log (column 4) text; false with the conversion error shown.
  bool SetCellText(int row, int column, const QString& text);
  void TryLoadNew();

  QTabWidget* pcPages = nullptr;
  QCheckBox* chkEnableIDS = nullptr;
  QComboBox* cbAction[3] = {};
  QCheckBox* chkLog[3] = {};
  QPushButton* btDetails[3] = {};
  QCheckBox* chkLogPortScan = nullptr;
  QComboBox* cbPriorityFilter = nullptr;
  QComboBox* cbClassFilter = nullptr;
  VelmGrid::TVedavoGrid* grIntrusions = nullptr;
  QPushButton* btApply = nullptr;
  QPushButton* btClose = nullptr;
  QPushButton* btClearLog = nullptr;
  QPushButton* btResetStatistics = nullptr;
  QPushButton* btTest = nullptr;
  TIntrusionsMediator& IntrusionsMediator() const { return *FIntrusionsMediator; }

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void InternalLoad_Settings();
  void InternalSave_Settings();
  void InternalAfterSave();
  void UpdatePageButtons();
  std::unique_ptr<TIntrusionsMediator> FIntrusionsMediator;
  // The rules' edits by record id, written into the table's editor inside the write (the file's
  // begin refreshes the table, which empties its editors).
  std::map<std::int32_t, std::pair<TIntrusionAction, TIntrusionLog>> FPending;
  bool FModified = false;
  bool FForceClose = false;
  bool FUpdating = false;
};

TfrmSPMIntrusions* frmSPMIntrusions();

}  // namespace SPM
