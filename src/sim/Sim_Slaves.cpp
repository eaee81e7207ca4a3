/*
 * Keeps a simulated master's expansion units in two places: the master configuration says which
 * units exist and what they are called, and the system store holds their link states, hardware and
 * circuits. Seeding writes all of it, configuration first, while setting a link rewrites only the
 * link text. The queries join both sides and count a unit only when it is configured and its link
 * is stored as up. They work on the system of the current call and give false or 0 without one;
 * the functions that change something are handed their Velmsim.
 */
#include "sim/Sim_Slaves.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <ctime>

#include "IPC_LogServer.h"
#include "IPC_Monitor_Types.h"
#include "KDB_VelmSlaves.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"

namespace {

// Clears raw bytes, padding included, so it suits only plain C structs; a type with a std::string
// or vector inside would be ruined.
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

// The string is duplicated on the XRPC heap because the struct that receives it is later released
// with XDR_Free.
XStringUnion Text(const std::string& s) {
  XStringUnion u;
  zero(u);
  u.NewState = sau_Changed;
  u.val_ = XRPC_Strdup(s.c_str());
  return u;
}

constexpr const char* kSlaveLinksKey = "slave_links";
constexpr const char* kSlaveHardwareKey = "slave_hardware";

// The stored link states, by unit, kept as "id:status" words; empty when none is stored.
struct Unit_Link {
  std::int32_t slave_id;
  std::int32_t conn_status;
};

// For example "1:0 2:1 " gives {1, 0} and {2, 1}. A word without a colon is skipped.
std::vector<Unit_Link> stored_links(Sim_System_Store& store) {
  std::vector<Unit_Link> out;
  std::istringstream in(store.text(kSlaveLinksKey).value_or(""));
  std::string word;
  while (in >> word) {
    const auto colon = word.find(':');
    if (colon == std::string::npos) continue;
    out.push_back({std::atoi(word.substr(0, colon).c_str()), std::atoi(word.substr(colon + 1).c_str())});
  }
  return out;
}

// Replaces the whole stored text, so callers pass the complete list. The blank after the last word
// does no harm, as stored_links splits at white space.
void store_links(Sim_System_Store& store, const std::vector<Unit_Link>& links) {
  std::string text;
  for (const Unit_Link& l : links) text += std::to_string(l.slave_id) + ":" + std::to_string(l.conn_status) + " ";
  store.set_text(kSlaveLinksKey, text);
}

// A unit without an entry counts as not connected, so a link is up only after it was stored as
// such.
int stored_link(const std::vector<Unit_Link>& links, std::int32_t id) {
  for (const Unit_Link& l : links)
    if (l.slave_id == id) return l.conn_status;
  return VELMN_NO_CONNECTION;
}

// The configured units of a store's system: {id, name}, in list order.
std::vector<std::pair<std::int32_t, std::string>> configured_units(Sim_Config_Store& config) {
  // The names are copied into std::string before XDR_Free releases the record they came from. A
  // null name becomes an empty one.
  X_VelmSlaves_TVelmMaster master;
  zero(master);
  config.read(VelmSlaves_config_module, inst_VelmSlaves_master, &master, xdr_X_VelmSlaves_TVelmMaster);
  std::vector<std::pair<std::int32_t, std::string>> out;
  const auto& slaves = master.val_.slaves.dynamic_array;
  for (std::uint32_t i = 0; i < slaves.len; ++i) {
    const auto& v = slaves.val[i].val_;
    out.emplace_back(v.slave_id.val_, v.name.val_ ? v.name.val_ : "");
  }
  XDR_Free(&master, xdr_X_VelmSlaves_TVelmMaster);
  return out;
}

// What a healthy unit reports of its hardware: one fan pair, its compact flash, light load.
IPC_LogServer::HardwareMonitorsRecord unit_hardware(std::int32_t id) {
  IPC_LogServer::HardwareMonitorsRecord r;
  zero(r);
  r.nodeOrSlaveId = id;
  const std::string name = "Branch " + std::to_string(id);
  // At most one byte less than the field is copied, and the record was zeroed, so the name stays
  // terminated.
  std::memcpy(r.nodeName, name.data(), std::min(name.size(), sizeof r.nodeName - 1));
  // Values vary with the id so that units can be told apart: unit 7 reports 38 + 7 % 5 = 40 here
  // and an up time of 3600 * 7 = 25200.
  r.temperatureSensorA = 38 + id % 5;
  r.fansCount = 2;
  r.isFanOk[0] = r.isFanOk[1] = true;
  r.acPowerStatus = PS_OK;
  r.batteryStatus = PS_ABSENT;
  r.cpuUtilization[0] = 40 + 10 * id;
  r.discFreePercents[0] = 70;
  r.collectionOf_DiskStatus.DiskCount = 1;
  r.upTime = 3600 * id;
  r.HWUsbStatus.isSlave = true;
  r.HWUsbStatus.slaveId = id;
  return r;
}

}  // namespace

bool sim_expansion_unit_link_up(int slave_id) {
  Sim_Config_Store* config = sim_current_config();
  if (!config || slave_id < 1 || slave_id > 32) return false;
  // Both tests are needed: a link can be stored for an id that the configuration does not contain,
  // since sim_set_expansion_unit_link checks only the range.
  if (stored_link(stored_links(sim_system_store()), slave_id) != VELMN_CONNECTION_OK) return false;
  for (const auto& unit : configured_units(*config))
    if (unit.first == slave_id) return true;
  return false;
}

bool sim_set_expansion_unit_link(Velmsim& sim, int slave_id, int status) {
  if (slave_id < 1 || slave_id > 32 || status < VELMN_CONNECTION_OK || status > VELMN_AUTH_FAILURE_PASSWORD) return false;
  // Reads the list, changes it and writes it back whole. With "1:0 2:0 " stored, setting unit 2 to
  // 1 leaves "1:0 2:1 "; an id not yet listed is appended.
  std::vector<Unit_Link> links = stored_links(sim.system_store());
  bool found = false;
  for (Unit_Link& l : links)
    if (l.slave_id == slave_id) {
      l.conn_status = status;
      found = true;
    }
  if (!found) links.push_back({slave_id, status});
  store_links(sim.system_store(), links);
  return true;
}

std::uint32_t sim_expansion_unit_monitors(IPC_LogServer::HardwareMonitorsRecord* out, std::uint32_t max) {
  Sim_Config_Store* config = sim_current_config();
  if (!config || !out) return 0;
  Sim_System_Store& store = sim_system_store();
  const auto units = configured_units(*config);
  const auto links = stored_links(store);
  IPC_LogServer::HardwareMonitorsArrayRecord hw;
  zero(hw);
  store.record(kSlaveHardwareKey, IPC_LogServer::xdr_HardwareMonitorsArrayRecord, &hw);
  std::uint32_t n = 0;
  // The configuration sets the order and the names. Units whose link is not up are passed over
  // without using a place in out, so the filled records are contiguous.
  for (const auto& [id, name] : units) {
    if (n >= max) break;
    if (stored_link(links, id) != VELMN_CONNECTION_OK) continue;
    // The generated values are the fallback; a stored record with the same id replaces them
    // entirely.
    IPC_LogServer::HardwareMonitorsRecord r = unit_hardware(id);
    for (std::uint32_t i = 0; i < hw.slaveRecords.len; ++i)
      if (hw.slaveRecords.val[i].nodeOrSlaveId == id) r = hw.slaveRecords.val[i];
    // The field is cleared first, since a stored record may carry a longer name whose tail would
    // otherwise remain behind the configured one.
    std::memset(r.nodeName, 0, sizeof r.nodeName);
    std::memcpy(r.nodeName, name.data(), std::min(name.size(), sizeof r.nodeName - 1));
    out[n++] = r;
  }
  XDR_Free(&hw, IPC_LogServer::xdr_HardwareMonitorsArrayRecord);
  return n;
}

bool sim_seed_expansion_units(Velmsim& sim, int count) {
  if (count < 0 || count > 32) return false;
  // The master configuration, whole.
  X_VelmSlaves_TVelmMaster master;
  zero(master);
  sim.config().read(VelmSlaves_config_module, inst_VelmSlaves_master, &master, xdr_X_VelmSlaves_TVelmMaster);
  auto& slaves = master.val_.slaves.dynamic_array;
  // Only the unit list is exchanged; the other master settings stay as read. XDR_Free releases
  // what each old unit points to, and the array itself goes afterwards.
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
  // A shallow copy: from here on arg.master_val is the one that gets released, and master must not
  // be freed as well. list only points at arg on the stack, so it is not freed either.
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
    // Turning any exception into a flag lets the release below run in both cases. On failure the
    // function returns before circuits, links or hardware are touched.
    ok = false;
  }
  XDR_Free(&arg.master_val, xdr_X_VelmSlaves_TVelmMaster);
  if (!ok) return false;

  // What the units report of their circuits.
  const std::size_t units = std::size_t(count);
  // These vectors own the arrays that the XDR structs point to, so they have to outlive the
  // set_record call.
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
    // The pointers are taken only after the inner vectors are complete, because a later push_back
    // could move their data. The counts 2 and 4 must match the loops above.
    n.pcmStates = {2, pcms[std::size_t(i)].data()};
    n.fxsStates = {4, fxs[std::size_t(i)].data()};
  }
  PstnStatesToUi states;
  zero(states);
  sim.system_store().record("pstn_states", xdr_PstnStatesToUi, &states);
  // The system's own circuits stay; the units' are replaced.
  PstnStatesToUi out;
  zero(out);
  // out borrows the circuits from states and the units from nodes. It is therefore stored before
  // states is freed, and is never freed itself.
  out.clusterPstnStates = states.clusterPstnStates;
  out.slavePstnStates = {std::uint32_t(count), count ? nodes.data() : nullptr};
  sim.system_store().set_record("pstn_states", xdr_PstnStatesToUi, &out);
  XDR_Free(&states, xdr_PstnStatesToUi);

  // Every unit is up and reports its hardware.
  std::vector<Unit_Link> links;
  std::vector<IPC_LogServer::HardwareMonitorsRecord> hardware;
  for (int i = 1; i <= count; ++i) {
    links.push_back({i, VELMN_CONNECTION_OK});
    hardware.push_back(unit_hardware(i));
  }
  // The new list replaces the old one, so links of units beyond count disappear too.
  store_links(sim.system_store(), links);
  IPC_LogServer::HardwareMonitorsArrayRecord hw;
  zero(hw);
  hw.slaveRecords = {std::uint32_t(hardware.size()), hardware.empty() ? nullptr : hardware.data()};
  sim.system_store().set_record(kSlaveHardwareKey, IPC_LogServer::xdr_HardwareMonitorsArrayRecord, &hw);
  return true;
}
