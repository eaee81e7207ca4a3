// The group window's "&Redundancy" tab: this system's default failover node with its failover
// and switchback behaviour (fields of the window's copy, stored with "&Apply"), and the manual
// switchback and failover commands for whole systems, user profiles or call groups with live
// counts of who is where.
#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class TVelmGroupForm;

namespace VelmGrid {
class TCustomVelmIPAddress;
}

// Menu item tags of the switchback and failover menu.
enum TMenuType : int { SBImmediately = 1, SBGraceful = 2, SBUserChoice = 3, FOImmediately = 4, FOGraceful = 5 };

class TGroupRedundancyTab : public QWidget {
  Q_OBJECT
public:
  TGroupRedundancyTab(TVelmGroupForm* form, QWidget* parent);

  // The copy's settings into the controls (silent), then the lists and the status bar.
  void UpdateRedundancyControls();
  void EnDisableRedundancyControls();
  // The three lists and the status bar read again.
  void RefreshLists();
  // Before "&Apply": the device profiles follow a changed failover address or port.
  void CheckDeviceRedundnancyConfiguration();
  // Enables and captions the menu items for the active list's selection.
  void pmSwitchbackFailoverPopup();
  // Sends the command of the menu item tag for the active list's selection.
  void OnRedundancySendCommand(int tag);

  QComboBox* cbFailover = nullptr;
  QCheckBox* chbOverride = nullptr;
  VelmGrid::TCustomVelmIPAddress* edFailoverIP = nullptr;
  QSpinBox* seFailoverPort = nullptr;
  QComboBox* cbFailoverDelay = nullptr;
  QLabel* imgFailoverDelayInfo = nullptr;
  QCheckBox* chbAutoSwitchback = nullptr;
  QLabel* lbSwitchbackDelay = nullptr;
  QComboBox* cbSwitchBackDelay = nullptr;
  QLabel* lbHomeReady = nullptr;
  QCheckBox* chbSuppressAutoSB = nullptr;
  QTimeEdit* dtpSuppressSwitchback1 = nullptr;
  QLabel* lbAnd = nullptr;
  QTimeEdit* dtpSuppressSwitchback2 = nullptr;
  QLabel* lbLocalTime = nullptr;
  QTabWidget* pcSwitch = nullptr;
  QTreeWidget* lvVelm = nullptr;
  QTreeWidget* lvUserProfiles = nullptr;
  QTreeWidget* lvCallGroups = nullptr;
  QMenu* pmSwitchbackFailover = nullptr;
  QAction* miSBImmediately = nullptr;
  QAction* miSBGraceful = nullptr;
  QAction* miFOImmediately = nullptr;
  QAction* miFOGraceful = nullptr;
  QAction* miSelectAll = nullptr;
  QAction* miRefresh = nullptr;
  QLabel* stStatus = nullptr;
  // The failover delay's hint below its picture while the mouse is over it (null otherwise).
  QLabel* HintWindow() const { return FHintWindow; }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  bool SilentMode() const { return FSilentMode > 0; }
  bool CanModify() const;
  void FillFailoverCombo();
  void DefaultFailoverChanged(bool fromCombo);
  void OverrideClicked();
  void AutoSwitchbackChanged(QObject* sender);
  void UpdateVelmStatistics();
  void UpdateProfileStatistics();
  void UpdateCallGroupsStatistics();
  void UpdateRedundancyStatusBar();
  QString FailoverSystemName(int nodeId) const;
  QTreeWidget* ActiveList() const;

  TVelmGroupForm* FForm;
  QLabel* FHintWindow = nullptr;
  int FSilentMode = 0;
};
