#include "core/Holidays.h"

#include "core/DBMgrConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"

#include <QComboBox>
#include <QLocale>
#include <QVariant>

#include <cstring>

namespace {

// The year an annual date read from the system is placed in; February 29 needs a leap year.
constexpr int kAnnualYear = 1900;
constexpr int kAnnualLeapYear = 2000;

bool isFeb29(int month, int day) { return month == 2 && day == 29; }

// A wire date: all three 0 gives a null date (valid); year 0 gives `annualYear`.
bool wireDate(int day, int month, int year, int annualYear, QDate& out) {
  if (day == 0 && month == 0 && year == 0) {
    out = QDate();
    return true;
  }
  out = QDate(year == 0 ? annualYear : year, month, day);
  return out.isValid();
}

// Month and day of `d` in `year`; a February 29 in a year without it gives March 1 for the
// first day of a range, February 28 for its last day, and null for a single day.
enum class Edge { Single, First, Last };
QDate inYear(const QDate& d, int year, Edge edge) {
  if (!d.isValid()) return QDate();
  QDate r(year, d.month(), d.day());
  if (r.isValid()) return r;
  switch (edge) {
    case Edge::First: return QDate(year, 3, 1);
    case Edge::Last: return QDate(year, 2, 28);
    case Edge::Single: break;
  }
  return QDate();
}

// The annual holiday placed so that it starts in `year`.
void placeAnnual(const THolidayRecord& r, int year, QDate& from, QDate& to) {
  if (!r.IsDateTo) {
    from = to = inYear(r.DateFrom, year, Edge::Single);
    return;
  }
  from = inYear(r.DateFrom, year, Edge::First);
  to = inYear(r.DateTo, year, Edge::Last);
  if (from.isValid() && to.isValid() && from > to) to = inYear(r.DateTo, year + 1, Edge::Last);
}

bool monthDayAfter(const QDate& a, const QDate& b) {
  return a.month() != b.month() ? a.month() > b.month() : a.day() > b.day();
}

}  // namespace

// ---- the record --------------------------------------------------------------------------------

void SmartDateEncode(const THolidayRecord& r, QDate& from, QDate& to, int currentYear) {
  if (r.IsRecurrent) {
    placeAnnual(r, currentYear, from, to);
    return;
  }
  from = r.DateFrom;
  to = r.IsDateTo ? r.DateTo : r.DateFrom;
  if (from.isValid() && to.isValid() && from > to) std::swap(from, to);
}

void SmartDateEncode(const THolidayRecord& r, QDate& from, QDate& to) {
  SmartDateEncode(r, from, to, QDate::currentDate().year());
}

bool THolidayRecord::IsDayWithinHoliday(const QDate& date) const {
  if (!date.isValid()) return false;
  QDate from, to;
  if (!IsRecurrent) {
    SmartDateEncode(*this, from, to, date.year());
    return from.isValid() && to.isValid() && from <= date && date <= to;
  }
  // An annual range may have started in the year before (over New Year).
  for (int year : {date.year(), date.year() - 1}) {
    placeAnnual(*this, year, from, to);
    if (from.isValid() && to.isValid() && from <= date && date <= to) return true;
  }
  return false;
}

QString THolidayRecord::HolidayShortDateFormat(bool isRecurrent, const QString& shortDateFormat) {
  QString f = shortDateFormat;
  if (!isRecurrent) return f;
  f.remove(QLatin1Char('y'));
  f.remove(QLatin1Char('Y'));
  const auto isDayOrMonth = [](QChar c) {
    return c == QLatin1Char('D') || c == QLatin1Char('M') || c == QLatin1Char('d') || c == QLatin1Char('m');
  };
  if (!f.isEmpty() && !isDayOrMonth(f.back())) f.chop(1);
  if (!f.isEmpty() && !isDayOrMonth(f.front())) f.remove(0, 1);
  return f;
}

QString THolidayRecord::HolidayShortDateFormat(bool isRecurrent) {
  return HolidayShortDateFormat(isRecurrent, QLocale().dateFormat(QLocale::ShortFormat));
}

QString THolidayRecord::GetFormattedText(const QString& shortDateFormat) const {
  const QString f = HolidayShortDateFormat(IsRecurrent, shortDateFormat);
  QString s = DateFrom.toString(f);
  if (IsDateTo) s += QStringLiteral(" - ") + DateTo.toString(f);
  return s;
}

QString THolidayRecord::GetFormattedText() const {
  return GetFormattedText(QLocale().dateFormat(QLocale::ShortFormat));
}

void THolidayRecord::InitStructure(Holiday& h) const {
  std::memset(static_cast<void*>(&h), 0, sizeof h);
  h.Holiday_ID = Rec(HolidayID);
  if (DateFrom.isValid()) {
    h.DayStart = short(DateFrom.day());
    h.MonthStart = short(DateFrom.month());
    h.YearStart = IsRecurrent ? short(0) : short(DateFrom.year());
  }
  if (IsDateTo && DateTo.isValid()) {
    h.DayEnd = short(DateTo.day());
    h.MonthEnd = short(DateTo.month());
    h.YearEnd = IsRecurrent ? short(0) : short(DateTo.year());
  }
  h.Enabled = Enabled;
  const QByteArray name = qtvcl::CodePage1252::FromUnicode(Name.left(kMaxNameLength));
  h.Name = new char[size_t(name.size()) + 1];
  std::memcpy(h.Name, name.constData(), size_t(name.size()) + 1);
}

void THolidayRecord::FreeStructure(Holiday& h) {
  delete[] h.Name;
  h.Name = nullptr;
}

bool THolidayRecord::AssignFromStructure(const Holiday& h) {
  const bool annual = h.YearStart == 0 && h.YearEnd == 0;
  const int year = annual && (isFeb29(h.MonthStart, h.DayStart) || isFeb29(h.MonthEnd, h.DayEnd))
                       ? kAnnualLeapYear
                       : kAnnualYear;
  QDate from, to;
  if (!wireDate(h.DayStart, h.MonthStart, h.YearStart, year, from) || !from.isValid()) return false;
  if (!wireDate(h.DayEnd, h.MonthEnd, h.YearEnd, year, to)) return false;
  HolidayID = Id(h.Holiday_ID);
  DateFrom = from;
  DateTo = to;
  IsDateTo = to.isValid();
  IsRecurrent = annual;
  Name = h.Name ? qtvcl::CodePage1252::ToUnicode(h.Name, qsizetype(std::strlen(h.Name))) : QString();
  Enabled = h.Enabled;
  return true;
}

// ---- the list ----------------------------------------------------------------------------------

int THolidayList::AddHolidayRecord(THolidayRecord* r) {
  FItems.emplace_back(r);
  return Count() - 1;
}

int THolidayList::IndexOf(const THolidayRecord* r) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == r) return int(i);
  return -1;
}

void THolidayList::GetHolidayList() {
  IsListBlocked = true;
  Clear();
  HolidayList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Finally {
    THolidayList* self;
    HolidayList* l;
    ~Finally() {
      HolidayList_Free(l);
      self->IsListBlocked = false;
    }
  } finally{this, &l};
  DM_GetHolidayList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto r = std::make_unique<THolidayRecord>();
    // An entry with a date that cannot exist is not a holiday of any day: it is left out.
    if (r->AssignFromStructure(l.List.val[i])) FItems.push_back(std::move(r));
  }
}

void THolidayList::SetHolidayList() {
  // The system refuses a list holding a day that cannot be without saying so: such a list is
  // not sent at all.
  for (const auto& r : FItems)
    if (!r->DateFrom.isValid() || (r->IsDateTo && !r->DateTo.isValid()))
      throw EVelmUserError(QStringLiteral("The holiday \"%1\" has no valid date.").arg(r->Name));
  std::vector<Holiday> entries(FItems.size());
  struct Finally {
    std::vector<Holiday>& e;
    size_t filled = 0;
    ~Finally() {
      for (size_t i = 0; i < filled; ++i) THolidayRecord::FreeStructure(e[i]);
    }
  } finally{entries};
  for (size_t i = 0; i < FItems.size(); ++i, ++finally.filled) FItems[i]->InitStructure(entries[i]);
  HolidayList l;
  l.List.len = xrpc_uint32_t(entries.size());
  l.List.val = entries.empty() ? nullptr : entries.data();
  StartTransaction();
  try {
    DM_SetHolidayList(l);
    CommitTransaction();
  } catch (const EVelmDllException&) {
    AbandonTransaction();
    throw;
  }
}

THolidayRecord* THolidayList::GetHolidayByID(const DB_ID& id) const {
  for (const auto& r : FItems)
    if (IsEqual(r->HolidayID, id)) return r.get();
  return nullptr;
}

THolidayRecord* THolidayList::IsHolidayCoincides(const QDate& date, const THolidayRecord* ignore) const {
  if (IsListBlocked) return nullptr;
  for (const auto& r : FItems) {
    if (!r->Enabled || r.get() == ignore) continue;
    if (r->IsDayWithinHoliday(date)) return r.get();
  }
  return nullptr;
}

void THolidayList::FillComboBox(QComboBox* combo) const {
  combo->clear();
  for (const auto& r : FItems) combo->addItem(r->Name, QVariant::fromValue(static_cast<void*>(r.get())));
}

bool THolidayList::ValidateHoliday(const THolidayRecord& c, const THolidayRecord* edited, bool overYear,
                                   QString& error, const THolidayRecord** coincides) const {
  error.clear();
  if (coincides) *coincides = nullptr;
  if (c.Name.trimmed().isEmpty()) {
    error = QStringLiteral("The holiday needs a name.");
    return false;
  }
  if (!c.DateFrom.isValid() || (c.IsDateTo && !c.DateTo.isValid())) {
    error = QStringLiteral("The holiday needs a valid date.");
    return false;
  }
  if (c.IsDateTo) {
    const bool after = c.IsRecurrent ? monthDayAfter(c.DateFrom, c.DateTo) : c.DateFrom > c.DateTo;
    if (after && !(c.IsRecurrent && overYear)) {
      error = c.IsRecurrent ? QStringLiteral("Date from can not be greater than date to or Over Year checkbox "
                                             "should be checked.")
                            : QStringLiteral("Date from can not be greater than date to.");
      return false;
    }
  }
  for (const auto& r : FItems) {
    if (r.get() == edited) continue;
    if (r->Name.compare(c.Name, Qt::CaseInsensitive) == 0) {
      error = QStringLiteral("Holiday with name \"%1\" already exists.").arg(c.Name);
      return false;
    }
  }
  if (coincides) {
    QDate from, to;
    SmartDateEncode(c, from, to);
    for (QDate d = from; d.isValid() && to.isValid() && d <= to; d = d.addDays(1)) {
      if (const THolidayRecord* other = IsHolidayCoincides(d, edited)) {
        *coincides = other;
        break;
      }
    }
  }
  return true;
}
