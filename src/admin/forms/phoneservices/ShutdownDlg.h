// The Shutdown dialog: shuts the connected system down or restarts it, immediately or gracefully,
// optionally asking it to repair its package database and to run disk maintenance at the next
// start. Opened by the main window's shutdown action and by the patches window's reboot action,
// both through TdlgShutdown::CreateAndShow.
//
// The system's stop and restart requests carry no node: a branch node picked in the list can be
// looked at but not stopped from here, so for a branch node every choice and OK are disabled.
#pragma once

#include "core/MessageDlg.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class TdlgShutdown : public TVelmDialog {
  Q_OBJECT
public:
  enum TShutdownChoice { scImmediateShutdown, scGracefulStop, scGracefulRestart, scImmediateRestart };

  explicit TdlgShutdown(QWidget* owner = nullptr);

  // Runs the dialog; after an accepted close sends the repair, disk-maintenance and stop or
  // restart requests in that order (a library error is shown and ends the sequence). True when
  // the dialog was accepted.
  static bool CreateAndShow(QWidget* owner = nullptr);

  // Fills the node list (statuses refreshed first) and selects the connected system.
  void LoadNodes();
  // -1 for the connected system, else the selected branch node's id.
  int VelmNodeId() const { return FVelmNodeId; }
  TShutdownChoice Choice() const;
  // The name the questions use for the selected system.
  QString SelectedName() const;
  // The questions of OK; closes the dialog (accepted) only when the administrator agreed.
  void btnOKClick();
  // The requests of an accepted dialog; false when one failed.
  bool Execute();
  bool RepairConfirmed() const { return FRepairConfirmed; }

  QListWidget* lbVelms;
  QLabel* lblVelms;
  QGroupBox *gbShutdown, *gbRestart, *gbOptions;
  QRadioButton *rbImmediateShutdown, *rbGracefulStop, *rbGracefulRestart, *rbImmediateRestart;
  QCheckBox *cbDiskMaintenance, *cbRepairDatabase;
  QPushButton *btnOK, *btnCancel, *btnHelp;

protected:
  // Opens in the middle of the screen.
  void showEvent(QShowEvent* e) override;

private:
  void NodeSelected();
  int FVelmNodeId = -1;
  bool FRepairConfirmed = false;
};
