/*
 * Provides free helper functions and a small character set for grids, edits and date values.
 * Column widths are measured with the grid's font, and the filters test UTF-16 units against
 * TCharSet, a table of 256 flags. Dates travel as day numbers whose sign belongs to the whole day,
 * while the fraction counts the time of day upwards. LimitPlainTextLength differs from the rest in
 * that it installs a handler that stays with the edit.
 */
#include "VelmUtils.h"

#include "VelmSortedGrid.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QStyle>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace VelmGrid {

// A null pointer gives an empty set. The unsigned cast keeps characters from 128 up from becoming
// negative indexes where char is signed.
TCharSet::TCharSet(const char* chars) {
  for (const char* p = chars; p && *p; ++p) FBits[static_cast<unsigned char>(*p)] = true;
}

TCharSet TCharSet::Range(char from, char to) {
  TCharSet s;
  // The int counter can pass 255, so a range ending at the last character still terminates.
  for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c) s.FBits[c] = true;
  return s;
}

TCharSet& TCharSet::operator+=(const TCharSet& other) {
  for (int i = 0; i < 256; ++i) FBits[i] = FBits[i] || other.FBits[i];
  return *this;
}

void TCharSet::Include(QChar ch) {
  if (ch.unicode() < 256) FBits[ch.unicode()] = true;
}

bool TCharSet::Contains(QChar ch) const { return ch.unicode() < 256 && FBits[ch.unicode()]; }

TCharSet::TCharSet(std::initializer_list<char> chars) {
  for (char c : chars) FBits[static_cast<unsigned char>(c)] = true;
}

bool TCharSet::operator==(const TCharSet& other) const { return std::equal(std::begin(FBits), std::end(FBits), std::begin(other.FBits)); }

bool TCharSet::IsEmpty() const { return std::none_of(std::begin(FBits), std::end(FBits), [](bool b) { return b; }); }

// Grid widths -----------------------------------------------------------------------------------

int GridTextFitWidth(TCustomDrawGrid* grid, const QString& text) { return grid->fontMetrics().horizontalAdvance(text) + 4; }

void AutofitColumn(TVelmStringGrid* grid, int colNum) {
  if (colNum < 0 || colNum >= grid->VisibleColumns().Count()) return;
  int w = GridTextFitWidth(grid, grid->VisibleColumns().Items(colNum)->Caption());
  for (int r = 0; r < grid->RowCount(); ++r) w = std::max(w, GridTextFitWidth(grid, grid->Cells(colNum, r)));
  grid->TCustomDrawGrid::SetColWidths(colNum, w);
}

void AutofitGridColumns(TVelmStringGrid* grid) {
  for (int c = 0; c < grid->TStringGrid::ColCount(); ++c) AutofitColumn(grid, c);
}

int GetGridWidth(TCustomDrawGrid* grid) {
  const int lw = grid->GridLineWidth();
  // The border on both sides takes the place of the line and edge widths around the cells.
  int w = 2 * grid->frameWidth();
  for (int c = 0; c < grid->ColCount(); ++c) {
    const int cw = grid->ColWidths(c);
    if (cw > 0) w += cw + lw;
  }
  // The line after the last column belongs to the cells here, so nothing is taken off without
  // a vertical scroll bar.
  if (grid->VisibleRowCount() < grid->RowCount() - grid->FixedRows())
    w += grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  return w;
}

int GetGridClientAreaWidth(TCustomDrawGrid* grid) {
  return grid->viewport()->width() - 2 * grid->GridLineWidth() * grid->ColCount() + 1;
}

void StretchGridColumns(TCustomDrawGrid* grid) {
  int extra = std::max(grid->width() - GetGridWidth(grid), 0);
  if (extra == 0) return;
  const int n = grid->ColCount();
  // Dividing what is left by the columns still to come spreads the rounding error: 10 pixels over
  // 3 columns become 3, then 4 (3.5 rounds to even), then 3.
  for (int i = 0; i < n; ++i) {
    const int share = static_cast<int>(std::nearbyint(static_cast<double>(extra) / (n - i)));
    grid->SetColWidths(i, grid->ColWidths(i) + share);
    extra -= share;
  }
}

void AjustColWith(TCustomDrawGrid* grid, int colNum, const QString& text) {
  const int need = GridTextFitWidth(grid, text);
  if (grid->ColWidths(colNum) < need) grid->SetColWidths(colNum, need);
}

// Text filters --------------------------------------------------------------------------------------

bool CheckString(const QString& text, const TCharSet& filter, QString& errorSymb) {
  errorSymb.clear();
  for (QChar ch : text)
    if (!filter.Contains(ch)) {
      errorSymb = ch;
      return false;
    }
  return true;
}

// Counts kept characters against maxLength, and 0 or less means no limit: the digits of "a1b2c3"
// with a limit of 2 give "12".
QString FilterStr(const QString& text, const TCharSet& allowedChars, int maxLength) {
  QString out;
  for (QChar ch : text) {
    if (maxLength > 0 && out.size() >= maxLength) break;
    if (allowedChars.Contains(ch)) out += ch;
  }
  return out;
}

QString FilterStrToIntStr(const QString& text, int maxLength) {
  const QString r = FilterStr(text, TCharSet::Range('0', '9'), maxLength);
  return r.isEmpty() ? QStringLiteral("0") : r;
}

QString FilterStrToIntStr(QLineEdit* edit) {
  // 32767 is QLineEdit's default limit and is taken as no limit.
  return FilterStrToIntStr(edit->text(), edit->maxLength() >= 32767 ? 0 : edit->maxLength());
}

// A doubled ampersand leaves one: in "A&&B" the first is removed at index 1, the second moves into
// its place and the loop goes on at index 2.
QString DelAmp(const QString& s) {
  QString r = s;
  for (qsizetype i = 0; i < r.size(); ++i)
    if (r[i] == QLatin1Char('&')) r.remove(i, 1);  // the character moving in is not examined
  return r;
}

int SymbolCount(const QString& s, QChar ch) { return static_cast<int>(s.count(ch)); }

QString RemoveRestrictedSymbolsFromEditControl(QLineEdit* edit, const TCharSet& allowedChars) {
  QString result;
  int p = edit->cursorPosition();
  if (edit->hasSelectedText()) p = edit->selectionStart();
  const QString text = edit->text();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (allowedChars.Contains(text[i]))
      result += text[i];
    else if (i + 1 < p)
      --p;
  }
  // Writing only on a difference keeps the caret, selection and undo history of an edit that
  // needed no change.
  if (edit->text() != result) {
    edit->setText(result);
    edit->setCursorPosition(p);
    QApplication::beep();
  }
  return result;
}

// Dates -----------------------------------------------------------------------------------------------

int CompareDates(double d1, double d2) {
  // The tolerance is about ten microseconds (1.1574e-10 days of 86400 seconds), which absorbs
  // rounding in the day fractions.
  if (std::fabs(d1 - d2) < 1.1574074074074074e-10) return 0;
  return d1 > d2 ? 1 : -1;
}

bool DateInRange(double d, double dateFrom, double dateTo) {
  return CompareDates(d, dateFrom) >= 0 && CompareDates(d, dateTo) <= 0;
}

// Joins the day of one value with the time of the other. The small addition before rounding down
// keeps a time such as 11:59:59.9999999 from losing a second.
double ExtractDateTime(double datePart, double timePart) {
  const double days = std::trunc(datePart);
  const double frac = std::fabs(timePart - std::trunc(timePart));
  // Hours, minutes and seconds only.
  const double secs = std::floor(frac * 86400.0 + 1e-6);
  const double t = secs / 86400.0;
  return days > 0 ? days + t : days - t;
}

namespace {
const QDateTime& Epoch() {
  static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  return e;
}
}  // namespace

// Example: 29 December 1899, 06:00 is day -1 with a fraction of 0.25 and becomes -1.25;
// DaysToDateTime splits it again with trunc and fabs.
double DateTimeToDays(const QDateTime& dt) {
  const double dayNo = static_cast<double>(Epoch().date().daysTo(dt.date()));
  const double frac = static_cast<double>(dt.time().msecsSinceStartOfDay()) / 86400000.0;
  // Before the epoch the day counts down while the time of day still counts up.
  return dayNo >= 0 ? dayNo + frac : dayNo - frac;
}

QDateTime DaysToDateTime(double days) {
  const double whole = std::trunc(days);
  const double frac = std::fabs(days - whole);
  const QDateTime d = Epoch().addDays(static_cast<qint64>(whole)).addMSecs(static_cast<qint64>(std::llround(frac * 86400000.0)));
  // The sum is made in UTC, where no clock change can shift it, and its date and time are then
  // taken as local.
  return QDateTime(d.date(), d.time());
}

double ExtractDateTime(const QDateTimeEdit* datePicker, const QDateTimeEdit* timePicker) {
  return ExtractDateTime(DateTimeToDays(datePicker->dateTime()), DateTimeToDays(timePicker->dateTime()));
}

// Strings ------------------------------------------------------------------------------------------

int SplitString2(const QString& source, TStringArray& dest, QChar delim, bool trimLastEmpty) {
  // Empty parts are skipped but still sized for: "a,,b" gives three slots, two of them filled. The
  // return value 2 is the number to go by unless trimLastEmpty has cut dest down to it.
  dest.clear();
  dest.resize(static_cast<size_t>(source.count(delim)) + 1);
  int stored = 0;
  QString run;
  for (QChar ch : source) {
    if (ch == delim) {
      if (!run.isEmpty()) dest[static_cast<size_t>(stored++)] = run;
      run.clear();
    } else {
      run += ch;
    }
  }
  if (!run.isEmpty()) dest[static_cast<size_t>(stored++)] = run;
  if (trimLastEmpty) dest.resize(static_cast<size_t>(stored));
  return stored;
}

void StringsToStringArray(const QStringList& strings, TStringArray& dest) { dest.assign(strings.begin(), strings.end()); }

void LimitPlainTextLength(QPlainTextEdit* edit, int maxLength) {
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
    const int excess = int(edit->toPlainText().size()) - maxLength;
    if (excess <= 0) return;
    QTextCursor c = edit->textCursor();
    // Removes the excess just before the caret, where the new text ended. With a limit of 10,
    // pasting 3 characters at position 4 of a full text leaves the caret at 7 and takes out 4 to
    // 7. The lower bound keeps the start from going negative. The removal fires textChanged again,
    // which then finds no excess.
    const int end = std::max(c.position(), excess);
    c.setPosition(end - excess);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    edit->setTextCursor(c);
  });
}

}  // namespace VelmGrid
