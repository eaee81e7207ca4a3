// The frame bases: the display protocol towards the host's container, silent mode, write-back,
// input errors of address controls, the device frame's profile proxy, module frame handling.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "BasePluginSettingsFrame.h"
#include "DPDeviceFrame.h"
#include "DPFeatureFrame.h"
#include "DPFrameHelper.h"
#include "DPHelpModule.h"
#include "DPProfileFrame.h"
#include "DPTestHost.h"
#include "DPUtils.h"
#include "DevicePluginModule.h"
#include "grid/VelmIPAddress.h"
#include "qtvcl/DialogRunner.h"

namespace {

// Records what a frame reports, in order, and answers no messages. Tests compare whole lists, so a
// repeated or superfluous report fails as surely as a missing one.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  std::vector<bool> modified;
  struct Conflict {
    TConflictLevel level;
    TConflictKind kind;
    QByteArray message;
  };
  QList<Conflict> conflicts;
  bool PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) override { return false; }
  void SetModified(bool m) override { modified.push_back(m); }
  // The text is copied into a QByteArray, so the record stays readable whatever the frame does
  // with its buffer after the call.
  void SetConflict(TConflictLevel l, TConflictKind k, const char* m) override { conflicts.append({l, k, QByteArray(m)}); }

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

// A proxy whose checks the test sets: a name of "bad" is an error, "warn" a warning.
class TTestProfileProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  // Target of the address control; it is not saved or checked by this class.
  std::uint32_t Address = 0;
  // The base checks run first and the name checks add to them. As both depend on Name alone, a
  // test picks the conflict level simply by typing a name.
  void CheckErrors() override {
    TProfileProxy::CheckErrors();
    const QByteArray name = DPNameText(Name);
    if (name == "bad") SetError(QStringLiteral("Name is bad"), dclError);
    if (name == "warn") SetError(QStringLiteral("Name is odd"), dclWarning);
  }
  // A name of "huge" stores four values of 300 000 bytes: more than the tree prints.
  void Save() override {
    TProfileProxy::Save();
    if (DPNameText(Name) != "huge") return;
    // Four fields of 300 000 characters make 1.2 million together. They are added after the base
    // has saved, so the tree is valid and fails only when it is turned into text.
    for (int i = 0; i < 4; ++i) CustomRoot()->Fields(QStringLiteral("Huge%1").arg(i))->setAsString(QString(300000, u'x'));
  }
  // Must give the same text as test_type, which the class record below offers without needing an
  // instance.
  TdpNameString GetDeviceType() const override { return DPNameString("Test Phone"); }
};

TdpNameString test_type() { return DPNameString("Test Phone"); }
std::unique_ptr<TBasicProfileProxy> make_test_profile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TTestProfileProxy>(p, s);
}
// Pairs the type name with a factory, so a frame can create its proxy without knowing the concrete
// class. Frames return the address of this record, so it has to live as long as the program.
const TProfileProxyClass kTestProfileClass{&test_type, &make_test_profile};

class TTestDeviceProxy : public TDeviceProxy {
 public:
  using TDeviceProxy::TDeviceProxy;
};
// The factory fixes the concrete type; all arguments are handed on unchanged.
std::unique_ptr<TBasicDeviceProxy> make_test_device(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool o) {
  return MakeProxy<TTestDeviceProxy>(d, s, p, o);
}
const TDeviceProxyClass kTestDeviceClass{true, &make_test_device};

// Logs the calls that the surrounding frame makes to it, so the order across both frames can be
// checked.
class TFeature : public TPluginFeatureFrame {
 public:
  using TPluginFeatureFrame::TPluginFeatureFrame;
  QStringList calls;
  void StartupControls() override { calls << "startup"; }
  void ShutdownControls() override { calls << "shutdown"; }
  void FrameInitialize(TPluginFrame* f) override {
    // The base call links the feature to its frame; the test later expects PluginFrame() to return
    // that frame.
    TPluginFeatureFrame::FrameInitialize(f);
    calls << "init-frame";
  }
  void FrameFinalize() override { calls << "final-frame"; }
  void InitControls() override { calls << "init"; }
  void DoneControls() override { calls << "done"; }
  void EnDisableControls() override { calls << "endis"; }
};

class TTestProfileFrame : public TPluginProfileFrame {
 public:
  // Builds the controls only. Their signals are connected in StartupControls, and the controls are
  // filled in InitControls each time a profile is shown.
  TTestProfileFrame(QWidget* owner, IPluginFrameContainer* c, IDevicePluginModule* m) : TPluginProfileFrame(owner, c, m) {
    auto* layout = new QVBoxLayout(this);
    nameEdit = new QLineEdit(this);
    address = new VelmGrid::TVelmIPAddress(this);
    feature = MakeFeatureFrame<TFeature>(this);
    layout->addWidget(nameEdit);
    layout->addWidget(address);
    layout->addWidget(feature);
  }
  QLineEdit* nameEdit;
  VelmGrid::TVelmIPAddress* address;
  TFeature* feature;
  QStringList calls;
  int warnings = 0;
  // Reports made to the container while the controls are filled.
  int reportsDuringInit = -1;
  TContainer* container = nullptr;

  // The cast holds because GetProfileProxyClass returns the record whose factory makes a
  // TTestProfileProxy. It must change along with that record.
  TTestProfileProxy* Proxy() const { return static_cast<TTestProfileProxy*>(ProfileProxy()); }

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return &kTestProfileClass; }
  // Chooses the helper that the address handler below casts to; returning another type would make
  // that cast invalid.
  TFrameHelperClass GetFrameHelperClass() const override {
    return [](TPluginFrame* f) -> std::unique_ptr<TBasicFrameHelper> { return std::make_unique<TFrameHelper>(f); };
  }
  void StartupControls() override {
    calls << "startup";
    connect(nameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
      // Filling the control also emits textChanged. Without this return, showing a profile would
      // count as an edit and be reported as modified.
      if (SilentMode()) return;
      Proxy()->Name = DPNameString(text.toLatin1());
      // Comes after the name is stored, since the checks read it from the proxy.
      ValidateSetModified();
    });
    connect(address, &VelmGrid::TVelmIPAddress::Change, this, [this] {
      // Hands over the control, the field to update and the name used in messages. The last
      // argument says whether the control may stay empty; with false, an emptied one is reported.
      static_cast<TFrameHelper*>(Helper())->velmipAddrChange(address, Proxy()->Address, QStringLiteral("Proxy IP"), false);
    });
  }
  void ShutdownControls() override { calls << "shutdown"; }
  void InitControls() override {
    // The base goes first, before the own controls are filled from the proxy.
    TPluginProfileFrame::InitControls();
    calls << "init";
    nameEdit->setText(QString::fromLatin1(DPNameText(Proxy()->Name)));  // silent: no report
    // Taken right after the fill, so any report caused by setText is already included.
    if (container) reportsDuringInit = int(container->modified.size() + container->conflicts.size());
  }
  void DoneControls() override { calls << "done"; }
  void EnDisableControls() override {
    TPluginProfileFrame::EnDisableControls();
    calls << "endis";
  }
  // Counts instead of showing anything, so the test can run without a user.
  void ShowCustomFieldsWarning() override { ++warnings; }
};

struct FrameFixture : ::testing::Test {
  // The host's dialog around the frame, shown (input errors count on visible controls only).
  QWidget window;
  TContainer container;
  THostProfile profile;
  // Declared last, so it is destroyed first, while the container, profile and window it uses still
  // exist. Freeing it explicitly also removes it from the window, which would otherwise delete its
  // child a second time.
  std::unique_ptr<TTestProfileFrame, void (*)(TTestProfileFrame*)> frame{nullptr, [](TTestProfileFrame* f) {
                                                                           FreePluginFrame(f);
                                                                         }};
  void SetUp() override {
    profile.ProfileID = 7;
    profile.Name = DPNameString("Lobby");
    frame.reset(MakePluginFrame<TTestProfileFrame>(nullptr, &container, nullptr));
    // Set only after the frame has been made, which is why InitControls checks the pointer for
    // null.
    frame->container = &container;
    // Parented before the window is shown, so that show() makes the frame visible as well; a child
    // added to a visible window would stay hidden.
    frame->setParent(&window);
    window.resize(300, 200);
    window.show();
  }
};

TEST_F(FrameFixture, ShowingReportsModifiedOnlyForANewObjectAndNothingWhileFilling) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  EXPECT_EQ(frame->reportsDuringInit, 0);
  // One report of false, although the controls were filled in between. The conflict report is made
  // even when there is no conflict, to clear what the host may display.
  EXPECT_EQ(container.modified, std::vector<bool>{false});
  ASSERT_EQ(container.conflicts.size(), 1);
  EXPECT_EQ(container.conflicts[0].level, clvNone);
  EXPECT_TRUE(frame->Displaying());
  EXPECT_FALSE(frame->IsNew());

  // A second show, of a new profile: reported modified, whatever was reported before.
  ASSERT_TRUE(frame->ShowProfile(&profile, PluginFrameFlag(pffCreating)));
  // The second show adds true to the earlier false: the creating flag alone makes an unchanged
  // profile count as modified.
  EXPECT_EQ(container.modified, (std::vector<bool>{false, true}));
  EXPECT_TRUE(frame->IsNew());
  // startup appears once for both shows. The second show first runs done for the old profile, then
  // init and endis for the new one.
  EXPECT_EQ(frame->calls, (QStringList{"startup", "init", "endis", "done", "init", "endis"}));
  // The feature goes through the same steps, with its link to the frame set before each init and
  // ended after done.
  EXPECT_EQ(frame->feature->calls, (QStringList{"startup", "init-frame", "init", "endis", "done", "final-frame",
                                                "init-frame", "init", "endis"}));
  EXPECT_EQ(frame->feature->PluginFrame(), frame.get());

  // Refused with false; no proxy can be made without a profile.
  EXPECT_FALSE(frame->ShowProfile(nullptr, 0));
}

TEST_F(FrameFixture, EditsReportModifiedOnceAndConflictsAsTheyChange) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // Drops the reports from showing, so only those caused by the edits remain.
  container.modified.clear();
  container.conflicts.clear();
  frame->nameEdit->setText(QStringLiteral("warn"));
  frame->nameEdit->setText(QStringLiteral("bad"));
  // Two edits but one report, since the state was already modified at the second. The conflict
  // changed from warning to error, so it was reported twice.
  EXPECT_EQ(container.modified, std::vector<bool>{true});
  ASSERT_EQ(container.conflicts.size(), 2);
  EXPECT_EQ(container.conflicts[0].level, clvWarning);
  EXPECT_EQ(container.conflicts[0].kind, ckdLogical);
  EXPECT_EQ(container.conflicts[1].level, clvError);
  EXPECT_EQ(container.conflicts[1].message, QByteArray("Name is bad"));
}

// Only an error blocks the write-back, and force overrides it; a warning never does.
TEST_F(FrameFixture, FlushWritesUnlessAnErrorStandsAndNotForced) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  struct Case {
    const char* name;
    bool force;
    bool answer;
    QByteArray stored;
  } cases[] = {
      {"bad", false, false, "Lobby"},
      {"bad", true, true, "bad"},
      {"warn", false, true, "warn"},
  };
  for (const Case& c : cases) {
    // An earlier case may have written its own name into the profile, so each one starts from
    // Lobby again.
    profile.Name = DPNameString("Lobby");
    ASSERT_TRUE(frame->ShowProfile(&profile, 0));
    frame->nameEdit->setText(QString::fromLatin1(c.name));
    container.modified.clear();
    EXPECT_EQ(frame->FlushChanges(c.force), c.answer) << c.name << c.force;
    EXPECT_EQ(DPNameText(profile.Name), c.stored) << c.name << c.force;
    // A successful write reports the frame as unmodified. A refused one reports nothing, so the
    // host still regards the changes as pending.
    EXPECT_EQ(container.modified, c.answer ? std::vector<bool>{false} : std::vector<bool>{}) << c.name << c.force;
  }
}

TEST_F(FrameFixture, FlushOfATreeTooLargeToPrintKeepsTheStoredSettingsAndReportsIt) {
  profile.Custom = "Kept = { Value = 1 }\n";
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // The control holds "Lobby"; with everything selected, typing replaces it and doesn't append to
  // it.
  frame->nameEdit->selectAll();
  QTest::keyClicks(frame->nameEdit, QStringLiteral("huge"));
  ASSERT_EQ(frame->nameEdit->text(), QStringLiteral("huge"));
  container.conflicts.clear();
  EXPECT_FALSE(frame->FlushChanges(false));
  // The old text must be intact to the byte, which means the new text has to be complete before
  // the stored one is touched.
  EXPECT_EQ(profile.Custom, QByteArray("Kept = { Value = 1 }\n"));
  ASSERT_FALSE(container.conflicts.isEmpty());
  EXPECT_EQ(container.conflicts.last().level, clvError);
  EXPECT_EQ(container.conflicts.last().message, sCantStoreCustomFields_Msg.toLatin1());
  // The error also stays on the proxy, not just in the report to the host.
  EXPECT_EQ(frame->Proxy()->Conflict().Level, dclError);

  // A write-back outside a frame (the module's operations) answers false and keeps it too.
  std::unique_ptr<TBasicProfileProxy> proxy = make_test_profile(&profile, nullptr);
  // There is no frame or container here, so the false result and the proxy's own conflict are the
  // only signs of the failure.
  static_cast<TTestProfileProxy*>(proxy.get())->Name = DPNameString("huge");
  EXPECT_FALSE(proxy->FlushChanges());
  EXPECT_EQ(profile.Custom, QByteArray("Kept = { Value = 1 }\n"));
  EXPECT_EQ(proxy->Conflict().Level, dclError);
}

TEST_F(FrameFixture, NameMessageReplacesTheNameCutAndRevalidates) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  std::uintptr_t out = 0;
  container.conflicts.clear();
  // Message 3 carries the new name as a character pointer in the integer argument. The name is the
  // current one, so the message is accepted but leads to no new conflict report.
  EXPECT_TRUE(frame->PerformMessage(3, reinterpret_cast<std::uintptr_t>("Lobby"), &out));
  EXPECT_TRUE(container.conflicts.isEmpty());
  EXPECT_TRUE(frame->PerformMessage(3, reinterpret_cast<std::uintptr_t>("bad"), &out));
  EXPECT_EQ(DPNameText(frame->Proxy()->Name), QByteArray("bad"));
  ASSERT_EQ(container.conflicts.size(), 1);
  EXPECT_EQ(container.conflicts[0].level, clvError);
  const QByteArray longName(40, 'x');
  EXPECT_TRUE(frame->PerformMessage(3, reinterpret_cast<std::uintptr_t>(longName.constData()), &out));
  // 40 characters are cut to the 31 that a name can hold.
  EXPECT_EQ(DPNameText(frame->Proxy()->Name), QByteArray(31, 'x'));
  // These messages are declined, so the host can tell them from handled ones.
  for (std::uint32_t m : {1u, 2u, 4u, 5u}) EXPECT_FALSE(frame->PerformMessage(m, 0, &out)) << m;
}

TEST_F(FrameFixture, SilentModeStack) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  EXPECT_FALSE(frame->SilentMode());
  frame->PushSilentMode(true);
  frame->PushSilentMode(false);
  // Pop returns the mode in force after it. The stack goes from true, false to true, and the next
  // pop brings back the initial false.
  EXPECT_TRUE(frame->PopSilentMode());
  EXPECT_TRUE(frame->SilentMode());
  EXPECT_FALSE(frame->PopSilentMode());
  EXPECT_FALSE(frame->PopSilentMode());  // empty stack: unchanged

  container.modified.clear();
  frame->PushSilentMode(true);
  // The handler returns early, so the proxy keeps its name too, and the two direct update calls
  // below must stay quiet as well.
  frame->nameEdit->setText(QStringLiteral("bad"));
  frame->UpdateModifiedState(true);
  frame->UpdateConflictState();
  EXPECT_TRUE(container.modified.empty());
  frame->PopSilentMode();
}

TEST_F(FrameFixture, HalfFilledAddressRecordsAWarningOnTheControl) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // The address errors are kept in the extended proxy, apart from the errors that the profile's
  // own checks find.
  auto* ext = static_cast<TExtPluginObjectProxy*>(frame->PluginObjectProxy());
  // One of four fields is filled, which is neither an address nor an empty control.
  frame->address->Field(0)->setText(QStringLiteral("10"));
  ASSERT_EQ(ext->ExternalConflicts().Count(), 1);
  const TDeviceConflict* c = ext->ExternalConflicts().Items(0);
  EXPECT_EQ(c->Message, QByteArray("Proxy IP is incomplete"));
  EXPECT_EQ(c->Level, dclWarning);
  // The conflict is tied to its control, so a later correct entry can remove exactly this one.
  EXPECT_EQ(c->AObject, frame->address);
  ASSERT_FALSE(container.conflicts.isEmpty());
  EXPECT_EQ(container.conflicts.last().kind, ckdUserInput);
  EXPECT_EQ(container.conflicts.last().message, QByteArray("Proxy IP is incomplete"));

  frame->address->SetText(QStringLiteral("10.1.2.3"));
  EXPECT_EQ(ext->ExternalConflicts().Count(), 0);
  EXPECT_EQ(frame->Proxy()->Address, TIPAddress::IPv4ToIPAddressRec(0x0A010203).ip4);
  EXPECT_EQ(container.conflicts.last().level, clvNone);

  // An emptied control that must not be empty.
  frame->address->SetText(QString());
  for (int i = 0; i < 4; ++i) frame->address->Field(i)->clear();
  ASSERT_EQ(ext->ExternalConflicts().Count(), 1);
  // An emptied control gives a message of its own, different from the one for a half-filled
  // control.
  EXPECT_EQ(ext->ExternalConflicts().Items(0)->Message, QByteArray("Proxy IP is empty"));
}

// An input error of a control the user cannot reach (disabled, or hidden with a parent) does not
// count while the control flag is set; with the flag cleared it counts again.
TEST_F(FrameFixture, InputErrorsOfUnreachableControlsDoNotBlock) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  auto* ext = static_cast<TExtPluginObjectProxy*>(frame->PluginObjectProxy());
  frame->address->Field(0)->setFocus();
  QTest::keyClicks(frame->address->Field(0), QStringLiteral("10"));
  ASSERT_EQ(ext->ExternalConflicts().Count(), 1);
  EXPECT_EQ(ext->Validate(), dclWarning);
  frame->address->setEnabled(false);
  EXPECT_EQ(ext->Validate(), dclNone);
  // Enabled again before hiding, so that the next result is due to the hidden state alone.
  frame->address->setEnabled(true);
  frame->address->hide();
  EXPECT_EQ(ext->Validate(), dclNone);
  // The control is still hidden here, so the warning comes back purely because the flag no longer
  // filters it out.
  ext->SetExtConflictsControlTrick(false);
  EXPECT_EQ(ext->Validate(), dclWarning);
  EXPECT_EQ(ext->Conflict().Message, QByteArray("Proxy IP is incomplete"));
}

TEST_F(FrameFixture, UnloadableCustomTextWarnsAndEditingGoesOn) {
  profile.Custom = "not { a tree";
  // Text that can't be parsed doesn't stop the frame from showing; the user is warned once and
  // goes on with the settings as they are.
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  EXPECT_EQ(frame->warnings, 1);
  profile.Custom.clear();
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // Still the count from the first show: empty custom text is a normal start and gives no warning.
  EXPECT_EQ(frame->warnings, 1);
}

TEST_F(FrameFixture, HideFreesTheProxyAndTheFrameAnswersItsInterfaces) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // The host receives a plain QObject and finds the interface through this property, where the
  // pointer is stored as an integer.
  IPluginFrame* intf = reinterpret_cast<IPluginFrame*>(frame->property(DP_FRAME_PROPERTY).value<quintptr>());
  ASSERT_NE(intf, nullptr);
  void* obj = nullptr;
  EXPECT_EQ(intf->QueryInterface(IID_IPluginProfileFrame, &obj), DP_S_OK);
  // A class with several bases has a different address for each. The result must be the address of
  // the IPluginProfileFrame part, because the host casts the void pointer straight to that type.
  EXPECT_EQ(obj, static_cast<IPluginProfileFrame*>(frame.get()));
  EXPECT_EQ(intf->QueryInterface(IID_IPluginDeviceFrame, &obj), DP_E_NOINTERFACE);
  EXPECT_TRUE(intf->getDisplaying());
  // The refused query used the same variable, so the pointer is fetched again before it is used.
  EXPECT_EQ(intf->QueryInterface(IID_IPluginProfileFrame, &obj), DP_S_OK);
  static_cast<IPluginProfileFrame*>(obj)->HideProfile();
  EXPECT_FALSE(frame->Displaying());
  // The proxy goes when the profile is hidden, so code that runs later must not hold on to it.
  EXPECT_EQ(frame->PluginObjectProxy(), nullptr);
  EXPECT_EQ(frame->calls.last(), QStringLiteral("done"));
}

// ---- settings sub-frames ----

TEST_F(FrameFixture, SettingsFrameReachesItsPluginFrame) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // A plain frame in between, so the search for the plug-in frame has to climb more than one
  // parent.
  auto* holder = new QFrame(frame.get());
  auto* settings = new TBasePluginSettingsFrame(holder);
  EXPECT_EQ(settings->GetPluginFrame(), frame.get());
  frame->PushSilentMode(true);
  // The sub-frame has no silent mode of its own; it reflects that of the plug-in frame.
  EXPECT_TRUE(settings->SilentMode());
  EXPECT_TRUE(settings->PopSilentMode() == frame->SilentMode());
  int changes = 0;
  settings->SetOnChange([&](TBasePluginSettingsFrame*) { ++changes; });
  settings->DoChange();
  EXPECT_EQ(changes, 1);

  TBasePluginSettingsFrame orphan;
  EXPECT_EQ(orphan.GetPluginFrame(), nullptr);
  // Without a plug-in frame there is nothing to validate, and this is reported as a programming
  // error.
  EXPECT_THROW(orphan.ValidateSetModified(), std::logic_error);
}

// ---- device frame ----

class TTestDeviceFrame : public TPluginDeviceFrame {
 public:
  using TPluginDeviceFrame::TPluginDeviceFrame;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return &kTestDeviceClass; }
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override { return &kTestProfileClass; }
};

// Holds borrowed pointers; the profiles belong to the test.
class TProfileList : public THostObject<IDeviceProfileList> {
 public:
  QList<IDeviceProfile*> items;
  std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
  // For an index outside the list, value() returns a null pointer instead of failing.
  IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

TEST(DeviceFrame, TheDeviceProxyOwnsTheProfileOfItsIdFromTheList) {
  TContainer container;
  THostProfile a, b;
  a.ProfileID = 1;
  a.Name = DPNameString("A");
  b.ProfileID = 2;
  b.Name = DPNameString("B");
  TProfileList list;
  list.items = {&a, &b};
  THostDevice device;
  // Picks the second entry of the list, so a lookup that simply takes the first one fails.
  device.ProfileID = 2;
  TTestDeviceFrame* frame = MakePluginFrame<TTestDeviceFrame>(nullptr, &container, nullptr);
  ASSERT_TRUE(frame->ShowDevice(&device, &list, 0));
  ASSERT_NE(frame->DeviceProxy()->Profile(), nullptr);
  EXPECT_EQ(DPNameText(frame->DeviceProxy()->Profile()->Name), QByteArray("B"));

  // Changing the id alone doesn't exchange the profile; the call below looks it up again in the
  // list given to ShowDevice.
  frame->DeviceProxy()->ProfileID = 1;  // the administrator picks another profile
  frame->UpdateCurrentProfile();
  EXPECT_EQ(DPNameText(frame->DeviceProxy()->Profile()->Name), QByteArray("A"));
  frame->DeviceProxy()->ProfileID = 9;
  frame->UpdateCurrentProfile();
  // No profile has id 9. The previous one must not remain, or the frame would show settings of a
  // profile that isn't selected.
  EXPECT_EQ(frame->DeviceProxy()->Profile(), nullptr);

  device.ProfileID = 5;  // not in the list
  // The frame is used again without hiding it first. A missing profile doesn't prevent the show,
  // whereas a missing device does.
  ASSERT_TRUE(frame->ShowDevice(&device, &list, PluginFrameFlag(pffCreating)));
  EXPECT_EQ(frame->DeviceProxy()->Profile(), nullptr);
  EXPECT_EQ(container.modified.back(), true);
  EXPECT_FALSE(frame->ShowDevice(nullptr, &list, 0));
  FreePluginFrame(frame);
}

// ---- module ----

class TFramedModule : public TDevicePluginModule {
 public:
  TFramedModule() : TDevicePluginModule(nullptr, &kTestProfileClass, &kTestDeviceClass) {}

 protected:
  // The record is static because the caller receives a pointer to it. The device counterpart isn't
  // overridden, which is why CreateDeviceFrame returns null in the test.
  const TPluginFrameClass* GetProfileFormClass() const override {
    static const TPluginFrameClass c{[](IPluginFrameContainer* ct, IDevicePluginModule* m) -> TPluginFrame* {
      return MakePluginFrame<TTestProfileFrame>(nullptr, ct, m);
    }};
    return &c;
  }
};

TEST(ModuleFrames, MadeWithUniqueNamesAndFreedOnlyWhenPluginFrames) {
  TFramedModule module;
  TContainer container;
  QObject* f1 = module.CreateProfileFrame(&container);
  QObject* f2 = module.CreateProfileFrame(&container);
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  EXPECT_TRUE(f1->objectName().startsWith(QStringLiteral("ProfileFrame")));
  // "ProfileFrame" has 12 characters and is followed by 8 more that make the name unique.
  EXPECT_EQ(f1->objectName().size(), 12 + 8);
  // Each made frame carries the help context of its kind, which its controls inherit.
  EXPECT_EQ(f1->property("HelpContext").toInt(), TdmDPHelp::HelpContextMap().value(QStringLiteral("ProfileFrame")));
  EXPECT_GT(f1->property("HelpContext").toInt(), 0);
  EXPECT_NE(f1->objectName(), f2->objectName());
  EXPECT_EQ(AsPluginFrame(f1)->Module(), &module);
  EXPECT_EQ(module.CreateDeviceFrame(&container), nullptr);  // no device frame class

  // Lives on the stack, so an attempt to delete it would be fatal; FreeFrame has to recognise it
  // as foreign and leave the pointer as it is.
  QObject other;
  QObject* p = &other;
  module.FreeFrame(&p);
  EXPECT_EQ(p, &other);  // not a plug-in frame: left alone
  auto* shown = static_cast<TTestProfileFrame*>(AsPluginFrame(f1));
  THostProfile profile;
  ASSERT_TRUE(shown->ShowProfile(&profile, 0));
  // This frame is still showing a profile, the other never did; both states have to be freed, and
  // the caller's pointer is set to null.
  module.FreeFrame(&f1);
  module.FreeFrame(&f2);
  EXPECT_EQ(f1, nullptr);
  EXPECT_EQ(f2, nullptr);
}

// ---- what's-this help ----

TEST(Help, TheContextMapGivesEachFrameKindItsOwnContext) {
  const TDPHelpContextMap& map = TdmDPHelp::HelpContextMap();
  const int profile = map.value(QStringLiteral("ProfileFrame")), device = map.value(QStringLiteral("DeviceFrame"));
  EXPECT_GT(profile, 0);
  EXPECT_GT(device, 0);
  EXPECT_NE(profile, device);
  // No help request has been made yet, which is answered with 0; real contexts are greater than 0.
  EXPECT_EQ(TdmDPHelp::WhatsThisHelpContext(), 0);
  QWidget frame, other;
  TdmDPHelp::SetFrameHelpContext(&frame, QStringLiteral("DeviceFrame"));
  EXPECT_EQ(frame.property("HelpContext").toInt(), device);
  TdmDPHelp::SetFrameHelpContext(&other, QStringLiteral("NoSuchFrame"));
  // An unknown kind leaves the property unset, which is different from setting it to 0.
  EXPECT_FALSE(other.property("HelpContext").isValid());
  TdmDPHelp::SetFrameHelpContext(nullptr, QStringLiteral("DeviceFrame"));  // nothing happens
}

TEST(Help, BindsTheMenuItemOnTheFirstMessage) {
  // With false the object is only looked up and not created, so this shows that none exists yet.
  EXPECT_EQ(dmDPHelp(false), nullptr);
  QAction item(QStringLiteral("What's this?"));
  TdmDPHelp* help = dmDPHelp();
  // The false result doesn't mean failure: the item is bound and help is active afterwards.
  EXPECT_FALSE(help->SetWTMenuItem(&item));
  EXPECT_TRUE(help->Active());
  EXPECT_EQ(help->MenuItem(), &item);
  QObject notAnItem;
  // An object that isn't a menu item releases the earlier binding, so no pointer to the old item
  // is kept.
  help->SetWTMenuItem(&notAnItem);
  EXPECT_EQ(help->MenuItem(), nullptr);
  EXPECT_FALSE(help->Active());
  // Frees the shared object, so the lookup below finds none, just as at the start.
  FreeDPHelp();
  EXPECT_EQ(dmDPHelp(false), nullptr);
}

}  // namespace
