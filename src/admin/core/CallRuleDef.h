// The elements of a call-handling rule (triggers, conditions, the action and its find-me steps),
// their element list with the full prototype layout, and the rule text (version 2) they are
// stored in.
#pragma once

#include "common/VelmDateTimeUtils.h"
#include "core/RuleFramework.h"
#include "kdb/modules/CallRouting.h"

#include <QStringList>

#include <array>

// Action types (the server's command values 1 to 4; 0 is an action not chosen yet).
enum TCallRuleAction : qint32 { chraNone = 0, chraForward = 1, chraVoiceMail = 2, chraReject = 3, chraFindMe = 4 };
enum FindMe_Confirmation : qint32 { chrConnectImmediaty = 0, chrAskBeforeConnect = 1 };
enum TCHRDestinationType { chrdtUndefined = 0, chrdtPhoneNumber = 1, chrdtDeviceID = 2, chrdtMetaDevice = 3, chrdtAllDevices = 4 };
inline constexpr std::array<const char*, 5> sCHR_DestPrefixes = {"", "#", "$", "$", "*"};

// Presences (server values 0 to 10) and the 16-bit set of them.
QString PresenceToStr(int presence);
quint16 GetCallRulesUserPresences();
QString constEventTitleStr(int trigger);
QString constRuleTitleStr(int condition);
QString FindMeConfirmationStr(int confirmation);
// The try destination's defaults, section "CHR" of the settings file (15 seconds, connect
// immediately when unset); the administrator's last choices become the new defaults.
int DefaultTryTimeout();
int DefaultTryConfirmation();
void SetDefaultTryTimeout(int seconds);
void SetDefaultTryConfirmation(int confirmation);
QString RecordMessageStr(bool record);
QString FindMeProvideUpdatesStr(bool provide);
// The greetings a voice-mail action may play: name of an id (an unknown id names id 0).
QString GreetingName(qint32 id);

// ---- triggers and conditions -------------------------------------------------------------------

class TCallHandlingEvent : public TBaseRuleElement {
public:
  using TBaseRuleElement::TBaseRuleElement;
  TLogicalOp GetLogicalOp() const override { return loOr; }
};

class TCallHandlingCondition : public TBaseRuleElement {
public:
  using TBaseRuleElement::TBaseRuleElement;
  TLogicalOp GetLogicalOp() const override { return loAnd; }
};

// An element kind with no values: its item holds nothing.
template <class Base>
class TFixedElement : public Base {
public:
  using Base::Base;
  void ReadFromStringStream(TRulesReader&) override {}
  void WriteToStringStream(TRulesWriter& w) override;
  virtual QString ItemName() const = 0;
};

class TBusyEvent : public TFixedElement<TCallHandlingEvent> {
public:
  TBusyEvent();
  QString GetTemplate() const override { return QStringLiteral("when I am using the phone"); }
  void RestoreDefaults() override;
  QString ItemName() const override { return QStringLiteral("Busy"); }
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TNoAnswerEvent : public TCallHandlingEvent {
public:
  TNoAnswerEvent();
  qint32 FRingsLong = 5;
  QString GetTemplate() const override { return QStringLiteral("when no answer &After (please, specify) seconds&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TAnyCallEvent : public TFixedElement<TCallHandlingEvent> {
public:
  TAnyCallEvent();
  QString GetTemplate() const override { return QStringLiteral("for any incoming call"); }
  void RestoreDefaults() override;
  QString ItemName() const override { return QStringLiteral("AnyCall"); }
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TPresenceRule : public TCallHandlingCondition {
public:
  TPresenceRule();
  quint16 FPresences = 0;  // bit n: presence n
  QString GetTemplate() const override { return QStringLiteral("my presence is &Please, specify&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  // The set's names, ascending, comma-delimited with ' quoting names that hold a blank.
  QString PresencesAsString() const;
  void SetPresencesAsString(const QString& text);
  quint16 PresencesAsWord() const { return FPresences; }
};

class TCallFromRule : public TCallHandlingCondition {
public:
  TCallFromRule();
  QStringList FListFrom;
  QString GetTemplate() const override { return QStringLiteral("call is from &Please, specify&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TDateSpanRule : public TCallHandlingCondition {
public:
  TDateSpanRule();
  TDateSpanList FDateSpanList;
  QString GetTemplate() const override { return QStringLiteral("&In Specific date span&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TTimeFrameRule : public TCallHandlingCondition {
public:
  TTimeFrameRule();
  TTimeFrameList FTimeFrameList;
  QString GetTemplate() const override { return QStringLiteral("&Within specific time frame&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TWeekDaysRule : public TCallHandlingCondition {
public:
  TWeekDaysRule();
  TWeekDaysSet FDays;
  QString GetTemplate() const override { return QStringLiteral("on &Specific Days&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class THolidaysRule : public TFixedElement<TCallHandlingCondition> {
public:
  THolidaysRule();
  QString GetTemplate() const override { return QStringLiteral("holidays"); }
  void RestoreDefaults() override;
  QString ItemName() const override { return QStringLiteral("Holidays"); }
  void Compile(TRulesCompiler& c) override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TLocationRule : public TCallHandlingCondition {
public:
  TLocationRule();
  qint32 FLocationID = 0;
  QString FLocationName;
  QString GetTemplate() const override { return QStringLiteral("my location is &Please, specify&"); }
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

// ---- the action and find me --------------------------------------------------------------------

class TCallHandlingAction : public TBaseRuleElement {
public:
  TCallHandlingAction();
  qint32 FActionType = chraNone;
  QString FForwardDestination;
  qint32 FVMGreeting = 0;
  qint32 FForwardGreeting = 0;
  bool FNoRecording = false;
  bool FMenuClicked = false;
  QString GetTemplate() const override { return QStringLiteral("&Select specific action&&&"); }
  void RestoreDefaults() override;
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  qint32 ActionTypeAsInteger() const { return FActionType; }
  // Switches the find-me elements of the list on or off.
  void ActivateFindMe();
  void DeactivateFindMe();

protected:
  explicit TCallHandlingAction(const char* className);
  void CopyActionValues(const TCallHandlingAction& from);
};

// The action taken when find me reaches nobody.
class TFindMeIfUnsucc : public TCallHandlingAction {
public:
  TFindMeIfUnsucc();
  QString GetFormattedCondition() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TTryDestination : public TBaseRuleElement {
public:
  explicit TTryDestination(const QString& name = QString());
  ~TTryDestination() override;
  QString FFormattedContacts;
  QString FContacts;  // as displayed
  quint16 FTimeout = 15;
  qint32 FConfirmation = chrConnectImmediaty;
  std::vector<KDB_CallRouting::TMetaDevice> FMetaDevices;
  bool FHasHomePhoneDestination = false, FHasCellPhoneDestination = false;

  QString GetTemplate() const override { return QStringLiteral("Try &Please, specify& for &timeout& seconds &confirmation&"); }
  bool GetCanDelete() const override;
  void RestoreDefaults() override;
  void SetActive(bool flag) override;
  void ReadFromStringStream(TRulesReader& r) override;
  void WriteToStringStream(TRulesWriter& w) override;
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
  // Reads the formatted contacts into the displayed contacts and the two phone flags.
  void ParseContacts();
  void SetContacts(const QString& formatted);
  void SetTimeout(quint16 seconds);
  void SetConfirmation(qint32 confirmation);
};

class TTryAddMoreContacts : public TBaseRuleElement {
public:
  TTryAddMoreContacts();
  QString GetTemplate() const override { return QStringLiteral("&add more contacts&"); }
  void RestoreDefaults() override;
  void ReadFromStringStream(TRulesReader&) override {}
  void WriteToStringStream(TRulesWriter&) override {}
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

class TCallHandlingFindMeProvideUpates : public TBaseRuleElement {
public:
  TCallHandlingFindMeProvideUpates();
  bool FProvideUpdates = true;
  QString GetTemplate() const override {
    return QStringLiteral("&specify& updates to the caller while system tries to find me");
  }
  void RestoreDefaults() override;
  void ReadFromStringStream(TRulesReader&) override {}
  void WriteToStringStream(TRulesWriter&) override {}
  void UpdateTextSpotValues() override;
  std::unique_ptr<TBaseRuleElement> CloneValues() const override;
};

// ---- the element list --------------------------------------------------------------------------

class TCallRuleConditions : public TConditionList {
public:
  using TConditionList::TConditionList;
  static constexpr int AnyCallIndex = 2;
  void FillList() override;
  std::unique_ptr<TConditionList> NewEmpty(const DB_ID& userId) const override;
  TCallHandlingAction* GetAction() const { return GetConditionByClassType<TCallHandlingAction>(); }
  // Reads the triggers, conditions and action (the version is read already); a syntax error is
  // shown and ends the reading with what was read so far.
  void ReadFromStringStream(TRulesReader& reader);
  void WriteToStringStream(TRulesWriter& writer);
  // Why the active values cannot be written into a rule text (a quoted value holding a double
  // quote or a control character, a caller entry holding a comma); empty when they can.
  QString TextProblem() const;
};

// ---- unit functions ----------------------------------------------------------------------------

// A new trigger or condition of the item name (any case); an unknown name is a syntax error.
std::unique_ptr<TBaseRuleElement> Get_condition_class_by_name(const QString& name);
// The item name of exactly the element's class; empty for the others.
QString Get_name_by_class_type(const TBaseRuleElement& element);
qint32 Get_action_type_by_name(const QString& name);
QString Get_action_name_by_type(qint32 type);
bool ContainsHomePhoneDestination(const TConditionList& list);
bool ContainsCellPhoneDestination(const TConditionList& list);
int ActiveTryStatementCount(const TConditionList& list);
// The entries of a formatted contacts text (quoted entries may hold doubled quotes), and back.
QStringList SplitFormattedContacts(const QString& text);
QString JoinFormattedContacts(const QStringList& entries);
