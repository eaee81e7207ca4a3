// The phones' time and date formats and tone countries, from the library's fixed tables, and
// the lists of one profile editor with the date formats that go with a time format.
#pragma once

#include <QStringList>

#include <array>

enum TPhoneFormatKind : int {
  pfkTimeFormats = 0,
  pfkTimeFormatsTarnKGroveFamily = 1,
  pfkDateFmtNoSecs = 2,
  pfkDateFmtNoSecsTarnKYew = 3,
  pfkDateFmt12hSecs = 4,
  pfkDateFmt24hSecs = 5,
  pfkDateFmtTarnKPineandPlus = 6,
};

// Clears both lists and appends each table row's display name and format text. Raises
// std::logic_error for a kind outside the table.
void FillPhoneFormats(QStringList& names, QStringList& values, int kind);
void GetTimeFormats(QStringList& names, QStringList& values);
void GetTimeFormatsTarnKGroveFamily(QStringList& names, QStringList& values);
void GetDateFmtNoSecs(QStringList& names, QStringList& values);
void GetDateFmtNoSecsTarnKYew(QStringList& names, QStringList& values);
void GetDateFmt12hSecs(QStringList& names, QStringList& values);
void GetDateFmt24hSecs(QStringList& names, QStringList& values);
void GetDateFmtTarnKPineandPlus(QStringList& names, QStringList& values);
void GetSupportedCountries(QStringList& list);

class TDateTimeFormats {
 public:
  const QStringList& TimeFormats() const { return lists_[0]; }
  const QStringList& TimeFormatsNames() const { return lists_[1]; }
  const QStringList& DateFormatsNoSecs() const { return lists_[2]; }
  const QStringList& DateFormatsNoSecsNames() const { return lists_[3]; }
  const QStringList& DateFormats12hSecs() const { return lists_[4]; }
  const QStringList& DateFormats12hSecsNames() const { return lists_[5]; }
  const QStringList& DateFormats24hSecs() const { return lists_[6]; }
  const QStringList& DateFormats24hSecsNames() const { return lists_[7]; }

  void FillDateTimeFormats(bool bFor2x, bool b2xIsLight);
  const QStringList& DateFormatsFor(const QString& timeFormat) const { return lists_[DateListIndexFor(timeFormat)]; }
  const QStringList& DateFormatNamesFor(const QString& timeFormat) const {
    return lists_[DateListIndexFor(timeFormat) + 1];
  }
  // 2, 4 or 6: the list of date formats that goes with the time format.
  int DateListIndexFor(const QString& timeFormat) const;

 private:
  std::array<QStringList, 8> lists_;
};
