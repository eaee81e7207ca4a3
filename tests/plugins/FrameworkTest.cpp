// The framework core: validation results, the settings-tree wrapper, servant requests, proxies.
#include <gtest/gtest.h>

#include <QObject>

#include <cstring>
#include <functional>

#include "plugins/sdk/CommonPlugins.h"
#include "common/DebugOutput.h"
#include <vector>
#include <QList>
#include <QPair>
#include "DPTestHost.h"
#include "DPUtils.h"
#include "DeviceConflicts.h"
#include "DevicePluginModule.h"
#include "KDBDataTree.h"
#include "PluginObjectProxies.h"

namespace {

TEST(Conflicts, LevelsRankAndListsFindTheFirstHighest) {
  EXPECT_EQ(ConflictLevelCompare(dclWarning, dclNone), 1);
  EXPECT_EQ(ConflictLevelCompare(dclNone, dclWarning), -1);
  EXPECT_EQ(ConflictLevelCompare(dclError, dclError), 0);
  EXPECT_EQ(ConflictLevelCompare(dclWarning, dclError), -1);

  TDeviceConflictList list;
  list.Add(std::make_unique<TDeviceConflict>(dclNone, QStringLiteral("n")));
  TDeviceConflict* w1 = list.Add(std::make_unique<TDeviceConflict>(dclWarning, QStringLiteral("w1")));
  list.Add(std::make_unique<TDeviceConflict>(dclWarning, QStringLiteral("w2")));
  EXPECT_EQ(list.FirstConflictWithHighestLevel(), w1);
  EXPECT_EQ(list.ConflictsCount(dclWarning), 2);
  EXPECT_EQ(list.FindByObject(nullptr), -1);
  QObject a, b;
  TDeviceConflict x(dclError, QStringLiteral("m"), &a), y(dclError, QStringLiteral("m"), &b);
  EXPECT_FALSE(x.Equals(y));
  list.Add(x.Clone());
  EXPECT_EQ(list.FindByObject(&a), 3);
  EXPECT_EQ(list.FindByObjectMsg(&a, "m"), 3);
  EXPECT_EQ(list.FindByObjectMsg(&a, "M"), -1);
  EXPECT_EQ(list.FirstConflictWithHighestLevel()->Level, dclError);
}

TEST(Conflicts, ListOperationsKeepOrderAndOwnership) {
  TDeviceConflictList list;
  TDeviceConflict* a = list.Add(std::make_unique<TDeviceConflict>(dclWarning, QStringLiteral("a")));
  TDeviceConflict* c = list.Add(std::make_unique<TDeviceConflict>(dclNone, QStringLiteral("c")));
  list.Insert(1, std::make_unique<TDeviceConflict>(dclError, QStringLiteral("b")));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(1)->Message, QByteArray("b"));
  EXPECT_EQ(list.First(), a);
  EXPECT_EQ(list.Last(), c);
  EXPECT_EQ(list.IndexOf(c), 2);

  // Extract hands the entry over; Remove frees it; neither leaves a gap.
  std::unique_ptr<TDeviceConflict> out = list.Extract(a);
  ASSERT_EQ(out.get(), a);
  EXPECT_EQ(list.IndexOf(a), -1);
  EXPECT_EQ(list.Extract(a), nullptr);
  list.Remove(c);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Message, QByteArray("b"));

  // Writing an entry replaces it in place.
  list.SetItems(0, std::move(out));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0), a);
  EXPECT_EQ(list.FirstConflictWithHighestLevel(), a);

  TDeviceConflict copy;
  copy.Assign(*a);
  EXPECT_TRUE(copy.Equals(*a));
  copy.Clear();
  EXPECT_EQ(copy.Level, dclNone);
  EXPECT_TRUE(copy.Message.isEmpty());
  EXPECT_FALSE(copy.Equals(*a));
  // The message is kept as 8-bit text.
  EXPECT_EQ(TDeviceConflict(dclError, QStringLiteral("caf\u00e9")).Message, QByteArray("caf\xe9"));
}

TEST(KdbWrapper, TypedAccessThroughTheLibrary) {
  EXPECT_EQ(TKDBDataTree::CreateNew(QStringLiteral("a = {}")), nullptr);
  auto empty = TKDBDataTree::CreateNew(QString());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ToString(), QString());

  auto tree = TKDBDataTree::CreateNew(QStringLiteral("n = 5, e[1] = { x }"));
  ASSERT_NE(tree, nullptr);
  TKDBDataValue* root = tree->Root();
  EXPECT_EQ(root->Name(), QStringLiteral("<root>"));
  EXPECT_EQ(root->Fields(QStringLiteral("n"))->asInt(), 5);
  EXPECT_EQ(root->Fields(QStringLiteral("n")), root->Fields(QStringLiteral("n")));
  EXPECT_FALSE(root->HasField(QStringLiteral("new")));
  root->Fields(QStringLiteral("new"))->setAsString(QStringLiteral("caf\u00e9"));
  EXPECT_TRUE(root->HasField(QStringLiteral("new")));
  EXPECT_EQ(root->Fields(QStringLiteral("new"))->asString(), QStringLiteral("caf\u00e9"));
  TKDBDataValue* e = root->Fields(QStringLiteral("e"));
  e->Items(3);
  EXPECT_EQ(e->ArraySize(), 4u);
  root->Fields(QStringLiteral("b"))->setAsBool(true);
  EXPECT_EQ(tree->ToString(), QStringLiteral("  n = 5,\n  e[4] = {\n    x,\n    \"\",\n    \"\",\n    \"\"\n  },\n"
                                            "  new = \"caf\\E9\",\n  b = true\n\n"));
}

TEST(ServantRequests, DefaultsWithoutAnswers) {
  EXPECT_EQ(DPS_GetFirstRTPPort(nullptr, 33000), 33000);
  EXPECT_EQ(DPS_GetDefaultFailoverNodeId(nullptr), -1);
  EXPECT_EQ(DPS_GetHomeNodeId(nullptr), -1);
  EXPECT_FALSE(DPS_VelmnetworkExists(nullptr));
  EXPECT_EQ(DPS_GetConfigDir(nullptr), QString());

  THostServant s;
  s.numbers[DPM_UDP_PORT] = 5062;
  s.numbers[DPM_GROUP_PICKUP_RANGE] = (99u << 16) | 1u;
  s.numbers[DPM_CAN_MODIFY] = 2;  // only 1 means yes
  s.texts[DPM_CONFIG_DIR] = "phones";
  EXPECT_EQ(DPS_GetUDPPort(&s, 5060), 5062);
  EXPECT_EQ(DPS_GetTCPPort(&s, 5060), 5060);
  std::int32_t low = -1, high = -1;
  DPS_GetGroupPickupRange(&s, low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 99);
  EXPECT_FALSE(DPS_CanModify(&s));
  EXPECT_EQ(DPS_GetConfigDir(&s), QStringLiteral("phones"));
  EXPECT_EQ(s.freed, 1);
}

// The requests in the order the servant sees them: the file lists by the area's kind, and the
// locations handed back (3) after every answered request for them (2), an empty one too.
TEST(ServantRequests, FilesByAreaAndLocationsHandedBack) {
  struct Recording : THostServant {
    QList<std::uint32_t> seen;
    TDPStringList files;
    TdpLocationStructArray locations;
    std::uintptr_t handedBack = 0;
    bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override {
      seen << message;
      if (message == DPM_HTTPS_FILES || message == DPM_TFTP_FILES) *output = reinterpret_cast<std::uintptr_t>(&files);
      if (message == DPM_LOCATIONS) *output = reinterpret_cast<std::uintptr_t>(&locations);
      if (message == DPM_FREE_LOCATIONS) handedBack = params;
      return true;
    }
  } s;
  s.files.Strings = {QStringLiteral("a.rom")};
  QStringList files;
  DPS_GetFiles(&s, IO_HTTPS, files);
  DPS_GetFiles(&s, 2, files);
  EXPECT_EQ(s.seen, (QList<std::uint32_t>{DPM_HTTPS_FILES, DPM_TFTP_FILES}));
  EXPECT_EQ(files, QStringList{QStringLiteral("a.rom")});

  s.seen.clear();
  TDPLocationList list;
  DPS_GetLocationsList(&s, list);
  EXPECT_EQ(s.seen, (QList<std::uint32_t>{DPM_LOCATIONS, DPM_FREE_LOCATIONS}));
  EXPECT_EQ(s.handedBack, reinterpret_cast<std::uintptr_t>(&s.locations));
  EXPECT_TRUE(list.Names.isEmpty());

  // A filled answer: each entry's id in its record, its 8-bit name as the entry's text, the
  // host's names left in place; a second call starts from an empty list.
  char main[] = "Main", branch[] = "Z\xfcrich";
  s.locations = {{5, main}, {-9, branch}};
  s.seen.clear();
  list.Names = {QStringLiteral("stale")};
  list.Items = {TLocationInfo{77}};
  DPS_GetLocationsList(&s, list);
  EXPECT_EQ(s.seen, (QList<std::uint32_t>{DPM_LOCATIONS, DPM_FREE_LOCATIONS}));
  EXPECT_EQ(list.Names, (QStringList{QStringLiteral("Main"), QStringLiteral("Z\u00fcrich")}));
  ASSERT_EQ(list.Items.size(), 2);
  EXPECT_EQ(list.Items[0].ID, 5);
  EXPECT_EQ(list.Items[1].ID, -9);
  EXPECT_EQ(GetLocationFromStringList(list, 1), -9);
  EXPECT_EQ(GetLocationFromStringList(list, 2), 0);
  EXPECT_EQ(FindLocationIndexInStringList(list, -9), 1);
  EXPECT_EQ(FindLocationIndexInStringList(list, 77), -1);
  EXPECT_STREQ(main, "Main");
  s.locations.clear();
}

TEST(ServantRequests, SplitAndTexts) {
  QString ip = QStringLiteral("keep");
  std::int32_t port = 7;
  EXPECT_FALSE(SplitIPandPort(QStringLiteral("10.0.0.1"), ip, port));
  EXPECT_EQ(ip, QStringLiteral("keep"));
  EXPECT_TRUE(SplitIPandPort(QStringLiteral("10.0.0.1:5070"), ip, port));
  EXPECT_EQ(ip, QStringLiteral("10.0.0.1"));
  EXPECT_EQ(port, 5070);
  EXPECT_TRUE(SplitIPandPort(QStringLiteral("10.0.0.1:"), ip, port));
  EXPECT_EQ(port, 0);
  EXPECT_EQ(InvalidSetting(QStringLiteral("LAN IP address"), QString()), QStringLiteral("Invalid LAN IP address"));
  EXPECT_EQ(EmptySetting(QStringLiteral("Name")), QStringLiteral("Name is empty"));
}

// The profile and location lists of the frames: by name ignoring case when sorted, found by id.
TEST(ServantRequests, ProfileAndLocationStringLists) {
  struct Profiles : THostObject<IDeviceProfileList> {
    QList<IDeviceProfile*> items;
    std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
    IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }
    TGUID Iid() const override { return IID_IDeviceProfileList; }
  } list;
  THostProfile a, b, c;
  a.ProfileID = 11;
  a.Name = DPNameString("lobby");
  b.ProfileID = 12;
  b.Name = DPNameString("Annex");
  c.ProfileID = 13;
  c.Name = DPNameString("Front");
  list.items = {&a, &b, &c};
  TDPProfileStrings strings;
  strings.Names << QStringLiteral("stale");
  GetProfilesStringList(&list, strings, false);
  EXPECT_EQ(strings.Names, (QStringList{QStringLiteral("lobby"), QStringLiteral("Annex"), QStringLiteral("Front")}));
  GetProfilesStringList(&list, strings, true);
  EXPECT_EQ(strings.Names, (QStringList{QStringLiteral("Annex"), QStringLiteral("Front"), QStringLiteral("lobby")}));
  EXPECT_EQ(GetProfileFromStringList(strings, 2), &a);
  EXPECT_EQ(GetProfileFromStringList(strings, 3), nullptr);
  EXPECT_EQ(FindProfileIndexInStringList(strings, 13), 1);
  EXPECT_EQ(FindProfileIndexInStringList(strings, 99), -1);
  GetProfilesStringList(nullptr, strings, true);
  EXPECT_TRUE(strings.Names.isEmpty() && strings.Profiles.isEmpty());

  TDPLocationList locations;
  locations.Names = {QStringLiteral("Main"), QStringLiteral("Branch")};
  locations.Items = {TLocationInfo{5}, TLocationInfo{9}};
  EXPECT_EQ(GetLocationFromStringList(locations, 1), 9);
  EXPECT_EQ(FindLocationIndexInStringList(locations, 5), 0);
  EXPECT_EQ(FindLocationIndexInStringList(locations, 7), -1);
}

class TestProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  QList<QPair<TDeviceConflictLevel, QString>> checks;
  bool defaultsFilled = false;
  void CheckErrors() override {
    for (const auto& [level, text] : checks) SetError(text, level);
  }
  void FillDefaults() override {
    TProfileProxy::FillDefaults();
    defaultsFilled = true;
  }
  TdpNameString GetDeviceType() const override { return DPNameString("Test Phone"); }
};

TEST(Proxies, ValidationKeepsTheFirstErrorOrFirstHighestWarning) {
  THostProfile profile;
  THostServant servant;
  auto p = MakeProxy<TestProxy>(&profile, &servant);
  p->checks = {{dclWarning, "w1"}, {dclError, "e1"}, {dclError, "e2"}};
  EXPECT_EQ(p->Validate(), dclError);
  EXPECT_EQ(p->Conflict().Message, QByteArray("e1"));
  p->checks = {{dclWarning, "w1"}, {dclWarning, "w2"}};
  EXPECT_EQ(p->Validate(), dclWarning);
  EXPECT_EQ(p->Conflict().Message, QByteArray("w1"));
}

TEST(Proxies, DefaultsOnlyForAFrameCreatingTheObject) {
  THostProfile profile;
  THostServant servant;
  auto forced = MakeProxy<TestProxy>(&profile, &servant);
  forced->Initialize(PluginFrameFlag(pffCreating), true);
  EXPECT_FALSE(forced->defaultsFilled);
  auto shown = MakeProxy<TestProxy>(&profile, &servant);
  shown->Initialize(PluginFrameFlag(pffCreating), false);
  EXPECT_TRUE(shown->defaultsFilled);
  EXPECT_EQ(DPNameText(shown->DeviceType), QByteArray("Test Phone"));
}

TEST(Proxies, StringLengthMessages) {
  THostProfile profile;
  THostServant servant;
  auto p = MakeProxy<TestProxy>(&profile, &servant);
  p->Validate();
  p->Helper()->CheckStringLength(QStringLiteral("abc"), 5, 0, QStringLiteral("Name"), false, dclWarning);
  EXPECT_EQ(p->Conflict().Message, QByteArray("Name length is 3, but it should be at least 5 characters long"));
  auto q = MakeProxy<TestProxy>(&profile, &servant);
  q->Helper()->CheckStringLength(QString(), 5, 0, QStringLiteral("Name"), true, dclWarning);
  EXPECT_EQ(q->Conflict().Level, dclNone);
}

// A proxy's helper is of the class the proxy names, made once; a proxy typed for a helper class
// that names another is an assertion failure, not a wrong cast.
TEST(Proxies, HelperOfTheClassTheProxyNames) {
  THostProfile profile;
  THostServant servant;
  auto p = MakeProxy<TestProxy>(&profile, &servant);
  ASSERT_NE(dynamic_cast<TProxyHelper*>(p->Helper()), nullptr);
  EXPECT_EQ(p->Helper(), p->Helper());
  struct BasicHelperProxy : TestProxy {
    using TestProxy::TestProxy;
    TProxyHelperClass GetProxyHelperClass() const override { return &MakeProxyHelper<TBasicProxyHelper>; }
  };
  auto wrong = MakeProxy<BasicHelperProxy>(&profile, &servant);
  EXPECT_NE(wrong->TExtPluginObjectProxy::Helper(), nullptr);
  try {
    wrong->Helper();
    ADD_FAILURE() << "no assertion";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "Assertion failure");
  }
}

TEST(Proxies, FlushWritesFieldsAndTheTreeBack) {
  THostProfile profile;
  profile.Custom = "not { a tree";
  THostServant servant;
  auto p = MakeProxy<TestProxy>(&profile, &servant);
  EXPECT_FALSE(p->CustomLoaded());
  p->Initialize(0, true);
  p->FlushChanges();
  EXPECT_EQ(DPNameText(profile.DeviceType), QByteArray("Test Phone"));
  EXPECT_EQ(profile.Custom, QByteArray());  // the unparsable text is replaced by the printed tree
}

// Deleting a proxy through any base runs the family's Unload while the whole object lives.
TEST(Proxies, UnloadRunsOnTheWholeProxyBeforeItIsFreed) {
  THostProfile profile;
  THostServant servant;
  struct UnloadingProxy : TestProxy {
    using TestProxy::TestProxy;
    QStringList* log = nullptr;
    void Unload() override { log->append(DPNameText(GetDeviceType())); }
    ~UnloadingProxy() override { log->append(QStringLiteral("destroyed")); }
  };
  QStringList log;
  std::unique_ptr<TPluginObjectProxy> p = MakeProxy<UnloadingProxy>(&profile, &servant);
  static_cast<UnloadingProxy*>(p.get())->log = &log;
  p.reset();
  EXPECT_EQ(log, QStringList({QStringLiteral("Test Phone"), QStringLiteral("destroyed")}));
}

// A proxy made over no object is an assertion failure (and, under the sanitizer, leaks nothing).
TEST(Proxies, NoObjectIsAnAssertionFailure) {
  THostServant servant;
  try {
    MakeProxy<TestProxy>(nullptr, &servant);
    ADD_FAILURE() << "no assertion";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "Assertion failure");
  }
  struct BareDevice : TDeviceProxy {
    using TDeviceProxy::TDeviceProxy;
  };
  EXPECT_THROW(MakeProxy<BareDevice>(nullptr, &servant, nullptr, true), std::logic_error);
}

// The format form of SetError puts each argument in once: a "%1" inside an argument stays.
TEST(Proxies, SetErrorFormatsItsArgumentsOnce) {
  THostProfile profile;
  THostServant servant;
  auto p = MakeProxy<TestProxy>(&profile, &servant);
  p->Helper()->SetError(QStringLiteral("%2 of %1 (%3)"), {QStringLiteral("a%2"), 7}, dclWarning);
  EXPECT_EQ(p->Conflict().Message, QByteArray("7 of a%2 (%3)"));
  struct CheckingProxy : TestProxy {
    using TestProxy::TestProxy;
    std::function<void(TProxyHelper*)> check;
    void CheckErrors() override { check(Helper()); }
  };
  auto q = MakeProxy<CheckingProxy>(&profile, &servant);
  q->check = [](TProxyHelper* h) {
    h->CheckStringLength(QStringLiteral("abcdef"), 2, 4, QStringLiteral("Key %1"), false, dclError);
  };
  EXPECT_EQ(q->Validate(), dclError);
  EXPECT_EQ(q->Conflict().Message, QByteArray("Key %1 length is 6, but it should be 2-4 characters long"));
  q->check = [](TProxyHelper* h) {
    h->CheckString(QStringLiteral("ab!"), QStringLiteral("ab"), QStringLiteral("Label"));
    h->SetError(QStringLiteral("never reached"), dclError);
  };
  EXPECT_EQ(q->Validate(), dclError);
  EXPECT_EQ(q->Conflict().Message, QByteArray("Invalid character \"!\" in Label"));
}

// A device proxy's Profile: a proxy of the class the device proxy names, holding the fixed values
// only; none frees it; a profile with no class to take it is an assertion failure.
TEST(Proxies, DeviceProfileMadeOfTheClassTheDeviceProxyNames) {
  THostProfile profile;
  THostDevice device;
  THostServant servant;
  static const TProfileProxyClass kTestClass{
      [] { return DPNameString("Test Phone"); },
      [](IDeviceProfile* p, IDevicePluginServant* s) -> std::unique_ptr<TBasicProfileProxy> {
        return MakeProxy<TestProxy>(p, s);
      }};
  struct TestDeviceProxy : TDeviceProxy {
    using TDeviceProxy::TDeviceProxy;
    const TProfileProxyClass* GetProfileProxyClass() const override { return &kTestClass; }
  };
  auto d = MakeProxy<TestDeviceProxy>(&device, &servant, nullptr, true);
  EXPECT_EQ(d->ProfileProxyClass(), &kTestClass);
  d->setProfile(&profile);
  auto* made = dynamic_cast<TestProxy*>(d->ProfileProxy());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Profile(), &profile);
  EXPECT_EQ(made->Servant(), &servant);
  EXPECT_FALSE(made->defaultsFilled);
  EXPECT_EQ(DPNameText(made->DeviceType), QByteArray("Test Phone"));
  d->setProfile(nullptr);
  EXPECT_EQ(d->ProfileProxy(), nullptr);

  struct NoClassDeviceProxy : TDeviceProxy {
    using TDeviceProxy::TDeviceProxy;
  };
  auto bare = MakeProxy<NoClassDeviceProxy>(&device, &servant, nullptr, true);
  EXPECT_EQ(bare->GetProfileProxyClass(), nullptr);
  bare->setProfile(nullptr);
  EXPECT_THROW(bare->setProfile(&profile), std::logic_error);
}

}  // namespace

// ---- boundary value types ----

#include "Plugin.h"
#include "dphost/DevicePlugin2IPC.h"
#include "dphost/PluginManager.h"

namespace {

TEST(Boundary, OptionListToAndFromTheServerRecord) {
  TSIPDeviceProfileOptionRec rec{};
  rec.len = 3;
  rec.list[0] = {POT_displayToFrom, 1};
  rec.list[1] = {POT_Invalid, 9};
  rec.list[2] = {POT_displayToFrom, 2};
  TDPOptionList list;
  list.FromStructure(rec);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Value, 1);
  list.FromStructure(rec);
  EXPECT_EQ(list.Count(), 1);

  rec.len = 40;  // read up to nine entries only
  TDPOptionList capped;
  capped.FromStructure(rec);
  EXPECT_EQ(capped.Count(), 1);

  TDPOptionList empty;
  TSIPDeviceProfileOptionRec out;
  std::memset(&out, 0x5A, sizeof out);
  empty.ToStructure(out);
  EXPECT_EQ(out.len, 0);
  for (const auto& e : out.list) EXPECT_EQ(e.tag | e.value, 0);

  TDPOptionList four;
  for (int t = 1; t <= 4; ++t) four.AddOption(static_cast<TSIPDevice_Profile_Option_Tag>(t), t * 10);
  four.ToStructure(out);
  EXPECT_EQ(out.len, 4);
  EXPECT_EQ(out.list[3].value, 40);
  EXPECT_EQ(out.list[4].tag, 0);

  TDPOptionList reordered;
  for (int t = 4; t >= 1; --t) reordered.AddOption(static_cast<TSIPDevice_Profile_Option_Tag>(t), t * 10);
  EXPECT_TRUE(four.Equals(reordered));
  reordered.AddOption(POT_AutoAnswerType, 1);
  EXPECT_FALSE(four.Equals(reordered));
}

TEST(Boundary, ChangeListAndConversions) {
  TVelmConfigChangeList changes;
  changes.Add(velmcpVM, "100", "200", 0);
  changes.Add(velmcpIP, "10.0.0.1", "10.0.0.2", 0);
  changes.Add(velmcpIP, "10.0.0.2", "10.0.0.3", 0);
  EXPECT_EQ(changes.GetItemByParameter(velmcpIP)->NewValue, QStringLiteral("10.0.0.2"));
  EXPECT_EQ(changes.GetItemByParameter(velmcpRedundantNode), nullptr);

  EXPECT_EQ(ProtocolType_IPC2DP(7), 255);
  EXPECT_EQ(ProtocolType_DP2IPC(9), -1);
  EXPECT_EQ(ProtocolType_DP2IPC(ptSIP), SIP);
  EXPECT_EQ(DeviceDisplayType_IPC2DP(ddtAlphanum), devdtAlphanum);
  DB_ID id{1, 7};
  const std::int64_t packed = DBID_IPC2DP(id);
  EXPECT_EQ(packed, (std::int64_t(1) << 32) | 7);
  const DB_ID back = DBID_DP2IPC(packed);
  EXPECT_EQ(back.boxID, 1u);
  EXPECT_EQ(back.dbID, 7);
}

TEST(Boundary, TextCellsAndNameStrings) {
  PAnsiString s = DLLStrSetW1252(QStringLiteral("caf\u00e9 \u20ac"));
  EXPECT_EQ(QByteArray(s), QByteArray("caf\xE9 \x80"));
  DLLStrFree(&s);
  EXPECT_EQ(s, nullptr);
  DLLStrFree(&s);  // nothing for null
  PUnicodeString w = DLLStrSetUtf8(QByteArray("\x80"));
  EXPECT_EQ(DLLStrGetWide(w), QStringLiteral("\u20ac"));
  DLLStrFree(&w);
  EXPECT_EQ(DLLStrGetFree(PAnsiString(nullptr), nullptr), QString());
  const TdpNameString n = DPNameString(QByteArray(40, 'x'));
  EXPECT_EQ(n.length, 31);
  EXPECT_EQ(DPNameText(n).size(), 31);
}

// ---- the plug-in object and its entry points ----

class TCountedPlugin : public TDevicePlugin {
 public:
  static inline int made = 0, freed = 0, finalized = 0;
  static inline bool refuse = false;
  TCountedPlugin() { ++made; }
  ~TCountedPlugin() override { ++freed; }

 protected:
  void DoOnPluginInitialize(bool& canLoad) override { canLoad = !refuse; }
  void DoOnPluginFinalize() override { ++finalized; }
};

TPlugin* make_counted() {
  auto* p = new TCountedPlugin();
  p->Construct();
  return p;
}

TEST(PluginObject, OneInstanceCountedByCreateAndDestroy) {
  PluginExport::PluginClass = &make_counted;
  IInterface* a = PluginExport::Create();
  IInterface* b = PluginExport::Create();
  EXPECT_EQ(a, b);
  EXPECT_EQ(TCountedPlugin::made, 1);
  int foreign = 0;
  EXPECT_FALSE(PluginExport::Destroy(reinterpret_cast<IInterface*>(&foreign)));
  EXPECT_FALSE(PluginExport::Destroy(nullptr));

  TPluginManager manager;
  auto* plugin = static_cast<IPlugin*>(static_cast<IDevicePlugin*>(a));
  EXPECT_FALSE(plugin->Initialize(nullptr));
  EXPECT_TRUE(plugin->Initialize(&manager));
  EXPECT_FALSE(plugin->Initialize(&manager));
  std::uintptr_t out = 0;
  EXPECT_FALSE(plugin->PerformMessage(DP_MSG_WT_MENU_ITEM, 0, &out));
  // Finalize runs the hook and the plug-in stays initialised until it is destroyed.
  plugin->Finalize();
  EXPECT_EQ(TCountedPlugin::finalized, 1);
  EXPECT_TRUE(plugin->getInitialized());
  TCountedPlugin::finalized = 0;

  EXPECT_TRUE(PluginExport::Destroy(a));
  EXPECT_EQ(TCountedPlugin::freed, 0);
  EXPECT_TRUE(PluginExport::Destroy(a));
  EXPECT_EQ(TCountedPlugin::freed, 1);
  EXPECT_EQ(TCountedPlugin::finalized, 1);
  EXPECT_FALSE(PluginExport::Destroy(a));
  EXPECT_EQ(PluginExport::InstanceCount(), 0);

  TCountedPlugin::refuse = true;
  IInterface* c = PluginExport::Create();
  auto* refused = static_cast<IPlugin*>(static_cast<IDevicePlugin*>(c));
  EXPECT_FALSE(refused->Initialize(&manager));
  EXPECT_FALSE(refused->getInitialized());
  EXPECT_TRUE(PluginExport::Destroy(c));
  TCountedPlugin::refuse = false;
}

// The interface getters of the plug-in boundary ask the object for their own identifier only;
// the frame flags' reserved values run up to bit 15; __DP_DP writes to the "devices" group.
namespace {
class TFramesOnly : public IInterface {
 public:
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    asked.push_back(iid);
    for (const auto& [id, p] : answers)
      if (id == iid) {
        *obj = p;
        return DP_S_OK;
      }
    *obj = nullptr;
    return DP_E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::vector<std::pair<TGUID, void*>> answers;
  std::vector<TGUID> asked;
};
}  // namespace

TEST(PluginBoundary, FrameGettersFlagsAndDebugGroup) {
  int frame = 0, profileFrame = 0, deviceFrame = 0;
  TFramesOnly o;
  o.answers = {{IID_IPluginFrame, &frame}, {IID_IPluginProfileFrame, &profileFrame}, {IID_IPluginDeviceFrame, &deviceFrame}};
  EXPECT_EQ(static_cast<void*>(GetIPluginFrame(&o)), &frame);
  EXPECT_EQ(static_cast<void*>(GetIPluginProfileFrame(&o)), &profileFrame);
  EXPECT_EQ(static_cast<void*>(GetIPluginDeviceFrame(&o)), &deviceFrame);
  ASSERT_EQ(o.asked.size(), 3u);
  EXPECT_TRUE(o.asked[0] == IID_IPluginFrame);
  EXPECT_TRUE(o.asked[1] == IID_IPluginProfileFrame);
  EXPECT_TRUE(o.asked[2] == IID_IPluginDeviceFrame);
  TFramesOnly none;
  EXPECT_EQ(GetIPluginFrame(&none), nullptr);
  EXPECT_EQ(GetIPluginProfileFrame(&none), nullptr);
  EXPECT_EQ(GetIPluginDeviceFrame(&none), nullptr);
  EXPECT_EQ(GetIPluginFrame(nullptr), nullptr);

  EXPECT_EQ(int(pffDebug), 3);
  EXPECT_EQ(int(pffReserved4), 4);
  EXPECT_EQ(int(pffReservedA), 10);
  EXPECT_EQ(int(pffReservedF), 15);
  EXPECT_EQ(PluginFrameFlag(pffReservedF), 0x8000);

  QList<QPair<QByteArray, QByteArray>> lines;
  SetDebugPrintSink([&](const QByteArray& group, int level, const QByteArray& text) {
    lines.append({group + ":" + QByteArray::number(level), text});
  });
  __DP_DP(2, "frame %d of %s", 7, "TarnR");
  __DP_DP(0, QStringLiteral("plain text"));
  SetDebugPrintSink(nullptr);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].first, "devices:2");
  EXPECT_EQ(lines[0].second, "frame 7 of TarnR");
  EXPECT_EQ(lines[1].first, "devices:0");
  EXPECT_EQ(lines[1].second, "plain text");
}

}  // namespace
