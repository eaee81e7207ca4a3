/*
 * Appends schedule values to a text as tokens, mostly closed by a space, and reads them back
 * through one cursor that moves forward. The read methods build on ReadWord, which stops at a
 * terminator and leaves it in place, so composite readers step over separators themselves. Callers
 * must read in the order written. Malformed syntax and strict conversions throw, while ReadInteger
 * and the date readers fall back to a default.
 */
#include "RulesReader.h"

#include <QTimeZone>

namespace RulesReader {

namespace {

// Line feed and tab are not skipped here and end no word, so they would become part of one.
bool isWhite(QChar c) { return c.unicode() == 13 || c.unicode() == 32; }

bool isTerminator(QChar c) {
  switch (c.unicode()) {
    case 13:
    case ' ':
    case '"':
    case ')':
    case ',':
    case '.':
    case '/':
    case ':':
      return true;
    default:
      return false;
  }
}

}  // namespace

void TRulesWriter::WriteInteger(qint64 v) { FStream += QString::number(v) + QLatin1Char(' '); }

void TRulesWriter::WriteDB_ID(const DB_ID& id) {
  // The box id fills the upper 32 bits: box 2 with db 7 is written as 8589934599, which ReadDB_ID
  // splits again.
  WriteInteger(qint64(id.boxID) * (qint64(1) << 32) + qint64(id.dbID));
}

void TRulesWriter::WriteQuotedString(const QString& s) {
  QString text = s;
  text.replace(QLatin1Char('"'), QLatin1Char('\''));
  FStream += QLatin1Char('"') + text + QStringLiteral("\" ");
}

void TRulesWriter::WriteDate(const QDate& d) {
  FStream += QStringLiteral("%1/%2/%3 ").arg(d.month()).arg(d.day()).arg(d.year());
}

void TRulesWriter::WriteShortDate(const QDate& d) { FStream += QStringLiteral("%1/%2 ").arg(d.month()).arg(d.day()); }

// The parts are not padded, so 08:05 is written as 8:5.
void TRulesWriter::WriteTime(TRulesTime t) { FStream += QStringLiteral("%1:%2 ").arg(t >> 8).arg(t & 0xFF); }

void TRulesWriter::WriteBeginOfSection(const QString& name) { FStream += QLatin1Char('(') + name + QLatin1Char(' '); }

// ---------------------------------------------------------------------------------------------
void TRulesReader::SkipWhites() {
  while (!IsEndOfStream() && isWhite(CurChar())) ++FPos;
}

bool TRulesReader::IsCharTerminator() const { return isTerminator(CurChar()); }

// Gives an empty word, without moving on, when the cursor stands on a terminator.
QString TRulesReader::ReadWord() {
  SkipWhites();
  const qsizetype start = FPos;
  while (!IsEndOfStream() && !isTerminator(CurChar())) ++FPos;
  return FStream.mid(start, FPos - start);
}

int TRulesReader::ReadInteger() {
  bool ok = false;
  const int v = ReadWord().toInt(&ok);
  return ok ? v : 0;
}

qint64 TRulesReader::readInt64Strict() {
  const QString w = ReadWord();
  bool ok = false;
  const qint64 v = w.toLongLong(&ok);
  if (!ok) throw ERulesConvertError(QStringLiteral("'%1' is not a valid integer value").arg(w));
  return v;
}

DB_ID TRulesReader::ReadDB_ID() {
  const quint64 v = quint64(readInt64Strict());
  return DB_ID{quint32(v >> 32), qint32(quint32(v & 0xFFFFFFFFu))};
}

QString TRulesReader::ReadString() {
  SkipWhites();
  // The opening quote is optional, the closing one is not.
  if (CurChar() == QLatin1Char('"')) ++FPos;
  const qsizetype start = FPos;
  while (!IsEndOfStream() && CurChar() != QLatin1Char('"')) ++FPos;
  if (IsEndOfStream()) throw ERulesReaderException(QStringLiteral("%1 was expected").arg(QStringLiteral("'\"'")));
  const QString s = FStream.mid(start, FPos - start);
  ++FPos;
  return s;
}

QDateTime TRulesReader::ReadDate() {
  const qint64 n = readInt64Strict();
  // Up to 12 the number is a month and day and year follow; above that it is a count of seconds
  // since 1970 in UTC. An impossible date becomes today.
  if (n <= 12) {
    Skip(1);
    const int day = ReadInteger();
    Skip(1);
    const int year = ReadInteger();
    const QDate d(year, int(n), day);
    return QDateTime(d.isValid() && n >= 1 ? d : QDate::currentDate(), QTime(0, 0));
  }
  return QDateTime::fromSecsSinceEpoch(n, Qt::UTC);
}

QDate TRulesReader::ReadShortDate() {
  const qint64 month = readInt64Strict();
  Skip(1);
  const int day = ReadInteger();
  // 2000 is a leap year, so 2/29 stays valid.
  const QDate d(2000, month >= 1 && month <= 12 ? int(month) : 0, day);
  return d.isValid() ? d : QDate::currentDate();
}

TRulesTime TRulesReader::ReadTime() {
  const quint16 n = quint16(ReadInteger());
  int hour = 0;
  int minute = 0;
  // Up to 23 the number is an hour followed by a separator and minutes; above that both are
  // packed, so 830 is 8:30.
  if (n <= 23) {
    hour = n;
    Skip(1);
    minute = ReadInteger();
  } else {
    hour = n / 100;
    minute = n % 100;
  }
  return TRulesTime(quint16(hour * 256 + minute));
}

bool TRulesReader::ReadBoolean() {
  const QString w = ReadWord();
  bool ok = false;
  const qint64 v = w.toLongLong(&ok);
  if (ok) return v != 0;
  if (w.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (w.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  throw ERulesConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(w));
}

void TRulesReader::ReadListBegin() {
  SkipWhites();
  if (CurChar() != QLatin1Char('(')) throw ERulesReaderException(QStringLiteral("%1 was expected").arg(QStringLiteral("\"(\"")));
  ++FPos;
}

// Skips no spaces, so the cursor must already be at the parenthesis; IsEndOfList brings it there.
void TRulesReader::ReadListEnd() {
  if (CurChar() != QLatin1Char(')')) throw ERulesReaderException(QStringLiteral("%1 was expected").arg(QStringLiteral("\")\"")));
  ++FPos;
}

// False at the end of the text too, so a loop on this alone would not stop on a cut-off text.
bool TRulesReader::IsEndOfSection() {
  SkipWhites();
  return CurChar() == QLatin1Char(')');
}

// Passes over everything before the next opening parenthesis, including the unread rest of an
// earlier section.
QString TRulesReader::ReadSection(const QString& name) {
  while (!IsEndOfStream() && CurChar() != QLatin1Char('(')) ++FPos;
  if (IsEndOfStream()) throw ERulesReaderException(QStringLiteral("Could not find section %1").arg(name));
  ++FPos;
  const QString found = ReadWord();
  if (!name.isEmpty() && found.compare(name, Qt::CaseInsensitive) != 0)
    throw ERulesReaderException(QStringLiteral("Could not find section %1").arg(name));
  return found;
}

void TRulesReader::SkipEndOfSection() {
  SkipWhites();
  while (!IsEndOfStream() && CurChar() != QLatin1Char(')')) ++FPos;
  // May leave the cursor one past the end, which CurChar and IsEndOfStream allow for.
  ++FPos;
}

}  // namespace RulesReader
