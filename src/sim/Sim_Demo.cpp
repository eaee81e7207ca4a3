/*
 * Fills a new simulated system with a demonstration office, built from the constant tables below.
 * Small builders turn table entries into configuration sections or into XDR-encoded rows, and the
 * rows go through one Writer that stops adding after the first refusal. sim_seed_demo runs them in
 * dependency order: the configuration first, then profiles, users and devices, then the groups and
 * agents that need their ids, and the files last. The marker in the system's state is written only
 * when all of it succeeded. The expected totals are computed from the same tables, so they follow
 * any edit of them.
 */
#include "sim/Sim_Demo.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "IPC_DBMgr.h"
#include "IPC_IpDefaults.h"
#include "KDB_Acd.h"
#include "KDB_CallRouting.h"
#include "KDB_ConfServerSettings.h"
#include "sim/Sim_Config_Seed_Build.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_SysMgmt.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"

namespace {

using Kind = Sim_DataManager::Kind;
using Row = Sim_DataManager::Row;
using namespace sim_seed;

constexpr const char* kSession = "velmsim-demo";
// Once this key is in the system's state, sim_seed_demo returns at once.
constexpr const char* kMarker = "demo_seeded";
// The auto-attendant projects' area of the file manager (the administrator's own projects).
constexpr int kAutoAttendantArea = 5;

// ---- the data manager's records ----------------------------------------------------------------

struct Person {
  const char* first;
  const char* last;
  // -1 stands for the system's default user profile, which is not in that table.
  int profile;  // index into kUserProfiles
  int phone;    // index into kDeviceProfiles
};

// Person::profile and Group::members refer to these by position, so a new name belongs at the end.
const char* const kUserProfiles[] = {"Sales", "Support", "Management"};
struct PhoneModel {
  const char* profile;
  const char* type;  // a device type the TarnM plug-in serves
  int lines;
};
// The order matters twice: Person::phone is an index into this table, and sim_seed_demo takes
// entry 3 for the conference phones.
const PhoneModel kDeviceProfiles[] = {
    {"Desk phones", "TarnM Alder", 2},
    {"Executive phones", "TarnM Cherry", 6},
    {"Reception consoles", "TarnR Olive", 6},
    {"Conference phones", "TarnR Linden", 3},
};

// 0 Sales, 1 Support, 2 Management, -1 the default profile.
const Person kPeople[] = {
    {"Olivia", "Bennett", 2, 1},  {"Liam", "Carter", 2, 1},    {"Emma", "Foster", 0, 0},   {"Noah", "Hughes", 0, 0},
    {"Ava", "Jenkins", 0, 0},     {"Lucas", "Morales", 0, 0},  {"Mia", "Patel", 0, 0},     {"Ethan", "Reyes", 0, 0},
    {"Sophia", "Sullivan", 0, 0}, {"Mason", "Turner", 0, 0},   {"Isabella", "Wong", 1, 0}, {"Logan", "Alvarez", 1, 0},
    {"Amelia", "Brooks", 1, 0},   {"James", "Coleman", 1, 0},  {"Harper", "Diaz", 1, 0},   {"Benjamin", "Evans", 1, 0},
    {"Evelyn", "Fischer", 1, 0},  {"Elijah", "Grant", 1, 0},   {"Abigail", "Hayes", -1, 0}, {"Henry", "Ingram", -1, 0},
    {"Emily", "Keller", -1, 0},   {"Jack", "Lawson", -1, 0},   {"Ella", "Mendez", -1, 0},  {"Owen", "Nguyen", -1, 0},
    {"Grace", "Ortiz", -1, 0},    {"Samuel", "Price", -1, 0},  {"Chloe", "Quinn", -1, 0},  {"Daniel", "Ramsey", -1, 0},
    {"Lily", "Shah", -1, 0},      {"Matthew", "Tanaka", -1, 0}, {"Zoe", "Underwood", -1, 0}, {"David", "Vargas", -1, 0},
    {"Nora", "Walsh", 2, 1},      {"Leo", "Young", -1, 2},     {"Hannah", "Zimmer", -1, 2}, {"Caleb", "Abbott", 1, 0},
};
constexpr int kPeopleCount = int(sizeof kPeople / sizeof kPeople[0]);
// Person i gets extension 101 + i, so the 36 people have 101 to 136. That leaves 100 to the
// reception group and stays within the dial plan's 1XX entry.
constexpr int kFirstExtension = 101;
// Devices added after the people's phones and tied to no user.
constexpr int kConferencePhones = 2;

// One system service. Its type decides whether it also gets a call-group configuration
// (is_call_group), and "members" whether agents are added to it.
struct Group {
  const char* name;
  SystemServiceType type;
  const char* extension;
  int members;  // user profile whose users answer (-1: none)
  int fax_group = 0;  // the analog fax group whose faxes it takes (0: none)
};
// The seeded FXO interface's inbound fax group ("Fax lines").
constexpr int kFaxLinesGroup = 2;
// The extensions must agree with the patterns in kPlan, and reception's "100" is repeated in
// demo_dial_misc as the target of voice mail's "0".
const Group kGroups[] = {
    {"Reception", stOperator, "100", -1, kFaxLinesGroup},
    {"Sales", stACD, "600", 0},
    {"Support", stHuntGroup, "610", 1},
    {"MainMenu", stAA, "700", -1},
    {"Voice.Mail", stVM, "800", -1},
    {"Park.Server", stParkServer, "5", -1},
    {"Bind.Server", stBindServer, "85", -1},
};

struct Day {
  const char* name;
  int d1, m1, y1, d2, m2, y2;  // year 0: every year; end all 0: one day
};
// The day comes before the month: 4, 7 is the fourth of July. The winter break runs from 24 to 26
// December every year, while Thanksgiving is tied to 2026 and covers two days.
const Day kHolidays[] = {
    {"New Year's Day", 1, 1, 0, 0, 0, 0},
    {"Independence Day", 4, 7, 0, 0, 0, 0},
    {"Thanksgiving", 26, 11, 2026, 27, 11, 2026},
    {"Winter break", 24, 12, 0, 26, 12, 0},
};

// Each name serves as the project's folder, its file name and the form id inside the file, so it
// must suit all three.
const char* const kProjects[] = {"MainMenu", "AfterHours", "HolidayGreeting"};

// 192.0.2.10/24, its gateway 192.0.2.1 and the media (RTP) address 192.0.2.11 beside it.
constexpr std::uint32_t kMainAddress = 0xC000020Au;
constexpr std::uint32_t kDemoMainGateway = 0xC0000201u;
constexpr std::uint32_t kRtpAddress = 0xC000020Bu;

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Box 0 throughout. The builders pass -1 both as the id of a record that is yet to be added and
// for a reference to nothing.
DB_ID db_id(std::int32_t id) {
  DB_ID d;
  d.boxID = 0;
  d.dbID = id;
  return d;
}

template <class T>
std::string encoded(xdrproc_t proc, T& value) {
  // The result is a string of its own, so pointers a record borrows from literals or locals need
  // to live only until this returns.
  return sim_xdr_encode(proc, &value);
}

// Adds one record for the demonstration session; its new id, or the refusal.
struct Writer {
  // Keeps the first failure: while "error" is set, add does nothing and returns -1. That lets the
  // callers chain additions without testing each one, as long as they use no returned id outside
  // the Writer.
  Sim_DataManager& dm;
  std::string error;
  std::int32_t add(Kind kind, Row row, const char* what) {
    if (!error.empty()) return -1;
    Sim_DataManager::Op op{Sim_DataManager::kAdd, kind, std::move(row)};
    // Zero means accepted. The new id is read back from the operation's own row, because the
    // caller's row was moved into it.
    if (const std::int32_t code = dm.change(kSession, op); code != 0) {
      error = std::string("adding ") + what + " was refused (" + std::to_string(code) + ")";
      return -1;
    }
    return op.row.id;
  }
};

std::int32_t add_user_profile(Writer& w, const char* name) {
  UserProfile p;
  // Gives the remaining fields their starting values; the ones set below are what the
  // demonstration needs different.
  UserProfile_Construct(&p);
  p.Profile_ID = db_id(-1);
  // The cast only satisfies the record's type. The name still belongs to the table, so this record
  // must not be passed to an XDR free routine.
  p.info.Profile_Name = const_cast<char*>(name);
  p.info.Registers_Devices = true;
  p.info.Can_use_conf_system = true;
  Row r;
  r.key1 = name;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_UserProfile), p);
  return w.add(Sim_DataManager::kUserProfile, r, "a user profile");
}

std::int32_t add_device_profile(Writer& w, const PhoneModel& m) {
  SIPDevice_Profile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.Device_Profile_ID = db_id(-1);
  // Name and type are fixed arrays in this record; snprintf cuts a longer text to fit and keeps it
  // terminated.
  std::snprintf(p.Name, sizeof p.Name, "%s", m.profile);
  std::snprintf(p.Device_Type, sizeof p.Device_Type, "%s", m.type);
  p.NumberOfLines = m.lines;
  p.SendsSIPRegister = true;
  p.SupportsConferences = true;
  p.UnsolicitedMWI = true;
  p.DisplayType = ddtAlphanum;
  Row r;
  // The keys repeat name and type outside the encoded value, and must be kept equal to what is
  // inside it.
  r.key1 = m.profile;
  r.key2 = m.type;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_SIPDevice_Profile), p);
  return w.add(Sim_DataManager::kDeviceProfile, r, "a device profile");
}

// The default profile of each device type whose plug-in keeps one, as the plug-in makes it for
// this system, so Managed Devices finds nothing to create or refresh.
struct DefaultProfile {
  // The device type, stored as the row's second key; the first key comes out of the record itself.
  const char* type;
  const char* record;  // the stored record, XDR in hex
};
const DefaultProfile kDefaultProfiles[] = {
#include "sim/Sim_Demo_DefaultProfiles.inc"
};

// Reads two digits per byte: "0A1F" gives the bytes 0x0A and 0x1F. A single digit left at the end
// is dropped, and empty text gives an empty string.
std::string unhex(const char* hex) {
  std::string out;
  for (; hex[0] && hex[1]; hex += 2) out.push_back(char(std::stoi(std::string(hex, 2), nullptr, 16)));
  return out;
}

// The stored bytes go into the row unchanged. They are decoded only to learn the profile's name
// for the key, and the decoded copy is freed before the row is added.
std::int32_t add_default_profile(Writer& w, const DefaultProfile& d) {
  Row r;
  r.value = unhex(d.record);
  SIPDevice_Profile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_SIPDevice_Profile), r.value, &p);
  // Measured with a bound, since a name that fills the whole array has no terminator.
  r.key1 = std::string(p.Name, strnlen(p.Name, sizeof p.Name));
  r.key2 = d.type;
  XDR_Free_Safe(&p, reinterpret_cast<xdrproc_t>(&xdr_SIPDevice_Profile));
  return w.add(Sim_DataManager::kDeviceProfile, r, "a default device profile");
}

// The number n must differ for each device, because the MAC address made from it is also the
// unique id and the row's key. Device 0 gets 024F1D100000 and device 36 gets 024F1D100024.
// People's phones use 0 to 35 and the conference phones 36 and 37.
std::int32_t add_device(Writer& w, int n, std::int32_t profile) {
  Managed_Device d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.Device_ID = db_id(-1);
  d.Protocol = SIP;
  d.Device_Profile_ID = db_id(profile);
  d.Normal_Location_ID = db_id(-1);
  d.Enabled = true;
  // One address per phone, in the range the phones' plug-in accepts for its models.
  std::snprintf(d.MAC_Address, sizeof d.MAC_Address, "024F1D%06X", 0x100000 + n);
  std::snprintf(d.Unique_ID, sizeof d.Unique_ID, "%s", d.MAC_Address);
  Row r;
  r.key1 = d.Unique_ID;
  // The same profile id as in the encoded record; the second reference is -1, as is the location
  // there.
  r.ref1 = profile;
  r.ref2 = -1;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_Managed_Device), d);
  return w.add(Sim_DataManager::kDevice, r, "a device");
}

std::int32_t add_user(Writer& w, const Person& p, int extension, std::int32_t profile) {
  // These four strings are locals because the record only points at them; they must live until it
  // is encoded below. Extension 101 gives the inbound number +1555010101, and the login is first
  // and last name in lower case, joined by a dot.
  const std::string ext = std::to_string(extension);
  const std::string login = lower(std::string(p.first) + "." + p.last);
  const std::string mail = login + "@vedavo-demo.example";
  const std::string did = "+1555010" + ext;
  VelmUser u;
  VelmUser_Construct(&u);
  u.User_ID = db_id(-1);
  u.Unique_ID = const_cast<char*>(login.c_str());
  u.Login = const_cast<char*>(login.c_str());
  u.First_Name = const_cast<char*>(p.first);
  u.Last_Name = const_cast<char*>(p.last);
  u.Extension = const_cast<char*>(ext.c_str());
  u.e_mail = const_cast<char*>(mail.c_str());
  u.DID = const_cast<char*>(did.c_str());
  // The mail address serves here as well, so a change to its form changes both fields.
  u.MS_Exchange_ID = const_cast<char*>(mail.c_str());
  u.User_Profile_ID = db_id(profile);
  u.Admin_Profile_ID = db_id(-1);
  u.Paging_Profile_ID = db_id(-1);
  u.CallRecProfileID = db_id(-1);
  u.Default_Role = db_id(-1);
  Row r;
  // Key, second key and reference repeat the extension, the login and the profile of the encoded
  // user.
  r.key1 = ext;
  r.key2 = login;
  r.ref1 = profile;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_VelmUser), u);
  return w.add(Sim_DataManager::kUser, r, "a user");
}

std::int32_t add_group(Writer& w, const Group& g) {
  SystemService s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.Name = const_cast<char*>(g.name);
  s.ServiceType = g.type;
  s.Extension = const_cast<char*>(g.extension);
  s.ServiceID = db_id(-1);
  // Declared outside the condition because the service points at it when a fax group is set, and
  // the encoding further down still reads it. Without a fax group the zeroed pointer and length
  // stay, and the service carries no operator details.
  OperatorDetails op;
  std::memset(static_cast<void*>(&op), 0, sizeof op);
  if (g.fax_group) {
    op.RingTimeout = 15;
    op.VMTimeout = 30;
    op.Analog_Fax_Grp = std::int16_t(g.fax_group);
    op.VMExtension = const_cast<char*>("");
    op.VMDID = const_cast<char*>("");
    s._op.val = &op;
    s._op.len = 1;
  }
  Row r;
  r.key1 = g.name;
  r.key2 = g.extension;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_SystemService), s);
  return w.add(Sim_DataManager::kSystemService, r, "a call group");
}

// The voice-mail limits of a user profile (users: how many it has) or of a call group (profile -1).
std::int32_t add_vm_settings(Writer& w, const char* name, std::int32_t profile, int users) {
  // The sign of "profile" chooses the kind. From 0 up the limits belong to that user profile, with
  // 100 messages and no mirroring; -1 makes them a group's, with 200 messages and mirroring.
  VmSettings v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.boxSettingsId = db_id(-1);
  v.Name = const_cast<char*>(name);
  v.nUsers = users;
  v.isUserProfile = profile >= 0;
  v.userProfileID = db_id(profile);
  v.messageCountLimit = profile >= 0 ? 100 : 200;
  v.singleMessageTimeLimitSec = 180;
  v.totalDurationLimitSec = 3600;
  v.Fax_Limit = 50;
  v.Max_Pages_Per_Fax = 20;
  v.Max_Pages_Total = 500;
  v.MessageSaved_MaxAgeDays = 30;
  v.FaxSaved_MaxAgeDays = 90;
  v.Mirroring = profile < 0;
  Row r;
  // Only a user profile's limits get a reference and a key, for example "profile:7" for profile id
  // 7. A group's row has neither.
  if (profile >= 0) {
    r.ref1 = profile;
    r.key1 = "profile:" + std::to_string(profile);
  }
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_VmSettings), v);
  return w.add(Sim_DataManager::kVmSettings, r, "voice-mail limits");
}

// The conference server: its main number and one number per voice-mixer slot.
std::string conference_servers() {
  return build<X_ConfServerSettings_ConfServers>(xdr_X_ConfServerSettings_ConfServers, [](ConfServerSettings_ConfServers& c) {
    auto* servers = set_array(c.servers, 1);
    ConfServerSettings_TConfServerConfig& s = changed(servers[0]);
    set_text(s.name, "velm.conference");
    set_text(s.address, "");
    set(s.box_id, 0);
    ConfServerSettings_TDID_ExtensionPair& main = changed(s.main_num);
    set_text(main.extension, "7500");
    set_text(main.DID, "");
    // Four slots with port ids 1 to 4 and extensions 7501 to 7504, following the main number 7500.
    auto* slots = set_array(s.slots, 4);
    for (int i = 0; i < 4; ++i) {
      ConfServerSettings_TSlotRecord& r = changed(slots[i]);
      set(r.port_id, i + 1);
      ConfServerSettings_TDID_ExtensionPair& pair = changed(r.pair);
      set_text(pair.extension, std::to_string(7501 + i).c_str());
      set_text(pair.DID, "");
    }
    set_text(s.InviteSubject, "Conference invitation");
    set_text(s.InviteBody, "You are invited to a conference.");
    set_text(s.InviteZidazerizoz, "Dial %Extension% or %DID% and enter %ID%.");
    set(s.ConfID_Length, 6);
    set(s.beep_on_enter, true);
    set(s.beep_on_leave, true);
    set(s.music_for_single, true);
    set(s.exit_on_host_leave, false);
  });
}

// Ties a user to a service by their ids, so both rows must have been added before. The pair is
// stored twice, in the encoded record and as the row's two references.
std::int32_t add_agent(Writer& w, std::int32_t user, std::int32_t service, int priority) {
  AgentAssignment a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  a.UserID = db_id(user);
  a.SystemServiceID = db_id(service);
  a.Enabled = true;
  a.Priority = priority;
  a.MailBoxAccess = true;
  a.CanCall = true;
  Row r;
  r.ref1 = user;
  r.ref2 = service;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_AgentAssignment), a);
  return w.add(Sim_DataManager::kAgent, r, "an agent");
}

std::int32_t add_holiday(Writer& w, const Day& d) {
  Holiday h;
  std::memset(static_cast<void*>(&h), 0, sizeof h);
  h.Holiday_ID = db_id(-1);
  // The table's zeros pass through unchanged, so "every year" and "one day" are stored as zero
  // fields rather than worked out here.
  h.DayStart = std::int16_t(d.d1);
  h.MonthStart = std::int16_t(d.m1);
  h.YearStart = std::int16_t(d.y1);
  h.DayEnd = std::int16_t(d.d2);
  h.MonthEnd = std::int16_t(d.m2);
  h.YearEnd = std::int16_t(d.y2);
  h.Name = const_cast<char*>(d.name);
  h.Enabled = true;
  Row r;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_Holiday), h);
  return w.add(Sim_DataManager::kHoliday, r, "a holiday");
}

// The path is both the row's key and the record's content. The record only points at the caller's
// string, which outlives the encoding.
std::int32_t add_description(Writer& w, const std::string& path) {
  ScriptDescription s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.Script_Desc_ID = db_id(-1);
  s.info.Path = const_cast<char*>(path.c_str());
  Row r;
  r.key1 = path;
  r.value = encoded(reinterpret_cast<xdrproc_t>(&xdr_ScriptDescription), s);
  return w.add(Sim_DataManager::kScriptDescription, r, "a project description");
}

// ---- the configuration database ----------------------------------------------------------------

template <class T>
T demo_carried() {
  // Marks the outermost record alone. Nested records have a NewState of their own, which is why
  // the builders below set it again at each level.
  T v = zeroed<T>();
  v.NewState = sau_Changed;
  return v;
}

void route_to(X_CallRouting_TRoute& r, CallRouting_TRouteType type) {
  r.NewState = sau_Changed;
  r.val_.type = type;
}

// The provider is its itsp_id, counted from 1 in the order of kProviders, not an index into that
// table.
void route_to_provider(X_CallRouting_TRoute& r, std::int32_t provider) {
  route_to(r, xrtSipServer);
  set(r.val_.sip_server_id, provider);
}

struct Provider {
  const char* name;
  const char* server;
  int calls;
};
// The position fixes the id: the first entry is provider 1, used by the emergency routes and the
// main outside line, and the second is provider 2, used by the backup line.
const Provider kProviders[] = {{"Telephone provider", "sip.provider.example", 30},
                               {"Backup provider", "sip.backup-carrier.example", 10}};

// Voice mail's "0" goes to the reception operator.
std::string demo_dial_misc() {
  auto c = demo_carried<X_CallRouting_TMiscSettings>();
  // Must stay equal to the reception group's extension in kGroups.
  set_text(c.val_.vm_on_zero_ext, "100");
  return encode_owned(c, xdr_X_CallRouting_TMiscSettings);
}

std::string providers() {
  auto c = demo_carried<X_CallRouting_TITSPConfig>();
  // The 2 here and in the loop is the length of kProviders; a third provider needs both raised.
  X_CallRouting_TITSP* p = set_array(c.val_.providers, 2);
  for (int i = 0; i < 2; ++i) {
    p[i].NewState = sau_Changed;
    CallRouting_TITSP& t = p[i].val_;
    set(t.itsp_id, i + 1);
    set_text(t.name, kProviders[i].name);
    set(t.active, true);
    set(t.itsp_type, xTSIP_EXTERNAL);
    set(t.itsp_sip_type, xist_ITSP);
    set(t.codec_profile_id, 1);
    set(t.video_quality, xVQ_NO);
    set(t.list_kind, xslkServers);
    set(t.connection_type, xctWAN);
    // One server per provider. Registration is marked as changed too, but switched off, so its
    // timeout is merely stored.
    X_CallRouting_TSIPServer* s = set_array(t.servers, 1);
    s[0].NewState = sau_Changed;
    set_text(s[0].val_.address, kProviders[i].server);
    set(s[0].val_.port, 5060);
    t.registration.NewState = sau_Changed;
    set(t.registration.val_.enable, false);
    set(t.registration.val_.timeout, 3600);
    set(t.sip_trasnport, xTSIP_UDP);
    set(t.calls_limit, kProviders[i].calls);
  }
  set_array(c.val_.realms, 0);
  return encode_owned(c, xdr_X_CallRouting_TITSPConfig);
}

struct Site {
  const char* name;
  const char* zone;
  const char* ani;
  // The network's base address in host order; the last eight bits must be zero, because the end of
  // the range is made by setting them.
  std::uint32_t net;  // a /24
};
// The first site is the default one and the only one on a LAN connection.
const Site kSites[] = {{"Riverside head office", "America/New_York", "+15550100", 0xC0A80100u},
                       {"Warehouse", "America/Chicago", "+15550200", 0xC0A81400u},
                       {"West coast office", "America/Los_Angeles", "+15550300", 0xC0A81E00u}};
constexpr int kSiteCount = int(sizeof kSites / sizeof kSites[0]);

std::string locations() {
  auto c = demo_carried<X_CallRouting_TLocations>();
  set(c.val_.max_em_route_id, kSiteCount);
  set(c.val_.max_em_phone_id, kSiteCount);
  set(c.val_.max_location_id, kSiteCount);
  // Site i gets id i + 1, and so do its one emergency phone and one emergency route. That is why
  // the three highest-id counters above all equal the number of sites, 3. A second phone or route
  // per site would need ids and counters of its own.
  X_CallRouting_TLocation* l = set_array(c.val_.locations, kSiteCount);
  for (int i = 0; i < kSiteCount; ++i) {
    l[i].NewState = sau_Changed;
    CallRouting_TLocation& loc = l[i].val_;
    set(loc.location_id, i + 1);
    set_text(loc.name, kSites[i].name);
    set(loc.is_default, i == 0);
    set_text(loc.timezone, kSites[i].zone);
    set(loc.connection_type, i == 0 ? xctLAN : xctWAN);
    set(loc.bandwidth, i == 0 ? 100000 : 20000);
    set_text(loc.ANI, kSites[i].ani);
    X_CallRouting_TEmergencyPhone* ph = set_array(loc.emergency_phones, 1);
    ph[0].NewState = sau_Changed;
    set(ph[0].val_.em_phone_id, i + 1);
    set_text(ph[0].val_.dialed_phone, "911");
    X_CallRouting_TEmergencyRoute* er = set_array(ph[0].val_.routes, 1);
    er[0].NewState = sau_Changed;
    set(er[0].val_.em_route_id, i + 1);
    set_text(er[0].val_.real_phone, "911");
    // Every site's emergency call leaves through provider 1, whatever the site.
    route_to_provider(er[0].val_.route, 1);
    // The range is the whole /24: base 0xC0A80100 ends at 0xC0A801FF. The record's fields are
    // signed, so these addresses are stored as negative numbers with the same bits.
    X_CallRouting_TIPRange* ip = set_array(loc.ip_ranges, 1);
    ip[0].NewState = sau_Changed;
    set(ip[0].val_.first, std::int32_t(kSites[i].net));
    set(ip[0].val_.last, std::int32_t(kSites[i].net | 0xFFu));
    set(ip[0].val_.nml, 24);
  }
  return encode_owned(c, xdr_X_CallRouting_TLocations);
}

struct PlanEntry {
  const char* name;
  const char* pattern;
  const char* transform;
  int provider;  // 0: an internal route
};
// The two outside lines put one D in the place of each prefix character: "9" becomes "D" and "8*9"
// becomes "DDD", while the rest of the pattern is repeated. A new prefix must keep the two columns
// in step.
const PlanEntry kPlan[] = {
    {"Extensions", "1XX", "~", 0},
    {"Call groups", "6XX", "~", 0},
    {"Auto attendant", "7XX", "~", 0},
    {"Voice mail", "8XX", "~", 0},
    {"Emergency", "911", "~", 1},
    {"Outside line", "9XXXX@", "DXXXX@", 1},
    {"Outside line (backup)", "8*9XXXX@", "DDDXXXX@", 2},
};
constexpr int kPlanCount = int(sizeof kPlan / sizeof kPlan[0]);

std::string dial_plan() {
  auto c = demo_carried<X_CallRouting_TDialPlan>();
  X_CallRouting_TDialPlanEntry* e = set_array(c.val_.plans, kPlanCount);
  // Each entry has exactly one route, so entry and route share the number i + 1 and both counters
  // set after the loop are 7.
  for (int i = 0; i < kPlanCount; ++i) {
    e[i].NewState = sau_Changed;
    CallRouting_TDialPlanEntry& d = e[i].val_;
    set(d.dp_id, i + 1);
    route_to(d.source, xrtInternal);
    set_text(d.name, kPlan[i].name);
    set(d.enabled, true);
    set(d.CallRec, xRECORDING_NO_CHANGE);
    set_text(d.pattern, kPlan[i].pattern);
    X_CallRouting_TDialPlanRoute* r = set_array(d.routes, 1);
    r[0].NewState = sau_Changed;
    set(r[0].val_.dp_route_id, i + 1);
    set_text(r[0].val_.transform, kPlan[i].transform);
    // Provider 0 means that the call stays inside; any other number is a provider id. The source
    // is internal for every entry, so the plan covers calls made from within.
    if (kPlan[i].provider)
      route_to_provider(r[0].val_.route, kPlan[i].provider);
    else
      route_to(r[0].val_.route, xrtInternal);
    set(r[0].val_.restricted, false);
  }
  set(c.val_.max_route_id, kPlanCount);
  set(c.val_.max_dialplan_id, kPlanCount);
  return encode_owned(c, xdr_X_CallRouting_TDialPlan);
}

// ---- the file areas ----------------------------------------------------------------------------

bool write_project(const std::string& area, const char* name, std::string& error) {
  namespace fs = std::filesystem;
  // The error code keeps a failed create from throwing. A folder that already exists is no
  // failure.
  std::error_code ec;
  const fs::path folder = fs::path(area) / name;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  // Makes, for example, MainMenu/MainMenu.vxml below the area, replacing an earlier file of that
  // name. The name goes into the XML unescaped, so it must not hold markup characters.
  std::ofstream f(folder / (std::string(name) + ".vxml"));
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<vxml version=\"2.1\">\n"
       "  <form id=\""
    << name
    << "\">\n"
       "    <block><prompt>Thank you for calling.</prompt></block>\n"
       "  </form>\n"
       "</vxml>\n";
  // One test after the text is enough: a file that did not open also leaves the stream failed.
  if (!f) {
    error = "cannot write the project " + std::string(name);
    return false;
  }
  return true;
}

// The call-group configuration of the demonstration's operator, ACD and hunt groups: each with
// the values a new group gets, a description and one inbound number; one agent-script template.
std::string demo_acd_groups(const std::vector<std::pair<std::int32_t, const Group*>>& services) {
  // Takes the ids the data manager gave the groups, so it can run only after they were added. The
  // second half of each pair points into kGroups and supplies type and name.
  X_Acd_TACDConfig c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  X_Acd_TScriptTemplate* t = set_array(c.val_.templates, 1);
  t[0].NewState = sau_Changed;
  set(t[0].val_.id, 1);
  set(t[0].val_.version, 1);
  set(t[0].val_.open_window, true);
  set_text(t[0].val_.name, "Customer call");
  set_text(t[0].val_.title, "Caller details");
  set(t[0].val_.template_type, xttHTML);
  // One configured group per service, in the order given; set_array is told the size once, so the
  // list must be complete by now.
  X_Acd_TACDGroup* g = set_array(c.val_.groups, std::uint32_t(services.size()));
  // Given out by position. The three call groups use the first three; from a fifth group on, the
  // numbers would repeat.
  static const char* const dids[] = {"+15550170", "+15550171", "+15550172", "+15550173"};
  for (std::size_t i = 0; i < services.size(); ++i) {
    g[i].NewState = sau_Changed;
    Acd_TACDGroup& r = g[i].val_;
    set(r.sys_service_id, db_id(services[i].first));
    r.general.NewState = sau_Changed;
    set_text(r.general.val_.description, services[i].second->name);
    set(r.general.val_.drop_assignment_time, 30);
    set(r.general.val_.accept_personal_calls, true);
    set(r.general.val_.accept_acd_when_busy, true);
    set(r.general.val_.member_settings_use_client, true);
    set(r.general.val_.acd_wrapup_tmo, 30);
    set(r.general.val_.Language, 1000);
    // A hunt group rings all its members at once; the operator and the ACD group take theirs in
    // turn.
    r.call_handling.NewState = sau_Changed;
    set(r.call_handling.val_.call_distrib_action, services[i].second->type == stHuntGroup ? xcdaRingAll : xcdaRoundRobin);
    set(r.call_handling.val_.ring_timeout, 15);
    // The actions of a new group: queue when busy or on group no-answer, the next member on
    // no-answer, voice mail when all are logged out or after the queue timeout.
    const std::pair<X_Acd_TCommonCHAction*, Acd_TCommonActionType> actions[] = {
        {&r.call_handling.val_.busy_action, xchaPlaceCallInQue},
        {&r.call_handling.val_.noanswer_action, xchaForwardToNext},
        {&r.call_handling.val_.logged_action, xchaForwardToVM},
        {&r.call_handling.val_.RNA_action, xchaPlaceCallInQue},
        {&r.que.val_.howlong_action, xchaForwardToVM}};
    // The list above holds pointers into this group's record, so the loop fills the five actions
    // in place and marks each as changed.
    for (const auto& [a, kind] : actions) {
      a->NewState = sau_Changed;
      set(a->val_.action, kind);
    }
    r.que.NewState = sau_Changed;
    set(r.que.val_.enable_music_on_hold, true);
    set(r.que.val_.ringback_secs, 4);
    set(r.que.val_.howlong, 30);
    set(r.que.val_.average_time, 30);
    set(r.que.val_.length, 10);
    X_Acd_TInboundDID* d = set_array(r.inbound_DIDs, 1);
    d[0].NewState = sau_Changed;
    set_text(d[0].val_.number, dids[i % 4]);
    // The inbound number is labelled after its group, for example "Sales line".
    const std::string line = std::string(services[i].second->name) + " line";
    set_text(d[0].val_.description, line.c_str());
  }
  return encode_owned(c, xdr_X_Acd_TACDConfig);
}

// Decides both which services get a call-group configuration and what call_group_count reports, so
// the two cannot drift apart. Of the current table, reception, sales and support qualify.
bool is_call_group(const Group& g) {
  return g.type == stOperator || g.type == stACD || g.type == stHuntGroup || g.type == stAdvancedACD;
}

int call_group_count() {
  int n = 0;
  for (const Group& g : kGroups) n += is_call_group(g);
  return n;
}

// Repeats the condition under which sim_seed_demo adds agents and must change with it. Now it
// gives 8 for sales and 9 for support, 17 in all.
int agent_count() {
  int n = 0;
  for (const Group& g : kGroups)
    for (const Person& p : kPeople) n += g.members >= 0 && p.profile == g.members;
  return n;
}

}  // namespace

const Sim_Demo_Counts& sim_demo_counts() {
  // Computed once, on first use. The values are matched to the structure by position, so their
  // order must follow its members. Devices are 36 phones plus 2 conference phones, while only the
  // 36 have a user.
  static const Sim_Demo_Counts counts{kPeopleCount,
                                      int(sizeof kUserProfiles / sizeof kUserProfiles[0]),
                                      int(sizeof kDeviceProfiles / sizeof kDeviceProfiles[0] +
                                          sizeof kDefaultProfiles / sizeof kDefaultProfiles[0]),
                                      kPeopleCount + kConferencePhones,
                                      kPeopleCount,
                                      int(sizeof kGroups / sizeof kGroups[0]),
                                      call_group_count(),
                                      agent_count(),
                                      int(sizeof kHolidays / sizeof kHolidays[0]),
                                      int(sizeof kProjects / sizeof kProjects[0]),
                                      kSiteCount,
                                      int(sizeof kProviders / sizeof kProviders[0]),
                                      kPlanCount};
  return counts;
}

// Seeds the system at most once and returns what happened: "seeded" is set at the very end,
// "error" names the first step that failed, and a system that is already marked or has users is
// left alone. What was written before a failure is not taken back.
Sim_Demo_Result sim_seed_demo(Velmsim& sim) {
  Sim_Demo_Result result;
  if (sim.state().get(kMarker)) return result;
  Sim_DataManager& dm = sim.datamanager();
  // A system with users of its own is nobody's demonstration.
  if (!dm.list(kSession, Sim_DataManager::kUser).empty()) return result;

  // "Ethernet 1" bridges, so the cluster commands are open to the administrator.
  sim.swr().set_interface_bridging("Ethernet 1", true);

  // The configuration first: sites, providers and the dial plan that routes to them.
  try {
    // The four sections belong together: locations and dial plan name providers by the ids that
    // providers() gives out. A failure returns at once, before any row has been added.
    sim.config().replace(CallRouting_config_module, {{inst_CallRouting_itsp, providers()},
                                                     {inst_CallRouting_locations, locations()},
                                                     {inst_CallRouting_dial_plan, dial_plan()},
                                                     {inst_CallRouting_dial_misc, demo_dial_misc()}});
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }

  Writer w{dm, {}};
  std::vector<std::int32_t> userProfiles, deviceProfiles;
  // These loops need no error test: after a refusal the Writer returns -1 for the rest, and the
  // vectors still get one entry per table row, so indexing them below stays within bounds.
  for (const char* name : kUserProfiles) userProfiles.push_back(add_user_profile(w, name));
  for (const PhoneModel& m : kDeviceProfiles) deviceProfiles.push_back(add_device_profile(w, m));
  for (const DefaultProfile& d : kDefaultProfiles) add_default_profile(w, d);
  std::vector<std::int32_t> users;
  // Stops at the first refusal, which may leave "users" shorter than the table.
  for (int i = 0; i < kPeopleCount && w.error.empty(); ++i) {
    const Person& p = kPeople[i];
    const std::int32_t profile = p.profile < 0 ? Sim_DataManager::kDefaultUserProfile : userProfiles[std::size_t(p.profile)];
    const std::int32_t user = add_user(w, p, kFirstExtension + i, profile);
    const std::int32_t device = add_device(w, i, deviceProfiles[std::size_t(p.phone)]);
    // The link consists of the two ids alone, with no encoded value, so both rows must come first.
    Row link;
    link.ref1 = user;
    link.ref2 = device;
    w.add(Sim_DataManager::kAssignment, link, "a phone's user");
    users.push_back(user);
  }
  // Numbered on from the people's phones so that no MAC address repeats; profile 3 is the
  // conference phones' entry.
  for (int i = 0; i < kConferencePhones; ++i) add_device(w, kPeopleCount + i, deviceProfiles[3]);
  std::vector<std::pair<std::int32_t, const Group*>> callGroups;
  for (const Group& g : kGroups) {
    // The fax group is taken only where the boards that have it are.
    Group own = g;
    // Changes the copy, as the table is constant and must keep the fax group for systems that do
    // have the boards.
    if (!sim.seeds_pstn()) own.fax_group = 0;
    const std::int32_t service = add_group(w, own);
    // Keeps the address of the table entry, not of the copy, which is gone at the end of this
    // pass.
    if (service >= 0 && is_call_group(g)) callGroups.emplace_back(service, &g);
    if (g.members < 0) continue;
    // Starts again for each group and rises in table order, so support's nine agents get 1 to 9.
    // The error test in the loop also protects the index into "users", which is complete only
    // without an error.
    int priority = 1;
    for (int i = 0; i < kPeopleCount && w.error.empty(); ++i)
      if (kPeople[i].profile == g.members) add_agent(w, users[std::size_t(i)], service, priority++);
  }
  // Skipped after a refusal, since the list of groups could then be incomplete. An exception is
  // turned into the Writer's error, which also stops the later additions.
  if (w.error.empty()) {
    try {
      sim.config().replace(Acd_config_module, {{inst_Acd_acd_groups, demo_acd_groups(callGroups)}});
    } catch (const std::exception& e) {
      w.error = e.what();
    }
  }
  // Counts the people of each profile to store with its limits: 8 for sales, 9 for support and 3
  // for management. Those on the default profile are in none of the three.
  for (size_t i = 0; i < userProfiles.size() && w.error.empty(); ++i) {
    int members = 0;
    for (const Person& p : kPeople) members += p.profile == int(i) ? 1 : 0;
    add_vm_settings(w, kUserProfiles[i], userProfiles[i], members);
  }
  if (w.error.empty()) {
    try {
      sim.config().replace(ConfServerSettings_config_module,
                           {{inst_ConfServerSettings_conf_servers, conference_servers()}});
    } catch (const std::exception& e) {
      w.error = e.what();
    }
  }
  // The hardware limits the windows read: park slots and voice-mail escalation (Phone Services),
  // SIP sessions (the call groups' queue length).
  Sim_System_Store& store = sim.system_store();
  // Limits are kept per system model. Each is set only where the store has none, so a value that
  // is already there survives the seeding.
  const std::int32_t model = sim.model().system_type.load();
  if (!store.hardware_limit(model, "PARK.MaxLinesTotal")) store.set_hardware_limit(model, "PARK.MaxLinesTotal", 20);
  if (!store.hardware_limit(model, "VmEscMaxSimultCalls")) store.set_hardware_limit(model, "VmEscMaxSimultCalls", 4);
  if (!store.hardware_limit(model, "SipMaxSessions")) store.set_hardware_limit(model, "SipMaxSessions", 120);
  store.set_number("all_paging_group", 1);  // the system's all-groups paging group
  // The system's own main address, as the appliance behind address translation knows it: from
  // the documentation range, never reached (velmsim itself listens on loopback).
  IpDefaults main{};
  // One record goes to two places, the system store and the system management's objects, so that
  // both report the same address.
  main.ip = kMainAddress;
  main.ip_alt = kRtpAddress;
  main.nml = 24;
  main.gw = kDemoMainGateway;
  store.set_record("simple_ip", xdr_IpDefaults, &main);
  sim.sysmgmt().objects().put_record("sysmgmt", "ext_ip", xdr_IpDefaults, &main);
  // After an earlier error this loop passes through without adding anything.
  for (const Day& d : kHolidays) add_holiday(w, d);
  const std::string area = sim.files().area_folder(Sim_Files::kFileManager, kAutoAttendantArea);
  for (const char* name : kProjects) {
    // The error is tested before the disk is touched, because write_project does not look at it.
    // Breaking out instead of returning leaves the reporting to the one place below.
    if (!w.error.empty() || !write_project(area, name, w.error)) break;
    // The project's source and its greeting, so the editor opens it.
    if (!sim.files().seed_user_project(name, "greeting.wav")) {
      w.error = "cannot write the source of the project " + std::string(name);
      break;
    }
    // Written after the files, so a description is added only for a project that is on disk. The
    // path has the form AutoAttendant/MainMenu/MainMenu.vxml.
    add_description(w, std::string("AutoAttendant/") + name + "/" + name + ".vxml");
  }
  if (!w.error.empty()) {
    result.error = w.error;
    return result;
  }
  // Must stay the last write: set earlier, it would make the next call skip a system that was only
  // partly filled.
  sim.state().set(kMarker, "1");
  result.seeded = true;
  return result;
}
