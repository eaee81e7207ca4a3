// Route transformations: their syntax, the check against a pattern, and routing numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"
#include "uilib/dialplan/RouteDialPlan.h"

namespace {

// Exercises route transformations in layers: the syntax a text must obey, the rewriting of one
// number, the check of a pattern against a transformation, and a plan that picks a route and
// applies it. Most checks are tables or one-line calls, with exceptions turned into strings so
// that accepted and refused input compare alike. The tests run while an object manager scope is
// alive; it is created before the first test and released after the last.
class ObjectManagerEnv : public testing::Environment {
  std::unique_ptr<ESL_Object_Manager_Scope> om_;
  void SetUp() override { om_ = std::make_unique<ESL_Object_Manager_Scope>(); }
  void TearDown() override { om_.reset(); }
};
// Registration has to happen before the tests run, so it sits in a static initializer. The
// framework takes ownership of the environment, so nothing here deletes it.
const auto* const env = testing::AddGlobalTestEnvironment(new ObjectManagerEnv);

// The stored text, or the exception's message prefixed with "!".
std::string set(const char* text) {
  try {
    TransformationPattern t;
    return t.SetTransformation(text).text;
  } catch (const TransformationException& e) {
    return std::string("!") + e.what();
  }
}

// Spaces, parentheses, hyphens, dots and slashes are dropped first, so a text made only of them
// counts as empty. A "~" must stand alone, and after "@" only digits, "#" and "*" may follow.
// Symbols are judged left to right: "Q@X" reports the Q, not the X after "@".
TEST(TransformationSyntax, AcceptedAndRejectedTexts) {
  const std::string empty = "!Empty transformation is not allowed";
  const std::string tooLong = "!Fatal error: memory buffer too small";
  struct {
    const char* text;
    std::string result;
  } cases[] = {
      {nullptr, empty},
      {"", empty},
      {" ()-./", empty},
      {"(9) 8-7", "987"},
      {"1 / 2.3", "123"},
      {"~", "~"},
      {" (~) ", "~"},
      {"~~", "!Unrecognized transformation symbol (~)"},
      {"9~", "!Unrecognized transformation symbol (~)"},
      {"@~", "!Unrecognized transformation symbol (~)"},
      {"@", "@"},
      {"9@", "9@"},
      {"+1XXX@", "+1XXX@"},
      {"DDD@", "DDD@"},
      {"@12#*", "@12#*"},
      {"@@", "!The transformation must not contain @ after \"@\""},
      {"1@+2", "!The transformation must not contain + after \"@\""},
      {"@X", "!The transformation must not contain X after \"@\""},
      {"9x", "!Unrecognized transformation symbol (x)"},
      {"9d", "!Unrecognized transformation symbol (d)"},
      {"9A", "!Unrecognized transformation symbol (A)"},
      {"Q@X", "!Unrecognized transformation symbol (Q)"},
      {"9\xe9", "!Unrecognized transformation symbol (\xe9)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(set(c.text), c.result);
  }
  EXPECT_EQ(set(std::string(64, 'X').c_str()), std::string(64, 'X'));
  // The limit counts kept symbols: this text has 67 characters, but 64 remain once the separators
  // are gone.
  EXPECT_EQ(set((std::string(64, 'X') + " - ").c_str()), std::string(64, 'X'));
  EXPECT_EQ(set(std::string(65, 'X').c_str()), tooLong);
  EXPECT_EQ(set((std::string(64, 'X') + "q").c_str()), tooLong);  // length before symbols
}

TEST(TransformationApply, RewritesNumbers) {
  auto apply = [](const char* t, const char* number) {
    TransformationPattern tp;
    // Outside the try on purpose of the result: a syntax error here escapes and fails the test,
    // while a "!" string can only come from applying the transformation.
    tp.SetTransformation(t);
    char out[TransformationPattern::kMaxSymbols + 1];
    try {
      applyTransformation(tp, number, out);
    } catch (const TransformationException& e) {
      return std::string("!") + e.what();
    }
    return std::string(out);
  };
  // D drops the 9, the literal 14 is inserted, and XXXX copies 5501.
  EXPECT_EQ(apply("D14XXXX", "95501"), "145501");
  // D drops the 9, X copies the 5, and "@" copies the remaining 678.
  EXPECT_EQ(apply("DX@", "95678"), "5678");
  EXPECT_EQ(apply("DX", "95678"), "5");  // unconsumed symbols are dropped
  EXPECT_EQ(apply("~", "123"), "123");
  // The transformation consumes three symbols but the number has two. A null number, below, fails
  // the same way as one that is too short.
  EXPECT_EQ(apply("DXX", "91"), "!Pattern and transformation are inconsistent");
  EXPECT_EQ(apply("X", nullptr), "!Pattern and transformation are inconsistent");
  // '@' stops at 63 symbols in all; 64 written symbols still fit.
  EXPECT_EQ(apply("1@", std::string(70, '5').c_str()), "1" + std::string(62, '5'));
  EXPECT_EQ(apply(std::string(64, 'X').c_str(), std::string(64, '7').c_str()), std::string(64, '7'));
}

// Code 0 means the pair agrees, 1 that the pattern is refused, 2 that the transformation is
// refused or does not fit. Lengths compare consumed symbols: 1[20-29]X describes four, since the
// range stands for two digits, so DXX (three) fails and DXXX passes. DXXX0 passes too, because an
// inserted digit consumes nothing.
TEST(DialPlanCheck, PatternAgainstTransformation) {
  struct {
    const char* pattern;
    const char* transformation;
    int code;
    const char* message;
  } cases[] = {
      {"9XXXXXXX", "DXXXXXXX", 0, ""},
      {"9XXXXXXX", "~", 0, ""},
      {"9X X", "DX", 1, "Symbol 'X', '@', '#', '*', '+', '[' or digit is expected"},
      {"9XXX", "", 2, "Empty transformation is not allowed"},
      {"1[20-29]X", "DXX", 2, nullptr},
      {"1[20-29]X", "DXXX", 0, ""},
      {"1[20-29]X", "DXXX0", 0, ""},
      {"1[20-29]X", "XXXX", 0, ""},
      {"011@", "DDD@", 0, ""},
      {"011@", "DDD", 2, "The pattern and the transformation should contain the same number of \"@\""},
      {"9XXX@", "DXXX", 2, "The pattern and the transformation should contain the same number of \"@\""},
      {"9XXXXXXX", "DXXXXXX", 2,
       "Pattern and transformation are inconsistent: pattern describes phone numbers 8 symbols "
       "long while the transformation accepts phone numbers 7 symbols long"},
      {"9XXX@", "DXX@", 2,
       "Pattern and transformation are inconsistent: pattern describes phone numbers at least 4 "
       "symbols long while the transformation accepts phone numbers at least 3 symbols long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.transformation);
    // Starts non-empty so that the rows expecting "" prove that success clears the buffer.
    char error[255] = "stale";
    EXPECT_EQ(TP_CheckInsidePlan(c.pattern, c.transformation, error), c.code);
    // A null message means that only the code is checked for that row.
    if (c.message) {
      EXPECT_STREQ(error, c.message);
    }
  }
  // A long message is cut to 254 characters.
  char error[255];
  const std::string wide = std::string(60, 'X');
  EXPECT_EQ(TP_CheckInsidePlan((wide + "@").c_str(), "D", error), 2);
  EXPECT_EQ(TP_CheckInsidePlan(wide.c_str(), "D", error), 2);
  EXPECT_LE(std::strlen(error), 254u);
  // The literal 1 is inserted, not consumed, so the transformation takes no symbols while the
  // pattern describes one.
  EXPECT_EQ(TP_CheckInsidePlan("1", "1", nullptr), 2);  // no error buffer: still answers
}

TEST(RouteDialPlanTest, FirstEnabledMatchingRouteRewrites) {
  RouteDialPlan plan;
  EXPECT_EQ(plan.addRoute("15XX", 1, "DDXX"), 0);
  EXPECT_EQ(plan.addRoute("1XXX", 2, "XXXX"), 1);
  char out[65];
  int number = 0;
  // Both routes match 1567; the earlier one wins, and DDXX drops 1 and 5 to leave 67.
  ASSERT_TRUE(plan.route("1567", out, number));
  EXPECT_STREQ(out, "67");
  EXPECT_EQ(number, 1);
  plan.setEnabled(0, false);
  plan.setEnabled(7, false);  // ignored
  // With the first route disabled the second one answers. The hyphen takes no part in matching and
  // does not reach the output.
  ASSERT_TRUE(plan.route("1-567", out, number));
  EXPECT_STREQ(out, "1567");
  EXPECT_EQ(number, 2);
  EXPECT_FALSE(plan.route("2567", out, number));
  EXPECT_FALSE(plan.route(std::string(65, '1').c_str(), out, number));

  // A refused route leaves the list unchanged.
  EXPECT_THROW(plan.addRoute("[5-3]", 3, "X"), PatternException);
  EXPECT_THROW(plan.addRoute("1X", 3, "X"), TransformationException);
  // Disabled routes still count, so the total is 2 although only one route is enabled.
  EXPECT_EQ(plan.count(), 2);

  char pattern[100], transformation[65];
  // The pattern is read back in normalized form, with the leading plus gone and 2,3,4 folded into
  // 2-4, while the transformation keeps its plus.
  EXPECT_EQ(plan.addRoute("+1[2,3,4]X", 9, "+DXXX"), 2);
  EXPECT_EQ(plan.getRoute(2, pattern, transformation, number), 0);
  EXPECT_STREQ(pattern, "1[2-4]X");
  EXPECT_STREQ(transformation, "+DXXX");
  EXPECT_EQ(number, 9);
  EXPECT_EQ(plan.getRoute(3, pattern, transformation, number), -1);
  plan.clear();
  EXPECT_EQ(plan.count(), 0);
}

}  // namespace

// A description travels with its route: added, found by routing and read back; the text names
// what the type carries.
TEST(RouteDescriptionTest, TravelsWithItsRouteAndDescribesItsType) {
  RouteDescription none;
  EXPECT_EQ(none.id.dbID, -1);
  EXPECT_EQ(none.type(), rtInternal);
  EXPECT_STREQ(none.describe().c_str(), "Route type: rtInternal");

  RouteDescription trunk;
  trunk.id.dbID = 7;
  trunk.setType(rtVoiceGroupFXO);
  trunk.setTrunkGroup(12);
  RouteDescription sip;
  sip.setType(rtSipServer);
  sip.setAddress("sip.example.test");
  EXPECT_STREQ(trunk.describe().c_str(), "Route type: rtVoiceGroupFXO, Trunk group ID: 12");
  EXPECT_STREQ(sip.describe().c_str(), "Route type: rtSipServer, Sip server address: sip.example.test");

  RouteDialPlan plan;
  EXPECT_EQ(plan.addRoute("15XX", 1, "DDXX", &trunk), 0);
  EXPECT_EQ(plan.addRoute("2XXX", 2, "XXXX", &sip), 1);
  EXPECT_EQ(plan.addRoute("3XXX", 3, "XXXX"), 2);  // no description: the default
  char out[TransformationPattern::kMaxSymbols + 1];
  int number = 0;
  RouteDescription found;
  ASSERT_TRUE(plan.route("2345", out, number, &found));
  EXPECT_EQ(found.type(), rtSipServer);
  EXPECT_STREQ(found.address(), "sip.example.test");
  char pattern[100], transformation[TransformationPattern::kMaxSymbols + 1];
  ASSERT_EQ(plan.getRoute(0, pattern, transformation, number, &found), 0);
  EXPECT_EQ(found.id.dbID, 7);
  EXPECT_EQ(found.trunkGroup(), 12);
  // The same object still holds the trunk's values from the previous call, so this also proves
  // that a route without a description overwrites them with the defaults.
  ASSERT_EQ(plan.getRoute(2, pattern, transformation, number, &found), 0);
  EXPECT_EQ(found.type(), rtInternal);
  EXPECT_EQ(found.id.dbID, -1);
}

TEST(RouteDescriptionTest, AGroupOrAddressOfAnotherTypeIsRefusedAndAsserted) {
  // Static so that the handler can reach it without a capture. The separate reset matters when the
  // test is repeated in one process, because the initializer runs only once.
  static int asserts = 0;
  asserts = 0;
  velm::platform::set_assert_handler(
      [](const char*, void*) {
        ++asserts;
        // Ignoring the assert lets execution go on to the checks that the refused value was not
        // stored.
        return velm::platform::Assert_Answer::ignore;
      },
      nullptr);
  RouteDescription d;
  d.setType(rtSipServer);
  d.setTrunkGroup(5);
  EXPECT_EQ(d.trunkGroup(), 0);
  d.setType(rtVoiceGroupPCM);
  d.setAddress("10.0.0.1");
  EXPECT_STREQ(d.address(), "");
  // One assert for each refused setter, counted before the overlong address is tried.
  EXPECT_EQ(asserts, 2);
  d.setType(rtSipServer);
  d.setAddress(std::string(300, 'a').c_str());  // cut to the field
  EXPECT_EQ(std::strlen(d.address()), RouteDescription::kMaxAddress);
  // Reached even when a check above fails, because EXPECT macros, unlike ASSERT ones, do not leave
  // the test.
  velm::platform::set_assert_handler(nullptr, nullptr);
}
