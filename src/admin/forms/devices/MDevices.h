// The managed devices window: the system's devices in a grid over the window's working copies,
// adding and deleting devices, the device profiles dialog, Apply in one transaction, and asking
// phones to reload their configuration.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "forms/devices/MDevicesModel.h"

class QAction;
class TdlgAddEditDevice;
class TdlgDeviceProfiles;
class TdlgEditDevice;
class QLabel;
class QLineEdit;
class QPushButton;
class TframeConflictLine;
namespace VelmGrid {
class TVedavoGrid;
class TVedavoGridMediator;
class TVelmSpinEdit;
}

class TfrmMDevices : public QWidget {
  Q_OBJECT
public:
  explicit TfrmMDevices(QWidget* parent = nullptr);
  ~TfrmMDevices() override;

  TMDevicesModel& Model() { return FModel; }
  // Loads the working copies and checks the default profiles; a created or refreshed default
  // profile is stored at once when the administrator may modify devices.
  void Open();
  bool ApplyChanges(bool force, const QString& progressCaption = QString());
  // Adds a device of the profile (the wizard's single-device path).
  void InsertDevice(std::int64_t profileId, const QString& uniqueId, const QString& mac);
  void DeleteSelected();
  // With askWhen the time comes from the "Confirm Device Update" dialog (at once in UI-test mode).
  void UpdateSelected(std::uint32_t delaySeconds, bool askWhen = false);
  void RegenerateSelected();
  // The profiles dialog, on the type's first profile; with addAtOnce its add dialog opens at once.
  void ShowProfiles(const QString& deviceType = QString(), bool addAtOnce = false);
  // Edits the first selected device in its plug-in frame; true when the editor ended with OK.
  bool EditSelected();
  // The new-device wizard; the devices it describes join the working copy. True after its OK.
  bool InsertDevices();
  bool MassOperation() const { return FMassOperation; }
  // Sets the screen names of the selected devices by the rule (TScreenNameFuncType) through their
  // plug-ins; answers how many changed.
  int SetScreenName(int rule);
  void SelectRows(const std::vector<int>& rows);
  // Selects the row of a device of the working copy (what another window's locate message asks);
  // false when it is not shown.
  bool LocateDevice(std::int64_t id);
  // "Show Assignment..." / "Show Device Status...": the window of the class opened or brought to
  // the front and asked to locate the current device; false without a stored current device.
  bool ShowInWindow(const QString& windowClass);
  // "&HTTPS Settings...": the certificate management window on its HTTPS page; false when that
  // window is not part of the program.
  bool ShowHTTPSSettings();
  // Another administrator's change: the working copies take it, the plug-ins check both lists
  // again, and with unapplied changes the administrator is told what happened.
  void ProcessExternalChanges(const TAdminUINotification* notice, const TExternalChangeDescr* changes = nullptr);
  std::vector<TMDeviceRow> VisibleRows() const { return FRows; }
  // The index into the visible rows of the grid's current row, -1 when none.
  int CurrentRowIndex() const;
  // The rows the administrator selected in the grid (indexes into the visible rows).
  std::vector<int> GridSelectedRows() const;
  // Makes the grid row of a visible row (an index into the rows) current.
  void GoToRow(int index);

  QLineEdit* edQuickFilter;
  VelmGrid::TVedavoGrid* pvgDevices;
  VelmGrid::TVelmSpinEdit* velmseStagger;
  TframeConflictLine* frameConflictLine;
  QAction* aInsert;
  QAction* aEdit;
  QAction* aDelete;
  QAction* aProfiles;
  QAction* aUpdate;
  QAction* aRegenerate;
  QAction* aProvisioning;
  QAction* aHTTPSSettings;  // the certificate management window on its HTTPS page
  QAction* aSetScreenName;  // the submenu "Set Screen Name to...", one item a rule
  QAction* aShowAssignment;    // the grid's pop-up
  QAction* aShowDeviceStatus;
  QPushButton* btnApply;
  QPushButton* btnClose;

private:
  void Refresh();
  void EnDisableEditControls();
  std::vector<int> SelectedRows() const;
  // Selects the rows (indexes into the visible rows) in the grid itself.
  void SelectGridRows(const std::vector<int>& rows);
  bool CanModifyDevices() const;

  TMDevicesModel FModel;
  std::vector<TMDeviceRow> FRows;
  std::unique_ptr<VelmGrid::TVedavoGridMediator> FMediator;
  int FLoadedStagger = -1;
  bool bInitLoad = false;
  // A batch of new devices is being made (most actions wait); Cancel or the stop message ends it.
  bool FMassOperation = false;
  // The wizard and the editor while one is open (another administrator's change closes them).
  TdlgAddEditDevice* FAddEditDeviceDialog = nullptr;
  TdlgEditDevice* FEditDeviceDialog = nullptr;
  TdlgDeviceProfiles* FProfilesDialog = nullptr;
  bool FStopAdding = false;

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // The conflict line's hint follows the window.
  void moveEvent(QMoveEvent* e) override;
  // A letter or digit typed in the grid goes to the quick filter; Up and Down in the filter go
  // back to the grid.
  bool eventFilter(QObject* watched, QEvent* event) override;
};
