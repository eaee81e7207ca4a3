// The timeouts, e-mail notification, voice-mail usage and limits, external messaging and web chat
// windows offscreen against velmsim (127.0.0.231; the program's set-up is the windows test's):
// edited, applied and read back, their bad inputs and their UI-test wrappers.
#include <gtest/gtest.h>

#include "ServedAfterLogout.h"
#include "core/ServerRecords.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"

#include "central/CentralTestSupport.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/VelmConnection.h"
#include "kdb/modules/ConfigurationModules.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "core/CoreLogin.h"
#include "sim/Velmsim.h"
#include "utc/UTCWrapper.h"

#include "GlobalSettings.h"
#include "common/Tools.h"
#include "ScreenPicture.h"
#include "WrapperRemote.h"
#include "Timeouts.h"
#include "VMNotification.h"
#include "VMSimpleServer.h"
#include "VMandFaxUsage.h"
#include "VMLimits.h"
#include "MessagingSettings.h"
#include "core/VoiceMailLimits.h"
#include "common/AdminGlyphs.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "grid/VelmSpin.h"
#include <QListWidget>
#include <QTabWidget>
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_Config_Store.h"
#include "GridInput.h"
#include "PopUpMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using qtvcl::DialogRunner;
// The simulated system in the fixture and the logins in these tests share this one constant, also
// for the read-only account made near the end. Both sides must keep using the same value, or
// login_and_load in SetUp fails and no test body runs.
constexpr const char* kMessagingPassword = "Messaging-Windows-Pw1";

// A test starts with its own simulated system and a finished login. The system is a member, so it
// is built before SetUp connects to it and destroyed after TearDown has disconnected. A window
// made in a test body is gone by the end of that body, while the connection and the global classes
// still exist.
class MessagingWindows : public ::testing::Test {
protected:
  void SetUp() override {
    // DialogRunner keeps its pushed answers and its record of questions in static state that
    // outlives a test. Without clearing it here, an answer left over from an earlier test could
    // reply to a box of this one, and counts such as Asked().size() == 1 would start from a wrong
    // base.
    DialogRunner::ClearScript();
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so a
    // failed login shows up as this one failure and not as a series of wrong expectations.
    ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.231"), QLatin1String(kMessagingPassword)));
    RegisterConfigurationModules();
    KDB_Settings::SettingsModule().RefreshAll();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // Objects given to deleteLater during the test are destroyed here, before the logout and the
    // freeing of the global classes. Their destructors can then still use both. Moving this step
    // below the next ones would run them against freed state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DialogRunner::ClearScript();
    // The connection is closed first and the global classes are freed after it. The tests that log
    // out by hand in the middle of their body keep the same order.
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{central_test::sim_options(0, 231, kMessagingPassword)};
};

using Remote = WrapperRemote;

// Compares a window with its stored picture. The callers fix the window's size first, because the
// grabbed image has the size of the widget. The conversion to RGB32 gives the comparison one pixel
// format without an alpha channel, whatever format the platform's grab delivers.
void comparePicture(QWidget* w, const char* name) {
  screenpicture::Settle(300);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QLatin1String(name));
}

// Stores the timeouts as another administrator would.
void storeTimeouts(int parking, int holdTimeout, int count) {
  // The changes are made on a clone owned by the unique_ptr, not on the module's own record. The
  // clone is passed as a raw pointer and lives until after the commit. The module is not refreshed
  // here, so a test that reads the stored values calls RefreshAll itself.
  auto& m = KDB_Settings::SettingsModule();
  std::unique_ptr<KDB_Settings::TTimeouts> t(m.Clone_timeouts());
  t->parking = parking;
  t->hold->timeout = holdTimeout;
  t->hold->count = count;
  // The remaining fields get fixed values that differ from what the tests enter later, so that a
  // store that did not happen is noticed. For example, no_answer starts at 30 and is then expected
  // to become 45 or 5, and no_answer_no_vm goes from 600 to 1000.
  t->no_answer = 30;
  t->no_answer_no_vm = 600;
  t->automatic_ringing = 30;
  t->third_party_ringing = 30;
  TransactionDescription tr = StartTransaction();
  m.QueueForUpdate(tr, {t.get()});
  CommitTransaction();
}

// ---- Timeouts ----------------------------------------------------------------------------------------

TEST_F(MessagingWindows, TimeoutsKeepUneditedRoundedValuesAndStoreTheEdited) {
  // 150 seconds is two and a half minutes, chosen so that showing it loses something. The window
  // shows 2, and writing that back would store 120. Reading 150 after the first Apply therefore
  // proves that an untouched edit is not written.
  storeTimeouts(150, 150, 3);
  TfrmTimeouts w;
  // The window lives on the stack. With WA_DeleteOnClose set, closing it would make Qt delete an
  // object that was not allocated with new. The attribute is switched off in the same way for the
  // other windows here; those made with new are deleted by their tests.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Timeouts"));
  EXPECT_EQ(w.edParkedCalls->text(), QStringLiteral("2"));  // whole minutes shown
  EXPECT_EQ(w.velmsedReturn->value(), 2);
  EXPECT_FALSE(w.btnApply->isEnabled());
  w.ed3rdPartyCallTimeout->setText(QStringLiteral("45"));
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  ASSERT_TRUE(w.Apply());
  EXPECT_FALSE(w.btnApply->isEnabled());
  auto& m = KDB_Settings::SettingsModule();
  // Apply has sent the values to the server, and the refresh reads them back from there. Without
  // it the expectations below could be met by the module's earlier copy and would say nothing
  // about what was stored.
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->third_party_ringing, 45);
  EXPECT_EQ(m.timeouts()->parking, 150);       // not edited: not rounded
  EXPECT_EQ(m.timeouts()->hold->timeout, 150);  // the hidden value stays
  EXPECT_EQ(m.timeouts()->hold->count, 3);
  // Edited, the parking minutes are stored.
  w.edParkedCalls->setText(QStringLiteral("3"));
  // The parking edit has now been changed, so this Apply writes it in seconds: 3 minutes become 3
  // × 60 = 180 and replace the 150 kept so far.
  ASSERT_TRUE(w.Apply());
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->parking, 180);
}

// On the VelmWren model the Parking group is hidden and the window is lower by its height; the
// parking time is neither shown nor stored, whatever the hidden edit holds.
TEST_F(MessagingWindows, TimeoutsOnTheWrenModelLeaveParkingAlone) {
  storeTimeouts(150, 150, 3);
  TfrmTimeouts full;
  full.setAttribute(Qt::WA_DeleteOnClose, false);
  // This window, made without a model argument, is the measure for the height comparison. It is
  // shown and its events are processed so that its layout has settled before its height is read.
  full.show();
  QCoreApplication::processEvents();
  // The second argument gives the window its model directly. The value 2 is the one that the login
  // test below sets as the simulated system's type, where the login is refused.
  TfrmTimeouts w(nullptr, 2);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  // isHidden is asked rather than isVisible, because neither answer may depend on whether the
  // window is on screen. A child of a window not yet shown is not visible in any case, while
  // isHidden tells only whether the group itself was hidden.
  EXPECT_TRUE(w.velmdParks->isHidden());
  EXPECT_FALSE(full.velmdParks->isHidden());
  EXPECT_EQ(w.edParkedCalls->text(), QStringLiteral("2"));  // the design value: nothing was loaded into it
  w.show();
  QCoreApplication::processEvents();
  // The group is left out of the layout when hidden and so has no laid-out height to compare. Its
  // sizeHint is what the layout would have given it, and the difference of the two windows must be
  // exactly that.
  EXPECT_EQ(w.height(), full.height() - w.velmdParks->sizeHint().height());
  // Both edits are changed before one Apply. A parking time of 9 minutes would be stored as 540
  // seconds if it were taken. The 150 read back shows that it was ignored, and the 45 in no_answer
  // shows that the same Apply did store something.
  w.edParkedCalls->setText(QStringLiteral("9"));
  w.edRingTime->setText(QStringLiteral("45"));
  ASSERT_TRUE(w.Apply());
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->parking, 150);
  EXPECT_EQ(m.timeouts()->no_answer, 45);
  EXPECT_EQ(m.timeouts()->hold->timeout, 150);
}

// The program itself refuses a VelmWren system at login (it has a program of its own), so the
// Timeouts window meets that model only when it is given it.
TEST_F(MessagingWindows, AVelmWrenSystemIsRefusedAtLogin) {
  // The fixture has already logged in, so the session is ended and its global classes are freed
  // before the simulated system changes its type and a new login is tried.
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(system.sim->configure("system_type", "2"));
  EXPECT_FALSE(central_test::login_to(QStringLiteral("127.0.0.231"), QLatin1String(kMessagingPassword)));
  // A refused login must leave no connection object behind. Code that takes a non-null connection
  // as a sign of being logged in would otherwise go on to call the server.
  EXPECT_EQ(VelmConnection(), nullptr);
  // The system gets its former type back and a normal login follows, so that TearDown meets the
  // same state as after SetUp: a live connection and loaded global classes.
  ASSERT_TRUE(system.sim->configure("system_type", "0"));
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.231"), QLatin1String(kMessagingPassword)));
}

// One row of the clamping table: the text typed, the inclusive bounds and the text expected back.
// Text goes in and comes out because an edit can also be empty, which no number could express.
struct ClampCase {
  const char* text;
  int low, high;
  const char* result;
};

// ClampText is static, so the table needs no window and no connection. A number outside the bounds
// becomes the nearer bound: "3" within 5 to 1000 gives "5" and "2000" within 0 to 1000 gives
// "1000". An empty text stays empty and does not become the lower bound; Apply relies on that to
// refuse a blank edit.
TEST(TimeoutsRules, ClampingTable) {
  const ClampCase cases[] = {{"500", 1, 120, "120"}, {"0", 1, 120, "1"},   {"3", 5, 1000, "5"},
                             {"2000", 0, 1000, "1000"}, {"", 5, 1000, ""}, {"77", 5, 1000, "77"}};
  for (const ClampCase& c : cases)
    EXPECT_EQ(TfrmTimeouts::ClampText(QLatin1String(c.text), c.low, c.high), QLatin1String(c.result)) << c.text;
}

TEST_F(MessagingWindows, TimeoutsClampWhileTypingAndOnLeaving) {
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  // This edit reacts to the change of its text, so a value above the upper limit is cut as soon as
  // it is set. No editingFinished signal is needed here, unlike for the edits that follow.
  w.edAutomaticCallTimeout->setText(QStringLiteral("500"));
  EXPECT_EQ(w.edAutomaticCallTimeout->text(), QStringLiteral("120"));  // at once
  // The no-answer edits are bounded only when they are left. Someone typing 45 passes through 4
  // first, and an immediate lower bound of 5 would replace that digit before the second one could
  // be typed.
  w.edRingTime->setText(QStringLiteral("3"));
  // QLineEdit::setText does not emit editingFinished, so the test emits it to run what happens
  // when the user leaves the edit. Without this line the text would still read "3".
  emit w.edRingTime->editingFinished();
  EXPECT_EQ(w.edRingTime->text(), QStringLiteral("5"));
  w.edRingTimeDisabled->setText(QStringLiteral("2000"));
  emit w.edRingTimeDisabled->editingFinished();
  EXPECT_EQ(w.edRingTimeDisabled->text(), QStringLiteral("1000"));
  w.edParkedCalls->setText(QStringLiteral("0"));
  emit w.edParkedCalls->editingFinished();
  EXPECT_EQ(w.edParkedCalls->text(), QStringLiteral("1"));
  // An empty edit that was changed is refused at Apply and nothing is stored.
  const int before = KDB_Settings::SettingsModule().timeouts()->no_answer;
  // Clamping leaves an empty text empty, so the blank reaches Apply. Apply then shows one box and
  // returns false. The answer has to be pushed before the call, because the box opens inside it.
  w.edRingTime->clear();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  EXPECT_FALSE(w.Apply());
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(KDB_Settings::SettingsModule().timeouts()->no_answer, before);
  // A refused Apply keeps the edit marked as changed, so the user can correct the value and apply
  // again.
  EXPECT_TRUE(w.Changed());
}

// Typed keys and a real change of focus: the automatic-call timeout is bounded as it is typed, the
// two no-answer timeouts when they are left; Apply stores what the edits show and leaves a value
// another administrator stored meanwhile in an edit not touched here as that administrator left it.
TEST_F(MessagingWindows, TimeoutsTypedAndLeftWithTheTabKey) {
  storeTimeouts(150, 150, 3);
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.activateWindow();
  // Qt gives the keyboard focus only within an active window. Without this wait hasFocus would
  // stay false and the typed keys and the Tab below would prove nothing about entering and leaving
  // an edit.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The third row is typed as "5-00" and must end as 120. The minus sign does not count, the
  // digits make 500, and that is cut to the upper limit while it is being typed.
  const struct {
    QLineEdit* edit;
    const char* typed;
    const char* shown;  // once left
  } cases[] = {{w.edRingTime, "3", "5"}, {w.edRingTimeDisabled, "2000", "1000"}, {w.edAutomaticCallTimeout, "5-00", "120"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    c.edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.edit->hasFocus(); }));
    // The first key typed then replaces the stored value. Without the selection the digits would
    // join the old text, so that a 3 typed after a stored 30 would give 303.
    c.edit->selectAll();
    QTest::keyClicks(c.edit, QLatin1String(c.typed));
    // The Tab key moves the focus for real, so the edit finishes by itself and no signal is
    // emitted by hand. The check of hasFocus makes sure that the edit was left before its text is
    // compared.
    QTest::keyClick(c.edit, Qt::Key_Tab);
    EXPECT_FALSE(c.edit->hasFocus());
    EXPECT_EQ(c.edit->text(), QLatin1String(c.shown));
  }
  EXPECT_TRUE(w.btnApply->isEnabled());
  // Another administrator changes the 3rd party timeout, which this window still shows as 30.
  {
    auto& m = KDB_Settings::SettingsModule();
    // The clone carries the values stored at this moment, so the record committed here still has
    // 30 in no_answer. The window's Apply must then put its three edited values into this newer
    // record. Writing back the whole record it loaded at opening would turn the 77 into 30 again.
    std::unique_ptr<KDB_Settings::TTimeouts> t(m.Clone_timeouts());
    t->third_party_ringing = 77;
    TransactionDescription tr = StartTransaction();
    m.QueueForUpdate(tr, {t.get()});
    CommitTransaction();
  }
  // QTest delivers the click to the button itself, which ignores it when disabled. This step
  // therefore also checks that the button is usable, which a direct call of Apply would not do.
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.Changed());
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  // The first three values are the bounded ones shown in the edits: 5 for the typed 3, 1000 for
  // 2000 and 120 for 500. The 77 belongs to the other administrator, and parking keeps its 150
  // seconds although the window shows whole minutes.
  EXPECT_EQ(m.timeouts()->no_answer, 5);
  EXPECT_EQ(m.timeouts()->no_answer_no_vm, 1000);
  EXPECT_EQ(m.timeouts()->automatic_ringing, 120);
  EXPECT_EQ(m.timeouts()->third_party_ringing, 77);
  EXPECT_EQ(m.timeouts()->parking, 150);
  w.hide();
}

// With unsaved edits the button asks before it drops them. No leaves the typed text in place, and
// Yes brings back the text the window was opened with and clears the changed state. The comparison
// text is read from the window before editing, so the test does not depend on the system's default
// timeouts.
TEST_F(MessagingWindows, TimeoutsCancelAsksAndReloads) {
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const QString before = w.ed3rdPartyCallTimeout->text();
  w.ed3rdPartyCallTimeout->setText(QStringLiteral("44"));
  DialogRunner::PushAnswer(QMessageBox::No);
  w.CloseCancelClick();
  EXPECT_EQ(w.ed3rdPartyCallTimeout->text(), QStringLiteral("44"));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.CloseCancelClick();
  EXPECT_EQ(w.ed3rdPartyCallTimeout->text(), before);
  EXPECT_FALSE(w.Changed());
}

TEST_F(MessagingWindows, TimeoutsWrapperSetsAppliesAndReadsBack) {
  // The window is allocated with new so that the test can destroy it before reading the values
  // back. What is read afterwards can then only come from the server. The remote object still
  // exists at that point and must not be used any more.
  auto* w = new TfrmTimeouts;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  Remote r(w);
  ASSERT_TRUE(r.wrapper);
  EXPECT_TRUE(r.set("DefaultTimeout", QStringLiteral("3")));
  EXPECT_EQ(r.get("DefaultTimeout"), QStringLiteral("5"));  // clamped on leaving
  EXPECT_TRUE(r.set("ParkedCalls", QStringLiteral("4")));
  EXPECT_TRUE(r.set("AutomaticCallsTimeout", QStringLiteral("90")));
  // An unknown field name is answered with false and changes nothing. A UI test that misspells a
  // field is told so at once.
  EXPECT_FALSE(r.set("Nothing", QStringLiteral("1")));
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(w->Changed());
  delete w;
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.timeouts()->no_answer, 5);
  // The wrapper takes the same unit as the edit, so the "4" set for ParkedCalls is in minutes and
  // is stored as 4 × 60 = 240 seconds.
  EXPECT_EQ(m.timeouts()->parking, 240);
  EXPECT_EQ(m.timeouts()->automatic_ringing, 90);
}

TEST_F(MessagingWindows, TimeoutsPicture) {
  TfrmTimeouts w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(440, 420);
  w.show();
  comparePicture(&w, "timeouts");
}

// ---- E-mail Notification ------------------------------------------------------------------------------

// A real SMTP server on loopback (aiosmtpd): STARTTLS with AUTH only after it on one port, the
// TLS handshake first on the other; a certificate made for the run that the system trusts
// through SSL_CERT_FILE.
class MailServer {
public:
  // The first two ports are passed to the server script and the third is not, which is what the
  // case of no listening server depends on. The numbers are above 1023, so the script can open its
  // ports without special rights.
  static constexpr int kStartTlsPort = 2525, kTlsPort = 2465, kClosedPort = 2599;
  // A repeated call returns true while the process runs, so tests can share one server. Any step
  // that fails gives false: making the certificate, starting the script, or waiting for it to
  // report that it is ready.
  bool Start() {
    if (server_.state() == QProcess::Running) return true;
    const QString cert = dir_.filePath(QStringLiteral("cert.pem")), key = dir_.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // The self-signed certificate names the server's IP address in subjectAltName, because the
    // window connects by address and a certificate check for an address looks there. The option
    // -nodes leaves the key without a passphrase, so nothing has to be typed when the server loads
    // it. Two days of validity are enough for a test run.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.232"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.232")});
    // A program that cannot be started also makes waitForFinished return false, so a machine
    // without openssl ends here. The certificate path is kept only after success; until then
    // Certificate() returns an empty string.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return false;
    certificate_ = cert;
    // The interpreter at the fixed path is preferred. The plain name, looked up through PATH, is
    // used only when that file does not exist.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    // Error output of the script goes straight to the error output of the test run, where a Python
    // failure can be read. Standard output stays with this QProcess, since the loop below reads
    // it.
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(python, {QStringLiteral(VELM_SCREENS_DIR "/../smtp_server.py"), QStringLiteral("127.0.0.232"),
                           QString::number(kStartTlsPort), QString::number(kTlsPort), cert, key,
                           QStringLiteral("mailer"), QStringLiteral("Mail-Pw-9")});
    if (!server_.waitForStarted(10000)) return false;
    // A started process need not be listening yet, so the word "ready" on its standard output is
    // awaited. Returning earlier could let the first mail test meet a refused connection. Fifteen
    // seconds of silence or the end of the process leaves the loop and reports failure.
    while (server_.waitForReadyRead(15000))
      if (server_.readAll().contains("ready")) return true;
    return false;
  }
  ~MailServer() {
    if (server_.state() == QProcess::Running) {
      // Closing the write channel gives the script the end of its standard input, as a request to
      // finish by itself. It is killed only if it has not ended after five seconds. The last wait
      // collects the killed process and returns at once if it has already ended.
      server_.closeWriteChannel();
      if (!server_.waitForFinished(5000)) server_.kill();
      server_.waitForFinished(2000);
    }
  }
  const QString& Certificate() const { return certificate_; }

private:
  // The members are destroyed in reverse order, after the destructor's body has ended the process.
  // The temporary directory with the key and the certificate therefore goes last and stays in
  // place as long as the server runs.
  QTemporaryDir dir_;
  QProcess server_;
  QString certificate_;
};

// The server object is made on the first call, so a run that leaves out the mail tests creates no
// temporary directory and starts no process. It stays until the program ends.
MailServer& mailServer() {
  static MailServer server;
  return server;
}

// Puts a complete set of values into the window. The protocol is the index in its list, and the
// table of mail tests shows the order: 0 is plain SMTP, 1 starts with TLS and 2 uses STARTTLS. The
// user name and password are filled even when no login is wanted, so that the check box alone
// decides whether they count.
void fillMail(TfrmVMNotification& w, int protocol, int port, bool auth, const QString& password) {
  w.cbEnabled->setChecked(true);
  w.edEMail->setText(QStringLiteral("pbx@example.com"));
  w.edSMTPAddr->setText(QStringLiteral("127.0.0.232"));
  w.edSMTPPort->setText(QString::number(port));
  w.cbProtocol->setCurrentIndex(protocol);
  // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex. The
  // signal is sent by hand so that the window handles the new protocol as if it had been picked.
  emit w.cbProtocol->activated(protocol);
  w.chkAuth->setChecked(auth);
  w.edUserName->setText(QStringLiteral("mailer"));
  w.edPassword->setText(password);
}

// One attempt of the Test button. The message is compared by its start only, because what follows
// can be the words of the server or of the TLS library, which differ between installations.
struct MailTestCase {
  const char* what;
  int protocol, port;
  bool auth;
  const char* password;
  bool trusted;
  const char* shown;  // the start of the message shown
};

// The refusals are as exact as SMTP allows. A wrong password is answered with code 535. A login
// without TLS is refused because the server offers AUTH only after STARTTLS, and any permanent
// error, a code beginning with 5, is accepted there. TLS sent first to the STARTTLS port meets a
// server that talks plain text, so the handshake cannot succeed.
const MailTestCase kMailTests[] = {
    {"STARTTLS and a login", 2, MailServer::kStartTlsPort, true, "Mail-Pw-9", true,
     "Information: You successfully logged in to the server!"},
    {"STARTTLS without a login", 2, MailServer::kStartTlsPort, false, "x", true,
     "Information: You successfully connected to the server!"},
    {"SSL/TLS and a login", 1, MailServer::kTlsPort, true, "Mail-Pw-9", true,
     "Information: You successfully logged in to the server!"},
    {"a wrong password", 2, MailServer::kStartTlsPort, true, "wrong", true, "Error: Login refused: 535"},
    {"a login in the clear", 0, MailServer::kStartTlsPort, true, "Mail-Pw-9", true, "Error: Login refused: 5"},
    {"a certificate the system does not trust", 2, MailServer::kStartTlsPort, true, "Mail-Pw-9", false,
     "Error: The mail server's certificate is not trusted"},
    {"TLS first on the STARTTLS port", 1, MailServer::kStartTlsPort, false, "x", true,
     "Error: TLS handshake with the mail server failed"},
    {"no server listening", 0, MailServer::kClosedPort, false, "x", true, "Error: Cannot connect to mail server"},
};

// The mail status tick posted while connected and served after the logout asks nothing: the
// server-call library reports no call made without a connection, no box comes, the status stays.
TEST_F(MessagingWindows, EMailStatusTickServedAfterTheLogoutAsksNothing) {
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const QString status = w.StatusBar->currentMessage();
  // The tick is posted and not sent, so it is still waiting in the event queue when the logout
  // happens. Sending it would run the handler at once, while the connection still exists, and
  // would miss the case under test.
  qtvcl::MessageBus::Post(&w, 2228, 0, 0);  // VELM_MONITOR_TIMER
  DialogRunner::ClearScript();
  const QByteArray written = LogOutAndServePosted();
  // The library's check of a call made without a connection (the logout's own shut-down reports
  // of the library's managers are not the window's).
  EXPECT_FALSE(written.contains("src/uilib/Connection.cpp")) << written.toStdString();
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.StatusBar->currentMessage(), status);
  // Logged in again, a tick reads the status.
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.231"), QLatin1String(kMessagingPassword)));
  // The window asks for the status only on some ticks, as the last refresh test shows, and its
  // count may stand anywhere after the earlier tick. Five ticks cover one full round, and the loop
  // stops as soon as the status appears.
  for (int tick = 0; tick < 5 && !w.StatusBar->currentMessage().startsWith(QStringLiteral("Status: ")); ++tick)
    qtvcl::MessageBus::Send(&w, 2228, 0, 0);
  EXPECT_TRUE(w.StatusBar->currentMessage().startsWith(QStringLiteral("Status: ")));
}

TEST_F(MessagingWindows, EMailTestAgainstARealServerShowsSuccessAndEachRefusal) {
  ASSERT_TRUE(mailServer().Start());
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  for (const MailTestCase& c : kMailTests) {
    SCOPED_TRACE(c.what);
    // The variable is set anew for each row before the test connects. An empty file such as
    // /dev/null gives no trusted certificate at all, so that row differs from the first one, with
    // the same server and login, only in trust.
    qputenv("SSL_CERT_FILE", c.trusted ? mailServer().Certificate().toLocal8Bit() : QByteArray("/dev/null"));
    fillMail(w, c.protocol, c.port, c.auth, QLatin1String(c.password));
    DialogRunner::ClearScript();
    DialogRunner::PushAnswer(QMessageBox::Ok);
    w.TestClick();
    // The number of boxes is asserted fatally because the next line takes the first entry. It can
    // be 1 on each pass only because ClearScript empties the record of questions before the click.
    ASSERT_EQ(DialogRunner::Asked().size(), 1);
    EXPECT_TRUE(DialogRunner::Asked()[0].startsWith(QLatin1String(c.shown))) << DialogRunner::Asked()[0].toStdString();
    // The status follows the last test; the test stores nothing.
    EXPECT_TRUE(w.StatusBar->currentMessage().startsWith(QStringLiteral("Status: ")));
  }
  // The variable belongs to the whole process. Left set, it would make later TLS connections in
  // this run trust the test certificate, or nothing at all, in place of the system's own
  // certificates.
  qunsetenv("SSL_CERT_FILE");
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_NE(KDB_Settings::SettingsModule().vmnotification()->email->smtp_server, QStringLiteral("127.0.0.232"));
}

// One bad combination of mail settings and the message it must give. The error text is compared in
// full, with only the prefix "Error: " added by the test.
struct MailInputCase {
  const char* what;
  const char* address;
  const char* server;
  bool auth;
  const char* user;
  const char* password;
  const char* error;
};

// Text made of blanks counts as empty for the address, the server and the password. Each row fills
// the fields checked before the one it is about, so that its own message is the one shown.
const MailInputCase kMailInputs[] = {
    {"no address", " ", "relay.example.org", false, "", "", "Please, specify System E-mail address."},
    {"no server", "pbx@example.com", "  ", false, "", "", "Please, specify SMTP server address."},
    {"a login without password", "pbx@example.com", "relay.example.org", true, "u", " ",
     "SMTP User Name and Password fields can not be empty."},
    {"a login without user", "pbx@example.com", "relay.example.org", true, "", "p",
     "SMTP User Name and Password fields can not be empty."},
};

TEST_F(MessagingWindows, EMailBadInputIsRefusedAndNothingStored) {
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  for (const MailInputCase& c : kMailInputs) {
    SCOPED_TRACE(c.what);
    // The window is reused for the rows, so each of them sets the five fields it depends on again
    // and turns the notification on. With "Enabled" off nothing would be checked and Apply would
    // succeed.
    w.cbEnabled->setChecked(true);
    w.edEMail->setText(QLatin1String(c.address));
    w.edSMTPAddr->setText(QLatin1String(c.server));
    w.chkAuth->setChecked(c.auth);
    w.edUserName->setText(QLatin1String(c.user));
    w.edPassword->setText(QLatin1String(c.password));
    DialogRunner::ClearScript();
    DialogRunner::PushAnswer(QMessageBox::Ok);
    EXPECT_FALSE(w.Apply());
    ASSERT_EQ(DialogRunner::Asked().size(), 1);
    EXPECT_EQ(DialogRunner::Asked()[0], QStringLiteral("Error: ") + QLatin1String(c.error));
    EXPECT_TRUE(w.Modified());
  }
  // A malformed address gets the address check's own text.
  w.edEMail->setText(QStringLiteral("not an address"));
  w.chkAuth->setChecked(false);
  // Validate returns the error text, and an empty text means that the input is accepted. Only the
  // presence of a message is checked here, because its wording belongs to the address check.
  EXPECT_FALSE(w.Validate().isEmpty());
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_NE(KDB_Settings::SettingsModule().vmnotification()->email->smtp_server, QStringLiteral("relay.example.org"));
}

// A stored protocol the list does not know shows "SMTP" and stays stored through an Apply of
// another field; Cancel drops an edit without a question, and closes once nothing is left.
TEST_F(MessagingWindows, EMailUnknownProtocolStaysAndCancelDropsTheEditsUnasked) {
  {
    auto& m = KDB_Settings::SettingsModule();
    std::unique_ptr<KDB_Settings::TVMNotificationSettings> v(m.Clone_vmnotification());
    v->enabled = false;
    // The cast puts in a value that the window's list does not offer, as a newer or different
    // program could have stored it. The notification is stored as disabled, so that ticking the
    // box later is a real change.
    v->email->protocol = KDB_Settings::T_SMTP_Protocol(7);
    v->email->smtp_server = QStringLiteral("relay.example.org");
    TransactionDescription t = StartTransaction();
    m.QueueForUpdate(t, {v.get()});
    CommitTransaction();
    m.RefreshAll();
    // This makes sure that the server keeps the odd value before the window is opened. If it had
    // been altered on the way, the rest of the test would pass or fail for the wrong reason.
    ASSERT_EQ(int(m.vmnotification()->email->protocol), 7);
  }
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  EXPECT_EQ(w.cbProtocol->currentText(), QStringLiteral("SMTP"));
  EXPECT_FALSE(w.btOK->isEnabled());
  w.cbEnabled->setChecked(true);
  w.edEMail->setText(QStringLiteral("pbx@example.com"));
  // The edits are the check box and the address, while the protocol box is left alone. Storing
  // what that box shows would replace the 7 by the number for "SMTP", so the 7 read back proves
  // that an untouched protocol is kept.
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_FALSE(w.Modified());
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.vmnotification()->email->system_email_address, QStringLiteral("pbx@example.com"));
  EXPECT_EQ(int(m.vmnotification()->email->protocol), 7);

  DialogRunner::ClearScript();
  w.edSMTPAddr->selectAll();
  QTest::keyClicks(w.edSMTPAddr, QStringLiteral("mail.example.net"));
  ASSERT_EQ(w.btCancel->text(), QStringLiteral("&Cancel"));
  // The same button has two duties. With edits pending it is called "Cancel", puts the stored
  // values back and leaves the window open. With nothing pending it is called "Close", and the
  // second click below closes the window.
  QTest::mouseClick(w.btCancel, Qt::LeftButton);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.edSMTPAddr->text(), QStringLiteral("relay.example.org"));
  EXPECT_FALSE(w.Modified());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.btCancel->text(), QStringLiteral("&Close"));
  QTest::mouseClick(w.btCancel, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
}

TEST_F(MessagingWindows, EMailSettingsAreAppliedAndReadBack) {
  auto* w = new TfrmVMNotification;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("E-mail Notification"));
  EXPECT_FALSE(w->btOK->isEnabled());
  EXPECT_EQ(w->btCancel->text(), QStringLiteral("&Close"));
  // Changing a field and back leaves nothing to apply.
  const QString server = w->edSMTPAddr->text();
  // The button follows a comparison with the loaded values, not a mark that something was touched.
  // Putting the old server back therefore disables it again.
  w->edSMTPAddr->setText(QStringLiteral("x"));
  EXPECT_TRUE(w->btOK->isEnabled());
  w->edSMTPAddr->setText(server);
  EXPECT_FALSE(w->btOK->isEnabled());
  // A cleared port stores 25 and shows it after leaving the edit; a pasted negative number is
  // taken as its absolute value.
  fillMail(*w, 2, 587, true, QStringLiteral("Pw"));
  w->edSMTPPort->clear();
  // Copy builds the settings record from the edits without storing it, which lets the test look at
  // a value between typing and applying. An empty port already counts as 25 here, although the
  // edit shows it only after being left.
  EXPECT_EQ(w->Copy().email->smtp_port, 25);
  emit w->edSMTPPort->editingFinished();
  EXPECT_EQ(w->edSMTPPort->text(), QStringLiteral("25"));
  // A typed minus sign or letter is refused; a pasted negative number is taken.
  w->edSMTPPort->setFocus();
  w->edSMTPPort->selectAll();
  // The keys go in one by one, and the minus sign and the letter are dropped. Only the 5 remains,
  // both in the edit and in the record built from it.
  QTest::keyClicks(w->edSMTPPort, QStringLiteral("-x5"));
  EXPECT_EQ(w->edSMTPPort->text(), QStringLiteral("5"));
  EXPECT_EQ(w->Copy().email->smtp_port, 5);
  w->edSMTPPort->selectAll();
  QGuiApplication::clipboard()->setText(QStringLiteral("-587"));
  // Pasting puts in the text as a whole and so passes by the filter for single keys. The edit
  // shows "-587" until it is left, but the record already holds 587, so an Apply in between would
  // store the same port.
  QTest::keyClick(w->edSMTPPort, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w->edSMTPPort->text(), QStringLiteral("-587"));
  EXPECT_EQ(w->Copy().email->smtp_port, 587);
  emit w->edSMTPPort->editingFinished();
  EXPECT_EQ(w->edSMTPPort->text(), QStringLiteral("587"));
  w->edAttSize->setValue(2048);
  ASSERT_TRUE(w->Apply());
  EXPECT_FALSE(w->btOK->isEnabled());
  delete w;
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  const KDB_Settings::TVMNotificationSettings* s = m.vmnotification();
  EXPECT_TRUE(s->enabled);
  EXPECT_EQ(s->email->smtp_server, QStringLiteral("127.0.0.232"));
  EXPECT_EQ(s->email->smtp_port, 587);
  EXPECT_EQ(int(s->email->protocol), 2);
  EXPECT_TRUE(s->email->require_auth);
  EXPECT_EQ(s->email->user_name, QStringLiteral("mailer"));
  EXPECT_EQ(s->email->password, QStringLiteral("Pw"));
  EXPECT_EQ(s->email->max_attach_size, 2048);
  // With "Enabled" off nothing is checked and the settings are stored.
  TfrmVMNotification again;
  again.setAttribute(Qt::WA_DeleteOnClose, false);
  again.edEMail->clear();
  // The address has just been emptied, which would be refused with the notification on. Turning it
  // off is what lets this Apply succeed, so a user can always disable the feature even when its
  // settings are incomplete.
  again.cbEnabled->setChecked(false);
  EXPECT_TRUE(again.Apply());
  m.RefreshAll();
  EXPECT_FALSE(m.vmnotification()->enabled);
}

// The UI-test "Apply" presses the apply button whenever the window is enabled, also while the
// button is disabled because nothing changed: the stored settings are validated as shown.
TEST_F(MessagingWindows, EMailWrapperApplyRunsWithTheButtonDisabled) {
  auto& m = KDB_Settings::SettingsModule();
  std::unique_ptr<KDB_Settings::TVMNotificationSettings> stored(m.Clone_vmnotification());
  stored->enabled = true;
  stored->email->system_email_address.clear();  // stored by another program, unchecked
  stored->email->smtp_server = QStringLiteral("relay.example.org");
  TransactionDescription tr = StartTransaction();
  m.QueueForUpdate(tr, {stored.get()});
  CommitTransaction();
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  // This is the condition the test is about: nothing has been edited, so the button is disabled
  // although the stored settings would not pass the check.
  ASSERT_FALSE(w.btOK->isEnabled());
  Remote r(&w);
  ASSERT_TRUE(r.wrapper);
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  // The result 0 means that the button was pressed, not that the settings were accepted. The
  // refusal appears only in the box, so a UI test has to look at the box and not rely on the
  // return value.
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_EQ(DialogRunner::Asked()[0], QStringLiteral("Error: Please, specify System E-mail address."));
  // A disabled window answers -1 and does nothing.
  w.setEnabled(false);
  DialogRunner::ClearScript();
  EXPECT_EQ(r.command("Apply"), -1);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
}

// "CodePage" addresses the window's code-page box, which is hidden and offers nothing; the
// protocol is not reachable through it.
TEST_F(MessagingWindows, EMailWrapperCodePageIsTheHiddenCodePageBox) {
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  ASSERT_NE(w.cbCodePage, nullptr);
  EXPECT_EQ(w.cbCodePage->objectName(), QStringLiteral("cbCodePage"));
  EXPECT_FALSE(w.cbCodePage->isVisible());
  EXPECT_EQ(w.cbCodePage->count(), 0);
  QLabel* label = nullptr;
  // The label has no member in the window, so it is found through its buddy, the control that its
  // keyboard shortcut leads to. The box and its label have to be hidden together, or the label
  // would stand alone on the form.
  for (QLabel* l : w.findChildren<QLabel*>())
    if (l->buddy() == w.cbCodePage) label = l;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Co&de Page"));
  EXPECT_FALSE(label->isVisible());
  Remote r(&w);
  ASSERT_TRUE(r.wrapper);
  const int protocol = w.cbProtocol->currentIndex();
  EXPECT_EQ(r.get("CodePage"), QString());
  // The text is one that could be taken for a protocol. The set must fail because the code-page
  // box has no entries, and the unchanged protocol index shows that the name did not reach the
  // neighbouring box.
  EXPECT_FALSE(r.set("CodePage", QStringLiteral("SMTP with STARTTLS")));
  EXPECT_EQ(w.cbProtocol->currentIndex(), protocol);
  EXPECT_FALSE(w.Modified());
}

TEST_F(MessagingWindows, EMailNotificationPicture) {
  TfrmVMNotification w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  fillMail(w, 2, 587, true, QStringLiteral("secret"));
  w.setFixedSize(460, 400);
  w.show();
  comparePicture(&w, "e-mail-notification");
}

// ---- Voice Mail and Fax Usage -------------------------------------------------------------------------

TEST(UsageRules, QuotaTextsAndLimitZero) {
  // The expected text is made with QLocale as well, so the test holds whether the machine writes
  // the decimal sign as a point or a comma. A limit of zero means that there is no quota: Quota
  // returns no value, also for 0 of 0, and the text is "---". 7999 of 10000 gives 79.99 and is not
  // rounded up to 80.
  EXPECT_EQ(QuotaText(TMailboxInfo::Quota(90, 100)), QLocale().toString(90.0, 'f', 2));
  EXPECT_EQ(QuotaText(TMailboxInfo::Quota(5, 0)), QStringLiteral("---"));
  EXPECT_FALSE(TMailboxInfo::Quota(0, 0).has_value());
  EXPECT_DOUBLE_EQ(*TMailboxInfo::Quota(7999, 10000), 79.99);
}

TEST(UsageRules, ResetRecordClearsMessagesOfTheOwner) {
  // The owner type in the record tells which part of the id is meant, User or Group. For a group
  // the service type is passed along as well, since the id alone does not say what kind of service
  // it is.
  const vm_simple_server_reset u = MailboxResetRecord(OT_USER, DB_ID{0, 42}, SystemServiceType(0));
  EXPECT_EQ(u.type_, vmssrt_messages);  // never greetings
  EXPECT_EQ(u.id_._Type, OT_USER);
  EXPECT_EQ(u.id_.User._ID.dbID, 42);
  const vm_simple_server_reset g = MailboxResetRecord(OT_GROUP, DB_ID{0, 7}, stHuntGroup);
  EXPECT_EQ(g.id_.Group._Type, stHuntGroup);
  EXPECT_EQ(g.id_.Group._ID.dbID, 7);
  // The size is fixed by a test because the record has a set layout. A member that is added, or
  // one whose type or padding changes, is noticed here.
  EXPECT_EQ(sizeof(vm_simple_server_reset), 20u);
  // An undefined owner is a mistake of the caller and throws. No record is made, so a reset
  // without a clear owner cannot be sent.
  EXPECT_THROW(MailboxResetRecord(OT_UNDEFINED, DB_ID{0, 1}, SystemServiceType(0)), std::logic_error);
}

TEST(UsageRules, ListKeepsAnsweredOwnersInOrderAndFilters) {
  vm_simple_server_usage_info_entry entries[4];
  // These are plain records without constructors that set their fields. Clearing them first gives
  // the fields not named below the value zero.
  std::memset(static_cast<void*>(entries), 0, sizeof entries);
  entries[0].owner_._Type = OT_USER;
  entries[0].owner_.User._ID = DB_ID{0, 1};
  entries[0].body_.res_ = vmssuir_ok;
  entries[1].owner_._Type = OT_GROUP;
  entries[1].owner_.Group._ID = DB_ID{0, 2};
  entries[1].body_.res_ = vmssuir_ok;
  entries[2].owner_._Type = OT_USER;
  entries[2].owner_.User._ID = DB_ID{0, 3};
  entries[2].body_.res_ = vmssuir_error;  // not shown
  entries[3].owner_._Type = OT_UNDEFINED;
  entries[3].body_.res_ = vmssuir_ok;  // not shown
  vm_simple_server_usage_info_response r;
  r.infos_.len = 4;
  r.infos_.val = entries;
  TUsageList list;
  // Fill gets the names through this function, so the list can be tested without the central
  // lists. An owner the function does not know is still listed, as "<unknown>". Of the four
  // entries the one with an error and the one with an undefined owner are dropped, which leaves
  // two in their original order.
  list.Fill(r, [](TOwnerType t, const DB_ID& id) -> std::optional<TMailboxOwner> {
    if (t == OT_USER) return TMailboxOwner{QStringLiteral("Ann"), true, SystemServiceType(0)};
    return std::nullopt;  // an owner the lists do not know
  });
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(0)->FName, QStringLiteral("Ann"));
  EXPECT_EQ(list.Item(1)->FName, QStringLiteral("<unknown>"));
  // The first flag stands for users and the second for groups. The filter chooses among the
  // entries held and does not remove any, so it can be applied again with other flags.
  list.ApplyFilter({false, true});
  ASSERT_EQ(list.VisibleCount(), 1);
  EXPECT_EQ(list.Visible(0)->FObjectType, OT_GROUP);
  list.ApplyFilter({false, false});
  EXPECT_EQ(list.VisibleCount(), 0);
}

// Users (one of another system) and a hunt group with mailboxes in velmsim.
struct UsageSystem {
  // The ids the simulated system gave to the seeded rows. The value -1 marks a row not yet made.
  std::int32_t home = -1, alien = -1, group = -1;
};

// Fills the simulated system in the order the references need: the two users and the hunt group
// first, whose ids are then used as the owners of the mailboxes. The client's lists are read last,
// so a window opened afterwards knows the names and the home systems.
UsageSystem seedUsage(Velmsim& sim) {
  UsageSystem u;
  Sim_DataManager& dm = sim.datamanager();
  u.home = central_test::other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, central_test::user_row("301", "ann"));
  {
    Sim_DataManager::Row r = central_test::user_row("302", "bob");
    // The row holds the user as XDR bytes, so one field can be changed only by decoding, editing
    // and encoding again. The record is constructed before the decoding and freed after the
    // encoding, since the decoder allocates its strings.
    VelmUser v;
    VelmUser_Construct(&v);
    sim_xdr_decode(&xdr_VelmUser, r.value, &v);
    v.HomeSystem = 2;  // another system's user
    r.value = sim_xdr_encode(&xdr_VelmUser, &v);
    VelmUser_Free(&v);
    u.alien = central_test::other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, r);
  }
  TVelmSystemServiceList services;
  auto* hunt = new TVelmSystemService;
  hunt->ServiceType = stHuntGroup;
  hunt->PlanName = QStringLiteral("Support");
  hunt->Extension = QStringLiteral("610");
  hunt->Enabled = true;
  services.Add(hunt);
  // The group's id is given by the server. The list is therefore sent and read back, and the id is
  // taken from the copy that came back and not from the object filled in above.
  services.Velm_SetSystemServiceList();
  services.Velm_GetSystemServiceList();
  u.group = services.GetFirstServiceByType(stHuntGroup)->PlanID.dbID;
  // The numbers serve the later expectations: 90 of 100 messages shows as 90.00 percent, and the
  // fax limit of zero shows as "---". Two greetings are there so that a test can see that clearing
  // leaves them.
  Sim_Queries::Mailbox full;
  full.messages = 90;
  full.messages_max = 100;
  full.seconds = 80;
  full.seconds_max = 100;
  full.faxes = 3;
  full.faxes_max = 0;  // no quota
  full.fax_pages = 10;
  full.fax_pages_max = 50;
  full.greetings = 2;
  TOwnerID o;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  o._Type = OT_USER;
  o.User._ID = DB_ID{0, u.home};
  sim.queries().set_mailbox(Sim_Queries::owner_key(o), full);
  o.User._ID = DB_ID{0, u.alien};
  // The other system's user gets the same full mailbox as the local one. When only two rows appear
  // in the window, this user is missing because of the home system and not for want of a mailbox.
  sim.queries().set_mailbox(Sim_Queries::owner_key(o), full);
  Sim_Queries::Mailbox group;
  group.messages = 1;
  group.messages_max = 200;
  o._Type = OT_GROUP;
  o.Group._Type = stHuntGroup;
  o.Group._ID = DB_ID{0, u.group};
  sim.queries().set_mailbox(Sim_Queries::owner_key(o), group);
  CentralLists().VelmUsers->Velm_GetUserList();
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  QCoreApplication::processEvents();
  return u;
}

// Reads a cell as the user sees it, through the grid's mediator and with the display purpose. The
// row counts among the rows the filter leaves, and the tag identifies the column independently of
// its position.
QString usageCell(TfrmVMandFaxUsage& w, int row, int tag) {
  VelmGrid::TVedavoGrid* g = w.pvgVMUsage;
  return g->Mediator()->GetCellValue(g, tag, w.List().Visible(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
}

// The minute's reload tick posted while connected and served after the logout asks nothing: the
// server-call library reports no call made without a connection, no box comes, the rows stay.
TEST_F(MessagingWindows, UsageReloadTickServedAfterTheLogoutAsksNothing) {
  seedUsage(*system.sim);
  TfrmVMandFaxUsage w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(w.List().VisibleCount(), 2);
  // These ticks are sent and handled at once, which brings the count to one short of a reload. The
  // sixtieth is posted below and waits in the queue, so its reload falls due only after the
  // logout.
  for (int tick = 1; tick < 60; ++tick) qtvcl::MessageBus::Send(&w, 2228, 0, 0);  // VELM_MONITOR_TIMER
  qtvcl::MessageBus::Post(&w, 2228, 0, 0);  // the sixtieth: a reload
  DialogRunner::ClearScript();
  const QByteArray written = LogOutAndServePosted();
  EXPECT_FALSE(written.contains("src/uilib/Connection.cpp")) << written.toStdString();
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.List().VisibleCount(), 2);
  EXPECT_EQ(usageCell(w, 0, 1), QStringLiteral("First User 301"));
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.231"), QLatin1String(kMessagingPassword)));
}

TEST_F(MessagingWindows, UsageShowsQuotasFiltersAndClearsHomeMailboxes) {
  const UsageSystem seeded = seedUsage(*system.sim);
  TfrmVMandFaxUsage w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(w.List().VisibleCount(), 2);  // the alien user is not asked for
  // A header of two lines over data rows of one.
  EXPECT_EQ(w.pvgVMUsage->HeaderRowHeight(), 30);
  EXPECT_EQ(w.pvgVMUsage->DefaultRowHeight(), 18);
  EXPECT_EQ(usageCell(w, 0, 1), QStringLiteral("First User 301"));
  EXPECT_EQ(usageCell(w, 0, 0), QStringLiteral("User"));
  // This is the message quota of 90 out of 100 in percent. The "---" below is the fax quota, whose
  // limit was seeded as zero.
  EXPECT_EQ(usageCell(w, 0, 4), QLocale().toString(90.0, 'f', 2));
  EXPECT_EQ(usageCell(w, 0, 10), QStringLiteral("---"));
  EXPECT_EQ(usageCell(w, 1, 1), QStringLiteral("Support"));
  EXPECT_EQ(usageCell(w, 1, 0), QStringLiteral("Group"));
  // The filter works on the rows held, without asking the server.
  w.chbUsers->setChecked(false);
  ASSERT_EQ(w.List().VisibleCount(), 1);
  w.chbGroups->setChecked(false);
  EXPECT_EQ(w.List().VisibleCount(), 0);
  w.chbUsers->setChecked(true);
  w.chbGroups->setChecked(true);
  // Clearing the user's mailbox: messages and faxes go, greetings stay.
  w.pvgVMUsage->ClearSelection();
  // The arguments are column and row. ClearMailboxes works on the selected rows, so the selection
  // has to be made before the action is checked and called.
  w.pvgVMUsage->SetSelectionAndCurrentCell(0, 0);
  ASSERT_TRUE(w.aClearMailbox->isEnabled());
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.ClearMailboxes();
  // The question is titled with the window's caption.
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_EQ(DialogRunner::Asked()[0],
            QStringLiteral("Voice Mail and Fax Usage: All messages, faxes and on demand call recordings in the selected "
                           "mailbox(es) will be deleted. \r\n\r\nDo you want to proceed?"));
  TOwnerID o;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  o._Type = OT_USER;
  o.User._ID = DB_ID{0, seeded.home};
  Sim_Queries::Mailbox after;
  // The simulated system is asked directly, so this shows what happened on the server and not what
  // the window believes. The cell read a few lines below then shows that the window fetched the
  // new numbers itself.
  ASSERT_TRUE(system.sim->queries().mailbox(Sim_Queries::owner_key(o), after));
  EXPECT_EQ(after.messages, 0);
  EXPECT_EQ(after.faxes, 0);
  EXPECT_EQ(after.fax_pages, 0);
  EXPECT_EQ(after.greetings, 2);
  EXPECT_EQ(usageCell(w, 0, 2), QStringLiteral("0"));  // read again
  // Declined: nothing is cleared.
  o._Type = OT_GROUP;
  o.Group._Type = stHuntGroup;
  o.Group._ID = DB_ID{0, seeded.group};
  w.pvgVMUsage->ClearSelection();
  // Row 1 is the "Support" group with its single message. It was not touched by the first
  // clearing, so the message still there at the end shows that the answer No stopped the second.
  w.pvgVMUsage->SetSelectionAndCurrentCell(0, 1);
  DialogRunner::PushAnswer(QMessageBox::No);
  w.ClearMailboxes();
  ASSERT_TRUE(system.sim->queries().mailbox(Sim_Queries::owner_key(o), after));
  EXPECT_EQ(after.messages, 1);
}

// The user's path: a click on the row, a right click and "Clear mailbox(es)" from the pop-up.
TEST_F(MessagingWindows, UsageMailboxClearedFromTheGridsPopUp) {
  const UsageSystem seeded = seedUsage(*system.sim);
  TfrmVMandFaxUsage w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(900, 300);
  w.show();
  QCoreApplication::processEvents();
  VelmGrid::TVedavoGrid* g = w.pvgVMUsage;
  ASSERT_EQ(w.List().VisibleCount(), 2);
  TMailboxInfo* user = w.List().Visible(0);
  ASSERT_EQ(usageCell(w, 0, 1), QStringLiteral("First User 301"));
  grid_input::Click(g, 1, user);
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Yes);
  // The box opens while the menu entry is being carried out, so its answer has been pushed
  // beforehand. The returned list holds the entries that were offered, and comparing it as a whole
  // would also reveal an additional one.
  const QStringList offered = PopUpAndPick(g->viewport(), grid_input::CellCenter(g, 1, user), QStringLiteral("Clear mailbox(es)"));
  EXPECT_EQ(offered, QStringList{QStringLiteral("Clear mailbox(es)")});
  ASSERT_EQ(DialogRunner::Asked().size(), 1) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(DialogRunner::Asked()[0].startsWith(QLatin1String("Voice Mail and Fax Usage: All messages, faxes")));
  TOwnerID o;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  o._Type = OT_USER;
  o.User._ID = DB_ID{0, seeded.home};
  Sim_Queries::Mailbox after;
  ASSERT_TRUE(system.sim->queries().mailbox(Sim_Queries::owner_key(o), after));
  EXPECT_EQ(after.messages, 0);
  EXPECT_EQ(after.greetings, 2);
  EXPECT_EQ(usageCell(w, 0, 2), QStringLiteral("0"));
}

// Typing finds a row in the sorted column; the grid's column widths and sorting outlive the window.
TEST_F(MessagingWindows, UsageQuickSearchAndTheKeptColumnState) {
  seedUsage(*system.sim);
  {
    TfrmVMandFaxUsage w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QCoreApplication::processEvents();
    VelmGrid::TVedavoGrid* g = w.pvgVMUsage;
    ASSERT_EQ(w.List().VisibleCount(), 2);
    // Sorting can change which mailbox stands in which row, so the name is taken from the grid's
    // current row and not from an index in the window's list.
    const auto currentName = [g] {
      return g->Mediator()->GetCellValue(g, 1, g->GetRowData(g->DataRow()), VelmGrid::TGetCellValuePurpose::gvForDisplay)
          .toString();
    };
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, 0).center());  // sort by "Name"
    g->setFocus();
    g->SetSelectionAndCurrentCell(0, 0);
    ASSERT_EQ(currentName(), QStringLiteral("First User 301"));
    // The search goes by the column sorted with the click on the header and does not mind the
    // case: "su" finds "Support" and moves the current row there from "First User 301".
    QTest::keyClicks(g, QStringLiteral("su"));
    EXPECT_EQ(currentName(), QStringLiteral("Support"));
    g->SetColWidths(0, 211);
    // The window is closed explicitly, as a user would do it, because destroying a widget sends no
    // close event. The next block then opens a new window and expects the width set here.
    w.close();
  }
  {
    TfrmVMandFaxUsage again;
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(again.pvgVMUsage->GetColWidths(0), 211);
    again.close();
  }
  // The other tests start from the grid as it is made.
  qtvcl::IniFile ini(FullIniFileName());
  // Only the entries of this grid are deleted from the window's section. Other values kept there,
  // which do not concern the columns, stay as they are.
  for (const QString& key : ini.ReadSection(QStringLiteral("TfrmVMandFaxUsage")))
    if (key.contains(QLatin1String("pvgVMUsage"))) ini.DeleteKey(QStringLiteral("TfrmVMandFaxUsage"), key);
}

TEST_F(MessagingWindows, UsageRefusesMailboxesOfOtherSystems) {
  seedUsage(*system.sim);
  TfrmVMandFaxUsage w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QCoreApplication::processEvents();
  ASSERT_GE(w.List().VisibleCount(), 1);
  // A mailbox the list shows as another system's (its home flag off) cannot be cleared.
  const_cast<TMailboxInfo*>(w.List().Visible(0))->FIsHomeNode = false;
  w.pvgVMUsage->ClearSelection();
  w.pvgVMUsage->SetSelectionAndCurrentCell(0, 0);
  DialogRunner::PushAnswer(QMessageBox::Ok);
  // The single recorded box shows that the refusal comes in place of the question. Had the user
  // been asked first, there would be two entries.
  w.ClearMailboxes();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked()[0].contains(
      QLatin1String("The selected mailbox resides on a different Velm system and can be deleted only from that system.")));
}

TEST_F(MessagingWindows, UsageWrapperFindsAndClears) {
  seedUsage(*system.sim);
  auto* w = new TfrmVMandFaxUsage;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->show();
  QCoreApplication::processEvents();
  Remote r(w);
  ASSERT_TRUE(r.wrapper);
  // A find answers true only if the table name, the column name and the value all lead to a row.
  // The two calls below fail, the first although the list contains a row of a group.
  EXPECT_TRUE(r.table(utc_table_find, "usage", "Name", QStringLiteral("Support")));
  EXPECT_FALSE(r.table(utc_table_find, "Usage", "Type", QStringLiteral("Group")));
  EXPECT_FALSE(r.table(utc_table_find, "Other", "Name", QStringLiteral("Support")));
  delete w;
}

TEST_F(MessagingWindows, UsagePicture) {
  seedUsage(*system.sim);
  TfrmVMandFaxUsage w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(900, 300);
  w.show();
  comparePicture(&w, "voice-mail-and-fax-usage");
}

// ---- Fax and Voice Mail Limits ------------------------------------------------------------------------

std::int32_t addLimits(Velmsim& sim, const char* name, bool profile, int users, int messages, int perMessage,
                       int total, int faxes = 10, int deleteDays = 0) {
  VmSettings v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  // The record wants a changeable char pointer for the name, so the text is copied into a string
  // of its own. That string has to live until the record is encoded further down.
  std::string keep = name;
  v.boxSettingsId = RecDB_ID{0, -1};
  v.Name = keep.data();
  v.nUsers = users;
  v.isUserProfile = profile;
  // Limits belong either to a user profile or to a service. Only the first kind refers to a
  // profile id; the other has -1, as the record's own id has until the server gives it one.
  v.userProfileID = RecDB_ID{0, profile ? Sim_DataManager::kDefaultUserProfile : -1};
  v.messageCountLimit = messages;
  v.singleMessageTimeLimitSec = perMessage;
  v.totalDurationLimitSec = total;
  v.Fax_Limit = faxes;
  v.Max_Pages_Per_Fax = 20;
  v.Max_Pages_Total = 500;
  v.MessageSaved_MaxAgeDays = deleteDays;
  v.Returns_Calls_From_VM = true;  // a field the window sends back as read
  Sim_DataManager::Row r;
  // The reference and the key tie the row to its user profile, in the form "profile:" followed by
  // the id. Rows that are not for a user profile get neither, so several of them can be added side
  // by side.
  if (profile) {
    r.ref1 = v.userProfileID.dbID;
    r.key1 = "profile:" + std::to_string(v.userProfileID.dbID);
  }
  r.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_VmSettings), &v);
  const std::int32_t id = central_test::other_admin(sim.datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, r);
  // ASSERT can be used only in functions returning void, so the helper reports a failed insertion
  // with EXPECT and returns the id all the same. The name in the message tells which row it was.
  EXPECT_GT(id, 0) << name;
  return id;
}

// Searches the rows that the filter leaves, so a row hidden by a check box gives null. A pointer
// returned here should be fetched again after anything that reads the list anew, as the reload
// test below does on each pass.
TVoiceMailLimits* limitsRow(TfrmVMLimits& w, const char* name) {
  for (TVoiceMailLimits* l : w.Filtered())
    if (l->Name() == QLatin1String(name)) return l;
  return nullptr;
}

QString limitsCell(TfrmVMLimits& w, VelmGrid::TVedavoGrid* g, int tag, const char* name) {
  return g->Mediator()->GetCellValue(g, tag, limitsRow(w, name), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
}

// A number of days that matches a listed choice gets that choice's text, and any other is written
// as days. Years are counted in whole weeks: 3 years are 3 × 364 = 1092 days. Text that is no
// choice gives no value. The time editor never returns less than 10 seconds, so 0:00:05 becomes
// 10, while 1:30:00 is 5400.
TEST(LimitsRules, DeleteChoicesAndTimeEditor) {
  EXPECT_EQ(vm_limits::DeleteChoiceText(45), QStringLiteral("45 days"));
  EXPECT_EQ(vm_limits::DeleteChoiceText(7), QStringLiteral("1 week"));
  EXPECT_EQ(vm_limits::DeleteChoiceText(0), QStringLiteral("Never"));
  EXPECT_EQ(vm_limits::DeleteChoiceDays(QStringLiteral("3 years")), 1092);
  EXPECT_EQ(vm_limits::DeleteChoiceDays(QStringLiteral("45 days")), 45);
  EXPECT_FALSE(vm_limits::DeleteChoiceDays(QStringLiteral("soon")).has_value());
  EXPECT_EQ(vm_limits::EditorSeconds(0, 0, 5), 10);  // raised to 10
  EXPECT_EQ(vm_limits::EditorSeconds(1, 30, 0), 5400);
}

TEST_F(MessagingWindows, LimitsShowMaximaCheckTheCombinedLimitAndApply) {
  // The numbers make the two possible bounds differ. By messages 10 users × 100 × 120 seconds
  // would be 120000 seconds, by total time it is 10 × 3600 = 36000, and the window must show the
  // smaller.
  addLimits(*system.sim, "Sales", true, 10, 100, 120, 3600, 10, 45);
  addLimits(*system.sim, "Support", false, 0, 200, 180, 3600);
  auto* w = new TfrmVMLimits;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Fax and Voice Mail Limits"));
  ASSERT_NE(limitsRow(*w, "Sales"), nullptr);
  // The total time is the smaller bound: 10 users × 3600 s.
  EXPECT_EQ(limitsCell(*w, w->pvgMailLimits, TfrmVMLimits::vcMaxTime, "Sales"), SmartSecondsToStrHMS(36000));
  EXPECT_EQ(limitsCell(*w, w->pvgMailLimits, TfrmVMLimits::vcDelete, "Sales"), QStringLiteral("45 days"));
  // A listed choice replaces it.
  EXPECT_TRUE(w->SetCell(w->pvgMailLimits, TfrmVMLimits::vcDelete, limitsRow(*w, "Sales"), QStringLiteral("1 week")));
  EXPECT_EQ(limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::DeleteMessagesInDays), 7);
  // Total time below the per-message limit lowers it.
  EXPECT_TRUE(w->SetCell(w->pvgMailLimits, TfrmVMLimits::vcTotalTime, limitsRow(*w, "Sales"), QStringLiteral("00:01:00")));
  EXPECT_EQ(limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::MessTimeLimit), 60);
  // The combined messages and faxes limit.
  EXPECT_TRUE(w->SetCell(w->pvgMailLimits, TfrmVMLimits::vcTotalMessages, limitsRow(*w, "Sales"), QStringLiteral("1000")));
  // 1000 messages and 600 faxes make 1600, which is over the limit of 1500. Each value alone is
  // allowed, so both cells accept their input and the conflict is reported for the row as a whole.
  EXPECT_TRUE(w->SetCell(w->pvgMailLimits2, TfrmVMLimits::fcTotalFaxes, limitsRow(*w, "Sales"), QStringLiteral("600")));
  ASSERT_EQ(w->elConflicts->Items().Count(), 1);
  EXPECT_EQ(w->elConflicts->Items().Strings(0),
            QStringLiteral("Values in \"Total Messages\" and \"Total Faxes\" fields combined should not exceed the 1500"));
  EXPECT_EQ(w->elConflicts->GetGlyphIndex(0), int(cgkError));
  EXPECT_FALSE(w->DialogPanel->CanApply());
  // Apply is called directly, past the disabled button, and must refuse as well. The check lies in
  // the action and not only in the state of the button.
  EXPECT_FALSE(w->Apply());
  // 1000 and 500 make exactly 1500, which is still allowed. The error disappears as soon as the
  // cell is set.
  EXPECT_TRUE(w->SetCell(w->pvgMailLimits2, TfrmVMLimits::fcTotalFaxes, limitsRow(*w, "Sales"), QStringLiteral("500")));
  EXPECT_EQ(w->elConflicts->Items().Count(), 0);
  EXPECT_FALSE(w->elConflicts->isVisibleTo(w));  // nothing to show
  EXPECT_TRUE(w->DialogPanel->CanApply());
  // Out of range: clamped to the column's bounds.
  EXPECT_TRUE(w->SetCell(w->pvgMailLimits2, TfrmVMLimits::fcPagesPerFax, limitsRow(*w, "Support"), QStringLiteral("500")));
  EXPECT_EQ(limitsRow(*w, "Support")->GetData(TVoiceMailLimits::MaxPagesPerFax), 99);
  ASSERT_TRUE(w->Apply());
  EXPECT_FALSE(w->Changed());
  delete w;

  // Read back as another administrator would.
  TVoiceMailList stored;
  // A new list reads the limits from the server after the window is gone. The total of 60 seconds
  // and the 1000 messages found in it can only have come through Apply.
  stored.ReadVMLimitsListFromDM();
  const TVoiceMailLimits* sales = nullptr;
  for (int i = 0; i < stored.Count(); ++i)
    if (stored[i]->Name() == QStringLiteral("Sales")) sales = stored[i];
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::MgsCountLimit), 1000);
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::FaxLimit), 500);
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::DurationLimit), 60);
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::DeleteMessagesInDays), 7);
}

// Another administrator's change to users, user profiles or system services reads the list again:
// an edit not yet applied goes, and nothing is left to apply.
TEST_F(MessagingWindows, LimitsOtherAdministratorsChangesReloadAndDropTheEdits) {
  addLimits(*system.sim, "Sales", true, 10, 100, 120, 3600, 10, 45);
  TfrmVMLimits w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QApplication::processEvents();
  VelmGrid::TVedavoGrid* g = w.pvgMailLimits;
  int added = 0;
  for (int message : {2317, 2227, 2233, 2316}) {  // user profile, user, user list, system service
    SCOPED_TRACE(message);
    // The row is looked up again on each pass, because the reload at the end of the previous pass
    // read the list anew and an older pointer must not be used.
    TVoiceMailLimits* sales = limitsRow(w, "Sales");
    ASSERT_NE(sales, nullptr);
    // The last argument opens the cell's editor, which the next line checks. The value is then
    // typed and taken with Enter, as a user would do it.
    g->GoToDataCell(TfrmVMLimits::vcTotalMessages, sales, true);
    ASSERT_TRUE(w.seMessages->isVisible());
    w.seMessages->selectAll();
    QTest::keyClicks(w.seMessages, QStringLiteral("250"));
    QTest::keyClick(w.seMessages, Qt::Key_Return);
    ASSERT_EQ(limitsRow(w, "Sales")->GetData(TVoiceMailLimits::MgsCountLimit), 250);
    ASSERT_TRUE(w.Changed());
    // A further row is added on each pass under a new name. Finding it after the message proves
    // that the list was read from the server. Dropping the edit alone would also bring back the
    // 100 messages.
    const std::string name = "Added " + std::to_string(++added);
    addLimits(*system.sim, name.c_str(), false, 0, 20, 60, 600);
    qtvcl::MessageBus::Send(&w, message, 0, 0);
    EXPECT_FALSE(w.Changed());
    EXPECT_FALSE(w.DialogPanel->CanApply());
    ASSERT_NE(limitsRow(w, "Sales"), nullptr);
    EXPECT_EQ(limitsRow(w, "Sales")->GetData(TVoiceMailLimits::MgsCountLimit), 100);
    EXPECT_NE(limitsRow(w, name.c_str()), nullptr);
  }
}

TEST_F(MessagingWindows, LimitsFilterKeepsTotalsAndZeroMessagesWarns) {
  addLimits(*system.sim, "Sales", true, 2, 10, 60, 600);
  addLimits(*system.sim, "Support", false, 3, 10, 60, 600);
  TfrmVMLimits w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const QString total = w.TotalText(false);
  // "Sales" belongs to a user profile and "Support" does not, so hiding the users leaves one row.
  // The total text was taken before and must not change with the filter.
  w.chbUsers->setChecked(false);
  ASSERT_EQ(w.Filtered().size(), 1u);
  EXPECT_EQ(w.Filtered()[0]->Name(), QStringLiteral("Support"));
  EXPECT_EQ(w.TotalText(false), total);  // every row counts
  EXPECT_TRUE(w.SetCell(w.pvgMailLimits, TfrmVMLimits::vcTotalMessages, limitsRow(w, "Support"), QStringLiteral("0")));
  DialogRunner::PushAnswer(QMessageBox::Ok);
  // A limit of zero messages is allowed and only brings a warning. Apply succeeds after the one
  // box, unlike with a conflict, which stops it.
  ASSERT_TRUE(w.Apply());
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked()[0].contains(QLatin1String(
      "Profile Support has Total messages set to zero. Voice mail and call back requestscannot be left")));
}

TEST_F(MessagingWindows, LimitsWrapperTypesTimesIntoTheTimeEditor) {
  addLimits(*system.sim, "Sales", true, 1, 10, 60, 600);
  auto* w = new TfrmVMLimits;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  Remote r(w);
  ASSERT_TRUE(r.wrapper);
  EXPECT_TRUE(r.table(utc_table_find, "VMLimits", "Name", QStringLiteral("Sales")));
  EXPECT_FALSE(r.table(utc_table_find, "VMLimits", "Nom", QStringLiteral("Sales")));
  EXPECT_FALSE(r.table(utc_table_find, "Other", "Name", QStringLiteral("Sales")));
  // A set works on the row that the find above made current and names only a column and a value.
  // 1:30:00 is written into the hour and minute editors and arrives in the row as 5400 seconds.
  EXPECT_TRUE(r.table(utc_table_set, "VMLimits", "TotalTime", QStringLiteral("01:30:00")));
  EXPECT_EQ(w->seTEHour->value(), 1);
  EXPECT_EQ(w->seTEMin->value(), 30);
  EXPECT_EQ(limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::DurationLimit), 5400);
  // A hidden time column has no editor: the set answers true and writes nothing.
  const int perMessage = limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::MessTimeLimit);
  w->pvgMailLimits->Columns()->FindByTag(TfrmVMLimits::vcPerMessage)->SetVisible(false);
  EXPECT_TRUE(r.table(utc_table_set, "VMLimits", "LimitsPerMessage", QStringLiteral("00:02:05")));
  // The minutes still show the 30 from the total time set before. Had the new time gone into the
  // editor, they would show 2.
  EXPECT_EQ(w->seTEMin->value(), 30);
  EXPECT_EQ(limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::MessTimeLimit), perMessage);
  w->pvgMailLimits->Columns()->FindByTag(TfrmVMLimits::vcPerMessage)->SetVisible(true);
  EXPECT_TRUE(r.table(utc_table_set, "VMLimits", "LimitsPerMessage", QStringLiteral("00:02:05")));
  // Once the column is shown again, the same call takes effect: 2 × 60 + 5 = 125 seconds.
  EXPECT_EQ(limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::MessTimeLimit), 125);
  EXPECT_TRUE(r.table(utc_table_set, "VMLimits", "TotalMessages", QStringLiteral("50")));
  // Any other column is set as in a grid: it becomes the current column.
  ASSERT_NE(w->pvgMailLimits->CurrentColumn(), nullptr);
  EXPECT_EQ(w->pvgMailLimits->CurrentColumn()->Tag(), TfrmVMLimits::vcTotalMessages);
  EXPECT_EQ(r.command("Faxes"), 0);
  EXPECT_EQ(w->PageControl->currentWidget(), w->tsFaxes);
  EXPECT_TRUE(r.table(utc_table_find, "FaxesLimits", "Name", QStringLiteral("Sales")));
  EXPECT_TRUE(r.table(utc_table_set, "FaxesLimits", "TotalPages", QStringLiteral("800")));
  EXPECT_TRUE(r.table(utc_table_set, "FaxesLimits", "DeleteSavedAfter", QStringLiteral("2 weeks")));
  EXPECT_EQ(limitsRow(*w, "Sales")->GetData(TVoiceMailLimits::DeleteFaxesInDays), 14);
  // The outgoing-fax names are the table's but show in no column.
  EXPECT_TRUE(r.table(utc_table_set, "FaxesLimits", "TotalFaxesOut", QStringLiteral("5")));
  // The set of this name answers true, but the find answers false, since there is no column to
  // look in. A true result from a set is therefore no proof that a value was changed.
  EXPECT_FALSE(r.table(utc_table_find, "FaxesLimits", "TotalFaxesOut", QStringLiteral("5")));
  EXPECT_FALSE(r.table(utc_table_set, "FaxesLimits", "Outgoing", QStringLiteral("5")));
  // With unsaved changes the command answers -1 and the window stays open. After a successful
  // Apply nothing is left to store, and then a second Apply answers -1 too.
  EXPECT_EQ(r.command("Close"), -1);  // unsaved
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_EQ(r.command("Apply"), -1);  // nothing left
  delete w;
  TVoiceMailList stored;
  stored.ReadVMLimitsListFromDM();
  ASSERT_EQ(stored.Count(), 1);
  EXPECT_EQ(stored[0]->GetData(TVoiceMailLimits::DurationLimit), 5400);
  EXPECT_EQ(stored[0]->GetData(TVoiceMailLimits::MgsCountLimit), 50);
  EXPECT_EQ(stored[0]->GetData(TVoiceMailLimits::MaxFaxPagesTotal), 800);
  EXPECT_EQ(stored[0]->GetData(TVoiceMailLimits::DeleteFaxesInDays), 14);
}

// The cells are edited in the window's own in-cell editors: the "Delete saved after" lists, the
// spin edits with their columns' ranges and the time editor (Enter takes, Escape cancels).
TEST_F(MessagingWindows, LimitsCellsOpenTheirEditors) {
  addLimits(*system.sim, "Sales", true, 10, 100, 120, 3600, 10, 45);
  TfrmVMLimits w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QApplication::processEvents();
  TVoiceMailLimits* sales = limitsRow(w, "Sales");
  ASSERT_NE(sales, nullptr);
  VelmGrid::TVedavoGrid* g = w.pvgMailLimits;

  // "Delete saved after": the 17 choices; a stored 45 days matches none of them.
  ASSERT_EQ(w.cbDeleteMessages->count(), 17);
  EXPECT_EQ(w.cbDeleteMessages->itemText(16), QStringLiteral("3 years"));
  g->GoToDataCell(TfrmVMLimits::vcDelete, sales, true);
  EXPECT_EQ(g->CurrentCellEditType(), VelmGrid::TEditType::etComboBox);
  ASSERT_TRUE(w.cbDeleteMessages->isVisible());
  // The index -1 means that no entry is chosen. The 45 days are not among the choices, and the
  // editor does not pretend that a neighbouring one is stored.
  EXPECT_EQ(w.cbDeleteMessages->currentIndex(), -1);
  w.cbDeleteMessages->setCurrentIndex(w.cbDeleteMessages->findText(QStringLiteral("2 weeks")));
  // As with the protocol box, choosing an entry from code does not emit activated, so the signal
  // is sent by hand. Hiding the editor then ends the editing, and the 14 days of "2 weeks" are
  // found in the row.
  emit w.cbDeleteMessages->activated(w.cbDeleteMessages->currentIndex());
  g->HideEditor();
  EXPECT_FALSE(w.cbDeleteMessages->isVisible());
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::DeleteMessagesInDays), 14);
  EXPECT_TRUE(w.Changed());

  // "Total Messages": a spin edit of 0 to 1500 showing the value.
  g->GoToDataCell(TfrmVMLimits::vcTotalMessages, sales, true);
  EXPECT_EQ(g->CurrentCellEditType(), VelmGrid::TEditType::etSpinEdit);
  ASSERT_TRUE(w.seMessages->isVisible());
  EXPECT_EQ(w.seMessages->maximum(), 1500);
  EXPECT_EQ(w.seMessages->value(), 100);
  w.seMessages->setValue(250);
  g->HideEditor();
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::MgsCountLimit), 250);

  // "Total Time": the hours focused; Enter takes 0:00:05 as 10 seconds and lowers the per-message
  // limit to it.
  g->GoToDataCell(TfrmVMLimits::vcTotalTime, sales, true);
  EXPECT_EQ(g->CurrentCellEditType(), VelmGrid::TEditType::etCustom);
  ASSERT_TRUE(w.pnlTimeEditor->isVisible());
  // The stored 3600 seconds are split into hours, minutes and seconds when the editor opens, so
  // the hours show 1.
  EXPECT_EQ(w.seTEHour->value(), 1);
  EXPECT_EQ(w.seTEHour->maximum(), 999);
  EXPECT_EQ(QApplication::focusWidget(), w.seTEHour);
  w.seTEHour->setValue(0);
  w.seTEMin->setValue(0);
  w.seTESec->setValue(5);
  QTest::keyClick(w.seTESec, Qt::Key_Return);
  EXPECT_FALSE(w.pnlTimeEditor->isVisible());
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::DurationLimit), 10);
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::MessTimeLimit), 10);

  // "Limit per message": the minutes focused, the hours up to the total time in minutes; Escape
  // cancels.
  g->GoToDataCell(TfrmVMLimits::vcPerMessage, sales, true);
  ASSERT_TRUE(w.pnlTimeEditor->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w.seTEMin);
  // The total time has just been lowered to 10 seconds, so not even one hour fits into it and the
  // hours cannot be raised above 0. The seconds show the 10 to which the per-message limit was
  // lowered along with it.
  EXPECT_EQ(w.seTEHour->maximum(), 0);
  EXPECT_EQ(w.seTESec->value(), 10);
  w.seTESec->setValue(40);
  QTest::keyClick(w.seTESec, Qt::Key_Escape);
  EXPECT_FALSE(w.pnlTimeEditor->isVisible());
  EXPECT_EQ(sales->GetData(TVoiceMailLimits::MessTimeLimit), 10);

  // The fax grid's one spin edit takes the range of the column edited.
  w.PageControl->setCurrentWidget(w.tsFaxes);
  QApplication::processEvents();
  VelmGrid::TVedavoGrid* f = w.pvgMailLimits2;
  // The three columns share one spin edit, so its bounds have to be set each time it opens. A
  // bound left over from the column before would cut a valid number, for example pages in total at
  // 99.
  const struct {
    int tag, low, high;
  } ranges[] = {{TfrmVMLimits::fcTotalFaxes, 0, 1500}, {TfrmVMLimits::fcPagesPerFax, 1, 99},
                {TfrmVMLimits::fcTotalPages, 0, 99999}};
  for (const auto& r : ranges) {
    f->GoToDataCell(r.tag, sales, true);
    EXPECT_EQ(f->CurrentCellEditType(), VelmGrid::TEditType::etSpinEdit) << r.tag;
    EXPECT_TRUE(w.seFaxes->isVisible()) << r.tag;
    EXPECT_EQ(w.seFaxes->minimum(), r.low) << r.tag;
    EXPECT_EQ(w.seFaxes->maximum(), r.high) << r.tag;
    f->HideEditor();
  }
  f->GoToDataCell(TfrmVMLimits::fcDelete, sales, true);
  ASSERT_TRUE(w.cbDeleteFaxes->isVisible());
  // The helper stored an age of 45 days for messages only. The one for faxes stayed zero from the
  // cleared record, and zero days means "Never".
  EXPECT_EQ(w.cbDeleteFaxes->currentText(), QStringLiteral("Never"));
  f->HideEditor();
  // Computed columns open nothing.
  f->GoToDataCell(TfrmVMLimits::fcMaxPages, sales, true);
  EXPECT_EQ(f->CurrentCellEditType(), VelmGrid::TEditType::etNone);
}

TEST_F(MessagingWindows, LimitsPicture) {
  // The two limits together, 1000 messages and 600 faxes, are over 1500. The pictures therefore
  // also show the conflict line below the grid.
  addLimits(*system.sim, "Sales", true, 10, 1000, 120, 3600, 600);
  addLimits(*system.sim, "Support", false, 3, 200, 180, 3600);
  TfrmVMLimits w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(860, 460);
  w.show();
  comparePicture(&w, "fax-and-voice-mail-limits");
  w.PageControl->setCurrentWidget(w.tsFaxes);
  comparePicture(&w, "fax-and-voice-mail-limits-faxes");
  // The time editor over the cell it edits.
  w.PageControl->setCurrentWidget(w.tsVoiceMail);
  w.pvgMailLimits->GoToDataCell(TfrmVMLimits::vcTotalTime, limitsRow(w, "Sales"), true);
  // Without an open editor the third picture would only repeat the first one, so this is checked
  // before comparing.
  ASSERT_TRUE(w.pnlTimeEditor->isVisible());
  comparePicture(&w, "fax-and-voice-mail-limits-time-editor");
}

// ---- External Messaging Settings and Web Chat -----------------------------------------------------------

// A user row with a messaging registration; `home` 0 is this system.
std::int32_t addRegisteredUser(Velmsim& sim, const char* ext, const char* jid, int home) {
  Sim_DataManager::Row r = central_test::user_row(ext, std::string("u") + ext);
  VelmUser v;
  VelmUser_Construct(&v);
  sim_xdr_decode(&xdr_VelmUser, r.value, &v);
  std::string keep = jid, pw = "jpw";
  // The decoded record owns its two strings, while the new ones belong to std::string objects. The
  // old pointers are kept and put back after the encoding, so that VelmUser_Free releases the
  // memory it owns and not the buffers of the strings. Encoding has to happen between the two
  // exchanges.
  char* oldJid = v.JabberInfo.JID;
  char* oldPw = v.JabberInfo.JPassword1;
  v.JabberInfo.JID = keep.data();
  v.JabberInfo.JPassword1 = pw.data();
  v.HomeSystem = home;
  r.value = sim_xdr_encode(&xdr_VelmUser, &v);
  v.JabberInfo.JID = oldJid;
  v.JabberInfo.JPassword1 = oldPw;
  VelmUser_Free(&v);
  return central_test::other_admin(sim.datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser, r);
}

// Fills in the least that passes the check: the settings enabled, a server and a resource. The
// table of inputs below shows that leaving out either of the two texts gives an error.
void fillEmps(TfrmEMPSSettings& w, const QString& server) {
  w.cbEnabled->setChecked(true);
  w.edServer->setText(server);
  w.edResource->setText(QStringLiteral("velm"));
}

// One set of inputs with the number of errors it must give. An empty start of the first error
// matches any text, so for such rows only the count is tested.
struct EmpsInputCase {
  const char* what;
  bool enabled;
  const char* server;
  const char* resource;
  bool useAddress;
  const char* address;
  int errors;
  const char* first;  // the first error's start, when any
};

// The address is checked only when its box is ticked: the rows without a server or a resource have
// an empty address and still give one error. With the settings disabled even three empty fields
// are accepted.
const EmpsInputCase kEmpsInputs[] = {
    {"disabled: nothing is checked", false, "", "", false, "", 0, ""},
    {"no login server", true, "", "velm", false, "", 1, ""},
    {"no resource", true, "im.example.com", "  ", false, "", 1, "Resource should not be blank"},
    {"a bad host", true, "im.example.com", "velm", true, "bad host!", 1, ""},
    {"all good", true, "im.example.com", "velm", true, "10.0.0.5", 0, ""},
};

TEST_F(MessagingWindows, EmpsChecksItsInput) {
  TfrmEMPSSettings w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  for (const EmpsInputCase& c : kEmpsInputs) {
    SCOPED_TRACE(c.what);
    w.cbEnabled->setChecked(c.enabled);
    w.edServer->setText(QLatin1String(c.server));
    w.edResource->setText(QLatin1String(c.resource));
    w.cbUseAddress->setChecked(c.useAddress);
    w.edAddress->setText(QLatin1String(c.address));
    // The count is asserted fatally because the next lines take the first error. The texts are
    // added to the message, so a wrong count shows at once what was found.
    ASSERT_EQ(w.Errors().size(), c.errors) << w.Errors().join(QLatin1Char('|')).toStdString();
    if (c.errors) EXPECT_TRUE(w.Errors()[0].startsWith(QLatin1String(c.first)));
    // Each error with the error glyph; none: the one line "No errors found" with the success glyph.
    EXPECT_TRUE(w.elConflicts->isVisibleTo(&w));
    if (c.errors) {
      ASSERT_EQ(w.elConflicts->Items().Count(), c.errors);
      EXPECT_EQ(w.elConflicts->Items().Strings(0), w.Errors()[0]);
      EXPECT_EQ(w.elConflicts->GetGlyphIndex(0), int(cgkError));
    } else {
      ASSERT_EQ(w.elConflicts->Items().Count(), 1);
      EXPECT_EQ(w.elConflicts->Items().Strings(0), QStringLiteral("No errors found"));
      EXPECT_EQ(w.elConflicts->GetGlyphIndex(0), int(cgkSuccess));
    }
    EXPECT_EQ(w.DialogPanel->HasConflicts(), c.errors > 0);
    // The address edit needs both boxes, the one for the whole window and its own. The row with
    // the settings disabled and those without an own address cover the cases in which it stays
    // closed.
    EXPECT_EQ(w.edAddress->isEnabled(), c.enabled && c.useAddress);
  }
  // Blanks around the server are not kept, and blanks alone are no change.
  w.edServer->setText(QStringLiteral("  im.example.com  "));
  EXPECT_EQ(w.Copy().connection->server, QStringLiteral("im.example.com"));
}

TEST_F(MessagingWindows, EmpsServerChangeOffersToClearLocalRegistrationsOnly) {
  addRegisteredUser(*system.sim, "401", "ann@old.example.com", 0);
  addRegisteredUser(*system.sim, "402", "bob@old.example.com", 0);
  addRegisteredUser(*system.sim, "403", "eve@old.example.com", 3);  // another system's user
  // The users were written straight into the simulated system. The client's list has to be read
  // again before the window opens, or the registrations would not be known when the server is
  // changed.
  CentralLists().VelmUsers->Velm_GetUserList();
  QCoreApplication::processEvents();
  {
    TfrmEMPSSettings w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("External Messaging Settings"));
    fillEmps(w, QStringLiteral("im.example.com"));
    // Cancel stops Apply with nothing stored.
    DialogRunner::PushAnswer(QMessageBox::Cancel);
    EXPECT_FALSE(w.Apply());
    ASSERT_EQ(DialogRunner::Asked().size(), 1);
    EXPECT_TRUE(DialogRunner::Asked()[0].contains(QLatin1String("You have changed login server from \"\" to \"im.example.com\".")));
    // The record of questions is emptied between the two attempts. The second Apply then runs with
    // its own single answer, Yes, and its failure message would list only its own boxes.
    DialogRunner::ClearScript();
    DialogRunner::PushAnswer(QMessageBox::Yes);
    ASSERT_TRUE(w.Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  }
  // A new list is read from the server and counts the registrations that are left. Two local ones
  // must be gone, and the one of the user from another system must still be there, since only the
  // home system may change that user.
  TVelmUserList users;
  users.Velm_GetUserList();
  int local = 0, alien = 0;
  for (int i = 0; i < users.Count(); ++i) {
    const TVelmUser* u = users.VelmUsers(i);
    if (u->IsAlien())
      alien += u->JID.isEmpty() ? 0 : 1;
    else
      local += u->JID.isEmpty() ? 0 : 1;
  }
  EXPECT_EQ(local, 0);  // cleared
  EXPECT_EQ(alien, 1);  // kept
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_TRUE(m.emps()->enabled);
  EXPECT_EQ(m.emps()->connection->server, QStringLiteral("im.example.com"));
  EXPECT_TRUE(m.emps()->connection->use_ssl);  // not offered: sent back as loaded
}

// Clearing the registrations fails (another administrator deleted the user meanwhile): the error
// is shown, Apply stops, the settings stay as stored and the edit stays to be applied.
TEST_F(MessagingWindows, EmpsAFailedRegistrationClearingStopsApply) {
  const std::int32_t ann = addRegisteredUser(*system.sim, "401", "ann@old.example.com", 0);
  ASSERT_GE(ann, 0);
  CentralLists().VelmUsers->Velm_GetUserList();
  QCoreApplication::processEvents();
  TfrmEMPSSettings w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  const QString before = KDB_Settings::SettingsModule().emps()->connection->server;
  fillEmps(w, QStringLiteral("chat.example.net"));
  Sim_DataManager::Row gone;
  gone.id = ann;
  // The user is deleted after the client's list was read, and the test itself processes no events
  // before Apply. The window therefore still tries to clear this registration, and the server
  // cannot find the user.
  ASSERT_EQ(central_test::other_admin(system.sim->datamanager(), Sim_DataManager::kDelete, Sim_DataManager::kUser, gone), ann);
  DialogRunner::ClearScript();
  // The two answers are used in the order of the boxes: first the question about the
  // registrations, then the error message. The check of the recorded texts below confirms that
  // order.
  DialogRunner::PushAnswer(QMessageBox::Yes);  // clear the registrations
  DialogRunner::PushAnswer(QMessageBox::Ok);
  EXPECT_FALSE(w.Apply());
  ASSERT_EQ(DialogRunner::Asked().size(), 2) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(DialogRunner::Asked()[0].contains(QLatin1String("You have changed login server")));
  EXPECT_TRUE(DialogRunner::Asked()[1].startsWith(QLatin1String("Error: "))) << DialogRunner::Asked()[1].toStdString();
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  // The registrations are dealt with before the settings are stored. A failure there leaves the
  // old server in place, so the settings cannot name a new server while users keep registrations
  // for the old one.
  EXPECT_EQ(m.emps()->connection->server, before);
  EXPECT_TRUE(w.DialogPanel->DataChanged());
  EXPECT_EQ(w.edServer->text(), QStringLiteral("chat.example.net"));
}

TEST_F(MessagingWindows, EmpsWithoutRegistrationsStoresWithoutAsking) {
  TfrmEMPSSettings w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  Remote r(&w);
  ASSERT_TRUE(r.wrapper);
  // The enabled state is changed through a command and read through "EnabledStatus", which cannot
  // be set. The other fields are set by name, and reading one of them gives an empty text, while
  // an unknown name gives "Error!!!".
  EXPECT_EQ(r.command("Enabled", QStringLiteral("True")), 0);
  EXPECT_EQ(r.get("EnabledStatus"), QStringLiteral("Yes"));
  EXPECT_TRUE(r.set("LoginServer", QStringLiteral("chat.example.org")));
  EXPECT_TRUE(r.set("Resource", QStringLiteral("pbx")));
  EXPECT_TRUE(r.set("Port", QStringLiteral("5223")));
  EXPECT_TRUE(r.set("Timeout", QStringLiteral("60")));
  EXPECT_FALSE(r.set("EnabledStatus", QStringLiteral("No")));
  EXPECT_EQ(r.get("Port"), QString());  // only the enabled state is read back
  EXPECT_EQ(r.get("Unknown"), QStringLiteral("Error!!!"));
  EXPECT_EQ(r.command("Close"), -1);  // unsaved
  EXPECT_EQ(r.command("Apply"), 0);
  // The server was changed here too, but no user has a registration. The question has no point
  // then and must not appear.
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.emps()->connection->server, QStringLiteral("chat.example.org"));
  EXPECT_EQ(m.emps()->connection->port, 5223);
  EXPECT_EQ(m.emps()->limits->timeout, 60);
}

// The port and the limits are the program's spin edits: digits typed into them, the arrow keys,
// Enter writing a limit over a value beyond it, and the Apply button store what they show.
TEST_F(MessagingWindows, EmpsSpinEditsTakeTypedDigitsAndArrowKeys) {
  TfrmEMPSSettings w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  fillEmps(w, QStringLiteral("chat.example.org"));
  w.show();
  // The spin edit contains a line edit that takes the keys. The test types into that inner edit,
  // since this is where a user's keys arrive.
  QLineEdit* port = w.velmsePort->Edit();
  port->setFocus();
  port->selectAll();
  QTest::keyClicks(port, QStringLiteral("52x69"));  // the letter is dropped
  EXPECT_EQ(port->text(), QStringLiteral("5269"));
  QTest::keyClick(port, Qt::Key_Up);
  EXPECT_EQ(port->text(), QStringLiteral("5270"));
  EXPECT_EQ(w.Copy().connection->port, 5270);
  QLineEdit* timeout = w.velmseTimeout->Edit();
  timeout->selectAll();
  // 99999 can be typed although it is over the limit, and it is brought down to 3600 when Enter is
  // pressed. This is also the value that is stored at the end.
  QTest::keyClicks(timeout, QStringLiteral("99999"));
  QTest::keyClick(timeout, Qt::Key_Return);
  EXPECT_EQ(timeout->text(), QStringLiteral("3600"));
  QLineEdit* speed = w.velmseSpeed->Edit();
  speed->selectAll();
  const QString before = speed->text();
  // The text is still selected at this point. The refused minus sign must neither appear nor
  // delete the selected text, and the digits typed next then replace it. One step down from 512
  // gives 511.
  QTest::keyClicks(speed, QStringLiteral("-"));  // no negative limits
  EXPECT_EQ(speed->text(), before);
  QTest::keyClicks(speed, QStringLiteral("512"));
  QTest::keyClick(speed, Qt::Key_Down);
  EXPECT_EQ(w.velmseSpeed->GetValue(), 511);
  // The button belongs to the dialog panel and is found by its object name. Clicking it tests the
  // way from the panel to the window's Apply, which a direct call would leave out.
  auto* apply = w.DialogPanel->findChild<QPushButton*>(QStringLiteral("btApply"));
  ASSERT_NE(apply, nullptr);
  ASSERT_TRUE(apply->isEnabled());
  QTest::mouseClick(apply, Qt::LeftButton);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  auto& m = KDB_Settings::SettingsModule();
  m.RefreshAll();
  EXPECT_EQ(m.emps()->connection->port, 5270);
  EXPECT_EQ(m.emps()->limits->timeout, 3600);
  EXPECT_EQ(m.emps()->limits->speed, 511);
}

TEST_F(MessagingWindows, WebChatStoresDisabledLimitsAndChecksItsRight) {
  {
    TfrmWebChat w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Web Chat"));
    EXPECT_TRUE(w.CanEdit());
    EXPECT_FALSE(w.btnApply->isEnabled());
    // The length of a message is bounded to 128 to 512 by the edit itself, also for values set
    // from code. 100 becomes 128 and 900 becomes 512, and the latter is what is stored below.
    w.velmsedMaxMsgLength->SetValue(100);
    EXPECT_EQ(w.velmsedMaxMsgLength->GetValue(), 128);  // not below 128
    w.velmsedMaxMsgLength->SetValue(900);
    EXPECT_EQ(w.velmsedMaxMsgLength->GetValue(), 512);  // nor above 512
    w.velmsedMaxChats->SetValue(4);
    w.cbEnableChat->setChecked(false);
    EXPECT_FALSE(w.velmsedMaxChats->isEnabled());
    EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
    ASSERT_TRUE(w.Apply());
    EXPECT_FALSE(w.btnApply->isEnabled());
  }
  // The web chat settings live in a module of their own, which has to be refreshed by itself. The
  // number of chats is stored there as maxAgentLegs.
  auto& m = WebchatModule();
  m.RefreshAll();
  EXPECT_FALSE(m.Sys()->enabled);
  EXPECT_EQ(m.Sys()->maxAgentLegs, 4);  // disabled, still stored
  EXPECT_EQ(m.Sys()->maxMsgLen, 512);
  // Through the wrapper, read back.
  auto* w = new TfrmWebChat;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  Remote r(w);
  EXPECT_EQ(r.get("EnabledChatStatus"), QStringLiteral("No"));
  EXPECT_EQ(r.command("Enabled", QStringLiteral("True")), 0);
  EXPECT_TRUE(r.set("MaxChats", QStringLiteral("6")));
  // This field of the wrapper is the length of a whole chat and is stored as maxChatLen. It is
  // separate from the length of a single message tested above.
  EXPECT_TRUE(r.set("MaxSessionLength", QStringLiteral("2048")));
  EXPECT_FALSE(r.set("EnabledChatStatus", QStringLiteral("Yes")));
  EXPECT_EQ(r.command("Apply"), 0);
  delete w;
  m.RefreshAll();
  EXPECT_TRUE(m.Sys()->enabled);
  EXPECT_EQ(m.Sys()->maxAgentLegs, 6);
  EXPECT_EQ(m.Sys()->maxChatLen, 2048);
}

TEST_F(MessagingWindows, MessagingPictures) {
  {
    TfrmEMPSSettings w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    fillEmps(w, QStringLiteral("im.example.com"));
    // The resource is emptied after the helper filled it, so the picture shows the window with an
    // error in its list.
    w.edResource->clear();
    w.setFixedSize(420, 440);
    w.show();
    comparePicture(&w, "external-messaging-settings");
  }
  TfrmWebChat w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(380, 200);
  w.show();
  comparePicture(&w, "web-chat");
}

// ---- rights and closing ----------------------------------------------------------------------------

TEST_F(MessagingWindows, AReadOnlyAdministratorOnlyLooks) {
  Sim_Login_Store& l = system.sim->login();
  // The profile has to exist before an administrator can be given it by its number. Both are made
  // directly in the simulated system, and only then is the fixture's session ended to log in as
  // the new one.
  ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));  // may view, not change
  ASSERT_TRUE(l.add_admin("viewer", kMessagingPassword, 3));
  disconnect_from_velm();
  FreeGlobalClasses();
  // The helper used elsewhere takes no user name, so its steps are done one by one here. The
  // global classes are made after the login, and the central lists are loaded into them last.
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.231"), QStringLiteral("viewer"), QLatin1String(kMessagingPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  QCoreApplication::processEvents();
  {
    TfrmTimeouts w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Timeouts (Read Only)"));
    EXPECT_FALSE(w.edRingTime->isEnabled());
    // A disabled edit still accepts text from code. The change must neither enable the button nor
    // get through a direct call of Apply, so the missing right is checked in both places.
    w.ed3rdPartyCallTimeout->setText(QStringLiteral("44"));
    EXPECT_FALSE(w.btnApply->isEnabled());
    EXPECT_FALSE(w.Apply());
  }
  {
    TfrmVMNotification w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("E-mail Notification (Read Only)"));
    EXPECT_FALSE(w.cbEnabled->isEnabled());
    EXPECT_FALSE(w.Apply());
  }
  {
    TfrmVMLimits w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fax and Voice Mail Limits (Read Only)"));
    EXPECT_FALSE(w.CanEdit());
  }
  {
    TfrmEMPSSettings w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("External Messaging Settings (Read Only)"));
    EXPECT_FALSE(w.velmdConnection->isEnabled());
    EXPECT_FALSE(w.DialogPanel->HasEditRights());
    // The dialog panel's buttons are there to be pressed.
    w.show();
    QCoreApplication::processEvents();
    auto* close = w.DialogPanel->findChild<QPushButton*>(QStringLiteral("btClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_GE(w.DialogPanel->height(), close->height());
    EXPECT_TRUE(close->isVisible());
    // The button's position is translated into the window's coordinates and must lie fully inside.
    // A panel laid out too low or cut off at the edge would leave a button that counts as visible
    // but cannot be reached.
    EXPECT_TRUE(w.rect().contains(QRect(close->mapTo(&w, QPoint(0, 0)), close->size())));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
  }
  {
    // Web chat settings are the system's: the window takes the system settings right.
    TfrmWebChat w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Web Chat (Read Only)"));
    EXPECT_FALSE(w.cbEnableChat->isEnabled());
    w.velmsedMaxChats->SetValue(2);
    EXPECT_FALSE(w.btnApply->isEnabled());
    EXPECT_FALSE(w.Apply());
  }
}

// Closing through the title bar: Timeouts, E-mail Notification and External Messaging close
// without asking (their close buttons ask); Web Chat asks when something is changed.
TEST_F(MessagingWindows, ClosingWithUnsavedEditsAsksOnlyWhereTheWindowDoes) {
  TfrmTimeouts timeouts;
  timeouts.setAttribute(Qt::WA_DeleteOnClose, false);
  TfrmVMNotification mail;
  mail.setAttribute(Qt::WA_DeleteOnClose, false);
  TfrmEMPSSettings emps;
  emps.setAttribute(Qt::WA_DeleteOnClose, false);
  TfrmWebChat chat;
  chat.setAttribute(Qt::WA_DeleteOnClose, false);
  timeouts.ed3rdPartyCallTimeout->setText(QStringLiteral("44"));
  mail.edSMTPAddr->setText(QStringLiteral("relay.example.org"));
  emps.edResource->setText(QStringLiteral("another"));
  // The value must differ from the stored one to count as a change. If the window already shows 2,
  // it is set to 3, so the test does not depend on the system's default.
  chat.velmsedMaxChats->SetValue(chat.velmsedMaxChats->GetValue() == 2 ? 3 : 2);
  for (QWidget* w : std::initializer_list<QWidget*>{&timeouts, &mail, &emps}) {
    SCOPED_TRACE(w->objectName().toStdString());
    w->show();
    DialogRunner::ClearScript();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(DialogRunner::Asked().isEmpty());
  }
  chat.show();
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::No);
  // QWidget::close returns false when the window refuses the close event. The answer No keeps the
  // window open with its edit, and so the same question can be answered with Yes right afterwards.
  EXPECT_FALSE(chat.close());
  EXPECT_EQ(DialogRunner::Asked().size(), 1);
  DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_TRUE(chat.close());
}

// ---- periodic refreshes ------------------------------------------------------------------------------

void sendTicks(QWidget* w, int n) {
  // sendEvent returns after the window has handled the event, so the number of ticks is exact when
  // the function returns. The event can live on the stack because sendEvent, unlike postEvent,
  // does not take it over.
  for (int i = 0; i < n; ++i) {
    qtvcl::BusMessage m{2228, 0, 0};  // VELM_MONITOR_TIMER
    qtvcl::BusMessageEvent e(m, false);
    QCoreApplication::sendEvent(w, &e);
  }
}

TEST_F(MessagingWindows, UsageReloadsEverySixtiethTickAndMailStatusEveryFifth) {
  const UsageSystem seeded = seedUsage(*system.sim);
  TfrmVMandFaxUsage usage;
  usage.setAttribute(Qt::WA_DeleteOnClose, false);
  usage.show();
  QCoreApplication::processEvents();
  ASSERT_GE(usage.List().VisibleCount(), 1);
  EXPECT_EQ(usage.List().Visible(0)->FMsgCount, 90);
  TOwnerID o;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  o._Type = OT_USER;
  o.User._ID = DB_ID{0, seeded.home};
  Sim_Queries::Mailbox m;
  // The mailbox is read first and only its number of messages is changed, so the other numbers
  // stay as seeded. The change is made on the server and the window is not told of it, which
  // leaves the periodic reload as the way to notice it.
  ASSERT_TRUE(system.sim->queries().mailbox(Sim_Queries::owner_key(o), m));
  m.messages = 12;
  system.sim->queries().set_mailbox(Sim_Queries::owner_key(o), m);
  sendTicks(&usage, 59);
  EXPECT_EQ(usage.List().Visible(0)->FMsgCount, 90);  // not yet
  sendTicks(&usage, 1);
  EXPECT_EQ(usage.List().Visible(0)->FMsgCount, 12);

  TfrmVMNotification mail;
  mail.setAttribute(Qt::WA_DeleteOnClose, false);
  // The line is emptied before each group of ticks, so a text found later must have been written
  // by one of them. The status is asked for on the first tick and then on each fifth after it,
  // that is on ticks 1 and 6 here.
  mail.StatusBar->clearMessage();
  sendTicks(&mail, 1);  // the first tick asks
  EXPECT_TRUE(mail.StatusBar->currentMessage().startsWith(QStringLiteral("Status: ")));
  mail.StatusBar->clearMessage();
  sendTicks(&mail, 4);
  EXPECT_TRUE(mail.StatusBar->currentMessage().isEmpty());
  sendTicks(&mail, 1);  // the fifth after the first
  EXPECT_TRUE(mail.StatusBar->currentMessage().startsWith(QStringLiteral("Status: ")));
}

TEST_F(MessagingWindows, UsageRefusesASelectionWithAnotherSystemsMailbox) {
  seedUsage(*system.sim);
  TfrmVMandFaxUsage w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(w.List().VisibleCount(), 2);
  // Only the second of the two selected rows is marked as belonging elsewhere. The whole selection
  // must be refused, with the wording for several mailboxes, and the first one keeps its 90
  // messages although it could have been cleared alone.
  const_cast<TMailboxInfo*>(w.List().Visible(1))->FIsHomeNode = false;
  w.pvgVMUsage->ClearSelection();
  w.pvgVMUsage->SelectDataRow(0, true);
  w.pvgVMUsage->SelectDataRow(1, true);
  ASSERT_EQ(w.SelectedMailboxes().size(), 2u);
  DialogRunner::PushAnswer(QMessageBox::Ok);
  w.ClearMailboxes();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked()[0].contains(QLatin1String(
      "The selected mailboxes reside on other Velm system(s) and can be deleted only from their home system(s).")));
  EXPECT_EQ(w.List().Visible(0)->FMsgCount, 90);  // nothing cleared
}

}  // namespace
