/*
 * Turns the server's device records into plain rows, filters them, keeps them current and gives
 * their cell texts. ReadDisplayDevices returns the full list in the form Load takes, and
 * ReadDisplayDeviceChanges returns the typed changes in the form Merge takes. Both paths share
 * statusOf for the conversion and Filter.DoesMatch for the choice of rows, and both leave FIndex
 * matching the positions in FRows. The rest converts the filter and the column map to and from
 * settings text, falling back to usable defaults when that text does not parse.
 */
#include "core/ServerRecords.h"
#include "core/SharedNames.h"

#include "forms/devices/DeviceStatusModel.h"

#include <QRegularExpression>

#include "core/DBMgrConnection.h"
#include "core/ResidentDevices.h"
#include "core/CentralLists.h"
#include "core/GlobalConversions.h"
#include "common/VelmDateTimeUtils.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"
#include <QFile>
#include <algorithm>

namespace {
// Packs both halves of an id into one hashable number: box 2 with db 5 gives 0x200000005. The cast
// to 32 bits keeps a dbID of -1 from spreading its sign into the box half, so {0, -1} becomes
// 0xFFFFFFFF, the value of kDevStatNullResident.
std::int64_t key(const RecDB_ID& id) { return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID)); }
QString dotted(std::uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}
// Copies one server record into a row that owns its strings. Null text pointers become empty
// strings, so later code tests for empty only.
TDeviceStatus statusOf(const DisplayDevice& d) {
  TDeviceStatus s;
  s.DeviceID = key(d.Device_ID);
  s.ResidentID = key(d.Resident_ID);
  s.UniqueID = QString::fromUtf8(d.Unique_ID ? d.Unique_ID : "");
  s.URI = QString::fromUtf8(d.URI ? d.URI : "");
  s.Display = QString::fromUtf8(d.Display ? d.Display : "");
  s.UserAgent = QString::fromUtf8(d.User_Agent ? d.User_Agent : "");
  s.IP = std::uint32_t(d.IP);
  s.Port = d.Port;
  s.Protocol = int(d.Protocol);
  s.Transport = int(d.Transport);
  s.Expires = d.Registration_Expires;
  s.Duration = d.Registration_Duration;
  s.LocationID = key(d.Location_ID);
  s.Active = d.Active;
  s.HomeSystem = d.HomeSystem;
  s.Origin = int(d.Origin);
  return s;
}
}  // namespace

// The captions stand in the order of TDevStatCol and must grow with it, because the enum value is
// the array index. A column outside 0..13 gives a null string.
QString DevStatColCaption(int col) {
  static const char* const captions[] = {"Device ID", "Contact", "Display Name", "IP", "Port", "Protocol", "Transport",
                                         "Registered at", "Expires at", "Registration Duration", "User Agent",
                                         "Active", "Location", "Configured On"};
  return col >= 0 && col < kDevStatColCount ? QString::fromLatin1(captions[col]) : QString();
}

// Also runs from the constructor, so a new filter has no active test. The flt values count only
// while their test is in ActiveFilter.
void TDeviceStatusFilter::ClearFilter() {
  ActiveFilter.clear();
  fltActive = false;
  fltUserAgent = QStringLiteral("*");
  fltTransport.clear();
  fltIP = fltMask = 0;
}

// The order of the tests matters: "*" passes everything including empty text, an empty mask passes
// empty text only, and a mask without wildcards is a substring search. With wildcards the whole
// text must fit: "ab?" becomes "ab." anchored at both ends, so it takes "abc" but not "xabc".
bool StrCompareByMask(const QString& text, const QString& mask) {
  if (mask == QLatin1String("*")) return true;
  if (mask.isEmpty()) return text.isEmpty();
  if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?'))) return text.contains(mask);
  QString pattern;
  // Characters other than the two wildcards are escaped, so a dot or bracket in a user agent
  // stands for itself.
  for (QChar c : mask)
    pattern += c == QLatin1Char('*') ? QStringLiteral(".*") : c == QLatin1Char('?') ? QStringLiteral(".")
                                                                                       : QRegularExpression::escape(QString(c));
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The active tests are joined by "and"; a test missing from ActiveFilter lets the device through.
// An active transport test with an empty set passes no device.
bool TDeviceStatusFilter::DoesMatch(const TDeviceStatus& d, bool debugMode) const {
  // Comes before the filter tests, so these rows stay out without debug mode even when no filter
  // is set.
  if (d.Protocol == 4 && !debugMode) return false;
  if (ActiveFilter.contains(dsftActive) && d.Active != fltActive) return false;
  if (ActiveFilter.contains(dsftUserAgent) && !StrCompareByMask(d.UserAgent, fltUserAgent)) return false;
  if (ActiveFilter.contains(dsftTransport) && !fltTransport.contains(d.Transport)) return false;
  if (ActiveFilter.contains(dsftIP) && (d.IP & fltMask) != (fltIP & fltMask)) return false;
  return true;
}

QString TDeviceStatusFilter::FilterText() const {
  if (ActiveFilter.isEmpty()) return QStringLiteral("No Filter");
  QStringList parts;
  if (ActiveFilter.contains(dsftActive)) parts << (fltActive ? QStringLiteral("Active Devices") : QStringLiteral("Inactive Devices"));
  if (ActiveFilter.contains(dsftUserAgent)) parts << QStringLiteral("User agent is \"%1\"").arg(fltUserAgent);
  if (ActiveFilter.contains(dsftTransport) && !fltTransport.isEmpty()) {
    static const char* const names[] = {"N/A", "TCP", "UDP", "TLS"};
    QStringList t;
    for (int v = 0; v < 4; ++v)
      if (fltTransport.contains(v)) t << QString::fromLatin1(names[v]);
    parts << QStringLiteral("Transport is %1").arg(t.join(QStringLiteral(" or ")));
  }
  if (ActiveFilter.contains(dsftIP)) {
    int prefix = 0;
    for (std::uint32_t m = fltMask; m & 0x80000000u; m <<= 1) ++prefix;
    parts << QStringLiteral("IP is in %1/%2").arg(dotted(fltIP)).arg(prefix);
  }
  // The separator carries the inner brackets and the return adds the outer pair: two parts read
  // "(Active Devices) and (Transport is TCP)", while a single part stays without brackets.
  const QString text = parts.join(QStringLiteral(") and ("));
  return text.contains(QStringLiteral(") and (")) ? QStringLiteral("(%1)").arg(text) : text;
}

// Rebuilds the whole id-to-row hash, as removing a row shifts the positions of those after it. If
// an id occurs twice, the later row is the one found.
void TDeviceStatusModel::Reindex() {
  FIndex.clear();
  FIndex.reserve(qsizetype(FRows.size()));
  for (std::size_t i = 0; i < FRows.size(); ++i) FIndex.insert(FRows[i].DeviceID, int(i));
}

namespace {
// Steps the model's progress for lists of 100 entries or more; ends it when destroyed.
struct TDevStatProgress {
  // Held by reference, so the function passed in must outlive this object; in Load and Merge it is
  // the model's own Progress member.
  const std::function<void(int, int)>& Report;
  int Total;
  int Done = 0;
  TDevStatProgress(const std::function<void(int, int)>& report, std::size_t total)
      : Report(report), Total(total >= 100 && report ? int(total) : 0) {
    if (Total) Report(0, Total);
  }
  void Step() {
    if (Total) Report(++Done, Total);
  }
  ~TDevStatProgress() {
    if (Total) Report(0, 0);
  }
};
}  // namespace

// Tests against the packed null id, not against 0: a ResidentID of 0 counts as a managed device.
bool TDeviceStatusModel::HasResident(const TDeviceStatus& d) { return d.ResidentID != kDevStatNullResident; }

// The filter is applied here and in Merge only, so a changed Filter or DebugMode takes effect on
// existing rows with the next Load. The final (0, 0) report comes from the progress object's
// destructor, after the index is rebuilt.
void TDeviceStatusModel::Load(const std::vector<TDeviceStatus>& devices) {
  TDevStatProgress progress(Progress, devices.size());
  FRows.clear();
  for (const TDeviceStatus& d : devices) {
    if (Filter.DoesMatch(d, DebugMode)) FRows.push_back(d);
    progress.Step();
  }
  Reindex();
}

// Rows keep their positions until all changes are read; removals are collected and done at the
// end. That keeps the row numbers in FIndex valid throughout the loop, also for a device that
// occurs several times in one batch.
bool TDeviceStatusModel::Merge(const std::vector<std::pair<int, TDeviceStatus>>& changes) {
  TDevStatProgress progress(Progress, changes.size());
  bool structure = false;
  std::vector<int> gone;
  for (const auto& [type, d] : changes) {
    progress.Step();
    const int row = RowOf(d.DeviceID);
    // A device that no longer passes the filter is treated like a deleted one and its row goes.
    // One that starts to pass is appended as new, whatever its type says apart from 2.
    if (type != 2 && Filter.DoesMatch(d, DebugMode)) {
      if (row >= 0) {
        FRows[std::size_t(row)] = d;
      } else {
        // The index entry is made before the push, while size() is still the position the new row
        // will get.
        FIndex.insert(d.DeviceID, int(FRows.size()));
        FRows.push_back(d);
        structure = true;
      }
    } else if (row >= 0) {
      // Taken out of the index at once, so a second deletion finds no row and a later re-adding in
      // the same batch appends a fresh one.
      FIndex.remove(d.DeviceID);
      gone.push_back(row);
    }
  }
  if (!gone.empty()) {
    // Erases from the highest row down, so the remaining numbers stay right: with rows 2 and 5
    // gone, erasing 2 first would move row 5 to 4.
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (int r : gone) FRows.erase(FRows.begin() + r);
    Reindex();
    structure = true;
  }
  return structure;
}

// Walks the rows, as the index knows device ids only. The first match wins when a resident has
// several devices.
int TDeviceStatusModel::RowOfResident(std::int64_t residentId) const {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].ResidentID == residentId) return int(i);
  return -1;
}

// The row must be within 0..RowCount()-1, since Row does not check it. An unknown column gives an
// empty text, and the look-up functions may be left unset.
QString TDeviceStatusModel::Text(int row, int col) const {
  const TDeviceStatus& d = Row(row);
  // These are the defaults of TDeviceStatus and stand for "no value"; Duration is unsigned, so its
  // marker is all ones instead of -1.
  const bool noneExp = d.Expires == -1, noneDur = d.Duration == 0xFFFFFFFFu;
  switch (col) {
    case col_DevId: return d.UniqueID;
    case col_Contact: return d.URI.isEmpty() ? QStringLiteral("N/A") : d.URI;
    case col_Display:
      // A display name of just two quote characters counts as empty too, and then the greeting
      // found by unique id takes its place.
      if (d.Display.isEmpty() || d.Display == QLatin1String("\"\"")) return GreetingOf ? GreetingOf(d.UniqueID) : QString();
      return d.Display;
    case col_IP: return d.IP != 0xFFFFFFFFu && (d.Protocol == 1 || d.Protocol == 2) ? dotted(d.IP) : QStringLiteral("N/A");
    case col_Port: return d.Port != 65535 && d.Protocol != 0 && d.Protocol != 3 ? QString::number(d.Port) : QStringLiteral("N/A");
    case col_Protocol: {
      const QString name = ProtocolTypeName(d.Protocol);
      return name.isEmpty() ? QStringLiteral("N/A") : name;
    }
    case col_Transport: {
      const QString name = TransportTypeName(d.Transport);
      return name.isEmpty() ? QStringLiteral("N/A") : name;
    }
    case col_Registered:
      if (noneExp || noneDur || d.Protocol == 1) return QString();
      // The start of the registration is its end minus its length: 1700003600 less 3600 s gives
      // 1700000000. Both are widened to 64 bits first, because mixing signed and unsigned 32-bit
      // values would wrap a negative result to a huge one.
      return DateTimeToStr(UnixToLocalTime(qint64(d.Expires) - qint64(d.Duration)));
    case col_Expires: return noneExp ? QString() : DateTimeToStr(UnixToLocalTime(d.Expires));
    case col_RegDuration: return noneDur || d.Protocol == 1 ? QStringLiteral("N/A") : QStringLiteral("%1 s").arg(d.Duration);
    case col_UserAgent: return d.UserAgent;
    case col_Active: return d.Active ? QStringLiteral("True") : QStringLiteral("False");
    case col_Location: return LocationName && d.LocationID ? LocationName(d.LocationID) : QString();
    case col_Origin:
      switch (d.Origin) {
        case 0: return QStringLiteral("Unknown");
        case 1:
        case 3: {
          const QString name = MemberName ? MemberName(d.HomeSystem) : QString();
          // Member 0 is shown by the name of location 0 and not by MemberName; another id without
          // a name reads, say, "Unknown member Id: 5".
          if (d.HomeSystem == 0) return LocationName ? LocationName(0) : QString();
          return name.isEmpty() ? QStringLiteral("Unknown member Id: %1").arg(d.HomeSystem) : name;
        }
        case 2: return QStringLiteral("Unmanaged");
        default: return QString();
      }
    default: return QString();
  }
}

// The returned function holds its own copy of the greetings, so it stays usable when the central
// list changes but does not see the change. An unknown unique id gives an empty string, and
// without a central list all ids do.
std::function<QString(const QString&)> DeviceStatusGreetings() {
  TCentralLists& g = CentralLists();
  if (g.ResidentDevices && g.ResidentDevices->Count() == 0) {
    try {
      g.ResidentDevices->Velm_GetResidentDeviceList();
    } catch (const std::exception&) {
      // Without the list the display names stay as the system gives them.
    }
  }
  // Taken once (a hash, not a walk of the list for every cell); the window reads it again with
  // every load.
  QHash<QString, QString> greetings;
  if (const TResidentDeviceList* list = g.ResidentDevices) {
    greetings.reserve(list->Count());
    for (int i = 0; i < list->Count(); ++i)
      if (list->Devices(i)->InternalObjectState() != iosDeleted) greetings.insert(list->Devices(i)->UniqueId(), list->Devices(i)->Greeting());
  }
  return [greetings](const QString& uniqueId) { return greetings.value(uniqueId); };
}

std::vector<TDeviceStatus> ReadDisplayDevices() {
  DisplayDeviceList list;
  // Zeroed first so that the list starts with no length and no pointers before the call fills it.
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  GetDisplayDeviceList(list);
  std::vector<TDeviceStatus> out;
  out.reserve(list.List.len);
  for (xrpc_uint32_t i = 0; i < list.List.len; ++i) out.push_back(statusOf(list.List.val[i]));
  // May be freed here because statusOf has already copied the texts into QStrings; no row points
  // into the server's memory.
  DisplayDeviceList_Free(&list);
  return out;
}

// Works like ReadDisplayDevices, with the update type kept beside each device in the numbering
// Merge expects, where 2 deletes. The list's order is kept, which matters when one device changes
// twice.
std::vector<std::pair<int, TDeviceStatus>> ReadDisplayDeviceChanges() {
  DisplayDeviceUpdateList list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  GetDisplayDeviceUpdateList(list);
  std::vector<std::pair<int, TDeviceStatus>> out;
  out.reserve(list.List.len);
  for (xrpc_uint32_t i = 0; i < list.List.len; ++i)
    out.emplace_back(int(list.List.val[i]._UpdateType), statusOf(list.List.val[i]._DisplayDevice));
  DisplayDeviceUpdateList_Free(&list);
  return out;
}

// ---- filter storage

QString DeviceStatusFilterSection() { return QStringLiteral("DeviceStatus_Filter"); }

namespace {

QString dsDotted(std::uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

// Needs exactly four numbers of 0..255 and shifts them in from the left. The output is written on
// success only, so a caller's value survives a failed parse.
bool dsParseDotted(const QString& text, std::uint32_t& out) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  std::uint32_t v = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const uint b = p.toUInt(&ok);
    if (!ok || b > 255) return false;
    v = (v << 8) | b;
  }
  out = v;
  return true;
}

// Numbers 0..3 of a comma-separated list; others ignored.
QSet<int> dsNumbers(const QString& text) {
  QSet<int> out;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (ok && n >= 0 && n <= 3) out.insert(n);
  }
  return out;
}

// Sorted because a QSet has no fixed order; the same set thus always writes the same text, {3, 0}
// as "0,3".
QString dsNumbersText(const QSet<int>& set) {
  QList<int> sorted(set.begin(), set.end());
  std::sort(sorted.begin(), sorted.end());
  QStringList out;
  for (int n : sorted) out << QString::number(n);
  return out.join(QLatin1Char(','));
}

}  // namespace

// ActiveFilter is written even when empty, which is what makes an earlier stored filter inactive
// on the next load although its value keys remain.
void StoreDeviceStatusFilter(const TDeviceStatusFilter& f, const QString& fileName) {
  qtvcl::IniFile ini(fileName.isEmpty() ? FullIniFileName() : fileName);
  const QString section = DeviceStatusFilterSection();
  ini.WriteString(section, QStringLiteral("ActiveFilter"), dsNumbersText(f.ActiveFilter));
  // Keys of inactive tests are neither written nor removed.
  if (f.ActiveFilter.contains(dsftActive)) ini.WriteInteger(section, QStringLiteral("dsftActive"), f.fltActive ? 1 : 0);
  if (f.ActiveFilter.contains(dsftUserAgent)) ini.WriteString(section, QStringLiteral("dsftUserAgent"), f.fltUserAgent);
  if (f.ActiveFilter.contains(dsftTransport))
    ini.WriteString(section, QStringLiteral("dsftTransport"), dsNumbersText(f.fltTransport));
  if (f.ActiveFilter.contains(dsftIP)) {
    ini.WriteString(section, QStringLiteral("dsftIP"), dsDotted(f.fltIP));
    ini.WriteString(section, QStringLiteral("dsftMask"), dsDotted(f.fltMask));
  }
}

// ActiveFilter is read first, as it decides which value keys are looked at; the other values stay
// as the cleared filter has them.
TDeviceStatusFilter LoadDeviceStatusFilter(const QString& fileName) {
  TDeviceStatusFilter f;
  const QString file = fileName.isEmpty() ? FullIniFileName() : fileName;
  if (!QFile::exists(file)) return f;
  const qtvcl::IniFile ini(file);
  const QString section = DeviceStatusFilterSection();
  f.ActiveFilter = dsNumbers(ini.ReadString(section, QStringLiteral("ActiveFilter"), QString()));
  if (f.ActiveFilter.contains(dsftActive)) f.fltActive = ini.ReadInteger(section, QStringLiteral("dsftActive"), 0) == 1;
  if (f.ActiveFilter.contains(dsftUserAgent))
    f.fltUserAgent = ini.ReadString(section, QStringLiteral("dsftUserAgent"), QStringLiteral("*"));
  if (f.ActiveFilter.contains(dsftTransport))
    f.fltTransport = dsNumbers(ini.ReadString(section, QStringLiteral("dsftTransport"), QString()));
  if (f.ActiveFilter.contains(dsftIP)) {
    std::uint32_t ip = 0, mask = 0;
    f.fltIP = dsParseDotted(ini.ReadString(section, QStringLiteral("dsftIP"), QString()), ip) ? ip : 0x7F000000u;
    f.fltMask = dsParseDotted(ini.ReadString(section, QStringLiteral("dsftMask"), QString()), mask) ? mask : 0xFFFFFF00u;
  }
  return f;
}

bool ParseDottedIP(const QString& text, std::uint32_t& address) { return dsParseDotted(text, address); }
QString DottedIP(std::uint32_t address) { return dsDotted(address); }

int NetmaskPrefixLength(std::uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return NetmaskOfPrefix(n) == mask ? n : -1;
}

// The ends are handled apart because shifting a 32-bit value by 32 is undefined. For 24, 1 << 8
// less 1 is 255, and its complement is 255.255.255.0.
std::uint32_t NetmaskOfPrefix(int prefix) {
  if (prefix <= 0) return 0;
  if (prefix >= 32) return 0xFFFFFFFFu;
  return ~((1u << (32 - prefix)) - 1u);
}

bool IsValidNetmask(std::uint32_t mask) { return mask != 0 && mask != 0xFFFFFFFFu && NetmaskPrefixLength(mask) > 0; }

// ---- column map

TDevStatColMap DefaultDevStatColMap() {
  TDevStatColMap map(kDevStatColCount);
  for (int i = 0; i < kDevStatColCount; ++i) map[std::size_t(i)] = i;
  return map;
}

// Sorting the shown positions and comparing them with 0, 1, 2 and so on finds duplicates and gaps
// in one pass: 0, 2 fails at the second entry. A map with all columns hidden is valid.
bool IsValidDevStatColMap(const TDevStatColMap& map) {
  if (int(map.size()) != kDevStatColCount) return false;
  std::vector<int> shown;
  for (int v : map) {
    if (v < -1 || v >= kDevStatColCount) return false;
    if (v >= 0) shown.push_back(v);
  }
  std::sort(shown.begin(), shown.end());
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != int(i)) return false;
  return true;
}

// A short text changes just the first columns: "1,0" swaps the first two and leaves the others.
// The map is judged as a whole, so "-1" alone gives the default, because hiding the first column
// leaves the others starting at 1.
TDevStatColMap ParseDevStatColMap(const QString& text) {
  TDevStatColMap map = DefaultDevStatColMap();
  const QStringList parts = text.split(QLatin1Char(','));
  for (int i = 0; i < std::min<int>(int(parts.size()), kDevStatColCount); ++i) {
    bool ok = false;
    const int v = parts[i].trimmed().toInt(&ok);
    if (ok) map[std::size_t(i)] = v;
  }
  return IsValidDevStatColMap(map) ? map : DefaultDevStatColMap();
}

QString DevStatColMapText(const TDevStatColMap& map) {
  QStringList out;
  for (int v : map) out << QString::number(v);
  return out.join(QLatin1Char(','));
}

// Inverts the map by looking up the logical column for each grid position. Hidden columns hold -1,
// which no position equals, so they drop out.
std::vector<int> ShownDevStatColumns(const TDevStatColMap& map) {
  std::vector<int> cols;
  for (int g = 0; g < kDevStatColCount; ++g)
    for (int c = 0; c < int(map.size()); ++c)
      if (map[std::size_t(c)] == g) cols.push_back(c);
  return cols;
}
