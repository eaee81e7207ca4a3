// Listeners of the configuration modules' change notices (`IPC__<Module>_Update`): each module
// has interface 0 empty and interface 1 `Update` (the module's change hash) with the one-way
// member 1 `RunUpdate`. Module numbers and hashes come from the configuration catalogue.
//
// The module's member stub decodes the update list and hands it to its listener,
// `<Module>_Listener`, one per module for every connection, which writes "Creating
// <Module>_Listener server..." when a connection first uses it and "<Module>_Listener, RunUpdate
// arrived..." for each notice to the module's debug group (`__ESL_<Module>_debug_group`, named
// after the module), and drops the list unread. The listeners hold nothing, so notices on
// several connections need no lock. Nothing of it reaches the host.
#pragma once

#include <cstdint>
#include <vector>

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

// The definition of module `IPC__<name>_Update`; null for an id without one.
const XRPC_Module_Def* module_def(std::int32_t module);

// The thirteen listeners the connection manager serves, in the order they are registered.
const std::vector<const XRPC_Module_Def*>& served_module_defs();

}  // namespace Config_Update
