// The holiday model on its own (which days a holiday covers, its wire form, date formats, the
// checks of an edited holiday), the auto-attendant project paths and the custom property list
// linked to users.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QComboBox>

#include <string>
#include <vector>

#include "common/ColumnOrder.h"
#include "core/AAProjects.h"
#include "core/CustomProperties.h"
#include "core/Holidays.h"
#include "core/VelmUsers.h"
#include "../core/CoreTestEnvironment.h"
#include "HolidayTestSupport.h"

using central_test::holiday;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// ---- the days a holiday covers -----------------------------------------------------------------

struct CoverCase {
  // Shown by SCOPED_TRACE when a row fails.
  const char* what;
  // An invalid end date makes a holiday of one day. For an annual holiday the years in both dates
  // are placeholders.
  QDate from, to;
  bool annual;
  QDate day;
  bool covered;
};

TEST(HolidayDays, CoverTheirDaysAndNoOthers) {
  // An annual range whose end comes before its start within the same year runs over New Year: here
  // from December 24 to January 2.
  const QDate xmasFrom(1900, 12, 24), xmasTo(1900, 1, 2);
  // Start and end lie in the same month but in reverse order, so the range covers the whole year
  // except January 11 to 19. Comparing months alone would get this wrong.
  const QDate janFrom(1900, 1, 20), janTo(1900, 1, 10);  // over New Year within one month
  // February 29 has two rules in a year without that day. A single annual day is skipped
  // altogether, so March 1 is not covered, while a range starting there begins on March 1, with
  // February 28 still outside.
  const CoverCase cases[] = {
      {"annual over New Year, late December", xmasFrom, xmasTo, true, QDate(2026, 12, 30), true},
      {"annual over New Year, New Year's day", xmasFrom, xmasTo, true, QDate(2027, 1, 1), true},
      {"annual over New Year, first day", xmasFrom, xmasTo, true, QDate(2031, 12, 24), true},
      {"annual over New Year, last day", xmasFrom, xmasTo, true, QDate(2031, 1, 2), true},
      {"annual over New Year, day before", xmasFrom, xmasTo, true, QDate(2026, 12, 23), false},
      {"annual over New Year, day after", xmasFrom, xmasTo, true, QDate(2027, 1, 3), false},
      {"annual over New Year, summer", xmasFrom, xmasTo, true, QDate(2027, 7, 1), false},
      {"one-off day", QDate(2015, 7, 4), QDate(), false, QDate(2015, 7, 4), true},
      {"one-off day, a year on", QDate(2015, 7, 4), QDate(), false, QDate(2016, 7, 4), false},
      {"one-off day, next day", QDate(2015, 7, 4), QDate(), false, QDate(2015, 7, 5), false},
      {"one-off range, inside", QDate(2026, 3, 30), QDate(2026, 4, 2), false, QDate(2026, 4, 1), true},
      {"one-off range, another year", QDate(2026, 3, 30), QDate(2026, 4, 2), false, QDate(2027, 4, 1), false},
      {"annual day", QDate(1900, 5, 1), QDate(), true, QDate(2040, 5, 1), true},
      {"annual range within a month, after its end", janFrom, janTo, true, QDate(2027, 1, 15), false},
      {"annual range within a month, after its start", janFrom, janTo, true, QDate(2027, 1, 25), true},
      {"annual range within a month, before its end", janFrom, janTo, true, QDate(2027, 1, 5), true},
      {"annual February 29, leap year", QDate(2000, 2, 29), QDate(), true, QDate(2028, 2, 29), true},
      {"annual February 29, other year", QDate(2000, 2, 29), QDate(), true, QDate(2027, 3, 1), false},
      {"annual range from February 29, other year", QDate(2000, 2, 29), QDate(2000, 3, 3), true,
       QDate(2027, 3, 1), true},
      {"annual range from February 29, day before", QDate(2000, 2, 29), QDate(2000, 3, 3), true,
       QDate(2027, 2, 28), false},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The record does not join a list here, so the test has to free it.
    std::unique_ptr<THolidayRecord> r(holiday(QStringLiteral("H"), c.from, c.to, c.annual));
    EXPECT_EQ(r->IsDayWithinHoliday(c.day), c.covered);
  }
}

TEST(HolidayDays, SmartDateEncodePlacesAnnualHolidaysInTheYear) {
  std::unique_ptr<THolidayRecord> xmas(holiday(QStringLiteral("X"), QDate(1900, 12, 24), QDate(1900, 1, 2), true));
  QDate from, to;
  // The given year is the one in which the holiday starts. As the range ends before it starts
  // within the year, its end moves to the next one, 2027.
  SmartDateEncode(*xmas, from, to, 2026);
  EXPECT_EQ(from, QDate(2026, 12, 24));
  EXPECT_EQ(to, QDate(2027, 1, 2));
  std::unique_ptr<THolidayRecord> day(holiday(QStringLiteral("D"), QDate(2015, 7, 4)));
  // A one-off holiday keeps its own year and ignores the 2026 passed in. Both outputs still hold
  // the previous answer, so the end must be written even though the holiday has none.
  SmartDateEncode(*day, from, to, 2026);
  EXPECT_EQ(from, QDate(2015, 7, 4));
  EXPECT_EQ(to, from);
}

TEST(HolidayDays, TheListAnswersTheFirstEnabledHolidayNotIgnored) {
  THolidayList l;
  // Disabled, and first in the list on the same day as "May Day": if the search ignored the flag,
  // this one would be the answer.
  l.AddHolidayRecord(holiday(QStringLiteral("Off"), QDate(1900, 5, 1), QDate(), true, false));
  // AddHolidayRecord returns an index, which is turned into the record's pointer for the
  // comparisons below.
  THolidayRecord* may =
      l.HolidayRecords(l.AddHolidayRecord(holiday(QStringLiteral("May Day"), QDate(1900, 5, 1), QDate(), true)));
  THolidayRecord* week = l.HolidayRecords(
      l.AddHolidayRecord(holiday(QStringLiteral("Week"), QDate(2026, 4, 28), QDate(2026, 5, 3))));
  // Both "May Day" and "Week" cover May 1; the one added earlier wins.
  EXPECT_EQ(l.IsHolidayCoincides(QDate(2026, 5, 1), nullptr), may);
  // With "May Day" passed as the one to ignore, the search goes on to the next match. This is how
  // an edited holiday can be kept from clashing with itself.
  EXPECT_EQ(l.IsHolidayCoincides(QDate(2026, 5, 1), may), week);
  // "Week" includes its last day, May 3, and ends there.
  EXPECT_EQ(l.IsHolidayCoincides(QDate(2026, 5, 4), nullptr), nullptr);
  EXPECT_TRUE(l.IsDayHoliday(QDate(2026, 4, 30)));
  EXPECT_FALSE(l.IsDayHoliday(QDate(2026, 4, 27)));
  // While the list is read from the system it answers nothing.
  l.IsListBlocked = true;
  EXPECT_EQ(l.IsHolidayCoincides(QDate(2026, 5, 1), nullptr), nullptr);
}

// ---- the wire form -----------------------------------------------------------------------------

struct WireFields {
  // Day, month and year of the start, then of the end. Zeros in the end fields mean there is no
  // end date, and a zero year marks an annual holiday.
  int ds, ms, ys, de, me, ye;
};

TEST(HolidayWire, RecordsBecomeTheirWireFieldsAndBack) {
  struct Case {
    const char* what;
    // A bare pointer so that the table can be written as an initializer; the loop takes ownership
    // of each record.
    THolidayRecord* record;
    WireFields wire;
  } cases[] = {
      {"annual over New Year", holiday(QStringLiteral("Winter"), QDate(1900, 12, 24), QDate(1900, 1, 2), true),
       {24, 12, 0, 2, 1, 0}},
      {"one-off day", holiday(QStringLiteral("Fourth"), QDate(2015, 7, 4)), {4, 7, 2015, 0, 0, 0}},
      {"one-off range", holiday(QStringLiteral("Fair"), QDate(2026, 9, 28), QDate(2026, 10, 2)),
       {28, 9, 2026, 2, 10, 2026}},
      {"annual February 29", holiday(QStringLiteral("Leap"), QDate(2000, 2, 29), QDate(), true), {29, 2, 0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Owns the row's record from here on, so it is freed even when an assertion leaves the test
    // early.
    std::unique_ptr<THolidayRecord> r(c.record);
    r->HolidayID = DB_ID{0, 42};
    Holiday h;
    r->InitStructure(h);
    // Copies the packed fields into plain ints first, because the test macros take references,
    // which cannot safely bind to unaligned fields.
    const WireFields got{h.DayStart, h.MonthStart, h.YearStart, h.DayEnd, h.MonthEnd, h.YearEnd};
    // Comparing vectors checks all six fields at once and prints them side by side on a mismatch.
    EXPECT_EQ(std::vector<int>({got.ds, got.ms, got.ys, got.de, got.me, got.ye}),
              std::vector<int>({c.wire.ds, c.wire.ms, c.wire.ys, c.wire.de, c.wire.me, c.wire.ye}));
    EXPECT_EQ(h.Holiday_ID.dbID, 42);
    EXPECT_TRUE(h.Enabled);

    THolidayRecord back;
    ASSERT_TRUE(back.AssignFromStructure(h));
    // Freed before the name is compared below, which shows that the record read back holds its own
    // copy of the text.
    THolidayRecord::FreeStructure(h);
    const char* freed = h.Name;  // packed record: read the field by value
    EXPECT_EQ(freed, nullptr);
    EXPECT_EQ(back.Name, r->Name);
    EXPECT_EQ(back.IsRecurrent, r->IsRecurrent);
    EXPECT_EQ(back.IsDateTo, r->IsDateTo);
    EXPECT_TRUE(IsEqual(back.HolidayID, r->HolidayID));
    // Month and day are compared apart from the year, since the wire form of an annual holiday
    // carries none.
    EXPECT_EQ(back.DateFrom.month(), r->DateFrom.month());
    EXPECT_EQ(back.DateFrom.day(), r->DateFrom.day());
    if (!r->IsRecurrent) {
      EXPECT_EQ(back.DateFrom, r->DateFrom);
    }
    // Whatever year an annual holiday is read into, it covers the same days.
    for (QDate d(2027, 1, 1); d <= QDate(2028, 12, 31); d = d.addDays(1))
      ASSERT_EQ(back.IsDayWithinHoliday(d), r->IsDayWithinHoliday(d)) << d.toString(Qt::ISODate).toStdString();
  }
}

TEST(HolidayWire, NullIdsLongNamesAndImpossibleDates) {
  // The name is 40 characters long, more than the wire form takes.
  std::unique_ptr<THolidayRecord> r(holiday(QString(40, QLatin1Char('n')), QDate(2026, 1, 1)));
  Holiday h;
  r->InitStructure(h);
  EXPECT_EQ(h.Holiday_ID.dbID, -1);  // a new holiday stays null
  // Cut to 31 characters instead of being refused.
  EXPECT_EQ(std::string(h.Name), std::string(31, 'n'));
  // The structure owns the text that InitStructure gave it, so it has to be released after use.
  THolidayRecord::FreeStructure(h);

  // Zero-initialized, so the end date is absent and the start, February 30, is the one thing
  // wrong.
  Holiday bad{};
  bad.DayStart = 30;
  bad.MonthStart = 2;
  bad.YearStart = 2026;
  THolidayRecord untouched;
  untouched.Name = QStringLiteral("keep");
  EXPECT_FALSE(untouched.AssignFromStructure(bad));
  // A refused structure must leave the record as it was, so the date has to be checked before
  // anything is assigned.
  EXPECT_EQ(untouched.Name, QStringLiteral("keep"));
}

// ---- date formats ------------------------------------------------------------------------------

TEST(HolidayText, AnnualFormatsDropTheYear) {
  // The year may stand at either end, and the separator next to it goes too: "yyyy-MM-dd" becomes
  // "MM-dd", with no leading dash.
  const std::pair<const char*, const char*> annual[] = {
      {"M/d/yyyy", "M/d"}, {"dd.MM.yyyy", "dd.MM"}, {"yyyy-MM-dd", "MM-dd"}, {"d/M/yy", "d/M"}};
  for (const auto& [in, out] : annual) {
    SCOPED_TRACE(in);
    EXPECT_EQ(THolidayRecord::HolidayShortDateFormat(true, QLatin1String(in)), QLatin1String(out));
    // A one-off holiday needs its year, so its format comes back unchanged.
    EXPECT_EQ(THolidayRecord::HolidayShortDateFormat(false, QLatin1String(in)), QLatin1String(in));
  }
  std::unique_ptr<THolidayRecord> xmas(holiday(QStringLiteral("X"), QDate(1900, 12, 24), QDate(1900, 1, 2), true));
  // An annual range shows both ends without a year, in the order in which they are celebrated and
  // not by calendar position.
  EXPECT_EQ(xmas->GetFormattedText(QStringLiteral("M/d/yyyy")), QStringLiteral("12/24 - 1/2"));
  std::unique_ptr<THolidayRecord> day(holiday(QStringLiteral("D"), QDate(2015, 7, 4)));
  // Without an end date the text is one date, with no dash after it.
  EXPECT_EQ(day->GetFormattedText(QStringLiteral("dd.MM.yyyy")), QStringLiteral("04.07.2015"));
}

// ---- checks of an added or edited holiday ------------------------------------------------------

TEST(HolidayChecks, BadDatesAndDuplicateNamesAreRefusedWithTheirTexts) {
  // The list holds one holiday, against which the names of the candidates are checked.
  THolidayList l;
  THolidayRecord* newYear =
      l.HolidayRecords(l.AddHolidayRecord(holiday(QStringLiteral("New Year"), QDate(1900, 1, 1), QDate(), true)));
  // Each row is one attempt to save. Names are compared without case, and the message repeats the
  // candidate's spelling: "NEW YEAR" clashes with "New Year". A name of blanks counts as empty.
  struct Case {
    const char* what;
    THolidayRecord* candidate;
    // The record being edited, or null for an addition. It is left out of the name check,
    // otherwise no holiday could be saved under its present name.
    const THolidayRecord* edited;
    // The user's confirmation that the range is meant to run over New Year. Without it, an annual
    // range with reversed dates is refused as a likely slip.
    bool overYear;
    const char* error;  // null: accepted
  } cases[] = {
      {"one-off range ending before it starts", holiday(QStringLiteral("Fair"), QDate(2026, 10, 2), QDate(2026, 9, 28)),
       nullptr, false, "Date from can not be greater than date to."},
      {"annual range over New Year without the mark",
       holiday(QStringLiteral("Winter"), QDate(1900, 12, 24), QDate(1900, 1, 2), true),
       nullptr, false, "Date from can not be greater than date to or Over Year checkbox should be checked."},
      {"annual range over New Year with the mark",
       holiday(QStringLiteral("Winter"), QDate(1900, 12, 24), QDate(1900, 1, 2), true),
       nullptr, true, nullptr},
      {"name differing only in case", holiday(QStringLiteral("NEW YEAR"), QDate(2026, 3, 3)), nullptr, false,
       "Holiday with name \"NEW YEAR\" already exists."},
      {"the edited holiday keeping its name", holiday(QStringLiteral("New Year"), QDate(1900, 1, 1), QDate(), true),
       newYear, false, nullptr},
      {"an empty name", holiday(QStringLiteral("  "), QDate(2026, 3, 3)), nullptr, false, "The holiday needs a name."},
      {"no date", holiday(QStringLiteral("Undated"), QDate()), nullptr, false, "The holiday needs a valid date."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Validation does not hand the candidate to the list, so the test keeps ownership.
    std::unique_ptr<THolidayRecord> candidate(c.candidate);
    QString error;
    const THolidayRecord* coincides = nullptr;
    EXPECT_EQ(l.ValidateHoliday(*candidate, c.edited, c.overYear, error, &coincides), c.error == nullptr);
    // An accepted holiday must leave the text empty as well, so that a caller does not show a
    // stale message.
    EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QString());
  }
}

TEST(HolidayChecks, AnOverlapNamesTheOtherHolidayForTheQuestion) {
  THolidayList l;
  THolidayRecord* newYear =
      l.HolidayRecords(l.AddHolidayRecord(holiday(QStringLiteral("New Year"), QDate(1900, 1, 1), QDate(), true)));
  const int y = QDate::currentDate().year();
  // December 30 to January 3 of every year, which takes in the January 1 of "New Year".
  std::unique_ptr<THolidayRecord> winter(holiday(QStringLiteral("Winter"), QDate(y, 12, 30), QDate(y, 1, 3), true));
  QString error;
  const THolidayRecord* coincides = nullptr;
  // An overlap is no error: the call succeeds and hands back the other holiday, leaving the
  // decision to the caller. The over-year argument must be true here, or the dates would be
  // refused first.
  ASSERT_TRUE(l.ValidateHoliday(*winter, nullptr, true, error, &coincides));
  EXPECT_EQ(coincides, newYear);
  // Editing New Year itself does not meet itself.
  std::unique_ptr<THolidayRecord> moved(holiday(QStringLiteral("New Year"), QDate(1900, 1, 2), QDate(), true));
  ASSERT_TRUE(l.ValidateHoliday(*moved, newYear, false, error, &coincides));
  // The variable still pointed at "New Year" from the call before, so null here shows that each
  // validation resets it.
  EXPECT_EQ(coincides, nullptr);
}

TEST(HolidayList, FillsAComboWithNamesAndRecords) {
  THolidayList l;
  l.AddHolidayRecord(holiday(QStringLiteral("A"), QDate(2026, 1, 5)));
  l.AddHolidayRecord(holiday(QStringLiteral("B"), QDate(2026, 1, 6)));
  l.AddHolidayRecord(holiday(QStringLiteral("ignored"), QDate(2026, 1, 7)));
  // Removes the third record, so the combo box must show the two that are left.
  l.Delete(2);
  QComboBox combo;
  // An old entry that has to disappear: filling replaces the items and does not append to them.
  combo.addItem(QStringLiteral("stale"));
  l.FillComboBox(&combo);
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(1), QStringLiteral("B"));
  // Each item carries its record as a void pointer, which is why it is read back as that type. The
  // pointer is the list's own, so the box has to be refilled when records are deleted.
  EXPECT_EQ(combo.itemData(1).value<void*>(), static_cast<void*>(l.HolidayRecords(1)));
  // Neither record has been given an id yet, so the search finds nothing and returns null.
  EXPECT_EQ(l.GetHolidayByID(DB_ID{0, 9}), nullptr);
  l.HolidayRecords(0)->HolidayID = DB_ID{0, 9};
  EXPECT_EQ(l.GetHolidayByID(DB_ID{0, 9}), l.HolidayRecords(0));
}

// ---- auto-attendant project paths --------------------------------------------------------------

TEST(AAProjectPaths, NamesAndFoldersOfProjects) {
  // Folder and file share the project's name, and the result has neither the path nor the
  // extension.
  EXPECT_EQ(TAAProjectList::GetProjectNameFromPath(QStringLiteral("AutoAttendant/Main/Main.vxml")),
            QStringLiteral("Main"));
  // The flag chooses the root folder: true for a user project, false for a system one. Below the
  // root, both use the pattern name/name.vxml.
  EXPECT_EQ(TAAProjectList::GetFullProjectPath(QStringLiteral("Main"), true),
            QStringLiteral("AutoAttendant/Main/Main.vxml"));
  EXPECT_EQ(TAAProjectList::GetFullProjectPath(QStringLiteral("Demo"), false),
            QStringLiteral("AutoAttendantSystem/Demo/Demo.vxml"));
  // The project's folder without the file, and without a slash at the end.
  EXPECT_EQ(GetRelativePath(QStringLiteral("Demo"), false), QStringLiteral("AutoAttendantSystem/Demo"));
  TAAProjectList empty;
  // A project not in the list counts as a user project.
  EXPECT_TRUE(empty.IsProjectUser(QStringLiteral("AutoAttendantSystem/Demo/Demo.vxml")));
  // An unknown project gives -1, and the next check shows that asking whether it is advanced is
  // also allowed and answers no.
  EXPECT_EQ(empty.IndexOfProject(QStringLiteral("Demo")), -1);
  EXPECT_FALSE(empty.GetIsProjectAdvanced(QStringLiteral("Demo")));
}

// ---- custom properties linked to users ---------------------------------------------------------

class CustomProps : public ::testing::Test {
 protected:
  void SetUp() override {
    props.Add(DB_ID{0, 1}, QStringLiteral("Floor"));
    props.Add(DB_ID{0, 2}, QStringLiteral("Desk"));
    props.Add(DB_ID{0, 3}, QStringLiteral("Badge"));
    // From here on the two lists work together: adding or deleting a property also changes the
    // value row of each user.
    users.SetLinkedCustomProps(&props);
    for (int i = 0; i < 3; ++i) {
      auto* u = new TVelmUser(&users);
      u->UserId = DB_ID{0, 100 + i};
      // The text records where a value began: "u1v2" is user 1, property 2. After a deletion it
      // shows which value moved where.
      for (int k = 0; k < 3; ++k) u->SetCustomField(k, QStringLiteral("u%1v%2").arg(i).arg(k));
      users.Add(u);
    }
  }
  // Undone while both lists still exist, so that neither is left with a link to the other as the
  // members are destroyed.
  void TearDown() override { users.SetLinkedCustomProps(nullptr); }
  TVelmCustomProperties props;
  TVelmUserList users;
};

TEST_F(CustomProps, AddingGivesEveryUserAnEmptyValueAtTheEnd) {
  // A 40-character name, to check the limit along with the addition.
  TVelmCustomProperty* p = props.AddProperty(QString(40, QLatin1Char('x')), false);
  EXPECT_TRUE(p->IdIsFake());
  EXPECT_EQ(p->InternalObjectState(), iosInitial);
  // Property names are cut to 31 characters.
  EXPECT_EQ(p->PropertyName().size(), 31);
  for (int i = 0; i < users.Count(); ++i) {
    // Three values from SetUp plus the new one. Values belong to properties by position, so each
    // user must gain a slot or the two would fall out of step.
    ASSERT_EQ(users.VelmUsers(i)->CustomFieldCount(), 4);
    EXPECT_EQ(users.VelmUsers(i)->CustomField(3), QString());
    // The last of the older values is still at its place, so the new slot was not inserted before
    // it.
    EXPECT_EQ(users.VelmUsers(i)->CustomField(2), QStringLiteral("u%1v2").arg(i));
  }
}

TEST_F(CustomProps, DeletingMovesTheLaterValuesDown) {
  // Index 1 is "Desk", the middle one, so there is a value before the gap and one after it.
  props.DeleteProperty(1, false);
  ASSERT_EQ(props.Count(), 2);
  EXPECT_EQ(props.CustomPropNames(1), QStringLiteral("Badge"));
  for (int i = 0; i < users.Count(); ++i) {
    ASSERT_EQ(users.VelmUsers(i)->CustomFieldCount(), 2);
    // "Badge" moved from index 2 to 1, and its value moved with it: for user 0 that is "u0v2". Had
    // the values stayed, "Badge" would now show the old "Desk" entry.
    EXPECT_EQ(users.VelmUsers(i)->CustomField(1), QStringLiteral("u%1v2").arg(i));
    // The lookup by name goes through the linked property list, so it has to agree with the
    // shifted positions.
    EXPECT_EQ(users.VelmUsers(i)->CustomFieldByName(QStringLiteral("Badge")), QStringLiteral("u%1v2").arg(i));
  }
}

TEST_F(CustomProps, LookupsAndClones) {
  // Differs from the first property in case alone, and is stored as a fourth entry at index 3.
  props.Add(DB_ID{0, 4}, QStringLiteral("floor"));
  EXPECT_EQ(props.IndexByName(QStringLiteral("floor")), 3);  // names compare exactly
  EXPECT_EQ(props.IndexByName(QStringLiteral("Floor")), 0);
  // Ids start at 1 and indexes at 0, so id 3 is found at index 2.
  EXPECT_EQ(props.IndexById(DB_ID{0, 3}), 2);
  EXPECT_EQ(props.GetCustomPropById(DB_ID{0, 7}), nullptr);
  // Positions outside the list give null for the object and an empty string for the name.
  EXPECT_EQ(props.CustomPropObjects(9), nullptr);
  EXPECT_EQ(props.CustomPropNames(-1), QString());
  EXPECT_EQ(props.GetCustomPropByName(QStringLiteral("Desk"))->ObjectId().dbID, 2);

  // The state and the order number are both changed, because cloning treats them differently.
  props.CustomPropObjects(1)->SetInternalObjectState(iosModified);
  props.CustomPropObjects(1)->OrderNum = 5;
  TVelmCustomProperties copy;
  // An entry that must be gone afterwards: the copy ends with four properties and not five.
  copy.Add(DB_ID{0, 99}, QStringLiteral("stale"));
  props.Clone(copy);
  ASSERT_EQ(copy.Count(), 4);
  // The clone starts out unchanged even though its source is marked modified, so edits made in the
  // copy can be told from older ones.
  EXPECT_EQ(copy.CustomPropObjects(1)->InternalObjectState(), iosInitial);
  // The order number is part of the property's data and is kept.
  EXPECT_EQ(copy.CustomPropObjects(1)->OrderNum, 5);
  EXPECT_EQ(copy.CustomPropObjects(1)->PropertyName(), QStringLiteral("Desk"));
  // The copy has no link to the users, so adding or deleting properties in it leaves their values
  // alone.
  EXPECT_EQ(copy.LinkedUsers(), nullptr);
}

}  // namespace
