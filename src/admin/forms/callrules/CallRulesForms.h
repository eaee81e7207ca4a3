// The call-handling rule windows of a user or a user profile: the host dialog, the rule list and
// the rule editor.
#pragma once

#include "core/CallRuleList.h"
#include "forms/callrules/RuleDescription.h"
#include "utc/UTCWrapper.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TVelmUser;
class TVelmUserProfile;

inline constexpr int kMaxCallRulesPerUser = 15;

// "Call Rule Editor": one rule's name, triggers and conditions, and its sentences.
class TfrmCallRulesEditor : public TUTCDialog {
  Q_OBJECT
public:
  // The placement is read from the settings file on creation and written back on destruction.
  explicit TfrmCallRulesEditor(QWidget* parent = nullptr);
  ~TfrmCallRulesEditor() override;
  // The list to edit (not owned); its restrictions are turned off.
  void SetConditionList(TCallRuleConditions* list);
  TCallRuleConditions* ConditionList() const { return FConditionList; }
  void SetLocationsEnabled(bool enabled) { FIsLocationsEnabled = enabled; }
  void SetPrivileged(bool privileged);
  QLineEdit* NameEdit() const { return FName; }
  QCheckBox* SendDIDBox() const { return FSendDID; }
  QListWidget* Events() const { return FEvents; }
  QListWidget* ConditionsList() const { return FConditionsList; }
  TFrameRuleDescription* Description() const { return FDescription; }
  void accept() override;
  // The check lists' click handlers (also run by the UI-test wrapper).
  void EventsClickCheck();
  void ConditionsClickCheck();

protected:
  void showEvent(QShowEvent* e) override;

private:
  void UpdateOk();
  TCallRuleConditions* FConditionList = nullptr;
  bool FIsLocationsEnabled = false;
  bool FFilling = false;
  QLineEdit* FName;
  QListWidget *FEvents, *FConditionsList;
  TFrameRuleDescription* FDescription;
  QCheckBox* FSendDID;
  QPushButton* FOk;
};

// "Call Handling Rules": the ordered rules of one owner.
class TfrmCallRules : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCallRules(QWidget* parent = nullptr);
  ~TfrmCallRules() override;
  void SetList(std::unique_ptr<TVelmAdminCallRuleList> list);
  TVelmAdminCallRuleList* List() const { return FCallRules.get(); }
  void PrepareData();
  bool IsChanged() const { return FModified; }
  void SetModified(bool m);
  void SetReadOnly(bool ro);
  DB_ID OwnerID;
  QString OwnerName;
  bool OwnerUser = true;
  bool HasDIDorCallerID = false;
  QListWidget* Rules() const { return FRules; }
  TFrameRuleDescription* Description() const { return FDescription; }
  QAction *aNew, *aEdit, *aDelete, *aUp, *aDown;
  void FillRulesListBox();
  void UpdateButtons();
  void UpdateNumbersAndEnabled();
  // The rule of a row; null for a separator row.
  TCallRule* RuleOfRow(int row) const;

Q_SIGNALS:
  void OnCallRulesModified();

private:
  void New();
  void Edit();
  void Delete();
  void Move(int step);
  void ShowSelected();
  bool HasLaterRule(int i, int filter) const;
  std::unique_ptr<TVelmAdminCallRuleList> FCallRules;
  bool FModified = false;
  bool FReadOnly = false;
  bool FFilling = false;
  QListWidget* FRules;
  QWidget* FRight;
  QComboBox* FLocations;
  QWidget* FLocationPad;
  TFrameRuleDescription* FDescription;
};

// "User Preferences": the host dialog of the rule list.
class TCallRulesMotherForm : public TUTCDialog {
  Q_OBJECT
public:
  // The placement is read from the settings file on creation and written back on destruction.
  explicit TCallRulesMotherForm(QWidget* parent = nullptr);
  ~TCallRulesMotherForm() override;
  TfrmCallRules* CallRulesForm() const { return FCallRules; }
  bool IsChanged() const { return FCallRules->IsChanged(); }
  // Shows the rules of a user (TVelmUser*, or null for the profile's own) of a profile
  // (TVelmUserProfile*) modally; on OK they become the owner's, stored when its changes are
  // applied. Invokable so that other windows open it through the window registry.
  Q_INVOKABLE bool Edit(void* user, void* profile, bool editable, bool ownerIsUser);

protected:
  void showEvent(QShowEvent* e) override;

private:
  TfrmCallRules* FCallRules;
  QPushButton* FOk;
  bool FInitialized = false;
};

// Edits the rules of a user (or, without one, of the profile); true when closed with OK, and the
// edited list is then the owner's, stored when its changes are applied.
bool EditCallRules(QWidget* owner, TVelmUser* user, TVelmUserProfile* profile, bool editable, bool ownerIsUser);
void CopyCallRules(TVelmUserProfile* from, TVelmUserProfile* to);
