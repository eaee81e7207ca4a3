// The voice-mail notification windows of a user or a system service: the host window, the rule
// list, the rule editor and the description of a notification rule.
#pragma once

#include "forms/callrules/MsgNotifyDef.h"
#include "forms/callrules/RuleDescription.h"
#include "utc/UTCWrapper.h"

#include <QWidget>

#include <memory>

class QAction;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The e-mail and phone dialogs' checks: the cleaned comma-joined list, or an error text.
bool CheckNotifyEMails(QString& text, QString& error);
bool CheckNotifyPhones(QString& text, QString& error);
inline constexpr int kMaxNotifyDestinations = 6;

class TNotifyRuleDescription : public TBaseRuleDescription {
  Q_OBJECT
public:
  explicit TNotifyRuleDescription(QWidget* parent = nullptr);
  void UpdateDescription() override;
  void AfterEdit(TBaseRuleElement*) override { PlaceDelWarn(); }
  bool DelWarnShown() const;

private:
  void PlaceDelWarn();
  QPlainTextEdit* FDelWarn;
  bool FWantDelWarn = false;
};

class TfrmNotifyRuleEditor : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmNotifyRuleEditor(QWidget* parent = nullptr);
  void SetRule(TNotifyRule* rule);
  void SetConditions(TNotifyConditionList* list);
  TNotifyConditionList* Conditions() const { return FConditions; }
  TNotifyRule* Rule() const { return FRule; }
  QLineEdit* NameEdit() const { return FName; }
  QListWidget* ConditionsList() const { return FConditionsList; }
  QRadioButton* EachTime() const { return FEachTime; }
  QRadioButton* Aggregated() const { return FAggregated; }
  TNotifyRuleDescription* Description() const { return FDescription; }
  void UpdateAggregationCondition();
  bool ValidateData();
  void SaveData();
  void accept() override;
  bool UTC_AddNotifyStatement(int transport);
  bool UTC_DeleteNotifyStatement(int index);
  void UTC_CheckCondition(TNotifyCondition* condition);
  void ConditionsClickCheck();

protected:
  void showEvent(QShowEvent* e) override;

private:
  void FillSelectionList();
  void CheckMediaCondition();
  TNotifyConditionList* FConditions = nullptr;
  TNotifyRule* FRule = nullptr;
  bool FInternalChanges = true;
  bool FFilling = false;
  QLineEdit* FName;
  QRadioButton *FEachTime, *FAggregated;
  QListWidget* FConditionsList;
  TNotifyRuleDescription* FDescription;
};

class TfrmNotifyRules : public QWidget {
  Q_OBJECT
public:
  explicit TfrmNotifyRules(QWidget* parent = nullptr);
  DB_ID AUserID = {0, -1};
  qint32 ARuleOwner = 0;
  bool ReadOnly = false;
  void Velm_ReadData();
  qint32 ApplyChanges();
  bool IsChanged() const { return FIsModified; }
  void SetIsModified(bool m);
  TNotifyRuleList& Rules() { return FRules; }
  QListWidget* RulesList() const { return FList; }
  TNotifyRuleDescription* Description() const { return FDescription; }
  QAction *aNew, *aModify, *aDelete, *aUp, *aDown, *aSaveChanges;
  void FillRuleListbox();
  void UpdateButtons();
  void UpdateNumbersAndEnabled();
  TNotifyRule* RuleOfRow(int row) const;

Q_SIGNALS:
  void OnNotificationRulesModified();

private:
  void New();
  void Modify();
  void Delete();
  void Move(int step);
  TNotifyRuleList FRules;
  bool FIsModified = false;
  bool FFilling = false;
  QListWidget* FList;
  QWidget* FRight;
  TNotifyRuleDescription* FDescription;
};

// "VM Notifications": OK stores the changes; a failed store keeps the window open with the edits.
class TfrmVMNotificationBase : public TUTCDialog {
  Q_OBJECT
public:
  TfrmVMNotificationBase(QWidget* parent, const DB_ID& ownerId, qint32 ownerType, bool editable);
  // Without an owner yet: Edit names it (the window registry makes it so).
  explicit TfrmVMNotificationBase(QWidget* parent);
  TfrmNotifyRules* VMRulesForm() const { return FVMRules; }
  void btOKClick();
  // Reads the rules of the owner and shows them modally under the caption.
  Q_INVOKABLE void Edit(int ownerBoxId, int ownerDbId, int ownerType, const QString& caption, bool editable);

private:
  void SetOwner(const DB_ID& ownerId, qint32 ownerType, bool editable);
  TfrmNotifyRules* FVMRules;
  QPushButton* FOk;
};

void EditVMNotifications(QWidget* owner, const DB_ID& ownerId, qint32 ownerType, const QString& caption, bool editable);
