// Small dialogs of the users window: resetting a user's options, confirming the deletion of a
// user with unread messages; and the unread-message count they rest on.
#pragma once

#include "core/MessageDlg.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QAction;
class QPushButton;

// Reset flags.
enum : int { urfPassword = 1, urfMailbox = 2, urfNotificationRules = 4, urfCallRules = 8, urfConferences = 16 };

class TUserResetForm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TUserResetForm(QWidget* parent = nullptr);
  int ResetFlags = 0;
  QCheckBox* cbCallHandRules;
  QCheckBox* cbNotifRules;
  QCheckBox* cbPassword;
  QCheckBox* cbMailbox;
  QCheckBox* cbConferences;
  QPushButton* btnReset;
  QPushButton* btnCancel;
};

class TdlgMassDeleteConfirm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgMassDeleteConfirm(QWidget* parent = nullptr);
  int ResultTag() const { return FResultTag; }
  void SetMessageText(const QString& text);
  QPushButton* btnDelete;
  QPushButton* btnDeleteAll;
  QPushButton* btnSkip;
  QPushButton* btnSkipAll;
  QPushButton* btnHelp;

protected:
  // Esc answers Skip; closing the dialog otherwise leaves no answer.
  void keyPressEvent(QKeyEvent* e) override;

private:
  QLabel* FMessage;
  int FResultTag = 0;
};

namespace VelmGrid {
class TVedavoGrid;
}
class QComboBox;
class QRadioButton;

// Three sort levels over the grid's visible columns (after the status column).
class TdlgSortColumns : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSortColumns(QWidget* parent = nullptr);
  // Every panel's list gets the choices (the caller puts an empty first entry) and no choice.
  void FillCombos(const QStringList& choices);
  void InitSortPanel(int panel, int descending, int choice);
  // Gives the chosen visible columns consecutive sort orders and directions.
  void GetSortedColumns(VelmGrid::TVedavoGrid* grid);
  QComboBox* cbColumn[3];
  QRadioButton* rbAscending[3];
  QRadioButton* rbDescending[3];
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  int FSortOrder = 0;
};

class QHeaderView;
class QListWidget;
class TUserColumnOrderList;
class TVelmCustomProperties;

// The users grid's columns: shown or hidden, their order, and the custom properties (new,
// renamed, deleted: marks the caller processes after OK).
class TdlgCustomProps : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgCustomProps(QWidget* parent = nullptr);
  ~TdlgCustomProps() override;
  // The dialog's own copy of the column records; the custom properties give fake ids.
  void InitPropDialog(const TUserColumnOrderList& columns, TVelmCustomProperties* properties, bool groupMember);
  TUserColumnOrderList& ColumnOrderList() { return *FColumns; }
  // The operations of the buttons; false with an error shown.
  bool AddProperty(const QString& name);
  bool RenameCurrent(const QString& name);
  bool DeleteCurrent();
  void MoveCurrent(int delta);
  // The list's header: the check section checks or clears every item, alternately; the name
  // section sorts all records by name (ascending at the program's first such click, then
  // alternating).
  void HeaderClick(int section);
  enum : int { hsCheck = 0, hsName = 1 };
  QHeaderView* hdColumns;
  QListWidget* lbColumns;
  QPushButton* btnNew;
  QPushButton* btnRename;
  QPushButton* btnDelete;
  QPushButton* btnUp;
  QPushButton* btnDown;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  // A right click selects the item under the pointer before the pop-up menu opens.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void Fill(int select);
  void EnableButtons();
  int RecordOfRow(int row) const;
  bool NameTaken(const QString& name, int exceptRecord) const;
  void SortByName();
  // Stores the checks into the records and empties the list.
  void TakeChecks();
  std::unique_ptr<TUserColumnOrderList> FColumns;
  bool FChecksClicked = false;
  bool FLastActWasCheck = false;
  TVelmCustomProperties* FProperties = nullptr;
  bool FGroupMember = false;
  std::vector<int> FShown;  // record index of each list row
  // The pop-up menu's commands and the buttons they stand for.
  std::vector<std::pair<QAction*, QPushButton*>> FMenuActions;
  QWidget* FColumnsViewport = nullptr;  // compared only
};

class TColList;
class TFrameColumns;

// "Columns" of the assignment window: the user and the device column lists side by side, shared
// Up and Down buttons working on the list entered last.
class TfrmUsersDevicesCols : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmUsersDevicesCols(QWidget* parent = nullptr);
  // Shows both lists; OK stores their order and checks into them (true).
  bool Execute(TColList& users, TColList& devices);
  void EnterList(TFrameColumns* frame);
  TFrameColumns* ActiveFrame() const { return FActive; }
  TFrameColumns* FrameUsers;
  TFrameColumns* FrameDevices;
  QPushButton* btnUp;
  QPushButton* btnDown;
  QPushButton* btOk;
  QPushButton* btCancel;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void UpdateButtons();
  TFrameColumns* FActive = nullptr;
  int FRemembered[2] = {-1, -1};
};

// Unread voice-mail, instant and fax messages of the user (a library error passes on).
template <class TId>
int UserGetNumberOfUnreadMessages(const TId& userId);
int UserGetNumberOfUnreadMessagesOf(int boxId, int dbId);
template <class TId>
int UserGetNumberOfUnreadMessages(const TId& userId) {
  return UserGetNumberOfUnreadMessagesOf(int(userId.boxID), int(userId.dbID));
}
