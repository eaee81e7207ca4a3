// The administration switch of a group master on velmsim: one entry per member, the program's own
// published name, bringing a running member program to the front, starting one through the
// hand-over otherwise, and the tool bar's overflow menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <thread>

#include "common/FileVersionInfo.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "forms/cluster/GroupAdminSwitch.h"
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
  sw.UpdateWidth(2 * w + 1);
  EXPECT_EQ(sw.OldLastVisible(), 1);
  EXPECT_TRUE(sw.Buttons()[1]->isVisibleTo(&bar));
  EXPECT_FALSE(sw.Buttons()[2]->isVisibleTo(&bar));
  ASSERT_NE(sw.Buttons()[1]->menu(), nullptr);
  EXPECT_EQ(sw.Buttons()[1]->menu()->actions().size(), 4);  // members 2 to 5
  sw.UpdateWidth(w / 2);  // only the first is kept
  EXPECT_EQ(sw.OldLastVisible(), 0);
  EXPECT_EQ(sw.Buttons()[1]->menu(), nullptr);
  EXPECT_EQ(sw.Buttons()[0]->menu()->actions().size(), 5);
  sw.UpdateWidth(10 * w);
  EXPECT_EQ(sw.OldLastVisible(), -1);
  EXPECT_EQ(sw.Buttons()[0]->menu(), nullptr);
  for (QToolButton* b : sw.Buttons()) EXPECT_TRUE(b->isVisibleTo(&bar));
}

}  // namespace
