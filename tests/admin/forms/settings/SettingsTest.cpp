// The service-port table, the border controller's rules, the Session Border Controller window and
// the Bandwidth Management window offscreen against velmsim systems (127.0.220.1, 127.0.220.2): loading the seeded settings, edits through the
// UI-test wrapper applied and read back after a new login, a table of refused inputs that leave
// the system unchanged, and the window's picture; the System Clock window as a page of the setup
// wizard (127.0.0.222).
#include <gtest/gtest.h>

#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"
#include "grid/ErrorList.h"
#include "grid/VelmIPAddress.h"

#include "core/ServerRecords.h"

#include "ALGConfig.h"
#include "ALGEdit.h"
#include "BandwidthManagement.h"
#include "ExtPorts.h"
#include "SIPandRTPChecks.h"
#include "SIPandRTP.h"
#include "CodecProfileModel.h"
#include "CodecProfiles.h"
#include "SystemTime.h"
#include "SystemClock.h"
#include "SystemSettings.h"
#include "core/SystemController.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/InitialWizardFrm.h"
#include "core/MainForm.h"
#include "core/VelmExceptions.h"
#include "IPC_SC_Time.h"
#include <cstring>
// The macro holds only while SYS_Exports.h is read, so that header declares its SC_IsConsolePort
// under the longer name and the plain name keeps the meaning other headers give it. The #undef has
// to follow directly, or later uses of the plain name would be renamed too.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/sysmgmt/SYS_Exports.h"
#undef SC_IsConsolePort
#include <QElapsedTimer>
#include <QFontMetrics>
#include <tuple>
#include "xrpc/XRPC_Free.h"
#include <QTest>
#include <QEnterEvent>
#include <QTimeZone>
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "common/VelmIni.h"
#include "common/VelmDateTimeUtils.h"
#include "core/DBMgrConnection.h"
#include "sim/Sim_Login.h"
#include "common/IPDomainUtils.h"
#include "core/DevicePluginCalls.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "grid/DrawGrids.h"
#include "grid/VedavoGrid.h"
#include "kdb/KDBUtils.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "kdb/modules/NetworkConfig.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_SysMgmt.h"
#include "IPC_SC_Applications.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"
#include "../devices/ShownMessageBoxes.h"
#include "../../core/SystemRestartWatch.h"
#include "FirstOpen.h"
#include "OwnClose.h"
#include "HelpProbe.h"
#include "WaitFor.h"
#include "GridInput.h"
#include "grid/VedavoGridEditors.h"
#include "grid/VedavoGridMediator.h"
#include "PopUpMenu.h"
#include "../../central/FramedProfiles.h"
#include "core/CentralLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QDateEdit>
#include <QTimeEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QMimeData>
#include <QDropEvent>
#include <QStyledItemDelegate>
#include <QAction>
#include <QApplication>

using namespace callrules_test;
using namespace central_test;
using namespace KDB_Network;
using namespace KDB_CallRouting;
using namespace KDB_Settings;
using VelmGrid::TVedavoGrid;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  // This body runs in the global environment's set-up, before the first test. The environment is
  // added while namespace-scope variables are initialised, which is early enough for RUN_ALL_TESTS
  // to see it. GoogleTest takes ownership of the object, so env must not be deleted.
  prepareLook();
  // The tests create their windows by class name through TWindowRegistry::Create, so the
  // registration has to be done before any of them runs.
  RegisterSettingsForms();
}));

// Used on both sides: each Sim_Fixture is given it through sim_options and each login sends it, so
// the two cannot drift apart.
constexpr const char* kPassword = "Settings-SBC-Pw1";

// Builds an IPv4 address record from dotted text. The braces zero the other fields first, so two
// records made from the same text are alike in those as well.
t_ip_address v4(const char* dotted) {
  t_ip_address a{};
  a.version = 4;
  a.ip4 = StringToNumIpAddr(QLatin1String(dotted));
  return a;
}

// Appends a network to the configuration and returns the record, which stays in the
// configuration's list. The address is stored as given, host bits included, because reducing it is
// part of what CheckALGConfig is tested for. Networks added to an empty configuration get the ids
// 1, 2, 3 in order, and the link tests below count on that.
RTP_SBC_Network* net(RTP_SBC_Config& c, const char* address, int nml) {
  RTP_SBC_Network* n = AddALGNetwork(c);
  n->networkIPAddress = StringToNumIpAddr(QLatin1String(address));
  n->nml = nml;
  return n;
}

// ---- the service ports ---------------------------------------------------------------------------

TAllVelmSrvData services(int rtpStart) {
  // A small service table with known ports. RTP begins at rtpStart and takes 1000 UDP ports, SIP
  // has UDP and TCP 5060, the border controller has 20000 to 20959, MySQL is the one service on
  // TCP alone and DHCP is switched off.
  TAllVelmSrvData d;
  // All services share one address, so in the range checks only protocol and port decide. A test
  // that wants two services apart changes ListOfIP afterwards.
  for (TVelmSrvData& s : d) s.ListOfIP = {v4("10.0.0.1")};
  d[VELM_SRV_RTP].Name = QStringLiteral("RTP");
  d[VELM_SRV_RTP].Enabled = true;
  // SetRange takes a first port and a count, not a last port: 13000 with 1000 gives 13000 to
  // 13999.
  d[VELM_SRV_RTP].SetRange(TIPProtocol::UDP, rtpStart, 1000);
  d[VELM_SRV_SIP].Name = QStringLiteral("SIP");
  d[VELM_SRV_SIP].Enabled = true;
  d[VELM_SRV_SIP].SetPort(TIPProtocol::UDP, 5060);
  // The enabled TCP interface must produce a second SIP row and the disabled TLS one none, so one
  // entry of each kind is needed.
  d[VELM_SRV_SIP].ExtraInterfaces = {{true, TIPProtocol::TCP, 5060}, {false, TIPProtocol::TLS, 0}};
  d[VELM_SRV_ALG].Name = QStringLiteral("SBC");
  d[VELM_SRV_ALG].Enabled = true;
  // 960 ports are four for each of 240 sessions, the same size CalcRTPEndPort gives for 240: 20000
  // + 960 - 1 = 20959.
  d[VELM_SRV_ALG].SetRange(TIPProtocol::UDP, 20000, 960);
  d[VELM_SRV_SQL].Name = QStringLiteral("MySQL");
  d[VELM_SRV_SQL].Enabled = true;
  d[VELM_SRV_SQL].SetPort(TIPProtocol::TCP, 3306);
  d[VELM_SRV_DHCP].Name = QStringLiteral("DHCP");
  // Kept in the table though disabled: the row list has to leave it out while the range check
  // still has to count its port 67.
  d[VELM_SRV_DHCP].Enabled = false;
  d[VELM_SRV_DHCP].SetPort(TIPProtocol::UDP, 67);
  return d;
}

// The expected order is the order of the services, with SIP's extra interface directly after its
// main row: RTP, SIP on UDP, SIP on TCP, then SBC. The three addresses given to SIP check that an
// extra interface reports the addresses of the service it belongs to.
TEST(ServicePorts, RowsTextsAndExtraInterfaces) {
  TAllVelmSrvData d = services(13000);
  d[VELM_SRV_SIP].ListOfIP = {v4("10.0.0.1"), v4("10.0.0.2"), v4("10.0.0.3")};
  TExternalConnections rows;
  ExternalConnectionsOf(d, rows);
  // Stops the test here when rows are missing, since the indexes 0 to 3 are read without a further
  // check.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].Name, QStringLiteral("RTP"));
  EXPECT_EQ(rows[0].Ports, QStringLiteral("13000 - 13999"));
  EXPECT_EQ(rows[1].Name, QStringLiteral("SIP"));
  EXPECT_EQ(rows[1].Protocol, QStringLiteral("UDP"));
  EXPECT_EQ(rows[2].Name, QStringLiteral("SIP"));
  EXPECT_EQ(rows[2].Protocol, QStringLiteral("TCP"));
  EXPECT_EQ(rows[2].Ports, QStringLiteral("5060"));
  EXPECT_EQ(rows[2].NumOfIP, 3);
  EXPECT_EQ(rows[2].Addresses, QStringLiteral("10.0.0.1, 10.0.0.2, 10.0.0.3"));
  EXPECT_EQ(rows[3].Name, QStringLiteral("SBC"));  // the disabled TLS interface has no row
  for (const TExternalConnection& r : rows) EXPECT_NE(r.Name, QStringLiteral("DHCP"));
}

// Each row asks whether a UDP range for the target service is free. Ranges include both ends, so
// 12000 to 13000 already meets RTP at 13000 while 14000 to 14959 begins just behind its last port
// 13999. The target's own range and the services in `ignore` do not count, and a TCP service does
// not block a UDP range.
TEST(ServicePorts, RangeChecksTable) {
  const TAllVelmSrvData d = services(13000);
  struct Case {
    int first, last;
    TVelmService target;
    TVelmServiceSet ignore;
    bool kosher;
    const char* conflict;
  } cases[] = {
      {13500, 14500, VELM_SRV_ALG, {}, false, "ports 13000 - 13999 used by RTP"},
      {13500, 14500, VELM_SRV_ALG, {VELM_SRV_RTP}, true, ""},
      {14000, 14959, VELM_SRV_ALG, {}, true, ""},
      {12000, 13000, VELM_SRV_ALG, {}, false, "ports 13000 - 13999 used by RTP"},  // touching ends
      {5000, 5100, VELM_SRV_ALG, {}, false, "port 5060 used by SIP"},
      {60, 70, VELM_SRV_ALG, {}, false, "port 67 used by DHCP"},  // DHCP counts while not in use
      {3306, 3306, VELM_SRV_ALG, {}, true, ""},                    // MySQL is on TCP
      {20000, 20959, VELM_SRV_ALG, {}, true, ""},                  // its own range
  };
  for (const Case& c : cases) {
    // The sentinel shows whether the out parameter was written. A free range must leave the text
    // alone; only a conflict fills it.
    QString conflict = QStringLiteral("unchanged");
    EXPECT_EQ(PortRangeIsKosher(d, c.first, c.last, c.target, conflict, c.ignore), c.kosher) << c.first;
    EXPECT_EQ(conflict, c.kosher ? QStringLiteral("unchanged") : QLatin1String(c.conflict)) << c.first;
  }
  TAllVelmSrvData apart = d;
  apart[VELM_SRV_RTP].ListOfIP = {v4("10.0.0.9")};
  QString conflict;
  EXPECT_TRUE(PortRangeIsKosher(apart, 13500, 14500, VELM_SRV_ALG, conflict, {}));
}

// ---- the border controller's rules ------------------------------------------------------------------

TEST(SBCRules, EndPortIsComputedIn16Bits) {
  // Four ports are taken for each session and the end is inclusive: 10000 + 4 * 240 - 1 = 10959.
  EXPECT_EQ(CalcRTPEndPort(10000, 240), 10959);
  // 65000 + 959 = 65959 does not fit in 16 bits and wraps to 65959 - 65536 = 423. The end then
  // lies below the start, and that is how CheckALGConfig recognises a start port that is too high.
  EXPECT_EQ(CalcRTPEndPort(65000, 240), 423);
  // A start of 0 gives 0 and not 959, so an unset range stays recognisable.
  EXPECT_EQ(CalcRTPEndPort(0, 240), 0);
  EXPECT_EQ(CalcRTPEndPort(1024, 100), 1423);
  // Any value that none of the bad texts could produce will do: it has to survive the failed
  // parses below, which shows that ParseNml writes its result only on success.
  int nml = 7;
  // The accepted prefix lengths are 1 to 32, so 0 and 33 are the nearest refused values on either
  // side. Text that is no number, the empty text and a negative number are refused as well.
  for (const char* bad : {"0", "33", "x", "", "-1"}) EXPECT_FALSE(ParseNml(QLatin1String(bad), nml)) << bad;
  EXPECT_EQ(nml, 7);
  EXPECT_TRUE(ParseNml(QStringLiteral("24"), nml));
  EXPECT_EQ(nml, 24);
}

// CheckALGConfig gets the question about free ports as a function, so these cases need no system
// and no service table. A case with an empty message is one that must pass.
TEST(SBCRules, ChecksBeforeApplyTable) {
  const auto kosher = [](int, int, QString&) { return true; };
  // Stands for a service list that has a conflict. The text it writes must reappear at the end of
  // the message "The RTP port range conflicts with ...".
  const auto taken = [](int, int, QString& c) {
    c = QStringLiteral("ports 16384 - 17383 used by RTP");
    return false;
  };
  // `network` is the index of the network the error belongs to, or -1 when the error is about the
  // ports or there is none. For duplicates it is the second of the pair, hence 1.
  struct Case {
    int start, end;
    bool portsFree;
    std::vector<std::pair<const char*, int>> networks;
    const char* message;
    int network;
  } cases[] = {
      {65000, 423, true, {}, "Starting port can not be higher than ending port.", -1},
      {1000, 1959, true, {}, "RTP Port can not be less than 1024", -1},
      {16500, 17459, false, {}, "The RTP port range conflicts with ports 16384 - 17383 used by RTP", -1},
      {20000, 20959, true, {{"10.0.0.0", 8}, {"10.0.0.0", 8}}, "Duplicate network.", 1},
      {20000, 20959, true, {{"10.1.0.0", 16}, {"10.1.2.3", 16}}, "Duplicate network.", 1},  // reduced first
      {20000, 20959, true, {{"224.0.0.1", 32}}, "Network address can not be greater than 224.0.0.0.", 0},
      {20000, 20959, true, {{"10.0.0.0", 8}, {"10.0.0.0", 16}, {"224.0.0.0", 4}}, "", -1},
  };
  for (const Case& c : cases) {
    RTP_SBC_Config cfg(nullptr);
    for (const auto& [a, nml] : c.networks) net(cfg, a, nml);
    TALGCheckError e;
    // The two lambdas have different types, so one branch is made a std::function explicitly and
    // the other converts to it. Without that the conditional expression has no common type and
    // does not compile.
    const bool ok = CheckALGConfig(cfg, c.start, c.end, c.portsFree ? std::function<bool(int, int, QString&)>(kosher) : taken, e);
    EXPECT_EQ(ok, QLatin1String(c.message).isEmpty()) << c.message;
    EXPECT_EQ(e.Message, QLatin1String(c.message));
    EXPECT_EQ(e.Network, c.network) << c.message;
  }
  {
    // The system's own range is in order here and only the external range of the network's port
    // mapping wraps, from 65000 to 423. The error therefore names network 0 and not -1.
    RTP_SBC_Config wraps(nullptr);
    RTP_SBC_Network* n = net(wraps, "10.0.0.0", 8);
    // Switching the mapping on fills in default ports, so it has to come before the two
    // assignments below, which replace them.
    SetPortMapping(*n, true, 240);
    n->pmap_rtp_start_port = 65000;
    n->pmap_rtp_stop_port = CalcRTPEndPort(65000, 240);
    TALGCheckError w;
    EXPECT_FALSE(CheckALGConfig(wraps, 20000, 20959, kosher, w));
    EXPECT_EQ(w.Message, QStringLiteral("The external RTP port range can not end past port 65535."));
    EXPECT_EQ(w.Network, 0);
  }
  RTP_SBC_Config cfg(nullptr);
  net(cfg, "192.168.1.77", 24);
  TALGCheckError e;
  ASSERT_TRUE(CheckALGConfig(cfg, 20000, 20959, kosher, e));
  EXPECT_EQ(NumIpAddrToString(cfg.networks->GetItem(0)->networkIPAddress), QStringLiteral("192.168.1.0"));
}

TEST(SBCRules, DefaultNetworkIsAddedOrMovedLast) {
  RTP_SBC_Config cfg(nullptr);
  net(cfg, "10.0.0.0", 8);
  net(cfg, "192.168.0.0", 16);
  EnsureDefaultNetworkLast(cfg);
  ASSERT_EQ(cfg.networks->Count(), 3);
  const RTP_SBC_Network* d = cfg.networks->GetItem(2);
  EXPECT_EQ(d->networkIPAddress, 0u);
  // The new network takes the next id after 1 and 2.
  EXPECT_EQ(d->id, 3u);
  EXPECT_EQ(cfg.networks_RtpMap->Count(), 3);
  // The added default network is linked with each network, itself included: 1-3, 2-3 and 3-3 make
  // the three links counted above.
  for (std::uint32_t id : {1u, 2u, 3u}) EXPECT_TRUE(HasRtpLink(cfg, id, 3)) << id;

  RTP_SBC_Config first(nullptr);
  // trusted_network is set away from the other two networks' value so that the checks below can
  // tell whether the whole record moved or just its address.
  net(first, "0.0.0.0", 0)->trusted_network = false;
  net(first, "10.0.0.0", 8);
  net(first, "172.16.0.0", 12);
  EnsureDefaultNetworkLast(first);
  ASSERT_EQ(first.networks->Count(), 3);
  EXPECT_EQ(first.networks->GetItem(2)->networkIPAddress, 0u);
  EXPECT_EQ(first.networks->GetItem(2)->id, 1u);  // the records exchange all their values
  EXPECT_FALSE(first.networks->GetItem(2)->trusted_network);
  EXPECT_EQ(NumIpAddrToString(first.networks->GetItem(0)->networkIPAddress), QStringLiteral("172.16.0.0"));
  // A default network that was there already gets no new links. Someone may have removed them on
  // purpose, and moving the record must not bring them back.
  EXPECT_EQ(first.networks_RtpMap->Count(), 0);
}

// A link joins two networks by id and has no direction. The test first checks that rule for adding
// and removing, then that deleting a network leaves no link pointing at its id.
TEST(SBCRules, PairsAreUnorderedAndDeletingANetworkDropsItsLinks) {
  RTP_SBC_Config cfg(nullptr);
  net(cfg, "10.0.0.0", 8);
  net(cfg, "192.168.0.0", 16);
  SetRtpLink(cfg, 1, 2, true);
  SetRtpLink(cfg, 2, 1, true);  // the pair is linked already
  EXPECT_EQ(cfg.networks_RtpMap->Count(), 1);
  // SetRtpLink does not create the reverse of a link that exists, so the second record is built by
  // hand to get a configuration that holds both directions.
  auto* back = new RTP_SBC_RtpMappingLink(&cfg);
  back->lNetworkID = 2;
  back->rNetworkID = 1;
  cfg.networks_RtpMap->Add(back);
  SetRtpLink(cfg, 1, 2, false);  // both directions go
  EXPECT_EQ(cfg.networks_RtpMap->Count(), 0);
  // A network may be linked with itself. Both links made here name id 1, one on both sides and one
  // on the right side only, so deleting index 0 has to look at both ends to remove them.
  SetRtpLink(cfg, 1, 1, true);
  SetRtpLink(cfg, 2, 1, true);
  DeleteALGNetwork(cfg, 0);
  EXPECT_EQ(cfg.networks->Count(), 1);
  EXPECT_EQ(cfg.networks_RtpMap->Count(), 0);
  // Port mapping switched on gets usable external ports.
  RTP_SBC_Network* n = cfg.networks->GetItem(0);
  // On a network without external ports the mapping starts with SIP port 5060 and the lowest
  // allowed RTP port: 1024 + 4 * 240 - 1 = 1983.
  SetPortMapping(*n, true, 240);
  EXPECT_EQ(n->pmap_sip_port, 5060);
  EXPECT_EQ(n->pmap_rtp_start_port, 1024);
  EXPECT_EQ(n->pmap_rtp_stop_port, 1983);
}

// ALGProfileChanges compares two configurations and lists what device profiles have to take over.
// Networks are matched by id, so both configurations get a network with the same id 4 and then
// differ in its public address and port.
TEST(SBCRules, ProfilesFollowChangedPublicAddressesOfStoredNetworks) {
  RTP_SBC_Config stored(nullptr), edited(nullptr);
  for (RTP_SBC_Config* c : {&stored, &edited}) {
    auto* n = new RTP_SBC_Network(c);
    n->id = 4;
    n->networkIPAddress = StringToNumIpAddr(QStringLiteral("10.0.0.0"));
    n->nml = 8;
    n->pmap_is_enabled = true;
    n->pmap_ip = StringToNumIpAddr(QStringLiteral("203.0.113.5"));
    n->pmap_sip_port = 5060;
    c->networks->Add(n);
  }
  edited.networks->GetItem(0)->pmap_ip = StringToNumIpAddr(QStringLiteral("203.0.113.9"));
  edited.networks->GetItem(0)->pmap_sip_port = 5070;
  RTP_SBC_Network* fresh = AddALGNetwork(edited);  // new networks are left out
  fresh->pmap_is_enabled = true;
  // A non-zero address with the mapping on makes this a network that would be reported if being
  // new did not exclude it. The count of two changes below then shows that it does.
  fresh->pmap_ip = 1;
  // One entry comes for the address and one for the port, in that order. They differ in what Data
  // carries: the address change has the network's id, the port change has the network's new public
  // address as a number.
  const std::vector<TDPConfigChange> changes = ALGProfileChanges(stored, edited);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].Parameter, 5);
  EXPECT_EQ(changes[0].OldValue, QStringLiteral("203.0.113.5"));
  EXPECT_EQ(changes[0].NewValue, QStringLiteral("203.0.113.9"));
  EXPECT_EQ(changes[0].Data, 4u);
  EXPECT_EQ(changes[1].Parameter, 6);
  EXPECT_EQ(changes[1].OldValue, QStringLiteral("5060"));
  EXPECT_EQ(changes[1].NewValue, QStringLiteral("5070"));
  EXPECT_EQ(changes[1].Data, StringToNumIpAddr(QStringLiteral("203.0.113.9")));
}

// ---- the window against velmsim ----------------------------------------------------------------------

// Requests that name a table.
bool TableRequest(Remote& r, int kind, const char* table, const char* p2, const QString& p3) {
  // Sends a find or a set to the window's wrapper for the table named `table`. p2 names the
  // column, by name for the networks and by index for the RTP mapping, and p3 is the text. A set
  // writes to the current row, so a find or an "Add" has to come first to choose it.
  TUTCRequest q = Remote::make(kind, table, p2, p3.toUtf8().constData());
  r.wrapper->SetParams(&q);
  // Any kind other than utc_table_find is treated as a set.
  return kind == utc_table_find ? r.wrapper->UTCTableFind() : r.wrapper->UTCTableSet();
}

class SBCWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void TearDown() override { logout(); }
  void login() {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.220.1"), QLatin1String(kPassword)));
    // Loads the modules' data, which stored() and the window read.
    TKDBModulesList::Get().RefreshAll(true);
  }
  void logout() {
    // The connection is given up before the global classes are freed, the same order as in the
    // other fixtures here.
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  // Drops the program's own copies of the settings and loads them anew, so a check after it cannot
  // be satisfied by values that never reached the system.
  void relogin() {
    logout();
    login();
  }
  std::unique_ptr<TfrmALGEdit> open() {
    auto* f = qobject_cast<TfrmALGEdit*>(TWindowRegistry::Create(QStringLiteral("TfrmALGEdit"), nullptr));
    EXPECT_NE(f, nullptr);
    // The unique_ptr returned below owns the window. With delete-on-close left on, closing it
    // through a button would destroy it and the pointer would delete it a second time.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    // A fixed size, because compareScreen compares a picture of the window.
    f->resize(820, 460);
    f->show();
    return std::unique_ptr<TfrmALGEdit>(f);
  }
  // The module's copy of the configuration. It is up to date after a login or a RefreshAll, so
  // tests that check for "nothing stored" refresh first.
  static const RTP_SBC_Config& stored() { return *NetworkConfiguration().sbc(); }
  // Constructed with the test object and therefore running before SetUp logs in; destroyed after
  // TearDown has logged out.
  Sim_Fixture system{sim_options(220, 1, kPassword)};
};

// An unmodified window is recognised by a disabled Apply and the caption "&Close"; the other tests
// watch the same two signs. The seeded system has the range 20000 to 20959 and the default network
// alone.
TEST_F(SBCWindow, OpensWithTheSeededSettings) {
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Session Border Controller"));
  EXPECT_EQ(f->seRTPStartPort->value(), 20000);
  EXPECT_EQ(f->seRTPEndPort->value(), 20959);
  EXPECT_TRUE(f->rbAuthenticate->isChecked());
  EXPECT_EQ(f->pvgAddresses->DataRowCount(), 1);
  EXPECT_FALSE(f->btApply->isEnabled());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(f->aDelete->isEnabled());  // the default network stays
  compareScreen(f.get(), QStringLiteral("sbc-networks"));
}

TEST_F(SBCWindow, OpensFirstShowingItsColumnsWhole) {
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmALGEdit"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("sbc-first-open"));
}

// "Close" clicked takes the window's frame along; opened again, the window stands where it was left.
TEST_F(SBCWindow, ItsCloseButtonTakesTheFrameAndThePlacementStays) {
  ownclose::ExpectClosedByItsButtonAndPlacedAgain(QStringLiteral("TfrmALGEdit"), QStringLiteral("btCancel"));
}

// "Help" clicked asks the main window for the window's topic, and nothing else happens.
TEST_F(SBCWindow, HelpButtonAsksForTheWindowsTopic) {
  HelpProbe main;  // made before the window, as the program's main window is
  auto f = open();
  QTest::mouseClick(f->btHelp, Qt::LeftButton);
  // The request for help arrives through the event loop and not within the click, so events have
  // to be processed until it is there.
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !main.requested.isEmpty();
  }));
  // Comparing the whole list also checks that the topic was asked for exactly once.
  EXPECT_EQ(main.requested, QList<qintptr>{TdmHelp::ContextOf(f.get())});
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->IsModified());
}

// Follows one edit all the way: values written through the wrapper, Apply, a new login, then the
// stored configuration. On the way it checks what the wrapper answers: 0 for a command it knows,
// even when its button is disabled, and -1 for a name it does not know.
TEST_F(SBCWindow, EditedThroughTheWrapperAppliedAndReadBack) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.command("Apply"), 0);  // disabled: nothing is clicked
  EXPECT_EQ(r.command("PublicToPrivate"), -1);
  EXPECT_EQ(r.command("PrivateToPublic"), -1);
  EXPECT_TRUE(r.set("RTPStarting", QStringLiteral("30000")));
  // The ending port is computed from the start: 30000 + 959.
  EXPECT_EQ(r.get("RTPEnding"), QStringLiteral("30959"));
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Cancel"));
  for (const char* other : {"DefaultButton", "CancelButton"}) EXPECT_EQ(r.command(other), -1) << other;
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(r.get("RTPEnding"), QStringLiteral("30959"));
  EXPECT_EQ(r.command("Add"), 0);
  // "Add" makes the new network the current row, so the table requests that follow need no find.
  EXPECT_EQ(f->pvgAddresses->DataRow(), 1);
  EXPECT_TRUE(TableRequest(r, utc_table_set, "Networks", "IPAddress", QStringLiteral("192.168.1.77")));
  // The lower-case table name is deliberate: table names are matched without regard to case.
  EXPECT_TRUE(TableRequest(r, utc_table_set, "networks", "NML", QStringLiteral("24")));
  EXPECT_EQ(r.command("Add"), 0);
  EXPECT_TRUE(TableRequest(r, utc_table_set, "Networks", "IPAddress", QStringLiteral("10.0.0.0")));
  EXPECT_TRUE(TableRequest(r, utc_table_set, "Networks", "NML", QStringLiteral("8")));
  // Until Apply the list keeps the order of entry, the default network first, and the address as
  // typed, 192.168.1.77. Sorting and reducing happen when the configuration is checked and stored.
  EXPECT_EQ(r.get("Networks"), QStringLiteral("0.0.0.0 192.168.1.77 10.0.0.0"));
  f->rbBlock->click();
  EXPECT_EQ(r.command("RTPMapping"), 0);
  // Rows of the mapping: the header row, then the networks in list order.
  EXPECT_TRUE(TableRequest(r, utc_table_find, "rtp mapping", "0", QStringLiteral("10.0.0.0/8")));
  EXPECT_TRUE(TableRequest(r, utc_table_set, "RTP Mapping", "2", QStringLiteral("1")));
  // A column or a table that does not exist is answered with false and not with an exception.
  EXPECT_FALSE(TableRequest(r, utc_table_find, "RTP Mapping", "9", QStringLiteral("x")));
  EXPECT_FALSE(TableRequest(r, utc_table_find, "Other", "0", QStringLiteral("x")));
  EXPECT_TRUE(f->btApply->isEnabled());
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->btApply->isEnabled());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Close"));
  // The window is destroyed before relogin() frees the global classes.
  f.reset();

  relogin();
  const RTP_SBC_Config& s = stored();
  EXPECT_EQ(s.rtp_start_port, 30000);
  EXPECT_EQ(s.rtp_stop_port, 30959);
  ASSERT_EQ(s.networks->Count(), 3);
  // The default network moved last; the address reduced to its network.
  EXPECT_EQ(NumIpAddrToString(s.networks->GetItem(0)->networkIPAddress), QStringLiteral("10.0.0.0"));
  EXPECT_EQ(NumIpAddrToString(s.networks->GetItem(1)->networkIPAddress), QStringLiteral("192.168.1.0"));
  EXPECT_EQ(s.networks->GetItem(2)->networkIPAddress, 0u);
  // The link is looked up through the ids of the stored records because their positions changed at
  // Apply.
  EXPECT_TRUE(HasRtpLink(s, s.networks->GetItem(0)->id, s.networks->GetItem(1)->id));
  EXPECT_EQ(KDB_Settings::SettingsModule().sip()->UntrustedNetworkPolicy, KDB_Settings::TUntrustedAuthPolicy::uapBlock);
}

// The system refusing the queued change: the error is shown, nothing is committed, the window
// keeps its edits and stays modified, and a second Apply stores them.
TEST_F(SBCWindow, AChangeTheSystemRefusesToQueueKeepsTheEditsAndStoresNothing) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.set("RTPStarting", QStringLiteral("30000")));
  f->rbBlock->click();
  ASSERT_TRUE(f->btApply->isEnabled());
  // Remembered to show that the refused Apply commits nothing: an overflow is reported when a
  // change is queued, before any commit.
  const quint64 commits = CommittedTransactionCount();
  const int shown = int(SuppressedMessages().size());
  // The failure applies to one queued change. The second Apply below succeeds without a reset,
  // which is what lets the test show that the edits kept in the window can still be stored.
  system.sim->model().config_stage_fail.store(TrOwerflow);
  QTest::mouseClick(f->btApply, Qt::LeftButton);
  ASSERT_EQ(int(SuppressedMessages().size()), shown + 1);
  EXPECT_TRUE(SuppressedMessages().back().contains(QLatin1String("Transaction queue overflow")))
      << SuppressedMessages().back().toStdString();
  EXPECT_EQ(CommittedTransactionCount(), commits);
  EXPECT_TRUE(f->IsModified());
  EXPECT_TRUE(f->btApply->isEnabled());
  EXPECT_EQ(f->seRTPStartPort->value(), 30000);
  EXPECT_TRUE(f->rbBlock->isChecked());
  // Reads both settings from the system again. The port range and the policy for untrusted
  // networks live in different modules, and neither may have changed.
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(stored().rtp_start_port, 20000);
  EXPECT_EQ(KDB_Settings::SettingsModule().sip()->UntrustedNetworkPolicy, KDB_Settings::TUntrustedAuthPolicy::uapAuthenticate);

  // The same click as before, with nothing typed again in between.
  QTest::mouseClick(f->btApply, Qt::LeftButton);
  EXPECT_FALSE(f->IsModified());
  f.reset();
  relogin();
  EXPECT_EQ(stored().rtp_start_port, 30000);
  EXPECT_EQ(KDB_Settings::SettingsModule().sip()->UntrustedNetworkPolicy, KDB_Settings::TUntrustedAuthPolicy::uapBlock);
}

#ifdef DP_FRAMED_FILE
// Deleting a stored network whose public address device profiles use asks, after the delete
// question, whether to delete it anyway, naming the profiles: No keeps it, Yes deletes it with
// its RTP links. A network that no profile uses asks only the delete question.
TEST_F(SBCWindow, DeletingANetworkThatProfilesUseAsksFirst) {
  ASSERT_TRUE(framed_profiles::FramedPluginLoaded(DP_FRAMED_FILE));
  LoadCentralLists();
  framed_profiles::AddProfile("Edge", "203.0.113.5");
  {
    // The stored configuration is read-only here, so a copy is edited and queued. The unique_ptr
    // keeps the copy alive until the commit is done.
    std::unique_ptr<RTP_SBC_Config> c(RTP_SBC_Config::CreateCopy(stored(), nullptr));
    RTP_SBC_Network* used = net(*c, "10.0.0.0", 8);
    used->pmap_is_enabled = true;
    used->pmap_ip = StringToNumIpAddr(QStringLiteral("203.0.113.5"));
    used->pmap_sip_port = 5060;
    RTP_SBC_Network* other = net(*c, "172.16.0.0", 12);
    other->pmap_is_enabled = true;
    other->pmap_ip = StringToNumIpAddr(QStringLiteral("198.51.100.7"));
    EnsureDefaultNetworkLast(*c);
    // Gives the network to be deleted one RTP link. Its removal is what the count of links one
    // lower than stored checks at the end.
    SetRtpLink(*c, used->id, other->id, true);
    TransactionDescription t = StartTransaction();
    NetworkConfiguration().QueueForUpdate(t, {c.get()});
    CommitTransaction();
    // Brings the committed configuration into the module, from which the window loads when it
    // opens.
    NetworkConfiguration().RefreshAll();
  }
  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgAddresses;
  // Grid rows are identified by the address of the network record, so a row is looked up by its IP
  // address each time it is needed. Null means that the network is no longer in the window's
  // configuration.
  auto rowOf = [&](const char* address) {
    for (int i = 0; i < f->Config().networks->Count(); ++i)
      if (NumIpAddrToString(f->Config().networks->GetItem(i)->networkIPAddress) == QLatin1String(address))
        return static_cast<VelmGrid::TRowData>(f->Config().networks->GetItem(i));
    return static_cast<VelmGrid::TRowData>(nullptr);
  };
  // Deletes a network the way a user does: click its row, open the pop-up menu there, choose
  // "&Delete". The entry must be offered, which also shows that the action is enabled for the row.
  auto pickDelete = [&](const char* address) {
    VelmGrid::TRowData row = rowOf(address);
    EXPECT_NE(row, nullptr) << address;
    grid_input::Click(g, 0, row);
    // The click can open the cell's editor. It is closed first so that the pop-up menu belongs to
    // the grid and not to the editor lying over the cell.
    if (g->EditorMode()) grid_input::Key(g, Qt::Key_Escape);
    const QStringList offered = PopUpAndPick(g->viewport(), grid_input::CellCenter(g, 0, row), QStringLiteral("&Delete"));
    EXPECT_TRUE(offered.contains(QStringLiteral("&Delete"))) << offered.join(QLatin1Char('|')).toStdString();
    QCoreApplication::processEvents();
  };
  const QString question = QStringLiteral("Confirm: Are you sure you want to delete the network?");
  const QString warning = QStringLiteral(
      "Session Border Controller: Network with Public IP '203.0.113.5' is in use by the following device "
      "profile(s):\r\n\"Edge\"\r\n\r\nDo you want to delete the network anyway?");
  ShownMessageBoxes boxes;
  qtvcl::DialogRunner::ClearScript();
  // Gives the questions asked since the position `from`, so that each of the three steps checks
  // its own questions only.
  auto asked = [](int from) { return qtvcl::DialogRunner::Asked().mid(from); };
  // No to the profiles' question keeps the network.
  int shown = qtvcl::DialogRunner::Asked().size();
  // Answers are used in the order they were pushed: Yes to the delete question, then No to the one
  // about the profiles.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  pickDelete("10.0.0.0");
  EXPECT_EQ(asked(shown), (QStringList{question, warning}));
  EXPECT_NE(rowOf("10.0.0.0"), nullptr);
  // Declining leaves the window unmodified, so a partly done deletion would show here.
  EXPECT_FALSE(f->IsModified());
  // Yes deletes it and its links.
  shown = qtvcl::DialogRunner::Asked().size();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  pickDelete("10.0.0.0");
  EXPECT_EQ(asked(shown), (QStringList{question, warning}));
  EXPECT_EQ(rowOf("10.0.0.0"), nullptr);
  // The one link that named the deleted network is gone and the others remain.
  EXPECT_EQ(f->Config().networks_RtpMap->Count(), stored().networks_RtpMap->Count() - 1);
  EXPECT_TRUE(f->IsModified());
  // A mapped network no profile uses: only the delete question.
  shown = qtvcl::DialogRunner::Asked().size();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  pickDelete("172.16.0.0");
  EXPECT_EQ(asked(shown), QStringList{question});
  EXPECT_EQ(rowOf("172.16.0.0"), nullptr);
  // No answer is left over, so each answer pushed above met a question.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}
#endif

// Each case changes the start port and perhaps the networks, then calls Apply directly. 16500
// gives the range 16500 to 17459, which meets RTP's 16384 to 17383, and 4500 gives 4500 to 5459,
// which holds SIP's 5060. The cases about networks use the free start 30000 so that only the
// networks can be at fault.
TEST_F(SBCWindow, RefusedInputsShowTheirMessageAndSaveNothing) {
  struct Case {
    int start;
    std::vector<std::pair<const char*, int>> networks;
    const char* message;
  } cases[] = {
      {65000, {}, "Starting port can not be higher than ending port."},
      {1000, {}, "RTP Port can not be less than 1024"},
      {16500, {}, "The RTP port range conflicts with ports 16384 - 17383 used by RTP"},
      {4500, {}, "The RTP port range conflicts with port 5060 used by SIP"},
      {30000, {{"10.0.0.0", 8}, {"10.0.0.0", 8}}, "Duplicate network."},
      {30000, {{"230.0.0.0", 8}}, "Network address can not be greater than 224.0.0.0."},
  };
  for (const Case& c : cases) {
    // A new window for each case, so no edit carries over into the next one.
    auto f = open();
    Remote r(f.get());
    ASSERT_TRUE(r.set("RTPStarting", QString::number(c.start)));
    for (const auto& [a, nml] : c.networks) {
      r.command("Add");
      TableRequest(r, utc_table_set, "Networks", "IPAddress", QLatin1String(a));
      TableRequest(r, utc_table_set, "Networks", "NML", QString::number(nml));
    }
    // The number of messages before the step. Comparing with it afterwards shows that exactly one
    // message came, whatever earlier cases have left in the list.
    const int shown = SuppressedMessages().size();
    EXPECT_FALSE(f->Apply()) << c.message;
    ASSERT_EQ(SuppressedMessages().size(), shown + 1) << c.message;
    EXPECT_EQ(SuppressedMessages().back(), QLatin1String(c.message));
    EXPECT_TRUE(f->IsModified()) << c.message;  // the edits stay
    NetworkConfiguration().RefreshAll();
    EXPECT_EQ(stored().rtp_start_port, 20000) << c.message;
    EXPECT_EQ(stored().networks->Count(), 1) << c.message;
    f->CancelClick();  // discard, answered Yes
  }
  // A prefix length outside 1..32 is refused at entry.
  auto f = open();
  Remote r(f.get());
  const int shown = SuppressedMessages().size();
  // No "Add" comes before this, so the request goes to the default network. Its prefix length must
  // still be 0 afterwards.
  TableRequest(r, utc_table_set, "Networks", "NML", QStringLiteral("40"));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Network Mask Length value must be within 1-32 range"));
  EXPECT_EQ(f->Config().networks->GetItem(0)->nml, 0);
}

// The system refuses the commit: the error is shown, the edits and the modified state stay, and
// the system holds what it held.
TEST_F(SBCWindow, ARefusedCommitKeepsTheEdits) {
  auto f = open();
  f->seRTPStartPort->setValue(30000);
  // Makes the system refuse the configuration change; the value 0 means that no change gets
  // through first.
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(f->Apply());
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(f->IsModified());
  EXPECT_EQ(f->seRTPStartPort->value(), 30000);
  EXPECT_TRUE(f->btApply->isEnabled());
  // The module is read again, otherwise the check below would see only the program's copy.
  NetworkConfiguration().RefreshAll();
  EXPECT_EQ(stored().rtp_start_port, 20000);
  f->CancelClick();
}

// The service list from the system: every service on the system's address, RTP and SIP from the
// stored settings, DHCP left out while the system's DHCP server is off but still in the checks.
TEST_F(SBCWindow, ServicePortsComeFromTheSystem) {
  // The counterpart of the ServicePorts tests above with the service table filled from a logged-in
  // system instead of by hand.
  TExternalConnections rows;
  GetExternalConnections(rows);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].Name, QStringLiteral("RTP"));
  EXPECT_EQ(rows[0].Ports, QStringLiteral("16384 - 17383"));
  EXPECT_EQ(rows[0].Addresses, QStringLiteral("127.0.220.1"));
  QStringList names;
  // A service can have several rows, so name and protocol are joined to tell them apart.
  for (const TExternalConnection& r : rows) names << r.Name + QLatin1Char('/') + r.Protocol;
  EXPECT_TRUE(names.contains(QStringLiteral("SBC/UDP")));
  EXPECT_TRUE(names.contains(QStringLiteral("SIP/TLS")));
  EXPECT_TRUE(names.contains(QStringLiteral("MySQL/TCP")));
  EXPECT_FALSE(names.contains(QStringLiteral("DHCP/UDP")));
  QString conflict;
  // 16384, the first RTP port, lies within 16000 to 16500.
  EXPECT_FALSE(PortRangeIsKosher(16000, 16500, VELM_SRV_ALG, conflict, {}));
  EXPECT_EQ(conflict, QStringLiteral("ports 16384 - 17383 used by RTP"));
  // DHCP has no row in the list above, yet its port still counts here, because the server could be
  // switched on later.
  EXPECT_FALSE(PortRangeIsKosher(60, 70, VELM_SRV_ALG, conflict, {}));
  EXPECT_EQ(conflict, QStringLiteral("port 67 used by DHCP"));
  // RTP offered on another address than the border controller: no conflict.
  IPC_SC::t_velm_srv_address_list l;
  // The record is constructed before any field is set, so the parts not touched below have defined
  // contents.
  IPC_SC::t_velm_srv_address_list_Construct(&l);
  // The list entries point at these two local arrays. The record is only read while the arrays
  // exist and nothing frees it, so the arrays stay owned by this function.
  t_ip_address one[1] = {v4("127.0.220.1")}, other[1] = {v4("10.9.9.9")};
  for (int i = 0; i < VELM_SRV_TOTAL; ++i) {
    l.srv_addresses[i].addr.len = 1;
    l.srv_addresses[i].addr.val = i == VELM_SRV_RTP ? other : one;
  }
  system.sim->control().set_record("srv_addresses", IPC_SC::xdr_t_velm_srv_address_list, l);
  EXPECT_TRUE(PortRangeIsKosher(16000, 16500, VELM_SRV_ALG, conflict, {}));
}

// The system does not answer the servers' addresses (the controller's reply is an error, which the
// library reports as a lost connection): the filling ends, the list stays empty and no range
// conflicts with a service that could not be filled; nothing is shown more than once.
TEST_F(SBCWindow, UnansweredServerAddressesLeaveTheServicesEmpty) {
  ASSERT_TRUE(system.sim->configure("faults", "error:0x00030016=3"));  // GetVelmSrvAddresses
  const int shown = SuppressedMessages().size();
  TExternalConnections rows;
  GetExternalConnections(rows);
  EXPECT_TRUE(rows.empty());
  // The text must come back untouched, since a range without a conflict writes nothing.
  QString conflict = QStringLiteral("untouched");
  EXPECT_TRUE(PortRangeIsKosher(16000, 16500, VELM_SRV_ALG, conflict, {}));
  EXPECT_EQ(conflict, QStringLiteral("untouched"));
  // Two calls above ask for the addresses, the list and the range check, and each may show the
  // failure once.
  EXPECT_LE(SuppressedMessages().size(), shown + 2) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  // Ends the failure before TearDown, so that the logout and what follows meet a system that
  // answers normally.
  ASSERT_TRUE(system.sim->configure("faults", ""));
}

// Addresses are edited with an address editor and an address that is none is refused with a
// message; Apply stores an edit still open in the grid.
TEST_F(SBCWindow, GridEditsAreCheckedAndAnOpenEditIsApplied) {
  auto f = open();
  Remote r(f.get());
  f->seRTPStartPort->setValue(30000);
  EXPECT_EQ(r.command("Add"), 0);
  // The new network's row. It is kept because the test leaves the cell and comes back to it twice.
  const int row = f->pvgAddresses->DataRow();
  const int shown = SuppressedMessages().size();
  TableRequest(r, utc_table_set, "Networks", "IPAddress", QStringLiteral("300.1.2.0"));
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("\"300.1.2.0\" is not a valid IP address.")});
  // Opens the editor of the address cell: column 0, with the last argument asking for edit mode,
  // as the assertion on EditorMode confirms.
  f->pvgAddresses->GoToDataCellAt(0, row, true);
  auto* editor = f->findChild<VelmGrid::TCustomVelmIPAddress*>(QStringLiteral("ipaCellAddress"));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(f->pvgAddresses->EditorMode());
  // This text is written into the editor and the request for the "NML" cell then moves the grid on
  // to another cell, so the edit ends in the usual way.
  editor->SetText(QStringLiteral("192.168.5.0"));
  TableRequest(r, utc_table_set, "Networks", "NML", QStringLiteral("24"));
  f->pvgAddresses->GoToDataCellAt(0, row, true);
  editor->SetText(QStringLiteral("192.168.6.0"));
  ASSERT_TRUE(f->btApply->isEnabled());
  QTest::mouseClick(f->btApply, Qt::LeftButton);
  EXPECT_FALSE(f->IsModified()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  f.reset();
  relogin();
  QStringList stored_;
  for (int i = 0; i < stored().networks->Count(); ++i) stored_ << NumIpAddrToString(stored().networks->GetItem(i)->networkIPAddress);
  EXPECT_TRUE(stored_.contains(QStringLiteral("192.168.6.0"))) << stored_.join(QLatin1Char(' ')).toStdString();
}

// A prefix length typed into the "NML" cell outside 1..32 is refused with its message and not
// stored; 24 is stored.
TEST_F(SBCWindow, ATypedPrefixLengthOutsideItsRangeIsRefused) {
  auto f = open();
  settle(100);
  TVedavoGrid* g = f->pvgAddresses;
  // Types into the "NML" cell of the first data row as a user would. The first click makes the
  // cell current and the double click opens its editor; the keys then go to whatever has the
  // focus, which is the editor when one opened and otherwise the grid.
  auto type = [&](const char* text) {
    const QRect cell = g->CellRect(1, g->HeaderRowCount());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QWidget* typed = QApplication::focusWidget() ? QApplication::focusWidget() : g;
    // Selects the old text so that the typed one replaces it instead of being added to it.
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, QLatin1String(text));
    QTest::keyClick(typed, Qt::Key_Return);
  };
  const int shown = SuppressedMessages().size();
  type("33");
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("Network Mask Length value must be within 1-32 range")});
  // The refusal restores the stored value 0, leaves the window unmodified and closes the editor.
  EXPECT_EQ(f->Config().networks->GetItem(0)->nml, 0);
  EXPECT_FALSE(f->IsModified());
  EXPECT_FALSE(f->pvgAddresses->EditorMode());
  // The cell opened and left as it is says nothing.
  grid_input::Focus(g);
  QTest::keyClick(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  // The cell holds 0, which is itself outside 1 to 32. Return without a change must not check it,
  // or the default network would raise a message each time its cell is opened.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  type("24");
  EXPECT_EQ(f->Config().networks->GetItem(0)->nml, 24);
  EXPECT_EQ(SuppressedMessages().size(), shown + 1) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
}

// The modified state is a comparison with the stored configuration and not a mark set by the first
// edit, so restoring a value by hand clears it. The second half checks how unused cells and the
// heads are drawn.
TEST_F(SBCWindow, ChangingAValueBackClearsTheModifiedState) {
  auto f = open();
  f->seRTPStartPort->setValue(21000);
  EXPECT_TRUE(f->IsModified());
  f->seRTPStartPort->setValue(20000);
  EXPECT_FALSE(f->IsModified());
  EXPECT_FALSE(f->btApply->isEnabled());
  // The seeded system has one RTP link, the default network with itself. Clearing the routes
  // removes it and checking them all puts it back, which equals the stored state again.
  f->CheckAllRoutes(false);
  EXPECT_TRUE(f->IsModified());
  EXPECT_EQ(f->Config().networks_RtpMap->Count(), 0);
  f->CheckAllRoutes(true);
  EXPECT_FALSE(f->IsModified());
  f->pcALG->setCurrentWidget(f->tsRTPMapping);
  compareScreen(f.get(), QStringLiteral("sbc-rtp-mapping"));
  // With two networks the cell above the diagonal is hatched over a 30 % shade of the window
  // colour; the used cells are not. The heads are bold and centred on the button face.
  f->pcALG->setCurrentWidget(f->tsNetworks);
  f->aAdd->trigger();
  f->pcALG->setCurrentWidget(f->tsRTPMapping);
  // One column for the heads and one for each of the two networks.
  ASSERT_GE(f->sgRTPMapping->ColCount(), 3);
  settle(50);
  // One picture serves all the measurements of this grid that follow, taken after settle() has let
  // the new page paint.
  const QImage shot = f->sgRTPMapping->viewport()->grab().toImage();
  // The mask removes the alpha byte, so colours from the palette and pixels from the picture can
  // be compared directly.
  const QRgb shade = ShadeColor(f->sgRTPMapping->palette().color(QPalette::Window), 30).rgb() & 0xFFFFFF;
  // The shade and the darker hatch along the cell's middle line.
  auto looks = [&](const QRect& cell) {
    // The first number counts pixels of exactly the shade, the second those at least 20 grey
    // levels darker, which are the hatch lines. Two pixels are left out at each side to keep clear
    // of the grid lines.
    std::pair<int, int> n{0, 0};
    for (int x = cell.left() + 2; x < cell.right() - 2; ++x) {
      const QRgb c = shot.pixel(x, cell.center().y()) & 0xFFFFFF;
      if (c == shade) ++n.first;
      else if (qGray(c) < qGray(shade) - 20) ++n.second;
    }
    return n;
  };
  // Column 2 of row 1 is the pair of the first and the second network, which is already covered by
  // column 1 of row 2, so the upper cell is unused. Both colours must be present there.
  const auto unused = looks(f->sgRTPMapping->CellRect(2, 1));
  EXPECT_GT(unused.first, 10);
  EXPECT_GE(unused.second, 5);
  EXPECT_EQ(looks(f->sgRTPMapping->CellRect(1, 2)).first, 0);
  const QRect head = f->sgRTPMapping->CellRect(1, 0);
  // Finds the first and last pixel column holding something darker than grey level 100, and the
  // number of such pixels. The outer loop runs over x, so `left` is set once and `right` keeps
  // moving to the latest column.
  auto ink = [&](const QRect& r) {
    int left = -1, right = -1, dark = 0;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y)
        if (qGray(shot.pixel(x, y)) < 100) {
          if (left < 0) left = x;
          right = x;
          ++dark;
        }
    return std::tuple{left, right, dark};
  };
  // The cell is reduced by one pixel on each side so that its border is not taken for text.
  const auto [left, right, dark] = ink(head.adjusted(1, 1, -1, -1));
  ASSERT_GT(dark, 0);
  // Compares the free space left of the text with that right of it; up to three pixels of
  // difference are allowed for rounding and for the shape of the letters.
  EXPECT_LE(std::abs((left - head.left()) - (head.right() - right)), 3) << "centred";
  EXPECT_EQ(shot.pixel(head.left() + 2, head.top() + 2) & 0xFFFFFF, QRgb(VelmGrid::clBtnFace & 0xFFFFFF));
  QFont plain = f->sgRTPMapping->font(), bold = plain;
  bold.setBold(true);
  EXPECT_GE(right - left + 1, QFontMetrics(bold).horizontalAdvance(f->sgRTPMapping->Cells(1, 0)) - 3) << "bold";
  // Makes the measurement before it meaningful: if bold and plain text were equally wide, the
  // width could not tell them apart.
  EXPECT_GT(QFontMetrics(bold).horizontalAdvance(f->sgRTPMapping->Cells(1, 0)),
            QFontMetrics(plain).horizontalAdvance(f->sgRTPMapping->Cells(1, 0)));
  // In the networks grid a disabled cell without text is hatched the same way.
  f->pcALG->setCurrentWidget(f->tsNetworks);
  settle(50);
  VelmGrid::TVedavoGrid* g = f->pvgAddresses;
  ASSERT_FALSE(f->Config().networks->GetItem(0)->pmap_is_enabled);
  const QImage grid = g->viewport()->grab().toImage();
  // The column is found by its tag and then converted to its visible position, because CellRect
  // wants the position in the grid.
  const QRect publicIP = g->CellRect(g->Columns()->FindByTag(5)->VisibleIndex(), g->DataRowToGridRow(0));
  int shaded = 0, hatched = 0;
  for (int x = publicIP.left() + 2; x < publicIP.right() - 2; ++x) {
    const QRgb c = grid.pixel(x, publicIP.center().y()) & 0xFFFFFF;
    if (c == shade) ++shaded;
    else if (qGray(c) < qGray(shade) - 20) ++hatched;
  }
  EXPECT_GT(shaded, 10);
  EXPECT_GE(hatched, 5);
}

// The model's limit replaces the 240 sessions of the other tests: 20000 + 4 * 100 - 1 = 20399,
// although the stored end is 20959.
TEST_F(SBCWindow, TheModelsSessionLimitSetsThePortRange) {
  const std::int32_t type = system.sim->model().system_type.load();
  // Set before the window is opened, which is when the limit is taken over for the end port.
  system.sim->system_store().set_hardware_limit(type, "SWR_MaxALG_Sessions", 100);
  auto f = open();
  EXPECT_EQ(f->MaxALGSessions(), 100);
  EXPECT_EQ(f->seRTPEndPort->value(), 20399);  // always computed, whatever is stored
  f->seRTPStartPort->setValue(30000);
  EXPECT_EQ(f->seRTPEndPort->value(), 30399);
}


// ---- bandwidth --------------------------------------------------------------------------------------

TEST(BandwidthRules, TotalKeepsTheReservedAudio) {
  // The three values are total, audio and video bandwidth. What is reserved for audio is the audio
  // bandwidth less the video bandwidth, 1000 - 400 = 600. A new total of 2000 raises audio with it
  // and keeps the 600, so video becomes 1400; reserving 500 instead gives 1500.
  TBandwidthValues v{1000, 1000, 400};
  EXPECT_EQ(v.Reserved(), 600);
  v.SetTotal(2000);
  EXPECT_EQ(v.bandwidth, 2000);
  EXPECT_EQ(v.audio_bandwidth, 2000);
  EXPECT_EQ(v.video_bandwidth, 1400);
  EXPECT_EQ(v.Reserved(), 600);
  v.SetReserved(500);
  EXPECT_EQ(v.video_bandwidth, 1500);
}

class BandwidthWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void TearDown() override { logout(); }
  void login() {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.220.2"), QLatin1String(kPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void logout() {
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  std::unique_ptr<TfrmBandwidthManagement> open() {
    auto* f = qobject_cast<TfrmBandwidthManagement*>(TWindowRegistry::Create(QStringLiteral("TfrmBandwidthManagement"), nullptr));
    EXPECT_NE(f, nullptr);
    // As in SBCWindow, the returned pointer is the owner, so closing must not delete the window.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(620, 420);
    f->show();
    return std::unique_ptr<TfrmBandwidthManagement>(f);
  }
  Sim_Fixture system{sim_options(220, 2, kPassword)};
};

// Covers the grid and the top panel in one pass: refused edits on the default location, accepted
// ones on the provider and on the system's totals, then Apply and a new login. The expected
// numbers all come from total, reserved and video bandwidth being tied together.
TEST_F(BandwidthWindow, EditedThroughTheWrapperAppliedAndReadBack) {
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Bandwidth Management"));
  EXPECT_FALSE(f->btOK->isEnabled());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Close"));
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  // The stored pipe's total follows its audio bandwidth when loaded.
  EXPECT_EQ(r.get("Bandwidth"), QStringLiteral("1024"));
  EXPECT_EQ(r.get("ReservedBandwidth"), QStringLiteral("1024"));
  // A name the wrapper does not know is answered with this text and not with an empty one.
  EXPECT_EQ(r.get("Other"), QStringLiteral("Error!!!"));
  TVedavoGrid* g = f->frameBandwidth->pvgBandwidth;
  // The default location shows no connection and cannot be changed.
  ASSERT_TRUE(r.tableFind("Description", "Head office"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 1, g->DataRow()), QString());
  // The result of the call is not checked, only that the cell stays empty and the window
  // unmodified.
  r.tableSet("Connection", QStringLiteral("WAN"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 1, g->DataRow()), QString());
  EXPECT_FALSE(f->Modified());
  // The provider is a WAN connection: set its total and reserved audio bandwidth.
  ASSERT_TRUE(r.tableFind("Description", "Telephone provider"));
  EXPECT_TRUE(r.tableSet("Bandwidth", QStringLiteral("1000")));
  EXPECT_TRUE(f->Modified());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(r.set("Bandwidth", QStringLiteral("4000")));
  EXPECT_TRUE(r.set("ReservedBandwidth", QStringLiteral("3000")));
  compareScreen(f.get(), QStringLiteral("bandwidth-management"));
  // A button's role or caption is no command of this window; only the window's own names work, and
  // the refused ones must not press anything.
  for (const char* other : {"DefaultButton", "CancelButton", "Cancel"}) EXPECT_EQ(r.command(other), -1) << other;
  EXPECT_TRUE(f->Modified());
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->btOK->isEnabled());
  f.reset();

  logout();
  login();
  TIPPipe* pipe = GlobalIPPipes()->GetOrCreateDefaultPipe();
  // 4000 in total with 3000 reserved for audio leaves 1000 for video, and the transmit limit
  // follows the total.
  EXPECT_EQ(pipe->total_bandwidth, 4000);
  EXPECT_EQ(pipe->video_bandwidth, 1000);
  EXPECT_EQ(pipe->Tx_limit, 4000);
  // The seeded system's provider is the first entry, the row edited above.
  auto* itsp = static_cast<TITSP*>(GlobalITSP()->ITSP()->Items(0));
  EXPECT_EQ(itsp->bandwidth, 1000);
}

TEST_F(BandwidthWindow, OpensFirstShowingItsColumnsWhole) {
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmBandwidthManagement"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("bandwidth-management-first-open"));
}

// The bandwidth cells keep to 24..1215752192; a total that is no number keeps the old total and
// sets the audio bandwidth to it.
TEST_F(BandwidthWindow, CellValuesKeepToTheirRange) {
  auto* stored = static_cast<TITSP*>(GlobalITSP()->ITSP()->Items(0));
  // Remembered as a plain number because the refresh after Apply loads the list again, after which
  // the old record must not be used.
  const int total = stored->bandwidth;
  auto f = open();
  Remote r(f.get());
  TVedavoGrid* g = f->frameBandwidth->pvgBandwidth;
  ASSERT_TRUE(r.tableFind("Description", "Telephone provider"));
  r.tableSet("Bandwidth", QStringLiteral("abc"));
  // "abc" is no number, so the cell shows the old total; the audio bandwidth is set to it, which
  // is why the window still counts as modified.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, g->DataRow()), QString::number(total));
  EXPECT_TRUE(f->Modified());
  EXPECT_EQ(r.command("Apply"), 0);
  CallRoutingModule().RefreshAll();
  auto* itsp = static_cast<TITSP*>(GlobalITSP()->ITSP()->Items(0));
  EXPECT_EQ(itsp->bandwidth, total);
  EXPECT_EQ(itsp->audio_bandwidth, total);
  // Apply and the refresh have rebuilt the rows, so the provider's row is chosen again.
  ASSERT_TRUE(r.tableFind("Description", "Telephone provider"));
  r.tableSet("Bandwidth", QStringLiteral("10"));
  // 10 lies under the lower limit, and the cell takes the limit 24 instead of refusing the input.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, g->DataRow()), QStringLiteral("24"));
  ASSERT_NE(g->CurrentColumn(), nullptr);
  EXPECT_EQ(g->CurrentColumn()->HeaderCaption(), QStringLiteral("Total Bandwidth"));  // made current
}

// Locations or SIP servers stored meanwhile reload the window (its edits are lost).
TEST_F(BandwidthWindow, AStoredChangeElsewhereReloadsTheWindow) {
  auto f = open();
  Remote r(f.get());
  // Two changes stored past the window, one in the locations and one in the SIP servers. Either
  // must make it load again.
  const std::function<void()> stores[] = {
      [] {
        std::unique_ptr<TLocations> l(CallRoutingModule().Clone_locations());
        l->DefaultLocation()->ANI = QStringLiteral("5550123");
        TransactionDescription t = StartTransaction();
        CallRoutingModule().QueueForUpdate(t, {l.get()});
        CommitTransaction();
      },
      [] {
        std::unique_ptr<TITSPConfig> l(CallRoutingModule().Clone_itsp());
        static_cast<TITSP*>(l->ITSP()->Items(0))->bandwidth = 777;
        TransactionDescription t = StartTransaction();
        CallRoutingModule().QueueForUpdate(t, {l.get()});
        CommitTransaction();
      }};
  for (const auto& store : stores) {
    // Each round starts with an unsaved edit, since only its disappearance shows that the window
    // loaded its data anew.
    ASSERT_TRUE(r.set("Bandwidth", QStringLiteral("4000")));
    ASSERT_TRUE(f->Modified());
    store();
    // The notice of the change is handled in the event loop, so the wait processes events for up
    // to five seconds and ends as soon as the window is unmodified.
    QElapsedTimer t;
    t.start();
    while (f->Modified() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(f->Modified());
    EXPECT_EQ(r.get("Bandwidth"), QStringLiteral("1024"));
  }
  ASSERT_TRUE(r.tableFind("Description", "Telephone provider"));
  TVedavoGrid* g = f->frameBandwidth->pvgBandwidth;
  // The value stored by the second change has reached the grid, so the window did more than drop
  // its edits.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, g->DataRow()), QStringLiteral("777"));
}

// A library error during Apply is shown; the edits and the modified state stay.
TEST_F(BandwidthWindow, ARefusedApplyKeepsTheEdits) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.set("Bandwidth", QStringLiteral("4000")));
  // From here on the system refuses configuration changes, the first one included.
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(f->Apply());
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(f->Modified());
  EXPECT_TRUE(f->btOK->isEnabled());
  EXPECT_EQ(r.get("Bandwidth"), QStringLiteral("4000"));
}

// Close/Cancel through its button: No keeps the edits and the "&Cancel" caption, Yes reloads;
// a new login re-applies the rights (a viewer's totals are read-only).
TEST_F(BandwidthWindow, CancelAnsweredNoKeepsTheEditsAndARelogInReappliesTheRights) {
  ShownMessageBoxes shown;
  qtvcl::DialogRunner::ClearScript();
  auto f = open();
  QSpinBox* total = f->frameBandwidth->seTotalBandwidth;
  // Typing over the selected text goes through the spin box's own input, as a user's edit does,
  // instead of setting the value from the program.
  total->selectAll();
  QTest::keyClicks(total, QStringLiteral("4000"));
  ASSERT_TRUE(f->Modified());
  ASSERT_EQ(f->btCancel->text(), QStringLiteral("&Cancel"));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  QTest::mouseClick(f->btCancel, Qt::LeftButton);
  ASSERT_FALSE(qtvcl::DialogRunner::Asked().isEmpty());
  // Only the end is compared because the question is listed with the dialog's title in front.
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().back().endsWith(QStringLiteral("Discard Changes?")));
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->Modified());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(total->value(), 4000);
  // With Yes the same button reloads the stored total 1024 and leaves the window open. It closes
  // the window only when there is nothing to discard, as the last click of this test shows.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  QTest::mouseClick(f->btCancel, Qt::LeftButton);
  EXPECT_FALSE(f->Modified());
  EXPECT_EQ(total->value(), 1024);
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(f->isVisible());

  // The rights belong to the logged-in administrator and are shared by the whole program, so the
  // old value is put back before the test goes on.
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[46];
  profile.Rights[46] = aatView;
  // The window reads the rights again when it gets this notice. Changing the array alone would
  // have no effect on a window that is already open.
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(total->isReadOnly());
  EXPECT_TRUE(f->frameBandwidth->seReservedBandwidth->isReadOnly());
  profile.Rights[46] = before;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_FALSE(total->isReadOnly());
  // Unmodified, the button closes the window.
  QTest::mouseClick(f->btCancel, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
}

// Stores the locations as edited by `edit` and reloads the module.
void storeLocations(const std::function<void(TLocations&)>& edit) {
  // Edits a clone and queues it, so the module's own list is not touched until the refresh at the
  // end loads what was committed. A test calls this before it opens the window, which then starts
  // from the new values.
  std::unique_ptr<TLocations> l(CallRoutingModule().Clone_locations());
  edit(*l);
  TransactionDescription t = StartTransaction();
  CallRoutingModule().QueueForUpdate(t, {l.get()});
  CommitTransaction();
  CallRoutingModule().RefreshAll();
}

// The grid row showing `name` in its tree column; null when none does.
VelmGrid::TRowData bandwidthRow(TVedavoGrid* g, const QString& name) {
  // Returns the row's data and not its index. The data keeps naming the same entry when rows are
  // added or removed above it.
  for (int r = 0; r < g->DataRowCount(); ++r)
    if (TUTCGenericWrapper::PvGridGetText(g, 0, r) == name) return g->GetRowData(r);
  return nullptr;
}

QString bandwidthCell(TVedavoGrid* g, VelmGrid::TRowData row, int col) {
  // Turns the row's data into its current index at each call. `col` is the position of the column,
  // unlike the tag that bandwidthEditorOpens takes.
  return TUTCGenericWrapper::PvGridGetText(g, col, g->FindDataRow(row));
}

// A click on the cell of the column tagged `tag`, then F2: whether an editor opened.
bool bandwidthEditorOpens(TVedavoGrid* g, int tag, VelmGrid::TRowData row) {
  // The click chooses the cell and F2 is the key that opens an editor, so together they tell
  // whether the cell can be edited at all.
  grid_input::Click(g, tag, row);
  grid_input::Key(g, Qt::Key_F2);
  const bool open = g->EditorMode();
  // An editor that did open is given up again, so probing a cell changes nothing. The tests check
  // the modified state right after it.
  if (open) grid_input::Key(g, Qt::Key_Escape);
  return open;
}

// A default location stored as WAN shows its total and reserved bandwidth, neither editable, and
// no connection.
TEST_F(BandwidthWindow, ADefaultLocationStoredAsWANShowsItsBandwidthsReadOnly) {
  // The default location is normally shown without bandwidths, so it is stored as a WAN connection
  // first: total 2000 and video 600 leave 1400 reserved for audio.
  storeLocations([](TLocations& l) {
    TLocation* d = l.DefaultLocation();
    d->connection_type = TConnectionType::ctWAN;
    d->bandwidth = 2000;
    d->audio_bandwidth = 2000;
    d->video_bandwidth = 600;
  });
  auto f = open();
  TVedavoGrid* g = f->frameBandwidth->pvgBandwidth;
  const VelmGrid::TRowData head = bandwidthRow(g, QStringLiteral("Head office"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(bandwidthCell(g, head, 1), QString());
  EXPECT_EQ(bandwidthCell(g, head, 2), QStringLiteral("2000"));
  EXPECT_EQ(bandwidthCell(g, head, 3), QStringLiteral("1400"));
  // None of the three cells may open an editor, the connection included, although the two
  // bandwidth cells have values.
  for (const int tag : {1, 3, 2}) EXPECT_FALSE(bandwidthEditorOpens(g, tag, head)) << tag;
  EXPECT_FALSE(f->Modified());
}

// A LAN location shows empty bandwidth cells that cannot be edited; switched to WAN in its
// "Connection" list it shows its stored values, and Apply stores the WAN connection.
TEST_F(BandwidthWindow, ALANLocationSwitchedToWANShowsItsStoredBandwidths) {
  // The bandwidths are stored although the location is a LAN one. That is what allows the test to
  // see them come back when the connection is switched: 3000 in total and 3000 - 1000 = 2000
  // reserved.
  storeLocations([](TLocations& l) {
    TLocation* b = l.AddLocation(QStringLiteral("Branch"), QStringLiteral("Europe/Berlin"));
    b->AddEmergencyPhone()->dialed_phone = QStringLiteral("112");
    b->connection_type = TConnectionType::ctLAN;
    b->bandwidth = 3000;
    b->audio_bandwidth = 3000;
    b->video_bandwidth = 1000;
  });
  auto f = open();
  TVedavoGrid* g = f->frameBandwidth->pvgBandwidth;
  const VelmGrid::TRowData branch = bandwidthRow(g, QStringLiteral("Branch"));
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(bandwidthCell(g, branch, 1), QStringLiteral("LAN"));
  EXPECT_EQ(bandwidthCell(g, branch, 2), QString());
  EXPECT_EQ(bandwidthCell(g, branch, 3), QString());
  EXPECT_FALSE(bandwidthEditorOpens(g, 3, branch));
  EXPECT_FALSE(bandwidthEditorOpens(g, 2, branch));
  EXPECT_FALSE(f->Modified());
  // "WAN" chosen in the cell's list.
  grid_input::Click(g, 1, branch);
  grid_input::Key(g, Qt::Key_F2);
  QComboBox* list = grid_input::OpenControl<QComboBox>(g);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentText(), QStringLiteral("LAN"));
  // The list has "LAN" selected and "WAN" next to it, so one key moves to it; Return then takes
  // the choice over into the cell.
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->currentText(), QStringLiteral("WAN"));
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(bandwidthCell(g, branch, 1), QStringLiteral("WAN"));
  EXPECT_EQ(bandwidthCell(g, branch, 2), QStringLiteral("3000"));
  EXPECT_EQ(bandwidthCell(g, branch, 3), QStringLiteral("2000"));
  EXPECT_TRUE(f->Modified());
  // The cell that refused an editor while the location was on a LAN accepts one now, so the rule
  // follows the edited value and not the stored one.
  EXPECT_TRUE(bandwidthEditorOpens(g, 2, branch));
  QTest::mouseClick(f->btOK, Qt::LeftButton);
  EXPECT_FALSE(f->Modified());
  // The location is searched for by name in the refreshed list, because the records the grid
  // showed are no longer the ones to look at.
  CallRoutingModule().RefreshAll();
  const TLocation* stored = nullptr;
  TLocationList* all = GlobalLocations()->Locations();
  for (int i = 0; i < all->Count(); ++i)
    if (all->GetItem(i)->name == QStringLiteral("Branch")) stored = all->GetItem(i);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->connection_type, TConnectionType::ctWAN);
  EXPECT_EQ(stored->bandwidth, 3000);
  EXPECT_EQ(stored->video_bandwidth, 1000);
}

// The IP pipes as velmsim stores them: (count, id of the first, its name, total, video).
std::tuple<std::uint32_t, int, std::string, int, int> storedPipes(Velmsim& sim) {
  // Reads the record straight from the simulator's store instead of through the program's module.
  // The module creates a default pipe on request, so it could not tell an empty list from a stored
  // default.
  X_CallRouting_TIPPipeConfig rec;
  // Decoding fills in memory for pointers that are null, so the record has to start out as zeros.
  // The cast to void* says that clearing the whole object is intended.
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  sim.config().read(CallRouting_config_module, inst_CallRouting_ip_pipes, &rec, xdr_X_CallRouting_TIPPipeConfig);
  const auto& pipes = rec.val_.pipes.dynamic_array;
  // What is returned for an empty list: the count 0 and empty values.
  std::tuple<std::uint32_t, int, std::string, int, int> out{pipes.len, 0, "", 0, 0};
  if (pipes.len > 0) {
    const CallRouting_TIPPipe& p = pipes.val[0].val_;
    // The name may be null, which is read as an empty text. It is copied into a std::string here
    // because the decoded record is freed before the function returns.
    out = {pipes.len, p.pipe_id.val_, p.name.val_ ? p.name.val_ : "", p.total_bandwidth.val_, p.video_bandwidth.val_};
  }
  XDR_Free(&rec, xdr_X_CallRouting_TIPPipeConfig);
  return out;
}

// With no IP pipe stored the top panel shows 4096 and 4096; Apply stores the default pipe, id 1,
// with the values typed.
TEST_F(BandwidthWindow, WithoutAStoredPipeApplyStoresTheDefaultPipe) {
  {
    // Removes the seeded pipe so that the window has to start without one.
    std::unique_ptr<TIPPipeConfig> c(CallRoutingModule().Clone_ip_pipes());
    c->pipes->Clear();
    TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {c.get()});
    CommitTransaction();
    CallRoutingModule().RefreshAll();
  }
  // Makes sure that the starting state is really there: with a pipe still stored the rest of the
  // test would prove nothing.
  ASSERT_EQ(std::get<0>(storedPipes(*system.sim)), 0u);
  auto f = open();
  QSpinBox* total = f->frameBandwidth->seTotalBandwidth;
  QSpinBox* reserved = f->frameBandwidth->seReservedBandwidth;
  EXPECT_EQ(total->value(), 4096);
  EXPECT_EQ(reserved->value(), 4096);
  // Showing the defaults counts as no edit, so the window does not ask to save something nobody
  // typed.
  EXPECT_FALSE(f->Modified());
  reserved->setFocus();
  reserved->selectAll();
  QTest::keyClicks(reserved, QStringLiteral("3000"));
  ASSERT_TRUE(f->Modified());
  QTest::mouseClick(f->btOK, Qt::LeftButton);
  EXPECT_FALSE(f->Modified());
  // One pipe, with id 1 and the default name. The total 4096 less the 3000 reserved leaves 1096
  // for video.
  EXPECT_EQ(storedPipes(*system.sim), std::make_tuple(1u, 1, std::string("Default pipe"), 4096, 1096));
}

// The roots and the top panel follow the rights to view locations and SIP servers.
TEST_F(BandwidthWindow, RootsAndTopPanelFollowTheViewRights) {
  // One open window is taken through the four combinations of the two rights, so the test also
  // shows that roots come back after having been hidden.
  auto f = open();
  TVedavoGrid* g = f->frameBandwidth->pvgBandwidth;
  // A reference to the program's shared profile. Index 38 is used for locations and 46 for SIP
  // servers, and both are restored at the end.
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType locations = profile.Rights[38], sip = profile.Rights[46];
  const int locationCount = GlobalLocations()->Locations()->Count();
  const int sipCount = GlobalITSP()->ITSP()->Count();
  const struct {
    AdminAccessType locations, sip;
    bool locationsRoot, sipRoot;
  } cases[] = {
      {aatView, aatView, true, true},
      {aatNo, aatView, false, true},
      {aatView, aatNo, true, false},
      {aatNo, aatNo, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.locations) << "/" << int(c.sip));
    profile.Rights[38] = c.locations;
    profile.Rights[46] = c.sip;
    // Makes the open window apply the two rights just set.
    NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
    EXPECT_EQ(bandwidthRow(g, QStringLiteral("Locations")) != nullptr, c.locationsRoot);
    EXPECT_EQ(bandwidthRow(g, QStringLiteral("SIP Servers and ITSPs")) != nullptr, c.sipRoot);
    // Each visible root brings one row of its own and one for each entry under it; a hidden root
    // takes its entries along.
    EXPECT_EQ(g->DataRowCount(), (c.locationsRoot ? 1 + locationCount : 0) + (c.sipRoot ? 1 + sipCount : 0));
    // isVisibleTo asks whether the panel itself is hidden within the window. The top panel goes
    // with the right for SIP servers and does not depend on the one for locations.
    EXPECT_EQ(f->frameBandwidth->pnlTop->isVisibleTo(f.get()), c.sip != aatNo);
  }
  profile.Rights[38] = locations;
  profile.Rights[46] = sip;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
}

// The spin box accepts 3000 although the total is 1024; the relation between the two is checked at
// Apply. Without the refusal the video bandwidth would be 1024 - 3000, a negative number.
TEST_F(BandwidthWindow, AReservedBandwidthAboveTheTotalIsRefused) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.set("ReservedBandwidth", QStringLiteral("3000")));  // total 1024
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(f->Apply());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("Bandwidth reserved for Audio can not be higher than total bandwidth (System)."));
  EXPECT_TRUE(f->Modified());
  CallRoutingModule().RefreshAll();
  // The stored pipe still reserves its full 1024 for audio, which leaves 0 for video.
  EXPECT_EQ(GlobalIPPipes()->GetOrCreateDefaultPipe()->video_bandwidth, 0);
  f->CancelClick();  // discard, answered Yes
  EXPECT_FALSE(f->Modified());
  EXPECT_EQ(f->frameBandwidth->seReservedBandwidth->value(), 1024);
}

}  // namespace

namespace {

// ---- SIP and RTP --------------------------------------------------------------------------------------

TEST(SIPandRTPRules, ValueListsAndPortEdits) {
  // A stored value that a drop-down list does not offer selects the list's default instead of
  // nothing: 90 seconds selects 3600, 7 selects 600, and a switched-off session timer selects the
  // value to start with once it is switched on.
  EXPECT_EQ(kRegExpTimes[SIPValueIndex(kRegExpTimes, 90)], 3600);
  EXPECT_EQ(kMinRegIntervals[SIPValueIndex(kMinRegIntervals, 7)], 600);
  EXPECT_EQ(kSIPExpTimes[SIPValueIndex(kSIPExpTimes, kSessionTimerOff)], 3600);
  EXPECT_EQ(kMinSIPExpTimes[SIPValueIndex(kMinSIPExpTimes, kSessionTimerOff)], 1800);
  EXPECT_EQ(kMaxRetryTimeouts[SIPValueIndex(kMaxRetryTimeouts, 3)], 4);
  // A value the list does offer gives its own position.
  EXPECT_EQ(SIPValueIndex(kSipTimerT2Values, 8000), 1);
  // The start of the RTP range is made even by rounding down, 13001 to 13000 and 20001 to 20000,
  // and kept within 13000 to 31768. The upper limit leaves room for the 1000 ports of the range:
  // 31768 + 999 = 32767. Empty text gives the lower limit, and a number too long for an int the
  // upper one.
  const std::pair<const char*, int> starts[] = {{"13001", 13000}, {"40000", 31768}, {"12000", 13000},
                                                {"", 13000},      {"20001", 20000}, {"99999999999", 31768}};
  for (const auto& [text, want] : starts) EXPECT_EQ(NormalizeRTPStart(QLatin1String(text)), want) << text;
  // A number that is too large becomes 65535, while text that is no port at all, the empty text
  // and a negative number give the fallback passed as the second argument.
  const std::pair<const char*, const char*> ports[] = {{"70000", "65535"}, {"abc", "5060"}, {"", "5060"},
                                                       {"65535", "65535"}, {"5070", "5070"}, {"-1", "5060"}};
  for (const auto& [text, want] : ports) EXPECT_EQ(CheckPort(QLatin1String(text), QStringLiteral("5060")), want) << text;
}

// Each case takes valid values and changes one thing. The RTP range is 13000 to 13999 and the
// border controller's range is 20000 to 20959, passed to the check as its two ends, which both
// belong to the range: 20959 is refused and 14000, one past the RTP range, passes.
TEST(SIPandRTPRules, ChecksBeforeApplyTable) {
  // Made anew for each case so that one edit cannot leak into the next. The unchanged values must
  // pass, which the first case checks.
  auto base = [] {
    TSIPRTPValues v;
    v.RTPStart = 13000;
    v.Charset = QStringLiteral("0123456789");
    return v;
  };
  struct Case {
    // The edit is a function, since the cases change different fields. TCP and TLS both at 0 pass
    // the check for equal ports, because 0 is the value of a port not in use. A start of 19500
    // reaches to 20499 and so overlaps the border controller.
    std::function<void(TSIPRTPValues&)> edit;
    const char* message;
  } cases[] = {
      {[](TSIPRTPValues&) {}, ""},
      {[](TSIPRTPValues& v) { v.TCPPort = v.TLSPort = 5070; }, "SIP TLS port must not be the same as the TCP port."},
      {[](TSIPRTPValues& v) { v.TCPPort = v.TLSPort = 0; }, ""},
      {[](TSIPRTPValues& v) { v.RTPStart = 19500; }, "System RTP port range overlaps with RTP ports of Application Level Gateway."},
      {[](TSIPRTPValues& v) { v.UDPPort = 13500; }, "SIP communication port is in the range of RTP ports."},
      {[](TSIPRTPValues& v) { v.UDPPort = 14000; }, ""},
      {[](TSIPRTPValues& v) { v.UDPPort = 20959; },
       "SIP communication port is in the range of RTP ports of Application Level Gateway."},
      // Only the primary UDP port meets the ranges: the other SIP ports pass.
      {[](TSIPRTPValues& v) { v.TLSPort = 13999; }, ""},
      {[](TSIPRTPValues& v) { v.TCPPort = 20100; }, ""},
      {[](TSIPRTPValues& v) { v.UDPPort2 = 20000; }, ""},
      {[](TSIPRTPValues& v) { v.RegExpTime = 300; }, "SIP Registration Interval is not valid."},
      {[](TSIPRTPValues& v) { v.Charset = QStringLiteral("abc"); },
       "Charset for device password must be 4 or above characters length."},
      {[](TSIPRTPValues& v) { v.SessionExp = 600; }, "SIP Session Expires Timer is not valid."},
  };
  for (const Case& c : cases) {
    TSIPRTPValues v = base();
    c.edit(v);
    EXPECT_EQ(CheckSIPandRTP(v, 20000, 20959), QLatin1String(c.message)) << c.message;
  }
}

}  // namespace

namespace {

// Serves the tests that need two kinds of administrator: "admin", and a "viewer" whose profile
// gives rights to look only. The window class is a parameter of open(), because the read-only test
// opens three different windows.
class SIPandRTPWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Sim_Login_Store& l = system.sim->login();
    // Profile 3 has the same access for each of its 80 rights; the account added next is given
    // this profile. Both have to be in the simulator's store before anyone logs in as "viewer".
    ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));
    ASSERT_TRUE(l.add_admin("viewer", kPassword, 3));
    login("admin");
  }
  void TearDown() override { logout(); }
  void login(const char* user) {
    // The login is done step by step here because the user's name varies; the global classes have
    // to exist before the lists and modules are loaded into them.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.220.3"), QLatin1String(user), QLatin1String(kPassword)));
    InitGlobalClasses();
    LoadCentralLists();
    TKDBModulesList::Get().RefreshAll(true);
  }
  void logout() {
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  // `cls` must be the registered name of W. For a window of another class qobject_cast returns
  // null, and the expectation in the body reports it.
  template <class W>
  std::unique_ptr<W> open(const char* cls) {
    auto* f = qobject_cast<W*>(TWindowRegistry::Create(QLatin1String(cls), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    return std::unique_ptr<W>(f);
  }
  static int stored_start() { return NetworkConfiguration().sbc()->rtp_start_port; }
  Sim_Fixture system{sim_options(220, 3, kPassword)};
};

// Loads, edits and stores without a restart. Changing the password length marks the data as
// changed but not the restart as required, and that difference is the point of the test.
TEST_F(SIPandRTPWindow, LoadsEditsWithoutRestartAndReadsBack) {
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  EXPECT_EQ(f->windowTitle(), QStringLiteral("SIP and RTP"));
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.get("UDP"), QStringLiteral("5060"));
  EXPECT_EQ(r.get("UDPstarting"), QStringLiteral("16384"));
  EXPECT_EQ(r.get("UDPending"), QStringLiteral("17383"));
  // This name is known but has no value to show, so it reads as empty and refuses a set, while a
  // name that is unknown reads as "Error!!!".
  EXPECT_EQ(r.get("MaxSubscrInterval"), QString());
  EXPECT_EQ(r.get("Unknown"), QStringLiteral("Error!!!"));
  EXPECT_FALSE(r.set("MaxSubscrInterval", QStringLiteral("1")));
  EXPECT_EQ(r.command("SIPTimers"), -1);
  EXPECT_TRUE(f->chbTCPPort->isChecked());
  EXPECT_EQ(f->edTLSPort->text(), QStringLiteral("5061"));
  EXPECT_FALSE(f->btnApply->isEnabled());
  compareScreen(f.get(), QStringLiteral("sip-and-rtp"));
  // Only the password length: stored without a restart.
  EXPECT_TRUE(r.set("PwdLength", QStringLiteral("16")));
  EXPECT_TRUE(f->DataChanged());
  EXPECT_FALSE(f->RebootRequired());
  // The window's own names only: the form's button names press nothing.
  for (const char* other : {"DefaultButton", "CancelButton", "apply"}) EXPECT_EQ(r.command(other), -1) << other;
  EXPECT_TRUE(f->DataChanged());
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->DataChanged());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Close"));
  f.reset();
  logout();
  login("admin");
  EXPECT_EQ(KDB_Settings::SettingsModule().sip()->GenPswLen, 16);
  // The ports were not edited and must come back as they were, so storing one field of the window
  // does not disturb the rest.
  EXPECT_EQ(KDB_Settings::SettingsModule().sip()->UDP_Port, 5060);
  EXPECT_EQ(KDB_Settings::SettingsModule().rtp()->first_port, 16384);
}

// Leaving the UDP port edit: a number above the port range becomes the largest port, an empty
// edit the standard SIP port.
TEST_F(SIPandRTPWindow, LeavingTheUDPPortKeepsItAPort) {
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  f->show();
  // Focus changes are what triggers the correction, and a window receives them properly only when
  // it is shown and active.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QApplication::setActiveWindow(f.get());
  for (const auto& [typed, want] : {std::pair{"70000", "65535"}, std::pair{"", "5060"}, std::pair{"5070", "5070"}}) {
    f->edUDPPort->setFocus();
    QTest::keyClick(f->edUDPPort, Qt::Key_A, Qt::ControlModifier);
    // Cleared with the keyboard before typing, so the case with the empty text really leaves an
    // empty edit behind.
    QTest::keyClick(f->edUDPPort, Qt::Key_Delete);
    QTest::keyClicks(f->edUDPPort, QLatin1String(typed));
    // Tab moves the focus away, and the text is corrected at that moment and not while typing.
    QTest::keyClick(f->edUDPPort, Qt::Key_Tab);
    EXPECT_FALSE(f->edUDPPort->hasFocus());
    EXPECT_EQ(f->edUDPPort->text(), QLatin1String(want)) << typed;
  }
}

// The first tab on every showing; the secondary port's hint window while the pointer is on its
// image; the warning icon beside the warning text.
TEST_F(SIPandRTPWindow, TabHintAndWarningPanel) {
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  f->PageSettings->setCurrentWidget(f->tshIP);
  // The window is hidden and shown again with another tab in front; the showing must bring the
  // first tab back.
  f->hide();
  f->show();
  EXPECT_EQ(f->PageSettings->currentWidget(), f->tshSIP);
  auto* image = f->findChild<QLabel*>(QStringLiteral("imgUDPPort2Info"));
  ASSERT_NE(image, nullptr);
  // The hint is a top-level window of its own and no child of the form, so it is searched for
  // among the application's windows. Null means that no visible one exists.
  auto hint = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("HintWindow") && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  // No real pointer moves in this test, so the enter event is sent to the image directly.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(image, &enter);
  ASSERT_NE(hint(), nullptr);
  EXPECT_EQ(hint()->size(), QSize(250, 40));
  // The hint's upper left corner is at the lower left corner of the image, in screen coordinates.
  EXPECT_EQ(hint()->pos(), image->mapToGlobal(QPoint(0, image->height())));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(image, &leave);
  EXPECT_EQ(hint(), nullptr);
  // A label is enabled with its field.
  QLabel* length = nullptr;
  // The label has to be found by its text, since the form offers no member for it here.
  for (QLabel* l : f->findChildren<QLabel*>())
    if (l->text() == QLatin1String("Password length")) length = l;
  ASSERT_NE(length, nullptr);
  f->sePwdLength->setEnabled(false);
  EXPECT_FALSE(length->isEnabled());
  f->sePwdLength->setEnabled(true);
  EXPECT_EQ(length->isEnabled(), f->sePwdLength->isEnabled());
  Remote r(f.get());
  // The check commands set the state p2 names ("True" checks, anything else unchecks); asked
  // twice they keep it.
  const std::pair<const char*, QCheckBox*> checks[] = {
      {"SIPSession", f->chbSipSesExpTimer}, {"AuthUnmanageDev", f->chkUnmanagedDev}, {"AuthManageDev", f->cbManagedDev}};
  for (const auto& [command, box] : checks) {
    // A box that the current settings disable cannot be switched, so the command is tried on the
    // enabled ones only.
    if (!box->isEnabled()) continue;
    const bool was = box->isChecked();
    // Two spellings that check the box and two texts that uncheck it. Within each pair the second
    // finds the state already reached, so a command that merely toggled would fail here.
    for (const char* state : {"True", "true", "False", "no"}) {
      const bool on = QLatin1String(state).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
      EXPECT_EQ(r.command(command, state), 0) << command << " " << state;
      EXPECT_EQ(box->isChecked(), on) << command << " " << state;
    }
    // Puts the box back as it was, since one box can decide whether another is enabled.
    r.command(command, was ? "True" : "False");
  }
  // The end of the RTP range is written through the wrapper too.
  EXPECT_TRUE(r.set("UDPending", QStringLiteral("17400")));
  EXPECT_EQ(f->edEndUDPPort4RTP->text(), QStringLiteral("17400"));
  EXPECT_EQ(r.get("UDPending"), QStringLiteral("17400"));
  auto* icon = f->findChild<QLabel*>(QStringLiteral("imgRegByExtWarning"));
  ASSERT_NE(icon, nullptr);
  // The warning can only be brought up by a box that is enabled; without that the rest has nothing
  // to test.
  if (!f->chbAllowRegByExt->isEnabled()) return;
  f->chbAllowRegByExt->setChecked(false);
  EXPECT_FALSE(icon->isVisible());
  // A real click, because the warning has to answer the user's action. The state was set to
  // unchecked before, so the click checks the box.
  QTest::mouseClick(f->chbAllowRegByExt, Qt::LeftButton);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_TRUE(f->lblRegByExtWarning->isVisible());
}

// A stored in-band DTMF shows the disabled in-band button chosen with "Payload" and its spin
// disabled; a click on "&RFC 2833" enables both and marks the restart.
TEST_F(SIPandRTPWindow, ThePayloadFollowsRFC2833) {
  {
    // In-band DTMF cannot be chosen in the window, where its button is disabled, so it is stored
    // from the program before the window opens.
    std::unique_ptr<TRTPSettings> r(SettingsModule().Clone_rtp());
    r->DTMF_4_RTP = DTMF_Types::dtmf_Inbound;
    TransactionDescription t = StartTransaction();
    SettingsModule().QueueForUpdate(t, {r.get()});
    CommitTransaction();
    SettingsModule().RefreshAll();
  }
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  auto* label = f->findChild<QLabel*>(QStringLiteral("lblPayload"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Payload"));
  EXPECT_TRUE(f->rbInband->isChecked());
  // The button shows the stored state but does not offer it: after a change to another choice
  // there is no way back to it through this window.
  EXPECT_FALSE(f->rbInband->isEnabled());
  EXPECT_FALSE(f->sePayload->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  f->PageSettings->setCurrentWidget(f->tshIP);
  // The position is on the button's circle at the left edge. A click in the middle of a wide
  // button could land beside its text.
  QTest::mouseClick(f->rbRFC2833, Qt::LeftButton, {}, QPoint(6, f->rbRFC2833->height() / 2));
  EXPECT_TRUE(f->rbRFC2833->isChecked());
  EXPECT_TRUE(f->sePayload->isEnabled());
  EXPECT_TRUE(label->isEnabled());
  EXPECT_TRUE(f->RebootRequired());
  EXPECT_TRUE(f->btnApply->isEnabled());
}

// The same rules as in the table of SIPandRTPRules, now reached through the edits of the window.
// 5060 is the stored TCP port, 16500 lies in the stored RTP range 16384 to 17383, and a start of
// 19500 reaches into the border controller's ports from 20000.
TEST_F(SIPandRTPWindow, RefusedInputsShowTheirMessageAndSaveNothing) {
  struct Case {
    std::function<void(TfrmSIPandRTP&)> edit;
    const char* message;
  } cases[] = {
      {[](TfrmSIPandRTP& f) { f.edTLSPort->setText(QStringLiteral("5060")); },
       "SIP TLS port must not be the same as the TCP port."},
      {[](TfrmSIPandRTP& f) { f.edStartUDPPort4RTP->setText(QStringLiteral("19500")); },
       "System RTP port range overlaps with RTP ports of Application Level Gateway."},
      {[](TfrmSIPandRTP& f) { f.edUDPPort->setText(QStringLiteral("16500")); },
       "SIP communication port is in the range of RTP ports."},
      {[](TfrmSIPandRTP& f) { f.edUDPPort->setText(QStringLiteral("20100")); },
       "SIP communication port is in the range of RTP ports of Application Level Gateway."},
      {[](TfrmSIPandRTP& f) { f.cbRegexpTimes->setCurrentIndex(0); }, "SIP Registration Interval is not valid."},
      {[](TfrmSIPandRTP& f) {
         f.edPwdCharSet->setText(QStringLiteral("abc"));
         f.sePwdLength->setValue(20);
       },
       "Charset for device password must be 4 or above characters length."},
  };
  for (const Case& c : cases) {
    auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
    c.edit(*f);
    // Apply has to be enabled, so the refusal comes from the check of the values and not from a
    // button that was never available.
    ASSERT_TRUE(f->btnApply->isEnabled()) << c.message;
    const int shown = SuppressedMessages().size();
    EXPECT_FALSE(f->Apply()) << c.message;
    ASSERT_EQ(SuppressedMessages().size(), shown + 1) << c.message;
    EXPECT_EQ(SuppressedMessages().back(), QLatin1String(c.message));
    EXPECT_TRUE(f->DataChanged());
    f->CloseCancelClick();  // discard, answered Yes
  }
  SettingsModule().RefreshAll();
  // After all the cases the stored ports are still the seeded ones.
  EXPECT_EQ(SettingsModule().sip()->TLS_Port, 5061);
  EXPECT_EQ(SettingsModule().rtp()->first_port, 16384);
  // A ticked optional port without a number keeps Apply off.
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  f->chbUDPPort2->setChecked(true);
  // An empty number is stopped earlier than the errors above: the button itself stays disabled and
  // no message is needed.
  EXPECT_FALSE(f->btnApply->isEnabled());
}

// Only the primary UDP port is checked against the RTP and border-controller ranges: a TCP port
// inside the border controller's range and a TLS port inside the RTP range, typed into their
// edits, are stored by the Apply button.
TEST_F(SIPandRTPWindow, TCPAndTLSPortsInsideTheUDPRangesAreStored) {
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  // Keys reach an edit only in a window that is shown and active.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QApplication::setActiveWindow(f.get());
  ASSERT_TRUE(f->chbTCPPort->isChecked());
  ASSERT_TRUE(f->chbTLSPort->isChecked());
  for (const auto& [edit, port] : {std::pair{f->edTCPPort, "20100"}, std::pair{f->edTLSPort, "16500"}}) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QLatin1String(port));
    EXPECT_EQ(edit->text(), QLatin1String(port));
  }
  ASSERT_TRUE(f->btnApply->isEnabled());
  // No message at all may appear, which is stricter than checking that the values were stored.
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f->btnApply, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().size(), shown) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(f->DataChanged());
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().sip()->TCP_Port, 20100);
  EXPECT_EQ(SettingsModule().sip()->TLS_Port, 16500);
}

// "Character set" refuses a typed character that it holds already and keeps the order of the
// others; a character typed over a selection holding it is taken.
TEST_F(SIPandRTPWindow, TheCharacterSetRefusesATypedCharacterItHolds) {
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QApplication::setActiveWindow(f.get());
  QLineEdit* e = f->edPwdCharSet;
  e->setFocus();
  // These are also the stored characters, as the unchanged state checked a few lines on confirms.
  e->setText(QStringLiteral("0123456789"));
  e->setCursorPosition(0);
  // Typed in front of the others. A refused character must neither appear twice nor move the
  // existing one to the front.
  QTest::keyClicks(e, QStringLiteral("5"));
  EXPECT_EQ(e->text(), QStringLiteral("0123456789"));
  EXPECT_FALSE(f->DataChanged());
  e->setCursorPosition(e->text().size());
  // Of the five keys only the first "a" gets in: "1" is present already, and the second "a" is
  // refused because of the first.
  QTest::keyClicks(e, QStringLiteral("11a!a"));  // "!" is no character of a password
  EXPECT_EQ(e->text(), QStringLiteral("0123456789a"));
  EXPECT_TRUE(f->DataChanged());
  EXPECT_FALSE(f->RebootRequired());
  // The selected character is about to be replaced, so it must not count as present. Otherwise
  // typing the same character over it would be refused.
  e->setSelection(1, 1);  // the "1"
  QTest::keyClicks(e, QStringLiteral("1"));
  EXPECT_EQ(e->text(), QStringLiteral("0123456789a"));
  // The cursor stands behind the "1" just typed, so Backspace removes that one and leaves the rest
  // in order.
  QTest::keyClick(e, Qt::Key_Backspace);  // control keys pass
  EXPECT_EQ(e->text(), QStringLiteral("023456789a"));
}

// On a system that is no simulator a change that needs a restart asks for it; the system restarts
// only once the settings are stored.
TEST_F(SIPandRTPWindow, TheSystemRestartsOnlyAfterASuccessfulSave) {
  InstallLibrarySystemControllerCalls();
  // Set while the first session is still open, then followed by a new login and a reset of the
  // cached answer, so that the window sees a system that can be restarted.
  ASSERT_TRUE(system.sim->configure("simulator", "0"));
  logout();
  login("admin");
  ResetSimulatorCache();
  auto f = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  f->edUDPPort->setText(QStringLiteral("5070"));
  ASSERT_TRUE(f->RebootRequired());
  // Counts the restarts the simulator was asked for. The test compares it with the number before,
  // so earlier restarts do not matter.
  const auto restarts = [&] { return system.sim->control().number("count:restart", 0); };
  const std::int64_t before = restarts();
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  // The user agrees to the restart, yet none may follow when the save fails. A restart would then
  // lose the edits for nothing.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_FALSE(f->Apply());
  EXPECT_EQ(restarts(), before);
  EXPECT_TRUE(f->DataChanged());
  // Lets configuration changes through again.
  ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
  // Made before the Apply that restarts the system, so the watch covers the restart from its
  // beginning. restart.back() further down waits until the system can be read again.
  SystemRestartWatch restart(*system.sim);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_TRUE(f->Apply());
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().sip()->UDP_Port, 5070);
  // Leaves no unused answer for the dialogs of a later test.
  qtvcl::DialogRunner::ClearScript();
}

// A read-only administrator sees every window with its suffix, and opening and editing it
// changes nothing.
TEST_F(SIPandRTPWindow, AReadOnlyAdministratorChangesNothing) {
  // SetUp has logged in as "admin", so that session is ended first.
  logout();
  login("viewer");
  auto sip = open<TfrmSIPandRTP>("TfrmSIPandRTP");
  EXPECT_EQ(sip->windowTitle(), QStringLiteral("SIP and RTP (Read Only)"));
  EXPECT_FALSE(sip->tshSIP->isEnabled());
  EXPECT_FALSE(sip->Apply());
  auto sbc = open<TfrmALGEdit>("TfrmALGEdit");
  EXPECT_EQ(sbc->windowTitle(), QStringLiteral("Session Border Controller (Read Only)"));
  EXPECT_FALSE(sbc->aAdd->isEnabled());
  // The widget can be changed from the program even for a viewer, so the test looks at what
  // follows from it: Apply stays disabled and refuses when called directly.
  sbc->seRTPStartPort->setValue(30000);
  EXPECT_FALSE(sbc->btApply->isEnabled());
  EXPECT_FALSE(sbc->Apply());
  sbc->CheckAllRoutes(false);
  auto bw = open<TfrmBandwidthManagement>("TfrmBandwidthManagement");
  TVedavoGrid* g = bw->frameBandwidth->pvgBandwidth;
  EXPECT_TRUE(Remote(bw.get()).tableFind("Description", "Telephone provider"));
  // Writes into the cell through the wrapper's function, past the keyboard, and must still not
  // mark the window as modified.
  TUTCGenericWrapper::PvGridSetText(g, 2, g->DataRow(), QStringLiteral("500"));
  EXPECT_FALSE(bw->Modified());
  sbc->CancelClick();
  NetworkConfiguration().RefreshAll();
  EXPECT_EQ(stored_start(), 20000);
  // CheckAllRoutes(false) above would have removed the seeded link if the viewer had been allowed
  // to change it.
  EXPECT_EQ(NetworkConfiguration().sbc()->networks_RtpMap->Count(), 1);
}

// The Session Border Controller takes the user's keys and clicks from an administrator who may
// edit it and refuses them from a read-only one: the spin's arrow key and arrow button, typing
// into a network cell, the radio buttons, a click on a mapping cell, the grid's pop-up entries.
TEST_F(SIPandRTPWindow, SessionBorderControllerKeysAndClicksFollowTheRight) {
  // The same keys and clicks are run for both administrators and the expectations are written in
  // terms of mayEdit. Any input that worked for neither would fail the first round, so the second
  // round's refusals mean something.
  for (const bool mayEdit : {true, false}) {
    SCOPED_TRACE(mayEdit ? "administrator" : "read-only administrator");
    logout();
    login(mayEdit ? "admin" : "viewer");
    auto sbc = open<TfrmALGEdit>("TfrmALGEdit");
    sbc->resize(820, 460);
    settle(100);
    sbc->seRTPStartPort->setFocus();
    QTest::keyClick(sbc->seRTPStartPort, Qt::Key_Up);
    // Hits the upper arrow at the right edge of the spin box. With the arrow key before it that
    // makes two steps of one: 20002.
    QTest::mouseClick(sbc->seRTPStartPort, Qt::LeftButton, {}, QPoint(sbc->seRTPStartPort->width() - 4, 4));
    EXPECT_EQ(sbc->seRTPStartPort->value(), mayEdit ? 20002 : 20000);
    QTest::mouseClick(sbc->rbBlock, Qt::LeftButton, {}, QPoint(8, sbc->rbBlock->height() / 2));  // on its circle
    EXPECT_EQ(sbc->rbAuthenticate->isChecked(), !mayEdit);

    TVedavoGrid* g = sbc->pvgAddresses;
    // The "NML" cell of the default network, in the first row below the header.
    const QRect cell = g->CellRect(1, g->HeaderRowCount());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QWidget* typed = QApplication::focusWidget() ? QApplication::focusWidget() : g;
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, QStringLiteral("24"));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(sbc->Config().networks->GetItem(0)->nml, mayEdit ? 24 : 0);
    EXPECT_EQ(sbc->aAdd->isEnabled(), mayEdit);

    sbc->pcALG->setCurrentWidget(sbc->tsRTPMapping);
    settle(50);
    // The cell's text stands for the link of the default network with itself. Only its change is
    // checked, so the text used for a set link does not matter here.
    const QString before = sbc->sgRTPMapping->Cells(1, 1);
    QTest::mouseClick(sbc->sgRTPMapping->viewport(), Qt::LeftButton, {}, sbc->sgRTPMapping->CellRect(1, 1).center());
    EXPECT_EQ(sbc->sgRTPMapping->Cells(1, 1) != before, mayEdit);
    EXPECT_EQ(sbc->IsModified(), mayEdit);
    EXPECT_EQ(sbc->btApply->isEnabled(), mayEdit);
  }
}

}  // namespace

namespace {

// ---- codec profiles ---------------------------------------------------------------------------------

QStringList RowTexts(const TSortedCodecList& l) {
  QStringList t;
  for (const TSortedCodecList::TRow& r : l.Rows()) t << r.Text;
  return t;
}

// Follows the list of chosen codecs, in which rows are either group headers or codecs. A header
// appears with the first codec of its group, a codec moves only within its group, and moving a
// header moves the whole group. The result is then written to a profile and read back.
TEST(CodecProfileRules, GroupsAddMoveAndMedia) {
  // These objects are made without a login, so their classes are registered here first.
  RegisterCallRoutingClasses();
  TSortedCodecList l;
  l.Add({false, TCodecType::CT_PCMU});
  l.Add({true, TCodecType::CT_G729A});
  EXPECT_EQ(RowTexts(l), QStringList({QStringLiteral("Unsecure codecs"), QStringLiteral("G.711 U-law"),
                                      QStringLiteral("Secure codecs"), QStringLiteral("G.729A (Secure)")}));
  l.Add({false, TCodecType::CT_PCMA});  // after the last unsecured codec, before the secure header
  EXPECT_EQ(RowTexts(l)[2], QStringLiteral("G.711 A-law"));
  EXPECT_EQ(l.Available().size(), 5u);
  EXPECT_FALSE(l.CanMoveUp(0));
  EXPECT_FALSE(l.CanMoveUp(1));  // the first codec of its group
  // A successful move returns the new row of the codec, so the caller can keep it selected.
  EXPECT_EQ(l.MoveUp(2), 1);
  EXPECT_EQ(RowTexts(l)[1], QStringLiteral("G.711 A-law"));
  // A refused move returns -1 and leaves the list as it is.
  EXPECT_EQ(l.MoveDown(2), -1);  // its neighbour below is the next header
  // The secure header moved up: the secure group first, each group keeping its order.
  EXPECT_EQ(l.MoveUp(3), 0);
  EXPECT_EQ(RowTexts(l), QStringList({QStringLiteral("Secure codecs"), QStringLiteral("G.729A (Secure)"),
                                      QStringLiteral("Unsecure codecs"), QStringLiteral("G.711 A-law"),
                                      QStringLiteral("G.711 U-law")}));
  TCodecProfilesConfig cfg(nullptr);
  TCodecProfile* p = cfg.AddProfile();
  // Each group becomes one medium in the order of the list. The secure group was moved to the
  // front, so the first medium is the secure one with a single codec and the second holds A-law
  // before U-law.
  l.ToProfile(*p);
  ASSERT_EQ(p->media->Count(), 2);
  const auto* first = static_cast<TMediumDescr*>(p->media->Items(0));
  EXPECT_TRUE(first->is_secure);
  EXPECT_EQ(first->codecs->Count(), 1);
  const auto* second = static_cast<TMediumDescr*>(p->media->Items(1));
  ASSERT_EQ(second->codecs->Count(), 2);
  EXPECT_EQ(second->codecs->GetItem(0), TCodecType::CT_PCMA);
  TSortedCodecList back;
  back.FromProfile(*p);
  // Writing and reading back must lose neither the order of the groups nor that of the codecs.
  EXPECT_EQ(back.Items, l.Items);
  // Removing the last secure codec removes its header and its medium.
  back.Remove(0);
  // Five rows less the secure codec and the header that has nothing left under it.
  EXPECT_EQ(RowTexts(back).size(), 3);
  back.ToProfile(*p);
  EXPECT_EQ(p->media->Count(), 1);
}

}  // namespace

namespace {

class CodecProfilesWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void TearDown() override {
    // A test that stops early could leave a script behind, and the next dialog of another test
    // would run it.
    qtvcl::DialogRunner::ClearScript();
    logout();
  }
  void login() {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.220.4"), QLatin1String(kPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void logout() {
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  std::unique_ptr<TfrmCodecProfiles> open() {
    auto* f = qobject_cast<TfrmCodecProfiles*>(TWindowRegistry::Create(QStringLiteral("TfrmCodecProfiles"), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(640, 420);
    f->show();
    return std::unique_ptr<TfrmCodecProfiles>(f);
  }
  Sim_Fixture system{sim_options(220, 4, kPassword)};
};

// The profile objects of a logged-in program.
TEST_F(CodecProfilesWindow, EditorChecksAndUses) {
  // The checks run on a configuration made here and not on the stored one. Profile a has a name
  // and b is the one being edited.
  TCodecProfilesConfig cfg(nullptr);
  TCodecProfile* a = cfg.AddProfile();
  a->name = QStringLiteral("abc");
  TCodecProfile* b = cfg.AddProfile();
  TSortedCodecList none, one;
  one.Add({false, TCodecType::CT_PCMU});
  // The order of the checks matters: a name of blanks is refused as missing before the codecs are
  // looked at, then an empty codec list, then a duplicate name.
  EXPECT_EQ(CheckCodecProfileEdit(QStringLiteral("   "), one, cfg, b), QStringLiteral("Please, specify profile name!"));
  EXPECT_EQ(CheckCodecProfileEdit(QStringLiteral("x"), none, cfg, b), QStringLiteral("You must select at least one Codec!"));
  EXPECT_EQ(CheckCodecProfileEdit(QStringLiteral("abc"), one, cfg, b), QStringLiteral("Duplicate Code Profile name!"));
  // Names are compared exactly. Other letter case or a leading blank makes a different name,
  // though a name of nothing but blanks counts as none.
  EXPECT_EQ(CheckCodecProfileEdit(QStringLiteral("ABC"), one, cfg, b), QString());
  EXPECT_EQ(CheckCodecProfileEdit(QStringLiteral(" abc"), one, cfg, b), QString());
  EXPECT_EQ(CheckCodecProfileEdit(QStringLiteral("abc"), one, cfg, a), QString());  // its own name

  // Each of the three places that can use a profile gets an id of its own, so the answer shows
  // which place was found.
  TLocationCodecs lc(nullptr);
  lc.inter_codec_pr = 7;
  lc.intra_codec_pr = 8;
  TITSPConfig itsp(nullptr);
  TITSP* provider = itsp.CreateITSP(T_ITSP_SIP_Type::ist_ITSP);
  ASSERT_NE(provider, nullptr);
  provider->name = QStringLiteral("Carrier");
  provider->codec_profile_id = 9;
  EXPECT_EQ(CodecProfileUse(7, lc, &itsp), QStringLiteral("codec for different locations"));
  EXPECT_EQ(CodecProfileUse(8, lc, &itsp), QStringLiteral("codec for same location"));
  EXPECT_EQ(CodecProfileUse(9, lc, &itsp), QStringLiteral("SIP Server or ITSP \"Carrier\""));
  // An empty text means that the profile is not used and may be deleted.
  EXPECT_EQ(CodecProfileUse(10, lc, &itsp), QString());
}

TEST_F(CodecProfilesWindow, OpensFirstShowingItsColumnsWhole) {
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmCodecProfiles"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("codec-profiles-first-open"));
}

// The built-in profile offers neither change nor deletion. The other one can be modified, but it
// is in use for calls between locations, so deleting it leads to a question instead.
TEST_F(CodecProfilesWindow, ProfilesAreListedAndBuiltInOnesStay) {
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Codec Profiles"));
  ASSERT_EQ(f->lbCodecProfiles->count(), 2);
  Remote r(f.get());
  ASSERT_TRUE(r.set("AvailableCodecProfiles", QStringLiteral("High quality")));
  EXPECT_FALSE(f->btModify->isEnabled());  // built in
  EXPECT_FALSE(f->aDelete->isEnabled());
  ASSERT_TRUE(r.set("AvailableCodecProfiles", QStringLiteral("Low bandwidth")));
  EXPECT_TRUE(f->btModify->isEnabled());
  ASSERT_EQ(f->lbCodecs->count(), 2);
  EXPECT_EQ(f->lbCodecs->item(0)->text(), QStringLiteral("G.729A"));
  EXPECT_FALSE(r.set("AvailableCodecProfiles", QStringLiteral("none such")));
  EXPECT_EQ(r.get("AvailableCodecProfiles"), QString());
  compareScreen(f.get(), QStringLiteral("codec-profiles"));
  // The between-locations profile: the question leads to the Codecs tab, nothing is deleted.
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(r.command("DeleteCodecProfiles"), 0);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("You can't delete profile used by codec for different locations.\r\n"
                           "Do you wish to proceed to the codec for different locations?"));
  // The question was answered Yes, which brings up the page where the use can be changed.
  EXPECT_EQ(f->pcCodecs->currentWidget(), f->tsCodecs);
  EXPECT_EQ(f->lbCodecProfiles->count(), 2);
  EXPECT_FALSE(f->IsModified());
}

// The profile list's keys: Ins opens the editor on a new profile, Enter on the selected one, Del
// deletes it; the same three commands make the list's pop-up menu. In the editor codecs move
// between the lists by dragging, headers stay put and are drawn bold.
TEST_F(CodecProfilesWindow, ListKeysPopUpAndDraggingCodecs) {
  auto f = open();
  QListWidget* list = f->lbCodecProfiles;
  const QList<QAction*> menu = list->actions();
  ASSERT_EQ(menu.size(), 3);
  EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(menu[0]->text(), QStringLiteral("&New"));
  EXPECT_EQ(menu[1]->text(), QStringLiteral("&Edit"));
  EXPECT_EQ(menu[2]->text(), QStringLiteral("&Delete"));
  QApplication::setActiveWindow(f.get());
  list->setFocus();
  list->setCurrentRow(0);  // "High quality", built in
  EXPECT_FALSE(menu[1]->isEnabled());
  EXPECT_FALSE(menu[2]->isEnabled());

  // Ins: a new profile; in the editor G.711 U-law is dragged to "Selected Codecs", the secure
  // G.729A is added, then dragged back.
  QStringList shownRows;
  bool headerDraggable = true, headerBold = false;
  int headerInk = -1, codecInk = -1;
  // The script runs when the next dialog would be shown and its result is the dialog's result. Any
  // dialog other than the profile editor is rejected, so a wrong window ends the test instead of
  // blocking it.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TfrmCodecProfileEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    e->show();
    QTest::keyClicks(e->edName, QStringLiteral("Dragged"));
    // A drag as the view starts it (the clicked row's draggable items, the view's own drag data)
    // and as the target receives it; false when no drag starts or the target refuses it.
    auto drag = [](QListWidget* from, int row, QListWidget* to) {
      QTest::mouseClick(from->viewport(), Qt::LeftButton, {}, from->visualItemRect(from->item(row)).center());
      QModelIndexList draggable;
      // Only items that allow dragging go into the data. A header yields none, and that is how
      // drag() reports that no drag starts.
      for (const QModelIndex& i : from->selectionModel()->selectedIndexes())
        if (i.flags().testFlag(Qt::ItemIsDragEnabled)) draggable << i;
      if (draggable.isEmpty()) return false;
      std::unique_ptr<QMimeData> data(from->model()->mimeData(draggable));
      const QPoint over = to->viewport()->rect().center();
      // The view has to accept the enter event before a drop can follow; a refusal here already
      // decides the result, as it does in a real drag.
      QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
      QApplication::sendEvent(to->viewport(), &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent drop(QPointF(over), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
      QApplication::sendEvent(to->viewport(), &drop);
      // The expected action is Copy. After a Move, Qt's item view removes the dragged rows from
      // the source itself, while here the codec's way between the two lists is the dialog's
      // business.
      return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    };
    const int uLaw = e->lbAvailable->row(e->lbAvailable->findItems(QStringLiteral("G.711 U-law"), Qt::MatchExactly).value(0));
    EXPECT_TRUE(drag(e->lbAvailable, uLaw, e->lbSelected));
    // The first codec brings its header along, so one codec makes two rows.
    EXPECT_EQ(e->lbSelected->count(), 2);
    const int secure = e->lbAvailable->row(e->lbAvailable->findItems(QStringLiteral("G.729A (Secure)"), Qt::MatchExactly).value(0));
    e->lbAvailable->clearSelection();
    e->lbAvailable->item(secure)->setSelected(true);
    QTest::mouseClick(e->btAdd, Qt::LeftButton);
    for (int i = 0; i < e->lbSelected->count(); ++i) shownRows << e->lbSelected->item(i)->text();
    QListWidgetItem* header = e->lbSelected->item(0);
    headerDraggable = header->flags().testFlag(Qt::ItemIsDragEnabled);
    // Drawn: the header wider than plain text would be (bold), the codec's text 10 pixels in.
    QStyleOptionViewItem option;
    option.initFrom(e->lbSelected);
    const QModelIndex first = e->lbSelected->model()->index(0, 0);
    QStyledItemDelegate plain;
    headerBold = e->lbSelected->itemDelegate()->sizeHint(option, first).width() > plain.sizeHint(option, first).width();
    // Without a current item no highlight is painted over the rows that are measured next.
    e->lbSelected->setCurrentItem(nullptr);
    e->lbSelected->doItemsLayout();
    QCoreApplication::processEvents();
    const QImage shot = e->lbSelected->viewport()->grab().toImage();
    // Finds the first pixel column from the left with something clearly darker than the
    // background, which is sampled near the right end of the row where no text reaches. -1 means
    // that the row shows no text.
    auto firstInk = [&shot](const QRect& r) {
      const QRgb background = shot.pixel(r.right() - 1, r.center().y());
      for (int x = r.left(); x < r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
          if (qGray(shot.pixel(x, y)) < qGray(background) - 60) return x;
      return -1;
    };
    headerInk = firstInk(e->lbSelected->visualItemRect(e->lbSelected->item(0)));
    codecInk = firstInk(e->lbSelected->visualItemRect(e->lbSelected->item(1)));
    // A header cannot be dragged; the secure codec dragged back leaves one group.
    EXPECT_FALSE(drag(e->lbSelected, 0, e->lbAvailable));
    EXPECT_EQ(e->lbSelected->count(), 4);
    // Row 3 is the secure codec. Taking it back also removes the secure header, which leaves the
    // two unsecured rows.
    EXPECT_TRUE(drag(e->lbSelected, 3, e->lbAvailable));
    EXPECT_EQ(e->lbSelected->count(), 2);
    // A list takes no drop from itself.
    EXPECT_FALSE(drag(e->lbSelected, 1, e->lbSelected));
    EXPECT_FALSE(drag(e->lbAvailable, 0, e->lbAvailable));
    EXPECT_EQ(e->lbSelected->count(), 2);
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  // The key press returns only after the editor has closed, so the script has run in full by the
  // next statement.
  QTest::keyClick(list, Qt::Key_Insert);
  EXPECT_EQ(shownRows, (QStringList{QStringLiteral("Unsecure codecs"), QStringLiteral("G.711 U-law"), QStringLiteral("Secure codecs"),
                                    QStringLiteral("G.729A (Secure)")}));
  EXPECT_FALSE(headerDraggable);
  EXPECT_TRUE(headerBold);
  ASSERT_GE(headerInk, 0);
  // The codec's text is drawn 10 pixels further in than the header; 8 leaves room for letters that
  // begin at slightly different distances from the edge.
  EXPECT_GE(codecInk - headerInk, 8) << headerInk << " " << codecInk;
  ASSERT_EQ(list->count(), 3);
  TCodecProfile* added = f->Profiles().Profiles()->GetItem(2);
  EXPECT_EQ(added->name, QStringLiteral("Dragged"));
  // One medium only: the secure codec was taken back before OK, and an empty group leaves nothing
  // in the profile.
  ASSERT_EQ(added->media->Count(), 1);
  EXPECT_FALSE(static_cast<TMediumDescr*>(added->media->Items(0))->is_secure);
  EXPECT_TRUE(f->IsModified());

  // Enter edits the selected profile (renamed); Del deletes it after the question.
  QApplication::setActiveWindow(f.get());
  list->setFocus();
  list->setCurrentRow(2);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* e = qobject_cast<TfrmCodecProfileEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    e->edName->setText(QStringLiteral("Renamed"));
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  QTest::keyClick(list, Qt::Key_Return);
  // The script was used, so Return did open the editor.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("Renamed"));
  const int asked = SuppressedMessages().size();
  QApplication::setActiveWindow(f.get());  // the editor had it
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(SuppressedMessages().size(), asked + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the Profile?"));
  EXPECT_EQ(list->count(), 2);

  // A new login re-applies the codec right.
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  // The right for codecs, changed in the shared profile and restored below. The actions of the
  // list's menu have to follow it along with the pages and buttons.
  const AdminAccessType before = profile.Rights[52];
  profile.Rights[52] = aatView;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Codec Profiles (Read Only)"));
  EXPECT_FALSE(f->tsCodecProfiles->isEnabled());
  EXPECT_FALSE(f->btOK->isEnabled());
  EXPECT_FALSE(menu[0]->isEnabled());
  profile.Rights[52] = before;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Codec Profiles"));
  EXPECT_TRUE(f->btOK->isEnabled());
  EXPECT_TRUE(menu[0]->isEnabled());
}

// Goes from the editor through the window to the system. It also checks why a profile cannot be
// deleted: first the use between locations is taken away in the window, then a use by the provider
// is stored, and the refusal must name the provider.
TEST_F(CodecProfilesWindow, ANewProfileIsEditedAppliedAndReadBack) {
  auto f = open();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* e = qobject_cast<TfrmCodecProfileEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    Remote r(e);
    // OK refused without a name and without codecs, the dialog staying open.
    EXPECT_FALSE(e->Accept());
    r.set("Profile", QStringLiteral("Secure calls"));
    EXPECT_FALSE(e->Accept());
    EXPECT_TRUE(r.set("AvailableCodecs", QStringLiteral("G.711 A-law (Secure)")));
    EXPECT_EQ(r.command("Add"), 0);
    EXPECT_TRUE(r.set("AvailableCodecs", QStringLiteral("G.711 U-law")));
    EXPECT_EQ(r.command("Add"), 0);
    // Two codecs of different groups, each with its header. The secure one was added first, so its
    // group comes first, and the stored profile is checked for the same order.
    EXPECT_EQ(e->lbSelected->count(), 4);
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  Remote r(f.get());
  r.command("NewCodecProfiles");
  ASSERT_EQ(f->lbCodecProfiles->count(), 3);
  EXPECT_TRUE(f->IsModified());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Cancel"));
  // A profile used by a SIP server or ITSP stays: the provider uses "High quality"'s id, which is
  // built in, so point it at "Low bandwidth" and free that profile in the frame.
  // A profile is found without regard to case (the answer says whether the box reads the text
  // back); a name that is no profile changes nothing.
  ASSERT_EQ(r.get("InterCodec"), QStringLiteral("Low bandwidth"));
  EXPECT_FALSE(r.set("InterCodec", QStringLiteral("don't care")));
  EXPECT_EQ(r.get("InterCodec"), QStringLiteral("Don't care"));
  EXPECT_FALSE(r.set("InterCodec", QStringLiteral("No such profile")));
  EXPECT_EQ(r.get("InterCodec"), QStringLiteral("Don't care"));
  ASSERT_TRUE(r.set("InterCodec", QStringLiteral("Don't care")));
  {
    std::unique_ptr<TITSPConfig> itsp(CallRoutingModule().Clone_itsp());
    // Id 2 is "Low bandwidth". The window is open while this is stored, so the deletion has to
    // look at the provider's present setting and not at the one from when the window opened.
    itsp->ITSP()->GetItem(0)->codec_profile_id = 2;
    const TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {itsp.get()});
    CommitTransaction();
  }
  ASSERT_TRUE(r.set("AvailableCodecProfiles", QStringLiteral("Low bandwidth")));
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(r.command("DeleteCodecProfiles"), 0);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("You can't delete profile used by SIP Server or ITSP \"Telephone provider\"."));
  EXPECT_EQ(f->lbCodecProfiles->count(), 3);
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->IsModified());
  f.reset();
  logout();
  login();
  const TCodecProfile* p = GlobalCodecProfiles()->GetProfileByName(QStringLiteral("Secure calls"));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->media->Count(), 2);
  EXPECT_TRUE(static_cast<TMediumDescr*>(p->media->Items(0))->is_secure);
  // "Don't care" is stored as -1, which is no profile's id.
  EXPECT_EQ(GlobalLocCodecs()->inter_codec_pr, -1);
}

// Each choice cell of a codec exception opens its drop-down list by a click on the current cell and
// by F2; Escape gives it up again.
TEST_F(CodecProfilesWindow, AnExceptionsChoiceCellsOpenTheirListsByAClickAndByF2) {
  auto f = open();
  Remote r(f.get());
  EXPECT_EQ(r.command("CodecsPage"), 0);
  EXPECT_EQ(r.command("New"), 0);
  // "New" has added the single exception that the grid now shows; its cells are the ones probed.
  VelmGrid::TVedavoGrid* g = f->frmCodecs->pvgExceptions;
  ASSERT_EQ(g->DataRowCount(), 1);
  const VelmGrid::TRowData row = g->GetRowData(0);
  // True only when the grid is in edit mode, the cell's control is a combo box and that box can be
  // seen. An editor of another kind does not count.
  auto comboShown = [g] {
    auto* e = dynamic_cast<VelmGrid::TVedavoGridInCellControlEditor*>(g->CurrentCellEditor());
    return g->EditorMode() && e && qobject_cast<QComboBox*>(e->CurrentControl()) && e->CurrentControl()->isVisible();
  };
  int probed = 0;
  for (int i = 0; i < g->ColumnsCount(); ++i) {
    VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(i);
    VelmGrid::TEditType t = c->EditType();
    // The column has a general edit type, and the mediator may change it for this one cell,
    // through the last argument. The loop has to go by the type after that call, or it would probe
    // cells that offer no list.
    g->Mediator()->SetCellEditType(g, c->Tag(), row, t);
    if (!c->Visible() || t != VelmGrid::TEditType::etComboBox) continue;
    SCOPED_TRACE(c->HeaderCaption().toStdString());
    ++probed;
    grid_input::Click(g, c->Tag(), row);
    // The first click may only make the cell current; a click on the current cell is the one that
    // opens the list.
    if (!g->EditorMode()) grid_input::Click(g, c->Tag(), row);
    EXPECT_TRUE(comboShown()) << "a click opens no list";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(g->EditorMode());
    grid_input::Focus(g);
    grid_input::Key(g, Qt::Key_F2);
    EXPECT_TRUE(comboShown()) << "F2 opens no list";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  }
  // Guards against a loop that skips each column and passes without having tested anything.
  EXPECT_GE(probed, 2);  // both locations at least
}

// A profile edited in the window keeps the window modified when the locations change meanwhile:
// the frame's own state does not clear it.
TEST_F(CodecProfilesWindow, ALocationsChangeKeepsEditedProfiles) {
  auto f = open();
  QApplication::setActiveWindow(f.get());
  f->lbCodecProfiles->setFocus();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* e = qobject_cast<TfrmCodecProfileEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    e->edName->setText(QStringLiteral("Kept"));
    // Any codec will do, since the editor refuses a profile without one.
    e->lbAvailable->item(0)->setSelected(true);
    e->AddSelected();
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  QTest::keyClick(f->lbCodecProfiles, Qt::Key_Insert);
  ASSERT_EQ(f->lbCodecProfiles->count(), 3);
  ASSERT_TRUE(f->IsModified());
  // The codecs frame reloads on this notice and reports its own state. The window has to combine
  // that with its edited profiles and must not take it over as the whole answer.
  NotifyAllFormsSend(VELM_LOCATIONS_CHANGED, 0, 0);
  EXPECT_TRUE(f->IsModified());
  EXPECT_TRUE(f->btOK->isEnabled());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Cancel"));
  // Applied, the window is unchanged; a locations change leaves it so.
  QTest::mouseClick(f->btOK, Qt::LeftButton);
  EXPECT_FALSE(f->IsModified());
  NotifyAllFormsSend(VELM_LOCATIONS_CHANGED, 0, 0);
  EXPECT_FALSE(f->IsModified());
  EXPECT_EQ(f->btCancel->text(), QStringLiteral("&Close"));
  CallRoutingModule().RefreshAll();
  EXPECT_NE(GlobalCodecProfiles()->GetProfileByName(QStringLiteral("Kept")), nullptr);
}

// With 64 profiles Ins shows the list's limit once and adds nothing.
TEST_F(CodecProfilesWindow, TheSixtyFifthProfileIsRefused) {
  {
    // The list is filled up to its limit in the store, so the window opens with 64 profiles and
    // the very next one is too many.
    std::unique_ptr<TCodecProfilesConfig> p(CallRoutingModule().Clone_codec_profiles());
    while (p->Profiles()->Count() < 64) p->AddProfile()->name = QStringLiteral("P%1").arg(p->Profiles()->Count());
    const TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {p.get()});
    CommitTransaction();
    CallRoutingModule().RefreshAll();
  }
  auto f = open();
  ASSERT_EQ(f->lbCodecProfiles->count(), 64);
  QApplication::setActiveWindow(f.get());
  f->lbCodecProfiles->setFocus();
  const int shown = SuppressedMessages().size();
  QTest::keyClick(f->lbCodecProfiles, Qt::Key_Insert);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(SuppressedMessages().back().contains(QStringLiteral("(64)"))) << SuppressedMessages().back().toStdString();
  // The editor must not have come up at all. Otherwise the user would fill in a profile only to
  // have it refused.
  EXPECT_EQ(qtvcl::DialogRunner::Asked().filter(QStringLiteral("Codec Profile Editor")).size(), 0);
  EXPECT_EQ(f->lbCodecProfiles->count(), 64);
  EXPECT_EQ(f->Profiles().Profiles()->Count(), 64);
  EXPECT_FALSE(f->IsModified());
}

// "Add Exception" on the grid's pop-up adds up to 256 exceptions; the next one is refused with the
// limit's message.
TEST_F(CodecProfilesWindow, TheExceptionsStopAt256) {
  {
    std::unique_ptr<TLocationCodecs> c(CallRoutingModule().Clone_loc_codecs());
    // The same location is used on both sides of each exception. The test counts rows only, so it
    // does not matter that the exceptions are duplicates of one another.
    const std::int32_t head = GlobalLocations()->DefaultLocation()->location_id;
    while (c->Exceptions()->Count() < 255) {
      auto* e = static_cast<TSpecialCodec*>(TSpecialCodec_Base::CreateInstance(c.get()));
      e->first_location = e->second_location = head;
      e->codec_profile_id = -1;
      c->Exceptions()->Add(e);
    }
    const TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {c.get()});
    CommitTransaction();
    CallRoutingModule().RefreshAll();
  }
  auto f = open();
  Remote r(f.get());
  EXPECT_EQ(r.command("CodecsPage"), 0);
  VelmGrid::TVedavoGrid* g = f->frmCodecs->pvgExceptions;
  // One fewer than the limit, so that the first "Add Exception" still succeeds and the second is
  // the one refused.
  ASSERT_EQ(g->DataRowCount(), 255);
  const QPoint at = g->viewport()->rect().center();
  int shown = SuppressedMessages().size();
  PopUpAndPick(g->viewport(), at, QStringLiteral("Add Exception"));
  EXPECT_EQ(g->DataRowCount(), 256);
  EXPECT_EQ(SuppressedMessages().size(), shown);
  shown = SuppressedMessages().size();
  PopUpAndPick(g->viewport(), at, QStringLiteral("Add Exception"));
  EXPECT_EQ(g->DataRowCount(), 256);
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("You can not have more then 256 codec exceptions")});
}

// Two exceptions for the same ordered pair of locations both carry the duplicate error; the
// reversed pair is no duplicate.
TEST_F(CodecProfilesWindow, DuplicateExceptionsAreThoseOfTheSameOrderedPair) {
  {
    // A second location is needed to build a pair whose order can be reversed.
    std::unique_ptr<TLocations> l(CallRoutingModule().Clone_locations());
    l->AddLocation2(QStringLiteral("Branch"), QStringLiteral("America/New_York"), QString());
    const TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    CallRoutingModule().RefreshAll();
  }
  auto f = open();
  Remote r(f.get());
  EXPECT_EQ(r.command("CodecsPage"), 0);
  VelmGrid::TVedavoGrid* g = f->frmCodecs->pvgExceptions;
  const QString head = GlobalLocations()->DefaultLocation()->name;
  // The list of errors belongs to the current row, so the row is made current first. That also
  // decides which exception the next tableSet writes to.
  auto errorsOf = [&](int row) {
    g->GoToDataCellAt(2, row, false);
    QStringList e;
    for (int i = 0; i < f->frmCodecs->lbErrors->Items().Count(); ++i) e << f->frmCodecs->lbErrors->Items().Strings(i);
    return e;
  };
  const QString duplicate = QStringLiteral("Exception has duplicate with same locations");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.command("New"), 0);
    EXPECT_TRUE(r.tableSet("Location1", head));
    EXPECT_TRUE(r.tableSet("Location2", QStringLiteral("Branch")));
    EXPECT_TRUE(r.tableSet("CodecProfiles", QStringLiteral("Don't care")));
  }
  ASSERT_EQ(g->DataRowCount(), 2);
  EXPECT_EQ(errorsOf(0), QStringList{duplicate});
  EXPECT_EQ(errorsOf(1), QStringList{duplicate});
  EXPECT_FALSE(f->btOK->isEnabled());
  // errorsOf(1) has left the second exception current, so this reverses its pair. Both error lists
  // must become empty, since the first exception was a duplicate only because of the second.
  EXPECT_TRUE(r.tableSet("Location1", QStringLiteral("Branch")));
  EXPECT_TRUE(r.tableSet("Location2", head));
  EXPECT_EQ(errorsOf(0), QStringList{});
  EXPECT_EQ(errorsOf(1), QStringList{});
  EXPECT_TRUE(f->btOK->isEnabled());
}

// A new exception is incomplete until both locations and the profile are chosen, and one such row
// is enough to disable Apply. With the three filled in, the same row is stored.
TEST_F(CodecProfilesWindow, AnIncompleteExceptionBlocksApply) {
  auto f = open();
  Remote r(f.get());
  EXPECT_EQ(r.command("CodecsPage"), 0);
  EXPECT_EQ(r.command("New"), 0);
  ASSERT_NE(f->frmCodecs->pvgExceptions->CurrentColumn(), nullptr);
  EXPECT_EQ(f->frmCodecs->pvgExceptions->CurrentColumn()->HeaderCaption(), QStringLiteral("Location 1"));
  // The error is there at once, before anything has been typed.
  EXPECT_TRUE(f->frmCodecs->HasErrors());
  EXPECT_FALSE(f->btOK->isEnabled());
  QStringList errors;
  for (int i = 0; i < f->frmCodecs->lbErrors->Items().Count(); ++i) {
    errors << f->frmCodecs->lbErrors->Items().Strings(i);
    EXPECT_EQ(f->frmCodecs->lbErrors->GetGlyphIndex(i), int(cgkError));  // every codec error is of level error
  }
  EXPECT_TRUE(errors.contains(QStringLiteral("Incomplete Codec Profile"))) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(r.tableSet("Location1", QStringLiteral("Head office")));
  EXPECT_TRUE(r.tableSet("Location2", QStringLiteral("Head office")));
  EXPECT_TRUE(r.tableSet("CodecProfiles", QStringLiteral("Don't care")));
  EXPECT_FALSE(f->frmCodecs->HasErrors());
  EXPECT_TRUE(f->btOK->isEnabled());
  compareScreen(f.get(), QStringLiteral("codec-profiles-codecs"));
  EXPECT_TRUE(f->Apply());
  CallRoutingModule().RefreshAll();
  ASSERT_EQ(GlobalLocCodecs()->Exceptions()->Count(), 1);
  // -1 is the stored form of "Don't care", the same as for the profile between locations.
  EXPECT_EQ(GlobalLocCodecs()->Exceptions()->GetItem(0)->codec_profile_id, -1);
}

}  // namespace

namespace {

// ---- system time and NTP servers ----------------------------------------------------------------------

TEST(SystemTimeRules, OffsetsAndTheirSplit) {
  // The offset is what must be added to the system's clock, in milliseconds. It is the wanted time
  // less the time the clock shows by now, which is the reading plus the time that has passed
  // since.
  const QDateTime read = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0), QTimeZone::utc());
  TClockReading r{read.addSecs(3600), read, read, 0};
  const QDateTime now = read.addMSecs(500);
  // GMT set 1 s ahead half a second after the reading: 500 ms to add.
  EXPECT_EQ(ClockOffsetMs(tocUTC, r, QDateTime(), read.addSecs(1), now, now), 500);
  // The corrected time's milliseconds count as 0.
  EXPECT_EQ(ClockOffsetMs(tocUTC, r, QDateTime(), read.addMSecs(1999), now, now), 500);
  // The wanted local time is one second before the one read and half a second has passed: -1000 -
  // 500 = -1500. It is compared with the local time of the reading, which is an hour ahead of GMT
  // here.
  EXPECT_EQ(ClockOffsetMs(tocLocal, r, read.addSecs(3600 - 1), QDateTime(), now, now), -1500);
  r.RoundTripMs = 200;
  // For the PC's time half the round trip is taken off as well, since the reading was already that
  // old when it arrived: 10000 - 1000 - 200 / 2 = 8900.
  EXPECT_EQ(ClockOffsetMs(tocPCSync, r, QDateTime(), read.addSecs(10), read.addMSecs(1000), now), 8900);
  std::int32_t s = 0, ms = 0;
  // Both parts carry the sign: -1500 becomes -1 s and -500 ms, and not -2 s and +500 ms.
  SplitClockOffset(-1500, s, ms);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(ms, -500);
  SplitClockOffset(2250, s, ms);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(ms, 250);
}

// Add and Modify return an error text, empty on success, and leave the list unchanged when they
// refuse. Names are compared without regard to case, and an entry is not compared with itself when
// it is modified.
TEST(SystemTimeRules, NTPListRules) {
  TNTPServerList l;
  EXPECT_EQ(l.Add(QStringLiteral("pool.ntp.example")), QString());
  EXPECT_EQ(l.Add(QStringLiteral("POOL.ntp.example")), QStringLiteral("Duplicate POOL.ntp.example Address"));
  EXPECT_EQ(l.Add(QStringLiteral("10.0.0.1")), QString());
  EXPECT_EQ(l.Modify(0, QStringLiteral("Pool.ntp.example")), QString());  // its own text
  EXPECT_EQ(l.Modify(1, QStringLiteral("pool.NTP.example")), QStringLiteral("Duplicate pool.NTP.example Address"));
  EXPECT_EQ(l.Items, QStringList({QStringLiteral("Pool.ntp.example"), QStringLiteral("10.0.0.1")}));
  IPC_SC::t_ntp_server_list rec{};
  std::vector<IPC_SC::t_ntp_server> buffer;
  QString error;
  // The items of the record lie in `buffer`, which the caller provides, so the buffer has to stay
  // alive and unchanged for as long as the record is used.
  ASSERT_TRUE(l.ToRecord(buffer, rec, error));
  ASSERT_EQ(rec.items.len, 2u);
  EXPECT_STREQ(rec.items.val[1].name, "10.0.0.1");
  l.Add(QString(100, QLatin1Char('a')));
  EXPECT_FALSE(l.ToRecord(buffer, rec, error));
  EXPECT_EQ(error, QStringLiteral("NTP server name exceeded MAX_NTP_SERVER_LENGTH"));
  // A list that cannot be converted gives an empty record and not one with the names before the
  // long one.
  EXPECT_EQ(rec.items.len, 0u);
  // The higher index goes first, so that the removal does not shift the other entry.
  l.Delete(2);
  l.Delete(0);
  EXPECT_EQ(l.Items, QStringList({QStringLiteral("10.0.0.1")}));
}

TEST(SystemTimeRules, TheAddressDialogChecksTheHost) {
  TfrmSNTPAddress d;
  EXPECT_FALSE(d.btOK->isEnabled());
  d.edAddress->setText(QStringLiteral("bad host name"));
  // The button asks only for some text. Whether it is a possible host is checked in Accept, which
  // shows a message and keeps the dialog open.
  EXPECT_TRUE(d.btOK->isEnabled());
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(d.Accept());
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  Remote r(&d);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.set("Host", QStringLiteral("time.example.org")));
  EXPECT_FALSE(r.set("Other", QStringLiteral("x")));
  // Both kinds of address are accepted: a host name and, below, a numeric address.
  EXPECT_TRUE(d.Accept());
  d.edAddress->setText(QStringLiteral("192.0.2.10"));
  EXPECT_TRUE(d.Accept());
}

}  // namespace

namespace {

// The "NTP Server" dialog answered with an address typed into it.
void AnswerNTPAddressScript(const QString& address) {
  // Prepares the answer before the step that opens the dialog. The address is typed key by key and
  // added to what the edit holds, so this fits a dialog that opens empty; Accept still checks it,
  // and a refused address closes the dialog without a result.
  qtvcl::DialogRunner::PushScript([address](QDialog* d) {
    auto* a = qobject_cast<TfrmSNTPAddress*>(d);
    if (!a) return int(QDialog::Rejected);
    QTest::keyClicks(a->edAddress, address);
    return a->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
}

// The tests choose for themselves whether the system is a simulator, so SetUp does not log in and
// each test calls login() first. The counter of restarts shows whether the window really asked for
// one.
class SystemClockWindow : public ::testing::Test {
 protected:
  void SetUp() override { InstallLibrarySystemControllerCalls(); }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  void login(bool simulator) {
    // Set before the login, so that the session meets the wanted kind of system from its start.
    ASSERT_TRUE(system.sim->configure("simulator", simulator ? "1" : "0"));
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.220.5"), QLatin1String(kPassword)));
    ResetSimulatorCache();  // an earlier test's system answered before
  }
  std::unique_ptr<TfrmSystemClock> open() {
    auto* f = qobject_cast<TfrmSystemClock*>(TWindowRegistry::Create(QStringLiteral("TfrmSystemClock"), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    return std::unique_ptr<TfrmSystemClock>(f);
  }
  std::int64_t restarts() { return system.sim->control().number("count:restart", 0); }
  Sim_Fixture system{sim_options(220, 5, kPassword)};
};

TEST_F(SystemClockWindow, OnASimulatorTheWindowOnlyShows) {
  login(true);
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("System Clock (Simulator Mode, Read Only!)"));
  EXPECT_FALSE(f->FrameSystemTime->btAdd->isEnabled());
  EXPECT_FALSE(f->FrameSystemTime->btSetLocalSystemTime->isEnabled());
  // Called directly, past the disabled button, and with no dialog answer prepared: on a simulator
  // the method itself must do nothing.
  f->FrameSystemTime->AddServer();
  EXPECT_FALSE(f->bApply->isEnabled());
}

TEST_F(SystemClockWindow, NTPServersAreStoredAndTheSystemRestarts) {
  login(false);
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("System Clock"));
  EXPECT_TRUE(f->FrameSystemTime->btSetLocalSystemTime->isEnabled());  // no NTP servers yet
  // Prepares one answer to the address dialog. It has to be called once before each AddServer,
  // because a script is used up by the dialog it answers.
  auto addAddress = [](const char* address) {
    qtvcl::DialogRunner::PushScript([address](QDialog* d) {
      auto* a = qobject_cast<TfrmSNTPAddress*>(d);
      if (!a) return int(QDialog::Rejected);
      a->edAddress->setText(QLatin1String(address));
      return a->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  };
  addAddress("pool.ntp.example");
  f->FrameSystemTime->AddServer();
  addAddress("POOL.ntp.example");
  const int shown = SuppressedMessages().size();
  // The dialog accepts the address, since it is a valid host; the duplicate is found afterwards by
  // the list, which shows the message and stays as it was.
  f->FrameSystemTime->AddServer();
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Duplicate POOL.ntp.example Address"));
  addAddress("10.0.0.5");
  f->FrameSystemTime->AddServer();
  EXPECT_EQ(f->FrameSystemTime->lbNTPServers->count(), 2);
  EXPECT_TRUE(f->IsModified());
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Cancel"));
  {
    // Fixed texts in place of the ticking clocks, so the picture is the same on every run.
    TFrameSystemTime* t = f->FrameSystemTime;
    // The timer would write the current time over the fixed texts before the picture is taken.
    t->tmTick->stop();
    for (QLabel* l : {t->lblVelmLocal, t->lblPCLocal}) l->setText(QStringLiteral("5/1/26 10:00 AM"));
    for (QLabel* l : {t->lblVelmUTC, t->lblPCUTC}) l->setText(QStringLiteral("5/1/26 2:00 PM"));
    for (QLabel* l : {t->lblVelmTimeZone, t->lblPCTimeZone}) l->setText(QStringLiteral("America/New_York"));
    compareScreen(f.get(), QStringLiteral("system-clock"));
  }
  const std::int64_t before = restarts();
  SystemRestartWatch restart(*system.sim);
  QString warning;
  // Reads the question from the dialog's labels while it is open and answers Yes. The text is
  // compared at the end, when the system's name can be filled in.
  qtvcl::DialogRunner::PushScript([&warning](QDialog* d) {  // the restart question, naming the system
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text().contains(QStringLiteral("requires a reboot"))) warning = l->text();
    return int(QMessageBox::Yes);
  });
  f->Apply();
  // Read back from the system in the order of entry. The refused duplicate is not among the names.
  EXPECT_EQ(GetNTPServerComaList(-1), QStringLiteral("pool.ntp.example,10.0.0.5"));
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
  ASSERT_FALSE(GetVelmSystemName().isEmpty());
  EXPECT_EQ(warning, QStringLiteral("Changing the NTP servers requires a reboot of the %1.").arg(GetVelmSystemName()));
}

// A reload that drops an NTP list change tells the frame's owner (the expansion-unit window
// follows its Apply state through it).
TEST_F(SystemClockWindow, AReloadThatDropsTheNTPChangeRaisesOnModified) {
  login(false);
  // The frame is used without its window here, so the callback is the only way an owner hears of a
  // change.
  TFrameSystemTime frame;
  int raised = 0;
  frame.OnModified = [&raised] { ++raised; };
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* a = qobject_cast<TfrmSNTPAddress*>(d);
    if (!a) return int(QDialog::Rejected);
    a->edAddress->setText(QStringLiteral("pool.ntp.example"));
    return a->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  frame.AddServer();
  ASSERT_TRUE(frame.IsNTPServersChanged());
  const int before = raised;
  // Loads the system's empty list over the added server. The number of calls must rise by exactly
  // one, which tells the owner that there is nothing left to store.
  frame.InitSystemTimeFrame();
  EXPECT_FALSE(frame.IsNTPServersChanged());
  EXPECT_EQ(raised, before + 1);
  EXPECT_EQ(frame.lbNTPServers->count(), 0);
}

TEST_F(SystemClockWindow, TheLocalTimeIsSetByHand) {
  login(false);
  auto f = open();
  QDateTime when, local, utc;
  qint64 roundTrip = 0;
  // The node -1 is the system itself. `when` is the PC's time of the reading and is used below to
  // take the duration of the test out of the result.
  ASSERT_TRUE(Velm_GetTime(when, roundTrip, local, -1, utc));
  TFrameSystemTime* t = f->FrameSystemTime;
  t->btSetLocalSystemTime->click();
  EXPECT_TRUE(t->IsLocalTimeInEditMode());
  // Setting the time and editing the servers exclude each other in this window, because NTP would
  // overrule a time set by hand.
  EXPECT_FALSE(t->btAdd->isEnabled());
  const QDateTime ahead = local.addSecs(3600);
  t->dtLocalDate->setDate(ahead.date());
  t->dtLocalTime->setTime(ahead.time());
  Remote r(f.get());
  EXPECT_EQ(r.get("NTPServers"), QString());
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  f->Apply();
  QDateTime when2, local2, utc2;
  ASSERT_TRUE(Velm_GetTime(when2, roundTrip, local2, -1, utc2));
  // How far the system's local time moved, less the time that passed on the PC between the two
  // readings. What remains is the shift that Apply caused, and 120 seconds allow for the editors
  // and the round trips.
  const qint64 moved = local.secsTo(local2) - when.secsTo(when2);
  EXPECT_NEAR(double(moved), 3600.0, 120.0);
}

// Server names the system holds with a blank or a comma in them show as one entry each.
TEST_F(SystemClockWindow, ServerNamesWithBlanksOrCommasShowWhole) {
  login(false);
  const QStringList names{QStringLiteral("time server.example"), QStringLiteral("b,ntp"), QStringLiteral("c.ntp.example")};
  // The entries start out as zeros, so the bytes behind each name are defined.
  std::vector<IPC_SC::t_ntp_server> items(std::size_t(names.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QByteArray n = names[qsizetype(i)].toLatin1();
    // The added 1 copies the terminating zero of the name too.
    std::memcpy(items[i].name, n.constData(), std::size_t(n.size()) + 1);
  }
  IPC_SC::t_ntp_server_list list{};
  list.items.len = std::uint32_t(items.size());
  list.items.val = items.data();
  // The list is sent straight to the system, past the window's checks, which would not let such
  // names in. The window must show them all the same and must not split them at the blank or the
  // comma.
  ASSERT_EQ(SYS_Set_ntp_server_list(&list, -1), IPC_SC::TS_OK);
  auto f = open();
  QListWidget* l = f->FrameSystemTime->lbNTPServers;
  QStringList shown;
  for (int i = 0; i < l->count(); ++i) shown << l->item(i)->text();
  EXPECT_EQ(shown, names);
}

// The NTP buttons on their own window: servers the system already has lock the time buttons
// until the next reload, and deleting them all does not unlock them.
TEST_F(SystemClockWindow, ConfiguredServersLockTheTimeButtonsUntilAReload) {
  login(false);
  ShownMessageBoxes shown;
  qtvcl::DialogRunner::ClearScript();
  // Uses the window's own conversion to build the record; `buffer` holds the names until they have
  // been sent.
  TNTPServerList seeded;
  seeded.Items = {QStringLiteral("a.ntp.example"), QStringLiteral("b.ntp.example")};
  std::vector<IPC_SC::t_ntp_server> buffer;
  IPC_SC::t_ntp_server_list list{};
  QString error;
  ASSERT_TRUE(seeded.ToRecord(buffer, list, error));
  ASSERT_EQ(SYS_Set_ntp_server_list(&list, -1), IPC_SC::TS_OK);
  auto f = open();
  TFrameSystemTime* t = f->FrameSystemTime;
  ASSERT_EQ(t->lbNTPServers->count(), 2);
  // True as soon as one of the three is enabled, so the negative checks mean that all three are
  // off.
  auto timeButtonsOn = [t] {
    return t->btSetLocalSystemTime->isEnabled() || t->btSetUTCSystemTime->isEnabled() || t->btSyncWithPC->isEnabled();
  };
  EXPECT_FALSE(timeButtonsOn());
  QListWidget* l = t->lbNTPServers;
  // Chooses the second entry, which Modify then works on in each of the three rounds.
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(1)).center());
  ASSERT_TRUE(t->btDelete->isEnabled());
  // Modify: the entry may keep its own text, another entry's text in other letters is refused.
  const struct {
    const char* typed;
    const char* refusal;
  } edits[] = {{"b.ntp.example", ""}, {"A.NTP.example", "Duplicate A.NTP.example Address"}, {"c.ntp.example", ""}};
  for (const auto& e : edits) {
    qtvcl::DialogRunner::PushScript([&e](QDialog* d) {
      auto* a = qobject_cast<TfrmSNTPAddress*>(d);
      if (!a) return int(QDialog::Rejected);
      // The dialog opens with the entry's present text, so it is cleared before the new one is
      // typed.
      a->edAddress->clear();
      QTest::keyClicks(a->edAddress, QLatin1String(e.typed));
      return a->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    const int asked = qtvcl::DialogRunner::Asked().size();
    QTest::mouseClick(t->btModify, Qt::LeftButton);
    const QStringList now = qtvcl::DialogRunner::Asked();
    // The dialog itself is listed as one question. A refused text adds the message as a second,
    // while the dialog's own check lets it pass, since it is a valid host.
    ASSERT_EQ(now.size(), asked + (*e.refusal ? 2 : 1)) << e.typed << ": " << now.join(QLatin1Char('|')).toStdString();
    if (*e.refusal) EXPECT_TRUE(now.back().endsWith(QStringLiteral(": ") + QLatin1String(e.refusal))) << now.back().toStdString();
  }
  EXPECT_EQ(t->Servers().Items, (QStringList{QStringLiteral("a.ntp.example"), QStringLiteral("c.ntp.example")}));
  EXPECT_TRUE(f->IsModified());
  EXPECT_TRUE(f->bApply->isEnabled());
  QTest::mouseClick(t->btDelete, Qt::LeftButton);
  ASSERT_EQ(l->currentRow(), 0) << "the first entry is selected after a delete";
  QTest::mouseClick(t->btDelete, Qt::LeftButton);
  EXPECT_EQ(l->count(), 0);
  // The lock follows the servers the system has and not the ones in the list. Until the deletion
  // is stored, NTP would still overrule a time set by hand.
  EXPECT_FALSE(timeButtonsOn()) << "set on reload only";
  // Cancel answered No keeps the edits; Yes reloads the system's list, which unlocks nothing.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  QTest::mouseClick(f->bCloseCancel, Qt::LeftButton);
  EXPECT_EQ(l->count(), 0);
  EXPECT_TRUE(f->IsModified());
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  QTest::mouseClick(f->bCloseCancel, Qt::LeftButton);
  EXPECT_EQ(l->count(), 2);
  EXPECT_FALSE(f->IsModified());
  EXPECT_FALSE(timeButtonsOn());
  // Emptied and stored, the next reload unlocks them.
  for (int i = 0; i < 2; ++i) {
    l->setCurrentRow(0);
    QTest::mouseClick(t->btDelete, Qt::LeftButton);
  }
  SystemRestartWatch restart(*system.sim);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart question
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
  // The system has to be running again before its list can be loaded.
  ASSERT_TRUE(restart.back());
  f->Reload();
  EXPECT_TRUE(timeButtonsOn());
}

// A time set by hand drops pending NTP edits; an earlier time asks about the older database
// entries first and No sends nothing.
TEST_F(SystemClockWindow, ATimeSetByHandDropsNTPEditsAndAnEarlierTimeAsksFirst) {
  login(false);
  ShownMessageBoxes shown;
  qtvcl::DialogRunner::ClearScript();
  auto f = open();
  TFrameSystemTime* t = f->FrameSystemTime;
  AnswerNTPAddressScript(QStringLiteral("pool.ntp.example"));
  QTest::mouseClick(t->btAdd, Qt::LeftButton);
  ASSERT_TRUE(t->IsNTPServersChanged());
  QTest::mouseClick(t->btSetLocalSystemTime, Qt::LeftButton);
  ASSERT_TRUE(t->IsLocalTimeInEditMode());
  for (QPushButton* b : {t->btAdd, t->btModify, t->btDelete, t->btSetUTCSystemTime, t->btSyncWithPC})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  // The simulator's own record of how far its clock was moved. It does not change with time, so an
  // equal value proves that nothing was sent.
  const std::int64_t offsetBefore = system.sim->sysmgmt().clock_offset(-1);
  // An hour back: the restart question (Yes), then the database-entries question (No).
  Remote r(f.get());
  const QDateTime back = t->CorrectedLocalTime().addSecs(-3600);
  // The wrapper takes dates in the format of the local settings, so the text is made with the same
  // format.
  ASSERT_TRUE(r.set("LocalDate", QLocale().toString(back.date(), QLocale::ShortFormat)));
  ASSERT_TRUE(r.set("LocalTime", TimeToStr(back.time())));
  EXPECT_TRUE(t->IsLocalTimeChanged());
  EXPECT_EQ(r.get("LocalTime"), TimeToStr(back.time())) << "the full time, with seconds";
  // Collects the text of each question. The length limit leaves out short labels such as captions.
  QStringList asked;
  for (int answer : {int(QMessageBox::Yes), int(QMessageBox::No)})
    qtvcl::DialogRunner::PushScript([&asked, answer](QDialog* d) {
      for (QLabel* l : d->findChildren<QLabel*>())
        if (l->text().size() > 20) asked << l->text();
      return answer;
    });
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  // At least two, because a dialog may hold more than one long label. The first must be the
  // restart question and the last the one about the entries.
  ASSERT_GE(asked.size(), 2);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("requires a reboot"))) << asked[0].toStdString();
  EXPECT_EQ(asked.back(), QStringLiteral("There are database entries that are dated earlier than the time you wish to set for the system "
                                     "time.\r\nChoose Yes to erase those database entries or no to return to the System Clock window"));
  EXPECT_EQ(system.sim->sysmgmt().clock_offset(-1), offsetBefore) << "nothing sent";
  // The servers were dropped when the time was set, although the time itself was not sent in the
  // end.
  EXPECT_FALSE(t->IsNTPServersChanged()) << "the NTP edit is dropped";
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
  // An hour ahead goes through without the second question.
  const QDateTime ahead = t->CorrectedLocalTime().addSecs(2 * 3600);
  ASSERT_TRUE(r.set("LocalDate", QLocale().toString(ahead.date(), QLocale::ShortFormat)));
  ASSERT_TRUE(r.set("LocalTime", TimeToStr(ahead.time())));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  // Only one answer was pushed and it was used. A second question would have shown that the
  // earlier-entries check also runs for a later time.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_NEAR(double(system.sim->sysmgmt().clock_offset(-1) - offsetBefore), 3600.0, 120.0);
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
}

// The system refuses the time: the window says so, reads the clock again and stays open; nothing
// is set and no restart is asked for.
TEST_F(SystemClockWindow, ARefusedTimeIsReportedAndTheClockReadAgain) {
  login(false);
  ShownMessageBoxes shown;
  qtvcl::DialogRunner::ClearScript();
  // Makes the simulator answer each setting of the time with this result and leave its clock
  // alone.
  system.sim->sysmgmt().force_time_result(IPC_SC::TS_FAILED);
  auto f = open();
  TFrameSystemTime* t = f->FrameSystemTime;
  const std::int64_t offsetBefore = system.sim->sysmgmt().clock_offset(-1);
  const std::int64_t restartsBefore = restarts();
  QTest::mouseClick(t->btSetLocalSystemTime, Qt::LeftButton);
  ASSERT_TRUE(t->IsLocalTimeInEditMode());
  const QDateTime ahead = t->CorrectedLocalTime().addSecs(3600);
  t->dtLocalDate->setDate(ahead.date());
  t->dtLocalTime->setTime(ahead.time());
  ASSERT_TRUE(t->IsLocalTimeChanged());
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart question
  // Answers the message that reports the refusal, which is listed as the second entry.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Ok);
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  const QStringList asked = qtvcl::DialogRunner::Asked();
  ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(asked[1].endsWith(QLatin1String("Could not set system time!"))) << asked[1].toStdString();
  EXPECT_EQ(system.sim->sysmgmt().clock_offset(-1), offsetBefore);
  EXPECT_EQ(restarts(), restartsBefore);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(t->IsLocalTimeInEditMode());  // read again
  EXPECT_FALSE(t->IsLocalTimeChanged());
  // Back to the simulator's own answers.
  system.sim->sysmgmt().force_time_result(-1);
}

// The wrapper's date and time fields: a date alone, a time alone or both, in the local formats.
TEST_F(SystemClockWindow, TheWrapperReadsADateOrATimeAlone) {
  login(false);
  auto f = open();
  TFrameSystemTime* t = f->FrameSystemTime;
  Remote r(f.get());
  // A day and a time far from the present, so no check can pass by showing the current clock.
  const QDate day(2031, 7, 4);
  const QTime time(17, 45, 12);
  const QLocale locale;
  ASSERT_TRUE(r.set("LocalDate", locale.toString(day, QLocale::ShortFormat)));
  EXPECT_EQ(t->dtLocalDate->date(), day);
  EXPECT_EQ(t->CorrectedLocalTime().date(), day) << "the picker's change handler ran";
  EXPECT_TRUE(t->IsLocalTimeChanged());
  ASSERT_TRUE(r.set("LocalTime", TimeToStr(time)));
  EXPECT_EQ(t->dtLocalTime->time(), time);
  EXPECT_EQ(t->dtLocalDate->date(), day) << "a time alone leaves the date";
  // Date and time set one after the other must give one moment in the system's time zone.
  EXPECT_EQ(t->CorrectedLocalTime(), QDateTime(day, time, t->CorrectedLocalTime().timeZone()));
  EXPECT_EQ(r.get("LocalDate"), locale.toString(day, QLocale::ShortFormat));
  EXPECT_EQ(r.get("LocalTime"), TimeToStr(time));
  ASSERT_TRUE(r.set("LocalTime", locale.toString(QDateTime(day, QTime(8, 5, 0)), QLocale::ShortFormat)));
  EXPECT_EQ(t->dtLocalTime->time(), QTime(8, 5, 0)) << "a date and time gives its time";
  // A text that is no date raises an exception, unlike an unknown field, which the wrapper answers
  // with false.
  EXPECT_THROW(r.set("LocalDate", QStringLiteral("the fourth of July")), std::invalid_argument);
  EXPECT_FALSE(r.set("NTPServers", QStringLiteral("x")));
  EXPECT_EQ(r.get("Other"), QStringLiteral("Error!!!"));
}

}  // namespace

// ---- the System Clock window as a page of the setup wizard (velmsim on 127.0.0.222) -----------------

namespace {

// An address of its own, so the wizard's tests share no simulator with the window's.
constexpr const char* kClockWizardAddress = "127.0.0.222";

// A page whose values the system refuses at the wizard's finish.
class TRefusedWizardPage : public TBaseWizardForm {
 public:
  // Counts as changed so that the finish does not skip the page and its SaveData really runs.
  bool IsSomethingChanged() override { return true; }
  // The exception is thrown while the wizard collects the pages' data, before its commit.
  void SaveData(const TransactionDescription&) override { throw EVelmDllLogicalError(QStringLiteral("Refused page")); }
};

// Sets the address at once instead of typing it, so a text already in the edit is replaced.
void AnswerNTPAddress(const char* address) {
  qtvcl::DialogRunner::PushScript([address](QDialog* d) {
    auto* a = qobject_cast<TfrmSNTPAddress*>(d);
    if (!a) return int(QDialog::Rejected);
    a->edAddress->setText(QLatin1String(address));
    return a->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
}

// The system is no simulator here, so times, servers and restarts are really sent and can be
// counted. The login comes after that setting, and the cached answer of an earlier test's system
// is dropped.
class SystemClockWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    ASSERT_TRUE(system.sim->configure("simulator", "0"));
    ASSERT_TRUE(login_and_load(QLatin1String(kClockWizardAddress), QLatin1String(kPassword)));
    ResetSimulatorCache();
  }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  // The page as the main window makes it, joined to `wizard` before the restart page.
  TfrmSystemClockModal* addPage(TInitialWizard& wizard) {
    auto* page = qobject_cast<TfrmSystemClockModal*>(TWindowRegistry::Create(QStringLiteral("TfrmSystemClockModal"), nullptr));
    EXPECT_NE(page, nullptr);
    // The wizard takes the page over with AddForm, which also switches it to wizard mode; the
    // returned pointer is for looking at it only.
    if (page) wizard.AddForm(page);
    return page;
  }
  // The node's clock ahead of the PC's, in seconds.
  static qint64 clockAhead() {
    // Read from the system each time. UTC is compared with UTC, so time zones play no part, and
    // about 0 means that the clock was not moved.
    QDateTime when, local, utc;
    qint64 roundTrip = 0;
    EXPECT_TRUE(Velm_GetTime(when, roundTrip, local, -1, utc));
    return QDateTime::currentDateTimeUtc().secsTo(utc);
  }
  std::int64_t restarts() { return system.sim->control().number("count:restart", 0); }
  Sim_Fixture system{sim_options(0, 222, kPassword)};
};

// A page collects its changes and the wizard stores them. The test therefore checks twice: after
// the page's own Apply nothing may have changed, and after the finish the server list and the time
// are set and the system has been restarted once for both.
TEST_F(SystemClockWizard, ThePageStoresNothingBeforeTheFinishWhichStoresItAndRestartsOnce) {
  TInitialWizard wizard;
  TfrmSystemClockModal* page = addPage(wizard);
  ASSERT_NE(page, nullptr);
  // The closing page counts as a step, hence "step 1 of 2" in the title.
  wizard.AddForm(new TInitialWizardFinalForm);
  ASSERT_TRUE(page->WizardMode());
  EXPECT_TRUE(page->FrameSystemTime->WizardMode());
  EXPECT_EQ(page->windowTitle(), QStringLiteral("Wizard:  System Clock (step 1 of 2)"));
  EXPECT_FALSE(page->testAttribute(Qt::WA_DeleteOnClose));  // the wizard owns it
  wizard.Start();
  ASSERT_TRUE(page->isVisible());
  EXPECT_FALSE(page->bApply->isVisible());
  EXPECT_TRUE(page->bNext->isVisible());

  // The local time set an hour back and one NTP server: the NTP actions stay in time edit mode,
  // and the earlier-entries question is not asked for a page.
  const qint64 aheadBefore = clockAhead();
  // The difference from the PC's clock before the edit; both later checks compare with it, so the
  // two clocks need not agree.
  TFrameSystemTime* t = page->FrameSystemTime;
  t->btSetLocalSystemTime->click();
  EXPECT_TRUE(t->IsLocalTimeInEditMode());
  EXPECT_TRUE(t->btAdd->isEnabled());
  AnswerNTPAddress("pool.ntp.example");
  t->AddServer();
  // Made from the date and time together, so that an hour back shortly after midnight changes the
  // date as well.
  const QDateTime back = QDateTime(t->dtLocalDate->date(), t->dtLocalTime->time()).addSecs(-3600);
  t->dtLocalDate->setDate(back.date());
  t->dtLocalTime->setTime(back.time());
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(page->bWizardCloseCancel->text(), QStringLiteral("&Cancel"));

  // Apply as a page neither stores nor restarts.
  const std::int64_t before = restarts();
  // Both lists are noted, since a question can turn up in either. Neither may have grown at the
  // end: pages ask nothing.
  const int questions = SuppressedMessages().size();  // answered Yes here and listed
  const int dialogs = qtvcl::DialogRunner::Asked().size();  // the restart question is one
  page->Apply();
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
  EXPECT_NEAR(double(clockAhead() - aheadBefore), 0.0, 60.0);
  EXPECT_EQ(restarts(), before);
  EXPECT_TRUE(page->IsModified());

  // Next, then "&Restart" on the last page: the wizard's finish.
  SystemRestartWatch restart(*system.sim);
  page->bNext->click();
  // Index 1 is the page added second, the closing page.
  auto* last = dynamic_cast<TInitialWizardFinalForm*>(wizard.GetForm(1));
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(last->isVisible());
  EXPECT_EQ(last->lblWarning->text(), QStringLiteral("Restart Velm system to apply all changes"));
  last->bNext->click();
  EXPECT_FALSE(wizard.Running());
  EXPECT_EQ(GetNTPServerComaList(-1), QStringLiteral("pool.ntp.example"));
  EXPECT_NEAR(double(clockAhead() - aheadBefore), -3600.0, 60.0);
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
  EXPECT_EQ(SuppressedMessages().size(), questions) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(qtvcl::DialogRunner::Asked().size(), dialogs) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  // The page shows the system's values again.
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(t->IsLocalTimeInEditMode());
  EXPECT_EQ(t->lbNTPServers->count(), 1);
}

// On a simulator both the window and the wizard's page read "Read Only!"; the window offers none
// of "Cha&nge", "Chang&e" and "Sync &with PC time", the wizard's page always offers all three.
TEST_F(SystemClockWizard, OnASimulatorOnlyTheWizardPageOffersTheTimeButtons) {
  ASSERT_TRUE(system.sim->configure("simulator", "1"));
  // The fixture has logged in to a system that is no simulator, so the cached answer has to be
  // dropped after the switch.
  ResetSimulatorCache();
  TInitialWizard wizard;
  TfrmSystemClockModal* page = addPage(wizard);
  ASSERT_NE(page, nullptr);
  wizard.AddForm(new TInitialWizardFinalForm);
  wizard.Start();
  ASSERT_TRUE(page->isVisible());
  auto* window = qobject_cast<TfrmSystemClock*>(TWindowRegistry::Create(QStringLiteral("TfrmSystemClock"), nullptr));
  ASSERT_NE(window, nullptr);
  std::unique_ptr<TfrmSystemClock> own(window);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("Read Only!)")));
  EXPECT_TRUE(page->windowTitle().contains(QStringLiteral("Read Only!)"))) << page->windowTitle().toStdString();
  // The page's class derives from the window's, so one loop can check both. The time buttons must
  // be enabled on the page and disabled on the window.
  for (TfrmSystemClock* f : {static_cast<TfrmSystemClock*>(page), window}) {
    TFrameSystemTime* t = f->FrameSystemTime;
    for (QPushButton* b : {t->btSetLocalSystemTime, t->btSetUTCSystemTime, t->btSyncWithPC})
      EXPECT_EQ(b->isEnabled(), f == page) << b->objectName().toStdString();
  }
  // The button is not merely enabled: a click on it starts the edit even in simulator mode.
  QTest::mouseClick(page->FrameSystemTime->btSetLocalSystemTime, Qt::LeftButton);
  EXPECT_TRUE(page->FrameSystemTime->IsLocalTimeInEditMode());
  wizard.CloseAllForms();
  // Switched back for the logout in TearDown, and the cache is dropped so that later tests do not
  // inherit the answer.
  ASSERT_TRUE(system.sim->configure("simulator", "0"));
  ResetSimulatorCache();
}

TEST_F(SystemClockWizard, LeavingTheWizardStoresNothing) {
  TInitialWizard wizard;
  TfrmSystemClockModal* page = addPage(wizard);
  ASSERT_NE(page, nullptr);
  wizard.AddForm(new TInitialWizardFinalForm);
  int exitAsked = 0;
  // Takes the place of the question whether to leave the wizard and counts how often it is asked.
  wizard.ExitConfirmed = [&exitAsked] {
    ++exitAsked;
    return true;
  };
  wizard.Start();
  TFrameSystemTime* t = page->FrameSystemTime;
  const std::int64_t before = restarts();
  // Changes both things a page can hold, a time and a server, so each way of leaving has to drop
  // the two together.
  auto edit = [&] {
    t->btSetUTCSystemTime->click();
    t->dtUTCTime->setTime(t->dtUTCTime->time().addSecs(1800));
    AnswerNTPAddress("10.0.0.5");
    t->AddServer();
  };
  // Cancel with changes asks "Discard Changes?": Yes shows the system's values again.
  edit();
  ASSERT_TRUE(page->IsModified());
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  page->bWizardCloseCancel->click();
  EXPECT_FALSE(page->IsModified());
  EXPECT_EQ(t->lbNTPServers->count(), 0);
  EXPECT_FALSE(t->IsUTCTimeInEditMode());
  // Cancel with changes only discards them; the wizard stays open with the page in its first
  // state.
  EXPECT_TRUE(wizard.Running());
  // Closing the page with changes leaves the whole wizard once that is confirmed.
  edit();
  page->close();
  // Asked once for the whole wizard and not once for each of its pages.
  EXPECT_EQ(exitAsked, 1);
  EXPECT_FALSE(wizard.Running());
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
  EXPECT_NEAR(double(clockAhead()), 0.0, 60.0);
  EXPECT_EQ(restarts(), before);
}

// The page's values live on the system itself: they are written after the wizard's commit, so a
// page that cannot be stored leaves the clock page's values unsent and still pending.
TEST_F(SystemClockWizard, APageThatCannotBeStoredLeavesTheClockAndNTPListAsTheyWere) {
  TInitialWizard wizard;
  TfrmSystemClockModal* page = addPage(wizard);
  ASSERT_NE(page, nullptr);
  // The refusing page stands behind the clock page, so the clock page has already had its turn
  // when the failure comes. That is the order in which a value sent too early would show.
  wizard.AddForm(new TRefusedWizardPage);
  wizard.AddForm(new TInitialWizardFinalForm);
  TFrameSystemTime* t = page->FrameSystemTime;
  t->btSetLocalSystemTime->click();
  t->dtLocalTime->setTime(t->dtLocalTime->time().addSecs(2 * 3600));
  AnswerNTPAddress("ntp.example.org");
  t->AddServer();
  const std::int64_t before = restarts();
  // The wizard passes the page's exception on to the caller instead of swallowing it.
  EXPECT_THROW(wizard.Finish(), EVelmDllException);
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
  EXPECT_NEAR(double(clockAhead()), 0.0, 60.0);
  EXPECT_EQ(restarts(), before);
  // The edits are still in the page, so the user can correct the other page and finish again.
  EXPECT_TRUE(page->IsModified());
  EXPECT_TRUE(t->IsLocalTimeInEditMode());
  EXPECT_EQ(t->lbNTPServers->count(), 1);
  // Confirms the exit in advance, because the page still holds changes when the wizard is closed.
  wizard.ExitConfirmed = [] { return true; };
  wizard.CloseAllForms();
}

// "Sync with PC time" on a page asks no restart; a node ahead of the PC asks the earlier-entries
// question first (a page asks it there, not at the save), and the PC's time is set by the
// wizard's finish.
TEST_F(SystemClockWizard, ThePCsTimeIsTakenByThePageAndSetByTheFinish) {
  // Moves the system's clock two hours ahead of the PC, so taking the PC's time means going back
  // and the question about earlier entries applies.
  IPC_SC::t_set_system_time ahead{};
  ahead.node_id = -1;
  ahead.offset.seconds = 2 * 3600;
  ASSERT_EQ(SYS_Set_system_time(&ahead), IPC_SC::TS_OK);
  ASSERT_NEAR(double(clockAhead()), 7200.0, 60.0);
  TInitialWizard wizard;
  TfrmSystemClockModal* page = addPage(wizard);
  ASSERT_NE(page, nullptr);
  wizard.AddForm(new TInitialWizardFinalForm);
  TFrameSystemTime* t = page->FrameSystemTime;
  // Questions are answered Yes here and listed.
  const int questions = SuppressedMessages().size();
  t->btSyncWithPC->click();
  ASSERT_EQ(SuppressedMessages().size(), questions + 1);
  EXPECT_TRUE(SuppressedMessages().back().startsWith(QStringLiteral("There are database entries that are dated earlier")))
      << SuppressedMessages().back().toStdString();
  // The page goes into the edit state for UTC but keeps the field disabled: the time comes from
  // the PC and is not typed.
  EXPECT_TRUE(t->IsUTCTimeInEditMode());
  EXPECT_FALSE(t->dtUTCTime->isEnabled());
  EXPECT_TRUE(page->IsModified());
  const std::int64_t before = restarts();
  SystemRestartWatch restart(*system.sim);
  wizard.Finish();
  // The finish takes the two hours out again, so the clocks agree once more.
  EXPECT_NEAR(double(clockAhead()), 0.0, 60.0);
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
}

// Whatever the system answers to the time set by a page, only the wizard restarts it; a refusal is
// reported.
TEST_F(SystemClockWizard, ThePageReportsARefusedTimeAndLeavesTheRestartToTheWizard) {
  // One answer that sets the time and asks for a restart, and one that refuses it. In both cases
  // the number of restarts must rise by exactly one, the wizard's own.
  const struct {
    IPC_SC::t_time_set_result answer;
    double moved;
    bool reported;
  } cases[] = {
      {IPC_SC::TS_NEED_REBOOT, 3600.0, false},
      {IPC_SC::TS_FAILED, 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.answer));
    system.sim->sysmgmt().force_time_result(c.answer);
    // Read anew in each round, since the first one leaves the clock an hour ahead.
    const qint64 ahead = clockAhead();
    TInitialWizard wizard;
    TfrmSystemClockModal* page = addPage(wizard);
    ASSERT_NE(page, nullptr);
    wizard.AddForm(new TInitialWizardFinalForm);
    TFrameSystemTime* t = page->FrameSystemTime;
    t->btSetLocalSystemTime->click();
    const QDateTime later = QDateTime(t->dtLocalDate->date(), t->dtLocalTime->time()).addSecs(3600);
    t->dtLocalDate->setDate(later.date());
    t->dtLocalTime->setTime(later.time());
    const std::int64_t before = restarts();
    const int shown = SuppressedMessages().size();
    SystemRestartWatch restart(*system.sim);
    wizard.Finish();
    EXPECT_NEAR(double(clockAhead() - ahead), c.moved, 60.0);
    EXPECT_EQ(restarts(), before + 1);
    ASSERT_TRUE(restart.back());
    EXPECT_EQ(SuppressedMessages().mid(shown).contains(QStringLiteral("Could not set system time!")), c.reported)
        << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
    // The page loads the system's values after the save even when the time was refused, so no
    // change stays pending.
    EXPECT_FALSE(page->IsModified());
  }
}

// The window's own Apply leaves no transaction open: the session's next change is stored at once.
using SystemClockApply = SystemClockWizard;

TEST_F(SystemClockApply, LeavesNoTransactionOpen) {
  Sim_DataManager& dm = system.sim->datamanager();
  // Another administrator adds the user, so the record exists without any transaction of this
  // session.
  const std::int32_t user = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "carl"));
  ASSERT_GT(user, 0);
  auto* f = qobject_cast<TfrmSystemClock*>(TWindowRegistry::Create(QStringLiteral("TfrmSystemClock"), nullptr));
  ASSERT_NE(f, nullptr);
  std::unique_ptr<TfrmSystemClock> owner(f);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->show();
  AnswerNTPAddress("pool.ntp.example");
  f->FrameSystemTime->AddServer();
  const std::int64_t before = restarts();
  SystemRestartWatch restart(*system.sim);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart question
  f->Apply();
  ASSERT_EQ(GetNTPServerComaList(-1), QStringLiteral("pool.ntp.example"));
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
  // The deletion is the session's next change. If Apply had left a transaction open, this would
  // wait for a commit that never comes and the user would still be found below.
  DeleteUser(id(user));
  Sim_DataManager::Row row;
  EXPECT_FALSE(dm.get(std::string(), Sim_DataManager::kUser, user, &row));
}

// Cancel with changes asks "Discard Changes?" and shows the system's values again; Close closes.
TEST_F(SystemClockApply, CancelReloadsThenCloseCloses) {
  std::unique_ptr<QWidget> owner(TWindowRegistry::Create(QStringLiteral("TfrmSystemClock"), nullptr));
  auto* f = qobject_cast<TfrmSystemClock*>(owner.get());
  ASSERT_NE(f, nullptr);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->show();
  // The caption tells what the button will do: "&Close" without changes, "&Cancel" with them. The
  // same button is clicked twice below, once in each state.
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(f->bApply->isEnabled());
  AnswerNTPAddress("pool.ntp.example");
  f->FrameSystemTime->AddServer();
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(f->bApply->isEnabled());
  const int shown = SuppressedMessages().size();
  f->bCloseCancel->click();
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Discard Changes?"));
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->IsModified());
  EXPECT_EQ(f->FrameSystemTime->lbNTPServers->count(), 0);
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Close"));
  f->bCloseCancel->click();
  EXPECT_FALSE(f->isVisible());
  // The second click asked nothing, because the reload had left no changes.
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
}

// The window keeps its placement when it goes; the wizard's page keeps none of its own.
TEST_F(SystemClockApply, TheWindowKeepsItsPlacementThePageDoesNot) {
  // Reads the stored width from the settings file at each call. -1 means that none was stored.
  auto width = [] { return qtvcl::IniFile(FullIniFileName()).ReadInteger(QStringLiteral("TfrmSystemClock"), QStringLiteral("Width"), -1); };
  // Later windows of the run open at their own size again.
  struct Forget {
    // A destructor is used so that the section is also removed when an assertion leaves the test
    // early.
    ~Forget() { qtvcl::IniFile(FullIniFileName()).EraseSection(QStringLiteral("TfrmSystemClock")); }
  } forget;
  {
    std::unique_ptr<QWidget> f(TWindowRegistry::Create(QStringLiteral("TfrmSystemClock"), nullptr));
    ASSERT_NE(f, nullptr);
    // The size differs from the default one. It is written when the window is destroyed at the end
    // of this block.
    f->resize(610, 470);
  }
  EXPECT_EQ(width(), 610);
  {
    TInitialWizard wizard;
    TfrmSystemClockModal* page = addPage(wizard);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width(), 610);  // the window's size
    page->resize(700, 500);
  }
  // The page was given another size and destroyed as well, yet the stored width is still the
  // window's.
  EXPECT_EQ(width(), 610);
}

// The main window's setup wizard offers the page after System Settings, as a dialog of its own.
TEST_F(SystemClockWizard, TheSetupWizardOffersTheClockPage) {
  // The main window enables its actions by this flag, so it is set before EnableActions and
  // cleared at the end.
  Globals().VelmConnected = true;
  TMainForm form;
  form.resize(1000, 700);
  form.move(40, 30);
  form.EnableActions();
  QAction* a = form.Action(QStringLiteral("aWizard"));
  ASSERT_TRUE(a && a->isEnabled());
  auto visiblePage = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* page = qobject_cast<TBaseWizardForm*>(w); page && page->isVisible()) return page;
    return static_cast<TBaseWizardForm*>(nullptr);
  };
  QStringList captions;
  bool clockIsADialog = false, centred = false, firstCentred = false;
  // Compares the centres of the two frames; 40 pixels in sum allow for the frames and for
  // rounding.
  auto centredOnForm = [&form](QWidget* w) { return (w->frameGeometry().center() - form.frameGeometry().center()).manhattanLength() <= 40; };
  // The wizard is started by the trigger() below, which returns only when the wizard has ended.
  // The timer's function therefore runs while the wizard is open and must close it on each of its
  // paths.
  QTimer::singleShot(0, &form, [&] {
    TBaseWizardForm* first = visiblePage();
    if (!first) {
      // Whatever happened, the wizard ends, so the test fails instead of waiting.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* page = qobject_cast<TBaseWizardForm*>(w); page && page->Wizard()) return page->Wizard()->CloseAllForms();
      return;
    }
    captions << first->windowTitle();
    firstCentred = qobject_cast<TfrmSystemSettingsModal*>(first) && centredOnForm(first);
    first->bNext->click();
    TBaseWizardForm* second = visiblePage();
    if (auto* clock = qobject_cast<TfrmSystemClockModal*>(second)) {
      captions << clock->windowTitle();
      // Checks that the page is a window of its own with the dialog type and not a widget embedded
      // in the main window.
      clockIsADialog = clock->isWindow() && (clock->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog;
      centred = centredOnForm(clock);
    }
    (second ? second : first)->Wizard()->CloseAllForms();
  });
  a->trigger();
  // Both titles must be there, which shows that the function ran and found two pages. Clock is
  // step 2 of 3, between System Settings and the closing page.
  ASSERT_EQ(captions.size(), 2) << captions.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(captions[0].contains(QStringLiteral("System Settings"))) << captions[0].toStdString();
  EXPECT_EQ(captions[1], QStringLiteral("Wizard:  System Clock (step 2 of 3)"));
  EXPECT_TRUE(clockIsADialog);
  EXPECT_TRUE(centred);
  EXPECT_TRUE(firstCentred);  // System Settings, centred on the main window too
  Globals().VelmConnected = false;
}

}  // namespace
