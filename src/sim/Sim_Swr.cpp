/*
 * Serves the software router's control interface for a simulated system and keeps the router's
 * state in a store of named records. make_ctl creates a Ctl_Servant, which finds the Sim_Swr of
 * the current model through a registry and works on its Sim_Objects while holding that store's
 * lock. Records are XDR-encoded and filed by kind and name, so a change is a decode, a check, an
 * edit and a put. Requests are checked before anything is written, and related writes share one
 * transaction. Service-protection trials and policy-file holds belong to a connection, so the
 * servant's destructor gives them up. The Sim_Swr methods at the end seed a new store and let the
 * simulation set or inspect the same records.
 */
#include "sim/Sim_Swr.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "esl/ESL_String.h"
#include "KDB_SPMDb.h"
#include "sim/Sim_Config_Seed_Build.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Sqlite.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

using namespace SWR;

namespace {

// Maps a model to the router that serves it. The Sim_Swr constructor adds itself and its
// destructor removes itself, while swr_store() and the servant's destructor look it up. The
// function-local static is created on first use, so it does not depend on the initialization order
// of other files.
Sim_Model_Registry<Sim_Swr>& swr_registry() {
  static Sim_Model_Registry<Sim_Swr> r;
  return r;
}

// ---- addresses ------------------------------------------------------------------------------

std::string str(const char* p) { return p ? p : ""; }

// Replaces the text a record's field owns; the field may sit unaligned in its packed record.
void set_text(void* field, const std::string& text) {
  // The pointer is moved with memcpy because the field may be unaligned, where a direct char* load
  // or store would be undefined. The old text is freed here, so the field must own a heap string
  // or be null: never use this on a record whose fields borrow literals or request text, as those
  // in seed() do.
  char* old = nullptr;
  std::memcpy(&old, field, sizeof old);
  XRPC_Free(old);
  char* fresh = XRPC_Strdup(text.c_str());
  std::memcpy(field, &fresh, sizeof fresh);
}

std::string dotted(std::uint32_t a) {
  char b[16];
  std::snprintf(b, sizeof b, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return b;
}


// A host name: labels of letters, digits and '-' (not at a label's ends) joined by dots, starting
// with a letter, at most 253 characters.
bool host_name(const std::string& s) {
  if (s.empty() || s.size() > 253 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  // Counts the characters of the current label. It is 0 at the start of a label, which is how a
  // leading '-' and an empty label, as in "a..b", are refused.
  std::size_t label = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '.') {
      // A label ending in '-' can be seen only when its dot arrives, so the previous character is
      // looked at here. The last label has no dot after it and gets the same test in the final
      // return, which also refuses a trailing dot because label is 0 by then.
      if (label == 0 || s[i - 1] == '-') return false;
      label = 0;
    } else if (std::isalnum(c) || (c == '-' && label > 0)) {
      if (++label > 63) return false;
    } else {
      return false;
    }
  }
  return label > 0 && s.back() != '-';
}

// Gives the address in host byte order, so masks and shifts can be applied to it directly. On
// failure *a keeps its value, and sendPing relies on that: its address stays 0 after a host name
// fails to parse.
bool parse_v4(const std::string& text, std::uint32_t* a) {
  in_addr v{};
  if (inet_pton(AF_INET, text.c_str(), &v) != 1) return false;
  *a = ntohl(v.s_addr);
  return true;
}

// "a.b.c.d" or "a.b.c.d/n" with no host bits set.
bool parse_subnet(const std::string& text, std::uint32_t* a, std::uint32_t* nml) {
  std::size_t slash = text.find('/');
  *nml = 32;
  if (slash != std::string::npos) {
    std::string n = text.substr(slash + 1);
    // One or two digits are required before std::stoul runs, so it can neither throw nor accept a
    // sign or trailing text. A value such as 33 gets past this line and is refused by the range
    // check.
    if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos) return false;
    *nml = std::uint32_t(std::stoul(n));
    if (*nml > 32) return false;
  }
  if (!parse_v4(text.substr(0, slash), a)) return false;
  std::uint32_t m = *nml ? 0xFFFFFFFFu << (32 - *nml) : 0;
  return (*a & ~m) == 0 || *nml == 32;
}

// A length of 24 gives 0xFFFFFF00. The two ends are separate cases so the shift stays between 1
// and 31, and lengths above 32 behave as 32, which lets callers use it on a length they have not
// checked.
std::uint32_t mask_of(std::uint32_t nml) { return nml == 0 ? 0 : nml >= 32 ? 0xFFFFFFFFu : 0xFFFFFFFFu << (32 - nml); }

bool unicast(std::uint32_t a) {
  std::uint32_t first = a >> 24;
  return first != 0 && first != 127 && first < 224;
}

// A host address inside its network: not the network's own address nor its broadcast.
bool host_in_network(std::uint32_t a, std::uint32_t nml) {
  if (nml >= 31) return true;
  std::uint32_t host = a & ~mask_of(nml);
  return host != 0 && host != ~mask_of(nml);
}

// ---- the store's keys -----------------------------------------------------------------------

constexpr const char* kIf = "if";
// These strings are the kinds under which records are filed in the persistent store. Changing one
// makes the records already stored under the old string invisible to the code.
constexpr const char* kPpp = "ppp";
constexpr const char* kRoute = "route";
constexpr const char* kFwTable = "fwtable";
constexpr const char* kFwIf = "fwif";
constexpr const char* kKv = "kv";
constexpr const char* kBan = "ban";
constexpr const char* kIke = "ike";
constexpr const char* kIpsec = "ipsec";
constexpr const char* kP1 = "p1";
constexpr const char* kP2 = "p2";
constexpr const char* kVpnLog = "vpnlog";
constexpr const char* kMainGateway = "main";

// The gateway's name, in any letter case.
bool swr_is_main_gateway(const std::string& name) {
  // The length is compared first because std::equal reads as many characters of kMainGateway as
  // the name has, and a longer name would run past the constant's end. Only the name's letters are
  // lowered, so the constant itself must stay in lower case.
  return name.size() == 4 && std::equal(name.begin(), name.end(), kMainGateway,
                                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The addresses of an interface form a kind of their own, so they can be listed or erased together
// without touching another interface's addresses.
std::string addr_kind(const std::string& ifname) { return "addr:" + ifname; }
std::string net_kind(std::int32_t type) { return "net:" + std::to_string(type); }
std::string addr_name(std::uint32_t a, std::uint32_t nml) { return dotted(a) + "/" + std::to_string(nml); }
// The type is part of the name, so a filter table and a NAT table may carry the same name and
// remain two records.
std::string table_name(std::int32_t type, const std::string& name) { return std::to_string(type) + ":" + name; }
// A static route is one network through one next hop and interface; the same network may be
// reached through several.
std::string route_name(const IpRouteInfo& r) {
  return addr_name(r.prefix, r.nml) + " via " + dotted(r.next_hop) + " " + (r.ifname ? r.ifname : "");
}

std::string kv(Sim_Objects& o, const char* key, const char* dflt) {
  std::string v;
  return o.get(kKv, key, &v) ? v : dflt;
}
// The stored text must begin with a decimal number, because std::stoul throws on anything else. An
// absent key is not an error and yields dflt, which is how settings that were never written get
// their values. The caller holds the store's lock.
std::uint32_t kv_u32(Sim_Objects& o, const char* key, std::uint32_t dflt) {
  std::string v;
  return o.get(kKv, key, &v) ? std::uint32_t(std::stoul(v)) : dflt;
}
void set_kv(Sim_Objects& o, const char* key, const std::string& v) { o.put(kKv, key, v); }

// Numbers log lines with a counter that outlives clear_vpn_log, so a number is not used again
// after clearing. The key is padded to ten digits to make text order agree with number order:
// "0000000009" sorts before "0000000010". The counter and the line are separate writes, so callers
// run this inside their transaction.
void add_log(Sim_Objects& o, const std::string& line) {
  std::uint32_t n = kv_u32(o, "vpn_log_seq", 0) + 1;
  set_kv(o, "vpn_log_seq", std::to_string(n));
  char key[16];
  std::snprintf(key, sizeof key, "%010u", n);
  o.put(kVpnLog, key, line);
}

// ---- service-protection table ------------------------------------------------------------------
// The fields of an interface rule (ids 0 to 5 as the router numbers them), a hidden mark, a title
// row, then the protected services (ids from 10); RTP follows SIP: permitted wherever SIP is.

struct SvcPrtColumnSeed {
  const char* title;
  SvcPrt_Column_Type type;
  bool visible;
  // The number by which a rule's service list refers to this column. Stored rules carry it, so
  // renumbering a column would change the meaning of rules already saved.
  std::uint16_t id;
  std::uint16_t dep_on;  // 0: no dependency
};

constexpr std::uint16_t kSvcPrtCdr = 15;

// The rows are sent to clients in this order. RTP (12) names SIP (11) in dep_on, which
// Get_Svc_Prt_Table turns into a dependency entry. Adding a service row also makes its id
// acceptable in rules, since svcprt_is_service searches this same table.
const SvcPrtColumnSeed kSvcPrtColumns[] = {
    {"Destination Address", SVCPRT_COLUMN_TYPE_DADDR, true, 0, 0},
    {"Interface", SVCPRT_COLUMN_TYPE_INTERFACE, true, 1, 0},
    {"Source Network", SVCPRT_COLUMN_TYPE_SNETWORK, true, 2, 0},
    {"Source Netmask", SVCPRT_COLUMN_TYPE_SNETMASK, true, 3, 0},
    {"Source Network Name", SVCPRT_COLUMN_TYPE_SNAME, true, 5, 0},
    {"Mark", SVCPRT_COLUMN_TYPE_MARK, false, 6, 0},
    {"Services", SVCPRT_COLUMN_TYPE_TITLE, true, 7, 0},
    {"Administration", SVCPRT_COLUMN_TYPE_SERVICE, true, 10, 0},
    {"SIP", SVCPRT_COLUMN_TYPE_SERVICE, true, 11, 0},
    {"RTP", SVCPRT_COLUMN_TYPE_SERVICE, true, 12, 11},
    {"HTTPS", SVCPRT_COLUMN_TYPE_SERVICE, true, 13, 0},
    {"SSH", SVCPRT_COLUMN_TYPE_SERVICE, true, 14, 0},
    {"CDR", SVCPRT_COLUMN_TYPE_SERVICE, true, kSvcPrtCdr, 0},
};

// The CDR database port is a protected service of its own on VelmOwl and VelmFinch (8, 9) only.
bool svcprt_column_present(const SvcPrtColumnSeed& c) {
  // Every column but CDR is present on any system. With no current model the type falls back to 0,
  // so CDR is then absent. The table sent to clients and the check of rule ids both ask this
  // function, which keeps them in agreement.
  if (c.id != kSvcPrtCdr) return true;
  Sim_Model* m = sim_current_model();
  const std::int32_t type = m ? m->system_type.load() : 0;
  return type == 8 || type == 9;
}

bool svcprt_is_service(std::uint16_t id) {
  // The special services: the primary interface and the default rule for a source.
  if (id == 100 || id == 101) return true;
  // Having an id in the table is not enough, the column must be a service: 7 is the "Services"
  // title row and is refused, while 11 is accepted. For CDR the answer also depends on the system
  // type.
  for (const SvcPrtColumnSeed& c : kSvcPrtColumns)
    if (c.id == id && c.type == SVCPRT_COLUMN_TYPE_SERVICE) return svcprt_column_present(c);
  return false;
}

// ---- service-protection trial ------------------------------------------------------------------
// A trial belongs to the connection that started it: it is dropped (the previous data stays in
// force) when that connection goes, or when it was not committed before its deadline.

std::uint64_t svcprt_now_ms() {
  // The steady clock is used so that setting the system's wall time neither cuts a trial short nor
  // extends it. The result is good for comparing with a deadline made by this same function, not
  // for showing a date.
  return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

// Nothing has to be restored: a trial never overwrites "svcprt_data", so dropping the pending data
// and the trial's marks leaves the earlier rules in force. The pending data goes too, so a client
// must send it again before another trial. The count of reverts is what
// service_protection_reverts() reports.
void svcprt_revert(Sim_Objects& o) {
  o.transaction([&] {
    o.erase(kKv, "svcprt_pending");
    o.erase(kKv, "svcprt_pending_hash");
    o.erase(kKv, "svcprt_trial");
    o.erase(kKv, "svcprt_trial_owner");
    o.erase(kKv, "svcprt_trial_deadline");
    o.put(kKv, "svcprt_reverts", std::to_string(std::stoul(kv(o, "svcprt_reverts", "0")) + 1));
  });
}

// Drops a trial whose deadline passed (checked whenever the trial's state is looked at).
void svcprt_expire(Sim_Objects& o) {
  // No timer runs. A trial past its deadline stays in the store until some code looks at it, so
  // any new code that reads the trial's state must call this first. A trial ends at the deadline
  // itself, not one millisecond later. The caller holds the lock.
  if (kv(o, "svcprt_trial", "0") != "1") return;
  if (svcprt_now_ms() >= std::stoull(kv(o, "svcprt_trial_deadline", "0"))) svcprt_revert(o);
}

void count_save(Sim_Objects& o) { set_kv(o, "saves", std::to_string(kv_u32(o, "saves", 0) + 1)); }

// An address together with the interface it belongs to, which the stored address record does not
// carry because the interface is part of its kind.
struct Address {
  std::string ifname;
  IfIpAddress a;
};

// The stored key of an interface given by name or display name (the name itself when neither
// matches). The caller holds the lock.
std::string sim_swr_if_key(Sim_Objects& o, const std::string& name) {
  // Looks for the stored name first and decodes the interfaces only when that fails, so a name
  // wins over an equal display name. On a seeded system "Ethernet 1" gives "eth0". An unknown name
  // comes back unchanged, and the caller's own record lookup then reports the missing interface.
  std::string v;
  if (o.get(kIf, name, &v)) return name;
  for (auto& [key, blob] : o.list(kIf)) {
    Sim_Owned<IfInfo> i(xdr_IfInfo);
    sim_xdr_decode(xdr_IfInfo, blob, &i.v);
    if (str(i.v.display_name) == name) return key;
  }
  return name;
}

// Walks the interfaces and then the address kind of each, so addresses are found only through an
// interface that exists. The result follows the store's listing order, which decides the answer of
// directly_reachable when several networks fit.
std::vector<Address> all_addresses(Sim_Objects& o) {
  std::vector<Address> out;
  for (auto& [name, blob] : o.list(kIf)) {
    (void)blob;
    for (auto& [k, v] : o.list(addr_kind(name))) {
      (void)k;
      Address x{name, {}};
      sim_xdr_decode(xdr_IfIpAddress, v, &x.a);
      out.push_back(x);
    }
  }
  return out;
}

// The checks of one address of interface `ifname` against the others (not those of `ifname`).
ErrorCode check_address(Sim_Objects& o, const std::string& ifname, std::uint32_t addr, std::uint32_t nml) {
  // The order of the tests decides which code a client sees: the address alone, then the address
  // with its mask, then clashes with other interfaces. A length of 0 is refused here, although
  // mask_of would accept it.
  if (!unicast(addr)) return ERR_BAD_IF_IP_ADDR;
  if (nml == 0 || nml > 32 || !host_in_network(addr, nml)) return ERR_BAD_IP_ADDR_MASK;
  for (const Address& x : all_addresses(o)) {
    // The interface's own addresses are skipped so that it may hold several addresses in one
    // network. Repeats within a list sent for one interface are left to If_IP_Addr_Set.
    if (x.ifname == ifname) continue;
    if (x.a.addr == addr) return ERR_DUP_IP_ADDR;
    std::uint32_t m = mask_of(std::min<std::uint32_t>(nml, x.a.nml));
    if ((x.a.addr & m) == (addr & m)) return ERR_DUP_IP_NET;
  }
  return ERR_SUCCESS;
}

bool directly_reachable(Sim_Objects& o, std::uint32_t hop, std::string* ifname) {
  for (const Address& x : all_addresses(o)) {
    std::uint32_t m = mask_of(x.a.nml);
    if ((x.a.addr & m) == (hop & m) && x.a.addr != hop) {
      if (ifname) *ifname = x.ifname;
      return true;
    }
  }
  return false;
}

bool fw_table_exists(Sim_Objects& o, std::int32_t type, const std::string& name) {
  std::string v;
  return o.get(kFwTable, table_name(type, name), &v);
}

// Names have 1 to 31 characters. The ASCII ranges are spelled out so that the result does not
// change with the process locale, as std::isalnum could.
bool valid_table_name(const std::string& n) {
  if (n.empty() || n.size() > 31) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool valid_type(std::int32_t t) { return t == FT_FILTER || t == FT_DST_NAT || t == FT_SRC_NAT; }

// Compares against the first and last mode, so it depends on the enumerators between them being
// consecutive.
bool match_mode(std::int32_t m) { return m >= FM_DONT_CARE && m <= FM_NEGATIVE; }

// A rule the table of kind `type` can hold.
bool valid_rule(const FwRule& r, std::int32_t type) {
  // The eight condition modes are checked first, whatever the action is. After them come the
  // prefix lengths and port ranges, which are also checked when their condition is "don't care",
  // so even an unused range must not run backwards.
  for (std::int32_t m : {r.proto_mode, r.src_mode, r.sport_mode, r.dst_mode, r.dport_mode, r.tcp_syn_mode,
                         r.frag_mode, r.icmp_mode})
    if (!match_mode(m)) return false;
  if (r.src_nml > 32 || r.dst_nml > 32 || r.sport_l > r.sport_h || r.dport_l > r.dport_h) return false;
  // An address is matched only when its condition is not "don't care"; then it must be a network.
  if ((r.src_mode != FM_DONT_CARE && (r.src_addr & ~mask_of(r.src_nml)) != 0) ||
      (r.dst_mode != FM_DONT_CARE && (r.dst_addr & ~mask_of(r.dst_nml)) != 0))
    return false;
  // The action decides which kind of table may hold the rule: accept and drop fit any, reject
  // belongs to filters and needs a known code, mapping belongs to either kind of NAT, and
  // masquerading to source NAT alone. An unknown action is refused.
  switch (r.action) {
    case FA_ACCEPT:
    case FA_DROP:
      return true;
    case FA_REJECT:
      return type == FT_FILTER && r.reject_code >= FRC_NET_UNREACH && r.reject_code <= FRC_TCP_RST;
    case FA_MAP:
      // Any map range that runs upward, 0.0.0.0 included.
      return type != FT_FILTER && r.nat_addr_l <= r.nat_addr_h && r.nat_port_l <= r.nat_port_h;
    case FA_MASQUERADE:
      return type == FT_SRC_NAT;
    default:
      return false;
  }
}

// Compares every byte of the record, including fields that the rule's modes ignore. Two rules that
// match the same traffic but differ in an ignored address therefore count as different.
bool same_rule(const FwRule& a, const FwRule& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A 32-bit FNV-1a hash of the encoded data, multiplying modulo 2^32. A result of 0 is replaced by
// 1 because Start_Trial_Svc_Prt_Data and Commit_Svc_Prt_Data treat 0 as no data.
std::uint32_t fnv1a(const std::string& data) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : data) h = (h ^ c) * 16777619u;
  return h ? h : 1;
}

// ---- VPN objects ------------------------------------------------------------------------------

bool tag_ok(const char* tag) { return tag && *tag && std::strlen(tag) < 128; }

// A tunnel end given as an address must be one unicast host, with no "/n" accepted. A name only
// has to be non-empty. Null text becomes an empty string for the address case and fails to parse.
bool wan_ok(std::int32_t type, const char* text) {
  std::uint32_t a = 0;
  switch (type) {
    case AT_IPv4:
      return parse_v4(str(text), &a) && unicast(a);
    case AT_FQDN:
    case AT_USER_FQDN:
      return text && *text;
    default:
      return false;
  }
}

bool id_ok(std::int32_t type, const char* text) {
  std::uint32_t a = 0, nml = 0;
  if (type == AT_IPv4) return parse_subnet(str(text), &a, &nml);
  // A name or a user identity ("login@domain") stands for one end of the tunnel.
  if (type == AT_USER_FQDN) return text && std::strchr(text, '@') && text[0] != '@';
  return type == AT_FQDN && text && *text;
}

bool has(Sim_Objects& o, const char* kind, const char* tag) {
  std::string v;
  return o.get(kind, str(tag), &v);
}

// Stores `rec` under its tag; an update first removes its old tag (the object keeps its place
// only when its tag stays).
template <class T>
void store_tagged(Sim_Objects& o, const char* kind, T* rec, xdrproc_t proc, const char* old_tag) {
  // The old tag is an instruction of the request, not a property of the object, so it is taken out
  // while the record is encoded. It is put back afterwards because the request still owns that
  // string. The old_tag argument may point at the same string and stays readable, since the field
  // is only set to null and nothing is freed.
  char* keep = rec->old_tag;
  rec->old_tag = nullptr;
  // Renaming is an erase and a put, so the caller must wrap this in a transaction, or a failure
  // between the two would lose the object. A null old_tag, used for new objects, erases nothing.
  if (old_tag && str(old_tag) != str(rec->tag)) o.erase(kind, str(old_tag));
  o.put_record(kind, str(rec->tag), proc, rec);
  rec->old_tag = keep;
}

// The objects of `kind` (all, or the one named by `tag`) as reply elements; the collection's
// code says none or missing.
template <class T, class Coll>
std::pair<std::uint32_t, T*> fill_collection(Sim_Objects& o, const char* kind, const char* tag, xdrproc_t proc,
                                             Coll* r, ErrorCode none, ErrorCode missing) {
  auto items = o.list(kind);
  // An empty or null tag asks for everything, and an empty store then answers with `none`. A named
  // object that does not exist answers with `missing`. Clients can thus tell "nothing configured"
  // from "no such object".
  if (str(tag).empty()) {
    r->error_code = items.empty() ? none : ERR_SUCCESS;
  } else {
    items.erase(std::remove_if(items.begin(), items.end(), [&](auto& it) { return it.first != tag; }), items.end());
    r->error_code = items.empty() ? missing : ERR_SUCCESS;
  }
  // The array becomes part of the reply: the caller stores the returned length and pointer in the
  // collection's own fields, whose names differ for each collection type.
  T* val = sim_alloc_array<T>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) sim_xdr_decode(proc, items[i].second, &val[i]);
  r->more_info = false;
  return {std::uint32_t(items.size()), val};
}


// ---- security-policy file lock ------------------------------------------------------------------
// Each of the five policy files has a version, a date (when the file was created) and holders:
// any number of readers or one writer. A holder is one connection; its entry records the user id
// the system gave it, the administrator's login and the phase reached. Entries live in kind
// "spm_lock" as "<file>/<owner>" = "<R|W>|<user id>|<phase>|<login>".

constexpr const char* kSpmLock = "spm_lock";
// File ids run from 1 to this number. The caption table has an empty entry at index 0 so that an
// id can index it directly, and a new file needs a caption there as well as a higher count here.
constexpr std::uint32_t kSpmFileCount = 5;

struct SpmHolder {
  // Either the servant's owner_tag() or "control:" followed by a login for holds placed by
  // Sim_Swr::spm_hold. Together with the file number it forms the entry's key, so one owner has at
  // most one hold on a file.
  std::string owner;
  bool write = false;
  std::uint32_t rid = 0;
  std::int32_t phase = 0;
  std::string login;
};

const char* spmlock_file_caption(std::uint32_t file) {
  static const char* const names[] = {"", "Services", "IP Tables", "SPM Tree", "IDS", "SPM Stat"};
  return file <= kSpmFileCount ? names[file] : "";
}

std::vector<SpmHolder> spmlock_holders(Sim_Objects& o, std::uint32_t file) {
  std::vector<SpmHolder> out;
  // The slash is part of the prefix, so file 1 matches "1/..." and would not match a key that
  // starts with "10/".
  const std::string prefix = std::to_string(file) + "/";
  for (auto& [key, value] : o.list(kSpmLock)) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    SpmHolder h;
    h.owner = key.substr(prefix.size());
    // For the value "W|7|3|ann" the separators give write, user id 7, phase 3 and login "ann". The
    // login is stored last and taken to the end of the value, so it may itself contain '|'. All
    // three positions are tested because a search after npos starts again at 0 and may find an
    // earlier separator.
    std::size_t a = value.find('|'), b = value.find('|', a + 1), c = value.find('|', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
    h.write = value[0] == 'W';
    h.rid = std::uint32_t(std::stoul(value.substr(a + 1, b - a - 1)));
    h.phase = std::int32_t(std::stol(value.substr(b + 1, c - b - 1)));
    h.login = value.substr(c + 1);
    out.push_back(std::move(h));
  }
  return out;
}

void spmlock_put(Sim_Objects& o, std::uint32_t file, const SpmHolder& h) {
  o.put(kSpmLock, std::to_string(file) + "/" + h.owner,
        std::string(h.write ? "W" : "R") + "|" + std::to_string(h.rid) + "|" + std::to_string(h.phase) + "|" + h.login);
}

std::string spmlock_key(std::uint32_t file, const char* what) {
  return "spm_file:" + std::to_string(file) + ":" + what;
}

// The file's date: set when the file is first used (or recreated), in seconds since the epoch.
std::int32_t spmlock_file_date(Sim_Objects& o, std::uint32_t file) {
  // The first look at a file fixes its date, so even an Info request may write to the store. Later
  // calls return the stored value, and the date does not follow the version when the file is
  // written.
  std::string v;
  if (o.get(kKv, spmlock_key(file, "date"), &v)) return std::int32_t(std::stol(v));
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const std::int32_t d = std::int32_t(now.count());
  set_kv(o, spmlock_key(file, "date").c_str(), std::to_string(d));
  return d;
}

// Builds the list shown in refusals, such as "ann, another administrator", where the second holder
// has no known login.
std::string spmlock_names(const std::vector<SpmHolder>& hs) {
  std::string s;
  for (const SpmHolder& h : hs) {
    if (!s.empty()) s += ", ";
    s += h.login.empty() ? "another administrator" : h.login;
  }
  return s;
}

// Releases every hold of one connection (it closed or ended its work).
void spmlock_release_owner(Sim_Objects& o, const std::string& owner) {
  // The connection's user id goes as well. Owner tags are object addresses and can occur again, so
  // a leftover id or hold would pass to an unrelated later connection. The holds are dropped
  // without raising any file's version, as a Cancel would do.
  o.erase(kKv, "spm_rid:" + owner);
  for (auto& [key, value] : o.list(kSpmLock)) {
    std::size_t slash = key.find('/');
    if (slash != std::string::npos && key.substr(slash + 1) == owner) o.erase(kSpmLock, key);
  }
}

// One step of a read or write of a policy file by connection `owner` (administrator `login`).
void spmlock_operate(Sim_Objects& o, const std::string& owner, const std::string& login,
                     const TSPMFileOperation& op, TSPMFileOperationResult* r) {
  // The answer echoes the request, but with the user id cleared: it is filled in again only once
  // the caller is known to have one, so a refusal never confirms the id that was sent.
  r->Operation = op;
  r->Operation.UserRId = 0;
  // A refusal describes the file too, as every answer does.
  std::function<void()> describe;
  // Ends a step with an error text of at most 255 characters. `describe` is still empty while the
  // file id is being checked, since an unknown file has no version or date to report; after that,
  // refusals carry the file's data too.
  auto fail = [&](const std::string& text) {
    if (describe) describe();
    r->ResultId = spmfoeiError;
    r->ResultMessage = XRPC_Strdup(text.substr(0, 255).c_str());
  };
  if (op.FileId < 1 || op.FileId > kSpmFileCount) return fail("Unknown policy file " + std::to_string(op.FileId));
  const std::uint32_t file = op.FileId;
  const std::string caption = std::string("\"") + spmlock_file_caption(file) + "\"";
  std::vector<SpmHolder> holders = spmlock_holders(o, file);
  SpmHolder* mine = nullptr;
  std::vector<SpmHolder> others;
  // Separates this connection's hold from the others. `mine` points into `holders`, so that vector
  // must not grow or shrink for the rest of the function.
  for (SpmHolder& h : holders) {
    if (h.owner == owner) mine = &h;
    else others.push_back(h);
  }
  std::uint32_t version = kv_u32(o, spmlock_key(file, "version").c_str(), 1);
  const std::int32_t date = spmlock_file_date(o, file);
  // Reads the holders from the store again instead of using the list made above, so the reported
  // state includes the change this step has just made. A writer takes precedence over readers.
  // `version` is captured by reference, which lets the End of a write report its new number.
  auto fill_info = [&] {
    r->FileInfo.FileVersion = version;
    r->FileInfo.FileDateTime = date;
    r->FileInfo.FileStateId = spmfsiNil;
    for (const SpmHolder& h : spmlock_holders(o, file))
      r->FileInfo.FileStateId = h.write ? spmfsiWriting : (r->FileInfo.FileStateId == spmfsiNil ? spmfsiReading : r->FileInfo.FileStateId);
  };
  describe = fill_info;
  auto succeed = [&] {
    fill_info();
    r->ResultId = spmfoeiSuccess;
    r->ResultMessage = XRPC_Strdup("");
  };
  // A step after Begin must come from the holder, with the user id it was given.
  auto held = [&](bool write) -> bool {
    // Both the kind of hold and the user id must fit, so a connection holding a file for reading
    // cannot carry out a write step. On failure the refusal is already in the reply, and the
    // caller just returns.
    if (!mine || mine->write != write) {
      fail("The file " + caption + " is not held for " + (write ? "writing" : "reading") + " by this connection");
      return false;
    }
    if (op.UserRId != mine->rid) {
      fail("The user id " + std::to_string(op.UserRId) + " does not hold the file " + caption);
      return false;
    }
    r->Operation.UserRId = mine->rid;
    return true;
  };
  // One user id per connection, kept across its holds.
  auto new_rid = [&] {
    // A connection gets its id at its first Begin and keeps it for its other files. Ids come from
    // one shared counter and start at 1, leaving 0 to mean none: if the counter stands at 4, the
    // next connection gets 5.
    const std::string key = "spm_rid:" + owner;
    std::uint32_t rid = kv_u32(o, key.c_str(), 0);
    if (rid != 0) return rid;
    rid = kv_u32(o, "spm_lock_rid", 0) + 1;
    set_kv(o, "spm_lock_rid", std::to_string(rid));
    set_kv(o, key.c_str(), std::to_string(rid));
    return rid;
  };

  switch (op.OperationId) {
    case spmfoiInfo:
      // Info takes no hold and needs none. The caller's user id is reported only if it holds this
      // very file.
      if (op.PhaseId != spmfopiNil && op.PhaseId != spmfopiWait) return fail("Unknown phase of Info");
      if (mine) r->Operation.UserRId = mine->rid;
      return succeed();
    case spmfoiRead:
      switch (op.PhaseId) {
        case spmfopiBegin: {
          // Other readers do not stand in the way of a read, but a writer does. The connection's
          // own write hold is refused as well, because storing a read entry under the same key
          // would silently end the write.
          for (const SpmHolder& h : others)
            if (h.write) return fail("The file " + caption + " is being written by " + spmlock_names({h}));
          if (mine && mine->write) return fail("The file " + caption + " is held for writing by this connection");
          SpmHolder h;
          h.owner = owner;
          // A repeated Begin keeps the id the holder already has, so it renews the hold without
          // invalidating later steps.
          h.rid = mine ? mine->rid : new_rid();
          h.phase = spmfopiBegin;
          h.login = login;
          o.transaction([&] { spmlock_put(o, file, h); });
          r->Operation.UserRId = h.rid;
          return succeed();
        }
        case spmfopiEnd:
        case spmfopiCancel:
          if (!held(false)) return;
          // End and Cancel are the same for a reader: the hold goes and the version stays.
          o.erase(kSpmLock, std::to_string(file) + "/" + owner);
          return succeed();
        default:
          return fail("Unknown phase of Read");
      }
    case spmfoiWrite:
      switch (op.PhaseId) {
        case spmfopiBegin: {
          // Writing needs the file to itself, so any other holder, reader or writer, refuses it.
          // The connection's own read hold is no obstacle: the write entry has the same key and
          // replaces it, keeping the user id.
          if (!others.empty()) {
            bool writing = std::any_of(others.begin(), others.end(), [](const SpmHolder& h) { return h.write; });
            return fail("The file " + caption + " is locked for " + (writing ? "writing" : "reading") + " by " + spmlock_names(others));
          }
          SpmHolder h;
          h.owner = owner;
          h.write = true;
          h.rid = mine ? mine->rid : new_rid();
          h.phase = spmfopiBegin;
          h.login = login;
          o.transaction([&] { spmlock_put(o, file, h); });
          r->Operation.UserRId = h.rid;
          return succeed();
        }
        case spmfopiTransaction:
        case spmfopiWait:
          if (!held(true)) return;
          // Wait is valid only after Transaction has been recorded in the stored phase. The phase
          // is kept in the store because each step arrives as a separate call and `mine` is built
          // anew every time.
          if (op.PhaseId == spmfopiWait && mine->phase != spmfopiTransaction)
            return fail("The file " + caption + " has no transaction to wait for");
          mine->phase = op.PhaseId == spmfopiTransaction ? std::int32_t(spmfopiTransaction) : mine->phase;
          o.transaction([&] { spmlock_put(o, file, *mine); });
          return succeed();
        case spmfopiEnd:
          if (!held(true)) return;
          // Finishing a write is what raises the version: a file at version 1 is reported at
          // version 2 from here on. The new version and the release share a transaction, so no one
          // can find the file free with its old number. Cancel releases the hold and leaves the
          // version alone.
          ++version;
          o.transaction([&] {
            set_kv(o, spmlock_key(file, "version").c_str(), std::to_string(version));
            o.erase(kSpmLock, std::to_string(file) + "/" + owner);
          });
          return succeed();
        case spmfopiCancel:
          if (!held(true)) return;
          o.erase(kSpmLock, std::to_string(file) + "/" + owner);
          return succeed();
        default:
          return fail("Unknown phase of Write");
      }
    default:
      return fail("Unknown file operation");
  }
}

// ---- the servant ------------------------------------------------------------------------------

Sim_Swr* swr_store() {
  // Finds the router of the call being served and throws when there is no current model or no
  // registered router, so callers can use the result without a test. Code that must not throw
  // searches the registry itself.
  Sim_Model* m = sim_current_model();
  Sim_Swr* s = m ? swr_registry().find(m) : nullptr;
  if (!s) throw_internal_error("velmsim", "no software router serves this call");
  return s;
}

// Serves one connection. The object holds just the flags that tie trials, file holds and a cut to
// that connection; everything else lives in the shared store, so all servants of a system see the
// same router. Methods take the store's lock themselves, and journal() runs before it because
// note_call uses a lock of its own.
class Ctl_Servant : public Ctl_servant {
 public:
  // A trial this connection started and did not commit is dropped with the connection.
  // So are the policy files it held.
  ~Ctl_Servant() override {
    if (!owns_trial_ && !holds_spm_) return;
    // A connection that outlives the router (the system going down) has nothing left to release;
    // a destructor must not throw.
    Sim_Model* m = sim_current_model();
    // Searches the registry directly because swr_store() throws when no router is found.
    Sim_Swr* s = m ? swr_registry().find(m) : nullptr;
    if (!s) return;
    Sim_Objects& o = s->objects();
    std::lock_guard<std::mutex> g(o.lock());
    if (holds_spm_) spmlock_release_owner(o, owner_tag());
    // The flag alone is not proof that the trial is still this connection's: it may have expired,
    // been replaced by new data or been started again by another connection. The stored state and
    // owner are therefore compared before anything is dropped.
    if (owns_trial_ && kv(o, "svcprt_trial", "0") == "1" && kv(o, "svcprt_trial_owner", "") == owner_tag()) svcprt_revert(o);
  }

  void Ping() override {
    journal("Ping");
    svcprt_check_cut("SWR::Ctl::Ping");
  }

  void Get_If_List(IfType kind, BriefIfList* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // A test's switch: the code the router answers with an empty list ("0" or absent: none).
    const std::uint32_t refusal = kv_u32(o, "get_if_list_error", 0);
    if (refusal != 0) {
      r->ifs.len = 0;
      r->ifs.val = nullptr;
      r->error_code = ErrorCode(refusal);
      return;
    }
    auto items = o.list(kIf);
    // Sized for every interface although the kind may filter some out; len is set to the number
    // actually filled. When nothing matches, the array is freed so the reply is a plain empty
    // list.
    r->ifs.val = sim_alloc_array<BriefIfState>(items.size());
    std::uint32_t n = 0;
    for (auto& [name, blob] : items) {
      Sim_Owned<IfInfo> i(xdr_IfInfo);
      sim_xdr_decode(xdr_IfInfo, blob, &i.v);
      if (kind != IFT_ANY && i.v.type != kind) continue;
      BriefIfState& b = r->ifs.val[n++];
      b.ifname = XRPC_Strdup(name.c_str());
      b.display_name = XRPC_Strdup(str(i.v.display_name).c_str());
      b.state = i.v.state;
      b.pwr_state = i.v.pwr_state;
      b.type = i.v.type;
      b.speed = i.v.speed;
      b.duplex = i.v.duplex;
      b.load = i.v.load;
      b.idx = i.v.idx;
      b.ip_routing = i.v.ip_routing;
      b.addr_mode = i.v.addr_mode;
    }
    r->ifs.len = n;
    if (n == 0) {
      XRPC_Free(r->ifs.val);
      r->ifs.val = nullptr;
    }
    r->error_code = ERR_SUCCESS;
  }

  void Get_If_Info(const char* ifname, IfInfo* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // The router knows its interfaces by name and by display name ("Ethernet 1").
    if (!o.get_record(kIf, sim_swr_if_key(o, str(ifname)), xdr_IfInfo, r)) r->error_code = ERR_NO_IF;
  }

  ErrorCode Clear_If_Counters(const char* ifname) override {
    // This and the other interface changes give change_if a function that edits the decoded
    // record. The edit is saved only if the function returns ERR_SUCCESS, so a refusal after a
    // partial edit leaves the stored interface as it was.
    return change_if(ifname, [](IfInfo& i) {
      std::memset(i.counters, 0, sizeof i.counters);
      return ERR_SUCCESS;
    });
  }
  ErrorCode Enable_If(const char* ifname) override {
    journal("Enable_If");
    return change_if(ifname, [](IfInfo& i) {
      // The loopback has a state of its own and returns to it. Disable_If refuses the loopback
      // altogether, and a seeded loopback starts in that same state.
      i.state = i.type == IFT_LOOPBACK ? IFS_LOOPBACK : IFS_UP;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Disable_If(const char* ifname) override {
    journal("Disable_If");
    return change_if(ifname, [](IfInfo& i) {
      if (i.type == IFT_LOOPBACK) return ERR_NO_RESET;
      i.state = IFS_DISABLED;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Reset_If(const char* ifname) override {
    // Resetting has no lasting effect on the record: the answer depends on whether the interface
    // is marked as resettable.
    return change_if(ifname, [](IfInfo& i) { return (i.editable_bm & IF_RESETABLE) ? ERR_SUCCESS : ERR_NO_RESET; });
  }
  ErrorCode Config_If_Speed(a_config_if_speed* a) override {
    journal("Config_If_Speed");
    return change_if(a->ifname, [&](IfInfo& i) {
      // Speed 0 asks for automatic selection and leaves the last speed in the record. Any other
      // value must be one of the interface's listed speeds, in units of 100 bit/s: 1000000 is 100
      // Mbit/s. An interface with an empty list, such as the seeded serial line, refuses every
      // fixed speed.
      if (a->speed == 0) {
        if (!i.speed_auto_cap) return ERR_NO_AUTO_SPEED;
        i.speed_auto = true;
        return ERR_SUCCESS;
      }
      for (std::uint32_t k = 0; k < i.sel_speeds.len; ++k)
        if (i.sel_speeds.val[k] == a->speed) {
          i.speed = a->speed;
          i.speed_auto = false;
          return ERR_SUCCESS;
        }
      return ERR_BAD_SPEED;
    });
  }
  ErrorCode Config_If_Duplex(a_config_if_duplex* a) override {
    journal("Config_If_Duplex");
    return change_if(a->ifname, [&](IfInfo& i) {
      if (!i.duplex_sel_cap) return ERR_BAD_DUPLEX;
      i.duplex = a->duplex ? 1 : 0;
      // Without `force` the requested duplex is recorded but automatic selection stays on.
      i.duplex_auto = !a->force;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_Descr(a_config_if_descr* a) override {
    journal("Config_If_Descr");
    return change_if(a->ifname, [&](IfInfo& i) {
      set_text(&i.descr, str(a->descr).c_str());
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_Power(a_config_if_power* a) override {
    journal("Config_If_Power");
    return change_if(a->ifname, [&](IfInfo& i) {
      if (!i.pwr_control_cap) return ERR_NO_PWR_CONTROL;
      i.pwr_state = a->on ? IFPS_NORMAL : IFPS_OFF;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_KeepAlive(a_config_if_keepalive* a) override {
    journal("Config_If_KeepAlive");
    return change_if(a->ifname, [&](IfInfo& i) {
      if (i.type == IFT_LOOPBACK || a->period > 32767) return ERR_NO_KEEPALIVES;
      i.keepalive = std::uint16_t(a->period);
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_Mtu(a_config_if_mtu* a) override {
    journal("Config_If_Mtu");
    return change_if(a->ifname, [&](IfInfo& i) {
      // The bounds are tested on the full value before it is narrowed to 16 bits, so a large
      // number cannot wrap into the valid range. The upper limit belongs to the interface: a
      // seeded PPPoE link accepts 1492 but not 1500.
      if (a->mtu < 68 || a->mtu > i.max_mtu) return ERR_BAD_MAX_SIZE;
      i.mtu = std::uint16_t(a->mtu);
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_Bridging(a_config_if_bridging* a) override {
    journal("Config_If_Bridging");
    return change_if(a->ifname, [&](IfInfo& i) {
      if (!i.can_bridge) return ERR_BR_NOT_SUPP;
      // An interface either bridges or routes, so the two flags are set as opposites.
      // Sim_Swr::set_interface_bridging keeps the same rule, and the address calls refuse an
      // interface while it bridges.
      i.bridging = a->enable;
      i.ip_routing = !a->enable;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_Addr_Mode(ConfigEthIntfAddrMode* a) override {
    journal("Config_If_Addr_Mode");
    return change_if(a->ifname, [&](IfInfo& i) {
      // An interface that is not Ethernet has no address mode to choose, and the code returned
      // tells a request for PPPoE from the others. The range test on the next line depends on the
      // order of the mode enumerators.
      if (i.type != IFT_ETHERNET) return a->addr_mode == IFADMODE_PPPOE ? ERR_PPPOE_NOT_SUPP : ERR_IF_NOT_ROUTING;
      if (a->addr_mode < IFADMODE_STATIC || a->addr_mode > IFADMODE_PPPOE) return ERR_BAD_LINE_PROTO;
      i.addr_mode = a->addr_mode;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_If_Eth_Mode(a_config_if_mode* a) override {
    journal("Config_If_Eth_Mode");
    return change_if(a->ifname, [&](IfInfo& i) {
      if (i.type != IFT_ETHERNET) return ERR_BAD_SPEED;
      // A fixed mode must match a listed pair of speed and duplex. Gigabit half duplex is refused
      // on the seeded ports although the speed alone is listed. With autonegotiation on, the mode
      // sent is ignored and the last speed and duplex remain.
      if (!a->autonegotiation) {
        bool found = false;
        for (std::uint32_t k = 0; k < i.sel_modes.len; ++k)
          found |= i.sel_modes.val[k].speed == a->mode.speed && i.sel_modes.val[k].duplex == a->mode.duplex;
        if (!found) return ERR_BAD_SPEED;
        i.speed = a->mode.speed;
        i.duplex = a->mode.duplex ? 1 : 0;
      }
      i.autonegotiation = a->autonegotiation;
      return ERR_SUCCESS;
    });
  }

  void Get_PPP_Info(const char* ifname, PPPInfo* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::string v;
    // The interface is looked up first to tell an unknown name from an interface without PPP
    // settings. Having a PPP record does not depend on the type: the seed gives one to the
    // Ethernet port eth1 too.
    if (!o.get(kIf, str(ifname), &v))
      r->error_code = ERR_NO_IF;
    else if (!o.get_record(kPpp, str(ifname), xdr_PPPInfo, r))
      r->error_code = ERR_NOT_PPP;
  }
  ErrorCode Config_PPP_Retry(a_config_ppp_retry* a) override {
    journal("Config_PPP_Retry");
    return change_ppp(a->ifname, [&](PPPInfo& p) {
      // The timer must lie between 1 and 3600 and the retries may not exceed 1000. The limits come
      // before the first assignment, and the user name and password are replaced together with the
      // timers.
      if (a->retry_timer == 0 || a->retry_timer > 3600 || a->max_retries > 1000) return ERR_BAD_PPP_PARAM;
      p.retry_timer = a->retry_timer;
      p.max_retries = a->max_retries;
      p.default_router = a->default_router;
      set_text(&p.user, str(a->user).c_str());
      set_text(&p.pass, str(a->pass).c_str());
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_PPP_VJC(a_config_ppp_vjc* a) override {
    journal("Config_PPP_VJC");
    return change_ppp(a->ifname, [&](PPPInfo& p) {
      if (a->vjc_max_sid > 255) return ERR_BAD_PPP_PARAM;
      p.vjc = a->vjc;
      p.vjc_sidc = a->vjc_sidc;
      p.vjc_max_sid = a->vjc_max_sid;
      return ERR_SUCCESS;
    });
  }
  ErrorCode Config_PPP_Auth_Info(PPPAuthInfo* a) override {
    journal("Config_PPP_Auth_Info");
    return change_ppp(a->ifname, [&](PPPInfo& p) {
      set_text(&p.user, str(a->username).c_str());
      set_text(&p.pass, str(a->password).c_str());
      return ERR_SUCCESS;
    });
  }

  xrpc_int32_t IntCall99(xrpc_int32_t) override { throw_not_served("SWR::Ctl::IntCall99"); }

  ErrorCode If_IP_Attach(a_if_ip_attach* a) override {
    return change_if(a->ifname, [&](IfInfo& i) {
      if (!swr_is_main_gateway(str(a->gateway))) return ERR_NO_IP_GW;
      if (!i.can_ip_route) return ERR_IP_RT_NOT_SUPP;
      i.ip_routing = true;
      return ERR_SUCCESS;
    });
  }

  void Get_If_IP_Info(const char* ifname, IfIpInfo* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::string v;
    if (!o.get(kIf, str(ifname), &v)) {
      r->error_code = ERR_NO_IF;
      return;
    }
    auto items = o.list(addr_kind(str(ifname)));
    r->addrs.val = sim_alloc_array<IfIpAddress>(items.size());
    r->addrs.len = std::uint32_t(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) sim_xdr_decode(xdr_IfIpAddress, items[k].second, &r->addrs.val[k]);
    r->gateway = XRPC_Strdup(kMainGateway);
    // The far end's address is kept as a separate setting that If_IP_Remote writes, and 0 stands
    // for none. It remains when the interface's own addresses are replaced.
    r->rem_addr = kv_u32(o, ("remote:" + str(ifname)).c_str(), 0);
    r->error_code = ERR_SUCCESS;
  }

  void Show_IP_Routes(a_show_ip_routes* q, IpRoutingTable* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!str(q->gateway).empty() && !swr_is_main_gateway(str(q->gateway))) {
      r->error_code = ERR_NO_IP_TABLE;
      return;
    }
    std::vector<std::pair<std::uint64_t, std::string>> rows;  // (prefix, nml) order, encoded route
    auto add = [&](IpRouteInfo& ri) {
      ri.rank = std::uint16_t(ri.source);  // the route's origin
      if (q->nml != 0 && ((ri.prefix & mask_of(q->nml)) != (q->prefix & mask_of(q->nml)) || ri.nml < q->nml)) return;
      // The route is encoded at once because its interface name is borrowed: it belongs to the
      // address list or to a decoded record that is freed at the end of the loop step. The encoded
      // text does not depend on either.
      rows.emplace_back((std::uint64_t(ri.prefix) << 8) | ri.nml, sim_xdr_encode(xdr_IpRouteInfo, &ri));
    };
    if (q->table == IPR_CONNECTED || q->table == IPR_FORWARDING)
      for (const Address& x : all_addresses(o)) {
        IpRouteInfo ri{};
        ri.nml = x.a.nml;
        ri.prefix = x.a.addr & mask_of(x.a.nml);
        ri.state = IPRS_BEST;
        ri.ifname = const_cast<char*>(x.ifname.c_str());
        ri.source = IPR_CONNECTED;
        add(ri);
      }
    if (q->table == IPR_STATIC || q->table == IPR_FORWARDING)
      for (auto& [k, blob] : o.list(kRoute)) {
        (void)k;
        Sim_Owned<IpRouteInfo> ri(xdr_IpRouteInfo);
        sim_xdr_decode(xdr_IpRouteInfo, blob, &ri.v);
        add(ri.v);
      }
    // A stable sort keeps routes to the same network in the order they were added, connected ones
    // before static ones.
    std::stable_sort(rows.begin(), rows.end(), [&](auto& a, auto& b) { return q->reverse ? a.first > b.first : a.first < b.first; });
    // A continuation starts after the last route of the previous answer.
    if (q->cont_nml != 0 || q->cont_pref != 0) {
      std::uint64_t after = (std::uint64_t(q->cont_pref) << 8) | q->cont_nml;
      rows.erase(rows.begin(), std::find_if(rows.begin(), rows.end(), [&](auto& x) {
                   return q->reverse ? x.first < after : x.first > after;
                 }));
    }
    std::size_t n = rows.size();
    // A limit of 0 means no limit. more_info is set only when rows were actually left out, and it
    // tells the client to ask again with the last route as its continuation point.
    if (q->max_cnt != 0 && n > q->max_cnt) {
      n = q->max_cnt;
      r->more_info = true;
    }
    r->routes.val = sim_alloc_array<IpRouteInfo>(n);
    r->routes.len = std::uint32_t(n);
    for (std::size_t k = 0; k < n; ++k) sim_xdr_decode(xdr_IpRouteInfo, rows[k].second, &r->routes.val[k]);
    r->error_code = ERR_SUCCESS;
  }

  ErrorCode If_IP_Address(a_if_ip_address* a) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    Sim_Owned<IfInfo> i(xdr_IfInfo);
    if (!o.get_record(kIf, str(a->ifname), xdr_IfInfo, &i.v)) return ERR_NO_IF;
    if (i.v.bridging) return ERR_IF_IS_BRIDGING;
    ErrorCode c = check_address(o, str(a->ifname), a->addr, a->nml);
    if (c != ERR_SUCCESS) return c;
    IfIpAddress x{};
    x.addr = a->addr;
    x.nml = a->nml;
    x.dynamic = a->dynamic;
    x.alt_addr = a->alt_addr;
    x.editable = true;
    o.transaction([&] {
      std::string kind = addr_kind(str(a->ifname));
      auto old = o.list(kind);
      // A new primary address has to come first in the list, because Get_IP_Defaults reports the
      // first one. The existing addresses are saved, erased and put back after the new one,
      // leaving out an entry of the same name so that its old record does not overwrite the new.
      // The transaction prevents a state with the others missing.
      if (a->primary) o.erase_kind(kind);
      o.put_record(kind, addr_name(x.addr, x.nml), xdr_IfIpAddress, &x);
      if (a->primary)
        for (auto& [k, v] : old)
          if (k != addr_name(x.addr, x.nml)) o.put(kind, k, v);
    });
    return ERR_SUCCESS;
  }

  ErrorCode If_IP_Addr_Delete(a_if_ip_addr_delete* a) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::string v;
    if (!o.get(kIf, str(a->ifname), &v)) return ERR_NO_IF;
    return o.erase(addr_kind(str(a->ifname)), addr_name(a->addr, a->nml)) ? ERR_SUCCESS : ERR_NO_IP_ADDR;
  }

  void If_IP_Addr_Set(a_if_ip_addr_set* a, TableError* r) override {
    journal("If_IP_Addr_Set");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    Sim_Owned<IfInfo> i(xdr_IfInfo);
    r->row = 0;
    if (!o.get_record(kIf, str(a->ifname), xdr_IfInfo, &i.v)) {
      r->error_code = ERR_NO_IF;
      return;
    }
    if (i.v.bridging) {
      r->error_code = ERR_IF_IS_BRIDGING;
      return;
    }
    // Rows are numbered from 1; an address twice in the list is refused at its second row.
    for (std::uint32_t k = 0; k < a->addrs.len; ++k) {
      const IfIpAddress& x = a->addrs.val[k];
      // Every row is checked before the first write, so a refused list changes nothing and the
      // reported row is the one to correct. If row 3 repeats the address of row 1, the answer is
      // ERR_DUP_IP_ADDR with row 3, even when the prefix lengths differ.
      ErrorCode c = check_address(o, str(a->ifname), x.addr, x.nml);
      for (std::uint32_t j = 0; j < k && c == ERR_SUCCESS; ++j)
        if (a->addrs.val[j].addr == x.addr) c = ERR_DUP_IP_ADDR;
      if (c != ERR_SUCCESS) {
        r->error_code = c;
        r->row = k + 1;
        return;
      }
    }
    o.transaction([&] {
      std::string kind = addr_kind(str(a->ifname));
      // The list replaces the interface's addresses as a whole, in the order sent, so its first
      // row becomes the primary one. An empty list leaves the interface without addresses.
      o.erase_kind(kind);
      for (std::uint32_t k = 0; k < a->addrs.len; ++k)
        o.put_record(kind, addr_name(a->addrs.val[k].addr, a->addrs.val[k].nml), xdr_IfIpAddress, &a->addrs.val[k]);
    });
    r->error_code = ERR_SUCCESS;
  }

  ErrorCode If_IP_Remote(a_if_ip_remote* a) override {
    journal("If_IP_Remote");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    Sim_Owned<IfInfo> i(xdr_IfInfo);
    if (!o.get_record(kIf, str(a->ifname), xdr_IfInfo, &i.v)) return ERR_NO_IF;
    // Only a line running PPP has a single far end. Address 0 is accepted and clears the setting.
    if (i.v.line_proto != IFLP_PPP) return ERR_NOT_P2P;
    if (a->rem_addr != 0 && !unicast(a->rem_addr)) return ERR_BAD_IF_IP_ADDR;
    set_kv(o, ("remote:" + str(a->ifname)).c_str(), std::to_string(a->rem_addr));
    return ERR_SUCCESS;
  }

  ErrorCode IP_Route(a_ip_route* a) override {
    journal("IP_Route");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!str(a->gateway).empty() && !swr_is_main_gateway(str(a->gateway))) return ERR_NO_IP_GW;
    if (a->nml > 32 || (a->prefix & ~mask_of(a->nml)) != 0) return ERR_BAD_IP_NET;
    std::string ifname = str(a->ifname);
    if (!ifname.empty()) {
      std::string v;
      if (!o.get(kIf, ifname, &v)) return ERR_IP_IF_UNAVAIL;
    }
    std::string via;
    // A next hop must lie in the network of one of the system's addresses, and `via` receives that
    // interface. Without a next hop the route needs a named interface, and when both are given
    // they must agree.
    if (a->next_hop != 0 && (!unicast(a->next_hop) || !directly_reachable(o, a->next_hop, &via)))
      return ERR_BAD_NH_IP_ADDR;
    if (a->next_hop == 0 && ifname.empty()) return ERR_BAD_NH_IP_ADDR;
    if (!ifname.empty() && a->next_hop != 0 && via != ifname) return ERR_BAD_NH_IP_ADDR;
    // A route overlapping one already there (same network) or a connected network is refused.
    for (const Address& x : all_addresses(o))
      if ((x.a.addr & mask_of(x.a.nml)) == a->prefix && x.a.nml == a->nml) return ERR_DUP_IP_NET;
    // The same network again through the same next hop and interface is the same route.
    std::string out_if = ifname.empty() ? via : ifname;
    for (auto& [k, blob] : o.list(kRoute)) {
      (void)k;
      Sim_Owned<IpRouteInfo> ri(xdr_IpRouteInfo);
      sim_xdr_decode(xdr_IpRouteInfo, blob, &ri.v);
      if (ri.v.prefix == a->prefix && ri.v.nml == a->nml && ri.v.next_hop == a->next_hop && str(ri.v.ifname) == out_if)
        return ERR_DUP_IP_NET;
    }
    IpRouteInfo ri{};
    ri.prefix = a->prefix;
    ri.nml = a->nml;
    ri.dynamic = a->dynamic;
    ri.state = IPRS_UP;
    ri.metric = a->metric;
    ri.next_hop = a->next_hop;
    // Borrowed for the time of the encoding. The record is a plain local that nothing frees, and
    // out_if outlives the put.
    ri.ifname = const_cast<char*>(out_if.c_str());
    ri.source = IPR_STATIC;
    ri.editable = true;
    o.put_record(kRoute, route_name(ri), xdr_IpRouteInfo, &ri);
    return ERR_SUCCESS;
  }

  ErrorCode IP_Route_Delete(a_ip_route_delete* a) override {
    journal("IP_Route_Delete");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!str(a->gateway).empty() && !swr_is_main_gateway(str(a->gateway))) return ERR_NO_IP_GW;
    // The route of that network with that metric and next hop (and interface, when one is named).
    for (auto& [k, blob] : o.list(kRoute)) {
      Sim_Owned<IpRouteInfo> ri(xdr_IpRouteInfo);
      sim_xdr_decode(xdr_IpRouteInfo, blob, &ri.v);
      // The stored metric is compared by its low eight bits: a stored 261 (0x105) is found by
      // asking for 5. A next hop of 0 or an empty interface name matches any route, and one call
      // removes no more than the first match.
      if (ri.v.prefix != a->prefix || ri.v.nml != a->nml || (ri.v.metric & 0xFFu) != a->metric) continue;
      if (a->next_hop != 0 && ri.v.next_hop != a->next_hop) continue;
      if (!str(a->ifname).empty() && str(ri.v.ifname) != str(a->ifname)) continue;
      o.erase(kRoute, k);
      return ERR_SUCCESS;
    }
    return ERR_NO_IP_ROUTE;
  }

  void Show_IP_Supernets(a_show_ip_supernets* q, IpRoutingTable* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!str(q->gateway).empty() && !swr_is_main_gateway(str(q->gateway))) {
      r->error_code = ERR_NO_IP_TABLE;
      return;
    }
    std::vector<std::string> rows;
    for (auto& [k, blob] : o.list(kRoute)) {
      (void)k;
      Sim_Owned<IpRouteInfo> ri(xdr_IpRouteInfo);
      sim_xdr_decode(xdr_IpRouteInfo, blob, &ri.v);
      if (ri.v.nml <= q->nml && (q->prefix & mask_of(ri.v.nml)) == ri.v.prefix && ri.v.source <= std::uint32_t(q->max_orig))
        rows.push_back(blob);
    }
    r->routes.val = sim_alloc_array<IpRouteInfo>(rows.size());
    r->routes.len = std::uint32_t(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) sim_xdr_decode(xdr_IpRouteInfo, rows[k], &r->routes.val[k]);
    r->error_code = ERR_SUCCESS;
  }

  void GetCoSForRTP(CoSSettingsForRTP* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    r->enable = kv(o, "cos_enable", "0") == "1";
    r->dot1p_priority = kv_u32(o, "cos_priority", 5);
    r->error_code = ERR_SUCCESS;
  }
  ErrorCode SetCoSForRTP(CoSSettingsForRTP* c) override {
    journal("SetCoSForRTP");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // An 802.1p priority is a three-bit field, hence 0 to 7. Until something is stored,
    // GetCoSForRTP reports the marking as off with priority 5.
    if (c->dot1p_priority > 7) return ERR_COULD_NOT_SET_COS;
    o.transaction([&] {
      set_kv(o, "cos_enable", c->enable ? "1" : "0");
      set_kv(o, "cos_priority", std::to_string(c->dot1p_priority));
    });
    return ERR_SUCCESS;
  }

  // Only the system's own addresses and loopback answer; nothing is sent on the network. A host
  // name is resolved as the system would: "localhost" is loopback, any other well-formed name
  // resolves to no host that answers.
  void sendPing(pingRequest* q, pingResult* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::uint32_t a = 0;
    const std::string target = str(q->address);
    r->address = XRPC_Strdup(target.c_str());
    r->size = q->size;
    // The text is taken as a host name only if it is not an address. "1.2.3" is neither, since
    // host_name wants a letter first, and it ends as an invalid address. A name other than
    // localhost leaves `a` at 0, which the code below reads as a host that does not answer.
    const bool name = !parse_v4(target, &a) && host_name(target);
    if (name && (target == "localhost" || target == "localhost.localdomain")) a = 0x7F000001u;
    if ((!name && !parse_v4(target, &a)) || q->size < 0 || q->size > 65500 || q->ttl <= 0 || q->ttl > 255) {
      r->error_code = ERR_INVALID_IP_ADDRESS;
      return;
    }
    if (name && a == 0) {
      r->error_code = ERR_ICMP_ECHO_RESPONSE_NOT_RCVD;
      return;
    }
    bool own = (a >> 24) == 127;
    for (const Address& x : all_addresses(o)) own |= x.a.addr == a;
    if (!own) {
      r->error_code = ERR_ICMP_ECHO_RESPONSE_NOT_RCVD;
      return;
    }
    r->rtt_in_ms = 0.05f;
    r->ttl_rcvd = q->ttl;
    r->error_code = ERR_SUCCESS;
  }

  // ---- firewall and NAT ----

  void List_Fw_Tables(FwTableType kind, FwTables* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (kind != FT_ALL_TABLES && !valid_type(kind)) {
      r->error_code = ERR_BAD_TABLE_TYPE;
      return;
    }
    auto items = o.list(kFwTable);
    r->tables.val = sim_alloc_array<FwTableName>(items.size());
    std::uint32_t n = 0;
    for (auto& [k, blob] : items) {
      (void)k;
      Sim_Owned<a_config_fw_rules> t(xdr_a_config_fw_rules);
      sim_xdr_decode(xdr_a_config_fw_rules, blob, &t.v);
      if (kind != FT_ALL_TABLES && t.v.type != kind) continue;
      r->tables.val[n].type = t.v.type;
      r->tables.val[n++].name = XRPC_Strdup(str(t.v.name).c_str());
    }
    r->tables.len = n;
    if (n == 0) {
      XRPC_Free(r->tables.val);
      r->tables.val = nullptr;
    }
    r->error_code = ERR_SUCCESS;
  }

  ErrorCode Fw_Table_Add(FwTableName* t) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!valid_type(t->type)) return ERR_BAD_TABLE_TYPE;
    // A malformed name and a name already in use get the same code. The table starts without
    // rules, and Config_Fw_Rules will fill only a table that exists.
    if (!valid_table_name(str(t->name)) || fw_table_exists(o, t->type, str(t->name))) return ERR_BAD_TABLE_NAME;
    a_config_fw_rules rec{};
    rec.type = t->type;
    rec.name = t->name;
    o.put_record(kFwTable, table_name(t->type, str(t->name)), xdr_a_config_fw_rules, &rec);
    return ERR_SUCCESS;
  }

  ErrorCode Fw_Table_Delete(FwTableName* t) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!valid_type(t->type)) return ERR_BAD_TABLE_TYPE;
    if (!fw_table_exists(o, t->type, str(t->name))) return ERR_NO_FW_TABLE;
    // An interface still using the table keeps the state as it is.
    for (auto& [k, blob] : o.list(kFwIf)) {
      (void)k;
      Sim_Owned<FwIfInfo> f(xdr_FwIfInfo);
      sim_xdr_decode(xdr_FwIfInfo, blob, &f.v);
      // The type is compared along with the name because a filter and a NAT table may share one. A
      // filter is in use if any entry of an interface's filter list names it, whatever its
      // outgoing interface.
      bool used = (t->type == FT_DST_NAT && str(f.v.dst_nat) == str(t->name)) ||
                  (t->type == FT_SRC_NAT && str(f.v.src_nat) == str(t->name));
      for (std::uint32_t i = 0; t->type == FT_FILTER && i < f.v.filters.len; ++i)
        used |= str(f.v.filters.val[i].filter) == str(t->name);
      if (used) return ERR_BAD_TABLE_NAME;
    }
    o.erase(kFwTable, table_name(t->type, str(t->name)));
    return ERR_SUCCESS;
  }

  void List_Fw_Rules(FwTableName* t, FwRules* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    Sim_Owned<a_config_fw_rules> rec(xdr_a_config_fw_rules);
    if (!o.get_record(kFwTable, table_name(t->type, str(t->name)), xdr_a_config_fw_rules, &rec.v)) {
      r->error_code = ERR_NO_FW_TABLE;
      return;
    }
    // The decoded rules are handed to the reply without copying. The record must then forget them,
    // because `rec` frees what it still holds when it goes out of scope, and the reply would point
    // at freed memory.
    r->rules = {rec.v.rules.len, rec.v.rules.val};
    rec.v.rules = {0, nullptr};
    r->error_code = ERR_SUCCESS;
  }

  void Config_Fw_Rules(a_config_fw_rules* a, TableError* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    r->row = 0;
    if (!valid_type(a->type)) {
      r->error_code = ERR_BAD_TABLE_TYPE;
      return;
    }
    if (!fw_table_exists(o, a->type, str(a->name))) {
      r->error_code = ERR_NO_FW_TABLE;
      return;
    }
    // Rows from 1; a rule that repeats an earlier one is refused at its own row.
    for (std::uint32_t k = 0; k < a->rules.len; ++k) {
      // All rows are checked before the table is touched, so a refusal leaves the old rules in
      // place. On success the request itself is stored as the table's record, replacing the former
      // rules entirely.
      bool ok = valid_rule(a->rules.val[k], a->type);
      for (std::uint32_t j = 0; j < k && ok; ++j) ok = !same_rule(a->rules.val[j], a->rules.val[k]);
      if (!ok) {
        r->error_code = ERR_BAD_FW_RULE;
        r->row = k + 1;
        return;
      }
    }
    o.put_record(kFwTable, table_name(a->type, str(a->name)), xdr_a_config_fw_rules, a);
    r->error_code = ERR_SUCCESS;
  }

  void Get_Fw_If_Info(const char* ifname, FwIfInfo* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::string v;
    if (!o.get(kIf, str(ifname), &v)) {
      r->error_code = ERR_NO_IF;
      return;
    }
    if (!o.get_record(kFwIf, str(ifname), xdr_FwIfInfo, r)) {
      // An interface that never had firewall settings has no record, which is not an error: the
      // answer is empty table names and no filters.
      r->dst_nat = XRPC_Strdup("");
      r->src_nat = XRPC_Strdup("");
    }
    r->error_code = ERR_SUCCESS;
  }

  ErrorCode Config_If_Fw(a_config_if_fw* a) override {
    return change_fw_if(a->ifname, [&](Sim_Objects& o, FwIfInfo& f) {
      // Each outgoing interface may appear once in the list. An empty name counts as one such
      // value, so two filters without an outgoing interface are refused too.
      std::set<std::string> outs;
      for (std::uint32_t k = 0; k < a->filters.len; ++k) {
        const FwIfFilter& x = a->filters.val[k];
        if (!fw_table_exists(o, FT_FILTER, str(x.filter))) return ERR_NO_FW_TABLE;
        std::string v;
        if (!str(x.out_if).empty() && !o.get(kIf, str(x.out_if), &v)) return ERR_NO_OUT_IF;
        if (!outs.insert(str(x.out_if)).second) return ERR_DUP_OUT_IF;
      }
      // The record borrows the request's array instead of copying it, which is why `true` is
      // passed to change_fw_if: it must not free these filters.
      f.filters = {a->filters.len, a->filters.val};
      return ERR_SUCCESS;
    }, true);
  }
  ErrorCode Config_If_SNat(a_config_if_nat* a) override { return config_nat(a, FT_SRC_NAT); }
  ErrorCode Config_If_DNat(a_config_if_nat* a) override { return config_nat(a, FT_DST_NAT); }

  void Get_Fw_Stats(FwTableName* t, FwStats* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    Sim_Owned<a_config_fw_rules> rec(xdr_a_config_fw_rules);
    if (!o.get_record(kFwTable, table_name(t->type, str(t->name)), xdr_a_config_fw_rules, &rec.v)) {
      r->error_code = ERR_NO_FW_TABLE;
      return;
    }
    r->stats.val = sim_alloc_array<FwRuleStats>(rec.v.rules.len);
    r->stats.len = rec.v.rules.len;
    r->error_code = ERR_SUCCESS;
  }

  ErrorCode Config_Save() override {
    journal("Config_Save");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    count_save(o);
    return ERR_SUCCESS;
  }

  void Get_IP_Defaults(IpDefaults* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto items = o.list(addr_kind("eth0"));
    // Without an address on eth0 the reply is left untouched, gateway included. The gateway comes
    // from a static route of length 0, and if there are several the last one listed is reported.
    if (items.empty()) return;
    Sim_Owned<IfIpAddress> x(xdr_IfIpAddress);
    sim_xdr_decode(xdr_IfIpAddress, items.front().second, &x.v);
    r->ip = x.v.addr;
    r->ip_alt = x.v.alt_addr;
    r->nml = x.v.nml;
    for (auto& [k, blob] : o.list(kRoute)) {
      (void)k;
      Sim_Owned<IpRouteInfo> ri(xdr_IpRouteInfo);
      sim_xdr_decode(xdr_IpRouteInfo, blob, &ri.v);
      if (ri.v.nml == 0) r->gw = ri.v.next_hop;
    }
  }

  // ---- service protection ----

  void Get_Svc_Prt_Table(t_svcprt_table* r) override {
    (void)swr_store();
    std::vector<const SvcPrtColumnSeed*> shown;
    for (const SvcPrtColumnSeed& c : kSvcPrtColumns)
      if (svcprt_column_present(c)) shown.push_back(&c);
    const std::size_t n = shown.size();
    r->columns.val = sim_alloc_array<t_svcprt_column>(n);
    r->columns.len = std::uint32_t(n);
    for (std::size_t k = 0; k < n; ++k) {
      // From here on the seeds are turned into reply columns, whose titles and dependency arrays
      // are allocated for the reply. Of the current seeds only RTP has a dependency, which points
      // at SIP.
      const SvcPrtColumnSeed& c = *shown[k];
      t_svcprt_column& x = r->columns.val[k];
      x.title = XRPC_Strdup(c.title);
      x.type = c.type;
      x.visible = c.visible;
      x.id = c.id;
      if (c.dep_on != 0) {
        x.deps.val = sim_alloc_array<t_svcprt_deps>(1);
        x.deps.len = 1;
        x.deps.val[0] = {c.dep_on, SVCPRT_STATE_ALLOW, SVCPRT_STATE_NA, SVCPRT_STATE_NA, SVCPRT_STATE_NA};
      }
    }
    r->err = SVCPRT_OK;
  }

  void Get_Svc_Prt_States(t_svcprt_states* r) override {
    (void)swr_store();
    static const char* const titles[] = {"Allow", "Drop", "Reject", "Return"};
    r->states.val = sim_alloc_array<t_svcprt_states_pair>(4);
    r->states.len = 4;
    // The loop index doubles as the state's value, so the titles must stay in the order of the
    // SvcPrt_State enumerators.
    for (int k = 0; k < 4; ++k) {
      r->states.val[k].state = SvcPrt_State(k);
      r->states.val[k].title = XRPC_Strdup(titles[k]);
    }
    r->err = SVCPRT_OK;
  }

  void Get_Svc_Prt_Data(t_svcprt_data_list* r) override {
    svcprt_check_cut("SWR::Ctl::Get_Svc_Prt_Data");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // The trial is expired for its bookkeeping, not for this answer: the data returned is what was
    // last committed or seeded, even while other data is on trial.
    svcprt_expire(o);
    if (!o.get_record(kKv, "svcprt_data", xdr_t_svcprt_data_list, r)) r->err = SVCPRT_OK;
  }

  void Set_Svc_Prt_Data(t_svcprt_data_list* d, t_svcprt_data_result* r) override {
    journal("Set_Svc_Prt_Data");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    r->hash = 0;
    // The names of the networks are collected in a first pass so that the rules of the second can
    // be checked against them. A rule may leave its network name empty, but a name that is given
    // must be defined in the same request.
    std::set<std::string> nets;
    for (std::uint32_t k = 0; k < d->net_list.len; ++k) {
      if (str(d->net_list.val[k].name).empty()) {
        r->err = SVCPRT_DATA_LESS_NETS;
        return;
      }
      for (std::uint32_t j = 0; j < d->net_list.val[k].subnet_list.len; ++j) {
        std::uint32_t a = 0, nml = 0;
        if (!parse_subnet(str(d->net_list.val[k].subnet_list.val[j].subnet), &a, &nml)) {
          r->err = SVCPRT_DATA_LESS_SUBNETS;
          return;
        }
      }
      nets.insert(str(d->net_list.val[k].name));
    }
    for (std::uint32_t k = 0; k < d->int_list.len; ++k) {
      const t_svcprt_int_list& x = d->int_list.val[k];
      std::string v;
      std::uint32_t a = 0;
      if (!o.get(kIf, str(x.if_name), &v) || (!str(x.src_network_name).empty() && !nets.count(str(x.src_network_name)))) {
        r->err = SVCPRT_DATA_LESS_NETS;
        return;
      }
      // The three address fields are optional and are checked for form only when filled in. The
      // mask is read like any address and need not be contiguous to be accepted.
      if ((!str(x.dst_addr).empty() && !parse_v4(str(x.dst_addr), &a)) ||
          (!str(x.src_network).empty() && !parse_v4(str(x.src_network), &a)) ||
          (!str(x.src_netmask).empty() && !parse_v4(str(x.src_netmask), &a))) {
        r->err = SVCPRT_DATA_LESS_IPS;
        return;
      }
      for (std::uint32_t j = 0; j < x.svc_list.len; ++j)
        if (!svcprt_is_service(x.svc_list.val[j].id) || x.svc_list.val[j].state > SVCPRT_STATE_MAX) {
          r->err = SVCPRT_DATA_LESS_SERVICES;
          return;
        }
    }
    // Setting data changes nothing in force. The data is parked with its hash, the hash is
    // returned, and the client names it in Start_Trial_Svc_Prt_Data and then Commit_Svc_Prt_Data.
    // Because the hash covers the encoded data, those calls cannot act on data that another client
    // has replaced meanwhile. Any trial mark is cleared, as it referred to the previous pending
    // data.
    std::string blob = sim_xdr_encode(xdr_t_svcprt_data_list, d);
    r->hash = fnv1a(blob);
    o.transaction([&] {
      o.put(kKv, "svcprt_pending", blob);
      set_kv(o, "svcprt_pending_hash", std::to_string(r->hash));
      set_kv(o, "svcprt_trial", "0");
    });
    r->err = SVCPRT_OK;
  }

  void Start_Trial_Svc_Prt_Data(xrpc_uint32_t hash) override {
    journal("Start_Trial_Svc_Prt_Data");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    svcprt_expire(o);
    // The call has no result, so a wrong hash simply starts nothing and the commit that follows is
    // refused. Expiring first matters because it removes the hash of a trial that has run out.
    if (kv_u32(o, "svcprt_pending_hash", 0) != hash || hash == 0) return;
    o.transaction([&] {
      set_kv(o, "svcprt_trial", "1");
      set_kv(o, "svcprt_trial_owner", owner_tag());
      // The deadline is stored as a point in time, with 20000 ms as the default span. Changing the
      // timeout therefore affects the next trial, not one already running.
      set_kv(o, "svcprt_trial_deadline", std::to_string(svcprt_now_ms() + kv_u32(o, "svcprt_trial_timeout_ms", 20000)));
    });
    owns_trial_ = true;
    // Rules that shut this connection out take effect with the trial.
    cut_ = kv(o, "svcprt_cuts_caller", "0") == "1";
  }

  SvcPrt_Err_Code Commit_Svc_Prt_Data(xrpc_uint32_t hash) override {
    journal("Commit_Svc_Prt_Data");
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // A cut connection fails before any state is looked at, as if the call had never arrived. The
    // lock guard releases the store when the exception leaves.
    if (cut_) throw XRPC_Communication_Error("SWR::Ctl::Commit_Svc_Prt_Data");
    if (kv(o, "svcprt_busy", "0") == "1") return SVCPRT_BUSY;
    svcprt_expire(o);
    // A running trial can be committed only by the connection that started it. Others are told the
    // service is busy, whatever hash they send.
    if (kv(o, "svcprt_trial", "0") == "1" && kv(o, "svcprt_trial_owner", "") != owner_tag()) return SVCPRT_BUSY;
    std::string pending;
    if (hash == 0 || kv_u32(o, "svcprt_pending_hash", 0) != hash || !o.get(kKv, "svcprt_pending", &pending))
      return SVCPRT_ERROR;
    if (kv(o, "svcprt_trial", "0") != "1") return SVCPRT_TIMED_OUT;
    // The pending data becomes the data in force and the trial's marks go in one step. Left
    // behind, the marks would let svcprt_expire count a revert for data that was in fact
    // committed.
    o.transaction([&] {
      o.put(kKv, "svcprt_data", pending);
      o.erase(kKv, "svcprt_pending");
      o.erase(kKv, "svcprt_pending_hash");
      o.erase(kKv, "svcprt_trial");
      o.erase(kKv, "svcprt_trial_owner");
      o.erase(kKv, "svcprt_trial_deadline");
    });
    owns_trial_ = false;
    return SVCPRT_OK;
  }

  SvcPrt_Err_Code SvcPrtCall226() override { throw_not_served("SWR::Ctl::SvcPrtCall226"); }
  ErrorCode ReportFailEvent(FailEvent*) override { throw_not_served("SWR::Ctl::ReportFailEvent"); }

  ErrorCode AddToNetworksList(a_networks_list* a) override { return change_networks(a, true); }
  ErrorCode RemoveFromNetworksList(a_networks_list* a) override { return change_networks(a, false); }

  void GetNetworksList(NetworksListType type, NetworksListResult* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (type < NetworksListBlackManual || type > NetworksListWhiteAutoDynamic) {
      r->error_code = ERR_LIST_INVALID_LIST;
      return;
    }
    auto items = o.list(net_kind(type));
    r->list.list.val = sim_alloc_array<NetworksListItem>(items.size());
    r->list.list.len = std::uint32_t(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) sim_xdr_decode(xdr_NetworksListItem, items[k].second, &r->list.list.val[k]);
    r->error_code = ERR_SUCCESS;
  }

  void GetBansList(BansListResult* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto items = o.list(kBan);
    r->list.val = sim_alloc_array<BansListItem>(items.size());
    r->list.len = std::uint32_t(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) sim_xdr_decode(xdr_BansListItem, items[k].second, &r->list.val[k]);
    r->error_code = ERR_SUCCESS;
  }

  ErrorCode Amnesty(xrpc_uint32_t ip) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // Bans are filed by address, so one call lifts the address's ban whatever its protocol or
    // port. An address that is not banned is reported as invalid.
    return o.erase(kBan, dotted(ip)) ? ERR_SUCCESS : ERR_INVALID_IP_ADDRESS;
  }

  ErrorCode NetworksListCall238(NetworksListType) override { throw_not_served("SWR::Ctl::NetworksListCall238"); }

  void GetServiceProtectionOptions(ServiceProtectionOptions* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // Three characters hold the flags in fixed positions: network security, reactor, lazy. The
    // default "100" means security on and the other two off. SetServiceProtectionOptions writes
    // all three characters each time, so the indexing here stays within the text.
    std::string v = kv(o, "svcprt_options", "100");
    r->network_security_enabled = v[0] == '1';
    r->reactor_enabled = v[1] == '1';
    r->lazy = v[2] == '1';
  }

  ErrorCode SetServiceProtectionOptions(ServiceProtectionOptions* p) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // The reactor setting is kept while network security is off (it bans nobody then).
    std::string v = {p->network_security_enabled ? '1' : '0', p->reactor_enabled ? '1' : '0', p->lazy ? '1' : '0'};
    set_kv(o, "svcprt_options", v);
    return ERR_SUCCESS;
  }

  xrpc_int32_t SPM_NewPrimaryRecId() override { return swr_store()->new_spm_rec_id(); }

  void SPM_FileOperation(TSPMFileOperation* op, TSPMFileOperationResult* r) override {
    std::string login;
    // The login is found before the router's store is locked, so the two stores' work is not
    // nested. Without a login store or a model it stays empty, and refusals then speak of another
    // administrator.
    if (Sim_Login_Store* l = sim_current_login())
      if (Sim_Model* m = sim_current_model()) login = l->session_admin(sim_calling_session(), m->tunnel_of_channel);
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // Set for every operation, even Info or a refused one. This costs at most a release that finds
    // nothing, whereas a missed hold would stay after the connection closed.
    holds_spm_ = true;
    spmlock_operate(o, owner_tag(), login, *op, r);
  }

  // Every policy statistics row starts again from zero, dated now, and the database records the
  // date of the reset; the statistics file gets a new version.
  void SPM_ResetStatistics() override {
    Sim_Config_Store* config = sim_current_config();
    if (!config) throw_internal_error("velmsim", "no configuration store serves this call");
    const std::int32_t now = std::int32_t(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::vector<std::pair<std::int32_t, std::string>> tables;
    std::string blob;
    // The statistics live in the configuration store, not among the router's objects. They are
    // decoded, edited and encoded again, and a table that was never stored is skipped.
    if (config->load(SPMDb_config_module, inst_SPMDb_TStatistics_changes_, blob)) {
      auto rows = sim_seed::zeroed<SPMDb_TStatistics_changes_>();
      sim_xdr_decode(xdr_SPMDb_TStatistics_changes_, blob, &rows);
      for (std::uint32_t i = 0; i < rows.chlist.len; ++i) {
        // sim_seed::changed gives access to a value inside a change record, and each nested level
        // has to be passed through it before its fields can be set. The loop covers every counter
        // of the row, so new counters in the array are reset without a change here.
        SPMDb_TSPMStat& st = sim_seed::changed(rows.chlist.val[i].Stat);
        sim_seed::set(st.ModifiedDate, now);
        st.Counters.NewState = sau_Changed;
        for (auto& c : st.Counters.static_array_wrapper.static_array) {
          SPMDb_TSPMStatCounters& v = sim_seed::changed(c);
          sim_seed::set(v.Count, 0);
          SPMDb_TSPMTrafficCounters& t = sim_seed::changed(v.Traffic);
          sim_seed::set(t.Packets, 0);
          sim_seed::set(t.Bytes, 0);
        }
      }
      tables.emplace_back(inst_SPMDb_TStatistics_changes_, sim_seed::encode_owned(rows, xdr_SPMDb_TStatistics_changes_));
    }
    if (config->load(SPMDb_config_module, inst_SPMDb_SPMDbInfoEx, blob)) {
      auto info = sim_seed::zeroed<X_SPMDb_TSPMDbInfoEx>();
      sim_xdr_decode(xdr_X_SPMDb_TSPMDbInfoEx, blob, &info);
      sim_seed::set(sim_seed::changed(info).StatisticsResetDate, now);
      tables.emplace_back(inst_SPMDb_SPMDbInfoEx, sim_seed::encode_owned(info, xdr_X_SPMDb_TSPMDbInfoEx));
    }
    // Both tables are replaced in one call, after all decoding has succeeded, so the rows and the
    // recorded reset date change together. The router's own store is locked only afterwards, for
    // the reset count and the version.
    config->replace(SPMDb_config_module, tables);
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    o.transaction([&] {
      set_kv(o, "spm_resets", std::to_string(kv_u32(o, "spm_resets", 0) + 1));
      // File 5 is the statistics file in the caption table. Its version rises without anyone
      // taking a write hold, so clients comparing versions see that the statistics changed.
      set_kv(o, spmlock_key(5, "version").c_str(), std::to_string(kv_u32(o, spmlock_key(5, "version").c_str(), 1) + 1));
    });
  }

  xrpc_int32_t SPM_SPMModeId() override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    return std::int32_t(kv_u32(o, "spm_mode", 0));
  }

  // ---- VPN ----

  void get_ike_peer(const char* tag, CollectionOf_IKEPeers* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto [n, v] = fill_collection<IKEPeer>(o, kIke, tag, xdr_IKEPeer, r, ERR_NO_IKE_PEER_CONFIGURED, ERR_IKE_PEER_NOT_FOUND);
    r->ike_peers.len = n;
    r->ike_peers.val = v;
  }
  ErrorCode config_ike_peer(IKEPeer* p) override { return put_ike_peer(p, false); }
  ErrorCode update_ike_peer(IKEPeer* p) override { return put_ike_peer(p, true); }
  ErrorCode delete_ike_peer(const char* tag) override {
    return delete_tagged(kIke, tag, ERR_IKE_PEER_NOT_FOUND, "IKE peer");
  }

  void get_ipsec_tunnel(const char* tag, CollectionOf_IPSecTunnels* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto [n, v] = fill_collection<IPSecTunnel>(o, kIpsec, tag, xdr_IPSecTunnel, r, ERR_NO_IPSEC_TUNNEL_CONFIGURED, ERR_IPSEC_TUNNEL_NOT_FOUND);
    r->ipsec_tunnels.len = n;
    r->ipsec_tunnels.val = v;
  }
  ErrorCode config_ipsec_tunnel(IPSecTunnel* t) override { return put_tunnel(t, false); }
  ErrorCode update_ipsec_tunnel(IPSecTunnel* t) override { return put_tunnel(t, true); }
  ErrorCode delete_ipsec_tunnel(const char* tag) override {
    return delete_tagged(kIpsec, tag, ERR_IPSEC_TUNNEL_NOT_FOUND, "IPsec tunnel");
  }

  ErrorCode save_and_restart_VPN() override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // Needs the VPN to be enabled, like the calls that change its objects. Erasing the kind
    // "counters" removes the marks left by a counter reset, so get_active_ipsec_tunnels reports
    // the configured byte counts again. The save is counted together with those of Config_Save.
    if (!vpn_enabled(o)) return ERR_VPN_DISABLED;
    o.transaction([&] {
      count_save(o);
      o.erase_kind("counters");
      add_log(o, "VPN configuration saved, service restarted");
    });
    return ERR_SUCCESS;
  }

  void get_phase1_proposal(const char* tag, CollectionOf_Phase1Proposals* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto [n, v] = fill_collection<Phase1Proposal>(o, kP1, tag, xdr_Phase1Proposal, r, ERR_NO_P1PROPOSAL_CONFIGURED, ERR_P1PROPOSAL_NOT_FOUND);
    r->p1proposals.len = n;
    r->p1proposals.val = v;
  }
  ErrorCode config_phase1_proposal(Phase1Proposal* p) override { return put_p1(p, false); }
  ErrorCode update_phase1_proposal(Phase1Proposal* p) override { return put_p1(p, true); }
  ErrorCode delete_phase1_proposal(const char* tag) override {
    return delete_tagged(kP1, tag, ERR_P1PROPOSAL_NOT_FOUND, "phase 1 proposal");
  }

  void get_phase2_proposal(const char* tag, CollectionOf_Phase2Proposals* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto [n, v] = fill_collection<Phase2Proposal>(o, kP2, tag, xdr_Phase2Proposal, r, ERR_NO_P2PROPOSAL_CONFIGURED, ERR_P2PROPOSAL_NOT_FOUND);
    r->p2proposals.len = n;
    r->p2proposals.val = v;
  }
  ErrorCode config_phase2_proposal(Phase2Proposal* p) override { return put_p2(p, false); }
  ErrorCode update_phase2_proposal(Phase2Proposal* p) override { return put_p2(p, true); }
  ErrorCode delete_phase2_proposal(const char* tag) override {
    return delete_tagged(kP2, tag, ERR_P2PROPOSAL_NOT_FOUND, "phase 2 proposal");
  }

  void get_vpn_log(vpn_log* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    auto items = o.list(kVpnLog);
    r->lines.val = sim_alloc_array<Line>(items.size());
    r->lines.len = std::uint32_t(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) r->lines.val[k].line = XRPC_Strdup(items[k].second.substr(0, 255).c_str());
  }

  ErrorCode clear_vpn_log() override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    o.erase_kind(kVpnLog);
    return ERR_SUCCESS;
  }

  void get_active_ike_peers(CollectionOf_ActiveIKEPeers*) override { throw_not_served("SWR::Ctl::get_active_ike_peers"); }

  // Every enabled tunnel is up; its byte counters count from the last reset or restart.
  void get_active_ipsec_tunnels(CollectionOf_ActiveIPSecTunnels* r) override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // The enabled tunnels are gathered first so that the reply's array gets its exact size;
    // disabled ones take no place and no sequence number.
    std::vector<std::string> up;
    for (auto& [tag, blob] : o.list(kIpsec)) {
      Sim_Owned<IPSecTunnel> t(xdr_IPSecTunnel);
      sim_xdr_decode(xdr_IPSecTunnel, blob, &t.v);
      if (t.v.enabled) up.push_back(blob);
    }
    r->active_ipsec_tunnels.val = sim_alloc_array<ActiveIPSecTunnel>(up.size());
    r->active_ipsec_tunnels.len = std::uint32_t(up.size());
    for (std::size_t k = 0; k < up.size(); ++k) {
      Sim_Owned<IPSecTunnel> t(xdr_IPSecTunnel);
      sim_xdr_decode(xdr_IPSecTunnel, up[k], &t.v);
      ActiveIPSecTunnel& a = r->active_ipsec_tunnels.val[k];
      std::string c;
      // Only the presence of a "counters" record matters, not its value: it means the tunnel's
      // counters were reset, and both byte counts are then 0. Otherwise the tunnel shows the
      // amounts given to set_vpn_traffic, or 4096 and 2048 if none were.
      bool reset = o.get("counters", str(t.v.tag), &c);
      a.seq_number = std::uint32_t(k + 1);
      a.phase2_src = XRPC_Strdup(str(t.v.local_address).c_str());
      a.phase2_dst = XRPC_Strdup(str(t.v.remote_address).c_str());
      // The gateway's ends; the encapsulation as the kernel numbers it (AH 2, ESP 3).
      Sim_Owned<IKEPeer> peer(xdr_IKEPeer);
      // The tunnel stores its peer by tag, and the peer may have been deleted since. The tunnel is
      // then still listed, with empty phase 1 addresses.
      const bool known = o.get_record(kIke, str(t.v.ike_peer_tag), xdr_IKEPeer, &peer.v);
      a.phase1_src = XRPC_Strdup(known ? str(peer.v.local_wan_address).c_str() : "");
      a.phase1_dst = XRPC_Strdup(known ? str(peer.v.remote_wan_address).c_str() : "");
      a.encapsulation = t.v.encapsulation == E_AH || t.v.encapsulation == E_AH_OLD ? 2 : 3;
      a.mode = 2;
      a.state = 1;
      a.bytes_in = reset ? 0 : kv_u32(o, "vpn_bytes_in", 4096);
      a.bytes_out = reset ? 0 : kv_u32(o, "vpn_bytes_out", 2048);
    }
    r->error_code = ERR_SUCCESS;
    r->more_info = false;
  }

  ErrorCode reset_active_ipsec_tunnels_counters() override {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    o.transaction([&] {
      for (auto& [tag, blob] : o.list(kIpsec)) {
        (void)blob;
        o.put("counters", tag, "0");
      }
    });
    return ERR_SUCCESS;
  }

  xrpc_uint32_t DebugSet(a_debug_set*) override { throw_not_served("SWR::Ctl::DebugSet"); }
  ErrorCode Set_IP_Defaults(IpDefaults*) override { throw_not_served("SWR::Ctl::Set_IP_Defaults"); }

 private:
  static Sim_Objects& objs() { return swr_store()->objects(); }
  static void journal(const char* call) { swr_store()->note_call(call); }

  template <class F>
  static ErrorCode change_if(const char* ifname, F&& f) {
    // Reads, edits and writes one interface under a single hold of the lock, so two clients cannot
    // overwrite each other's change. `f` must not lock the store again. Only the stored name is
    // accepted here, not the display name that Get_If_Info understands.
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    Sim_Owned<IfInfo> i(xdr_IfInfo);
    if (!o.get_record(kIf, str(ifname), xdr_IfInfo, &i.v)) return ERR_NO_IF;
    ErrorCode c = f(i.v);
    if (c == ERR_SUCCESS) o.put_record(kIf, str(ifname), xdr_IfInfo, &i.v);
    return c;
  }

  template <class F>
  static ErrorCode change_ppp(const char* ifname, F&& f) {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::string v;
    if (!o.get(kIf, str(ifname), &v)) return ERR_NO_IF;
    Sim_Owned<PPPInfo> p(xdr_PPPInfo);
    if (!o.get_record(kPpp, str(ifname), xdr_PPPInfo, &p.v)) return ERR_NOT_PPP;
    ErrorCode c = f(p.v);
    if (c == ERR_SUCCESS) o.put_record(kPpp, str(ifname), xdr_PPPInfo, &p.v);
    return c;
  }

  // `borrows`: f may point the record's filters at the caller's (not to be freed here).
  template <class F>
  static ErrorCode change_fw_if(const char* ifname, F&& f, bool borrows) {
    // Like change_if, but a missing record is replaced by empty settings, since an interface
    // without a firewall entry is normal. The two names are allocated because set_text and the
    // record's clean-up expect to own them.
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    std::string v;
    if (!o.get(kIf, str(ifname), &v)) return ERR_NO_IF;
    Sim_Owned<FwIfInfo> fi(xdr_FwIfInfo);
    if (!o.get_record(kFwIf, str(ifname), xdr_FwIfInfo, &fi.v)) {
      fi.v.dst_nat = XRPC_Strdup("");
      fi.v.src_nat = XRPC_Strdup("");
    }
    auto old_filters = fi.v.filters;
    ErrorCode c = f(o, fi.v);
    if (c == ERR_SUCCESS) o.put_record(kFwIf, str(ifname), xdr_FwIfInfo, &fi.v);
    // After a successful borrow the record points at the caller's filters while the stored ones
    // remain in old_filters. The old ones are freed through a temporary record, and the record's
    // own pointer is cleared so that `fi` does not free the request's memory. If `f` refused, the
    // pointers are equal and `fi` frees its filters as usual.
    if (borrows && fi.v.filters.val != old_filters.val) {
      // Free what was stored before; the caller's filters are not ours.
      FwIfInfo old{};
      old.filters = {old_filters.len, old_filters.val};
      fi.v.filters = {0, nullptr};
      XDR_Free_Safe(&old, xdr_FwIfInfo);
    }
    return c;
  }

  static ErrorCode config_nat(a_config_if_nat* a, FwTableType type) {
    return change_fw_if(a->ifname, [&](Sim_Objects& o, FwIfInfo& f) {
      std::string table = str(a->nat_table);
      // An empty name detaches NAT from the interface. A name must belong to a table of the
      // matching type, so a filter table cannot be attached here.
      if (!table.empty() && !fw_table_exists(o, type, table)) return ERR_NO_FW_TABLE;
      if (type == FT_SRC_NAT)
        set_text(&f.src_nat, table);
      else
        set_text(&f.dst_nat, table);
      return ERR_SUCCESS;
    }, false);
  }

  static ErrorCode change_networks(a_networks_list* a, bool add) {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    // Only the manual lists are changed by hand.
    if (a->type != NetworksListBlackManual && a->type != NetworksListWhiteManual) return ERR_LIST_INVALID_LIST;
    std::string kind = net_kind(a->type);
    for (std::uint32_t k = 0; k < a->list.list.len; ++k) {
      const NetworksListItem& x = a->list.list.val[k];
      std::string v;
      // A prefix length of 0 names a single host.
      if (x.nml > 32 || x.address == 0 || (x.nml != 0 && (x.address & ~mask_of(x.nml)) != 0)) return ERR_LIST_INVALID_LIST;
      // Removal requires every listed network to be present, and this is settled before the
      // transaction starts, so a list with one unknown entry removes nothing. The length is part
      // of the name: a host stored with length 0 is not found with length 32. Adding an entry that
      // exists replaces it.
      if (!add && !o.get(kind, addr_name(x.address, x.nml), &v)) return ERR_LIST_INVALID_LIST;
    }
    o.transaction([&] {
      for (std::uint32_t k = 0; k < a->list.list.len; ++k) {
        NetworksListItem x = a->list.list.val[k];
        if (add)
          o.put_record(kind, addr_name(x.address, x.nml), xdr_NetworksListItem, &x);
        else
          o.erase(kind, addr_name(x.address, x.nml));
      }
    });
    return ERR_SUCCESS;
  }

  static bool vpn_enabled(Sim_Objects& o) { return kv(o, "vpn_enabled", "1") == "1"; }

  static ErrorCode delete_tagged(const char* kind, const char* tag, ErrorCode missing, const char* what) {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!vpn_enabled(o)) return ERR_VPN_DISABLED;
    ErrorCode c = ERR_SUCCESS;
    // The erase and its log line go together, and the line is written only if something was
    // erased. Other objects that name the deleted tag are not changed.
    o.transaction([&] {
      if (!o.erase(kind, str(tag)))
        c = missing;
      else
        add_log(o, std::string(what) + " " + str(tag) + " deleted");
    });
    return c;
  }

  // The name an update is stored under: an empty old tag means the name did not change.
  static const char* known_tag(const char* tag, const char* old_tag) { return str(old_tag).empty() ? tag : old_tag; }

  // The checks common to a new object and an update: the tag, the old tag and a clash.
  static ErrorCode check_tags(Sim_Objects& o, const char* kind, const char* tag, const char* old_tag, bool update,
                              ErrorCode missing, ErrorCode duplicate) {
    // An unusable tag gets the same code as an object that does not exist. For an update the
    // object must be found under its old name, and a new name must be free: renaming "a" to "b"
    // fails with `missing` if there is no "a" and with `duplicate` if there is a "b". Keeping the
    // name is not a clash.
    if (!tag_ok(tag)) return missing;
    std::string v;
    if (update) {
      old_tag = known_tag(tag, old_tag);
      if (!o.get(kind, str(old_tag), &v)) return missing;
      if (str(tag) != str(old_tag) && o.get(kind, str(tag), &v)) return duplicate;
    } else if (o.get(kind, str(tag), &v)) {
      return duplicate;
    }
    return ERR_SUCCESS;
  }

  // A phase 1 or phase 2 proposal: checked by its tags only.
  template <class P>
  static ErrorCode put_proposal(P* p, bool update, const char* kind, xdrproc_t proc, ErrorCode missing,
                                ErrorCode duplicate, const char* what) {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!vpn_enabled(o)) return ERR_VPN_DISABLED;
    ErrorCode c = check_tags(o, kind, p->tag, p->old_tag, update, missing, duplicate);
    if (c != ERR_SUCCESS) return c;
    o.transaction([&] {
      // For an update the old name is passed so that a renamed proposal leaves no copy behind. For
      // a new one null is passed, and an old tag sent by mistake has no effect.
      store_tagged(o, kind, p, proc, update ? known_tag(p->tag, p->old_tag) : nullptr);
      add_log(o, std::string(what) + " " + str(p->tag) + (update ? " updated" : " configured"));
    });
    return ERR_SUCCESS;
  }
  static ErrorCode put_p1(Phase1Proposal* p, bool update) {
    return put_proposal(p, update, kP1, xdr_Phase1Proposal, ERR_P1PROPOSAL_NOT_FOUND, ERR_DUPLICATE_P1PROPOSAL_TAG,
                        "phase 1 proposal");
  }
  static ErrorCode put_p2(Phase2Proposal* p, bool update) {
    return put_proposal(p, update, kP2, xdr_Phase2Proposal, ERR_P2PROPOSAL_NOT_FOUND, ERR_DUPLICATE_P2PROPOSAL_TAG,
                        "phase 2 proposal");
  }

  // The log names the peer and its addresses, never its pre-shared key.
  static ErrorCode put_ike_peer(IKEPeer* p, bool update) {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!vpn_enabled(o)) return ERR_VPN_DISABLED;
    ErrorCode c = check_tags(o, kIke, p->tag, p->old_tag, update, ERR_IKE_PEER_NOT_FOUND, ERR_DUPLICATE_IKE_PEER_TAG);
    if (c != ERR_SUCCESS) return c;
    if (!wan_ok(p->local_wan_address_type, p->local_wan_address)) return ERR_BAD_P1_LOCAL_WAN_ADDRESS;
    if (!wan_ok(p->remote_wan_address_type, p->remote_wan_address)) return ERR_BAD_P1_REMOTE_WAN_ADDRESS;
    // At least one end must be a fixed IPv4 address, and main mode needs both. An aggressive-mode
    // peer may have a name at one end. Any mode other than these two is refused.
    bool l4 = p->local_wan_address_type == AT_IPv4, r4 = p->remote_wan_address_type == AT_IPv4;
    if (!l4 && !r4) return ERR_CONFIG_IKE_PEER_NONE_ARE_IPv4;
    if (p->p1_mode == P1M_MAIN && !(l4 && r4)) return ERR_CONFIG_IKE_PEER_MAIN_MODE_BOTH_MUST_BE_IPv4;
    if (p->p1_mode != P1M_MAIN && p->p1_mode != P1M_AGGRESSIVE) return ERR_CONFIG_IKE_PEER_MAIN_MODE_BOTH_MUST_BE_IPv4;
    if (p->p1proposal_names.len == 0) return ERR_NO_P1PROPOSAL_CONFIGURED;
    // Each named proposal must exist already, so a client has to create phase 1 proposals before
    // the peer that uses them, and the peer before its tunnels.
    for (std::uint32_t k = 0; k < p->p1proposal_names.len; ++k)
      if (!has(o, kP1, p->p1proposal_names.val[k].tag)) return ERR_P1PROPOSAL_NOT_FOUND;
    o.transaction([&] {
      store_tagged(o, kIke, p, xdr_IKEPeer, update ? known_tag(p->tag, p->old_tag) : nullptr);
      add_log(o, "IKE peer " + str(p->tag) + " " + str(p->local_wan_address) + " - " + str(p->remote_wan_address) +
                     (update ? " updated" : " configured"));
    });
    return ERR_SUCCESS;
  }

  static ErrorCode put_tunnel(IPSecTunnel* t, bool update) {
    Sim_Objects& o = objs();
    std::lock_guard<std::mutex> g(o.lock());
    if (!vpn_enabled(o)) return ERR_VPN_DISABLED;
    ErrorCode c =
        check_tags(o, kIpsec, t->tag, t->old_tag, update, ERR_IPSEC_TUNNEL_NOT_FOUND, ERR_DUPLICATE_IPSEC_TUNNEL_TAG);
    if (c != ERR_SUCCESS) return c;
    if (!id_ok(t->local_address_type, t->local_address)) return ERR_BAD_P2_LOCAL_IP_ADDR_MASK;
    if (!id_ok(t->remote_address_type, t->remote_address)) return ERR_BAD_P2_REMOTE_IP_ADDR_MASK;
    // The tunnel's references are checked after its own addresses: the peer first, then the phase
    // 2 proposals, of which there must be at least one. Nothing is written until all have been
    // found.
    if (!has(o, kIke, t->ike_peer_tag)) return ERR_IKE_PEER_NOT_FOUND;
    if (t->p2proposal_names.len == 0) return ERR_NO_P2PROPOSAL_CONFIGURED;
    for (std::uint32_t k = 0; k < t->p2proposal_names.len; ++k)
      if (!has(o, kP2, t->p2proposal_names.val[k].tag)) return ERR_P2PROPOSAL_NOT_FOUND;
    o.transaction([&] {
      store_tagged(o, kIpsec, t, xdr_IPSecTunnel, update ? known_tag(t->tag, t->old_tag) : nullptr);
      add_log(o, "IPsec tunnel " + str(t->tag) + (update ? " updated" : " configured"));
    });
    return ERR_SUCCESS;
  }
 private:
  // The object's address is unique among living servants and needs no counter. It may be used
  // again after this servant is gone, so the destructor has to clear whatever was stored under it.
  std::string owner_tag() const { return std::to_string(reinterpret_cast<std::uintptr_t>(this)); }
  // A connection the trial's rules shut out: its calls fail as a broken connection would.
  void svcprt_check_cut(const char* where) const {
    if (cut_) throw XRPC_Communication_Error(where);
  }
  // Says that this connection started a trial and has not committed it. It spares the destructor a
  // look at the store in the usual case, but the store decides whether the trial still exists.
  bool owns_trial_ = false;
  bool holds_spm_ = false;
  // Set when a trial starts while the "svcprt_cuts_caller" setting is on. It is not cleared by a
  // revert, only by the next trial this connection manages to start.
  bool cut_ = false;
};

// Gives every connection a servant of its own, which the ownership of trials and policy-file holds
// depends on. The object is handed to the caller of the factory.
XRPC_Interface* make_ctl(XRPC_Server_Context*) { return new Ctl_Servant; }

}  // namespace

Sim_Swr::Sim_Swr(const std::string& path, Sim_Model* model)
    : model_(model), objects_(std::make_unique<Sim_Objects>(path, "swr_objects")) {
  // A store without interfaces is taken as new. An existing one is kept as it is, so configuration
  // survives a restart. Registration comes last because calls can reach the router from that
  // moment, and by then it is seeded and old holds are gone.
  if (objects_->list(kIf).empty()) seed();
  // No connection outlives the system: holds of policy files from an earlier run are gone.
  objects_->erase_kind(kSpmLock);
  swr_registry().add(model_, this);
}

// Leaves the registry before the members are destroyed, so a lookup no longer finds a router whose
// store is going away. Servants destroyed later find none and return quietly.
Sim_Swr::~Sim_Swr() { swr_registry().remove(model_, this); }

// Two Ethernet ports (the second with power control, bridging and a choice of address mode), a
// PPP serial line, the loopback, a VLAN on the first port and a PPPoE link; the first port has
// the system's address and the default route.
void Sim_Swr::seed() {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  // One transaction covers the whole seed. If it were interrupted halfway with interfaces already
  // stored, the next start would take the store as complete and never add the rest.
  o.transaction([&] {
    // New policy records are numbered above those of the seeded policy.
    set_kv(o, "spm_rec_id", "100");
    // Speeds in units of 100 bit/s: 10, 100 and 1000 Mbit/s.
    std::uint32_t speeds[] = {100000, 1000000, 10000000};
    a_if_mode_cap modes[] = {{100000, false}, {100000, true}, {1000000, false}, {1000000, true}, {10000000, true}};
    struct Seed {
      const char* name;
      const char* display;
      IfType type;
      bool eth;
      bool bridge;
      bool power;
      std::uint16_t idx;
    } seeds[] = {// The router lists interfaces of a kind together, PPPoE with the Ethernet ports.
                 {"eth0", "Ethernet 1", IFT_ETHERNET, true, false, false, 1},
                 {"eth1", "Ethernet 2", IFT_ETHERNET, true, true, true, 2},
                 {"pppoe0", "PPPoE 1", IFT_PPPoE, false, false, false, 3},
                 {"ppp0", "Serial 1", IFT_SERIAL, false, false, false, 4},
                 {"lo", "Loopback", IFT_LOOPBACK, false, false, false, 5},
                 {"eth0.10", "VLAN 10", IFT_VLAN, false, false, false, 6}};
    for (const Seed& s : seeds) {
      IfInfo i{};
      // The records below borrow string literals and local arrays. That works because they are
      // only encoded and never freed; neither set_text nor Sim_Owned may be used on them.
      i.ifname = const_cast<char*>(s.name);
      i.display_name = const_cast<char*>(s.display);
      i.phytype = const_cast<char*>(s.eth ? "10/100/1000BASE-T" : "");
      i.descr = const_cast<char*>("");
      i.type = s.type;
      if (s.eth) {
        i.sel_speeds = {3, speeds};
        i.sel_modes = {5, modes};
        i.speed_auto_cap = i.duplex_sel_cap = i.duplex_auto_cap = true;
        i.speed = 10000000;
        i.duplex = 1;
        i.speed_auto = i.duplex_auto = i.autonegotiation = true;
        i.addr_mode = IFADMODE_STATIC;
        i.editable_bm = IF_DUPLEX_EDITABLE | IF_DESCRIPTION_EDITABLE | IF_MTU_EDITABLE | IF_SPEED_EDITABLE |
                        IF_STATE_EDITABLE | IF_RESETABLE | IF_ROUTING_MODE_EDITABLE | IF_MODE_EDITABLE |
                        (s.bridge ? IF_BRIDGING_EDITABLE : 0) | (s.power ? IF_POWER_EDITABLE : 0) |
                        (s.idx == 1 ? IF_DOT1P_MODE_EDITABLE : 0);  // the RTP class of service on the first port
        // The second port may take its address statically, by DHCP or over PPPoE.
        i.can_switch_modes = s.bridge;
        i.mac[0] = 0x02;
        i.mac[5] = std::uint8_t(s.idx);
      }
      i.can_bridge = s.bridge;
      i.pwr_control_cap = s.power;
      i.pwr_state = s.power ? IFPS_NORMAL : IFPS_NONE;
      i.can_broadcast = s.eth;
      i.can_ip_route = true;
      i.ip_routing = true;
      // The general values come first and the lines below adjust them by type, so their order
      // matters. The PPPoE link ends with 1492, the usual 1500 less the 8 bytes PPPoE needs, and
      // the loopback keeps 16436.
      i.max_mtu = s.type == IFT_LOOPBACK ? 16436 : 1500;
      i.mtu = i.max_mtu;
      i.line_proto = s.type == IFT_SERIAL || s.type == IFT_PPPoE ? IFLP_PPP : IFLP_NONE;
      if (s.type == IFT_VLAN) i.editable_bm = IF_DESCRIPTION_EDITABLE | IF_MTU_EDITABLE | IF_STATE_EDITABLE;
      if (s.type == IFT_PPPoE) i.max_mtu = i.mtu = 1492;
      if (s.type == IFT_SERIAL || s.type == IFT_PPPoE) {
        i.keepalive = 10;
        i.editable_bm = IF_DESCRIPTION_EDITABLE | IF_KEEPALIVE_EDITABLE | IF_MTU_EDITABLE | IF_STATE_EDITABLE;
      }
      // The serial line starts down and comes up through set_serial_link or Enable_If. The
      // loopback has its own state and the others start up.
      i.state = s.type == IFT_LOOPBACK ? IFS_LOOPBACK : s.type == IFT_SERIAL ? IFS_DOWN : IFS_UP;
      i.idx = s.idx;
      o.put_record(kIf, s.name, xdr_IfInfo, &i);
    }
    PPPInfo p{};
    p.retry_timer = 30;
    p.max_retries = 5;
    p.user = const_cast<char*>("");
    p.pass = const_cast<char*>("");
    p.vjc_max_sid = 15;
    o.put_record(kPpp, "ppp0", xdr_PPPInfo, &p);
    o.put_record(kPpp, "pppoe0", xdr_PPPInfo, &p);
    // The port that can switch to PPPoE keeps its PPPoE settings in every mode.
    o.put_record(kPpp, "eth1", xdr_PPPInfo, &p);

    // The model's real address is kept as the alternative address of eth0, while the address shown
    // to clients is the fixed 192.168.1.10. Tests can thus rely on the same network wherever the
    // simulation runs.
    std::uint32_t own = model_->address();
    IfIpAddress eth0{};
    eth0.addr = 0xC0A8010Au;  // 192.168.1.10/24
    eth0.nml = 24;
    eth0.alt_addr = own;
    eth0.editable = true;
    o.put_record(addr_kind("eth0"), addr_name(eth0.addr, eth0.nml), xdr_IfIpAddress, &eth0);
    IfIpAddress lo{};
    lo.addr = 0x7F000001u;
    lo.nml = 8;
    o.put_record(addr_kind("lo"), addr_name(lo.addr, lo.nml), xdr_IfIpAddress, &lo);

    // The prefix and length stay 0, which makes this the default route. Its next hop lies in the
    // network of eth0 above, the relation IP_Route demands of routes added later.
    IpRouteInfo def{};
    def.next_hop = 0xC0A80101u;  // 192.168.1.1
    def.state = IPRS_BEST;
    def.ifname = const_cast<char*>("eth0");
    def.source = IPR_STATIC;
    def.editable = true;
    o.put_record(kRoute, route_name(def), xdr_IpRouteInfo, &def);

    a_config_fw_rules in{};
    in.type = FT_FILTER;
    in.name = const_cast<char*>("input");
    o.put_record(kFwTable, table_name(FT_FILTER, "input"), xdr_a_config_fw_rules, &in);

    // Service protection: the two Ethernet ports open to any source; SSH denied on the second.
    t_svcprt_svc open0[] = {{10, SVCPRT_STATE_ALLOW}, {11, SVCPRT_STATE_ALLOW}, {12, SVCPRT_STATE_DROP},
                            {13, SVCPRT_STATE_ALLOW}, {14, SVCPRT_STATE_ALLOW}};
    // Both lists have five entries, the count given in svc_list below. CDR has no entry because
    // only some systems offer it.
    t_svcprt_svc open1[] = {{10, SVCPRT_STATE_ALLOW}, {11, SVCPRT_STATE_DROP}, {12, SVCPRT_STATE_DROP},
                            {13, SVCPRT_STATE_ALLOW}, {14, SVCPRT_STATE_DROP}};
    t_svcprt_int_list rules[2] = {};
    const char* const ifs[] = {"eth0", "eth1"};
    for (int k = 0; k < 2; ++k) {
      rules[k].if_name = const_cast<char*>(ifs[k]);
      rules[k].dst_addr = const_cast<char*>("");
      rules[k].src_network_name = const_cast<char*>("any");
      rules[k].src_network = const_cast<char*>("0.0.0.0");
      rules[k].src_netmask = const_cast<char*>("0.0.0.0");
      rules[k].svc_list = {5, k == 0 ? open0 : open1};
    }
    t_svcprt_subnet any_subnet{const_cast<char*>("0.0.0.0/0")};
    // The network named "any" has to be part of the same data, because the rules refer to it by
    // name and Set_Svc_Prt_Data would refuse the data if a client sent it back without it.
    t_svcprt_net any{const_cast<char*>("any"), {1, &any_subnet}};
    t_svcprt_data_list data{};
    data.err = SVCPRT_OK;
    data.int_list = {2, rules};
    data.net_list = {1, &any};
    o.put_record(kKv, "svcprt_data", xdr_t_svcprt_data_list, &data);
  });
}

void Sim_Swr::add_ban(std::uint32_t ip, FailIssue issue, std::int32_t banned) {
  std::lock_guard<std::mutex> g(objects_->lock());
  BansListItem b{};
  b.issue = issue;
  b.ip = ip;
  b.proto = 17;
  b.port = 5060;
  b.banned = banned;
  // Filed under the address, so a second ban of the same address replaces the first. Amnesty looks
  // it up by the same text.
  objects_->put_record(kBan, dotted(ip), xdr_BansListItem, &b);
}

void Sim_Swr::set_serial_link(std::uint16_t idx, IfState state, std::uint32_t speed, std::uint32_t duplex,
                              std::uint16_t load) {
  std::lock_guard<std::mutex> g(objects_->lock());
  Sim_Owned<IfInfo> i(xdr_IfInfo);
  // Does nothing if the store has no ppp0. The five values are written together, so a client never
  // sees a new state with an old speed.
  if (!objects_->get_record(kIf, "ppp0", xdr_IfInfo, &i.v)) return;
  i.v.idx = idx;
  i.v.state = state;
  i.v.speed = speed;
  i.v.duplex = duplex;
  i.v.load = load;
  objects_->put_record(kIf, "ppp0", xdr_IfInfo, &i.v);
}

void Sim_Swr::set_service_protection_busy(bool busy) {
  std::lock_guard<std::mutex> g(objects_->lock());
  set_kv(*objects_, "svcprt_busy", busy ? "1" : "0");
}

void Sim_Swr::set_service_protection_trial_timeout(std::uint32_t ms) {
  // Read when a trial starts, to work out its deadline.
  std::lock_guard<std::mutex> g(objects_->lock());
  set_kv(*objects_, "svcprt_trial_timeout_ms", std::to_string(ms));
}

void Sim_Swr::set_service_protection_cuts_caller(bool cuts) {
  std::lock_guard<std::mutex> g(objects_->lock());
  set_kv(*objects_, "svcprt_cuts_caller", cuts ? "1" : "0");
}

std::uint32_t Sim_Swr::service_protection_reverts() {
  std::lock_guard<std::mutex> g(objects_->lock());
  // A trial whose time has run out is reverted now if nobody has looked at it since, so the count
  // includes it.
  svcprt_expire(*objects_);
  return kv_u32(*objects_, "svcprt_reverts", 0);
}

bool Sim_Swr::set_interface_bridging(const std::string& name, bool bridging) {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  // Accepts the display name as well as the stored name. Existing addresses stay on the interface
  // while it bridges. Returns false, changing nothing, for an unknown interface.
  const std::string key = sim_swr_if_key(o, name);
  Sim_Owned<IfInfo> i(xdr_IfInfo);
  if (!o.get_record(kIf, key, xdr_IfInfo, &i.v)) return false;
  i.v.bridging = bridging;
  i.v.ip_routing = !bridging;
  o.put_record(kIf, key, xdr_IfInfo, &i.v);
  return true;
}

void Sim_Swr::set_vpn_traffic(std::uint32_t bytesIn, std::uint32_t bytesOut) {
  std::lock_guard<std::mutex> g(objects_->lock());
  set_kv(*objects_, "vpn_bytes_in", std::to_string(bytesIn));
  set_kv(*objects_, "vpn_bytes_out", std::to_string(bytesOut));
}

void Sim_Swr::set_vpn_enabled(bool enabled) {
  // While disabled, the calls that create, update or delete VPN objects and the restart answer
  // ERR_VPN_DISABLED; reading the objects still works. With nothing stored the VPN counts as
  // enabled.
  std::lock_guard<std::mutex> g(objects_->lock());
  set_kv(*objects_, "vpn_enabled", enabled ? "1" : "0");
}

// Ids are handed out from a block reserved in the state file, as a database sequence caches
// them: one write per block, and ids of a block cut short by a restart are never reused.
std::int32_t Sim_Swr::new_spm_rec_id() {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  // Zero means no block has been taken since this object was created. With the seeded value 100,
  // the first call reserves 101 to 356 and stores 356. After a restart the next block begins at
  // 357, even if only 101 was handed out. The end of the block is stored before its first id is
  // returned, so an id cannot be given twice.
  if (spm_next_id_ == 0 || spm_next_id_ > spm_block_end_) {
    const std::uint32_t reserved = kv_u32(o, "spm_rec_id", 0);
    spm_next_id_ = reserved + 1;
    spm_block_end_ = reserved + 256;
    set_kv(o, "spm_rec_id", std::to_string(spm_block_end_));
  }
  return std::int32_t(spm_next_id_++);
}

void Sim_Swr::spm_hold(std::uint32_t file, const std::string& login, bool write) {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  SpmHolder h;
  // The prefix keeps these holds apart from those of connections, whose owner tags are plain
  // numbers. The hold is placed without checking for other holders, so a test can set up any
  // situation, and it lasts until spm_release or a new start of the router.
  h.owner = "control:" + login;
  h.write = write;
  h.rid = kv_u32(o, "spm_lock_rid", 0) + 1;
  h.phase = spmfopiBegin;
  h.login = login;
  o.transaction([&] {
    set_kv(o, "spm_lock_rid", std::to_string(h.rid));
    spmlock_put(o, file, h);
  });
}

void Sim_Swr::spm_release(const std::string& login) {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  spmlock_release_owner(o, "control:" + login);
}

std::vector<std::string> Sim_Swr::spm_holders(std::uint32_t file) {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  std::vector<std::string> out;
  for (const SpmHolder& h : spmlock_holders(o, file)) out.push_back(std::string(h.write ? "W:" : "R:") + h.login);
  return out;
}

std::uint32_t Sim_Swr::spm_file_version(std::uint32_t file) {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  return kv_u32(o, spmlock_key(file, "version").c_str(), 1);
}

void Sim_Swr::spm_recreate_file(std::uint32_t file) {
  Sim_Objects& o = *objects_;
  std::lock_guard<std::mutex> g(o.lock());
  // Taking the old date plus one, not the current time, makes the date differ even if the file is
  // recreated within the same second. The version returns to 1, so clients need the date to notice
  // that it is another file.
  const std::int32_t d = spmlock_file_date(o, file) + 1;
  o.transaction([&] {
    set_kv(o, spmlock_key(file, "date").c_str(), std::to_string(d));
    set_kv(o, spmlock_key(file, "version").c_str(), "1");
  });
}

void Sim_Swr::set_spm_mode(std::int32_t mode) {
  std::lock_guard<std::mutex> g(objects_->lock());
  // The mode is stored as an unsigned number because kv_u32 reads it back that way. A mode of -1
  // is stored as 4294967295 and SPM_SPMModeId turns it into -1 again.
  set_kv(*objects_, "spm_mode", std::to_string(std::uint32_t(mode)));
}

bool Sim_Swr::service_protection_trial() {
  std::lock_guard<std::mutex> g(objects_->lock());
  // Without this, a trial that ran out unnoticed would be reported as still running.
  svcprt_expire(*objects_);
  return kv(*objects_, "svcprt_trial", "0") == "1";
}

std::uint32_t Sim_Swr::saves() {
  std::lock_guard<std::mutex> g(objects_->lock());
  return kv_u32(*objects_, "saves", 0);
}

std::vector<std::string> Sim_Swr::calls() {
  // The journal has a lock of its own, separate from the store's, so noting or reading calls never
  // waits for store work. The list is returned as a copy, since calls may be added at any time,
  // and it is kept in memory only.
  std::lock_guard<std::mutex> g(calls_lock_);
  return calls_;
}

void Sim_Swr::clear_calls() {
  std::lock_guard<std::mutex> g(calls_lock_);
  calls_.clear();
}

void Sim_Swr::note_call(const char* call) {
  std::lock_guard<std::mutex> g(calls_lock_);
  calls_.emplace_back(call);
}

std::string Sim_Swr::vpn_log() {
  std::lock_guard<std::mutex> g(objects_->lock());
  std::string out;
  for (auto& [k, v] : objects_->list(kVpnLog)) {
    (void)k;
    // Gives the full lines, while get_vpn_log cuts each one to 255 characters for the wire.
    out += v + "\n";
  }
  return out;
}

SWR::SWR_Module_factories sim_swr_factories() {
  // Starts from the module's default factories and replaces just the one for Ctl, so the module's
  // other interfaces keep their default behaviour.
  SWR::SWR_Module_factories f = SWR::SWR_Module_default_factories();
  f.Ctl = make_ctl;
  return f;
}
