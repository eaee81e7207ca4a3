#include "sim/Sim_Slaves.h"

#include <cstring>
#include <string>
#include <vector>

#include "IPC_Monitor_Types.h"
#include "KDB_VelmSlaves.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"

namespace {

template <class T>
void zero(T& v) {
  std::memset(static_cast<void*>(&v), 0, sizeof v);
}

X_intUnion Int(std::int32_t v) {
  X_intUnion u;
  zero(u);
  u.NewState = sau_Changed;
  u.val_ = v;
  return u;
}

XStringUnion Text(const std::string& s) {
  XStringUnion u;
  zero(u);
  u.NewState = sau_Changed;
  u.val_ = XRPC_Strdup(s.c_str());
  return u;
}

}  // namespace

bool sim_seed_expansion_units(Velmsim& sim, int count) {
  if (count < 0 || count > 32) return false;
  // The master configuration, whole.
  X_VelmSlaves_TVelmMaster master;
  zero(master);
  sim.config().read(VelmSlaves_config_module, inst_VelmSlaves_master, &master, xdr_X_VelmSlaves_TVelmMaster);
  auto& slaves = master.val_.slaves.dynamic_array;
  for (std::uint32_t i = 0; i < slaves.len; ++i) XDR_Free(&slaves.val[i], xdr_X_VelmSlaves_TVelmSlave);
  XRPC_Free(slaves.val);
  slaves.val = count ? sim_alloc_array<X_VelmSlaves_TVelmSlave>(std::size_t(count)) : nullptr;
  slaves.len = std::uint32_t(count);
  for (int i = 0; i < count; ++i) {
    X_VelmSlaves_TVelmSlave& x = slaves.val[i];
    zero(x);
    x.NewState = sau_Changed;
    x.val_.slave_id = Int(i + 1);
    x.val_.name = Text("Branch " + std::to_string(i + 1));
    x.val_.location_id = Int(1);
    x.val_.disconnect_timeout = Int(10);
    x.val_.local.NewState = sau_Changed;
    x.val_.local.val_.CountryCode = Int(1);
    x.val_.local.val_.UserCountryCode = Int(1);
  }
  master.NewState = sau_Changed;
  master.val_.slaves.NewState = sau_Changed;
  if (!master.val_.password.val_) master.val_.password = Text("");
  master.val_.password.NewState = sau_Changed;
  VelmSlaves_Update_Arg arg;
  zero(arg);
  arg.varID = inst_VelmSlaves_master;
  arg.master_val = master;
  VelmSlaves_Update_ArgList list;
  zero(list);
  list.list.len = 1;
  list.list.val = &arg;
  const std::string encoded = sim_xdr_encode(xdr_VelmSlaves_Update_ArgList, &list);
  bool ok = true;
  try {
    sim.config().apply(VelmSlaves_config_module,
                       {{inst_VelmSlaves_master, &xtd_X_VelmSlaves_TVelmMaster, xdr_X_VelmSlaves_TVelmMaster, &arg.master_val}},
                       "", encoded);
  } catch (...) {
    ok = false;
  }
  XDR_Free(&arg.master_val, xdr_X_VelmSlaves_TVelmMaster);
  if (!ok) return false;

  // What the units report of their circuits.
  const std::size_t units = std::size_t(count);
  std::vector<NodePstnStatesToUi> nodes(units);
  std::vector<std::vector<PcmStateRecord>> pcms(units);
  std::vector<std::vector<AnalogCircuitStateRecord>> fxs(units);
  for (int i = 0; i < count; ++i) {
    NodePstnStatesToUi& n = nodes[std::size_t(i)];
    zero(n);
    n.slaveId = i + 1;
    for (int p = 1; p <= 2; ++p) {
      PcmStateRecord r;
      zero(r);
      r.pcmNo = p;
      r.pcmStatus = LS_OK;
      pcms[std::size_t(i)].push_back(r);
    }
    for (int f = 1; f <= 4; ++f) fxs[std::size_t(i)].push_back({f, ANALOG_STATUS_PORT_ONHOOK});
    n.pcmStates = {2, pcms[std::size_t(i)].data()};
    n.fxsStates = {4, fxs[std::size_t(i)].data()};
  }
  PstnStatesToUi states;
  zero(states);
  sim.system_store().record("pstn_states", xdr_PstnStatesToUi, &states);
  // The system's own circuits stay; the units' are replaced.
  PstnStatesToUi out;
  zero(out);
  out.clusterPstnStates = states.clusterPstnStates;
  out.slavePstnStates = {std::uint32_t(count), count ? nodes.data() : nullptr};
  sim.system_store().set_record("pstn_states", xdr_PstnStatesToUi, &out);
  XDR_Free(&states, xdr_PstnStatesToUi);
  return true;
}
