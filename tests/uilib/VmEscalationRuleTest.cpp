// Voice-mail escalation rules in their text form.
#include <gtest/gtest.h>

#include "uilib/VmEscalationRule.h"

namespace {

// Uses values that differ from those of a fresh rule, negative ones among them, so a member lost
// on the way through the text shows. The two tries share t, as push_back copies it.
VmEscalationRule sample() {
  VmEscalationRule r;
  r.enabled = true;
  r.aggregation_start_sec = 30;
  r.hours_aggregate = 4;
  r.post_proc = 2;
  r.filter.classes = -3;
  r.filter.source_media = 5;
  r.filter.number_from = "0049*";
  r.filter.dow = 0x7F;
  r.filter.min_from = 480;
  r.filter.min_to = -1;
  r.filter.older_than_sec = 3600;
  VmEscalationRule::Try t;
  t.transp = 2;
  t.dest = "a@b.example";
  t.method = 1;
  t.attempts = 3;
  t.toattach = true;
  t.pause_mins = 15;
  r.tries.push_back(t);
  t.dest = "+15551234";
  t.toattach = false;
  r.tries.push_back(t);
  return r;
}

}  // namespace

TEST(VmEscalationRule, SerializesTheExactText) {
  VmEscalationRule r;
  // A fresh rule writes all its fields in their fixed order and no TRY part, as it has no tries.
  // Text fields without a value keep their name and separator.
  EXPECT_STREQ(r.Serialize().c_str(),
               "VER:2|||ENABLED:0|||HOURS_AGGREGATE:0|||AGGREGATION_START_SEC:0|||POST_PROC:0|||"
               "NUMBER_FROM:|||MIN_FROM:0|||MIN_TO:0|||SOURCE_MEDIA:0|||CLASSES:0|||DOW:0|||"
               "OLDER_THAN_SEC:0|||");
  VmEscalationRule s = sample();
  std::string text = s.Serialize().c_str();
  // Tries are numbered from 1 and follow each other with no end mark; the next TRY field closes
  // the one before.
  EXPECT_NE(text.find("TRY:1|||TRANSP:2|||DEST:a@b.example|||METHOD:1|||ATTEMPTS:3|||TOATTACH:1|||"
                      "PAUSE_MINS:15|||TRY:2|||"),
            std::string::npos);
  EXPECT_NE(text.find("CLASSES:-3|||"), std::string::npos);
}

TEST(VmEscalationRule, RoundTripGivesEveryMemberBack) {
  VmEscalationRule s = sample();
  VmEscalationRule r;
  r.Parse(s.Serialize().c_str());
  EXPECT_EQ(r.enabled, true);
  EXPECT_EQ(r.aggregation_start_sec, 30);
  EXPECT_EQ(r.hours_aggregate, 4);
  EXPECT_EQ(r.post_proc, 2);
  EXPECT_EQ(r.filter.classes, -3);
  EXPECT_EQ(r.filter.source_media, 5);
  EXPECT_STREQ(r.filter.number_from.c_str(), "0049*");
  EXPECT_EQ(r.filter.dow, 0x7F);
  EXPECT_EQ(r.filter.min_from, 480);
  EXPECT_EQ(r.filter.min_to, -1);
  EXPECT_EQ(r.filter.older_than_sec, 3600);
  ASSERT_EQ(r.tries.size(), 2u);
  EXPECT_STREQ(r.tries.front().dest.c_str(), "a@b.example");
  EXPECT_TRUE(r.tries.front().toattach);
  EXPECT_STREQ(r.tries.back().dest.c_str(), "+15551234");
  EXPECT_FALSE(r.tries.back().toattach);
  EXPECT_EQ(r.tries.back().pause_mins, 15);
  // Serializing the result again also covers the members of a try that were not compared one by
  // one, such as transp, method and attempts.
  EXPECT_STREQ(r.Serialize().c_str(), s.Serialize().c_str());
}

TEST(VmEscalationRule, MalformedTextsNeverFail) {
  // Parsing reports nothing, so what is left in the rule is all there is to check. Reading stops
  // at the first field that is out of order; ENABLED:2 does not enable, and TRY:0 starts no try. A
  // text without the VER field is read as the older form, which gives one try even when it is
  // empty.
  struct Case {
    const char* text;
    bool enabled;
    std::size_t tries;
  } cases[] = {
      {"VER:2|||ENABLED:2|||HOURS_AGGREGATE:1|||AGGREGATION_START_SEC:0|||POST_PROC:0|||", false, 0},
      {"VER:2|||ENABLED:1|||POST_PROC:0|||", true, 0},  // out of order: stops after ENABLED
      {"VER:2|||ENABLED:1|||HOURS_AGGREGATE:1|||AGGREGATION_START_SEC:0|||POST_PROC:0|||"
       "NUMBER_FROM:1|||MIN_FROM:0|||MIN_TO:0|||SOURCE_MEDIA:0|||CLASSES:0|||DOW:0|||"
       "OLDER_THAN_SEC:0|||TRY:0|||TRANSP:1|||",
       true, 0},
      {"VER:2|||ENABLED:1|||HOURS_AGGREGATE:1|||AGGREGATION_START_SEC:0|||POST_PROC:0|||"
       "NUMBER_FROM:1|||MIN_FROM:0|||MIN_TO:0|||SOURCE_MEDIA:0|||CLASSES:0|||DOW:0|||"
       "OLDER_THAN_SEC:0|||TRY:1|||TRANSP:1|||DEST:x|||",
       true, 1},  // a partly read try is kept
      {"", false, 1},
      {"garbage", false, 1},
  };
  for (const auto& c : cases) {
    VmEscalationRule r;
    r.Parse(c.text);
    EXPECT_EQ(r.enabled, c.enabled) << c.text;
    EXPECT_EQ(r.tries.size(), c.tries) << c.text;
  }
}

TEST(VmEscalationRule, SeparatorInsideAValueCutsIt) {
  VmEscalationRule s;
  VmEscalationRule::Try t;
  // The separator is not escaped when written, so the reader takes "a" as the destination and
  // meets "b" where a field name should be. The try itself survives with what was read.
  t.dest = "a|||b";
  s.tries.push_back(t);
  VmEscalationRule r;
  r.Parse(s.Serialize().c_str());
  ASSERT_EQ(r.tries.size(), 1u);
  EXPECT_STREQ(r.tries.front().dest.c_str(), "a");
}

TEST(VmEscalationRule, LegacyTextGivesOneTry) {
  VmEscalationRule r;
  // Without VER in front the text is taken in its older form: SENDTO becomes the destination of a
  // single try with transp 1, and the members that form does not hold stay 0.
  r.Parse("ENABLED:1|||SENDTO:user@example.org|||TOATTACH:1|||");
  EXPECT_TRUE(r.enabled);
  ASSERT_EQ(r.tries.size(), 1u);
  const auto& t = r.tries.front();
  EXPECT_EQ(t.transp, 1);
  EXPECT_STREQ(t.dest.c_str(), "user@example.org");
  EXPECT_TRUE(t.toattach);
  EXPECT_EQ(t.method, 0);
  EXPECT_EQ(t.attempts, 0);
  EXPECT_EQ(t.pause_mins, 0);
}
