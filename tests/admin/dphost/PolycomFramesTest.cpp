// The Polycom plug-in's device frame and its XML dialog, shown by the host through the loaded
// plug-in: the MAC linkage, registration numbers, ranges, the custom block, the UI-test wrapper,
// and pictures (fixed size and font; VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "ScreenPicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QContextMenuEvent>

#include "qtvcl/DialogRunner.h"
#include <QTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "GridInput.h"
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>

#include "DPTestHost.h"
#include "common/VelmVersionNote.h"
#include "dphost/DevicePluginUtils.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmSpin.h"
#include "plugins/sdk/DLLStr.h"
#include "dphost/PluginManager.h"
#include "utc/UTCWrapper.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  std::map<std::uint32_t, std::uintptr_t> numbers{{17, 1}, {4, 0x0A010203u}, {5, 5060}, {7, 3600}};
  std::vector<bool> modified;
  QByteArray lastConflict;
  TDPStringList nodes;                            // the systems of the network group (message 20)
  std::map<std::uintptr_t, QByteArray> nodeIPs;  // a system's address (message 21)
  QByteArray domain;                              // the system's domain (message 6)
  bool PerformMessage(std::uint32_t m, std::uintptr_t params, std::uintptr_t* out) override {
    if (m == 20 && !nodes.Strings.isEmpty()) {
      *out = reinterpret_cast<std::uintptr_t>(&nodes);
      return true;
    }
    if (m == 6 && !domain.isEmpty()) {
      *out = reinterpret_cast<std::uintptr_t>(DLLStrSet(domain));
      return true;
    }
    if (m == 21 && nodeIPs.count(params)) {
      *out = reinterpret_cast<std::uintptr_t>(DLLStrSet(nodeIPs[params]));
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

struct PolycomFrames : ::testing::Test {
  static void SetUpTestSuite() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(f);
    static QTemporaryDir dir;
    QFile::copy(QStringLiteral(DP_POLYCOM_FILE), dir.filePath(QStringLiteral("DP_VendorPolycom.plg")));
    QFile::copy(QStringLiteral(DP_CONVERTER_FILE), dir.filePath(QStringLiteral("cfcUtility")));
    TDevicePluginManager::Instance().LoadFromFolder(dir.path());
  }
  static void TearDownTestSuite() { TDevicePluginManager::Instance().UnloadPlugins(); }

  QWidget dialog;
  TContainer container;
  THostProfile profile;
  TProfiles list;
  THostDevice device;
  QObject* frame = nullptr;
  void SetUp() override {
    auto* l = new QVBoxLayout(&dialog);
    l->setContentsMargins(0, 0, 0, 0);
    profile.ProfileID = 7;
    profile.Name = DPNameString("Polycom desks");
    profile.DeviceType = DPNameString("Polycom");
    StoreProfile(3);
    list.items = {&profile};
    device.ProfileID = 7;
    device.DeviceID = 21;
    device.Mac = TdpMACAddress{{0x00, 0x04, 0xf2, 0xa1, 0xb2, 0xc3}};
  }
  // A stored IP 650 profile with the registrations 1 (the system) to n (Do not Register).
  void StoreProfile(int registrations) {
    QByteArray tree = "Model = \"IP 650\", Version = 0";
    for (int i = 1; i <= registrations; ++i)
      tree += ", RegistrarSource" + QByteArray::number(i) + " = " + (i == 1 ? "0" : "4");
    profile.Custom = tree;
    profile.Version = 1;
  }
  void TearDown() override {
    PluginFrame_Free(frame);
    qtvcl::DialogRunner::SetHeadless(headless);
  }
  // The plug-in's boxes run for real, so that the tests answer them as a user would.
  const bool headless = [] {
    const bool was = qtvcl::DialogRunner::IsHeadless();
    qtvcl::DialogRunner::SetHeadless(false);
    return was;
  }();
  bool Show(TPluginFrameFlags flags) {
    return PluginFrame_SmartShowDevice(QStringLiteral("Polycom"), &container, &device, frame, flags, &list);
  }
  void place() {
    dialog.layout()->addWidget(qobject_cast<QWidget*>(frame));
    dialog.resize(520, 420);
    dialog.show();
  }
  template <class T>
  T* find(const char* name) {
    return frame->findChild<T*>(QLatin1String(name));
  }
  // Runs `fn` on the next modal window once the event loop runs (a dialog's or a box's).
  static void OnModal(std::function<void(QWidget*)> fn) {
    QTimer::singleShot(0, [fn] { fn(QApplication::activeModalWidget()); });
  }
  static void Type(QLineEdit* e, const QString& text) {
    e->setText(text);
    emit e->textEdited(text);
  }
  // Key presses carrying each character of `text` (one press for a surrogate pair), as a
  // keyboard layout of the text's script gives them.
  static void TypeKeys(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
      i += n - 1;
    }
  }
  // Chooses `item` of a list with the arrow keys; false when it cannot be reached.
  static bool Pick(QComboBox* c, const QString& item) {
    c->setFocus();
    const int to = c->findText(item);
    if (to < 0) return false;
    while (c->currentIndex() != to) {
      const int was = c->currentIndex();
      QTest::keyClick(c, was < to ? Qt::Key_Down : Qt::Key_Up);
      if (c->currentIndex() == was) return false;
    }
    return true;
  }
  // The system belongs to a network group of systems: a default, "None", and two systems.
  void NetworkOfSystems() {
    container.numbers[24] = 1;
    container.numbers[22] = 1;  // the default failover system
    container.nodes.Add(QStringLiteral("Default (North)"), 0);
    container.nodes.Add(QStringLiteral("None"), 3);
    container.nodes.Add(QStringLiteral("North"), 1);
    container.nodes.Add(QStringLiteral("South"), 5);
    container.nodeIPs[1] = "10.1.1.1";
    container.nodeIPs[5] = "10.5.5.5";
  }
};

void compare(QWidget* w, const QString& name) {
  screenpicture::Settle(200);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
}

TEST_F(PolycomFrames, NewDeviceFollowsItsMac) {
  ASSERT_TRUE(Show(PluginFrameFlag(pffCreating)));
  place();
  auto* useMac = find<QCheckBox>("chbUseMAC");
  auto* id = find<QLineEdit>("edDeviceId");
  auto* mac = find<QLineEdit>("edMAC");
  auto* user = find<QLineEdit>("edAuthUser");
  EXPECT_TRUE(useMac->isChecked());
  EXPECT_EQ(id->text(), QStringLiteral("0004F2A1B2C3"));
  dialog.activateWindow();
  mac->setFocus();
  QTest::keyClick(mac, Qt::Key_Home);
  // Keys other than hexadecimal digits are refused; the letters are shown in upper case.
  QTest::keyClicks(mac, "0004gf2:0000z0a");
  EXPECT_EQ(mac->text(), QStringLiteral("00-04-F2-00-00-0A"));
  EXPECT_EQ(id->text(), QStringLiteral("0004F200000A"));
  EXPECT_EQ(user->text(), QStringLiteral("0004F200000A"));
  EXPECT_FALSE(user->isEnabled());
  // An incomplete MAC is an input error and changes nothing.
  QTest::keyClick(mac, Qt::Key_End);
  QTest::keyClick(mac, Qt::Key_Backspace);
  EXPECT_EQ(id->text(), QStringLiteral("0004F200000A"));
  QTest::keyClicks(mac, "b");
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("0004F200000B"));
  EXPECT_EQ(device.Mac.mac[5], 0x0B);
}

// While the device id follows the MAC, a chain with a short line to each joins the MAC row and the
// device id row (the registration number list lies between them); unticking the box hides them.
TEST_F(PolycomFrames, ChainJoinsTheMacAndDeviceIdRows) {
  ASSERT_TRUE(Show(PluginFrameFlag(pffCreating)));
  place();
  QApplication::processEvents();
  auto* useMac = find<QCheckBox>("chbUseMAC");
  auto* mac = find<QLineEdit>("edMAC");
  auto* id = find<QLineEdit>("edDeviceId");
  auto* chain = find<QLabel>("imgChain");
  auto* top = find<QFrame>("shpTop");
  auto* bottom = find<QFrame>("shpBottom");
  ASSERT_TRUE(chain && top && bottom);
  ASSERT_TRUE(useMac->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(chain), static_cast<QWidget*>(top), static_cast<QWidget*>(bottom)})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  auto middle = [](QWidget* w) { return w->geometry().center().y(); };
  auto within = [](QWidget* w, int y) { return y >= w->geometry().top() && y <= w->geometry().bottom(); };
  EXPECT_TRUE(within(mac, middle(top))) << middle(top);
  EXPECT_TRUE(within(id, middle(bottom))) << middle(bottom);
  EXPECT_GT(top->x(), mac->geometry().right());
  EXPECT_GT(chain->x(), top->geometry().right());
  EXPECT_TRUE(within(chain, (middle(mac) + middle(id)) / 2));
  QTest::mouseClick(useMac, Qt::LeftButton, {}, QPoint(6, useMac->height() / 2));
  ASSERT_FALSE(useMac->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(chain), static_cast<QWidget*>(top), static_cast<QWidget*>(bottom)})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  QTest::mouseClick(useMac, Qt::LeftButton, {}, QPoint(6, useMac->height() / 2));
  EXPECT_TRUE(bottom->isVisible());
}

TEST_F(PolycomFrames, RegistrationNumbersAndMacRenaming) {
  StoreProfile(3);
  device.Custom = "DevceRegAddress1 = \"0004F2A1B2C3\", DevceRegAddress2 = \"0004F2A1B2C3\", "
                  "DevceRegAddress3 = \"300\", DeviceLineLabel3 = \"Third\"";
  ASSERT_TRUE(Show(0));
  place();
  auto* numbers = find<QComboBox>("cbRegNumber");
  auto* id = find<QLineEdit>("edDeviceId");
  ASSERT_EQ(numbers->count(), 3);
  EXPECT_EQ(numbers->itemText(2), QStringLiteral("3"));
  EXPECT_TRUE(find<QCheckBox>("chbUseMAC")->isChecked());  // line 1 carries the MAC
  numbers->setCurrentIndex(2);
  EXPECT_EQ(id->text(), QStringLiteral("300"));
  EXPECT_EQ(find<QLineEdit>("edLineLabel")->text(), QStringLiteral("Third"));
  EXPECT_FALSE(find<QCheckBox>("chbUseMAC")->isChecked());
  numbers->setCurrentIndex(0);
  Type(find<QLineEdit>("edMAC"), QStringLiteral("00-04-F2-A1-B2-C4"));
  numbers->setCurrentIndex(1);
  EXPECT_EQ(id->text(), QStringLiteral("0004F2A1B2C4"));  // renamed with the MAC
  numbers->setCurrentIndex(2);
  EXPECT_EQ(id->text(), QStringLiteral("300"));
  // The host's message 1 answers the start number, also outside range mode.
  std::uintptr_t out = 0;
  EXPECT_TRUE(PluginFrameIntf(frame)->PerformMessage(1, 0, &out));
  EXPECT_EQ(out, 1u);
}

TEST_F(PolycomFrames, RangeOfDevices) {
  container.numbers[1] = 40;
  ASSERT_TRUE(Show(PluginFrameFlag(pffCreating) | PluginFrameFlag(pffRange)));
  place();
  EXPECT_EQ(find<QLabel>("stDeviceId")->text(), QStringLiteral("&Device Prefix"));
  auto* start = find<QSpinBox>("seStartNumber");
  EXPECT_TRUE(start->isVisible());
  EXPECT_EQ(start->value(), 40);
  EXPECT_EQ(start->minimum(), 40);
  EXPECT_FALSE(find<QLineEdit>("edPassword")->isVisible());
  EXPECT_FALSE(find<QCheckBox>("chbUseMAC")->isVisible());
  std::uintptr_t out = 0;
  EXPECT_TRUE(PluginFrameIntf(frame)->PerformMessage(1, 0, &out));
  EXPECT_EQ(out, 40u);
}

TEST_F(PolycomFrames, XmlDialogTakesOnlyAValidCustomBlock) {
  device.UniqueID = DPNameString("201");
  ASSERT_TRUE(Show(0));
  place();
  QString error;
  bool checked = false;
  OnModal([&](QWidget* d) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit as XML"));
    auto* files = d->findChild<QListWidget*>(QStringLiteral("lbFiles"));
    auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("mXml"));
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(files->item(0)->text(), QStringLiteral("phone1.cfg - custom"));
    EXPECT_EQ(files->currentRow(), 1);
    EXPECT_TRUE(memo->isReadOnly());  // the generated file
    files->setCurrentRow(0);
    EXPECT_FALSE(memo->isReadOnly());
    memo->setPlainText(QStringLiteral("<phone1><broken"));
    OnModal([&](QWidget* box) {
      if (auto* b = qobject_cast<QMessageBox*>(box)) {
        error = b->text();
        b->accept();
      }
    });
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(error, QStringLiteral("XML is invalid"));
    EXPECT_TRUE(d->isVisible());  // still open
    memo->setPlainText(QStringLiteral("<phone1><up up.backlight=\"3\"/></phone1>"));
    checked = true;
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
  });
  find<QPushButton>("btnAdvanced")->click();
  EXPECT_TRUE(checked);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(device.Custom.contains("up.backlight")) << device.Custom.toStdString();
  // Cancel changes nothing.
  OnModal([](QWidget* d) {
    d->findChild<QListWidget*>(QStringLiteral("lbFiles"))->setCurrentRow(0);
    d->findChild<QPlainTextEdit*>(QStringLiteral("mXml"))->setPlainText(QStringLiteral("<phone1/>"));
    d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
  });
  find<QPushButton>("btnAdvanced")->click();
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(true));
  EXPECT_TRUE(device.Custom.contains("up.backlight")) << device.Custom.toStdString();
}

// A text the stored device or the phone's files cannot carry as typed is refused with a message
// naming the setting, and the stored device keeps what it had.
TEST_F(PolycomFrames, TextsTheDeviceCannotKeepAreRefused) {
  device.UniqueID = DPNameString("201");
  struct Case {
    const char* edit;
    QString typed;
    bool pasted;
    const char* message;
  } const cases[] = {
      {"edLineLabel", QStringLiteral("Reception \u0416"), false, "Invalid character \"U+0416\" in Line label"},
      {"edLineLabel", QStringLiteral("Desk \U0001F600"), false, "Invalid character \"U+1F600\" in Line label"},
      // A password's refusal names the setting only.
      {"edPassword", QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"), false,
       "Invalid character in SIP Proxy Password"},
      {"edPassword", QStringLiteral("pw\u0002x"), true, "Invalid character in SIP Proxy Password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(Show(0));
    place();
    dialog.activateWindow();
    auto* edit = find<QLineEdit>(c.edit);
    ASSERT_NE(edit, nullptr);
    const QByteArray before = device.Custom;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (c.pasted) {
      QApplication::clipboard()->setText(c.typed);
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
      TypeKeys(edit, c.typed);
    }
    ASSERT_EQ(edit->text(), c.typed);
    EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
    EXPECT_EQ(container.lastConflict, QByteArray(c.message));
    EXPECT_EQ(device.Custom, before);
    // Taken back, the device is stored.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "202");
    EXPECT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
    PluginFrame_Free(frame);
    frame = nullptr;
  }
}

// A stored custom block that does not parse (here a legacy text with a document type) is the
// device's conflict, and the XML dialog shows it as stored for the administrator to mend.
TEST_F(PolycomFrames, CustomBlockThatDoesNotParseIsShownAndRefused) {
  device.UniqueID = DPNameString("201");
  const QByteArray legacy = "<!DOCTYPE phone1><phone1 up.backlight=\"3\"/>";
  device.Custom = legacy;
  ASSERT_TRUE(Show(0));
  place();
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, QByteArray("phone1.cfg: XML is invalid."));
  EXPECT_EQ(device.Custom, legacy);
  QString shown, error;
  OnModal([&](QWidget* d) {
    ASSERT_NE(d, nullptr);
    auto* files = d->findChild<QListWidget*>(QStringLiteral("lbFiles"));
    auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("mXml"));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
    ASSERT_EQ(files->currentRow(), 0);
    shown = memo->toPlainText();
    OnModal([&](QWidget* box) {
      if (auto* b = qobject_cast<QMessageBox*>(box)) {
        error = b->text();
        b->accept();
      }
    });
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
  });
  QTest::mouseClick(find<QPushButton>("btnAdvanced"), Qt::LeftButton);
  EXPECT_EQ(shown, QString::fromLatin1(legacy));
  EXPECT_EQ(error, QStringLiteral("XML is invalid"));
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(device.Custom, legacy);
  // Mended in the dialog, the block is stored.
  OnModal([&](QWidget* d) {
    auto* files = d->findChild<QListWidget*>(QStringLiteral("lbFiles"));
    auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("mXml"));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < int(qstrlen("<!DOCTYPE phone1>")); ++i) QTest::keyClick(memo, Qt::Key_Delete);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
  });
  QTest::mouseClick(find<QPushButton>("btnAdvanced"), Qt::LeftButton);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(device.Custom.contains("up.backlight")) << device.Custom.toStdString();
  EXPECT_FALSE(device.Custom.contains("DOCTYPE")) << device.Custom.toStdString();
}

TEST_F(PolycomFrames, ReadOnlyFrame) {
  container.numbers[17] = 0;
  ASSERT_TRUE(Show(0));
  place();
  EXPECT_TRUE(find<QLineEdit>("edMAC")->isReadOnly());
  EXPECT_FALSE(find<QComboBox>("cbProfile")->isEnabled());
  bool seen = false;
  OnModal([&](QWidget* d) {
    seen = true;
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    d->findChild<QListWidget*>(QStringLiteral("lbFiles"))->setCurrentRow(0);
    EXPECT_TRUE(d->findChild<QPlainTextEdit*>(QStringLiteral("mXml"))->isReadOnly());
    d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
  });
  find<QPushButton>("btnAdvanced")->click();
  EXPECT_TRUE(seen);
}

TEST_F(PolycomFrames, UiTestWrapper) {
  ASSERT_TRUE(Show(0));
  place();
  auto run = [&](const char* name, const char* p2) {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    EXPECT_NE(wrapper, nullptr);
    if (!wrapper) return false;
    TUTCRequest request;
    request.name = name;
    request.p2 = p2;
    wrapper->SetParams(&request);
    return wrapper->UTCSet();
  };
  auto* id = find<QLineEdit>("edDeviceId");
  EXPECT_TRUE(run("UseMac", "true"));
  EXPECT_EQ(id->text(), QStringLiteral("0004F2A1B2C3"));
  EXPECT_FALSE(run("Ip", "10.0.0.1"));
  EXPECT_FALSE(run("NoSuchName", "x"));
  EXPECT_TRUE(run("Mac", "00-04-F2-A1-B2-C5"));
  EXPECT_EQ(id->text(), QStringLiteral("0004F2A1B2C5"));
  EXPECT_TRUE(run("UseMac", "false"));
  EXPECT_TRUE(run("DeviceId", "2001"));
  EXPECT_TRUE(run("Profile", "Polycom desks"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(DPNameText(device.UniqueID), QByteArray("2001"));
}

TEST_F(PolycomFrames, Pictures) {
  StoreProfile(2);
  ASSERT_TRUE(Show(PluginFrameFlag(pffCreating)));
  place();
  compare(&dialog, QStringLiteral("polycom-device-frame"));
  OnModal([](QWidget* d) {
    compare(d, QStringLiteral("polycom-device-xml-dialog"));
    d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
  });
  find<QPushButton>("btnAdvanced")->click();
  PluginFrame_Free(frame);
  container.numbers[1] = 40;
  ASSERT_TRUE(Show(PluginFrameFlag(pffCreating) | PluginFrameFlag(pffRange)));
  place();
  compare(&dialog, QStringLiteral("polycom-device-frame-range"));
}

// ---- the profile frame ----

struct PolycomProfileFrame : PolycomFrames {
  bool ShowProfile(TPluginFrameFlags flags = 0) {
    return PluginFrame_SmartShowProfile(QStringLiteral("Polycom"), &container, &profile, frame, flags);
  }
  void SetCustom(const QByteArray& items) { profile.Custom += ", " + items; }
};

TEST_F(PolycomProfileFrame, ShowsAndWritesBack) {
  StoreProfile(2);
  ASSERT_TRUE(ShowProfile());
  place();
  auto* tabs = find<QTabWidget>("pcTabs");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 6);
  EXPECT_EQ(find<QComboBox>("cbModel")->currentText(), QStringLiteral("IP 650"));
  EXPECT_EQ(find<QLabel>("lbTotalLines")->text(), QStringLiteral("6"));
  Type(find<QLineEdit>("edLocalAdminPass"), QStringLiteral("4321"));
  find<QComboBox>("cbExpansion")->setCurrentIndex(2);
  EXPECT_EQ(find<QLabel>("lbTotalLines")->text(), QStringLiteral("30"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(profile.Custom.contains("AdminPassword = \"4321\"") || profile.Custom.contains("AdminPassword = 4321"))
      << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("ExpansionSlots = 2")) << profile.Custom.toStdString();
}

// Moving to the new format converts the old custom blocks with the converter beside the plug-in.
TEST_F(PolycomProfileFrame, NewVersionConvertsTheCustomBlocks) {
  StoreProfile(1);
  SetCustom("Custom_sip = \"<sip><up up.backlight=\\\"3\\\"/></sip>\"");
  container.numbers[18] = 2;  // two devices use the profile
  ASSERT_TRUE(ShowProfile());
  place();
  QString question;
  OnModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      question = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  find<QComboBox>("cbVersion")->setCurrentIndex(1);
  EXPECT_TRUE(question.startsWith(QStringLiteral("Updating configuration of the device profile"))) << question.toStdString();
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(profile.Custom.contains("Version = 1")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("Custom_polycomConfig")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("up.backlight")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.UpdateDevicesRequired);
}

// A model of the old format only on a profile of the new format offers the downgrade first;
// cancelling it keeps the model.
TEST_F(PolycomProfileFrame, CancelledDowngradeKeepsTheModel) {
  StoreProfile(1);
  profile.Custom.replace("Version = 0", "Version = 1");
  SetCustom("Custom_polycomConfig = \"<polycomConfig><up up.backlight=\\\"3\\\"/></polycomConfig>\"");
  ASSERT_TRUE(ShowProfile());
  place();
  QString question;
  OnModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      question = box->text();
      box->button(QMessageBox::Cancel)->click();
    }
  });
  auto* model = find<QComboBox>("cbModel");
  model->setCurrentIndex(model->findText(QStringLiteral("IP 4000")));
  EXPECT_TRUE(question.startsWith(QStringLiteral("You will lost your custom settings"))) << question.toStdString();
  EXPECT_EQ(model->currentText(), QStringLiteral("IP 650"));
  EXPECT_EQ(find<QComboBox>("cbVersion")->currentIndex(), 1);
}

TEST_F(PolycomProfileFrame, ModelsChooseTheirVersion) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  // A model of the new format only: no custom blocks, no devices, nothing to ask or convert.
  auto* model = find<QComboBox>("cbModel");
  model->setCurrentIndex(model->findText(QStringLiteral("VVX 500")));
  EXPECT_EQ(find<QComboBox>("cbVersion")->currentIndex(), 1);
  EXPECT_EQ(find<QLineEdit>("edSipApp")->text(), QStringLiteral("3111-44500-001.sip.ld"));
  EXPECT_EQ(find<QLabel>("lbTotalLines")->text(), QStringLiteral("12"));
  // The old format is refused for it.
  QString warning;
  OnModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      warning = box->text();
      box->accept();
    }
  });
  find<QComboBox>("cbVersion")->setCurrentIndex(0);
  EXPECT_EQ(warning, QStringLiteral("Polycom phone model VVX 500 doesn't support selected version"));
  EXPECT_EQ(find<QComboBox>("cbVersion")->currentIndex(), 1);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(profile.Custom.contains("Model = \"VVX 500\"")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("Version = 1")) << profile.Custom.toStdString();
}

TEST_F(PolycomProfileFrame, TooManyRegistrationsAreRefused) {
  StoreProfile(1);
  profile.Custom.replace("IP 650", "VVX 500");
  profile.Custom.replace("Version = 0", "Version = 1");
  for (int i = 2; i <= 12; ++i) SetCustom("RegistrarSource" + QByteArray::number(i) + " = 4");
  ASSERT_TRUE(ShowProfile());
  place();
  QString error;
  OnModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      error = box->text();
      box->accept();
    }
  });
  find<QAction>("aAddNew")->trigger();
  EXPECT_EQ(error, QStringLiteral("\"VVX 500\" phone with no expension modules can not have more than 12 registration numbers"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_FALSE(profile.Custom.contains("RegistrarSource13"));
}

// The General, Audio and IP tabs typed into and clicked: each control writes its setting, and
// the controls that follow another (payload, hold period, VLAN id) are enabled with it.
TEST_F(PolycomProfileFrame, TabsTypedAndClickedWriteTheProfile) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* tabs = find<QTabWidget>("pcTabs");
  auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
  auto pick = [](QComboBox* c, const QString& item) {
    c->setFocus();
    const int to = c->findText(item);
    while (c->currentIndex() != to) {
      const int was = c->currentIndex();
      QTest::keyClick(c, was < to ? Qt::Key_Down : Qt::Key_Up);
      if (c->currentIndex() == was) return false;
    }
    return true;
  };
  // General: the local password takes letters and digits only; the Yes/No lists and the options.
  auto* user = find<QLineEdit>("edLocalUserPass");
  user->setFocus();
  QTest::keyClicks(user, "ab1!c d2");
  EXPECT_EQ(user->text(), QStringLiteral("ab1cd2"));
  EXPECT_TRUE(pick(find<QComboBox>("cbWelcomeSound"), QStringLiteral("No")));
  EXPECT_TRUE(pick(find<QComboBox>("cbDisplayTo"), QStringLiteral("Yes")));
  EXPECT_TRUE(pick(find<QComboBox>("cbAutoAnswer"), QStringLiteral("Yes")));
  // Audio: the payload only for RFC 2833, the hold period only with the reminder on.
  tabs->setCurrentIndex(3);
  auto* payload = find<QSpinBox>("sePayload");
  auto* period = find<QSpinBox>("seHoldPeriod");
  click(find<QRadioButton>("rbInband"));
  EXPECT_FALSE(payload->isEnabled());
  click(find<QRadioButton>("rbRFC2833"));
  EXPECT_TRUE(payload->isEnabled());
  payload->setFocus();
  payload->selectAll();
  QTest::keyClicks(payload, "110");
  EXPECT_EQ(payload->value(), 110);
  click(find<QRadioButton>("rbHoldOff"));
  EXPECT_FALSE(period->isEnabled());
  click(find<QRadioButton>("rbHoldOn"));
  EXPECT_TRUE(period->isEnabled());
  EXPECT_TRUE(pick(find<QComboBox>("cbRTPDSCP"), QStringLiteral("46 (EF)")));
  // IP: the VLAN id starts at 1 once VLAN is on.
  tabs->setCurrentIndex(4);
  auto* vlan = find<QCheckBox>("chbVLAN");
  auto* id = find<QSpinBox>("seVLAN");
  auto* idLabel = find<QLabel>("lblVLANID");
  auto* cos = find<QGroupBox>("gbCoS");
  ASSERT_TRUE(idLabel && cos);
  EXPECT_EQ(cos->title(), QStringLiteral("Class of Service (CoS)"));
  QList<QWidget*> cosControls{cos};
  for (QLabel* l : cos->findChildren<QLabel*>()) cosControls << l;
  for (QComboBox* c : cos->findChildren<QComboBox*>()) cosControls << c;
  ASSERT_EQ(cosControls.size(), 7);  // the group, its three labels and three lists
  if (vlan->isChecked()) click(vlan);
  EXPECT_FALSE(id->isEnabled());
  EXPECT_FALSE(idLabel->isEnabled());
  for (QWidget* w : cosControls) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  click(vlan);
  ASSERT_TRUE(vlan->isChecked());
  EXPECT_TRUE(id->isEnabled());
  EXPECT_TRUE(idLabel->isEnabled());
  for (QWidget* w : cosControls) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(id->minimum(), 1);
  id->setFocus();
  id->selectAll();
  QTest::keyClicks(id, "42");

  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  const std::string tree = profile.Custom.toStdString();
  for (const char* item : {"UserPassword = \"ab1cd2\"", "WelcomeSoundEnabled = 0", "DtmfRfc2833Payload = 110",
                           "CallOnHoldReminderEnabled = 1", "RTPDSCP = 46", "EnableVlanId = 1", "VlanId = 42",
                           "AutoAnswerIntercom = 1"}) {
    QByteArray bare(item);
    bare.replace("\"", "");
    EXPECT_TRUE(profile.Custom.contains(item) || profile.Custom.contains(bare)) << item << "\n" << tree;
  }
  auto option = [&](std::int32_t tag) {
    for (int i = 0; i < profile.Options.Count(); ++i)
      if (profile.Options.Items(i)->Tag == tag) return profile.Options.Items(i)->Value;
    return -1;
  };
  EXPECT_EQ(option(POT_displayToFrom), 1);
  EXPECT_EQ(option(POT_AutoAnswerIntercomCalls), 1);
}

// The regional controls show the chosen language's formats: a time format picked for one language
// is that language's, and coming back to the first language shows the first one's again.
TEST_F(PolycomProfileFrame, RegionalFormatsFollowTheLanguage) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  find<QTabWidget>("pcTabs")->setCurrentIndex(1);
  auto* language = find<QComboBox>("cbLanguage");
  auto* time = find<QComboBox>("cbTimeFormat");
  ASSERT_GT(language->count(), 1);
  const int first = language->currentIndex();
  ASSERT_GE(first, 0);
  const QString firstTime = time->currentText();
  language->setFocus();
  QTest::keyClick(language, first + 1 < language->count() ? Qt::Key_Down : Qt::Key_Up);
  const int second = language->currentIndex();
  ASSERT_NE(second, first);
  const int number = language->currentData().toInt();
  const QString other = firstTime == QStringLiteral("12 hour") ? QStringLiteral("24 hour") : QStringLiteral("12 hour");
  time->setFocus();
  QTest::keyClick(time, time->findText(other) > time->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(time->currentText(), other);
  language->setFocus();
  QTest::keyClick(language, second > first ? Qt::Key_Up : Qt::Key_Down);
  ASSERT_EQ(language->currentIndex(), first);
  EXPECT_EQ(time->currentText(), firstTime);
  QTest::keyClick(language, second > first ? Qt::Key_Down : Qt::Key_Up);
  EXPECT_EQ(time->currentText(), other);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  const QByteArray item = "TimeFormat" + QByteArray::number(number) + " = " + (other == QStringLiteral("24 hour") ? "1" : "0");
  EXPECT_TRUE(profile.Custom.contains(item)) << item.constData() << "\n" << profile.Custom.toStdString();
}

// Insert and Delete add and remove registrations while the registration grid has the focus;
// Delete pressed in another control of the tab (a list) removes nothing.
TEST_F(PolycomProfileFrame, RegistrationKeysActOnlyInTheirGrid) {
  StoreProfile(2);
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  find<QTabWidget>("pcTabs")->setCurrentIndex(2);
  auto* regs = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  ASSERT_EQ(regs->DataRowCount(), 2);
  for (const char* name : {"cbModel", "cbVersion"}) {
    auto* combo = find<QComboBox>(name);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus()) << name;
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(regs->DataRowCount(), 2) << name;
  }
  regs->setFocus();
  QTest::keyClick(regs, Qt::Key_Insert);
  EXPECT_EQ(regs->DataRowCount(), 3);
  QTest::keyClick(regs, Qt::Key_Delete);
  EXPECT_EQ(regs->DataRowCount(), 2);
}

TEST_F(PolycomProfileFrame, SystemProvisioningServerTakesTFTP) {
  StoreProfile(1);
  SetCustom("ProvisioningServerSource = 1, ProvisioningServerName = \"prov.example\", ProvisioningServerType = 0");
  ASSERT_TRUE(ShowProfile());
  place();
  EXPECT_TRUE(find<QRadioButton>("rbFTP")->isChecked());
  EXPECT_TRUE(find<QLineEdit>("edProvUser")->isEnabled());
  find<QRadioButton>("rbProvVelm")->setChecked(true);
  EXPECT_TRUE(find<QRadioButton>("rbTFTP")->isChecked());
  EXPECT_FALSE(find<QLineEdit>("edProvUser")->isEnabled());
  EXPECT_FALSE(find<QLineEdit>("edProvPassword")->isEnabled());
  EXPECT_FALSE(find<QRadioButton>("rbFTP")->isEnabled());
}

// A text the stored profile or the phone's files cannot carry as typed is refused with a message
// naming the setting, and the stored profile keeps what it had: a password typed on the IP tab,
// a custom block typed on the Advanced tab.
TEST_F(PolycomProfileFrame, TextsTheProfileCannotKeepAreRefused) {
  StoreProfile(1);
  SetCustom("ProvisioningServerSource = 1, ProvisioningServerName = \"prov.example\", ProvisioningServerType = 0");
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* tabs = find<QTabWidget>("pcTabs");
  tabs->setCurrentIndex(4);
  auto* password = find<QLineEdit>("edProvPassword");
  ASSERT_TRUE(password->isEnabled());
  password->setFocus();
  TypeKeys(password, QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"));
  const QByteArray before = profile.Custom;
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, QByteArray("Invalid character in Password"));  // the character stays unnamed
  EXPECT_EQ(profile.Custom, before);
  QTest::keyClick(password, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(password, "parol");
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(profile.Custom.contains("parol")) << profile.Custom.toStdString();
  // A control character, pasted: the phone's file could not carry it.
  tabs->setCurrentIndex(2);
  auto* app = find<QLineEdit>("edSipApp");
  app->setFocus();
  QTest::keyClick(app, Qt::Key_End);
  QApplication::clipboard()->setText(QStringLiteral("x\u0007"));
  QTest::keyClick(app, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(app->text().endsWith(QStringLiteral("x\u0007")));
  const QByteArray typed = profile.Custom;
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, QByteArray("Invalid character \"U+0007\" in Polycom SIP app file name"));
  EXPECT_EQ(profile.Custom, typed);
  QTest::keyClick(app, Qt::Key_Backspace);
  QTest::keyClick(app, Qt::Key_Backspace);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();

  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->count() - 1).center());
  auto* files = find<QListWidget>("lbFiles");
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  ASSERT_EQ(files->currentItem()->text(), QStringLiteral("sip.cfg - custom"));
  auto* memo = find<QPlainTextEdit>("mConfigXml");
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
  TypeKeys(memo, QStringLiteral("<sip><up up.label=\"\u0416\"/></sip>"));
  const QByteArray stored = profile.Custom;
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, QByteArray("Invalid character \"U+0416\" in sip.cfg"));
  EXPECT_EQ(profile.Custom, stored);
}

// In a network group of systems the failover settings show what the profile stores and edit it:
// the systems from the host, the stored failover address and port, "override", and the address
// the phone fails over to in its file.
TEST_F(PolycomProfileFrame, FailoverSettingsInANetworkOfSystems) {
  NetworkOfSystems();
  StoreProfile(1);
  profile.FailoverNodeId = 5;
  profile.FailoverSIPIP = QStringLiteral("10.9.9.9");
  profile.FailoverSIPPort = 5070;
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* node = find<QComboBox>("cbFailoverNode");
  auto* ip = find<QLineEdit>("edFailoverSIPIP");
  auto* override_ = find<QCheckBox>("chbOverride");
  auto* port = find<VelmGrid::TVelmSpinEdit>("velmseFailoverSIPPort");
  ASSERT_TRUE(node && ip && override_ && port);
  EXPECT_TRUE(node->isVisible());
  ASSERT_EQ(node->count(), 4);
  EXPECT_EQ(node->currentText(), QStringLiteral("South"));
  EXPECT_EQ(ip->text(), QStringLiteral("10.9.9.9"));
  EXPECT_EQ(port->GetValue(), 5070);
  EXPECT_TRUE(override_->isChecked());
  EXPECT_TRUE(ip->isEnabled());
  // Another system: its address, no override; then overridden with a typed address.
  ASSERT_TRUE(Pick(node, QStringLiteral("North")));
  EXPECT_EQ(ip->text(), QStringLiteral("10.1.1.1"));
  EXPECT_FALSE(override_->isChecked());
  EXPECT_TRUE(override_->isEnabled());
  EXPECT_FALSE(ip->isEnabled());
  QTest::mouseClick(override_, Qt::LeftButton, {}, QPoint(6, override_->height() / 2));
  ASSERT_TRUE(ip->isEnabled());
  ip->setFocus();
  QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(ip, "10.7.7.7");
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(profile.FailoverNodeId, 1);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.7.7.7"));
  auto* tabs = find<QTabWidget>("pcTabs");
  tabs->setCurrentIndex(tabs->count() - 1);
  auto* files = find<QListWidget>("lbFiles");
  QString all;
  for (int row = 0; row < files->count(); ++row) {
    files->setCurrentRow(row);
    all += find<QPlainTextEdit>("mConfigXml")->toPlainText();
  }
  EXPECT_TRUE(all.contains(QStringLiteral("reg.1.server.2.address=\"10.7.7.7\""))) << all.toStdString();
}

// A failover address the profile cannot keep stays refused while the edit shows it: after a change of
// the failover port, and after a change on another tab, where a save brings its tab back to the
// front. Typed back to an address, it is stored.
TEST_F(PolycomProfileFrame, RefusedFailoverAddressStaysRefusedAfterOtherChanges) {
  NetworkOfSystems();
  StoreProfile(1);
  profile.FailoverNodeId = 5;
  profile.FailoverSIPIP = QStringLiteral("10.9.9.9");
  profile.FailoverSIPPort = 5070;
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* ip = find<QLineEdit>("edFailoverSIPIP");
  auto* port = find<VelmGrid::TVelmSpinEdit>("velmseFailoverSIPPort");
  auto* tabs = find<QTabWidget>("pcTabs");
  auto* sipApp = find<QLineEdit>("edSipApp");
  ASSERT_TRUE(ip && port && tabs && sipApp);
  ASSERT_TRUE(ip->isVisible() && ip->isEnabled());
  const QByteArray refusal("Invalid character \"U+043F\" in Failover SIP IP");
  ip->setFocus();
  QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
  for (QChar c : QStringLiteral("\u043F\u0430\u0440"))  // Cyrillic
    QTest::sendKeyEvent(QTest::Click, ip, Qt::Key_unknown, QString(c), Qt::NoModifier);
  ASSERT_EQ(ip->text().size(), 3);
  EXPECT_EQ(container.lastConflict, refusal);

  port->Edit()->setFocus();
  QTest::keyClick(port->Edit(), Qt::Key_Up);
  ASSERT_EQ(port->GetValue(), 5071);
  EXPECT_EQ(container.lastConflict, refusal);
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, refusal);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.9.9.9"));

  // Another tab, chosen with the mouse, and a text typed there.
  int sip = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(sipApp)) sip = i;
  ASSERT_GT(sip, 0);
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(sip).center());
  ASSERT_EQ(tabs->currentIndex(), sip);
  ASSERT_TRUE(sipApp->isVisible());
  ASSERT_FALSE(ip->isVisible());
  sipApp->setFocus();
  QTest::keyClick(sipApp, Qt::Key_End);
  QTest::keyClicks(sipApp, "x");
  EXPECT_EQ(container.lastConflict, refusal);
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, refusal);
  EXPECT_EQ(tabs->currentIndex(), 0);  // the refused address in front again
  EXPECT_TRUE(ip->isVisible());
  EXPECT_EQ(dialog.focusWidget(), ip);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.9.9.9"));

  QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(ip, "10.6.6.6");
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.6.6.6"));
  EXPECT_EQ(profile.FailoverSIPPort, 5071);
}

// A profile without a failover system is refused until one is chosen in the list.
TEST_F(PolycomProfileFrame, MissingFailoverSystemIsChosenInTheList) {
  NetworkOfSystems();
  StoreProfile(1);
  profile.FailoverNodeId = -1;
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* node = find<QComboBox>("cbFailoverNode");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->currentIndex(), -1);
  EXPECT_FALSE(find<QCheckBox>("chbOverride")->isEnabled());
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, QByteArray("Please, specify Failover Velmnode"));
  ASSERT_TRUE(Pick(node, QStringLiteral("Default (North)")));
  EXPECT_EQ(find<QLineEdit>("edFailoverSIPIP")->text(), QStringLiteral("10.1.1.1"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_EQ(profile.FailoverNodeId, 0);
  EXPECT_EQ(profile.FailoverSIPIP, QStringLiteral("10.1.1.1"));
}

TEST_F(PolycomProfileFrame, ReadOnlyFrameStillShowsTheFiles) {
  StoreProfile(1);
  container.numbers[17] = 0;
  ASSERT_TRUE(ShowProfile());
  place();
  auto* tabs = find<QTabWidget>("pcTabs");
  EXPECT_FALSE(tabs->widget(0)->isEnabled());
  tabs->setCurrentIndex(5);
  auto* files = find<QListWidget>("lbFiles");
  ASSERT_EQ(files->count(), 4);
  EXPECT_EQ(files->item(0)->text(), QStringLiteral("sip.cfg - custom"));
  EXPECT_TRUE(files->isEnabled());
  files->setCurrentRow(0);
  EXPECT_TRUE(find<QPlainTextEdit>("mConfigXml")->isReadOnly());
  EXPECT_TRUE(find<QPlainTextEdit>("mConfigXml")->toPlainText().contains(QStringLiteral("put your custom")));
}

// Read-only in a network group of systems: the stored failover settings are shown, not editable.
TEST_F(PolycomProfileFrame, ReadOnlyFrameShowsTheStoredFailover) {
  NetworkOfSystems();
  StoreProfile(1);
  profile.FailoverNodeId = 5;
  profile.FailoverSIPIP = QStringLiteral("10.9.9.9");
  container.numbers[17] = 0;
  ASSERT_TRUE(ShowProfile());
  place();
  auto* node = find<QComboBox>("cbFailoverNode");
  auto* override_ = find<QCheckBox>("chbOverride");
  auto* ip = find<QLineEdit>("edFailoverSIPIP");
  ASSERT_TRUE(node && override_ && ip);
  EXPECT_EQ(node->currentText(), QStringLiteral("South"));
  EXPECT_EQ(ip->text(), QStringLiteral("10.9.9.9"));
  EXPECT_TRUE(override_->isChecked());
  auto* redundancy = find<QWidget>("frRedundancy");
  for (QWidget* w : std::initializer_list<QWidget*>{node, override_, ip})
    EXPECT_FALSE(w->isEnabledTo(redundancy)) << w->objectName().toStdString();
  node->setFocus();
  QTest::keyClick(node, Qt::Key_Up);
  EXPECT_EQ(node->currentText(), QStringLiteral("South"));
}

TEST_F(PolycomProfileFrame, UiTestWrapperAndCustomBlock) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  auto run = [&](const char* name, const char* p2) {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
    EXPECT_NE(wrapper, nullptr);
    if (!wrapper) return false;
    TUTCRequest request;
    request.name = name;
    request.p2 = p2;
    wrapper->SetParams(&request);
    return wrapper->UTCSet();
  };
  // The common options' frames are there, their boxes hidden and disabled: both names answer false.
  for (const char* box : {"chbSyslogIfNotRegistered", "chbAllowLocationSpecOnPhone"}) {
    ASSERT_NE(find<QCheckBox>(box), nullptr) << box;
    EXPECT_FALSE(find<QCheckBox>(box)->isEnabled()) << box;
    EXPECT_FALSE(find<QCheckBox>(box)->isVisible()) << box;
  }
  EXPECT_FALSE(run("SendSyslog", "True"));
  EXPECT_FALSE(run("AllowLocation", "True"));
  EXPECT_FALSE(find<QCheckBox>("chbSyslogIfNotRegistered")->isChecked());
  auto* tabs = find<QTabWidget>("pcTabs");
  tabs->setCurrentIndex(5);
  // The second file, an auto file, is shown: the text changes nothing.
  EXPECT_TRUE(run("SetText", "<sip><x y=\"1\"/></sip>"));
  find<QListWidget>("lbFiles")->setCurrentRow(0);
  EXPECT_TRUE(run("SetText", "<sip><custom keep=\"1\"/></sip>"));
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(profile.Custom.contains("keep")) << profile.Custom.toStdString();
  EXPECT_FALSE(profile.Custom.contains("y=")) << profile.Custom.toStdString();
  // A custom block that does not parse is the profile's conflict.
  EXPECT_TRUE(run("SetText", "<sip><broken"));
  EXPECT_FALSE(PluginFrameIntf(frame)->FlushChanges(false));
  EXPECT_EQ(container.lastConflict, QByteArray("sip.cfg: XML is invalid."));
  EXPECT_TRUE(run("DeleteText", ""));
}

// The grids write their cells into the profile: a Domain registration takes the system's domain
// and SIP port; a number that is no number keeps the old one; codec priorities move.
TEST_F(PolycomProfileFrame, GridsWriteTheirCells) {
  StoreProfile(2);
  container.numbers[32] = 5061;  // TCP
  container.domain = "pbx.example";
  ASSERT_TRUE(ShowProfile());
  place();
  auto* regs = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  regs->SetDataRow(1);
  regs->MediatorSetCellValue(3, regs->CurrentRowData(), QStringLiteral("TCP"));
  // "Registrar Source" chosen in the cell's list with the keys.
  find<QTabWidget>("pcTabs")->setCurrentIndex(2);
  grid_input::Click(regs, 2, regs->GetRowData(1));
  grid_input::Key(regs, Qt::Key_F2);
  QComboBox* source = grid_input::OpenControl<QComboBox>(regs);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->currentText(), QStringLiteral("Do not Register"));
  EXPECT_EQ(source->findText(QStringLiteral("Velmnetwork Redundancy")), -1);
  ASSERT_TRUE(Pick(source, QStringLiteral("Domain")));
  QTest::keyClick(source, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(regs->EditorMode());
  regs->MediatorSetCellValue(0, regs->CurrentRowData(), QStringLiteral("x"));
  EXPECT_EQ(regs->MediatorGetCellValue(0, regs->CurrentRowData(), VelmGrid::TGetCellValuePurpose::gvForDisplay).toInt(), 2);
  EXPECT_EQ(regs->MediatorGetCellValue(2, regs->CurrentRowData(), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(),
            QStringLiteral("Domain"));
  EXPECT_EQ(find<QLabel>("lbDetails")->text(), QStringLiteral("Registration details for number 2:"));
  EXPECT_EQ(find<QSpinBox>("seRegPort")->value(), 5061);
  EXPECT_EQ(find<QLineEdit>("edRegAddress")->text(), QStringLiteral("pbx.example"));
  auto* codecs = find<VelmGrid::TVedavoGrid>("pvgCodecs");
  codecs->SetDataRow(1);  // G711 U-law, second in use
  const QString second = codecs->MediatorGetCellValue(1, codecs->CurrentRowData(), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  find<QAction>("aIncPriority")->trigger();
  EXPECT_EQ(codecs->DataRow(), 0);
  EXPECT_EQ(codecs->MediatorGetCellValue(1, codecs->CurrentRowData(), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(), second);
  EXPECT_FALSE(find<QAction>("aIncPriority")->isEnabled());  // the first in use cannot rise
  // "Do not use" ticked with a click empties the cells and renumbers the rest.
  find<QTabWidget>("pcTabs")->setCurrentIndex(3);
  // (a click toggles the box when it makes the cell current)
  grid_input::Click(codecs, 1, codecs->GetRowData(0));
  grid_input::Click(codecs, 0, codecs->GetRowData(0));
  const auto cell = [&](int tag, int row) {
    return codecs->MediatorGetCellValue(tag, codecs->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  };
  int unused = -1;
  for (int r = 0; r < codecs->DataRowCount(); ++r)
    if (cell(1, r) == second) unused = r;
  ASSERT_GE(unused, 0);
  EXPECT_EQ(cell(0, unused), QStringLiteral("true"));
  EXPECT_EQ(cell(2, unused), QString());
  EXPECT_EQ(cell(3, unused), QString());
  EXPECT_NE(cell(1, 0), second);
  ASSERT_TRUE(PluginFrameIntf(frame)->FlushChanges(false)) << container.lastConflict.constData();
  EXPECT_TRUE(profile.Custom.contains("RegistrarSource2 = 2")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("RegServerTransport2 = TCP")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("VoiceCodecPreference_G711Mu = 0")) << profile.Custom.toStdString();
  EXPECT_TRUE(profile.Custom.contains("VoiceCodecPreference_G722 = 1")) << profile.Custom.toStdString();
}

// An expiry typed into a registration's cell is stored by Enter (storing it checks the profile,
// and the check must not store it again, and again) and, with no Enter, by a click on the files
// tab: the files it shows hold the typed value.
TEST_F(PolycomProfileFrame, TypedExpiryIsStoredByEnterAndByTheFilesTab) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* tabs = find<QTabWidget>("pcTabs");
  auto* regs = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  QWidget* page = regs;
  while (page && tabs->indexOf(page) < 0) page = page->parentWidget();
  ASSERT_NE(page, nullptr);
  for (const bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter" : "no Enter");
    const char* typed = enter ? "1234" : "2345";
    tabs->setCurrentWidget(page);
    const int expires = 1;  // column of the registration's expiry
    grid_input::Click(regs, expires, regs->GetRowData(0));
    grid_input::Key(regs, Qt::Key_F2);
    ASSERT_TRUE(regs->EditorMode());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, typed);
    if (enter) QTest::keyClick(editor, Qt::Key_Return);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->count() - 1).center());
    ASSERT_EQ(bar->currentIndex(), bar->count() - 1);
    EXPECT_FALSE(regs->EditorMode());
    auto* files = find<QListWidget>("lbFiles");
    QString all;
    for (int row = 0; row < files->count(); ++row) {
      files->setCurrentRow(row);
      all += find<QPlainTextEdit>("mConfigXml")->toPlainText();
    }
    EXPECT_TRUE(all.contains(QStringLiteral("\"%1\"").arg(QLatin1String(typed)))) << all.toStdString();
  }
}

// An expiry typed into a registration's cell, with no Enter, is kept when the grid's pop-up adds a
// registration.
TEST_F(PolycomProfileFrame, TypedExpiryIsKeptWhenThePopupAddsARegistration) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* tabs = find<QTabWidget>("pcTabs");
  auto* regs = find<VelmGrid::TVedavoGrid>("pvgRegNumbers");
  QWidget* page = regs;
  while (page && tabs->indexOf(page) < 0) page = page->parentWidget();
  ASSERT_NE(page, nullptr);
  tabs->setCurrentWidget(page);
  const int expires = 1;  // column of the registration's expiry
  grid_input::Click(regs, expires, regs->GetRowData(0));
  grid_input::Key(regs, Qt::Key_F2);
  ASSERT_TRUE(regs->EditorMode());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, "1234");
  // The grid's pop-up, opened by a right click on the grid, chooses "Add New".
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Add New")) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  });
  const QPoint at = grid_input::CellCenter(regs, 0, regs->GetRowData(0));
  QContextMenuEvent context(QContextMenuEvent::Mouse, at, regs->viewport()->mapToGlobal(at));
  QApplication::sendEvent(regs->viewport(), &context);
  ASSERT_EQ(regs->DataRowCount(), 2);
  EXPECT_EQ(regs->MediatorGetCellValue(expires, regs->GetRowData(0), VelmGrid::TGetCellValuePurpose::gvForDisplay).toInt(), 1234);
}

// A jitter value typed for a codec, with no Enter, stays with that codec when the toolbar's
// "Decrease Priority" moves it down a row.
TEST_F(PolycomProfileFrame, JitterTypedStaysWithItsCodecWhenItMoves) {
  StoreProfile(1);
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.activateWindow();
  auto* tabs = find<QTabWidget>("pcTabs");
  auto* codecs = find<VelmGrid::TVedavoGrid>("pvgCodecs");
  QWidget* page = codecs;
  while (page && tabs->indexOf(page) < 0) page = page->parentWidget();
  ASSERT_NE(page, nullptr);
  tabs->setCurrentWidget(page);
  const int name = 1, minJit = 3;  // columns
  const auto text = [&](int col, int row) {
    return codecs->MediatorGetCellValue(col, codecs->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  };
  const QString first = text(name, 0), second = text(name, 1), secondJit = text(minJit, 1);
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
  ASSERT_EQ(text(name, 1), first);
  EXPECT_EQ(text(minJit, 1), QStringLiteral("50"));
  EXPECT_EQ(text(name, 0), second);
  EXPECT_EQ(text(minJit, 0), secondJit);
}

// The codec grid's cells that cannot be edited: an unused codec's payload and jitter cells are
// hatched in the window colour darkened by 30; the payload of a codec in use shows grey text.
TEST_F(PolycomProfileFrame, CodecCellsThatCannotBeEditedAreMarked) {
  StoreProfile(2);
  ASSERT_TRUE(ShowProfile());
  place();
  dialog.resize(640, 900);  // every codec row in view
  find<QTabWidget>("pcTabs")->setCurrentIndex(3);
  auto* codecs = find<VelmGrid::TVedavoGrid>("pvgCodecs");
  ASSERT_GE(codecs->DataRowCount(), 3);
  codecs->SetDataRow(0);
  codecs->MediatorSetCellValue(0, codecs->CurrentRowData(), true);  // "Do not use" on the first codec
  int unused = -1, inUse = -1;
  for (int r = 0; r < codecs->DataRowCount(); ++r) {
    codecs->SetDataRow(r);
    const bool off =
        codecs->MediatorGetCellValue(0, codecs->CurrentRowData(), VelmGrid::TGetCellValuePurpose::gvForDisplay).toBool();
    if (off && unused < 0) unused = r;
    if (!off && unused < 0) inUse = r;  // the in-use row just above the unused one
  }
  ASSERT_GE(unused, 0);
  ASSERT_GE(inUse, 0);
  codecs->SetDataRow(unused);
  ASSERT_TRUE(codecs->CellRect(0, codecs->DataRowToGridRow(inUse)).isValid());  // the current cell stays in the name column
  codecs->FocusCell(codecs->Columns()->FindByTag(1)->VisibleIndex(), codecs->DataRowToGridRow(unused), true);
  const QImage picture = codecs->viewport()->grab().toImage();
  const QColor window = codecs->palette().color(QPalette::Window);
  const QRgb hatch = qRgb(std::max(0, window.red() - 30), std::max(0, window.green() - 30), std::max(0, window.blue() - 30));
  const auto cell = [&](int tag, int row) {
    return codecs->CellRect(codecs->Columns()->FindByTag(tag)->VisibleIndex(), codecs->DataRowToGridRow(row)).adjusted(3, 3, -3, -3);
  };
  for (const int tag : {2, 3, 4}) {
    int hatched = 0, other = 0;
    const QRect r = cell(tag, unused);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) (picture.pixel(x, y) == hatch ? hatched : other)++;
    EXPECT_GT(hatched, 0) << "column " << tag;  // a hatch, not a plain fill
    EXPECT_GT(other, 0) << "column " << tag;
  }
  // The in-use payload: no hatch, and its darkest pixel is no darker than the grey text.
  const QRect payload = cell(2, inUse);
  int darkest = 255, hatched = 0;
  for (int y = payload.top(); y <= payload.bottom(); ++y)
    for (int x = payload.left(); x <= payload.right(); ++x) {
      darkest = std::min(darkest, qGray(picture.pixel(x, y)));
      hatched += picture.pixel(x, y) == hatch;
    }
  EXPECT_LT(hatched, 4);  // no hatch (a text pixel may share the colour)
  EXPECT_LT(darkest, 250);  // the payload is drawn
  EXPECT_GE(darkest, qGray(codecs->palette().color(QPalette::Disabled, QPalette::Text).rgb()) - 16);
}

TEST_F(PolycomProfileFrame, Pictures) {
  StoreProfile(2);
  ASSERT_TRUE(ShowProfile());
  dialog.layout()->addWidget(qobject_cast<QWidget*>(frame));
  dialog.resize(640, 620);
  dialog.show();
  auto* tabs = find<QTabWidget>("pcTabs");
  compare(&dialog, QStringLiteral("polycom-profile-general"));
  tabs->setCurrentIndex(1);
  // The date samples show today: a fixed day for the picture.
  for (const char* name : {"cbDayMonth", "cbDateFormat"}) {
    auto* combo = find<QComboBox>(name);
    combo->setItemText(combo->currentIndex(), QStringLiteral("Sample"));
  }
  compare(&dialog, QStringLiteral("polycom-profile-regional"));
  tabs->setCurrentIndex(2);
  compare(&dialog, QStringLiteral("polycom-profile-sip"));
  tabs->setCurrentIndex(3);
  compare(&dialog, QStringLiteral("polycom-profile-audio"));
  tabs->setCurrentIndex(4);
  compare(&dialog, QStringLiteral("polycom-profile-ip"));
  tabs->setCurrentIndex(5);
  compare(&dialog, QStringLiteral("polycom-profile-advanced"));
}

}  // namespace
