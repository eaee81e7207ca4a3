/*
 * Gives text comparison, trimming, list quoting, number parsing and printf-like formatting one
 * fixed set of rules. The integer readers share parseInteger and differ in the range they pass;
 * the Def variants wrap the Try functions and return the default on failure. Blanks are the
 * characters up to code 32 throughout, so control characters count as blanks but a no-break space
 * does not.
 */
#include "TextRules.h"

#include <limits>

namespace qtvcl {

namespace {
// Qt promises only the sign of a comparison result; this turns it into exactly -1, 0 or 1.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Reads leading blanks, an optional sign, an optional "$" or "0x" prefix and then digits up to the
// end, so a trailing blank makes the text invalid. out is written only on success.
bool parseInteger(const QString& s, qint64 min, qint64 max, qint64& out) {
  int i = 0;
  const int n = s.size();
  while (i < n && s[i].unicode() <= 32) ++i;
  bool neg = false;
  if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    neg = s[i] == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  if (i < n && s[i] == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  }
  // Refuses texts without a digit, such as "", "-" and "$".
  if (i >= n) return false;
  quint64 acc = 0;
  // The largest magnitude allowed for this sign. For a minimum of -2147483648 it is 2147483647 +
  // 1; adding 1 before negating avoids negating the smallest 64-bit value, which has no positive
  // counterpart.
  const quint64 limit = neg ? quint64(-(min + 1)) + 1 : quint64(max);
  for (; i < n; ++i) {
    const ushort c = s[i].unicode();
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    acc = acc * base + d;
    if (acc > limit) {
      // Hex texts may spell negative numbers by their bit pattern (as "$FFFFFFFF" gives -1).
      if (base == 16 && !neg && max == std::numeric_limits<int>::max() && acc <= 0xFFFFFFFFull) continue;
      return false;
    }
  }
  // Only the int range gets here: "$80000000" passes the limit check above as a bit pattern and is
  // turned into -2147483648. For the unsigned and 64-bit ranges, hex digits are plain magnitudes.
  if (base == 16 && !neg && max == std::numeric_limits<int>::max() && acc > quint64(max)) {
    out = qint64(qint32(quint32(acc)));
    return true;
  }
  // The minimum is returned directly, because its magnitude does not fit a positive qint64 that
  // could then be negated.
  if (neg) out = acc == quint64(-(min + 1)) + 1 ? min : -qint64(acc);
  else out = qint64(acc);
  return true;
}

bool needsQuote(const QString& s) {
  // An empty item needs its quotes: a list with one empty item is written as two quote marks,
  // whereas an empty list is written as empty text.
  if (s.isEmpty()) return true;
  for (QChar c : s)
    if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) return true;
  return false;
}
}  // namespace

int TextRules::AnsiCompareStr(const QString& a, const QString& b) { return sign(QString::localeAwareCompare(a, b)); }

int TextRules::AnsiCompareText(const QString& a, const QString& b) {
  // Folding both sides first makes the locale order ignore case.
  return sign(QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()));
}

int TextRules::CompareStr(const QString& a, const QString& b) { return sign(QString::compare(a, b, Qt::CaseSensitive)); }

int TextRules::CompareText(const QString& a, const QString& b) { return sign(QString::compare(a, b, Qt::CaseInsensitive)); }

int TextRules::IndexOfText(const QStringList& list, const QString& s) {
  for (int i = 0; i < list.size(); ++i)
    if (AnsiSameText(list[i], s)) return i;
  return -1;
}

// Positions count from 1 and 0 means not found: "b" in "abc" gives 2, because indexOf returns 1,
// or -1 for no match.
int TextRules::AnsiPos(const QString& sub, const QString& s) { return int(s.indexOf(sub, 0, Qt::CaseSensitive)) + 1; }

int TextRules::AnsiPosText(const QString& sub, const QString& s) { return int(s.indexOf(sub, 0, Qt::CaseInsensitive)) + 1; }

bool TextRules::ContainsText(const QString& s, const QString& sub) { return s.contains(sub, Qt::CaseInsensitive); }

QString TextRules::TrimLeft(const QString& s) {
  int i = 0;
  while (i < s.size() && s[i].unicode() <= 32) ++i;
  return s.mid(i);
}

QString TextRules::TrimRight(const QString& s) {
  int j = int(s.size());
  while (j > 0 && s[j - 1].unicode() <= 32) --j;
  return s.left(j);
}

QString TextRules::Trim(const QString& s) { return TrimLeft(TrimRight(s)); }

QString TextRules::CommaText(const QStringList& list) {
  QStringList parts;
  parts.reserve(list.size());
  for (const QString& item : list) {
    if (needsQuote(item)) {
      QString q = item;
      // Inner quotes are doubled so that FromCommaText can tell them from the closing one.
      q.replace(QLatin1Char('"'), QLatin1String("\"\""));
      parts << QLatin1Char('"') + q + QLatin1Char('"');
    } else {
      parts << item;
    }
  }
  return parts.join(QLatin1Char(','));
}

// Reverses CommaText but is more lenient: blanks separate items as well as commas, so "a b,c"
// gives a, b and c, while "a,,b" gives an empty item in the middle. Each pass starts on a
// non-blank and consumes at least that character, so the loop ends.
QStringList TextRules::FromCommaText(const QString& text) {
  QStringList out;
  int i = 0;
  const int n = text.size();
  auto skipBlanks = [&] {
    while (i < n && text[i].unicode() <= 32) ++i;
  };
  skipBlanks();
  while (i < n) {
    QString item;
    if (text[i] == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            item += QLatin1Char('"');
            i += 2;
            continue;
          }
          // A single quote mark closes the item. If it never comes, the item runs to the end of
          // the text.
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i].unicode() > 32 && text[i] != QLatin1Char(',')) item += text[i++];
    }
    out << item;
    skipBlanks();
    if (i < n && text[i] == QLatin1Char(',')) {
      ++i;
      skipBlanks();
      if (i >= n) out << QString();  // a trailing comma stands for one more empty item
    }
  }
  return out;
}

QStringList TextRules::SplitStrict(const QString& text, QChar delimiter) {
  // split would return one empty item for empty text; here it means no items.
  if (text.isEmpty()) return {};
  return text.split(delimiter, Qt::KeepEmptyParts);
}

bool TextRules::TryStrToInt(const QString& s, int& value) {
  qint64 v;
  // The limits passed are those of int, so the cast below loses nothing. On failure value stays
  // untouched.
  if (!parseInteger(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) return false;
  value = int(v);
  return true;
}

bool TextRules::TryStrToInt64(const QString& s, qint64& value) {
  return parseInteger(s, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), value);
}

int TextRules::StrToIntDef(const QString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

qint64 TextRules::StrToInt64Def(const QString& s, qint64 def) {
  qint64 v;
  return TryStrToInt64(s, v) ? v : def;
}

bool TextRules::TryStrToUInt(const QString& s, quint32& value) {
  qint64 v;
  // A minus is refused before parsing, so even "-0" is not accepted.
  if (TrimLeft(s).startsWith(QLatin1Char('-'))) return false;
  if (!parseInteger(s, 0, 0xFFFFFFFFll, v)) return false;
  value = quint32(v);
  return true;
}

bool TextRules::TryStrToFloat(const QString& s, double& value, QChar decimalSeparator) {
  QString t = Trim(s);
  if (t.isEmpty()) return false;
  if (decimalSeparator != QLatin1Char('.')) {
    if (t.contains(QLatin1Char('.'))) return false;
    t.replace(decimalSeparator, QLatin1Char('.'));
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (ok) value = v;
  return ok;
}

bool TextRules::TryStrToBool(const QString& s, bool& value) {
  double d;
  // Numbers are tried before words, and any value other than zero is true, so both forms that
  // BoolToStr writes can be read back.
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  const QString t = Trim(s);
  if (SameText(t, QStringLiteral("true"))) {
    value = true;
    return true;
  }
  if (SameText(t, QStringLiteral("false"))) {
    value = false;
    return true;
  }
  return false;
}

bool TextRules::StrToBoolDef(const QString& s, bool def) {
  bool v;
  return TryStrToBool(s, v) ? v : def;
}

QString TextRules::BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? QStringLiteral("True") : QStringLiteral("False");
  return b ? QStringLiteral("-1") : QStringLiteral("0");
}

// Expands %[-][width][.precision]letter, taking the arguments in order. The letter may be in
// either case, and text outside the placeholders is copied as it is.
QString TextRules::Format(const QString& format, const QVariantList& args) {
  QString out;
  int argIndex = 0;
  const int n = format.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    int j = i + 1;
    bool left = false;
    if (j < n && format[j] == QLatin1Char('-')) {
      left = true;
      ++j;
    }
    int width = 0;
    while (j < n && format[j].isDigit()) width = width * 10 + format[j++].digitValue();
    // -1 means no precision was given, which differs from 0: "%.0s" yields an empty text, "%s" the
    // whole one.
    int prec = -1;
    if (j < n && format[j] == QLatin1Char('.')) {
      ++j;
      prec = 0;
      while (j < n && format[j].isDigit()) prec = prec * 10 + format[j++].digitValue();
    }
    // A placeholder cut off by the end of the text is copied literally, so "50%" stays "50%".
    if (j >= n) {
      out += format.mid(i);
      break;
    }
    const QChar conv = format[j].toLower();
    // A missing argument becomes an invalid QVariant, which prints as empty text or as zero.
    const QVariant arg = argIndex < args.size() ? args[argIndex] : QVariant();
    ++argIndex;
    QString piece;
    switch (conv.unicode()) {
      case 's':
        piece = arg.toString();
        if (prec >= 0) piece = piece.left(prec);
        break;
      case 'd': {
        const qint64 v = arg.toLongLong();
        // The sign is set aside while zeros are added and put in front afterwards, so -5 with
        // "%.3d" gives "-005".
        piece = QString::number(v < 0 ? -v : v);
        if (prec > 0 && piece.size() < prec) piece = QString(prec - piece.size(), QLatin1Char('0')) + piece;
        if (v < 0) piece.prepend(QLatin1Char('-'));
        break;
      }
      case 'u': {
        const quint64 v = arg.toULongLong();
        piece = QString::number(v);
        if (prec > 0 && piece.size() < prec) piece = QString(prec - piece.size(), QLatin1Char('0')) + piece;
        break;
      }
      case 'x':
        piece = QString::number(arg.toULongLong(), 16);
        // conv is already lower case, so both spellings arrive here and both give capitals: 255
        // prints as "FF".
        if (format[j] == QLatin1Char('X') || format[j] == QLatin1Char('x')) piece = piece.toUpper();
        if (prec > 0 && piece.size() < prec) piece = QString(prec - piece.size(), QLatin1Char('0')) + piece;
        break;
      case 'f':
        // Two decimals unless a precision is given: 1.5 prints as "1.50".
        piece = QString::number(arg.toDouble(), 'f', prec < 0 ? 2 : prec);
        break;
      case 'e':
        piece = QString::number(arg.toDouble(), 'e', prec < 0 ? 6 : prec);
        break;
      case 'g':
        piece = QString::number(arg.toDouble(), 'g', prec < 0 ? 15 : prec);
        break;
      default:
        // An unknown letter leaves the placeholder in the output and hands its argument back for
        // the next one.
        piece = format.mid(i, j - i + 1);
        --argIndex;
        break;
    }
    // Width only pads and never cuts. It pads with blanks even for "%05d", where the 0 is read as
    // part of the width; leading zeros come from the precision.
    if (piece.size() < width) {
      const QString pad(width - piece.size(), QLatin1Char(' '));
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
    // Continues at the conversion letter, which the loop's own increment then steps over.
    i = j;
  }
  return out;
}

}  // namespace qtvcl
