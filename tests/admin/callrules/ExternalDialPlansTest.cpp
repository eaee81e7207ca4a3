// External text dial plans: the frame's texts, the bounded plan-file reader, the check that keeps a
// plan in use from being deleted, and velmsim (127.0.181.1) loading a plan from its http source
// (127.0.181.2) and answering its syntax errors.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "core/MessageDlg.h"
#include "forms/callrules/ExternalDialPlanFrame.h"
#include "forms/callrules/ExternalDialPlans.h"
#include "grid/VelmSortedGrid.h"
#include "kdb/modules/CallRouting.h"
#include "sim/Sim_Fixture.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "../../support/PopUpMenu.h"
#include "CallRuleWindowsSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

using namespace central_test;

namespace {

// The workstation is three hours east of UTC for these tests.
const bool kZone = [] {
  // POSIX zone names count westward, so the sign is reversed: GMT-3 puts local time three hours
  // ahead of UTC. The initializer runs before main, so the zone is in place before a test converts
  // a time.
  setenv("TZ", "Etc/GMT-3", 1);
  tzset();
  return true;
}();

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] { callrules_test::prepareLook(); }));

TEST(ExternalDialPlans, Texts) {
  // A load time of 0 stands for a plan that was never loaded, not for the start of 1970.
  EXPECT_EQ(ExternalPlanLastLoadedText(0), QStringLiteral("Never"));
  // 2024-01-05 12:00 UTC is 15:00 here: converted once, not twice.
  const QString text = ExternalPlanLastLoadedText(1704456000u);
  // The date and time order follows the machine's locale, so the expected date is formatted with
  // that same locale and both 24-hour and 12-hour times are accepted. A second conversion would
  // show 18:00, a missing one 12:00.
  const QLocale locale;
  EXPECT_TRUE(text.startsWith(locale.toString(QDate(2024, 1, 5), QLocale::ShortFormat) + QLatin1Char(' '))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QLatin1String("15:00")) || text.endsWith(QLatin1String("3:00 PM"))) << text.toStdString();

  EXPECT_EQ(ExternalPlanUpdateNames(),
            (QStringList{QStringLiteral("manually"), QStringLiteral("every 1 min"), QStringLiteral("every 5 min"),
                         QStringLiteral("every hour")}));
  // The first four rows are the offered periods in seconds with their place in the list of names.
  // The last, 120 seconds, is not offered: it must give index -1 and an empty text rather than the
  // nearest choice.
  const struct {
    int period, index;
    const char* text;
  } periods[] = {{0, 0, "manually"}, {60, 1, "every 1 min"}, {300, 2, "every 5 min"}, {3600, 3, "every hour"}, {120, -1, ""}};
  for (const auto& p : periods) {
    EXPECT_EQ(ExternalPlanUpdateIndex(p.period), p.index) << p.period;
    EXPECT_EQ(ExternalPlanUpdateText(p.period), QLatin1String(p.text)) << p.period;
    // The way back from index to period is tried just for real indexes, as -1 has no period.
    if (p.index >= 0) EXPECT_EQ(ExternalPlanUpdatePeriod(p.index), p.period);
  }
  // Bare line feeds become CR LF for viewing. A text that already has a CR LF, as in the next
  // case, is left as it stands, even where its last line ends in a bare line feed.
  EXPECT_EQ(ExternalPlanViewText(QStringLiteral("a\nb\n")), QStringLiteral("a\r\nb\r\n"));
  EXPECT_EQ(ExternalPlanViewText(QStringLiteral("a\r\nb\n")), QStringLiteral("a\r\nb\n"));
}

TEST(ExternalDialPlans, PlanFilesAreBoundedAndTextOnly) {
  QTemporaryDir dir;
  // The file object is local, so its destructor flushes and closes the file on return. The reader
  // that gets the returned path therefore finds the complete data on disk.
  auto write = [&](const char* name, const QByteArray& data) {
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return f.fileName();
  };
  QByteArray bytes;
  QString error;
  // The sample mixes both kinds of line ends and has a byte that is not valid UTF-8 where it
  // stands, so a reader that normalised or decoded the text would fail the comparison below.
  const QByteArray plan("Name: branch\r\n9XX = trunk\r\n\xe9\n");
  ASSERT_TRUE(ReadExternalPlanFile(write("ok.txt", plan), &bytes, &error));
  EXPECT_EQ(bytes, plan);  // bytes as they stand
  const struct {
    const char* name;
    // QByteArray is needed because a plain C string would end at the NUL. The length 18 counts 13
    // bytes before it, the NUL itself and the 4 of "rest".
    QByteArray data;
    const char* reason;
  } refused[] = {
      {"nul.txt", QByteArray("Name: x\n9 = a\0rest", 18), "NUL byte"},
      {"big.txt", QByteArray(int(kMaxExternalPlanFile) + 1, 'x'), "larger than"},
  };
  for (const auto& r : refused) {
    // Old content is put in first, so that the check for an empty result proves that a refusal
    // clears the buffer instead of leaving it alone.
    bytes = "stale";
    EXPECT_FALSE(ReadExternalPlanFile(write(r.name, r.data), &bytes, &error)) << r.name;
    EXPECT_TRUE(error.contains(QLatin1String(r.reason))) << error.toStdString();
    EXPECT_TRUE(bytes.isEmpty());
  }
  // The limit is inclusive: a file of exactly kMaxExternalPlanFile bytes is read, while one byte
  // more was refused above.
  EXPECT_TRUE(ReadExternalPlanFile(write("limit.txt", QByteArray(int(kMaxExternalPlanFile), 'x')), &bytes, &error));
  EXPECT_FALSE(ReadExternalPlanFile(dir.filePath(QStringLiteral("missing")), &bytes, &error));
}

// A one-request-at-a-time http server on loopback answering every GET with a body.
class PlanServer {
 public:
  // The socket is bound and listening before the thread starts, so a client that connects right
  // after construction is queued, not refused. On failure ok_ stays false, accept fails in the
  // thread and run returns; tests must therefore check ok() before they go on.
  PlanServer(const char* address, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // A server that closes its connections first can leave its port in TIME_WAIT. SO_REUSEADDR
    // lets the next run bind the same fixed port at once.
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    thread_ = std::thread([this] { run(); });
  }
  ~PlanServer() {
    // The order matters. The flag goes first, so a thread busy with a request leaves the loop
    // afterwards; shutdown then wakes one blocked in accept, which close alone need not do. The
    // join must come last, since destroying a joinable thread ends the process and run still uses
    // the members.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  bool ok() const { return ok_; }
  // May be called while the server runs: the new body is used from the next request that copies it
  // under the lock.
  void setBody(const std::string& b) {
    std::lock_guard<std::mutex> g(lock_);
    body_ = b;
  }

 private:
  void run() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      // A failed accept is the normal way out, as when the destructor shuts the listening socket
      // down.
      if (c < 0) return;
      char buf[4096];
      std::string req;
      // TCP may deliver the request in pieces, so it is collected up to the blank line that ends
      // the headers. If the client closes early or an error occurs, the loop stops and what has
      // arrived is answered.
      while (req.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, size_t(n));
      }
      // The body is copied under the lock and sent without it, so a slow client does not hold up
      // setBody.
      std::string body;
      {
        std::lock_guard<std::mutex> g(lock_);
        body = body_;
      }
      // The ten characters compared include the blank after the path, so "/plans" does not match.
      // Another path such as "/nothing" gets a 404 with an empty body, which the reload test uses
      // as its missing source.
      const bool found = req.compare(0, 10, "GET /plan ") == 0;
      const std::string head = found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n";
      // Content-Length is taken from the same copy of the body that is sent, or is 0 for a 404.
      // MSG_NOSIGNAL below turns a client that has gone away into an error return instead of a
      // signal that would end the test process.
      const std::string reply = head + "Content-Length: " + std::to_string(found ? body.size() : 0) +
                                "\r\nConnection: close\r\n\r\n" + (found ? body : std::string());
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1;
  bool ok_ = false;
  // Atomic because the destructor sets it on the test's thread while run reads it on its own.
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string body_;
  std::thread thread_;
};

constexpr const char* kPassword = "Plans-Test-Pw1";

// The simulated system is a member, so it is up before SetUp logs in and goes down after TearDown
// has disconnected.
class ExternalPlansOnSystem : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(login_to(QStringLiteral("127.0.181.1"), QLatin1String(kPassword))); }
  void TearDown() override { disconnect_from_velm(); }

  // Runs one library call that takes a plan name and returns its result code; reload is passed in
  // below. The code and the error text are copied out before the library's result is freed, and a
  // null error text becomes an empty string.
  int call(void (*f)(IPC_DBMgr::TxtDialPlanResult*, IPC_DBMgr::TxtDialPlanReq*), const char* name, std::string* errors) {
    IPC_DBMgr::TxtDialPlanReq req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    // The request holds a bare pointer into this array, so the array must live until the call has
    // returned.
    QByteArray n(name);
    req.Name = n.data();
    IPC_DBMgr::TxtDialPlanResult out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    f(&out, &req);
    const int code = int(out.Code);
    if (errors) *errors = out.Errors ? out.Errors : "";
    IPC_DBMgr::TxtDialPlanResult_Free(&out);
    return code;
  }
  int set(const char* name, const char* source) {
    IPC_DBMgr::TxtDialPlanSetReq req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    QByteArray n(name), s(source);
    req.Name = n.data();
    req.Source = s.data();
    // Period 0 means "manually", so a test decides by its reload call when the source is fetched.
    req.PollPeriod = 0;
    IPC_DBMgr::TxtDialPlanResult out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    DMC_setTxtDialPlan(&out, &req);
    const int code = int(out.Code);
    IPC_DBMgr::TxtDialPlanResult_Free(&out);
    return code;
  }
  // Returns the plan's text and its data version. Null fields become empty strings, so a plan
  // without text and a failed download look the same to the caller.
  std::pair<std::string, std::string> plan(const char* name) {
    IPC_DBMgr::TxtDialPlanReq req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    QByteArray n(name);
    req.Name = n.data();
    IPC_DBMgr::TxtDialPlan p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    DMC_downloadTxtDialPlan(&p, &req);
    std::pair<std::string, std::string> out{p.Plan ? p.Plan : "", p.Header.DataVer ? p.Header.DataVer : ""};
    IPC_DBMgr::TxtDialPlan_Free(&p);
    return out;
  }

  Sim_Fixture system{sim_options(181, 1, kPassword)};
};

TEST_F(ExternalPlansOnSystem, AReloadFetchesTheSourceAndAnswersItsSyntaxErrors) {
  PlanServer server("127.0.181.2", 18080);
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(set("branch", "http://127.0.181.2:18080/plan"), IPC_DBMgr::TDP_OK);
  const std::string good = "Version: 7\n; branch office\n9XX = trunk1\n[2-4]1XX = local\n";
  server.setBody(good);
  std::string errors;
  EXPECT_EQ(call(DMC_reloadTxtDialPlan, "branch", &errors), IPC_DBMgr::TDP_OK) << errors;
  // The stored text is the fetched one, header and comment lines included, and the "Version: 7"
  // header also becomes the data version.
  EXPECT_EQ(plan("branch"), (std::pair<std::string, std::string>{good, "7"}));

  server.setBody("9XX = trunk1\nhello\n5a5 = two words\n");
  EXPECT_EQ(call(DMC_reloadTxtDialPlan, "branch", &errors), IPC_DBMgr::TDP_SYNTAX_ERROR);
  EXPECT_EQ(errors,
            "line 2: \"<pattern> = <target>\" expected\nline 3: 'a' cannot stand in a pattern\nline 3: the target must be "
            "one word\n");
  EXPECT_EQ(plan("branch").first, good);  // a plan with errors is not taken

  // A source that is missing, of another scheme, or absent is refused with its reason.
  ASSERT_EQ(set("gone", "http://127.0.181.2:18080/nothing"), IPC_DBMgr::TDP_OK);
  EXPECT_EQ(call(DMC_reloadTxtDialPlan, "gone", &errors), IPC_DBMgr::TDP_INTERNAL_ERROR);
  EXPECT_NE(errors.find("could not load"), std::string::npos) << errors;
  ASSERT_EQ(set("local", "file:///etc/passwd"), IPC_DBMgr::TDP_OK);
  EXPECT_EQ(call(DMC_reloadTxtDialPlan, "local", &errors), IPC_DBMgr::TDP_INTERNAL_ERROR);
  EXPECT_TRUE(plan("local").first.empty());
  ASSERT_EQ(set("uploaded", ""), IPC_DBMgr::TDP_OK);
  EXPECT_EQ(call(DMC_reloadTxtDialPlan, "uploaded", &errors), IPC_DBMgr::TDP_INTERNAL_ERROR);
  EXPECT_NE(errors.find("no source"), std::string::npos);
}

// A click on a row of the grid, as the user makes it current.
void ClickRow(VelmGrid::TKStringGrid* g, int row) {
  // An ASSERT in this helper leaves the helper alone; the calling test is marked as failed but
  // runs on.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, row).center());
  ASSERT_EQ(g->Row(), row);
}

TEST_F(ExternalPlansOnSystem, TheFrameListsEditsLoadsViewsAndDeletes) {
  TframeDialPlanExternal f;
  f.resize(640, 240);
  f.Load();
  f.show();
  EXPECT_EQ(f.Grid()->RowCount(), 0);
  QStringList menu;
  for (QAction* a : f.Grid()->actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(menu, (QStringList{QStringLiteral("New"), QStringLiteral("View"), QStringLiteral("Edit"), QStringLiteral("-"),
                               QStringLiteral("Load from file..."), QStringLiteral("Force update"), QStringLiteral("-"),
                               QStringLiteral("Delete")}));
  // With an empty grid there is no current row, so the commands that need a plan are off while New
  // and Load from file stay on.
  EXPECT_TRUE(f.aNewExternal->isEnabled());
  EXPECT_TRUE(f.aLoadExternal->isEnabled());
  EXPECT_FALSE(f.aViewExternal->isEnabled());
  EXPECT_FALSE(f.aEditExternal->isEnabled());
  int changes = 0;
  QObject::connect(&f, &TframeDialPlanExternal::OnChange, [&] { ++changes; });

  // New: the dialog's proposal, then the plan as entered.
  f.RunAddEdit = [](TdlgDialplanExternalAddEdit& d) {
    // This function takes the place of running the dialog: it checks the proposed values, fills in
    // the fields and returns the code a user's OK would give.
    EXPECT_EQ(d.Name()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(d.Url()->text(), QStringLiteral("http://"));
    d.Name()->setText(QStringLiteral("remote"));
    d.Url()->setText(QStringLiteral("http://127.0.181.2:18081/plan"));
    // Index 2 is the 300-second period, which the grid shows below as "every 5 min".
    d.Update()->setCurrentIndex(2);
    return int(QDialog::Accepted);
  };
  f.aNewExternal->trigger();
  ASSERT_EQ(f.Grid()->RowCount(), 1);
  EXPECT_EQ(f.Grid()->Cells(4, 0), QStringLiteral("every 5 min"));
  EXPECT_EQ(f.Grid()->Cells(2, 0), QStringLiteral("Never"));
  EXPECT_EQ(changes, 1);

  // An uploaded plan: the file names its plan; it has no source.
  ASSERT_EQ(set("uploaded", ""), IPC_DBMgr::TDP_OK);
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("plan.txt")), bad = dir.filePath(QStringLiteral("nul.txt"));
  {
    QFile g(good), b(bad);
    // Both files are closed at the end of this block, before the frame reads them. Without that,
    // written data could still sit in the buffers.
    ASSERT_TRUE(g.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    g.write("Name: uploaded\n9XX = trunk\n1XX = local\n");
    // The length is given so that the data runs on past the NUL: 15 bytes for the name line, 3 for
    // "9XX", the NUL and 5 more make 24.
    b.write(QByteArray("Name: uploaded\n9XX\0 = x\n", 24));
  }
  f.ChooseFile = [&] { return bad; };
  // Message boxes are recorded here instead of shown; comparing with the earlier count proves that
  // this load added exactly one.
  const int before = SuppressedMessages().size();
  f.aLoadExternal->trigger();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(SuppressedMessages().back().contains(QLatin1String("NUL byte")));
  f.ChooseFile = [&] { return good; };
  f.aLoadExternal->trigger();
  // The "Name:" line picks the plan to fill and is not part of the stored text.
  EXPECT_EQ(plan("uploaded").first, "9XX = trunk\n1XX = local\n");
  ASSERT_EQ(f.Grid()->RowCount(), 2);
  // The row is looked up by name, so the test does not depend on the sort order. With two rows,
  // the other plan is at 1 - uploadedRow.
  int uploadedRow = f.Grid()->Cells(0, 0) == QLatin1String("uploaded") ? 0 : 1;
  // The pop-up's commands follow the row the right button is pressed on.
  for (int row : {1 - uploadedRow, uploadedRow}) {
    const QPoint at = f.Grid()->CellRect(1, row).center();
    QTest::mousePress(f.Grid()->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(f.Grid()->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(f.Grid()->Row(), row);
    // A plan without a source has nothing to edit or fetch, so these two commands are expected off
    // on its row and on for the plan with a URL.
    const QString sourced = row == uploadedRow ? QStringLiteral(" (off)") : QString();
    EXPECT_EQ(PopUpAndPick(f.Grid()->viewport(), at, QString()),
              (QStringList{QStringLiteral("New"), QStringLiteral("View"), QStringLiteral("Edit") + sourced, QString(),
                           QStringLiteral("Load from file..."), QStringLiteral("Force update") + sourced, QString(),
                           QStringLiteral("Delete")}))
        << row;
  }
  ClickRow(f.Grid(), uploadedRow);
  EXPECT_TRUE(f.aViewExternal->isEnabled());
  EXPECT_TRUE(f.aDeleteExternal->isEnabled());
  EXPECT_FALSE(f.aEditExternal->isEnabled());
  EXPECT_FALSE(f.aUpdateExternal->isEnabled());
  EXPECT_NE(f.Grid()->Cells(2, uploadedRow), QStringLiteral("Never"));
  f.aViewExternal->trigger();
  ASSERT_NE(f.LastView(), nullptr);
  EXPECT_EQ(f.LastView()->windowTitle(), QStringLiteral("View external dialplan: uploaded"));
  // The text widget hands back plain line feeds whatever line ends it was given, so no CR is
  // expected here.
  EXPECT_EQ(f.LastView()->Text()->toPlainText(), QStringLiteral("9XX = trunk\n1XX = local\n"));
  f.LastView()->close();

  // Force update of a plan whose source cannot be reached shows the system's reason.
  ClickRow(f.Grid(), 1 - uploadedRow);
  EXPECT_TRUE(f.aUpdateExternal->isEnabled());
  f.aUpdateExternal->trigger();
  EXPECT_TRUE(SuppressedMessages().back().contains(QLatin1String("could not load")));
  callrules_test::compareScreen(&f, QStringLiteral("external-dial-plans"));

  // Delete removes the plan from the system and the grid.
  ClickRow(f.Grid(), uploadedRow);
  // The row number found after the load still holds, because no step in between adds, removes or
  // renames a plan.
  f.aDeleteExternal->trigger();
  EXPECT_EQ(f.Grid()->RowCount(), 1);
}

}  // namespace
