// DP_TarnR's plug-in object and modules, and both plug-in files loaded by the host's loader next
// to DP_TarnM, each answering through its own classes.
#include <gtest/gtest.h>

#include <QFile>
#include <stdexcept>
#include <string>
#include <QTemporaryDir>

#include "TarnRPedigrees.h"
#include "TarnRPlugin.h"
#include "TarnTestSupport.h"
#include "common/VelmVersionNote.h"
#include "dphost/PluginManager.h"

// Exercises the plug-in in two ways: as a TTarnRPlugin object brought up with Construct inside the
// test, and as plug-in files copied into a temporary folder and loaded by TDevicePluginManager.
// Both ways are compared with kTable, whose row number is the module index and whose type is the
// name looked up in the loaded files, so a further model needs a row in the right place and a new
// count in the loops. Modules work on host profiles and devices, and a message they return is read
// with DLLStrGetFree8 together with the module that made it.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

struct Row {
  const char* type;
  // The parent path alone. A module answers with this, a slash and its type, so the Wisp row
  // stands for "Vedavo Phones/Wisp models/Wisp Willow".
  const char* pedigree;
  int order;
};

// Listed by module index, not by sort order: Maple is index 6 but sorts at 12100, after Hazel at
// index 9 with 11900. Moving a row breaks the tests that pick modules 0, 4 and 5 by number.
const Row kTable[] = {
    {"TarnK Ash", "Vedavo Phones/TarnK models", 11100},
    {"TarnK Elm", "Vedavo Phones/TarnK models", 11200},
    {"TarnK Pine", "Vedavo Phones/TarnK models", 11300},
    {"TarnK Fir", "Vedavo Phones/TarnK models", 11400},
    {"TarnK Yew", "Vedavo Phones/TarnK models", 11500},
    {"TarnR Beech", "Vedavo Phones/TarnR Beech models", 11600},
    {"TarnR Maple", "Vedavo Phones/TarnR Beech models", 12100},
    {"Wisp Willow", "Vedavo Phones/Wisp models", 12500},
    {"TarnR Cedar", "Vedavo Phones/TarnR Beech models", 11800},
    {"TarnR Hazel", "Vedavo Phones/TarnR Beech models", 11900},
    {"TarnR Larch", "Vedavo Phones/TarnR Beech models", 12200},
    {"TarnR Rowan", "Vedavo Phones/TarnR Beech models", 12300},
};

TEST(TarnRPlugin, TwelveModulesInTableOrder) {
  TTarnRPlugin plugin;
  plugin.Construct();
  EXPECT_EQ(plugin.PluginID(), QStringLiteral("TarnR Devices"));
  EXPECT_EQ(plugin.PluginType(), QStringLiteral("DevicePlugin"));
  EXPECT_EQ(plugin.Description(),
            QStringLiteral("TarnR family devices plugin. Contains TarnK Ash, TarnK Elm, TarnK Pine, TarnK Fir, TarnK "
                           "Yew, TarnR Beech TarnR Maple and Wisp Willow device's frames"));
  // Fatal on a mismatch, because the loop uses the same twelve indexes for the plug-in and for the
  // table.
  ASSERT_EQ(plugin.getModulesCount(), 12);
  for (int i = 0; i < 12; ++i) {
    IDevicePluginModule* m = plugin.getModule(i);
    EXPECT_EQ(DPNameText(m->getDeviceType()), QByteArray(kTable[i].type)) << i;
    EXPECT_EQ(m->getPedigreeOrder(), kTable[i].order) << i;
    EXPECT_EQ(DLLStrGetFree8(m->getPedigree(), m), QByteArray(kTable[i].pedigree) + '/' + kTable[i].type) << i;
  }
  plugin.Destroying();
}

TEST(TarnRPlugin, FeatureAnswers) {
  TTarnRPlugin plugin;
  plugin.Construct();
  for (int i = 0; i < 12; ++i) {
    IDevicePluginModule* m = plugin.getModule(i);
    // Index 4 is TarnK Yew, the one module expected to answer feature 7. The refusals for 0, 3, 4,
    // 6 and 9 are checked along with the features offered.
    const bool yew = i == 4;
    for (std::uint32_t f = 0; f <= 9; ++f) {
      const bool expected = f == 1 || f == 2 || f == 5 || f == 8 || (yew && f == 7);
      EXPECT_EQ(m->getFeature(f), expected) << kTable[i].type << " feature " << f;
    }
  }
  plugin.Destroying();
}

// The abstract module bases name no frame classes: only a model's own class does.
template <class Base>
struct FrameClassProbe : Base {
  using Base::Base;
  using Base::GetDeviceFormClass;
  using Base::GetProfileFormClass;
};

TEST(TarnRPlugin, OnlyTheModelClassesNameFrameClasses) {
  TTarnRPlugin plugin;
  // Calls both accessors and demands a logic_error that names the base class; coming back at all
  // is recorded as a failure. The generic parameter lets one lambda serve probes over different
  // bases.
  const auto refused = [](auto& module, const char* name) {
    const std::string text = std::string("Do not use the ") + name + " class explicitly!";
    for (const bool device : {true, false}) {
      try {
        device ? module.GetDeviceFormClass() : module.GetProfileFormClass();
        ADD_FAILURE() << name << " named a frame class";
      } catch (const std::logic_error& e) {
        EXPECT_EQ(e.what(), text);
      }
    }
  };
  // A base takes its proxy classes and pedigree from the caller, so those of a real model are lent
  // to it. The model classes further down need only the plug-in.
  FrameClassProbe<TTarnBasePluginModule> base(&plugin, &kTarnProfileClass<TTarnKAshProfileProxy>,
                                              &kTarnDeviceClass<TTarnKAshDeviceProxy>, PedHierInfo_TarnKAsh());
  refused(base, "TTarnBasePluginModule");
  FrameClassProbe<TTarnNGPluginModule> ng(&plugin, &kTarnProfileClass<TTarnRCedarProfileProxy>,
                                          &kTarnDeviceClass<TTarnRCedarDeviceProxy>, PedHierInfo_TarnRCedar());
  refused(ng, "TTarnNGPluginModule");
  // Two models, one of each base: each names its own frames, distinct from the other's.
  FrameClassProbe<TTarnKAshPluginModule> ash(&plugin);
  FrameClassProbe<TTarnRRowanPluginModule> rowan(&plugin);
  for (const TPluginFrameClass* c : {ash.GetDeviceFormClass(), ash.GetProfileFormClass(), rowan.GetDeviceFormClass(),
                                     rowan.GetProfileFormClass()})
    EXPECT_NE(c, nullptr);
  EXPECT_NE(ash.GetProfileFormClass(), rowan.GetProfileFormClass());
  EXPECT_NE(ash.GetDeviceFormClass(), ash.GetProfileFormClass());
}

TEST(TarnRPlugin, NoConfigurationFiles) {
  SettingsSandbox settings;
  TTarnRPlugin plugin;
  plugin.Construct();
  THostServant servant;
  for (int i = 0; i < 12; ++i) {
    IDevicePluginModule* m = plugin.getModule(i);
    THostProfile hp;
    THostDevice hd;
    // Both lists start with an entry and get a new one before their second call. An empty list
    // would pass even if the module never touched it.
    TConfigFileArray files{TConfigFile{}};
    TFileNamesArray names{QStringLiteral("x")};
    m->UpdateProfileConfigFiles(&hp, &servant, &files);
    EXPECT_TRUE(files.isEmpty());
    files.append(TConfigFile{});
    m->UpdateDeviceConfigFiles(&hd, &hp, &servant, &files);
    EXPECT_TRUE(files.isEmpty());
    m->GetProfileConfigFileNames(&hp, &servant, &names);
    EXPECT_TRUE(names.isEmpty());
    names.append(QStringLiteral("x"));
    m->GetDeviceConfigFileNames(&hd, &hp, &servant, &names);
    EXPECT_TRUE(names.isEmpty());
  }
  plugin.Destroying();
}

TEST(TarnRPedigrees, MapleSortsBetweenHazelAndLarch) {
  EXPECT_LT(PedHierInfo_TarnRHazel().SortOrder, PedHierInfo_TarnRMaple().SortOrder);
  EXPECT_LT(PedHierInfo_TarnRMaple().SortOrder, PedHierInfo_TarnRLarch().SortOrder);
  EXPECT_EQ(PedHierInfo_TarnRMaple().Pedigree, PedHierInfo_TarnRLarch().Pedigree);
}

// Through the module: a stored profile is validated and a device checked over a prepared profile.
TEST(TarnRPlugin, ModulesValidateThroughTheBoundary) {
  SettingsSandbox settings;
  TTarnRPlugin plugin;
  plugin.Construct();
  THostServant servant;
  IDevicePluginModule* beech = plugin.getModule(5);
  THostProfile hp;
  // Receives the messages one after another, so each has to be taken before the next call
  // overwrites the pointer.
  PAnsiString message = nullptr;
  // An empty profile has no password.
  EXPECT_EQ(beech->ValidateProfile(&hp, &servant, &message), clvError);
  EXPECT_EQ(DLLStrGetFree8(message, beech), QByteArray("Password is empty"));
  THostDevice hd;
  // The handle stands in for the profile in the next ValidateDevice call and goes back to the same
  // module afterwards. Zero would mean that nothing was prepared, hence the fatal check.
  const TProfileHandle prepared = beech->ValidateDevice_PrepareProfile(&hp, &servant);
  ASSERT_NE(prepared, TProfileHandle(0));
  EXPECT_EQ(beech->ValidateDevice(&hd, prepared, &servant, &message), clvError);
  EXPECT_EQ(DLLStrGetFree8(message, beech), QByteArray("Device ID is empty"));
  beech->ValidateDevice_FreePreparedProfile(prepared);
  // A device of a profile without proxy is refused, not crashed on.
  EXPECT_EQ(beech->ValidateDevice(&hd, static_cast<IDeviceProfile*>(nullptr), &servant, &message), clvError);
  // The wording of this refusal is left open, but the returned string still has to be taken.
  DLLStrGetFree8(message, beech);
  plugin.Destroying();
}

TEST(TarnRPlugin, DefaultProfileAndScreenNameThroughTheModule) {
  SettingsSandbox settings;
  // Must be set before the profile is made. Without it the new password would be random and the
  // text could not match a fixed file.
  settings.Set(QStringLiteral("DP_TarnR/DefaultPhonePassword"), QStringLiteral("4321"));
  TTarnRPlugin plugin;
  plugin.Construct();
  THostServant servant;
  AnswerSystem(servant);
  IDevicePluginModule* yew = plugin.getModule(4);
  THostProfile hp;
  EXPECT_TRUE(yew->UpdateDefaultProfile(&hp, &servant));
  EXPECT_EQ(hp.Custom, ExpectedTree(QStringLiteral("TarnKYew_new_profile.txt")));
  // The first update changed the profile and answered true; now it is already at its defaults, so
  // the answer is false.
  EXPECT_FALSE(yew->UpdateDefaultProfile(&hp, &servant));

  THostDevice hd;
  EXPECT_TRUE(yew->SetScreenName(&hd, &hp, &servant, u"Lobby"));
  EXPECT_EQ(hd.Greeting, QStringLiteral("Lobby"));
  IDevicePluginModule* ash = plugin.getModule(0);
  THostDevice light;
  // Ash is a light model, and those keep their own greeting, so it turns down the name that Yew
  // accepted with the same profile and servant.
  EXPECT_FALSE(ash->SetScreenName(&light, &hp, &servant, u"Lobby"));
  plugin.Destroying();
}

// ---- the plug-in files ----

TEST(PluginFiles, LoadBesideEachOtherAndAnswerWithTheirOwnClasses) {
  SettingsSandbox settings;
  QTemporaryDir dir;
  // Copies into an empty folder make the plug-in and module counts below exact.
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_TARNR_FILE), dir.filePath(QStringLiteral("DP_TarnR.plg"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_TARNK_FILE), dir.filePath(QStringLiteral("DP_TarnK.plg"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_TARNM_FILE), dir.filePath(QStringLiteral("DP_TarnM.plg"))));
  // The same pair as in the version note at the top: interface 8, minimum 7.
  TDevicePluginManager m(8, 7);
  m.LoadFromFolder(dir.path());
  EXPECT_TRUE(m.LoadingErrors().isEmpty()) << m.LoadingErrors().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(m.PluginsCount(), 3);
  // The twelve are the rows of kTable; the other two files bring eleven between them.
  EXPECT_EQ(m.ModulesCount(), 10 + 12 + 1);
  THostServant servant;
  for (const Row& r : kTable) {
    IDevicePluginModule* mod = m.Find(QLatin1String(r.type));
    ASSERT_NE(mod, nullptr) << r.type;
    THostProfile hp;
    PAnsiString message = nullptr;
    EXPECT_EQ(mod->ValidateProfile(&hp, &servant, &message), clvError) << r.type;
    EXPECT_EQ(DLLStrGetFree8(message, mod), QByteArray("Password is empty")) << r.type;
  }
  // A device checked over its model's profile inside the loaded file.
  IDevicePluginModule* maple = m.Find(QStringLiteral("TarnR Maple"));
  THostProfile mapleProfile;
  THostDevice gw;
  // Without an id the answer would be "Device ID is empty" and the address check would not be
  // reached.
  gw.UniqueID = DPNameString("gw1");
  gw.Mac.mac[5] = 1;
  PAnsiString deviceMessage = nullptr;
  EXPECT_EQ(maple->ValidateDevice(&gw, &mapleProfile, &servant, &deviceMessage), clvError);
  // The empty profile is statically addressed, so the device needs its LAN address.
  EXPECT_EQ(DLLStrGetFree8(deviceMessage, maple), QByteArray("Invalid LAN IP address"));

  // This empty profile draws another message than the models of the table, which shows that
  // different classes answer although the name is the beginning of "TarnK Ash".
  IDevicePluginModule* tarnk = m.Find(QStringLiteral("TarnK"));
  ASSERT_NE(tarnk, nullptr);
  THostProfile hp;
  PAnsiString message = nullptr;
  EXPECT_EQ(tarnk->ValidateProfile(&hp, &servant, &message), clvError);
  // An empty TarnK profile: not DHCP, mask 0.
  EXPECT_EQ(DLLStrGetFree8(message, tarnk), QByteArray("Invalid LAN Subnet mask"));
}

}  // namespace
