#include "core/CallRuleDef.h"

#include <algorithm>

#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "core/RulesCompiler.h"

#include <utility>

using namespace KDB_CallRouting;

namespace KDB_CallRouting {
void SetRuleMetaDevicesDetailedNames(std::vector<TMetaDevice>& list, std::int32_t boxId, std::int32_t dbId);
}

namespace {

const char* const kPresenceNames[] = {"Logged Out",    "Available",      "Not Available", "Busy",
                                      "At Lunch",      "In a Meeting",   "Be Right Back", "Appear Offline",
                                      "Wrap Up",       "Active",         "On the Phone"};
constexpr int kPresenceCount = 11;

struct Greeting {
  qint32 id;
  const char* name;
};
constexpr Greeting kGreetings[] = {{-3, "No Greeting"}, {-2, "System Greeting"}, {0, "Active Greeting"},
                                   {1, "Greeting 1"},   {2, "Greeting 2"},      {3, "Greeting 3"},
                                   {4, "Greeting 4"}};

const char* const kActionNames[] = {"", "ForwardTo", "ForwardToVM", "Reject", "FindMe"};

QString S(const char* s) { return QString::fromLatin1(s); }


// A new element of class T carrying the name of `src`.
template <class T>
std::unique_ptr<T> sameNamed(const TBaseRuleElement& src) {
  auto e = std::make_unique<T>();
  e->Name = src.Name;
  return e;
}

// Caller entries as the sentence shows them: quoted when they hold a separator.
QString CallerEntryText(const QString& entry) {
  bool quote = false;
  for (QChar c : entry)
    if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) quote = true;
  if (!quote) return entry;
  QString t = entry;
  t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + t + QLatin1Char('"');
}

}  // namespace

int DefaultTryTimeout() {
  const QString v = SafeReadStringSetting(QStringLiteral("CHR"), QStringLiteral("default-try-timeout"));
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n : 15;
}

int DefaultTryConfirmation() {
  const QString v = SafeReadStringSetting(QStringLiteral("CHR"), QStringLiteral("default-try-confirmation"));
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n : 0;
}

void SetDefaultTryTimeout(int seconds) {
  SafeWriteIntegerSetting(QStringLiteral("CHR"), QStringLiteral("default-try-timeout"), seconds);
}

void SetDefaultTryConfirmation(int confirmation) {
  SafeWriteIntegerSetting(QStringLiteral("CHR"), QStringLiteral("default-try-confirmation"), confirmation);
}

QString PresenceToStr(int presence) {
  return presence >= 0 && presence < kPresenceCount ? S(kPresenceNames[presence]) : QString();
}

quint16 GetCallRulesUserPresences() { return quint16(0x00FF | (1u << 10)); }

QString constEventTitleStr(int trigger) {
  switch (trigger) {
    case 1: return QStringLiteral("When I am using the phone");
    case 2: return QStringLiteral("No answer");
    case 3: return QStringLiteral("Any incoming call");
    default: return {};
  }
}

QString constRuleTitleStr(int condition) {
  static const char* const titles[] = {"My presence", "Call from...",     "Date range",       "Time of the day",
                                       "On days of week", "Holidays",     "My location is..."};
  return condition >= 0 && condition < 7 ? S(titles[condition]) : QString();
}

QString FindMeConfirmationStr(int confirmation) {
  return confirmation == chrAskBeforeConnect ? QStringLiteral("ask before connect") : QStringLiteral("connect immediately");
}

QString RecordMessageStr(bool record) {
  return record ? QStringLiteral("Record message") : QStringLiteral("Disconnect after greeting");
}

QString FindMeProvideUpdatesStr(bool provide) { return provide ? QStringLiteral("Provide") : QStringLiteral("Don't provide"); }

QString GreetingName(qint32 id) {
  for (const Greeting& g : kGreetings)
    if (g.id == id) return S(g.name);
  return GreetingName(0);
}

// ---- fixed elements ----------------------------------------------------------------------------

template <class Base>
void TFixedElement<Base>::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(ItemName(), true);
  w.WriteEndOfSection();
}

TBusyEvent::TBusyEvent() : TFixedElement("TBusyEvent") { Init(); }
void TBusyEvent::RestoreDefaults() {
  TFixedElement::RestoreDefaults();
  FUndefined = false;
}
std::unique_ptr<TBaseRuleElement> TBusyEvent::CloneValues() const { return sameNamed<TBusyEvent>(*this); }

TAnyCallEvent::TAnyCallEvent() : TFixedElement("TAnyCallEvent") { Init(); }
void TAnyCallEvent::RestoreDefaults() {
  TFixedElement::RestoreDefaults();
  FUndefined = false;
}
std::unique_ptr<TBaseRuleElement> TAnyCallEvent::CloneValues() const { return sameNamed<TAnyCallEvent>(*this); }

THolidaysRule::THolidaysRule() : TFixedElement("THolidaysRule") { Init(); }
void THolidaysRule::RestoreDefaults() {
  TFixedElement::RestoreDefaults();
  FUndefined = false;
}
std::unique_ptr<TBaseRuleElement> THolidaysRule::CloneValues() const { return sameNamed<THolidaysRule>(*this); }

// ---- no answer ---------------------------------------------------------------------------------

TNoAnswerEvent::TNoAnswerEvent() : TCallHandlingEvent("TNoAnswerEvent") { Init(); }

void TNoAnswerEvent::ReadFromStringStream(TRulesReader& r) { FRingsLong = r.ReadInteger(); }

void TNoAnswerEvent::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("NoAnswer"), true);
  w.WriteInteger(FRingsLong);
  w.WriteEndOfSection();
}

void TNoAnswerEvent::UpdateTextSpotValues() {
  TCallHandlingEvent::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, QStringLiteral("after %1 second(s)").arg(FRingsLong));
}

std::unique_ptr<TBaseRuleElement> TNoAnswerEvent::CloneValues() const {
  auto e = sameNamed<TNoAnswerEvent>(*this);
  e->FRingsLong = FRingsLong;
  return e;
}

// ---- presence ----------------------------------------------------------------------------------

TPresenceRule::TPresenceRule() : TCallHandlingCondition("TPresenceRule") { Init(); }

void TPresenceRule::ReadFromStringStream(TRulesReader& r) {
  while (!r.EndOfSection() && !r.EndOfSream()) {
    const QString token = r.ReadToken();
    if (token.isEmpty()) {
      r.Skip(1);  // a terminator other than ")" is stepped over
      continue;
    }
    bool ok = false;
    const qint32 v = token.toInt(&ok);
    if (ok && v >= 0 && v < kPresenceCount) FPresences |= quint16(1u << v);
  }
}

void TPresenceRule::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("Presence"), true);
  for (int p = 0; p < kPresenceCount; ++p)
    if (FPresences & (1u << p)) w.WriteInteger(p);
  w.WriteEndOfSection();
}

void TPresenceRule::UpdateTextSpotValues() {
  TCallHandlingCondition::UpdateTextSpotValues();
  if (FUndefined) return;
  QStringList names;
  for (int p = 0; p < kPresenceCount; ++p)
    if (FPresences & (1u << p)) names << PresenceToStr(p);
  SafeSetSpotString(1, names.join(QStringLiteral(" or ")));
}

std::unique_ptr<TBaseRuleElement> TPresenceRule::CloneValues() const {
  auto e = sameNamed<TPresenceRule>(*this);
  e->FPresences = FPresences;
  return e;
}

QString TPresenceRule::PresencesAsString() const {
  QStringList names;
  for (int p = 0; p < kPresenceCount; ++p) {
    if (!(FPresences & (1u << p))) continue;
    const QString n = PresenceToStr(p);
    names << (n.contains(QLatin1Char(' ')) ? QLatin1Char('\'') + n + QLatin1Char('\'') : n);
  }
  return names.join(QLatin1Char(','));
}

void TPresenceRule::SetPresencesAsString(const QString& text) {
  FPresences = 0;
  for (QString n : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    n = n.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('\'')) && n.endsWith(QLatin1Char('\''))) n = n.mid(1, n.size() - 2);
    for (int p = 0; p < kPresenceCount; ++p)
      if (PresenceToStr(p) == n) FPresences |= quint16(1u << p);
  }
}

// ---- call from ---------------------------------------------------------------------------------

TCallFromRule::TCallFromRule() : TCallHandlingCondition("TCallFromRule") { Init(); }

void TCallFromRule::ReadFromStringStream(TRulesReader& r) {
  FListFrom.clear();
  QString text = r.ReadString();
  if (text.endsWith(QLatin1Char(','))) text.chop(1);
  if (!text.isEmpty()) FListFrom = text.split(QLatin1Char(','));
}

void TCallFromRule::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("CallFrom"), true);
  w.WriteQuotedString(FListFrom.join(QLatin1Char(',')));
  w.WriteEndOfSection();
}

void TCallFromRule::UpdateTextSpotValues() {
  TCallHandlingCondition::UpdateTextSpotValues();
  if (FUndefined) return;
  QStringList shown;
  for (const QString& e : FListFrom) shown << CallerEntryText(e);
  SafeSetSpotString(1, shown.join(QLatin1Char(',')));
}

std::unique_ptr<TBaseRuleElement> TCallFromRule::CloneValues() const {
  auto e = sameNamed<TCallFromRule>(*this);
  e->FListFrom = FListFrom;
  return e;
}

// ---- date spans --------------------------------------------------------------------------------

TDateSpanRule::TDateSpanRule() : TCallHandlingCondition("TDateSpanRule") { Init(); }

void TDateSpanRule::ReadFromStringStream(TRulesReader& r) {
  FDateSpanList.Items.clear();
  r.ReadListBegin();
  while (!r.EndOfList()) {
    if (r.EndOfSream()) throw ERulesReaderException(QStringLiteral("\")\" expected"));
    TDateSpan s;
    s.FFromChecked = r.ReadBoolean();
    s.FToChecked = r.ReadBoolean();
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    s.FDateFrom = s.FFromChecked ? r.ReadDate() : today;
    s.FDateTo = s.FToChecked ? r.ReadDate() : today;
    FDateSpanList.Items.push_back(s);
  }
  r.ReadListEnd();
}

void TDateSpanRule::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("DateRange"), true);
  w.WriteListBegin();
  for (const TDateSpan& s : FDateSpanList.Items) {
    w.WriteBoolean(s.FFromChecked);
    w.WriteBoolean(s.FToChecked);
    if (s.FFromChecked) w.WriteDate(s.FDateFrom.date());
    if (s.FToChecked) w.WriteDate(s.FDateTo.date());
  }
  w.WriteListEnd();
  w.WriteEndOfSection();
}

void TDateSpanRule::UpdateTextSpotValues() {
  TCallHandlingCondition::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, FDateSpanList.GetFormattedStr());
}

std::unique_ptr<TBaseRuleElement> TDateSpanRule::CloneValues() const {
  auto e = sameNamed<TDateSpanRule>(*this);
  e->FDateSpanList.Copy(FDateSpanList);
  return e;
}

// ---- time frames -------------------------------------------------------------------------------

TTimeFrameRule::TTimeFrameRule() : TCallHandlingCondition("TTimeFrameRule") { Init(); }

void TTimeFrameRule::ReadFromStringStream(TRulesReader& r) {
  FTimeFrameList.Items.clear();
  r.ReadListBegin();
  while (!r.EndOfList()) {
    if (r.EndOfSream()) throw ERulesReaderException(QStringLiteral("\")\" expected"));
    TTimeFrame f;
    f.FActive = r.ReadBoolean();
    if (f.FActive) {
      f.FTimeFrom = r.ReadTime();
      f.FTimeTo = r.ReadTime();
    }
    FTimeFrameList.Items.push_back(f);
  }
  r.ReadListEnd();
}

void TTimeFrameRule::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("TimeFrame"), true);
  w.WriteListBegin();
  for (const TTimeFrame& f : FTimeFrameList.Items) {
    w.WriteBoolean(f.FActive);
    if (f.FActive) {
      w.WriteTime(f.FTimeFrom);
      w.WriteTime(f.FTimeTo);
    }
  }
  w.WriteListEnd();
  w.WriteEndOfSection();
}

void TTimeFrameRule::UpdateTextSpotValues() {
  TCallHandlingCondition::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, FTimeFrameList.FormattedStr());
}

std::unique_ptr<TBaseRuleElement> TTimeFrameRule::CloneValues() const {
  auto e = sameNamed<TTimeFrameRule>(*this);
  e->FTimeFrameList.Copy(FTimeFrameList);
  return e;
}

// ---- week days ---------------------------------------------------------------------------------

TWeekDaysRule::TWeekDaysRule() : TCallHandlingCondition("TWeekDaysRule") { Init(); }

void TWeekDaysRule::ReadFromStringStream(TRulesReader& r) {
  const qint32 bits = r.ReadInteger();
  FDays = TWeekDaysSet();
  for (int d = 0; d < 7; ++d)
    if (bits & (1 << d)) FDays.Include(TWeekDays(d));
}

void TWeekDaysRule::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("WeekDays"), true);
  w.WriteInteger(DaysOfWeekToByte(FDays));
  w.WriteEndOfSection();
}

void TWeekDaysRule::UpdateTextSpotValues() {
  TCallHandlingCondition::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, DaysToShortStr(FDays));
}

std::unique_ptr<TBaseRuleElement> TWeekDaysRule::CloneValues() const {
  auto e = sameNamed<TWeekDaysRule>(*this);
  e->FDays = FDays;
  return e;
}

// ---- location ----------------------------------------------------------------------------------

TLocationRule::TLocationRule() : TCallHandlingCondition("TLocationRule") { Init(); }

void TLocationRule::ReadFromStringStream(TRulesReader& r) {
  FLocationID = r.ReadInteger();
  FLocationName = QStringLiteral("Unknown");
  for (const TRuleLocation& l : r.Locations())
    if (l.Id == FLocationID) {
      FLocationName = l.Name;
      break;
    }
}

void TLocationRule::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("Location"), true);
  w.WriteInteger(FLocationID);
  w.WriteEndOfSection();
}

void TLocationRule::UpdateTextSpotValues() {
  TCallHandlingCondition::UpdateTextSpotValues();
  if (!FUndefined) SafeSetSpotString(1, FLocationName);
}

std::unique_ptr<TBaseRuleElement> TLocationRule::CloneValues() const {
  auto e = sameNamed<TLocationRule>(*this);
  e->FLocationID = FLocationID;
  e->FLocationName = FLocationName;
  return e;
}

// ---- action ------------------------------------------------------------------------------------

TCallHandlingAction::TCallHandlingAction() : TBaseRuleElement("TCallHandlingAction") { Init(); }
TCallHandlingAction::TCallHandlingAction(const char* className) : TBaseRuleElement(className) {}

void TCallHandlingAction::RestoreDefaults() {
  TBaseRuleElement::RestoreDefaults();
  FFontStyle = rfsBold;
  FActive = true;
}

void TCallHandlingAction::ReadFromStringStream(TRulesReader& r) {
  switch (FActionType) {
    case chraForward: FForwardDestination = r.ReadString(); break;
    case chraVoiceMail:
      if (r.EndOfSection() || r.EndOfSream()) {
        FForwardGreeting = 0;
        break;
      }
      FForwardGreeting = r.ReadInteger();
      if (r.CurChar() == QLatin1Char('.')) r.Skip(1);
      if (!r.EndOfSection() && !r.EndOfSream() && r.ReadToken() == QLatin1String("p")) FNoRecording = true;
      break;
    case chraFindMe: {
      TConditionList* list = FConditionList;
      int n = 0;
      QString name;
      for (;;) {
        name = r.ReadSection(QString());
        if (name.compare(QLatin1String("Try"), Qt::CaseInsensitive) != 0) break;
        auto* t = static_cast<TTryDestination*>(
            list->AddCondition(std::make_unique<TTryDestination>(QStringLiteral("TryDestination%1").arg(n++))));
        t->SetActive(true);
        t->FUndefined = false;
        r.ReadSection(QStringLiteral("To"));
        t->FFormattedContacts = r.ReadCommaSeparatedString();
        t->ParseContacts();
        r.ReadSection(QStringLiteral("For"));
        t->FTimeout = quint16(r.ReadInteger());
        r.ReadSection(QStringLiteral("Ask"));
        t->FConfirmation = r.ReadInteger();
        t->UpdateTextSpotValues();
      }
      auto* more = list->AddCondition(std::make_unique<TTryAddMoreContacts>());
      more->SetActive(true);
      more->FUndefined = false;
      auto* bad = static_cast<TFindMeIfUnsucc*>(list->AddCondition(std::make_unique<TFindMeIfUnsucc>()));
      bad->FActionType = Get_action_type_by_name(r.ReadSection(QString()));
      bad->ReadFromStringStream(r);
      bad->SetActive(true);
      bad->FUndefined = false;
      r.SkipEndOfSection();
      r.SkipEndOfSection();
      auto* updates = static_cast<TCallHandlingFindMeProvideUpates*>(
          list->AddCondition(std::make_unique<TCallHandlingFindMeProvideUpates>()));
      updates->FProvideUpdates =
          !(r.EndOfSream() || r.EndOfSection()) && r.ReadSection(QString()) == QLatin1String("Updates");
      updates->SetActive(true);
      updates->FUndefined = false;
      break;
    }
    default:
      FForwardDestination.clear();
      FForwardGreeting = 0;
      FVMGreeting = (r.EndOfSection() || r.EndOfSream()) ? 0 : r.ReadInteger();
      break;
  }
}

void TCallHandlingAction::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(Get_action_name_by_type(FActionType), true);
  switch (FActionType) {
    case chraForward:
      w.WriteQuotedString(FForwardDestination);
      if (FVMGreeting > 0) w.WriteInteger(FVMGreeting);
      break;
    case chraVoiceMail:
      w.WriteInteger(FForwardGreeting);
      if (FNoRecording) w.WriteString(QStringLiteral(".p"));
      break;
    case chraReject:
      if (FVMGreeting > 0) w.WriteInteger(FVMGreeting);
      break;
    case chraFindMe: {
      TConditionList* list = FConditionList;
      for (int i = 0; i < list->Count(); ++i)
        if (auto* t = dynamic_cast<TTryDestination*>(list->GetRule(i)); t && t->FActive) t->WriteToStringStream(w);
      w.WriteBeginOfSection(QStringLiteral("Bad"), true);
      if (auto* bad = list->GetConditionByClassType<TFindMeIfUnsucc>()) bad->WriteToStringStream(w);
      w.WriteEndOfSection();
      if (auto* u = list->GetConditionByClassType<TCallHandlingFindMeProvideUpates>(); u && u->FProvideUpdates) {
        w.WriteBeginOfSection(QStringLiteral("Updates"), true);
        w.WriteEndOfSection();
      }
      break;
    }
    default: break;
  }
  w.WriteEndOfSection();
}

void TCallHandlingAction::UpdateTextSpotValues() {
  const std::vector<TTextSpotInfo> before = TextSpots;
  GenerateTextSpotsFromTemplate();
  if (!FUndefined) {
    const bool restricted = FConditionList && FConditionList->FRestrictions;
    const bool unconditional = FConditionList && FConditionList->Unconditional();
    switch (FActionType) {
      case chraForward:
        if (restricted) {
          SafeSetSpotString(0, QStringLiteral("Forward to "));
          SafeSetSpotString(1, FForwardDestination);
        } else {
          SafeSetSpotString(1, QStringLiteral("Forward to ") + FForwardDestination);
        }
        break;
      case chraVoiceMail: {
        const QString vm = QStringLiteral("Forward to Voice mail, ");
        if (restricted) {
          SafeSetSpotString(0, vm);
          SafeSetSpotString(1, GreetingName(FForwardGreeting));
        } else {
          SafeSetSpotString(1, vm + GreetingName(FForwardGreeting));
        }
        if (!unconditional) {
          SafeSetSpotString(1, MiddleStr() + QStringLiteral(", "));
          SafeSetSpotString(3, RecordMessageStr(!FNoRecording));
        }
        break;
      }
      case chraReject:
      case chraFindMe:
        SafeSetSpotString(1, FActionType == chraReject ? QStringLiteral("Reject") : QStringLiteral("FindMe"));
        if (restricted) {
          SafeSetSpotString(0, MiddleStr());
          SafeSetSpotString(1, QString());
        }
        break;
      default: break;
    }
  }
  if (before.size() == TextSpots.size())
    for (size_t i = 0; i < TextSpots.size() && TextSpots[i].Str == before[i].Str; ++i) {
      TextSpots[i].LeftBorder = before[i].LeftBorder;
      TextSpots[i].RightBorder = before[i].RightBorder;
    }
}

void TCallHandlingAction::CopyActionValues(const TCallHandlingAction& from) {
  FForwardDestination = from.FForwardDestination;
  FVMGreeting = from.FVMGreeting;
  FForwardGreeting = from.FForwardGreeting;
  FNoRecording = from.FNoRecording;
  FActionType = from.FActionType;
}

std::unique_ptr<TBaseRuleElement> TCallHandlingAction::CloneValues() const {
  auto e = sameNamed<TCallHandlingAction>(*this);
  e->CopyActionValues(*this);
  return e;
}

void TCallHandlingAction::ActivateFindMe() {
  TConditionList* list = FConditionList;
  if (!list) return;
  if (list->GetConditionIndexByClassType<TTryDestination>(true) < 0)
    if (auto* first = list->GetConditionByClassType<TTryDestination>()) first->SetActive(true);
  for (int i = 0; i < list->Count(); ++i) {
    TBaseRuleElement* e = list->GetRule(i);
    if (dynamic_cast<TFindMeIfUnsucc*>(e) || dynamic_cast<TTryAddMoreContacts*>(e) ||
        dynamic_cast<TCallHandlingFindMeProvideUpates*>(e))
      e->SetActive(true);
  }
}

void TCallHandlingAction::DeactivateFindMe() {
  TConditionList* list = FConditionList;
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    TBaseRuleElement* e = list->GetRule(i);
    if (dynamic_cast<TTryDestination*>(e) || dynamic_cast<TFindMeIfUnsucc*>(e) ||
        dynamic_cast<TTryAddMoreContacts*>(e) || dynamic_cast<TCallHandlingFindMeProvideUpates*>(e))
      e->SetActive(false);
  }
}

TFindMeIfUnsucc::TFindMeIfUnsucc() : TCallHandlingAction("TFindMeIfUnsucc") {
  Init();
  FActive = false;
  FActionType = chraVoiceMail;
  FVMGreeting = 1;
  FUndefined = false;
}

QString TFindMeIfUnsucc::GetFormattedCondition() {
  return QStringLiteral("If unsuccessful ") + TCallHandlingAction::GetFormattedCondition();
}

std::unique_ptr<TBaseRuleElement> TFindMeIfUnsucc::CloneValues() const {
  auto e = sameNamed<TFindMeIfUnsucc>(*this);
  e->CopyActionValues(*this);
  return e;
}

// ---- try destinations --------------------------------------------------------------------------

TTryDestination::TTryDestination(const QString& name) : TBaseRuleElement("TTryDestination") {
  GetMetaDevices(FMetaDevices);
  Init(name);
  FCanDelete = true;
}

TTryDestination::~TTryDestination() = default;

bool TTryDestination::GetCanDelete() const {
  return TBaseRuleElement::GetCanDelete() && FConditionList && ActiveTryStatementCount(*FConditionList) > 1;
}

void TTryDestination::RestoreDefaults() {
  TBaseRuleElement::RestoreDefaults();
  FIdent = 2;
  FCanMove = true;
  GenerateTextSpotsFromTemplate();
  FContacts.clear();
  FFormattedContacts.clear();
  FHasHomePhoneDestination = FHasCellPhoneDestination = false;
  FConfirmation = DefaultTryConfirmation();
  FTimeout = quint16(DefaultTryTimeout());
  UpdateTextSpotValues();
}

void TTryDestination::SetActive(bool flag) {
  TBaseRuleElement::SetActive(flag);
  if (!flag) RestoreDefaults();
}

void TTryDestination::ReadFromStringStream(TRulesReader&) {
  // Read by the find-me action, which holds the "Try" sections.
}

void TTryDestination::WriteToStringStream(TRulesWriter& w) {
  w.WriteBeginOfSection(QStringLiteral("Try"), true);
  w.WriteBeginOfSection(QStringLiteral("To"), true);
  // Each entry is written in double quotes (inner quotes doubled), so no value can end the section.
  w.WriteString(QLatin1Char(' ') + JoinFormattedContacts(SplitFormattedContacts(FFormattedContacts)));
  w.WriteEndOfSection();
  w.WriteBeginOfSection(QStringLiteral("For"), true);
  w.WriteInteger(FTimeout);
  w.WriteEndOfSection();
  w.WriteBeginOfSection(QStringLiteral("Ask"), true);
  w.WriteInteger(FConfirmation);
  w.WriteEndOfSection();
  w.WriteEndOfSection();
}

void TTryDestination::UpdateTextSpotValues() {
  TBaseRuleElement::UpdateTextSpotValues();
  SafeSetSpotString(1, FUndefined ? QStringLiteral("Please, specify") : FContacts);
  SafeSetSpotString(3, QString::number(FTimeout));
  SafeSetSpotString(5, FindMeConfirmationStr(FConfirmation));
}

std::unique_ptr<TBaseRuleElement> TTryDestination::CloneValues() const {
  auto e = std::make_unique<TTryDestination>(Name);
  e->FFormattedContacts = FFormattedContacts;
  e->FContacts = FContacts;
  e->FTimeout = FTimeout;
  e->FConfirmation = FConfirmation;
  return e;
}

QStringList SplitFormattedContacts(const QString& t) {
  QStringList entries;
  int i = 0;
  const int n = int(t.size());
  while (i < n) {
    while (i < n && t.at(i).unicode() <= 32) ++i;
    if (i >= n) break;
    QString entry;
    if (t.at(i) == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (t.at(i) == QLatin1Char('"')) {
          if (i + 1 < n && t.at(i + 1) == QLatin1Char('"')) {
            entry += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        entry += t.at(i++);
      }
    } else {
      while (i < n && t.at(i) != QLatin1Char(',') && t.at(i).unicode() > 32) entry += t.at(i++);
    }
    entries << entry;
    while (i < n && t.at(i) != QLatin1Char(',')) ++i;  // to the separator
    if (i < n) {
      ++i;
      if (i >= n) entries << QString();  // a "," at the very end
    }
  }
  return entries;
}

QString JoinFormattedContacts(const QStringList& entries) {
  QStringList quoted;
  for (const QString& e : entries) {
    if (e.isEmpty()) continue;
    QString q = e;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted << QLatin1Char('"') + q + QLatin1Char('"');
  }
  return quoted.join(QLatin1Char(','));
}

void TTryDestination::ParseContacts() {
  FContacts.clear();
  FHasHomePhoneDestination = FHasCellPhoneDestination = false;
  const DB_ID user = FConditionList ? FConditionList->FUserID : DB_ID{0, -1};
  SetRuleMetaDevicesDetailedNames(FMetaDevices, user.boxID, user.dbID);
  const QStringList entries = SplitFormattedContacts(FFormattedContacts);
  QStringList shown;
  const QString home = HomeMetaDeviceID(), cell = CellMetaDeviceID();
  for (const QString& e : entries) {
    if (e.isEmpty()) continue;
    const QString rest = e.mid(1);
    switch (e.at(0).unicode()) {
      case '#': shown << rest; break;
      case '$': {
        if (!home.isEmpty() && rest == home) FHasHomePhoneDestination = true;
        if (!cell.isEmpty() && rest == cell) FHasCellPhoneDestination = true;
        const QString name = MetaDeviceName(FMetaDevices, rest);
        shown << (name.isEmpty() ? rest : name);
        break;
      }
      case '*': shown << QStringLiteral("All my phones"); break;
      default: break;
    }
  }
  FContacts = shown.join(QStringLiteral(", "));
}

void TTryDestination::SetContacts(const QString& formatted) {
  FFormattedContacts = formatted;
  ParseContacts();
  UpdateTextSpotValues();
}

void TTryDestination::SetTimeout(quint16 seconds) {
  FTimeout = seconds;
  UpdateTextSpotValues();
}

void TTryDestination::SetConfirmation(qint32 confirmation) {
  FConfirmation = confirmation;
  UpdateTextSpotValues();
}

TTryAddMoreContacts::TTryAddMoreContacts() : TBaseRuleElement("TTryAddMoreContacts") { Init(); }
void TTryAddMoreContacts::RestoreDefaults() {
  TBaseRuleElement::RestoreDefaults();
  FUndefined = false;
}
std::unique_ptr<TBaseRuleElement> TTryAddMoreContacts::CloneValues() const {
  return sameNamed<TTryAddMoreContacts>(*this);
}

TCallHandlingFindMeProvideUpates::TCallHandlingFindMeProvideUpates()
    : TBaseRuleElement("TCallHandlingFindMeProvideUpates") {
  Init();
}
void TCallHandlingFindMeProvideUpates::RestoreDefaults() {
  TBaseRuleElement::RestoreDefaults();
  FUndefined = false;
}
void TCallHandlingFindMeProvideUpates::UpdateTextSpotValues() {
  TBaseRuleElement::UpdateTextSpotValues();
  SafeSetSpotString(1, FindMeProvideUpdatesStr(FProvideUpdates));
}
std::unique_ptr<TBaseRuleElement> TCallHandlingFindMeProvideUpates::CloneValues() const {
  auto e = sameNamed<TCallHandlingFindMeProvideUpates>(*this);
  e->FProvideUpdates = FProvideUpdates;
  return e;
}

// ---- the element list --------------------------------------------------------------------------

void TCallRuleConditions::FillList() {
  AddCondition(std::make_unique<TBusyEvent>());
  AddCondition(std::make_unique<TNoAnswerEvent>());
  AddCondition(std::make_unique<TAnyCallEvent>());
  AddCondition(std::make_unique<TPresenceRule>());
  AddCondition(std::make_unique<TCallFromRule>());
  AddCondition(std::make_unique<TDateSpanRule>());
  AddCondition(std::make_unique<TTimeFrameRule>());
  AddCondition(std::make_unique<TWeekDaysRule>());
  AddCondition(std::make_unique<THolidaysRule>());
  AddCondition(std::make_unique<TLocationRule>());
  AddCondition(std::make_unique<TCallHandlingAction>());
  for (int i = 0; i < 4; ++i) AddCondition(std::make_unique<TTryDestination>(QStringLiteral("TryDestination%1").arg(i)));
  AddCondition(std::make_unique<TTryAddMoreContacts>());
  AddCondition(std::make_unique<TFindMeIfUnsucc>());
  AddCondition(std::make_unique<TCallHandlingFindMeProvideUpates>());
  for (const auto& e : FItems) e->GenerateTextSpotsFromTemplate();
}

std::unique_ptr<TConditionList> TCallRuleConditions::NewEmpty(const DB_ID& userId) const {
  return std::make_unique<TCallRuleConditions>(userId);
}

namespace {
bool HasControlChar(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 32; });
}
}  // namespace

QString TCallRuleConditions::TextProblem() const {
  for (const auto& e : FItems) {
    if (!e->FActive) continue;
    if (const auto* a = dynamic_cast<const TCallHandlingAction*>(e.get())) {
      if (a->FActionType == chraForward &&
          (a->FForwardDestination.contains(QLatin1Char('"')) || HasControlChar(a->FForwardDestination)))
        return QStringLiteral("The destination \"%1\" contains a character that a rule cannot hold.").arg(a->FForwardDestination);
    } else if (const auto* from = dynamic_cast<const TCallFromRule*>(e.get())) {
      for (const QString& entry : from->FListFrom)
        if (entry.isEmpty() || entry.contains(QLatin1Char('"')) || entry.contains(QLatin1Char(',')) || HasControlChar(entry))
          return QStringLiteral("The caller \"%1\" contains a character that a rule cannot hold.").arg(entry);
    } else if (const auto* t = dynamic_cast<const TTryDestination*>(e.get())) {
      if (HasControlChar(t->FFormattedContacts))
        return QStringLiteral("The destination \"%1\" contains a character that a rule cannot hold.").arg(t->FContacts);
    }
  }
  return {};
}

void TCallRuleConditions::WriteToStringStream(TRulesWriter& w) {
  for (const auto& e : FItems) e->FConditionList = this;
  w.WriteBeginOfSection(QStringLiteral("Version"), false);
  w.WriteInteger(2);
  w.WriteEndOfSection();
  w.WriteBeginOfSection(QStringLiteral("Triggers"), true);
  for (const auto& e : FItems)
    if (e->FActive && dynamic_cast<TCallHandlingEvent*>(e.get())) e->WriteToStringStream(w);
  w.WriteEndOfSection();
  w.WriteBeginOfSection(QStringLiteral("Conditions"), true);
  for (const auto& e : FItems)
    if (e->FActive && dynamic_cast<TCallHandlingCondition*>(e.get())) e->WriteToStringStream(w);
  w.WriteEndOfSection();
  w.WriteBeginOfSection(QStringLiteral("Actions"), true);
  if (TCallHandlingAction* action = GetAction()) action->WriteToStringStream(w);
  w.WriteEndOfSection();
}

void TCallRuleConditions::ReadFromStringStream(TRulesReader& r) {
  try {
    for (const char* section : {"Triggers", "Conditions", "Actions"}) {
      const QString sectionName = S(section);
      if (r.ReadSection(sectionName).isEmpty())
        throw ERulesReaderException(QStringLiteral("Could not find section ") + sectionName);
      const bool actions = sectionName == QLatin1String("Actions");
      while (!r.EndOfSection()) {
        const QString item = r.ReadSection(QString());
        if (item.isEmpty()) throw ERulesReaderException(QStringLiteral("Section name was expected but not found"));
        std::unique_ptr<TBaseRuleElement> made;
        if (actions) {
          auto a = std::make_unique<TCallHandlingAction>();
          a->FActionType = Get_action_type_by_name(item);
          made = std::move(a);
        } else {
          made = Get_condition_class_by_name(item);
        }
        TBaseRuleElement* e = AddCondition(std::move(made));
        try {
          e->ReadFromStringStream(r);
        } catch (...) {
          Delete(IndexOf(e));
          throw;
        }
        e->FUndefined = false;
        e->SetActive(true);
        e->UpdateTextSpotValues();
        r.SkipEndOfSection();
      }
      r.SkipEndOfSection();
    }
  } catch (const ERulesReaderException& e) {
    ShowErrorDlg(QStringLiteral("Error occured while reading a rule from DB!\r\n") + e.Message());
  }
}

// ---- unit functions ----------------------------------------------------------------------------

std::unique_ptr<TBaseRuleElement> Get_condition_class_by_name(const QString& name) {
  auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (is("Busy")) return std::make_unique<TBusyEvent>();
  if (is("NoAnswer")) return std::make_unique<TNoAnswerEvent>();
  if (is("AnyCall")) return std::make_unique<TAnyCallEvent>();
  if (is("Presence")) return std::make_unique<TPresenceRule>();
  if (is("CallFrom")) return std::make_unique<TCallFromRule>();
  if (is("DateRange")) return std::make_unique<TDateSpanRule>();
  if (is("TimeFrame")) return std::make_unique<TTimeFrameRule>();
  if (is("WeekDays")) return std::make_unique<TWeekDaysRule>();
  if (is("Holidays")) return std::make_unique<THolidaysRule>();
  if (is("Location")) return std::make_unique<TLocationRule>();
  throw ERulesReaderException(QStringLiteral("Unknown condition/trigger\"%1\"").arg(name));
}

QString Get_name_by_class_type(const TBaseRuleElement& e) {
  const std::type_info& t = typeid(e);
  if (t == typeid(TBusyEvent)) return QStringLiteral("Busy");
  if (t == typeid(TNoAnswerEvent)) return QStringLiteral("NoAnswer");
  if (t == typeid(TAnyCallEvent)) return QStringLiteral("AnyCall");
  if (t == typeid(TPresenceRule)) return QStringLiteral("Presence");
  if (t == typeid(TCallFromRule)) return QStringLiteral("CallFrom");
  if (t == typeid(TDateSpanRule)) return QStringLiteral("DateRange");
  if (t == typeid(TTimeFrameRule)) return QStringLiteral("TimeFrame");
  if (t == typeid(TWeekDaysRule)) return QStringLiteral("WeekDays");
  if (t == typeid(THolidaysRule)) return QStringLiteral("Holidays");
  if (t == typeid(TLocationRule)) return QStringLiteral("Location");
  return {};
}

qint32 Get_action_type_by_name(const QString& name) {
  for (qint32 t = chraForward; t <= chraFindMe; ++t)
    if (name.compare(QLatin1String(kActionNames[t]), Qt::CaseInsensitive) == 0) return t;
  return chraForward;
}

QString Get_action_name_by_type(qint32 type) { return type >= 1 && type <= 4 ? S(kActionNames[type]) : QString(); }

namespace {
bool AnyActiveTryWith(const TConditionList& list, bool TTryDestination::*flag) {
  for (int i = 0; i < list.Count(); ++i)
    if (auto* t = dynamic_cast<TTryDestination*>(list.GetRule(i)); t && t->FActive && t->*flag) return true;
  return false;
}
}  // namespace

bool ContainsHomePhoneDestination(const TConditionList& list) {
  return AnyActiveTryWith(list, &TTryDestination::FHasHomePhoneDestination);
}

bool ContainsCellPhoneDestination(const TConditionList& list) {
  return AnyActiveTryWith(list, &TTryDestination::FHasCellPhoneDestination);
}

int ActiveTryStatementCount(const TConditionList& list) {
  int n = 0;
  for (int i = 0; i < list.Count(); ++i)
    if (dynamic_cast<TTryDestination*>(list.GetRule(i)) && list.GetRule(i)->FActive) ++n;
  return n;
}

// ---- byte code ---------------------------------------------------------------------------------

void TBusyEvent::Compile(TRulesCompiler& c) { c.AddPushSysVar(svIsBusy); }

void TAnyCallEvent::Compile(TRulesCompiler& c) { c.AddOperator(opPush8U, {TRCOperand::Byte{255}}); }

void TNoAnswerEvent::Compile(TRulesCompiler& c) {
  c.AddOperator(opPush16U, {std::int32_t(FRingsLong)});
  c.AddOperator(opDelayAction);
}

void TCallFromRule::Compile(TRulesCompiler& c) {
  for (int i = 0; i < FListFrom.size(); ++i) {
    const QString& e = FListFrom.at(i);
    c.AddPushSysVar(svCallerID);
    c.AddOperator(opPushStr, {e.startsWith(QLatin1Char('#')) ? e.mid(1) : e});
    c.AddOperator(opStrPhoneEQ);
    if (i > 0) c.AddOperator(opOR);
  }
}

void TDateSpanRule::Compile(TRulesCompiler& c) {
  for (const TDateSpan& s : FDateSpanList.Items)
    c.AddDateSpan(s.FFromChecked ? ToMonthDay(s.FDateFrom.date()) : 0, s.FToChecked ? ToMonthDay(s.FDateTo.date()) : 0);
}

void TTimeFrameRule::Compile(TRulesCompiler& c) {
  bool first = true;
  for (const TTimeFrame& f : FTimeFrameList.Items) {
    if (!f.FActive) continue;
    c.AddTimeFrame(f.FTimeFrom, f.FTimeTo);
    if (!first) c.AddOperator(opOR);
    first = false;
  }
}

void TWeekDaysRule::Compile(TRulesCompiler& c) { c.AddCheckWeekDays(DaysOfWeekToByte(FDays)); }

void THolidaysRule::Compile(TRulesCompiler& c) { c.AddOperator(opIsHoliday); }
