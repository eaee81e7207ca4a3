// Voice-mail notification rules of a user or a system service: the rule elements (conditions,
// notify statements, what happens to an unread message), their element list, and the rule list
// that reads and writes the rules one by one through the library's rule record.
#pragma once

#include "common/VelmDateTimeUtils.h"
#include "core/RuleFramework.h"
#include "core/ServerRecords.h"

#include <QStringList>

#include <memory>
#include <vector>

struct t_vm_notify_record;

inline constexpr int kMaxNotifyStatements = 12;

QString TransportName(int transport);
QString CallMethodName(int method);
QString AttachMessageName(int attach);
QString VMPostProcTypeStr(int type);
// Seconds after midnight of the date-time's time of day, its seconds dropped; and in minutes.
qint32 DateTimeToSeconds(const QDateTime& t);
qint32 DateTimeToMinutes(const QDateTime& t);
// The pause options' minutes and names, in menu order.
const std::vector<int>& PauseOptionMinutes();
QStringList PauseOptionNames();
QStringList RepeatCountNames();

class TNotifyConditionList;

// The base of the seven conditions.
class TNotifyCondition : public TBaseRuleElement {
public:
  using TBaseRuleElement::TBaseRuleElement;
  TLogicalOp GetLogicalOp() const override { return loAnd; }
  void RestoreDefaults() override;
  void ReadFromStringStream(TRulesReader&) override {}
  void WriteToStringStream(TRulesWriter&) override {}
  // Activates the condition with its value given (used when a rule is read and by the editors).
  void MarkDefined();
};

class TNotifyMediaCondition : public TNotifyCondition {
public:
  TNotifyMediaCondition();
  qint32 FMedia = 0;  // 1 voice, 2 fax
  QString GetTemplate() const override { return QStringLiteral("Message media is &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("Message media"); }
  void UpdateTextSpotValues() override;
  void ReadFromStringStream(TRulesReader& r) override { FMedia = r.ReadInteger(); }
  void WriteToStringStream(TRulesWriter& w) override { w.WriteInteger(FMedia); }
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  void SetMedia(qint32 media);
};

class TNotifyMsgClassCondition : public TNotifyCondition {
public:
  TNotifyMsgClassCondition();
  quint8 FMsgClass = 0;  // bits 1 normal, 2 urgent, 4 private
  QString GetTemplate() const override { return QStringLiteral("Message class is &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("Message class"); }
  void UpdateTextSpotValues() override;
  void ReadFromStringStream(TRulesReader& r) override { FMsgClass = quint8(r.ReadInteger()); }
  void WriteToStringStream(TRulesWriter& w) override { w.WriteInteger(FMsgClass); }
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TNotifyMsgFromCondition : public TNotifyCondition {
public:
  TNotifyMsgFromCondition();
  QString FMsgFrom;
  QString GetTemplate() const override { return QStringLiteral("Message from &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("Message from..."); }
  void UpdateTextSpotValues() override;
  void ReadFromStringStream(TRulesReader& r) override { FMsgFrom = r.ReadString(); }
  void WriteToStringStream(TRulesWriter& w) override { w.WriteQuotedString(FMsgFrom); }
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TNotifyMsgAggregationCondition : public TNotifyCondition {
public:
  TNotifyMsgAggregationCondition();
  qint32 FInterval = 0;   // hours
  qint32 FStartFrom = 0;  // seconds after midnight
  QString GetTemplate() const override { return QStringLiteral("Notification interval &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("Notification interval"); }
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TNotifyMsgOlderThanCondition : public TNotifyCondition {
public:
  TNotifyMsgOlderThanCondition();
  qint32 FHowOld = 0;  // seconds
  QString GetTemplate() const override { return QStringLiteral("Message older than &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("Message is older than"); }
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TNotifyTimeOfDayCondition : public TNotifyCondition {
public:
  TNotifyTimeOfDayCondition();
  quint32 FTimeFrom = 0, FTimeTo = 0;  // minutes after midnight
  QString GetTemplate() const override { return QStringLiteral("Time of day &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("Time of day"); }
  void UpdateTextSpotValues() override;
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TNotifyWeekDaysCondition : public TNotifyCondition {
public:
  TNotifyWeekDaysCondition();
  TWeekDaysSet FDays;
  QString GetTemplate() const override { return QStringLiteral("On days of Week &Please, specify&"); }
  QString GetDescription() const override { return QStringLiteral("On days of week"); }
  void UpdateTextSpotValues() override;
  void ReadFromStringStream(TRulesReader& r) override { SetDaysAsByte(quint8(r.ReadInteger())); }
  void WriteToStringStream(TRulesWriter& w) override { w.WriteInteger(GetDaysAsByte()); }
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  quint8 GetDaysAsByte() const { return DaysOfWeekToByte(FDays); }
  void SetDaysAsByte(quint8 mask);
};

class TVMPostProcessingAction : public TBaseRuleElement {
public:
  TVMPostProcessingAction();
  qint32 FPostProc = 0;
  void UpdateTextSpotValues() override;
  void ReadFromStringStream(TRulesReader& r) override { FPostProc = r.ReadInteger(); }
  void WriteToStringStream(TRulesWriter& w) override { w.WriteInteger(FPostProc); }
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  // Sets the value, marks the element defined and refreshes its text.
  void SetPostProc(qint32 value);
  void SetPostProcInteger(qint32 value) { FPostProc = value; }
};

class TNotifyStatement : public TBaseRuleElement {
public:
  explicit TNotifyStatement(const QString& name = QString());
  QString FEMail, FCallDestination;
  qint32 FAttachMessage = 0;
  qint32 FCallMethod = 0;
  qint32 FTransport = 0;
  qint32 FRepeatCounter = 0;
  qint32 FPause = 0;

  QString GetTemplate() const override;
  void RestoreDefaults() override;
  void UpdateTextSpotValues() override;
  bool GetCanMoveUp() const override;
  bool GetCanMoveDown() const override;
  bool GetCanDelete() const override;
  bool DeleteItem() override;
  void ReadFromStringStream(TRulesReader& r) override { FEMail = r.ReadString(); }
  void WriteToStringStream(TRulesWriter&) override {}
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;

  void SetEmail(const QString& v);
  void SetCallDestination(const QString& v);
  void SetAttachMessage(qint32 v);
  void SetCallMethod(qint32 v);
  void SetPause(qint32 minutes);
  void SetRepeatCounter(qint32 count);
  void SetTransport(qint32 transport);
  // Hides the pause and repeat parts (an aggregated rule has neither).
  void SetShortTemplate(bool shortTemplate);

private:
  void ApplyShortTemplate();
};

class TAddNotifyStatement : public TBaseRuleElement {
public:
  TAddNotifyStatement();
  bool FResult = false;
  QString GetTemplate() const override { return QStringLiteral("&Add Notify Statement&"); }
  QString GetFormattedCondition() override { return {}; }
  void ReadFromStringStream(TRulesReader&) override {}
  void WriteToStringStream(TRulesWriter&) override {}
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  // Takes a free statement of the transport; false (with the limit shown) when none is free.
  bool Execute(qint32 transport);
};

class TNotifyConditionList : public TConditionList {
public:
  using TConditionList::TConditionList;
  bool FIsAggregated = false;
  bool IsAggregated() const { return FIsAggregated; }
  void SetAggregated(bool aggregated);

  void SetRestrictions(bool flag) override;
  void FillList() override;
  void CopyList(const TConditionList& source) override;
  std::unique_ptr<TConditionList> NewEmpty(const DB_ID& userId) const override;

  TNotifyMediaCondition* GetMediaCond() const { return GetConditionByClassType<TNotifyMediaCondition>(); }
  TNotifyMsgClassCondition* GetClassCond() const { return GetConditionByClassType<TNotifyMsgClassCondition>(); }
  TNotifyMsgFromCondition* GetFromCond() const { return GetConditionByClassType<TNotifyMsgFromCondition>(); }
  TNotifyMsgOlderThanCondition* GetOlderCond() const { return GetConditionByClassType<TNotifyMsgOlderThanCondition>(); }
  TNotifyTimeOfDayCondition* GetTimeCond() const { return GetConditionByClassType<TNotifyTimeOfDayCondition>(); }
  TNotifyWeekDaysCondition* GetDaysCond() const { return GetConditionByClassType<TNotifyWeekDaysCondition>(); }
  TNotifyMsgAggregationCondition* GetAggrCond() const { return GetConditionByClassType<TNotifyMsgAggregationCondition>(); }
  TVMPostProcessingAction* GetPostProcessAction() const { return GetConditionByClassType<TVMPostProcessingAction>(); }
  TAddNotifyStatement* GetAddStatement() const { return GetConditionByClassType<TAddNotifyStatement>(); }
  int GetNotifyStatementCount() const;
  // The n-th active statement (from 0); null past the last.
  TNotifyStatement* GetNotifyStatementByIndex(int index) const;
  // The add element is active exactly when the list has no restrictions, is not aggregated and
  // has a free statement.
  void ShowHideAddNotification();
};

TNotifyStatement* GetFreeNotifyStatement(const TConditionList& list);

class TNotifyRule : public TRuleCustom {
public:
  TNotifyRule(const DB_ID& ownerId, bool ownerIsUser);
  TNotifyConditionList& GetNotifyConditions() const { return static_cast<TNotifyConditionList&>(*FConditions); }
  bool IsAggregated() const { return GetNotifyConditions().IsAggregated(); }
  void SetAggregated(bool a) { GetNotifyConditions().SetAggregated(a); }
  // The first element of each class in the rule's list (null before the list is filled).
  TNotifyStatement* GetNotifyStatement() const { return GetNotifyConditions().GetConditionByClassType<TNotifyStatement>(); }
  TNotifyMsgFromCondition* GetMsgFromRule() const { return GetNotifyConditions().GetFromCond(); }
  TNotifyMediaCondition* GetMediaCondition() const { return GetNotifyConditions().GetMediaCond(); }
  TNotifyMsgClassCondition* GetMsgClassCondition() const { return GetNotifyConditions().GetClassCond(); }
  TNotifyMsgAggregationCondition* GetAggregationCondition() const { return GetNotifyConditions().GetAggrCond(); }
  TNotifyMsgOlderThanCondition* GetMsgOlderThanCondition() const { return GetNotifyConditions().GetOlderCond(); }
  TNotifyTimeOfDayCondition* GetTimeOfDayCondition() const { return GetNotifyConditions().GetTimeCond(); }
  TNotifyWeekDaysCondition* GetWeekDaysCondition() const { return GetNotifyConditions().GetDaysCond(); }
  TVMPostProcessingAction* GetVMPostProcessingAction() const { return GetNotifyConditions().GetPostProcessAction(); }
  static std::unique_ptr<TNotifyRule> CreateCopy(const TNotifyRule& rule);
};

// The rule's record conversions (the library's codec turns the record into the stored body).
void InitConditionsFromDB(const t_vm_notify_record& record, TNotifyRule& rule);
// The stored body text of the rule; empty when the codec gives none.
QByteArray InitDBBodyStructure(const TNotifyRule& rule);

class TNotifyRuleList {
public:
  DB_ID FUserID = {0, -1};
  qint32 FRuleOwner = 0;  // VMNotificationRuleOwnerType
  int Count() const { return int(FRules.size()); }
  TNotifyRule& Rules(int i) const { return *FRules.at(size_t(i)); }
  TNotifyRule* Add(std::unique_ptr<TNotifyRule> rule);
  std::unique_ptr<TNotifyRule> Extract(int i);
  void Exchange(int a, int b) { std::swap(FRules.at(size_t(a)), FRules.at(size_t(b))); }
  int GetIndexByPointer(const TNotifyRule* rule) const;
  void SortByNumber();
  void Clear() { FRules.clear(); }

  qint32 Velm_GetRules();
  // Writes the changes in order; stops at the first refusal (0: all stored).
  qint32 Velm_SetRules();

private:
  qint32 AddDBRule(TNotifyRule& rule);
  qint32 UpdateDBRule(TNotifyRule& rule);
  qint32 DeleteDBRule(TNotifyRule& rule);
  std::vector<std::unique_ptr<TNotifyRule>> FRules;
};
