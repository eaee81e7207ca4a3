// The simulated system monitor (monitors, their sensors and the sensors' values) and the small
// model's device registrations, kept in the state file; tests set what they answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IPC_SysMon_Stat_Interfaces.h"
#include "IPC_UI_DeviceStatus_Interfaces.h"

class Sim_Model;
class Sim_Objects;

class Sim_Monitor {
 public:
  // Opens the file (its own connection); registers itself for the servants of `model`. A new
  // state gets one monitor, "Hardware|CPU" with the sensor "Load".
  Sim_Monitor(const std::string& path, Sim_Model* model);
  ~Sim_Monitor();
  Sim_Monitor(const Sim_Monitor&) = delete;
  Sim_Monitor& operator=(const Sim_Monitor&) = delete;

  // Adds or replaces a monitor with its sensors (their values are kept for sensors it keeps). The
  // system also lists monitors it cannot serve now (not available) and debug monitors. A monitor
  // charted as stacked bars has `bars` set; the others are line charts.
  void set_monitor(const std::string& short_name, const std::string& description, const std::string& unit,
                   const std::vector<std::string>& sensors, bool available = true, bool debug = false,
                   bool bars = false);
  // One value every 10 seconds from `start` (UTC seconds); replaces what the sensor held.
  void set_values(const std::string& monitor, const std::string& sensor, std::uint32_t start,
                  const std::vector<double>& values);
  // How many values the sensor holds; -1 for an unknown sensor.
  std::int32_t value_count(const std::string& monitor, const std::string& sensor);

  // A registered device of the small model (name, contact address and port).
  void set_device(std::uint16_t idx, std::uint16_t hash, const std::string& name, std::uint32_t ip,
                  std::uint16_t port);
  void remove_device(std::uint16_t idx, std::uint16_t hash);

  Sim_Objects& objects() { return *objects_; }

 private:
  Sim_Model* model_;
  std::unique_ptr<Sim_Objects> objects_;
};

IPC_SysMon_Stat::SysMon_Stat_Module_factories sim_sysmon_factories();
IPC_UI_DeviceStatus::UI_DeviceStatus_Module_factories sim_device_status_factories();
