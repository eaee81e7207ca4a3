/*
 * Answers the simulated system's management calls: clock, time zones, NTP and DNS servers, and
 * inner and external addresses. The servant holds no state of its own. A call that needs settings
 * finds the current model, then the Sim_SysMgmt registered for it, and reads or writes that
 * object's store. Setters check the node and the values before they write, so a refused request
 * leaves the stored settings as they were. Clock, zone and NTP settings can differ per expansion
 * unit, while DNS and the external address exist once for the system.
 */
#include "sim/Sim_SysMgmt.h"
#include "sim/Sim_Slaves.h"

#include <chrono>
#include <ctime>
#include <cstring>

#include "esl/ESL_String.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_System_Admin.h"
#include "sim/Sim_System_Store.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace {

// A function-local static is built on first use, so registration does not depend on the order in
// which static objects of other source files are initialised.
Sim_Model_Registry<Sim_SysMgmt>& registry() {
  static Sim_Model_Registry<Sim_SysMgmt> r;
  return r;
}

constexpr const char* kKind = "sysmgmt";

// The country is exactly two characters with no terminating zero, so it must be copied by length
// and not as a string. The offset is one fixed value per zone with no daylight saving:
// Europe/Berlin stays at 3600 all year.
struct Zone {
  const char* id;
  char country[2];
  std::int32_t offset;  // seconds east of UTC
  const char* comment;
};

// The zones the simulated system knows.
const Zone kZones[] = {
    {"UTC", {'Z', 'Z'}, 0, "Coordinated Universal Time"},
    {"Europe/London", {'G', 'B'}, 0, ""},
    {"Europe/Berlin", {'D', 'E'}, 3600, ""},
    {"Europe/Helsinki", {'F', 'I'}, 7200, ""},
    {"America/New_York", {'U', 'S'}, -18000, "Eastern (most areas)"},
    {"America/Chicago", {'U', 'S'}, -21600, "Central (most areas)"},
    {"America/Los_Angeles", {'U', 'S'}, -28800, "Pacific"},
    {"Asia/Tokyo", {'J', 'P'}, 32400, ""},
    {"Australia/Sydney", {'A', 'U'}, 36000, "New South Wales (most areas)"},
};

struct Country {
  char code[2];
  const char* name;
};

// Holds an entry for each country code used in kZones except ZZ, which stands with UTC. A zone
// added with a new country needs its entry here to keep that so.
const Country kCountries[] = {
    {{'A', 'U'}, "Australia"}, {{'D', 'E'}, "Germany"},       {{'F', 'I'}, "Finland"},
    {{'G', 'B'}, "United Kingdom"}, {{'J', 'P'}, "Japan"},    {{'U', 'S'}, "United States"},
};

// The match is exact and case-sensitive; an unknown id gives null, which callers must test.
const Zone* find_zone(const std::string& id) {
  for (const Zone& z : kZones)
    if (id == z.id) return &z;
  return nullptr;
}

// A unicast host address: not 0.x, loopback, multicast or reserved.
bool unicast(std::uint32_t a) {
  std::uint32_t first = a >> 24;
  return first != 0 && first != 127 && first < 224;
}

// A text field that holds its terminating zero.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, 0, N) != nullptr;
}

class System_Management_Servant : public IPC_SC::System_Management_servant {
 public:
  t_system_type GetSystemType(xrpc_int32_t) override { return t_system_type(model()->system_type.load()); }
  // The store is looked up only for its check: the call fails with an internal error when no
  // system management is registered for the model.
  bool IsSimulator() override {
    (void)store();
    return model()->simulator.load();
  }
  t_system_mode GetSystemMode() override { return t_system_mode(model()->system_mode.load()); }

  void Get_system_time(IPC_SC::t_get_system_time_req* req, IPC_SC::t_get_system_time_resp* r) override {
    Sim_SysMgmt* s = store();
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // A node it does not know answers with the system's own clock.
    const std::int32_t node = clock_node(req->node_id) ? req->node_id : -1;
    // The offset is whole seconds, so it is scaled before adding. With an offset of 90, a host
    // time of 1700000000250 ms becomes 1700000090250 ms, sent as 1700000090 seconds and 250
    // milliseconds.
    std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + s->clock_offset(node) * 1000;
    r->client = req->client;
    r->utc.seconds = std::int32_t(ms / 1000);
    r->utc.milliseconds = std::int32_t(ms % 1000);
    const Zone* z = find_zone(s->time_zone(node));
    r->local_offset = z ? z->offset : 0;
  }

  IPC_SC::t_time_set_result Set_system_time(IPC_SC::t_set_system_time* t) override {
    Sim_SysMgmt* s = store();
    if (!clock_node(t->node_id) || t->offset.milliseconds < -999 || t->offset.milliseconds > 999)
      return IPC_SC::TS_FAILED;
    // A forced failure returns before anything is stored. A forced TS_NEED_REBOOT still stores the
    // new offset and changes only the answer.
    const std::int32_t forced = s->forced_time_result();
    if (forced == IPC_SC::TS_FAILED) return IPC_SC::TS_FAILED;
    // The request is relative and adds to the offset in force. A unit without its own offset
    // starts from the system's: with 60 stored for the system, a request of 5 for unit 3 stores 65
    // under "clock_offset:3", and later changes to the system clock no longer reach that unit.
    std::int64_t offset = s->clock_offset(t->node_id) + t->offset.seconds;
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().put(kKind, Sim_SysMgmt::node_key("clock_offset", t->node_id), std::to_string(offset));
    return forced == IPC_SC::TS_NEED_REBOOT ? IPC_SC::TS_NEED_REBOOT : IPC_SC::TS_OK;
  }

  void GetTimeZone(xrpc_int32_t node, char** r) override {
    Sim_SysMgmt* s = store();
    if (!clock_node(node)) throw_logical_error("velmsim", "no such node");
    *r = XRPC_Strdup(s->time_zone(node).c_str());
  }

  bool SetTimeZone(IPC_SC::t_node_timezone_str* z) override {
    Sim_SysMgmt* s = store();
    // The length is bounded by the field size because the caller may fill the field without a
    // terminating zero.
    std::string id(z->timezone, strnlen(z->timezone, sizeof z->timezone));
    if (!clock_node(z->node_id) || !find_zone(id)) return false;
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().put(kKind, Sim_SysMgmt::node_key("time_zone", z->node_id), id);
    return true;
  }

  void GetTimezoneList(xrpc_int32_t, IPC_SC::t_timezone_list* r) override {
    (void)store();
    const std::size_t n = sizeof kZones / sizeof kZones[0];
    r->items.val = sim_alloc_array<IPC_SC::t_timezone_info>(n);
    r->items.len = std::uint32_t(n);
    for (std::size_t i = 0; i < n; ++i) {
      IPC_SC::t_timezone_info& t = r->items.val[i];
      XRPC_Strncpy(t.id, kZones[i].id, sizeof t.id);
      std::memcpy(t.country, kZones[i].country, 2);
      XRPC_Strncpy(t.comments, kZones[i].comment, sizeof t.comments);
    }
  }

  void GetCountryList(xrpc_int32_t, IPC_SC::t_iso3166_country_code_list* r) override {
    (void)store();
    const std::size_t n = sizeof kCountries / sizeof kCountries[0];
    r->items.val = sim_alloc_array<IPC_SC::t_iso3166_country_code>(n);
    r->items.len = std::uint32_t(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(r->items.val[i].code, kCountries[i].code, 2);
      XRPC_Strncpy(r->items.val[i].country, kCountries[i].name, sizeof r->items.val[i].country);
    }
  }

  void Get_ntp_server_list(xrpc_int32_t node, IPC_SC::t_ntp_server_list* r) override {
    Sim_SysMgmt* s = store();
    // An unknown node is no error here: the reply is left as it was passed in.
    if (!clock_node(node)) return;
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().get_record(kKind, Sim_SysMgmt::node_key("ntp", node), IPC_SC::xdr_t_ntp_server_list, r);
  }

  IPC_SC::t_time_set_result Set_ntp_server_list(IPC_SC::t_node_ntp_server_list* l) override {
    Sim_SysMgmt* s = store();
    if (!clock_node(l->node_id)) return IPC_SC::TS_FAILED;
    // Every name is checked before the list is stored, so one bad entry refuses the whole list. An
    // empty list passes and replaces the stored one.
    for (std::uint32_t i = 0; i < l->ntp_server_list.items.len; ++i) {
      const IPC_SC::t_ntp_server& n = l->ntp_server_list.items.val[i];
      if (!terminated(n.name) || !n.name[0]) return IPC_SC::TS_FAILED;
    }
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().put_record(kKind, Sim_SysMgmt::node_key("ntp", l->node_id), IPC_SC::xdr_t_ntp_server_list, &l->ntp_server_list);
    return IPC_SC::TS_OK;
  }

  void GetDNSServers(xrpc_int32_t node, IPC_SC::t_dns_servers* r) override {
    Sim_SysMgmt* s = store();
    if (!this_node(node)) return;
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().get_record(kKind, "dns", IPC_SC::xdr_t_dns_servers, r);
  }

  bool SetDNSServers(IPC_SC::t_set_dns_servers* d) override {
    Sim_SysMgmt* s = store();
    const IPC_SC::t_dns_servers& v = d->dns_servers;
    if (!this_node(d->node_id) || s->dns_refused() || !terminated(v.DefaultDomain)) return false;
    // Zero marks an unused server slot and is accepted in any position.
    for (std::uint32_t a : {v.DNS_SERV_1, v.DNS_SERV_2, v.DNS_SERV_3})
      if (a != 0 && !unicast(a)) return false;
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().put_record(kKind, "dns", IPC_SC::xdr_t_dns_servers, &d->dns_servers);
    return true;
  }

  xrpc_uint32_t GetInnerBaseIP(xrpc_int32_t) override { return sim_inner_base_ip(); }

  IPC_SC::t_set_ip_result SetInnerBaseIP(IPC_SC::t_set_system_ip* ip) override {
    Sim_SysMgmt* s = store();
    // A forced result of zero or more is returned ahead of every check, and nothing is stored; a
    // negative value means none is forced.
    if (s->forced_ip_result() >= 0) return IPC_SC::t_set_ip_result(s->forced_ip_result());
    if (!this_node(ip->node_id)) return IPC_SC::SIR_CANNOT;
    // The private network's base address, such as 172.16.0.1.
    if (!unicast(ip->ip)) return IPC_SC::SIR_BAD_IP;
    // One inner base for the whole system: the address plan of the system store.
    sim_system_store().set_number("inner_base_ip", ip->ip);
    return IPC_SC::SIR_OK;
  }

  void GetSystemExtIP(xrpc_int32_t, IpDefaults* r) override {
    Sim_SysMgmt* s = store();
    std::lock_guard<std::mutex> g(s->objects().lock());
    // Until an external address has been set, the reply is built from the model's own address,
    // with no gateway.
    if (!s->objects().get_record(kKind, "ext_ip", xdr_IpDefaults, r)) {
      r->ip = s->model()->address();
      r->nml = 8;
      r->gw = 0;
    }
  }

  IPC_SC::t_set_ip_result SetSystemExtIP(IPC_SC::t_set_ip_defaults* d) override {
    Sim_SysMgmt* s = store();
    if (s->forced_ip_result() >= 0) return IPC_SC::t_set_ip_result(s->forced_ip_result());
    if (!this_node(d->node_id)) return IPC_SC::SIR_CANNOT;
    const IpDefaults& v = d->IP;
    if (!unicast(v.ip) || v.nml == 0 || v.nml > 30 || (v.ip_alt != 0 && !unicast(v.ip_alt)) ||
        (v.gw != 0 && !unicast(v.gw)))
      return IPC_SC::SIR_BAD_IP;
    std::lock_guard<std::mutex> g(s->objects().lock());
    s->objects().put_record(kKind, "ext_ip", xdr_IpDefaults, &d->IP);
    return IPC_SC::SIR_OK;
  }

 private:
  // Both -1 and 0 name the system itself; positive numbers are left for expansion units.
  static bool this_node(std::int32_t node) { return node == -1 || node == 0; }
  // The system, or one of its expansion units whose link is up.
  static bool clock_node(std::int32_t node) { return this_node(node) || sim_expansion_unit_link_up(node); }
  static Sim_Model* model() {
    Sim_Model* m = sim_current_model();
    if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
    return m;
  }
  static Sim_SysMgmt* store() {
    Sim_SysMgmt* s = registry().find(model());
    if (!s) throw_internal_error("velmsim", "no system management serves this call");
    return s;
  }
};

}  // namespace

// Unlike the servant's calls, this does not throw without a model or its system management; it
// then returns the host's clock unchanged.
std::int64_t sim_system_clock_now() {
  const std::int64_t now = std::int64_t(std::time(nullptr));
  Sim_Model* m = sim_current_model();
  Sim_SysMgmt* s = m ? registry().find(m) : nullptr;
  return s ? now + s->clock_offset(-1) : now;
}

Sim_SysMgmt::Sim_SysMgmt(const std::string& path, Sim_Model* model)
    : model_(model), objects_(std::make_unique<Sim_Objects>(path, "sysmgmt_objects")) {
  // Registered last, once the object store exists, so a servant cannot find a half-built object.
  registry().add(model_, this);
}

// The destructor body runs before the members are destroyed, so the registry entry is gone before
// the store is.
Sim_SysMgmt::~Sim_SysMgmt() { registry().remove(model_, this); }

// Node 3 turns "ntp" into "ntp:3"; -1 and 0 both give plain "ntp", so they share one record.
std::string Sim_SysMgmt::node_key(const char* name, std::int32_t node) {
  return node > 0 ? std::string(name) + ":" + std::to_string(node) : std::string(name);
}

// A unit's own value wins, then the system's, then zero.
std::int64_t Sim_SysMgmt::clock_offset(std::int32_t node) {
  std::string v;
  if (node > 0 && objects_->get(kKind, node_key("clock_offset", node), &v)) return std::stoll(v);
  return objects_->get(kKind, "clock_offset", &v) ? std::stoll(v) : 0;
}

std::string Sim_SysMgmt::time_zone(std::int32_t node) {
  std::string v;
  if (node > 0 && objects_->get(kKind, node_key("time_zone", node), &v)) return v;
  return objects_->get(kKind, "time_zone", &v) ? v : "UTC";
}

std::uint32_t Sim_SysMgmt::inner_base_ip() { return sim_inner_base_ip(); }

XRPC_Interface* sim_make_system_management(XRPC_Server_Context*) { return new System_Management_Servant; }
