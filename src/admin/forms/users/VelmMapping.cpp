/*
 * Evaluates mapping formulas against one row and checks a list of them against the source's column
 * names. Interpret splits a formula into tokens with GetMapToken and joins their values; a
 * function token goes to ProcessFunction, which cuts its argument text and calls Interpret again
 * on the pieces, with FDepth limiting that recursion. TMappingEnv loads the column names as both
 * header and row, so formulas can be tried without data. EVelmParserError derives from
 * EVelmMappingError, so handlers must name the parser error first.
 */
#include "VelmMapping.h"

#include <vector>

namespace {

// Indexed by TMIFunction, like the display table below, so both must keep the enum's order. Lower
// case is needed because GetMapToken lowers a name before FunctionCode compares it.
const char* const kMappingFunctionNames[] = {"_left",  "_right", "_mid",    "_before", "_after",  "_lower",
                                             "_upper", "_trim",  "_proper", "_leftn",  "_rightn", "_midn"};
const char* const kMappingDisplayNames[] = {"_Left",  "_Right", "_Mid",    "_Before", "_After",  "_Lower",
                                            "_Upper", "_Trim",  "_Proper", "_LeftN",  "_RightN", "_MidN"};

QString Usage(TMIFunction f) {
  switch (f) {
    case mfn_Left: return QStringLiteral("Wrong function syntax. Must be: _Left(text,num_chars)");
    case mfn_Right: return QStringLiteral("Wrong function syntax. Must be: _Right(text,num_chars)");
    case mfn_Mid: return QStringLiteral("Wrong function syntax. Must be: _Mid(text,start_num,num_chars)");
    case mfn_Before: return QStringLiteral("Wrong function syntax. Must be: _Before(text,delim_text)");
    case mfn_After: return QStringLiteral("Wrong function syntax. Must be: _After(text,delim_text)");
    case mfn_LeftN: return QStringLiteral("Wrong function syntax. Must be: _LeftN(text,num_chars)");
    case mfn_RightN: return QStringLiteral("Wrong function syntax. Must be: _RightN(text,num_chars)");
    case mfn_MidN: return QStringLiteral("Wrong function syntax. Must be: _MidN(text,start_num,num_digits)");
    default: return QString();
  }
}

int ArgumentCount(TMIFunction f) {
  switch (f) {
    case mfn_Mid:
    case mfn_MidN: return 3;
    case mfn_Lower:
    case mfn_Upper:
    case mfn_Trim:
    case mfn_Proper: return 1;
    default: return 2;
  }
}

[[noreturn]] void WrongCount(TMIFunction f) {
  throw EVelmParserError(QStringLiteral("Wrong function syntax. Function %1 takes %2 arguments")
                             .arg(QLatin1String(kMappingDisplayNames[f]))
                             .arg(ArgumentCount(f)));
}

[[noreturn]] void NotInteger(TMIFunction f) {
  const QString name = QLatin1String(kMappingDisplayNames[f]);
  if (ArgumentCount(f) == 3)
    throw EVelmParserError(QStringLiteral("Wrong function syntax. Second and third arguments of %1 must be Integer").arg(name));
  throw EVelmParserError(QStringLiteral("Wrong function syntax. Second argument of %1 must be Integer").arg(name));
}

// Cut from start (1-based), count characters.
QString Cut(const QString& s, qint64 start, qint64 count) {
  // A start before the text moves to 1 while count stays as it is: "hello" with start -1 and count
  // 3 gives "hel".
  if (start < 1) start = 1;
  if (start > s.size() || count <= 0) return QString();
  return s.mid(qsizetype(start - 1), qsizetype(std::min<qint64>(count, s.size() - start + 1)));
}

QString DigitsOnly(const QString& s) {
  QString out;
  for (QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  return out;
}

QString Proper(const QString& s) {
  QString out;
  out.reserve(s.size());
  static const QString kStarts = QStringLiteral(" !,.:;");
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Other characters do not start a word, so "mary-ann SMITH" becomes "Mary-ann Smith".
    const bool start = i == 0 || kStarts.contains(s[i - 1]);
    out.append(start ? s[i].toUpper() : s[i].toLower());
  }
  return out;
}

// Strips codes up to 32 from both ends, so tabs and line breaks go too, while a no-break space
// (160) stays.
QString TrimControls(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 32) ++b;
  while (e > b && s[e - 1].unicode() <= 32) --e;
  return s.mid(b, e - b);
}

}  // namespace

QString ToFieldNameNotation(const QString& name) { return QStringLiteral("<%1>").arg(name); }

bool TMappingInterpreter::FunctionCode(const QString& name, TMIFunction& function) {
  for (int i = 0; i <= mfn_MidN; ++i) {
    if (name == QLatin1String(kMappingFunctionNames[i])) {
      function = TMIFunction(i);
      return true;
    }
  }
  return false;
}

// The first character picks the kind of token. Each branch removes at least one character or
// throws, so a loop that calls this until it returns true comes to an end.
bool TMappingInterpreter::GetMapToken(QString& rest, TVelmToken& token) {
  token.Clear();
  if (rest.isEmpty()) return true;
  if (rest[0] == QLatin1Char('<')) {
    const qsizetype close = rest.indexOf(QLatin1Char('>'), 1);
    if (close < 0) throw EVelmParserError(QStringLiteral("Field closing bracket \">\" missing"));
    token.FTokType = ttField;
    token.FText1 = rest.mid(1, close - 1);
    rest.remove(0, close + 1);
  } else if (rest[0] == QLatin1Char('_')) {
    const qsizetype open = rest.indexOf(QLatin1Char('('));
    if (open < 0) throw EVelmParserError(QStringLiteral("Function starting from symbol \"_\" has no arguments"));
    token.FText1 = rest.left(open).toLower();
    if (!FunctionCode(token.FText1, token.FFunction))
      throw EVelmParserError(QStringLiteral("Function %1 is not supported").arg(token.FText1));
    // The opening bracket already found is level 1. For _Upper(_Left(ab,1))x the level runs 1, 2,
    // 1, 0, so FText2 becomes "_Left(ab,1)" and rest keeps "x".
    int level = 1;
    qsizetype close = -1;
    for (qsizetype i = open + 1; i < rest.size(); ++i) {
      if (rest[i - 1] == QLatin1Char('\\')) continue;
      if (rest[i] == QLatin1Char('(')) ++level;
      else if (rest[i] == QLatin1Char(')') && --level == 0) {
        close = i;
        break;
      }
    }
    if (close < 0) throw EVelmParserError(QStringLiteral("Closing bracket \")\" missing"));
    token.FTokType = ttFunction;
    token.FText2 = rest.mid(open + 1, close - open - 1);
    rest.remove(0, close + 1);
  } else {
    qsizetype i = 0;
    QString text;
    while (i < rest.size() && rest[i] != QLatin1Char('<') && rest[i] != QLatin1Char('_')) {
      // A backslash makes the next character literal, which lets text hold '<' or '_': a\_b gives
      // "a_b". A lone backslash at the end is dropped.
      if (rest[i] == QLatin1Char('\\')) {
        ++i;
        if (i < rest.size()) text.append(rest[i++]);
      } else {
        text.append(rest[i++]);
      }
    }
    token.FTokType = ttText;
    token.FText1 = text;
    rest.remove(0, i);
  }
  return rest.isEmpty();
}

// Stops at the first comma outside brackets and returns the text uninterpreted: "_Left(ab,1),3"
// gives "_Left(ab,1)" and leaves "3".
QString TMappingInterpreter::GetArgumentToken(QString& rest) {
  QString arg;
  int depth = 0;
  bool escaped = false;
  qsizetype i = 0;
  for (; i < rest.size(); ++i) {
    const QChar c = rest[i];
    if (escaped) {
      arg.append(c);
      escaped = false;
    } else if (c == QLatin1Char('\\')) {
      escaped = true;
      // Inside nested brackets the backslash is kept, because that text is tokenized again one
      // level deeper and needs its escapes there.
      if (depth > 0) arg.append(c);
    } else if (c == QLatin1Char('(')) {
      ++depth;
      arg.append(c);
    } else if (c == QLatin1Char(')')) {
      --depth;
      arg.append(c);
    } else if (c == QLatin1Char(',') && depth == 0) {
      break;
    } else {
      arg.append(c);
    }
  }
  // rest ends up empty both without a comma and after a trailing one; ProcessFunction takes either
  // as a missing argument if it still needs one.
  rest = i < rest.size() ? rest.mid(i + 1) : QString();
  return arg;
}

int TMappingInterpreter::ToInteger(const QString& text, bool& ok) const {
  qsizetype b = 0;
  while (b < text.size() && text[b] == QLatin1Char(' ')) ++b;
  return text.mid(b).toInt(&ok, 10);
}

QString TMappingInterpreter::ProcessFunction(TMIFunction f, const QString& argumentText) {
  switch (f) {
    // One-argument functions take the whole argument text, so a comma in it is plain text. They
    // run outside the try below, so errors from the argument pass unchanged.
    case mfn_Lower: return Interpret(argumentText).toLower();
    case mfn_Upper: return Interpret(argumentText).toUpper();
    case mfn_Trim: return TrimControls(Interpret(argumentText));
    case mfn_Proper: return Proper(Interpret(argumentText));
    default: break;
  }
  try {
    QString rest = argumentText;
    const QString text = Interpret(GetArgumentToken(rest));
    if (rest.isEmpty()) WrongCount(f);
    const QString second = Interpret(GetArgumentToken(rest));
    QString third;
    if (ArgumentCount(f) == 3) {
      if (rest.isEmpty()) WrongCount(f);
      third = Interpret(GetArgumentToken(rest));
    }
    // Numbers are checked before leftover arguments, so _Left(abc,x,1) reports a non-integer
    // argument, not a wrong count.
    const bool numeric = f != mfn_Before && f != mfn_After;
    bool ok = false;
    const int n2 = numeric ? ToInteger(second, ok) : 0;
    if (numeric && !ok) NotInteger(f);
    int n3 = 0;
    if (ArgumentCount(f) == 3) {
      n3 = ToInteger(third, ok);
      if (!ok) NotInteger(f);
    }
    if (!rest.isEmpty()) WrongCount(f);
    switch (f) {
      case mfn_Left: return Cut(text, 1, n2);
      // For "hello" and 3 the start is 5 - 3 + 1 = 3, giving "llo". For 9 it is -3, which Cut
      // raises to 1, giving the whole text.
      case mfn_Right: return n2 <= 0 ? QString() : Cut(text, qint64(text.size()) - n2 + 1, n2);
      case mfn_Mid: return Cut(text, n2, n3);
      case mfn_Before: {
        // indexOf would find an empty delimiter at position 0, so it is treated as no match. Then
        // _Before returns the whole text and _After an empty one.
        const qsizetype at = second.isEmpty() ? -1 : text.indexOf(second);
        return at < 0 ? text : text.left(at);
      }
      case mfn_After: {
        const qsizetype at = second.isEmpty() ? -1 : text.indexOf(second);
        return at < 0 ? QString() : text.mid(at + second.size());
      }
      case mfn_LeftN: return Cut(DigitsOnly(text), 1, n2);
      case mfn_RightN: {
        const QString d = DigitsOnly(text);
        return n2 <= 0 ? QString() : Cut(d, qint64(d.size()) - n2 + 1, n2);
      }
      case mfn_MidN: return Cut(DigitsOnly(text), n2, n3);
      default: return QString();
    }
  } catch (const EVelmParserError&) {
    throw;
  } catch (const std::exception&) {
    throw EVelmParserError(Usage(f));
  }
}

QString TMappingInterpreter::InterpretFormula(const QString& formula) {
  FDepth = 0;
  return Interpret(formula);
}

QString TMappingInterpreter::Interpret(const QString& formula) {
  if (formula.isEmpty()) return QString();
  // The formula itself takes the first level and each nested non-empty argument one more.
  if (FDepth >= kMaxDepth) throw EVelmParserError(QStringLiteral("The formula is nested more than %1 levels deep").arg(kMaxDepth));
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  } guard(FDepth);
  // The syntax of the whole formula is checked before anything is evaluated.
  std::vector<TVelmToken> tokens;
  // Function arguments stay raw in FText2 here and are tokenized when ProcessFunction interprets
  // them.
  QString rest = formula;
  bool done = false;
  while (!done) {
    TVelmToken t;
    done = GetMapToken(rest, t);
    tokens.push_back(std::move(t));
  }
  QString value;
  for (const TVelmToken& t : tokens) {
    switch (t.FTokType) {
      case ttText: value += t.FText1; break;
      case ttField: {
        qsizetype at = -1;
        for (qsizetype i = 0; i < FHeader.size(); ++i) {
          if (FHeader[i].compare(t.FText1, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
          }
        }
        if (at < 0) throw EVelmMappingError(QStringLiteral("Field \"%1\" does not exist in Data Source").arg(t.FText1));
        // A row shorter than the header adds nothing. The value is appended as it is, so '<' or
        // '_' in the data is not read as syntax.
        if (at < FSource.size()) value += FSource[at];
        break;
      }
      case ttFunction: value += ProcessFunction(t.FFunction, t.FText2); break;
    }
  }
  return value;
}

// ---- TMappingEnv --------------------------------------------------------------------------------

TMappingEnv::TMappingEnv() : FInterpreter(std::make_unique<TMappingInterpreter>()) {}
TMappingEnv::~TMappingEnv() { Clear(); }

void TMappingEnv::Clear() {
  FDestination.clear();
  FMapping.clear();
  FSource.clear();
}

// Copies the names, so later changes to Source() need another call. It also replaces any header
// and row set through Interpreter().
void TMappingEnv::PrepareInterpreter() {
  FInterpreter->SetHeader(FSource);
  FInterpreter->SetSource(FSource);
}

void TMappingEnv::ValidateMapping() {
  PrepareInterpreter();
  for (QString& formula : FMapping) {
    try {
      // A formula with a syntax error is kept, while a plain mapping error empties it. With the
      // handlers swapped, formulas with syntax errors would be emptied too.
      FInterpreter->InterpretFormula(formula);
    } catch (const EVelmParserError&) {
    } catch (const EVelmMappingError&) {
      formula.clear();
    }
  }
  // Runs second so that formulas emptied above can be filled too. Destination "Name" with a source
  // column "NAME" gets "<Name>", which resolves because Interpret ignores case.
  for (qsizetype i = 0; i < FDestination.size() && i < FMapping.size(); ++i) {
    if (!FMapping[i].isEmpty()) continue;
    if (FSource.contains(FDestination[i], Qt::CaseInsensitive)) FMapping[i] = ToFieldNameNotation(FDestination[i]);
  }
}

// Changes no formula and stops at the first failure, keeping the error's type while adding the
// formula to its message.
void TMappingEnv::CheckMapping() {
  PrepareInterpreter();
  for (const QString& formula : FMapping) {
    try {
      FInterpreter->InterpretFormula(formula);
    } catch (const EVelmParserError& e) {
      throw EVelmParserError(
          QStringLiteral("Syntax error in the source expression\r\nfor \"%1\" : %2").arg(formula, e.Message()));
    } catch (const EVelmMappingError& e) {
      throw EVelmMappingError(
          QStringLiteral("Syntax error in the source expression\r\nfor \"%1\" : %2").arg(formula, e.Message()));
    }
  }
}

// Measures what has been passed as the whole width minus the width of the rest. At 10 pixels a
// character, "ab<Name>cd" with x = 30 passes "ab" (20) and stops after "<Name>" (80), returning 9.
// An x past the end gives the length plus 1; 0 means the whole could not be measured.
int TMappingEnv::FindNearestToken(const QString& formula, int x,
                                  const std::function<int(const QString&)>& width) {
  const int whole = width(formula);
  if (whole < 0) return 0;
  QString rest = formula;
  TVelmToken token;
  for (;;) {
    const bool done = TMappingInterpreter::GetMapToken(rest, token);
    if (done) break;
    const int restWidth = width(rest);
    if (restWidth < 0) break;
    if (whole - restWidth >= x) break;
  }
  return int(formula.size() - rest.size()) + 1;
}
