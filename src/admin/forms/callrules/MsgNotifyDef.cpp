/*
 * Converts voice-mail notification rules between the library's rule record and a list of editable
 * elements, and sends rule changes to the server. On reading, Velm_GetRules fetches the rules, has
 * each body parsed into a record and lets InitConditionsFromDB switch on the elements the record
 * mentions. On writing, Velm_SetRules picks delete, add or update from a rule's flags, and
 * InitDBBodyStructure turns the active elements back into a body. Notify statements form a fixed
 * pool in which FActive marks the ones in use. Element texts are shown through numbered text
 * spots, so a value has to be set before its spots are refreshed, and a statement's transport
 * before its other values.
 */
#include "forms/callrules/MsgNotifyDef.h"

#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/dbmgr/DMC_Exports.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

// Text crosses the library boundary in code page 1252, so a character outside that page has no
// exact byte there. The result owns the bytes: keep it alive while a record points into it.
QByteArray ansi(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }
QString fromAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

// QTime::addSecs wraps at 24 hours, so 86400 gives midnight again, the same as 0.
QString ShortTime(qint32 secondsAfterMidnight) {
  return QLocale().toString(QTime(0, 0).addSecs(secondsAfterMidnight), QLocale::ShortFormat);
}

// The user id given to the condition list of a new rule; the rule's owner is held by the rule
// itself.
const DB_ID kNullId = {0, -1};

}  // namespace

QString TransportName(int transport) {
  switch (transport) {
    case vmnt_email: return QStringLiteral("E-mail Notify Statement");
    case vmnt_phonecall: return QStringLiteral("Call Notify Statement");
    default: return {};
  }
}

QString CallMethodName(int method) {
  switch (method) {
    case vmnd_simultaneously: return QStringLiteral("simultaneously");
    case vmnd_sequentially: return QStringLiteral("sequentially");
    default: return {};
  }
}

// Only 1 means that the message is attached; another value reads as not attached.
QString AttachMessageName(int attach) {
  return attach == 1 ? QStringLiteral("attach message") : QStringLiteral("do not attach message");
}

// Throws for an unknown type, unlike the name functions above, which return an empty string. Check
// the range first when the value comes from a record.
QString VMPostProcTypeStr(int type) {
  switch (type) {
    case vmnppt_None: return QStringLiteral("Leave the message marked as unread on phone system");
    case vmnppt_MarkSaved: return QStringLiteral("Mark the message as saved on the system");
    case vmnppt_Delete: return QStringLiteral("Delete the message from my mailbox on the phone system");
    default: throw std::logic_error(QString(QStringLiteral("Unknown post-processing type %1").arg(type)).toStdString());
  }
}

// Gives whole minutes expressed in seconds: 08:30:45 becomes 8 * 3600 + 30 * 60 = 30600, which
// DateTimeToMinutes turns into 510.
qint32 DateTimeToSeconds(const QDateTime& t) {
  const QTime time = t.time();
  return time.hour() * 3600 + time.minute() * 60;
}

qint32 DateTimeToMinutes(const QDateTime& t) { return DateTimeToSeconds(t) / 60; }

// Runs parallel to PauseOptionNames: index 3 is 10 here and "10 minutes" there, so an option has
// to be added to both at the same place. The static vector lets the returned reference stay valid
// after the call.
const std::vector<int>& PauseOptionMinutes() {
  static const std::vector<int> minutes = {0, 1, 5, 10, 30, 60, 240};
  return minutes;
}

QStringList PauseOptionNames() {
  return {QStringLiteral("do not pause"), QStringLiteral("1 minute"),   QStringLiteral("5 minutes"),
          QStringLiteral("10 minutes"),   QStringLiteral("30 minutes"), QStringLiteral("60 minutes"),
          QStringLiteral("240 minutes")};
}

// The index in this list is the repeat count itself, with 0 for no repeat.
QStringList RepeatCountNames() {
  return {QStringLiteral("do not repeat"),  QStringLiteral("repeat 1 time"),  QStringLiteral("repeat 2 times"),
          QStringLiteral("repeat 3 times"), QStringLiteral("repeat 4 times"), QStringLiteral("repeat 5 times")};
}

// ---- conditions --------------------------------------------------------------------------------

void TNotifyCondition::RestoreDefaults() {
  TBaseRuleElement::RestoreDefaults();
  FIdent = 1;
}

// Set the condition's value before calling this. FUndefined has to be cleared before the refresh,
// because the UpdateTextSpotValues overrides write no value text while it is set.
void TNotifyCondition::MarkDefined() {
  SetActive(true);
  FUndefined = false;
  UpdateTextSpotValues();
}

// Init is called from this constructor's body, as in the other elements: a virtual call made while
// the base constructor runs would not reach the overrides of this class.
TNotifyMediaCondition::TNotifyMediaCondition() : TNotifyCondition("TNotifyMediaCondition") { Init(); }
void TNotifyMediaCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (FUndefined) return;
  // A value other than 1 or 2 leaves the spot with the text it had after the base refresh.
  if (FMedia == 1) SafeSetSpotString(1, QStringLiteral("voice"));
  else if (FMedia == 2) SafeSetSpotString(1, QStringLiteral("fax"));
}
// Copies the name and the value only, as the other conditions do; FActive and FUndefined are not
// carried over here.
std::unique_ptr<TBaseRuleElement> TNotifyMediaCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyMediaCondition>();
  e->Name = Name;
  e->FMedia = FMedia;
  return e;
}
void TNotifyMediaCondition::SetMedia(qint32 media) {
  FMedia = media;
  UpdateTextSpotValues();
}

TNotifyMsgClassCondition::TNotifyMsgClassCondition() : TNotifyCondition("TNotifyMsgClassCondition") { Init(); }
// The class is a bit mask, so several names can appear: 5 (1 + 4) shows "normal,private". A mask
// with none of the three bits gives an empty text.
void TNotifyMsgClassCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (FUndefined) return;
  QStringList names;
  if (FMsgClass & vmnct_NORMAL) names << QStringLiteral("normal");
  if (FMsgClass & vmnct_URGENT) names << QStringLiteral("urgent");
  if (FMsgClass & vmnct_CONFIDENTIAL) names << QStringLiteral("private");
  SafeSetSpotString(1, names.join(QLatin1Char(',')));
}
std::unique_ptr<TBaseRuleElement> TNotifyMsgClassCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyMsgClassCondition>();
  e->Name = Name;
  e->FMsgClass = FMsgClass;
  return e;
}

TNotifyMsgFromCondition::TNotifyMsgFromCondition() : TNotifyCondition("TNotifyMsgFromCondition") { Init(); }
void TNotifyMsgFromCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, FMsgFrom);
}
std::unique_ptr<TBaseRuleElement> TNotifyMsgFromCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyMsgFromCondition>();
  e->Name = Name;
  e->FMsgFrom = FMsgFrom;
  return e;
}

TNotifyMsgAggregationCondition::TNotifyMsgAggregationCondition() : TNotifyCondition("TNotifyMsgAggregationCondition") {
  Init();
}
void TNotifyMsgAggregationCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (!FUndefined)
    SafeSetSpotString(1, QStringLiteral("%1 hours, starting from %2").arg(FInterval).arg(ShortTime(FStartFrom)));
}
std::unique_ptr<TBaseRuleElement> TNotifyMsgAggregationCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyMsgAggregationCondition>();
  e->Name = Name;
  e->FInterval = FInterval;
  e->FStartFrom = FStartFrom;
  return e;
}

TNotifyMsgOlderThanCondition::TNotifyMsgOlderThanCondition() : TNotifyCondition("TNotifyMsgOlderThanCondition") {
  Init();
}
void TNotifyMsgOlderThanCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (FUndefined) return;
  // Splits the seconds into days and a remainder. For 93784 the days are 1 and rest is 7384, which
  // gives 2 h, 3 min and 4 sec.
  const qint32 rest = FHowOld % 86400;
  SafeSetSpotString(1, QStringLiteral("%1 days, %2 h, %3 min, %4 sec")
                           .arg(FHowOld / 86400)
                           .arg(rest / 3600)
                           .arg(rest % 3600 / 60)
                           .arg(rest % 60));
}
std::unique_ptr<TBaseRuleElement> TNotifyMsgOlderThanCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyMsgOlderThanCondition>();
  e->Name = Name;
  e->FHowOld = FHowOld;
  return e;
}

TNotifyTimeOfDayCondition::TNotifyTimeOfDayCondition() : TNotifyCondition("TNotifyTimeOfDayCondition") { Init(); }
// The limits are minutes, while ShortTime takes seconds: 510 becomes 30600 and shows as half past
// eight. A limit of 1440 wraps round and shows as midnight.
void TNotifyTimeOfDayCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (!FUndefined)
    SafeSetSpotString(1, QStringLiteral("from %1 to %2").arg(ShortTime(qint32(FTimeFrom) * 60), ShortTime(qint32(FTimeTo) * 60)));
}
// The stream holds two bare integers, so they must be read in the order WriteToStringStream writes
// them: start, then end.
void TNotifyTimeOfDayCondition::ReadFromStringStream(TRulesReader& r) {
  FTimeFrom = quint32(r.ReadInteger());
  FTimeTo = quint32(r.ReadInteger());
}
void TNotifyTimeOfDayCondition::WriteToStringStream(TRulesWriter& w) {
  w.WriteInteger(FTimeFrom);
  w.WriteInteger(FTimeTo);
}
std::unique_ptr<TBaseRuleElement> TNotifyTimeOfDayCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyTimeOfDayCondition>();
  e->Name = Name;
  e->FTimeFrom = FTimeFrom;
  e->FTimeTo = FTimeTo;
  return e;
}

TNotifyWeekDaysCondition::TNotifyWeekDaysCondition() : TNotifyCondition("TNotifyWeekDaysCondition") { Init(); }
void TNotifyWeekDaysCondition::UpdateTextSpotValues() {
  TNotifyCondition::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, DaysToShortStr(FDays));
}
std::unique_ptr<TBaseRuleElement> TNotifyWeekDaysCondition::CloneValues() const {
  auto e = std::make_unique<TNotifyWeekDaysCondition>();
  e->Name = Name;
  e->FDays = FDays;
  return e;
}
// Replaces the whole set. Bit d stands for TWeekDays(d), so mask 5 selects the days with values 0
// and 2; bit 7 is ignored and 0 leaves the set empty. The text changes only if the condition is
// already defined, otherwise MarkDefined has to follow.
void TNotifyWeekDaysCondition::SetDaysAsByte(quint8 mask) {
  FDays = TWeekDaysSet();
  for (int d = 0; d < 7; ++d)
    if (mask & (1u << d)) FDays.Include(TWeekDays(d));
  UpdateTextSpotValues();
}

TVMPostProcessingAction::TVMPostProcessingAction() : TBaseRuleElement("TVMPostProcessingAction") {
  Init();
  FUndefined = false;  // leaving the message unread is a value of its own
}
void TVMPostProcessingAction::UpdateTextSpotValues() {
  TBaseRuleElement::UpdateTextSpotValues();
  // The range check keeps an unknown stored value away from VMPostProcTypeStr, which would throw;
  // FPostProc still keeps that value.
  if (!FUndefined && FPostProc >= 0 && FPostProc <= 2) SafeSetSpotString(1, VMPostProcTypeStr(FPostProc));
}
std::unique_ptr<TBaseRuleElement> TVMPostProcessingAction::CloneValues() const {
  auto e = std::make_unique<TVMPostProcessingAction>();
  e->Name = Name;
  e->FPostProc = FPostProc;
  return e;
}
void TVMPostProcessingAction::SetPostProc(qint32 value) {
  FPostProc = value;
  FUndefined = false;
  UpdateTextSpotValues();
}

// ---- notify statements -------------------------------------------------------------------------

TNotifyStatement::TNotifyStatement(const QString& name) : TBaseRuleElement("TNotifyStatement") { Init(name); }

// The pieces between ampersands, counted from 0, are the text spots the setters below address. In
// the e-mail template 1 is the address, 3 the attach choice and 4 to 6 the pause. The call
// template has the destination in 1, the method in 3, the pause in 4 to 6 and the repeat in 8 to
// 10. Changing a template means changing those numbers too.
QString TNotifyStatement::GetTemplate() const {
  switch (FTransport) {
    case vmnt_email: return QStringLiteral("by E-mail at &Please, specify&, &attach&, pause for && minutes");
    case vmnt_phonecall:
      return QStringLiteral("by Call to &Please, specify&, &call method&, pause for && minutes&&, repeat && times");
    default: return QStringLiteral("&&");
  }
}

// Depends on FTransport, so SetTransport comes first. It also wipes the destination, pause and
// options, so values from a record must be set afterwards.
void TNotifyStatement::RestoreDefaults() {
  TBaseRuleElement::RestoreDefaults();
  FCanDelete = FCanMove = true;
  // Rebuilds the spots before the setters below write into them.
  SplitCondition(GetTemplate());
  if (FTransport == vmnt_email) {
    FEMail.clear();
    SetAttachMessage(0);
  } else if (FTransport == vmnt_phonecall) {
    FCallDestination.clear();
    SetCallMethod(vmnd_simultaneously);
    SetRepeatCounter(0);
  }
  SafeSetSpotString(1, QStringLiteral("Please, specify"));
  SetPause(0);
  // The spots were rebuilt above, so the visibility of the pause and repeat parts has to be
  // applied again.
  ApplyShortTemplate();
}

void TNotifyStatement::UpdateTextSpotValues() {
  TBaseRuleElement::UpdateTextSpotValues();
  ApplyShortTemplate();
}

// Takes the form from the owning list, where a statement without a list gets the long form. Spots
// from 4 on are the pause and repeat parts. The static_cast requires that a statement is linked
// only to a TNotifyConditionList.
void TNotifyStatement::ApplyShortTemplate() {
  const bool shortTemplate = FConditionList && static_cast<TNotifyConditionList*>(FConditionList)->IsAggregated();
  for (size_t i = 4; i < TextSpots.size(); ++i) TextSpots[i].Visible = !shortTemplate;
}

void TNotifyStatement::SetShortTemplate(bool shortTemplate) {
  for (size_t i = 4; i < TextSpots.size(); ++i) TextSpots[i].Visible = !shortTemplate;
}

namespace {
// Looks for an active statement on one side of s, leaving out s itself. With s at index 2, before
// checks 0 and 1, otherwise the search starts at 3. Unused statements of the pool and elements of
// other classes do not count.
bool OtherActiveStatement(const TNotifyStatement& s, bool before) {
  const TConditionList* l = s.FConditionList;
  if (!l) return false;
  const int at = s.GetIndex();
  for (int i = 0; i < l->Count(); ++i) {
    if ((before && i >= at) || (!before && i <= at)) continue;
    if (dynamic_cast<const TNotifyStatement*>(l->GetRule(i)) && l->GetRule(i)->FActive) return true;
  }
  return false;
}
}  // namespace

bool TNotifyStatement::GetCanMoveUp() const { return OtherActiveStatement(*this, true); }
bool TNotifyStatement::GetCanMoveDown() const { return OtherActiveStatement(*this, false); }
// Another active statement must exist on either side, so the only active statement of a rule
// cannot be deleted.
bool TNotifyStatement::GetCanDelete() const { return GetCanMoveUp() || GetCanMoveDown(); }

bool TNotifyStatement::DeleteItem() {
  // The list is remembered before the base call, so the refresh below does not depend on what that
  // call does to the element's link.
  TConditionList* l = FConditionList;
  TBaseRuleElement::DeleteItem();
  if (auto* nl = dynamic_cast<TNotifyConditionList*>(l)) nl->ShowHideAddNotification();
  return true;
}

// The fields are copied directly and not through the setters, so the clone's text spots are not
// filled from them here.
std::unique_ptr<TBaseRuleElement> TNotifyStatement::CloneValues() const {
  auto e = std::make_unique<TNotifyStatement>(Name);
  e->FEMail = FEMail;
  e->FCallDestination = FCallDestination;
  e->FAttachMessage = FAttachMessage;
  e->FCallMethod = FCallMethod;
  e->FTransport = FTransport;
  e->FRepeatCounter = FRepeatCounter;
  e->FPause = FPause;
  return e;
}

// Shares spot 1 with SetCallDestination, just as SetAttachMessage and SetCallMethod share spot 3.
// Call only the setters that belong to the current transport, or the text of the other one is
// overwritten.
void TNotifyStatement::SetEmail(const QString& v) {
  FEMail = v;
  SafeSetSpotString(1, v);
}
void TNotifyStatement::SetCallDestination(const QString& v) {
  FCallDestination = v;
  SafeSetSpotString(1, v);
}
void TNotifyStatement::SetAttachMessage(qint32 v) {
  FAttachMessage = v;
  SafeSetSpotString(3, AttachMessageName(v));
}
void TNotifyStatement::SetCallMethod(qint32 v) {
  FCallMethod = v;
  SafeSetSpotString(3, CallMethodName(v));
}
void TNotifyStatement::SetPause(qint32 minutes) {
  // Without a known transport the template has no pause part, so the value is neither stored nor
  // shown.
  if (FTransport != vmnt_email && FTransport != vmnt_phonecall) return;
  FPause = minutes;
  // Zero rewrites the words around the number as well: the text becomes ",  do not pause" instead
  // of ", pause for 5 minutes". Both branches set all three spots, so switching back and forth
  // leaves no old words behind.
  if (minutes == 0) {
    SafeSetSpotString(4, QStringLiteral(", "));
    SafeSetSpotString(5, QStringLiteral(" do not pause"));
    SafeSetSpotString(6, QString());
  } else {
    SafeSetSpotString(4, QStringLiteral(", pause for "));
    SafeSetSpotString(5, QString::number(minutes));
    SafeSetSpotString(6, minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
  }
}
// Spots 8 to 10 belong to the call template only. A count of 1 reads ", repeat 1 time" and 2 reads
// ", repeat 2 times".
void TNotifyStatement::SetRepeatCounter(qint32 count) {
  FRepeatCounter = count;
  if (count == 0) {
    SafeSetSpotString(8, QStringLiteral(", "));
    SafeSetSpotString(9, QStringLiteral(" do not repeat"));
    SafeSetSpotString(10, QString());
  } else {
    SafeSetSpotString(8, QStringLiteral(", repeat "));
    SafeSetSpotString(9, QString::number(count));
    SafeSetSpotString(10, count == 1 ? QStringLiteral(" time") : QStringLiteral(" times"));
  }
}
// Splitting the new template replaces the spot texts, but the value fields keep their contents.
// RestoreDefaults or the setters have to follow to make the two agree.
void TNotifyStatement::SetTransport(qint32 transport) {
  FTransport = transport;
  SplitCondition(GetTemplate());
  ApplyShortTemplate();
}

TAddNotifyStatement::TAddNotifyStatement() : TBaseRuleElement("TAddNotifyStatement") {
  Init();
  FUndefined = false;  // it has no value
}
std::unique_ptr<TBaseRuleElement> TAddNotifyStatement::CloneValues() const {
  auto e = std::make_unique<TAddNotifyStatement>();
  e->Name = Name;
  e->FResult = FResult;
  return e;
}

// Adds nothing to the list: it takes the first inactive statement of the pool, resets it and
// activates it.
bool TAddNotifyStatement::Execute(qint32 transport) {
  TNotifyStatement* s = FConditionList ? GetFreeNotifyStatement(*FConditionList) : nullptr;
  if (!s) {
    VelmMessageDlg(QStringLiteral("Sorry, you exceeded allowed number (%1) of notify statements.").arg(kMaxNotifyStatements),
                   mtWarning, mbOK, 0);
    return false;
  }
  // The link has to be set before SetTransport, which asks the list whether it is aggregated to
  // choose the short or long form.
  s->FConditionList = FConditionList;
  s->SetTransport(transport);
  s->RestoreDefaults();
  s->SetActive(true);
  // This may have been the last free statement, in which case the add element is switched off.
  if (auto* l = dynamic_cast<TNotifyConditionList*>(FConditionList)) l->ShowHideAddNotification();
  return true;
}

// ---- the element list --------------------------------------------------------------------------

TNotifyStatement* GetFreeNotifyStatement(const TConditionList& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (auto* s = dynamic_cast<TNotifyStatement*>(list.GetRule(i)); s && !s->FActive) return s;
  return nullptr;
}

// Changes the flag and the visible parts of the statements, active or not. It does not refresh the
// add element, which also depends on the flag; ShowHideAddNotification does that.
void TNotifyConditionList::SetAggregated(bool aggregated) {
  FIsAggregated = aggregated;
  for (const auto& e : FItems)
    if (auto* s = dynamic_cast<TNotifyStatement*>(e.get())) s->SetShortTemplate(aggregated);
}

void TNotifyConditionList::SetRestrictions(bool flag) {
  TConditionList::SetRestrictions(flag);
  ShowHideAddNotification();
}

// Creates every element a rule can have at once, including the twelve statements,
// "NotifyStatement0" to "NotifyStatement11". Later code switches elements on and off instead of
// creating them, and the typed getters rely on their being here.
void TNotifyConditionList::FillList() {
  for (int i = 0; i < kMaxNotifyStatements; ++i)
    AddCondition(std::make_unique<TNotifyStatement>(QStringLiteral("NotifyStatement%1").arg(i)), 1);
  AddCondition(std::make_unique<TAddNotifyStatement>(), 2);
  AddCondition(std::make_unique<TVMPostProcessingAction>(), 3);
  AddCondition(std::make_unique<TNotifyMediaCondition>(), 4);
  AddCondition(std::make_unique<TNotifyMsgClassCondition>(), 5);
  AddCondition(std::make_unique<TNotifyMsgFromCondition>(), 6);
  AddCondition(std::make_unique<TNotifyMsgAggregationCondition>(), 7);
  AddCondition(std::make_unique<TNotifyMsgOlderThanCondition>(), 8);
  AddCondition(std::make_unique<TNotifyTimeOfDayCondition>(), 9);
  AddCondition(std::make_unique<TNotifyWeekDaysCondition>(), 10);
  for (const auto& e : FItems) {
    e->GenerateTextSpotsFromTemplate();
    // Statements and the post-processing action are not made visible here.
    if (dynamic_cast<TNotifyCondition*>(e.get()) || dynamic_cast<TAddNotifyStatement*>(e.get())) e->FVisible = true;
  }
}

void TNotifyConditionList::CopyList(const TConditionList& source) {
  TConditionList::CopyList(source);
  // The base class does not know this flag. It is assigned directly, so no statement's spots are
  // touched, and a source of another list class leaves it as it is.
  if (const auto* s = dynamic_cast<const TNotifyConditionList*>(&source)) FIsAggregated = s->FIsAggregated;
}

std::unique_ptr<TConditionList> TNotifyConditionList::NewEmpty(const DB_ID& userId) const {
  return std::make_unique<TNotifyConditionList>(userId);
}

int TNotifyConditionList::GetNotifyStatementCount() const {
  int n = 0;
  for (const auto& e : FItems)
    if (dynamic_cast<TNotifyStatement*>(e.get()) && e->FActive) ++n;
  return n;
}

TNotifyStatement* TNotifyConditionList::GetNotifyStatementByIndex(int index) const {
  // The test order matters: index is counted down only for active statements. With the statements
  // at 0 and 3 active, index 1 drops to 0 at the first and matches at 3. A negative index never
  // reaches 0 and gives null.
  for (const auto& e : FItems)
    if (auto* s = dynamic_cast<TNotifyStatement*>(e.get()); s && s->FActive && index-- == 0) return s;
  return nullptr;
}

void TNotifyConditionList::ShowHideAddNotification() {
  // SetRestrictions can be called before FillList, when there is no add element yet.
  if (FItems.empty()) return;
  if (TAddNotifyStatement* add = GetAddStatement())
    add->SetActive(!FRestrictions && !FIsAggregated && GetFreeNotifyStatement(*this) != nullptr);
}

// ---- rules -------------------------------------------------------------------------------------

TNotifyRule::TNotifyRule(const DB_ID& ownerId, bool ownerIsUser)
    : TRuleCustom(ownerId, ownerIsUser, std::make_unique<TNotifyConditionList>(kNullId)) {}

std::unique_ptr<TNotifyRule> TNotifyRule::CreateCopy(const TNotifyRule& rule) {
  auto r = std::make_unique<TNotifyRule>(rule.FOwnerID, rule.FOwnerUser);
  r->CopyFrom(rule);
  return r;
}

// A zero or empty field in the record means that the rule has no such condition. Conditions are
// only switched on here, never off, and statements go into free places, so pass a rule whose
// conditions are not set yet.
void InitConditionsFromDB(const t_vm_notify_record& rec, TNotifyRule& rule) {
  TNotifyConditionList& l = rule.GetNotifyConditions();
  if (l.Count() == 0) l.FillList();
  // The links come first, because the statements read the aggregation flag through FConditionList.
  for (int i = 0; i < l.Count(); ++i) l[i]->FConditionList = &l;
  rule.FEnabled = rec.enabled;
  if (rec.from && *rec.from) {
    l.GetFromCond()->FMsgFrom = fromAnsi(rec.from);
    l.GetFromCond()->MarkDefined();
  }
  if (rec.sourceMediaTypes != 0) {
    l.GetMediaCond()->FMedia = rec.sourceMediaTypes;
    l.GetMediaCond()->MarkDefined();
  }
  if (rec.messageClass != 0) {
    l.GetClassCond()->FMsgClass = quint8(rec.messageClass);
    l.GetClassCond()->MarkDefined();
  }
  // One limit may be 0: from 0 to 480 is a real condition that starts at midnight. Only two zeros
  // mean no condition.
  if (rec.minutesFrom != 0 || rec.minutesTo != 0) {
    l.GetTimeCond()->FTimeFrom = quint32(rec.minutesFrom);
    l.GetTimeCond()->FTimeTo = quint32(rec.minutesTo);
    l.GetTimeCond()->MarkDefined();
  }
  if (rec.daysOfWeek != 0) {
    l.GetDaysCond()->SetDaysAsByte(quint8(rec.daysOfWeek));
    l.GetDaysCond()->MarkDefined();
  }
  if (rec.periodInHours > 0) {
    auto* a = l.GetAggrCond();
    a->FVisible = true;
    a->FInterval = rec.periodInHours;
    a->FStartFrom = rec.startInSecs;
    a->MarkDefined();
    // Has to come before the statements are read, since SetTransport then hides their pause and
    // repeat parts through the list's flag.
    l.SetAggregated(true);
  }
  if (rec.olderThan > 0) {
    auto* o = l.GetOlderCond();
    o->FVisible = true;
    o->FHowOld = rec.olderThan;
    o->MarkDefined();
  }
  for (int i = 0; i < rec.statements.count && rec.statements.items; ++i) {
    const t_VMNotificationStatement& st = rec.statements.items[i];
    TNotifyStatement* s = GetFreeNotifyStatement(l);
    if (!s) break;  // more statements than a rule holds: the first twelve are kept
    if (st.transport == vmnt_undefined) throw std::logic_error(QString(QStringLiteral("Notify transport is undefined")).toStdString());
    s->SetActive(true);
    s->FUndefined = false;
    // The transport selects the template, RestoreDefaults clears the statement, and only then can
    // the record's values be filled in; in another order they would be lost.
    s->SetTransport(st.transport);
    s->RestoreDefaults();
    // Repeated after RestoreDefaults, so the statement ends up active and defined whatever the
    // base class's defaults are.
    s->SetActive(true);
    s->FUndefined = false;
    s->SetPause(st.pauseMins);
    if (st.transport == vmnt_email) {
      s->SetEmail(fromAnsi(st.destinations));
      s->SetAttachMessage(st.attachMedia ? 1 : 0);
    } else {
      s->SetCallDestination(fromAnsi(st.destinations));
      s->SetCallMethod(st.method);
      s->SetRepeatCounter(st.repeatCounter);
    }
  }
  TVMPostProcessingAction* pp = l.GetPostProcessAction();
  pp->SetActive(true);
  pp->SetPostProc(rec.vmPostProcessing);
  // Comes last because the result depends on the aggregation flag and on how many statements the
  // loop has used.
  l.ShowHideAddNotification();
}

// The mirror of InitConditionsFromDB. The record starts zeroed and only active elements write to
// it, so an inactive condition goes out as the zero that reading takes for "no condition".
QByteArray InitDBBodyStructure(const TNotifyRule& rule) {
  const TNotifyConditionList& l = rule.GetNotifyConditions();
  t_vm_notify_record rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  t_VMNotificationStatement items[kMaxNotifyStatements + 1];
  std::memset(static_cast<void*>(items), 0, sizeof items);
  // Owns the encoded destinations. The record holds bare pointers to them and to items, so both
  // have to live until the codec has run.
  std::vector<QByteArray> texts;
  texts.reserve(kMaxNotifyStatements + 1);
  int filled = 0;
  for (int i = 0; i < l.Count() && filled < kMaxNotifyStatements; ++i) {
    const auto* s = dynamic_cast<const TNotifyStatement*>(l[i]);
    // Unused statements are skipped, so the active ones are stored without gaps, in list order.
    if (!s || !s->FActive) continue;
    t_VMNotificationStatement& st = items[filled++];
    st.transport = VMNotificationTransport(s->FTransport);
    st.pauseMins = s->FPause;
    if (s->FTransport == vmnt_email) {
      st.attachMedia = s->FAttachMessage == 1;
      texts.push_back(ansi(s->FEMail));
    } else if (s->FTransport == vmnt_phonecall) {
      texts.push_back(ansi(s->FCallDestination));
      st.method = VMNotificationDistribution(s->FCallMethod);
      st.repeatCounter = s->FRepeatCounter;
    } else {
      // A statement without a known transport stops the conversion before anything is compiled.
      throw std::logic_error(QString(QStringLiteral("Transport is undefined")).toStdString());
    }
    st.destinations = texts.back().constData();
  }
  rec.statements.count = filled;
  rec.statements.items = filled ? items : nullptr;
  rec.enabled = rule.FEnabled;
  // Declared outside the block, since rec.from points into it until the compile call below.
  QByteArray from;
  if (l.GetFromCond()->FActive) {
    from = ansi(l.GetFromCond()->FMsgFrom);
    rec.from = from.constData();
  }
  auto on = [](const TBaseRuleElement* e) { return e && e->FActive; };
  if (on(l.GetMediaCond())) rec.sourceMediaTypes = std::int16_t(l.GetMediaCond()->FMedia);
  if (on(l.GetClassCond())) rec.messageClass = l.GetClassCond()->FMsgClass;
  if (on(l.GetTimeCond())) {
    rec.minutesFrom = std::int16_t(l.GetTimeCond()->FTimeFrom);
    rec.minutesTo = std::int16_t(l.GetTimeCond()->FTimeTo);
  }
  if (on(l.GetDaysCond())) rec.daysOfWeek = l.GetDaysCond()->GetDaysAsByte();
  if (on(l.GetPostProcessAction())) rec.vmPostProcessing = VMNotificationPostprocessingType(l.GetPostProcessAction()->FPostProc);
  if (on(l.GetAggrCond())) {
    rec.periodInHours = std::int16_t(l.GetAggrCond()->FInterval);
    rec.startInSecs = l.GetAggrCond()->FStartFrom;
  }
  if (on(l.GetOlderCond())) rec.olderThan = l.GetOlderCond()->FHowOld;
  const char* body = nullptr;
  DMC_CompileVMNotifyRule(&body, &rec);
  // Copies the text, so the result does not depend on the codec's buffer. Callers treat an empty
  // result as an error.
  return body ? QByteArray(body) : QByteArray();
}

// ---- rule list ---------------------------------------------------------------------------------

TNotifyRule* TNotifyRuleList::Add(std::unique_ptr<TNotifyRule> rule) {
  FRules.push_back(std::move(rule));
  return FRules.back().get();
}

// Hands ownership to the caller and closes the gap, so later rules move down by one index. An
// index out of range throws before anything is changed.
std::unique_ptr<TNotifyRule> TNotifyRuleList::Extract(int i) {
  auto r = std::move(FRules.at(size_t(i)));
  FRules.erase(FRules.begin() + i);
  return r;
}

// Compares addresses only and does not look into the rule.
int TNotifyRuleList::GetIndexByPointer(const TNotifyRule* rule) const {
  for (size_t i = 0; i < FRules.size(); ++i)
    if (FRules[i].get() == rule) return int(i);
  return -1;
}

// The sort is stable, so rules with equal numbers keep their present order.
void TNotifyRuleList::SortByNumber() {
  std::stable_sort(FRules.begin(), FRules.end(), [](const auto& a, const auto& b) { return a->FNumber < b->FNumber; });
}

qint32 TNotifyRuleList::Velm_GetRules() {
  // Destroys the present rules, so pointers taken from Add or Rules before this call must not be
  // used afterwards.
  Clear();
  VMNotificationRuleList list;
  // Zeroed so that VMNotificationRuleList_Free below finds an empty list if the request throws
  // before filling it.
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  RecDB_ID owner = Rec(FUserID);
  try {
    if (FRuleOwner == vmnrot_User) DMC_GetVMNotificationRuleList(&list, &owner);
    else DMC_GetServiceVMNotificationRuleList(&list, &owner);
    for (xrpc_uint32_t i = 0; i < list.List.len; ++i) {
      const VMNotificationRule& r = list.List.val[i];
      auto rule = std::make_unique<TNotifyRule>(FUserID, true);
      rule->FRuleID = Id(r.Rule_ID);
      rule->FName = fromAnsi(r.Rule_Name);
      rule->SetNumber(r.Number);
      t_vm_notify_record rec;
      std::memset(static_cast<void*>(&rec), 0, sizeof rec);
      // The parser gets an empty text in place of a null body. The statement array it allocates
      // belongs to this loop, which frees it on both paths: after the conversion and before
      // passing an exception on.
      DMC_ParseVMNotifyRule(&rec, r.Rule_Body ? r.Rule_Body : "");
      try {
        InitConditionsFromDB(rec, *rule);
      } catch (...) {
        std::free(rec.statements.items);
        throw;
      }
      std::free(rec.statements.items);
      Add(std::move(rule));
    }
  } catch (const EVelmDllException& e) {
    // Rules converted before the failure stay in the list.
    ShowDLLException(e);
  }
  VMNotificationRuleList_Free(&list);
  return OK_DB;
}

namespace {

// Sends one change of the rule list; -2 when the call failed (the error shown), else what `read`
// takes from the answer.
qint32 RunNotifyRuleChange(TVMNotificationRuleChangeArg& arg, const std::function<qint32(const TVMNotificationRuleChangeResult&)>& read) {
  TVMNotificationRuleChangeResult res;
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  try {
    DMC_RunVMNotificationRuleChange(&res, &arg);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return -2;
  }
  // The answer is released right after this, so read has to take out what it needs as plain values
  // and keep no pointer into it.
  const qint32 e = read(res);
  TVMNotificationRuleChangeResult_Free(&res);
  return e;
}

}  // namespace

qint32 TNotifyRuleList::DeleteDBRule(TNotifyRule& rule) {
  TVMNotificationRuleChangeArg arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  arg.Type = utDelete;
  arg.DeletedVMNotificationRule.User_ID = Rec(FUserID);
  arg.DeletedVMNotificationRule.Rule_ID = Rec(rule.FRuleID);
  return RunNotifyRuleChange(arg, [](const TVMNotificationRuleChangeResult& res) { return qint32(res.DeleteResult); });
}

qint32 TNotifyRuleList::AddDBRule(TNotifyRule& rule) {
  const QByteArray name = ansi(rule.FName);
  QByteArray body = InitDBBodyStructure(rule);
  // Checked before the request is built, so a rule that could not be compiled is not sent.
  if (body.isEmpty()) throw std::logic_error(QString(QStringLiteral("The notification rule has no body")).toStdString());
  TVMNotificationRuleChangeArg arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  arg.Type = utAdd;
  VMNotificationRuleInfo& info = arg.NewVMNotificationRule;
  info.owner_ = VMNotificationRuleOwnerType(FRuleOwner);
  info.User_ID = Rec(FUserID);
  info.Number = rule.FNumber;
  // The request only borrows name and body; as locals of this function they outlive the call. The
  // cast is there because the field is not const.
  info.Rule_Name = const_cast<char*>(name.constData());
  info.Rule_Body = body.data();
  return RunNotifyRuleChange(arg, [&rule](const TVMNotificationRuleChangeResult& res) {
    // Type tells which part of the answer counts: 0 means the new ID, another value the error
    // code.
    if (res.AddResult.Type != 0) return qint32(res.AddResult.Error);
    // With the server's id stored and FNew cleared, the next save updates this rule instead of
    // adding it again.
    rule.FRuleID = Id(res.AddResult.ID);
    rule.FNew = rule.FModified = false;
    return qint32(OK_DB);
  });
}

qint32 TNotifyRuleList::UpdateDBRule(TNotifyRule& rule) {
  const QByteArray name = ansi(rule.FName);
  QByteArray body = InitDBBodyStructure(rule);
  if (body.isEmpty()) throw std::logic_error(QString(QStringLiteral("The notification rule has no body")).toStdString());
  TVMNotificationRuleChangeArg arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  arg.Type = utUpdate;
  VMNotificationRule& r = arg.UpdatedVMNotificationRule;
  r.owner_ = VMNotificationRuleOwnerType(FRuleOwner);
  r.User_ID = Rec(FUserID);
  r.Number = rule.FNumber;
  r.Rule_Name = const_cast<char*>(name.constData());
  r.Rule_Body = body.data();
  r.Rule_ID = Rec(rule.FRuleID);
  return RunNotifyRuleChange(arg, [&rule](const TVMNotificationRuleChangeResult& res) {
    const qint32 e = res.UpdateResult;
    // A refused or failed update leaves FModified set, so the change is still pending at the next
    // save.
    if (e == OK_DB) rule.FModified = false;
    return e;
  });
}

qint32 TNotifyRuleList::Velm_SetRules() {
  for (auto& rp : FRules) {
    TNotifyRule& r = *rp;
    qint32 e = OK_DB;
    // A rule gets at most one request. One that is both new and deleted was never stored, so it
    // needs none and is simply dropped below. A modified rule is updated only if it has a server
    // id, where -1 means none.
    if (r.FDeleted && !r.FNew) e = DeleteDBRule(r);
    else if (r.FNew && !r.FDeleted) e = AddDBRule(r);
    else if (r.FModified && !r.FDeleted && r.FRuleID.dbID != -1) e = UpdateDBRule(r);
    // A failed call, reported as -2, stops the loop just like a refusal by the server. Changes
    // sent before it stay stored.
    if (e != OK_DB) return e;
  }
  std::erase_if(FRules, [](const auto& r) { return r->FDeleted; });
  return OK_DB;
}
