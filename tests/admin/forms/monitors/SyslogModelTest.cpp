// The system log model: repeated parts, restricted ranges, batches, bound sliding, loaded
// stretches and reply checks.
#include "SyslogModel.h"

#include <gtest/gtest.h>

namespace {

// The message counts as loaded from the start; its time and severity keep their defaults until a
// test sets them.
TLogServMessage Msg(std::int32_t type, const QString& text) {
  TLogServMessage m;
  m.TypeId = type;
  m.FMessageText = text;
  m.FIsRetrieved = true;
  return m;
}

// Marks the given relative entries loaded.
void Load(TLogServerMessages& l, std::initializer_list<int> idx) {
  // Positions count from the list's first entry, not from its id. Only the flag changes, so the
  // text stays empty.
  for (int i : idx)
    l.At(i).FIsRetrieved = true;
}

} // namespace

TEST(SyslogMessage, RepeatedPartTable) {
  const QString head(41, QLatin1Char('h'));
  struct Case { std::int32_t type; QString text; QString expect; };
  const Case cases[] = {
    {0, head + QStringLiteral("abcdefgh") + QStringLiteral("!"), QStringLiteral("abcdefgh")}, // 50 chars: 42..49
    {0, QStringLiteral("short"), QString()},          // too short: nothing, never a negative slice
    {0, head + QStringLiteral("x"), QString()},       // exactly 42: nothing between
    {0, QString(), QString()},
    {5, QStringLiteral("short"), QStringLiteral("short")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Msg(c.type, c.text).GetMessageWithoutRepeatedPart(), c.expect) << c.text.toStdString();
  // The heads and last characters differ, yet the result is 0: for type 0 only the middle part,
  // "Same" against "sAME", is compared, ignoring case.
  EXPECT_EQ(Msg(0, head + "Same!").CompareMessage(Msg(0, QString(41, 'z') + "sAME?")), 0);
  // A case-sensitive order would put "B" before "a" and turn this result round.
  EXPECT_LT(Msg(3, "alpha").CompareMessage(Msg(3, "Beta")), 0);
  EXPECT_EQ(SyslogSeverityName(selWarting), QStringLiteral("Warning"));
  EXPECT_EQ(SyslogSeverityName(8), QString());
}

TEST(SyslogRange, RestrictedKeepsNewest1026AndBatchesAreAtMost1024) {
  // Both ends count, so 3975..5000 is exactly 1026 ids.
  EXPECT_EQ(RestrictIdRange({1, 5000}, true), (TSyslogIdRange{3975, 5000}));
  EXPECT_EQ(RestrictIdRange({1, 5000}, false), (TSyslogIdRange{1, 5000}));
  // 10..1034 is 1025 ids, one below the limit, so the range stays whole.
  EXPECT_EQ(RestrictIdRange({10, 1034}, true), (TSyslogIdRange{10, 1034}));
  // 0..2048 is 2049 ids: two full batches and one left over.
  const auto b = SyslogBatches(0, 2048);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], std::make_pair(0u, 1023u));
  EXPECT_EQ(b[1], std::make_pair(1024u, 2047u));
  EXPECT_EQ(b[2], std::make_pair(2048u, 2048u));
  EXPECT_EQ(SyslogBatches(5, 5).size(), 1u);
  EXPECT_TRUE(SyslogBatches(6, 5).empty());
  // The range ends at the largest 32-bit value, where stepping to a next start would wrap round to
  // 0; its 16 ids must still give one batch.
  const auto top = SyslogBatches(0xFFFFFFF0u, 0xFFFFFFFFu);
  ASSERT_EQ(top.size(), 1u);
}

TEST(SyslogList, BoundsSlidePastLoadedEntries) {
  TLogServerMessages l;
  l.Reset(100, 109); // ten entries
  std::uint32_t b = 0, e = 20;
  // Bounds are relative positions, so with ten entries the end of 20 is cut to 9.
  ASSERT_TRUE(l.AdjustBounds(b, e));
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(e, 9u);
  Load(l, {0, 1, 2});
  b = 0, e = 5;
  ASSERT_TRUE(l.AdjustBounds(b, e));
  EXPECT_EQ(b, 3u);
  EXPECT_EQ(e, 8u); // the window slid forward by the three loaded entries
  Load(l, {7, 8, 9});
  b = 3, e = 9;
  // Entries 7 to 9 are loaded, so the end moves back to 6, the last one still to fetch.
  ASSERT_TRUE(l.AdjustBounds(b, e));
  EXPECT_EQ(e, 6u);
  Load(l, {3, 4, 5, 6});
  b = 0, e = 9;
  EXPECT_FALSE(l.AdjustBounds(b, e));
  TLogServerMessages empty;
  b = 0, e = 0;
  EXPECT_FALSE(empty.AdjustBounds(b, e));
}

TEST(SyslogList, LoadedIntervalsModifyBoundsAndReplyLength) {
  TLogServerMessages l;
  l.Reset(100, 109);
  EXPECT_TRUE(l.LoadedIntervals().empty());
  l.FillBatch(2, 4, {Msg(1, "a"), Msg(1, "b"), Msg(1, "c")});
  Load(l, {8, 9});
  // Intervals come back as absolute ids: positions 2..4 of a list starting at 100 are 102..104.
  const auto iv = l.LoadedIntervals();
  ASSERT_EQ(iv.size(), 2u);
  EXPECT_EQ(iv[0], (TSyslogIdRange{102, 104}));
  EXPECT_EQ(iv[1], (TSyslogIdRange{108, 109}));
  EXPECT_TRUE(IsIntervalInternal(iv, {102, 104}));
  // Both ends are loaded, but 105..107 between them are not.
  EXPECT_FALSE(IsIntervalInternal(iv, {102, 108}));
  EXPECT_FALSE(IsIntervalInternal(iv, {105, 105}));

  try {
    l.FillBatch(0, 1, {Msg(1, "only one")});
    FAIL() << "short reply accepted";
  } catch (const ESyslogFilterError& e) {
    EXPECT_STREQ(e.what(), "Retrieved message count differs from requested message count");
  }
  EXPECT_FALSE(l.At(0).FIsRetrieved);
  // The reply length matches here; position 10 lies past the last entry, 9.
  EXPECT_THROW(l.FillBatch(9, 10, {Msg(1, "x"), Msg(1, "y")}), ESyslogFilterError);

  // Ids 103..109 survive and 110..112 arrive unloaded, so "b", at position 3 before, is now at 0.
  l.ModifyBounds(103, 112);
  EXPECT_EQ(l.Size(), 10);
  EXPECT_EQ(l.At(0).FMessageText, QStringLiteral("b"));
  EXPECT_FALSE(l.At(9).FIsRetrieved);
  l.AppendRetrieved(Msg(2, "pushed"));
  EXPECT_EQ(l.LastId(), 113u);
  EXPECT_EQ(l.LogDBMessageCount(), 11);
  EXPECT_TRUE(l.At(10).FIsRetrieved);
}

TEST(SyslogViewFilter, TimeBoundsIncludedSeverityAndNewMessages) {
  const QDateTime t0(QDate(2026, 1, 1), QTime(10, 0));
  TLogServerMessages l;
  // A last id one below the first makes the list empty yet fixes where ids start, so six appends
  // give 50..55.
  l.Reset(50, 49); // empty
  for (int i = 0; i < 6; ++i) {
    TLogServMessage m = Msg(1, QString::number(i));
    m.FEventTime = t0.addSecs(i * 60);
    m.FSeverity = i; // 0..5
    l.AppendRetrieved(m);
  }
  ASSERT_EQ(l.FirstId(), 50u);
  ASSERT_EQ(l.LastId(), 55u);
  TViewFilter f;
  f.StartTimeStamp = t0.addSecs(60);
  f.EndTimeStamp = t0.addSecs(240);
  f.Ids = {50, 55};
  f.PrepareIndexList(l);
  EXPECT_EQ(f.MessageIndexList, (std::vector<int>{1, 2, 3, 4}));
  f.SkipLMS = true;
  // Lower numbers are more severe: entry 4, with severity 4, drops out.
  f.MinSeverity = selError;
  f.PrepareIndexList(l);
  EXPECT_EQ(f.MessageIndexList, (std::vector<int>{1, 2, 3}));
  f.Ids = {0, 0};
  f.PrepareIndexList(l);
  EXPECT_TRUE(f.IsEmpty());
  f.Ids = {40, 999}; // ids outside the list are skipped
  f.PrepareIndexList(l);
  EXPECT_EQ(f.MessageIndexList.size(), 3u);

  TLogServMessage late = Msg(1, "late");
  late.FEventTime = t0.addSecs(120);
  late.FSeverity = selAlert;
  l.AppendRetrieved(late);
  TLogServMessage noisy = late;
  noisy.FSeverity = selDebug;
  l.AppendRetrieved(noisy);
  // Starting at position 6, only 6 and 7 exist. The first passes and joins the three indexes
  // already held, at place 3; the debug one is filtered out.
  const auto [added, firstPos] = f.FilterNewMessages(l, 6, 5); // count beyond the list end
  EXPECT_EQ(added, 1);
  EXPECT_EQ(firstPos, 3);
  EXPECT_EQ(f.MessageIndexList.back(), 6);
}
