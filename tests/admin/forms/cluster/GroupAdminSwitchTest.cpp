// The administration switch of a group master on velmsim: one entry per member, the program's own
// published name, bringing a running member program to the front, starting one through the
// hand-over otherwise, and the tool bar's overflow menu; a login to another system (another member
// of the group, another address) replaces what the program holds of the previous one, while a
// login to the same system again leaves it, and what windows point at, in place.
#include <gtest/gtest.h>
#include <QApplication>

#include <QAction>
#include <QTest>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <thread>

#include "common/FileVersionInfo.h"
#include "core/ConnectionLost.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "forms/cluster/GroupAdminSwitch.h"
#include "forms/cluster/GroupForm.h"
#include "grid/VedavoGrid.h"
#include "grid/HistoryCombos.h"
#include "qtvcl/DialogRunner.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include "kdb/KDBUtils.h"
#include "kdb/modules/CallRouting.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Switch-Test-Pw1";

class AdminSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback((173u << 8) | 8u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.173.8"), QStringLiteral("admin"), QLatin1String(kPassword)));
    auto g = TVelmGroupsAll::Create();
    g->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("Pw"), QStringLiteral("Head office"));
    for (int i = 2; i <= 5; ++i)
      g->Group->AddMember(i, i, QStringLiteral("127.0.173.%1").arg(20 + i), QStringLiteral("Branch%1").arg(i));
    g->Save();
    ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().Group->Members()->Count() == 5; }));
    ResetGroupRoleCache();
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(AdminSwitch, OneEntryPerMemberAndSwitching) {
  QMainWindow main;
  QMenu members;
  QToolBar bar;
  TGroupAdminSwitch sw(&main, &members, &bar);
  QStringList started;
  sw.StartInstance = [&](const QString& address, const QString& user, const QString& password, int&) {
    started << address + QLatin1Char('/') + user + QLatin1Char('/') + password;
    return true;
  };
  sw.Update();
  ASSERT_TRUE(sw.Active());
  ASSERT_EQ(sw.Actions().size(), 5);
  EXPECT_EQ(sw.OurIndex(), 0);
  EXPECT_TRUE(sw.Actions()[0]->isChecked());
  EXPECT_EQ(sw.Actions()[3]->text(), QStringLiteral("Branch4"));
  EXPECT_EQ(sw.Actions()[3]->toolTip(), QStringLiteral("Switch to Velm Administrator for Branch4"));
  EXPECT_EQ(members.actions().size(), 5);
  EXPECT_TRUE(members.menuAction()->isVisible());

  // This program answers under its own name and comes to the front.
  ASSERT_FALSE(sw.PublishedName().isEmpty());
  EXPECT_EQ(sw.PublishedName(), AdminInstanceName(GetProductVersion2(), QStringLiteral("HQ"), QStringLiteral("Head office")));
  BusProbe probe;
  bool activated = false;
  std::thread asker([&] { activated = ActivateAdminInstance(sw.PublishedName()); });
  ASSERT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_RESTORE_INSTANCE); }));
  WaitUntil([&] { return activated; }, 3000);
  asker.join();
  EXPECT_TRUE(activated);

  // Choosing the own entry from the menu, on this thread: this program comes to the front at
  // once; no program is started for the system already administered.
  {
    BusProbe own;
    members.actions()[0]->trigger();
    EXPECT_TRUE(started.isEmpty()) << started.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return own.seen.contains(VELM_RESTORE_INSTANCE); }));
    EXPECT_TRUE(sw.Actions()[0]->isChecked());
  }

  // A member without a running program: a new one starts with this login.
  sw.OnActionExecute(2);
  EXPECT_EQ(started, QStringList{QStringLiteral("127.0.173.23/admin/%1").arg(QLatin1String(kPassword))});
  EXPECT_TRUE(sw.Actions()[0]->isChecked());  // the own entry stays the current one

  // A member whose program runs (another version's name is another program).
  QLocalServer other;
  other.setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = AdminInstanceName(GetProductVersion2(), QStringLiteral("HQ"), QStringLiteral("Branch2"));
  QLocalServer::removeServer(name);
  ASSERT_TRUE(other.listen(name));
  int restores = 0;
  QObject::connect(&other, &QLocalServer::newConnection, [&] {
    QLocalSocket* c = other.nextPendingConnection();
    QObject::connect(c, &QLocalSocket::readyRead, c, [&, c] {
      if (c->readLine().startsWith("restore")) ++restores;
      c->write("ok\n");
      c->flush();
    });
  });
  EXPECT_NE(name, AdminInstanceName(QStringLiteral("0.0.1"), QStringLiteral("HQ"), QStringLiteral("Branch2")));
  std::thread chooser([&] { sw.OnActionExecute(1); });
  ASSERT_TRUE(WaitUntil([&] { return restores == 1; }));
  chooser.join();
  EXPECT_EQ(started.size(), 1);

  // Buttons beyond the bar go into the menu of the last one shown.
  ASSERT_EQ(sw.Buttons().size(), 5);
  const int w = sw.Buttons()[0]->width();
  bar.resize(20 * w, 40);  // room for all: the switch alone decides what shows
  bar.show();
  QApplication::processEvents();
  {
    // The own button clicked: the same.
    BusProbe own;
    QTest::mouseClick(sw.Buttons()[0], Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return own.seen.contains(VELM_RESTORE_INSTANCE); }));
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(sw.Actions()[0]->isChecked());
  }
  sw.UpdateWidth(2 * w + 1);
  EXPECT_EQ(sw.OldLastVisible(), 1);
  // Hidden buttons stay hidden when the bar lays itself out again.
  bar.resize(20 * w + 40, 40);
  QApplication::processEvents();
  EXPECT_TRUE(sw.Buttons()[1]->isVisibleTo(&bar));
  EXPECT_FALSE(sw.Buttons()[2]->isVisibleTo(&bar));
  ASSERT_NE(sw.Buttons()[1]->menu(), nullptr);
  EXPECT_EQ(sw.Buttons()[1]->menu()->actions().size(), 4);  // members 2 to 5
  sw.UpdateWidth(w / 2);  // only the first is kept
  EXPECT_EQ(sw.OldLastVisible(), 0);
  EXPECT_EQ(sw.Buttons()[1]->menu(), nullptr);
  EXPECT_EQ(sw.Buttons()[0]->menu()->actions().size(), 5);
  sw.UpdateWidth(10 * w);
  QApplication::processEvents();  // the bar lays the shown buttons out
  EXPECT_EQ(sw.OldLastVisible(), -1);
  EXPECT_EQ(sw.Buttons()[0]->menu(), nullptr);
  for (QToolButton* b : sw.Buttons()) EXPECT_TRUE(b->isVisibleTo(&bar));
}

// ---- logging in to another system ---------------------------------------------------------------

// Three systems (127.0.0.170-172): West and East each the master of a group of their own, the
// third in no group. The group window stays open across the logins.
class AnotherSystem : public ::testing::Test {
 protected:
  static std::unique_ptr<Sim_Fixture> Make(std::uint32_t last) {
    Velmsim_Options o;
    o.address = loopback(last);
    o.admin_password = kPassword;
    o.system_type = 1;
    return std::make_unique<Sim_Fixture>(o);
  }
  static void Login(const char* address) {
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QLatin1String(address), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  static void FormGroup(const char* address, const QString& group, const QString& me, const QString& remote) {
    Login(address);
    auto g = TVelmGroupsAll::Create();
    g->MakeNewMaster(group, QStringLiteral("Pw"), me);
    g->Group->AddMember(2, 2, remote, QStringLiteral("Remote"));
    g->Save();
    ASSERT_TRUE(WaitUntil([&] { return GlobalVelmGroup().Group->name == group; }));
  }
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    KDB_CallRouting::RegisterCallRoutingClasses();
    // The loaded modules outlive the systems of earlier tests at these addresses (the same
    // address counts as the same system): start them anew from this one's (a plain reload keeps
    // what the new system does not send, such as the earlier system's group).
    Login("127.0.0.170");
    EXPECT_TRUE(TKDBModulesList::Get().ReloadCreatedAnew().isEmpty());
    ResetGroupRoleCache();
    FormGroup("127.0.0.170", QStringLiteral("West"), QStringLiteral("Depot"), QStringLiteral("10.7.0.2"));
    FormGroup("127.0.0.171", QStringLiteral("East"), QStringLiteral("Office"), QStringLiteral("10.8.0.2"));
  }
  void TearDown() override {
    delete window.data();
    disconnect_from_velm();
  }
  // The window's member cell (tag 3: the address) of a row.
  QString Cell(int row, int tag) {
    auto* f = static_cast<TVelmGroupForm*>(window.data());
    return f->pvgGroup->Mediator()
        ->GetCellValue(f->pvgGroup, tag, f->Group().Group->Members()->GetItem(row), VelmGrid::TGetCellValuePurpose::gvForDisplay)
        .toString();
  }
  QString Title() const { return window ? window->windowTitle() : QString(); }
  std::unique_ptr<Sim_Fixture> west = Make(170u), east = Make(171u), alone = Make(172u);
  QPointer<QWidget> window;
};

TEST_F(AnotherSystem, TheMirrorAndAnOpenWindowShowTheSystemLoggedIntoLast) {
  Login("127.0.0.170");
  ResetGroupRoleCache();
  window = OpenVelmGroupsForm(nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Title(), QStringLiteral("Velmnetwork - West"));
  EXPECT_EQ(Cell(1, 3), QStringLiteral("10.7.0.2"));
  auto& m = VelmGroupsModule();
  KDB_VelmGroups::TVelmGroup* const live = m.group();
  const KDB_VelmGroups::TVelmGroupMember* const member = live->Members()->GetItem(1);
  const std::unique_ptr<TKDBObject> copy(KDB_CallRouting::CallRoutingModule().Clone_special_dial_plan());
  BusProbe probe;

  // The same system again: nothing is read anew and nobody is told; the windows and whoever
  // holds the mirror's rows go on with them.
  Login("127.0.0.170");
  EXPECT_FALSE(SwitchSystemDataIfAnother());
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.seen.contains(VELM_ADMIN_DISPATH_RECONNECT));
  ASSERT_EQ(m.group(), live);
  ASSERT_EQ(live->Members()->GetItem(1), member);
  EXPECT_EQ(member->address, QStringLiteral("10.7.0.2"));
  EXPECT_EQ(Cell(1, 3), QStringLiteral("10.7.0.2"));

  // Another system: the mirror holds its group in the same objects, the window reloads, and
  // nothing of the first system's group is left anywhere.
  Login("127.0.0.171");
  EXPECT_EQ(m.group(), live);
  EXPECT_EQ(GlobalVelmGroup().Group->name, QStringLiteral("East"));
  EXPECT_EQ(GlobalVelmGroup().MyName(), QStringLiteral("Office"));
  EXPECT_EQ(GetGroupRole(), 1);
  ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("Velmnetwork - East"); })) << Title().toStdString();
  EXPECT_TRUE(probe.seen.contains(VELM_ADMIN_DISPATH_RECONNECT));
  EXPECT_TRUE(probe.seen.contains(VELM_ADMIN_LOGIN));
  EXPECT_EQ(Cell(1, 3), QStringLiteral("10.8.0.2"));
  EXPECT_EQ(Cell(0, 3), QStringLiteral("Self"));
  // A copy of a variable made before the switch, and one made after it, still name the
  // variable they were copied from (the special dial plan, not the first plan of its class).
  const std::unique_ptr<TKDBObject> after(KDB_CallRouting::CallRoutingModule().Clone_special_dial_plan());
  EXPECT_EQ(int(KDB_CallRouting::CallRoutingModule().GetVariableID(copy.get())), int(KDB_CallRouting::var_special_dial_plan));
  EXPECT_EQ(int(KDB_CallRouting::CallRoutingModule().GetVariableID(after.get())), int(KDB_CallRouting::var_special_dial_plan));

  // A system in no group: the previous group is gone from the mirror, the role and the window.
  Login("127.0.0.172");
  EXPECT_TRUE(GlobalVelmGroup().Group->name.isEmpty());
  EXPECT_EQ(GlobalVelmGroup().Group->Members()->Count(), 0);
  EXPECT_EQ(GetGroupRole(), 0);
  EXPECT_FALSE(GlobalVelmGroup().IsMaster());
  ASSERT_TRUE(WaitUntil([&] { return static_cast<TVelmGroupForm*>(window.data())->Group().Group->Members()->Count() == 0; }));
  EXPECT_TRUE(Title().startsWith(QStringLiteral("Velmnetwork - ")));
  EXPECT_FALSE(Title().contains(QStringLiteral("East"))) << Title().toStdString();

  // Back on the first: its group again.
  Login("127.0.0.170");
  EXPECT_EQ(GlobalVelmGroup().Group->name, QStringLiteral("West"));
  EXPECT_EQ(GlobalVelmGroup().MyName(), QStringLiteral("Depot"));
  ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("Velmnetwork - West"); })) << Title().toStdString();
  EXPECT_EQ(Cell(1, 3), QStringLiteral("10.7.0.2"));
}

// The link to the first system is lost for good; when the silent re-login fails, the
// administrator logs in to another system through the login dialog. The windows are told once,
// and they and the mirror show the new system.
TEST_F(AnotherSystem, AReloginAfterALostLinkThroughTheDialogToAnotherSystem) {
  Login("127.0.0.170");
  window = OpenVelmGroupsForm(nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Title(), QStringLiteral("Velmnetwork - West"));
  // The system is gone; the loss report is let pass without its window (the test plays the
  // restoration itself).
  SetIgnoreLostConnection(true);
  west.reset();
  WaitUntil([] { return false; }, 1500);
  BusProbe probe;
  QStringList asked;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TLoginDlg*>(d);
    if (!dlg) return int(mrCancel);
    asked << dlg->cbURL->currentText() + QLatin1Char('/') + dlg->cbLogin->currentText();
    dlg->cbURL->setEditText(QStringLiteral("127.0.0.171"));
    dlg->ePassword->setText(QLatin1String(kPassword));
    dlg->bOK->click();
    return dlg->result();
  });
  Globals().optVelmBoxIPAddress = QStringLiteral("127.0.0.170");
  DoConnectionRestored();
  qtvcl::DialogRunner::ClearScript();
  // The dialog came with the previous system and name filled in.
  EXPECT_EQ(asked, QStringList{QStringLiteral("127.0.0.170/admin")});
  ASSERT_NE(VelmConnection(), nullptr);
  EXPECT_EQ(VelmConnection()->Host(), QStringLiteral("127.0.0.171"));
  EXPECT_EQ(GlobalVelmGroup().Group->name, QStringLiteral("East"));
  ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("Velmnetwork - East"); })) << Title().toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.seen.count(VELM_ADMIN_DISPATH_RECONNECT), 1);
  EXPECT_EQ(probe.seen.count(VELM_ADMIN_LOGIN), 1);
  EXPECT_EQ(Cell(1, 3), QStringLiteral("10.8.0.2"));
}

}  // namespace
