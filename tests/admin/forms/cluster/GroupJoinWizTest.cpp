// The group join wizard against velmsim systems: the first creates a group as its master, the
// second joins it with the master's address and the group password; a wrong password is
// reported while the wizard waits, and cancelling the wait undoes the membership.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/DBMgrConnection.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "forms/cluster/ClusterWrappers.h"
#include "utc/UTCWrapper.h"
#include "kdb/KDBUtils.h"
#include "kdb/modules/GlobalSettings.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "uilib/system/SystemExports.h"
#include "xrpc/XRPC_Free.h"
#include "KDB_VelmGroups.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>

using namespace KDB_VelmGroups;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Join-Test-Pw1";

Velmsim_Options Options(unsigned host) {
  Velmsim_Options o;
  o.address = loopback((173u << 8) | host);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

QString Address(unsigned host) { return QStringLiteral("127.0.173.%1").arg(host); }

// The member addresses of a system's stored group.
QStringList StoredMembers(Velmsim& sim) {
  X_VelmGroups_TVelmGroup g;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  sim.config().read(VelmGroups_config_module, inst_VelmGroups_group, &g, xdr_X_VelmGroups_TVelmGroup);
  QStringList out;
  for (std::uint32_t i = 0; i < g.val_.members.dynamic_array.len; ++i) {
    const char* address = g.val_.members.dynamic_array.val[i].val_.address.val_;  // packed: copied first
    out << QString::fromLatin1(address);
  }
  XDR_Free(&g, xdr_X_VelmGroups_TVelmGroup);
  return out;
}

class GroupJoin : public ::testing::Test {
 protected:
  void SetUp() override { InstallLibrarySystemControllerCalls(); }
  void TearDown() override { disconnect_from_velm(); }
  bool Login(unsigned host) {
    disconnect_from_velm();
    const bool ok = CoreLogin(Address(host), QStringLiteral("admin"), QLatin1String(kPassword));
    ResetGroupRoleCache();
    // Each test runs new systems on the same addresses: the program takes them for the systems
    // it knew, so their configuration is read anew here.
    if (ok) TKDBModulesList::Get().ReloadCreatedAnew();
    return ok;
  }
  // Walks the wizard to the waiting page as a slave of `masterHost` with `password`.
  void Join(TGroupJoinWizard& w, unsigned masterHost, const QString& password,
            const QString& company = QStringLiteral("Example Company")) {
    w.show();
    w.rbSlave->setChecked(true);
    w.bNext->click();
    ASSERT_EQ(w.CurrentPage(), 2);
    EXPECT_EQ(w.edSlaveGroupName->text(), company);
    EXPECT_FALSE(w.bNext->isEnabled());
    w.edSlaveMasterURI->setText(Address(masterHost));
    w.edSlaveGroupPwd->setText(password);
    ASSERT_TRUE(w.bNext->isEnabled());
    w.bNext->click();
    ASSERT_EQ(w.CurrentPage(), 3);
    EXPECT_EQ(w.bNext->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(w.bNext->isEnabled());
  }
  Sim_Fixture master{Options(2)};
  Sim_Fixture second{Options(3)};
};

TEST_F(GroupJoin, AMasterCreatesTheGroupAndASystemJoinsIt) {
  ASSERT_TRUE(Login(2));
  {
    TGroupJoinWizard w;
    w.show();
    EXPECT_TRUE(w.rbSlave->isChecked());  // no earlier attempt: join
    w.rbMaster->setChecked(true);
    w.bNext->click();
    ASSERT_EQ(w.CurrentPage(), 1);
    EXPECT_TRUE(w.bBack->isEnabled());
    EXPECT_EQ(w.edMasterGroupName->text(), QStringLiteral("Example Company"));
    w.edMasterPwd->setText(QStringLiteral("Group-Pw-7"));
    w.edMasterConfirm->setText(QStringLiteral("Group-Pw-8"));
    EXPECT_FALSE(w.bNext->isEnabled());  // the confirmation differs
    w.edMasterConfirm->setText(QStringLiteral("Group-Pw-7"));
    ASSERT_TRUE(w.bNext->isEnabled());
    w.bNext->click();
    ASSERT_EQ(w.CurrentPage(), 3);
    ASSERT_TRUE(WaitUntil([&] { return w.result() == QDialog::Accepted; }, 5000));
    EXPECT_EQ(w.Group().MyRole(), 1);
  }
  EXPECT_EQ(GetGroupRole(), 1);
  EXPECT_EQ(StoredMembers(*master.sim), QStringList{Address(2)});

  // A wrong group password: the reason shows while the wizard waits; cancelling leaves again.
  ASSERT_TRUE(Login(3));
  {
    TGroupJoinWizard w;
    Join(w, 2, QStringLiteral("wrong"));
    ASSERT_TRUE(WaitUntil([&] { return w.lbConnecting->text().endsWith(QStringLiteral("Reason: Password error.")); }, 5000))
        << w.lbConnecting->text().toStdString();
    EXPECT_TRUE(w.lbConnecting->text().startsWith(QStringLiteral("The master Velm has been found at 127.0.173.2")));
    EXPECT_NE(w.result(), QDialog::Accepted);
    w.bCancel->click();  // stays, gives up
    EXPECT_FALSE(w.JoinTimer.isActive());
    EXPECT_TRUE(w.isVisible());
    ResetGroupRoleCache();
    EXPECT_EQ(GetGroupRole(), 0);
    EXPECT_EQ(StoredMembers(*master.sim).size(), 1);
    w.bBack->click();
    ASSERT_EQ(w.CurrentPage(), 2);
    w.edSlaveGroupPwd->setText(QStringLiteral("Group-Pw-7"));
    w.bNext->click();
    ASSERT_TRUE(WaitUntil([&] { return w.result() == QDialog::Accepted; }, 5000));
    EXPECT_EQ(w.Group().MyRole(), 2);

  }
  EXPECT_EQ(StoredMembers(*master.sim), (QStringList{Address(2), Address(3)}));
  EXPECT_EQ(StoredMembers(*second.sim), (QStringList{Address(2), Address(3)}));

  // A later attempt preselects joining and shows that master's address.
  {
    TGroupJoinWizard again;
    EXPECT_TRUE(again.rbSlave->isChecked());
    EXPECT_EQ(again.edSlaveMasterURI->text(), Address(2));
  }

  // The master sees every member connected.
  ASSERT_TRUE(Login(2));
  TVelmGroupsAll& g = GlobalVelmGroup();
  g.Refresh();
  ASSERT_EQ(g.Group->Members()->Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(g.Group->Members()->GetItem(i)->conn_status, 0) << i;
}

// A member the master's administrator entered at the joining system's address under another
// location name: the join is refused with that reason while the wizard waits.
TEST_F(GroupJoin, AMemberEnteredUnderAnotherNameIsRefused) {
  ASSERT_TRUE(Login(2));
  {
    auto g = TVelmGroupsAll::Create();
    g->MakeNewMaster(QStringLiteral("Example Company"), QStringLiteral("Group-Pw-7"), QStringLiteral("Head office"));
    g->Group->AddMember(2, 2, Address(3), QStringLiteral("Elsewhere"));
    g->Group->last_assigned_id = 2;
    g->Save();
  }
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().Group->Members()->Count() == 2; }));
  ASSERT_TRUE(Login(3));
  TGroupJoinWizard w;
  Join(w, 2, QStringLiteral("Group-Pw-7"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return w.lbConnecting->text().endsWith(QStringLiteral(" Reason: Location name does not match between Master and Slave."));
      },
      5000))
      << w.lbConnecting->text().toStdString();
  EXPECT_NE(w.result(), QDialog::Accepted);
  w.bCancel->click();
  EXPECT_FALSE(w.JoinTimer.isActive());
  // Reopened, the wizard offers to join the master of that attempt again.
  TGroupJoinWizard again;
  EXPECT_TRUE(again.rbSlave->isChecked());
  EXPECT_FALSE(again.rbMaster->isChecked());
  EXPECT_EQ(again.edSlaveMasterURI->text(), Address(2));
  // A master that left its group is offered to create it again.
  ASSERT_TRUE(Login(2));
  VelmG_LeaveGroup();
  ASSERT_TRUE(WaitUntil([] { return int(VelmGroupsModule().local()->my_role) == 0; }));
  TGroupJoinWizard former;
  EXPECT_TRUE(former.rbMaster->isChecked());
  EXPECT_FALSE(former.rbSlave->isChecked());
}

// Escape and the close box while the wizard waits for the master act as "Cancel": the stored
// membership is given up and the wizard stays; on the other pages Escape closes it with Cancel.
TEST_F(GroupJoin, EscapeOrTheCloseBoxWhileWaitingGiveUp) {
  ASSERT_TRUE(Login(2));
  {
    auto g = TVelmGroupsAll::Create();
    g->MakeNewMaster(QStringLiteral("Example Company"), QStringLiteral("Group-Pw-7"), QStringLiteral("Head office"));
    g->Save();
  }
  ASSERT_TRUE(Login(3));
  TGroupJoinWizard w;
  Join(w, 2, QStringLiteral("wrong"));
  ResetGroupRoleCache();
  ASSERT_EQ(GetGroupRole(), 2);  // stored as a slave while waiting
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.JoinTimer.isActive());
  EXPECT_EQ(w.CurrentPage(), 3);
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 0);

  w.bBack->click();
  ASSERT_EQ(w.CurrentPage(), 2);
  w.bNext->click();
  ASSERT_EQ(w.CurrentPage(), 3);
  ResetGroupRoleCache();
  ASSERT_EQ(GetGroupRole(), 2);
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.JoinTimer.isActive());
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 0);

  w.bBack->click();
  ASSERT_EQ(w.CurrentPage(), 2);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 0);
}

// The same through the UI-test wrapper, as a remote controller drives it.
TEST_F(GroupJoin, TheWrapperCreatesAGroup) {
  ASSERT_TRUE(Login(2));
  RegisterClusterWrappers();
  TGroupJoinWizard w;
  w.show();
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wr, nullptr);
  TUTCRequest r;
  auto command = [&](const char* name) {
    r.command = utc_command;
    r.name = name;
    wr->SetParams(&r);
    return wr->UTCCommand();
  };
  auto set = [&](const char* name, const char* value) {
    r.command = utc_set;
    r.name = name;
    r.p2 = value;
    wr->SetParams(&r);
    return wr->UTCSet();
  };
  EXPECT_EQ(command("CreateNewGroup"), 0);
  EXPECT_EQ(command("Next"), 0);
  ASSERT_EQ(w.CurrentPage(), 1);
  EXPECT_TRUE(set("GroupPassword", "Group-Pw-9"));
  EXPECT_TRUE(set("ConfirmPassword", "Group-Pw-9"));
  EXPECT_EQ(command("NoSuchCommand"), -1);
  EXPECT_EQ(command("Finish"), 0);  // the same button as "Next"
  ASSERT_TRUE(WaitUntil([&] { return w.result() == QDialog::Accepted; }, 5000));
  EXPECT_EQ(StoredMembers(*master.sim), QStringList{Address(2)});
}

// The other authentication failures while the wizard waits: another company name than the
// master's group (the master refuses it), and a refusal without a reason (the system's status).
TEST_F(GroupJoin, TheOtherAuthenticationFailuresAreShownWhileWaiting) {
  ASSERT_TRUE(Login(2));
  {
    auto g = TVelmGroupsAll::Create();
    g->MakeNewMaster(QStringLiteral("Example Company"), QStringLiteral("Group-Pw-7"), QStringLiteral("Head office"));
    g->Save();
  }
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().MyRole() == 1; }));
  const QString failure = QStringLiteral(
      "The master Velm has been found at 127.0.173.2 but the connection has been refused due to an authentication failure.");
  ASSERT_TRUE(Login(3));
  {
    std::unique_ptr<KDB_Settings::TCompanyAddress> c(KDB_Settings::SettingsModule().Clone_company_addr());
    c->CompanyName = QStringLiteral("Other Company");
    const TransactionDescription t = StartTransaction();
    KDB_Settings::SettingsModule().QueueForUpdate(t, {c.get()});
    CommitTransaction();
    ASSERT_TRUE(WaitUntil([] { return KDB_Settings::SettingsModule().company_addr()->CompanyName == QStringLiteral("Other Company"); }));
  }
  {
    TGroupJoinWizard w;
    Join(w, 2, QStringLiteral("Group-Pw-7"), QStringLiteral("Other Company"));
    ASSERT_TRUE(WaitUntil([&] { return w.lbConnecting->text() == failure + QStringLiteral(" Reason: Company names on nodes do not match."); },
                          5000))
        << w.lbConnecting->text().toStdString();
    EXPECT_TRUE(w.JoinTimer.isActive());  // still waiting
    EXPECT_NE(w.result(), QDialog::Accepted);
    w.bCancel->click();
    EXPECT_FALSE(w.JoinTimer.isActive());
  }
  // The system reports the master refusing without a reason.
  {
    TGroupJoinWizard w;
    Join(w, 2, QStringLiteral("Group-Pw-7"), QStringLiteral("Other Company"));
    const auto* master = w.Group().Group->Master();
    ASSERT_NE(master, nullptr);
    TVelmGroupStatus st;
    std::memset(static_cast<void*>(&st), 0, sizeof st);
    st.my_id = w.Group().MyID();
    TVelmGroupMemberStatus row;
    std::memset(static_cast<void*>(&row), 0, sizeof row);
    row.member_id = std::uint32_t(master->member_id);
    row.name = const_cast<char*>("Head office");
    row.addr.version = 4;
    row.addr.ip4 = 0x7F00AD02u;  // 127.0.173.2
    row.conn_status = VELMN_AUTH_FAILURE;
    row.disconnect_timeout = 10000;
    st.member_status.len = 1;
    st.member_status.val = &row;
    second.sim->system_store().set_record("group_status", xdr_TVelmGroupStatus, &st);
    ASSERT_TRUE(WaitUntil([&] { return w.lbConnecting->text() == failure; }, 5000)) << w.lbConnecting->text().toStdString();
    EXPECT_TRUE(w.JoinTimer.isActive());
    w.bCancel->click();
  }
}

TEST_F(GroupJoin, NoWizardWithoutACompanyName) {
  ASSERT_TRUE(Login(2));
  std::unique_ptr<KDB_Settings::TCompanyAddress> c(KDB_Settings::SettingsModule().Clone_company_addr());
  c->CompanyName.clear();
  const TransactionDescription t = StartTransaction();
  KDB_Settings::SettingsModule().QueueForUpdate(t, {c.get()});
  CommitTransaction();
  ASSERT_TRUE(WaitUntil([] { return KDB_Settings::SettingsModule().company_addr()->CompanyName.isEmpty(); }));
  EXPECT_EQ(TryAndJoinAGroup(nullptr), 0);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Before configuring Velmnetwork you must specify your company name in \"System Settings\" window"));
}

}  // namespace
