// The Cisco 7960 and generic SIP plug-ins' frames, shown by the host through the loaded plug-ins:
// the configuration text's line ends, the phone label, the capabilities and codecs, the auto-answer
// option, the contact of devices that do not register, the locations, the UI-test wrappers, and
// pictures (fixed size and font; VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "ScreenPicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>

#include "DPTestHost.h"
#include "common/VelmVersionNote.h"
#include "dphost/DevicePluginUtils.h"
#include "grid/VelmSpin.h"
#include "dphost/PluginManager.h"
#include "qtvcl/CodePage1252.h"
#include "utc/UTCWrapper.h"

// Loads both plug-ins once for the whole suite and lets each test play the host against their
// frames. A test names the device type, has a profile or device frame built from the fixture's
// records, edits it through its widgets or the UI-test wrapper, and flushes the edits back into
// the same records. Showing again builds a new frame from those records, which is how the round
// trips are checked. The container stub answers the frame's messages and keeps the last conflict
// text, which tells why a flush was refused.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// Static storage, so the names outlive each container whose location list refers to them.
char gNorth[] = "North";
char gSouth[] = "South";

// Stands in for the host around a frame. Each test has its own, so answers changed in one test do
// not reach the next.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  // Answers by message number. Message 17 governs editing: with 0 the frames come up read-only. A
  // number not in the map is refused.
  std::map<std::uint32_t, std::uintptr_t> numbers{{17, 1}, {4, 0x0A000005}, {5, 5060}};
  TdpLocationStructArray locations{{11, gNorth}, {12, gSouth}};
  // Overwritten by each report and never cleared here, so after a successful step it may still
  // hold older text.
  QByteArray lastConflict;
  // The host's first free number for a device prefix; unset: the host gives no answer.
  std::function<std::int32_t(const QByteArray&)> firstFree;
  // The order matters for message 1: firstFree answers it when set, otherwise it falls through to
  // the map, where a test can put a fixed number such as 40.
  bool PerformMessage(std::uint32_t m, std::uintptr_t params, std::uintptr_t* out) override {
    // The prefix arrives as a C string in params. The cast through 32 bits keeps a negative answer
    // from being sign-extended: -4 goes out as 0xFFFFFFFC, also where uintptr_t has 64 bits.
    if (m == 1 && firstFree) {
      *out = std::uintptr_t(std::uint32_t(firstFree(QByteArray(reinterpret_cast<const char*>(params)))));
      return true;
    }
    // Hands out the address of the member, not a copy, so it is valid only as long as this
    // container.
    if (m == 2) {  // the host's locations
      *out = reinterpret_cast<std::uintptr_t>(&locations);
      return true;
    }
    auto it = numbers.find(m);
    // A refused message leaves *out untouched.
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
  // Not owned. The fixture puts the address of its own profile here, so later changes to that
  // profile show through the list.
  QList<IDeviceProfile*> items;
  std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
  // QList::value gives a null pointer for an index out of range instead of asserting.
  IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

// The records are new for each test while the plug-ins stay loaded. Call UseType first, then a
// Show method, then place() if the test looks at visibility, position or pictures.
struct ThinFrames : ::testing::Test {
  // Style, font, pixel size and hinting are fixed before any widget exists, because the pictures
  // depend on all of them.
  static void SetUpTestSuite() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(f);
    // Static, so the folder with the loaded libraries is not deleted when this function returns.
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_CISCO_FILE), dir.filePath(QStringLiteral("DP_VendorCisco7960.plg")));
    QFile::copy(QStringLiteral(DP_ANYSIP_FILE), dir.filePath(QStringLiteral("DP_AnySIP.plg")));
    TDevicePluginManager::Instance().LoadFromFolder(dir.path());
  }
  // Runs after the last TearDown, so no frame made by a plug-in is left when its code is unloaded.
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }

  QWidget dialog;
  TContainer container;
  THostProfile profile;
  TProfiles list;
  THostDevice device;
  // Replaced by each Show call. Widget pointers found in the earlier frame dangle from then on and
  // must be looked up again.
  QObject* frame = nullptr;
  QString type;

  void SetUp() override {
    auto* l = new QVBoxLayout(&dialog);
    // Without margins the frame fills the dialog to its edges, so the pictures hold nothing but
    // the frame.
    l->setContentsMargins(0, 0, 0, 0);
    list.items = {&profile};
    // The same id that UseType gives the profile, which ties the device to it.
    device.ProfileID = 7;
    device.DeviceID = 21;
  }
  // Sets the type the Show methods pass on, and the profile's id, name and type. Other profile
  // fields keep what an earlier step left in them.
  void UseType(const char* deviceType, const char* name) {
    type = QString::fromLatin1(deviceType);
    profile.ProfileID = 7;
    profile.Name = DPNameString(name);
    profile.DeviceType = DPNameString(deviceType);
  }
  // Frees the frame while the container, the records and the dialog it was given still exist; the
  // members are destroyed only later.
  void TearDown() override { PluginFrame_Free(frame); }
  // The old pointer is cleared before the call, so a show that fails cannot leave a freed frame
  // for TearDown to free a second time.
  bool ShowProfile(TPluginFrameFlags flags = 0) {
    PluginFrame_Free(frame);
    frame = nullptr;
    return PluginFrame_SmartShowProfile(type, &container, &profile, frame, flags);
  }
  // Unlike the profile frame, a device frame also gets the profile list, from which its profile is
  // chosen by name.
  bool ShowDevice(TPluginFrameFlags flags = 0) {
    PluginFrame_Free(frame);
    frame = nullptr;
    return PluginFrame_SmartShowDevice(type, &container, &device, frame, flags, &list);
  }
  // Needs a frame from a successful show. Until the dialog is shown, isVisible() is false for
  // every widget in it, so a check that something is hidden would pass for the wrong reason.
  // Processing events lets the layout settle before positions are read.
  void place(int w = 520, int h = 420) {
    dialog.layout()->addWidget(qobject_cast<QWidget*>(frame));
    dialog.resize(w, h);
    dialog.show();
    qobject_cast<QWidget*>(frame)->show();
    QApplication::processEvents();
  }
  // Null when no descendant has both this object name and this type.
  template <class T>
  T* find(const char* name) {
    return frame->findChild<T*>(QLatin1String(name));
  }
  // The wrapper is given the address of the request, so the caller owns the request and must keep
  // it alive as long as the wrapper. A missing wrapper is recorded as a failure and returned as
  // null for the caller to check.
  std::unique_ptr<TUTCGenericWrapper> Wrapper(const char* name, const char* p2, TUTCRequest& request) {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    EXPECT_NE(wrapper, nullptr);
    request.name = name;
    request.p2 = p2;
    if (wrapper) wrapper->SetParams(&request);
    return wrapper;
  }
  bool Set(const char* name, const char* p2) {
    // Declared before the wrapper, hence destroyed after it.
    TUTCRequest request;
    auto w = Wrapper(name, p2, request);
    return w && w->UTCSet();
  }
  int Command(const char* name, const char* p2) {
    TUTCRequest request;
    auto w = Wrapper(name, p2, request);
    // -2 stands apart from the wrapper's own answers: 0 for done, -1 for an unknown name.
    return w ? w->UTCCommand() : -2;
  }
  // Writes the edits into the record the frame was shown with. On false, the reason is in
  // container.lastConflict.
  bool Flush() { return PluginFrameIntf(frame)->FlushChanges(false); }
};

// The auto-answer option of the stored profile; -1 when missing.
int AutoAnswer(const THostProfile& p) {
  for (int i = 0; i < p.Options.Count(); ++i)
    if (p.Options.Items(i)->Tag == POT_AutoAnswerType) return p.Options.Items(i)->Value;
  return -1;
}

// Types each character as a key press carrying its text, as a keyboard layout with that character does.
void typeChars(QWidget* w, const QString& text) {
  // The line edit takes the text of the event and not its key code, so characters without a key of
  // their own work too. sendEvent delivers at once: when the loop ends, the edit has handled every
  // character.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

void compare(QWidget* w, const QString& name) {
  screenpicture::Settle(200);
  // A fixed pixel format without alpha, whatever format the platform grabs in.
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
}

// ---- Cisco 7960 ----

TEST_F(ThinFrames, CiscoConfigurationTextKeepsItsLinesAndOptions) {
  UseType("CISCO 7960", "Cisco desks");
  ASSERT_TRUE(ShowProfile());
  place();
  auto* memo = find<QPlainTextEdit>("mCisco7960Config");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Entered with CR LF. The stored text must hold no CR, and the memo must show two lines again,
  // not four.
  EXPECT_TRUE(Set("SetText", "line1_name: 201\r\nproxy1_address: 10.1.2.3"));
  EXPECT_TRUE(Set("SendSyslog", "True"));
  EXPECT_TRUE(Set("AllowLocation", "True"));
  EXPECT_FALSE(Set("NoSuchName", "x"));
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
  EXPECT_TRUE(profile.SyslogIfNotRegistered);
  EXPECT_TRUE(profile.AllowLocationSpecOnPhone);
  EXPECT_TRUE(profile.Custom.contains("Other")) << profile.Custom.toStdString();
  EXPECT_FALSE(profile.Custom.contains("\r")) << profile.Custom.toStdString();
  // Shown again: the same two lines, no doubled line ends.
  ASSERT_TRUE(ShowProfile());
  // The second show freed the frame that held the first memo.
  memo = find<QPlainTextEdit>("mCisco7960Config");
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("line1_name: 201\nproxy1_address: 10.1.2.3"));
  EXPECT_TRUE(find<QCheckBox>("chbSyslogIfNotRegistered")->isChecked());
  // Flushed and shown again, so the check covers the stored text and not only the emptied memo.
  EXPECT_TRUE(Set("DeleteText", ""));
  ASSERT_TRUE(Flush());
  ASSERT_TRUE(ShowProfile());
  EXPECT_TRUE(find<QPlainTextEdit>("mCisco7960Config")->toPlainText().isEmpty());
}

TEST_F(ThinFrames, CiscoFramesAreReadOnlyWithoutTheRight) {
  UseType("CISCO 7960", "Cisco desks");
  // Must be set before the show, which builds the frame with this answer.
  container.numbers[17] = 0;
  ASSERT_TRUE(ShowProfile());
  EXPECT_TRUE(find<QPlainTextEdit>("mCisco7960Config")->isReadOnly());
  EXPECT_FALSE(Set("SendSyslog", "True"));
  ASSERT_TRUE(ShowDevice());
  // Either way of locking the edit will do.
  EXPECT_TRUE(find<QLineEdit>("edPhoneLabel")->isReadOnly() || !find<QLineEdit>("edPhoneLabel")->isEnabled());
}

TEST_F(ThinFrames, CiscoDeviceHasAPhoneLabelAndNoAddress) {
  UseType("CISCO 7960", "Cisco desks");
  ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating)));
  place();
  EXPECT_EQ(find<QLineEdit>("edPhoneLabel")->text(), QStringLiteral("Cisco 7960"));
  EXPECT_FALSE(find<QWidget>("velmipIP")->isVisible());
  EXPECT_FALSE(find<QLabel>("stIP")->isVisible());
  // The id is the MAC without its dashes: 00-11-22-AA-BB-CC becomes 001122AABBCC.
  EXPECT_TRUE(Set("MAC", "00-11-22-AA-BB-CC"));
  EXPECT_EQ(find<QLineEdit>("edUniqueID")->text(), QStringLiteral("001122AABBCC"));  // a new device follows its MAC
  // The link is cut first, so that the id set next is the one stored and not the MAC.
  EXPECT_TRUE(Set("UseMACAsID", "False"));
  EXPECT_TRUE(Set("DeviceID", "2001"));
  EXPECT_TRUE(Set("PhoneLabel", "Front desk"));
  EXPECT_TRUE(Set("Profile", "Cisco desks"));
  EXPECT_FALSE(Set("IP", "10.0.0.1"));
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
  EXPECT_EQ(device.Greeting, QStringLiteral("Front desk"));
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("2001"));
  EXPECT_EQ(device.Mac.mac[5], 0xCC);
}

TEST_F(ThinFrames, CiscoRangeKeepsTheRowsItShows) {
  UseType("CISCO 7960", "Cisco desks");
  // firstFree is unset here, so message 1 is answered with 40 from the map.
  container.numbers[1] = 40;
  for (const bool range : {false, true}) {
    ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating) | (range ? PluginFrameFlag(pffRange) : 0)));
    place();
    EXPECT_EQ(find<QWidget>("velmseStartNumber")->isVisible(), range);
    // A range has a start number where a single device has the link between id and MAC.
    EXPECT_EQ(find<QCheckBox>("cbIDLinkedToMAC")->isVisible(), !range);
    EXPECT_TRUE(find<QLineEdit>("edPhoneLabel")->isVisible());
    EXPECT_FALSE(find<QWidget>("velmipIP")->isVisible());
    // The label row sits right under the password row, with no gap left by the hidden address.
    const int gap = find<QLineEdit>("edPhoneLabel")->y() - find<QLineEdit>("edProxyPassword")->y();
    // Neighbouring rows lie little more than one edit height apart; an empty row between them
    // would bring the distance to two heights or more.
    EXPECT_LT(gap, 2 * find<QLineEdit>("edPhoneLabel")->height()) << range;
  }
}

// ---- generic SIP ----

TEST_F(ThinFrames, GenericProfileEditsTheCapabilities) {
  UseType("Generic", "Any SIP");
  ASSERT_TRUE(ShowProfile(PluginFrameFlag(pffCreating)));
  place();
  auto* answer = find<QComboBox>("cbAutoAnswer");
  ASSERT_EQ(answer->count(), 2);
  EXPECT_EQ(answer->currentText(), QStringLiteral("None"));
  EXPECT_TRUE(find<QCheckBox>("cbSendsSIPRegister")->isChecked());
  // Each name checks its box; an unknown name answers -1.
  const std::pair<const char*, bool THostProfile::*> boxes[] = {
      {"SendsSIP", &THostProfile::SendsSIPRegister},   {"EarlyMedia", &THostProfile::SupportsEarlyMedia},
      {"ReplaceHeader", &THostProfile::SupportsAssertedIdentity},
      {"UnsolicitedMWI", &THostProfile::UnsolicitedMWI}, {"SupportsSIPMsg", &THostProfile::SupportsIM},
      {"SendSyslog", &THostProfile::SyslogIfNotRegistered},
      {"AllowLocation", &THostProfile::AllowLocationSpecOnPhone}};
  // Checks all seven boxes. SendsSIP is then unchecked again, so each box is seen to reach its own
  // field.
  for (const auto& b : boxes) EXPECT_EQ(Command(b.first, "True"), 0) << b.first;
  EXPECT_EQ(Command("SendsSIP", "False"), 0);
  EXPECT_EQ(Command("NoSuchBox", "True"), -1);
  // Unchecking all four codecs stores 0.
  for (const char* c : {"G711U", "G711A", "G729A", "G729AB"}) EXPECT_EQ(Command(c, "False"), 0) << c;
  EXPECT_TRUE(Set("NumberOfLines", "4"));
  // A refused value leaves the accepted 4 in place, as the flushed record shows below.
  EXPECT_FALSE(Set("NumberOfLines", "x"));
  EXPECT_FALSE(Set("Other", "4"));
  // The list index is not the stored value: the second entry is stored as 3.
  answer->setCurrentIndex(1);
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
  // Only SendsSIP must come out false. The names are compared as std::string, since comparing two
  // char pointers would compare addresses.
  for (const auto& b : boxes) EXPECT_EQ(profile.*(b.second), std::string(b.first) != "SendsSIP") << b.first;
  EXPECT_EQ(profile.Codecs, 0);
  EXPECT_EQ(profile.NumberOfLines, 4);
  EXPECT_EQ(AutoAnswer(profile), 3);
}

TEST_F(ThinFrames, GenericAutoAnswerValueOutsideTheListIsKept) {
  UseType("Generic", "Any SIP");
  // 5 is 1 + 4, which the frame shows as G711 U and G729 A checked, with G711 A between them
  // unchecked.
  profile.Codecs = 5;
  profile.NumberOfLines = 2;
  profile.SendsSIPRegister = true;
  // Neither list entry stands for 2, so the box shows no selection, and the flush must not replace
  // the value with one of the list's.
  profile.Options.AddOption(POT_AutoAnswerType, 2);
  ASSERT_TRUE(ShowProfile());
  EXPECT_EQ(find<QComboBox>("cbAutoAnswer")->currentIndex(), -1);
  EXPECT_TRUE(find<QCheckBox>("cbCodecG711_U")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("cbCodecG711_A")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("cbCodecG729_A")->isChecked());
  // An unrelated edit, so that the flush has something to write and still has to leave the option
  // and codecs alone.
  EXPECT_EQ(Command("EarlyMedia", "True"), 0);
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
  EXPECT_EQ(AutoAnswer(profile), 2);
  EXPECT_EQ(profile.Codecs, 5);
}

TEST_F(ThinFrames, GenericDeviceNeedsAContactOnlyWithoutRegistration) {
  UseType("Generic", "Any SIP");
  profile.SendsSIPRegister = false;
  // 12 is South in the container's list. Choosing index 0 further down picks North, stored as 11.
  device.NormalLocationID = 12;
  ASSERT_TRUE(ShowDevice());
  place();
  auto* contact = find<QLineEdit>("edContact");
  EXPECT_TRUE(contact->isEnabled());
  EXPECT_EQ(find<QComboBox>("cbLocation")->currentText(), QStringLiteral("South"));
  // With a valid id, the empty contact is the only thing left to refuse.
  EXPECT_TRUE(Set("DeviceID", "3001"));
  EXPECT_FALSE(Flush());
  EXPECT_EQ(container.lastConflict, QByteArray("Contact is empty"));
  // The blanks around the contact are trimmed before it is stored.
  EXPECT_TRUE(Set("Contact", "  sip:3001@10.1.2.3  "));
  find<QComboBox>("cbLocation")->setCurrentIndex(0);
  auto* password = find<QLineEdit>("edProxyPassword");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText(QStringLiteral("secret"));
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
  EXPECT_EQ(device.AssignedContact, QByteArray("sip:3001@10.1.2.3"));
  EXPECT_EQ(device.NormalLocationID, 11);
  EXPECT_EQ(DPNameText(device.ProxyPassword), QByteArray("secret"));
  EXPECT_FALSE(Set("MAC", "00-11-22-33-44-55"));
  // With registration the contact is neither needed nor editable.
  profile.SendsSIPRegister = true;
  // Emptied on purpose: the same empty contact that was refused above must now pass.
  device.AssignedContact.clear();
  ASSERT_TRUE(ShowDevice());
  EXPECT_FALSE(find<QLineEdit>("edContact")->isEnabled());
  EXPECT_TRUE(Set("Profile", "Any SIP"));
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
}

// The id travels in the system code page: a typed character is reported as typed, and a stored
// byte above 0x7F shows as its own character.
TEST_F(ThinFrames, DeviceIdKeepsTheSystemCodePage) {
  UseType("Generic", "Any SIP");
  profile.SendsSIPRegister = true;
  // The hex escape ends before the x, which is no hex digit, so the string is two bytes: 0x80 and
  // x.
  device.UniqueID = DPNameString("\x80x");  // the euro sign in the system code page
  ASSERT_TRUE(ShowDevice());
  place();
  auto* id = find<QLineEdit>("edUniqueID");
  EXPECT_EQ(id->text(), QStringLiteral("\u20acx"));
  const struct {
    QString typed;
    QString bad;  // the character reported; empty: accepted
  } cases[] = {{QStringLiteral("ab\u20ac"), QStringLiteral("\u20ac")},
               {QStringLiteral("a\u0160b"), QStringLiteral("\u0160")},
               {QStringLiteral("caf\u00e9"), QStringLiteral("\u00e9")},
               {QStringLiteral("a?b"), QStringLiteral("?")},
               {QStringLiteral("a\u0416b"), QStringLiteral("U+0416")},  // outside the code page: never "?"
               {QStringLiteral("ab~1"), QString()}};
  for (const auto& c : cases) {
    // Each case starts from an empty edit, so only its own characters can be reported.
    id->setFocus();
    id->selectAll();
    QTest::keyClick(id, Qt::Key_Delete);
    typeChars(id, c.typed);
    // The edit takes every character as typed, even a bad one; the frame only reports it.
    ASSERT_EQ(id->text(), c.typed);
    // There is no flush before this point: the conflict is reported while typing.
    const QString conflict = qtvcl::CodePage1252::ToUnicode(container.lastConflict);  // as the host reads it
    // lastConflict still holds the previous case's complaint unless the frame reports again, so
    // this also proves that a good id replaces the old message.
    if (c.bad.isEmpty()) {
      EXPECT_FALSE(conflict.contains(QStringLiteral("Invalid character"))) << conflict.toStdString();
      continue;
    }
    EXPECT_EQ(conflict, QStringLiteral("Invalid character \"%1\" in Device ID").arg(c.bad)) << conflict.toStdString();
  }
  // A euro sign stored and shown again is still the euro sign.
  id->selectAll();
  typeChars(id, QStringLiteral("\u20ac"));
  EXPECT_FALSE(Flush());
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("\x80x"));  // a refused id is not stored
}

// The device id edit every device frame shares, typed into: its checks outside range mode, and
// in range mode the prefix with the start number the host offers for it.
TEST_F(ThinFrames, DeviceIdAndRangePrefix) {
  UseType("Generic", "Any SIP");
  profile.SendsSIPRegister = true;
  ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating)));
  place();
  auto* id = find<QLineEdit>("edUniqueID");
  // An empty text leaves the edit cleared, which is how the case of the empty id is entered.
  auto retype = [&](QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeChars(edit, text);
  };
  EXPECT_EQ(find<QLabel>("stUniqueID")->text(), QStringLiteral("&Device ID"));
  EXPECT_FALSE(find<QWidget>("velmseStartNumber")->isVisible());
  // The meta-device names are matched with case: bound is refused, while Bound is stored like any
  // other id.
  const struct {
    const char* typed;
    const char* conflict;  // empty: accepted
  } ids[] = {{"", "Device ID is empty"},
             {"bound", "Device ID equals to one of meta devices"},
             {"virtual", "Device ID equals to one of meta devices"},
             {"a b", "Invalid character \" \" in Device ID"},
             {"a@b", "Invalid character \"@\" in Device ID"},
             {"Bound", ""},
             {"Az09!'()*-._~", ""}};
  for (const auto& c : ids) {
    retype(id, QString::fromLatin1(c.typed));
    EXPECT_EQ(Flush(), !*c.conflict) << c.typed;
    if (*c.conflict) EXPECT_EQ(container.lastConflict, QByteArray(c.conflict)) << c.typed;
    else EXPECT_EQ(DPNameText(device.UniqueID), QByteArray(c.typed));
  }
  // The edit holds 31 characters; a longer id pasted in keeps its first 31.
  QApplication::clipboard()->setText(QString(32, QLatin1Char('7')));
  id->selectAll();
  QTest::keyClick(id, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(Flush()) << container.lastConflict.constData();
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray(31, '7'));
  // Outside range mode the host's message 1 answers the hidden start number.
  std::uintptr_t start = 0;
  EXPECT_TRUE(PluginFrameIntf(frame)->PerformMessage(1, 0, &start));
  EXPECT_EQ(start, 1u);

  // Range mode: the prefix may be empty or a meta-device name; the start number follows the host.
  container.firstFree = [](const QByteArray& prefix) { return prefix == "10" ? 1003 : prefix == "9" ? 0 : -4; };
  // Clears the 31 digits stored above, so range mode starts with an empty prefix.
  device.UniqueID = DPNameString("");
  ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating) | PluginFrameFlag(pffRange)));
  place();
  id = find<QLineEdit>("edUniqueID");
  auto* number = frame->findChild<VelmGrid::TVelmSpinEdit*>(QStringLiteral("velmseStartNumber"));
  EXPECT_EQ(find<QLabel>("stUniqueID")->text(), QStringLiteral("&Device Prefix"));
  EXPECT_TRUE(number->isVisible());
  EXPECT_EQ(number->GetValue(), 1);  // no answer for the empty prefix
  EXPECT_TRUE(Flush()) << container.lastConflict.constData();
  // The host answers 0 here, and -4 for prefixes it does not know. Neither is taken as a start
  // number, so 1 stays.
  retype(id, QStringLiteral("9"));
  EXPECT_EQ(number->GetValue(), 1);
  // Typing passes through the prefix 1, answered with -4 and ignored, before 10 gives 1003. The
  // offer also becomes the lowest number the spin edit allows.
  retype(id, QStringLiteral("10"));
  EXPECT_EQ(number->GetValue(), 1003);
  EXPECT_EQ(number->MinValue(), 1003);
  EXPECT_TRUE(PluginFrameIntf(frame)->PerformMessage(1, 0, &start));
  EXPECT_EQ(start, 1003u);
  retype(id, QStringLiteral("9"));  // no number from the host: the offered one stays
  EXPECT_EQ(number->GetValue(), 1003);
  retype(id, QStringLiteral("home"));
  EXPECT_TRUE(Flush()) << container.lastConflict.constData();
  // The same character check as for a single id, but the message names the prefix.
  retype(id, QStringLiteral("a@"));
  EXPECT_FALSE(Flush());
  EXPECT_EQ(container.lastConflict, QByteArray("Invalid character \"@\" in Device Prefix"));
}

TEST_F(ThinFrames, GenericPasswordTakesOnlyItsCharacters) {
  UseType("Generic", "Any SIP");
  profile.SendsSIPRegister = true;
  ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating)));
  auto* password = find<QLineEdit>("edProxyPassword");
  EXPECT_EQ(password->text().size(), 6);  // a random default word
  EXPECT_EQ(password->maxLength(), 31);
  int pos = 0;
  for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{
           {QStringLiteral("Ab9.,:;-_#*()'\"@&%/\\<>~+=?!"), true}, {QStringLiteral("a b"), false},
           {QStringLiteral("caf\u00e9"), false}, {QString(32, QLatin1Char('a')), false}}) {
    // validate() takes a non-const reference and may change the text, so it gets a copy.
    QString t = text;
    // Anything short of Acceptable counts as refused, Intermediate included. The last case is one
    // character over the limit of 31.
    EXPECT_EQ(password->validator()->validate(t, pos) == QValidator::Acceptable, ok) << text.toStdString();
  }
}

TEST_F(ThinFrames, Pictures) {
  UseType("CISCO 7960", "Cisco desks");
  // The form in which the frame stores its text: the memo's content under the key Other.
  profile.Custom = "Other = \"line1_name: 201\"";
  ASSERT_TRUE(ShowProfile());
  place();
  compare(&dialog, QStringLiteral("cisco7960-profile"));
  ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating)));
  place();
  compare(&dialog, QStringLiteral("cisco7960-device"));
  UseType("Generic", "Any SIP");
  // UseType leaves Custom alone, so the Cisco text would otherwise go on into the generic frame.
  profile.Custom.clear();
  ASSERT_TRUE(ShowProfile(PluginFrameFlag(pffCreating)));
  place(560, 520);
  compare(&dialog, QStringLiteral("generic-profile"));
  // Without registration the contact edit is enabled, and the picture shows it that way.
  profile.SendsSIPRegister = false;
  // A new device gets a random password, but the edit masks its six characters, so the picture
  // does not change from run to run.
  ASSERT_TRUE(ShowDevice(PluginFrameFlag(pffCreating)));
  place();
  compare(&dialog, QStringLiteral("generic-device"));
}

}  // namespace
