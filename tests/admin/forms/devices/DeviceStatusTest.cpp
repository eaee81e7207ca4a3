// The device status rows against velmsim (127.0.0.176): registrations that tests add, change and
// let expire reach the rows through the session's change journal; the filter and the texts.
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "ScopedZone.h"
#include "core/ServerRecords.h"

#include "core/CentralLists.h"
#include "core/WindowRegistry.h"
#include "forms/devices/DeviceStatus.h"
#include "grid/FrameColumns.h"
#include "forms/devices/DeviceStatusModel.h"
#include "forms/devices/ServClasses.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QApplication>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <QTimeZone>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include "common/VelmDateTimeUtils.h"
#include "common/VelmIni.h"
#include "grid/VelmSortedGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include <QElapsedTimer>
#include <QImage>
#include "sim/Sim_Fixture.h"
#include "FirstOpen.h"
#include "GridInput.h"
#include "OwnClose.h"
#include "../../core/HelpProbe.h"
#include "WaitFor.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreLogin.h"
#include "../../core/CoreTestEnvironment.h"
#include "../../grid/ScreenCompare.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Status-Pw-177";
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

class DeviceStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.176"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  Sim_Fixture system{sim_options(0, 176, kPassword)};
};

Sim_DataManager::Registration reg(const char* uid, std::uint32_t ip, const char* agent) {
  Sim_DataManager::Registration r;
  r.unique_id = uid;
  r.ip = ip;
  r.port = 5060;
  r.user_agent = agent;
  r.uri = std::string("sip:") + uid + "@10.0.0.1";
  r.expires = 2000000000;
  r.duration = 3600;
  return r;
}

TEST_F(DeviceStatus, RegistrationsAddedChangedAndExpiredReachTheRows) {
  const std::int32_t profile = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                           device_profile_row("P"));
  other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("201", profile));
  dm().set_registration(reg("201", 0x0A000065, "TarnM Birch 65.1"));

  TDeviceStatusModel model;
  model.Load(ReadDisplayDevices());
  ASSERT_EQ(model.RowCount(), 1);
  EXPECT_EQ(model.Text(0, col_DevId), QStringLiteral("201"));
  EXPECT_EQ(model.Text(0, col_IP), QStringLiteral("10.0.0.101"));
  EXPECT_EQ(model.Text(0, col_RegDuration), QStringLiteral("3600 s"));
  {
    // Registration times in the user's locale: short date, time with seconds.
    struct Restore {
      ~Restore() { QLocale::setDefault(QLocale::system()); }
    } restore;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(2000000000);
    EXPECT_EQ(model.Text(0, col_Expires), expires.toString(QStringLiteral("dd.MM.yy HH:mm:ss")));
    EXPECT_EQ(model.Text(0, col_Registered), expires.addSecs(-3600).toString(QStringLiteral("dd.MM.yy HH:mm:ss")));
  }
  EXPECT_EQ(model.Text(0, col_Origin), QString());  // home system 0: the default location's name (none here)

  // An unmanaged registration appears, the managed one changes, then expires.
  dm().set_registration(reg("guest", 0x0A000066, "Softphone 2.0"));
  dm().set_registration(reg("201", 0x0A000067, "TarnM Birch 65.1"));
  EXPECT_TRUE(model.Merge(ReadDisplayDeviceChanges()));
  ASSERT_EQ(model.RowCount(), 2);
  EXPECT_EQ(model.Text(model.RowOf(model.Row(0).DeviceID), col_IP), QStringLiteral("10.0.0.103"));
  const int guest = model.Row(1).UniqueID == QLatin1String("guest") ? 1 : 0;
  EXPECT_EQ(model.Text(guest, col_Origin), QStringLiteral("Unmanaged"));

  dm().expire_registration("guest");
  dm().expire_registration("201");
  model.Merge(ReadDisplayDeviceChanges());
  ASSERT_EQ(model.RowCount(), 1);
  EXPECT_EQ(model.Text(0, col_IP), QStringLiteral("N/A"));
  EXPECT_EQ(model.Text(0, col_Active), QStringLiteral("False"));
  EXPECT_TRUE(ReadDisplayDeviceChanges().empty());  // drained
}

// The window shows registration times as the rest of the program shows system times: shifted by
// the zone's offset in effect now, for a date in either season of a daylight-saving zone.
TEST_F(DeviceStatus, RegistrationTimesFollowTheProgramsLocalTime) {
  ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const int now = QDateTime::currentDateTime().offsetFromUtc();
  ASSERT_TRUE(now == 3600 || now == 7200) << now;
  const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), QTimeZone::utc());
  const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0), QTimeZone::utc());
  Sim_DataManager::Registration a = reg("winter", 0x0A000071, "Softphone 2.0");
  a.expires = std::int32_t(winter.toSecsSinceEpoch());
  a.duration = 600;
  Sim_DataManager::Registration b = reg("summer", 0x0A000072, "Softphone 2.0");
  b.expires = std::int32_t(summer.toSecsSinceEpoch());
  b.duration = 600;
  dm().set_registration(a);
  dm().set_registration(b);

  TfrmDeviceStatus w;
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    const QDateTime utc = w.Model().Row(row).UniqueID == QLatin1String("winter") ? winter : summer;
    const QDateTime wall = utc.addSecs(now);
    SCOPED_TRACE(w.Model().Row(row).UniqueID.toStdString());
    EXPECT_EQ(w.Model().Text(row, col_Expires), DateTimeToStr(QDateTime(wall.date(), wall.time())));
    const QDateTime registered = wall.addSecs(-600);
    EXPECT_EQ(w.Model().Text(row, col_Registered), DateTimeToStr(QDateTime(registered.date(), registered.time())));
  }
}

TEST_F(DeviceStatus, TheJournalKeepsTheNewestEntriesUpToItsCap) {
  TDeviceStatusModel model;
  model.Load(ReadDisplayDevices());
  for (std::size_t i = 0; i < Sim_DataManager::kJournalCap + 5; ++i)
    dm().set_registration(reg("flood", std::uint32_t(0x0A000000 + i), "x"));
  const auto changes = ReadDisplayDeviceChanges();
  ASSERT_EQ(changes.size(), 10240u);  // one page; older entries were dropped
  EXPECT_EQ(changes.back().second.IP, 0x0A000000u + Sim_DataManager::kJournalCap + 4);
}

TEST_F(DeviceStatus, TheWindowFollowsTheTimerAndHasAPicture) {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);
  TfrmDeviceStatus w;
  w.setFixedSize(900, 300);
  w.show();
  w.LoadInitData();
  EXPECT_EQ(w.Model().RowCount(), 0);
  Sim_DataManager::Registration r = reg("lobby-phone", 0x0A000070, "TarnM Birch 65.10");
  r.display = "Lobby";
  r.expires = -1;  // no dates: the picture does not depend on the time zone
  r.duration = 0xFFFFFFFFu;
  dm().set_registration(r);
  qtvcl::MessageBus::Send(&w, 2228);  // the display timer
  ASSERT_EQ(w.Model().RowCount(), 1);
  EXPECT_EQ(w.Model().Text(0, col_Display), QStringLiteral("Lobby"));
  EXPECT_FALSE(w.UpdateInProgress());

  screenpicture::Settle(200);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(VELM_SCREENS_DIR "/device-status.png");
  if (qEnvironmentVariableIntValue("VELM_UPDATE_SCREENS") == 1) {
    ASSERT_TRUE(shot.save(path));
    return;
  }
  QImage ref(path);
  ASSERT_FALSE(ref.isNull());
  ref = ref.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), ref.size());
  qint64 off = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = ref.pixel(x, y);
      if (qAbs(qRed(a) - qRed(b)) > 24 || qAbs(qGreen(a) - qGreen(b)) > 24 || qAbs(qBlue(a) - qBlue(b)) > 24) ++off;
    }
  EXPECT_LE(off, qint64(ref.width()) * ref.height() / 200);
}

// A window that stands for another one opened by "Show Assignment" / "Show Managed Devices": it
// keeps the ids it is asked to locate.
class DevStatLocateTarget : public QWidget {
 public:
  std::vector<DB_ID> located;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == 2315 && m.WParam) located.push_back(*reinterpret_cast<const DB_ID*>(m.WParam));
      return true;
    }
    return QWidget::event(e);
  }
};

// The stand-in the assignment window's class opens in these tests (registered once: the first
// factory of a class stays); the last one opened.
DevStatLocateTarget*& LocateTargetStandIn() {
  static DevStatLocateTarget* opened = nullptr;
  TWindowRegistry::Register(QStringLiteral("TfrmUserDevAssign"), [](QWidget*) -> QWidget* {
    opened = new DevStatLocateTarget;
    return opened;
  });
  return opened;
}

// The pop-up's two commands open the other window on the row's managed device (none for an
// unmanaged registration); another window's locate message selects the row of its device; lists
// of 100 entries count on the progress bar, which rests afterwards.
TEST_F(DeviceStatus, RowsAreLocatedAndShowTheirManagedDeviceElsewhere) {
  const std::int32_t profile = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                           device_profile_row("P"));
  const std::int32_t managed = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("301", profile));
  dm().set_registration(reg("301", 0x0A000071, "TarnM Birch 65.1"));
  dm().set_registration(reg("guest", 0x0A000072, "Softphone 2.0"));
  // The assignment window is not linked here: a stand-in takes its place.
  DevStatLocateTarget*& opened = LocateTargetStandIn();

  TfrmDeviceStatus w;
  w.resize(900, 300);
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 2);
  const int guest = w.Model().Row(0).UniqueID == QLatin1String("guest") ? 0 : 1;
  EXPECT_FALSE(TDeviceStatusModel::HasResident(w.Model().Row(guest)));
  EXPECT_TRUE(TDeviceStatusModel::HasResident(w.Model().Row(1 - guest)));

  // Located by the managed device's id; the commands follow the current row.
  const DB_ID id{0, managed};
  qtvcl::MessageBus::Send(&w, 2315, reinterpret_cast<qintptr>(&id), 0);
  ASSERT_EQ(w.CurrentModelRow(), 1 - guest);
  EXPECT_TRUE(w.aShowAssignment->isEnabled());
  EXPECT_TRUE(w.aShowManagedDevices->isEnabled());
  const QPoint at = grid_input::CellCenter(w.sgDispDevices, 0, w.sgDispDevices->Row());
  EXPECT_EQ(PopUpAndPick(w.sgDispDevices->viewport(), at, QStringLiteral("Show Assignment")),
            (QStringList{QStringLiteral("Show Assignment"), QStringLiteral("Show Managed Devices")}));
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(opened->located.size(), 1u);
  EXPECT_EQ(opened->located[0].dbID, managed);
  EXPECT_EQ(opened->located[0].boxID, 0u);
  delete opened;
  opened = nullptr;
  // An unknown device moves nothing; an unmanaged row has nothing to show.
  const DB_ID unknown{0, 9999};
  qtvcl::MessageBus::Send(&w, 2315, reinterpret_cast<qintptr>(&unknown), 0);
  EXPECT_EQ(w.CurrentModelRow(), 1 - guest);
  grid_input::Click(w.sgDispDevices, 0, w.GridRowOfDevice(w.Model().Row(guest).DeviceID));
  ASSERT_EQ(w.CurrentModelRow(), guest);
  EXPECT_FALSE(w.aShowAssignment->isEnabled());
  EXPECT_FALSE(w.aShowManagedDevices->isEnabled());
  EXPECT_EQ(PopUpAndPick(w.sgDispDevices->viewport(), grid_input::CellCenter(w.sgDispDevices, 0, w.sgDispDevices->Row()), QString()),
            (QStringList{QStringLiteral("Show Assignment (off)"), QStringLiteral("Show Managed Devices (off)")}));
  EXPECT_FALSE(w.ShowInWindow(QStringLiteral("TfrmUserDevAssign")));
  EXPECT_EQ(opened, nullptr);

  // The progress of a long list: counted up to its end, then at rest.
  TDeviceStatusModel model;
  std::vector<std::pair<int, int>> steps;
  model.Progress = [&steps](int done, int total) { steps.emplace_back(done, total); };
  std::vector<TDeviceStatus> many(150);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].DeviceID = std::int64_t(i + 1);
  model.Load(many);
  ASSERT_EQ(steps.size(), 152u);
  EXPECT_EQ(steps.front(), std::make_pair(0, 150));
  EXPECT_EQ(steps[150], std::make_pair(150, 150));
  EXPECT_EQ(steps.back(), std::make_pair(0, 0));
  steps.clear();
  model.Merge({{1, many[0]}});
  EXPECT_TRUE(steps.empty());  // short lists show no progress
  model.Load(many);
  EXPECT_EQ(w.pbProgress->value(), 0);
}

// A click on the "Device ID" caption sorts the rows, a second one reverses them; the pop-up's
// "Show Assignment" then acts on the device of the row clicked, not on the model's row there.
TEST_F(DeviceStatus, AHeaderClickSortsAndThePopUpActsOnTheClickedRowsDevice) {
  const std::int32_t profile = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                           device_profile_row("P"));
  std::map<std::string, std::int32_t> managed;
  for (const char* uid : {"302", "301", "303"}) {
    managed[uid] = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(uid, profile));
    dm().set_registration(reg(uid, 0x0A000071, "TarnM Birch 65.1"));
  }
  DevStatLocateTarget*& opened = LocateTargetStandIn();
  TfrmDeviceStatus w;
  w.resize(900, 300);
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 3);
  VelmGrid::TVelmStringGrid* g = w.sgDispDevices;
  // The device of each grid row as the model holds it, and the texts the grid shows.
  auto shown = [&] {
    QStringList ids;
    for (int r = 0; r < g->RowCount(); ++r) {
      ids << w.Model().Text(w.ModelRowOfGridRow(r), col_DevId);
      EXPECT_EQ(g->Cells(0, r), ids.back()) << "row " << r;
    }
    return ids;
  };
  grid_input::ClickHeader(g, 0);
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303")}));
  grid_input::ClickHeader(g, 0);
  ASSERT_EQ(shown(), (QStringList{QStringLiteral("303"), QStringLiteral("302"), QStringLiteral("301")}));

  // The right button makes the row under it the pop-up's row.
  for (const int row : {0, 2}) {
    const QPoint at = grid_input::CellCenter(g, 1, row);
    QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(g->Row(), row);
    EXPECT_EQ(PopUpAndPick(g->viewport(), at, QStringLiteral("Show Assignment")),
              (QStringList{QStringLiteral("Show Assignment"), QStringLiteral("Show Managed Devices")}));
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->located.size(), 1u);
    EXPECT_EQ(opened->located[0].dbID, managed[shown()[row].toStdString()]) << "row " << row;
    delete opened;
    opened = nullptr;
  }
}

// The selected device stays selected when rows before it go or the list is read again.
// A load that fails pauses the timer's updates (a lost connection adds no box of the window's
// own); the load after the reconnect resumes them.
TEST_F(DeviceStatus, AFailedLoadPausesUpdatesUntilTheNextLoad) {
  TfrmDeviceStatus w;
  w.LoadInitData();
  ASSERT_FALSE(w.UpdateInProgress());
  qtvcl::DialogRunner::ClearScript();
  disconnect_from_velm();
  w.LoadInitData();
  EXPECT_TRUE(w.UpdateInProgress());
  EXPECT_EQ(qtvcl::DialogRunner::Asked(), QStringList());
  ASSERT_TRUE(login_to(QStringLiteral("127.0.0.176"), QLatin1String(kPassword)));
  dm().set_registration(reg("201", 0x0A000065, "TarnM Birch 65.1"));
  qtvcl::MessageBus::Send(&w, 2228);  // the display timer: paused
  EXPECT_EQ(w.Model().RowCount(), 0);
  EXPECT_TRUE(w.UpdateInProgress());
  qtvcl::MessageBus::Send(&w, 2251);  // the reconnect loads again
  EXPECT_FALSE(w.UpdateInProgress());
  EXPECT_EQ(w.Model().RowCount(), 1);
  dm().set_registration(reg("guest", 0x0A000066, "Softphone 2.0"));
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(w.Model().RowCount(), 2);
}

TEST_F(DeviceStatus, TheSelectedDeviceStaysSelectedAcrossUpdates) {
  for (const char* uid : {"sel-a", "sel-b", "sel-c"}) dm().set_registration(reg(uid, 0x0A000080, "Softphone"));
  TfrmDeviceStatus w;
  w.resize(900, 300);
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 3);
  EXPECT_EQ(w.sgDispDevices->Row(), 0);  // the first row at first
  int c = -1;
  for (int i = 0; i < 3; ++i)
    if (w.Model().Row(i).UniqueID == QLatin1String("sel-c")) c = i;
  ASSERT_GE(c, 0);
  grid_input::Click(w.sgDispDevices, 0, w.GridRowOfDevice(w.Model().Row(c).DeviceID));
  const auto current = [&w] { return w.CurrentModelRow() >= 0 ? w.Model().Row(w.CurrentModelRow()).UniqueID : QString(); };
  ASSERT_EQ(current(), QStringLiteral("sel-c"));
  dm().expire_registration("sel-a");  // an unmanaged registration goes: the rows renumber
  qtvcl::MessageBus::Send(&w, 2228);
  ASSERT_EQ(w.Model().RowCount(), 2);
  EXPECT_EQ(current(), QStringLiteral("sel-c"));
  w.LoadInitData();
  EXPECT_EQ(current(), QStringLiteral("sel-c"));
}

// Sorted by address, a device whose address changes moves to its new place on the next tick.
TEST_F(DeviceStatus, AChangedSortedTextSortsTheRowsAgain) {
  dm().set_registration(reg("sort-a", 0x0A000001, "Softphone"));
  dm().set_registration(reg("sort-b", 0x0A000002, "Softphone"));
  TfrmDeviceStatus w;
  w.resize(900, 300);
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 2);
  VelmGrid::TVelmStringGrid* g = w.sgDispDevices;
  grid_input::ClickHeader(g, w.ColMap()[col_IP]);
  const int idCol = w.ColMap()[col_DevId];
  ASSERT_EQ(g->Cells(idCol, 0), QStringLiteral("sort-a"));
  grid_input::Click(g, 0, 0);
  dm().set_registration(reg("sort-a", 0x0A000009, "Softphone"));
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(g->Cells(idCol, 0), QStringLiteral("sort-b"));
  EXPECT_EQ(g->Cells(idCol, 1), QStringLiteral("sort-a"));
  EXPECT_EQ(g->Cells(w.ColMap()[col_IP], 1), QStringLiteral("10.0.0.9"));
  // The device moved with its row stays selected.
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(w.Model().Row(w.CurrentModelRow()).UniqueID, QStringLiteral("sort-a"));
}

// Sorted by device id, the devices of rows 3 and 5 expire in one update: those two rows go (the
// second deletion takes the row the first one moved up), the selected device stays selected.
TEST_F(DeviceStatus, TwoRowsGoneInOneUpdateRemoveTheirOwnDevices) {
  for (const char* uid : {"del-1", "del-2", "del-3", "del-4", "del-5", "del-6"}) dm().set_registration(reg(uid, 0x0A0000A0, "Softphone"));
  TfrmDeviceStatus w;
  w.resize(900, 300);
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 6);
  VelmGrid::TVelmStringGrid* g = w.sgDispDevices;
  const int idCol = w.ColMap()[col_DevId];
  grid_input::ClickHeader(g, idCol);
  auto ids = [&] {
    QStringList shown;
    for (int r = 0; r < g->RowCount(); ++r) shown << g->Cells(idCol, r);
    return shown;
  };
  ASSERT_EQ(ids(), (QStringList{"del-1", "del-2", "del-3", "del-4", "del-5", "del-6"}));
  grid_input::Click(g, 0, 5);
  dm().expire_registration("del-3");
  dm().expire_registration("del-5");
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(ids(), (QStringList{"del-1", "del-2", "del-4", "del-6"}));
  EXPECT_EQ(g->Cells(idCol, g->Row()), QStringLiteral("del-6"));
  for (int r = 0; r < g->RowCount(); ++r) EXPECT_EQ(w.GridRowOfDevice(w.Model().Row(w.ModelRowOfGridRow(r)).DeviceID), r);
}

// With a user-agent filter chosen in its dialog, a device whose agent stops matching leaves the
// grid on the next tick and comes back when it matches again; the other rows keep their devices.
TEST_F(DeviceStatus, AnUpdateFailingTheFilterRemovesTheRowAndAPassingOneAddsItAgain) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  dm().set_registration(reg("flt-a", 0x0A0000B1, "Phone 1"));
  dm().set_registration(reg("flt-b", 0x0A0000B2, "Phone 2"));
  TfrmDeviceStatus w;
  w.resize(900, 300);
  w.show();
  w.LoadInitData();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    d->findChild<QCheckBox*>(QStringLiteral("chbUserAgent"))->setChecked(true);
    d->findChild<QLineEdit*>(QStringLiteral("edUserAgent"))->setText(QStringLiteral("Phone*"));
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  QTest::mouseClick(w.btnSetFilter, Qt::LeftButton);
  ASSERT_EQ(w.stFilter->text(), QStringLiteral("User agent is \"Phone*\""));
  VelmGrid::TVelmStringGrid* g = w.sgDispDevices;
  const int idCol = w.ColMap()[col_DevId];
  auto ids = [&] {
    QStringList shown;
    for (int r = 0; r < g->RowCount(); ++r) shown << g->Cells(idCol, r);
    shown.sort();
    return shown;
  };
  ASSERT_EQ(ids(), (QStringList{"flt-a", "flt-b"}));
  dm().set_registration(reg("flt-a", 0x0A0000B1, "Softphone 1"));
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(ids(), QStringList{"flt-b"});
  EXPECT_EQ(w.GridRowOfDevice(w.Model().Row(w.ModelRowOfGridRow(0)).DeviceID), 0);
  dm().set_registration(reg("flt-a", 0x0A0000B1, "Phone 3"));
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(ids(), (QStringList{"flt-a", "flt-b"}));
  for (int r = 0; r < g->RowCount(); ++r)
    EXPECT_EQ(g->Cells(w.ColMap()[col_UserAgent], r), w.Model().Text(w.ModelRowOfGridRow(r), col_UserAgent)) << r;
}

// A registration without a display name shows the greeting of the managed device of that unique
// id; a device configured on this system names the default location (none here: empty).
TEST_F(DeviceStatus, AnEmptyDisplayNameShowsTheManagedDevicesGreeting) {
  const std::int32_t profile = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                           device_profile_row("P"));
  Sim_DataManager::Row row = device_row("greet1", profile);
  Managed_Device d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  std::strncpy(d.Unique_ID, "greet1", sizeof d.Unique_ID - 1);
  d.Device_Profile_ID = RecDB_ID{0, profile};
  d.Normal_Location_ID = RecDB_ID{0, -1};
  d.Enabled = true;
  char greeting[] = "Front desk";
  d.Greeting = greeting;
  row.value = sim_xdr_encode(&xdr_Managed_Device, &d);
  other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, row);
  Sim_DataManager::Registration r = reg("greet1", 0x0A000090, "TarnM Birch");
  r.display = "\"\"";
  dm().set_registration(r);
  TfrmDeviceStatus w;
  w.LoadInitData();
  ASSERT_EQ(w.Model().RowCount(), 1);
  EXPECT_EQ(w.Model().Text(0, col_Display), QStringLiteral("Front desk"));
}

// The index keeps its elements in id order (database id, then box id) whatever the order they
// come in, and finds each id, at the ends and inside, and no other.
TEST(DeviceStatusIndex, ElementsStayInIdOrderAndAreFound) {
  TIndexElementList list;
  EXPECT_EQ(list.ElementIndexById(DB_ID{0, 5}), -1);  // empty
  const std::vector<DB_ID> ids = {{0, 50}, {0, 10}, {1, 30}, {0, 30}, {0, 90}, {0, 20}, {2, 10}, {0, 70}};
  for (std::size_t i = 0; i < ids.size(); ++i) list.InsertElement(new TDisplayDeviceIndex(ids[i], int(i), NullDB_ID));
  ASSERT_EQ(list.Count(), int(ids.size()));
  for (int i = 1; i < list.Count(); ++i) EXPECT_LT(DB_IDCmp(list[i - 1]->Id, list[i]->Id), 0) << i;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const TIndexElement* e = list.ElementById(ids[i]);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(static_cast<const TDisplayDeviceIndex*>(e)->GridRow(), int(i));
  }
  for (const DB_ID absent : {DB_ID{0, 5}, DB_ID{0, 25}, DB_ID{3, 90}, DB_ID{0, 95}, DB_ID{1, 10}})
    EXPECT_EQ(list.ElementIndexById(absent), -1) << absent.dbID << "/" << absent.boxID;
  EXPECT_EQ(list.UpperBound(DB_ID{0, 25}), list.ElementIndexById(DB_ID{0, 30}));
  EXPECT_EQ(list.UpperBound(DB_ID{0, 999}), list.Count() - 1);  // all below: the last position
  list.Delete(list.ElementIndexById(DB_ID{0, 50}));
  EXPECT_EQ(list.ElementById(DB_ID{0, 50}), nullptr);
  EXPECT_NE(list.ElementById(DB_ID{0, 70}), nullptr);
}

TEST(DeviceStatusFilter, MasksTransportsAndAddresses) {
  struct {
    const char* agent;
    const char* mask;
    bool match;
  } masks[] = {{"TarnM 1.2", "*", true}, {"TarnM 1.2", "Tarn", true}, {"TarnM 1.2", "tarn", false},
               {"TarnM 1.2", "*.*", true}, {"TarnM", "*.*", false}, {"", "", true}, {"x", "", false},
               {"ab", "a?", true}, {"abc", "a?", false}};
  for (const auto& m : masks)
    EXPECT_EQ(StrCompareByMask(QString::fromLatin1(m.agent), QString::fromLatin1(m.mask)), m.match) << m.agent << " " << m.mask;

  TDeviceStatusFilter f;
  EXPECT_EQ(f.FilterText(), QStringLiteral("No Filter"));
  f.ActiveFilter = {dsftActive, dsftTransport, dsftIP};
  f.fltActive = true;
  f.fltTransport = {1, 3};
  f.fltIP = 0x0A000000;
  f.fltMask = 0xFFFFFF00;
  EXPECT_EQ(f.FilterText(), QStringLiteral("(Active Devices) and (Transport is TCP or TLS) and (IP is in 10.0.0.0/24)"));
  TDeviceStatus d;
  d.Active = true;
  d.Transport = 3;
  d.IP = 0x0A000005;
  EXPECT_TRUE(f.DoesMatch(d, false));
  d.IP = 0x0A000105;
  EXPECT_FALSE(f.DoesMatch(d, false));
  TDeviceStatus debug;
  debug.Protocol = 4;
  EXPECT_FALSE(TDeviceStatusFilter().DoesMatch(debug, false));
  EXPECT_TRUE(TDeviceStatusFilter().DoesMatch(debug, true));
}

// Column maps: a stored map that is not a permutation of the shown columns gives the default.
TEST(DeviceStatusColumns, StoredMapsAreValidated) {
  const QString dflt = QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12,13");
  const struct {
    const char* text;
    const char* map;
  } cases[] = {
      {"", "0,1,2,3,4,5,6,7,8,9,10,11,12,13"},
      {"1,0,-1,2,3,4,5,6,7,8,9,10,11,12", "1,0,-1,2,3,4,5,6,7,8,9,10,11,12"},
      {"0,0,1,2,3,4,5,6,7,8,9,10,11,12", "0,1,2,3,4,5,6,7,8,9,10,11,12,13"},    // a duplicate
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,14", "0,1,2,3,4,5,6,7,8,9,10,11,12,13"},   // out of range
      {"0,1,2,3,4,5,6,7,8,9,10,11,-1,13", "0,1,2,3,4,5,6,7,8,9,10,11,12,13"},   // a gap
      {"x,1", "0,1,2,3,4,5,6,7,8,9,10,11,12,13"},                               // keeps the default
      {"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0", "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DevStatColMapText(ParseDevStatColMap(QString::fromLatin1(c.text))), QString::fromLatin1(c.map)) << c.text;
  EXPECT_EQ(DevStatColMapText(DefaultDevStatColMap()), dflt);
  EXPECT_EQ(ShownDevStatColumns(ParseDevStatColMap(QStringLiteral("1,0,-1,2,3,4,5,6,7,8,9,10,11,12"))).front(), 1);
}

// Network masks and the filter in a settings file: only the active tests' keys are written, out
// of range entries are ignored, a missing file gives the cleared filter.
TEST(DeviceStatusFilter, StoredAndReadBack) {
  const struct {
    std::uint32_t mask;
    bool valid;
    int prefix;
  } masks[] = {{0xFFFFFF00u, true, 24}, {0, false, 0}, {0xFFFFFFFFu, false, 32}, {0xFF00FF00u, false, -1},
               {0x80000000u, true, 1}};
  for (const auto& m : masks) {
    EXPECT_EQ(IsValidNetmask(m.mask), m.valid) << m.mask;
    EXPECT_EQ(NetmaskPrefixLength(m.mask), m.prefix) << m.mask;
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("velmadmin.ini"));
  EXPECT_EQ(LoadDeviceStatusFilter(file).FilterText(), QStringLiteral("No Filter"));
  TDeviceStatusFilter f;
  f.ActiveFilter = {dsftTransport, dsftUserAgent};
  f.fltUserAgent = QStringLiteral("Phone ?");
  f.fltTransport = {2, 0};
  StoreDeviceStatusFilter(f, file);
  qtvcl::IniFile ini(file);
  EXPECT_EQ(ini.ReadString(QStringLiteral("DeviceStatus_Filter"), QStringLiteral("ActiveFilter"), QString()), QStringLiteral("1,2"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("DeviceStatus_Filter"), QStringLiteral("dsftTransport"), QString()), QStringLiteral("0,2"));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("DeviceStatus_Filter"), QStringLiteral("dsftIP")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("DeviceStatus_Filter"), QStringLiteral("dsftActive")));
  const TDeviceStatusFilter back = LoadDeviceStatusFilter(file);
  EXPECT_EQ(back.FilterText(), QStringLiteral("(User agent is \"Phone ?\") and (Transport is N/A or UDP)"));
  ini.WriteString(QStringLiteral("DeviceStatus_Filter"), QStringLiteral("ActiveFilter"), QStringLiteral("7,3,x"));
  const TDeviceStatusFilter ip = LoadDeviceStatusFilter(file);
  EXPECT_EQ(ip.ActiveFilter, (QSet<int>{dsftIP}));
  EXPECT_EQ(ip.FilterText(), QStringLiteral("IP is in 127.0.0.0/24"));  // the defaults of missing keys
}

// The filter and columns dialogs of the window: a bad mask keeps the filter dialog open, hiding
// every column is refused, and both are kept for the next session.
TEST_F(DeviceStatus, FilterAndColumnsAreChosenAndKept) {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);
  {
    TfrmDeviceStatus w;
    w.LoadInitData();
    // A filter change keeps the grid's state at once.
    w.sgDispDevices->Columns()->Items(0)->SetWidth(66);
    w.btnClearFilter->click();
    EXPECT_EQ(TfrmDeviceStatus().sgDispDevices->Columns()->Items(0)->Width(), 66);
    qtvcl::DialogRunner::PushScript([](QDialog* d) {
      d->findChild<QCheckBox*>(QStringLiteral("chbIP"))->setChecked(true);
      EXPECT_EQ(d->findChild<VelmGrid::TVelmSpinEdit*>(QStringLiteral("seMask"))->GetValue(), 24);  // a mask of 0 shows as 24
      d->findChild<VelmGrid::TVelmSpinEdit*>(QStringLiteral("seMask"))->SetValue(0);
      d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
      EXPECT_NE(d->result(), int(QDialog::Accepted));  // "Network mask is invalid"
      d->findChild<QCheckBox*>(QStringLiteral("chbIP"))->setChecked(false);
      d->findChild<QCheckBox*>(QStringLiteral("chbUserAgent"))->setChecked(true);
      d->findChild<QLineEdit*>(QStringLiteral("edUserAgent"))->setText(QStringLiteral("Phone*"));
      EXPECT_TRUE(screentest::MatchesStored(d, QStringLiteral("device-status-filter"), 24));
      d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
      return d->result();
    });
    ASSERT_TRUE(w.EditFilter());
    EXPECT_EQ(w.stFilter->text(), QStringLiteral("User agent is \"Phone*\""));

    qtvcl::DialogRunner::PushScript([](QDialog* d) {
      auto* list = d->findChild<QListWidget*>(QStringLiteral("clbColumns"));
      EXPECT_TRUE(screentest::MatchesStored(d, QStringLiteral("device-status-columns"), 24));
      // The shared column frame: the first entry selected (Up off), a click over the ticks
      // clears every tick.
      auto* frame = d->findChild<TFrameColumns*>();
      if (!frame) {
        ADD_FAILURE() << "no column frame";
        return int(QDialog::Rejected);
      }
      EXPECT_EQ(frame->lbColumns, list);
      EXPECT_EQ(list->currentRow(), 0);
      EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("btnUp"))->isEnabled());
      EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("btnDown"))->isEnabled());
      frame->HeaderClicked(0);
      d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
      EXPECT_NE(d->result(), int(QDialog::Accepted));  // at least one column stays
      for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
      list->item(col_Contact)->setCheckState(Qt::Unchecked);
      list->setCurrentRow(col_UserAgent);
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("&Up")) b->click();
      d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
      EXPECT_EQ(d->result(), int(QDialog::Accepted)) << qtvcl::DialogRunner::Asked().join('|').toStdString();
      return d->result();
    });
    ASSERT_TRUE(w.EditColumns());
    EXPECT_EQ(w.sgDispDevices->VisibleColumns().Count(), 13);
    EXPECT_EQ(w.sgDispDevices->VisibleColumns().Items(8)->Caption(), QStringLiteral("User Agent"));
    EXPECT_EQ(w.ColMap()[col_Contact], -1);
    EXPECT_EQ(w.ColMap()[col_UserAgent], 8);  // moved before the duration
    EXPECT_EQ(w.ColMap()[col_RegDuration], 9);
    w.sgDispDevices->Columns()->Items(0)->SetWidth(77);  // the grid's state stays too
    w.close();
  }
  TfrmDeviceStatus again;
  EXPECT_EQ(again.sgDispDevices->Columns()->Items(0)->Width(), 77);
  EXPECT_EQ(again.stFilter->text(), QStringLiteral("User agent is \"Phone*\""));
  EXPECT_EQ(again.ColMap()[col_Contact], -1);
  EXPECT_EQ(again.sgDispDevices->VisibleColumns().Count(), 13);
}

// A click on the filter text opens the filter dialog as "&Set Filter" does; its OK takes the
// filter and "C&lear Filter" gives "No Filter" back.
TEST_F(DeviceStatus, AClickOnTheFilterTextOpensTheFilterDialog) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  TfrmDeviceStatus w;
  w.show();
  w.LoadInitData();
  ASSERT_EQ(w.stFilter->text(), QStringLiteral("No Filter"));
  EXPECT_EQ(w.stFilter->toolTip(), QStringLiteral("Click to Change Filter"));
  QString caption;
  qtvcl::DialogRunner::PushScript([&caption](QDialog* d) {
    caption = d->windowTitle();
    d->findChild<QCheckBox*>(QStringLiteral("chbActivity"))->setChecked(true);
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  QTest::mouseClick(w.stFilter, Qt::LeftButton);
  EXPECT_EQ(caption, QStringLiteral("Device Status Filter"));
  EXPECT_EQ(w.stFilter->text(), QStringLiteral("Active Devices"));
  QTest::mouseClick(w.btnClearFilter, Qt::LeftButton);
  EXPECT_EQ(w.stFilter->text(), QStringLiteral("No Filter"));
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

// "IP": the address is typed into the address box field by field, the prefix length is stepped
// by the arrow keys of its spin edit; OK filters by them.
TEST_F(DeviceStatus, TheIPTestTakesATypedAddressAndAStepperPrefix) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  TfrmDeviceStatus w;
  w.show();
  w.LoadInitData();
  bool disabledUntilTicked = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    QApplication::setActiveWindow(d);
    auto* ip = d->findChild<VelmGrid::TCustomVelmIPAddress*>(QStringLiteral("edIP"));
    auto* mask = d->findChild<VelmGrid::TVelmSpinEdit*>(QStringLiteral("seMask"));
    if (!ip || !mask) {
      ADD_FAILURE() << "the address box or the prefix spin edit is missing";
      return int(QDialog::Rejected);
    }
    disabledUntilTicked = !ip->isEnabled() && !mask->isEnabled();
    auto* tick = d->findChild<QCheckBox*>(QStringLiteral("chbIP"));
    QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
    EXPECT_TRUE(ip->isEnabled());
    mask->Edit()->setFocus();
    QTest::keyClick(mask->Edit(), Qt::Key_Up);
    QTest::keyClick(mask->Edit(), Qt::Key_Up);
    QTest::keyClick(mask->Edit(), Qt::Key_Down);
    EXPECT_EQ(mask->GetValue(), 25);
    QTest::mouseClick(ip->Field(0), Qt::LeftButton);
    for (QChar c : QStringLiteral("10.1.2.128")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(w.btnSetFilter, Qt::LeftButton);
  EXPECT_TRUE(disabledUntilTicked);
  EXPECT_EQ(w.stFilter->text(), QStringLiteral("IP is in 10.1.2.128/25"));
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

// "Help" clicked asks the main window for the window's topic.
TEST_F(DeviceStatus, HelpButtonAsksForTheWindowsTopic) {
  HelpProbe main;  // made before the window, as the program's main window is
  TfrmDeviceStatus w;
  w.show();
  auto* help = w.findChild<QPushButton*>(QStringLiteral("btnHelp"));
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(help, Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !main.requested.isEmpty();
  }));
  EXPECT_EQ(main.requested, QList<qintptr>{TdmHelp::ContextOf(&w)});
  EXPECT_TRUE(w.isVisible());
}

// The filter and columns dialogs, opened by their buttons, ask for their own topics.
TEST_F(DeviceStatus, FilterAndColumnsDialogsHaveTheirOwnHelpTopics) {
  HelpProbe main;
  TfrmDeviceStatus w;
  w.show();
  QList<qintptr> asked;
  auto clickHelp = [&](QDialog* d) {
    d->show();
    QPushButton* help = nullptr;
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Help")) help = b;
    EXPECT_NE(help, nullptr);
    if (help) {
      main.requested.clear();
      QTest::mouseClick(help, Qt::LeftButton);
      EXPECT_TRUE(wait_for([&] {
        QCoreApplication::processEvents();
        return !main.requested.isEmpty();
      }));
      asked << main.requested;
    }
    return int(QDialog::Rejected);
  };
  qtvcl::DialogRunner::PushScript(clickHelp);
  QTest::mouseClick(w.btnSetFilter, Qt::LeftButton);
  qtvcl::DialogRunner::PushScript(clickHelp);
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnColumns")), Qt::LeftButton);
  EXPECT_EQ(asked, (QList<qintptr>{2100, 2101}));
}

// "&Close" clicked takes the window's frame along; opened again, the window stands where it was left.
TEST_F(DeviceStatus, ItsCloseButtonTakesTheFrameAndThePlacementStays) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  ownclose::ExpectClosedByItsButtonAndPlacedAgain(QStringLiteral("TfrmDeviceStatus"), QStringLiteral("btnClose"));
}

// Opened as the menu opens it the first time, in the main window's frame: every caption whole
// (with room for its sort mark) and the buttons whole; the fourteen columns scroll only when the
// window already takes the frame's width.
TEST_F(DeviceStatus, OpensFirstWithWholeCaptionsAndButtons) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  screenpicture::UseFixedLook();
  Sim_DataManager::Registration r = reg("lobby-phone", 0x0A000070, "TarnM Birch 65.10");
  r.display = "Lobby";
  r.expires = -1;
  r.duration = 0xFFFFFFFFu;
  dm().set_registration(r);
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmDeviceStatus"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("device-status-first-open"), {QStringLiteral("sgDispDevices")});
}

}  // namespace
