// "System Monitors Summary": the current value of every sensor of every system monitor in one
// tree, one row per monitor and its sensors beneath; rebuilt when the set of monitors or of
// sensors with values changes.
#pragma once

#include "SysMonConnection.h"
#include "grid/VedavoGridMediator.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPushButton;
class QAction;
namespace VelmGrid {
class TVedavoGrid;
}

struct TSysMonSumSensor {
  QString FName;
  TSensorDataEx FValue;
  int FSID = 0;  // index in the monitor's sensor list
};

struct TSysMonSumMonitor {
  TSysMonMonitor FSysMonMonitor;
  std::vector<TSysMonSumSensor> FSensors;  // ascending FSID
  bool FExpanded = true;
  QString DisplayName() const { return FSysMonMonitor.Name; }
  QString ColumnName() const { return FSysMonMonitor.ColumnName; }
  const TSysMonSumSensor* SensorBySID(int sid) const;
  TSysMonSumSensor* SensorBySID(int sid);
};

// The display names of the monitors the user collapsed, kept for the whole run.
QStringList& SysMonSumExpandList();
// The system's time read fresh, seconds rounded down to a multiple of 10, 11 s earlier; invalid
// without a system time.
QDateTime GetVelmTime();

// The grid's mediator: the monitors with sensor values and their sensors beneath; a row's data
// is the row's own number, kept for the same monitor (by its name) or sensor (by its monitor and
// index) across rebuilds, so the current row stays on it.
class TSysMonSumMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum { clmnMonitor, clmnName, clmnValue };
  // Becomes the grid's mediator (none: no grid) and reads the monitors.
  explicit TSysMonSumMediator(VelmGrid::TVedavoGrid* grid = nullptr);
  ~TSysMonSumMediator() override;

  TSysMonConnectionClient& Client() { return FSysMonClient; }
  const std::vector<TSysMonSumMonitor>& Monitors() const { return FMonitors; }
  bool Disconnected() const { return FDisconnected; }
  // Becoming disconnected repaints the grid.
  void SetDisconnected(bool on);
  QDateTime VelmTime;

  // Rebuilds the rows (nothing while disconnected).
  void UpdateMonitors();
  // Refreshes values in place; false when the rows must be rebuilt.
  bool UpdateValues();
  void SetExpanded(int monitor, bool expanded);
  void ExpandAll();
  void CollapseAll(int except = -1);
  // The grid loads its rows anew, every monitor expanded or collapsed as the mediator holds it;
  // the current row stays where its monitor or sensor is still shown.
  void UpdateGrid();
  // The grid's expansion of every monitor row into the monitors (and the collapsed list).
  void SyncExpansion();
  // Column 0 monitor name, 1 sensor name (or ColumnName + ":" of an expanded monitor), 2 value
  // ("No data" while disconnected); sensor -1 is the monitor row.
  QString CellValue(int column, int monitor, int sensor) const;
  // The monitor and sensor (-1: the monitor's row) of a row's data; false for none.
  bool RowOf(VelmGrid::TRowData row, int& monitor, int& sensor) const;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int i, VelmGrid::TVedavoGridRowInfo& info) override;
  int GetNodeChildrenCount(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node) override;
  void GetNodeChild(VelmGrid::TVedavoGrid* grid, VelmGrid::TRowData node, int i, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  void DrawExpandButton(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, bool expanded, const QRect& rect,
                        VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TColor fg, VelmGrid::TColor bg,
                        VelmGrid::TColor line) override;

private:
  void SetMonitor(TSysMonSumMonitor& row);
  void UpdateSensorCount(TSysMonMonitor& monitor);
  // The row number of a monitor (sensor -1) or sensor; given once per window.
  int RowId(int monitor, int sensor);
  void IndexRows();

  TSysMonConnectionClient FSysMonClient;
  std::vector<TSysMonSumMonitor> FMonitors;
  bool FGridUpdating = false;
  VelmGrid::TVedavoGrid* FGrid = nullptr;
  bool FDisconnected = false;
  std::unordered_map<std::string, int> FRowIds;
  int FLastRowId = 0;
  // Row number -> {monitor, sensor}; every monitor's own number, then its sensors'.
  std::unordered_map<int, std::pair<int, int>> FRowOf;
  std::vector<int> FMonitorIds;
  std::vector<std::vector<int>> FSensorIds;
};

class TfrmSysMonSummary : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSysMonSummary(QWidget* parent = nullptr);
  ~TfrmSysMonSummary() override;

  VelmGrid::TVedavoGrid* pvgSysMonSum = nullptr;
  QPushButton* btnClose = nullptr;
  QAction* aExpandAll = nullptr;
  QAction* aCollapseAll = nullptr;

  TSysMonSumMediator& Mediator() { return *FMediator; }
  // What a tick does once 10 seconds have passed.
  void UpdateNow();
  // The grid loads its rows from the mediator.
  void UpdateGrid();
  void RepaintValues();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  std::unique_ptr<TSysMonSumMediator> FMediator;
  QDateTime FLastUpdate;
};
