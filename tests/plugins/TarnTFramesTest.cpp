// The TarnT frames, offscreen: the key provisioning frame's tabs, types and cells, the ring
// cadences dialog, the profile frame's expansion modules and raw-text tab, the device frame with
// its "Edit as Text" and "Key Provisioning" dialogs, the UI-test wrappers, and pictures of every
// frame and dialog (fixed size and font; VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>

#include "GridInput.h"
#include "ScreenPicture.h"
#include "TarnTTestSupport.h"
#include "VelmnetworkRedundancyFrame.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VelmSpin.h"
#include "grid/VelmIPAddress.h"
#include <QKeyEvent>
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

namespace {

// Drives the frames as a host would: the container answers their messages and records what they
// report, the fixture creates a frame for a model and shows a profile or device in it, and the
// tests work the controls, flush, and read the stored text back as key and value pairs. What the
// container does not answer itself goes to the servant, so a test shapes the system by filling in
// numbers and nodes, mostly before the frame is shown. The fixture keeps one frame, so a test that
// shows a second one frees the first. Modal dialogs are worked by scripts queued beforehand in
// DialogRunner.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  // Not owned. While it is null, messages the container does not know are reported as unanswered.
  THostServant* servant = nullptr;
  // Every report in the order it came, so a test can look at the last one or clear the record
  // before the action it cares about.
  std::vector<bool> modified;
  QByteArray lastConflict;
  TConflictLevel lastLevel = clvNone;
  // The cluster's nodes and their addresses, when a test gives the system some.
  TDPStringList nodes;
  QMap<std::uintptr_t, QByteArray> nodeIPs;
  bool PerformMessage(std::uint32_t m, std::uintptr_t p, std::uintptr_t* out) override {
    if (m == 17) {
      *out = 1;  // may modify devices
      return true;
    }
    // Hands out a pointer to the member list, which therefore has to stay in place while frames
    // use it. With no nodes the question goes on to the servant.
    if (m == DPM_NETWORK_NODES && !nodes.Strings.isEmpty()) {
      *out = reinterpret_cast<std::uintptr_t>(&nodes);
      return true;
    }
    // The message's parameter is the node number. A node that is not in the map falls through to
    // the servant.
    if (m == DPM_NETWORK_NODE_IP && nodeIPs.contains(p)) {
      *out = reinterpret_cast<std::uintptr_t>(DLLStrSet(nodeIPs.value(p)));
      return true;
    }
    return servant && servant->PerformMessage(m, p, out);
  }
  void SetModified(bool m) override { modified.push_back(m); }
  void SetConflict(TConflictLevel l, TConflictKind, const char* m) override {
    lastLevel = l;
    // QByteArray takes a copy, so the text can still be read after the reporting call has ended.
    lastConflict = m;
  }

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

class TProfiles : public THostObject<IDeviceProfileList> {
 public:
  QList<IDeviceProfile*> items;
  std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
  // value() gives null for an index outside the list instead of failing.
  IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

struct FramesFixture : ::testing::Test {
  // Runs once for the suite and pins style, font, pixel size and hinting. The pictures are
  // compared with stored ones, and the desktop's own settings would change them.
  static void SetUpTestSuite() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(f);
  }
  SettingsSandbox settings;
  THostServant servant;
  TContainer container;
  THostProfile profile;
  // Becomes the parent of the frame once place() has put it into the layout. TearDown frees the
  // frame before this widget is destroyed.
  QWidget dialog;
  TPluginFrame* frame = nullptr;
  void SetUp() override {
    // Done before and after each test, so that what was learned from one test's servant does not
    // reach the next.
    ResetTarnTCaches();
    AnswerTarnT(servant);
    container.servant = &servant;
    profile.ProfileID = 7;
    profile.Name = DPNameString("Front desk");
    // Without margins the frame fills the whole dialog, and the pictures show no border around it.
    auto* l = new QVBoxLayout(&dialog);
    l->setContentsMargins(0, 0, 0, 0);
    // Scripts and recorded questions are reached through static functions and outlive a fixture. A
    // script left over from one test would otherwise answer a dialog of the next.
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    // Tests that free the frame themselves set the pointer to null, or it would be freed a second
    // time here.
    if (frame) FreePluginFrame(frame);
    ResetTarnTCaches();
    qtvcl::DialogRunner::ClearScript();
  }
  // Creates a new frame for the model's profile class and overwrites the pointer, so an earlier
  // frame has to be freed first. A failed show is recorded, but the frame is still returned and
  // the test goes on. To show a profile again in the same frame, call ShowProfile on the frame
  // itself.
  template <class P>
  TTarnTBaseProfileFrame* ShowProfile(TPluginFrameFlags flags = 0) {
    frame = kTarnTProfileFrame<&kTarnTProfileClass<P>>.Create(&container, nullptr);
    auto* f = static_cast<TTarnTBaseProfileFrame*>(frame);
    EXPECT_TRUE(f->ShowProfile(&profile, flags));
    return f;
  }
  // Needs a frame, so it comes after ShowProfile or ShowDevice. Tests that send keys and clicks or
  // ask for real visibility need it; those that only call the frame's methods do not.
  void place(int w = 760, int h = 780) {
    dialog.layout()->addWidget(frame);
    dialog.resize(w, h);
    dialog.show();
  }
  // The dialog as the active window, so that grids take the focus and open their editors.
  void activate() {
    dialog.activateWindow();
    QApplication::processEvents();
  }
};

void compare(QWidget* w, const QString& name) {
  // Lets pending layout and painting finish before the grab. The grab renders the widget itself,
  // so no window decoration gets into the picture.
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(TARNT_SCREENS_DIR), name);
}

using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;

// The visible column index of the column with that tag.
int tarntVisibleColumn(TVedavoGrid* g, int tag) {
  // A tag stays with its column, while the visible index shifts as columns are hidden. The result
  // is -1 when the grid has no such column or it is not found.
  const VelmGrid::TVedavoGridColumn* c = g->Columns()->FindByTag(tag);
  return c ? c->VisibleIndex() : -1;
}

// ---- key provisioning frame ----

// A model without keys shows no Keys tab; one with keys does.
TEST_F(FramesFixture, KeysTabOnlyForModelsWithKeys) {
  auto* f = ShowProfile<TTarnTAcaciaProfileProxy>();
  EXPECT_FALSE(f->GetProfileProxy()->IsKeysSupported());
  EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsKeys)));
  FreePluginFrame(frame);
  frame = nullptr;
  f = ShowProfile<TTarnTEbonyProfileProxy>();
  EXPECT_TRUE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsKeys)));
}

TEST_F(FramesFixture, KeyTabsFollowTheModel) {
  // One expansion module in the stored text accounts for the third tab; the other tabs come from
  // the model. Baobab, below, has just one.
  profile.Custom = "vedavo slot count : 1\r\n";
  auto* ebony = ShowProfile<TTarnTEbonyProfileProxy>();
  QTabBar* tabs = ebony->KeysFrame->tcKeys;
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  EXPECT_EQ(titles, (QStringList{"Bottom Keys", "Programmable Keys", "Expansion Module Keys"}));
  FreePluginFrame(frame);
  profile.Custom = "tone set : US\r\n";
  auto* baobab = ShowProfile<TTarnTBaobabProfileProxy>();
  titles.clear();
  for (int i = 0; i < baobab->KeysFrame->tcKeys->count(); ++i) titles << baobab->KeysFrame->tcKeys->tabText(i);
  EXPECT_EQ(titles, QStringList{"Programmable Keys"});
}

TEST_F(FramesFixture, KeyCellsTypesAndValues) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line3 registrar vedavo source : 1\r\n";
  auto* f = ShowProfile<TTarnTMahoganyProfileProxy>();
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  // Handset keys 1-10: read-only, "<Default>".
  for (int i = 0; i < k->tcKeys->count(); ++i)
    if (k->tcKeys->tabText(i) == QLatin1String("Handset Keys")) k->tcKeys->setCurrentIndex(i);
  // The tab was looked up by its title, which would fail silently; the pattern confirms that it
  // was found and is showing.
  ASSERT_EQ(k->CurrentPattern(), akpFeatureKeys);
  EXPECT_EQ(k->CellText(0, TTarnTKeyProvisioningFrame::kcType).toString(), QStringLiteral("<Default>"));
  // Row 9 is handset key 10, the last of the fixed ones, and none of its six columns may be
  // edited. Row 10 is key 11, the first that is open.
  for (int tag = 0; tag <= 5; ++tag) EXPECT_FALSE(k->CellEditable(9, tag)) << tag;
  EXPECT_TRUE(k->CellEditable(10, TTarnTKeyProvisioningFrame::kcType));
  // Bottom keys: the "Line %d" entry of line 3.
  k->tcKeys->setCurrentIndex(0);
  ASSERT_EQ(k->CurrentPattern(), akpBottomKeys);
  bool offered = false;
  for (const auto& e : k->TypeEntries()) offered = offered || e.first == QLatin1String("Line 3");
  EXPECT_FALSE(offered);  // aktLineN is for handset keys only
  k->tcKeys->setCurrentIndex(k->tcKeys->count() - 1);
  // Picking the entry sets more than the type: the line number and the label come with it.
  k->SetCell(10, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Line 3"));
  EXPECT_EQ(k->CurrentKeys()[10].Line, 3);
  EXPECT_EQ(k->CurrentKeys()[10].KeyLabel, QStringLiteral("Line 3"));
  // A monitored park slot without a park range.
  k->tcKeys->setCurrentIndex(0);
  // The type is set before the value in each of these pairs, because it decides how a value is
  // read: as a slot number, or as a name that gets a prefix.
  k->SetCell(4, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Park Slot (Monitored)"));
  k->SetCell(4, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("park7"));
  EXPECT_EQ(k->CurrentKeys()[4].Value, QStringLiteral("park7"));
  EXPECT_EQ(k->CurrentKeys()[4].KeyLabel, QStringLiteral("Park 7"));
  // No slot number can be read from this text. The value falls back to a bare "park", the label
  // keeps its trailing space, and the user is told.
  k->SetCell(4, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("abc"));
  EXPECT_EQ(k->CurrentKeys()[4].Value, QStringLiteral("park"));
  EXPECT_EQ(k->CurrentKeys()[4].KeyLabel, QStringLiteral("Park "));
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().join(QLatin1Char('\n')).contains(QStringLiteral("Incorrect parking value: abc")));
  // Login and mailbox prefixes.
  k->SetCell(5, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Login (Call Group)"));
  // Until something is typed, the pattern to fill in is itself the stored value.
  EXPECT_EQ(k->CurrentKeys()[5].Value, QStringLiteral("<group>.<user>"));
  k->SetCell(5, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("sales.bob"));
  // The prefix is only in the stored value. The cell goes on showing what was typed, so a second
  // edit does not start from the prefix.
  EXPECT_EQ(k->CurrentKeys()[5].Value, QStringLiteral("login.sales.bob"));
  EXPECT_EQ(k->CellText(5, TTarnTKeyProvisioningFrame::kcValue).toString(), QStringLiteral("sales.bob"));
  k->SetCell(6, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Mailbox MWI"));
  k->SetCell(6, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("12"));
  EXPECT_EQ(k->CurrentKeys()[6].Value, QStringLiteral("mailbox.12"));
  // A locked key takes no edits but its lock.
  k->SetCell(7, TTarnTKeyProvisioningFrame::kcLock, true);
  EXPECT_FALSE(k->CellEditable(7, TTarnTKeyProvisioningFrame::kcType));
  EXPECT_TRUE(k->CellEditable(7, TTarnTKeyProvisioningFrame::kcLock));
  // Moving keeps the numbers and marks both keys.
  k->MoveKey(5, -1);
  EXPECT_EQ(k->CurrentKeys()[4].KeyType, aktLogin);
  EXPECT_EQ(k->CurrentKeys()[4].Num, 5);
  EXPECT_EQ(container.modified.back(), true);
}

TEST_F(FramesFixture, ParkSlotsFromTheSystemsRange) {
  // The upper half carries the last slot and the lower half the first, so a test for other slots
  // changes both numbers.
  servant.numbers[16] = (12u << 16) | 10u;  // park range 10-12
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  ASSERT_TRUE(k->HasParkRange());
  k->SetCell(3, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Park Slot (Monitored)"));
  k->SetCell(3, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("park11"));
  EXPECT_EQ(k->CurrentKeys()[3].Value, QStringLiteral("park11"));
  EXPECT_EQ(k->CurrentKeys()[3].KeyLabel, QStringLiteral("Park 11"));
  // Slot 11 lies in the range, so no message appears, unlike "abc" in the test above.
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());
}

// ---- the profile frame: expansion modules, keys and the raw text ----

TEST_F(FramesFixture, ProfileWithKeysAndAnExpansionModuleApplied) {
  // The profile's text is empty and the flag marks it as new, so the frame starts from the default
  // text. The label "Voicemail" checked at the end comes from there.
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>(PluginFrameFlag(pffCreating));
  // The module count comes first: it brings the expansion tab into being, which the lines below
  // reach as the last tab.
  f->cbExpansionModules->setCurrentIndex(1);
  f->SelectTab(f->pcMain->indexOf(f->tsKeys));
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  ASSERT_EQ(k->tcKeys->tabText(k->tcKeys->count() - 1), QStringLiteral("Expansion Module Keys"));
  // The list shows the longer name, while the stored text has "560EM" for the same choice.
  k->SetExpansionModule(0, QStringLiteral("560M / M675i"));
  k->tcKeys->setCurrentIndex(k->tcKeys->count() - 1);
  EXPECT_EQ(k->CurrentKeyCount(), 60);
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Speeddial"));
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcLabel, QStringLiteral("Front"));
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("123"));
  // Back to the bottom keys, to show that edits on two tabs are flushed together. Row 7 is stored
  // as softkey8, since rows count from 0 and keys from 1.
  k->tcKeys->setCurrentIndex(0);
  k->SetCell(7, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("BLF"));
  k->SetCell(7, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("55"));
  ASSERT_TRUE(f->FlushChanges(false));
  const KeyValues kv = Pairs(QString::fromUtf8(profile.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("vedavo slot count")), QStringLiteral("1"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("vedavo slot1")), QStringLiteral("560EM"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("expmod1 key1 type")), QStringLiteral("speeddial"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("expmod1 key1 label")), QStringLiteral("Front"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("expmod1 key1 value")), QStringLiteral("123"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey8 type")), QStringLiteral("blf"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey8 value")), QStringLiteral("55"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey1 label")), QStringLiteral("Voicemail"));  // from the default text
}

TEST_F(FramesFixture, AdvancedTabEditsTheRawText) {
  profile.Custom = "tone set : US\r\nown key : 1\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  const int advanced = f->pcMain->indexOf(f->tsAdvanced);
  ASSERT_TRUE(f->SelectTab(advanced));
  EXPECT_TRUE(f->mConfig->toPlainText().contains(QStringLiteral("own key : 1")));
  // While this tab is open the text is what counts. The flag goes back to false once the tab is
  // left with a text that can be read.
  EXPECT_TRUE(f->GetProfileProxy()->SaveAsText());
  // The second line has no colon, so the text cannot be read. Leaving is refused, the page stays,
  // and the host is given the conflict.
  f->mConfig->setPlainText(QStringLiteral("tone set : UK\r\nno colon here\r\n"));
  EXPECT_FALSE(f->SelectTab(0));
  EXPECT_EQ(f->pcMain->currentIndex(), advanced);
  EXPECT_EQ(container.lastConflict, QByteArray("Configuration is invalid."));
  f->mConfig->setPlainText(QStringLiteral("tone set : UK\r\nown key : 2\r\n"));
  // The controls are reloaded from the text under the hourglass.
  std::optional<Qt::CursorShape> reloadCursor;
  // Reloading turns the dial tone from US to UK, which makes this signal fire in the middle of the
  // reload, the one moment at which the cursor can be observed. The pointer is null when no
  // override is set.
  QObject::connect(f->cbDialTone, &QComboBox::currentIndexChanged, f, [&] {
    const QCursor* c = QGuiApplication::overrideCursor();
    reloadCursor = c ? c->shape() : Qt::ArrowCursor;
  });
  EXPECT_TRUE(f->SelectTab(0));
  EXPECT_EQ(reloadCursor, std::optional<Qt::CursorShape>(Qt::WaitCursor));
  // The override has to be taken off again, as it applies to the whole application and not just to
  // this frame.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(f->GetProfileProxy()->SaveAsText());
  EXPECT_EQ(f->GetProfileProxy()->RegionalSettings.Country, actUK);
  ASSERT_TRUE(f->FlushChanges(false));
  const KeyValues kv = Pairs(QString::fromUtf8(profile.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("tone set")), QStringLiteral("UK"));
  // No control shows this key, and its edited value is still carried through the reload and the
  // flush.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("own key")), QStringLiteral("2"));
}

TEST_F(FramesFixture, InvalidStoredTextOpensOnTheAdvancedTab) {
  profile.Custom = "tone set : UK\r\nbroken line\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  EXPECT_EQ(f->pcMain->currentWidget(), f->tsAdvanced);
  // QPlainTextEdit gives its text back with bare line feeds, so the stored line ends are converted
  // before the comparison.
  EXPECT_EQ(f->mConfig->toPlainText(), QString::fromLatin1(profile.Custom).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_FALSE(f->Validate());
}

TEST_F(FramesFixture, DefaultProfileIsReadOnly) {
  // The profile itself makes the frame read-only; ShowProfile is called without a flag for it.
  profile.IsDefault = true;
  profile.Custom = "tone set : US\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  EXPECT_TRUE(f->FrameReadOnly());
  EXPECT_FALSE(f->btnCadences->isEnabled());
  EXPECT_TRUE(f->mConfig->isReadOnly());
  EXPECT_TRUE(f->KeysFrame->ReadOnly());
  EXPECT_FALSE(f->KeysFrame->CellEditable(0, TTarnTKeyProvisioningFrame::kcType));
  // Nothing adds, deletes or moves; Insert on the line grid adds no line; validation succeeds.
  for (QWidget* w : {static_cast<QWidget*>(f->btnAddLine), static_cast<QWidget*>(f->btnDeleteLine),
                     static_cast<QWidget*>(f->KeysFrame->btnMoveUp), static_cast<QWidget*>(f->KeysFrame->btnMoveDown)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(f->aAddLine->isEnabled());
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  // Counted before the key press. Insert goes through the grid's own key handling, which a
  // disabled button does not cover.
  const int lines = f->GetProfileProxy()->GetRegNumberCount();
  grid_input::Focus(f->pvgRegNumbers);
  grid_input::Key(f->pvgRegNumbers, Qt::Key_Insert);
  EXPECT_EQ(f->GetProfileProxy()->GetRegNumberCount(), lines);
  EXPECT_TRUE(f->ValidateSetModified());
}

// A key line typed on the Advanced tab and cleared on the Keys tab leaves the stored text, and a
// key typed there beyond the model's count is not kept.
TEST_F(FramesFixture, KeyLinesTypedAsTextFollowTheKeysTab) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  QTabBar* bar = f->pcMain->tabBar();
  // A real click on the tab, not SelectTab, so the focus moves as it does for a user.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->pcMain->indexOf(f->tsAdvanced)).center());
  ASSERT_EQ(f->pcMain->currentWidget(), f->tsAdvanced);
  f->mConfig->setFocus();
  f->mConfig->moveCursor(QTextCursor::End);
  for (const char* line : {"softkey7 type : speeddial", "softkey7 label : Sales", "softkey7 value : 200",
                           "softkey21 type : blf"}) {
    QTest::keyClick(f->mConfig, Qt::Key_Return);
    QTest::keyClicks(f->mConfig, line);
  }
  QTest::keyClick(f->mConfig, Qt::Key_Return);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->pcMain->indexOf(f->tsKeys)).center());
  ASSERT_EQ(f->pcMain->currentWidget(), f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  ASSERT_EQ(k->CurrentPattern(), akpBottomKeys);
  ASSERT_EQ(k->CurrentKeys()[6].KeyLabel, QStringLiteral("Sales"));
  TVedavoGrid* g = k->pvgSoftKeys;
  // Row 6 holds softkey7. The click helper takes a row's data pointer, not its number, so the grid
  // is asked for it.
  grid_input::Click(g, TTarnTKeyProvisioningFrame::kcLabel, g->GetRowData(6));
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  // An open in-cell editor holds the focus, which is how the tests get at it without knowing the
  // widget's name.
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(k->CurrentKeys()[6].KeyLabel.isEmpty());
  ASSERT_TRUE(f->FlushChanges(false)) << container.lastConflict.constData();
  const KeyValues kv = Pairs(QString::fromUtf8(profile.Custom));
  // ValueOf answers "<absent>" for a key that is not there. An emptied label must leave no line at
  // all, not one with an empty value.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey7 label")), QStringLiteral("<absent>")) << profile.Custom.constData();
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey7 value")), QStringLiteral("200"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("softkey21 type")), QStringLiteral("<absent>"));
}

TEST_F(FramesFixture, AudioOptionsAndGeneralSettings) {
  profile.Custom = "tone set : US\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  f->cbExternalCalls->setCurrentIndex(3);
  f->cbHandsfree->setCurrentIndex(2);
  f->cbEarlyMedia->setCurrentIndex(1);
  f->cbSilenceSuppression->setCurrentIndex(1);
  f->cbAutoAnswer->setCurrentIndex(1);
  // Muting depends on auto answer: index 1 there opens this box, and going back to index 0 resets
  // it, so the stored value at the end is 0.
  EXPECT_TRUE(f->cbMuteIntercom->isEnabled());
  f->cbMuteIntercom->setCurrentIndex(1);
  f->cbAutoAnswer->setCurrentIndex(0);  // mute goes back to No
  EXPECT_EQ(f->cbMuteIntercom->currentIndex(), 0);
  ASSERT_TRUE(f->FlushChanges(false));
  // The cadence choice goes into the profile's option list and early media into a field of its
  // own. The rest of this tab is read from the text below.
  const TDPOptionValue* external = profile.Options.FindByTag(POT_DistinctiveRingtones_External);
  ASSERT_NE(external, nullptr);
  EXPECT_EQ(external->Value, 3);
  EXPECT_TRUE(profile.SupportsEarlyMedia);
  const KeyValues kv = Pairs(QString::fromUtf8(profile.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("audio mode")), QStringLiteral("2"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip silence suppression")), QStringLiteral("1"));
  // Silence suppression is stored twice: under its own key, and as silsupp=on in each codec entry.
  // Both have to change together.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip customized codec")),
            QStringLiteral("payload=0;ptime=20;silsupp=on,payload=8;ptime=20;silsupp=on,payload=18;ptime=20;silsupp=on"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip intercom mute mic")), QStringLiteral("0"));
}

// The group and transferred cadences have no visible choice: an audio change made with the
// keyboard stores them as loaded (absent ones as the first cadence) beside the shown ones.
TEST_F(FramesFixture, HiddenDistinctiveRingsAreStoredWithAnAudioChange) {
  struct Case {
    int group, transferred;  // stored values, -1 for an absent option
    int wantGroup, wantTransferred;
  };
  // The last case mixes the two: group 4 is kept while the absent transferred option becomes 0, so
  // neither may decide for the other.
  for (const Case& c : {Case{-1, -1, 0, 0}, Case{3, 2, 3, 2}, Case{4, -1, 4, 0}}) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << ", transferred " << c.transferred);
    // The profile is shared by the three cases, and the flush of the previous one has filled in
    // both options. Without the reset no option would be absent.
    profile.Options = TDPOptionList();
    if (c.group >= 0) profile.Options.GetOrCreate(POT_DistinctiveRingtones_Group, 0)->Value = c.group;
    if (c.transferred >= 0) profile.Options.GetOrCreate(POT_DistinctiveRingtones_Trasferred, 0)->Value = c.transferred;
    profile.Custom = "tone set : US\r\n";
    auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
    place();
    activate();
    // Asks whether the box would show inside the frame, so the answer does not depend on which
    // window or tab is open.
    EXPECT_FALSE(f->cbGroupCalls->isVisibleTo(f));
    EXPECT_FALSE(f->cbTransferredCalls->isVisibleTo(f));
    f->pcMain->setCurrentWidget(f->tsAudio);
    f->cbRingTone->setFocus();
    QApplication::processEvents();
    const int tone = f->cbRingTone->currentIndex();
    QTest::keyClick(f->cbRingTone, Qt::Key_Down);
    // Fatal, because without a real change the audio settings would not be touched and the stored
    // options would prove nothing.
    ASSERT_EQ(f->cbRingTone->currentIndex(), tone + 1);
    ASSERT_TRUE(f->FlushChanges(false));
    const TDPOptionValue* group = profile.Options.FindByTag(POT_DistinctiveRingtones_Group);
    const TDPOptionValue* transferred = profile.Options.FindByTag(POT_DistinctiveRingtones_Trasferred);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(transferred, nullptr);
    EXPECT_EQ(group->Value, c.wantGroup);
    EXPECT_EQ(transferred->Value, c.wantTransferred);
    FreePluginFrame(frame);
    frame = nullptr;
  }
}

// On a system with failover nodes the profile opens with the failover node, address and port it
// stores (none is reset to the system's default node), and an unrelated edit stores them as they were.
TEST_F(FramesFixture, StoredFailoverNodeIsKeptWhenTheProfileOpens) {
  // The home node is 1 and the default failover node 2. The profile holds 3, which differs from
  // both, so a reset to either would be seen.
  servant.numbers[DPM_NETWORK_EXISTS] = 1;
  servant.numbers[DPM_HOME_NODE] = 1;
  servant.numbers[DPM_DEFAULT_FAILOVER_NODE] = 2;
  // The entry with number 0 stands for following the default node and carries that node's name.
  // Choosing "Second" instead would store the number 2.
  container.nodes.Add(QStringLiteral("Default (Second)"), 0);
  container.nodes.Add(QStringLiteral("Second"), 2);
  container.nodes.Add(QStringLiteral("Third"), 3);
  container.nodeIPs[2] = "10.2.2.2";
  container.nodeIPs[3] = "10.3.3.3";
  profile.FailoverNodeId = 3;
  profile.FailoverSIPIP = QStringLiteral("10.3.3.3");
  profile.FailoverSIPPort = 5090;
  profile.Custom = "tone set : US\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  ASSERT_TRUE(f->RedundancyFrame->isVisibleTo(f));
  // Reached by object name, so renaming the box in the sub-frame makes this lookup return null.
  auto* node = f->RedundancyFrame->findChild<QComboBox*>(QStringLiteral("cbFailoverNode"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->currentText(), QStringLiteral("Third"));
  f->pcMain->setCurrentWidget(f->tsAudio);
  f->cbRingTone->setFocus();
  QTest::keyClick(f->cbRingTone, Qt::Key_Down);
  ASSERT_TRUE(f->FlushChanges(false));
  EXPECT_EQ(profile.FailoverNodeId, 3);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.3.3.3"));
  EXPECT_EQ(profile.FailoverSIPPort, 5090);
}

// A new profile starts from the system's default failover node: its address when the system is
// in a network of systems and that node is not the system's own, else none; node 0 and port 0
// (the sub-frame shows port 5060 and stores it).
TEST_F(FramesFixture, NewProfileTakesTheDefaultFailoverNode) {
  struct Case {
    const char* name;
    bool network;
    int defaultNode;
    bool shown;
    const char* ip;
    int port;
    // Rows expected in the line grid. A second, redundant line is added only when there is a
    // failover address: the default node elsewhere gives 2, the system's own node gives 1.
    int lines;
  } cases[] = {
      {"no network of systems", false, 2, false, "", 0, 1},
      {"default node elsewhere", true, 2, true, "10.2.2.2", 5060, 2},
      {"default node is the system itself", true, 1, true, "", 5060, 1},
  };
  container.nodes.Add(QStringLiteral("Default"), 0);
  container.nodes.Add(QStringLiteral("Second"), 2);
  container.nodeIPs[2] = "10.2.2.2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed, not set to 0, so that the first case runs with a question the system leaves
    // unanswered.
    servant.numbers.remove(DPM_NETWORK_EXISTS);
    if (c.network) servant.numbers[DPM_NETWORK_EXISTS] = 1;
    servant.numbers[DPM_HOME_NODE] = 1;
    servant.numbers[DPM_DEFAULT_FAILOVER_NODE] = c.defaultNode;
    profile.Custom.clear();
    // Values that a new profile must not take over. They are written for each case, because the
    // flush of the previous one has replaced them.
    profile.FailoverNodeId = 2;
    profile.FailoverSIPIP = QStringLiteral("10.9.9.9");
    profile.FailoverSIPPort = 5099;
    auto* f = ShowProfile<TTarnTEbonyProfileProxy>(PluginFrameFlag(pffCreating));
    place();
    EXPECT_EQ(f->RedundancyFrame->isVisibleTo(f), c.shown);
    // The sub-frame's controls say something only while it is shown; the stored fields are checked
    // in every case.
    if (c.shown) {
      EXPECT_EQ(f->RedundancyFrame->findChild<QComboBox*>(QStringLiteral("cbFailoverNode"))->currentText(),
                QStringLiteral("Default"));
      EXPECT_EQ(f->RedundancyFrame->findChild<QLineEdit*>(QStringLiteral("edFailoverSIPIP"))->text(),
                QLatin1String(c.ip));
    }
    EXPECT_EQ(f->pvgRegNumbers->DataRowCount(), c.lines);
    ASSERT_TRUE(f->FlushChanges(true));
    EXPECT_EQ(profile.FailoverNodeId, 0);
    EXPECT_EQ(profile.FailoverSIPIP, QLatin1String(c.ip));
    EXPECT_EQ(profile.FailoverSIPPort, c.port);
    FreePluginFrame(frame);
    frame = nullptr;
  }
}

// A frame that showed a profile while the system was in no network of systems, and shows one
// again after the system joined one, starts the failover settings anew from the default node
// (what the profile held was never offered); the redundancy line follows at once.
TEST_F(FramesFixture, FailoverSettingsResetWhenTheSubFrameFirstShows) {
  servant.numbers[DPM_HOME_NODE] = 1;
  servant.numbers[DPM_DEFAULT_FAILOVER_NODE] = 2;
  container.nodes.Add(QStringLiteral("Default (Second)"), 0);
  container.nodes.Add(QStringLiteral("Second"), 2);
  container.nodes.Add(QStringLiteral("Third"), 3);
  container.nodeIPs[2] = "10.2.2.2";
  container.nodeIPs[3] = "10.3.3.3";
  profile.Custom = "tone set : US\r\n";
  profile.FailoverNodeId = 3;
  profile.FailoverSIPIP = QStringLiteral("10.3.3.3");
  profile.FailoverSIPPort = 5090;
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  EXPECT_FALSE(f->RedundancyFrame->isVisibleTo(f));
  EXPECT_EQ(f->pvgRegNumbers->DataRowCount(), 1);
  // The same frame is shown again later, through its own ShowProfile. That is the point of the
  // test: a new frame, as in StoredFailoverNodeIsKeptWhenTheProfileOpens, keeps the stored node 3.
  f->HideProfile();

  servant.numbers[DPM_NETWORK_EXISTS] = 1;
  ASSERT_TRUE(f->ShowProfile(&profile, 0));
  ASSERT_TRUE(f->RedundancyFrame->isVisibleTo(f));
  EXPECT_EQ(f->RedundancyFrame->findChild<QComboBox*>(QStringLiteral("cbFailoverNode"))->currentText(),
            QStringLiteral("Default (Second)"));
  EXPECT_EQ(f->RedundancyFrame->findChild<QLineEdit*>(QStringLiteral("edFailoverSIPIP"))->text(),
            QStringLiteral("10.2.2.2"));
  ASSERT_EQ(f->pvgRegNumbers->DataRowCount(), 2);
  // Index 1 is the second line, the one added for the failover node. Its registrar follows the
  // redundancy settings and not an address typed by the user.
  EXPECT_EQ(f->GetProfileProxy()->SIPSettings.RegistrationNumbers.GetNumber(1)->RegistrarSource, asRedundancy);
  ASSERT_TRUE(f->FlushChanges(true));
  EXPECT_EQ(profile.FailoverNodeId, 0);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.2.2.2"));
  EXPECT_EQ(profile.FailoverSIPPort, 5060);
  f->HideProfile();

  // Shown again while still in the network: what the profile now holds stays.
  profile.FailoverNodeId = 3;
  profile.FailoverSIPIP = QStringLiteral("10.3.3.3");
  ASSERT_TRUE(f->ShowProfile(&profile, 0));
  EXPECT_EQ(f->RedundancyFrame->findChild<QComboBox*>(QStringLiteral("cbFailoverNode"))->currentText(),
            QStringLiteral("Third"));
  // This time the flush must bring back node 3 and its address, so the reset happens only when the
  // sub-frame was hidden the time before.
  ASSERT_TRUE(f->FlushChanges(true));
  EXPECT_EQ(profile.FailoverNodeId, 3);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.3.3.3"));
}

TEST_F(FramesFixture, ProvisioningControls) {
  profile.Custom = "tone set : US\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  f->rbFixed->setChecked(true);
  f->cbProtocol->setCurrentIndex(2);  // HTTP
  // Choosing a protocol also sets its usual port, so 80 appears without being typed.
  EXPECT_EQ(f->spnPort->value(), 80);
  EXPECT_TRUE(f->edPath->isEnabled());
  EXPECT_TRUE(f->spnPort->isEnabled());
  f->cbProtocol->setCurrentIndex(1);  // FTP
  // With FTP neither the system's own server nor one given by DHCP can be chosen. The fixed
  // address stays selected and becomes the only way.
  EXPECT_FALSE(f->rbVelm->isEnabled());
  EXPECT_FALSE(f->rbDHCP->isEnabled());
  EXPECT_TRUE(f->rbFixed->isChecked());
  EXPECT_TRUE(f->edUserName->isEnabled());
  f->edServer->setText(QStringLiteral("files"));
  // setText does not emit textEdited, which Qt keeps for changes made by typing. The signal is
  // sent by hand so that the frame's handler runs.
  emit f->edServer->textEdited(f->edServer->text());
  f->edPassword->setText(QStringLiteral("pw#1"));
  emit f->edPassword->textEdited(f->edPassword->text());
  f->edUserName->setText(QStringLiteral("bob"));
  emit f->edUserName->textEdited(f->edUserName->text());
  EXPECT_EQ(f->edURLPreview->text(), QStringLiteral("ftp://bob@files/"));  // no password in the preview
  f->chbDHCP->setChecked(false);
  EXPECT_TRUE(f->edSubnetMask->isEnabled());
  ASSERT_TRUE(f->FlushChanges(false));
  const KeyValues kv = Pairs(QString::fromUtf8(profile.Custom));
  // The value contains a number sign and is stored in quotes, although it was typed without them.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("ftp password")), QStringLiteral("\"pw#1\""));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("dhcp")), QStringLiteral("0"));
  // Nobody typed this mask; it comes as a default once DHCP is switched off.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("subnet mask")), QStringLiteral("255.255.255.0"));
}

// The protocol list has no HTTPS: a stored HTTPS shows no selection and survives an edit on the
// tab. The system's own server shows no path of its own.
TEST_F(FramesFixture, StoredHttpsAndTheSystemsPathSurviveIpEdits) {
  profile.Custom = "tone set : US\r\ndownload protocol : HTTPS\r\nvedavo server source : 1\r\n"
                   "https server : files.example\r\nhttps path : cfg/\r\nhttps port : 8443\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsIP);
  EXPECT_EQ(f->cbProtocol->currentIndex(), -1);
  EXPECT_TRUE(f->rbFixed->isChecked());
  EXPECT_EQ(f->edPath->text(), QStringLiteral("cfg/"));
  EXPECT_TRUE(f->edPath->isEnabled());
  EXPECT_EQ(f->spnPort->value(), 8443);
  // Takes whichever of the two fields is open to typing. The edit has nothing to do with the
  // protocol, but it causes this tab to be stored, and a protocol box without a selection must not
  // overwrite HTTPS then.
  QLineEdit* ntp = f->edNTP->isEnabled() ? f->edNTP : f->edPrimaryDNS;
  ASSERT_TRUE(ntp->isEnabled());
  ntp->setFocus();
  ntp->selectAll();
  QTest::keyClicks(ntp, "10.0.0.53");
  ASSERT_TRUE(f->FlushChanges(false)) << container.lastConflict.constData();
  KeyValues kv = Pairs(QString::fromUtf8(profile.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("download protocol")), QStringLiteral("HTTPS")) << profile.Custom.constData();
  EXPECT_EQ(ValueOf(kv, QStringLiteral("https server")), QStringLiteral("files.example"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("https port")), QStringLiteral("8443"));
  FreePluginFrame(frame);
  frame = nullptr;

  profile.Custom = "tone set : US\r\ndownload protocol : HTTP\r\nvedavo server source : 0\r\n"
                   "http path : tftpphone/cfg/\r\n";
  f = ShowProfile<TTarnTEbonyProfileProxy>();
  EXPECT_TRUE(f->rbVelm->isChecked());
  EXPECT_EQ(f->cbProtocol->currentText(), QStringLiteral("HTTP"));
  EXPECT_TRUE(f->edPath->text().isEmpty());
}

// The tenth line of a model without expansion modules is refused from the keyboard and the button.
TEST_F(FramesFixture, TenthLineIsRefusedByInsertAndByTheButton) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  // One stored line and eight clicks make nine, the most this model may have without expansion
  // modules.
  for (int i = 0; i < 8; ++i) QTest::mouseClick(f->btnAddLine, Qt::LeftButton);
  ASSERT_EQ(f->GetProfileProxy()->GetRegNumberCount(), 9);
  const QString refusal =
      QStringLiteral("\"TarnT Ebony\" phone with no expension modules can not have more than 9 registration numbers");
  grid_input::Focus(f->pvgRegNumbers);
  grid_input::Key(f->pvgRegNumbers, Qt::Key_Insert);
  EXPECT_EQ(f->GetProfileProxy()->GetRegNumberCount(), 9);
  // Counts the refusal in everything asked so far: once after the key and twice after the button,
  // so each way reports for itself.
  EXPECT_EQ(qtvcl::DialogRunner::Asked().join(QLatin1Char('\n')).count(refusal), 1);
  QTest::mouseClick(f->btnAddLine, Qt::LeftButton);
  EXPECT_EQ(f->GetProfileProxy()->GetRegNumberCount(), 9);
  EXPECT_EQ(qtvcl::DialogRunner::Asked().join(QLatin1Char('\n')).count(refusal), 2);
}

TEST_F(FramesFixture, LineAndAddressGrids) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  EXPECT_EQ(f->lblRegDetails->text(), QStringLiteral("Registration details for line number:  1"));
  EXPECT_FALSE(f->LineCellEditable(0, 3));  // the system's voice mail
  EXPECT_FALSE(f->AddressCellEditable(adrRegistrar, 1));
  EXPECT_FALSE(f->AddressCellEditable(adrProxy, 1));  // line registers with the system
  EXPECT_FALSE(f->AddressCellEditable(adrRegistrar, 3));
  EXPECT_TRUE(f->AddressCellEditable(adrOutboundProxy, 1));
  f->SetAddressCell(adrOutboundProxy, 1, QStringLiteral("DNS SRV"));
  // With DNS SRV the host is filled in with the domain, and the port becomes 0 and cannot be
  // edited, since SRV records carry the port themselves.
  EXPECT_EQ(f->AddressCellText(adrOutboundProxy, 2).toString(), QStringLiteral("velm.example"));
  EXPECT_EQ(f->AddressCellText(adrOutboundProxy, 3).toString(), QStringLiteral("0"));
  EXPECT_FALSE(f->AddressCellEditable(adrOutboundProxy, 3));
  // Set after the frame was shown and still effective at the next edit. A typed expiry is held
  // between the two limits: 99999 becomes 3600, and 30 becomes 60.
  servant.numbers[14] = 60;  // minimum registration interval; the expiry is 3600
  f->SetLineCell(0, 1, QStringLiteral("99999"));
  EXPECT_EQ(f->GetProfileProxy()->SIPSettings.RegistrationNumbers.GetNumber(0)->Expires, 3600);
  f->SetLineCell(0, 1, QStringLiteral("30"));
  EXPECT_EQ(f->GetProfileProxy()->SIPSettings.RegistrationNumbers.GetNumber(0)->Expires, 60);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(f->AddLine());
  EXPECT_FALSE(f->AddLine());
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().join(QLatin1Char('\n')).contains(
      QStringLiteral("\"TarnT Ebony\" phone with no expension modules can not have more than 9 registration numbers")));
  EXPECT_EQ(f->GetProfileProxy()->GetRegNumberCount(), 9);
  // A line that does not register shows its addresses empty.
  EXPECT_EQ(f->CurrentRegNumber()->Number, 9);
  // The line added last is the current one, and a new line starts without registering. That
  // empties the host as well.
  EXPECT_EQ(f->AddressCellText(adrRegistrar, 1).toString(), QStringLiteral("Do not Register"));
  EXPECT_EQ(f->AddressCellText(adrRegistrar, 2).toString(), QString());
  f->DeleteLine();
  EXPECT_EQ(f->GetProfileProxy()->GetRegNumberCount(), 8);
}

// The line grid through its own editors: numbers are 1..65535 (a 0 typed is refused), the source
// lists offer no "Redundancy", an unused address reads "Do not use", ports are 1025..65535.
TEST_F(FramesFixture, LineGridEditorsKeepNumbersAndSourcesValid) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  QApplication::processEvents();
  TRegistrationNumbers& lines = f->GetProfileProxy()->SIPSettings.RegistrationNumbers;
  // A pointer into the profile's own list. The grid uses the same pointer as its row data, so it
  // serves both for clicking the row and for reading the result.
  TRegNumber* second = lines.GetNumber(1);
  // Types as a user would: click, F2, text, Return. A spin box opens with its old number, which is
  // selected so that the typed text replaces it. Return goes to whatever has the focus by then, as
  // the focus can move during typing.
  auto typeInto = [](TVedavoGrid* g, int tag, VelmGrid::TRowData row, const char* text) {
    grid_input::Click(g, tag, row);
    grid_input::Key(g, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) spin->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  };
  typeInto(f->pvgRegNumbers, 0, second, "0");
  EXPECT_EQ(second->Number, 2);
  typeInto(f->pvgRegNumbers, 0, second, "7");
  EXPECT_EQ(second->Number, 7);
  grid_input::Click(f->pvgRegNumbers, 2, second);
  grid_input::Key(f->pvgRegNumbers, Qt::Key_F2);
  // The box really bears this name; with the spelling corrected here the lookup would return null.
  auto* registrar = f->findChild<QComboBox*>(QStringLiteral("cbRegistarSource"));
  ASSERT_TRUE(registrar->isVisible());
  QStringList items;
  for (int i = 0; i < registrar->count(); ++i) items << registrar->itemText(i);
  EXPECT_EQ(items, (QStringList{"Velm Address", "Specified Address", "Domain", "DNS SRV", "Do not Register"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(f->CurrentRegNumber(), second);
  // The address grid identifies a row by the address's number plus one, turned into a pointer. The
  // one is added so that number 0 does not become a null pointer.
  const auto backup = reinterpret_cast<VelmGrid::TRowData>(static_cast<std::intptr_t>(adrBackupRegistrar + 1));
  second->Addresses[adrBackupRegistrar].SetAddressSource(asDontReg);
  EXPECT_EQ(f->AddressCellText(adrBackupRegistrar, 1).toString(), QStringLiteral("Do not use"));
  grid_input::Click(f->pvgAddresses, 1, backup);
  grid_input::Key(f->pvgAddresses, Qt::Key_F2);
  auto* source = f->findChild<QComboBox*>(QStringLiteral("cbAddressSource"));
  ASSERT_TRUE(source->isVisible());
  items.clear();
  for (int i = 0; i < source->count(); ++i) items << source->itemText(i);
  EXPECT_EQ(items, (QStringList{"Velm Address", "Specified Address", "Domain", "DNS SRV", "Do not use"}));
  source->setCurrentIndex(1);
  // Setting the index from code does not emit activated, which Qt sends for a choice made by the
  // user, so it is sent by hand.
  emit source->activated(1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(second->Addresses[adrBackupRegistrar].AddressSource, asSpecifiedAddress);
  typeInto(f->pvgAddresses, 3, backup, "80");  // below 1025: refused
  EXPECT_NE(second->Addresses[adrBackupRegistrar].Port, 80);
  typeInto(f->pvgAddresses, 3, backup, "5070");
  EXPECT_EQ(second->Addresses[adrBackupRegistrar].Port, 5070);
}

// A registrar address typed into its cell, with no Enter, is in the text the Advanced tab shows
// when it is clicked.
TEST_F(FramesFixture, AdvancedTabShowsAnAddressStillInItsCell) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  QApplication::processEvents();
  TRegNumber* second = f->GetProfileProxy()->SIPSettings.RegistrationNumbers.GetNumber(1);
  grid_input::Click(f->pvgRegNumbers, 0, second);
  ASSERT_EQ(f->CurrentRegNumber(), second);
  const auto registrar = reinterpret_cast<VelmGrid::TRowData>(static_cast<std::intptr_t>(adrRegistrar + 1));
  grid_input::Click(f->pvgAddresses, 2, registrar);
  grid_input::Key(f->pvgAddresses, Qt::Key_F2);
  ASSERT_TRUE(f->pvgAddresses->EditorMode());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "sip9.example.test");
  QTabBar* bar = f->pcMain->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->pcMain->indexOf(f->tsAdvanced)).center());
  ASSERT_EQ(f->pcMain->currentWidget(), f->tsAdvanced);
  // The click has to close the editor and store its text before the configuration text is built.
  // In the other order the text would still show the old address.
  EXPECT_FALSE(f->pvgAddresses->EditorMode());
  EXPECT_TRUE(f->mConfig->toPlainText().contains(QStringLiteral("sip9.example.test"))) << f->mConfig->toPlainText().toStdString();
}

// Insert and Delete on the line grid add and remove lines, as its pop-up's "Add New" and "Delete".
TEST_F(FramesFixture, LineGridKeysAddAndDeleteLines) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  TRegistrationNumbers& lines = f->GetProfileProxy()->SIPSettings.RegistrationNumbers;
  ASSERT_EQ(lines.Count(), 1);
  grid_input::Click(f->pvgRegNumbers, 3, lines.GetNumber(0));  // a cell without an editor
  grid_input::Key(f->pvgRegNumbers, Qt::Key_Insert);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(f->CurrentRegNumber()->Number, 2);
  // The focus goes back to the grid itself, so that Delete reaches it and not an editor.
  f->pvgRegNumbers->setFocus();
  grid_input::Key(f->pvgRegNumbers, Qt::Key_Delete);
  EXPECT_EQ(lines.Count(), 1);
  QStringList items;
  // The pop-up's entries are the grid's own actions, so the menu can be read without opening it.
  for (QAction* a : f->pvgRegNumbers->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Add New", "Delete"}));
}

// Opening a cell's editor in the line or the address grid tells the host at once that the profile
// changes; a cell that may not be edited opens nothing and tells nothing.
TEST_F(FramesFixture, StartingACellEditReportsTheProfileModified) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  QApplication::processEvents();
  TRegistrationNumbers& lines = f->GetProfileProxy()->SIPSettings.RegistrationNumbers;
  const auto address = [](int r) { return reinterpret_cast<VelmGrid::TRowData>(static_cast<std::intptr_t>(r + 1)); };
  const struct {
    const char* what;
    TVedavoGrid* grid;
    int tag;
    VelmGrid::TRowData row;
    // Says both whether F2 should open an editor and whether the host should be told; the two are
    // expected to go together.
    bool opens;
  } cases[] = {
      {"number of line 2", f->pvgRegNumbers, 0, lines.GetNumber(1), true},
      {"system voice mail of line 1", f->pvgRegNumbers, 3, lines.GetNumber(0), false},
      {"registrar address of line 1", f->pvgAddresses, 2, address(adrRegistrar), true},
      {"registrar source of line 1", f->pvgAddresses, 1, address(adrRegistrar), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    grid_input::Click(c.grid, c.tag, c.row);
    // Cleared between the click and F2, so only what the start of the edit reports is counted.
    container.modified.clear();
    grid_input::Key(c.grid, Qt::Key_F2);
    EXPECT_EQ(c.grid->EditorMode(), c.opens);
    // No report at all and a last report of false both count as not modified.
    EXPECT_EQ(!container.modified.empty() && container.modified.back(), c.opens);
    if (c.grid->EditorMode()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    if (c.grid->EditorMode()) c.grid->HideEditor();
  }
}

// The date formats offered show today's date in each pattern.
TEST_F(FramesFixture, DateFormatsShowToday) {
  profile.Custom = "tone set : US\r\n";
  // The date is taken before and after the frame is made. Should midnight fall in between, either
  // one is right.
  const QDate before = QDate::currentDate();
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  const QDate after = QDate::currentDate();
  ASSERT_EQ(f->cbDateFormat->count(), 8);
  for (const auto& [index, pattern] : {std::pair{2, "yyyy-MM-dd"}, std::pair{3, "dd/MM/yyyy"}, std::pair{6, "MM/dd/yy"}}) {
    const QString shown = f->cbDateFormat->itemText(index);
    EXPECT_TRUE(shown == before.toString(QLatin1String(pattern)) || shown == after.toString(QLatin1String(pattern)))
        << pattern << ": " << shown.toStdString();
  }
}

// ---- key grid: looks, keys and widths ----

TEST_F(FramesFixture, LoginValuesKeepOnlyTheAllowedCharacters) {
  // A comma becomes a dot, and other characters outside the allowed set are dropped: "a#b$c%d"
  // leaves "abcd". Spaces and tabs stay, while an accented letter goes.
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"sales,bob", "sales.bob"}, {"a#b$c%d", "abcd"},   {"x'y(z)*!~_-.9", "x'y(z)*!~_-.9"},
               {"a b\tc", "a b\tc"},       {"k\u00e9y@", "ky"},   {"<group>", "group"}};
  for (const auto& c : cases)
    EXPECT_EQ(TTarnTKeyProvisioningFrame::FilterLoginText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;

  // Typed into the in-cell editor of a Login key: "<group>.<user>" is cleared when the edit starts,
  // the filter applies while typing, and the value lands with its prefix.
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  k->SetCell(2, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Login (Call Group)"));
  TVedavoGrid* g = k->pvgSoftKeys;
  g->setFocus();
  // Focus is set by visible column and grid row, so the column's tag and the data row are both
  // translated first.
  g->FocusCell(tarntVisibleColumn(g, TTarnTKeyProvisioningFrame::kcValue), g->DataRowToGridRow(2), true);
  g->SetEditorMode(true);
  ASSERT_TRUE(k->edKeyValue->isVisible()) << g->EditorMode() << " "
                                          << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  EXPECT_EQ(k->edKeyValue->text(), QString());
  for (QChar c : QStringLiteral("ops,ann#")) {
    // One event for each character, because the filter works on typing. Of "ops,ann#" the comma
    // arrives as a dot and the number sign not at all.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(k->edKeyValue, &key);
  }
  EXPECT_EQ(k->edKeyValue->text(), QStringLiteral("ops.ann"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(k->edKeyValue, &enter);
  EXPECT_EQ(k->CurrentKeys()[2].Value, QStringLiteral("login.ops.ann"));
}

TEST_F(FramesFixture, KeyGridCellsLooksTabsAndWidths) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTMahoganyProfileProxy>();
  place();
  f->pcMain->setCurrentWidget(f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  TVedavoGrid* g = k->pvgSoftKeys;
  using K = TTarnTKeyProvisioningFrame;
  // Disabled cells, and which of them are empty (hatched) or hold text (grey).
  k->SetCell(0, K::kcType, QStringLiteral("Speeddial"));
  k->SetCell(1, K::kcType, QStringLiteral("Directory (XML)"));
  const struct {
    int row, tag;
    bool disabled, empty;
  } cells[] = {{0, K::kcLabel, false, false}, {0, K::kcValue, false, true}, {1, K::kcLabel, true, false},
               {1, K::kcValue, true, true},   {1, K::kcLine, true, true},   {1, K::kcType, false, false}};
  for (const auto& c : cells) {
    bool empty = false;
    EXPECT_EQ(k->CellDisabled(c.row, c.tag, empty), c.disabled) << c.row << " " << c.tag;
    // The look is compared only for disabled cells, as it has no meaning for the others. The open
    // value cell in the first rows is therefore not held to its flag.
    if (c.disabled) EXPECT_EQ(empty, c.empty) << c.row << " " << c.tag;
  }
  for (int i = 0; i < k->tcKeys->count(); ++i)
    if (k->tcKeys->tabText(i) == QLatin1String("Handset Keys")) k->tcKeys->setCurrentIndex(i);
  // Row 3 is one of the fixed handset keys. All four cells are disabled; key and type still hold
  // text, while label and line have nothing to show.
  for (const auto& [tag, empty] : {std::pair{K::kcKey, false}, {K::kcType, false}, {K::kcLabel, true}, {K::kcLine, true}}) {
    bool e = false;
    EXPECT_TRUE(k->CellDisabled(3, tag, e)) << tag;
    EXPECT_EQ(e, empty) << tag;
  }
  k->tcKeys->setCurrentIndex(0);

  // The Key column selects whole rows, the others one cell.
  g->FocusCell(tarntVisibleColumn(g, K::kcKey), g->DataRowToGridRow(1), true);
  EXPECT_EQ(g->SelectionType(), VelmGrid::TSelectionType::stOneRow);
  g->FocusCell(tarntVisibleColumn(g, K::kcType), g->DataRowToGridRow(1), true);
  EXPECT_EQ(g->SelectionType(), VelmGrid::TSelectionType::stOneCell);

  // Tab in the last cell leaves the grid; coming back starts at the first cell.
  activate();
  g->setFocus();
  g->FocusCell(g->ColCount() - 1, g->DataRowToGridRow(g->DataRowCount() - 1), true);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(g, &tab);
  EXPECT_NE(QApplication::focusWidget(), g);
  // Put on the last cell once more, to tell the two ways back apart: a focus for another reason
  // stays there, and one by Tab goes to the first cell.
  g->FocusCell(g->ColCount() - 1, g->DataRowToGridRow(g->DataRowCount() - 1), true);
  g->setFocus(Qt::OtherFocusReason);  // back from an in-cell editor: stays
  QApplication::processEvents();
  EXPECT_EQ(g->DataRow(), g->DataRowCount() - 1);
  k->tcKeys->setFocus();
  QApplication::processEvents();
  // The grid must really have lost the focus, since setting it on a widget that already has it
  // sends no event and the jump would go untested.
  ASSERT_NE(QApplication::focusWidget(), g);
  g->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(g->DataRow(), 0);
  // The first cell that can be reached lies behind the fixed columns, not at column 0.
  EXPECT_EQ(g->Col(), g->FixedCols());

  // Widths come back when a pattern shows; a hidden Label gives its width to Type.
  TVedavoGridColumn* type = g->Columns()->FindByTag(K::kcType);
  const int typeWidth = type->Width();
  type->SetWidth(typeWidth + 90);
  k->tcKeys->setCurrentIndex(0);
  // Index 0 was already current, so the call before it emits nothing. The signal is sent by hand
  // to make the frame show the pattern again.
  emit k->tcKeys->currentChanged(0);
  EXPECT_EQ(type->Width(), typeWidth);
  TVedavoGridColumn* label = g->Columns()->FindByTag(K::kcLabel);
  const int labelWidth = label->Width();
  for (int i = 0; i < k->tcKeys->count(); ++i)
    if (k->tcKeys->tabText(i) == QLatin1String("Handset Keys")) k->tcKeys->setCurrentIndex(i);
  ASSERT_EQ(k->CurrentPattern(), akpFeatureKeys);
  EXPECT_EQ(type->Width(), typeWidth);
  // On the handset tab the label column takes over the widths of the value and line columns, while
  // the type column keeps its own.
  EXPECT_EQ(label->Width(), labelWidth + g->Columns()->FindByTag(K::kcValue)->Width() +
                                g->Columns()->FindByTag(K::kcLine)->Width());
}

TEST_F(FramesFixture, InCellEditIsKeptWhenTheFocusMoves) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  // A speed dial key has an open label cell, which this edit needs.
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Speeddial"));
  TVedavoGrid* g = k->pvgSoftKeys;
  g->setFocus();
  g->FocusCell(tarntVisibleColumn(g, TTarnTKeyProvisioningFrame::kcLabel), g->DataRowToGridRow(0), true);
  g->SetEditorMode(true);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Sales"));
  // Moves the focus away without Return. The loss of focus alone has to close the editor and keep
  // the text.
  k->btnMoveDown->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(k->CurrentKeys()[0].KeyLabel, QStringLiteral("Sales"));
}

// A label typed for a bottom key, with no Enter, stays with that key when the "Programmable Keys"
// tab is clicked (a tab whose keys show no label column): it is not written into the key shown
// there, nor into another column.
TEST_F(FramesFixture, LabelTypedStaysWithItsKeyWhenTheKeyTabIsClicked) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  k->tcKeys->setCurrentIndex(1);
  ASSERT_EQ(k->CurrentPattern(), akpProgrammableKeys);
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Speeddial"));
  // Gives the key at the same row of the other tab a known value first. A label that landed in the
  // wrong key or column would then be seen.
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("200"));
  k->tcKeys->setCurrentIndex(0);
  ASSERT_EQ(k->CurrentPattern(), akpBottomKeys);
  k->SetCell(0, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Speeddial"));
  TVedavoGrid* g = k->pvgSoftKeys;
  grid_input::Click(g, TTarnTKeyProvisioningFrame::kcLabel, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "Sales");
  // The click changes the rows under an editor that is still open, so its text must be stored
  // while the grid still shows the bottom keys.
  QTest::mouseClick(k->tcKeys, Qt::LeftButton, {}, k->tcKeys->tabRect(1).center());
  ASSERT_EQ(k->CurrentPattern(), akpProgrammableKeys);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(k->CurrentKeys()[0].Value, QStringLiteral("200"));
  EXPECT_NE(k->CurrentKeys()[0].KeyLabel, QStringLiteral("Sales"));
  // Returning to the first tab shows that the label reached its own key and was not simply
  // dropped.
  k->tcKeys->setCurrentIndex(0);
  EXPECT_EQ(k->CurrentKeys()[0].KeyLabel, QStringLiteral("Sales"));
  EXPECT_EQ(k->CurrentKeys()[0].KeyType, aktSpeeddial);
}

TEST_F(FramesFixture, LineKeysOfferTheLinesAboveTheLineKeys) {
  for (int n = 1; n <= 6; ++n) profile.Custom += QByteArray("sip line") + QByteArray::number(n) + " registrar vedavo source : 1\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();  // four line keys
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  auto* lines = k->findChild<QComboBox*>(QStringLiteral("cbKeyLine"));
  ASSERT_NE(lines, nullptr);
  const struct {
    const char* type;
    // A key of type Line offers only the lines that have no line key of their own: with six lines
    // and four line keys those are 5 and 6. A speed dial may use any line.
    QStringList offered;
  } cases[] = {{"Line", {"5", "6"}}, {"Speeddial", {"1", "2", "3", "4", "5", "6"}}};
  for (const auto& c : cases) {
    k->SetCell(0, TTarnTKeyProvisioningFrame::kcType, QString::fromLatin1(c.type));
    TVedavoGrid* g = k->pvgSoftKeys;
    g->setFocus();
    // The focus passes through the type column, so the line cell is entered afresh in both rounds
    // and the list is the one for the type just set.
    g->FocusCell(tarntVisibleColumn(g, TTarnTKeyProvisioningFrame::kcType), g->DataRowToGridRow(0), true);
    g->FocusCell(tarntVisibleColumn(g, TTarnTKeyProvisioningFrame::kcLine), g->DataRowToGridRow(0), true);
    g->SetEditorMode(true);
    QStringList items;
    for (int i = 0; i < lines->count(); ++i) items << lines->itemText(i);
    EXPECT_EQ(items, c.offered) << c.type;
    g->HideEditor();
  }
  EXPECT_EQ(k->CurrentKeys()[0].KeyType, aktSpeeddial);
}

TEST_F(FramesFixture, ChoosingAParkSlotClosesTheEditor) {
  servant.numbers[16] = (12u << 16) | 10u;  // park range 10-12
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsKeys);
  TTarnTKeyProvisioningFrame* k = f->KeysFrame;
  k->SetCell(3, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Park Slot (Monitored)"));
  TVedavoGrid* g = k->pvgSoftKeys;
  g->setFocus();
  g->FocusCell(tarntVisibleColumn(g, TTarnTKeyProvisioningFrame::kcValue), g->DataRowToGridRow(3), true);
  g->SetEditorMode(true);
  auto* parkSlots = k->findChild<QComboBox*>(QStringLiteral("cbParkSlots"));
  ASSERT_TRUE(parkSlots && parkSlots->isVisible());
  // The list opened and its second slot clicked.
  parkSlots->showPopup();
  QAbstractItemView* list = parkSlots->view();
  ASSERT_TRUE(list->isVisible());
  // Row 1 of the list is the second slot, 11 in a range that starts at 10. The click goes to the
  // place where the list draws it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  // The choice is stored once the list has gone, and the editor closes after the store.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !g->EditorMode(); }, 5000));
  EXPECT_FALSE(parkSlots->isVisible());
  EXPECT_EQ(k->CurrentKeys()[3].Value, QStringLiteral("park11"));
  EXPECT_EQ(k->CurrentKeys()[3].KeyLabel, QStringLiteral("Park 11"));
}

// ---- codecs and the address editor ----

TEST_F(FramesFixture, EachCodecKeepsItsPriorityAndPayload) {
  profile.Custom = "tone set : US\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  f->cbCodec->setCurrentIndex(1);
  f->spnPayload->setValue(30);
  // The priority is found by the number stored with the entry, not by its position in the list.
  f->cbPriority->setCurrentIndex(f->cbPriority->findData(2));
  const TAudioAndRTPSettings& a = f->GetProfileProxy()->AudioAndRTPSettings;
  EXPECT_EQ(a.Codecs[1].PTime, 30);
  EXPECT_EQ(a.Codecs[0].PTime, 20);
  // Leaving the codec and coming back shows that the box displays the chosen codec's value and not
  // the last one typed: 20 for the first and 30 for the second.
  f->cbCodec->setCurrentIndex(0);
  EXPECT_EQ(f->spnPayload->value(), 20);
  f->cbCodec->setCurrentIndex(1);
  EXPECT_EQ(f->spnPayload->value(), 30);
  ASSERT_TRUE(f->FlushChanges(false));
  EXPECT_TRUE(ValueOf(Pairs(QString::fromUtf8(profile.Custom)), QStringLiteral("sip customized codec")).contains(
      QStringLiteral("payload=8;ptime=30")))
      << profile.Custom.constData();
}

TEST_F(FramesFixture, SystemAddressHostIsChosenFromTheSystemsAddresses) {
  TDPStringList addresses;
  addresses.Strings = {QStringLiteral("10.1.1.1"), QStringLiteral("192.0.2.5")};
  // The answer is the address of the local list, so that list has to exist for as long as the
  // frame may ask for it.
  servant.numbers[13] = reinterpret_cast<std::uintptr_t>(&addresses);
  profile.Custom = "sip line1 registrar vedavo source : 1\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsSIP);
  QStringList items;
  for (int i = 0; i < f->cbIPs->count(); ++i) items << f->cbIPs->itemText(i);
  EXPECT_EQ(items, addresses.Strings);
  f->SetAddressCell(adrOutboundProxy, 1, QStringLiteral("Velm Address"));
  TVedavoGrid* g = f->pvgAddresses;
  g->setFocus();
  g->FocusCell(tarntVisibleColumn(g, 2), g->DataRowToGridRow(adrOutboundProxy), true);
  g->SetEditorMode(true);
  // With the system as source the host is picked from this box; with a specified address, further
  // down, the cell opens an editor for free text.
  EXPECT_TRUE(f->cbIPs->isVisible());
  g->HideEditor();
  EXPECT_FALSE(f->cbIPs->isVisible());
  EXPECT_FALSE(g->EditorMode());
  f->SetAddressCell(adrOutboundProxy, 1, QStringLiteral("Specified Address"));
  // Steps through the source column so that the host cell is entered anew after the source has
  // changed.
  g->FocusCell(tarntVisibleColumn(g, 1), g->DataRowToGridRow(adrOutboundProxy), true);
  g->FocusCell(tarntVisibleColumn(g, 2), g->DataRowToGridRow(adrOutboundProxy), true);
  g->SetEditorMode(true);
  EXPECT_TRUE(g->EditorMode());
  EXPECT_FALSE(f->cbIPs->isVisible()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  g->HideEditor();
}

// ---- per-model wrappers ----

TEST_F(FramesFixture, ModelFramesHaveTheirOwnWrappersButFicusLaurelAndSequoia) {
  // Pairs a frame class with the name it reports and with whether the wrapper manager knows it.
  const struct {
    const TPluginFrameClass* frame;
    const char* className;
    bool wrapped;
  } cases[] = {
      {&kTarnTFrameOf<TTarnTEbonyProfileFrame>, "TTarnTEbonyProfileFrame", true},
      {&kTarnTFrameOf<TTarnTEbonyDeviceFrame>, "TTarnTEbonyDeviceFrame", true},
      {&kTarnTFrameOf<TTarnTBaobabProfileFrame>, "TTarnTBaobabProfileFrame", true},
      {&kTarnTFrameOf<TTarnTSumacDeviceFrame>, "TTarnTSumacDeviceFrame", true},
      {&kTarnTFrameOf<TTarnTFicusProfileFrame>, "TTarnTFicusProfileFrame", false},
      {&kTarnTFrameOf<TTarnTFicusDeviceFrame>, "TTarnTFicusDeviceFrame", false},
      {&kTarnTFrameOf<TTarnTLaurelProfileFrame>, "TTarnTLaurelProfileFrame", false},
      {&kTarnTFrameOf<TTarnTWalnutDeviceFrame>, "TTarnTWalnutDeviceFrame", false},
  };
  for (const auto& c : cases) {
    TPluginFrame* made = c.frame->Create(&container, nullptr);
    ASSERT_NE(made, nullptr) << c.className;
    // The name comes from Qt's meta-object, so a model class without one of its own would report
    // the name of its base.
    EXPECT_STREQ(made->metaObject()->className(), c.className);
    // The caller owns what GetWrapper returns; null means that there is no wrapper for this frame.
    std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(made));
    EXPECT_EQ(w != nullptr, c.wrapped) << c.className;
    FreePluginFrame(made);
  }
}

// ---- ring cadences ----

TEST_F(FramesFixture, CadenceRings) {
  TTarnTCadencesForm form(nullptr);
  form.SetCadences(DefaultCadences());
  // Arguments are the cadence's index, the ring counted from 1, and the length. A zero clears all
  // later rings too: 800, 400, 800, 4000 becomes 800, 400. Ring 3 stays open as the first empty
  // one, and ring 4 does not.
  form.SetRing(0, 3, 0);
  EXPECT_EQ(form.Cadences[0].Rings, (std::array<int, 8>{800, 400, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(form.RingEditable(0, 3));
  EXPECT_FALSE(form.RingEditable(0, 4));
  for (int r = 1; r <= 8; ++r) form.SetRing(1, r, 0);
  // With its first ring at zero a cadence cannot be edited at all, and RestoreDefaults brings it
  // back.
  EXPECT_FALSE(form.RingEditable(1, 1));
  form.RestoreDefaults();
  EXPECT_EQ(form.Cadences[1].Rings, (std::array<int, 8>{400, 200, 400, 200, 800, 4000, 0, 0}));
  TCadenceArray out = DefaultCadences();
  form.SetRing(3, 2, 700);
  form.GetCadences(out);
  EXPECT_EQ(out[3].Rings[1], 700);
  // The entry at index 3 carries the number 5: numbers run two ahead of the indexes. The value set
  // as ring 2 sits at position 1 of its array.
  EXPECT_EQ(out[3].CadenceNum, 5);
}

// Typing into a ring cell through the grid's own editor stores the ring; 0 clears the later rings;
// a ring after a 0 offers no editor.
TEST_F(FramesFixture, CadenceRingsTypedIntoTheGrid) {
  TTarnTCadencesForm form(nullptr);
  form.SetCadences(DefaultCadences());
  form.show();
  auto* g = form.pvgCadence;
  // Types without pressing F2 first: the first character opens the editor, so each one goes to the
  // widget that has the focus at that moment. The row is identified by the address of its cadence
  // in the form.
  auto type = [&](int cadence, int ring, const char* text) {
    grid_input::Click(g, ring, &form.Cadences[static_cast<std::size_t>(cadence)]);
    for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  };
  ASSERT_EQ(form.Cadences[0].Rings, (std::array<int, 8>{800, 400, 800, 4000, 0, 0, 0, 0}));
  type(0, 2, "500");
  EXPECT_EQ(form.Cadences[0].Rings, (std::array<int, 8>{800, 500, 800, 4000, 0, 0, 0, 0}));
  // The lower limit is -1 and not 0, since a ring can hold that value, as in "700,-1" in the next
  // test.
  EXPECT_EQ(form.velmseRing->MinValue(), -1);
  EXPECT_EQ(form.velmseRing->MaxValue(), 65535);
  type(0, 5, "1200");  // the first empty ring after a ring is open
  EXPECT_EQ(form.Cadences[0].Rings[4], 1200);
  type(1, 3, "0");
  EXPECT_EQ(form.Cadences[1].Rings, (std::array<int, 8>{400, 200, 0, 0, 0, 0, 0, 0}));
  type(1, 5, "700");  // no longer editable: nothing stored
  EXPECT_EQ(form.Cadences[1].Rings[4], 0);
  QTest::mouseClick(form.btnOK, Qt::LeftButton);
  TCadenceArray out = DefaultCadences();
  // Read after the dialog was closed with OK: the form still holds its own copy of the cadences.
  form.GetCadences(out);
  EXPECT_EQ(out[0].Rings[1], 500);
}

// The Audio tab's "Ad&vanced..." opens the dialog on the profile's cadences: a ring still in its
// editor when OK is clicked is stored into the profile's text; Cancel drops what was typed;
// Esc cancels, also from a ring's editor; "Restore to Default" and OK put the default rings back.
// The ring current when the dialog opens, or when the rings are restored, takes typing.
TEST_F(FramesFixture, CadencesDialogFromTheAudioTab) {
  profile.Custom = "tone set : US\r\nbellcore cadence dr4 : 300,200\r\n";
  auto* f = ShowProfile<TTarnTEbonyProfileProxy>();
  place();
  activate();
  f->pcMain->setCurrentWidget(f->tsAudio);
  // Sends no Return, so the value stays in the ring's editor and each script decides how it ends:
  // with OK, Return, Cancel or Esc.
  auto typeRing = [](TTarnTCadencesForm* form, int cadence, int ring, const char* text) {
    grid_input::Click(form->pvgCadence, ring, &form->Cadences[static_cast<std::size_t>(cadence)]);
    for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
  };
  // Takes the number used in the text, which is the index plus two: a ring typed into cadence 0 is
  // read back from dr2.
  auto stored = [&](int cadence) {
    return ValueOf(Pairs(QString::fromUtf8(profile.Custom)), QStringLiteral("bellcore cadence dr%1").arg(cadence));
  };
  // A ring typed and left in its editor; OK.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    // The script runs while the dialog is open, in place of a user. Should another dialog turn up,
    // it is rejected and not used as a cadence form.
    auto* form = dynamic_cast<TTarnTCadencesForm*>(d);
    EXPECT_NE(form, nullptr);
    if (!form) return static_cast<int>(QDialog::Rejected);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cadence Configuration"));
    // Index 2 is dr4, with the two rings of the profile's text filled up with zeros.
    EXPECT_EQ(form->Cadences[2].Rings, (std::array<int, 8>{300, 200, 0, 0, 0, 0, 0, 0}));
    typeRing(form, 0, 2, "650");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    // Returns what the click made of the dialog, so an OK that did not take effect would not count
    // as accepted.
    return d->result();
  });
  // The click returns only after the dialog has closed, which is why the script has to be queued
  // before it.
  QTest::mouseClick(f->btnCadences, Qt::LeftButton);
  ASSERT_TRUE(f->FlushChanges(false));
  EXPECT_EQ(stored(2), QStringLiteral("800,650,800,4000"));
  EXPECT_EQ(stored(4), QStringLiteral("300,200"));
  // Typed and confirmed in the grid, then Cancel: the profile keeps its rings.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* form = dynamic_cast<TTarnTCadencesForm*>(d);
    if (!form) return static_cast<int>(QDialog::Rejected);
    EXPECT_EQ(form->Cadences[0].Rings[1], 650);
    typeRing(form, 1, 3, "0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The zero did reach the form's copy. It is the Cancel that keeps it from the profile, not an
    // edit that was never stored.
    EXPECT_EQ(form->Cadences[1].Rings[2], 0);
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(f->btnCadences, Qt::LeftButton);
  ASSERT_TRUE(f->FlushChanges(false));
  // Six default rings; the zeros that fill up the array are not written.
  EXPECT_EQ(stored(3), QStringLiteral("400,200,400,200,800,4000"));
  EXPECT_EQ(stored(2), QStringLiteral("800,650,800,4000"));
  // Esc while a ring is being typed cancels the dialog; so does Esc on the grid.
  for (bool editing : {true, false}) {
    SCOPED_TRACE(editing ? "Esc in the ring's editor" : "Esc on the grid");
    bool closedByEsc = false;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* form = dynamic_cast<TTarnTCadencesForm*>(d);
      if (!form) return static_cast<int>(QDialog::Rejected);
      typeRing(form, 0, 1, "900");  // the cell current when the dialog opens
      if (!editing) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QWidget* at = QApplication::focusWidget();
      // Makes sure the two rounds differ: the focus is on the ring's editor or inside it in the
      // first, and outside it after Return in the second.
      EXPECT_EQ(at == form->velmseRing || form->velmseRing->isAncestorOf(at), editing);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      // Noted inside the script, because it must be known that Esc itself closed the dialog and
      // not the end of the script.
      closedByEsc = !d->isVisible();
      return d->result();
    });
    QTest::mouseClick(f->btnCadences, Qt::LeftButton);
    EXPECT_TRUE(closedByEsc);
    ASSERT_TRUE(f->FlushChanges(false));
    EXPECT_EQ(stored(2), QStringLiteral("800,650,800,4000"));
  }
  // A cadence cleared, "Restore to Default", its first ring typed again, OK.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* form = dynamic_cast<TTarnTCadencesForm*>(d);
    if (!form) return static_cast<int>(QDialog::Rejected);
    typeRing(form, 3, 1, "0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form->RingEditable(3, 1));
    QTest::mouseClick(form->btnRestore, Qt::LeftButton);
    // Ring 1 was locked a moment ago; that it takes typing again shows that the restore reached
    // the grid as well as the data.
    typeRing(form, 3, 1, "700");
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(f->btnCadences, Qt::LeftButton);
  ASSERT_TRUE(f->FlushChanges(false));
  EXPECT_EQ(stored(2), QStringLiteral("800,400,800,4000"));
  // The restore also replaces the rings that came from the profile's own text, 300 and 200.
  EXPECT_EQ(stored(4), QStringLiteral("300,200,1000,200,300,4000"));
  // Only the first ring was typed after the restore, so the -1 behind it is part of the defaults.
  EXPECT_EQ(stored(5), QStringLiteral("700,-1"));
}

// ---- device frame ----

struct DeviceFramesFixture : FramesFixture {
  TProfiles list;
  THostDevice device;
  // Offers the fixture's single profile, which the device refers to by the number 7 given to it in
  // SetUp. As with ShowProfile, a frame shown earlier has to be freed first.
  TTarnTBaseDeviceFrame* ShowDevice(TPluginFrameFlags flags = 0) {
    list.items = {&profile};
    device.ProfileID = 7;
    frame = kTarnTDeviceFrame<&kTarnTProfileClass<TTarnTEbonyProfileProxy>, &kTarnTDeviceClass>.Create(&container, nullptr);
    auto* f = static_cast<TTarnTBaseDeviceFrame*>(frame);
    EXPECT_TRUE(f->ShowDevice(&device, &list, flags));
    return f;
  }
};

TEST_F(DeviceFramesFixture, TextEditedAsTextAndReadBack) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
  device.UniqueID = DPNameString("024F1D0ABCDE");
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  auto* f = ShowDevice();
  // The id is the MAC written without separators, so the box is ticked when the device is opened.
  EXPECT_TRUE(f->chbUseMac->isChecked());
  // One entry for each line of the profile; the device itself stores no text yet.
  EXPECT_EQ(f->cbRegNumber->count(), 2);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* text = d->findChild<QPlainTextEdit*>(QStringLiteral("mText"));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("sip line1 user name : 024F1D0ABCDE")));
    text->setPlainText(QStringLiteral("sip line1 screen name : Hall\r\nsip line2 user name : 2002\r\n"));
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  f->btnAdvancedClick();
  EXPECT_EQ(f->edScreenName->text(), QStringLiteral("Hall"));
  f->cbRegNumber->setCurrentIndex(1);
  EXPECT_EQ(f->edDeviceId->text(), QStringLiteral("2002"));
  // A text the library refuses: the message, and the text before it stays.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    d->findChild<QPlainTextEdit*>(QStringLiteral("mText"))->setPlainText(QStringLiteral("no colon"));
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    // Ends the dialog as a cancelling user would after the refused OK, instead of passing on the
    // dialog's own result.
    return static_cast<int>(QDialog::Rejected);
  });
  f->btnAdvancedClick();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().join(QLatin1Char('\n')).contains(QStringLiteral("Config is invalid")));
  ASSERT_TRUE(f->FlushChanges(false));
  const KeyValues kv = Pairs(QString::fromUtf8(device.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line1 screen name")), QStringLiteral("Hall"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line2 user name")), QStringLiteral("2002"));
  EXPECT_EQ(device.Greeting, QStringLiteral("Hall"));
}

TEST_F(DeviceFramesFixture, InvalidStoredTextIsShownForCorrection) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  device.UniqueID = DPNameString("dev1");
  device.Mac.mac[5] = 1;
  device.Custom = "sip line1 screen name : Hall\r\nbroken\r\n";
  auto* f = ShowDevice();
  // The device has an id and a MAC, so the unreadable line in its text is what fails here; the
  // same call succeeds after the correction.
  EXPECT_FALSE(f->Validate());
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* text = d->findChild<QPlainTextEdit*>(QStringLiteral("mText"));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("broken")));
    text->setPlainText(QStringLiteral("sip line1 screen name : Hall\n"));
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  f->btnAdvancedClick();
  EXPECT_TRUE(f->Validate());
  EXPECT_EQ(f->edScreenName->text(), QStringLiteral("Hall"));
  ASSERT_TRUE(f->FlushChanges(false));
  // The corrected text was entered with a bare line feed and is stored with a carriage return
  // before it.
  EXPECT_TRUE(device.Custom.contains("sip line1 screen name : Hall\r\n"));
  EXPECT_FALSE(device.Custom.contains("broken"));
}

TEST_F(DeviceFramesFixture, MacChangeFollowsIntoTheLines) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
  device.UniqueID = DPNameString("024F1D0ABCDE");
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  device.Custom = "sip line2 user name : 024F1D0ABCDE\r\nsip line2 auth name : other\r\n";
  auto* f = ShowDevice();
  f->edMAC->setText(QStringLiteral("02-4F-1D-0A-BC-DF"));
  emit f->edMAC->textEdited(f->edMAC->text());
  EXPECT_EQ(f->edDeviceId->text(), QStringLiteral("024F1D0ABCDF"));
  TTarnTBaseDeviceProxy* d = f->GetDeviceProxy();
  EXPECT_EQ(d->Settings.Lines[1].DeviceID, QStringLiteral("024F1D0ABCDF"));
  EXPECT_EQ(d->Settings.Lines[1].UserName, QStringLiteral("other"));
  EXPECT_EQ(DPNameText(d->UniqueID), QByteArray("024F1D0ABCDF"));
  // Line 1 registers with the system: its user name follows the device id and is not edited.
  EXPECT_FALSE(f->edSIPUsername->isEnabled());
  // The screen name is cut at 255 UTF-8 bytes, not characters.
  f->edScreenName->setText(QString(200, QChar(0x00E9)));
  emit f->edScreenName->textEdited(f->edScreenName->text());
  // The letter takes two bytes in UTF-8. 127 of them make 254 bytes, and one more would need 256.
  EXPECT_EQ(f->edScreenName->text().size(), 127);
  EXPECT_EQ(d->Settings.Lines[0].ScreenName.toUtf8().size(), 254);
}

// The chain and its two connectors beside the MAC and device id stand exactly while the MAC is
// the device id, following clicks on the box.
// The chain, and the device id read-only on the frame's colour, exactly while the box is ticked.
TEST_F(DeviceFramesFixture, ChainShowsWhileTheMacIsTheDeviceId) {
  device.UniqueID = DPNameString("024F1D0ABCDE");
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  auto* f = ShowDevice();
  // The lambda asks for real visibility, which is false for any child until the dialog is on show.
  place();
  // Holds every part against the chain's visibility and returns it. A part out of step fails in
  // here, and the caller states only whether the chain should show.
  const auto chainShown = [f] {
    const bool shown = f->imgChain->isVisible();
    EXPECT_EQ(f->shpTop->isVisible(), shown);
    EXPECT_EQ(f->shpBottom->isVisible(), shown);
    EXPECT_EQ(f->edDeviceId->isReadOnly(), shown);
    EXPECT_EQ(f->edDeviceId->palette().color(QPalette::Base),
              f->palette().color(shown ? QPalette::Window : QPalette::Base));
    return shown;
  };
  ASSERT_TRUE(f->chbUseMac->isChecked());
  EXPECT_TRUE(chainShown());
  // Aims near the left edge, at the box itself. The middle of a wide check box can lie beyond its
  // text, where a click does nothing.
  QTest::mouseClick(f->chbUseMac, Qt::LeftButton, {}, QPoint(6, f->chbUseMac->height() / 2));
  ASSERT_FALSE(f->chbUseMac->isChecked());
  EXPECT_FALSE(chainShown());
  QTest::mouseClick(f->chbUseMac, Qt::LeftButton, {}, QPoint(6, f->chbUseMac->height() / 2));
  EXPECT_TRUE(chainShown());
  EXPECT_EQ(f->edDeviceId->text(), QStringLiteral("024F1D0ABCDE"));
}

// Back on line 1 the device id edit shows the device's own id again; typing there writes line 1
// and the device, never line 2.
TEST_F(DeviceFramesFixture, LineSwitchShowsEachLinesDeviceId) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
  device.UniqueID = DPNameString("dev1");
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  device.Custom = "sip line2 user name : second\r\n";
  auto* f = ShowDevice();
  place();
  activate();
  f->cbRegNumber->setFocus();
  QTest::keyClick(f->cbRegNumber, Qt::Key_Down);
  ASSERT_EQ(f->cbRegNumber->currentIndex(), 1);
  EXPECT_EQ(f->edDeviceId->text(), QStringLiteral("second"));
  QTest::keyClick(f->cbRegNumber, Qt::Key_Up);
  ASSERT_EQ(f->cbRegNumber->currentIndex(), 0);
  EXPECT_EQ(f->edDeviceId->text(), QStringLiteral("dev1"));
  f->edDeviceId->setFocus();
  // Puts the cursor behind the text without selecting it, so the typed letter is added and does
  // not replace the id.
  f->edDeviceId->end(false);
  QTest::keyClicks(f->edDeviceId, "x");
  TTarnTBaseDeviceProxy* d = f->GetDeviceProxy();
  EXPECT_EQ(DPNameText(d->UniqueID), QByteArray("dev1x"));
  EXPECT_EQ(d->Settings.Lines[1].DeviceID, QStringLiteral("second"));
}

// A profile that gives the phone a static address: the LAN address typed into its box stays in the
// phone's file when the line's fields are typed afterwards.
TEST_F(DeviceFramesFixture, LanAddressTypedStaysWhenTheLineIsEdited) {
  profile.Custom = "dhcp : 0\r\nsip line1 registrar vedavo source : 0\r\n";
  device.UniqueID = DPNameString("dev1");
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  auto* f = ShowDevice();
  place();
  activate();
  ASSERT_TRUE(f->velmipLanIp->isEnabled());
  // The address box is made of line edits; typing starts in the first one.
  const QList<QLineEdit*> fields = f->velmipLanIp->findChildren<QLineEdit*>();
  ASSERT_FALSE(fields.isEmpty());
  fields.first()->setFocus();
  // Each key to the field that has the focus: a dot moves on to the next one.
  for (const char c : std::string("10.1.2.3")) QTest::keyClick(QApplication::focusWidget(), c);
  ASSERT_EQ(f->velmipLanIp->Text(), QStringLiteral("10.1.2.3"));
  // Editing an unrelated field writes the line back, and that must not bring the old address with
  // it.
  f->edDeviceId->setFocus();
  f->edDeviceId->end(false);
  QTest::keyClicks(f->edDeviceId, "x");
  TTarnTBaseDeviceProxy* d = f->GetDeviceProxy();
  EXPECT_EQ(d->AssignedIP.version, 4);
  EXPECT_EQ(d->AssignedIP.ip4, 0x0A010203u);
  ASSERT_TRUE(f->FlushChanges(false));
  EXPECT_EQ(ValueOf(Pairs(QString::fromUtf8(device.Custom)), QStringLiteral("ip")), QStringLiteral("10.1.2.3"));
}

TEST_F(DeviceFramesFixture, DeviceKeysUseTheProfileUntilChanged) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\nprgkey2 type : pickup\r\nprgkey2 value : pickup\r\n";
  device.UniqueID = DPNameString("dev1");
  device.Mac.mac[5] = 1;
  auto* f = ShowDevice();
  // Filled in by the script and looked at afterwards only to show that the script ran. The frame
  // belongs to the dialog.
  TTarnTKeyProvisioningFrame* keys = nullptr;
  qtvcl::DialogRunner::PushScript([&keys](QDialog* d) {
    keys = static_cast<TdlgTarnTDeviceKeyProvisioning*>(d)->KeysFrame();
    keys->tcKeys->setCurrentIndex(1);  // Programmable Keys
    EXPECT_TRUE(keys->CellText(1, TTarnTKeyProvisioningFrame::kcUseProfile).toBool());
    EXPECT_FALSE(keys->CellEditable(1, TTarnTKeyProvisioningFrame::kcType));
    // A key that uses the profile cannot be edited, as row 1 has just shown, so the box is cleared
    // before the type and the value are set.
    keys->SetCell(2, TTarnTKeyProvisioningFrame::kcUseProfile, false);
    keys->SetCell(2, TTarnTKeyProvisioningFrame::kcType, QStringLiteral("Speeddial"));
    keys->SetCell(2, TTarnTKeyProvisioningFrame::kcValue, QStringLiteral("300"));
    return static_cast<int>(QDialog::Accepted);
  });
  f->btnKeyProvisioningClick();
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(f->FlushChanges(false));
  const KeyValues kv = Pairs(QString::fromUtf8(device.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("prgkey3 value")), QStringLiteral("300"));
  // Only keys changed for the device go into its text. prgkey2 exists in the profile and is left
  // out here, so it goes on following the profile.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("prgkey2 type")), QStringLiteral("<absent>"));
}

// ---- UI-test wrappers ----

TEST_F(DeviceFramesFixture, WrappersDriveBothFrames) {
  // Finds the wrapper for a frame, hands it a name and a value, and returns its answer as a
  // number: 1 when the value was set and 0 when it was not, as for the unknown name below. A frame
  // without a wrapper gives -2, which neither answer can be mistaken for.
  auto run = [](QWidget* w, const char* name, const char* p2) {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(w));
    if (!wrapper) return -2;
    TUTCRequest request;
    request.name = name;
    request.p2 = p2;
    // The wrapper is given a pointer to the local request, which has to exist until UTCSet has
    // used it.
    wrapper->SetParams(&request);
    return int(wrapper->UTCSet());
  };
  profile.Custom = "tone set : US\r\n";
  auto* p = ShowProfile<TTarnTEbonyProfileProxy>();
  p->SelectTab(p->pcMain->indexOf(p->tsAdvanced));
  EXPECT_EQ(run(p, "SetText", "tone set : UK"), 1);
  EXPECT_EQ(p->mConfig->toPlainText(), QStringLiteral("tone set : UK"));
  EXPECT_EQ(run(p, "DeleteText", ""), 1);
  EXPECT_TRUE(p->mConfig->toPlainText().isEmpty());
  EXPECT_EQ(run(p, "SendSyslog", "true"), 1);
  EXPECT_EQ(p->cbSendSyslog->currentIndex(), 1);  // the General tab shows the same setting
  EXPECT_TRUE(p->GetProfileProxy()->SyslogIfNotRegistered);
  EXPECT_EQ(run(p, "AllowLocation", "true"), 1);
  EXPECT_TRUE(p->GetProfileProxy()->AllowLocationSpecOnPhone);
  EXPECT_EQ(run(p, "Unknown", ""), 0);
  FreePluginFrame(frame);
  frame = nullptr;
  device.UniqueID = DPNameString("dev1");
  device.Mac.mac[5] = 1;
  auto* d = ShowDevice();
  EXPECT_EQ(run(d, "DeviceId", "2001"), 1);
  EXPECT_EQ(run(d, "Ip", "10.0.0.9"), 0);
  EXPECT_EQ(run(d, "UseMac", "no"), 1);
  EXPECT_FALSE(d->chbUseMac->isChecked());
}

// ---- pictures ----

TEST_F(DeviceFramesFixture, Pictures) {
  auto* p = ShowProfile<TTarnTEbonyProfileProxy>(PluginFrameFlag(pffCreating));  // from the default text
  // One expansion module is chosen before the first picture, because the picture of the expansion
  // keys needs that tab.
  p->cbExpansionModules->setCurrentIndex(1);
  p->KeysFrame->SetExpansionModule(0, QStringLiteral("560M / M675i"));
  place();
  compare(&dialog, QStringLiteral("tarnt-profile-general"));
  for (const auto& [tab, name] : {std::pair{p->tsRegional, "tarnt-profile-regional"}, std::pair{p->tsSIP, "tarnt-profile-sip"},
                                  std::pair{p->tsIP, "tarnt-profile-ip"}, std::pair{p->tsAudio, "tarnt-profile-audio"},
                                  std::pair{p->tsVLAN, "tarnt-profile-vlan"}}) {
    p->SelectTab(p->pcMain->indexOf(tab));
    compare(&dialog, QLatin1String(name));
  }
  p->SelectTab(p->pcMain->indexOf(p->tsKeys));
  // The key tab is set explicitly for each picture and not left to whichever tab was open last.
  p->KeysFrame->tcKeys->setCurrentIndex(0);
  compare(&dialog, QStringLiteral("tarnt-profile-keys"));
  p->KeysFrame->tcKeys->setCurrentIndex(p->KeysFrame->tcKeys->count() - 1);
  compare(&dialog, QStringLiteral("tarnt-profile-expansion-keys"));
  p->SelectTab(p->pcMain->indexOf(p->tsAdvanced));
  compare(&dialog, QStringLiteral("tarnt-profile-advanced"));
  {
    // The form lives in a block of its own, so it is gone before the frame is freed.
    TTarnTCadencesForm form(nullptr);
    form.SetCadences(DefaultCadences());
    form.show();
    compare(&form, QStringLiteral("tarnt-cadences-dialog"));
  }
  FreePluginFrame(frame);
  frame = nullptr;
  device.UniqueID = DPNameString("024F1D0ABCDE");
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  auto* d = ShowDevice();
  place();
  compare(&dialog, QStringLiteral("tarnt-device-frame"));
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    // The size is fixed before the grab, since a picture of another size could not match the
    // stored one.
    dlg->resize(480, 360);
    compare(dlg, QStringLiteral("tarnt-edit-as-text-dialog"));
    // Rejecting leaves the device as it was, so the next picture starts from the same data.
    return static_cast<int>(QDialog::Rejected);
  });
  d->btnAdvancedClick();
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    dlg->resize(640, 420);
    compare(dlg, QStringLiteral("tarnt-device-keys-dialog"));
    return static_cast<int>(QDialog::Rejected);
  });
  d->btnKeyProvisioningClick();
}

}  // namespace
