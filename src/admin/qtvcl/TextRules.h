// Run-time text rules VelmAdmin relies on: locale-aware comparison, comma texts,
// case-insensitive search, number and boolean conversions, and Format.
#pragma once

#include "AdminKitExport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace qtvcl {

class VELM_ADMINKIT_EXPORT TextRules {
public:
  // Locale-aware comparison (negative, 0, positive). "Str" is case-sensitive, "Text" is not.
  static int AnsiCompareStr(const QString& a, const QString& b);
  static int AnsiCompareText(const QString& a, const QString& b);
  static bool AnsiSameStr(const QString& a, const QString& b) { return AnsiCompareStr(a, b) == 0; }
  static bool AnsiSameText(const QString& a, const QString& b) { return AnsiCompareText(a, b) == 0; }
  // Ordinal comparison; CompareText folds case.
  static int CompareStr(const QString& a, const QString& b);
  static int CompareText(const QString& a, const QString& b);
  static bool SameText(const QString& a, const QString& b) { return CompareText(a, b) == 0; }

  // Case-insensitive search: index of the first equal item, -1 when none.
  static int IndexOfText(const QStringList& list, const QString& s);
  // 1-based position of sub in s (0 when absent), case-sensitive and case-insensitive.
  static int AnsiPos(const QString& sub, const QString& s);
  static int AnsiPosText(const QString& sub, const QString& s);
  static bool ContainsText(const QString& s, const QString& sub);

  // Removes characters up to and including the blank (code <= 32) at both ends.
  static QString Trim(const QString& s);
  static QString TrimLeft(const QString& s);
  static QString TrimRight(const QString& s);

  // Comma text of a string list: items joined by ","; an item that is empty or holds a blank,
  // a comma or a double quote is written quoted with inner quotes doubled.
  static QString CommaText(const QStringList& list);
  // Parses comma text: items separated by commas or blanks, quoted items may hold both.
  static QStringList FromCommaText(const QString& text);
  // Plain split at one delimiter, no quoting, no blank handling ("a,,b" gives three items).
  static QStringList SplitStrict(const QString& text, QChar delimiter = QLatin1Char(','));

  // Integers: optional leading blanks, optional sign, decimal digits or hex after "$", "0x" or
  // "0X"; no trailing characters; the value must fit the type.
  static bool TryStrToInt(const QString& s, int& value);
  static bool TryStrToInt64(const QString& s, qint64& value);
  static int StrToIntDef(const QString& s, int def);
  static qint64 StrToInt64Def(const QString& s, qint64 def);
  // Unsigned 32-bit, same syntax without a minus sign.
  static bool TryStrToUInt(const QString& s, quint32& value);

  // Floats in the given decimal separator ('.' by default).
  static bool TryStrToFloat(const QString& s, double& value, QChar decimalSeparator = QLatin1Char('.'));

  // Booleans: a number reads as true when not zero; otherwise "true" or "false" in any case.
  static bool TryStrToBool(const QString& s, bool& value);
  static bool StrToBoolDef(const QString& s, bool def);
  // "-1"/"0", or "True"/"False" when useBoolStrs.
  static QString BoolToStr(bool b, bool useBoolStrs = false);

  // Printf-like formatting over QVariant arguments: %s, %d, %u, %x, %X, %f, %g, %e with
  // optional "-", width and ".precision" (for %d a precision pads with zeros), and "%%".
  // A missing or mismatching argument is written as empty text; it never crashes.
  static QString Format(const QString& format, const QVariantList& args);
};

}  // namespace qtvcl
