// The device status window: the devices the system knows, loaded once and merged with the
// system's change list on every display-timer tick, with a row filter.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "forms/devices/DeviceStatusModel.h"
#include "forms/devices/ServClasses.h"

class QAction;
class QCheckBox;
class QProgressBar;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QMenu;
class TColList;
class TFrameColumns;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TVelmSpinEdit;
class TVelmStringGrid;
}

#include "core/MessageDlg.h"

// "Device Status Filter": which tests apply and their values.
class TdlgDeviceStatusFilter : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgDeviceStatusFilter(QWidget* parent = nullptr);
  void SetFilter(const TDeviceStatusFilter& filter);
  // The filter of the ticked tests (valid after OK).
  TDeviceStatusFilter Filter() const;
  // OK: with "IP" ticked the mask must be a network mask; false (after the error) keeps the
  // dialog open.
  bool Validate();

  QCheckBox* chbActivity;
  QRadioButton* rbActive;
  QRadioButton* rbInactive;
  QCheckBox* chbUserAgent;
  QLineEdit* edUserAgent;
  QCheckBox* chbTransport;
  QListWidget* clbTransport;
  QCheckBox* chbIP;
  VelmGrid::TVelmSpinEdit* seMask;  // the prefix length
  VelmGrid::TCustomVelmIPAddress* edIP;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  void EnableControls();
};

// "Columns": the shown columns in grid order, ticked, then the hidden ones, in the shared column
// frame; Up and Down reorder.
class TdlgDevStatusCols : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgDevStatusCols(const TDevStatColMap& map, QWidget* parent = nullptr);
  ~TdlgDevStatusCols() override;
  // The map of the list's final order (valid after OK).
  TDevStatColMap ColMap() const;
  // OK with nothing ticked: the error, and false.
  bool Validate();
  void Move(int delta);

  TFrameColumns* FrameColumns;
  QListWidget* clbColumns;  // the frame's check list
  QPushButton* btnUp;
  QPushButton* btnDown;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  // One record per logical column (its number as the status property id), in the list's order.
  std::unique_ptr<TColList> FCols;
};

class TfrmDeviceStatus : public QWidget {
  Q_OBJECT
public:
  explicit TfrmDeviceStatus(QWidget* parent = nullptr);
  ~TfrmDeviceStatus() override;

  TDeviceStatusModel& Model() { return FModel; }
  // Reads the whole list (also after a new filter); a server error pauses the updates.
  void LoadInitData();
  // One display-timer tick: merges the change list.
  void UpdateGrid();
  bool UpdateInProgress() const { return FUpdateInProgress; }
  void SetFilter(const TDeviceStatusFilter& filter);
  // "&Set Filter": the filter dialog, then the list again; true after its OK.
  bool EditFilter();
  // "C&olumns": the columns dialog, then the grid's columns and the list again.
  bool EditColumns();
  const TDevStatColMap& ColMap() const { return FColMap; }
  void SetColMap(const TDevStatColMap& map);
  // Selects the row of a managed device (by its resident id); false when none.
  bool LocateResident(std::int64_t residentId);
  // The model row of the grid's current row, -1 when none.
  int CurrentModelRow() const;
  // The grid row showing a device (by its device id), -1 when none.
  int GridRowOfDevice(std::int64_t deviceId) const;
  // The model row shown in a grid row, -1 when none.
  int ModelRowOfGridRow(int gridRow) const;
  // The logical column a grid column shows, -1 when none.
  int LogicalColumn(int gridCol) const;
  // "Show Assignment" / "Show Managed Devices": the window of the class opened or brought to the
  // front and asked to locate the current row's managed device; false when there is none.
  bool ShowInWindow(const QString& windowClass);
  // The pop-up's commands follow the grid row (the current one when -1).
  void EnDisableActions(int gridRow = -1);

  VelmGrid::TVelmStringGrid* sgDispDevices;
  QLabel* stFilter;
  QPushButton* btnSetFilter;
  QPushButton* btnClearFilter;
  QPushButton* btnColumns;
  QPushButton* btnClose;
  QAction* aShowAssignment;
  QAction* aShowManagedDevices;
  QMenu* pmDevices;
  QProgressBar* pbProgress;

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void BuildColumns();
  // All rows again from the model, sorted, the remembered device selected again.
  void FillGrid();
  // The texts of a model row in a grid row (the shown columns only).
  void ShowRow(int gridRow, int modelRow);
  // The elements' grid rows, after rows moved.
  void RenumberRows();
  // The device's element in the index and in the grid row.
  void IndexRow(int gridRow, int modelRow);
  TDisplayDeviceIndex* RowElement(int gridRow) const;
  // After a sort or a refill: the rows renumbered and the device remembered before selected
  // again (else the first row).
  void RowsReordered();
  // The model's look-ups of greetings, location and member names.
  void InstallLookups();
  // The device id of the current row (0 when none) and selecting it again after a refill.
  std::int64_t SelectedDeviceId() const;
  void SelectDeviceId(std::int64_t deviceId);
  TDevStatColMap FColMap;
  TDeviceStatusModel FModel;
  // The logical column of each grid column.
  std::vector<int> FGridColumns;
  // The shown devices by id, each with its grid row; each grid row holds its element as the
  // object of its first cell.
  TIndexElementList IdIndexList;
  // The device selected before a refill or sort (0: none was selected).
  std::optional<std::int64_t> FBeforeSortID;
  bool FUpdateInProgress = false;
};
