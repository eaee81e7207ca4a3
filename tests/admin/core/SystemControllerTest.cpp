// The system-controller calls' error policies, the technical-support status texts, the patch
// manager's result handling and the "Connection Error" window, over installed stand-in calls.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/SysNotReady.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "CoreTestEnvironment.h"
#include "HelpProbe.h"

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemControllerCalls() = {};
    ResetSimulatorCache();
    Globals().optTechSupport = QStringLiteral("ts.example");
    Globals().optVelmBoxIPAddress = QStringLiteral("10.1.2.3");
  }
  void TearDown() override {
    SystemControllerCalls() = {};
    ResetSimulatorCache();
  }
};

// Records the help pages the program opens.
class PageOpener : public QObject {
  Q_OBJECT
 public:
  QStringList opened;  // file names, in order
  // QDesktopServices calls the handler by method name, so the method has to be invokable through
  // the meta-object. Only the file name is kept because the folder is a temporary one whose path
  // differs on each run.
  Q_INVOKABLE void open(const QUrl& u) { opened << QFileInfo(u.toLocalFile()).fileName(); }
};

}  // namespace

TEST_F(Controller, TheSimulatorQuestionIsAskedOnceAndAFailureAnswersTrueWithoutCaching) {
  int asked = 0;
  bool fail = true;
  SystemControllerCalls().IsSimulator = [&] {
    ++asked;
    if (fail) throw ECommunicationError(QStringLiteral("down"));
    return false;
  };
  EXPECT_TRUE(Is_Simulator());
  fail = false;
  EXPECT_FALSE(Is_Simulator());
  EXPECT_FALSE(Is_Simulator());
  // Three questions make two calls: the first throws and leaves nothing cached, the second gets
  // false and caches it, and the third is answered from the cache.
  EXPECT_EQ(asked, 2);
}

TEST_F(Controller, ReadsThatOnlyInformFallBackSilently) {
  // Nothing installed: the calls are missing.
  bool console = true;
  // The flag starts as true, so finding it false afterwards proves that the fallback writes it and
  // does not just leave it alone.
  EXPECT_FALSE(IsRecoveryModeAvailableEx(console));
  EXPECT_FALSE(console);
  EXPECT_FALSE(IsFWUpgradeInProgress());
  EXPECT_FALSE(VelmRebootRequired());  // shown once, answered false
  SystemControllerCalls().GetSystemStatus = [] { return TSystemRunStatus{0, 1, true}; };
  EXPECT_TRUE(IsFWUpgradeInProgress());
  EXPECT_TRUE(VelmRebootRequired());
  QByteArray asked;
  SystemControllerCalls().IsEmergencyConnectionReady = [&](const QByteArray& a, bool& c) {
    asked = a;
    c = true;
    return true;
  };
  EXPECT_TRUE(IsRecoveryModeAvailableEx(console));
  EXPECT_TRUE(console);
  // The caller passes no address; the one asked about is the global box address set in SetUp.
  EXPECT_EQ(asked, "10.1.2.3");
}

TEST_F(Controller, ConsolePortAndTunnelTexts) {
  struct Case {
    const char* address;
    bool console;
  } addresses[] = {{"192.168.1.100", true}, {"192.168.1.100 ", false}, {"192.168.1.10", false}};
  // The match is on the whole string: a trailing space or a missing last digit is enough to make
  // it false.
  for (const Case& c : addresses) {
    Globals().optVelmBoxIPAddress = QLatin1String(c.address);
    EXPECT_EQ(SC_IsConsolePort(), c.console) << c.address;
  }
  struct Text {
    int status;
    bool disconnected;
    // Compared exactly, spacing included: the disconnected text has no space before its colon,
    // while the other two have one.
    const char* text;
  } texts[] = {
      {CS_NOT_RUNNING, true, "Technical support: Disconnected"},
      {CS_NOT_RUNNING, false, ""},
      {CS_CONNECTING, false, "Technical support : Connecting to ts.example  ..."},
      {CS_CONNECTED, true, "Technical support : Connected to ts.example"},
  };
  for (const Text& t : texts) {
    // A non-empty start value shows that the text is overwritten even where the expected result is
    // empty, as for a tunnel that is not running and not reported as disconnected.
    QString s = QStringLiteral("old");
    EXPECT_EQ(Analyze_CS_Status(t.status, t.disconnected, s), t.status);
    EXPECT_EQ(s, QLatin1String(t.text));
  }
}

TEST_F(Controller, PatchFailuresWithTextRaiseAndOthersReturnTheirCode) {
  TPatchResult next;
  SystemControllerCalls().InstallPatch = [&](const QByteArray&) { return next; };
  SystemControllerCalls().GetPatchInfo = [&](int) { return next; };
  TPatchManager pm;
  // An error code together with text raises; the message arrives without its trailing newline.
  next = {PAM_ERROR, "Patch does not fit\n"};
  try {
    pm.Install(QStringLiteral("p1.tgz"));
    ADD_FAILURE() << "no exception";
  } catch (const EVelmError& e) {
    EXPECT_EQ(e.Message(), "Patch does not fit");
  }
  // The same path without text does not raise: the code is returned and no warning is kept.
  next = {PAM_BUSY, ""};
  EXPECT_EQ(pm.Install(QStringLiteral("p1.tgz")), PAM_BUSY);
  EXPECT_TRUE(pm.Warning().isEmpty());
  // Text that comes with success is not an error; it is kept as the warning, again without the
  // newline.
  next = {PAM_OK, "Restart advised\n"};
  EXPECT_EQ(pm.Install(QStringLiteral("p1.tgz")), PAM_OK);
  EXPECT_EQ(pm.Warning(), "Restart advised");
  next = {PAM_OK, "Patch 7: fixes"};
  EXPECT_EQ(pm.GetInfo(7), "Patch 7: fixes");
  next = {PAM_NO_SCRIPT, ""};
  EXPECT_EQ(pm.GetInfo(7), "");
  // An overlong text is cut: 300 characters in, 255 kept.
  next = {PAM_OK, QByteArray(300, 'x')};
  pm.Install(QStringLiteral("p1.tgz"));
  EXPECT_EQ(pm.Warning().size(), 255);
}

TEST_F(Controller, TheNotReadyWindowShowsTheStatesAndOffersRecoveryOnlyOnTheConsolePort) {
  int state = 6;
  int tunnel = CS_CONNECTING;
  bool console = false;
  QByteArray emergAddress;
  SystemControllerCalls().GetNonReadySystemStatus = [&] {
    // A negative state is this test's switch for a failing status call; other values are reported
    // as they are.
    if (state < 0) throw ECommunicationError(QStringLiteral("gone"));
    return TSystemRunStatus{state, 0, false};
  };
  SystemControllerCalls().CSStatusEmerg = [&](const QByteArray& a, int) {
    emergAddress = a;
    return tunnel;
  };
  SystemControllerCalls().IsEmergencyConnectionReady = [&](const QByteArray&, bool& c) {
    c = console;
    return true;
  };
  {
    TdlgSysNotReady dlg(QStringLiteral("10.9.9.9"));
    dlg.show();
    EXPECT_EQ(dlg.ConnStatus()->text(), "VelmN Ready");
    EXPECT_EQ(dlg.CSStatus()->text(), "Technical support : Connecting to ts.example  ...");
    EXPECT_FALSE(dlg.SupportButton()->isEnabled());
    // The recovery call itself answers true here; the console flag being false is what keeps the
    // button disabled.
    EXPECT_FALSE(dlg.EmergencyButton()->isEnabled());
    EXPECT_EQ(emergAddress, "10.9.9.9");
    state = -1;
    tunnel = CS_NOT_RUNNING;
    // Called directly, so the changed state and tunnel show at once without waiting for a periodic
    // check.
    dlg.CheckStatus();
    EXPECT_EQ(dlg.ConnStatus()->text(), "Connection Broken");
    EXPECT_EQ(dlg.CSStatus()->text(), "Technical support: Disconnected");
    EXPECT_TRUE(dlg.SupportButton()->isEnabled());
    // Opening the tunnel fails: the label says so and the button is disabled.
    dlg.SupportButton()->click();
    EXPECT_EQ(dlg.CSStatus()->text(), "Attempt to initiate Technical Support connection failed");
    EXPECT_FALSE(dlg.SupportButton()->isEnabled());
    dlg.hide();
  }
  console = true;
  state = 9;
  QByteArray server;
  SystemControllerCalls().CSConnectEmerg = [&](const QByteArray&, const QByteArray& s, int) { server = s; };
  TdlgSysNotReady dlg(QStringLiteral("10.9.9.9"));
  dlg.show();
  EXPECT_EQ(dlg.ConnStatus()->text(), "Ready");
  // Fatal on purpose: click() does nothing on a disabled button, so the result check further down
  // would fail for a misleading reason.
  ASSERT_TRUE(dlg.EmergencyButton()->isEnabled());
  tunnel = CS_NOT_RUNNING;
  dlg.CheckStatus();
  dlg.SupportButton()->click();
  EXPECT_EQ(server, "ts.example");
  dlg.EmergencyButton()->click();
  // The window was opened with show(), not exec(), so the outcome of the recovery button is read
  // from the dialog's result.
  EXPECT_EQ(dlg.result(), mrRetry);
  EXPECT_EQ(TdlgSysNotReady::StatusText(10), "");
}

// Help of the not-ready window opens its topic once: by itself during the first login, through the
// help module once the main window exists (a re-login after a lost connection).
TEST_F(Controller, TheNotReadyWindowsHelpOpensItsTopicOnce) {
  SystemControllerCalls().GetNonReadySystemStatus = [] { return TSystemRunStatus{3, 0, false}; };
  SystemControllerCalls().CSStatusEmerg = [](const QByteArray&, int) { return int(CS_NOT_RUNNING); };
  SystemControllerCalls().IsEmergencyConnectionReady = [](const QByteArray&, bool& c) {
    c = false;
    return true;
  };
  QTemporaryDir help;
  ASSERT_TRUE(help.isValid());
  // The pages are created empty; they only have to exist in the help folder.
  for (const char* page : {"index.html", "1139.html"}) {
    QFile f(QDir(help.path()).filePath(QLatin1String(page)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  MainFormServices().HelpFolder = [&] { return help.path(); };
  PageOpener opener;
  // Takes over file URLs for the whole process, so pages are recorded here and not opened on the
  // desktop.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
  const struct {
    bool helpModule;
    QStringList opened;
    QList<qintptr> requested;
  } cases[] = {
      {false, {QStringLiteral("1139.html")}, {}},
      {true, {}, {1139}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.helpModule);
    std::unique_ptr<HelpProbe> probe;
    // While the probe exists the topic reaches it as the number 1139 and no page is opened;
    // without it the window opens 1139.html itself.
    if (c.helpModule) probe = std::make_unique<HelpProbe>();
    opener.opened.clear();
    TdlgSysNotReady dlg(QStringLiteral("10.9.9.9"));
    dlg.show();
    auto* button = dlg.findChild<QPushButton*>(QStringLiteral("btnHelp"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.opened, c.opened);
    if (probe) EXPECT_EQ(probe->requested, c.requested);
    dlg.hide();
  }
  // The handler and the folder call refer to locals of this test, and TearDown does not reset
  // either, so both are removed here.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  MainFormServices().HelpFolder = nullptr;
}

#include "SystemControllerTest.moc"
