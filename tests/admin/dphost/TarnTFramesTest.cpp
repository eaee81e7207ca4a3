// DP_TarnT's and DP_VendorAastra's frames shown by the host through the loaded plug-in files
// (with the configuration-text library beside them): a profile given keys and an expansion module
// through its raw text, a device's text edited as text and read back, and the Aastra module's
// model choice.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "DPTestHost.h"
#include "core/DevicePluginCalls.h"
#include "core/DPSystemFacts.h"
#include "DeviceConflictLine.h"
#include "EditDevice.h"
#include "MDevicesModel.h"
#include "common/VelmVersionNote.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

// Runs device and profile frames from loaded plug-in files against small host objects, then checks
// both the widgets and the records the frames write back. The fixture loads the plug-ins once for
// the suite and gives each test its own container, profile and device; a frame reads these records
// when shown, so a test fills them first. Edits reach the records through FlushChanges, or, in the
// two tests that build a TDeviceEditSession, through the editor's OK button. Modal dialogs are
// answered by scripts that must be queued before the click that opens them. Input checks send real
// key and mouse events, so focus and enabled state count.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// Host side of a frame: answers its numbered queries from a table and remembers the last conflict
// text. A test changes the table before showing a frame to play a different host.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  // Query number to answer. Tests vary two of them: 17 set to 0 takes away the right to modify
  // devices, and 24 set to 1 brings up the failover settings.
  std::map<std::uint32_t, std::uintptr_t> numbers{{17, 1}, {4, 0x0A010101u}, {5, 5060}};
  // Text of the latest SetConflict call only; level and kind are dropped, and each new call
  // overwrites it, so read it right after the flush it belongs to.
  QByteArray lastConflict;
  bool PerformMessage(std::uint32_t m, std::uintptr_t, std::uintptr_t* out) override {
    auto it = numbers.find(m);
    // A number missing from the table counts as unanswered: the result is false and *out is left
    // untouched.
    if (it == numbers.end()) return false;
    *out = it->second;
    return true;
  }
  void SetModified(bool) override {}
  void SetConflict(TConflictLevel, TConflictKind, const char* m) override { lastConflict = m; }

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

class TProfiles : public THostObject<IDeviceProfileList> {
 public:
  // Borrowed pointers: the profiles must outlive the list. An index out of range yields nullptr,
  // because QList::value returns a default-made element instead of asserting.
  QList<IDeviceProfile*> items;
  std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
  IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

// Shared setup for the tests. TearDown runs before the members are destroyed, so the frame is gone
// while the container, profile and device it was shown with still exist.
struct TarnTFrames : ::testing::Test {
  static void SetUpTestSuite() {
    // Static, so the folder outlives this function and still exists when the suite's teardown
    // unloads the plug-ins; it is deleted at program exit.
    static QTemporaryDir dir;
    // The copies get fixed file names whatever the build calls its outputs, and all three must be
    // in place before the folder is loaded.
    QFile::copy(QStringLiteral(DP_TARNT_FILE), dir.filePath(QStringLiteral("DP_TarnT.plg")));
    QFile::copy(QStringLiteral(DP_AASTRA_FILE), dir.filePath(QStringLiteral("DP_VendorAastra.plg")));
    QFile::copy(QStringLiteral(AASTRA_LIB_FILE), dir.filePath(QStringLiteral("libAastraConfigLib.so")));
    TDevicePluginManager::Instance().LoadFromFolder(dir.path());
  }
  // Runs after the last test, when each TearDown has already freed its frame; a frame's code lives
  // in the plug-in, so none may outlast the unload.
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }

  QWidget dialog;
  TContainer container;
  THostProfile profile;
  // Null until a SmartShow call fills it in; find() and PluginFrameIntf need it set.
  QObject* frame = nullptr;
  void SetUp() override {
    // The layout installs itself on the dialog, which then owns it.
    new QVBoxLayout(&dialog);
    // The same id as device.ProfileID in showEbonyDevice, so the device finds its profile in the
    // list.
    profile.ProfileID = 7;
    profile.Name = DPNameString("Front desk");
    // The script queue is shared by the whole process. Clearing it before and after each test
    // keeps an unused script from answering a later test's dialog.
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    PluginFrame_Free(frame);
    qtvcl::DialogRunner::ClearScript();
  }
  // Searches the frame's whole child tree by object name and type. Returns nullptr when either
  // does not match, so a renamed widget shows up as a null pointer.
  template <class T>
  T* find(const char* name) {
    return frame->findChild<T*>(QLatin1String(name));
  }
  // A device "dev1" of the (TarnT Ebony) profile, its frame shown.
  TProfiles deviceProfiles;
  THostDevice device;
  // Set profile.Custom and the container's answers before calling this, as the frame takes them in
  // while it is shown. Returns whether showing worked.
  bool showEbonyDevice() {
    profile.DeviceType = DPNameString("TarnT Ebony");
    deviceProfiles.items = {&profile};
    device.ProfileID = 7;
    device.UniqueID = DPNameString("dev1");
    device.Mac.mac[5] = 1;
    return PluginFrame_SmartShowDevice(QStringLiteral("TarnT Ebony"), &container, &device, frame, 0, &deviceProfiles);
  }
};

TEST_F(TarnTFrames, ProfileKeysAndExpansionModuleThroughTheRawText) {
  profile.DeviceType = DPNameString("TarnT Ebony");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnT Ebony"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  auto* tabs = find<QTabWidget>("pcMain");
  ASSERT_NE(tabs, nullptr);
  // The raw text is on the last tab; picking it by count keeps the test working when tabs are
  // added before it.
  tabs->setCurrentIndex(tabs->count() - 1);
  auto* memo = find<QPlainTextEdit>("mConfig");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("softkey1 label : Voicemail")));
  // The slot count line is replaced, not appended, so the text never holds both 0 and 1 for it.
  // The lines for the module and the keys are new and go at the end.
  memo->setPlainText(memo->toPlainText().replace(QStringLiteral("vedavo slot count : 0"), QStringLiteral("vedavo slot count : 1")) +
                     QStringLiteral("\nvedavo slot1 : 560EM\nexpmod1 key1 type : blf\nexpmod1 key1 label : Desk\n"
                                    "expmod1 key1 value : 21\nsoftkey7 type : speeddial\nsoftkey7 value : 300\n"));
  // Leaving the raw text tab is what hands the typed text to the other controls. The index check
  // that follows proves the frame let the tab go and did not hold it over a text error.
  tabs->setCurrentIndex(0);
  ASSERT_EQ(tabs->currentIndex(), 0);
  // Index 1 mirrors the typed "vedavo slot count : 1".
  EXPECT_EQ(find<QComboBox>("cbExpansionModules")->currentIndex(), 1);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  // The memo text used bare line feeds; the stored text ends its lines with CR LF, so the checks
  // include "\r\n" and also prove that no value was cut or extended.
  EXPECT_TRUE(profile.Custom.contains("vedavo slot count : 1\r\n"));
  EXPECT_TRUE(profile.Custom.contains("vedavo slot1 : 560EM\r\n"));
  EXPECT_TRUE(profile.Custom.contains("expmod1 key1 label : Desk\r\n"));
  EXPECT_TRUE(profile.Custom.contains("softkey7 value : 300\r\n"));
}

TEST_F(TarnTFrames, DeviceTextEditedAsTextAndReadBack) {
  profile.Custom = "sip line1 registrar vedavo source : 0\r\n";
  ASSERT_TRUE(showEbonyDevice());
  // Queued first because the click on btnAdvanced does not return until its dialog has closed.
  // Returning d->result() passes on what the OK click really did, so a refused OK would not look
  // accepted.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    d->findChild<QPlainTextEdit*>(QStringLiteral("mText"))
        ->setPlainText(QStringLiteral("sip line1 screen name : Reception\nsip line1 password : \"p#1\"\n"));
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  find<QPushButton>("btnAdvanced")->click();
  EXPECT_EQ(find<QLineEdit>("edScreenName")->text(), QStringLiteral("Reception"));
  // The quotes belong to the text form only: "p#1" is written quoted, shown bare in the edit, and
  // quoted again when stored.
  EXPECT_EQ(find<QLineEdit>("edSIPProxyPassword")->text(), QStringLiteral("p#1"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(device.Custom.contains("sip line1 screen name : Reception\r\n"));
  EXPECT_TRUE(device.Custom.contains("sip line1 password : \"p#1\"\r\n"));
  // The screen name is also copied to the device's own Greeting field, not just to its
  // configuration text.
  EXPECT_EQ(device.Greeting, QStringLiteral("Reception"));
}

// Line 1's device id and password are the device's own, kept in the system's code page: a typed
// character that page cannot carry is refused on its edit (a password's message names no character)
// and nothing is stored with "?" for it; typed back to a text the page keeps, it is stored.
// Key events as the keyboard sends them: Ctrl+A, then one key for each character.
void retype(QWidget* w, const QString& text) {
  // sendEvent delivers at once, so the widget has handled every key when retype returns and the
  // caller can check straight away.
  auto send = [w](int key, Qt::KeyboardModifiers mods, const QString& t) {
    QKeyEvent press(QEvent::KeyPress, key, mods, t);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, t);
    QApplication::sendEvent(w, &release);
  };
  // Selecting everything makes the first typed character replace the old text. With an empty text
  // nothing is typed, so the old content stays, merely selected.
  send(Qt::Key_A, Qt::ControlModifier, QString());
  // The edit inserts the event's text, not its key code, so Key_unknown serves for characters that
  // have no key of their own.
  for (QChar c : text) send(Qt::Key_unknown, Qt::NoModifier, QString(c));
}

TEST_F(TarnTFrames, LineOneDeviceIdAndPasswordOutsideTheCodePageAreRefused) {
  ASSERT_TRUE(showEbonyDevice());
  // The frame must sit in a visible window for its edits to pass the isVisible check and take
  // focus. The dialog becomes its parent, yet TearDown still frees the frame first.
  dialog.layout()->addWidget(qobject_cast<QWidget*>(frame));
  dialog.show();
  struct Case {
    const char* edit;
    const char* refusal;
    const char* kept;
  };
  // Both cases work on the same device, so the second starts from what the first stored: its
  // device id is already "desk7".
  for (const Case& c : {Case{"edDeviceId", "Invalid character \"U+043F\" in Device ID", "desk7"},
                        Case{"edSIPProxyPassword", "Invalid character in SIP Proxy Password", "pw7"}}) {
    SCOPED_TRACE(c.edit);
    auto* edit = find<QLineEdit>(c.edit);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible() && edit->isEnabled() && !edit->isReadOnly());
    // Taken anew in each pass, just before typing, so that a refused flush can be compared with
    // the values in force at that moment.
    const QByteArray id = DPNameText(device.UniqueID), password = DPNameText(device.ProxyPassword);
    edit->setFocus();
    retype(edit, QStringLiteral("\u043F\u0430\u0440"));  // Cyrillic
    // All three characters must land in the edit. Otherwise the flush would be judging some other
    // text and its refusal would prove nothing.
    ASSERT_EQ(edit->text().size(), 3);
    // One refused field fails the whole flush; the checks below make sure that neither the id nor
    // the password was touched.
    EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
    EXPECT_EQ(container.lastConflict, QByteArray(c.refusal));
    EXPECT_EQ(DPNameText(device.UniqueID), id);
    EXPECT_EQ(DPNameText(device.ProxyPassword), password);
    // A lossy conversion would turn the three characters into three question marks.
    EXPECT_FALSE(device.Custom.contains("???")) << device.Custom.constData();
    retype(edit, QLatin1String(c.kept));
    ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
    // string_view compares the characters; comparing the const char pointers themselves would
    // compare addresses.
    const bool isId = std::string_view(c.edit) == "edDeviceId";
    EXPECT_EQ(DPNameText(isId ? device.UniqueID : device.ProxyPassword), QByteArray(c.kept));
  }
}

// The same in the device editor: while line 1's device id or password is refused, OK is disabled
// and does not save, and the line number cannot be switched away (the refused text and its error
// stay shown); typed back to a text the page keeps, OK saves it.
void click(QWidget* w) {
  // The events go straight to the widget. Qt drops mouse events on a disabled widget, so clicking
  // a disabled button this way does nothing, as with a real mouse.
  const QPointF at = QRectF(w->rect()).center();
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // On release the left button is what changed but is no longer held, hence NoButton as the held
    // state.
    QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton, t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
}

TEST_F(TarnTFrames, ARefusedLineOneTextStaysInTheDeviceEditorUntilMended) {
  // An administrator who may modify devices.
  struct TMayModify : TDPSystemFacts {
    bool CanModifyDevices() override { return true; }
  };
  SetDPSystemFacts(std::make_shared<TMayModify>());
  // Puts the facts back from its destructor, so also when an ASSERT leaves the test early. It is
  // declared before the editor and therefore outlives it.
  struct TRestore {
    ~TRestore() { SetDPSystemFacts(nullptr); }
  } restore;
  struct Case {
    const char* edit;
    const char* refusal;
    const char* kept;
  };
  for (const Case& c : {Case{"edDeviceId", "Invalid character \"U+043F\" in Device ID", "desk7"},
                        Case{"edSIPProxyPassword", "Invalid character in SIP Proxy Password", "pw7"}}) {
    SCOPED_TRACE(c.edit);
    // A fresh session for each case, so one case's save cannot reach the next. It is declared
    // before the editor, which is thus destroyed first.
    TDeviceEditSession session;
    session.DeviceType = QStringLiteral("TarnT Ebony");
    TDPProfileValues pv;
    pv.ProfileID.dbID = 7;
    pv.DeviceType = "TarnT Ebony";
    pv.Name = "Front desk";
    pv.Custom = "sip line1 registrar vedavo source : 0\r\nsip line2 registrar vedavo source : 1\r\n";
    session.Profiles.push_back(std::make_unique<TDPProfileObject>(pv));
    // Same type and settings under another id and name, so that switching profiles has somewhere
    // to go while the frame stays the same.
    TDPProfileValues other = pv;
    other.ProfileID.dbID = 8;
    other.Name = "Lobby";
    session.Profiles.push_back(std::make_unique<TDPProfileObject>(other));
    session.ProfileList = std::make_unique<TDPProfileListObject>();
    // The list gets interface pointers only; session.Profiles keeps owning the objects.
    for (const auto& p : session.Profiles) session.ProfileList->Add(p->Intf());
    TDPDeviceValues dv;
    dv.ProfileID = pv.ProfileID;
    dv.UniqueID = "dev1";
    dv.ProxyPassword = "pw1";
    dv.Custom = "sip line1 password : pw1\r\n";
    dv.Mac[5] = 1;
    session.Device = std::make_unique<TDPDeviceObject>(dv, session.Profiles.front()->Intf());
    TdlgEditDevice editor;
    ASSERT_TRUE(editor.InitEditDialog(session));
    editor.show();
    QWidget* shown = qobject_cast<QWidget*>(editor.CurrentFrame());
    ASSERT_NE(shown, nullptr);
    auto* edit = shown->findChild<QLineEdit*>(QLatin1String(c.edit));
    auto* lines = shown->findChild<QComboBox*>(QStringLiteral("cbRegNumber"));
    ASSERT_TRUE(edit && lines);
    ASSERT_EQ(lines->count(), 2);
    ASSERT_EQ(lines->currentIndex(), 0);
    edit->setFocus();
    retype(edit, QStringLiteral("\u043F\u0430\u0440"));  // Cyrillic
    ASSERT_EQ(edit->text().size(), 3);
    // The editor reports the refusal while typing, with no flush asked for, and its conflict line
    // puts "Input Error: " before the frame's message.
    EXPECT_EQ(editor.frameConflictLine->RealConflictMessage(), QStringLiteral("Input Error: ") + QLatin1String(c.refusal));
    EXPECT_FALSE(editor.btnOK->isEnabled());
    click(editor.btnOK);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_NE(editor.result(), int(QDialog::Accepted));
    // Line 2 asked for with the keyboard: line 1 stays, with its text and its error.
    lines->setFocus();
    // Unhindered, Down would move the combo box from index 0 to 1.
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent down(t, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(lines, &down);
    }
    EXPECT_EQ(lines->currentIndex(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("\u043F\u0430\u0440"));
    EXPECT_EQ(editor.frameConflictLine->RealConflictMessage(), QStringLiteral("Input Error: ") + QLatin1String(c.refusal));
    // The refused switch also sends the focus back from the combo box to the edit at fault.
    EXPECT_EQ(editor.focusWidget(), edit);
    EXPECT_FALSE(editor.btnOK->isEnabled());
    // Another profile picked with the keyboard shows the stored values again: no refusal stands
    // over them and the line can change; then the first profile again, and the text refused anew.
    auto* profiles = shown->findChild<QComboBox*>(QStringLiteral("cbProfile"));
    ASSERT_NE(profiles, nullptr);
    ASSERT_EQ(profiles->count(), 2);
    // The order of the two profiles is not assumed: from index 0 the key is Down, from index 1 it
    // is Up, and the way back uses the opposite key.
    const int before = profiles->currentIndex();
    const auto key = [](QWidget* w, Qt::Key k) {
      for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(t, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
      }
    };
    profiles->setFocus();
    key(profiles, before == 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(profiles->currentIndex(), before);
    EXPECT_NE(edit->text(), QStringLiteral("\u043F\u0430\u0440"));
    EXPECT_FALSE(editor.frameConflictLine->RealConflictMessage().startsWith(QLatin1String("Input Error")))
        << editor.frameConflictLine->RealConflictMessage().toStdString();
    key(profiles, before == 0 ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(profiles->currentIndex(), before);
    edit->setFocus();
    retype(edit, QStringLiteral("\u043F\u0430\u0440"));
    EXPECT_EQ(editor.frameConflictLine->RealConflictMessage(), QStringLiteral("Input Error: ") + QLatin1String(c.refusal));
    // Mended: OK saves the typed text.
    retype(edit, QLatin1String(c.kept));
    ASSERT_TRUE(editor.btnOK->isEnabled()) << editor.frameConflictLine->RealConflictMessage().toStdString();
    click(editor.btnOK);
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    const TDPDeviceValues saved = session.Device->Values();
    const bool isId = std::string_view(c.edit) == "edDeviceId";
    // Only the edited field may change: the first case saves "desk7" with "pw1", the second "dev1"
    // with "pw7".
    EXPECT_EQ(saved.UniqueID, isId ? QByteArray(c.kept) : QByteArray("dev1"));
    EXPECT_EQ(saved.ProxyPassword, isId ? QByteArray("pw1") : QByteArray(c.kept));
    // None of the values used here contains a question mark, so even one would come from a lossy
    // conversion.
    EXPECT_FALSE(saved.Custom.contains("?")) << saved.Custom.constData();
  }
}

// A MAC address typed short is refused at once on the conflict line; another profile picked then
// shows the stored address again, and the refusal no longer stands over it.
TEST_F(TarnTFrames, AnotherProfileShowsTheStoredMacWithoutTheEarlierRefusal) {
  struct TMayModify : TDPSystemFacts {
    bool CanModifyDevices() override { return true; }
  };
  SetDPSystemFacts(std::make_shared<TMayModify>());
  struct TRestore {
    ~TRestore() { SetDPSystemFacts(nullptr); }
  } restore;
  TDeviceEditSession session;
  session.DeviceType = QStringLiteral("TarnT Ebony");
  TDPProfileValues pv;
  pv.ProfileID.dbID = 7;
  pv.DeviceType = "TarnT Ebony";
  pv.Name = "Front desk";
  pv.Custom = "sip line1 registrar vedavo source : 0\r\n";
  session.Profiles.push_back(std::make_unique<TDPProfileObject>(pv));
  TDPProfileValues other = pv;
  other.ProfileID.dbID = 8;
  other.Name = "Lobby";
  session.Profiles.push_back(std::make_unique<TDPProfileObject>(other));
  session.ProfileList = std::make_unique<TDPProfileListObject>();
  for (const auto& p : session.Profiles) session.ProfileList->Add(p->Intf());
  TDPDeviceValues dv;
  dv.ProfileID = pv.ProfileID;
  dv.UniqueID = "dev1";
  // Only the last byte is set, which gives the "00-00-00-00-00-01" expected below.
  dv.Mac[5] = 1;
  session.Device = std::make_unique<TDPDeviceObject>(dv, session.Profiles.front()->Intf());
  TdlgEditDevice editor;
  ASSERT_TRUE(editor.InitEditDialog(session));
  editor.show();
  QWidget* shown = qobject_cast<QWidget*>(editor.CurrentFrame());
  ASSERT_NE(shown, nullptr);
  auto* mac = shown->findChild<QLineEdit*>(QStringLiteral("edMAC"));
  auto* profiles = shown->findChild<QComboBox*>(QStringLiteral("cbProfile"));
  ASSERT_TRUE(mac && profiles);
  const QString stored = mac->text();
  EXPECT_EQ(stored, QStringLiteral("00-00-00-00-00-01"));
  mac->setFocus();
  retype(mac, QStringLiteral("12"));
  // Confirms that "12" really is incomplete for the edit before the conflict line is blamed on it.
  ASSERT_FALSE(mac->hasAcceptableInput());
  EXPECT_EQ(editor.frameConflictLine->RealConflictMessage(), QStringLiteral("Input Error: Invalid MAC address"));
  EXPECT_FALSE(editor.btnOK->isEnabled());
  const int before = profiles->currentIndex();
  profiles->setFocus();
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent e(t, before == 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(profiles, &e);
  }
  ASSERT_NE(profiles->currentIndex(), before);
  EXPECT_EQ(mac->text(), stored);
  // Only the input error must be gone; a conflict message of another sort would not fail this
  // check.
  EXPECT_FALSE(editor.frameConflictLine->RealConflictMessage().startsWith(QLatin1String("Input Error")))
      << editor.frameConflictLine->RealConflictMessage().toStdString();
  EXPECT_TRUE(editor.btnOK->isEnabled());
}

// Without the right to modify devices the frame edits nothing, but its text dialog still opens,
// read-only and without OK.
TEST_F(TarnTFrames, WithoutModifyRightsTheTextDialogOpensReadOnly) {
  container.numbers[17] = 0;
  ASSERT_TRUE(showEbonyDevice());
  EXPECT_FALSE(find<QLineEdit>("edScreenName")->isEnabled());
  auto* advanced = find<QPushButton>("btnAdvanced");
  ASSERT_TRUE(advanced->isEnabled());
  // Proves that the script ran. If the dialog never opened, the checks inside the script would be
  // skipped and the test would pass unnoticed.
  bool shown = false;
  qtvcl::DialogRunner::PushScript([&shown](QDialog* d) {
    shown = true;
    EXPECT_TRUE(d->findChild<QPlainTextEdit*>(QStringLiteral("mText"))->isReadOnly());
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    // OK is disabled, so the script ends the dialog with Rejected instead of clicking it.
    return int(QDialog::Rejected);
  });
  advanced->click();
  EXPECT_TRUE(shown);
}

// "DHSG" shows only for the models that have the setting.
TEST_F(TarnTFrames, DhsgShowsOnlyForModelsWithIt) {
  const struct {
    const char* type;
    bool dhsg;
  } cases[] = {{"TarnT Ebony", true}, {"TarnT Acacia", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The frame on hand belongs to the previous model, so it is freed before the next one is
    // shown; on the first pass it is still null.
    PluginFrame_Free(frame);
    profile.DeviceType = DPNameString(c.type);
    // Drops whatever text the previous model's pass left, so each model starts from an empty
    // configuration.
    profile.Custom.clear();
    ASSERT_TRUE(PluginFrame_SmartShowProfile(QString::fromLatin1(c.type), &container, &profile, frame,
                                             GetPFF(true, pffCreating)));
    auto* dhsg = find<QComboBox>("cbDHSG");
    ASSERT_NE(dhsg, nullptr);
    // isHidden tells whether the widget itself was hidden. isVisible would be false for both
    // models, because no window is shown in this test.
    EXPECT_EQ(!dhsg->isHidden(), c.dhsg);
  }
}

// A language file of the profile's own shows as "Custom" without a selection and is kept; the
// list offers only the model's languages.
TEST_F(TarnTFrames, ACustomLanguageIsShownAndKeptButNotOffered) {
  profile.DeviceType = DPNameString("TarnT Ebony");
  // The first line picks entry 1 and the second names the file for it; that file is not one of the
  // model's own, hence no selection.
  profile.Custom = "language : 1\r\nlanguage 1 : lang_own.txt\r\n";
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnT Ebony"), &container, &profile, frame, 0));
  auto* language = find<QComboBox>("cbLanguage");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->currentIndex(), -1);
  EXPECT_EQ(language->placeholderText(), QStringLiteral("Custom"));
  EXPECT_EQ(language->findText(QStringLiteral("Custom")), -1);
  find<QLineEdit>("edLocalUserPass")->setText(QStringLiteral("2468"));
  // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal is sent
  // by hand. Editing an unrelated field makes the flush rewrite the text, which must still hold
  // the language file.
  emit find<QLineEdit>("edLocalUserPass")->textEdited(QStringLiteral("2468"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("language 1 : lang_own.txt\r\n")) << profile.Custom.constData();
}

TEST_F(TarnTFrames, FailoverSettingsShowInANetworkOfSystems) {
  container.numbers[24] = 1;
  profile.DeviceType = DPNameString("TarnT Ebony");
  profile.Custom = "tone set : US\r\n";
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnT Ebony"), &container, &profile, frame, 0));
  // isVisibleTo asks whether the widget would show if the frame did, so the frame needs no visible
  // window.
  EXPECT_TRUE(find<QWidget>("Redundancy")->isVisibleTo(qobject_cast<QWidget*>(frame)));
  EXPECT_TRUE(find<QComboBox>("cbAutoAnswer")->isVisibleTo(qobject_cast<QWidget*>(frame)));
}

TEST_F(TarnTFrames, AastraProfileChoosesItsModel) {
  profile.DeviceType = DPNameString("Aastra");
  profile.Custom = "vedavo phone model : 55i\r\n";
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("Aastra"), &container, &profile, frame, 0));
  auto* model = find<QComboBox>("cbPhoneModel");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->count(), 12);
  // The list shows a longer name than the text stores: "55i" is displayed as "6755i / 55i", and
  // choosing "6739i" below stores "39i".
  EXPECT_EQ(model->currentText(), QStringLiteral("6755i / 55i"));
  QWidget* w = qobject_cast<QWidget*>(frame);
  // The module's own frame class, which its UI-test wrapper is registered for.
  EXPECT_STREQ(w->metaObject()->className(), "TAastraProfileFrame");
  // The caller owns the wrapper that GetWrapper returns, so the unique_ptr deletes it.
  const std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(w));
  EXPECT_NE(wrapper, nullptr);
  // These two settings are hidden for this module, while cbAutoAnswer does show on the TarnT Ebony
  // frame in the failover test.
  EXPECT_FALSE(find<QComboBox>("cbAutoAnswer")->isVisibleTo(w));
  EXPECT_FALSE(find<QComboBox>("cbSendSyslog")->isVisibleTo(w));
  EXPECT_TRUE(find<QComboBox>("cbMissedCalls")->isVisibleTo(w));
  model->setCurrentIndex(model->findText(QStringLiteral("6739i")));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("vedavo phone model : 39i\r\n"));
  // The starting text had no such line; the flush adds it along with the chosen model.
  EXPECT_TRUE(profile.Custom.contains("sip contact matching : 2\r\n"));
}

}  // namespace
