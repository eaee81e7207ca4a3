// Schedule records of an auto attendant: which project runs when (days of week, a date range, a
// single date or holidays, and a time of day), their schedule text (version 2 written, versions
// 1 and 2 read), and the time segments with which overlapped schedules are found.
#pragma once

#include "RulesReader.h"

#include "common/VelmDateTimeUtils.h"

#include <QDate>
#include <QRect>
#include <QString>
#include <QTime>

#include <functional>
#include <map>
#include <memory>
#include <vector>

enum TDateType { dtDaysOfWeek = 0, dtDateFrame = 1, dtFromDate = 2, dtHolidays = 3 };
// The days of a schedule: bit 0 Sunday ... bit 6 Saturday (the days are the kit's TWeekDays).
using TScheduleDays = quint8;
inline constexpr TScheduleDays WeekDayBit(TWeekDays d) { return TScheduleDays(1u << d); }
inline TWeekDaysSet ToWeekDaysSet(TScheduleDays days) {
  TWeekDaysSet set;
  for (int d = 0; d < 7; ++d)
    if (days & (1u << d)) set.Include(TWeekDays(d));
  return set;
}

inline constexpr DB_ID kNullScheduleId = {0, -1};
inline bool IsNullId(const DB_ID& id) { return id.boxID == 0 && id.dbID == -1; }
inline bool SameId(const DB_ID& a, const DB_ID& b) { return a.boxID == b.boxID && a.dbID == b.dbID; }

// What the schedule model asks of the system's holiday list.
struct TScheduleHolidays {
  // The holiday exists in the list.
  std::function<bool(const DB_ID&)> Exists;
  // `day` lies within that holiday (null id: within any enabled holiday).
  std::function<bool(const DB_ID&, const QDate&)> Covers;
};

class TUIScheduleRecord {
public:
  bool FIsFocused = false;
  bool FHasWarnings = false;
  std::vector<QRect> FRects;
  DB_ID ScriptID = kNullScheduleId;
  DB_ID ServiceID = kNullScheduleId;
  bool New = false;
  bool Modified = false;
  bool Enabled = true;
  int Order = 0;
  TDateType DateType = dtDaysOfWeek;
  DB_ID HolidayID = kNullScheduleId;
  TScheduleDays DaysOfWeek = 0;
  QDate DateFrom;
  QDate DateTo;
  QTime TimeFrom = QTime(0, 0);
  QTime TimeTo = QTime(0, 0);
  QString Name;
  QString AAName;
  bool AAUser = false;
  bool IsAdvancedAA = false;
  QDate CalcDateFrom;
  QDate CalcDateTo;

  static constexpr int kMaxNameLength = 31;
  // A name the schedule text can carry (no double quote) and not longer than the limit.
  static bool IsNameValid(const QString& name);

  bool IsAllDay() const { return TimeFrom == QTime(0, 0) && TimeTo == QTime(0, 0); }
  void WriteToStringStream(RulesReader::TRulesWriter& writer) const;
  // Raises RulesReader::ERulesReaderException on a syntax error, RulesReader::ERulesConvertError on a malformed value; the
  // record keeps what was read before. `holidays` may be null (identities are then kept).
  void ReadFromStringStream_Ver2(RulesReader::TRulesReader& reader, const TScheduleHolidays* holidays);
  // The older stored form: the object text of the record's published properties. Raises
  // ERulesConvertError naming the first line that is not one of them.
  void ReadFromStringStream_Ver1(const QString& text);
  // The same form, for the window's undo buffer.
  QString WriteVer1Text() const;

  // The week calendar: FRects becomes the areas the record covers in the week that starts on
  // `weekStart` (a Sunday), in pixels of a grid of 7 columns and 24 rows.
  void CalcRects(const QDate& weekStart, int cellWidth, int cellHeight, const TScheduleHolidays* holidays);
  bool HitTest(int x, int y) const;
  // 0 the top border, 1 the bottom border of the first area under x.
  bool BorderTest(int x, int y, int& border) const;
  bool BorderTest_X_Only(int x) const;
  // Moves the start (border 0) or end (1) time to the quarter hour under y; whether it changed.
  bool ExtendTimeBorderTo(int y, int cellHeight, int border);
};

// The date in `year`; February 29 in a year without it gives 1 March and false.
bool SafeRecodeYear(QDate& newDate, int year, const QDate& oldDate);

class TUIScheduleList {
public:
  TUIScheduleList() = default;
  TUIScheduleList(const TUIScheduleList&) = delete;
  TUIScheduleList& operator=(const TUIScheduleList&) = delete;

  int Count() const { return int(FItems.size()); }
  // Null outside the list.
  TUIScheduleRecord* Records(int i) const;
  // Pads the list with empty entries up to `i`.
  void SetRecord(int i, std::unique_ptr<TUIScheduleRecord> r);
  TUIScheduleRecord* Add(std::unique_ptr<TUIScheduleRecord> r);
  std::unique_ptr<TUIScheduleRecord> Take(int i);
  void Insert(int i, std::unique_ptr<TUIScheduleRecord> r);
  void Clear() { FItems.clear(); }
  int IndexOf(const TUIScheduleRecord* r) const;
  // By Order, ascending; equal orders keep no particular order.
  void SortByOrder();

private:
  std::vector<std::unique_ptr<TUIScheduleRecord>> FItems;
};

enum TTypeOfTimeCollision { tcNoCollision = 0, tcPartiallyOverlapped = 1, tcCompletelyOverlapped = 2 };

// A closed interval of moments, in minutes from the start of the Julian day count.
struct TTimeSegment {
  qint64 TimeFrom = 0;
  qint64 TimeTo = 0;
  static qint64 Moment(const QDate& d, const QTime& t) {
    return d.toJulianDay() * 1440 + t.hour() * 60 + t.minute();
  }
};

// The union of the moments claimed so far, as disjoint segments in time order; segments that
// touch are merged.
class TTimeSegmentList {
public:
  int Count() const { return int(FItems.size()); }
  std::vector<TTimeSegment> Segments() const;
  // No collision: `a` shares no moment with the list; completely overlapped: the list holds all
  // of it; partially overlapped otherwise. The list then holds the union.
  TTypeOfTimeCollision AddNewSegment(const TTimeSegment& a);
  TTypeOfTimeCollision AddNewSegment(const QDate& dateFrom, const QDate& dateTo, const QTime& timeFrom,
                                     const QTime& timeTo);

private:
  std::map<qint64, qint64> FItems;  // start -> end
};

// Sets FHasWarnings on every record of the list (taken in list order, highest priority first)
// whose every moment from `today` to 1 January of the year after next is claimed by records
// before it.
void AA_CheckForWarnings(TUIScheduleList& list, const TScheduleHolidays& holidays, const QDate& today);
