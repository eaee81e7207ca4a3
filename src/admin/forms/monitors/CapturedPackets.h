// The captured-packet store shared by the traffic monitors: packets numbered on arrival, a
// filtered view, the row limit, find, and the CSV and plain-text forms used by Save As and copy.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class TPacketFileFormat { pffCSV = 0, pffPlainText = 1 };
enum class TPacketRange { sprAll = 0, sprSelected = 1, sprFiltered = 2 };

// One entry of a monitor's fixed column table.
struct TColInfo {
  QString Name;
  int Width = 0;
  bool Expandable = false;
  bool HiddenByDefault = false;
};
using TColInfoArray = std::vector<TColInfo>;

// The base of each monitor's filter.
class TMonitoringFilter {
public:
  virtual ~TMonitoringFilter() = default;
};

// One captured record.
class TGeneralPacket {
public:
  virtual ~TGeneralPacket() = default;

  int Number() const { return FNumber; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool expanded) { FExpanded = expanded; }

  virtual bool IsMatchFilter(const TMonitoringFilter* filter) const = 0;
  // The text of one column; with alwaysFullPacket false an expandable column gives what its row
  // shows (the first line while collapsed).
  virtual QString GetValue(const QString& column, bool alwaysFullPacket) const = 0;
  // The order of two packets under a column (negative, 0 or positive, ascending); by default
  // their whole texts ignoring case.
  virtual int CompareByColumn(const TGeneralPacket& other, const QString& column) const;

  QString GetAsCSV(const QStringList& columns, QChar separator = QLatin1Char(',')) const;
  QString GetAsPlainText(const QStringList& columns) const;
  QString GetFormatted(TPacketFileFormat format, const QStringList& columns,
                       QChar separator = QLatin1Char(',')) const;

private:
  friend class TGeneralPackets;
  int FNumber = 0;
  bool FExpanded = false;
};

// The first line of a multi-line text (what a collapsed row shows).
QString FirstLineOf(const QString& text);
// A CSV field by RFC 4180: quoted (inner quotes doubled) when it holds the separator, a quote or
// a line break; a CR LF inside becomes LF.
QString CsvField(const QString& value, QChar separator = QLatin1Char(','));
// A clipboard cell: a value holding CR LF is converted and quoted as a CSV field, others stay.
QString ClipboardField(const QString& value);
// The find rule of the monitors' find dialog; NUL characters of the cell are ignored.
bool PacketTextMatches(const QString& cell, const QString& search, bool matchCase, bool wholeWord);

// The packet store of one monitor window.
class TGeneralPackets {
public:
  explicit TGeneralPackets(std::unique_ptr<TMonitoringFilter> filter);
  virtual ~TGeneralPackets();
  TGeneralPackets(const TGeneralPackets&) = delete;
  TGeneralPackets& operator=(const TGeneralPackets&) = delete;

  // Numbers and appends the packet (and shows it when it matches the filter); false for none.
  virtual bool AddPacket(std::unique_ptr<TGeneralPacket> packet);
  // Removes and frees the packet; returns its former index in the store, -1 if not held.
  virtual int RemovePacket(TGeneralPacket* packet);
  virtual void ClearAll();
  // Fetches what the system captured since the last call; returns the number of packets added.
  virtual int Velm_Receive() = 0;
  virtual bool Velm_Start() = 0;
  virtual bool Velm_Stop() = 0;

  int IndexOfVisiblePacket(const TGeneralPacket* packet) const;
  void ApplyFilter();
  // Drops the oldest packets beyond maxRows in one step; returns how many went.
  int TrimToLimit(int maxRows);

  int Count() const { return static_cast<int>(FPackets.size()); }
  TGeneralPacket* Packets(int index) const { return FPackets.at(static_cast<size_t>(index)).get(); }
  int VisibleCount() const { return static_cast<int>(FVisiblePackets.size()); }
  TGeneralPacket* VisiblePackets(int index) const { return FVisiblePackets.at(static_cast<size_t>(index)); }
  TMonitoringFilter* Filter() const { return FFilter.get(); }
  int LastPacketNumber() const { return FLastPacketNumber; }

private:
  std::vector<std::unique_ptr<TGeneralPacket>> FPackets;
  std::vector<TGeneralPacket*> FVisiblePackets;
  std::unique_ptr<TMonitoringFilter> FFilter;
  int FLastPacketNumber = 0;
};

// The range Save As proposes: selected rows when two or more are selected, else every packet
// when all are visible, else the filtered ones.
TPacketRange DefaultSaveRange(const TGeneralPackets& packets, int selectedRows);
// The lines of a saved packet list: for CSV a header of the column names first; selected holds
// the packets of the selected rows in row order (used for sprSelected).
QStringList PacketSaveLines(const TGeneralPackets& packets, TPacketRange range,
                            TPacketFileFormat format, const QStringList& columns,
                            const std::vector<const TGeneralPacket*>& selected);
// Writes the lines in UTF-8, each ending in CR LF, replacing the file; false with a message in
// error when the file cannot be written.
bool WritePacketLines(const QString& path, const QStringList& lines, QString* error);
