#include "VelmDateTimeUtils.h"

#include "qtvcl/Clock.h"

#include <QLocale>

quint16 ToMonthDay(const QDate& date) { return quint16(date.month() * 256 + date.day()); }

quint16 ToTime(const QTime& time) { return quint16(time.hour() * 256 + time.minute()); }

QDateTime HourMinToDateTime(quint16 packed) {
  const QDate today = qtvcl::Clock::Current().Now().date();
  return QDateTime(today, QTime(packed >> 8, packed & 0xFF, 0));
}

QString HourMinToStr(quint16 packed) { return QLocale().toString(HourMinToDateTime(packed).time(), QLocale::ShortFormat); }

QString DateTimeToStr(const QDateTime& when) {
  const QLocale locale;
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), timeFormat.trimmed());
}

bool IsSundayFirst() { return true; }

QString DaysToStr(TWeekDaysSet days, bool useShortNames) {
  const QLocale locale;
  auto name = [&](int d) {
    // QLocale numbers days Monday = 1 .. Sunday = 7.
    return locale.dayName(d == 0 ? 7 : d, useShortNames ? QLocale::ShortFormat : QLocale::LongFormat);
  };
  QString out;
  int run = 0;
  for (int d = Sunday; d <= Saturday; ++d) {
    if (days.Contains(TWeekDays(d))) {
      if (run == 0) {
        if (!out.isEmpty()) out += QLatin1Char(',');
        out += name(d);
      }
      ++run;
    } else {
      if (run >= 2) out += QLatin1Char('-') + name(d - 1);
      run = 0;
    }
  }
  if (run >= 2) out += QLatin1Char('-') + name(Saturday);
  return out;
}

QString DaysToShortStr(TWeekDaysSet days) { return DaysToStr(days, true); }

quint8 DaysOfWeekToByte(TWeekDaysSet days) { return days.Bits() & 0x7F; }
