// The "Assignment" window: users and managed devices side by side, devices assigned to users by
// hand over a working copy of the associations that Apply sends in one transaction.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "common/VelmTypes.h"
#include "forms/users/UserDevAssign.h"

class QAction;
class QCheckBox;
class QMenu;
class TColList;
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
  // What the UI-test automation reads: the current rows' ids (null when none) and the working
  // copy of the associations.
  DB_ID GetCurrentUserId() const { return CurrentUserId(); }
  DB_ID GetCurrentDeviceId() const { return CurrentDeviceId(); }
  TVelmUserDevAssList* EditedUserDevAssocs() const { return &FModel.Edited(); }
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
  // Replaceable for tests: the column dialog over both lists (true after OK).
  std::function<bool(TColList& users, TColList& devices)> EditColumns;
  // Replaceable for tests: runs the drag of a device (the drop lands through the users grid).
  std::function<void(const DB_ID& device)> StartDrag;

  // The column lists (records in display order) and the grids rebuilt from them.
  TColList& UsrColList() const { return *FUsrColList; }
  TColList& DevColList() const { return *FDevColList; }
  void MergeUserColListWithWholeData();
  void MergeDevColListWithWholeData();
  void RefreshAllGridsAndData();
  // "C&olumns": the grids' widths and sorts into the lists, the dialog, both grids rebuilt.
  void ColumnsDialog();
  // Whether the users grid takes a dragged device on a row, and the drop.
  bool CanDropOnUserRow(int row, const DB_ID& device) const;
  bool DropOnUserRow(int row, const DB_ID& device);
  DB_ID DragDevId{0, -1};
  // The jumps to the other windows.
  void ShowDeviceStatus();
  void ShowManagedDevices();
  void ShowUsersWindow();
  DB_ID UserIdOfRow(int row) const;
  DB_ID DeviceIdOfRow(int row) const;

  QLabel *lblUsers, *lblDevices;
  QCheckBox *chbTrackDevices, *chbTrackUsers;
  QLineEdit *edUserFilter, *edDeviceFilter;
  QTabBar *tcUsers, *tcDevices;
  VelmGrid::TVelmStringGrid *sgUsers, *sgDevices;
  TVelmnetworkFilter* frameNetworkFilter;
  QSplitter* Splitter;
  QPushButton *btnAssign, *btnFree, *btnColumns, *btnSave, *btnCloseCancel;
  QAction *aAssign, *aFree, *aColumns;
  QMenu *pmDevices, *pmUsers;
  QAction *aShowDeviceStatus, *aShowManagedDevices, *aShowUsers;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildColumns();
  void BuildGridColumns(VelmGrid::TVelmStringGrid* grid, TColList& list, bool users);
  void StoreGridsIntoLists();
  QStringList UserCells(const class TVelmUser* u, const std::vector<const class TColRec*>& columns,
                        const std::vector<QString>* assigned) const;
  void BringTrackedToTop(VelmGrid::TVelmStringGrid* grid, const std::vector<DB_ID>& associated, bool sortFirst);
  // A sort by a header click keeps the current object and, while tracking, the tracked rows on top.
  void AfterHeaderSort(VelmGrid::TVelmStringGrid* grid);
  DB_ID FSortKept{0, -1};
  bool GroupMember() const;
  std::unique_ptr<TColList> FUsrColList, FDevColList;
  QPoint FDevDragPoint{-1, -1};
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
