// The expansion units window against velmsim: adding, naming and placing units, the conflicts that
// keep "&Apply" off (blank, duplicate, out-of-range ids), storing, the per-unit tabs of stored
// units, and the read-only window.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "core/Login.h"
#include "forms/cluster/GroupVelmWren.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/StringList.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

using namespace KDB_VelmSlaves;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Wren-Test-Pw1";

class ExpansionUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((174u << 8) | 4u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    Sim_Login_Store& login = system->sim->login();
    ASSERT_TRUE(login.set_profile(3, "Viewers", std::string(80, '2')));
    ASSERT_TRUE(login.add_admin("viewer", kPassword, 3));
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.4"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  void Set(TfrmGroupVelmWren& w, TVelmSlave* s, int tag, const QVariant& v) {
    w.pvgGroup->Mediator()->SetCellValue(w.pvgGroup, tag, s, v);
  }
  QString FirstLocation() {
    qtvcl::StringList names;
    KDB_CallRouting::GlobalLocations()->GetLocationNames(names);
    return names.Count() ? names.Strings(0) : QString();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(ExpansionUnits, UnitsAreAddedCheckedAndStored) {
  const QString location = FirstLocation();
  ASSERT_FALSE(location.isEmpty());
  TfrmGroupVelmWren w;
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("VelmWren Configuration"));
  ASSERT_EQ(GlobalVelmMaster()->slaves()->Count(), 0);
  EXPECT_FALSE(w.pcVelmWrenSlaves->isTabVisible(1));

  w.aAddVelmWren->trigger();
  ASSERT_EQ(w.pvgGroup->DataRowCount(), 1);
  TVelmSlave* east = w.Master().slaves()->GetItem(0);
  EXPECT_EQ(east->slave_id, 1);
  EXPECT_FALSE(w.btnApply->isEnabled());  // blank name, no location
  w.ShowConflicts(east);
  EXPECT_TRUE(w.lbConflicts->isVisibleTo(&w));
  EXPECT_FALSE(w.pcVelmWrenSlaves->isTabVisible(1));  // still nothing stored
  Set(w, east, 1, QStringLiteral("East"));
  Set(w, east, 2, location);
  EXPECT_EQ(east->location_id, KDB_CallRouting::GlobalLocations()->GetLocationByName(location)->location_id);
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));

  // A duplicate name names both units and keeps "&Apply" off.
  w.aAddVelmWren->trigger();
  TVelmSlave* second = w.Master().slaves()->GetItem(1);
  Set(w, second, 2, location);
  Set(w, second, 1, QStringLiteral("East"));
  bool named = false;
  for (int i = 0; i < w.lbConflicts->count(); ++i)
    named |= w.lbConflicts->item(i)->text() == QStringLiteral("The same Velm name \"East\" is used for Velm slaves #2 and #1.");
  EXPECT_TRUE(named);
  EXPECT_FALSE(w.btnApply->isEnabled());
  Set(w, second, 1, QStringLiteral("West"));
  EXPECT_TRUE(w.btnApply->isEnabled());
  // An id outside the units' range is refused, not stored.
  second->slave_id = 33;
  w.UpdateControls();
  EXPECT_FALSE(w.btnApply->isEnabled());
  second->slave_id = 2;
  w.UpdateControls();

  w.btnApply->click();
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->slaves()->Count() == 2; }));
  w.UpdateControls();
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(w.pcVelmWrenSlaves->isTabVisible(1));
  w.pcVelmWrenSlaves->setCurrentIndex(2);
  EXPECT_EQ(w.lbSelector[1]->count(), 2);
  EXPECT_EQ(w.lblNotConnected[1]->text(), QStringLiteral("Cannot communicate with the system East."));
  w.lbSelector[1]->setCurrentRow(1);
  EXPECT_EQ(w.lblNotConnected[1]->text(), QStringLiteral("Cannot communicate with the system West."));

  // Removing a unit is a change of the copy until it is stored.
  w.pcVelmWrenSlaves->setCurrentIndex(0);
  w.pvgGroup->SetDataRow(1);
  ASSERT_TRUE(w.aDelete->isEnabled());
  w.aDelete->trigger();
  EXPECT_EQ(w.Master().slaves()->Count(), 1);
  EXPECT_EQ(GlobalVelmMaster()->slaves()->Count(), 2);
  w.btnCloseCancel->click();  // "Discard Changes?" answers Yes in the test mode: reloaded
  EXPECT_EQ(w.Master().slaves()->Count(), 2);
}

TEST_F(ExpansionUnits, WithoutTheRightTheWindowIsReadOnly) {
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.4"), QStringLiteral("viewer"), QLatin1String(kPassword)));
  TfrmGroupVelmWren w;
  EXPECT_TRUE(w.ReadOnly());
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  EXPECT_FALSE(w.pcVelmWrenSlaves->widget(0)->isEnabled());
  EXPECT_FALSE(w.aPasswd->isEnabled());
  const int before = w.Master().slaves()->Count();
  w.aAddVelmWren->trigger();
  EXPECT_EQ(w.Master().slaves()->Count(), before);
}

}  // namespace
