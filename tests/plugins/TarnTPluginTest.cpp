// DP_TarnT's and DP_VendorAastra's plug-in objects and modules, the key settings, the device
// proxy, both plug-in files loaded by the host's loader, and the memory of many loads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The allocator's count of live bytes comes from AddressSanitizer's interface: the memory case is
// built only where that sanitizer and its header are.
#if defined(__SANITIZE_ADDRESS__)
#define VELM_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test for it sits in an #if of its own
// because a preprocessor without that operator could not parse it in the same condition as the
// defined() check.
#define VELM_ASAN_BUILD 1
#endif
#endif
#if defined(VELM_ASAN_BUILD) && __has_include(<sanitizer/allocator_interface.h>)
#define VELM_ASAN_ALLOCATOR 1
#include <sanitizer/allocator_interface.h>
#endif

#include "AastraConfigLib.h"
#include "AastraPlugin.h"
#include "TarnTTestSupport.h"
#include "common/VelmVersionNote.h"
#include "dphost/PluginManager.h"

// Names and values alternate, each ended by a NUL. The literals are split after each \0 because
// escapes are read before adjacent strings are joined: in one literal, \0 followed by 7 would be
// the single octal escape \07. The 8 and 7 are also the numbers the loader case below gives
// TDevicePluginManager.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// gtest builds a new fixture for each case. The caches are reset before the servant gets its
// answers and once more in TearDown, so that what one case cached under its own settings is not
// met by the next.
struct PluginFixture : ::testing::Test {
  SettingsSandbox settings;
  THostServant servant;
  void SetUp() override {
    ResetTarnTCaches();
    AnswerTarnT(servant);
  }
  void TearDown() override { ResetTarnTCaches(); }
};

// The position is the module index the cases pass to getModule: 3 is Cypress, 4 Ebony, 9 Sequoia.
// Juniper stands before Ficus here, so this is not the order that SortOrder gives.
const char* const kTypes[10] = {"TarnT Acacia", "TarnT Baobab",  "TarnT Catalpa", "TarnT Cypress",  "TarnT Ebony",
                                "TarnT Juniper", "TarnT Ficus", "TarnT Laurel",  "TarnT Mahogany", "TarnT Sequoia"};

TEST_F(PluginFixture, TenModulesFeaturesAndPedigrees) {
  TTarnTPlugin plugin;
  plugin.Construct();
  EXPECT_EQ(plugin.PluginID(), QStringLiteral("TarnT Devices"));
  EXPECT_EQ(plugin.Description(), QStringLiteral("TarnT family devices plugin. Contains TarnT, TarnT Acacia, TarnT "
                                                 "Catalpa, TarnT Ebony, TarnT Juniper, TarnT Mahogany device's frames"));
  ASSERT_EQ(plugin.getModulesCount(), 10);
  int defaultProfiles = 0;
  for (int i = 0; i < 10; ++i) {
    IDevicePluginModule* m = plugin.getModule(i);
    EXPECT_EQ(DPNameText(m->getDeviceType()), QByteArray(kTypes[i])) << i;
    EXPECT_EQ(DLLStrGetFree8(m->getPedigree(), m), QByteArray("Vedavo Phones/TarnT models/") + kTypes[i]);
    for (std::uint32_t f = 0; f <= 9; ++f) {
      // Features 1, 2, 5 and 8 are common to the ten modules. Feature 7 is off for module 0,
      // Acacia, whose default text is empty; the count of 9 default profiles below agrees with
      // that.
      const bool expected = f == 1 || f == 2 || f == 5 || f == 8 || (f == 7 && i != 0);
      EXPECT_EQ(m->getFeature(f), expected) << kTypes[i] << " feature " << f;
    }
    defaultProfiles += m->getFeature(DPF_DEFAULT_PROFILE) ? 1 : 0;
  }
  EXPECT_EQ(defaultProfiles, 9);
  plugin.Destroying();
  // Ficus has index 6 and Juniper 5 in the module list, but by sort order Ficus comes first, so
  // the two orders have to be kept separately. These functions need no module and can run after
  // Destroying.
  EXPECT_LT(PedHierInfo_TarnTEbony().SortOrder, PedHierInfo_TarnTFicus().SortOrder);
  EXPECT_LT(PedHierInfo_TarnTFicus().SortOrder, PedHierInfo_TarnTJuniper().SortOrder);
  EXPECT_LT(PedHierInfo_TarnTJuniper().SortOrder, PedHierInfo_TarnTLaurel().SortOrder);
  EXPECT_LT(PedHierInfo_TarnTLaurel().SortOrder, PedHierInfo_TarnTMahogany().SortOrder);
  EXPECT_EQ(PedHierInfo_TarnTAcacia().SortOrder, 12320);
  EXPECT_EQ(PedHierInfo_TarnTSequoia().SortOrder, 12365);
  THostProfile hp;
  // TTarnTSumacProfileProxy is the Cypress class despite its name. The loop tries each model
  // number, so it fails both when Cypress is refused and when a second model is accepted.
  auto cypress = MakeProxy<TTarnTSumacProfileProxy>(&hp, &servant);
  for (int m = 0; m < kAastraModelCount; ++m)
    EXPECT_EQ(cypress->IsSupportedModel(static_cast<TAastraModels>(m)), m == amTarnTCypress) << m;
}

// Each module makes its model's device proxy, which checks through its model's helper and names
// the module's profile proxy class; the Aastra device proxy has a helper of its own.
TEST_F(PluginFixture, EachModelHasItsOwnDeviceProxyClasses) {
  TTarnTPlugin plugin;
  plugin.Construct();
  ASSERT_EQ(plugin.getModulesCount(), 10);
  // Makes a device proxy from the module's own DeviceClass(), without a profile. getModule returns
  // the boundary interface, so the class is reached by casting to TDevicePluginModule.
  const auto made = [&](IDevicePluginModule* module) {
    THostDevice hd;
    hd.UniqueID = DPNameString("0010AABBCCDD");
    auto* m = dynamic_cast<TDevicePluginModule*>(module);
    EXPECT_NE(m, nullptr);
    std::unique_ptr<TBasicDeviceProxy> d = m->DeviceClass()->Create(&hd, &servant, nullptr, true);
    // This runs for the Aastra proxy at the end of the case too, so TAastraDeviceProxyHelper must
    // also be castable to the TarnT base helper.
    EXPECT_NE(dynamic_cast<TTarnTBaseDeviceProxyHelper*>(static_cast<TDeviceProxy*>(d.get())->Helper()), nullptr);
    return d;
  };
  const auto cypress = made(plugin.getModule(3));
  EXPECT_NE(dynamic_cast<TTarnTSumacDeviceProxy*>(cypress.get()), nullptr);
  EXPECT_NE(dynamic_cast<TTarnTModelDeviceProxyHelper<amTarnTCypress>*>(static_cast<TDeviceProxy*>(cypress.get())->Helper()),
            nullptr);
  const auto sequoia = made(plugin.getModule(9));
  EXPECT_NE(dynamic_cast<TTarnTWalnutDeviceProxy*>(sequoia.get()), nullptr);
  // Null is the wanted result: each model has its own instantiation of the helper template, and
  // with the Cypress one a Sequoia device would be checked as the wrong model.
  EXPECT_EQ(dynamic_cast<TTarnTModelDeviceProxyHelper<amTarnTCypress>*>(static_cast<TDeviceProxy*>(sequoia.get())->Helper()),
            nullptr);
  // The device proxy and the module each name a profile proxy class. They must agree, or a device
  // would read its profile through another model's class.
  EXPECT_EQ(TTarnTSumacDeviceProxy::ModelProfileProxyClass(),
            dynamic_cast<TDevicePluginModule*>(plugin.getModule(3))->ProfileClass());
  EXPECT_EQ(TTarnTWalnutDeviceProxy::ModelProfileProxyClass(),
            dynamic_cast<TDevicePluginModule*>(plugin.getModule(9))->ProfileClass());
  plugin.Destroying();

  TAastraPlugin aastra;
  aastra.Construct();
  const auto a = made(aastra.getModule(0));
  EXPECT_NE(dynamic_cast<TAastraDeviceProxyHelper*>(static_cast<TDeviceProxy*>(a.get())->Helper()), nullptr);
  aastra.Destroying();
}

TEST_F(PluginFixture, AastraModule) {
  TAastraPlugin plugin;
  plugin.Construct();
  EXPECT_EQ(plugin.PluginID(), QStringLiteral("Aastra Device"));
  ASSERT_EQ(plugin.getModulesCount(), 1);
  IDevicePluginModule* m = plugin.getModule(0);
  EXPECT_EQ(DPNameText(m->getDeviceType()), QByteArray("Aastra"));
  EXPECT_EQ(DLLStrGetFree8(m->getPedigree(), m), QByteArray("Aastra SIP Phones/Aastra"));
  EXPECT_EQ(m->getPedigreeOrder(), 60000);
  for (std::uint32_t f = 0; f <= 9; ++f) EXPECT_EQ(m->getFeature(f), f == 1 || f == 2 || f == 5 || f == 8) << f;
  THostProfile hp;
  hp.IsDefault = true;
  // Feature 7 is off for this module, and the update answers false although the profile is marked
  // as the default one.
  EXPECT_FALSE(m->UpdateDefaultProfile(&hp, &servant));
  plugin.Destroying();
}

// ---- key settings ----

TEST_F(PluginFixture, MissingKeyTypesAndKeysBeyondTheModel) {
  THostProfile hp;
  // softkey3 has a label and a value but no type, softkey25 lies beyond the 20 soft keys of the
  // Ebony's default text, and softkey2 is a blf key whose value begins with "mailbox.".
  hp.Custom = "softkey1 type : speeddial\r\nsoftkey3 label : stale\r\nsoftkey3 value : x\r\n"
              "softkey25 type : blf\r\nsoftkey25 value : 7\r\nsoftkey2 type : blf\r\nsoftkey2 value : mailbox.12\r\n";
  auto p = StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant);
  const TAastraKeyArray& soft = p->TarnTKeySettings().KeySettings.Softkeys;
  // Index 2 is softkey3. Without a type it loads as aktNone and is marked Modified, so the flush
  // writes the type "none" and takes out the stale label and value.
  EXPECT_EQ(soft[2].KeyType, aktNone);
  EXPECT_TRUE(soft[2].Modified);
  // The "mailbox." prefix turns blf into aktMailboxMWI in memory; the flush still writes the value
  // as mailbox.12.
  EXPECT_EQ(soft[1].KeyType, aktMailboxMWI);
  p->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey3 type")), QStringLiteral("none"));
  // ValueOf answers <absent> for a key that is not in the list, which differs from a key stored
  // with an empty value.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey3 label")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey3 value")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey25 type")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey25 value")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey2 value")), QStringLiteral("mailbox.12"));
}

TEST_F(PluginFixture, KeyValuesAreQuotedAndRead) {
  THostProfile hp;
  hp.Custom = "tone set : US\r\n";
  auto p = StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant);
  TAastraKeyArray& soft = p->TarnTKeySettings().KeySettings.Softkeys;
  // One value for each quoting rule. A quote inside is doubled and the whole wrapped, so a"b
  // becomes "a""b". Text already in a pair of quotes is written as it is. A # forces quotes,
  // giving "x#1". A lone opening quote counts as text, so "open becomes """open".
  const QString values[] = {QStringLiteral("a\"b"), QStringLiteral("\"as is\""), QStringLiteral("x#1"),
                            QStringLiteral("\"open")};
  for (int i = 0; i < 4; ++i) {
    soft[static_cast<std::size_t>(i)].KeyType = aktSpeeddial;
    soft[static_cast<std::size_t>(i)].Value = values[i];
    soft[static_cast<std::size_t>(i)].KeyLabel = QStringLiteral("L\n") + QString::number(i);
    // The fields are assigned directly, so the flag is set by hand as well; loading sets it itself
    // when it corrects a key, as with softkey3 in the case above.
    soft[static_cast<std::size_t>(i)].Modified = true;
  }
  p->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey1 value")), QStringLiteral("\"a\"\"b\""));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey2 value")), QStringLiteral("\"as is\""));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey3 value")), QStringLiteral("\"x#1\""));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey4 value")), QStringLiteral("\"\"\"open\""));
  // A line break in a label adds no key.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey1 label")), QStringLiteral("L 0"));
  auto back = StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant);
  const TAastraKeyArray& read = back->TarnTKeySettings().KeySettings.Softkeys;
  EXPECT_EQ(read[0].Value, QStringLiteral("a\"b"));
  // The one value that does not come back unchanged: quoted text was taken as already in file
  // form, and reading strips the pair.
  EXPECT_EQ(read[1].Value, QStringLiteral("as is"));
  EXPECT_EQ(read[2].Value, QStringLiteral("x#1"));
  EXPECT_EQ(read[3].Value, QStringLiteral("\"open"));
}

TEST_F(PluginFixture, ExpansionModulesAddedAndRemoved) {
  THostProfile hp;
  hp.Custom = "vedavo slot count : 2\r\nvedavo slot1 : 536EM\r\nvedavo slot2 : 560EM\r\n"
              "expmod2 key1 type : speeddial\r\nexpmod2 key1 label : Front\r\nexpmod2 key1 value : 21\r\n"
              "expmod1 key1 type : speeddial\r\nexpmod1 key1 label : gone\r\nexpmod1 key1 value : 22\r\n";
  auto p = StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant);
  TTarnTKeySettings& keys = p->TarnTKeySettings();
  // Modules and keys count from 0 in memory and from 1 in the text, so ExpKeys[1][0] is expmod2
  // key1. A 560EM reads as model 1 and has 60 keys.
  EXPECT_EQ(keys.KeySettings.ExpModels[1], 1);
  EXPECT_EQ(keys.GetKeyCount(akpExpansionModule, 1), 60);
  EXPECT_EQ(keys.KeySettings.ExpKeys[1][0].KeyLabel, QStringLiteral("Front"));
  p->FlushChanges();
  KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("expmod1 key1 label")), QStringLiteral("<absent>"));  // 536EM shows no labels
  EXPECT_EQ(ValueOf(kv, QStringLiteral("expmod2 key1 label")), QStringLiteral("Front"));
  // Loaded from the text just flushed, so expmod1 key1 must have kept its value 22 although its
  // label was dropped. Lowering the count to 1 then has to remove slot 2 and each key that begins
  // with expmod2.
  auto q = StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant);
  q->SIPSettings.ExpansionCount = 1;
  q->FlushChanges();
  kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("vedavo slot count")), QStringLiteral("1"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("vedavo slot2")), QStringLiteral("<absent>"));
  for (const auto& [k, v] : kv) EXPECT_FALSE(k.startsWith(QStringLiteral("expmod2"))) << k.toStdString();
  EXPECT_EQ(ValueOf(kv, QStringLiteral("expmod1 key1 value")), QStringLiteral("22"));
  // A model without the second module gets the first that fits.
  q->TarnTKeySettings().KeySettings.ExpModels[0] = 1;
  q->TarnTKeySettings().CustomizeExpansionModules(amTarnTCatalpa);
  EXPECT_EQ(q->TarnTKeySettings().KeySettings.ExpModels[0], 0);
}

// ---- device proxy ----

QByteArray LinesTwoAndThree() {
  return "sip line2 registrar vedavo source : 0\r\nsip line2 registrar ip : 10.1.1.1\r\n"
         "sip line3 registrar vedavo source : 1\r\nsip line3 registrar ip : 10.3.3.3\r\n"
         "prgkey1 type : speeddial\r\nprgkey1 value : 31\r\nprgkey2 type : pickup\r\nprgkey2 value : pickup\r\n";
}

TEST_F(PluginFixture, DeviceLinesFollowTheProfile) {
  THostProfile hp;
  hp.Custom = LinesTwoAndThree();
  THostDevice hd;
  hd.UniqueID = DPNameString("0010AABBCCDD");
  hd.Mac.mac[5] = 1;
  hd.Custom = "sip line1 user name : old1\r\nsip line2 auth name : a2\r\nsip line3 user name : u3\r\n"
              "sip line3 password : \"p#3\"\r\nsip line4 screen name : s4\r\nprgkey1 type : speeddial\r\n"
              "prgkey1 value : 41\r\n";
  auto d = DeviceProxy<TTarnTBaseDeviceProxy>(hd, servant, StoredProfileProxy<TTarnTBaobabProfileProxy>(hp, servant));
  EXPECT_EQ(d->LineCount(), 2);
  EXPECT_EQ(d->GetHomeVelmIndex(), 1);  // line 2 is the first registering with the system
  EXPECT_EQ(d->Settings.Lines[0].DeviceID, QString());  // index 0 is line 2, not the home index
  EXPECT_EQ(d->Settings.Lines[1].DeviceID, QStringLiteral("0010AABBCCDD"));
  EXPECT_EQ(d->Settings.Lines[1].Password, QStringLiteral("p#3"));
  // Device keys: its own key 1, the profile's key 2.
  const TAastraKeyArray& prg = d->TarnTKeySettings().KeySettings.PrgKeys;
  EXPECT_EQ(prg[0].Value, QStringLiteral("41"));
  // UseProfile separates the two sources: key 1 is the device's own and is written back, key 2 was
  // taken from the profile and stays out of the device text.
  EXPECT_FALSE(prg[0].UseProfile);
  EXPECT_EQ(prg[1].KeyType, aktPickup);
  EXPECT_TRUE(prg[1].UseProfile);
  // In the text a line break would start a new key, so the flush writes a space. hd.Greeting is a
  // field outside the text and keeps the break.
  d->Settings.Lines[0].ScreenName = QStringLiteral("Front\ndesk");
  d->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hd.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line1 user name")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line4 screen name")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line2 screen name")), QStringLiteral("Front desk"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line3 user name")), QStringLiteral("0010AABBCCDD"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line3 password")), QStringLiteral("\"p#3\""));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("prgkey2 type")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("prgkey1 value")), QStringLiteral("41"));
  EXPECT_EQ(hd.Greeting, QStringLiteral("Front\ndesk"));
  EXPECT_EQ(hd.Protocol, ptSIP);
}

TEST_F(PluginFixture, DeviceWithoutProfileKeepsNineLines) {
  THostDevice hd;
  hd.UniqueID = DPNameString("dev1");
  hd.Custom = "sip line9 screen name : nine\r\nsip line5 user name : five\r\n";
  auto d = MakeProxy<TTarnTBaseDeviceProxy>(&hd, &servant, nullptr, true);
  EXPECT_EQ(d->LineCount(), 9);
  EXPECT_EQ(d->Settings.Lines[8].ScreenName, QStringLiteral("nine"));
  d->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hd.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line5 user name")), QStringLiteral("five"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line9 screen name")), QStringLiteral("nine"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line7 password")), QString());
  EXPECT_EQ(hd.Greeting, QStringLiteral("dev1"));  // empty first screen name
}

TEST_F(PluginFixture, DeviceChecksAndScreenName) {
  THostProfile hp;
  hp.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 0\r\n"
              "sip line3 registrar vedavo source : 1\r\ndhcp : 0\r\n";
  THostDevice hd;
  hd.UniqueID = DPNameString("dev1");
  hd.Mac.mac[0] = 2;
  hd.Greeting = QStringLiteral("Hall");
  auto d = DeviceProxy<TTarnTBaseDeviceProxy>(hd, servant, StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant));
  EXPECT_EQ(Check(*d).message, QStringLiteral("Invalid LAN IP address"));
  d->AssignedIP.version = 4;
  d->AssignedIP.ip4 = 0x7F000001u;
  EXPECT_TRUE(Check(*d).message.startsWith(QStringLiteral("Invalid LAN IP address: "))) << Check(*d).message.toStdString();
  d->AssignedIP.ip4 = 0x0A000005u;
  EXPECT_EQ(Check(*d).level, dclNone) << Check(*d).message.toStdString();
  // Line 2 also registers with the system's own address, with the home line's id.
  d->Settings.Lines[1].DeviceID = QStringLiteral("dev1");
  EXPECT_EQ(Check(*d).message, QStringLiteral("Line 1 and 2 have the same Device ID"));
  d->Settings.Lines[1].DeviceID = QStringLiteral("other");
  d->Settings.Lines[2].DeviceID = QStringLiteral("dev1");  // line 3 registers elsewhere
  EXPECT_EQ(Check(*d).level, dclNone);
  // This flush also replaces the greeting "Hall": the first screen name is empty, so the UniqueID
  // dev1 takes its place, and setting dev1 afterwards is no change.
  d->FlushChanges();
  EXPECT_EQ(ValueOf(Pairs(QString::fromUtf8(hd.Custom)), QStringLiteral("ip")), QStringLiteral("10.0.0.5"));
  EXPECT_FALSE(d->SetScreenName(&servant, QStringLiteral("dev1")));  // the greeting it has
  EXPECT_TRUE(d->SetScreenName(&servant, QStringLiteral("Desk")));
  d->FlushChanges();
  EXPECT_EQ(hd.Greeting, QStringLiteral("Desk"));
  EXPECT_EQ(ValueOf(Pairs(QString::fromUtf8(hd.Custom)), QStringLiteral("ip")), QStringLiteral("10.0.0.5"));
  hd.Mac = TdpMACAddress();
  auto zero = DeviceProxy<TTarnTBaseDeviceProxy>(hd, servant, StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant));
  EXPECT_EQ(Check(*zero).message, QStringLiteral("Invalid MAC address"));
}

TEST_F(PluginFixture, InvalidDeviceTextIsKept) {
  THostDevice hd;
  hd.UniqueID = DPNameString("dev1");
  hd.Custom = "no colon\r\n";
  auto d = MakeProxy<TTarnTBaseDeviceProxy>(&hd, &servant, nullptr, true);
  EXPECT_FALSE(d->BodyValid());
  EXPECT_EQ(Check(*d).message, QStringLiteral("Configuration is invalid."));
  d->FlushChanges();
  // One line without a colon makes the whole text invalid, and the flush then leaves the stored
  // bytes alone so that they can still be corrected.
  EXPECT_EQ(hd.Custom, QByteArray("no colon\r\n"));
}

// ---- through the module and the plug-in files ----

TEST_F(PluginFixture, ModulesThroughTheBoundary) {
  TTarnTPlugin plugin;
  plugin.Construct();
  IDevicePluginModule* ebony = plugin.getModule(4);
  THostProfile hp;
  hp.IsDefault = true;
  EXPECT_TRUE(ebony->UpdateDefaultProfile(&hp, &servant));
  EXPECT_TRUE(hp.Custom.contains("softkey1 label : Voicemail\r\n"));
  PAnsiString message = nullptr;
  EXPECT_EQ(ebony->ValidateProfile(&hp, &servant, &message), clvNone);
  DLLStrGetFree8(message, ebony);
  THostDevice hd;
  hd.UniqueID = DPNameString("dev1");
  hd.Mac.mac[5] = 9;
  // The streamed part is evaluated only when the check fails, so it reads the message with
  // DLLStrGet and leaves the freeing to the next line, which runs in both cases.
  EXPECT_EQ(ebony->ValidateDevice(&hd, &hp, &servant, &message), clvNone) << DLLStrGet(message).constData();
  DLLStrGetFree8(message, ebony);
  EXPECT_TRUE(ebony->SetScreenName(&hd, &hp, &servant, u"Lobby"));
  EXPECT_EQ(hd.Greeting, QStringLiteral("Lobby"));
  EXPECT_TRUE(hd.Custom.contains("sip line1 screen name : Lobby\r\n"));
  TVelmConfigChangeList changes;
  changes.Add(velmcpIP, QStringLiteral("10.1.1.1"), QStringLiteral("10.4.4.4"), 0);
  EXPECT_TRUE(ebony->UpdateVelmConfigInProfile(&hp, &servant, &changes));
  EXPECT_TRUE(hp.Custom.contains("sip line1 registrar ip : 10.4.4.4\r\n"));
  plugin.Destroying();
}

TEST_F(PluginFixture, PluginFilesLoadBesideTheLibrary) {
  // Declared before the manager, so the folder is deleted after the manager is gone. The library
  // is copied in beside the plug-ins, as the case is about finding it there.
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_TARNT_FILE), dir.filePath(QStringLiteral("DP_TarnT.plg"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_AASTRA_FILE), dir.filePath(QStringLiteral("DP_VendorAastra.plg"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_TARNM_FILE), dir.filePath(QStringLiteral("DP_TarnM.plg"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(AASTRA_LIB_FILE), dir.filePath(QStringLiteral("libAastraConfigLib.so"))));
  TDevicePluginManager m(8, 7);
  m.LoadFromFolder(dir.path());
  EXPECT_TRUE(m.LoadingErrors().isEmpty()) << m.LoadingErrors().join(QLatin1Char('\n')).toStdString();
  // Four files lie in the folder and three count: the shared library is no plug-in, and its
  // presence must not be reported as a loading error either.
  EXPECT_EQ(m.PluginsCount(), 3);
  for (const char* t : kTypes) EXPECT_NE(m.Find(QLatin1String(t)), nullptr) << t;
  IDevicePluginModule* aastra = m.Find(QStringLiteral("Aastra"));
  ASSERT_NE(aastra, nullptr);
  THostProfile hp;
  hp.Custom = "vedavo phone model : 57i\r\nadmin password : \"\"\r\n";
  PAnsiString message = nullptr;
  EXPECT_EQ(aastra->ValidateProfile(&hp, &servant, &message), clvError);
  EXPECT_EQ(DLLStrGetFree8(message, aastra), QByteArray("Please specify a Local Administrator Password"));
  IDevicePluginModule* sequoia = m.Find(QStringLiteral("TarnT Sequoia"));
  THostProfile hs;
  hs.IsDefault = true;
  EXPECT_TRUE(sequoia->UpdateDefaultProfile(&hs, &servant));
  // Of the expected new profiles Sequoia's is the one with this key, so finding it shows that the
  // loaded file brought the right model's text along.
  EXPECT_TRUE(hs.Custom.contains("sip contact matching : 2\r\n"));
}

#ifdef VELM_ASAN_ALLOCATOR
// Memory stays flat over many loads of a fully keyed profile and a device.
TEST_F(PluginFixture, MemoryFlatOverManyLoads) {
  TTarnTPlugin plugin;
  plugin.Construct();
  IDevicePluginModule* walnut = plugin.getModule(9);
  THostProfile hp;
  hp.IsDefault = true;
  ASSERT_TRUE(walnut->UpdateDefaultProfile(&hp, &servant));
  THostDevice hd;
  hd.UniqueID = DPNameString("dev1");
  hd.Mac.mac[5] = 9;
  hd.Custom = "sip line1 screen name : Lobby\r\nsoftkey9 type : blf\r\nsoftkey9 value : 12\r\n";
  // Compared again after the rounds, so a configuration handle left open shows up even if it holds
  // little memory.
  const std::uint32_t handles = AastraConfigHandleCount();
  auto round = [&] {
    PAnsiString message = nullptr;
    walnut->ValidateDevice(&hd, &hp, &servant, &message);
    DLLStrGetFree8(message, walnut);
  };
  // The first 500 rounds fill the caches and whatever else is kept for reuse, so that the count
  // taken next does not treat them as growth.
  for (int i = 0; i < 500; ++i) round();
  const std::size_t warm = __sanitizer_get_current_allocated_bytes();
  for (int i = 0; i < 10000; ++i) round();
  const std::size_t after = __sanitizer_get_current_allocated_bytes();
  EXPECT_EQ(AastraConfigHandleCount(), handles);
  // The margin is 262144 bytes over 10000 rounds, about 26 bytes a round, so even one small block
  // lost in each round fails the check.
  EXPECT_LT(after, warm + 256 * 1024) << warm << " -> " << after;
  plugin.Destroying();
}

#endif  // VELM_ASAN_ALLOCATOR

}  // namespace
