// The phones' time and date format lists and which date formats go with a time format.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PhoneFormats.h"

namespace {

// Fills one format object for different kinds of phone and checks which lists come out, then
// checks the free functions that fill lists passed in by the caller. The lists are parallel: a
// format and its display name share an index, so their sizes must agree.
TEST(PhoneFormats, DeskPhoneLists) {
  TDateTimeFormats f;
  f.FillDateTimeFormats(false, false);
  EXPECT_EQ(f.TimeFormats(), (QStringList{"%H:%M", "%H:%M:%S", "%l:%M%f", "%l:%M:%S%f"}));
  EXPECT_EQ(f.TimeFormatsNames(), (QStringList{"24 hour", "24 hour + seconds", "12 hour", "12 hour + seconds"}));
  EXPECT_EQ(f.DateFormatsNoSecs().size(), 11);
  EXPECT_EQ(f.DateFormatsNoSecs().size(), f.DateFormatsNoSecsNames().size());
  // Addresses are compared, not contents: the lookup must return the object's own list, and the
  // names lookup must choose the same kind.
  EXPECT_EQ(&f.DateFormatsFor(QStringLiteral("%H:%M:%S")), &f.DateFormats24hSecs());
  EXPECT_EQ(&f.DateFormatNamesFor(QStringLiteral("%H:%M:%S")), &f.DateFormats24hSecsNames());
  EXPECT_EQ(&f.DateFormatsFor(QStringLiteral("%l:%M:%S%f")), &f.DateFormats12hSecs());
  EXPECT_EQ(&f.DateFormatsFor(QStringLiteral("%l:%M%f")), &f.DateFormatsNoSecs());
  // A time format not in the list takes the formats without seconds.
  EXPECT_EQ(&f.DateFormatsFor(QStringLiteral("%T")), &f.DateFormatsNoSecs());
  EXPECT_TRUE(f.DateFormatsNoSecs().contains(QStringLiteral("%a %d %b %y")));  // the TarnBase default
}

TEST(PhoneFormats, TwoLineModelsHaveTheirOwnLists) {
  TDateTimeFormats f;
  f.FillDateTimeFormats(true, false);
  EXPECT_EQ(f.TimeFormats(), (QStringList{"%H:%M", "%l:%M%f"}));
  EXPECT_EQ(f.DateFormatsNoSecs().size(), 6);
  EXPECT_TRUE(f.DateFormatsNoSecs().contains(QStringLiteral("%m/%-d/%Y")));  // TarnK Fir and Yew default
  // The same object is filled again, so the six earlier formats must be replaced; appending would
  // leave nine.
  f.FillDateTimeFormats(true, true);
  EXPECT_EQ(f.DateFormatsNoSecs(), (QStringList{"%m-%d-%y", "%d-%m-%y", "%Y-%m-%d"}));
  EXPECT_EQ(f.DateFormatsNoSecsNames().size(), 3);
  for (const QString& name : f.DateFormatsNoSecsNames()) EXPECT_LE(name.size(), 30);
}

TEST(PhoneFormats, KindsAndCountries) {
  // The "old" entries show that the callee clears both lists before filling them.
  QStringList names{QStringLiteral("old")}, values{QStringLiteral("old")};
  GetDateFmt24hSecs(names, values);
  EXPECT_EQ(values.size(), 11);
  EXPECT_FALSE(values.contains(QStringLiteral("old")));
  // Kinds outside the known range, above or below, throw instead of leaving an empty list.
  EXPECT_THROW(FillPhoneFormats(names, values, 7), std::logic_error);
  EXPECT_THROW(FillPhoneFormats(names, values, -1), std::logic_error);
  QStringList countries{QStringLiteral("old")};
  GetSupportedCountries(countries);
  EXPECT_EQ(countries.first(), QStringLiteral("Australia"));
  EXPECT_TRUE(countries.contains(QStringLiteral("USA")));  // the default tone country
  EXPECT_FALSE(countries.contains(QStringLiteral("old")));
}

}  // namespace
