/*
 * Turns the library's fixed tables of time formats, date formats and countries into string lists
 * for the profile editors. FillPhoneFormats picks a table by its kind and fills one list of names
 * and one of format texts; the short Get functions each fix one kind. TDateTimeFormats keeps four
 * such pairs in one array, the format texts at an even index and their names right after, and the
 * date lookup by time format relies on that layout.
 */
#include "PhoneFormats.h"

#include <stdexcept>

#include "qtvcl/CodePage1252.h"
#include "uilib/queries/FormatTables.h"

namespace {
using TableFn = void (*)(TFormatDesc**, std::int32_t*);
// Indexed by TPhoneFormatKind, so the order must follow the enum: pfkDateFmt24hSecs is 5 and picks
// the sixth entry.
constexpr TableFn kTables[] = {
    FMT_GetTimeFormats,  FMT_GetTimeFormatsTarnKGroveFamily, FMT_GetDateFmtNoSecs,         FMT_GetDateFmtNoSecsTarnKYew,
    FMT_GetDateFmt12hSecs, FMT_GetDateFmt24hSecs,             FMT_GetDateFmtTarnKPineandPlus};

QString text(const char* s, int maximum) {
  QByteArray b(s ? s : "");
  // The limit counts bytes before decoding. Windows-1252 uses one byte for a character, so the cut
  // never splits one.
  if (maximum >= 0 && b.size() > maximum) b.truncate(maximum);
  return qtvcl::CodePage1252::ToUnicode(b);
}
}  // namespace

void FillPhoneFormats(QStringList& names, QStringList& values, int kind) {
  if (kind < 0 || kind >= int(std::size(kTables))) throw std::logic_error("Assertion failure");
  names.clear();
  values.clear();
  TFormatDesc* table = nullptr;
  std::int32_t count = 0;
  kTables[kind](&table, &count);
  for (std::int32_t i = 0; table && i < count; ++i) {
    names << text(table[i].name, 30);
    values << text(table[i].format, -1);
  }
}

void GetTimeFormats(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkTimeFormats); }
void GetTimeFormatsTarnKGroveFamily(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkTimeFormatsTarnKGroveFamily); }
void GetDateFmtNoSecs(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkDateFmtNoSecs); }
void GetDateFmtNoSecsTarnKYew(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkDateFmtNoSecsTarnKYew); }
void GetDateFmt12hSecs(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkDateFmt12hSecs); }
void GetDateFmt24hSecs(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkDateFmt24hSecs); }
void GetDateFmtTarnKPineandPlus(QStringList& n, QStringList& v) { FillPhoneFormats(n, v, pfkDateFmtTarnKPineandPlus); }

void GetSupportedCountries(QStringList& list) {
  list.clear();
  TCountryDesc* table = nullptr;
  std::int32_t count = 0;
  TarnR_GetSupportedCountryList(&table, &count);
  for (std::int32_t i = 0; table && i < count; ++i) list << text(table[i].name, -1);
}

void TDateTimeFormats::FillDateTimeFormats(bool bFor2x, bool b2xIsLight) {
  FillPhoneFormats(lists_[5], lists_[4], pfkDateFmt12hSecs);
  FillPhoneFormats(lists_[7], lists_[6], pfkDateFmt24hSecs);
  if (bFor2x) {
    FillPhoneFormats(lists_[1], lists_[0], pfkTimeFormatsTarnKGroveFamily);
    FillPhoneFormats(lists_[3], lists_[2], b2xIsLight ? pfkDateFmtTarnKPineandPlus : pfkDateFmtNoSecsTarnKYew);
  } else {
    FillPhoneFormats(lists_[1], lists_[0], pfkTimeFormats);
    FillPhoneFormats(lists_[3], lists_[2], pfkDateFmtNoSecs);
  }
}

// Judges by words in the time format's display name: "seconds" with "24" gives 6, "seconds" with
// "12" gives 4. An unknown format has no name and gives 2, the dates without seconds.
int TDateTimeFormats::DateListIndexFor(const QString& timeFormat) const {
  const auto at = lists_[0].indexOf(timeFormat);
  const QString name = at >= 0 && at < lists_[1].size() ? lists_[1][at] : QString();
  if (!name.contains(QStringLiteral("seconds"))) return 2;
  if (name.contains(QStringLiteral("24"))) return 6;
  if (name.contains(QStringLiteral("12"))) return 4;
  return 2;
}
