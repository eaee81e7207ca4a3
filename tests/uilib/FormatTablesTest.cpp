// The format and country tables: rows, labels, the date preview of a fixed day, and the shared
// table addresses.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "uilib/queries/FormatTables.h"

namespace {

std::time_t g_now = 0;
std::time_t fixed_clock() { return g_now; }

// 5 March 2026, 12:00 UTC (a Thursday).
constexpr std::time_t k5March2026 = 1772712000;

class FormatTables : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_TIME, "C");
    g_now = k5March2026;
    fmt_set_clock(&fixed_clock);
  }
  void TearDown() override { fmt_set_clock(nullptr); }
};

using Export = void (*)(TFormatDesc**, std::int32_t*);

struct Rows {
  std::vector<std::string> formats, names;
  TFormatDesc* table = nullptr;
};

Rows read(Export e) {
  Rows r;
  std::int32_t count = -1;
  e(&r.table, &count);
  for (std::int32_t i = 0; i < count; ++i) {
    r.formats.emplace_back(r.table[i].format);
    r.names.emplace_back(r.table[i].name);
  }
  return r;
}

}  // namespace

TEST_F(FormatTables, TimeTablesHaveFixedLabels) {
  Rows t = read(&FMT_GetTimeFormats);
  EXPECT_EQ(t.formats, (std::vector<std::string>{"%H:%M", "%H:%M:%S", "%l:%M%f", "%l:%M:%S%f"}));
  EXPECT_EQ(t.names, (std::vector<std::string>{"24 hour", "24 hour + seconds", "12 hour", "12 hour + seconds"}));
  Rows g = read(&FMT_GetTimeFormatsTarnKGroveFamily);
  EXPECT_EQ(g.formats, (std::vector<std::string>{"%H:%M", "%l:%M%f"}));
  EXPECT_EQ(g.names, (std::vector<std::string>{"24 hour", "12 hour"}));
}

TEST_F(FormatTables, DateTablesPreviewTodayInEachFormat) {
  struct Case {
    Export e;
    std::vector<std::string> formats, names;
  };
  const Case cases[] = {
      {&FMT_GetDateFmtNoSecs,
       {"%a %d %b %y", "%m/%-d/%Y", "%m-%-d-%Y", "%m/%-d/%y %a", "%m-%-d-%y %a", "%a %b %d %y", "%y %b %d %a",
        "%y/%m/%d %a", "%y-%m-%d %a", "%Y/%m/%d", "%Y-%m-%d"},
       {"Thu 05 Mar 26", "03/5/2026", "03-5-2026", "03/5/26 Thu", "03-5-26 Thu", "Thu Mar 05 26",
        "26 Mar 05 Thu", "26/03/05 Thu", "26-03-05 Thu", "2026/03/05", "2026-03-05"}},
      {&FMT_GetDateFmtNoSecsTarnKYew,
       {"%m/%-d/%Y", "%m-%-d-%Y", "%Y/%m/%d", "%Y-%m-%d", "%d/%m/%Y", "%d-%m-%Y"},
       {"03/5/2026", "03-5-2026", "2026/03/05", "2026-03-05", "05/03/2026", "05-03-2026"}},
      {&FMT_GetDateFmt12hSecs,
       {"%m-%-d %a", "%m/%-d %a", "%m/%-d/%y", "%m-%-d-%y", "%m/%d %a", "%m-%d %a", "%y/%m/%d", "%y-%m-%d"},
       {"03-5 Thu", "03/5 Thu", "03/5/26", "03-5-26", "03/05 Thu", "03-05 Thu", "26/03/05", "26-03-05"}},
      {&FMT_GetDateFmtTarnKPineandPlus,
       {"%m-%d-%y", "%d-%m-%y", "%Y-%m-%d"},
       {"03-05-26", "05-03-26", "2026-03-05"}},
  };
  for (const Case& c : cases) {
    Rows r = read(c.e);
    EXPECT_EQ(r.formats, c.formats);
    EXPECT_EQ(r.names, c.names);
  }
}

TEST_F(FormatTables, SecondsTablesAgreeOnTheirFirstEightRows) {
  Rows twelve = read(&FMT_GetDateFmt12hSecs);
  Rows day = read(&FMT_GetDateFmt24hSecs);
  ASSERT_EQ(twelve.formats.size(), 8u);
  ASSERT_EQ(day.formats.size(), 11u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(day.formats[i], twelve.formats[i]);
    EXPECT_EQ(day.names[i], twelve.names[i]);
  }
  EXPECT_EQ(std::vector<std::string>(day.formats.begin() + 8, day.formats.end()),
            (std::vector<std::string>{"%a %d %b", "%a %b %d", "%b %d %a"}));
  EXPECT_EQ(day.names[8], "Thu 05 Mar");
}

TEST_F(FormatTables, SameTableNewLabelsOnAnotherDay) {
  Rows first = read(&FMT_GetDateFmtNoSecsTarnKYew);
  g_now += 7 * 86400;  // 12 March
  Rows second = read(&FMT_GetDateFmtNoSecsTarnKYew);
  EXPECT_EQ(first.table, second.table);
  EXPECT_EQ(first.names[3], "2026-03-05");
  EXPECT_EQ(second.names[3], "2026-03-12");
  EXPECT_EQ(second.names[0], "03/12/2026");
  // Rows follow each other without gaps: a pointer and the 32-byte label.
  EXPECT_EQ(sizeof(TFormatDesc), sizeof(const char*) + 32);
}

TEST_F(FormatTables, CountryListIsFixed) {
  TCountryDesc* table = nullptr;
  std::int32_t count = 0;
  TarnR_GetSupportedCountryList(&table, &count);
  ASSERT_EQ(count, 14);
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < count; ++i) names.emplace_back(table[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"Australia", "Canada", "France", "Germany", "Ireland", "Israel",
                                             "Italy", "Japan", "Korea", "Netherlands", "New Zealand", "Poland",
                                             "UK", "USA"}));
  TCountryDesc* again = nullptr;
  TarnR_GetSupportedCountryList(&again, &count);
  EXPECT_EQ(again, table);
}
