#include "sim/Sim_Login_Upcalls.h"

#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Client.h"

namespace {

std::unique_ptr<XRPC_Client_Connection> open(void* context, const std::string& address) {
  return static_cast<Velmsim*>(context)->open_channel(address);
}

}  // namespace

std::size_t velmsim_post_log_event(Velmsim& sim, std::int32_t id, std::int32_t severity,
                                   const std::string& text) {
  return sim_login_post_log_event(sim.login(), &open, &sim, id, severity, text);
}

std::size_t velmsim_post_sysmon_changed(Velmsim& sim) {
  return sim_login_post_sysmon_changed(sim.login(), &open, &sim);
}
