// The mail-server connector's windows against velmsim (127.0.0.242) and a connector of the test's
// own behind the connector interface (the real one is a service of another platform): the
// not-installed notice, the login and what it stores (the password sealed on this computer only,
// names only with "Save login info"), the communicator's status, start and stop, the lost
// connection and its re-login, and the parameters dialog.
#include <gtest/gtest.h>

#include <QTest>

#include "core/ServerRecords.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <elf.h>

#include <cstring>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "ExchangeConnector.h"
#include "ExchangeForms.h"
#include "ScreenPicture.h"
#include "common/VelmIni.h"
#include "common/VelmVersionNote.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kExchangePassword = "Exchange-Conn-Pw-242";

// A connector whose state the test sets; every call is recorded.
struct TestConnector : IExchangeConnector {
  // Operations are logged in call order, before any failure is raised, so a refused call still
  // shows up here. Reads and property setters are not logged, which lets a test take calls.last()
  // as the last operation.
  QStringList calls;
  // The windows' texts in the tests give the codes their meaning. objectState is 0 when logged
  // out, 1 while a login runs and 2 when logged in. serviceStatus 7 is shown as "Stopped" and 4 as
  // "Running". A fresh connector is therefore logged out with its service stopped.
  int objectState = 0, serviceStatus = 7, port = 2000;
  // failReads makes the getters that go through Check() raise, which plays a lost connection.
  // failLogin touches only the synchronous Login(), while LoginAsync() fails through the failing
  // field instead.
  bool autoRestart = false, failReads = false, failLogin = false;
  // The operation that raises next, with its text ("LoginAsync", "Start", "Stop", "Save").
  QString failing;
  // The version matters to the upgrade test, which writes binaries that are equal to it or one
  // step newer.
  QString server = QStringLiteral("mail.example.com"), mailbox = QStringLiteral("velm"), version = QStringLiteral("2.1.0");
  std::optional<TExchangeJob> job;

  // Called first by the getters that depend on a live connection. Mailbox() and Port() skip it and
  // answer even while failReads is set.
  void Check() {
    if (failReads) throw EExchangeConnectorError(QStringLiteral("RPC server unavailable"));
  }
  // Raises when failing names exactly this operation. The field holds one name and stays set until
  // a test clears or replaces it, so the same call keeps failing. "Upgrade" is accepted here as
  // well.
  void Fails(const char* op) {
    if (failing == QLatin1String(op)) throw EExchangeConnectorError(QStringLiteral("Access is denied"));
  }
  void Disconnect() override { calls << QStringLiteral("Disconnect"); }
  // Only begins the login: the state goes to 1 and stays there until the test sets 2 by hand, so a
  // test can look at the dialog while it waits. A raised failure leaves the state as it was,
  // because Fails() comes before the assignment.
  void LoginAsync(const QString& h, const QString& u, const QString& p) override {
    calls << QStringLiteral("LoginAsync %1 %2 %3").arg(h, u, p);
    Fails("LoginAsync");
    objectState = 1;
  }
  // The synchronous login finishes at once in state 2. Clearing failReads makes the connection
  // readable again, so a window that logs in after a loss finds working data on its next read.
  void Login(const QString& h, const QString& u, const QString& p) override {
    calls << QStringLiteral("Login %1 %2 %3").arg(h, u, p);
    if (failLogin) throw EExchangeConnectorError(QStringLiteral("denied"));
    objectState = 2;
    failReads = false;
  }
  int ObjectState() override { Check(); return objectState; }
  int ServiceStatus() override { Check(); return serviceStatus; }
  QString BinaryVersion() override { Check(); return version; }
  QString ExchangeServer() override { Check(); return server; }
  void SetExchangeServer(const QString& v) override { server = v; }
  QString Mailbox() override { return mailbox; }
  void SetMailbox(const QString& v) override { mailbox = v; }
  int Port() override { return port; }
  void SetPort(int v) override { port = v; }
  bool AutoRestart() override { Check(); return autoRestart; }
  void SetAutoRestart(bool v) override { autoRestart = v; }
  QString ConnectorState() override { Check(); return QStringLiteral("Synchronizing"); }
  std::optional<TExchangeJob> ConnectorJob() override { Check(); return job; }
  // The status changes after Fails(), so a refused start leaves the service at 7 and the button's
  // text must stay "&Start". Stop() keeps the same order.
  void Start() override { calls << QStringLiteral("Start"); Fails("Start"); serviceStatus = 4; }
  void Stop() override { calls << QStringLiteral("Stop"); Fails("Stop"); serviceStatus = 7; }
  void Save() override { calls << QStringLiteral("Save"); Fails("Save"); }
  // The hook runs before the failure check, in the middle of the window's own call. A test can
  // thus see what the window shows while the connector takes the binary, in the failing case too.
  void UpgradeBinary(const QString& path) override {
    calls << QStringLiteral("Upgrade ") + path;
    if (onUpgrade) onUpgrade();
    Fails("Upgrade");
  }
  std::function<void()> onUpgrade;
};

// A program file carrying only a version note with that file version, as the build writes one.
bool WriteVersionedFile(const QString& path, const QByteArray& fileVersion) {
  // The explicit length keeps the embedded zero bytes, at which a plain C string would end. The
  // table starts with the empty name at offset 0, then ".shstrtab" at 1 and the note section's
  // name at 11.
  const QByteArray names = QByteArray("\0.shstrtab\0" VELM_VERSION_NOTE_SECTION "\0", int(sizeof(".shstrtab") + sizeof(VELM_VERSION_NOTE_SECTION) + 1));
  // The key's length of 12 takes in its closing zero, and the value gets a zero of its own. For
  // "2,1,0" that makes 12 + 5 + 1 = 18 bytes.
  QByteArray desc = QByteArray("FileVersion", 12) + fileVersion + QByteArray(1, '\0');
  // The size is taken before the padding, since an ELF note records the unpadded length. With 18
  // bytes the next line adds (4 - 2) % 4 = 2 zeros. The outer % 4 keeps a length that already fits
  // from getting four more.
  const std::uint32_t descsz = std::uint32_t(desc.size());
  desc.append(QByteArray(int((4 - desc.size() % 4) % 4), '\0'));
  QByteArray note;
  // The note header's three words in ELF order: name size with its closing zero, unpadded
  // description size, type.
  const std::uint32_t head[3] = {std::uint32_t(sizeof(VELM_VERSION_NOTE_NAME)), descsz, VELM_VERSION_NOTE_TYPE};
  note.append(reinterpret_cast<const char*>(head), sizeof head);
  // Note names are also padded to a multiple of four. The fixed 8 bytes suit a name that takes
  // five to eight bytes with its closing zero, so a name of another length needs a new number
  // here.
  note.append(QByteArray(VELM_VERSION_NOTE_NAME "\0\0\0", 8));
  note.append(desc);
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof eh;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  // Three sections: the obligatory null entry, the names at index 1 and the note at index 2.
  // e_shstrndx must keep pointing at the names, or the note section cannot be found by its name.
  eh.e_shnum = 3;
  eh.e_shstrndx = 1;
  // Offsets follow the order of the writes below: header, names, note, section table. Changing one
  // order without the other would make the table point at the wrong bytes.
  const quint64 namesAt = sizeof eh, noteAt = namesAt + quint64(names.size());
  eh.e_shoff = noteAt + quint64(note.size());
  Elf64_Shdr sh[3]{};
  sh[1].sh_type = SHT_STRTAB;
  sh[1].sh_name = 1;
  sh[1].sh_offset = namesAt;
  sh[1].sh_size = quint64(names.size());
  sh[2].sh_type = SHT_NOTE;
  // Skips the leading zero and ".shstrtab" with its closing zero: 1 + 10 = 11.
  sh[2].sh_name = 1 + sizeof(".shstrtab");
  sh[2].sh_offset = noteAt;
  sh[2].sh_size = quint64(note.size());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(reinterpret_cast<const char*>(&eh), sizeof eh);
  f.write(names);
  f.write(note);
  f.write(reinterpret_cast<const char*>(sh), sizeof sh);
  // The write results are not looked at one by one, because QFile keeps the error of a failed
  // write and a single check at the end covers the four.
  return f.error() == QFileDevice::NoError;
}

// Points at the connector made last by the factory and does not own it. It is valid only as long
// as TExchangeConnector keeps that object.
TestConnector* g_connector = nullptr;

// Delivers the monitor timer's message by hand, so a test decides when a window polls the
// connector and need not wait for a real timer. The effect can be checked on the next line.
void Tick(QObject* w) { qtvcl::MessageBus::Send(w, VELM_MONITOR_TIMER); }

// Runs each test against a simulator of its own, logged in, with a fresh TestConnector behind the
// factory. googletest builds the object before SetUp and destroys it after TearDown, so the
// simulator is there for both the login and the disconnect.
class Exchange : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.242"), QLatin1String(kExchangePassword)));
    // Every right is granted, so a disabled button in these tests comes from the connector's state
    // and not from the profile.
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    KDB_Settings::SettingsModule().RefreshAll();
    TExchangeConnector::SetFactory([] {
      auto c = std::make_unique<TestConnector>();
      // The pointer is taken before the move, since c is empty afterwards.
      g_connector = c.get();
      return std::unique_ptr<IExchangeConnector>(std::move(c));
    });
    // Asking for the connector here makes the factory run, so g_connector is set before a test
    // body uses it. Several tests change it in their first line.
    ASSERT_NE(TExchangeConnector::Get(), nullptr);
  }
  void TearDown() override {
    // The factory goes first and the bare pointer right after it, so the next test cannot reach
    // this test's connector. The global classes are freed before the connection they were loaded
    // over is closed.
    TExchangeConnector::SetFactory({});
    g_connector = nullptr;
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // Fills in a complete login with "Enable" checked. Domain and user reach the connector joined as
  // CORP\ann. Tests differ only in save, and one unchecks "Enable" again afterwards.
  static void Fill(TdlgExchangeLogin& d, bool save) {
    d.chbEnable->setChecked(true);
    d.velmipHost->SetText(QStringLiteral("192.168.1.20"));
    d.edUser->setText(QStringLiteral("ann"));
    d.edDomain->setText(QStringLiteral("CORP"));
    d.edPassword->setText(QStringLiteral("Mail-Pw;1"));
    d.chbSaveLoginInfo->setChecked(save);
  }
  Sim_Fixture system{sim_options(0, 242, kExchangePassword)};
};

TEST_F(Exchange, WithoutAConnectorTheWindowsSaySo) {
  // An empty factory replaces the one from SetUp and stands for a computer where the connector is
  // not installed.
  TExchangeConnector::SetFactory({});
  TdlgExchangeLogin d;
  d.show();
  EXPECT_TRUE(d.lblNoConnector->isVisible());
  EXPECT_FALSE(d.btnOK->isEnabled());
  TftmExchangeCommunicator w;
  w.show();
  EXPECT_EQ(w.nStatus->toPlainText(), TExchangeConnector::NotInstalledText());
  EXPECT_FALSE(w.btnStartStop->isEnabled());
  EXPECT_FALSE(w.btnConfigure->isEnabled());
}

TEST_F(Exchange, ALoginStoresTheSettingsAndSealsThePassword) {
  {
    TdlgExchangeLogin d;
    // A fixed size, because the dialog is compared with a stored picture further down.
    d.resize(360, 260);
    d.show();
    EXPECT_FALSE(d.lblNoConnector->isVisible());
    Fill(d, true);
    d.OKClick();
    EXPECT_TRUE(d.LoginInProgress());
    ASSERT_TRUE(g_connector);
    // The old session is dropped before the new login starts, and OK uses the asynchronous login.
    // The dialog therefore stays open with LoginInProgress() true until a tick sees state 2.
    EXPECT_EQ(g_connector->calls, (QStringList{QStringLiteral("Disconnect"), QStringLiteral("LoginAsync 192.168.1.20 CORP\\ann Mail-Pw;1")}));
    // Logging in: the dialog waits.
    Tick(&d);
    EXPECT_TRUE(d.isVisible());
    screenpicture::Settle(100);
    screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ExchangeLogin"));
    g_connector->objectState = 2;
    Tick(&d);
    EXPECT_FALSE(d.LoginInProgress());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
  }
  // Read again from the system, so the checks see what was really stored and not a copy that the
  // dialog changed in memory.
  KDB_Settings::SettingsModule().RefreshAll();
  const KDB_Settings::TMSExchangeSettings* s = KDB_Settings::SettingsModule().exchange();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->enabled);
  EXPECT_TRUE(s->save_login_info);
  EXPECT_EQ(s->login, QStringLiteral("ann"));
  EXPECT_EQ(s->domain, QStringLiteral("CORP"));
  EXPECT_TRUE(s->password.isEmpty());  // never on the system
  EXPECT_EQ(ExchangeSavedPassword(), QStringLiteral("Mail-Pw;1"));
  // The password can be read back through ExchangeSavedPassword(), yet its plain text must not
  // stand in the settings file, so the raw bytes are searched.
  QFile ini(FullIniFileName());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("Mail-Pw;1"));
  // The next dialog fills the saved login in.
  TdlgExchangeLogin again;
  EXPECT_EQ(again.edUser->text(), QStringLiteral("ann"));
  EXPECT_EQ(again.edPassword->text(), QStringLiteral("Mail-Pw;1"));
  EXPECT_EQ(again.velmipHost->Text(), QStringLiteral("192.168.1.20"));
}

TEST_F(Exchange, WithoutSaveLoginInfoNothingOfTheLoginIsKept) {
  // A password left from an earlier login: the login without saving has to erase it, not just
  // leave out its own.
  SetExchangeSavedPassword(QStringLiteral("old"));
  {
    TdlgExchangeLogin d;
    Fill(d, false);
    d.OKClick();
    g_connector->objectState = 2;
    Tick(&d);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
  }
  KDB_Settings::SettingsModule().RefreshAll();
  const KDB_Settings::TMSExchangeSettings* s = KDB_Settings::SettingsModule().exchange();
  EXPECT_TRUE(s->enabled);
  EXPECT_FALSE(s->save_login_info);
  EXPECT_TRUE(s->login.isEmpty());
  EXPECT_TRUE(ExchangeSavedPassword().isEmpty());
  TdlgExchangeLogin again;
  EXPECT_TRUE(again.edUser->text().isEmpty());
  // The communicator does not log in again by itself.
  TftmExchangeCommunicator w;
  // Cleared so that whatever the communicator calls from here on is its own doing. The first tick
  // notices the loss. The second is the one that would log in again if credentials were stored,
  // and it must leave the list empty.
  g_connector->calls.clear();
  g_connector->failReads = true;
  Tick(&w);
  EXPECT_TRUE(w.ConnLost());
  Tick(&w);
  EXPECT_TRUE(g_connector->calls.isEmpty());
}

TEST_F(Exchange, UncheckingEnableStoresOnlyThatAndOpensNothing) {
  TdlgExchangeLogin d;
  Fill(d, true);
  // Fill() had asked for the login to be saved. With "Enable" off the dialog stores both flags as
  // false, does not call the connector and ends as Rejected.
  d.chbEnable->setChecked(false);
  d.OKClick();
  EXPECT_EQ(d.result(), int(QDialog::Rejected));
  EXPECT_TRUE(g_connector->calls.isEmpty());
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_FALSE(KDB_Settings::SettingsModule().exchange()->enabled);
  EXPECT_FALSE(KDB_Settings::SettingsModule().exchange()->save_login_info);
  // The main window's action: the login dialog ends without OK, so no window opens.
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  EXPECT_EQ(OpenExchangeConfiguration(nullptr), nullptr);
}

TEST_F(Exchange, TheCommunicatorWatchesStartsStopsAndLogsInAgain) {
  {
    TdlgExchangeLogin d;
    Fill(d, true);
    d.OKClick();
    g_connector->objectState = 2;
    Tick(&d);
  }
  KDB_Settings::SettingsModule().RefreshAll();
  TftmExchangeCommunicator w;
  w.show();
  EXPECT_EQ(w.lblHost->text(), QStringLiteral("192.168.1.20"));
  EXPECT_EQ(w.lblServerName->text(), QStringLiteral("mail.example.com"));
  EXPECT_EQ(w.lblVersion->text(), QStringLiteral("2.1.0"));
  EXPECT_EQ(w.lblStartupMode->text(), QStringLiteral("Manual"));
  // A stopped service gives this one line. The connector's state and its job are added once the
  // service runs, as checked after the start.
  EXPECT_EQ(w.nStatus->toPlainText(), QStringLiteral("Service Status  : Stopped"));
  EXPECT_EQ(w.btnStartStop->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(w.btnStartStop->isEnabled());
  EXPECT_FALSE(w.btnUpgrade->isEnabled());  // no newer binary beside the program
  w.btnStartStop->click();
  EXPECT_EQ(g_connector->calls.last(), QStringLiteral("Start"));
  // The job is set after the click, so a tick is needed before the window shows it.
  g_connector->job = TExchangeJob{true, QStringLiteral("Sync mailbox"), 1200};
  Tick(&w);
  EXPECT_EQ(w.nStatus->toPlainText(), QStringLiteral("Service Status  : Running\nConnector State : Synchronizing\n"
                                                     "Performing 'Sync mailbox' (for 1200 ms)"));
  EXPECT_EQ(w.btnStartStop->text(), QStringLiteral("&Stop"));
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ExchangeCommunicator"));
  // Logged out: start and stop are refused.
  g_connector->objectState = 0;
  Tick(&w);
  EXPECT_FALSE(w.btnStartStop->isEnabled());
  EXPECT_FALSE(w.btnConfigure->isEnabled());
  // The connection drops: one line, then a login with the saved credentials on the next tick.
  g_connector->failReads = true;
  Tick(&w);
  EXPECT_TRUE(w.ConnLost());
  EXPECT_TRUE(w.nStatus->toPlainText().endsWith(QLatin1String("Connection with MS Exchange Communicator lost")));
  // On this tick the window uses the synchronous Login(), which clears failReads in the test
  // connector. That is why ConnLost() is false right afterwards.
  Tick(&w);
  EXPECT_EQ(g_connector->calls.last(), QStringLiteral("Login 192.168.1.20 CORP\\ann Mail-Pw;1"));
  EXPECT_FALSE(w.ConnLost());
  // A missing upgrade binary is named.
  w.UpgradeClick();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("File \"%1\" does not exist!").arg(TftmExchangeCommunicator::UpgradeBinaryPath()));
}

// "Upgrade" follows the version of the binary beside the program: enabled only for a newer one
// (its commas read as points); a click shows "Updating..." under the hourglass while the connector
// takes the binary, and a failure is shown with its text.
TEST_F(Exchange, UpgradeOffersOnlyANewerBinaryAndShowsAFailure) {
  g_connector->objectState = 2;
  const QString path = TftmExchangeCommunicator::UpgradeBinaryPath();
  // The test writes to the real place beside the program and removes the file at the end, so it
  // refuses to run where a binary already lies.
  ASSERT_FALSE(QFileInfo::exists(path));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  // Cleans up in a destructor so that a failing ASSERT, which returns from the test, still removes
  // the file. rmdir takes only an empty folder, so one with other content stays.
  struct Remove {
    QString path;
    ~Remove() {
      QFile::remove(path);
      QDir().rmdir(QFileInfo(path).path());
    }
  } remove{path};
  ASSERT_EQ(g_connector->version, QStringLiteral("2.1.0"));
  // With its commas read as points this is 2.1.0, equal to the connector's version, and equal is
  // not enough to offer the upgrade.
  ASSERT_TRUE(WriteVersionedFile(path, "2,1,0"));
  {
    TftmExchangeCommunicator w;
    w.show();
    EXPECT_FALSE(w.btnUpgrade->isEnabled());  // the same version
  }
  // One step newer, and with a leading blank that must not disturb the comparison.
  ASSERT_TRUE(WriteVersionedFile(path, " 2,1,1"));
  TftmExchangeCommunicator w;
  w.show();
  ASSERT_TRUE(w.btnUpgrade->isEnabled());
  QString shown;
  bool hourglass = false;
  // Runs inside the click, while the connector call is under way. The text and the cursor are kept
  // in locals because both have changed back when the click returns.
  g_connector->onUpgrade = [&] {
    shown = w.nStatus->toPlainText();
    hourglass = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
  };
  QTest::mouseClick(w.btnUpgrade, Qt::LeftButton);
  EXPECT_EQ(g_connector->calls.last(), QStringLiteral("Upgrade ") + path);
  EXPECT_EQ(shown, QStringLiteral("Updating..."));
  EXPECT_TRUE(hourglass);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(w.nStatus->toPlainText(), QStringLiteral("Service Status  : Stopped"));  // all data shown again
  g_connector->failing = QStringLiteral("Upgrade");
  QTest::mouseClick(w.btnUpgrade, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Upgrade failed. Access is denied"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w.isVisible());
  // The hook refers to locals of this test, while the connector lives on until TearDown, so it is
  // taken out before they go.
  g_connector->onUpgrade = nullptr;
}

// The connector cannot be read: the communicator window and the parameters dialog say so.
TEST_F(Exchange, UnreadableConnectorDataIsShown) {
  g_connector->failReads = true;
  {
    TftmExchangeCommunicator w;
    w.show();
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Fail to read data from MS Exchange Communicator"));
    EXPECT_TRUE(w.isVisible());
  }
  // Comparing the messages from this index on shows that the dialog adds exactly one, even though
  // the window above has already reported its own.
  const int before = SuppressedMessages().size();
  TdlgExchangeParams d;
  d.show();
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Unable to load parameters")});
  EXPECT_TRUE(d.isVisible());
}

TEST_F(Exchange, TheParametersAreLoadedSavedAndThePortStored) {
  TdlgExchangeParams d;
  d.resize(360, 180);
  d.show();
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ExchangeParams"));
  EXPECT_EQ(d.velmsePort->GetValue(), 2000);
  EXPECT_EQ(d.edServer->text(), QStringLiteral("mail.example.com"));
  // The port typed, then one step up by the Up key.
  QLineEdit* port = d.velmsePort->Edit();
  port->setFocus();
  port->selectAll();
  // Typing replaces the selected 2000 by 3099. The Up key must count from the typed text: 3099 + 1
  // = 3100, where counting from the loaded value would give 2001.
  QTest::keyClicks(port, QStringLiteral("3099"));
  QTest::keyClick(port, Qt::Key_Up);
  EXPECT_EQ(d.velmsePort->GetValue(), 3100);
  d.edMailbox->setText(QStringLiteral("voice"));
  d.chbAutoStart->setChecked(true);
  d.OKClick();
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(g_connector->port, 3100);
  EXPECT_EQ(g_connector->mailbox, QStringLiteral("voice"));
  EXPECT_TRUE(g_connector->autoRestart);
  EXPECT_EQ(g_connector->calls.last(), QStringLiteral("Save"));
  KDB_Settings::SettingsModule().RefreshAll();
  // The port is kept twice, in the connector and in the system's settings, and both must hold
  // 3100.
  EXPECT_EQ(KDB_Settings::SettingsModule().exchange()->port, 3100);
}


TEST_F(Exchange, ConnectorErrorsAreShownWithTheirTextsAndTheWindowsStayOpen) {
  // The login call itself fails, then the login state cannot be read while waiting.
  {
    TdlgExchangeLogin d;
    d.show();
    Fill(d, true);
    g_connector->failing = QStringLiteral("LoginAsync");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Login failed: Access is denied"));
    EXPECT_TRUE(d.isVisible());
    // The same dialog must allow a second try after a refused login. This one is accepted and
    // leaves the dialog waiting in state 1.
    g_connector->failing.clear();
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    g_connector->failReads = true;
    // The read error ends the waiting and is shown with the connector's own text. The tick after
    // it, with reads working again, must not revive the login.
    Tick(&d);
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Login failed: RPC server unavailable"));
    EXPECT_TRUE(d.isVisible());
    g_connector->failReads = false;
    Tick(&d);  // no longer waiting: nothing stored, still open
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), int(QDialog::Accepted));
  }
  // Start and stop.
  g_connector->objectState = 2;
  {
    TftmExchangeCommunicator w;
    w.show();
    ASSERT_TRUE(w.btnStartStop->isEnabled());
    g_connector->failing = QStringLiteral("Start");
    QTest::mouseClick(w.btnStartStop, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Error happened. Access is denied"));
    EXPECT_TRUE(w.isVisible());
    // The refused start left the status at 7, so the button still offers the start.
    EXPECT_EQ(w.btnStartStop->text(), QStringLiteral("&Start"));
  }
  // The parameters cannot be saved: the dialog stays open and the port is not stored.
  {
    TdlgExchangeParams d;
    d.show();
    d.velmsePort->SetValue(3300);
    g_connector->failing = QStringLiteral("Save");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Unable to save parameters. Access is denied"));
    EXPECT_TRUE(d.isVisible());
    KDB_Settings::SettingsModule().RefreshAll();
    // The port goes to the system only after the connector has saved, so both places do not drift
    // apart when the save is refused.
    EXPECT_NE(KDB_Settings::SettingsModule().exchange()->port, 3300);
  }
}

// The login through the UI-test operations.
TEST_F(Exchange, EachWindowHasItsHelpButton) {
  TdlgExchangeLogin login;
  TftmExchangeCommunicator communicator;
  TdlgExchangeParams params;
  for (QWidget* w : std::initializer_list<QWidget*>{&login, &communicator, &params}) {
    // Names the window in a failure message, since the three share the checks in this loop.
    SCOPED_TRACE(w->objectName().toStdString());
    w->show();
    auto* help = w->findChild<QPushButton*>(QStringLiteral("btnHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("Help"));
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isEnabled());
    // Help leaves the window as it is.
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    w->close();
  }
}

TEST_F(Exchange, UITestOperationsLogIn) {
  TdlgExchangeLogin d;
  // GetWrapper hands over an object that the test must delete. It works on d and so has to go
  // first, which the order of the declarations ensures.
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&d));
  ASSERT_TRUE(wr);
  // Lives outside the lambda because the wrapper is given its address and reads it in the UTCSet()
  // or UTCCommand() that follows.
  TUTCRequest r;
  // Starts from an empty request each time, so no value of an earlier operation remains. The
  // returned pointer is still owned by wr.
  const auto req = [&](const char* cmd, const QString& p2 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  };
  EXPECT_TRUE(req("Enable", QStringLiteral("1"))->UTCSet());
  EXPECT_TRUE(req("Host", QStringLiteral("10.0.0.9"))->UTCSet());
  EXPECT_TRUE(req("User", QStringLiteral("bob"))->UTCSet());
  EXPECT_TRUE(req("Domain", QStringLiteral("HQ"))->UTCSet());
  EXPECT_TRUE(req("Password", QStringLiteral("pw"))->UTCSet());
  // A result of 0 means that the login was started, not finished. The dialog is accepted after the
  // tick that sees state 2.
  EXPECT_EQ(req("OK")->UTCCommand(), 0);
  EXPECT_EQ(g_connector->calls.last(), QStringLiteral("LoginAsync 10.0.0.9 HQ\\bob pw"));
  g_connector->objectState = 2;
  Tick(&d);
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

}  // namespace
