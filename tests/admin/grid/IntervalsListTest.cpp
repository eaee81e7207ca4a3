// Interval list of a row or column selection.
#include "IntervalsList.h"

#include <gtest/gtest.h>

using namespace VelmGrid;

namespace {

// Checks a list of whole numbers kept as inclusive intervals, and the plain integer list with its
// sorted mode. Intervals stay in ascending order, and those that touch or overlap are joined, so
// AsString has one form for a given set of numbers.
TEST(IntervalsList, AddMergesNeighbours) {
  TIntervalsList l;
  int events = 0;
  l.OnChange = [&](TIntervalsList*) { ++events; };
  l.Add(5);
  l.Add(7);
  EXPECT_EQ(l.AsString(), "5..5, 7..7");
  l.Add(6);
  EXPECT_EQ(l.AsString(), "5..7");
  EXPECT_EQ(l.IntervalsCount(), 1);
  EXPECT_GE(events, 3);
  l.Add(6);  // already included: no event
  int before = events;
  l.Add(6);
  EXPECT_EQ(events, before);
}

TEST(IntervalsList, DeleteSplitsAndShrinks) {
  TIntervalsList l;
  l.AddInterval(5, 7);
  // Taking a number from the middle splits an interval; at an end it only shortens it.
  l.Delete(6);
  EXPECT_EQ(l.AsString(), "5..5, 7..7");
  l.Delete(5);
  EXPECT_EQ(l.AsString(), "7..7");
  l.Delete(100);
  EXPECT_EQ(l.AsString(), "7..7");
  // Swallows the 7..7 that is left, giving 1..10.
  l.AddInterval(1, 10);
  l.Delete(1);
  l.Delete(10);
  EXPECT_EQ(l.AsString(), "2..9");
}

TEST(IntervalsList, AddIntervalJoinsOverlappingAndAdjacent) {
  struct Case {
    std::vector<std::pair<int, int>> add;
    const char* expected;
  } cases[] = {
      {{{1, 3}, {7, 7}}, "1..3, 7..7"},
      {{{1, 3}, {4, 6}}, "1..6"},
      {{{1, 3}, {8, 9}, {2, 8}}, "1..9"},
      {{{10, 12}, {1, 2}, {5, 5}}, "1..2, 5..5, 10..12"},
      {{{5, 4}}, ""},
      {{{0, 99999}, {50, 60}}, "0..99999"},
  };
  for (const auto& c : cases) {
    TIntervalsList l;
    // A reversed pair such as 5, 4 adds nothing; 2..8 overlaps 1..3 and 8..9 and joins them into
    // 1..9.
    for (auto [b, e] : c.add) l.AddInterval(b, e);
    EXPECT_EQ(l.AsString(), c.expected);
  }
}

TEST(IntervalsList, CountsAndMembership) {
  TIntervalsList l;
  l.AddInterval(0, 99999);
  l.Add(200000);
  // 0..99999 holds 100000 numbers, and 200000 is one more.
  EXPECT_EQ(l.NumbersCount(), 100001);
  EXPECT_TRUE(l.IsIncluded(99999));
  EXPECT_FALSE(l.IsIncluded(100000));
  EXPECT_TRUE(l.IsIncluded(200000));
  EXPECT_EQ(l.FirstNumber(), 0);
  EXPECT_EQ(l.LastNumber(), 200000);
  l.Clear();
  EXPECT_EQ(l.FirstNumber(), -1);
}

TEST(IntList, SortedModeKeepsOrderAndUniqueness) {
  TIntList l;
  l.Add(5);
  l.Add(1);
  l.Add(3);
  // Sorts what is already there into 1, 3, 5; from now on Add inserts in place and ignores a
  // duplicate.
  l.SetSorted(true);
  l.Add(2);
  l.Add(3);
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Items(0), 1);
  EXPECT_EQ(l.Items(3), 5);
  EXPECT_EQ(l.IndexOf(3), 2);
  EXPECT_EQ(l.IndexOf(4), -1);
  int i;
  EXPECT_FALSE(l.Find(4, i));
  // When the number is absent, i is where it would go: 4 belongs before the 5 at index 3.
  EXPECT_EQ(i, 3);
}

}  // namespace
