// Picking one device: a quick-search selection dialog base, and the device selection dialog
// with the system's devices, their type, profile and assigned users.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "core/MessageDlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TResidentDeviceList;
class TVelmUserList;
class TVelmUserDevAssList;
class TDeviceSelectionMediator;
namespace VelmGrid {
class TVedavoGrid;
}

// One row of the device selection.
struct TDeviceInfo {
  qint64 DeviceId = 0;
  QString UniqueId, DeviceType, ProfileName, AssignedTo;
  bool AlreadyAssigned() const { return !AssignedTo.trimmed().isEmpty(); }
};

// The rows of the devices (not marked deleted), sorted by unique ID, with the names of their users
// (users unknown to the list are left out), and the filter over them.
class TDeviceSelectionRows {
public:
  void Fill(const TResidentDeviceList& devices, const TVelmUserList* users, const TVelmUserDevAssList* assignment);
  // Shown: rows holding the keyword (ignoring case) in id, type, profile or users; with freeOnly
  // only rows assigned to nobody.
  void SetFilter(const QString& keyword, bool freeOnly);
  const std::vector<TDeviceInfo>& All() const { return FAll; }
  const std::vector<const TDeviceInfo*>& Shown() const { return FShown; }
  bool Filled() const { return FFilled; }

private:
  std::vector<TDeviceInfo> FAll;
  std::vector<const TDeviceInfo*> FShown;
  bool FFilled = false;
};

class TBaseSelectionDialog : public TVelmDialog {
  Q_OBJECT
public:
  explicit TBaseSelectionDialog(QWidget* parent = nullptr);
  ~TBaseSelectionDialog() override;
  virtual void ApplyFilter(const QString& filter) = 0;
  void SetRowCount(int rows);

  QLineEdit* edSearch;
  QToolButton* sbClearFilter;
  VelmGrid::TVedavoGrid* Grid;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* stCount;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TDeviceSelectionDialog : public TBaseSelectionDialog {
  Q_OBJECT
public:
  explicit TDeviceSelectionDialog(QWidget* parent = nullptr);
  ~TDeviceSelectionDialog() override;
  // The caller's lists; the devices are the program's central list.
  void SetEditUsers(TVelmUserList* users) { FEditUsers = users; }
  void SetEditAssignment(TVelmUserDevAssList* assignment) { FEditAssignment = assignment; }
  void SetDevices(const TResidentDeviceList* devices) { FDevices = devices; }
  void ApplyFilter(const QString& filter) override;
  // The row current when the dialog closed; null when none.
  const TDeviceInfo* SelectedDevice() const { return FSelected.get(); }
  const TDeviceSelectionRows& Rows() const { return FRows; }

  QCheckBox* chbShowFree;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  friend class TDeviceSelectionMediator;
  TVelmUserList* FEditUsers = nullptr;
  TVelmUserDevAssList* FEditAssignment = nullptr;
  const TResidentDeviceList* FDevices = nullptr;
  TDeviceSelectionRows FRows;
  std::unique_ptr<TDeviceSelectionMediator> FMediator;
  std::unique_ptr<TDeviceInfo> FSelected;
};
