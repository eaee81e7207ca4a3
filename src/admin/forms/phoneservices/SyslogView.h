// What the "Syslog" window shows of the log-server connection's filtered messages: an event's
// texts and colours, how two events compare by a column, and the clipboard and file forms (CSV per
// RFC 4180 in UTF-8, or padded text); and the event grid, whose rows each keep their event number
// (the event's position in the filter's index list).
#pragma once

#include "grid/VelmSortedGrid.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <vector>

class TLogServerMessages;
struct TLogServMessage;
struct TViewFilter;

// "Emergency" ... "Debug" for 0 to 7, "Unknown Severity" otherwise.
QString SyslogSeverityText(int severity);

// One shown event's texts, its time on the shown clock.
struct TSyslogRowTexts {
  QString Date, Time, Severity, Description;
};

// A sort key: a column (0 number, 1 date, 2 time, 3 severity, 4 description) and its direction.
struct TSyslogSortKey {
  int Column = 1;
  bool Descending = false;
};

class TSyslogView {
public:
  TSyslogView(const TLogServerMessages* messages, const TViewFilter* filter);

  // The shift added to event times (the system's local clock when shown in its time).
  void SetShift(qint64 seconds) { FShift = seconds; }
  qint64 Shift() const { return FShift; }
  // "Velm Date" and "Velm Time" in place of "Date" and "Time".
  void SetLocalTimeHeaders(bool velmTime) { FVelmTime = velmTime; }
  QString Caption(int column) const;
  // Text and background colours by severity (0xRRGGBB); severities above 7 use 7.
  void SetColors(const unsigned (&foreground)[8], const unsigned (&background)[8]);
  QColor Foreground(int event) const;
  QColor Background(int event) const;

  // The filter's events: 0 .. EventCount() - 1.
  int EventCount() const;
  const TLogServMessage& Message(int event) const;
  TSyslogRowTexts Texts(int event) const;
  // What a grid cell of the column shows for the event (column 0 the number + 1).
  QString CellText(int event, int column) const;
  // Two events by the keys in order until a difference (a descending key reverses its result);
  // equal values fall back to the event time, then the number. Negative, 0 or positive.
  int Compare(int a, int b, const std::vector<TSyslogSortKey>& keys) const;
  int Compare(int a, int b, const TSyslogSortKey* keys, int count) const;
  // New events arrive in ascending order unless the keys put them elsewhere.
  static bool NeedsResort(const std::vector<TSyslogSortKey>& keys);
  // What the scroll-information panel shows for an event: its date and time, and a text by the
  // first sort column ("# " with the number and "Date :", "Date :", or that column's text).
  void ScrollInfo(int event, int firstSortColumn, QString& text, QString& date) const;

  // The events as text lines (padded columns) and as CSV records.
  QString TextForm(const std::vector<int>& events) const;
  QByteArray CsvForm(const std::vector<int>& events) const;
  // The events into a file: CSV when its suffix is ".csv" in any case, otherwise text. An error
  // message, empty on success.
  QString Export(const QString& path, const std::vector<int>& events) const;

private:
  int CompareColumn(const TLogServMessage& ma, const TLogServMessage& mb, int a, int b, int column) const;
  int Severity(int event) const;

  const TLogServerMessages* FMessages;
  const TViewFilter* FFilter;
  qint64 FShift = 0;
  unsigned FForeground[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  unsigned FBackground[8] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  bool FVelmTime = false;
};

// The event list: read-only rows selected whole and in ranges, columns sized by the user, a
// vertical scroll bar only. Every row stores the event number it shows (its row data), so a row
// keeps its event when the grid is sorted; a header click sorts through the view's comparison.
class TSyslogGrid : public VelmGrid::TVelmStringGrid {
  Q_OBJECT
public:
  TSyslogGrid(const TSyslogView* view, QWidget* parent = nullptr);

  static constexpr int kColumns = 5;
  const TSyslogView* View() const { return FView; }
  // The event stored in a row; -1 for a row outside the grid.
  int EventOfRow(int row) const;
  // The first row storing the event; -1 when none does (and for -1).
  int RowOfEvent(int event) const;
  // Every filtered event in a row of its own, sorted.
  void Fill();
  // `count` rows for the events from `firstEvent` on, sorted again when the keys need it (up to
  // kInsertLimit of them each inserted at its place instead).
  static constexpr int kInsertLimit = 16;
  void AppendEvents(int firstEvent, int count);
  // Every row's texts again from its event (the shift or the captions changed).
  void RewriteRows();
  void UpdateCaptions();
  std::vector<TSyslogSortKey> SortKeys() const;
  // The events of the selected rows and of all rows, in row order.
  std::vector<int> SelectedEvents() const;
  std::vector<int> AllEvents() const;
  // Set while rows are added or removed in bulk.
  bool Resizing() const { return FResizing; }

  int CompareRows(int a, int b) override;

private:
  void WriteRow(int row, int event);
  void ResizeRows(int count);

  const TSyslogView* FView;
  bool FResizing = false;
};

// Where the description panel stands, in pixels: `pitch` is the row pitch, `rowTop` the current
// row's top, `firstRowTop` the first visible row's top, `gridBottom` the end of the grid,
// `visibleRows` the rows that fit, `extra` the panel's height beyond its text and `textHeight` the
// wrapped description's height. The panel covers whole rows, moves up when it would end below the
// grid and covers the visible rows when it is taller than they are.
struct TSyslogPanelPlace {
  int Top = 0;
  int Height = 0;
};
TSyslogPanelPlace SyslogDescriptionPlace(int pitch, int rowTop, int firstRowTop, int gridBottom, int visibleRows,
                                         int extra, int textHeight);

// A CSV field per RFC 4180: quoted when it holds a comma, a quote, CR or LF (always for
// `forceQuotes`), quotes doubled.
QString CsvField(const QString& text, bool forceQuotes = false);
