// The simulated system controller's system management: external address defaults, inner base
// address, DNS servers, time zone, NTP servers and the system clock. The clock is the host's
// clock plus an offset of the simulated system's own; the host's clock and settings are never
// touched. The clock, time zone and NTP servers of an expansion unit whose link is up are kept
// beside the system's. Kept in the state file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "IPC_SC.h"

class Sim_Model;
class Sim_Objects;

class Sim_SysMgmt {
 public:
  // Opens the file (its own connection); registers itself for the servants of `model`.
  Sim_SysMgmt(const std::string& path, Sim_Model* model);
  ~Sim_SysMgmt();
  Sim_SysMgmt(const Sim_SysMgmt&) = delete;
  Sim_SysMgmt& operator=(const Sim_SysMgmt&) = delete;

  // Seconds added to the host's clock, and the time zone, of the system (node -1 or 0) or of one
  // of its expansion units (1-32; a unit without its own value has the system's).
  std::int64_t clock_offset(std::int32_t node = -1);
  std::string time_zone(std::int32_t node = -1);
  // The key of a clock value of that node.
  static std::string node_key(const char* name, std::int32_t node);
  std::uint32_t inner_base_ip();
  // Answers tests can force on the next address changes (-1: decide by the address).
  void force_ip_result(std::int32_t result) { forced_ip_result_.store(result); }
  // The DNS change is refused while set.
  void refuse_dns(bool refuse) { refuse_dns_.store(refuse); }
  // The answer tests force on the next clock settings (-1: decide by the request); a refusal
  // changes nothing.
  void force_time_result(std::int32_t result) { forced_time_result_.store(result); }

  Sim_Objects& objects() { return *objects_; }
  Sim_Model* model() const { return model_; }
  std::int32_t forced_ip_result() const { return forced_ip_result_.load(); }
  bool dns_refused() const { return refuse_dns_.load(); }
  std::int32_t forced_time_result() const { return forced_time_result_.load(); }

 private:
  Sim_Model* model_;
  std::unique_ptr<Sim_Objects> objects_;
  std::atomic<std::int32_t> forced_ip_result_{-1};  // set by tests, read by the servants
  std::atomic<bool> refuse_dns_{false};
  std::atomic<std::int32_t> forced_time_result_{-1};
};

// The calling system's clock in Unix seconds: the host's clock plus the system's offset (the
// host's clock alone when no system management serves the call).
std::int64_t sim_system_clock_now();

// The system-management servant of the calling system's store.
XRPC_Interface* sim_make_system_management(XRPC_Server_Context* context);
