// The simulated system's UI-test controller (AT_UTC on 7121): it keeps the registrations of the
// administration programs and drives a registered program through its UI-test server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xrpc/XRPC_Server.h"

class Sim_Model;
class XRPC_Client_Connection;

inline constexpr std::uint16_t VELMSIM_UTC_PORT = 7121;

struct Sim_UTC_Registration {
  std::uint8_t app = 0;
  std::uint32_t address = 0;  // host order
  std::uint16_t port = 0;
  std::uint32_t pid = 0;
  std::int16_t instance = 0;
  bool active = false;
  std::int32_t mode = 0;
  std::string description;
  std::string user_name;
};

// The controller's module (IPC_UTC::UTC_IF), served on VELMSIM_UTC_PORT.
const XRPC_Module_Def* sim_utc_module();

// Registrations received by this system, oldest first.
std::vector<Sim_UTC_Registration> sim_utc_registrations(const Sim_Model* model);
void sim_utc_clear(const Sim_Model* model);

// A remote-call client of the registered program's UI-test server (IPC_UTC2UI::Control).
// Throws Socket_Error when it cannot be reached.
std::unique_ptr<XRPC_Client_Connection> sim_utc_connect(const Sim_UTC_Registration& r);
