// The device profiles dialog over an edited list, with the TarnM plug-in's frames.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

#include "ScreenPicture.h"
#include "ProfilesFixture.h"
#include "../../core/HelpProbe.h"
#include "WaitFor.h"
#include "../../grid/ScreenCompare.h"
#include "common/VelmVersionNote.h"
#include "core/CentralServices.h"
#include "core/DeviceTypeFeatures.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "forms/devices/DeviceProfiles.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "GridInput.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

// Runs the device profiles dialog on a list built by TProfilesFixture, with the frames of a real
// plug-in loaded once for a whole suite. Modal boxes are answered by qtvcl::DialogRunner, so an
// answer or script is queued before the action that asks, and the texts are read from Asked()
// afterwards. Results are read from States() as name and number: 0 is untouched, 1 new, 2 deleted
// and 3 changed. The literals in the note are split after each \0 because "\07" in one piece would
// be read as a single octal escape.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// The plug-in is loaded once for the suite, while the queued answers and the system facts are
// reset for each test. A test that edits inside a frame installs TModifyFacts over the plain facts
// that SetUp provides.
struct DeviceProfiles : ::testing::Test {
  static void SetUpTestSuite() {
    // Style, font, pixel size and hinting are fixed because some tests compare grabbed pictures
    // with stored ones, and other metrics would shift the layout.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(f);
    // Static, so the folder with the loaded plug-in file is not removed when this function
    // returns.
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), dir.filePath(QStringLiteral("DP_TarnM.plg")));
    LoadDevicePlugins(dir.path());
    InitFeatureLists();
  }
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }
  void SetUp() override {
    // Drops answers and recorded questions of the previous test; tests that check the size of
    // Asked() count from zero.
    qtvcl::DialogRunner::ClearScript();
    SetDPSystemFacts(std::make_shared<TDPSystemFacts>());
  }
  void TearDown() override { SetDPSystemFacts(nullptr); }

  // The dialog works on the fixture's own model, which is why States() shows edits before OK is
  // pressed. Declare the fixture before the dialog, so that the dialog is destroyed first.
  std::unique_ptr<TdlgDeviceProfiles> open(TProfilesFixture& f, bool canModify = true) {
    auto dlg = std::make_unique<TdlgDeviceProfiles>(f.Model(), LoadedPedModules(), canModify);
    dlg->show();
    return dlg;
  }
};

// Changes a single answer of the default facts: devices may be modified. It has to be installed
// before the dialog is opened and goes away in TearDown.
class TModifyFacts : public TDPSystemFacts {
 public:
  bool CanModifyDevices() override { return true; }
};

TEST_F(DeviceProfiles, ShowsTheTypesFirstProfileInTheFrameAndSavesItsEdits) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  f.AddProfile("Front desk", "TarnM Birch", false);
  f.AddProfile("TarnM Birch", "TarnM Birch", true);
  auto dlg = open(f);
  // Given a type name instead of an id, the dialog opens on a profile of that type, here "Front
  // desk" and not the default one.
  dlg->InitDialog(QStringLiteral("TarnM Birch"));
  ASSERT_NE(dlg->EditingProfile(), nullptr);
  ASSERT_NE(dlg->CurrentFrame(), nullptr);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Device Profiles - TarnM Birch - Front desk"));
  // OK is disabled before any edit and enabled below, once Apply has put the edit into the list.
  EXPECT_FALSE(dlg->btnOK->isEnabled());
  auto* pass = dlg->CurrentFrame()->findChild<QLineEdit*>(QStringLiteral("edLocalUserPass"));
  ASSERT_NE(pass, nullptr);
  pass->setText(QStringLiteral("4321"));
  // setText does not emit textEdited, which Qt keeps for input by the user, so the signal is sent
  // by hand to make the frame notice the edit.
  emit pass->textEdited(pass->text());
  EXPECT_TRUE(dlg->ProfileModified());
  EXPECT_TRUE(dlg->btnProfileApply->isEnabled());
  dlg->btnProfileApply->click();
  EXPECT_FALSE(dlg->ProfileModified());
  // Apply marks just the edited profile as changed (3); the default of the same type stays at 0.
  EXPECT_EQ(f.States(), (QStringList{"Front desk:3", "TarnM Birch:0"}));
  EXPECT_TRUE(dlg->btnOK->isEnabled()) << dlg->lblListConflict->RealConflictMessage().toStdString() << " / "
                                       << dlg->lblProfileConflict->RealConflictMessage().toStdString();
}

TEST_F(DeviceProfiles, DuplicatesOfTheDefaultAreNamedAfterTheType) {
  TProfilesFixture f;
  const int def = f.AddProfile("TarnM Birch", "TarnM Birch", true);
  auto dlg = open(f);
  dlg->InitDialog(std::int64_t(def));
  dlg->DuplicateProfile();
  // Goes back to the default so that the second copy is taken from it too. The name "Copy of TarnM
  // Birch" is in use by then, so the next one gets the number: "Copy (2) of TarnM Birch".
  dlg->SelectProfile(def);
  dlg->DuplicateProfile();
  EXPECT_EQ(f.States(), (QStringList{"TarnM Birch:0", "Copy of TarnM Birch:1", "Copy (2) of TarnM Birch:1"}));
}

TEST_F(DeviceProfiles, DeletingIsRefusedWhileDevicesUseTheProfileAndANewOneVanishes) {
  TProfilesFixture f;
  const int used = f.AddProfile("Used", "TarnM Birch", false);
  // One assigned device is enough to block the deletion; the message reports the count as "1
  // total".
  f.AddDevice("201", used);
  auto dlg = open(f);
  dlg->InitDialog(std::int64_t(used));
  dlg->DeleteProfile();
  // The refusal is a single message, and the profile keeps state 0 after it.
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].contains(QStringLiteral("devices assigned to it (1 total)")));
  EXPECT_EQ(f.States(), QStringList{"Used:0"});

  // The blanks around the name are trimmed. The new profile also becomes the current one, which is
  // what DeleteProfile acts on below.
  dlg->NewProfile(QStringLiteral("TarnM Birch"), QStringLiteral("  Fresh  "));
  EXPECT_EQ(f.States(), (QStringList{"Used:0", "Fresh:1"}));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  dlg->DeleteProfile();
  // A profile that was new (1) leaves the list altogether, while deleting one that was there from
  // the start leaves it in the list with state 2.
  EXPECT_EQ(f.States(), QStringList{"Used:0"});
}

TEST_F(DeviceProfiles, BlankNameIsAnErrorThatKeepsOkDisabled) {
  TProfilesFixture f;
  const int a = f.AddProfile("A", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->InitDialog(std::int64_t(a));
  // Three blanks count as no name. The conflict is reported on the list's line, not on the
  // profile's line.
  dlg->RenameProfile(QStringLiteral("   "));
  EXPECT_FALSE(dlg->btnOK->isEnabled());
  EXPECT_TRUE(dlg->lblListConflict->RealConflictMessage().contains(QStringLiteral("Error")));
  EXPECT_EQ(dlg->lblListConflict->ConflictLevel(), 2);
  EXPECT_EQ(dlg->tvProfiles->currentItem()->foreground(0).color(), QColor(Qt::red));  // the node in error
  // A usable name clears the error and enables OK again; the profile ends as changed (3).
  dlg->RenameProfile(QStringLiteral("B"));
  EXPECT_TRUE(dlg->btnOK->isEnabled());
  EXPECT_EQ(f.States(), QStringList{"B:3"});
}

// Apply stores what the frame accepted; input it only warned about is not in the profile, so the
// frame shows the stored values again and the warning does not stay on the profile.
TEST_F(DeviceProfiles, ApplyShowsTheStoredValuesAgainAfterAnInputWarning) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  const int a = f.AddProfile("Front desk", "TarnM Birch", false);
  const int b = f.AddProfile("Lobby", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->InitDialog(std::int64_t(a));
  ASSERT_NE(dlg->CurrentFrame(), nullptr);
  auto* dns = dlg->CurrentFrame()->findChild<VelmGrid::TCustomVelmIPAddress*>(QStringLiteral("velmipPrDNS"));
  auto* pass = dlg->CurrentFrame()->findChild<QLineEdit*>(QStringLiteral("edLocalUserPass"));
  ASSERT_NE(dns, nullptr);
  ASSERT_NE(pass, nullptr);
  // QTest types real keys, so textEdited comes by itself here, unlike after setText.
  QTest::keyClicks(pass, "77");
  // Read back instead of assuming "77", since the field may have held text before the keys were
  // typed.
  const QString typed = pass->text();
  // On its tab, as the administrator sees it (a hidden control's input error does not count).
  auto* tabs = dlg->CurrentFrame()->findChild<QTabWidget*>(QStringLiteral("pcTabs"));
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(dns)) tabs->setCurrentIndex(i);
  // Just two of the address fields are filled, 10 and 1, so the address is incomplete. That is a
  // warning (level 1), which leaves Apply enabled, and not an error (level 2).
  QTest::keyClicks(dns->Field(0), "10");
  QTest::keyClicks(dns->Field(1), "1");
  ASSERT_EQ(dlg->lblProfileConflict->ConflictLevel(), 1) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  ASSERT_TRUE(dlg->btnProfileApply->isEnabled());
  dlg->btnProfileApply->click();
  // The half-typed address is gone because it never reached the profile, while the password typed
  // before it was accepted and stays.
  EXPECT_EQ(dns->GetActualText(), QString());
  EXPECT_EQ(pass->text(), typed);
  EXPECT_EQ(dlg->lblProfileConflict->ConflictLevel(), 0) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  EXPECT_FALSE(dlg->ProfileModified());
  EXPECT_EQ(f.States(), (QStringList{"Front desk:3", "Lobby:0"}));
  // Selects the other profile, so that "Front desk" is judged as a node that is not the current
  // one.
  dlg->SelectProfile(b);
  const QList<QTreeWidgetItem*> nodes = dlg->tvProfiles->findItems(QStringLiteral("Front desk"), Qt::MatchRecursive);
  ASSERT_EQ(nodes.size(), 1);
  // An item without a colour of its own returns a default brush, so the comparison is with the
  // colour of an empty QBrush.
  EXPECT_EQ(nodes[0]->foreground(0).color(), QBrush().color());  // no warning left on it
  EXPECT_TRUE(dlg->btnOK->isEnabled());
}

// A value typed into a grid cell of the frame and not yet committed is stored by Apply.
TEST_F(DeviceProfiles, ApplyStoresTheCellBeingEdited) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  const int a = f.AddProfile("Front desk", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->InitDialog(std::int64_t(a));
  ASSERT_NE(dlg->CurrentFrame(), nullptr);
  auto* pass = dlg->CurrentFrame()->findChild<QLineEdit*>(QStringLiteral("edLocalUserPass"));
  ASSERT_NE(pass, nullptr);
  // A change in an ordinary field enables Apply before the grid cell is touched, so the test does
  // not depend on an open cell editor doing that.
  QTest::keyClicks(pass, "9");
  ASSERT_TRUE(dlg->btnProfileApply->isEnabled());
  auto* codecs = dlg->CurrentFrame()->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgCodecs"));
  auto* tabs = dlg->CurrentFrame()->findChild<QTabWidget*>(QStringLiteral("pcTabs"));
  ASSERT_NE(codecs, nullptr);
  // The grid must be on the visible page, or the click and the keys below would not reach it.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(codecs)) tabs->setCurrentIndex(i);
  grid_input::Click(codecs, 3, codecs->GetRowData(0));  // the first codec's minimum jitter buffer
  grid_input::Key(codecs, Qt::Key_F2);
  // The cell editor is found through the focus. It has to be a widget other than the grid,
  // otherwise F2 opened nothing and the keys would go to the grid.
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor, codecs);
  // Selects the old value so that "70" replaces it instead of being added to it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, "70");
  // The editor is still open at this point: no Enter or Tab has committed the cell, so storing 70
  // is up to Apply.
  QTest::mouseClick(dlg->btnProfileApply, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(f.Custom(QStringLiteral("Front desk")).contains("JitterBufferMin = 70")) << f.Custom(QStringLiteral("Front desk")).constData();
}

// "&Rename" opens the node's editor; the typed name (trimmed) becomes the profile's; Escape
// keeps the old one; a default profile offers no rename.
// The node editor the tree opened, if any.
QLineEdit* nodeEditor(QTreeWidget* tree) {
  QApplication::processEvents();
  for (QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

// Follows one rename that is committed, one that is cancelled and one that is not offered, and
// checks the list, the node and the window title after them.
TEST_F(DeviceProfiles, RenameEditsTheNodeInTheTree) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  const int a = f.AddProfile("Front desk", "TarnM Birch", false);
  const int def = f.AddProfile("TarnM Birch", "TarnM Birch", true);
  auto dlg = open(f);
  dlg->activateWindow();
  dlg->InitDialog(std::int64_t(a));
  QTreeWidgetItem* node = dlg->tvProfiles->currentItem();
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(dlg->aProfRename->isVisible());
  dlg->aProfRename->trigger();
  QLineEdit* editor = nodeEditor(dlg->tvProfiles);
  ASSERT_NE(editor, nullptr);
  // Replaces the whole name; without the selection the typed text could be added to the old one.
  editor->selectAll();
  QTest::keyClicks(editor, "  Lobby  ");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  // "  Lobby  " is stored as "Lobby", and the rename alone marks the profile as changed (3).
  EXPECT_EQ(f.States(), (QStringList{"Lobby:3", "TarnM Birch:0"}));
  EXPECT_EQ(dlg->tvProfiles->currentItem()->text(0), QStringLiteral("Lobby"));
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Device Profiles - TarnM Birch - Lobby"));
  dlg->aProfRename->trigger();
  editor = nodeEditor(dlg->tvProfiles);
  ASSERT_NE(editor, nullptr);
  // The editor has to differ from the stored name before Escape, otherwise the check would pass
  // even if Escape committed the text.
  QTest::keyClicks(editor, "x");
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(f.States(), (QStringList{"Lobby:3", "TarnM Birch:0"}));
  dlg->SelectProfile(def);
  EXPECT_FALSE(dlg->aProfRename->isVisible());
  // Hiding the action is not enough: triggering it from code must not open an editor on a default
  // profile either.
  dlg->aProfRename->trigger();
  EXPECT_EQ(nodeEditor(dlg->tvProfiles), nullptr);
}

// Names are stored as Windows-1252 text: "€" is its byte 0x80, and the plug-in's frame reads it
// back; a character outside the code page is refused with an error box and the name kept.
TEST_F(DeviceProfiles, NamesAreStoredInTheCodePageAndOtherCharactersAreRefused) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  const int a = f.AddProfile("Front desk", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->activateWindow();
  dlg->InitDialog(std::int64_t(a));
  // Renames the current profile as a user would, through the action, the node's editor and Return.
  // The caller queues an answer first when the name is going to be refused.
  const auto rename = [&](const QString& typed) {
    dlg->aProfRename->trigger();
    QLineEdit* editor = nodeEditor(dlg->tvProfiles);
    EXPECT_NE(editor, nullptr);
    // EXPECT_NE just records the failure and goes on, so this return keeps a null editor from
    // being used.
    if (!editor) return;
    editor->selectAll();
    for (QChar c : typed) {  // key presses carrying the text (QTest types Latin-1 keys only)
      QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  };
  rename(QStringLiteral("Caf\u20AC"));
  // Four bytes in all: the euro sign takes one byte in Windows-1252, where UTF-8 would need three.
  EXPECT_EQ(f.NameBytes(0), QByteArray("Caf\x80"));
  EXPECT_EQ(f.States(), QStringList{QStringLiteral("Caf\u20AC:3")});
  EXPECT_EQ(dlg->tvProfiles->currentItem()->text(0), QStringLiteral("Caf\u20AC"));

  // The recorded questions add up over the test, so the count is kept to prove that the rename
  // below asked a new one.
  const qsizetype before = qtvcl::DialogRunner::Asked().size();
  // Queued before the rename because the message box is modal and is answered while Return is
  // still being handled.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Ok);
  rename(QStringLiteral("\u0416ar"));
  ASSERT_GT(qtvcl::DialogRunner::Asked().size(), before);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().back().contains(QStringLiteral("Invalid character \"\u0416\" in profile name")))
      << qtvcl::DialogRunner::Asked().back().toStdString();
  EXPECT_EQ(f.NameBytes(0), QByteArray("Caf\x80"));
  // The node shows the kept name again, so tree and stored bytes still agree after the refusal.
  EXPECT_EQ(dlg->tvProfiles->currentItem()->text(0), QStringLiteral("Caf\u20AC"));

  // The add dialog refuses such a name the same way and stays open.
  TdlgAddDeviceProfile add(LoadedPedModules(), f.Model().Profiles(), QStringLiteral("TarnM Birch"), nullptr);
  add.show();
  auto* name = add.findChild<QLineEdit*>(QStringLiteral("edProfileName"));
  ASSERT_NE(name, nullptr);
  // Setting the text raises no box by itself; the character is refused when OK is clicked.
  name->setText(QStringLiteral("\u0416"));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Ok);
  QTest::mouseClick(add.btnOK, Qt::LeftButton);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().back().contains(QStringLiteral("in profile name")));
  // A result of 0 is also what a dialog has before it ends, so the visibility check below is
  // needed to show that it is still open.
  EXPECT_EQ(add.result(), 0);
  EXPECT_TRUE(add.isVisible());
}

// The actions' keys while the tree has the focus: Insert opens the add dialog, F2 the node's
// editor, Delete asks before deleting.
TEST_F(DeviceProfiles, TheTreesKeysRunTheActions) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  const int a = f.AddProfile("Front desk", "TarnM Birch", false);
  f.AddProfile("Lobby", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->activateWindow();
  // Qt delivers window shortcuts to the active window, so the keys would be lost if the test did
  // not wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  dlg->InitDialog(std::int64_t(a));
  dlg->tvProfiles->setFocus();
  QString asked;
  // The script stands in for the user while the add dialog is open: it notes the title and
  // cancels, so no profile is added.
  qtvcl::DialogRunner::PushScript([&asked](QDialog* d) {
    asked = d->windowTitle();
    return int(QDialog::Rejected);
  });
  QTest::keyClick(dlg->tvProfiles, Qt::Key_Insert);
  EXPECT_EQ(asked, QStringLiteral("Add Device Profile"));
  // The add dialog took the activation and the focus, so both are restored before the next key.
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  dlg->tvProfiles->setFocus();
  QTest::keyClick(dlg->tvProfiles, Qt::Key_F2);
  QLineEdit* editor = nodeEditor(dlg->tvProfiles);
  ASSERT_NE(editor, nullptr);
  // While the name is edited the actions have no keys: Delete edits the name.
  EXPECT_TRUE(dlg->aProfDelete->shortcut().isEmpty());
  // With a shortcut still set, Insert or Delete would run the tree's action instead of editing the
  // text.
  EXPECT_TRUE(dlg->aProfNew->shortcut().isEmpty());
  // With the cursor in front, Delete removes the "F" and leaves "ront desk".
  editor->setCursorPosition(0);
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(editor->text(), QStringLiteral("ront desk"));
  // The list does not follow the typing; a name gets there when the edit is committed.
  EXPECT_EQ(f.States(), (QStringList{"Front desk:0", "Lobby:0"}));
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(dlg->isVisible());  // Escape ended the edit, not the dialog
  // The actions get their keys back once the editor is gone and the tree has the focus.
  dlg->tvProfiles->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(dlg->aProfDelete->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(dlg->aProfRename->shortcut(), QKeySequence(Qt::Key_F2));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  QTest::keyClick(dlg->tvProfiles, Qt::Key_Delete);
  // The profile was in the list from the start, so it stays there marked as deleted (2).
  EXPECT_EQ(f.States(), (QStringList{"Front desk:2", "Lobby:0"}));
}

// Opening on a type that has a profile module but no profile yet (other types have profiles)
// shows that type's node; with the add step it stays on the node.
TEST_F(DeviceProfiles, OpeningOnATypeWithoutProfilesShowsItsNode) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  f.AddProfile("Front desk", "TarnM Birch", false);
  // Both rounds share one fixture but open a new dialog each, so the second round also shows that
  // the first added nothing.
  for (bool add : {false, true}) {
    auto dlg = open(f);
    dlg->InitDialog(QStringLiteral("TarnM Cherry"), add);
    QTreeWidgetItem* node = dlg->tvProfiles->currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("TarnM Cherry")) << add;
    // The type's node exists although no profile hangs below it.
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(f.States(), QStringList{"Front desk:0"});  // nothing added to the list
  }
}

// The add dialog takes no name of blanks: OK stays disabled until something is typed.
TEST_F(DeviceProfiles, AddDialogRefusesABlankName) {
  TProfilesFixture f;
  TdlgAddDeviceProfile add(LoadedPedModules(), f.Model().Profiles(), QStringLiteral("TarnM Birch"), nullptr);
  add.show();
  auto* name = add.findChild<QLineEdit*>(QStringLiteral("edProfileName"));
  ASSERT_NE(name, nullptr);
  // OK starts enabled because the dialog already offers a name; the test has to remove it to reach
  // the blank case.
  ASSERT_TRUE(add.btnOK->isEnabled());
  name->setFocus();
  // Selects the offered name so that the blanks replace it.
  name->selectAll();
  QTest::keyClicks(name, "   ");
  EXPECT_FALSE(add.btnOK->isEnabled());
  // The field now holds three blanks and "Lobby"; blanks in front of a name do not keep OK
  // disabled.
  QTest::keyClicks(name, "Lobby");
  EXPECT_TRUE(add.btnOK->isEnabled());
}

TEST_F(DeviceProfiles, ReadOnlyAdministratorSeesNoActions) {
  TProfilesFixture f;
  const int a = f.AddProfile("A", "TarnM Birch", false);
  // The second argument opens the dialog without the right to modify: the title gets a suffix, and
  // the actions for new, delete and copy are hidden, not just disabled.
  auto dlg = open(f, false);
  dlg->InitDialog(std::int64_t(a));
  EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral(" [Read only]")));
  EXPECT_FALSE(dlg->aProfNew->isVisible());
  EXPECT_FALSE(dlg->aProfDelete->isVisible());
  EXPECT_FALSE(dlg->aProfCopy->isVisible());
}

// The dialog's questions (shown here, this binary runs without the UI-test mode): No leaves
// everything as it was, Yes goes ahead.
TEST_F(DeviceProfiles, UndoAndDeleteAskAndNoKeepsEverything) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  const int a = f.AddProfile("A", "TarnM Birch", false);
  f.AddProfile("TarnM Birch", "TarnM Birch", true);
  auto dlg = open(f);
  dlg->InitDialog(std::int64_t(a));
  auto* pass = dlg->CurrentFrame()->findChild<QLineEdit*>(QStringLiteral("edLocalUserPass"));
  ASSERT_NE(pass, nullptr);
  // The value before the edit, compared again after the confirmed undo.
  const QString saved = pass->text();
  pass->setText(QStringLiteral("98765"));
  emit pass->textEdited(pass->text());
  ASSERT_TRUE(dlg->ProfileModified());
  const QString undo = QStringLiteral("Confirm: Do you want to undo your changes for this profile?");
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  dlg->btnProfileUndo->click();
  EXPECT_EQ(qtvcl::DialogRunner::Asked().back(), undo);
  // After No both the modified flag and the typed text must survive, since either could be lost
  // without the other.
  EXPECT_TRUE(dlg->ProfileModified());
  EXPECT_EQ(pass->text(), QStringLiteral("98765"));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  dlg->btnProfileUndo->click();
  EXPECT_FALSE(dlg->ProfileModified());
  // The field is looked up again, so the check does not rely on the frame's controls outliving the
  // undo.
  pass = dlg->CurrentFrame()->findChild<QLineEdit*>(QStringLiteral("edLocalUserPass"));
  EXPECT_EQ(pass->text(), saved);

  const QString del = QStringLiteral("Warning: Are you sure you want to delete the TarnM Birch Profile\"A\"?");
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  dlg->DeleteProfile();
  EXPECT_EQ(qtvcl::DialogRunner::Asked().back(), del);
  // The profile is back at state 0: an edit that was undone leaves no change mark in the list.
  EXPECT_EQ(f.States(), (QStringList{"A:0", "TarnM Birch:0"}));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  dlg->DeleteProfile();
  EXPECT_EQ(f.States(), (QStringList{"A:2", "TarnM Birch:0"}));
  // Each queued answer was used, so every action that had to ask did ask.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

// Closing otherwise than with OK asks "Discard Changes?" only while the dialog's own changes
// stand: unsaved frame edits or list changes; No keeps it open.
TEST_F(DeviceProfiles, ClosingWithChangesAsksFirst) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  // One way to change the open dialog, and whether closing it afterwards has to ask.
  struct Case {
    const char* name;
    std::function<void(TdlgDeviceProfiles&)> change;
    bool asks;
  };
  const Case cases[] = {
      {"nothing", [](TdlgDeviceProfiles&) {}, false},
      {"unsaved frame edit",
       [](TdlgDeviceProfiles& d) {
         auto* pass = d.CurrentFrame()->findChild<QLineEdit*>(QStringLiteral("edLocalUserPass"));
         pass->setText(QStringLiteral("2468"));
         emit pass->textEdited(pass->text());
       },
       true},
      {"renamed", [](TdlgDeviceProfiles& d) { d.RenameProfile(QStringLiteral("Renamed")); }, true},
      {"new", [](TdlgDeviceProfiles& d) { d.NewProfile(QStringLiteral("TarnM Birch"), QStringLiteral("Fresh")); }, true},
      {"new and deleted again",
       [](TdlgDeviceProfiles& d) {
         // Adding a profile and deleting it again leaves the list as it was, so closing must not
         // ask.
         d.NewProfile(QStringLiteral("TarnM Birch"), QStringLiteral("Fresh"));
         qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
         d.DeleteProfile();
         // Also drops the recorded delete question, which would otherwise be counted among the
         // closing questions below.
         qtvcl::DialogRunner::ClearScript();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qtvcl::DialogRunner::ClearScript();
    // Each case gets its own model and dialog, so changes of one case cannot make the next one
    // ask.
    TProfilesFixture f;
    const int a = f.AddProfile("A", "TarnM Birch", false);
    auto dlg = open(f);
    dlg->InitDialog(std::int64_t(a));
    c.change(*dlg);
    if (c.asks) {
      // Two ways of closing are tried in turn: Cancel, answered with No, keeps the dialog open;
      // close(), answered with Yes, ends it. That makes two questions for a case that asks and
      // none for the others.
      qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
      dlg->btnCancel->click();
      EXPECT_EQ(qtvcl::DialogRunner::Asked(), QStringList{QStringLiteral("Confirm: Discard Changes?")});
      EXPECT_TRUE(dlg->isVisible());
      qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
    }
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(qtvcl::DialogRunner::Asked().size(), c.asks ? 2 : 0) << qtvcl::DialogRunner::Asked().join('|').toStdString();
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    EXPECT_FALSE(dlg->ProfileModified());  // the frame's unsaved edits are dropped
  }
}

void settle(int ms) { screenpicture::Settle(ms); }

// "&New" through the wrappers: the add dialog's type and name make a profile of that type.
TEST_F(DeviceProfiles, NewProfileComesFromTheAddDialog) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  auto dlg = open(f);
  dlg->InitDialog(QStringLiteral("TarnM Birch"));
  const int before = f.Model().Profiles().size();
  // The caller owns the wrapper that the manager returns, here and in the script below.
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(dlg.get()));
  ASSERT_NE(wrapper, nullptr);
  // Runs later, inside the "New" command below, while the add dialog is open. The checks in it are
  // therefore made before UTCCommand returns.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> add(WrapperManager()->GetWrapper(d));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Device Profile"));
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edProfileName"))->text(), QStringLiteral("<New Profile>"));
    // Sets one field by name. SetParams gets the address of the local request, so UTCSet has to be
    // called before the lambda returns.
    const auto set = [&](const char* name, const char* value) {
      TUTCRequest r;
      r.name = name;
      r.p2 = value;
      add->SetParams(&r);
      return add->UTCSet();
    };
    EXPECT_TRUE(set("PhoneType", "TarnM Birch"));
    // The blanks around the name are typed on purpose: the profile looked for at the end is called
    // "Lobby phones" without them.
    EXPECT_TRUE(set("ProfileName", "  Lobby phones  "));
    // Compared after both fields are set, so the stored picture must show them filled in.
    EXPECT_TRUE(screentest::MatchesStored(d, QStringLiteral("add-device-profile"), 24));
    TUTCRequest ok;
    ok.name = "OK";
    add->SetParams(&ok);
    EXPECT_EQ(add->UTCCommand(), 0);
    // Hands on the result that the "OK" command gave the dialog, so the runner reports what really
    // happened and not a fixed value.
    return d->result();
  });
  TUTCRequest request;
  request.name = "New";
  wrapper->SetParams(&request);
  wrapper->UTCCommand();
  ASSERT_EQ(f.Model().Profiles().size(), before + 1);
  bool found = false;
  // Searches the whole list by name and type, so the test does not depend on where the new profile
  // is placed.
  for (const TPedProfile& p : f.Model().Profiles())
    found = found || (p.Name == QStringLiteral("Lobby phones") && p.DeviceType == QStringLiteral("TarnM Birch"));
  EXPECT_TRUE(found);
}

// The UI-test wrapper: "SelectBox" walks a backslash path, the get lists a type's profiles, the
// table get answers whether one is there; other commands and sets go to the frame's wrapper.
TEST_F(DeviceProfiles, TheWrapperSelectsListsAndPassesOnToTheFrame) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  f.AddProfile("Front desk", "TarnM Birch", false);
  const int lobby = f.AddProfile("Lobby", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->InitDialog(QStringLiteral("TarnM Birch"));
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(dlg.get()));
  ASSERT_NE(wrapper, nullptr);
  TUTCRequest request;
  // Prepares a request but does not run it; the UTC call after each ask does. The request lives
  // outside the lambda because the wrapper is given its address, and it is cleared first so that
  // no parameter of the previous call remains.
  auto ask = [&](int kind, const char* name, const QString& p2 = QString(), const QString& p3 = QString()) {
    request = TUTCRequest();
    request.command = kind;
    request.name = name;
    request.p2 = p2.toUtf8();
    request.p3 = p3.toUtf8();
    wrapper->SetParams(&request);
  };
  // Segments with blanks in double quotes.
  QStringList parts = TreeGetNodePath(TreeFindProfile(dlg->tvProfiles, lobby));
  // A path segment such as Front desk holds a blank and must be quoted; the quoted segments are
  // then joined with backslashes.
  for (QString& part : parts) part = QLatin1Char('"') + part + QLatin1Char('"');
  const QString path = parts.join(QLatin1Char('\\'));
  ask(utc_command, "SelectBox", path);
  EXPECT_EQ(wrapper->UTCCommand(), 0) << path.toStdString();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Device Profiles - TarnM Birch - Lobby"));
  // A path that matches up to its last segment still fails as a whole with -1.
  ask(utc_command, "SelectBox", path + QStringLiteral("\\Nothing"));
  EXPECT_EQ(wrapper->UTCCommand(), -1);
  ask(utc_get, "TarnM Birch");
  // Each name is followed by a comma, the last one too.
  EXPECT_EQ(wrapper->UTCGet(), QStringLiteral("Front desk,Lobby,"));
  ask(utc_get, "TarnR Olive");
  // A type without profiles is answered with a fixed text, not with an empty string.
  EXPECT_EQ(wrapper->UTCGet(), QStringLiteral("No Profile"));
  ask(utc_table_get, "TarnM Birch", QStringLiteral("Lobby"));
  EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("Yes"));
  ask(utc_table_get, "TarnM Birch", QStringLiteral("Nobody"));
  EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("No"));
  // The frame's own names.
  ask(utc_set, "LocalAdminPass", QStringLiteral("5555"));
  // The dialog does not know this name itself, so the set reaches the frame's wrapper, and the
  // edit counts as an unsaved change of the profile.
  EXPECT_TRUE(wrapper->UTCSet());
  EXPECT_TRUE(dlg->ProfileModified());
  ask(utc_command, "Advanced");
  EXPECT_EQ(wrapper->UTCCommand(), 0);
  // A name that neither the dialog nor the frame knows gives -1, so passing a command on does not
  // hide a failure.
  ask(utc_command, "NoSuchPage");
  EXPECT_EQ(wrapper->UTCCommand(), -1);
  // Table requests are the frame's too: its codec grid is found and set by column header.
  ask(utc_table_find, "Codecs", QStringLiteral("Codec Name"), QStringLiteral("G711 U-law"));
  EXPECT_TRUE(wrapper->UTCTableFind());
  ask(utc_table_find, "Codecs", QStringLiteral("Codec Name"), QStringLiteral("No such codec"));
  EXPECT_FALSE(wrapper->UTCTableFind());
  ask(utc_table_set, "Codecs", QStringLiteral("Disable"), QStringLiteral("True"));
  EXPECT_TRUE(wrapper->UTCTableSet());
  ask(utc_table_set, "NoSuchTable", QStringLiteral("Disable"), QStringLiteral("True"));
  // An unknown table is reported as false, just like a row that is not found.
  EXPECT_FALSE(wrapper->UTCTableSet());
}

// "Help" beside OK and Cancel asks the main window for the dialog's topic.
TEST_F(DeviceProfiles, HelpButtonAsksForTheTopic) {
  HelpProbe main;  // made before the dialog, as the program's main window is
  TProfilesFixture f;
  f.AddProfile("Front desk", "TarnM Birch", false);
  auto dlg = open(f);
  dlg->InitDialog(QStringLiteral("TarnM Birch"));
  auto* help = dlg->findChild<QPushButton*>(QStringLiteral("btnHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), QStringLiteral("Help"));
  QTest::mouseClick(help, Qt::LeftButton);
  // The request for help may arrive through the event queue, so events are processed until the
  // probe has seen it.
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !main.requested.isEmpty();
  }));
  // The whole list is compared: one click must ask exactly once, and for this topic.
  EXPECT_EQ(main.requested, QList<qintptr>{2095});
  EXPECT_TRUE(dlg->isVisible());
}

// The add dialog's "Help" asks for the add dialog's own topic.
TEST_F(DeviceProfiles, AddDialogHelpAsksForItsOwnTopic) {
  HelpProbe main;
  TProfilesFixture f;
  TdlgAddDeviceProfile add(LoadedPedModules(), f.Model().Profiles(), QStringLiteral("TarnM Birch"), nullptr);
  add.show();
  // Found by its caption here, not by an object name.
  QPushButton* help = nullptr;
  for (auto* b : add.findChildren<QPushButton*>())
    if (b->text() == QLatin1String("Help")) help = b;
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(help, Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !main.requested.isEmpty();
  }));
  // Differs from the 2095 of the profiles dialog, so a button wired to the wrong topic would be
  // noticed.
  EXPECT_EQ(main.requested, QList<qintptr>{2096});
}

// Compares the dialog with a stored picture and allows for small differences in drawing. With
// VELM_UPDATE_SCREENS set to 1 it writes the picture instead and ends without comparing.
TEST_F(DeviceProfiles, Picture) {
  SetDPSystemFacts(std::make_shared<TModifyFacts>());
  TProfilesFixture f;
  f.AddProfile("Front desk", "TarnM Birch", false);
  f.AddProfile("TarnM Birch", "TarnM Birch", true);
  f.AddProfile("Lobby", "TarnR Olive", false);
  f.AddProfile("Old", "Gone Phone", false);
  auto dlg = open(f);
  // A fixed size, because the pictures are compared pixel by pixel and must have equal dimensions.
  dlg->setFixedSize(1000, 640);
  dlg->InitDialog(QStringLiteral("TarnM Birch"));
  settle(200);
  // Both pictures are brought to the same format without alpha before their pixels are read.
  const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(VELM_SCREENS_DIR "/device-profiles.png");
  if (qEnvironmentVariableIntValue("VELM_UPDATE_SCREENS") == 1) {
    ASSERT_TRUE(shot.save(path));
    return;
  }
  QImage ref(path);
  ASSERT_FALSE(ref.isNull());
  ref = ref.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), ref.size());
  qint64 off = 0;
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = ref.pixel(x, y);
      // A pixel counts as different when one channel is off by more than 24: a difference of 24
      // passes, 25 counts.
      if (qAbs(qRed(a) - qRed(b)) > 24 || qAbs(qGreen(a) - qGreen(b)) > 24 || qAbs(qBlue(a) - qBlue(b)) > 24) ++off;
    }
  // Half a percent of the pixels may differ, which is 3200 of the 640000 in a picture of 1000 by
  // 640. The actual picture is saved just when this limit is passed, so that it can be looked at.
  if (off > qint64(ref.width()) * ref.height() / 200) shot.save(QStringLiteral("/tmp/device-profiles-actual.png"));
  EXPECT_LE(off, qint64(ref.width()) * ref.height() / 200);
}

#ifdef DP_POLYCOM_FILE
// The dialog with the Polycom plug-in alone, loaded for this suite.
struct PolycomProfiles : ::testing::Test {
  static void SetUpTestSuite() {
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_POLYCOM_FILE), dir.filePath(QStringLiteral("DP_VendorPolycom.plg")));
    LoadDevicePlugins(dir.path());
    InitFeatureLists();
  }
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }
  void SetUp() override {
    qtvcl::DialogRunner::ClearScript();
    SetDPSystemFacts(std::make_shared<TModifyFacts>());
  }
  void TearDown() override { SetDPSystemFacts(nullptr); }
  // Sends each character as the text of a key event, so letters outside Latin-1 can be typed as
  // well.
  static void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  // Clicks a node with the mouse, so the selection changes the way it does for a user, including a
  // refusal by the dialog. The name must occur once in the tree. A failed ASSERT leaves just this
  // helper, and the calling test goes on.
  static void click(TdlgDeviceProfiles& dlg, const char* name) {
    const QList<QTreeWidgetItem*> nodes = dlg.tvProfiles->findItems(QLatin1String(name), Qt::MatchRecursive);
    ASSERT_EQ(nodes.size(), 1);
    // The click position comes from the item's rectangle, which lies outside the viewport while
    // the item is scrolled out of view.
    dlg.tvProfiles->scrollToItem(nodes[0]);
    QTest::mouseClick(dlg.tvProfiles->viewport(), Qt::LeftButton, {}, dlg.tvProfiles->visualItemRect(nodes[0]).center());
  }
  // Gives an empty string when no node is current, so a lost selection shows up as a failed
  // comparison and not as a crash.
  static QString currentName(TdlgDeviceProfiles& dlg) {
    return dlg.tvProfiles->currentItem() ? dlg.tvProfiles->currentItem()->text(0) : QString();
  }
};

// A text the profile cannot keep, typed into the frame, is an input error: a click on another
// profile leaves the selection on it and says why, and the stored settings never get "?" for it.
// Typed back, the text is stored when another profile is clicked.
TEST_F(PolycomProfiles, ATextTheProfileCannotKeepStaysRefusedWhenAnotherProfileIsClicked) {
  TProfilesFixture f;
  const int front = f.AddProfile("Front", "Polycom", false);
  f.AddProfile("Back", "Polycom", false);
  TdlgDeviceProfiles dlg(f.Model(), LoadedPedModules(), true);
  dlg.resize(900, 800);
  dlg.show();
  dlg.activateWindow();
  dlg.InitDialog(std::int64_t(front));
  QWidget* frame = qobject_cast<QWidget*>(dlg.CurrentFrame());
  ASSERT_NE(frame, nullptr);
  auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("pcTabs"));
  auto* app = frame->findChild<QLineEdit*>(QStringLiteral("edSipApp"));
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(app, nullptr);
  // Brings the page with the field to the front, as its input has to be typed into a visible
  // control.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(app)) tabs->setCurrentIndex(i);
  // The settings before any typing; after the refusal they must be the same byte for byte.
  const QByteArray stored = f.Custom(QStringLiteral("Front"));
  app->setFocus();
  QTest::keyClick(app, Qt::Key_A, Qt::ControlModifier);
  typeText(app, QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"));  // Cyrillic
  // An error (level 2), where an incomplete address in the other suite gives a warning (level 1):
  // the warning lets Apply go ahead, while the error blocks leaving the profile.
  EXPECT_EQ(dlg.lblProfileConflict->ConflictLevel(), 2);
  // The message names the first of the six letters by its code point.
  EXPECT_EQ(dlg.lblProfileConflict->RealConflictMessage(), QStringLiteral("Input Error: Invalid character \"U+043F\" in Polycom SIP app file name"));

  click(dlg, "Back");
  EXPECT_EQ(currentName(dlg), QStringLiteral("Front"));  // the refusal keeps the profile shown
  // The same frame object is still shown, so the typed text can be corrected in place.
  EXPECT_EQ(dlg.CurrentFrame(), frame);
  EXPECT_EQ(dlg.lblProfileConflict->RealConflictMessage(), QStringLiteral("Input Error: Invalid character \"U+043F\" in Polycom SIP app file name"));
  EXPECT_EQ(f.Custom(QStringLiteral("Front")), stored);
  EXPECT_FALSE(dlg.ValidateAndSave());  // nor can OK store it
  // Six letters were typed, so a lossy conversion would have left six question marks.
  EXPECT_FALSE(f.Custom(QStringLiteral("Front")).contains("??????"));

  // Typed back to a text the profile keeps: the click stores it and shows the other profile.
  QTest::keyClick(app, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(app, "sip-7.ld");
  // Some other notice may remain; what matters for the click below is that it is not an error.
  EXPECT_NE(dlg.lblProfileConflict->ConflictLevel(), 2) << dlg.lblProfileConflict->RealConflictMessage().toStdString();
  click(dlg, "Back");
  EXPECT_EQ(currentName(dlg), QStringLiteral("Back"));
  // Going away and back makes the frame show the stored value instead of what was typed.
  click(dlg, "Front");
  ASSERT_EQ(currentName(dlg), QStringLiteral("Front"));
  // The frame pointer is the one taken at the start, so this counts on both profiles of the type
  // being shown in the same frame object.
  EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("edSipApp"))->text(), QStringLiteral("sip-7.ld"));
  EXPECT_TRUE(f.Custom(QStringLiteral("Front")).contains("sip-7.ld")) << f.Custom(QStringLiteral("Front")).constData();
}
#endif

}  // namespace
