// The users window: the system's users in a grid over the window's editing copies of the central
// lists, the quick filter, sorting, export, deleting and resetting users, and Apply.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "common/ColumnOrder.h"
#include "common/VelmStatedObject.h"
#include "forms/users/UsersGrid.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TUsersMediator;
class TAgentAssignmentList;
class TVelmnetworkFilter;
struct TExternalChangeDescr;
namespace VelmGrid {
class TVedavoGrid;
class TdlgProgress;
}

enum TVMUserAction { vmuaNotDefined = 0, vmuaDelete = 1, vmuaDeleteAll = 2, vmuaSkip = 3, vmuaSkipAll = 4 };

// Right sections of the window.
enum : int { artCMAdminAccounts = 1, artCMUserAccounts = 2, artDevUserAssign = 8, artCMNonAdminProfiles = 9 };

class TfrmUsers : public QWidget {
  Q_OBJECT
public:
  explicit TfrmUsers(QWidget* parent = nullptr);
  ~TfrmUsers() override;

  // Loads the central lists that are empty and builds the editing copies.
  void Open();
  void CreateLoad();
  void FillGrid();
  // The quick filter into the shown rows, then the sort; keeps the current user.
  void Refill(bool keepPosition);
  void DeleteUsers();
  void ResetUser();
  // The user editor: a new user, the current user, the selected users together.
  void NewUser();
  void EditUser();
  void EditUsers();
  // The profiles dialog over the profile copies; merged changes are checked again.
  void ProfilesDialog();
  // The selected users paired with free devices of one profile (pending changes applied first).
  void AutoAssign();
  // Sends every change; false when nothing was sent or it failed (the copies are kept then).
  bool Apply();
  void CloseCancel();
  // Writes the grid as CSV; false with the reason.
  bool ExportUsers(const QString& fileName, QString* error);
  void GoAssignment();
  // The current user's call handling rules and notification rules, in the call-rules area's
  // windows (through the window registry).
  void CallRules();
  void VMNotifications();
  // The sort dialog preset from the grid; on OK the grid is sorted as chosen.
  void SortDialog();
  // The column dialog; on OK the custom-property copy takes its new, renamed and deleted
  // properties and the grid its columns (the sort is kept unless it was on the status column).
  void ColumnsDialog();
  // The directory import over the editing copies; afterwards the grid and actions follow.
  void ImportUsers();
  void EnDisableControls();

  bool UsersChanged() const { return FCopies.UsersChanged(); }
  bool SomethingChanged() const { return FCopies.SomethingChanged(); }
  bool CanEditUsers() const;
  bool CanApply() const;
  TVelmUser* CurrentUser() const;
  std::vector<TVelmUser*> SelectedUsers() const;
  // Makes the user's row current; false when the user is not shown.
  bool LocateUser(const DB_ID& id);
  const TEditedLists& Lists() const { return FCopies.Lists(); }
  TVelmUserListEx* EditedVelmUsers() const { return FCopies.Lists().EditedVelmUsers; }
  TUserColumnOrderList& Columns() { return ColumnOrderList; }
  // The users' call-group roles (the editor's default-role choice).
  const TAgentAssignmentList& AgentAssignments() const { return *FAgentAssignments; }
  void ReloadAgentAssignments();
  void LoadWindowLists();
  const TConflictList& UserConflicts() const { return FUserConflictList; }
  // The answer (TVMUserAction) for a user with unread messages: in UI-test mode Delete, else the
  // confirmation dialog's.
  std::function<int(const TVelmUser&)> AskUnreadMessages;
  // The captions of the grid's columns after the status column and the rows' export values.
  QStringList ExportCaptions() const;
  std::vector<QStringList> ExportRows() const;

  VelmGrid::TVedavoGrid* pvgUsers;
  QLineEdit* edQuickFilter;
  TVelmnetworkFilter* VelmnetworkFilter;
  QToolButton* btnClearFilter;
  QLabel* lblTotal;
  QLabel* lblErrors;
  QPushButton* btnImport;
  QPushButton* btnProfiles;
  QPushButton* btnColumns;
  QPushButton* btnApply;
  QPushButton* btnClose;
  QPushButton* btnExport;
  QPushButton* btnHelp;
  QMenu* pmUsers;
  QAction* aNewUser;
  QAction* aDeleteUser;
  QAction* aEditUser;
  QAction* aEditUsers;
  QAction* aResetUser;
  QAction* aImportUsers;
  QAction* aProfiles;
  QAction* aColumns;
  QAction* aSort;
  QAction* aFind;
  QAction* aApply;
  QAction* aCloseCancel;
  QAction* aExportUsers;
  QAction* aCallRules;
  QAction* aVMNotifications;
  QAction* aGoAssignment;
  QAction* aAutoAssign;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void RebuildCheckRefresh();
  bool UserProfilesExist();
  void CustomizeEditor(class TdlgEditUser& dlg, TVelmUser* user, TVelmUserList* users, TConflictList* conflicts);
  void CheckConflicts();
  void StoreGridState();
  // Shows or hides a DID or network column, record and grid column alike.
  void ShowColumnByRule(const QString& caption, bool shown);
  void ReadGridUsersState();
  void PopupMenu(const QPoint& at);

  TUsersEditCopies FCopies;
  TUserColumnOrderList ColumnOrderList;
  TConflictList FUserConflictList;
  std::unique_ptr<TUsersMediator> FMediator;
  std::unique_ptr<TAgentAssignmentList> FAgentAssignments;
  DB_ID Fuid{};
  // While a dialog of a walk over the copies' users is open, messages that would rebuild the
  // copies wait (the walk holds pointers into them).
  bool FHoldMessages = false;
  // Set while the profiles dialog is open: other administrators' profile changes go to it.
  class TdlgAdminUserOperProfiles* FProfileDialog = nullptr;
  std::vector<std::array<qintptr, 3>> FHeldMessages;
  // Change notices that arrived while a dialog was open: copies, folded in once it is closed.
  // ProfilesTaken: the profiles dialog (and the profile copy) already took their profile part.
  struct THeldChange {
    std::shared_ptr<struct TAdminUINotification> Record;
    bool ProfilesTaken = false;
  };
  std::vector<THeldChange> FHeldChanges;
  void ReleaseHeldMessages();
  // The steps of Apply's progress: the changes of the copies and the paging and recording profiles.
  int ApplySteps() const;
  // Stores the voice-mail settings (the mirror flag) of every changed user profile; a refusal
  // closes the progress and is shown.
  bool StoreProfileVoiceMailSettings(VelmGrid::TdlgProgress& progress);
  // After a failed Apply: the edits the system did store leave the copy (their users match the
  // reloaded list); the rest stay pending. The summary text.
  QString ReconcileAfterFailedApply();
  // Another administrator's or the system's change, folded into the copies or reloading them.
  void ExternalChange(const struct TAdminUINotification* notification, bool profilesTaken = false);
  // The profile part of a notice: the profile copy takes it, then the open profiles dialog.
  void ExternalProfileChange(const struct TAdminUINotification* notification, const TExternalChangeDescr& descr,
                             TExternalChangeResult& profileRes);
};
