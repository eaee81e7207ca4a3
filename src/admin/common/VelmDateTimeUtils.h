// Week-day sets and packed dates and times used by the rule compilers and rule editors.
#pragma once

#include "AdminKitExport.h"

#include <QDateTime>
#include <QString>

enum TWeekDays { Sunday = 0, Monday = 1, Tuesday = 2, Wednsday = 3, Thursday = 4, Friday = 5, Saturday = 6 };

// One bit per day, Sunday the lowest.
class TWeekDaysSet {
public:
  constexpr TWeekDaysSet() = default;
  constexpr TWeekDaysSet(std::initializer_list<TWeekDays> days) {
    for (TWeekDays d : days) bits |= quint8(1u << d);
  }
  constexpr bool Contains(TWeekDays d) const { return bits & (1u << d); }
  constexpr void Include(TWeekDays d) { bits |= quint8(1u << d); }
  constexpr void Exclude(TWeekDays d) { bits &= quint8(~(1u << d)); }
  constexpr quint8 Bits() const { return bits; }

private:
  quint8 bits = 0;
};

// month * 256 + day, hour * 256 + minute.
VELM_ADMINKIT_EXPORT quint16 ToMonthDay(const QDate& date);
VELM_ADMINKIT_EXPORT quint16 ToTime(const QTime& time);
VELM_ADMINKIT_EXPORT QDateTime HourMinToDateTime(quint16 packed);
VELM_ADMINKIT_EXPORT QString HourMinToStr(quint16 packed);
// The user's locale's short date and long time (with seconds, without the zone).
VELM_ADMINKIT_EXPORT QString DateTimeToStr(const QDateTime& when);
// The locale's long time (with seconds, without the zone).
VELM_ADMINKIT_EXPORT QString TimeToStr(const QTime& time);
// Reads a date and time, a date alone (midnight) or a time alone (on 1899-12-30, the zero day) in
// the locale's short or long formats; false when the text is none of them.
VELM_ADMINKIT_EXPORT bool StrToDateTime(const QString& text, QDateTime& out);
VELM_ADMINKIT_EXPORT bool IsSundayFirst();
// Runs of selected days: "Mon-Wed,Fri" (locale day names, short or long).
VELM_ADMINKIT_EXPORT QString DaysToStr(TWeekDaysSet days, bool useShortNames);
VELM_ADMINKIT_EXPORT QString DaysToShortStr(TWeekDaysSet days);
VELM_ADMINKIT_EXPORT quint8 DaysOfWeekToByte(TWeekDaysSet days);
