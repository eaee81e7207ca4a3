// "System Monitors Summary": the current value of every sensor of every system monitor in one
// tree, one row per monitor and its sensors beneath; rebuilt when the set of monitors or of
// sensors with values changes.
#pragma once

#include "SysMonConnection.h"

#include <QDateTime>
#include <QWidget>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QAction;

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

// The non-visual half: the rows and their values.
class TSysMonSumMediator {
public:
  TSysMonSumMediator();

  TSysMonConnectionClient& Client() { return FSysMonClient; }
  const std::vector<TSysMonSumMonitor>& Monitors() const { return FMonitors; }
  bool Disconnected() const { return FDisconnected; }
  void SetDisconnected(bool on) { FDisconnected = on; }
  QDateTime VelmTime;

  // Rebuilds the rows (nothing while disconnected).
  void UpdateMonitors();
  // Refreshes values in place; false when the rows must be rebuilt.
  bool UpdateValues();
  void SetExpanded(int monitor, bool expanded);
  void ExpandAll();
  void CollapseAll(int except = -1);
  // Column 0 monitor name, 1 sensor name (or ColumnName + ":" of an expanded monitor), 2 value
  // ("No data" while disconnected); sensor -1 is the monitor row.
  QString CellValue(int column, int monitor, int sensor) const;

private:
  void SetMonitor(TSysMonSumMonitor& row);
  void UpdateSensorCount(TSysMonMonitor& monitor);

  TSysMonConnectionClient FSysMonClient;
  std::vector<TSysMonSumMonitor> FMonitors;
  bool FDisconnected = false;
};

class TfrmSysMonSummary : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSysMonSummary(QWidget* parent = nullptr);
  ~TfrmSysMonSummary() override;

  QTreeWidget* Grid = nullptr;
  QPushButton* btClose = nullptr;
  QAction* aExpandAll = nullptr;
  QAction* aCollapseAll = nullptr;

  TSysMonSumMediator& Mediator() { return FMediator; }
  // What a tick does once 10 seconds have passed.
  void UpdateNow();
  // Fills the tree from the mediator's rows.
  void UpdateGrid();
  void RepaintValues();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  TSysMonSumMediator FMediator;
  QDateTime FLastUpdate;
  bool FFilling = false;
};
