// The loader against real plug-in files: refusals leave the host usable, DP_TarnM loads and
// answers through its modules.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <vector>

#include "DPTestHost.h"
#include "KDBDataTree.h"
#include "common/VelmVersionNote.h"
#include "common/FileVersionInfo.h"
#include "dphost/PluginManager.h"

#include <dlfcn.h>
#include "plugins/sdk/CommonPlugins.h"

// The host's own interface versions, as VelmAdmin carries them.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// The directory macro is joined to "/" by literal concatenation, so it has to expand to a string
// literal.
QString bad(const char* name) { return QStringLiteral(DP_BAD_DIR "/") + QLatin1String(name); }

// A folder holding the given files (copied under the given names) next to DP_TarnM.plg.
struct PluginFolder {
  QTemporaryDir dir;
  // Each pair is source and target name, and an empty source asks for a text file in place of a
  // copy. QTemporaryDir deletes the folder in its destructor, so the object has to live until the
  // last load from its path.
  explicit PluginFolder(const QList<QPair<QString, QString>>& files, bool withTarnM = true) {
    if (withTarnM) QFile::copy(QStringLiteral(DP_TARNM_FILE), dir.filePath(QStringLiteral("DP_TarnM.plg")));
    for (const auto& [from, to] : files) {
      if (from.isEmpty()) {
        QFile f(dir.filePath(to));
        f.open(QIODevice::WriteOnly);
        f.write("this is not a shared object\n");
      } else {
        QFile::copy(from, dir.filePath(to));
      }
    }
  }
};

// The host works with the loaded DP_TarnM after whatever was refused.
void ExpectTarnMUsable(TDevicePluginManager& m) {
  // Ten is the number of modules DP_TarnM registers, so a refused file must have added none. A
  // failed ASSERT leaves only this helper; the calling test goes on with its next statement.
  ASSERT_EQ(m.ModulesCount(), 10);
  IDevicePluginModule* alder = m.Find(QStringLiteral("TarnM Alder"));
  ASSERT_NE(alder, nullptr);
  THostProfile profile;
  THostServant servant;
  PAnsiString message = nullptr;
  EXPECT_EQ(alder->ValidateProfile(&profile, &servant, &message), clvNone);
  // The module is passed along with the text because the text goes back to the side that made it.
  // Without a conflict the result is empty.
  EXPECT_EQ(DLLStrGetFree8(message, alder), QByteArray());
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct Refusal {
  const char* name;
  QString source;  // empty: a text file
  const char* fileName;
  QString error;
};

class LoaderRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(LoaderRefuses, WithItsMessageAndStaysUsable) {
  const Refusal& r = GetParam();
  PluginFolder folder({{r.source, QLatin1String(r.fileName)}});
  // The pair is the host's interface version and the lowest one it accepts, the same 8 and 7 as in
  // the version note of this program.
  TDevicePluginManager m(8, 7);
  m.LoadFromFolder(folder.dir.path());
  ASSERT_EQ(m.LoadingErrors().size(), 1) << m.LoadingErrors().join(QLatin1Char('\n')).toStdString();
  // For the second instance the error must name DP_TarnM_copy.plg: both files carry the same
  // internal version, and DP_TarnM.plg has to be the one that is kept.
  EXPECT_EQ(m.LoadingErrors().first(), QLatin1String(r.fileName) + QStringLiteral(": ") + r.error);
  EXPECT_EQ(m.PluginsCount(), 1);
  ExpectTarnMUsable(m);
}

// The text file and the old interface expect the same message, because a file without version
// items is turned away like an outdated one, before the dynamic loader sees it. In the throwing
// case the words after the colon are the exception's own text, so the loader has to catch it and
// carry its message into the error list.
INSTANTIATE_TEST_SUITE_P(
    Files, LoaderRefuses,
    testing::Values(
        Refusal{"NotElf", QString(), "DP_Text.plg",
                QStringLiteral("This device plugin was designed for an older version of Velm software and can not be used")},
        Refusal{"OldInterface", bad("DP_Test_old_interface.plg"), "DP_Old.plg",
                QStringLiteral("This device plugin was designed for an older version of Velm software and can not be used")},
        Refusal{"NewerHost", bad("DP_Test_newer_host.plg"), "DP_Newer.plg",
                QStringLiteral("You have to install Velm Software version 9.9.1 or newer in order to use this plugin")},
        Refusal{"MissingEntryPoint", bad("DP_Test_no_destroy.plg"), "DP_NoDestroy.plg",
                QStringLiteral("Export function \"DestroyPlugin\" is not found")},
        Refusal{"ThrowingEntryPoint", bad("DP_Test_throws.plg"), "DP_Throws.plg",
                QStringLiteral("Plugin raised an exception in CreatePlugin: plug-in start failed")},
        Refusal{"SecondInstance", QStringLiteral(DP_TARNM_FILE), "DP_TarnM_copy.plg",
                QStringLiteral("Multiple instances of this plugin are not allowed")}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the version gate, a file that is not a shared object fails in the dynamic loader.
class RecordingManager : public TPluginManager {
 public:
  QStringList errors;

 protected:
  // The base manager reports a failed load through this hook, while LoadPlugin itself just returns
  // null. Collecting the texts is what lets the test see the reason.
  void DoOnLoadingError(const QString& file, const QString& message) override { errors.append(file + ": " + message); }
};

TEST(Loader, NonElfFileFailsInTheDynamicLoader) {
  PluginFolder folder({{QString(), QStringLiteral("DP_Text.plg")}}, false);
  RecordingManager m;
  // LoadPlugin is called directly on the file, without a folder scan, and the folder is made
  // without DP_TarnM so that the plug-in count must stay 0.
  EXPECT_EQ(m.LoadPlugin(folder.dir.filePath(QStringLiteral("DP_Text.plg"))), nullptr);
  ASSERT_EQ(m.errors.size(), 1);
  EXPECT_TRUE(m.errors.first().contains(QStringLiteral("DP_Text.plg"))) << m.errors.first().toStdString();
  EXPECT_EQ(m.PluginsCount(), 0);
}

TEST(Loader, PluginExportsOnlyItsEntryPointsAndCarriesItsVersionItems) {
  EXPECT_EQ(GetFileVersionItem(QStringLiteral(DP_TARNM_FILE), QStringLiteral("Device Plugin Interface")), QStringLiteral("8"));
  EXPECT_EQ(GetFileVersionItem(QStringLiteral(DP_TARNM_FILE), QStringLiteral("Min DP Interface")), QStringLiteral("7"));
  EXPECT_EQ(GetFileVersionItem(QStringLiteral(DP_TARNM_FILE), QStringLiteral("Internal Version")), QStringLiteral("14.0.6"));
  // RTLD_NOW resolves the undefined functions at once, so a missing one makes dlopen fail here and
  // not at a later call. RTLD_LOCAL keeps the library's symbols out of the lookup for other
  // libraries.
  void* h = dlopen(DP_TARNM_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(dlsym(h, "CreatePlugin"), nullptr);
  EXPECT_NE(dlsym(h, "DestroyPlugin"), nullptr);
  // Mangled C++ names must not resolve from outside. If the plug-in exported its framework code, a
  // host or another plug-in with functions of the same name could end up bound to the wrong copy.
  // dlsym on a handle also searches the libraries it depends on, so null covers those too.
  EXPECT_EQ(dlsym(h, "_ZN7TPlugin10InitializeEP14IPluginManager"), nullptr);
  EXPECT_EQ(dlsym(h, "_Z14MergePhoneFileRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_S7_S7_b"), nullptr);
  dlclose(h);
}

TEST(Loader, NewestInternalVersionLoadsFirst) {
  // The parts compare as numbers: 10 is above 6, whereas a comparison as text would put "14.0.10"
  // before "14.0.6".
  EXPECT_GT(ComparePluginVersions(QStringLiteral("14.0.10"), QStringLiteral("14.0.6")), 0);
  // A part that is not a number counts as 0, so "1.x" equals "1.0".
  EXPECT_EQ(ComparePluginVersions(QStringLiteral("1.x"), QStringLiteral("1.0")), 0);
  // A text without any number ranks below even 0.1, so a file with such a version comes after the
  // properly numbered ones.
  EXPECT_LT(ComparePluginVersions(QStringLiteral("N/A"), QStringLiteral("0.1")), 0);
}

TEST(Loader, TheProgramsOwnVersionItemsSetTheGate) {
  // No versions are passed here, unlike the managers built with (8, 7): the shared instance takes
  // its 8 from the version note of the running program.
  TDevicePluginManager& m = TDevicePluginManager::Instance();
  EXPECT_EQ(m.AppDPVersion(), 8);
  PluginFolder folder({{bad("DP_Test_newer_host.plg"), QStringLiteral("DP_Newer.plg")}});
  m.LoadFromFolder(folder.dir.path());
  EXPECT_EQ(m.LoadingErrors().size(), 1);
  ExpectTarnMUsable(m);
  // The shared instance outlives this test and its temporary folder, so its plug-ins and errors
  // are removed here. Otherwise a later user of Instance() would start with them.
  m.UnloadPlugins();
  m.LoadingErrors().clear();
}

// ---- the registry ----

TEST(Registry, NewestFileWinsAndFeaturesDisableModules) {
  // Debug mode governs both "Test Debug" and "Test Model", the analog flag just "Test Analog". The
  // lists are compared in order, and the order is by name: the plug-in adds Debug, Model, Analog,
  // but Analog is expected first.
  struct Case {
    bool debug, analog;
    QStringList disabled;
  } cases[] = {
      {false, false, {"Test Analog", "Test Debug", "Test Model"}},
      {true, false, {"Test Analog"}},
      {false, true, {"Test Debug", "Test Model"}},
      {true, true, {}},
  };
  for (const Case& c : cases) {
    PluginFolder folder({{bad("DP_Test_good.plg"), QStringLiteral("DP_Good.plg")}});
    // A new manager for each row keeps modules, flags and errors of one combination out of the
    // next. The flags are set before the folder is loaded.
    TDevicePluginManager m(8, 7);
    m.SetDebugMode(c.debug);
    m.SetModelHasAnalogCircuits(c.analog);
    m.LoadFromFolder(folder.dir.path());
    EXPECT_TRUE(m.LoadingErrors().isEmpty()) << m.LoadingErrors().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(m.PluginsCount(), 2);
    // 14.0.10 loads before 14.0.6: its "TarnM Alder" is registered, DP_TarnM's is dropped.
    EXPECT_TRUE(m.PluginFilenames(0).endsWith(QStringLiteral("DP_Good.plg")));
    IDevicePluginModule* alder = m.Find(QStringLiteral("TarnM Alder"));
    ASSERT_NE(alder, nullptr);
    // Its pedigree names no device type: just the group path, without a trailing "/".
    EXPECT_EQ(DLLStrGetFree8(alder->getPedigree(), alder), QByteArray("Test"));
    QStringList disabled;
    m.RequestFeature(DPF_DISABLED_MODULES, disabled);
    EXPECT_EQ(disabled, c.disabled) << c.debug << c.analog;
    QStringList all;
    m.RequestFeature(DPF_EVERY_MODULE, all);
    // DP_TarnM and the test plug-in give ten and four names, but "TarnM Alder" is in both and
    // counts once, which leaves 13. With both flags off three are disabled and 10 remain, with
    // debug alone 12, with analog alone 11, with both 13. So the feature that lists every module
    // still leaves out the disabled ones.
    EXPECT_EQ(all.size(), 10 + 3 - c.disabled.size());
  }
}

// ---- DP_TarnM through the loader ----

class TarnMLoaded : public testing::Test {
 protected:
  // An ASSERT that fails in SetUp makes GoogleTest skip the test body, so the tests can use the
  // manager without checking the load again.
  void SetUp() override {
    folder = std::make_unique<PluginFolder>(QList<QPair<QString, QString>>{});
    manager = std::make_unique<TDevicePluginManager>(8, 7);
    manager->LoadFromFolder(folder->dir.path());
    ASSERT_TRUE(manager->LoadingErrors().isEmpty()) << manager->LoadingErrors().join(QLatin1Char('\n')).toStdString();
  }
  // The members are destroyed in reverse order: the manager goes first, while the folder with the
  // plug-in file still exists. The folder is kept as a member because a test may load from it a
  // second time.
  std::unique_ptr<PluginFolder> folder;
  std::unique_ptr<TDevicePluginManager> manager;
};

TEST_F(TarnMLoaded, PluginIdentityAndModulesInOrder) {
  ASSERT_EQ(manager->PluginsCount(), 1);
  IPlugin* p = manager->IntfPlugins(0);
  EXPECT_EQ(DLLStrGetFree8(p->getPluginID(), p), QByteArray("TarnM Devices"));
  EXPECT_EQ(DLLStrGetFree8(p->getPluginType(), p), QByteArray("DevicePlugin"));
  EXPECT_TRUE(p->getInitialized());
  EXPECT_FALSE(p->Initialize(manager.get()));  // once only

  // The rows stand in registration order and are compared by index. That is not the pedigree
  // order: Aspen, with 11555, comes after Birch, with 11575. So Modules(i) must not be taken as
  // sorted by getPedigreeOrder().
  struct Row {
    const char* type;
    const char* pedigree;
    int order;
  } rows[] = {
      {"TarnM Alder", "Vedavo Phones/TarnM models/TarnM Alder", 11550},
      {"TarnM Birch", "Vedavo Phones/TarnM models/TarnM Birch", 11575},
      {"TarnM Aspen", "Vedavo Phones/TarnM models/TarnM Aspen", 11555},
      {"TarnM Cherry", "Vedavo Phones/TarnM models/TarnM Cherry", 11580},
      {"TarnM Dogwood", "Vedavo Phones/TarnM models/TarnM Dogwood", 11585},
      {"TarnR Linden", "Vedavo Phones/TarnR models/TarnR Linden", 11589},
      {"TarnR Olive", "Vedavo Phones/TarnR models/TarnR Olive", 11591},
      {"TarnR Poplar", "Vedavo Phones/TarnR models/TarnR Poplar", 11592},
      {"TarnR Spruce", "Vedavo Phones/TarnR models/TarnR Spruce", 11593},
      {"TarnR Magnolia", "Vedavo Phones/TarnR models/TarnR Magnolia", 11590},
  };
  // This has to be fatal, since the loop below reads ten modules by index.
  ASSERT_EQ(manager->ModulesCount(), 10);
  for (int i = 0; i < 10; ++i) {
    IDevicePluginModule* m = manager->Modules(i);
    EXPECT_EQ(DPNameText(m->getDeviceType()), QByteArray(rows[i].type));
    EXPECT_EQ(DLLStrGetFree8(m->getPedigree(), m), QByteArray(rows[i].pedigree));
    EXPECT_EQ(m->getPedigreeOrder(), rows[i].order);
    for (std::uint32_t f = 0; f <= 9; ++f) {
      // Feature numbers 0 to 9 are tried one by one, and the answer must be true for 1, 2, 7 and 8
      // and false for the rest, the same for all ten models.
      const bool want = f == 1 || f == 2 || f == 7 || f == 8;
      EXPECT_EQ(m->getFeature(f), want) << rows[i].type << " feature " << f;
    }
  }
  QStringList withMac;
  manager->RequestFeature(DPF_HAS_MAC, withMac);
  EXPECT_EQ(withMac.size(), 10);
  EXPECT_EQ(withMac.first(), QStringLiteral("TarnM Alder"));
  // A feature number nobody knows must leave the caller's list as it is, neither cleared nor
  // extended. The entry put in beforehand makes both visible.
  QStringList untouched{QStringLiteral("kept")};
  manager->RequestFeature(0xC0000001u, untouched);
  EXPECT_EQ(untouched, QStringList{QStringLiteral("kept")});
  QStringList disabled;
  manager->RequestFeature(DPF_DISABLED_MODULES, disabled);
  EXPECT_TRUE(disabled.isEmpty());
}

TEST_F(TarnMLoaded, ProxiesFixTheProfileAndValidateItsCustomText) {
  // In the stored tree, \0A inside a quoted text is a line break, and the messages count lines
  // after it is decoded. "[ s ]\0A[ t ;; c" becomes two lines, and the second lacks its bracket,
  // hence "Line: 2". CustomVersion = 1 marks the text as plain "name = value" lines; without it
  // the text is read as the older format with sections, where a parameter before the first section
  // is an error.
  struct Case {
    const char* type;
    QByteArray custom;
    TConflictLevel level;
    QByteArray message;
  } cases[] = {
      {"TarnM Alder", "Model = TarnMAlder, Custom = \"[ cfg:/x ]\\0Ak = v\"", clvNone, ""},
      {"TarnM Alder", "Model = TarnMAlder, Custom = \"k = v\"", clvError, "Line: 1, Section expected before any parameters"},
      {"TarnM Alder", "Model = TarnMAlder, Custom = \"[ s ]\\0A[ t ;; c\"", clvError, "Line: 2, Closing bracket expected"},
      {"TarnM Cherry", "Model = TarnMCherry, CustomVersion = 1, Custom = \"k = v\\0Ano equals\"", clvError,
       "Line: 2, Symbol expected: '='"},
      // An old-format text stored for a new-format model is commented out, not refused.
      {"TarnM Cherry", "Model = TarnMCherry, Custom = \"[ s ]\\0Ak = v\"", clvNone, ""},
      {"TarnM Aspen", "Model = TarnMAspen, CustomVersion = 1, Custom = \"[ s ]\"", clvError,
       "Line: 1, Symbol expected: '='"},
  };
  for (const Case& c : cases) {
    IDevicePluginModule* m = manager->Find(QLatin1String(c.type));
    ASSERT_NE(m, nullptr);
    THostProfile profile;
    profile.Custom = c.custom;
    // Profile and servant are new for each row, so a text read or freed in one case cannot affect
    // the next.
    THostServant servant;
    PAnsiString message = nullptr;
    EXPECT_EQ(m->ValidateProfile(&profile, &servant, &message), c.level) << c.custom.constData();
    EXPECT_EQ(DLLStrGetFree8(message, m), c.message) << c.custom.constData();
  }

  // A module operation that writes back fixes the TarnM capabilities and keeps the stored tree.
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Birch"));
  THostProfile profile;
  profile.Custom = "Model = TarnMBirch, Extra = { kept = 1 }";
  profile.NumberOfLines = 2;
  // The custom text has no fault here; the conflict comes from the host's record, where -1 leaves
  // the failover node unset. Validation therefore looks at both the tree and the record.
  profile.FailoverNodeId = -1;
  THostServant servant;
  PAnsiString message = nullptr;
  EXPECT_EQ(m->ValidateProfile(&profile, &servant, &message), clvError);
  EXPECT_EQ(DLLStrGetFree8(message, m), QByteArray("Please, specify Failover Velmnode"));
  // An empty change list must return false and leave the text byte for byte as it was, including
  // the "Extra" field, which is kept although it belongs to no setting tested here.
  TVelmConfigChangeList changes;
  EXPECT_FALSE(m->UpdateVelmConfigInProfile(&profile, &servant, &changes));
  EXPECT_EQ(profile.Custom, QByteArray("Model = TarnMBirch, Extra = { kept = 1 }"));
}

TEST_F(TarnMLoaded, DevicesCheckTheirMacAndNameTheirFile) {
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnR Spruce"));
  THostProfile profile;
  THostServant servant;
  // The first address starts with 02 4F 1D and is accepted for this model; 00 11 22 is not. The
  // third row has the same wrong address with Modified false and passes: the check applies to a
  // changed device, so one already stored does not start to fail.
  struct Case {
    std::uint8_t mac[6];
    bool modified;
    TConflictLevel level;
  } cases[] = {
      {{0x02, 0x4F, 0x1D, 0x12, 0xAB, 0xCD}, true, clvNone},
      {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, true, clvError},
      {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, false, clvNone},
  };
  for (const Case& c : cases) {
    THostDevice device;
    std::copy(std::begin(c.mac), std::end(c.mac), device.Mac.mac);
    device.Modified = c.modified;
    PAnsiString message = nullptr;
    EXPECT_EQ(m->ValidateDevice(&device, &profile, &servant, &message), c.level);
    const QByteArray text = DLLStrGetFree8(message, m);
    if (c.level == clvError) {
      EXPECT_EQ(text, QByteArray("Entered MAC address is invalid for this model phone."));
    }
  }

  THostDevice device;
  const std::uint8_t mac[6] = {0x02, 0x4F, 0x1D, 0x0A, 0xBC, 0xDE};
  std::copy(std::begin(mac), std::end(mac), device.Mac.mac);
  TFileNamesArray names;
  m->GetDeviceConfigFileNames(&device, &profile, &servant, &names);
  // The file name is the six address bytes as two lower-case hex digits each, so 0x0A gives "0a"
  // and not "a". A phone asks for its file by this name, so the zeros matter.
  EXPECT_EQ(names, QStringList{QStringLiteral("024f1d0abcde.cfg")});

  // One prepared profile serves many device checks and is freed once.
  const TProfileHandle prepared = m->ValidateDevice_PrepareProfile(&profile, &servant);
  // 0 would mean that no profile was prepared, and the handle must not be used then, so the test
  // stops here.
  ASSERT_NE(prepared, 0u);
  for (int i = 0; i < 3; ++i) {
    PAnsiString message = nullptr;
    EXPECT_EQ(m->ValidateDevice(&device, prepared, &servant, &message), clvNone);
    // Each check may make a text of its own, so it is given back within the loop; the prepared
    // profile is not touched by that.
    DLLStrGetFree8(message, m);
  }
  // The handle is released by the module that made it, after the last check that uses it.
  m->ValidateDevice_FreePreparedProfile(prepared);
}

// Strings cross the library border in both directions. The message is made by the module and
// returned through it, while the Custom text is made by the host's profile, whose counter shows
// that the proxy returned it exactly once.
TEST_F(TarnMLoaded, StringsGoBackToTheSideThatMadeThem) {
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Alder"));
  THostProfile profile;
  profile.Custom = "Model = TarnMAlder";
  THostServant servant;
  PAnsiString message = nullptr;
  m->ValidateProfile(&profile, &servant, &message);
  DLLStrGetFree8(message, m);
  EXPECT_EQ(profile.freed, 1);  // the Custom text the proxy read
}

TEST_F(TarnMLoaded, UnloadingDestroysThePlugin) {
  manager->UnloadPlugins();
  EXPECT_EQ(manager->PluginsCount(), 0);
  EXPECT_EQ(manager->ModulesCount(), 0);
  // Initialize answers false for a plug-in already initialized, so loading again needs a new
  // plug-in object. The count must be ten once more: leftovers of the first load would show as a
  // refused file or a wrong number.
  manager->LoadFromFolder(folder->dir.path());
  EXPECT_EQ(manager->ModulesCount(), 10);
}

}  // namespace

// ---- phone files through the loader ----

namespace {
struct PhoneFileCase {
  const char* deviceType;
  const char* model;
  const char* custom;  // tree fields of the custom text
  const char* expected;
};
// GoogleTest finds this overload through the namespace of PhoneFileCase, so it has to stay in the
// same one. Without it a failing case would be printed as raw bytes.
void PrintTo(const PhoneFileCase& c, std::ostream* os) { *os << c.deviceType; }

QByteArray read_expected(const char* name) {
  QFile f(QStringLiteral(TARNM_EXPECTED_DIR "/") + QLatin1String(name));
  // A file that cannot be opened gives an empty array, which the caller has to test for; otherwise
  // a missing file would look like an expected empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The factory passwords of a new profile come from the program's settings.
void UseFactoryPasswords(const QTemporaryDir& dir, const char* user, const char* admin) {
  // Format, path and the two names are set before the QSettings object is made, because its
  // default constructor reads them to choose the file. Every later default-constructed QSettings
  // in this process then opens the same INI file in the temporary folder and not the user's own
  // settings.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  QCoreApplication::setOrganizationName(QStringLiteral("VelmTest"));
  QCoreApplication::setApplicationName(QStringLiteral("TarnMPhoneFiles"));
  QSettings s;
  // Values of an earlier call in the same folder must go. A test that first passes "abcd" and
  // "vwxyz" and then two nulls would otherwise still find the old passwords in the second round.
  s.clear();
  // Null leaves the key out, which is different from storing an empty password.
  if (user) s.setValue(QStringLiteral("DP_TarnM/DefaultUserPassword"), QLatin1String(user));
  if (admin) s.setValue(QStringLiteral("DP_TarnM/DefaultAdminPassword"), QLatin1String(admin));
}

// Two lines: the first on the system with a backup registrar and keep-alive, the second on a
// given registrar over TCP with an outbound proxy; a static address with an empty DNS 1.
const char* const kProfileTree =
    "NetworkUseStaticIP = 1, NetworkDNS1 = \"0.0.0.0\", NetworkDNS2 = \"127.0.25.9\", "
    "NetworkNTP1 = \"127.0.25.1\", RegistrationLineCount = 2, "
    "LineSource_0 = 0, LineNumber_0 = 1, LineVoiceMail_0 = \"voice.mail\", LineEnableUDPUpdate_0 = 1, "
    "Address_Registrar_Source_0 = 0, Address_Registrar_Host_0 = \"127.0.25.1\", "
    "Address_BackupRegistrar_Source_0 = 1, Address_BackupRegistrar_Host_0 = \"127.0.25.2\", "
    "Address_BackupRegistrar_Port_0 = 5070, "
    "LineSource_1 = 1, LineNumber_1 = 2, LineTransport_1 = 1, "
    "Address_Registrar_Source_1 = 1, Address_Registrar_Host_1 = \"127.0.25.3\", Address_Registrar_Port_1 = 5062, "
    "Address_OutboundProxy_Source_1 = 1, Address_OutboundProxy_Host_1 = \"127.0.25.4\", "
    "Address_OutboundProxy_Port_1 = 5063, "
    // Provisioning over HTTPS from the system with the name check, firmware over HTTP from it,
    // the phone keys of set 2.
    "ProvisioningServer = { Protocol = 4, CNValidation = 1, UseVelm = 1, VelmIP = \"127.0.25.1\" }, "
    "ROMDownloadProtocol = 2, ROMUseVelm = 1, ROMVelmIP = \"127.0.25.1\", "
    "ProgrammableKeys = { PredefinedSet = \"set_2\" }, ";

// The device's lines, and its sixth phone key a BLF key of its own: the other keys follow the
// profile.
const char* const kDeviceTree =
    "LineDeviceId_0 = \"201\", LineLabel_0 = \"Front desk\", LineAuth_0 = \"201\", LinePassword_0 = \"s3cret\", "
    "LineDeviceId_1 = \"202\", LineLabel_1 = \"Back office\", LineAuth_1 = \"202\", LinePassword_1 = \"pw2\", "
    "ProgrammableKeys = { PredefinedSet = \"set_custom\", Keys[6] = { { Type = 0 }, { Type = 0 }, { Type = 0 }, "
    "{ Type = 0 }, { Type = 0 }, { Type = 1, Line = 2, Value = \"+4915\", Label = \"Boss\", Overriden = 1 } } }";

// The servant of the phone-file examples: the system's address, configuration files under
// "phones", park slots from 7.
void ExampleServant(THostServant& servant, const TDPStringList& addresses) {
  // The servant carries the address of the list, not a copy. The caller's list must therefore
  // outlive the last call made with this servant; a temporary must not be passed.
  servant.numbers[13] = reinterpret_cast<std::uintptr_t>(&addresses);
  servant.texts[36] = "phones";
  // Two values share one number: the low 16 bits hold 7 and the high 16 bits hold 9, together
  // 589831.
  servant.numbers[16] = 7u | (9u << 16);
}
}  // namespace

// The first base brings the loaded plug-in through its SetUp, the second brings GetParam().
class TarnMPhoneFiles : public TarnMLoaded, public testing::WithParamInterface<PhoneFileCase> {};

TEST_P(TarnMPhoneFiles, DeviceFileMatchesTheExpectedFile) {
  const PhoneFileCase& c = GetParam();
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");

  IDevicePluginModule* m = manager->Find(QLatin1String(c.deviceType));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  const TDPStringList addresses{{QStringLiteral("127.0.25.1")}, {5060}};
  ExampleServant(servant, addresses);
  THostProfile profile;
  // kProfileTree ends with a comma, so the case's own fields follow it directly. At least one
  // field has to be added, and "Model" goes first because a profile without it is treated as not
  // stored.
  profile.Custom = QByteArray("Model = ") + c.model + ", " + kProfileTree + c.custom;
  THostDevice device;
  const std::uint8_t mac[6] = {0x02, 0x4F, 0x1D, 0x0A, 0xBC, 0xDE};
  std::copy(std::begin(mac), std::end(mac), device.Mac.mac);
  device.AssignedIP.version = 4;
  device.AssignedIP.ip4 = (127u << 24) | (0u << 16) | (25u << 8) | 20u;
  device.Custom = kDeviceTree;

  TConfigFileArray files;
  m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].FileName, QStringLiteral("024f1d0abcde.cfg"));
  EXPECT_EQ(files[0].Operation, cfoUpload);
  const QByteArray expected = read_expected(c.expected);
  ASSERT_FALSE(expected.isEmpty());
  // The whole file is compared, so a changed order of lines or a missing line break fails too.
  // Both sides become std::string so that GoogleTest can print the difference by line.
  EXPECT_EQ(files[0].Content.toLatin1().toStdString(), expected.toStdString());

  // A custom text that does not parse gives no file at all, and the failure reaches the host.
  profile.Custom = QByteArray("Model = ") + c.model + ", CustomVersion = 1, Custom = \"no equals\"";
  // The list still holds the file of the first call at this point, so finding it empty afterwards
  // shows that the failed call removed the old entry. The exception comes out of the plug-in
  // library and is caught here by its standard base class.
  try {
    m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
    ADD_FAILURE() << "no failure reached the host";
  } catch (const std::exception& e) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; what
    // follows the line number is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Line: 1, ", 0), 0u) << e.what();  // the parser's own message
  }
  EXPECT_TRUE(files.isEmpty());
}

// Dogwood covers the older format with sections, so it has no CustomVersion, while Cherry and
// Aspen use plain lines and set it to 1. All three texts change the time server, so the expected
// files also show where the custom text wins over a generated value.
INSTANTIATE_TEST_SUITE_P(
    Generations, TarnMPhoneFiles,
    testing::Values(
        PhoneFileCase{"TarnM Dogwood", "TarnMDogwood",
                      "ROMTFTPFileName = \"27.12.rom\", BacklightTime = 60, Language = 6, DialTone = 5, TimeZone = \"America/Sao_Paulo\", "
                      "Custom = \"[ cfg:/phone/config/system.ini,reboot=1 ]\\0ALocalTime.TimeServer1 = 127.0.25.7\"",
                      "dogwood-61.cfg"},
        PhoneFileCase{"TarnM Cherry", "TarnMCherry", "ROMTFTPFileName = \"48.12.rom\", BacklightTime = 60, Language = 3, DialTone = 23, TimeZone = \"Europe/Berlin\", "
                      "CustomVersion = 1, Custom = \"local_time.ntp_server1 = 127.0.25.7\"",
                      "cherry-72.cfg"},
        PhoneFileCase{"TarnM Aspen", "TarnMAspen", "ROMTFTPFileName = \"47.12.rom\", Language = 0, DialTone = 1, TimeZone = \"Australia/Adelaide\", InternalRing = 0, ExternalRing = 1, "
                      "CustomVersion = 1, Custom = \"local_time.ntp_server1 = 127.0.25.7\"",
                      "aspen-80.cfg"}));

// Values set through the proxies reach the stored texts, and the phone file is made from them.
TEST_F(TarnMLoaded, ValuesSetThroughTheProxiesReachTheStoredText) {
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  const TDPStringList addresses{{QStringLiteral("127.0.25.1")}, {5060}};
  ExampleServant(servant, addresses);
  THostProfile profile;
  profile.NumberOfLines = 6;
  profile.Custom = QByteArray("Model = TarnMCherry, ") + kProfileTree + "CustomVersion = 1, Custom = \"a = 1\"";
  THostDevice device;
  const std::uint8_t mac[6] = {0x02, 0x4F, 0x1D, 0x0A, 0xBC, 0xDE};
  std::copy(std::begin(mac), std::end(mac), device.Mac.mac);
  device.Custom = kDeviceTree;

  // The device's screen name becomes the label of its first line; written back, the device is a
  // SIP device whatever the host's record held.
  ASSERT_EQ(device.Protocol, ptNotSet);
  // True means that the stored text has changed and has to be saved by the host.
  EXPECT_TRUE(m->SetScreenName(&device, &profile, &servant, u"Lobby"));
  EXPECT_EQ(device.Protocol, ptSIP);
  EXPECT_TRUE(device.Custom.contains("LineLabel_0 = Lobby,")) << device.Custom.constData();
  // Writing back also replaces the id of the second line: "202" in the device tree becomes the MAC
  // address, in capitals here although the file name uses small letters.
  EXPECT_TRUE(device.Custom.contains("LineDeviceId_1 = 024F1D0ABCDE,")) << device.Custom.constData();
  const QByteArray named = device.Custom;
  // The same name a second time changes nothing, so the answer is false and the text stays
  // identical. A host can repeat the call without causing another save.
  EXPECT_FALSE(m->SetScreenName(&device, &profile, &servant, u"Lobby"));
  EXPECT_EQ(device.Custom, named);
  TConfigFileArray files;
  m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
  ASSERT_EQ(files.size(), 1);
  const std::string file = files[0].Content.toStdString();
  EXPECT_NE(file.find("account.1.label = Lobby\n"), std::string::npos);
  // The device's own key and the profile's keys are both still there.
  EXPECT_NE(file.find("linekey.6.value = +4915\nlinekey.6.pickup_value = pickup.\n"), std::string::npos);
  // Key 4 comes from the profile's predefined set, and its park slot from the servant: the first
  // slot 7 is written with two digits as "park07".
  EXPECT_NE(file.find("linekey.4.value = park07\n"), std::string::npos);
  // The profile's custom text is merged last among the profile's texts.
  EXPECT_NE(file.find("\na = 1\n"), std::string::npos);

  // Storing the defaults again rewrites the profile's text; a profile at its defaults stays.
  EXPECT_TRUE(m->UpdateDefaultProfile(&profile, &servant));
  EXPECT_TRUE(profile.Custom.contains("NetworkUseStaticIP = 0,")) << profile.Custom.constData();
  EXPECT_TRUE(profile.Custom.contains("Model = TarnMCherry,")) << profile.Custom.constData();
  // The next line follows the pointer, so a missing option has to stop the test here.
  ASSERT_NE(profile.Options.FindByTag(POT_AutoAnswerIntercomCalls), nullptr);
  EXPECT_EQ(profile.Options.FindByTag(POT_AutoAnswerIntercomCalls)->Value, 1);
  EXPECT_TRUE(profile.UpdateDevicesRequired);
  const QByteArray defaults = profile.Custom;
  // The defaults are now what is stored, so a second call finds no difference, answers false and
  // writes the same text.
  EXPECT_FALSE(m->UpdateDefaultProfile(&profile, &servant));
  EXPECT_EQ(profile.Custom, defaults);
  m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_NE(files[0].Content.toStdString().find("network.internet_port.type = 0\n"), std::string::npos);
}

// Changes of the system reach the stored profile; the failover node is line 1's backup registrar.
TEST_F(TarnMLoaded, SystemChangesReachTheStoredProfile) {
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  const TDPStringList addresses{{QStringLiteral("127.0.25.1")}, {5060}};
  ExampleServant(servant, addresses);
  THostProfile profile;
  profile.NumberOfLines = 6;
  profile.Custom = QByteArray("Model = TarnMCherry, ") + kProfileTree + "CustomVersion = 1";
  THostDevice device;
  device.Custom = kDeviceTree;
  // The lambda captures by reference, so each call makes the file from the profile and servant as
  // they are at that moment. With no file, or more than one, it returns an empty text, in which
  // the searches for an expected line fail.
  const auto phone_file = [&] {
    TConfigFileArray files;
    m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
    return files.size() == 1 ? files[0].Content.toStdString() : std::string();
  };

  TVelmConfigChangeList moved;
  moved.Add(velmcpIP, QStringLiteral("127.0.25.1"), QStringLiteral("127.0.25.5"), 0);
  EXPECT_TRUE(m->UpdateVelmConfigInProfile(&profile, &servant, &moved));
  std::string file = phone_file();
  EXPECT_NE(file.find("account.1.sip_server.1.address = 127.0.25.5\n"), std::string::npos);
  EXPECT_NE(file.find("account.2.sip_server.1.address = 127.0.25.3\n"), std::string::npos);  // its own registrar
  // The provisioning address follows the system as well, because its UseVelm is 1. The last
  // folder, "phones", is the text the servant supplies.
  EXPECT_NE(file.find("auto_provision.server.url = https://127.0.25.5:443/httpsphone/phones/\n"), std::string::npos);
  // The same change again finds nothing standing at the old address, so the answer is false.
  EXPECT_FALSE(m->UpdateVelmConfigInProfile(&profile, &servant, &moved));

  // The page server counts only for a profile with a paging key.
  TVelmConfigChangeList page;
  page.Add(velmcpPageServer, QStringLiteral("8000"), QStringLiteral("8001"), 0);
  EXPECT_FALSE(m->UpdateVelmConfigInProfile(&profile, &servant, &page));

  // With a network of systems the failover node becomes the backup registrar of line 1.
  servant.numbers[24] = 1;
  TVelmConfigChangeList node;
  node.Add(velmcpRedundantNode, QString(), QStringLiteral("127.0.25.40:5090"), 0);
  EXPECT_TRUE(m->UpdateVelmConfigInProfile(&profile, &servant, &node));
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("127.0.25.40"));
  EXPECT_EQ(profile.FailoverSIPPort, 5090);
  file = phone_file();
  EXPECT_NE(file.find("account.1.sip_server.2.address = 127.0.25.40\naccount.1.sip_server.2.port = 5090\n"),
            std::string::npos) << file;
  EXPECT_FALSE(m->UpdateVelmConfigInProfile(&profile, &servant, &node));
  // Without the network it is no backup registrar any more.
  servant.numbers.remove(24);
  file = phone_file();
  EXPECT_EQ(file.find("account.1.sip_server.2.address"), std::string::npos) << file;
}

// A port mapping of the system moves only the registrars that stand on the system at that
// address and port; a page server change counts only for a profile with a paging key.
TEST_F(TarnMLoaded, PortMappingAndPageServerChanges) {
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  const TDPStringList addresses{{QStringLiteral("127.0.25.1")}, {5060}};
  ExampleServant(servant, addresses);
  // Gives 127.0.25.d with the first octet highest; the second octet is 0 and needs no term.
  // address(1) is 0x7F001901.
  const auto address = [](std::uint32_t d) { return (127u << 24) | (25u << 8) | d; };
  struct Case {
    std::uint32_t address;
    const char* oldPort;
    const char* newPort;
    bool changed;
    const char* line1Port;  // the system's line
  } cases[] = {
      {address(1), "5060", "5090", true, "5090"},
      {address(1), " 5060 ", "5091", true, "5091"},
      {address(9), "5060", "5090", false, "5060"},   // another address
      {address(1), "5061", "5090", false, "5060"},   // another port
      {address(3), "5062", "5090", false, "5060"},   // the second line's own registrar
      {address(1), "none", "5090", false, "5060"},   // no old port: 0, which no line has
  };
  // The profile is built again for each row, because a row that matches rewrites its text and the
  // next would start from the new port.
  for (const Case& c : cases) {
    THostProfile profile;
    profile.NumberOfLines = 6;
    profile.Custom = QByteArray("Model = TarnMCherry, ") + kProfileTree + "CustomVersion = 1";
    THostDevice device;
    device.Custom = kDeviceTree;
    TVelmConfigChangeList changes;
    changes.Add(velmcpPMapSIPPort, QLatin1String(c.oldPort), QLatin1String(c.newPort), c.address);
    EXPECT_EQ(m->UpdateVelmConfigInProfile(&profile, &servant, &changes), c.changed) << c.oldPort << " " << c.address;
    TConfigFileArray files;
    m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
    ASSERT_EQ(files.size(), 1);
    const std::string file = files[0].Content.toStdString();
    EXPECT_NE(file.find(std::string("account.1.sip_server.1.port = ") + c.line1Port + "\n"), std::string::npos) << file;
    EXPECT_NE(file.find("account.2.sip_server.1.port = 5062\n"), std::string::npos) << file;
  }

  // "set_2" holds no paging key, so the change is ignored. In the second case key 2 has type 7 and
  // the value "8000", the old page server number, and so the profile is rewritten.
  struct PageCase {
    const char* keys;
    bool changed;
  } pageCases[] = {
      {"ProgrammableKeys = { PredefinedSet = \"set_2\" }", false},
      {"ProgrammableKeys = { PredefinedSet = \"set_custom\", Keys[2] = { { Type = 0 }, { Type = 7, Value = \"8000\" } } }",
       true},
  };
  for (const PageCase& c : pageCases) {
    THostProfile profile;
    profile.Custom = QByteArray("Model = TarnMCherry, CustomVersion = 1, ") + c.keys;
    TVelmConfigChangeList page;
    page.Add(velmcpPageServer, QStringLiteral("8000"), QStringLiteral("8001"), 0);
    EXPECT_EQ(m->UpdateVelmConfigInProfile(&profile, &servant, &page), c.changed) << c.keys;
  }
}

// The system's new address and its port mapping reach every address of a line that stands on the
// system, the SIP proxies too; an address of its own stays.
TEST_F(TarnMLoaded, SystemChangesReachTheSIPProxiesOnTheSystem) {
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  const TDPStringList addresses{{QStringLiteral("127.0.25.1")}, {5060}};
  ExampleServant(servant, addresses);
  THostProfile profile;
  profile.NumberOfLines = 6;
  profile.Custom = QByteArray("Model = TarnMCherry, ") + kProfileTree +
                   "Address_SIPProxy_Source_0 = 0, Address_SIPProxy_Host_0 = \"127.0.25.1\", "
                   "Address_BackupSIPProxy_Source_0 = 0, Address_BackupSIPProxy_Host_0 = \"127.0.25.1\", "
                   "Address_SIPProxy_Source_1 = 1, Address_SIPProxy_Host_1 = \"127.0.25.1\", "
                   "CustomVersion = 1";
  const auto stored = [&](const char* name) {
    const std::unique_ptr<TKDBDataTree> tree = TKDBDataTree::CreateNew(QString::fromLatin1(profile.Custom));
    if (!tree || !tree->Root()->HasField(QLatin1String(name))) return std::string("<none>");
    return tree->Root()->Fields(QLatin1String(name))->asString().toStdString();
  };

  TVelmConfigChangeList moved;
  moved.Add(velmcpIP, QStringLiteral("127.0.25.1"), QStringLiteral("127.0.25.5"), 0);
  ASSERT_TRUE(m->UpdateVelmConfigInProfile(&profile, &servant, &moved));
  EXPECT_EQ(stored("Address_SIPProxy_Host_0"), "127.0.25.5");
  EXPECT_EQ(stored("Address_BackupSIPProxy_Host_0"), "127.0.25.5");
  EXPECT_EQ(stored("Address_SIPProxy_Host_1"), "127.0.25.1");  // specified, not the system

  TVelmConfigChangeList mapped;
  mapped.Add(velmcpPMapSIPPort, QStringLiteral("5060"), QStringLiteral("5090"), (127u << 24) | (25u << 8) | 5u);
  ASSERT_TRUE(m->UpdateVelmConfigInProfile(&profile, &servant, &mapped));
  EXPECT_EQ(stored("Address_SIPProxy_Port_0"), "5090");
  EXPECT_EQ(stored("Address_BackupSIPProxy_Port_0"), "5090");
  EXPECT_EQ(stored("Address_SIPProxy_Port_1"), "5060");
}

// A TarnM device's id is checked as every plug-in's device id is: allowed characters, no meta
// device name.
TEST_F(TarnMLoaded, DeviceIdsAreChecked) {
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Alder"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  // Dot and underscore are allowed, blank and "@" are not, and the message names the offending
  // character. "home" and "virtual" consist of allowed characters but are refused as names of meta
  // devices.
  struct Case {
    const char* id;
    TConflictLevel level;
    const char* message;
  } cases[] = {
      {"201", clvNone, ""},
      {"front.desk_2", clvNone, ""},
      {"front desk", clvError, "Invalid character \" \" in Device ID"},
      {"a@b", clvError, "Invalid character \"@\" in Device ID"},
      {"home", clvError, "Device ID equals to one of meta devices"},
      {"virtual", clvError, "Device ID equals to one of meta devices"},
  };
  for (const Case& c : cases) {
    THostProfile profile;
    profile.Custom = "Model = TarnMAlder";
    THostDevice device;
    // The MAC address starts with the bytes accepted for these phones, so the device id is what
    // decides the result.
    const std::uint8_t mac[6] = {0x02, 0x4F, 0x1D, 0x0A, 0xBC, 0xDE};
    std::copy(std::begin(mac), std::end(mac), device.Mac.mac);
    device.UniqueID = DPNameString(c.id);
    PAnsiString message = nullptr;
    EXPECT_EQ(m->ValidateDevice(&device, &profile, &servant, &message), c.level) << c.id;
    EXPECT_EQ(DLLStrGetFree8(message, m), QByteArray(c.message)) << c.id;
  }
}

TEST_F(TarnMLoaded, ProfileWithoutModelTakesEveryDefault) {
  QTemporaryDir settingsDir;
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  THostServant servant;
  THostProfile profile;
  // The three stored values differ from the defaults on purpose. Without "Model" they are ignored:
  // the static address becomes type 0, the DSCP value 46 instead of 10, and "stored" must not
  // appear anywhere in the file.
  profile.Custom = "NetworkUseStaticIP = 1, AdminPassword = \"stored\", RTPDSCP = 10";
  THostDevice device;
  TConfigFileArray files;
  struct {
    const char *user, *admin, *expectedUser;
  } cases[] = {{"abcd", "vwxyz", "security.user_password = admin:vwxyz\n"},
               // Without configured defaults the phones' factory passwords: never an open phone.
               {nullptr, nullptr, "security.user_password = admin:admin\n"}};
  for (const auto& c : cases) {
    // Passwords are set again before each file, so the plug-in has to read the settings when it
    // makes the file and must not keep those of the first round.
    UseFactoryPasswords(settingsDir, c.user, c.admin);
    m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
    ASSERT_EQ(files.size(), 1);
    const std::string text = files[0].Content.toStdString();
    EXPECT_NE(text.find(c.expectedUser), std::string::npos) << text;
    EXPECT_NE(text.find("network.internet_port.type = 0\n"), std::string::npos);
    EXPECT_NE(text.find("network.qos.rtptos = 46\n"), std::string::npos);
    EXPECT_EQ(text.find("stored"), std::string::npos);
    // The Velm host is unknown to this servant: the first line registers with 0.0.0.0.
    EXPECT_NE(text.find("account.1.sip_server.1.address = 0.0.0.0\n"), std::string::npos);
  }
}

// A profile without "Model" in a network of systems: line 1's backup registrar is the failover
// address the host keeps for the profile (port 5060 when it names none), and no outbound proxy.
TEST_F(TarnMLoaded, ProfileWithoutModelInANetworkBacksUpToTheFailoverNode) {
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  const TDPStringList addresses{{QStringLiteral("127.0.25.1")}, {5060}};
  ExampleServant(servant, addresses);
  servant.numbers[24] = 1;  // a network of systems exists
  THostProfile profile;
  // This stored value is dropped, as the 46 at the end shows, while the failover address set in
  // the host's record is used. A missing "Model" affects the custom text, not the record.
  profile.Custom = "RTPDSCP = 10";
  profile.FailoverSIPIP = QStringLiteral("127.0.25.40");
  THostDevice device;
  TConfigFileArray files;
  m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
  ASSERT_EQ(files.size(), 1);
  const std::string text = files[0].Content.toStdString();
  EXPECT_NE(text.find("account.1.sip_server.2.address = 127.0.25.40\naccount.1.sip_server.2.port = 5060\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("account.1.outbound_proxy_enable = 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("network.qos.rtptos = 46\n"), std::string::npos) << text;
}

TEST_F(TarnMLoaded, NewProfileTakesTheRegionalDefaultsOfTheVelmLocation) {
  QTemporaryDir settingsDir;
  UseFactoryPasswords(settingsDir, "usrpw", "admpw");
  IDevicePluginModule* m = manager->Find(QStringLiteral("TarnM Cherry"));
  ASSERT_NE(m, nullptr);
  THostServant servant;
  // The location's time zone comes from the host, not from the profile text.
  servant.texts[15] = QByteArray("Asia/Tokyo");
  THostDevice device;
  TConfigFileArray files;
  // Both trees ask for Rome and language 4. Without "Model" they lose to the location: Tokyo gives
  // +9, Japanese tones and English. With "Model" the stored values win, giving +1 and Italian.
  struct {
    const char* tree;
    std::vector<const char*> lines;
  } cases[] = {
      // Nothing stored: the location's zone decides.
      {"TimeZone = \"Europe/Rome\", Language = 4",
       {"lang.gui = English\n", "voice.tone.country = Japan\n", "local_time.time_zone = +9\n",
        "local_time.time_zone_name = Japan(Tokyo)\n"}},
      // A stored profile keeps its own values, and a missing tone country is United States.
      {"Model = TarnMCherry, TimeZone = \"Europe/Rome\", Language = 4",
       {"lang.gui = Italian\n", "voice.tone.country = United States\n", "local_time.time_zone = +1\n",
        "local_time.time_zone_name = Italy(Rome)\n"}},
  };
  for (const auto& c : cases) {
    // Adds the tree text to any failure inside this turn of the loop, so the failing case can be
    // told from the other.
    SCOPED_TRACE(c.tree);
    THostProfile profile;
    profile.Custom = c.tree;
    m->UpdateDeviceConfigFiles(&device, &profile, &servant, &files);
    ASSERT_EQ(files.size(), 1);
    const std::string text = files[0].Content.toStdString();
    for (const char* l : c.lines) EXPECT_NE(text.find(l), std::string::npos) << l << text;
  }
}

int main(int argc, char** argv) {
  // QCoreApplication keeps a reference to argc, so the variable must live as long as the object;
  // here both last until main returns. It is made before the tests run because they set the
  // application's names and settings.
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
