// What the main window needs of the system-monitor client: a list of monitors reloaded from the
// system on a worker thread, and the start values of a new monitor view. The monitoring component
// installs its client; until then the program has none and lists no monitor.
#pragma once

#include <QList>
#include <QString>

struct TSysMonitorEntry {
  QString Name;  // a path: parts separated by "|", the last part is the caption
  bool IsDebug = false;
  bool Visible = false;  // has at least one sensor
};

class TSysMonClient {
public:
  virtual ~TSysMonClient() = default;
  // Reloads the monitor list from the system; called on a worker thread, the client guards its
  // list with its own lock.
  virtual void RefreshMonitors() = 0;
  // A copy of the list, in the client's order.
  virtual QList<TSysMonitorEntry> Monitors() const = 0;
};

// The installed client, or null. The client outlives every main window that uses it.
TSysMonClient* SysMonClient();
void SetSysMonClient(TSysMonClient* client);

inline constexpr QChar kSysMonNameDelim = QLatin1Char('|');
// The part after the last "|" (the whole name without one).
QString ExtractSysMonName(const QString& name);
// The part up to and including the last "|" (empty without one).
QString ExtractSysMonPath(const QString& name);
QString ExcludeTrailingSysMonNameDelim(const QString& path);

// The monitor index and period a newly opened monitor view starts with.
inline constexpr int smpiOneHour = 1;
struct TSysmonViewStart {
  int MonitorIndex = 0;
  int Period = smpiOneHour;
};
TSysmonViewStart& SysmonViewStart();
