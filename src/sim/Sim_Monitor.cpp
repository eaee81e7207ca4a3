/*
 * Answers the system monitor and device status calls from records in the state file. A servant
 * finds the Sim_Monitor of the calling thread's model through the registry, takes the lock of its
 * object store and decodes the stored records into the reply. The Sim_Monitor methods write those
 * same records under the same lock, so what a test sets is what the next call reads. Monitors,
 * each monitor's sensors, devices and the device version are kept as separate kinds in one table.
 */
#include "sim/Sim_Monitor.h"

#include <cstring>

#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Sqlite.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace {

Sim_Model_Registry<Sim_Monitor>& registry() {
  static Sim_Model_Registry<Sim_Monitor> r;
  return r;
}

constexpr const char* kMonitors = "monitor";
constexpr const char* kDevices = "device";
constexpr const char* kVersion = "device_version";
constexpr std::uint32_t kStep = 10;  // seconds between stored values

// Each monitor has a kind of its own for its sensors, such as "sensor:Hardware|CPU", so erase_kind
// can drop them without touching other monitors.
std::string sensors_kind(const std::string& monitor) { return "sensor:" + monitor; }
std::string device_name(std::uint16_t idx, std::uint16_t hash) {
  // The colon keeps pairs apart: 1 and 23 give "1:23", 12 and 3 give "12:3".
  return std::to_string(idx) + ":" + std::to_string(hash);
}

// Seconds per value of each resolution.
std::uint32_t resolution_seconds(t_resolution_type r) {
  // Indexed by the enumerator's value, so the order must follow t_resolution_type. An unknown
  // resolution falls back to 10 seconds, which also keeps the step from being zero where
  // GetSensorValuesEx divides by it.
  static const std::uint32_t s[] = {10, 60, 300, 1800, 7200, 21600, 86400};
  return r >= 0 && r < RESOLUTION_TOTAL ? s[r] : kStep;
}

Sim_Monitor* store() {
  Sim_Model* m = sim_current_model();
  Sim_Monitor* s = m ? registry().find(m) : nullptr;
  // Throwing here lets the servants use the result without a null check.
  if (!s) throw_internal_error("velmsim", "no system monitor serves this call");
  return s;
}

class Stat_Servant : public IPC_SysMon_Stat::Stat_servant {
 public:
  void GetMonitorInfoList(IPC_SysMon_Stat::t_monitor_info_list* r) override {
    Sim_Monitor* s = store();
    std::lock_guard<std::mutex> g(s->objects().lock());
    auto items = s->objects().list(kMonitors);
    // The reply owns this zeroed array. With no monitors it is null with length 0.
    r->list.val = sim_alloc_array<IPC_SysMon_Stat::t_monitor_info_list_item>(items.size());
    r->list.len = std::uint32_t(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      sim_xdr_decode(IPC_SysMon_Stat::xdr_t_monitor_info_list_item, items[i].second, &r->list.val[i]);
  }

  void GetMonitorSensors(t_monitor_short_name* m, IPC_SysMon_Stat::t_string_list* r) override {
    Sim_Monitor* s = store();
    std::lock_guard<std::mutex> g(s->objects().lock());
    // An unknown monitor has no rows under its kind, so it gets an empty list and no error.
    auto sensors = s->objects().list(sensors_kind(m->monitor_short_name ? m->monitor_short_name : ""));
    r->list.val = sim_alloc_array<IPC_SysMon_Stat::t_string>(sensors.size());
    r->list.len = std::uint32_t(sensors.size());
    // Copied because the reply outlives the local list that holds the names.
    for (std::size_t i = 0; i < sensors.size(); ++i) r->list.val[i].name = XRPC_Strdup(sensors[i].first.c_str());
  }

  void GetSensorValuesEx(IPC_SysMon_Stat::t_period_request_ex* q, t_sensor_data_list_ex* r) override {
    Sim_Monitor* s = store();
    std::lock_guard<std::mutex> g(s->objects().lock());
    // Frees the decoded samples on each way out, the early returns included.
    Sim_Owned<t_sensor_data_list_ex> stored(xdr_t_sensor_data_list_ex);
    const char* mon = q->sensor.monitor_short_name ? q->sensor.monitor_short_name : "";
    const char* name = q->sensor.name ? q->sensor.name : "";
    // Set before the checks, so an unknown sensor or a reversed range still answers with the
    // requested start and no samples.
    r->start_time = q->start_time;
    if (!s->objects().get_record(sensors_kind(mon), name, xdr_t_sensor_data_list_ex, &stored.v) ||
        q->end_time < q->start_time)
      return;
    // The stored values in the range, averaged per step of the resolution.
    const std::uint32_t step = resolution_seconds(q->resolution);
    // Rounds the start down to a whole step. For 130 to 250 at 60 seconds, first is 120 and there
    // are (250 - 120) / 60 + 1 = 3 buckets, covering 120 up to but not including 300.
    const std::uint32_t first = q->start_time - q->start_time % step;
    const std::uint64_t buckets = (std::uint64_t(q->end_time) - first) / step + 1;
    // Bounds the arrays sized from the request. At 10 seconds per step the limit is about eleven
    // and a half days.
    if (buckets > 100000) return;  // more than any window asks for
    std::vector<double> sum(buckets, 0.0);
    std::vector<std::uint32_t> count(buckets, 0);
    for (std::uint32_t i = 0; i < stored.v.data_list.len; ++i) {
      // Sample times are not stored; they follow from the index. The sum is made in 64 bits so
      // that a late start time cannot wrap.
      std::uint64_t t = std::uint64_t(stored.v.start_time) + std::uint64_t(i) * kStep;
      // A request covers whole steps: the one holding its start to the one holding its end.
      if (t < first || t >= std::uint64_t(first) + buckets * step || !stored.v.data_list.val[i].valid) continue;
      // With first 120 and step 60, a sample at 190 falls in bucket 1. Samples marked invalid were
      // skipped above, so they do not pull the average down.
      std::uint64_t b = (t - first) / step;
      sum[b] += stored.v.data_list.val[i].val;
      ++count[b];
    }
    r->start_time = first;
    r->data_list.val = sim_alloc_array<t_sensor_data>(buckets);
    r->data_list.len = std::uint32_t(buckets);
    // A step without values carries the system's null sample (bytes 01 00 .. 00); last_index is
    // the time of the last step that has values (0 when none has).
    r->last_index = 0;
    for (std::uint64_t b = 0; b < buckets; ++b) {
      r->data_list.val[b].valid = count[b] != 0;
      if (count[b]) {
        r->data_list.val[b].val = sum[b] / count[b];
        r->last_index = std::uint32_t(first + b * step);
      } else {
        static constexpr unsigned char kNullSample[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        // The bytes are copied because the field is a double, and assigning a number would not
        // spell out this pattern.
        std::memcpy(&r->data_list.val[b].val, kNullSample, sizeof kNullSample);
      }
    }
  }

  void CleanSensorStorage(t_sensor_descr* d) override {
    Sim_Monitor* s = store();
    std::lock_guard<std::mutex> g(s->objects().lock());
    std::string kind = sensors_kind(d->monitor_short_name ? d->monitor_short_name : "");
    std::string name = d->name ? d->name : "";
    std::string blob;
    // Serves as an existence test: without it, the put below would create a sensor that was never
    // defined. A cleaned sensor stays listed with no values.
    if (!s->objects().get(kind, name, &blob)) return;
    t_sensor_data_list_ex empty{};
    s->objects().put_record(kind, name, xdr_t_sensor_data_list_ex, &empty);
  }
};

class Device_Status_Servant : public IPC_UI_DeviceStatus::DeviceStatus_servant {
 public:
  void GetDeviceStatus(TDevStatusRequest* q, TDevStatusResult* r) override {
    Sim_Monitor* s = store();
    std::lock_guard<std::mutex> g(s->objects().lock());
    std::string v;
    r->DataVersion.Hi = 0;
    // The version is 0 until the first device change is stored.
    r->DataVersion.Lo = s->objects().get(kVersion, "", &v) ? std::uint32_t(std::stoul(v)) : 0;
    r->DevArray.val = sim_alloc_array<TDevDifference>(q->DevIDlist.len);
    r->DevArray.len = q->DevIDlist.len;
    // The answers keep the order of the request, one for each id, so an id asked for twice is
    // answered twice.
    for (std::uint32_t i = 0; i < q->DevIDlist.len; ++i) {
      const TID& id = q->DevIDlist.val[i];
      TDevDifference& d = r->DevArray.val[i];
      if (s->objects().get_record(kDevices, device_name(id.idx, id.hash), xdr_TDevStatus, &d.Update)) {
        d.Type = DDT_Update;
      } else {
        // A device that is not stored is reported as deleted, with its id, so the caller can drop
        // it.
        d.Type = DDT_Delete;
        d.Delete = id;
      }
    }
  }
};

// Keeps the counter as decimal text under an empty name: no record gives "1", "7" gives "8". The
// caller holds the store's lock and runs this in the transaction of the device change, so neither
// is stored without the other.
void bump_version(Sim_Objects& o) {
  std::string v;
  std::uint32_t n = o.get(kVersion, "", &v) ? std::uint32_t(std::stoul(v)) : 0;
  o.put(kVersion, "", std::to_string(n + 1));
}

}  // namespace

Sim_Monitor::Sim_Monitor(const std::string& path, Sim_Model* model)
    : model_(model), objects_(std::make_unique<Sim_Objects>(path, "monitor_objects")) {
  // Done before the registration, so servants cannot find the store before its first monitor is in
  // place. A state that already lists monitors is left as it is.
  if (objects_->list(kMonitors).empty()) set_monitor("Hardware|CPU", "Processor load", "%", {"Load"});
  registry().add(model_, this);
}

// The body runs before the members are destroyed, so the registry entry goes while objects_ still
// exists.
Sim_Monitor::~Sim_Monitor() { registry().remove(model_, this); }

void Sim_Monitor::set_monitor(const std::string& short_name, const std::string& description,
                              const std::string& unit, const std::vector<std::string>& sensors, bool available,
                              bool debug, bool bars) {
  std::lock_guard<std::mutex> g(objects_->lock());
  objects_->transaction([&] {
    IPC_SysMon_Stat::t_monitor_info_list_item item{};
    // The item only borrows these strings for encoding. It must not be put in a Sim_Owned, which
    // would free them.
    item.monitor_short_name = const_cast<char*>(short_name.c_str());
    item.info.monitor_name = const_cast<char*>(short_name.c_str());
    item.info.monitor_descr = const_cast<char*>(description.c_str());
    item.info.unit_name = const_cast<char*>(unit.c_str());
    item.info.column_name = const_cast<char*>("Sensor");
    item.info.function = ST_AVERAGE;
    item.info.graphic_type = bars ? GT_BAR : GT_GRAPH;
    item.info.is_available = available;
    item.info.is_debug = debug;
    // A definition given again counts as changed: its version rises.
    Sim_Owned<IPC_SysMon_Stat::t_monitor_info_list_item> before(IPC_SysMon_Stat::xdr_t_monitor_info_list_item);
    item.info.version = objects_->get_record(kMonitors, short_name, IPC_SysMon_Stat::xdr_t_monitor_info_list_item,
                                             &before.v)
                            ? before.v.info.version + 1
                            : 1;
    item.sensors_number = std::int32_t(sensors.size());
    objects_->put_record(kMonitors, short_name, IPC_SysMon_Stat::xdr_t_monitor_info_list_item, &item);
    // Read before the erase, because the old values are needed again. Erasing and storing anew
    // also puts the sensors in the order given. Going from A, B to B, C drops A, keeps the values
    // of B and adds C empty.
    auto kept = objects_->list(sensors_kind(short_name));
    objects_->erase_kind(sensors_kind(short_name));
    for (const std::string& n : sensors) {
      t_sensor_data_list_ex empty{};
      std::string blob = sim_xdr_encode(xdr_t_sensor_data_list_ex, &empty);
      for (auto& [name, value] : kept)
        if (name == n) blob = value;
      objects_->put(sensors_kind(short_name), n, blob);
    }
  });
}

void Sim_Monitor::set_values(const std::string& monitor, const std::string& sensor, std::uint32_t start,
                             const std::vector<double>& values) {
  std::lock_guard<std::mutex> g(objects_->lock());
  std::vector<t_sensor_data> data(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) data[i] = {values[i], true};
  t_sensor_data_list_ex list{};
  list.data_list.len = std::uint32_t(data.size());
  // Points into the local vector, which must live until put_record has encoded it.
  list.data_list.val = data.data();
  list.start_time = start;
  // Here it is an index, 2 for three values, whereas the reply of GetSensorValuesEx puts a time in
  // the field of this name.
  list.last_index = data.empty() ? 0 : std::uint32_t(data.size() - 1);
  objects_->put_record(sensors_kind(monitor), sensor, xdr_t_sensor_data_list_ex, &list);
}

std::int32_t Sim_Monitor::value_count(const std::string& monitor, const std::string& sensor) {
  std::lock_guard<std::mutex> g(objects_->lock());
  Sim_Owned<t_sensor_data_list_ex> v(xdr_t_sensor_data_list_ex);
  // Tells an unknown sensor, -1, from a known one without values, 0.
  if (!objects_->get_record(sensors_kind(monitor), sensor, xdr_t_sensor_data_list_ex, &v.v)) return -1;
  return std::int32_t(v.v.data_list.len);
}

void Sim_Monitor::set_device(std::uint16_t idx, std::uint16_t hash, const std::string& name, std::uint32_t ip,
                             std::uint16_t port) {
  std::lock_guard<std::mutex> g(objects_->lock());
  TDevStatus d;
  // Clears the fields not set below, so they are not encoded with leftover stack contents.
  std::memset(&d, 0, sizeof d);
  d.DeviceID.idx = idx;
  d.DeviceID.hash = hash;
  XRPC_Strncpy(d.Name, name.c_str(), sizeof d.Name);
  d.IP = ip;
  d.Port = port;
  objects_->transaction([&] {
    objects_->put_record(kDevices, device_name(idx, hash), xdr_TDevStatus, &d);
    bump_version(*objects_);
  });
}

void Sim_Monitor::remove_device(std::uint16_t idx, std::uint16_t hash) {
  std::lock_guard<std::mutex> g(objects_->lock());
  objects_->transaction([&] {
    objects_->erase(kDevices, device_name(idx, hash));
    // The version rises even if there was no such device, as the result of erase is not looked at.
    bump_version(*objects_);
  });
}

IPC_SysMon_Stat::SysMon_Stat_Module_factories sim_sysmon_factories() {
  auto f = IPC_SysMon_Stat::SysMon_Stat_Module_default_factories();
  // Only this factory is replaced; the others stay at their defaults. The servant holds no state
  // and looks up its store in each call.
  f.Stat = [](XRPC_Server_Context*) -> XRPC_Interface* { return new Stat_Servant; };
  return f;
}

IPC_UI_DeviceStatus::UI_DeviceStatus_Module_factories sim_device_status_factories() {
  auto f = IPC_UI_DeviceStatus::UI_DeviceStatus_Module_default_factories();
  f.DeviceStatus = [](XRPC_Server_Context*) -> XRPC_Interface* { return new Device_Status_Servant; };
  return f;
}
