// The "Intrusion Detection System (Demo)" window: the IDS settings (the module switch, the action
// and logging of each priority, the port-scan logging) and, per known intrusion, its action and
// logging, read and written as the policy's IDS file. The "Log" and "Statistics" pages have no
// data source and stay empty.
#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

#include "forms/security/SPMDb.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace SPM {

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
  QTableWidget* grIntrusions = nullptr;
  QPushButton* btApply = nullptr;
  QPushButton* btClose = nullptr;
  QPushButton* btClearLog = nullptr;
  QPushButton* btResetStatistics = nullptr;

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void InternalLoad_Settings();
  void InternalSave_Settings();
  void InternalAfterSave();
  void UpdateMediator();
  void UpdatePageButtons();
  KDB_SPMDb::TIntrusionRecord* RowRecord(int row) const;
  KDB_SPMDb::TIntrusionTableEditor* FEditor = nullptr;
  std::vector<int> FFilter;  // record indexes shown
  // The rules' edits by record id, written into the table's editor inside the write (the file's
  // begin refreshes the table, which empties its editors).
  std::map<std::int32_t, std::pair<TIntrusionAction, TIntrusionLog>> FPending;
  bool FModified = false;
  bool FForceClose = false;
  bool FUpdating = false;
};

TfrmSPMIntrusions* frmSPMIntrusions();

}  // namespace SPM
