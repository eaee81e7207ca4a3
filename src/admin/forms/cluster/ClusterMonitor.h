// "Cluster Monitor": the cluster's identity, states, nodes and switches, refreshed with the main
// window's tick, and the cluster commands: switch a node over to the standby and back, shut the
// standby down, disband (master) or leave (member). Every command needs the right to modify the
// cluster. The commands belong to the monitor frame, so the start-up's modal monitor has them too.
#pragma once

#include "core/ClusterStatus.h"

#include <QObject>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

// The commands of one monitor frame: its split buttons, warning link, node pop-up and actions.
class TClusterMonitorCommands : public QObject {
  Q_OBJECT
public:
  explicit TClusterMonitorCommands(TframeClusterMonitor* frame);
  // The commands of a frame, null when it has none.
  static TClusterMonitorCommands* Of(const TframeClusterMonitor* frame);

  // The circuit-side port of the selected node (the switchover's argument).
  int SwitchOverPort() const { return FSwitchOverPort; }
  // Whether the administrator may run the cluster commands.
  bool CanModify() const { return FCanModify; }
  // The actions follow the status shown.
  void ShowStatus();
  void EnDisableSwitchOver();

  void aSwitchOverExecute();
  void aSwitchBackExecute();
  void aShutdownStandbyExecute();
  void aDeleteExecute();
  void aMasterSelectionExecute();
  // Reads the configuration, edits it in "Configure Cluster" and sends it.
  void aConfigureClusterExecute();
  // No node at the standby's port has left the standby role.
  bool CanEditCluster() const;

  // The restart after a disband or leave (the system's immediate restart, by default).
  std::function<void()> Restart;
  // Closing the program after the cluster main IP changed (the main window, by default).
  std::function<void()> CloseMainWindow;

private:
  // In a UI-test run on a real system the switch restarts it: the program closes.
  void CloseAfterSwitchInTest();

  TframeClusterMonitor* F;
  bool FCanModify = false;
  int FSwitchOverPort = 0;
  QAction* FWarningAction = nullptr;
};

// Makes the commands of every monitor frame (the program's start-up).
void InstallClusterMonitorCommands();

class TfrmClusterMonitor : public QWidget {
  Q_OBJECT
public:
  // `raven`: the two-system edition's "Redundancy Monitor" (other texts, the same commands).
  explicit TfrmClusterMonitor(QWidget* parent = nullptr, bool raven = false);
  bool Raven() const { return FRaven; }
  ~TfrmClusterMonitor() override;

  TframeClusterMonitor* frameClusterMonitor = nullptr;
  TClusterMonitorCommands* Commands() const { return FCommands; }
  // The frame's controls.
  QWidget* pnlWarning = nullptr;
  QLabel* lblWarning = nullptr;
  QToolButton* btnCluster = nullptr;
  QToolButton* btnStandby = nullptr;
  QPushButton* bClose = nullptr;
  QAction* aSwitchOver = nullptr;
  QAction* aSwitchBack = nullptr;
  QAction* aShutdownStandby = nullptr;
  QAction* aMasterSelection = nullptr;
  QAction* aConfigureCluster = nullptr;
  QAction* aDelete = nullptr;

  int SwitchOverPort() const { return FCommands->SwitchOverPort(); }
  bool ClusterDeleted() const { return frameClusterMonitor->ClusterDeleted(); }
  bool CanModify() const { return FCommands->CanModify(); }
  // The status shown: read, displayed and the actions re-enabled.
  void Refresh();
  void EnDisableSwitchOver() { FCommands->EnDisableSwitchOver(); }
  void aConfigureClusterExecute() { FCommands->aConfigureClusterExecute(); }
  bool CanEditCluster() const { return FCommands->CanEditCluster(); }

  // The restart after a disband or leave (the system's immediate restart, by default).
  std::function<void()> Restart;
  // Closing the program after the cluster main IP changed (the main window, by default).
  std::function<void()> CloseMainWindow;

protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

private:
  bool FRaven = false;
  TClusterMonitorCommands* FCommands = nullptr;
};
