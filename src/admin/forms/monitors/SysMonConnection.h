// The client of the system-monitor application: its monitors, the sensor names of one monitor,
// sample values of a sensor over a range, and the fixed tables of chart periods and resolutions.
#pragma once

#include "core/SysMonClient.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <vector>

struct t_sensor_data;
struct t_sensor_descr;

struct TSensorDataEx {
  double Value = 0.0;
  bool IsNull = false;
  bool operator==(const TSensorDataEx&) const = default;
};

// A sample is null when its 8 bytes are 01 00 00 00 00 00 00 00 in memory order.
bool SensorDataIsNull(const t_sensor_data& data);
// Null, NaN and infinite samples give the value 0 (only the null pattern sets IsNull).
TSensorDataEx SensorDataToSensorDataEx(const t_sensor_data& data);
inline TSensorDataEx NullSensorData() { return {0.0, true}; }
// "No data", or the value with at most 5 significant digits.
QString SensorDataExToStr(const TSensorDataEx& data);
bool IsSysMonNameDelim(const QString& text, int position);  // 1-based position

struct TSysMonDataList {
  std::vector<TSensorDataEx> data_list;
  QDateTime start_time;  // system local time
  QDateTime last_index;  // system local time of the last sample the server reports
};

struct TSysMonResolutionRec {
  int Seconds;
  const char* Caption;
};
inline constexpr int kSysMonResolutionCount = 7;
extern const TSysMonResolutionRec SysMonResolutionRecs[kSysMonResolutionCount];

// One hour (1) is core's smpiOneHour.
enum TSysMonPeriodId : int {
  smpiNil = 0,
  smpiFourHours = 2,
  smpiDay = 3,
  smpiWeek = 4,
  smpiMonth = 5,
  smpiQuarter = 6,
  smpiYear = 7
};
struct TSysMonPeriodRec {
  const char* Name;
  int Resolution;
  int PointCount;
  int TimeIndent;
};
inline constexpr int kSysMonPeriodCount = 8;
extern const TSysMonPeriodRec SysMonPeriodRecs[kSysMonPeriodCount];

struct TSysMonMonitor {
  QString Id;
  QString Name;
  QString Description;
  QString UnitName;
  QString ColumnName;
  int GraphicType = 1;  // GT_GRAPH 1, GT_BAR 2
  bool IsAvailable = false;
  bool IsDebug = false;
  std::int32_t Version = 0;
  std::int32_t SensorCount = 0;
  bool Visible() const { return SensorCount > 0; }
  bool EqualTo(const TSysMonMonitor& other) const { return Id.compare(other.Id, Qt::CaseInsensitive) == 0; }
};

class TSysMonConnectionClient final : public TSysMonClient {
public:
  TSysMonConnectionClient();
  ~TSysMonConnectionClient() override;

  // Reloads the monitors (the available ones, server order); empty without a monitor
  // application or on a library error (shown on the user-interface thread).
  void RefreshMonitors() override;
  QList<TSysMonitorEntry> Monitors() const override;
  // The full records (a copy, taken under the lock).
  QList<TSysMonMonitor> MonitorList() const;
  // The first monitor whose id equals id ignoring case; -1 when none.
  int IndexOf(const QString& id) const;

  // The sensor names of one monitor; empty on a library error (shown).
  void LoadSensors(const QString& monitorId);
  const QStringList& Sensors() const { return FSensors; }
  QString GetSensorNameDef(int index, const QString& def) const;

  // {monitor id, sensor name} as newly allocated 8-bit texts; free with FreeSensorId.
  t_sensor_descr CreateSensorId(int sensorIndex, const QString& monitorId) const;
  static void FreeSensorId(t_sensor_descr& descr);

  // One value at the time point, which moves to the sample's time; null unless the server
  // answers exactly one sample.
  TSensorDataEx GetValueAt(int sensorIndex, const QString& monitorId, int resolution, QDateTime& timePoint) const;
  TSysMonDataList GetValues(int sensorIndex, const QString& monitorId, int resolution, const QDateTime& start,
                            const QDateTime& end) const;
  // Empties a sensor's stored history on the system; a library error passes on.
  void CleanSensorStorage(int sensorIndex, const QString& monitorId) const;

  void UpdateVelmLocalTimeOffset();
  void SetVelmLocalTimeOffset(std::int32_t seconds) { FVelmLocalTimeOffset = seconds; }
  QDateTime GMTToVelmTime(std::uint32_t unixSeconds) const;
  std::uint32_t VelmTimeToGMT(const QDateTime& time) const;

private:
  mutable std::mutex FLock;
  QList<TSysMonMonitor> FMonitors;
  QStringList FSensors;
  std::int32_t FVelmLocalTimeOffset = 0;
};

// The program-wide client of this component (installed as SysMonClient() at start-up).
TSysMonConnectionClient* SysMonConnectionClient();
