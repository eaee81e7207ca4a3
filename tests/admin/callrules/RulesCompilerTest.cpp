// The rule machine's byte code: the compiler's sequences and what each call-rule element emits.
#include <gtest/gtest.h>

#include "core/CallRuleDef.h"
#include "core/RulesCompiler.h"
#include "../core/CoreTestEnvironment.h"

#include <functional>

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The values come as int because 0xFE or 0xCF in a braced list of char would be a narrowing error
// where char is signed. The cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) b.append(char(v));
  return b;
}

// Packs two numbers into the high and low byte, for month and day as well as for hour and minute.
// md(7, 4) is 7 * 256 + 4 = 0x0704, which appears in the code low byte first as 04 07.
constexpr std::uint16_t md(int month, int day) { return std::uint16_t(month * 256 + day); }

// Each case runs on a compiler of its own. A span whose start lies after its end, such as 12/20 to
// 1/5, closes with 111 where an ordinary one closes with 110. A span with one bound has no closing
// byte, and one without bounds emits nothing. Monday to Friday is 0x3E, the bits 1 to 5, with
// Sunday as bit 0.
TEST(RulesCompiler, Sequences) {
  const struct {
    const char* name;
    std::function<void(TRulesCompiler&)> run;
    QByteArray code;
  } cases[] = {
      {"Monday to Friday", [](TRulesCompiler& c) { c.AddCheckWeekDays(0x3E); },
       bytes({0x07, 0x3E, 0x08, 0x02, 0x78, 0x07, 0x00, 0x67})},
      {"month and day of July 4", [](TRulesCompiler& c) { c.PushMonthDay(QDate(2024, 7, 4)); }, bytes({0x06, 0x04, 0x07})},
      {"hour and minute", [](TRulesCompiler& c) { c.PushHourMin(QTime(22, 5)); }, bytes({0x06, 0x05, 0x16})},
      {"date span within the year",
       [](TRulesCompiler& c) { c.AddDateSpan(md(3, 1), md(3, 31)); },
       bytes({6, 1, 3, 8, 1, 101, 6, 31, 3, 8, 1, 102, 110})},
      {"date span over New Year: 12/20 <= today OR 1/5 >= today",
       [](TRulesCompiler& c) { c.AddDateSpan(md(12, 20), md(1, 5)); },
       bytes({6, 20, 12, 8, 1, 101, 6, 5, 1, 8, 1, 102, 111})},
      {"one day", [](TRulesCompiler& c) { c.AddDateSpan(md(5, 5), md(5, 5)); },
       bytes({6, 5, 5, 8, 1, 101, 6, 5, 5, 8, 1, 102, 110})},
      {"date span without bounds", [](TRulesCompiler& c) { c.AddDateSpan(0, 0); }, QByteArray()},
      {"date span with an end only", [](TRulesCompiler& c) { c.AddDateSpan(0, md(2, 1)); },
       bytes({6, 1, 2, 8, 1, 102})},
      {"date span with a start only", [](TRulesCompiler& c) { c.AddDateSpan(md(2, 1), 0); },
       bytes({6, 1, 2, 8, 1, 101})},
      {"time frame within the day", [](TRulesCompiler& c) { c.AddTimeFrame(md(8, 0), md(17, 30)); },
       bytes({6, 0, 8, 8, 0, 101, 6, 30, 17, 8, 0, 102, 110})},
      {"equal times are within the day", [](TRulesCompiler& c) { c.AddTimeFrame(md(8, 0), md(8, 0)); },
       bytes({6, 0, 8, 8, 0, 101, 6, 0, 8, 8, 0, 102, 110})},
      {"time frame over midnight", [](TRulesCompiler& c) { c.AddTimeFrame(md(22, 0), md(6, 0)); },
       bytes({8, 0, 6, 0, 22, 102, 8, 0, 6, 0, 6, 101, 111})},
      {"operands by kind",
       [](TRulesCompiler& c) {
         // Integers are written low byte first: -2 is 0xFFFE in 16 bits and comes out as FE FF.
         c.AddOperator(opPush16, {std::int32_t(-2)});
         c.AddOperator(opPush32, {std::int32_t(0x01020304)});
         c.AddOperator(opPush8, {true, TRCOperand::Byte{0xAB}});
         // A date operand carries no year: December 31 becomes 12 * 100 + 31 = 1231 = 0x04CF,
         // written as CF 04 00 00.
         c.AddOperator(opPush32U, {QDate(2024, 12, 31)});
         // Text is written as one byte per character, here E9 for the accented letter, and ends
         // with a zero byte.
         c.AddOperator(opPushStr, {QStringLiteral("#1\u00e9")});
       },
       bytes({2, 0xFE, 0xFF, 1, 4, 3, 2, 1, 3, 1, 0xAB, 5, 0xCF, 0x04, 0, 0, 4, '#', '1', 0xE9, 0})},
  };
  for (const auto& c : cases) {
    TRulesCompiler compiler;
    c.run(compiler);
    // Both sides are compared as hex text, so a failure shows the differing bytes in readable form
    // next to the name of the case.
    EXPECT_EQ(compiler.CompiledCode().toHex(' ').toStdString(), c.code.toHex(' ').toStdString()) << c.name;
  }
}

TEST(RulesCompiler, VersionOnlyWhenAskedAndClearStartsOver) {
  TRulesCompiler c;
  c.AddOperator(opIsHoliday);
  c.ClearCode();
  c.AddCheckWeekDays(1);
  // If ClearCode left anything behind, the first byte would still be the holiday operator added
  // before it. It also shows that no version is put in front unasked.
  EXPECT_EQ(c.CompiledCode().at(0), char(opPush8U));
  c.ClearCode();
  c.PushCompilerVersion();
  c.AddOperator(opStop);
  EXPECT_EQ(c.CompiledCode(), bytes({1, 0}));
}

TEST(RulesCompiler, WhatEachRuleElementEmits) {
  TCallRuleConditions l(DB_ID{0, -1});
  l.FillList();
  // A new compiler for each element, so the result holds that element's bytes alone. Apart from
  // the action, no element here is set active, yet they emit code: Compile does not look at
  // FActive, and picking the active ones is up to its caller.
  auto code = [](TBaseRuleElement* e) {
    TRulesCompiler c;
    e->Compile(c);
    return c.CompiledCode().toHex(' ');
  };
  auto* from = l.GetConditionByClassType<TCallFromRule>();
  from->FListFrom = QStringList{QStringLiteral("#10"), QStringLiteral("#2")};
  // The leading "#" of a number is not part of the compared text, so "#10" gives '1', '0'. Each
  // caller is a complete test, and the last byte joins the two results.
  EXPECT_EQ(code(from), bytes({8, 101, 4, '1', '0', 0, 131, 8, 101, 4, '2', 0, 131, 111}).toHex(' '));
  auto* frames = l.GetConditionByClassType<TTimeFrameRule>();
  // The middle frame is inactive and leaves no trace. Of the two 111 at the end, the first belongs
  // to the frame from 22:00 to 6:00 and the second joins both frames.
  frames->FTimeFrameList.Items = {{md(8, 0), md(9, 0), true}, {0, 0, false}, {md(22, 0), md(6, 0), true}};
  EXPECT_EQ(code(frames), bytes({6, 0, 8, 8, 0, 101, 6, 0, 9, 8, 0, 102, 110, 8, 0, 6, 0, 22, 102, 8, 0, 6, 0, 6, 101, 111, 111})
                              .toHex(' '));
  auto* spans = l.GetConditionByClassType<TDateSpanRule>();
  // The years are dropped: 12/20/2024 to 1/5/2025 gives the same bytes as the span over New Year
  // in the table above. The second span has neither bound switched on and adds nothing.
  spans->FDateSpanList.Items = {{QDateTime(QDate(2024, 12, 20), QTime()), QDateTime(QDate(2025, 1, 5), QTime()), true, true},
                                {QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 1, 1), QTime()), false, false}};
  EXPECT_EQ(code(spans), bytes({6, 20, 12, 8, 1, 101, 6, 5, 1, 8, 1, 102, 111}).toHex(' '));
  auto* days = l.GetConditionByClassType<TWeekDaysRule>();
  // Sunday is bit 0 and Saturday bit 6, so the mask is 1 + 64 = 0x41.
  days->FDays = TWeekDaysSet{Sunday, Saturday};
  EXPECT_EQ(code(days), bytes({7, 0x41, 8, 2, 120, 7, 0, 103}).toHex(' '));
  EXPECT_EQ(code(l.GetConditionByClassType<THolidaysRule>()), bytes({150}).toHex(' '));
  EXPECT_EQ(code(l.GetConditionByClassType<TBusyEvent>()), bytes({8, 111}).toHex(' '));
  EXPECT_EQ(code(l.GetConditionByClassType<TAnyCallEvent>()), bytes({7, 255}).toHex(' '));
  auto* noAnswer = l.GetConditionByClassType<TNoAnswerEvent>();
  // 300 does not fit into one byte. As 0x012C it shows that the value is written with two, low
  // byte first.
  noAnswer->FRingsLong = 300;
  EXPECT_EQ(code(noAnswer), bytes({6, 0x2C, 0x01, 160}).toHex(' '));
  for (TBaseRuleElement* silent : std::initializer_list<TBaseRuleElement*>{
           l.GetConditionByClassType<TPresenceRule>(), l.GetConditionByClassType<TLocationRule>(), l.GetAction(),
           l.GetConditionByClassType<TTryDestination>(), l.GetConditionByClassType<TFindMeIfUnsucc>()})
    EXPECT_TRUE(code(silent).isEmpty()) << silent->Name.toStdString();
}

}  // namespace
