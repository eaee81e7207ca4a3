// The simulated software router: interfaces and their addresses, routes, PPP links, class of
// service, firewall and NAT tables, service protection, network lists, bans, security-policy
// ids and the IPsec VPN, kept in the state file and checked as the router checks them (a
// refused change leaves the state as it was).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SWR_Interfaces.h"

class Sim_Model;
class Sim_Objects;

class Sim_Swr {
 public:
  // Opens the file (its own connection); a new state gets the router's interfaces. Registers
  // itself for the servants of `model`.
  Sim_Swr(const std::string& path, Sim_Model* model);
  ~Sim_Swr();
  Sim_Swr(const Sim_Swr&) = delete;
  Sim_Swr& operator=(const Sim_Swr&) = delete;

  // Test controls.
  void add_ban(std::uint32_t ip, SWR::FailIssue issue, std::int32_t banned);
  // The serial interface ("ppp0") as the data link of the PCM socket with that index.
  void set_serial_link(std::uint16_t idx, SWR::IfState state, std::uint32_t speed, std::uint32_t duplex, std::uint16_t load);
  void set_service_protection_busy(bool busy);
  void set_vpn_enabled(bool enabled);
  // Bytes each active tunnel reports having carried in and out (4096 and 2048 unless set).
  void set_vpn_traffic(std::uint32_t bytesIn, std::uint32_t bytesOut);
  void set_spm_mode(std::int32_t mode);
  // Puts an interface (by its name or display name) into bridging mode or back into routing, as
  // the network settings would on a port that can bridge. False for an unknown interface.
  bool set_interface_bridging(const std::string& name, bool bridging);
  // Policy files (1-5): another administrator `login` holds one for reading or writing as a
  // connection would (until spm_release); the holders as "R:<login>" or "W:<login>"; the file's
  // version; the file recreated (a new date, version 1).
  void spm_hold(std::uint32_t file, const std::string& login, bool write);
  void spm_release(const std::string& login);
  std::vector<std::string> spm_holders(std::uint32_t file);
  std::uint32_t spm_file_version(std::uint32_t file);
  void spm_recreate_file(std::uint32_t file);
  // How long a started trial waits for its commit (20 s unless set).
  void set_service_protection_trial_timeout(std::uint32_t ms);
  // Trials started from now on shut the starting connection out (its later calls fail).
  void set_service_protection_cuts_caller(bool cuts);
  // Trials dropped (connection gone or deadline passed) so far.
  std::uint32_t service_protection_reverts();
  // Whether a trial of new service-protection data is running.
  bool service_protection_trial();
  // Saves asked for (router and firewall configuration, VPN restarts).
  std::uint32_t saves();
  // The interface configuration and service-protection sending calls received since the last
  // clear_calls, in order (their names: "Config_If_Descr", "If_IP_Addr_Set", "Config_Save",
  // "Set_Svc_Prt_Data", "Start_Trial_Svc_Prt_Data", "Ping", "Commit_Svc_Prt_Data", ...).
  std::vector<std::string> calls();
  void clear_calls();
  void note_call(const char* call);
  // The VPN log, one line after another.
  std::string vpn_log();

  Sim_Objects& objects() { return *objects_; }
  // A new primary record id of the security policy (unique across its tables).
  std::int32_t new_spm_rec_id();

 private:
  void seed();
  Sim_Model* model_;
  std::unique_ptr<Sim_Objects> objects_;
  std::uint32_t spm_next_id_ = 0;
  std::uint32_t spm_block_end_ = 0;
  // The record of calls is the simulator's own, not part of the router's stored state.
  std::mutex calls_lock_;
  std::vector<std::string> calls_;
};

// The router's module tables with the modelled control interface.
SWR::SWR_Module_factories sim_swr_factories();
