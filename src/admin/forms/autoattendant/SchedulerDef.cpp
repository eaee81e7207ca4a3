/*
 * Stores schedule records as text, marks schedules that add no time to those before them, and lays
 * a record out on a week calendar. The version 2 text passes through the token writer and reader,
 * while the older property text is split into lines, parsed value by value and gathered in a
 * temporary record. For the warnings, each record is expanded into dated segments that are merged
 * into one shared list, so list order decides the result. CalcRects fills the rectangles that the
 * hit and border tests search, so it has to run before them and again after a time or date
 * changes.
 */
#include "SchedulerDef.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace RulesReader;

namespace {

TRulesTime toRulesTime(const QTime& t) { return RulesTime(t.hour(), t.minute()); }

// An impossible time such as 24:00 or 8:75 becomes midnight.
QTime fromRulesTime(TRulesTime t) {
  const QTime r(t >> 8, t & 0xFF);
  return r.isValid() ? r : QTime(0, 0);
}

// The position is the TDateType value, both when writing and when reading, so the order must
// follow the enum.
const char* const kDateTypeNames[] = {"dtDaysOfWeek", "dtDateFrame", "dtFromDate", "dtHolidays"};
// The position is the bit number in DaysOfWeek, with Sunday as 0. Reading compares the spelling
// exactly, Wednsday included, so changing an entry would make texts already written unreadable.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednsday", "Thursday", "Friday", "Saturday"};
// Day 0 of the date numbers in the property text; 36526 is 1 January 2000.
const QDate kDelphiEpoch(1899, 12, 30);

// Counted in QChar units, not bytes; it bounds the whole text and also each joined value.
constexpr int kMaxVer1TextLength = 64 * 1024;

// A quote is doubled and a control character leaves the quotes as a code: it's becomes 'it''s',
// and a line feed between a and b gives 'a'#10'b'. parseDelphiString reverses both.
QString quoteDelphi(const QString& s) {
  QString out = QStringLiteral("'");
  for (QChar c : s) {
    if (c == QLatin1Char('\''))
      out += QStringLiteral("''");
    else if (c.unicode() < 32)
      out += QStringLiteral("'#%1'").arg(int(c.unicode()));
    else
      out += c;
  }
  out += QLatin1Char('\'');
  return out;
}

// Reads the value of one property line: a quoted string with #n character codes and "+" joins,
// which may continue on the following lines.
class Ver1Lines {
public:
  explicit Ver1Lines(const QString& text) : lines(text.split(QLatin1Char('\n'))) {
    // With the indentation gone, the closing line and the property names can be compared directly.
    for (QString& l : lines) l = l.trimmed();
  }
  // Skipping empty lines also absorbs the extra line that a CR LF pair leaves once the CR has been
  // turned into a line feed.
  bool next(QString& line) {
    while (pos < lines.size()) {
      line = lines[pos++];
      if (!line.isEmpty()) return true;
    }
    return false;
  }
  QStringList lines;
  qsizetype pos = 0;
};

// Being noreturn lets functions with a result, such as parseBool, end in this call.
[[noreturn]] void bad(const QString& what) {
  throw ERulesConvertError(QStringLiteral("Invalid schedule record text: %1").arg(what));
}

// A string value: quoted parts ('' inside is one quote) and #n character codes, side by side
// or joined by "+" (also across lines).
QString parseDelphiString(const QString& value) {
  QString out;
  qsizetype i = 0;
  // True at the start and after each "+", when a quoted part or a code must follow. It makes a
  // leading, doubled or trailing "+" an error, as well as an empty value.
  bool needToken = true;
  while (i < value.size()) {
    const QChar c = value[i];
    if (c == QLatin1Char(' ')) {
      ++i;
    } else if (c == QLatin1Char('+') && !needToken) {
      needToken = true;
      ++i;
    } else if (c == QLatin1Char('\'')) {
      ++i;
      for (;;) {
        if (i >= value.size()) bad(QStringLiteral("unterminated string"));
        if (value[i] == QLatin1Char('\'')) {
          // Two quotes in a row are one quote of the text and the part goes on; a single one
          // closes it. In 'it''s' the second and third quotes yield the apostrophe and the last
          // one ends the part.
          if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += value[i++];
      }
      needToken = false;
    } else if (c == QLatin1Char('#')) {
      // Steps past the # and takes at most six digits. The code must then fit one QChar and not be
      // 0, so #13 is accepted and #70000 is refused.
      qsizetype j = ++i;
      while (j < value.size() && value[j].isDigit() && j - i < 6) ++j;
      bool ok = false;
      const int code = value.mid(i, j - i).toInt(&ok);
      if (!ok || code <= 0 || code > 0xFFFF) bad(QStringLiteral("bad character code"));
      out += QChar(code);
      i = j;
      needToken = false;
    } else {
      bad(QStringLiteral("unexpected text in a string"));
    }
  }
  if (needToken) bad(QStringLiteral("empty string value"));
  return out;
}

// A trailing "+" cannot belong to quoted text, since a closing quote would follow it, so it marks
// a value that goes on in the next non-empty line. The size check in the loop stops a long chain
// of such lines.
QString joinContinuations(const QString& first, Ver1Lines& lines) {
  QString value = first;
  while (value.endsWith(QLatin1Char('+'))) {
    QString next;
    if (!lines.next(next)) bad(QStringLiteral("string continues past the end"));
    value += QLatin1Char(' ') + next;
    if (value.size() > kMaxVer1TextLength) bad(QStringLiteral("string too long"));
  }
  return value;
}

// Both bounds are inclusive. Callers pass the range of the target field, which keeps their
// narrowing casts free of loss.
qint64 parseInt(const QString& v, qint64 min, qint64 max) {
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok || n < min || n > max) bad(QStringLiteral("'%1' is no valid number").arg(v));
  return n;
}

// Case matters here, unlike in TRulesReader::ReadBoolean, and numbers are refused.
bool parseBool(const QString& v) {
  if (v == QLatin1String("True")) return true;
  if (v == QLatin1String("False")) return false;
  bad(QStringLiteral("'%1' is no boolean").arg(v));
}

double parseFloat(const QString& v) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d) || std::fabs(d) > 3.0e6) bad(QStringLiteral("'%1' is no date").arg(v));
  return d;
}

// The whole part counts days and the fraction is the time of day, so 36526.75 is still 1 January
// 2000.
QDate delphiDate(double d) { return kDelphiEpoch.addDays(qint64(std::floor(d))); }

QTime delphiTime(double d) {
  const double frac = d - std::floor(d);
  // Rounding makes up for the limited decimals: 0.3541666667 gives 510 minutes, which is 8:30. A
  // fraction just below 1 rounds to 1440, and the remainder turns that into midnight instead of an
  // invalid hour 24.
  const int minutes = int(std::lround(frac * 1440.0)) % 1440;
  return QTime(minutes / 60, minutes % 60);
}

// Fixed notation with ten decimals, far finer than the one minute (about 0.0007) that delphiTime
// has to recover.
QString delphiFloat(double d) { return QString::number(d, 'f', 10); }

}  // namespace

// The double quote is refused because the version 2 text cannot hold it and would change it to a
// single quote. An empty name passes.
bool TUIScheduleRecord::IsNameValid(const QString& name) {
  return name.size() <= kMaxNameLength && !name.contains(QLatin1Char('"'));
}

// Replaces whatever the writer held. Monday to Friday from 8:00 to 17:00 gives (Version 2 )(Name
// "Office" )(DaysOfWeek 62 )(TimeFrame 8:0 17:0 ). The reader relies on this order of sections.
// Order, Enabled and the service and script ids are not part of this text.
void TUIScheduleRecord::WriteToStringStream(TRulesWriter& w) const {
  w.Clear();
  w.WriteBeginOfSection(QStringLiteral("Version"));
  w.WriteInteger(2);
  w.WriteEndOfSection();
  w.WriteBeginOfSection(QStringLiteral("Name"));
  w.WriteQuotedString(Name);
  w.WriteEndOfSection();
  switch (DateType) {
    case dtDaysOfWeek:
      w.WriteBeginOfSection(QStringLiteral("DaysOfWeek"));
      w.WriteInteger(DaysOfWeek & 0x7F);
      break;
    case dtDateFrame:
      w.WriteBeginOfSection(QStringLiteral("DateFrame"));
      // Only month and day are stored, so a date range recurs each year and comes back in the year
      // 2000.
      w.WriteShortDate(DateFrom);
      w.WriteShortDate(DateTo);
      break;
    case dtFromDate:
      w.WriteBeginOfSection(QStringLiteral("DateOn"));
      w.WriteShortDate(DateFrom);
      break;
    case dtHolidays:
      w.WriteBeginOfSection(QStringLiteral("Holidays"));
      // Without an id the section stays empty, which the reader takes as the null id.
      if (!IsNullId(HolidayID)) w.WriteDB_ID(HolidayID);
      break;
  }
  w.WriteEndOfSection();
  // The section is left out for an all-day schedule; the reader takes its absence as midnight to
  // midnight.
  if (!IsAllDay()) {
    w.WriteBeginOfSection(QStringLiteral("TimeFrame"));
    w.WriteTime(toRulesTime(TimeFrom));
    w.WriteTime(toRulesTime(TimeTo));
    w.WriteEndOfSection();
  }
}

// Sets the fields while reading, so after an exception the record may hold a mix of old and new
// values. ReadFromStringStream_Ver1 instead changes nothing until the whole text has been parsed.
void TUIScheduleRecord::ReadFromStringStream_Ver2(TRulesReader& r, const TScheduleHolidays* holidays) {
  r.ReadSection(QStringLiteral("Version"));
  const int version = r.ReadInteger();
  if (version != 2)
    throw ERulesReaderException(QStringLiteral("Invalid scheduler version %1, expected %2").arg(version).arg(2));
  // The Version section needs no explicit close, as ReadSection runs ahead to the next opening
  // parenthesis.
  r.ReadSection(QStringLiteral("Name"));
  Name = r.ReadString();
  // The name has been consumed as a quoted string by now, so a parenthesis inside it is not
  // mistaken for the end of the section.
  r.SkipEndOfSection();

  const QString section = r.ReadSection(QString());
  // These values also stand for a section name that matches none of the cases: a weekly schedule
  // with no days.
  DateType = dtDaysOfWeek;
  DaysOfWeek = 0;
  if (section.compare(QLatin1String("DaysOfWeek"), Qt::CaseInsensitive) == 0) {
    DaysOfWeek = TScheduleDays(r.ReadInteger() & 0x7F);
  } else if (section.compare(QLatin1String("DateFrame"), Qt::CaseInsensitive) == 0) {
    DateType = dtDateFrame;
    DateFrom = r.ReadShortDate();
    DateTo = r.ReadShortDate();
  } else if (section.compare(QLatin1String("DateOn"), Qt::CaseInsensitive) == 0) {
    DateType = dtFromDate;
    DateFrom = r.ReadShortDate();
  } else if (section.compare(QLatin1String("Holidays"), Qt::CaseInsensitive) == 0) {
    DateType = dtHolidays;
    HolidayID = kNullScheduleId;
    r.SkipWhites();
    if (!r.IsEndOfSection()) {
      HolidayID = r.ReadDB_ID();
      // An id that no longer exists is dropped to null. Without an Exists function the id is kept
      // as read.
      if (holidays && holidays->Exists && !holidays->Exists(HolidayID)) HolidayID = kNullScheduleId;
    }
  }
  r.SkipEndOfSection();

  // Trailing spaces have to go first, or the end test would miss the end and ReadSection would
  // throw for a missing TimeFrame.
  r.SkipWhites();
  TimeFrom = TimeTo = QTime(0, 0);
  if (r.IsEndOfStream()) return;
  r.ReadSection(QStringLiteral("TimeFrame"));
  TimeFrom = fromRulesTime(r.ReadTime());
  TimeTo = fromRulesTime(r.ReadTime());
  r.SkipEndOfSection();
}

void TUIScheduleRecord::ReadFromStringStream_Ver1(const QString& text) {
  if (text.size() > kMaxVer1TextLength) bad(QStringLiteral("text too long"));
  // Texts with CR, LF or both are accepted alike, since the empty lines this creates are skipped.
  Ver1Lines lines(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  QString line;
  if (!lines.next(line)) bad(QStringLiteral("empty text"));
  {
    // Accepts "object TUIScheduleRecord" as well as the form with an instance name and a colon
    // between the two words.
    const QStringList head = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool named = head.size() == 3 && head[1].endsWith(QLatin1Char(':'));
    if (head.isEmpty() || head[0] != QLatin1String("object") || !(head.size() == 2 || named) ||
        head.last() != QLatin1String("TUIScheduleRecord"))
      bad(QStringLiteral("no schedule record object"));
  }
  TUIScheduleRecord r;  // the published properties start from zero
  // A text without PEnabled thus gives a disabled record.
  r.Enabled = false;
  bool ended = false;
  while (lines.next(line)) {
    if (line == QLatin1String("end")) {
      ended = true;
      break;
    }
    // Only the first equals sign splits the line, so a string value may contain more of them. A
    // line without one, or with no name before it, is refused.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) bad(QStringLiteral("line \"%1\"").arg(line.left(40)));
    const QString name = line.left(eq).trimmed();
    // Joining has to come before the name is examined, because it consumes the following lines,
    // which would otherwise be read as properties.
    const QString value = joinContinuations(line.mid(eq + 1).trimmed(), lines);
    constexpr qint64 kI32Min = -2147483648LL, kI32Max = 2147483647LL, kU32Max = 4294967295LL;
    // Names are matched exactly, an unknown one is an error, and a repeated one overwrites the
    // earlier value. Tag and Name are checked for form, but their values are dropped.
    if (name == QLatin1String("PServiceBoxID")) r.ServiceID.boxID = quint32(parseInt(value, 0, kU32Max));
    else if (name == QLatin1String("PServicedbID")) r.ServiceID.dbID = qint32(parseInt(value, kI32Min, kI32Max));
    else if (name == QLatin1String("PScriptBoxID")) r.ScriptID.boxID = quint32(parseInt(value, 0, kU32Max));
    else if (name == QLatin1String("PScriptdbID")) r.ScriptID.dbID = qint32(parseInt(value, kI32Min, kI32Max));
    else if (name == QLatin1String("PHolidayBoxID")) r.HolidayID.boxID = quint32(parseInt(value, 0, kU32Max));
    else if (name == QLatin1String("PHolidaydbID")) r.HolidayID.dbID = qint32(parseInt(value, kI32Min, kI32Max));
    else if (name == QLatin1String("POrder")) r.Order = int(parseInt(value, kI32Min, kI32Max));
    else if (name == QLatin1String("Tag")) parseInt(value, kI32Min, kI32Max);
    else if (name == QLatin1String("PEnabled")) r.Enabled = parseBool(value);
    else if (name == QLatin1String("PUser")) r.AAUser = parseBool(value);
    else if (name == QLatin1String("PIsAdvancedAA")) r.IsAdvancedAA = parseBool(value);
    else if (name == QLatin1String("PDateType")) {
      int found = -1;
      for (int i = 0; i < 4; ++i)
        if (value == QLatin1String(kDateTypeNames[i])) found = i;
      if (found < 0) bad(QStringLiteral("date type \"%1\"").arg(value.left(40)));
      r.DateType = TDateType(found);
    } else if (name == QLatin1String("PDaysOfWeek")) {
      if (!value.startsWith(QLatin1Char('[')) || !value.endsWith(QLatin1Char(']'))) bad(QStringLiteral("day set"));
      r.DaysOfWeek = 0;
      // [Monday, Friday] splits into two parts, the second with a leading space that trimmed
      // removes, and sets bits 1 and 5, giving 34. An empty pair of brackets leaves no day set.
      for (const QString& part : value.mid(1, value.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int found = -1;
        for (int i = 0; i < 7; ++i)
          if (part.trimmed() == QLatin1String(kDayNames[i])) found = i;
        if (found < 0) bad(QStringLiteral("day \"%1\"").arg(part.trimmed().left(40)));
        r.DaysOfWeek |= WeekDayBit(TWeekDays(found));
      }
    } else if (name == QLatin1String("PDateFrom")) r.DateFrom = delphiDate(parseFloat(value));
    else if (name == QLatin1String("PDateTo")) r.DateTo = delphiDate(parseFloat(value));
    else if (name == QLatin1String("PTimeFrom")) r.TimeFrom = delphiTime(parseFloat(value));
    else if (name == QLatin1String("PTimeTo")) r.TimeTo = delphiTime(parseFloat(value));
    else if (name == QLatin1String("PName")) r.Name = parseDelphiString(value);
    else if (name == QLatin1String("PWorkflow")) r.AAName = parseDelphiString(value);
    else if (name == QLatin1String("Name")) parseDelphiString(value);
    else bad(QStringLiteral("property \"%1\"").arg(name.left(40)));
  }
  // A missing end line means that the text was cut off, so nothing is taken over from it.
  if (!ended) bad(QStringLiteral("no end line"));
  while (lines.next(line)) bad(QStringLiteral("text after the end line"));

  // Reached only when the whole text was valid. Properties absent from the text reset their field
  // to the value of the fresh record instead of keeping the old one.
  ServiceID = r.ServiceID;
  ScriptID = r.ScriptID;
  HolidayID = r.HolidayID;
  Order = r.Order;
  Enabled = r.Enabled;
  AAUser = r.AAUser;
  IsAdvancedAA = r.IsAdvancedAA;
  DateType = r.DateType;
  DaysOfWeek = r.DaysOfWeek;
  DateFrom = r.DateFrom;
  DateTo = r.DateTo;
  TimeFrom = r.TimeFrom;
  TimeTo = r.TimeTo;
  Name = r.Name;
  AAName = r.AAName;
}

QString TUIScheduleRecord::WriteVer1Text() const {
  QStringList l;
  l << QStringLiteral("object TUIScheduleRecord");
  // Both arguments go in with one call, so a "%1" or "%2" inside a value is not replaced.
  auto prop = [&](const char* n, const QString& v) { l << QStringLiteral("  %1 = %2").arg(QLatin1String(n), v); };
  prop("PServiceBoxID", QString::number(ServiceID.boxID));
  prop("PServicedbID", QString::number(ServiceID.dbID));
  prop("PScriptBoxID", QString::number(ScriptID.boxID));
  prop("PScriptdbID", QString::number(ScriptID.dbID));
  prop("POrder", QString::number(Order));
  prop("PEnabled", QLatin1String(Enabled ? "True" : "False"));
  prop("PUser", QLatin1String(AAUser ? "True" : "False"));
  prop("PDateType", QLatin1String(kDateTypeNames[DateType]));
  QStringList days;
  for (int i = 0; i < 7; ++i)
    if (DaysOfWeek & (1u << i)) days << QLatin1String(kDayNames[i]);
  prop("PDaysOfWeek", QLatin1Char('[') + days.join(QStringLiteral(", ")) + QLatin1Char(']'));
  // Invalid dates, midnight times and empty strings are left out. The parser accepts a text
  // without these properties.
  if (DateFrom.isValid()) prop("PDateFrom", delphiFloat(double(kDelphiEpoch.daysTo(DateFrom))));
  if (DateTo.isValid()) prop("PDateTo", delphiFloat(double(kDelphiEpoch.daysTo(DateTo))));
  // The time is a fraction of a day: 8:30 is 30600 of 86400 seconds, written as 0.3541666667.
  if (TimeFrom != QTime(0, 0)) prop("PTimeFrom", delphiFloat(QTime(0, 0).secsTo(TimeFrom) / 86400.0));
  if (TimeTo != QTime(0, 0)) prop("PTimeTo", delphiFloat(QTime(0, 0).secsTo(TimeTo) / 86400.0));
  if (!Name.isEmpty()) prop("PName", quoteDelphi(Name));
  if (!AAName.isEmpty()) prop("PWorkflow", quoteDelphi(AAName));
  prop("PHolidayBoxID", QString::number(HolidayID.boxID));
  prop("PHolidaydbID", QString::number(HolidayID.dbID));
  prop("PIsAdvancedAA", QLatin1String(IsAdvancedAA ? "True" : "False"));
  l << QStringLiteral("end");
  return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ---------------------------------------------------------------------------------------------
TUIScheduleRecord* TUIScheduleList::Records(int i) const {
  // Null also for an empty slot inside the list, so callers must test the result even for a valid
  // index.
  return i < 0 || i >= Count() ? nullptr : FItems[size_t(i)].get();
}

// Takes ownership and destroys the record that was in the slot. An index past the end grows the
// list with empty slots: setting 3 in a list of one leaves 1 and 2 null. Negative indexes are
// ignored, and the record passed is then destroyed.
void TUIScheduleList::SetRecord(int i, std::unique_ptr<TUIScheduleRecord> r) {
  if (i < 0) return;
  if (i >= Count()) FItems.resize(size_t(i) + 1);
  FItems[size_t(i)] = std::move(r);
}

TUIScheduleRecord* TUIScheduleList::Add(std::unique_ptr<TUIScheduleRecord> r) {
  FItems.push_back(std::move(r));
  // The pointer is to the record, not to its slot, so it stays valid when the list grows or is
  // sorted, for as long as the record lives.
  return FItems.back().get();
}

// Hands ownership to the caller and moves later records down by one. Unlike Records, an index out
// of range throws.
std::unique_ptr<TUIScheduleRecord> TUIScheduleList::Take(int i) {
  auto r = std::move(FItems.at(size_t(i)));
  FItems.erase(FItems.begin() + i);
  return r;
}

void TUIScheduleList::Insert(int i, std::unique_ptr<TUIScheduleRecord> r) {
  // An index out of range is moved to the nearest end of the list.
  FItems.insert(FItems.begin() + std::clamp(i, 0, Count()), std::move(r));
}

// Compares addresses, not contents; a null pointer finds the first empty slot.
int TUIScheduleList::IndexOf(const TUIScheduleRecord* r) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].get() == r) return i;
  return -1;
}

void TUIScheduleList::SortByOrder() {
  // Stable, so records with equal Order keep their present sequence. Empty slots count as Order 0.
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    const int oa = a ? a->Order : 0, ob = b ? b->Order : 0;
    return oa < ob;
  });
}

// ---------------------------------------------------------------------------------------------
std::vector<TTimeSegment> TTimeSegmentList::Segments() const {
  std::vector<TTimeSegment> out;
  // The map goes from start to end of a segment, so the result is sorted by start.
  for (const auto& [from, to] : FItems) out.push_back({from, to});
  return out;
}

// Keeps the held segments apart by merging whatever overlaps or touches. With 10-20 and 30-40
// held, adding 12-18 changes nothing and is completely overlapped, while adding 15-30 leaves the
// single segment 10-40 and is partly overlapped. The start must not lie after the end.
TTypeOfTimeCollision TTimeSegmentList::AddNewSegment(const TTimeSegment& a) {
  // The first segment that may touch `a`: the last one starting at or before a's start, when it
  // reaches that far, else the first one after.
  auto it = FItems.upper_bound(a.TimeFrom);
  if (it != FItems.begin()) {
    auto prev = std::prev(it);
    if (prev->second >= a.TimeFrom) it = prev;
  }
  if (it == FItems.end() || it->first > a.TimeTo) {
    FItems.emplace(a.TimeFrom, a.TimeTo);
    return tcNoCollision;
  }
  // Looking at one segment is enough: held segments never touch, so a span that is fully covered
  // lies inside a single one.
  if (it->first <= a.TimeFrom && it->second >= a.TimeTo) return tcCompletelyOverlapped;
  qint64 from = std::min(a.TimeFrom, it->first);
  qint64 to = std::max(a.TimeTo, it->second);
  auto end = std::next(it);
  while (end != FItems.end() && end->first <= to) {
    to = std::max(to, end->second);
    ++end;
  }
  // Erasing comes first because the merged segment may start at the same key, and emplace does not
  // replace an existing entry.
  FItems.erase(it, end);
  FItems.emplace(from, to);
  return tcPartiallyOverlapped;
}

TTypeOfTimeCollision TTimeSegmentList::AddNewSegment(const QDate& dateFrom, const QDate& dateTo,
                                                     const QTime& timeFrom, const QTime& timeTo) {
  return AddNewSegment(TTimeSegment{TTimeSegment::Moment(dateFrom, timeFrom), TTimeSegment::Moment(dateTo, timeTo)});
}

// ---------------------------------------------------------------------------------------------
namespace {

// The date in `year`; February 29 in a year without it is the last day of February.
QDate inYear(const QDate& d, int year) {
  if (!d.isValid()) return {};
  const QDate r(year, d.month(), d.day());
  return r.isValid() ? r : QDate(year, 2, 28);
}

}  // namespace

// Walks the list in order and compares each record with the time claimed by those before it. After
// Monday to Friday 8:00 to 17:00, a Monday schedule from 9:00 to 12:00 adds nothing and gets the
// warning; in the reverse order neither does.
void AA_CheckForWarnings(TUIScheduleList& list, const TScheduleHolidays& holidays, const QDate& today) {
  const QDate horizonStart = today;
  // Covers the rest of this year and all of the next: from 10 May 2024 the last day looked at is
  // 31 December 2025.
  const QDate horizonEnd(today.year() + 2, 1, 1);  // exclusive
  TTimeSegmentList claimed;
  for (int i = 0; i < list.Count(); ++i) {
    TUIScheduleRecord* r = list.Records(i);
    if (!r) continue;
    // Starts at the strongest state, and addDay lowers it to the weakest seen, so one day with new
    // time is enough to avoid the warning. This needs tcCompletelyOverlapped to be the highest
    // enum value.
    TTypeOfTimeCollision state = tcCompletelyOverlapped;
    auto addDay = [&](const QDate& d) {
      // Equal times and overnight times end on the following day: midnight to midnight covers the
      // full day, and 22:00 to 6:00 ends the next morning.
      const bool sameDay = r->TimeFrom < r->TimeTo;
      const TTypeOfTimeCollision c =
          claimed.AddNewSegment(d, sameDay ? d : d.addDays(1), r->TimeFrom, r->TimeTo);
      state = std::min(state, c);
    };
    switch (r->DateType) {
      case dtDaysOfWeek:
        // Qt numbers Monday 1 to Sunday 7; the remainder moves Sunday to 0, matching the bits of
        // DaysOfWeek.
        for (QDate d = horizonStart; d < horizonEnd; d = d.addDays(1))
          if (r->DaysOfWeek & (1u << (d.dayOfWeek() % 7))) addDay(d);
        break;
      case dtDateFrame:
      case dtFromDate:
        for (int year = today.year(); year <= today.year() + 1; ++year) {
          // A February 29 the year lacks: a range starts on 1 March and ends on the 28th (as the
          // calendar shows it); a single date has no day that year.
          if (!r->DateFrom.isValid()) continue;
          QDate start;
          if (!SafeRecodeYear(start, year, r->DateFrom) && r->DateType == dtFromDate) continue;
          const QDate& last = r->DateType == dtFromDate ? r->DateFrom : r->DateTo;
          QDate end = r->DateType == dtFromDate ? start : inYear(last, year);
          if (!end.isValid()) continue;
          // Compares the stored dates, not the recoded ones. A range of just February 29 becomes 1
          // March to 28 February in a year without that day, and must not be taken for one that
          // runs over New Year.
          const bool sameDay = r->DateFrom.month() == last.month() && r->DateFrom.day() == last.day();
          // An end before the start means the range crosses New Year: 20 December to 5 January
          // ends in the following year.
          if (end < start && !sameDay) end = inYear(last, year + 1);
          const QDate from = std::max(start, horizonStart);
          const QDate to = std::min(end.addDays(1), horizonEnd);
          for (QDate d = from; d < to; d = d.addDays(1)) addDay(d);
        }
        break;
      case dtHolidays: {
        const bool exists = IsNullId(r->HolidayID) || !holidays.Exists || holidays.Exists(r->HolidayID);
        bool any = false;
        if (exists && holidays.Covers)
          for (QDate d = horizonStart; d < horizonEnd; d = d.addDays(1))
            if (holidays.Covers(r->HolidayID, d)) {
              any = true;
              addDay(d);
            }
        // Without this, a holiday schedule with no covered day would keep the starting state and
        // get the warning.
        if (!any) state = tcNoCollision;
        break;
      }
    }
    r->FHasWarnings = state == tcCompletelyOverlapped;
  }
}

// ---------------------------------------------------------------------------------------------
bool SafeRecodeYear(QDate& newDate, int year, const QDate& oldDate) {
  // The result is filled in either case: February 29 recoded to 2025 gives 1 March and false.
  newDate = QDate(year, oldDate.month(), oldDate.day());
  if (newDate.isValid()) return true;
  newDate = QDate(year, 3, 1);
  return false;
}

// Works in two steps: the date type yields spans of day columns, then the times turn each span
// into one or two rectangles. Column 0 is weekStart and bit 0 of DaysOfWeek is Sunday, so
// weekStart has to be a Sunday.
void TUIScheduleRecord::CalcRects(const QDate& weekStart, int cellWidth, int cellHeight,
                                  const TScheduleHolidays* holidays) {
  FRects.clear();
  struct Span {
    int left, right;  // columns, right exclusive
  };
  std::vector<Span> spans;
  const QDate weekEnd = weekStart.addDays(6);
  const bool fromOk = DateFrom.isValid() && SafeRecodeYear(CalcDateFrom, weekStart.year(), DateFrom);
  if (DateTo.isValid() && !SafeRecodeYear(CalcDateTo, weekStart.year(), DateTo))
    CalcDateTo = QDate(weekStart.year(), 2, 28);  // the last day of February
  // Clips a date range to the week. With the week starting on 3 March 2024, 5 to 20 March gives
  // left 2 and right 7; a range that misses the week adds nothing.
  auto place = [&](const QDate& from, const QDate& to) {
    const bool shown = (from >= weekStart && from <= weekEnd) || (to >= weekStart && to <= weekEnd) ||
                       (from <= weekStart && to >= weekEnd);
    if (!shown) return;
    const int left = from <= weekStart ? 0 : int(weekStart.daysTo(from));
    const int right = std::min(int(weekStart.daysTo(std::min(to, weekEnd))), 6) + 1;
    if (right > left) spans.push_back({left, right});
  };
  auto isHoliday = [&](const QDate& d) {
    if (!holidays || !holidays->Covers) return false;
    if (!IsNullId(HolidayID) && holidays->Exists && !holidays->Exists(HolidayID)) return false;
    return holidays->Covers(HolidayID, d);
  };
  // Tells whether the schedule runs on the day before the week, whose overnight part would reach
  // into the first column.
  bool activeDayBefore = false;
  const QDate dayBefore = weekStart.addDays(-1);
  switch (DateType) {
    case dtDaysOfWeek: {
      int start = -1;
      // Runs one step past Saturday so that a run still open there is closed. Monday to Wednesday
      // gives the span 1 to 4, right exclusive.
      for (int d = 0; d <= 7; ++d) {
        const bool on = d < 7 && (DaysOfWeek & (1u << d));
        if (on && start < 0) start = d;
        if (!on && start >= 0) {
          spans.push_back({start, d});
          start = -1;
        }
      }
      activeDayBefore = DaysOfWeek & (1u << Saturday);
      break;
    }
    case dtDateFrame:
      if (!CalcDateFrom.isValid() || !CalcDateTo.isValid()) break;
      // A range over New Year is placed twice, as the week may lie at either end of its year: for
      // 2024, 20 December to 5 January is tried as 2024 to 2025 and as 2023 to 2024.
      if (CalcDateTo < CalcDateFrom) {
        place(CalcDateFrom, CalcDateTo.addYears(1));
        place(CalcDateFrom.addYears(-1), CalcDateTo);
      } else {
        place(CalcDateFrom, CalcDateTo);
      }
      activeDayBefore = dayBefore.month() == CalcDateTo.month() && dayBefore.day() == CalcDateTo.day();
      break;
    case dtFromDate:
      // A single February 29 has no day in this year, so the rectangles stay empty.
      if (!fromOk) return;
      if (CalcDateFrom >= weekStart && CalcDateFrom <= weekEnd) {
        const int c = int(weekStart.daysTo(CalcDateFrom));
        spans.push_back({c, c + 1});
      }
      activeDayBefore = dayBefore.month() == CalcDateFrom.month() && dayBefore.day() == CalcDateFrom.day();
      break;
    case dtHolidays: {
      int start = -1;
      for (int d = 0; d <= 7; ++d) {
        const bool on = d < 7 && isHoliday(weekStart.addDays(d));
        if (on && start < 0) start = d;
        if (!on && start >= 0) {
          spans.push_back({start, d});
          start = -1;
        }
      }
      activeDayBefore = isHoliday(dayBefore);
      break;
    }
  }
  // The added minute makes 23:59 reach the bottom of the grid: with a cell height of 40 it gives
  // 960, while 0:00 still truncates to 0.
  auto y = [cellHeight](const QTime& t) { return int((t.hour() + (t.minute() + 1) / 60.0) * cellHeight); };
  const QTime endOfDay(23, 59);
  std::vector<QRect> rects;
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    const Span& sp = *it;
    auto add = [&](int l, int r, int top, int bottom) {
      // QRect corners given as points are inclusive, hence the subtractions: columns 1 up to 3 at
      // width 100 cover x 100 to 299.
      rects.push_back(QRect(QPoint(l * cellWidth, top), QPoint(r * cellWidth - 1, bottom - 1)));
    };
    // An overnight schedule needs two parts. Monday 22:00 to 6:00 draws the evening in column 1
    // and the morning in column 2.
    if (TimeFrom > TimeTo) {
      add(sp.left, sp.right, y(TimeFrom), y(endOfDay));
      if (sp.right - 1 < 6) add(sp.left + 1, sp.right + 1, y(QTime(0, 0)), y(TimeTo));
    } else if (IsAllDay()) {
      add(sp.left, sp.right, y(QTime(0, 0)), y(endOfDay));
    } else {
      add(sp.left, sp.right, y(TimeFrom), y(TimeTo));
    }
  }
  // The morning after the day before the week: a Saturday schedule from 22:00 to 6:00 shows up in
  // the Sunday column.
  if (TimeFrom > TimeTo && activeDayBefore)
    rects.push_back(QRect(QPoint(0, y(QTime(0, 0))), QPoint(cellWidth - 1, y(TimeTo) - 1)));
  FRects = std::move(rects);
}

bool TUIScheduleRecord::HitTest(int x, int y) const {
  for (const QRect& r : FRects)
    if (x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom()) return true;
  return false;
}

// Sets border to 0 near the top edge and 1 near the bottom, within two pixels either way;
// otherwise border is left untouched. The top is tested first, so it wins on a very flat
// rectangle. Adding 1 to bottom and right undoes the inclusive corners.
bool TUIScheduleRecord::BorderTest(int x, int y, int& border) const {
  for (const QRect& r : FRects) {
    if (x < r.left() || x > r.right() + 1) continue;
    if (std::abs(y - r.top()) < 3) {
      border = 0;
      return true;
    }
    if (std::abs(y - (r.bottom() + 1)) < 3) {
      border = 1;
      return true;
    }
    return false;
  }
  return false;
}

bool TUIScheduleRecord::BorderTest_X_Only(int x) const {
  for (const QRect& r : FRects)
    if (x >= r.left() && x <= r.right() + 1) return true;
  return false;
}

// Turns a pixel row into a time and moves the start (border 0) or the end (otherwise) to it. True
// means that a time really changed; the rectangles stay as they were until CalcRects runs again.
bool TUIScheduleRecord::ExtendTimeBorderTo(int y, int cellHeight, int border) {
  if (y < 0 || y > 24 * cellHeight || cellHeight <= 0) return false;
  const int hour = y / cellHeight;
  int minute = int((y % cellHeight) / (cellHeight / 60.0));
  // Rounds down to the quarter hour: with a cell height of 40, y 355 is hour 8 and minute 52,
  // which becomes 8:45.
  minute -= minute % 15;
  // The bottom edge of the grid is hour 24, which QTime cannot hold, so it counts as midnight.
  const QTime n = hour >= 24 ? QTime(0, 0) : QTime(hour, minute);
  const QTime f = TimeFrom, t = TimeTo;
  const QTime midnight(0, 0);
  if (border == 0) {
    // The start may not be moved to or past the end of a same-day schedule. When the end is
    // earlier than the start, the new start must stay after it or be midnight; with equal times it
    // may go anywhere.
    const bool ok = (f < t && n < t) || f == t || (f > t && (n > t || n == midnight));
    if (!ok || n == f) return false;
    TimeFrom = n;
  } else {
    // Midnight is allowed as the end of a day, so 8:00 to 17:00 can be stretched to 8:00 to 0:00.
    // From there the start is the later time, and a new end such as 17:00 is accepted because it
    // lies after 8:00.
    const bool ok = (f < t && (n > f || n == midnight)) || f == t || (f > t && n > f);
    if (!ok || n == t) return false;
    TimeTo = n;
  }
  return true;
}
