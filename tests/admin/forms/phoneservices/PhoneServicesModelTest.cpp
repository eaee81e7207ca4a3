// The Phone Services window's non-visual half: the server entries it writes into the special dial
// plan (park and pickup entries per park range, the page server with the intercom entry, caller-ID
// blocking), what it reads back from the plan, and the Apply checks that need no window; the plans
// are copies of the call-routing module against velmsim (127.0.0.230), one stored and read back.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "core/CoreTestEnvironment.h"
#include "central/CentralTestSupport.h"

#include "CallRouting.h"
#include "PhoneServicesPlan.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace KDB_CallRouting;
using namespace phone_services;

namespace {

constexpr const char* kPassword = "Phone-Services-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// A plain-value snapshot of one dial plan entry. Whole plans can then be written as literals and
// compared with one EXPECT_EQ, which checks the entries position by position, so their order in
// the plan is tested as well.
struct Entry {
  TRouteType type;
  std::string name, pattern, transform;
  bool operator==(const Entry&) const = default;
};
using Plan = std::vector<Entry>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Entry. Without it a failed comparison would print raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{#" << int(e.type) << " \"" << e.name << "\" \"" << e.pattern << "\" \"" << e.transform << "\"}";
}

// Short aliases that keep each expected plan in the tables below readable as a row of entries.
constexpr TRouteType P = TRouteType::rtParkServer, G = TRouteType::rtPageServer, I = TRouteType::rtIntercom,
                     N = TRouteType::rtInternal, B = TRouteType::rtBindServer, V = TRouteType::rtVMserver,
                     A = TRouteType::rtAnonymizer, L = TRouteType::rtPhoneLogin;

// Flattens the plan in its own order. Only the first route of an entry is looked at, and an entry
// without routes gives "-" as its transform, which keeps it distinct from a route whose transform
// is empty.
Plan entries(const TDialPlan& plan) {
  Plan out;
  for (int i = 0; i < plan.Plans()->Count(); ++i) {
    const TDialPlanEntry* e = plan.Plans()->GetItem(i);
    out.push_back({e->FirstRouteType(), e->name.toStdString(), e->Pattern().toStdString(),
                   e->RouteCount() > 0 ? e->DPRoute(0)->transform.toStdString() : std::string("-")});
  }
  return out;
}

// Replaces the whole plan, giving every entry exactly one route. AddRoute has to come before
// DPRoute(0), which needs a route at index 0.
void fill(TDialPlan& plan, const Plan& wanted) {
  plan.Plans()->Clear();
  for (const Entry& w : wanted) {
    TDialPlanEntry* e = plan.AddEntry();
    e->AddRoute()->route()->Set_type(w.type);
    e->name = QString::fromStdString(w.name);
    e->SetPattern(QString::fromStdString(w.pattern));
    e->DPRoute(0)->transform = QString::fromStdString(w.transform);
  }
}

// These two stand for entries the tests expect to survive a write. Both hold strings built at
// start-up, so they must be defined above the case tables that copy them: within one source file
// such objects are initialized in the order they are defined.
const Entry kIntercom{I, "Intercom", "@", "@"};
const Entry kRule{N, "Internal", "1XX", "DXX"};

// Gives every test its own simulated system and its own clone of the special dial plan, so edits
// in one test don't reach the next.
class PhoneServicesPlanTest : public ::testing::Test {
 protected:
  // The order matters: the login needs the simulator that the system member has already started,
  // and the clone is taken only after the classes are registered and the module is refreshed. If
  // the login assertion fails, SetUp returns early, GoogleTest skips the test body, and TearDown
  // still runs with a null plan.
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(central_test::login_to(QStringLiteral("127.0.0.230"), QLatin1String(kPassword)));
    RegisterCallRoutingClasses();
    CallRoutingModule().RefreshAll();
    plan.reset(CallRoutingModule().Clone_special_dial_plan());
  }
  // The plan is released by hand because members are destroyed only after TearDown returns, by
  // which time the global classes would be gone and the connection closed.
  void TearDown() override {
    plan.reset();
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // Declared before the plan, so it is built first and destroyed last. The 0 and 230 have to match
  // the address used for the login in SetUp.
  Sim_Fixture system{central_test::sim_options(0, 230, kPassword)};
  std::unique_ptr<TDialPlan> plan;
};

// ---- park and pickup entries ---------------------------------------------------------------------

struct ParkCase {
  const char* what;
  int range;
  std::string extension;
  // The complete plan expected after the write, not just the park entries, so a lost or moved
  // neighbour also fails the case.
  Plan after;
};
// Makes GoogleTest show the description as the parameter value instead of a byte dump.
void PrintTo(const ParkCase& c, std::ostream* os) { *os << c.what; }

// The transform has one D for each character of the extension, '*' included, followed by the same
// X or '@' tail as the pattern. For example, "*7" with two slot digits gives "*7XX" and "DDXX",
// and its pickup entry is the bare "*7" with "DD". A range that starts at 1 gives the same pattern
// shape as the one that starts at 0; the difference shows only in ParkSlots.
const ParkCase kParkCases[] = {
    {"0 to 9: one slot digit", cprSingleDigit, "70",
     {{P, "Park Call", "70X", "DDX"}, {P, "Pickup Call", "70", "DD"}, kRule, kIntercom}},
    {"1 to 9: one slot digit", cprNonZeroSingleDigit, "7",
     {{P, "Park Call", "7X", "DX"}, {P, "Pickup Call", "7", "D"}, kRule, kIntercom}},
    {"0 to 99: two slot digits", cprDoubleDigit, "700",
     {{P, "Park Call", "700XX", "DDDXX"}, {P, "Pickup Call", "700", "DDD"}, kRule, kIntercom}},
    {"1 to 99: two slot digits", cprNonZeroDoubleDigit, "*7",
     {{P, "Park Call", "*7XX", "DDXX"}, {P, "Pickup Call", "*7", "DD"}, kRule, kIntercom}},
    {"enhanced: one park-or-pickup entry", cprEnhanced, "77",
     {{P, "Park or Pickup", "77@", "DD@"}, kRule, kIntercom}},
    {"an empty extension removes every park entry", cprDoubleDigit, "", {kRule, kIntercom}},
    {"an extension is cut to 8 characters", cprEnhanced, "1234567890",
     {{P, "Park or Pickup", "12345678@", "DDDDDDDD@"}, kRule, kIntercom}},
};

class ParkEntries : public PhoneServicesPlanTest, public ::testing::WithParamInterface<ParkCase> {};

// Each case starts from the same untidy plan, so the result depends only on the extension and the
// range. Park entries are removed and rebuilt at the top, unlike the other server types, whose
// first existing entry is rewritten where it stands.
TEST_P(ParkEntries, RebuildReplacesOldEntriesAndKeepsIntercomLast) {
  const ParkCase& c = GetParam();
  // Old park entries anywhere, the intercom entry not last.
  fill(*plan, {{P, "Park Call", "6X", "DX"}, kIntercom, kRule, {P, "Pickup Call", "6", "D"}});
  WriteServerEntry(*plan, P, QString::fromStdString(c.extension), c.range);
  EXPECT_EQ(entries(*plan), c.after);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ParkEntries, ::testing::ValuesIn(kParkCases));

// ---- other server entries --------------------------------------------------------------------------

struct ServerCase {
  const char* what;
  TRouteType type;
  std::string extension;
  // Each case brings its own starting plan, because the outcome depends on whether an entry of the
  // type already exists and where it is.
  Plan before, after;
};
void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.what; }

// The tail depends on the type: XXX for bind, XX for page and '@' for the others here. An existing
// entry keeps its place and name, so "Mine" stays "Mine", while a missing one goes to the top. The
// ten characters of "+123456789" are cut to "+1234567", hence eight Ds before the '@'.
const ServerCase kServerCases[] = {
    {"a missing bind entry is put at the top with its name", B, "55", {kRule, kIntercom},
     {{B, "Bind Server", "55XXX", "DDXXX"}, kRule, kIntercom}},
    {"a voice-mail entry takes the extension and '@'", V, "*97", {kRule, {V, "Mine", "1@", "D@"}, kIntercom},
     {kRule, {V, "Mine", "*97@", "DDD@"}, kIntercom}},
    {"only the first entry of the type is written", V, "8",
     {{V, "A", "1@", "D@"}, {V, "B", "2@", "D@"}, kIntercom},
     {{V, "A", "8@", "D@"}, {V, "B", "2@", "D@"}, kIntercom}},
    {"phone login is unnamed when new", L, "55", {kIntercom}, {{L, "", "55@", "DD@"}, kIntercom}},
    {"the page server also sets the intercom entry", G, "88", {kRule, {G, "Page Server", "9XX", "DXX"}, kIntercom},
     {kRule, {G, "Page Server", "88XX", "DDXX"}, {I, "Intercom", "88@", "DD@"}}},
    {"an anonymizer prefix keeps 8 characters", A, "+123456789", {kIntercom},
     {{A, "Anonymizer", "+1234567@", "DDDDDDDD@"}, kIntercom}},
};

class ServerEntries : public PhoneServicesPlanTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(ServerEntries, WriteSetsPatternAndTransform) {
  const ServerCase& c = GetParam();
  fill(*plan, c.before);
  // The range argument is left out, since only park entries are written with one here.
  WriteServerEntry(*plan, c.type, QString::fromStdString(c.extension));
  EXPECT_EQ(entries(*plan), c.after);
}

INSTANTIATE_TEST_SUITE_P(Types, ServerEntries, ::testing::ValuesIn(kServerCases));

// ---- conference entries ------------------------------------------------------------------------------

constexpr TRouteType C = TRouteType::rtConference;

struct ConferenceCase {
  const char* what;
  std::string extension;
  // The number of X characters that follow the extension in the "Conference" entry.
  int idLength;
  Plan before, after;
};
void PrintTo(const ConferenceCase& c, std::ostream* os) { *os << c.what; }

// Both entries share one route type, yet the bare one is found whatever its name ("Start",
// "Other") and keeps that name. With "*5" and an ID length of 6, the bare entry becomes "*5" with
// "DD", and the other becomes "*5" plus six X with "DD" plus six X. Later entries of the same kind
// are left alone.
const ConferenceCase kConferenceCases[] = {
    {"both missing: put at the top", "77", 4, {kRule, kIntercom},
     {{C, "New Conference", "77", "DD"}, {C, "Conference", "77XXXX", "DDXXXX"}, kRule, kIntercom}},
    {"existing entries are rewritten in place", "*5", 6,
     {kRule, {C, "Conference", "9XXXX", "DXXXX"}, {C, "Start", "9", "D"}, kIntercom},
     {kRule, {C, "Conference", "*5XXXXXX", "DDXXXXXX"}, {C, "Start", "*5", "DD"}, kIntercom}},
    {"only the first of each is written", "4", 4,
     {{C, "Other", "1", "D"}, {C, "Conference", "1XXXX", "DXXXX"}, {C, "Conference", "2XXXX", "DXXXX"},
      {C, "Third", "3", "D"}},
     {{C, "Other", "4", "D"}, {C, "Conference", "4XXXX", "DXXXX"}, {C, "Conference", "2XXXX", "DXXXX"},
      {C, "Third", "3", "D"}}},
    {"a missing new-conference entry alone is added", "600", 9,
     {{C, "Conference", "5XXXX", "DXXXX"}, kIntercom},
     {{C, "New Conference", "600", "DDD"}, {C, "Conference", "600XXXXXXXXX", "DDDXXXXXXXXX"}, kIntercom}},
};

class ConferenceEntries : public PhoneServicesPlanTest, public ::testing::WithParamInterface<ConferenceCase> {};

TEST_P(ConferenceEntries, PatternAndTransformFollowTheExtensionAndIdLength) {
  const ConferenceCase& c = GetParam();
  fill(*plan, c.before);
  WriteConferenceEntries(*plan, QString::fromStdString(c.extension), c.idLength);
  EXPECT_EQ(entries(*plan), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConferenceEntries, ::testing::ValuesIn(kConferenceCases));

// The plan does hold a page entry that could have been rewritten to "88XX", so the second check
// proves that a refused write leaves nothing half done.
TEST_F(PhoneServicesPlanTest, PageWithoutIntercomStopsAndLeavesThePlan) {
  const Plan before{kRule, {G, "Page Server", "9XX", "DXX"}};
  fill(*plan, before);
  EXPECT_THROW(WriteServerEntry(*plan, G, QStringLiteral("88")), ESpecialPlanError);
  EXPECT_EQ(entries(*plan), before);
}

// Reading undoes writing: the tail is dropped, so "88XX" gives "88" and "*67@" gives "*67".
TEST_F(PhoneServicesPlanTest, ReadsPageExtensionAndBlockingPrefix) {
  fill(*plan, {kRule, {G, "Page Server", "88XX", "DDXX"}, {A, "Anonymizer", "*67@", "DDD@"}, kIntercom});
  EXPECT_EQ(PageExtension(*plan), QStringLiteral("88"));
  EXPECT_EQ(BlockCallerIdPrefix(*plan), QStringLiteral("*67"));
  // A one-character pattern is no prefix; no entry at all is none either.
  fill(*plan, {{A, "Anonymizer", "@", "@"}, kIntercom});
  // QString compares null and empty as equal, so this accepts either form of "no prefix".
  EXPECT_EQ(BlockCallerIdPrefix(*plan), QString());
  EXPECT_EQ(PageExtension(*plan), QString());
}

// The return value tells whether the plan was changed. Clearing removes all entries of the type,
// whereas writing a server entry touches only the first one.
TEST_F(PhoneServicesPlanTest, ClearingTheBlockingPrefixRemovesEveryAnonymizerEntry) {
  fill(*plan, {{A, "Anonymizer", "*67@", "DDD@"}, kRule, {A, "Other", "*68@", "DDD@"}, kIntercom});
  EXPECT_TRUE(SetBlockCallerIdPrefix(*plan, QString()));
  EXPECT_EQ(entries(*plan), (Plan{kRule, kIntercom}));
  EXPECT_FALSE(SetBlockCallerIdPrefix(*plan, QString()));  // nothing left to remove: no change
  EXPECT_TRUE(SetBlockCallerIdPrefix(*plan, QStringLiteral("*67")));
  EXPECT_EQ(BlockCallerIdPrefix(*plan), QStringLiteral("*67"));
}

TEST_F(PhoneServicesPlanTest, WrittenEntriesAreStoredAndReadBack) {
  // The intercom entry is needed here, because writing the page server throws without one.
  fill(*plan, {kRule, {G, "Page Server", "9XX", "DXX"}, kIntercom});
  WriteServerEntry(*plan, G, QStringLiteral("88"));
  WriteServerEntry(*plan, P, QStringLiteral("70"), cprDoubleDigit);
  WriteServerEntry(*plan, B, QStringLiteral("55"));
  // By now the plan reads bind "55XXX", park "70XX", pickup "70", the internal rule, page "88XX"
  // and intercom "88@". The snapshot is taken before the update is queued, so nothing done to the
  // plan during the commit can alter the expectation.
  const Plan wanted = entries(*plan);
  const TransactionDescription tx = StartTransaction();
  CallRoutingModule().QueueForUpdate(tx, {plan.get()});
  CommitTransaction();
  // What the system holds now, read as another administrator would.
  std::unique_ptr<TDialPlan> stored(
      KDBCast<TDialPlan>(static_cast<TKDBObject*>(TDialPlan_Base::CreateInstance(nullptr))));
  // Loading into a new object, after the commit, means a match can't come from the edited clone.
  Load_special_dial_plan(stored.get());
  EXPECT_EQ(entries(*stored), wanted);
  EXPECT_EQ(PageExtension(*stored), QStringLiteral("88"));
}

// ---- page rules and Apply checks ---------------------------------------------------------------------

TEST(PhoneServicesRules, TemplateVariablesAreCutOutAndEmptyLinesDropped) {
  using Runs = std::vector<std::vector<TTemplateRun>>;
  const struct {
    const char* text;
    // One inner list per non-empty line, so an index here is not a line number of the text. The
    // flag is true for a variable, whose percent signs stay in the run. Adjacent variables give no
    // empty run between them, and an unclosed '%' makes the rest of the line a variable, as in
    // "%tail".
    Runs runs;
  } cases[] = {
      {"%Date% -  date\r\n\r\n%DID% - number",
       {{{"%Date%", true}, {" -  date", false}}, {{"%DID%", true}, {" - number", false}}}},
      {"in the 'Subject' of it:", {{{"in the 'Subject' of it:", false}}}},
      {"a %ID%%Time% b", {{{"a ", false}, {"%ID%", true}, {"%Time%", true}, {" b", false}}}},
      {"open %tail", {{{"open ", false}, {"%tail", true}}}},
      {"\n\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TemplateVariableRuns(QString::fromUtf8(c.text)), c.runs) << c.text;
}

TEST(PhoneServicesRules, ParkExtensionLengthAndSlots) {
  struct Case {
    int range, maxLength;
    TParkSlots want;
  };
  // For the double-digit ranges the last slot is 99 and not the 40 passed in; for the other ranges
  // the 40 comes back as the last slot. The enhanced range also returns it as the maximum length.
  const Case cases[] = {{cprSingleDigit, 2, {0, 40}},
                        {cprNonZeroSingleDigit, 2, {1, 40}},
                        {cprDoubleDigit, 3, {0, 99}},
                        {cprNonZeroDoubleDigit, 3, {1, 99}},
                        {cprEnhanced, 40, {1, 40}}};
  for (const Case& c : cases) {
    // The cases have no description, so this adds the range to any failure message.
    SCOPED_TRACE(c.range);
    EXPECT_EQ(ParkExtensionMaxLength(c.range, 40), c.maxLength);
    EXPECT_EQ(ParkSlots(c.range, 40), c.want);
  }
}

// A caller has to look at the text as well as the error flag: no default attendant gives a message
// with error false, two give one with error true, and exactly one gives empty text. The second
// argument changes the wording, not the outcome.
TEST(PhoneServicesRules, DefaultAutoAttendants) {
  EXPECT_EQ(CheckDefaultAutoAttendants(1, false).text, QString());
  EXPECT_EQ(CheckDefaultAutoAttendants(1, true).text, QString());
  TDefaultServicesCheck none = CheckDefaultAutoAttendants(0, false);
  EXPECT_FALSE(none.error);
  EXPECT_EQ(none.text, QStringLiteral("No Auto Attendant is designated as default one. No Auto Attendant will be "
                                      "available for external callers."));
  none = CheckDefaultAutoAttendants(0, true);
  EXPECT_FALSE(none.error);
  EXPECT_EQ(none.text, QStringLiteral("No Auto Attendant is designated as default one (with empty DID). No Auto "
                                      "Attendant will be available for external callers."));
  TDefaultServicesCheck two = CheckDefaultAutoAttendants(2, false);
  EXPECT_TRUE(two.error);
  EXPECT_EQ(two.text, QStringLiteral("There are 2 Auto Attendants. If no DID is used for incoming calls then only one "
                                     "Auto Attendant can be in the system"));
  two = CheckDefaultAutoAttendants(2, true);
  EXPECT_TRUE(two.error);
  EXPECT_EQ(two.text,
            QStringLiteral("2 Auto Attendants are designated as default. Only one Auto Attendant can be default (with "
                           "empty DID)."));
}

// An empty DID counts as none and passes, so the minimum applies only once something is entered:
// "12" is refused and "123" is accepted. The DID comes first in the call and the service name
// second; both are strings, so swapping them would still compile.
TEST(PhoneServicesRules, ShortServiceDIDs) {
  EXPECT_EQ(CheckServiceDIDLength(QStringLiteral("12"), QStringLiteral("Voice.Mail")),
            QStringLiteral("DID \"12\" of System Service \"Voice.Mail\" is shorter than minimum length 3."));
  EXPECT_EQ(CheckServiceDIDLength(QStringLiteral("5"), QStringLiteral("AA")),
            QStringLiteral("DID \"5\" of System Service \"AA\" is shorter than minimum length 3."));
  EXPECT_EQ(CheckServiceDIDLength(QString(), QStringLiteral("AA")), QString());
  EXPECT_EQ(CheckServiceDIDLength(QStringLiteral("123"), QStringLiteral("AA")), QString());
}

}  // namespace

// ---- server numbers for the device profiles ---------------------------------------------------------

namespace {

struct NumbersCase {
  const char* what;
  // Filled by position: voice mail, park, page. "before" holds the remembered numbers and "now"
  // the current ones.
  TServerNumbers before, now;
  // Each change holds the profile parameter, the old number and the new one.
  std::vector<TServerNumberChange> changes;
};
void PrintTo(const NumbersCase& c, std::ostream* os) { *os << c.what; }

// Defined above the table on purpose: the table copies these strings during start-up, in order of
// definition.
const QString s150 = QStringLiteral("150"), s151 = QStringLiteral("151"), s16 = QStringLiteral("16"),
              s18 = QStringLiteral("18"), s19 = QStringLiteral("19");

// The changes come out as page, voice mail, park, which is not the order of the fields. A missing
// number means different things on each side: missing in "before" reports nothing even if a number
// exists now, while missing in "now" reports a change to an empty string, as with 150 in the
// fourth case.
const NumbersCase kNumbersCases[] = {
    {"nothing changed", {s150, s16, s18}, {s150, s16, s18}, {}},
    {"page first, then voice mail, then park",
     {s150, s16, s18},
     {s151, QStringLiteral("17"), s19},
     {{kDPParamPageServer, s18, s19}, {kDPParamVoiceMail, s150, s151}, {kDPParamParkServer, s16, QStringLiteral("17")}}},
    {"a number not remembered is no change", {std::nullopt, std::nullopt, s18}, {s150, s16, s18}, {}},
    {"a service that went is a change to empty", {s150, std::nullopt, std::nullopt}, {std::nullopt, s16, s18},
     {{kDPParamVoiceMail, s150, QString()}}},
    {"compared case-sensitively", {QStringLiteral("*a"), std::nullopt, std::nullopt},
     {QStringLiteral("*A"), std::nullopt, std::nullopt},
     {{kDPParamVoiceMail, QStringLiteral("*a"), QStringLiteral("*A")}}},
};

// Needs no simulated system, since the function under test only compares two sets of numbers.
class ServerNumbers : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(ServerNumbers, ChangesFollowTheRememberedNumbers) {
  const NumbersCase& c = GetParam();
  EXPECT_EQ(ServerNumberChanges(c.before, c.now), c.changes);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ServerNumbers, ::testing::ValuesIn(kNumbersCases));

}  // namespace
