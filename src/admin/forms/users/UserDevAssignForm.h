// The "Assignment" window: users and managed devices side by side, devices assigned to users by
// hand over a working copy of the associations that Apply sends in one transaction.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "common/VelmTypes.h"
#include "forms/users/UserDevAssign.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabBar;
class TVelmnetworkFilter;
namespace VelmGrid {
class TVelmStringGrid;
}

class TfrmUserDevAssign : public QWidget {
  Q_OBJECT
public:
  explicit TfrmUserDevAssign(QWidget* parent = nullptr);
  ~TfrmUserDevAssign() override;

  // Reads the central lists (loading empty ones) and fills both sides.
  void Open();
  void InitDataLoad();
  void ShowUsers(const DB_ID& user, const DB_ID& device);
  void ShowDevices(const DB_ID& user, const DB_ID& device);

  DB_ID CurrentUserId() const;
  DB_ID CurrentDeviceId() const;
  // Makes the row of that user (device) current when it is listed.
  void LocateUser(const DB_ID& user);
  void LocateDevice(const DB_ID& device);
  // Makes the row current as a click would, without tracking the other side.
  void SetCurrentUser(const DB_ID& user);
  void SetCurrentDevice(const DB_ID& device);
  TUserDevAssignModel& Model() { return FModel; }
  TAssignFormTracking TrackKind() const;
  void SetTrackKind(TAssignFormTracking kind);

  void Assign();
  void Free();
  bool Apply();
  void RefreshActions();
  // Replaceable for tests: the confirmation when the device has other users.
  std::function<bool(int& choice)> Confirm;

  QLabel *lblUsers, *lblDevices;
  QCheckBox *chbTrackDevices, *chbTrackUsers;
  QLineEdit *edUserFilter, *edDeviceFilter;
  QTabBar *tcUsers, *tcDevices;
  VelmGrid::TVelmStringGrid *sgUsers, *sgDevices;
  TVelmnetworkFilter* frameNetworkFilter;
  QSplitter* Splitter;
  QPushButton *btnAssign, *btnFree, *btnSave, *btnCloseCancel;
  QAction *aAssign, *aFree;

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildColumns();
  void FillUserRow(int row, const class TVelmUser* u, int state);
  void TrackChanged(TAssignFormTracking kind);
  void TabsForTracking();
  void FilterChanged(bool usersSide);
  void CloseClicked();
  TAssignFilter UserFilter() const;
  TAssignFilter DeviceFilter() const;
  void SelectRowOf(VelmGrid::TVelmStringGrid* grid, const DB_ID& id);
  void UsersTrack(const DB_ID& device);
  void DevicesTrack(const DB_ID& user);
  TUserDevAssignModel FModel;
  std::vector<DB_ID> FUserIds, FDeviceIds;  // per grid row
  bool FFilling = false;
  bool FExternalTrackChange = false;
};
