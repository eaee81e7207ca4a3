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

namespace {
QString LongTimeFormat(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  return format.trimmed();
}
}  // namespace

QString DateTimeToStr(const QDateTime& when) {
  const QLocale locale;
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(when.time(), LongTimeFormat(locale));
}

QString TimeToStr(const QTime& time) {
  const QLocale locale;
  return locale.toString(time, LongTimeFormat(locale));
}

namespace {
// A two-digit year falls within 50 years of today, as the platform reads it.
QDate CenturyWindow(const QDate& date, const QString& format) {
  if (!date.isValid() || format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy"))) return date;
  const int now = qtvcl::Clock::Current().Now().date().year();
  QDate d = date;
  while (d.year() + 100 <= now + 50) d = d.addYears(100);
  return d;
}
}  // namespace

bool StrToDateTime(const QString& text, QDateTime& out) {
  const QLocale locale;
  const QString t = text.trimmed();
  const QStringList dates = {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat)};
  const QStringList times = {LongTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat)};
  for (const QString& d : dates)
    for (const QString& h : times) {
      const QDateTime v = locale.toDateTime(t, d + QLatin1Char(' ') + h);
      if (v.isValid()) {
        out = QDateTime(CenturyWindow(v.date(), d), v.time());
        return true;
      }
    }
  for (const QString& d : dates) {
    const QDate v = locale.toDate(t, d);
    if (v.isValid()) {
      out = QDateTime(CenturyWindow(v, d), QTime(0, 0));
      return true;
    }
  }
  for (const QString& h : times) {
    const QTime v = locale.toTime(t, h);
    if (v.isValid()) {
      out = QDateTime(QDate(1899, 12, 30), v);
      return true;
    }
  }
  return false;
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
