// DP_VendorCisco7960 and DP_AnySIP: their proxies, fixed values, defaults and checks, and their
// modules.
#include <gtest/gtest.h>

#include "Cisco7960Proxies.h"
#include "GenericProxies.h"
#include "TarnTestSupport.h"

namespace {

TEST(Cisco7960, ConfigurationTextKeepsItsLines) {
  THostProfile hp;
  THostServant servant;
  auto p = NewProfileProxy<TCisco7960ProfileProxy>(hp, servant);
  EXPECT_EQ(DPNameText(p->DeviceType), QByteArray("CISCO 7960"));
  EXPECT_EQ(p->Codecs, 7);
  EXPECT_EQ(p->NumberOfLines, 6);
  EXPECT_EQ(p->DisplayType, devdtAlphanum);
  EXPECT_TRUE(p->SupportsSIPBasedUpdate);
  EXPECT_FALSE(p->SyslogIfNotRegistered);
  p->CiscoConfig = QStringLiteral("line1_name: 201\r\nproxy1_address: \"10.1.2.3\"\r\n");
  p->FlushChanges();
  EXPECT_TRUE(hp.Custom.contains("Other")) << hp.Custom.toStdString();
  EXPECT_FALSE(hp.Custom.contains("\r")) << hp.Custom.toStdString();
  auto q = StoredProfileProxy<TCisco7960ProfileProxy>(hp, servant);
  EXPECT_EQ(q->CiscoConfig, p->CiscoConfig);
  TConfigFileArray files{TConfigFile{}};
  q->UpdateConfigFiles(files);
  EXPECT_TRUE(files.isEmpty());
}

TEST(Cisco7960, DeviceAndModule) {
  THostProfile hp;
  THostServant servant;
  THostDevice hd;
  auto d = MakeProxy<TCisco7960DeviceProxy>(&hd, &servant, NewProfileProxy<TCisco7960ProfileProxy>(hp, servant).release(), true);
  d->Initialize(PluginFrameFlag(pffCreating), false);
  EXPECT_EQ(d->Greeting, QStringLiteral("Cisco 7960"));
  EXPECT_EQ(d->Protocol, ptSIP);
  TCisco7960Plugin plugin;
  plugin.Construct();
  EXPECT_EQ(plugin.PluginID(), QStringLiteral("Cisco 7960 Device"));
  EXPECT_EQ(plugin.Description(), QStringLiteral("Cisco 7960 device plugin. Contains Cisco 7960 device's frames"));
  ASSERT_EQ(plugin.getModulesCount(), 1);
  plugin.Destroying();
}

TEST(AnySIP, ProfileDefaultsAndOptions) {
  THostProfile hp;
  THostServant servant;
  auto p = NewProfileProxy<TGenericProfileProxy>(hp, servant);
  EXPECT_EQ(p->Codecs, 3);
  EXPECT_EQ(p->NumberOfLines, 1);
  EXPECT_TRUE(p->SendsSIPRegister);
  EXPECT_EQ(p->Options.FindByTag(POT_AutoAnswerType)->Value, 0);
  p->Codecs = 0;
  p->Options.FindByTag(POT_AutoAnswerType)->Value = 2;
  hp.Custom = "kept as it is";
  p->FlushChanges();
  EXPECT_EQ(hp.Custom, QByteArray("kept as it is"));  // nothing in the settings tree
  auto q = StoredProfileProxy<TGenericProfileProxy>(hp, servant);
  EXPECT_EQ(q->Codecs, 0);
  EXPECT_EQ(q->Options.FindByTag(POT_AutoAnswerType)->Value, 2);
  EXPECT_EQ(DPNameText(q->DeviceType), QByteArray("Generic"));
}

TEST(AnySIP, ContactNeededWithoutRegistration) {
  THostProfile hp;
  THostServant servant;
  hp.SendsSIPRegister = false;
  THostDevice hd;
  hd.UniqueID = DPNameString("door");
  auto d = DeviceProxy<TGenericDeviceProxy>(hd, servant, StoredProfileProxy<TGenericProfileProxy>(hp, servant));
  EXPECT_EQ(Check(*d).message, QStringLiteral("Contact is empty"));
  d->AssignedContact = "sip:door@10.0.0.5";
  EXPECT_EQ(Check(*d).level, dclNone);
  hp.SendsSIPRegister = true;
  hd.AssignedContact.clear();
  auto r = DeviceProxy<TGenericDeviceProxy>(hd, servant, StoredProfileProxy<TGenericProfileProxy>(hp, servant));
  EXPECT_EQ(Check(*r).level, dclNone);
  EXPECT_EQ(r->Protocol, ptSIP);
}

// Each new device gets its own random password of six lower-case letters.
TEST(AnySIP, NewDevicesGetTheirOwnPassword) {
  THostProfile hp;
  THostServant servant;
  QSet<QByteArray> seen;
  for (int i = 0; i < 8; ++i) {
    THostDevice hd;
    auto d = MakeProxy<TGenericDeviceProxy>(&hd, &servant, NewProfileProxy<TGenericProfileProxy>(hp, servant).release(), true);
    d->Initialize(PluginFrameFlag(pffCreating), false);
    const QByteArray pw = DPNameText(d->ProxyPassword);
    ASSERT_EQ(pw.size(), 6);
    for (char c : pw) EXPECT_TRUE(c >= 'a' && c <= 'z') << pw.constData();
    seen.insert(pw);
  }
  EXPECT_GT(seen.size(), 1);
}

}  // namespace
