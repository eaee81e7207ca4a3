// The software router's exports against velmsim: every export once in a table with its answer
// or the text of its refusal (one logical report, state as it was), the family's reporting rules
// (reported, left to the caller, rows in texts, service-protection codes), and the frame without
// a connection.
#include "TempFolder.h"
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SysCtlTestSupport.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Swr.h"
#include "uilib/router/SWR_Errors.h"
#include "uilib/router/SWR_Exports.h"
#include "xrpc/XRPC_Error.h"

using namespace sysctl_test;

namespace {

// A copy of a field of a packed record (gtest would bind a reference to it).
template <class T>
T V(T x) {
  return x;
}

// The address is in host order with the first octet in the top byte: 0x7F, 0x00, 0x87, 0x02 give
// 127, 0, 135, 2. The restart test at the end takes 0x7F008705 instead, so the two do not share an
// address.
constexpr std::uint32_t kAddress = 0x7F008702u;  // 127.0.135.2

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

// The request records hold plain char pointers, so literals need the cast. It is sound only while
// nobody writes through the pointer, because modifying a string literal is undefined behaviour.
char* S(const char* text) { return const_cast<char*>(text); }

// Fixture for the tests that need a live connection. The exports are called as a client would call
// them, while swr() reaches the simulated router directly, to arrange a condition or to check a
// result without going through the exports under test.
class Router : public Connected_Suite<kAddress> {
 protected:
  Sim_Swr& swr() { return sim().swr(); }
  // The whole object store as one text, so two states can be compared with a plain string
  // comparison and a mismatch prints both.
  std::string state() { return swr().objects().dump(); }

  // One row: the call, and the refusal text it reports ("" for none). A refusal leaves the
  // router's state as it was.
  struct Row {
    // Label added to each failure message, because all rows fail on the same source lines inside
    // run().
    const char* what;
    // Most calls capture their request record by reference, so the record has to outlive run() and
    // is read when the row executes, not when the table is built.
    std::function<void()> call;
    // Must not be null: run() reads its first character to choose between the two kinds of row.
    const char* refusal;
  };
  // Rows run in order against one router and build on each other, so moving a row can change the
  // answer of a later one. A failed ASSERT leaves only this function: the remaining rows are
  // skipped, but the calling test goes on.
  void run(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      // Taken anew for each row, since the successful rows before it may have changed the state.
      std::string before = state();
      r.call();
      // Taking the reports also empties the collection, so a report left by this call cannot be
      // counted against the next row.
      auto reports = take_reports();
      if (*r.refusal) {
        ASSERT_EQ(reports.size(), 1u) << r.what;
        EXPECT_EQ(V(reports[0].cls), dxLogical) << r.what;
        EXPECT_EQ(V(reports[0].text), V(r.refusal)) << r.what;
        // Catches a call that is refused but has already applied part of its request.
        EXPECT_EQ(state(), before) << r.what;
      } else {
        // For a row expected to succeed only silence is checked here; whether the setting took
        // effect is read back after the table.
        EXPECT_TRUE(reports.empty()) << r.what << ": " << (reports.empty() ? "" : reports[0].text);
      }
      // A refusal is an ordinary answer from the router and must not cost the connection, so this
      // holds for both kinds of row.
      EXPECT_TRUE(is_connected()) << r.what;
    }
  }
};

// Joins the interface names in list order, each followed by a semicolon, so one string comparison
// checks the content, the order and the count together.
std::string names_of(const SWR::BriefIfList& l) {
  std::string s;
  for (std::uint32_t i = 0; i < l.ifs.len; ++i) s += std::string(l.ifs.val[i].ifname) + ";";
  return s;
}

}  // namespace

// A plain TEST without the fixture, because its last part needs the client to be unconnected. It
// goes from the bare text lookups to the reporting functions and then to exports called with no
// connection, and it installs and removes the report callback itself.
TEST(RouterTexts, CodesOutsideTheTablesAreUnknown) {
  EXPECT_STREQ(SWR_ErrorText(0), "??NO ERROR??");
  EXPECT_STREQ(SWR_ErrorText(2), "No interface with the given name");
  // 77 is the last code with a text of its own; 78 and -1 probe just past the end and below the
  // start, where an unchecked table index would read out of bounds.
  EXPECT_STREQ(SWR_ErrorText(77), "Invalid list");
  EXPECT_STREQ(SWR_ErrorText(78), "Unknown Error");
  EXPECT_STREQ(SWR_ErrorText(-1), "Unknown Error");
  // Service-protection codes have a separate table with its own end: 16 still has a text, 17 does
  // not. The same number therefore means different things to the two lookup functions.
  EXPECT_STREQ(SWR_SvcPrtErrorText(15), "Service protection is busy");
  EXPECT_STREQ(SWR_SvcPrtErrorText(16), "Service protection availability check is timed out");
  EXPECT_STREQ(SWR_SvcPrtErrorText(17), "Unknown Error");

  ADLL_SetExceptionCallback(&record_report);
  // Drops whatever was collected earlier, so the counts below cover only this test's calls.
  take_reports();
  // Code 0 is success and produces no report, which is why the four calls here leave three
  // reports.
  SWR_ReportError(0);
  SWR_ReportTableError(21, 3);
  // Row 0 stands for no particular row, so the "Routing error in row" prefix is left out.
  SWR_ReportTableError(21, 0);
  // An unknown code is still reported, with the fallback text, so a refusal is not lost for lack
  // of a message.
  SWR_ReportError(99);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(V(r[0]), (Report{dxLogical, "Routing error in row 3: Bad next-hop IP address"}));
  EXPECT_EQ(V(r[1]), (Report{dxLogical, "Bad next-hop IP address"}));
  EXPECT_EQ(V(r[2]), (Report{dxLogical, "Unknown Error"}));

  // Without a connection: exactly one report and no code report after it.
  ASSERT_FALSE(is_connected());
  SWR_Enable_If("eth0");
  // Zeroed records are enough here: the call ends at the missing connection, before their content
  // matters.
  SWR::TableError te{};
  SWR::a_config_fw_rules rules{};
  SWR_Config_Fw_Rules(&te, &rules);
  r = take_reports();
  // Two calls, two reports. A third would mean that one of them also reported an error code
  // although no answer had arrived.
  ASSERT_EQ(r.size(), 2u);
  for (const Report& x : r) EXPECT_EQ(bare(x.text), "No connection, reconnecting...");
  // The unguarded calls report nothing and leave the caller's record alone.
  SWR::t_svcprt_data_result res{SWR::SVCPRT_BUSY, 77};
  SWR::t_svcprt_data_list data{};
  SWR_Set_Svc_Prt_Data(&res, &data);
  SWR_Start_Trial_Svc_Prt_Data(5);
  EXPECT_TRUE(take_reports().empty());
  // 77 was put into the record before the call as a marker; a cleared or overwritten result would
  // no longer hold it.
  EXPECT_EQ(V(res.hash), 77u);
  // The callback was set by hand above, so it is taken off again before other tests run.
  ADLL_DelExceptionCallback();
}

// Most settings are tried once on an interface that accepts them and once where they must be
// refused. The values are then read back through SWR_Get_If_Info, which shows that the accepted
// ones arrived and the refused ones did not replace them.
TEST_F(Router, InterfacesAndTheirSettings) {
  SWR::a_config_if_speed speed{S("eth0"), 1000000};  // 100 Mbit/s in units of 100 bit/s
  // 33 units of 100 bit/s are 3300 bit/s, which is no speed of an Ethernet port.
  SWR::a_config_if_speed bad_speed{S("eth0"), 33};
  SWR::a_config_if_duplex duplex{S("eth0"), true, true};
  SWR::a_config_if_duplex ppp_duplex{S("ppp0"), true, true};
  SWR::a_config_if_descr descr{S("eth0"), S("uplink")};
  SWR::a_config_if_power power{S("eth1"), false};
  // The same request as for eth1, but eth0 has no power control, so the refusal depends on the
  // port and not on the value.
  SWR::a_config_if_power no_power{S("eth0"), false};
  SWR::a_config_if_bridging bridging{S("eth0"), true};
  SWR::a_config_if_keepalive keepalive{S("ppp0"), 20};
  SWR::a_config_if_keepalive lo_keepalive{S("lo"), 20};
  SWR::a_config_if_mtu mtu{S("eth0"), 1400};
  SWR::a_config_if_mtu big_mtu{S("eth0"), 9000};
  SWR::ConfigEthIntfAddrMode mode{S("eth1"), SWR::IFADMODE_DHCP};
  SWR::a_config_if_mode eth_mode{S("eth0"), false, {1000000, true}};
  // 10000000 units of 100 bit/s are 1 Gbit/s. Together with the false flag the router refuses it,
  // with the same text as for an unsupported plain speed.
  SWR::a_config_if_mode bad_eth_mode{S("eth0"), false, {10000000, false}};
  // eth1 is disabled and then enabled again, so the later rows and the read-back find it in
  // service.
  run({
      {"Ping", [] { SWR_Ping(); }, ""},
      {"Clear_If_Counters", [] { SWR_Clear_If_Counters("eth0"); }, ""},
      {"Clear_If_Counters unknown", [] { SWR_Clear_If_Counters("eth9"); }, "No interface with the given name"},
      {"Disable_If", [] { SWR_Disable_If("eth1"); }, ""},
      {"Enable_If", [] { SWR_Enable_If("eth1"); }, ""},
      {"Reset_If", [] { SWR_Reset_If("eth0"); }, ""},
      {"Reset_If ppp", [] { SWR_Reset_If("ppp0"); }, "Reset operation is not supported for the interface"},
      {"Config_If_Speed", [&] { SWR_Config_If_Speed(&speed); }, ""},
      {"Config_If_Speed bad", [&] { SWR_Config_If_Speed(&bad_speed); }, "Requested interface speed is not supported"},
      {"Config_If_Duplex", [&] { SWR_Config_If_Duplex(&duplex); }, ""},
      {"Config_If_Duplex ppp", [&] { SWR_Config_If_Duplex(&ppp_duplex); }, "Duplex mode selection is not supported"},
      {"Config_If_Descr", [&] { SWR_Config_If_Descr(&descr); }, ""},
      {"Config_If_Power", [&] { SWR_Config_If_Power(&power); }, ""},
      {"Config_If_Power none", [&] { SWR_Config_If_Power(&no_power); }, "Port has no power control"},
      {"Config_If_Bridging", [&] { SWR_Config_If_Bridging(&bridging); }, "Bridging is not supported by the interface"},
      {"Config_If_KeepAlive", [&] { SWR_Config_If_KeepAlive(&keepalive); }, ""},
      {"Config_If_KeepAlive lo", [&] { SWR_Config_If_KeepAlive(&lo_keepalive); },
       "Interface or line protocol does not support keepalives"},
      {"Config_If_Mtu", [&] { SWR_Config_If_Mtu(&mtu); }, ""},
      {"Config_If_Mtu big", [&] { SWR_Config_If_Mtu(&big_mtu); }, "Bad max packet size"},
      {"Config_If_Addr_Mode", [&] { SWR_Config_If_Addr_Mode(&mode); }, ""},
      {"Config_If_Eth_Mode", [&] { SWR_Config_If_Eth_Mode(&eth_mode); }, ""},
      {"Config_If_Eth_Mode bad", [&] { SWR_Config_If_Eth_Mode(&bad_eth_mode); }, "Requested interface speed is not supported"},
  });

  SWR::IfInfo info;
  // Each reply record goes through Construct, the call and Free. After Free it has to be
  // constructed again before it can take another answer, as happens below for the second query.
  SWR::IfInfo_Construct(&info);
  SWR_Get_If_Info(&info, "eth0");
  EXPECT_EQ(V(info.error_code), SWR::ERR_SUCCESS);
  EXPECT_STREQ(info.descr, "uplink");
  // 1400 and not 9000: the refused larger size came later in the table and left the accepted one
  // in place.
  EXPECT_EQ(V(info.mtu), 1400);
  // Still 100 Mbit/s after the refused 3300 bit/s and 1 Gbit/s requests.
  EXPECT_EQ(V(info.speed), 1000000u);
  SWR::IfInfo_Free(&info);
  SWR::IfInfo_Construct(&info);
  SWR_Get_If_Info(&info, "nope");  // reported; the reply stays in the caller's record
  EXPECT_EQ(V(info.error_code), SWR::ERR_NO_IF);
  SWR::IfInfo_Free(&info);
  auto r = take_reports();
  // Exactly one report for the two queries, so the successful one was silent.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].text), "No interface with the given name");
}

// One list record is passed to call after call without being freed in between, which is how a
// caller that refreshes a view would use it. What is checked is when the export replaces the
// content and when it leaves it alone.
TEST_F(Router, InterfaceListIsReplacedOnlyByAGoodNonEmptyAnswer) {
  SWR::BriefIfList list;
  SWR::BriefIfList_Construct(&list);
  // The names come in the router's own order, not sorted: eth0.10 is last, behind lo. The
  // comparison depends on that order.
  SWR_Get_If_List(&list, SWR::IFT_ANY);
  EXPECT_EQ(names_of(list), "eth0;eth1;pppoe0;ppp0;lo;eth0.10;");
  SWR_Get_If_List(&list, SWR::IFT_VLAN);
  EXPECT_EQ(names_of(list), "eth0.10;");
  SWR_Get_If_List(&list, SWR::IFT_ETHERNET);
  EXPECT_EQ(names_of(list), "eth0;eth1;");
  SWR_Get_If_List(&list, SWR::IFT_STACKING);  // an empty answer keeps the older list
  EXPECT_EQ(names_of(list), "eth0;eth1;");
  EXPECT_TRUE(take_reports().empty());
  // A refusal is reported with its text, and the caller's list stays as it was.
  for (int code : {2, 77}) {
    // Adds the code to any failure message, since both passes run the same lines.
    SCOPED_TRACE(code);
    // Makes the simulated router answer the list request with this error code. It is written
    // straight into the object store, as no export asks for such a failure.
    swr().objects().put("kv", "get_if_list_error", std::to_string(code));
    SWR_Get_If_List(&list, SWR::IFT_ANY);
    // Reset before the checks, so a failed ASSERT below cannot leave the error switched on for
    // later calls.
    swr().objects().put("kv", "get_if_list_error", "0");
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(V(r[0].cls), dxLogical);
    // The expected text comes from the lookup checked in the first test: 2 gives "No interface
    // with the given name" and 77 gives "Invalid list".
    EXPECT_EQ(V(r[0].text), V(SWR_ErrorText(code)));
    EXPECT_EQ(names_of(list), "eth0;eth1;");
    EXPECT_TRUE(is_connected());
  }
  // With the error gone the same record takes a full answer again, so the refusals did not damage
  // it.
  SWR_Get_If_List(&list, SWR::IFT_ANY);
  EXPECT_EQ(names_of(list), "eth0;eth1;pppoe0;ppp0;lo;eth0.10;");
  SWR::BriefIfList_Free(&list);
  EXPECT_TRUE(take_reports().empty());
}

// Builds up addressing on eth1, then a route over it, then the PPP and class-of-service settings,
// reads everything back, and finally removes the route and the address. The order matters, because
// the route's next hop is reachable only through the address added first.
TEST_F(Router, AddressesRoutesAndPpp) {
  SWR::a_if_ip_address add{S("eth1"), 0x0A0A0001u, 24, false, false, 0, true, false};       // 10.10.0.1/24
  SWR::a_if_ip_address dup_addr{S("eth1"), 0xC0A8010Au, 24, false, false, 0, true, false};  // eth0's
  SWR::a_if_ip_address dup_net{S("eth1"), 0xC0A80105u, 24, false, false, 0, true, false};
  SWR::a_if_ip_address bad_addr{S("eth1"), 0xE0000001u, 24, false, false, 0, true, false};
  SWR::a_if_ip_address bad_mask{S("eth1"), 0x0A0B0000u, 24, false, false, 0, true, false};  // network's own
  SWR::a_if_ip_addr_delete del{S("eth1"), 0x0A0A0001u, 24};
  SWR::a_if_ip_addr_delete del_none{S("eth1"), 0x0A0C0001u, 24};
  SWR::a_ip_route route{S("main"), S(""), 0xAC100000u, 12, false, 1, 0x0A0A00FEu};           // 172.16/12
  // An identical copy, so the first add succeeds and the second collides with it.
  SWR::a_ip_route overlap = route;
  SWR::a_ip_route bad_net{S("main"), S(""), 0xAC100001u, 12, false, 1, 0x0A0A00FEu};
  SWR::a_ip_route bad_hop{S("main"), S(""), 0xAC200000u, 16, false, 1, 0x08080808u};
  SWR::a_ip_route no_gw{S("branch"), S(""), 0xAC200000u, 16, false, 1, 0x0A0A00FEu};
  SWR::a_ip_route_delete route_del{S("main"), S(""), 0xAC100000u, 12, 1, 0x0A0A00FEu};
  SWR::a_if_ip_remote remote{S("ppp0"), 0x0B000001u};
  SWR::a_if_ip_remote remote_eth{S("eth0"), 0x0B000001u};
  SWR::a_if_ip_attach attach{S("eth1"), S("main")};
  SWR::a_if_ip_attach attach_bad{S("eth1"), S("other")};
  SWR::a_config_ppp_retry retry{S("ppp0"), 60, 3, true, S("isp"), S("isp-secret")};
  SWR::a_config_ppp_retry retry_bad{S("ppp0"), 0, 3, true, S("isp"), S("isp-secret")};
  SWR::a_config_ppp_retry retry_eth{S("eth0"), 60, 3, true, S(""), S("")};
  SWR::a_config_ppp_vjc vjc{S("ppp0"), true, true, 15};
  SWR::PPPAuthInfo auth{S("ppp0"), S("isp2"), S("pap-secret")};
  SWR::CoSSettingsForRTP cos{SWR::ERR_SUCCESS, true, 6};
  // An 802.1p priority has three bits and runs from 0 to 7, so 9 does not fit.
  SWR::CoSSettingsForRTP cos_bad{SWR::ERR_SUCCESS, true, 9};
  run({
      {"If_IP_Address", [&] { SWR_If_IP_Address(&add); }, ""},
      {"If_IP_Address duplicate address", [&] { SWR_If_IP_Address(&dup_addr); },
       "This IP address is already configured for another interface"},
      {"If_IP_Address duplicate network", [&] { SWR_If_IP_Address(&dup_net); },
       "This IP network is already configured for an interface"},
      {"If_IP_Address multicast", [&] { SWR_If_IP_Address(&bad_addr); }, "Bad IP address for an interface"},
      {"If_IP_Address network address", [&] { SWR_If_IP_Address(&bad_mask); }, "Invalid IP address/mask combo"},
      {"IP_Route", [&] { SWR_IP_Route(&route); }, ""},
      {"IP_Route overlapping", [&] { SWR_IP_Route(&overlap); }, "This IP network is already configured for an interface"},
      {"IP_Route host bits", [&] { SWR_IP_Route(&bad_net); }, "Bad IP network prefix specification"},
      {"IP_Route unreachable hop", [&] { SWR_IP_Route(&bad_hop); }, "Bad next-hop IP address"},
      {"IP_Route no gateway", [&] { SWR_IP_Route(&no_gw); }, "No such IP gateway"},
      {"If_IP_Addr_Delete not there", [&] { SWR_If_IP_Addr_Delete(&del_none); }, "There's no such IP address"},
      {"If_IP_Remote", [&] { SWR_If_IP_Remote(&remote); }, ""},
      {"If_IP_Remote not p2p", [&] { SWR_If_IP_Remote(&remote_eth); }, "Not a Point-to-Point interface"},
      {"If_IP_Attach", [&] { SWR_If_IP_Attach(&attach); }, ""},
      {"If_IP_Attach unknown gateway", [&] { SWR_If_IP_Attach(&attach_bad); }, "No such IP gateway"},
      {"Config_PPP_Retry", [&] { SWR_Config_PPP_Retry(&retry); }, ""},
      {"Config_PPP_Retry zero timer", [&] { SWR_Config_PPP_Retry(&retry_bad); }, "Bad value for a PPP parameter"},
      {"Config_PPP_Retry ethernet", [&] { SWR_Config_PPP_Retry(&retry_eth); }, "Interface is not in PPP mode"},
      {"Config_PPP_VJC", [&] { SWR_Config_PPP_VJC(&vjc); }, ""},
      {"Config_PPP_Auth_Info", [&] { SWR_Config_PPP_Auth_Info(&auth); }, ""},
      {"SetCoSForRTP", [&] { SWR_SetCoSForRTP(&cos); }, ""},
      {"SetCoSForRTP priority 9", [&] { SWR_SetCoSForRTP(&cos_bad); }, "Could not set Class of Service"},
      {"Config_Save", [] { SWR_Config_Save(); }, ""},
  });
  // Exactly one, from the Config_Save row: the configuration calls before it do not save on their
  // own.
  EXPECT_EQ(swr().saves(), 1u);

  SWR::IfIpInfo ip;
  SWR::IfIpInfo_Construct(&ip);
  SWR_Get_If_IP_Info(&ip, "eth1");
  // Only the accepted address is there; the four refused ones left nothing behind.
  ASSERT_EQ(V(ip.addrs.len), 1u);
  EXPECT_EQ(V(ip.addrs.val[0].addr), 0x0A0A0001u);
  SWR::IfIpInfo_Free(&ip);

  SWR::a_show_ip_routes q{S("main"), SWR::IPR_STATIC, 0, false, 0, 0, 0, 0, 0};
  SWR::IpRoutingTable t;
  SWR::IpRoutingTable_Construct(&t);
  SWR_Show_IP_Routes(&t, &q);
  ASSERT_EQ(V(t.routes.len), 2u);  // the default route and 172.16/12
  EXPECT_EQ(V(t.routes.val[1].prefix), 0xAC100000u);
  EXPECT_STREQ(t.routes.val[1].ifname, "eth1");
  SWR::IpRoutingTable_Free(&t);
  q.table = SWR::IPR_FORWARDING;
  // The limit is smaller than the forwarding table, so the answer is cut to two routes and
  // more_info tells the caller that others follow.
  q.max_cnt = 2;
  SWR::IpRoutingTable_Construct(&t);
  SWR_Show_IP_Routes(&t, &q);
  EXPECT_EQ(V(t.routes.len), 2u);
  EXPECT_TRUE(V(t.more_info));
  SWR::IpRoutingTable_Free(&t);

  SWR::a_show_ip_supernets sq{S("main"), SWR::IPR_STATIC, 0xAC110000u, 16};
  SWR::IpRoutingTable_Construct(&t);
  SWR_Show_IP_Supernets(&t, &sq);
  ASSERT_EQ(V(t.routes.len), 2u);  // 0/0 and 172.16/12 hold 172.17/16
  SWR::IpRoutingTable_Free(&t);

  IpDefaults d{};
  SWR_Get_IP_Defaults(&d);
  EXPECT_EQ(V(d.ip), 0xC0A8010Au);
  EXPECT_EQ(V(d.gw), 0xC0A80101u);

  SWR::PPPInfo ppp;
  SWR::PPPInfo_Construct(&ppp);
  SWR_Get_PPP_Info(&ppp, "ppp0");
  // The accepted 60; the later request with a zero timer was refused and did not replace it.
  EXPECT_EQ(V(ppp.retry_timer), 60u);
  // The retry settings first stored the user "isp", then the separate authentication call
  // overwrote it, so the later call wins.
  EXPECT_STREQ(ppp.user, "isp2");
  SWR::PPPInfo_Free(&ppp);

  SWR::CoSSettingsForRTP got;
  SWR::CoSSettingsForRTP_Construct(&got);
  SWR_GetCoSForRTP(&got);
  // Still 6 after the refused priority 9.
  EXPECT_EQ(V(got.dot1p_priority), 6u);
  EXPECT_TRUE(V(got.enable));

  SWR::pingRequest ping{S("10.10.0.1"), 56, 64};
  SWR::pingResult pr;
  SWR::pingResult_Construct(&pr);
  SWR_sendPing(&pr, &ping);
  EXPECT_EQ(V(pr.error_code), SWR::ERR_SUCCESS);
  SWR::pingResult_Free(&pr);
  EXPECT_TRUE(take_reports().empty());
  // No host answers at this address. The failed ping is a normal reply with an error code, and the
  // export turns it into a report.
  ping.address = S("203.0.113.9");
  SWR::pingResult_Construct(&pr);
  SWR_sendPing(&pr, &ping);
  SWR::pingResult_Free(&pr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].text), "ICMP Echo response not received");

  // Removal comes last because the queries above need the route and the address. Deleting the
  // route a second time shows that the first delete took effect.
  run({
      {"IP_Route_Delete", [&] { SWR_IP_Route_Delete(&route_del); }, ""},
      {"IP_Route_Delete again", [&] { SWR_IP_Route_Delete(&route_del); }, "No such IP route"},
      {"If_IP_Addr_Delete", [&] { SWR_If_IP_Addr_Delete(&del); }, ""},
  });
}

// A set of addresses is applied as a whole. When one entry is bad, the report names its row, and
// run() checks that the good entries before it were not kept.
TEST_F(Router, AddressSetNamesTheRowOfItsRefusal) {
  SWR::IfIpAddress rows[3] = {};
  rows[0].addr = 0x0A140001u;  // 10.20.0.1/16
  rows[0].nml = 16;
  rows[1].addr = 0x0A150001u;
  rows[1].nml = 16;
  rows[2].addr = 0xC0A80163u;  // eth0's network
  rows[2].nml = 24;
  SWR::a_if_ip_addr_set set{S("eth1"), {3, rows}};
  // The same array with a count of 2 stops before the bad entry, so this set is accepted.
  SWR::a_if_ip_addr_set good{S("eth1"), {2, rows}};
  // The rows are good and only the interface is unknown. Such a refusal concerns no single row, so
  // its text has no row prefix.
  SWR::a_if_ip_addr_set none{S("eth7"), {2, rows}};
  run({
      {"If_IP_Addr_Set row 3", [&] { SWR_If_IP_Addr_Set(&set); },
       "Routing error in row 3: This IP network is already configured for an interface"},
      {"If_IP_Addr_Set unknown interface", [&] { SWR_If_IP_Addr_Set(&none); }, "No interface with the given name"},
      {"If_IP_Addr_Set", [&] { SWR_If_IP_Addr_Set(&good); }, ""},
  });
}

// Creates a filter table and a source-NAT table, fills the filter, binds both to interfaces and
// then reads all of it back. Rules need their table and bindings need both, so the accepted rows
// in the middle depend on the ones at the top.
TEST_F(Router, FirewallTablesRulesAndInterfaces) {
  SWR::FwTableName filter{SWR::FT_FILTER, S("from_lan")};
  SWR::FwTableName snat{SWR::FT_SRC_NAT, S("out_nat")};
  SWR::FwTableName bad_name{SWR::FT_FILTER, S("has space")};
  // The cast gives a value outside the named table types, to reach the check on the type itself.
  SWR::FwTableName bad_type{SWR::FwTableType(7), S("x")};
  SWR::FwTableName missing{SWR::FT_FILTER, S("nothing")};
  // Zeroed, so a field not set below holds zero; rules[1] relies on this and sets only its action.
  SWR::FwRule rules[3] = {};
  rules[0].proto_mode = SWR::FM_POSITIVE;
  rules[0].proto = 6;
  rules[0].dport_mode = SWR::FM_POSITIVE;
  // The destination port is a range with both ends included in the record; equal ends select the
  // single port 5060.
  rules[0].dport_l = rules[0].dport_h = 5060;
  rules[0].action = SWR::FA_ACCEPT;
  rules[1].action = SWR::FA_DROP;
  rules[2] = rules[0];  // the first again
  SWR::a_config_fw_rules two{SWR::FT_FILTER, S("from_lan"), {2, rules}};
  // The array is shared with the list above and only the count differs: 2 stops before the
  // repeated rule, 3 takes it in.
  SWR::a_config_fw_rules dup{SWR::FT_FILTER, S("from_lan"), {3, rules}};
  // Masquerading rewrites the source address, so it belongs to source NAT and is refused in a
  // filter table.
  SWR::FwRule masq{};
  masq.action = SWR::FA_MASQUERADE;
  SWR::a_config_fw_rules masq_in_filter{SWR::FT_FILTER, S("from_lan"), {1, &masq}};
  // Two equal entries. With a count of 1 they form a valid binding, with 2 the same output
  // interface appears twice.
  SWR::FwIfFilter filters[2] = {{S("from_lan"), S("eth0")}, {S("from_lan"), S("eth0")}};
  SWR::a_config_if_fw if_fw{S("eth1"), {1, filters}};
  SWR::a_config_if_fw if_fw_twice{S("eth1"), {2, filters}};
  // The table exists and only the output interface is unknown, so the refusal can come from
  // nothing else.
  SWR::FwIfFilter unknown_out{S("from_lan"), S("eth5")};
  SWR::a_config_if_fw if_fw_out{S("eth1"), {1, &unknown_out}};
  SWR::a_config_if_nat nat{S("eth0"), S("out_nat")};
  SWR::a_config_if_nat nat_missing{S("eth0"), S("nothing")};
  SWR::a_config_if_nat dnat{S("eth0"), S("")};
  SWR::TableError te{};
  // The filter is deleted only after Config_If_Fw has bound it to eth1, which is what makes that
  // delete fail. The refusal uses the bad-name text, while a table that does not exist has a text
  // of its own.
  run({
      {"Fw_Table_Add", [&] { SWR_Fw_Table_Add(&filter); }, ""},
      {"Fw_Table_Add source NAT", [&] { SWR_Fw_Table_Add(&snat); }, ""},
      {"Fw_Table_Add again", [&] { SWR_Fw_Table_Add(&filter); }, "Bad name for Firewall/NAT table"},
      {"Fw_Table_Add bad name", [&] { SWR_Fw_Table_Add(&bad_name); }, "Bad name for Firewall/NAT table"},
      {"Fw_Table_Add bad type", [&] { SWR_Fw_Table_Add(&bad_type); }, "Bad Firewall/NAT table type"},
      {"Config_Fw_Rules", [&] { SWR_Config_Fw_Rules(&te, &two); }, ""},
      // A refused rule list names no row in its text; the row is the caller's to read.
      {"Config_Fw_Rules duplicate rule", [&] { SWR_Config_Fw_Rules(&te, &dup); }, "Malformed or incorrect Firewall/NAT rule"},
      {"Config_Fw_Rules masquerade in a filter", [&] { SWR_Config_Fw_Rules(&te, &masq_in_filter); },
       "Malformed or incorrect Firewall/NAT rule"},
      {"Config_If_Fw", [&] { SWR_Config_If_Fw(&if_fw); }, ""},
      {"Config_If_Fw same output twice", [&] { SWR_Config_If_Fw(&if_fw_twice); }, "Same output interface specified twice"},
      {"Config_If_Fw unknown output", [&] { SWR_Config_If_Fw(&if_fw_out); }, "No such output interface"},
      {"Config_If_SNat", [&] { SWR_Config_If_SNat(&nat); }, ""},
      {"Config_If_SNat unknown table", [&] { SWR_Config_If_SNat(&nat_missing); }, "No such Firewall/NAT table"},
      {"Config_If_DNat cleared", [&] { SWR_Config_If_DNat(&dnat); }, ""},
      {"Fw_Table_Delete in use", [&] { SWR_Fw_Table_Delete(&filter); }, "Bad name for Firewall/NAT table"},
      {"Fw_Table_Delete missing", [&] { SWR_Fw_Table_Delete(&missing); }, "No such Firewall/NAT table"},
      {"Fw_Config_Save", [] { SWR_Fw_Config_Save(); }, ""},
  });
  // All three rule calls write into the same te, so what is read here is the answer to the last
  // one, the masquerade rule.
  EXPECT_EQ(V(te.error_code), SWR::ERR_BAD_FW_RULE);
  EXPECT_EQ(V(te.row), 1u);  // masquerade: the only row

  SWR::FwRules got;
  SWR::FwRules_Construct(&got);
  SWR_List_Fw_Rules(&got, &filter);
  // The two accepted rules. The refused lists with the same table name came later and did not
  // replace them.
  ASSERT_EQ(V(got.rules.len), 2u);
  EXPECT_EQ(V(got.rules.val[0].dport_l), 5060);
  SWR::FwRules_Free(&got);
  SWR::FwRules_Construct(&got);
  SWR_List_Fw_Rules(&got, &missing);  // left to the caller: no report
  EXPECT_EQ(V(got.error_code), SWR::ERR_NO_FW_TABLE);
  SWR::FwRules_Free(&got);

  SWR::FwTables tables;
  SWR::FwTables_Construct(&tables);
  SWR_List_Fw_Tables(&tables, SWR::FT_ALL_TABLES);
  EXPECT_EQ(V(tables.tables.len), 3u);  // input, from_lan, out_nat
  SWR::FwTables_Free(&tables);

  SWR::FwIfInfo fi;
  SWR::FwIfInfo_Construct(&fi);
  SWR_Get_Fw_If_Info(&fi, "eth1");
  // One binding, from the accepted request; neither refused one added to it.
  ASSERT_EQ(V(fi.filters.len), 1u);
  EXPECT_STREQ(fi.filters.val[0].out_if, "eth0");
  SWR::FwIfInfo_Free(&fi);
  SWR::FwIfInfo_Construct(&fi);
  SWR_Get_Fw_If_Info(&fi, "eth0");
  // The source-NAT binding of eth0 outlasted the refused change to an unknown table and the
  // separate destination-NAT call.
  EXPECT_STREQ(fi.src_nat, "out_nat");
  SWR::FwIfInfo_Free(&fi);

  SWR::FwStats stats;
  SWR::FwStats_Construct(&stats);
  SWR_Get_Fw_Stats(&stats, &filter);
  // One entry of statistics for each of the table's two rules.
  EXPECT_EQ(V(stats.stats.len), 2u);
  SWR::FwStats_Free(&stats);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_GE(swr().saves(), 1u);
}

// New protection data goes through three steps: Set stores a proposal and returns its hash,
// Start_Trial begins the trial for that hash, and Commit makes it permanent. The test first
// commits without a trial to see the refusals, then follows the full path and reads the data back.
TEST_F(Router, ServiceProtectionTrialAndCommit) {
  SWR::t_svcprt_table table;
  SWR::t_svcprt_table_Construct(&table);
  SWR_Get_Svc_Prt_Table(&table);
  EXPECT_EQ(V(table.columns.len), 12u);
  SWR::t_svcprt_table_Free(&table);
  SWR::t_svcprt_states states;
  SWR::t_svcprt_states_Construct(&states);
  SWR_Get_Svc_Prt_States(&states);
  EXPECT_EQ(V(states.states.len), 4u);
  SWR::t_svcprt_states_Free(&states);

  SWR::t_svcprt_subnet subnet{S("10.1.0.0/16")};
  SWR::t_svcprt_net net{S("branch"), {1, &subnet}};
  SWR::t_svcprt_svc svc{11, SWR::SVCPRT_STATE_DROP};
  SWR::t_svcprt_int_list row{S("eth0"), S(""), S("branch"), S("10.1.0.0"), S("255.255.0.0"), {1, &svc}};
  // Holds pointers to row and net, not copies of them. The last part of the test relies on this
  // when it edits row and sends data again.
  SWR::t_svcprt_data_list data{SWR::SVCPRT_OK, {1, &row}, {1, &net}};
  SWR::t_svcprt_data_result res{};
  SWR_Set_Svc_Prt_Data(&res, &data);
  EXPECT_EQ(V(res.err), SWR::SVCPRT_OK);
  // The hash identifies this proposal in the trial and commit calls that follow, so it has to be a
  // real value.
  EXPECT_NE(V(res.hash), 0u);

  // Without the trial the commit times out; busy is reported; a wrong hash is a general error.
  swr().set_service_protection_busy(false);
  std::string before = state();
  SWR_Commit_Svc_Prt_Data(res.hash);
  swr().set_service_protection_busy(true);
  SWR_Commit_Svc_Prt_Data(res.hash);
  swr().set_service_protection_busy(false);
  // Busy is switched off again first, so the wrong hash is the only thing left to object to.
  SWR_Commit_Svc_Prt_Data(res.hash + 1);
  auto r = take_reports();
  // One report for each of the three commits, in call order.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(V(r[0]), (Report{dxLogical, "Service protection availability check is timed out"}));
  EXPECT_EQ(V(r[1]), (Report{dxLogical, "Service protection is busy"}));
  EXPECT_EQ(V(r[2]), (Report{dxLogical, "General error"}));
  // None of the refused commits changed the stored state.
  EXPECT_EQ(state(), before);

  SWR_Start_Trial_Svc_Prt_Data(res.hash);  // one-way: returns without an answer
  // The trial call brings no answer, so its return does not prove that the router has handled it.
  // Committing without this wait could still meet the timeout seen above.
  EXPECT_TRUE(wait_for([&] { return swr().service_protection_trial(); }));
  // The same hash that was refused before is accepted now, because its trial has started.
  SWR_Commit_Svc_Prt_Data(res.hash);
  EXPECT_TRUE(take_reports().empty());
  SWR::t_svcprt_data_list got;
  SWR::t_svcprt_data_list_Construct(&got);
  SWR_Get_Svc_Prt_Data(&got);
  ASSERT_EQ(V(got.int_list.len), 1u);
  EXPECT_STREQ(got.int_list.val[0].src_network_name, "branch");
  SWR::t_svcprt_data_list_Free(&got);

  // Changes the row inside data through the pointer it holds. An unknown interface makes the
  // router refuse the whole set.
  row.if_name = S("eth9");
  SWR_Set_Svc_Prt_Data(&res, &data);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(V(r[0].text), "Unsufficient number of source networks in Protection services table");
}

// Covers the manual network lists, lifting a ban, the protection options, and the ids and file
// operations of the policy store. Most refusals are reported, but a failed file operation is
// returned in its result record only.
TEST_F(Router, NetworkListsBansOptionsAndPolicyIds) {
  SWR::NetworksListItem items[2] = {{0x0A000000u, 8}, {0xC0000200u, 24}};
  SWR::a_networks_list add{SWR::NetworksListBlackManual, SWR::NetworkListsIssueManual, {{2, items}}};
  SWR::a_networks_list del{SWR::NetworksListBlackManual, SWR::NetworkListsIssueManual, {{1, items}}};
  SWR::NetworksListItem bad_item{0x0A000001u, 8};
  SWR::a_networks_list bad{SWR::NetworksListBlackManual, SWR::NetworkListsIssueManual, {{1, &bad_item}}};
  // A list the router maintains itself; manual entries are refused although the item is valid.
  SWR::a_networks_list automatic{SWR::NetworksListWhiteAutoStatic, SWR::NetworkListsIssueManual, {{1, items}}};
  SWR::ServiceProtectionOptions opts{true, true, false};
  // Network security off keeps the reactor setting (it bans nobody then).
  SWR::ServiceProtectionOptions reactor_kept{false, true, false};
  // 0xCB007107 is 203.0.113.7. The ban is planted in the simulator so that the first Amnesty has
  // something to lift and the second finds nothing.
  swr().add_ban(0xCB007107u, SWR::FailIssueSIP, SWR::BannedPermanently);
  run({
      {"AddToNetworksList", [&] { SWR_AddToNetworksList(&add); }, ""},
      {"AddToNetworksList host bits", [&] { SWR_AddToNetworksList(&bad); }, "Invalid list"},
      {"AddToNetworksList automatic list", [&] { SWR_AddToNetworksList(&automatic); }, "Invalid list"},
      {"RemoveFromNetworksList", [&] { SWR_RemoveFromNetworksList(&del); }, ""},
      {"RemoveFromNetworksList again", [&] { SWR_RemoveFromNetworksList(&del); }, "Invalid list"},
      {"Amnesty", [] { SWR_Amnesty(0xCB007107u); }, ""},
      {"Amnesty not banned", [] { SWR_Amnesty(0xCB007107u); }, "Invalid IP Address"},
      {"SetServiceProtectionOptions", [&] { SWR_SetServiceProtectionOptions(&opts); }, ""},
      {"SetServiceProtectionOptions reactor kept", [&] { SWR_SetServiceProtectionOptions(&reactor_kept); }, ""},
      {"SPM_ResetStatistics", [] { SWR_SPM_ResetStatistics(); }, ""},
  });
  SWR::NetworksListResult nl;
  SWR::NetworksListResult_Construct(&nl);
  SWR_GetNetworksList(&nl, SWR::NetworksListBlackManual);
  ASSERT_EQ(V(nl.list.list.len), 1u);
  EXPECT_EQ(V(nl.list.list.val[0].address), 0xC0000200u);
  SWR::NetworksListResult_Free(&nl);

  SWR::BansListResult bans;
  SWR::BansListResult_Construct(&bans);
  SWR_GetBansList(&bans);
  EXPECT_EQ(V(bans.list.len), 0u);
  SWR::BansListResult_Free(&bans);

  SWR::ServiceProtectionOptions got{};
  SWR_GetServiceProtectionOptions(&got);
  // The last options sent had network security off and the reactor on, and the reactor flag comes
  // back unchanged.
  EXPECT_TRUE(V(got.reactor_enabled));

  // A value the router would not hand out, so an unwritten result is noticed.
  std::int32_t id = -5;
  SWR_SPM_NewPrimaryRecId(&id);
  EXPECT_EQ(id, 101);  // above the seeded policy's records
  SWR_SPM_NewPrimaryRecId(&id);
  // Each request hands out the next id, even though no record was created with the first.
  EXPECT_EQ(id, 102);
  swr().set_spm_mode(3);
  SWR_SPM_SPMModeId(&id);
  EXPECT_EQ(id, 3);

  // A write of a policy file: End without Begin is refused; Begin gives the holder's user id,
  // End raises the version by one and frees the file.
  SWR::TSPMFileOperation op{};
  op.FileId = 4;
  op.FileVersion = 1;
  op.OperationId = SWR::spmfoiWrite;
  // The End phase is sent first on purpose, before the file is held by anyone.
  op.PhaseId = SWR::spmfopiEnd;
  SWR::TSPMFileOperationResult res;
  SWR::TSPMFileOperationResult_Construct(&res);
  SWR_SPM_FileOperation(&res, &op);
  EXPECT_EQ(V(res.ResultId), SWR::spmfoeiError);
  SWR::TSPMFileOperationResult_Free(&res);
  op.PhaseId = SWR::spmfopiBegin;
  SWR::TSPMFileOperationResult_Construct(&res);
  SWR_SPM_FileOperation(&res, &op);
  EXPECT_EQ(V(res.ResultId), SWR::spmfoeiSuccess);
  EXPECT_EQ(V(res.FileInfo.FileStateId), SWR::spmfsiWriting);
  // The id has to be copied out before the result is freed. The End request then carries it, to
  // show that it comes from the holder of the file.
  op.UserRId = V(res.Operation.UserRId);
  EXPECT_NE(op.UserRId, 0u);
  SWR::TSPMFileOperationResult_Free(&res);
  op.PhaseId = SWR::spmfopiEnd;
  SWR::TSPMFileOperationResult_Construct(&res);
  SWR_SPM_FileOperation(&res, &op);
  EXPECT_EQ(V(res.ResultId), SWR::spmfoeiSuccess);
  // Version 1 was sent in the request, and finishing the write raised it to 2.
  EXPECT_EQ(V(res.FileInfo.FileVersion), 2u);
  EXPECT_EQ(V(res.FileInfo.FileStateId), SWR::spmfsiNil);
  SWR::TSPMFileOperationResult_Free(&res);
  EXPECT_TRUE(take_reports().empty());
}

// Proposals, peers and tunnels refer to each other by tag. The test creates them from the bottom
// up, reads them back, looks for the preshared key in the log, and removes them from the top down.
TEST_F(Router, VpnObjectsAreCheckedAndTheKeyNeverReachesTheLog) {
  SWR::Phase1Proposal p1;
  SWR::Phase1Proposal_Construct(&p1);
  p1.tag = S("ike-aes");
  p1.encryption_algorithm = SWR::P1_EA_AES128;
  SWR::Phase2Proposal p2;
  SWR::Phase2Proposal_Construct(&p2);
  p2.tag = S("esp-aes");
  // The peer lists its proposals by tag, and this one has to equal the tag of p1.
  SWR::p1proposal_tag_ p1names[1] = {{S("ike-aes")}};
  SWR::IKEPeer peer;
  SWR::IKEPeer_Construct(&peer);
  peer.tag = S("hq");
  peer.local_wan_address_type = SWR::AT_IPv4;
  peer.local_wan_address = S("198.51.100.1");
  peer.remote_wan_address_type = SWR::AT_IPv4;
  peer.remote_wan_address = S("203.0.113.1");
  peer.p1_mode = SWR::P1M_MAIN;
  peer.preshared_key = S("Very-Secret-PSK-91");
  // The count goes with a pointer to the local array. These hand-filled records point at literals
  // and locals and own nothing, so no Free call follows for them, and the copies made below share
  // the same pointers.
  peer.p1proposal_names = {1, p1names};
  SWR::IKEPeer fqdn_main = peer;
  fqdn_main.tag = S("fqdn");
  // Main mode is inherited from peer, and naming the remote side by host name is what conflicts
  // with it.
  fqdn_main.remote_wan_address_type = SWR::AT_FQDN;
  fqdn_main.remote_wan_address = S("vpn.example");
  SWR::IKEPeer bad_wan = peer;
  bad_wan.tag = S("badwan");
  // 300 exceeds the largest octet, 255.
  bad_wan.local_wan_address = S("300.1.1.1");
  SWR::IKEPeer renamed = peer;
  // For an update, old_tag selects the stored object and tag is the name it has afterwards, so
  // this turns "hq" into "head-office".
  renamed.old_tag = S("hq");
  renamed.tag = S("head-office");
  SWR::IKEPeer missing_peer = peer;
  missing_peer.old_tag = S("nobody");
  SWR::p2proposal_tag_ p2names[1] = {{S("esp-aes")}};
  SWR::IPSecTunnel tunnel;
  SWR::IPSecTunnel_Construct(&tunnel);
  tunnel.tag = S("lan-lan");
  tunnel.local_address_type = SWR::AT_IPv4;
  tunnel.local_address = S("192.168.1.0/24");
  tunnel.remote_address_type = SWR::AT_IPv4;
  tunnel.remote_address = S("10.99.0.0/16");
  tunnel.p2proposal_names = {1, p2names};
  // The name after the rename, so the tunnel can be created only once the update_ike_peer row has
  // run.
  tunnel.ike_peer_tag = S("head-office");
  tunnel.enabled = true;
  SWR::IPSecTunnel bad_id = tunnel;
  bad_id.tag = S("bad");
  bad_id.remote_address = S("10.99.0.1/16");
  SWR::IPSecTunnel no_peer = tunnel;
  no_peer.tag = S("lonely");
  // The name from before the rename; by the time this row runs no peer has it.
  no_peer.ike_peer_tag = S("hq");
  SWR::IPSecTunnel tunnel_update = tunnel;
  tunnel_update.old_tag = S("lan-lan");
  tunnel_update.enabled = false;
  SWR::Phase1Proposal p1_update = p1;
  p1_update.old_tag = S("ike-aes");
  p1_update.lifetime_in_seconds = 3600;
  SWR::Phase2Proposal p2_update = p2;
  p2_update.old_tag = S("esp-aes");
  // The first row tries the peer before its proposal exists, and the same record is accepted later
  // once "ike-aes" is there. The restart comes after the tunnel is stored, so that the queries
  // below find it active.
  run({
      {"config_ike_peer without proposals", [&] { SWR_config_ike_peer(&peer); }, "Phase 1 proposal not found"},
      {"config_phase1_proposal", [&] { SWR_config_phase1_proposal(&p1); }, ""},
      {"config_phase1_proposal again", [&] { SWR_config_phase1_proposal(&p1); }, "Phase 1 proposal duplicate tag found"},
      {"update_phase1_proposal", [&] { SWR_update_phase1_proposal(&p1_update); }, ""},
      {"config_phase2_proposal", [&] { SWR_config_phase2_proposal(&p2); }, ""},
      {"update_phase2_proposal", [&] { SWR_update_phase2_proposal(&p2_update); }, ""},
      {"config_ike_peer", [&] { SWR_config_ike_peer(&peer); }, ""},
      {"config_ike_peer again", [&] { SWR_config_ike_peer(&peer); }, "VPN IKE Peer duplicate tag found"},
      {"config_ike_peer main mode with a name", [&] { SWR_config_ike_peer(&fqdn_main); },
       "In Main Mode, both IKE peers must be of type IPv4"},
      {"config_ike_peer bad address", [&] { SWR_config_ike_peer(&bad_wan); },
       "Invalid IP address configured for IKE Phase 1 Local WAN IP address"},
      {"update_ike_peer renamed", [&] { SWR_update_ike_peer(&renamed); }, ""},
      {"update_ike_peer unknown", [&] { SWR_update_ike_peer(&missing_peer); }, "VPN IKE Peer not found"},
      {"config_ipsec_tunnel", [&] { SWR_config_ipsec_tunnel(&tunnel); }, ""},
      {"config_ipsec_tunnel again", [&] { SWR_config_ipsec_tunnel(&tunnel); }, "VPN IPSec Tunnel duplicate tag found"},
      {"config_ipsec_tunnel host in remote id", [&] { SWR_config_ipsec_tunnel(&bad_id); },
       "Invalid IP address/mask combo configured for IKE Phase 2 Remote ID."},
      {"config_ipsec_tunnel old peer tag", [&] { SWR_config_ipsec_tunnel(&no_peer); }, "VPN IKE Peer not found"},
      {"save_and_restart_VPN", [] { SWR_save_and_restart_VPN(); }, ""},
      {"reset_active_ipsec_tunnels_counters", [] { SWR_reset_active_ipsec_tunnels_counters(); }, ""},
  });

  SWR::CollectionOf_ActiveIPSecTunnels active;
  SWR::CollectionOf_ActiveIPSecTunnels_Construct(&active);
  SWR_get_active_ipsec_tunnels(&active);
  ASSERT_EQ(V(active.active_ipsec_tunnels.len), 1u);
  // Zero after the counter reset at the end of the table.
  EXPECT_EQ(V(active.active_ipsec_tunnels.val[0].bytes_in), 0u);
  SWR::CollectionOf_ActiveIPSecTunnels_Free(&active);

  SWR::CollectionOf_IKEPeers peers;
  SWR::CollectionOf_IKEPeers_Construct(&peers);
  SWR_get_ike_peer(&peers, "");
  // One peer although several were sent: the refused ones were not stored, and the rename replaced
  // the old entry instead of adding a second.
  ASSERT_EQ(V(peers.ike_peers.len), 1u);
  EXPECT_STREQ(peers.ike_peers.val[0].tag, "head-office");
  SWR::CollectionOf_IKEPeers_Free(&peers);
  SWR::CollectionOf_IKEPeers_Construct(&peers);
  SWR_get_ike_peer(&peers, "hq");  // left to the caller
  // A lookup that finds nothing is told by the code in the record and gives no report, unlike the
  // failed updates and deletes.
  EXPECT_EQ(V(peers.error_code), SWR::ERR_IKE_PEER_NOT_FOUND);
  EXPECT_EQ(V(peers.ike_peers.len), 0u);
  SWR::CollectionOf_IKEPeers_Free(&peers);
  SWR::CollectionOf_IPSecTunnels tunnels;
  SWR::CollectionOf_IPSecTunnels_Construct(&tunnels);
  SWR_get_ipsec_tunnel(&tunnels, "lan-lan");
  ASSERT_EQ(V(tunnels.ipsec_tunnels.len), 1u);
  EXPECT_STREQ(tunnels.ipsec_tunnels.val[0].ike_peer_tag, "head-office");
  SWR::CollectionOf_IPSecTunnels_Free(&tunnels);
  SWR::CollectionOf_Phase1Proposals p1s;
  SWR::CollectionOf_Phase1Proposals_Construct(&p1s);
  SWR_get_phase1_proposal(&p1s, "");
  ASSERT_EQ(V(p1s.p1proposals.len), 1u);
  // The lifetime set by update_phase1_proposal, so the update changed the stored proposal.
  EXPECT_EQ(V(p1s.p1proposals.val[0].lifetime_in_seconds), 3600u);
  SWR::CollectionOf_Phase1Proposals_Free(&p1s);
  SWR::CollectionOf_Phase2Proposals p2s;
  SWR::CollectionOf_Phase2Proposals_Construct(&p2s);
  SWR_get_phase2_proposal(&p2s, "missing");
  EXPECT_EQ(V(p2s.error_code), SWR::ERR_P2PROPOSAL_NOT_FOUND);
  SWR::CollectionOf_Phase2Proposals_Free(&p2s);

  SWR::vpn_log log;
  SWR::vpn_log_Construct(&log);
  SWR_get_vpn_log(&log);
  std::string text;
  for (std::uint32_t i = 0; i < log.lines.len; ++i) text += std::string(log.lines.val[i].line) + "\n";
  SWR::vpn_log_Free(&log);
  // Shows that the log does mention the peer. Without this, an empty log would pass the two key
  // checks below.
  EXPECT_NE(text.find("IKE peer hq"), std::string::npos);
  EXPECT_EQ(text.find("Very-Secret-PSK-91"), std::string::npos);
  // Looks at the simulator's own log as well, so a key removed only on the way to the client would
  // still be found.
  EXPECT_EQ(swr().vpn_log().find("Very-Secret-PSK-91"), std::string::npos);
  EXPECT_TRUE(take_reports().empty());

  // Objects go in reverse order of their references: the tunnel, then the peer it names, then the
  // proposals. The repeated deletes check that the first ones took effect.
  run({
      {"update_ipsec_tunnel", [&] { SWR_update_ipsec_tunnel(&tunnel_update); }, ""},
      {"delete_ike_peer unknown", [] { SWR_delete_ike_peer("nobody"); }, "VPN IKE Peer not found"},
      {"delete_ipsec_tunnel", [] { SWR_delete_ipsec_tunnel("lan-lan"); }, ""},
      {"delete_ipsec_tunnel again", [] { SWR_delete_ipsec_tunnel("lan-lan"); }, "VPN IPSec Tunnel not found"},
      {"delete_ike_peer", [] { SWR_delete_ike_peer("head-office"); }, ""},
      {"delete_phase2_proposal", [] { SWR_delete_phase2_proposal("esp-aes"); }, ""},
      {"delete_phase1_proposal", [] { SWR_delete_phase1_proposal("ike-aes"); }, ""},
      {"delete_phase1_proposal again", [] { SWR_delete_phase1_proposal("ike-aes"); }, "Phase 1 proposal not found"},
      {"clear_vpn_log", [] { SWR_clear_vpn_log(); }, ""},
  });
  // Set directly in the simulator to reach the refusal, and switched back right after the row.
  swr().set_vpn_enabled(false);
  run({{"save_and_restart_VPN disabled", [] { SWR_save_and_restart_VPN(); }, "VPN Disabled"}});
  swr().set_vpn_enabled(true);
  SWR::vpn_log_Construct(&log);
  SWR_get_vpn_log(&log);
  // The log was cleared by the last row of the table, and the refused restart wrote nothing new
  // into it.
  EXPECT_EQ(V(log.lines.len), 0u);
  SWR::vpn_log_Free(&log);
}

// The router's state lives in the state file: a system started again on it finds every change
// and is not seeded over.
TEST(RouterState, SurvivesARestartOnTheSameFile) {
  std::string t_template = TempTemplate("router-state-XXXXXX");
  // mkdtemp replaces the X characters in place, so it needs the string's writable buffer. t points
  // into t_template and stays valid as long as that string is not changed.
  char* t = t_template.data();
  ASSERT_NE(::mkdtemp(t), nullptr);
  const std::string path = std::string(t) + "/state.sqlite";
  std::ofstream{path};  // an empty state file others may read
  // Sets the mode to 0644 explicitly instead of relying on the umask, so the owner-only mode at
  // the end can come only from the router's start.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  // Declared outside both blocks because the two routers use it one after the other.
  Sim_Model model(0x7F008705u);
  std::string first;
  {
    // The block ends this router's life before the next one opens the same file, which is what
    // makes it a restart.
    Sim_Swr swr(path, &model);
    // The ban and the mode differ from a freshly seeded state, so seeding again would show up in
    // the comparison.
    swr.add_ban(0x0A000001u, SWR::FailIssueSSH, SWR::BannedBeforeReboot);
    swr.set_spm_mode(2);
    first = swr.objects().dump();
    // Makes sure the dump has real content; two empty dumps would also be equal.
    EXPECT_NE(first.find("if eth0"), std::string::npos);
  }
  {
    Sim_Swr swr(path, &model);
    // The dump covers the seeded objects as well as the changes, so a lost, doubled or reset entry
    // breaks the equality.
    EXPECT_EQ(swr.objects().dump(), first);
  }
  // It holds the VPN keys: private to its owner.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(t);
}
