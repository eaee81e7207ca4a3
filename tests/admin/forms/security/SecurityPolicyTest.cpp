// The security policy against a velmsim system: the database wrappers (tables, structures,
// deleted records), the policy files read and written under the system's file lock (holders,
// refusals naming the holder, versions, the descriptor raised by every save, waits that do not
// block), and failures that must leave the system as it was.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QDateTime>
#include <QFont>
#include <QHostAddress>
#include <QTimer>
#include <QPointer>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ConnectionLost.h"
#include "core/VelmConnection.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMDialogs.h"
#include "grid/VedavoGrid.h"
#include "GridInput.h"
#include "PopUpMenu.h"
#include "forms/security/SPMBoundDialog.h"
#include "forms/security/SPMProtocolDialogs.h"
#include "forms/security/SPMStatistics.h"
#include "forms/security/SPMIntrusions.h"
#include "grid/DisplayControls.h"
#include "grid/IPAddressEditors.h"
#include "grid/VelmSpin.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMIPTables.h"
#include "forms/security/SPMMessages.h"
#include "forms/security/SPMNodes.h"
#include "forms/security/SPMPictures.h"
#include "forms/security/SPMProtocols.h"
#include "forms/security/SecurityForms.h"
#include "forms/security/SecurityPolicyManager.h"
#include "core/WindowRegistry.h"
#include "core/InternMessages.h"
#include "forms/network/FWCommon.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Config_Seed.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Swr.h"
#include "sim/Velmsim.h"
#include "uilib/router/SWR_Exports.h"
#include "utc/UTCWrapper.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "ScreenPicture.h"
#include "SPMLargePolicy.h"

namespace {

using namespace SPM;
using KDB_SPMDb::THostGroupRecord;
using KDB_SPMDb::TStatisticsRecord;
using KDB_SPMDb::TNodeRecord;
using KDB_SPMDb::TRootSPMNodeKind;
using KDB_SPMDb::TSPMAccess;
using KDB_SPMDb::TSPMNodeId;

// The simulator's admin, the extra administrators added by some tests and the helper that changes
// the login share this one password, so a second login differs from the first in the user name
// alone.
constexpr const char* kPassword = "Policy-Test-Pw1";
// The simulator's lock calls take a file by number. The refusal messages call number 3 "SPM Tree";
// later tests also look at the holders of file 1 after a services save and recreate file 2 for the
// iptables view.
constexpr std::uint32_t kTreeFile = 3;

::testing::Environment* const spm_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  // Style, font family, pixel size and hinting are fixed before the tests run, because many of
  // them compare a grabbed window with a stored picture or check pixel positions. Another font or
  // hinting would shift the text and fail those comparisons.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

// The message boxes answered since the last call.
QString NewMessages() {
  // Being static, the counter runs on from test to test along with the list of suppressed
  // messages, which is why SetUp calls this function once and drops the result. Two boxes since
  // the last call come back as one string with a line feed between them, as in the test that
  // closes a window whose login may not save.
  static int seen = 0;
  const QStringList all = SuppressedMessages();
  const QString s = all.mid(seen).join(QLatin1Char('\n'));
  // Moving the mark to the end makes reading destructive: a second call straight after the first
  // returns an empty string. A test that has to poll for a message therefore looks at
  // SuppressedMessages() itself and calls this function afterwards.
  seen = int(all.size());
  return s;
}

// Answers the next modal dialog (one that is not `outer`) with fn, which must close it.
void AnswerModal(std::function<void(QDialog*)> fn, QWidget* outer = nullptr, int tries = 1000) {
  // The call that opens a modal dialog does not return until the dialog closes, but it runs an
  // event loop. The answer is therefore queued on a timer before the dialog is opened. With 1000
  // tries 5 ms apart it looks for about five seconds; if no dialog turns up, fn is not called, so
  // callers that must know set a variable inside it.
  QTimer::singleShot(5, [fn = std::move(fn), outer, tries]() mutable {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // While nothing modal is open, or while the topmost modal widget is still `outer`, the dialog
    // to answer has not appeared yet. Passing the outer dialog is what keeps a nested answer from
    // being given to the dialog underneath.
    if ((!d || d == outer) && tries > 0) {
      // The callback is moved from one timer to the next, which is why the lambda is mutable. It
      // exists once and runs at most once.
      AnswerModal(std::move(fn), outer, tries - 1);
      return;
    }
    if (d && d != outer) fn(d);
  });
}

// While it lives, every node dialog that opens modally is answered OK (Cancel when OK is refused).
struct AutoAccept {
  // The opening of a node dialog blocks the test's own code, so a repeating timer served by the
  // dialog's event loop closes it. Declare the object before triggering an add command, and end
  // its life before a test wants to answer a dialog itself.
  AutoAccept() {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [] {
      // The cast lets through node dialogs alone. Another modal widget, for instance a select
      // dialog, stays open and is left to the test.
      if (auto* d = qobject_cast<TSPMDialog*>(QApplication::activeModalWidget())) {
        d->accept();
        // accept() may refuse the entries and leave the dialog open. Rejecting it then ends the
        // dialog's event loop; without this line the timer would press OK again and again and the
        // test would hang.
        if (d->isVisible()) d->reject();
      }
    });
    timer.start();
  }
  // The timer is a member, so leaving the scope destroys it and stops the answers. The slot
  // captures nothing and needs no further disconnecting.
  QTimer timer;
};

// The trees show plain names: Preview, which a new window takes from the last one, switched off.
void PlainNames(TfrmSecurityPolicyManager* w) {
  // The action is triggered only when it is checked, since triggering toggles it: on a window that
  // already shows plain names a blind trigger would switch Preview on.
  if (auto* preview = w->findChild<QAction*>(QStringLiteral("aPreview")); preview && preview->isChecked()) preview->trigger();
}

// Gives a test its own simulated system, an administrator logged in to it and the policy database
// read from it. The database module, the waiter and the message list are reached through global
// functions, so SetUp and TearDown also put those shared pieces into a known state.
class SecurityPolicy : public ::testing::Test {
 protected:
  // The order matters: the simulator has to answer before the login, and the tables can be read
  // only over a logged-in connection. ASSERT_TRUE leaves SetUp when the login fails, and the test
  // body is then not run.
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(250u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("admin"), QLatin1String(kPassword)));
    RegisterSPMDbModule();
    // Reads the tables from the system just logged in to. Tests that disconnect and log in again
    // repeat this call, because the module is shared by the whole program and would otherwise
    // still hold what the previous login read.
    SPMDbModule().RefreshAll();
    waits.clear();
    // Replaces the real waiting by a note of the requested milliseconds. Retries that would take
    // many seconds then run at once, and a test can compare the exact schedule.
    SetSPMWaiter([this](int ms) { waits.push_back(ms); });
    // Discards messages left over from an earlier test, so the first check in this one sees its
    // own messages only.
    NewMessages();
  }
  void TearDown() override {
    // The waiter installed in SetUp captures this fixture, so it is taken out first. Left in place
    // it would write into a destroyed `waits` vector.
    SetSPMWaiter({});
    // The client leaves before the simulator is destroyed, so it is not left holding a connection
    // to a system that has gone.
    disconnect_from_velm();
    system.reset();
  }
  Sim_Swr& swr() { return system->sim->swr(); }
  // Returns a reference to the one wrapper kept for the policy tree file, so the version and user
  // id that one call leaves in it are seen by the next call in the same test.
  TSPMFile& tree() { return SPMDb().Files(TSPMFileId::spmfiSPMTree); }
  // The host group's name as the system has it now.
  QString SystemHostGroupName(std::int32_t id) {
    // Reading the table again is the point of this helper: the client's own copy could show a name
    // that was edited locally and never accepted. An id without a record gives a null string.
    SPMDbModule().RefreshVariable(SPMTableVar(TSPMTableId::spmtiHostGroup));
    auto* r = static_cast<THostGroupRecord*>(SPMDb().Tables(TSPMTableId::spmtiHostGroup).FindByRecId(id));
    return r ? r->Name : QString();
  }

  std::unique_ptr<Sim_Fixture> system;
  // Milliseconds asked of the waiter since the last clear(), in order. An empty vector proves that
  // an operation did not retry.
  std::vector<int> waits;
};

// ---- wrappers -----------------------------------------------------------------------------------

TEST_F(SecurityPolicy, WrappersAreMadeOncePerId) {
  // Taking addresses compares identity, not content. Callers keep references to these wrappers and
  // share the state in them, such as editors and saved counts, so two wrappers for one id would
  // drift apart.
  EXPECT_EQ(&SPMDb().Tables(TSPMTableId::spmtiNode), &SPMDb().Tables(TSPMTableId::spmtiNode));
  EXPECT_EQ(&SPMDb()[TSPMTableId::spmtiHost], &SPMDb().Tables(TSPMTableId::spmtiHost));
  EXPECT_EQ(&SPMDb().Structures(TSPMStructureId::spmsiSPMConfig), &SPMDb().Structures(TSPMStructureId::spmsiSPMConfig));
  EXPECT_EQ(&tree(), &SPMDb().Files(TSPMFileId::spmfiSPMTree));
  EXPECT_NE(&SPMDb().Tables(TSPMTableId::spmtiNode), &SPMDb().Tables(TSPMTableId::spmtiNodeInfo));

  // The tables and their captions, and the seeded tree read from the system.
  struct Row {
    TSPMTableId id;
    const char* caption;
  } rows[] = {{TSPMTableId::spmtiStatistics, "Statistics"}, {TSPMTableId::spmtiFwService, "FwService"},
              {TSPMTableId::spmtiIface, "Interface"},       {TSPMTableId::spmtiXBound, "XBound"},
              {TSPMTableId::spmtiIntrusion, "Intrusion"}};
  // The five rows check a caption and the presence of a database table behind each id; the null id
  // below is the one expected to have none.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    EXPECT_STREQ(SPMTableRecs(r.id).Caption, r.caption);
    EXPECT_NE(SPMDb().Tables(r.id).KDBTable(), nullptr);
  }
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNil).KDBTable(), nullptr);
  // The seeded policy has 16 node records. Later tests use the same number to show that a refused
  // save added nothing, or that a saved count belongs to this table.
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).KDBTable()->RecordCount(), 16);
  EXPECT_NE(SPMDb().Tables(TSPMTableId::spmtiNode).FindByRecId(1), nullptr);
  EXPECT_STREQ(SPMStructureRecs(TSPMStructureId::spmsiSPMTreeFileInfo).Caption, "SPMTree File Info");
}

// Follows the life of a table's editor and of a list of deleted records without going through a
// file's Save, so the counting can be seen by itself and nothing is submitted.
TEST_F(SecurityPolicy, EditorsAreCountedAndDeletionsListedOnce) {
  TSPMTable& hosts = SPMDb().Tables(TSPMTableId::spmtiHostGroup);
  // A window's editor survives the file's closing of editors; its release frees it.
  TKDBTableEditor* held = hosts.QueryEditor();
  // OpenEditor hands back the editor that QueryEditor already made. CloseEditor then leaves it in
  // place, because the query still holds it, and ReleaseEditor gives up that hold.
  EXPECT_EQ(hosts.OpenEditor(), held);
  hosts.CloseEditor();
  EXPECT_EQ(hosts.Editor(), held);
  hosts.ReleaseEditor();
  EXPECT_EQ(hosts.Editor(), nullptr);

  // A table without an editor remembers -1 and verifies without reading.
  hosts.SaveRecordCount();
  // -1 stands for "no count kept". VerifyRecordCount takes it as verified, so a save does not wait
  // for tables that nobody opened.
  EXPECT_EQ(hosts.SavedRecordCount(), -1);
  EXPECT_TRUE(hosts.VerifyRecordCount());

  // Deleting an id the table does not hold changes nothing.
  hosts.DeleteRecord(777);
  EXPECT_FALSE(hosts.Modified());

  // Of the five entries two remain. The repeated host group 1 is dropped, as are the null table
  // and record id 0. Host 4242 stays in the list although no such record exists, because the list
  // does not look the id up when it is added.
  TDeletedRecords d;
  d.AddToDeletedRecords(TSPMTableId::spmtiHostGroup, 1);
  d.AddToDeletedRecords(TSPMTableId::spmtiHostGroup, 1);
  d.AddToDeletedRecords(TSPMTableId::spmtiNil, 5);
  d.AddToDeletedRecords(TSPMTableId::spmtiHost, 0);
  d.AddToDeletedRecords(TSPMTableId::spmtiHost, 4242);  // no such record
  ASSERT_EQ(d.Items().size(), 2u);
  // Writing the list opens the editor of the table concerned, marks the record as deleted there
  // and empties the list. The one pending change checked below is the deletion of host group 1; it
  // has not been sent anywhere yet.
  d.SaveDeletedRecords();
  EXPECT_TRUE(d.Items().empty());
  ASSERT_NE(hosts.Editor(), nullptr);
  EXPECT_TRUE(hosts.Modified());
  ASSERT_EQ(hosts.Editor()->PendingChanges().size(), 1u);
  EXPECT_EQ(hosts.Editor()->PendingChanges()[0]->Status(), xDeleteRecord);
  // This lookup goes by the table's current editor, so the pending deletion already hides record
  // 1.
  EXPECT_EQ(hosts.FindByRecId_(1), nullptr);
  hosts.CloseEditor();

  // New primary ids are unique across tables (the system counts them).
  const std::int32_t a = SPMDb().Tables(TSPMTableId::spmtiHost).NewPrimaryRecId();
  // The two ids are drawn from different tables and still follow each other, which shows one
  // counter behind both. Code may therefore not assume that ids within one table are consecutive.
  const std::int32_t b = SPMDb().Tables(TSPMTableId::spmtiNode).NewPrimaryRecId();
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 1);
}

// ---- the file lock ------------------------------------------------------------------------------

TEST_F(SecurityPolicy, LoadHoldsTheFileForReadingAndTakesItsVersion) {
  std::vector<std::string> during;
  // -1 cannot be a real count, so a callback that was never run would show up in the comparison
  // with 16.
  int nodes = -1;
  // The routine runs between taking and releasing the hold. The holders are copied inside it
  // because they are gone again once Load returns.
  ASSERT_TRUE(tree().Load([&] {
    during = swr().spm_holders(kTreeFile);
    nodes = SPMDb().Tables(TSPMTableId::spmtiNode).OpenEditor()->RecordCount();
  }));
  // A holder is written as a letter for its mode, R or W, a colon and the administrator's name.
  EXPECT_EQ(during, (std::vector<std::string>{"R:admin"}));
  EXPECT_EQ(nodes, 16);
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  // Load adopts the system's version number. TryFileChanged compares against it later, so a load
  // that failed to record it would make the file look changed outside.
  EXPECT_EQ(tree().FileVersion, swr().spm_file_version(kTreeFile));
  EXPECT_NE(tree().FileDateTime, 0);
  EXPECT_NE(tree().UserRId, 0u);
  // The load's editors are closed, with their record counts kept for the next save.
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).Editor(), nullptr);
  // Node was opened by the routine and so has a count of 16 to verify later; Host was not opened
  // and stays at -1.
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).SavedRecordCount(), 16);
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiHost).SavedRecordCount(), -1);
  EXPECT_TRUE(NewMessages().isEmpty());
}

// Covers the whole path of a save: load to learn the version, take the write hold, let the routine
// edit, submit, announce the new version and release. The file version and the version inside the
// descriptor record are two separate numbers, and both have to rise by one.
TEST_F(SecurityPolicy, SaveWritesTheEditorsAndRaisesTheVersions) {
  ASSERT_TRUE(tree().Load([] {}));
  const std::uint32_t version = swr().spm_file_version(kTreeFile);
  // The descriptor is a record in the database, so it must be read again with RefreshAll before
  // each comparison; the file version is asked of the simulator directly.
  const int descriptor = SPMDbModule().SPMTreeFileInfo()->Descriptor->Version;
  std::vector<std::string> during;
  ASSERT_TRUE(tree().Save([&] {
    during = swr().spm_holders(kTreeFile);
    // Edits made inside the routine go into the table's editor and are submitted by Save after the
    // routine returns. The routine itself sends nothing.
    TKDBTableEditor* e = SPMDb().Tables(TSPMTableId::spmtiHostGroup).OpenEditor();
    auto* g = static_cast<THostGroupRecord*>(e->EditRecord(e->FindRecord(1, 1)));
    g->Name = QStringLiteral("Engineering");
  }));
  EXPECT_EQ(during, (std::vector<std::string>{"W:admin"}));
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  // A successful save raises the system's number, and the wrapper has to follow in the same step.
  // If it lagged behind, the next TryFileChanged would take the program's own save for somebody
  // else's.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), version + 1);
  EXPECT_EQ(tree().FileVersion, version + 1);
  EXPECT_EQ(SystemHostGroupName(1), QStringLiteral("Engineering"));
  // Every save sends the file's descriptor one version higher, even with nothing else to send.
  SPMDbModule().RefreshAll();
  EXPECT_EQ(SPMDbModule().SPMTreeFileInfo()->Descriptor->Version, descriptor + 1);
  // An empty routine leaves no edited rows, and the save still counts: the descriptor goes from
  // descriptor + 1 to descriptor + 2 and the file version to version + 2.
  ASSERT_TRUE(tree().Save([] {}));
  SPMDbModule().RefreshAll();
  EXPECT_EQ(SPMDbModule().SPMTreeFileInfo()->Descriptor->Version, descriptor + 2);
  EXPECT_EQ(swr().spm_file_version(kTreeFile), version + 2);
  // Our own saves are not changes made outside.
  EXPECT_FALSE(tree().TryFileChanged());
  EXPECT_TRUE(NewMessages().isEmpty());
}

// Runs the four pairings of another holder's mode with ours. Two readers may share the file; every
// pairing with a writer in it is refused, and the message names both the kind of lock and its
// holder.
TEST_F(SecurityPolicy, AnotherAdministratorsHoldRefusesAndNamesTheHolder) {
  struct Case {
    const char* name;
    bool other_writes;
    bool we_write;
    const char* message;  // empty: allowed
  } cases[] = {
      {"read while another reads", false, false, ""},
      {"read while another writes", true, false,
       "Cannot load. Velm returned the error \"The file \"SPM Tree\" is being written by second\""},
      {"write while another reads", false, true,
       "Cannot save. Velm returned the error \"The file \"SPM Tree\" is locked for reading by second\""},
      {"write while another writes", true, true,
       "Cannot save. Velm returned the error \"The file \"SPM Tree\" is locked for writing by second\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "second" is a holder made up in the simulator and has no login of its own, so the test needs
    // a single connection.
    swr().spm_hold(kTreeFile, "second", c.other_writes);
    bool ran = false;
    // `ran` shows that a refused operation does not even call the routine. Were it called, the
    // name "Lost" would already sit in an editor and might be sent by a later save.
    const bool ok = c.we_write ? tree().Save([&] {
      ran = true;
      TKDBTableEditor* e = SPMDb().Tables(TSPMTableId::spmtiHostGroup).OpenEditor();
      static_cast<THostGroupRecord*>(e->EditRecord(e->FindRecord(1, 1)))->Name = QStringLiteral("Lost");
    })
                               : tree().Load([&] { ran = true; });
    // An empty expected message marks the allowed case, so one field decides the result, the call
    // of the routine and the text.
    const bool allowed = *c.message == 0;
    EXPECT_EQ(ok, allowed);
    EXPECT_EQ(ran, allowed);
    EXPECT_EQ(NewMessages(), QString::fromUtf8(c.message));
    // The hold is given back before the next row, otherwise a reader from the first row would
    // still be there when the second row takes the file for writing.
    swr().spm_release("second");
  }
  // Nothing of the refused writes reached the system.
  EXPECT_EQ(SystemHostGroupName(1), QStringLiteral("Servers"));
  // The three refusals and one allowed read leave the version at 1, the value on a freshly made
  // system.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), 1u);
  // An ordinary Load or Save reports a refusal at once; waiting is kept for the insistent write
  // tested next.
  EXPECT_TRUE(waits.empty());
}

TEST_F(SecurityPolicy, InsistentWriteWaitsWithoutBlockingThenReports) {
  swr().spm_hold(kTreeFile, "second", true);
  // The second argument asks for an insistent save: a refused attempt is repeated after waits of
  // 1, 2, 3, 4 and 5 seconds, 15 seconds in all, and then given up. Here the waits are merely
  // recorded.
  EXPECT_FALSE(tree().Save([] {}, true));
  EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 3000, 4000, 5000}));
  // Six refused attempts give one message. The comparison is with the complete text, so a message
  // per attempt would fail it.
  EXPECT_EQ(NewMessages(), QStringLiteral("Cannot save. Velm returned the error \"The file \"SPM Tree\" is locked for writing by second\""));

  // Released during the waits: the next attempt gets the file.
  waits.clear();
  // This waiter releases the other hold from inside the first wait. The sequence is then: refused,
  // wait 1000 ms, try again, succeed, which leaves exactly one entry in `waits`.
  SetSPMWaiter([this](int ms) {
    waits.push_back(ms);
    swr().spm_release("second");
  });
  swr().spm_hold(kTreeFile, "second", true);
  EXPECT_TRUE(tree().Save([] {}, true));
  EXPECT_EQ(waits, (std::vector<int>{1000}));
  // The failed insistent save above left version 1, so the one that succeeded makes it 2.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), 2u);

  // The real wait lets the user interface run on.
  SetSPMWaiter({});
  bool ticked = false;
  QTimer::singleShot(10, [&] { ticked = true; });
  // With the recording waiter removed this really waits 200 ms. The 10 ms timer can fire in that
  // time only if the wait serves events, which is what keeps the window alive during retries.
  SPMWait(200);
  EXPECT_TRUE(ticked);
}

// Separates a failure of the submit from a refusal of the lock: the hold is granted and the
// routine runs, and the system then rejects the changes. The transaction must be cancelled, since
// ending it normally would announce a version without its content.
TEST_F(SecurityPolicy, AFailedSubmitCancelsInsteadOfEnding) {
  ASSERT_TRUE(tree().Load([] {}));
  // Setting this to 0 makes the simulator fail the configuration write. It is put back to -1
  // before the results are read, so that the checks themselves run against a system that works.
  ASSERT_TRUE(system->sim->configure("config_fail_after", "0"));
  EXPECT_FALSE(tree().Save([] {
    TKDBTableEditor* e = SPMDb().Tables(TSPMTableId::spmtiHostGroup).OpenEditor();
    static_cast<THostGroupRecord*>(e->EditRecord(e->FindRecord(1, 1)))->Name = QStringLiteral("Lost");
  }));
  EXPECT_FALSE(NewMessages().isEmpty());
  ASSERT_TRUE(system->sim->configure("config_fail_after", "-1"));
  // No new version was announced and the file is free again.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), 1u);
  // A hold left behind here would lock out every administrator, this one included, until the
  // connection ends.
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  EXPECT_EQ(SystemHostGroupName(1), QStringLiteral("Servers"));
  // The editor is closed together with the failed save. Kept open, it would carry the name "Lost"
  // into the next successful one.
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiHostGroup).Editor(), nullptr);
}

TEST_F(SecurityPolicy, AnExceptionInTheRoutineCancelsTheHold) {
  // The exception reaches the caller unchanged, but only after the hold has been cancelled.
  // Callers can therefore report it themselves without having to know about the lock.
  EXPECT_THROW(tree().Save([] { throw EVelmUserError(QStringLiteral("stop")); }), EVelmUserError);
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  EXPECT_EQ(swr().spm_file_version(kTreeFile), 1u);
  EXPECT_THROW(tree().Load([] { throw EVelmUserError(QStringLiteral("stop")); }), EVelmUserError);
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  // The load path closes its editors on an exception too, just as it does after a normal read.
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).Editor(), nullptr);
}

// A file made anew starts at version 1 again, so comparing version numbers alone could miss the
// change. The wrapper forgets both its user id and its version, and reports a change until the
// next Load.
TEST_F(SecurityPolicy, ARecreatedFileCountsAsChangedUntilReadAgain) {
  ASSERT_TRUE(tree().Load([] {}));
  EXPECT_FALSE(tree().TryFileChanged());
  // Made anew on the system: what was known of it is void, so version 1 is news until it is read.
  swr().spm_recreate_file(kTreeFile);
  EXPECT_TRUE(tree().TryFileChanged());
  EXPECT_EQ(tree().UserRId, 0u);
  EXPECT_EQ(tree().FileVersion, 0u);
  // Asking a second time gives the same answer: noticing the change does not count as having read
  // the file.
  EXPECT_TRUE(tree().TryFileChanged());
  ASSERT_TRUE(tree().Load([] {}));
  EXPECT_FALSE(tree().TryFileChanged());

  // Reloading asks first; "Yes" (the answer in test mode) reloads.
  swr().spm_recreate_file(kTreeFile);
  int loads = 0;
  // TryLoadNew checks for a change, asks, and calls the routine when the answer is Yes. The true
  // goes with the question that warns of losing changes; a window without edits shows the shorter
  // question, seen in the tests further down.
  EXPECT_TRUE(tree().TryLoadNew([&] { ++loads; }, true));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(NewMessages(), QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it and lose the changes made in the Velm Admin?"));
}

TEST_F(SecurityPolicy, RecordCountsThatDoNotMatchAreRetriedThenIgnored) {
  // The routine only opens the Node editor, which is enough for Load to keep that table's count of
  // 16 when it closes the editor.
  ASSERT_TRUE(tree().Load([] { SPMDb().Tables(TSPMTableId::spmtiNode).OpenEditor(); }));
  // Another administrator's row arrives; the saved count no longer matches and never will.
  TSPMTable& nodes = SPMDb().Tables(TSPMTableId::spmtiNode);
  ASSERT_EQ(nodes.SavedRecordCount(), 16);
  // The added row exists in the editor alone. Saving the count stores 17, and closing the editor
  // drops the row, so the system's 16 can never match and each check has to fail.
  nodes.OpenEditor()->AddRecord();
  nodes.SaveRecordCount();
  nodes.CloseEditor();
  ClearSPMDebugLines();
  EXPECT_FALSE(tree().RefreshTablesUntilRecordCountsVerified());
  // The waits grow from one to five seconds and then stay at five: nine waits, 35 seconds if they
  // were real. The cap and the limit keep a count that never matches from blocking the save for
  // good.
  EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 3000, 4000, 5000, 5000, 5000, 5000, 5000}));
  EXPECT_TRUE(SPMDebugLines().contains(QStringLiteral("TSPMTable(Node).VerifyRecordCount failed: Saved 17  <> Real 16")));
  // The save goes on after the waits.
  waits.clear();
  // The mismatch costs nine waits and then the save goes through, because counts that differ may
  // be the result of another administrator's work.
  EXPECT_TRUE(tree().Save([] {}));
  EXPECT_EQ(waits.size(), 9u);
}


// ---- policy nodes -------------------------------------------------------------------------------

// Loads the policy tree file into a tree (problems must be none).
void LoadTree(TSPMNodeTree& t) {
  // A helper using ASSERT macros has to return void, and a failed ASSERT leaves this helper only;
  // the calling test continues. Problems found in the records are compared with an empty list so
  // that their texts appear in the failure output.
  QStringList problems;
  ASSERT_TRUE(SPMDb().Files(TSPMFileId::spmfiSPMTree).Load([&] { problems = t.Load(); }));
  EXPECT_EQ(problems, QStringList());
}

std::uint32_t ip(const char* dotted) { return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(); }

// Reads the seeded policy and checks each kind of node once: its text, its side's access and its
// picture. Many later tests refer to these paths, so a change to the seed has to be followed here
// first.
TEST_F(SecurityPolicy, TheSeededTreeLoadsWithItsKindsTextsAndAccess) {
  TSPMNodeTree t;
  LoadTree(t);
  // The three roots come in the order Services, LAN, WAN, and the index checks below depend on it.
  ASSERT_EQ(t.Nodes().size(), 3u);
  EXPECT_EQ(t.Nodes()[0]->Name(), QStringLiteral("Services"));
  EXPECT_EQ(t.Nodes()[1]->Text(), QStringLiteral("LAN (Inside)"));
  EXPECT_EQ(t.Nodes()[2]->Text(), QStringLiteral("WAN (Outside)"));
  EXPECT_FALSE(t.Modified());

  // The text is kept apart from the path because the two differ: a path is built from plain names,
  // while a root or an access node shows an addition, such as "LAN (Inside)" for LAN.
  struct Row {
    const char* path;
    TSPMNodeId kind;
    QString text;
    TSPMAccess access;
    int image;
  } rows[] = {
      {"Services\\SIP", TSPMNodeId::spmniService, "SIP", TSPMAccess::spmaNil, spmnimgService},
      {"Services\\SIP\\SIP over UDP", TSPMNodeId::spmniProtocol, "SIP over UDP", TSPMAccess::spmaNil, spmnimgProtocol},
      {"LAN", TSPMNodeId::spmniLAN, "LAN (Inside)", TSPMAccess::spmaNil, spmnimgLAN},
      {"lan\\private", TSPMNodeId::spmniPrivate, "Private(NAT mapping)", TSPMAccess::spmaPrivate, spmnimgLANPrivate},
      {"LAN\\Public", TSPMNodeId::spmniPublic, "Public(no NAT)", TSPMAccess::spmaPublic, spmnimgLANPublic},
      {"WAN\\Private", TSPMNodeId::spmniPrivate, "Private", TSPMAccess::spmaPrivate, spmnimgWANPrivate},
      {"LAN\\Private\\Office\\Servers", TSPMNodeId::spmniHostGroup, "Servers", TSPMAccess::spmaPrivate, spmnimgLANHostGroup},
      {"LAN\\Private\\Office\\Servers\\Velm system", TSPMNodeId::spmniHost, "Velm system", TSPMAccess::spmaPrivate, spmnimgVelm},
      {"WAN\\Public\\Internet", TSPMNodeId::spmniNetwork, "Internet", TSPMAccess::spmaPublic, spmnimgWANNetwork},
      {"WAN\\Public\\Internet\\SIP from WAN", TSPMNodeId::spmniInbound, "SIP from WAN", TSPMAccess::spmaPublic, spmnimgWANInbound_2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    // One row asks for "lan\private" in lower case and still finds the node: path lookup does not
    // distinguish case.
    TSPMNode* n = t.FindNode(QString::fromLatin1(r.path));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->SPMNodeId(), r.kind);
    EXPECT_EQ(n->Text(), r.text);
    EXPECT_EQ(n->SPMAccess(), r.access);
    EXPECT_EQ(n->ImageId(), r.image);
  }
  TSPMNode* bound = t.FindNode(QStringLiteral("WAN\\Public\\Internet\\SIP from WAN"));
  EXPECT_EQ(bound->StateImageId(), 5);  // the WAN inbound state picture
  // The system's own host sorts first, keeps its name and cannot go.
  auto* velm = static_cast<THostSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system")));
  EXPECT_TRUE(velm->IsVelm());
  EXPECT_FALSE(velm->CanDelete());
  EXPECT_FALSE(velm->CanRename());
  auto* office = static_cast<TNetworkSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\Office")));
  EXPECT_EQ(office->NML(), 24);
  EXPECT_EQ(office->Path(), QStringLiteral("LAN\\Private\\Office"));
  // The text joins two ids, the node record's and that of its contents record: Office is node 7
  // with network record 1, and the Internet is node 15 with network record 2.
  EXPECT_EQ(office->MakeRecIdText(), QStringLiteral("7:1"));
  EXPECT_EQ(t.FindNode(QStringLiteral("WAN\\Public\\Internet"))->MakeRecIdText(), QStringLiteral("15:2"));
  t.SetPreview(true);
  // Preview adds the address data to the shown text and leaves the name alone. The system's own
  // host gets no addition, which is why its text is compared with the plain one.
  EXPECT_EQ(office->Text(), QStringLiteral("Office (IP/Mask: 192.168.1.0/24)"));
  EXPECT_EQ(velm->Text(), QStringLiteral("Velm system"));
  EXPECT_EQ(t.Nodes()[1]->Text(), QStringLiteral("LAN (Inside; Ethernet 1)"));
}

// New nodes take the lowest free number for their kind, counted over all trees of the set. Unique
// names matter because a path is made of names.
TEST_F(SecurityPolicy, NewNamesAreUniquePerKindAcrossTheTrees) {
  TSPMTreeSet set;
  TSPMNodeTree lan(TRootSPMNodeKind::rspmnkLAN), wan(TRootSPMNodeKind::rspmnkWAN);
  // Both trees join one set before any node is added; the numbering below looks through the set
  // and not just through the tree that gets the node.
  lan.SetTreeSet(&set);
  wan.SetTreeSet(&set);
  TSPMNode* l = lan.AddRootNode(TSPMNodeId::spmniLAN);
  TSPMNode* w = wan.AddRootNode(TSPMNodeId::spmniWAN);
  // Adding a LAN or WAN root also creates its two access nodes, Private and Public, in that order.
  // Tests rely on this when they use Child(0) and Child(1).
  ASSERT_EQ(l->ChildCount(), 2);
  EXPECT_EQ(l->Child(0)->Name(), QStringLiteral("Private"));
  EXPECT_EQ(l->Child(1)->Name(), QStringLiteral("Public"));
  TSPMNode* a = l->Child(0)->AddChildNode(TSPMNodeId::spmniNetwork);
  TSPMNode* b = w->Child(1)->AddChildNode(TSPMNodeId::spmniNetwork);
  // The LAN network takes number 1 and the one on the WAN side continues with 2, although it is
  // the first network in its own tree.
  EXPECT_EQ(a->Name(), QStringLiteral("New Network 1"));
  EXPECT_EQ(b->Name(), QStringLiteral("New Network 2"));
  EXPECT_TRUE(lan.Modified());
  TDeletedRecords deleted;
  lan.SetDeletedRecords(&deleted);
  lan.DeleteFromUI(a);
  // Deleting the LAN network frees number 1, and the next network reuses it, in the other tree.
  EXPECT_EQ(w->Child(1)->AddChildNode(TSPMNodeId::spmniNetwork)->Name(), QStringLiteral("New Network 1"));
  b->SetName(QStringLiteral("new network 3"));
  // At this point 1 is taken again and the former 2 has become "new network 3", so 2 is the lowest
  // number free. Host groups are counted separately and start at 1.
  EXPECT_EQ(w->Child(1)->AddChildNode(TSPMNodeId::spmniNetwork)->Name(), QStringLiteral("New Network 2"));
  EXPECT_TRUE(w->Child(1)->AddChildNode(TSPMNodeId::spmniHostGroup)->Name() == QStringLiteral("New Host Group 1"));

  // Renaming: trimmed, blanks ignored, forbidden characters and a sibling's name refused.
  TSPMNode* n = b;
  struct Case {
    QString input;
    QString result;  // the name after
    QString error;   // the refusal, empty when accepted
  } cases[] = {
      {QStringLiteral("  Branch  "), QStringLiteral("Branch"), {}},
      {QStringLiteral("   "), QStringLiteral("Branch"), {}},
      {QStringLiteral("a/b"), QStringLiteral("Branch"),
       QStringLiteral("Cannot rename Branch:\r\nA node name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |")},
      {QStringLiteral("NEW NETWORK 1"), QStringLiteral("Branch"),
       QStringLiteral("Cannot rename Branch:\r\nA node with the name you specified already exists.\r\nSpecify a different node name.")},
      {QStringLiteral("BRANCH"), QStringLiteral("BRANCH"), {}},
  };
  // The rows build on each other: the first sets "Branch" and the later ones start from it. "NEW
  // NETWORK 1" collides with a sibling because names are compared without case, while "BRANCH" is
  // accepted since it matches nothing but the node itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.toStdString());
    QString error;
    try {
      n->Renamed(c.input);
    } catch (const TSPMException& e) {
      // A refusal arrives as an exception that carries the complete text for the user, and the
      // name must be untouched afterwards.
      error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(n->Name(), c.result);
  }
}

TEST_F(SecurityPolicy, AddressRangesAreChecked) {
  TSPMNodeTree t;
  TSPMNode* lan = t.AddRootNode(TSPMNodeId::spmniLAN);
  auto* outer = static_cast<TNetworkSPMNode*>(lan->Child(0)->AddChildNode(TSPMNodeId::spmniNetwork));
  outer->SetIP(ip("10.1.0.0"));
  outer->SetNML(16);
  // Nodes are added with the wrong addresses on purpose: the setters take any value, and the range
  // is judged in SyntaxCheck.
  auto net = [&](const char* a, int nml) {
    auto* n = static_cast<TNetworkSPMNode*>(outer->AddChildNode(TSPMNodeId::spmniNetwork));
    n->SetIP(ip(a));
    n->SetNML(nml);
    return n;
  };
  // Without `hi` this makes a plain host whose high address equals its low one; with it, an IP
  // range.
  auto host = [&](const char* lo, const char* hi) {
    auto* h = static_cast<THostSPMNode*>(outer->AddChildNode(hi ? TSPMNodeId::spmniIPRange : TSPMNodeId::spmniHost));
    h->SetIP(ip(lo));
    h->SetHighIP(ip(hi ? hi : lo));
    return h;
  };
  struct Case {
    const char* name;
    TSPMNode* node;
    std::vector<TSPMMessageId> ids;
  } cases[] = {
      {"a /24 inside the /16", net("10.1.2.0", 24), {}},
      {"the same /16", net("10.1.0.0", 16), {spmmiNetworkRangeError}},
      {"another /24", net("10.2.2.0", 24), {spmmiNetworkRangeError}},
      {"host inside", host("10.1.9.9", nullptr), {}},
      {"host outside", host("10.9.9.9", nullptr), {spmmiHostRangeError}},
      {"range inside", host("10.1.0.1", "10.1.0.9"), {}},
      {"range reversed", host("10.1.0.9", "10.1.0.1"), {spmmiIPRangeInvalidRange}},
      {"range ends outside", host("10.1.255.1", "10.2.0.1"), {spmmiIPRangeRangeError}},
      {"range starts outside", host("10.0.255.1", "10.1.0.1"), {spmmiHostRangeError, spmmiIPRangeRangeError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSPMMessages m;
    c.node->SyntaxCheck(m);
    std::vector<TSPMMessageId> ids;
    for (const TSPMMessage& x : m) {
      ids.push_back(x.MessageId);
      // Messages refer to a node by its path, which is how the window finds the node again when a
      // message is double-clicked.
      EXPECT_EQ(x.NodeFileName, c.node->Path());
    }
    EXPECT_EQ(ids, c.ids);
  }
  // An IP range turned off becomes a host: kind, picture and texts follow.
  auto* r = static_cast<THostSPMNode*>(cases[5].node);
  r->SetIsRange(false);
  EXPECT_EQ(r->SPMNodeId(), TSPMNodeId::spmniHost);
  EXPECT_EQ(r->ImageId(), spmnimgLANHost);
  EXPECT_EQ(r->MakePreviewText(), r->Name() + QStringLiteral(" (IP: 10.1.0.1)"));
}

// Follows an edited tree through two saves: the first adds and renames, the second deletes. A
// separate tree read afterwards shows that the links between the records were written as well as
// their contents.
TEST_F(SecurityPolicy, EditedTreeIsSavedAndReadBackWithItsLinks) {
  TSPMNodeTree t;
  TDeletedRecords deleted;
  // The list has to be attached before anything is deleted. DeleteFromUI enters the ids of saved
  // nodes in it, and Save removes those records from the system.
  t.SetDeletedRecords(&deleted);
  LoadTree(t);
  TSPMNode* priv = t.FindNode(QStringLiteral("LAN\\Private"));
  auto* lab = static_cast<TNetworkSPMNode*>(priv->AddChildNode(TSPMNodeId::spmniNetwork));
  lab->SetName(QStringLiteral("Lab"));
  lab->SetIP(ip("172.16.0.0"));
  lab->SetNML(12);
  auto* h = static_cast<THostSPMNode*>(lab->AddChildNode(TSPMNodeId::spmniHost));
  h->SetIP(ip("172.16.0.5"));
  t.FindNode(QStringLiteral("LAN\\Private\\Office\\Servers"))->SetName(QStringLiteral("Core"));
  TSPMNode* wanPrivate = t.FindNode(QStringLiteral("WAN\\Private"));
  // This network is saved and then deleted again, because a node that had never been saved would
  // have no record to remove.
  TSPMNode* gone = wanPrivate->AddChildNode(TSPMNodeId::spmniNetwork);
  ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  EXPECT_FALSE(t.Modified());
  // After a save the nodes carry the ids of their new records. A second save of the same tree can
  // then update those records instead of inserting them once more.
  EXPECT_NE(lab->NodeRecId(), 0);
  EXPECT_GT(h->InfoRecId(), 100);

  // Deleting the saved network removes its records at the next save.
  const std::int32_t goneNode = gone->NodeRecId(), goneInfo = gone->InfoRecId();
  t.DeleteFromUI(gone);
  // Two entries: the node record and the network record holding its contents. Both ids were copied
  // above, since the node object is gone after DeleteFromUI.
  ASSERT_EQ(deleted.Items().size(), 2u);
  ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  EXPECT_TRUE(deleted.Items().empty());
  // Reads the tables afresh so that the lookups below ask the system and not the client's earlier
  // copy.
  SPMDbModule().RefreshAll();
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).FindByRecId(goneNode), nullptr);
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNetwork).FindByRecId(goneInfo), nullptr);

  // Another reading sees the same tree.
  TSPMNodeTree again;
  LoadTree(again);
  auto* lab2 = dynamic_cast<TNetworkSPMNode*>(again.FindNode(QStringLiteral("LAN\\Private\\Lab")));
  ASSERT_NE(lab2, nullptr);
  EXPECT_EQ(lab2->NML(), 12);
  EXPECT_EQ(lab2->IP(), ip("172.16.0.0"));
  ASSERT_EQ(lab2->ChildCount(), 1);
  EXPECT_EQ(static_cast<THostSPMNode*>(lab2->Child(0))->IP(), ip("172.16.0.5"));
  // The group was renamed from "Servers" to "Core", and its child is found under the new path:
  // children hang on the parent's record id, so a rename does not touch them.
  EXPECT_NE(again.FindNode(QStringLiteral("LAN\\Private\\Office\\Core\\Velm system")), nullptr);
  EXPECT_EQ(again.FindNode(QStringLiteral("WAN\\Private"))->ChildCount(), 0);
  // The private side's children are linked in their shown order.
  auto* privRec = static_cast<TNodeRecord*>(SPMDb().Tables(TSPMTableId::spmtiNode).FindByRecId(priv->NodeRecId()));
  // Siblings form a chain of record ids, starting at the parent's FirstRecId. "Lab" sorts before
  // "Office", so the chain begins with Lab and Lab's NextRecId leads to Office.
  EXPECT_EQ(privRec->Tree->RecList->FirstRecId, lab->NodeRecId());
  auto* labRec = static_cast<TNodeRecord*>(SPMDb().Tables(TSPMTableId::spmtiNode).FindByRecId(lab->NodeRecId()));
  EXPECT_EQ(labRec->Tree->ParentRecId, priv->NodeRecId());
  EXPECT_EQ(labRec->Tree->RecIndex->NextRecId, t.FindNode(QStringLiteral("LAN\\Private\\Office"))->NodeRecId());
}

TEST_F(SecurityPolicy, BadNodeRecordsAreReportedAndTheRestLoads) {
  // A host group whose info record is missing, and a sibling chain that loops.
  ASSERT_TRUE(tree().Save([] {
    TKDBTableEditor* e = SPMDb().Tables(TSPMTableId::spmtiNode).OpenEditor();
    // Node 8 is the host group "Servers", whose name is kept in the contents record. With that
    // link broken the loader has no name for it and falls back to the kind's own, "Host Group", as
    // the path in the report shows.
    static_cast<TNodeRecord*>(e->EditRecord(e->FindRecord(8, 1)))->InfoRecId = 999;
    // Pointing node 13 back at node 12 closes the chain into a ring. The loader has to notice a
    // record it has already linked, or it would follow the ring forever.
    static_cast<TNodeRecord*>(e->EditRecord(e->FindRecord(13, 1)))->Tree->RecIndex->NextRecId = 12;
  }));
  TSPMNodeTree t;
  QStringList problems;
  ASSERT_TRUE(tree().Load([&] { problems = t.Load(); }));
  // Both problems are reported in the order in which the tree is read, LAN before WAN, and neither
  // stops the load.
  EXPECT_EQ(problems, (QStringList{QStringLiteral("LAN\\Private\\Office\\Host Group: The HostGroup record 999 of node 8 is missing."),
                                   QStringLiteral("Node record 12 is linked twice.")}));
  // What could be read is there.
  EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\Office\\Host Group\\Velm system")), nullptr);
  EXPECT_NE(t.FindNode(QStringLiteral("WAN\\Public\\Internet")), nullptr);
}


// ---- the firewall window ------------------------------------------------------------------------

TEST_F(SecurityPolicy, TheFirewallWindowIsReachedThroughTheRegistry) {
  // The network area's window, when it is linked, keeps the class (the first registration stays).
  const bool linked = TWindowRegistry::IsRegistered(kSPMFirewallWindowClass);
  // The first registration of a class wins, so this half runs only when the program is linked
  // without the real window. Then nothing can be opened and a null comes back, not an error.
  if (!linked) {
    EXPECT_FALSE(SPMFirewallAndNATAvailable());
    EXPECT_EQ(SPMOpenFirewallAndNAT(nullptr), nullptr);
  }
  // Counts the calls of the factory below. With the real window linked the second registration has
  // no effect and the count stays at 0.
  int made = 0;
  TWindowRegistry::Register(kSPMFirewallWindowClass, [&](QWidget*) {
    ++made;
    auto* w = new QWidget;
    w->setObjectName(kSPMFirewallWindowClass);
    return w;
  });
  EXPECT_TRUE(SPMFirewallAndNATAvailable());
  QWidget* w = SPMOpenFirewallAndNAT(nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(made, linked ? 0 : 1);
  // The window was opened without a parent, so the test owns it and deletes it.
  delete w;
}


// ---- statistics reset ---------------------------------------------------------------------------

TEST_F(SecurityPolicy, AStatisticsResetZeroesTheCountersAndDatesTheReset) {
  TSPMFile& stat = SPMDb().Files(TSPMFileId::spmfiSPMStat);
  ASSERT_TRUE(stat.Load([] {}));
  // Both files are loaded before the reset, so each wrapper knows its version and can tell
  // afterwards whether its own file changed.
  ASSERT_TRUE(tree().Load([] {}));
  // Counters of the first row, as traffic would leave them.
  ASSERT_TRUE(stat.Save([] {
    TKDBTableEditor* e = SPMDb().Tables(TSPMTableId::spmtiStatistics).OpenEditor();
    auto* r = static_cast<TStatisticsRecord*>(e->EditRecord(e->FindRecord(1, 1)));
    (*r->Stat->Counters)[0]->Count = 7;
    (*r->Stat->Counters)[0]->Traffic->Packets = 70;
  }));
  // The counters are read back from the system before the reset, so the zeroes found later are the
  // work of the reset.
  SPMDbModule().RefreshAll();
  auto row = [] { return static_cast<TStatisticsRecord*>(SPMDb().Tables(TSPMTableId::spmtiStatistics).FindByRecId(1)); };
  ASSERT_EQ((*row()->Stat->Counters)[0]->Count, 7);
  // The statistics were just saved by this program, and a save of its own does not count as a
  // change from outside.
  EXPECT_FALSE(stat.TryFileChanged());

  // Taken before the reset, so the date the system writes can be equal to it or later. The upper
  // check allows a minute for a slow machine.
  const std::int32_t before = std::int32_t(QDateTime::currentSecsSinceEpoch());
  SWR_SPM_ResetStatistics();
  SPMDbModule().RefreshAll();
  EXPECT_EQ((*row()->Stat->Counters)[0]->Count, 0);
  EXPECT_EQ((*row()->Stat->Counters)[0]->Traffic->Packets, 0);
  EXPECT_GE(row()->Stat->ModifiedDate, before);
  EXPECT_GE(SPMDbModule().SPMDbInfoEx()->StatisticsResetDate, before);
  EXPECT_LE(SPMDbModule().SPMDbInfoEx()->StatisticsResetDate, before + 60);
  // The statistics file changed on the system; the policy tree did not.
  EXPECT_TRUE(stat.TryFileChanged());
  EXPECT_FALSE(tree().TryFileChanged());
}

// ---- reading and writing the tree file ------------------------------------------------------------

TEST_F(SecurityPolicy, ANodeThatCannotBeWrittenStopsTheSaveBeforeAnythingIsSent) {
  TSPMNodeTree t;
  // LoadSPMTree is the level above the file's Load: it also shows the problems in a message, which
  // is why an empty message list is checked here.
  ASSERT_TRUE(LoadSPMTree(t));
  EXPECT_TRUE(NewMessages().isEmpty());
  // Another administrator removes the host group's contents record behind our back.
  ASSERT_TRUE(tree().Save([] { SPMDb().Tables(TSPMTableId::spmtiHostGroup).DeleteRecord(1); }));
  // Read after the other administrator's save has raised it, so the comparison below sees the
  // effect of the refused save alone.
  const std::uint32_t version = swr().spm_file_version(kTreeFile);
  // The rename and the new host are edits that could be written by themselves. They are there to
  // show that one bad node holds back the good ones as well.
  t.FindNode(QStringLiteral("LAN\\Private\\Office"))->SetName(QStringLiteral("Head office"));
  t.FindNode(QStringLiteral("LAN\\Private\\Head office"))->AddChildNode(TSPMNodeId::spmniHost);
  // Servers cannot be written because its contents record, host group 1, has gone. The save has to
  // give up before the submit; sending the other nodes would leave the system with half an edit.
  EXPECT_FALSE(SaveSPMTree(t));
  const QString m = NewMessages();
  EXPECT_TRUE(m.startsWith(QStringLiteral("Some nodes of the security policy could not be saved:\r\nLAN\\Private\\Head office\\Servers: ")))
      << m.toStdString();
  // Nothing was sent, the file is free and its version unchanged.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), version);
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  SPMDbModule().RefreshAll();
  // The old name and the 16 node records show that neither the rename nor the added host arrived.
  auto* office = static_cast<KDB_SPMDb::TNetworkRecord*>(SPMDb().Tables(TSPMTableId::spmtiNetwork).FindByRecId(1));
  EXPECT_EQ(office->Name, QStringLiteral("Office"));
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).KDBTable()->RecordCount(), 16);

  // Reading it now reports the node and loads the rest.
  TSPMNodeTree again;
  ASSERT_TRUE(LoadSPMTree(again));
  // Reading is more lenient than writing: the damaged node is shown under its kind's name and its
  // children are loaded beneath it, so the user can still see and repair the policy.
  EXPECT_EQ(NewMessages(), QStringLiteral("Some nodes of the security policy could not be read:\r\nLAN\\Private\\Office\\Host Group: The HostGroup record 1 of node 8 is missing."));
  EXPECT_NE(again.FindNode(QStringLiteral("LAN\\Private\\Office\\Host Group\\Velm system")), nullptr);
}

TEST_F(SecurityPolicy, ASecondAdministratorReadsTheSavedTreeUnderItsOwnName) {
  // The last argument is the profile. 1 is used for an administrator with the right to edit; the
  // viewer tests pass 3 after defining that profile.
  ASSERT_TRUE(system->sim->login().add_admin("operator", kPassword, 1));
  {
    TSPMNodeTree t;
    // The tree lives in a block of its own, so nothing read by the first administrator is left
    // when the second one logs in.
    ASSERT_TRUE(LoadSPMTree(t));
    auto* host = static_cast<THostSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\Office"))->AddChildNode(TSPMNodeId::spmniHost));
    host->SetName(QStringLiteral("Printer"));
    host->SetIP(QHostAddress(QStringLiteral("192.168.1.20")).toIPv4Address());
    t.FindNode(QStringLiteral("Services\\SIP"))->SetName(QStringLiteral("Voice"));
    ASSERT_TRUE(SaveSPMTree(t));
  }
  // The other administrator logs in on the same program.
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("operator"), QLatin1String(kPassword)));
  // The tables still hold what the first login read, so they are fetched again over the new
  // connection.
  SPMDbModule().RefreshAll();
  TSPMNodeTree t;
  std::vector<std::string> during;
  QStringList problems;
  ASSERT_TRUE(tree().Load([&] {
    during = swr().spm_holders(kTreeFile);
    problems = t.Load();
  }));
  // The hold carries the name of the login that took it, which is the name a refused administrator
  // gets to see.
  EXPECT_EQ(during, (std::vector<std::string>{"R:operator"}));
  EXPECT_TRUE(problems.isEmpty());
  auto* printer = dynamic_cast<THostSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\Office\\Printer")));
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->IP(), QHostAddress(QStringLiteral("192.168.1.20")).toIPv4Address());
  EXPECT_NE(t.FindNode(QStringLiteral("Services\\Voice\\SIP over UDP")), nullptr);
  // Its holds carry its own name.
  ASSERT_TRUE(tree().Save([&] { during = swr().spm_holders(kTreeFile); }));
  EXPECT_EQ(during, (std::vector<std::string>{"W:operator"}));
}

TEST_F(SecurityPolicy, LongNamesAreSavedCutToTheirMaximumWithoutSplittingACharacter) {
  const QString longName = QString(300, QChar(0xE9));  // two UTF-8 bytes each
  {
    TSPMNodeTree t;
    ASSERT_TRUE(LoadSPMTree(t));
    auto* host = static_cast<THostSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\Office"))->AddChildNode(TSPMNodeId::spmniHost));
    host->SetIP(QHostAddress(QStringLiteral("192.168.1.21")).toIPv4Address());
    // The name typed into the host's dialog, as a user enters it.
    std::unique_ptr<TSPMDialog> d(CreateSPMDialog(host, nullptr));
    ASSERT_NE(d, nullptr);
    // The calls follow a fixed order: the node first, then Prepare, then ReadNodeRec to fill the
    // fields. WriteNodeRec comes after an accepted OK and is what changes the node.
    d->SetSPMNode(host);
    d->Prepare();
    d->ReadNodeRec();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->edName->setFocus();
    d->edName->selectAll();
    // The characters are sent as key events because setText would go round the editor's handling
    // of typed input. Key_unknown is enough: the text of the event is what gets inserted.
    for (QChar c : longName) QTest::sendKeyEvent(QTest::Click, d->edName, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    ASSERT_EQ(d->result(), int(QDialog::Accepted));
    d->WriteNodeRec();
    ASSERT_TRUE(host->Name().startsWith(longName.left(127)));
    ASSERT_TRUE(SaveSPMTree(t));
  }
  SPMDbModule().RefreshAll();
  TSPMNodeTree t;
  ASSERT_TRUE(LoadSPMTree(t));
  // 127 characters of two UTF-8 bytes make 254 bytes. A cut at an odd byte would leave half a
  // character at the end, and the lookup by the exact 127-character name would not find the node.
  EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\Office\\") + longName.left(127)), nullptr);  // 254 bytes
}

TEST_F(SecurityPolicy, RowsInsertedInTwoSessionsAreBothStoredUnderTheirOwnIds) {
  // Each session numbers its new rows from the start; the system gives them ids of its own.
  for (const char* name : {"First desk", "Second desk"}) {
    // A new tree in each round stands for a new session: it starts without knowledge of the ids
    // handed out in the round before.
    TSPMNodeTree t;
    ASSERT_TRUE(LoadSPMTree(t));
    auto* host = static_cast<THostSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\Office"))->AddChildNode(TSPMNodeId::spmniHost));
    host->SetName(QLatin1String(name));
    host->SetIP(QHostAddress(QStringLiteral("192.168.1.3%1").arg(name[0] == 'F' ? 1 : 2)).toIPv4Address());
    NewMessages();
    // The messages are evaluated only when the save fails, because the streamed part of an ASSERT
    // is skipped on success.
    ASSERT_TRUE(SaveSPMTree(t)) << name << NewMessages().toStdString();
    SPMDbModule().RefreshAll();
  }
  TSPMNodeTree t;
  ASSERT_TRUE(LoadSPMTree(t));
  EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\Office\\First desk")), nullptr);
  EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\Office\\Second desk")), nullptr);
  // Read back, every row of a table has an identity of its own, given by the system.
  for (TSPMTableId id : {TSPMTableId::spmtiNode, TSPMTableId::spmtiHost}) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> keys;
    SPMDb().Tables(id).KDBTable()->Iterate([&](TKDBRecord* r) {
      // The identity accessor belongs to each record class and not to the common base, so the cast
      // follows the table. A pair of box and database id is the identity that has to be unique.
      const DB_ID k = id == TSPMTableId::spmtiNode ? static_cast<TNodeRecord*>(r)->RecId__() : static_cast<KDB_SPMDb::THostRecord*>(r)->RecId__();
      keys.emplace_back(k.boxID, k.dbID);
    });
    ASSERT_GE(keys.size(), 2u);
    // adjacent_find compares neighbours only, so the keys are sorted first to bring equal ones
    // together.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a table holds an identity twice";
  }
}

TEST_F(SecurityPolicy, AHoldEndsWithTheConnection) {
  // Begin without a matching End leaves the hold standing on purpose. Load and Save would have
  // released it before returning.
  ASSERT_TRUE(tree().QueryOperation(SWR::spmfoiWrite, SWR::spmfopiBegin));
  EXPECT_EQ(swr().spm_holders(kTreeFile), (std::vector<std::string>{"W:admin"}));
  // A step with another user id than the holder's is refused.
  const std::uint32_t rid = tree().UserRId;
  // The system gave out this id with the hold and expects it back with every further step. The
  // right one is put back for the next check, which then fails for a different reason.
  tree().UserRId = rid + 1;
  EXPECT_FALSE(tree().QueryOperation(SWR::spmfoiWrite, SWR::spmfopiWait));
  tree().UserRId = rid;
  EXPECT_FALSE(tree().QueryOperation(SWR::spmfoiWrite, SWR::spmfopiWait));  // no transaction yet
  disconnect_from_velm();
  // The system notices the closed connection in its own time, so the test waits for the hold to go
  // instead of checking once.
  EXPECT_TRUE(WaitUntil([&] { return swr().spm_holders(kTreeFile).empty(); }));
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("admin"), QLatin1String(kPassword)));
  SPMDbModule().RefreshAll();
  // A save works again at once after the new login, so no trace of the broken hold stands in the
  // way.
  EXPECT_TRUE(tree().Save([] {}));
}


// ---- services, protocols and port ranges ----------------------------------------------------------

TEST(SecurityPolicyPorts, PortTextsAreParsedIntoRanges) {
  using P = std::vector<std::pair<int, int>>;
  // A null error means that the text parses. A row may have both ranges and an error: "80, 443;"
  // keeps the 80 read before the bad symbol.
  struct Row {
    const char* text;
    P ranges;
    const char* error;
  } rows[] = {
      {"80", {{80, 80}}, nullptr},
      {"80, 443", {{80, 80}, {443, 443}}, nullptr},
      {"1000-2000", {{1000, 2000}}, nullptr},
      {"5060 5061", {{5060, 5060}, {5061, 5061}}, nullptr},
      {",,80", {{80, 80}}, nullptr},
      {"80-", {{80, 80}}, nullptr},
      {"-80", {{80, 80}}, nullptr},
      {"5-6-7", {{5, 6}, {7, 7}}, nullptr},
      {"", {}, nullptr},
      {"80;443", {}, "Unknown symbol"},
      {"80, 443;", {{80, 80}}, "Unknown symbol"},
      {"70000", {}, "Service: Port Low is out of bound!"},
      {"80-70000", {}, "Service: Port High is out of bound!"},
      {"90-80", {}, "Service: Port Low can not be greater than Port High!"},
      {"99999999999", {}, "'99999999999' is not a valid integer value"},
  };
  // Commas and blanks separate ranges, and empty parts are skipped, so ",,80" is 80. "5-6-7" is
  // read as 5-6 followed by 7. "99999999999" does not fit an integer and fails in the conversion,
  // before the check against the port bounds.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    TFwIPPortCollection c;
    c.Add({KDB_SPMDb::TFwMatchMode::fwmmPositive, 1, 2});  // replaced by the text
    QString error;
    try {
      // The old items are cleared before parsing starts: the range 1-2 added above is gone even in
      // the rows that fail, such as "80;443", which ends with an empty collection.
      c.SetPortsText(QString::fromLatin1(r.text));
    } catch (const TSPMException& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, QString::fromLatin1(r.error ? r.error : ""));
    P got;
    for (const TFwIPPortItem& p : c.Items()) {
      EXPECT_EQ(p.Mode, KDB_SPMDb::TFwMatchMode::fwmmPositive);
      got.emplace_back(p.Low, p.High);
    }
    EXPECT_EQ(got, r.ranges);
  }
  TFwIPPortCollection c;
  c.SetPortsText(QStringLiteral("1000-2000, 443 80"));
  c.Sort();
  // After Sort the ranges are in order of their low port, and the text is written with commas
  // whatever separator was typed.
  EXPECT_EQ(c.PortsText(), QStringLiteral("80, 443, 1000-2000"));
  EXPECT_FALSE(c.PortsOverlapped());
  c.SetPortsText(QStringLiteral("1000-2000, 1500"));
  // 1500 lies inside 1000-2000. The setter accepts overlapping ranges, and it is for the caller to
  // ask about them.
  EXPECT_TRUE(c.PortsOverlapped());
  // The name belongs to the exact pair of ports: 389-1731 and 443-443 are known, while 444 gives
  // an empty text.
  EXPECT_EQ((TFwIPPortItem{KDB_SPMDb::TFwMatchMode::fwmmPositive, 389, 1731}).ServiceText(), QStringLiteral("H.323"));
  EXPECT_EQ((TFwIPPortItem{KDB_SPMDb::TFwMatchMode::fwmmPositive, 443, 443}).ServiceText(), QStringLiteral("HTTPS"));
  EXPECT_EQ((TFwIPPortItem{KDB_SPMDb::TFwMatchMode::fwmmPositive, 444, 444}).ServiceText(), QString());
}

// Loads the firewall services file.
void LoadServices(TFwServiceCollection& s) {
  // The collection reads its records inside the file's hold, like the tree, so a writer cannot
  // change them half-way. A failed ASSERT leaves only this helper.
  ASSERT_TRUE(SPMDb().Files(TSPMFileId::spmfiFwServices).Load([&] { s.Load(); }));
}

TEST_F(SecurityPolicy, ProtocolsReadTheirServicesAndKeepTheirMatches) {
  TFwServiceCollection services;
  LoadServices(services);
  // Protocol nodes look up their linked services in this globally set list, so it has to be in
  // place before the tree is loaded. It points at a local variable and is set back to null at the
  // end of the test.
  SetSPMFwServices(&services);
  ASSERT_EQ(services.Count(), 3);
  EXPECT_EQ(services.Item(0)->Name(), QStringLiteral("HTTPS"));  // by mode, then by name
  EXPECT_EQ(services.Item(2)->Name(), QStringLiteral("SSH"));

  TSPMNodeTree t;
  LoadTree(t);
  auto* sip = dynamic_cast<TProtocolSPMNode*>(t.FindNode(QStringLiteral("Services\\SIP\\SIP over UDP")));
  ASSERT_NE(sip, nullptr);
  // 17 is UDP, 6 TCP, 1 ICMP and 47 GRE in the tests that follow, the numbers used in an IP
  // header.
  EXPECT_EQ(sip->proto(), 17);
  EXPECT_EQ(sip->dport_mode(), KDB_SPMDb::TFwMatchMode::fwmmPositive);
  EXPECT_EQ(sip->dport_l(), 5060);
  ASSERT_EQ(sip->FwServiceLinks().Count(), 1);
  EXPECT_EQ(sip->FwServiceLinks().Item(0)->Name(), QStringLiteral("SIP"));
  t.SetPreview(true);
  EXPECT_EQ(sip->Text(), QStringLiteral("SIP over UDP (UDP: 5060)"));

  // A new GRE protocol with a rate limit and a linked service is stored and read back as it was;
  // its session-state matches stay with the node (the record's State is not written).
  TSPMNode* service = t.FindNode(QStringLiteral("Services\\SIP"));
  auto* gre = static_cast<TProtocolSPMNode*>(service->AddChildNode(TSPMNodeId::spmniProtocol));
  gre->SetName(QStringLiteral("Tunnel"));
  gre->set_proto_mode(KDB_SPMDb::TFwMatchMode::fwmmPositive);
  gre->set_proto(47);
  gre->set_state_mode(1, KDB_SPMDb::TFwMatchMode::fwmmPositive);
  gre->set_state(1, KDB_SPMDb::TFwStateCode::fwscEstablished);
  gre->set_state_mode(7, KDB_SPMDb::TFwMatchMode::fwmmNegative);
  gre->set_state(7, KDB_SPMDb::TFwStateCode::fwscInvalid);
  gre->set_limit(20);
  gre->set_burst(5);
  // Record 1 is the SSH service. Only the link is stored with the protocol; the service itself
  // belongs to the services file.
  gre->FwServiceLinks().Add(services.FindByRecId(1));
  EXPECT_EQ(gre->Text(), QStringLiteral("Tunnel (GRE)"));  // not a ported protocol: no ports
  ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));

  TSPMNodeTree again;
  LoadTree(again);
  auto* gre2 = dynamic_cast<TProtocolSPMNode*>(again.FindNode(QStringLiteral("Services\\SIP\\Tunnel")));
  ASSERT_NE(gre2, nullptr);
  EXPECT_EQ(gre2->proto(), 47);
  // The state matches set on the node above come back as "don't care", since the save leaves the
  // record's State alone. The node in memory keeps them, as the next check shows.
  for (int i : {0, 1, 7}) EXPECT_EQ(gre2->state_mode(i), KDB_SPMDb::TFwMatchMode::fwmmDontCare) << i;
  EXPECT_EQ(gre->state_mode(1), KDB_SPMDb::TFwMatchMode::fwmmPositive);  // kept in memory
  EXPECT_EQ(gre2->limit(), 20u);
  EXPECT_EQ(gre2->burst(), 5u);
  ASSERT_EQ(gre2->FwServiceLinks().Count(), 1);
  EXPECT_EQ(gre2->FwServiceLinks().Item(0)->RecId(), 1);
  // The unchanged protocol kept its destination port.
  auto* sip2 = static_cast<TProtocolSPMNode*>(again.FindNode(QStringLiteral("Services\\SIP\\SIP over UDP")));
  EXPECT_EQ(sip2->dport_l(), 5060);

  // A State the record holds stays as it is when the protocol is written again.
  const std::int32_t greId = gre2->InfoRecId();
  using KDB_SPMDb::TProtocolRecord;
  // Writes a State straight into the record, bypassing the node, to stand for a value that some
  // other program stored there.
  ASSERT_TRUE(tree().Save([&] {
    TKDBTableEditor* e = SPMDb().Tables(TSPMTableId::spmtiProtocol).OpenEditor();
    auto* r = static_cast<TProtocolRecord*>(e->EditRecord(e->FindRecord(greId, 1)));
    r->IP->Extensions->State->Mode->SetItem(2, KDB_SPMDb::TFwMatchMode::fwmmPositive);
    r->IP->Extensions->State->State->SetItem(2, KDB_SPMDb::TFwStateCode::fwscRelated);
  }));
  TSPMNodeTree third;
  LoadTree(third);
  auto* gre3 = static_cast<TProtocolSPMNode*>(third.FindNode(QStringLiteral("Services\\SIP\\Tunnel")));
  // A changed limit makes the node modified, so the following save really rewrites this record.
  // Without a change the State would survive for the trivial reason that nothing was written.
  gre3->set_limit(30);
  ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(third.Save(), QStringList()); }));
  // Reads this one table again, so that the checks compare the system's record and not the
  // editor's.
  SPMDbModule().RefreshVariable(SPMTableVar(TSPMTableId::spmtiProtocol));
  auto* stored = static_cast<TProtocolRecord*>(SPMDb().Tables(TSPMTableId::spmtiProtocol).FindByRecId(greId));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->IP->Extensions->Limit->Limit, 30u);
  EXPECT_EQ((*stored->IP->Extensions->State->Mode)[2], KDB_SPMDb::TFwMatchMode::fwmmPositive);
  EXPECT_EQ((*stored->IP->Extensions->State->State)[2], KDB_SPMDb::TFwStateCode::fwscRelated);
  // Index 1 was set on a node earlier and index 2 directly in the record. Finding the first still
  // at "don't care" shows that the node's own states were not written over the record's.
  EXPECT_EQ((*stored->IP->Extensions->State->Mode)[1], KDB_SPMDb::TFwMatchMode::fwmmDontCare);
  // `services` is destroyed at the end of the test, so the global pointer is cleared before that.
  SetSPMFwServices(nullptr);
}

// Checks the rules between sibling protocols of one service on trees built by hand. The services
// overlap by design: port 443 of the first lies within 400-500 of the second.
TEST_F(SecurityPolicy, ServicesAndProtocolsAreChecked) {
  TFwServiceCollection services;
  TFwServiceItem* web = services.Add();
  web->Ports().SetPortsText(QStringLiteral("80, 443"));
  TFwServiceItem* alt = services.Add();
  alt->Ports().SetPortsText(QStringLiteral("400-500"));
  TSPMNodeTree t;
  TSPMNode* root = t.AddRootNode(TSPMNodeId::spmniServices);
  TSPMNode* svc = root->AddChildNode(TSPMNodeId::spmniService);
  // Takes mode and number apart because a protocol counts as "any" by its mode or by the number 0,
  // and the cases below use both ways.
  auto add = [&](KDB_SPMDb::TFwMatchMode mode, int proto) {
    auto* p = static_cast<TProtocolSPMNode*>(svc->AddChildNode(TSPMNodeId::spmniProtocol));
    p->set_proto_mode(mode);
    p->set_proto(std::uint8_t(proto));
    return p;
  };
  using M = KDB_SPMDb::TFwMatchMode;
  auto* tcp1 = add(M::fwmmPositive, 6);
  auto* tcp2 = add(M::fwmmPositive, 6);
  auto* udp = add(M::fwmmPositive, 17);
  auto* tcp3 = add(M::fwmmPositive, 6);
  // SyntaxCheck looks at one node, so the whole tree is walked to collect the messages in tree
  // order.
  auto check = [&] {
    TSPMMessages m;
    t.ForEachNode([&](TSPMNode* n) { n->SyntaxCheck(m); });
    return m;
  };
  // Of three TCP protocols the first passes and each later one is reported. UDP differs in number
  // and is not involved.
  EXPECT_EQ(check(), (TSPMMessages{{spmmiProtocolOverlap, tcp2->Path()}, {spmmiProtocolOverlap, tcp3->Path()}}));
  (void)tcp1;

  // A protocol matching any protocol beside others marks each of the others.
  t.DeleteFromUI(tcp2);
  t.DeleteFromUI(tcp3);
  auto* any = add(M::fwmmDontCare, 6);
  const TSPMMessages withAny = check();
  // The mode "don't care" makes this node match any protocol although its number says 6. The two
  // marked nodes are the remaining TCP and the UDP protocol; the "any" node itself carries no
  // message.
  EXPECT_EQ(std::count_if(withAny.begin(), withAny.end(), [](const TSPMMessage& m) { return m.MessageId == spmmiAnyProtocolWithOthers; }), 2);
  // A second protocol matching any protocol is one of the others too (protocol 0 gives no
  // overlap of its own).
  auto* any2 = add(M::fwmmPositive, 0);
  // With a second "any" node the list grows by that node, while the first one stays unmarked. The
  // expected order is that of the children.
  EXPECT_EQ(check(), (TSPMMessages{{spmmiAnyProtocolWithOthers, tcp1->Path()},
                                   {spmmiAnyProtocolWithOthers, udp->Path()},
                                   {spmmiAnyProtocolWithOthers, any2->Path()}}));
  t.DeleteFromUI(any2);
  t.DeleteFromUI(any);

  // A TCP protocol linking overlapping services is reported; ICMP never is.
  tcp1->FwServiceLinks().Add(web);
  tcp1->FwServiceLinks().Add(alt);
  auto* icmp = add(M::fwmmPositive, 1);
  icmp->FwServiceLinks().Add(web);
  icmp->FwServiceLinks().Add(alt);
  // Both protocols link the same overlapping pair, but only TCP has ports to overlap, so one
  // message results.
  EXPECT_EQ(check(), (TSPMMessages{{spmmiPortOverlap, tcp1->Path()}}));
  EXPECT_EQ(udp->FwServiceLinks().Count(), 0);

  // A service that goes leaves every protocol that linked it.
  services.Delete(alt);
  // Deleting the service removes it from each protocol's links, so no protocol is left pointing at
  // a deleted item. With one service left there is no overlap, and the check below comes out
  // empty.
  EXPECT_EQ(tcp1->FwServiceLinks().Count(), 1);
  EXPECT_EQ(icmp->FwServiceLinks().Count(), 1);
  EXPECT_EQ(check(), TSPMMessages());
}

// Follows the services dialog's way of working without the dialog: copy, edit the copy, mark each
// item's status, apply the copy to the original and save. The statuses decide what ApplyUpdates
// does with an item.
TEST_F(SecurityPolicy, AnEditedCopyOfTheServicesIsAppliedAndSaved) {
  TFwServiceCollection services;
  LoadServices(services);
  TSPMNodeTree t;
  TSPMNode* svc = t.AddRootNode(TSPMNodeId::spmniServices)->AddChildNode(TSPMNodeId::spmniService);
  auto* p = static_cast<TProtocolSPMNode*>(svc->AddChildNode(TSPMNodeId::spmniProtocol));
  TFwServiceItem* ssh = services.FindByRecId(1);
  ASSERT_NE(ssh, nullptr);
  p->FwServiceLinks().Add(ssh);

  // The dialog edits a copy: cancelling it leaves the services as they were.
  {
    TFwServiceCollection copy;
    copy.CloneFrom(services);
    copy.Item(0)->SetName(QStringLiteral("Changed"));
  }
  // The clone was edited and thrown away, and the original has kept its name: items are copied and
  // not shared.
  EXPECT_EQ(services.Item(0)->Name(), QStringLiteral("HTTPS"));

  TFwServiceCollection copy;
  copy.CloneFrom(services);
  EXPECT_TRUE(copy.Equal(services));
  TFwServiceItem* https = copy.Item(0);
  https->Ports().SetPortsText(QStringLiteral("443, 8443"));
  // The ports were changed through the collection that Ports() returns, which does not touch the
  // item's status. This call marks the item as modified so that ApplyUpdates takes it over.
  https->PortsChanged();
  EXPECT_EQ(https->UpdateStatus(), TSPMUpdateStatus::usModified);
  for (int i = 0; i < copy.Count(); ++i)
    if (copy.Item(i)->RecId() == 1) copy.Item(i)->SetUpdateStatus(TSPMUpdateStatus::usDeleted);
  // A deleted item stays in the copy with its status, because ApplyUpdates must still find it.
  // Count() includes it and VisibleCount() does not: three items, two visible.
  EXPECT_EQ(copy.VisibleCount(), 2);
  TFwServiceItem* fresh = copy.Add();
  fresh->SetName(copy.MakeNewName());
  fresh->SetProtocol(17);
  fresh->Ports().SetPortsText(QStringLiteral("5004-5005"));
  // A new item is told from a changed one by this status. It has no master and no record id until
  // the services are saved.
  fresh->SetUpdateStatus(TSPMUpdateStatus::usInserted);
  EXPECT_EQ(fresh->Name(), QStringLiteral("New Protocol Service"));

  TDeletedRecords deleted;
  // Applying updates items in place, adds the inserted one and removes the deleted one: 3 + 1 - 1
  // leaves three. Existing pointers to the remaining services stay usable, and the protocol that
  // linked the deleted service loses its link.
  services.ApplyUpdates(copy, &deleted);
  EXPECT_TRUE(services.Modified());
  ASSERT_EQ(services.Count(), 3);
  EXPECT_EQ(services.FindByRecId(1), nullptr);
  EXPECT_EQ(p->FwServiceLinks().Count(), 0);  // the deleted service left the protocol
  ASSERT_EQ(deleted.Items().size(), 1u);
  EXPECT_EQ(deleted.Items()[0].Table, TSPMTableId::spmtiFwService);
  EXPECT_EQ(deleted.Items()[0].RecId, 1);
  EXPECT_EQ(services.FindByRecId(2)->Ports().PortsText(), QStringLiteral("443, 8443"));

  // Changed services and deleted records are written in the same hold, so another administrator
  // sees both or neither.
  ASSERT_TRUE(SPMDb().Files(TSPMFileId::spmfiFwServices).Save([&] {
    services.Save();
    deleted.SaveDeletedRecords();
  }));
  EXPECT_FALSE(services.Modified());
  TFwServiceCollection again;
  LoadServices(again);
  ASSERT_EQ(again.Count(), 3);
  EXPECT_TRUE(again.Equal(services));
  EXPECT_EQ(again.FindByRecId(1), nullptr);
  // The item added in the copy is sorted first and had no record id. After the save it has one.
  EXPECT_NE(services.Item(0)->RecId(), 0);

  // A service whose record went is not silently added again; the write is cancelled.
  services.Item(0)->SetRecId(999);
  QString error;
  try {
    // The exception from the routine passes through Save after the hold has been cancelled; the
    // check below asks for holders of file 1, the services file.
    SPMDb().Files(TSPMFileId::spmfiFwServices).Save([&] { services.Save(); });
  } catch (const TSPMException& e) {
    error = e.Message();
  }
  EXPECT_TRUE(swr().spm_holders(1).empty());
  EXPECT_EQ(error, QStringLiteral("Internal SPM Error. Cannot find Service Record 999."));
}


// ---- connections ----------------------------------------------------------------------------------

constexpr const char* kSeedInbound = "WAN\\Public\\Internet\\SIP from WAN";
// The same connection as kSeedInbound, seen from its LAN end. A connection appears as two nodes of
// one name, one under each address object it joins.
constexpr const char* kSeedInboundLAN = "LAN\\Private\\Office\\Servers\\Velm system\\SIP from WAN";

// Describes how a connection is built: two twin nodes, each pointing at the other, share one data
// object with the name, action, service and counters. What is changed through one node is
// therefore seen through the other.
TEST_F(SecurityPolicy, TheSeededConnectionJoinsItsTwoNodesAndItsService) {
  TSPMNodeTree t;
  LoadTree(t);
  auto* wan = dynamic_cast<TBoundSPMNode*>(t.FindNode(QString::fromLatin1(kSeedInbound)));
  auto* lan = dynamic_cast<TBoundSPMNode*>(t.FindNode(QString::fromLatin1(kSeedInboundLAN)));
  ASSERT_NE(wan, nullptr);
  ASSERT_NE(lan, nullptr);
  ASSERT_TRUE(wan->HasBoundData());
  EXPECT_EQ(wan->TwinNode(), lan);
  EXPECT_EQ(lan->TwinNode(), wan);
  // For an inbound connection the WAN node is the source and the LAN node the destination. For an
  // outbound one it is the other way round.
  EXPECT_EQ(wan->SPMBoundPoint(), TSPMBoundPoint::spmbpSource);
  EXPECT_EQ(lan->SPMBoundPoint(), TSPMBoundPoint::spmbpDestination);
  TBoundData* b = wan->BoundData();
  EXPECT_EQ(b, lan->BoundData());
  // The operation follows from the direction and the access of both ends. Inbound from a public
  // network to a private host means translating the destination address.
  EXPECT_EQ(b->SPMBoundOperation(), KDB_SPMDb::TSPMBoundOperation::spmboDNAT);
  ASSERT_NE(b->ServiceSPMNode(), nullptr);
  EXPECT_EQ(b->ServiceSPMNode()->Name(), QStringLiteral("SIP"));
  EXPECT_EQ(b->StatRecId(), 3);
  // The first form reads from source to destination, the second starts at the destination with the
  // arrow turned. The statistics window shows the second for this connection.
  EXPECT_EQ(b->BoundText(), QStringLiteral("SIP from WAN : WAN\\Public\\Internet -> LAN\\Private\\Office\\Servers\\Velm system"));
  EXPECT_EQ(b->BoundTextEx(), QStringLiteral("SIP from WAN : LAN\\Private\\Office\\Servers\\Velm system <- WAN\\Public\\Internet"));
  EXPECT_EQ(b->LANAddress(), ip("192.168.1.10"));
  EXPECT_FALSE(t.Modified());
  t.SetPreview(true);
  EXPECT_EQ(wan->Text(), QStringLiteral("SIP from WAN (Action: Permit)"));

  // Renaming either node renames both.
  lan->Renamed(QStringLiteral("  Voice in "));
  // The name is trimmed and reaches the twin and the shared data in one step, so the three cannot
  // disagree.
  EXPECT_EQ(wan->Name(), QStringLiteral("Voice in"));
  EXPECT_EQ(b->Name(), QStringLiteral("Voice in"));
  EXPECT_TRUE(t.Modified());

  // A disabled bound with loaded counters shows them from each point's side.
  b->SetEnabled(false);
  b->SetStatRecs(TSPMBoundPoint::spmbpSource, {5, 500});
  b->SetStatRecs(TSPMBoundPoint::spmbpDestination, {7, 700});
  b->SetStatLoaded(true);
  // Sent and received change places with the point of view. The source counted 5 packets and the
  // destination 7, so the WAN node, being the source, shows Tx 5 and Rx 7, and the LAN node shows
  // the reverse.
  EXPECT_EQ(wan->Text(), QStringLiteral("Voice in (Action: Permit; Packets: Rx - 7, Tx - 5) - Disabled"));
  EXPECT_EQ(lan->Text(), QStringLiteral("Voice in (Action: Permit; Packets: Rx - 5, Tx - 7) - Disabled"));

  // The service goes: the bound keeps its nodes and loses its service.
  t.DeleteFromUI(t.FindNode(QStringLiteral("Services\\SIP")));
  // The connection does not own its service. Deleting the service clears the reference, and the
  // connection is left without one.
  EXPECT_EQ(b->ServiceSPMNode(), nullptr);
  EXPECT_EQ(wan->TwinNode(), lan);
}

// Needs no system, since the rules depend only on the nodes' kinds and on the access of the part
// they stand in.
TEST(SecurityPolicyBounds, OperationsAndAllowedKindsFollowTheSidesAccess) {
  TSPMNodeTree t;
  TSPMNode* lan = t.AddRootNode(TSPMNodeId::spmniLAN);
  TSPMNode* wan = t.AddRootNode(TSPMNodeId::spmniWAN);
  // Finds the access node by name; the lambda's cast on the last line gives both returns the same
  // type.
  auto child = [](TSPMNode* parent, const char* name) {
    for (const auto& c : parent->Children())
      if (c->Name() == QLatin1String(name)) return c.get();
    return static_cast<TSPMNode*>(nullptr);
  };
  TSPMNode* lanPrivNet = child(lan, "Private")->AddChildNode(TSPMNodeId::spmniNetwork);
  TSPMNode* lanPrivHost = child(lan, "Private")->AddChildNode(TSPMNodeId::spmniHost);
  TSPMNode* lanPubHost = child(lan, "Public")->AddChildNode(TSPMNodeId::spmniHost);
  TSPMNode* wanPubNet = child(wan, "Public")->AddChildNode(TSPMNodeId::spmniNetwork);
  TSPMNode* wanPrivNet = child(wan, "Private")->AddChildNode(TSPMNodeId::spmniNetwork);
  using K = KDB_SPMDb::TSPMBoundKind;
  using O = KDB_SPMDb::TSPMBoundOperation;
  struct Row {
    const char* what;
    TSPMNode* lan;
    TSPMNode* wan;
    std::vector<K> allowed;
    O outbound;
  } rows[] = {
      {"private host to public network", lanPrivHost, wanPubNet, {K::spmbkInbound, K::spmbkOutbound}, O::spmboSNAT},
      {"private network to public network", lanPrivNet, wanPubNet, {K::spmbkOutbound}, O::spmboSNAT},
      {"public host to public network", lanPubHost, wanPubNet, {K::spmbkInbound, K::spmbkOutbound}, O::spmboFilter},
      {"private host to private network", lanPrivHost, wanPrivNet, {K::spmbkTunnel}, O::spmboNil},
      {"no address object", child(lan, "Private"), wanPubNet, {}, O::spmboSNAT},
  };
  // Private towards public needs address translation (SNAT), and towards a private LAN network the
  // inbound kind is left out because only a single host can be its target. Public to public is
  // plain filtering. Private to private allows nothing but a tunnel, whose outbound operation is
  // nil.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(AllowedSPMBoundKinds(r.lan, r.wan), r.allowed);
    // The operation is worked out from the access of both sides even where the kind itself is not
    // allowed, as in the row without an address object.
    EXPECT_EQ(SPMBoundOperationOf(K::spmbkOutbound, r.lan->SPMAccess(), r.wan->SPMAccess()), r.outbound);
  }
  // No selection on one side allows nothing, so callers may pass a null node.
  EXPECT_EQ(AllowedSPMBoundKinds(nullptr, wanPubNet), std::vector<K>());
}

// Takes one connection through its whole life: composed, saved, read back and deleted. Four
// records belong to it, two nodes, the XBound record with the shared data and a statistics record,
// and all four have to go in the end.
TEST_F(SecurityPolicy, ANewConnectionIsSavedReadBackAndDeletedWithItsTwin) {
  TSPMNodeTree t;
  TDeletedRecords deleted;
  t.SetDeletedRecords(&deleted);
  LoadTree(t);
  TSPMNode* host = t.FindNode(QStringLiteral("LAN\\Private\\Office\\Servers"))->AddChildNode(TSPMNodeId::spmniHost);
  static_cast<THostSPMNode*>(host)->SetIP(ip("192.168.1.20"));
  TSPMNode* internet = t.FindNode(QStringLiteral("WAN\\Public\\Internet"));
  // The new connection has one node and its data object at first. The twin comes into being when
  // the other end is set.
  auto* out = static_cast<TBoundSPMNode*>(host->AddChildNode(TSPMNodeId::spmniOutbound));
  EXPECT_EQ(out->Name(), QStringLiteral("New Outbound 1"));
  TBoundData* b = out->BoundData();
  EXPECT_EQ(b->nat_port_l(), 1);
  EXPECT_EQ(b->nat_port_h(), 65535);
  EXPECT_TRUE(b->Enabled());
  EXPECT_EQ(b->reject_code(), KDB_SPMDb::TFwRejectCode::fwrcNetUnreach);
  // Setting the far end creates the twin node below that address object and fixes the operation.
  // Here the Internet is the destination, so the twin goes under it.
  b->SetEntitySPMNode(TSPMBoundPoint::spmbpDestination, internet);
  TBoundSPMNode* twin = out->TwinNode();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->Parent(), internet);
  EXPECT_EQ(twin->Name(), QStringLiteral("New Outbound 1"));
  EXPECT_EQ(b->SPMBoundOperation(), KDB_SPMDb::TSPMBoundOperation::spmboSNAT);
  out->SetName(QStringLiteral("Web out"));
  b->SetSPMBoundActionId(KDB_SPMDb::TSPMBoundActionId::spmbaiDeny);
  b->set_reject_code(KDB_SPMDb::TFwRejectCode::fwrcTcpRst);
  b->set_nat_addr_l(ip("203.0.113.1"));
  b->set_nat_addr_h(ip("203.0.113.9"));
  b->SetUsePorts(true);
  b->set_nat_port_l(1024);
  b->set_nat_port_h(2048);
  b->SetMasquerade(true);
  ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  EXPECT_NE(b->InfoRecId(), 0);
  EXPECT_NE(b->StatRecId(), 0);
  // Both nodes refer to the same XBound record, so their contents ids are equal although their
  // node ids differ.
  EXPECT_EQ(out->InfoRecId(), b->InfoRecId());
  EXPECT_EQ(twin->InfoRecId(), b->InfoRecId());

  // A second reading: one bound, its fields and no service (written as the null id).
  TSPMNodeTree again;
  LoadTree(again);
  auto* out2 = dynamic_cast<TBoundSPMNode*>(again.FindNode(QStringLiteral("LAN\\Private\\Office\\Servers\\") + host->Name() + QStringLiteral("\\Web out")));
  ASSERT_NE(out2, nullptr);
  TBoundData* b2 = out2->BoundData();
  // Reading joins the two node records into one connection again by way of that shared record.
  EXPECT_EQ(out2->TwinNode(), again.FindNode(QStringLiteral("WAN\\Public\\Internet\\Web out")));
  EXPECT_EQ(b2->ServiceSPMNode(), nullptr);
  EXPECT_EQ(b2->SPMBoundActionId(), KDB_SPMDb::TSPMBoundActionId::spmbaiDeny);
  EXPECT_EQ(b2->reject_code(), KDB_SPMDb::TFwRejectCode::fwrcTcpRst);
  EXPECT_EQ(b2->nat_addr_h(), ip("203.0.113.9"));
  EXPECT_TRUE(b2->UsePorts());
  EXPECT_EQ(b2->nat_port_l(), 1024);
  EXPECT_EQ(b2->nat_port_h(), 2048);
  EXPECT_TRUE(b2->Masquerade());
  EXPECT_EQ(b2->StatRecId(), b->StatRecId());
  auto* rec = static_cast<KDB_SPMDb::TXBoundRecord*>(SPMDb().Tables(TSPMTableId::spmtiXBound).FindByRecId(b->InfoRecId()));
  ASSERT_NE(rec, nullptr);
  // No service was chosen, and the null id 0 is written for it. Reading turns the 0 back into "no
  // service", as checked above.
  EXPECT_EQ(rec->ServiceNodeRecId, 0);
  EXPECT_EQ(rec->SrcNodeRecId, out->NodeRecId());
  EXPECT_EQ(rec->DstNodeRecId, twin->NodeRecId());

  // Deleting one node of the saved bound takes its twin, and enters both Node records, the
  // XBound record and the Statistics record.
  const std::int32_t outNode = out->NodeRecId(), twinNode = twin->NodeRecId(), xb = b->InfoRecId(), st = b->StatRecId();
  // Clears the list so that the comparison below sees the entries of this one deletion.
  deleted.Clear();
  t.DeleteFromUI(twin);
  EXPECT_EQ(t.FindNode(QStringLiteral("WAN\\Public\\Internet\\Web out")), nullptr);
  EXPECT_EQ(host->ChildCount(), 0);
  std::vector<std::pair<TSPMTableId, std::int32_t>> entered;
  for (const auto& e : deleted.Items()) entered.emplace_back(e.Table, e.RecId);
  const std::vector<std::pair<TSPMTableId, std::int32_t>> want = {
      {TSPMTableId::spmtiNode, twinNode}, {TSPMTableId::spmtiXBound, xb}, {TSPMTableId::spmtiNode, outNode},
      {TSPMTableId::spmtiStatistics, st}};
  // The order is part of the check: the node that was deleted, the shared record, the twin's node
  // and the statistics row. Each appears once, although both nodes refer to the shared record.
  EXPECT_EQ(entered, want);
  ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  SPMDbModule().RefreshAll();
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiXBound).FindByRecId(xb), nullptr);
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiNode).FindByRecId(outNode), nullptr);
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiStatistics).FindByRecId(st), nullptr);
  // The seeded bound is untouched.
  TSPMNodeTree third;
  LoadTree(third);
  // The seeded connection ends at the same WAN network, so it is the likeliest victim of a
  // deletion that reaches too far.
  auto* seed = dynamic_cast<TBoundSPMNode*>(third.FindNode(QString::fromLatin1(kSeedInbound)));
  ASSERT_NE(seed, nullptr);
  EXPECT_NE(seed->TwinNode(), nullptr);
}


// ---- gardens --------------------------------------------------------------------------------------

// The window's two gardens: the easy one loaded, the enhanced one copied from it.
struct Gardens {
  // Declared before the gardens, which are given its address. Members are destroyed in reverse
  // order, so the gardener also outlives them.
  TSPMGardener gardener;
  TSPMGarden easy{TSPMGardenId::spmgiEasy, &gardener};
  TSPMGarden enhanced{TSPMGardenId::spmgiEnhanced, &gardener};
  // From here on the enhanced garden passes its changes to the easy one. The link is made before
  // any content is there.
  Gardens() { enhanced.SetReplica(&easy); }
  TSPMNodeTree& lan() { return *enhanced.Trees(TSPMTreeId::spmtiLAN); }
  TSPMNodeTree& wan() { return *enhanced.Trees(TSPMTreeId::spmtiWAN); }
};

// Shows the division of work between the gardens: the user edits the enhanced one, each edit is
// repeated in the easy one, and the easy one is what gets loaded and saved. Nodes and connections
// of both are tied together through Replica().
TEST_F(SecurityPolicy, TheEnhancedGardenMirrorsItsChangesIntoTheEasyOne) {
  Gardens g;
  ASSERT_TRUE(g.easy.Load());
  // Copies the tree of three roots into three trees of one root each, connections included, since
  // the second argument is false. A copy is not an edit, so neither garden is modified by it.
  g.easy.CopyTo(g.enhanced, false);
  EXPECT_FALSE(g.easy.Modified());
  EXPECT_FALSE(g.enhanced.Modified());
  EXPECT_TRUE(g.enhanced.ReplicaValid());
  ASSERT_EQ(g.enhanced.Trees(TSPMTreeId::spmtiServices)->Nodes().size(), 1u);
  ASSERT_EQ(g.lan().Nodes().size(), 1u);
  EXPECT_EQ(g.lan().Nodes()[0]->Name(), QStringLiteral("LAN"));
  EXPECT_EQ(g.easy.Trees(TSPMTreeId::spmtiEntire)->Nodes().size(), 3u);
  auto* seed = dynamic_cast<TBoundSPMNode*>(g.enhanced.FindNode(QString::fromLatin1(kSeedInbound)));
  ASSERT_NE(seed, nullptr);
  ASSERT_NE(seed->TwinNode(), nullptr);
  // The twins stand in different trees here, LAN and WAN, and the service in a third. References
  // across trees must lead into this garden and not back into the one copied from.
  EXPECT_EQ(seed->TwinNode()->Tree(), &g.lan());
  ASSERT_NE(seed->BoundData()->ServiceSPMNode(), nullptr);
  EXPECT_EQ(seed->BoundData()->ServiceSPMNode()->Tree(), g.enhanced.Trees(TSPMTreeId::spmtiServices));

  // A network added, renamed and given an address in the enhanced garden.
  auto* lab = static_cast<TNetworkSPMNode*>(g.enhanced.FindNode(QStringLiteral("LAN\\Private"))->AddChildNode(TSPMNodeId::spmniNetwork));
  lab->SetName(QStringLiteral("Lab"));
  lab->SetIP(ip("172.16.0.0"));
  lab->SetNML(12);
  // The node is looked up in the easy garden by its new name, so the adding, the rename and the
  // address have all been passed on.
  auto* labEasy = dynamic_cast<TNetworkSPMNode*>(g.easy.FindNode(QStringLiteral("LAN\\Private\\Lab")));
  ASSERT_NE(labEasy, nullptr);
  EXPECT_EQ(labEasy->NML(), 12);
  // The tie runs both ways: the mirrored node knows its counterpart in the enhanced garden, and
  // the ids learned at a save travel back along it.
  EXPECT_EQ(labEasy->Replica(), lab);
  EXPECT_TRUE(g.easy.Modified());

  // A connection composed in the enhanced garden appears with both nodes and its service.
  TSPMNode* host = lab->AddChildNode(TSPMNodeId::spmniHost);
  auto* out = static_cast<TBoundSPMNode*>(host->AddChildNode(TSPMNodeId::spmniOutbound));
  // The far end is set on the enhanced data object, and the easy garden has to create its own twin
  // under its own Internet node.
  out->BoundData()->SetEntitySPMNode(TSPMBoundPoint::spmbpDestination, g.enhanced.FindNode(QStringLiteral("WAN\\Public\\Internet")));
  out->BoundData()->SetServiceSPMNode(static_cast<TServiceSPMNode*>(g.enhanced.FindNode(QStringLiteral("Services\\SIP"))));
  out->SetName(QStringLiteral("Lab out"));
  auto* outEasy = dynamic_cast<TBoundSPMNode*>(g.easy.FindNode(QStringLiteral("LAN\\Private\\Lab\\") + host->Name() + QStringLiteral("\\Lab out")));
  ASSERT_NE(outEasy, nullptr);
  ASSERT_TRUE(outEasy->HasBoundData());
  EXPECT_EQ(outEasy->BoundData()->Replica(), out->BoundData());
  ASSERT_NE(outEasy->TwinNode(), nullptr);
  EXPECT_EQ(outEasy->TwinNode()->Path(), QStringLiteral("WAN\\Public\\Internet\\Lab out"));
  ASSERT_NE(outEasy->BoundData()->ServiceSPMNode(), nullptr);
  // The mirrored connection points at the easy garden's service node. A pointer into the other
  // garden would dangle once that garden is rebuilt.
  EXPECT_EQ(outEasy->BoundData()->ServiceSPMNode()->Tree(), g.easy.Trees(TSPMTreeId::spmtiEntire));
  EXPECT_TRUE(g.enhanced.ReplicaValid());

  // Saving stores the easy garden; the enhanced nodes learn their ids.
  ASSERT_TRUE(g.easy.Save());
  EXPECT_FALSE(g.enhanced.Modified());
  EXPECT_NE(lab->NodeRecId(), 0);
  // Only the easy garden is written, and the ids it receives are handed on to the matching nodes.
  // Without that a later deletion in the enhanced garden would not know which records to remove.
  EXPECT_EQ(lab->NodeRecId(), labEasy->NodeRecId());
  EXPECT_EQ(out->BoundData()->InfoRecId(), outEasy->BoundData()->InfoRecId());
  EXPECT_NE(out->BoundData()->StatRecId(), 0);

  // A deletion in the enhanced garden goes in both, with the records entered once.
  const std::int32_t labNode = lab->NodeRecId();
  // Deleting the network takes the host below it and that host's connection along, and with the
  // connection its twin on the WAN side, in both gardens.
  g.enhanced.Trees(TSPMTreeId::spmtiLAN)->DeleteFromUI(lab);
  EXPECT_EQ(g.easy.FindNode(QStringLiteral("LAN\\Private\\Lab")), nullptr);
  EXPECT_EQ(g.easy.FindNode(QStringLiteral("WAN\\Public\\Internet\\Lab out")), nullptr);
  EXPECT_EQ(g.enhanced.FindNode(QStringLiteral("WAN\\Public\\Internet\\Lab out")), nullptr);
  const auto& del = g.gardener.DeletedNodes().Items();
  // Two trees delete the same node, yet its record is entered a single time, because the gardener
  // keeps one list for both.
  EXPECT_EQ(std::count_if(del.begin(), del.end(), [&](const auto& e) { return e.Table == TSPMTableId::spmtiNode && e.RecId == labNode; }), 1);
  EXPECT_EQ(std::count_if(del.begin(), del.end(), [](const auto& e) { return e.Table == TSPMTableId::spmtiXBound; }), 1);
  EXPECT_TRUE(g.enhanced.ReplicaValid());
  ASSERT_TRUE(g.easy.Save());
  TSPMNodeTree again;
  LoadTree(again);
  EXPECT_EQ(again.FindNode(QStringLiteral("LAN\\Private\\Lab")), nullptr);
  EXPECT_NE(again.FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
}

// Hiding connections takes them out of the enhanced garden only. The easy garden stays complete,
// so a save made meanwhile does not lose them and they can be built again from there.
TEST_F(SecurityPolicy, HiddenConnectionsStayInTheEasyGardenAndComeBack) {
  Gardens g;
  ASSERT_TRUE(g.easy.Load());
  g.easy.CopyTo(g.enhanced, false);
  g.enhanced.SetFiltered(true);
  EXPECT_EQ(g.enhanced.FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  EXPECT_EQ(g.enhanced.FindNode(QString::fromLatin1(kSeedInboundLAN)), nullptr);
  auto* kept = dynamic_cast<TBoundSPMNode*>(g.easy.FindNode(QString::fromLatin1(kSeedInbound)));
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept->TwinNode(), nullptr);
  // Hiding is a matter of view, so it must not switch on the window's Apply button.
  EXPECT_FALSE(g.enhanced.Modified());
  EXPECT_TRUE(g.enhanced.ReplicaValid());

  g.enhanced.SetFiltered(false);
  auto* back = dynamic_cast<TBoundSPMNode*>(g.enhanced.FindNode(QString::fromLatin1(kSeedInbound)));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->HasBoundData());
  // The restored nodes are new objects. Their twins, replicas and statistics id have to be tied up
  // again, which the following checks go through one by one.
  EXPECT_EQ(back->TwinNode(), g.enhanced.FindNode(QString::fromLatin1(kSeedInboundLAN)));
  EXPECT_EQ(back->Replica(), kept);
  EXPECT_EQ(back->BoundData()->Replica(), kept->BoundData());
  EXPECT_EQ(back->BoundData()->StatRecId(), 3);
  EXPECT_TRUE(g.enhanced.ReplicaValid());
  // Renaming the restored connection reaches the easy garden.
  back->SetName(QStringLiteral("Voice"));
  // A rename of the restored node arrives in the easy garden at both ends, which shows that the
  // replica links really work again.
  EXPECT_EQ(kept->Name(), QStringLiteral("Voice"));
  EXPECT_EQ(kept->TwinNode()->Name(), QStringLiteral("Voice"));

  // Switching the style back copies the enhanced garden with its modified state.
  g.enhanced.CopyTo(g.easy, false);
  EXPECT_TRUE(g.easy.Modified());
  EXPECT_TRUE(g.enhanced.Modified());
  // The copy goes from the enhanced garden back to the easy one here. It carries the modified
  // state along, since the rename has not been saved.
  EXPECT_NE(g.easy.FindNode(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system\\Voice")), nullptr);

  // A copy made while the connections are hidden leaves them out.
  TSPMGarden other(TSPMGardenId::spmgiEnhanced, &g.gardener);
  // True leaves the connections out of the copy. The address objects are still there, as the
  // second check shows.
  g.easy.CopyTo(other, true);
  EXPECT_EQ(other.FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  EXPECT_NE(other.FindNode(QStringLiteral("LAN\\Private\\Office")), nullptr);
}

TEST(SecurityPolicyGardens, InterfaceNamesAndAllowedKindsComeFromTheGarden) {
  TSPMGardener gardener;
  TSPMGarden enhanced(TSPMGardenId::spmgiEnhanced, &gardener);
  // Without an interface node in the trees the garden answers with built-in names. Once the LAN
  // root has a name of its own, that one is used.
  EXPECT_EQ(enhanced.SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface::spmbpifWAN), QStringLiteral("Ethernet 2"));
  EXPECT_EQ(enhanced.SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface::spmbpifLAN), QStringLiteral("Ethernet 1"));
  TSPMNodeTree& lan = *enhanced.Trees(TSPMTreeId::spmtiLAN);
  TSPMNodeTree& wan = *enhanced.Trees(TSPMTreeId::spmtiWAN);
  auto* lanRoot = static_cast<TIfaceSPMNode*>(lan.AddRootNode(TSPMNodeId::spmniLAN));
  wan.AddRootNode(TSPMNodeId::spmniWAN);
  lanRoot->SetIfName(QStringLiteral("eth9"));
  EXPECT_EQ(enhanced.SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface::spmbpifLAN), QStringLiteral("eth9"));
  // The roots exist but no address object is selected yet, so nothing may be offered.
  EXPECT_TRUE(enhanced.AllowedSPMBoundKinds().empty());
  lan.SetSelected(lan.FindNode(QStringLiteral("LAN\\Private"))->AddChildNode(TSPMNodeId::spmniHost));
  wan.SetSelected(wan.FindNode(QStringLiteral("WAN\\Public"))->AddChildNode(TSPMNodeId::spmniNetwork));
  // The answer comes from the selections of the LAN and WAN trees, here a private host and a
  // public network. The easy garden has a single tree and so cannot hold two selections; it offers
  // nothing.
  EXPECT_EQ(enhanced.AllowedSPMBoundKinds(), (std::vector<KDB_SPMDb::TSPMBoundKind>{KDB_SPMDb::TSPMBoundKind::spmbkInbound, KDB_SPMDb::TSPMBoundKind::spmbkOutbound}));
  TSPMGarden easy(TSPMGardenId::spmgiEasy, &gardener);
  EXPECT_TRUE(easy.AllowedSPMBoundKinds().empty());
}


// ---- messages -------------------------------------------------------------------------------------

TEST_F(SecurityPolicy, TheCheckListsTheNodesProblemsWithTheirTypesAndPaths) {
  Gardens g;
  ASSERT_TRUE(g.easy.Load());
  g.easy.CopyTo(g.enhanced, false);
  // The seeded policy is free of messages, so whatever is found further down comes from the two
  // nodes added next.
  EXPECT_EQ(SPMSyntaxCheck(g.enhanced), TSPMMessages());
  auto* net = static_cast<TNetworkSPMNode*>(g.enhanced.FindNode(QStringLiteral("LAN\\Private\\Office")));
  auto* sub = static_cast<TNetworkSPMNode*>(net->AddChildNode(TSPMNodeId::spmniNetwork));
  sub->SetName(QStringLiteral("Outside"));
  sub->SetIP(ip("10.0.0.0"));
  sub->SetNML(28);
  // Both ends, .50 and .40, lie inside the network, so the reversed order is the single thing
  // wrong with this range.
  auto* range = static_cast<THostSPMNode*>(net->AddChildNode(TSPMNodeId::spmniIPRange));
  range->SetName(QStringLiteral("Backwards"));
  range->SetIP(ip("192.168.1.50"));
  range->SetHighIP(ip("192.168.1.40"));
  const TSPMMessages m = SPMSyntaxCheck(g.enhanced);
  ASSERT_EQ(m.size(), 2u);
  struct Row {
    TSPMMessageId id;
    const char* row;
    TSPMMessageType type;
    bool opens;
  } rows[] = {
      {spmmiNetworkRangeError,
       "[Error] The child item (network, ip range, host) should always be within address range of a parent item. "
       "(\"LAN\\Private\\Office\\Outside\")",
       spmmtError, true},
      {spmmiIPRangeInvalidRange, "[Error] Invalid address range. (\"LAN\\Private\\Office\\Backwards\")", spmmtError, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    // Looked up by id, since the order of the messages is not what this test is about.
    auto it = std::find_if(m.begin(), m.end(), [&](const TSPMMessage& x) { return x.MessageId == r.id; });
    ASSERT_NE(it, m.end());
    EXPECT_EQ(MessageRowText(*it), QString::fromLatin1(r.row));
    EXPECT_EQ(MessageType(*it), r.type);
    // OpenNode tells whether a double-click on the message should also open the node's dialog,
    // besides selecting the node.
    EXPECT_EQ(SPMMessageRecs(r.id).OpenNode, r.opens);
  }
  EXPECT_EQ(MessageCountOfType(m, spmmtError), 2);
  EXPECT_EQ(MessageCountOfType(m, spmmtWarning), 0);
  // Messages about the whole policy carry no location.
  const TSPMMessage damaged{spmmiSPMDBDamaged, QString(), QString()};
  EXPECT_EQ(MessageRowText(damaged), QStringLiteral("[Fatal Error] SPM DB is damaged."));
  // The type of a message decides the word in front: fatal error, error or warning. With an empty
  // location the part in brackets is left out.
  EXPECT_EQ(MessageRowText({spmmiBridgingMode, QString(), QString()}),
            QStringLiteral("[Warning] System is in Bridging Mode. SPM is not active."));
  // A message that brings its own text shows that instead of the standard one for its id.
  EXPECT_EQ(MessageRowText({spmmiPortOverlap, QStringLiteral("Services\\Web"), QStringLiteral("Own text")}),
            QStringLiteral("[Warning] Own text (\"Services\\Web\")"));
}


// ---- the window -----------------------------------------------------------------------------------

template <class T>
T* Child(QWidget* w, const char* name) {
  // A value has to be returned, so an EXPECT is used and not an ASSERT. A wrong name is reported
  // with its text, and the null then goes to the caller.
  T* c = w->findChild<T*>(QLatin1String(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Walks through one session as a user has it: load, add, rename, refuse, connect, check, apply and
// close with a save. The steps build on each other, and names such as "New Network 2" further down
// depend on what was added before.
TEST_F(SecurityPolicy, TheWindowLoadsEditsAndSavesThePolicy) {
  AutoAccept accept;  // the added nodes' dialogs
  // The window deletes itself after closing, hence the plain new. frmSecurityPolicyManager()
  // returns the open instance and null after it is gone.
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(760, 520);
  w->show();
  EXPECT_EQ(frmSecurityPolicyManager(), w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Security Policy Manager"));
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  ASSERT_EQ(lan->topLevelItemCount(), 1);
  EXPECT_EQ(lan->topLevelItem(0)->text(0), QStringLiteral("LAN (Inside)"));
  EXPECT_EQ(Child<QTreeWidget>(w, "trWAN")->topLevelItem(0)->text(0), QStringLiteral("WAN (Outside)"));
  EXPECT_EQ(Child<QTreeWidget>(w, "trServices")->topLevelItem(0)->text(0), QStringLiteral("Services"));
  auto* ok = Child<QPushButton>(w, "btOK");
  auto* close = Child<QPushButton>(w, "btClose");
  // Nothing has been changed yet: Apply is off and the other button reads "Close". With a pending
  // change it becomes "Cancel".
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(close->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(Child<VelmGrid::TVedavoGrid>(w, "grMessages")->isVisible());

  // The add commands follow the selected node.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  auto* addGroup = Child<QAction>(w, "cmdAddLANHostGroup");
  EXPECT_TRUE(addGroup->isVisible());
  EXPECT_FALSE(Child<QAction>(w, "cmdAddService")->isVisible());
  EXPECT_FALSE(Child<QAction>(w, "cmdAddWANHostGroup")->isVisible());
  // The command opens the new node's dialog and does not return until that is closed; the timer of
  // `accept` does so.
  addGroup->trigger();
  EXPECT_NE(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office\\New Host Group 1")), nullptr);
  EXPECT_NE(w->EasyGarden().FindNode(QStringLiteral("LAN\\Private\\Office\\New Host Group 1")), nullptr);
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(close->text(), QStringLiteral("&Cancel"));

  // Renaming: a bad name is refused with the rule's text and nothing changes.
  NewMessages();
  w->RenameNode(QStringLiteral("Lab/1"));
  EXPECT_TRUE(NewMessages().startsWith(QStringLiteral("Cannot rename New Host Group 1:")));
  w->RenameNode(QStringLiteral("Lab"));
  // The refused name left the node selected, so the second rename acts on the same node and the
  // current path follows it.
  EXPECT_EQ(w->NodeForAction()->Path(), QStringLiteral("LAN\\Private\\Office\\Lab"));

  // A tunnel (private to private) is only pointed to the VPN configuration.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Private")));
  Child<QAction>(w, "cmdAddWANNetwork")->trigger();
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system")));
  auto* tunnel = Child<QAction>(w, "cmdAddLANTunnel");
  EXPECT_TRUE(tunnel->isVisible());
  EXPECT_FALSE(Child<QAction>(w, "cmdAddLANOutbound")->isVisible());  // private to private
  // The count is kept so that the tunnel command can be shown to have added nothing; its sole
  // effect is the message.
  const int children = w->NodeForAction()->ChildCount();
  tunnel->trigger();
  EXPECT_EQ(NewMessages(), QStringLiteral("Please go to VPN configuration screen and configure there"));
  EXPECT_EQ(w->NodeForAction()->ChildCount(), children);

  // An outbound connection from the host to the Internet takes the WAN selection as its other end.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  // The order of these two selections matters. The WAN object stays selected in its own tree while
  // the LAN host becomes the node the commands act on, and the new connection joins the two.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system")));
  auto* outbound = Child<QAction>(w, "cmdAddLANOutbound");
  ASSERT_TRUE(outbound->isVisible());
  outbound->trigger();
  // Both ends are checked in the enhanced garden and the far one in the easy garden as well, which
  // is the garden that will be saved.
  auto* out = dynamic_cast<TBoundSPMNode*>(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system\\New Outbound 1")));
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->TwinNode(), nullptr);
  EXPECT_EQ(out->TwinNode()->Path(), QStringLiteral("WAN\\Public\\Internet\\New Outbound 1"));
  EXPECT_NE(w->EasyGarden().FindNode(QStringLiteral("WAN\\Public\\Internet\\New Outbound 1")), nullptr);

  // A range error is listed in the message pane (the check and the count through the window's
  // UI-test commands).
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  // A new subnet starts without an address inside Office, which makes it a ready example of a
  // range error.
  Child<QAction>(w, "cmdAddLANSubnet")->trigger();
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(w));
  ASSERT_NE(wrapper, nullptr);
  TUTCRequest request;
  // The request lives outside the lambda because the wrapper is handed its address and uses it in
  // the call that follows the return.
  auto utc = [&](const char* name) {
    request = TUTCRequest{};
    request.name = name;
    wrapper->SetParams(&request);
    return wrapper.get();
  };
  // The command answers 0 and leaves the count to be fetched by a separate get.
  EXPECT_EQ(utc("SyntaxCheck")->UTCCommand(), 0);
  EXPECT_EQ(utc("Messages")->UTCGet(), QStringLiteral("1"));
  auto* grid = Child<VelmGrid::TVedavoGrid>(w, "grMessages");
  EXPECT_TRUE(grid->isVisible());
  ASSERT_EQ(grid->DataRowCount(), 1);
  // No header row; the icon and the text shown, the type and the location hidden.
  EXPECT_EQ(grid->HeaderRowCount(), 0);
  // Column 1 holds the type, 2 the location and 3 the text; 0 is the icon. The hidden columns
  // still have values, and a double-click works from the location.
  EXPECT_EQ(grid->Cells(1, 0).toString(), QStringLiteral("Error"));
  EXPECT_EQ(grid->Cells(2, 0).toString(), QStringLiteral("LAN\\Private\\Office\\New Network 2"));
  EXPECT_EQ(grid->Cells(3, 0).toString(),
            QStringLiteral("[Error] The child item (network, ip range, host) should always be within address range of a "
                           "parent item. (\"LAN\\Private\\Office\\New Network 2\")"));
  {
    QStringList shown;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->AllItems(i)->Visible()) shown << QString::number(grid->Columns()->AllItems(i)->Tag());
    EXPECT_EQ(shown, QStringList({"0", "3"}));
    EXPECT_EQ(grid->Columns()->AllItems(0)->Width(), 27);
    // The text fills the rest of the row.
    screenpicture::Settle(20);  // the pane laid out
    EXPECT_EQ(grid->CellRect(0, 0).width(), 27);
    EXPECT_GE(grid->CellRect(1, 0).right(), grid->viewport()->width() - 20);
  }
  // Deletes the current node, the new subnet. The question is answered Yes in test mode, and the
  // message list is empty after the next check.
  w->DeleteNode();
  // Names are unique per kind across the garden: the WAN network above is New Network 1.
  EXPECT_EQ(NewMessages(), QStringLiteral("Are you sure you want to delete the New Network 2?"));
  EXPECT_EQ(utc("SyntaxCheck")->UTCCommand(), 0);
  EXPECT_EQ(grid->DataRowCount(), 0);
  EXPECT_EQ(utc("Messages")->UTCGet(), QStringLiteral("0"));
  EXPECT_FALSE(grid->isVisible());

  // Apply writes the policy (its steps timed in the debug output); another reading sees it.
  ClearSPMDebugLines();
  // The click saves and runs through the whole protocol of the file, so the debug lines list each
  // step in turn.
  ok->click();
  QStringList points;
  for (const QString& line : SPMDebugLines())
    if (line.startsWith(QStringLiteral("PitPoint"))) points << line.section(QLatin1Char('"'), 1, 1);
  // The exact order is checked because it is the order the lock needs: look for outside changes,
  // take the write hold, write configuration, services and tree, submit, wait, end the hold and
  // only then update the status.
  EXPECT_EQ(points, QStringList({QStringLiteral("TfrmSecurityPolicyManager.Save enter"), QStringLiteral("FdlgProgress.StartProgress"),
                                 QStringLiteral("if not TryLoadNew then"),
                                 QStringLiteral("AFile.InsistentQueryOperation(spmfoiWrite, spmfopiBegin)"),
                                 QStringLiteral("AFile.BeginWork"), QStringLiteral("SaveConfig"), QStringLiteral("FwServices.Save"),
                                 QStringLiteral("FSPMGardens[spmgiEasy].Save"), QStringLiteral("AFile.Submit"),
                                 QStringLiteral("AFile.Wait"), QStringLiteral("ADelayBefore"),
                                 QStringLiteral("AFile.QueryOperation(spmfoiWrite, spmfopiEnd)"), QStringLiteral("ADelayAfter"),
                                 QStringLiteral("AFile.EndWork"), QStringLiteral("SPMDb.UpdateSPMDbStatus"),
                                 QStringLiteral("TfrmSecurityPolicyManager.Save leave")}));
  EXPECT_TRUE(SPMDebugLines().contains(QStringLiteral("---------------- PitStop ----------------")));
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(close->text(), QStringLiteral("&Close"));
  {
    TSPMNodeTree again;
    // A separate tree is read from the system, so the checks do not depend on what the window
    // believes it has saved.
    LoadTree(again);
    EXPECT_NE(again.FindNode(QStringLiteral("LAN\\Private\\Office\\Lab")), nullptr);
    EXPECT_EQ(again.FindNode(QStringLiteral("LAN\\Private\\Office\\New Network 2")), nullptr);
    auto* saved = dynamic_cast<TBoundSPMNode*>(again.FindNode(QStringLiteral("WAN\\Public\\Internet\\New Outbound 1")));
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved->TwinNode(), nullptr);
  }

  // Closing with changes asks and (answered Yes) saves them.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services")));
  Child<QAction>(w, "cmdAddService")->trigger();
  NewMessages();
  // Closing asks, the answer is Yes, and the save has to be complete before the window goes.
  w->close();
  EXPECT_EQ(NewMessages(), QStringLiteral("Save changes?"));
  // The window is deleted by a posted event, so events are served before the instance is expected
  // to be null.
  screenpicture::Settle(50);
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
  TSPMNodeTree again;
  LoadTree(again);
  EXPECT_NE(again.FindNode(QStringLiteral("Services\\New Service 1")), nullptr);
}

// Deleting an address object while the connections are hidden deletes its connections and their
// far ends too: the saved policy, read again, holds no one-sided connection.
TEST_F(SecurityPolicy, AnAddressDeletedWithTheConnectionsHiddenTakesItsConnectionsAlong) {
  AutoAccept accept;  // "Are you sure you want to delete ..."
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(760, 520);
  w->show();
  // Triggering toggles the switch, and a new window starts with connections shown, so this hides
  // them.
  Child<QAction>(w, "aConnections")->trigger();
  ASSERT_FALSE(w->ConnectionsVisible());
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  auto* del = Child<QAction>(w, "cmdDelete");
  ASSERT_TRUE(del->isEnabled());
  del->trigger();
  // The connection is not visible in the enhanced garden, so the deletion has to find it in the
  // easy one. Its LAN end would otherwise be saved without a partner.
  EXPECT_EQ(w->EasyGarden().FindNode(QString::fromLatin1(kSeedInboundLAN)), nullptr);
  Child<QPushButton>(w, "btOK")->click();
  TSPMNodeTree again;
  LoadTree(again);
  EXPECT_EQ(again.FindNode(QStringLiteral("WAN\\Public\\Internet")), nullptr);
  EXPECT_NE(again.FindNode(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system")), nullptr);
  EXPECT_EQ(again.FindNode(QString::fromLatin1(kSeedInboundLAN)), nullptr);
  // Walks the policy read back from the system and asks each remaining connection for its twin, so
  // a one-sided record anywhere would be found.
  again.ForEachNode([](TSPMNode* n) {
    if (auto* b = dynamic_cast<TBoundSPMNode*>(n)) EXPECT_NE(b->TwinNode(), nullptr) << n->Path().toStdString();
  });
  w->close();
  screenpicture::Settle(50);
}

TEST_F(SecurityPolicy, TheWindowOpensLoadsAndSavesAgainAfterANewLogin) {
  // Opens a window the same way four times below, as different states of the login are tried out.
  auto open = [] {
    auto* w = new TfrmSecurityPolicyManager;
    PlainNames(w);
    w->show();
    return w;
  };
  TfrmSecurityPolicyManager* w = open();
  ASSERT_EQ(frmSecurityPolicyManager(), w);
  w->close();
  // Delivers the pending deletion at once. Without it the old window would still be registered
  // when the next one is made.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(frmSecurityPolicyManager(), nullptr);
  // A new login: the system names this program's holds with another id now.
  const std::uint32_t before = tree().UserRId;
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("admin"), QLatin1String(kPassword)));
  SPMDbModule().RefreshAll();
  w = open();
  ASSERT_EQ(frmSecurityPolicyManager(), w);
  // The id the system gave for holds belongs to a login. A window that went on using the old one
  // would have its steps refused.
  EXPECT_NE(tree().UserRId, before);
  EXPECT_EQ(Child<QTreeWidget>(w, "trLAN")->topLevelItem(0)->text(0), QStringLiteral("LAN (Inside)"));
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());  // the read ended, no lock stays
  // The reconnect notice reloads through the same hold, and a save goes through.
  qtvcl::MessageBus::Send(w, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_TRUE(swr().spm_holders(kTreeFile).empty());
  EXPECT_TRUE(tree().Save([] {}));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A window whose first load fails leaves nothing behind: the next one opens.
  disconnect_from_velm();
  // The constructor loads the policy and may throw without a connection. If it does not, the
  // object is deleted at once; in both cases no instance may remain registered.
  try {
    delete new TfrmSecurityPolicyManager;
  } catch (...) {
  }
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("admin"), QLatin1String(kPassword)));
  SPMDbModule().RefreshAll();
  w = open();
  EXPECT_EQ(frmSecurityPolicyManager(), w);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each tree keeps its own selection, so the window has to remember which tree was turned to last.
// A click or the keyboard focus decides it, even when the selected item of that tree does not
// change.
TEST_F(SecurityPolicy, CommandsActOnTheTreeTheUserTurnedTo) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(760, 520);
  w->show();
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  auto* wan = Child<QTreeWidget>(w, "trWAN");
  auto click = [](QTreeWidget* t, QTreeWidgetItem* it) {
    ASSERT_NE(it, nullptr);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(it).center());
  };
  // Collects the visible add commands in sorted order, so that two sets can be compared as lists.
  const auto shown = [w] {
    QStringList names;
    for (QAction* a : w->findChildren<QAction*>())
      if (a->objectName().startsWith(QLatin1String("cmdAdd")) && a->isVisible()) names << a->objectName();
    names.sort();
    return names;
  };
  click(lan, lan->topLevelItem(0));
  EXPECT_EQ(w->NodeForAction()->Path(), QStringLiteral("LAN"));
  const QStringList lanCommands = shown();
  click(wan, wan->topLevelItem(0));
  EXPECT_EQ(w->NodeForAction()->Path(), QStringLiteral("WAN"));
  // A click on the item already selected in the LAN tree takes the commands back there.
  click(lan, lan->currentItem());
  // The clicked item was already current, so the tree reports no change of selection. The commands
  // have to follow the click itself.
  EXPECT_EQ(w->NodeForAction()->Path(), QStringLiteral("LAN"));
  EXPECT_EQ(shown(), lanCommands);
  EXPECT_FALSE(Child<QAction>(w, "cmdAddWANNetwork")->isVisible());
  // So does the keyboard focus.
  wan->setFocus(Qt::TabFocusReason);
  // The event is sent by hand so that the handler runs whether or not the window is the active
  // one.
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(wan, &in);
  EXPECT_EQ(w->NodeForAction()->Path(), QStringLiteral("WAN"));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SecurityPolicy, TheWindowPicture) {
  AutoAccept accept;  // the added nodes' dialogs
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(760, 520);
  w->show();
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  Child<QAction>(w, "cmdAddLANSubnet")->trigger();
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  // Time for layout and painting to finish; a grab made too early would differ from the stored
  // picture.
  screenpicture::Settle(300);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SecurityPolicyManager"));
  // The added subnet is still pending. Clearing the flag makes the close go through without a
  // question, whose answer Yes would save it.
  w->SPMGarden().SetModified(false);
  w->close();
  screenpicture::Settle(50);
}


TEST_F(SecurityPolicy, TheWindowKeepsItsEditsWhileAnotherAdministratorHoldsThePolicy) {
  AutoAccept accept;  // the added nodes' dialogs
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services")));
  Child<QAction>(w, "cmdAddService")->trigger();
  // Another holder writes to the tree file, so the window's insistent save runs out of retries and
  // gives up.
  swr().spm_hold(kTreeFile, "second", true);
  NewMessages();
  auto* ok = Child<QPushButton>(w, "btOK");
  ok->click();
  EXPECT_EQ(NewMessages(), QStringLiteral("Cannot save. Velm returned the error \"The file \"SPM Tree\" is locked for writing by second\""));
  EXPECT_FALSE(waits.empty());  // retried with waits that do not block
  // After the refusal the edit is still pending and Apply stays available, so the user can simply
  // try again.
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_NE(w->SPMGarden().FindNode(QStringLiteral("Services\\New Service 1")), nullptr);
  // Released, Apply saves the edits: the refusal did not make the file look changed outside.
  swr().spm_release("second");
  // The refused attempt must not have upset the remembered version; otherwise this click would ask
  // about reloading and the edit would be lost.
  ok->click();
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_FALSE(ok->isEnabled());
  TSPMNodeTree t;
  LoadTree(t);
  EXPECT_NE(t.FindNode(QStringLiteral("Services\\New Service 1")), nullptr);
  w->close();
  screenpicture::Settle(50);
}


// ---- node dialogs ---------------------------------------------------------------------------------

TEST(SecurityPolicyDialogs, BadEntriesKeepTheDialogOpenAndChangeNothing) {
  // The policy is built by hand, without a system: the dialogs work on nodes and need no
  // connection for these checks.
  TSPMNodeTree t;
  TSPMNode* services = t.AddRootNode(TSPMNodeId::spmniServices);
  TSPMNode* web = services->AddChildNode(TSPMNodeId::spmniService);
  web->SetName(QStringLiteral("Web"));
  services->AddChildNode(TSPMNodeId::spmniService)->SetName(QStringLiteral("Mail"));
  TSPMNode* lan = t.AddRootNode(TSPMNodeId::spmniLAN);
  auto* net = static_cast<TNetworkSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private"))->AddChildNode(TSPMNodeId::spmniNetwork));
  net->SetName(QStringLiteral("Office"));
  net->SetIP(ip("192.168.1.0"));
  net->SetNML(24);
  TSPMNode* group = net->AddChildNode(TSPMNodeId::spmniHostGroup);
  group->SetName(QStringLiteral("Servers"));
  net->AddChildNode(TSPMNodeId::spmniHostGroup)->SetName(QStringLiteral("Desks"));
  auto* range = static_cast<THostSPMNode*>(net->AddChildNode(TSPMNodeId::spmniIPRange));
  range->SetName(QStringLiteral("Pool"));
  range->SetIP(ip("192.168.1.100"));
  range->SetHighIP(ip("192.168.1.120"));
  auto* host = static_cast<THostSPMNode*>(net->AddChildNode(TSPMNodeId::spmniHost));
  host->SetName(QStringLiteral("Printer"));
  host->SetIP(ip("192.168.1.9"));
  // The high address differs from the low one although this is a plain host. The dialog shows it
  // disabled, and the test follows what becomes of it.
  host->SetHighIP(ip("192.168.1.250"));
  (void)lan;

  const QString badChars = QStringLiteral("A node name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |");
  const QString taken = QStringLiteral("A node with the name you specified already exists.\r\nSpecify a different node name.");
  // Null leaves a field as it was read, while an empty message means that OK is accepted. The
  // range and host rows keep their names, so the addresses are judged alone.
  struct Row {
    const char* what;
    TSPMNode* node;
    const char* name;
    const char* low;   // null: unchanged
    const char* high;  // null: unchanged
    QString message;   // empty: accepted
  } rows[] = {
      {"service name with a slash", web, "Web/1", nullptr, nullptr, QStringLiteral("Cannot rename Web:\r\n") + badChars},
      {"service name of a sibling", web, "mail", nullptr, nullptr, QStringLiteral("Cannot rename Web:\r\n") + taken},
      {"service under a new name", web, "  Web2 ", nullptr, nullptr, QString()},
      {"host group name with a colon", group, "A:B", nullptr, nullptr, QStringLiteral("Cannot rename Servers:\r\n") + badChars},
      {"host group name of a sibling", group, "DESKS", nullptr, nullptr, QStringLiteral("Cannot rename Servers:\r\n") + taken},
      {"network name with a pipe", net, "Of|fice", nullptr, nullptr, QStringLiteral("Cannot rename Office:\r\n") + badChars},
      {"range backwards", range, "Pool", "192.168.1.130", "192.168.1.120", QStringLiteral("Invalid address range.")},
      {"range of one address", range, "Pool", "192.168.1.120", "192.168.1.120", QString()},
      {"host is not range-checked", host, "Printer", "192.168.1.200", nullptr, QString()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const QString before = r.node->Name();
    std::unique_ptr<TSPMDialog> d(CreateSPMDialog(r.node, nullptr));
    ASSERT_NE(d, nullptr);
    d->SetSPMNode(r.node);
    d->Prepare();
    d->ReadNodeRec();
    d->edName->setText(QString::fromLatin1(r.name));
    if (auto* h = dynamic_cast<TdlgSPMHost*>(d.get())) {
      // The high address and its label take part only for a range.
      const auto* label = d->findChild<QLabel*>(QStringLiteral("lbHighIP"));
      ASSERT_NE(label, nullptr);
      // The checkbox follows the node's kind: a range enables the second address, a host disables
      // it.
      EXPECT_EQ(label->isEnabled(), h->cbRange->isChecked());
      if (r.low) h->edIP->SetText(QString::fromLatin1(r.low));
      if (r.high) h->edHighIP->SetText(QString::fromLatin1(r.high));
    }
    NewMessages();
    d->accept();
    EXPECT_EQ(NewMessages(), r.message);
    EXPECT_EQ(d->result() == QDialog::Accepted, r.message.isEmpty());
    EXPECT_EQ(r.node->Name(), before);  // nothing is taken before OK closes the dialog
    // Writing is a separate step after the dialog has closed, so Cancel needs no undo. In the rows
    // that are refused this line is skipped and the node stays as it was.
    if (d->result() == QDialog::Accepted) d->WriteNodeRec();
  }
  EXPECT_EQ(web->Name(), QStringLiteral("Web2"));
  EXPECT_EQ(range->IP(), ip("192.168.1.120"));
  EXPECT_EQ(host->IP(), ip("192.168.1.200"));
  // The low address was moved to .200 and the stored .250 came back untouched. For a plain host
  // the relation of the two is not checked.
  EXPECT_EQ(host->HighIP(), ip("192.168.1.250"));  // a plain host sends its high address unchanged
  EXPECT_TRUE(range->IsRange());
  EXPECT_FALSE(host->IsRange());

  // The mask length stops at 31; a subnet is named so.
  auto* sub = static_cast<TNetworkSPMNode*>(net->AddChildNode(TSPMNodeId::spmniNetwork));
  auto d = std::make_unique<TdlgSPMNetwork>();
  d->SetSPMNode(sub);
  d->ReadNodeRec();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Subnet"));
  d->edMask->SetValue(32);
  // The editor corrects 32 to 31 instead of refusing it, so a single address cannot be entered as
  // a network.
  EXPECT_EQ(d->edMask->GetValue(), 31);
  d->edIP->SetText(QStringLiteral("192.168.1.128"));
  d->edMask->SetValue(25);
  d->accept();
  d->WriteNodeRec();
  EXPECT_EQ(sub->NML(), 25);
  EXPECT_EQ(sub->IP(), ip("192.168.1.128"));

  // Read-only: the caption says so and nothing can be changed.
  std::unique_ptr<TSPMDialog> ro(CreateSPMDialog(web, nullptr));
  ro->SetSPMNode(web);
  // The right to edit is set before ReadNodeRec here, and both the caption and the enabled state
  // follow it.
  ro->SetEditAllowed(false);
  ro->ReadNodeRec();
  EXPECT_EQ(ro->windowTitle(), QStringLiteral("Service (Read Only)"));
  EXPECT_FALSE(ro->edName->isEnabled());
  EXPECT_FALSE(ro->btnOk->isEnabled());
}

TEST_F(SecurityPolicy, TheNodeDialogPictures) {
  TSPMNodeTree t;
  LoadTree(t);
  struct Row {
    const char* path;
    const char* picture;
  } rows[] = {
      {"Services\\SIP", "SPMServiceDialog"},
      {"LAN\\Private\\Office", "SPMNetworkDialog"},
      {"LAN\\Private\\Office\\Servers", "SPMHostGroupDialog"},
      {"LAN\\Private\\Office\\Servers\\Velm system", "SPMHostDialog"},
  };
  // Each dialog is read from the seeded node and grabbed without being run modally, so nothing has
  // to close it; the unique_ptr destroys it at the end of the round.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    TSPMNode* n = t.FindNode(QString::fromLatin1(r.path));
    ASSERT_NE(n, nullptr);
    std::unique_ptr<TSPMDialog> d(CreateSPMDialog(n, nullptr));
    d->SetSPMNode(n);
    d->ReadNodeRec();
    d->show();
    screenpicture::Settle(150);
    screenpicture::Compare(d->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QString::fromLatin1(r.picture));
  }
}


// ---- the select, address, connection and protocol dialogs -----------------------------------------

TEST_F(SecurityPolicy, TheSelectDialogsOfferOnlyWhatTheyMayReturn) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  QString path;
  AnswerModal([](QDialog* d) {
    auto* s = qobject_cast<TdlgSPMSelect*>(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Select Entity"));
    EXPECT_EQ(s->SelectedPath(), QStringLiteral("LAN\\Private\\Office"));  // the current path
    ASSERT_EQ(s->SPMTreeView()->topLevelItemCount(), 1);                   // the LAN root only
    // Nodes above the selectable ones are shown for orientation but do not enable OK. An entity is
    // a network, a host group or a host and not a root or an access node.
    const struct {
      const char* path;
      bool ok;
    } rows[] = {{"LAN", false},
                {"LAN\\Private", false},
                {"LAN\\Private\\Office", true},
                {"LAN\\Private\\Office\\Servers", true},
                {"LAN\\Private\\Office\\Servers\\Velm system", true}};
    for (const auto& r : rows) {
      SCOPED_TRACE(r.path);
      // SelectPath answers whether the node is offered in this dialog at all, and the OK button
      // whether it may be returned. The two are checked apart.
      EXPECT_TRUE(s->SelectPath(QString::fromLatin1(r.path)));
      EXPECT_EQ(s->btnOk->isEnabled(), r.ok);
    }
    // Only the asked access, and no connections.
    EXPECT_FALSE(s->SelectPath(QStringLiteral("LAN\\Public")));
    EXPECT_FALSE(s->SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system\\SIP from WAN")));
    s->SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers"));
    s->btnOk->click();
  });
  // The answer has been queued before this call, because TrySelect returns only after its dialog
  // is closed. The chosen path comes back through the reference argument and is written only on
  // OK.
  EXPECT_TRUE(w->TrySelect(w, TRootSPMNodeKind::rspmnkLAN, TSPMSelectId::spmsiEntity, QStringLiteral("LAN\\Private\\Office"),
                           path, TSPMAccess::spmaPrivate));
  EXPECT_EQ(path, QStringLiteral("LAN\\Private\\Office\\Servers"));

  // Without an access both parts are offered; Cancel returns nothing.
  AnswerModal([](QDialog* d) {
    auto* s = qobject_cast<TdlgSPMSelect*>(d);
    EXPECT_EQ(s->SelectedPath(), QStringLiteral("WAN\\Public\\Internet"));
    EXPECT_TRUE(s->SelectPath(QStringLiteral("WAN\\Private")));
    d->reject();
  });
  // Emptied first, so that an unchanged path after Cancel can be told from the one chosen before.
  path.clear();
  EXPECT_FALSE(w->TrySelect(w, TRootSPMNodeKind::rspmnkWAN, TSPMSelectId::spmsiEntity,
                            QStringLiteral(" WAN\\Public\\Internet "), path, TSPMAccess::spmaNil));
  EXPECT_TRUE(path.isEmpty());

  AnswerModal([](QDialog* d) {
    auto* s = qobject_cast<TdlgSPMSelect*>(d);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Select Service"));
    EXPECT_TRUE(s->SelectPath(QStringLiteral("Services")));
    EXPECT_FALSE(s->btnOk->isEnabled());
    EXPECT_FALSE(s->SelectPath(QStringLiteral("Services\\SIP\\SIP over UDP")));  // protocols are not offered
    EXPECT_TRUE(s->SelectPath(QStringLiteral("Services\\SIP")));
    EXPECT_TRUE(s->btnOk->isEnabled());
    // The switch is set in a dialog that is then confirmed, to be found again in the next dialog
    // of the run below.
    s->aPreview->setChecked(true);
    s->btnOk->click();
  });
  EXPECT_TRUE(w->TrySelect(w, TRootSPMNodeKind::rspmnkServices, TSPMSelectId::spmsiService, QString(), path,
                           TSPMAccess::spmaNil));
  EXPECT_EQ(path, QStringLiteral("Services\\SIP"));
  {
    // The preview setting is remembered for the next select dialog of the run.
    TdlgSPMSelect next;
    EXPECT_TRUE(next.Preview());
    // The setting is shared by all select dialogs, so it is put back for the tests that follow.
    next.SetPreview(false);
  }
  w->close();
  screenpicture::Settle(20);

  // The addresses of an interface, named by their place.
  std::vector<SWR::IfIpAddress> addrs(5);
  for (std::size_t i = 0; i < addrs.size(); ++i) {
    addrs[i].addr = ip("203.0.113.1") + std::uint32_t(i);
    addrs[i].nml = 24;
    addrs[i].editable = true;
  }
  // The set only points at the vector's memory and at the name, so both have to live until the
  // call below has returned.
  SWR::a_if_ip_addr_set set{};
  set.ifname = const_cast<char*>("eth1");
  set.addrs.len = std::uint32_t(addrs.size());
  set.addrs.val = addrs.data();
  SWR_If_IP_Addr_Set(&set);
  TdlgSPMSelectIPAddress d;
  EXPECT_EQ(d.IP(), 0u);
  d.SetIfName(QStringLiteral("eth1"));
  ASSERT_EQ(d.VedavoGrid->DataRowCount(), 5);
  // The first three places have words and the rest plain numbers, so five addresses are needed to
  // reach both forms.
  const char* names[] = {"Primary", "Secondary", "Tertiary", "4", "5"};
  QStringList shown;
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(d.VedavoGrid->Cells(0, r).toString(), QLatin1String(names[r]));
    shown << d.VedavoGrid->Cells(1, r).toString();
  }
  // Sorted before looking at the first and last, since the order in which the addresses are listed
  // is left open here.
  shown.sort();
  EXPECT_EQ(shown.first(), QStringLiteral("203.0.113.1"));
  EXPECT_EQ(shown.last(), QStringLiteral("203.0.113.5"));
  EXPECT_EQ(d.IP(), ip(d.VedavoGrid->Cells(1, 0).toString().toLatin1().constData()));  // the first at first
  // A click on a row makes its address the one chosen.
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // DataRowToGridRow translates a data row into a row of the grid, which also counts header rows.
  // A click computed without it would hit the wrong line.
  QTest::mouseClick(d.VedavoGrid->viewport(), Qt::LeftButton, {}, d.VedavoGrid->CellRect(1, d.VedavoGrid->DataRowToGridRow(2)).center());
  ASSERT_EQ(d.VedavoGrid->DataRow(), 2);
  EXPECT_EQ(d.IP(), ip(d.VedavoGrid->Cells(1, 2).toString().toLatin1().constData()));
  // An empty interface name empties the list, and without a row the chosen address is 0.
  d.SetIfName(QString());
  EXPECT_EQ(d.VedavoGrid->DataRowCount(), 0);
  EXPECT_EQ(d.IP(), 0u);
}

TEST_F(SecurityPolicy, TheConnectionDialogChecksItsEntriesAndStoresNothingUntilOK) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  TSPMGarden& g = w->SPMGarden();
  // A public LAN network for the access check.
  auto* dmz = static_cast<TNetworkSPMNode*>(g.FindNode(QStringLiteral("LAN\\Public"))->AddChildNode(TSPMNodeId::spmniNetwork));
  // Gives the access check a target: DMZ is an address object on the LAN side but in the public
  // part, while this connection's LAN end is private.
  dmz->SetName(QStringLiteral("DMZ"));
  auto* inbound = dynamic_cast<TBoundSPMNode*>(g.FindNode(QString::fromLatin1(kSeedInbound)));
  ASSERT_NE(inbound, nullptr);
  TBoundData* b = inbound->BoundData();
  const QString host = QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system");
  const QString inboundMessage = QStringLiteral(
      "An Inbound service could be specified only on one LAN host - not on the network/group of hosts or address range.");
  // OK is governed by the three labels: destination, service and port. The message tells of a rule
  // that is checked only when OK is pressed, so a row can have OK enabled and still be refused.
  struct Row {
    const char* what;
    const char* destination;  // null: as read
    const char* service;      // null: as read
    int action;               // -1: as read
    bool usePorts;
    const char* lowPort;      // null: as read
    bool ok;                  // OK enabled
    bool destinationValid, serviceValid, portValid;
    QString message;          // on OK; empty: accepted
  } rows[] = {
      {"as read", nullptr, nullptr, -1, false, nullptr, true, true, true, true, QString()},
      {"destination with blanks around", "  LAN\\Private\\Office\\Servers\\Velm system ", nullptr, -1, false, nullptr, true,
       true, true, true, QString()},
      {"destination a network", "LAN\\Private\\Office", nullptr, -1, false, nullptr, true, true, true, true, inboundMessage},
      {"destination a host group", "LAN\\Private\\Office\\Servers", nullptr, -1, false, nullptr, true, true, true, true,
       inboundMessage},
      {"destination of the other access", "LAN\\Public\\DMZ", nullptr, -1, false, nullptr, false, false, true, true, QString()},
      {"destination on the WAN side", "WAN\\Public\\Internet", nullptr, -1, false, nullptr, false, false, true, true, QString()},
      {"destination not a node", "LAN\\Nowhere", nullptr, -1, false, nullptr, false, false, true, true, QString()},
      {"no service", nullptr, "", -1, false, nullptr, true, true, true, true, QString()},
      {"a service that is not one", nullptr, "Services\\SIP\\SIP over UDP", -1, false, nullptr, false, true, false, true,
       QString()},
      {"port 65536", nullptr, nullptr, 0, true, "65536", false, true, true, false, QString()},
      {"port -1", nullptr, nullptr, 0, true, "-1", false, true, true, false, QString()},
      {"port 8080", nullptr, nullptr, 0, true, "8080", true, true, true, true, QString()},
      {"denied with a bad port", nullptr, nullptr, 1, true, "65536", true, true, true, true, QString()},
  };
  // Remembered before the loop, since each round must leave the stored port as it was.
  const std::uint16_t port = b->nat_port_l();
  // An inbound connection may end at a single host, so a network or host group passes the field
  // checks and fails on OK. A denied connection needs no address mapping, so there even port 65536
  // does not matter.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<TSPMDialog> base(CreateSPMDialog(inbound, w));
    auto* d = dynamic_cast<TdlgSPMBound*>(base.get());
    ASSERT_NE(d, nullptr);
    d->SetSPMNode(inbound);
    d->ReadNodeRec();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Inbound"));
    if (r.destination) d->edDestinationEntity->setText(QString::fromLatin1(r.destination));
    if (r.service) d->edService->setText(QString::fromLatin1(r.service));
    if (r.action >= 0) d->cbAction->setCurrentIndex(r.action);
    d->chkUsePorts->setChecked(r.usePorts);
    if (r.lowPort) d->edLowPort->setText(QString::fromLatin1(r.lowPort));
    // The buttons follow the typed text at once, without focus having to leave the field.
    EXPECT_EQ(d->btnOk->isEnabled(), r.ok);
    EXPECT_EQ(TdlgSPMBound::LabelValid(d->lbDestinationEntity), r.destinationValid);
    EXPECT_EQ(TdlgSPMBound::LabelValid(d->lbService), r.serviceValid);
    EXPECT_EQ(TdlgSPMBound::LabelValid(d->LowPortLabel), r.portValid);
    // With OK disabled the user could not press it, so accept() is tried only where the button
    // allows it.
    if (r.ok) {
      NewMessages();
      d->accept();
      EXPECT_EQ(NewMessages(), r.message);
      EXPECT_EQ(d->result() == QDialog::Accepted, r.message.isEmpty());
    }
    // Nothing is stored before OK writes the dialog.
    EXPECT_EQ(b->EntitySPMNode(TSPMBoundPoint::spmbpDestination)->Path(), host);
    EXPECT_EQ(b->SPMBoundActionId(), KDB_SPMDb::TSPMBoundActionId::spmbaiPermit);
    EXPECT_EQ(b->nat_port_l(), port);
  }

  // The inbound mapping: one address with its "..." button, no masquerade or ports box; a Deny
  // connection shows no mapping.
  {
    TdlgSPMBound d(w);
    d.SetSPMNode(inbound);
    d.ReadNodeRec();
    d.show();
    EXPECT_TRUE(d.MappingVisible());
    EXPECT_EQ(d.VelmDivider_Mapping->Caption(), QStringLiteral("Map Destination IP Address From:"));
    EXPECT_EQ(d.VelmDivider_LANAddress->Caption(), QStringLiteral("To:"));
    EXPECT_TRUE(d.SingleAddressVisible());
    EXPECT_TRUE(d.btnSelectIPAddress->isVisible());
    EXPECT_EQ(d.LowIPLabel->text(), QStringLiteral("IP Address"));
    EXPECT_FALSE(d.MasqueradeVisible());
    EXPECT_FALSE(d.UsePortsVisible());
    // An inbound connection has no box for the ports; whether they are shown follows the stored
    // UsePorts.
    EXPECT_EQ(d.PortsVisible(), b->UsePorts());
    EXPECT_EQ(d.edLANAddress->IP(), ip("192.168.1.10"));
    d.cbAction->setCurrentIndex(1);
    EXPECT_FALSE(d.MappingVisible());
    // Written: a port that is not a number keeps the stored one, the rest is taken.
    d.edDestinationEntity->setText(QStringLiteral(" ") + host + QStringLiteral(" "));
    // The port field is hidden under Deny, so its text is not checked on OK. Writing then keeps
    // the stored port instead of turning "x" into 0.
    d.edLowPort->setText(QStringLiteral("x"));
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    d.WriteNodeRec();
    EXPECT_EQ(b->SPMBoundActionId(), KDB_SPMDb::TSPMBoundActionId::spmbaiDeny);
    EXPECT_EQ(b->nat_port_l(), port);
    EXPECT_EQ(b->EntitySPMNode(TSPMBoundPoint::spmbpDestination)->Path(), host);
  }

  // An outbound connection is added through its dialog: masquerade hides the addresses; Cancel
  // takes a second one away again.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  // The WAN object first and the host second, so that the host is the node the add command works
  // on and the Internet becomes the other end.
  ASSERT_TRUE(w->SelectPath(host));
  AnswerModal([](QDialog* dlg) {
    auto* d = qobject_cast<TdlgSPMBound*>(dlg);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Outbound"));
    EXPECT_EQ(d->VelmDivider_Mapping->Caption(), QStringLiteral("Map Source IP address To:"));
    EXPECT_TRUE(d->MasqueradeVisible());
    EXPECT_TRUE(d->UsePortsVisible());
    // Unchecked and checked again, because its first state depends on how the WAN interface gets
    // its address.
    d->chkMasquerade->setChecked(false);
    EXPECT_TRUE(d->AddressesVisible());
    d->chkMasquerade->setChecked(true);
    EXPECT_FALSE(d->AddressesVisible());
    d->edName->setText(QStringLiteral("Out"));
    d->btnOk->click();
  });
  Child<QAction>(w, "cmdAddLANOutbound")->trigger();
  // The name typed in the dialog is the node's name, and the twin below the Internet carries it as
  // well.
  auto* out = dynamic_cast<TBoundSPMNode*>(g.FindNode(host + QStringLiteral("\\Out")));
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->BoundData()->Masquerade());
  EXPECT_NE(w->EasyGarden().FindNode(QStringLiteral("WAN\\Public\\Internet\\Out")), nullptr);
  // The new far end is the WAN tree's selection, which offers no connection until an address
  // object is chosen there again.
  EXPECT_EQ(g.Trees(TSPMTreeId::spmtiWAN)->Selected(), g.FindNode(QStringLiteral("WAN\\Public\\Internet\\Out")));
  // Returning to the host is not enough to offer another connection: the WAN tree now has the new
  // connection selected, which is no address object.
  ASSERT_TRUE(w->SelectPath(host));
  EXPECT_FALSE(Child<QAction>(w, "cmdAddLANOutbound")->isEnabled());
  const int children = g.FindNode(host)->ChildCount();
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  ASSERT_TRUE(w->SelectPath(host));
  bool cancelled = false;
  AnswerModal([&](QDialog* dlg) {
    cancelled = qobject_cast<TdlgSPMBound*>(dlg) != nullptr;
    dlg->reject();
  });
  Child<QAction>(w, "cmdAddLANOutbound")->trigger();
  EXPECT_TRUE(cancelled);
  // The node was added before its dialog opened, so Cancel has to take it out again, together with
  // its mirror in the easy garden.
  EXPECT_EQ(g.FindNode(host)->ChildCount(), children);
  // Every tree is back on the node it had selected before the add.
  EXPECT_EQ(g.Trees(TSPMTreeId::spmtiWAN)->Selected(), g.FindNode(QStringLiteral("WAN\\Public\\Internet")));
  EXPECT_EQ(g.Trees(TSPMTreeId::spmtiLAN)->Selected(), g.FindNode(host));
  EXPECT_EQ(w->EasyGarden().FindNode(QStringLiteral("WAN\\Public\\Internet\\New Outbound 1")), nullptr);

  // "..." of an end takes the node chosen in the select dialog; ">" opens the node.
  {
    // This dialog is not run modally; its buttons open the modal ones, which the queued answers
    // then close.
    TdlgSPMBound d(w);
    d.SetSPMNode(out);
    d.ReadNodeRec();
    AnswerModal([](QDialog* dlg) {
      auto* s = qobject_cast<TdlgSPMSelect*>(dlg);
      ASSERT_NE(s, nullptr);
      EXPECT_FALSE(s->SelectPath(QStringLiteral("WAN\\Private")));  // the end was public
      EXPECT_TRUE(s->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
      s->btnOk->click();
    });
    // An empty destination turns OK off, and taking a node from the select dialog turns it on
    // again.
    d.edDestinationEntity->clear();
    EXPECT_FALSE(d.btnOk->isEnabled());
    d.btnSelectDestinationEntity->click();
    EXPECT_EQ(d.edDestinationEntity->text(), QStringLiteral("WAN\\Public\\Internet"));
    EXPECT_TRUE(d.btnOk->isEnabled());
    QString opened;
    AnswerModal([&](QDialog* dlg) {
      opened = dlg->objectName();
      dlg->reject();
    }, &d);
    d.btnOpenDestinationEntity->click();
    EXPECT_EQ(opened, QStringLiteral("dlgSPMNetwork"));
  }

  // "..." of the address: one of the WAN interface's addresses.
  {
    SWR::IfIpAddress a{};
    // One address for eth1, the interface that the WAN end of this connection is expected to ask
    // about.
    a.addr = ip("203.0.113.7");
    a.nml = 24;
    SWR::a_if_ip_addr_set set{};
    set.ifname = const_cast<char*>("eth1");
    set.addrs.len = 1;
    set.addrs.val = &a;
    SWR_If_IP_Addr_Set(&set);
    TdlgSPMBound d(w);
    d.SetSPMNode(inbound);
    d.ReadNodeRec();
    // The connection was stored as Deny further up, and that hides the mapping. Permit brings the
    // address field back, in this dialog only.
    d.cbAction->setCurrentIndex(0);
    ASSERT_TRUE(d.SingleAddressVisible());
    AnswerModal([](QDialog* dlg) {
      auto* s = qobject_cast<TdlgSPMSelectIPAddress*>(dlg);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->IfName(), QStringLiteral("eth1"));
      ASSERT_EQ(s->AddressCount(), 1);
      s->btnOk->click();
    }, &d);
    d.btnSelectIPAddress->click();
    EXPECT_EQ(d.edLowIP->IP(), ip("203.0.113.7"));
  }

  // A tunnel between two private entities is refused.
  auto* wanNet = g.FindNode(QStringLiteral("WAN\\Private"))->AddChildNode(TSPMNodeId::spmniNetwork);
  auto* tunnel = static_cast<TBoundSPMNode*>(g.FindNode(host)->AddChildNode(TSPMNodeId::spmniTunnel));
  // Both ends are private, which is what makes this a tunnel; the dialog calls it "Bidirectional".
  tunnel->BoundData()->SetEntitySPMNode(TSPMBoundPoint::spmbpDestination, wanNet);
  {
    TdlgSPMBound d(w);
    d.SetSPMNode(tunnel);
    d.ReadNodeRec();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Bidirectional"));
    EXPECT_FALSE(d.ServiceVisible());
    // All fields are valid, so OK is enabled. The refusal comes from accept() and is about the
    // kind of connection and not about an entry.
    ASSERT_TRUE(d.btnOk->isEnabled());
    NewMessages();
    d.accept();
    EXPECT_EQ(NewMessages(), QStringLiteral("VPN Tunnels (\"Private\" to \"Private\") are not supported yet."));
  }
  w->SPMGarden().SetModified(false);
  w->close();
  screenpicture::Settle(20);
}

// An end edited through ">" of the connection dialog is checked at once, even when the connection
// dialog is then cancelled.
TEST_F(SecurityPolicy, AnEndEditedFromTheConnectionDialogIsCheckedAtOnce) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  // Its destructor closes the window even when an ASSERT leaves the test early. A window left open
  // would still be registered when the next test makes its own.
  struct Close {
    TfrmSecurityPolicyManager* w;
    ~Close() {
      // The window may already have gone in the course of the test; its pointer is then compared
      // and not used.
      if (frmSecurityPolicyManager() != w) return;
      // Both gardens are cleared, as either of them can hold the pending change, and a question
      // answered Yes would save it.
      w->SPMGarden().SetModified(false);
      w->EasyGarden().SetModified(false);
      w->close();
      screenpicture::Settle(20);
    }
  } close{w};
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  // A host of the far network, within its range.
  auto* mirror = static_cast<THostSPMNode*>(w->SPMGarden().FindNode(QStringLiteral("WAN\\Public\\Internet"))->AddChildNode(TSPMNodeId::spmniHost));
  mirror->SetName(QStringLiteral("Mirror"));
  mirror->SetIP(ip("8.8.8.8"));
  Child<QAction>(w, "cmdSyntaxCheck")->trigger();
  auto* grid = Child<VelmGrid::TVedavoGrid>(w, "grMessages");
  const QString rangeMessage = QStringLiteral(
      "[Error] The child item (network, ip range, host) should always be within address range of a parent item. "
      "(\"WAN\\Public\\Internet\\Mirror\")");
  // Looks for the complete text in column 3, since other messages might be listed as well.
  auto listed = [&] {
    for (int r = 0; r < grid->DataRowCount(); ++r)
      if (grid->Cells(3, r).toString() == rangeMessage) return true;
    return false;
  };
  ASSERT_FALSE(listed());

  // Enter on the connection opens its dialog; ">" of the WAN end opens the network, whose range
  // is narrowed to leave the host out; the connection dialog is then cancelled.
  QString opened;
  AnswerModal([&](QDialog* dlg) {
    auto* d = qobject_cast<TdlgSPMBound*>(dlg);
    ASSERT_NE(d, nullptr);
    // The inner answer is queued from inside the outer one and names `d` as the dialog to ignore,
    // because `d` is still the active modal widget when the timer first looks.
    AnswerModal([&](QDialog* inner) {
      auto* n = qobject_cast<TdlgSPMNetwork*>(inner);
      ASSERT_NE(n, nullptr);
      opened = n->edName->text();
      n->edIP->SetText(QStringLiteral("10.0.0.0"));
      n->edMask->SetValue(8);
      QTest::mouseClick(n->btnOk, Qt::LeftButton);
    }, d);
    // Which end is the WAN one depends on the direction of the connection, so the button is chosen
    // by the text of the field.
    QPushButton* open = d->edSourceEntity->text().startsWith(QLatin1String("WAN")) ? d->btnOpenSourceEntity : d->btnOpenDestinationEntity;
    QTest::mouseClick(open, Qt::LeftButton);
    d->reject();
  });
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInboundLAN)));
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  lan->setFocus();
  // The selected node is a connection, so Return opens the connection dialog. The call comes back
  // when both dialogs are closed.
  QTest::keyClick(lan, Qt::Key_Return);
  EXPECT_EQ(opened, QStringLiteral("Internet"));
  EXPECT_TRUE(grid->isVisible());
  EXPECT_TRUE(listed());
}

TEST_F(SecurityPolicy, ANewOutboundConnectionMasqueradesWhenTheWANTakesItsAddressFromTheProvider) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  const QString host = QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system");
  // The garden's WAN interface is eth1: its address mode decides the new connection's default.
  for (auto [mode, expected] : {std::pair{SWR::IFADMODE_DHCP, true}, std::pair{SWR::IFADMODE_STATIC, false},
                                std::pair{SWR::IFADMODE_PPPOE, true}}) {
    SWR::ConfigEthIntfAddrMode a{const_cast<char*>("eth1"), mode};
    // The interface's mode is set before the command, because the default is worked out when the
    // new connection is made.
    SWR_Config_If_Addr_Mode(&a);
    ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
    ASSERT_TRUE(w->SelectPath(host));
    bool seen = false;
    // The copy in the capture list is needed: a name from a structured binding may not be captured
    // by default in every language version this has to build with. The other variables are
    // captured by reference.
    AnswerModal([&, expected = expected](QDialog* dlg) {
      auto* d = qobject_cast<TdlgSPMBound*>(dlg);
      ASSERT_NE(d, nullptr);
      seen = true;
      EXPECT_EQ(d->chkMasquerade->isChecked(), expected);
      // Cancel takes the new connection away, so each of the three rounds starts from the same
      // policy and the window closes without a question.
      dlg->reject();
    });
    Child<QAction>(w, "cmdAddLANOutbound")->trigger();
    EXPECT_TRUE(seen) << int(mode);
  }
  w->close();
  screenpicture::Settle(20);
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
}

TEST_F(SecurityPolicy, TheProtocolDialogChecksItsEntriesAndStoresNothingUntilOK) {
  TFwServiceCollection services;
  LoadServices(services);
  SetSPMFwServices(&services);
  TFwServiceItem* web = services.Add();
  web->SetName(QStringLiteral("Web"));
  web->SetProtocol(6);
  web->Ports().SetPortsText(QStringLiteral("400-500"));
  // The list is kept sorted by mode and name, and the item added by hand above went to the end.
  services.Sort();
  // Found by name, since sorting and adding have moved the items.
  TFwServiceItem* https = nullptr;
  for (int i = 0; i < services.Count(); ++i)
    if (services.Item(i)->Name() == QStringLiteral("HTTPS")) https = services.Item(i);
  ASSERT_NE(https, nullptr);

  TSPMNodeTree t;
  LoadTree(t);
  auto* sip = dynamic_cast<TProtocolSPMNode*>(t.FindNode(QStringLiteral("Services\\SIP\\SIP over UDP")));
  ASSERT_NE(sip, nullptr);
  // A sibling for the last row, which types "other": the names collide although the case differs.
  t.FindNode(QStringLiteral("Services\\SIP"))->AddChildNode(TSPMNodeId::spmniProtocol)->SetName(QStringLiteral("Other"));
  const QString badChars = QStringLiteral("A node name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |");
  const std::uint8_t icmpType = sip->icmp_type();
  struct Row {
    const char* what;
    const char* name;
    const char* protocol;  // typed into the number field; null: as read
    const char* low;
    const char* high;
    const char* icmpType;
    bool overlap;  // HTTPS and Web linked
    QString message;
  } rows[] = {
      {"protocol 300", "SIP over UDP", "300", nullptr, nullptr, nullptr, false, QStringLiteral("Error: Protocol number is out of range!")},
      {"low port not a number", "SIP over UDP", nullptr, "", nullptr, nullptr, false, QStringLiteral("Error: Invalid value for Service port low!")},
      {"high port 70000", "SIP over UDP", nullptr, nullptr, "70000", nullptr, false, QStringLiteral("Error: Service: Port High is out of bound!")},
      {"low above high", "SIP over UDP", nullptr, "6000", "5000", nullptr, false,
       QStringLiteral("Error: Service: Port Low can not be greater than Port High!")},
      {"overlapping services", "SIP over UDP", "6", nullptr, nullptr, nullptr, true,
       QStringLiteral("Error: UDP/TCP ports overlap for the same service.")},
      {"ICMP without a type", "SIP over UDP", "1", nullptr, nullptr, "", false,
       QStringLiteral("Error: Please specify ICMP packet type and code!")},
      {"ICMP type 256", "SIP over UDP", "1", nullptr, nullptr, "256", false, QStringLiteral("Error: ICMP packet Type is out of range!")},
      {"name with a colon", "SIP:UDP", nullptr, nullptr, nullptr, nullptr, false, QStringLiteral("Cannot rename SIP over UDP:\r\n") + badChars},
      {"name of a sibling", "other", nullptr, nullptr, nullptr, nullptr, false,
       QStringLiteral("Cannot rename SIP over UDP:\r\nA node with the name you specified already exists.\r\nSpecify a different node name.")},
  };
  // Each round breaks one entry and leaves the others as read, so the message belongs to that
  // entry. Linking HTTPS (443) and Web (400-500) makes the ports overlap, with the protocol set to
  // TCP.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<TSPMDialog> base(CreateSPMDialog(sip, nullptr));
    auto* d = dynamic_cast<TdlgSPMProtocol*>(base.get());
    ASSERT_NE(d, nullptr);
    d->SetSPMNode(sip);
    d->ReadNodeRec();
    d->edName->setText(QString::fromLatin1(r.name));
    if (r.protocol) {
      d->edProtocolNum->setText(QString::fromLatin1(r.protocol));
      // setText does not emit textEdited, which Qt keeps for typing. The dialog updates its list
      // and panels on that signal, so it is sent by hand.
      emit d->edProtocolNum->textEdited(d->edProtocolNum->text());
    }
    if (r.low) d->edDestPortLow->setText(QString::fromLatin1(r.low));
    if (r.high) d->edDestPortHigh->setText(QString::fromLatin1(r.high));
    if (r.icmpType) d->edICMPTypeNum->setText(QString::fromLatin1(r.icmpType));
    if (r.overlap) {
      d->Ports().Clear();
      d->Ports().Add(https);
      d->Ports().Add(web);
    }
    NewMessages();
    d->accept();
    EXPECT_EQ(NewMessages(), r.message);
    // The dialog was neither shown nor closed. A result other than Accepted means that accept()
    // went back with its message.
    EXPECT_NE(d->result(), QDialog::Accepted);
    // The node is as it was.
    EXPECT_EQ(sip->Name(), QStringLiteral("SIP over UDP"));
    EXPECT_EQ(sip->proto(), 17);
    EXPECT_EQ(sip->dport_l(), 5060);
    EXPECT_EQ(sip->dport_h(), 5060);
    EXPECT_EQ(sip->icmp_type(), icmpType);
    ASSERT_EQ(sip->FwServiceLinks().Count(), 1);
  }

  // Protocol 300 selects no item; 200 is taken although no item shows it; "Any" hides the ports.
  TdlgSPMProtocol d;
  d.SetSPMNode(sip);
  d.ReadNodeRec();
  d.show();
  EXPECT_EQ(d.cbProtocol->currentText(), QStringLiteral("UDP (17)"));
  EXPECT_TRUE(d.ServicePortsVisible());
  // The ICMP fields and the ports exclude each other: which of them is visible depends on the
  // protocol number, and 17 has ports.
  EXPECT_FALSE(d.pnICMP->isVisible());
  EXPECT_EQ(d.gPorts->DataRowCount(), 1);
  // The protocol and its service ports sit in captioned sections.
  for (auto [name, caption] : {std::pair{"RuleDivider", "Protocol"}, std::pair{"DestIPDivider", "Service Ports"}}) {
    const auto* section = d.findChild<VelmGrid::TVelmDivider*>(QLatin1String(name));
    ASSERT_NE(section, nullptr) << name;
    EXPECT_EQ(section->Caption(), QLatin1String(caption));
    EXPECT_TRUE(section->isAncestorOf(QLatin1String(name) == QLatin1String("RuleDivider") ? static_cast<QWidget*>(d.cbProtocol) : d.gPorts));
  }
  d.edProtocolNum->setText(QStringLiteral("300"));
  emit d.edProtocolNum->textEdited(d.edProtocolNum->text());
  // A number without an item in the list shows an empty selection. 300 is refused only on OK,
  // while 200 below has no item either and is valid.
  EXPECT_EQ(d.cbProtocol->currentIndex(), -1);
  d.edProtocolNum->setText(QStringLiteral("1"));
  emit d.edProtocolNum->textEdited(d.edProtocolNum->text());
  EXPECT_EQ(d.cbProtocol->currentText(), QStringLiteral("ICMP (1)"));
  EXPECT_TRUE(d.pnICMP->isVisible());
  EXPECT_FALSE(d.ServicePortsVisible());
  // Any type lists every code; a type with codes of its own lists those and the common ones.
  d.edICMPTypeNum->setText(QStringLiteral("255"));
  // Setting the text alone does not bring the lists up to date, so the update is called directly.
  d.UpdateControls();
  EXPECT_EQ(d.cbICMPPacketType->currentIndex(), 0);
  EXPECT_EQ(d.cbICMPPacketCode->count(), 24);
  d.cbICMPPacketType->setCurrentIndex(2);  // DEST_UNREACH
  // setCurrentIndex does not emit activated, the signal of a choice made by the user, so it is
  // sent as well. The number field then shows 3, the ICMP type for "destination unreachable".
  emit d.cbICMPPacketType->activated(2);
  EXPECT_EQ(d.edICMPTypeNum->text(), QStringLiteral("3"));
  int unreach = 0;
  // The whole comparison is added as 0 or 1, so this counts the codes that fit any type together
  // with those for the unreachable type. Counting from the table keeps the test right when codes
  // are added.
  for (const TICMPType2CodeRec& c : constICMPType2CodeRecs) unreach += c.ICMPCodeKind == icmpAny || c.ICMPCodeKind == icmpUnreach;
  EXPECT_EQ(d.cbICMPPacketCode->count(), unreach);
  d.cbProtocol->setCurrentIndex(0);
  EXPECT_TRUE(d.edProtocolNum->text().isEmpty());
  EXPECT_FALSE(d.ServicePortsVisible());
  EXPECT_FALSE(d.pnICMP->isVisible());
  d.edProtocolNum->setText(QStringLiteral("200"));
  emit d.edProtocolNum->textEdited(d.edProtocolNum->text());
  // An empty rate limit is not refused: the dialog closes, and the value 0 is taken when it is
  // written, with a message saying so.
  d.edRateLimit->clear();
  d.edRateBurst->setText(QStringLiteral("7"));
  NewMessages();
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  d.WriteNodeRec();
  EXPECT_EQ(NewMessages(), QStringLiteral("Illegal Rate Limit value! Set to 0"));
  EXPECT_EQ(sip->proto(), 200);
  // A chosen number is a positive match even without a name in the list. The opposite, "Any", is
  // written as number 0 and "don't care" in the block below.
  EXPECT_EQ(sip->proto_mode(), KDB_SPMDb::TFwMatchMode::fwmmPositive);
  EXPECT_EQ(sip->limit(), 0u);
  EXPECT_EQ(sip->burst(), 7u);

  // "Any" is written as protocol 0, matched by nothing.
  {
    TdlgSPMProtocol any;
    any.SetSPMNode(sip);
    any.ReadNodeRec();
    any.cbProtocol->setCurrentIndex(0);
    any.accept();
    any.WriteNodeRec();
    EXPECT_EQ(sip->proto(), 0);
    EXPECT_EQ(sip->proto_mode(), KDB_SPMDb::TFwMatchMode::fwmmDontCare);
  }
  SetSPMFwServices(nullptr);
}

TEST_F(SecurityPolicy, TheProtocolDialogLinksAndEditsTheFirewallServices) {
  TFwServiceCollection services;
  LoadServices(services);
  SetSPMFwServices(&services);
  TSPMNodeTree t;
  LoadTree(t);
  auto* sip = dynamic_cast<TProtocolSPMNode*>(t.FindNode(QStringLiteral("Services\\SIP\\SIP over UDP")));
  ASSERT_NE(sip, nullptr);
  TdlgSPMProtocol d;
  d.SetSPMNode(sip);
  d.ReadNodeRec();
  // TCP decides which services the dialogs below offer. The node stays UDP until the dialog is
  // written, which this test does not do.
  d.edProtocolNum->setText(QStringLiteral("6"));
  emit d.edProtocolNum->textEdited(d.edProtocolNum->text());

  // New: the select dialog offers the TCP services; choosing one links it, choosing it again
  // only selects it.
  for (int round = 0; round < 2; ++round) {
    AnswerModal([](QDialog* dlg) {
      auto* s = qobject_cast<TdlgSPMSelectFwService*>(dlg);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->RowCount(), 2);  // HTTPS, SSH
      EXPECT_FALSE(s->btnOk->isEnabled());
      // A click on a row chooses its service, on the row that is current at the start too.
      VelmGrid::TVedavoGrid* g = s->VedavoGrid;
      ASSERT_EQ(g->DataRow(), 0);
      // Row 0 is current from the beginning, so clicking it brings no change of row. The service
      // must be chosen nevertheless, which is why OK is disabled before and Port() is set after.
      QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, g->DataRowToGridRow(0)).center());
      ASSERT_NE(s->Port(), nullptr);
      EXPECT_EQ(s->Port()->Name(), QStringLiteral("HTTPS"));
      QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, g->DataRowToGridRow(1)).center());
      ASSERT_NE(s->Port(), nullptr);
      EXPECT_EQ(s->Port()->Name(), QStringLiteral("SSH"));
      EXPECT_TRUE(s->btnOk->isEnabled());
      s->btnOk->click();
    });
    d.btNew->click();
    // The links are SIP, read with the node, and SSH. In the second round SSH is already there, so
    // the count stays at 2 and the row is merely selected.
    EXPECT_EQ(d.Ports().Count(), 2);
    EXPECT_EQ(d.gPorts->Cells(0, d.gPorts->DataRow()).toString(), QStringLiteral("SSH"));
  }
  EXPECT_EQ(d.gPorts->Cells(1, d.gPorts->DataRow()).toString(), QStringLiteral("22"));
  // The grid's Delete key (its menu's action) removes the current link as the button does.
  auto* del = d.gPorts->findChild<QAction*>(QStringLiteral("aPortDelete"));
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
  // The action removes the current row, which is SSH after the choice above, and the SIP link is
  // left.
  del->trigger();
  EXPECT_EQ(d.Ports().Count(), 1);

  // Services: a new TCP service named and given ports, SSH deleted; the window's list takes it
  // over when the dialog is confirmed.
  AnswerModal([](QDialog* dlg) {
    auto* s = qobject_cast<TdlgSPMFwServices*>(dlg);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Protocol Services"));
    VelmGrid::TVedavoGrid* g = s->VedavoGrid;
    ASSERT_EQ(g->DataRowCount(), 2);
    // The commands are the grid's pop-up and keys: the dialog has no buttons of its own for them.
    for (const QPushButton* b : s->findChildren<QPushButton*>())
      EXPECT_TRUE(b->text() == QStringLiteral("OK") || b->text() == QStringLiteral("Cancel") || b->text() == QStringLiteral("Help"))
          << b->text().toStdString();
    // A click first makes the row current and takes the focus, since the pop-up and the keys work
    // on the grid's state.
    grid_input::Click(g, 0, g->GetRowData(0));
    EXPECT_EQ(PopUpAndPick(g->viewport(), grid_input::CellCenter(g, 0, g->GetRowData(0)), QStringLiteral("&New")),
              QStringList({QStringLiteral("&New"), QStringLiteral("&Delete")}));
    ASSERT_EQ(g->DataRowCount(), 3);
    EXPECT_EQ(g->DataRow(), 2);  // the new service is current
    EXPECT_EQ(g->Cells(0, 2).toString(), QStringLiteral("New Protocol Service"));
    // Typed into the cells: a name is taken; ports only when they parse.
    auto type = [&](int tag, const char* text) {
      // F2 opens the cell's editor and Return commits it. The inner ASSERTs leave this lambda
      // only, so a failure shows up again in the cell comparisons.
      grid_input::Click(g, tag, g->GetRowData(2));
      grid_input::Key(g, Qt::Key_F2);
      ASSERT_TRUE(g->EditorMode());
      ASSERT_TRUE(g->InplaceEditor());
      g->InplaceEditor()->selectAll();
      QTest::keyClicks(g->InplaceEditor(), QLatin1String(text));
      QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    };
    type(0, "Alt web");
    type(1, "8080-8081");
    type(1, "http");  // does not parse: the ports stay
    EXPECT_EQ(g->Cells(0, 2).toString(), QStringLiteral("Alt web"));
    EXPECT_EQ(g->Cells(1, 2).toString(), QStringLiteral("8080-8081"));
    EXPECT_EQ(s->RowService(2)->Name(), QStringLiteral("Alt web"));
    // The row of SSH is looked for by name, because the list may have been sorted since the new
    // service was named.
    for (int r = 0; r < g->DataRowCount(); ++r)
      if (g->Cells(0, r).toString() == QStringLiteral("SSH")) grid_input::Click(g, 0, g->GetRowData(r));
    ASSERT_EQ(s->RowService(g->DataRow())->Name(), QStringLiteral("SSH"));
    grid_input::Key(g, Qt::Key_Delete);
    EXPECT_EQ(g->DataRowCount(), 2);
    // Insert adds one as the pop-up's New does; Delete on it takes it away again.
    grid_input::Key(g, Qt::Key_Insert);
    // Insert makes a new last row current, so the Delete that follows removes that one and not
    // SSH's neighbour.
    ASSERT_EQ(g->DataRowCount(), 3);
    EXPECT_EQ(g->DataRow(), 2);
    grid_input::Key(g, Qt::Key_Delete);
    EXPECT_EQ(g->DataRowCount(), 2);
    // The dialog worked on a copy of the TCP services. OK applies it to the window's list, after
    // which the protocol dialog shows the result.
    s->btnOk->click();
  });
  d.btServices->click();
  EXPECT_TRUE(services.Modified());
  QStringList names;
  for (int i = 0; i < services.Count(); ++i) names << services.Item(i)->Name();
  // SSH is gone, "Alt web" is there, and SIP, a UDP service the dialog never showed, has been
  // kept. The order is by name again.
  EXPECT_EQ(names, QStringList({QStringLiteral("Alt web"), QStringLiteral("HTTPS"), QStringLiteral("SIP")}));
  EXPECT_EQ(d.Ports().Count(), 1);
  SetSPMFwServices(nullptr);
}

// Without the right to edit, the services dialog's cells open no editor and its commands are off.
TEST_F(SecurityPolicy, TheServicesDialogEditsNoCellWithoutTheRight) {
  TFwServiceCollection services;
  LoadServices(services);
  SetSPMFwServices(&services);
  TdlgSPMFwServices s;
  s.SetProtocol(6);
  // Set before the dialog is shown; the caption, the actions and the grid's editing all follow
  // from it.
  s.SetEditAllowed(false);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  VelmGrid::TVedavoGrid* g = s.VedavoGrid;
  ASSERT_GT(g->DataRowCount(), 0);
  const QString before = g->Cells(0, 0).toString();
  grid_input::Click(g, 0, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_FALSE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
  // Typing into a cell could open the editor as F2 does, so this way in is tried too.
  QTest::keyClicks(g, QStringLiteral("x"));
  EXPECT_EQ(g->Cells(0, 0).toString(), before);
  EXPECT_FALSE(s.aNew->isEnabled());
  EXPECT_FALSE(s.aEdit->isEnabled());
  EXPECT_FALSE(s.aDelete->isEnabled());
  // The pop-up is opened and nothing picked. Its commands are listed with "(off)" and are not left
  // out.
  EXPECT_EQ(PopUpAndPick(g->viewport(), grid_input::CellCenter(g, 0, g->GetRowData(0)), QString()),
            QStringList({QStringLiteral("&New (off)"), QStringLiteral("&Delete (off)")}));
  const int rows = g->DataRowCount();
  // The keys bypass the pop-up, so they are tried separately; the number of rows shows that
  // neither had an effect.
  grid_input::Key(g, Qt::Key_Insert);
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(g->DataRowCount(), rows);
  EXPECT_FALSE(s.btnOk->isEnabled());
  EXPECT_TRUE(s.windowTitle().endsWith(QStringLiteral(" (Read Only)")));
  SetSPMFwServices(nullptr);
}

// Goes through the window's commands one after another: context menus, enabling and disabling,
// messages, double-clicks, the regular refresh of the statistics and the logout.
TEST_F(SecurityPolicy, TheWindowsMenusSwitchesAndMessagesFollowTheSelectedNode) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  // Context menus per kind: a tunnel has none.
  EXPECT_TRUE(w->ContextMenuActions(TSPMNodeId::spmniTunnel).isEmpty());
  // A null action stands for a separator and is written as "-", so the whole menu can be compared
  // as one line.
  auto names = [&](TSPMNodeId kind) {
    QStringList out;
    for (QAction* a : w->ContextMenuActions(kind)) out << (a ? a->objectName() : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
  };
  EXPECT_EQ(names(TSPMNodeId::spmniInbound), QStringLiteral("aEdit aRename aPeer aEnable aDisable - aShowStats aPreview - aDelete"));
  EXPECT_EQ(names(TSPMNodeId::spmniHostGroup),
            QStringLiteral("aAddInbound aAddOutbound aAddTunnel - aEdit aRename aAddHost - aPreview - aDelete"));
  EXPECT_EQ(names(TSPMNodeId::spmniNil), QStringLiteral("aPreview"));

  // Selecting a connection shows its other end and its service; disabling it is a change.
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInbound)));
  // Selecting the connection in the WAN tree moves the selections of the LAN and services trees
  // with it, while the node for the commands stays the one selected.
  EXPECT_EQ(Child<QTreeWidget>(w, "trLAN")->currentItem()->text(0), QStringLiteral("SIP from WAN"));
  EXPECT_EQ(Child<QTreeWidget>(w, "trServices")->currentItem()->text(0), QStringLiteral("SIP"));
  EXPECT_EQ(w->NodeForAction()->Path(), QString::fromLatin1(kSeedInbound));
  auto* disable = Child<QAction>(w, "cmdDisable");
  auto* enable = Child<QAction>(w, "cmdEnable");
  EXPECT_TRUE(disable->isVisible());
  EXPECT_FALSE(enable->isVisible());
  EXPECT_TRUE(Child<QAction>(w, "cmdShowStats")->isEnabled());
  disable->trigger();
  auto* b = static_cast<TBoundSPMNode*>(w->NodeForAction());
  EXPECT_FALSE(b->BoundData()->Enabled());
  // Looked up in the easy garden as well: what is saved is that garden, so a change that stopped
  // in the enhanced one would be lost.
  EXPECT_FALSE(static_cast<TBoundSPMNode*>(w->EasyGarden().FindNode(QString::fromLatin1(kSeedInbound)))->BoundData()->Enabled());
  EXPECT_TRUE(enable->isVisible());
  EXPECT_TRUE(Child<QAction>(w, "cmdDisabled")->isChecked());
  EXPECT_TRUE(Child<QPushButton>(w, "btOK")->isEnabled());
  EXPECT_FALSE(Child<QAction>(w, "cmdPeer")->isEnabled());
  // The call moves to the other end directly, without going through the command, which is disabled
  // here.
  w->SelectPeer();
  EXPECT_EQ(w->NodeForAction()->Path(), QString::fromLatin1(kSeedInboundLAN));
  Child<QAction>(w, "cmdEnabled")->trigger();  // checked: enabled again
  EXPECT_TRUE(b->BoundData()->Enabled());

  // A message that opens its node: double-clicking it selects the node and opens its dialog.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  // Allocated so that it can be ended in mid-test. If it went on living it would compete with the
  // queued answer below and might close the dialog before its name is read.
  AutoAccept* accept = new AutoAccept;
  Child<QAction>(w, "cmdAddLANSubnet")->trigger();
  delete accept;
  w->SyntaxCheck();
  ASSERT_EQ(w->SPMMessages().size(), 1u);
  QString opened;
  AnswerModal([&](QDialog* d) {
    opened = d->objectName();
    d->reject();
  });
  {
    auto* g = Child<VelmGrid::TVedavoGrid>(w, "grMessages");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_TRUE(g->isVisible());
    ASSERT_EQ(g->DataRowCount(), 1);
    // Another node is selected first, so that the later check of the path proves that the
    // double-click moved the selection.
    ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(g, 3, g->GetRowData(0)));
  }
  EXPECT_EQ(opened, QStringLiteral("dlgSPMNetwork"));
  EXPECT_EQ(w->NodeForAction()->Path(), QStringLiteral("LAN\\Private\\Office\\New Network 1"));

  // A double-click opens a node's dialog without folding it; a node without one folds, except a
  // root, which never folds.
  {
    auto* lan = Child<QTreeWidget>(w, "trLAN");
    QTreeWidgetItem* office = nullptr;
    for (QTreeWidgetItemIterator it(lan); *it; ++it)
      if ((*it)->text(0) == QStringLiteral("Office")) office = *it;
    ASSERT_NE(office, nullptr);
    ASSERT_TRUE(office->isExpanded());
    QString dialog;
    AnswerModal([&](QDialog* d) {
      dialog = d->objectName();
      d->reject();
    });
    // The signal is emitted directly: a real double-click would also run the tree's own folding,
    // and this looks at what the window does on its own.
    emit lan->itemDoubleClicked(office, 0);
    EXPECT_EQ(dialog, QStringLiteral("dlgSPMNetwork"));
    EXPECT_TRUE(office->isExpanded());
    QTreeWidgetItem* root = lan->topLevelItem(0);
    QTreeWidgetItem* access = root->child(0);
    emit lan->itemDoubleClicked(access, 0);
    // The access node has no dialog, so it folds; it is opened again because later steps expect
    // its children to be reachable.
    EXPECT_FALSE(access->isExpanded());
    access->setExpanded(true);
    emit lan->itemDoubleClicked(root, 0);
    EXPECT_TRUE(root->isExpanded());
  }

  // Statistics: every tenth tick of the main window refreshes them unless the policy is being
  // edited; after a clear the next round refreshes nothing.
  w->SPMGarden().SetModified(false);
  // The regular refresh is skipped while there are pending edits, so both gardens are marked
  // unmodified before the ticks are counted.
  w->EasyGarden().SetModified(false);
  const int loads = w->StatisticsLoads();
  auto* lanTree = Child<QTreeWidget>(w, "trLAN");
  lanTree->topLevelItem(0)->child(0)->setExpanded(false);  // the user's view survives a refresh
  // Nine ticks must do nothing and the tenth loads, which shows both the count and that it starts
  // from zero here.
  for (int i = 0; i < 9; ++i) w->MonitorTick();
  EXPECT_EQ(w->StatisticsLoads(), loads);
  w->MonitorTick();
  EXPECT_EQ(w->StatisticsLoads(), loads + 1);
  EXPECT_FALSE(lanTree->topLevelItem(0)->child(0)->isExpanded());
  EXPECT_TRUE(static_cast<TBoundSPMNode*>(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)))->BoundData()->StatLoaded());
  w->ClearStat();
  for (int i = 0; i < 10; ++i) w->MonitorTick();
  // After a clear one full round of ten ticks goes by without a load; the round after that loads
  // again. The fresh zeroes are thus not overwritten at once.
  EXPECT_EQ(w->StatisticsLoads(), loads + 1);
  for (int i = 0; i < 10; ++i) w->MonitorTick();
  EXPECT_EQ(w->StatisticsLoads(), loads + 2);

  // A logout closes the window without asking.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services")));
  {
    // A short-lived helper for the new service's dialog, ended before the logout is sent.
    AutoAccept added;
    Child<QAction>(w, "cmdAddService")->trigger();
  }
  NewMessages();
  qtvcl::MessageBus::Send(w, VELM_ADMIN_LOGOUT);
  screenpicture::Settle(20);
  // The added service is still pending, yet no question appears: after a logout there is no
  // connection left to save over.
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
}

// The item of a path in a tree of the window.
QTreeWidgetItem* ItemOf(QTreeWidget* t, const QString& text) {
  // Compares the shown text and not the path, and returns the first match. It is meant for items
  // whose text is unique in the tree.
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

// Right-clicks an item and answers with the pop-up's visible commands (the pop-up then closes).
QStringList PopupOf(QTreeWidget* t, QTreeWidgetItem* item) {
  QStringList seen;
  // A menu run by the tree blocks until it is closed, so its contents are read from a timer.
  // Capturing by reference works because sendEvent below does not return before the menu has gone.
  QTimer::singleShot(0, [&] {
    if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : m->actions())
        if (a->isVisible() && !a->isSeparator()) seen << a->objectName();
      m->close();
    }
  });
  // An item scrolled out of view has no useful rectangle, so the position is taken after this.
  t->scrollToItem(item);
  const QPoint at = t->visualItemRect(item).center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
  // The event is sent to the viewport because that is the widget a real right-click arrives at,
  // with coordinates relative to it.
  QApplication::sendEvent(t->viewport(), &e);
  return seen;
}

// Right-clicks an item and clicks the pop-up's command of that name.
void PopupClick(QTreeWidget* t, QTreeWidgetItem* item, const QString& action) {
  QTimer::singleShot(0, [action] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    for (QAction* a : m->actions())
      if (a->objectName() == action) {
        // Clicks the entry's rectangle in the menu, so the command runs the way a user starts it.
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        return;
      }
    // Reached when no entry has that name. The menu must be closed all the same, or the test would
    // wait in it for good.
    m->close();
  });
  t->scrollToItem(item);
  const QPoint at = t->visualItemRect(item).center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
  QApplication::sendEvent(t->viewport(), &e);
}

TEST_F(SecurityPolicy, RenamingWithPreviewStartsFromTheNameAndThePopUpAddsFollowTheNode) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  // Closed without a question, whatever the test leaves.
  struct Close {
    TfrmSecurityPolicyManager* w;
    ~Close() {
      if (frmSecurityPolicyManager() != w) return;
      w->SPMGarden().SetModified(false);
      w->EasyGarden().SetModified(false);
      w->close();
      screenpicture::Settle(20);
    }
  } close{w};
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  auto* wan = Child<QTreeWidget>(w, "trWAN");

  // Preview on: the in-place editor starts from the plain name, not the shown text.
  auto* preview = Child<QAction>(w, "aPreview");
  if (!preview->isChecked()) preview->trigger();
  ASSERT_TRUE(preview->isChecked());
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  ASSERT_TRUE(lan->currentItem()->text(0).startsWith(QStringLiteral("Office (IP/Mask: ")))
      << lan->currentItem()->text(0).toStdString();  // the preview text
  // Key events go to the widget with the focus, and F2 has to arrive at the tree that holds the
  // item.
  lan->setFocus();
  QTest::keyClick(lan, Qt::Key_F2);
  auto* editor = lan->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("Office"));
  // The typed name is taken (the view commits after the key has been handled).
  NewMessages();
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Branch"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The edit is committed after the key event has returned, so the new name is waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->NodeForAction() && w->NodeForAction()->Name() == QStringLiteral("Branch"); }));
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_NE(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Branch\\Servers")), nullptr);
  // Preview goes off again, since the lookups that follow compare items by their plain text.
  preview->trigger();

  // The pop-up's adds: an address object on the LAN side offers the connections that the
  // selected LAN and WAN objects allow, while connections are shown.
  const QStringList adds{QStringLiteral("aAddInbound"), QStringLiteral("aAddOutbound"), QStringLiteral("aAddTunnel")};
  // Keeps the order of `adds` and drops entries that are listed but disabled, so a menu can be
  // compared as one string.
  auto offered = [&](const QStringList& seen) {
    QStringList out;
    for (const QString& a : adds)
      if (seen.contains(a) && Child<QAction>(w, qPrintable(a))->isEnabled()) out << a;
    return out.join(QLatin1Char(' ')).toStdString();
  };
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services\\SIP")));
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  // A private host group towards a public network: outbound (address translation); inbound to a
  // private object only for a host.
  QStringList seen = PopupOf(lan, ItemOf(lan, QStringLiteral("Servers")));
  // The selected WAN object is a public network. A private group may go out to it, and coming in
  // is possible only to a single host, as the next item shows.
  EXPECT_EQ(offered(seen), "aAddOutbound");
  EXPECT_TRUE(seen.contains(QStringLiteral("aRename")));
  seen = PopupOf(lan, ItemOf(lan, QStringLiteral("Velm system")));
  EXPECT_EQ(offered(seen), "aAddInbound aAddOutbound");
  // The WAN side offers none, nor a LAN object while connections are hidden or while no address
  // object is chosen in the WAN tree.
  seen = PopupOf(wan, ItemOf(wan, QStringLiteral("Internet")));
  EXPECT_EQ(offered(seen), "") << seen.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("aEdit")));
  Child<QAction>(w, "aConnections")->trigger();  // connections hidden
  seen = PopupOf(lan, ItemOf(lan, QStringLiteral("Velm system")));
  EXPECT_EQ(offered(seen), "");
  Child<QAction>(w, "aConnections")->trigger();
  // Selecting the WAN root leaves no address object on that side, and the LAN host's pop-up has
  // nothing to offer.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN")));
  seen = PopupOf(lan, ItemOf(lan, QStringLiteral("Velm system")));
  EXPECT_EQ(offered(seen), "");
  // A connection's pop-up offers the one of Enable and Disable that changes it.
  seen = PopupOf(wan, ItemOf(wan, QStringLiteral("SIP from WAN")));
  EXPECT_TRUE(seen.contains(QStringLiteral("aDisable")) && !seen.contains(QStringLiteral("aEnable")))
      << seen.join(QLatin1Char(' ')).toStdString();

  // Added from the pop-up of a LAN host, an inbound connection takes its other end from the WAN
  // tree and its service from the services tree.
  struct Ends {
    QString source, destination, service;
    bool ok = true;
  } ends;
  // Copies the fields before closing the dialog; the comparison is made outside, where a failed
  // check does not leave the dialog open.
  auto readEnds = [&](QDialog* dlg) {
    auto* d = qobject_cast<TdlgSPMBound*>(dlg);
    ASSERT_NE(d, nullptr);
    ends = {d->edSourceEntity->text(), d->edDestinationEntity->text(), d->edService->text(), d->btnOk->isEnabled()};
    d->reject();
  };
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services\\SIP")));
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  AnswerModal(readEnds);
  PopupClick(lan, ItemOf(lan, QStringLiteral("Velm system")), QStringLiteral("aAddInbound"));
  // For an inbound connection the host clicked becomes the destination and the WAN selection the
  // source, the reverse of an outbound one.
  EXPECT_EQ(ends.source, QStringLiteral("WAN\\Public\\Internet"));
  EXPECT_EQ(ends.destination, QStringLiteral("LAN\\Private\\Branch\\Servers\\Velm system"));
  EXPECT_EQ(ends.service, QStringLiteral("Services\\SIP"));
  EXPECT_EQ(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Branch\\Servers\\Velm system\\New Inbound 1")),
            nullptr);  // cancelled
  // The cancel gives the WAN tree its selection back.
  ASSERT_NE(wan->currentItem(), nullptr);
  EXPECT_EQ(wan->currentItem()->text(0), QStringLiteral("Internet"));

  // A connection can be dragged (towards "SPM Statistics"); an address object cannot. The
  // offscreen platform runs no drag, so the drag's data is taken as the view would take it.
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInbound)));
  QTreeWidgetItem* connection = wan->currentItem();
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(connection->flags().testFlag(Qt::ItemIsDragEnabled));
  EXPECT_FALSE(ItemOf(wan, QStringLiteral("Internet"))->flags().testFlag(Qt::ItemIsDragEnabled));
  // A view starts a drag with the data its model returns for the dragged indexes. Data that is not
  // null shows the item is really offered for dragging, besides having the flag.
  std::unique_ptr<QMimeData> data(wan->model()->mimeData({wan->currentIndex()}));
  EXPECT_NE(data, nullptr);
}

TEST_F(SecurityPolicy, TheStatisticsWindowListsTheChosenConnectionsAndResetsTheCounters) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInbound)));
  Child<QAction>(w, "cmdShowStats")->trigger();
  TfrmSPMStatistics* s = frmSPMStatistics();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral("SPM Statistics"));
  // The window opens with the selected connection already listed.
  ASSERT_EQ(s->RowCount(), 1);
  EXPECT_EQ(s->grStatistics->Cells(1, 0).toString(),
            QStringLiteral("SIP from WAN : LAN\\Private\\Office\\Servers\\Velm system <- WAN\\Public\\Internet"));
  // The same connection from its other end, or again, is listed once; other nodes are refused.
  EXPECT_TRUE(s->AddNode(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInboundLAN))));
  EXPECT_FALSE(s->AddNode(w->SPMGarden().FindNode(QStringLiteral("WAN\\Public\\Internet"))));
  // Adding the other end returned true and yet added no row: the list holds connections and not
  // nodes, and this one is there already.
  EXPECT_EQ(s->RowCount(), 1);
  EXPECT_TRUE(s->CanDrop(w->TreeWidget(4)));
  EXPECT_FALSE(s->CanDrop(s->grStatistics));

  // The counters come from the manager's statistics (the system counted traffic of the inbound
  // connection, statistics row 3), the same both ways; a reset zeroes them on the system too.
  sim_spmdb_set_traffic(system->sim->config(), 3, 2147483648u, 4000000000u);
  ASSERT_TRUE(w->TryLoadStat());
  // 2147483648 is one more than a signed 32-bit number can hold, and 4000000000 needs all 32 bits.
  // The grid must treat the counters as unsigned or it would show negative numbers.
  for (int c : {2, 4}) EXPECT_EQ(s->grStatistics->Cells(c, 0).toString(), QStringLiteral("2147483648")) << c;
  for (int c : {3, 5}) EXPECT_EQ(s->grStatistics->Cells(c, 0).toString(), QStringLiteral("4000000000")) << c;
  s->btnReset->click();
  EXPECT_EQ(s->grStatistics->Cells(2, 0).toString(), QStringLiteral("0"));
  // The counters are loaded again after the reset. If only the display had been cleared, the old
  // values would come back here.
  ASSERT_TRUE(w->TryLoadStat());
  EXPECT_EQ(s->grStatistics->Cells(2, 0).toString(), QStringLiteral("0"));

  // Renamed in the manager: the list shows the new name.
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInbound)));
  QTreeWidget* tree = nullptr;
  // The connection is shown in two trees. The one whose current item bears its name is taken,
  // because the in-place editor opens in the tree that was worked in last.
  for (int id = 0; id < 5 && !tree; ++id)
    if (QTreeWidget* t = w->TreeWidget(id); t && t->currentItem() && t->currentItem()->text(0).startsWith(QStringLiteral("SIP from WAN")))
      tree = t;
  ASSERT_NE(tree, nullptr);
  tree->setFocus();
  Child<QAction>(w, "cmdRename")->trigger();
  auto* editor = tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("SIP in"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The statistics window learns of the rename after the edit has been committed by the event
  // loop, so the row is waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return s->grStatistics->Cells(1, 0).toString().startsWith(QStringLiteral("SIP in : ")); }))
      << s->grStatistics->Cells(1, 0).toString().toStdString();

  // All connections, then Clear: the chosen list again, now empty.
  {
    AutoAccept accept;
    ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
    ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system")));
    Child<QAction>(w, "cmdAddLANOutbound")->trigger();
  }
  // Shows each connection of the policy in place of the chosen ones: the seeded one and the
  // outbound one just added.
  s->SetAllConnectionsVisible(true);
  EXPECT_EQ(s->RowCount(), 2);
  // Clear also leaves the "all" view. Otherwise an empty list would at once fill up with all
  // connections again.
  s->Clear();
  EXPECT_FALSE(s->AllConnectionsVisible());
  EXPECT_EQ(s->RowCount(), 0);
  s->btnAll->click();
  EXPECT_EQ(s->RowCount(), 2);
  // Del takes the clicked row off the list, not another one.
  {
    VelmGrid::TVedavoGrid* g = s->grStatistics;
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    const QString first = g->Cells(1, 0).toString();
    ASSERT_NE(first, g->Cells(1, 1).toString());
    grid_input::Click(g, int(TSPMStatisticsColumnId::spmsciNode), g->GetRowData(1));
    ASSERT_EQ(g->DataRow(), 1);
    grid_input::Key(g, Qt::Key_Delete);
    ASSERT_EQ(s->RowCount(), 1);
    // The second row was clicked and the first one remains. Comparing the text and not just the
    // count shows that the right row went.
    EXPECT_EQ(g->Cells(1, 0).toString().toStdString(), first.toStdString());
    s->btnAll->click();
    ASSERT_EQ(s->RowCount(), 2);
  }
  // A connection deleted in the manager leaves the list.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system\\New Outbound 1")));
  // Deletes the current node of the manager, and the list drops its row without being asked to.
  w->DeleteNode();
  EXPECT_EQ(s->RowCount(), 1);
  // The row clicked, then Del ("&Delete") takes it off the list.
  {
    VelmGrid::TVedavoGrid* g = s->grStatistics;
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    grid_input::Click(g, int(TSPMStatisticsColumnId::spmsciNode), g->GetRowData(0));
    EXPECT_EQ(g->DataRow(), 0);
    grid_input::Key(g, Qt::Key_Delete);
  }
  EXPECT_EQ(s->RowCount(), 0);
  w->SPMGarden().SetModified(false);
  w->close();
  screenpicture::Settle(20);
  // The statistics window depends on the manager and goes with it.
  EXPECT_EQ(frmSPMStatistics(), nullptr);
}

TEST_F(SecurityPolicy, AViewerSeesThePolicyReadOnly) {
  // Defines profile 3 with the same character for each of its 80 places. The checks below show
  // what it gives: the policy can be looked at and not changed.
  ASSERT_TRUE(system->sim->login().set_profile(3, "Viewers", std::string(80, '2')));
  ASSERT_TRUE(system->sim->login().add_admin("viewer", kPassword, 3));
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("viewer"), QLatin1String(kPassword)));
  SPMDbModule().RefreshAll();
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  EXPECT_FALSE(w->EditAllowed());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Security Policy Manager (Read Only)"));
  EXPECT_FALSE(Child<QCheckBox>(w, "chkSPMEnabled")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(w, "chkFirewallEnabled")->isEnabled());
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  // Adding commands disappear, while Edit stays enabled because it also serves to look at a node.
  EXPECT_FALSE(Child<QAction>(w, "cmdAddLANHostGroup")->isVisible());
  EXPECT_FALSE(Child<QAction>(w, "cmdRename")->isEnabled());
  EXPECT_FALSE(Child<QAction>(w, "cmdDelete")->isEnabled());
  EXPECT_TRUE(Child<QAction>(w, "cmdEdit")->isEnabled());
  // The context menu still lists its actions, the changing ones disabled.
  EXPECT_FALSE(w->ContextMenuActions(TSPMNodeId::spmniNetwork).isEmpty());
  EXPECT_FALSE(Child<QAction>(w, "aAddHostGroup")->isEnabled());
  EXPECT_TRUE(Child<QAction>(w, "aEdit")->isEnabled());
  // The node's dialog opens read-only and changes nothing.
  QString caption;
  bool okEnabled = true;
  AnswerModal([&](QDialog* d) {
    caption = d->windowTitle();
    // The dialog's state is copied inside the answer, as the dialog is gone when the checks are
    // made.
    okEnabled = static_cast<TSPMDialog*>(d)->btnOk->isEnabled();
    d->reject();
  });
  Child<QAction>(w, "cmdEdit")->trigger();
  EXPECT_EQ(caption, QStringLiteral("Network (Read Only)"));
  EXPECT_FALSE(okEnabled);
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInbound)));
  EXPECT_FALSE(Child<QAction>(w, "cmdDisable")->isVisible());
  // These calls go past the disabled commands. The window has to refuse them itself, so the right
  // is checked in the operation and not just in the buttons.
  w->AddNode(TSPMNodeId::spmniHost);
  w->RenameNode(QStringLiteral("Other"));
  EXPECT_FALSE(w->Modified());
  w->close();
  screenpicture::Settle(20);
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
}

// What "Change Login" does once its OK is accepted: another administrator logs in on the open
// connection, its profile is read and every window hears of it.
bool ChangeLoginTo(const QString& user) {
  TConnection* c = VelmConnection();
  std::int32_t box = 0, db = -1;
  bool wasConnected = false;
  // The login changes on the open connection, which keeps the windows and the system in place. A
  // refusal returns false before the stored profile ids are touched.
  if (!c || !c->Login(user, QLatin1String(kPassword), box, db, wasConnected)) return false;
  Globals().CurrLogUsrAdminProfileIdBox = box;
  Globals().CurrLogUsrAdminProfileIdDb = db;
  // Reads the profile named by the two ids set just before, so it has to come after them and
  // before the windows are told.
  LoadAdminProfile();
  NotifyAllForms(VELM_ADMIN_RELOGIN, 0, 0);
  return true;
}

bool EditorShown(QTreeWidget* t) {
  // Only visible editors count. One that has been committed can remain as a hidden child until its
  // deletion is carried out.
  for (const QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) return true;
  return false;
}

// Changes the administrator twice under an open window with a pending edit. The window has to
// follow each change, keep the edit, and save nothing for the one who may only look.
TEST_F(SecurityPolicy, AChangeOfLoginGivesTheOpenWindowTheNewAdministratorsRight) {
  ASSERT_TRUE(system->sim->login().set_profile(3, "Viewers", std::string(80, '2')));
  ASSERT_TRUE(system->sim->login().add_admin("viewer", kPassword, 3));
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  struct Close {
    TfrmSecurityPolicyManager* w;
    ~Close() {
      if (frmSecurityPolicyManager() != w) return;
      w->SPMGarden().SetModified(false);
      w->EasyGarden().SetModified(false);
      w->close();
      screenpicture::Settle(20);
    }
  } close{w};
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  auto* ok = Child<QPushButton>(w, "btOK");
  // Returns false when no editor is open, so a caller can tell that from a name that was refused.
  auto rename = [&](const QString& name) {
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : lan->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    if (!editor) return false;
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
  };
  // Kept from the beginning: up to the final save each check expects this very number, whatever
  // was clicked in between.
  const std::uint32_t version = swr().spm_file_version(kTreeFile);

  // The administrator renames a network in place; the change is pending.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  lan->setFocus();
  QTest::keyClick(lan, Qt::Key_F2);
  ASSERT_TRUE(rename(QStringLiteral("Branch")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Branch")) != nullptr; }));
  ASSERT_TRUE(ok->isEnabled());
  // An editor is open on another item when the login changes to an administrator who may only look.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Branch\\Servers")));
  lan->setFocus();
  QTest::keyClick(lan, Qt::Key_F2);
  // The editor is opened while editing is still allowed and committed after the right has gone.
  // That is the gap this part looks at.
  ASSERT_TRUE(EditorShown(lan));
  ASSERT_TRUE(ChangeLoginTo(QStringLiteral("viewer")));
  // The notice of a new login is handled through the event loop, so the caption is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == QStringLiteral("Security Policy Manager (Read Only)"); }));
  NewMessages();
  ASSERT_TRUE(rename(QStringLiteral("Racks")));
  screenpicture::Settle(20);
  // The typed name is dropped at the commit and the item shows its old text again; the tree must
  // not keep a name that the policy does not have.
  EXPECT_EQ(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Branch\\Racks")), nullptr);
  EXPECT_NE(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Branch\\Servers")), nullptr);
  ASSERT_NE(lan->currentItem(), nullptr);
  EXPECT_EQ(lan->currentItem()->text(0), QStringLiteral("Servers"));
  // No item can be renamed in place any more, and the pending change cannot be applied.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Branch\\Servers")));
  EXPECT_FALSE(lan->currentItem()->flags().testFlag(Qt::ItemIsEditable));
  lan->setFocus();
  QTest::keyClick(lan, Qt::Key_F2);
  EXPECT_FALSE(EditorShown(lan));
  EXPECT_TRUE(w->Modified());
  EXPECT_FALSE(ok->isEnabled());
  // A click on a disabled button does nothing. The version and the empty message list confirm that
  // no save was tried.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(swr().spm_file_version(kTreeFile), version);
  EXPECT_EQ(NewMessages(), QString());
  // Closing asks; "Yes" cannot save for this login: it is told why, and the window stays open.
  w->close();
  // Two messages joined by a line feed: the question, answered Yes, and the reason why nothing can
  // be saved. Closing regardless would lose the edits without a word.
  EXPECT_EQ(NewMessages(), QStringLiteral("Save changes?\nThe changes cannot be saved: you may not modify the security policy."));
  screenpicture::Settle(20);
  EXPECT_EQ(frmSecurityPolicyManager(), w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(swr().spm_file_version(kTreeFile), version);

  // Back to the administrator: Rename on the tool bar opens the editor at once.
  ASSERT_TRUE(ChangeLoginTo(QStringLiteral("admin")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == QStringLiteral("Security Policy Manager"); }));
  EXPECT_TRUE(ok->isEnabled());
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Branch\\Servers")));
  auto* renameButton = Child<QToolBar>(w, "ToolBar")->widgetForAction(Child<QAction>(w, "cmdRename"));
  ASSERT_NE(renameButton, nullptr);
  ASSERT_TRUE(renameButton->isEnabled());
  // A real click takes the focus away from the tree, so this also shows that Rename opens its
  // editor in spite of that.
  QTest::mouseClick(renameButton, Qt::LeftButton);
  ASSERT_TRUE(EditorShown(lan));
  ASSERT_TRUE(rename(QStringLiteral("Racks")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Branch\\Racks")) != nullptr; }));
  QTest::mouseClick(ok, Qt::LeftButton);
  // Both renames, the one from before the viewer's login and this one, go out in a single save, so
  // the version rises by one.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), version + 1);
  EXPECT_FALSE(w->Modified());
  TSPMNodeTree again;
  LoadTree(again);
  EXPECT_NE(again.FindNode(QStringLiteral("LAN\\Private\\Branch\\Racks")), nullptr);
}

// The wrappers for files and tables outlive a logout. Logging in to another system must not carry
// over the first one's nodes, version number or saved record counts.
TEST_F(SecurityPolicy, AfterALogoutTheWindowShowsAndSavesTheSystemLoggedInTo) {
  Velmsim_Options other;
  other.address = loopback(251u);
  other.admin_password = kPassword;
  other.system_type = 1;
  auto b = std::make_unique<Sim_Fixture>(other);
  AutoAccept accept;  // the added nodes' dialogs
  auto open = [] {
    auto* w = new TfrmSecurityPolicyManager;
    PlainNames(w);
    w->show();
    return w;
  };
  // Adds a host group, names it and applies at once, so each call is one complete save. The ASSERT
  // leaves only this lambda.
  auto add = [](TfrmSecurityPolicyManager* w, const QString& name) {
    ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
    Child<QAction>(w, "cmdAddLANHostGroup")->trigger();
    w->RenameNode(name);
    QTest::mouseClick(Child<QPushButton>(w, "btOK"), Qt::LeftButton);
    EXPECT_FALSE(w->Modified());
  };
  // System A: its policy gets a host group of its own.
  TfrmSecurityPolicyManager* w = open();
  add(w, QStringLiteral("Only on A"));
  const std::uint32_t versionA = swr().spm_file_version(kTreeFile);
  // The versions of the two systems have to differ here. Were they equal, a version wrongly kept
  // from A would not be noticed on B.
  ASSERT_GT(versionA, b->sim->swr().spm_file_version(kTreeFile));
  // Logged out (the window closes), then in to system B.
  NotifyAllForms(VELM_ADMIN_LOGOUT, 0, 0);
  // The window closes itself on the notice, and the connection is cut after it has gone.
  ASSERT_TRUE(QTest::qWaitFor([] { return frmSecurityPolicyManager() == nullptr; }));
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.251"), QStringLiteral("admin"), QLatin1String(kPassword)));
  // Only the waits of the save on B are of interest from here on.
  waits.clear();
  w = open();
  ASSERT_EQ(frmSecurityPolicyManager(), w);
  // B's policy is shown: none of A's nodes.
  EXPECT_EQ(ItemOf(Child<QTreeWidget>(w, "trLAN"), QStringLiteral("Only on A")), nullptr);
  EXPECT_EQ(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office\\Only on A")), nullptr);
  EXPECT_NE(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office\\Servers")), nullptr);
  // The version comes from B, although the same wrapper last held A's number.
  EXPECT_EQ(tree().FileVersion, b->sim->swr().spm_file_version(kTreeFile));
  // Saved on B: only B's file advances, with no wait for counts of A's tables.
  const std::uint32_t versionB = b->sim->swr().spm_file_version(kTreeFile);
  add(w, QStringLiteral("Only on B"));
  EXPECT_EQ(b->sim->swr().spm_file_version(kTreeFile), versionB + 1);
  // System A keeps running in the fixture, so it can be asked whether anything was written to it
  // by mistake.
  EXPECT_EQ(swr().spm_file_version(kTreeFile), versionA);
  EXPECT_EQ(waits, (std::vector<int>{1000, 1000, 1000}));  // the counters' second, the write's settling
  // A stale count from A would have set off the loop that refreshes until the counts match, and
  // its line in the debug output would give it away.
  EXPECT_FALSE(SPMDebugLines().contains(QStringLiteral("TSPMFile.RefreshTablesUntilRecordCountsVerified::RefreshTables")));
  {
    TSPMNodeTree t;
    LoadTree(t);
    EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\Office\\Only on B")), nullptr);
    EXPECT_EQ(t.FindNode(QStringLiteral("LAN\\Private\\Office\\Only on A")), nullptr);
  }
  w->close();
  screenpicture::Settle(20);
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
  disconnect_from_velm();
  b.reset();
  // A kept its own.
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("admin"), QLatin1String(kPassword)));
  TSPMNodeTree a;
  LoadTree(a);
  EXPECT_NE(a.FindNode(QStringLiteral("LAN\\Private\\Office\\Only on A")), nullptr);
  EXPECT_EQ(a.FindNode(QStringLiteral("LAN\\Private\\Office\\Only on B")), nullptr);
}

// An edit is pending when the file is made anew on the system. Saving over it would destroy what
// is there now, so Save asks first and reloads.
TEST_F(SecurityPolicy, APolicyChangedOutsideIsReloadedInsteadOfSaved) {
  AutoAccept accept;  // the added nodes' dialogs
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services")));
  Child<QAction>(w, "cmdAddService")->trigger();
  ASSERT_TRUE(w->Modified());
  const std::uint32_t version = swr().spm_file_version(kTreeFile);
  // The system made the file anew: Apply asks, and (answered Yes) reads it instead of saving.
  swr().spm_recreate_file(kTreeFile);
  NewMessages();
  // False although the answer was Yes: the policy was read again and not saved, and the pending
  // service is lost, as the question warned.
  EXPECT_FALSE(w->Save());
  EXPECT_EQ(NewMessages(), QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it "
                                          "and lose the changes made in the Velm Admin?"));
  EXPECT_FALSE(w->Modified());
  EXPECT_EQ(w->SPMGarden().FindNode(QStringLiteral("Services\\New Service 1")), nullptr);
  EXPECT_LE(swr().spm_file_version(kTreeFile), version);
  // Unchanged since: activating the window asks nothing.
  w->FormActivated();
  // The reload recorded the new version, so coming back to the window finds nothing changed.
  EXPECT_EQ(NewMessages(), QString());
  swr().spm_recreate_file(kTreeFile);
  w->FormActivated();
  // Without pending edits the question is the shorter one, which does not speak of losing changes.
  EXPECT_EQ(NewMessages(), QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it?"));
  w->close();
  screenpicture::Settle(20);
}

// The database's state is a separate matter from the file's version. Activating the window has to
// run the check even when there is nothing to reload.
TEST_F(SecurityPolicy, ADatabaseReportedDamagedIsCheckedWhenTheWindowIsActivatedAgain) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  // True only when the message is listed and the pane is visible; a hidden pane with an old row
  // would not tell the user anything.
  auto damaged = [&] {
    auto* g = Child<VelmGrid::TVedavoGrid>(w, "grMessages");
    for (int r = 0; r < g->DataRowCount(); ++r)
      if (g->Cells(3, r).toString() == QStringLiteral("[Fatal Error] SPM DB is damaged.")) return g->isVisible();
    return false;
  };
  QWidget other;
  // The window must really lose and regain activation, since that is what starts the check;
  // another plain window serves as the other side.
  auto activate = [&](QWidget* x) {
    x->activateWindow();
    return QTest::qWaitForWindowActive(x);
  };
  ASSERT_TRUE(activate(w));
  EXPECT_FALSE(damaged());
  // The system finds its policy database damaged, then sound again: each change is checked as
  // the user comes back to the window, though the policy itself is unchanged.
  for (bool state : {true, false}) {
    sim_spmdb_set_damaged(system->sim->config(), state);
    other.show();
    ASSERT_TRUE(activate(&other));
    ASSERT_TRUE(activate(w));
    // Waits for either state, the message appearing in the first round and going away in the
    // second.
    EXPECT_TRUE(WaitUntil([&] { return damaged() == state; })) << state;
    EXPECT_EQ(NewMessages(), QString());  // nothing to reload
    // The rest of the loop needs a listed message, which exists only while the database is
    // reported damaged.
    if (!state) continue;
    // A message without a location: double-clicking it selects and opens nothing.
    auto* g = Child<VelmGrid::TVedavoGrid>(w, "grMessages");
    const QString before = w->NodeForAction() ? w->NodeForAction()->Path() : QString();
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(g, 3, g->GetRowData(0)));
    screenpicture::Settle(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The node for the commands is the same as before, or still none: a message about the whole
    // policy has no node to go to.
    EXPECT_EQ(w->NodeForAction() ? w->NodeForAction()->Path() : QString(), before);
  }
  w->close();
  screenpicture::Settle(20);
}

// The switches and the services are not part of the trees, so the gardens' modified flags do not
// cover them. Each is changed alone, to show that the window counts it as a change of its own.
TEST_F(SecurityPolicy, ClosingWithSwitchOrServiceChangesAsksToSaveThem) {
  struct Row {
    const char* what;
    std::function<void(TfrmSecurityPolicyManager*)> change;
  } rows[] = {
      {"firewall switch", [](TfrmSecurityPolicyManager* w) { Child<QCheckBox>(w, "chkFirewallEnabled")->click(); }},
      {"firewall services",
       [](TfrmSecurityPolicyManager* w) {
         // Goes the way of the services dialog: clone, edit and apply. The name is set without
         // touching the update status by hand, and the change must be taken over all the same.
         TFwServiceCollection copy;
         copy.CloneFrom(w->FwServices());
         copy.Item(0)->SetName(QStringLiteral("Secure web"));
         w->FwServices().ApplyUpdates(copy, &w->SPMGardener().DeletedNodes());
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* w = new TfrmSecurityPolicyManager;
    PlainNames(w);
    w->show();
    // Read before the click, because the stored value is expected to be its opposite and not a
    // fixed one.
    const bool firewall = Child<QCheckBox>(w, "chkFirewallEnabled")->isChecked();
    r.change(w);
    EXPECT_TRUE(w->Modified());
    EXPECT_EQ(Child<QPushButton>(w, "btClose")->text(), QStringLiteral("&Cancel"));
    NewMessages();
    w->close();  // answered Yes: saved
    EXPECT_EQ(NewMessages(), QStringLiteral("Save changes?"));
    screenpicture::Settle(20);
    ASSERT_EQ(frmSecurityPolicyManager(), nullptr);
    SPMDbModule().RefreshAll();
    if (std::string(r.what) == "firewall switch") {
      EXPECT_EQ(SPMDbModule().SPMConfig()->FirewallEnabled, !firewall);
    } else {
      TFwServiceCollection again;
      LoadServices(again);
      // Looked up by record id. Record 2 was HTTPS, and the changed name must be stored under the
      // same record instead of a new one.
      EXPECT_NE(again.FindByRecId(2), nullptr);
      EXPECT_EQ(again.FindByRecId(2)->Name(), QStringLiteral("Secure web"));
    }
  }
}

TEST_F(SecurityPolicy, TheConnectionAndProtocolDialogPictures) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  // Both dialogs read nodes of the window's garden, so references such as the service are shown as
  // they are in use.
  struct Row {
    const char* path;
    const char* picture;
  } rows[] = {
      {kSeedInbound, "SPMBoundDialog"},
      {"Services\\SIP\\SIP over UDP", "SPMProtocolDialog"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    TSPMNode* n = w->SPMGarden().FindNode(QString::fromLatin1(r.path));
    ASSERT_NE(n, nullptr);
    std::unique_ptr<TSPMDialog> d(CreateSPMDialog(n, nullptr));
    d->SetSPMNode(n);
    d->ReadNodeRec();
    d->show();
    screenpicture::Settle(150);
    screenpicture::Compare(d->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QString::fromLatin1(r.picture));
  }
  {
    TdlgSPMSelectEntity s;
    s.SetSPMSelectId(TSPMSelectId::spmsiEntity);
    // The dialog gets its own copy of the part to choose from, here the private side of the LAN.
    s.CopyFrom(w->SPMGarden(), TRootSPMNodeKind::rspmnkLAN, TSPMAccess::spmaPrivate);
    s.SelectPath(QStringLiteral("LAN\\Private\\Office\\Servers"));
    s.show();
    screenpicture::Settle(150);
    screenpicture::Compare(s.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMSelectDialog"));
  }
  {
    TdlgSPMSelectIPAddress s;
    s.SetIfName(QStringLiteral("eth0"));
    s.show();
    screenpicture::Settle(150);
    screenpicture::Compare(s.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMSelectIPAddressDialog"));
  }
  {
    TdlgSPMSelectFwService s;
    // The protocol is set before showing, because it selects the services that are listed.
    s.SetProtocol(6);
    s.show();
    screenpicture::Settle(150);
    screenpicture::Compare(s.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMSelectFwServiceDialog"));
  }
  {
    TdlgSPMFwServices s;
    s.SetProtocol(6);
    s.show();
    screenpicture::Settle(150);
    screenpicture::Compare(s.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMFwServicesDialog"));
  }
  w->close();
  screenpicture::Settle(20);
}


// ---- a policy of 2,000 nodes ----------------------------------------------------------------------

TEST_F(SecurityPolicy, ALargePolicyIsEditedInTheWindowAndReadBackByASecondAdministrator) {
  AutoAccept accept;  // the added nodes' dialogs
  ASSERT_TRUE(system->sim->login().add_admin("operator", kPassword, 1));
  {
    // 20 networks of 49 hosts on each side's private part, with the seeded nodes about 2,000.
    TSPMNodeTree t;
    // The big policy is built on top of the seeded one and saved through the normal path, so the
    // window later reads it like any other.
    LoadTree(t);
    ASSERT_TRUE(spm_test::AddLargePolicy(t));
    ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  }
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  int nodes = 0;
  w->SPMGarden().ForEachNode([&](TSPMNode*) { ++nodes; });
  // Each side gets 20 networks with 49 hosts apiece: 2 x 20 x (1 + 49) = 2000 nodes, to which the
  // seeded ones are added.
  EXPECT_GE(nodes, 2000);
  // A service renamed, a host group added and a connection composed.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services\\SIP")));
  w->RenameNode(QStringLiteral("Voice"));
  // Names are numbered in the order of adding, and the LAN side was filled first, so its networks
  // have numbers 1 to 20 and the WAN side's follow.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\New Network 7")));
  Child<QAction>(w, "cmdAddLANHostGroup")->trigger();
  w->RenameNode(QStringLiteral("Phones"));
  ASSERT_TRUE(w->SelectPath(QStringLiteral("Services\\Voice")));
  // The service, the WAN network and the LAN group are selected in turn, since the new connection
  // takes its service and its far end from the other trees' selections.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("WAN\\Public\\Internet")));
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\New Network 7\\Phones")));
  Child<QAction>(w, "cmdAddLANOutbound")->trigger();
  w->RenameNode(QStringLiteral("Phones out"));
  Child<QPushButton>(w, "btOK")->click();
  EXPECT_FALSE(w->Modified());
  w->close();
  screenpicture::Settle(50);

  // The other administrator reads it back.
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.250"), QStringLiteral("operator"), QLatin1String(kPassword)));
  SPMDbModule().RefreshAll();
  TSPMNodeTree t;
  LoadTree(t);
  int count = 0;
  t.ForEachNode([&](TSPMNode*) { ++count; });
  // Three more than before: the host group "Phones" and the two nodes of its connection. The
  // renamed service adds none.
  EXPECT_EQ(count, nodes + 3);
  EXPECT_NE(t.FindNode(QStringLiteral("Services\\Voice\\SIP over UDP")), nullptr);
  auto* out = dynamic_cast<TBoundSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\New Network 7\\Phones\\Phones out")));
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->HasBoundData());
  EXPECT_EQ(out->TwinNode()->Path(), QStringLiteral("WAN\\Public\\Internet\\Phones out"));
  // The connection found its service through the record id, so the service's new name shows up
  // here as well.
  ASSERT_NE(out->BoundData()->ServiceSPMNode(), nullptr);
  EXPECT_EQ(out->BoundData()->ServiceSPMNode()->Name(), QStringLiteral("Voice"));
}


// ---- the intrusions view --------------------------------------------------------------------------

TEST_F(SecurityPolicy, TheIntrusionsViewFiltersEditsAndSavesTheIDSSettings) {
  auto* w = new TfrmSPMIntrusions;
  // The settings are read when the window is made: the first index of cbAction and chkLog stands
  // for low priority, and 2 for high, which further down is switched to Permit.
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Intrusion Detection System (Demo)"));
  EXPECT_TRUE(w->chkEnableIDS->isChecked());
  EXPECT_EQ(w->cbAction[0]->currentText(), QStringLiteral("Permit"));
  EXPECT_EQ(w->cbAction[2]->currentText(), QStringLiteral("Deny"));
  EXPECT_TRUE(w->chkLog[1]->isChecked());
  EXPECT_FALSE(w->btApply->isEnabled());

  // Filters: every intrusion in table order, then by priority and class.
  struct Row {
    int priority, cls;
    QStringList names;
  } rows[] = {
      {0, 0, {"SIP INVITE flood", "SSH login attempts", "TCP port sweep", "Unknown protocol on port 5060"}},
      {3, 0, {"SIP INVITE flood", "SSH login attempts"}},
      {3, 8, {}},
      {2, 8, {"TCP port sweep"}},
      {0, 1, {"SSH login attempts"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.names.join(QLatin1Char(',')).toStdString());
    // 0 means no filter. Both filters apply together: priority 3 gives two rows and class 8 one,
    // and the two combined give none.
    w->SetIntrusionPriorityFilter(r.priority);
    w->SetIntrusionClassFilter(r.cls);
    QStringList shown;
    for (int i = 0; i < w->grIntrusions->DataRowCount(); ++i) shown << w->grIntrusions->Cells(igciName, i).toString();
    shown.sort();
    EXPECT_EQ(shown, r.names);
  }
  w->SetIntrusionClassFilter(0);
  // "Details >" of the medium group: the rules page filtered to medium.
  w->pcPages->setCurrentIndex(0);
  w->btDetails[1]->click();
  // The button turns to the rules page and sets the priority filter. The class filter was cleared
  // just before, so one medium intrusion is left and the rest of the test works on that row.
  EXPECT_EQ(w->pcPages->currentIndex(), 1);
  EXPECT_EQ(w->IntrusionPriorityFilter(), 2);
  VelmGrid::TVedavoGrid* g = w->grIntrusions;
  ASSERT_EQ(g->DataRowCount(), 1);
  EXPECT_EQ(g->Cells(igciClass, 0).toString(), QStringLiteral("Network Scan"));
  EXPECT_EQ(g->Cells(igciPriority, 0).toString(), QStringLiteral("Medium"));
  // Only the log page shows "Clear Log", only the statistics page "Reset Statistics".
  EXPECT_FALSE(w->btClearLog->isVisible());
  EXPECT_FALSE(w->btResetStatistics->isVisible());
  w->pcPages->setCurrentIndex(2);
  EXPECT_TRUE(w->btClearLog->isVisible());
  EXPECT_FALSE(w->btResetStatistics->isVisible());
  // The statistics page filters by time too and counts the intrusions by priority.
  w->pcPages->setCurrentIndex(3);
  const auto* time = Child<QComboBox>(w, "cbStatisticsTime");
  // Seven entries beginning with "All", which stands for no restriction by time.
  ASSERT_EQ(time->count(), 7);
  EXPECT_EQ(time->itemText(0), QStringLiteral("All"));
  EXPECT_EQ(time->itemText(6), QStringLiteral("Show statistics for the last year"));
  const auto* counts = Child<QGroupBox>(w, "gbStatisticsIntrusions");
  EXPECT_EQ(counts->title(), QStringLiteral("Intrusions"));
  QStringList labels;
  for (const QLabel* l : counts->findChildren<QLabel*>()) labels << l->text();
  EXPECT_EQ(labels, (QStringList{"High:", "0", "Medium:", "0", "Low:", "0", "Port scans:", "0"}));
  w->pcPages->setCurrentIndex(1);

  // The columns, and only the action and log cells open an editor.
  {
    QStringList captions;
    for (int i = 0; i < g->Columns()->Count(); ++i) captions << g->Columns()->AllItems(i)->HeaderCaption();
    EXPECT_EQ(captions, (QStringList{"Name", "Class", "Priority", "Action", "Log", "Reference URL"}));
  }
  screenpicture::Settle(20);
  grid_input::Click(g, igciName, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F2);
  // The Name column is for reading only, so F2 must not open an editor or mark the settings as
  // modified.
  EXPECT_FALSE(g->EditorMode());
  EXPECT_FALSE(w->Modified());

  // A text that is no action or log (the conversion behind the lists) is refused and changes nothing.
  NewMessages();
  // Called directly, since the lists in the cells do not offer such a text. The conversion is the
  // last check in front of the stored value.
  EXPECT_FALSE(w->SetCellText(0, igciAction, QStringLiteral("Maybe")));
  EXPECT_EQ(NewMessages(), QStringLiteral("'Maybe' is not a valid action value"));
  EXPECT_FALSE(w->Modified());
  EXPECT_FALSE(w->SetCellText(0, igciLog, QStringLiteral("Sometimes")));
  EXPECT_EQ(NewMessages(), QStringLiteral("'Sometimes' is not a valid log value"));
  EXPECT_FALSE(w->Modified());

  // Chosen from the cells' lists with the keys: each choice goes into the row at once.
  auto choose = [&](int tag, const QString& text, const QStringList& items) {
    // Chooses an entry with the keys alone. The entry offered as current differs from call to
    // call, so the way to the target is found from its index, upwards or downwards.
    SCOPED_TRACE(text.toStdString());
    grid_input::Click(g, tag, g->GetRowData(0));
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    auto* combo = Child<QComboBox>(w, "cbIntrusionMode");
    ASSERT_TRUE(combo->isVisible());
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    EXPECT_EQ(offered, items);
    // Alt+Down opens the list of a combo box without changing its value.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
    const int target = int(items.indexOf(text));
    while (list->currentIndex().row() < target) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex().row() > target) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    // The cell takes the choice before the editor is closed; the Return after this only ends the
    // editing.
    EXPECT_TRUE(WaitUntil([&] { return g->Cells(tag, 0).toString() == text; })) << g->Cells(tag, 0).toString().toStdString();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_FALSE(g->EditorMode());
  };
  const QString action = g->Cells(igciAction, 0).toString();
  // Picks the action the row does not have, so that the first choice is a real change and the
  // window becomes modified.
  choose(igciAction, action == QStringLiteral("Deny") ? QStringLiteral("Permit") : QStringLiteral("Deny"),
         {QStringLiteral("Deny"), QStringLiteral("Permit")});
  EXPECT_TRUE(w->Modified());
  EXPECT_TRUE(w->btApply->isEnabled());
  EXPECT_EQ(w->btClose->text(), QStringLiteral("&Cancel"));
  choose(igciAction, QStringLiteral("Permit"), {QStringLiteral("Deny"), QStringLiteral("Permit")});
  choose(igciLog, QStringLiteral("Enabled"), {QStringLiteral("Disabled"), QStringLiteral("Enabled")});
  choose(igciLog, QStringLiteral("Disabled"), {QStringLiteral("Disabled"), QStringLiteral("Enabled")});
  EXPECT_EQ(w->CellText(0, igciAction), QStringLiteral("Permit"));
  EXPECT_EQ(w->CellText(0, igciLog), QStringLiteral("Disabled"));
  // The hidden "Test" switches the grid's editor on and off.
  grid_input::Click(g, igciAction, g->GetRowData(0));
  w->btTest->click();
  EXPECT_TRUE(g->EditorMode());
  w->btTest->click();
  EXPECT_FALSE(g->EditorMode());
  w->cbAction[2]->setCurrentIndex(1);  // high: permit
  w->chkLogPortScan->setChecked(false);
  w->btApply->click();
  EXPECT_FALSE(w->Modified());
  // Applying opens a new editor over the table, and the grid has to be filled again under the same
  // filter.
  EXPECT_EQ(g->DataRowCount(), 1);  // the filter holds over the new editor
  EXPECT_EQ(g->Cells(igciAction, 0).toString(), QStringLiteral("Permit"));
  w->close();
  screenpicture::Settle(20);
  EXPECT_EQ(frmSPMIntrusions(), nullptr);

  // Read again: what was applied.
  SPMDbModule().RefreshAll();
  auto* again = new TfrmSPMIntrusions;
  // A second window reads the system's values, so the applied settings are known to have been
  // stored.
  EXPECT_EQ(again->cbAction[2]->currentText(), QStringLiteral("Permit"));
  EXPECT_FALSE(again->chkLogPortScan->isChecked());
  again->SetIntrusionPriorityFilter(2);
  ASSERT_EQ(again->grIntrusions->DataRowCount(), 1);
  EXPECT_EQ(again->grIntrusions->Cells(igciAction, 0).toString(), QStringLiteral("Permit"));
  EXPECT_EQ(again->grIntrusions->Cells(igciLog, 0).toString(), QStringLiteral("Disabled"));
  // A logout closes it without asking, changes or not.
  again->chkEnableIDS->setChecked(false);
  NewMessages();
  // chkEnableIDS has been changed and not applied. After a logout the change is dropped without a
  // question.
  qtvcl::MessageBus::Send(again, VELM_ADMIN_LOGOUT);
  screenpicture::Settle(20);
  EXPECT_EQ(NewMessages(), QString());
  EXPECT_EQ(frmSPMIntrusions(), nullptr);
}

TEST_F(SecurityPolicy, TheIntrusionsAndStatisticsPictures) {
  {
    TfrmSPMIntrusions w;
    // This window stands on the stack, so it must not delete itself when it is closed.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(640, 460);
    w.show();
    screenpicture::Settle(150);
    screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMIntrusions"));
    w.pcPages->setCurrentIndex(1);
    screenpicture::Settle(150);
    screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMIntrusionRules"));
  }
  auto* m = new TfrmSecurityPolicyManager;
  PlainNames(m);
  m->show();
  // The manager is open first, because the connection added to the list belongs to its garden.
  // Closing the manager takes this window away as well.
  auto* s = new TfrmSPMStatistics;
  s->resize(620, 300);
  s->AddNode(m->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)));
  s->show();
  screenpicture::Settle(150);
  screenpicture::Compare(s->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMStatistics"));
  m->close();
  screenpicture::Settle(20);
}

// The intrusions and iptables windows open where and as large as they were closed.
TEST_F(SecurityPolicy, TheIntrusionsAndIPTablesWindowsKeepTheirPlacement) {
  {
    auto* w = new TfrmSPMIntrusions;
    w->show();
    w->resize(700, 510);
    w->close();
  }
  {
    auto* w = new TfrmSPMIPTables;
    w->show();
    w->resize(660, 530);
    w->close();
  }
  // The placement is kept when a window closes, and a new window can be registered only after the
  // old one has been deleted, so both are waited for.
  ASSERT_TRUE(WaitUntil([] { return frmSPMIntrusions() == nullptr && frmSPMIPTables() == nullptr; }));
  auto* ids = new TfrmSPMIntrusions;
  ids->show();
  // The new windows take the size the old ones were closed with, not the size of their design.
  EXPECT_EQ(ids->size(), QSize(700, 510));
  auto* ipt = new TfrmSPMIPTables;
  ipt->show();
  EXPECT_EQ(ipt->size(), QSize(660, 530));
  ids->close();
  ipt->close();
  EXPECT_TRUE(WaitUntil([] { return frmSPMIntrusions() == nullptr && frmSPMIPTables() == nullptr; }));
}

// ---- the iptables view ----------------------------------------------------------------------------

TEST_F(SecurityPolicy, TheIPTablesViewReloadsWhenActivatedFollowsTheRightsAndClosesAtLogout) {
  auto* w = new TfrmSPMIPTables;
  w->show();
  // Turns null by itself when the window is destroyed, so the end of the window can be checked
  // without touching freed memory.
  QPointer<TfrmSPMIPTables> alive(w);
  ASSERT_EQ(w->grUpdates->DataRowCount(), 1);
  // An update written meanwhile into a file the system then made anew.
  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiIPTables);
  // The row is written through the file's own Save, with a record id of 40, above the seeded one,
  // so that it becomes the latest.
  ASSERT_TRUE(file.Save([] {
    auto* r = static_cast<KDB_SPMDb::TITUpdateRecord*>(SPMDb().Tables(TSPMTableId::spmtiITUpdate).OpenEditor()->AddRecord());
    r->SetRecId(40);
    r->Listing = QStringLiteral("listing 40");
  }));
  // File 2 is the iptables file. Making it anew is what lets the view see a change, for the save
  // above was this program's own.
  swr().spm_recreate_file(2);
  // The view does not follow the file while it is in the background; it reads again when it is
  // activated.
  EXPECT_EQ(w->grUpdates->DataRowCount(), 1);
  QWidget other;
  other.show();
  // First the other window and then the view, so that the view is really activated and not just
  // already active.
  for (QWidget* x : {static_cast<QWidget*>(&other), static_cast<QWidget*>(w)}) {
    x->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(x));
  }
  EXPECT_TRUE(WaitUntil([&] { return w->grUpdates->DataRowCount() == 2; }));
  EXPECT_EQ(NewMessages(), QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it?"));
  EXPECT_EQ(w->meContents->toPlainText(), QStringLiteral("listing 40"));
  // Another administrator without the right: "Clear" follows; a logout closes the window.
  ASSERT_TRUE(w->btClear->isEnabled());
  // A copy of the profile is kept and put back afterwards, because the profile is shared by the
  // whole program and later tests need their rights.
  const TLoggedAdminProfile admin = Globals().CurrLogUsrAdminProfile;
  Globals().CurrLogUsrAdminProfile.AllRights = false;
  Globals().CurrLogUsrAdminProfile.Rights[25] = aatView;
  // The notice makes the window ask for its rights again; changing the profile alone would leave
  // the button as it was.
  qtvcl::MessageBus::Send(w, VELM_ADMIN_RELOGIN);
  EXPECT_FALSE(w->btClear->isEnabled());
  Globals().CurrLogUsrAdminProfile = admin;
  qtvcl::MessageBus::Send(w, VELM_ADMIN_LOGOUT);
  screenpicture::Settle(20);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(frmSPMIPTables(), nullptr);
}

TEST_F(SecurityPolicy, TheIPTablesViewNumbersTheUpdatesAndClearsThem) {
  // Updates of ids 7, 3 and 12 beside the seeded one (id 1).
  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiIPTables);
  ASSERT_TRUE(file.Load([] {}));
  ASSERT_TRUE(file.Save([] {
    TKDBTableEditor* ed = SPMDb().Tables(TSPMTableId::spmtiITUpdate).OpenEditor();
    // Added out of order on purpose: the rows must come out sorted by id and not in the order of
    // insertion.
    for (int id : {7, 3, 12}) {
      auto* r = static_cast<KDB_SPMDb::TITUpdateRecord*>(ed->AddRecord());
      r->SetRecId(id);
      r->CommandsLog = QStringLiteral("update %1").arg(id);
      r->AllCommandsLog = QStringLiteral("all %1\nsecond line").arg(id);
      r->Listing = QStringLiteral("listing %1").arg(id);
    }
  }));
  auto* w = new TfrmSPMIPTables;
  w->resize(640, 480);  // the picture's size, whatever placement was kept
  w->show();
  EXPECT_EQ(frmSPMIPTables(), w);
  VelmGrid::TVedavoGrid* g = w->grUpdates;
  ASSERT_EQ(g->DataRowCount(), 4);
  EXPECT_EQ(g->Columns()->AllItems(0)->HeaderCaption(), QStringLiteral("#"));
  for (int r = 0; r < 4; ++r) EXPECT_EQ(g->Cells(0, r).toString(), QString::number(r + 1)) << r;
  // Rows are numbered by position, which starts at 1: positions 1, 2, 3 and 4 lead to the ids 1,
  // 3, 7 and 12.
  EXPECT_EQ(w->RecPosToRecId(1), 1);
  EXPECT_EQ(w->RecPosToRecId(2), 3);
  EXPECT_EQ(w->RecPosToRecId(4), 12);
  // The last row is current at the start, so the pages first show the latest update, id 12.
  EXPECT_EQ(g->DataRow(), 3);
  EXPECT_EQ(w->meContents->toPlainText(), QStringLiteral("listing 12"));
  EXPECT_EQ(w->meUpdate->toPlainText(), QStringLiteral("update 12"));
  // The complete log has two lines, and both must arrive as separate paragraphs.
  EXPECT_EQ(w->meFullUpdate->document()->blockCount(), 2);
  // A click on row 3 shows the update of id 7; the up key the one of id 3.
  grid_input::Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, g->DataRowToGridRow(2)).center());
  EXPECT_EQ(g->DataRow(), 2);
  // The third row has id 7. The contents page, in contrast, keeps showing the latest update
  // whatever row is chosen.
  EXPECT_EQ(w->meListing->toPlainText(), QStringLiteral("listing 7"));
  EXPECT_EQ(w->meUpdate->toPlainText(), QStringLiteral("update 7"));
  grid_input::Key(g, Qt::Key_Up);
  EXPECT_EQ(w->meListing->toPlainText(), QStringLiteral("listing 3"));
  grid_input::Key(g, Qt::Key_Down);
  EXPECT_EQ(w->meListing->toPlainText(), QStringLiteral("listing 7"));
  EXPECT_EQ(w->meContents->toPlainText(), QStringLiteral("listing 12"));  // the latest, whatever the row
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SPMIPTables"));

  ASSERT_TRUE(w->btClear->isEnabled());
  w->btClear->click();
  EXPECT_EQ(g->DataRowCount(), 0);
  EXPECT_TRUE(w->meContents->toPlainText().isEmpty());
  EXPECT_TRUE(w->meUpdate->toPlainText().isEmpty());
  SPMDbModule().RefreshAll();
  // Cleared on the system too and not just in the grid, as a lookup after a fresh read shows.
  EXPECT_EQ(SPMDb().Tables(TSPMTableId::spmtiITUpdate).FindByRecId(12), nullptr);
  w->close();
  screenpicture::Settle(50);
}

}  // namespace

// Goes through Enable and Disable by the pop-up and by the checkable actions, and ends with the
// hidden button that sends the tree file's information again.
TEST_F(SecurityPolicy, AConnectionsPopUpOffersTheChangeOfItsStateAndTheTestButtonRaisesTheVersion) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->show();
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  QTreeWidgetItem* item = ItemOf(lan, QStringLiteral("SIP from WAN"));
  ASSERT_NE(item, nullptr);
  // The cast is to the inbound class itself. The node object survives the redrawing of the trees,
  // so `b` stays valid while the tree items do not.
  auto* b = dynamic_cast<TInboundSPMNode*>(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInboundLAN)));
  ASSERT_NE(b, nullptr);  // an inbound connection's own class
  // An enabled connection offers Disable only, a disabled one Enable only.
  QStringList seen = PopupOf(lan, item);
  EXPECT_TRUE(seen.contains(QStringLiteral("aDisable"))) << seen.join(' ').toStdString();
  EXPECT_FALSE(seen.contains(QStringLiteral("aEnable"))) << seen.join(' ').toStdString();
  PopupClick(lan, item, QStringLiteral("aDisable"));
  EXPECT_FALSE(b->BoundData()->Enabled());
  // Changing the state draws the trees anew and the former items are destroyed, so the item is
  // looked up again after each change.
  item = ItemOf(lan, QStringLiteral("SIP from WAN"));
  ASSERT_NE(item, nullptr);
  seen = PopupOf(lan, item);
  EXPECT_TRUE(seen.contains(QStringLiteral("aEnable"))) << seen.join(' ').toStdString();
  EXPECT_FALSE(seen.contains(QStringLiteral("aDisable"))) << seen.join(' ').toStdString();
  // Its twin in the other tree offers the same.
  seen = PopupOf(Child<QTreeWidget>(w, "trWAN"), ItemOf(Child<QTreeWidget>(w, "trWAN"), QStringLiteral("SIP from WAN")));
  EXPECT_TRUE(seen.contains(QStringLiteral("aEnable")) && !seen.contains(QStringLiteral("aDisable")))
      << seen.join(' ').toStdString();
  item = ItemOf(lan, QStringLiteral("SIP from WAN"));
  ASSERT_NE(item, nullptr);
  PopupClick(lan, item, QStringLiteral("aEnable"));
  EXPECT_TRUE(b->BoundData()->Enabled());
  item = ItemOf(lan, QStringLiteral("SIP from WAN"));
  ASSERT_NE(item, nullptr);
  seen = PopupOf(lan, item);
  auto* enabled = Child<QAction>(w, "aEnabled");
  auto* disabled = Child<QAction>(w, "aDisabled");
  EXPECT_TRUE(enabled->isEnabled());
  EXPECT_TRUE(enabled->isChecked());
  EXPECT_FALSE(disabled->isChecked());
  // The checkable action switches the same state as the pop-up's command. It was unchecked, which
  // means "not disabled", and triggering it disables the connection.
  disabled->trigger();
  EXPECT_FALSE(b->BoundData()->Enabled());
  item = ItemOf(lan, QStringLiteral("SIP from WAN"));  // the trees were drawn anew
  ASSERT_NE(item, nullptr);
  seen = PopupOf(lan, item);
  EXPECT_TRUE(seen.contains(QStringLiteral("aEnable")) && !seen.contains(QStringLiteral("aDisable")))
      << seen.join(' ').toStdString();
  EXPECT_FALSE(enabled->isChecked());
  enabled->trigger();
  EXPECT_TRUE(b->BoundData()->Enabled());

  // The hidden "Test" button sends the tree file's information once more, one version up.
  auto* test = Child<QPushButton>(w, "btTest");
  EXPECT_FALSE(test->isVisible());
  SPMDbModule().RefreshAll();
  ASSERT_NE(SPMDbModule().SPMTreeFileInfo(), nullptr);
  const auto version = SPMDbModule().SPMTreeFileInfo()->Descriptor->Version;
  NewMessages();
  // click() works on a hidden button as well, as long as it is enabled.
  test->click();
  EXPECT_EQ(NewMessages(), QString());
  SPMDbModule().RefreshAll();
  // The button saves without any change to the policy, and still the descriptor goes up by one, as
  // with each save of the tree file.
  EXPECT_EQ(SPMDbModule().SPMTreeFileInfo()->Descriptor->Version, version + 1);
  qtvcl::MessageBus::Send(w, VELM_ADMIN_LOGOUT);
  screenpicture::Settle(20);
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
}

// Changes from three trees to one and back with the connections hidden, which is the hard case:
// the single tree has to show them again, the statistics must not lose their row, and hiding has
// to be in force once more after the return.
TEST_F(SecurityPolicy, TheHiddenStyleSwitchShowsThePolicyInOneTreeAndBack) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(760, 520);
  w->show();
  auto* style = Child<QPushButton>(w, "btStyle");
  auto* action = Child<QAction>(w, "aEasyEnhanced");
  EXPECT_FALSE(style->isVisible());
  EXPECT_FALSE(action->isVisible());
  EXPECT_EQ(w->SPMStyle(), TSPMStyle::spmstEnhanced);
  EXPECT_EQ(style->text(), QStringLiteral("&Easy"));
  EXPECT_TRUE(action->isChecked());
  // The statistics list the seeded connection; then the connections are hidden.
  ASSERT_TRUE(w->SelectPath(QString::fromLatin1(kSeedInbound)));
  Child<QAction>(w, "cmdShowStats")->trigger();
  // A QPointer, because the statistics window goes with the manager and its address is used over
  // many steps.
  QPointer<TfrmSPMStatistics> stats = frmSPMStatistics();
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats->RowCount(), 1);
  Child<QAction>(w, "aConnections")->trigger();
  ASSERT_FALSE(w->ConnectionsVisible());
  EXPECT_EQ(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);

  // Easy: one tree of all three roots, with every connection; the statistics follow the copy.
  style->click();
  // The easy garden takes over. It had kept the hidden connection all along, so the lookup further
  // down finds it without anything being read.
  EXPECT_EQ(w->SPMStyle(), TSPMStyle::spmstEasy);
  EXPECT_EQ(style->text(), QStringLiteral("&Enhanced"));
  EXPECT_FALSE(action->isChecked());
  EXPECT_TRUE(Child<QWidget>(w, "pnEasyStyle")->isVisible());
  EXPECT_FALSE(Child<QWidget>(w, "pnEnhancedStyle")->isVisible());
  auto* entire = Child<QTreeWidget>(w, "trEntire");
  EXPECT_EQ(entire->topLevelItemCount(), 3);
  EXPECT_NE(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  // Changing the style is a change of view and leaves nothing to save.
  EXPECT_FALSE(w->Modified());
  // The row's connection now belongs to the other garden, and the list has followed to its
  // counterpart.
  ASSERT_EQ(stats->RowCount(), 1);
  EXPECT_TRUE(stats->grStatistics->Cells(1, 0).toString().contains(QStringLiteral("SIP from WAN")));
  ASSERT_NE(ItemOf(entire, QStringLiteral("SIP from WAN")), nullptr);
  EXPECT_FALSE(ItemOf(entire, QStringLiteral("SIP from WAN"))->icon(0).isNull());

  // A host added in the easy tree is saved.
  ASSERT_TRUE(w->SelectPath(QStringLiteral("LAN\\Private\\Office")));
  {
    AutoAccept accept;
    Child<QAction>(w, "cmdAddLANHost")->trigger();
  }
  EXPECT_TRUE(w->Modified());
  QTest::mouseClick(Child<QPushButton>(w, "btOK"), Qt::LeftButton);
  EXPECT_FALSE(w->Modified());

  // Back to the enhanced style: the connections stay hidden there until shown again.
  action->trigger();
  // The setting made before the change of style is remembered, so the connection is out of the
  // enhanced garden again until it is switched on.
  EXPECT_EQ(w->SPMStyle(), TSPMStyle::spmstEnhanced);
  EXPECT_EQ(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  EXPECT_NE(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office\\New Host 1")), nullptr);
  Child<QAction>(w, "aConnections")->trigger();
  EXPECT_NE(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  EXPECT_EQ(stats->RowCount(), 1);
  qtvcl::MessageBus::Send(w, VELM_ADMIN_LOGOUT);
  screenpicture::Settle(20);

  // Read back: the host once, the connection once at each end.
  TSPMNodeTree t;
  LoadTree(t);
  EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\Office\\New Host 1")), nullptr);
  EXPECT_NE(t.FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  EXPECT_NE(t.FindNode(QString::fromLatin1(kSeedInboundLAN)), nullptr);
  int hosts = 0;
  // Adds 0 or 1 for each child. Copying there and back could have doubled the host, and a search
  // by path would not notice that.
  for (const auto& c : t.FindNode(QStringLiteral("LAN\\Private\\Office"))->Children()) hosts += c->Name() == QStringLiteral("New Host 1");
  EXPECT_EQ(hosts, 1);
}

// ---- the trees: keys, what a refresh keeps, the frame's activation --------------------------------

namespace {

TSPMNode* NodeOfItem(const QTreeWidgetItem* it) {
  // The item stores its node as a number under Qt::UserRole. The pointer is good as long as the
  // node exists; after a redraw the item itself has to be looked up again. A null item gives a
  // null node.
  return it ? reinterpret_cast<TSPMNode*>(it->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Searches by the node's path, so it works with Preview on and with items of equal text, where a
// search by the shown text would not.
QTreeWidgetItem* ItemOfPath(QTreeWidget* t, const QString& path) {
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if (const TSPMNode* n = NodeOfItem(*it); n && n->Path() == path) return *it;
  return nullptr;
}

// A left click on the item (scrolled into view first).
void ClickItem(QTreeWidget* t, QTreeWidgetItem* it) {
  // ASSERT_NE leaves only this helper when the item is missing; the caller continues and normally
  // fails at its next check of the selection.
  ASSERT_NE(it, nullptr);
  t->scrollToItem(it);
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(it).center());
}

// While it lives, every node dialog that opens is noted by its caption and cancelled.
struct DialogCatcher {
  // The counterpart of AutoAccept: it closes the dialogs with Cancel and keeps their captions, so
  // a test can tell which opened and that nothing was changed by them.
  DialogCatcher() {
    timer.setInterval(10);
    // Captures this object, which has to outlive the timer's last shot. The timer is its own
    // member, so it does.
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<TSPMDialog*>(QApplication::activeModalWidget())) {
        captions << d->windowTitle();
        d->reject();
      }
    });
    timer.start();
  }
  QStringList captions;
  QTimer timer;
};

// Items without children are passed over: whether they count as expanded says nothing about what
// the user sees.
bool AllExpanded(QTreeWidget* t) {
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if ((*it)->childCount() > 0 && !(*it)->isExpanded()) return false;
  return true;
}

}  // namespace

TEST_F(SecurityPolicy, InATreeEnterOpensTheSelectedNodeAndDeleteAsksToDeleteIt) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(760, 520);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  auto* lan = Child<QTreeWidget>(w, "trLAN");

  // Enter opens the node's dialog and goes no further (no in-place editor, no folding); a node
  // without a dialog opens nothing.
  struct EnterCase {
    const char* path;
    const char* caption;  // empty: no dialog
  };
  // The root is the case without a dialog, where Return must not fold the tree either. The
  // system's own host does have one, although it cannot be renamed or deleted.
  for (const EnterCase c : {EnterCase{"LAN\\Private\\Office", "Network"},
                            EnterCase{"LAN\\Private\\Office\\Servers\\Velm system", "Host"}, EnterCase{"LAN", ""}}) {
    const QString path = QString::fromLatin1(c.path);
    QTreeWidgetItem* it = ItemOfPath(lan, path);
    ClickItem(lan, it);
    ASSERT_EQ(w->NodeForAction()->Path(), path);
    const bool expanded = it->isExpanded();
    // Made anew for each case, so that the captions belong to this key press alone.
    DialogCatcher dialogs;
    QTest::keyClick(lan, Qt::Key_Return);
    screenpicture::Settle(20);
    EXPECT_EQ(dialogs.captions, c.caption[0] ? QStringList{QString::fromLatin1(c.caption)} : QStringList()) << c.path;
    // Looked up again before it is used, in case the key had the trees redrawn.
    it = ItemOfPath(lan, path);
    ASSERT_NE(it, nullptr) << c.path;
    EXPECT_EQ(it->isExpanded(), expanded) << c.path;
    EXPECT_EQ(lan->viewport()->findChild<QLineEdit*>(), nullptr) << c.path;
  }
  EXPECT_FALSE(w->Modified());

  // Delete asks about the selected node and deletes it (the question answered Yes); a node that
  // cannot be deleted (a root, the system's own host) is not asked about.
  struct DeleteCase {
    const char* path;
    const char* question;  // empty: none
  };
  // The connection comes last, since its deletion really changes the policy. The first two must
  // leave both the node and the message list untouched.
  for (const DeleteCase c : {DeleteCase{"LAN", ""}, DeleteCase{"LAN\\Private\\Office\\Servers\\Velm system", ""},
                             DeleteCase{kSeedInboundLAN, "Are you sure you want to delete the SIP from WAN?"}}) {
    const QString path = QString::fromLatin1(c.path);
    ClickItem(lan, ItemOfPath(lan, path));
    NewMessages();
    QTest::keyClick(lan, Qt::Key_Delete);
    EXPECT_EQ(NewMessages(), QString::fromLatin1(c.question)) << c.path;
    // The node is gone exactly in the case where a question was expected.
    EXPECT_EQ(w->SPMGarden().FindNode(path) == nullptr, c.question[0] != 0) << c.path;
  }
  EXPECT_TRUE(w->Modified());
  // The connection went at both ends.
  EXPECT_EQ(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  w->SPMGarden().SetModified(false);
  w->close();
  screenpicture::Settle(20);
}

TEST_F(SecurityPolicy, ARefreshKeepsFoldedItemsAndScrollingAndAPolicyReadAgainOpensExpanded) {
  // Enough LAN networks and hosts to scroll.
  QString folded;
  {
    TSPMNodeTree t;
    LoadTree(t);
    TSPMNode* p = t.FindNode(QStringLiteral("LAN\\Private"));
    ASSERT_NE(p, nullptr);
    for (int n = 0; n < 3; ++n) {
      // Three networks of twelve hosts make the LAN tree far longer than the window set to 400
      // pixels below, so there is something to scroll.
      auto* net = static_cast<TNetworkSPMNode*>(p->AddChildNode(TSPMNodeId::spmniNetwork));
      net->SetIP(0x0A000000u | std::uint32_t(n << 8));
      net->SetNML(24);
      // The middle one is folded later. Its path is kept because the node belongs to a tree that
      // ends with this block.
      if (n == 1) folded = net->Path();
      for (int h = 0; h < 12; ++h)
        static_cast<THostSPMNode*>(net->AddChildNode(TSPMNodeId::spmniHost))->SetIP(0x0A000000u | std::uint32_t(n << 8) | std::uint32_t(h + 1));
    }
    ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  }
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(600, 400);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  // As read: everything expanded, each tree's first node selected.
  EXPECT_TRUE(AllExpanded(lan));
  for (const char* name : {"trServices", "trLAN", "trWAN"}) {
    auto* t = Child<QTreeWidget>(w, name);
    EXPECT_EQ(t->currentItem(), t->topLevelItem(0)) << name;
  }

  // The user folds a network with the Left key; a root does not fold.
  ClickItem(lan, ItemOfPath(lan, folded));
  // Left folds the current item in a Qt tree. The window lets this happen for a network and
  // prevents it for a root.
  QTest::keyClick(lan, Qt::Key_Left);
  EXPECT_FALSE(ItemOfPath(lan, folded)->isExpanded());
  ClickItem(lan, lan->topLevelItem(0));
  QTest::keyClick(lan, Qt::Key_Left);
  EXPECT_TRUE(lan->topLevelItem(0)->isExpanded());
  // ... and scrolls half-way down.
  QScrollBar* bar = lan->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  // Read back from the bar, which may have adjusted the value that was set.
  const int top = bar->value();
  ASSERT_GT(top, 0);

  // Refreshes (Preview switched on the tool bar, a node renamed in place) keep both.
  auto* toolbar = Child<QToolBar>(w, "ToolBar");
  QWidget* preview = toolbar->widgetForAction(Child<QAction>(w, "aPreview"));
  ASSERT_NE(preview, nullptr);
  // Two clicks switch Preview on and off again, and each one draws the items anew with other
  // texts.
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(preview, Qt::LeftButton);
    ASSERT_NE(ItemOfPath(lan, folded), nullptr);
    EXPECT_FALSE(ItemOfPath(lan, folded)->isExpanded()) << round;
    EXPECT_EQ(bar->value(), top) << round;
  }
  ClickItem(lan, ItemOfPath(lan, QStringLiteral("LAN\\Private\\Office")));
  QTest::keyClick(lan, Qt::Key_F2);
  auto* editor = lan->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Head office"));
  // Taken just before the commit: clicking Office has scrolled the tree, so the earlier position
  // no longer applies.
  const int shown = bar->value();
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Head office")) != nullptr; }));
  EXPECT_FALSE(ItemOfPath(lan, folded)->isExpanded());
  EXPECT_EQ(bar->value(), shown);

  // The policy read again (a reconnect): all expanded, the first node selected, at the top.
  w->SPMGarden().SetModified(false);
  // Reading the policy again is not a refresh. The nodes are new, so the folding and the position
  // are given up and the tree opens as in a new window.
  qtvcl::MessageBus::Send(w, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_TRUE(AllExpanded(lan));
  EXPECT_EQ(lan->currentItem(), lan->topLevelItem(0));
  EXPECT_EQ(bar->value(), 0);
  w->close();
  screenpicture::Settle(20);
}

TEST_F(SecurityPolicy, ThePolicyIsCheckedForOutsideChangesWhenItsSubWindowIsActivatedInTheFrame) {
  QMdiArea area;
  area.resize(1200, 900);
  area.show();
  qtvcl::MdiFrame::SetFrame(&area);
  // The frame is a global pointer to the local `area`. The destructor takes it back even when an
  // ASSERT ends the test early.
  struct Unframe {
    ~Unframe() { qtvcl::MdiFrame::SetFrame(nullptr); }
  } unframe;
  area.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  // As a child of the frame the form is wrapped in a sub-window. It is then the sub-window that
  // gets activated and not a top-level window.
  QMdiSubWindow* sub = qtvcl::MdiFrame::AddChild(w);
  auto* other = new QLineEdit;
  QMdiSubWindow* otherSub = qtvcl::MdiFrame::AddChild(other);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(otherSub, nullptr);
  // Moved aside so that the clicks below hit the window meant and not one lying on top of it.
  otherSub->move(700, 0);
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  QString asked;
  // Clicks into a window and waits for the frame to make it active. The messages of that change
  // are kept in `asked`, so each step can be checked separately.
  auto turnTo = [&](QWidget* target, QMdiSubWindow* s) {
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(WaitUntil([&] { return area.activeSubWindow() == s; }));
    screenpicture::Settle(50);
    asked = NewMessages();
  };
  turnTo(other, otherSub);
  // Changed outside while another window was in front: coming back asks.
  swr().spm_recreate_file(kTreeFile);
  turnTo(lan->viewport(), sub);
  EXPECT_EQ(asked, QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it?"));
  // Unchanged since: going away and back asks nothing.
  turnTo(other, otherSub);
  EXPECT_EQ(asked, QString());
  turnTo(lan->viewport(), sub);
  EXPECT_EQ(asked, QString());
  // Changed while the window stays in front: the next time it is activated.
  swr().spm_recreate_file(kTreeFile);
  // The file changed while the policy window was in front, and going away asks nothing; the
  // question comes with the next activation.
  turnTo(other, otherSub);
  EXPECT_EQ(asked, QString());
  turnTo(lan->viewport(), sub);
  EXPECT_EQ(asked, QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it?"));
  w->close();
  screenpicture::Settle(20);
  EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
}

// ---- the statistics window's lists ------------------------------------------------------------------

TEST_F(SecurityPolicy, TheStatisticsListsKeepTheirConnectionsWhenThePolicyIsReadAgain) {
  auto* w = new TfrmSecurityPolicyManager;
  PlainNames(w);
  w->resize(900, 520);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  auto* wan = Child<QTreeWidget>(w, "trWAN");
  ClickItem(wan, ItemOfPath(wan, QString::fromLatin1(kSeedInbound)));
  QWidget* showStats = Child<QToolBar>(w, "ToolBar")->widgetForAction(Child<QAction>(w, "cmdShowStats"));
  ASSERT_NE(showStats, nullptr);
  ASSERT_TRUE(showStats->isVisible());
  QTest::mouseClick(showStats, Qt::LeftButton);
  QPointer<TfrmSPMStatistics> s = frmSPMStatistics();
  ASSERT_TRUE(s);
  ASSERT_EQ(s->RowCount(), 1);
  const QString row = s->grStatistics->Cells(1, 0).toString();
  // Read again (a reconnect): the connection stays listed as the new policy has it, with the
  // counters read with it.
  w->SPMGarden().SetModified(false);
  // New counts are set before the reconnect, so the values in the row show that the statistics
  // were read together with the policy.
  sim_spmdb_set_traffic(system->sim->config(), 3, 7, 700);
  qtvcl::MessageBus::Send(w, VELM_ADMIN_DISPATH_RECONNECT);
  // The old connection object was destroyed with the old policy. The list has to find the same
  // connection in the new one, or the row would be lost or point at freed memory.
  ASSERT_EQ(s->RowCount(), 1);
  EXPECT_EQ(s->grStatistics->Cells(1, 0).toString(), row);
  EXPECT_EQ(s->grStatistics->Cells(2, 0).toString(), QStringLiteral("7"));
  EXPECT_EQ(s->grStatistics->Cells(3, 0).toString(), QStringLiteral("700"));

  // "All connections" lists every connection of the policy read again.
  s->SetAllConnectionsVisible(true);
  const int all = s->RowCount();
  ASSERT_GE(all, 1);
  qtvcl::MessageBus::Send(w, VELM_ADMIN_DISPATH_RECONNECT);
  // The complete list is rebuilt from the new policy, with neither old rows left over nor any
  // counted twice.
  EXPECT_EQ(s->RowCount(), all);
  s->SetAllConnectionsVisible(false);
  // The chosen list was kept beside the complete one and survived the reading too.
  EXPECT_EQ(s->RowCount(), 1);
  w->close();
  screenpicture::Settle(20);
  EXPECT_FALSE(s);
}

// ---- the collections' own operations ---------------------------------------------------------------

namespace {

QStringList ServiceNames(const TFwServiceCollection& c) {
  QStringList names;
  for (int i = 0; i < c.Count(); ++i) names << c.Item(i)->Name();
  return names;
}

QStringList LinkNames(const TFwServiceLinkCollection& c) {
  QStringList names;
  for (int i = 0; i < c.Count(); ++i) names << c.Item(i)->Name();
  return names;
}

// The message of the list-index error fn raises, empty when none.
QString IndexError(const std::function<void()>& fn) {
  // Only the list-index error is caught. Any other exception goes on and fails the test, instead
  // of looking like "no error".
  try {
    fn();
  } catch (const std::out_of_range& e) {
    return QString::fromStdString(e.what());
  }
  return QString();
}

}  // namespace

TEST(SecurityPolicyCollections, PortRangesAreSortedByTheirLowPort) {
  struct Case {
    const char* text;
    const char* sorted;
  };
  // Covers an empty list, one item, reversed order, repeated values and real ranges. Equal entries
  // are kept: "3, 1, 3, 2, 1" still has five ports after sorting.
  for (const Case c : {Case{"", ""}, Case{"80", "80"}, Case{"443, 80", "80, 443"},
                       Case{"9, 8, 7, 6, 5, 4, 3, 2, 1", "1, 2, 3, 4, 5, 6, 7, 8, 9"},
                       Case{"3, 1, 3, 2, 1", "1, 1, 2, 3, 3"}, Case{"1000-2000, 22, 5060-5061, 80", "22, 80, 1000-2000, 5060-5061"}}) {
    TFwIPPortCollection ports;
    ports.SetPortsText(QString::fromLatin1(c.text));
    ports.Sort();
    EXPECT_EQ(ports.PortsText(), QString::fromLatin1(c.sorted)) << c.text;
  }
  TFwIPPortCollection ports;
  ports.SetPortsText(QStringLiteral("80, 443, 22"));
  // A negative result puts the first argument in front, so subtracting a's port from b's sorts
  // downwards.
  ports.CustomSort([](const TFwIPPortItem& a, const TFwIPPortItem& b) { return int(b.Low) - int(a.Low); });
  EXPECT_EQ(ports.PortsText(), QStringLiteral("443, 80, 22"));
  ports.Exchange(0, 2);
  EXPECT_EQ(ports.PortsText(), QStringLiteral("22, 80, 443"));
  // There are three items, so index 3 is the first one outside. The error names the bad index even
  // when it is the second argument.
  EXPECT_EQ(IndexError([&] { ports.Exchange(1, 3); }), QStringLiteral("List index out of bounds (3)"));
  TFwIPPortCollection more;
  more.SetPortsText(QStringLiteral("8080-8081"));
  ports.AddItems(more);
  EXPECT_EQ(ports.PortsText(), QStringLiteral("22, 80, 443, 8080-8081"));
}

TEST_F(SecurityPolicy, ServiceCollectionsExchangeSortAndTakeOverAnotherCopysItems) {
  TFwServiceCollection services;
  LoadServices(services);
  ASSERT_EQ(ServiceNames(services), QStringList({QStringLiteral("HTTPS"), QStringLiteral("SIP"), QStringLiteral("SSH")}));

  // Exchange by index; an index outside the collection raises the list-index error naming it
  // and changes nothing.
  services.Exchange(0, 2);
  EXPECT_EQ(ServiceNames(services), QStringList({QStringLiteral("SSH"), QStringLiteral("SIP"), QStringLiteral("HTTPS")}));
  struct Bad {
    int a, b, named;
  };
  // The three cases put the bad index first, second and first again, below zero and above the end.
  // The names are compared after the loop to show that no half exchange took place.
  for (const Bad c : {Bad{-1, 0, -1}, Bad{0, 3, 3}, Bad{7, 1, 7}})
    EXPECT_EQ(IndexError([&] { services.Exchange(c.a, c.b); }), QStringLiteral("List index out of bounds (%1)").arg(c.named))
        << c.a << ' ' << c.b;
  EXPECT_EQ(ServiceNames(services), QStringList({QStringLiteral("SSH"), QStringLiteral("SIP"), QStringLiteral("HTTPS")}));
  // CustomSort by any order; Sort by mode, then name.
  services.CustomSort([](const TFwServiceItem& a, const TFwServiceItem& b) { return int(a.Protocol()) - int(b.Protocol()); });
  // Sorted by protocol number, UDP with 17 comes after the two TCP services with 6, so SIP is
  // last.
  EXPECT_EQ(ServiceNames(services).last(), QStringLiteral("SIP"));
  services.Sort();
  EXPECT_EQ(ServiceNames(services), QStringList({QStringLiteral("HTTPS"), QStringLiteral("SIP"), QStringLiteral("SSH")}));

  // The services dialog's copy (the TCP services: SSH deleted, one added) joins a working copy
  // that holds the other protocols' services; the window's collection takes that over.
  TFwServiceCollection dialog;
  dialog.CloneFrom(services);
  int modifiedEvents = 0;
  dialog.OnModifiedChange = [&] { ++modifiedEvents; };
  // True keeps the services of the given protocol and removes the rest, which leaves the two TCP
  // services. With false, as used below, it is these that are removed.
  dialog.DeleteProtocol(6, true);
  ASSERT_EQ(ServiceNames(dialog), QStringList({QStringLiteral("HTTPS"), QStringLiteral("SSH")}));
  // Deleting tells once; deleting nothing tells nothing.
  EXPECT_TRUE(dialog.Modified());
  // The event tells of a change to the modified state. It fires once, and the second call, which
  // finds nothing to remove, leaves it alone.
  EXPECT_EQ(modifiedEvents, 1);
  dialog.DeleteProtocol(6, true);
  EXPECT_EQ(modifiedEvents, 1);
  // The handler captures a local variable and has done its work, so it is removed before the
  // collection is used further.
  dialog.OnModifiedChange = nullptr;
  dialog.Item(1)->SetUpdateStatus(TSPMUpdateStatus::usDeleted);
  TFwServiceItem* added = dialog.Add();
  added->SetName(QStringLiteral("Alt web"));
  added->SetUpdateStatus(TSPMUpdateStatus::usInserted);
  TFwServiceCollection work;
  work.CloneFrom(services);
  work.DeleteProtocol(6, false);
  // The working copy has SIP left and takes the dialog's three items after it, deleted and
  // inserted ones included, so no status is lost on the way.
  work.AddItems(dialog);
  ASSERT_EQ(ServiceNames(work), QStringList({QStringLiteral("SIP"), QStringLiteral("HTTPS"), QStringLiteral("SSH"),
                                             QStringLiteral("Alt web")}));
  struct Copied {
    int index;
    TFwServiceItem* master;
    TSPMUpdateStatus status;
  };
  for (const Copied c : {Copied{0, services.Item(1), TSPMUpdateStatus::usUnmodified},
                         Copied{1, services.Item(0), TSPMUpdateStatus::usUnmodified},
                         Copied{2, services.Item(2), TSPMUpdateStatus::usDeleted},
                         Copied{3, nullptr, TSPMUpdateStatus::usInserted}}) {
    // Clone() leads from a copied item to its original in `services`, even after two steps of
    // copying. The added item has none, which is how it is known to be new.
    EXPECT_EQ(work.Item(c.index)->Clone(), c.master) << c.index;
    EXPECT_EQ(work.Item(c.index)->UpdateStatus(), c.status) << c.index;
  }
  TDeletedRecords deleted;
  services.ApplyUpdates(work, &deleted);
  EXPECT_TRUE(services.Modified());
  // Applying the copy removes SSH, adds "Alt web" and sorts the collection by name. SSH's record
  // id 1 goes into the list of deletions.
  EXPECT_EQ(ServiceNames(services), QStringList({QStringLiteral("Alt web"), QStringLiteral("HTTPS"), QStringLiteral("SIP")}));
  ASSERT_EQ(deleted.Items().size(), 1u);
  EXPECT_EQ(deleted.Items()[0].RecId, 1);

  // Links: added once per service, sorted like their services, exchanged by index.
  TFwServiceLinkCollection links, more;
  // The links refer to items by position in the sorted list: 0 is "Alt web", 1 "HTTPS" and 2
  // "SIP".
  links.Add(services.Item(2));
  links.Add(services.Item(1));
  more.Add(services.Item(1));
  more.Add(services.Item(0));
  // HTTPS is in both lists and is linked once; only "Alt web" is new.
  links.AddItems(more);
  EXPECT_EQ(LinkNames(links), QStringList({QStringLiteral("SIP"), QStringLiteral("HTTPS"), QStringLiteral("Alt web")}));
  links.Sort();
  EXPECT_EQ(LinkNames(links), QStringList({QStringLiteral("Alt web"), QStringLiteral("HTTPS"), QStringLiteral("SIP")}));
  links.Exchange(0, 2);
  EXPECT_EQ(LinkNames(links), QStringList({QStringLiteral("SIP"), QStringLiteral("HTTPS"), QStringLiteral("Alt web")}));
  EXPECT_EQ(IndexError([&] { links.Exchange(3, 0); }), QStringLiteral("List index out of bounds (3)"));
}

// ---- the manager's tool bar groups, its remembered Preview, a new connection's statistics ---------

namespace {

QWidget* ToolButtonOf(TfrmSecurityPolicyManager* w, const char* action) {
  // The tool button exists for an action that the bar contains, and it is the button's visibility
  // that the user sees.
  return Child<QToolBar>(w, "ToolBar")->widgetForAction(Child<QAction>(w, action));
}

// Opens the window wide enough for the whole tool bar.
TfrmSecurityPolicyManager* OpenManager() {
  auto* w = new TfrmSecurityPolicyManager;
  // Wide enough that no button moves into the bar's overflow menu, where it could not be clicked.
  w->resize(1900, 520);
  w->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::setActiveWindow(w);
  return w;
}

void CloseManager(TfrmSecurityPolicyManager* w) {
  // The pointer is compared before it is used, because the window may have closed and deleted
  // itself already.
  if (frmSecurityPolicyManager() != w) return;
  // Clears both gardens so that closing asks nothing; the automatic Yes would save what the test
  // left pending.
  w->SPMGarden().SetModified(false);
  w->EasyGarden().SetModified(false);
  w->close();
  screenpicture::Settle(20);
}

}  // namespace

TEST_F(SecurityPolicy, TheToolBarsSeparatorsShowWhileACommandOfTheirGroupShows) {
  TfrmSecurityPolicyManager* w = OpenManager();
  QWidget* newNodes = ToolButtonOf(w, "tbSepNewNodes");
  QWidget* connections = ToolButtonOf(w, "tbSepXBounds");
  ASSERT_NE(newNodes, nullptr);
  ASSERT_NE(connections, nullptr);
  // Clicked in this order: the connection commands follow the LAN and WAN trees' selections.
  struct Case {
    const char* tree;
    const char* path;
    bool newNodes;
    bool connections;
  };
  // The system's host takes no children but may have connections, so there only the second
  // separator shows. Office may have both. The LAN root and a connection have neither.
  for (const Case c : {Case{"trServices", "Services", true, false}, Case{"trServices", "Services\\SIP", true, false},
                       Case{"trServices", "Services\\SIP\\SIP over UDP", false, false},
                       Case{"trWAN", "WAN\\Public\\Internet", true, false},
                       Case{"trLAN", "LAN\\Private\\Office\\Servers\\Velm system", false, true},
                       Case{"trLAN", "LAN\\Private\\Office", true, true}, Case{"trLAN", "LAN", false, false},
                       Case{"trWAN", kSeedInbound, false, false}}) {
    auto* t = Child<QTreeWidget>(w, c.tree);
    ClickItem(t, ItemOfPath(t, QString::fromLatin1(c.path)));
    ASSERT_EQ(w->NodeForAction()->Path(), QString::fromLatin1(c.path));
    // The tool bar lays its items out anew once the events are served.
    EXPECT_TRUE(QTest::qWaitFor([&] { return newNodes->isVisible() == c.newNodes && connections->isVisible() == c.connections; }))
        << c.path << " node adds " << newNodes->isVisible() << " connection adds " << connections->isVisible();
  }
  CloseManager(w);
}

TEST_F(SecurityPolicy, TheNextWindowOpensWithThePreviewSettingTheLastOneHad) {
  // On, off and on again, so both values are carried over from one window to the next and the
  // result does not depend on what was remembered before.
  for (const bool on : {true, false, true}) {
    TfrmSecurityPolicyManager* w = OpenManager();
    QAction* preview = Child<QAction>(w, "aPreview");
    if (preview->isChecked() != on) QTest::mouseClick(ToolButtonOf(w, "aPreview"), Qt::LeftButton);
    ASSERT_EQ(preview->isChecked(), on);
    CloseManager(w);

    TfrmSecurityPolicyManager* next = OpenManager();
    EXPECT_EQ(Child<QAction>(next, "aPreview")->isChecked(), on);
    auto* lan = Child<QTreeWidget>(next, "trLAN");
    QTreeWidgetItem* office = ItemOfPath(lan, QStringLiteral("LAN\\Private\\Office"));
    ASSERT_NE(office, nullptr);
    // The setting has to reach the items as well as the action: the tree's first drawing already
    // shows the longer text.
    EXPECT_EQ(office->text(0).startsWith(QStringLiteral("Office (IP/Mask: ")), on) << office->text(0).toStdString();
    CloseManager(next);
  }
}

TEST_F(SecurityPolicy, ANewConnectionIsListedByShowStatsAndShowsTheCountersOfItsSavedRow) {
  TfrmSecurityPolicyManager* w = OpenManager();
  auto* services = Child<QTreeWidget>(w, "trServices");
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  auto* wan = Child<QTreeWidget>(w, "trWAN");
  // The seeded connection is looked at first (its twin and service are selected with it), and
  // listed in "SPM Statistics".
  ClickItem(wan, ItemOfPath(wan, QString::fromLatin1(kSeedInbound)));
  QTest::mouseClick(ToolButtonOf(w, "cmdShowStats"), Qt::LeftButton);
  QPointer<TfrmSPMStatistics> s = frmSPMStatistics();
  ASSERT_TRUE(s);
  ASSERT_EQ(s->RowCount(), 1);
  // Then the ends and the service of a new one are chosen: turning to the LAN tree (whose
  // selected item is still the seeded connection's twin) keeps the WAN choice.
  ClickItem(services, ItemOfPath(services, QStringLiteral("Services\\SIP")));
  ClickItem(wan, ItemOfPath(wan, QStringLiteral("WAN\\Public\\Internet")));
  ClickItem(lan, ItemOfPath(lan, QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system")));
  // Turning to the LAN tree first makes its old selection, the seeded twin, current for a moment.
  // That must not drag the WAN tree back to the seeded connection, for the new one would then have
  // no far end.
  EXPECT_EQ(NodeOfItem(wan->currentItem())->Path(), QStringLiteral("WAN\\Public\\Internet"));
  {
    AutoAccept accept;
    QWidget* add = ToolButtonOf(w, "cmdAddLANOutbound");
    // The command's button appears after the bar has been laid out anew, and a click on a hidden
    // button would be lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isVisible(); }));
    QTest::mouseClick(add, Qt::LeftButton);
  }
  const QString path = QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system\\New Outbound 1");
  ASSERT_NE(w->SPMGarden().FindNode(path), nullptr);
  ASSERT_EQ(w->NodeForAction(), w->SPMGarden().FindNode(path));
  // Its far end is the one the WAN tree shows.
  ASSERT_NE(wan->currentItem(), nullptr);
  // The WAN tree has moved on to the new twin, so both trees show the same connection.
  EXPECT_EQ(NodeOfItem(wan->currentItem())->Path(), QStringLiteral("WAN\\Public\\Internet\\New Outbound 1"));
  QWidget* showStats = ToolButtonOf(w, "cmdShowStats");
  ASSERT_TRUE(showStats->isEnabled());
  QTest::mouseClick(showStats, Qt::LeftButton);
  ASSERT_EQ(frmSPMStatistics(), s.data());
  // The second row is the new connection, although it has not been saved and has no statistics
  // record yet.
  ASSERT_EQ(s->RowCount(), 2);
  const QString text = QStringLiteral("New Outbound 1 : LAN\\Private\\Office\\Servers\\Velm system -> WAN\\Public\\Internet");
  EXPECT_EQ(s->grStatistics->Cells(1, 1).toString(), text);

  // Applied: the list keeps it and shows what the system counts in its statistics row.
  QTest::mouseClick(Child<QPushButton>(w, "btOK"), Qt::LeftButton);
  ASSERT_FALSE(w->Modified());
  ASSERT_EQ(s->RowCount(), 2);
  EXPECT_EQ(s->grStatistics->Cells(1, 1).toString(), text);
  auto* b = dynamic_cast<TBoundSPMNode*>(w->EasyGarden().FindNode(path));
  ASSERT_TRUE(b && b->HasBoundData());
  // Saving gave the connection a statistics record, and its id is needed to let the simulator
  // count traffic for it.
  ASSERT_FALSE(RecIdIsNull(b->BoundData()->StatRecId()));
  sim_spmdb_set_traffic(system->sim->config(), b->BoundData()->StatRecId(), 12, 3400);
  ASSERT_TRUE(w->TryLoadStat());
  // Row 1 is the new connection. Its counters arrive through the id received at the save, so the
  // row was tied to the stored record and not just to the name.
  EXPECT_EQ(s->grStatistics->Cells(2, 1).toString(), QStringLiteral("12"));
  EXPECT_EQ(s->grStatistics->Cells(3, 1).toString(), QStringLiteral("3400"));
  CloseManager(w);
  EXPECT_FALSE(s);
}

TEST_F(SecurityPolicy, ConnectionsLeaveTheStatisticsWithTheAddressObjectDeletedAboveThem) {
  // The second round hides the connections first. They are then absent from the visible trees, and
  // the list has to learn of the deletion from the easy garden.
  for (const bool hidden : {false, true}) {
    TfrmSecurityPolicyManager* w = OpenManager();
    auto* wan = Child<QTreeWidget>(w, "trWAN");
    ClickItem(wan, ItemOfPath(wan, QString::fromLatin1(kSeedInbound)));
    QTest::mouseClick(ToolButtonOf(w, "cmdShowStats"), Qt::LeftButton);
    QPointer<TfrmSPMStatistics> s = frmSPMStatistics();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->RowCount(), 1);
    if (hidden) QTest::mouseClick(ToolButtonOf(w, "aConnections"), Qt::LeftButton);
    ASSERT_EQ(w->ConnectionsVisible(), !hidden);
    ClickItem(wan, ItemOfPath(wan, QStringLiteral("WAN\\Public\\Internet")));
    NewMessages();
    QTest::keyClick(wan, Qt::Key_Delete);
    EXPECT_EQ(NewMessages(), QStringLiteral("Are you sure you want to delete the Internet?"));
    EXPECT_EQ(w->EasyGarden().FindNode(QString::fromLatin1(kSeedInboundLAN)), nullptr) << hidden;
    // The connection was deleted as a consequence and not by itself, and still its row goes.
    EXPECT_EQ(s->RowCount(), 0) << hidden;
    CloseManager(w);
    EXPECT_FALSE(s);
  }
}

namespace {

// The box of the pixels of img that differ from `background` (alpha > 0 when background is 0).
QRect PaintedBox(const QImage& img, QRgb background, bool byAlpha) {
  // Starts with an inverted box, left and top beyond the image and right and bottom at -1, so that
  // the first painted pixel sets all four. An image without one keeps right at -1 and gives an
  // invalid rectangle.
  int left = img.width(), top = img.height(), right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      // With byAlpha a pixel counts as painted when it is not fully transparent, which suits a
      // picture; otherwise when it differs from the background, which suits a grab of the screen.
      if (byAlpha ? qAlpha(p) == 0 : p == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TEST_F(SecurityPolicy, TheStatisticsIconColumnCentresTheConnectionsPicturesInItsCell) {
  TfrmSecurityPolicyManager* w = OpenManager();
  auto* wan = Child<QTreeWidget>(w, "trWAN");
  ClickItem(wan, ItemOfPath(wan, QString::fromLatin1(kSeedInbound)));
  QTest::mouseClick(ToolButtonOf(w, "cmdShowStats"), Qt::LeftButton);
  QPointer<TfrmSPMStatistics> s = frmSPMStatistics();
  ASSERT_TRUE(s);
  s->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
  ASSERT_EQ(s->RowCount(), 1);
  const TSPMNode* node = s->Mediator().GetRootChild(0)->BoundSPMNode(KDB_SPMDb::TSPMBoundPoint::spmbpSource);
  ASSERT_NE(node, nullptr);
  const QImage picture = SPMNodeItemPicture(*node).toImage();
  // A picture may have transparent edges. The box of what is really drawn is therefore needed to
  // say where paint should appear in the cell.
  const QRect drawn = PaintedBox(picture, 0, true);
  ASSERT_TRUE(drawn.isValid());
  VelmGrid::TVedavoGrid* g = s->grStatistics;
  // A higher row leaves room above and below, so that the vertical centring can be measured.
  g->SetDefaultRowHeight(40);
  VelmGrid::TVedavoGridColumn* icon = g->Columns()->FindByTag(int(TSPMStatisticsColumnId::spmsciIcon));
  ASSERT_NE(icon, nullptr);
  // The row selected from its Node cell: the icon cell has the selection's plain background.
  grid_input::Click(g, int(TSPMStatisticsColumnId::spmsciNode), g->GetRowData(0));
  ASSERT_EQ(g->DataRow(), 0);
  // Wider than the pictures: centred; narrower: from the cell's left edge.
  for (const int width : {40, 120, 20}) {
    icon->SetWidth(width);
    screenpicture::Settle(20);
    // The column is found by its tag and addressed by its visible index, since the two need not be
    // equal.
    const QRect cell = g->CellRect(icon->VisibleIndex(), g->DataRowToGridRow(0));
    ASSERT_EQ(cell.width(), width);
    // Inside the row's focus frame.
    const QImage img = g->viewport()->grab(cell).toImage().copy(2, 2, cell.width() - 4, cell.height() - 4);
    // The upper right pixel of the clipped cell is taken as the background. Two pixels were cut
    // off on each side for the focus frame, and the result is moved back by as much.
    const QRect box = PaintedBox(img, img.pixel(img.width() - 1, 0), false).translated(2, 2);
    ASSERT_TRUE(box.isValid()) << width;
    // In a cell 40 pixels wide a picture of, say, 16 starts at (40 - 16) / 2 = 12. When the cell
    // is not wider than the picture, it starts at 0 and its right side is cut.
    const int left = cell.width() > picture.width() ? (cell.width() - picture.width()) / 2 : 0;
    const int top = (cell.height() - picture.height()) / 2;
    EXPECT_NEAR(box.left(), left + drawn.left(), 1) << width;
    EXPECT_NEAR(box.top(), top + drawn.top(), 1) << width;
  }
  CloseManager(w);
}

// ---- an interface the system does not know, renames refused in place, folded connections --------

namespace {

// Preview switched on through its tool-bar button.
void PreviewOn(TfrmSecurityPolicyManager* w) {
  if (!Child<QAction>(w, "aPreview")->isChecked()) QTest::mouseClick(ToolButtonOf(w, "aPreview"), Qt::LeftButton);
  ASSERT_TRUE(Child<QAction>(w, "aPreview")->isChecked());
}

// F2 on the item, the text typed over the name, Return.
void RenameInPlace(QTreeWidget* t, QTreeWidgetItem* it, const QString& text) {
  // A click on the current item would start the editor of its own.
  if (t->currentItem() != it) ClickItem(t, it);
  t->setFocus();
  QTest::keyClick(t, Qt::Key_F2);
  // The editor is deleted after the commit, so it is watched through a QPointer.
  QPointer<QLineEdit> editor = t->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // Either the editor has gone or it is hidden. Waiting here lets the caller look at the result
  // without a race against the commit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }));
}

}  // namespace

TEST_F(SecurityPolicy, AnInterfaceTheSystemDoesNotKnowIsShownPlainReportedOnceAndTheWindowStaysUsable) {
  {
    TSPMNodeTree t;
    LoadTree(t);
    // "eth9" is a name the simulated system has no interface for, so asking for its description
    // fails when the preview text is made.
    static_cast<TIfaceSPMNode*>(t.FindNode(QStringLiteral("LAN")))->SetIfName(QStringLiteral("eth9"));
    ASSERT_TRUE(tree().Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  }
  const QString failed = QStringLiteral("Cannot load interface info.");
  // Preview switched on in an open window, then a window opened with Preview on: each shows the
  // plain text and tells the reason once.
  for (int round = 0; round < 2; ++round) {
    // In the first round the message comes from switching Preview on, in the second from opening
    // the window, which has remembered the setting. The same check serves both.
    SCOPED_TRACE(round);
    NewMessages();
    TfrmSecurityPolicyManager* w = OpenManager();
    ASSERT_EQ(frmSecurityPolicyManager(), w);
    PreviewOn(w);
    // The drawing asks about the interface for more than one item and more than one time; a
    // comparison with the single text shows that the failure is told once.
    EXPECT_EQ(NewMessages(), failed);
    auto* lan = Child<QTreeWidget>(w, "trLAN");
    auto* wan = Child<QTreeWidget>(w, "trWAN");
    EXPECT_EQ(lan->topLevelItem(0)->text(0), QStringLiteral("LAN (Inside)"));
    // The LAN root falls back to its plain text, while the WAN root still shows its interface: one
    // unknown name does not spoil the other.
    EXPECT_EQ(wan->topLevelItem(0)->text(0), QStringLiteral("WAN (Outside; Ethernet 2)"));
    // The commands follow the selection, and a name typed in place is taken (the trees drawn
    // anew, the system not asked again).
    ClickItem(lan, ItemOfPath(lan, QStringLiteral("LAN\\Private")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToolButtonOf(w, "cmdAddLANNetwork")->isVisible(); }));
    const QString name = QStringLiteral("Head office");
    RenameInPlace(lan, ItemOfPath(lan, QStringLiteral("LAN\\Private\\Office")), name);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->NodeForAction() && w->NodeForAction()->Name() == name; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToolButtonOf(w, "cmdAddLANSubnet")->isVisible(); }));
    EXPECT_FALSE(ToolButtonOf(w, "cmdAddLANNetwork")->isVisible());
    // The rename has drawn the trees anew and no second message came, so the failed answer is
    // remembered for this window.
    EXPECT_EQ(NewMessages(), QString());
    CloseManager(w);
    EXPECT_EQ(frmSecurityPolicyManager(), nullptr);
  }
}

TEST_F(SecurityPolicy, InPlaceRenamesAgainstTheNamingRulesAreRefusedWithTheirTexts) {
  TfrmSecurityPolicyManager* w = OpenManager();
  // The items are looked up and compared by plain names from here on.
  PlainNames(w);
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  // A sibling to collide with.
  ClickItem(lan, ItemOfPath(lan, QStringLiteral("LAN\\Private")));
  {
    AutoAccept accept;
    QWidget* add = ToolButtonOf(w, "cmdAddLANNetwork");
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isVisible(); }));
    QTest::mouseClick(add, Qt::LeftButton);
  }
  ASSERT_NE(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\New Network 1")), nullptr);
  NewMessages();
  struct Case {
    const char* typed;
    QString message;  // empty: taken
    const char* name;
  };
  for (const Case& c :
       {Case{"a/b", QStringLiteral("Cannot rename Office:\r\nA node name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |"), "Office"},
        Case{"new NETWORK 1",
             QStringLiteral("Cannot rename Office:\r\nA node with the name you specified already exists.\r\nSpecify a different node name."),
             "Office"},
        Case{"OFFICE", QString(), "OFFICE"}}) {
    SCOPED_TRACE(c.typed);
    QTreeWidgetItem* it = ItemOfPath(lan, QStringLiteral("LAN\\Private\\Office"));
    // In the last row the name differs from the path asked for in case only, and this search
    // compares exactly, so the other spelling is tried as well.
    if (!it) it = ItemOfPath(lan, QStringLiteral("LAN\\Private\\OFFICE"));
    RenameInPlace(lan, it, QString::fromLatin1(c.typed));
    if (c.message.isEmpty()) {
      // FindNode ignores case and finds the node under either spelling; the comparison of Name()
      // is what sees the new one.
      EXPECT_TRUE(QTest::qWaitFor([&] { return w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office"))->Name() == QLatin1String(c.name); }));
      EXPECT_EQ(NewMessages(), QString());
    } else {
      // Polls the raw list of messages, because NewMessages() would use up the text while waiting
      // for it.
      EXPECT_TRUE(QTest::qWaitFor([&] { return SuppressedMessages().size() > 0 && SuppressedMessages().last() == c.message; }));
      EXPECT_EQ(NewMessages(), c.message);
      EXPECT_EQ(w->SPMGarden().FindNode(QStringLiteral("LAN\\Private\\Office"))->Name(), QLatin1String(c.name));
      // The tree must show the old name again. The view had accepted the typed text before the
      // rule refused it.
      EXPECT_EQ(ItemOfPath(lan, QStringLiteral("LAN\\Private\\Office"))->text(0), QLatin1String(c.name));
    }
  }
  CloseManager(w);
}

TEST_F(SecurityPolicy, TheRootsAreDrawnTwoLargerInPixelsAndInPoints) {
  TfrmSecurityPolicyManager* w = OpenManager();
  PlainNames(w);
  auto* services = Child<QTreeWidget>(w, "trServices");
  // A font is measured either in pixels or in points, and the size in the other unit is then
  // unset. Adding two has to go to the unit in use: 12 becomes 14 pixels, and 9 becomes 11 points.
  for (const bool points : {false, true}) {
    SCOPED_TRACE(points);
    QFont f(QStringLiteral("DejaVu Sans"));
    if (points) f.setPointSizeF(9);
    else f.setPixelSize(12);
    services->setFont(f);
    // The items are drawn anew when Preview changes.
    QTest::mouseClick(ToolButtonOf(w, "aPreview"), Qt::LeftButton);
    // Two clicks bring Preview back to where it was, and the items have taken up the new font.
    QTest::mouseClick(ToolButtonOf(w, "aPreview"), Qt::LeftButton);
    const QFont root = services->topLevelItem(0)->font(0);
    const QFont plain = ItemOfPath(services, QStringLiteral("Services\\SIP"))->font(0);
    if (points) {
      EXPECT_DOUBLE_EQ(root.pointSizeF(), 11.0);
      EXPECT_DOUBLE_EQ(plain.pointSizeF(), 9.0);
    } else {
      EXPECT_EQ(root.pixelSize(), 14);
      EXPECT_EQ(plain.pixelSize(), 12);
    }
    EXPECT_TRUE(root.bold());
    EXPECT_TRUE(root.underline());
  }
  CloseManager(w);
}

TEST_F(SecurityPolicy, HiddenConnectionsComeBackUnderTheirParentsFoldedOrOpenAsTheyWere) {
  TfrmSecurityPolicyManager* w = OpenManager();
  PlainNames(w);
  auto* wan = Child<QTreeWidget>(w, "trWAN");
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  const QString internet = QStringLiteral("WAN\\Public\\Internet");
  const QString velm = QStringLiteral("LAN\\Private\\Office\\Servers\\Velm system");
  // The Internet holds nothing but the seeded connection; it is folded with the Left key.
  ClickItem(wan, ItemOfPath(wan, internet));
  QTest::keyClick(wan, Qt::Key_Left);
  ASSERT_FALSE(ItemOfPath(wan, internet)->isExpanded());
  // Only the WAN side is folded; the near end's parent stays open, so the two sides can be told
  // apart after the connections return.
  ASSERT_TRUE(ItemOfPath(lan, velm)->isExpanded());
  QWidget* connections = ToolButtonOf(w, "aConnections");
  // Hiding removes the one child of the Internet. Without children an item has nothing to fold, so
  // its state has to be remembered apart from the tree.
  QTest::mouseClick(connections, Qt::LeftButton);
  ASSERT_EQ(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  QTest::mouseClick(connections, Qt::LeftButton);
  ASSERT_NE(w->SPMGarden().FindNode(QString::fromLatin1(kSeedInbound)), nullptr);
  // The far end could not be seen: its parent stays folded; the near end could: its parent opens.
  EXPECT_EQ(ItemOfPath(wan, internet)->childCount(), 1);
  EXPECT_FALSE(ItemOfPath(wan, internet)->isExpanded());
  EXPECT_TRUE(ItemOfPath(lan, velm)->isExpanded());
  // Unfolded again, hidden and shown: open.
  ClickItem(wan, ItemOfPath(wan, internet));
  QTest::keyClick(wan, Qt::Key_Right);
  ASSERT_TRUE(ItemOfPath(wan, internet)->isExpanded());
  // Hidden and shown again in the open state, to show that the memory follows the user and does
  // not stay at "folded".
  QTest::mouseClick(connections, Qt::LeftButton);
  QTest::mouseClick(connections, Qt::LeftButton);
  EXPECT_TRUE(ItemOfPath(wan, internet)->isExpanded());
  EXPECT_FALSE(w->Modified());
  CloseManager(w);
}

// The two styles show the same policy in different trees. Folding and selection have to be carried
// over by node, since the items and even the gardens differ.
TEST_F(SecurityPolicy, TheStyleSwitchKeepsWhatIsFoldedAndTheSelectionOfTheTreeWorkedIn) {
  TfrmSecurityPolicyManager* w = OpenManager();
  PlainNames(w);
  auto* wan = Child<QTreeWidget>(w, "trWAN");
  auto* lan = Child<QTreeWidget>(w, "trLAN");
  auto* entire = Child<QTreeWidget>(w, "trEntire");
  auto* style = Child<QPushButton>(w, "btStyle");
  const QString internet = QStringLiteral("WAN\\Public\\Internet");
  const QString office = QStringLiteral("LAN\\Private\\Office");
  // The Internet folded in the WAN tree; then the user works in the LAN tree.
  ClickItem(wan, ItemOfPath(wan, internet));
  QTest::keyClick(wan, Qt::Key_Left);
  ASSERT_FALSE(ItemOfPath(wan, internet)->isExpanded());
  ClickItem(lan, ItemOfPath(lan, office));
  ASSERT_EQ(w->NodeForAction()->Path(), office);

  // One tree: the LAN tree's selection is taken, not the WAN tree's; the Internet stays folded.
  style->click();
  // The WAN tree was clicked first and the LAN tree last, so each has a selection. The one of the
  // tree worked in last is what the single tree takes over.
  ASSERT_EQ(w->SPMStyle(), TSPMStyle::spmstEasy);
  // Clicks need real item positions, and the newly shown tree has none before it has been laid
  // out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return entire->viewport()->height() > 0; })) << "the one tree is laid out";
  ASSERT_NE(entire->currentItem(), nullptr);
  EXPECT_EQ(NodeOfItem(entire->currentItem())->Path(), office);
  EXPECT_EQ(w->NodeForAction()->Path(), office);
  EXPECT_FALSE(ItemOfPath(entire, internet)->isExpanded());
  EXPECT_TRUE(ItemOfPath(entire, office)->isExpanded());

  // Office folded and the Internet chosen in the one tree; back to three trees: the WAN tree
  // holds the chosen node and takes the commands; what was folded stays folded.
  ClickItem(entire, ItemOfPath(entire, office));
  QTest::keyClick(entire, Qt::Key_Left);
  ASSERT_FALSE(ItemOfPath(entire, office)->isExpanded());
  ClickItem(entire, ItemOfPath(entire, internet));
  // Chosen in the single tree, this node decides which of the three trees gets the focus after the
  // change back.
  ASSERT_EQ(w->NodeForAction()->Path(), internet);
  style->click();
  ASSERT_EQ(w->SPMStyle(), TSPMStyle::spmstEnhanced);
  ASSERT_NE(w->NodeForAction(), nullptr);
  EXPECT_EQ(w->NodeForAction()->Path(), internet);
  EXPECT_TRUE(wan->hasFocus());
  EXPECT_FALSE(ItemOfPath(wan, internet)->isExpanded());
  // Office was folded in the single tree only, and the LAN tree has taken that over.
  EXPECT_FALSE(ItemOfPath(lan, office)->isExpanded());
  EXPECT_TRUE(ItemOfPath(lan, QStringLiteral("LAN\\Private"))->isExpanded());
  EXPECT_FALSE(w->Modified());
  CloseManager(w);
}

// The statistics window reopens where and as large as it was left.
TEST_F(SecurityPolicy, TheStatisticsWindowKeepsItsPlacement) {
  {
    auto* w = new TfrmSPMStatistics;
    w->show();
    w->resize(690, 410);
    w->close();
  }
  // The placement is stored at closing and the instance is cleared when the window is destroyed,
  // so the second window is made after that.
  ASSERT_TRUE(WaitUntil([] { return frmSPMStatistics() == nullptr; }));
  auto* w = new TfrmSPMStatistics;
  w->show();
  EXPECT_EQ(w->size(), QSize(690, 410));
  w->close();
  EXPECT_TRUE(WaitUntil([] { return frmSPMStatistics() == nullptr; }));
}
