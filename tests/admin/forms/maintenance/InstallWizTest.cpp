// The package install wizard against velmsim (127.0.0.248) with language packs and client packages
// built by rpmbuild: the checks of each kind, upload and extraction to the end; pictures.
#include <gtest/gtest.h>

#include <QTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "InstallWiz.h"
#include "ScreenPicture.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Files.h"
#include "IPC_FileArea_Types.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"

#include <cstdlib>
#include <memory>

namespace {

// Shared by the simulator's options and the login in SetUp; a different value in either place
// would fail every wizard test there.
constexpr const char* kWizPassword = "InstallWiz-Test-Pw1";

// The number is found wherever the lp_version entry stands: after a space, between commas or
// behind a quoted entry, so "a=1,lp_version=12,b=2" gives 12. The key is case-sensitive, and a
// missing key or a value that is not a number gives -1, which keeps these cases apart from a real
// version 0.
TEST(LanguagePackField, LpVersionOfTheGroup) {
  struct Case {
    const char* group;
    int version;
  } cases[] = {{"lp_version=3", 3},
               {"Applications/System lp_version=5", 5},
               {"a=1,lp_version=12,b=2", 12},
               {"\"name=two words\" lp_version=7", 7},
               {"lp_version=x", -1},
               {"LP_VERSION=4", -1},
               {"", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(TInstallLangDecorator::GetLanguageVerFromField(QLatin1String(c.group)), c.version) << c.group;
}

// Holds a simulator, a login and one wizard at a time. A test builds a real package with Build(),
// opens the wizard with the decorator for that kind, sets the file name and clicks Next, which
// either stays on the first page with a message or starts the upload. WaitForTheEnd() then runs
// the event loop until the transfer is over, and the outcome is read from the wizard's labels and
// from the simulator's package store.
class InstallWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(248u);
    o.admin_password = kWizPassword;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.248"), QStringLiteral("admin"), QLatin1String(kWizPassword)));
    // A mark, not a reset: the list may already hold messages, and NewMessages() returns only what
    // was added after this position. Tests move the mark forward just before the step they want to
    // check.
    messages = int(SuppressedMessages().size());
  }
  void TearDown() override {
    // The wizard goes first, while the connection and the simulator it worked with still exist.
    w.reset();
    disconnect_from_velm();
    system.reset();
  }
  // A package of the name and group; with payloadBytes, it carries a file of that many bytes,
  // stored uncompressed, so that it is sent in several portions.
  QString Build(const QString& name, const QString& group, qint64 payloadBytes = 0) {
    // Everything is written below the test's temporary folder. The returned path follows from the
    // fixed version and release in the spec: the name "velm-lang-de" gives
    // velm-lang-de-2.1-5.noarch.rpm.
    const QString spec = dir.filePath(name + QStringLiteral(".spec"));
    QFile f(spec);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Name: %1\nVersion: 2.1\nRelease: 5\nSummary: Package\nLicense: Proprietary\nGroup: %2\n"
                           "BuildArch: noarch\n%description\nLanguage data.\n")
                .arg(name, group)
                .toUtf8());
    // arg() replaces only a percent sign followed by a digit, so %install and %{buildroot} pass
    // through to rpmbuild unchanged. The other branch still writes an empty %files section,
    // because without one rpmbuild makes no binary package.
    if (payloadBytes > 0)
      f.write(QStringLiteral("%install\nmkdir -p %{buildroot}/opt/velm\nhead -c %1 /dev/zero > %{buildroot}/opt/velm/data\n"
                             "%files\n/opt/velm/data\n")
                  .arg(payloadBytes)
                  .toUtf8());
    else
      f.write("%files\n");
    // Closing flushes the spec to disk, which has to happen before rpmbuild reads it.
    f.close();
    const std::string d = dir.path().toStdString();
    // _topdir and _dbpath keep the build and its database inside the temporary folder and away
    // from the user's own. The w0.ufdio payload setting turns compression off; a file of zeros
    // would otherwise shrink to almost nothing and be sent in one go.
    const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + d + "/rpm' --define '_dbpath " + d +
                            "/rpm' --define '_build_id_links none' --define '_binary_payload w0.ufdio' " + spec.toStdString() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir.filePath(QStringLiteral("rpm/RPMS/noarch/%1-2.1-5.noarch.rpm").arg(name));
  }
  // The new wizard is created before the assignment destroys the one held until then. It has no
  // parent widget, so w is its only owner.
  void Open(std::unique_ptr<TInstallWizDecorator> decorator) {
    w = TdlgInstallWiz::CreateWizard(nullptr, std::move(decorator));
    w->show();
  }
  // A transfer cancelled in its middle can take up to the library's 30-second call deadline to end.
  void WaitForTheEnd() {
    // Twice the 30 seconds a cancelled call may take, so a slow cancel does not count as a
    // failure.
    QDeadlineTimer deadline(60000);
    while (w->ProgressState != lwsFinished && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A few more rounds handle events that were still queued when the state changed, such as
    // updates of the labels and buttons that the tests read next.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // A failed assertion leaves only this function, and the calling test goes on with its own
    // checks.
    ASSERT_EQ(w->ProgressState, lwsFinished);
  }
  QStringList NewMessages() const { return SuppressedMessages().mid(messages); }

  QTemporaryDir dir;
  std::unique_ptr<Sim_Fixture> system;
  std::unique_ptr<TdlgInstallWiz> w;
  int messages = 0;
};

// The expected version is chosen by the test, so each case decides whether its pack fits: with 4,
// a pack of lp_version=4 passes and one of 6 does not.
std::unique_ptr<TInstallWizDecorator> LangPack(int expected) {
  auto d = std::make_unique<TInstallLangDecorator>();
  d->ExpectedVersion = expected;
  return d;
}

TEST_F(InstallWizard, ALanguagePackIsUploadedAndInstalled) {
  const QString pack = Build(QStringLiteral("velm-lang-de"), QStringLiteral("Applications lp_version=4"));
  Open(LangPack(4));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Install Language Pack"));
  EXPECT_FALSE(w->btnNext->isEnabled());
  // Next depends on whether the named file exists. What is in the file is looked at only when Next
  // is clicked, as the junk file in a later test shows.
  w->edRPMFileName->setText(dir.filePath(QStringLiteral("none.rpm")));
  EXPECT_FALSE(w->btnNext->isEnabled());
  w->edRPMFileName->setText(pack);
  ASSERT_TRUE(w->btnNext->isEnabled());
  EXPECT_EQ(w->btnNext->text(), QStringLiteral("&Next   >>"));
  EXPECT_EQ(w->Pages->currentWidget()->objectName(), QStringLiteral("wpStartPage"));
  w->btnNext->click();
  // Asserted, because if the upload never started WaitForTheEnd() would run to its full deadline
  // for nothing.
  ASSERT_EQ(w->CurrentPage(), TdlgInstallWiz::wpUpload);
  EXPECT_EQ(w->Pages->currentWidget()->objectName(), QStringLiteral("wpUpload"));
  EXPECT_EQ(w->stRPMName->text(), QStringLiteral("velm-lang-de-2.1-5.noarch.rpm"));
  EXPECT_EQ(w->stVersion->text(), QStringLiteral("2.1"));
  // The caption already changes when the last page opens, while the upload may still be running.
  EXPECT_EQ(w->btnNext->text(), QStringLiteral("&Finish"));
  WaitForTheEnd();
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("Installation completed successfully")) << w->lblDone->text().toStdString();
  EXPECT_TRUE(w->btnNext->isEnabled());
  auto installed = system->sim->system_store().package(4);  // the language kind
  ASSERT_TRUE(installed.has_value());
  // The store keeps version and release together, "2.1-5", while the wizard's label above shows
  // just the version, "2.1".
  EXPECT_EQ(installed->version, "2.1-5");
  EXPECT_TRUE(NewMessages().isEmpty()) << NewMessages().join(QLatin1Char('|')).toStdString();
  w->btnNext->click();
  EXPECT_EQ(w->result(), int(QDialog::Accepted));
}

TEST_F(InstallWizard, PackagesThatDoNotFitStayOnTheFirstPage) {
  // Two cases are easy to misread. lp_version=0 is accepted although 4 is expected, so 0 fits any
  // expected version here. Velmmobile_bb is refused for its capital letter: a later test installs
  // velmmobile_bb with the same group.
  struct Case {
    QString name, group;
    bool mobile;
    int expected;
    QString error;  // empty: accepted
  } cases[] = {
      {QStringLiteral("velm-lang-fr"), QStringLiteral("Applications"), false, 4,
       QStringLiteral("This rpm package is not a valid language pack.")},
      {QStringLiteral("velm-lang-it"), QStringLiteral("lp_version=6"), false, 4,
       QStringLiteral("The language pack version \"6\" is not incompatible with software which is currently installed "
                      "on the Velm.\r\nOnly language packs with version equal to \"4\" can be installed.\r\n\r\nPlease "
                      "contact your Vedavo value added reseller to obtain the language packs that are compatible with "
                      "this software version.")},
      {QStringLiteral("velm-lang-es"), QStringLiteral("lp_version=0"), false, 4, QString()},
      {QStringLiteral("Velmmobile_bb"), QStringLiteral("Applications"), true, 0,
       QStringLiteral("This rpm package is not a valid Velmmobile pack.")},
  };
  for (const Case& c : cases) {
    const QString pack = Build(c.name, c.group);
    messages = int(SuppressedMessages().size());
    if (c.mobile)
      Open(std::make_unique<TInstallMobileDecorator>());
    else
      Open(LangPack(c.expected));
    w->edRPMFileName->setText(pack);
    w->btnNext->click();
    if (c.error.isEmpty()) {
      EXPECT_EQ(w->CurrentPage(), TdlgInstallWiz::wpUpload) << c.name.toStdString();
      // An accepted package is really being uploaded, so the case waits for the end before the
      // wizard is destroyed.
      WaitForTheEnd();
    } else {
      EXPECT_EQ(w->CurrentPage(), TdlgInstallWiz::wpStartPage) << c.name.toStdString();
      EXPECT_EQ(NewMessages(), QStringList{c.error}) << c.name.toStdString();
    }
    w.reset();
  }
  // Not a package at all: refused without a message.
  const QString junk = dir.filePath(QStringLiteral("junk.rpm"));
  // The file exists, so Next becomes enabled and the click reaches the package check. That check
  // keeps the wizard on its first page and gives exactly one message.
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("plain text, not a package");
  f.close();
  Open(LangPack(4));
  messages = int(SuppressedMessages().size());
  w->edRPMFileName->setText(junk);
  w->btnNext->click();
  EXPECT_EQ(w->CurrentPage(), TdlgInstallWiz::wpStartPage);
  EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Invalid package format")});
  // A package whose header cannot be read at all (gone since it was chosen): refused silently.
  const QString gone = Build(QStringLiteral("velm-lang-nl"), QStringLiteral("lp_version=4"));
  // The order matters: the file has to exist when its name is set, or Next would stay disabled,
  // and has to be gone before the click, so that the failure happens while the header is read.
  w->edRPMFileName->setText(gone);
  ASSERT_TRUE(w->btnNext->isEnabled());
  ASSERT_TRUE(QFile::remove(gone));
  messages = int(SuppressedMessages().size());
  w->btnNext->click();
  EXPECT_EQ(w->CurrentPage(), TdlgInstallWiz::wpStartPage);
  EXPECT_TRUE(NewMessages().isEmpty()) << NewMessages().join(QLatin1Char('|')).toStdString();
}

TEST_F(InstallWizard, APackageTheSystemRefusesEndsInARedError) {
  // The header reads, but the package is cut short: the system refuses it at the extraction.
  const QString pack = Build(QStringLiteral("velm-lang-pt"), QStringLiteral("lp_version=4"));
  QFile f(pack);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The header stands at the front of a package, so cutting 40 bytes off the end damages only the
  // payload. The checks on the first page still pass and the upload starts.
  ASSERT_TRUE(f.resize(f.size() - 40));
  f.close();
  Open(LangPack(4));
  w->edRPMFileName->setText(pack);
  w->btnNext->click();
  ASSERT_EQ(w->CurrentPage(), TdlgInstallWiz::wpUpload);
  WaitForTheEnd();
  EXPECT_TRUE(w->lblDone->isVisible());
  EXPECT_TRUE(w->lblDone->text().startsWith(QLatin1String("Error: "))) << w->lblDone->text().toStdString();
  // "Error: " is 7 characters long, so a longer text proves that a reason follows the prefix.
  EXPECT_GT(w->lblDone->text().size(), 7);
  EXPECT_EQ(w->lblDone->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(w->btnNext->isEnabled());
  EXPECT_FALSE(system->sim->system_store().package(4).has_value());
}

// Presses Escape on the wizard the moment the first partial upload progress reaches it, so that
// the cancel lands while the upload thread is sending.
class EscapeOnFirstProgress : public QObject {
 public:
  // The target is only watched, not owned. It has to be the widget this filter is installed on,
  // since events of other objects are ignored.
  explicit EscapeOnFirstProgress(QWidget* target) : m_target(target) {}
  bool pressed = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!pressed && o == m_target && e->type() == qtvcl::BusMessageEvent::EventType()) {
      const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      // Both ends are left out: 0 means nothing has been sent yet and 100 that all has been. A
      // step of, say, 30 falls in the middle of the transfer, where the cancel is wanted.
      if (m.Msg == VELM_FILE_OP_PROGRESS_STEP && m.WParam > 0 && m.WParam < 100) {
        // Set before the key is sent, because handling the key can bring further progress events
        // to this filter, and Escape must be pressed once only.
        pressed = true;
        QTest::keyClick(m_target, Qt::Key_Escape);
      }
    }
    // Never consumes the event, so the wizard still receives its own progress messages.
    return false;
  }

 private:
  QWidget* m_target;
};

TEST_F(InstallWizard, ClosingWhileUploadingAsksAndInstallsNothing) {
  // Closed during the upload: asked, answered Yes, the dialog closes, the wizard leaves its
  // uploading state once the thread has ended and nothing is installed. The cancel may come
  // before the upload thread has started, or while it is sending a package of several portions.
  struct Case {
    const char* name;
    qint64 payload;
    bool atFirstProgress;
  } cases[] = {{"velm-lang-sv", 0, false}, {"velm-lang-fi", 24 * 1024 * 1024, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pack = Build(QLatin1String(c.name), QStringLiteral("lp_version=4"), c.payload);
    // Shows that the payload was stored uncompressed. The 24 * 1024 * 1024 zeros, 25165824 bytes,
    // would otherwise pack into a tiny file, and there might be no partial progress to react to.
    ASSERT_TRUE(QFileInfo(pack).size() > c.payload);
    Open(LangPack(4));
    EscapeOnFirstProgress escape(w.get());
    if (c.atFirstProgress) w->installEventFilter(&escape);
    w->edRPMFileName->setText(pack);
    messages = int(SuppressedMessages().size());
    w->btnNext->click();
    // The click itself puts the wizard into its uploading state; no event has been processed
    // since.
    ASSERT_EQ(w->ProgressState, lwsUploading);
    if (c.atFirstProgress) {
      QDeadlineTimer deadline(60000);
      // The loop also ends when the upload does, so a transfer that finishes without partial
      // progress fails at the assertion below at once and does not use up the minute.
      while (!escape.pressed && w->ProgressState == lwsUploading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      ASSERT_TRUE(escape.pressed);
    } else {
      // Sent straight after the click, with no turn of the event loop in between, to cancel as
      // early as possible.
      QTest::keyClick(w.get(), Qt::Key_Escape);
    }
    EXPECT_EQ(NewMessages(), QStringList{QStringLiteral("Do you want to terminate package installation?")});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), int(QDialog::Rejected));
    // Closing only hides the dialog. The object has to stay alive until the upload has ended, so
    // the wait comes before w.reset().
    WaitForTheEnd();
    // The wizard is hidden by now, so isVisible() would be false whatever the label's own state.
    // isVisibleTo() asks whether it would show if the wizard did.
    EXPECT_FALSE(w->lblDone->isVisibleTo(w.get()));
    EXPECT_FALSE(system->sim->system_store().package(4).has_value());
    w.reset();
  }
}

// The current version the wizard shows: the package's version line; none for a package without
// it; "unknown" when there is no package.
TEST_F(InstallWizard, TheCurrentClientVersionShown) {
  const QString prefix = QStringLiteral("Current version of Velmmobile client application: ");
  // The test writes straight into the folder that the simulator serves as its file manager area,
  // and the wizard then reads the file through the connection.
  const std::string area = system->sim->files().area_folder(Sim_Files::kFileManager, IO_UI);
  ASSERT_FALSE(area.empty());
  const QString jad = QString::fromStdString(area) + QStringLiteral("/velmmobile/bb/velmmobile.jad");
  QFile::remove(jad);
  Open(std::make_unique<TInstallMobileDecorator>());
  EXPECT_EQ(w->stCurrentVersion->text(), prefix + QStringLiteral("unknown"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(jad).path()));
  // The value is trimmed: "MIDlet-Version:  4.2.17 \r\n" is shown as 4.2.17. A file that exists
  // but lacks the line gives nothing after the prefix, unlike a missing file, which gives
  // "unknown".
  const struct {
    const char* jad;
    const char* shown;
  } cases[] = {{"MIDlet-Name: Velmmobile\r\nMIDlet-Version:  4.2.17 \r\n", "4.2.17"},
               {"MIDlet-Name: Velmmobile\n", ""}};
  for (const auto& c : cases) {
    QFile f(jad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.jad);
    f.close();
    // A new wizard for each case, opened after the file is closed, so that it starts with the
    // content just written.
    Open(std::make_unique<TInstallMobileDecorator>());
    EXPECT_EQ(w->stCurrentVersion->text(), prefix + QLatin1String(c.shown)) << c.jad;
  }
}

TEST_F(InstallWizard, TheClientPackageAndItsCurrentVersion) {
  Open(std::make_unique<TInstallMobileDecorator>());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Install Velmmobile Software"));
  // Only the prefix is checked, since this test does not put a version file in place itself.
  EXPECT_TRUE(w->stCurrentVersion->text().startsWith(QStringLiteral("Current version of Velmmobile client application: ")));
  const QString pack = Build(QStringLiteral("velmmobile_bb"), QStringLiteral("Applications"));
  w->edRPMFileName->setText(pack);
  w->btnNext->click();
  ASSERT_EQ(w->CurrentPage(), TdlgInstallWiz::wpUpload);
  WaitForTheEnd();
  EXPECT_EQ(w->lblDone->text(), QStringLiteral("Installation completed successfully")) << w->lblDone->text().toStdString();
  // Going back after a finished installation returns the state to lwsInitial as well as the page,
  // so the wizard is ready for another package.
  w->btnBack->click();
  EXPECT_EQ(w->CurrentPage(), TdlgInstallWiz::wpStartPage);
  EXPECT_EQ(w->ProgressState, lwsInitial);
}

TEST_F(InstallWizard, Pictures) {
  Open(LangPack(4));
  w->resize(460, 280);
  // A made-up path that never changes. The real packages lie in a temporary folder whose name
  // differs from run to run and would spoil the comparison.
  w->edRPMFileName->setText(QStringLiteral("/packs/velm-lang-de-2.1-5.noarch.rpm"));
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("install-wizard-file"));
  const QString pack = Build(QStringLiteral("velm-lang-nl"), QStringLiteral("lp_version=4"));
  w->edRPMFileName->setText(pack);
  w->btnNext->click();
  WaitForTheEnd();
  screenpicture::Settle(150);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("install-wizard-done"));
}

}  // namespace
