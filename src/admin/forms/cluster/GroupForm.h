// The network group window: the members with their live connection, synchronisation and clock
// state; on the master the administrator adds, removes and reorders members, changes the group
// password and forces resynchronisation. Edits live in a copy until "&Apply"; removing an existing
// member and resynchronising act on the system at once.
#pragma once

#include "core/VelmGroupsAll.h"
#include "grid/VedavoGridMediator.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TGroupRedundancyTab;
class TVelmGroupForm;

using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

// The clock difference in the "Time Accuracy" form: "Unknown", "Delirious" beyond 48 hours,
// else a sign and hours (modulo 24), minutes and seconds.
QString TimeDiffToString(bool known, qint64 seconds);

class TVelmGroupGridMediator : public TVedavoGridMediator {
public:
  TVelmGroupGridMediator(TVelmGroupForm* form) : FForm(form) {}
  int GetRootChildrenCount(TVedavoGrid* grid) override;
  void GetRootChild(TVedavoGrid* grid, int childIndex, TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(TVedavoGrid* grid, int colTag, TRowData row, TGetCellValuePurpose purpose) override;
  void SetCellValue(TVedavoGrid* grid, int colTag, TRowData row, const QVariant& value) override;
  void SetCellEditType(TVedavoGrid* grid, int colTag, TRowData row, TEditType& editType) override;
  // The time-out spin (10 to 120 seconds); the name and address edits (at most 32 and 256
  // characters).
  void SetCellEditControl(TVedavoGrid* grid, int colTag, TRowData row, TEditType editType, QWidget*& editControl) override;
  // The member's validation glyph, and the warning frame around a clock too far off.
  void CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, VelmGrid::TVedavoGridCellDrawState state,
                          QRect& rect) override;
  // The clock difference of a member against this system; false when unknown.
  bool GetTimeDiff(const KDB_VelmGroups::TVelmGroupMember* member, qint64& seconds) const;

private:
  TVelmGroupForm* FForm;
  QSpinBox* FTimeout = nullptr;
  QLineEdit* FNameEdit = nullptr;
  QLineEdit* FAddressEdit = nullptr;
};

class TVelmGroupForm : public QWidget {
  Q_OBJECT
public:
  explicit TVelmGroupForm(QWidget* parent = nullptr);
  ~TVelmGroupForm() override;

  TVelmGroupsAll& Group() const { return *FGroup; }
  // The administrator may configure the group and this system is its master.
  bool CanConfigure() const;
  void Load();
  void UpdateControls();
  void EnableButtons();
  void EnableApplyButtons();
  // The tick counter (the redundancy tab's "Refresh" moves the next automatic refresh).
  void SetTick(int tick) { FTick = tick; }
  int Tick() const { return FTick; }
  void TimerEvent();
  void HandleExternalChange();
  // The member of the current grid row, or null.
  KDB_VelmGroups::TVelmGroupMember* CurrentMember() const;
  bool Changed() const;
  // What "Delete" acts on: the selected members when the current one is among them, else the
  // current member alone (nothing without a current row).
  std::vector<KDB_VelmGroups::TVelmGroupMember*> MembersToAct() const;

  void aInsertExecute();
  void aDeleteExecute();
  void aUpExecute();
  void aDownExecute();
  void aPasswordExecute();
  void aQuickResyncExecute();
  void aFullResyncExecute();
  void bApplyClick();
  void bCloseClick();

  QTabWidget* pcGroup = nullptr;
  TGroupRedundancyTab* tsRedundancy = nullptr;
  TVedavoGrid* pvgGroup = nullptr;
  QListWidget* lbConflicts = nullptr;
  QPushButton* bUp = nullptr;
  QPushButton* bDown = nullptr;
  QPushButton* bPassword = nullptr;
  QPushButton* bApply = nullptr;
  QPushButton* bClose = nullptr;
  QPushButton* bHelp = nullptr;
  QAction* aInsert = nullptr;
  QAction* aDelete = nullptr;
  QAction* aUp = nullptr;
  QAction* aDown = nullptr;
  QAction* aPassword = nullptr;
  QAction* aQuickResync = nullptr;
  QAction* aFullResync = nullptr;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void SetPermissions();
  // The check of the password dialog: the current password must be the group's.
  void VerifyPassword(const QString& newPassword, const QString& oldPassword) const;
  void EnableActions(KDB_VelmGroups::TVelmGroupMember* member);
  bool GroupMemberDeleteIsPossible(const KDB_VelmGroups::TVelmGroupMember* member) const;
  void ShowMemberErrors(KDB_VelmGroups::TVelmGroupMember* member);
  // Makes the member's row current and the only one selected.
  void SelectMember(const KDB_VelmGroups::TVelmGroupMember* member);

  std::unique_ptr<TVelmGroupsAll> FGroup;
  std::unique_ptr<TVelmGroupGridMediator> FMediator;
  int FTick = 0;
};

// The main window's group action: the open window, else (for a system in no group) the join
// wizard first, then a new window.
QWidget* OpenVelmGroupsForm(QWidget* owner);
// The same without placing the window (the window registry places it): null when the join
// wizard was not completed.
QWidget* CreateVelmGroupsForm(QWidget* owner);
bool FindOpenGroupForm();
// The main window's leave action: the master only from an empty group; both confirm with the
// administrator's password. True when the system left.
bool LeaveGroup();
