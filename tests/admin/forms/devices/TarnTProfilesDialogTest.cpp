// The device profiles dialog with DP_TarnT loaded: a new TarnT profile gets its model's default
// text, keys and an expansion module are applied through the plug-in's frame, and the edited
// profile holds them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "ProfilesFixture.h"
#include "common/VelmVersionNote.h"
#include "core/CentralServices.h"
#include "core/DeviceTypeFeatures.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "forms/devices/DeviceProfiles.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

class TModifyFacts : public TDPSystemFacts {
 public:
  bool CanModifyDevices() override { return true; }
};

// The system joins a network group of systems while the dialog is open.
class TGroupFacts : public TModifyFacts {
 public:
  std::optional<TGroup> group;
  std::optional<TGroup> Group() override { return group; }
};

struct TarnTProfilesDialog : ::testing::Test {
  static void SetUpTestSuite() {
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_TARNT_FILE), dir.filePath(QStringLiteral("DP_TarnT.plg")));
    QFile::copy(QStringLiteral(AASTRA_LIB_FILE), dir.filePath(QStringLiteral("libAastraConfigLib.so")));
    LoadDevicePlugins(dir.path());
    InitFeatureLists();
  }
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }
  void SetUp() override {
    qtvcl::DialogRunner::ClearScript();
    SetDPSystemFacts(std::make_shared<TModifyFacts>());
  }
  void TearDown() override { SetDPSystemFacts(nullptr); }
};

TEST_F(TarnTProfilesDialog, NewProfileWithKeysAndAnExpansionModule) {
  TProfilesFixture f;
  f.AddProfile("TarnT Ebony", "TarnT Ebony", true);
  TdlgDeviceProfiles dlg(f.Model(), LoadedPedModules(), true);
  dlg.show();
  dlg.InitDialog(QStringLiteral("TarnT Ebony"));
  dlg.NewProfile(QStringLiteral("TarnT Ebony"), QStringLiteral("Reception"));
  QObject* frame = dlg.CurrentFrame();
  ASSERT_NE(frame, nullptr);
  auto* modules = frame->findChild<QComboBox*>(QStringLiteral("cbExpansionModules"));
  ASSERT_NE(modules, nullptr);
  modules->setCurrentIndex(2);
  auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("pcMain"));
  tabs->setCurrentIndex(tabs->count() - 1);
  auto* memo = frame->findChild<QPlainTextEdit*>(QStringLiteral("mConfig"));
  EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("vedavo slot count : 2")));
  EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("softkey1 label : Voicemail")));
  memo->setPlainText(memo->toPlainText() + QStringLiteral("\nvedavo slot2 : 560EM\nexpmod2 key5 type : blf\n"
                                                          "expmod2 key5 label : Sales\nexpmod2 key5 value : 210\n"));
  tabs->setCurrentIndex(0);
  ASSERT_EQ(tabs->currentIndex(), 0);
  ASSERT_TRUE(dlg.ValidateAndSave()) << dlg.lblProfileConflict->RealConflictMessage().toStdString();
  const QByteArray custom = f.Custom(QStringLiteral("Reception"));
  EXPECT_TRUE(custom.contains("vedavo slot count : 2\r\n")) << custom.constData();
  EXPECT_TRUE(custom.contains("vedavo slot1 : 536EM\r\n"));
  EXPECT_TRUE(custom.contains("vedavo slot2 : 560EM\r\n"));
  EXPECT_TRUE(custom.contains("expmod2 key5 label : Sales\r\n"));
  EXPECT_TRUE(custom.contains("sip line1 registrar vedavo source : 0\r\n"));
}

// The dialog keeps one TarnT frame per type. A profile shown while the system is in no network
// group of systems has no failover settings; once the system has joined one, the next profile the
// frame shows starts them from the group's default node (its address, node 0), with the
// redundancy line that goes with them.
TEST_F(TarnTProfilesDialog, FailoverSettingsStartFromTheDefaultNodeOnceTheSystemJoinsAGroup) {
  auto facts = std::make_shared<TGroupFacts>();
  SetDPSystemFacts(facts);
  TProfilesFixture f;
  const int front = f.AddProfile("Front", "TarnT Ebony", false);
  f.AddProfile("Back", "TarnT Ebony", false);
  TdlgDeviceProfiles dlg(f.Model(), LoadedPedModules(), true);
  dlg.resize(900, 800);
  dlg.show();
  dlg.InitDialog(std::int64_t(front));
  QObject* frame = dlg.CurrentFrame();
  ASSERT_NE(frame, nullptr);
  auto* redundancy = frame->findChild<QWidget*>(QStringLiteral("Redundancy"));
  ASSERT_NE(redundancy, nullptr);
  EXPECT_FALSE(redundancy->isVisibleTo(static_cast<QWidget*>(frame)));

  TDPSystemFacts::TGroup group;
  group.Role = 1;
  group.OwnMemberId = 1;
  group.DefaultFailoverNodeId = 2;
  group.Nodes = {{1, QStringLiteral("Home"), QStringLiteral("10.0.0.1")},
                 {2, QStringLiteral("Second"), QStringLiteral("10.0.0.2")}};
  facts->group = group;
  const QList<QTreeWidgetItem*> back = dlg.tvProfiles->findItems(QStringLiteral("Back"), Qt::MatchRecursive);
  ASSERT_EQ(back.size(), 1);
  dlg.tvProfiles->scrollToItem(back[0]);
  QTest::mouseClick(dlg.tvProfiles->viewport(), Qt::LeftButton, {},
                    dlg.tvProfiles->visualItemRect(back[0]).center());
  ASSERT_EQ(dlg.tvProfiles->currentItem(), back[0]);
  ASSERT_EQ(dlg.CurrentFrame(), frame);  // the same frame shows the other profile
  ASSERT_TRUE(redundancy->isVisibleTo(static_cast<QWidget*>(frame)));
  EXPECT_EQ(redundancy->findChild<QComboBox*>(QStringLiteral("cbFailoverNode"))->currentData().toInt(), 0);
  EXPECT_EQ(redundancy->findChild<QLineEdit*>(QStringLiteral("edFailoverSIPIP"))->text(), QStringLiteral("10.0.0.2"));
  auto* lines = frame->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgRegNumbers"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->DataRowCount(), 2);  // line 1 and the redundancy line
}

}  // namespace
