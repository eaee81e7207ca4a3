// The firmware update wizard against velmsim (127.0.0.245, a group member on 127.0.0.246) with
// component packages built by rpmbuild: the warning text, the download bars, the workstation's
// lock, an update of one system and of a group of two to the end, a rollback, and pictures.
#include <gtest/gtest.h>

#include "grid/ErrorList.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QSpinBox>
#include <QListWidget>
#include <QTimer>
#include <QMessageBox>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QHeaderView>
#include <QTableWidget>
#include "GridInput.h"
#include "common/DrawTools.h"
#include "grid/VedavoGrid.h"
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include "ScreenPicture.h"
#include "grid/VelmSpin.h"
#include "UpdateSoftware.h"
#include "UpdateLibInterface.h"
#include "AdminThreads.h"
#include "core/AdminMain.h"
#include "qtvcl/DialogRunner.h"
#include "uilib/UTC_Mode.h"
#include "forms/monitors/MaintenanceTools.h"
#include "common/VelmIni.h"
#include "core/DllMessageReceiver.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/TextRules.h"
#include "core/MessageDlg.h"
#include "core/VelmGroupsAll.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_Queries.h"
#include "utc/UTCWrapper.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Updater.h"
#include "sim/Velmsim.h"
#include "uilib/control/ControlExports.h"
#include "uilib/system/SystemExports.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "SystemRestartWatch.h"
#include "IPC_CompactFlash.h"
#include "IPC_SC_Applications.h"
#include "IPC_Update.h"
#include "IPC_UI_Update.h"
#include "sim/Sim_Model.h"
#include "core/MainForm.h"
#include "IPC_CompactFlash_Interfaces.h"
#include "IPC_VelmGroups_Interfaces.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/WinVelmNConnection.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

void InstallLibrarySystemControllerCalls();

namespace {

#ifndef VELM_TEST_UPDATEUI_DIR
#define VELM_TEST_UPDATEUI_DIR ""
#define VELM_TEST_UPDATEUI_NOCONNECT_DIR ""
#endif

// Whether the update user interface is loaded in this process (found by its library name).
bool UpdateUILoadedHere() {
  void* h = ::dlopen("VelmUpdateUI.uui", RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

// ---- the update user-interface library's files ----

TEST(UpdateUILibrary, FreeWithoutALibraryDeletesLeftoversAndLoadKeepsTheFolder) {
  TUpdateLibWrapper& lib = TUpdateLibWrapper::Instance();
  ASSERT_FALSE(lib.IsLoaded());
  EXPECT_EQ(TUpdateLibWrapper::GetUpdateUIRootDir(), QDir::tempPath() + QLatin1Char('/'));
  EXPECT_EQ(TUpdateLibWrapper::UpdateUIFullName(), QDir::tempPath() + QStringLiteral("/VelmUpdateUI.uui"));
  EXPECT_EQ(TUpdateLibWrapper::UpdateUIDLLFullName(), QDir::tempPath() + QStringLiteral("/VelmUIUpd.dll"));
  EXPECT_EQ(TUpdateLibWrapper::UpdateUIHlpFileName(), QStringLiteral("ui/help/VelmUpdate.hlp"));
  EXPECT_EQ(TUpdateLibWrapper::UpdateUICntFullName(), QDir::tempPath() + QStringLiteral("/VelmUpdate.cnt"));
  const QStringList files{TUpdateLibWrapper::UpdateUIFullName(), TUpdateLibWrapper::UpdateUIDLLFullName(),
                          TUpdateLibWrapper::UpdateUIHlpFullName(), TUpdateLibWrapper::UpdateUICntFullName()};
  const auto leave = [&] {
    for (const QString& f : files) {
      QFile out(f);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << f.toStdString();
      out.write("left over");
    }
  };
  leave();
  EXPECT_FALSE(lib.FreeUpdateUI());
  for (const QString& f : files) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
  // Files that are no library signed by the build: refused, removed, the current folder kept.
  leave();
  QTemporaryDir here;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(here.path()));
  EXPECT_FALSE(lib.LoadUpdateUI());
  EXPECT_EQ(QDir::currentPath(), QDir(here.path()).absolutePath());
  QDir::setCurrent(before);
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_FALSE(QFileInfo::exists(TUpdateLibWrapper::UpdateUIFullName()));
  EXPECT_FALSE(lib.ConnectToUpdateAgent(QStringLiteral("127.0.0.1")));  // nothing loaded: false
  EXPECT_FALSE(lib.ShowWizard());
}

using namespace UpdateInstall;

constexpr const char* kUpdPassword = "UpdateSoft-Test-Pw1";

// ---- the warning text ----

struct Run {
  QString text;
  bool bold = false, italic = false, underline = false;
  QColor color = QColor();
};

// The text of the edit cut into runs of one format.
std::vector<Run> Runs(QTextEdit& e) {
  std::vector<Run> out;
  for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
    if (b != e.document()->begin()) out.push_back(Run{QStringLiteral("\n")});
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat c = f.charFormat();
      out.push_back(Run{f.text(), c.fontWeight() >= QFont::Bold, c.fontItalic(), c.fontUnderline(),
                        c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color() : QColor()});
    }
  }
  return out;
}

TEST(WarningText, TagsChangeTheAttributesOfTheText) {
  QTextEdit e;
  FormatTextToReachEdit(QStringLiteral("<b>Note</b>: <color#0000FF>red<p>text"), &e);
  EXPECT_EQ(e.toPlainText(), QStringLiteral("Note: red\ntext"));
  const auto r = Runs(e);
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[0].text, QStringLiteral("Note"));
  EXPECT_TRUE(r[0].bold);
  EXPECT_EQ(r[1].text, QStringLiteral(": "));
  EXPECT_FALSE(r[1].bold);
  EXPECT_EQ(r[2].text, QStringLiteral("red"));
  EXPECT_EQ(r[2].color, QColor(255, 0, 0));  // 0000FF read blue-green-red
  EXPECT_EQ(r.back().text, QStringLiteral("text"));
  EXPECT_EQ(r.back().color, QColor(255, 0, 0));
}

TEST(WarningText, SavedAttributesAndOddTags) {
  struct Case {
    const char* text;
    const char* plain;
    const char* lastRun;
    bool lastItalic, lastBold;
  } cases[] = {
      // <p> saves nothing: the closing tag after it undoes <i>.
      {"<i>x<p>y</p>z", "x\nyz", "z", false, false},
      {"<b><i>a</i>b</b>c", "abc", "c", false, false},
      {"</b>plain", "plain", "plain", false, false},  // nothing saved: nothing undone
      {"<B>x<zz>y", "xy", "xy", false, true},          // unknown tags are dropped
  };
  for (const Case& c : cases) {
    QTextEdit e;
    FormatTextToReachEdit(QLatin1String(c.text), &e);
    EXPECT_EQ(e.toPlainText(), QLatin1String(c.plain)) << c.text;
    const auto r = Runs(e);
    ASSERT_FALSE(r.empty()) << c.text;
    EXPECT_EQ(r.back().text, QLatin1String(c.lastRun)) << c.text;
    EXPECT_EQ(r.back().italic, c.lastItalic) << c.text;
    EXPECT_EQ(r.back().bold, c.lastBold) << c.text;
  }
  QTextEdit e;
  try {
    FormatTextToReachEdit(QStringLiteral("a<b"), &e);
    ADD_FAILURE() << "no error";
  } catch (const EVelmUpdateError& x) {
    EXPECT_EQ(x.Message(), QStringLiteral("Closing bracket \">\" expected"));
  }
  QTextEdit bad;
  FormatTextToReachEdit(QStringLiteral("<color#zz>x"), &bad);
  EXPECT_EQ(Runs(bad).back().color, QColor(255, 0, 0));  // not a number: 255
  // Attributes left open end with their message: the next one starts plain.
  QTextEdit two;
  FormatTextToReachEdit(QStringLiteral("<b>open"), &two);
  FormatTextToReachEdit(QStringLiteral("next"), &two);
  EXPECT_EQ(two.toPlainText(), QStringLiteral("opennext"));
  EXPECT_EQ(Runs(two).back().text, QStringLiteral("next"));
  EXPECT_FALSE(Runs(two).back().bold);
}

// ---- the download bars ----

TEST(DownloadBars, FilledPartAndLabel) {
  struct Case {
    const char* name;
    TDownloadItem item;
    int position;
    int left, width;
    const char* label;
  } cases[] = {
      {"half of a large file", {1, 100000, 50000, false, false, {}}, 0, 0, 80, "50 %"},
      {"small file drawn full", {1, 4000, 1000, false, false, {}}, 0, 0, 160, "25 %"},
      {"no size: a moving block", {1, 0, 2048, false, false, {}}, 4, 40, 30, "2.00 KB"},
      {"no size near the end", {1, 0, 10, false, false, {}}, 15, 150, 10, "10.00 bytes"},
      {"no size, megabytes", {1, 0, 3 * 1024 * 1024 / 2, false, false, {}}, 0, 0, 30, "1.50 MB"},
      {"failed", {1, 0, 0, false, true, QStringLiteral("No such file")}, 0, 0, 160, "No such file"},
      {"failed without text", {1, 100000, 10, false, true, {}}, 0, 0, 0, "failed"},
      {"finished", {1, 100000, 100000, true, false, {}}, 0, 0, 160, "finished"},
  };
  for (const Case& c : cases) {
    const TDownloadBar b = DownloadBar(c.item, 160, c.position);
    EXPECT_EQ(b.FilledLeft, c.left) << c.name;
    EXPECT_EQ(b.FilledWidth, c.width) << c.name;
    EXPECT_EQ(b.Label, QLatin1String(c.label)) << c.name;
  }
}

// ---- the wizard on velmsim ----

// One request to the wizard's UI-test wrapper.
struct UpdRemote {
  explicit UpdRemote(QWidget* window) : wrapper(WrapperManager()->GetWrapper(window)) {}
  ~UpdRemote() { delete wrapper; }
  UpdRemote(const UpdRemote&) = delete;
  UpdRemote& operator=(const UpdRemote&) = delete;
  TUTCRequest Make(int kind, const char* name, const QString& p2 = {}) {
    TUTCRequest r;
    r.command = kind;
    r.name = name;
    r.p2 = p2.toUtf8();
    return r;
  }
  int Command(const char* name) {
    TUTCRequest r = Make(utc_command, name);
    wrapper->SetParams(&r);
    return wrapper->UTCCommand();
  }
  bool Set(const char* name, const QString& value) {
    TUTCRequest r = Make(utc_set, name, value);
    wrapper->SetParams(&r);
    return wrapper->UTCSet();
  }
  QString Get(const char* name) {
    TUTCRequest r = Make(utc_get, name);
    wrapper->SetParams(&r);
    return wrapper->UTCGet();
  }
  TUTCGenericWrapper* wrapper;
};

// The FTP server of a test: Python's pyftpdlib on 127.0.0.245, one user.
class FtpServer {
 public:
  FtpServer(const QString& root, quint16 port) : port_(port) {
    proc_.setProgram(QStringLiteral("/usr/bin/python3"));
    proc_.setArguments({QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.245"),
                        QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), root, QStringLiteral("-u"),
                        QStringLiteral("upd"), QStringLiteral("-P"), QStringLiteral("ftp-secret")});
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start();
  }
  ~FtpServer() {
    proc_.kill();
    proc_.waitForFinished(5000);
  }
  bool Up() {
    if (!proc_.waitForStarted(5000)) return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
      QTcpSocket s;
      s.connectToHost(QStringLiteral("127.0.0.245"), port_);
      if (s.waitForConnected(200)) return true;
      QThread::msleep(50);
    }
    return false;
  }

 private:
  QProcess proc_;
  quint16 port_;
};


class UpdateWizard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    built = new QTemporaryDir;
    const QString d = built->path();
    for (const char* comp : {"apps", "fs", "kernel"}) {
      QFile f(d + QStringLiteral("/%1.spec").arg(QLatin1String(comp)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QStringLiteral("Name: velm-%1\nVersion: 99.1\nRelease: 1\nSummary: Component\nLicense: Proprietary\n"
                             "BuildArch: noarch\n%description\nComponent.\n%files\n")
                  .arg(QLatin1String(comp))
                  .toUtf8());
      f.close();
      const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + d.toStdString() + "/rpm' --define '_dbpath " +
                              d.toStdString() + "/rpm' --define '_build_id_links none' " + f.fileName().toStdString() +
                              " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
  }
  static void TearDownTestSuite() { delete built; }

  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(245u);
    o.admin_password = kUpdPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.245"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
    ResetGroupRoleCache();
    // Locations stored by earlier tests are forgotten.
    TFTPUpdateInfo().Save(QStringLiteral("UpdateVELM_HERON"));
    SafeWriteStringSetting(QStringLiteral("UpdateVELM_HERON"), QStringLiteral("Path"), QString());
    messages = int(SuppressedMessages().size());
    for (const char* comp : {"apps", "fs", "kernel"})
      QFile::copy(built->filePath(QStringLiteral("rpm/RPMS/noarch/velm-%1-99.1-1.noarch.rpm").arg(QLatin1String(comp))),
                  dir.filePath(QStringLiteral("%1.rpm").arg(QLatin1String(comp))));
    // The program's start-up: the receiver confirms an immediate reboot to the update agent.
    InstallMainFormModels();
    // The update user interface's wizard, when it shows, is answered by `uiAnswer` (by default
    // "&Cancel"); what the program showed then is kept in `seen`.
    uiAnswer = [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton); };
    QObject::connect(&uiWatch, &QTimer::timeout, [this] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(top);
        if (!d || d->objectName() != QStringLiteral("VelmUpdateUIWizard") || !d->isVisible() || answered.contains(d)) continue;
        answered.append(d);
        ++seen.runs;
        seen.wizardVisible = w && w->isVisible();
        seen.caption = w ? w->lblDone->text() : QString();
        seen.stepDone = w && !w->imgChckDownloadUpdateUI->text().isEmpty();
        seen.uploaded = Uploaded();
        seen.loaded = TUpdateLibWrapper::Instance().IsLoaded() && UpdateUILoadedHere();
        seen.folder = QDir::currentPath();
        seen.filesThere = QFileInfo::exists(TUpdateLibWrapper::UpdateUIFullName()) &&
                          QFileInfo::exists(TUpdateLibWrapper::UpdateUIDLLFullName());
        if (w) seen.picture = w->grab().toImage();
        uiWatch.stop();
        uiAnswer(d);
        uiWatch.start();
        return;
      }
    });
    uiWatch.start(5);
  }
  void TearDown() override {
    uiWatch.stop();
    w.reset();
    // What the closed wizard and the update interface posted (a package revert, the end of the
    // upgrade) is done against this test's system, never the next one's.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(WaitFor([] { return RevertRpmThreadsRunning() == 0; }));
    QCoreApplication::sendPostedEvents();
    TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
    disconnect_from_velm();
    member.reset();
    system.reset();
  }
  Sim_System_Store& Store() { return system->sim->system_store(); }
  // This system becomes the master of a group whose member is a second system on 127.0.0.246.
  void FormGroup() {
    disconnect_from_velm();
    Velmsim_Options o;
    o.address = loopback(246u);
    o.admin_password = kUpdPassword;
    o.system_type = 1;
    member = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.246"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
    {
      auto g = TVelmGroupsAll::Create();
      g->MakeNewSlave(QStringLiteral("HQ"), QStringLiteral("Grp-Pw"), QStringLiteral("Branch"), QStringLiteral("127.0.0.245"));
      g->Save();
    }
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.245"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
    {
      auto g = TVelmGroupsAll::Create();
      g->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("Grp-Pw"), QStringLiteral("Head office"));
      g->Group->AddMember(2, 2, QStringLiteral("127.0.0.246"), QStringLiteral("Branch"));
      g->Save();
    }
    Store().set_number("group_member_type_2", 1);
    ASSERT_TRUE(WaitFor([] { return GlobalVelmGroup().Group->Members()->Count() == 2; }));
    ResetGroupRoleCache();
    messages = int(SuppressedMessages().size());
  }
  // The package of version 99.1 whose components are the built packages; `extra` adds sections.
  QString Pack(const QByteArray& extra = {}) {
    QFile f(dir.filePath(QStringLiteral("velm.pack")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nPackageVersion=99.1\nFormatVersion=1\nLangDistribVersion=0\n"
            "[Applications]\nFile=apps.rpm\nVersion=99.1-1\nInternalVersion=99.1.100\n"
            "[FileSystem]\nFile=fs.rpm\nVersion=99.1-1\n[Kernel]\nFile=kernel.rpm\nVersion=99.1-1\n" +
            extra);
    return f.fileName();
  }
  void Open(TUpdateWizardMode mode) {
    w = TUpdateSoft::CreateWizard(nullptr, mode);
    w->PollInterval = 10;
  }
  // The update wizard, shown, takes its first pack from the test's FTP server at `path` and goes
  // on from the location page.
  void DownloadFromFtp(const char* path) {
    Open(uwmUpdate);
    w->show();
    TPackHolder* h = w->Packs().Items(0);
    h->FTPUpdate.Host = QStringLiteral("127.0.0.245");
    h->FTPUpdate.Port = 2121;
    h->FTPUpdate.Login = QStringLiteral("upd");
    h->FTPUpdate.Password = QStringLiteral("ftp-secret");
    h->FTPUpdate.SetPath(QLatin1String(path));
    w->rbFTP->setChecked(true);
    w->bNext->click();
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  // A confirmed update restarts the system: the restart is waited for and the test logs in again.
  void LoginAfterRestart() {
    ASSERT_TRUE(WaitFor([&] { return system->sim->reboots() >= 1 && system->sim->running(); }))
        << "reboots " << system->sim->reboots() << ", running " << system->sim->running() << ", confirmations "
        << system->sim->updater().ui_ready_count() << ", update state " << Store().number("fwu_state", 0) << "/"
        << Store().number("fwu_running", 0) << "; " << NewMessages().join(QLatin1Char('|')).toStdString();
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.245"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
  }
  // The system's run read until it is idle: its last result.
  int RunToIdle() {
    int result = -1;
    WaitFor([&] {
      IPC_SC::t_rt_sys_status s;
      std::memset(static_cast<void*>(&s), 0, sizeof s);
      SCAPPM_GetSystemStatus(&s);
      const bool idle = s.rt.state == IPC_SC::RTS_IDLE;
      if (idle) result = int(s.rt.last_result);
      IPC_SC::t_rt_sys_status_Free(&s);
      return idle;
    });
    return result;
  }
  QString Version(int type) {
    auto p = Store().package(type);
    return p ? QString::fromStdString(p->version) : QString();
  }
  QStringList Uploaded() const {
    return QDir(QString::fromStdString(system->sim->system_store().package_dir())).entryList({QStringLiteral("*.rpm")}, QDir::Files);
  }
  QStringList NewMessages() const { return SuppressedMessages().mid(messages); }
  QString Page() const { return w->Notebook->currentWidget()->objectName(); }
  // Where the upload page stands: the running step (*) and the done ones (+), the progress text,
  // the system's update state and what it received.
  std::string UploadState() {
    std::string out = "page " + Page().toStdString() + ", steps";
    for (auto [label, image] : {std::pair{w->lblUploadUpgrade, w->imgChckUploadUpgrade}, std::pair{w->lblDistribRPMs, w->imgChckDistribRPMs},
                                std::pair{w->lblExtractRPM, w->imgChckExtractRPM}, std::pair{w->lblDownloadUpdateUI, w->imgChckDownloadUpdateUI}})
      out += " " + label->objectName().toStdString() + (label->font().bold() ? "*" : "") + (image->text().isEmpty() ? "" : "+");
    out += ", progress \"" + w->lblDone->text().toStdString() + "\", uploads " + std::to_string(w->Packs().UploadCounter()) +
           ", system state " + std::to_string(Store().number("fwu_state", -1)) + "/" + std::to_string(Store().number("fwu_running", -1)) +
           " after " + std::to_string(Store().number("fwu_steps", -1)) + " reads, received " + Uploaded().join(QLatin1Char(',')).toStdString() +
           ", interface runs " + std::to_string(seen.runs) + ", wizard " + (w->isVisible() ? "shown" : "hidden") + ", messages " +
           NewMessages().join(QLatin1Char('|')).toStdString();
    return out;
  }
  // The update has run its user interface (or failed to) and the wizard has closed.
  bool ThroughUpdateUI(int ms = 60000) {
    return WaitFor([&] { return (seen.runs > 0 || !NewMessages().filter(QStringLiteral("Update UI")).isEmpty()) && !w->isVisible(); }, ms);
  }
  void ClickInUpdateUI(const char* button) {
    uiAnswer = [button](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton); };
  }
  struct Seen {
    int runs = 0;
    bool wizardVisible = true, stepDone = false, loaded = false, filesThere = false;
    QString caption, folder;
    QStringList uploaded;
    QImage picture;
  } seen;
  std::function<void(QDialog*)> uiAnswer;
  QTimer uiWatch;
  QList<QPointer<QDialog>> answered;

  static inline QTemporaryDir* built = nullptr;
  QTemporaryDir dir;
  std::unique_ptr<Sim_Fixture> system;
  std::unique_ptr<Sim_Fixture> member;
  std::unique_ptr<TUpdateSoft> w;
  int messages = 0;
};

TEST_F(UpdateWizard, OneSystemIsUpdatedToTheEnd) {
  Open(uwmUpdate);
  ASSERT_TRUE(w->CanProcess());
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velm Update"));
  EXPECT_EQ(Page(), QStringLiteral("wpUpgradeLocation"));
  EXPECT_FALSE(w->bNext->isEnabled());
  // "Browse ...": the package open dialog, first without a file part ("*.pack" proposed in the
  // folder), then over the chosen package.
  const QString pack = Pack();
  w->edLocalRPMName->setText(QFileInfo(pack).path() + QLatin1Char('/'));
  QStringList proposed;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd || fd->objectName() != QStringLiteral("odPack")) return int(QDialog::Rejected);
    EXPECT_EQ(fd->windowTitle(), QStringLiteral("Open Velm Update Package"));
    EXPECT_EQ(fd->nameFilters(), QStringList{QStringLiteral("Velm Distribution Package (*.pack)")});
    EXPECT_EQ(fd->defaultSuffix(), QStringLiteral("pack"));
    EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(QDir(fd->directory()).absolutePath(), QDir(QFileInfo(pack).path()).absolutePath());
    proposed << fd->selectedFiles();
    fd->selectFile(pack);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(w->btnULBrowse, Qt::LeftButton);
  ASSERT_EQ(proposed.size(), 1);
  EXPECT_TRUE(proposed[0].endsWith(QLatin1String("*.pack"))) << proposed[0].toStdString();
  EXPECT_EQ(w->edLocalRPMName->text(), QDir::toNativeSeparators(pack));
  EXPECT_TRUE(w->bNext->isEnabled());
  EXPECT_EQ(w->lblDownloadUpdateUI->text(), QStringLiteral("Downloading user interface for software update"));
  // The update's last stage is the user interface the system serves: "&Install" in its wizard.
  ClickInUpdateUI("btnInstall");
  bool nothingInstalledBefore = false;
  uiAnswer = [&, install = uiAnswer](QDialog* d) {
    nothingInstalledBefore = Version(0).isEmpty() && system->sim->reboots() == 0u;
    EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("btnInstall"))->text(), QStringLiteral("&Install"));
    install(d);
  };
  const QString folder = QDir::currentPath();
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad")) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w->lblDistribRPMs->isVisible());  // no other system chosen
  ASSERT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString() << " " << NewMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(seen.runs, 1) << NewMessages().join(QLatin1Char('|')).toStdString();
  // While the library's wizard ran: the update wizard hidden, the step done, the library loaded
  // from the temporary folder, the program's current folder kept.
  EXPECT_FALSE(seen.wizardVisible);
  EXPECT_EQ(seen.caption, QStringLiteral("Upload has completed successfully."));
  EXPECT_TRUE(seen.stepDone);
  EXPECT_TRUE(seen.loaded);
  EXPECT_TRUE(seen.filesThere);
  EXPECT_EQ(seen.folder, folder);
  EXPECT_TRUE(nothingInstalledBefore);
  EXPECT_EQ(seen.uploaded, (QStringList{QStringLiteral("apps.rpm"), QStringLiteral("fs.rpm"), QStringLiteral("kernel.rpm")}));
  EXPECT_EQ(w->Packs().UploadCounter(), 3);
  EXPECT_TRUE(w->bNeedsReconnect);
  EXPECT_TRUE(w->bSuccessFinish);
  EXPECT_TRUE(NewMessages().filter(QStringLiteral("terminate")).isEmpty());
  // The system installs and restarts on the library's word.
  LoginAfterRestart();
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESC_FWU_SUCCESS));
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Version(t), QStringLiteral("99.1-1")) << t;
  EXPECT_EQ(system->sim->updater().ui_ready_count(), 1u);
  // The library stays loaded until the next update wizard is created.
  EXPECT_TRUE(TUpdateLibWrapper::Instance().IsLoaded());
  w.reset();
  Open(uwmUpdate);
  EXPECT_FALSE(TUpdateLibWrapper::Instance().IsLoaded());
  EXPECT_FALSE(UpdateUILoadedHere());
  EXPECT_FALSE(QFileInfo::exists(TUpdateLibWrapper::UpdateUIFullName()));
  EXPECT_FALSE(QFileInfo::exists(TUpdateLibWrapper::UpdateUIDLLFullName()));
}

// A library whose files do not match the signature served beside them is never loaded: the
// update ends with "Can not load Update UI", the files are removed, and the unpacked update is
// reverted when the wizard closes.
TEST_F(UpdateWizard, ATamperedUpdateUIIsRefused) {
  QTemporaryDir served;
  for (const char* f : {"VelmUpdateUI.uui", "VelmUIUpd.dll", "VelmUpdateUI.sig"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELM_TEST_UPDATEUI_DIR "/") + QLatin1String(f), served.filePath(QLatin1String(f))));
  {
    QFile lib(served.filePath(QStringLiteral("VelmUpdateUI.uui")));
    ASSERT_TRUE(lib.open(QIODevice::ReadWrite));
    lib.seek(lib.size() / 2);
    char c = 0;
    lib.getChar(&c);
    lib.seek(lib.size() / 2);
    lib.putChar(char(c ^ 0x5a));
  }
  Store().set_text("update_ui_dir", served.path().toStdString());
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  const QString folder = QDir::currentPath();
  w->bNext->click();
  ASSERT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString() << " " << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(NewMessages().filter(QStringLiteral("Update UI")), QStringList{QStringLiteral("Can not load Update UI")});
  EXPECT_EQ(seen.runs, 0);
  EXPECT_FALSE(TUpdateLibWrapper::Instance().IsLoaded());
  EXPECT_FALSE(UpdateUILoadedHere());
  EXPECT_FALSE(QFileInfo::exists(TUpdateLibWrapper::UpdateUIFullName()));
  EXPECT_EQ(QDir::currentPath(), folder);
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESL_FWU_FAILED));
  EXPECT_EQ(system->sim->updater().ui_ready_count(), 0u);
  EXPECT_EQ(system->sim->reboots(), 0u);
}

// A signed library without "ConnectToUpdateAgent" is loaded, cannot connect and is unloaded
// again before the error is shown.
TEST_F(UpdateWizard, AnUpdateUIThatCannotConnectIsUnloaded) {
  Store().set_text("update_ui_dir", VELM_TEST_UPDATEUI_NOCONNECT_DIR);
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  w->bNext->click();
  ASSERT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString() << " " << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(NewMessages().filter(QStringLiteral("Update UI")), QStringList{QStringLiteral("Update UI can not Connect to UpdateAgent")});
  EXPECT_EQ(seen.runs, 0);
  EXPECT_FALSE(TUpdateLibWrapper::Instance().IsLoaded());
  EXPECT_FALSE(UpdateUILoadedHere());
  EXPECT_FALSE(QFileInfo::exists(TUpdateLibWrapper::UpdateUIFullName()));
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESL_FWU_FAILED));
  EXPECT_EQ(system->sim->updater().ui_ready_count(), 0u);
}

// Sessions of another program (this test program's own copy of the transport), each holding one
// call on the system's file-manager channels while the system keeps it waiting: both of the
// channel server's workers are then busy.
struct Busy_File_Manager {
  std::unique_ptr<VelmN_Server> server;
  std::vector<std::unique_ptr<WinVelmN_ConnectionManager>> sessions;
  std::vector<std::thread> callers;
  Busy_File_Manager(std::uint32_t address, int count) {
    server = std::make_unique<VelmN_Server>("adminui:busy", 100, nullptr, nullptr, 60000, 250000);
    for (int i = 0; i < count; ++i) {
      auto m = std::make_unique<WinVelmN_ConnectionManager>(VelmN_Peer_Address{address, 0}, false);
      m->make_connection(nullptr);
      XRPC_Client_Connection* c = m->get_connection(AT_FILE_MANAGER);
      callers.emplace_back([c] {
        try {
          IPC_UI_Update::UI_Update_client_stub stub(c);
          IPC_UI_Update::t_client_version v{};
          char version[] = "9.9.9";
          v.version = version;
          stub.CheckClientVersion(&v);
        } catch (...) {
        }
      });
      sessions.push_back(std::move(m));
    }
  }
  ~Busy_File_Manager() {
    for (std::thread& t : callers) t.join();
    sessions.clear();
    server.reset();
  }
};

// "&Install" in the update's user interface confirms and the program drops the connection at
// once, while the system's workers of the file-manager channels are all busy: the confirmation and
// the end of its channel reach the system together, and the confirmation is still carried out.
TEST_F(UpdateWizard, TheConfirmationReachesASystemWhoseChannelWorkersAreBusy) {
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  bool restarted = false;
  std::uint32_t confirmed_before_release = 99;
  uiAnswer = [&](QDialog* d) {
    ASSERT_TRUE(TAdminDLLMessageReciever::Instance().Started());
    system->sim->model().add_fault({IPC_UI_Update::UI_Update::call_CheckClientVersion, SF_SILENCE, 0});
    Busy_File_Manager busy(system->sim->address(), 2);
    struct Release {
      Velmsim& sim;
      ~Release() { sim.model().clear_faults(); }  // before the held callers are joined
    } release_at_end{*system->sim};
    ASSERT_TRUE(WaitFor([&] { return system->sim->model().held() == 2; }));
    SystemRestartWatch restart(*system->sim);
    // Once the end of the upgrade has reached the receiver, which drops the connection and
    // shows the loss window (a loop of its own), the workers go on.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
      if (TAdminDLLMessageReciever::Instance().IgnorantMode()) return;
      confirmed_before_release = system->sim->updater().ui_ready_count();
      system->sim->model().clear_faults();
      release.stop();
    });
    release.start(5);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnInstall")), Qt::LeftButton);
    restarted = restart.back();
  };
  w->bNext->click();
  ASSERT_TRUE(ThroughUpdateUI()) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(restarted) << "confirmations " << system->sim->updater().ui_ready_count() << ", update state "
                         << Store().number("fwu_state", 0);
  EXPECT_EQ(confirmed_before_release, 0u);  // it waited for a worker
  EXPECT_EQ(system->sim->updater().ui_ready_count(), 1u);
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESC_FWU_SUCCESS));
}

// The connection drops while the user interface is being fetched and the wizard is closed: the
// fetch is ended with the wizard's other transfers before the window goes, and nothing follows it
// (no second file, no library run).
TEST_F(UpdateWizard, ClosingDuringTheUserInterfaceDownloadEndsIt) {
  constexpr std::uint32_t kRecvFile = 0x0307000c;
  system->sim->model().add_fault({kRecvFile, SF_SLOW, 4000});
  QFile::remove(TUpdateLibWrapper::UpdateUIFullName());
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad")) << NewMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(WaitFor([&] { return system->sim->model().calls(kRecvFile) >= 1 || w->bFinished; }, 60000))
      << w->lblDone->text().toStdString();
  ASSERT_EQ(w->lblDone->text(), QStringLiteral("Update UI download progress"));
  NotifyAllForms(VELM_ADMIN_LOGOUT, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return w->bLostConnection; }));
  w->close();
  EXPECT_FALSE(w->isVisible());
  // The fetch had ended when the window closed.
  EXPECT_TRUE(QFileInfo::exists(TUpdateLibWrapper::UpdateUIFullName()));
  system->sim->model().clear_faults();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(system->sim->model().calls(kRecvFile), 1u);
  EXPECT_EQ(seen.runs, 0);
  EXPECT_TRUE(w->imgChckDownloadUpdateUI->text().isEmpty());
  EXPECT_FALSE(TUpdateLibWrapper::Instance().IsLoaded());
}

// The update's user interface closed with "&Cancel": the unpacked update is never confirmed, the
// library asks the program to revert the package; nothing is installed and the system is idle.
TEST_F(UpdateWizard, ClosedBeforeTheConfirmationRevertsThePackage) {
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  ClickInUpdateUI("btnCancel");
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad")) << NewMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString();
  ASSERT_EQ(seen.runs, 1);
  ASSERT_EQ(seen.uploaded.size(), 3);
  EXPECT_TRUE(NewMessages().isEmpty()) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESL_FWU_FAILED));
  EXPECT_TRUE(WaitFor([&] { return Uploaded().isEmpty(); })) << Uploaded().join(QLatin1Char(',')).toStdString();
  for (int t = 0; t < 3; ++t) EXPECT_TRUE(Version(t).isEmpty()) << t;
  EXPECT_EQ(system->sim->updater().ui_ready_count(), 0u);
  EXPECT_EQ(system->sim->reboots(), 0u);
}

TEST_F(UpdateWizard, NothingNeededAndUpdateInProgress) {
  for (int t = 0; t < 3; ++t) Store().install_package(t, "velm", "99.1-1");
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("System already has a current firmware version"));
  EXPECT_TRUE(w->bSuccessFinish);
  EXPECT_TRUE(Uploaded().isEmpty());
  w->close();  // no question
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(NewMessages().filter(QStringLiteral("terminate")).isEmpty());

  // While the system runs an update, neither the entry nor the location page starts another.
  VelmG_Update_Start();
  ASSERT_TRUE(WaitFor([&] {
    IPC_SC::t_rt_sys_status st;
    std::memset(static_cast<void*>(&st), 0, sizeof st);
    SCAPPM_GetSystemStatus(&st);
    const bool ready = st.rt.state == IPC_SC::RTS_FWUPDATE && st.rt.fwupdate.state == IPC_SC::FUS_UPDATE_UI_READY;
    IPC_SC::t_rt_sys_status_Free(&st);
    return ready;
  }));
  const QString inProgress = QStringLiteral(
      "Firmware update on this Velm is in progress. It was probably started from other Velm Administrator.You can not "
      "run several update processes at the same time");
  w.reset();
  messages = int(SuppressedMessages().size());
  UpdateSystem(false, uwmUpdate);
  EXPECT_EQ(NewMessages(), QStringList{inProgress});
  messages = int(SuppressedMessages().size());
  UpdateSystem(true, uwmRollback);
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Velm is rolling back the previous installation attempt, which "
                                                      "can take a few minutes.\r\nPlease, try again later.")});
  Open(uwmUpdate);
  w->show();
  Store().install_package(0, "velm", "1.0-1");
  w->edLocalRPMName->setText(Pack());
  messages = int(SuppressedMessages().size());
  w->bNext->click();
  EXPECT_EQ(Page(), QStringLiteral("wpUpgradeLocation"));
  EXPECT_EQ(NewMessages(), QStringList{inProgress});
}

TEST_F(UpdateWizard, OneUpdateWizardPerWorkstation) {
  Open(uwmUpdate);
  auto second = TUpdateSoft::CreateWizard(nullptr, uwmUpdate);
  EXPECT_FALSE(second->CanProcess());
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Another update is running on this PC.")});
  auto rollback = TUpdateSoft::CreateWizard(nullptr, uwmRollback);
  EXPECT_FALSE(rollback->CanProcess());
  second.reset();
  rollback.reset();
  auto clean = TUpdateSoft::CreateWizard(nullptr, uwmCleanInstall);
  EXPECT_TRUE(clean->CanProcess());  // not locked
  clean.reset();
  w.reset();  // the lock goes with the wizard
  auto again = TUpdateSoft::CreateWizard(nullptr, uwmUpdate);
  messages = int(SuppressedMessages().size());
  EXPECT_TRUE(again->CanProcess());
  EXPECT_TRUE(NewMessages().isEmpty());
}

TEST_F(UpdateWizard, WarningsWaitForNext) {
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack("[WarnMessage1]\nMessage=<b>Note</b>: read this first\n"));
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpWarnWindow"));
  EXPECT_EQ(w->reWarn->toPlainText(), QStringLiteral("Note: read this first"));
  EXPECT_TRUE(Uploaded().isEmpty());
  w->bNext->click();  // the interrupted step goes on without asking again
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
  ASSERT_TRUE(ThroughUpdateUI());
  EXPECT_EQ(seen.uploaded.size(), 3);
  w->bBack->click();  // disabled: nothing happens
  EXPECT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
}

// A warning text that cannot be read ends the step on the location page: the error is shown,
// nothing is uploaded, the path is kept; the warning page is never shown.
TEST_F(UpdateWizard, AMalformedWarningStopsTheStep) {
  RegisterUpdateSoftware();
  Open(uwmUpdate);
  w->show();
  const QString pack = Pack("[WarnMessage1]\nMessage=a<b\n");
  w->edLocalRPMName->setText(pack);
  UpdRemote r(w.get());
  for (int i = 0; i < 2; ++i) {
    messages = int(SuppressedMessages().size());
    QTest::mouseClick(w->bNext, Qt::LeftButton);
    EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Closing bracket \">\" expected")});
    EXPECT_EQ(r.Get("GetActivePage"), QStringLiteral("wpUpgradeLocation"));
  }
  EXPECT_TRUE(Uploaded().isEmpty());
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("UpdateVELM_HERON"), QStringLiteral("Path")), pack);
  w->close();
  EXPECT_FALSE(w->isVisible());
}

// The systems cannot say what they need: the update ends with that error, not as "up to date".
TEST_F(UpdateWizard, AFailedOrderRequestEndsTheUpdate) {
  system->sim->model().add_fault({IPC_VelmGroups::VelmGroup::call_Update_Order_Request, SF_ERROR_REPLY, 3});
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  QTest::mouseClick(w->bNext, Qt::LeftButton);
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad")) << NewMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(WaitFor([&] { return w->bFinished; }));
  system->sim->model().clear_faults();
  EXPECT_TRUE(w->lblDone->text().startsWith(QStringLiteral("Error: "))) << w->lblDone->text().toStdString();
  EXPECT_NE(w->lblDone->text(), QStringLiteral("System already has a current firmware version"));
  EXPECT_EQ(w->lblDone->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(Uploaded().isEmpty());
  EXPECT_EQ(w->bNext->text(), QStringLiteral("&Finish"));
  QTest::mouseClick(w->bNext, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
}

// Without the update service's asynchronous task the package is installed component by
// component: each names its component, and the bar shows how far along the update order it is.
TEST_F(UpdateWizard, ACleanInstallComponentByComponentShowsItsPlace) {
  system->sim->installer().set_async_offered(false);
  Open(uwmCleanInstall);
  w->show();
  w->edCleanPackFileName->setText(Pack());
  QTest::mouseClick(w->bNext, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpRebootConfirmation") || w->bFinished; }))
      << w->lblDone->text().toStdString();
  ASSERT_EQ(Page(), QStringLiteral("wpRebootConfirmation")) << w->lblDone->text().toStdString();
  std::vector<int> bar;
  QObject::connect(w->pbUpDownloadProgress, &QProgressBar::valueChanged, [&](int v) { bar.push_back(v); });
  QTest::mouseClick(w->rbAgreeToReboot, Qt::LeftButton, {}, QPoint(6, w->rbAgreeToReboot->height() / 2));  // its circle
  ASSERT_TRUE(w->rbAgreeToReboot->isChecked());
  QTest::mouseClick(w->bNext, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return w->bFinished; })) << Page().toStdString() << ": " << w->lblDone->text().toStdString();
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("Installation has completed successfully.")) << w->lblDone->text().toStdString();
  EXPECT_EQ(bar, (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(w->lblExtractRPM->text(), QStringLiteral("Extracting Applications"));
  EXPECT_EQ(system->sim->installer().count("install"), 3u);
  EXPECT_EQ(system->sim->installer().count("clean_install"), 0u);
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
}

// Under UI automation the rollback starts without a box and the program ends with it: its main
// window closes, and so does the wizard, without following the progress.
TEST_F(UpdateWizard, UnderUIAutomationARollbackEndsTheProgram) {
  for (int t = 0; t < 3; ++t) {
    Store().install_package(t, "velm", "99.0-1");
    Store().install_package(t, "velm", "99.1-1");
  }
  Store().set_number("rpm_last_type", 0);
  RegisterUpdateSoftware();
  auto main = std::make_unique<TMainForm>();
  main->show();
  Open(uwmCleanInstall);  // a wizard whose test wrapper starts the program's update entry
  w->show();
  UpdRemote r(w.get());
  messages = int(SuppressedMessages().size());
  // The rollback wizard runs modal; it is watched until it closes by itself.
  QString shown;
  bool closedItself = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    shown = d->objectName();
    closedItself = WaitFor([d] { return !d->isVisible(); });
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(r.Command("RollbackToBackup"), 0);
  EXPECT_EQ(shown, QStringLiteral("UpdateSoft"));
  EXPECT_TRUE(closedItself);
  EXPECT_FALSE(main->isVisible()) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(NewMessages().filter(QStringLiteral("Unable to start Rollback")).isEmpty())
      << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(TAdminDLLMessageReciever::Instance().IgnorantMode());  // nothing followed
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESC_ROLLBACK_SUCCESS));
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Version(t), QStringLiteral("99.0-1")) << t;
  main.reset();
}

// Closing waits for a storage-card format: Close is off and Escape asks nothing while the card
// is formatted, the wizard keeps showing the progress; after a lost connection it closes at once
// and the format ends on its own thread.
TEST_F(UpdateWizard, ClosingWaitsForAStorageCardFormat) {
  disconnect_from_velm();
  system.reset();
  Velmsim_Options o;
  o.address = loopback(247u);
  o.admin_password = kUpdPassword;
  o.system_type = 3;
  system = std::make_unique<Sim_Fixture>(o);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.247"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
  const auto startFormat = [&] {
    system->sim->updater().set_card_status(IPC_CompactFlash::CF_PartitionNotFormatted);
    system->sim->model().add_fault({IPC_CompactFlash::ICompactFlash::call_RunCmd, SF_SILENCE, 0});
    Open(uwmCleanInstall);
    w->show();
    w->edCleanPackFileName->setText(Pack());
    QTest::mouseClick(w->bNext, Qt::LeftButton);
    ASSERT_EQ(Page(), QStringLiteral("wpVelmLarkStartPage")) << NewMessages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->bClose->isEnabled());
    QTest::mouseClick(w->btnFormatCF, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return system->sim->model().held() == 1u; }));
  };
  startFormat();
  EXPECT_FALSE(w->bClose->isEnabled());
  messages = int(SuppressedMessages().size());
  QTest::keyClick(w.get(), Qt::Key_Escape);
  w->close();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(NewMessages().isEmpty()) << NewMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(WaitFor([&] { return w->stFormatProgress->isVisible(); }));
  EXPECT_TRUE(w->stFormatProgress->text().startsWith(QStringLiteral("Format is in progress. ")));
  system->sim->model().clear_faults();
  ASSERT_TRUE(WaitFor([&] { return !w->stFormatRes->isHidden(); }));
  EXPECT_TRUE(w->bClose->isEnabled());
  EXPECT_EQ(w->stCFStatus->text(), QStringLiteral("No Velm Build"));
  w->bCloseClick();
  w.reset();

  startFormat();
  NotifyAllForms(VELM_ADMIN_LOGOUT, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return w->bLostConnection; }));
  w->close();
  EXPECT_FALSE(w->isVisible());
  w.reset();  // does not wait for the format
  EXPECT_EQ(system->sim->model().held(), 1u);
  system->sim->model().clear_faults();
  ASSERT_TRUE(WaitFor([&] { return system->sim->model().held() == 0u; }));
  EXPECT_EQ(system->sim->model().calls(IPC_CompactFlash::ICompactFlash::call_RunCmd), 2u);
}

TEST_F(UpdateWizard, LanguagePacksOfAnotherVersionAreNamedBeforeTheUpload) {
  system->sim->queries().add_tts_language(666, "xx-XX", "Internal voice", 4);  // never counted
  system->sim->queries().add_tts_language(7, "fr-CA", "French, Canadian", 4);
  Open(uwmUpdate);
  // The question is asked only under the program's main window, which this test has not.
  w->Packs().Env().HasMainWindow = true;
  w->show();
  w->edLocalRPMName->setText(Pack());  // built for language packs of version 0
  messages = int(SuppressedMessages().size());
  QTest::mouseClick(w->bNext, Qt::LeftButton);  // the question answered Yes
  const QStringList asked = NewMessages().filter(QStringLiteral("The incompatible languages are listed below:"));
  ASSERT_EQ(asked.size(), 1) << NewMessages().join(QLatin1Char('|')).toStdString();
  // Joined as comma text: a name holding a comma or a blank stands in quotation marks, so the
  // line reads back as the names.
  const QString start = QStringLiteral("listed below:\r\n");
  const qsizetype from = asked[0].indexOf(start) + start.size();
  const QStringList names = qtvcl::TextRules::FromCommaText(asked[0].mid(from, asked[0].indexOf(QLatin1String("\r\n"), from) - from));
  EXPECT_TRUE(names.contains(QStringLiteral("French, Canadian"))) << names.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(asked[0].contains(QLatin1String("\"French, Canadian\"")));
  EXPECT_FALSE(names.contains(QStringLiteral("Internal voice")));
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
  ASSERT_TRUE(ThroughUpdateUI());
}

TEST_F(UpdateWizard, RollbackReturnsToThePreviousFirmware) {
  for (int t = 0; t < 3; ++t) Store().install_package(t, "velm", "99.0-1");
  Open(uwmUpdate);
  w->show();
  w->edLocalRPMName->setText(Pack());
  ClickInUpdateUI("btnInstall");
  w->bNext->click();
  ASSERT_TRUE(ThroughUpdateUI()) << UploadState();
  LoginAfterRestart();
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
  ASSERT_EQ(RunToIdle(), int(IPC_SC::ESC_FWU_SUCCESS));
  ASSERT_EQ(Version(0), QStringLiteral("99.1-1"));
  w.reset();

  // Shown to an administrator, the question loses data on Yes: Enter answers No and nothing starts.
  utc_mode_reset();
  bool enterIsNo = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    if (!box) return int(QDialog::Rejected);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("You are about to initiate a firmware rollback")));
    enterIsNo = box->defaultButton() == box->button(QMessageBox::No);
    QTest::keyClick(box, Qt::Key_Return);
    return int(QMessageBox::Yes);  // not reached when Enter closed the box
  });
  Open(uwmRollback);
  CMN_Enforce_UTC_Mode(1);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_TRUE(enterIsNo);
  EXPECT_FALSE(w->CanProcess());
  w.reset();

  messages = int(SuppressedMessages().size());
  Open(uwmRollback);
  ASSERT_TRUE(w->CanProcess()) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->FRollbackVersion, QStringLiteral("99.0-1"));
  ASSERT_EQ(NewMessages().size(), 1);
  EXPECT_TRUE(NewMessages()[0].startsWith(QStringLiteral("You are about to initiate a firmware rollback to version 99.0-1")));
  // Followed on its page as an administrator sees it (under UI automation the program would end).
  utc_mode_reset();
  w->show();
  EXPECT_EQ(Page(), QStringLiteral("wpRollback"));
  EXPECT_EQ(w->bNext->text(), QStringLiteral("&Finish"));
  ASSERT_TRUE(WaitFor([&] { return w->stRollbackProgress->text() != QStringLiteral("Rollback Started ..."); }));
  CMN_Enforce_UTC_Mode(1);
  EXPECT_EQ(w->stRollbackProgress->text(), QStringLiteral("Rollback finished successfully."));
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-rollback"));
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Version(t), QStringLiteral("99.0-1")) << t;
  EXPECT_TRUE(w->bNext->isEnabled());
  EXPECT_TRUE(TAdminDLLMessageReciever::Instance().IgnorantMode());  // the restart is no surprise
  w->bNext->click();
  EXPECT_FALSE(w->isVisible());
  // The end of the upgrade reaches the program's receiver: it stops ignoring, drops the connection
  // and reconnects.
  if (TAdminDLLMessageReciever::Instance().Started()) {
    EXPECT_TRUE(WaitFor([] { return !TAdminDLLMessageReciever::Instance().IgnorantMode(); }, 5000));
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.245"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
  }
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);

  // Nothing left to go back to.
  w.reset();
  messages = int(SuppressedMessages().size());
  Open(uwmRollback);
  EXPECT_FALSE(w->CanProcess());
  EXPECT_EQ(NewMessages().last(), QStringLiteral("Velm does not have old firmware version for rollback."));
}

// The previous firmware brings a user interface of its own: the rollback fetches and runs it above
// its page, the interface's confirmation ends the rollback and the page reports it.
TEST_F(UpdateWizard, ARollbackRunsThePreviousFirmwaresUserInterface) {
  for (int t = 0; t < 3; ++t) {
    Store().install_package(t, "velm", "99.0-1");
    Store().install_package(t, "velm", "99.1-1");
  }
  Store().set_number("rpm_last_type", 0);  // the applications were installed last
  Store().set_number("fwu_rollback_new_ui", 1);
  messages = int(SuppressedMessages().size());
  Open(uwmRollback);
  ASSERT_TRUE(w->CanProcess()) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->FRollbackVersion, QStringLiteral("99.0-1"));
  ClickInUpdateUI("btnInstall");
  utc_mode_reset();
  w->show();
  ASSERT_EQ(Page(), QStringLiteral("wpRollback"));
  ASSERT_TRUE(WaitFor([&] { return w->stRollbackProgress->text() != QStringLiteral("Rollback Started ..."); }, 60000))
      << NewMessages().join(QLatin1Char('|')).toStdString();
  CMN_Enforce_UTC_Mode(1);
  EXPECT_EQ(w->stRollbackProgress->text(), QStringLiteral("Rollback finished successfully."))
      << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(seen.runs, 1);
  EXPECT_TRUE(seen.wizardVisible);  // the rollback page stays while the interface runs
  EXPECT_EQ(system->sim->updater().ui_ready_count(), 1u);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Version(t), QStringLiteral("99.0-1")) << t;
  EXPECT_TRUE(w->bNext->isEnabled());
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
}

TEST_F(UpdateWizard, AGroupOfTwoIsUpdated) {
  FormGroup();
  Open(uwmUpdate);
  ASSERT_TRUE(w->CanProcess());
  w->show();
  ASSERT_EQ(Page(), QStringLiteral("wpGroupUpdate"));
  VelmGrid::TVedavoGrid* g = w->pvgUpdateGroup;
  ASSERT_EQ(g->DataRowCount(), 2);
  EXPECT_EQ(g->Cells(3, 0).toString(), QStringLiteral("Self"));
  EXPECT_EQ(g->Cells(1, 1).toString(), QStringLiteral("Branch"));
  EXPECT_EQ(g->Cells(0, 1), QVariant(true));
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-group"));
  // With nobody chosen Next is off: a click on each "Update" box clears it, Space sets it again.
  auto* group = GlobalVelmGroup().Group;
  grid_input::Click(g, 0, g->GetRowData(0));
  EXPECT_FALSE(group->Members()->GetItem(0)->UpdSelected);
  EXPECT_TRUE(w->bNext->isEnabled());
  grid_input::Click(g, 0, g->GetRowData(1));
  EXPECT_FALSE(group->Members()->GetItem(1)->UpdSelected);
  EXPECT_EQ(g->Cells(0, 1), QVariant(false));
  EXPECT_FALSE(w->bNext->isEnabled());
  grid_input::Key(g, Qt::Key_Space);
  EXPECT_TRUE(group->Members()->GetItem(1)->UpdSelected);
  EXPECT_TRUE(w->bNext->isEnabled());
  grid_input::Click(g, 0, g->GetRowData(0));
  EXPECT_TRUE(group->Members()->GetItem(0)->UpdSelected);
  ASSERT_TRUE(w->bNext->isEnabled());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpgradeLocation"));
  EXPECT_EQ(w->GroupMembersIds(), (std::vector<int>{1, 2}));
  w->edLocalRPMName->setText(Pack());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
  EXPECT_TRUE(w->lblDistribRPMs->isVisible());
  std::vector<int> progress;
  QObject::connect(w->pbUpDownloadProgress, &QProgressBar::valueChanged, [&](int v) {
    if (w->lblDone->text() == QStringLiteral("Distribution progress")) progress.push_back(v);
  });
  ClickInUpdateUI("btnInstall");
  ASSERT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString();
  EXPECT_EQ(seen.caption, QStringLiteral("Upload has completed successfully.")) << w->lblDone->text().toStdString();
  ASSERT_GE(progress.size(), 3u);  // the forwarding reported step by step
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(Store().number("fwu_forwarded", 0), 1);
  // The member received the components and installed them.
  for (int t = 0; t < 3; ++t) {
    auto p = member->sim->system_store().package(t);
    ASSERT_TRUE(p.has_value()) << t;
    EXPECT_EQ(p->version, "99.1-1") << t;
  }
  LoginAfterRestart();
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESC_FWU_SUCCESS));
  EXPECT_EQ(Version(0), QStringLiteral("99.1-1"));
}

TEST_F(UpdateWizard, OnlyTheMemberIsUpdated) {
  FormGroup();
  Open(uwmUpdate);
  w->show();
  ASSERT_EQ(Page(), QStringLiteral("wpGroupUpdate"));
  grid_input::Click(w->pvgUpdateGroup, 0, w->pvgUpdateGroup->GetRowData(0));
  ASSERT_FALSE(GlobalVelmGroup().Group->Members()->GetItem(0)->UpdSelected);
  w->bNext->click();  // "At least one of the locations will not be updated" answered Yes
  EXPECT_EQ(w->GroupMembersIds(), (std::vector<int>{2}));
  w->edLocalRPMName->setText(Pack());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
  EXPECT_FALSE(w->lblExtractRPM->isVisible());
  EXPECT_FALSE(w->lblDownloadUpdateUI->isVisible());
  ASSERT_TRUE(WaitFor([&] { return w->bFinished; })) << w->lblDone->text().toStdString();
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("Firmware Update successfully finished"));
  EXPECT_TRUE(w->bSuccessFinish);
  EXPECT_TRUE(Version(0).isEmpty());  // the master itself keeps its firmware
  auto p = member->sim->system_store().package(0);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->version, "99.1-1");
}

TEST_F(UpdateWizard, PackagesFetchedFromAnFtpServer) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ftp/rel")));
  Pack();
  for (const char* f : {"velm.pack", "apps.rpm", "fs.rpm", "kernel.rpm"})
    ASSERT_TRUE(QFile::copy(dir.filePath(QLatin1String(f)), dir.filePath(QStringLiteral("ftp/rel/%1").arg(QLatin1String(f)))));
  FtpServer ftp(dir.filePath(QStringLiteral("ftp")), 2121);
  ASSERT_TRUE(ftp.Up());
  Open(uwmUpdate);
  w->show();
  // "Setup ..." edits the location in the FTP settings dialog (which takes no loopback host, so
  // the test's server is set directly afterwards); the password shows as stars.
  qtvcl::DialogRunner::PushScript([](QDialog* dialog) {
    if (dialog->objectName() != QStringLiteral("dlgFTPUpdate")) return int(QDialog::Rejected);
    auto* d = static_cast<TdlgFTPUpdate*>(dialog);
    d->edLogin->setText(QStringLiteral("upd"));
    d->edPassword->setText(QStringLiteral("ftp-secret"));
    d->velmsePort->SetValue(2121);
    d->edHost->setText(QStringLiteral("192.0.2.10"));
    d->edPath->setText(QStringLiteral("/rel/velm.pack"));
    EXPECT_EQ(d->elConflicts->Items().Count(), 0);
    d->btOK->click();
    return d->result();
  });
  w->btnFTP->click();
  w->rbFTP->setChecked(true);
  EXPECT_EQ(w->edFTP->text(), QStringLiteral("ftp://upd:**********@192.0.2.10:2121//rel/velm.pack"));
  TPackHolder* h = w->Packs().Items(0);
  EXPECT_EQ(h->FTPUpdate.Password, QStringLiteral("ftp-secret"));
  h->FTPUpdate.Host = QStringLiteral("127.0.0.245");
  ASSERT_TRUE(w->bNext->isEnabled());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpRemoteDownload")) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->lblDownloading->text(), QStringLiteral("Downloading package file:"));
  EXPECT_FALSE(w->bNext->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpUpDownLoad") || w->RemoteDownload()->State == TRemoteDownloadPage::dsFailed; }))
      << w->RemoteDownload()->State << " " << (w->dgDownloading->item(0, 2) ? w->dgDownloading->item(0, 2)->text().toStdString() : "")
      << " " << NewMessages().join(QLatin1Char('|')).toStdString() << " " << Page().toStdString();
  ASSERT_EQ(Page(), QStringLiteral("wpUpDownLoad")) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->dgDownloading->item(0, 2)->text(), QStringLiteral("finished"));
  ClickInUpdateUI("btnInstall");
  ASSERT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString();
  EXPECT_EQ(seen.caption, QStringLiteral("Upload has completed successfully.")) << w->lblDone->text().toStdString();
  // The system fetched the components itself; the program sent none.
  EXPECT_EQ(seen.uploaded, (QStringList{QStringLiteral("apps.rpm"), QStringLiteral("fs.rpm"), QStringLiteral("kernel.rpm")}));
  EXPECT_EQ(w->Packs().UploadCounter(), 0);
  // The password reached the server but is kept nowhere.
  std::string stored;
  if (auto t = Store().text("group_download_order")) stored = *t;
  EXPECT_EQ(stored.find("ftp-secret"), std::string::npos);
  LoginAfterRestart();
  EXPECT_EQ(RunToIdle(), int(IPC_SC::ESC_FWU_SUCCESS));
  EXPECT_EQ(Version(0), QStringLiteral("99.1-1"));
}

TEST_F(UpdateWizard, AFetchErrorStaysInItsRow) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ftp/rel")));
  FtpServer ftp(dir.filePath(QStringLiteral("ftp")), 2121);
  ASSERT_TRUE(ftp.Up());
  DownloadFromFtp("/rel/missing.pack");
  ASSERT_EQ(Page(), QStringLiteral("wpRemoteDownload"));
  ASSERT_TRUE(WaitFor([&] { return w->RemoteDownload()->State == TRemoteDownloadPage::dsReceivePack; }));
  screenpicture::Settle(100);
  EXPECT_EQ(Page(), QStringLiteral("wpRemoteDownload"));
  ASSERT_TRUE(w->dgDownloading->item(0, 2));
  EXPECT_FALSE(w->dgDownloading->item(0, 2)->text().isEmpty());
  EXPECT_NE(w->dgDownloading->item(0, 2)->text(), QStringLiteral("finished"));
  EXPECT_EQ(w->RemoteDownload()->GetGlyphKind(0), cgkError);
  // The names take a third of the grid, the bars the rest.
  EXPECT_EQ(w->dgDownloading->columnWidth(1), w->dgDownloading->width() / 3);
  EXPECT_TRUE(w->dgDownloading->horizontalHeader()->stretchLastSection());
  EXPECT_TRUE(w->dgDownloading->item(0, 0)->text().isEmpty());
  EXPECT_FALSE(w->dgDownloading->item(0, 0)->icon().isNull());
  EXPECT_TRUE(w->bBack->isEnabled());
  EXPECT_FALSE(w->bNext->isEnabled());
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-download-error"));
  // A location that could fetch something else is refused before anything starts.
  w->bBack->click();
  w->Packs().Items(0)->FTPUpdate.SetPath(QStringLiteral("/rel/../../etc/passwd"));
  messages = int(SuppressedMessages().size());
  w->bNext->click();
  EXPECT_EQ(Page(), QStringLiteral("wpUpgradeLocation"));
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Cannot start download")});
}

// The systems refuse to start the component download: the page stops following a download that
// never began; Back leads out of it.
TEST_F(UpdateWizard, ARefusedComponentOrderFailsThePage) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ftp/rel")));
  Pack();
  for (const char* f : {"velm.pack", "apps.rpm", "fs.rpm", "kernel.rpm"})
    ASSERT_TRUE(QFile::copy(dir.filePath(QLatin1String(f)), dir.filePath(QStringLiteral("ftp/rel/%1").arg(QLatin1String(f)))));
  FtpServer ftp(dir.filePath(QStringLiteral("ftp")), 2121);
  ASSERT_TRUE(ftp.Up());
  system->sim->model().add_fault({IPC_VelmGroups::VelmGroup::call_Update_Start, SF_ERROR_REPLY, 3});
  messages = int(SuppressedMessages().size());
  DownloadFromFtp("/rel/velm.pack");
  ASSERT_EQ(Page(), QStringLiteral("wpRemoteDownload")) << NewMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(WaitFor([&] { return w->RemoteDownload()->State == TRemoteDownloadPage::dsFailed || Page() != QStringLiteral("wpRemoteDownload"); }))
      << w->RemoteDownload()->State;
  EXPECT_EQ(Page(), QStringLiteral("wpRemoteDownload"));
  EXPECT_EQ(w->RemoteDownload()->State, TRemoteDownloadPage::dsFailed);
  // A refusal arrives as a communication error: the reconnection reports it, the page adds nothing.
  EXPECT_LE(NewMessages().size(), 1) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(system->sim->model().calls(IPC_VelmGroups::VelmGroup::call_Update_Start), 1u);
  const QTimer* timer = w->findChild<QTimer*>(QStringLiteral("DownloadStatusTimer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(Uploaded().isEmpty());
  EXPECT_FALSE(w->bNext->isEnabled());
  ASSERT_TRUE(w->bBack->isEnabled());
  QTest::mouseClick(w->bBack, Qt::LeftButton);
  EXPECT_NE(Page(), QStringLiteral("wpRemoteDownload"));
  system->sim->model().clear_faults();
}

// The system's progress cannot be read for a while (here a communication error, which the
// reconnection reports): nothing is shown more than once, the page's timer goes on asking, Back is
// usable, and once the reads succeed again the download is followed to its end.
TEST_F(UpdateWizard, AFailedProgressReadIsShownOnceAndTheDownloadGoesOn) {
  constexpr std::uint32_t kGetDownloadProgress = 0x5a01000b;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ftp/rel")));
  Pack();
  for (const char* f : {"velm.pack", "apps.rpm", "fs.rpm", "kernel.rpm"})
    ASSERT_TRUE(QFile::copy(dir.filePath(QLatin1String(f)), dir.filePath(QStringLiteral("ftp/rel/%1").arg(QLatin1String(f)))));
  FtpServer ftp(dir.filePath(QStringLiteral("ftp")), 2121);
  ASSERT_TRUE(ftp.Up());
  ASSERT_TRUE(system->sim->configure("faults", "error:0x5a01000b=3"));
  messages = int(SuppressedMessages().size());
  DownloadFromFtp("/rel/velm.pack");
  ASSERT_EQ(Page(), QStringLiteral("wpRemoteDownload")) << NewMessages().join(QLatin1Char('|')).toStdString();
  QTimer* timer = w->findChild<QTimer*>(QStringLiteral("DownloadStatusTimer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 250);
  // Each failed read goes through the reconnection first: slow on a loaded machine.
  ASSERT_TRUE(WaitFor([&] { return system->sim->model().calls(kGetDownloadProgress) >= 4; }, 120000))
      << system->sim->model().calls(kGetDownloadProgress);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(w->RemoteDownload()->State, TRemoteDownloadPage::dsPack);
  EXPECT_LE(NewMessages().size(), 1) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(w->bBack->isEnabled());
  EXPECT_FALSE(w->bNext->isEnabled());
  system->sim->model().clear_faults();
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpUpDownLoad") || w->RemoteDownload()->State == TRemoteDownloadPage::dsFailed; }, 120000))
      << w->RemoteDownload()->State << " " << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
  EXPECT_FALSE(timer->isActive());
  EXPECT_LE(NewMessages().size(), 1) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(ThroughUpdateUI()) << w->lblDone->text().toStdString();
  EXPECT_EQ(seen.runs, 1);
}

TEST_F(UpdateWizard, CleanInstallThroughItsTestWrapper) {
  RegisterUpdateSoftware();
  Open(uwmCleanInstall);
  ASSERT_TRUE(w->CanProcess());
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velm Clean Install"));
  UpdRemote r(w.get());
  ASSERT_NE(r.wrapper, nullptr);
  EXPECT_EQ(r.Get("GetActivePage"), QStringLiteral("wpCleanInstStart"));
  EXPECT_EQ(r.Get("GetBtnNextStatus"), QStringLiteral("False"));
  EXPECT_TRUE(r.Set("Location", Pack()));
  EXPECT_EQ(r.Get("Location"), QString());
  EXPECT_EQ(r.Get("GetBtnNextStatus"), QStringLiteral("True"));
  EXPECT_EQ(r.Get("GetBtnNextCaption"), QStringLiteral("Next   >>"));
  EXPECT_EQ(r.Command("Next"), 0);
  EXPECT_EQ(r.Get("GetActivePage"), QStringLiteral("wpUpDownLoad"));
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpRebootConfirmation") || w->bFinished; }))
      << w->lblDone->text().toStdString();
  ASSERT_EQ(Page(), QStringLiteral("wpRebootConfirmation")) << w->lblDone->text().toStdString();
  EXPECT_EQ(r.Get("IsYesVisible"), QStringLiteral("True"));
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-reboot"));
  EXPECT_EQ(r.Get("GetBtnNextStatus"), QStringLiteral("False"));
  EXPECT_EQ(r.Command("Yes"), 0);
  EXPECT_EQ(r.Get("GetBtnNextStatus"), QStringLiteral("True"));
  EXPECT_EQ(r.Command("Next"), 0);
  ASSERT_TRUE(WaitFor([&] { return w->bFinished; }));
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("Installation has completed successfully.")) << w->lblDone->text().toStdString();
  EXPECT_EQ(w->lblExtractRPM->text(), QStringLiteral("Extracting Package"));  // one task for the package
  EXPECT_EQ(r.Get("GetBtnNextCaption"), QStringLiteral("Finish"));
  EXPECT_EQ(system->sim->installer().count("reboot"), 1u);
  // Installed kernel first, one by one or as one task.
  auto& inst = system->sim->installer();
  if (inst.count("clean_install") == 1) {
    EXPECT_EQ(inst.last("clean_install"), "kernel.rpm fs.rpm apps.rpm");
  } else {
    EXPECT_EQ(inst.count("install"), 3u);
    EXPECT_EQ(inst.last("install"), "apps.rpm");
  }
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
  // Commands and fields the wrapper does not serve.
  EXPECT_EQ(r.Command("Back"), -1);
  EXPECT_EQ(r.Command("RollbackToArchive"), -1);
  EXPECT_EQ(r.Command("Unknown"), -1);
  EXPECT_FALSE(r.Set("Unknown", QStringLiteral("x")));
  EXPECT_EQ(r.Get("Unknown"), QStringLiteral("Error!!!"));
  // A further wizard through the program's update entry: a rollback without old firmware refuses.
  messages = int(SuppressedMessages().size());
  EXPECT_EQ(r.Command("RollbackToBackup"), 0);
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Velm does not have old firmware version for rollback.")});
  EXPECT_EQ(r.Command("Finish"), 0);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(UpdateWizard, TheStorageCardOfALarkDecidesTheCleanInstall) {
  disconnect_from_velm();
  system.reset();
  Velmsim_Options o;
  o.address = loopback(247u);
  o.admin_password = kUpdPassword;
  o.system_type = 3;
  system = std::make_unique<Sim_Fixture>(o);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.247"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
  system->sim->updater().set_card_status(IPC_CompactFlash::CF_PartitionNotFormatted);
  Open(uwmCleanInstall);
  w->show();
  w->edCleanPackFileName->setText(Pack());
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpVelmLarkStartPage")) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->stCFStatus->text(), QStringLiteral("Not Formatted"));
  EXPECT_FALSE(w->bNext->isEnabled());
  w->btnFormatCF->click();
  ASSERT_TRUE(WaitFor([&] { return !w->stFormatRes->isHidden(); }));
  EXPECT_FALSE(w->stFormatRes->text().isEmpty());
  EXPECT_EQ(w->stCFStatus->text(), QStringLiteral("No Velm Build"));  // read again after the format
  EXPECT_FALSE(w->bNext->isEnabled());
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-storage-card"));
  w.reset();

  // A card ready for the build lets the install go on; an active card skips the page.
  for (auto [status, page] : {std::pair{IPC_CompactFlash::CF_OK, "wpVelmLarkStartPage"},
                              std::pair{IPC_CompactFlash::CF_CF_Active, "wpUpDownLoad"}}) {
    system->sim->updater().set_card_status(status);
    Open(uwmCleanInstall);
    w->show();
    w->edCleanPackFileName->setText(Pack());
    w->bNext->click();
    EXPECT_EQ(Page(), QLatin1String(page)) << int(status);
    if (Page() == QStringLiteral("wpVelmLarkStartPage")) {
      EXPECT_EQ(w->stCFStatus->text(), QStringLiteral("OK"));
      ASSERT_TRUE(w->bNext->isEnabled());
      w->bNext->click();
      EXPECT_EQ(Page(), QStringLiteral("wpUpDownLoad"));
    }
    ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpRebootConfirmation") || w->bFinished; }));
    w->bCloseClick();  // the clean install is given up: no question once it failed or waits
    w.reset();
  }
}

TEST_F(UpdateWizard, OneComponentWithItsDependency) {
  Globals().optDebugMode = true;  // the advanced page is offered in debug mode only
  system->sim->installer().set_requires("apps.rpm", {{1, "99.1-1"}});
  Open(uwmCleanInstall);
  Globals().optDebugMode = false;
  w->show();
  ASSERT_FALSE(w->btnAdvanced->isHidden());
  w->btnAdvanced->click();
  ASSERT_EQ(Page(), QStringLiteral("wpCleanInstAdvanced"));
  EXPECT_FALSE(w->bNext->isEnabled());
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-advanced"));
  messages = int(SuppressedMessages().size());
  w->edCleanPackageName->setText(dir.filePath(QStringLiteral("none.rpm")));
  w->bNext->click();
  EXPECT_EQ(Page(), QStringLiteral("wpCleanInstAdvanced"));
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("File \"%1\" does not exist! Select other file.").arg(dir.filePath(QStringLiteral("none.rpm")))});
  w->edCleanPackageName->setText(dir.filePath(QStringLiteral("apps.rpm")));
  w->bNext->click();
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpDependencies") || w->bFinished; })) << w->lblDone->text().toStdString();
  ASSERT_EQ(Page(), QStringLiteral("wpDependencies")) << w->lblDone->text().toStdString();
  EXPECT_EQ(w->stDependency[0]->text(), QStringLiteral("File System version 99.1-1"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("stDependency0")), w->stDependency[0]);
  EXPECT_TRUE(w->edDepFileName[1]->isHidden());
  EXPECT_FALSE(w->bNext->isEnabled());
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-dependencies"));
  // A file that is not there is refused before anything is sent.
  messages = int(SuppressedMessages().size());
  w->edDepFileName[0]->setText(dir.filePath(QStringLiteral("gone.rpm")));
  ASSERT_TRUE(w->bNext->isEnabled());
  w->bNext->click();
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("File \"%1\" does not exist!").arg(dir.filePath(QStringLiteral("gone.rpm")))});
  EXPECT_EQ(Page(), QStringLiteral("wpDependencies"));
  w->edDepFileName[0]->setText(dir.filePath(QStringLiteral("fs.rpm")));
  // The dependency's upload moves its own bar.
  std::vector<int> dependencyProgress;
  QObject::connect(w->pbCIDependencyProgress, &QProgressBar::valueChanged, [&](int v) { dependencyProgress.push_back(v); });
  w->bNext->click();
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpRebootConfirmation") || w->bFinished; })) << w->lblDone->text().toStdString();
  ASSERT_EQ(Page(), QStringLiteral("wpRebootConfirmation"));
  ASSERT_FALSE(dependencyProgress.empty());
  EXPECT_GT(*std::max_element(dependencyProgress.begin(), dependencyProgress.end()), 0);
  w->rbAgreeToReboot->setChecked(true);
  w->bNext->click();
  ASSERT_TRUE(WaitFor([&] { return w->bFinished; }));
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("Installation has completed successfully.")) << w->lblDone->text().toStdString();
  auto& inst = system->sim->installer();
  EXPECT_EQ(inst.count("install"), 2u);  // the dependency, then the component
  EXPECT_EQ(inst.last("install"), "apps.rpm");
  EXPECT_EQ(inst.count("reboot"), 1u);
  TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
}

TEST_F(UpdateWizard, SeveralSystemTypesNeedAPackageEach) {
  FormGroup();
  Store().set_number("group_member_type_2", 2);  // the member is another model
  Open(uwmUpdate);
  w->show();
  ASSERT_EQ(Page(), QStringLiteral("wpGroupUpdate"));
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpLocationType"));
  ASSERT_EQ(w->Packs().Count(), 2);
  EXPECT_TRUE(w->bNext->isEnabled());
  EXPECT_TRUE(w->bBack->isEnabled());
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-location-type"));
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpPackLocations"));
  VelmGrid::TVedavoGrid* g = w->pvgPackLocations;
  ASSERT_EQ(g->DataRowCount(), 2);
  EXPECT_EQ(g->Cells(0, 0).toString(), ModelName(w->Packs().Items(0)->SystemType));
  // A location typed into its cell: a click on the cell, F2, the text, Enter.
  const auto type = [&](int row, const QString& text) {
    grid_input::Click(g, 1, g->GetRowData(row));
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) grid_input::Key(g, Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), QStringLiteral("fePath"));
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  // A blank location is named; two packages of different versions cannot go on.
  messages = int(SuppressedMessages().size());
  type(0, QString());
  type(1, QString());
  EXPECT_TRUE(w->Packs().Items(0)->PackFileName.isEmpty());
  w->bNext->click();
  EXPECT_EQ(Page(), QStringLiteral("wpPackLocations"));
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Please specify pack file location for: %1.").arg(ModelName(w->Packs().Items(0)->SystemType))});
  const QString a = Pack();
  QFile::copy(a, dir.filePath(QStringLiteral("other.pack")));
  QFile f(dir.filePath(QStringLiteral("other.pack")));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray text = f.readAll();
  text.replace("InternalVersion=99.1.100", "InternalVersion=99.1.200");
  f.resize(0);
  f.write(text);
  f.close();
  type(0, a);
  // The second is still in its editor when Next is pressed: Next takes it.
  grid_input::Click(g, 1, g->GetRowData(1));
  if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) grid_input::Key(g, Qt::Key_F2);
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, f.fileName());
  messages = int(SuppressedMessages().size());
  w->bNext->click();
  EXPECT_EQ(w->Packs().Items(1)->PackFileName, f.fileName());
  EXPECT_EQ(Page(), QStringLiteral("wpPackLocations"));
  ASSERT_EQ(NewMessages().size(), 1) << NewMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(NewMessages()[0].startsWith(QStringLiteral("Packages for %1 and %2 contain different versions: \r\n")
                                              .arg(ModelName(w->Packs().Items(0)->SystemType), ModelName(w->Packs().Items(1)->SystemType))));
  screenpicture::Settle(150);
  type(0, QStringLiteral("/packs/heron.pack"));
  type(1, QStringLiteral("/packs/wren.pack"));
  EXPECT_EQ(g->Cells(1, 1).toString(), QStringLiteral("/packs/wren.pack"));
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-pack-locations"));
}

TEST_F(UpdateWizard, CleanInstallStartPicture) {
  Open(uwmCleanInstall);
  w->show();
  w->edCleanPackFileName->setText(QStringLiteral("/packs/velm-99.1.pack"));
  w->resize(520, 360);
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-clean-start"));
}

TEST_F(UpdateWizard, WarningsOfAFetchedPackageWaitForNext) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ftp/rel")));
  Pack("[WarnMessage1]\nMessage=<b>Read</b> first\n");
  for (const char* f : {"velm.pack", "apps.rpm", "fs.rpm", "kernel.rpm"})
    ASSERT_TRUE(QFile::copy(dir.filePath(QLatin1String(f)), dir.filePath(QStringLiteral("ftp/rel/%1").arg(QLatin1String(f)))));
  FtpServer ftp(dir.filePath(QStringLiteral("ftp")), 2121);
  ASSERT_TRUE(ftp.Up());
  DownloadFromFtp("/rel/velm.pack");
  ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpWarnWindow"); })) << Page().toStdString();
  EXPECT_EQ(w->reWarn->toPlainText(), QStringLiteral("Read first"));
  EXPECT_TRUE(Uploaded().isEmpty());  // nothing ordered before the warnings are accepted
  w->bNext->click();
  ASSERT_TRUE(ThroughUpdateUI()) << Page().toStdString() << " " << w->lblDone->text().toStdString();
  EXPECT_EQ(seen.caption, QStringLiteral("Upload has completed successfully."));
  EXPECT_EQ(seen.uploaded.size(), 3);
}

// Leaving the warnings of the fetched packages refuses them and orders nothing: Back returns to
// where the location is chosen, the download page having failed without a message; Close asks the
// wizard's close question and, answered Yes, closes the wizard.
TEST_F(UpdateWizard, LeavingTheWarningsOfAFetchedPackageOrdersNothing) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ftp/rel")));
  Pack("[WarnMessage1]\nMessage=<b>Read</b> first\n");
  for (const char* f : {"velm.pack", "apps.rpm", "fs.rpm", "kernel.rpm"})
    ASSERT_TRUE(QFile::copy(dir.filePath(QLatin1String(f)), dir.filePath(QStringLiteral("ftp/rel/%1").arg(QLatin1String(f)))));
  FtpServer ftp(dir.filePath(QStringLiteral("ftp")), 2121);
  ASSERT_TRUE(ftp.Up());
  struct Case {
    const char* button;
    QPushButton* TUpdateSoft::*pressed;
    bool open;
    QStringList asked;
  } cases[] = {{"Back", &TUpdateSoft::bBack, true, {}},
               {"Close", &TUpdateSoft::bClose, false, {QStringLiteral("Do you want to terminate installation of new software?")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    w.reset();
    DownloadFromFtp("/rel/velm.pack");
    ASSERT_TRUE(WaitFor([&] { return Page() == QStringLiteral("wpWarnWindow"); })) << Page().toStdString();
    messages = int(SuppressedMessages().size());
    QPushButton* button = (*w).*c.pressed;
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(w->isVisible(), c.open);
    EXPECT_EQ(NewMessages(), c.asked);
    EXPECT_EQ(w->RemoteDownload()->State, TRemoteDownloadPage::dsFailed);
    const QTimer* timer = w->findChild<QTimer*>(QStringLiteral("DownloadStatusTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(Uploaded().isEmpty());
    if (c.open) {
      EXPECT_EQ(Page(), QStringLiteral("wpUpgradeLocation"));
      EXPECT_TRUE(w->bNext->isEnabled());
    }
  }
}

TEST_F(UpdateWizard, FtpLocationsOfSeveralTypesShareTheirServer) {
  FormGroup();
  Store().set_number("group_member_type_2", 2);
  Open(uwmUpdate);
  w->show();
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpLocationType"));
  w->rbTypeFTP->setChecked(true);
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpPackLocations"));
  ASSERT_EQ(w->Packs().Count(), 2);
  const QString first = ModelName(w->Packs().Items(0)->SystemType);
  const QString second = ModelName(w->Packs().Items(1)->SystemType);
  messages = int(SuppressedMessages().size());
  w->bNext->click();
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Please specify pack file location for: %1.").arg(first)});
  // The dialog's server goes to every package; each keeps its own path.
  const auto script = [](const char* path) {
    return [path](QDialog* dialog) {
      if (dialog->objectName() != QStringLiteral("dlgFTPUpdate")) return int(QDialog::Rejected);
      auto* d = static_cast<TdlgFTPUpdate*>(dialog);
      d->edLogin->setText(QStringLiteral("upd"));
      d->edPassword->setText(QStringLiteral("pw"));
      d->velmsePort->SetValue(2129);
      d->edHost->setText(QStringLiteral("192.0.2.10"));
      d->edPath->setText(QLatin1String(path));
      d->btOK->click();
      return d->result();
    };
  };
  // A click on a location's current cell (or F2) opens the FTP settings dialog on its package.
  VelmGrid::TVedavoGrid* g = w->pvgPackLocations;
  qtvcl::DialogRunner::PushScript(script("/rel/heron.pack"));
  grid_input::Click(g, 1, g->GetRowData(0));
  if (w->Packs().Items(0)->FTPUpdate.IsBlank()) grid_input::Key(g, Qt::Key_F2);
  EXPECT_EQ(w->Packs().Items(0)->FTPUpdate.Path(), QStringLiteral("/rel/heron.pack"));
  EXPECT_EQ(w->Packs().Items(1)->FTPUpdate.Host, QStringLiteral("192.0.2.10"));
  EXPECT_EQ(w->Packs().Items(1)->FTPUpdate.Port, 2129);
  EXPECT_EQ(g->Cells(1, 0).toString(), QStringLiteral("ftp://upd:**@192.0.2.10:2129//rel/heron.pack"));
  messages = int(SuppressedMessages().size());
  w->bNext->click();
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Please specify pack file location for: %1.").arg(second)});
  qtvcl::DialogRunner::PushScript(script("/rel/wren.pack"));
  grid_input::Click(g, 1, g->GetRowData(1));
  if (w->Packs().Items(1)->FTPUpdate.Path().isEmpty()) grid_input::Key(g, Qt::Key_F2);
  EXPECT_EQ(w->Packs().Items(1)->FTPUpdate.Path(), QStringLiteral("/rel/wren.pack"));
  // Another login on one package: refused.
  w->Packs().Items(1)->FTPUpdate.Login = QStringLiteral("other");
  messages = int(SuppressedMessages().size());
  w->bNext->click();
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Hosts or login data for %1 and %2 are different.").arg(first, second)});
  EXPECT_EQ(Page(), QStringLiteral("wpPackLocations"));
  // One server for both (nothing listens there): the download page starts and shows the failures.
  for (int i = 0; i < 2; ++i) {
    w->Packs().Items(i)->FTPUpdate.Host = QStringLiteral("127.0.0.245");
    w->Packs().Items(i)->FTPUpdate.Login = QStringLiteral("upd");
  }
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpRemoteDownload"));
  EXPECT_EQ(w->dgDownloading->rowCount(), 2);
  ASSERT_TRUE(WaitFor([&] { return w->RemoteDownload()->State == TRemoteDownloadPage::dsReceivePack; }));
  EXPECT_TRUE(w->RemoteDownload()->HasErrors());
}

TEST_F(UpdateWizard, TheGroupPageFollowsEveryThirdTick) {
  FormGroup();
  Open(uwmUpdate);
  w->show();
  ASSERT_EQ(Page(), QStringLiteral("wpGroupUpdate"));
  VelmGrid::TVedavoGrid* g = w->pvgUpdateGroup;
  const QString before = g->Cells(3, 1).toString();
  auto* branch = GlobalVelmGroup().Group->Members()->GetItem(1);
  // The member's box follows a click while it can be updated.
  grid_input::Click(g, 0, g->GetRowData(1));
  EXPECT_FALSE(branch->UpdSelected);
  grid_input::Key(g, Qt::Key_Space);
  EXPECT_TRUE(branch->UpdSelected);
  member.reset();  // the member goes away
  qtvcl::MessageBus::Send(w.get(), VELM_MONITOR_TIMER);
  qtvcl::MessageBus::Send(w.get(), VELM_MONITOR_TIMER);
  EXPECT_EQ(g->Cells(3, 1).toString(), before);
  qtvcl::MessageBus::Send(w.get(), VELM_MONITOR_TIMER);
  EXPECT_NE(g->Cells(3, 1).toString(), before);
  // A member that cannot be updated cannot be chosen and is shaded.
  branch = GlobalVelmGroup().Group->Members()->GetItem(1);
  const bool was = branch->UpdSelected;
  grid_input::Click(g, 1, g->GetRowData(0));
  grid_input::Click(g, 0, g->GetRowData(1));
  grid_input::Key(g, Qt::Key_Space);
  EXPECT_EQ(branch->UpdSelected, was);
  g->repaint();
  const QImage picture = g->viewport()->grab(g->CellRect(2, g->DataRowToGridRow(1))).toImage();
  EXPECT_EQ(QColor(picture.pixel(picture.width() - 4, 3)), ShadeColor(QColor::fromRgb(g->Color()), 25));

}

TEST_F(UpdateWizard, Pictures) {
  Open(uwmUpdate);
  w->show();
  w->resize(520, 360);
  w->edLocalRPMName->setText(QStringLiteral("/packs/velm-99.1.pack"));
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-location"));
  w->edLocalRPMName->setText(Pack("[WarnMessage1]\nMessage=<b>Note</b>: <color#0000FF>the voice mail<p>moves\n"));
  w->bNext->click();
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-warnings"));
  w->bNext->click();
  ASSERT_TRUE(ThroughUpdateUI());
  ASSERT_EQ(seen.runs, 1);
  screenpicture::Compare(seen.picture, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("update-wizard-ready"));
}

}  // namespace
