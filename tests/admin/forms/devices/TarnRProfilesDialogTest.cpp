// The device profiles dialog of VelmAdmin with the real DP_TarnR plug-in, over an edited list: a
// TarnR Maple gateway profile edited in its frame through the frame's UI-test wrapper and applied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <string>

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
#include "grid/AttachableControls.h"
#include "grid/SelectionDrawGrid.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

namespace {

// Answers that devices may be modified; SetUp installs it for each test and TearDown puts the
// program's own facts back.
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

// Returns the wrapper's answer, 0 for a command and 1 for a set when it worked, or -2 without a
// wrapper. utc_table_find has no case here and would run as a table set, so the test below asks
// for its finds on the wrapper itself.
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

// Fills the frame of a new profile, applies it and checks the stored text, then has the dialog
// show the profile again to check the way back. The fixture is declared before the dialog, so the
// model outlives the dialog over it.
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
  // Apply adds the new profile in state 1 and leaves the default one untouched at 0.
  EXPECT_EQ(f.States(), (QStringList{"TarnR Maple:0", "Branch gateway:1"}));
  const QByteArray custom = f.Custom(1);
  for (const char* v : {"Gateway = 3405803777", "198.51.100.7", "172.16.0.0", "192.168.10.254", "web"})
    EXPECT_TRUE(custom.contains(v)) << v << "\n" << custom.constData();

  // Shown again from the list, the frame reads the stored text back.
  std::int64_t created = 0, def = 0;
  // Sorts the two ids by the default flag; this works because the list holds exactly one default
  // and one other profile.
  for (const TPedProfile& p : f.Model().Profiles()) (p.IsDefault ? def : created) = p.Id;
  // Going to the default profile first makes the second call a real change of selection, so the
  // frame has to be filled from the stored text.
  dlg->SelectProfile(def);
  dlg->SelectProfile(created);
  // The frame is fetched again, since the one used before the selection changed may no longer be
  // the one shown.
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

// Enter in an open VLAN ID or mark editor closes it and goes no further: the dialog's default
// button (Apply) is not clicked, the profile stays unapplied and the dialog open.
TEST_F(TarnRProfilesDialog, EnterInAVlanEditorClosesItAndAppliesNothing) {
  TProfilesFixture f;
  const int a = f.AddProfile("Front desk", "TarnR Beech", false);
  auto dlg = std::make_unique<TdlgDeviceProfiles>(f.Model(), LoadedPedModules(), true);
  dlg->show();
  dlg->InitDialog(std::int64_t(a));
  QObject* frame = dlg->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("pcTarnRand5"));
  auto* grid = frame->findChild<VelmGrid::TSelectionDrawGrid*>(QStringLiteral("slgVLAN"));
  auto* spin = frame->findChild<VelmGrid::TAttachableSpinEdit*>(QStringLiteral("attseVLAN"));
  auto* marks = frame->findChild<VelmGrid::TAttachableComboBox*>(QStringLiteral("attcbCircuit"));
  ASSERT_TRUE(tabs && grid && spin && marks);
  // These inputs bring the profile to a state in which Apply is enabled, as checked below. With
  // Apply disabled, Enter could not click it and the test would show nothing.
  frame->findChild<QCheckBox*>(QStringLiteral("chbEnableDHCP"))->setChecked(true);
  auto* password = frame->findChild<QLineEdit*>(QStringLiteral("edPassword"));
  ASSERT_NE(password, nullptr);
  for (QChar c : QStringLiteral("1234")) {
    // Each digit is sent as a key press, so it goes through the edit's key handling; '4' gives
    // Qt::Key_1 + 3, which is Qt::Key_4.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1 + (c.unicode() - u'1'), Qt::NoModifier, QString(c));
    QApplication::sendEvent(password, &press);
  }
  ASSERT_EQ(password->text(), QStringLiteral("1234"));
  tabs->setCurrentWidget(frame->findChild<QWidget*>(QStringLiteral("tsVLAN")));
  frame->findChild<QCheckBox*>(QStringLiteral("chbEnableVLANTarnR"))->setChecked(true);
  ASSERT_TRUE(dlg->btnProfileApply->isEnabled()) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  // Records the text of each push button clicked from here on, so that a stray click by Enter is
  // caught whichever button takes it, and noClick can name it.
  QStringList clicked;
  for (QPushButton* b : dlg->findChildren<QPushButton*>())
    QObject::connect(b, &QAbstractButton::clicked, b, [b, &clicked] { clicked << b->text(); });
  auto noClick = [&clicked] {
    if (clicked.isEmpty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << clicked.join(QStringLiteral(", ")).toStdString() << " clicked";
  };
  // A key goes to the window's focus widget and, ignored there, on to its parents.
  auto key = [&dlg](QEvent::Type type, int k) {
    // Sent straight to the dialog's own focus widget, so the keys arrive even when the window is
    // not the active one; with no focus widget the dialog itself gets them.
    QWidget* target = dlg->focusWidget() ? dlg->focusWidget() : dlg.get();
    QKeyEvent e(type, k, Qt::NoModifier, k == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(target, &e);
  };
  auto enter = [&key] {
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyRelease, Qt::Key_Return);
    QApplication::processEvents();
  };
  grid->setFocus();
  grid->FocusCell(1, 2, true);
  // The first Enter opens the spin editor on the focused cell; the second one, after the Up keys,
  // closes it.
  enter();
  ASSERT_TRUE(spin->Attached());
  ASSERT_EQ(dlg->focusWidget(), spin->Edit());
  key(QEvent::KeyPress, Qt::Key_Up);  // -1 to 1 (VLAN A's ID), then 2
  key(QEvent::KeyPress, Qt::Key_Up);
  ASSERT_EQ(grid->Cells(1, 2), QStringLiteral("2"));
  enter();
  EXPECT_FALSE(spin->Attached());
  EXPECT_EQ(dlg->focusWidget(), grid);
  EXPECT_TRUE(noClick());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->btnProfileApply->isEnabled()) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  EXPECT_EQ(f.States().join(u' ').toStdString(), "Front desk:0");
  // The list of marks: Down picks the next mark, Enter closes the list.
  grid->FocusCell(2, 2, true);
  enter();
  ASSERT_TRUE(marks->Attached());
  ASSERT_EQ(dlg->focusWidget(), marks);
  key(QEvent::KeyPress, Qt::Key_Down);
  enter();
  EXPECT_FALSE(marks->Attached());
  EXPECT_EQ(dlg->focusWidget(), grid);
  EXPECT_TRUE(noClick());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->btnProfileApply->isEnabled()) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  EXPECT_EQ(f.States().join(u' ').toStdString(), "Front desk:0");
  // Apply itself still stores the edited ID.
  clicked.clear();
  dlg->btnProfileApply->click();
  // State 3, modified: the edits held back so far were kept in the frame and reach the list with
  // Apply.
  EXPECT_EQ(f.States().join(u' ').toStdString(), "Front desk:3");
}

// A text the settings tree cannot keep, typed into a profile frame, is an input error: a click on
// another profile leaves the selection and the frame on it and says why, OK refuses, and nothing
// is stored with "?" for it. Typed back to a text the tree keeps, the click stores it.
void RefusedTextStaysWhenAnotherProfileIsClicked(const char* type, const char* editName, const char* setting,
                                                 const char* kept) {
  // A failed ASSERT returns only from this function, so a caller's next type still runs; the trace
  // tells which type failed.
  SCOPED_TRACE(type);
  TProfilesFixture f;
  const int front = f.AddProfile("Front", type, false);
  f.AddProfile("Back", type, false);
  TdlgDeviceProfiles dlg(f.Model(), LoadedPedModules(), true);
  dlg.resize(1000, 800);
  dlg.show();
  dlg.activateWindow();
  dlg.InitDialog(std::int64_t(front));
  auto* frame = qobject_cast<QWidget*>(dlg.CurrentFrame());
  ASSERT_NE(frame, nullptr);
  auto* edit = frame->findChild<QLineEdit*>(QLatin1String(editName));
  ASSERT_NE(edit, nullptr);
  // Walks up from the edit through its parents and, in each tab widget on the way, turns to the
  // page holding the edit. Nested tab widgets are thus all set; with one of them on another page
  // the edit would stay hidden and the check below would fail.
  for (QWidget* p = edit->parentWidget(); p; p = p->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(p))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(edit)) tabs->setCurrentIndex(i);
  ASSERT_TRUE(edit->isVisible() && edit->isEnabled());
  // Clicks the tree item of that name with the mouse. The name must match exactly one node, and
  // the item is scrolled into view first, because the click goes to a point in the viewport.
  auto click = [&dlg](const char* name) {
    const QList<QTreeWidgetItem*> nodes = dlg.tvProfiles->findItems(QLatin1String(name), Qt::MatchRecursive);
    ASSERT_EQ(nodes.size(), 1);
    dlg.tvProfiles->scrollToItem(nodes[0]);
    QTest::mouseClick(dlg.tvProfiles->viewport(), Qt::LeftButton, {}, dlg.tvProfiles->visualItemRect(nodes[0]).center());
  };
  auto current = [&dlg] {
    return dlg.tvProfiles->currentItem() ? dlg.tvProfiles->currentItem()->text(0).toStdString() : std::string();
  };
  auto conflict = [&dlg] { return dlg.lblProfileConflict->RealConflictMessage().toStdString(); };
  const QByteArray stored = f.Custom(QStringLiteral("Front"));
  const std::string refusal = std::string("Input Error: Invalid character \"U+043F\" in ") + setting;
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  for (QChar c : QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"))  // Cyrillic
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  // All six characters are in the edit: the edit itself takes them, and the refusal comes from the
  // check behind the conflict label.
  ASSERT_EQ(edit->text().size(), 6);
  EXPECT_EQ(conflict(), refusal);

  click("Back");
  EXPECT_EQ(current(), "Front");  // the refusal keeps the profile shown
  EXPECT_EQ(dlg.CurrentFrame(), frame);
  EXPECT_EQ(conflict(), refusal);
  EXPECT_FALSE(dlg.ValidateAndSave());  // nor can OK store it
  EXPECT_EQ(f.Custom(QStringLiteral("Front")), stored);
  // Six question marks would be the six letters typed, each replaced by one.
  EXPECT_FALSE(f.Custom(QStringLiteral("Front")).contains("??????"));

  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QLatin1String(kept));
  // rfind with position 0 tests just the start of the text, so only a message beginning with
  // "Input Error" fails here and other conflict text may remain.
  EXPECT_EQ(conflict().rfind("Input Error", 0), std::string::npos) << conflict();
  click("Back");
  EXPECT_EQ(current(), "Back");
  click("Front");
  ASSERT_EQ(current(), "Front");
  // Looked up anew, as the frame may have been replaced while Back was selected.
  auto* shown = qobject_cast<QWidget*>(dlg.CurrentFrame())->findChild<QLineEdit*>(QLatin1String(editName));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text().toStdString(), kept);
  EXPECT_TRUE(f.Custom(QStringLiteral("Front")).contains(kept)) << f.Custom(QStringLiteral("Front")).constData();
}

// Runs the check on a frame of each type, with an edit, the label its message must name and a text
// that can be kept.
TEST_F(TarnRProfilesDialog, ATextTheProfileCannotKeepStaysRefusedWhenAnotherProfileIsClicked) {
  RefusedTextStaysWhenAnotherProfileIsClicked("TarnR Beech", "edImageVersion", "Software Version", "2.1.4");
  RefusedTextStaysWhenAnotherProfileIsClicked("TarnR Maple", "edEmergency1", "Emergency Number 1", "0119");
}

// A host name is a text of the same kind: refused on its edit, never stored as "?".
TEST_F(TarnRProfilesDialog, AHostNameTheProfileCannotKeepStaysRefusedWhenAnotherProfileIsClicked) {
  RefusedTextStaysWhenAnotherProfileIsClicked("TarnR Beech", "edNTP", "NTP Server address", "ntp.example.org");
}

// A refused text stays refused when the user turns to another tab of the frame and edits there: a
// click on another profile keeps the profile shown, says why and brings the refused edit's tab back
// to the front; nothing is stored.
TEST_F(TarnRProfilesDialog, ARefusedTextOnATabBehindAnotherStaysRefusedWhenAnotherProfileIsClicked) {
  TProfilesFixture f;
  const int front = f.AddProfile("Front", "TarnR Beech", false);
  f.AddProfile("Back", "TarnR Beech", false);
  TdlgDeviceProfiles dlg(f.Model(), LoadedPedModules(), true);
  dlg.resize(1000, 800);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));  // focus moves, as the user's clicks move it
  dlg.InitDialog(std::int64_t(front));
  auto* frame = qobject_cast<QWidget*>(dlg.CurrentFrame());
  ASSERT_NE(frame, nullptr);
  auto* edit = frame->findChild<QLineEdit*>(QStringLiteral("edImageVersion"));
  auto* other = frame->findChild<QLineEdit*>(QStringLiteral("edNTP"));
  ASSERT_TRUE(edit && other);
  // The frame's tab widget and the pages of the two edits.
  QTabWidget* tabs = nullptr;
  int editPage = -1, otherPage = -1;
  // Climbs from the edit to the nearest tab widget that has the other edit on a different page; a
  // tab widget holding both on one page is passed over. With both pages known, the refused edit
  // can be put behind the other.
  for (QWidget* p = edit->parentWidget(); p && !tabs; p = p->parentWidget())
    if (auto* t = qobject_cast<QTabWidget*>(p))
      for (int i = 0; i < t->count(); ++i)
        if (t->widget(i)->isAncestorOf(other) && !t->widget(i)->isAncestorOf(edit)) tabs = t, otherPage = i;
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(edit)) editPage = i;
  auto clickTab = [tabs](int i) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
  };
  clickTab(editPage);
  ASSERT_TRUE(edit->isVisible() && edit->isEnabled());
  auto conflict = [&dlg] { return dlg.lblProfileConflict->RealConflictMessage().toStdString(); };
  const QByteArray stored = f.Custom(QStringLiteral("Front"));
  const std::string refusal = "Input Error: Invalid character \"U+043F\" in Software Version";
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  for (QChar c : QStringLiteral("\u043F\u0430\u0440"))  // Cyrillic
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  ASSERT_EQ(conflict(), refusal);

  clickTab(otherPage);
  ASSERT_EQ(tabs->currentIndex(), otherPage);
  ASSERT_TRUE(other->isVisible() && other->isEnabled());
  other->setFocus();
  QTest::keyClick(other, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(other, "ntp.example.org");
  // Valid typing elsewhere must not replace the message for the first edit, whose text is still
  // refused.
  EXPECT_EQ(conflict(), refusal);
  // A list opened on another page is not leaving the frame: that page stays in front.
  QComboBox* combo = nullptr;
  int comboPage = -1;
  for (int i = 0; i < tabs->count() && !combo; ++i) {
    if (i == editPage) continue;
    // isVisible holds only for widgets on the page in front, so each page is turned to before its
    // combo boxes are tested. The first usable one ends the search and its page stays in front.
    clickTab(i);
    for (QComboBox* c : tabs->widget(i)->findChildren<QComboBox*>())
      if (!combo && c->isVisible() && c->isEnabled()) combo = c, comboPage = i;
  }
  ASSERT_NE(combo, nullptr);
  QTest::mouseClick(combo, Qt::LeftButton);
  // The list opens in a window of its own, which may take a moment, so the check is repeated until
  // it holds or times out.
  QTRY_VERIFY(combo->view()->isVisible());
  EXPECT_EQ(tabs->currentIndex(), comboPage);
  QTest::keyClick(combo->view(), Qt::Key_Escape);
  QTRY_VERIFY(!combo->view()->isVisible());
  EXPECT_EQ(tabs->currentIndex(), comboPage);
  EXPECT_EQ(conflict(), refusal);

  const QList<QTreeWidgetItem*> back = dlg.tvProfiles->findItems(QStringLiteral("Back"), Qt::MatchRecursive);
  ASSERT_EQ(back.size(), 1);
  QTest::mouseClick(dlg.tvProfiles->viewport(), Qt::LeftButton, {}, dlg.tvProfiles->visualItemRect(back[0]).center());
  ASSERT_NE(dlg.tvProfiles->currentItem(), nullptr);
  EXPECT_EQ(dlg.tvProfiles->currentItem()->text(0), QStringLiteral("Front"));
  // The same frame object must remain, since a rebuilt one would lose the text typed.
  EXPECT_EQ(qobject_cast<QWidget*>(dlg.CurrentFrame()), frame);
  EXPECT_EQ(conflict(), refusal);
  EXPECT_EQ(tabs->currentIndex(), editPage);  // the refused text in front again
  EXPECT_FALSE(dlg.ValidateAndSave());
  EXPECT_EQ(f.Custom(QStringLiteral("Front")), stored);
}

#ifdef DP_TARNK_FILE
// The dialog with the DP_TarnK plug-in loaded next to DP_TarnR for this suite.
struct TarnKProfilesDialog : TarnRProfilesDialog {
  // Runs once before the suite's tests. The plug-in is copied to a folder of its own, so that
  // loading from that folder finds this one only; the folder object is static, so the copy
  // outlives this function while the plug-in is in use.
  static void SetUpTestSuite() {
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_TARNK_FILE), dir.filePath(QStringLiteral("DP_TarnK.plg")));
    LoadDevicePlugins(dir.path());
    // The feature lists are set up again once the set of plug-ins has changed; the tear-down does
    // the same.
    InitFeatureLists();
  }
  static void TearDownTestSuite() {
    TDevicePluginManager& m = TDevicePluginManager::Instance();
    // Goes from the last index to the first, so that unloading one does not shift those still to
    // be visited: with three plug-ins, removing index 2 leaves 1 and 0 as they were.
    for (int i = m.PluginsCount() - 1; i >= 0; --i)
      if (m.PluginFilenames(i).endsWith(QLatin1String("DP_TarnK.plg"))) m.UnloadPlugin(i);
    InitFeatureLists();
  }
};

// The version edit has a name of its own in this frame, but the message must carry the same label.
TEST_F(TarnKProfilesDialog, ATextTheProfileCannotKeepStaysRefusedWhenAnotherProfileIsClicked) {
  RefusedTextStaysWhenAnotherProfileIsClicked("TarnK", "edTarnKSWVersion", "Software Version", "3.2.1");
}
#endif

}  // namespace
