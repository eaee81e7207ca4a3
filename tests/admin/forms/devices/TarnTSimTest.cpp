// DP_TarnT in VelmAdmin against velmsim (127.0.195.1): opening the managed devices window stores
// the TarnT models' default profiles from their default texts, and a profile made in the profiles
// dialog with keys and an expansion module applied through the plug-in's frame is stored and read
// back from the system.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DPProgramFacts.h"
#include "core/DeviceTypeFeatures.h"
#include "core/Globals.h"
#include "core/ResidentDevices.h"
#include "forms/devices/MDevices.h"
#include "qtvcl/DialogRunner.h"

#include <memory>
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreLogin.h"
#include "../../core/CoreTestEnvironment.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

// In the profiles dialog: a new TarnT Ebony profile "Reception" with one expansion module and keys
// typed on its Advanced tab, then OK (TarnTSimDialogScript.cpp; the dialog's header does not share
// a unit with the server records).
int TarnTKeyedProfileScript(QDialog* d);

namespace {

constexpr const char* kPassword = "TarnT-Sim-Pw-195";

class TarnTSimEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNT_FILE), folder.filePath(QStringLiteral("DP_TarnT.plg")));
    QFile::copy(QStringLiteral(AASTRA_LIB_FILE), folder.filePath(QStringLiteral("libAastraConfigLib.so")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
    InstallDPProgramFacts();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new TarnTSimEnvironment);

class TarnTSim : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.195.1"), QLatin1String(kPassword)));
    Globals().CurrLogUsrAdminProfile.Access.fill(aatYes);
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // The stored Custom text of the profile of that name.
  QByteArray storedCustom(const QString& name) {
    TDeviceProfileList l;
    l.Velm_GetDeviceProfileList();
    for (int i = 0; i < l.Count(); ++i)
      if (l.Profiles(i)->Name() == name) return l.Profiles(i)->PluginValues().Custom;
    return QByteArray("<none>");
  }
  QStringList storedNames() {
    TDeviceProfileList l;
    l.Velm_GetDeviceProfileList();
    QStringList out;
    for (int i = 0; i < l.Count(); ++i) out << l.Profiles(i)->Name() + QLatin1Char('/') + l.Profiles(i)->DeviceType();
    return out;
  }

  Sim_Fixture system{sim_options(195, 1, kPassword)};
};

TEST_F(TarnTSim, DefaultProfilesAndAKeyedProfileAreStoredAndReadBack) {
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  TfrmMDevices w;
  w.Open();
  const QByteArray ebony = storedCustom(QStringLiteral("<Default - TarnT Ebony>"));
  EXPECT_TRUE(ebony.contains("softkey1 label : Voicemail\r\n")) << storedNames().join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(ebony.contains("sip dial plan : \"x+#|xx+**\"\r\n"));
  EXPECT_EQ(storedCustom(QStringLiteral("<Default - TarnT Acacia>")), QByteArray("<none>"));  // no default profile

  qtvcl::DialogRunner::PushScript(&TarnTKeyedProfileScript);
  w.ShowProfiles();
  ASSERT_TRUE(w.ApplyChanges(false));
  const QByteArray stored = storedCustom(QStringLiteral("Reception"));
  EXPECT_TRUE(stored.contains("vedavo slot count : 1\r\n")) << stored.constData();
  EXPECT_TRUE(stored.contains("vedavo slot1 : 560EM\r\n"));
  EXPECT_TRUE(stored.contains("expmod1 key2 label : Sales\r\n"));
  EXPECT_TRUE(stored.contains("softkey9 value : 400\r\n"));
}

}  // namespace
