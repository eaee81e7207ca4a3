// The schedule text (token codec, version 2 written and read, version 1 read), time segments
// and the overlap warnings.
#include "SchedulerDef.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>
#include <functional>

using namespace RulesReader;

namespace {

// Gives the text as UTF-8 in a std::string, which GoogleTest prints readably when a comparison
// fails.
std::string text(const TUIScheduleRecord& r) {
  TRulesWriter w;
  r.WriteToStringStream(w);
  return w.Stream().toStdString();
}

// Without h the holidays are not looked up and an id is kept as it stands in the text, which the
// round trips below depend on.
TUIScheduleRecord read2(const char* t, const TScheduleHolidays* h = nullptr) {
  TUIScheduleRecord r;
  TRulesReader reader(QString::fromUtf8(t));
  r.ReadFromStringStream_Ver2(reader, h);
  return r;
}

// An empty result means that the text was read without this exception.
QString readError(const char* t) {
  try {
    read2(t);
  } catch (const ERulesReaderException& e) {
    return e.Message;
  }
  return {};
}

// The lambdas capture their vectors by value because they are called after this function has
// returned. Covers ignores the id: the given days count for whichever holiday is asked about, and
// with no days given nothing is covered.
TScheduleHolidays knownHolidays(std::vector<DB_ID> ids, std::vector<QDate> days = {}) {
  TScheduleHolidays h;
  h.Exists = [ids](const DB_ID& id) {
    for (const DB_ID& i : ids)
      if (SameId(i, id)) return true;
    return false;
  };
  h.Covers = [days](const DB_ID&, const QDate& d) { return std::find(days.begin(), days.end(), d) != days.end(); };
  return h;
}

}  // namespace

TEST(ScheduleText, GoldenVersion2Texts) {
  // setup changes a default record, so each case states only what differs from the defaults.
  struct Case {
    std::function<void(TUIScheduleRecord&)> setup;
    const char* expected;
  };
  const Case cases[] = {
      {[](TUIScheduleRecord& r) {
         r.Name = QStringLiteral("Office");
         r.DaysOfWeek = 62;
         r.TimeFrom = QTime(8, 0);
         r.TimeTo = QTime(17, 30);
       },
       "(Version 2 )(Name \"Office\" )(DaysOfWeek 62 )(TimeFrame 8:0 17:30 )"},
      {[](TUIScheduleRecord& r) {
         r.Name = QStringLiteral("Xmas");
         r.DateType = dtDateFrame;
         // Only month and day are written; 2000 just fills the year and, being a leap year, has
         // room for 2/29. The end may lie before the start, which means a range over New Year.
         r.DateFrom = QDate(2000, 12, 24);
         r.DateTo = QDate(2000, 1, 2);
       },
       "(Version 2 )(Name \"Xmas\" )(DateFrame 12/24 1/2 )"},
      {[](TUIScheduleRecord& r) {
         r.DateType = dtFromDate;
         r.DateFrom = QDate(2000, 7, 4);
         r.TimeFrom = QTime(8, 5);
         // Midnight as the end is still written because the start is not midnight. With both at
         // 0:00, as in the cases around it, the record counts as all day and the TimeFrame section
         // is left out.
         r.TimeTo = QTime(0, 0);
       },
       "(Version 2 )(Name \"\" )(DateOn 7/4 )(TimeFrame 8:5 0:0 )"},
      {[](TUIScheduleRecord& r) { r.DateType = dtHolidays; }, "(Version 2 )(Name \"\" )(Holidays )"},
      {[](TUIScheduleRecord& r) {
         r.DateType = dtHolidays;
         // Both halves go into one 64-bit number, the first as the upper 32 bits: 1 * 4294967296 +
         // 5 = 4294967301.
         r.HolidayID = DB_ID{1, 5};
       },
       "(Version 2 )(Name \"\" )(Holidays 4294967301 )"},
      // A double quote cannot be carried: it would cut the name and swallow the rest.
      {[](TUIScheduleRecord& r) { r.Name = QStringLiteral("Say \"hi\""); }, "(Version 2 )(Name \"Say 'hi'\" )(DaysOfWeek 0 )"},
  };
  for (const Case& c : cases) {
    TUIScheduleRecord r;
    c.setup(r);
    EXPECT_EQ(text(r), c.expected);
    // And back.
    const TUIScheduleRecord back = read2(c.expected, nullptr);
    // Compares texts and not records, as the quoted name is changed by the first writing and only
    // the text is stable from then on.
    EXPECT_EQ(text(back), c.expected);
  }
}

TEST(ScheduleText, ReadsVersion2Leniently) {
  // Section names are accepted in lower case, and a text without TimeFrame gives an all-day
  // record.
  TUIScheduleRecord r = read2("(version 2 )(name \"A\" )(daysofweek 1 )");
  EXPECT_EQ(r.DaysOfWeek, WeekDayBit(Sunday));
  EXPECT_TRUE(r.IsAllDay());

  // 255 is 0xFF and is cut to the seven weekday bits, 0x7F. A time without a colon is split into
  // hours and minutes, so 1730 is 17:30. The end may be earlier than the start.
  r = read2("(Version 2 )(Name \"B\" )(DaysOfWeek 255 )(TimeFrame 1730 7:45 )");
  EXPECT_EQ(r.DaysOfWeek, 0x7F);  // higher bits ignored
  EXPECT_EQ(r.TimeFrom, QTime(17, 30));
  EXPECT_EQ(r.TimeTo, QTime(7, 45));

  // A section with an unknown name in the place of the days is no error; it yields a weekday
  // schedule with no day set.
  r = read2("(Version 2 )(Name \"C\" )(Weekends 3 )");
  EXPECT_EQ(r.DateType, dtDaysOfWeek);
  EXPECT_EQ(r.DaysOfWeek, 0);

  // February 30 exists in no year, so today's date takes its place; 2/29 is kept because the date
  // is built in the year 2000.
  r = read2("(Version 2 )(Name \"D\" )(DateOn 2/30 )");
  EXPECT_EQ(r.DateFrom, QDate::currentDate());
  r = read2("(Version 2 )(Name \"D\" )(DateOn 2/29 )");
  EXPECT_EQ(r.DateFrom, QDate(2000, 2, 29));

  // An unknown holiday becomes "any holiday".
  const TScheduleHolidays h = knownHolidays({DB_ID{0, 7}});
  EXPECT_TRUE(SameId(read2("(Version 2 )(Name \"\" )(Holidays 7 )", &h).HolidayID, DB_ID{0, 7}));
  EXPECT_TRUE(IsNullId(read2("(Version 2 )(Name \"\" )(Holidays 8 )", &h).HolidayID));
}

TEST(ScheduleText, SyntaxErrors) {
  EXPECT_EQ(readError("(Version 3 )(Name \"A\" )(DaysOfWeek 1 )"), QStringLiteral("Invalid scheduler version 3, expected 2"));
  // The sections are expected in a fixed order, and the message names the one that was due, not
  // what was found instead.
  EXPECT_EQ(readError("(Version 2 ) Name"), QStringLiteral("Could not find section Name"));
  EXPECT_EQ(readError("(Version 2 )(Title \"A\" )"), QStringLiteral("Could not find section Name"));
  EXPECT_EQ(readError("(Version 2 )(Name \"A )"), QStringLiteral("'\"' was expected"));
  EXPECT_EQ(readError(""), QStringLiteral("Could not find section Version"));
  // After the days only TimeFrame may follow, so trailing text is reported as that section
  // missing.
  EXPECT_EQ(readError("(Version 2 )(Name \"A\" )(DaysOfWeek 1 ) junk"), QStringLiteral("Could not find section TimeFrame"));
  // Here the structure is right but a value is no number, which raises a conversion error in place
  // of the reader's message.
  EXPECT_THROW(read2("(Version 2 )(Name \"A\" )(Holidays x1 )"), ERulesConvertError);
  EXPECT_THROW(read2("(Version 2 )(Name \"A\" )(DateOn x/1 )"), ERulesConvertError);
}

TEST(ScheduleText, TokenReader) {
  TRulesReader r(QStringLiteral("13/1/2020 7/4/2015 -1 true x 8:5"));
  // 13 cannot be a month, so it is taken as a plain count of seconds since 1970 and the reader
  // stops at the slash. Skip passes each slash, and 1 and 2020 are then read as integers.
  EXPECT_EQ(r.ReadDate(), QDateTime::fromSecsSinceEpoch(13, Qt::UTC));
  r.Skip(1);  // the rest of the word after the slash is read as the next values
  r.ReadInteger();
  r.Skip(1);
  r.ReadInteger();
  // The month comes first: 7/4/2015 is 4 July.
  EXPECT_EQ(r.ReadDate().date(), QDate(2015, 7, 4));
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_TRUE(r.ReadBoolean());
  // The failed word is consumed all the same, since the next read finds 8:5 and not x.
  EXPECT_THROW(r.ReadBoolean(), ERulesConvertError);
  EXPECT_EQ(r.ReadTime(), RulesTime(8, 5));
  EXPECT_TRUE(r.IsEndOfStream());
  EXPECT_EQ(r.CurChar(), QChar(0));

  TRulesReader list(QStringLiteral(" (1 2 ) x"));
  list.ReadListBegin();
  EXPECT_EQ(list.ReadInteger(), 1);
  EXPECT_FALSE(list.IsEndOfList());
  EXPECT_EQ(list.ReadInteger(), 2);
  EXPECT_TRUE(list.IsEndOfList());
  list.ReadListEnd();
  // What remains is x, which opens no list.
  EXPECT_THROW(list.ReadListBegin(), ERulesReaderException);

  TRulesWriter w;
  w.WriteDB_ID(DB_ID{1, 5});
  // The upper half 0 and the signed -1 add up to -1. Read back as 64 bits that is all ones, so the
  // upper half returns as 0xFFFFFFFF and not as 0.
  w.WriteDB_ID(DB_ID{0, -1});  // the database id counts signed
  w.WriteBoolean(true);
  w.WriteDate(QDate(2015, 7, 4));
  EXPECT_EQ(w.Stream(), QStringLiteral("4294967301 -1 -1 7/4/2015 "));
  TRulesReader back(w.Stream());
  EXPECT_TRUE(SameId(back.ReadDB_ID(), DB_ID{1, 5}));
  EXPECT_TRUE(SameId(back.ReadDB_ID(), DB_ID{0xFFFFFFFFu, -1}));
}

TEST(ScheduleText, Version1ObjectText) {
  // The older object text. Inside a string a doubled apostrophe stands for one, #220 is the
  // character with code 220 (Ü), and a plus sign continues the string on the next line. Wednsday
  // is spelled so in the text itself, and the reader has to take it that way.
  const QString v1 = QStringLiteral(
      "object TUIScheduleRecord\r\n"
      "  PServiceBoxID = 0\r\n"
      "  PServicedbID = 12\r\n"
      "  PScriptBoxID = 0\r\n"
      "  PScriptdbID = 40\r\n"
      "  POrder = 3\r\n"
      "  PEnabled = True\r\n"
      "  PUser = False\r\n"
      "  PDateType = dtDaysOfWeek\r\n"
      "  PDaysOfWeek = [Monday, Wednsday, Friday]\r\n"
      "  PTimeFrom = 0.354166666666666700\r\n"
      "  PTimeTo = 0.750000000000000000\r\n"
      "  PName = 'Bob''s '#220'ffice' +\r\n"
      "    ' hours'\r\n"
      "  PWorkflow = 'Main'\r\n"
      "  PHolidayBoxID = 0\r\n"
      "  PHolidaydbID = -1\r\n"
      "  PIsAdvancedAA = True\r\n"
      "end\r\n");
  TUIScheduleRecord r;
  r.ReadFromStringStream_Ver1(v1);
  EXPECT_EQ(r.Name, QStringLiteral("Bob's Üffice hours"));
  EXPECT_EQ(r.AAName, QStringLiteral("Main"));
  EXPECT_EQ(r.DaysOfWeek, WeekDayBit(Monday) | WeekDayBit(Wednsday) | WeekDayBit(Friday));
  // Times are stored as fractions of a day: 0.354166... * 24 = 8.5 hours, and 0.75 * 24 = 18
  // hours.
  EXPECT_EQ(r.TimeFrom, QTime(8, 30));
  EXPECT_EQ(r.TimeTo, QTime(18, 0));
  EXPECT_EQ(r.Order, 3);
  EXPECT_TRUE(r.Enabled);
  EXPECT_TRUE(r.IsAdvancedAA);
  EXPECT_TRUE(SameId(r.ServiceID, DB_ID{0, 12}));
  // Saved again, it is a version 2 text.
  EXPECT_EQ(text(r), "(Version 2 )(Name \"Bob's \xC3\x9C" "ffice hours\" )(DaysOfWeek 42 )(TimeFrame 8:30 18:0 )");

  // Dates and the writer of the same form.
  TUIScheduleRecord d;
  d.DateType = dtDateFrame;
  d.DateFrom = QDate(2000, 12, 24);
  // Unlike version 2, this form carries the year, so 2001 has to come back as well. The apostrophe
  // in the name tests that the writer doubles it.
  d.DateTo = QDate(2001, 1, 2);
  d.Name = QStringLiteral("it's");
  TUIScheduleRecord back;
  back.ReadFromStringStream_Ver1(d.WriteVer1Text());
  EXPECT_EQ(back.DateType, dtDateFrame);
  EXPECT_EQ(back.DateFrom, d.DateFrom);
  EXPECT_EQ(back.DateTo, d.DateTo);
  EXPECT_EQ(back.Name, d.Name);
}

TEST(ScheduleText, Version1ReaderIsStrict) {
  // Covers a missing or foreign object, an unclosed string, unknown names and values, and content
  // after or inside the object. 99999999999 is past the 32-bit limit of 2147483647, and 1e300 is
  // far outside any calendar date.
  const char* const bad[] = {
      "",
      "object TForm\nend\n",
      "object TUIScheduleRecord\n  PName = 'x'\n",                       // no end
      "object TUIScheduleRecord\n  Caption = 'x'\nend\n",                // unknown property
      "object TUIScheduleRecord\n  PDateType = dtWhenever\nend\n",
      "object TUIScheduleRecord\n  PDaysOfWeek = [Funday]\nend\n",
      "object TUIScheduleRecord\n  POrder = 99999999999\nend\n",
      "object TUIScheduleRecord\n  PName = 'open\nend\n",
      "object TUIScheduleRecord\n  PName = 'a' +\n",
      "object TUIScheduleRecord\n  PEnabled = Maybe\nend\n",
      "object TUIScheduleRecord\n  PDateFrom = 1e300\nend\n",
      "object TUIScheduleRecord\nend\nobject TUIScheduleRecord\nend\n",
      "object TUIScheduleRecord\n  object Inner: TUIScheduleRecord\n  end\nend\n",
  };
  for (const char* t : bad) {
    // A new record for each text, so that nothing read before a failure carries over into the
    // next.
    TUIScheduleRecord r;
    EXPECT_THROW(r.ReadFromStringStream_Ver1(QString::fromUtf8(t)), ERulesConvertError) << t;
  }
  TUIScheduleRecord named;
  // An instance name before the class is accepted, Tag is tolerated where Caption above is not,
  // and the last line needs no line break.
  named.ReadFromStringStream_Ver1(QStringLiteral("object Rec1: TUIScheduleRecord\n  Tag = 0\nend"));
  EXPECT_FALSE(named.Enabled);  // missing booleans are false in the streamed form
}

TEST(ScheduleText, TimeSegments) {
  // Segments count in minutes since midnight; the tests give whole hours.
  auto seg = [](int fromH, int toH) { return TTimeSegment{fromH * 60, toH * 60}; };
  TTimeSegmentList l;
  EXPECT_EQ(l.AddNewSegment(seg(8, 12)), tcNoCollision);
  // 9 to 10 lies within 8 to 12, so it is reported and the list stays as it was.
  EXPECT_EQ(l.AddNewSegment(seg(9, 10)), tcCompletelyOverlapped);
  EXPECT_EQ(l.Count(), 1);
  // 11 to 13 sticks out by an hour: the stored segment grows to 8 to 13, ending at minute 780, and
  // no second one is added.
  EXPECT_EQ(l.AddNewSegment(seg(11, 13)), tcPartiallyOverlapped);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Segments()[0].TimeTo, 13 * 60);
  EXPECT_EQ(l.AddNewSegment(seg(20, 21)), tcNoCollision);
  EXPECT_EQ(l.AddNewSegment(seg(1, 2)), tcNoCollision);
  EXPECT_EQ(l.Count(), 3);
  // Touching counts; a segment over two others merges all three.
  EXPECT_EQ(l.AddNewSegment(seg(2, 20)), tcPartiallyOverlapped);
  ASSERT_EQ(l.Count(), 1);
  // The segment 2 to 20 touches 1 to 2 at its start and 20 to 21 at its end, which leaves a single
  // one from minute 60 to 1260.
  EXPECT_EQ(l.Segments()[0].TimeFrom, 60);
  EXPECT_EQ(l.Segments()[0].TimeTo, 21 * 60);
  // An identical segment counts as completely overlapped.
  EXPECT_EQ(l.AddNewSegment(seg(1, 21)), tcCompletelyOverlapped);
}

TEST(ScheduleText, OverlapWarnings) {
  // A fixed day keeps the result independent of the clock.
  const QDate today(2026, 3, 2);
  TUIScheduleList list;
  // The list owns the records. The returned pointers stay usable after Take and Insert below,
  // since only the owning pointer moves and not the record.
  auto add = [&](TDateType t, TScheduleDays days, QTime from, QTime to) {
    auto r = std::make_unique<TUIScheduleRecord>();
    r->DateType = t;
    r->DaysOfWeek = days;
    r->TimeFrom = from;
    r->TimeTo = to;
    return list.Add(std::move(r));
  };
  // Earlier entries have priority, and a record is warned about when the ones before it leave it
  // no free time. twin repeats office, and morning lies within its Monday, so both are covered.
  TUIScheduleRecord* office = add(dtDaysOfWeek, 62, QTime(8, 0), QTime(17, 0));
  TUIScheduleRecord* twin = add(dtDaysOfWeek, 62, QTime(8, 0), QTime(17, 0));
  TUIScheduleRecord* morning = add(dtDaysOfWeek, WeekDayBit(Monday), QTime(9, 0), QTime(10, 0));
  // From 7:00 to 8:00 nothing earlier applies, so this one still has an effect.
  TUIScheduleRecord* longer = add(dtDaysOfWeek, 62, QTime(7, 0), QTime(17, 0));
  // 0:00 to 0:00 means the whole day. Nights and weekends are still free for it, but each record
  // after it finds all seven days taken.
  TUIScheduleRecord* allDay = add(dtDaysOfWeek, 0x7F, QTime(0, 0), QTime(0, 0));
  TUIScheduleRecord* xmas = add(dtDateFrame, 0, QTime(0, 0), QTime(0, 0));
  xmas->DateFrom = QDate(2000, 12, 24);
  xmas->DateTo = QDate(2000, 1, 2);
  TUIScheduleRecord* gone = add(dtHolidays, 0, QTime(0, 0), QTime(0, 0));
  gone->HolidayID = DB_ID{0, 99};
  TUIScheduleRecord* holiday = add(dtHolidays, 0, QTime(0, 0), QTime(0, 0));
  // Knows holiday 1 but not 99, and makes 25 December 2026 a holiday, a day that allDay already
  // fills.
  const TScheduleHolidays h = knownHolidays({DB_ID{0, 1}}, {QDate(2026, 12, 25)});
  AA_CheckForWarnings(list, h, today);
  EXPECT_FALSE(office->FHasWarnings);
  EXPECT_TRUE(twin->FHasWarnings);
  EXPECT_TRUE(morning->FHasWarnings);
  EXPECT_FALSE(longer->FHasWarnings);
  EXPECT_FALSE(allDay->FHasWarnings);
  EXPECT_TRUE(xmas->FHasWarnings);
  EXPECT_FALSE(gone->FHasWarnings);  // its holiday is no longer in the list
  EXPECT_TRUE(holiday->FHasWarnings);

  // Moving the twin up moves the warning to the other one.
  list.Insert(0, list.Take(1));
  AA_CheckForWarnings(list, h, today);
  EXPECT_FALSE(twin->FHasWarnings);
  EXPECT_TRUE(office->FHasWarnings);
}

TEST(ScheduleText, ListAccess) {
  TUIScheduleList l;
  EXPECT_EQ(l.Records(0), nullptr);
  // Writing past the end lengthens the list: place 2 makes it three long, and places 0 and 1 stay
  // empty. Reading an empty place or an index outside the list gives null.
  l.SetRecord(2, std::make_unique<TUIScheduleRecord>());
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Records(0), nullptr);
  EXPECT_NE(l.Records(2), nullptr);
  EXPECT_EQ(l.Records(3), nullptr);
  EXPECT_EQ(l.Records(-1), nullptr);
  EXPECT_TRUE(TUIScheduleRecord::IsNameValid(QStringLiteral("Office")));
  // Refused because the text form cannot carry a double quote.
  EXPECT_FALSE(TUIScheduleRecord::IsNameValid(QStringLiteral("Say \"hi\"")));
  EXPECT_FALSE(TUIScheduleRecord::IsNameValid(QString(32, QLatin1Char('a'))));
}

TEST(ScheduleText, CalendarAreasOfAWeek) {
  // Width of a day column and height of an hour in pixels; column 0 is Sunday.
  constexpr int cw = 100, ch = 20;
  const QDate week(2026, 3, 1);  // a Sunday
  TUIScheduleRecord office;
  office.DaysOfWeek = 62;
  office.TimeFrom = QTime(8, 0);
  office.TimeTo = QTime(17, 30);
  office.CalcRects(week, cw, ch, nullptr);
  // Neighbouring days are joined into one area: Monday to Friday spans x 100 to 599, as QRect's
  // right edge is the last pixel inside.
  ASSERT_EQ(office.FRects.size(), 1u);
  EXPECT_EQ(office.FRects[0].left(), 1 * cw);
  EXPECT_EQ(office.FRects[0].right(), 6 * cw - 1);
  // x 150 falls in Monday's column and y 200 / 20 is 10:00, inside 8:00 to 17:30.
  EXPECT_TRUE(office.HitTest(150, 200));
  EXPECT_FALSE(office.HitTest(50, 200));   // Sunday
  EXPECT_FALSE(office.HitTest(150, 100));  // 05:00

  TUIScheduleRecord mwf;
  mwf.DaysOfWeek = WeekDayBit(Monday) | WeekDayBit(Wednsday) | WeekDayBit(Friday);
  mwf.CalcRects(week, cw, ch, nullptr);
  // No two of these days are adjacent, so nothing is joined.
  EXPECT_EQ(mwf.FRects.size(), 3u);

  // Saturday night into Sunday: the Saturday column now, the Sunday column next week.
  TUIScheduleRecord night;
  night.DaysOfWeek = WeekDayBit(Saturday);
  night.TimeFrom = QTime(22, 0);
  night.TimeTo = QTime(2, 0);
  night.CalcRects(week, cw, ch, nullptr);
  ASSERT_EQ(night.FRects.size(), 2u);  // every week also carries the night of the Saturday before
  EXPECT_EQ(night.FRects[0].left(), 6 * cw);
  // The division is in integers, 20 / 60 = 0, so the area starts at 22 * 20 = 440.
  EXPECT_EQ(night.FRects[0].top(), 22 * ch + ch / 60);
  night.DaysOfWeek = WeekDayBit(Friday);
  night.CalcRects(week, cw, ch, nullptr);
  ASSERT_EQ(night.FRects.size(), 2u);  // Friday night goes on into the Saturday column
  EXPECT_EQ(night.FRects[1].left(), 6 * cw);
  night.DaysOfWeek = WeekDayBit(Saturday);
  night.CalcRects(week.addDays(7), cw, ch, nullptr);
  ASSERT_EQ(night.FRects.size(), 2u);
  // Column 0 from the top: the hours from midnight to 2:00 on Sunday.
  EXPECT_EQ(night.FRects.back().left(), 0);
  EXPECT_EQ(night.FRects.back().top(), 0);

  // A range over New Year, shown in the week of 1 January up to 1/2.
  TUIScheduleRecord xmas;
  xmas.DateType = dtDateFrame;
  xmas.DateFrom = QDate(2000, 12, 30);
  xmas.DateTo = QDate(2000, 1, 2);
  // The week starts on Sunday 27 December 2026, so the 30th is column 3 and 2 January 2027 is
  // column 6. The year change does not split the area.
  xmas.CalcRects(QDate(2026, 12, 27), cw, ch, nullptr);
  ASSERT_EQ(xmas.FRects.size(), 1u);
  EXPECT_EQ(xmas.FRects[0].left(), 3 * cw);
  EXPECT_EQ(xmas.FRects[0].right(), 7 * cw - 1);

  // Border dragging in quarter hours.
  int border = -1;
  // One pixel below the top edge still counts as the border; 0 is the start and 1 the end.
  ASSERT_TRUE(office.BorderTest(150, office.FRects[0].top() + 1, border));
  EXPECT_EQ(border, 0);
  EXPECT_TRUE(office.ExtendTimeBorderTo(int(3.5 * ch), ch, 0));
  EXPECT_EQ(office.TimeFrom, QTime(3, 30));
  // 3.9 * 20 is y 78, which is 234 minutes or 3:54, and is rounded down to the quarter hour 3:45.
  EXPECT_TRUE(office.ExtendTimeBorderTo(int(3.9 * ch), ch, 0));
  EXPECT_EQ(office.TimeFrom, QTime(3, 45));
  // A refused move leaves the time alone: 18:00 would put the start behind the end at 17:30, and
  // -1 lies above the calendar.
  EXPECT_FALSE(office.ExtendTimeBorderTo(int(18 * ch), ch, 0));  // past the end
  EXPECT_FALSE(office.ExtendTimeBorderTo(-1, ch, 1));
  // The bottom of the day, 24:00, is stored as 0:00, since QTime has no 24:00.
  EXPECT_TRUE(office.ExtendTimeBorderTo(24 * ch, ch, 1));
  EXPECT_EQ(office.TimeTo, QTime(0, 0));

  QDate d;
  // False reports that the day does not exist in that year, but d is set all the same, to the day
  // after 28 February. 2028 is a leap year and keeps the date.
  EXPECT_FALSE(SafeRecodeYear(d, 2027, QDate(2000, 2, 29)));
  EXPECT_EQ(d, QDate(2027, 3, 1));
  EXPECT_TRUE(SafeRecodeYear(d, 2028, QDate(2000, 2, 29)));
}

// February 29 in years without it: a range starting then starts on 1 March, a single date has no
// day; so the 28th stays free for a schedule of lower priority.
TEST(ScheduleText, OverlapWarningsOfAFebruary29InYearsWithoutIt) {
  const QDate today(2029, 1, 1);  // 2029 and 2030 have no February 29
  // The dates describe the upper schedule; below it stands one for 28 February, and warned says
  // whether that one is fully covered.
  struct Case {
    TDateType type;
    QDate from, to;
    bool warned;  // the 28th below it
  } const cases[] = {
      {dtDateFrame, QDate(2000, 2, 29), QDate(2000, 3, 5), false},
      {dtFromDate, QDate(2000, 2, 29), QDate(), false},
      {dtDateFrame, QDate(2000, 2, 27), QDate(2000, 2, 29), true},  // it ends on the 28th
  };
  for (const Case& c : cases) {
    TUIScheduleList list;
    auto first = std::make_unique<TUIScheduleRecord>();
    first->DateType = c.type;
    first->DateFrom = c.from;
    // A single date has no end in the table, so its start is used for both.
    first->DateTo = c.to.isValid() ? c.to : c.from;
    list.Add(std::move(first));
    auto second = std::make_unique<TUIScheduleRecord>();
    second->DateType = dtFromDate;
    second->DateFrom = second->DateTo = QDate(2000, 2, 28);
    TUIScheduleRecord* below = list.Add(std::move(second));
    // No holiday schedule is in this list, so a TScheduleHolidays without functions will do.
    AA_CheckForWarnings(list, TScheduleHolidays{}, today);
    EXPECT_EQ(below->FHasWarnings, c.warned) << c.from.toString().toStdString() << " " << int(c.type);
  }
}
