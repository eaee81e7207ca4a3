// The parenthesised token text in which user rules are stored.
#pragma once

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// A syntax error of the rule text.
class ERulesReaderException : public std::runtime_error {
public:
  explicit ERulesReaderException(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// A value of the rule text that does not convert (booleans, dates); not a syntax error.
class ERuleConvertError : public std::runtime_error {
public:
  explicit ERuleConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// ---- rule text ---------------------------------------------------------------------------------

class TRulesWriter {
public:
  const QString& Stream() const { return FStream; }
  void WriteInteger(qint64 n);
  void WriteString(const QString& s) { FStream += s; }
  void WriteQuotedString(const QString& s);
  void WriteDate(const QDate& date);
  void WriteTime(quint16 packed);
  void WriteBoolean(bool b);
  void WriteBeginOfSection() { FStream += QLatin1Char('('); }
  void WriteBeginOfSection(const QString& name, bool blankBefore);
  void WriteEndOfSection() { FStream += QLatin1Char(')'); }
  void WriteListBegin() { FStream += QLatin1Char('('); }
  void WriteListEnd() { FStream += QLatin1Char(')'); }

private:
  QString FStream;
};

// A location a rule may name: a member of the system's network group.
struct TRuleLocation {
  QString Name;
  qint32 Id = 0;
};
// Where readers take the locations from (the network group's members in the program).
std::function<std::vector<TRuleLocation>()>& RuleLocationsProvider();

class TRulesReader {
public:
  explicit TRulesReader(const QString& text);

  QString ReadToken();
  void SkipWhites();
  void Skip(int n) { FPos = std::min(FPos + std::max(n, 0), int(FStream.size())); }
  qint32 ReadInteger();
  QString ReadString();
  QString ReadString(int n);
  QString ReadCommaSeparatedString();
  QDateTime ReadDate();
  quint16 ReadTime();
  bool ReadBoolean();
  void ReadListBegin();
  void ReadListEnd();
  QString ReadSection(const QString& name);
  void SkipEndOfSection();
  bool EndOfSection() { return EndOfList(); }
  bool EndOfSream() const { return FPos >= FStream.size(); }
  bool EndOfList();
  QChar CurChar() const { return FPos < FStream.size() ? FStream.at(FPos) : QChar(0); }
  // Filled on first use from RuleLocationsProvider.
  const std::vector<TRuleLocation>& Locations() const;

private:
  static bool IsWhite(QChar c) { return c == QLatin1Char(' ') || c == QChar(13); }
  QString FStream;
  int FPos = 0;
  mutable std::optional<std::vector<TRuleLocation>> FLocations;
};

