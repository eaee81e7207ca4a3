// System management and time, and the system monitor, through the library's exports against
// velmsim: every export once with its answer or refusal, refusals leaving the system's state as
// it was, and the frame's failures without a connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

#include "SysCtlTestSupport.h"
#include "esl/ESL_Debug.h"
#include "platform/Platform.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_SysMgmt.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/sysmgmt/SYSMON_Exports.h"
#include "uilib/sysmgmt/SYS_Exports.h"
#include "xrpc/XRPC_Server.h"

using namespace sysctl_test;

namespace {

// A copy of a field of a packed record (gtest would bind a reference to it).
template <class T>
T V(T x) {
  return x;
}

constexpr std::uint32_t kAddress = 0x7F008701u;  // 127.0.135.1

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

std::string dotted_list(const IPC_SC::t_ntp_server_list& l) {
  std::string s;
  for (std::uint32_t i = 0; i < l.items.len; ++i) s += std::string(l.items.val[i].name) + ";";
  return s;
}

// The time zone record velmsim received last, as the hook saw it.
IPC_SC::t_node_timezone_str g_zone_seen;
bool zone_hook(XRPC_Server_Dispatcher* d) {
  if ((d->request_header().call_id & ~0x100u) != IPC_SC::System_Management::call_SetTimeZone) return false;
  d->decode_args(&g_zone_seen, IPC_SC::xdr_t_node_timezone_str);
  bool ok = true;
  d->send_reply(&ok, velm_gen::xe_bool, 0);
  return true;
}

class SysMgmt : public Connected_Suite<kAddress> {
 protected:
  std::string state() { return sim().sysmgmt().objects().dump(); }
};

}  // namespace

// Without a connection: one report each, the failure values, nothing sent.
TEST(SysMgmtOffline, EveryFailureIsOneReportAndTheFailureValue) {
  ADLL_SetExceptionCallback(&record_report);
  take_reports();
  ASSERT_FALSE(is_connected());
  EXPECT_EQ(SYS_GetInnerBaseIP(), 0u);
  EXPECT_FALSE(SYS_SetTimeZone("UTC", -1));
  EXPECT_FALSE(SYS_IsSimulator());
  IpDefaults d{};
  EXPECT_EQ(SYS_SetSystemExtIP(&d), -1);
  IPC_SC::t_set_system_time t{};
  EXPECT_EQ(SYS_Set_system_time(&t), -1);
  char* zone = reinterpret_cast<char*>(&d);
  SYS_GetTimeZone(&zone, -1);
  EXPECT_EQ(zone, reinterpret_cast<char*>(&d));  // kept
  {
    ESL_Debug_Settings trace;
    trace.max_level = 2;
    ASSERT_TRUE(ESL_Debug_Manager::instance().set_group_config("SysMgmt", trace, true));
    velm::platform::Debug_Output_Capture out;
    EXPECT_EQ(SYS_GetSystemExtIP(&d), 0);
    EXPECT_TRUE(out.contains("SYS_GetSystemExtIP\n"));
    EXPECT_TRUE(out.contains("SYS_GetSystemExtIP - exit\n"));  // also after the failure
  }
  t_sensor_descr sensor{};
  SYSMON_CleanSensorStorage(&sensor);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 8u);
  for (const Report& x : r) {
    EXPECT_EQ(V(x.cls), dxConnection);
    EXPECT_EQ(bare(x.text), "No connection, reconnecting...");
  }
  ADLL_DelExceptionCallback();
}

TEST_F(SysMgmt, SimulatorTimeZonesAndCountries) {
  EXPECT_TRUE(SYS_IsSimulator());
  IPC_SC::t_timezone_list zones;
  IPC_SC::t_timezone_list_Construct(&zones);
  SYS_GetTimezoneList(&zones);
  bool berlin = false;
  for (std::uint32_t i = 0; i < zones.items.len; ++i) berlin |= std::string(zones.items.val[i].id) == "Europe/Berlin";
  EXPECT_TRUE(berlin);
  IPC_SC::t_timezone_list_Free(&zones);

  IPC_SC::t_iso3166_country_code_list countries;
  IPC_SC::t_iso3166_country_code_list_Construct(&countries);
  SYS_GetCountryList(&countries);
  bool de = false;
  for (std::uint32_t i = 0; i < countries.items.len; ++i)
    de |= std::memcmp(countries.items.val[i].code, "DE", 2) == 0 && std::string(countries.items.val[i].country) == "Germany";
  EXPECT_TRUE(de);
  IPC_SC::t_iso3166_country_code_list_Free(&countries);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SysMgmt, TimeZoneIsSetReadAndFreedOnceAndUnknownZonesAreRefused) {
  EXPECT_TRUE(SYS_SetTimeZone("Europe/Berlin", -1));
  char* zone = nullptr;
  SYS_GetTimeZone(&zone, -1);
  ASSERT_NE(zone, nullptr);
  EXPECT_STREQ(zone, "Europe/Berlin");
  SYS_MemFree(zone);  // ASan catches a second free or a leak

  std::string before = state();
  EXPECT_FALSE(SYS_SetTimeZone("Mars/Olympus_Mons", -1));
  EXPECT_FALSE(SYS_SetTimeZone("Europe/Berlin", 4));  // no such node
  EXPECT_EQ(state(), before);
  EXPECT_EQ(sim().sysmgmt().time_zone(), "Europe/Berlin");
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SysMgmt, LongTimeZoneNameIsCutToTheFieldsFortyCharacters) {
  const std::string name(45, 'z');
  std::memset(&g_zone_seen, 0, sizeof g_zone_seen);
  sim_set_call_hook(&zone_hook);
  EXPECT_TRUE(SYS_SetTimeZone((name.substr(0, 40) + "ABCDE").c_str(), 3));
  sim_set_call_hook(nullptr);
  EXPECT_EQ(V(g_zone_seen.node_id), 3);
  // The field holds the first 40 characters and nothing after them; the record coder sends a
  // fixed text with its terminating zero, so the 40th does not travel.
  EXPECT_EQ(std::string(g_zone_seen.timezone), name.substr(0, 39));
}

TEST_F(SysMgmt, SystemTimeMovesByItsOwnOffsetOnly) {
  IPC_SC::t_set_system_time set{};
  set.node_id = -1;
  set.offset.seconds = 3600;
  EXPECT_EQ(SYS_Set_system_time(&set), IPC_SC::TS_OK);

  IPC_SC::t_get_system_time_req req{};
  req.node_id = -1;
  req.client.seconds = 77;
  IPC_SC::t_get_system_time_resp resp{};
  SYS_Get_system_time(&resp, &req);
  const std::int64_t host = std::time(nullptr);
  EXPECT_EQ(V(resp.client.seconds), 77);
  EXPECT_NEAR(double(resp.utc.seconds), double(host + 3600), 5.0);

  std::string before = state();
  set.node_id = 9;
  EXPECT_EQ(SYS_Set_system_time(&set), IPC_SC::TS_FAILED);  // passed back, not reported
  EXPECT_EQ(state(), before);
  set.node_id = -1;
  set.offset.seconds = -3600;
  EXPECT_EQ(SYS_Set_system_time(&set), IPC_SC::TS_OK);
  EXPECT_EQ(sim().sysmgmt().clock_offset(), 0);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SysMgmt, NtpServersAreKeptAndAnEmptyNameIsRefused) {
  IPC_SC::t_ntp_server servers[2] = {};
  std::strcpy(servers[0].name, "ntp1.example.net");
  std::strcpy(servers[1].name, "10.0.0.123");
  IPC_SC::t_ntp_server_list list{};
  list.items.len = 2;
  list.items.val = servers;
  EXPECT_EQ(SYS_Set_ntp_server_list(&list, -1), IPC_SC::TS_OK);

  IPC_SC::t_ntp_server_list got;
  IPC_SC::t_ntp_server_list_Construct(&got);
  SYS_Get_ntp_server_list(&got, -1);
  EXPECT_EQ(dotted_list(got), "ntp1.example.net;10.0.0.123;");
  IPC_SC::t_ntp_server_list_Free(&got);

  std::string before = state();
  servers[1].name[0] = '\0';
  EXPECT_EQ(SYS_Set_ntp_server_list(&list, -1), IPC_SC::TS_FAILED);
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SysMgmt, DnsServersAreKeptAndARefusalIsOneGenericReport) {
  IPC_SC::t_dns_servers dns{};
  dns.DNS_SERV_1 = 0x0A000035u;
  dns.DNS_SERV_2 = 0x0A000036u;
  std::strcpy(dns.DefaultDomain, "velm.example");
  SYS_SetDNSServers(&dns);
  EXPECT_TRUE(take_reports().empty());
  IPC_SC::t_dns_servers got{};
  SYS_GetDNSServers(&got);
  EXPECT_EQ(std::memcmp(&got, &dns, sizeof dns), 0);

  std::string before = state();
  dns.DNS_SERV_3 = 0xE0000001u;  // multicast
  SYS_SetDNSServers(&dns);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].cls), dxGeneric);
  EXPECT_EQ(bare(r[0].text), "Unable to set DNS servers");
  EXPECT_NE(r[0].text.find("SYS_Exports.cpp"), std::string::npos);
  EXPECT_EQ(state(), before);
}

TEST_F(SysMgmt, InnerBaseAddressAnswersBecomeTheirReports) {
  SYS_SetInnerBaseIP(0x0A140000u);  // 10.20.0.0
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(SYS_GetInnerBaseIP(), 0x0A140000u);

  struct Case {
    std::uint32_t address;
    std::int32_t forced;
    const char* text;
  } cases[] = {
      {0x7F000001u, -1, "Invalid IP address. The system will use the previously saved IP address."},
      {0xE0000000u, -1, "Invalid IP address. The system will use the previously saved IP address."},
      {0x0A150000u, 2, "Can not set IP address. The system will use the previously saved IP address."},
  };
  for (const Case& c : cases) {
    std::string before = state();
    sim().sysmgmt().force_ip_result(c.forced);
    SYS_SetInnerBaseIP(c.address);
    sim().sysmgmt().force_ip_result(-1);
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u) << c.address;
    EXPECT_EQ(V(r[0].cls), dxGeneric);
    EXPECT_EQ(bare(r[0].text), V(c.text));
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(is_connected());  // a refusal keeps the connection
  }
  EXPECT_EQ(SYS_GetInnerBaseIP(), 0x0A140000u);
}

TEST_F(SysMgmt, ExternalAddressDefaultsAreKeptAndBadOnesRefused) {
  IpDefaults d{};
  d.ip = 0xC6336401u;  // 198.51.100.1/24 via .254
  d.nml = 24;
  d.gw = 0xC63364FEu;
  EXPECT_EQ(SYS_SetSystemExtIP(&d), IPC_SC::SIR_OK);
  IpDefaults got{};
  EXPECT_EQ(SYS_GetSystemExtIP(&got), 0);
  EXPECT_EQ(V(got.ip), V(d.ip));
  EXPECT_EQ(V(got.nml), 24);
  EXPECT_EQ(V(got.gw), V(d.gw));

  std::string before = state();
  IpDefaults bad = d;
  bad.ip = 0;
  EXPECT_EQ(SYS_SetSystemExtIP(&bad), IPC_SC::SIR_BAD_IP);
  bad = d;
  bad.nml = 33;
  EXPECT_EQ(SYS_SetSystemExtIP(&bad), IPC_SC::SIR_BAD_IP);
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(take_reports().empty());
}

// ---- the system monitor and the small model's device status ----

TEST_F(SysMgmt, MonitorsSensorsAndValuesAtAResolution) {
  sim().monitor().set_monitor("Telephony|Calls", "Active calls", "calls", {"Active", "Failed"});
  const std::uint32_t start = 1800000000u;  // a whole minute
  sim().monitor().set_values("Telephony|Calls", "Active", start, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});

  IPC_SysMon_Stat::t_monitor_info_list list;
  IPC_SysMon_Stat::t_monitor_info_list_Construct(&list);
  SYSMON_GetMonitorInfoList(&list);
  bool found = false;
  for (std::uint32_t i = 0; i < list.list.len; ++i)
    if (std::string(list.list.val[i].monitor_short_name) == "Telephony|Calls") {
      found = true;
      EXPECT_EQ(list.list.val[i].sensors_number, 2);
      EXPECT_STREQ(list.list.val[i].info.monitor_descr, "Active calls");
    }
  EXPECT_TRUE(found);
  IPC_SysMon_Stat::t_monitor_info_list_Free(&list);
  SysMonMgr* mgr = GetStubHolder(__FILE__, __LINE__)->GetSysMonMgr(__FILE__, __LINE__);
  IPC_SysMon_Stat::t_monitor_info_list_Construct(&list);
  SYSMON_GetMonitorInfoList(&list);
  IPC_SysMon_Stat::t_monitor_info_list_Free(&list);
  EXPECT_EQ(GetStubHolder(__FILE__, __LINE__)->GetSysMonMgr(__FILE__, __LINE__), mgr);  // made once

  t_monitor_short_name name{};
  name.monitor_short_name = const_cast<char*>("Telephony|Calls");
  IPC_SysMon_Stat::t_string_list sensors;
  IPC_SysMon_Stat::t_string_list_Construct(&sensors);
  SYSMON_GetMonitorSensors(&sensors, &name);
  ASSERT_EQ(V(sensors.list.len), 2u);
  EXPECT_STREQ(sensors.list.val[0].name, "Active");
  EXPECT_STREQ(sensors.list.val[1].name, "Failed");
  IPC_SysMon_Stat::t_string_list_Free(&sensors);

  IPC_SysMon_Stat::t_period_request_ex q{};
  q.sensor.monitor_short_name = const_cast<char*>("Telephony|Calls");
  q.sensor.name = const_cast<char*>("Active");
  q.resolution = RESOLUTION_1MIN;
  q.start_time = start;
  q.end_time = start + 119;
  t_sensor_data_list_ex values;
  t_sensor_data_list_ex_Construct(&values);
  SYSMON_GetSensorValuesEx(&values, &q);
  ASSERT_EQ(V(values.data_list.len), 2u);
  EXPECT_EQ(V(values.start_time), start);
  EXPECT_DOUBLE_EQ(V(values.data_list.val[0].val), 3.5);  // mean of 1..6
  EXPECT_DOUBLE_EQ(V(values.data_list.val[1].val), 9.5);
  EXPECT_EQ(V(values.last_index), start + 60);  // the time of the last step with values
  t_sensor_data_list_ex_Free(&values);

  t_sensor_descr d{};
  d.monitor_short_name = const_cast<char*>("Telephony|Calls");
  d.name = const_cast<char*>("Active");
  SYSMON_CleanSensorStorage(&d);
  EXPECT_EQ(sim().monitor().value_count("Telephony|Calls", "Active"), 0);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SysMgmt, DeviceStatusNamesRegisteredAndGoneDevices) {
  sim().monitor().set_device(4, 9, "lobby-phone", 0x0A000A0Au, 5060);
  TID ids[2] = {{4, 9}, {5, 1}};
  TDevStatusRequest q{};
  q.DevIDlist.len = 2;
  q.DevIDlist.val = ids;
  TDevStatusResult r;
  TDevStatusResult_Construct(&r);
  VelmWrenSM_GetDeviceStatus(&r, &q);
  ASSERT_EQ(V(r.DevArray.len), 2u);
  EXPECT_EQ(V(r.DevArray.val[0].Type), DDT_Update);
  EXPECT_STREQ(r.DevArray.val[0].Update.Name, "lobby-phone");
  EXPECT_EQ(V(r.DevArray.val[0].Update.Port), 5060);
  EXPECT_EQ(V(r.DevArray.val[1].Type), DDT_Delete);
  EXPECT_EQ(V(r.DevArray.val[1].Delete.idx), 5);
  EXPECT_GE(V(r.DataVersion.Lo), 1u);
  TDevStatusResult_Free(&r);
  EXPECT_TRUE(take_reports().empty());
}
