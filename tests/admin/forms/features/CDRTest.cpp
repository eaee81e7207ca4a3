// The CDR settings window against velmsim (127.0.0.242) and a MariaDB server of the test's own
// on the same address: the connection test through unixODBC and its named failures, the driver
// check over unixODBC's list, the stored settings (password sealed), the truncation policy, and
// the CDR port's service protection on a VelmFinch.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeEdit>

#include "CDRConnection.h"
#include "CDRLoginForm.h"
#include "ScreenPicture.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/ConnectionLost.h"
#include "core/WindowRegistry.h"
#include "kdb/modules/GlobalSettings.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "uilib/VelmUILibA.h"
#include "uilib/router/SWR_Exports.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

// The simulator is configured with this password in Options() and SetUp logs in with it, so both
// places must use the same constant.
constexpr const char* kCDRPassword = "CDR-Settings-Pw-242";
constexpr const char* kDbHost = "127.0.0.242";
// The test later searches the settings file for this text, so it must stay distinctive enough not
// to appear there by chance.
constexpr const char* kReaderPassword = "Rd_Pw-242";
// A password with every character of the connection-string syntax.
constexpr const char* kOddPassword = "p;w}x{=y";

// A MariaDB server in a temporary folder, listening on loopback only.
class TestMariaDB {
public:
  // Prepares a data folder, picks a port, starts the server, waits for it and creates the
  // accounts. The first step that fails ends the sequence with false and its reason in Error.
  bool Start() {
    const QString installDb = QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("mariadbd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (installDb.isEmpty() || daemon.isEmpty() || !FDir.isValid()) return Fail("MariaDB is not installed (scripts/setup)");
    const QString data = FDir.filePath(QStringLiteral("data"));
    QProcess init;
    init.start(installDb, {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, QStringLiteral("--user=root"),
                           QStringLiteral("--auth-root-authentication-method=socket"), QStringLiteral("--skip-test-db")});
    // A timeout or a program that cannot start makes waitForFinished() false; a run that ended
    // badly is caught by the exit code.
    if (!init.waitForFinished(120000) || init.exitCode() != 0) return Fail("mariadb-install-db failed: " + init.readAllStandardError());
    {
      // Port 0 lets the system choose a free port. The probe lives in this inner block so that its
      // socket is closed before the daemon binds the same port; kept open, it would make the
      // daemon fail.
      QTcpServer probe;
      if (!probe.listen(QHostAddress(QLatin1String(kDbHost)), 0)) return Fail("no free port");
      Port = probe.serverPort();
    }
    FSocket = FDir.filePath(QStringLiteral("sock"));
    // Error output joins standard output, so server.log receives both. The log lies in the
    // temporary folder and goes away with it.
    FServer.setProcessChannelMode(QProcess::MergedChannels);
    FServer.setStandardOutputFile(FDir.filePath(QStringLiteral("server.log")));
    FServer.start(daemon, {QStringLiteral("--no-defaults"), QStringLiteral("--user=root"), QStringLiteral("--datadir=") + data,
                           QStringLiteral("--socket=") + FSocket, QStringLiteral("--port=%1").arg(Port),
                           QStringLiteral("--bind-address=") + QLatin1String(kDbHost), QStringLiteral("--skip-name-resolve"),
                           QStringLiteral("--pid-file=") + FDir.filePath(QStringLiteral("pid"))});
    if (!FServer.waitForStarted(10000)) return Fail("mariadbd did not start");
    // Waits until the server accepts connections, for at most about 90 seconds (300 rounds of up
    // to 200 ms plus 100 ms). Running out of rounds is not reported here; the client call below
    // then fails and gives the reason.
    for (int i = 0; i < 300; ++i) {
      QTcpSocket s;
      s.connectToHost(QLatin1String(kDbHost), Port);
      if (s.waitForConnected(200)) break;
      QThread::msleep(100);
    }
    // arg() replaces a percent sign followed by a digit, so the '%' host wildcards stay as they
    // are. The passwords go into quoted SQL text without escaping, which works as long as they
    // hold no single quote or backslash.
    return Sql(QStringLiteral("CREATE DATABASE cdrdb; CREATE USER 'cdrreader'@'%' IDENTIFIED BY '%1';"
                              "GRANT SELECT ON cdrdb.* TO 'cdrreader'@'%';"
                              "CREATE USER 'odd'@'%' IDENTIFIED BY '%2'; GRANT SELECT ON cdrdb.* TO 'odd'@'%';")
                   .arg(QLatin1String(kReaderPassword), QLatin1String(kOddPassword)));
  }
  // Connects as root over the Unix socket without a password. The socket authentication chosen at
  // installation compares the operating system user, so the tests have to run as root.
  bool Sql(const QString& statements) {
    QProcess c;
    c.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-S"), FSocket, QStringLiteral("-u"),
                                       QStringLiteral("root"), QStringLiteral("-e"), statements});
    if (!c.waitForFinished(30000) || c.exitCode() != 0) return Fail("mariadb client failed: " + c.readAllStandardError());
    return true;
  }
  // Asks the server to end by itself first and kills it after 30 seconds. The last wait collects
  // the process after a kill. A server that never started or has already ended returns at once, so
  // calling this twice does no harm.
  void Stop() {
    if (FServer.state() == QProcess::NotRunning) return;
    FServer.terminate();
    if (!FServer.waitForFinished(30000)) FServer.kill();
    FServer.waitForFinished(5000);
  }
  ~TestMariaDB() { Stop(); }

  // Stays 0 until Start() has found a free port.
  quint16 Port = 0;
  std::string Error;

private:
  // Returns false so that a caller can record the reason and leave in one statement.
  bool Fail(const QByteArray& why) {
    Error = why.toStdString();
    return false;
  }
  // Declared before the process, so it is destroyed after it: the folder is removed when nothing
  // runs in it any more.
  QTemporaryDir FDir;
  QString FSocket;
  QProcess FServer;
};

// Shared by the suites built on CDRSystem, because preparing a server is slow. The first of them
// creates it and TestMariaDBStopper deletes it.
TestMariaDB* g_db = nullptr;

// The settings of a connection that works, used as the baseline: a test changes one aspect of its
// copy and knows what the difference must cause. The port comes from the running server, so the
// fixture has to be set up first.
TCDRConnectionSettings Reader() {
  TCDRConnectionSettings s;
  s.useVelm = false;
  s.driver = kCDRDefaultDriver;
  s.server = QLatin1String(kDbHost);
  s.port = g_db ? g_db->Port : 3306;
  s.dbname = QStringLiteral("cdrdb");
  s.login = QStringLiteral("cdrreader");
  s.password = QLatin1String(kReaderPassword);
  return s;
}

// Base of the fixtures that need both a simulator and the database; the derived class chooses the
// system type. The simulator is a member, so it exists before SetUp() logs in and outlives the
// disconnect in TearDown().
class CDRSystem : public ::testing::Test {
protected:
  explicit CDRSystem(std::int32_t systemType) : system{Options(systemType)} {}
  static void SetUpTestSuite() {
    // Runs once for each derived suite, and this check lets the later one reuse the server. A
    // failed start also leaves g_db set, so it is not repeated; FStartError then fails the tests
    // in SetUp().
    if (g_db) return;
    g_db = new TestMariaDB;
    if (!g_db->Start()) FStartError = g_db->Error;
  }
  void SetUp() override {
    ASSERT_TRUE(FStartError.empty()) << FStartError;
    ASSERT_TRUE(login_and_load(QString::fromStdString(system.address()), QLatin1String(kCDRPassword)));
    // The settings module is reached through a global accessor, so it is read again for the system
    // this test has just logged in to.
    KDB_Settings::SettingsModule().RefreshAll();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // Static because the constructor calls it while initializing system, before the members exist.
  static Velmsim_Options Options(std::int32_t systemType) {
    Velmsim_Options o = sim_options(0, 242, kCDRPassword);
    o.system_type = systemType;
    return o;
  }
  Sim_Fixture system;
  static inline std::string FStartError;
};

// The server of the tests ends with the program.
struct TestMariaDBStopper : ::testing::Environment {
  // Runs after the last test. Deleting the object stops the server through its destructor, and a
  // null pointer is harmless if no suite needed the database.
  void TearDown() override {
    delete g_db;
    g_db = nullptr;
  }
};
::testing::Environment* const mariadb_env = ::testing::AddGlobalTestEnvironment(new TestMariaDBStopper);

// On system type 1 the window hides the access check box, in contrast to type 9 used further down.
class CDRSettings : public CDRSystem {
protected:
  CDRSettings() : CDRSystem(1) {}
};

TEST_F(CDRSettings, TheDriverIsFoundInUnixODBCsList) {
  const QStringList drivers = TMySQLODBCChecker::InstalledDrivers();
  ASSERT_FALSE(drivers.isEmpty());
  // The stored name is not installed here: the installed MariaDB driver stands in for it.
  const QString d = TMySQLODBCChecker::ResolveDriver(kCDRDefaultDriver);
  // Either name is accepted, since the drivers installed depend on the machine.
  EXPECT_TRUE(d.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) || d.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)) << d.toStdString();
  EXPECT_EQ(TMySQLODBCChecker::ResolveDriver(drivers.first()), drivers.first());
}

TEST_F(CDRSettings, EachConnectionFailureIsNamed) {
  const QString driver = TMySQLODBCChecker::ResolveDriver(kCDRDefaultDriver);
  ASSERT_FALSE(driver.isEmpty());
  // A row alters a fresh copy of Reader(), so a failure can be traced to that one edit. The edits
  // are lambdas without captures, which is why they fit a plain function pointer. The closed port
  // is 1, or 2 should the server itself have been given port 1.
  struct Case {
    const char* what;
    void (*edit)(TCDRConnectionSettings&);
    const char* expected;  // "" = connects
  } cases[] = {
      {"good", [](TCDRConnectionSettings&) {}, ""},
      {"odd password", [](TCDRConnectionSettings& s) { s.login = QStringLiteral("odd"), s.password = QLatin1String(kOddPassword); }, ""},
      {"wrong password", [](TCDRConnectionSettings& s) { s.password = QStringLiteral("nope"); }, "Access denied"},
      {"unknown user", [](TCDRConnectionSettings& s) { s.login = QStringLiteral("nobody"); }, "Access denied"},
      {"unknown database", [](TCDRConnectionSettings& s) { s.dbname = QStringLiteral("nodb"); }, "nodb"},
      {"closed port", [](TCDRConnectionSettings& s) { s.port = quint16(g_db->Port == 1 ? 2 : 1); }, "Can't connect"},
      {"injected option", [](TCDRConnectionSettings& s) { s.password = QStringLiteral("x;DATABASE=mysql"); }, "Access denied"},
  };
  for (const Case& c : cases) {
    TCDRConnectionSettings s = Reader();
    c.edit(s);
    QString error;
    const bool ok = TestCDRConnection(CDRODBCConnectionString(s, driver), &error, 5);
    if (!*c.expected) {
      EXPECT_TRUE(ok) << c.what << ": " << error.toStdString();
    } else {
      EXPECT_FALSE(ok) << c.what;
      // A fragment is compared because the rest of the message is worded by the driver and the
      // server.
      EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << c.what << ": " << error.toStdString();
    }
  }
  // Values holding the syntax are braced, closing braces doubled.
  EXPECT_EQ(CDRConnectionValue(QStringLiteral("a}b;c")), QStringLiteral("{a}}b;c}"));
  // A value without syntax characters stays unbraced. In the one above, the brace in a}b;c is
  // doubled and the whole is then wrapped, which gives {a}}b;c}.
  EXPECT_EQ(CDRConnectionValue(QStringLiteral("plain")), QStringLiteral("plain"));
}

// Takes one window through its whole cycle: untouched, tested, edited, applied, read back and
// cancelled. Later steps rely on the values earlier ones left in the fields, so the order matters.
TEST_F(CDRSettings, TheWindowTestsStoresAndSealsTheConnection) {
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmCDRLoginData")));
  TfrmCDRLoginData w;
  w.resize(460, 420);
  w.show();
  // Not a VelmFinch or VelmOwl: access counts as enabled and the check box stays hidden.
  EXPECT_TRUE(w.EnableAccess());
  EXPECT_FALSE(w.cbEnableAccess->isVisible());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w.btnApply->isEnabled());

  // This pair is the password of the CDR login, read back below with GetLoginData(ltCDR). The
  // password for reaching the database is the separate edConnPassword.
  w.edPassword->setText(QStringLiteral("Cdr_Access-1"));
  w.edConfirm->setText(QStringLiteral("Cdr_Access-1"));
  w.rbCustom->setChecked(true);
  const TCDRConnectionSettings r = Reader();
  w.edServer->setText(r.server);
  w.edPort->setText(QString::number(r.port));
  w.edDBName->setText(r.dbname);
  w.edConnLogin->setText(r.login);
  // The wrong password comes first, so the success that follows can be put down to the password
  // alone.
  w.edConnPassword->setText(QStringLiteral("wrong"));
  QString message;
  EXPECT_FALSE(w.TestConnection(&message));
  EXPECT_TRUE(message.contains(QLatin1String("Access denied"))) << message.toStdString();
  // The outcome reaches both the caller's string and a message box; the tests read the boxes from
  // the suppressed list.
  EXPECT_EQ(SuppressedMessages().last(), message);
  w.edConnPassword->setText(r.password);
  EXPECT_TRUE(w.TestConnection(&message)) << message.toStdString();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Connected successfully"));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("CDR Settings"));

  // A port out of range marks the connection tab and blocks the test and Apply.
  w.edPort->setText(QStringLiteral("65536"));
  // The highest port number is 65535, so this value is the first one past the range.
  EXPECT_FALSE(w.btnTest->isEnabled());
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_FALSE(w.pcMain->tabIcon(1).isNull());
  w.edPort->setText(QString::number(r.port));
  EXPECT_TRUE(w.btnTest->isEnabled());

  // Night truncation at 02:30:00.
  w.rbNight->setChecked(true);
  EXPECT_TRUE(w.dtpTime->isEnabled());
  w.dtpTime->setTime(QTime(2, 30, 0));
  // The caption follows the state of the data: Close while nothing is pending, Cancel once
  // something was edited, and Close again after Apply.
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  screenpicture::Settle(100);
  w.pcMain->setCurrentIndex(1);
  w.edPort->setText(QStringLiteral("3306"));  // the server's port is free-chosen: a fixed one for the picture
  screenpicture::Settle(50);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("CDRSettings"));
  // The real port must be back before Apply, or the stored settings would differ from r in the
  // comparison below.
  w.edPort->setText(QString::number(r.port));
  ASSERT_TRUE(w.btnApply->isEnabled());
  w.btnApply->click();
  EXPECT_FALSE(w.IsDataChanged());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));

  // Reads the settings back from the system, so that the checks see what was stored and not what
  // the window holds.
  KDB_Settings::SettingsModule().RefreshAll();
  const KDB_Settings::TCDRSettings* cdr = KDB_Settings::SettingsModule().cdr();
  ASSERT_NE(cdr, nullptr);
  EXPECT_EQ(cdr->truncationSettings->behaviour, KDB_Settings::TCDRTruncationBehaviour::cdrtbByTime);
  // The time is kept as seconds since midnight: 2 * 3600 + 30 * 60 = 9000.
  EXPECT_EQ(cdr->truncationSettings->value, 9000);
  EXPECT_EQ(GetLoginData(ltCDR).password, QStringLiteral("Cdr_Access-1"));
  TCDRConnectionSettings stored = GetCDRConnectionSettings();
  TCDRConnectionSettings expected = r;
  EXPECT_TRUE(stored.Equals(expected)) << stored.server.toStdString() << ":" << stored.port;
  // The settings file never holds the password in the clear.
  QFile ini(FullIniFileName());
  // Stops the test if the file cannot be opened, because empty content would pass the next check
  // without proving anything.
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains(kReaderPassword));

  // Cancel with edits asks, then reloads the stored values.
  w.edServer->setText(QStringLiteral("elsewhere"));
  w.btnCloseCancel->click();
  EXPECT_EQ(w.edServer->text(), r.server);
}

// A stored CDR account in use: the login and password as the window stores them (encrypted by the
// library), the use flag as the system's own setting (a login change carries none).
void StoreCdrAccountInUse(Sim_Fixture& system) {
  // The change structure takes plain pointers into these buffers, so they have to live until
  // DMC_ChangeLoginData() has returned.
  QByteArray login("cdr_reader"), password("Cdr_Access-2");
  IPC_DBMgr::TLoginChange stored;
  // Zeroes the fields that are not set below. The cast to void pointer tells the compiler that
  // clearing the bytes is intended.
  std::memset(static_cast<void*>(&stored), 0, sizeof stored);
  stored.login.login = login.data();
  stored.login.password = password.data();
  stored.type = IPC_DBMgr::ltCDR;
  DMC_ChangeLoginData(&stored);
  std::string l, p;
  bool use = false;
  // Fetches login and password in the form the simulator holds them and writes the same values
  // back with the use flag set, so the account changes in nothing but that flag.
  ASSERT_TRUE(system.sim->login().service_login(IPC_DBMgr::ltCDR, &l, &p, &use));
  ASSERT_TRUE(system.sim->login().set_service_login(IPC_DBMgr::ltCDR, l, p, true));
}

// A login too long for the system's block is refused with its reason, and nothing is stored.
TEST_F(CDRSettings, ALoginTooLongToStoreIsRefusedWithItsReason) {
  // A failed ASSERT inside the helper ends the helper alone; this wrapper makes it end the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(StoreCdrAccountInUse(system));
  // Fixes the starting value, so that finding the same login at the end proves the refused change
  // left it alone.
  ASSERT_EQ(GetLoginData(ltCDR).login, QStringLiteral("cdr_reader"));

  TfrmCDRLoginData w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(w.edLogin->isVisible());
  ASSERT_TRUE(w.edLogin->isEnabled());
  QTest::mouseClick(w.edLogin, Qt::LeftButton);
  // Selects the old login so that the typed text replaces it.
  QTest::keyClick(w.edLogin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w.edLogin, QString(100, QLatin1Char('r')));
  // The field takes all 100 characters and Apply stays enabled, so the refusal has to come from
  // storing the login and not from a limit on typing.
  ASSERT_EQ(w.edLogin->text(), QString(100, QLatin1Char('r')));
  ASSERT_TRUE(w.btnApply->isEnabled()) << (w.Errors().empty() ? "" : w.Errors().front().message.toStdString());
  // Counts the boxes shown so far. The list from this position on holds what the click caused, and
  // comparing it whole requires exactly one message.
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("The login or password is too long")});
  EXPECT_EQ(GetLoginData(ltCDR).login, QStringLiteral("cdr_reader"));
}

// A login stored from the window keeps the account in use: the change carries the login and
// password only, so the window shows its login fields again when it opens next.
TEST_F(CDRSettings, AStoredLoginKeepsTheAccountInUse) {
  ASSERT_NO_FATAL_FAILURE(StoreCdrAccountInUse(system));
  {
    // This window is destroyed at the end of the block, so the second one starts afresh and has to
    // load the login from the system.
    TfrmCDRLoginData w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.edLogin->isVisible());
    QTest::mouseClick(w.edLogin, Qt::LeftButton);
    QTest::keyClick(w.edLogin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.edLogin, QStringLiteral("cdr_writer"));
    ASSERT_TRUE(w.btnApply->isEnabled());
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
  }
  const TLoginData now = GetLoginData(ltCDR);
  EXPECT_EQ(now.login, QStringLiteral("cdr_writer"));
  EXPECT_TRUE(now.useLogin);
  TfrmCDRLoginData again;
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_TRUE(again.edLogin->isVisible());
  EXPECT_EQ(again.edLogin->text(), QStringLiteral("cdr_writer"));
}

// Without a driver the check says what to install; run in a fresh process, as the driver
// manager reads its list's location once.
TEST(CDRDriverCheck, WithoutADriverTheCheckSaysWhatToInstall) {
  // Needs neither the simulator nor the database, hence no fixture. The empty odbcinst.ini gives
  // the driver manager a list without entries.
  QTemporaryDir empty;
  QFile(empty.filePath(QStringLiteral("odbcinst.ini"))).open(QIODevice::WriteOnly);
  const QByteArray old = qgetenv("ODBCSYSINI");
  // Set before the child process starts, because the child inherits the environment.
  qputenv("ODBCSYSINI", empty.path().toUtf8());
  // This style runs the test program again for the child instead of just forking, so the child has
  // no driver list loaded by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations failing in the child would not reach the parent, so the conditions are folded
  // into the exit code, 0 if they all hold. The driver name starts as "x", so finding it empty
  // shows that the check cleared it.
  EXPECT_EXIT(
      {
        QString driver = QStringLiteral("x");
        const bool ok = TMySQLODBCChecker::InstalledDrivers().isEmpty() && !TMySQLODBCChecker::CheckAndInstall(kCDRDefaultDriver, &driver) &&
                        driver.isEmpty() && SuppressedMessages().value(SuppressedMessages().size() - 1) == TMySQLODBCChecker::MissingDriverText();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Puts the variable back for the tests that follow, and removes it again if it had no value, as
  // an empty one is not the same as none.
  if (old.isEmpty())
    qunsetenv("ODBCSYSINI");
  else
    qputenv("ODBCSYSINI", old);
}

// A VelmFinch: the CDR port is a protected service of the software router.
class CDRServiceProtection : public CDRSystem {
protected:
  CDRServiceProtection() : CDRSystem(9) {}
  // The router's service ids of SIP and of the CDR port on this system.
  static constexpr int kSip = 11;
  // The window works this id out by itself; a test below compares it with CDRColumnId().
  static constexpr int kCdr = 15;
  // One interface with the CDR service dropped (or allowed) and SIP allowed.
  static void Seed(bool cdrAllowed = false) {
    // The table is built from local arrays and string literals, so it must not be passed to the
    // library's Free function. Lists are pairs of length and pointer, as in {2, svcs}, and the
    // length has to match its array.
    SWR::t_svcprt_svc svcs[2] = {{kSip, SWR::SVCPRT_STATE_ALLOW},
                                 {kCdr, cdrAllowed ? SWR::SVCPRT_STATE_ALLOW : SWR::SVCPRT_STATE_DROP}};
    SWR::t_svcprt_subnet subnet{const_cast<char*>("192.168.1.0/24")};
    SWR::t_svcprt_net net{const_cast<char*>("lan"), {1, &subnet}};
    SWR::t_svcprt_int_list in{const_cast<char*>("eth0"), const_cast<char*>(""), const_cast<char*>("lan"),
                              const_cast<char*>(""), const_cast<char*>(""), {2, svcs}};
    SWR::t_svcprt_data_list data{SWR::SVCPRT_OK, {1, &in}, {1, &net}};
    SWR::t_svcprt_data_result result{};
    SWR_Set_Svc_Prt_Data(&result, &data);
    ASSERT_EQ(result.err, SWR::SVCPRT_OK);
    // The new table takes effect in steps: it is set, started as a trial and then committed, the
    // last two naming it by the hash that setting it returned.
    SWR_Start_Trial_Svc_Prt_Data(result.hash);
    SWR_Commit_Svc_Prt_Data(result.hash);
  }
  static std::vector<std::pair<int, int>> Services() {
    // Flattens the services of the interfaces into pairs of id and state, in table order. With the
    // one interface from Seed() that is SIP followed by CDR, and the comparisons depend on this
    // order.
    SWR::t_svcprt_data_list data{};
    SWR_Get_Svc_Prt_Data(&data);
    std::vector<std::pair<int, int>> out;
    for (xrpc_uint32_t i = 0; i < data.int_list.len; ++i)
      for (xrpc_uint32_t j = 0; j < data.int_list.val[i].svc_list.len; ++j)
        out.emplace_back(int(data.int_list.val[i].svc_list.val[j].id), int(data.int_list.val[i].svc_list.val[j].state));
    // The library allocated the lists. The numbers have been copied out by now, so nothing in the
    // result points into the released memory.
    SWR::t_svcprt_data_list_Free(&data);
    return out;
  }
};

// The service table cannot be read: the error is shown and access reads as closed. (The library
// drops the connection on the reply error; its restore dialog is not this test's.)
TEST_F(CDRServiceProtection, AnUnreadableServiceTableIsShownAndAccessReadsClosed) {
  // The port starts open, so a closed reading can come from the failed read and not from the
  // stored state.
  Seed(true);
  SetIgnoreLostConnection(true);
  struct Restore {
    // Resetting the flag in a destructor also covers an ASSERT that leaves the test early.
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  // The window reads the table in its constructor, so the fault is in place before that and lifted
  // directly after it.
  ASSERT_TRUE(system.sim->configure("faults", "error:0x010100dc=3"));  // Get_Svc_Prt_Table
  const int shown = SuppressedMessages().size();
  TfrmCDRLoginData w;
  ASSERT_TRUE(system.sim->configure("faults", ""));
  ASSERT_GT(SuppressedMessages().size(), shown);
  const QStringList boxes = SuppressedMessages().mid(shown);
  // Other boxes may appear beside this one, so a single match is enough. The start and the closing
  // quote are compared, leaving the reason between them open.
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const QString& m) {
    return m.startsWith(QStringLiteral("Error occured while reading interface info\r\nErorr:\"")) && m.endsWith(QLatin1Char('"'));
  })) << boxes.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w.EnableAccess());
  EXPECT_FALSE(w.cbEnableAccess->isChecked());
}

TEST_F(CDRServiceProtection, AccessOpensAndClosesTheCDRPort) {
  // The CDR port starts out dropped and SIP allowed.
  Seed();
  {
    TfrmCDRLoginData w;
    w.show();
    EXPECT_EQ(w.CDRColumnId(), kCdr);
    EXPECT_FALSE(w.EnableAccess());
    EXPECT_TRUE(w.cbEnableAccess->isVisible());
    EXPECT_FALSE(w.edPassword->isEnabled());
    // setText() also works on a disabled field, so both passwords are in place when access is
    // switched on.
    w.edPassword->setText(QStringLiteral("abc"));
    w.edConfirm->setText(QStringLiteral("abc"));
    w.cbEnableAccess->setChecked(true);
    EXPECT_TRUE(w.edPassword->isEnabled());
    ASSERT_TRUE(w.btnApply->isEnabled());
    w.btnApply->click();
    EXPECT_TRUE(w.EnableAccess());
  }
  // SIP is compared too: opening the CDR port must leave the other service as it was.
  EXPECT_EQ(Services(), (std::vector<std::pair<int, int>>{{kSip, SWR::SVCPRT_STATE_ALLOW}, {kCdr, SWR::SVCPRT_STATE_ALLOW}}));
  // "Regular" keeps the system's size limit in the value.
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(KDB_Settings::SettingsModule().cdr()->truncationSettings->behaviour, KDB_Settings::TCDRTruncationBehaviour::cdrtbBySize);
  EXPECT_EQ(KDB_Settings::SettingsModule().cdr()->truncationSettings->value, 100000);
  // This window is never shown. Its state is loaded on construction, and click() works on a hidden
  // button as long as it is enabled.
  TfrmCDRLoginData w;
  EXPECT_TRUE(w.EnableAccess());
  EXPECT_TRUE(w.cbEnableAccess->isChecked());
  w.cbEnableAccess->setChecked(false);
  w.btnApply->click();
  // Closing access sets the service back to dropped; its entry stays in the table and SIP remains
  // allowed.
  EXPECT_EQ(Services(), (std::vector<std::pair<int, int>>{{kSip, SWR::SVCPRT_STATE_ALLOW}, {kCdr, SWR::SVCPRT_STATE_DROP}}));
}

}  // namespace
