// Call-handling rules without a server: the rule text's tokens, the element layout, rule texts read
// and written back, the find-me phone flags, copies, and what a rule list does with its rules.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QTimeZone>

#include <functional>

#include "common/VelmTypes.h"
#include "core/CallRuleList.h"
#include "core/MessageDlg.h"
#include "kdb/modules/CallRouting.h"
#include "../core/CoreTestEnvironment.h"

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The id of something not stored yet. A new rule carries it as its rule id.
const DB_ID kNull = {0, -1};

// A rule read from a text as the rule list reads it: version first, then the elements merged
// into the prototype layout.
std::unique_ptr<TCallRule> ruleFromText(const QString& text, bool ownerIsUser = true) {
  // The default user id 7 is arbitrary, but it is passed on to the conditions that are read below,
  // so both lists belong to the same user.
  auto rule = std::make_unique<TCallRule>(DB_ID{0, 7}, ownerIsUser);
  TRulesReader r(text);
  r.ReadSection(QStringLiteral("Version"));
  EXPECT_EQ(r.ReadInteger(), 2);
  // The closing bracket of the version has to be consumed here, so that the element reader starts
  // at the triggers.
  r.SkipEndOfSection();
  TCallRuleConditions read(rule->CallConditions().FUserID);
  read.ReadFromStringStream(r);
  // The list that was read holds just the elements its text names. Merging puts them into the full
  // prototype layout, which the lookups by class and by index in these tests rely on.
  rule->CallConditions().MergeLists(read);
  return rule;
}

// Returns the rule's own element and not a copy, even from a const rule, so what is read through
// the pointer is the current state and it is valid only as long as the rule.
template <class T>
T* element(const TCallRule& r) {
  return r.CallConditions().GetConditionByClassType<T>();
}

// The contacts go into the text as they are, so the caller has to supply the quotes, as in
// "\"#100\"".
QString findMeTo(const QString& contacts) {
  return QStringLiteral("(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (FindMe (Try (To %1) (For 15) (Ask 0)) "
                        "(Bad (ForwardToVM 0))))")
      .arg(contacts);
}

class CallRulesModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Just location 7 has a name. The test for location 9 depends on it being missing here. The
    // provider is global, so it is set anew before each test.
    RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{{QStringLiteral("Boston"), 7}}; };
  }
};

// ---- tokens ------------------------------------------------------------------------------------

TEST_F(CallRulesModel, WriterPutsOneBlankBeforeEachValue) {
  TRulesWriter w;
  w.WriteBoolean(true);
  w.WriteBoolean(false);
  w.WriteDate(QDate(2024, 1, 5));
  // A time is packed as hour * 256 + minute. It is written as 9:5, and neither times nor dates get
  // leading zeros.
  w.WriteTime(9 * 256 + 5);
  w.WriteInteger(-12);
  w.WriteQuotedString(QStringLiteral("a b"));
  // The flag decides about the blank before the bracket, which is why X has one and Y does not.
  w.WriteBeginOfSection(QStringLiteral("X"), true);
  w.WriteBeginOfSection(QStringLiteral("Y"), false);
  w.WriteListBegin();
  w.WriteListEnd();
  w.WriteEndOfSection();
  // Section Y is closed and X stays open: the writer puts down what it is told and does not
  // balance the brackets itself. True is written as -1.
  EXPECT_EQ(w.Stream(), QStringLiteral(" -1 0 1/5/2024 9:5 -12 \"a b\" (X(Y())"));
}

TEST_F(CallRulesModel, ReaderDatesAndTimes) {
  const struct {
    const char* text;
    QDate date;
  } dates[] = {{"1/5/2024", QDate(2024, 1, 5)}, {"12/31/1999", QDate(1999, 12, 31)}, {"2/29/2024", QDate(2024, 2, 29)}};
  for (const auto& c : dates) {
    TRulesReader r(QLatin1String(c.text));
    EXPECT_EQ(r.ReadDate().date(), c.date) << c.text;
  }
  // An impossible date reads as today, and the reading goes on after it.
  for (const char* impossible : {"2/30/2024 7", "0/1/2024 7", "-3/1/2024 7", "2/29/2023 7", "12/32/2024 7"}) {
    // The braces are needed: with round brackets this line would declare a function that takes a
    // parameter named impossible.
    TRulesReader r{QLatin1String(impossible)};
    EXPECT_EQ(r.ReadDate(), QDateTime(QDate::currentDate(), QTime(0, 0))) << impossible;
    // The 7 behind the date shows that all three parts were consumed even though the date was
    // rejected.
    EXPECT_EQ(r.ReadInteger(), 7) << impossible;
  }
  // A number without slashes is read as seconds since the start of 1970 in UTC, so 13 is thirteen
  // seconds past midnight.
  TRulesReader unix(QStringLiteral("13"));
  EXPECT_EQ(unix.ReadDate(), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 13), QTimeZone::utc()));
  // Text in place of a number is an error, unlike numbers that form no date, which fall back to
  // today.
  TRulesReader bad(QStringLiteral("x/1/2024"));
  EXPECT_THROW(bad.ReadDate(), ERuleConvertError);

  // The colon may be missing: 1730 is split into 17 and 30, and both spellings give 17 * 256 + 30
  // = 4382.
  const struct {
    const char* text;
    int hour, minute;
  } times[] = {{"17:30", 17, 30}, {"1730", 17, 30}, {"0:0", 0, 0}, {" 9:5", 9, 5}};
  for (const auto& c : times) {
    TRulesReader r(QLatin1String(c.text));
    EXPECT_EQ(r.ReadTime(), c.hour * 256 + c.minute) << c.text;
  }
}

TEST_F(CallRulesModel, ReaderScalars) {
  TRulesReader tab(QStringLiteral(" 5\t)"));
  // The token is "5" plus the tab, which is no number, and ReadInteger answers 0 without an error.
  // ReadBoolean is stricter and throws for a word it does not know.
  EXPECT_EQ(tab.ReadInteger(), 0);  // a tab is part of the token
  TRulesReader words(QStringLiteral(" True false -1 0"));
  EXPECT_TRUE(words.ReadBoolean());
  EXPECT_FALSE(words.ReadBoolean());
  EXPECT_TRUE(words.ReadBoolean());
  EXPECT_FALSE(words.ReadBoolean());
  TRulesReader notBool(QStringLiteral("yes"));
  EXPECT_THROW(notBool.ReadBoolean(), ERuleConvertError);
}

TEST_F(CallRulesModel, ReaderStringsAndSections) {
  TRulesReader bracketed(QStringLiteral(" (two words) rest"));
  EXPECT_EQ(bracketed.ReadString(), QStringLiteral("two words"));
  TRulesReader unquoted(QStringLiteral(" two words) next"));
  // Without quotes or brackets the words are collected up to the closing bracket and joined
  // without the blanks, so text with blanks survives only when it is quoted or bracketed.
  EXPECT_EQ(unquoted.ReadString(), QStringLiteral("twowords"));
  EXPECT_EQ(unquoted.ReadToken(), QStringLiteral("next"));  // the ")" was consumed
  TRulesReader open(QStringLiteral(" \"never closed"));
  // Caught by hand, because the message counts here as well as the type.
  try {
    open.ReadString();
    ADD_FAILURE() << "no error";
  } catch (const ERulesReaderException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'\"' was expected"));
  }
  TRulesReader contacts(QStringLiteral(" \"#1 0\", \"$home\") (For"));
  // The quotes and the blank inside them stay, while the blank after the comma goes. The closing
  // bracket is consumed too, so the next section can be read at once.
  EXPECT_EQ(contacts.ReadCommaSeparatedString(), QStringLiteral("\"#1 0\",\"$home\""));
  EXPECT_EQ(contacts.ReadSection(QStringLiteral("For")), QStringLiteral("For"));

  TRulesReader named(QStringLiteral("some words ) (triggers (Busy))"));
  // Text before the bracket is skipped, the name is compared without regard to case, and the
  // result is the name as the text spells it.
  EXPECT_EQ(named.ReadSection(QStringLiteral("Triggers")), QStringLiteral("triggers"));
  for (const char* text : {"no bracket here", "(Other 1)"}) {
    TRulesReader missing{QLatin1String(text)};
    try {
      missing.ReadSection(QStringLiteral("Actions"));
      ADD_FAILURE() << text;
    } catch (const ERulesReaderException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Could not find section Actions")) << text;
    }
  }
  TRulesReader list(QStringLiteral(" x"));
  EXPECT_THROW(list.ReadListBegin(), ERulesReaderException);
}

// ---- elements ----------------------------------------------------------------------------------

TEST_F(CallRulesModel, TemplatesCutIntoSpots) {
  // A template is cut at each "&", which makes the pieces at odd positions the clickable ones. An
  // empty piece at the front is kept, so this counting holds, but an empty one at the end is
  // dropped: "&&" gives two spots and not three.
  const struct {
    const char* templ;
    std::vector<const char*> spots;
  } cases[] = {
      {"&&", {"", ""}},
      {"holidays", {"holidays"}},
      {"&In Specific date span&", {"", "In Specific date span"}},
      {"Try &Please, specify& for &timeout& seconds &confirmation&",
       {"Try ", "Please, specify", " for ", "timeout", " seconds ", "confirmation"}},
  };
  THolidaysRule e;
  for (const auto& c : cases) {
    // The same element is used for all templates, so each call has to replace the spots of the one
    // before.
    e.SplitCondition(QLatin1String(c.templ));
    ASSERT_EQ(e.TextSpots.size(), c.spots.size()) << c.templ;
    for (size_t i = 0; i < c.spots.size(); ++i) {
      EXPECT_EQ(e.TextSpots[i].Str, QLatin1String(c.spots[i])) << c.templ;
      EXPECT_EQ(e.TextSpots[i].Clickable, i % 2 == 1) << c.templ;
    }
  }
}

TEST_F(CallRulesModel, PrototypeLayoutAndSentences) {
  TCallRuleConditions l(kNull);
  l.FillList();
  // The number and order of the elements are relied on elsewhere as plain indexes: 10 is the
  // action and 11 to 14 are the four tries. A new element in the middle would move them.
  ASSERT_EQ(l.Count(), 18);
  const char* names[] = {"BusyEvent",     "NoAnswerEvent",   "AnyCallEvent",       "PresenceRule",   "CallFromRule",
                         "DateSpanRule",  "TimeFrameRule",   "WeekDaysRule",       "HolidaysRule",   "LocationRule",
                         "CallHandlingAction", "TryDestination0", "TryDestination1", "TryDestination2",
                         "TryDestination3", "TryAddMoreContacts", "FindMeIfUnsucc", "CallHandlingFindMeProvideUpates"};
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(l[i]->Name, QLatin1String(names[i]));
    // A new layout has only the action switched on. Triggers and conditions must be activated one
    // by one.
    EXPECT_EQ(l[i]->FActive, i == 10) << names[i];
  }
  EXPECT_NE(dynamic_cast<TAnyCallEvent*>(l[TCallRuleConditions::AnyCallIndex]), nullptr);

  auto* presence = l.GetConditionByClassType<TPresenceRule>();
  // One bit for each presence, and bit 3 is "Busy".
  presence->FPresences = 1u << 3;
  presence->FUndefined = false;
  presence->SetActive(true);
  EXPECT_EQ(presence->GetFormattedCondition(), QStringLiteral("my presence is  Busy "));
  // The sentence joins the texts of the active elements. An action without a type shows its
  // prompt, and the double blanks are part of the expected text.
  EXPECT_EQ(l.GetFormattedRule(), QStringLiteral("my presence is  Busy ,  Select specific action   "));
}

TEST_F(CallRulesModel, DeletingAnActiveTryKeepsTheActiveOnesInFront) {
  TCallRuleConditions l(kNull);
  l.FillList();
  l.FRestrictions = false;
  // Three of the four tries are active, so that after one deletion two remain and the last place
  // was inactive from the start.
  for (int i = 11; i <= 13; ++i) l[i]->SetActive(true);
  EXPECT_TRUE(l[11]->GetCanDelete());
  EXPECT_FALSE(l[11]->GetCanMoveUp());
  EXPECT_TRUE(l[11]->GetCanMoveDown());
  // Deleting does not take the element out of the list. It is switched off and moved behind the
  // others, so the layout keeps its 18 places and the active tries stay together from index 11.
  ASSERT_TRUE(l[11]->DeleteItem());
  const char* order[] = {"TryDestination1", "TryDestination2", "TryDestination3", "TryDestination0"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l[11 + i]->Name, QLatin1String(order[i]));
    EXPECT_EQ(l[11 + i]->FActive, i < 2) << order[i];
  }
  // The last active one cannot be deleted.
  l[12]->DeleteItem();
  // Two were active before this deletion. The remaining one cannot be deleted, as a find-me action
  // needs at least one try.
  EXPECT_EQ(ActiveTryStatementCount(l), 1);
  EXPECT_FALSE(l[11]->GetCanDelete());
}

// ---- rule text ---------------------------------------------------------------------------------

TEST_F(CallRulesModel, RuleTextsReadAndWriteBackUnchanged) {
  // What the notation holds: WeekDays 62 is 2 + 4 + 8 + 16 + 32, Monday to Friday. A time frame is
  // -1 with two times or a bare 0 when inactive. A date range has two flags, for start and end,
  // and then only the dates whose flag is -1, so "0 -1 3/1/2025" has just an end. A ".p" behind
  // the greeting means no recording.
  const char* texts[] = {
      "(Version 2) (Triggers (NoAnswer 20)) (Conditions (WeekDays 62)) (Actions (ForwardToVM 2))",
      "(Version 2) (Triggers (Busy) (NoAnswer 5)) (Conditions (Presence 3 4) (Holidays)) (Actions (ForwardTo \"100\"))",
      "(Version 2) (Triggers) (Conditions (TimeFrame( -1 8:0 17:0 0 0))) (Actions (Reject))",
      "(Version 2) (Triggers (AnyCall)) (Conditions (CallFrom \"#100,#200\") (Location 7)) (Actions (ForwardToVM 3.p))",
      "(Version 2) (Triggers (AnyCall)) (Conditions (DateRange( -1 -1 1/5/2024 2/6/2024 0 -1 3/1/2025))) "
      "(Actions (ForwardToVM 0))",
      "(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (FindMe (Try (To \"#100\",\"$x\") (For 20) (Ask 1)) "
      "(Try (To \"*\") (For 15) (Ask 0)) (Bad (Reject)) (Updates)))",
      "(Version 2) (Triggers (Busy)) (Conditions) (Actions (FindMe (Try (To \"#5\") (For 7) (Ask 0)) (Bad (ForwardToVM 1.p))))",
  };
  for (const char* text : texts) {
    const auto rule = ruleFromText(QLatin1String(text));
    EXPECT_EQ(rule->RuleText(), QLatin1String(text));
    // A copy writes the same text.
    EXPECT_EQ(TCallRule::CreateCopy(*rule)->RuleText(), QLatin1String(text));
  }
}

TEST_F(CallRulesModel, RuleToText) {
  TCallRule rule(kNull, false);
  TCallRuleConditions& c = rule.CallConditions();
  // The rule's layout must be filled before its elements can be looked up and set.
  c.FillList();
  auto* noAnswer = c.GetConditionByClassType<TNoAnswerEvent>();
  noAnswer->FRingsLong = 20;
  // Setting a value is not enough: only active elements are written.
  noAnswer->SetActive(true);
  auto* days = c.GetConditionByClassType<TWeekDaysRule>();
  days->FDays = TWeekDaysSet{Monday, Tuesday, Wednsday, Thursday, Friday};
  days->SetActive(true);
  c.GetAction()->FActionType = chraVoiceMail;
  c.GetAction()->FForwardGreeting = 2;
  EXPECT_EQ(rule.RuleText(),
            QStringLiteral("(Version 2) (Triggers (NoAnswer 20)) (Conditions (WeekDays 62)) (Actions (ForwardToVM 2))"));
  // The same rule is changed and written again, so the text is made from the current elements at
  // each call.
  c.GetAction()->FNoRecording = true;
  c.GetAction()->FForwardGreeting = 3;
  EXPECT_TRUE(rule.RuleText().endsWith(QLatin1String("(Actions (ForwardToVM 3.p))")));
  // A date span with only its end set writes one date.
  auto* span = c.GetConditionByClassType<TDateSpanRule>();
  // The start is an invalid date, which does no harm because its flag is false and the writer goes
  // by the flags.
  span->FDateSpanList.Items.push_back({QDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), false, true});
  span->SetActive(true);
  EXPECT_TRUE(rule.RuleText().contains(QLatin1String("(DateRange( 0 -1 3/1/2024))")));
}

// Rules built through the elements' own operations, written, read back and written again: each
// text is byte for byte the stored form.
TEST_F(CallRulesModel, GoldenRuleTexts) {
  using Build = std::function<void(TCallRuleConditions&)>;
  // Stands for a user who has ticked an element and filled in its value: it is active and no
  // longer counts as undefined.
  auto on = [](TBaseRuleElement* e) {
    e->SetActive(true);
    e->FUndefined = false;
  };
  const struct {
    const char* name;
    Build build;
    const char* text;
  } cases[] = {
      {"voice mail on no answer, Monday to Friday",
       [&](TCallRuleConditions& c) {
         auto* n = c.GetConditionByClassType<TNoAnswerEvent>();
         n->FRingsLong = 20;
         on(n);
         auto* d = c.GetConditionByClassType<TWeekDaysRule>();
         d->FDays = TWeekDaysSet{Monday, Tuesday, Wednsday, Thursday, Friday};
         on(d);
         c.GetAction()->FActionType = chraVoiceMail;
         c.GetAction()->FForwardGreeting = 2;
       },
       "(Version 2) (Triggers (NoAnswer 20)) (Conditions (WeekDays 62)) (Actions (ForwardToVM 2))"},
      {"no trigger, three time frames of which the first is active",
       [&](TCallRuleConditions& c) {
         auto* t = c.GetConditionByClassType<TTimeFrameRule>();
         // Inactive frames are not left out but written as a bare 0, so a frame keeps its position
         // when the rule is read back.
         t->FTimeFrameList.Items = {{8 * 256, 17 * 256, true}, {0, 0, false}, {0, 0, false}};
         on(t);
         c.GetAction()->FActionType = chraReject;
       },
       "(Version 2) (Triggers) (Conditions (TimeFrame( -1 8:0 17:0 0 0))) (Actions (Reject))"},
      {"a date span with only its end set",
       [&](TCallRuleConditions& c) {
         on(c.GetConditionByClassType<TAnyCallEvent>());
         auto* d = c.GetConditionByClassType<TDateSpanRule>();
         // The start date is set, but its flag is off, so it is lost in the text. Reading puts
         // today in its place, and the text written after that is still the same.
         d->FDateSpanList.Items = {{QDateTime(QDate(2024, 1, 5), QTime(0, 0)), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), false, true}};
         on(d);
         c.GetAction()->FActionType = chraVoiceMail;
       },
       "(Version 2) (Triggers (AnyCall)) (Conditions (DateRange( 0 -1 3/1/2024))) (Actions (ForwardToVM 0))"},
      {"voice mail with greeting 3 without recording",
       [&](TCallRuleConditions& c) {
         on(c.GetConditionByClassType<TBusyEvent>());
         c.GetAction()->FActionType = chraVoiceMail;
         c.GetAction()->FForwardGreeting = 3;
         c.GetAction()->FNoRecording = true;
       },
       "(Version 2) (Triggers (Busy)) (Conditions) (Actions (ForwardToVM 3.p))"},
      {"presence, callers, holidays and location, forwarded",
       [&](TCallRuleConditions& c) {
         on(c.GetConditionByClassType<TBusyEvent>());
         // Both triggers are active, and they are written in the order of the layout, Busy before
         // AnyCall, regardless of the order in which they were set.
         on(c.GetConditionByClassType<TAnyCallEvent>());
         auto* p = c.GetConditionByClassType<TPresenceRule>();
         // Names with a blank are put in single quotes. The two names become the bits 3 and 4 and
         // are written as "Presence 3 4".
         p->SetPresencesAsString(QStringLiteral("Busy,'At Lunch'"));
         on(p);
         auto* f = c.GetConditionByClassType<TCallFromRule>();
         f->FListFrom = QStringList{QStringLiteral("#100"), QStringLiteral("ann@example.com"), QStringLiteral("External")};
         on(f);
         on(c.GetConditionByClassType<THolidaysRule>());
         auto* l = c.GetConditionByClassType<TLocationRule>();
         l->FLocationID = 7;
         on(l);
         c.GetAction()->FActionType = chraForward;
         c.GetAction()->FForwardDestination = QStringLiteral("+1 (555) 0100");
       },
       "(Version 2) (Triggers (Busy) (AnyCall)) (Conditions (Presence 3 4) (CallFrom \"#100,ann@example.com,External\") "
       "(Holidays) (Location 7)) (Actions (ForwardTo \"+1 (555) 0100\"))"},
      {"find me: a phone number and all my phones, then voice mail, with updates",
       [&](TCallRuleConditions& c) {
         on(c.GetConditionByClassType<TAnyCallEvent>());
         TCallHandlingAction* a = c.GetAction();
         a->FActionType = chraFindMe;
         // Switches on the first try, the fallback and the updates, which is why none of them is
         // passed to on() here and yet all three appear in the text.
         a->ActivateFindMe();
         auto* t = c.GetConditionByClassType<TTryDestination>();
         t->SetContacts(QStringLiteral("\"#200\",\"*\""));
         t->SetTimeout(20);
         // Asking before connecting is written as "(Ask 1)".
         t->SetConfirmation(chrAskBeforeConnect);
         t->FUndefined = false;
         auto* bad = c.GetConditionByClassType<TFindMeIfUnsucc>();
         bad->FActionType = chraVoiceMail;
         bad->FForwardGreeting = 1;
         bad->FNoRecording = true;
       },
       "(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (FindMe (Try (To \"#200\",\"*\") (For 20) (Ask 1)) "
       "(Bad (ForwardToVM 1.p)) (Updates)))"},
  };
  for (const auto& c : cases) {
    TCallRule rule(DB_ID{0, 7}, true);
    rule.CallConditions().FillList();
    c.build(rule.CallConditions());
    EXPECT_EQ(rule.RuleText(), QLatin1String(c.text)) << c.name;
    // The way back is checked too: a text that is right but read wrongly would show up as a
    // different second text.
    const auto back = ruleFromText(rule.RuleText());
    EXPECT_EQ(back->RuleText(), QLatin1String(c.text)) << c.name;
  }
}

// Values holding the rule text's own brackets and quotes cannot break a rule: find-me entries are
// quoted with inner quotes doubled; quoted values that the text cannot carry are refused.
TEST_F(CallRulesModel, ValuesCannotBreakTheRuleText) {
  TCallRule rule(DB_ID{0, 7}, true);
  TCallRuleConditions& c = rule.CallConditions();
  c.FillList();
  c.GetAction()->FActionType = chraFindMe;
  c.GetAction()->ActivateFindMe();
  auto* t = c.GetConditionByClassType<TTryDestination>();
  // The first contact holds brackets, a blank and quotes at once. Joined, its inner quotes are
  // doubled, so "x" becomes ""x"" inside the outer pair.
  t->SetContacts(JoinFormattedContacts({QStringLiteral("$dev(1) \"x\""), QStringLiteral("#100")}));
  t->FUndefined = false;
  // An empty TextProblem means that the rule can be written as text. The values further down give
  // a non-empty one.
  EXPECT_TRUE(c.TextProblem().isEmpty());
  const QString text = rule.RuleText();
  EXPECT_TRUE(text.contains(QLatin1String("(To \"$dev(1) \"\"x\"\"\",\"#100\")"))) << text.toStdString();
  const auto back = ruleFromText(text);
  const auto* read = back->CallConditions().GetConditionByClassType<TTryDestination>();
  EXPECT_EQ(SplitFormattedContacts(read->FFormattedContacts),
            (QStringList{QStringLiteral("$dev(1) \"x\""), QStringLiteral("#100")}));
  // The fallback stands after the contacts in the text. Finding it again shows that the bracket
  // inside the contact did not end the section early.
  EXPECT_EQ(back->CallConditions().GetConditionByClassType<TFindMeIfUnsucc>()->FActionType, chraVoiceMail);
  EXPECT_EQ(back->RuleText(), text);
  // Unquoted entries are written quoted.
  t->SetContacts(QStringLiteral("#5, *"));
  EXPECT_TRUE(rule.RuleText().contains(QLatin1String("(To \"#5\",\"*\")")));

  const struct {
    const char* name;
    std::function<void(TCallRuleConditions&)> set;
  } refused[] = {
      {"destination with a quote",
       [](TCallRuleConditions& l) {
         l.GetAction()->FActionType = chraForward;
         // Written as it is, the quote would end the destination, and the rest would read as
         // another action. A forward destination has no doubling of quotes, so TextProblem reports
         // it.
         l.GetAction()->FForwardDestination = QStringLiteral("10\") (Actions (Reject");
       }},
      {"destination with a control character",
       [](TCallRuleConditions& l) {
         l.GetAction()->FActionType = chraForward;
         l.GetAction()->FForwardDestination = QStringLiteral("10\r0");
       }},
      {"caller with a comma",
       [](TCallRuleConditions& l) {
         auto* f = l.GetConditionByClassType<TCallFromRule>();
         // All callers share one quoted text separated by commas, so "#1,2" would come back as two
         // callers.
         f->FListFrom = QStringList{QStringLiteral("#1,2")};
         f->SetActive(true);
       }},
      {"caller with a quote",
       [](TCallRuleConditions& l) {
         auto* f = l.GetConditionByClassType<TCallFromRule>();
         f->FListFrom = QStringList{QStringLiteral("a\"b")};
         f->SetActive(true);
       }},
      {"fallback forward with a quote",
       [](TCallRuleConditions& l) {
         l.GetAction()->FActionType = chraFindMe;
         l.GetAction()->ActivateFindMe();
         auto* bad = l.GetConditionByClassType<TFindMeIfUnsucc>();
         bad->FActionType = chraForward;
         // The fallback has a destination of its own, apart from the action's, and it needs the
         // same check.
         bad->FForwardDestination = QStringLiteral("\"");
       }},
  };
  for (const auto& r : refused) {
    TCallRuleConditions l(DB_ID{0, 7});
    l.FillList();
    l.GetAction()->FActionType = chraReject;
    // Makes sure that the starting list has no problem, so what is reported after set comes from
    // that one value.
    ASSERT_TRUE(l.TextProblem().isEmpty()) << r.name;
    r.set(l);
    EXPECT_FALSE(l.TextProblem().isEmpty()) << r.name;
  }
}

// Broken texts end with an error or a partial rule, never a hang or a crash.
TEST_F(CallRulesModel, BrokenTextsEndTheReading) {
  const char* texts[] = {
      "(Version 2) (Triggers (NoAnswer",
      "(Version 2) (Triggers (Presence ,,,\"(((",
      "(Version 2) (Triggers) (Conditions (DateRange( -1",
      "(Version 2) (Triggers) (Conditions (TimeFrame( -1 25:99 ,",
      "(Version 2) (Triggers) (Conditions) (Actions (FindMe (Try (To \"unclosed",
      "(Version 2) (Triggers) (Conditions) (Actions (FindMe (Try (Try (Try",
      "(Version 2) (Triggers) (Conditions) (Actions (ForwardToVM 3.",
      "(Version 2) (((((((((",
      "(Version 2) ) ) ) (Triggers ) ) ) (Conditions (CallFrom <x) (Actions (Reject",
  };
  for (const char* text : texts) {
    TRulesReader r{QLatin1String(text)};
    r.ReadSection(QStringLiteral("Version"));
    r.ReadInteger();
    r.SkipEndOfSection();
    TCallRuleConditions read(DB_ID{0, 7});
    try {
      read.ReadFromStringStream(r);
    } catch (const std::exception&) {
      // conversion errors pass on to the rule list, which offers to drop the rule
    }
    // Whatever part was read before the text broke off, merging must still give the complete
    // layout, as the other code indexes into it.
    TCallRuleConditions merged(DB_ID{0, 7});
    merged.MergeLists(read);
    EXPECT_EQ(merged.Count(), 18) << text;
  }
}

TEST_F(CallRulesModel, ReadingValues) {
  auto frames = ruleFromText(QStringLiteral("(Version 2) (Triggers) (Conditions (TimeFrame( -1 8:0 17:0 0 0))) (Actions (Reject))"));
  const auto& items = element<TTimeFrameRule>(*frames)->FTimeFrameList.Items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (TTimeFrame{8 * 256, 17 * 256, true}));
  // The bare zeros of inactive frames take up a place in the list and read back as empty frames.
  EXPECT_EQ(items[1], (TTimeFrame{0, 0, false}));
  EXPECT_EQ(items[2], (TTimeFrame{0, 0, false}));
  // With true only active elements count. The text has no trigger, so there is none to find.
  EXPECT_EQ(frames->CallConditions().GetConditionIndexByClassType<TCallHandlingEvent>(true), -1);

  auto span = ruleFromText(QStringLiteral("(Version 2) (Triggers) (Conditions (DateRange( 0 -1 3/1/2024))) (Actions (Reject))"));
  const TDateSpan s = element<TDateSpanRule>(*span)->FDateSpanList.Items.at(0);
  // A start whose flag is off is not in the text and reads as the current date.
  EXPECT_EQ(s.FDateFrom.date(), QDate::currentDate());
  EXPECT_EQ(s.FDateTo.date(), QDate(2024, 3, 1));

  // A stored impossible date costs that date only: the rest of the rule is read.
  auto impossible = ruleFromText(
      QStringLiteral("(Version 2) (Triggers (AnyCall)) (Conditions (DateRange( -1 -1 2/30/2024 12/31/2030)) (WeekDays 62)) "
                     "(Actions (ForwardToVM 3))"));
  const TDateSpan kept = element<TDateSpanRule>(*impossible)->FDateSpanList.Items.at(0);
  // 2/30 falls back to today. The end date, the week days and the action behind it are read as
  // stored, which shows that the reader kept its place in the text.
  EXPECT_EQ(kept.FDateFrom.date(), QDate::currentDate());
  EXPECT_EQ(kept.FDateTo.date(), QDate(2030, 12, 31));
  EXPECT_TRUE(element<TWeekDaysRule>(*impossible)->FActive);
  EXPECT_EQ(impossible->CallConditions().GetAction()->FActionType, chraVoiceMail);
  EXPECT_EQ(impossible->CallConditions().GetAction()->FForwardGreeting, 3);

  auto presence = ruleFromText(QStringLiteral("(Version 2) (Triggers) (Conditions (Presence 3 12 -1)) (Actions (Reject))"));
  // Presence numbers outside the known range, here 12 and -1, are dropped without an error, and
  // bit 3 remains.
  EXPECT_EQ(element<TPresenceRule>(*presence)->FPresences, 1u << 3);
  EXPECT_EQ(element<TPresenceRule>(*presence)->PresencesAsString(), QStringLiteral("Busy"));

  auto where = ruleFromText(QStringLiteral("(Version 2) (Triggers) (Conditions (Location 7) (CallFrom \"#1,#2,\")) (Actions (Reject))"));
  EXPECT_EQ(element<TLocationRule>(*where)->FLocationName, QStringLiteral("Boston"));
  // The comma at the end of the stored list must not produce a third, empty caller.
  EXPECT_EQ(element<TCallFromRule>(*where)->FListFrom, (QStringList{QStringLiteral("#1"), QStringLiteral("#2")}));
  EXPECT_TRUE(where->IsLocationRuleActive());
  EXPECT_TRUE(where->IsLocationRelevant(7));
  // -1 asks about no particular location, so a rule tied to location 7 still counts as relevant.
  EXPECT_TRUE(where->IsLocationRelevant(-1));
  EXPECT_FALSE(where->IsLocationRelevant(8));
  auto nowhere = ruleFromText(QStringLiteral("(Version 2) (Triggers) (Conditions (Location 9)) (Actions (Reject))"));
  // The id is kept when the provider does not know it, and just the displayed name falls back.
  EXPECT_EQ(element<TLocationRule>(*nowhere)->FLocationName, QStringLiteral("Unknown"));

  // A missing greeting reads as 0, the action's name is found without regard to case, and a value
  // behind Reject is ignored. An unknown action name ends up as a forward.
  const struct {
    const char* action;
    qint32 type, greeting;
    bool noRecording;
  } actions[] = {{"(ForwardToVM)", chraVoiceMail, 0, false}, {"(forwardtovm 4.p)", chraVoiceMail, 4, true},
                 {"(Reject 2)", chraReject, 0, false},         {"(Bogus \"9\")", chraForward, 0, false}};
  for (const auto& a : actions) {
    auto r = ruleFromText(QStringLiteral("(Version 2) (Triggers) (Conditions) (Actions %1)").arg(QLatin1String(a.action)));
    const TCallHandlingAction* act = r->CallConditions().GetAction();
    EXPECT_EQ(act->FActionType, a.type) << a.action;
    EXPECT_EQ(act->FForwardGreeting, a.greeting) << a.action;
    EXPECT_EQ(act->FNoRecording, a.noRecording) << a.action;
  }
}

TEST_F(CallRulesModel, FindMeKeepsFourTriesAndItsFallback) {
  QString tries;
  // Builds five tries, #100 to #104, one more than the layout has places for.
  for (int i = 0; i < 5; ++i) tries += QStringLiteral(" (Try (To \"#%1\") (For 10) (Ask 1))").arg(100 + i);
  auto r = ruleFromText(
      QStringLiteral("(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (FindMe%1 (Bad (ForwardTo \"55\"))))").arg(tries));
  const TCallRuleConditions& c = r->CallConditions();
  ASSERT_EQ(c.Count(), 18);
  EXPECT_EQ(ActiveTryStatementCount(c), 4);
  // Index 14 is the fourth and last try. It holds 103, so the fifth was dropped and did not
  // overwrite it. FContacts is the text for display, without the "#".
  EXPECT_EQ(static_cast<TTryDestination*>(c[14])->FContacts, QStringLiteral("103"));
  auto* bad = c.GetConditionByClassType<TFindMeIfUnsucc>();
  // The fallback follows the try that was dropped, so it also shows that the surplus try was read
  // to its end.
  EXPECT_TRUE(bad->FActive);
  EXPECT_EQ(bad->FActionType, chraForward);
  EXPECT_EQ(bad->FForwardDestination, QStringLiteral("55"));
  // Updates are switched on by their section alone, and this text has none.
  EXPECT_FALSE(c.GetConditionByClassType<TCallHandlingFindMeProvideUpates>()->FProvideUpdates);
  EXPECT_EQ(c.GetAction()->FActionType, chraFindMe);
}

TEST_F(CallRulesModel, ASyntaxErrorIsShownAndKeepsWhatWasRead) {
  const int before = SuppressedMessages().size();
  auto r = ruleFromText(QStringLiteral("(Version 2) (Triggers (Busy) (Foo)) (Conditions) (Actions (Reject))"));
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  // The unknown name is quoted in the message, and the reading ends there. Elements before it are
  // kept, while the action behind it was never reached and has no type.
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Error occured while reading a rule from DB!\r\nUnknown condition/trigger\"Foo\""));
  EXPECT_TRUE(element<TBusyEvent>(*r)->FActive);
  EXPECT_EQ(r->CallConditions().GetAction()->FActionType, chraNone);  // not reached
}

TEST_F(CallRulesModel, ContactsDisplayAndPhoneFlags) {
  const QString home = KDB_CallRouting::HomeMetaDeviceID(), cell = KDB_CallRouting::CellMetaDeviceID();
  // With an empty id the contact below would be a bare "$", and the comparisons would say nothing
  // about the home phone.
  ASSERT_FALSE(home.isEmpty());
  TCallRuleConditions l(kNull);
  l.FillList();
  auto* t = l.GetConditionByClassType<TTryDestination>();
  t->SetActive(true);
  t->FUndefined = false;
  t->SetContacts(QStringLiteral("\"#100\",\"$x\", \"*\",\"$%1\"").arg(home));
  // The leading "#" and "$" are stripped for display. "*" and the home phone's id are replaced by
  // their names, while the unknown device x shows its id.
  EXPECT_EQ(t->FContacts, QStringLiteral("100, x, All my phones, Home phone"));
  EXPECT_TRUE(t->FHasHomePhoneDestination);
  EXPECT_FALSE(t->FHasCellPhoneDestination);
  // Spot 1 is the clickable piece for the contacts in the try's template, so the sentence must
  // show the same text as the field.
  EXPECT_EQ(t->SpotTextStringByIndex(1), t->FContacts);

  // The two flags of a profile's list come from its enabled profile rules only.
  const struct {
    const char* what;
    std::vector<std::tuple<bool, bool, QString>> rules;  // owner is a user, enabled, contacts
    bool home, cell;
  } cases[] = {
      {"none", {}, false, false},
      {"profile home", {{false, true, QStringLiteral("\"$%1\"").arg(home)}}, true, false},
      {"profile both", {{false, true, QStringLiteral("\"$%1\"").arg(home)}, {false, true, QStringLiteral("\"#1\",\"$%1\"").arg(cell)}}, true, true},
      {"disabled", {{false, false, QStringLiteral("\"$%1\"").arg(home)}}, false, false},
      {"a user's rule", {{true, true, QStringLiteral("\"$%1\"").arg(cell)}}, false, false},
      {"number only", {{false, true, QStringLiteral("\"#%1\"").arg(home)}}, false, false},
  };
  for (const auto& c : cases) {
    TVelmAdminCallRuleList list(kNull, false, DB_ID{0, 3});
    for (const auto& [user, enabled, contacts] : c.rules) {
      auto rule = ruleFromText(findMeTo(contacts), user);
      // Only profile rules count, so the owner kind is set on the rule itself besides being passed
      // to the constructor.
      rule->FOwnerUser = user;
      rule->FEnabled = enabled;
      list.Add(std::move(rule));
    }
    // The flags are worked out by this call, over the rules the list holds at that moment, so it
    // has to follow the adding. In the last case "#" with the home phone's id is an ordinary
    // number and sets no flag.
    list.UpdateRulesWithMetaDevicesCount();
    EXPECT_EQ(list.FContainsRuleWithHomePhone, c.home) << c.what;
    EXPECT_EQ(list.FContainsRuleWithCellPhone, c.cell) << c.what;
  }
}

// ---- rules and lists ---------------------------------------------------------------------------

TEST_F(CallRulesModel, TheUnconditionalRule) {
  auto r = CreateUnconditionalRule(DB_ID{0, 12});
  EXPECT_EQ(r->FName, QStringLiteral("Call Forwarding"));
  // The negative number is what sets this rule apart from ordinary ones, which count from 0.
  EXPECT_EQ(r->FNumber, -10);
  EXPECT_TRUE(r->IsPrivileged());
  EXPECT_TRUE(r->CallConditions().Unconditional());
  // It starts switched off and marked as new, with the null id, because it has not been stored
  // yet.
  EXPECT_FALSE(r->FEnabled);
  EXPECT_TRUE(r->FNew);
  EXPECT_TRUE(IsEqual(r->FRuleID, kNull));
  EXPECT_EQ(r->RuleText(), QStringLiteral("(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (ForwardToVM 0))"));
  // The unconditional rule's sentence has no recording choice.
  r->CallConditions().SetRestrictions(false);
  EXPECT_EQ(r->CallConditions().GetAction()->MiddleStr(), QStringLiteral("Forward to Voice mail, Active Greeting"));
}

TEST_F(CallRulesModel, CopiesAreIndependentOfTheirSource) {
  TVelmAdminCallRuleList source(DB_ID{0, 4}, true, DB_ID{0, 2});
  source.Add(ruleFromText(findMeTo(QStringLiteral("\"#100\""))));
  source.Rules(0).FName = QStringLiteral("Night");
  source.Rules(0).FRuleID = DB_ID{0, 40};
  source.Rules(0).SetNumber(3);
  source.Rules(0).FModified = true;
  // This flag keeps a list from being read again. The copy must not take it over, as the next
  // check shows.
  source.FDoNotLoad = true;
  // Kept as the reference for the source: it must still be the same after the copy has been
  // changed.
  const QString text = source.Rules(0).RuleText();

  auto copy = TVelmAdminCallRuleList::CreateCopy(source);
  EXPECT_FALSE(copy->FDoNotLoad);
  EXPECT_TRUE(IsEqual(copy->GetOwnerID(true), (DB_ID{0, 4})));
  EXPECT_TRUE(IsEqual(copy->GetOwnerID(false), (DB_ID{0, 2})));
  EXPECT_TRUE(copy->AllowUnconditionalRule());
  ASSERT_EQ(copy->Count(), 1);
  TCallRule& c = copy->Rules(0);
  EXPECT_EQ(c.FName, QStringLiteral("Night"));
  EXPECT_TRUE(IsEqual(c.FRuleID, (DB_ID{0, 40})));
  EXPECT_EQ(c.FNumber, 3);
  // The number is held twice, in the rule and in its conditions. SetNumber on the source set both,
  // and the copy has to carry both.
  EXPECT_EQ(c.CallConditions().FRuleNumber, 3);
  EXPECT_TRUE(c.FModified);
  EXPECT_EQ(c.RuleText(), text);

  // From here the copy is changed at several depths: a field of the rule, its action, a try and
  // the list's owner. A shared element would show up as a changed text in the source.
  c.FName = QStringLiteral("Day");
  c.CallConditions().GetAction()->FActionType = chraReject;
  static_cast<TTryDestination*>(c.CallConditions()[11])->SetContacts(QStringLiteral("\"#200\""));
  copy->SetOwnerID(false, DB_ID{0, 9});
  EXPECT_EQ(source.Rules(0).FName, QStringLiteral("Night"));
  EXPECT_EQ(source.Rules(0).RuleText(), text);
  EXPECT_TRUE(IsEqual(source.GetOwnerID(false), (DB_ID{0, 2})));

  // A new rule's copy is not marked modified; CopyFrom replaces what the target held.
  source.Rules(0).FNew = true;
  TCallRule fresh(kNull, true);
  fresh.CopyFrom(source.Rules(0));
  EXPECT_TRUE(fresh.FNew);
  // The source rule is marked both new and modified at this point, and the copy keeps only the
  // first.
  EXPECT_FALSE(fresh.FModified);
  // The reference c belongs to the rules that are replaced here and must not be used from this
  // point on.
  copy->CopyFrom(source);
  EXPECT_EQ(copy->Count(), 1);
  // The profile id was changed to 9 on the copy and is 2 again, so CopyFrom takes over the owners
  // along with the rules.
  EXPECT_TRUE(IsEqual(copy->GetOwnerID(false), (DB_ID{0, 2})));
  copy->MarkAsNew();
  EXPECT_TRUE(copy->Rules(0).FNew);
}

TEST_F(CallRulesModel, UndeletedRuleCounts) {
  TVelmAdminCallRuleList l(DB_ID{0, 4}, true, kNull);
  l.Add(CreateUnconditionalRule(DB_ID{0, 4}));
  for (int n : {0, 1, 2}) {
    auto r = std::make_unique<TCallRule>(DB_ID{0, 4}, true);
    r->SetNumber(n);
    // Of the three ordinary rules the last is marked deleted. It stays in the list, but the counts
    // leave it out.
    r->FDeleted = n == 2;
    l.Add(std::move(r));
  }
  // The types are a bit mask: one privileged rule, two ordinary ones numbered 0 and 1, and three
  // for both bits. An empty mask selects nothing.
  const struct {
    unsigned types;
    int count;
  } cases[] = {{1u << ptPrivilege, 1}, {1u << ptUnprivilege, 2}, {ptBoth, 3}, {0u, 0}};
  for (const auto& c : cases) EXPECT_EQ(l.GetUndeletedRuleCount(c.types), c.count) << c.types;
}

TEST_F(CallRulesModel, AFailedReadIsShownAndTheListStaysUsable) {
  // Not connected: the read fails.
  TVelmAdminCallRuleList l(DB_ID{0, 4}, true, DB_ID{0, 1});
  const int before = SuppressedMessages().size();
  l.GetCallRuleList(true);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("DB error occurred on GetUserCallHandlingRuleList"));
  EXPECT_EQ(l.Count(), 0);
  // A loaded list is not read again, so its edits stay.
  l.Add(CreateUnconditionalRule(DB_ID{0, 4}));
  // Marks the list as loaded. Without it the call would try to read again, fail in the same way
  // and add a second message, which the last check would notice.
  l.FDoNotLoad = true;
  l.GetCallRuleList(true);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(SuppressedMessages().size(), before + 1);
}

}  // namespace
