/*
 * Keeps, per simulated system, where debug datagrams go, whether the remote-call monitor is on,
 * and the log switches of its nodes. Remote calls arrive at a stateless servant that finds its
 * system through the current model, while the plain functions at the end are handed the model.
 * Both meet in one map keyed by the model's address and guarded by one mutex. Sending takes the
 * endpoint out under that lock, then builds and sends the datagram without it. A model's entry
 * stays until sim_debug_clear erases it.
 */
#include "sim/Sim_Debugging.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "IPC_SC.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Slaves.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace {

using Switches = std::map<std::string, std::pair<std::string, bool>>;

// The groups every node's server software starts with.
Switches default_switches() {
  // Each entry is name, then description and state; all four start switched off.
  return {{"call_control", {"Call control traces", false}},
          {"sip", {"SIP stack traces", false}},
          {"tdm", {"TDM board traces", false}},
          {"xrpc", {"Remote-call traces", false}}};
}

// What is remembered for one model. The address and port are in host order and count only while
// "on" is set: switching logging off leaves their old values here.
struct Target {
  bool on = false;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  bool monitor = false;
  // The debug switches by name, {description, active}, per node: the system's own (-1) and each
  // expansion unit's, a unit's made when it is first served.
  std::map<std::int32_t, Switches> nodes;
  // Even a mere query creates a node's default set here, so later changes have something to land
  // on. Callers hold g_lock, since this may insert into the map.
  Switches& of(std::int32_t node) {
    auto it = nodes.find(node);
    if (it == nodes.end()) it = nodes.emplace(node, default_switches()).first;
    return it->second;
  }
};

// The system itself (-1, or 0 as its own id) as the key of its switches.
std::int32_t node_key(std::int32_t node) { return node == 0 ? -1 : node; }

// A node the system serves log groups for: itself, or a configured expansion unit it reaches.
bool served_node(std::int32_t node) { return node == -1 || node == 0 || sim_expansion_unit_link_up(node); }

// Guards the whole map, the nested switches included. It is not recursive: a function that holds
// it must not call sim_debug_target, which locks it again.
std::mutex g_lock;
std::map<const Sim_Model*, Target>& targets() {
  static std::map<const Sim_Model*, Target> m;
  return m;
}

// Called before the lock is taken; a call outside any system ends here instead of making an entry
// under a null key.
Sim_Model* model() {
  Sim_Model* m = sim_current_model();
  if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
  return m;
}

class SC_Debugging : public IPC_SC::Debugging_servant {
 public:
  // Switching on needs an IPv4 endpoint with a non-zero port. Otherwise the answer is false and
  // the previous endpoint and state stay as they were.
  bool SetDebugLogging(IPC_SC::t_node_dbg_logging* arg) override {
    Sim_Model* m = model();
    const t_dbg_logging& d = arg->dbg_logging;
    std::lock_guard<std::mutex> g(g_lock);
    Target& t = targets()[m];
    if (d.bLogging) {
      if (d.endpoint.addr.version != 4 || d.endpoint.port == 0) return false;
      t.on = true;
      t.address = d.endpoint.addr.ip4;
      t.port = d.endpoint.port;
    } else {
      t.on = false;
    }
    return true;
  }
  void SetXRPCMonitor(bool on) override {
    Sim_Model* m = model();
    std::lock_guard<std::mutex> g(g_lock);
    targets()[m].monitor = on;
  }
  bool IsXRPCMonitorRunning() override {
    Sim_Model* m = model();
    std::lock_guard<std::mutex> g(g_lock);
    return targets()[m].monitor;
  }
  // A node that no node of the system is (or a unit it cannot reach) gets no list.
  void GetDebugList(xrpc_int32_t node, IPC_SC::t_debug_desc_list* r) override {
    Sim_Model* m = model();
    // The refusal is filled in first, so the early return below leaves a complete, empty reply.
    r->ok = false;
    r->items.len = 0;
    r->items.val = nullptr;
    if (!served_node(node)) return;
    std::lock_guard<std::mutex> g(g_lock);
    const Switches& sw = targets()[m].of(node_key(node));
    r->ok = true;
    r->items.len = static_cast<xrpc_uint32_t>(sw.size());
    r->items.val = sim_alloc_array<IPC_SC::t_debug_desc_set>(sw.size());
    std::size_t i = 0;
    // The map is ordered, so the groups come out sorted by name. Names and descriptions are
    // duplicated because the reply is read after the lock is gone, when the switches may change.
    for (const auto& [name, d] : sw) {
      r->items.val[i].name = XRPC_Strdup(name.c_str());
      r->items.val[i].desc = XRPC_Strdup(d.first.c_str());
      r->items.val[i].active = d.second;
      ++i;
    }
  }
  // The node must be served and every named switch must exist on it; nothing changes otherwise.
  bool SetDebugList(IPC_SC::t_debug_list* a) override {
    Sim_Model* m = model();
    if (!a || !served_node(a->node_id)) return false;
    std::lock_guard<std::mutex> g(g_lock);
    Switches& sw = targets()[m].of(node_key(a->node_id));
    // A first pass checks, a second one writes, which is what makes the change all or nothing. A
    // name given twice passes, and its last state wins.
    for (xrpc_uint32_t i = 0; i < a->items.len; ++i)
      if (!a->items.val[i].name || !sw.count(a->items.val[i].name)) return false;
    for (xrpc_uint32_t i = 0; i < a->items.len; ++i) sw[a->items.val[i].name].second = a->items.val[i].active;
    return true;
  }
  // Matches the "new" in sim_make_sc_debugging; the object must not be used afterwards.
  void release() override { delete this; }
};

void put32(std::string& s, std::uint32_t v) {
  std::uint32_t be = htonl(v);
  s.append(reinterpret_cast<const char*>(&be), 4);
}

}  // namespace

XRPC_Interface* sim_make_sc_debugging(XRPC_Server_Context*) { return new SC_Debugging; }

// Looks up with find, so asking makes no entry. Either output may be null, and both stay untouched
// when the answer is false.
bool sim_debug_target(const Sim_Model* m, std::uint32_t* address, std::uint16_t* port) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = targets().find(m);
  if (it == targets().end() || !it->second.on) return false;
  if (address) *address = it->second.address;
  if (port) *port = it->second.port;
  return true;
}

bool sim_xrpc_monitor(const Sim_Model* m) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = targets().find(m);
  return it != targets().end() && it->second.monitor;
}

std::string sim_debug_datagram(std::uint32_t id, std::int32_t app, std::uint32_t seconds,
                               std::uint32_t micros, std::int32_t level, const std::string& text) {
  // Six 32-bit words, then the text and its NUL: the text "abc" gives 24 + 3 + 1 = 28 bytes.
  std::string d;
  put32(d, id);
  put32(d, std::uint32_t(app));
  put32(d, seconds);
  put32(d, micros);
  put32(d, std::uint32_t(level));
  put32(d, 0);
  d += text;
  d += '\0';
  return d;
}

bool sim_debug_send(const Sim_Model* m, std::uint32_t id, std::int32_t app, std::int32_t level,
                    const std::string& text) {
  std::uint32_t address;
  std::uint16_t port;
  if (!sim_debug_target(m, &address, &port)) return false;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // The source port stays 0, so the kernel picks a free one. Binding fails, and with it the send,
  // when the system's address is not one of this host's.
  from.sin_addr.s_addr = htonl(m->address());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::string d = sim_debug_datagram(id, app, std::uint32_t(now.tv_sec), std::uint32_t(now.tv_usec), level, text);
  // Nothing is sent if the bind fails, and a send counts only when the whole datagram went out.
  // The socket is closed in either case.
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
            ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(d.size());
  ::close(fd);
  return ok;
}

void sim_debug_clear(const Sim_Model* m) {
  std::lock_guard<std::mutex> g(g_lock);
  // The key is a bare pointer: without this, a later model placed at the same address would
  // inherit the old settings.
  targets().erase(m);
}

void sim_debug_set_switch(const Sim_Model* m, const std::string& name, const std::string& desc, bool active,
                          std::int32_t node) {
  std::lock_guard<std::mutex> g(g_lock);
  targets()[m].of(node_key(node))[name] = {desc, active};
}

// An unknown name leaves "active" untouched. Node 0 and node -1 read the same set.
bool sim_debug_switch_active(const Sim_Model* m, const std::string& name, bool* active, std::int32_t node) {
  std::lock_guard<std::mutex> g(g_lock);
  const Switches& sw = targets()[m].of(node_key(node));
  auto it = sw.find(name);
  if (it == sw.end()) return false;
  if (active) *active = it->second.second;
  return true;
}
