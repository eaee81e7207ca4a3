// The parenthesised token text in which user rules are stored: its writer and its reader.
#include "core/RuleText.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdint>

// ---- writer ------------------------------------------------------------------------------------

void TRulesWriter::WriteInteger(qint64 n) { FStream += QLatin1Char(' ') + QString::number(n); }

void TRulesWriter::WriteQuotedString(const QString& s) { FStream += QStringLiteral(" \"") + s + QLatin1Char('"'); }

void TRulesWriter::WriteDate(const QDate& date) {
  FStream += QStringLiteral(" %1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

// The hour sits in the high byte and the minute in the low byte, the form ReadTime returns: 2334
// is 9 * 256 + 30 and gives " 9:30". Minutes are not padded, so 9:05 is written as " 9:5" and
// still reads back as 5.
void TRulesWriter::WriteTime(quint16 packed) { FStream += QStringLiteral(" %1:%2").arg(packed >> 8).arg(packed & 0xFF); }

// True is written as -1; ReadBoolean takes any number other than 0 as true.
void TRulesWriter::WriteBoolean(bool b) { FStream += b ? QStringLiteral(" -1") : QStringLiteral(" 0"); }

void TRulesWriter::WriteBeginOfSection(const QString& name, bool blankBefore) {
  if (blankBefore) FStream += QLatin1Char(' ');
  FStream += QLatin1Char('(') + name;
}

// ---- reader ------------------------------------------------------------------------------------

std::function<std::vector<TRuleLocation>()>& RuleLocationsProvider() {
  static std::function<std::vector<TRuleLocation>()> provider;
  return provider;
}

namespace {
// A tab or line feed is not in this set: it stays inside the token and later makes TokenToNumber
// fail. A minus sign is not in it either, so "-1" is one token.
bool IsTokenEnd(QChar c) {
  switch (c.unicode()) {
    case 13: case ' ': case '"': case '(': case ')': case ',': case '.': case '/': case ':': return true;
    default: return false;
  }
}
QString QuoteExpected() { return QStringLiteral("'\"' was expected"); }

// A decimal number exactly as the token stands (white space such as a tab makes it no number).
qint64 TokenToNumber(const QString& token, bool* ok) {
  // toLongLong ignores white space around a number, so the token is searched for it first.
  for (QChar c : token)
    if (c.isSpace()) {
      *ok = false;
      return 0;
    }
  return token.toLongLong(ok);
}
}  // namespace

TRulesReader::TRulesReader(const QString& text) : FStream(text) {}

const std::vector<TRuleLocation>& TRulesReader::Locations() const {
  if (!FLocations) {
    const auto& provider = RuleLocationsProvider();
    FLocations = provider ? provider() : std::vector<TRuleLocation>();
  }
  return *FLocations;
}

void TRulesReader::SkipWhites() {
  while (FPos < FStream.size() && IsWhite(FStream.at(FPos))) ++FPos;
}

// Leaves the position on the character that ended the token; the caller steps over separators
// itself. Standing on a delimiter such as "(" gives an empty token and moves no further.
QString TRulesReader::ReadToken() {
  SkipWhites();
  const int start = FPos;
  while (FPos < FStream.size() && !IsTokenEnd(FStream.at(FPos))) ++FPos;
  return FStream.mid(start, FPos - start);
}

qint32 TRulesReader::ReadInteger() {
  bool ok = false;
  const qint64 v = TokenToNumber(ReadToken(), &ok);
  // No number, or one outside 32 bits, reads as 0 without an error.
  return ok && v >= INT32_MIN && v <= INT32_MAX ? qint32(v) : 0;
}

bool TRulesReader::ReadBoolean() {
  const QString token = ReadToken();
  bool ok = false;
  const qint64 v = TokenToNumber(token, &ok);
  if (ok) return v != 0;
  if (token.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (token.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  throw ERuleConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(token));
}

QDateTime TRulesReader::ReadDate() {
  const QString token = ReadToken();
  bool ok = false;
  const qint64 n = TokenToNumber(token, &ok);
  if (!ok) throw ERuleConvertError(QStringLiteral("'%1' is not a valid date").arg(token));
  // No month reaches 13, so a first number of 13 or more is a count of seconds since 1970 in UTC.
  // In "12/24/2024" n is 12, each Skip(1) passes a slash, and day and year follow.
  if (n >= 13) return QDateTime::fromSecsSinceEpoch(n, QTimeZone::utc());
  Skip(1);
  const qint32 day = ReadInteger();
  Skip(1);
  const qint32 year = ReadInteger();
  const QDate date(year, int(n), day);
  // An impossible date reads as today: refusing it would end the reading of the whole rule, and a
  // rule kept after that question loses every element after the date.
  return QDateTime(date.isValid() ? date : QDate::currentDate(), QTime(0, 0));
}

quint16 TRulesReader::ReadTime() {
  const qint32 v = ReadInteger();
  qint32 hour = v, minute = 0;
  // Above 23 the number cannot be an hour alone and is split as hhmm: 930 gives 9 and 30.
  // Otherwise, as in "9:30", one separator is skipped and the minute is read. Both return 9 * 256
  // + 30 = 2334.
  if (v > 23) {
    hour = v / 100;
    minute = v % 100;
  } else {
    Skip(1);
    minute = ReadInteger();
  }
  return quint16((hour & 0xFF) * 256 + (minute & 0xFF));
}

// A quoted or bracketed value ends at the first closing character, with no nesting or escapes, and
// leaves the section's ")" unread. A bare value runs up to that ")" and consumes it, so the
// section is then already closed. Blanks inside a bare value are dropped: "ab cd" comes back as
// "abcd".
QString TRulesReader::ReadString() {
  SkipWhites();
  QChar close;
  switch (CurChar().unicode()) {
    case '"': close = QLatin1Char('"'); break;
    case '\'': close = QLatin1Char('\''); break;
    case '(': close = QLatin1Char(')'); break;
    case '<': close = QLatin1Char('>'); break;
    case '[': close = QLatin1Char(']'); break;
    case '{': close = QLatin1Char('}'); break;
    default: break;
  }
  QString result;
  if (!close.isNull()) {
    ++FPos;
    const int end = int(FStream.indexOf(close, FPos));
    if (end < 0) {
      FPos = int(FStream.size());
      throw ERulesReaderException(QuoteExpected());
    }
    result = FStream.mid(FPos, end - FPos);
    FPos = end + 1;
    return result;
  }
  while (FPos < FStream.size() && FStream.at(FPos) != QLatin1Char(')')) {
    if (!IsWhite(FStream.at(FPos))) result += FStream.at(FPos);
    ++FPos;
  }
  if (FPos < FStream.size()) ++FPos;  // the section's ")"
  return result;
}

QString TRulesReader::ReadString(int n) {
  const QString s = FStream.mid(FPos, std::max(n, 0));
  Skip(n);
  return s;
}

QString TRulesReader::ReadCommaSeparatedString() {
  SkipWhites();
  QString result;
  bool quoted = false;
  while (FPos < FStream.size()) {
    const QChar c = FStream.at(FPos);
    // Quotes stay in the result, and between them ")" and blanks are ordinary text.
    if (!quoted && c == QLatin1Char(')')) break;
    ++FPos;
    if (c == QLatin1Char('"')) quoted = !quoted;
    else if (!quoted && IsWhite(c)) continue;
    result += c;
  }
  if (quoted) throw ERulesReaderException(QuoteExpected());
  if (FPos < FStream.size()) ++FPos;  // the section's ")"
  return result;
}

void TRulesReader::ReadListBegin() {
  SkipWhites();
  if (CurChar() != QLatin1Char('(')) throw ERulesReaderException(QStringLiteral("\"(\" expected"));
  ++FPos;
}

void TRulesReader::ReadListEnd() {
  if (CurChar() != QLatin1Char(')')) throw ERulesReaderException(QStringLiteral("\")\" expected"));
  ++FPos;
}

// Also false at the end of the text, where CurChar gives 0, so false does not prove that another
// element follows.
bool TRulesReader::EndOfList() {
  SkipWhites();
  return CurChar() == QLatin1Char(')');
}

QString TRulesReader::ReadSection(const QString& name) {
  // Whatever stands before the next "(" is passed over. An empty name accepts the section found,
  // whose name is returned; after a mismatch the position stays behind the name token.
  const int open = int(FStream.indexOf(QLatin1Char('('), FPos));
  if (open < 0) {
    FPos = int(FStream.size());
    throw ERulesReaderException(QStringLiteral("Could not find section ") + name);
  }
  FPos = open + 1;
  const QString token = ReadToken();
  if (!name.isEmpty() && token.compare(name, Qt::CaseInsensitive) != 0)
    throw ERulesReaderException(QStringLiteral("Could not find section ") + name);
  return token;
}

void TRulesReader::SkipEndOfSection() {
  SkipWhites();
  // Takes the next ")" without counting nested "(", so inner sections have to be read first.
  const int close = int(FStream.indexOf(QLatin1Char(')'), FPos));
  FPos = close < 0 ? int(FStream.size()) : close + 1;
}

