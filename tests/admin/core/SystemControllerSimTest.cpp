// The system-controller calls over the library against velmsim: time and time zone of a node,
// NTP servers, addresses, run-time status, tunnel status and patches; the emergency link of a
// system that is not ready (the "Connection Error" window, emergency recovery) and of a cluster
// master (the cluster status window the login shows).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cstring>

#include "core/ClusterStatus.h"
#include "grid/VedavoGrid.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/SysNotReady.h"
#include "core/SystemController.h"
#include "qtvcl/TextRules.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Updater.h"
#include "sim/Velmsim.h"
#include "uilib/sysmgmt/SYS_Exports.h"
#include "uilib/system/SystemExports.h"
#include "../../sim/SimTestSupport.h"
#include "CoreTestEnvironment.h"

namespace {

constexpr const char* kPassword = "Ctl-Test-Pw1";
// 143 fills the third octet and 1 the fourth, which is the host that address() spells out as
// 127.0.143.1. Change the two together, or the tests connect to an address where no simulator
// listens.
constexpr std::uint32_t kHost = (143u << 8) | 1u;

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback(kHost);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

QString address() { return QStringLiteral("127.0.143.1"); }

// gtest builds a new fixture object for each test, so each test starts with its own simulated
// system. The call table, the recovery windows, the globals and the dialog script live outside the
// object, which is why SetUp and TearDown both reset them.
class SystemControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSystemControllerState();
    SystemControllerCalls() = {};
    // Has to come after the table is emptied above; the other way round the library calls would be
    // wiped and the tests would run on an empty table.
    InstallLibrarySystemControllerCalls();
    RecoveryWindows() = {};
    // The host name that the tunnel texts and the recorded "cs_connect" request are later compared
    // with.
    Globals().optTechSupport = QStringLiteral("support.example");
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    // Goes first, while the simulated system still runs: `system` is a member and is destroyed
    // only after TearDown has returned.
    disconnect_from_velm();
    // A test that stops the system leaves the library's "connection lost" queued for the
    // receiver: it belongs to that test, not to the modal loops of the next.
    QCoreApplication::removePostedEvents(nullptr);
    // The clock and the replaced calls are lambdas that hold references to locals of the test
    // body. Those locals are gone by now, so the lambdas must be dropped before anything can call
    // them again.
    SetSystemControllerClock(nullptr);
    SystemControllerCalls() = {};
    RecoveryWindows() = {};
    ResetSystemControllerState();
    qtvcl::DialogRunner::ClearScript();
  }
  // Connects and logs in as admin. A failed ASSERT leaves only this helper, not the test that
  // called it, so the test goes on without a login and its later checks fail as well; look at the
  // first failure.
  void LogIn() {
    bool compatible = true;
    ASSERT_TRUE(connect_to(address(), compatible));
    QString err;
    bool again = false;
    TProblemCause cause;
    ASSERT_TRUE(login_user(QStringLiteral("admin"), QLatin1String(kPassword), err, again, cause)) << err.toStdString();
  }
  // The system answers only through its system controller from now on.
  void MakeNotReady(int appStatus) {
    // Both settings must be in place before the test connects, since they decide what the
    // connection attempt meets. Tests using this helper therefore call connect_to or Login
    // themselves and leave LogIn out.
    ASSERT_TRUE(system.sim->configure("app_status", std::to_string(appStatus)));
    ASSERT_TRUE(system.sim->configure("refuse_channels", "1"));
  }
  Sim_Control& control() { return system.sim->control(); }
  // Initialised when the fixture object is built, so the system already exists when SetUp runs.
  Sim_Fixture system{options()};
};

// ---- time, zones, NTP ---------------------------------------------------------------------------

TEST_F(SystemControl, TimeZoneAndOffsetOfTheSystem) {
  LogIn();
  // Node -1 stands for the system the test is logged in to, as opposed to a numbered node such as
  // 4 below.
  Velm_SetTimeZone(QStringLiteral("Europe/Berlin"), -1);
  EXPECT_EQ(Velm_GetTimeZone(-1), QStringLiteral("Europe/Berlin"));
  EXPECT_EQ(Velm_GetLocalOffset(-1), 3600);
  QDateTime when, local, utc;
  // Starts at an impossible value, so the check for zero or more also proves that the call wrote
  // it.
  qint64 roundTrip = -1;
  ASSERT_TRUE(Velm_GetTime(when, roundTrip, local, -1, utc));
  EXPECT_GE(roundTrip, 0);
  // secsTo compares instants, so two views of one instant in different zones would give 0. The
  // 3600 shows that `local` holds the shifted wall-clock time as a value of its own.
  EXPECT_EQ(utc.secsTo(local), 3600);
  // The simulator runs on this PC, so its time must agree with the PC clock; two minutes leave
  // room for a slow run.
  EXPECT_LT(qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())), 120);
  // 86400 s is 2 January 1970, 00:00 UTC; the zone's 3600 s make it 01:00. The result is labelled
  // UTC although it is local time, so it can't be converted to another zone as it stands.
  EXPECT_EQ(time_t_ToVelmLocalTime(86400, -1), QDateTime(QDate(1970, 1, 2), QTime(1, 0), Qt::UTC));
  // A zone the system does not know is refused by the system and changes nothing.
  Velm_SetTimeZone(QStringLiteral("Nowhere/Atlantis"), -1);
  EXPECT_EQ(Velm_GetTimeZone(-1), QStringLiteral("Europe/Berlin"));
  // Another node: velmsim has none, so its zone is unknown.
  EXPECT_EQ(Velm_GetTimeZone(4), QStringLiteral("Unknown"));
}

TEST_F(SystemControl, ANodeThatIsNotAliveIsNotAsked) {
  LogIn();
  int asked = 0;
  // Keeps the installed library call, so that the replacement can count a request and still pass
  // it on.
  auto real = SystemControllerCalls().GetSystemTime;
  SystemControllerCalls().GetSystemTime = [&](int node) {
    ++asked;
    return real(node);
  };
  QDateTime when, local, utc;
  qint64 roundTrip = 0;
  EXPECT_FALSE(Velm_GetTime(when, roundTrip, local, 3, utc));
  EXPECT_EQ(local, utc);  // from an empty reply
  EXPECT_EQ(Velm_GetLocalOffset(3), 0);
  // Still zero after both questions: the node was ruled out before any request was made, not by a
  // failed reply.
  EXPECT_EQ(asked, 0);
  // A unit reported alive is asked.
  SystemControllerCalls().IsNodeAlive = [](int node) { return node == 3; };
  // Only IsNodeAlive has changed since the refusal above, so it alone decides whether node 3 is
  // asked.
  EXPECT_TRUE(Velm_GetTime(when, roundTrip, local, 3, utc));
  EXPECT_EQ(asked, 1);
}

TEST_F(SystemControl, TheLocalTimeIsReadOnceAndAdvancedByThePCClock) {
  LogIn();
  // The clock lambda holds `pc` by reference, so moving this variable moves the time the
  // controller sees.
  QDateTime pc = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
  SetSystemControllerClock([&] { return pc; });
  int asked = 0;
  auto real = SystemControllerCalls().GetSystemTime;
  SystemControllerCalls().GetSystemTime = [&](int node) {
    ++asked;
    return real(node);
  };
  const QDateTime first = Velm_GetLocalTime(false);
  ASSERT_TRUE(first.isValid());
  pc = pc.addSecs(60);
  const QDateTime second = Velm_GetLocalTime(false);
  // Two readings but one request: the second time is the first plus the 60 s by which the PC clock
  // moved, 60000 ms.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(first.msecsTo(second), 60000);
  // Passing true asks the system again even though a usable time is held.
  Velm_GetLocalTime(true);
  EXPECT_EQ(asked, 2);
  // A failed reading forgets the time.
  SystemControllerCalls().GetSystemTime = [](int) -> TSystemTimeReply { throw EVelmDllLogicalError(QStringLiteral("no")); };
  EXPECT_FALSE(Velm_GetLocalTime(true).isValid());
  // Had the earlier reading been kept, this call would have returned it, advanced by the PC clock,
  // and so hidden the failure.
  EXPECT_FALSE(Velm_GetLocalTime(false).isValid());
}

TEST_F(SystemControl, NtpServersAsCommaText) {
  LogIn();
  // A new system has no servers configured, which gives an empty text and not an error.
  EXPECT_EQ(GetNTPServerComaList(-1), QString());
  IPC_SC::t_ntp_server_list list;
  IPC_SC::t_ntp_server_list_Construct(&list);
  // The list only points to this array, so `items` has to outlive both calls that send it, and
  // nothing here may free it as library memory.
  IPC_SC::t_ntp_server items[4] = {};
  std::strcpy(items[0].name, "ntp1.example");
  std::strcpy(items[1].name, "10.0.0.7");
  // Names holding a blank, a comma or a quote are quoted, so that the text reads back whole.
  std::strcpy(items[2].name, "time server,b");
  std::strcpy(items[3].name, "say \"ntp\"");
  // Sends just the first two entries, the plain names; the two that need quoting follow when the
  // length is raised to 4.
  list.items.len = 2;
  list.items.val = items;
  ASSERT_EQ(SYS_Set_ntp_server_list(&list, -1), IPC_SC::TS_OK);
  EXPECT_EQ(GetNTPServerComaList(-1), QStringLiteral("ntp1.example,10.0.0.7"));
  list.items.len = 4;
  ASSERT_EQ(SYS_Set_ntp_server_list(&list, -1), IPC_SC::TS_OK);
  const QString text = GetNTPServerComaList(-1);
  // Plain names stay bare. A quoted name has its inner quotes doubled, so say "ntp" becomes "say
  // ""ntp""".
  EXPECT_EQ(text, QStringLiteral("ntp1.example,10.0.0.7,\"time server,b\",\"say \"\"ntp\"\"\""));
  EXPECT_EQ(qtvcl::TextRules::FromCommaText(text),
            (QStringList{QStringLiteral("ntp1.example"), QStringLiteral("10.0.0.7"), QStringLiteral("time server,b"),
                         QStringLiteral("say \"ntp\"")}));
  disconnect_from_velm();
  EXPECT_EQ(GetNTPServerComaList(-1), QString());  // no connection: silently empty
}

// ---- addresses ---------------------------------------------------------------------------------

TEST_F(SystemControl, InternalAddressFollowsTheSwitchApplication) {
  LogIn();
  system.sim->system_store().set_number("inner_base_ip", 0x0A010200);
  // velmsim's switch application is a simulator.
  EXPECT_EQ(GetInternalIP(), 0xAC100001u);
  struct Case {
    std::uint32_t app;
    int simulator;  // 1 yes, 0 no, -1 fails
    std::uint32_t expected;
  } cases[] = {
      {0, 0, 0xAC100001u}, {0x0A000001u, 1, 0xAC100001u}, {0x0A000001u, 0, 0x0A010200u}, {0x0A000001u, -1, 0xAC100001u}};
  for (const Case& c : cases) {
    SystemControllerCalls().ApplicationIP = [&](int) { return c.app; };
    SystemControllerCalls().SwitchIsSimulator = [&] {
      if (c.simulator < 0) throw ECommunicationError(QStringLiteral("down"));
      return c.simulator == 1;
    };
    EXPECT_EQ(GetInternalIP(), c.expected) << c.app << " " << c.simulator;
  }
}

TEST_F(SystemControl, ExternalAddressesOfTheSystem) {
  LogIn();
  IpDefaults d{};
  GetSystemExternalIP2(d);
  EXPECT_EQ(std::uint32_t(d.ip), system.sim->address());  // packed record: compared by value
  IpDefaults set{};
  set.ip = 0xC0A80A05u;
  set.nml = 24;
  set.gw = 0xC0A80A01u;
  SetSystemExternalIP(set);
  IpDefaults got{};
  GetSystemExternalIP(got);
  EXPECT_EQ(std::uint32_t(got.ip), 0xC0A80A05u);
  // The unary plus makes an int copy: EXPECT_EQ takes references, which can't bind to a field of a
  // packed record, and the copy prints as a number.
  EXPECT_EQ(+got.nml, 24);
  EXPECT_EQ(std::uint32_t(got.gw), 0xC0A80A01u);
  disconnect_from_velm();
  IpDefaults none{};
  EXPECT_THROW(GetSystemExternalIP(none), EVelmDllException);  // errors pass to the caller
}

// ---- status, tunnel, patches --------------------------------------------------------------------

TEST_F(SystemControl, RunTimeStatusAndTunnelTexts) {
  LogIn();
  EXPECT_TRUE(Is_Simulator());
  EXPECT_FALSE(IsFWUpgradeInProgress());
  EXPECT_FALSE(VelmRebootRequired());
  // The same two questions answered false above, so these settings alone turn them to true.
  control().set_number("rt_state", 1);
  control().set_number("reboot_requested", 1);
  EXPECT_TRUE(IsFWUpgradeInProgress());
  EXPECT_TRUE(VelmRebootRequired());
  struct Case {
    int status;
    bool disconnectedText;
    const char* text;
  } cases[] = {{0, true, "Technical support: Disconnected"},
               {0, false, ""},
               {1, false, "Technical support : Connecting to support.example  ..."},
               {2, false, "Technical support : Connected to support.example"}};
  for (const Case& c : cases) {
    // The part after the colon is the node, the same -1 that CS_GetStatus is asked for.
    control().set_number("cs_status:-1", c.status);
    // A leftover text shows whether the call really writes its output: in the second case it must
    // be emptied, not left alone.
    QString text = QStringLiteral("stale");
    EXPECT_EQ(CS_GetStatus(c.disconnectedText, text, -1), c.status);
    EXPECT_EQ(text, QLatin1String(c.text));
  }
}

TEST_F(SystemControl, PatchManagerOverTheSystem) {
  LogIn();
  // The steps build on each other: the patch has to be installed for the list, the information and
  // the repeated check, so its removal comes last.
  TPatchManager pm;
  EXPECT_EQ(pm.Precheck(QStringLiteral("fix-1.patch")), PAM_OK);
  EXPECT_EQ(pm.Install(QStringLiteral("fix-1.patch")), PAM_OK);
  const QList<TPatchInfo> list = pm.GetPatchList();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].Name, QStringLiteral("fix-1.patch"));
  EXPECT_EQ(pm.GetInfo(list[0].Id), QStringLiteral("Patch fix-1.patch"));
  try {
    pm.Precheck(QStringLiteral("fix-1.patch"));
    ADD_FAILURE() << "an installed patch passed the check";
  } catch (const EVelmError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Patch already installed"));
  }
  EXPECT_THROW(pm.Install(QStringLiteral("../escape.patch")), EVelmError);
  // The list holds one patch, so an Id 100 higher belongs to none and is refused with an
  // exception.
  EXPECT_THROW(pm.GetInfo(list[0].Id + 100), EVelmError);
  EXPECT_EQ(pm.Remove(list[0].Id), PAM_OK);
  EXPECT_TRUE(pm.GetPatchList().isEmpty());
}

// ---- a system that is not ready -----------------------------------------------------------------

TEST_F(SystemControl, TheNotReadyWindowShowsTheSystemAndTunnelState) {
  MakeNotReady(6);
  // Starts as false, because connect_to returns false here and yet must report the version as
  // compatible. The emergency connection stays in place and the window below works over it.
  bool compatible = false;
  EXPECT_FALSE(connect_to(address(), compatible));  // UI-test mode: no window
  EXPECT_TRUE(compatible);
  ASSERT_TRUE(VelmConnection());
  EXPECT_TRUE(VelmConnection()->IsEmergConnection());
  EXPECT_FALSE(VelmConnection()->IsEmergAndCluster());

  TdlgSysNotReady dlg(address());
  dlg.CheckStatus();
  EXPECT_EQ(dlg.ConnStatus()->text(), QStringLiteral("VelmN Ready"));
  EXPECT_EQ(dlg.CSStatus()->text(), QStringLiteral("Technical support: Disconnected"));
  EXPECT_TRUE(dlg.SupportButton()->isEnabled());
  // While the tunnel is connecting, the support button is disabled, so a second request can't be
  // started from it.
  control().set_number("cs_status:-1", 1);
  dlg.CheckStatus();
  EXPECT_EQ(dlg.CSStatus()->text(), QStringLiteral("Technical support : Connecting to support.example  ..."));
  EXPECT_FALSE(dlg.SupportButton()->isEnabled());
  // Back to disconnected, so that the request below starts from a state in which support may be
  // asked for.
  control().set_number("cs_status:-1", 0);
  dlg.StartTechnicalSupport();
  EXPECT_NE(dlg.CSStatus()->text(), QStringLiteral("Attempt to initiate Technical Support connection failed"));
  // The request is one-way: wait until the system has it.
  EXPECT_TRUE(wait_for([&] { return control().count("cs_connect") == 1; }));
  // The recorded request holds the node and then the host taken from optTechSupport.
  EXPECT_EQ(control().last("cs_connect"), "-1 support.example");
  // The emergency button needs the console port's answer.
  system.sim->installer().set_emergency_ready(false);
  // The button is worked out when the window is shown, so the test hides it and shows it again
  // after changing the console port's answer.
  dlg.show();
  EXPECT_FALSE(dlg.EmergencyButton()->isEnabled());
  dlg.hide();
  system.sim->installer().set_emergency_ready(true);
  dlg.show();
  EXPECT_TRUE(dlg.EmergencyButton()->isEnabled());
  dlg.hide();
  // The system goes away: the window says so.
  system.sim->stop();
  dlg.CheckStatus();
  EXPECT_EQ(dlg.ConnStatus()->text(), QStringLiteral("Connection Broken"));
  EXPECT_FALSE(dlg.SupportButton()->isEnabled());
}

TEST_F(SystemControl, EmergencyRecoveryNeedsTheConsoleOrAFailedSmallModelStart) {
  int dialogs = 0, wizards = 0;
  bool reinstall = true;
  RecoveryWindows().ShowRecoveryDialog = [&](bool& r) {
    ++dialogs;
    r = reinstall;
    return int(mrOk);
  };
  RecoveryWindows().ShowCleanInstallWizard = [&] { ++wizards; };
  // No login takes place in this test, so the address of the system has to be set by hand.
  Globals().optVelmBoxIPAddress = address();
  // The list of messages may already hold entries from earlier tests, so the check looks for
  // growth and then at the last entry.
  const qsizetype before = SuppressedMessages().size();

  // Not through the console, the card did not fail its start: refused with the message.
  system.sim->installer().set_emergency_ready(false);
  system.sim->updater().set_card_status(IPC_CompactFlash::CF_OK);
  VelmEmergencyRecoveryMode();
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(IsEmergencyRecoveryMode());
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("System is Not Available. Please enter console mode and restart Admin UI for recovery."));

  // The small model's previous start failed: recovery goes on.
  system.sim->updater().set_card_status(IPC_CompactFlash::CF_PreviousRunFailed);
  VelmEmergencyRecoveryMode();
  EXPECT_TRUE(IsEmergencyRecoveryMode());
  EXPECT_EQ(dialogs, 1);
  // The dialog returned mrOk with a reinstall asked for, which is what leads on to the wizard.
  EXPECT_EQ(wizards, 1);

  // Through the console; the user does not ask for a reinstall.
  ResetSystemControllerState();
  system.sim->installer().set_emergency_ready(true);
  reinstall = false;
  VelmEmergencyRecoveryMode();
  EXPECT_TRUE(IsEmergencyRecoveryMode());
  EXPECT_EQ(dialogs, 2);
  // The dialog returned mrOk again, but without a reinstall: recovery mode is on and the wizard
  // count stays at 1.
  EXPECT_EQ(wizards, 1);
}

// ---- a cluster master reached through its emergency link ---------------------------------------

IPC_SC::t_cluster_node_config Node(int port, VelmClusterNodeRole role, std::uint32_t ip, const char* sn) {
  IPC_SC::t_cluster_node_config n{};
  n.PortID_Velm = static_cast<IPC_SC::VelmClusterNodePort>(port);
  n.RoleID = role;
  n.MainIPAddr.set_v4(ip);
  n.RTP_IPAddr.set_v4(ip + 1);
  n.SN = const_cast<char*>(sn);
  return n;
}

// Stores a two-node cluster with this system as the master on port 1 and a standby on port 5. The
// cluster window test and the status model test both rely on these values, so a change here has to
// be followed in their expected texts.
void ConfigureTwoNodeCluster(Sim_System_Store& store) {
  IPC_SC::t_cluster_local_config member;
  IPC_SC::t_cluster_local_config_Construct(&member);
  member.type = IPC_SC::CLUSTER_2NODE_TYPE;
  member.cluster_id = 12;
  member.port = 1;
  member.role = MASTER_NODE_ROLE;
  store.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &member);
  IPC_SC::t_cluster_node_config nodes[2] = {Node(1, MASTER_NODE_ROLE, 0x0A00000Au, "SN-A"),
                                             Node(5, STANDBY_NODE_ROLE, 0x0A00000Cu, "SN-B")};
  t_ip_address switches[2] = {};
  switches[0].set_v4(0x0A000020u);
  switches[1].set_v4(0x0A000021u);
  t_ethernet_address macs[2] = {{{2, 0x4F, 0x1D, 0, 0, 1}}, {{2, 0x4F, 0x1D, 0, 0, 2}}};
  IPC_SC::t_full_cluster_config cfg;
  IPC_SC::t_full_cluster_config_Construct(&cfg);
  cfg.ClusterType = IPC_SC::CLUSTER_2NODE_TYPE;
  cfg.ClusterID = 12;
  cfg.NumberOfNodes = 1;
  cfg.ClusterNode.len = 2;
  cfg.ClusterNode.val = nodes;
  cfg.main_ip.set_v4(0x0A000005u);
  cfg.MetallicSwitchIPAddr.len = 2;
  cfg.MetallicSwitchIPAddr.val = switches;
  cfg.MetallicSwitchMacAddress.len = 2;
  cfg.MetallicSwitchMacAddress.val = macs;
  store.set_record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &cfg);
  store.set_number("cluster_state", IPC_SC::NS_OPERATIONAL);
  // The key ends in the port of the standby node. This state is what the window shows as
  // "Redundant/Failed".
  store.set_number("cluster_node_state_5", IPC_SC::NS_STANDALONE);
  store.set_number("cluster_redundancy", IPC_SC::REDUN_SWITCHED_STANDBY);
  store.set_number("cluster_qrb_state_0", IPC_SC::QRB_STATUS_UNKNOWN);
}

TEST_F(SystemControl, AClusterMasterGetsTheClusterStatusWindowAndNoLogin) {
  ConfigureTwoNodeCluster(system.sim->system_store());
  MakeNotReady(3);
  QStringList seen;
  // -1 means that the script never reached the grids, which differs from a grid with no rows.
  int rows = -1, switchRows = -1;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TdlgClusterMonitor*>(d);
    // If another dialog comes up first, its class name goes into `seen` and it is cancelled, so
    // the comparison below fails and names that dialog instead of hanging.
    if (!dlg) {
      seen << QString::fromLatin1(d->metaObject()->className());
      return int(mrCancel);
    }
    TframeClusterMonitor* f = dlg->frameClusterMonitor;
    seen << dlg->windowTitle() << f->lblClusterID->text() << f->lblClusterState->text()
         << f->lblClusterRedundState->text() << f->lblClusterMainIP->text();
    // Reads a cell through the grid's own display path, by column tag and row data, so the test
    // sees the text a user would see.
    auto text = [](VelmGrid::TVedavoGrid* g, int tag, int row) {
      return g->MediatorGetCellValue(tag, g->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
    };
    rows = f->pvgCluster->DataRowCount();
    for (int r = 0; r < rows; ++r)
      seen << text(f->pvgCluster, ccType, r) + QLatin1Char('/') + text(f->pvgCluster, ccState, r);
    switchRows = f->pvgMetSwitches->DataRowCount();
    if (switchRows > 0)
      seen << text(f->pvgMetSwitches, 0, 0) + QLatin1Char(' ') + text(f->pvgMetSwitches, 1, 0) + QLatin1Char(' ') +
                  text(f->pvgMetSwitches, 2, 0);
    return int(mrCancel);
  });
  EXPECT_FALSE(Login(QStringLiteral("admin"), QLatin1String(kPassword), address(), true));
  // Shows that a dialog did open and used up the script; a Login that failed early would also
  // return false.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  // The texts stand in the order the script collected them: title, four labels, one entry for each
  // node, then the switch. The main address 0x0A000005 reads as 10.0.0.5.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Cluster Monitor"), QStringLiteral("12"), QStringLiteral("Operational"),
                               QStringLiteral("Switched Standby"), QStringLiteral("10.0.0.5"),
                               QStringLiteral("Primary/Operational"), QStringLiteral("Redundant/Failed"),
                               QStringLiteral("10.0.0.32 02-4F-1D-00-00-01 Unknown")}));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(switchRows, 1);  // a 2-node cluster lists one switch
  // The window freed the connection: the program does not go on with it.
  EXPECT_EQ(VelmConnection(), nullptr);
}

TEST_F(SystemControl, MembershipQuestions) {
  LogIn();
  EXPECT_FALSE(Am_I_In_Cluster());
  EXPECT_FALSE(Am_I_Cluster_Master());
  IPC_SC::t_cluster_local_config member;
  IPC_SC::t_cluster_local_config_Construct(&member);
  member.type = IPC_SC::CLUSTER_4NODE_TYPE;
  member.port = 2;
  // An active node that is not the master, so the two questions must now give different answers.
  member.role = ACTIVE_NODE_ROLE;
  ASSERT_TRUE(CLST_ConfigureMember(&member));
  EXPECT_TRUE(Am_I_In_Cluster());
  EXPECT_FALSE(Am_I_Cluster_Master());
  // A failure is shown once and answers false.
  system.sim->stop();
  // With the system gone, Am_I_In_Cluster turns the failure into false, while AmIClusterMember
  // lets the exception through. A caller that must tell "no" from "unknown" needs the second one.
  EXPECT_FALSE(Am_I_In_Cluster());
  EXPECT_THROW(AmIClusterMember(), EVelmDllException);
}

TEST_F(SystemControl, ClusterStatusModelAndNodeNames) {
  LogIn();
  ConfigureTwoNodeCluster(system.sim->system_store());
  TClasterStatus status;
  status.ReadStatus();
  EXPECT_EQ(status.Nodes.Count(), 2);
  ASSERT_NE(status.StatusNode(1), nullptr);  // status nodes
  EXPECT_EQ(status.GetIPsToShowCount(), 1);
  // Changes only the type of the model already read: the count of addresses follows the type, 1
  // for two nodes, 2 for four and 0 without redundancy.
  status.ClusterType = IPC_SC::CLUSTER_4NODE_TYPE;
  EXPECT_EQ(status.GetIPsToShowCount(), 2);
  status.ClusterType = IPC_SC::CLUSTER_NON_REDUNDANT;
  EXPECT_EQ(status.GetIPsToShowCount(), 0);
  struct Name {
    int port;
    const char* name;
  } names[] = {{1, "Primary"}, {2, "Component 2"}, {4, "Component 4"}, {5, "Redundant"}};
  // Ports 1 and 5 have names of their own; ports 2 and 4 get "Component" and their number.
  for (const Name& n : names) EXPECT_EQ(GetNodeName(n.port), QLatin1String(n.name));
}

}  // namespace
