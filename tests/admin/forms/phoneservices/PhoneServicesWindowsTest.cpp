// The area's windows offscreen against velmsim (127.0.0.231): the Shutdown dialog's questions,
// the requests it sends in their order, and its node list with branch nodes that no request can
// address.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/WindowRegistry.h"
#include "core/Globals.h"
#include "core/SystemController.h"
#include "GridInput.h"
#include "kdb/modules/ConfigurationModules.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_Slaves.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Login.h"
#include "core/CoreLogin.h"
#include "sim/Velmsim.h"
#include "core/CoreTestEnvironment.h"
#include "../../core/SystemRestartWatch.h"
#include "central/CentralTestSupport.h"
#include "central/FramedProfiles.h"
#include "common/VelmVersionNote.h"
#include "PopUpMenu.h"
#include "core/VelmUsers.h"

#include "CallRouting.h"
#include "GlobalSettings.h"
#include "PhoneServicesForm.h"
#include "PhoneServicesPlan.h"
#include "ConferenceStore.h"
#include "core/ConfServers.h"
#include "core/DBMgrConnection.h"
#include "ShutdownDlg.h"
#include "LogSettings.h"
#include "sim/Sim_Debugging.h"
#include "SystemSounds.h"
#include "core/FileIO.h"
// While this macro is in force, whatever ControlExports.h declares as SC_IsConsolePort enters this
// file as SC_IsConsolePort_OfTheLibrary, so it cannot clash with another declaration of the plain
// name. The #undef must follow directly, because any header included in between would be renamed
// as well.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#include "IPC_SC_Speaker_Interfaces.h"
#include "ScreenPicture.h"
#include "WrapperRemote.h"
#include "WaitFor.h"
#include "utc/UTCWrapper.h"
#include "grid/VedavoGrid.h"
#include "grid/ErrorList.h"
#include "common/AdminGlyphs.h"
#include "common/ErrorProneObject.h"
#include "grid/VedavoGridMediator.h"
#include "core/SystemServices.h"
#include "core/PagingGroups.h"
#include "core/Limits.h"
#include "common/VelmStatedObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QEvent>
#include <QFont>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QPointer>
#include <QScreen>

#include <atomic>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>
#include <tuple>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The core set-up without the UI-test mode: the windows' questions are answered by each test's
// script.
::testing::Environment* const windows_env =
    ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment(&screenpicture::UseFixedLook, false));

// One password serves the simulator's options, the login in SetUp and the extra "viewer"
// administrator of the read-only tests. The simulator is started with it and the logins present
// it, so the uses have to change together.
constexpr const char* kWindowsPassword = "Phone-Windows-Pw1";
using qtvcl::DialogRunner;

// Gives each test its own simulator, a logged-in session and freshly read modules. The question
// script and the global lists and modules are process-wide, so SetUp and TearDown clear or re-read
// them; otherwise one test's leftovers would show up in the next test's windows.
class PhoneServicesWindows : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, yet TearDown still runs. TearDown
  // therefore has to cope with a session whose login did not succeed.
  void SetUp() override {
    // The script is static state. An unused answer from an earlier test would be handed to this
    // test's first question and shift all the following ones.
    DialogRunner::ClearScript();
    ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.231"), QLatin1String(kWindowsPassword)));
    // The modules are registered after the login and before the first RefreshAll, since the
    // refreshes below go through the module accessors and read from the connected system.
    RegisterConfigurationModules();
    // The modules hold what an earlier test's system stored.
    KDB_CallRouting::CallRoutingModule().RefreshAll();
    KDB_Settings::SettingsModule().RefreshAll();
    KDB_VelmSlaves::VelmSlavesModule().RefreshAll();
    // Delivers the notices posted by the loads above before a test opens a window, so that the
    // window does not take them for changes made while it was open.
    QCoreApplication::processEvents();
  }
  // The order matters: windows go first, then the stored leftovers are removed while the
  // connection is still up, and only then are the connection and the global lists taken down.
  void TearDown() override {
    // Windows closed by a test are gone before the next one (no event loop runs in between).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared after the deferred deletions, so that a question recorded while a window was being
    // destroyed does not survive into the next test either.
    DialogRunner::ClearScript();
    // The slaves module outlives the system: a test's branch nodes leave with it.
    if (KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() > 0 && sim_seed_expansion_units(*system.sim, 0))
      EXPECT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 0; }));
    // The conference module keeps what a test's system stored when the next system has nothing
    // stored: a test that stored conference numbers leaves them empty.
    {
      // A reference to the process-wide module. What it holds is read through a const pointer, so
      // emptying it goes through a clone and a transaction, the same route a window's Apply takes.
      auto& conference = ConfServerSettingsModule();
      // Both the module's object and its server list are checked for null, since a test whose
      // login failed may leave the module without loaded data.
      const auto* stored = conference.conf_servers();
      if (stored && stored->servers && stored->servers->Count() > 0) {
        // The clone is owned here and declared outside the try block, so the raw pointer given to
        // QueueForUpdate stays valid through CommitTransaction and is freed on the exception path
        // too.
        std::unique_ptr<KDB_ConfServerSettings::ConfServers> empty(conference.Clone_conf_servers());
        empty->servers->Clear();
        // An exception from the transaction is swallowed on purpose of the clean-up: if it left
        // TearDown, the disconnect and FreeGlobalClasses below would be skipped and the next test
        // would start on this session's globals.
        try {
          TransactionDescription t = StartTransaction();
          // Only queues the emptied list; the write takes place with the CommitTransaction that
          // follows. Test code that stores module objects uses the same three steps: start, queue,
          // commit.
          conference.QueueForUpdate(t, {empty.get()});
          CommitTransaction();
        } catch (...) {
        }
      }
    }
    // Disconnect comes before freeing the globals. The read-only tests use the same pair in the
    // same order before they log in again as another administrator.
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Control& control() { return system.sim->control(); }
  // Puts an emergency session into the simulator's query store. Tests call it before they
  // construct the dialog, so the call is already in progress at whatever moment the dialog asks
  // for it.
  void emergencyCall() {
    // The id is arbitrary for these tests; the emergency flag is what the dialog's second question
    // depends on.
    Sim_Queries::Session s;
    s.id = 7;
    s.emergency = true;
    system.sim->queries().add_session(s);
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the simulator is
  // up for the login, the clean-up writes and the disconnect. The host number and the password in
  // its options have to match the login in SetUp.
  Sim_Fixture system{central_test::sim_options(0, 231, kWindowsPassword)};
};

// ---- Shutdown dialog: questions ------------------------------------------------------------------

using Choice = TdlgShutdown::TShutdownChoice;

// One scripted run of the OK button. The answers and the expected questions run in parallel: each
// row has as many answers as questions, because the test requires both that the script is used up
// and that the number of recorded questions agrees.
struct QuestionCase {
  const char* what;
  Choice choice;
  bool emergency, repair;
  // Given in the order the questions come: the shutdown or restart question, then the emergency
  // question if it applies, then the repair question if its box is ticked.
  std::vector<int> answers;
  // Two independent results. A row can refuse the shutdown and still confirm the repair, as the
  // "refused shutdown" row does with No followed by Yes.
  bool accepted, repairConfirmed;
  std::vector<const char*> asked;  // the start of each question, in order
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuestionCase. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.what; }

// These four are prefixes, compared with startsWith, so the remainder of a message may change
// without breaking the table. The leading "Warning:" or "Confirm:" is part of the text as
// DialogRunner records it.
constexpr const char* kShutdownQ = "Warning: You have requested that the VelmHeron Master shutdown.";
constexpr const char* kRestartQ = "Warning: You have requested that the VelmHeron Master restart.";
// In the table this one follows the first question for the immediate choices. A graceful stop
// during the same emergency call gets one question, as the third row expects.
constexpr const char* kEmergencyQ = "Warning: There is an emergency call in progress. Are you sure you want to proceed ?";
constexpr const char* kRepairQ = "Confirm: Do you want to repair any RPM database inconsistencies?";

// The rows cover the combinations that decide the outcome. For example, an immediate restart in an
// emergency answered Yes then No asks both questions and ends not accepted, whereas No to the
// first question of the refused-shutdown row does not stop the repair question from being asked.
const QuestionCase kQuestionCases[] = {
    {"a graceful restart asks once", TdlgShutdown::scGracefulRestart, false, false, {QMessageBox::Yes}, true, false,
     {kRestartQ}},
    {"an immediate shutdown during an emergency call asks twice", TdlgShutdown::scImmediateShutdown, true, false,
     {QMessageBox::Yes, QMessageBox::Yes}, true, false, {kShutdownQ, kEmergencyQ}},
    {"a graceful stop during an emergency call asks once", TdlgShutdown::scGracefulStop, true, false,
     {QMessageBox::Yes}, true, false, {kShutdownQ}},
    {"No to the emergency question withdraws the restart", TdlgShutdown::scImmediateRestart, true, false,
     {QMessageBox::Yes, QMessageBox::No}, false, false, {kRestartQ, kEmergencyQ}},
    {"a refused shutdown still asks the repair question and stays open", TdlgShutdown::scImmediateShutdown, false,
     true, {QMessageBox::No, QMessageBox::Yes}, false, true, {kShutdownQ, kRepairQ}},
    {"an accepted restart with repair refused", TdlgShutdown::scGracefulRestart, false, true,
     {QMessageBox::Yes, QMessageBox::No}, true, false, {kRestartQ, kRepairQ}},
};

// Joins the system fixture with a table row, so each row runs as its own test with its own
// simulator and login. An emergency session added for one row therefore cannot affect the next.
class ShutdownQuestions : public PhoneServicesWindows, public ::testing::WithParamInterface<QuestionCase> {};

// Maps the dialog's choice value to the button a user would press.
QRadioButton* radioOf(TdlgShutdown& d, Choice c) {
  switch (c) {
    case TdlgShutdown::scImmediateShutdown: return d.rbImmediateShutdown;
    case TdlgShutdown::scGracefulStop: return d.rbGracefulStop;
    case TdlgShutdown::scImmediateRestart: return d.rbImmediateRestart;
    // Leaves the switch instead of returning, so the function ends in a return on every path. With
    // no default label, the compiler can still warn when a new choice is added to the enumeration
    // and not handled here.
    case TdlgShutdown::scGracefulRestart: break;
  }
  return d.rbGracefulRestart;
}

// Calls the OK handler directly on a dialog that is not shown and compares the questions, the
// dialog's result and the repair flag with the row. Execute is deliberately not called, so any
// request counted at the end would have been sent too early.
TEST_P(ShutdownQuestions, AskedInOrderAndClosedOnlyWhenAccepted) {
  const QuestionCase& c = GetParam();
  // The session has to be in the simulator before the OK handler runs, because the handler is what
  // decides whether the emergency question is needed.
  if (c.emergency) emergencyCall();
  TdlgShutdown dlg;
  radioOf(dlg, c.choice)->setChecked(true);
  // Set on every row, also to false, so the row does not depend on the box's initial state.
  dlg.cbRepairDatabase->setChecked(c.repair);
  for (int a : c.answers) DialogRunner::PushAnswer(a);
  dlg.btnOKClick();
  // Zero pending answers shows that no expected question was left out; the size check below
  // catches a question that was asked in addition.
  EXPECT_EQ(DialogRunner::PendingAnswers(), 0);
  const QStringList asked = DialogRunner::Asked();
  // Fatal rather than an expectation, because the loop below indexes the recorded list with the
  // row's positions and would run past its end if fewer questions had been asked.
  ASSERT_EQ(asked.size(), qsizetype(c.asked.size())) << asked.join(QLatin1Char('|')).toStdString();
  for (size_t i = 0; i < c.asked.size(); ++i)
    EXPECT_TRUE(asked[qsizetype(i)].startsWith(QLatin1String(c.asked[i]))) << asked[qsizetype(i)].toStdString();
  // Compares two booleans, so a dialog that stays open and one that was closed with another result
  // both count as not accepted.
  EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
  EXPECT_EQ(dlg.RepairConfirmed(), c.repairConfirmed);
  // Nothing is sent before the dialog has closed.
  EXPECT_EQ(control().count("shutdown") + control().count("restart"), 0);
}

// Produces one test for each row of the table; adding a row is enough to add a test.
INSTANTIATE_TEST_SUITE_P(Choices, ShutdownQuestions, ::testing::ValuesIn(kQuestionCases));

// Runs the untouched dialog first, which checks both the full restart text and that the graceful
// restart is the preset choice. Answering No leaves the dialog usable, so the same object can then
// be asked about the immediate restart.
TEST_F(PhoneServicesWindows, ShutdownRestartQuestionsNameTheGracefulRestart) {
  TdlgShutdown dlg;
  DialogRunner::PushAnswer(QMessageBox::No);
  dlg.btnOKClick();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_EQ(DialogRunner::Asked()[0],
            QStringLiteral("Warning: You have requested that the VelmHeron Master restart.\r\nWhile the VelmHeron "
                           "Master is restarting the Administrator UI\r\nwill be temporarily unable to connect to the "
                           "system.\r\n\r\nDo you want to perform the graceful restart now?"));
  // Also empties the list of recorded questions. Without it the next size check would see two
  // entries instead of one.
  DialogRunner::ClearScript();
  dlg.rbImmediateRestart->setChecked(true);
  DialogRunner::PushAnswer(QMessageBox::No);
  dlg.btnOKClick();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  // The immediate wording drops "graceful", so comparing the end of the text is enough to tell the
  // two restart questions apart.
  EXPECT_TRUE(DialogRunner::Asked()[0].endsWith(QLatin1String("Do you want to restart now?")));
}

// ---- Shutdown dialog: requests -------------------------------------------------------------------

struct RequestCase {
  // The button to choose, with the note under which the simulator counts the request and the mode
  // it records for it.
  Choice choice;
  const char* note;
  // A string because the simulator keeps the mode as text: "1" in the immediate rows and "0" in
  // the graceful ones.
  const char* mode;
};
// Two notes times two modes. Since each note appears twice, the test measures counts relative to
// the start of a round and not as absolute numbers.
const RequestCase kRequestCases[] = {
    {TdlgShutdown::scImmediateShutdown, "shutdown", "1"},
    {TdlgShutdown::scGracefulStop, "shutdown", "0"},
    {TdlgShutdown::scImmediateRestart, "restart", "1"},
    {TdlgShutdown::scGracefulRestart, "restart", "0"},
};

// Sends all four requests to one simulator, one after the other, and waits for the system to come
// back between them. The order of the rows therefore also exercises reconnecting after a shutdown
// as well as after a restart.
TEST_F(PhoneServicesWindows, ShutdownSendsTheChosenRequestWithItsMode) {
  for (const RequestCase& c : kRequestCases) {
    // Adds the row, such as "restart 1", to any failure inside the round; without it a failure in
    // the loop would not tell which request it belongs to.
    SCOPED_TRACE(std::string(c.note) + " " + c.mode);
    // Taken before the dialog is used. The second "shutdown" row finds the first one's count
    // already there, so it has to expect one more than this value.
    const std::int64_t before = control().count(c.note);
    // Created before Execute sends anything, so the watch is in place by the time the system goes
    // down.
    SystemRestartWatch restart(*system.sim);
    TdlgShutdown dlg;
    radioOf(dlg, c.choice)->setChecked(true);
    DialogRunner::PushAnswer(QMessageBox::Yes);
    dlg.btnOKClick();
    // Fatal, because calling Execute after a dialog that was not accepted would test something
    // else and then wait for an outage that does not come.
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // Closing and sending are two steps: btnOKClick settles the questions and the result, Execute
    // sends the request.
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(control().count(c.note), before + 1);
    EXPECT_EQ(control().last(c.note), c.mode);
    // A restart takes the system down and back; a shutdown takes it down until it is started
    // again. The next request waits for it.
    if (std::string(c.note) == "restart")
      ASSERT_TRUE(restart.back());
    else
      ASSERT_TRUE(restart.backAfterShutdown());
  }
  // Neither option box was ticked in the four rounds, so no disk maintenance and no database
  // repair may have reached the system along with the requests.
  EXPECT_EQ(control().count("disk_maintenance"), 0);
  EXPECT_EQ(system.sim->system_store().number("rpm_repairs", 0), 0);
}

// The program sees the loss of the system before the system has finished going down: its loss
// window, with its own loop, is up before the shutdown is over. The system is still started again
// once it is down, and the program reconnects.
TEST_F(PhoneServicesWindows, ShutdownSeenByTheProgramBeforeItIsOver) {
  // An event filter that notes when the connection-lost window is shown. The flag is atomic so
  // that the callback waiting in while_down can poll it while the application's thread sets it.
  struct Loss_Seen : QObject {
    std::atomic<bool> shown{false};
    bool eventFilter(QObject* o, QEvent* e) override {
      // qobject_cast yields null for any other kind of object, so just the Show event of a
      // TConnectionLostDlg sets the flag.
      if (e->type() == QEvent::Show && qobject_cast<TConnectionLostDlg*>(o)) shown = true;
      // Returning false lets the event go on to its receiver. Returning true would swallow it, for
      // every object in the application.
      return false;
    }
  } loss;
  // Installed on the application object because the loss window does not exist yet; a filter there
  // sees the events of all objects in the application's thread.
  QApplication::instance()->installEventFilter(&loss);
  // Holds the simulator in its down state until the loss window has appeared, for at most 30000
  // milliseconds. This forces the order that the test is about instead of leaving it to timing.
  system.sim->while_down = [&loss] { EXPECT_TRUE(wait_for([&loss] { return loss.shown.load(); }, 30000)); };
  SystemRestartWatch restart(*system.sim);
  TdlgShutdown dlg;
  dlg.rbGracefulStop->setChecked(true);
  DialogRunner::PushAnswer(QMessageBox::Yes);
  dlg.btnOKClick();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(dlg.Execute());
  EXPECT_TRUE(restart.backAfterShutdown());
  EXPECT_TRUE(loss.shown.load());
  // Exactly one shutdown: coming back after the loss window must not have sent or counted a second
  // one.
  EXPECT_EQ(system.sim->shutdowns(), 1u);
  // The filter is a local object, so it is detached from the application before it goes out of
  // scope.
  QApplication::instance()->removeEventFilter(&loss);
}

// A system that cannot serve again after the shutdown (its port taken meanwhile) is reported at
// once with the reason; the loss window is ended instead of trying on until the test program's
// limit.
TEST_F(PhoneServicesWindows, ShutdownWhoseSystemCannotServeAgainIsReported) {
  // Owns the listening socket that occupies the simulator's port, so the port is given back on
  // every way out of the test, including a failed assertion.
  struct Blocker {
    int fd = -1;
    ~Blocker() { release(); }
    // May be called repeatedly: the descriptor is set to -1 after closing, so the explicit release
    // at the end of the test and the destructor together close it once.
    void release() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  } port;
  // Runs between the system going down and its being started again, which is the moment when the
  // port is free to be taken.
  system.sim->while_down = [this, &port] {
    // Stored in the owner at once, so the descriptor is closed even if one of the later steps does
    // not succeed.
    const int blocker = port.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_REUSEADDR allows the bind although connections of the system that just went down may
    // still linger on the port.
    const int one = 1;
    ::setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    // The simulator gives its address in host byte order; the socket structure needs network
    // order, as does the port below.
    sin.sin_addr.s_addr = htonl(system.sim->address());
    sin.sin_port = htons(VELMSIM_SC_PORT);
    EXPECT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    // Binding alone would not block the port for certain: on Linux two sockets that both set
    // SO_REUSEADDR can bind the same port as long as neither is listening. The listen is what
    // makes the later start fail.
    EXPECT_EQ(::listen(blocker, 1), 0);
  };
  SystemRestartWatch restart(*system.sim);
  TdlgShutdown dlg;
  dlg.rbGracefulStop->setChecked(true);
  DialogRunner::PushAnswer(QMessageBox::Yes);
  dlg.btnOKClick();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(dlg.Execute());
  // Kept as an AssertionResult instead of being passed straight to an expectation, because both
  // its false value and its message are checked.
  const ::testing::AssertionResult back = restart.backAfterShutdown();
  EXPECT_FALSE(back);
  // Looks for the reason inside the message, so a plain timeout would not satisfy this check even
  // though it also yields false.
  EXPECT_NE(std::string(back.message()).find("starting the system again failed"), std::string::npos) << back.message();
  // The loss window has been ended by the time the watch returns, so no window with its own loop
  // is left running for the clean-up.
  EXPECT_EQ(ConnectionLostDlg(), nullptr);
  port.release();
}

// Ticks both options, accepts the dialog and then follows what Execute sends. The answers fall
// into two phases, the questions of the OK button and the message that Execute itself shows, which
// is why the script is cleared in between.
TEST_F(PhoneServicesWindows, ShutdownOptionsAreSentBeforeTheStop) {
  TdlgShutdown dlg;
  dlg.cbDiskMaintenance->setChecked(true);
  dlg.cbRepairDatabase->setChecked(true);
  DialogRunner::PushAnswer(QMessageBox::Yes);  // restart
  DialogRunner::PushAnswer(QMessageBox::Yes);  // repair
  dlg.btnOKClick();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  // Drops the two recorded questions of the OK button, so that the size check at the end counts
  // Execute's messages alone.
  DialogRunner::ClearScript();
  // Answers the message that confirms the repair command. It has to be queued before Execute,
  // which shows that message while it runs.
  DialogRunner::PushAnswer(QMessageBox::Ok);
  SystemRestartWatch restart(*system.sim);
  EXPECT_TRUE(dlg.Execute());
  // The repair leaves its trace as a number in the system store, whereas disk maintenance and the
  // restart are counted as control requests.
  EXPECT_EQ(system.sim->system_store().number("rpm_repairs", 0), 1);
  EXPECT_EQ(control().count("disk_maintenance"), 1);
  EXPECT_EQ(control().count("restart"), 1);
  ASSERT_TRUE(restart.back());
  // One message for two options: the repair reports its success and disk maintenance is sent
  // without a message.
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_EQ(DialogRunner::Asked()[0], QStringLiteral("Information: Command \"Repair any RPM database "
                                                     "inconsistencies\"\r\nsuccessfully sent to Velm."));
}

// Goes through the registry as the program's menu would, so the dialog is run modally and the
// request is sent within Invoke. It then checks a cancelled run and the dialog's position on the
// screen.
TEST_F(PhoneServicesWindows, ShutdownOpenedFromTheRegistryRunsAndSends) {
  ASSERT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TdlgShutdown")));
  // The script stands in for the user while the dialog is modal, so it has to be queued before
  // Invoke. It presses OK itself and returns the result for the modal run.
  DialogRunner::PushScript([](QDialog* d) {
    // The runner hands out a plain QDialog. The cast relies on the registry opening this class for
    // the name used below.
    auto* dlg = static_cast<TdlgShutdown*>(d);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Shutdown "));
    EXPECT_TRUE(dlg->rbGracefulRestart->isChecked());
    EXPECT_FALSE(dlg->lbVelms->isVisibleTo(dlg));  // no branch nodes
    dlg->rbGracefulStop->setChecked(true);
    dlg->btnOK->click();
    return int(QDialog::Accepted);
  });
  // Consumed after the script has started: the click on OK inside the script raises the question,
  // which takes this next entry of the queue.
  DialogRunner::PushAnswer(QMessageBox::Yes);
  SystemRestartWatch restart(*system.sim);
  // Invoke returns null because the dialog has run and ended within the call; there is no window
  // left for the registry to hand back.
  EXPECT_EQ(TWindowRegistry::Invoke(QStringLiteral("TdlgShutdown"), nullptr), nullptr);
  EXPECT_EQ(control().count("shutdown"), 1);
  EXPECT_EQ(control().last("shutdown"), "0");
  // The system goes down and stays down until started again.
  ASSERT_TRUE(restart.backAfterShutdown());
  // One shutdown and no reboot: a graceful stop leaves the system down, and it is the watch that
  // starts it again.
  EXPECT_EQ(system.sim->shutdowns(), 1u);
  EXPECT_EQ(system.sim->reboots(), 0u);
  // Cancelled: nothing is sent.
  DialogRunner::PushAnswer(QDialog::Rejected);
  // The queued Rejected ends the modal run at once, and CreateAndShow reports that nothing was
  // carried out.
  EXPECT_FALSE(TdlgShutdown::CreateAndShow());
  EXPECT_EQ(control().count("shutdown") + control().count("restart"), 1);
  // It opens in the middle of the screen, not of the window that opened it.
  QWidget owner;
  // Small and near a corner, its centre at about (130, 90), so a dialog centred on its owner would
  // end up far from the middle of the screen and fail the distance check.
  owner.setGeometry(10, 10, 240, 160);
  owner.show();
  QPoint centre, screenCentre;
  DialogRunner::PushScript([&](QDialog* d) {
    // Measured inside the script, while the dialog is shown; afterwards the dialog no longer
    // exists. The frame geometry includes the title bar, if there is one.
    centre = d->frameGeometry().center();
    screenCentre = d->screen()->availableGeometry().center();
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(TdlgShutdown::CreateAndShow(&owner));
  // Allows four pixels in total over both axes, which absorbs the rounding of halved odd sizes.
  EXPECT_LE((centre - screenCentre).manhattanLength(), 4) << centre.x() << "," << centre.y();
}

// Seeds two units, one with its link down, and checks how each is drawn and which controls a
// selected branch node leaves usable. The live state of the units needs both the installed reader
// and the connected flag, so both are set for the test and put back afterwards.
TEST_F(PhoneServicesWindows, ShutdownBranchNodesAreListedButCannotBeStopped) {
  ASSERT_TRUE(sim_seed_expansion_units(*system.sim, 2));
  // The units reach the module through a notice from the system and not through the call itself,
  // so the list is waited for.
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 2; }));
  ASSERT_TRUE(sim_set_expansion_unit_link(*system.sim, 1, 1));  // the first unit's link is down
  // The program's start-up installs the reader of the units the system reaches.
  InstallLibrarySystemControllerCalls();
  const bool wasConnected = Globals().VelmConnected;
  Globals().VelmConnected = true;
  // Puts the global flag and the reader back on every way out. It is declared before the dialog,
  // so the dialog is destroyed first and does not lose its reader while it lives.
  struct Restore {
    bool connected;
    ~Restore() {
      Globals().VelmConnected = connected;
      KDB_VelmSlaves::SetLiveUnitsReader(nullptr);
    }
  } restore{wasConnected};
  TdlgShutdown dlg;
  ASSERT_TRUE(dlg.lbVelms->isVisibleTo(&dlg));
  // The master and the two seeded units.
  ASSERT_EQ(dlg.lbVelms->count(), 3);
  EXPECT_EQ(dlg.lbVelms->item(0)->text(), QStringLiteral("VelmHeron Master"));
  EXPECT_EQ(dlg.lbVelms->item(1)->text(), QStringLiteral("Branch 1"));
  // The master is preselected, which is why the OK button and the options below are available
  // without a click.
  EXPECT_EQ(dlg.lbVelms->currentRow(), 0);
  EXPECT_TRUE(dlg.lbVelms->item(0)->icon().isNull());
  EXPECT_FALSE(dlg.lbVelms->item(1)->icon().isNull());  // not alive: the connection-lost glyph
  EXPECT_TRUE(dlg.lbVelms->item(2)->icon().isNull());  // alive: the name alone
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  EXPECT_TRUE(dlg.gbOptions->isEnabled());

  dlg.lbVelms->setCurrentRow(2);
  // The id comes from the node behind the row, here 2 for the second unit, while the master's row
  // gives -1.
  EXPECT_EQ(dlg.VelmNodeId(), 2);
  EXPECT_FALSE(dlg.gbOptions->isEnabled());
  EXPECT_FALSE(dlg.gbShutdown->isEnabled());
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  // Calls the handler directly, past the disabled button, so the handler itself has to refuse a
  // branch node.
  dlg.btnOKClick();  // nothing is asked, nothing closes
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
  EXPECT_NE(dlg.result(), QDialog::Accepted);

  // Back on the master everything is usable again: selecting a branch node disables the controls
  // for as long as it is selected.
  dlg.lbVelms->setCurrentRow(0);
  EXPECT_EQ(dlg.VelmNodeId(), -1);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
}

// ---- Phone Services window: Servers and Call Parking -------------------------------------------

void typeInto(QLineEdit* e, const QString& text) {
  // QLineEdit::setText emits textChanged but not textEdited, which Qt reserves for input by the
  // user. Handlers connected to textEdited would not run, so the signal is emitted by hand. No key
  // events are sent, so tests of what an edit refuses use QTest::keyClicks instead.
  e->setText(text);
  emit e->textEdited(text);
}

QString serviceExtension(const TVelmSystemServiceList& list, SystemServiceType type) {
  const TVelmSystemService* s = list.GetFirstServiceByType(type);
  return s ? s->Extension : QStringLiteral("<none>");
}

// Fills the Servers and Call Parking pages, applies them and reads the result three ways: the
// service list, the two modules and a second window. This covers both what is written and what a
// window makes of it on loading.
TEST_F(PhoneServicesWindows, ServersAndParkingAreAppliedAndReadBack) {
  QCoreApplication::processEvents();  // the notices of the login's own loads
  auto* w = new TfrmPhoneServices;
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Phone Services"));
  EXPECT_FALSE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Close"));
  // The first edit turns the window from its clean state, with Apply off and "&Close", to the
  // changed state with Apply on and "&Cancel"; a successful Apply turns it back.
  typeInto(w->edVMExtension, QStringLiteral("150"));
  EXPECT_TRUE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  typeInto(w->edPageExtension, QStringLiteral("18"));
  typeInto(w->edBindExtension, QStringLiteral("17"));
  typeInto(w->edBlockCallerId, QStringLiteral("*67"));
  w->rgPark->button(phone_services::cprDoubleDigit)->click();
  // The length follows the chosen range at once, before the parking extension has been typed.
  EXPECT_EQ(w->ParkExtensionLength(), 3);
  typeInto(w->edParkExtension, QStringLiteral("16"));
  w->rgAssignment->button(1)->click();
  typeInto(w->edVMCallerID, QStringLiteral("+15551234"));
  typeInto(w->edVMOnZero, QStringLiteral("150"));  // the voice-mail extension being applied
  DialogRunner::PushAnswer(QMessageBox::Ok);       // no default auto attendant: a warning only
  // The recorded questions are added to the failure message because a refused Apply explains
  // itself in a message box.
  ASSERT_TRUE(w->Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Close"));
  w->close();
  QCoreApplication::processEvents();

  // Read back from the system afresh.
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  // The modules are read again as well, so the comparisons below see what the system stored and
  // not objects the window handed over.
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  KDB_Settings::SettingsModule().RefreshAll();
  const TVelmSystemServiceList& stored = *CentralLists().SystemServices;
  EXPECT_EQ(serviceExtension(stored, stVM), QStringLiteral("150"));
  EXPECT_EQ(serviceExtension(stored, stParkServer), QStringLiteral("16"));
  EXPECT_EQ(serviceExtension(stored, stBindServer), QStringLiteral("17"));
  EXPECT_EQ(stored.GetFirstServiceByType(stVM)->PlanName, QStringLiteral("Voice.Mail"));
  const KDB_CallRouting::TDialPlan& plan = *KDB_CallRouting::CallRoutingModule().special_dial_plan();
  EXPECT_EQ(phone_services::PageExtension(plan), QStringLiteral("18"));
  EXPECT_EQ(phone_services::BlockCallerIdPrefix(plan), QStringLiteral("*67"));
  QStringList entries;
  for (int i = 0; i < plan.Plans()->Count(); ++i)
    entries << plan.Plans()->GetItem(i)->name + QLatin1Char('=') + plan.Plans()->GetItem(i)->Pattern();
  // The patterns derive from the typed numbers. Parking 16 with a two-digit range gives "16XX"
  // beside the bare pickup "16", page 18 gives "18XX" and "18@", bind 17 gives "17XXX" and an
  // entry without a name, "17@", and the prefix *67 becomes "*67@".
  for (const char* e : {"Park Call=16XX", "Pickup Call=16", "Bind Server=17XXX", "=17@", "Voice Mail Server=150@",
                        "Page Server=18XX", "Anonymizer=*67@", "Intercom=18@"})
    EXPECT_TRUE(entries.contains(QLatin1String(e))) << e << " in " << entries.join(QLatin1Char(' ')).toStdString();
  // Position matters here as well as presence: the intercom entry shares the prefix 18 with the
  // page server's "18XX" and is expected at the end of the plan, behind it.
  EXPECT_EQ(entries.last(), QStringLiteral("Intercom=18@"));
  const KDB_Settings::TGroupPickupSettings* pickup = KDB_Settings::SettingsModule().group_pickup();
  EXPECT_EQ(int(pickup->call_park_range), int(phone_services::cprDoubleDigit));
  EXPECT_EQ(int(pickup->assignment), 1);
  // The two-digit range stores its slots as 0 to 99, derived from the button that was clicked and
  // not entered anywhere.
  EXPECT_EQ(pickup->range->low, 0);
  EXPECT_EQ(pickup->range->hi, 99);
  EXPECT_EQ(KDB_Settings::SettingsModule().vmescalation()->caller_ID, QStringLiteral("+15551234"));
  EXPECT_EQ(KDB_CallRouting::CallRoutingModule().dial_misc()->vm_on_zero_ext, QStringLiteral("150"));

  // A second window built from the data just read. Loading must reproduce the fields without
  // marking the window changed.
  auto* again = new TfrmPhoneServices;
  EXPECT_EQ(again->edVMExtension->text(), QStringLiteral("150"));
  EXPECT_EQ(again->edParkExtension->text(), QStringLiteral("16"));
  EXPECT_EQ(again->edBindExtension->text(), QStringLiteral("17"));
  EXPECT_EQ(again->edPageExtension->text(), QStringLiteral("18"));
  EXPECT_EQ(again->edBlockCallerId->text(), QStringLiteral("*67"));
  EXPECT_TRUE(again->rgPark->button(phone_services::cprDoubleDigit)->isChecked());
  EXPECT_TRUE(again->rbBasicParking->isChecked());
  EXPECT_FALSE(again->btnApply->isEnabled());
  // This window was not shown or closed, so it is deleted directly.
  delete again;
}

// Two auto attendants, both without a DID, stored before the window opens.
void storeTwoAutoAttendants() {
  // Works on a copy of the central list, so the list that windows read stays untouched until the
  // commit.
  TVelmSystemServiceList edit;
  edit.Assign(*CentralLists().SystemServices);
  for (const char* ext : {"120", "121"}) {
    auto* s = new TVelmSystemService;
    // Marks the object as new, so that the commit treats it as an addition.
    s->SetInternalObjectState(iosNew);
    // A temporary id that is unique within the edited list. Each service is added before the next
    // id is requested, so the second one gets a different value.
    s->PlanID = edit.GetUniqFakeId();
    s->ServiceType = stAA;
    s->Enabled = true;
    s->Extension = QLatin1String(ext);
    s->PlanName = QStringLiteral("AA.") + QLatin1String(ext);
    edit.Add(s);
  }
  TConflictList conflicts;
  // An ASSERT in a helper returns from the helper alone; the calling test records the failure but
  // goes on.
  ASSERT_TRUE(CommitSystemServiceEdits(edit, conflicts)) << conflicts.Count();
}

// One field is spoiled in an otherwise valid form, and the row names the message that must end the
// attempt.
struct BadServersCase {
  const char* what;
  // The object name of the edit, which the test looks up with findChild. Renaming the widget
  // without this table would give a null pointer in the test.
  const char* control;
  const char* text;
  bool autoAttendants;
  // Earlier message boxes can be warnings, so the test compares this with the last one recorded.
  const char* error;  // the start of the last message
};
// Prints the row's description in GoogleTest's output in place of its bytes.
void PrintTo(const BadServersCase& c, std::ostream* os) { *os << c.what; }

// In the last row the caller ID is a harmless edit; what breaks the form there is the pair of
// attendants stored beforehand, both without a DID and therefore both default.
const BadServersCase kBadServers[] = {
    {"an empty page extension", "edPageExtension", "", false, "Error: Empty Page Server extension"},
    {"a voice DID of two characters", "edVMDID", "12", false,
     "Error: DID \"12\" of System Service \"Voice.Mail\" is shorter than minimum length 3."},
    {"a \"0\" transfer that reaches nothing", "edVMOnZero", "299", false,
     "Error: Extension 299 does not match any dial plan or system service."},
    {"an empty bind extension", "edBindExtension", "", false, "Error: Empty System Service Extension"},
    {"two default auto attendants", "edVMCallerID", "+1555", true,
     "Error: 2 Auto Attendants are designated as default. Only one Auto Attendant can be default (with empty DID)."},
};

// Pairs each bad input with a fresh system, so "nothing stored" is measured against a known start.
class BadServers : public PhoneServicesWindows, public ::testing::WithParamInterface<BadServersCase> {};

// Fills in a form that would pass, overwrites one field with the row's bad text and expects Apply
// to refuse. It then reads the dial plan and the services again to show that the refusal came
// before anything was sent.
TEST_P(BadServers, RefusedWithTheMessageAndNothingStored) {
  const BadServersCase& c = GetParam();
  // Stored before the window is constructed, so the window loads the attendants as existing rows.
  if (c.autoAttendants) storeTwoAutoAttendants();
  QCoreApplication::processEvents();
  const int services = CentralLists().SystemServices->Count();
  // An independent copy, because RefreshAll further down replaces or rewrites what the module
  // holds.
  std::unique_ptr<KDB_CallRouting::TDialPlan> before(KDB_CallRouting::CallRoutingModule().Clone_special_dial_plan());
  auto* w = new TfrmPhoneServices;
  typeInto(w->edVMExtension, QStringLiteral("150"));
  typeInto(w->edPageExtension, QStringLiteral("18"));
  typeInto(w->edBindExtension, QStringLiteral("17"));
  typeInto(w->edParkExtension, QStringLiteral("16"));
  typeInto(w->edVMOnZero, QString());
  // Comes after the valid values, so the bad text replaces one of them where both address the same
  // edit.
  typeInto(w->findChild<QLineEdit*>(QLatin1String(c.control)), QLatin1String(c.text));
  DialogRunner::ClearScript();
  // More answers than needed: a row may raise warnings before its error, and an unanswered box
  // would disturb the check of the last message.
  for (int i = 0; i < 3; ++i) DialogRunner::PushAnswer(QMessageBox::Ok);
  EXPECT_FALSE(w->Apply());
  ASSERT_FALSE(DialogRunner::Asked().isEmpty());
  EXPECT_TRUE(DialogRunner::Asked().last().startsWith(QLatin1String(c.error)))
      << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  // The edits stay, the window can still apply, and nothing reached the system.
  EXPECT_TRUE(w->Changed());
  EXPECT_TRUE(w->btnApply->isEnabled()) ;
  EXPECT_EQ(w->findChild<QLineEdit*>(QLatin1String(c.control))->text(), QLatin1String(c.text));
  // Reads the plan and the services from the system again; comparing the module's old contents
  // would not show a write that had slipped through.
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  EXPECT_TRUE(KDB_CallRouting::CallRoutingModule().special_dial_plan()->Equals(*before));
  EXPECT_EQ(CentralLists().SystemServices->Count(), services);
  delete w;
}

// Runs the refusal test once for every row of the table.
INSTANTIATE_TEST_SUITE_P(Inputs, BadServers, ::testing::ValuesIn(kBadServers));

// The voice DID takes dialable symbols only, as typed.
TEST_F(PhoneServicesWindows, TheVoiceDidTakesDialableSymbolsOnly) {
  QCoreApplication::processEvents();
  auto* w = new TfrmPhoneServices;
  // Emptied first, so that the expected text consists of typed characters alone.
  w->edVMDID->clear();
  w->edVMDID->setFocus();
  // Key events pass through the edit's own filter, which setText would not exercise. Of the typed
  // text, the plus sign, the blanks, the brackets, the hyphen and the x are refused, which leaves
  // 140855501#*.
  QTest::keyClicks(w->edVMDID, QStringLiteral("+1 (408) 555-01#*x"));
  EXPECT_EQ(w->edVMDID->text(), QStringLiteral("140855501#*"));
  delete w;
}

#ifdef DP_FRAMED_FILE
// The device plug-ins are loaded against the host's interface version.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

// The settings text the system stores for the device profile ("<none>" without that profile).
QString storedProfileSettings(const QString& name) {
  // A list of its own, read from the system for this call, so that the result does not depend on
  // what the central lists hold at the moment.
  TDeviceProfileList server;
  server.Velm_GetDeviceProfileList();
  for (int i = 0; i < server.Count(); ++i)
    if (server.Profiles(i)->Name() == name) {
      const char* custom = server.Profiles(i)->Record->Custom;
      return custom ? QString::fromLatin1(custom) : QString();
    }
  return QStringLiteral("<none>");
}

// A new voice-mail extension typed and applied reaches the stored device profiles through their
// plug-in; a later Apply that leaves the servers as they are sends them nothing.
TEST_F(PhoneServicesWindows, ANewVoiceMailExtensionIsStoredInTheDeviceProfiles) {
  // The settings text is produced by the device plug-in, so the test stops here when the plug-in
  // does not load.
  ASSERT_TRUE(framed_profiles::FramedPluginLoaded(DP_FRAMED_FILE));
  {  // stored servers to start from
    // Applies a complete set of servers once, so that the later change of the voice-mail number is
    // a change from 150 to 151 and not a first entry.
    auto* first = new TfrmPhoneServices;
    typeInto(first->edVMExtension, QStringLiteral("150"));
    typeInto(first->edPageExtension, QStringLiteral("18"));
    typeInto(first->edBindExtension, QStringLiteral("17"));
    typeInto(first->edParkExtension, QStringLiteral("16"));
    typeInto(first->edVMOnZero, QString());
    for (int i = 0; i < 3; ++i) DialogRunner::PushAnswer(QMessageBox::Ok);
    ASSERT_TRUE(first->Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
    delete first;
    // Removes the answers that the first Apply did not use and its recorded messages.
    DialogRunner::ClearScript();
  }
  // Added after the first Apply, so "Desk" has not yet taken part in any change of the voice-mail
  // number.
  framed_profiles::AddProfile("Desk", "10.0.0.1");
  QCoreApplication::processEvents();
  EXPECT_FALSE(storedProfileSettings(QStringLiteral("Desk")).contains(QLatin1String("151")));

  auto* w = new TfrmPhoneServices;
  w->show();
  ASSERT_EQ(w->edVMExtension->text(), QStringLiteral("150"));
  w->edVMExtension->setFocus();
  w->edVMExtension->selectAll();
  // The old number is removed and the new one typed with key events, as a user would do it, so the
  // edit's own signals and filters take part.
  QTest::keyClick(w->edVMExtension, Qt::Key_Backspace);
  QTest::keyClicks(w->edVMExtension, QStringLiteral("151"));
  ASSERT_EQ(w->edVMExtension->text(), QStringLiteral("151"));
  ASSERT_TRUE(w->btnApply->isEnabled());
  ASSERT_EQ(w->btnApply->text(), QStringLiteral("&Apply"));
  for (int i = 0; i < 3; ++i) DialogRunner::PushAnswer(QMessageBox::Ok);  // warnings only
  QTest::mouseClick(w->btnApply, Qt::LeftButton);
  // A disabled button after the click shows that Apply went through; a refusal would leave the
  // edits and the button active.
  ASSERT_FALSE(w->btnApply->isEnabled()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  const QString desk = storedProfileSettings(QStringLiteral("Desk"));
  EXPECT_TRUE(desk.contains(QLatin1String("VoiceMail = 151"))) << desk.toStdString();

  // A profile stored afterwards keeps its empty number through an Apply of another setting.
  framed_profiles::AddProfile("Later", "10.0.0.2");
  // The settings before the second Apply. They are compared as a whole further down, so any
  // rewriting of the profile would be noticed, not merely the voice-mail line.
  const QString later = storedProfileSettings(QStringLiteral("Later"));
  w->edVMCallerID->setFocus();
  // The caller ID is unrelated to the servers' extensions. It serves to make Apply available while
  // the voice-mail number stays at 151.
  QTest::keyClicks(w->edVMCallerID, QStringLiteral("5"));
  ASSERT_TRUE(w->btnApply->isEnabled());
  DialogRunner::ClearScript();
  for (int i = 0; i < 3; ++i) DialogRunner::PushAnswer(QMessageBox::Ok);
  QTest::mouseClick(w->btnApply, Qt::LeftButton);
  ASSERT_FALSE(w->btnApply->isEnabled()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedProfileSettings(QStringLiteral("Later")), later);
  EXPECT_FALSE(later.contains(QLatin1String("VoiceMail = 151"))) << later.toStdString();
  // The profile that had already received 151 is left exactly as it was too.
  EXPECT_EQ(storedProfileSettings(QStringLiteral("Desk")), desk);
  delete w;
}
#endif

// Covers the two ways to give up edits. The button labelled Cancel asks and reloads while the
// window stays, whereas close() asks and, on Yes, lets the window go.
TEST_F(PhoneServicesWindows, PhoneServicesCancelAsksAndReloads) {
  QCoreApplication::processEvents();
  auto* w = new TfrmPhoneServices;
  // Whatever the system had stored before; the reload has to bring back this text.
  const QString page = w->edPageExtension->text();
  typeInto(w->edPageExtension, QStringLiteral("19"));
  ASSERT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  DialogRunner::PushAnswer(QMessageBox::No);
  w->btnCloseCancel->click();
  EXPECT_EQ(w->edPageExtension->text(), QStringLiteral("19"));
  // The window is not shown in this test, so isVisible alone would be false. The second condition
  // accepts a window that has not been shown or hidden explicitly, so what fails here is a hide
  // caused by the click.
  EXPECT_TRUE(w->isVisible() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w->btnCloseCancel->click();
  EXPECT_EQ(w->edPageExtension->text(), page);
  // After the reload nothing is unsaved, so the same button now means close again and Apply is
  // off.
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w->btnApply->isEnabled());
  // Closing with changes asks; No keeps the window.
  typeInto(w->edPageExtension, QStringLiteral("19"));
  DialogRunner::PushAnswer(QMessageBox::No);
  // close() returns false because the window refused the close event after the No.
  EXPECT_FALSE(w->close());
  DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_TRUE(w->close());  // deletes itself
}

// Switches to enhanced parking and back. Enhanced parking has no digit range of its own: the range
// buttons are cleared and the extension's length follows the hardware's number of park lines.
TEST_F(PhoneServicesWindows, PhoneServicesEnhancedParkingTakesTheHardwareLimit) {
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  ASSERT_NE(w.PickupSettings()->range, nullptr);
  // Copied as values, since the settings object is edited in place by the clicks that follow.
  const std::int32_t low = w.PickupSettings()->range->low, hi = w.PickupSettings()->range->hi;
  w.rbEnhancedParking->click();
  // None of the digit ranges applies to enhanced parking, so no button of the group may stay
  // checked.
  for (QAbstractButton* b : w.rgPark->buttons()) EXPECT_FALSE(b->isChecked());
  // The slot range is left as it was.
  EXPECT_EQ(w.PickupSettings()->range->low, low);
  EXPECT_EQ(w.PickupSettings()->range->hi, hi);
  EXPECT_EQ(w.ParkExtensionLength(),
            phone_services::ParkExtensionMaxLength(phone_services::cprEnhanced,
                                                   TLimitChecker::GetInstance().GetParkMaxLinesTotal()));
  EXPECT_TRUE(w.Changed());
  // Back to basic parking: the last range is chosen and stored.
  w.rbBasicParking->click();
  EXPECT_TRUE(w.rgPark->button(phone_services::cprNonZeroDoubleDigit)->isChecked());
  // The same length that the other two-digit range gives, so it no longer depends on the hardware
  // limit.
  EXPECT_EQ(w.ParkExtensionLength(), 3);
  // The window lives on the stack and is destroyed by its scope. With delete-on-close left on,
  // closing it would delete it a second time.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
}

// The Call Parking tab carries the glyph of the highest level among its settings' errors, which
// its error list shows with their level glyphs; a click on a range item re-reads them.
TEST_F(PhoneServicesWindows, CallParkingTabShowsTheGlyphOfItsWorstError) {
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  // The page is found by its widget, so the test does not depend on the order of the tabs.
  const int tab = w.pcPhoneServices->indexOf(w.tsGroupPickup);
  EXPECT_EQ(w.pcPhoneServices->tabText(tab), QStringLiteral("Call Parking "));
  EXPECT_TRUE(w.pcPhoneServices->tabIcon(tab).isNull());
  w.pcPhoneServices->setCurrentIndex(tab);
  QCoreApplication::processEvents();
  KDB_Settings::TGroupPickupSettings* pickup = w.PickupSettings();
  ASSERT_NE(pickup, nullptr);
  // QIcon cannot be compared directly, so both sides are drawn at 16 by 16 pixels and compared as
  // images.
  auto glyphOf = [](TCommonGlyphKind kind) { return CommonGlyphIcon(kind).pixmap(16, 16).toImage(); };
  // Ordered from warning to error. The errors add up in the settings object, so the second round
  // holds both, and the tab must show the worse one.
  struct Case {
    TErrorLevel level;
    const char* text;
    TCommonGlyphKind glyph;
  } cases[] = {{elWarning, "Park slots overlap", cgkWarning}, {elError, "No park slot left", cgkError}};
  // The start value makes the first round click the two-digit range and the second the one-digit
  // range. Each round thus clicks an item that is not yet checked, which is what makes the window
  // read the errors again.
  int range = phone_services::cprSingleDigit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Put into the window's own settings object behind its back; the window notices it with the
    // click below and not before.
    pickup->AddError(new TSimpleUserInputError(c.level, QString::fromLatin1(c.text)));
    range = range == phone_services::cprSingleDigit ? phone_services::cprDoubleDigit : phone_services::cprSingleDigit;
    QAbstractButton* item = w.rgPark->button(range);
    // Aims at the round indicator at the left edge of the item, halfway down, instead of the
    // middle of a wide and mostly empty button.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    ASSERT_TRUE(item->isChecked());
    const QIcon icon = w.pcPhoneServices->tabIcon(tab);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16, 16).toImage(), glyphOf(c.glyph));
    // The line is looked up by its text because the list may hold more than one entry.
    const int line = w.elConflicts->Items().IndexOf(QString::fromLatin1(c.text));
    ASSERT_GE(line, 0);
    EXPECT_EQ(w.elConflicts->GetGlyphIndex(line), int(c.glyph)) << "the line's level glyph";
  }
  EXPECT_FALSE(w.btnApply->isEnabled()) << "an error in the settings keeps them from being stored";
  pickup->ClearErrors();
  // A third range, not used in the loop, so this click is a change again and makes the window read
  // the now empty error list.
  QAbstractButton* other = w.rgPark->button(phone_services::cprNonZeroSingleDigit);
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(6, other->height() / 2));
  EXPECT_TRUE(w.pcPhoneServices->tabIcon(tab).isNull());
}

// ---- Phone Services window: auto attendants ---------------------------------------------------------

void setCell(TfrmPhoneServices& w, int row, int tag, const QString& value) {
  // Writes through the grid's mediator, the path an ended cell edit takes, without opening an
  // editor. The editor's key filter is bypassed, while what the mediator itself enforces still
  // applies. A row that does not exist throws from at().
  VelmGrid::TVedavoGrid* g = w.pvgAutoAttendants;
  g->Mediator()->SetCellValue(g, tag, w.AutoAttendantRows().at(size_t(row)), value);
}
// Field tags for the mediator, which are not the grid's column positions: the name has tag 0 but
// is column 1, and the extension has tag 1 but is column 2. The cell selections in the tests use
// column numbers.
enum { kAAName = 0, kAAExt = 1, kAADID = 2, kAACallerId = 4 };

// The grids' cell editors take only what their fields hold: typed into the cell, a character
// that does not belong is refused and the text stops at the field's length.
TEST_F(PhoneServicesWindows, CellEditorsFilterWhatIsTyped) {
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  typeInto(w.edVMExtension, QStringLiteral("150"));
  typeInto(w.edPageExtension, QStringLiteral("18"));
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  w.show();
  w.aNew->trigger();
  VelmGrid::TVedavoGrid* g = w.pvgAutoAttendants;
  // Selects a cell in the first row, opens its editor with F2, types over the old text and returns
  // what the editor showed. The text is read before Return, because Return ends the edit.
  const auto typeIntoCell = [](VelmGrid::TVedavoGrid* grid, int col, QLineEdit* editor, const QString& keys) {
    grid->setFocus();
    grid->SetSelectionAndCurrentCell(col, 0);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, keys);
    const QString shown = editor->text();
    QTest::keyClick(editor, Qt::Key_Return);
    return shown;
  };
  // The first two rows show both filters at once. "*12a3-45678901" loses the letter and the hyphen
  // and is cut to 8 characters, "*1234567"; the caller ID loses blanks and brackets and is cut to
  // 16 characters including the plus sign.
  const struct {
    int col;
    QLineEdit* editor;
    const char* typed;
    const char* kept;
  } cases[] = {
      {2, w.edAAExt, "*12a3-45678901", "*1234567"},
      {4, w.edAACallerId, "+49 (30) 123456789012345", "+493012345678901"},
      {1, w.edAAName, "Main.Menu", "Main.Menu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(typeIntoCell(g, c.col, c.editor, QLatin1String(c.typed)), QLatin1String(c.kept));
  }
  // The editor's text is checked above; this checks that Return carried it into the row.
  EXPECT_EQ(w.AutoAttendantRows().at(0)->Extension, QStringLiteral("*1234567"));
  EXPECT_EQ(w.AutoAttendantRows().at(0)->CallerId, QStringLiteral("+493012345678901"));

  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  w.aNew->trigger();
  VelmGrid::TVedavoGrid* p = w.pvgPagingGroups;
  // The blank and the slash are refused, other signs are taken, and the name stops at 32
  // characters: 18 up to the tilde and then 14 letters, a to n.
  EXPECT_EQ(typeIntoCell(p, 0, w.edPGName, QStringLiteral("Floor 2/Lobby_(all)~abcdefghijklmnopqrstuvwxyz")),
            QStringLiteral("Floor2Lobby_(all)~abcdefghijklmn"));
  EXPECT_EQ(w.velmseGroupNum->minimum(), 0);
  EXPECT_EQ(w.velmseGroupNum->maximum(), 99);
  p->setFocus();
  p->SetSelectionAndCurrentCell(1, 0);
  QTest::keyClick(p, Qt::Key_F2);
  ASSERT_TRUE(w.velmseGroupNum->isVisible());
  w.velmseGroupNum->selectAll();
  QTest::keyClicks(w.velmseGroupNum, QStringLiteral("150"));
  // The spin box does not accept a number above its maximum while it is typed. What it keeps of
  // "150" is not fixed here, merely that it stays within 99.
  EXPECT_LE(w.velmseGroupNum->value(), 99);
  w.velmseGroupNum->selectAll();
  QTest::keyClicks(w.velmseGroupNum, QStringLiteral("42"));
  QTest::keyClick(w.velmseGroupNum, Qt::Key_Return);
  // Read through the mediator for display, so the check covers what the grid would draw and not
  // the editor.
  EXPECT_EQ(p->Mediator()->GetCellValue(p, 1, p->GetRowData(0), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(),
            QStringLiteral("42"));
  w.hide();
}

// The grids' keys: Insert and Ctrl+N add a row to the grid of the page shown while that grid has
// the keyboard, Insert in an edit box adds nothing, and "Delete" waits while a cell editor has the
// keyboard (its Del key edits the text; on the grid it asks).
TEST_F(PhoneServicesWindows, GridKeysAddRowsAndDeleteWaitsForTheEditor) {
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  VelmGrid::TVedavoGrid* aa = w.pvgAutoAttendants;
  // Counts are taken relative to the start, so the test holds for whatever rows the system already
  // has.
  const std::size_t attendants = w.AutoAttendantRows().size();
  grid_input::Focus(aa);
  grid_input::Key(aa, Qt::Key_Insert);
  ASSERT_EQ(w.AutoAttendantRows().size(), attendants + 1);
  EXPECT_TRUE(w.Changed());
  grid_input::Focus(aa);
  // The second way to add a row. Focus is set again first, since adding a row may have moved it.
  grid_input::Key(aa, Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(w.AutoAttendantRows().size(), attendants + 2);

  // A cell editor with the keyboard: "Delete" is off and Del removes a character.
  grid_input::Focus(aa);
  // Two rows were added, so the last one has the index attendants + 1. Column 1 is the name.
  aa->SetSelectionAndCurrentCell(1, int(attendants) + 1);
  EXPECT_TRUE(w.aDelete->isEnabled());
  grid_input::Key(aa, Qt::Key_F2);
  // Waited for because the editor receives the keyboard with the event loop and not within the key
  // press.
  ASSERT_TRUE(WaitUntil([&] { return w.edAAName->hasFocus(); }));
  // With the action disabled its Del shortcut is out of the way and the key reaches the editor,
  // where it removes the character after the caret.
  EXPECT_FALSE(w.aDelete->isEnabled());
  w.edAAName->setText(QStringLiteral("Menu"));
  w.edAAName->setCursorPosition(0);
  DialogRunner::ClearScript();
  QTest::keyClick(w.edAAName, Qt::Key_Delete);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  // The caret stood before "Menu", so Del took the M. No question was recorded, so the key did not
  // reach the action.
  EXPECT_EQ(w.edAAName->text(), QStringLiteral("enu"));
  QTest::keyClick(w.edAAName, Qt::Key_Escape);
  grid_input::Focus(aa);
  EXPECT_TRUE(w.aDelete->isEnabled());
  DialogRunner::PushAnswer(QMessageBox::No);
  // The same key on the grid now triggers the action, which asks; the queued No keeps all the
  // rows.
  grid_input::Key(aa, Qt::Key_Delete);
  EXPECT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_EQ(w.AutoAttendantRows().size(), attendants + 2);

  // The paging grid answers Insert on its page.
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  const std::size_t groups = w.PagingGroupRows().size();
  grid_input::Focus(w.pvgPagingGroups);
  grid_input::Key(w.pvgPagingGroups, Qt::Key_Insert);
  EXPECT_EQ(w.PagingGroupRows().size(), groups + 1);

  // Insert typed into an edit box of the Servers page adds nothing.
  w.pcPhoneServices->setCurrentWidget(w.tsServers);
  w.edVMExtension->setFocus();
  QApplication::processEvents();
  QTest::keyClick(w.edVMExtension, Qt::Key_Insert);
  EXPECT_EQ(w.AutoAttendantRows().size(), attendants + 2);
  // Insert belongs to the grids. In an edit box it must change neither the attendants nor the
  // paging groups.
  EXPECT_EQ(w.PagingGroupRows().size(), groups + 1);
  DialogRunner::ClearScript();
  w.hide();
}

// Follows one auto attendant through its life: added, cut to length, stored, loaded by a second
// window, kept on No, deleted on Yes and gone from the system after the second Apply.
TEST_F(PhoneServicesWindows, AutoAttendantsAreAddedEditedAndDeleted) {
  auto* w = new TfrmPhoneServices;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  typeInto(w->edVMExtension, QStringLiteral("150"));
  typeInto(w->edPageExtension, QStringLiteral("18"));
  typeInto(w->edBindExtension, QStringLiteral("17"));
  typeInto(w->edVMOnZero, QString());  // velmsim's "0" reaches nothing here
  w->pcPhoneServices->setCurrentWidget(w->tsAutoAttendants);
  EXPECT_FALSE(w->aDelete->isEnabled());  // no row
  w->aNew->trigger();
  ASSERT_EQ(w->AutoAttendantRows().size(), 1u);
  // The new row becomes the current one, which is also what makes the delete action available.
  EXPECT_EQ(w->pvgAutoAttendants->CurrentRowData(), w->AutoAttendantRows()[0]);
  EXPECT_TRUE(w->aDelete->isEnabled());
  // 35 characters that are cut to 31, just before ".Cut". The extension of ten digits set next is
  // cut to 8, "12012345".
  setCell(*w, 0, kAAName, QStringLiteral("Main.Menu.With.A.Very.Long.Name.Cut"));
  setCell(*w, 0, kAAExt, QStringLiteral("1201234567"));
  setCell(*w, 0, kAACallerId, QStringLiteral("+15550001"));
  EXPECT_EQ(w->AutoAttendantRows()[0]->PlanName.size(), 31);
  EXPECT_EQ(w->AutoAttendantRows()[0]->Extension, QStringLiteral("12012345"));
  // The cut values have served their purpose; the row now gets the ones that are stored.
  setCell(*w, 0, kAAExt, QStringLiteral("120"));
  setCell(*w, 0, kAAName, QStringLiteral("Main.Menu"));
  DialogRunner::PushAnswer(QMessageBox::Ok);  // any default-service notice
  ASSERT_TRUE(w->Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  delete w;

  CentralLists().SystemServices->Velm_GetSystemServiceList();
  const TVelmSystemService* stored = CentralLists().SystemServices->GetFirstServiceByType(stAA);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->PlanName, QStringLiteral("Main.Menu"));
  EXPECT_EQ(stored->Extension, QStringLiteral("120"));
  EXPECT_EQ(stored->CallerId, QStringLiteral("+15550001"));
  // The attendant has no DID, and an attendant with an empty DID is the default one.
  EXPECT_TRUE(stored->IsDefault);

  // Deleting asks by name; No keeps the row, Yes removes it and Apply deletes it on the system.
  TfrmPhoneServices again;
  again.setAttribute(Qt::WA_DeleteOnClose, false);
  again.pcPhoneServices->setCurrentWidget(again.tsAutoAttendants);
  EXPECT_TRUE(again.edVMOnZero->text().isEmpty());
  ASSERT_EQ(again.AutoAttendantRows().size(), 1u);
  again.pvgAutoAttendants->SetSelectionAndCurrentCell(1, 0);  // the name column
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::No);
  again.DeleteClick();
  // value(0) yields an empty string when nothing was asked, so a missing question fails the
  // comparison without an access past the end.
  EXPECT_EQ(DialogRunner::Asked().value(0),
            QStringLiteral("Confirm: Are you sure you want to delete the auto attendant \"Main.Menu\"?"));
  EXPECT_EQ(again.AutoAttendantRows().size(), 1u);
  EXPECT_FALSE(again.Changed());
  DialogRunner::PushAnswer(QMessageBox::Yes);
  again.DeleteClick();
  EXPECT_TRUE(again.AutoAttendantRows().empty());
  // The deletion is so far made in the window alone; the system keeps the attendant until the
  // Apply below.
  EXPECT_TRUE(again.Changed());
  DialogRunner::PushAnswer(QMessageBox::Ok);
  ASSERT_TRUE(again.Apply());
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  EXPECT_EQ(CentralLists().SystemServices->GetFirstServiceByType(stAA), nullptr);
}

// Gives an attendant the voice-mail number that is being applied at the same time. The conflict is
// thus between two unsaved edits on different pages, and Apply has to lead the user to the page
// with the row.
TEST_F(PhoneServicesWindows, AutoAttendantConflictStopsApplyOnItsRow) {
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  typeInto(w.edVMExtension, QStringLiteral("150"));
  typeInto(w.edPageExtension, QStringLiteral("18"));
  typeInto(w.edBindExtension, QStringLiteral("17"));
  typeInto(w.edVMOnZero, QString());
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  w.aNew->trigger();
  setCell(w, 0, kAAName, QStringLiteral("Menu"));
  setCell(w, 0, kAAExt, QStringLiteral("150"));  // the voice-mail extension
  // Starts Apply from another page, so that arriving on the auto attendants page can be attributed
  // to Apply.
  w.pcPhoneServices->setCurrentWidget(w.tsServers);
  DialogRunner::PushAnswer(QMessageBox::Ok);
  EXPECT_FALSE(w.Apply());
  EXPECT_EQ(w.pcPhoneServices->currentWidget(), w.tsAutoAttendants);
  ASSERT_FALSE(DialogRunner::Asked().isEmpty());
  EXPECT_TRUE(DialogRunner::Asked().last().startsWith(QLatin1String("Error: "))) << DialogRunner::Asked().last().toStdString();
  EXPECT_FALSE(w.lblWarningInformation->text().isEmpty());
  // The row's conflict, the Servers page and its list lines carry their glyphs.
  EXPECT_FALSE(w.imgWarningInformation->pixmap().isNull());
  EXPECT_FALSE(w.pcPhoneServices->tabIcon(w.pcPhoneServices->indexOf(w.tsServers)).isNull());
  ASSERT_GT(w.lbSSConflicts->count(), 0);
  EXPECT_FALSE(w.lbSSConflicts->item(0)->icon().isNull());
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  // Not even the valid voice-mail and bind services were stored: the list is written as a whole or
  // not at all.
  EXPECT_EQ(CentralLists().SystemServices->Count(), 0);
}

// ---- Phone Services window: paging groups ------------------------------------------------------------

void setPagingCell(TfrmPhoneServices& w, int row, int tag, const QVariant& value) {
  // Like setCell for the other grid, but with a QVariant, because the prompt field is set with a
  // boolean.
  VelmGrid::TVedavoGrid* g = w.pvgPagingGroups;
  g->Mediator()->SetCellValue(g, tag, w.PagingGroupRows().at(size_t(row)), value);
}
// For this grid the tags agree with the columns used to select cells: 0 for the name and 1 for the
// number.
enum { kPGName = 0, kPGGroup = 1, kPGPrompt = 2 };

// Adds a group, corrects its errors step by step, stores it and then tries a second one with the
// same number. The glyphs, the conflict panel and the Apply button have to follow each step
// without a separate check being called.
TEST_F(PhoneServicesWindows, PagingGroupsAreAddedCheckedAndMerged) {
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  typeInto(w.edVMExtension, QStringLiteral("150"));
  typeInto(w.edPageExtension, QStringLiteral("18"));
  typeInto(w.edBindExtension, QStringLiteral("17"));
  typeInto(w.edVMOnZero, QString());
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  const size_t before = w.PagingGroupRows().size();
  w.aNew->trigger();
  ASSERT_EQ(w.PagingGroupRows().size(), before + 1);
  // The new row is the last one.
  const size_t row = w.PagingGroupRows().size() - 1;
  // An empty name is an error: Apply stays disabled and the panel lists it.
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_TRUE(w.pnlPGConflicts->isVisibleTo(&w));
  ASSERT_GT(w.lbPGConflicts->count(), 0);
  EXPECT_EQ(w.lbPGConflicts->item(0)->text(), QStringLiteral("Empty Name"));
  EXPECT_FALSE(w.lbPGConflicts->item(0)->icon().isNull());
  const int pagingTab = w.pcPhoneServices->indexOf(w.tsPagingGroups);
  EXPECT_FALSE(w.pcPhoneServices->tabIcon(pagingTab).isNull());
  setPagingCell(w, int(row), kPGName, QStringLiteral("Warehouse"));
  setPagingCell(w, int(row), kPGGroup, QStringLiteral("not a number"));
  // The text that is not a number is ignored and the number given to the new group stays.
  EXPECT_EQ(int(w.PagingGroupRows()[row]->GroupNum), 1);
  setPagingCell(w, int(row), kPGGroup, QStringLiteral("7"));
  setPagingCell(w, int(row), kPGPrompt, false);
  // With a name and a valid number the last error is gone, so the panel, the tab's glyph and the
  // disabled Apply all disappear together.
  EXPECT_FALSE(w.pnlPGConflicts->isVisibleTo(&w));
  EXPECT_TRUE(w.pcPhoneServices->tabIcon(pagingTab).isNull());
  EXPECT_TRUE(w.btnApply->isEnabled());
  DialogRunner::PushAnswer(QMessageBox::Ok);
  ASSERT_TRUE(w.Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  QCoreApplication::processEvents();  // the stored list's notice reloads the window

  TVelmPagingGroupList stored;
  stored.Velm_GetPagingGroupList();
  const TVelmPagingGroup* found = nullptr;
  // Searched by name, since the stored list can hold other groups.
  for (int i = 0; i < stored.Count(); ++i)
    if (stored.VelmPagingGroups(i)->GroupName() == QLatin1String("Warehouse")) found = stored.VelmPagingGroups(i);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(int(found->GroupNum), 7);
  EXPECT_FALSE(found->Prompt);

  // A duplicate number is refused as a conflict; deleting the new one leaves no trace.
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  w.aNew->trigger();
  const int fresh = int(w.PagingGroupRows().size()) - 1;
  setPagingCell(w, fresh, kPGName, QStringLiteral("Dock"));
  // 7 now belongs to "Warehouse", so the fresh row is a duplicate.
  setPagingCell(w, fresh, kPGGroup, QStringLiteral("7"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  bool duplicate = false;
  // Collects over all lines, because the new group may be listed with further errors besides the
  // duplicate.
  for (int i = 0; i < w.lbPGConflicts->count(); ++i) duplicate |= w.lbPGConflicts->item(i)->text() == QLatin1String("Duplicate group number");
  EXPECT_TRUE(duplicate);
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.DeleteClick();
  EXPECT_EQ(DialogRunner::Asked().value(0), QStringLiteral("Confirm: Are you sure you want to delete the paging group \"Dock\"?"));
  // "Warehouse" remains; the unsaved group has gone without leaving its conflict behind.
  EXPECT_EQ(w.PagingGroupRows().size(), before + 1);
  EXPECT_TRUE(w.btnApply->isEnabled());
}

TEST_F(PhoneServicesWindows, PagingGroupForAllGroupsCannotBeDeleted) {
  // Makes the simulator offer the group for all groups. The central list is read again afterwards,
  // because the window takes its rows from there.
  system.sim->system_store().set_number("all_paging_group", 1);
  CentralLists().PagingGroups->Velm_GetPagingGroupList();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  int all = -1;
  for (size_t i = 0; i < w.PagingGroupRows().size(); ++i)
    if (DB_IDCmp(w.PagingGroupRows()[i]->GroupID, TVelmPagingGroupList::AllPagingGroupId()) == 0) all = int(i);
  if (all < 0) GTEST_SKIP() << "velmsim has no all-groups paging group";
  w.pvgPagingGroups->SetSelectionAndCurrentCell(0, all);
  // The refusal replaces the usual question: the first recorded text is the error, and no answer
  // was queued.
  w.DeleteClick();
  EXPECT_EQ(DialogRunner::Asked().value(0), QStringLiteral("Error: This group is read only and can not be deleted"));
  EXPECT_FALSE(w.Changed());
}

// ---- Phone Services window: rights ----------------------------------------------------------------------

TEST_F(PhoneServicesWindows, AReadOnlyAdministratorChangesNothing) {
  Sim_Login_Store& l = system.sim->login();
  ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));  // may view, not change
  ASSERT_TRUE(l.add_admin("viewer", kWindowsPassword, 3));
  // A second login needs the whole cycle: disconnect, free the globals of the first session, log
  // in, create the globals again and load the central lists.
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.231"), QStringLiteral("viewer"), QLatin1String(kWindowsPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Phone Services (Read Only)"));
  EXPECT_FALSE(w.CanEdit());
  EXPECT_FALSE(w.tsServers->isEnabled());
  EXPECT_FALSE(w.aNew->isEnabled());
  EXPECT_FALSE(w.aDelete->isEnabled());
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  // Called directly, past the disabled action, so the handler itself has to refuse.
  w.NewClick();
  EXPECT_TRUE(w.AutoAttendantRows().empty());
  w.edVMExtension->setText(QStringLiteral("150"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  // Apply is called directly as well; a disabled button alone would not show that the method
  // refuses.
  EXPECT_FALSE(w.Apply());
  TVelmSystemServiceList stored;
  stored.Velm_GetSystemServiceList();
  EXPECT_EQ(stored.Count(), 0);
}

// ---- Phone Services window through its UI-test wrapper -----------------------------------------------

using PhsRemote = WrapperRemote;

// Drives the window through its UI-test interface. Commands answer 0 when carried out and -1 when
// refused, while the set and table calls answer with a boolean, so each kind is tried with an
// accepted and a refused value.
TEST_F(PhoneServicesWindows, WrapperEditsAppliesAndReadsBack) {
  auto* w = new TfrmPhoneServices;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  PhsRemote r(w);
  ASSERT_TRUE(r.wrapper);
  EXPECT_EQ(r.command("Servers"), 0);
  EXPECT_TRUE(r.set("VMExtension", QStringLiteral("150")));
  EXPECT_TRUE(r.set("PageExtension", QStringLiteral("18")));
  EXPECT_TRUE(r.set("BindExtension", QStringLiteral("17")));
  EXPECT_TRUE(r.set("CallLimit", QStringLiteral("0")));
  // Text that is not a number is refused by the call itself; the 0 set before it stays.
  EXPECT_FALSE(r.set("CallLimit", QStringLiteral("many")));
  EXPECT_FALSE(r.set("NumberOfDID", QStringLiteral("2")));
  EXPECT_EQ(r.get("PageExtension"), QStringLiteral("18"));
  typeInto(w->edVMOnZero, QString());
  EXPECT_FALSE(r.table(utc_table_find, "Name", QStringLiteral("x")));  // no grid on the Servers sheet
  // Names have to match exactly: "0 to 9" is refused and "1to9" accepted. The accepted one is
  // stored as range 1, which is checked at the end.
  EXPECT_EQ(r.command("SelectRange", QStringLiteral("0 to 9")), -1);
  EXPECT_EQ(r.command("SelectRange", QStringLiteral("1to9")), 0);
  EXPECT_EQ(r.command("SelectAssignment", QStringLiteral("AssignCircularly")), 0);
  EXPECT_EQ(r.command("SelectAssignment", QStringLiteral("Circular")), -1);
  // Adds a row and also brings its page to the front, so the table calls that follow address the
  // auto attendants' grid.
  EXPECT_EQ(r.command("AddAAGrid"), 0);
  EXPECT_EQ(w->pcPhoneServices->currentWidget(), w->tsAutoAttendants);
  EXPECT_TRUE(r.table(utc_table_set, "Name", QStringLiteral("Main.Menu")));
  EXPECT_TRUE(r.table(utc_table_set, "Extension", QStringLiteral("120")));
  // "Caller" is not a column the table knows, so nothing is written.
  EXPECT_FALSE(r.table(utc_table_set, "Caller", QStringLiteral("1")));
  EXPECT_TRUE(r.table(utc_table_find, "Name", QStringLiteral("Main.Menu")));
  DialogRunner::PushAnswer(QMessageBox::Ok);
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(w->Changed()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  delete w;

  // Read back afresh, as another administrator would.
  TVelmSystemServiceList stored;
  stored.Velm_GetSystemServiceList();
  const TVelmSystemService* aa = stored.GetFirstServiceByType(stAA);
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(aa->PlanName, QStringLiteral("Main.Menu"));
  EXPECT_EQ(aa->Extension, QStringLiteral("120"));
  EXPECT_EQ(serviceExtension(stored, stBindServer), QStringLiteral("17"));
  KDB_Settings::SettingsModule().RefreshAll();
  EXPECT_EQ(int(KDB_Settings::SettingsModule().group_pickup()->call_park_range), 1);
  EXPECT_EQ(int(KDB_Settings::SettingsModule().group_pickup()->assignment), 1);
}

// ---- System Sounds -----------------------------------------------------------------------------------

void uploadSound(const QString& folder, const char* name, const QByteArray& content) {
  // The file is written and closed before it is sent, since the upload opens it by name and must
  // find its full content. The local copy stays in the folder afterwards.
  QFile f(folder + QLatin1Char('/') + QLatin1String(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
  f.close();
  VelmSpeakerMusicSendFile(f.fileName(), [](std::int32_t, void*) { return true; }, nullptr);
}

// Asks the system itself for its list. The names are copied into strings before the list is freed,
// and a null name becomes an empty string.
std::vector<std::string> storedSounds() {
  IPC_SC_Speaker::t_sound_list out;
  IPC_SC_Speaker::t_sound_list_Construct(&out);
  SC_GetSpeakerSound(&out);
  std::vector<std::string> names;
  for (const auto& n : out.items) names.push_back(n.name ? n.name : "");
  IPC_SC_Speaker::t_sound_list_Free(&out);
  return names;
}

// Runs the window through assigning, a refused and a repeated Apply, saving and deleting. The
// state carries over from one part to the next, so the order of the blocks matters.
TEST_F(PhoneServicesWindows, SystemSoundsAreAssignedSavedAndDeleted) {
  QTemporaryDir local;
  uploadSound(local.path(), "alarm.wav", "ALARM");
  uploadSound(local.path(), "beep.wav", "BEEP");
  {
    IPC_SC_Speaker::t_sound_list in;
    IPC_SC_Speaker::t_sound_list_Construct(&in);
    // Nine conditions, named without the ".wav" ending. A single blank stands for no sound, and
    // "gone" refers to a file that was not uploaded.
    const char* names[] = {"alarm", "gone", " ", " ", " ", " ", " ", " ", " "};
    // Each entry gets a heap copy, as the list releases what it holds when it is freed; the
    // literals themselves must not be given to it.
    for (int i = 0; i < 9; ++i) in.items[i].name = XRPC_Strdup(names[i]);
    SC_SetSpeakerSound(&in);
    IPC_SC_Speaker::t_sound_list_Free(&in);
  }
  TfrmSystemSounds w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("System Sounds"));
  ASSERT_EQ(w.lbFiles->count(), 2);
  // The blank entry and the two uploaded files.
  EXPECT_EQ(w.cbSounds[0]->count(), 3);  // the blank entry first
  EXPECT_EQ(w.cbSounds[0]->currentText(), QStringLiteral("alarm.wav"));
  EXPECT_EQ(w.cbSounds[1]->currentText(), QString());  // its file is gone
  EXPECT_FALSE(w.btnApply->isEnabled());
  // The third condition's list, chosen with the keyboard: blank, alarm, beep.
  w.cbSounds[2]->setFocus();
  QTest::keyClick(w.cbSounds[2], Qt::Key_Down);
  QTest::keyClick(w.cbSounds[2], Qt::Key_Down);
  EXPECT_EQ(w.cbSounds[2]->currentText(), QStringLiteral("beep.wav"));
  EXPECT_TRUE(w.Changed());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  // The second condition was stored as "gone"; since the window could show no file for it, Apply
  // writes it as a blank. The ending is dropped again, so "beep.wav" goes out as "beep".
  EXPECT_EQ(storedSounds(), (std::vector<std::string>{"alarm", " ", "beep", " ", " ", " ", " ", " ", " "}));
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));

  // The system refuses the list: the error is shown and the edit stays to be applied again.
  QTest::keyClick(w.cbSounds[2], Qt::Key_Up);
  // Makes the simulator answer the next SetSpeakerSound with an error. The fault is cleared
  // straight after the click, so the retry further down reaches the system.
  system.sim->model().add_fault({IPC_SC_Speaker::ISpeaker::call_SetSpeakerSound, SF_ERROR_REPLY, 3});
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  system.sim->model().clear_faults();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked().first().startsWith(QStringLiteral("Error: "))) << DialogRunner::Asked().first().toStdString();
  EXPECT_TRUE(w.btnApply->isEnabled());
  // The refused list must not have been stored even in part; the second click then stores the
  // "alarm" that the window still shows.
  EXPECT_EQ(storedSounds()[2], "beep");
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_EQ(storedSounds()[2], "alarm");

  // "&Save" proposes the selected file's name and fetches that file whatever the destination is
  // called.
  w.lbFiles->setCurrentRow(1);
  ASSERT_EQ(w.lbFiles->currentItem()->text(), QStringLiteral("beep.wav"));
  // The destination deliberately has the name of the other file. The upload helper left a local
  // alarm.wav there, which is removed so that its content cannot be mistaken for the result.
  const QString destination = local.filePath(QStringLiteral("alarm.wav"));
  QFile::remove(destination);
  QString proposed;
  // Queues the answers to the next file dialog. The name is captured by value, because the script
  // runs later, after this function has returned.
  auto saveAs = [&](const QString& name) {
    DialogRunner::PushScript([&, name](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(fd, nullptr);
      if (!fd) return int(QDialog::Rejected);
      EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(fd->nameFilters(), QStringList{QStringLiteral("Wav files (*.wav)")});
      // Read before selectFile replaces it, as this is the name the window proposed.
      proposed = QFileInfo(fd->selectedFiles().value(0)).fileName();
      fd->setDirectory(local.path());
      fd->selectFile(name);
      d->accept();
      return int(QDialog::Accepted);
    });
  };
  saveAs(QStringLiteral("alarm.wav"));
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  EXPECT_EQ(proposed, QStringLiteral("beep.wav"));
  QFile saved(destination);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The content is that of the selected file, whatever the destination is called.
  EXPECT_EQ(saved.readAll(), QByteArray("BEEP"));
  // A file that left the system meanwhile: "Transfer of %s failed: %s".
  VelmSpeakerMusicDeleteFile(QStringLiteral("beep.wav"));
  DialogRunner::ClearScript();
  saveAs(QStringLiteral("x.wav"));
  DialogRunner::PushAnswer(QMessageBox::Ok);
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  ASSERT_FALSE(DialogRunner::Asked().isEmpty());
  EXPECT_TRUE(DialogRunner::Asked().last().startsWith(QStringLiteral("Error: Transfer of ") + local.filePath(QStringLiteral("x.wav")) +
                                                     QStringLiteral(" failed: ")))
      << DialogRunner::Asked().last().toStdString();
  // A transfer that failed must leave no empty or partial file behind.
  EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("x.wav"))));
  // Puts the deleted file back, so that the part about deleting starts with two files again.
  uploadSound(local.path(), "beep.wav", "BEEP");

  // Delete takes the file off the system without asking; the lists follow.
  QTest::mouseClick(w.btnCloseCancel, Qt::LeftButton);  // nothing changed: closes
  TfrmSystemSounds again;
  again.setAttribute(Qt::WA_DeleteOnClose, false);
  again.show();
  ASSERT_EQ(again.lbFiles->count(), 2);
  again.lbFiles->setCurrentRow(0);
  DialogRunner::ClearScript();
  QTest::mouseClick(again.btnDelete, Qt::LeftButton);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
  ASSERT_EQ(again.lbFiles->count(), 1);
  EXPECT_EQ(again.lbFiles->item(0)->text(), QStringLiteral("beep.wav"));
  // The selection moves to the remaining file. Conditions 0 and 2 both pointed at the deleted
  // alarm and are now blank.
  EXPECT_EQ(again.lbFiles->currentRow(), 0);
  EXPECT_EQ(again.cbSounds[0]->currentText(), QString());
  EXPECT_EQ(again.cbSounds[2]->currentText(), QString());
  QStringList files;
  VelmSpeakerMusicGetFileList(files);
  EXPECT_EQ(files, QStringList{QStringLiteral("beep.wav")});
}

// An administrator who may only view the sounds sees " (Read Only)"; no file can be added or
// deleted and no list chosen, and Apply never enables.
TEST_F(PhoneServicesWindows, SystemSoundsReadOnlyAdministratorChangesNothing) {
  QTemporaryDir local;
  // Uploaded while the first administrator is still logged in, as the viewer could not do it.
  uploadSound(local.path(), "alarm.wav", "ALARM");
  Sim_Login_Store& l = system.sim->login();
  ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));  // may view, not change
  ASSERT_TRUE(l.add_admin("viewer", kWindowsPassword, 3));
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.231"), QStringLiteral("viewer"), QLatin1String(kWindowsPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  // Read after the new login, so the later comparison is between two answers given to the same
  // administrator.
  const std::vector<std::string> before = storedSounds();
  EXPECT_EQ(before, std::vector<std::string>(9, " "));  // nothing assigned yet: a single space each
  TfrmSystemSounds w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("System Sounds (Read Only)"));
  ASSERT_EQ(w.lbFiles->count(), 1);
  EXPECT_FALSE(w.btnAddFiles->isEnabled());
  EXPECT_FALSE(w.btnDelete->isEnabled());
  EXPECT_TRUE(w.btnSave->isEnabled());  // fetching a file changes nothing
  for (QComboBox* cb : w.cbSounds) EXPECT_FALSE(cb->isEnabled());
  w.lbFiles->setCurrentRow(0);
  // Input is sent to the disabled controls as well; no dialog may open and no file or list may
  // change.
  QTest::mouseClick(w.btnDelete, Qt::LeftButton);
  QTest::mouseClick(w.btnAddFiles, Qt::LeftButton);
  QTest::keyClick(w.cbSounds[0], Qt::Key_Down);
  EXPECT_FALSE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  QStringList files;
  VelmSpeakerMusicGetFileList(files);
  EXPECT_EQ(files, QStringList{QStringLiteral("alarm.wav")});
  EXPECT_EQ(storedSounds(), before);
}

// "Add files..." uploads the chosen files into the loudspeaker file store with progress; Close
// during the upload stops it, and the files still queued are not sent.
TEST_F(PhoneServicesWindows, SystemSoundsAddFilesUploadsAndCloseStops) {
  QTemporaryDir local;
  // 600 * 1024 bytes makes the middle file long enough to give progress reports during its
  // transfer; the small ones on either side show the start and the queue.
  for (const auto& [name, size] : {std::pair{"ring.wav", 1000}, {"siren.wav", 600 * 1024}, {"tone.wav", 1000}}) {
    QFile f(local.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'w'));
  }
  TfrmSystemSounds w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  EXPECT_TRUE(w.btnAddFiles->isEnabled());
  EXPECT_FALSE(w.pnlUpload->isVisible());
  // Queues a script for the file dialog that also checks its title, filters and mode. The names
  // are captured by value because the script runs after this call.
  auto chooseFiles = [&](const QStringList& names) {
    DialogRunner::PushScript([&, names](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(fd, nullptr);
      if (!fd) return int(QDialog::Rejected);
      EXPECT_EQ(fd->windowTitle(), QStringLiteral("Syslog Sound"));
      EXPECT_EQ(fd->nameFilters(), (QStringList{"Wave files (*.wav)", "Ftp files (*.ftp)"}));
      EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFiles);
      fd->setDirectory(local.path());
      // Several names go into the dialog's single name field, each in quotes and separated by
      // blanks, which QFileDialog splits into separate files.
      QStringList quoted;
      for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
      fd->selectFile(quoted.join(QLatin1Char(' ')));
      d->accept();
      return int(QDialog::Accepted);
    });
  };
  QStringList seen;
  // Samples the label each time the bar moves, as the texts change during the upload and are gone
  // once it ends. The window is the connection's context, so the connection ends with it.
  QObject::connect(w.pbUpload, &QProgressBar::valueChanged, &w, [&] {
    if (w.pnlUpload->isVisible()) seen << w.lblUpload->text();
  });
  chooseFiles({"ring.wav", "siren.wav"});
  QTest::mouseClick(w.btnAddFiles, Qt::LeftButton);
  EXPECT_TRUE(seen.contains(QStringLiteral("Upload started")));
  EXPECT_TRUE(seen.contains(QStringLiteral("Uploading ring.wav ...")));
  EXPECT_TRUE(seen.contains(QStringLiteral("Uploading siren.wav ...")));
  EXPECT_FALSE(w.pnlUpload->isVisible());
  QStringList stored;
  VelmSpeakerMusicGetFileList(stored);
  stored.sort();
  EXPECT_EQ(stored, (QStringList{"ring.wav", "siren.wav"}));
  EXPECT_EQ(w.lbFiles->count(), 2);
  // At least 1, because entry 0 of the list is the blank one; -1 would mean the new file was not
  // added to the choices.
  EXPECT_GE(w.cbSounds[0]->findText(QStringLiteral("siren.wav")), 1);

  // Close pressed at the first progress report of a large file stops it; the next is not sent.
  VelmSpeakerMusicDeleteFile(QStringLiteral("siren.wav"));
  bool clicked = false;
  QObject::connect(w.pbUpload, &QProgressBar::valueChanged, &w, [&](int value) {
    if (value > 0 && !clicked && w.Uploading()) {
      // Set before the click, as the click may let further progress signals in while it is still
      // being handled, and they must not press the button again.
      clicked = true;
      QTest::mouseClick(w.btnCloseCancel, Qt::LeftButton);
    }
  });
  chooseFiles({"siren.wav", "tone.wav"});
  QTest::mouseClick(w.btnAddFiles, Qt::LeftButton);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(w.isVisible());  // Close stopped the upload, it did not close the window
  stored.clear();
  VelmSpeakerMusicGetFileList(stored);
  // Neither a partial siren.wav nor the queued tone.wav may be found on the system.
  EXPECT_EQ(stored, QStringList{QStringLiteral("ring.wav")});
  ASSERT_EQ(w.lbFiles->count(), 1);
  EXPECT_EQ(w.lbFiles->item(0)->text(), QStringLiteral("ring.wav"));
  EXPECT_TRUE(w.btnAddFiles->isEnabled());
}

// ---- pictures --------------------------------------------------------------------------------------

// Drawn offscreen at a fixed size and compared with the pictures kept beside this test (a small
// difference per pixel is allowed); VELM_UPDATE_SCREENS=1 writes them anew.
void comparePicture(QWidget* w, const char* name) {
  // Gives pending layout and painting 300 milliseconds to finish. The picture is then brought to
  // one fixed pixel format, so that the comparison is about the drawing and not about the format.
  screenpicture::Settle(300);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QLatin1String(name));
}

// Each window gets a fixed size before it is shown, since the layout and so the picture depend on
// it. The windows use fixed sample data, so the pictures do not vary from run to run.
TEST_F(PhoneServicesWindows, Pictures) {
  {
    TdlgShutdown dlg;
    dlg.setFixedSize(460, 520);
    dlg.show();
    comparePicture(&dlg, "shutdown-dialog");
  }
  // Seeded after the first picture, which shows the dialog without a node list.
  ASSERT_TRUE(sim_seed_expansion_units(*system.sim, 2));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 2; }));
  {
    TdlgShutdown dlg;
    // Row 1 is the first branch node, so this picture shows the dialog with its controls disabled.
    dlg.lbVelms->setCurrentRow(1);
    dlg.setFixedSize(640, 520);
    dlg.show();
    comparePicture(&dlg, "shutdown-dialog-branch-node");
  }
  {
    QTemporaryDir local;
    uploadSound(local.path(), "alarm.wav", "ALARM");
    TfrmSystemSounds sounds;
    sounds.setAttribute(Qt::WA_DeleteOnClose, false);
    sounds.setFixedSize(760, 460);
    sounds.show();
    comparePicture(&sounds, "system-sounds");
  }
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  typeInto(w.edVMExtension, QStringLiteral("150"));
  typeInto(w.edPageExtension, QStringLiteral("18"));
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  w.aNew->trigger();
  setCell(w, 0, kAAName, QStringLiteral("Main.Menu"));
  setCell(w, 0, kAAExt, QStringLiteral("120"));
  w.setFixedSize(620, 560);
  w.show();
  comparePicture(&w, "phone-services-auto-attendants");
  // The same window is used for the remaining pages, so they show the servers typed above.
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  comparePicture(&w, "phone-services-paging-groups");
  w.pcPhoneServices->setCurrentWidget(w.tsServers);
  comparePicture(&w, "phone-services-servers");
  w.pcPhoneServices->setCurrentWidget(w.tsGroupPickup);
  comparePicture(&w, "phone-services-call-parking");
  w.hide();
}

// ---- Log Settings ----------------------------------------------------------------------------------

QStringList logRows(TframeLogSett& f) {
  QStringList rows;
  for (int i = 0; i < f.List().Count(); ++i)
    rows << (f.List().Records(i).Enabled ? QStringLiteral("+") : QStringLiteral("-")) + f.List().Records(i).Name;
  return rows;
}

// A press on data row `row` (1 = first group), `x` pixels from the grid's left edge.
void pressLogRow(TframeLogSett& f, int row, int x) {
  // visualRect gives viewport coordinates, which is why the press is sent to the viewport and not
  // to the grid. The row gives the height and the caller chooses the horizontal place: 5 hits the
  // box, 40 the name.
  const QRect r = f.sgLogSett->visualRect(f.sgLogSett->model()->index(row, 0));
  QTest::mousePress(f.sgLogSett->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
}

void pressLogSpace(TframeLogSett& f, int row) {
  // The space key acts on the current cell, so the row is made current first.
  f.sgLogSett->setCurrentCell(row, 0);
  QTest::keyClick(f.sgLogSett, Qt::Key_Space);
}

// Asks the simulator for the real state of a group. A group it does not know fails the expectation
// and returns false.
bool simSwitch(Velmsim& sim, const char* name) {
  bool on = false;
  EXPECT_TRUE(sim_debug_switch_active(&sim.model(), name, &on)) << name;
  return on;
}

// Starts with three additional groups in mixed letter case. A comparison by character code would
// place "Beta" and "Zeta" before "alpha", so the expected order shows that the case is ignored.
TEST_F(PhoneServicesWindows, LogSettingsAreSortedToggledAppliedAndReadBack) {
  sim_debug_set_switch(&system.sim->model(), "Zeta", "Last group", true);
  sim_debug_set_switch(&system.sim->model(), "alpha", "First group", false);
  sim_debug_set_switch(&system.sim->model(), "Beta", "Second group", false);
  auto* w = new TfrmLogSettings;
  // Becomes null when the window is destroyed, which is how the test recognises that closing also
  // deleted it.
  QPointer<TfrmLogSettings> alive(w);
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Log Settings"));
  EXPECT_EQ(w->frLogSett->VelmNode_id(), -1);
  // Sorted by name whatever the letter case; one header row above the groups.
  EXPECT_EQ(logRows(*w->frLogSett), (QStringList{"-alpha", "-Beta", "-call_control", "-sip", "-tdm", "-xrpc", "+Zeta"}));
  EXPECT_EQ(w->frLogSett->sgLogSett->rowCount(), 8);
  EXPECT_EQ(w->frLogSett->List().Records(0).Descr, QStringLiteral("First group"));
  EXPECT_FALSE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Close"));

  // A press on the name or on the header row changes nothing; on the box it toggles, as does space.
  pressLogRow(*w->frLogSett, 1, 40);
  pressLogRow(*w->frLogSett, 0, 5);
  EXPECT_FALSE(w->frLogSett->SettingsChanged());
  pressLogRow(*w->frLogSett, 1, 5);
  // Row 7 is "Zeta", the last of seven groups below the header. It was on, so the space key turns
  // it off, while the press on row 1 turned "alpha" on.
  pressLogSpace(*w->frLogSett, 7);
  EXPECT_EQ(logRows(*w->frLogSett).first(), QStringLiteral("+alpha"));
  EXPECT_EQ(logRows(*w->frLogSett).last(), QStringLiteral("-Zeta"));
  EXPECT_TRUE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  w->btnApply->click();
  EXPECT_TRUE(simSwitch(*system.sim, "alpha"));
  EXPECT_FALSE(simSwitch(*system.sim, "Zeta"));
  EXPECT_FALSE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Close"));

  // A second window (another administrator) reads back what was written.
  {
    TfrmLogSettings other;
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(logRows(*other.frLogSett), logRows(*w->frLogSett));
  }

  // Cancel asks; No keeps the edit, Yes reloads it from the system; Close then closes.
  pressLogRow(*w->frLogSett, 2, 5);
  DialogRunner::PushAnswer(QMessageBox::No);
  w->btnCloseCancel->click();
  EXPECT_TRUE(w->frLogSett->List().Records(1).Enabled);
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked().first().contains(QStringLiteral("Discard Changes?")));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w->btnCloseCancel->click();
  EXPECT_FALSE(w->frLogSett->List().Records(1).Enabled);
  EXPECT_FALSE(w->btnApply->isEnabled());
  // The third click finds no changes and therefore closes instead of asking.
  w->btnCloseCancel->click();
  // Deletion on close is deferred by Qt and not carried out by the close itself, so the event is
  // delivered explicitly before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// Checks that Disable All marks the window changed even when it alters no row, that a refused list
// keeps the edit, and that a reload brings in what has changed on the system meanwhile.
TEST_F(PhoneServicesWindows, LogSettingsDisableAllWritesTheWholeListAndARefusalKeepsTheEdit) {
  TfrmLogSettings w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  // Every group already off: Disable All still marks the window changed.
  ASSERT_EQ(logRows(*w.frLogSett), (QStringList{"-call_control", "-sip", "-tdm", "-xrpc"}));
  w.btnDisableAll->click();
  EXPECT_TRUE(w.btnApply->isEnabled());
  // A group that left the system meanwhile: the list is refused, said, and the edit stays.
  w.frLogSett->List().Records(0).Name = QStringLiteral("gone");
  w.btnApply->click();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked().first().contains(QStringLiteral("did not accept")));
  EXPECT_TRUE(w.frLogSett->SettingsChanged());
  EXPECT_TRUE(w.btnApply->isEnabled());
  // Disable All turns on-groups off on the system.
  sim_debug_set_switch(&system.sim->model(), "sip", "SIP stack traces", true);
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.btnCloseCancel->click();
  EXPECT_EQ(logRows(*w.frLogSett), (QStringList{"-call_control", "+sip", "-tdm", "-xrpc"}));
  w.btnDisableAll->click();
  w.btnApply->click();
  EXPECT_FALSE(simSwitch(*system.sim, "sip"));
  EXPECT_FALSE(w.frLogSett->SettingsChanged());
}

// A viewer may use Disable All to clear the display, but the system stays as it is. The window
// does not count this as something to apply, yet it asks before reloading.
TEST_F(PhoneServicesWindows, LogSettingsReadOnlyAdministratorOnlyClearsTheScreen) {
  sim_debug_set_switch(&system.sim->model(), "sip", "SIP stack traces", true);
  Sim_Login_Store& l = system.sim->login();
  ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));  // may view, not change
  ASSERT_TRUE(l.add_admin("viewer", kWindowsPassword, 3));
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.231"), QStringLiteral("viewer"), QLatin1String(kWindowsPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  auto* w = new TfrmLogSettings;
  QPointer<TfrmLogSettings> alive(w);
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Log Settings (Read Only)"));
  ASSERT_EQ(logRows(*w->frLogSett), (QStringList{"-call_control", "+sip", "-tdm", "-xrpc"}));
  // A press on the box and the space key, the two ways to toggle, are both tried.
  pressLogRow(*w->frLogSett, 1, 5);
  pressLogSpace(*w->frLogSett, 2);
  EXPECT_EQ(logRows(*w->frLogSett), (QStringList{"-call_control", "+sip", "-tdm", "-xrpc"}));
  EXPECT_FALSE(w->btnApply->isEnabled());
  // Disable All clears the screen only; Close then asks and Yes reloads rather than closing.
  ASSERT_TRUE(w->btnDisableAll->isEnabled());
  w->btnDisableAll->click();
  EXPECT_EQ(logRows(*w->frLogSett), (QStringList{"-call_control", "-sip", "-tdm", "-xrpc"}));
  EXPECT_FALSE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Close"));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w->btnCloseCancel->click();
  EXPECT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_EQ(logRows(*w->frLogSett), (QStringList{"-call_control", "+sip", "-tdm", "-xrpc"}));
  // Delivers any deletion that the click might have caused. The window must still exist
  // afterwards, because Yes reloads it instead of closing it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(simSwitch(*system.sim, "sip"));
  delete w;
}

// Obtains the frame through the factory, as the expansion units window does, and follows its
// change notifications.
TEST_F(PhoneServicesWindows, LogSettingsFrameFillsTheExpansionUnitsSlot) {
  // The area's start-up installs the frame for the expansion units window.
  ASSERT_TRUE(bool(UnitLogSettingsFactory()));
  QWidget host;
  // The host is its parent, but the pointer owns it. It is declared after the host and so
  // destroyed first, which takes it off the host's list of children and avoids a second deletion.
  std::unique_ptr<TUnitLogSettingsFrame> frame(UnitLogSettingsFactory()(&host));
  auto* logs = dynamic_cast<TframeLogSett*>(frame.get());
  ASSERT_NE(logs, nullptr);
  int changes = 0;
  logs->OnChanged = [&] { ++changes; };
  logs->SetVelmNode_id(-1);  // the node it starts with: nothing read
  EXPECT_EQ(logs->List().Count(), 0);
  ASSERT_TRUE(sim_seed_expansion_units(*system.sim, 1));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 1; }));
  logs->SetVelmNode_id(1);
  EXPECT_EQ(logs->VelmNode_id(), 1);
  EXPECT_EQ(logs->List().Count(), 4);
  logs->DisableAll();
  EXPECT_TRUE(logs->SettingsChanged());
  // Noted before saving, since DisableAll may have raised the notification more than once; the
  // point is that saving adds none.
  const int raised = changes;
  logs->SaveLogSettings();
  EXPECT_FALSE(logs->SettingsChanged());
  EXPECT_EQ(changes, raised);  // saving clears the mark quietly
  // The callback refers to a local variable that is destroyed before the frame, so it is removed
  // here.
  logs->OnChanged = nullptr;
}

// Closing the window from its title bar (or the Window menu) with unapplied changes asks first;
// No keeps the window and its edit, Yes closes it without writing.
TEST_F(PhoneServicesWindows, LogSettingsClosedWithChangesAsksFirst) {
  auto* w = new TfrmLogSettings;
  QPointer<TfrmLogSettings> alive(w);
  w->show();
  ASSERT_EQ(logRows(*w->frLogSett), (QStringList{"-call_control", "-sip", "-tdm", "-xrpc"}));
  pressLogRow(*w->frLogSett, 2, 5);
  ASSERT_TRUE(w->frLogSett->SettingsChanged());
  DialogRunner::PushAnswer(QMessageBox::No);
  EXPECT_FALSE(w->close());
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked().first().contains(QStringLiteral("Discard Changes?")));
  // If close() had posted a deletion in spite of the No, it would take effect here and empty the
  // pointer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(logRows(*w->frLogSett), (QStringList{"-call_control", "+sip", "-tdm", "-xrpc"}));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_TRUE(w->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  // Yes discards the edit: the group that was switched on in the window is still off on the
  // system.
  EXPECT_FALSE(simSwitch(*system.sim, "sip"));
  // Without changes it closes without a question.
  DialogRunner::ClearScript();
  auto* unchanged = new TfrmLogSettings;
  unchanged->show();
  EXPECT_TRUE(unchanged->close());
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
}

// A branch node's log groups are its own: the expansion units window's Support tab shows them in
// the log-settings frame, and "&Synch to Velm" writes them to that node only. A node the system
// does not have is served nothing and its save is refused.
TEST_F(PhoneServicesWindows, LogSettingsOfABranchNodeAreItsOwn) {
  sim_debug_set_switch(&system.sim->model(), "sip", "SIP stack traces", true);
  ASSERT_TRUE(sim_seed_expansion_units(*system.sim, 2));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 2; }));
  // The last argument names the node, so this switch is set on unit 2, while "sip" above was set
  // without one, on the system itself.
  sim_debug_set_switch(&system.sim->model(), "tdm", "TDM board traces", true, 2);
  // The program's start-up installs the reader of the units the system reaches.
  InstallLibrarySystemControllerCalls();
  const bool wasConnected = Globals().VelmConnected;
  Globals().VelmConnected = true;
  // Restores the global state when the test ends, after the windows declared below it have been
  // destroyed.
  struct Restore {
    bool connected;
    ~Restore() {
      Globals().VelmConnected = connected;
      KDB_VelmSlaves::SetLiveUnitsReader(nullptr);
    }
  } restore{wasConnected};
  TfrmGroupVelmWren units;
  ASSERT_NE(units.frLogSett, nullptr);
  auto* logs = dynamic_cast<TframeLogSett*>(units.frLogSett);
  ASSERT_NE(logs, nullptr);
  units.show();
  units.pcVelmWrenSlaves->setCurrentIndex(4);
  ASSERT_EQ(units.lbSelector[3]->count(), 2);
  // Row 1 is the second unit, node 2, whose list shows "+tdm" but not the system's "+sip".
  units.lbSelector[3]->setCurrentRow(1);
  ASSERT_TRUE(units.pnTool[3]->isVisibleTo(&units));
  EXPECT_EQ(logs->VelmNode_id(), 2);
  EXPECT_EQ(logRows(*logs), (QStringList{"-call_control", "-sip", "+tdm", "-xrpc"}));
  units.lbSelector[3]->setCurrentRow(0);
  EXPECT_EQ(logs->VelmNode_id(), 1);
  EXPECT_EQ(logRows(*logs), (QStringList{"-call_control", "-sip", "-tdm", "-xrpc"}));
  // Row 4 is "xrpc" of node 1, the node selected last.
  pressLogRow(*logs, 4, 5);
  ASSERT_TRUE(units.btnSynchVelm->isEnabled());
  QTest::mouseClick(units.btnSynchVelm, Qt::LeftButton);
  EXPECT_FALSE(logs->SettingsChanged());
  bool on = false;
  // The group is now on for node 1 and has to be off for node 2 and for the system, so a write to
  // the wrong node would show in one of the following checks.
  EXPECT_TRUE(sim_debug_switch_active(&system.sim->model(), "xrpc", &on, 1));
  EXPECT_TRUE(on);
  EXPECT_TRUE(sim_debug_switch_active(&system.sim->model(), "xrpc", &on, 2));
  EXPECT_FALSE(on);
  EXPECT_FALSE(simSwitch(*system.sim, "xrpc"));  // the system's own groups stay
  EXPECT_TRUE(simSwitch(*system.sim, "sip"));
  // The window of the system itself still shows the system's groups.
  {
    TfrmLogSettings own;
    own.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(logRows(*own.frLogSett), (QStringList{"-call_control", "+sip", "-tdm", "-xrpc"}));
  }
  units.hide();

  // No node 99: nothing is listed, and writing its groups is refused and said.
  QWidget host;
  std::unique_ptr<TUnitLogSettingsFrame> frame(UnitLogSettingsFactory()(&host));
  auto* none = dynamic_cast<TframeLogSett*>(frame.get());
  ASSERT_NE(none, nullptr);
  none->SetVelmNode_id(99);
  EXPECT_EQ(none->List().Count(), 0);
  // Marks the frame changed although its list is empty, so that the save below has a reason to
  // write.
  none->DisableAll();
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  none->SaveLogSettings();
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked().first().contains(QStringLiteral("did not accept"))) << DialogRunner::Asked().first().toStdString();
  // The refused save keeps the mark, so the change is not silently taken as stored.
  EXPECT_TRUE(none->SettingsChanged());
}

// One group is switched on, so the picture shows both states of the box.
TEST_F(PhoneServicesWindows, LogSettingsPicture) {
  sim_debug_set_switch(&system.sim->model(), "sip", "SIP stack traces", true);
  TfrmLogSettings w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(348, 300);
  w.show();
  comparePicture(&w, "log-settings");
}

}  // namespace

// ---- Phone Services window: conference server and voice mixer ---------------------------------------

#include "PhoneServicesConference.h"
#include "core/ConfServers.h"
#include "kdb/modules/ConfigurationModules.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTabWidget>

#undef slots

namespace {

// The servers a Phone Services Apply needs besides what a test edits.
void fillServers(TfrmPhoneServices& w) {
  // The transfer on "0" is emptied along with filling the extensions, because the number preset in
  // the simulator reaches nothing and would make Apply fail.
  typeInto(w.edVMExtension, QStringLiteral("150"));
  typeInto(w.edPageExtension, QStringLiteral("18"));
  typeInto(w.edBindExtension, QStringLiteral("17"));
  typeInto(w.edVMOnZero, QString());
}

// The mediator call takes its row from the grid's current row, so the cell has to be selected
// first. For this grid the tag is used as the column too.
void setSlot(TfrmPhoneServices& w, int row, int tag, const QString& value) {
  VelmGrid::TVedavoGrid* g = w.pvgConfServSlots;
  g->SetSelectionAndCurrentCell(tag, row);
  g->Mediator()->SetCellValue(g, tag, g->CurrentRowData(), value);
}

// Matches on the route as well as the name, so an entry that merely has the name is not taken. The
// pointer refers into the plan and is fetched again after each edit that may rebuild the entries.
const KDB_CallRouting::TDialPlanEntry* conferenceEntry(const KDB_CallRouting::TDialPlan& plan, const QString& name) {
  for (int i = 0; i < plan.Plans()->Count(); ++i) {
    const KDB_CallRouting::TDialPlanEntry* e = plan.Plans()->GetItem(i);
    if (e->FirstRouteType() == KDB_CallRouting::TRouteType::rtConference && e->name == name) return e;
  }
  return nullptr;
}

// Whether a glyph label shows that glyph.
bool showsGlyph(const QLabel* label, TCommonGlyphKind kind) {
  // Both images are brought to the same format, because QImage's comparison also considers the
  // format and a pixmap may come back with another one.
  QImage glyph;
  GetCommonGlyph(kind, glyph);
  const QPixmap shown = label->pixmap();
  return !shown.isNull() && shown.toImage().convertToFormat(QImage::Format_RGB32) == glyph.convertToFormat(QImage::Format_RGB32);
}

// Starts from a stored server with one slot, edits number, options, invitation and a further slot,
// and follows them into the window's own dial plan before and the system's after Apply.
TEST_F(PhoneServicesWindows, ConferenceIsEditedAppliedAndReadBack) {
  storeConferenceServer(QStringLiteral("40"), QString(), {{QStringLiteral("41"), QString()}}, false);
  QCoreApplication::processEvents();
  auto* w = new TfrmPhoneServices;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w->edMainExtension->text(), QStringLiteral("40"));
  EXPECT_EQ(w->pvgConfServSlots->DataRowCount(), 4);  // the constants' slot count
  EXPECT_FALSE(w->Changed());
  fillServers(*w);
  w->pcPhoneServices->setCurrentWidget(w->tsConference);
  // Plain setText is enough for this edit, unlike those filled with typeInto: the window reacts to
  // the change of the text as such.
  w->edMainExtension->setText(QStringLiteral("12"));
  // The two conference entries follow the main extension and the access ID length (4).
  const KDB_CallRouting::TDialPlanEntry* conf = conferenceEntry(w->SuperDialPlan(), QStringLiteral("Conference"));
  const KDB_CallRouting::TDialPlanEntry* fresh = conferenceEntry(w->SuperDialPlan(), QStringLiteral("New Conference"));
  ASSERT_TRUE(conf && fresh);
  // The number followed by one X for each of the four digits of the access ID; the entry for new
  // conferences has the bare number.
  EXPECT_EQ(conf->Pattern(), QStringLiteral("12XXXX"));
  EXPECT_EQ(fresh->Pattern(), QStringLiteral("12"));
  // Clearing the edit leaves the number and the entries as they were.
  w->edMainExtension->clear();
  EXPECT_EQ(w->CurrentConfServ()->main_num->extension, QStringLiteral("12"));
  // Looked up anew, as the pointers taken above need not survive an edit.
  EXPECT_EQ(conferenceEntry(w->SuperDialPlan(), QStringLiteral("Conference"))->Pattern(), QStringLiteral("12XXXX"));
  w->edMainExtension->setText(QStringLiteral("12"));
  w->edMainDID->setText(QStringLiteral("5550100"));
  w->cbPlayMusic->setChecked(true);
  w->chbEnter->setChecked(true);
  w->SetTemplateExpanded(true);
  w->mSubject->setText(QStringLiteral("Weekly %Subject%"));
  // Grid row 1 is the second slot, which was empty in the stored server.
  setSlot(*w, 1, phs_conf::scExtension, QStringLiteral("43"));
  EXPECT_TRUE(w->Changed());
  EXPECT_TRUE(w->btnApply->isEnabled());
  DialogRunner::PushAnswer(QMessageBox::Ok);  // no default auto attendant
  ASSERT_TRUE(w->Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w->Changed());
  delete w;

  // Read back afresh, as another administrator would.
  auto& m = ConfServerSettingsModule();
  m.RefreshAll();
  const KDB_ConfServerSettings::TConfServerConfig* s = m.conf_servers()->servers->GetItem(0);
  EXPECT_EQ(s->main_num->extension, QStringLiteral("12"));
  EXPECT_EQ(s->main_num->DID, QStringLiteral("5550100"));
  EXPECT_TRUE(s->music_for_single);
  // The test ticks chbEnter alone, and both beep settings are expected to be on.
  EXPECT_TRUE(s->beep_on_enter);
  EXPECT_TRUE(s->beep_on_leave);
  EXPECT_EQ(s->InviteSubject, QStringLiteral("Weekly %Subject%"));
  // Four rows were shown but two were filled in, and the empty ones are not stored.
  ASSERT_EQ(s->slots->Count(), 2);
  EXPECT_EQ(s->slots->GetItem(0)->pair->extension, QStringLiteral("41"));
  EXPECT_EQ(s->slots->GetItem(1)->pair->extension, QStringLiteral("43"));
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::CallRoutingModule().special_dial_plan();
  ASSERT_NE(conferenceEntry(*plan, QStringLiteral("Conference")), nullptr);
  EXPECT_EQ(conferenceEntry(*plan, QStringLiteral("Conference"))->Pattern(), QStringLiteral("12XXXX"));
}

// Changes the second slot's extension to that of the first. The glyph, the message, the disabled
// button and the refusal by Apply itself are checked, then the conflict is removed again.
TEST_F(PhoneServicesWindows, VoiceMixerDuplicateBlocksApply) {
  storeConferenceServer(QStringLiteral("40"), QString(), {{QStringLiteral("41"), QString()}, {QStringLiteral("42"), QString()}}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  fillServers(w);
  w.pcPhoneServices->setCurrentWidget(w.tsVoiceMixer);
  setSlot(w, 1, phs_conf::scExtension, QStringLiteral("41"));
  EXPECT_FALSE(w.CheckSlots());
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_FALSE(w.pcPhoneServices->tabIcon(w.pcPhoneServices->indexOf(w.tsVoiceMixer)).isNull());
  EXPECT_TRUE(w.pnlErrDescription->isVisibleTo(&w));
  EXPECT_EQ(w.lblErrDescription->text(), QStringLiteral("Duplicate Voice Mixer extension"));
  EXPECT_TRUE(showsGlyph(w.imgErrDescription, cgkError));
  // Called directly, past the disabled button, to see that the method refuses too.
  EXPECT_FALSE(w.Apply());
  // Nothing was stored.
  ConfServerSettingsModule().RefreshAll();
  EXPECT_EQ(ConfServerSettingsModule().conf_servers()->servers->GetItem(0)->slots->GetItem(1)->pair->extension,
            QStringLiteral("42"));
  setSlot(w, 1, phs_conf::scExtension, QStringLiteral("44"));
  EXPECT_TRUE(w.CheckSlots());
  // A DID with other than digits is not taken.
  setSlot(w, 1, phs_conf::scDID, QStringLiteral("555-12"));
  EXPECT_EQ(w.EditingConfServers().Slots()[1].pair.DID, QString());
  setSlot(w, 1, phs_conf::scDID, QStringLiteral("55512"));
  EXPECT_EQ(w.EditingConfServers().Slots()[1].pair.DID, QStringLiteral("55512"));
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_FALSE(w.pnlErrDescription->isVisibleTo(&w));
}

// Compares the reset of one editor with the reset of the whole template. The first acts on the
// editor that has the keyboard, the second on all of them.
TEST_F(PhoneServicesWindows, ResetTemplateRestoresTheDefaults) {
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  EXPECT_FALSE(w.btnResetTemplate->isVisible());  // collapsed
  w.SetTemplateExpanded(true);
  EXPECT_TRUE(w.btnResetTemplate->isVisible());
  w.mSubject->setText(QStringLiteral("mine"));
  w.mTemplate->setPlainText(QStringLiteral("my body"));
  EXPECT_TRUE(w.btnResetTemplate->isEnabled());
  // "Reset" of the subject editor's popup resets the subject only.
  w.mSubject->setFocus();
  w.ResetCurrentTemplateEditor();
  const KDB_ConfServerSettings::TDefConfServerParams* d = ConfServerSettingsModule().def_conf_server_param();
  EXPECT_EQ(w.mSubject->text(), d->InviteSubject);
  EXPECT_EQ(w.mTemplate->toPlainText(), QStringLiteral("my body"));
  w.btnResetTemplate->click();
  EXPECT_EQ(w.mTemplate->toPlainText(), d->InviteBody);
  EXPECT_EQ(w.mZidazerizoz->toPlainText(), d->InviteZidazerizoz);
  EXPECT_FALSE(w.btnResetTemplate->isEnabled());
  // The reset also reaches the server being edited and not merely the display.
  EXPECT_EQ(w.CurrentConfServ()->InviteBody, d->InviteBody);
  // Undoable: the body's edit comes back.
  w.mTemplate->undo();
  EXPECT_EQ(w.mTemplate->toPlainText(), QStringLiteral("my body"));
  w.pcPhoneServices->setCurrentWidget(w.tsServers);
  EXPECT_FALSE(w.btnResetTemplate->isVisible());
  w.hide();
}

// The invitation's body and its second memo take 1024 characters: typing beyond them stops,
// the text already there stays.
TEST_F(PhoneServicesWindows, InvitationMemosStopTypingAt1024) {
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  w.SetTemplateExpanded(true);
  for (QPlainTextEdit* memo : {w.mTemplate, w.mZidazerizoz}) {
    // 1023 characters, one short of the limit, with a different last character as a marker.
    memo->setPlainText(QString(1022, QLatin1Char('a')) + QLatin1Char('b'));
    memo->setFocus();
    QTextCursor c = memo->textCursor();
    // The caret is placed inside the text. Of "XYZ" only the X fits, and the b at the end shows
    // that the text behind the caret was not pushed out to make room.
    c.setPosition(10);
    memo->setTextCursor(c);
    QTest::keyClicks(memo, QStringLiteral("XYZ"));
    const QString text = memo->toPlainText();
    EXPECT_EQ(text.size(), 1024) << memo->objectName().toStdString();
    EXPECT_EQ(text.mid(10, 2), QStringLiteral("Xa"));
    EXPECT_TRUE(text.endsWith(QLatin1Char('b')));
  }
  w.hide();
}

// Makes two independent local edits, stores a different server as if from elsewhere and sends the
// window the notice. The conference edits are replaced by the stored values, and the page
// extension keeps its edit.
TEST_F(PhoneServicesWindows, OtherAdministratorsConferenceChangeWarnsAndKeepsOtherEdits) {
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  {
    // A system with a service: the central list is not read again (and announced) at each lookup.
    TVelmSystemServiceList services;
    auto* vm = new TVelmSystemService;
    vm->ServiceType = stVM;
    vm->PlanName = QStringLiteral("Voice.Mail");
    vm->Extension = QStringLiteral("150");
    vm->Enabled = true;
    services.Add(vm);
    services.Velm_SetSystemServiceList();
    CentralLists().SystemServices->Velm_GetSystemServiceList();
  }
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QCoreApplication::processEvents();
  typeInto(w.edPageExtension, QStringLiteral("19"));  // a local special dial plan edit
  w.edMainDID->setText(QStringLiteral("5550199"));
  storeConferenceServer(QStringLiteral("45"), QString(), {}, false);
  DialogRunner::PushAnswer(QMessageBox::Ok);
  // The message carries this object's address. sendEvent delivers synchronously, so a local
  // variable lives long enough.
  TExternalChangeDescr d;
  d.KDBChanges = 1u << 16;  // the conference server's kind
  qtvcl::BusMessage m{2326, 0, qintptr(&d)};  // VELM_EXT_CHANGE_NOTIFICATION
  qtvcl::BusMessageEvent e(m, false);
  QCoreApplication::sendEvent(&w, &e);
  ASSERT_EQ(DialogRunner::Asked().size(), 1) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(DialogRunner::Asked()[0].contains(QLatin1String("Conference Server settings has been updated by other Administrator.")));
  EXPECT_EQ(w.edMainExtension->text(), QStringLiteral("45"));
  // The local DID edit is gone, because the server that was stored meanwhile has none.
  EXPECT_EQ(w.edMainDID->text(), QString());
  EXPECT_EQ(w.edPageExtension->text(), QStringLiteral("19"));
  EXPECT_TRUE(w.Changed());  // the page edit stays
}

// The voice-mixer slots are typed into their own editors: an extension of "*" and digits up to 8
// characters, a DID of digits only up to 16; what the keys leave is what the slot keeps.
TEST_F(PhoneServicesWindows, VoiceMixerSlotsAreTypedIntoTheirExtensionAndDIDEditors) {
  storeConferenceServer(QStringLiteral("40"), QString(), {{QStringLiteral("41"), QString()}}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(620, 560);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsVoiceMixer);
  VelmGrid::TVedavoGrid* g = w.pvgConfServSlots;
  ASSERT_GE(g->DataRowCount(), 2);
  // "4a*5678901" loses its letter and is cut to 8 characters, "4*567890". The DID editor also
  // drops the letter and the hyphen and keeps the first 16 of 19 digits.
  const struct {
    int tag;
    const char* editor;
    const char* typed;
    const char* kept;
  } cases[] = {{phs_conf::scExtension, "ExtensionEditor", "4a*5678901", "4*567890"},
               {phs_conf::scDID, "DIDEditor", "55x5-0123456789012345", "5550123456789012"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editor);
    // Row 1 is an empty slot. Its row data stays the handle for the click and for reading the
    // value back.
    const VelmGrid::TRowData row = g->GetRowData(1);
    grid_input::Click(g, c.tag, row);
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    auto* edit = w.findChild<QLineEdit*>(QLatin1String(c.editor));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    edit->selectAll();
    QTest::keyClicks(edit, QLatin1String(c.typed));
    // Return ends the edit and stores the text; what is compared below comes from the slot and not
    // from the editor.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Mediator()->GetCellValue(g, c.tag, row, VelmGrid::TGetCellValuePurpose::gvForEdit).toString(),
              QLatin1String(c.kept));
  }
  EXPECT_TRUE(w.Changed());
  w.hide();
}

// The main extension takes dialable symbols only: what the keys leave goes into the conference
// entries' patterns.
TEST_F(PhoneServicesWindows, ConferenceExtensionTakesDialableSymbolsOnly) {
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  w.edMainExtension->setFocus();
  w.edMainExtension->selectAll();
  // Brackets, blank, hyphen and plus sign are refused. The hash and the asterisk are kept and go
  // into the pattern like digits.
  QTest::keyClicks(w.edMainExtension, QStringLiteral("1(2) 3-+4#*"));
  EXPECT_EQ(w.edMainExtension->text(), QStringLiteral("1234#*"));
  EXPECT_EQ(w.CurrentConfServ()->main_num->extension, QStringLiteral("1234#*"));
  const KDB_CallRouting::TDialPlanEntry* conf = conferenceEntry(w.SuperDialPlan(), QStringLiteral("Conference"));
  ASSERT_NE(conf, nullptr);
  EXPECT_EQ(conf->Pattern(), QStringLiteral("1234#*XXXX"));
  w.hide();
}

// The main number's conflict shows with its glyph: a home user's extension is an error that keeps
// Apply off, another system's user's only a warning, and Apply stores.
TEST_F(PhoneServicesWindows, ConferenceMainNumberConflictsShowTheirGlyph) {
  Sim_DataManager& dm = system.sim->datamanager();
  // Adds the user as another administrator would. The result is the index or id of the new row, or
  // negative on failure.
  ASSERT_GE(central_test::other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, central_test::user_row("7302", "home7302")), 0);
  {
    Sim_DataManager::Row r = central_test::user_row("7301", "alien7301");
    VelmUser v;
    VelmUser_Construct(&v);
    // The row's value is an encoded record. It is decoded, given another home system and encoded
    // again; the decoded strings are released only after that.
    sim_xdr_decode(&xdr_VelmUser, r.value, &v);
    v.HomeSystem = 2;  // another system's user
    r.value = sim_xdr_encode(&xdr_VelmUser, &v);
    VelmUser_Free(&v);
    ASSERT_GE(central_test::other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, r), 0);
  }
  // The conflict check works with the central list, which has to know the two users before the
  // window looks up a number.
  CentralLists().VelmUsers->Velm_GetUserList();
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  fillServers(w);
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  EXPECT_FALSE(w.pnlConfError->isVisible());

  // 7302 belongs to a user of this system, which makes it an error; 7301 below gives the same text
  // as a warning, so the glyph and the Apply button are what tell the two apart.
  w.edMainExtension->setText(QStringLiteral("7302"));
  EXPECT_TRUE(w.pnlConfError->isVisible());
  EXPECT_EQ(w.lblConfError->text(), QStringLiteral("One of the users already has the same Extension"));
  EXPECT_TRUE(showsGlyph(w.imgConfError, cgkError));
  EXPECT_FALSE(w.btnApply->isEnabled());

  w.edMainExtension->setText(QStringLiteral("7301"));
  EXPECT_TRUE(w.pnlConfError->isVisible());
  EXPECT_EQ(w.lblConfError->text(), QStringLiteral("One of the users already has the same Extension"));
  EXPECT_TRUE(showsGlyph(w.imgConfError, cgkWarning));
  EXPECT_FALSE(w.pcPhoneServices->tabIcon(w.pcPhoneServices->indexOf(w.tsConference)).isNull());
  EXPECT_TRUE(w.btnApply->isEnabled());
  DialogRunner::PushAnswer(QMessageBox::Ok);  // no default auto attendant
  ASSERT_TRUE(w.Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  ConfServerSettingsModule().RefreshAll();
  EXPECT_EQ(ConfServerSettingsModule().conf_servers()->servers->GetItem(0)->main_num->extension, QStringLiteral("7301"));

  // A number that nobody has: the panel and the tab's glyph go away.
  w.edMainExtension->setText(QStringLiteral("7399"));
  EXPECT_FALSE(w.pnlConfError->isVisible());
  EXPECT_TRUE(w.pcPhoneServices->tabIcon(w.pcPhoneServices->indexOf(w.tsConference)).isNull());
  w.hide();
}

// Opens the template editor's pop-up at `at`, goes into the submenu `sub` and picks `pick` there;
// returns the submenu's entries with their hints ("name: hint").
QStringList PopUpSubmenuAndPick(QWidget* target, const QPoint& at, const QString& sub, const QString& pick, bool* hintsShown) {
  QStringList offered;
  // The pop-up menu runs its own event loop within sendEvent, so nothing after that call runs
  // while it is open. The timer fires inside that loop and works the menu from there.
  QTimer pop;
  pop.setSingleShot(true);
  QObject::connect(&pop, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QMenu* submenu = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == sub) {
        submenu = a->menu();
        menu->setActiveAction(a);
      }
    ASSERT_NE(submenu, nullptr);
    // Opens the submenu of the active entry with the keyboard, which is why the entry was made
    // active in the loop above.
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_EQ(QApplication::activePopupWidget(), submenu);
    *hintsShown = submenu->toolTipsVisible();
    for (QAction* a : submenu->actions()) {
      offered << a->text() + QStringLiteral(": ") + a->toolTip();
      // Merely marks the entry. Choosing it at once would close the menu before the remaining
      // entries are listed.
      if (a->text() == pick) submenu->setActiveAction(a);
    }
    // Triggers the marked entry and closes both menus, which lets the sendEvent below return.
    QTest::keyClick(submenu, Qt::Key_Return);
  });
  pop.start(0);
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  // Returns after the menu has closed, so the list is complete when it is handed back.
  QCoreApplication::sendEvent(target, &right);
  return offered;
}

// The template is expanded with its button; the editors' pop-up inserts a variable in place of
// the selection, or at the clicked place, and undoes it.
TEST_F(PhoneServicesWindows, TemplatePopUpInsertsVariablesAtTheClickAndUndoes) {
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(620, 560);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  ASSERT_FALSE(w.pnlConferenceTabClient->isVisible());
  QTest::mouseClick(w.sbExpandCollapse, Qt::LeftButton);
  ASSERT_TRUE(w.pnlConferenceTabClient->isVisible());
  EXPECT_TRUE(w.btnResetTemplate->isVisible());
  // The body takes about two thirds of the memos' height.
  const double share = double(w.mTemplate->height()) / (w.mTemplate->height() + w.mZidazerizoz->height());
  EXPECT_GT(share, 0.6);
  EXPECT_LT(share, 0.73);

  w.mSubject->setText(QStringLiteral("Weekly"));
  w.mSubject->selectAll();
  // With all text selected, a click in the middle must keep the selection, and the variable then
  // replaces it.
  const QPoint inside(w.mSubject->width() / 2, w.mSubject->height() / 2);
  bool hints = false;
  const QStringList variables = PopUpSubmenuAndPick(w.mSubject, inside, QStringLiteral("Insert Variable"), QStringLiteral("%ID%"), &hints);
  EXPECT_TRUE(hints);
  EXPECT_EQ(variables, (QStringList{"%Date%: Scheduled date", "%DID%: Number for external cllers", "%Duration%: Conference duration",
                                    "%Extension%: Extension for internal callers", "%ID%: Conference access ID",
                                    "%Subject%: Conference subject", "%Time%: Scheduled time", "%Timezone%: Scheduled timezone"}));
  EXPECT_EQ(w.mSubject->text(), QStringLiteral("%ID%"));  // the selection replaced
  EXPECT_EQ(w.CurrentConfServ()->InviteSubject, QStringLiteral("%ID%"));
  PopUpAndPick(w.mSubject, inside, QStringLiteral("Undo"));
  EXPECT_EQ(w.mSubject->text(), QStringLiteral("Weekly"));
  EXPECT_FALSE(w.mSubject->hasSelectedText());

  // Without a selection the click places the caret: at the left edge, before the text.
  w.mSubject->setCursorPosition(6);
  PopUpSubmenuAndPick(w.mSubject, QPoint(1, w.mSubject->height() / 2), QStringLiteral("Insert Variable"), QStringLiteral("%Date%"),
                      &hints);
  EXPECT_EQ(w.mSubject->text(), QStringLiteral("%Date%Weekly"));
  EXPECT_TRUE(w.Changed());

  QTest::mouseClick(w.sbExpandCollapse, Qt::LeftButton);
  EXPECT_FALSE(w.pnlConferenceTabClient->isVisible());
  EXPECT_FALSE(w.btnResetTemplate->isVisible());
  w.hide();
}

// A special dial plan without room for the conference entries: the error is shown, the plan
// stays as it was, and the edited number counts as a change.
TEST_F(PhoneServicesWindows, ConferenceExtensionOnAFullSpecialDialPlanIsReported) {
  {
    auto& routing = KDB_CallRouting::CallRoutingModule();
    std::unique_ptr<KDB_CallRouting::TDialPlan> plan(routing.Clone_special_dial_plan());
    // Existing conference entries are removed before filling up; otherwise the window could reuse
    // their places and the plan would not be full for it.
    plan->RemovePlansByRoute(KDB_CallRouting::TRouteType::rtConference);
    for (int n = 0; plan->Plans()->Count() < plan->Plans()->MaxSize(); ++n) {
      KDB_CallRouting::TDialPlanEntry* e = plan->InsertEntry(plan->Plans()->Count());
      ASSERT_NE(e, nullptr);
      e->name = QStringLiteral("Filler %1").arg(n);
      // The number is padded to four digits, so filler 7 gets the pattern 990007 and no two
      // fillers share one.
      e->SetPattern(QStringLiteral("99%1").arg(n, 4, 10, QLatin1Char('0')));
    }
    TransactionDescription t = StartTransaction();
    routing.QueueForUpdate(t, {plan.get()});
    CommitTransaction();
    routing.RefreshAll();
  }
  // Stored without an extension, so the window starts with no conference entries to change.
  storeConferenceServer(QString(), QString(), {}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  const int entries = w.SuperDialPlan().Plans()->Count();
  ASSERT_EQ(entries, w.SuperDialPlan().Plans()->MaxSize());
  DialogRunner::ClearScript();
  w.edMainExtension->setFocus();
  // A single key press, so exactly one error is expected; each further character would try again.
  QTest::keyClick(w.edMainExtension, Qt::Key_5);
  ASSERT_EQ(DialogRunner::Asked().size(), 1) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(DialogRunner::Asked()[0].endsWith(QLatin1String("The special dial plan is full")));
  EXPECT_EQ(w.SuperDialPlan().Plans()->Count(), entries);
  EXPECT_EQ(conferenceEntry(w.SuperDialPlan(), QStringLiteral("Conference")), nullptr);
  // The number is kept in the server although the plan could not take its entries.
  EXPECT_EQ(w.CurrentConfServ()->main_num->extension, QStringLiteral("5"));
  EXPECT_TRUE(w.Changed());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  w.hide();
}

TEST_F(PhoneServicesWindows, ConferencePictures) {
  // Both slots have the same extension, so the voice mixer picture includes the conflict display.
  storeConferenceServer(QStringLiteral("750"), QString(), {{QStringLiteral("751"), QString()}, {QStringLiteral("751"), QString()}}, false);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(620, 560);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  w.SetTemplateExpanded(true);
  comparePicture(&w, "phone-services-conference");
  w.pcPhoneServices->setCurrentWidget(w.tsVoiceMixer);
  w.pvgConfServSlots->SetSelectionAndCurrentCell(phs_conf::scExtension, 1);
  comparePicture(&w, "phone-services-voice-mixer");
  w.hide();
}

}  // namespace

namespace {

// Stores these enabled services as the system's list and reloads the central copy.
void storeServices(std::initializer_list<std::tuple<const char*, int, const char*>> wanted) {
  TVelmSystemServiceList services;
  for (const auto& [name, type, ext] : wanted) {
    auto* s = new TVelmSystemService;
    // The enumerators arrive as int in the tuple, so they are cast back to the type of the field.
    s->ServiceType = decltype(s->ServiceType)(type);
    s->PlanName = QLatin1String(name);
    s->Extension = QLatin1String(ext);
    s->Enabled = true;
    services.Add(s);
  }
  // Sends this list as a whole. The central copy is read again right after, so a window opened
  // next starts from what the system has.
  services.Velm_SetSystemServiceList();
  CentralLists().SystemServices->Velm_GetSystemServiceList();
}

// Lets the window delete one service and add another while a second list, standing for another
// administrator, changes and adds different ones. Apply has to merge its own changes into the
// current list, not write back the one it loaded.
TEST_F(PhoneServicesWindows, ApplySendsItsServiceChangesAndKeepsWhatOthersStoredMeanwhile) {
  storeServices({{"Reception", stOperator, "100"}, {"AA.Old", stAA, "121"}});
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QCoreApplication::processEvents();
  fillServers(w);
  // The window deletes the stored auto attendant and adds one.
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  ASSERT_EQ(w.AutoAttendantRows().size(), 1u);
  w.pvgAutoAttendants->SetSelectionAndCurrentCell(1, 0);
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.DeleteClick();
  // The grid is empty after the deletion, so the new attendant is row 0.
  w.NewClick();
  setCell(w, 0, kAAName, QStringLiteral("AA.New"));
  setCell(w, 0, kAAExt, QStringLiteral("122"));
  // Meanwhile another administrator changes the operator's extension and adds a hunt group.
  {
    TVelmSystemServiceList other;
    other.Velm_GetSystemServiceList();
    // The lookup returns a position, which is negative for a missing name.
    other.SystemServices(other.GetServiceByPlanName(QStringLiteral("Reception")))->Extension = QStringLiteral("101");
    auto* hunt = new TVelmSystemService;
    hunt->ServiceType = stHuntGroup;
    hunt->PlanName = QStringLiteral("Support");
    hunt->Extension = QStringLiteral("610");
    hunt->Enabled = true;
    other.Add(hunt);
    other.Velm_SetSystemServiceList();
  }
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  DialogRunner::PushAnswer(QMessageBox::Ok);
  ASSERT_TRUE(w.Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();

  TVelmSystemServiceList stored;
  stored.Velm_GetSystemServiceList();
  // The window's deletion and addition were both carried out.
  EXPECT_LT(stored.GetServiceByPlanName(QStringLiteral("AA.Old")), 0);
  ASSERT_GE(stored.GetServiceByPlanName(QStringLiteral("AA.New")), 0);
  EXPECT_EQ(stored.SystemServices(stored.GetServiceByPlanName(QStringLiteral("AA.New")))->Extension, QStringLiteral("122"));
  ASSERT_GE(stored.GetServiceByPlanName(QStringLiteral("Reception")), 0);
  // 101 is the other administrator's value. Finding 100 here would mean that the window had
  // written back its old copy.
  EXPECT_EQ(stored.SystemServices(stored.GetServiceByPlanName(QStringLiteral("Reception")))->Extension, QStringLiteral("101"));
  EXPECT_GE(stored.GetServiceByPlanName(QStringLiteral("Support")), 0);
  EXPECT_EQ(serviceExtension(stored, stVM), QStringLiteral("150"));
}

// A service this window changed that another administrator deleted meanwhile is not put back.
TEST_F(PhoneServicesWindows, ApplyLeavesAServiceDeletedMeanwhileDeleted) {
  storeServices({{"AA.One", stAA, "121"}, {"Reception", stOperator, "100"}});
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QCoreApplication::processEvents();
  fillServers(w);
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  ASSERT_EQ(w.AutoAttendantRows().size(), 1u);
  // Makes the attendant a changed service, which is what could tempt Apply to send it again.
  setCell(w, 0, kAAExt, QStringLiteral("131"));
  // Meanwhile another administrator deletes that auto attendant.
  {
    TVelmSystemServiceList other;
    other.Velm_GetSystemServiceList();
    other.Delete(other.GetServiceByPlanName(QStringLiteral("AA.One")));
    other.Velm_SetSystemServiceList();
  }
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Ok);
  DialogRunner::PushAnswer(QMessageBox::Ok);
  ASSERT_TRUE(w.Apply()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();

  TVelmSystemServiceList stored;
  stored.Velm_GetSystemServiceList();
  EXPECT_LT(stored.GetServiceByPlanName(QStringLiteral("AA.One")), 0);
  ASSERT_GE(stored.GetServiceByPlanName(QStringLiteral("Reception")), 0);
  // The other stored service is untouched by the merge.
  EXPECT_EQ(stored.SystemServices(stored.GetServiceByPlanName(QStringLiteral("Reception")))->Extension, QStringLiteral("100"));
}

// Another administrator's service change while this window has edits: the warning, then the
// services and the settings are read again (their edits lost) while the conference edits stay.
TEST_F(PhoneServicesWindows, AServiceChangeElsewhereReloadsTheServicesAndKeepsTheConferenceEdits) {
  storeConferenceServer(QStringLiteral("40"), QString(), {}, false);
  storeServices({{"Voice.Mail", stVM, "150"}});
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QCoreApplication::processEvents();
  w.pcPhoneServices->setCurrentWidget(w.tsConference);
  // Two edits in one window that are treated differently: this one survives the reload, the
  // voice-mail number typed below does not.
  typeInto(w.edMainExtension, QStringLiteral("12"));
  w.pcPhoneServices->setCurrentWidget(w.tsServers);
  typeInto(w.edVMExtension, QStringLiteral("151"));
  ASSERT_TRUE(w.Changed());
  ASSERT_TRUE(w.AutoAttendantRows().empty());
  {
    TVelmSystemServiceList other;
    other.Velm_GetSystemServiceList();
    auto* aa = new TVelmSystemService;
    aa->ServiceType = stAA;
    aa->PlanName = QStringLiteral("AA.Other");
    aa->Extension = QStringLiteral("125");
    aa->Enabled = true;
    other.Add(aa);
    other.Velm_SetSystemServiceList();
  }
  DialogRunner::ClearScript();
  CentralLists().SystemServices->Velm_GetSystemServiceList();  // tells every window
  // The other administrator's attendant showing up as a row is the sign that the window has
  // reloaded.
  ASSERT_TRUE(WaitUntil([&] { return w.AutoAttendantRows().size() == 1; }));
  EXPECT_EQ(DialogRunner::Asked(),
            QStringList{QStringLiteral("Warning: Changes in System Services detected. All unsaved changes in Phone Services "
                                       "window will be lost!")});
  EXPECT_EQ(w.edVMExtension->text(), QStringLiteral("150"));
  EXPECT_EQ(w.edMainExtension->text(), QStringLiteral("12"));
  // The window counts as changed because of the conference edit alone, so the button still reads
  // "&Cancel".
  EXPECT_TRUE(w.IsConfServerSettingsChanged());
  EXPECT_TRUE(w.Changed());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
}

// Without a call limit from the system the escalation spin shows the stored limit, and an Apply
// of other edits stores it unchanged; with a limit the spin keeps to it.
TEST_F(PhoneServicesWindows, AnUnknownCallLimitKeepsTheStoredOne) {
  // Hardware limits are stored by system type, so the type the simulator runs as is needed to set
  // the right one.
  const std::int32_t type = system.sim->model().system_type.load();
  // A negative limit means that none is known, as the check on the next line confirms.
  system.sim->system_store().set_hardware_limit(type, "VmEscMaxSimultCalls", -1);
  ASSERT_LT(TLimitChecker::GetInstance().GetVmEscMaxCallLimit(), 0);
  {
    std::unique_ptr<KDB_Settings::TVMEscalationSettings> e(KDB_Settings::SettingsModule().Clone_vmescalation());
    // Stored through the module before the window opens, so the spin box has a value to show that
    // the test can recognise.
    e->max_simult_calls = 4;
    TransactionDescription t = StartTransaction();
    KDB_Settings::SettingsModule().QueueForUpdate(t, {e.get()});
    CommitTransaction();
    KDB_Settings::SettingsModule().RefreshAll();
  }
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.edVMCallLimit->value(), 4);
  fillServers(w);
  typeInto(w.edParkExtension, QStringLiteral("16"));
  DialogRunner::PushAnswer(QMessageBox::Ok);  // no default auto attendant
  w.btnApply->click();
  EXPECT_FALSE(w.Changed()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  KDB_Settings::SettingsModule().RefreshAll();
  // If the unknown limit of -1 had been used to bound the spin box, the Apply would have stored
  // something other than 4.
  EXPECT_EQ(KDB_Settings::SettingsModule().vmescalation()->max_simult_calls, 4);
  system.sim->system_store().set_hardware_limit(type, "VmEscMaxSimultCalls", 8);
  // Reads the limit again: the maximum becomes 8, and the stored 4 lies within it and stays.
  w.LoadConfig();
  EXPECT_EQ(w.edVMCallLimit->maximum(), 8);
  EXPECT_EQ(w.edVMCallLimit->value(), 4);
}

// Del on an auto attendant that a schedule of the Auto Attendant Manager uses: after the question
// the refusal, and the attendant stays.
TEST_F(PhoneServicesWindows, AScheduledAutoAttendantIsNotDeleted) {
  storeServices({{"Voice.Mail", stVM, "150"}, {"AA.Sched", stAA, "121"}});
  const TVelmSystemService* aa = CentralLists().SystemServices->GetFirstServiceByType(stAA);
  ASSERT_NE(aa, nullptr);
  // Kept in std::string variables, as the record takes non-const character pointers. They have to
  // outlive the AddScript call.
  std::string name = "Office", rules = "(Version 2 )(Name \"Office\" )(DaysOfWeek 62 )(TimeFrame 8:0 17:30 )";
  ScriptInfo info;
  // Clears the members that are not set below, so that no pointer is left undefined.
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  // Ties the schedule to the attendant; this is the link that the refusal depends on.
  info.ServiceId = Rec(aa->PlanID);
  info.Script_Desc_ID = RecDB_ID{0, -1};
  info.ScriptNo = 1;
  info.Name = name.data();
  info.GUISettings = rules.data();
  ASSERT_GT(AddScript(info).dbID, 0);
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsAutoAttendants);
  ASSERT_EQ(w.AutoAttendantRows().size(), 1u);
  VelmGrid::TVedavoGrid* g = w.pvgAutoAttendants;
  grid_input::Click(g, kAAName, w.AutoAttendantRows()[0]);
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Yes);
  grid_input::Key(g, Qt::Key_Delete);
  // Both texts in this order: the question comes first, and the schedule is looked at after the
  // Yes.
  EXPECT_EQ(DialogRunner::Asked(),
            (QStringList{QStringLiteral("Confirm: Are you sure you want to delete the auto attendant \"AA.Sched\"?"),
                         QStringLiteral("Error: Can not delete this auto attendant because it is scheduled in Auto Attendant Manager")}));
  EXPECT_EQ(w.AutoAttendantRows().size(), 1u);
  // A refused deletion leaves no change to apply.
  EXPECT_FALSE(w.Changed());
  w.hide();
}

// Del on a paging group that a paging profile has as a member: the refusal names the profile and
// nothing is asked or deleted.
TEST_F(PhoneServicesWindows, APagingGroupOfAPagingProfileIsNotDeleted) {
  TVelmPagingGroupList& groups = *CentralLists().PagingGroups;
  groups.Velm_GetPagingGroupList();
  {
    TVelmPagingGroupList work;
    // The group is added to a clone, and the central list takes it over through the merge within a
    // transaction.
    groups.Clone(work);
    bool inserted = false;
    auto* hall = new TVelmPagingGroup(&work);
    hall->GroupID = work.GetUniqFakeId();
    hall->GroupNum = quint8(work.GetUniqGroupNum(inserted));
    hall->SetGroupName(QStringLiteral("Hall"));
    hall->SetInternalObjectState(iosNew);
    work.Add(hall);
    StartTransaction();
    groups.MergeWithClone(work);
    CommitTransaction();
    // Read again so that the list has the id the system gave the group in place of the temporary
    // one.
    groups.Velm_GetPagingGroupList();
  }
  // -1 stands for "not found" and is caught by the assertion after the loop, before the id goes
  // into a profile.
  DB_ID hall{0, -1};
  for (int i = 0; i < groups.Count(); ++i)
    if (groups.VelmPagingGroups(i)->GroupName() == QLatin1String("Hall")) hall = groups.VelmPagingGroups(i)->GroupID;
  ASSERT_GE(hall.dbID, 0);
  TVelmPagingProfileList& profiles = *CentralLists().VelmPagingProfiles;
  profiles.Velm_GetPagingProfileList();
  {
    TVelmPagingProfileList work;
    profiles.CloneTo(work);
    auto* floor = new TVelmPagingProfile;
    floor->SetProfileId(work.GetUniqFakeId());
    floor->SetProfileName(QStringLiteral("Floor"));
    // Makes the group a member of the profile by its stored id.
    floor->PGGroupLinks.Add({hall, true, true});
    floor->SetInternalObjectState(iosNew);
    work.Add(floor);
    StartTransaction();
    ASSERT_TRUE(profiles.MergeWithClone(work, nullptr));
    CommitTransaction();
    profiles.Velm_GetPagingProfileList();
  }
  QCoreApplication::processEvents();
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  const auto& rows = w.PagingGroupRows();
  // The row is found by name because its position among the groups is not fixed.
  const auto at = std::find_if(rows.begin(), rows.end(), [](const TVelmPagingGroup* g) { return g->GroupName() == QLatin1String("Hall"); });
  ASSERT_NE(at, rows.end());
  const std::size_t count = rows.size();
  grid_input::Click(w.pvgPagingGroups, kPGName, *at);
  if (w.pvgPagingGroups->EditorMode()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // a click on the current cell edits it
  grid_input::Focus(w.pvgPagingGroups);
  ASSERT_EQ(w.pvgPagingGroups->CurrentRowData(), *at);
  ASSERT_TRUE(w.aDelete->isEnabled());
  DialogRunner::ClearScript();
  grid_input::Key(w.pvgPagingGroups, Qt::Key_Delete);
  // A single text and no question: unlike the scheduled attendant, the group is refused before the
  // user is asked.
  EXPECT_EQ(DialogRunner::Asked(),
            QStringList{QStringLiteral("Error: Can not delete this paging group because it used by paging profile \"Floor\"")});
  EXPECT_EQ(w.PagingGroupRows().size(), count);
  EXPECT_FALSE(w.Changed());
  w.hide();
}

// With 99 paging groups Ctrl+N on the paging grid gives the limit's warning and adds nothing.
TEST_F(PhoneServicesWindows, TheHundredthPagingGroupIsRefused) {
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.pcPhoneServices->setCurrentWidget(w.tsPagingGroups);
  while (w.PagingGroupRows().size() < 99) w.aNew->trigger();
  // The loop adds rows through the action until 99 are there. They are unsaved, so the limit is
  // checked against the window's rows.
  ASSERT_EQ(w.PagingGroupRows().size(), 99u);
  DialogRunner::ClearScript();
  grid_input::Focus(w.pvgPagingGroups);
  // Goes through the keyboard this time, so the limit is seen to hold for the shortcut as well.
  grid_input::Key(w.pvgPagingGroups, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(DialogRunner::Asked(), QStringList{QStringLiteral("Warning: You cannot have more than 99 Paging Groups")});
  EXPECT_EQ(w.PagingGroupRows().size(), 99u);
  w.hide();
}

}  // namespace

namespace {

// Another administrator's dial plan change that turns voice DIDs on shows the voice-mail DID.
TEST_F(PhoneServicesWindows, DialPlanChangeShowsOrHidesTheVoiceDIDs) {
  auto& routing = KDB_CallRouting::CallRoutingModule();
  // The test turns the setting to its opposite, whichever it is, so it covers showing or hiding
  // depending on what the system has stored.
  const bool before = routing.outside()->use_DID_for_voice;
  TfrmPhoneServices w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.VoiceDIDsShown(), before);
  {
    std::unique_ptr<KDB_CallRouting::TOutsideDialPlan> outside(routing.Clone_outside());
    outside->use_DID_for_voice = !before;
    TransactionDescription t = StartTransaction();
    routing.QueueForUpdate(t, {outside.get()});
    CommitTransaction();
  }
  // The module is brought up to date before the notice is sent, because the window then takes the
  // setting from it.
  routing.RefreshAll();
  TExternalChangeDescr d;
  d.KDBChanges = 1u << 7;  // the dial plan's kind
  qtvcl::BusMessage m{2326, 0, qintptr(&d)};  // VELM_EXT_CHANGE_NOTIFICATION
  qtvcl::BusMessageEvent e(m, false);
  QCoreApplication::sendEvent(&w, &e);
  EXPECT_EQ(w.VoiceDIDsShown(), !before);
  // Following another administrator's setting is not an edit of this window, so nothing is left to
  // apply.
  EXPECT_FALSE(w.Changed());
}

}  // namespace
