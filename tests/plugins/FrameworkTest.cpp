// The framework core: validation results, the settings-tree wrapper, servant requests, proxies.
#include <gtest/gtest.h>

#include <QObject>

#include "DPTestHost.h"
#include "DPUtils.h"
#include "DeviceConflicts.h"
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

}  // namespace
