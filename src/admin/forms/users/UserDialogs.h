// Small dialogs of the users window: resetting a user's options, confirming the deletion of a
// user with unread messages; and the unread-message count they rest on.
#pragma once

#include "core/MessageDlg.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Reset flags.
enum : int { urfPassword = 1, urfMailbox = 2, urfNotificationRules = 4, urfCallRules = 8, urfConferences = 16 };

class TUserResetForm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TUserResetForm(QWidget* parent = nullptr);
  int ResetFlags = 0;
  QCheckBox* cbCallRules;
  QCheckBox* cbNotificationRules;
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

// Unread voice-mail, instant and fax messages of the user (a library error passes on).
template <class TId>
int UserGetNumberOfUnreadMessages(const TId& userId);
int UserGetNumberOfUnreadMessagesOf(int boxId, int dbId);
template <class TId>
int UserGetNumberOfUnreadMessages(const TId& userId) {
  return UserGetNumberOfUnreadMessagesOf(int(userId.boxID), int(userId.dbID));
}
