// "User Lookup": the address book the call-rule dialogs pick destinations from.
#pragma once

#include "forms/callrules/UserLookupBook.h"
#include "utc/UTCWrapper.h"

#include <array>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmUserLookup : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmUserLookup(QWidget* parent = nullptr);
  void SetModes(TUserLookupFormModesSet modes);
  void SetDefaultBook(const TUserLookupEnitities& book) { FCurrentBook.Assign(book); }
  void SetDefContactList(const QStringList& names) { FDefContactList = names; }
  void SetForeignUsersPolicy(TForeignUsersPolicy p) { FForeignUsersPolicy = p; }
  TUserLookupEnitities& RecipientList() { return FRecipientList; }
  TUserLookupEnitities& Book() { return FCurrentBook; }
  QLineEdit* Filter() const { return FFilter; }
  QListWidget* Users() const { return FUsers; }
  // The contact names shown for the selected entry, with their values.
  QStringList ShownContacts() const;
  void FillUserList();
  // Chooses the selected entry (double click, Enter, OK in single selection).
  void ChooseSelected();
  void AddTypedContact(const QString& text);
  void OkClick();
  QListWidget* Recipients() const { return FRecipients; }
  QLabel* ContactValue(int pair) const { return FValues[size_t(pair)]; }
  // The row height of both lists: the text height, its external leading and 6 pixels.
  int RowHeight() const { return FRowHeight; }
  QPushButton* OkButton() const { return FOk; }
  QAction* RemoveContactAction() const { return aRemoveContact; }
  // Deletes the selected recipient; the selection stays at its position (or the first line).
  void RemoveContact();

protected:
  void showEvent(QShowEvent* e) override;
  // The entry list's typing search and Enter; Enter in the typed-contact box.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TUserLookupEntity* Selected() const;
  void ShowContacts();
  void AddRecipient(const TUserLookupEntity& entry, const QString& contact);
  // Chooses an entry: its title, or with contacts its first contact that has a value.
  void ChooseEntry(const TUserLookupEntity& entry);
  // Adds the contact shown in pair i for the selected entry.
  void AddShownContact(int pair);
  void FillRecipients();
  void UpdateOk();
  TUserLookupFormModesSet FModes = uslSingleSelect | uslContacts;
  TUserLookupEnitities FCurrentBook, FRecipientList;
  TForeignUsersPolicy FForeignUsersPolicy = fupForeignUsersAllowed;
  TUserVMPolicy FUserVMPolicy = uvmAllUsers;
  QStringList FDefContactList, ContactList;
  QLineEdit* FFilter;
  QListWidget *FUsers, *FRecipients;
  QWidget *FContactsPanel, *FRecipientsPanel;
  std::array<QLabel*, 5> FCaptions{}, FValues{};
  std::array<QAction*, 5> FContactActions{};
  QAction* aRemoveContact;
  QWidget* FRecipientsViewport = nullptr;  // compared only: events arrive while children are destroyed
  QLineEdit* FExternal;
  QPushButton* FOk;
  int FRowHeight = 0;
  qint64 IncSearchTimeStamp = 0;
  QString IncSearchPattern;
};

// The call-rule dialogs' address book: true with the chosen contact.
bool SelectContact(QWidget* owner, QString& contact);
bool SelectContact(QWidget* owner, TUserLookupFormModesSet modes, const QStringList& defContactList, DB_ID& userId,
                   QString& userName, QString& contact);
