/*
 * Talks to the system-monitor application through the SYSMON_ library calls and turns its C
 * replies into Qt values. RefreshMonitors fills the monitor list under FLock and stores the time
 * offset; LoadSensors fills the sensor names of one monitor. The methods that take a sensor index
 * look it up in those names, so LoadSensors must have run for the same monitor first. Library
 * failures arrive as EVelmDllException and are shown on the user-interface thread, except in
 * CleanSensorStorage, which lets them out to its caller.
 */
#include "SysMonConnection.h"

#include "IPC_Global.h"
#include "IPC_SysMon_Stat.h"
#include "core/DllErrors.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "uilib/sysmgmt/SYSMON_Exports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

const TSysMonResolutionRec SysMonResolutionRecs[kSysMonResolutionCount] = {
    {10, "10 seconds"}, {60, "1 minute"}, {300, "5 minutes"}, {1800, "30 minutes"},
    {7200, "2 hour"},   {21600, "6 hour"}, {86400, "1 day "}};

// Resolution is an index into SysMonResolutionRecs, and its seconds times PointCount give the
// length of the period: 1 Hour is 10 s x 360 = 3600 s, 1 Month is 7200 s x 360 = 30 days. The rows
// follow the numbers of TSysMonPeriodId, so row 0 is the blank one.
const TSysMonPeriodRec SysMonPeriodRecs[kSysMonPeriodCount] = {
    {"", 0, 0, 0},           {"1 Hour", 0, 360, -11},  {"4 Hours", 1, 240, -61},
    {"1 Day", 2, 288, -61},  {"1 Week", 3, 336, -61},  {"1 Month", 4, 360, -61},
    {"3 Months", 5, 360, -61}, {"12 Months", 6, 365, -61}};

bool SensorDataIsNull(const t_sensor_data& data) {
  static constexpr unsigned char kNull[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  // Compared as bytes, because read as a double on a little-endian machine the pattern is a tiny
  // nonzero number that would pass for a real sample.
  return std::memcmp(&data.val, kNull, sizeof kNull) == 0;
}

TSensorDataEx SensorDataToSensorDataEx(const t_sensor_data& data) {
  TSensorDataEx r;
  r.IsNull = SensorDataIsNull(data);
  r.Value = (r.IsNull || !std::isfinite(data.val)) ? 0.0 : data.val;
  return r;
}

QString SensorDataExToStr(const TSensorDataEx& data) {
  if (data.IsNull) return QStringLiteral("No data");
  // Five significant digits turn 1234.56 into "1234.6" and 1234567 into "1.2346e+06".
  return QString::number(data.Value, 'g', 5);
}

bool IsSysMonNameDelim(const QString& text, int position) {
  return position >= 1 && position <= text.size() && text.at(position - 1) == kSysMonNameDelim;
}

namespace {

bool SysMonOnUiThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs a library call; on a worker its failure report is raised here as on the UI thread.
template <class F>
void SysMonLibCall(F&& call) {
  if (SysMonOnUiThread()) {
    call();
    return;
  }
  // The frame must exist before the call to collect its failure, and Check() comes after it so
  // that the exception rises on this thread, where the caller can catch it.
  TWorkerErrorFrame frame;
  call();
  frame.Check();
}

// Shows a library error on the user-interface thread, from wherever it was met.
void SysMonShowError(const EVelmDllException& e) {
  if (SysMonOnUiThread()) {
    ShowDLLException(e);
    return;
  }
  // Only the text is copied, as the caught exception is gone by the time the queued call runs; the
  // worker does not wait for the message. Without an application object nothing is shown.
  const QString text = e.Message();
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { ShowDLLException(EVelmDllException(text)); },
                              Qt::QueuedConnection);
}

QString SysMonText(const char* s) { return QString::fromLocal8Bit(s ? s : ""); }

char* SysMonDup(const QString& text) {
  const QByteArray b = text.toLocal8Bit();
  // Taken from malloc because FreeSensorId uses std::free; the extra byte holds the terminating
  // zero that QByteArray keeps after its data.
  char* p = static_cast<char*>(std::malloc(std::size_t(b.size()) + 1));
  std::memcpy(p, b.constData(), std::size_t(b.size()) + 1);
  return p;
}

}  // namespace

TSysMonConnectionClient::TSysMonConnectionClient() {
  // The null pattern must be told from its neighbour.
  t_sensor_data d{};
  unsigned char bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(&d.val, bytes, 8);
  Q_ASSERT(SensorDataIsNull(d));
  bytes[1] = 1;
  std::memcpy(&d.val, bytes, 8);
  Q_ASSERT(!SensorDataIsNull(d));
}

TSysMonConnectionClient::~TSysMonConnectionClient() {
  if (SysMonClient() == this) SetSysMonClient(nullptr);
}

void TSysMonConnectionClient::RefreshMonitors() {
  std::lock_guard<std::mutex> guard(FLock);
  // Cleared first, so the early returns below leave an empty list. FLock stays held through the
  // library call, and std::mutex is not recursive, so nothing run under it on this thread may call
  // Monitors(), MonitorList() or IndexOf().
  FMonitors.clear();
  if (CurrentApplicationIP(AT_SYSMON) == 0) return;
  UpdateVelmLocalTimeOffset();
  IPC_SysMon_Stat::t_monitor_info_list list{};
  // Releases what the library allocated inside the list on each way out; the list itself lives on
  // the stack.
  std::unique_ptr<IPC_SysMon_Stat::t_monitor_info_list, void (*)(IPC_SysMon_Stat::t_monitor_info_list*)> free(
      &list, IPC_SysMon_Stat::t_monitor_info_list_Free);
  try {
    SysMonLibCall([&] { SYSMON_GetMonitorInfoList(&list); });
  } catch (const EVelmDllException& e) {
    SysMonShowError(e);
    return;
  }
  for (std::uint32_t i = 0; i < list.list.len; ++i) {
    const auto& item = list.list.val[i];
    // Skipped entries shift the positions: with server entries 0, 1 and 2 and entry 1 unavailable,
    // entry 2 lands at index 1.
    if (!item.info.is_available) continue;
    TSysMonMonitor m;
    m.Id = SysMonText(item.monitor_short_name);
    m.Name = SysMonText(item.info.monitor_name);
    m.Description = SysMonText(item.info.monitor_descr);
    m.UnitName = SysMonText(item.info.unit_name);
    m.ColumnName = SysMonText(item.info.column_name);
    m.GraphicType = item.info.graphic_type;
    m.IsAvailable = item.info.is_available;
    m.IsDebug = item.info.is_debug;
    m.Version = item.info.version;
    m.SensorCount = item.sensors_number;
    FMonitors.push_back(m);
  }
}

QList<TSysMonitorEntry> TSysMonConnectionClient::Monitors() const {
  std::lock_guard<std::mutex> guard(FLock);
  QList<TSysMonitorEntry> r;
  for (const TSysMonMonitor& m : FMonitors) r.push_back({m.Name, m.IsDebug, m.Visible()});
  return r;
}

QList<TSysMonMonitor> TSysMonConnectionClient::MonitorList() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FMonitors;
}

int TSysMonConnectionClient::IndexOf(const QString& id) const {
  std::lock_guard<std::mutex> guard(FLock);
  for (int i = 0; i < FMonitors.size(); ++i)
    if (FMonitors[i].Id.compare(id, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TSysMonConnectionClient::LoadSensors(const QString& monitorId) {
  FSensors.clear();
  const QByteArray id = monitorId.toLocal8Bit();
  t_monitor_short_name name{};
  name.monitor_short_name = const_cast<char*>(id.constData());
  IPC_SysMon_Stat::t_string_list reply{};
  std::unique_ptr<IPC_SysMon_Stat::t_string_list, void (*)(IPC_SysMon_Stat::t_string_list*)> free(
      &reply, IPC_SysMon_Stat::t_string_list_Free);
  try {
    SysMonLibCall([&] { SYSMON_GetMonitorSensors(&reply, &name); });
  } catch (const EVelmDllException& e) {
    SysMonShowError(e);
    return;
  }
  for (std::uint32_t i = 0; i < reply.list.len; ++i) FSensors.push_back(SysMonText(reply.list.val[i].name));
}

QString TSysMonConnectionClient::GetSensorNameDef(int index, const QString& def) const {
  return index >= 0 && index < FSensors.size() ? FSensors[index] : def;
}

t_sensor_descr TSysMonConnectionClient::CreateSensorId(int sensorIndex, const QString& monitorId) const {
  t_sensor_descr d{};
  d.monitor_short_name = SysMonDup(monitorId);
  // An index out of range gives an empty name here, not an error.
  d.name = SysMonDup(GetSensorNameDef(sensorIndex, QString()));
  return d;
}

void TSysMonConnectionClient::FreeSensorId(t_sensor_descr& descr) {
  std::free(descr.monitor_short_name);
  std::free(descr.name);
  // The zeroed pointers make a second call harmless, since free accepts null.
  descr = t_sensor_descr{};
}

TSensorDataEx TSysMonConnectionClient::GetValueAt(int sensorIndex, const QString& monitorId, int resolution,
                                                  QDateTime& timePoint) const {
  IPC_SysMon_Stat::t_period_request_ex q{};
  q.sensor = CreateSensorId(sensorIndex, monitorId);
  q.resolution = t_resolution_type(resolution);
  q.start_time = q.end_time = VelmTimeToGMT(timePoint);
  t_sensor_data_list_ex reply{};
  std::unique_ptr<t_sensor_data_list_ex, void (*)(t_sensor_data_list_ex*)> free(&reply, t_sensor_data_list_ex_Free);
  try {
    SysMonLibCall([&] { SYSMON_GetSensorValuesEx(&reply, &q); });
  } catch (const EVelmDllException& e) {
    SysMonShowError(e);
  }
  FreeSensorId(q.sensor);
  // Other counts, including the zero of an untouched reply, give null and leave timePoint as it
  // was; a single sample that is itself null still moves it.
  if (reply.data_list.len != 1) return NullSensorData();
  TSensorDataEx r = SensorDataToSensorDataEx(reply.data_list.val[0]);
  timePoint = GMTToVelmTime(reply.start_time);
  return r;
}

TSysMonDataList TSysMonConnectionClient::GetValues(int sensorIndex, const QString& monitorId, int resolution,
                                                   const QDateTime& start, const QDateTime& end) const {
  IPC_SysMon_Stat::t_period_request_ex q{};
  q.sensor = CreateSensorId(sensorIndex, monitorId);
  q.resolution = t_resolution_type(resolution);
  q.start_time = VelmTimeToGMT(start);
  q.end_time = VelmTimeToGMT(end);
  t_sensor_data_list_ex reply{};
  std::unique_ptr<t_sensor_data_list_ex, void (*)(t_sensor_data_list_ex*)> free(&reply, t_sensor_data_list_ex_Free);
  try {
    SysMonLibCall([&] { SYSMON_GetSensorValuesEx(&reply, &q); });
  } catch (const EVelmDllException& e) {
    SysMonShowError(e);
  }
  FreeSensorId(q.sensor);
  TSysMonDataList r;
  r.data_list.reserve(reply.data_list.len);
  for (std::uint32_t i = 0; i < reply.data_list.len; ++i)
    r.data_list.push_back(SensorDataToSensorDataEx(reply.data_list.val[i]));
  // With an untouched reply these are the epoch plus the offset, still valid dates, so an empty
  // answer shows in data_list and not in the times.
  r.start_time = GMTToVelmTime(reply.start_time);
  r.last_index = GMTToVelmTime(reply.last_index);
  return r;
}

void TSysMonConnectionClient::CleanSensorStorage(int sensorIndex, const QString& monitorId) const {
  t_sensor_descr d = CreateSensorId(sensorIndex, monitorId);
  // The destructor frees the id also when a library error leaves this method.
  struct Free {
    t_sensor_descr& d;
    ~Free() { FreeSensorId(d); }
  } free{d};
  SysMonLibCall([&] { SYSMON_CleanSensorStorage(&d); });
}

void TSysMonConnectionClient::UpdateVelmLocalTimeOffset() { FVelmLocalTimeOffset = Velm_GetLocalOffset(-1); }

QDateTime TSysMonConnectionClient::GMTToVelmTime(std::uint32_t unixSeconds) const {
  // The result is labelled UTC but reads as the system's local clock, so Qt adds no workstation
  // offset: with an offset of 3600, second 1000 becomes 01:16:40.
  return QDateTime::fromSecsSinceEpoch(std::int64_t(unixSeconds) + FVelmLocalTimeOffset, Qt::UTC);
}

std::uint32_t TSysMonConnectionClient::VelmTimeToGMT(const QDateTime& time) const {
  // Worked in 64 bits and clamped to the unsigned range: with an offset of 3600, second 1000 gives
  // -2600 and is sent as 0 instead of wrapping to a far future time.
  const std::int64_t s = time.toSecsSinceEpoch() - FVelmLocalTimeOffset;
  return std::uint32_t(std::clamp<std::int64_t>(s, 0, 0xFFFFFFFFll));
}

TSysMonConnectionClient* SysMonConnectionClient() {
  // Built once, on the first call, even when several threads call together, and not deleted here.
  static TSysMonConnectionClient* client = [] {
    auto* c = new TSysMonConnectionClient;
    SetSysMonClient(c);
    return c;
  }();
  return client;
}
