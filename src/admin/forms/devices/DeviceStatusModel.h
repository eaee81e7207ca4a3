// The device status window's rows: the devices the system knows from configuration and
// registrations, loaded once and then kept current by the system's change list, each row found
// by its device id through a hash index; the row filter and the column texts.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

enum TDevStatCol {
  col_DevId, col_Contact, col_Display, col_IP, col_Port, col_Protocol, col_Transport, col_Registered,
  col_Expires, col_RegDuration, col_UserAgent, col_Active, col_Location, col_Origin, kDevStatColCount
};
QString DevStatColCaption(int col);

// The resident id of a row without a managed device (the null id {0, -1} as a key).
inline constexpr std::int64_t kDevStatNullResident = 0xFFFFFFFF;

// One device as the system reports it.
struct TDeviceStatus {
  std::int64_t DeviceID = 0, ResidentID = 0;
  QString UniqueID, URI, Display, UserAgent;
  std::uint32_t IP = 0xFFFFFFFFu;
  std::uint16_t Port = 65535;
  int Protocol = 0, Transport = 0, Origin = 0, HomeSystem = 0;
  std::int32_t Expires = -1;
  std::uint32_t Duration = 0xFFFFFFFFu;
  std::int64_t LocationID = 0;
  bool Active = false;
};

enum TDSFilterType { dsftActive = 0, dsftUserAgent = 1, dsftTransport = 2, dsftIP = 3 };

class TDeviceStatusFilter {
public:
  TDeviceStatusFilter() { ClearFilter(); }
  void ClearFilter();
  bool DoesMatch(const TDeviceStatus& d, bool debugMode) const;
  QString FilterText() const;

  QSet<int> ActiveFilter;
  bool fltActive = false;
  QString fltUserAgent = QStringLiteral("*");
  QSet<int> fltTransport;
  std::uint32_t fltIP = 0, fltMask = 0;
};

// The filter in the settings file (section "DeviceStatus_Filter"): the active tests and the
// values of those tests only. Loading starts from a cleared filter and reads nothing when the
// settings file does not exist; entries out of range are ignored.
QString DeviceStatusFilterSection();
// Without a file name: the program's settings file. Writing raises qtvcl::EIniFileException
// when the file refuses it.
void StoreDeviceStatusFilter(const TDeviceStatusFilter& filter, const QString& fileName = QString());
TDeviceStatusFilter LoadDeviceStatusFilter(const QString& fileName = QString());
// A network mask of contiguous ones, neither 0 nor all ones; its prefix length (-1 when not a
// contiguous mask).
bool IsValidNetmask(std::uint32_t mask);
// Dotted IPv4 text to a host-order address and back.
bool ParseDottedIP(const QString& text, std::uint32_t& address);
QString DottedIP(std::uint32_t address);
int NetmaskPrefixLength(std::uint32_t mask);
std::uint32_t NetmaskOfPrefix(int prefix);

// The column map: for each logical column the grid column showing it, or -1 when hidden. Valid
// when every entry is -1 or 0..13 and the shown entries use 0..k-1 once each.
using TDevStatColMap = std::vector<int>;
TDevStatColMap DefaultDevStatColMap();
bool IsValidDevStatColMap(const TDevStatColMap& map);
// Up to 14 comma-separated numbers over the default (an entry that does not convert keeps its
// default); an invalid result gives the default map.
TDevStatColMap ParseDevStatColMap(const QString& text);
QString DevStatColMapText(const TDevStatColMap& map);
// The logical columns shown, in grid order.
std::vector<int> ShownDevStatColumns(const TDevStatColMap& map);

// "*" any run, "?" one character, case respected; a mask without either is a substring test.
bool StrCompareByMask(const QString& text, const QString& mask);

class TDeviceStatusModel {
public:
  // Replaces the rows by the devices that pass the filter.
  void Load(const std::vector<TDeviceStatus>& devices);
  // Merges added, updated (type 0 or 1) and deleted (2) devices; true when rows were added or
  // removed.
  bool Merge(const std::vector<std::pair<int, TDeviceStatus>>& changes);
  int RowCount() const { return int(FRows.size()); }
  const TDeviceStatus& Row(int i) const { return FRows[std::size_t(i)]; }
  // The row of the device id, -1 when none (a hash look-up).
  int RowOf(std::int64_t deviceId) const { return FIndex.value(deviceId, -1); }
  int RowOfResident(std::int64_t residentId) const;
  // The cell text of a column; names resolve through the given look-ups.
  QString Text(int row, int col) const;

  // A row's managed device (its resident id), or none (an unmanaged registration).
  static bool HasResident(const TDeviceStatus& d);

  TDeviceStatusFilter Filter;
  bool DebugMode = false;
  // Called for each entry of a load or merge of at least 100 entries (done, total), and with
  // (0, 0) when it ends.
  std::function<void(int done, int total)> Progress;
  std::function<QString(const QString& uniqueId)> GreetingOf;
  std::function<QString(std::int64_t locationId)> LocationName;
  std::function<QString(int member)> MemberName;

private:
  void Reindex();
  std::vector<TDeviceStatus> FRows;
  QHash<std::int64_t, int> FIndex;
};

// The display name's fallback: the greetings of the central managed devices by unique id, taken
// now (the central devices read first when the list is empty).
std::function<QString(const QString& uniqueId)> DeviceStatusGreetings();

// The system's current device list and its change list (server calls).
std::vector<TDeviceStatus> ReadDisplayDevices();
std::vector<std::pair<int, TDeviceStatus>> ReadDisplayDeviceChanges();
