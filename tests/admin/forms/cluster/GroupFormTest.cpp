// The group window against a velmsim master: its members and their states, adding and removing
// members, the group password and storing; a slave sees the group read-only.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "forms/cluster/GroupForm.h"
#include "forms/cluster/ClusterWrappers.h"
#include "utc/UTCWrapper.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"
#include "KDB_VelmGroups.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "GroupForm-Test-Pw1";

TEST(GroupTimes, ClockDifferences) {
  struct Case {
    bool known;
    qint64 seconds;
    const char* text;
  };
  const Case cases[] = {
      {false, 0, "Unknown"},          {true, 0, " 0:00:00"},        {true, 301, "+ 0:05:01"},
      {true, -3725, "- 1:02:05"},     {true, 172800, "+ 0:00:00"},  {true, 172801, "Delirious"},
      {true, -172801, "Delirious"},   {true, 90061, "+ 1:01:01"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeDiffToString(c.known, c.seconds), QLatin1String(c.text)) << c.seconds;
}

std::string StoredGroupPassword(Velmsim& sim) {
  X_VelmGroups_TVelmGroup g;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  sim.config().read(VelmGroups_config_module, inst_VelmGroups_group, &g, xdr_X_VelmGroups_TVelmGroup);
  const char* p = g.val_.password.val_;
  std::string out = p ? p : "";
  XDR_Free(&g, xdr_X_VelmGroups_TVelmGroup);
  return out;
}

class GroupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback((173u << 8) | 5u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.173.5"), QStringLiteral("admin"), QLatin1String(kPassword)));
    ResetGroupRoleCache();
  }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    system.reset();
  }
  // Addresses the member check accepts (loopback ones it refuses): the system's own first.
  void FormGroup(bool master) {
    IpDefaults d;
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.ip = 0x0A010205u;  // 10.1.2.5
    d.nml = 24;
    SetSystemExternalIP(d);
    auto g = TVelmGroupsAll::Create();
    if (master) {
      g->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("Old-Pw"), QStringLiteral("Head office"));
      g->Group->AddMember(2, 2, QStringLiteral("10.1.2.6"), QStringLiteral("Branch"));
      g->Group->last_assigned_id = 2;
    } else {
      g->MakeNewSlave(QStringLiteral("HQ"), QStringLiteral("Old-Pw"), QStringLiteral("Branch"), QStringLiteral("127.0.173.7"));
    }
    g->Save();
    ASSERT_TRUE(WaitUntil([&] { return GlobalVelmGroup().Group->Members()->Count() == 2; }));
    ResetGroupRoleCache();
  }
  QString Cell(TVelmGroupForm& f, int row, int tag) {
    return f.pvgGroup->Mediator()->GetCellValue(f.pvgGroup, tag, f.Group().Group->Members()->GetItem(row),
                                                VelmGrid::TGetCellValuePurpose::gvForDisplay)
        .toString();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(GroupWindow, TheMasterEditsItsGroup) {
  FormGroup(true);
  auto* w = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velmnetwork - HQ"));
  EXPECT_TRUE(w->CanConfigure());
  ASSERT_EQ(w->pvgGroup->DataRowCount(), 2);
  EXPECT_EQ(Cell(*w, 0, 3), QStringLiteral("Self"));
  EXPECT_EQ(Cell(*w, 0, 4), QStringLiteral("Self"));
  EXPECT_EQ(Cell(*w, 1, 3), QStringLiteral("10.1.2.6"));
  EXPECT_EQ(Cell(*w, 1, 4), QStringLiteral("No connection"));  // nothing answers there
  EXPECT_EQ(Cell(*w, 1, 7), QStringLiteral("Unknown"));
  EXPECT_FALSE(w->bApply->isEnabled());
  EXPECT_EQ(w->bClose->text(), QStringLiteral("Close"));

  // A new member is new until stored, and blank fields keep "&Apply" off.
  w->aInsert->trigger();
  ASSERT_EQ(w->pvgGroup->DataRowCount(), 3);
  EXPECT_EQ(Cell(*w, 2, 4), QStringLiteral("New"));
  EXPECT_EQ(w->Group().Group->Members()->GetItem(2)->member_id, 3);
  EXPECT_FALSE(w->bApply->isEnabled());
  EXPECT_EQ(w->bClose->text(), QStringLiteral("Cancel"));
  // Inserting makes the new row current and the only one selected.
  EXPECT_EQ(w->pvgGroup->DataRow(), 2);
  std::vector<VelmGrid::TRowData> selected;
  w->pvgGroup->GetSelectedRowsData(&selected);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], w->Group().Group->Members()->GetItem(2));
  // "Delete" acts on the current member when a selection was left behind by moving the current
  // row (the grid keeps a multi-row selection when the program sets the row): here the stored
  // member stays selected while the new one is current.
  w->pvgGroup->SetSelectionAndCurrentCell(0, 1);
  w->pvgGroup->SetDataRow(2);
  ASSERT_EQ(w->MembersToAct().size(), 1u);
  EXPECT_EQ(w->MembersToAct()[0], w->Group().Group->Members()->GetItem(2));
  ASSERT_TRUE(w->aDelete->isEnabled());
  w->aDelete->trigger();
  EXPECT_EQ(w->pvgGroup->DataRowCount(), 2);
  EXPECT_EQ(w->Group().Group->Members()->GetItem(1)->name, QStringLiteral("Branch"));
  EXPECT_FALSE(w->Group().Group->Members()->GetItem(1)->IsDeleted);
  EXPECT_EQ(VelmGroupsModule().group()->Members()->Count(), 2);  // nothing removed on the system
  // A selection that holds the current row is acted on whole.
  w->aInsert->trigger();
  w->aInsert->trigger();
  ASSERT_EQ(w->pvgGroup->DataRowCount(), 4);
  w->pvgGroup->SetSelectionAndCurrentCell(0, 2);
  w->pvgGroup->SelectDataRow(3, true);
  w->pvgGroup->SetDataRow(3);
  EXPECT_EQ(w->MembersToAct().size(), 2u);
  w->aDelete->trigger();
  EXPECT_EQ(w->pvgGroup->DataRowCount(), 2);
  EXPECT_EQ(VelmGroupsModule().group()->Members()->Count(), 2);

  // The UI-test wrapper finds members and reads their cells.
  RegisterClusterWrappers();
  {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    ASSERT_NE(wr, nullptr);
    TUTCRequest r;
    r.command = utc_table_find;
    r.p2 = "Location";
    r.p3 = "Branch";
    wr->SetParams(&r);
    EXPECT_TRUE(wr->UTCTableFind());
    r.p2 = "Address";
    EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("10.1.2.6"));
    r.name = "Cancel";
    EXPECT_EQ(wr->UTCCommand(), -1);
  }

  // The master row never moves or goes.
  w->pvgGroup->SetDataRow(0);
  EXPECT_FALSE(w->aDelete->isEnabled());
  EXPECT_FALSE(w->aDown->isEnabled());

  // A new group password: stored with "&Apply".
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    d->findChild<QLineEdit*>(QStringLiteral("meNewPassword"))->setText(QStringLiteral("New-Pw-2"));
    d->findChild<QLineEdit*>(QStringLiteral("meConfirmPassword"))->setText(QStringLiteral("New-Pw-2"));
    return int(QDialog::Accepted);
  });
  w->bPassword->click();
  EXPECT_TRUE(w->Changed());
  ASSERT_TRUE(w->bApply->isEnabled());
  w->bApply->click();
  ASSERT_TRUE(WaitUntil([&] { return StoredGroupPassword(*system->sim) == "New-Pw-2"; }));

  // Removing a stored member acts on the system at once; the row goes with the group change.
  ASSERT_TRUE(WaitUntil([&] { return !w->Changed(); }));
  w->pvgGroup->SetDataRow(1);
  ASSERT_TRUE(w->aDelete->isEnabled());
  w->aDelete->trigger();
  ASSERT_TRUE(WaitUntil([&] { return w->pvgGroup->DataRowCount() == 1; }));
  EXPECT_EQ(VelmGroupsModule().group()->Members()->Count(), 1);
  w->close();
}

TEST_F(GroupWindow, ASlaveSeesTheGroupReadOnly) {
  FormGroup(false);
  auto* w = static_cast<TVelmGroupForm*>(OpenVelmGroupsForm(nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->CanConfigure());
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  w->pvgGroup->SetDataRow(1);
  for (QAction* a : {w->aInsert, w->aDelete, w->aUp, w->aDown, w->aPassword, w->aQuickResync, w->aFullResync})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(w->bPassword->isEnabled());
  // The master is not there: the problem shows below the grid.
  w->pvgGroup->SetDataRow(0);
  w->TimerEvent();
  w->close();
}

}  // namespace
