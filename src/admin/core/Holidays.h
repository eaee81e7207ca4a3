// The system's holidays: one-off or annual days and ranges (an annual range may run over New
// Year), their wire form, the tests of whether a day is a holiday, and the list stored as a whole
// through the data manager. The central lists keep one loaded copy, VelmHolidays.
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmTypes.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;

class THolidayRecord {
public:
  THolidayRecord() = default;

  DB_ID HolidayID = NullDB_ID;  // null for a holiday not yet stored
  QDate DateFrom;               // first (or only) day
  QDate DateTo;                 // last day; null for a single day
  bool IsRecurrent = false;     // annual: the years carry no meaning
  bool IsDateTo = false;        // a range (DateTo is used)
  QString Name;                 // at most kMaxNameLength characters
  bool Enabled = false;

  static constexpr int kMaxNameLength = 31;

  // Whether `date` lies within the holiday (by day); an annual holiday in any year.
  bool IsDayWithinHoliday(const QDate& date) const;
  // The dates as the holiday list shows them: "from" or "from - to".
  QString GetFormattedText(const QString& shortDateFormat) const;
  QString GetFormattedText() const;
  // The short date format, for an annual holiday without its year part (M/d/yyyy gives M/d).
  static QString HolidayShortDateFormat(bool isRecurrent, const QString& shortDateFormat);
  static QString HolidayShortDateFormat(bool isRecurrent);

  // The wire form; the name is a new 8-bit copy that FreeStructure releases.
  void InitStructure(Holiday& h) const;
  static void FreeStructure(Holiday& h);
  // Reads one wire entry; false (record untouched) when a date in it does not exist.
  bool AssignFromStructure(const Holiday& h);
};

// Places a holiday in `currentYear` (annual holidays) so that from <= to: a single day gives
// from = to. An annual day that does not exist in that year (February 29) gives a null from.
void SmartDateEncode(const THolidayRecord& r, QDate& from, QDate& to, int currentYear);
void SmartDateEncode(const THolidayRecord& r, QDate& from, QDate& to);

enum THolidaSortingType { stSortByHolidayName = 0, stSortByDate = 1 };

class THolidayList {
public:
  THolidayList() = default;
  THolidayList(const THolidayList&) = delete;
  THolidayList& operator=(const THolidayList&) = delete;

  int Count() const { return int(FItems.size()); }
  THolidayRecord* HolidayRecords(int i) const { return FItems.at(size_t(i)).get(); }
  THolidayRecord* operator[](int i) const { return HolidayRecords(i); }
  void Clear() { FItems.clear(); }
  // The list takes the record.
  int AddHolidayRecord(THolidayRecord* r);
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  int IndexOf(const THolidayRecord* r) const;

  // Replaces the contents with the system's list, in the order received. A library error
  // passes to the caller (the list then holds what was read before it).
  void GetHolidayList();
  // Stores the whole list in one transaction; the system replaces its list with this one. A
  // holiday without a valid date raises EVelmUserError and nothing is sent.
  void SetHolidayList();

  THolidayRecord* GetHolidayByID(const DB_ID& id) const;
  bool IsDayHoliday(const QDate& date) const { return IsHolidayCoincides(date, nullptr) != nullptr; }
  // The first enabled holiday covering `date` other than `ignore`; none while the list loads.
  THolidayRecord* IsHolidayCoincides(const QDate& date, const THolidayRecord* ignore) const;
  // Clears the box, then one entry per holiday: its name, the record as the entry's data.
  void FillComboBox(QComboBox* combo) const;

  // The checks of an added or edited holiday before it joins the list (`edited` is the record
  // being changed, null for a new one; `overYear` says an annual range may end in the next
  // year). An error fills `error` and gives false. Otherwise `coincides` gets the first other
  // holiday sharing a day with it (null when none), about which the caller asks.
  bool ValidateHoliday(const THolidayRecord& candidate, const THolidayRecord* edited, bool overYear,
                       QString& error, const THolidayRecord** coincides) const;

  bool IsListBlocked = false;  // true while the list is read from the system

private:
  std::vector<std::unique_ptr<THolidayRecord>> FItems;
};
