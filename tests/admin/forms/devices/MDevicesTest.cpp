// The managed devices window against velmsim (127.0.0.175) with DP_TarnM loaded: opening writes
// nothing unless the administrator agrees to store the default profiles, a device added and
// applied gets its phone file in the TFTP area, the update command reaches the system, and the
// managed-device limit stops an Apply.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "qtvcl/MdiFrame.h"

#include <QMenu>
#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QRegularExpression>

#include "core/ServerRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QThread>
#include <QPushButton>
#include <QTemporaryDir>
#include <QMouseEvent>

#include "common/DebugOutput.h"
#include "common/VelmDateTimeUtils.h"
#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DBMgrConnection.h"
#include "core/DPProgramFacts.h"
#include "core/DevicePluginCalls.h"
#include "core/DeviceTypeFeatures.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/Limits.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/SmallDialogs.h"
#include <QTabWidget>
#include <QTimer>
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "core/SystemController.h"
#include "core/DPSystemFacts.h"
#include "core/VelmGroupsAll.h"
// Registers the configuration modules (kdb/modules/ConfigurationModules.h, whose mirrors this unit
// does not include beside the server records).
void RegisterConfigurationModules();
#include "core/WindowRegistry.h"
#include "forms/devices/DeviceSelectionDlg.h"
#include "../../core/HelpProbe.h"
#include "WaitFor.h"
#include "forms/devices/DeviceUpdateConfirm.h"
#include "forms/devices/DeviceConflictLine.h"
#include "forms/devices/MDevices.h"
#include <QTest>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include "forms/devices/DeviceScreenNames.h"
#include "forms/devices/DeviceVelmSystems.h"
#include "forms/devices/DevicesMediator.h"
#include "core/VelmUsers.h"
#include "core/UserDevAssocs.h"
#include <map>
#include <set>
#include <QRadioButton>
#include <stdexcept>
#include "qtvcl/MessageBus.h"
#include "core/InternMessages.h"
#include "forms/devices/MultipleDevices.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Demo.h"
#include <algorithm>
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "ShownMessageBoxes.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreLogin.h"
#include "../../core/CoreTestEnvironment.h"
#include "../../grid/ScreenCompare.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

namespace {
QString utcGet(TUTCGenericWrapper& w, const char* name);  // below
}  // namespace

constexpr const char* kPassword = "MDevices-Pw-176";

class MDevicesEnvironment : public CoreTestEnvironment {
 public:
  // A fixed font for the pictures.
  MDevicesEnvironment()
      : CoreTestEnvironment([] {
          QFont font(QStringLiteral("DejaVu Sans"), 9);
          font.setHintingPreference(QFont::PreferFullHinting);
          QApplication::setFont(font);
        }) {}
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
    // The program's own: the system controller's calls and the plug-ins' facts and addresses.
    InstallLibrarySystemControllerCalls();
    InstallDPProgramFacts();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new MDevicesEnvironment);

class MDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.175"), QLatin1String(kPassword)));
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    TLimitChecker::GetInstance().ReadLimit = [](const QString& name, int def) { return int(GetHardwareLimit(name, def)); };
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  int storedProfiles() {
    TDeviceProfileList l;
    l.Velm_GetDeviceProfileList();
    return l.Count();
  }
  // The window's TarnM Birch profile of that name; 0 when it has none.
  static std::int64_t birchProfileNamed(TfrmMDevices& w, const char* name) {
    for (const auto& [id, n] : w.Model().ProfilesOfType(QStringLiteral("TarnM Birch")))
      if (n == QLatin1String(name)) return id;
    return 0;
  }
  std::int64_t birchProfile(TfrmMDevices& w) {
    TDeviceProfileList& p = w.Model().Profiles();
    for (int i = 0; i < p.Count(); ++i)
      if (p.Profiles(i)->DeviceType() == QLatin1String("TarnM Birch")) {
        const DB_ID id = p.Profiles(i)->GetObjectId();
        return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
      }
    return 0;
  }
  // Opens the window as an administrator who may only view devices: the default profiles are
  // made in the working copy and not stored. The full rights come back afterwards.
  void openViewOnly(TfrmMDevices& w) {
    Globals().CurrLogUsrAdminProfile.Rights[7] = aatView;
    w.Open();
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);  // the actions follow the rights again
  }
  // Opens the window with the default profiles created in the working copy and not applied.
  void openUnstored(TfrmMDevices& w) {
    openViewOnly(w);
    ASSERT_TRUE(w.Model().Changed());
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  QStringList tftpFiles() {
    QStringList files, sub;
    VelmTFTPRootGetFileList(files, 14);
    return files;
  }

  Sim_Fixture system{sim_options(0, 175, kPassword)};
};

TEST_F(MDevices, OpeningStoresTheDefaultProfilesAtOnce) {
  const int before = storedProfiles();
  const QString question = QStringLiteral("The default device profiles need to be created or updated.\r\n"
                                          "Do you want to store them on the system now?");
  {
    // An administrator who may only view devices: made in the working copy, nothing stored, and
    // Apply stays disabled.
    TfrmMDevices w;
    Globals().CurrLogUsrAdminProfile.Rights[7] = aatView;
    w.Open();
    EXPECT_TRUE(w.Model().Changed());
    EXPECT_NE(birchProfileNamed(w, "<Default - TarnM Birch>"), 0);
    EXPECT_FALSE(w.btnApply->isEnabled());
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  }
  EXPECT_EQ(storedProfiles(), before);
  // With the right to modify devices they are stored at once, without a question; the progress
  // names what is written.
  const qsizetype shown = SuppressedMessages().size();
  const qsizetype asked = qtvcl::DialogRunner::Asked().size();
  // The progress box stands centred on the main window, wherever that stands.
  QMdiArea area;
  area.setGeometry(10, 20, 560, 400);
  area.show();
  QCoreApplication::processEvents();
  qtvcl::MdiFrame::SetFrame(&area);
  struct Captions : QObject {
    QStringList seen;
    QList<QPoint> centres;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (auto* p = qobject_cast<VelmGrid::TdlgProgress*>(o)) {
        if (e->type() == QEvent::Show) seen << p->lblProgressCaption()->text();
        if (e->type() == QEvent::Hide) centres << p->geometry().center();
      }
      return false;
    }
  } captions;
  qApp->installEventFilter(&captions);
  TfrmMDevices w;
  w.Open();
  qApp->removeEventFilter(&captions);
  qtvcl::MdiFrame::SetFrame(nullptr);
  EXPECT_TRUE(captions.seen.contains(QStringLiteral("Updating default profiles..."))) << captions.seen.join('|').toStdString();
  ASSERT_FALSE(captions.centres.isEmpty());
  for (const QPoint& c : captions.centres)
    EXPECT_LE((c - area.geometry().center()).manhattanLength(), 4) << c.x() << "," << c.y();
  EXPECT_FALSE(SuppressedMessages().mid(shown).contains(question));
  EXPECT_FALSE(qtvcl::DialogRunner::Asked().mid(asked).contains(QStringLiteral("Confirm: ") + question));
  EXPECT_GE(storedProfiles(), before + 10);  // one default profile per TarnM model
  EXPECT_FALSE(w.Model().Changed());
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmMDevices")));
}

// The demonstration system (127.0.0.62) holds the default profiles: the window opens with
// nothing to apply and writes nothing. One of them removed from the system, opening stores it
// again at once, without a question.
TEST(MDevicesDemo, TheDemonstrationsDefaultProfilesAreKeptAndAMissingOneIsStoredAgain) {
  constexpr const char* kDemoPassword = "MDevices-Demo-Pw1";
  Sim_Fixture system{sim_options(0, 62, kDemoPassword)};
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);
  const QString question = QStringLiteral("Confirm: The default device profiles need to be created or updated.\r\n"
                                          "Do you want to store them on the system now?");
  struct Session {
    explicit Session(const char* password) {
      InstallCentralLists();
      ok = login_and_load(QStringLiteral("127.0.0.62"), QLatin1String(password));
      Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
      qtvcl::DialogRunner::ClearScript();
    }
    ~Session() {
      FreeGlobalClasses();
      disconnect_from_velm();
    }
    ::testing::AssertionResult ok = ::testing::AssertionFailure();
  };
  auto stored = [&] { return system.sim->datamanager().list("", Sim_DataManager::kDeviceProfile); };
  {
    ShownMessageBoxes shown;
    Session s(kDemoPassword);
    ASSERT_TRUE(s.ok);
    TfrmMDevices w;
    w.show();
    w.Open();
    EXPECT_FALSE(qtvcl::DialogRunner::Asked().contains(question)) << qtvcl::DialogRunner::Asked().join('|').toStdString();
    EXPECT_FALSE(w.Model().Changed());
    EXPECT_FALSE(w.btnApply->isEnabled());
  }
  // A TarnM model's default profile goes from the system.
  const auto before = stored();
  const auto gone = std::find_if(before.begin(), before.end(), [](const Sim_DataManager::Row& r) {
    return r.key2 == "TarnM Birch" && r.key1.rfind("<Default", 0) == 0;
  });
  ASSERT_NE(gone, before.end());
  Sim_DataManager::Op del{Sim_DataManager::kDelete, Sim_DataManager::kDeviceProfile, *gone};
  ASSERT_EQ(system.sim->datamanager().change("test", del), 0);
  ASSERT_EQ(stored().size() + 1, before.size());
  ShownMessageBoxes shown;
  {
    Session s(kDemoPassword);
    ASSERT_TRUE(s.ok);
    TfrmMDevices w;
    w.show();
    w.Open();
    EXPECT_FALSE(qtvcl::DialogRunner::Asked().contains(question)) << qtvcl::DialogRunner::Asked().join('|').toStdString();
    EXPECT_FALSE(w.Model().Changed());
    EXPECT_FALSE(w.btnApply->isEnabled());
    EXPECT_FALSE(w.windowTitle().contains(QLatin1Char('*')));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.btnApply->isEnabled());
  }
  EXPECT_EQ(stored().size(), before.size());
}

TEST_F(MDevices, AppliedDeviceGetsItsPhoneFileAndTheUpdateReachesTheSystem) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = birchProfile(w);
  ASSERT_NE(profile, 0);
  w.InsertDevice(profile, QStringLiteral("024F1D0ABCDE"), QStringLiteral("02-4F-1D-0A-BC-DE"));
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_FALSE(w.VisibleRows()[0].Stored);
  ASSERT_TRUE(w.ApplyChanges(false));
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_TRUE(w.VisibleRows()[0].Stored);
  EXPECT_TRUE(tftpFiles().join(QLatin1Char(' ')).contains(QStringLiteral("024f1d0abcde.cfg")))
      << tftpFiles().join(QLatin1Char(' ')).toStdString();

  {
    std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
    ASSERT_NE(wrapper, nullptr);
    // Columns by header or by the wrapper's names.
    const struct {
      const char* column;
      const char* value;
      bool found;
    } finds[] = {{"Device ID", "024F1D0ABCDE", true},
                 {"DeviceID", "024F1D0ABCDE", true},
                 {"DeviceType", "TarnM Birch", true},
                 {"NoSuchColumn", "024F1D0ABCDE", false},
                 {"DeviceID", "nobody", false}};
    for (const auto& f : finds) {
      TUTCRequest request;
      request.name = "Devices";
      request.p2 = f.column;
      request.p3 = f.value;
      wrapper->SetParams(&request);
      EXPECT_EQ(wrapper->UTCTableFind(), f.found) << f.column << " " << f.value;
    }
    EXPECT_EQ(utcGet(*wrapper, "Count"), QStringLiteral("1"));
    EXPECT_EQ(utcGet(*wrapper, "GetApplyStatus"), QStringLiteral("False"));
    EXPECT_EQ(utcGet(*wrapper, "NoSuchField"), QStringLiteral("Error!!!"));
  }

  w.SelectRows({0});
  w.UpdateSelected(0);
  const auto asked = system.sim->datamanager().force_updates();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ids, std::vector<std::int32_t>{std::int32_t(w.VisibleRows()[0].Id)});
  EXPECT_EQ(asked[0].seconds, 0u);
}

// A profile whose stored custom text does not parse: Apply reports which phone was not
// provisioned and why, and stores nothing.
TEST_F(MDevices, APhoneFileThatCannotBeMadeIsReportedOnApply) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = birchProfile(w);
  ASSERT_NE(profile, 0);
  TDeviceProfileList& profiles = w.Model().Profiles();
  for (int i = 0; i < profiles.Count(); ++i)
    if (profiles.Profiles(i)->DeviceType() == QLatin1String("TarnM Birch"))
      profiles.Profiles(i)->SetCustom("Model = TarnMBirch, CustomVersion = 1, Custom = \"no equals\"");
  w.InsertDevice(profile, QStringLiteral("024F1D0ABC70"), QStringLiteral("02-4F-1D-0A-BC-70"));
  qtvcl::DialogRunner::ClearScript();
  const qsizetype suppressedBefore = SuppressedMessages().size();
  w.btnApply->click();
  const QString asked = qtvcl::DialogRunner::Asked().join(QLatin1Char('\n')) + QLatin1Char('\n') +
                        SuppressedMessages().mid(suppressedBefore).join(QLatin1Char('\n'));
  EXPECT_TRUE(asked.contains(QStringLiteral("The configuration files of the device \"024F1D0ABC70\" were not written: "
                                            "Line: 1, ")))
      << asked.toStdString();
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_FALSE(w.VisibleRows()[0].Stored);
  EXPECT_FALSE(tftpFiles().join(QLatin1Char(' ')).contains(QStringLiteral("024f1d0abc70.cfg")));
}

TEST_F(MDevices, ARangeOf100AndAMacListAreStoredWithTheirFiles) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = birchProfile(w);
  w.Model().AddDevice(profile, QStringLiteral("ph05"), QString());
  const auto range = w.Model().CreateDeviceRange(profile, QStringLiteral("ph"), 1, 100);
  EXPECT_EQ(range.size(), 100u);  // ph05 was taken: the range runs on to ph101
  QStringList macs;
  QString message;
  ASSERT_TRUE(ValidateMacList({"02-4F-1D-00-00-10", "024f1d000011"}, w.Model().ExistingMacs(), macs, message));
  const auto made = w.Model().CreateMultipleDevices(profile, macs, true);
  ASSERT_EQ(made.size(), 2u);
  ASSERT_TRUE(w.ApplyChanges(false));
  ASSERT_EQ(w.VisibleRows().size(), 103u);
  QStringList ids;
  for (const TMDeviceRow& r : w.VisibleRows()) ids << r.UniqueID;
  EXPECT_TRUE(ids.contains(QStringLiteral("ph101")));
  EXPECT_FALSE(ids.contains(QStringLiteral("ph102")));
  const QString files = tftpFiles().join(QLatin1Char(' '));
  EXPECT_TRUE(files.contains(QStringLiteral("024f1d000010.cfg"))) << files.toStdString();
  EXPECT_TRUE(files.contains(QStringLiteral("024f1d000011.cfg")));
}

// A batch stops before the next device once its step says so; what was made stays.
TEST_F(MDevices, ABatchStopsWhenCancelled) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = birchProfile(w);
  int steps = 0;
  const auto stopAfter3 = [&steps] { return ++steps < 3; };
  EXPECT_EQ(w.Model().CreateDeviceRange(profile, QStringLiteral("ph"), 1, 100, -1, stopAfter3).size(), 3u);
  steps = 0;
  EXPECT_EQ(w.Model().CreateMultipleDevices(profile, {"024F1D000010", "024F1D000011", "024F1D000012", "024F1D000013"},
                                            false, stopAfter3)
                .size(),
            3u);
  EXPECT_EQ(w.Model().Rows().size(), 6u);
}

TEST_F(MDevices, TheManagedDeviceLimitStopsApply) {
  TfrmMDevices w;
  w.Open();
  TLimitChecker::GetInstance().ReadLimit = [](const QString&, int) { return 0; };
  w.InsertDevice(birchProfile(w), QStringLiteral("024F1D0ABC01"), QStringLiteral("024F1D0ABC01"));
  const qsizetype shown = SuppressedMessages().size();
  EXPECT_FALSE(w.ApplyChanges(false));
  // Error boxes are answered without showing under the UI-test controller.
  ASSERT_GT(SuppressedMessages().size(), shown);
  EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("delete 1 devices")));
  EXPECT_FALSE(w.VisibleRows()[0].Stored);
}

// A TarnM profile made and edited in its frame, a device edited in its frame, both applied: the
// files in the system's TFTP area are byte for byte the stored ones (VELM_UPDATE_GOLDEN=1 writes
// them anew).
TEST_F(MDevices, FilesWrittenAfterApplyMatchTheGoldenFiles) {
  TfrmMDevices w;
  w.Open();
  const auto call = [](TUTCGenericWrapper& wrapper, bool set, const char* name, const char* value = "") {
    TUTCRequest request;
    request.name = name;
    request.p2 = value;
    wrapper.SetParams(&request);
    return set ? (wrapper.UTCSet() ? 0 : -1) : wrapper.UTCCommand();
  };
  // The profile "Desk": added in the profiles dialog, its NTP server and subscription period set in
  // its frame.
  qtvcl::DialogRunner::PushScript([&call](QDialog* p) {
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(p));
    qtvcl::DialogRunner::PushScript([&call](QDialog* a) {
      std::unique_ptr<TUTCGenericWrapper> add(WrapperManager()->GetWrapper(a));
      EXPECT_EQ(call(*add, true, "PhoneType", "TarnM Birch"), 0);
      EXPECT_EQ(call(*add, true, "ProfileName", "Desk"), 0);
      EXPECT_EQ(call(*add, false, "OK"), 0);
      return a->result();
    });
    call(*pw, false, "New");  // answers the add dialog it ran
    QWidget* container = p->findChild<QWidget*>(QStringLiteral("pnProfileFrameContainer"));
    QWidget* shown = nullptr;
    for (QWidget* f : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (f->isVisibleTo(p)) shown = f;
    EXPECT_NE(shown, nullptr);
    if (!shown) return int(QDialog::Rejected);
    std::unique_ptr<TUTCGenericWrapper> frame(WrapperManager()->GetWrapper(shown));
    EXPECT_EQ(call(*frame, true, "EditNTP", "ntp.golden.example"), 0);
    EXPECT_EQ(call(*frame, true, "BLF", "1800"), 0);
    EXPECT_EQ(call(*pw, false, "OK"), 0);
    return p->result();
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  const std::int64_t desk = birchProfileNamed(w, "Desk");
  ASSERT_NE(desk, 0);
  w.InsertDevice(birchProfile(w), QStringLiteral("024F1D0A7601"), QStringLiteral("02-4F-1D-0A-76-01"));
  w.InsertDevice(desk, QStringLiteral("024F1D0A7602"), QStringLiteral("02-4F-1D-0A-76-02"));
  for (std::size_t r = 0; r < w.VisibleRows().size(); ++r)
    if (w.VisibleRows()[r].UniqueID == QLatin1String("024F1D0A7601")) w.SelectRows({int(r)});
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    // The editor: its frame sits alone in the frame container.
    QWidget* container = d->findChild<QWidget*>(QStringLiteral("pnFrameContainer"));
    if (!WidgetIsOfClass(d, QStringLiteral("TdlgEditDevice")) || !container) return int(QDialog::Rejected);
    const QList<QWidget*> frames = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (frames.isEmpty()) return int(QDialog::Rejected);
    std::unique_ptr<TUTCGenericWrapper> frame(WrapperManager()->GetWrapper(frames.first()));
    if (!frame) return int(QDialog::Rejected);
    // Through the frame's wrapper, and through the editor's, which passes its sets on; the screen
    // name typed (a TarnM Birch frame's wrapper has no screen name).
    QTest::keyClicks(frames.first()->findChild<QLineEdit*>(QStringLiteral("edScreenName")), QStringLiteral("Reception"));
    std::unique_ptr<TUTCGenericWrapper> dialog(WrapperManager()->GetWrapper(d));
    for (const auto& [to, name, value] :
         {std::tuple<TUTCGenericWrapper*, const char*, const char*>{frame.get(), "DeviceID", "024F1D0A7601"},
          {dialog.get(), "SIPPassword", "Golden-Pw-7601"}}) {
      TUTCRequest request;
      request.command = utc_set;
      request.name = name;
      request.p2 = value;
      to->SetParams(&request);
      EXPECT_TRUE(to->UTCSet()) << name;
    }
    d->setFixedSize(640, 560);
    EXPECT_TRUE(screentest::MatchesStored(d, QStringLiteral("edit-device"), 24));
    std::unique_ptr<TUTCGenericWrapper> editor(WrapperManager()->GetWrapper(d));
    TUTCRequest ok;
    ok.name = "OK";
    editor->SetParams(&ok);
    EXPECT_EQ(editor->UTCCommand(), 0);
    return d->result();
  });
  ASSERT_TRUE(w.EditSelected());
  EXPECT_EQ(w.VisibleRows()[0].Greeting, QStringLiteral("Reception"));
  ASSERT_TRUE(w.ApplyChanges(false));

  const QDir area(QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, Sim_Files::kAreaTFTP)));
  const QDir golden(QStringLiteral(VELM_GOLDEN_DIR));
  const QStringList produced = area.entryList(QDir::Files, QDir::Name);
  ASSERT_TRUE(produced.contains(QStringLiteral("024f1d0a7601.cfg"))) << produced.join(' ').toStdString();
  const auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  if (qEnvironmentVariableIntValue("VELM_UPDATE_GOLDEN") == 1) {
    QDir().mkpath(golden.path());
    for (const QString& old : golden.entryList(QDir::Files)) QFile::remove(golden.filePath(old));
    for (const QString& name : produced) QFile::copy(area.filePath(name), golden.filePath(name));
  }
  EXPECT_EQ(produced, golden.entryList(QDir::Files, QDir::Name));
  for (const QString& name : produced) EXPECT_EQ(read(area.filePath(name)), read(golden.filePath(name))) << name.toStdString();
  EXPECT_TRUE(read(area.filePath(QStringLiteral("024f1d0a7601.cfg"))).contains("Golden-Pw-7601"));
  const QByteArray deskFile = read(area.filePath(QStringLiteral("024f1d0a7602.cfg")));
  EXPECT_TRUE(deskFile.contains("LocalTime.TimeServer1 = ntp.golden.example")) << deskFile.left(600).toStdString();
  EXPECT_TRUE(deskFile.contains("blf.SubscribePeriod = 1800"));

  w.setFixedSize(900, 360);
  w.show();
  EXPECT_TRUE(screentest::MatchesStored(&w, QStringLiteral("managed-devices"), 24));
}

namespace {
int utcCall(TUTCGenericWrapper& w, int kind, const char* name, const QString& p2 = QString()) {
  TUTCRequest request;
  request.command = kind;
  request.name = name;
  request.p2 = p2.toUtf8();
  w.SetParams(&request);
  switch (kind) {
    case utc_set: return w.UTCSet() ? 0 : -1;
    default: return w.UTCCommand();
  }
}
QString utcGet(TUTCGenericWrapper& w, const char* name) {
  TUTCRequest request;
  request.command = utc_get;
  request.name = name;
  w.SetParams(&request);
  return w.UTCGet();
}
// The add-device wizard on its MAC-list page for TarnM Birch phones.
void openMacList(TUTCGenericWrapper& wz) {
  utcCall(wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch"));
  EXPECT_EQ(utcCall(wz, utc_set, "Mode", QStringLiteral("multiple")), 0);
  EXPECT_EQ(utcCall(wz, utc_command, "Next"), 0);
}
// The wizard adds the devices of that MAC list.
void addMacList(TUTCGenericWrapper& wz, const QString& macs) {
  openMacList(wz);
  EXPECT_EQ(utcCall(wz, utc_set, "MACs", macs), 0);
  EXPECT_EQ(utcCall(wz, utc_command, "Finish"), 0);
}
// The plug-in frame a device dialog shows (alone in its frame container).
std::unique_ptr<TUTCGenericWrapper> frameWrapperOf(QDialog* d) {
  QWidget* container = d->findChild<QWidget*>(QStringLiteral("pnFrameContainer"));
  const QList<QWidget*> frames = container ? container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                                           : QList<QWidget*>();
  return std::unique_ptr<TUTCGenericWrapper>(frames.isEmpty() ? nullptr : WrapperManager()->GetWrapper(frames.first()));
}
}  // namespace

// The new-device wizard through the wrappers: one device in its frame, a MAC list whose bad and
// duplicate lines are refused and named, and Cancel leaving nothing behind.
TEST_F(MDevices, TheWizardAddsOneDeviceAndAMacList) {
  TfrmMDevices w;
  w.Open();
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);

  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    EXPECT_EQ(utcCall(*wz, utc_set, "Type", QStringLiteral("TarnM Birch")), 0);
    EXPECT_EQ(utcCall(*wz, utc_set, "Mode", QStringLiteral("range")), -1);  // a MAC type adds lists, no ranges
    EXPECT_EQ(utcCall(*wz, utc_command, "Multiple"), -1);                  // the same by command
    EXPECT_EQ(utcCall(*wz, utc_command, "Single"), 0);
    EXPECT_EQ(utcCall(*wz, utc_set, "ScreenName", QStringLiteral("x")), -1);  // no frame yet
    d->setFixedSize(520, 300);
    EXPECT_TRUE(screentest::MatchesStored(d, QStringLiteral("new-device"), 24));
    d->setMinimumSize(0, 0);
    d->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_EQ(utcCall(*wz, utc_command, "Next"), 0);
    std::unique_ptr<TUTCGenericWrapper> frame = frameWrapperOf(d);
    EXPECT_NE(frame, nullptr);
    // A new device starts at the system's default location.
    auto* location = d->findChild<QComboBox*>(QStringLiteral("cbLocation"));
    EXPECT_TRUE(location && location->currentIndex() >= 0 && !location->currentText().isEmpty());
    if (frame) EXPECT_EQ(utcCall(*frame, utc_set, "MAC", QStringLiteral("02-4F-1D-00-00-20")), 0);
    // A name the wizard does not know is its plug-in frame's.
    EXPECT_EQ(utcCall(*wz, utc_set, "SIPPassword", QStringLiteral("Front-desk-7620")), 0);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("edScreenName")), QStringLiteral("Front desk"));
    EXPECT_EQ(utcCall(*wz, utc_set, "NoSuchControl", QStringLiteral("x")), -1);
    EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), 0);
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.VisibleRows()[0].Greeting, QStringLiteral("Front desk"));
  EXPECT_EQ(w.VisibleRows()[0].DeviceType, QStringLiteral("TarnM Birch"));
  EXPECT_FALSE(w.VisibleRows()[0].Location.isEmpty());

  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    openMacList(*wz);
    const struct {
      const char* text;
      const char* message;
    } bad[] = {{"02-4F-1D-00-00-21\nzz-11", "Invalid MAC address: 'zz-11' at line 2"},
               {"02-4F-1D-00-00-21\n024f1d000021", "Duplicated MAC address '024f1d000021'"},
               {"02:4F:1D:00:00:22", "Invalid MAC address: '02:4F:1D:00:00:22' at line 1"},
               {"02-4F-1D-00-00-20", "MAC address '02-4F-1D-00-00-20' already exists"},
               {"", "MAC list is empty"}};
    for (const auto& b : bad) {
      EXPECT_EQ(utcCall(*wz, utc_set, "MACs", QString::fromLatin1(b.text)), 0);
      EXPECT_TRUE(utcGet(*wz, "Conflict").contains(QLatin1String(b.message))) << utcGet(*wz, "Conflict").toStdString();
      EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), -1) << b.text;  // refused: Finish is disabled
    }
    EXPECT_EQ(utcCall(*wz, utc_set, "MACs", QStringLiteral("02-4F-1D-00-00-21\n024f1d000022")), 0);
    EXPECT_EQ(utcGet(*wz, "Total"), QStringLiteral("Total: 2 device(s)"));
    EXPECT_EQ(utcGet(*wz, "Conflict"), QStringLiteral("No conflicts remaining"));
    d->setFixedSize(640, 520);
    EXPECT_TRUE(screentest::MatchesStored(d, QStringLiteral("new-device-macs"), 24));
    EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), 0);
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  ASSERT_EQ(w.VisibleRows().size(), 3u);
  // The last device of the list is current.
  ASSERT_GE(w.CurrentRowIndex(), 0);
  EXPECT_EQ(w.VisibleRows()[std::size_t(w.CurrentRowIndex())].MAC, QStringLiteral("024F1D000022"));

  // Cancel on the frame page leaves nothing behind.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch"));
    utcCall(*wz, utc_command, "Next");
    utcCall(*wz, utc_command, "Cancel");
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  EXPECT_EQ(w.VisibleRows().size(), 3u);

  ASSERT_TRUE(w.ApplyChanges(false));
  const QStringList files = tftpFiles();
  for (const char* name : {"024f1d000020.cfg", "024f1d000021.cfg", "024f1d000022.cfg"})
    EXPECT_TRUE(files.contains(QLatin1String(name))) << name << " " << files.join(' ').toStdString();
  // Devices of the list got what their plug-in derives (the account of their first line).
  QFile listed(QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, Sim_Files::kAreaTFTP)) +
               QStringLiteral("/024f1d000022.cfg"));
  ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
  const QByteArray phoneFile = listed.readAll();
  EXPECT_TRUE(phoneFile.contains("account.UserName = 024F1D000022"));
  // The auto-filled password reached the first line through the plug-in's unseen frame.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("account\\.password = \\d{6}\\r?\\n")).match(QString::fromLatin1(phoneFile)).hasMatch())
      << phoneFile.toStdString();
}

// Devices in conflict: the conflict column shows a glyph (no text) and sorts errors last.
TEST_F(MDevices, ConflictColumnShowsAGlyphAndSortsBySeverity) {
  TfrmMDevices w;
  w.Open();
  const auto profiles = w.Model().ProfilesOfType(QStringLiteral("TarnM Birch"));
  ASSERT_FALSE(profiles.empty());
  w.InsertDevice(profiles.front().first, QStringLiteral("Dev7"), QStringLiteral("024F1D000041"));
  w.InsertDevice(profiles.front().first, QStringLiteral("Dup1"), QStringLiteral("024F1D000042"));
  w.InsertDevice(profiles.front().first, QStringLiteral("Dup1"), QStringLiteral("024F1D000043"));
  const std::vector<TMDeviceRow> rows = w.VisibleRows();
  ASSERT_EQ(rows.size(), 3u);
  int errors = 0;
  for (const TMDeviceRow& r : rows) errors += r.Conflict == 0 ? 1 : 0;
  EXPECT_EQ(errors, 2);  // the two devices sharing an id
  for (int row = 0; row < 3; ++row) EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(w.pvgDevices, 0, row), QString()) << row;
  w.setFixedSize(900, 360);
  w.show();
  EXPECT_TRUE(screentest::MatchesStored(&w, QStringLiteral("managed-devices-conflicts"), 24));
}

// Typing into the grid feeds the quick filter (lower-cased unless Shift is held); Up or Down in
// the filter returns to the grid.
TEST_F(MDevices, TypingIntoTheGridFeedsTheQuickFilter) {
  TfrmMDevices w;
  w.Open();
  const auto profiles = w.Model().ProfilesOfType(QStringLiteral("TarnM Birch"));
  ASSERT_FALSE(profiles.empty());
  w.InsertDevice(profiles.front().first, QStringLiteral("Lobby"), QStringLiteral("024F1D000051"));
  w.InsertDevice(profiles.front().first, QStringLiteral("Desk"), QStringLiteral("024F1D000052"));
  w.show();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    const char* filter;
  } keys[] = {
      {Qt::Key_L, Qt::NoModifier, "L", "l"},
      {Qt::Key_O, Qt::ShiftModifier, "O", "lO"},
      {Qt::Key_B, Qt::AltModifier, "b", "lO"},  // with Alt the key is the grid's
      {Qt::Key_Minus, Qt::NoModifier, "-", "lO"},
  };
  for (const auto& k : keys) {
    w.pvgDevices->setFocus();
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
    QApplication::sendEvent(w.pvgDevices, &press);
    EXPECT_EQ(w.edQuickFilter->text(), QLatin1String(k.filter)) << k.text;
  }
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.VisibleRows()[0].UniqueID, QStringLiteral("Lobby"));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(w.edQuickFilter, &down);
  EXPECT_EQ(w.edQuickFilter->text(), QStringLiteral("lO"));
}

// The type tree: every TarnM type has its default profile here, so all are in use, none is
// hidden and no show/hide item is offered; a group is no type and lets nobody on.
TEST_F(MDevices, TheWizardOffersTheTypeTree) {
  TfrmMDevices w;
  w.Open();
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    auto* types = d->findChild<QComboBox*>(QStringLiteral("cmbxDevType"));
    QStringList items;
    for (int i = 0; i < types->count(); ++i) items << types->itemText(i);
    EXPECT_FALSE(items.contains(QStringLiteral("Show unused types...")));
    EXPECT_FALSE(items.contains(QStringLiteral("Hide unused types...")));
    for (const char* type : {"TarnM Alder", "TarnM Birch", "TarnR Magnolia"})
      EXPECT_TRUE(items.contains(QStringLiteral("      ") + QLatin1String(type))) << type << " in " << items.join('|').toStdString();
    // Without a default type the first group is selected: no type yet.
    EXPECT_EQ(types->currentText(), QStringLiteral("Vedavo Phones"));
    EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("btnNext"))->isEnabled());
    EXPECT_EQ(utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Alder")), 0);
    EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("btnNext"))->isEnabled());
    utcCall(*wz, utc_command, "Cancel");
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  EXPECT_TRUE(w.VisibleRows().empty());
}

// The wizard's and the edit dialog's "Help" ask for their own topics, not the devices window's.
TEST_F(MDevices, TheWizardAndTheEditDialogHaveTheirOwnHelpTopics) {
  HelpProbe main;  // made before the windows, as the program's main window is
  TfrmMDevices w;
  w.Open();
  w.InsertDevice(birchProfile(w), QStringLiteral("help1"), QString());
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  auto clickHelp = [&](QDialog* d) {
    d->show();
    QPushButton* help = nullptr;
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Help") && b->window() == d) help = b;
    EXPECT_NE(help, nullptr);
    if (!help) return;
    main.requested.clear();
    const QPointF at(help->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, help->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, help->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(help, &press);
    QApplication::sendEvent(help, &release);
    EXPECT_TRUE(wait_for([&] {
      QCoreApplication::processEvents();
      return !main.requested.isEmpty();
    }));
  };
  QList<qintptr> wizard, edit;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    clickHelp(d);
    wizard = main.requested;
    d->reject();
    return int(QDialog::Rejected);
  });
  utcCall(*window, utc_command, "Insert");
  EXPECT_EQ(wizard, QList<qintptr>{2097});
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    clickHelp(d);
    edit = main.requested;
    d->reject();
    return int(QDialog::Rejected);
  });
  utcCall(*window, utc_command, "Edit");
  EXPECT_EQ(edit, QList<qintptr>{2098});
  EXPECT_NE(TdmHelp::ContextOf(&w), 2097);
}

// Analog types are refused beyond the system's free FXS ports; equality is allowed.
TEST_F(MDevices, TheWizardKeepsAnalogDevicesWithinTheFxsPorts) {
  TfrmMDevices w;
  w.Open();
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  const auto savedAnalog = DeviceTypeIsAnalog();
  const auto savedPorts = DeviceAnalogPortCount();
  DeviceTypeIsAnalog() = [](const QString& type) { return type == QLatin1String("TarnM Birch"); };
  struct Case {
    int ports;
    bool next;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    DeviceAnalogPortCount() = [c] { return c.ports; };
    qtvcl::DialogRunner::ClearScript();
    const qsizetype suppressedBefore = SuppressedMessages().size();
    qtvcl::DialogRunner::PushScript([c](QDialog* d) {
      std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
      utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch"));
      utcCall(*wz, utc_set, "Mode", QStringLiteral("single"));
      utcCall(*wz, utc_command, "Next");
      // The second page names the type in the caption.
      EXPECT_EQ(d->windowTitle() == QStringLiteral("New TarnM Birch Device"), c.next) << c.ports;
      utcCall(*wz, utc_command, "Cancel");
      return d->result();
    });
    utcCall(*window, utc_command, "Insert");
    // Message boxes answered without showing in the UI-test mode, or run by the dialog runner.
    const QString asked = qtvcl::DialogRunner::Asked().join(QStringLiteral(" | ")) + QStringLiteral(" | ") +
                          SuppressedMessages().mid(suppressedBefore).join(QStringLiteral(" | "));
    EXPECT_EQ(asked.contains(QStringLiteral("VelmHeron Master has 0 FXS ports. You can not create more analog devices "
                                            "than the number of ports on the system.")),
              !c.next)
        << asked.toStdString();
  }
  DeviceTypeIsAnalog() = savedAnalog;
  DeviceAnalogPortCount() = savedPorts;
  EXPECT_TRUE(w.VisibleRows().empty());
}

// The wizard's first page: a mode hidden by a type change gives way to the visible one of the
// other two. The single device of the second page takes the type's first profile by name ignoring
// case, and "Dev" with the first free number.
TEST_F(MDevices, TheWizardsModeProfileAndDeviceIdFollowTheType) {
  TfrmMDevices w;
  w.Open();
  // Named to sort before the type's default profile ("<Default - TarnM Birch>").
  for (const char* name : {"1Beta", "1alpha"}) {
    SIPDevice_Profile v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    auto* p = new TDeviceProfile(v);
    p->SetDeviceType(QStringLiteral("TarnM Birch"));
    p->SetName(QLatin1String(name));
    p->SetProfileId(w.Model().Profiles().GetUniqFakeId());
    p->SetInternalObjectState(iosNew);
    w.Model().Profiles().Add(p);
  }
  const std::int64_t alpha = birchProfileNamed(w, "1alpha");
  ASSERT_NE(alpha, 0);
  TMDevicesModel::SetDeviceIdPrefix(QStringLiteral("TarnM Birch"), QString());  // optDeviceIdPrefixes empty
  ASSERT_TRUE(TMDevicesModel::DeviceIdPrefix(QStringLiteral("TarnM Birch")).isEmpty());
  // A type of the plug-in that takes no MAC address, so it is added by ranges.
  auto& features = const_cast<TDeviceFeatureLists&>(DeviceFeatureLists());
  const QStringList savedMac = features.WithMAC;
  features.WithMAC.removeAll(QStringLiteral("TarnM Aspen"));
  ASSERT_TRUE(DP_HasMAC(QStringLiteral("TarnM Birch")));
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  auto wizard = [&](const std::function<void(QDialog*, TUTCGenericWrapper&)>& script) {
    qtvcl::DialogRunner::PushScript([script](QDialog* d) {
      std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(d));
      EXPECT_NE(wrapper, nullptr);
      if (wrapper) script(d, *wrapper);
      return int(QDialog::Rejected);
    });
    utcCall(*window, utc_command, "Insert");
  };
  auto radio = [](QDialog* d, const char* name) { return d->findChild<QRadioButton*>(QLatin1String(name)); };
  wizard([&](QDialog* d, TUTCGenericWrapper& u) {
    QRadioButton *single = radio(d, "rbSingle"), *multiple = radio(d, "rbMultiple"), *range = radio(d, "rbRange");
    ASSERT_TRUE(single && multiple && range);
    EXPECT_EQ(utcCall(u, utc_set, "DeviceType", QStringLiteral("TarnM Birch")), 0);
    EXPECT_EQ(utcCall(u, utc_set, "Mode", QStringLiteral("multiple")), 0);
    EXPECT_TRUE(multiple->isChecked());
    EXPECT_EQ(utcCall(u, utc_set, "DeviceType", QStringLiteral("TarnM Aspen")), 0);
    EXPECT_FALSE(multiple->isVisibleTo(d));
    EXPECT_TRUE(range->isVisibleTo(d));
    EXPECT_TRUE(range->isChecked());  // not "Add single device"
    EXPECT_EQ(utcCall(u, utc_set, "DeviceType", QStringLiteral("TarnM Birch")), 0);
    EXPECT_TRUE(multiple->isChecked());
    EXPECT_EQ(utcCall(u, utc_set, "Mode", QStringLiteral("single")), 0);
    EXPECT_EQ(utcCall(u, utc_set, "DeviceType", QStringLiteral("TarnM Aspen")), 0);
    EXPECT_TRUE(single->isChecked());  // single stays
  });
  features.WithMAC = savedMac;

  for (const char* expected : {"Dev1", "Dev2"}) {
    std::int64_t profile = 0;
    QString id;
    std::set<std::int64_t> before;
    for (const TMDeviceRow& r : w.Model().Rows()) before.insert(r.Id);
    wizard([&](QDialog* d, TUTCGenericWrapper& u) {
      EXPECT_EQ(utcCall(u, utc_set, "DeviceType", QStringLiteral("TarnM Birch")), 0);
      auto* next = d->findChild<QPushButton*>(QStringLiteral("btnNext"));
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(utcCall(u, utc_command, "Next"), 0);
      ASSERT_EQ(next->text(), QStringLiteral("&Finish"));
      for (const TMDeviceRow& r : w.Model().Rows())
        if (!before.count(r.Id)) {  // the device made for the frame
          profile = r.ProfileId;
          id = r.UniqueID;
        }
    });
    QStringList names;
    for (const auto& [pid, n] : w.Model().ProfilesOfType(QStringLiteral("TarnM Birch"))) names << QStringLiteral("%1=%2").arg(pid).arg(n);
    EXPECT_EQ(profile, alpha) << expected << " " << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(id, QLatin1String(expected));
    if (id == QLatin1String("Dev1")) w.InsertDevice(alpha, QStringLiteral("Dev1"), QString());
  }
}

// The MAC list frame checks the list again when the memo or the profile combo loses the focus,
// "&Finish" follows the profile combo, and a paste puts its rewritten text back on the clipboard.
TEST_F(MDevices, TheMacListChecksOnLeavingAndAPasteRewritesTheClipboard) {
  TfrmMDevices w;
  w.Open();
  {  // a second profile of the type, so the combo offers a choice
    SIPDevice_Profile v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    auto* p = new TDeviceProfile(v);
    p->SetDeviceType(QStringLiteral("TarnM Birch"));
    p->SetName(QStringLiteral("Zeta"));
    p->SetProfileId(w.Model().Profiles().GetUniqFakeId());
    p->SetInternalObjectState(iosNew);
    w.Model().Profiles().Add(p);
  }
  const std::int64_t zeta = birchProfileNamed(w, "Zeta");
  ASSERT_NE(zeta, 0);
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  std::set<std::int64_t> before;
  for (const TMDeviceRow& r : w.Model().Rows()) before.insert(r.Id);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> u(WrapperManager()->GetWrapper(d));
    if (!u) return int(QDialog::Rejected);
    openMacList(*u);
    auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("mMacAddresses"));
    auto* profiles = d->findChild<QComboBox*>(QStringLiteral("cbProfiles"));
    auto* autoFill = d->findChild<QCheckBox*>(QStringLiteral("chbAutoFill"));
    auto* finish = d->findChild<QPushButton*>(QStringLiteral("btnNext"));
    auto* line = d->findChild<TframeConflictLine*>();
    EXPECT_TRUE(memo && profiles && autoFill && finish && line);
    if (!memo || !profiles || !autoFill || !finish || !line) return int(QDialog::Rejected);
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    QGuiApplication::clipboard()->setText(QStringLiteral("aabbccddeeff 112233445566"));
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("AA-BB-CC-DD-EE-FF\n11-22-33-44-55-66"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AA-BB-CC-DD-EE-FF\n11-22-33-44-55-66"));
    EXPECT_TRUE(finish->isEnabled());

    // Leaving the memo (a click on another control) and leaving the combo (Tab) check the list
    // again; the line is cleared first so that the check shows.
    QTest::keyClicks(memo, QStringLiteral("zz"));
    EXPECT_TRUE(utcGet(*u, "Conflict").contains(QStringLiteral("Invalid MAC address: '11-22-33-44-55-66zz' at line 2")))
        << utcGet(*u, "Conflict").toStdString();
    EXPECT_FALSE(finish->isEnabled());
    line->UpdateConflict(0, 1, QString(), QString());
    EXPECT_EQ(utcGet(*u, "Conflict"), QStringLiteral("No conflicts remaining"));
    QTest::mouseClick(autoFill, Qt::LeftButton);
    EXPECT_TRUE(autoFill->hasFocus());
    EXPECT_TRUE(utcGet(*u, "Conflict").contains(QStringLiteral("Invalid MAC address"))) << utcGet(*u, "Conflict").toStdString();
    QTest::mouseClick(autoFill, Qt::LeftButton);  // ticked again
    EXPECT_TRUE(autoFill->isChecked());

    line->UpdateConflict(0, 1, QString(), QString());
    QTest::mouseClick(profiles, Qt::LeftButton);  // opens the list and takes the focus
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(profiles->hasFocus());
    EXPECT_EQ(utcGet(*u, "Conflict"), QStringLiteral("No conflicts remaining"));  // entering checks nothing
    QTest::keyClick(profiles, Qt::Key_Tab);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(utcGet(*u, "Conflict").contains(QStringLiteral("Invalid MAC address"))) << utcGet(*u, "Conflict").toStdString();

    // The typed letters taken back, the list is valid again.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(utcGet(*u, "Conflict"), QStringLiteral("No conflicts remaining"));
    EXPECT_TRUE(finish->isEnabled());

    // The combo by keys: Down picks the next profile and "&Finish" stays on. No key empties the
    // selection (every item is a profile); an emptied one turns "&Finish" off.
    EXPECT_EQ(profiles->count(), 2);
    EXPECT_EQ(profiles->currentIndex(), 0);
    QTest::keyClick(profiles, Qt::Key_Down);
    EXPECT_EQ(profiles->currentText(), QStringLiteral("Zeta"));
    EXPECT_TRUE(finish->isEnabled());
    profiles->setCurrentIndex(-1);
    EXPECT_FALSE(finish->isEnabled());
    QTest::keyClick(profiles, Qt::Key_End);
    EXPECT_EQ(profiles->currentText(), QStringLiteral("Zeta"));
    EXPECT_TRUE(finish->isEnabled());
    QTest::mouseClick(finish, Qt::LeftButton);
    return int(QDialog::Rejected);  // not reached: Finish closed it
  });
  utcCall(*window, utc_command, "Insert");
  // Both devices of the list take the profile chosen by key.
  int added = 0;
  for (const TMDeviceRow& r : w.Model().Rows())
    if (!before.count(r.Id)) {
      ++added;
      EXPECT_EQ(r.ProfileId, zeta) << r.UniqueID.toStdString();
    }
  EXPECT_EQ(added, 2);
}

// The plug-ins' "first free number" request (the host call behind a range's start number) reads
// the prefix in the system's code page, as the device ids are stored.
TEST_F(MDevices, TheFirstFreeNumberReadsThePrefixInTheSystemsCodePage) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = birchProfile(w);
  for (const QString& id : {QStringLiteral("\u20ACx1"), QStringLiteral("\u20ACx2"), QStringLiteral("\u00E9t\u00E91")})
    w.InsertDevice(profile, id, QString());
  ASSERT_FALSE(w.Model().Rows().empty());
  // The lists the editor and the wizard hand their servant, which answers the plug-in's request
  // (message 1, the prefix's bytes) with this question (the plug-in boundary's header cannot sit
  // beside the server records here).
  const std::unique_ptr<TDeviceEditSession> session = w.Model().EditSession(w.Model().Rows().front().Id);
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Lists.FirstFreeNumber);
  const struct {
    const char* prefix;  // as the plug-in sends it: 8-bit text
    int first;
  } cases[] = {{"\x80x", 3}, {"\xE9t\xE9", 2}, {"x", 1}, {"\x80", 1}};
  for (const auto& c : cases) EXPECT_EQ(session->Lists.FirstFreeNumber(QByteArray(c.prefix)), c.first) << c.prefix;
}

// The editor: an analog device's frame gets the system's FXS count (a library error there is shown
// and editing goes on).
TEST_F(MDevices, TheEditorGivesAnalogFramesTheSystemsFxsCount) {
  TfrmMDevices w;
  w.Open();
  const auto savedAnalog = DeviceTypeIsAnalog();
  const auto savedPorts = DeviceAnalogPortCount();
  DeviceTypeIsAnalog() = [](const QString& type) { return type == QLatin1String("TarnM Birch"); };
  w.InsertDevice(birchProfile(w), QStringLiteral("fxs1"), QString());
  w.GoToRow(0);
  int asked = 0;
  bool fail = false;
  DeviceAnalogPortCount() = [&] {
    ++asked;
    if (fail) throw std::runtime_error("No FXS interface information");
    return 8;
  };
  for (const bool failing : {false, true}) {
    fail = failing;
    int askedBeforeShow = -1, askedInDialog = -1;
    const qsizetype suppressedBefore = SuppressedMessages().size();
    const qsizetype askedBefore = qtvcl::DialogRunner::Asked().size();
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      askedInDialog = asked;
      EXPECT_TRUE(WidgetIsOfClass(d, QStringLiteral("TdlgEditDevice")));
      return int(QDialog::Rejected);
    });
    askedBeforeShow = asked;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w.pvgDevices, &enter);
    EXPECT_GT(askedInDialog, askedBeforeShow) << failing;  // the frame was given the count
    const QString shown = qtvcl::DialogRunner::Asked().mid(askedBefore).join(QStringLiteral(" | ")) +
                          QStringLiteral(" | ") + SuppressedMessages().mid(suppressedBefore).join(QStringLiteral(" | "));
    EXPECT_EQ(shown.contains(QStringLiteral("No FXS interface information")), failing) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Edit TarnM Birch Device"))) << shown.toStdString();
  }
  DeviceTypeIsAnalog() = savedAnalog;
  DeviceAnalogPortCount() = savedPorts;
}

// Picking a device: quick search over id, type and profile, the count, moving with Down, and the
// device of the current row after OK.
TEST_F(MDevices, DeviceSelectionFiltersAndReturnsTheCurrentRow) {
  TfrmMDevices w;
  w.Open();
  for (const char* id : {"ph10", "ph11", "desk7"}) w.InsertDevice(birchProfile(w), QLatin1String(id), QString());
  ASSERT_TRUE(w.ApplyChanges(false));
  TDeviceSelectionDialog d;
  d.SetDevices(&w.Model().Devices());
  d.show();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Device"));
  EXPECT_EQ(d.stCount->text(), QStringLiteral("Count: 3"));
  ASSERT_EQ(d.Rows().All().size(), 3u);
  EXPECT_EQ(d.Rows().All()[0].UniqueId, QStringLiteral("desk7"));  // sorted by id
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&d));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(utcCall(*wrapper, utc_set, "Search", QStringLiteral("PH1")), 0);
  EXPECT_EQ(d.stCount->text(), QStringLiteral("Count: 2"));
  EXPECT_EQ(utcCall(*wrapper, utc_set, "Search", QStringLiteral("default - tarnm birch")), 0);  // the profile's name
  EXPECT_EQ(d.stCount->text(), QStringLiteral("Count: 3"));
  EXPECT_EQ(utcCall(*wrapper, utc_set, "Search", QStringLiteral("nothing like it")), 0);
  EXPECT_EQ(d.stCount->text(), QStringLiteral("Count: 0"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  d.sbClearFilter->click();
  EXPECT_EQ(d.stCount->text(), QStringLiteral("Count: 3"));
  EXPECT_EQ(utcCall(*wrapper, utc_set, "ShowFree", QStringLiteral("true")), 0);
  EXPECT_EQ(d.stCount->text(), QStringLiteral("Count: 3"));  // nobody is assigned
  // Down in the search edit moves the current row and stops at the last one.
  d.Grid->SetDataRow(0);
  for (int i = 0; i < 5; ++i) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(d.edSearch, &down);
  }
  EXPECT_EQ(d.Grid->DataRow(), 2);
  d.setFixedSize(640, 300);
  EXPECT_TRUE(screentest::MatchesStored(&d, QStringLiteral("device-selection"), 24));
  EXPECT_EQ(utcCall(*wrapper, utc_command, "OK"), 0);
  ASSERT_NE(d.SelectedDevice(), nullptr);
  EXPECT_EQ(d.SelectedDevice()->UniqueId, QStringLiteral("ph11"));

  // Sorted the other way, the current row still gives its own device; Enter in the grid is OK.
  TDeviceSelectionDialog sorted;
  sorted.SetDevices(&w.Model().Devices());
  sorted.show();
  VelmGrid::TVedavoGridColumn* first = sorted.Grid->Columns()->AllItems(0);
  first->SortOrder = 0;
  first->SortDescending = true;
  sorted.Grid->Sort();
  sorted.Grid->SetDataRow(0);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(sorted.Grid, 0, 0), QStringLiteral("ph11"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(sorted.Grid, &enter);
  EXPECT_EQ(sorted.result(), int(QDialog::Accepted));
  ASSERT_NE(sorted.SelectedDevice(), nullptr);
  EXPECT_EQ(sorted.SelectedDevice()->UniqueId, QStringLiteral("ph11"));
}

TEST(MDevicesFilter, KeywordMatchesAnyShownText) {
  TMDeviceRow r;
  r.UniqueID = QStringLiteral("ph10");
  r.DeviceType = QStringLiteral("TarnM Birch");
  r.ProfileName = QStringLiteral("Alias");
  r.Greeting = QStringLiteral("Front desk");
  r.AssignedContact = QStringLiteral("Alice");
  r.Address = QStringLiteral("Dynamic IP");
  r.Location = QStringLiteral("Berlin");
  const struct {
    const char* keyword;
    bool match;
  } cases[] = {{"", true},      {"PH1", true},  {"birch", true},   {"ali", true},  {"desk", true},
               {"dynamic", true}, {"berl", true}, {"024f", false}, {"nobody", false}};
  for (const auto& c : cases) EXPECT_EQ(TMDevicesModel::DeviceMatchesFilter(r, QLatin1String(c.keyword)), c.match) << c.keyword;
  r.MAC = QStringLiteral("024F1D0A7001");
  EXPECT_TRUE(TMDevicesModel::DeviceMatchesFilter(r, QStringLiteral("024f")));
}

namespace {

// A device of the list with a stored id (state initial) or a new one.
TResidentDevice* mdevListDevice(TResidentDeviceListEx& list, qint32 id, const char* uniqueId, const char* greeting,
                                bool stored = true) {
  Managed_Device rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  std::strncpy(rec.Unique_ID, uniqueId, sizeof rec.Unique_ID - 1);
  rec.Device_ID = RecDB_ID{0, id};
  rec.Normal_Location_ID = RecDB_ID{0, -1};
  auto* dev = new TResidentDevice(rec);
  dev->ParentList = &list;
  dev->SetGreeting(QLatin1String(greeting));
  dev->SetInternalObjectState(stored ? iosInitial : iosNew);
  list.Add(dev);
  return dev;
}

std::vector<QString> mdevVisibleIds(const TResidentDeviceListEx& list) {
  std::vector<QString> ids;
  for (int i = 0; i < list.VisibleCount(); ++i) ids.push_back(list.VisbleItem(i)->UniqueId());
  return ids;
}

}  // namespace

// The visible subset follows the filter and every change of the list at once.
TEST(MDevicesVisibleList, FollowsFilterDeletionAndReload) {
  TResidentDeviceListEx list;
  mdevListDevice(list, 1, "ph10", "Front desk");
  mdevListDevice(list, 2, "ph11", "Alice");
  mdevListDevice(list, 3, "desk7", "Store", false);
  using V = std::vector<QString>;
  EXPECT_EQ(mdevVisibleIds(list), (V{"ph10", "ph11", "desk7"}));  // added devices show at once
  list.ApplyFilter(QStringLiteral("DESK"));
  EXPECT_EQ(mdevVisibleIds(list), (V{"ph10", "desk7"}));  // greeting or unique id, ignoring case
  EXPECT_EQ(list.Keyword(), QStringLiteral("DESK"));

  // Marked deleted (stored) or dropped (new): gone from the visible rows, and a new filter
  // does not bring a deleted one back.
  EXPECT_TRUE(list.MarkObjectDeletedOrDeleteIfNew(DB_ID{0, 1}));
  EXPECT_TRUE(list.MarkObjectDeletedOrDeleteIfNew(DB_ID{0, 3}));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(mdevVisibleIds(list).empty());
  list.ApplyFilter(QString());
  EXPECT_EQ(mdevVisibleIds(list), (V{"ph11"}));

  // Reloaded from the system while marked deleted: visible again, in list order.
  Managed_Device rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  std::strncpy(rec.Unique_ID, "ph10", sizeof rec.Unique_ID - 1);
  rec.Device_ID = RecDB_ID{0, 1};
  rec.Normal_Location_ID = RecDB_ID{0, -1};
  list.SetupDevice(DB_ID{0, 1}, rec);
  EXPECT_EQ(mdevVisibleIds(list), (V{"ph10", "ph11"}));
  EXPECT_EQ(list.DevicesById(DB_ID{0, 1})->InternalObjectState(), iosInitial);

  EXPECT_TRUE(list.DeleteStatedObjectById(DB_ID{0, 2}));
  EXPECT_EQ(mdevVisibleIds(list), (V{"ph10"}));
  list.Clear();
  EXPECT_EQ(list.VisibleCount(), 0);

  // A copy keeps the last keyword.
  TResidentDeviceListEx source;
  mdevListDevice(source, 5, "ph20", "");
  mdevListDevice(source, 6, "hall", "");
  list.ApplyFilter(QStringLiteral("ph"));
  list.CloneFrom(source);
  EXPECT_EQ(mdevVisibleIds(list), (V{"ph20"}));
}

// Analog and debug devices by port; without a profile there is no address.
TEST(MDevicesVisibleList, AddressText) {
  TResidentDeviceListEx list;
  TResidentDevice* d = mdevListDevice(list, 1, "ph10", "");
  EXPECT_EQ(GetDeviceAddress(*d), QString());
  EXPECT_EQ(GetDeviceLocation(*d), QString());
  EXPECT_FALSE(TResidentDeviceListEx::DeviceMatchsFilter(*d, QStringLiteral("dynamic")));
  EXPECT_TRUE(TResidentDeviceListEx::DeviceMatchsFilter(*d, QString()));
}

// The devices grid's mediator reads the visible devices: cell values by column tag (the DHCP range
// only for a device of a DHCP-server profile), the conflict column's sort value, and the rows of
// devices with errors drawn bold red.
TEST_F(MDevices, TheDevicesMediatorGivesCellsByTagAndColoursConflicts) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t birch = birchProfile(w);
  ASSERT_NE(birch, 0);
  w.InsertDevice(birch, QStringLiteral("lobby"), QStringLiteral("024F1D000051"));
  w.InsertDevice(birch, QStringLiteral("Dup1"), QString());
  w.InsertDevice(birch, QStringLiteral("Dup1"), QString());
  TResidentDeviceListEx& list = w.Model().VisibleDevices();
  ASSERT_EQ(list.VisibleCount(), 3);
  TResidentDevice* lobby = list.VisbleItem(0);
  lobby->SetGreeting(QStringLiteral("Lobby phone"));
  lobby->SetAssignedIP(0x0A000105);
  lobby->SetDHCPRange(0x0A000164, 0x0A0001C8);
  DevicesMediator::TDevicesMediator m(&w, list);
  EXPECT_EQ(m.GetRootChildrenCount(nullptr), 3);
  VelmGrid::TVedavoGridRowInfo info;
  m.GetRootChild(nullptr, 0, info);
  EXPECT_EQ(m.DeviceOf(info.Data), lobby);
  const auto cell = [&](int tag, VelmGrid::TGetCellValuePurpose purpose = VelmGrid::TGetCellValuePurpose::gvForDisplay) {
    return m.GetCellValue(nullptr, tag, info.Data, purpose).toString();
  };
  const struct {
    int tag;
    const char* text;
  } cells[] = {{0, ""}, {1, "lobby"}, {2, "TarnM Birch"}, {4, "024F1D000051"}, {5, "Dynamic IP"},
               {7, "Lobby phone"}, {8, ""}, {9, ""}, {10, ""}};
  for (const auto& c : cells) EXPECT_EQ(cell(c.tag), QLatin1String(c.text)) << c.tag;
  EXPECT_FALSE(cell(3).isEmpty());  // the default profile's name
  EXPECT_EQ(cell(0, VelmGrid::TGetCellValuePurpose::gvForSort), QStringLiteral("0"));  // no conflicts
  // A DHCP server profile shows the range of a device with an address.
  lobby->Profile()->EditRecord().Is_DHCP_Srv = true;
  EXPECT_EQ(cell(8), QStringLiteral("10.0.1.100"));
  EXPECT_EQ(cell(9), QStringLiteral("10.0.1.200"));
  lobby->SetAssignedIP(0);
  EXPECT_EQ(cell(8), QString());
  lobby->Profile()->EditRecord().Is_DHCP_Srv = false;

  // The two devices sharing an id are errors: sorted last, drawn bold red; the other is plain.
  VelmGrid::TVedavoGridRowInfo dup;
  m.GetRootChild(nullptr, 1, dup);
  EXPECT_EQ(m.GetCellValue(nullptr, 0, dup.Data, VelmGrid::TGetCellValuePurpose::gvForSort).toString(),
            QStringLiteral("2"));
  VelmGrid::TFont font;
  VelmGrid::TBrush brush;
  VelmGrid::TCellDrawAttributes attr;
  m.SetDataCellDrawAttributes(nullptr, 1, dup.Data, {}, font, brush, attr);
  EXPECT_EQ(font.Color, VelmGrid::TColor(qRgb(0xFF, 0, 0)));
  EXPECT_TRUE(font.Font.bold());
  VelmGrid::TFont plain;
  m.SetDataCellDrawAttributes(nullptr, 1, info.Data, {}, plain, brush, attr);
  EXPECT_FALSE(plain.Font.bold());
  // A row past the list gives nothing.
  VelmGrid::TVedavoGridRowInfo past;
  m.GetRootChild(nullptr, 7, past);
  EXPECT_EQ(m.DeviceOf(past.Data), nullptr);
  EXPECT_EQ(m.GetCellValue(nullptr, 1, past.Data, VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(), QString());
}

namespace {
// A notice of another administrator's device changes, over records the caller keeps.
TAdminUINotification mdevNotice(std::vector<Managed_Device>& added, std::vector<Managed_Device>& updated,
                                std::vector<RecDB_ID>& deleted) {
  TAdminUINotification n;
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  n.add_ResidentDevices.List.len = xrpc_uint32_t(added.size());
  n.add_ResidentDevices.List.val = added.data();
  n.upd_ResidentDevices.List.len = xrpc_uint32_t(updated.size());
  n.upd_ResidentDevices.List.val = updated.data();
  n.del_ResidentDevices.List.len = xrpc_uint32_t(deleted.size());
  n.del_ResidentDevices.List.val = deleted.data();
  return n;
}
}  // namespace

// Another administrator adds one device and updates two, one of which this window modified: the
// working copy takes them, the plug-ins check both lists again, and the message names what
// happened; without unapplied changes the grid follows silently.
// The program's own sweep of default profiles broadcasts an empty notification that names only
// the kind in its description: an open window still renews the plug-ins' verdicts.
TEST_F(MDevices, TheDefaultProfileSweepBroadcastIsTakenByTheKindItNames) {
  TfrmMDevices w;
  w.Open();
  TDeviceProfileList& profiles = w.Model().Profiles();
  ASSERT_GT(profiles.Count(), 0);
  for (int i = 0; i < profiles.Count(); ++i) profiles.Profiles(i)->InternalConflict.SetDetails(QStringLiteral("stale"));
  TAdminUINotification none;
  std::memset(static_cast<void*>(&none), 0, sizeof none);
  TExternalChangeDescr descr;
  descr.DBChanges = ChangeBit(echkDeviceProfile);
  qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&none), reinterpret_cast<qintptr>(&descr));
  for (int i = 0; i < profiles.Count(); ++i) EXPECT_NE(profiles.Profiles(i)->InternalConflict.Details(), QStringLiteral("stale"));
}

TEST_F(MDevices, ExternalChangesReachTheWorkingCopyAndAreReported) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t birch = birchProfile(w);
  for (const char* id : {"ext1", "ext2"}) w.InsertDevice(birch, QLatin1String(id), QString());
  ASSERT_TRUE(w.ApplyChanges(false));
  ASSERT_FALSE(w.Model().Changed());
  TResidentDeviceList& central = *CentralLists().ResidentDevices;
  ASSERT_EQ(central.Count(), 2);
  std::vector<Managed_Device> updated, added;
  std::vector<RecDB_ID> deleted;
  // The records' texts belong to these devices, which outlive the notices.
  std::vector<std::unique_ptr<TResidentDevice>> keep;
  for (int i = 0; i < central.Count(); ++i) {
    keep.push_back(std::make_unique<TResidentDevice>(central.Devices(i)->Record()));
    keep.back()->SetGreeting(QStringLiteral("from elsewhere"));
    updated.push_back(keep.back()->Record());
  }
  const auto fresh = [&](qint32 id, const char* uniqueId) {
    keep.push_back(std::make_unique<TResidentDevice>(central.Devices(0)->Record()));
    keep.back()->SetDeviceId(DB_ID{0, id});
    keep.back()->SetUniqueId(QLatin1String(uniqueId));
    return keep.back()->Record();
  };
  added.push_back(fresh(7001, "ext3"));
  TAdminUINotification n = mdevNotice(added, updated, deleted);

  // Without changes: taken silently, every profile's plug-in verdict renewed.
  TDeviceProfileList& profiles = w.Model().Profiles();
  for (int i = 0; i < profiles.Count(); ++i) profiles.Profiles(i)->InternalConflict.SetDetails(QStringLiteral("stale"));
  const qsizetype before = SuppressedMessages().size();
  qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), 0);
  EXPECT_EQ(SuppressedMessages().size(), before);
  ASSERT_EQ(w.VisibleRows().size(), 3u);
  for (const TMDeviceRow& r : w.VisibleRows())
    if (r.UniqueID != QLatin1String("ext3")) EXPECT_EQ(r.Greeting, QStringLiteral("from elsewhere")) << r.UniqueID.toStdString();
  for (int i = 0; i < profiles.Count(); ++i) EXPECT_NE(profiles.Profiles(i)->InternalConflict.Details(), QStringLiteral("stale"));

  // With an edit of ext1 and a new device of this window: the message names the change.
  TResidentDeviceListEx& mine = w.Model().VisibleDevices();
  for (int i = 0; i < mine.Count(); ++i)
    if (mine.Devices(i)->UniqueId() == QLatin1String("ext1")) {
      mine.Devices(i)->SetGreeting(QStringLiteral("mine"));
      mine.Devices(i)->SetStateModifiedIfNotNew();
    }
  w.InsertDevice(birch, QStringLiteral("local1"), QString());
  ASSERT_TRUE(w.Model().Changed());
  added = {fresh(7002, "ext4")};
  n = mdevNotice(added, updated, deleted);
  qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), 0);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("Another administrator of the Velm has added 1 device, updated 2 devices "
                           "(including 1 that you modified).\r\nYour intersecting changes are ignored.\r\nPlease review "
                           "your residuary changes in order to maintain configuration consistency or rollback them all."));
  EXPECT_EQ(w.VisibleRows().size(), 5u);  // ext1..ext4 and the window's own new device

  // Deleted elsewhere: the row goes; the message says so.
  deleted = {central.Devices(1)->Record().Device_ID};
  added.clear();
  updated.clear();
  n = mdevNotice(added, updated, deleted);
  qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), 0);
  EXPECT_EQ(w.VisibleRows().size(), 4u);
  EXPECT_TRUE(SuppressedMessages().back().contains(QLatin1String("has deleted 1 device.")))
      << SuppressedMessages().back().toStdString();
}

// Another administrator's change while the wizard is open: the wizard tells so and ends with
// Cancel (its device goes), and the window takes the change.
TEST_F(MDevices, AnExternalChangeClosesTheOpenWizard) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t birch = birchProfile(w);
  TResidentDevice other;
  other.SetDeviceId(DB_ID{0, 8001});
  other.SetUniqueId(QStringLiteral("ext9"));
  other.SetProfileId(DB_ID{quint32(std::uint64_t(birch) >> 32), qint32(std::uint32_t(birch))});
  std::vector<Managed_Device> added{other.Record()}, updated;
  std::vector<RecDB_ID> deleted;
  TAdminUINotification n = mdevNotice(added, updated, deleted);
  const qsizetype shown = SuppressedMessages().size();
  bool closed = false;
  qtvcl::DialogRunner::PushScript([&w, &n, &closed](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch"));
    EXPECT_EQ(utcCall(*wz, utc_command, "Next"), 0);
    EXPECT_EQ(w.Model().Rows().size(), 1u);  // the wizard's device
    qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), 0);
    closed = !d->isVisible();
    return d->result();
  });
  EXPECT_FALSE(w.InsertDevices());
  EXPECT_TRUE(closed);
  ASSERT_GT(SuppressedMessages().size(), shown);
  EXPECT_TRUE(SuppressedMessages().contains(QStringLiteral(
      "Another administrator of the Velm has changed the devices configuration. The dialog will now be closed.")));
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.VisibleRows()[0].UniqueID, QStringLiteral("ext9"));
}

// Another administrator's profile change while the profiles dialog is open: the dialog's list
// takes it, the tree shows it and the node along the path selected before is selected again (the
// deepest one found when the profile itself went).
TEST_F(MDevices, AnExternalProfileChangeReachesTheOpenProfilesDialog) {
  TfrmMDevices w;
  w.Open();
  TDeviceProfileList& profiles = w.Model().Profiles();
  DB_ID birch{0, -1};
  for (int i = 0; i < profiles.Count(); ++i)
    if (profiles.Profiles(i)->DeviceType() == QLatin1String("TarnM Birch")) birch = profiles.Profiles(i)->GetObjectId();
  ASSERT_FALSE(birch.dbID < 0);
  TDeviceProfile remote(SIPDevice_Profile{});
  remote.SetProfileId(DB_ID{0, 9001});
  remote.SetDeviceType(QStringLiteral("TarnM Birch"));
  remote.SetName(QStringLiteral("Remote"));
  std::vector<SIPDevice_Profile> added{*remote.Record};
  std::vector<RecDB_ID> gone{Rec(birch)};
  TAdminUINotification n;
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  n.add_SIPDevice_Profiles.List.len = 1;
  n.add_SIPDevice_Profiles.List.val = added.data();
  n.del_SIPDevice_Profiles.List.len = 1;
  n.del_SIPDevice_Profiles.List.val = gone.data();
  QString birchName;
  for (int i = 0; i < profiles.Count(); ++i)
    if (profiles.Profiles(i)->GetObjectId().dbID == birch.dbID) birchName = profiles.Profiles(i)->Name();
  const auto pathOf = [](const QTreeWidgetItem* node) {
    QStringList path;
    for (; node; node = node->parent()) path.prepend(node->text(0));
    return path;
  };
  QStringList before, after, names;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles"));
    EXPECT_NE(tree, nullptr);
    if (!tree) return int(QDialog::Rejected);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == birchName) tree->setCurrentItem(*it);
    before = pathOf(tree->currentItem());
    qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), 0);
    after = pathOf(tree->currentItem());
    for (QTreeWidgetItemIterator it(tree); *it; ++it) names << (*it)->text(0);
    return int(QDialog::Rejected);
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  ASSERT_GE(before.size(), 2);
  EXPECT_TRUE(names.contains(QStringLiteral("Remote"))) << names.join('|').toStdString();
  EXPECT_FALSE(names.contains(before.back())) << names.join('|').toStdString();
  EXPECT_EQ(after, before.mid(0, before.size() - 1));  // the type's node
  // The window's own copy took it too.
  EXPECT_FALSE(w.Model().ProfilesOfType(QStringLiteral("TarnM Birch")).empty());
  EXPECT_EQ(w.Model().ProfilesOfType(QStringLiteral("TarnM Birch")).front().second, QStringLiteral("Remote"));
}

namespace {
// A TarnM Birch profile as another administrator stores it: a copy of the window's Birch default
// profile under another name (with `id`: an update of that stored profile).
Sim_DataManager::Row otherBirchProfile(TfrmMDevices& w, const char* name, std::int32_t id = -1) {
  TDeviceProfileList& profiles = w.Model().Profiles();
  SIPDevice_Profile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  for (int i = 0; i < profiles.Count(); ++i)
    if (profiles.Profiles(i)->DeviceType() == QLatin1String("TarnM Birch") && profiles.Profiles(i)->IsDefault())
      p = *profiles.Profiles(i)->Record;
  std::memset(p.Name, 0, sizeof p.Name);
  std::strncpy(p.Name, name, sizeof p.Name - 1);
  p.Is_Default = false;
  Sim_DataManager::Row r;
  r.id = id;
  r.key1 = name;
  r.value = sim_xdr_encode(&xdr_SIPDevice_Profile, &p);
  return r;
}

QStringList treeTexts(QDialog* d) {
  QStringList names;
  if (auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles")))
    for (QTreeWidgetItemIterator it(tree); *it; ++it) names << (*it)->text(0);
  return names;
}
QString selectedNode(QDialog* d) {
  auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles"));
  return tree && tree->currentItem() ? tree->currentItem()->text(0) : QString();
}
void selectNode(QDialog* d, const char* text) {
  auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles"));
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0) == QLatin1String(text)) tree->setCurrentItem(*it);
}
QPushButton* dialogButton(QDialog* d, const char* name) { return d->findChild<QPushButton*>(QLatin1String(name)); }
// The profile frame the profiles dialog shows, none when it shows no profile.
QWidget* shownProfileFrame(QDialog* d) {
  auto* container = d->findChild<QWidget*>(QStringLiteral("pnProfileFrameContainer"));
  if (!container || !container->isVisibleTo(d)) return nullptr;
  for (QWidget* f : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (f->isVisibleTo(d)) return f;
  return nullptr;
}
}  // namespace

// Another administrator's profile change reaches the open profiles dialog from velmsim. Without
// edits of its own the dialog shows it and Cancel closes at once; an unsaved frame edit is saved
// into its profile first and kept, so Cancel asks "Discard Changes?" (No keeps the dialog open and
// OK hands the edit to the window); an edit that the other administrator overwrote no longer
// counts.
TEST_F(MDevices, AnotherAdministratorsProfileChangeReachesTheOpenProfilesDialog) {
  TfrmMDevices w;
  w.Open();
  ASSERT_FALSE(w.Model().Changed());
  const auto windowHas = [&w](const char* name) { return birchProfileNamed(w, name) != 0; };
  const auto profileState = [&w](const char* name) {
    TDeviceProfileList& l = w.Model().Profiles();
    for (int i = 0; i < l.Count(); ++i)
      if (l.Profiles(i)->Name() == QLatin1String(name))
        return int(l.Profiles(i)->InternalObjectState());
    return -1;
  };
  const auto discardAsked = [] {
    return qtvcl::DialogRunner::Asked().contains(QStringLiteral("Confirm: Discard Changes?")) ||
           SuppressedMessages().contains(QStringLiteral("Discard Changes?"));
  };

  // 1. No edits in the dialog: the change shows, the selection stays, Cancel closes without asking.
  qtvcl::DialogRunner::ClearScript();
  const qsizetype shownBefore = SuppressedMessages().size();
  bool sawRemote = false, closedAtOnce = false;
  QString selectedBefore, selectedAfter;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    QDialog* dlg = d;
    selectedBefore = selectedNode(dlg);
    EXPECT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, otherBirchProfile(w, "Remote")), 0);
    sawRemote = WaitUntil([dlg] { return treeTexts(dlg).contains(QStringLiteral("Remote")); });
    selectedAfter = selectedNode(dlg);
    EXPECT_NE(shownProfileFrame(dlg), nullptr);  // the selected profile is shown again
    EXPECT_FALSE(dialogButton(dlg, "btnOK")->isEnabled());
    dialogButton(dlg, "btnCancel")->click();
    closedAtOnce = !dlg->isVisible();
    return int(QDialog::Rejected);
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  EXPECT_TRUE(sawRemote);
  EXPECT_TRUE(closedAtOnce);
  EXPECT_FALSE(selectedBefore.isEmpty());
  EXPECT_EQ(selectedAfter, selectedBefore);
  EXPECT_FALSE(discardAsked());
  EXPECT_TRUE(windowHas("Remote"));
  EXPECT_FALSE(w.Model().Changed());
  EXPECT_EQ(SuppressedMessages().size(), shownBefore);  // the window had nothing to report

  // 2. An unsaved frame edit when the change arrives: saved into its profile and kept; Cancel asks,
  // No keeps the dialog open, OK hands the edit to the window.
  qtvcl::DialogRunner::ClearScript();
  bool editSaved = false, stayedOpen = false, sawSecond = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    QDialog* dlg = d;
    // "Remote" (a default profile is read-only in its frame).
    selectNode(dlg, "Remote");
    QWidget* shownFrame = shownProfileFrame(dlg);
    EXPECT_NE(shownFrame, nullptr);
    if (!shownFrame) return int(QDialog::Rejected);
    std::unique_ptr<TUTCGenericWrapper> frame(WrapperManager()->GetWrapper(shownFrame));
    EXPECT_NE(frame, nullptr);
    if (!frame) return int(QDialog::Rejected);
    EXPECT_EQ(utcCall(*frame, utc_set, "DefGateway", QStringLiteral("10.20.30.1")), 0);
    EXPECT_TRUE(dialogButton(dlg, "btnProfileApply")->isEnabled());  // the frame reported the edit
    EXPECT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, otherBirchProfile(w, "Second")), 0);
    sawSecond = WaitUntil([dlg] { return treeTexts(dlg).contains(QStringLiteral("Second")); });
    editSaved = !dialogButton(dlg, "btnProfileApply")->isEnabled() && dialogButton(dlg, "btnOK")->isEnabled();
    {
      ShownMessageBoxes shown;
      qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
      dialogButton(dlg, "btnCancel")->click();
    }
    stayedOpen = dlg->isVisible();
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(d));
    EXPECT_EQ(utcCall(*pw, utc_command, "OK"), 0);
    return d->result();
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  EXPECT_TRUE(sawSecond);
  EXPECT_TRUE(editSaved);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(qtvcl::DialogRunner::Asked().filter(QStringLiteral("Discard Changes?")).size(), 1);
  EXPECT_TRUE(windowHas("Second"));
  EXPECT_EQ(profileState("Remote"), int(iosModified));  // edited in its frame
  EXPECT_TRUE(w.Model().Changed());
  ASSERT_TRUE(w.ApplyChanges(false));

  // 3. A new profile of the dialog when the change arrives: Cancel asks and the controller's Yes
  // drops it.
  qtvcl::DialogRunner::ClearScript();
  bool closed = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    QDialog* dlg = d;
    qtvcl::DialogRunner::PushScript([](QDialog* a) {
      std::unique_ptr<TUTCGenericWrapper> add(WrapperManager()->GetWrapper(a));
      EXPECT_EQ(utcCall(*add, utc_set, "PhoneType", QStringLiteral("TarnM Birch")), 0);
      EXPECT_EQ(utcCall(*add, utc_set, "ProfileName", QStringLiteral("Mine")), 0);
      EXPECT_EQ(utcCall(*add, utc_command, "OK"), 0);
      return a->result();
    });
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(d));
    utcCall(*pw, utc_command, "New");  // answers the add dialog it ran
    EXPECT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, otherBirchProfile(w, "Third")), 0);
    EXPECT_TRUE(WaitUntil([dlg] { return treeTexts(dlg).contains(QStringLiteral("Third")); }));
    EXPECT_TRUE(treeTexts(dlg).contains(QStringLiteral("Mine")));
    const qsizetype before = SuppressedMessages().size();
    dialogButton(dlg, "btnCancel")->click();
    EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Discard Changes?")});
    closed = !dlg->isVisible();
    return int(QDialog::Rejected);
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(windowHas("Mine"));
  EXPECT_TRUE(windowHas("Third"));
  EXPECT_FALSE(w.Model().Changed());

  // 4. The dialog's rename of a stored profile that the other administrator then changes: the
  // other administrator's version stands and Cancel no longer asks.
  const auto remoteId = std::int32_t(std::uint32_t(birchProfileNamed(w, "Remote")));
  ASSERT_GT(remoteId, 0);
  qtvcl::DialogRunner::ClearScript();
  closedAtOnce = false;
  QStringList names;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    QDialog* dlg = d;
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(d));
    selectNode(dlg, "Remote");
    EXPECT_EQ(selectedNode(dlg), QStringLiteral("Remote"));
    EXPECT_EQ(utcCall(*pw, utc_set, "Rename", QStringLiteral("Mine again")), 0);
    EXPECT_TRUE(dialogButton(dlg, "btnOK")->isEnabled());
    other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kDeviceProfile, otherBirchProfile(w, "Theirs", remoteId));
    EXPECT_TRUE(WaitUntil([dlg] { return treeTexts(dlg).contains(QStringLiteral("Theirs")); }));
    names = treeTexts(dlg);
    dialogButton(dlg, "btnCancel")->click();
    closedAtOnce = !dlg->isVisible();
    return int(QDialog::Rejected);
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  EXPECT_TRUE(closedAtOnce);
  EXPECT_FALSE(names.contains(QStringLiteral("Mine again"))) << names.join('|').toStdString();
  EXPECT_FALSE(qtvcl::DialogRunner::Asked().contains(QStringLiteral("Confirm: Discard Changes?")));
  EXPECT_TRUE(windowHas("Theirs"));
}

// The message's parts: counts with their plurals, the window's own edits involved, profiles, and
// the devices dropped with a deleted profile.
TEST(MDevicesExternalMessage, PartsByKindAndOwnEdits) {
  TMDevicesExternalChange c;
  EXPECT_EQ(TMDevicesModel::ComposeExternalChangesMessage(c), QString());
  c.Devices = true;
  EXPECT_EQ(TMDevicesModel::ComposeExternalChangesMessage(c), QString());  // nothing counted
  c.DevicesUpdated = 3;
  c.DeviceResult.Changed = 1;
  c.DeviceResult.DelChanged = 2;
  c.DevicesDeleted = 1;
  c.DeviceResult.Deleted = 1;
  c.Profiles = true;
  c.ProfilesDeleted = 2;
  c.DeviceResult.CascadeDeleted = 2;
  EXPECT_EQ(TMDevicesModel::ComposeExternalChangesMessage(c),
            QStringLiteral("Another administrator of the Velm has updated 3 devices (including 1 that you modified and 2 "
                           "that you deleted), deleted 1 device (including 1 that you modified), deleted 2 device "
                           "profiles.\r\nAdditionally, because of profiles deletion, 2 devices you created are deleted "
                           "too.\r\nYour intersecting changes are ignored."));
  TMDevicesExternalChange one;
  one.Profiles = true;
  one.ProfilesAdded = 1;
  EXPECT_EQ(TMDevicesModel::ComposeExternalChangesMessage(one),
            QStringLiteral("Another administrator of the Velm has added 1 device profile."));
  one.DeviceResult.CascadeDeleted = 1;
  EXPECT_TRUE(TMDevicesModel::ComposeExternalChangesMessage(one).contains(
      QLatin1String("because of profile deletion, 1 device you created is deleted too.")));
}

// Another window's locate message selects the device's row; the pop-up's commands need a stored
// current device (and no analog port for the device status).
TEST_F(MDevices, LocateSelectsTheDeviceAndThePopupNeedsAStoredOne) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t birch = birchProfile(w);
  for (const char* id : {"loc1", "loc2", "loc3"}) w.InsertDevice(birch, QLatin1String(id), QString());
  ASSERT_TRUE(w.ApplyChanges(false));
  w.InsertDevice(birch, QStringLiteral("loc4"), QString());
  w.InsertDevice(birch, QStringLiteral("aa0"), QString());  // listed last, shown first (sorted by id)
  ASSERT_EQ(w.VisibleRows().size(), 5u);
  const TMDeviceRow target = w.VisibleRows()[2];
  ASSERT_EQ(target.UniqueID, QStringLiteral("loc3"));
  const DB_ID id{quint32(std::uint64_t(target.Id) >> 32), qint32(std::uint32_t(target.Id))};
  qtvcl::MessageBus::Send(&w, 2315, reinterpret_cast<qintptr>(&id), 0);
  EXPECT_EQ(w.pvgDevices->DataRow(), 3);
  ASSERT_EQ(w.CurrentRowIndex(), 2);
  EXPECT_TRUE(w.aShowAssignment->isEnabled());
  EXPECT_TRUE(w.aShowDeviceStatus->isEnabled());
  EXPECT_TRUE(w.LocateDevice(w.VisibleRows()[3].Id));  // not applied yet: nothing to show elsewhere
  EXPECT_FALSE(w.aShowAssignment->isEnabled());
  EXPECT_FALSE(w.ShowInWindow(QStringLiteral("TfrmDeviceStatus")));
  EXPECT_FALSE(w.LocateDevice(987654));
}

// Opening, a delete through the action, a change of the users and closing each write their begin
// and end lines to the device plug-in trace.
TEST_F(MDevices, OperationsWriteBeginAndEndLinesToTheTrace) {
  QStringList trace;
  SetDebugPrintSink([&](const QByteArray& group, int level, const QByteArray& text) {
    if (group == "DevicePlugins" && text.startsWith("TfrmMDevices."))
      trace << QString::number(level) + QLatin1Char(' ') + QString::fromLatin1(text);
  });
  {
    TfrmMDevices w;
    openViewOnly(w);  // no default profile stored: opening writes only its own lines
    w.InsertDevice(birchProfile(w), QStringLiteral("trace1"), QString());
    w.GoToRow(0);
    w.aDelete->trigger();
    EXPECT_TRUE(w.VisibleRows().empty());
    qtvcl::MessageBus::Send(&w, VELM_USER_LIST_UPDATED);
  }
  SetDebugPrintSink(nullptr);
  EXPECT_EQ(trace, (QStringList{
                       "2 TfrmMDevices.FormCreate() BEGIN",
                       "2 TfrmMDevices.FormCreate() END",
                       "2 TfrmMDevices.aDeleteExecute() BEGIN",
                       "2 TfrmMDevices.aDeleteExecute() END",
                       "2 TfrmMDevices.RebuildIdxs_ErrCheck_Refresh() BEGIN",
                       "2 TfrmMDevices.RebuildIdxs_ErrCheck_Refresh() END",
                       "2 TfrmMDevices.FormDestroy() BEGIN",
                       "2 TfrmMDevices.FormDestroy() END",
                   }));
}

// A delayed update names the moment in the locale's date and time.
TEST_F(MDevices, ADelayedUpdateNamesItsMomentInTheLocalesFormat) {
  TfrmMDevices w;
  w.Open();
  w.InsertDevice(birchProfile(w), QStringLiteral("later1"), QString());
  ASSERT_TRUE(w.ApplyChanges(false));
  w.SelectRows({0});
  const QDateTime before = QDateTime::currentDateTime();
  w.UpdateSelected(90);
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  const QString prefix = QStringLiteral("The command to update the devices will be sent on ");
  const QString suffix = QStringLiteral(" (local PC time)");
  const QString info = SuppressedMessages().back();
  ASSERT_TRUE(info.startsWith(prefix) && info.endsWith(suffix)) << info.toStdString();
  QDateTime when;
  ASSERT_TRUE(StrToDateTime(info.mid(prefix.size(), info.size() - prefix.size() - suffix.size()), when)) << info.toStdString();
  EXPECT_GE(before.secsTo(when), 89);
  EXPECT_LE(before.secsTo(when), 90 + 60);
  const auto asked = system.sim->datamanager().force_updates();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].seconds, 90u);
}

// A column edge dragged in the header keeps each column within its bounds; the conflict column
// keeps its width.
TEST_F(MDevices, DraggedColumnsStayWithinTheirBounds) {
  TfrmMDevices w;
  w.Open();
  w.resize(1500, 400);
  w.show();
  VelmGrid::TVedavoGrid* g = w.pvgDevices;
  const auto width = [g](int visible) { return g->Columns()->GetVisibleColumn(visible)->Width(); };
  const auto mouse = [g](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), g->viewport()->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &e);
  };
  const auto drag = [&](int visible, int dx) {
    const QRect h = g->CellRect(visible, 0);
    const QPoint edge(h.right() + 1, h.center().y());
    mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton);
    const bool sizing = g->GridState() == VelmGrid::TGridState::gsColSizing;
    mouse(QEvent::MouseMove, edge + QPoint(dx, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, edge + QPoint(dx, 0), Qt::NoButton);
    return sizing;
  };
  EXPECT_FALSE(drag(0, 30));
  EXPECT_EQ(width(0), 20);
  const struct {
    int visible, dx, width;
  } cases[] = {{1, 60, 120}, {1, -60, 100}, {2, 60, 120}, {6, 60, 120}, {6, -60, 110}, {9, -200, 130}, {9, 40, 170}};
  for (const auto& c : cases) {
    EXPECT_TRUE(drag(c.visible, c.dx)) << c.visible;
    EXPECT_EQ(width(c.visible), c.width) << c.visible << " " << c.dx;
  }
}

// Edit and Profiles need the right to view devices; Insert and Delete the right to modify them.
TEST_F(MDevices, TheActionsFollowTheAdministratorsDeviceRights) {
  TfrmMDevices w;
  w.Open();
  w.InsertDevice(birchProfile(w), QStringLiteral("rights1"), QString());
  w.GoToRow(0);
  const struct {
    AdminAccessType access;
    bool view, modify;
  } cases[] = {{aatYes, true, true}, {aatView, true, false}, {aatNo, false, false}};
  for (const auto& c : cases) {
    Globals().CurrLogUsrAdminProfile.Rights[7] = c.access;
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);
    EXPECT_EQ(w.aEdit->isEnabled(), c.view) << c.access;
    EXPECT_EQ(w.aProfiles->isEnabled(), c.view) << c.access;
    EXPECT_EQ(w.aInsert->isEnabled(), c.modify) << c.access;
    EXPECT_EQ(w.aDelete->isEnabled(), c.modify) << c.access;
  }
}

// A right click on the grid offers the window's device actions besides the two "Show" items.
TEST_F(MDevices, ThePopupHoldsTheDeviceActions) {
  TfrmMDevices w;
  w.Open();
  w.InsertDevice(birchProfile(w), QStringLiteral("pop1"), QString());
  w.show();
  QStringList texts;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << a->text();
    menu->close();
    poll.stop();
  });
  poll.start();
  QWidget* viewport = w.pvgDevices->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 30), viewport->mapToGlobal(QPoint(40, 30)));
  QApplication::sendEvent(viewport, &click);
  EXPECT_EQ(texts, (QStringList{"&Insert", "&Edit", "&Delete", "&Profiles...", "&Update", "Regenerate configuration files",
                                "Set Screen Name to...", "Show Assignment...", "Show Device Status..."}));
}

// Edit refuses a device whose plug-in is not loaded (it can still be deleted) and one whose type
// has no live profile (the profiles dialog opens instead); closing with unapplied changes asks
// first and stays open on No.
TEST_F(MDevices, EditNeedsThePluginAndAProfileAndClosingAsksFirst) {
  auto* w = new TfrmMDevices;
  w->Open();
  TDeviceProfileList& profiles = w->Model().Profiles();
  auto* foreign = new TDeviceProfile(SIPDevice_Profile{});
  foreign->SetProfileId(profiles.GetUniqFakeId());
  foreign->SetDeviceType(QStringLiteral("Foreign Phone"));
  foreign->SetName(QStringLiteral("Elsewhere"));
  foreign->SetInternalObjectState(iosNew);
  profiles.Add(foreign);
  const DB_ID fid = foreign->GetObjectId();
  w->InsertDevice(std::int64_t((std::uint64_t(fid.boxID) << 32) | std::uint32_t(fid.dbID)), QStringLiteral("alien"), QString());
  w->InsertDevice(birchProfile(*w), QStringLiteral("birch1"), QString());
  ASSERT_TRUE(w->ApplyChanges(false));
  ASSERT_EQ(w->VisibleRows().size(), 2u);
  const int alien = w->VisibleRows()[0].UniqueID == QLatin1String("alien") ? 0 : 1;
  w->SelectRows({alien});
  EXPECT_FALSE(w->EditSelected());
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("There is no loaded device plugin to support editing of Foreign Phone device"));
  w->DeleteSelected();
  ASSERT_EQ(w->VisibleRows().size(), 1u);

  // The Birch profile marked deleted: Edit sends the administrator to the profiles first.
  for (int i = 0; i < profiles.Count(); ++i)
    if (profiles.Profiles(i)->DeviceType() == QLatin1String("TarnM Birch")) profiles.Profiles(i)->SetInternalObjectState(iosDeleted);
  w->SelectRows({0});
  const qsizetype before = qtvcl::DialogRunner::Asked().size();
  EXPECT_FALSE(w->EditSelected());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You need to create TarnM Birch profiles first!"));
  const QStringList asked = qtvcl::DialogRunner::Asked().mid(before);
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_TRUE(asked.front().startsWith(QLatin1String("Device Profiles"))) << asked.join('|').toStdString();

  // Unapplied changes: No keeps the window open with them, Yes closes it.
  ASSERT_TRUE(w->Model().Changed());
  w->show();
  {
    ShownMessageBoxes shown;
    qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
    EXPECT_FALSE(w->close());
  }
  EXPECT_EQ(qtvcl::DialogRunner::Asked().back(), QStringLiteral("Confirm: Discard Changes?"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->Model().Changed());
  EXPECT_TRUE(w->close());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Discard Changes?"));
  EXPECT_FALSE(w->Model().Changed());
  delete w;
}

// The window's questions go through the program's message dialog: the UI-test controller answers
// Yes without a box; shown, the administrator's No (or Cancel) leaves everything as it was.
TEST_F(MDevices, QuestionsAreAnsweredThroughTheProgramsMessageDialog) {
  struct Case {
    const char* name;
    bool unapplied;  // a new device waits for Apply
    const char* asked;  // "title: text" of the shown box
    int refuse;         // the shown box's answer that refuses
    std::function<void(TfrmMDevices&)> act;
    // The state after the answer (true: agreed).
    std::function<void(TfrmMDevices&, std::size_t updatesBefore, std::size_t storedRows, bool agreed)> check;
  };
  const auto rowsOf = [](TfrmMDevices& w) { return w.VisibleRows().size(); };
  const Case cases[] = {
      {"delete", false, "Warning: Are you sure you want to delete the device \"%1\"?", QMessageBox::No,
       [](TfrmMDevices& w) { w.DeleteSelected(); },
       [&](TfrmMDevices& w, std::size_t, std::size_t stored, bool agreed) {
         EXPECT_EQ(rowsOf(w), agreed ? stored - 1 : stored);
         EXPECT_EQ(w.Model().Changed(), agreed);
       }},
      {"update", false, "Confirm: Do you want do update device \"%1\" configuration?", QMessageBox::No,
       [](TfrmMDevices& w) { w.UpdateSelected(0); },
       [&](TfrmMDevices&, std::size_t before, std::size_t, bool agreed) {
         EXPECT_EQ(system.sim->datamanager().force_updates().size(), before + (agreed ? 1u : 0u));
       }},
      {"update after apply", true,
       "Confirm: You should apply the changes you made before resetting the phones.\r\nDo you want to apply them now?",
       QMessageBox::No, [](TfrmMDevices& w) { w.UpdateSelected(0); },
       [&](TfrmMDevices& w, std::size_t before, std::size_t, bool agreed) {
         EXPECT_EQ(w.Model().Changed(), !agreed);
         EXPECT_EQ(system.sim->datamanager().force_updates().size(), before + (agreed ? 1u : 0u));
       }},
      {"cancel", true, "Confirm: Discard Changes?", QMessageBox::No, [](TfrmMDevices& w) { w.btnClose->click(); },
       [&](TfrmMDevices& w, std::size_t, std::size_t stored, bool agreed) {
         EXPECT_EQ(w.Model().Changed(), !agreed);
         EXPECT_EQ(rowsOf(w), agreed ? stored : stored + 1);  // the new device goes with the reload
       }},
      {"regenerate", true, "Confirm: Changes must be applied before continuing. Apply changes now?",
       QMessageBox::Cancel, [](TfrmMDevices& w) { w.RegenerateSelected(); },
       [&](TfrmMDevices& w, std::size_t, std::size_t, bool agreed) {
         EXPECT_EQ(w.Model().Changed(), !agreed);
         if (agreed) EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Operation completed successfully."));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmMDevices w;
    w.Open();
    // Each case its own stored device (the system keeps those of the cases before).
    const QString device = QStringLiteral("q%1").arg(++n);
    w.InsertDevice(birchProfile(w), device, QString());
    ASSERT_TRUE(w.ApplyChanges(false));
    const std::size_t stored = rowsOf(w);
    if (c.unapplied) w.InsertDevice(birchProfile(w), device + QStringLiteral("new"), QString());
    const auto selectQ1 = [&w, &device] {
      for (std::size_t r = 0; r < w.VisibleRows().size(); ++r)
        if (w.VisibleRows()[r].UniqueID == device) w.SelectRows({int(r)});
    };
    selectQ1();
    QString asked = QString::fromUtf8(c.asked);
    if (asked.contains(QLatin1String("%1"))) asked = asked.arg(device);
    std::size_t updates = system.sim->datamanager().force_updates().size();
    {
      ShownMessageBoxes shown;
      qtvcl::DialogRunner::PushAnswer(c.refuse);
      c.act(w);
    }
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    ASSERT_FALSE(qtvcl::DialogRunner::Asked().isEmpty());
    EXPECT_EQ(qtvcl::DialogRunner::Asked().back(), asked);
    c.check(w, updates, stored, false);
    const qsizetype before = SuppressedMessages().size();
    selectQ1();
    c.act(w);
    EXPECT_TRUE(SuppressedMessages().mid(before).contains(asked.mid(asked.indexOf(QLatin1String(": ")) + 2)))
        << SuppressedMessages().mid(before).join('|').toStdString();
    c.check(w, updates, stored, true);
  }
}

// Regenerate with errors in the lists refuses with its warning, titled with the action's caption
// when shown, and marks nothing.
TEST_F(MDevices, RegenerateRefusesWhileErrorsStand) {
  TfrmMDevices w;
  w.Open();
  for (const char* id : {"Dup1", "Dup1"}) w.InsertDevice(birchProfile(w), QLatin1String(id), QString());
  ASSERT_TRUE(w.Model().HasErrors());
  w.SelectRows({0});
  const bool changedBefore = w.Model().Changed();
  {
    ShownMessageBoxes shown;
    qtvcl::DialogRunner::PushAnswer(QMessageBox::Ok);
    w.RegenerateSelected();
  }
  EXPECT_EQ(qtvcl::DialogRunner::Asked().back(),
            QStringLiteral("Regenerate configuration files: Please fix errors before continuing."));
  const qsizetype before = SuppressedMessages().size();
  w.SelectRows({0});
  w.RegenerateSelected();
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Please fix errors before continuing.")});
  EXPECT_EQ(w.Model().Changed(), changedBefore);
}

// Rows selected in the grid are what Delete works on; a new filter lets go of them.
TEST_F(MDevices, RowsSelectedInTheGridAreDeletedTogether) {
  TfrmMDevices w;
  w.Open();
  for (const char* id : {"m1", "m2", "m3"}) w.InsertDevice(birchProfile(w), QLatin1String(id), QString());
  ASSERT_EQ(w.VisibleRows().size(), 3u);
  const auto dataOf = [](int i) { return VelmGrid::TVedavoGridMediator::IntToRowData(i, -1); };
  std::vector<VelmGrid::TRowData> picked{dataOf(0), dataOf(2)};
  w.pvgDevices->SetSelectedRowsData(&picked, true);
  EXPECT_EQ(w.GridSelectedRows(), (std::vector<int>{0, 2}));
  w.DeleteSelected();
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Delete 2 selected devices?"));
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.VisibleRows()[0].UniqueID, QStringLiteral("m2"));
  EXPECT_TRUE(w.GridSelectedRows().empty());
}

// The conflict line's open hint follows the window when it moves.
TEST_F(MDevices, TheConflictHintFollowsTheWindow) {
  TfrmMDevices w;
  w.Open();
  w.setFixedSize(500, 300);
  w.move(100, 100);
  w.show();
  w.frameConflictLine->UpdateConflict(2, 0, QString(), QString(40, QLatin1Char('x')).append(QStringLiteral(" too long ")).repeated(6));
  w.frameConflictLine->SetPersistentHint(true);
  ASSERT_TRUE(w.frameConflictLine->ConflictHintVisible());
  QWidget* hint = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != &w && top->isVisible() && !qobject_cast<QDialog*>(top)) hint = top;
  ASSERT_NE(hint, nullptr);
  const QPoint before = hint->pos();
  w.move(160, 140);
  QApplication::processEvents();
  EXPECT_EQ(hint->pos() - before, QPoint(60, 40));
  w.frameConflictLine->SetPersistentHint(false);
}

// A window that cannot read the lists says why and closes once it is shown.
TEST_F(MDevices, AWindowThatCannotLoadClosesWhenShown) {
  CentralLists().ResidentDeviceProfiles->Clear();
  CentralLists().ResidentDevices->Clear();
  disconnect_from_velm();
  const qsizetype shown = SuppressedMessages().size();
  auto* w = new TfrmMDevices;
  w->Open();
  EXPECT_GT(SuppressedMessages().size(), shown);
  w->show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  delete w;
}

// Enter in the grid edits the current device.
TEST_F(MDevices, EnterInTheGridEditsTheDevice) {
  TfrmMDevices w;
  w.Open();
  w.InsertDevice(birchProfile(w), QStringLiteral("enter1"), QString());
  w.GoToRow(0);
  const qsizetype before = qtvcl::DialogRunner::Asked().size();
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(w.pvgDevices, &enter);
  ASSERT_GT(qtvcl::DialogRunner::Asked().size(), before);  // the editor was shown
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().back().startsWith(QLatin1String("Edit TarnM Birch Device")))
      << qtvcl::DialogRunner::Asked().back().toStdString();
}

// A device whose plug-in asks for its profile to be updated takes the profile along after the
// editor's OK.
TEST_F(MDevices, AnEditedDeviceTakesItsProfileAlongWhenThePluginAsks) {
  TfrmMDevices w;
  w.Open();
  w.InsertDevice(birchProfile(w), QStringLiteral("upd1"), QString());
  ASSERT_TRUE(w.ApplyChanges(false));
  TResidentDevice* dev = w.Model().VisibleDevices().VisbleItem(0);
  ASSERT_NE(dev->Profile(), nullptr);
  ASSERT_EQ(dev->Profile()->InternalObjectState(), iosInitial);
  const std::int64_t id = w.VisibleRows()[0].Id;
  w.Model().DeviceEdited(id);
  EXPECT_EQ(dev->InternalObjectState(), iosModified);
  EXPECT_EQ(dev->Profile()->InternalObjectState(), iosInitial);  // not asked
  dev->UpdateProfileRequired = true;
  w.Model().DeviceEdited(id);
  EXPECT_EQ(dev->Profile()->InternalObjectState(), iosModified);
}

// Profiles changed in the profiles dialog: their devices get their plug-ins' verdicts again, the
// devices of other profiles keep theirs.
TEST_F(MDevices, DevicesOfProfilesChangedInTheDialogAreCheckedAgain) {
  TfrmMDevices w;
  w.Open();
  // A profile of our own, stored.
  qtvcl::DialogRunner::PushScript([](QDialog* p) {
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(p));
    qtvcl::DialogRunner::PushScript([](QDialog* a) {
      std::unique_ptr<TUTCGenericWrapper> add(WrapperManager()->GetWrapper(a));
      EXPECT_EQ(utcCall(*add, utc_set, "PhoneType", QStringLiteral("TarnM Birch")), 0);
      EXPECT_EQ(utcCall(*add, utc_set, "ProfileName", QStringLiteral("Desk")), 0);
      EXPECT_EQ(utcCall(*add, utc_command, "OK"), 0);
      return a->result();
    });
    utcCall(*pw, utc_command, "New");
    EXPECT_EQ(utcCall(*pw, utc_command, "OK"), 0);
    return p->result();
  });
  w.ShowProfiles(QStringLiteral("TarnM Birch"));
  const std::int64_t desk = birchProfileNamed(w, "Desk");
  ASSERT_NE(desk, 0);
  w.InsertDevice(desk, QStringLiteral("chk1"), QString());
  w.InsertDevice(birchProfile(w), QStringLiteral("chk2"), QString());
  ASSERT_TRUE(w.ApplyChanges(false));
  ASSERT_EQ(w.VisibleRows().size(), 2u);
  for (const TMDeviceRow& r : w.VisibleRows()) w.Model().DeviceConflictSlot(r.Id)->SetDetails(QStringLiteral("stale"));
  // Renamed in the dialog: the profile is modified.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles"));
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == QLatin1String("Desk")) tree->setCurrentItem(*it);
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(d));
    EXPECT_EQ(utcCall(*pw, utc_set, "Rename", QStringLiteral("Desk 2")), 0);
    EXPECT_EQ(utcCall(*pw, utc_command, "OK"), 0);
    return d->result();
  });
  w.ShowProfiles();
  // The dialog opens on the current device's profile.
  QString chk2Profile;
  for (int i = 0; i < int(w.VisibleRows().size()); ++i)
    if (w.VisibleRows()[std::size_t(i)].UniqueID == QLatin1String("chk2")) {
      w.SelectRows({i});
      chk2Profile = w.VisibleRows()[std::size_t(i)].ProfileName;
    }
  QString opened;
  qtvcl::DialogRunner::PushScript([&opened](QDialog* d) {
    auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles"));
    opened = tree && tree->currentItem() ? tree->currentItem()->text(0) : QString();
    return int(QDialog::Rejected);
  });
  w.ShowProfiles();
  EXPECT_EQ(opened, chk2Profile);
  for (int i = 0; i < int(w.VisibleRows().size()); ++i)
    if (w.VisibleRows()[std::size_t(i)].UniqueID == QLatin1String("chk1")) w.SelectRows({i});
  qtvcl::DialogRunner::PushScript([&opened](QDialog* d) {
    auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("tvProfiles"));
    opened = tree && tree->currentItem() ? tree->currentItem()->text(0) : QString();
    return int(QDialog::Rejected);
  });
  w.ShowProfiles();
  EXPECT_EQ(opened, QStringLiteral("Desk 2"));
  for (const TMDeviceRow& r : w.VisibleRows()) {
    const auto [type, details] = w.Model().DeviceInternalConflict(r.Id);
    if (r.UniqueID == QLatin1String("chk1")) {
      EXPECT_EQ(r.ProfileName, QStringLiteral("Desk 2"));
      EXPECT_NE(details, QStringLiteral("stale"));
    } else {
      EXPECT_EQ(details, QStringLiteral("stale")) << r.UniqueID.toStdString();
    }
  }
}

// The conflict line shows the current device's first conflict beside the status line; a device
// without conflicts leaves the status alone.
TEST_F(MDevices, TheConflictLineNamesTheCurrentDevicesConflict) {
  TfrmMDevices w;
  w.Open();
  w.setFixedSize(900, 300);
  w.show();
  w.InsertDevice(birchProfile(w), QStringLiteral("Dup1"), QString());
  w.InsertDevice(birchProfile(w), QStringLiteral("Dup1"), QString());
  w.InsertDevice(birchProfile(w), QStringLiteral("fine"), QString());
  auto* description = w.frameConflictLine->lbConflictDescription;
  auto* message = w.frameConflictLine->lbConflictMessage;
  for (int i = 0; i < 3; ++i) {
    w.GoToRow(i);
    QApplication::processEvents();
    if (w.VisibleRows()[std::size_t(i)].UniqueID == QLatin1String("fine")) {
      EXPECT_FALSE(description->isVisible());
      EXPECT_TRUE(message->text().startsWith(QLatin1String("Apply and Update functions are blocked"))) << message->text().toStdString();
    } else {
      const QString text = w.Model().DeviceConflictText(w.VisibleRows()[std::size_t(i)].Id);
      EXPECT_FALSE(text.isEmpty());
      EXPECT_TRUE(description->isVisible());
      EXPECT_TRUE(description->text().startsWith(QLatin1String("Apply and Update functions are blocked")));
      EXPECT_TRUE(text.startsWith(message->text().left(10))) << message->text().toStdString() << " / " << text.toStdString();
    }
  }
}

// "&HTTPS Settings..." opens the certificate management window (a stand-in here) on its HTTPS
// page, modal.
TEST_F(MDevices, HttpsSettingsOpenTheCertificateWindowOnItsHttpsPage) {
  TWindowRegistry::Register(QStringLiteral("TfrmCertManagement"), [](QWidget* owner) -> QWidget* {
    auto* d = new QDialog(owner);
    auto* pages = new QTabWidget(d);
    pages->setObjectName(QStringLiteral("pcCertificates"));
    for (const char* t : {"Certificate", "Certificate Chain", "HTTPS Server Settings"})
      pages->addTab(new QWidget(pages), QLatin1String(t));
    return d;
  });
  TfrmMDevices w;
  w.Open();
  QString page;
  qtvcl::DialogRunner::PushScript([&page](QDialog* d) {
    auto* pages = d->findChild<QTabWidget*>(QStringLiteral("pcCertificates"));
    page = pages ? pages->tabText(pages->currentIndex()) : QString();
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(w.aHTTPSSettings->isEnabled());
  w.aHTTPSSettings->trigger();
  EXPECT_EQ(page, QStringLiteral("HTTPS Server Settings"));
}

TEST_F(MDevices, QuickFilterNarrowsTheGrid) {
  TfrmMDevices w;
  w.Open();
  for (const char* id : {"ph10", "ph11", "desk7"}) w.InsertDevice(birchProfile(w), QLatin1String(id), QString());
  ASSERT_EQ(w.VisibleRows().size(), 3u);
  EXPECT_EQ(w.VisibleRows()[0].Address, QStringLiteral("Dynamic IP"));  // the default profile has no static addresses
  w.edQuickFilter->setText(QStringLiteral("PH"));
  EXPECT_EQ(w.VisibleRows().size(), 2u);
  w.edQuickFilter->clear();
  EXPECT_EQ(w.VisibleRows().size(), 3u);
}

// "Confirm Device Update" reads the system's clock and refuses a moment in the past.
TEST_F(MDevices, UpdateTimeIsCountedOnTheSystemsClock) {
  InstallLibrarySystemControllerCalls();
  TdlgDeviceUpdateConfirm d;
  EXPECT_TRUE(d.lblSystemTime->text().startsWith(QStringLiteral("Current System date/time: 2")));
  EXPECT_TRUE(d.lblSystemTimeZone->text().startsWith(QStringLiteral("Current System Timezone: ")));
  EXPECT_EQ(d.GetSecondsToUpdate(), 0);  // immediately
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&d));
  ASSERT_NE(wrapper, nullptr);
  const QDateTime now = Velm_GetLocalTime(false);
  ASSERT_TRUE(now.isValid());
  const auto when = [&](const QDateTime& t) {
    return utcCall(*wrapper, utc_set, "When", t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  };
  EXPECT_EQ(when(now.addSecs(-2)), 0);
  EXPECT_FALSE(d.CheckAndAccept());
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("The date you selected is from the past"));
  EXPECT_EQ(when(now.addSecs(120)), 0);
  EXPECT_TRUE(d.CheckAndAccept());
  EXPECT_NEAR(d.GetSecondsToUpdate(), 120, 5);
  EXPECT_EQ(utcCall(*wrapper, utc_set, "When", QStringLiteral("immediately")), 0);
  EXPECT_EQ(d.GetSecondsToUpdate(), 0);

  // The monitor tick and a change of the system's time refresh the texts.
  for (quint32 msg : {quint32(VELM_MONITOR_TIMER), quint32(VELM_SYSTEM_TIME_CHANGE)}) {
    d.lblSystemTime->clear();
    d.lblSystemTimeZone->clear();
    qtvcl::MessageBus::Send(&d, msg);
    EXPECT_TRUE(d.lblSystemTime->text().startsWith(QStringLiteral("Current System date/time: 2"))) << msg;
    EXPECT_EQ(d.lblSystemTimeZone->text().isEmpty(), msg == VELM_MONITOR_TIMER) << msg;
  }

  // The picture, at a fixed moment.
  EXPECT_EQ(utcCall(*wrapper, utc_set, "When", QStringLiteral("2030-01-07 09:30:00")), 0);
  d.lblSystemTime->setText(QStringLiteral("Current System date/time: 2030-01-07 08:15:00"));
  d.lblSystemTimeZone->setText(QStringLiteral("Current System Timezone: UTC"));
  d.show();
  QApplication::processEvents();
  EXPECT_TRUE(screentest::MatchesStored(&d, QStringLiteral("device-update-confirm"), 24));
}

// The servant's network-group answers (codes 20-24) come from these facts.
TEST_F(MDevices, GroupFactsComeFromTheSystemsNetworkGroup) {
  RegisterConfigurationModules();  // as the program does at start-up
  InstallLibrarySystemControllerCalls();
  ResetGroupRoleCache();
  EXPECT_FALSE(DPSystemFacts()->Group().has_value());  // no group: no member id, no role

  auto edit = TVelmGroupsAll::Create();
  edit->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("group-secret-176"), QStringLiteral("Head office"));
  edit->Group->AddMember(2, 2, QStringLiteral("127.0.0.178"), QStringLiteral("Branch"));
  edit->Local->my_failover = 2;
  edit->Save();
  for (int i = 0; i < 200 && GlobalVelmGroup().Group->Members()->Count() != 2; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  ASSERT_EQ(GlobalVelmGroup().Group->Members()->Count(), 2);
  ResetGroupRoleCache();
  const std::optional<TDPSystemFacts::TGroup> g = DPSystemFacts()->Group();
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->Role, 1);
  EXPECT_EQ(g->OwnMemberId, 1);
  EXPECT_EQ(g->DefaultFailoverNodeId, 2);
  ASSERT_EQ(g->Nodes.size(), 2);
  EXPECT_EQ(g->Nodes[0].Name, QStringLiteral("Head office"));
  EXPECT_EQ(g->Nodes[1].MemberId, 2);
  EXPECT_EQ(g->Nodes[1].Name, QStringLiteral("Branch"));
  EXPECT_EQ(g->Nodes[1].Address, QStringLiteral("127.0.0.178"));
  ResetGroupRoleCache();
}

}  // namespace

// Screen names by rule from the user the applied associations give the device.
TEST(DeviceScreenNames, EachRuleBuildsItsName) {
  TVelmUser user;
  user.FirstName = QStringLiteral("Alice");
  user.LastName = QStringLiteral("Smith");
  user.SetExtension(QStringLiteral("201"));
  TVelmUser longName;
  longName.FirstName = QStringLiteral("Bartholomew");
  longName.LastName = QString(31, QLatin1Char('L'));
  longName.SetExtension(QStringLiteral("123456789"));
  const struct {
    const TVelmUser* user;
    int rule;
    QString name;
  } cases[] = {
      {&user, snfDeviceId, QStringLiteral("ph7")},
      {nullptr, snfDeviceId, QStringLiteral("ph7")},
      {&user, snfExtension, QStringLiteral("Ext. 201")},
      {&user, snfUserFullName, QStringLiteral("Alice Smith")},
      {&user, snfLastNameExt, QStringLiteral("Smith 201")},
      {&user, snfFullnameExt, QStringLiteral("Alice Smith 201")},
      {nullptr, snfExtension, QString()},
      {nullptr, snfUserFullName, QString()},
      {nullptr, snfLastNameExt, QString()},
      {nullptr, snfFullnameExt, QString()},
      // The name and its blank are one short text of 32 before the extension (at most 8).
      {&longName, snfLastNameExt, QString(31, QLatin1Char('L')) + QStringLiteral(" 12345678")},
      {&longName, snfFullnameExt, longName.FullName() + QStringLiteral(" 12345678")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetScreenNameByUser(c.user, QStringLiteral("ph7"), c.rule), c.name) << c.rule;
  EXPECT_THROW(GetScreenNameByUser(&user, QStringLiteral("ph7"), 0), std::logic_error);
  EXPECT_THROW(GetScreenNameByUser(&user, QStringLiteral("ph7"), 6), std::logic_error);
  EXPECT_EQ(ScreenNameFuncCaption(snfLastNameExt), QStringLiteral("User Last Name + Ext."));
}

TEST_F(MDevices, ScreenNamesAreSetThroughThePluginFromTheAssignedUser) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = birchProfile(w);
  ASSERT_NE(profile, 0);
  w.InsertDevice(profile, QStringLiteral("ph1"), QStringLiteral("024F1D000051"));
  w.InsertDevice(profile, QStringLiteral("ph2"), QStringLiteral("024F1D000052"));
  ASSERT_TRUE(w.ApplyChanges(false));
  ASSERT_EQ(w.VisibleRows().size(), 2u);
  DB_ID ph1{};
  for (int i = 0; i < w.Model().Devices().Count(); ++i) {
    auto* dev = static_cast<TResidentDevice*>(w.Model().Devices().StatedObjects(i));
    if (dev->UniqueId() == QLatin1String("ph1")) ph1 = dev->DeviceId();
  }
  // Alice is linked to ph1 in the applied (central) associations; ph2 has nobody.
  TCentralLists& g = CentralLists();
  auto* alice = new TVelmUser(g.VelmUsers);
  alice->UserId = DB_ID{0, 4711};
  alice->FirstName = QStringLiteral("Alice");
  alice->LastName = QStringLiteral("Smith");
  alice->SetExtension(QStringLiteral("201"));
  g.VelmUsers->InsertVelmUser(alice);
  g.UserDevAssocs->AddAssociation(alice->UserId, ph1, false);

  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  w.SelectRows({0, 1});
  EXPECT_EQ(utcCall(*window, utc_command, "SetScreenName", QStringLiteral("User Full Name + Ext.")), 0);
  std::map<QString, QString> greeting;
  for (const TMDeviceRow& r : w.VisibleRows()) greeting[r.UniqueID] = r.Greeting;
  EXPECT_EQ(greeting[QStringLiteral("ph1")], QStringLiteral("Alice Smith 201"));
  EXPECT_EQ(greeting[QStringLiteral("ph2")], QString());  // no user: an empty name reached the plug-in
  EXPECT_TRUE(w.Model().Changed());
  EXPECT_TRUE(w.btnApply->isEnabled());

  // The device-id rule, then Apply: the phone file carries the new label.
  w.SelectRows({0, 1});
  EXPECT_EQ(w.SetScreenName(snfDeviceId), 2);
  for (const TMDeviceRow& r : w.VisibleRows()) EXPECT_EQ(r.Greeting, r.UniqueID);
  EXPECT_EQ(w.SetScreenName(snfDeviceId), 0);  // nothing changes a second time
  ASSERT_TRUE(w.ApplyChanges(false));
  QFile file(QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, Sim_Files::kAreaTFTP)) +
             QStringLiteral("/024f1d000051.cfg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("ph1"));
}

// A device whose plug-in is not loaded keeps its screen name and counts as unchanged.
TEST_F(MDevices, ScreenNamesLeaveDevicesWithoutAPluginAlone) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t id = w.Model().AddDevice(0, QStringLiteral("orphan1"), QString());
  if (auto* dev = static_cast<TResidentDevice*>(w.Model().Devices().StatedObjects(w.Model().Devices().Count() - 1))) {
    EXPECT_EQ(dev->DeviceType(), QStringLiteral("(Unknown)"));
    EXPECT_EQ(SetDeviceScreenName(*dev, w.Model().Profiles(), QStringLiteral("x")), -1);
  }
  EXPECT_EQ(w.Model().SetScreenNames({id}, snfDeviceId), 0);
}

#ifdef DP_POLYCOM_FILE
// A Polycom phone's line label holds 8-bit text only: a user's full name in Cyrillic leaves the
// stored label (and so the greeting) as it was, the device unchanged, and the refusal in the
// device plug-in output.
TEST_F(MDevices, AScreenNameThePolycomLabelCannotCarryKeepsTheStoredLabel) {
  static QTemporaryDir polycomFolder, tarnmFolder;
  QFile::copy(QStringLiteral(DP_POLYCOM_FILE), polycomFolder.filePath(QStringLiteral("DP_VendorPolycom.plg")));
  QFile::copy(QStringLiteral(DP_TARNM_FILE), tarnmFolder.filePath(QStringLiteral("DP_TarnM.plg")));
  LoadDevicePlugins(polycomFolder.path());
  InitFeatureLists();
  struct Reload {
    ~Reload() {
      UnloadDevicePlugins();
      LoadDevicePlugins(tarnmFolder.path());
      InitFeatureLists();
    }
  } reload;
  QStringList output;
  SetDebugPrintSink([&](const QByteArray&, int, const QByteArray& text) {
    if (text.startsWith("SetScreenName")) output << QString::fromLatin1(text);
  });
  struct NoSink {
    ~NoSink() { SetDebugPrintSink(nullptr); }
  } noSink;
  {
    TfrmMDevices w;
    w.Open();
    SIPDevice_Profile v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    auto* p = new TDeviceProfile(v);
    p->SetDeviceType(QStringLiteral("Polycom"));
    p->SetName(QStringLiteral("Desks"));
    p->SetProfileId(w.Model().Profiles().GetUniqFakeId());
    p->SetInternalObjectState(iosNew);
    w.Model().Profiles().Add(p);
    const auto polycom = w.Model().ProfilesOfType(QStringLiteral("Polycom"));
    ASSERT_EQ(polycom.size(), 1u);
    w.InsertDevice(polycom[0].first, QStringLiteral("pc1"), QStringLiteral("0004F2A1B2C3"));
    ASSERT_EQ(w.VisibleRows().size(), 1u);
    auto* dev = static_cast<TResidentDevice*>(w.Model().Devices().StatedObjects(w.Model().Devices().Count() - 1));
    ASSERT_EQ(dev->DeviceType(), QStringLiteral("Polycom"));
    TCentralLists& g = CentralLists();
    auto* user = new TVelmUser(g.VelmUsers);
    user->UserId = DB_ID{0, 4712};
    user->FirstName = QStringLiteral("\u0416\u0430\u043D\u043D\u0430");  // Cyrillic
    user->LastName = QStringLiteral("Smith");
    user->SetExtension(QStringLiteral("202"));
    g.VelmUsers->InsertVelmUser(user);
    g.UserDevAssocs->AddAssociation(user->UserId, dev->DeviceId(), false);

    // Through the menu: first the device id, which the label keeps.
    QMenu* names = w.aSetScreenName->menu();
    ASSERT_NE(names, nullptr);
    auto rule = [&](const char* caption) {
      for (QAction* a : names->actions())
        if (a->text() == QLatin1String(caption)) return a;
      return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(rule("Device Id"), nullptr);
    ASSERT_NE(rule("User Full Name"), nullptr);
    w.SelectRows({0});
    rule("Device Id")->trigger();
    ASSERT_EQ(w.VisibleRows().size(), 1u);
    const QString label = w.VisibleRows()[0].Greeting;
    EXPECT_FALSE(label.isEmpty());
    EXPECT_TRUE(output.isEmpty()) << output.join('|').toStdString();
    const QByteArray stored = dev->PluginValues().Custom;

    w.SelectRows({0});
    rule("User Full Name")->trigger();
    EXPECT_EQ(w.VisibleRows()[0].Greeting, label);
    EXPECT_EQ(dev->PluginValues().Custom, stored);
    EXPECT_FALSE(stored.contains("?????"));
    EXPECT_EQ(output, QStringList{QStringLiteral("SetScreenName: Invalid character \"U+0416\" in Line label")});
    w.SelectRows({0});
    EXPECT_EQ(w.SetScreenName(snfUserFullName), 0);  // nothing counts as changed
  }
}
#endif

// A type without profiles: the wizard offers "Create a profile now", which opens the profiles
// dialog on the type with its add dialog; afterwards the type can be added.
TEST_F(MDevices, TheWizardCreatesAMissingProfile) {
  TfrmMDevices w;
  openUnstored(w);
  TDeviceProfileList& profiles = w.Model().Profiles();
  for (int i = profiles.Count() - 1; i >= 0; --i)
    if (profiles.Profiles(i)->DeviceType() == QLatin1String("TarnM Birch"))
      profiles.MarkObjectDeletedOrDeleteIfNew(profiles.Profiles(i)->GetObjectId());
  ASSERT_TRUE(w.Model().ProfilesOfType(QStringLiteral("TarnM Birch")).empty());
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    auto* create = d->findChild<QPushButton*>(QStringLiteral("btnCreateProfile"));
    auto* next = d->findChild<QPushButton*>(QStringLiteral("btnNext"));
    // A type without profiles is among the unused ones, hidden at first.
    EXPECT_EQ(utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch")), -1);
    utcCall(*wz, utc_set, "DeviceType", QStringLiteral("Show unused types..."));
    EXPECT_EQ(utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch")), 0);
    EXPECT_TRUE(create->isVisibleTo(d));
    EXPECT_FALSE(next->isEnabled());
    // The profiles dialog opens on the type; its add dialog names the new profile.
    qtvcl::DialogRunner::PushScript([](QDialog* p) {
      std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(p));
      qtvcl::DialogRunner::PushScript([](QDialog* a) {
        std::unique_ptr<TUTCGenericWrapper> add(WrapperManager()->GetWrapper(a));
        EXPECT_EQ(utcCall(*add, utc_set, "PhoneType", QStringLiteral("TarnM Birch")), 0);
        EXPECT_EQ(utcCall(*add, utc_set, "ProfileName", QStringLiteral("Lobby")), 0);
        EXPECT_EQ(utcCall(*add, utc_command, "OK"), 0);
        return a->result();
      });
      utcCall(*pw, utc_command, "New");  // modal: answered by the script above
      EXPECT_EQ(utcCall(*pw, utc_command, "OK"), 0);
      return p->result();
    });
    EXPECT_EQ(utcCall(*wz, utc_command, "CreateProfile"), 0);
    EXPECT_FALSE(create->isVisibleTo(d));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(utcCall(*wz, utc_command, "Cancel"), 0);
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  const auto birch = w.Model().ProfilesOfType(QStringLiteral("TarnM Birch"));
  ASSERT_EQ(birch.size(), 1u);
  EXPECT_EQ(birch.front().second, QStringLiteral("Lobby"));
}

// Analog devices: a single one takes the first free port of the chosen system, a range takes
// consecutive free ports and never goes above the system's FXS ports; the port error names the
// chosen branch system.
TEST_F(MDevices, AnalogDevicesTakeFreePortsOfTheirSystem) {
  TfrmMDevices w;
  w.Open();
  const auto savedAnalog = DeviceTypeIsAnalog();
  const auto savedPorts = DeviceAnalogPortCount();
  const auto savedSystems = DeviceVelmSystems();
  DeviceTypeIsAnalog() = [](const QString& type) { return type == QLatin1String("TarnM Birch"); };
  DeviceAnalogPortCount() = [] { return 4; };
  DeviceVelmSystems() = [] {
    return QList<QPair<QString, int>>{{QStringLiteral("VelmHeron Master"), -1}, {QStringLiteral("Annex"), 3}};
  };
  const std::int64_t profile = birchProfile(w);
  ASSERT_NE(profile, 0);
  // Ports 1 and 3 of the system itself are taken; the range fills 2 and 4, then stays at 4.
  const std::vector<std::int64_t> taken = w.Model().CreateDeviceRange(profile, QStringLiteral("fx"), 1, 1);
  ASSERT_EQ(taken.size(), 1u);
  auto device = [&](const QString& id) {
    for (int i = 0; i < w.Model().Devices().Count(); ++i) {
      auto* dev = static_cast<TResidentDevice*>(w.Model().Devices().StatedObjects(i));
      if (dev->UniqueId() == id) return dev;
    }
    return static_cast<TResidentDevice*>(nullptr);
  };
  ASSERT_NE(device(QStringLiteral("fx1")), nullptr);
  EXPECT_EQ(device(QStringLiteral("fx1"))->AssignedPort(), 1);
  device(QStringLiteral("fx1"))->SetAssignedPort(3);
  w.Model().CreateDeviceRange(profile, QStringLiteral("fy"), 1, 2);
  EXPECT_EQ(device(QStringLiteral("fy1"))->AssignedPort(), 1);
  EXPECT_EQ(device(QStringLiteral("fy2"))->AssignedPort(), 2);
  w.Model().CreateDeviceRange(profile, QStringLiteral("fz"), 1, 2);
  EXPECT_EQ(device(QStringLiteral("fz1"))->AssignedPort(), 4);
  EXPECT_EQ(device(QStringLiteral("fz2"))->AssignedPort(), 4);  // never above the FXS ports
  // A template without a profile (an analog port's) still gives its range the system and ports.
  DeviceTypeIsAnalog() = [](const QString& type) { return type == QLatin1String("Analog"); };
  const std::int64_t tmpl = w.Model().AddDevice(0, QStringLiteral("an"), QString());
  ASSERT_NE(device(QStringLiteral("an")), nullptr);
  device(QStringLiteral("an"))->SetProtocol(1);
  ASSERT_EQ(device(QStringLiteral("an"))->DeviceType(), QStringLiteral("Analog"));
  ASSERT_EQ(w.Model().CreateDeviceRangeFromTemplate(tmpl, 1, 2, 3, {}).size(), 2u);
  ASSERT_NE(device(QStringLiteral("an1")), nullptr);
  EXPECT_EQ(device(QStringLiteral("an1"))->VelmWrenId(), 3);
  EXPECT_EQ(device(QStringLiteral("an1"))->AssignedPort(), 1);
  EXPECT_EQ(device(QStringLiteral("an2"))->AssignedPort(), 2);
  DeviceTypeIsAnalog() = [](const QString& type) { return type == QLatin1String("TarnM Birch"); };
  // On the branch system nothing is taken: the single device goes to its port 1.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    EXPECT_EQ(utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch")), 0);
    EXPECT_TRUE(d->findChild<QComboBox*>(QStringLiteral("cbVelmNames"))->isVisibleTo(d));
    EXPECT_EQ(utcCall(*wz, utc_set, "VelmName", QStringLiteral("Annex")), 0);
    EXPECT_EQ(utcCall(*wz, utc_command, "Next"), 0);
    std::unique_ptr<TUTCGenericWrapper> frame = frameWrapperOf(d);
    if (frame) EXPECT_EQ(utcCall(*frame, utc_set, "MAC", QStringLiteral("02-4F-1D-00-00-61")), 0);
    EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), 0);
    return d->result();
  });
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  utcCall(*window, utc_command, "Insert");
  TResidentDevice* single = nullptr;
  for (int i = 0; i < w.Model().Devices().Count(); ++i) {
    auto* dev = static_cast<TResidentDevice*>(w.Model().Devices().StatedObjects(i));
    if (dev->VelmWrenId() == 3) single = dev;
  }
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->AssignedPort(), 1);
  // The system itself now holds five analog devices on four ports: the error names it.
  qtvcl::DialogRunner::ClearScript();
  const qsizetype suppressedBefore = SuppressedMessages().size();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch"));
    utcCall(*wz, utc_command, "Next");
    utcCall(*wz, utc_command, "Cancel");
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  const QString asked = qtvcl::DialogRunner::Asked().join(QStringLiteral(" | ")) + QStringLiteral(" | ") +
                        SuppressedMessages().mid(suppressedBefore).join(QStringLiteral(" | "));
  EXPECT_TRUE(asked.contains(QStringLiteral("VelmHeron Master has 4 FXS ports, 5 of which already assigned to Analog "
                                            "devices. You can not create more analog devices")))
      << asked.toStdString();
  DeviceTypeIsAnalog() = savedAnalog;
  DeviceAnalogPortCount() = savedPorts;
  DeviceVelmSystems() = savedSystems;
}

// The device id a plug-in's frame gives a new device is what the list's index knows: deleting the
// device afterwards works.
TEST_F(MDevices, ADeviceNamedInItsFrameCanBeDeleted) {
  TfrmMDevices w;
  w.Open();
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    utcCall(*wz, utc_set, "DeviceType", QStringLiteral("TarnM Birch"));
    EXPECT_EQ(utcCall(*wz, utc_command, "Next"), 0);
    std::unique_ptr<TUTCGenericWrapper> frame = frameWrapperOf(d);
    if (frame) EXPECT_EQ(utcCall(*frame, utc_set, "MAC", QStringLiteral("02-4F-1D-00-00-71")), 0);
    EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), 0);
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.VisibleRows()[0].UniqueID, QStringLiteral("024F1D000071"));
  EXPECT_NO_THROW(w.Model().DeleteDevices({w.VisibleRows()[0].Id}));
  EXPECT_TRUE(w.Model().Rows().empty());
}

// Devices of a MAC list get their plug-in's verdict at once (the profile prepared once for all).
TEST_F(MDevices, DevicesOfAMacListAreValidatedByTheirPlugin) {
  TfrmMDevices w;
  w.Open();
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    addMacList(*wz, QStringLiteral("02-4F-1D-00-00-81\nAA-BB-CC-00-00-82"));
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  ASSERT_EQ(w.VisibleRows().size(), 2u);
  for (const TMDeviceRow& r : w.VisibleRows()) {
    const auto [type, details] = w.Model().DeviceInternalConflict(r.Id);
    if (r.UniqueID == QLatin1String("AABBCC000082")) {
      EXPECT_EQ(r.Conflict, 0);  // error
      EXPECT_TRUE(details.contains(QLatin1String("Entered MAC address is invalid for this model phone."))) << details.toStdString();
    } else {
      EXPECT_EQ(r.Conflict, 2) << details.toStdString();
    }
  }
  EXPECT_FALSE(w.btnApply->isEnabled());  // an error blocks Apply

  // The other two sweeps: TarnM devices have profiles, so the sweep over devices of types without
  // profiles leaves their verdicts alone; every profile gets its plug-in's verdict again.
  const std::int64_t bad = w.VisibleRows()[0].UniqueID == QLatin1String("AABBCC000082") ? w.VisibleRows()[0].Id
                                                                                         : w.VisibleRows()[1].Id;
  EXPECT_EQ(UpdateSimpleDevicesInternalConflicts(w.Model()), 0);
  EXPECT_NE(w.Model().DeviceInternalConflict(bad).first, int(octNone));
  TDeviceProfileList& profiles = w.Model().Profiles();
  int live = 0;
  for (int i = 0; i < profiles.Count(); ++i) {
    if (profiles.Profiles(i)->InternalObjectState() == iosDeleted) continue;
    ++live;
    profiles.Profiles(i)->InternalConflict.SetConfType(octError);
    profiles.Profiles(i)->InternalConflict.SetDetails(QStringLiteral("stale"));
  }
  ASSERT_GT(live, 0);
  EXPECT_EQ(UpdateProfilesInternalConflicts(w.Model()), live);
  for (int i = 0; i < profiles.Count(); ++i)
    if (profiles.Profiles(i)->InternalObjectState() != iosDeleted)
      EXPECT_NE(profiles.Profiles(i)->InternalConflict.Details(), QStringLiteral("stale")) << i;
}

// A MAC list on a profile that is not applied yet (a new default profile): the plug-in checks the
// devices against that profile without an error box, and the rows are made.
TEST_F(MDevices, AMacListOnAnUnappliedProfileIsValidatedWithoutAnError) {
  TfrmMDevices w;
  openUnstored(w);
  ASSERT_TRUE(w.Model().Changed());
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    addMacList(*wz, QStringLiteral("02-4F-1D-00-00-A1\nAA-BB-CC-00-00-A2"));
    return d->result();
  });
  const qsizetype before = qtvcl::DialogRunner::Asked().size(), errors = SuppressedMessages().size();
  utcCall(*window, utc_command, "Insert");
  for (const QString& asked : qtvcl::DialogRunner::Asked().mid(before))
    EXPECT_FALSE(asked.startsWith(QLatin1String("Error:"))) << asked.toStdString();
  EXPECT_EQ(SuppressedMessages().size(), errors) << SuppressedMessages().join('|').toStdString();
  ASSERT_EQ(w.VisibleRows().size(), 2u);
  for (const TMDeviceRow& r : w.VisibleRows()) {
    const auto [type, details] = w.Model().DeviceInternalConflict(r.Id);
    EXPECT_EQ(r.Conflict, r.UniqueID == QLatin1String("AABBCC0000A2") ? 0 : 2) << details.toStdString();
  }
}

// Cancel in the window's progress box stops a MAC list after the device being made.
TEST_F(MDevices, CancelInTheProgressBoxStopsTheMacList) {
  TfrmMDevices w;
  w.Open();
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  bool waited = false;
  qtvcl::DialogRunner::PushScript([&w, &waited](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    addMacList(*wz, QStringLiteral("02-4F-1D-00-00-91\n02-4F-1D-00-00-92\n02-4F-1D-00-00-93\n02-4F-1D-00-00-94"));
    // Once the batch runs, the actions that change the lists wait, and its progress box is
    // pressed Cancel.
    QTimer::singleShot(0, [&w, &waited] {
      waited = w.MassOperation() && !w.aInsert->isEnabled() && !w.btnApply->isEnabled() && !w.btnClose->isEnabled() &&
               !w.aProfiles->isEnabled();
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<VelmGrid::TdlgProgress*>(top); box && box->isVisible()) box->CancelButton()->click();
    });
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  EXPECT_TRUE(waited);
  EXPECT_FALSE(w.MassOperation());
  EXPECT_TRUE(w.aInsert->isEnabled());
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.CurrentRowIndex(), 0);  // the device made is current
}

// The actions work on the row the administrator clicks last: after a locate from another window,
// after "Set Screen Name to..." and after the wizard selected its new device, a click on another
// row makes "&Delete" and "&Edit" name that row's device.
TEST_F(MDevices, TheActionsFollowTheRowClickedAfterALocateScreenNamesAndInsert) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t birch = birchProfile(w);
  for (const char* id : {"s1", "s2", "s3", "s4"}) w.InsertDevice(birch, QLatin1String(id), QString());
  w.resize(1200, 400);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgDevices;
  const auto click = [&](const char* uniqueId) {
    const std::vector<TMDeviceRow> rows = w.VisibleRows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].UniqueID != QLatin1String(uniqueId)) continue;
      const int dataRow = g->FindDataRow(VelmGrid::TVedavoGridMediator::IntToRowData(int(r), -1));
      const QRect cell = g->CellRect(2, g->DataRowToGridRow(dataRow));
      QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      return;
    }
    ADD_FAILURE() << "no row " << uniqueId;
  };
  // The delete question names the device it would delete; No keeps it.
  const auto deleteAsks = [&] {
    ShownMessageBoxes shown;
    qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
    w.aDelete->trigger();
    return qtvcl::DialogRunner::Asked().isEmpty() ? QString() : qtvcl::DialogRunner::Asked().back();
  };
  const auto question = [](const char* id) {
    return QStringLiteral("Warning: Are you sure you want to delete the device \"%1\"?").arg(QLatin1String(id));
  };

  // Located from another window, then another row clicked.
  const TMDeviceRow s1 = w.VisibleRows()[0];
  ASSERT_EQ(s1.UniqueID, QStringLiteral("s1"));
  const DB_ID id{quint32(std::uint64_t(s1.Id) >> 32), qint32(std::uint32_t(s1.Id))};
  qtvcl::MessageBus::Send(&w, 2315, reinterpret_cast<qintptr>(&id), 0);
  EXPECT_EQ(deleteAsks(), question("s1"));
  click("s3");
  EXPECT_EQ(deleteAsks(), question("s3"));
  // The editor opens on the clicked device.
  click("s2");
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  w.aEdit->trigger();
  EXPECT_EQ(w.VisibleRows()[std::size_t(w.CurrentRowIndex())].UniqueID, QStringLiteral("s2"));
  EXPECT_EQ(w.GridSelectedRows().size(), 1u);

  // Screen names of two rows, then one row clicked.
  click("s1");
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    g->CellRect(2, g->DataRowToGridRow(g->FindDataRow(VelmGrid::TVedavoGridMediator::IntToRowData(1, -1)))).center());
  ASSERT_EQ(w.GridSelectedRows(), (std::vector<int>{0, 1}));
  QAction* deviceIdRule = w.aSetScreenName->menu()->actions().value(0);
  ASSERT_NE(deviceIdRule, nullptr);
  ASSERT_EQ(deviceIdRule->text(), QStringLiteral("Device Id"));
  deviceIdRule->trigger();
  EXPECT_EQ(w.GridSelectedRows(), (std::vector<int>{0, 1}));  // the same devices stay selected
  click("s4");
  EXPECT_EQ(deleteAsks(), question("s4"));

  // A device added through the wizard is selected; then another row is clicked.
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
    EXPECT_EQ(utcCall(*wz, utc_set, "Type", QStringLiteral("TarnM Birch")), 0);
    EXPECT_EQ(utcCall(*wz, utc_command, "Single"), 0);
    EXPECT_EQ(utcCall(*wz, utc_command, "Next"), 0);
    if (std::unique_ptr<TUTCGenericWrapper> frame = frameWrapperOf(d))
      EXPECT_EQ(utcCall(*frame, utc_set, "MAC", QStringLiteral("02-4F-1D-00-00-71")), 0);
    EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), 0);
    return d->result();
  });
  utcCall(*window, utc_command, "Insert");
  ASSERT_EQ(w.VisibleRows().size(), 5u);
  ASSERT_EQ(w.GridSelectedRows().size(), 1u);
  const QString made = w.VisibleRows()[std::size_t(w.GridSelectedRows()[0])].UniqueID;
  EXPECT_EQ(deleteAsks(), QStringLiteral("Warning: Are you sure you want to delete the device \"%1\"?").arg(made));
  click("s2");
  EXPECT_EQ(deleteAsks(), question("s2"));
  EXPECT_EQ(w.VisibleRows().size(), 5u);  // every question was answered No
}

#ifdef DP_ANYSIP_FILE
// Beside DP_TarnM, the generic SIP plug-in for this suite: its devices are reached at their
// assigned contact when their profile does not register.
class MDevicesContact : public MDevices {
 protected:
  static QStringList& before() {
    static QStringList files;
    return files;
  }
  static void SetUpTestSuite() {
    before() = LoadedDevicePluginFiles();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_ANYSIP_FILE), folder.filePath(QStringLiteral("DP_AnySIP.plg")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
  }
  // The suite's plug-ins again, as before it.
  static void TearDownTestSuite() {
    UnloadDevicePlugins();
    QStringList folders;
    for (const QString& f : before())
      if (!folders.contains(QFileInfo(f).absolutePath())) folders << QFileInfo(f).absolutePath();
    for (const QString& f : folders) LoadDevicePlugins(f);
    InitFeatureLists();
  }
  // A generic profile added to the window's copy; its devices use their assigned contact unless
  // they send a SIP register.
  static std::int64_t addProfile(TfrmMDevices& w, const char* name, bool registers) {
    SIPDevice_Profile v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.SendsSIPRegister = registers;
    auto* p = new TDeviceProfile(v);
    p->SetDeviceType(QStringLiteral("Generic"));
    p->SetName(QLatin1String(name));
    p->SetProfileId(w.Model().Profiles().GetUniqFakeId());
    p->SetInternalObjectState(iosNew);
    w.Model().Profiles().Add(p);
    EXPECT_EQ(p->IsContactUsed(), !registers);
    const DB_ID id = p->GetObjectId();
    return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
  }
  // Adds through the wizard: the mode, the range's count, the frame's device id and the contact
  // typed on the "Unregistered" profile, then the profile the devices get.
  static void addThroughTheWizard(TUTCGenericWrapper& window, const char* mode, int count, const char* id,
                                  const char* contact, const char* profile = "Unregistered") {
    qtvcl::DialogRunner::PushScript([=](QDialog* d) {
      std::unique_ptr<TUTCGenericWrapper> wz(WrapperManager()->GetWrapper(d));
      EXPECT_EQ(utcCall(*wz, utc_set, "Type", QStringLiteral("Generic")), 0);
      EXPECT_EQ(utcCall(*wz, utc_set, "Mode", QLatin1String(mode)), 0) << mode;
      if (count > 0) EXPECT_EQ(utcCall(*wz, utc_set, "Count", QString::number(count)), 0);
      EXPECT_EQ(utcCall(*wz, utc_command, "Next"), 0);
      EXPECT_EQ(utcCall(*wz, utc_set, "DeviceID", QLatin1String(id)), 0);
      EXPECT_EQ(utcCall(*wz, utc_set, "Profile", QStringLiteral("Unregistered")), 0);
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edContact"));
      EXPECT_TRUE(edit && edit->isEnabled());
      EXPECT_EQ(utcCall(*wz, utc_set, "Contact", QLatin1String(contact)), 0);
      EXPECT_EQ(utcCall(*wz, utc_set, "Profile", QLatin1String(profile)), 0);
      EXPECT_EQ(utcCall(*wz, utc_command, "Finish"), 0) << utcGet(*wz, "Conflict").toStdString();
      return d->result();
    });
    utcCall(window, utc_command, "Insert");
  }
  // The assigned contacts of the window's devices by unique id.
  static std::map<QString, QString> contacts(TfrmMDevices& w) {
    std::map<QString, QString> out;
    for (const TMDeviceRow& r : w.Model().Rows()) out[r.UniqueID] = r.AssignedContact;
    return out;
  }
};

// Every "?" of the wizard device's contact becomes the running number of each device of a range
// (in decimal, without the id's zero padding, also past an id already taken) when their profile
// uses the contact; a single device, and a range on a profile that registers, keep the "?". The
// stored devices hold the same contacts.
TEST_F(MDevicesContact, AQuestionMarkInTheContactIsTheRangesRunningNumber) {
  TfrmMDevices w;
  w.Open();
  const std::int64_t profile = addProfile(w, "Unregistered", false);
  addProfile(w, "Registered", true);
  ASSERT_TRUE(DP_Available(QStringLiteral("Generic")));
  ASSERT_FALSE(DP_HasMAC(QStringLiteral("Generic")));  // added singly or by ranges
  std::unique_ptr<TUTCGenericWrapper> window(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(window, nullptr);
  w.InsertDevice(profile, QStringLiteral("gen03"), QString());  // taken: the range moves on

  addThroughTheWizard(*window, "single", 0, "gen-desk", "sip:?@10.1.1.?");
  std::map<QString, QString> now = contacts(w);
  ASSERT_EQ(now.count(QStringLiteral("gen-desk")), 1u);
  EXPECT_EQ(now[QStringLiteral("gen-desk")], QStringLiteral("sip:?@10.1.1.?"));

  addThroughTheWizard(*window, "range", 11, "gen", "sip:?-?@10.1.1.1");
  now = contacts(w);
  EXPECT_EQ(now.count(QStringLiteral("gen")), 0u);  // the wizard's device was the template only
  EXPECT_EQ(now[QStringLiteral("gen03")], QString());
  QStringList made;
  for (const auto& entry : now) {
    const QString& id = entry.first;
    if (id.startsWith(QLatin1String("gen")) && id != QLatin1String("gen03") && id != QLatin1String("gen-desk")) made << id;
  }
  ASSERT_EQ(made.size(), 11);
  EXPECT_EQ(made.join(QLatin1Char(' ')),
            QStringLiteral("gen01 gen02 gen04 gen05 gen06 gen07 gen08 gen09 gen10 gen11 gen12"));
  for (const QString& id : made) {
    const QString n = QString::number(id.mid(3).toInt());
    EXPECT_EQ(now[id], QStringLiteral("sip:%1-%1@10.1.1.1").arg(n)) << id.toStdString();
  }
  // A device that registers is not reached at its contact: the text stays as typed.
  addThroughTheWizard(*window, "range", 2, "reg", "sip:?@10.1.1.2", "Registered");
  now = contacts(w);
  EXPECT_EQ(now[QStringLiteral("reg1")], QStringLiteral("sip:?@10.1.1.2"));
  EXPECT_EQ(now[QStringLiteral("reg2")], QStringLiteral("sip:?@10.1.1.2"));

  ASSERT_TRUE(w.ApplyChanges(false));
  TResidentDeviceList stored;
  stored.Velm_GetResidentDeviceList();
  std::map<QString, QString> kept;
  for (int i = 0; i < stored.Count(); ++i) kept[stored.Devices(i)->UniqueId()] = stored.Devices(i)->AssignedContact();
  EXPECT_EQ(kept[QStringLiteral("gen-desk")], QStringLiteral("sip:?@10.1.1.?"));
  EXPECT_EQ(kept[QStringLiteral("gen01")], QStringLiteral("sip:1-1@10.1.1.1"));
  EXPECT_EQ(kept[QStringLiteral("gen12")], QStringLiteral("sip:12-12@10.1.1.1"));
  EXPECT_EQ(kept[QStringLiteral("reg2")], QStringLiteral("sip:?@10.1.1.2"));
}
#endif
