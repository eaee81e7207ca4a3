// Program-wide conversions of times and extension texts, beside the other global routines.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// The date-time of a Unix time on this computer's wall clock: date() and time() give the wall clock
// and the instant stays the Unix time. The zone's offset in effect now is applied to every date, not
// the one in effect at that date.
QDateTime UnixToLocalTime(std::int64_t unixTime);
// The inverse: the wall-clock date and time of `local`, shifted back by the offset in effect now,
// as Unix time; 0 when it has no valid date or time.
std::int64_t LocalTimeToUnix(const QDateTime& local);

// Whether two neighbouring characters of an extension or password are equal once each is read as
// its telephone-keypad digit; false for a text with a character that has no keypad digit.
bool HasRepeatingDigits(const QString& strExtension);
