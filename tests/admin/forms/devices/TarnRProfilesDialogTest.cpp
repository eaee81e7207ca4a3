// The device profiles dialog of VelmAdmin with the real DP_TarnR plug-in, over an edited list: a
// TarnR Maple gateway profile edited in its frame through the frame's UI-test wrapper and applied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "ProfilesFixture.h"
#include "common/VelmVersionNote.h"
#include "core/CentralServices.h"
#include "core/DPProgramFacts.h"
#include "core/DeviceTypeFeatures.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "forms/devices/DeviceProfiles.h"
#include "forms/devices/DeviceProfilesModel.h"
#include "forms/devices/DevicePluginTreeUtils.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

namespace {

class TModifyFacts : public TDPSystemFacts {
 public:
  bool CanModifyDevices() override { return true; }
};

// The plug-in is loaded by the binary's environment (TarnRVelmsimTest.cpp).
struct TarnRProfilesDialog : ::testing::Test {
  void SetUp() override {
    qtvcl::DialogRunner::ClearScript();
    SetDPSystemFacts(std::make_shared<TModifyFacts>());
  }
  void TearDown() override { InstallDPProgramFacts(); }
};

int run(QObject* frame, int kind, const char* name, const char* p2 = "", const char* p3 = "") {
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  if (!w) return -2;
  TUTCRequest r;
  r.name = name;
  r.p2 = p2;
  r.p3 = p3;
  w->SetParams(&r);
  switch (kind) {
    case utc_command: return w->UTCCommand();
    case utc_set: return w->UTCSet();
    default: return w->UTCTableSet();
  }
}

TEST_F(TarnRProfilesDialog, GatewayProfileIsEditedAppliedAndShownAgain) {
  TProfilesFixture f;
  f.AddProfile("TarnR Maple", "TarnR Maple", true);
  auto dlg = std::make_unique<TdlgDeviceProfiles>(f.Model(), LoadedPedModules(), true);
  dlg->show();
  dlg->InitDialog(QStringLiteral("TarnR Maple"));
  dlg->NewProfile(QStringLiteral("TarnR Maple"), QStringLiteral("Branch gateway"));
  QObject* frame = dlg->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->metaObject()->className(), "TTarnRMapleProfileFrame");
  const char* sets[][2] = {{"DHCP5", "true"},
                           {"EnableFirewall", "true"},
                           {"WANConnextTyp", "Static IP"},
                           {"WANSubMask", "255.255.255.0"},
                           {"WANDefGateway", "203.0.113.1"},
                           {"LANSubMask", "255.255.255.0"},
                           {"rbTFTP5", ""},
                           {"EditTFTP5", "192.168.10.1"},
                           {"ActAsDHCP", "true"},
                           {"PhoneIPSubMask", "255.255.255.0"},
                           {"EnableVPN", "true"},
                           {"RemoteLAN", "10.20.0.0"},
                           {"RemoteLANDevider", "16"},
                           {"RemoteIP", "198.51.100.7"},
                           {"KeyManagement", "Automatic (IKE)"}};
  for (const auto& s : sets) EXPECT_EQ(run(frame, utc_set, s[0], s[1]), 1) << s[0];
  for (const char* a : {"AddLANtoWAN", "AddLANtoWAN", "AddRoute"}) EXPECT_EQ(run(frame, utc_command, a), 0);
  EXPECT_EQ(run(frame, utc_table_set, "LANtoWANGrid", "Filter Name", "web"), 1);
  EXPECT_EQ(run(frame, utc_table_set, "LANtoWANGrid", "Protocol", "6 - TCP"), 1);
  EXPECT_EQ(run(frame, utc_table_set, "RoutingGrid", "Route", "172.16.0.0"), 1);
  EXPECT_EQ(run(frame, utc_table_set, "RoutingGrid", "Gateway", "192.168.10.254"), 1);
  EXPECT_TRUE(dlg->btnProfileApply->isEnabled()) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  dlg->btnProfileApply->click();
  EXPECT_EQ(f.States(), (QStringList{"TarnR Maple:0", "Branch gateway:1"}));
  const QByteArray custom = f.Custom(1);
  for (const char* v : {"Gateway = 3405803777", "198.51.100.7", "172.16.0.0", "192.168.10.254", "web"})
    EXPECT_TRUE(custom.contains(v)) << v << "\n" << custom.constData();

  // Shown again from the list, the frame reads the stored text back.
  std::int64_t created = 0, def = 0;
  for (const TPedProfile& p : f.Model().Profiles()) (p.IsDefault ? def : created) = p.Id;
  dlg->SelectProfile(def);
  dlg->SelectProfile(created);
  frame = dlg->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  ASSERT_NE(w, nullptr);
  TUTCRequest r;
  r.name = "LANtoWANGrid";
  r.p2 = "Filter Name";
  r.p3 = "web";
  w->SetParams(&r);
  EXPECT_TRUE(w->UTCTableFind());
  r.name = "RoutingGrid";
  r.p2 = "Gateway";
  r.p3 = "192.168.10.254";
  EXPECT_TRUE(w->UTCTableFind());
}

}  // namespace
