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
// In the device editor of a TarnT Ebony device: "Edit as Text", then OK; in the text dialog: a
// screen name added to the text, then OK. Reading: the text dialog's text, kept in the string.
int TarnTEditAsTextScript(QDialog* d);
int TarnTTextFormScript(QDialog* d);
int TarnTReadTextScript(QDialog* d);
int TarnTReadTextFormScript(QDialog* d);
extern QString TarnTReadTextScriptResult;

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
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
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

TEST_F(TarnTSim, DeviceTextEditedAsTextIsStoredAndReadBack) {
  {
    TfrmMDevices w;
    w.Open();
    std::int64_t ebony = 0;
    TDeviceProfileList& p = w.Model().Profiles();
    for (int i = 0; i < p.Count(); ++i)
      if (p.Profiles(i)->DeviceType() == QLatin1String("TarnT Ebony")) {
        const DB_ID id = p.Profiles(i)->GetObjectId();
        ebony = std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
      }
    ASSERT_NE(ebony, 0);
    w.InsertDevice(ebony, QStringLiteral("024F1D0B1901"), QStringLiteral("02-4F-1D-0B-19-01"));
    ASSERT_TRUE(w.ApplyChanges(false));
    w.SelectRows({0});
    qtvcl::DialogRunner::PushScript(&TarnTEditAsTextScript);
    qtvcl::DialogRunner::PushScript(&TarnTTextFormScript);
    ASSERT_TRUE(w.EditSelected());
    ASSERT_TRUE(w.ApplyChanges(false));
  }
  TfrmMDevices again;
  again.Open();
  ASSERT_EQ(again.VisibleRows().size(), 1u);
  EXPECT_EQ(again.VisibleRows()[0].Greeting, QStringLiteral("Hall"));
  again.SelectRows({0});
  TarnTReadTextScriptResult.clear();
  qtvcl::DialogRunner::PushScript(&TarnTReadTextScript);
  qtvcl::DialogRunner::PushScript(&TarnTReadTextFormScript);
  again.EditSelected();
  EXPECT_TRUE(TarnTReadTextScriptResult.contains(QStringLiteral("sip line1 screen name : Hall")))
      << TarnTReadTextScriptResult.toStdString();
}

}  // namespace
