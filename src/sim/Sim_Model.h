// What the simulated system's servants see: its identity, the readiness it reports and the
// faults injected for tests. Free of generated and socket types so both sides can include it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct XRPC_Module_Def;

enum Sim_Fault_Kind : int {
  SF_ERROR_REPLY = 1,  // reply with status `value` instead of running the member
  SF_SILENCE = 2,      // hold the request until the fault is cleared or the system stops
  SF_RESET = 3,        // drop the connection or channel that carries the request
  SF_SLOW = 4,         // wait `value` ms before reading the request's arguments
  SF_TUNNEL_SILENCE = 5,  // the tunnels send nothing (no heartbeat, no answer) until cleared
};

struct Sim_Fault {
  std::uint32_t call_id = 0;  // 0: every call
  Sim_Fault_Kind kind = SF_SLOW;
  std::int32_t value = 0;
};

// "error:0x00060019=3", "silence", "silence:0x010B0002", "reset:0x010B0002", "slow=200",
// "tunnel-silence";
// false on a malformed text.
bool sim_parse_fault(const std::string& text, Sim_Fault& out);
std::string sim_fault_text(const Sim_Fault& f);

class Sim_Model {
 public:
  explicit Sim_Model(std::uint32_t address) : address_(address) {}

  std::uint32_t address() const { return address_; }
  // The tunnel carrying a channel (by its handle), or null; set by the system that owns the model.
  std::function<const void*(std::int32_t)> tunnel_of_channel;
  // The system goes down and comes back on the same state, as a reboot (set by the system that
  // owns the model; returns at once).
  std::function<void()> reboot;
  // The system goes down and stays down until it is started again (set like `reboot`).
  std::function<void()> shutdown;
  std::atomic<std::int32_t> system_type{0};
  std::atomic<std::int32_t> system_mode{0};
  std::atomic<std::int32_t> app_status{9};  // AS_READY
  std::atomic<bool> refuse_channels{false};  // every channel the library opens is refused
  std::atomic<bool> simulator{true};  // the system answers that it is a simulator
  std::atomic<bool> tunnel_silent{false};    // a tunnel-silence fault is set (kept by the fault list)
  // Configuration updates fail after writing this many tables (-1: never), nothing committed.
  std::atomic<std::int32_t> config_fail_after{-1};
  // The next configuration list staged in a transaction is refused with this code (0: never);
  // the refusal clears it.
  std::atomic<std::int32_t> config_stage_fail{0};
  // The data manager refuses one change or commit with this code (0: never) after letting this
  // many pass; the refusal clears it.
  std::atomic<std::int32_t> dm_fail_code{0};
  std::atomic<std::int32_t> dm_fail_after{0};
  // True (and the injection cleared) when the next data-manager change or commit must fail.
  bool take_dm_fail(std::int32_t& code);

  // The software version the system controller reports (default the library's own).
  std::string software_version();
  void set_software_version(const std::string& version);
  // A test's chosen text for the system controller's information answer in place of the one built
  // from the version, type and readiness; empty when none is chosen.
  std::string info_answer();
  void set_info_answer(const std::string& text);

  void set_faults(std::vector<Sim_Fault> faults);
  void add_fault(const Sim_Fault& f);
  void clear_faults();
  std::vector<Sim_Fault> faults();
  // Applies the faults for one call; false when the member must not run (an error reply was
  // chosen and written through `reply`). Throws to drop the connection.
  bool before_call(std::uint32_t call_id, std::int32_t& error_status);
  // Releases held requests; they then fail.
  void stop();
  void restart_serving();
  bool stopping() const { return stopping_.load(); }

  // Calls served, by call id (flag bits removed).
  std::uint64_t calls(std::uint32_t call_id);
  std::uint64_t held();

 private:
  std::mutex version_lock_;
  std::string software_version_ = "14.0.6";
  std::string info_answer_;
  const Sim_Fault* match(std::uint32_t call_id, Sim_Fault_Kind kind, Sim_Fault& out);
  void note_tunnel_silence();  // under lock_
  std::uint32_t address_;
  std::mutex lock_;
  std::condition_variable cond_;
  std::vector<Sim_Fault> faults_;
  std::map<std::uint32_t, std::uint64_t> calls_;
  std::uint64_t held_ = 0;
  std::atomic<bool> stopping_{false};
};

// Models by key (the system's address), found by the servants through the calling thread's
// upcall context: the channel server's context value or the local address of a TCP call.
void sim_register_model(Sim_Model* m);
void sim_unregister_model(Sim_Model* m);
Sim_Model* sim_current_model();

// Module tables served by the simulated system (built once; every member goes through the
// fault layer).
enum Sim_Module : int { SIM_MOD_SC = 0, SIM_MOD_VELM_INFO = 1, SIM_MOD_UPDATE = 2, SIM_MOD_DBMGR = 3, SIM_MOD_LOGON = 4,
                         SIM_MOD_LOG_SERVER = 5 };
const XRPC_Module_Def* sim_module(Sim_Module which);
// Every module served on the channel of application `app` (t_app_type), and on the installer's
// direct port; members velmsim does not model answer as not served.
const std::vector<const XRPC_Module_Def*>& sim_app_modules(int app);
const std::vector<const XRPC_Module_Def*>& sim_installer_modules();
// The same module with the test hook in front of its members (no fault layer).
const XRPC_Module_Def* sim_hooked_module(const XRPC_Module_Def* def);
// A test's stand-in for the servants: asked first for every call that passes the fault layer;
// true when it has answered the call. Null removes it.
class XRPC_Server_Dispatcher;
using Sim_Call_Hook = bool (*)(XRPC_Server_Dispatcher* call);
void sim_set_call_hook(Sim_Call_Hook hook);
// The data manager's publisher modules of the configuration store (same fault layer).
const std::vector<const XRPC_Module_Def*>& sim_config_modules();
