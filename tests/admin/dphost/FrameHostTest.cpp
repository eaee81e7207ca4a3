// The host's handling of plug-in frames and its module calls, through a loaded plug-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

#include "DPTestHost.h"
#include "common/VelmVersionNote.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"

// Drives the host's plug-in functions against a real module, DP_Framed, loaded once for the whole
// suite from a temporary folder. The fixture owns what a frame is given, a recording container and
// a profile, and one frame pointer that the show and free functions replace or null. Frame tests
// show a device type, then read back through that pointer or the container's records. The
// validation test calls the module with no frame, and the mapping test needs no plug-in.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// Host side of a frame that answers no message, so what the frame asks through PerformMessage
// stays unanswered, and that keeps modified and conflict reports in arrival order.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  std::vector<bool> modified;
  QList<QPair<TConflictLevel, QByteArray>> conflicts;
  bool PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) override { return false; }
  void SetModified(bool m) override { modified.push_back(m); }
  void SetConflict(TConflictLevel l, TConflictKind, const char* m) override { conflicts.append({l, QByteArray(m)}); }

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

struct FrameHost : ::testing::Test {
  static void SetUpTestSuite() {
    // Static, so the folder outlives this function and is removed only at program exit, after
    // TearDownTestSuite has unloaded the module.
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_FRAMED_FILE), dir.filePath(QStringLiteral("DP_Framed.plg")));
    TDevicePluginManager::Instance().LoadFromFolder(dir.path());
  }
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }

  QWidget dialog;
  TContainer container;
  THostProfile profile;
  QObject* frame = nullptr;
  void SetUp() override {
    ASSERT_NE(ModuleForDeviceType(QStringLiteral("Framed A")), nullptr);
    profile.Name = DPNameString("Lobby");
  }
  // Runs before the fixture's members are destroyed, so the container and profile still exist
  // while the frame is freed, and the dialog no longer has it as a child to delete.
  void TearDown() override { PluginFrame_Free(frame); }
};

TEST_F(FrameHost, SmartShowReusesAFrameOfTheSameTypeAndReplacesAnother) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Framed A"), &container, &profile, frame, 0));
  ASSERT_NE(frame, nullptr);
  qobject_cast<QWidget*>(frame)->setParent(&dialog);  // the host parents the frame
  // A QPointer turns null when its object is destroyed, which tells reuse from replacement even if
  // a new frame got the same address.
  QPointer<QObject> first = frame;
  EXPECT_TRUE(PluginFrameIntf(frame)->getDisplaying());
  EXPECT_EQ(DeviceTypeForFrame(frame), QStringLiteral("Framed A"));

  THostProfile other;
  other.Name = DPNameString("Other");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Framed A"), &container, &other, frame,
                                           GetPFF(true, pffCreating)));
  EXPECT_EQ(frame, first.data());
  EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("edName"))->text(), QStringLiteral("Other"));
  // One report per show: false for flags 0, true for pffCreating.
  EXPECT_EQ(container.modified, (std::vector<bool>{false, true}));

  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Framed B"), &container, &profile, frame, 0));
  EXPECT_TRUE(first.isNull());  // freed by its own module
  EXPECT_EQ(DeviceTypeForFrame(frame), QStringLiteral("Framed B"));

  EXPECT_FALSE(PluginFrame_SmartShowProfile(QStringLiteral("Unknown"), &container, &profile, frame, 0));
  EXPECT_EQ(frame, nullptr);
}

TEST_F(FrameHost, DeviceFramesAndHiding) {
  THostDevice device;
  // Unlike an unknown type, a null device gives false but still creates the frame and keeps it for
  // the next show.
  EXPECT_FALSE(PluginFrame_SmartShowDevice(QStringLiteral("Framed A"), &container, nullptr, frame, 0, nullptr));
  ASSERT_NE(frame, nullptr);  // made, but nothing to show
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("Framed A"), &container, &device, frame, 0, nullptr));
  EXPECT_EQ(PluginProfileFrameIntf(frame), nullptr);
  PluginFrame_HideDevice(frame);
  EXPECT_FALSE(PluginFrameIntf(frame)->getDisplaying());
  PluginFrame_HideDevice(frame);  // nothing shown: nothing to do
  PluginFrame_HideProfile(frame);  // not a profile frame
}

TEST_F(FrameHost, FrameMessagesAndTheirDefaults) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Framed A"), &container, &profile, frame, 0));
  EXPECT_EQ(DPF_GetRangeStartNumber(frame), 100);
  EXPECT_EQ(DPF_GetActiveTab(frame), QStringLiteral("Lines"));
  // The plug-in judges the name and reports through the container's SetConflict, so the verdict is
  // read there.
  DPF_NameChanged(frame, QStringLiteral("bad"));
  ASSERT_FALSE(container.conflicts.isEmpty());
  EXPECT_EQ(container.conflicts.last().first, clvError);
  DPF_SetActiveTab(frame, QStringLiteral("General"));
  DPF_SetMaxAnalogPortId(frame, 24);

  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Framed B"), &container, &profile, frame, 0));
  EXPECT_EQ(DPF_GetRangeStartNumber(frame), 1);
  EXPECT_EQ(DPF_GetActiveTab(frame), QString());
  // The cast picks the IPluginFrame overload, since a bare nullptr would fit the QObject one as
  // well.
  EXPECT_EQ(DPF_GetRangeStartNumber(static_cast<IPluginFrame*>(nullptr)), 1);
}

TEST_F(FrameHost, FreeDetachesAndHandsTheFrameBack) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Framed A"), &container, &profile, frame, 0));
  auto* w = qobject_cast<QWidget*>(frame);
  w->setParent(&dialog);
  QPointer<QObject> watch = frame;
  PluginFrame_Free(frame);
  EXPECT_EQ(frame, nullptr);
  EXPECT_TRUE(watch.isNull());
  EXPECT_TRUE(dialog.children().isEmpty());
  // PluginFrame_Free nulls the caller's pointer, so it needs a variable even for the null case.
  QObject* none = nullptr;
  PluginFrame_Free(none);
}

TEST_F(FrameHost, ModuleVerdictsBecomeInternalConflicts) {
  IDevicePluginModule* m = ModuleForDeviceType(QStringLiteral("Framed A"));
  struct Case {
    const char* name;
    TObjectConflictType type;
    const char* details;
  } cases[] = {{"Lobby", octNone, ""}, {"warn", octWarning, "Name is odd"}, {"bad", octError, "Name is bad"}};
  for (const Case& c : cases) {
    profile.Name = DPNameString(c.name);
    // Each case starts from an error with subtype 5 and a text, so a validation that leaves an old
    // field in place is caught: Lobby must turn it into octNone, subtype 0 and no details.
    TConflictDetails conflict(octError, 5, QStringLiteral("old"));
    DPMod_ValidateProfile(m, &profile, nullptr, conflict);
    EXPECT_EQ(conflict.ConfType(), c.type) << c.name;
    EXPECT_EQ(conflict.Details(), QString::fromLatin1(c.details)) << c.name;
    EXPECT_EQ(conflict.SubType(), 0) << c.name;
  }
  TConflictDetails conflict(octError, 5, QStringLiteral("old"));
  DPMod_ValidateProfile(nullptr, &profile, nullptr, conflict);
  EXPECT_EQ(conflict.ConfType(), octNone);
  EXPECT_EQ(conflict.Details(), QString());

  THostDevice device;
  const TProfileHandle handle = DPMod_PrepareProfile(m, &profile, nullptr);
  ASSERT_NE(handle, 0u);
  DPMod_ValidateDevice(m, &device, handle, nullptr, conflict);
  EXPECT_EQ(conflict.ConfType(), octNone);
  DPMod_FreePreparedProfile(m, handle);
  // Freeing without a module throws, while preparing or updating without one quietly answers 0 or
  // false.
  EXPECT_THROW(DPMod_FreePreparedProfile(nullptr, handle), std::logic_error);
  EXPECT_EQ(DPMod_PrepareProfile(nullptr, &profile, nullptr), 0u);
  TVelmConfigChangeList changes;
  EXPECT_FALSE(DPMod_UpdateVelmConfigInProfile(nullptr, &profile, nullptr, changes));
  EXPECT_FALSE(DPMod_IsConfigParameterUsedByProfile(m, &profile, nullptr, velmcpPMapIP, QStringLiteral("1.2.3.4"), 1));
}

TEST(ConflictMapping, LevelsBothWaysAndSafeValues) {
  EXPECT_EQ(CL2OCT(clvError), octError);
  EXPECT_EQ(CL2OCT(clvWarning), octWarning);
  EXPECT_EQ(CL2OCT(clvNone), octNone);
  // Numbers outside the known levels count as no conflict: 7 here, 3 and -1 in SafeConflictLevel,
  // which still accepts 2.
  EXPECT_EQ(CL2OCT(7), octNone);
  EXPECT_EQ(OCT2CL(octError), clvError);
  EXPECT_EQ(OCT2CL(octWarning), clvWarning);
  EXPECT_EQ(OCT2CL(octNone), clvNone);
  EXPECT_EQ(SafeConflictLevel(2), clvError);
  EXPECT_EQ(SafeConflictLevel(3), clvNone);
  EXPECT_EQ(SafeConflictLevel(-1), clvNone);
  EXPECT_EQ(SafeConflictKind(1), ckdUserInput);
  EXPECT_EQ(SafeConflictKind(2), ckdLogical);
  EXPECT_EQ(GetPFF(false, pffReadOnly), 0);
  EXPECT_EQ(GetPFF(true, pffReadOnly), PluginFrameFlag(pffReadOnly));
  // Empty parts are skipped with their separators, giving "a, b" and not "a, , b, ".
  EXPECT_EQ(ConstructMessageString({"a", "", "b", ""}, QStringLiteral(", ")), QStringLiteral("a, b"));
}

}  // namespace
