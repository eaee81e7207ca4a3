/*
 * Turns filtered log messages into texts, colours, a sort order and export forms, and keeps them
 * in a grid. An event is addressed by its position in the filter's list, and the view looks its
 * message up again on each call, so it holds no copy of the events. Grid rows carry that position
 * as row data; sorting compares rows through CompareRows, which hands the work to the view's
 * Compare. The time shift and the captions belong to the view, so after either changes the cells
 * stay as they were until RewriteRows runs.
 */
#include "SyslogView.h"

#include "forms/monitors/SyslogModel.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>

QString SyslogSeverityText(int severity) {
  static const char* const kNames[] = {"Emergency", "Alert",  "Critical",    "Error",
                                       "Warning",   "Notice", "Information", "Debug"};
  return severity >= 0 && severity <= 7 ? QLatin1String(kNames[severity]) : QStringLiteral("Unknown Severity");
}

QString CsvField(const QString& text, bool forceQuotes) {
  const bool quote = forceQuotes || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                     text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
  if (!quote) return text;
  QString out = text;
  // Inner quotes are doubled before the outer pair goes on, otherwise the enclosing quotes would
  // be doubled too: a "b" c becomes "a ""b"" c".
  out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

TSyslogView::TSyslogView(const TLogServerMessages* messages, const TViewFilter* filter)
    : FMessages(messages), FFilter(filter) {}

void TSyslogView::SetColors(const unsigned (&foreground)[8], const unsigned (&background)[8]) {
  std::copy(std::begin(foreground), std::end(foreground), FForeground);
  std::copy(std::begin(background), std::end(background), FBackground);
}

QString TSyslogView::Caption(int column) const {
  switch (column) {
    case 1: return FVelmTime ? QStringLiteral("Velm Date") : QStringLiteral("Date");
    case 2: return FVelmTime ? QStringLiteral("Velm Time") : QStringLiteral("Time");
    case 3: return QStringLiteral("Severity");
    case 4: return QStringLiteral("Description");
    default: return QString();
  }
}

int TSyslogView::EventCount() const { return int(FFilter->MessageIndexList.size()); }

// Two lookups: the event number picks an entry of the filter's list, and that entry is the index
// in the message store. The number has to lie within 0 .. EventCount() - 1; ScrollInfo and
// CompareRows test this before they get here.
const TLogServMessage& TSyslogView::Message(int event) const {
  return FMessages->At(FFilter->MessageIndexList.at(size_t(event)));
}

// Clamped because it indexes the eight-entry colour arrays. Texts uses the raw value, so a
// severity of 9 is drawn in the colours of 7 but reads "Unknown Severity".
int TSyslogView::Severity(int event) const { return std::clamp(Message(event).FSeverity, 0, 7); }

QColor TSyslogView::Foreground(int event) const { return QColor::fromRgb(FForeground[Severity(event)]); }

QColor TSyslogView::Background(int event) const { return QColor::fromRgb(FBackground[Severity(event)]); }

TSyslogRowTexts TSyslogView::Texts(int event) const {
  const TLogServMessage& m = Message(event);
  // The shift comes before the split into date and time, so the date rolls over with it: 23:30:00
  // with a shift of 3600 shows 00:30:00 under the next day's date.
  const QDateTime t = m.FEventTime.addSecs(FShift);
  return {t.date().toString(QStringLiteral("yyyy-MM-dd")), t.time().toString(QStringLiteral("HH:mm:ss")),
          SyslogSeverityText(m.FSeverity), m.FMessageText};
}

QString TSyslogView::CellText(int event, int column) const {
  if (column == 0) return QString::number(event + 1);
  const TSyslogRowTexts t = Texts(event);
  switch (column) {
    case 1: return t.Date;
    case 2: return t.Time;
    case 3: return t.Severity;
    case 4: return t.Description;
    default: return QString();
  }
}

void TSyslogView::ScrollInfo(int event, int firstSortColumn, QString& text, QString& date) const {
  text.clear();
  date.clear();
  if (event < 0 || event >= EventCount()) return;
  const TSyslogRowTexts t = Texts(event);
  date = t.Date + QLatin1Char(' ') + t.Time;
  switch (firstSortColumn) {
    case 0: text = QStringLiteral("# %1   Date :").arg(event + 1); break;
    case 3: text = t.Severity; break;
    case 4: text = t.Description; break;
    default: text = QStringLiteral("Date :"); break;
  }
}

TSyslogPanelPlace SyslogDescriptionPlace(int pitch, int rowTop, int firstRowTop, int gridBottom, int visibleRows,
                                         int extra, int textHeight) {
  TSyslogPanelPlace p;
  if (pitch <= 0) return p;
  // Rounds up to whole rows, always with at least one pixel to spare, and leaves the last pixel
  // line free. With pitch 20, extra 6 and textHeight 30, 36 / 20 + 1 gives 2 rows and a height of
  // 39; a total of exactly 40 already takes 3 rows, 59.
  p.Height = pitch * ((extra + textHeight) / pitch + 1) - 1;
  p.Top = rowTop;
  if (p.Top + p.Height > gridBottom) {
    // Moved up so that it ends with the last visible row. With firstRowTop 20, 5 visible rows of
    // 20 and a height of 39, a row at 100 would end at 139, past a gridBottom of 120, so the panel
    // starts at 81.
    p.Top = firstRowTop + pitch * visibleRows - p.Height;
    if (p.Top < firstRowTop) {
      p.Height = pitch * visibleRows - 1;
      p.Top = firstRowTop;
    }
  }
  return p;
}

// Appended events have higher numbers and are taken to be later, so a single ascending key on
// number, date or time keeps them at the end. A descending key, severity, description or a second
// key can place them between existing rows.
bool TSyslogView::NeedsResort(const std::vector<TSyslogSortKey>& keys) {
  if (keys.empty()) return false;
  return keys.size() > 1 || keys.front().Descending || keys.front().Column == 3 || keys.front().Column == 4;
}

int TSyslogView::CompareColumn(const TLogServMessage& ma, const TLogServMessage& mb, int a, int b, int column) const {
  switch (column) {
    case 0: return a < b ? -1 : (a > b ? 1 : 0);
    case 1:
    // Date and time both compare the full event time, so sorting by the Time column does not mix
    // days: 23:00 on one day comes before 01:00 on the next. The shift is the same for each event
    // and cannot alter the order.
    case 2: return ma.FEventTime < mb.FEventTime ? -1 : (mb.FEventTime < ma.FEventTime ? 1 : 0);
    case 3: return ma.FSeverity < mb.FSeverity ? -1 : (ma.FSeverity > mb.FSeverity ? 1 : 0);
    case 4: return ma.CompareMessage(mb);
    default: return 0;
  }
}

int TSyslogView::Compare(int a, int b, const std::vector<TSyslogSortKey>& keys) const {
  return Compare(a, b, keys.data(), int(keys.size()));
}

// Only the listed keys are reversed by Descending; the fallback to time and number stays
// ascending. Since the number is the last resort, two different events never compare equal, and
// the result does not depend on the rows' earlier order.
int TSyslogView::Compare(int a, int b, const TSyslogSortKey* keys, int count) const {
  const TLogServMessage& ma = Message(a);
  const TLogServMessage& mb = Message(b);
  for (int i = 0; i < count; ++i) {
    const int c = CompareColumn(ma, mb, a, b, keys[i].Column);
    if (c != 0) return keys[i].Descending ? -c : c;
  }
  // Equal values fall back to the event time, then the number (one order for every sort).
  if (const int c = CompareColumn(ma, mb, a, b, 1); c != 0) return c;
  return CompareColumn(ma, mb, a, b, 0);
}

// The texts are collected first because the padding depends on the longest value of each column.
// With "Error" and "Critical" in the list w3 is 8, so both severities fill 13 characters and the
// descriptions line up.
QString TSyslogView::TextForm(const std::vector<int>& events) const {
  std::vector<TSyslogRowTexts> texts;
  texts.reserve(events.size());
  int w1 = 0, w2 = 0, w3 = 0;
  for (int e : events) {
    texts.push_back(Texts(e));
    w1 = std::max(w1, int(texts.back().Date.size()));
    w2 = std::max(w2, int(texts.back().Time.size()));
    w3 = std::max(w3, int(texts.back().Severity.size()));
  }
  QStringList lines;
  lines.reserve(qsizetype(texts.size()));
  for (const TSyslogRowTexts& t : texts)
    lines << t.Date.leftJustified(w1 + 5) + t.Time.leftJustified(w2 + 5) + t.Severity.leftJustified(w3 + 5) +
                 t.Description;
  // Lines are joined, not terminated, so the last one has no line end; Export adds it for files.
  return lines.join(QStringLiteral("\r\n"));
}

QByteArray TSyslogView::CsvForm(const std::vector<int>& events) const {
  QString out;
  for (int e : events) {
    const TSyslogRowTexts t = Texts(e);
    out += CsvField(t.Date) + QLatin1Char(',') + CsvField(t.Time) + QLatin1Char(',') + CsvField(t.Severity) +
           QLatin1Char(',') + CsvField(t.Description, true) + QStringLiteral("\r\n");
  }
  return out.toUtf8();
}

QString TSyslogView::Export(const QString& path, const std::vector<int>& events) const {
  const bool csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure leaves
  // an existing file as it was. The result of write() needs no test of its own: after a write
  // error commit() fails.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return f.errorString();
  f.write(csv ? CsvForm(events) : (TextForm(events) + QStringLiteral("\r\n")).toUtf8());
  if (!f.commit()) return f.errorString();
  return {};
}

// ---- event grid --------------------------------------------------------------------------------

namespace {

// The event number itself travels in the pointer, which must not be dereferenced. Event 0 is
// therefore a null pointer, a valid value here.
void* EventData(int event) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(event)); }

}  // namespace

TSyslogGrid::TSyslogGrid(const TSyslogView* view, QWidget* parent) : TVelmStringGrid(parent), FView(view) {
  // The column order is shared with the view: position i here must match the column numbers in
  // Caption, CompareColumn and WriteRow.
  const int widths[kColumns] = {43, 88, 98, 113, 126};
  const char* names[kColumns] = {"Number", "Date", "Time", "Severity", "Description"};
  for (int i = 0; i < kColumns; ++i) {
    VelmGrid::TKGridColumn* c = Columns()->Add();
    c->SetName(QLatin1String(names[i]));
    c->SetCaption(FView->Caption(i));
    c->SetWidth(widths[i]);
    c->SetReadOnly(true);
  }
  Columns()->Items(0)->SetAlignment(VelmGrid::TAlignment::taCenter);
  SetGridOptions((GridOptions() | VelmGrid::goRowSelect | VelmGrid::goRangeSelect | VelmGrid::goColSizing) &
                 ~VelmGrid::TGridOptions(VelmGrid::goEditing));
  SetScrollBars(VelmGrid::TScrollStyle::ssVertical);
}

int TSyslogGrid::EventOfRow(int row) const {
  if (row < 0 || row >= RowCount()) return -1;
  return int(reinterpret_cast<std::intptr_t>(FRowData[size_t(row)]));
}

int TSyslogGrid::RowOfEvent(int event) const { return event < 0 ? -1 : IndexOfRowData(EventData(event)); }

void TSyslogGrid::WriteRow(int row, int event) {
  SetRowData(row, EventData(event));
  const TSyslogRowTexts t = FView->Texts(event);
  SetCell(0, row, QString::number(event + 1));
  SetCell(1, row, t.Date);
  SetCell(2, row, t.Time);
  SetCell(3, row, t.Severity);
  SetCell(4, row, t.Description);
}

void TSyslogGrid::ResizeRows(int count) {
  // The flag is cleared by a destructor, so Resizing() does not stay true if SetRowCount throws.
  FResizing = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FResizing};
  SetRowCount(count);
}

void TSyslogGrid::Fill() {
  const int n = FView->EventCount();
  // An update that is already open on entry belongs to the caller and is left open; EndUpdate runs
  // only for one opened here. AppendEvents and RewriteRows do the same.
  const bool painting = !Updating();
  BeginUpdate();
  ResizeRows(n);
  for (int i = 0; i < n; ++i) WriteRow(i, i);
  if (n > 0) Sort();
  if (painting) EndUpdate();
}

void TSyslogGrid::AppendEvents(int firstEvent, int count) {
  // Cut to what the filter holds: with 100 events, firstEvent 98 and count 5, two rows are added.
  count = std::min(count, FView->EventCount() - firstEvent);
  if (firstEvent < 0 || count <= 0) return;
  const int first = RowCount();
  const std::vector<TSyslogSortKey> keys = SortKeys();
  const bool resort = TSyslogView::NeedsResort(keys);
  const bool painting = !Updating();
  BeginUpdate();
  if (resort && first > 0 && count <= kInsertLimit) {
    // A few events among many sorted rows: each goes straight to its place (after its equals),
    // cheaper than sorting every row again.
    for (int e = firstEvent; e < firstEvent + count; ++e) {
      // Binary search for the first row that sorts after the event; it relies on the rows already
      // being in key order. For severities 2, 4, 4, 6 and a new 4, mid 2 is an older equal and
      // moves lo to 3, then mid 3 moves hi to 3, so the row goes in at 3. RowCount() is read again
      // for each event because the previous one added a row.
      int lo = 0, hi = RowCount();
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (FView->Compare(EventOfRow(mid), e, keys) <= 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      FResizing = true;
      InsertRow(lo);
      FResizing = false;
      WriteRow(lo, e);
    }
  } else {
    ResizeRows(first + count);
    for (int i = 0; i < count; ++i) WriteRow(first + i, firstEvent + i);
    if (resort) Sort();
  }
  if (painting) EndUpdate();
}

void TSyslogGrid::RewriteRows() {
  UpdateCaptions();
  const bool painting = !Updating();
  BeginUpdate();
  for (int r = 0; r < RowCount(); ++r) {
    const int e = EventOfRow(r);
    // A row whose event is no longer in the filter's list keeps its old texts, as there is no
    // message to read.
    if (e >= 0 && e < FView->EventCount()) WriteRow(r, e);
  }
  if (painting) EndUpdate();
}

void TSyslogGrid::UpdateCaptions() {
  for (int i = 0; i < kColumns; ++i) Columns()->Items(i)->SetCaption(FView->Caption(i));
}

std::vector<TSyslogSortKey> TSyslogGrid::SortKeys() const {
  std::vector<TSyslogSortKey> keys;
  // The grid's sorted columns are taken in their order, so the first becomes the primary key.
  for (int i = 0; i < SortedColumns().Count(); ++i) {
    const VelmGrid::TKGridColumn* c = SortedColumns().Items(i);
    if (c->SortOrder() == VelmGrid::TColumnSorting::csNone) continue;
    keys.push_back({c->Index(), c->SortOrder() == VelmGrid::TColumnSorting::csDsc});
  }
  return keys;
}

int TSyslogGrid::CompareRows(int a, int b) {
  const int ea = EventOfRow(a), eb = EventOfRow(b);
  const int n = FView->EventCount();
  // Rows without an event in the current list count as equal, which keeps the view from looking up
  // a message that is not there.
  if (ea < 0 || eb < 0 || ea >= n || eb >= n) return 0;
  // The keys without an allocation per comparison.
  TSyslogSortKey keys[kColumns];
  int count = 0;
  for (int i = 0; i < SortedColumns().Count() && count < kColumns; ++i) {
    const VelmGrid::TKGridColumn* c = SortedColumns().Items(i);
    if (c->SortOrder() != VelmGrid::TColumnSorting::csNone)
      keys[count++] = {c->Index(), c->SortOrder() == VelmGrid::TColumnSorting::csDsc};
  }
  return FView->Compare(ea, eb, keys, count);
}

std::vector<int> TSyslogGrid::SelectedEvents() const {
  std::vector<int> events;
  if (Empty()) return events;
  const VelmGrid::TGridRect s = Selection();
  // Clipped at both ends to existing rows, so each entry comes from a real row.
  for (int r = std::max(0, s.Top); r <= s.Bottom && r < RowCount(); ++r) events.push_back(EventOfRow(r));
  return events;
}

std::vector<int> TSyslogGrid::AllEvents() const {
  std::vector<int> events(static_cast<size_t>(RowCount()));
  for (int r = 0; r < RowCount(); ++r) events[size_t(r)] = EventOfRow(r);
  return events;
}
