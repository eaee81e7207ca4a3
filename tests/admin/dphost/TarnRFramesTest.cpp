// The DP_TarnR plug-in's frames, shown by the host through the loaded plug-in file: how the
// profile frame adapts to each model, editing and writing back, the VLAN grid, the device frame's
// MAC, range and greeting rules, bad input per editor, the UI-test wrappers (registered while the
// plug-in is loaded) and pictures of every tab (VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "ScreenPicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QMenu>
#include <QContextMenuEvent>
#include <QAbstractButton>
#include <QWindow>
#include <QAction>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <stdexcept>

#include "DPTestHost.h"
#include "GridInput.h"
#include "common/VelmVersionNote.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "grid/AttachableControls.h"
#include "grid/SelectionDrawGrid.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "grid/VelmSpin.h"
#include "utc/UTCWrapper.h"

// The literals are split in front of the digits on purpose. An octal escape takes up to three
// digits, so "\07" written in one literal would be a single character, not a terminator followed
// by the digit 7.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// Plays the host's side of the conversation with a frame: it answers the frame's numbered
// questions from tables the tests fill, and records what the frame reports back. Tests change the
// tables before showing a frame and read the records after acting on it.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  // Message 17 is the right to modify: tests erase it or set it to 0 to get a read-only frame.
  // Message 4 is the system's proxy address with the first octet in the high byte, so 0x0A000005
  // appears in the proxy edit as 10.0.0.5.
  std::map<std::uint32_t, std::uintptr_t> numbers{{17, 1}, {4, 0x0A000005}, {5, 5060}};
  // A history, not a flag, so a test can compare the number of marks before and after a step and
  // look at the last one with back().
  std::vector<bool> modified;
  // Holds the latest report alone, and showing another frame does not reset it. A test that
  // expects an error to be gone therefore reads the level after the step that should have replaced
  // the report.
  QByteArray lastConflict;
  TConflictLevel lastLevel = clvNone;
  TConflictKind lastKind = ckdLogical;
  std::map<std::uintptr_t, QByteArray> nodeIPs;  // message 21: the address of a network node
  // Returns false for a number without an entry and leaves the out value untouched. That is how a
  // test plays a host that does not answer a question at all, as opposed to one that answers 0.
  bool PerformMessage(std::uint32_t m, std::uintptr_t params, std::uintptr_t* out) override {
    // Handled ahead of the table because its answer depends on the parameter, which is the value
    // of the node in the failover list. The other messages ignore the parameter.
    if (m == 21) {
      auto ip = nodeIPs.find(params);
      if (ip == nodeIPs.end()) return false;
      *out = reinterpret_cast<std::uintptr_t>(DLLStrSet(ip->second));
      return true;
    }
    auto it = numbers.find(m);
    if (it == numbers.end()) return false;
    *out = it->second;
    return true;
  }
  void SetModified(bool m) override { modified.push_back(m); }
  // Assigning to a QByteArray copies the text, so the message can still be read after the plug-in
  // has reused or released its own buffer.
  void SetConflict(TConflictLevel l, TConflictKind k, const char* m) override {
    lastLevel = l;
    lastKind = k;
    lastConflict = m;
  }

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

// The profile list handed to device frames, through which a device can reach the profile whose
// ProfileID it carries. The entries are borrowed: the list points at objects of the fixture and
// deletes nothing.
class TProfiles : public THostObject<IDeviceProfileList> {
 public:
  QList<IDeviceProfile*> items;
  std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
  // QList::value gives a null pointer for an index outside the list, where at() or operator[]
  // would assert or read past the end.
  IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

// The usual path of a test: showProfile or showDevice creates a frame through the host, place()
// puts it into the dialog, the controls are driven by find(), typed keys or request(), and
// FlushChanges writes into profile.Custom or device. Showing the same profile again without the
// creating flag then proves what was stored. The container, profile, list and device are passed to
// the frames by address, so they live in the fixture and the frame is freed in TearDown, before
// they are destroyed.
struct TarnRFrames : ::testing::Test {
  // The plug-ins are loaded once for the suite. Style and font are set first, so the pictures do
  // not follow the settings of the desktop the tests happen to run on.
  static void SetUpTestSuite() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not depend on the screen's resolution in dots per inch, as a size in
    // points would, so text takes the same room in the pictures on different displays.
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(f);
    // The plug-in's settings file goes to a folder of the suite's own.
    static QTemporaryDir home;
    // Set before the plug-ins are loaded, so no settings path can be worked out from the user's
    // own folder. The directory object is static because its destructor deletes the folder, and it
    // has to outlast this function.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // Both plug-in files are copied into one folder under the names the tests rely on, since the
    // manager is given a folder and not single files. Static again, so the files stay on disk
    // while they are loaded.
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_TARNR_FILE), dir.filePath(QStringLiteral("DP_TarnR.plg")));
    QFile::copy(QStringLiteral(DP_TARNK_FILE), dir.filePath(QStringLiteral("DP_TarnK.plg")));
    TDevicePluginManager::Instance().LoadFromFolder(dir.path());
  }
  // Runs after the last test's TearDown, and so after the last frame is freed. The order matters:
  // the code of the frames, their destructors included, lives in the plug-in files that are
  // unloaded here.
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }

  // Becomes the parent of the frame once place() has run. A QWidget deletes its children, so the
  // frame has to be freed before the dialog goes, which TearDown does.
  QWidget dialog;
  TContainer container;
  THostProfile profile;
  TProfiles list;
  THostDevice device;
  // The frame now shown, profile or device, or null before the first one. The host's show
  // functions fill it in, and a call that passes an existing frame shows the new data in that same
  // frame.
  QObject* frame = nullptr;
  void SetUp() override {
    auto* l = new QVBoxLayout(&dialog);
    // Without margins the frame fills the dialog to its edges, so a picture of the dialog holds
    // nothing but the frame.
    l->setContentsMargins(0, 0, 0, 0);
    profile.ProfileID = 7;
    profile.Name = DPNameString("Front desk");
    list.items = {&profile};
    // The same number as the profile's. This is the link by which a device frame finds its model
    // settings in the list.
    device.ProfileID = 7;
  }
  // Frees the frame while the dialog, the container and the profile still exist, whether the test
  // passed or left early through an ASSERT.
  void TearDown() override { PluginFrame_Free(frame); }
  // Frees the old frame first, so a call builds a new one and reads profile.Custom afresh.
  // Pointers to controls found on the earlier frame are dangling afterwards, and the tests look
  // them up again. With no flags the profile opens as a stored one; pffCreating opens it as new.
  bool showProfile(const char* type, TPluginFrameFlags flags = 0) {
    PluginFrame_Free(frame);
    profile.DeviceType = DPNameString(type);
    return PluginFrame_SmartShowProfile(QString::fromLatin1(type), &container, &profile, frame, flags);
  }
  // A device of a new profile of the model (addresses by DHCP).
  bool showDevice(const char* type, TPluginFrameFlags flags = 0) {
    // Settings of the model shown before must not leak into the new profile, so the text is
    // emptied first. A test that needs its own profile behind the device has to call the host's
    // show function directly, as this helper replaces the profile.
    profile.Custom.clear();
    if (!showProfile(type, GetPFF(true, pffCreating))) return false;
    // The DHCP box has one name on the TarnR frames and another on the TarnK one. The lookup uses
    // findChild and not find(), because the absence of one of the two is normal and must not count
    // as a failure.
    for (const char* dhcp : {"chbEnableDHCP", "chbTarnKEnableDHCP"})
      if (auto* box = frame->findChild<QCheckBox*>(QLatin1String(dhcp))) box->setChecked(true);
    // The device frame reads the profile's stored text, so the profile must be written out first.
    // If the flush is refused the helper returns false and leaves the profile frame in place for
    // TearDown to free.
    if (!PluginFrameIntf(frame)->FlushChanges(false)) return false;
    PluginFrame_Free(frame);
    // The caller's flags apply to the device frame alone; the profile above was opened as a new
    // one in either case.
    return PluginFrame_SmartShowDevice(QString::fromLatin1(type), &container, &device, frame, flags, &list);
  }
  // Adding the frame to the layout makes the dialog its parent. Tests that depend on focus, real
  // clicks or pictures need this step; plain reading and setting of controls and wrapper requests
  // work without it.
  void place(int w = 720, int h = 700) {
    dialog.layout()->addWidget(qobject_cast<QWidget*>(frame));
    qobject_cast<QWidget*>(frame)->show();
    dialog.resize(w, h);
    dialog.show();
  }
  // Looks a control up by object name and type in the whole frame. A missing name is reported with
  // its text and null is returned, but the test runs on, and callers use the result directly, so
  // the name has to exist in the model being shown.
  template <class T>
  T* find(const char* name) {
    T* c = frame->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The texts of a combo in list order, so a test can compare a whole list or look for one entry.
  QStringList items(const char* combo) {
    QStringList r;
    auto* c = find<QComboBox>(combo);
    for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
  }
  // Shown on its tab page (the page itself may be behind another).
  bool rowShown(QWidget* w) {
    // A QTabWidget keeps its pages in a QStackedWidget, so the climb stops at the widget whose
    // parent is that stack, the tab page. Visibility is asked relative to that page, because a
    // page behind another is itself hidden. For a widget on no tab the climb ends at the top
    // window.
    QWidget* page = w;
    while (page->parentWidget() && !qobject_cast<QStackedWidget*>(page->parentWidget())) page = page->parentWidget();
    return w->isVisibleTo(page);
  }
  // A new TarnR Maple profile with the firewall on and one LAN-to-WAN filter: the filter grid.
  VelmGrid::TVedavoGrid* mapleFilterGrid() {
    // The order counts: the firewall switch brings up the gateway tabs, the "Firewall" command
    // goes to the filter tab, and the add command gives the grid its first row. The tests using
    // this helper therefore start with one unnamed filter.
    EXPECT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
    place();
    find<QCheckBox>("chbEnableFW_NAT_VPN")->setChecked(true);
    EXPECT_EQ(request(utc_command, "Firewall"), 0);
    EXPECT_EQ(request(utc_command, "AddLANtoWAN"), 0);
    // The lookup goes through the enclosing filter frame because the LAN and WAN filter frames
    // each hold a grid called pvgFilterList, and a search from the top could return the other one.
    return frame->findChild<QWidget*>(QStringLiteral("frameLANFilters"))
        ->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgFilterList"));
  }
  // The main tab widget of the TarnR family and of the models built like it. The plain TarnK
  // profile frame has another one, pcSettings, reached through tabs_of().
  QTabWidget* tabs() { return find<QTabWidget>("pcTarnRand5"); }
  QTabWidget* tabs_of(const char* name) { return find<QTabWidget>(name); }
  // Asks for the visibility of the tab itself. The page widget would not do, since it is also
  // hidden whenever another tab is in front.
  bool tabShown(const char* page) {
    QTabWidget* t = tabs();
    return t->isTabVisible(t->indexOf(find<QWidget>(page)));
  }
  // An unforced flush, which returns false while the frame has an input error; the failure then
  // prints the last conflict as the likely cause. The text is returned in either case, and after a
  // refusal it is the previously stored one.
  QByteArray flush() {
    EXPECT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
    return profile.Custom;
  }
  // On a stored profile shown afresh (nothing modified yet): the combo's change handler runs for
  // the stored value (the combo showed another item without telling the frame, then the user
  // picks the stored one with the keyboard) and marks nothing; the next item does mark.
  testing::AssertionResult choosingTheStoredValueAgainMarksNothing(QComboBox* combo) {
    const int stored = combo->currentIndex();
    if (stored < 0 || combo->count() < 2) return testing::AssertionFailure() << "no second item";
    // Picks a neighbour, so that one key press leads back to the stored entry. With entry 0 stored
    // the combo is moved to 1 and Up returns; with entry 3 stored it is moved to 2 and Down
    // returns.
    const int other = stored == 0 ? 1 : stored - 1;
    {
      // Blocking the signals hides this move from the frame, which still believes the stored value
      // is selected. The block ends with the scope, so the key press that follows is heard.
      const QSignalBlocker quiet(combo);
      combo->setCurrentIndex(other);
    }
    // Proves that the signal was really sent. Without it the check for no new mark would also pass
    // if the key had done nothing.
    QSignalSpy changed(combo, &QComboBox::currentIndexChanged);
    const std::size_t marks = container.modified.size();
    QTest::keyClick(combo, stored == 0 ? Qt::Key_Up : Qt::Key_Down);
    if (combo->currentIndex() != stored) return testing::AssertionFailure() << "the key did not reach the stored item";
    if (changed.count() != 1) return testing::AssertionFailure() << "the handler did not run";
    if (container.modified.size() != marks) return testing::AssertionFailure() << "the stored value again marked a change";
    // The opposite key goes back to the neighbour, a value that differs from the stored one.
    // Exactly one more mark is expected and it must be true. The combo is left on that neighbour,
    // so the frame counts as modified after this helper.
    QTest::keyClick(combo, stored == 0 ? Qt::Key_Down : Qt::Key_Up);
    if (container.modified.size() != marks + 1 || !container.modified.back())
      return testing::AssertionFailure() << "another value marked no change";
    return testing::AssertionSuccess();
  }
  // Runs a UI-test request against the frame's registered wrapper.
  int request(int kind, const char* name, const char* p2 = "", const char* p3 = "") {
    // A new wrapper is made and destroyed for each request. Whatever a table find leaves for the
    // table set after it must therefore outlive this wrapper object.
    std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    EXPECT_NE(w, nullptr);
    // The value -2 lies outside the answers the tests expect: 1 and 0 for sets and table requests,
    // 0 and -1 for commands. A missing wrapper cannot be taken for one of them.
    if (!w) return -2;
    TUTCRequest r;
    r.name = name;
    r.p2 = p2;
    r.p3 = p3;
    w->SetParams(&r);
    // A kind other than the three named here goes to the table set.
    switch (kind) {
      case utc_command: return w->UTCCommand();
      case utc_set: return w->UTCSet();
      case utc_table_find: return w->UTCTableFind();
      default: return w->UTCTableSet();
    }
  }
};

// Types the text into the control key by key, as the administrator would.
void typeText(QWidget* w, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A character beyond the basic plane comes as one key with both halves.
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
    // The event carries the text with key code 0, so a control's filter judges the character
    // itself. It is sent directly to the control, which therefore needs no focus. U+1F600, for
    // example, is two QChars and goes out as one event; split in two, each half would be an
    // invalid character of its own.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, pair ? 2 : 1));
    QApplication::sendEvent(w, &press);
    if (pair) ++i;
  }
}

// The conversion gives both sides one pixel format without an alpha channel, whatever format the
// grab has on the platform, so that colours are compared and not formats.
void compare(QWidget* w, const QString& name) {
  screenpicture::Settle(200);
  screenpicture::Compare(w->grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         name);
}

// ---- the profile frame follows the model ----

struct ModelCase {
  // One row of the table below: the model's name, then what its frame must show. Apart from the
  // name the fields are bools, so two values in the wrong order would still compile; a new field
  // has to be added at the same place in each row.
  const char* type;
  bool numberFormat, language, dateAndTime, acceptURL, startupTone, encryption, stun, rejectIM, vlanTab;
  bool autoAnswer, rejectInCradle;
};

TEST_F(TarnRFrames, ProfileFrameFollowsTheModel) {
  // The last two columns are not about rows of the form but about entries in combo lists: "Auto
  // Answer" among the ways to answer an internal call, and "Reject if in cradle" among the actions
  // for an instant message.
  const ModelCase cases[] = {
      {"TarnR Beech", true, true, true, true, false, true, true, true, true, true, false},
      {"TarnR Cedar", true, true, true, true, false, true, true, true, true, true, false},
      {"TarnK Ash", false, false, false, false, true, false, false, false, true, false, false},
      {"TarnK Pine", false, false, false, false, true, false, false, false, true, false, false},
      {"TarnK Fir", false, true, true, false, true, true, true, false, true, true, false},
      {"TarnK Yew", false, true, true, false, true, true, true, false, true, true, false},
      {"Wisp Willow", false, true, true, false, true, true, true, true, false, true, true},
  };
  for (const ModelCase& c : cases) {
    // Names the model in a failure message, as the expectations below are the same lines for each
    // of them.
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(showProfile(c.type, GetPFF(true, pffCreating)));
    place();
    // The controls checked here sit on different tabs, so each is asked about its own page instead
    // of whether it can be seen at this moment.
    EXPECT_EQ(rowShown(find<QComboBox>("cbNumberFormat")), c.numberFormat);
    EXPECT_EQ(rowShown(find<QComboBox>("cbLanguage")), c.language);
    EXPECT_EQ(rowShown(find<QComboBox>("cbDateAndTime")), c.dateAndTime);
    EXPECT_EQ(rowShown(find<QCheckBox>("chbAcceptURL")), c.acceptURL);
    EXPECT_EQ(rowShown(find<QWidget>("pnAudio_StartupTones")), c.startupTone);
    EXPECT_EQ(rowShown(find<QWidget>("pnAudio_Encryptions")), c.encryption);
    EXPECT_EQ(rowShown(find<QWidget>("pnlSTUN")), c.stun);
    EXPECT_EQ(rowShown(find<QWidget>("pnTarnRBeechRejectIM")), c.rejectIM);
    EXPECT_EQ(tabShown("tsVLAN"), c.vlanTab);
    EXPECT_EQ(items("cbInternalCallAnswer").contains(QStringLiteral("Auto Answer")), c.autoAnswer);
    EXPECT_EQ(items("cbIncomingIMAction").contains(QStringLiteral("Reject if in cradle")), c.rejectInCradle);
  }
}

TEST_F(TarnRFrames, WispWillowAddsItsOwnSettings) {
  ASSERT_TRUE(showProfile("Wisp Willow", GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(items("cbWispWillow_RightSoftBtn"), (QStringList{"Presence", "Phone Book", "Page"}));
  EXPECT_EQ(items("cbWispWillow_InstantMsgTone"), (QStringList{"Off", "Click", "Beep", "Vibe"}));
  // "Click" is the second entry, so the new profile's default is a deliberate choice and not
  // merely the first item of the list.
  EXPECT_EQ(find<QComboBox>("cbWispWillow_InstantMsgTone")->currentText(), QStringLiteral("Click"));
  // The ring mode is stored by its position: index 2 comes out as "VibeMode = 2" in the model's
  // own section of the text.
  find<QComboBox>("cbWispWillow_RingVibeMode")->setCurrentIndex(2);
  find<QCheckBox>("chbWispWillow_PowerSaveMode")->setChecked(true);
  const QByteArray custom = flush();
  EXPECT_TRUE(custom.contains("WISPWILLOW")) << custom.constData();
  EXPECT_TRUE(custom.contains("VibeMode = 2")) << custom.constData();
  EXPECT_TRUE(custom.contains("PowerSaveMode = true")) << custom.constData();
  ASSERT_TRUE(showProfile("Wisp Willow"));
  EXPECT_EQ(find<QComboBox>("cbWispWillow_InstantMsgTone")->currentText(), QStringLiteral("Click"));
  // "Click" has index 1 here, so the helper moves silently to "Off", returns with Down and then
  // leaves with Up.
  EXPECT_TRUE(choosingTheStoredValueAgainMarksNothing(find<QComboBox>("cbWispWillow_InstantMsgTone")));
}

// ---- editing and writing back ----

TEST_F(TarnRFrames, EditsReachTheProfileAndComeBack) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  find<QLineEdit>("edGreeting")->setText(QStringLiteral("Hello desk"));
  // The source has to leave its first entry before an address is entered, because on that entry
  // the edit is disabled and shows the system's own address.
  find<QComboBox>("cbProxySource")->setCurrentIndex(1);
  find<QLineEdit>("edProxy")->setText(QStringLiteral("sip.example.net"));
  find<VelmGrid::TVelmSpinEdit>("velmseProxyPort")->SetValue(5070);
  find<QComboBox>("cbNumberFormat")->setCurrentIndex(2);
  const QByteArray custom = flush();
  EXPECT_TRUE(custom.contains("Hello desk"));
  EXPECT_TRUE(custom.contains("sip.example.net"));

  // Opened without the creating flag, the new frame can take these values from nowhere but the
  // text just flushed.
  ASSERT_TRUE(showProfile("TarnR Beech"));
  EXPECT_EQ(find<QLineEdit>("edGreeting")->text(), QStringLiteral("Hello desk"));
  EXPECT_EQ(find<QComboBox>("cbProxySource")->currentIndex(), 1);
  EXPECT_TRUE(find<QLineEdit>("edProxy")->isEnabled());
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseProxyPort")->GetValue(), 5070);
  // The format was chosen by its index and is checked by its text, so a shift of the list between
  // writing and reading would show up.
  EXPECT_EQ(find<QComboBox>("cbNumberFormat")->currentText(), QStringLiteral(", decimal . 1000"));
}

TEST_F(TarnRFrames, ProxySourceShowsTheSystemAddressAndExpiries) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  auto* source = find<QComboBox>("cbProxySource");
  source->setCurrentIndex(1);
  find<QLineEdit>("edProxy")->setText(QStringLiteral("10.1.1.1"));
  source->setCurrentIndex(0);  // the system's own address
  EXPECT_EQ(find<QLineEdit>("edProxy")->text(), QStringLiteral("10.0.0.5"));
  EXPECT_FALSE(find<QLineEdit>("edProxy")->isEnabled());
  // Under the system's proxy the expiry is a plain text field standing in place of the combo, so
  // exactly one of the two is expected on the page.
  EXPECT_TRUE(rowShown(find<QLineEdit>("edFakeRegExpires")));
  EXPECT_FALSE(rowShown(find<QComboBox>("cbRegExpires")));
  source->setCurrentIndex(1);
  EXPECT_EQ(find<QLineEdit>("edProxy")->text(), QStringLiteral("10.1.1.1"));
  // The third source reuses the address edit for a domain: its label changes and the port
  // disappears.
  source->setCurrentIndex(2);
  EXPECT_EQ(find<QLabel>("stProxy")->text(), QStringLiteral("Domain"));
  EXPECT_FALSE(rowShown(find<QWidget>("velmseProxyPort")));
}

TEST_F(TarnRFrames, TimeFormatReplacesTheDateList) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  auto* time = find<QComboBox>("cbTimeFormat");
  auto* date = find<QComboBox>("cbDateFormat");
  // The list as the new profile opens with it, kept to compare with after the time formats have
  // been run through.
  const QStringList before = items("cbDateFormat");
  for (int i = 0; i < time->count(); ++i) {
    time->setCurrentIndex(i);
    // Changing the time format refills the date list, and a refilled combo may be left with no
    // current entry (-1). The frame has to select one for each format.
    EXPECT_GE(date->currentIndex(), 0) << time->itemText(i).toStdString();
  }
  // Returning to the first format must give the opening list again, entry for entry, so refilling
  // may neither drop entries nor pile them up.
  time->setCurrentIndex(0);
  EXPECT_EQ(items("cbDateFormat"), before);
}

TEST_F(TarnRFrames, DefaultProfileOpensReadOnly) {
  // A default profile opens read-only although the container still grants the right to modify. The
  // other way into the read-only state, message 17, is left at 1 here.
  profile.IsDefault = true;
  ASSERT_TRUE(showProfile("TarnK Yew"));
  place();
  EXPECT_FALSE(find<QComboBox>("cbKeyClick")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("chbDisableDND")->isEnabled());
  EXPECT_TRUE(find<QLineEdit>("edGreeting")->isReadOnly());
  // Neither the spin arrows nor the arrow keys change a value; no grid opens an editor.
  const auto spins = frame->findChildren<VelmGrid::TVelmSpinEdit*>();
  ASSERT_FALSE(spins.isEmpty());
  // Both ways of stepping are tried on each spin edit because they arrive through different
  // widgets: the arrow button takes the mouse, the inner edit takes the key.
  for (VelmGrid::TVelmSpinEdit* spin : spins) {
    const int before = spin->GetValue();
    QTest::mouseClick(spin->UpDown()->UpButton(), Qt::LeftButton);
    QTest::keyClick(spin->Edit(), Qt::Key_Up);
    EXPECT_EQ(spin->GetValue(), before) << spin->objectName().toStdString();
  }
  for (VelmGrid::TVedavoGrid* grid : frame->findChildren<VelmGrid::TVedavoGrid*>())
    EXPECT_FALSE(grid->OptionOn(VelmGrid::pvgEditing)) << grid->objectName().toStdString();
}

TEST_F(TarnRFrames, ActiveTabPathGoesAndComesBack) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  tabs()->setCurrentWidget(find<QWidget>("tsSIP"));
  // The path holds the object names of the tab widget and of the page, followed by a third part,
  // joined by dots. A host can keep it as plain text and give it to another frame later.
  const QString path = DPF_GetActiveTab(frame);
  EXPECT_EQ(path, QStringLiteral("pcTarnRand5.tsSIP.SIP"));
  // Moves away first, so that the restored page is the work of DPF_SetActiveTab.
  tabs()->setCurrentIndex(0);
  DPF_SetActiveTab(frame, path);
  EXPECT_EQ(tabs()->currentWidget()->objectName(), QStringLiteral("tsSIP"));
  ASSERT_TRUE(showProfile("Wisp Willow", GetPFF(true, pffCreating)));  // no VLAN page here
  // Starts from the third tab for the same reason: a path whose page is not there must lead to the
  // first tab, which could not be told from doing nothing if the first were already current.
  tabs()->setCurrentIndex(2);
  DPF_SetActiveTab(frame, QStringLiteral("pcTarnRand5.tsVLAN.VLAN"));
  EXPECT_EQ(tabs()->currentIndex(), 0);
}


TEST_F(TarnRFrames, StoredValuesOutsideTheListsAndProvisioningSource) {
  // A country the list lacks selects the last entry.
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  find<QCheckBox>("chbEnableDHCP")->setChecked(true);
  flush();
  ASSERT_TRUE(profile.Custom.contains("Country = USA,")) << profile.Custom.constData();
  // The stored text is changed by hand, since no choice in the combo could produce a country that
  // is not in its list.
  profile.Custom.replace("Country = USA,", "Country = Atlantis,");
  ASSERT_TRUE(showProfile("TarnR Beech"));
  auto* country = find<QComboBox>("cbTarnRBeechCountry");
  EXPECT_EQ(country->currentIndex(), country->count() - 1);

  // The newer models' provisioning source: static addressing moves DHCP to Fixed.
  ASSERT_TRUE(showProfile("TarnR Hazel", GetPFF(true, pffCreating)));
  place();
  find<QCheckBox>("chbEnableDHCP")->setChecked(true);
  EXPECT_EQ(request(utc_set, "AddressDHCP", ""), 1);
  EXPECT_FALSE(find<QLineEdit>("edAddrFixed")->isEnabled());
  // Without DHCP there is nothing to take the provisioning address from, so the choice moves to
  // Fixed, its edit opens and the DHCP choice is disabled. The same request that answered 1 above
  // then answers 0.
  find<QCheckBox>("chbEnableDHCP")->setChecked(false);
  EXPECT_TRUE(find<QRadioButton>("rbAddrFixed")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("rbAddrDHCP")->isEnabled());
  EXPECT_TRUE(find<QLineEdit>("edAddrFixed")->isEnabled());
  EXPECT_EQ(request(utc_set, "AddressDHCP", ""), 0);  // disabled now
  // The spin edit cuts 70000 down to 65535. The request compares what it reads back with what was
  // asked, so it answers 0 even though the edit now holds the limit.
  EXPECT_EQ(request(utc_set, "SyslogPort", "70000"), 0);
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseSyslogPort")->GetValue(), 65535);

  // A device of a DHCP profile gets no LAN address to edit.
  ASSERT_TRUE(showDevice("TarnR Hazel", GetPFF(true, pffCreating)));
  EXPECT_FALSE(find<QWidget>("velmipIP")->isEnabled());
}

// ---- VLAN grid ----

TEST_F(TarnRFrames, VlanGridEditsIdsAndMarks) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  tabs()->setCurrentWidget(find<QWidget>("tsVLAN"));
  // The grid is edited with VLANs switched on, so the box comes first.
  find<QCheckBox>("chbEnableVLANTarnR")->setChecked(true);
  // ID stepping skips 0 in both directions; a typed 0 on an unused entry gives 1.
  ASSERT_EQ(request(utc_table_find, "", "ID", "A"), 1);
  // A table set with an empty name acts on the cell the last find left, so the tests pair the two.
  // Column 1 of the grid is the ID, and rows 1, 2 and 3 are the VLANs A, B and C.
  EXPECT_EQ(request(utc_table_set, "", "ID", "-1"), 1);
  ASSERT_EQ(request(utc_table_find, "", "ID", "A"), 1);
  EXPECT_EQ(request(utc_table_set, "", "ID", "0"), 1);
  auto* grid = find<VelmGrid::TSelectionDrawGrid>("slgVLAN");
  EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("1"));
  ASSERT_EQ(request(utc_table_find, "", "ID", "A"), 1);
  // The same typed 0 now meets an entry holding 1 and gives -1, the mark of an unused entry. Where
  // 0 leads thus depends on the side it is approached from.
  EXPECT_EQ(request(utc_table_set, "", "ID", "0"), 1);
  EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("-1"));
  ASSERT_EQ(request(utc_table_find, "", "ID", "B"), 1);
  EXPECT_EQ(request(utc_table_set, "", "ID", "5000"), 1);  // kept within the range
  EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("4095"));
  // Two VLANs with one ID: the uniqueness error at once; back to -1 clears it.
  ASSERT_EQ(request(utc_table_find, "", "ID", "C"), 1);
  // B already holds 4095 from the step above, where 5000 was cut to the upper limit, so C now
  // collides with it and the frame reports the error without waiting for a flush.
  EXPECT_EQ(request(utc_table_set, "", "ID", "4095"), 1);
  EXPECT_EQ(container.lastLevel, clvError) << container.lastConflict.constData();
  ASSERT_EQ(request(utc_table_find, "", "ID", "C"), 1);
  EXPECT_EQ(request(utc_table_set, "", "ID", "-1"), 1);
  EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  // Marks: a list entry for one cell, a key for a selection of rows.
  ASSERT_EQ(request(utc_table_find, "", "P2", "C"), 1);
  EXPECT_EQ(request(utc_table_set, "", "P2", "U"), 1);
  EXPECT_EQ(grid->Cells(3, 3), QStringLiteral("U"));
  // No new find is needed: the cell found for "U" is still the current one. "X" is not in the list
  // of marks and is refused.
  EXPECT_EQ(request(utc_table_set, "", "P2", "X"), 0);
  grid->FocusCell(4, 2, true);
  // FocusCell leaves its own selection behind. It is cleared first, so that the rectangle after
  // it, column 4 from row 2 to row 4, is the whole selection.
  grid->SelectAll(false);
  grid->SelectRect(4, 2, 4, 4, true);
  // Sent with the lower-case text "t", while the cells must show the mark as "T", in each selected
  // row and not just in the focused one.
  QKeyEvent t(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
  QApplication::sendEvent(grid, &t);
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(grid->Cells(4, row), QStringLiteral("T")) << row;
  EXPECT_EQ(request(utc_table_find, "", "Nope", "C"), 0);
  EXPECT_EQ(request(utc_table_find, "", "ID", "Z"), 0);
}

TEST_F(TarnRFrames, VlanColumnsFollowThePorts) {
  ASSERT_TRUE(showProfile("TarnK Ash", GetPFF(true, pffCreating)));
  // The find serves as a probe for the column. It answers 0 for an unknown row as well, but row C
  // exists on these models, as the LAN column shows, so here the answer speaks of the column.
  EXPECT_EQ(request(utc_table_find, "", "P2", "C"), 0);
  EXPECT_EQ(request(utc_table_find, "", "PC", "C"), 0);  // hidden on a light two-line phone
  EXPECT_EQ(request(utc_table_find, "", "LAN", "C"), 1);
  ASSERT_TRUE(showProfile("TarnK Yew", GetPFF(true, pffCreating)));
  EXPECT_EQ(request(utc_table_find, "", "PC", "C"), 1);
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  EXPECT_EQ(request(utc_table_find, "", "P2", "C"), 1);
}

// ---- bad input, per editor ----

TEST_F(TarnRFrames, BadInputIsRefusedOrReported) {
  // Used for both the phone's and the gateway's table. With null in the last field the typed text
  // has to come through unchanged.
  struct Case {
    const char* control;
    const char* text;
    const char* kept;  // what the edit holds afterwards (null: as typed)
  };
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  const Case profileCases[] = {
      {"edPassword", "12ab#", "12#"},  // keypad characters only
      {"edPassword", "12#*", nullptr},
  };
  for (const Case& c : profileCases) {
    auto* e = find<QLineEdit>(c.control);
    // The edit is emptied and then typed into key by key, because a programmatic setText would not
    // pass through the filter for typed keys that is being tested.
    e->clear();
    typeText(e, QString::fromLatin1(c.text));
    EXPECT_EQ(e->text(), QString::fromLatin1(c.kept ? c.kept : c.text)) << c.control << " " << c.text;
  }
  // Addresses: an incomplete text is reported by name and not stored.
  auto* gw = find<VelmGrid::TCustomVelmIPAddress>("velmipGateway");
  // Static addressing is what makes the gateway address count, so DHCP is switched off before the
  // half address is entered.
  find<QCheckBox>("chbEnableDHCP")->setChecked(false);
  gw->Field(0)->setText(QStringLiteral("10"));
  // With one of four parts filled the address is incomplete. Emitting the change makes the frame
  // look at it, and the report must name the setting so the user can find it.
  emit gw->Change();
  EXPECT_TRUE(container.lastConflict.contains("Default Gateway IP address")) << container.lastConflict.constData();

  ASSERT_TRUE(showDevice("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  auto* mac = find<QLineEdit>("edMACAddress");
  mac->setText(QStringLiteral("00-11-22"));
  EXPECT_TRUE(container.lastConflict.contains("Invalid MAC address"))
      << container.lastConflict.constData() << "|" << mac->text().toStdString() << "|" << mac->hasAcceptableInput();
  mac->setText(QStringLiteral("00-11-22-33-44-55"));
  EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  // The ID is derived from the MAC and disabled while the two are linked. It has to be unlinked
  // before IDs can be tried.
  find<QCheckBox>("cbIDLinkedToMAC")->setChecked(false);
  const struct {
    const char* id;
    const char* message;
  } ids[] = {{"", "Device ID is empty"}, {"desk 1", "Device ID"}, {"a@b", "Device ID"}, {"bound", "meta devices"}};
  for (const auto& c : ids) {
    // The four IDs break different rules: an empty one, a blank inside, an "@" inside, and the
    // reserved lower-case word "bound". The last has its own message about meta devices.
    find<QLineEdit>("edUniqueID")->setText(QString::fromLatin1(c.id));
    EXPECT_TRUE(container.lastConflict.contains(c.message)) << c.id << ": " << container.lastConflict.constData();
    EXPECT_EQ(container.lastLevel, clvError);
  }
  // The reserved word is compared with case, so the same letters with a capital are an ordinary ID
  // and the error goes away.
  find<QLineEdit>("edUniqueID")->setText(QStringLiteral("Bound"));
  EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  auto* pass = find<QLineEdit>("edProxyPassword");
  EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
  pass->clear();
  typeText(pass, QStringLiteral("pa ss"));  // a blank is no password character
  EXPECT_EQ(pass->text(), QStringLiteral("pass"));

  // The gateway's key and SPI edits.
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  // The requests follow the dependencies of the form: the firewall switch opens the VPN tab,
  // enabling VPN opens its fields, and manual key management is chosen last because the SPI and
  // key edits below belong to it.
  EXPECT_EQ(request(utc_set, "EnableFirewall", "true"), 1);
  EXPECT_EQ(request(utc_set, "EnableVPN", "true"), 1);
  EXPECT_EQ(request(utc_set, "KeyManagement", "Automatic (IKE)"), 1);
  EXPECT_EQ(request(utc_set, "RemoteLAN", "10.20.0.0"), 1);
  EXPECT_EQ(request(utc_set, "KeyManagement", "Manual"), 1);
  // The filters drop single characters and keep the rest, so "12G4ab" loses just its G. Length
  // limits cut at the end: nine SPI digits become eight, and the 35 digits of the emergency number
  // become 31.
  const Case mapleCases[] = {
      {"edInboundSPI", "12G4ab", "124ab"},          // hexadecimal digits only
      {"edOutboundSPI", "123456789", "12345678"},   // at most eight
      {"edEncryptionKey", "0x12-34 ab", "0x1234ab"},  // digits, letters and the double quote
      {"edAuthenticationKey", "\"key\"", nullptr},
      {"edEmergency1", "12345678901234567890123456789012345", "1234567890123456789012345678901"},
  };
  for (const Case& c : mapleCases) {
    auto* e = find<QLineEdit>(c.control);
    e->clear();
    typeText(e, QString::fromLatin1(c.text));
    EXPECT_EQ(e->text(), QString::fromLatin1(c.kept ? c.kept : c.text)) << c.control << " " << c.text;
  }
  EXPECT_EQ(request(utc_set, "RemoteLANDevider", "40"), 0);  // beyond 32: kept within the range
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseVPN_Remote_NML")->GetValue(), 32);
  EXPECT_EQ(request(utc_set, "KeepAliveTime", "1"), 0);
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseVPN_Keep_Alive_Time")->GetValue(), 5);

  // The TarnK profile's spin edits keep their ranges.
  ASSERT_TRUE(showProfile("TarnK", GetPFF(true, pffCreating)));
  // The value asked for lies one beyond the range where that is possible, as 9 for a limit of 8 or
  // 64 for a limit of 63. The port goes the other way and is raised from 80 to 1025.
  const struct {
    const char* name;
    const char* value;
    int kept;
    const char* control;
  } spins[] = {{"RingTone", "9", 8, "velmseTarnKRingTone"},
               {"VLANtag", "4095", 4094, "velmseTarnKVLANTag"},
               {"PriorityTag", "8", 7, "velmseTarnKPriorityTag"},
               {"ProxyPort", "80", 1025, "velmseTarnKProxyPort"},
               {"RTP", "64", 63, "velmseTarnKRTP_DSCP"}};
  for (const auto& c : spins) {
    // The answer is 0 because the value read back differs from the one requested, while the edit
    // keeps the nearest value it allows.
    EXPECT_EQ(request(utc_set, c.name, c.value), 0) << c.name;
    EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>(c.control)->GetValue(), c.kept) << c.name;
  }
  // On this frame a text that is no number is answered with 0; the TarnR wrapper throws for the
  // same input, as WrappersDriveTheFrames expects.
  EXPECT_EQ(request(utc_set, "RingTone", "x"), 0);
}

// ---- device frame ----

TEST_F(TarnRFrames, DeviceIdFollowsTheMacAddress) {
  ASSERT_TRUE(showDevice("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  auto* linked = find<QCheckBox>("cbIDLinkedToMAC");
  // A new device starts linked: its ID comes from the MAC and cannot be typed.
  EXPECT_TRUE(linked->isChecked());
  EXPECT_FALSE(find<QLineEdit>("edUniqueID")->isEnabled());
  auto* mac = find<QLineEdit>("edMACAddress");
  mac->setText(QStringLiteral("02-4f-1d-0a-bc-de"));
  // The ID is the MAC's twelve digits in capitals without the dashes, whatever case the address
  // was typed in.
  EXPECT_EQ(find<QLineEdit>("edUniqueID")->text(), QStringLiteral("024F1D0ABCDE"));
  // Unlinking opens the edit but leaves the derived ID in it as a starting point; the flush below
  // stores exactly that.
  linked->setChecked(false);
  EXPECT_TRUE(find<QLineEdit>("edUniqueID")->isEnabled());
  EXPECT_EQ(find<QLineEdit>("edUniqueID")->text(), QStringLiteral("024F1D0ABCDE"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("024F1D0ABCDE"));
  EXPECT_EQ(device.Mac.mac[5], 0xde);

  // An existing device whose id is not its MAC opens unlinked.
  device.UniqueID = DPNameString("2001");
  ASSERT_TRUE(showDevice("TarnR Beech"));
  EXPECT_FALSE(find<QCheckBox>("cbIDLinkedToMAC")->isChecked());
}

// The device's greeting edit holds at most 255 bytes of UTF-8: typing past them adds nothing, so
// what the edit shows is what the device keeps.
TEST_F(TarnRFrames, DeviceGreetingHoldsAtMost255BytesOfUtf8) {
  ASSERT_TRUE(showDevice("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  find<QLineEdit>("edMACAddress")->setText(QStringLiteral("00-11-22-33-44-55"));
  auto* greeting = find<QLineEdit>("edGreeting");
  greeting->setFocus();
  // 130 characters would take 260 bytes. 127 of them take 254 and the next would need bytes 255
  // and 256, so it is refused whole and not cut in half.
  typeText(greeting, QString(130, QChar(0xE9)));  // two bytes each
  EXPECT_EQ(greeting->text(), QString(127, QChar(0xE9)));
  // One byte is still free after 254, so the one-byte "a" fits and brings the text to exactly 255.
  // The "b" finds no room.
  typeText(greeting, QStringLiteral("ab"));
  const QString shown = QString(127, QChar(0xE9)) + QLatin1Char('a');
  EXPECT_EQ(greeting->text(), shown);
  EXPECT_EQ(greeting->text().toUtf8().size(), 255);
  PluginFrameIntf(frame)->FlushChanges(true);
  EXPECT_EQ(device.Greeting, shown);
}

TEST_F(TarnRFrames, RangeModeAndLightModels) {
  // Message 1 supplies the number a range starts with. The frame hands the same 40 back through
  // DPF_GetRangeStartNumber below.
  container.numbers[1] = 40;  // first free number of the prefix
  // In range mode the ID edit holds the common prefix of several devices. What belongs to one
  // device alone, the link to its MAC and its IP address, is hidden, and the start number takes
  // its place.
  ASSERT_TRUE(showDevice("TarnR Beech", GetPFF(true, pffCreating) | GetPFF(true, pffRange)));
  place();
  EXPECT_EQ(find<QLabel>("stUniqueID")->text(), QStringLiteral("&Device Prefix"));
  EXPECT_FALSE(find<QWidget>("cbIDLinkedToMAC")->isVisibleTo(&dialog));
  EXPECT_FALSE(find<QWidget>("velmipIP")->isVisibleTo(&dialog));
  EXPECT_TRUE(find<QWidget>("velmseStartNumber")->isVisibleTo(&dialog));
  // The MAC link is hidden and the edit takes the prefix directly; a plain word must pass without
  // an error.
  find<QLineEdit>("edUniqueID")->setText(QStringLiteral("home"));
  EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  EXPECT_EQ(DPF_GetRangeStartNumber(frame), 40);

  ASSERT_TRUE(showDevice("TarnK Elm", GetPFF(true, pffCreating)));
  place();
  EXPECT_FALSE(find<QWidget>("edGreeting")->isVisibleTo(&dialog));
  ASSERT_TRUE(showDevice("TarnK Fir", GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(DPNameText(profile.DeviceType), QByteArray("TarnK Fir"));
  // The greeting is asked about relative to the frame and then to the dialog. If the second fails
  // and the first does not, it is the frame that is hidden and not the control.
  EXPECT_TRUE(find<QWidget>("edGreeting")->isVisibleTo(qobject_cast<QWidget*>(frame)));
  EXPECT_TRUE(qobject_cast<QWidget*>(frame)->isVisibleTo(&dialog));
  EXPECT_TRUE(find<QWidget>("edGreeting")->isVisibleTo(&dialog));
}



// Every model's frames open through the host, write a new profile back, and have their own
// wrapper registered.
TEST_F(TarnRFrames, EveryModelHasItsFramesAndWrappers) {
  // The model name with the class expected for its profile frame and its device frame. Classes are
  // compared by name through the meta object, because their types belong to the plug-ins and the
  // test does not include their headers.
  const char* const models[][3] = {
      {"TarnK Ash", "TTarnKAshProfileFrame", "TTarnKAshDeviceFrame"},
      {"TarnK Elm", "TTarnKElmProfileFrame", "TTarnKElmDeviceFrame"},
      {"TarnK Pine", "TTarnKPineProfileFrame", "TTarnKPineDeviceFrame"},
      {"TarnK Fir", "TTarnKFirProfileFrame", "TTarnKFirDeviceFrame"},
      {"TarnK Yew", "TTarnKYewProfileFrame", "TTarnKYewDeviceFrame"},
      {"TarnR Beech", "TTarnRBeechProfileFrame", "TTarnRBeechDeviceFrame"},
      {"TarnR Maple", "TTarnRMapleProfileFrame", "TTarnRMapleDeviceFrame"},
      {"Wisp Willow", "TWispWillowProfileFrame", "TWispWillowDeviceFrame"},
      {"TarnR Cedar", "TTarnRCedarProfileFrame", "TTarnRCedarDeviceFrame"},
      {"TarnR Hazel", "TTarnRHazelProfileFrame", "TTarnRHazelDeviceFrame"},
      {"TarnR Larch", "TTarnRLarchProfileFrame", "TTarnRLarchDeviceFrame"},
      {"TarnR Rowan", "TTarnRRowanProfileFrame", "TTarnRRowanDeviceFrame"},
      {"TarnK", "TTarnKProfileFrame", "TTarnKDeviceFrame"},
  };
  for (const auto& m : models) {
    SCOPED_TRACE(m[0]);
    // Creating the device frame first writes a complete profile of the model. The profile frame
    // opened further down therefore starts from that stored text and not from an empty one.
    ASSERT_TRUE(showDevice(m[0], GetPFF(true, pffCreating)));  // makes and stores a new profile first
    EXPECT_STREQ(frame->metaObject()->className(), m[2]);
    // The wrapper belongs to the caller, so it is held in a unique_ptr. This must succeed for both
    // kinds of frame, as the wrappers are registered separately from the frames themselves.
    std::unique_ptr<TUTCGenericWrapper> device(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    EXPECT_NE(device, nullptr);
    EXPECT_FALSE(profile.Custom.isEmpty());
    ASSERT_TRUE(showProfile(m[0]));
    EXPECT_STREQ(frame->metaObject()->className(), m[1]);
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    EXPECT_NE(wrapper, nullptr);
  }
}

// ---- the Maple gateway ----

TEST_F(TarnRFrames, MapleMasterSwitchTradesTheVlanTabForTheGatewayTabs) {
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  // The VLAN tab is put in front before it is taken away. The frame then has to choose another
  // current tab, and it must be the general one, not whichever neighbour the tab widget would
  // pick.
  tabs()->setCurrentWidget(find<QWidget>("tsVLAN"));
  EXPECT_FALSE(tabShown("tsRouting"));
  find<QCheckBox>("chbEnableFW_NAT_VPN")->setChecked(true);
  EXPECT_EQ(tabs()->currentWidget()->objectName(), QStringLiteral("tsGeneral"));
  EXPECT_FALSE(tabShown("tsVLAN"));
  for (const char* page : {"tsRouting", "tsDHCP", "tsFirewall", "tsVPN"}) EXPECT_TRUE(tabShown(page)) << page;
  // The two address blocks take turns with the switch: the plain LAN block gives way to the WAN
  // one.
  EXPECT_FALSE(rowShown(find<QWidget>("velmdTarnR_LAN")));
  EXPECT_TRUE(rowShown(find<QWidget>("velmdWAN")));
  // DHCP addressing disables the WAN mask and gateway.
  find<QComboBox>("cbConnType")->setCurrentIndex(1);
  EXPECT_FALSE(find<QWidget>("pnlWANMaskGW")->isEnabled());
  find<QComboBox>("cbConnType")->setCurrentIndex(0);
  EXPECT_TRUE(find<QWidget>("pnlWANMaskGW")->isEnabled());
  // The switch must undo its own work, so the VLAN tab returns and the gateway tabs go away again.
  find<QCheckBox>("chbEnableFW_NAT_VPN")->setChecked(false);
  EXPECT_TRUE(tabShown("tsVLAN"));
  EXPECT_FALSE(tabShown("tsVPN"));
}

TEST_F(TarnRFrames, MapleAnalogLineLeaseAndKeyRules) {
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  auto* analog = find<QCheckBox>("chbEnableAnalog");
  auto* hook = find<QComboBox>("cbHookControl");
  analog->setChecked(true);
  // Leaves the combo without a current entry. Switching the analog line off and on must then fill
  // in "Analog is default" and not come back blank.
  hook->setCurrentIndex(-1);
  analog->setChecked(false);
  EXPECT_FALSE(hook->isEnabled());
  analog->setChecked(true);
  EXPECT_EQ(hook->currentText(), QStringLiteral("Analog is default"));
  EXPECT_TRUE(hook->isEnabled());
  find<QCheckBox>("chbEnableFW_NAT_VPN")->setChecked(true);
  EXPECT_EQ(request(utc_set, "LeaseDays", "1"), 1);
  EXPECT_EQ(request(utc_set, "LeaseHours", "2"), 1);
  EXPECT_EQ(request(utc_set, "LeaseMinutes", "4"), 1);
  EXPECT_EQ(request(utc_set, "Encryption", "DES"), 1);
  // "0x" and 16 hexadecimal digits make 18 characters, the 64 bits of a DES key. By the same count
  // Blowfish's 114 are 2 + 112 digits or 448 bits, and the 42 of HMAC_SHA1 are 2 + 40 digits or
  // 160 bits.
  EXPECT_EQ(find<QLineEdit>("edEncryptionKey")->maxLength(), 18);
  EXPECT_EQ(request(utc_set, "Encryption", "Blowfish"), 1);
  EXPECT_EQ(find<QLineEdit>("edEncryptionKey")->maxLength(), 114);
  EXPECT_EQ(request(utc_set, "Authentication", "HMAC_SHA1"), 1);
  EXPECT_EQ(find<QLineEdit>("edAuthenticationKey")->maxLength(), 42);
  EXPECT_EQ(find<QLineEdit>("edEncryptionKey")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(request(utc_set, "HookControl", "Gateway"), 1);
  EXPECT_TRUE(find<QLineEdit>("edGW_Ext")->isEnabled());
  // The extension edit is open for an arbitrary extension and closed for the last assigned one.
  EXPECT_EQ(request(utc_set, "LastAssign", ""), 1);
  EXPECT_FALSE(find<QLineEdit>("edGW_Ext")->isEnabled());
  // Request names are matched exactly as the wrapper spells them: "Arbitary" is the known name,
  // and the spelling tried after it answers 0.
  EXPECT_EQ(request(utc_set, "Arbitary", ""), 1);
  EXPECT_TRUE(find<QLineEdit>("edGW_Ext")->isEnabled());
  EXPECT_EQ(request(utc_set, "Arbitrary", ""), 0);
  // Two request names lead to the same combo, so the second set replaces the value of the first,
  // and LAN is what gets stored.
  EXPECT_EQ(request(utc_set, "SIPaddress", "WAN"), 1);
  EXPECT_EQ(find<QComboBox>("cbSIPBinding")->currentText(), QStringLiteral("WAN"));
  EXPECT_EQ(request(utc_set, "SourceIPforSIP", "LAN"), 1);
  EXPECT_EQ(find<QComboBox>("cbSIPBinding")->currentText(), QStringLiteral("LAN"));
  flush();
  ASSERT_TRUE(showProfile("TarnR Maple"));
  EXPECT_EQ(find<QComboBox>("cbSIPBinding")->currentText(), QStringLiteral("LAN"));
  EXPECT_TRUE(choosingTheStoredValueAgainMarksNothing(find<QComboBox>("cbSIPBinding")));
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseLeaseDays")->GetValue(), 1);
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseLeaseHours")->GetValue(), 2);
  EXPECT_EQ(find<VelmGrid::TVelmSpinEdit>("velmseLeaseMin")->GetValue(), 4);
}

TEST_F(TarnRFrames, MapleFilterProtocolEditorTable) {
  auto* grid = mapleFilterGrid();
  ASSERT_EQ(grid->DataRowCount(), 1);
  // The order of the cases matters, as each value is typed over the previous one: "abc" is no
  // number and leaves the 47 before it in place. 300 is cut to 255, and a negative number becomes
  // "Any".
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"17 - UDP", "17 - UDP"}, {"300", "255"}, {"-5", "Any"}, {"47", "47"}, {"abc", "47"}, {"6 - TCP", "6 - TCP"}};
  for (const auto& c : cases) {
    EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", c.typed), 1);
    // Column 2 is the protocol and row 0 is the first data row. A number with a known name is
    // shown with it, other numbers stand alone.
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 2, 0), QString::fromLatin1(c.shown)) << c.typed;
  }
  // The editor lists "Any", the two protocols with ports, then ICMP: from "Any" the Down key
  // picks TCP, and the last item is ICMP.
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", "Any"), 1);
  grid_input::Click(grid, 2, grid->GetRowData(0));
  grid_input::Key(grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  // Opening the editor moves the focus into it, which is how the test gets hold of the combo
  // without knowing how the grid creates it.
  auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Down);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 2, 0), QStringLiteral("6 - TCP"));
  EXPECT_EQ(editor->itemText(editor->count() - 1), QStringLiteral("1 - ICMP"));
  // A protocol without ports: the port range cannot be edited (and is drawn unseen).
  auto portEditType = [grid] {
    VelmGrid::TEditType t = VelmGrid::TEditType::etDefaultEdit;
    grid->Mediator()->SetCellEditType(grid, 4, grid->GetRowData(0), t);
    return t;
  };
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", "1 - ICMP"), 1);
  EXPECT_EQ(portEditType(), VelmGrid::TEditType::etNone);
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", "17 - UDP"), 1);
  EXPECT_EQ(portEditType(), VelmGrid::TEditType::etDefaultEdit);
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Filter Name", "web"), 1);
  EXPECT_EQ(request(utc_table_find, "LANtoWANGrid", "Filter Name", "web"), 1);
  EXPECT_EQ(request(utc_table_find, "LANtoWANGrid", "Filter Name", "mail"), 0);
  EXPECT_EQ(request(utc_table_find, "LANtoWANGrid", "No Column", "web"), 0);
  // An unknown value, an unknown column and an unknown grid are all answered with 0.
  EXPECT_EQ(request(utc_table_find, "NoGrid", "Filter Name", "web"), 0);
  // 64 rows: no more can be added.
  for (int i = 1; i < 64; ++i) request(utc_command, "AddLANtoWAN");
  EXPECT_EQ(grid->DataRowCount(), 64);
  request(utc_command, "AddLANtoWAN");
  EXPECT_EQ(grid->DataRowCount(), 64);
  // Deleting still works on a full grid, and the request answers 0 for done as the other commands
  // do.
  EXPECT_EQ(request(utc_command, "DeleteLANtoWAN"), 0);
  EXPECT_EQ(grid->DataRowCount(), 63);
}

// Choosing only another failover system is a change of its own: it is reported and written.
TEST_F(TarnRFrames, FailoverNodeAloneIsAChange) {
  // The number beside each name is the node's value, which the frame uses when it asks the
  // container for the address of a node.
  TDPStringList nodes;
  nodes.Add(QStringLiteral("Default (None)"), 0);
  nodes.Add(QStringLiteral("None"), 1);
  nodes.Add(QStringLiteral("Branch"), 2);
  container.numbers[24] = 1;
  // The list crosses to the plug-in as its address, carried in the integer answer of message 20.
  // The object itself remains the test's.
  container.numbers[20] = reinterpret_cast<std::uintptr_t>(&nodes);
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  // The profile is stored and shown afresh so that it starts out unmodified. On a profile being
  // created, a change could not be told from the state of being new.
  flush();
  ASSERT_TRUE(showProfile("TarnR Beech"));
  place();
  auto* node = find<QComboBox>("cbFailoverNode");
  ASSERT_TRUE(node->isVisibleTo(&dialog));
  // Opening a frame may itself report a modified state, so the history is emptied and what follows
  // belongs to the key presses.
  container.modified.clear();
  node->setFocus();
  while (node->currentIndex() != 2) QTest::keyClick(node, Qt::Key_Down);
  ASSERT_FALSE(container.modified.empty());
  EXPECT_TRUE(container.modified.back());
  flush();
  ASSERT_TRUE(showProfile("TarnR Beech"));
  EXPECT_EQ(find<QComboBox>("cbFailoverNode")->currentIndex(), 2);
}

// An address half typed under a static address stops blocking once DHCP is ticked; the system's
// expiry times are shown but take no typing.
TEST_F(TarnRFrames, DhcpDropsTheStaleAddressErrorAndExpiriesAreReadOnly) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  auto* dhcp = find<QCheckBox>("chbEnableDHCP");
  // The test does not assume how a new profile starts; the box is clicked only if it needs to be
  // cleared.
  if (dhcp->isChecked()) QTest::mouseClick(dhcp, Qt::LeftButton);
  ASSERT_FALSE(dhcp->isChecked());
  auto* gw = find<VelmGrid::TCustomVelmIPAddress>("velmipGateway");
  gw->Field(0)->setFocus();
  QTest::keyClicks(gw->Field(0), "10");
  // First the error has to exist, as the assertion after this line confirms. Otherwise its absence
  // after ticking DHCP would prove nothing.
  emit gw->Change();
  ASSERT_EQ(container.lastLevel, clvError) << container.lastConflict.constData();
  QTest::mouseClick(dhcp, Qt::LeftButton);
  ASSERT_TRUE(dhcp->isChecked());
  EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  EXPECT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  for (const char* name : {"edFakeRegExpires", "edFakeSubExpires"}) EXPECT_TRUE(find<QLineEdit>(name)->isReadOnly()) << name;
}

// The MAC field takes hex digits and the editing keys; cut and undo do not reach it, Delete does.
TEST_F(TarnRFrames, MacFieldKeysAreFiltered) {
  ASSERT_TRUE(showDevice("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  auto* mac = find<QLineEdit>("edMACAddress");
  mac->setFocus();
  mac->setText(QStringLiteral("00-11-22-33-44-55"));
  // With the whole address selected, a cut that reached the field would empty it, so an unchanged
  // text shows that the key was stopped.
  mac->selectAll();
  QTest::keyClick(mac, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(mac->text(), QStringLiteral("00-11-22-33-44-55"));
  QTest::keyClick(mac, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(mac->text(), QStringLiteral("00-11-22-33-44-55"));
  mac->setCursorPosition(0);
  QTest::keyClick(mac, Qt::Key_Delete);
  // Checked as a difference and not as an exact text, which leaves open how the field shows the
  // gap that the deleted digit leaves.
  EXPECT_NE(mac->text(), QStringLiteral("00-11-22-33-44-55"));
  mac->setCursorPosition(0);
  // The refused "g" must not move the cursor either: the "a" typed after it has to land in the
  // first place, where it is shown as a capital.
  QTest::keyClicks(mac, "g");
  QTest::keyClicks(mac, "a");
  EXPECT_TRUE(mac->text().startsWith(QLatin1Char('A'))) << mac->text().toStdString();
}

// F3 adds a filter even while a cell is being edited; what was typed in the cell is kept.
TEST_F(TarnRFrames, MapleF3AddsAFilterWhileACellIsEdited) {
  auto* grid = mapleFilterGrid();
  ASSERT_EQ(grid->DataRowCount(), 1);
  grid_input::Click(grid, 1, grid->GetRowData(0));
  grid_input::Key(grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  QWidget* editor = QApplication::focusWidget();
  QTest::keyClicks(editor, "web");
  // The key goes to the in-place editor, which has the focus, and not to the grid. It has to find
  // its way from there to the add action, and the typed name must be committed before the new row
  // takes over.
  QTest::keyClick(editor, Qt::Key_F3);
  QApplication::processEvents();
  EXPECT_EQ(grid->DataRowCount(), 2);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 1, 0), QStringLiteral("web"));
}

// A header click sorts the filters; Delete then removes the filter of the clicked row, whatever
// its place in the list.
TEST_F(TarnRFrames, MapleFilterDeleteAfterSortRemovesTheClickedRow) {
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  // Set up here without mapleFilterGrid(), because that helper adds an unnamed filter which would
  // disturb the three names being sorted.
  find<QCheckBox>("chbEnableFW_NAT_VPN")->setChecked(true);
  EXPECT_EQ(request(utc_command, "Firewall"), 0);
  auto* grid = frame->findChild<QWidget*>(QStringLiteral("frameLANFilters"))
                   ->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgFilterList"));
  for (const char* name : {"c", "a", "b"}) {
    EXPECT_EQ(request(utc_command, "AddLANtoWAN"), 0);
    // No find is needed before the set, as the row just added is the current one and receives the
    // name.
    EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Filter Name", name), 1);
  }
  // Reads the names in the order the grid displays them, which after sorting is no longer the
  // order in which they were added.
  auto shown = [grid] {
    QStringList names;
    for (int r = 0; r < grid->DataRowCount(); ++r) names << TUTCGenericWrapper::PvGridGetText(grid, 1, r);
    return names;
  };
  ASSERT_EQ(shown(), QStringList({"c", "a", "b"}));
  grid_input::Focus(grid);
  // Row 0 of the grid is the header, so this is a click on the title of the name column. The data
  // rows begin below it and are reached through GetRowData.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
  ASSERT_EQ(shown(), QStringList({"a", "b", "c"}));
  // The first displayed row is now "a", which was added second. Deleting by display position from
  // the unsorted list would remove "c" and leave "a" and "b".
  grid_input::Click(grid, 1, grid->GetRowData(0));
  grid_input::Key(grid, Qt::Key_Delete);
  EXPECT_EQ(shown(), QStringList({"b", "c"}));
}

TEST_F(TarnRFrames, MapleProfileAppliedAndReadBack) {
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  // Applied from top to bottom, and the order follows the form: a switch comes before the fields
  // it opens, such as ActAsDHCP before the DHCP server's entries and EnableVPN before the remote
  // network.
  const char* sets[][2] = {{"EnableFirewall", "true"}, {"WANConnextTyp", "Static IP"}, {"WANSubMask", "255.255.255.0"},
                           {"WANDefGateway", "203.0.113.1"}, {"LANSubMask", "255.255.255.0"},
                           {"ActAsDHCP", "true"}, {"PhoneIPSubMask", "255.255.255.0"},
                           {"DHCPPrimDNSServ", "192.168.10.1"}, {"EnableVPN", "true"}, {"RemoteLAN", "10.20.0.0"},
                           {"RemoteLANDevider", "16"}, {"RemoteIP", "198.51.100.7"}, {"KeyManagement", "Automatic (IKE)"},
                           {"IdentType", "IP of the Phone"}, {"rbTFTP5", ""}, {"EditTFTP5", "192.168.10.1"}};
  for (const auto& s : sets) EXPECT_EQ(request(utc_set, s[0], s[1]), 1) << s[0];
  // The names are commands: two filters and one route are added. The sets after them go to the row
  // added last, so "second" names the second filter.
  for (const char* grid : {"AddLANtoWAN", "AddLANtoWAN", "AddRoute"}) EXPECT_EQ(request(utc_command, grid), 0);
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Filter Name", "second"), 1);
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "IP Address Range", "10.0.0.0/8"), 1);
  EXPECT_EQ(request(utc_table_set, "RoutingGrid", "Route", "172.16.0.0"), 1);
  EXPECT_EQ(request(utc_table_set, "RoutingGrid", "Gateway", "192.168.10.254"), 1);
  EXPECT_EQ(request(utc_table_set, "RoutingGrid", "Mask Length", "16"), 1);
  const QByteArray custom = flush();
  EXPECT_TRUE(custom.contains("10.0.0.0/8")) << custom.constData();
  EXPECT_TRUE(custom.contains("172.16.0.0")) << custom.constData();
  EXPECT_TRUE(custom.contains("198.51.100.7")) << custom.constData();

  ASSERT_TRUE(showProfile("TarnR Maple"));
  place();
  EXPECT_TRUE(find<QCheckBox>("chbEnableFW_NAT_VPN")->isChecked());
  EXPECT_EQ(find<VelmGrid::TCustomVelmIPAddress>("velmipWANGateway")->Text(), QStringLiteral("203.0.113.1"));
  EXPECT_EQ(find<VelmGrid::TCustomVelmIPAddress>("velmipVPN_Remote_Gw")->Text(), QStringLiteral("198.51.100.7"));
  EXPECT_EQ(request(utc_table_find, "LANtoWANGrid", "Filter Name", "second"), 1);
  EXPECT_EQ(request(utc_table_find, "RoutingGrid", "Route", "172.16.0.0"), 1);
  EXPECT_EQ(request(utc_table_find, "RoutingGrid", "Mask Length", "16"), 1);

  // The device of this profile: WAN address, PPPoE hidden for static addressing, the identity
  // following the LAN address, the range of the DHCP server.
  PluginFrame_Free(frame);
  // The host's function is called directly because showDevice() would replace the profile that has
  // just been built with a new one.
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnR Maple"), &container, &device, frame,
                                          GetPFF(true, pffCreating), &list));
  place(640, 360);
  EXPECT_TRUE(find<QWidget>("pnlRight")->isVisibleTo(&dialog));
  EXPECT_FALSE(find<QWidget>("pnlPPPoE")->isVisibleTo(&dialog));
  // The identity is "IP of the Phone", so the frame shows a disabled edit that repeats the LAN
  // address in place of the one for typing. The address set just below has to appear in it.
  EXPECT_TRUE(find<QWidget>("edVPN_MyID_Disabled")->isVisibleTo(&dialog));
  EXPECT_FALSE(find<QWidget>("edVPN_MyID")->isVisibleTo(&dialog));
  EXPECT_EQ(find<QLineEdit>("edVPN_PSK")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(request(utc_set, "IP", "192.168.10.2"), 1);
  EXPECT_EQ(find<QLineEdit>("edVPN_MyID_Disabled")->text(), QStringLiteral("192.168.10.2"));
  EXPECT_EQ(request(utc_set, "MAC", "00-11-22-33-44-55"), 1);
  EXPECT_EQ(request(utc_set, "WANIP", "203.0.113.9"), 1);
  EXPECT_EQ(request(utc_set, "DHCPStartIP", "192.168.10.100"), 1);
  EXPECT_EQ(request(utc_set, "DHCPEndIP", "192.168.10.150"), 1);
  find<QLineEdit>("edVPN_PSK")->setText(QStringLiteral("psk-secret-1"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(device.Custom.contains("203.0.113.9")) << device.Custom.constData();
  const std::uint32_t start = device.DHCPStart.ip4;
  EXPECT_EQ(start, 0xC0A80A64u);
}

TEST_F(TarnRFrames, MapleDeviceWithoutGatewayOrInRange) {
  ASSERT_TRUE(showDevice("TarnR Maple", GetPFF(true, pffCreating)));
  place(640, 360);
  // Without the firewall the phone is no gateway, so the right-hand panel and the WAN address have
  // no place on its device frame.
  EXPECT_FALSE(find<QWidget>("pnlRight")->isVisibleTo(&dialog));
  EXPECT_FALSE(find<QWidget>("velmipWAN_IP")->isVisibleTo(&dialog));
  // In a range, one WAN address or one DHCP range could not serve several devices, and both are
  // hidden on the gateway models too.
  ASSERT_TRUE(showDevice("TarnR Larch", GetPFF(true, pffCreating) | GetPFF(true, pffRange)));
  place(640, 360);
  EXPECT_FALSE(find<QWidget>("velmipWAN_IP")->isVisibleTo(&dialog));
  EXPECT_FALSE(find<QWidget>("pnlDHCPRange")->isVisibleTo(&dialog));
}

TEST_F(TarnRFrames, FilterColumnWidthsLiveInThePluginSettingsFile) {
  // The folder of the suite is remembered and put back at the end, since the environment is shared
  // with the tests that follow. The test itself starts from an empty folder, so the one settings
  // file found later must be its own.
  const QByteArray suiteHome = qgetenv("XDG_CONFIG_HOME");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  // A function and not a pointer, because the frame is freed and shown again several times and the
  // grid has to be looked up in the current one.
  auto grid = [this] {
    return frame->findChild<QWidget*>(QStringLiteral("frameWANFilters"))
        ->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgFilterList"));
  };
  grid()->Columns()->AllItems(1)->SetWidth(150);
  // Freeing the frame is what brings the widths to the settings file, so the search for the file
  // comes after it.
  PluginFrame_Free(frame);
  QDirIterator it(home.path(), {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
  QString ini;
  while (it.hasNext()) ini = it.next();
  ASSERT_TRUE(ini.endsWith(QStringLiteral("/DP_TarnR.ini"))) << ini.toStdString();
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  EXPECT_EQ(grid()->Columns()->AllItems(1)->Width(), 150);
  // A damaged list is ignored from its first bad item on.
  PluginFrame_Free(frame);
  {
    QSettings s(ini, QSettings::IniFormat);
    // The key is found by the name of the filter frame inside it, so the test does not depend on
    // the full path of the setting.
    for (const QString& k : s.allKeys())
      if (k.contains(QStringLiteral("frameWANFilters"))) s.setValue(k, QStringLiteral("60,x,74"));
  }
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  // From "60,x,74" the 60 before the bad item is used. The second column falls back to its own
  // 108, not to the 150 stored earlier.
  EXPECT_EQ(grid()->Columns()->AllItems(0)->Width(), 60);
  EXPECT_EQ(grid()->Columns()->AllItems(1)->Width(), 108);
  // The frame goes before the folder is switched back, so that whatever it saves on closing still
  // lands in this test's own folder.
  PluginFrame_Free(frame);
  qputenv("XDG_CONFIG_HOME", suiteHome);
}


// ---- DP_TarnK ----

TEST_F(TarnRFrames, TarnKProfileFrameRules) {
  ASSERT_TRUE(showProfile("TarnK", GetPFF(true, pffCreating)));
  place();
  find<QCheckBox>("chbTarnKEnableDHCP")->setChecked(true);
  auto* interdigit = find<VelmGrid::TVelmSpinEdit>("velmseInterdigitTimeout");
  // The timeout is stored in steps of 20 and goes to the nearest one: 2205 is 110.25 steps and
  // becomes 2200, while 2215 is 110.75 steps and becomes 2220. The largest case, 655345, comes
  // down to 32767 steps.
  const struct {
    int typed, stored;
  } rounding[] = {{2205, 2200}, {2215, 2220}, {2200, 2200}, {105, 100}, {655345, 655340}};
  for (const auto& r : rounding) {
    interdigit->SetValue(r.typed);
    flush();
    const QRegularExpression re(QStringLiteral("InterdigitTO\\s*=\\s*(\\d+)"));
    EXPECT_EQ(re.match(QString::fromLatin1(profile.Custom)).captured(1).toInt(), r.stored) << r.typed;
  }
  // Turning DHCP off while the TFTP server comes from DHCP moves it to "Fixed:".
  find<QRadioButton>("rbTarnKFromDHCP_TFTPServer")->setChecked(true);
  find<QCheckBox>("chbTarnKEnableDHCP")->setChecked(false);
  EXPECT_TRUE(find<QRadioButton>("rbTarnKFixedTFTPServer")->isChecked());
  EXPECT_TRUE(find<QWidget>("pnlNetTarnKControls")->isEnabled());
  EXPECT_EQ(request(utc_command, "VLAN"), 0);
  EXPECT_EQ(request(utc_command, "Advanced"), -1);
  // The answer 1 says here that the name is known and the text was handed over; it does not say
  // that the text is a valid mask.
  EXPECT_EQ(request(utc_set, "SubnetMask", "not an address"), 1);
  // The zone is stored in minutes, so GMT+03:00 becomes 180. That is the number replaced in the
  // stored text below.
  EXPECT_EQ(request(utc_set, "TimeZone", "GMT+03:00"), 1);
  EXPECT_EQ(request(utc_set, "Country", "Japan"), 1);
  EXPECT_EQ(request(utc_set, "NoSuch", "x"), 0);
  // A code and a zone the lists lack show nothing and are kept.
  find<QCheckBox>("chbTarnKEnableDHCP")->setChecked(true);
  EXPECT_EQ(request(utc_set, "rbObtain", ""), 1);
  flush();
  profile.Custom.replace("JAPAN", "CANADA");
  profile.Custom.replace(QByteArray("180"), QByteArray("-270"));
  ASSERT_TRUE(showProfile("TarnK"));
  EXPECT_EQ(find<QComboBox>("cbTarnKCountry")->currentIndex(), -1);
  EXPECT_EQ(find<QComboBox>("cbTarnKTimeZone")->currentIndex(), -1);
  // An unrelated edit makes the frame write its settings again. The two combos with nothing
  // selected must then leave the stored country and zone alone instead of overwriting them with an
  // empty choice.
  find<QLineEdit>("edTarnKSWVersion")->setText(QStringLiteral("2.1"));
  EXPECT_TRUE(flush().contains("CANADA"));
  EXPECT_TRUE(profile.Custom.contains("-270"));
}

TEST_F(TarnRFrames, TarnKDeviceFrameAndWrappers) {
  ASSERT_TRUE(showDevice("TarnK", GetPFF(true, pffCreating)));
  place(520, 300);
  // The ID is tied to the MAC on a new device, so it is released before an ID of its own is set.
  EXPECT_EQ(request(utc_set, "UseMACAsID", "false"), 1);
  EXPECT_EQ(request(utc_set, "DeviceID", "4001"), 1);
  EXPECT_EQ(request(utc_set, "MAC", "00-11-22-33-44-66"), 1);
  EXPECT_EQ(request(utc_set, "Password", "s1p-pass"), 1);
  // Names differ between the device wrappers: this one knows "Password", and "SIPPassword" is
  // answered with 0.
  EXPECT_EQ(request(utc_set, "SIPPassword", "x"), 0);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("4001"));
  compare(&dialog, QStringLiteral("tarnk-device"));
  ASSERT_TRUE(showProfile("TarnK", GetPFF(true, pffCreating)));
  place();
  compare(&dialog, QStringLiteral("tarnk-profile-general"));
  const char* pages[] = {"sip", "ip", "vlan"};
  // Starts at 1 because the first tab was compared just above, which is also why the names are
  // shifted by one: tab 1 is "sip".
  for (int i = 1; i < 4; ++i) {
    tabs_of("pcSettings")->setCurrentIndex(i);
    compare(&dialog, QStringLiteral("tarnk-profile-%1").arg(QLatin1String(pages[i - 1])));
  }
}

// Typed and clicked on the TarnK profile frame: the interdigit timeout rounded when the edit is
// left, the backup proxy controls following their box, "Fixed:" handing the focus to the address.
TEST_F(TarnRFrames, TarnKTypedAndClicked) {
  ASSERT_TRUE(showProfile("TarnK", GetPFF(true, pffCreating)));
  place();
  // Typing and leaving an edit with Tab depend on real focus, which a window has only once it is
  // active.
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* interdigit = find<VelmGrid::TVelmSpinEdit>("velmseInterdigitTimeout");
  QLineEdit* edit = interdigit->Edit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "2215");
  // Tab takes the focus away, and that is when the rounded value must replace the typed one on
  // screen. In TarnKProfileFrameRules the rounding is seen in the stored text alone.
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(edit->text(), QStringLiteral("2220"));
  const QRegularExpression re(QStringLiteral("InterdigitTO\\s*=\\s*(\\d+)"));
  EXPECT_EQ(re.match(QString::fromLatin1(flush())).captured(1).toInt(), 2220);

  tabs_of("pcSettings")->setCurrentWidget(find<QWidget>("tshSIP"));
  auto* backup = find<QCheckBox>("chbTarnKRegWithBcpProxy");
  auto* backupAddress = find<QLineEdit>("edTarnKBcpProxy");
  EXPECT_FALSE(backupAddress->isEnabled());
  // The click goes near the left edge, onto the box itself. A check box stretched by its layout
  // reacts only on its indicator and label, and its middle may be empty.
  QTest::mouseClick(backup, Qt::LeftButton, {}, QPoint(6, backup->height() / 2));
  ASSERT_TRUE(backup->isChecked());
  EXPECT_TRUE(backupAddress->isEnabled());
  EXPECT_TRUE(find<QWidget>("velmseTarnKBcpProxyPort")->isEnabled());
  QTest::keyClicks(backupAddress, "backup.example.net");
  // The box is cleared and ticked again without touching the edit, so the address found in the
  // flushed text also shows that it survives being disabled.
  QTest::mouseClick(backup, Qt::LeftButton, {}, QPoint(6, backup->height() / 2));
  EXPECT_FALSE(backupAddress->isEnabled());
  QTest::mouseClick(backup, Qt::LeftButton, {}, QPoint(6, backup->height() / 2));
  QByteArray custom = flush();
  EXPECT_TRUE(custom.contains("backup.example.net")) << custom.constData();

  tabs_of("pcSettings")->setCurrentWidget(find<QWidget>("tshIP"));
  auto* fixed = find<QRadioButton>("rbTarnKFixedTFTPServer");
  auto* tftp = find<VelmGrid::TVelmIPAddress>("velmipTarnKTFTPServer");
  ASSERT_TRUE(find<QRadioButton>("rbTarnKFromDHCP_TFTPServer")->isChecked());
  EXPECT_FALSE(tftp->isEnabled());
  // The focus is placed on the radio button first, so that finding it in the address afterwards
  // can only be the result of choosing "Fixed:".
  fixed->setFocus();
  QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(6, fixed->height() / 2));
  ASSERT_TRUE(fixed->isChecked());
  EXPECT_TRUE(tftp->isEnabled());
  QWidget* focused = dialog.focusWidget();
  // The address control is made up of several fields and one of those may hold the focus, hence
  // the test for the control or something inside it.
  EXPECT_TRUE(focused == tftp || tftp->isAncestorOf(focused)) << (focused ? focused->objectName().toStdString() : "");
  // The source is stored: shown afresh, "Fixed:" is still the choice.
  tftp->SetText(QStringLiteral("10.0.0.9"));
  flush();
  ASSERT_TRUE(showProfile("TarnK"));
  EXPECT_TRUE(find<QRadioButton>("rbTarnKFixedTFTPServer")->isChecked());
  EXPECT_EQ(find<QLineEdit>("edTarnKBcpProxy")->text(), QStringLiteral("backup.example.net"));
}

// ---- UI-test wrappers ----

TEST_F(TarnRFrames, WrappersDriveTheFrames) {
  ASSERT_TRUE(showProfile("TarnR Cedar", GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(request(utc_command, "VLAN"), 0);
  EXPECT_EQ(tabs()->currentWidget()->objectName(), QStringLiteral("tsVLAN"));
  // Command names are compared with case. An unknown command answers -1, while an unknown name in
  // a set, like "greeting" below, answers 0.
  EXPECT_EQ(request(utc_command, "vlan"), -1);
  EXPECT_EQ(request(utc_set, "Greeting", "Lobby"), 1);
  EXPECT_EQ(request(utc_set, "SubnetMask", "255.255.0.0"), 1);
  EXPECT_EQ(request(utc_set, "KeyClick", "Beep"), 1);
  EXPECT_EQ(request(utc_set, "ProtocolHTTP", "true"), 1);  // the newer models' provisioning rows
  EXPECT_EQ(request(utc_set, "SyslogPort", "1514"), 1);
  EXPECT_EQ(request(utc_set, "greeting", "x"), 0);
  // Spin edits: the value read back answers; a text that is no number fails the request.
  auto* lcd = find<VelmGrid::TVelmSpinEdit>("velmseLCDContrast");
  EXPECT_EQ(request(utc_set, "LCD", "12"), 1);
  EXPECT_EQ(lcd->GetValue(), 12);
  EXPECT_EQ(request(utc_set, "LCD", "25"), 0);  // kept within its range
  // The exception passes out of the plug-in's wrapper through request(), whose unique_ptr still
  // releases the wrapper on the way. The set after it shows that the frame goes on working.
  EXPECT_THROW(request(utc_set, "LCD", "bright"), std::invalid_argument);
  EXPECT_EQ(request(utc_set, "LCD", "12"), 1);
  const QByteArray custom = flush();
  EXPECT_TRUE(custom.contains("Lobby"));

  ASSERT_TRUE(showProfile("Wisp Willow", GetPFF(true, pffCreating)));
  EXPECT_EQ(request(utc_set, "RingVibeMode", "Vibe"), 1);
  // The provisioning rows do not exist on this model, so the request that worked on the TarnR
  // Cedar finds nothing to set.
  EXPECT_EQ(request(utc_set, "ProtocolHTTP", "true"), 0);

  ASSERT_TRUE(showDevice("TarnK Yew", GetPFF(true, pffCreating)));
  // The name of the password request carries the model here, unlike on the plain TarnK device
  // frame.
  EXPECT_EQ(request(utc_set, "SIPPasswordTarnKYew", "abc123"), 1);
  EXPECT_EQ(request(utc_set, "GreetingMessage", "Hi"), 1);
  EXPECT_EQ(request(utc_set, "UseMACAsID", "false"), 1);
  EXPECT_EQ(request(utc_set, "DeviceID", "3001"), 1);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("3001"));
  EXPECT_EQ(DPNameText(device.ProxyPassword), QByteArray("abc123"));
}

// ---- texts the settings tree cannot hold, languages shown read-only, failover and backup proxy ----

// A character without a Windows-1252 byte is refused with a message naming the setting and the
// character by its code (the message itself is 8-bit); the refusal is the edit's input error, so
// nothing is stored, not even by a forced flush (the profiles window's). Latin-1 text is kept as
// typed.
TEST_F(TarnRFrames, TextOutsideTheCodePageIsRefused) {
  const struct {
    const char* type;
    const char* control;
    const char* text;
    const char* message;
    // The default lets the rows that need no box leave the last field out. A backup proxy, for
    // example, can be typed only after its box is ticked.
    const char* enable = nullptr;  // the box the user ticks to reach the edit
  } cases[] = {{"TarnR Beech", "edGreeting", "Привет", "Invalid character \"U+041F\" in Greeting"},
               {"TarnR Beech", "edImageVersion", "1.0\xF0\x9F\x98\x80", "Invalid character \"U+1F600\" in Software Version"},
               {"TarnR Beech", "edSoundURL", "http://host/звук", "Invalid character \"U+0437\" in Sound URL"},
               {"TarnR Beech", "edNTP", "время.example", "Invalid character \"U+0432\" in NTP Server address"},
               {"TarnR Beech", "edBackupProxy", "прокси.example", "Invalid character \"U+043F\" in Backup proxy",
                "chbRegWithBcpProxy"},
               {"TarnR Maple", "edEmergency2", "112й", "Invalid character \"U+0439\" in Emergency Number 2"},
               {"TarnR Maple", "edPrimaryNTP", "время.example", "Invalid character \"U+0432\" in Primary NTP Server",
                "chbDHCP_Enable"},
               {"TarnK", "edTarnKSWVersion", "версия", "Invalid character \"U+0432\" in Software Version"},
               {"TarnK", "edTarnKBcpProxy", "прокси.example", "Invalid character \"U+043F\" in Backup proxy",
                "chbTarnKRegWithBcpProxy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    profile.Custom.clear();
    ASSERT_TRUE(showProfile(c.type, GetPFF(true, pffCreating)));
    for (const char* dhcp : {"chbEnableDHCP", "chbTarnKEnableDHCP"})
      if (auto* box = frame->findChild<QCheckBox*>(QLatin1String(dhcp))) box->setChecked(true);
    flush();
    // The text of a complete, accepted profile, against which the refused flush is compared.
    const QByteArray stored = profile.Custom;
    ASSERT_TRUE(showProfile(c.type));
    place();
    auto* edit = find<QLineEdit>(c.control);
    // The climb goes on past the first tab widget found, so tabs inside tabs are brought to the
    // front as well.
    for (QWidget* p = edit->parentWidget(); p; p = p->parentWidget())  // the edit's tab in front
      if (auto* tabs = qobject_cast<QTabWidget*>(p))
        for (int i = 0; i < tabs->count(); ++i)
          if (tabs->widget(i)->isAncestorOf(edit)) tabs->setCurrentIndex(i);
    if (c.enable) {
      auto* box = find<QCheckBox>(c.enable);
      ASSERT_NE(box, nullptr);
      if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      ASSERT_TRUE(box->isChecked());
    }
    // Typing into a hidden or disabled edit would be a test of something no user can do, so the
    // test stops here if the edit was not reached.
    ASSERT_TRUE(edit->isVisible() && edit->isEnabled());
    edit->clear();
    typeText(edit, QString::fromUtf8(c.text));
    // The character is not filtered out: the edit keeps showing what was typed, and the refusal is
    // made through the conflict.
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(container.lastLevel, clvError);
    EXPECT_EQ(container.lastConflict, QByteArray(c.message));
    EXPECT_EQ(container.lastKind, ckdUserInput);
    EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
    EXPECT_EQ(profile.Custom, stored);
    // Forced, the flush stores the texts typed before the refused character, and no "?".
    PluginFrameIntf(frame)->FlushChanges(true);
    // A "?" is what a plain conversion to 8 bits would leave for a character it cannot hold, so it
    // would betray a text that was stored after all.
    EXPECT_FALSE(profile.Custom.contains('?')) << profile.Custom.constData();
  }
  profile.Custom.clear();
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  find<QCheckBox>("chbEnableDHCP")->setChecked(true);
  auto* greeting = find<QLineEdit>("edGreeting");
  greeting->clear();
  // The umlaut and the sharp s have Windows-1252 bytes, so this text is no error and must come
  // back unchanged from the stored profile.
  typeText(greeting, QStringLiteral("Grüße"));
  EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  flush();
  ASSERT_TRUE(showProfile("TarnR Beech"));
  EXPECT_EQ(find<QLineEdit>("edGreeting")->text(), QStringLiteral("Grüße"));
}

// The stored language is shown also where the combo is disabled: without the right to modify, and
// in a frame reused after a read-only default profile.
TEST_F(TarnRFrames, LanguageShownOnReadOnlyAndReusedFrames) {
  // ASSERT returns from the function it stands in, here the lambda, so a failure inside it does
  // not end the test itself. That is why the stored text is asserted again after each call.
  auto store = [this](const char* type, const char* language) {
    profile.Custom.clear();
    ASSERT_TRUE(showProfile(type, GetPFF(true, pffCreating)));
    find<QCheckBox>("chbEnableDHCP")->setChecked(true);
    auto* combo = find<QComboBox>("cbLanguage");
    // findText gives -1 for a language the list lacks, which would clear the combo; the check
    // after it catches that before anything is stored.
    combo->setCurrentIndex(combo->findText(QLatin1String(language)));
    ASSERT_EQ(combo->currentText(), QLatin1String(language));
    flush();
  };
  store("TarnR Beech", "German");
  ASSERT_TRUE(profile.Custom.contains("de_DE.iso88591")) << profile.Custom.constData();
  // With the entry gone the container does not answer message 17 at all, and the frame must treat
  // that as no right. Another test answers it with 0 and expects the same.
  container.numbers.erase(17);  // no right to modify
  ASSERT_TRUE(showProfile("TarnR Beech"));
  EXPECT_FALSE(find<QComboBox>("cbLanguage")->isEnabled());
  EXPECT_EQ(find<QComboBox>("cbLanguage")->currentText(), QStringLiteral("German"));
  container.numbers[17] = 1;

  store("TarnK Yew", "French");
  const QByteArray french = profile.Custom;
  ASSERT_TRUE(french.contains("fr_FR.iso88591")) << french.constData();
  profile.Custom.clear();
  // A default profile with no settings comes first. It leaves the combo disabled and holding
  // another language, the state from which the reused frame has to recover.
  profile.IsDefault = true;
  ASSERT_TRUE(showProfile("TarnK Yew"));
  EXPECT_FALSE(find<QComboBox>("cbLanguage")->isEnabled());
  // The same frame shows the writable profile (as the profiles dialog reuses its frames).
  profile.IsDefault = false;
  profile.Custom = french;
  // The frame is passed in without being freed, so the host shows the second profile in it.
  // showProfile() would have replaced it and hidden the case under test.
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnK Yew"), &container, &profile, frame, 0));
  EXPECT_TRUE(find<QComboBox>("cbLanguage")->isEnabled());
  EXPECT_EQ(find<QComboBox>("cbLanguage")->currentText(), QStringLiteral("French"));
}

// A failover node chosen by keys takes over the backup proxy: box ticked, the node's address
// shown, both disabled, and written; "None" gives the controls back empty.
TEST_F(TarnRFrames, FailoverNodeTakesOverTheBackupProxy) {
  TDPStringList nodes;
  nodes.Add(QStringLiteral("Default (None)"), 0);
  nodes.Add(QStringLiteral("None"), 1);
  nodes.Add(QStringLiteral("Branch"), 2);
  container.numbers[24] = 1;
  container.numbers[20] = reinterpret_cast<std::uintptr_t>(&nodes);
  // Keyed by the node's value in the list above, so choosing "Branch" makes the frame ask message
  // 21 with 2 and receive this address.
  container.nodeIPs[2] = "192.0.2.40";
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  find<QCheckBox>("chbEnableDHCP")->setChecked(true);
  auto* node = find<QComboBox>("cbFailoverNode");
  auto* box = find<QCheckBox>("chbRegWithBcpProxy");
  auto* backup = find<QLineEdit>("edBackupProxy");
  node->setFocus();
  while (node->currentIndex() < 2) QTest::keyClick(node, Qt::Key_Down);
  // The node now owns these controls: they show what will be used but cannot be edited, so the box
  // and the address cannot drift away from the chosen node.
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(backup->text(), QStringLiteral("192.0.2.40"));
  EXPECT_FALSE(backup->isEnabled());
  const QByteArray custom = flush();
  EXPECT_TRUE(custom.contains("192.0.2.40")) << custom.constData();
  ASSERT_TRUE(showProfile("TarnR Beech"));
  EXPECT_TRUE(find<QCheckBox>("chbRegWithBcpProxy")->isChecked());
  EXPECT_EQ(find<QLineEdit>("edBackupProxy")->text(), QStringLiteral("192.0.2.40"));
  node = find<QComboBox>("cbFailoverNode");
  node->setFocus();
  // One step up from "Branch" is "None", which ends the takeover. The address must then disappear
  // from the edit and also from the next stored text.
  QTest::keyClick(node, Qt::Key_Up);
  ASSERT_EQ(node->currentText(), QStringLiteral("None"));
  EXPECT_FALSE(find<QCheckBox>("chbRegWithBcpProxy")->isChecked());
  EXPECT_TRUE(find<QLineEdit>("edBackupProxy")->text().isEmpty());
  EXPECT_FALSE(flush().contains("192.0.2.40"));
}

// ---- the VLAN grid's editors by keyboard and mouse ----

TEST_F(TarnRFrames, VlanEditorsOpenAndCloseByEnterAndMouse) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  tabs()->setCurrentWidget(find<QWidget>("tsVLAN"));
  find<QCheckBox>("chbEnableVLANTarnR")->setChecked(true);
  auto* grid = find<VelmGrid::TSelectionDrawGrid>("slgVLAN");
  auto* spin = find<VelmGrid::TAttachableSpinEdit>("attseVLAN");
  auto* marks = find<VelmGrid::TAttachableComboBox>("attcbCircuit");
  QWindow* window = dialog.windowHandle();
  // Press and release through the window: each goes where the focus is at that moment.
  auto enter = [window](Qt::KeyboardModifiers m = Qt::NoModifier) {
    // Press and release are sent separately because Enter moves the focus in between. The press on
    // the grid opens an editor, and the release then arrives at that editor, which must not take
    // it as a reason to close.
    QTest::keyPress(window, Qt::Key_Return, m);
    QTest::keyRelease(window, Qt::Key_Return, m);
    QApplication::processEvents();
  };
  grid->setFocus();
  grid->FocusCell(1, 1, true);
  // Enter with Shift is not the opening key, so the cell must stay without an editor; the plain
  // Enter after it shows that the cell itself can be edited.
  enter(Qt::ShiftModifier);
  EXPECT_FALSE(spin->Attached());
  enter();
  ASSERT_TRUE(spin->Attached());
  EXPECT_TRUE(spin->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), spin->Edit());
  enter();
  // The spin skips 0: up from -1 gives 1, down from 1 gives -1.
  grid->FocusCell(1, 2, true);
  enter();
  ASSERT_TRUE(spin->Attached());
  ASSERT_EQ(grid->Cells(1, 2), QStringLiteral("-1"));
  QTest::keyClick(spin->Edit(), Qt::Key_Up);
  EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("1"));
  QTest::keyClick(spin->Edit(), Qt::Key_Down);
  EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("-1"));
  enter();
  EXPECT_FALSE(spin->Attached());
  EXPECT_EQ(QApplication::focusWidget(), grid);
  // A port cell: Enter opens the list of marks, Enter closes it.
  grid->FocusCell(3, 2, true);
  enter();
  ASSERT_TRUE(marks->Attached());
  // One combo box serves the port cells and is moved from cell to cell, so its column tells which
  // cell it is attached to.
  EXPECT_EQ(marks->Col(), 3);
  EXPECT_EQ(QApplication::focusWidget(), marks);
  enter();
  EXPECT_FALSE(marks->Attached());
  // A mouse click opens the editor of the clicked cell.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 3).center());
  ASSERT_TRUE(spin->Attached());
  EXPECT_EQ(spin->Row(), 3);
  enter();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(4, 2).center());
  ASSERT_TRUE(marks->Attached());
  EXPECT_EQ(marks->Col(), 4);
  enter();
  ASSERT_FALSE(marks->Attached());
  // A selection from the ID column into the port columns opens nothing.
  grid->setFocus();
  grid->FocusCell(1, 2, true);
  grid->SelectAll(false);
  // The rectangle covers columns 1 and 2 of row 2. The ID column is edited with the spin and the
  // port columns with the list, so neither editor fits the whole selection.
  grid->SelectRect(1, 2, 2, 2, true);
  enter();
  EXPECT_FALSE(spin->Attached());
  EXPECT_FALSE(marks->Attached());
}

// ---- the Maple gateway: VPN keys, filter and route pop-up menus, the device's connection type ----

namespace {
// Takes the request function as a parameter because it stands outside the fixture and cannot call
// the member itself. It leaves a gateway profile with a static WAN and manual keys, but sets
// neither algorithms nor keys; those are up to the test.
void setUpManualVpn(const std::function<int(int, const char*, const char*)>& request) {
  const char* sets[][2] = {{"EnableFirewall", "true"}, {"WANConnextTyp", "Static IP"}, {"WANSubMask", "255.255.255.0"},
                           {"WANDefGateway", "203.0.113.1"}, {"LANSubMask", "255.255.255.0"},
                           {"EnableVPN", "true"}, {"RemoteLAN", "10.20.0.0"}, {"RemoteLANDevider", "16"},
                           {"RemoteIP", "198.51.100.7"}, {"KeyManagement", "Manual"},
                           {"rbTFTP5", ""}, {"EditTFTP5", "192.168.10.1"}};
  for (const auto& s : sets) EXPECT_EQ(request(utc_set, s[0], s[1]), 1) << s[0];
}
}  // namespace

// Another phase-2 algorithm limits what is typed, never the key already there: a key too long for
// the new algorithm is reported, not cut to fit.
TEST_F(TarnRFrames, MapleAlgorithmChangeKeepsTheKeyWhole) {
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  setUpManualVpn([this](int k, const char* n, const char* v) { return request(k, n, v); });
  EXPECT_EQ(request(utc_set, "Encryption", "3DES"), 1);
  EXPECT_EQ(request(utc_set, "Authentication", "HMAC_MD5"), 1);
  // 48 digits of 4 bits are the 192 bits of a 3DES key, 50 characters with the "0x". The 32 digits
  // of the authentication key below make 128 bits, as HMAC_MD5 takes.
  const QString key = QStringLiteral("0x") + QString(48, QLatin1Char('a'));  // 192 bits
  auto* encryption = find<QLineEdit>("edEncryptionKey");
  typeText(encryption, key);
  typeText(find<QLineEdit>("edAuthenticationKey"), QStringLiteral("0x") + QString(32, QLatin1Char('b')));
  ASSERT_EQ(encryption->text(), key);
  flush();
  ASSERT_TRUE(profile.Custom.contains(key.toLatin1())) << profile.Custom.constData();
  const QByteArray stored = profile.Custom;

  ASSERT_TRUE(showProfile("TarnR Maple"));
  place();
  tabs()->setCurrentWidget(find<QWidget>("tsVPN"));
  encryption = find<QLineEdit>("edEncryptionKey");
  EXPECT_EQ(encryption->text(), key);
  auto* algorithm = find<QComboBox>("cbVPN_Encryption");
  ASSERT_EQ(algorithm->currentText(), QStringLiteral("3DES"));
  algorithm->setFocus();
  // DES stands directly above 3DES in the list. The switch happens by keyboard, so the frame goes
  // through the same handler as for a user.
  QTest::keyClick(algorithm, Qt::Key_Up);
  ASSERT_EQ(algorithm->currentText(), QStringLiteral("DES"));
  EXPECT_EQ(encryption->text(), key);
  EXPECT_EQ(container.lastLevel, clvError);
  // The report counts bits, not characters: 48 digits are 192 bits where DES takes 16 digits or 64
  // bits.
  EXPECT_EQ(container.lastConflict, QByteArray("Encryption Key must be 64 bits long. Its current length is 192 bits."));
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  // The refusal leaves the whole profile as it was, the former algorithm included, so key and
  // algorithm still match in the stored text.
  EXPECT_EQ(profile.Custom, stored);
  // Typing holds the DES limit of 18 characters.
  encryption->clear();
  // 19 characters are typed and the last is refused, as 2 + 16 is the limit. The limit thus holds
  // for new typing although the longer old key was shown whole before.
  typeText(encryption, QStringLiteral("0x") + QString(17, QLatin1Char('c')));
  EXPECT_EQ(encryption->text().size(), 18);
  // A stored key longer than its algorithm's limit is shown whole.
  QString des = QString::fromLatin1(stored);
  // The search starts at "EncryptKey" so that an earlier line called Encryption is not taken by
  // mistake. The group catches the stored number of 3DES, 1, whose position is then used to put a
  // 0 in its place.
  const QRegularExpressionMatch algorithmLine =
      QRegularExpression(QStringLiteral("\\n\\s*Encryption = (1),")).match(des, des.indexOf(QStringLiteral("EncryptKey")));
  ASSERT_TRUE(algorithmLine.hasMatch()) << stored.constData();
  des.replace(algorithmLine.capturedStart(1), 1, QLatin1Char('0'));  // DES
  // Makes sure that the replacement has changed the text; otherwise the profile would still say
  // 3DES and the long key would be no surprise.
  ASSERT_NE(des.toLatin1(), stored) << stored.constData();
  profile.Custom = des.toLatin1();
  ASSERT_TRUE(showProfile("TarnR Maple"));
  EXPECT_EQ(find<QComboBox>("cbVPN_Encryption")->currentText(), QStringLiteral("DES"));
  EXPECT_EQ(find<QLineEdit>("edEncryptionKey")->text(), key);
}

// The filter and route grids' pop-up menus: "Add" only below 64 entries, "Delete" only with a
// current row; Insert on the route grid adds a route; the port range of a protocol without ports
// takes no editor; a stored protocol beyond the list shows blank.
TEST_F(TarnRFrames, MapleGridMenusAndProtocolCells) {
  auto* grid = mapleFilterGrid();
  QWidget* filters = frame->findChild<QWidget*>(QStringLiteral("frameLANFilters"));
  // Sends the event a right click would cause and returns with the menu still open. This works
  // because the menu is shown without a nested event loop, which would hold the test here until
  // the menu closed. The caller hides it.
  auto openMenu = [](VelmGrid::TVedavoGrid* g, QWidget* owner) {
    const QPoint at(10, 30);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &e);
    QMenu* menu = owner->findChild<QMenu*>();
    EXPECT_NE(menu, nullptr);
    EXPECT_TRUE(menu && menu->isVisible());
    return menu;
  };
  auto action = [](QMenu* menu, const char* name) {
    for (QAction* a : menu->actions())
      if (a->objectName() == QLatin1String(name)) return a;
    // The cast gives this return the type QAction*, the same as the one in the loop; a lambda
    // without a declared return type needs them to agree.
    return static_cast<QAction*>(nullptr);
  };
  // Port range: ICMP takes no editor on that cell, TCP does.
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", "1 - ICMP"), 1);
  // Column 4 is the port range. F2 on it must do nothing for ICMP and open an editor for TCP, the
  // same key on the same cell.
  grid_input::Click(grid, 4, grid->GetRowData(0));
  grid_input::Key(grid, Qt::Key_F2);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", "6 - TCP"), 1);
  grid_input::Click(grid, 4, grid->GetRowData(0));
  grid_input::Key(grid, Qt::Key_F2);
  EXPECT_TRUE(grid->EditorMode());
  grid_input::Key(grid, Qt::Key_Escape);
  // The first Escape goes to the grid. If the editor is still open, a second one goes to the
  // widget that has the focus.
  if (grid->EditorMode()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

  QMenu* menu = openMenu(grid, filters);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(action(menu, "actAddFilter")->isEnabled());
  EXPECT_TRUE(action(menu, "actDeleteFilter")->isEnabled());
  menu->hide();
  // Starts at 1 for the filter that the helper has added, which makes 64 in all.
  for (int i = 1; i < 64; ++i) request(utc_command, "AddLANtoWAN");
  ASSERT_EQ(grid->DataRowCount(), 64);
  menu = openMenu(grid, filters);
  EXPECT_FALSE(action(menu, "actAddFilter")->isEnabled());
  EXPECT_TRUE(action(menu, "actDeleteFilter")->isEnabled());
  menu->hide();

  // The route grid, empty: nothing to delete; Insert adds one.
  tabs()->setCurrentWidget(find<QWidget>("tsRouting"));
  auto* routes = find<VelmGrid::TVedavoGrid>("pvgStaticRoutes");
  // The menu belongs to some ancestor of the grid. The climb ends at the nearest one that holds a
  // menu, so the filter menus elsewhere in the profile frame are not picked up.
  QWidget* routeFrame = routes->parentWidget();
  while (routeFrame && !routeFrame->findChild<QMenu*>()) routeFrame = routeFrame->parentWidget();
  ASSERT_NE(routeFrame, nullptr);
  ASSERT_EQ(routes->DataRowCount(), 0);
  menu = openMenu(routes, routeFrame);
  EXPECT_TRUE(action(menu, "actAddRoute")->isEnabled());
  EXPECT_FALSE(action(menu, "actDeleteRoute")->isEnabled());
  menu->hide();
  grid_input::Focus(routes);
  grid_input::Key(routes, Qt::Key_Insert);
  EXPECT_EQ(routes->DataRowCount(), 1);
  grid_input::Key(routes, Qt::Key_Delete);
  EXPECT_EQ(routes->DataRowCount(), 0);

  // A stored protocol number beyond the list.
  for (int i = 63; i > 0; --i) request(utc_command, "DeleteLANtoWAN");
  ASSERT_EQ(grid->DataRowCount(), 1);
  EXPECT_EQ(request(utc_table_set, "LANtoWANGrid", "Protocol", "47"), 1);
  QByteArray custom = flush();
  ASSERT_TRUE(custom.contains("Protocol = 47,")) << custom.constData();
  // Typing could not get there, as the cell cuts numbers at 255, so the 300 is written straight
  // into the stored text.
  profile.Custom = custom.replace("Protocol = 47,", "Protocol = 300,");
  ASSERT_TRUE(showProfile("TarnR Maple"));
  grid = frame->findChild<QWidget*>(QStringLiteral("frameLANFilters"))
             ->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgFilterList"));
  ASSERT_EQ(grid->DataRowCount(), 1);
  // The blank is a single space and not an empty text, and the row itself is kept.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 2, 0), QStringLiteral(" "));
}

// The Maple device follows its profile's WAN connection type: PPPoE shows its login and lets the
// WAN address be typed; DHCP takes the WAN address away.
TEST_F(TarnRFrames, MapleDeviceFollowsTheConnectionType) {
  for (const char* type : {"PPPoE", "DHCP"}) {
    SCOPED_TRACE(type);
    profile.Custom.clear();
    ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
    place();
    const char* sets[][2] = {{"EnableFirewall", "true"}, {"WANConnextTyp", type}, {"WANSubMask", "255.255.255.0"},
                             {"WANDefGateway", "203.0.113.1"}, {"LANSubMask", "255.255.255.0"},
                             {"rbTFTP5", ""}, {"EditTFTP5", "192.168.10.1"}};
    for (const auto& s : sets) EXPECT_EQ(request(utc_set, s[0], s[1]), 1) << s[0];
    flush();
    // The device frame is opened on the profile built above, so the host's function is used and
    // not showDevice(), which would create another profile.
    PluginFrame_Free(frame);
    ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnR Maple"), &container, &device, frame,
                                            GetPFF(true, pffCreating), &list));
    place(640, 360);
    const bool pppoe = QLatin1String(type) == QLatin1String("PPPoE");
    EXPECT_EQ(find<QWidget>("pnlPPPoE")->isVisibleTo(&dialog), pppoe);
    EXPECT_TRUE(find<QWidget>("velmipWAN_IP")->isVisibleTo(&dialog));
    // The address stays in view for both types and differs in being enabled: with PPPoE it can be
    // typed, with DHCP it is assigned by the network.
    EXPECT_EQ(find<QWidget>("velmipWAN_IP")->isEnabled(), pppoe);
    EXPECT_EQ(find<QWidget>("stWAN_IP")->isEnabled(), pppoe);
    // The login panel is hidden for DHCP, so the rest applies to PPPoE alone.
    if (!pppoe) continue;
    // The login is kept as Windows-1252 too: a Cyrillic one is refused, not stored as "?".
    for (const auto& [name, value] : {std::pair{"IP", "192.168.10.2"}, std::pair{"MAC", "00-11-22-33-44-55"},
                                      std::pair{"WANIP", "203.0.113.9"}})
      EXPECT_EQ(request(utc_set, name, value), 1) << name;
    ASSERT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
    auto* login = find<QLineEdit>("edPPPoE_Login");
    typeText(login, QStringLiteral("логин"));
    EXPECT_EQ(container.lastLevel, clvError);
    // The first letter of the typed word, л, is U+043B, and it is reported under the name of the
    // setting.
    EXPECT_EQ(container.lastConflict, QByteArray("Invalid character \"U+043B\" in PPPoE Login"));
    EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  }
}

// The PPPoE password and the pre-shared key are refused like the other texts, but the message
// names the setting only: neither the character nor its code.
TEST_F(TarnRFrames, MapleDeviceSecretsAreRefusedWithoutTheirCharacter) {
  profile.Custom.clear();
  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  place();
  // PPPoE and automatic key management are chosen together because each brings one of the two
  // secrets to the device frame: the password and the pre-shared key.
  const char* sets[][2] = {{"EnableFirewall", "true"}, {"WANConnextTyp", "PPPoE"}, {"WANSubMask", "255.255.255.0"},
                           {"WANDefGateway", "203.0.113.1"}, {"LANSubMask", "255.255.255.0"},
                           {"rbTFTP5", ""}, {"EditTFTP5", "192.168.10.1"}, {"EnableVPN", "true"},
                           {"RemoteLAN", "10.20.0.0"}, {"RemoteLANDevider", "16"}, {"RemoteIP", "198.51.100.7"},
                           {"KeyManagement", "Automatic (IKE)"}};
  for (const auto& s : sets) EXPECT_EQ(request(utc_set, s[0], s[1]), 1) << s[0];
  flush();
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnR Maple"), &container, &device, frame,
                                          GetPFF(true, pffCreating), &list));
  place(640, 420);
  for (const auto& [name, value] : {std::pair{"IP", "192.168.10.2"}, std::pair{"MAC", "00-11-22-33-44-56"},
                                    std::pair{"WANIP", "203.0.113.9"}})
    EXPECT_EQ(request(utc_set, name, value), 1) << name;
  ASSERT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  const struct {
    const char* control;
    const char* message;
  } cases[] = {{"edPPPoE_Password", "Invalid character in PPPoE Password"},
               {"edVPN_PSK", "Invalid character in Pre-shared Key"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    auto* edit = find<QLineEdit>(c.control);
    ASSERT_TRUE(edit->isVisibleTo(&dialog));
    // The unacceptable character stands between ordinary ones, so a message that quoted part of
    // the secret would differ from the expected text. The comparison below is for the whole
    // message and not for a part of it.
    typeText(edit, QStringLiteral("Zq7\u0436x"));
    EXPECT_EQ(container.lastLevel, clvError);
    EXPECT_EQ(container.lastConflict, QByteArray(c.message));
    EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
    edit->clear();
    // Entering an acceptable text clears the error, so the second secret starts without the first
    // one's report, and the flush at the end can succeed.
    typeText(edit, QStringLiteral("Zq7\u00E9x"));  // Latin-1 is kept
    EXPECT_NE(container.lastLevel, clvError) << container.lastConflict.constData();
  }
  EXPECT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
}

// ---- the TarnK frame read-only and its tab path ----

TEST_F(TarnRFrames, TarnKProfileReadOnlyAndTabPath) {
  ASSERT_TRUE(showProfile("TarnK", GetPFF(true, pffCreating)));
  find<QCheckBox>("chbTarnKEnableDHCP")->setChecked(true);
  flush();
  const QByteArray stored = profile.Custom;
  // The two reasons for a read-only frame are tried one at a time: first a default profile with
  // the right to modify, then an ordinary profile whose message 17 answers 0.
  for (bool isDefault : {true, false}) {
    SCOPED_TRACE(isDefault ? "default profile" : "no right to modify");
    profile.IsDefault = isDefault;
    if (!isDefault) container.numbers[17] = 0;
    ASSERT_TRUE(showProfile("TarnK"));
    place();
    auto* dhcp = find<QCheckBox>("chbTarnKEnableDHCP");
    const bool was = dhcp->isChecked();
    QTest::mouseClick(dhcp, Qt::LeftButton, {}, QPoint(6, dhcp->height() / 2));
    EXPECT_EQ(dhcp->isChecked(), was);
    auto* ring = find<VelmGrid::TVelmSpinEdit>("velmseTarnKRingTone");
    const int before = ring->GetValue();
    QTest::mouseClick(ring->UpDown()->UpButton(), Qt::LeftButton);
    QTest::keyClick(ring->Edit(), Qt::Key_Up);
    EXPECT_EQ(ring->GetValue(), before);
    for (QWidget* w : find<QWidget>("pnlNetTarnKControls")->findChildren<QWidget*>()) {
      // An edit may be read-only or disabled, as both keep the text; buttons, radio buttons and
      // check boxes among them, have no read-only state in Qt and must be disabled.
      if (auto* e = qobject_cast<QLineEdit*>(w)) EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    // The result is not looked at. What counts is that the stored text stays the same to the byte,
    // even though the clicks and keys above went to the controls.
    PluginFrameIntf(frame)->FlushChanges(false);
    EXPECT_EQ(profile.Custom, stored);
  }
  // Puts the right to modify back for the second part, which switches tabs on an ordinary profile.
  container.numbers[17] = 1;
  profile.IsDefault = false;
  ASSERT_TRUE(showProfile("TarnK"));
  tabs_of("pcSettings")->setCurrentWidget(find<QWidget>("tshVLAN"));
  const QString path = DPF_GetActiveTab(frame);
  EXPECT_EQ(path, QStringLiteral("pcSettings.tshVLAN.VLAN"));
  tabs_of("pcSettings")->setCurrentIndex(0);
  DPF_SetActiveTab(frame, path);
  EXPECT_EQ(tabs_of("pcSettings")->currentWidget()->objectName(), QStringLiteral("tshVLAN"));
  // The tab widget exists but the page does not, so the frame goes to its first tab. The VLAN tab
  // was in front before, which makes the move visible.
  DPF_SetActiveTab(frame, QStringLiteral("pcSettings.tshNowhere.Nowhere"));
  EXPECT_EQ(tabs_of("pcSettings")->currentIndex(), 0);
}

// ---- pictures ----

TEST_F(TarnRFrames, Pictures) {
  ASSERT_TRUE(showProfile("TarnR Beech", GetPFF(true, pffCreating)));
  place();
  const char* pages[] = {"general", "regional", "audio", "ip", "sip", "vlan"};
  // The names follow the order of the tabs, so a tab added or moved on this model means changing
  // the array as well.
  for (int i = 0; i < 6; ++i) {
    tabs()->setCurrentIndex(i);
    compare(&dialog, QStringLiteral("tarnr-beech-profile-%1").arg(QLatin1String(pages[i])));
  }
  ASSERT_TRUE(showProfile("Wisp Willow", GetPFF(true, pffCreating)));
  place();
  compare(&dialog, QStringLiteral("wisp-willow-profile-general"));
  tabs()->setCurrentIndex(2);
  compare(&dialog, QStringLiteral("wisp-willow-profile-audio"));
  ASSERT_TRUE(showProfile("TarnR Cedar", GetPFF(true, pffCreating)));
  place();
  tabs()->setCurrentIndex(3);
  compare(&dialog, QStringLiteral("tarnr-cedar-profile-ip"));
  ASSERT_TRUE(showProfile("TarnK Ash", GetPFF(true, pffCreating)));
  place();
  compare(&dialog, QStringLiteral("tarnk-ash-profile-general"));

  ASSERT_TRUE(showProfile("TarnR Maple", GetPFF(true, pffCreating)));
  // The pictures need the frame in the dialog at a fixed size, so place() follows each show; a new
  // frame is not yet in the layout.
  place();
  EXPECT_EQ(request(utc_set, "EnableFirewall", "true"), 1);
  EXPECT_EQ(request(utc_set, "ActAsDHCP", "true"), 1);
  EXPECT_EQ(request(utc_set, "EnableVPN", "true"), 1);
  // One filter and one route, so that the grids are pictured with a row and not empty.
  request(utc_command, "AddLANtoWAN");
  request(utc_command, "AddRoute");
  for (const char* page : {"tsGeneral", "tsAudio", "tsIP", "tsRouting", "tsDHCP", "tsFirewall", "tsVPN"}) {
    tabs()->setCurrentWidget(find<QWidget>(page));
    // Skips the "ts" of the page's object name, so "tsGeneral" gives the picture name ending in
    // "general".
    compare(&dialog, QStringLiteral("tarnr-maple-profile-%1").arg(QString::fromLatin1(page + 2).toLower()));
  }
  // The forced flush stores the profile with its gateway switches, which the device frame opened
  // next reads to decide what it shows.
  PluginFrameIntf(frame)->FlushChanges(true);
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnR Maple"), &container, &device, frame, 0, &list));
  place(640, 360);
  compare(&dialog, QStringLiteral("tarnr-maple-device"));

  // MAC and ID are given fixed values that agree with each other, so the picture shows the same
  // texts in each run and does not depend on what the earlier frames left in the device.
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  device.UniqueID = DPNameString("024F1D0ABCDE");
  ASSERT_TRUE(showDevice("TarnR Beech"));
  place(520, 300);
  compare(&dialog, QStringLiteral("tarnr-beech-device"));
}

}  // namespace
