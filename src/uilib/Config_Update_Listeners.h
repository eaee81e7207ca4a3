// Listeners of the configuration modules' change notices (`IPC__<Module>_Update`): each module
// has interface 0 empty and interface 1 `Update` with the one-way member 1 `RunUpdate`.
//
// The modules' variables are not described here yet, so `RunUpdate` does not decode its update
// list; the servant only notes that the notice arrived. The interface hash of each module is
// not known either: the tables carry 0, so the dispatcher passes only calls that carry hash 0 or
// none.
#pragma once

#include <cstdint>
#include <vector>

#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_Server.h"

namespace Config_Update {

// Module ids, as the configuration modules number their listeners.
enum Module : std::int32_t {
  Circuits = 19,
  VelmGroups = 20,
  CallRouting = 21,
  Settings = 22,
  Acd = 24,
  Network = 25,
  VelmSlaves = 26,
  Cas = 27,
  Isdn = 28,
  SipProfiles = 29,
  MfR2 = 30,
  ConfServerSettings = 36,
  SPMDb = 56,
  Occ = 68,
  Webchat = 69,
};

// Servant of interface 1 of one module.
class Update : public XRPC_Interface {
 public:
  explicit Update(std::int32_t module) : module_(module) {}
  void release() override { delete this; }
  virtual void RunUpdate();
  std::int32_t module() const { return module_; }

 private:
  std::int32_t module_;
};

// The definition of module `IPC__<name>_Update`; null for an id without one.
const XRPC_Module_Def* module_def(std::int32_t module);

// The thirteen listeners the connection manager serves, in the order they are registered.
const std::vector<const XRPC_Module_Def*>& served_module_defs();

// How many `RunUpdate` notices the listeners of `module` received in this process.
std::uint64_t received(std::int32_t module);

}  // namespace Config_Update
