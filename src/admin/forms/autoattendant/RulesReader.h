// Token codec of the schedule text: a writer that appends values, sections and lists to a text,
// and a reader that walks a text with a character cursor.
#pragma once

#include "common/LocalServerRecords.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

// The schedule text's own codec; the call-rule text has classes of the same names elsewhere.
namespace RulesReader {

// A syntax error of the schedule text.
class ERulesReaderException : public std::runtime_error {
public:
  explicit ERulesReaderException(const QString& message)
      : std::runtime_error(message.toStdString()), Message(message) {}
  QString Message;
};

// A word that is no number, date or boolean where one is required.
class ERulesConvertError : public std::runtime_error {
public:
  explicit ERulesConvertError(const QString& message)
      : std::runtime_error(message.toStdString()), Message(message) {}
  QString Message;
};

// Hour in the high byte, minute in the low byte.
using TRulesTime = quint16;
inline TRulesTime RulesTime(int hour, int minute) { return TRulesTime((hour << 8) | (minute & 0xFF)); }

class TRulesWriter {
public:
  void Clear() { FStream.clear(); }
  const QString& Stream() const { return FStream; }

  void WriteInteger(qint64 v);
  void WriteDB_ID(const DB_ID& id);
  // No escape exists: a double quote in the text would end the string, so it is written as a
  // single quote.
  void WriteQuotedString(const QString& s);
  void WriteString(const QString& s) { FStream += s; }
  void WriteDate(const QDate& d);
  void WriteShortDate(const QDate& d);
  void WriteTime(TRulesTime t);
  void WriteBoolean(bool b) { WriteInteger(b ? -1 : 0); }
  void WriteListBegin() { FStream += QLatin1Char('('); }
  void WriteListEnd() { FStream += QLatin1Char(')'); }
  void WriteBeginOfSection(const QString& name);
  void WriteBeginOfSection() { FStream += QLatin1Char('('); }
  void WriteEndOfSection() { FStream += QLatin1Char(')'); }

private:
  QString FStream;
};

class TRulesReader {
public:
  explicit TRulesReader(const QString& text) : FStream(text) {}

  const QString& Stream() const { return FStream; }
  QChar CurChar() const { return FPos < FStream.size() ? FStream.at(FPos) : QChar(0); }
  bool IsEndOfStream() const { return FPos >= FStream.size(); }
  void Skip(int n) { FPos += n; }
  void SkipWhites();
  bool IsCharTerminator() const;
  QString ReadWord();

  // 0 for a word that is no 32-bit integer.
  int ReadInteger();
  DB_ID ReadDB_ID();
  QString ReadString();
  QDateTime ReadDate();
  QDate ReadShortDate();  // in the year 2000
  TRulesTime ReadTime();
  bool ReadBoolean();

  void ReadListBegin();
  void ReadListEnd();
  bool IsEndOfList() { return IsEndOfSection(); }
  // Any section when `name` is empty; the name found.
  QString ReadSection(const QString& name);
  bool IsEndOfSection();
  void SkipEndOfSection();

  bool EndOfStream() const { return IsEndOfStream(); }

private:
  qint64 readInt64Strict();

  QString FStream;
  qsizetype FPos = 0;
};

}  // namespace RulesReader
