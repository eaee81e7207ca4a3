// The monitor frame of the cluster the connected system belongs to (identity, states, the
// read-only node grid and the external switches) and the modal cluster status window the login
// shows for a cluster master that answers only through its emergency link. The membership
// questions and the status model are in ClusterClasses.h.
#pragma once

#include "core/ClusterClasses.h"
#include "core/ClusterConfigFrames.h"
#include "core/MessageDlg.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

enum TClusterMonitorMode { cmmMDIChild = 0, cmmDialog = 1 };

// The external switches of a status: one row per switch to show, red while its state is unknown.
class TMetSwitchMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TMetSwitchMediator(const TClasterStatus* status) : ClusterStatus(status) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font, VelmGrid::TBrush& brush,
                                 VelmGrid::TCellDrawAttributes& attr) override;

private:
  const TClasterStatus* ClusterStatus;
};

// "QRB-7 switches": the read-only list of a status's external switches.
class TframeMetSwitchMonitor : public QWidget {
  Q_OBJECT
public:
  explicit TframeMetSwitchMonitor(QWidget* parent = nullptr);
  ~TframeMetSwitchMonitor() override;
  void SetClusterStatus(const TClasterStatus* status);
  VelmGrid::TVedavoGrid* pvgMetSwitches = nullptr;

private:
  std::unique_ptr<TMetSwitchMediator> FMediator;
};

class TframeClusterMonitor : public QWidget {
  Q_OBJECT
public:
  // `raven`: the two-system edition's frame, whose node grid is a TframeClusterConfig2.
  explicit TframeClusterMonitor(QWidget* parent = nullptr, bool raven = false);
  ~TframeClusterMonitor() override;

  TClusterMonitorMode MonitorMode() const { return FMonitorMode; }
  void SetMonitorMode(TClusterMonitorMode mode) { FMonitorMode = mode; }
  // Reads and shows the status (the window was shown).
  void MonitorOnShow();
  // Reads and shows the status again, keeping the selected node.
  void TimerRefresh();
  const TClasterStatus& Status() const { return ClusterStatus; }
  bool Raven() const { return FRaven; }

  QLabel* lblClusterID = nullptr;
  QLabel* lblClusterState = nullptr;
  QLabel* lblClusterRedundState = nullptr;
  QLabel* lblClusterMainIP = nullptr;
  // The captions before the four values.
  QLabel* lblCaption[4] = {};
  // The read-only node grid and its grid.
  TframeClusterConfig* frameClusterConfig = nullptr;
  VelmGrid::TVedavoGrid* pvgCluster = nullptr;
  QWidget* pnlMetSwitches = nullptr;
  TframeMetSwitchMonitor* frameMetSwitchMonitor = nullptr;
  VelmGrid::TVedavoGrid* pvgMetSwitches = nullptr;
  // "Close" (closes the owning window) and "Help".
  QPushButton* bClose = nullptr;
  QPushButton* bHelp = nullptr;

  // The cluster commands: the split buttons, the warning with its link and the actions. They
  // are made by the installed commands (null without them), above the status.
  QToolButton* btnCluster = nullptr;
  QToolButton* btnStandby = nullptr;
  QWidget* pnlWarning = nullptr;
  QLabel* hstClusterWarning = nullptr;
  QAction* aSwitchOver = nullptr;
  QAction* aSwitchBack = nullptr;
  QAction* aDelete = nullptr;
  QAction* aShutdownStandby = nullptr;
  QAction* aMasterSelection = nullptr;
  QAction* aConfigureCluster = nullptr;
  // The frame's outer column: the commands go in at its top.
  QVBoxLayout* CommandsLayout() const { return FOuter; }

  // The cluster was disbanded or left here: the refresh stops.
  bool ClusterDeleted() const { return bClusterDeleted; }
  void SetClusterDeleted() { bClusterDeleted = true; }

  // What makes the commands of every new frame (the cluster windows install it at start-up).
  static void SetCommandsInstaller(std::function<void(TframeClusterMonitor*)> install);

signals:
  // "Close", a broken connection in dialog mode, or a disband: the owning window closes.
  void CloseRequested();
  // The status was read and shown anew.
  void StatusShown();

private:
  bool ReadClusterStatus();
  void ShowGlobalStatus();
  void ShowCommunicationError();
  // The two-system edition's texts.
  void SetCaptions();

  TClasterStatus ClusterStatus;
  TClusterMonitorMode FMonitorMode = cmmMDIChild;
  bool bErrMode = false;
  bool bClusterDeleted = false;
  bool FRaven = false;
  QVBoxLayout* FOuter = nullptr;
};

// "Cluster Monitor": the frame in a modal window; closing it frees the program's connection.
class TdlgClusterMonitor : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgClusterMonitor(QWidget* parent = nullptr);
  ~TdlgClusterMonitor() override;
  TframeClusterMonitor* frameClusterMonitor = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  QTimer tmDispTimer;
};

void VelmShowClusterStatusModal();
