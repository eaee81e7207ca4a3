// What the "Syslog" window shows of the log-server connection's filtered messages: the rows (each
// keeps its event number, its position in the filter's index list), their texts, sorting, and the
// clipboard and file forms (CSV per RFC 4180 in UTF-8, or padded text).
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TLogServerMessages;
struct TLogServMessage;
struct TViewFilter;

// "Emergency" ... "Debug" for 0 to 7, "Unknown Severity" otherwise.
QString SyslogSeverityText(int severity);

// One shown event: its number, its time on the shown clock and its texts.
struct TSyslogRowTexts {
  QString Date, Time, Severity, Description;
};

// Sort keys: a column (0 number, 1 date, 2 time, 3 severity, 4 description) and its direction.
struct TSyslogSortKey {
  int Column = 1;
  bool Descending = false;
};

class TSyslogViewModel : public QAbstractTableModel {
  Q_OBJECT
public:
  TSyslogViewModel(const TLogServerMessages* messages, const TViewFilter* filter, QObject* parent = nullptr);

  // The shift added to event times (the system's local clock when shown in its time).
  void SetShift(qint64 seconds);
  void SetLocalTimeHeaders(bool velmTime);
  // Text and background colours by severity (0xRRGGBB); severities above 7 use 7.
  void SetColors(const unsigned (&foreground)[8], const unsigned (&background)[8]);
  // All rows anew from the filter's index list, sorted.
  void Fill();
  // `count` new events at the end of the filter's index list; sorted again when the keys need it.
  void AppendEvents(int count);
  void Clear();
  void SetSortKeys(std::vector<TSyslogSortKey> keys);
  const std::vector<TSyslogSortKey>& SortKeys() const { return FKeys; }
  // New events arrive in ascending order unless the keys put them elsewhere.
  bool NeedsResort() const;

  int EventOfRow(int row) const { return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)] : -1; }
  int RowOfEvent(int event) const;
  const TLogServMessage& Message(int event) const;
  TSyslogRowTexts Texts(int event) const;
  // What the scroll-information panel shows for a row: the event's date and time, and a text by
  // the first sort column ("# " with the number and "Date :", "Date :", or that column's text).
  void ScrollInfo(int row, QString& text, QString& date) const;

  // The rows given (or all) as text lines (padded columns) and as CSV records.
  QString TextForm(const std::vector<int>& rows) const;
  QByteArray CsvForm(const std::vector<int>& rows) const;
  // All rows into a file: CSV when its suffix is ".csv" in any case, otherwise text. An error
  // message, empty on success.
  QString Export(const QString& path) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  void Sort();
  // Runs a change of the rows' order; persistent indexes follow their events.
  void Reorder(const std::function<void()>& reorder);
  bool Less(int a, int b) const;
  QDateTime Shown(const TLogServMessage& m) const;

  const TLogServerMessages* FMessages;
  const TViewFilter* FFilter;
  std::vector<int> FRows;  // event numbers, in shown order
  std::vector<TSyslogSortKey> FKeys{{1, false}};
  qint64 FShift = 0;
  unsigned FForeground[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  unsigned FBackground[8] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  bool FVelmTime = false;
};

// Where the description panel stands under the grid's top, in pixels: `pitch` is the row pitch,
// `rowTop` the current row's top, `firstRowTop` the first visible row's top, `gridBottom` the end of
// the grid, `visibleRows` the rows that fit, `extra` the panel's height beyond its text and
// `textHeight` the wrapped description's height. The panel covers whole rows, moves up when it
// would end below the grid and covers the visible rows when it is taller than they are.
struct TSyslogPanelPlace {
  int Top = 0;
  int Height = 0;
};
TSyslogPanelPlace SyslogDescriptionPlace(int pitch, int rowTop, int firstRowTop, int gridBottom, int visibleRows,
                                         int extra, int textHeight);

// A CSV field per RFC 4180: quoted when it holds a comma, a quote, CR or LF (always for
// `forceQuotes`), quotes doubled.
QString CsvField(const QString& text, bool forceQuotes = false);
