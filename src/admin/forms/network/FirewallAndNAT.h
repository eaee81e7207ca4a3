// "Service Protection": which of the system's services each interface rule lets through (a grid of
// permit/deny cells with the services' dependencies), and on two more pages the firewall and NAT
// tables and their assignment to the routing interfaces. Apply stores the tables, the assignments
// and the firewall configuration, then sends the service-protection data with set, trial and
// commit (ServiceProtection.h). Every change needs the firewall modify right.
#pragma once

#include "forms/network/FirewallTables.h"
#include "grid/VelmSortedGrid.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TCircuitsStateManager;
class TfrmFirewallTableEdit;
class TfrmFireWallIfaceEdit;

namespace SWR {
struct t_svcprt_table;
struct t_svcprt_data_list;
struct t_svcprt_states;
struct t_svcprt_column;
struct t_svcprt_int_list;
struct BriefIfState;
}  // namespace SWR

// The system's external address as dotted text; empty when unknown (0 or 255.255.255.255).
QString GetVelmIP();

class TfrmFirewallandnat : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFirewallandnat(QWidget* parent = nullptr);
  ~TfrmFirewallandnat() override;

  QTabWidget* pgIfAndTables = nullptr;
  QWidget* tsServiceProtection = nullptr;
  QWidget* tsInterfaces = nullptr;
  QWidget* tsTables = nullptr;
  // Column 0 the titles (fixed), column 1 the system (except on types 8 and 9), then one column per
  // interface rule; each row's data is its column definition, each rule column's data its rule.
  VelmGrid::TVelmStringGrid* sgFirewall = nullptr;
  QLabel* imgPermit = nullptr;
  QLabel* imgDeny = nullptr;
  QTableWidget* IfGrid = nullptr;
  QListWidget* lbFirewall = nullptr;
  QListWidget* lbDNAT = nullptr;
  QListWidget* lbSNAT = nullptr;
  QPushButton* btHelp = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btnRefresh = nullptr;
  QAction* actServiceLeft = nullptr;
  QAction* actServiceRight = nullptr;
  QAction* aIfEdit = nullptr;
  QAction* aAdd = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;

  // ---- service protection ----
  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool value);
  bool TimerEnabled() const { return FTimerEnabled; }
  void SetTimerEnabled(bool value);
  bool HasPermissions() const;
  void Apply();
  void Cancel() { SetIsModified(false); }
  void btOKClick() { Apply(); }
  void btCancelClick();
  void btnRefreshClick();
  void ReloadFirewallTable();
  void LoadDependencies();
  // Data row (0 based) whose definition has `id`; -1 when none.
  int GetRowIndexByServiceId(int id) const;
  QString SvcPrt_StateToStr(int state) const;
  bool IsServiceTypeCell(int col, int row) const;
  void ChangeState(int col, int row);
  void ExchangeCols(int a, int b);
  bool actServiceLeftUpdate() const;
  bool actServiceRightUpdate() const;
  void actServiceLeftExecute();
  void actServiceRightExecute();
  void DispatchTimer();
  // The grid's handlers (data rows; the mouse at viewport coordinates).
  void sgFirewallDrawCell(int col, int row, const QRect& rect, VelmGrid::TGridDrawState state);
  void sgFirewallGetCellProps(int col, int row, VelmGrid::TKCellProperties& props);
  void sgFirewallSelectCell(int col, int row, bool& canSelect);
  // The column of the first interface rule (after the titles and, except on types 8 and 9, the
  // system column).
  int FirstRuleColumn() const;
  // State of a cell (-1 when it holds none) and whether it is locked.
  int CellState(int col, int row) const;
  void SetCellState(int col, int row, int state);
  bool CellReadOnly(int col, int row) const;
  QString CellText(int col, int row) const;
  // The row's definition, or none.
  const SWR::t_svcprt_column* RowDefinition(int row) const;
  const SWR::t_svcprt_data_list& DataList() const { return *Ft_svcprt_data_list; }

  // ---- interfaces and tables ----
  TIfTableOfRulesList& Tables() { return FTables; }
  TTablesToIfList& TablesToIf() { return FTablesToIf; }
  SWR::FwTableType CurrentTableType() const { return FCurrentTableType; }
  void SetCurrentTableType(SWR::FwTableType kind);
  void ReadTablesAndRules();
  void GetIfDescriptions();
  void UpdateControls();
  void RefreshInterfaceGrid();
  void RefreshTableControls();
  void UpdateFirewallActions();
  int GetRouteIfCount() const;
  const SWR::BriefIfState* GetBriefIfRecordByIndex(int i) const;
  const SWR::BriefIfState* GetBriefIfRecordByName(const QString& name) const;
  void FillIfStringList(QStringList& names, QStringList& ids) const;
  bool IsTableInUse(const TIfTableOfRulesRecord& table, int kind);
  void RenameTableReferences(const QString& oldName, const QString& newName, int kind);
  QString IfGridText(int col, int row) const;  // row 0: header
  void aIfEditExecute();
  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  // Runs the reading of a relogin or reconnection that waited for a dialog; true when it ran.
  bool RunPendingReRead();

  // Run the table dialogs modally (tests script them); by default their own modal run.
  std::function<int(TfrmFirewallTableEdit*)> RunTableEditor;
  std::function<int(TfrmFireWallIfaceEdit*)> RunIfaceEditor;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void SetPermissions();
  void FreeServiceProtection();
  void AutofitColumns();
  void SetCell(int col, int row, const QString& text, int state, bool readOnly);
  void SetCellReadOnly(int col, int row, bool readOnly);
  // The interface rule a column is bound to; none for the titles and the system column.
  SWR::t_svcprt_int_list* ColumnRule(int col) const;
  int ColumnOfRule(const SWR::t_svcprt_int_list* rule) const;
  void UpdateMoveActions();
  void AdjustLastColumn();
  QListWidget* CurrentListBox() const;
  TIfTableOfRulesRecord* SelectedTable();
  // Appends a table made in the Table Editor to the current kind's list.
  void AddEditedTable(const TIfTableOfRulesRecord& edited);

  TIfTableOfRulesList FTables;
  TTablesToIfList FTablesToIf;
  QListWidget* FListBoxes[3] = {};
  bool FIsModified = false;
  TCircuitsStateManager* FCircuitsStateMngr = nullptr;
  SWR::FwTableType FCurrentTableType = SWR::FT_FILTER;
  QString FOriginalCaption;
  int FTimerCounter = 0;
  bool FTimerEnabled = true;
  bool FReReadPending = false;
  std::unique_ptr<SWR::t_svcprt_table> Ft_svcprt_table;
  std::unique_ptr<SWR::t_svcprt_data_list> Ft_svcprt_data_list;
  std::unique_ptr<SWR::t_svcprt_states> Ft_svcprt_states;
  int FServiceProtectionSelectedCol = -1;
  bool FShown = false;
};
