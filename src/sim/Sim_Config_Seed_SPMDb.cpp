// The security policy a new simulated system starts with: firewall on in firewall-and-NAT mode,
// the filter and nat tables with their built-in chains, one rule passing RTP, three services, a
// small policy tree (services, LAN and WAN sides with their private and public parts, an office
// network with the system's own host, an inbound bound from the Internet) and four intrusion
// signatures of the three priorities.
#include "IPC_KDBClient.h"
#include "KDB_SPMDb.h"
#include "sim/Sim_Config_Seed.h"
#include "sim/Sim_Config_Seed_Build.h"
#include "sim/Sim_Config_Store.h"

#include <chrono>
#include <initializer_list>

using namespace sim_seed;

namespace {

// A table of `n` rows, each filled by `fill(row, index)`, carrying its identity and no operation.
template <class L, class F>
std::string table(xdrproc_t proc, std::uint32_t n, F fill) {
  // Rows are numbered from 1, so row 0 of the array has RecId 1. References between the tables
  // below use these numbers, and 0 is left free to mean "none". Inserting a row in the middle of a
  // table shifts the ids after it and breaks the references to them.
  L l = zeroed<L>();
  auto* rows = set_rows(l, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    set(rows[i].RecId__, DB_ID{0, std::int32_t(i + 1)});
    set(rows[i].RecId, std::int32_t(i + 1));
    // The rows describe the state as it stands, not an edit to apply, hence no operation.
    rows[i]._ctrl_.operation = xNoOp;
    // The filler runs last and gets the zero-based index, not the record id. For row id 3 it sees
    // i == 2.
    fill(rows[i], i);
  }
  return encode_owned(l, proc);
}

// Stores ids of rows in another table. An empty list is valid: the field is still marked and
// carries zero items, which differs from leaving it absent.
void rec_list(X_SPMDb_TRecListEx& w, std::initializer_list<int> ids) {
  // The array is sized from the list first, so the pointer that moves on with each id stays within
  // it.
  X_SPMDb_TRecListExItem* items = set_array(changed(w).Items, std::uint32_t(ids.size()));
  for (int id : ids) set(changed(*items++).RecId, id);
}

// The references in one list all share one kind. The callers in this file pass an empty list, so
// the kind they name is not stored.
void obj_refs(X_SPMDb_TSPMObjRefs& w, SPMDb_TSPMObjId kind, std::initializer_list<int> ids) {
  X_SPMDb_TSPMObjRef* refs = set_array(changed(w).Items, std::uint32_t(ids.size()));
  for (int id : ids) {
    SPMDb_TSPMObjRef& r = changed(*refs++);
    set(r.ObjId, kind);
    set(r.ObjRecId, id);
  }
}

// Ownership block shared by rules, chains and interface configurations: owned by the system, so
// the owning object is nil with id 0 and there are no creators. The contents version 1 is the same
// number db_info() gives for the whole database.
void system_owned(X_SPMDb_TFwObjInfo& w) {
  SPMDb_TFwObjInfo& o = changed(w);
  SPMDb_TFwObjOwner& owner = changed(o.Owner);
  set(owner.Id, xfwooiSystem);
  SPMDb_TSPMObjRef& obj = changed(owner.Obj);
  set(obj.ObjId, xspmoiNil);
  set(obj.ObjRecId, 0);
  set_array(changed(o.Creators).Items, 0);
  set(o.IPTablesContentsVersion, 1);
  set(o.UpdateStatus, xfwousUnmodified);
}

// Fills exactly one range. A single port is written as a range whose ends are equal, such as 5060
// to 5060.
void port_range(X_SPMDb_TFwIPPorts& w, unsigned short low, unsigned short high) {
  X_SPMDb_TFwIPPort* p = set_array(changed(w).Items, 1);
  SPMDb_TFwIPPort& r = changed(p[0]);
  set(r.Mode, xfwmmPositive);
  set(r.Low, low);
  set(r.High, high);
}

// The action has an enabled flag as well as a value, and both are set, here for the RTP rule and
// for the inbound bound.
void accept(X_SPMDb_TFwAct& w) {
  SPMDb_TFwAct& a = changed(w);
  set(a.Enabled, true);
  set(changed(a.Action).Action, xfwacAccept);
}

// The encoder is passed separately from the type, and xdrproc_t does not tie the two together.
// Each caller must therefore name the encoder that belongs to its W.
template <class W>
std::string file_info(xdrproc_t proc) {
  W w = zeroed<W>();
  set(changed(changed(w).Descriptor).Version, 1);
  return encode_owned(w, proc);
}

std::string fw_services_file() { return file_info<X_SPMDb_TFwServicesFileInfo>(xdr_X_SPMDb_TFwServicesFileInfo); }
std::string ip_tables_file() { return file_info<X_SPMDb_TIPTablesFileInfo>(xdr_X_SPMDb_TIPTablesFileInfo); }
std::string spm_tree_file() { return file_info<X_SPMDb_TSPMTreeFileInfo>(xdr_X_SPMDb_TSPMTreeFileInfo); }
std::string ids_file() { return file_info<X_SPMDb_TIDSFileInfo>(xdr_X_SPMDb_TIDSFileInfo); }
std::string spm_stat_file() { return file_info<X_SPMDb_TSPMStatFileInfo>(xdr_X_SPMDb_TSPMStatFileInfo); }

// DbDamaged starts false; sim_spmdb_set_damaged() changes that flag later in the stored copy of
// this record.
std::string db_info() {
  return build<X_SPMDb_TSPMDbInfoEx>(xdr_X_SPMDb_TSPMDbInfoEx, [](SPMDb_TSPMDbInfoEx& d) {
    set(d.DbVersion, 3);
    set(d.IPTablesContentsVersion, 1);
    set(d.DbDamaged, false);
    set(d.StatisticsResetDate, 0);
  });
}

std::string spm_config() {
  return build<X_SPMDb_TSPMConfig>(xdr_X_SPMDb_TSPMConfig, [](SPMDb_TSPMConfig& c) {
    set(c.SPMEnabled, false);
    set(c.BridgingMode, false);
    set(c.FirewallEnabled, true);
    set(c.SPMModeId, xspmmiFirewallAndNAT);
  });
}

std::string ids_config() {
  return build<X_SPMDb_TIDSConfig>(xdr_X_SPMDb_TIDSConfig, [](SPMDb_TIDSConfig& c) {
    set(c.IDSMode, xidsmEnabled);
    // The modes sit in an array of fixed size inside the record, so there is no length to set. The
    // array as a whole still needs its mark, and then each element does.
    c.IntrusionMode.NewState = sau_Changed;
    int i = 0;
    // The index tells the priorities apart: element 0 gets permit, each later one deny. Because
    // i++ yields the old value, the first comparison sees 0.
    for (auto& m : c.IntrusionMode.static_array_wrapper.static_array) {
      SPMDb_TIntrusionMode& v = changed(m);
      set(v.Action, i++ == 0 ? xiaPermit : xiaDeny);  // low priority: logged only
      set(v.Log, xilEnabled);
    }
    // Port scans have a mode of their own outside the array. Statistics row 1, set below, is the
    // one the signatures in intrusions() count into as well.
    SPMDb_TIntrusionMode& scan = changed(c.PortScanMode);
    set(scan.Action, xiaDeny);
    set(scan.Log, xilEnabled);
    set(c.StatRecId, 1);
  });
}

// Statistics: 1 intrusion detection, 2 the RTP rule, 3 the inbound bound.
std::string statistics() {
  // The three rows have the same content, and only their ids give them a meaning. The users name
  // them by number: ids_config() and intrusions() use 1, fw_rules() 2 and bounds() 3.
  return table<SPMDb_TStatistics_changes_>(xdr_SPMDb_TStatistics_changes_, 3, [](SPMDb_TStatistics& r, std::uint32_t) {
    SPMDb_TSPMStat& s = changed(r.Stat);
    set(s.ModifiedDate, 0);
    s.Counters.NewState = sau_Changed;
    // Each counter is set to zero explicitly, so that readers get a zero and not an absent field.
    for (auto& c : s.Counters.static_array_wrapper.static_array) {
      SPMDb_TSPMStatCounters& v = changed(c);
      set(v.Count, 0);
      SPMDb_TSPMTrafficCounters& t = changed(v.Traffic);
      set(t.Packets, 0);
      set(t.Bytes, 0);
    }
  });
}

std::string fw_services() {
  struct Service { const char* name; unsigned char protocol; unsigned short port; };
  // Protocol 6 is TCP and 17 is UDP. The order matters: SIP is the third row, so it has id 3,
  // which protocols() refers to. The array is static so that the lambda can use it without a
  // capture.
  static const Service services[] = {{"SSH", 6, 22}, {"HTTPS", 6, 443}, {"SIP", 17, 5060}};
  return table<SPMDb_TFwService_changes_>(xdr_SPMDb_TFwService_changes_, 3, [](SPMDb_TFwService& r, std::uint32_t i) {
    set(r.Mode, xfwmmPositive);
    set_text(r.Name, services[i].name);
    SPMDb_TFwIPProtocol& p = changed(r.Protocol);
    set(p.Mode, xfwmmPositive);
    set(p.Protocol, services[i].protocol);
    port_range(r.Ports, services[i].port, services[i].port);
  });
}

// The one rule has id 1 and is placed in the INPUT chain by fw_chains(). It counts into statistics
// row 2.
std::string fw_rules() {
  return table<SPMDb_TFwRule_changes_>(xdr_SPMDb_TFwRule_changes_, 1, [](SPMDb_TFwRule& r, std::uint32_t) {
    system_owned(r.ObjInfo);
    set(r.RuleKind, xitrkAccessory);
    set(r.RuleId, xitriPassRtpPackets);
    set(r.NumberInChain, 1);
    set(r.Priority, 0);
    set(r.Error, 0);
    set(r.StatRecId, 2);
    // The rule matches on two things: protocol 17 (UDP) and a destination port from 16384 to
    // 32767. No source is set.
    SPMDb_TFwIP& ip = changed(r.IP);
    SPMDb_TFwIPProtocol& p = changed(ip.Protocol);
    set(p.Mode, xfwmmPositive);
    set(p.Protocol, static_cast<unsigned char>(17));
    port_range(changed(ip.Destination).Ports, 16384, 32767);
    accept(r.Act);
  });
}

std::string fw_chains() {
  struct Chain { const char* name; SPMDb_TITTableId table; SPMDb_TITChainId id; SPMDb_TFwTableType type; };
  // The order fixes the ids: filter chains are 1 to 3, PREROUTING is 4 and POSTROUTING is 5.
  // fw_iface_configs() and it_tables() use these numbers.
  static const Chain chains[] = {{"INPUT", xittiFilter, xitciInput, xfwttFilter},
                                 {"FORWARD", xittiFilter, xitciForward, xfwttFilter},
                                 {"OUTPUT", xittiFilter, xitciOutput, xfwttFilter},
                                 {"PREROUTING", xittiNat, xitciPrerouting, xfwttDNAT},
                                 {"POSTROUTING", xittiNat, xitciPostrouting, xfwttSNAT}};
  return table<SPMDb_TFwChain_changes_>(xdr_SPMDb_TFwChain_changes_, 5, [](SPMDb_TFwChain& r, std::uint32_t i) {
    system_owned(r.ObjInfo);
    set(r.ITTableId, chains[i].table);
    set_text(r.Name, chains[i].name);
    set(r.Error, 0);
    set(r.ChainKind, xitckBuiltIn);
    set(r.ChainId, chains[i].id);
    set(r.SPMChainId, xitspmciNil);
    set(r.TableType, chains[i].type);
    // A built-in chain has a policy for packets that none of its rules decides; here it is accept
    // in each chain.
    SPMDb_TITPolicy& p = changed(r.Policy);
    set(p.Mode, xfwmmPositive);
    set(p.Policy, xfwacAccept);
    // Only INPUT (index 0, id 1) holds the RTP rule. The others carry an empty rule list.
    if (i == 0)
      rec_list(r.Rules, {1});
    else
      rec_list(r.Rules, {});
    set(r.OutIfaceId, xfwiiNil);
  });
}

// Ties the chains to an interface by id: 5 is POSTROUTING for source translation, 4 is PREROUTING
// for destination translation, and 1 to 3 are the filter chains in INPUT, FORWARD, OUTPUT order.
std::string fw_iface_configs() {
  return table<SPMDb_TFwIfaceConfig_changes_>(xdr_SPMDb_TFwIfaceConfig_changes_, 1, [](SPMDb_TFwIfaceConfig& r, std::uint32_t) {
    system_owned(r.ObjInfo);
    set(r.SNATChainRecId, 5);
    rec_list(r.FilterChains, {1, 2, 3});
    set(r.DNATChainRecId, 4);
  });
}

// The first interface uses configuration 1 from fw_iface_configs(). The second is present but has
// no configuration.
std::string fw_ifaces() {
  return table<SPMDb_TFwIface_changes_>(xdr_SPMDb_TFwIface_changes_, 2, [](SPMDb_TFwIface& r, std::uint32_t i) {
    set(r.IfaceId, i == 0 ? xfwiiEthernet1 : xfwiiEthernet2);
    if (i == 0)
      rec_list(r.Configs, {1});
    else
      rec_list(r.Configs, {});
  });
}

// The link between tables and chains is kept on both sides: a chain names its table, and a table
// lists its chains. Moving a chain means changing fw_chains() and this list together.
std::string it_tables() {
  return table<SPMDb_TITTable_changes_>(xdr_SPMDb_TITTable_changes_, 2, [](SPMDb_TITTable& r, std::uint32_t i) {
    set(r.ITTableId, i == 0 ? xittiFilter : xittiNat);
    if (i == 0)
      rec_list(r.Chains, {1, 2, 3});
    else
      rec_list(r.Chains, {4, 5});
  });
}

// A single row with empty texts, so the log fields exist before any update has been made.
std::string it_updates() {
  return table<SPMDb_TITUpdate_changes_>(xdr_SPMDb_TITUpdate_changes_, 1, [](SPMDb_TITUpdate& r, std::uint32_t) {
    set_text(r.CommandsLog, "");
    set_text(r.AllCommandsLog, "");
    set_text(r.Listing, "");
  });
}

// The policy tree: 1 the invisible root; 2 Services (3 SIP service, 4 its UDP protocol);
// 5 LAN (6 Private: 7 office network, 8 servers group, 9 the system itself, 14 its inbound
// bound's destination; 10 Public); 11 WAN (12 Private; 13 Public: 15 the Internet, 16 the inbound
// bound's source).
std::string nodes() {
  // The first five numbers are node ids, with 0 for none. The info number is a row id in a table
  // chosen by the node's kind: for example xspmniNetwork looks into networks(), xspmniLAN and
  // xspmniWAN into ifaces(), and xspmniPrivate and xspmniPublic into node_infos().
  struct Node { int parent; int first, last, prev, next; SPMDb_TSPMNodeId kind; int info; };
  // Children form a linked list, so first and last are its ends and not a range. Node 5 (LAN)
  // reads {1, 6, 10, 2, 11}: parent 1, children 6 and 10, siblings 2 before and 11 after. Nodes 7
  // to 9 lie deeper, under 6. Adding a node means updating its parent's first or last and the prev
  // and next of its neighbors. Nodes 14 and 16 share info 1 because they are the two ends of one
  // bound.
  static const Node n[] = {
      {0, 2, 11, 0, 0, xspmniNil, 0},         {1, 3, 3, 0, 5, xspmniServices, 1},
      {2, 4, 4, 0, 0, xspmniService, 1},      {3, 0, 0, 0, 0, xspmniProtocol, 1},
      {1, 6, 10, 2, 11, xspmniLAN, 1},        {5, 7, 7, 0, 10, xspmniPrivate, 2},
      {6, 8, 8, 0, 0, xspmniNetwork, 1},      {7, 9, 9, 0, 0, xspmniHostGroup, 1},
      {8, 14, 14, 0, 0, xspmniHost, 1},       {5, 0, 0, 6, 0, xspmniPublic, 3},
      {1, 12, 13, 5, 0, xspmniWAN, 2},        {11, 0, 0, 0, 13, xspmniPrivate, 4},
      {11, 15, 15, 12, 0, xspmniPublic, 5},   {9, 0, 0, 0, 0, xspmniInbound, 1},
      {13, 16, 16, 0, 0, xspmniNetwork, 2},   {15, 0, 0, 0, 0, xspmniInbound, 1}};
  return table<SPMDb_TNode_changes_>(xdr_SPMDb_TNode_changes_, 16, [](SPMDb_TNode& r, std::uint32_t i) {
    SPMDb_TRecTree& t = changed(r.Tree);
    set(t.ParentRecId, n[i].parent);
    SPMDb_TRecList& l = changed(t.RecList);
    set(l.FirstRecId, n[i].first);
    set(l.LastRecId, n[i].last);
    SPMDb_TRecIndex& x = changed(t.RecIndex);
    set(x.PrevRecId, n[i].prev);
    set(x.NextRecId, n[i].next);
    set(r.NodeId, n[i].kind);
    set(r.InfoRecId, n[i].info);
    // No generated rules are linked to any node yet, so the list is carried empty.
    obj_refs(r.Products, xspmoiRule, {});
  });
}

std::string node_infos() {
  // "Private" and "Public" occur twice because LAN and WAN have separate rows: nodes 6 and 10 use
  // rows 2 and 3, nodes 12 and 13 use rows 4 and 5.
  static const char* const names[] = {"Services", "Private", "Public", "Private", "Public"};
  return table<SPMDb_TNodeInfo_changes_>(xdr_SPMDb_TNodeInfo_changes_, 5, [](SPMDb_TNodeInfo& r, std::uint32_t i) {
    set_text(r.Name, names[i]);
  });
}

// This is the service as the policy tree shows it (node 3). The port definitions in fw_services()
// are a different table with its own ids.
std::string services() {
  return table<SPMDb_TService_changes_>(xdr_SPMDb_TService_changes_, 1, [](SPMDb_TService& r, std::uint32_t) {
    set_text(r.Name, "SIP");
    set(r.RefCount, 1);
  });
}

std::string protocols() {
  return table<SPMDb_TProtocol_changes_>(xdr_SPMDb_TProtocol_changes_, 1, [](SPMDb_TProtocol& r, std::uint32_t) {
    set_text(r.Name, "SIP over UDP");
    SPMDb_TProtocolIP& ip = changed(r.IP);
    SPMDb_TFwIPProtocol& p = changed(ip.Protocol);
    set(p.Mode, xfwmmPositive);
    set(p.Protocol, static_cast<unsigned char>(17));
    port_range(ip.DestinationPorts, 5060, 5060);
    // The 3 is a row of fw_services(), where SIP is third. It is not a row of services(), which
    // has only one. Port and protocol are repeated here, so a new SIP port has to be changed in
    // both tables.
    rec_list(changed(ip.Services).Items, {3});
  });
}

// Row 1 belongs to the LAN node and row 2 to the WAN node, through the info numbers in nodes().
std::string ifaces() {
  return table<SPMDb_TIface_changes_>(xdr_SPMDb_TIface_changes_, 2, [](SPMDb_TIface& r, std::uint32_t i) {
    set_text(r.Name, i == 0 ? "LAN" : "WAN");
    set_text(r.IfName, i == 0 ? "eth0" : "eth1");
  });
}

// Row 1 is the same block as the address range in the routing seed's location. In row 2 a mask
// length of 0 fixes no bits, so each IPv4 address belongs to it.
std::string networks() {
  return table<SPMDb_TNetwork_changes_>(xdr_SPMDb_TNetwork_changes_, 2, [](SPMDb_TNetwork& r, std::uint32_t i) {
    set_text(r.Name, i == 0 ? "Office" : "Internet");
    set(r.IP, i == 0 ? 0xC0A80100u : 0u);  // 192.168.1.0/24, 0.0.0.0/0
    set(r.NML, i == 0 ? 24u : 0u);
  });
}

std::string host_groups() {
  return table<SPMDb_THostGroup_changes_>(xdr_SPMDb_THostGroup_changes_, 1, [](SPMDb_THostGroup& r, std::uint32_t) {
    set_text(r.Name, "Servers");
  });
}

// A single host has equal low and high addresses and IsRange false. The last byte 0x0A is 10,
// which puts the host inside the Office network, as its place in the tree requires.
std::string hosts() {
  return table<SPMDb_THost_changes_>(xdr_SPMDb_THost_changes_, 1, [](SPMDb_THost& r, std::uint32_t) {
    set_text(r.Name, "Velm system");
    set(r.IP, 0xC0A8010Au);  // 192.168.1.10
    set(r.HighIP, 0xC0A8010Au);
    set(r.IsRange, false);
    set(r.IsVelm, true);
  });
}

// Source, destination and service are node ids, not rows of networks() or hosts(). 16 and 14 are
// the bound's own end nodes, which hang under the Internet network (15) and the host (9).
// Renumbering the tree means changing these three values too.
std::string bounds() {
  return table<SPMDb_TXBound_changes_>(xdr_SPMDb_TXBound_changes_, 1, [](SPMDb_TXBound& r, std::uint32_t) {
    set_text(r.Name, "SIP from WAN");
    set(r.SrcNodeRecId, 16);
    set(r.DstNodeRecId, 14);
    set(r.StatRecId, 3);
    set(r.SPMBoundKind, xspmbkInbound);
    set(r.ServiceNodeRecId, 3);
    // The decision is stored twice, as the firewall action and as the policy action below. The two
    // must say the same: accept and permit.
    accept(r.Act);
    set(r.SPMBoundActionId, xspmbaiPermit);
    set(r.Masquerade, false);
  });
}

std::string intrusions() {
  struct Signature {
    const char* name;
    SPMDb_TIntrusionClass cls;
    SPMDb_TIntrusionPriority priority;
    SPMDb_TIntrusionAction action;
    const char* url;
  };
  // The actions follow ids_config(): the low-priority signature is permitted and logged, the
  // medium and high ones are denied. The registration id is 1000001 plus the index, so the four
  // rows get 1000001 to 1000004.
  static const Signature signatures[] = {
      {"SIP INVITE flood", xicAttempted_Dos, xipHigh, xiaDeny, ""},
      {"SSH login attempts", xicAttempted_Admin, xipHigh, xiaDeny, "http://ids.example/ssh"},
      {"TCP port sweep", xicNetwork_Scan, xipMedium, xiaDeny, ""},
      {"Unknown protocol on port 5060", xicNon_Standard_Protocol, xipLow, xiaPermit, ""},
  };
  return table<SPMDb_TIntrusion_changes_>(xdr_SPMDb_TIntrusion_changes_, 4, [](SPMDb_TIntrusion& r, std::uint32_t i) {
    const Signature& s = signatures[i];
    set(r.StatRecId, 1);
    set(r.RegId, std::int32_t(1000001 + i));
    set_text(r.Name, s.name);
    set(r.Cls, s.cls);
    set_text(r.URL, s.url);
    set(r.Priority, s.priority);
    SPMDb_TIntrusionMode& m = changed(r.Mode);
    set(m.Action, s.action);
    set(m.Log, xilEnabled);
    // As in nodes(), no rules have been generated from a signature yet.
    obj_refs(r.Products, xspmoiRule, {});
  });
}

}  // namespace

// Reads the stored record, changes one flag and writes it back, so the versions and the reset date
// keep their values.
void sim_spmdb_set_damaged(Sim_Config_Store& config, bool damaged) {
  std::string blob;
  auto info = zeroed<X_SPMDb_TSPMDbInfoEx>();
  // If nothing is stored, the value stays zeroed and the record written below carries just the
  // damaged flag.
  if (config.load(SPMDb_config_module, inst_SPMDb_SPMDbInfoEx, blob)) sim_xdr_decode(xdr_X_SPMDb_TSPMDbInfoEx, blob, &info);
  set(changed(info).DbDamaged, damaged);
  config.replace(SPMDb_config_module, {{inst_SPMDb_SPMDbInfoEx, encode_owned(info, xdr_X_SPMDb_TSPMDbInfoEx)}});
}

// Sets the traffic of one statistics row to the given totals; it does not add to them. Calling it
// twice with row 2, 10 packets and 1200 bytes leaves 10 and 1200. The row ids are those of
// statistics(), so 2 is the RTP rule.
void sim_spmdb_set_traffic(Sim_Config_Store& config, std::int32_t statRecId, std::uint32_t packets, std::uint32_t bytes) {
  std::string blob;
  // With no table stored there is no row to update, so nothing is written.
  if (!config.load(SPMDb_config_module, inst_SPMDb_TStatistics_changes_, blob)) return;
  auto rows = zeroed<SPMDb_TStatistics_changes_>();
  sim_xdr_decode(xdr_SPMDb_TStatistics_changes_, blob, &rows);
  // Whole seconds since the clock's epoch, taken once before the loop.
  const auto now = std::int32_t(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  for (std::uint32_t i = 0; i < rows.chlist.len; ++i) {
    // Rows are found by their record id, not by position. An id that no row has changes nothing,
    // and the table is written back with the same rows.
    if (rows.chlist.val[i].RecId.val_ != statRecId) continue;
    SPMDb_TSPMStat& st = changed(rows.chlist.val[i].Stat);
    set(st.ModifiedDate, now);
    st.Counters.NewState = sau_Changed;
    // Only the traffic of the first counter element is replaced. Its Count and the other elements
    // keep what was decoded. The nested calls mark both the element and its traffic record on the
    // way down.
    SPMDb_TSPMTrafficCounters& t = changed(changed(st.Counters.static_array_wrapper.static_array[0]).Traffic);
    set(t.Packets, packets);
    set(t.Bytes, bytes);
  }
  // The table is one stored value, so all its rows are encoded again even when a single one has
  // changed.
  config.replace(SPMDb_config_module, {{inst_SPMDb_TStatistics_changes_, encode_owned(rows, xdr_SPMDb_TStatistics_changes_)}});
}

// Pairs each instance with its builder, as the routing seeds do. The builders share no changing
// state and refer to each other's rows by fixed numbers, so the order of entries has no effect on
// the bytes. A new table needs an entry here as well as its builder function, and a removed one
// leaves its ids dangling in the tables that refer to it.
const Sim_Config_Table_Seeds& sim_spmdb_seeds() {
  static const Sim_Config_Table_Seeds seeds = {
      {inst_SPMDb_FwServicesFileInfo, &fw_services_file},
      {inst_SPMDb_IPTablesFileInfo, &ip_tables_file},
      {inst_SPMDb_SPMTreeFileInfo, &spm_tree_file},
      {inst_SPMDb_IDSFileInfo, &ids_file},
      {inst_SPMDb_SPMStatFileInfo, &spm_stat_file},
      {inst_SPMDb_SPMDbInfoEx, &db_info},
      {inst_SPMDb_SPMConfig, &spm_config},
      {inst_SPMDb_TStatistics_changes_, &statistics},
      {inst_SPMDb_TFwService_changes_, &fw_services},
      {inst_SPMDb_TFwRule_changes_, &fw_rules},
      {inst_SPMDb_TFwChain_changes_, &fw_chains},
      {inst_SPMDb_TFwIfaceConfig_changes_, &fw_iface_configs},
      {inst_SPMDb_TFwIface_changes_, &fw_ifaces},
      {inst_SPMDb_TITTable_changes_, &it_tables},
      {inst_SPMDb_TITUpdate_changes_, &it_updates},
      {inst_SPMDb_TNode_changes_, &nodes},
      {inst_SPMDb_TNodeInfo_changes_, &node_infos},
      {inst_SPMDb_TService_changes_, &services},
      {inst_SPMDb_TProtocol_changes_, &protocols},
      {inst_SPMDb_TIface_changes_, &ifaces},
      {inst_SPMDb_TNetwork_changes_, &networks},
      {inst_SPMDb_THostGroup_changes_, &host_groups},
      {inst_SPMDb_THost_changes_, &hosts},
      {inst_SPMDb_TXBound_changes_, &bounds},
      {inst_SPMDb_IDSConfig, &ids_config},
      {inst_SPMDb_TIntrusion_changes_, &intrusions},
  };
  return seeds;
}
