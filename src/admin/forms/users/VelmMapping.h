// Mapping formulas: literal text, <column> references and text functions (_Left, _Mid, _Upper,
// ...), evaluated against one row of an import source; and the environment that checks a set of
// formulas against the source's column names.
#pragma once

#include "core/VelmExceptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A formula refers to a column the source does not have.
class EVelmMappingError : public EVelmError {
public:
  using EVelmError::EVelmError;
};
// A formula is malformed or uses a function wrongly.
class EVelmParserError : public EVelmMappingError {
public:
  using EVelmMappingError::EVelmMappingError;
};

enum TMIFunction {
  mfn_Left = 0, mfn_Right, mfn_Mid, mfn_Before, mfn_After, mfn_Lower, mfn_Upper, mfn_Trim, mfn_Proper,
  mfn_LeftN, mfn_RightN, mfn_MidN
};

enum TVelmTokenType { ttText = 0, ttFunction = 1, ttField = 2 };

class TVelmToken {
public:
  void Clear() {
    FText1.clear();
    FText2.clear();
    FTokType = ttText;
  }
  TMIFunction FFunction = mfn_Left;
  QString FText1;  // literal text, column name or lower-cased function name
  QString FText2;  // a function's argument text
  TVelmTokenType FTokType = ttText;
  const QString& Text1() const { return FText1; }
  const QString& Text2() const { return FText2; }
  TVelmTokenType TokType() const { return FTokType; }
};

// "<name>"
QString ToFieldNameNotation(const QString& name);

class TMappingInterpreter {
public:
  // Nesting of functions a formula may hold.
  static constexpr int kMaxDepth = 32;

  void SetHeader(const QStringList& names) { FHeader = names; }
  void SetSource(const QStringList& values) { FSource = values; }
  const QStringList& Header() const { return FHeader; }

  // The formula's value for the current header and row. Raises EVelmParserError or
  // EVelmMappingError.
  QString InterpretFormula(const QString& formula);

  static bool FunctionCode(const QString& name, TMIFunction& function);
  // Cuts the next token off rest; true when nothing remains.
  static bool GetMapToken(QString& rest, TVelmToken& token);
  // Cuts the next argument off rest.
  static QString GetArgumentToken(QString& rest);
  QString ProcessFunction(TMIFunction function, const QString& argumentText);

private:
  QString Interpret(const QString& formula);
  int ToInteger(const QString& text, bool& ok) const;

  QStringList FHeader;
  QStringList FSource;
  int FDepth = 0;
};

class TMappingEnv {
public:
  TMappingEnv();
  ~TMappingEnv();

  QStringList& Destination() { return FDestination; }
  QStringList& Mapping() { return FMapping; }
  QStringList& Source() { return FSource; }
  TMappingInterpreter& Interpreter() { return *FInterpreter; }
  void Clear();

  // Empties formulas that name missing columns at their top level and maps empty formulas of
  // destination fields that are also column names to those columns.
  void ValidateMapping();
  // Raises the first formula's error as "Syntax error in the source expression ...".
  void CheckMapping();
  // The 1-based position after the token under x pixels, widths measured by width (negative:
  // cannot be measured). Raises the formula's EVelmParserError.
  static int FindNearestToken(const QString& formula, int x, const std::function<int(const QString&)>& width);

private:
  void PrepareInterpreter();

  QStringList FDestination;
  QStringList FMapping;
  QStringList FSource;
  std::unique_ptr<TMappingInterpreter> FInterpreter;
};
