// The expansion units window against velmsim: adding, naming and placing units, the conflicts that
// keep "&Apply" off (blank, duplicate, out-of-range ids), storing, the per-unit tabs of stored
// units, and the read-only window; assigning devices to the units; the units' links as the system
// reports them, their hardware monitors, and the local-settings and clock tabs of a connected unit.
#include "core/ServerRecords.h"
#define DB_ID VelmGen_DB_ID
#define t_ip_address VelmGen_t_ip_address
#define t_ethernet_address VelmGen_t_ethernet_address
#include "IPC_LogServer.h"
#include "uilib/system/SystemExports.h"
#undef DB_ID
#undef t_ip_address
#undef t_ethernet_address

#include <gtest/gtest.h>

#include <QAction>
#include <cstring>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QApplication>
#include <QSpinBox>
#include <QTest>
#include <algorithm>

#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"
#include "forms/cluster/GroupVelmWren.h"
#include "forms/cluster/VelmWrenDevAssign.h"
#include "forms/cluster/ClusterWrappers.h"
#include "forms/settings/CountriesUtils.h"
#include "forms/settings/SystemClock.h"
#include "forms/trunks/CircuitStatus.h"
#include "core/PollManagement.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_SysMgmt.h"
#include <QDateEdit>
#include <QMessageBox>
#include <QTimeEdit>
#include "core/SystemController.h"
#include "utc/UTCWrapper.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceTypeFeatures.h"
#include "core/ResidentDevices.h"
#include "sim/Sim_Slaves.h"
#include "ServedAfterLogout.h"
#include "grid/VedavoGrid.h"
#include "common/DrawTools.h"
#include "grid/SmallDialogs.h"
#include "../../../support/GridInput.h"
#include "../../../support/PopUpMenu.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/StringList.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "HelpProbe.h"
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
  {
    // Without units the assignment window is empty and disabled.
    TfrmVelmWrenDevAssign a;
    EXPECT_EQ(a.lbVelmSlaves->count(), 0);
    EXPECT_FALSE(a.psDevices->isEnabled());
  }

  {
    // Two blank units: the list below the grid holds the current unit's conflicts only.
    TfrmGroupVelmWren two;
    two.aAddVelmWren->trigger();
    two.aAddVelmWren->trigger();
    ASSERT_EQ(two.CurrentSlave(), two.Master().slaves()->GetItem(1));
    ASSERT_EQ(two.lbConflicts->count(), 2);
    for (int i = 0; i < two.lbConflicts->count(); ++i)
      EXPECT_TRUE(two.lbConflicts->item(i)->text().contains(QStringLiteral("#2 "))) << two.lbConflicts->item(i)->text().toStdString();
  }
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

  w.btnApply->click();
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->slaves()->Count() == 2; }));
  w.UpdateControls();
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(w.pcVelmWrenSlaves->isTabVisible(1));
  w.pcVelmWrenSlaves->setCurrentIndex(2);
  EXPECT_EQ(w.lbSelector[1]->count(), 2);
  EXPECT_EQ(w.lblNotConnected[1]->text(), QStringLiteral("Cannot communicate with the system East."));
  EXPECT_FALSE(w.lbSelector[1]->item(0)->icon().isNull());  // the connection-lost glyph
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

// A new unit as the administrator makes it: added from the grid's menu, its name typed, its
// location chosen from the drop-down, its time-out typed into the spin, stored with "&Apply";
// then the slaves' password changed, which asks for the current one.
TEST_F(ExpansionUnits, ANewUnitIsNamedAndLocatedInTheGrid) {
  qtvcl::StringList locations;
  KDB_CallRouting::GlobalLocations()->GetLocationNames(locations);
  ASSERT_GT(locations.Count(), 0);
  TfrmGroupVelmWren w;
  w.resize(820, 420);
  w.show();
  VelmGrid::TVedavoGrid* g = w.pvgGroup;
  grid_input::Focus(g);
  ASSERT_TRUE(w.aAddVelmWren->isEnabled());
  const int before = w.Master().slaves()->Count();  // what the program knows of the system
  w.aAddVelmWren->trigger();
  ASSERT_EQ(g->DataRowCount(), before + 1);
  TVelmSlave* unit = w.Master().slaves()->GetItem(before);
  // The grid has the focus on the new row's name.
  EXPECT_TRUE(g->hasFocus());
  EXPECT_EQ(g->CurrentRowData(), unit);
  EXPECT_EQ(g->CurrentColumn()->Tag(), 1);
  EXPECT_TRUE(w.lbConflicts->isVisibleTo(&w));
  EXPECT_FALSE(w.btnApply->isEnabled());

  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  QTest::keyClicks(QApplication::focusWidget(), "North");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(unit->name, QStringLiteral("North"));

  grid_input::Click(g, 2, unit);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), locations.Count());  // filled with every location
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(unit->location_id, KDB_CallRouting::GlobalLocations()->GetLocationByName(locations.Strings(0))->location_id);

  grid_input::Click(g, 3, unit);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* spin = qobject_cast<QSpinBox*>(QApplication::focusWidget());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 10);
  EXPECT_EQ(spin->maximum(), 120);
  spin->selectAll();
  QTest::keyClicks(spin, "45");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(unit->disconnect_timeout, 45);

  EXPECT_FALSE(w.lbConflicts->isVisibleTo(&w));
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  const int id = unit->slave_id;
  ASSERT_TRUE(WaitUntil([id] { return GlobalVelmMaster()->SlaveById(id) != nullptr; }));
  const TVelmSlave* stored = GlobalVelmMaster()->SlaveById(id);
  EXPECT_EQ(stored->name, QStringLiteral("North"));
  EXPECT_EQ(stored->location_id, unit->location_id);
  EXPECT_EQ(stored->disconnect_timeout, 45);

  // The password: a wrong current one is refused with the dialog kept open.
  const QString current = w.Master().password;
  qtvcl::DialogRunner::ClearScript();
  bool stayedOpen = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<VelmGrid::TdlgUserPassword*>(d);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Change Password of VelmWren Slave"));
    EXPECT_EQ(dlg->meNewPassword()->maxLength(), 32);
    QTest::keyClicks(dlg->meOldPassword(), "not-it");
    QTest::keyClicks(dlg->meNewPassword(), "Unit-Pw-7");
    QTest::keyClicks(dlg->meConfirmPassword(), "Unit-Pw-7");
    QTest::mouseClick(dlg->btnOk(), Qt::LeftButton);
    stayedOpen = dlg->isVisible();
    dlg->meOldPassword()->clear();
    QTest::keyClicks(dlg->meOldPassword(), current);
    QTest::mouseClick(dlg->btnOk(), Qt::LeftButton);
    return dlg->result();
  });
  QTest::mouseClick(w.btnPassword, Qt::LeftButton);
  EXPECT_TRUE(stayedOpen);
  const QStringList asked = qtvcl::DialogRunner::Asked();
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const QString& a) { return a.endsWith(QStringLiteral(": The current password is invalid")); }))
      << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.Master().password, QStringLiteral("Unit-Pw-7"));
  EXPECT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->password == QStringLiteral("Unit-Pw-7"); }));
  qtvcl::DialogRunner::ClearScript();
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

// Changed locations end the cell being typed, keeping what was typed; a reconnection reloads the
// stored units, dropping the unsaved one.
TEST_F(ExpansionUnits, ChangedLocationsEndTheEditAndAReconnectionReloads) {
  TfrmGroupVelmWren w;
  w.resize(820, 420);
  w.show();
  VelmGrid::TVedavoGrid* g = w.pvgGroup;
  grid_input::Focus(g);
  const int before = w.Master().slaves()->Count();
  w.aAddVelmWren->trigger();
  TVelmSlave* unit = w.Master().slaves()->GetItem(before);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  QTest::keyClicks(QApplication::focusWidget(), "East");
  qtvcl::MessageBus::Send(&w, VELM_LOCATIONS_CHANGED);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(unit->name, QStringLiteral("East"));
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_EQ(w.Master().slaves()->Count(), before);
  EXPECT_EQ(g->DataRowCount(), before);
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
}

// A full list: "Add VelmWren" from the grid's pop-up shows the overflow message and adds nothing.
TEST_F(ExpansionUnits, AFullListRefusesAnotherUnitWithItsMessage) {
  TfrmGroupVelmWren w;
  w.resize(820, 420);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgGroup;
  const int full = w.Master().slaves()->MaxSize();
  ASSERT_GT(full, 0);
  while (w.Master().slaves()->Count() < full) {
    const int before = w.Master().slaves()->Count();
    w.aAddVelmWren->trigger();
    ASSERT_EQ(w.Master().slaves()->Count(), before + 1);
  }
  const qsizetype shown = SuppressedMessages().size();
  EXPECT_EQ(PopUpAndPick(g->viewport(), QPoint(20, 20), QStringLiteral("Add VelmWren")),
            QStringList({QStringLiteral("Add VelmWren"), QStringLiteral("Delete")}));
  EXPECT_EQ(SuppressedMessages().mid(shown),
            QStringList{QStringLiteral("One system cannot have more than %1 VelmWren slaves.").arg(full)});
  EXPECT_EQ(w.Master().slaves()->Count(), full);
  EXPECT_EQ(g->DataRowCount(), full);
}

// The window comes back where and as large as it was left; its Help button asks the main window
// for help.
TEST_F(ExpansionUnits, TheWindowKeepsItsPlacementAndAsksForHelp) {
  const QSize size(760, 430);
  {
    TfrmGroupVelmWren w;
    w.show();
    w.resize(size);
    QApplication::processEvents();
  }
  HelpProbe main;
  TfrmGroupVelmWren w;
  EXPECT_EQ(w.size(), size);
  w.show();
  auto* help = w.findChild<QPushButton*>(QStringLiteral("btnHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), QStringLiteral("Help"));
  QTest::mouseClick(help, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return main.requested.size() == 1; }));
}

// ---- devices assigned to units -----------------------------------------------------------------

TEST(DeviceBuckets, SizesAndProbing) {
  struct Case {
    int listSize, buckets;
  };
  for (const Case& c : {Case{1024, 1229}, Case{32, 38}, Case{1, 1}, Case{0, 1}}) EXPECT_EQ(TIntegerBucketList(c.listSize).BucketCount(), c.buckets);
  TIntegerBucketList l(32);  // 38 buckets
  int a = 0, b = 0, c = 0;
  l.Add(5, &a);
  l.Add(43, &b);  // 43 mod 38 = 5, taken: 5 + 1
  l.Add(6, &c);   // its own bucket taken by 43: 6 + 1
  EXPECT_EQ(l.BucketFor(5), 5);
  EXPECT_EQ(l.BucketFor(43), 6);
  EXPECT_EQ(l.BucketFor(6), 7);
  l.Add(43, &a);
  ASSERT_EQ(l.BucketOf(43).size(), 2u);
  EXPECT_EQ(l.BucketOf(43)[1].second, &a);
  EXPECT_TRUE(l.BucketOf(44).empty());
  // Every key finds a bucket even when there are more keys than buckets.
  TIntegerBucketList full(1);
  for (int k = 0; k < 40; ++k) full.Add(k * 16, &a);
  for (int k = 0; k < 40; ++k) EXPECT_EQ(full.BucketOf(k * 16).size(), 1u) << k;
}

// Devices for the bucket test: analog ones by protocol (no profile).
TResidentDevice* Device(TResidentDeviceList& l, const char* id, int location, bool analog, int unit) {
  auto* d = new TResidentDevice;
  d->SetDeviceId(l.GetUniqFakeId());
  d->SetUniqueId(QLatin1String(id));
  d->SetProtocol(analog ? TEL : SIP);
  d->SetLocationId(DB_ID{0, location});
  d->SetVelmWrenId(unit);
  d->ParentList = &l;
  d->SetInternalObjectState(iosNew);
  l.Add(d);
  return d;
}

TEST(DeviceBuckets, DevicesByLocationAndUnit) {
  auto saved = DeviceTypeIsAnalog();
  DeviceTypeIsAnalog() = [](const QString& t) { return t == QLatin1String("Analog"); };
  TResidentDeviceList l;
  TResidentDevice* here = Device(l, "here", 1, false, -1);
  TResidentDevice* nowhere = Device(l, "nowhere", 0, false, 2);
  Device(l, "elsewhere", 3, false, -1);
  TResidentDevice* fxs = Device(l, "fxs", 1, true, 2);
  Device(l, "fxs-free", 1, true, -1);
  TVelmSlave unit(nullptr);
  unit.slave_id = 2;
  unit.location_id = 1;
  TDevicesBucketList b(1024);
  b.LoadFromList(l);
  b.SetVelmSlave(&unit);
  ASSERT_EQ(b.Count(), 2);  // the unit's location first, then the devices without one
  EXPECT_EQ(b.Items(0), here);
  EXPECT_EQ(b.Items(1), nowhere);
  std::vector<TResidentDevice*> assigned;
  b.GetAssignDevicesForSlave(assigned);
  EXPECT_EQ(assigned, (std::vector<TResidentDevice*>{fxs, nowhere}));
  b.SetVelmSlave(nullptr);
  b.GetAssignDevicesForSlave(assigned);
  EXPECT_TRUE(assigned.empty());
  DeviceTypeIsAnalog() = saved;
}

// Acceptance: devices of the master assigned to its units, stored and read back; removing a unit
// unassigns its devices.
TEST_F(ExpansionUnits, DevicesAreAssignedToUnitsAndStored) {
  InstallCentralLists();
  InitGlobalClasses();
  struct Free {
    ~Free() { FreeGlobalClasses(); }
  } freeLists;
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 2));
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->slaves()->Count() == 2; }));
  // Two phones: one at the units' location, one without a location.
  TCentralLists& g = CentralLists();
  g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  g.ResidentDevices->Velm_GetResidentDeviceList();
  // A device profile for them, then the phones, stored as the devices window stores them.
  TDeviceProfileList profiles;
  g.ResidentDeviceProfiles->Clone(profiles);
  SIPDevice_Profile values;
  std::memset(static_cast<void*>(&values), 0, sizeof values);
  std::strncpy(values.Name, "Lobby phones", sizeof values.Name - 1);
  std::strncpy(values.Device_Type, "Desk", sizeof values.Device_Type - 1);
  auto* p = new TDeviceProfile(values);
  p->SetProfileId(profiles.GetUniqFakeId());
  p->SetInternalObjectState(iosNew);
  profiles.Add(p);
  TResidentDeviceList work;
  work.Profiles = &profiles;
  g.ResidentDevices->Clone(work);
  Device(work, "lobby", 1, false, -1)->SetProfileId(p->GetObjectId());
  Device(work, "hall", 0, false, -1)->SetProfileId(p->GetObjectId());
  StartTransaction();
  g.ResidentDeviceProfiles->MergeWithClone(profiles, work);
  g.ResidentDevices->MergeWithClone(work, nullptr);
  CommitTransaction();

  TfrmVelmWrenDevAssign w;
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("VelmWren Assignment"));
  ASSERT_EQ(w.lbVelmSlaves->count(), 2);
  EXPECT_TRUE(w.lbVelmSlaves->item(0)->text().startsWith(w.MasterConf().slaves()->GetItem(0)->name + QStringLiteral(" - ")))
      << w.lbVelmSlaves->item(0)->text().toStdString();
  ASSERT_EQ(w.pvgDevices->DataRowCount(), 2);
  auto* m = w.pvgDevices->Mediator();
  auto* lobby = static_cast<TResidentDevice*>(w.pvgDevices->GetRowData(0));
  EXPECT_EQ(lobby->UniqueId(), QStringLiteral("lobby"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  // "Assign" ticked with a click: the device goes to the chosen unit.
  w.resize(760, 420);
  grid_input::Click(w.pvgDevices, 1, lobby);
  EXPECT_EQ(lobby->VelmWrenId(), 1);
  EXPECT_TRUE(m->GetCellValue(w.pvgDevices, 1, lobby, VelmGrid::TGetCellValuePurpose::gvForDisplay).toBool());
  EXPECT_EQ(m->GetCellValue(w.pvgDevices, 3, lobby, VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(),
            GlobalVelmMaster()->SlaveNameWithLocation(1));
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnClose->text(), QStringLiteral("&Cancel"));

  // The survivability list of unit 1 holds its device; "Enabled" ticked with a click.
  w.psDevices->setCurrentIndex(1);
  ASSERT_EQ(w.pvgSurvivability->DataRowCount(), 1);
  ASSERT_FALSE(lobby->Record().VelmWren_Survivability);
  grid_input::Click(w.pvgSurvivability, 1, lobby);
  EXPECT_TRUE(lobby->Record().VelmWren_Survivability);

  // For unit 2 (a click on it in the selector) the device is another unit's: shaded, a click on
  // "Assign" changes nothing; the other device stays on the grid's own colour.
  w.psDevices->setCurrentIndex(0);
  QTest::mouseClick(w.lbVelmSlaves->viewport(), Qt::LeftButton, {},
                    w.lbVelmSlaves->visualItemRect(w.lbVelmSlaves->item(1)).center());
  ASSERT_EQ(w.DevBucketList().VelmSlave(), w.MasterConf().slaves()->GetItem(1));
  EXPECT_EQ(w.pvgSurvivability->DataRowCount(), 0);
  {
    TResidentDevice* none = nullptr;  // the device of no unit
    for (int r = 0; r < w.pvgDevices->DataRowCount(); ++r)
      if (static_cast<TResidentDevice*>(w.pvgDevices->GetRowData(r)) != lobby)
        none = static_cast<TResidentDevice*>(w.pvgDevices->GetRowData(r));
    ASSERT_NE(none, nullptr);
    ASSERT_EQ(none->UniqueId(), QStringLiteral("hall"));
    grid_input::Click(w.pvgDevices, 2, none);  // the current cell away from the lobby's row
    const QImage shot = w.pvgDevices->viewport()->grab().toImage();
    // The background of a "Velm name" cell, just inside its top edge.
    const auto fill = [&](TResidentDevice* d) {
      const QPoint c = grid_input::CellCenter(w.pvgDevices, 3, d);
      return shot.pixelColor(c.x(), c.y() - w.pvgDevices->DefaultRowHeight() / 2 + 3).rgb();
    };
    const QRgb shaded = ShadeColor(QColor::fromRgb(VelmGrid::clWindow), 25).rgb();
    EXPECT_EQ(fill(lobby), shaded);
    EXPECT_NE(fill(none), shaded);
  }
  grid_input::Click(w.pvgDevices, 1, lobby);
  EXPECT_EQ(lobby->VelmWrenId(), 1);
  EXPECT_FALSE(w.pvgDevices->EditorMode());

  // A refused merge is shown; the window keeps its edits and "Apply".
  {
    ASSERT_TRUE(w.btnApply->isEnabled());
    ASSERT_TRUE(system->sim->configure("dm_fail", "-5"));
    const qsizetype shown = SuppressedMessages().size();
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    ASSERT_TRUE(system->sim->configure("dm_fail", "0"));
    EXPECT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_TRUE(w.Changed());
    EXPECT_TRUE(w.btnApply->isEnabled());
    EXPECT_EQ(w.btnClose->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(lobby->VelmWrenId(), 1);
  }

  // The test wrapper finds a device and reads its unit.
  RegisterClusterWrappers();
  {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
    ASSERT_NE(wr, nullptr);
    TUTCRequest r;
    r.command = utc_command;
    r.name = "Assignment";
    wr->SetParams(&r);
    EXPECT_EQ(wr->UTCCommand(), 0);
    r.command = utc_table_find;
    r.p2 = "DeviceID";
    r.p3 = "lobby";
    EXPECT_TRUE(wr->UTCTableFind());
    r.p2 = "VelmName";
    EXPECT_EQ(wr->UTCTableGet(), GlobalVelmMaster()->SlaveNameWithLocation(1));
    r.command = utc_command;
    r.name = "Apply";
    EXPECT_EQ(wr->UTCCommand(), 0);
  }
  EXPECT_FALSE(w.Changed());
  TResidentDeviceList server;
  server.Profiles = g.ResidentDeviceProfiles;
  server.Velm_GetResidentDeviceList();
  const int i = server.GetDeviceIndexByUniqueId(QStringLiteral("lobby"));
  ASSERT_GE(i, 0);
  EXPECT_EQ(server.Devices(i)->VelmWrenId(), 1);
  EXPECT_TRUE(server.Devices(i)->Record().VelmWren_Survivability);
  const int j = server.GetDeviceIndexByUniqueId(QStringLiteral("hall"));
  ASSERT_GE(j, 0);
  EXPECT_EQ(server.Devices(j)->VelmWrenId(), -1);

  // The units change on the system while an assignment is pending: told once, the edit dropped;
  // without pending edits the window reloads silently.
  TResidentDevice* hall = nullptr;
  for (int r = 0; r < w.pvgDevices->DataRowCount(); ++r)
    if (static_cast<TResidentDevice*>(w.pvgDevices->GetRowData(r))->UniqueId() == QStringLiteral("hall"))
      hall = static_cast<TResidentDevice*>(w.pvgDevices->GetRowData(r));
  ASSERT_NE(hall, nullptr);
  grid_input::Click(w.pvgDevices, 1, hall);
  ASSERT_TRUE(w.Changed());
  const qsizetype shown = SuppressedMessages().size();
  qtvcl::MessageBus::Send(&w, VELM_VELMWRENSLAVES_CHANGE);
  EXPECT_EQ(SuppressedMessages().mid(shown),
            QStringList{QStringLiteral("VelmWren Assignment form: The VelmWren slaves configuration has been update.\r\nThe "
                                       "changes you made will be lost.")});
  EXPECT_FALSE(w.Changed());
  qtvcl::MessageBus::Send(&w, VELM_VELMWRENSLAVES_CHANGE);
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  w.close();

  // Removing unit 1 in the units window unassigns its device with the next "&Apply".
  TfrmGroupVelmWren units;
  const int row = units.pvgGroup->FindDataRow(units.Master().slaves()->GetItem(0));
  ASSERT_GE(row, 0);
  units.pvgGroup->SetDataRow(row);
  ASSERT_EQ(units.CurrentSlave()->slave_id, 1);
  units.aDelete->trigger();
  EXPECT_TRUE(units.ResDevChange());
  ASSERT_TRUE(units.btnApply->isEnabled());
  units.btnApply->click();
  EXPECT_FALSE(units.ResDevChange());
  TResidentDeviceList after;
  after.Profiles = g.ResidentDeviceProfiles;
  after.Velm_GetResidentDeviceList();
  const int k = after.GetDeviceIndexByUniqueId(QStringLiteral("lobby"));
  ASSERT_GE(k, 0);
  EXPECT_EQ(after.Devices(k)->VelmWrenId(), -1);
}

TEST_F(ExpansionUnits, AssignmentWithoutTheRightEditsNothing) {
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 1));
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->slaves()->Count() == 1; }));
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.4"), QStringLiteral("viewer"), QLatin1String(kPassword)));
  TfrmVelmWrenDevAssign w;
  EXPECT_TRUE(w.ReadOnly());
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  EXPECT_FALSE(w.psDevices->widget(0)->isEnabled());
}

// What the Support tab does with the node's log settings, in place of the log-settings frame.
class StandInLogSettings : public TUnitLogSettingsFrame {
public:
  using TUnitLogSettingsFrame::TUnitLogSettingsFrame;
  void SetVelmNode_id(int node) override { Node = node; }
  void SaveLogSettings() override {
    Saved << Node;
    Changed = false;
  }
  void DisableAll() override {
    Changed = true;
    if (OnChanged) OnChanged();
  }
  bool SettingsChanged() const override { return Changed; }
  int Node = -1;
  bool Changed = false;
  QList<int> Saved;
};

// The units on a system of their own (127.0.0.173): the system offers no live link states, so
// every unit reads as not connected whatever its link, the windows that refresh the statuses
// keep the connection, and the system still reports the hardware of the units it reaches.
TEST(ExpansionUnitLinks, StatusesHardwareAndUnitTools) {
  InstallLibrarySystemControllerCalls();
  Velmsim_Options o;
  o.address = loopback(173u);
  o.admin_password = kPassword;
  o.system_type = 1;
  auto system = std::make_unique<Sim_Fixture>(o);
  struct Logout {
    ~Logout() { disconnect_from_velm(); }
  } logout;
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.173"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 3));
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmMaster()->slaves()->Count() == 3; }));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 1));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 3, 5));
  EXPECT_FALSE(sim_set_expansion_unit_link(*system->sim, 33, 0));
  EXPECT_FALSE(sim_set_expansion_unit_link(*system->sim, 1, 6));
  const std::int32_t role = VelmG_GetRole();
  ASSERT_NE(role, -1);

  // The model: a unit is connected while the system reaches it (its hardware is reported); a
  // unit whose link is down or whose login was refused is not.
  TVelmMaster* m = GlobalVelmMaster();
  ASSERT_TRUE(m->UpdateStatuses());
  const struct {
    int id;
    bool alive;
    const char* text;
  } want[] = {{1, true, "Connection OK"}, {2, false, "No connection"}, {3, false, "No connection"}};
  for (const auto& u : want) {
    EXPECT_EQ(m->SlaveById(u.id)->IsAlive(), u.alive) << u.id;
    EXPECT_EQ(m->SlaveById(u.id)->ConnStatusStr(), QLatin1String(u.text)) << u.id;
  }
  EXPECT_EQ(VelmG_GetRole(), role) << "the status refresh dropped the connection";

  // The hardware monitors: the system's node and the unit it reaches, under its name.
  IPC_LogServer::HardwareMonitorsArrayRecord hw;
  IPC_LogServer::HardwareMonitorsArrayRecord_Construct(&hw);
  SL_GetHwMonitorsForClusterNodes(&hw);
  EXPECT_EQ(std::uint32_t(hw.nodeRecords.len), 1u);
  ASSERT_EQ(std::uint32_t(hw.slaveRecords.len), 1u);
  EXPECT_EQ(int(hw.slaveRecords.val[0].nodeOrSlaveId), 1);
  EXPECT_STREQ(hw.slaveRecords.val[0].nodeName, "Branch 1");
  EXPECT_EQ(int(hw.slaveRecords.val[0].fansCount), 2);
  IPC_LogServer::HardwareMonitorsArrayRecord_Free(&hw);
  // A unit whose link comes up reports too.
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 0));
  IPC_LogServer::HardwareMonitorsArrayRecord_Construct(&hw);
  SL_GetHwMonitorsForClusterNodes(&hw);
  EXPECT_EQ(std::uint32_t(hw.slaveRecords.len), 2u);
  IPC_LogServer::HardwareMonitorsArrayRecord_Free(&hw);
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 1));

  StandInLogSettings* logs = nullptr;
  UnitLogSettingsFactory() = [&](QWidget* parent) { return logs = new StandInLogSettings(parent); };
  struct NoFactory {
    ~NoFactory() { UnitLogSettingsFactory() = nullptr; }
  } noFactory;
  TfrmGroupVelmWren w;
  auto status = [&w](int row) {
    return w.pvgGroup->Mediator()
        ->GetCellValue(w.pvgGroup, 4, w.Master().slaves()->GetItem(row), VelmGrid::TGetCellValuePurpose::gvForDisplay)
        .toString();
  };
  EXPECT_EQ(status(0), QStringLiteral("Connection OK"));
  EXPECT_EQ(status(1), QStringLiteral("No connection"));
  // The monitor tick follows the links: unit 2 comes up, unit 1 goes down, and back.
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 0));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 1, 1));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(status(0), QStringLiteral("No connection"));
  EXPECT_EQ(status(1), QStringLiteral("Connection OK"));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 1));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 1, 0));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(status(0), QStringLiteral("Connection OK"));
  EXPECT_EQ(status(1), QStringLiteral("No connection"));
  EXPECT_EQ(VelmG_GetRole(), role) << "the window's status refresh dropped the connection";
  // On a unit tab the selector's connection-lost glyphs follow the links at the tick as well.
  w.pcVelmWrenSlaves->setCurrentIndex(1);
  ASSERT_EQ(w.lbSelector[0]->count(), 3);
  EXPECT_TRUE(w.lbSelector[0]->item(0)->icon().isNull());
  EXPECT_FALSE(w.lbSelector[0]->item(1)->icon().isNull());
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 0));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_TRUE(w.lbSelector[0]->item(1)->icon().isNull());
  ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 1));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_FALSE(w.lbSelector[0]->item(1)->icon().isNull());
  w.pcVelmWrenSlaves->setCurrentIndex(0);

  // Local settings of the connected unit: the country's tones set both codes in the copy.
  w.pcVelmWrenSlaves->setCurrentIndex(1);
  ASSERT_EQ(w.lbSelector[0]->count(), 3);
  EXPECT_TRUE(w.lbSelector[0]->item(0)->icon().isNull());  // connected: the name alone
  EXPECT_TRUE(w.pnTool[0]->isVisibleTo(&w));
  EXPECT_FALSE(w.lblNotConnected[0]->isVisibleTo(&w));
  EXPECT_EQ(w.edCountryCode->text(), QStringLiteral("1"));
  EXPECT_EQ(w.cbCallTones->currentIndex(), IndexOfCode(1));
  const int germany = IndexOfCountry(QStringLiteral("Germany"));
  ASSERT_GE(germany, 0);
  w.cbCallTones->setCurrentIndex(germany);
  w.cbCallTonesCloseUp(germany);
  TVelmSlave* first = w.Master().SlaveById(1);
  EXPECT_EQ(w.edCountryCode->text(), QString::number(KnownCountries[std::size_t(germany)].Code));
  EXPECT_EQ(int(first->local->CountryCode), int(KnownCountries[std::size_t(germany)].Code));
  EXPECT_EQ(int(first->local->UserCountryCode), int(KnownCountries[std::size_t(germany)].Code));
  w.edCountryCode->setText(QStringLiteral("no number"));
  EXPECT_EQ(first->local->UserCountryCode, 1);
  w.edCountryCode->setText(QStringLiteral("44"));
  EXPECT_EQ(first->local->UserCountryCode, 44);
  ASSERT_TRUE(w.btnApply->isEnabled());
  w.btnApplyClick();
  ASSERT_TRUE(WaitUntil([&] { return GlobalVelmMaster()->SlaveById(1)->local->UserCountryCode == 44; }));
  EXPECT_EQ(GlobalVelmMaster()->SlaveById(1)->local->CountryCode, std::int32_t(KnownCountries[std::size_t(germany)].Code));

  // A unit that is not connected: the reason in place of the tool.
  w.lbSelector[0]->setCurrentRow(1);
  EXPECT_FALSE(w.pnTool[0]->isVisibleTo(&w));
  EXPECT_EQ(w.lblNotConnected[0]->text(), QStringLiteral("Cannot communicate with the system Branch 2."));

  // A click on the unit already chosen reads it again: its link comes up (the tick alone keeps
  // the reason shown), the click on its item shows its tool; down again, the click shows why.
  {
    w.resize(820, 420);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QListWidget* units = w.lbSelector[0];
    const auto clickUnit = [units](int row) {
      QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, units->visualItemRect(units->item(row)).center());
    };
    ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 0));
    qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
    ASSERT_EQ(units->currentRow(), 1);
    EXPECT_FALSE(w.pnTool[0]->isVisibleTo(&w));
    clickUnit(1);
    EXPECT_TRUE(w.pnTool[0]->isVisibleTo(&w));
    EXPECT_FALSE(w.lblNotConnected[0]->isVisibleTo(&w));
    ASSERT_TRUE(sim_set_expansion_unit_link(*system->sim, 2, 1));
    qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
    EXPECT_TRUE(w.pnTool[0]->isVisibleTo(&w));
    clickUnit(1);
    EXPECT_FALSE(w.pnTool[0]->isVisibleTo(&w));
    EXPECT_EQ(w.lblNotConnected[0]->text(), QStringLiteral("Cannot communicate with the system Branch 2."));
    // A click on another unit chooses it (once).
    clickUnit(0);
    EXPECT_EQ(units->currentRow(), 0);
    EXPECT_TRUE(w.pnTool[0]->isVisibleTo(&w));
    clickUnit(1);
    EXPECT_FALSE(w.pnTool[0]->isVisibleTo(&w));
  }

  // Another administrator's local settings reach the copy; a name edited here stays.
  w.pvgGroup->Mediator()->SetCellValue(w.pvgGroup, 1, w.Master().SlaveById(3), QStringLiteral("Renamed"));
  {
    std::unique_ptr<TVelmMaster> other(VelmSlavesModule().Clone_master());
    other->SlaveById(1)->local->CountryCode = 61;
    other->SlaveById(1)->local->UserCountryCode = 61;
    const TransactionDescription t = StartTransaction();
    VelmSlavesModule().QueueForUpdate(t, {other.get()});
    CommitTransaction();
  }
  ASSERT_TRUE(WaitUntil([&] { return w.Master().SlaveById(1)->local->UserCountryCode == 61; }));
  EXPECT_EQ(w.Master().SlaveById(1)->local->CountryCode, 61);
  EXPECT_EQ(w.Master().SlaveById(3)->name, QStringLiteral("Renamed"));
  // The change notification carries the stored units' local settings over only when it names the
  // units' configuration.
  {
    auto& stored = GlobalVelmMaster()->SlaveById(1)->local->UserCountryCode;
    stored = 62;
    TExternalChangeDescr locations;
    locations.KDBChanges = 1u << 8;
    qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&locations));
    EXPECT_EQ(w.Master().SlaveById(1)->local->UserCountryCode, 61);
    TExternalChangeDescr units;
    units.KDBChanges = 1u << 11;
    qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&units));
    EXPECT_EQ(w.Master().SlaveById(1)->local->UserCountryCode, 62);
    EXPECT_EQ(w.Master().SlaveById(3)->name, QStringLiteral("Renamed"));
    stored = 61;
  }

  // The clock tab keeps the unit chosen on the other tab; the connected unit's clock is read for
  // its node, and "&Synch to Velm" waits for an edit.
  w.pcVelmWrenSlaves->setCurrentIndex(2);
  EXPECT_EQ(w.lbSelector[1]->currentRow(), 1);
  EXPECT_FALSE(w.pnTool[1]->isVisibleTo(&w));
  w.lbSelector[1]->setCurrentRow(0);
  EXPECT_TRUE(w.pnTool[1]->isVisibleTo(&w));
  EXPECT_EQ(w.frSystemTime->Velmnode_id(), 1);
  // The unit's clock was read: the frame's tick shows it.
  EXPECT_TRUE(WaitUntil([&] { return !w.frSystemTime->lblVelmLocal->text().isEmpty(); }, 5000));
  EXPECT_TRUE(w.btnSynchVelm->isVisibleTo(&w));
  EXPECT_FALSE(w.btnSynchVelm->isEnabled());
  w.frSystemTime->EnterLocalEdit();
  EXPECT_TRUE(w.SynchToVelm());
  EXPECT_TRUE(w.btnSynchVelm->isEnabled());
  // An hour later set on the unit: its clock moves, the system's stays.
  {
    const QDateTime later =
        QDateTime(w.frSystemTime->dtLocalDate->date(), w.frSystemTime->dtLocalTime->time()).addSecs(3600);
    w.frSystemTime->dtLocalDate->setDate(later.date());
    w.frSystemTime->dtLocalTime->setTime(later.time());
  }
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart question, when it is asked
  w.btnSynchVelm->click();
  qtvcl::DialogRunner::ClearScript();
  EXPECT_NEAR(double(system->sim->sysmgmt().clock_offset(1)), 3600.0, 5.0);
  EXPECT_EQ(system->sim->sysmgmt().clock_offset(-1), 0);
  EXPECT_FALSE(w.SynchToVelm());
  EXPECT_FALSE(w.btnSynchVelm->isEnabled());
  w.frSystemTime->EnterLocalEdit();
  w.pcVelmWrenSlaves->setCurrentIndex(0);
  EXPECT_FALSE(w.btnSynchVelm->isVisibleTo(&w));
  EXPECT_FALSE(w.SynchToVelm());

  // A new time zone for the unit: shown at once, sent by "&Synch to Velm" to that unit only and
  // read back from it; a zone the unit does not know is reported and stays pending.
  w.pcVelmWrenSlaves->setCurrentIndex(2);
  w.lbSelector[1]->setCurrentRow(0);
  ASSERT_EQ(w.frSystemTime->Velmnode_id(), 1);
  EXPECT_EQ(w.frSystemTime->lblVelmTimeZone->text(), QStringLiteral("UTC"));
  w.frSystemTime->SetTimeZone(QStringLiteral("UTC"));  // the zone it has: nothing to send
  EXPECT_FALSE(w.frSystemTime->IsTimeZoneChanged());
  EXPECT_FALSE(w.SynchToVelm());
  w.frSystemTime->SetTimeZone(QStringLiteral("Europe/Berlin"));
  EXPECT_TRUE(w.frSystemTime->IsTimeZoneChanged());
  EXPECT_EQ(w.frSystemTime->lblVelmTimeZone->text(), QStringLiteral("Europe/Berlin"));
  EXPECT_TRUE(w.btnSynchVelm->isEnabled());
  const qsizetype boxes = SuppressedMessages().size();
  w.btnSynchVelm->click();
  EXPECT_EQ(system->sim->sysmgmt().time_zone(1), "Europe/Berlin");
  EXPECT_EQ(system->sim->sysmgmt().time_zone(-1), "UTC");
  EXPECT_NEAR(double(system->sim->sysmgmt().clock_offset(1)), 3600.0, 5.0);  // the clock is left alone
  EXPECT_FALSE(w.frSystemTime->IsTimeZoneChanged());
  EXPECT_EQ(SuppressedMessages().size(), boxes);
  w.frSystemTime->InitSystemTimeFrame();  // read again from the unit
  EXPECT_EQ(w.frSystemTime->lblVelmTimeZone->text(), QStringLiteral("Europe/Berlin"));
  EXPECT_EQ(w.frSystemTime->TimeZone(), QStringLiteral("Europe/Berlin"));
  w.frSystemTime->SetTimeZone(QStringLiteral("Mars/Olympus"));
  w.btnSynchVelm->click();
  ASSERT_GT(SuppressedMessages().size(), boxes);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("The time zone Mars/Olympus was not accepted by Branch 1."));
  EXPECT_TRUE(w.frSystemTime->IsTimeZoneChanged());
  EXPECT_EQ(system->sim->sysmgmt().time_zone(1), "Europe/Berlin");
  w.frSystemTime->InitSystemTimeFrame();  // a reload drops what was not taken
  EXPECT_FALSE(w.frSystemTime->IsTimeZoneChanged());
  EXPECT_EQ(w.frSystemTime->lblVelmTimeZone->text(), QStringLiteral("Europe/Berlin"));
  w.pcVelmWrenSlaves->setCurrentIndex(0);

  // The circuit states of the connected unit: the unit model's view over that node's states.
  w.pcVelmWrenSlaves->setCurrentIndex(3);
  w.lbSelector[2]->setCurrentRow(0);
  EXPECT_TRUE(w.pnTool[2]->isVisibleTo(&w));
  ASSERT_NE(w.CircuitView(), nullptr);
  EXPECT_EQ(w.CircuitView()->SystemType(), 2);
  EXPECT_EQ(w.CircStMngr()->VelmNode_id(), 1);
  TCircuitsStateManager::Poll();
  EXPECT_TRUE(WaitUntil([&] {
    TCircuitsStateManager::Poll();
    return std::uint32_t(w.CircStMngr()->PSTNStates().fxsStates.len) == 4u;
  }));
  EXPECT_EQ(int(w.CircStMngr()->PSTNStates().slaveId), 1);
  EXPECT_EQ(std::uint32_t(w.CircStMngr()->PSTNStates().pcmStates.len), 2u);
  w.lbSelector[2]->setCurrentRow(1);  // not connected
  EXPECT_FALSE(w.pnTool[2]->isVisibleTo(&w));
  EXPECT_EQ(w.lblNotConnected[2]->text(), QStringLiteral("Cannot communicate with the system Branch 2."));

  // The support tunnel of the connected unit: opened after the confirmation, closed again; the
  // system's own tunnel is not touched.
  w.pcVelmWrenSlaves->setCurrentIndex(4);
  w.lbSelector[3]->setCurrentRow(0);
  ASSERT_TRUE(w.pnTool[3]->isVisibleTo(&w));
  EXPECT_FALSE(w.btnCustomerTunnel->isChecked());
  Sim_Control& control = system->sim->control();
  // (Test mode answers the confirmation with Yes.)
  w.btnCustomerTunnel->click();
  EXPECT_TRUE(w.btnCustomerTunnel->isChecked());
  EXPECT_EQ(control.number("cs_status:1", 0), 2);
  EXPECT_EQ(control.number("cs_status:-1", 0), 0);
  w.btnCustomerTunnel->click();
  EXPECT_FALSE(w.btnCustomerTunnel->isChecked());
  EXPECT_EQ(control.number("cs_status:1", 2), 0);

  // The unit's log settings: all off, then written for the unit with "&Synch to Velm".
  ASSERT_NE(logs, nullptr);
  EXPECT_EQ(logs->Node, 1);
  EXPECT_TRUE(w.btnDisableAll->isVisibleTo(&w));
  EXPECT_FALSE(w.btnSynchVelm->isEnabled());
  w.btnDisableAll->click();
  EXPECT_TRUE(w.SynchToVelm());
  ASSERT_TRUE(w.btnSynchVelm->isEnabled());
  w.btnSynchVelm->click();
  EXPECT_EQ(logs->Saved, QList<int>{1});
  EXPECT_FALSE(w.SynchToVelm());
  w.pcVelmWrenSlaves->setCurrentIndex(0);
  EXPECT_FALSE(w.btnDisableAll->isVisibleTo(&w));

  // A tick posted while connected and served after the logout asks nothing of the system; every
  // unit then reads as not connected.
  const std::uint64_t asked = system->sim->model().calls(IPC_LogServer::LogServer::call_GetHwMonitorsForClusterNodes);
  qtvcl::MessageBus::Post(&w, VELM_MONITOR_TIMER, 0, 0);
  const QByteArray written = LogOutAndServePosted();
  EXPECT_FALSE(written.contains("Assertion failed")) << written.toStdString();
  EXPECT_EQ(system->sim->model().calls(IPC_LogServer::LogServer::call_GetHwMonitorsForClusterNodes), asked);
  EXPECT_FALSE(w.Master().SlaveById(1)->IsAlive());
}

}  // namespace
