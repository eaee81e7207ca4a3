// The TarnM plug-in's profile and device frames, shown by the host through the loaded plug-in:
// read-only rules, the masked generated configuration, the device's MAC and password fields, and
// pictures of both frames (fixed size and font; VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "ScreenPicture.h"

#include <QApplication>
#include <QAction>
#include "GridInput.h"
#include <QTest>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <functional>
#include <vector>

#include "DPTestHost.h"
#include "HelpProbe.h"
#include "common/VelmVersionNote.h"
#include "dphost/DevicePluginUtils.h"
#include "dphost/PluginManager.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

#include <memory>

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  std::map<std::uint32_t, std::uintptr_t> numbers{{17, 1}};  // may modify devices
  TDPStringList addresses{{QStringLiteral("10.0.0.5")}, {5060}};
  TDPStringList tftpFiles;
  TDPStringList nodes;  // the network group's systems (answered while it is not empty)
  std::vector<bool> modified;
  QByteArray lastConflict;
  bool PerformMessage(std::uint32_t m, std::uintptr_t, std::uintptr_t* out) override {
    if (m == 13 || m == 19) {
      *out = reinterpret_cast<std::uintptr_t>(m == 13 ? &addresses : &tftpFiles);
      return true;
    }
    if (m == 20 && !nodes.Strings.isEmpty()) {
      *out = reinterpret_cast<std::uintptr_t>(&nodes);
      return true;
    }
    auto it = numbers.find(m);
    if (it == numbers.end()) return false;
    *out = it->second;
    return true;
  }
  void SetModified(bool m) override { modified.push_back(m); }
  void SetConflict(TConflictLevel, TConflictKind, const char* m) override { lastConflict = m; }

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

class TProfiles : public THostObject<IDeviceProfileList> {
 public:
  QList<IDeviceProfile*> items;
  std::int32_t getProfilesCount() override { return std::int32_t(items.size()); }
  IDeviceProfile* getProfile(std::int32_t i) override { return items.value(i); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfileList; }
};

struct TarnMFrames : ::testing::Test {
  static void SetUpTestSuite() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(f);
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), dir.filePath(QStringLiteral("DP_TarnM.plg")));
    TDevicePluginManager::Instance().LoadFromFolder(dir.path());
  }
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }

  QWidget dialog;
  TContainer container;
  THostProfile profile;
  QObject* frame = nullptr;
  void SetUp() override {
    auto* l = new QVBoxLayout(&dialog);
    l->setContentsMargins(0, 0, 0, 0);
    profile.ProfileID = 7;
    profile.Name = DPNameString("Front desk");
    profile.DeviceType = DPNameString("TarnM Birch");
  }
  void TearDown() override { PluginFrame_Free(frame); }
  void place() {
    dialog.layout()->addWidget(qobject_cast<QWidget*>(frame));
    dialog.resize(760, 720);
    dialog.show();
  }
  template <class T>
  T* find(const char* name) {
    return frame->findChild<T*>(QLatin1String(name));
  }
  // A stored TarnM Birch profile and its device of that id, the device frame shown.
  TProfiles deviceProfiles;
  THostDevice device;
  bool showBirchDevice(const char* uniqueId) {
    if (!PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0) ||
        !PluginFrameIntf(frame)->FlushChanges(false))
      return false;
    PluginFrame_Free(frame);
    deviceProfiles.items = {&profile};
    device.ProfileID = 7;
    device.UniqueID = DPNameString(uniqueId);
    return PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &deviceProfiles);
  }
  // "KeyProvisioning" through the device frame's wrapper; the script runs in the key dialog.
  void openDeviceKeys(std::function<int(QDialog*, TUTCGenericWrapper&)> script) {
    std::unique_ptr<TUTCGenericWrapper> frameWrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    ASSERT_NE(frameWrapper, nullptr);
    qtvcl::DialogRunner::PushScript([script](QDialog* d) {
      std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(d));
      return w ? script(d, *w) : int(QDialog::Rejected);
    });
    TUTCRequest request;
    request.name = "KeyProvisioning";
    frameWrapper->SetParams(&request);
    frameWrapper->UTCCommand();
  }
  void showTab(const QString& title) {
    auto* tabs = find<QTabWidget>("pcTabs");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
    QApplication::processEvents();
  }
};

// The two view titles of the advanced views, as the dialog lists them.
QString TarnMConfigKindNameForTest(int kind) {
  return kind == 0 ? QStringLiteral("System generated configuration data - Read only")
                   : QStringLiteral("Custom configuration data");
}

// Columns of the key grid.
enum TKeyColumnForTest : int { kKey = 0, kUseProfile, kType, kLabel, kValue, kLine };

// A wrapper item of a frame: UTCSet (1 or 0) or UTCCommand.
int utcRun(QWidget* w, const char* name, const char* p2, bool set) {
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(w));
  EXPECT_NE(wrapper, nullptr);
  if (!wrapper) return -2;
  TUTCRequest request;
  request.name = name;
  request.p2 = p2;
  wrapper->SetParams(&request);
  return set ? int(wrapper->UTCSet()) : wrapper->UTCCommand();
}

void settle(int ms) { screenpicture::Settle(ms); }

// Clicks a grid cell, opens its editor with F2 and types the text over its value, with no Enter.
void typeIntoCell(VelmGrid::TVedavoGrid* grid, int tag, int row, const char* text) {
  grid_input::Click(grid, tag, grid->GetRowData(row));
  grid_input::Key(grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
}

// A channel may differ by 24, at most 0.5% of the pixels more.
void compare(QWidget* w, const QString& name) {
  settle(200);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
}

TEST_F(TarnMFrames, ProfileFrameEditsAndWritesBack) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(container.modified.back(), true);
  auto* pass = find<QLineEdit>("edLocalAdminPass");
  ASSERT_NE(pass, nullptr);
  EXPECT_TRUE(pass->isEnabled());
  pass->setText(QStringLiteral("s3cret-admin"));
  emit pass->textEdited(pass->text());
  auto* vlan = find<QCheckBox>("chbVLAN_LAN");
  vlan->setChecked(true);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("s3cret-admin"));
  EXPECT_TRUE(profile.Custom.contains("EnableVLAN_LAN") || profile.Custom.contains("VLAN"));
}

// A label of the given page that sits right of the control, on its row.
QLabel* labelRightOf(QWidget* page, QWidget* control, const QString& text) {
  const QRect c(control->mapTo(page, QPoint(0, 0)), control->size());
  for (QLabel* l : page->findChildren<QLabel*>()) {
    const QRect r(l->mapTo(page, QPoint(0, 0)), l->size());
    if (l->text() == text && r.left() >= c.right() && r.top() < c.bottom() && r.bottom() > c.top()) return l;
  }
  return nullptr;
}

// The BLF subscription period is followed by its unit.
TEST_F(TarnMFrames, BlfPeriodIsShownInSeconds) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  showTab(QStringLiteral("General"));
  auto* blf = find<VelmGrid::TVelmSpinEdit>("velmseBLF");
  ASSERT_NE(blf, nullptr);
  QLabel* unit = labelRightOf(find<QTabWidget>("pcTabs")->currentWidget(), blf, QStringLiteral("seconds"));
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->isVisible());
  // The period typed into the spin is the one written back.
  QLineEdit* edit = blf->Edit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("2345"));
  QTest::keyClick(edit, Qt::Key_Tab);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("2345")) << profile.Custom.constData();
}

// The provisioning URL is shown under its caption while there is one: a TFTP server chosen by
// key shows both, a DHCP option neither.
TEST_F(TarnMFrames, ProvisioningUrlPreviewCarriesItsCaption) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  showTab(QStringLiteral("IP && Provisioning"));
  auto* protocol = find<QComboBox>("cbProtocol");
  auto* url = find<QLineEdit>("edURLPreview");
  ASSERT_TRUE(protocol && url);
  ASSERT_TRUE(protocol->isEnabled());
  protocol->setFocus();
  QTest::keyClick(protocol, Qt::Key_Home);
  ASSERT_EQ(protocol->currentText(), QStringLiteral("DHCP (option 66)"));
  QWidget* page = find<QTabWidget>("pcTabs")->currentWidget();
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->text() == QLatin1String("URL preview")) EXPECT_FALSE(l->isVisible());
  EXPECT_FALSE(url->isVisible());
  for (int i = 0; i < protocol->count() && protocol->currentText() != QLatin1String("TFTP"); ++i)
    QTest::keyClick(protocol, Qt::Key_Down);
  ASSERT_EQ(protocol->currentText(), QStringLiteral("TFTP"));
  ASSERT_TRUE(url->isVisible());
  EXPECT_TRUE(url->text().startsWith(QLatin1String("tftp://"))) << url->text().toStdString();
  QLabel* caption = nullptr;
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->text() == QLatin1String("URL preview") && l->isVisible()) caption = l;
  ASSERT_NE(caption, nullptr);
  const QRect c(caption->mapTo(page, QPoint(0, 0)), caption->size()), u(url->mapTo(page, QPoint(0, 0)), url->size());
  EXPECT_LE(c.right(), u.left());  // on the preview's row, before it
  EXPECT_TRUE(c.top() < u.bottom() && c.bottom() > u.top());
  // FTP with a login: the preview names the user, never the password.
  for (int i = 0; i < protocol->count() && protocol->currentText() != QLatin1String("FTP"); ++i)
    QTest::keyClick(protocol, Qt::Key_Down);
  ASSERT_EQ(protocol->currentText(), QStringLiteral("FTP"));
  if (auto* custom = find<QRadioButton>("rbCustom"); custom && custom->isEnabled() && !custom->isChecked())
    QTest::mouseClick(custom, Qt::LeftButton);
  auto* user = find<QLineEdit>("edFTPUserName");
  auto* password = find<QLineEdit>("edFTPPassword");
  ASSERT_TRUE(user && password && user->isEnabled() && password->isEnabled());
  QTest::keyClicks(user, QStringLiteral("prov"));
  QTest::keyClicks(password, QStringLiteral("s3cr@t"));
  EXPECT_TRUE(url->text().startsWith(QLatin1String("ftp://prov:********@"))) << url->text().toStdString();
  EXPECT_FALSE(url->text().contains(QLatin1String("s3cr"))) << url->text().toStdString();
  QTest::keyClick(protocol, Qt::Key_Home);
  EXPECT_FALSE(caption->isVisible());
  EXPECT_FALSE(url->isVisible());
}

// A profile whose location has no time zone shows the empty zone, first in the list; chosen again
// by key after another zone, it is the one stored.
TEST_F(TarnMFrames, TimeZoneListKeepsTheEmptyZone) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  showTab(QStringLiteral("Regional"));
  auto* zone = find<QComboBox>("cbTimeZone");
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->count(), 400);
  EXPECT_EQ(zone->itemText(0), QString());
  EXPECT_EQ(zone->currentIndex(), 0);
  zone->setFocus();
  QTest::keyClick(zone, Qt::Key_Down);
  const QString first = zone->currentText();
  ASSERT_FALSE(first.isEmpty());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains(first.toUtf8())) << profile.Custom.constData();
  PluginFrame_Free(frame);

  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  showTab(QStringLiteral("Regional"));
  zone = find<QComboBox>("cbTimeZone");
  ASSERT_EQ(zone->currentText(), first);
  zone->setFocus();
  QTest::keyClick(zone, Qt::Key_Home);
  EXPECT_EQ(zone->currentIndex(), 0);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_FALSE(profile.Custom.contains(first.toUtf8()));
  PluginFrame_Free(frame);

  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  zone = find<QComboBox>("cbTimeZone");
  EXPECT_EQ(zone->currentIndex(), 0);
  EXPECT_EQ(zone->currentText(), QString());
}

// Text typed into a registration line's cell, with no Enter, is kept by the write-back: the
// check before it closes the grid's editor.
TEST_F(TarnMFrames, TextTypedIntoALineCellIsKeptByTheWriteBack) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(utcRun(qobject_cast<QWidget*>(frame), "Line2.Enable", "1", true), 1);
  showTab(QStringLiteral("SIP"));
  auto* grid = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  ASSERT_NE(grid, nullptr);
  const int voiceMail = 4;  // column of the voice-mail number
  typeIntoCell(grid, voiceMail, 1, "8642");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("LineVoiceMail_1 = 8642,")) << profile.Custom.constData();
  EXPECT_FALSE(grid->EditorMode());
}

// A voice-mail number typed into a line's cell, with no Enter, is in the generated text when the
// Advanced tab is clicked.
TEST_F(TarnMFrames, AdvancedTabShowsTextTypedIntoALineCell) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(utcRun(qobject_cast<QWidget*>(frame), "Line2.Enable", "1", true), 1);
  showTab(QStringLiteral("SIP"));
  auto* grid = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  ASSERT_NE(grid, nullptr);
  typeIntoCell(grid, 4, 1, "8642");  // line 2's voice-mail number
  ASSERT_FALSE(HasFatalFailure());
  QTabBar* bar = find<QTabWidget>("pcTabs")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->count() - 1).center());
  ASSERT_EQ(bar->currentIndex(), bar->count() - 1);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_TRUE(find<QPlainTextEdit>("memoConfig")->toPlainText().contains(QStringLiteral("8642")));
}

// A jitter value typed for a codec, with no Enter, stays with that codec when the toolbar's
// "Decrease Priority" moves it down a row.
TEST_F(TarnMFrames, JitterTypedStaysWithItsCodecWhenItMoves) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  dialog.activateWindow();
  showTab(QStringLiteral("Audio && RTP"));
  auto* codecs = find<VelmGrid::TVedavoGrid>("pvgCodecs");
  ASSERT_NE(codecs, nullptr);
  const int name = 1, minJit = 3;  // columns
  const QString first = TUTCGenericWrapper::PvGridGetText(codecs, name, 0);
  const QString second = TUTCGenericWrapper::PvGridGetText(codecs, name, 1);
  const QString secondJit = TUTCGenericWrapper::PvGridGetText(codecs, minJit, 1);
  ASSERT_NE(secondJit, QStringLiteral("50"));
  grid_input::Click(codecs, minJit, codecs->GetRowData(0));
  grid_input::Key(codecs, Qt::Key_F2);
  ASSERT_TRUE(codecs->EditorMode());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, "50");
  QAction* down = find<QAction>("aDecPriority");
  ASSERT_TRUE(down && down->isEnabled());
  QToolButton* button = nullptr;
  for (QObject* o : down->associatedObjects())
    if (auto* b = qobject_cast<QToolButton*>(o)) button = b;
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(codecs->EditorMode());
  ASSERT_EQ(TUTCGenericWrapper::PvGridGetText(codecs, name, 1), first);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(codecs, minJit, 1), QStringLiteral("50"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(codecs, name, 0), second);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(codecs, minJit, 0), secondJit);
}

// An address typed into the details of line 2, with no Enter, stays with line 2 when line 1 is
// clicked: the details grid then shows line 1, and its editor must not carry the text over.
TEST_F(TarnMFrames, AddressTypedForALineStaysWithItWhenAnotherLineIsPicked) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  EXPECT_EQ(utcRun(qobject_cast<QWidget*>(frame), "Line2.Enable", "1", true), 1);
  showTab(QStringLiteral("SIP"));
  auto* lines = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  auto* addresses = find<VelmGrid::TVedavoGrid>("pvgAddresses");
  ASSERT_TRUE(lines && addresses);
  const int lineNumber = 0, address = 2;  // columns: the line's number, the address's host
  grid_input::Click(lines, lineNumber, lines->GetRowData(1));
  typeIntoCell(addresses, address, 0, "sip2.example.test");  // line 2's registrar
  ASSERT_FALSE(HasFatalFailure());
  grid_input::Click(lines, lineNumber, lines->GetRowData(0));
  EXPECT_FALSE(addresses->EditorMode());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("Address_Registrar_Host_1 = \"sip2.example.test\"")) << profile.Custom.constData();
  EXPECT_FALSE(profile.Custom.contains("Address_Registrar_Host_0 = \"sip2.example.test\"")) << profile.Custom.constData();
}

// The LAN address stands only for a profile of static addresses: under DHCP the device frame
// shows none and the device keeps its assigned address; moved to a static profile it shows it.
TEST_F(TarnMFrames, DeviceLanAddressOnlyForStaticProfiles) {
  profile.Custom = "Model = TarnMBirch";
  THostProfile staticProfile;
  staticProfile.ProfileID = 8;
  staticProfile.Name = DPNameString("Static desk");
  staticProfile.DeviceType = DPNameString("TarnM Birch");
  staticProfile.Custom = "Model = TarnMBirch, NetworkUseStaticIP = 1";
  TProfiles list;
  list.items = {&profile, &staticProfile};
  const std::uint32_t assigned = (10u << 24) | (1u << 8) | 20u;
  for (const std::int64_t profileId : {7, 8}) {
    THostDevice device;
    device.ProfileID = profileId;
    device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
    device.UniqueID = DPNameString("024F1D0ABCDE");
    device.AssignedIP.version = 4;
    device.AssignedIP.ip4 = assigned;
    ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &list));
    auto* lan = find<VelmGrid::TCustomVelmIPAddress>("velmipLAN");
    ASSERT_NE(lan, nullptr);
    const bool isStatic = profileId == 8;
    EXPECT_EQ(lan->GetActualText(), isStatic ? QStringLiteral("10.0.1.20") : QString()) << profileId;
    EXPECT_EQ(lan->isEnabled(), isStatic);
    ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
    const std::uint32_t kept = device.AssignedIP.ip4;
    EXPECT_EQ(kept, assigned);
    if (!isStatic) {
      auto* profiles = find<QComboBox>("cbProfile");
      ASSERT_NE(profiles, nullptr);
      profiles->setCurrentIndex(profiles->findText(QStringLiteral("Static desk")));
      EXPECT_EQ(lan->GetActualText(), QStringLiteral("10.0.1.20"));
      EXPECT_TRUE(lan->isEnabled());
    }
    PluginFrame_Free(frame);
  }
}

TEST_F(TarnMFrames, GeneratedConfigurationHidesPasswordsUntilAsked) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  auto* pass = find<QLineEdit>("edLocalAdminPass");
  pass->setText(QStringLiteral("s3cret-admin"));
  emit pass->textEdited(pass->text());
  auto* tabs = find<QTabWidget>("pcTabs");
  tabs->setCurrentIndex(tabs->count() - 1);
  auto* memo = find<QPlainTextEdit>("memoConfig");
  EXPECT_FALSE(memo->toPlainText().isEmpty());
  EXPECT_FALSE(memo->toPlainText().contains(QStringLiteral("s3cret-admin")));
  EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("********")));
  EXPECT_TRUE(memo->isReadOnly());
  find<QCheckBox>("chbShowPasswords")->setChecked(true);
  EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("s3cret-admin")));
}

TEST_F(TarnMFrames, DefaultProfileIsReadOnlyButItsViewCanBeSwitched) {
  profile.IsDefault = true;
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  EXPECT_FALSE(find<QLineEdit>("edLocalAdminPass")->isEnabled());
  EXPECT_FALSE(find<QComboBox>("cbProtocol")->isEnabled() && find<QComboBox>("cbProtocol")->isVisible() &&
               find<QWidget>("pnlProvisioningDetails")->isEnabled());
  auto* kind = find<QComboBox>("cbConfigKind");
  EXPECT_TRUE(kind->isEnabled());
  kind->setCurrentIndex(1);
  EXPECT_TRUE(find<QPlainTextEdit>("memoConfig")->isReadOnly());
}

// The first line's password is the device's SIP password on the system (31 characters at most):
// the edit takes no more, so what was typed is what the device keeps and shows again.
TEST_F(TarnMFrames, FirstLinePasswordIsTheDevicesOfAtMost31Characters) {
  ASSERT_TRUE(showBirchDevice("024F1D0ABCDE"));
  place();
  auto* password = find<QLineEdit>("edPassword");
  ASSERT_TRUE(password->isEnabled());
  password->setFocus();
  password->selectAll();
  QTest::keyClicks(password, QString(40, QLatin1Char('7')));
  EXPECT_EQ(password->text(), QString(31, QLatin1Char('7')));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(DPNameText(device.ProxyPassword), QByteArray(31, '7'));
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &deviceProfiles));
  EXPECT_EQ(find<QLineEdit>("edPassword")->text(), QString(31, QLatin1Char('7')));
}

TEST_F(TarnMFrames, DeviceFrameFollowsTheMacAndDrawsPasswordsAtRandom) {
  TProfiles list;
  list.items = {&profile};
  THostDevice device;
  device.ProfileID = 7;
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  device.UniqueID = DPNameString("024F1D0ABCDE");
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &list));
  place();
  auto* useMac = find<QCheckBox>("chbUseMAC");
  EXPECT_TRUE(useMac->isChecked());
  auto* mac = find<QLineEdit>("edMAC");
  mac->setText(QStringLiteral("02-4F-1D-0A-BC-DF"));
  emit mac->textEdited(mac->text());
  EXPECT_EQ(find<QLineEdit>("edDeviceID")->text(), QStringLiteral("024F1D0ABCDF"));
  EXPECT_EQ(find<QLineEdit>("edUserName")->text(), QStringLiteral("024F1D0ABCDF"));

  auto* autoFill = find<QCheckBox>("chbAutoFill");
  QSet<QString> seen;
  for (int i = 0; i < 5; ++i) {
    autoFill->setChecked(false);
    autoFill->setChecked(true);
    const QString pw = find<QLineEdit>("edPassword")->text();
    ASSERT_EQ(pw.size(), 6);
    const int n = pw.toInt();
    EXPECT_GE(n, 100000);
    EXPECT_LE(n, 999999);
    seen.insert(pw);
  }
  EXPECT_GT(seen.size(), 1);
  EXPECT_FALSE(find<QLineEdit>("edPassword")->isEnabled());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("024F1D0ABCDF"));
  EXPECT_EQ(DPNameText(device.ProxyPassword).size(), 6);
}

// "What's this?" on a control of a plug-in frame: the host's menu entry, handed to the plug-in,
// starts the mode, and the click asks for the plug-in's context of the frame.
TEST_F(TarnMFrames, WhatsThisOnAFrameControlAsksForThePluginsContext) {
  HelpProbe main;
  QAction entry(QStringLiteral("What's this?"));
  TDevicePluginManager::Instance().SendWhatsThisControls(&entry, nullptr);
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  auto* edit = find<QLineEdit>("edLocalAdminPass");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isVisible());
  entry.trigger();
  ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
  QTest::mouseClick(edit, Qt::LeftButton);
  QElapsedTimer t;
  t.start();
  while (main.requested.isEmpty() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
  ASSERT_EQ(main.requested.size(), 1);
  EXPECT_EQ(main.requested.first(), 1401);
}

TEST_F(TarnMFrames, UiTestWrappersDriveBothFrames) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  auto run = [](QWidget* w, const char* name, const char* p2, bool set) {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(w));
    EXPECT_NE(wrapper, nullptr);
    if (!wrapper) return -2;
    TUTCRequest request;
    request.name = name;
    request.p2 = p2;
    wrapper->SetParams(&request);
    return set ? int(wrapper->UTCSet()) : wrapper->UTCCommand();
  };
  QWidget* w = qobject_cast<QWidget*>(frame);
  EXPECT_EQ(run(w, "LocalAdminPass", "9876", true), 1);
  EXPECT_EQ(run(w, "SubnetMask", "255.255.255.0", true), 1);
  EXPECT_EQ(run(w, "NoSuchControl", "x", true), 0);
  EXPECT_EQ(run(w, "Advanced", "", false), 0);
  EXPECT_EQ(find<QTabWidget>("pcTabs")->tabText(find<QTabWidget>("pcTabs")->currentIndex()), QStringLiteral("Advanced"));
  EXPECT_EQ(run(w, "Keys", "", false), 0);
  EXPECT_EQ(run(w, "SendUDPkeepalive", "true", true), 1);
  EXPECT_TRUE(find<QCheckBox>("chbUDPKeepAlive")->isChecked());
  EXPECT_EQ(run(w, "SendUDPkeepaliveSec", "45", true), 1);
  // The grids by name, their columns by header.
  auto table = [w](bool set, const char* grid, const char* column, const char* value) {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(w));
    TUTCRequest request;
    request.name = grid;
    request.p2 = column;
    request.p3 = value;
    wrapper->SetParams(&request);
    return set ? wrapper->UTCTableSet() : wrapper->UTCTableFind();
  };
  EXPECT_TRUE(table(false, "Codecs", "Codec Name", "G711 U-law"));
  EXPECT_FALSE(table(false, "Codecs", "Codec Name", "G999"));
  EXPECT_FALSE(table(false, "Codecs", "Payload Size", "20"));  // not a column the wrapper names
  EXPECT_TRUE(table(false, "RegNumbers", "Line", "1"));
  EXPECT_TRUE(table(false, "Addresses", " ", "Registrar"));
  EXPECT_FALSE(table(false, "Lines", "Line", "1"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(profile.Custom.contains("9876"));
  PluginFrame_Free(frame);  // one frame variable per kind

  TProfiles list;
  list.items = {&profile};
  THostDevice device;
  device.ProfileID = 7;
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &list));
  w = qobject_cast<QWidget*>(frame);
  EXPECT_EQ(run(w, "DeviceID", "2001", true), 1);
  EXPECT_EQ(run(w, "ScreenName", "Reception", true), 0);  // the TarnM Alder's wrapper only
  QTest::keyClicks(find<QLineEdit>("edScreenName"), QStringLiteral("Reception"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("2001"));
  EXPECT_EQ(device.Greeting, QStringLiteral("Reception"));
}

// The TarnM Alder's and the TarnR Magnolia's frames are classes of their own, driven through the
// wrappers registered for them; the other models' frames through the family's. The screen name
// and the auto-fill box answer on the Alder's device frame only, from its own table.
TEST_F(TarnMFrames, AlderAndMagnoliaFramesAreDrivenThroughTheirOwnWrappers) {
  const struct {
    const char* type;
    const char* profileFrame;
    const char* deviceFrame;
    bool screenName;
  } cases[] = {{"TarnM Alder", "TTarnMAlderProfileFrame", "TTarnMAlderDeviceFrame", true},
               {"TarnR Magnolia", "TTarnRMagnoliaProfileFrame", "TTarnRMagnoliaDeviceFrame", false},
               {"TarnM Birch", "TTarnMBaseProfileFrame", "TTarnMBaseDeviceFrame", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    profile.DeviceType = DPNameString(c.type);
    profile.Custom.clear();
    ASSERT_TRUE(PluginFrame_SmartShowProfile(QString::fromLatin1(c.type), &container, &profile, frame, GetPFF(true, pffCreating)));
    auto* w = qobject_cast<QWidget*>(frame);
    EXPECT_STREQ(w->metaObject()->className(), c.profileFrame);
    EXPECT_EQ(utcRun(w, "Keys", "", false), 0);
    EXPECT_EQ(utcRun(w, "LocalAdminPass", "4321", true), 1);
    ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
    EXPECT_TRUE(profile.Custom.contains("4321"));
    PluginFrame_Free(frame);

    TProfiles list;
    list.items = {&profile};
    THostDevice device;
    device.ProfileID = 7;
    ASSERT_TRUE(PluginFrame_SmartShowDevice(QString::fromLatin1(c.type), &container, &device, frame, GetPFF(true, pffCreating), &list));
    w = qobject_cast<QWidget*>(frame);
    EXPECT_STREQ(w->metaObject()->className(), c.deviceFrame);
    EXPECT_EQ(utcRun(w, "MAC", "02-4F-1D-00-00-2A", true), 1);
    EXPECT_EQ(utcRun(w, "ScreenName", "Lobby", true), int(c.screenName));
    EXPECT_EQ(utcRun(w, "AutoFill", "true", true), int(c.screenName));
    EXPECT_EQ(find<QLineEdit>("edScreenName")->text(), c.screenName ? QStringLiteral("Lobby") : QString());
    EXPECT_EQ(find<QCheckBox>("chbAutoFill")->isChecked(), c.screenName);
    EXPECT_EQ(find<QLineEdit>("edPassword")->isEnabled(), !c.screenName);
    EXPECT_EQ(utcRun(w, "NoSuchControl", "x", true), 0);
    ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
    EXPECT_EQ(device.Greeting, c.screenName ? QStringLiteral("Lobby") : QString());
    PluginFrame_Free(frame);
  }
}

TEST_F(TarnMFrames, NewProfileTakesTheNewestFirmwareAndLinesEditThroughTheWrapper) {
  container.tftpFiles = TDPStringList{{QStringLiteral("65.10.rom"), QStringLiteral("65.1.rom"), QStringLiteral("60.9.rom"),
                                       QStringLiteral("65.2.txt")},
                                      {0, 0, 0, 0}};
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  EXPECT_EQ(find<QComboBox>("cbROMProtocol")->currentText(), QStringLiteral("TFTP"));
  auto* files = find<QComboBox>("cbROMFile");
  ASSERT_EQ(files->count(), 2);  // the model's prefix and ".rom" only, sorted
  EXPECT_EQ(files->itemText(0), QStringLiteral("65.1.rom"));
  EXPECT_EQ(files->currentText(), QStringLiteral("65.10.rom"));
  EXPECT_EQ(find<QComboBox>("cbROMVelmIP")->currentText(), QStringLiteral("10.0.0.5"));

  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  ASSERT_NE(wrapper, nullptr);
  const auto set = [&](const char* name, const char* value) {
    TUTCRequest request;
    request.name = name;
    request.p2 = value;
    wrapper->SetParams(&request);
    return wrapper->UTCSet();
  };
  EXPECT_FALSE(set("Line1.Enable", "0"));  // the first line stays in use
  EXPECT_TRUE(set("Line2.Enable", "1"));
  EXPECT_TRUE(set("Line2.Voice Mail", "8500"));
  EXPECT_TRUE(set("Language", "German"));
  EXPECT_TRUE(set("IntRing", "Ring 3"));
  TUTCRequest sip;
  sip.name = "SIP";
  wrapper->SetParams(&sip);
  EXPECT_EQ(wrapper->UTCCommand(), 0);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  const QString custom = QString::fromUtf8(profile.Custom);
  EXPECT_TRUE(custom.contains(QStringLiteral("8500"))) << custom.toStdString();
  EXPECT_TRUE(custom.contains(QStringLiteral("65.10.rom")));
}

// The device's key dialog, driven through the wrappers as a remote controller does.
TEST_F(TarnMFrames, DeviceKeysFollowTheProfileUntilTheDeviceMakesThemItsOwn) {
  ASSERT_TRUE(showBirchDevice("024F1D0A7001"));
  const auto openKeys = [&](std::function<int(QDialog*, TUTCGenericWrapper&)> script) { openDeviceKeys(script); };
  const auto set = [](TUTCGenericWrapper& w, const char* name, const QString& value) {
    TUTCRequest request;
    request.name = name;
    request.p2 = value.toUtf8();
    w.SetParams(&request);
    return w.UTCSet();
  };
  const auto press = [](TUTCGenericWrapper& w, const char* name) {
    TUTCRequest request;
    request.name = name;
    w.SetParams(&request);
    return w.UTCCommand();
  };
  const auto useProfile = [](QDialog* d, int row) {
    auto* grid = d->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgSoftKeys"));
    return TUTCGenericWrapper::PvGridGetText(grid, 1, row);
  };

  // Template 1 in the dialog makes all six phone keys the device's own.
  openKeys([&](QDialog* d, TUTCGenericWrapper& w) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("TarnM - Key Provisioning"));
    d->setFixedSize(720, 320);
    compare(d, QStringLiteral("tarnm-device-keys"));
    EXPECT_EQ(useProfile(d, 0), QStringLiteral("true"));
    EXPECT_TRUE(set(w, "Template", QString::fromUtf8("#1 \xE2\x80\x94 3 Line keys, Page, Intercom")));
    for (int r = 0; r < 6; ++r) EXPECT_EQ(useProfile(d, r), QStringLiteral("false")) << r;
    // A Login key whose value names no group warns and keeps the value.
    qtvcl::DialogRunner::ClearScript();
    EXPECT_TRUE(set(w, "Key6.Type", QStringLiteral("Login (Call Group)")));
    EXPECT_TRUE(set(w, "Key6.Value", QStringLiteral("single")));
    EXPECT_TRUE(qtvcl::DialogRunner::Asked().join(QString()).contains(QStringLiteral("Incorrect Login format: single")));
    auto* grid = d->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgSoftKeys"));
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 4, 5), QStringLiteral("single"));
    EXPECT_EQ(press(w, "OK"), 0);
    return d->result();
  });
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(device.Custom.contains("single")) << device.Custom.toStdString();

  // Back to the profile's keys: the device follows the profile again.
  openKeys([&](QDialog* d, TUTCGenericWrapper& w) {
    EXPECT_EQ(useProfile(d, 5), QStringLiteral("false"));
    EXPECT_EQ(press(w, "UseProfileSettings"), 0);
    EXPECT_EQ(useProfile(d, 5), QStringLiteral("true"));
    EXPECT_EQ(press(w, "OK"), 0);
    return d->result();
  });
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_FALSE(device.Custom.contains("single"));
  EXPECT_TRUE(device.Custom.contains("set_default")) << device.Custom.toStdString();
}

// After a template, one key set back to the profile's with a click in its "Use Profile" cell is
// still the profile's key when the dialog opens again.
TEST_F(TarnMFrames, AKeyBackOnTheProfileAfterATemplateSurvivesTheSave) {
  ASSERT_TRUE(showBirchDevice("024F1D0A7002"));
  place();
  const auto openKeys = [&](std::function<int(QDialog*)> script) {
    openDeviceKeys([script](QDialog* d, TUTCGenericWrapper&) { return script(d); });
  };
  const auto cell = [](QDialog* d, int col, int row) {
    return TUTCGenericWrapper::PvGridGetText(d->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgSoftKeys")), col, row);
  };
  QString profileType;
  openKeys([&](QDialog* d) {
    profileType = cell(d, 2, 0);
    auto* templates = d->findChild<QComboBox*>(QStringLiteral("cbPredefinedKeySet"));
    templates->setFocus();
    QTest::keyClick(templates, Qt::Key_Down);
    emit templates->activated(templates->currentIndex());
    EXPECT_EQ(cell(d, 1, 0), QStringLiteral("false"));
    auto* grid = d->findChild<VelmGrid::TVedavoGrid*>(QStringLiteral("pvgSoftKeys"));
    grid_input::Click(grid, 1, grid->GetRowData(0));  // a click on the box cell ticks it
    if (cell(d, 1, 0) != QLatin1String("true")) grid_input::Key(grid, Qt::Key_Space);
    EXPECT_EQ(cell(d, 1, 0), QStringLiteral("true"));
    EXPECT_EQ(cell(d, 2, 0), profileType);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    return d->result();
  });
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &deviceProfiles));
  openKeys([&](QDialog* d) {
    EXPECT_EQ(cell(d, 1, 0), QStringLiteral("true")) << device.Custom.toStdString();
    EXPECT_EQ(cell(d, 2, 0), profileType);
    EXPECT_EQ(cell(d, 1, 1), QStringLiteral("false"));
    return int(QDialog::Rejected);
  });
}

// The profile's key grid: a label takes at most 15 characters; a Park Slot key's value is chosen
// from the system's park slots.
TEST_F(TarnMFrames, KeyLabelsAreShortAndParkSlotsAreChosen) {
  container.numbers[16] = (9u << 16) | 1u;  // park slots 01..09
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  dialog.activateWindow();
  showTab(QStringLiteral("Keys"));
  auto* grid = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
  ASSERT_NE(grid, nullptr);
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  TUTCRequest type;
  type.name = "Key2.Type";
  type.p2 = "Park Slot (Monitored)";
  w->SetParams(&type);
  ASSERT_TRUE(w->UTCSet());
  ASSERT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 2, 1), QStringLiteral("Park Slot (Monitored)"));
  grid_input::Click(grid, 4, grid->GetRowData(1));
  grid_input::Key(grid, Qt::Key_F2);
  auto* park = find<QComboBox>("cbParkSlots");
  ASSERT_TRUE(park->isVisible());
  QStringList parkSlots;
  for (int i = 0; i < park->count(); ++i) parkSlots << park->itemText(i);
  EXPECT_EQ(parkSlots.first(), QStringLiteral("park01"));
  EXPECT_EQ(parkSlots.last(), QStringLiteral("park09"));
  park->setCurrentIndex(2);
  emit park->activated(2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 4, 1), QStringLiteral("park03"));
  grid_input::Click(grid, 3, grid->GetRowData(1));
  grid_input::Key(grid, Qt::Key_F2);
  auto* label = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(label, nullptr);
  label->selectAll();
  QTest::keyClicks(label, "A label far too long");
  QTest::keyClick(label, Qt::Key_Return);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 3, 1), QStringLiteral("A label far too"));
}

// A ticked "Voice encryption (SRTP)" alone is a change that is written.
TEST_F(TarnMFrames, SrtpAloneIsStored) {
  container.numbers[38] = 1;  // the Velm platform offers SRTP
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  const QByteArray before = profile.Custom;
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  showTab(QStringLiteral("Audio && RTP"));
  auto* srtp = find<QCheckBox>("cbSRTP");
  ASSERT_TRUE(srtp->isEnabled());
  ASSERT_TRUE(srtp->isVisible());
  const bool wasChecked = srtp->isChecked();
  container.modified.clear();
  QTest::mouseClick(srtp, Qt::LeftButton, {}, QPoint(8, srtp->height() / 2));  // on the box
  ASSERT_NE(srtp->isChecked(), wasChecked);
  ASSERT_FALSE(container.modified.empty());
  EXPECT_TRUE(container.modified.back());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_NE(profile.Custom, before);
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  EXPECT_TRUE(find<QCheckBox>("cbSRTP")->isChecked());
}

// The TarnR Spruce's "Audio && RTP" page adds the video DSCP and the video call mode; what the
// administrator picks is stored and shown again. Other models have neither.
TEST_F(TarnMFrames, SpruceChoosesItsVideoSettings) {
  profile.DeviceType = DPNameString("TarnR Spruce");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnR Spruce"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnR Spruce"), &container, &profile, frame, 0));
  place();
  showTab(QStringLiteral("Audio && RTP"));
  auto* dscp = find<QComboBox>("cbVideoDSCP");
  auto* calls = find<QComboBox>("cbVideoCalls");
  ASSERT_NE(dscp, nullptr);
  ASSERT_NE(calls, nullptr);
  EXPECT_TRUE(dscp->isVisible());
  EXPECT_EQ(dscp->count(), 64);
  EXPECT_EQ(dscp->currentText(), QStringLiteral("34 (AF41)"));  // the default
  QStringList modes;
  for (int i = 0; i < calls->count(); ++i) modes << calls->itemText(i);
  EXPECT_EQ(modes, (QStringList{"Disabled", "Automatic", "Optional"}));
  EXPECT_EQ(calls->currentText(), QStringLiteral("Disabled"));
  container.modified.clear();
  dscp->setFocus();
  QTest::keyClick(dscp, Qt::Key_Down);
  calls->setFocus();
  QTest::keyClick(calls, Qt::Key_End);
  ASSERT_FALSE(container.modified.empty());
  EXPECT_TRUE(container.modified.back());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  PluginFrame_Free(frame);
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnR Spruce"), &container, &profile, frame, 0));
  EXPECT_EQ(find<QComboBox>("cbVideoDSCP")->currentText(), QStringLiteral("35"));
  EXPECT_EQ(find<QComboBox>("cbVideoCalls")->currentText(), QStringLiteral("Optional"));
  PluginFrame_Free(frame);
  profile.DeviceType = DPNameString("TarnM Birch");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  EXPECT_EQ(find<QComboBox>("cbVideoDSCP"), nullptr);
  EXPECT_EQ(find<QComboBox>("cbVideoCalls"), nullptr);
}

// Picking a codec refreshes the priority buttons: an unused codec offers neither.
TEST_F(TarnMFrames, PriorityButtonsFollowThePickedCodec) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame,
                                           GetPFF(true, pffCreating)));
  place();
  dialog.activateWindow();
  showTab(QStringLiteral("Audio && RTP"));
  auto* grid = find<VelmGrid::TVedavoGrid>("pvgCodecs");
  QAction* up = nullptr;
  QAction* down = nullptr;
  for (QAction* a : frame->findChildren<QAction*>()) {
    if (a->objectName() == QLatin1String("aIncPriority")) up = a;
    if (a->objectName() == QLatin1String("aDecPriority")) down = a;
  }
  ASSERT_TRUE(up && down);
  ASSERT_GE(grid->DataRowCount(), 3);
  grid_input::Click(grid, 1, grid->GetRowData(1));
  const bool secondInUse = TUTCGenericWrapper::PvGridGetText(grid, 0, 1) != QStringLiteral("true");
  EXPECT_EQ(up->isEnabled(), secondInUse);
  // The last codec: unused ones come last and have no buttons.
  const int last = grid->DataRowCount() - 1;
  grid_input::Click(grid, 1, grid->GetRowData(last));
  EXPECT_FALSE(down->isEnabled());
  if (TUTCGenericWrapper::PvGridGetText(grid, 0, last) == QStringLiteral("true")) EXPECT_FALSE(up->isEnabled());
}

// A read-only profile's provisioning protocol and CN check cannot be changed.
TEST_F(TarnMFrames, ReadOnlyProfileKeepsItsProvisioning) {
  profile.IsDefault = true;
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  EXPECT_FALSE(find<QComboBox>("cbProtocol")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("cbCNValidation")->isEnabled());
  EXPECT_FALSE(find<QRadioButton>("rbCustom")->isEnabled());
}

TEST_F(TarnMFrames, DeviceAdvancedOptionsTakeOnlyACustomTextThatParses) {
  TProfiles list;
  list.items = {&profile};
  THostDevice device;
  device.ProfileID = 7;
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xd1}};
  device.UniqueID = DPNameString("024F1D0ABCD1");
  device.ProxyPassword = DPNameString("sEcret7731");
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &list));
  place();
  std::unique_ptr<TUTCGenericWrapper> frameWrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  ASSERT_NE(frameWrapper, nullptr);
  // The wrappers keep a pointer to their request: one for the frame, one for the dialog.
  TUTCRequest frameRequest, dialogRequest;
  const auto request = [&](TUTCGenericWrapper& w, const char* name, const QString& value = {}) {
    TUTCRequest& r = &w == frameWrapper.get() ? frameRequest : dialogRequest;
    r.name = name;
    r.p2 = value.toUtf8();
    w.SetParams(&r);
  };
  const auto open = [&](std::function<int(QDialog*, TUTCGenericWrapper&)> script) {
    qtvcl::DialogRunner::PushScript([script](QDialog* d) {
      std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(d));
      return w ? script(d, *w) : int(QDialog::Rejected);
    });
    request(*frameWrapper, "AdvancedOptions");
    frameWrapper->UTCCommand();
  };
  const auto set = [&](TUTCGenericWrapper& w, const char* name, const QString& value) {
    request(w, name, value);
    return w.UTCSet();
  };
  const auto get = [&](TUTCGenericWrapper& w, const char* name) {
    request(w, name);
    return w.UTCGet();
  };
  const auto press = [&](TUTCGenericWrapper& w, const char* name) {
    request(w, name);
    return w.UTCCommand();
  };

  struct BadText {
    const char* text;
    const char* message;
  };
  const BadText bad[] = {
      {"volume = 3", "Line: 1, Section expected before any parameters"},
      {"[ audio ]\nvolume = 3\n[ sip", "Line: 3, Closing bracket expected"},
      {"[ audio ]\nvolume", "Line: 2, Symbol expected: '='"},
  };
  open([&](QDialog* d, TUTCGenericWrapper& w) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Device advanced settings"));
    // The generated view comes first, read only, its passwords masked until asked for.
    EXPECT_EQ(get(w, "View"), TarnMConfigKindNameForTest(0));
    auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memo"));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(get(w, "Text").contains(QStringLiteral("sEcret7731")));
    EXPECT_FALSE(set(w, "Custom", QStringLiteral("[ x ]\ny = 1")));
    d->setFixedSize(640, 360);
    compare(d, QStringLiteral("tarnm-device-advanced"));
    EXPECT_TRUE(set(w, "ShowPasswords", QStringLiteral("true")));
    EXPECT_TRUE(get(w, "Text").contains(QStringLiteral("sEcret7731"))) << get(w, "Text").toStdString();

    // Texts that do not parse keep the dialog open and name the fault.
    EXPECT_TRUE(set(w, "View", TarnMConfigKindNameForTest(1)));
    EXPECT_FALSE(memo->isReadOnly());
    qtvcl::DialogRunner::ClearScript();
    for (const BadText& b : bad) {
      EXPECT_TRUE(set(w, "Custom", QString::fromLatin1(b.text)));
      press(w, "OK");
      EXPECT_TRUE(d->isVisible()) << b.text;
      EXPECT_EQ(d->result(), int(QDialog::Rejected)) << b.text;
      EXPECT_TRUE(qtvcl::DialogRunner::Asked().join(QString()).contains(QLatin1String(b.message)))
          << b.text << ": " << qtvcl::DialogRunner::Asked().join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_TRUE(set(w, "Custom", QStringLiteral("[ audio ]\nvolume = 3")));
    EXPECT_EQ(press(w, "OK"), 0);
    return d->result();
  });
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(device.Custom.contains("volume = 3")) << device.Custom.toStdString();

  // Cancel keeps what the device had.
  open([&](QDialog* d, TUTCGenericWrapper& w) {
    EXPECT_TRUE(set(w, "View", TarnMConfigKindNameForTest(1)));
    EXPECT_TRUE(get(w, "Text").contains(QStringLiteral("volume = 3")));
    EXPECT_TRUE(set(w, "Custom", QStringLiteral("[ audio ]\nvolume = 9")));
    press(w, "Cancel");
    return d->result();
  });
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_TRUE(device.Custom.contains("volume = 3"));
  EXPECT_FALSE(device.Custom.contains("volume = 9"));
  PluginFrame_Free(frame);

  // An administrator who may not modify devices can look but not change.
  container.numbers[17] = 0;
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &list));
  frameWrapper.reset(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  ASSERT_NE(frameWrapper, nullptr);
  open([&](QDialog* d, TUTCGenericWrapper& w) {
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    EXPECT_TRUE(set(w, "View", TarnMConfigKindNameForTest(1)));
    EXPECT_TRUE(d->findChild<QPlainTextEdit*>(QStringLiteral("memo"))->isReadOnly());
    EXPECT_FALSE(set(w, "Custom", QStringLiteral("[ audio ]\nvolume = 1")));
    press(w, "Cancel");
    return d->result();
  });
  EXPECT_TRUE(device.Custom.contains("volume = 3"));
}

TEST_F(TarnMFrames, KeyFrameLockedLinesRepeatOnEveryPage) {
  profile.DeviceType = DPNameString("TarnM Dogwood");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Dogwood"), &container, &profile, frame, 0));
  place();
  QWidget* w = qobject_cast<QWidget*>(frame);
  auto* grid = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
  const auto text = [grid](TKeyColumnForTest col, int row) { return TUTCGenericWrapper::PvGridGetText(grid, col, row); };
  EXPECT_EQ(utcRun(w, "Keys", "", false), 0);
  EXPECT_EQ(utcRun(w, "Template", "#1 \xE2\x80\x94 3 Line keys, Page, Intercom", true), 1);
  ASSERT_EQ(text(kType, 1), QStringLiteral("Line"));
  EXPECT_EQ(text(kValue, 1), QStringLiteral("Normal"));

  // Six programmable keys a page: key 2 locked repeats at 7, 12 and 17, read only there.
  EXPECT_EQ(utcRun(w, "Key2.Value", "Locked", true), 1);
  EXPECT_EQ(text(kValue, 1), QStringLiteral("Locked"));
  for (int row : {6, 11, 16}) {
    EXPECT_EQ(text(kType, row), QStringLiteral("Line")) << row;
    EXPECT_EQ(text(kValue, row), QStringLiteral("Locked")) << row;
  }
  EXPECT_EQ(utcRun(w, "Key7.Type", "BLF", true), 0);
  // Neither the locked key nor its neighbour moves past it.
  grid->SetDataRow(1);
  EXPECT_FALSE(find<QPushButton>("btnMoveDown")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("btnMoveUp")->isEnabled());
  grid->SetDataRow(2);
  EXPECT_FALSE(find<QPushButton>("btnMoveUp")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("btnMoveDown")->isEnabled());
  // The last programmable key of a page cannot be locked.
  EXPECT_EQ(utcRun(w, "Key6.Type", "Line", true), 1);
  EXPECT_EQ(utcRun(w, "Key6.Value", "Locked", true), 1);
  EXPECT_EQ(text(kValue, 5), QStringLiteral("Normal"));
  EXPECT_EQ(utcRun(w, "Key6.Value", "Auto-focus", true), 1);
  EXPECT_EQ(text(kValue, 5), QStringLiteral("Auto-focus"));
  // Unlocked again: the copies become empty keys.
  EXPECT_EQ(utcRun(w, "Key2.Value", "Normal", true), 1);
  for (int row : {6, 11, 16}) EXPECT_EQ(text(kType, row), QStringLiteral("None")) << row;
  EXPECT_EQ(utcRun(w, "Key7.Type", "BLF", true), 1);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
}

TEST_F(TarnMFrames, KeyFrameExpansionModulesShowTheirPages) {
  struct Case {
    const char* model;
    int keys;          // keys of the model's module
    int page3Row;      // -1: no third page
    bool key22Editable;
  };
  const Case cases[] = {
      {"TarnM Dogwood", 40, -1, true},   // Reed: keys 1 and 21 switch the pages
      {"TarnR Magnolia", 60, 41, true},  // Sedge: three pages of twenty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    profile.DeviceType = DPNameString(c.model);
    profile.Custom.clear();
    ASSERT_TRUE(PluginFrame_SmartShowProfile(QString::fromLatin1(c.model), &container, &profile, frame, 0));
    place();
    QWidget* w = qobject_cast<QWidget*>(frame);
    auto* keys = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
    auto* modules = find<VelmGrid::TVedavoGrid>("pvgExpansionModule");
    EXPECT_EQ(utcRun(w, "Keys", "", false), 0);
    EXPECT_EQ(utcRun(w, "KeyGroup", "Expansion module keys", true), 1);
    EXPECT_TRUE(modules->isVisibleTo(w));
    EXPECT_FALSE(keys->isVisibleTo(w));  // module 1 is not enabled
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(modules, 2, 0), QString());
    EXPECT_EQ(utcRun(w, "Module1.Model", "Reed", true), 0);
    EXPECT_EQ(utcRun(w, "Module1.Enable", "true", true), 1);
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(modules, 3, 0), QString::number(c.keys));
    ASSERT_TRUE(keys->isVisibleTo(w));
    EXPECT_EQ(keys->DataRowCount(), c.keys + (c.page3Row < 0 ? 1 : 2));
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kType, 20), QStringLiteral("Page 2"));
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kKey, 21), QStringLiteral("21"));
    if (c.page3Row > 0) {
      EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kType, c.page3Row), QStringLiteral("Page 3"));
      EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kKey, c.page3Row + 1), QStringLiteral("41"));
    }
    EXPECT_EQ(utcRun(w, "Key22.Type", "Speed dial", true), c.key22Editable ? 1 : 0);
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kType, 22), QStringLiteral("Speed dial"));
    if (c.page3Row < 0) compare(&dialog, QStringLiteral("tarnm-profile-frame-modules"));
    ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
    PluginFrame_Free(frame);
  }
}

// A label typed for a phone key, with no Enter, stays with that key when the expansion module's
// tab is clicked: the key grid then shows the module's keys, and its editor must not carry the
// text over.
TEST_F(TarnMFrames, KeyLabelTypedStaysWithItsKeyWhenTheGroupTabIsClicked) {
  profile.DeviceType = DPNameString("TarnM Dogwood");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Dogwood"), &container, &profile, frame, 0));
  place();
  dialog.activateWindow();
  QWidget* w = qobject_cast<QWidget*>(frame);
  showTab(QStringLiteral("Keys"));
  auto* keys = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
  auto* tabs = find<QTabBar>("tcKeys");
  ASSERT_TRUE(keys && tabs);
  EXPECT_EQ(utcRun(w, "KeyGroup", "Expansion module keys", true), 1);
  EXPECT_EQ(utcRun(w, "Module1.Model", "Reed", true), 0);
  EXPECT_EQ(utcRun(w, "Module1.Enable", "true", true), 1);
  EXPECT_EQ(utcRun(w, "Key2.Type", "Speed dial", true), 1);
  EXPECT_EQ(utcRun(w, "KeyGroup", "Phone keys", true), 1);
  EXPECT_EQ(utcRun(w, "Key2.Type", "Speed dial", true), 1);
  const QString moduleLabel = [&] {
    EXPECT_EQ(utcRun(w, "KeyGroup", "Expansion module keys", true), 1);
    const QString label = TUTCGenericWrapper::PvGridGetText(keys, kLabel, 1);
    EXPECT_EQ(utcRun(w, "KeyGroup", "Phone keys", true), 1);
    return label;
  }();
  typeIntoCell(keys, kLabel, 1, "Desk");
  ASSERT_FALSE(HasFatalFailure());
  int moduleTab = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == QStringLiteral("Expansion module keys")) moduleTab = i;
  ASSERT_GE(moduleTab, 0);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(moduleTab).center());
  ASSERT_EQ(tabs->currentIndex(), moduleTab);
  EXPECT_FALSE(keys->EditorMode());
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kLabel, 1), moduleLabel);
  EXPECT_EQ(utcRun(w, "KeyGroup", "Phone keys", true), 1);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kLabel, 1), QStringLiteral("Desk"));
}

TEST_F(TarnMFrames, KeyTemplateTitlesNameOnlyWhatFitsOnTheLinden) {
  profile.DeviceType = DPNameString("TarnR Linden");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnR Linden"), &container, &profile, frame, 0));
  auto* templates = find<QComboBox>("cbPredefinedKeySet");
  QStringList titles;
  for (int i = 0; i < templates->count(); ++i) titles << templates->itemText(i);
  EXPECT_EQ(titles, (QStringList{QString::fromUtf8("#1 \xE2\x80\x94 3 Line keys"),
                                 QString::fromUtf8("#2 \xE2\x80\x94 2 Line keys, Page"),
                                 QString::fromUtf8("#3 \xE2\x80\x94 2 Line keys"), QStringLiteral("Custom")}));
  EXPECT_FALSE(find<QTabBar>("tcKeys")->isVisibleTo(qobject_cast<QWidget*>(frame)));  // no modules
}

// In a network of systems the profile frame shows its failover settings under the pages.
TEST_F(TarnMFrames, FailoverSettingsPicture) {
  container.numbers[24] = 1;  // a network group exists
  container.numbers[23] = 1;  // this system's node
  container.nodes = TDPStringList{{QStringLiteral("(Default)"), QStringLiteral("None"), QStringLiteral("Branch")}, {0, 1, 2}};
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  auto* failover = find<QComboBox>("cbFailoverNode");
  ASSERT_NE(failover, nullptr);
  EXPECT_TRUE(failover->isVisibleTo(&dialog));
  EXPECT_EQ(failover->count(), 3);
  compare(&dialog, QStringLiteral("tarnm-profile-frame-failover"));
  // The failover port takes at most five digits, the jitter buffers three.
  for (const auto& [name, digits] : {std::pair{"velmseFailoverSIPPort", 5}, std::pair{"velmseJitBuf", 3}}) {
    auto* spin = find<VelmGrid::TVelmSpinEdit>(name);
    ASSERT_NE(spin, nullptr) << name;
    EXPECT_EQ(spin->Edit()->maxLength(), digits) << name;
  }
}

TEST_F(TarnMFrames, Pictures) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  compare(&dialog, QStringLiteral("tarnm-profile-frame"));
  auto* tabs = find<QTabWidget>("pcTabs");
  const auto tab = [tabs](const char* title) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == QLatin1String(title)) return i;
    return -1;
  };
  tabs->setCurrentIndex(tab("Audio && RTP"));
  compare(&dialog, QStringLiteral("tarnm-profile-frame-audio"));
  tabs->setCurrentIndex(tab("SIP"));
  compare(&dialog, QStringLiteral("tarnm-profile-frame-sip"));
  tabs->setCurrentIndex(tab("Keys"));
  compare(&dialog, QStringLiteral("tarnm-profile-frame-keys"));
  for (const auto& [title, name] : {std::pair{"Regional", "tarnm-profile-frame-regional"},
                                    std::pair{"IP && Provisioning", "tarnm-profile-frame-provisioning"},
                                    std::pair{"VLAN", "tarnm-profile-frame-vlan"},
                                    std::pair{"Advanced", "tarnm-profile-frame-advanced"}}) {
    ASSERT_GE(tab(title), 0) << title;
    tabs->setCurrentIndex(tab(title));
    compare(&dialog, QLatin1String(name));
  }
  PluginFrame_Free(frame);

  TProfiles list;
  list.items = {&profile};
  THostDevice device;
  device.ProfileID = 7;
  device.Mac = TdpMACAddress{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  device.UniqueID = DPNameString("024F1D0ABCDE");
  ASSERT_TRUE(PluginFrame_SmartShowDevice(QStringLiteral("TarnM Birch"), &container, &device, frame, 0, &list));
  place();
  compare(&dialog, QStringLiteral("tarnm-device-frame"));
}

// Chooses `item` of an open list with the arrow keys; false when it cannot be reached.
bool pickByKeys(QComboBox* c, const QString& item) {
  const int to = c->findText(item);
  if (to < 0) return false;
  while (c->currentIndex() != to) {
    const int was = c->currentIndex();
    QTest::keyClick(c, was < to ? Qt::Key_Down : Qt::Key_Up);
    if (c->currentIndex() == was) return false;
  }
  return true;
}

QStringList comboItems(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// The list of a key cell opened with F2, the choice made by key and taken with Enter.
void chooseInCell(VelmGrid::TVedavoGrid* grid, int tag, int row, const QString& item) {
  grid_input::Click(grid, tag, grid->GetRowData(row));
  grid_input::Key(grid, Qt::Key_F2);
  QComboBox* list = grid_input::OpenControl<QComboBox>(grid);
  ASSERT_NE(list, nullptr) << item.toStdString();
  ASSERT_TRUE(pickByKeys(list, item)) << item.toStdString();
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(grid->EditorMode());
}

// The items of a key cell's list, the cell left as it was with Escape.
QStringList cellChoices(VelmGrid::TVedavoGrid* grid, int tag, int row) {
  grid_input::Click(grid, tag, grid->GetRowData(row));
  grid_input::Key(grid, Qt::Key_F2);
  QComboBox* list = grid_input::OpenControl<QComboBox>(grid);
  if (!list) return {QStringLiteral("<no list>")};
  const QStringList items = comboItems(list);
  QTest::keyClick(list, Qt::Key_Escape);
  QApplication::processEvents();
  return items;
}

// The arrow keys pass over the page header rows of a module's keys both ways, and the keys next
// to a header do not move across it; the module's model is chosen from its type ids; key 1 of a
// Reed module alone may be a page switch.
TEST_F(TarnMFrames, KeyFrameArrowKeysPassThePageHeadersOfAModule) {
  struct Case {
    const char* model;
    std::vector<int> headers;  // rows of "Page 2" / "Page 3"
    const char* moduleId;
    const char* moduleName;
    bool switchOnKey1;
  };
  const Case cases[] = {
      {"TarnM Dogwood", {20}, "emReed", "Reed", true},
      {"TarnR Magnolia", {20, 41}, "emSedge", "Sedge", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    profile.DeviceType = DPNameString(c.model);
    profile.Custom.clear();
    ASSERT_TRUE(PluginFrame_SmartShowProfile(QString::fromLatin1(c.model), &container, &profile, frame, 0));
    place();
    dialog.activateWindow();
    QWidget* w = qobject_cast<QWidget*>(frame);
    showTab(QStringLiteral("Keys"));
    auto* keys = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
    auto* modules = find<VelmGrid::TVedavoGrid>("pvgExpansionModule");
    auto* up = find<QPushButton>("btnMoveUp");
    auto* down = find<QPushButton>("btnMoveDown");
    EXPECT_EQ(utcRun(w, "KeyGroup", "Expansion module keys", true), 1);
    EXPECT_EQ(utcRun(w, "Module1.Enable", "true", true), 1);
    ASSERT_TRUE(keys->isVisibleTo(w));

    // The model's list holds the ids of the module types and opens on the module's own.
    grid_input::Click(modules, 2, modules->GetRowData(0));
    grid_input::Key(modules, Qt::Key_F2);
    QComboBox* model = grid_input::OpenControl<QComboBox>(modules);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(comboItems(model), QStringList{QString::fromLatin1(c.moduleId)});
    EXPECT_EQ(model->currentText(), QString::fromLatin1(c.moduleId));
    QTest::keyClick(model, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(modules, 2, 0), QString::fromLatin1(c.moduleName));
    EXPECT_EQ(keys->DataRowCount(), int(20 * (c.headers.size() + 1) + c.headers.size()));

    // Type choices: sorted, no page headers, "Switch" only on key 1 of a module that switches.
    const QStringList key1 = cellChoices(keys, kType, 0), key2 = cellChoices(keys, kType, 1);
    QStringList sorted = key1;
    sorted.sort();
    EXPECT_EQ(key1, sorted);
    EXPECT_FALSE(key1.contains(QStringLiteral("Page 2")) || key1.contains(QStringLiteral("Page 3")));
    EXPECT_EQ(key1.contains(QStringLiteral("Switch")), c.switchOnKey1);
    EXPECT_FALSE(key2.contains(QStringLiteral("Switch")));
    EXPECT_TRUE(key2.contains(QStringLiteral("Speed dial")));

    // Down from key 1 to the last key, then Up back to key 1: the headers are passed each way.
    grid_input::Click(keys, kKey, keys->GetRowData(0));
    ASSERT_EQ(keys->DataRow(), 0);
    EXPECT_FALSE(up->isEnabled());
    for (int header : c.headers) {
      while (keys->DataRow() < header - 1) {
        const int was = keys->DataRow();
        grid_input::Key(keys, Qt::Key_Down);
        ASSERT_GT(keys->DataRow(), was);
      }
      EXPECT_FALSE(down->isEnabled()) << header;  // the last key before a header
      grid_input::Key(keys, Qt::Key_Down);
      EXPECT_EQ(keys->DataRow(), header + 1);
      EXPECT_FALSE(up->isEnabled()) << header;  // the first key after it
      EXPECT_TRUE(down->isEnabled()) << header;
    }
    for (auto it = c.headers.rbegin(); it != c.headers.rend(); ++it) {
      const int header = *it;
      while (keys->DataRow() > header + 1) {
        const int was = keys->DataRow();
        grid_input::Key(keys, Qt::Key_Up);
        ASSERT_LT(keys->DataRow(), was);
      }
      grid_input::Key(keys, Qt::Key_Up);
      EXPECT_EQ(keys->DataRow(), header - 1) << header;
      const int page = int(std::find(c.headers.begin(), c.headers.end(), header) - c.headers.begin()) + 1;
      EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kKey, keys->DataRow()), QString::number(20 * page)) << header;
      grid_input::Key(keys, Qt::Key_Down);
      EXPECT_EQ(keys->DataRow(), header + 1) << header;
      grid_input::Key(keys, Qt::Key_Up);
      EXPECT_EQ(keys->DataRow(), header - 1) << header;
      // "Move &Up" onto the first key after the header: the next Up still passes the header.
      grid_input::Key(keys, Qt::Key_Down);
      grid_input::Key(keys, Qt::Key_Down);
      ASSERT_EQ(keys->DataRow(), header + 2) << header;
      ASSERT_TRUE(up->isEnabled());
      QTest::mouseClick(up, Qt::LeftButton);
      ASSERT_EQ(keys->DataRow(), header + 1) << header;
      grid_input::Key(keys, Qt::Key_Up);
      EXPECT_EQ(keys->DataRow(), header - 1) << header;
    }
    // Back from the phone keys on the row of a module's header: the module's grid shows the key
    // below the header, never the header.
    {
      auto* tabs = find<QTabBar>("tcKeys");
      ASSERT_NE(tabs, nullptr);
      const auto clickTab = [tabs](const char* name) {
        for (int i = 0; i < tabs->count(); ++i)
          if (tabs->tabText(i).remove(QLatin1Char('&')) == QLatin1String(name)) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            return true;
          }
        return false;
      };
      const int header = c.headers.front();
      ASSERT_TRUE(clickTab("Phone keys"));
      const bool reaches = keys->DataRowCount() > header;  // more phone keys than a module page
      grid_input::Click(keys, kKey, keys->GetRowData(reaches ? header : keys->DataRowCount() - 1));
      ASSERT_TRUE(clickTab("Expansion module keys"));
      EXPECT_NE(TUTCGenericWrapper::PvGridGetText(keys, kType, keys->DataRow()), QStringLiteral("Page 2"));
      if (reaches) EXPECT_EQ(keys->DataRow(), header + 1);
    }
    ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
    PluginFrame_Free(frame);
  }
}

// "Move Up" / "Move Down" swap the current key with its neighbour, the selection goes along and
// the template becomes "Custom"; the first key cannot move up, the last not down.
TEST_F(TarnMFrames, KeyFrameMoveButtonsSwapKeys) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  dialog.activateWindow();
  QWidget* w = qobject_cast<QWidget*>(frame);
  showTab(QStringLiteral("Keys"));
  auto* keys = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
  auto* templates = find<QComboBox>("cbPredefinedKeySet");
  auto* up = find<QPushButton>("btnMoveUp");
  auto* down = find<QPushButton>("btnMoveDown");
  const auto type = [keys](int row) { return TUTCGenericWrapper::PvGridGetText(keys, kType, row); };
  EXPECT_EQ(utcRun(w, "Template", "#1 \xE2\x80\x94 3 Line keys, Page, Intercom", true), 1);
  ASSERT_EQ(type(2), QStringLiteral("Line"));
  ASSERT_EQ(type(3), QStringLiteral("Page"));
  grid_input::Click(keys, kType, keys->GetRowData(2));
  ASSERT_TRUE(down->isEnabled());
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(type(2), QStringLiteral("Page"));
  EXPECT_EQ(type(3), QStringLiteral("Line"));
  EXPECT_EQ(keys->DataRow(), 3);
  EXPECT_EQ(templates->currentText(), QStringLiteral("Custom"));
  // The Page key, now key 3, moves up twice.
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(keys->DataRow(), 2);
  EXPECT_EQ(type(2), QStringLiteral("Line"));
  EXPECT_EQ(type(3), QStringLiteral("Page"));
  grid_input::Click(keys, kType, keys->GetRowData(3));
  QTest::mouseClick(up, Qt::LeftButton);
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(keys->DataRow(), 1);
  EXPECT_EQ(type(1), QStringLiteral("Page"));
  EXPECT_EQ(type(2), QStringLiteral("Line"));
  EXPECT_EQ(type(3), QStringLiteral("Line"));
  grid_input::Click(keys, kType, keys->GetRowData(0));
  EXPECT_FALSE(up->isEnabled());
  EXPECT_TRUE(down->isEnabled());
  grid_input::Click(keys, kType, keys->GetRowData(5));
  EXPECT_TRUE(up->isEnabled());
  EXPECT_FALSE(down->isEnabled());
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
}

// A type chosen in a key's list resets its line by the type's line policy, clears its value and
// gives it the type's default label; on a system without a park range a Park Slot value is typed
// and checked.
TEST_F(TarnMFrames, KeyFrameTypeChoiceResetsTheKey) {
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Birch"), &container, &profile, frame, 0));
  place();
  dialog.activateWindow();
  showTab(QStringLiteral("Keys"));
  auto* keys = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
  const auto text = [keys](TKeyColumnForTest col) { return TUTCGenericWrapper::PvGridGetText(keys, col, 1); };
  struct Step {
    const char* type;
    const char* line;   // the Line cell afterwards
    const char* label;  // the Label cell afterwards
  };
  const Step steps[] = {
      {"Speed dial", nullptr, ""},  // a line of any kind is kept
      {"Intercom", "Auto", "Intercom"},
      {"BLF", "1", ""},
      {"None", "", ""},
      {"Velm Conference", "", "Velm Conference"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.type);
    const QString lineBefore = text(kLine);
    chooseInCell(keys, kType, 1, QString::fromLatin1(s.type));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(text(kType), QString::fromLatin1(s.type));
    EXPECT_EQ(text(kLine), s.line ? QString::fromLatin1(s.line) : lineBefore);
    EXPECT_EQ(text(kLabel), QString::fromLatin1(s.label));
  }
  // Line choices: "Auto" for a key of any line, then the enabled registration lines only.
  chooseInCell(keys, kType, 1, QStringLiteral("Speed dial"));
  EXPECT_EQ(cellChoices(keys, kLine, 1), (QStringList{QStringLiteral("Auto"), QStringLiteral("1")}));
  chooseInCell(keys, kType, 1, QStringLiteral("BLF"));
  EXPECT_EQ(cellChoices(keys, kLine, 1), QStringList{QStringLiteral("1")});

  // No park range: the Park Slot key starts at "park0"; a typed value not "park<number>" warns.
  chooseInCell(keys, kType, 1, QStringLiteral("Park Slot (Monitored)"));
  EXPECT_EQ(text(kValue), QStringLiteral("park0"));
  EXPECT_EQ(text(kLine), QStringLiteral("1"));
  struct Typed {
    const char* typed;
    const char* stored;
    bool warns;
  };
  for (const Typed& t : {Typed{"abc", "park", true}, Typed{"park12", "park12", false}, Typed{"parkX", "parkX", true}}) {
    SCOPED_TRACE(t.typed);
    qtvcl::DialogRunner::ClearScript();
    typeIntoCell(keys, kValue, 1, t.typed);
    ASSERT_FALSE(HasFatalFailure());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(text(kValue), QString::fromLatin1(t.stored));
    const QString warning = QStringLiteral("Key Provisioning: Incorrect parking value: %1\n\nShould be: park<number>")
                                .arg(QString::fromLatin1(t.typed));
    EXPECT_EQ(qtvcl::DialogRunner::Asked().contains(warning), t.warns) << qtvcl::DialogRunner::Asked().join('|').toStdString();
  }
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false));
}

// On a labelled-key model a phone key made a Line key is labelled with its position and starts
// in the Normal line mode.
TEST_F(TarnMFrames, KeyFrameLineTypeOnADogwoodPhoneKeyIsLabelledWithItsPosition) {
  profile.DeviceType = DPNameString("TarnM Dogwood");
  ASSERT_TRUE(PluginFrame_SmartShowProfile(QStringLiteral("TarnM Dogwood"), &container, &profile, frame, 0));
  place();
  dialog.activateWindow();
  showTab(QStringLiteral("Keys"));
  auto* keys = find<VelmGrid::TVedavoGrid>("pvgSoftKeys");
  chooseInCell(keys, kType, 4, QStringLiteral("Intercom"));
  ASSERT_FALSE(HasFatalFailure());
  chooseInCell(keys, kType, 4, QStringLiteral("Line"));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kLabel, 4), QStringLiteral("Line 5"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kValue, 4), QStringLiteral("Normal"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(keys, kLine, 4), QStringLiteral("1"));
  EXPECT_EQ(cellChoices(keys, kValue, 4),
            (QStringList{QStringLiteral("Normal"), QStringLiteral("Locked"), QStringLiteral("Auto-focus")}));
}

}  // namespace
