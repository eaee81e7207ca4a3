// The device profiles dialog with DP_TarnT loaded: a new TarnT profile gets its model's default
// text, keys and an expansion module are applied through the plug-in's frame, and the edited
// profile holds them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ProfilesFixture.h"
#include "common/VelmVersionNote.h"
#include "core/CentralServices.h"
#include "core/DeviceTypeFeatures.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "forms/devices/DeviceProfiles.h"
#include "qtvcl/DialogRunner.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

class TModifyFacts : public TDPSystemFacts {
 public:
  bool CanModifyDevices() override { return true; }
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

}  // namespace
