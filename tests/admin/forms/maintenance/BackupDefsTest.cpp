// The backup daemon's queue, FTP accounts and schedules against a velmsim system: what is stored
// comes back, texts keep their characters, passwords included.
#include "core/ServerRecords.h"

#include <gtest/gtest.h>

#include "common/VelmDateTimeUtils.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

#include "BackupDefs.h"
#include "BackupThread.h"
#include "BackupTreeView.h"
#include "FTPAccountDialog.h"
#include "BackupScheduledTaskDialog.h"
#include "RestoreWiz.h"
#include "BackupFrm.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "HelpProbe.h"
#include "core/MessageDlg.h"
#include "ScreenPicture.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "sim/Sim_Backup.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "IPC_BackupDaemon.h"
#include "uilib/backup/BackupExports.h"
#include "xrpc/XRPC.h"

#include <cstring>
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTest>
#include <QAction>
#include <QTimer>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QRadioButton>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QValidator>
#include <QProcess>
#include <QDirIterator>
#include <QTcpSocket>
#include <QThread>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "common/VelmIni.h"
#include "common/FlexHints.h"
#include "core/VelmExceptions.h"

namespace {

using namespace BackupDefs;

// One environment for the whole binary, with the fixed style and font of the window pictures.
::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  // A pixel size does not scale with the screen's resolution as a point size does, and the hinting
  // preference settles the glyph shapes. Without both, text widths and line heights in the grabbed
  // windows would depend on the desktop the tests run on.
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

// Given to the simulated system as its admin password and used again for the login in SetUp, so
// both ends must keep using this one constant.
constexpr const char* kPassword = "BackupDefs-Test-Pw1";

// The URL is put together from the protocol's scheme, an optional user, the host with its port and
// the path. SetPath("backups") gains a leading slash, so Path() gives "/backups" and the URL needs
// no separator of its own.
TEST(FTPAccount, UrlsAndNames) {
  TFTPAccount a;
  a.Host = QStringLiteral("192.0.2.10:2121");
  a.SetPath(QStringLiteral("backups"));
  // No user name is set yet, so there is no "@" part, and a fresh account's protocol yields the
  // scheme "ftp".
  EXPECT_EQ(a.GetUrl(), QStringLiteral("ftp://192.0.2.10:2121/backups"));
  EXPECT_EQ(a.Path(), QStringLiteral("/backups"));
  a.UserName = QStringLiteral("op");
  a.Proto = Protocol::Sftp;
  a.AccountName = QStringLiteral("Store");
  EXPECT_EQ(a.GetUrl(), QStringLiteral("sftp://op@192.0.2.10:2121/backups"));
  EXPECT_EQ(a.FullAccountName(), QStringLiteral("Store  \u2014  sftp://op@192.0.2.10:2121/backups"));
  // FullAccountName contains the URL, so a password inside the URL would also show up wherever the
  // account's name is displayed.
  a.Password = QStringLiteral("secret");
  EXPECT_FALSE(a.GetUrl().contains(QStringLiteral("secret")));
}

// The next id is one above the highest, not the count plus one: with 1, 4 and 2 in the list the
// count would give 4, which is taken, while the highest gives 5. Ids set before Add are kept as
// they are.
TEST(FTPAccount, NewAccountsTakeTheNextId) {
  TFTPAccountList l;
  for (int id : {1, 4, 2}) {
    auto a = std::make_unique<TFTPAccount>();
    a->Id = id;
    l.Add(std::move(a));
  }
  l.Add(std::make_unique<TFTPAccount>());
  EXPECT_EQ(l.Items(3)->Id, 5);
  EXPECT_EQ(l.FindById(4), l.Items(1));
  // Items(1) is the account with Id 4, since the list keeps the order of adding and not the order
  // of ids. After its removal the ids 1, 2 and 5 are left and nothing is renumbered, so references
  // from schedules keep their meaning.
  l.Remove(l.Items(1));
  EXPECT_EQ(l.FindById(4), nullptr);
  EXPECT_EQ(l.Count(), 3);
}

TEST(Schedule, TriggerTexts) {
  const QLocale loc = QLocale::system();
  // The time of day in the workstation's time format, seconds included.
  const QString at = QStringLiteral(" at ") + TimeToStr(QTime(7, 5, 0));
  // Minutes and seconds read "05:00" in both 12-hour and 24-hour formats, so this checks that the
  // expected text carries seconds without depending on the workstation's locale.
  EXPECT_TRUE(at.contains(QLatin1String("05:00"))) << at.toStdString();
  TBackupScheduledTask t;
  t.Hour = 7;
  t.Minute = 5;
  t.Freq = Frequency::Daily;
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Daily") + at);
  t.Freq = Frequency::Weekly;
  // Day counts the week from Sunday as 0, while QLocale::dayName runs from Monday as 1 to Sunday
  // as 7. Day 0 therefore has to appear under the name of day 7; the other values are the same in
  // both.
  t.Day = 0;
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Weekly on ") + loc.dayName(7, QLocale::ShortFormat) + at);
  t.Freq = Frequency::Monthly;
  t.Day = 15;
  // The monthly text ends with a blank of its own and `at` begins with one, so the result holds
  // two blanks: "Monthly on 15 day  at ...". The comparison is exact and depends on both.
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Monthly on 15 day") + QLatin1Char(' ') + at);
  t.Freq = Frequency::Once;
  // On this date clocks go forward in much of Europe, so a conversion that goes through UTC or
  // adds a zone offset would show itself here.
  const QDateTime chosen(QDate(2026, 3, 29), QTime(0, 0));
  t.Day = TBackupScheduledTask::LocalToDay(chosen);
  // For Once, Day is a number of seconds instead of a weekday or a day of the month. Local
  // midnight must give a whole number of days; a shift by a zone one hour away from UTC would
  // leave a remainder of 3600 or 82800.
  EXPECT_EQ(t.Day % 86400, 0);  // no time-zone shift
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Once on ") + loc.toString(chosen.date(), QLocale::ShortFormat) + at);
  t.Freq = Frequency::Never;
  // Never has no trigger text. Asking for one is a programming error and raises logic_error
  // instead of returning an empty string.
  EXPECT_THROW(t.TriggerAsString(), std::logic_error);
  TBackupScheduledTask fresh;
  EXPECT_EQ(fresh.Freq, Frequency::Once);
  EXPECT_EQ(fresh.Hour, 20);
  // A fresh task is dated to the moment of its construction, so the two clock readings can differ
  // by a little. Five seconds cover a slow machine and still expose a wrong time zone, which would
  // be off by at least many minutes.
  EXPECT_LE(std::llabs(TBackupScheduledTask::DayToLocal(fresh.Day).secsTo(QDateTime::currentDateTime())), 5);
}

// Gives each test its own simulated system and a logged-in connection to it, so accounts,
// schedules, tasks and sessions left on the daemon by one test cannot reach the next. Tests look
// at the result either through the client's classes or directly in `system->sim`, which shows what
// really arrived.
class BackupDaemonLists : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(246u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    // A failed ASSERT here makes the test body be skipped, but TearDown still runs, so it has to
    // cope with a connection that was not made.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.246"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    // The client lets go of its connection while the system at the other end still exists; only
    // then is the system destroyed.
    disconnect_from_velm();
    system.reset();
  }
  std::string StoredField(int id, bool password) {
    IPC_BackupDaemon::XFTPAccountList l{};
    system->sim->backup().ftp_accounts(&l);
    std::string out = "<none>";
    for (unsigned i = 0; i < l.accounts_.len; ++i)
      if (l.accounts_.val[i].id_ == id) {
        const char* p = password ? l.accounts_.val[i].password_ : l.accounts_.val[i].url_;
        out = p ? p : "";
      }
    // The daemon's list owns the strings it returned. They were copied into `out` before this
    // call, because no pointer into the list may be used after it.
    IPC_BackupDaemon::XFTPAccountList_Free(&l);
    return out;
  }
  std::string StoredPassword(int id) { return StoredField(id, true); }
  std::string StoredUrl(int id) { return StoredField(id, false); }
  // Backs `items` up into the folder `dest` on this computer; the backup's folder, empty on failure.
  static QString BackUpToPc(BackupDefs::TBackupManager& m, const QString& items, const QString& dest) {
    // The backup runs as a fixed sequence: load the items, open a session, let the thread fetch
    // the files, close the session. A refused start returns before the thread is made, and there
    // is then no session to end.
    m.VelmBackupItems()->LoadFromVelm();
    QStringList files;
    int session = 0;
    if (m.StartBackupToClient(items, files, session) != 0) return QString();
    BackupThread::TBackupThread backup(session, files, dest, QStringLiteral("127.0.0.246"));
    backup.start();
    // No window is present to pass on the daemon's event, so the test gives the signal itself.
    // Until it comes the thread waits and does not ask the daemon for its files.
    backup.FilesReady();
    // The order of the two operands matters: the result is read only after the thread has ended. A
    // timeout makes the whole expression false without looking at a result that is still being
    // written.
    const bool done = backup.wait(60000) && backup.ReturnValue() == 0;
    // The session is ended after a failed transfer as well. The daemon refuses to start a second
    // backup while one is open (result -2), so leaving it open would make the next start in the
    // same test fail.
    m.EndBackupToClient(session);
    return done ? backup.BackupDir() : QString();
  }
  std::unique_ptr<Sim_Fixture> system;
};

// With no tasks the queue answers with neutral values, so callers need no check of their own
// first: "idle" as status, an empty description, -1 as the current task's id and null for an
// unknown id.
TEST_F(BackupDaemonLists, AnEmptyQueueIsIdle) {
  TBackupTaskQueue q;
  q.Reload();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.GetCurrentStatus(), QStringLiteral("idle"));
  EXPECT_EQ(q.GetCurrentStatusDescription(), QString());
  EXPECT_EQ(q.GetCurrentTaskId(), -1);
  EXPECT_EQ(q.GetStatusById(1), nullptr);
}

TEST_F(BackupDaemonLists, AccountsComeBackWithTheirPasswords) {
  TFTPAccountList l;
  l.LoadFromVelm();
  EXPECT_EQ(l.Count(), 0);
  auto a = std::make_unique<TFTPAccount>();
  a->AccountName = QStringLiteral("Caf\u00e9");
  a->Host = QStringLiteral("192.0.2.10:2121");
  a->SetPath(QStringLiteral("backups"));
  a->Password = QStringLiteral("Ftp-Pw");
  a->PassiveMode = false;
  a->Proto = Protocol::Ftps;
  l.Add(std::move(a));
  // The second account sets nothing but its host. It shows what unset fields become on the way
  // through the system: the password stays empty and the path comes back as "/".
  auto b = std::make_unique<TFTPAccount>();
  b->Host = QStringLiteral("ftp.example.org");
  l.Add(std::move(b));
  l.SaveToVelm();
  // Saving must leave the list usable. If the texts were converted for the transfer in place, the
  // password in memory would be changed here and the next save would store something else.
  EXPECT_EQ(l.Items(0)->Password, QStringLiteral("Ftp-Pw"));

  // A second, empty list is used for reading, so that everything compared below must have come
  // from the system and not from the objects that were saved.
  TFTPAccountList r;
  r.LoadFromVelm();
  ASSERT_EQ(r.Count(), 2);
  // Add gave the two accounts the ids 1 and 2, and loading finds the highest again. An account
  // added to this list would continue with 3.
  EXPECT_EQ(r.LastId(), 2);
  EXPECT_EQ(r.Items(0)->AccountName, QStringLiteral("Caf\u00e9"));
  EXPECT_EQ(r.Items(0)->Host, QStringLiteral("192.0.2.10:2121"));
  EXPECT_EQ(r.Items(0)->Path(), QStringLiteral("/backups"));
  EXPECT_FALSE(r.Items(0)->PassiveMode);
  EXPECT_EQ(r.Items(0)->Proto, Protocol::Ftps);
  EXPECT_EQ(r.Items(0)->Password, QStringLiteral("Ftp-Pw"));
  EXPECT_TRUE(r.Items(1)->Password.isEmpty());
  EXPECT_EQ(r.Items(1)->Path(), QStringLiteral("/"));

  // The list saved again carries the passwords read: the stored ones stay, a new one replaces its
  // account's, a cleared one is cleared.
  r.Items(1)->Password = QStringLiteral("Second-Pw");
  r.SaveToVelm();
  EXPECT_EQ(StoredPassword(1), "Ftp-Pw");
  EXPECT_EQ(StoredPassword(2), "Second-Pw");
  r.Items(0)->Password.clear();
  r.SaveToVelm();
  EXPECT_EQ(StoredPassword(1), "");
  EXPECT_EQ(StoredPassword(2), "Second-Pw");
  // The daemon composes the transfer address from the protocol and host/path.
  EXPECT_EQ(StoredUrl(1), "192.0.2.10:2121/backups");
}

// One schedule with values that differ from the defaults or sit at the edge of their range, such
// as 23:59, so that a field that was dropped or swapped on the way does not go unnoticed.
TEST_F(BackupDaemonLists, SchedulesKeepTheirFields) {
  TBackupScheduledTaskList l;
  auto t = std::make_unique<TBackupScheduledTask>();
  t->Freq = Frequency::Weekly;
  t->Day = 3;
  t->Hour = 23;
  t->Minute = 59;
  // No account is stored on this system. The schedule list keeps the reference as a plain number
  // and does not check that account 2 exists.
  t->FtpAccountId = 2;
  t->FtpDir = QStringLiteral("Sicherung \u00fcber Nacht");
  // The dash, the accented letters and the fraction all have a byte in the 8-bit code page used
  // for the transfer. Characters without one are refused earlier, in the dialogs.
  t->Description = QStringLiteral("N\u00e4chtlich \u2013 \u00e0 \u00bd");
  t->FilePolicy = NamePolicy::UserDefined;
  t->BackupItems = QStringList{QStringLiteral("config"), QStringLiteral("voicemail")};
  l.Add(std::move(t));
  l.SaveToVelm();

  TBackupScheduledTaskList r;
  r.LoadFromVelm();
  ASSERT_EQ(r.Count(), 1);
  const TBackupScheduledTask& s = *r.Items(0);
  EXPECT_EQ(s.Freq, Frequency::Weekly);
  EXPECT_EQ(s.Day, 3);
  EXPECT_EQ(s.Hour, 23);
  EXPECT_EQ(s.Minute, 59);
  EXPECT_EQ(s.FtpAccountId, 2);
  EXPECT_EQ(s.FtpDir, QStringLiteral("Sicherung \u00fcber Nacht"));
  EXPECT_EQ(s.Description, QStringLiteral("N\u00e4chtlich \u2013 \u00e0 \u00bd"));
  EXPECT_EQ(s.FilePolicy, NamePolicy::UserDefined);
  EXPECT_EQ(s.BackupItems, (QStringList{QStringLiteral("config"), QStringLiteral("voicemail")}));
  // Finds the schedule that uses an account, or null if none does.
  EXPECT_EQ(r.FindByFtpAccountId(2), r.Items(0));
  EXPECT_EQ(r.FindByFtpAccountId(1), nullptr);
}

// An FTP server on 127.0.0.246 that logs every client in and then answers nothing until it is
// released: the daemon's transfer to it stays running and the tasks behind it wait. Released, it
// drops its connections and refuses new ones, so those transfers fail.
class HeldFtpServer {
 public:
  explicit HeldFtpServer(quint16 port) {
    // Bind and listen are done in the constructor, before the thread starts. Once Up() is true the
    // kernel queues connections, so a test can order a transfer at once without a race against the
    // thread.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(0x7F0000F6u);
    // Each step runs only if the one before it succeeded. If the port is taken, no thread is
    // started and Up() reports false, which the tests check before they queue anything.
    up_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    if (up_) thread_ = std::thread([this] { Run(); });
  }
  ~HeldFtpServer() {
    // The flag is set first, then the thread is joined, then the listening socket is closed. Run
    // notices the flag after at most one poll of 20 ms. Closing the socket earlier would pull it
    // away from under that poll, and destroying the thread without the join would end the program.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Up() const { return up_; }
  // Transfers logged in and left without an answer.
  int Held() const { return held_; }
  // Sets a flag and returns. Run drops the connections on its next round, about 20 ms later at
  // most, so callers have to wait for the effect, for example with wait_idle().
  void Release() { released_ = true; }

 private:
  // One client. `in` gathers received bytes until a full line is there; `held` marks a client
  // whose login is over and who gets no more answers. Run alone opens, uses and closes `fd`, so
  // none of this needs a lock.
  struct Conn {
    int fd;
    std::string in;
    bool held = false;
  };
  // MSG_NOSIGNAL keeps a client that has already hung up from ending the test program with
  // SIGPIPE. The result can be ignored because the next read on the connection reports the loss.
  static void Send(int fd, const char* text) { (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }
  // Plays a minimal FTP login: USER, PASS and PWD are answered, and the first other command marks
  // the connection as held. The daemon is then in the middle of its transfer and waits for a
  // reply.
  void Answer(Conn& c, const std::string& line) {
    // A held connection stays silent whatever else it sends. It is also not counted again, so
    // held_ counts connections and not commands.
    if (c.held) return;
    if (line.rfind("USER", 0) == 0) Send(c.fd, "331 Password please\r\n");
    else if (line.rfind("PASS", 0) == 0) Send(c.fd, "230 Logged in\r\n");
    else if (line.rfind("PWD", 0) == 0) Send(c.fd, "257 \"/\"\r\n");
    else {
      c.held = true;
      // The counter does not go down again, not even after Release(). The tests rely on this at
      // their end: a value of 1 proves that the cancelled tasks never logged in.
      ++held_;
    }
  }
  // A single thread serves the listener and all clients. Each round polls, reads the clients,
  // accepts a new one and finally applies the release, in that order.
  void Run() {
    std::vector<Conn> conns;
    while (!stop_) {
      // The poll set is built anew each round: entry 0 is the listener and entry i + 1 belongs to
      // conns[i]. This pairing holds only as long as conns keeps its size, so the loop below marks
      // closed clients and does not erase them, and new ones are added after it.
      std::vector<pollfd> p{{fd_, POLLIN, 0}};
      for (const Conn& c : conns) p.push_back({c.fd, POLLIN, 0});
      ::poll(p.data(), p.size(), 20);
      for (size_t i = 0; i < conns.size(); ++i) {
        // Hang-ups and errors are treated like data so that the read below runs, fails and drops
        // the client. If they were skipped, poll would return at once in every round and the
        // thread would spin.
        if (!(p[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[512];
        const ssize_t n = ::read(conns[i].fd, buf, sizeof buf);
        if (n <= 0) {
          ::close(conns[i].fd);
          conns[i].fd = -1;
          continue;
        }
        conns[i].in.append(buf, size_t(n));
        // A read can bring part of a line or several lines at once. After "USER a\r\nPA", for
        // instance, the USER line is answered and "PA" stays in the buffer until its rest arrives.
        for (size_t e; (e = conns[i].in.find("\r\n")) != std::string::npos;) {
          const std::string line = conns[i].in.substr(0, e);
          conns[i].in.erase(0, e + 2);
          Answer(conns[i], line);
        }
      }
      // Removes the clients marked with -1 once the indices of the poll set are no longer needed.
      std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
      if (p[0].revents & POLLIN) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // After the release a new client is accepted and closed at once. Left in the listen queue
        // it would be connected but without a greeting, and its transfer would hang where it
        // should fail.
        if (c >= 0 && released_) {
          ::close(c);
        } else if (c >= 0) {
          Send(c, "220 Held\r\n");
          conns.push_back({c, {}});
        }
      }
      // Each descriptor is closed and replaced by -1 in one step. The erase that follows then
      // removes the client, and the cleanup at the end of Run cannot close the same number twice.
      if (released_)
        for (Conn& c : conns) ::close(std::exchange(c.fd, -1));
      std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
    }
    for (Conn& c : conns) ::close(c.fd);
  }
  int fd_ = -1;
  bool up_ = false;
  // The three atomics are what the test's thread and the server thread share while both run. The
  // client list is local to Run.
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  std::atomic<int> held_{0};
  std::thread thread_;
};

// Queues a backup of the configuration to FTP account 1, directory "nightly".
void QueueFtpBackup() {
  IPC_BackupDaemon::XItemListFTP job;
  IPC_BackupDaemon::XItemListFTP_Construct(&job);
  job.menu_.len = 1;
  // The item and its strings are allocated with the RPC library's own functions because
  // XItemListFTP_Free releases them at the end. Memory from new or from the stack must not be put
  // here.
  job.menu_.val = static_cast<IPC_BackupDaemon::XItem*>(XRPC_Alloc(sizeof(IPC_BackupDaemon::XItem)));
  // Zeroing the raw memory makes every field that is not set below null or 0, so neither the
  // encoding of the call nor the later freeing meets a stray pointer.
  std::memset(static_cast<void*>(job.menu_.val), 0, sizeof(IPC_BackupDaemon::XItem));
  job.menu_.val[0].id_ = XRPC_Strdup(Sim_Backup::kItemDatabase);
  // Add gives the first account of an empty list the id 1, so the caller has to have saved one
  // account before calling this.
  job.ftpAccountID_ = 1;
  job.ftpDir_ = XRPC_Strdup("nightly");
  // Success means that the daemon accepted the job. The call returns without waiting for the
  // transfer, which is why a second task can be queued while the first one hangs at the server.
  EXPECT_EQ(BD_BackupToFTP(&job), IPC_BackupDaemon::BKP_RESULT_SUCCESS);
  IPC_BackupDaemon::XItemListFTP_Free(&job);
}

// The queue holds the tasks waiting or running, the running one first; an ended task leaves it.
TEST_F(BackupDaemonLists, AQueuedFtpBackupShowsInTheQueue) {
  // An account whose address carries no scheme: the daemon takes it from the protocol. The server
  // holds the first transfer, so the second task waits behind it.
  HeldFtpServer ftp(2126);
  ASSERT_TRUE(ftp.Up());
  TFTPAccountList accounts;
  auto a = std::make_unique<TFTPAccount>();
  a->Host = QStringLiteral("127.0.0.246:2126");
  a->SetPath(QStringLiteral("store"));
  accounts.Add(std::move(a));
  accounts.SaveToVelm();

  const qint64 before = QDateTime::currentSecsSinceEpoch();
  QueueFtpBackup();
  QueueFtpBackup();
  // From here on the queue is stable: the first task has logged in and is stuck, the second cannot
  // start. Without this wait the states read below could still be changing.
  ASSERT_TRUE(WaitUntil([&] { return ftp.Held() == 1; }, 60000));
  TBackupTaskQueue q;
  q.Reload();
  ASSERT_EQ(q.Count(), 2);
  const TTaskStatus* t = q.Items(0);
  // The ids are copied as numbers because the queue is reloaded several times below, and the tasks
  // are then looked up again by id instead of through pointers kept from before.
  const int running = t->Id;
  const int waiting = q.Items(1)->Id;
  EXPECT_EQ(q.GetCurrentTaskId(), running);
  EXPECT_EQ(q.GetStatusById(running), t);
  EXPECT_EQ(q.GetCurrentStatusDescription(), QStringLiteral("Backup to FTP nightly"));
  EXPECT_EQ(t->Status, TaskState::Processing);
  EXPECT_EQ(q.GetCurrentStatus(), QStringLiteral("Uploading the backup to FTP"));
  // The start time is compared as an absolute moment. The minute of tolerance allows for a slow
  // login, while a mistake in the time zone would be off by far more.
  EXPECT_LE(std::llabs(t->StartTime.toSecsSinceEpoch() - before), 60);
  EXPECT_EQ(q.Items(1)->Status, TaskState::ReadyToStart);
  EXPECT_EQ(q.Items(1)->StatusText, QStringLiteral("Waiting to start"));

  // Asked to cancel, the waiting task is marked cancelled until its turn.
  TBackupManager m;
  // Cancelling a waiting task does not take it out of the queue. The count stays 2 and only the
  // state and its text change.
  m.CancelTask(waiting);
  q.Reload();
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.GetStatusById(waiting)->Status, TaskState::Canceled);
  EXPECT_EQ(q.GetStatusById(waiting)->StatusText, QStringLiteral("Cancelled"));
  EXPECT_EQ(q.GetStatusById(running)->Status, TaskState::Processing);

  // The running task stops (or fails once the server lets go); the cancelled one never runs; both
  // leave the queue.
  m.CancelTask(running);
  ftp.Release();
  system->sim->backup().wait_idle();
  q.Reload();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.GetCurrentStatus(), QStringLiteral("idle"));
  // Still the one login from the first task: the cancelled task did not reach the server even
  // after the way was free.
  EXPECT_EQ(ftp.Held(), 1);
}

// ---- backup items, restore locations, recent directories ----

TBackupWireItem Wire(const char* id, const char* name, std::vector<std::pair<QByteArray, QByteArray>> params = {}) {
  // Ids have the form kind, dot, item, as in "7.4". "7.#" is the daemon's entry for everything of
  // kind 7, and an id without a dot, such as "1", stands alone.
  return TBackupWireItem{QByteArray(id), QByteArray(name), std::move(params)};
}

// Known codes have their own text, 0 has an empty one, and any other number ends up in the general
// text together with its value, whether positive (5) or negative (-14).
TEST(BackupItems, ResultTextsAndFtpPaths) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{0, ""},
               {-1, "Files are getting ready to backup"},
               {-10, "Backup daemon is busy. Try again later"},
               {-13, "Cannot download file from FTP"},
               {5, "Unknown error. Error code: 5"},
               {-14, "Unknown error. Error code: -14"}};
  for (const auto& c : cases) EXPECT_EQ(GetErrorMessage(c.code), QString::fromUtf8(c.text)) << c.code;
  EXPECT_NO_THROW(RaiseIfError(0));
  // Caught by hand instead of with EXPECT_THROW because the message is checked too. ADD_FAILURE is
  // reached only if nothing was thrown.
  try {
    RaiseIfError(-7);
    ADD_FAILURE();
  } catch (const EVelmError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Error occured: Cannot write file"));
  }
  // The two slashes after the scheme are kept. Behind them backslashes turn into slashes and runs
  // shrink to one, so "//dir\\sub//" becomes "/dir/sub/" and the closing slash stays.
  EXPECT_EQ(CleanupFtpPath(QStringLiteral("ftp://192.0.2.10//dir\\sub//")), QStringLiteral("ftp://192.0.2.10/dir/sub/"));
  // With an empty host the third slash already begins the path and must survive, while the later
  // run "///" is reduced to one.
  EXPECT_EQ(CleanupFtpPath(QStringLiteral("ftp:///a///b")), QStringLiteral("ftp:///a/b"));
  EXPECT_THROW(CleanupFtpPath(QStringLiteral("192.0.2.10/dir")), std::logic_error);
}

// Kinds are compared as numbers, so 3 comes before 12 and 12 before 105, where a text comparison
// would put "105" first. Within a kind "#" leads, and the rest follow by name without regard to
// case: alpha (12.2), Bravo (12.1), charlie (12.3).
TEST(BackupItems, SortOrder) {
  std::vector<TBackupWireItem> v{Wire("12.#", "All"), Wire("12.3", "charlie"), Wire("12.1", "Bravo"),
                                 Wire("3.x", "x"),     Wire("105.#", "z"),     Wire("12.2", "alpha")};
  std::stable_sort(v.begin(), v.end(), CompareItemIdLess);
  QStringList ids;
  for (const auto& w : v) ids << QString::fromUtf8(w.Id);
  EXPECT_EQ(ids, (QStringList{"3.x", "12.#", "12.2", "12.1", "12.3", "105.#"}));
}

// Writes a tree as text, one line per node in the form id|name|type|group and two blanks per
// level. The start node itself is left out. As the expected strings show, type 0 is an item, 1 a
// container, and 2, 3 and 4 are the choices none, all and specified.
QString Tree(const TBackupItemNode* n, int depth = 0) {
  QString out;
  for (int i = 0; i < n->ChildrenCount(); ++i) {
    const TBackupItemNode* c = n->GetChild(i);
    out += QString(depth * 2, QLatin1Char(' ')) + c->Id() + QLatin1Char('|') + c->Name() + QLatin1Char('|') +
           QString::number(int(c->ItemType())) + QLatin1Char('|') + c->Group() + QLatin1Char('\n');
    out += Tree(c, depth + 1);
  }
  return out;
}

TEST(BackupItems, TreeOfGroupsChoicesAndItems) {
  TBackupItemList l;
  // The item 7.4 is given before the "7.#" entry that describes its group, so the list has to
  // order the items before it builds the tree. "Users-Voice mail" is split at the dash into two
  // containers. Kind 9 has no "#" entry, so 9.2 stays at the top level without choices.
  l.LoadItems({Wire("7.4", "Box four"), Wire("9.2", "Loose"),
               Wire("7.#", "All voice mail", {{"GroupPrefix", "Users-Voice mail"}}),
               Wire("8.#", "All greetings", {{"GroupPrefix", "Users-Greetings"}}), Wire("1", "Configuration")},
              42);
  EXPECT_EQ(l.SessionHandle(), 42);
  EXPECT_EQ(Tree(l.Root()),
            QStringLiteral("1|Configuration|0|\n"
                           "Users|Users|1|\n"
                           "  Voice mail|Voice mail|1|\n"
                           "    7.none|None|2|\n"
                           "    7.#|All voice mail|3|Users / Voice mail\n"
                           "    7.specified|Specified voice mail|4|\n"
                           "      7.4|Box four|0|Users / Voice mail\n"
                           "  Greetings|Greetings|1|\n"
                           "    8.none|None|2|\n"
                           "    8.#|All greetings|3|Users / Greetings\n"
                           "    8.specified|Specified greetings|4|\n"
                           "9.2|Loose|0|\n"));
  // Every node the list made is owned by it: 2 daemon items per group kind + choices + containers.
  EXPECT_EQ(l.Count(), 5 + 4 + 3);
  // With true the search goes through the whole subtree, with false only through the direct
  // children. That is why the same id is not found from the root further below.
  const TBackupItemNode* all = l.Root()->FindChildById(QStringLiteral("7.#"), true);
  ASSERT_NE(all, nullptr);
  // "7.#" comes from the daemon and is therefore real, while "7.none" exists only in the tree. The
  // difference decides which ids may be sent in a backup request.
  EXPECT_FALSE(all->IsVirtual());
  EXPECT_EQ(all->Params(QStringLiteral("GroupPrefix")), QStringLiteral("Users-Voice mail"));
  EXPECT_EQ(all->Params(QStringLiteral("Missing")), QString());
  EXPECT_EQ(l.Root()->FindChildById(QStringLiteral("7.#"), false), nullptr);
  EXPECT_TRUE(l.Root()->FindChildById(QStringLiteral("7.none"), true)->IsVirtual());

  // A reload replaces the tree; the group recorded for a kind survives it.
  l.LoadItems({Wire("7.5", "Box five")}, 0);
  // This load has no "7.#" entry, so no containers and no choices are made and the item sits at
  // the top level. Its Group() is still filled, from what the first load recorded for kind 7.
  EXPECT_EQ(Tree(l.Root()), QStringLiteral("7.5|Box five|0|Users / Voice mail\n"));
  EXPECT_EQ(l.GroupOf(QStringLiteral("7")), QStringLiteral("Users / Voice mail"));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(l.Root()->HasChildren());
}

TEST(BackupItems, PathsReuseContainers) {
  // Nodes made by path belong to the store and not to their parent. The store is declared before
  // the root that uses it, so it is also destroyed after it.
  TBackupNodeStore store;
  TBackupItemNode root(&store, QStringLiteral("root"), QStringLiteral("root"), QString());
  // Each part is trimmed, underscores become blanks and an empty last part is ignored: " Users /
  // Voice_mail /" gives "Users" and "Voice mail". The second spelling thus reaches the same two
  // containers and creates none.
  TBackupItemNode* a = root.CreateChildrenByPath(QStringLiteral(" Users / Voice_mail /"), QLatin1Char('/'));
  TBackupItemNode* b = root.CreateChildrenByPath(QStringLiteral("Users/Voice mail"), QLatin1Char('/'));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Id(), QStringLiteral("Voice mail"));
  // An empty path means the node itself; nothing is created, as the store's size of 2 on the next
  // line confirms.
  EXPECT_EQ(root.CreateChildrenByPath(QString(), QLatin1Char('/')), &root);
  EXPECT_EQ(store.size(), 2u);
  // A new parent takes the node away from the old one: root then has two children, and "Users" in
  // first place has none left.
  a->SetParent(&root);
  EXPECT_EQ(root.ChildrenCount(), 2);
  EXPECT_FALSE(root.GetChild(0)->HasChildren());
  // Detaching only breaks the link to the parent. The node goes on existing in the store and can
  // still be asked for its parent, which is now null.
  a->DetachFromParent();
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(root.ChildrenCount(), 1);
  // The daemon's "Prefix" uses dashes between the levels, so "data-vm-box" is read as the path
  // "/data/vm/box". The id is split at its dot into the major and the minor part.
  TBackupItemNode prefixed(&store, Wire("4.1", "x", {{"Prefix", "data-vm-box"}}));
  EXPECT_EQ(prefixed.Path(), QStringLiteral("/data/vm/box"));
  EXPECT_EQ(prefixed.MajorId(), QStringLiteral("4"));
  EXPECT_EQ(prefixed.MinorId(), QStringLiteral("1"));
}

TEST(BackupItems, MergeMarksWhereItemsExist) {
  TBackupItemList velm;
  velm.LoadItems({Wire("7.#", "All", {{"GroupPrefix", "Users-Voice mail"}}), Wire("7.1", "One"), Wire("2", "Two")}, 1);
  TMergedBackupItemList m;
  // Only real items become rows. The "7.#" entry is left out, so the list starts with "2" and
  // "7.1", both marked as existing on the system alone.
  m.FillVelmItems(velm);
  // 7.1 is found in both places and is only marked again, while 7.9 and 5 are appended as rows of
  // the backup. The backup's items carry no group, so 7.9 gets its group from `velm`, which knows
  // it for kind 7.
  m.MergeWith(velm, {Wire("7.1", "One"), Wire("7.9", "Nine"), Wire("5", "Five")});
  ASSERT_EQ(m.Count(), 4);
  const struct {
    const char* id;
    TBackupItemExistance e;
    const char* group;
  } want[] = {{"2", TBackupItemExistance::bieVelm, ""},
              {"7.1", TBackupItemExistance::bieBoth, "Users / Voice mail"},
              {"7.9", TBackupItemExistance::bieRestore, "Users / Voice mail"},
              {"5", TBackupItemExistance::bieRestore, ""}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.Items(i)->Id(), QString::fromUtf8(want[i].id));
    EXPECT_EQ(m.Items(i)->Existance, want[i].e) << want[i].id;
    EXPECT_EQ(m.Items(i)->Group(), QString::fromUtf8(want[i].group)) << want[i].id;
  }
  EXPECT_EQ(m.FindById(QStringLiteral("7.9")), m.Items(2));
  EXPECT_EQ(m.FindById(QStringLiteral("7.8")), nullptr);
}

// Folder names are read as VELMBKP-ip-yyyymmdd-hhmmss. A date that is too short, has a month 13 or
// contains letters leaves the timestamp invalid but keeps the address. With the date and time
// parts missing, not even the address is taken.
TEST(RestoreLocations, FolderNames) {
  const struct {
    const char* name;
    const char* ip;
    QDateTime stamp;
  } cases[] = {
      {"VELMBKP-10.1.1.5-20121031-235959", "10.1.1.5", QDateTime(QDate(2012, 10, 31), QTime(23, 59, 59))},
      {"VELMBKP-10.1.1.5-20121031-235959/", "10.1.1.5", QDateTime(QDate(2012, 10, 31), QTime(23, 59, 59))},
      {"VELMBKP-10.1.1.5-2012103-235959", "10.1.1.5", QDateTime()},
      {"VELMBKP-10.1.1.5-20121331-235959", "10.1.1.5", QDateTime()},
      {"VELMBKP-10.1.1.5-2012AB31-235959", "10.1.1.5", QDateTime()},
      {"VELMBKP-10.1.1.5", "", QDateTime()},
      {"MyBackup", "", QDateTime()},
  };
  for (const auto& c : cases) {
    TBackupInfo b(QString::fromUtf8(c.name));
    EXPECT_EQ(b.VelmIP, QString::fromUtf8(c.ip)) << c.name;
    EXPECT_EQ(b.Timestamp, c.stamp) << c.name;
  }
  TRestoreDirInfo d;
  // Without a selected backup the account's folder itself is the answer. With one, its name is
  // joined on with exactly one slash, whether or not the folder already ends in one.
  d.FTPPath = QStringLiteral("/store");
  EXPECT_EQ(d.GetSelectedFtpPath(), QStringLiteral("/store"));
  d.AddLocalBackup(QStringLiteral("VELMBKP-a-b-c"), QStringLiteral("/tmp/VELMBKP-a-b-c"));
  d.SetSelected(d.Backups(0));
  EXPECT_EQ(d.GetSelectedFtpPath(), QStringLiteral("/store/VELMBKP-a-b-c"));
  d.FTPPath = QStringLiteral("/store/");
  EXPECT_EQ(d.GetSelectedFtpPath(), QStringLiteral("/store/VELMBKP-a-b-c"));
  // Adding a backup drops the selection, so a selection has to be made after the last backup was
  // added.
  d.AddLocalBackup(QStringLiteral("second"), QString());
  EXPECT_EQ(d.Selected(), nullptr);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
}

TEST(BackupManager, RecentDirectories) {
  {
    // The settings outlast a manager, so entries left by another test are deleted first. The block
    // ends this manager's life before the next one is made; what that one lists must then have
    // come out of the settings.
    TBackupManager m;
    while (m.LocalDirCount() > 0) m.DeleteLocalDir(m.GetLocalDir(0));
    for (const char* d : {"/a", "/b", "/c", "/d", "/e"}) m.AddLocalDir(QString::fromUtf8(d));
    EXPECT_EQ(m.GetLastLocalDir(), QStringLiteral("/e"));
    m.AddLocalDir(QStringLiteral("/f"));  // the oldest goes
    QStringList l;
    EXPECT_EQ(m.FillLocalDirs(l), (QStringList{"/f", "/e", "/d", "/c", "/b"}));
    // Directories are compared without regard to case. "/C" therefore replaces "/c" instead of
    // becoming a further entry, and nothing drops off the end of the five.
    m.AddLocalDir(QStringLiteral("/C"));  // moves to the front with the new spelling
    EXPECT_EQ(m.FillLocalDirs(l), (QStringList{"/C", "/f", "/e", "/d", "/b"}));
    EXPECT_EQ(m.IndexOfLocalDir(QStringLiteral("/D")), 3);
    m.DeleteLocalDir(QStringLiteral("/E"));
    // Quotes and a comma would break a list that is simply joined with separators, and the last
    // character lies outside the 8-bit code page. The entry still has to come back in one piece
    // from the local settings.
    m.AddLocalDir(QStringLiteral("/Sicherung \u00fcber \"Nacht\", \u4e2d"));
  }
  TBackupManager again;  // what the first one saved
  QStringList l;
  EXPECT_EQ(again.FillLocalDirs(l),
            (QStringList{QStringLiteral("/Sicherung \u00fcber \"Nacht\", \u4e2d"), "/C", "/f", "/d", "/b"}));
}

TEST_F(BackupDaemonLists, ClientBackupSessionAndMergeOfItsVersionFile) {
  TBackupManager m;
  TBackupItemList* items = m.VelmBackupItems();
  // Each call returns the same list object, so `items` stays valid for the whole test.
  EXPECT_EQ(items, m.VelmBackupItems());
  items->LoadFromVelm();
  // The configuration, then the file areas under their group: 4 daemon items, 2 choices, 1 container.
  ASSERT_EQ(items->Count(), 7);
  EXPECT_EQ(Tree(items->Root()), QStringLiteral("1|Configuration database|0|\n"
                                                "Files|Files|1|\n"
                                                "  2.none|None|2|\n"
                                                "  2.#|All files|3|Files\n"
                                                "  2.specified|Specified files|4|\n"
                                                "    2.1|File manager areas|0|Files\n"
                                                "    2.2|Streamer areas|0|Files\n"));

  QStringList files;
  // The start value -1 shows that a refused start writes the session handle: it must be 0
  // afterwards and not keep what the caller had in it.
  int session = -1;
  EXPECT_EQ(m.StartBackupToClient(QStringLiteral("nosuch"), files, session), -9);
  EXPECT_EQ(session, 0);
  EXPECT_TRUE(files.isEmpty());

  ASSERT_EQ(m.StartBackupToClient(QStringLiteral("1;2.#"), files, session), 0);
  EXPECT_GT(session, 0);
  QStringList again;
  int second = -1;
  // The daemon keeps one client session at a time, and -2 is its answer to a second start. The
  // first session goes on undisturbed, as the transfer below shows.
  EXPECT_EQ(m.StartBackupToClient(QStringLiteral("1"), again, second), -2);
  // The daemon prepares the files after the start call has returned. Waiting until it is idle
  // makes the following BD_ReadyToTransfer a single question with a definite answer.
  system->sim->backup().wait_idle();
  ASSERT_EQ(BD_ReadyToTransfer(session), 0);
  EXPECT_TRUE(files.contains(QStringLiteral("ver")));

  // Fetch the version file and let the daemon name the items of that backup.
  QTemporaryDir dir;
  const QString ver = dir.filePath(QStringLiteral("ver"));
  {
    // The surrounding block closes the file, and so writes out its buffer, before ReadTextFromFile
    // opens it under the same name.
    QFile out(ver);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    qint64 left = 0;
    // The request names just the session and the file, without an offset: the daemon keeps the
    // position itself and each call yields the next portion. How much remains is known only from
    // an answer, so the loop has to ask at least once.
    do {
      // The request takes a writable char pointer, hence a named QByteArray that lives until the
      // call is over and not a temporary.
      QByteArray name("ver");
      IPC_BackupDaemon::XFileName in{session, name.data()};
      IPC_BackupDaemon::XBackupPortion p{};
      BD_GetFilePortionFromVelm(&p, &in);
      ASSERT_EQ(p.result_, 0);
      out.write(reinterpret_cast<const char*>(p.portion.val), qint64(p.portion.len));
      left = p.bytesLeft_;
      // Every portion brings its own buffer, which has to be released in the same round, after its
      // bytes were written to the file.
      IPC_BackupDaemon::XBackupPortion_Free(&p);
    } while (left != 0);
  }
  EXPECT_EQ(m.EndBackupToClient(session), 0);
  EXPECT_TRUE(ReadTextFromFile(ver).endsWith(QLatin1String("\r\n")));
  EXPECT_EQ(ReadTextFromFile(dir.filePath(QStringLiteral("missing"))), QString());
  // The file is 8-bit text in the workstation's code page: every byte comes back as it was.
  {
    QFile eight(dir.filePath(QStringLiteral("eight")));
    ASSERT_TRUE(eight.open(QIODevice::WriteOnly));
    eight.write("Gr\xfc\xdf \x80\nzwei\r\n");
  }
  // The lone line feed becomes a CR LF pair, while the pair that is already there is not doubled.
  // The byte 0x80 reads as the euro sign, so the code page is not plain Latin-1.
  EXPECT_EQ(ReadTextFromFile(dir.filePath(QStringLiteral("eight"))), QStringLiteral("Gr\u00fc\u00df \u20ac\r\nzwei\r\n"));

  TMergedBackupItemList merged;
  merged.MergeItems(*items, -1, ver);
  // The rows are the configuration and the two file areas; containers and choices do not count.
  // The backup was ordered with "2.#", and the daemon resolves that to the single areas, so 2.1
  // and 2.2 are both found in the backup.
  ASSERT_EQ(merged.Count(), 3);
  for (int i = 0; i < merged.Count(); ++i) EXPECT_EQ(merged.Items(i)->Existance, TBackupItemExistance::bieBoth) << i;
  EXPECT_EQ(merged.Items(1)->Group(), QStringLiteral("Files"));
  // A file that is no backup's version file: the daemon refuses it.
  EXPECT_THROW(merged.MergeItems(*items, -1, dir.filePath(QStringLiteral("missing"))), std::runtime_error);
  EXPECT_EQ(merged.Count(), 3);  // the system's own items stay
  // An account the daemon does not know.
  QStringList dirs{QStringLiteral("stale")};
  // The list must not keep "stale" after a failed call, or a caller would take old folders for
  // those of account 9.
  EXPECT_EQ(m.GetFTPDirectories(dirs, 9), -12);
  EXPECT_TRUE(dirs.isEmpty());
  EXPECT_EQ(m.StartBackupToFTP(9, QStringLiteral("1"), QStringLiteral("x")), -12);
}

// ---- transfer threads ----

using BackupThread::TBackupThread;
using BackupThread::TProgressStatus;
using BackupThread::TRestoreThread;

// The names come from the daemon and become files in the backup folder. Whatever could lead
// elsewhere is refused: both kinds of slash, a colon, the two dot names, the empty name and
// control characters. "..x" is fine, as it merely starts with dots.
TEST(BackupTransfer, PlainFileNames) {
  for (const char* ok : {"ver", "backup.vbk", "a b", "\u00fcber.bin", "..x"})
    EXPECT_TRUE(BackupThread::IsPlainBackupFileName(QString::fromUtf8(ok))) << ok;
  for (const char* bad : {"", ".", "..", "../ver", "sub/ver", "/etc/passwd", "a\\b", "c:x", "a\nb"})
    EXPECT_FALSE(BackupThread::IsPlainBackupFileName(QString::fromUtf8(bad))) << bad;
}

// Records the progress the thread reports, read inside each report as the window does.
struct ProgressLog {
  std::vector<TProgressStatus> seen;
  void Attach(BackupThread::TClientBackupRestoreThread* t) {
    // The direct connection runs the lambda in the transfer thread at the moment of the report, so
    // Progress() is read before it moves on. `seen` has no lock: attach before start() and read it
    // only after wait() has returned.
    QObject::connect(t, &BackupThread::TClientBackupRestoreThread::ReportProgress, t,
                     [this, t] { seen.push_back(t->Progress()); }, Qt::DirectConnection);
  }
};

TEST_F(BackupDaemonLists, BackupToThePcAndRestoreBringBackChangedSettings) {
  // A single setting serves as a marker: it is "before" when the backup is made, "after" when the
  // restore starts, and has to be "before" again at the end.
  system->sim->state().set("probe", "before");
  TBackupManager m;
  QStringList files;
  int session = 0;
  ASSERT_EQ(m.StartBackupToClient(QStringLiteral("1;2.#"), files, session), 0);
  QTemporaryDir dest;
  TBackupThread backup(session, files, dest.path(), QStringLiteral("127.0.0.246"));
  ProgressLog log;
  log.Attach(&backup);
  // The folder's name is fixed when the thread object is made, so it can be read before the
  // transfer begins. The lines below check that TBackupInfo can take it apart again, which the
  // restore wizard needs to show address and date.
  const QString folder = backup.BackupDir();
  EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QLatin1String("VELMBKP-127.0.0.246-")));
  EXPECT_EQ(TBackupInfo(QFileInfo(folder).fileName()).VelmIP, QStringLiteral("127.0.0.246"));
  EXPECT_TRUE(TBackupInfo(QFileInfo(folder).fileName()).Timestamp.isValid());
  backup.start();
  backup.FilesReady();  // what the daemon's event does
  ASSERT_TRUE(backup.wait(60000));
  EXPECT_EQ(backup.ReturnValue(), 0) << backup.ErrorText().toStdString();
  EXPECT_EQ(m.EndBackupToClient(session), 0);
  // The signal was given by hand right after the start, perhaps before the daemon had its files.
  // The thread may then have to ask more than once, so only a lower limit is checked.
  EXPECT_GE(backup.ReadyCalls(), 1);
  ASSERT_FALSE(log.seen.empty());
  EXPECT_EQ(log.seen.back().FileCount, files.size());
  // CurrentFile counts from 0, so the last report names the file count minus one and has no bytes
  // left.
  EXPECT_EQ(log.seen.back().CurrentFile, files.size() - 1);
  EXPECT_EQ(log.seen.back().BytesLeft, 0);
  for (const QString& f : files) EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + f)) << f.toStdString();

  system->sim->state().set("probe", "after");
  QStringList wanted;
  ASSERT_EQ(m.StartRestoreFromClient(QStringLiteral("1;2.#"), wanted, session), 0);
  // A restore sends files the workstation already has, so unlike the backup thread it needs no
  // FilesReady() call.
  TRestoreThread restore(session, wanted, folder);
  restore.start();
  ASSERT_TRUE(restore.wait(60000));
  EXPECT_EQ(restore.ReturnValue(), 0) << restore.ErrorText().toStdString();
  EXPECT_EQ(m.EndRestoreFromClient(session), 0);
  EXPECT_EQ(system->sim->state().get("probe").value_or(""), "before");
}

// File names go to the daemon in the workstation's code page: an archive the daemon names outside
// ASCII reaches the workstation under that name and goes back to the system in a restore.
TEST_F(BackupDaemonLists, FileNamesOutsideAsciiTravelBothWays) {
  // The umlaut and the euro sign have one byte each in the code page (0xFC and 0x80) but several
  // in UTF-8. A conversion missing on one side would change the file's name.
  const QString archive = QStringLiteral("Sicherung-\u00fcber-\u20ac.vbk");
  system->sim->backup().set_archive_name(archive.toStdString());
  system->sim->state().set("probe", "before");
  TBackupManager m;
  QTemporaryDir dest;
  const QString folder = BackUpToPc(m, QStringLiteral("1"), dest.path());
  ASSERT_FALSE(folder.isEmpty());
  // QFileInfo gives the size 0 for a missing file, so this one check covers both that the archive
  // has the right name and that it has content.
  EXPECT_GT(QFileInfo(folder + QLatin1Char('/') + archive).size(), 0);

  system->sim->state().set("probe", "after");
  QStringList wanted;
  int session = 0;
  ASSERT_EQ(m.StartRestoreFromClient(QStringLiteral("1"), wanted, session), 0);
  EXPECT_TRUE(wanted.contains(archive)) << wanted.join(QLatin1Char('|')).toStdString();
  TRestoreThread restore(session, wanted, folder);
  restore.start();
  ASSERT_TRUE(restore.wait(60000));
  EXPECT_EQ(restore.ReturnValue(), 0) << restore.ErrorText().toStdString();
  EXPECT_EQ(m.EndRestoreFromClient(session), 0);
  EXPECT_EQ(system->sim->state().get("probe").value_or(""), "before");
}

TEST_F(BackupDaemonLists, RestoreSendsPortionsAndRefusesNamesOutsideTheFolder) {
  TBackupManager m;
  QStringList wanted;
  int session = 0;
  ASSERT_EQ(m.StartRestoreFromClient(QStringLiteral("1"), wanted, session), 0);
  QTemporaryDir dir;
  {
    QFile f(dir.filePath(QStringLiteral("backup.vbk")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is a little more than two full portions of 131072 bytes: after the first two,
    // 262144 bytes are sent and the third carries the remaining 37856.
    f.write(QByteArray(300000, 'x'));
    QFile e(dir.filePath(QStringLiteral("ver")));
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));  // empty: nothing is sent
  }
  {
    TRestoreThread t(session, {QStringLiteral("ver"), QStringLiteral("backup.vbk")}, dir.path());
    ProgressLog log;
    log.Attach(&t);
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), 0) << t.ErrorText().toStdString();
    std::vector<std::pair<qint64, qint64>> bytes;
    // File 1 is the archive, and the test for BytesRead leaves out reports made before anything of
    // it was sent. The second number of each pair is sent plus remaining, which has to stay 300000
    // throughout.
    for (const auto& p : log.seen)
      if (p.CurrentFile == 1 && p.BytesRead > 0) bytes.emplace_back(p.BytesRead, p.BytesRead + p.BytesLeft);
    EXPECT_EQ(bytes, (std::vector<std::pair<qint64, qint64>>{{131072, 300000}, {262144, 300000}, {300000, 300000}}));
  }
  {
    // The name points to the archive one level above the given folder. The result is the -9 of a
    // refused name and not kResultFailed, which the next block gets for a plain name whose file
    // does not exist.
    TRestoreThread t(session, {QStringLiteral("../backup.vbk")}, dir.filePath(QStringLiteral("sub")));
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), -9);
  }
  {
    TRestoreThread t(session, {QStringLiteral("missing")}, dir.path());
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), BackupThread::kResultFailed);
    EXPECT_TRUE(t.ErrorText().contains(QLatin1String("missing")));
  }
  m.EndRestoreFromClient(session);
}

TEST_F(BackupDaemonLists, FailedOrStoppedBackupsLeaveNoFolder) {
  QTemporaryDir dest;
  // The daemon refuses the session: its code is the result.
  {
    // No session was opened yet, so the daemon does not know this handle and answers -4, which the
    // thread passes on as its own result.
    TBackupThread t(4711, {QStringLiteral("ver")}, dest.path(), QStringLiteral("127.0.0.246"));
    // The signal comes before the thread is started. It has to be remembered, or the thread would
    // wait for an event that has already passed.
    t.FilesReady();
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), -4);
    EXPECT_FALSE(QDir(t.BackupDir()).exists());
  }
  // Stopped while waiting for the files.
  {
    TBackupThread t(4711, {QStringLiteral("ver")}, dest.path(), QStringLiteral("127.0.0.246"));
    t.start();
    // This is the thread's own request to stop, not QThread::terminate(): the thread leaves its
    // wait, cleans up and reports kResultTerminated. ReadyCalls() is 0 because the daemon was not
    // asked at all.
    t.Terminate();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), BackupThread::kResultTerminated);
    EXPECT_EQ(t.ReadyCalls(), 0);
    EXPECT_FALSE(QDir(t.BackupDir()).exists());
  }
  // A name outside the folder.
  TBackupManager m;
  QStringList files;
  int session = 0;
  ASSERT_EQ(m.StartBackupToClient(QStringLiteral("1"), files, session), 0);
  {
    // Here the session is a real one, so the -9 comes from the file name alone. Both places are
    // checked: the backup folder and the spot beside it where "../escape" would have landed.
    TBackupThread t(session, {QStringLiteral("../escape")}, dest.path(), QStringLiteral("127.0.0.246"));
    t.FilesReady();
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), -9);
    EXPECT_FALSE(QDir(t.BackupDir()).exists());
    EXPECT_FALSE(QFile::exists(dest.filePath(QStringLiteral("escape"))));
  }
  // The connection is gone in the middle: a failure, not a success.
  {
    TBackupThread t(session, files, dest.path(), QStringLiteral("127.0.0.246"));
    // The thread was made with an open session and loses its connection before the first request,
    // so the call itself fails and there is no code from the daemon to report.
    disconnect_from_velm();
    t.FilesReady();
    t.start();
    ASSERT_TRUE(t.wait(60000));
    EXPECT_EQ(t.ReturnValue(), BackupThread::kResultFailed);
    EXPECT_FALSE(t.ErrorText().isEmpty());
    EXPECT_FALSE(QDir(t.BackupDir()).exists());
  }
  // Covers all four cases at once: whatever way a backup failed, the destination has neither a
  // folder nor a file left in it.
  EXPECT_TRUE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// ---- item tree for selection ----

class BackupTreeFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two groups with their choices and two single items, deliberately not in sorted order. The
    // tests below expect captions to decide the order in the tree: Configuration, Loose, Users.
    items.LoadItems({Wire("7.#", "All voice mail", {{"GroupPrefix", "Users-Voice mail"}}), Wire("7.4", "Box four"),
                     Wire("7.5", "Box five"), Wire("8.#", "All greetings", {{"GroupPrefix", "Users-Greetings"}}),
                     Wire("9.2", "Loose"), Wire("1", "Configuration")},
                    1);
    frame.resize(320, 360);
    QObject::connect(&frame, &TBackupTreeViewFrame::OnChange, [this] { ++changes; });
  }
  QTreeWidgetItem* Node(const char* id) { return frame.FindNode(QString::fromUtf8(id)); }
  TBackupItemList items;
  // Filled from the nodes of `items` and declared after it, so the frame is destroyed first and
  // does not outlive the nodes it shows.
  TBackupTreeViewFrame frame;
  int changes = 0;
};

TEST_F(BackupTreeFrame, SavedSelectionsComeBackAsTheGroupsAllow) {
  // `saved` is the stored selection. `withVirtual` is what would be stored again, including
  // choices that exist only in the tree; `sent` holds only ids the daemon knows. Ids come out in
  // the order of the tree, where Greetings (8) stands before Voice mail (7).
  const struct {
    const char* saved;
    const char* withVirtual;
    const char* sent;
  } cases[] = {
      {"", "8.#;7.#", "8.#;7.#"},                                         // each group's first choice by caption
      {"7.specified;7.#", "8.#;7.#", "8.#;7.#"},                          // "All" sorts before "Specified"
      {"7.specified;7.4;8.none", "8.none;7.specified;7.4", "7.4"},       // checked items under "Specified"
      {"7.#;7.4", "8.#;7.#", "8.#;7.#"},                                  // 7.4 checked but its choice not taken
      {"7.4", "8.#;7.specified;7.4", "8.#;7.4"},                          // a checked item selects "Specified"
      {"1;9.2;nosuch", "1;9.2;8.#;7.#", "1;9.2;8.#;7.#"},                 // top-level items; unknown ids skipped
  };
  for (const auto& c : cases) {
    frame.Fill(items.Root(), QString::fromUtf8(c.saved));
    EXPECT_EQ(frame.GetSelectedItems(true), QString::fromUtf8(c.withVirtual)) << c.saved;
    EXPECT_EQ(frame.GetSelectedItems(false), QString::fromUtf8(c.sent)) << c.saved;
  }
  EXPECT_EQ(changes, 0);  // filling is no user change
  frame.Fill(items.Root(), QStringLiteral("7.specified;7.4"));
  EXPECT_TRUE(Node("7.specified")->isExpanded());
  EXPECT_TRUE(Node("Users")->isExpanded());
  // A plain container has neither a check box nor a choice, so it has no state that a click could
  // change.
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(Node("Users")), btsNone);
  EXPECT_EQ(Node("Users")->child(0)->text(0), QStringLiteral("Greetings"));  // captions sorted
  EXPECT_EQ(Node("7.#")->parent()->child(0), Node("7.#"));
}

TEST_F(BackupTreeFrame, CheckAllUncheckAllAndToggles) {
  frame.Fill(items.Root(), QStringLiteral("7.specified;7.4"));
  // "Check all" takes the all-items choice in each group. The box of 7.4 is cleared by it, since
  // the choice already covers the single items.
  frame.CheckAllClick();
  EXPECT_EQ(frame.GetSelectedItems(false), QStringLiteral("1;9.2;8.#;7.#"));
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(Node("7.4")), btsUnchecked);
  frame.UncheckAllClick();
  // Unchecking clears the single items, but each group must keep one choice and falls back to
  // "All". Something is therefore still selected as long as there are groups.
  EXPECT_EQ(frame.GetSelectedItems(true), QStringLiteral("8.#;7.#"));
  EXPECT_TRUE(frame.HasAnyCheckedItem());  // the all-items choices
  // Each of the two clicks reports one change, however many nodes it altered.
  EXPECT_EQ(changes, 2);

  // Checking an item under the unselected "Specified" takes that choice.
  frame.Tree()->setCurrentItem(Node("7.5"));
  frame.ToggleSelectedItem();
  EXPECT_EQ(frame.GetSelectedItems(true), QStringLiteral("8.#;7.specified;7.5"));
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(Node("7.#")), btsChoice);
  // Choosing "None" again drops the items from what is sent, keeps their boxes, collapses the group.
  frame.Tree()->setCurrentItem(Node("7.none"));
  frame.ToggleSelectedItem();
  EXPECT_EQ(frame.GetSelectedItems(true), QStringLiteral("8.#;7.none"));
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(Node("7.5")), btsChecked);
  EXPECT_FALSE(Node("7.specified")->isExpanded());
  // A selected choice toggled again stays selected.
  frame.ToggleSelectedItem();
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(Node("7.none")), btsChoiceSelected);
  // Three toggles since the count of 2. The last one, on a choice that was already selected,
  // altered nothing but is reported as well.
  EXPECT_EQ(changes, 5);

  // Without any choice of a kind taken and nothing checked, nothing at all is chosen.
  TBackupItemList flat;
  flat.LoadItems({Wire("2", "Two")}, 0);
  frame.Fill(flat.Root(), QString());
  EXPECT_FALSE(frame.HasAnyCheckedItem());
  EXPECT_EQ(frame.GetSelectedItems(true), QString());
}

TEST_F(BackupTreeFrame, OnlyTheStateImageAndTheSpaceKeyToggle) {
  frame.Fill(items.Root(), QString());
  frame.show();
  QTreeWidgetItem* loose = Node("9.2");
  const QRect r = frame.Tree()->visualItemRect(loose);
  // Sends a bare press straight to the viewport, where item views receive their mouse events. The
  // state is checked after the press alone, so the toggle does not wait for the button's release.
  auto press = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), frame.Tree()->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame.Tree()->viewport(), &e);
  };
  press(QPoint(r.left() + r.width() - 4, r.center().y()));
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(loose), btsUnchecked);  // the caption
  // Six pixels from the left edge of the row lie on the box; the press before it, near the right
  // edge, lay on the caption and changed nothing.
  press(QPoint(r.left() + 6, r.center().y()));
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(loose), btsChecked);    // the box
  frame.Tree()->setCurrentItem(loose);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // Keys go to the tree itself, unlike mouse events, which go to its viewport.
  QApplication::sendEvent(frame.Tree(), &space);
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(loose), btsUnchecked);
  EXPECT_EQ(changes, 2);
}

// A right click on a node makes it the current node and opens the tree's pop-up once; its
// "Check all" entry checks every item that may be checked.
TEST_F(BackupTreeFrame, ARightClickSelectsTheNodeAndOpensThePopUp) {
  frame.Fill(items.Root(), QStringLiteral("7.specified;7.4"));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QTreeWidget* tree = frame.Tree();
  tree->setCurrentItem(Node("1"));
  QTreeWidgetItem* loose = Node("9.2");
  QStringList offered;
  int opened = 0;
  // Runs the menu from a timer, so it also works if the click does not return until the menu is
  // closed. A timer event is still delivered then, while code after the click would be too late.
  QTimer pop;
  QObject::connect(&pop, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    // Stopped before the menu is operated, so one menu is handled once and `opened` counts menus
    // and not timer ticks.
    pop.stop();
    ++opened;
    for (QAction* a : menu->actions()) {
      offered << a->text();
      if (a->text() == QLatin1String("Check all")) menu->setActiveAction(a);
    }
    QTest::keyClick(menu, Qt::Key_Return);
  });
  pop.start(0);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(loose).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1 && !QApplication::activePopupWidget(); }));
  EXPECT_EQ(tree->currentItem(), loose);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Check all"), QStringLiteral("Uncheck all")}));
  EXPECT_EQ(frame.GetSelectedItems(false), QStringLiteral("1;9.2;8.#;7.#"));
  // Delivers anything still queued from the click. A second menu, if one had been asked for, would
  // be open when the next line looks.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no second menu for the same click
}

// ---- FTP account dialog ----

TEST(FTPAccountDialog, HostAndPortRoundTrip) {
  TFTPAccount a;
  a.AccountName = QStringLiteral("Store");
  a.Host = QStringLiteral("192.0.2.7:2121");
  a.SetPath(QStringLiteral("nightly"));
  a.UserName = QStringLiteral("op");
  a.Proto = Protocol::Sftp;
  a.PassiveMode = false;
  a.Password = QStringLiteral("Old-Pw");
  TfrmFTPAccounts d;
  // The second argument lists the names already used by other accounts; here there are none.
  d.ToUI(a, {});
  EXPECT_EQ(d.edHost->text(), QStringLiteral("192.0.2.7"));
  EXPECT_EQ(d.sePort->value(), 2121);
  EXPECT_EQ(d.edPath->text(), QStringLiteral("/nightly"));
  EXPECT_EQ(d.cbProtocol->currentText(), QStringLiteral("SFTP"));
  EXPECT_EQ(d.edPassword->text(), QStringLiteral("Old-Pw"));
  EXPECT_EQ(d.edPassword->echoMode(), QLineEdit::Password);  // shown masked
  // The name is trimmed on its way out of the dialog: "  Store two  " is stored as "Store two".
  d.edName->setText(QStringLiteral("  Store two  "));
  d.edPassword->setText(QStringLiteral("New-Pw"));
  EXPECT_EQ(d.Verify(), QString());
  TFTPAccount out;
  d.FromUI(out);
  EXPECT_EQ(out.AccountName, QStringLiteral("Store two"));
  EXPECT_EQ(out.Host, QStringLiteral("192.0.2.7:2121"));
  EXPECT_EQ(out.Path(), QStringLiteral("/nightly"));
  EXPECT_EQ(out.Password, QStringLiteral("New-Pw"));
  EXPECT_EQ(out.Proto, Protocol::Sftp);
  EXPECT_FALSE(out.PassiveMode);
  // 21 is what the port field shows for a host without a port, so FromUI leaves it out again. This
  // holds here although the chosen protocol is SFTP.
  d.sePort->setValue(21);
  d.FromUI(out);
  EXPECT_EQ(out.Host, QStringLiteral("192.0.2.7"));

  // Host and path take plain characters only: a port comes from the port field alone.
  int pos = 0;
  for (const char* bad : {"host:21", "a b", "h\u00f6st", "x@y"}) {
    // validate() may change its text and takes it by reference, so each sample needs a variable of
    // its own. "Invalid" means that the character cannot even be typed, whereas "Intermediate"
    // would let it in.
    QString t = QString::fromUtf8(bad);
    EXPECT_EQ(d.edHost->validator()->validate(t, pos), QValidator::Invalid) << bad;
  }
  QString ok = QStringLiteral("ftp-1.example_net/dir");
  EXPECT_EQ(d.edPath->validator()->validate(ok, pos), QValidator::Acceptable);

  TFTPAccount bare;
  TfrmFTPAccounts fresh;
  fresh.ToUI(bare, {});
  EXPECT_EQ(fresh.edHost->text(), QString());
  EXPECT_EQ(fresh.sePort->value(), 21);
  EXPECT_EQ(fresh.cbProtocol->currentText(), QStringLiteral("FTP"));
}

// Types `text` into `w` as key presses that carry it (characters beyond Latin-1 included).
void TypeText(QWidget* w, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A character outside the basic plane consists of two UTF-16 units and must arrive as one key
    // press. For such a pair n is 2 and the index moves on by one extra step, so its second half
    // is not sent again.
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
    QApplication::sendEvent(w, &release);
    i += n - 1;
  }
}

TEST(FTPAccountDialog, Verification) {
  const struct {
    const char* name;
    const char* host;
    bool noProtocol;
    const char* message;
  } cases[] = {
      {"Store", "192.0.2.7", false, ""},
      {"   ", "192.0.2.7", false, "Account Name could not be empty"},
      {"Store", "", false, "Host could not be empty"},
      {" other ", "192.0.2.7", false, "Account with name \"other\" already exists. Please try another one."},
      {"OTHER", "192.0.2.7", false, "Account with name \"OTHER\" already exists. Please try another one."},
      {"OTHER", "192.0.2.7", true, "Please specify FTP protocol"},
      {"Store", "192.0.2.7", true, "Please specify FTP protocol"},
  };
  for (const auto& c : cases) {
    TfrmFTPAccounts d;
    TFTPAccount a;
    // One other account, "Other", exists already. Names are compared trimmed and without regard to
    // case, and the message repeats the name as typed, without its blanks: " other " is reported
    // as "other".
    d.ToUI(a, {QStringLiteral("Other")});
    d.edName->setText(QString::fromUtf8(c.name));
    d.edHost->setText(QString::fromUtf8(c.host));
    // Index -1 leaves the protocol unselected. The row with "OTHER" and no protocol shows the
    // order of the checks: the missing protocol is reported before the duplicate name.
    if (c.noProtocol) d.cbProtocol->setCurrentIndex(-1);
    EXPECT_EQ(d.Verify(), QString::fromUtf8(c.message)) << c.name << "/" << c.host;
    EXPECT_EQ(d.edPath->text(), QStringLiteral("/"));  // an empty path becomes "/"
  }
  TfrmFTPAccounts d;
  TFTPAccount a;
  d.ToUI(a, {});
  d.edName->setText(QStringLiteral("x"));
  // setText is not held back by the field's validator, so Verify has to notice a malformed host by
  // itself.
  d.edHost->setText(QStringLiteral("bad..host"));
  EXPECT_FALSE(d.Verify().isEmpty());

  // OK with a failing check: a warning titled with the dialog's caption, and the dialog stays open.
  TfrmFTPAccounts shown;
  shown.ToUI(a, {QStringLiteral("Other")});
  shown.show();
  QTest::keyClicks(shown.edName, QStringLiteral("other"));
  QTest::keyClicks(shown.edHost, QStringLiteral("192.0.2.7"));
  QTest::mouseClick(shown.btnOK, Qt::LeftButton);
  // Message boxes are recorded in these lists and do not appear on the screen, so the test reads
  // the last text and the last caption instead of closing a window.
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Account with name \"other\" already exists. Please try another one."));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("FTP Account"));
  EXPECT_TRUE(shown.isVisible());
  // Result 0 alone would prove little, since it is also the value of a rejected dialog. Together
  // with the check that the dialog is still visible it means that the dialog has not ended.
  EXPECT_EQ(shown.result(), 0);

  // A field the system cannot store as typed is refused by name, never sent changed.
  TfrmFTPAccounts typed;
  typed.ToUI(a, {});
  typed.show();
  TypeText(typed.edName, QStringLiteral("Z\u00fcrich"));
  QTest::keyClicks(typed.edHost, QStringLiteral("192.0.2.7"));
  // The two Cyrillic letters have no byte in the code page, while the dash and the euro sign do.
  // The message therefore lists only the letters.
  TypeText(typed.edPassword, QStringLiteral("\u0416\u0436-\u20ac"));
  QTest::mouseClick(typed.btnOK, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Password holds characters that cannot be sent to the system: \u0416\u0436"));
  EXPECT_TRUE(typed.isVisible());
  typed.edPassword->clear();
  TypeText(typed.edPassword, QStringLiteral("Schl\u00fcssel\u20ac"));
  QTest::mouseClick(typed.btnOK, Qt::LeftButton);
  EXPECT_EQ(typed.result(), int(QDialog::Accepted));
}

TEST(FTPAccountDialog, Picture) {
  TFTPAccount a;
  a.AccountName = QStringLiteral("Nightly store");
  a.Host = QStringLiteral("192.0.2.7:2121");
  a.SetPath(QStringLiteral("backups"));
  a.UserName = QStringLiteral("operator");
  TfrmFTPAccounts d;
  d.setWindowTitle(QStringLiteral("FTP Account - Edit"));
  d.ToUI(a, {});
  // The size is fixed because the grab is compared with a stored picture; a size chosen by the
  // layout could differ between machines.
  d.setFixedSize(360, 300);
  d.show();
  screenpicture::Settle(200);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ftp-account"));
}

// ---- scheduled backup dialog ----

class ScheduleDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Items and account are put into the manager by hand, so these tests need no system. The
    // account gets the id 1, which the tests pass to Choose().
    mgr.VelmBackupItems()->LoadItems({Wire("1", "Configuration"), Wire("9.2", "Loose")}, 0);
    auto a = std::make_unique<TFTPAccount>();
    a->AccountName = QStringLiteral("Store");
    a->Host = QStringLiteral("192.0.2.7");
    a->SetPath(QStringLiteral("backups"));
    mgr.FTPAccounts()->Add(std::move(a));
    d.VelmAddress = QStringLiteral("10.0.0.5");
    // The dialog asks for the system's time through this function. It reads `now` at each call, so
    // a test moves the clock by assigning to the member.
    d.SystemNow = [this] { return now; };
  }
  // Selects an entry by its stored value and not by its position. For a value that is not there
  // findData returns -1, which clears the selection.
  void Choose(QComboBox* cb, int value) { cb->setCurrentIndex(cb->findData(value)); }
  // This toggles the item, so it checks it only if it was unchecked before.
  void Check(const char* id) {
    d.BackupTree->Tree()->setCurrentItem(d.BackupTree->FindNode(QString::fromUtf8(id)));
    d.BackupTree->ToggleSelectedItem();
  }
  QDateTime now{QDate::currentDate(), QTime(10, 0)};
  TBackupManager mgr;
  TdlgBackupScheduledTask d;
};

TEST_F(ScheduleDialog, ANewTaskNeedsAnAccountAndAnItem) {
  TBackupScheduledTask t;
  d.ToUI(t, mgr);
  EXPECT_EQ(d.cbFreq->currentText(), QStringLiteral("Once"));
  EXPECT_EQ(d.dtpDate->date(), QDate::currentDate());
  // The default time of 20:00 lies after the fixture's 10:00, so a new task dated today is not
  // counted as past.
  EXPECT_EQ(d.dtpTime->time(), QTime(20, 0, 0));
  EXPECT_EQ(d.cbFTPAccounts->currentIndex(), -1);
  EXPECT_EQ(d.cbFilePolicy->currentData().toInt(), int(NamePolicy::AutoTimestamp));
  EXPECT_FALSE(d.cbFilePolicy->isEnabled());
  EXPECT_EQ(d.edFtpAbsPath->text(), QStringLiteral("<please select FTP account>"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  Choose(d.cbFTPAccounts, 1);
  EXPECT_EQ(d.edFtpAbsPath->text(), QStringLiteral("ftp://192.0.2.7/backups/[%Time Stamp%]"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_FALSE(d.edFtpPath->isEnabled());
  Check("9.2");
  // OK needs both an account and at least one item; after the account alone it was still disabled.
  EXPECT_TRUE(d.btnOK->isEnabled());
  EXPECT_TRUE(d.pnlError->isHidden());

  // Only the workstation's code page travels to the system: other characters are refused by name.
  d.edDescription->setFocus();
  TypeText(d.edDescription, QStringLiteral(" N\u00e4chtlich \u4e2d "));
  EXPECT_EQ(d.stErrorMessage->text(), QStringLiteral("Description holds characters that cannot be sent to the system: \u4e2d"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  QTest::keyClick(d.edDescription, Qt::Key_Backspace);
  QTest::keyClick(d.edDescription, Qt::Key_Backspace);
  TypeText(d.edDescription, QStringLiteral("\u20ac "));
  EXPECT_TRUE(d.btnOK->isEnabled());
  EXPECT_TRUE(d.pnlError->isHidden());
  TBackupScheduledTask out;
  d.FromUI(out);
  EXPECT_EQ(out.Freq, Frequency::Once);
  EXPECT_EQ(out.Day, TBackupScheduledTask::LocalToDay(QDateTime(QDate::currentDate(), QTime(0, 0))));
  EXPECT_EQ(out.Hour, 20);
  EXPECT_EQ(out.FtpAccountId, 1);
  EXPECT_EQ(out.BackupItems, QStringList{QStringLiteral("9.2")});
  EXPECT_EQ(out.Description, QStringLiteral(" N\u00e4chtlich \u20ac "));
  // With the automatic policy the folder is named when the backup runs, so no directory is stored.
  EXPECT_EQ(out.FtpDir, QString());

  // A time that has passed on the system today.
  now = QDateTime(QDate::currentDate(), QTime(21, 0));
  // Moving the clock does not by itself make the dialog look again; the new time does. 20:30 is
  // now half an hour before the system's 21:00.
  d.dtpTime->setTime(QTime(20, 30));
  EXPECT_EQ(d.stErrorMessage->text(), QStringLiteral("The date you selected is from the past"));
  EXPECT_FALSE(d.pnlError->isHidden());
  EXPECT_FALSE(d.btnOK->isEnabled());
  // An unknown system time lets it pass.
  now = QDateTime();
  // One minute later than before on purpose: setting the same time again would signal no change,
  // and the dialog would not repeat its check.
  d.dtpTime->setTime(QTime(20, 31));
  EXPECT_TRUE(d.pnlError->isHidden());
}

TEST_F(ScheduleDialog, DirectoryOfTheUserDefinedPolicy) {
  TBackupScheduledTask t;
  t.FtpAccountId = 1;
  t.BackupItems = QStringList{QStringLiteral("1")};
  d.ToUI(t, mgr);
  Choose(d.cbFilePolicy, int(NamePolicy::UserDefined));
  EXPECT_TRUE(d.edFtpPath->isEnabled());
  EXPECT_EQ(d.edFtpPath->text(), QStringLiteral("VELMBKP-10.0.0.5_Sched_001"));
  EXPECT_EQ(d.edFtpAbsPath->text(), QStringLiteral("ftp://192.0.2.7/backups/VELMBKP-10.0.0.5_Sched_001"));
  for (const char* bad : {"/", "  ", ""}) {
    d.edFtpPath->setText(QString::fromUtf8(bad));
    EXPECT_EQ(d.stErrorMessage->text(), QStringLiteral("Please specify backup directory")) << bad;
    EXPECT_FALSE(d.btnOK->isEnabled());
  }
  d.edFtpPath->setText(QStringLiteral("Sicherung \u00fcber Nacht"));
  Choose(d.cbFilePolicy, int(NamePolicy::AutoTimestamp));
  Choose(d.cbFilePolicy, int(NamePolicy::UserDefined));
  EXPECT_EQ(d.edFtpPath->text(), QStringLiteral("Sicherung \u00fcber Nacht"));  // the user's text stays
  EXPECT_TRUE(d.btnOK->isEnabled());
  int pos = 0;
  // These are characters that Windows does not allow in file names. The validator stops them while
  // they are typed, so they need no message.
  for (const char* bad : {"a:b", "a*b", "a?b", "a|b", "a<b", "\"x\""}) {
    QString text = QString::fromUtf8(bad);
    EXPECT_EQ(d.edFtpPath->validator()->validate(text, pos), QValidator::Invalid) << bad;
  }
  TBackupScheduledTask out;
  d.FromUI(out);
  EXPECT_EQ(out.FilePolicy, NamePolicy::UserDefined);
  EXPECT_EQ(out.FtpDir, QStringLiteral("Sicherung \u00fcber Nacht"));
}

// The pointer over the directory's information image opens the hint just below it, only while the
// image is enabled (a directory of the user's own), once, and leaving the image closes it.
TEST_F(ScheduleDialog, TheDirectoryHintFollowsThePointerOverTheImage) {
  TBackupScheduledTask t;
  t.FtpAccountId = 1;
  t.BackupItems = QStringList{QStringLiteral("1")};
  d.ToUI(t, mgr);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const QPoint onImage = d.imgFtpDirHint->rect().center();
  const QPoint away = d.edDescription->rect().center();
  Choose(d.cbFilePolicy, int(NamePolicy::AutoTimestamp));
  ASSERT_FALSE(d.imgFtpDirHint->isEnabled());
  QTest::mouseMove(d.imgFtpDirHint, onImage);
  EXPECT_EQ(d.HintWindow(), nullptr);
  // Moves the pointer off the image again. Otherwise the next move would start where the pointer
  // already is, and the image would see no entering.
  QTest::mouseMove(d.edDescription, away);

  Choose(d.cbFilePolicy, int(NamePolicy::UserDefined));
  ASSERT_TRUE(d.imgFtpDirHint->isEnabled());
  QTest::mouseMove(d.imgFtpDirHint, onImage);
  TFlexibleHintWindow* hint = d.HintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->size(), QSize(300, 80));
  // The hint's upper left corner sits at the image's lower left corner, converted to screen
  // coordinates because the hint is a window of its own.
  EXPECT_EQ(hint->pos(), d.imgFtpDirHint->mapToGlobal(QPoint(0, d.imgFtpDirHint->height())));
  EXPECT_EQ(hint->Hint,
            QStringLiteral("Ensure the backup directory is only used to store scheduled backups for this Velm. The items "
                           "saved by this schedule will be combined with existing items in the  backup directory. The "
                           "most recent backup of each item will be retained."));
  QTest::mouseMove(d.imgFtpDirHint, onImage + QPoint(1, 0));
  // A further move inside the image must keep the same window; a new one for every move would
  // flicker.
  EXPECT_EQ(d.HintWindow(), hint);
  QTest::mouseMove(d.edDescription, away);
  EXPECT_EQ(d.HintWindow(), nullptr);
  EXPECT_FALSE(hint->isVisible());
}

TEST_F(ScheduleDialog, FrequenciesShowTheirDayAndStoreIt) {
  TBackupScheduledTask t;
  t.Freq = Frequency::Monthly;
  t.Day = 15;
  t.FtpAccountId = 1;
  d.ToUI(t, mgr);
  EXPECT_EQ(d.seDayOfMonth->value(), 15);
  EXPECT_FALSE(d.pnlDayOfMonth->isHidden());
  EXPECT_TRUE(d.pnlSpecificDate->isHidden());
  EXPECT_TRUE(d.pnlDayOfWeek->isHidden());
  Choose(d.cbFreq, int(Frequency::Daily));
  EXPECT_TRUE(d.pnlDayOfMonth->isHidden());
  EXPECT_FALSE(d.pnlTime->isHidden());
  Choose(d.cbFreq, int(Frequency::Weekly));
  EXPECT_FALSE(d.pnlDayOfWeek->isHidden());
  // The entries start with Sunday, so index 6 is Saturday. For Qt's dayName that is also 6; only
  // Sunday differs, with 0 here and 7 there.
  d.cbDayOfWeek->setCurrentIndex(6);
  TBackupScheduledTask out;
  d.FromUI(out);
  EXPECT_EQ(out.Freq, Frequency::Weekly);
  EXPECT_EQ(out.Day, 6);
  EXPECT_TRUE(out.TriggerAsString().contains(QStringLiteral(" on ") + QLocale::system().dayName(6, QLocale::ShortFormat)));
  TBackupScheduledTask never;
  never.Freq = Frequency::Never;
  // The dialog has no way to show a task that never runs, and it refuses one with an exception
  // before anything could be edited.
  EXPECT_THROW(d.ToUI(never, mgr), std::logic_error);
}

TEST_F(ScheduleDialog, Picture) {
  TBackupScheduledTask t;
  t.Freq = Frequency::Weekly;
  t.Day = 3;
  t.FtpAccountId = 1;
  t.FilePolicy = NamePolicy::UserDefined;
  t.FtpDir = QStringLiteral("VELMBKP-10.0.0.5_Sched_001");
  t.Description = QStringLiteral("Nightly configuration");
  t.BackupItems = QStringList{QStringLiteral("1")};
  d.setWindowTitle(QStringLiteral("Schedule backup - Edit"));
  d.ToUI(t, mgr);
  d.setFixedSize(560, 520);
  d.show();
  screenpicture::Settle(200);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("backup-schedule"));
}

// ---- restore wizard ----

TEST(RestoreWizard, BackupFoldersOneLevelDeep) {
  QTemporaryDir dir;
  // ASSERT needs a function that returns nothing, which this lambda is. A failure leaves only the
  // lambda and the test goes on, so the checks further down would then report the missing folder.
  auto touch = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  touch(dir.filePath(QStringLiteral("ver")));
  touch(dir.filePath(QStringLiteral("VELMBKP-10.0.0.5-20130102-030405/ver")));
  touch(dir.filePath(QStringLiteral("mine/ver")));
  touch(dir.filePath(QStringLiteral("deep/a/ver")));
  QDir().mkpath(dir.filePath(QStringLiteral("empty")));
  const QStringList found = TRestoreWizFrame::GetBackupDirNames(dir.path());
  // The three are the folder itself, the dated one and "mine". "deep/a" lies two levels down and
  // "empty" has no version file, so neither counts.
  ASSERT_EQ(found.size(), 3);
  EXPECT_EQ(found[0], QDir(dir.path()).absolutePath());
  EXPECT_TRUE(found.contains(QDir(dir.path()).absoluteFilePath(QStringLiteral("mine"))));
  // An empty path must give an empty list. QDir would otherwise take it for the current directory
  // and search there.
  EXPECT_TRUE(TRestoreWizFrame::GetBackupDirNames(QString()).isEmpty());
}

TEST_F(BackupDaemonLists, RestoreWizardFindsALocalBackupAndItsItems) {
  TBackupManager m;
  QTemporaryDir dest;
  const QString backupDir = BackUpToPc(m, QStringLiteral("1;2.#"), dest.path());
  ASSERT_FALSE(backupDir.isEmpty());

  TRestoreWizFrame w;
  // Manager and permission are set before Reset(), which puts the wizard on its first page and
  // fills in its controls.
  w.BackupMgr = &m;
  w.CanRestore = [] { return true; };
  w.Reset();
  EXPECT_EQ(w.Title->text(), QStringLiteral("Select Backup source"));
  w.rbLocalPC->setChecked(true);
  w.edLocalDir->setText(dest.filePath(QStringLiteral("missing")));
  EXPECT_FALSE(w.btnNext->isEnabled());
  // Stands in for the folder the user would pick, so the click on "Browse" opens no system dialog.
  w.NextBrowseDir = dest.path();
  w.btnBrowse->click();
  ASSERT_TRUE(w.btnNext->isEnabled());
  EXPECT_FALSE(w.btnPrev->isEnabled());
  w.btnNext->click();
  // One backup: straight to the items.
  ASSERT_EQ(w.ActivePage(), TRestoreWizFrame::tsSelectItems);
  EXPECT_EQ(w.Title->text(), QStringLiteral("Items to restore"));
  EXPECT_EQ(w.GetRestoreSource(), TRestoreSource::rsLocalDir);
  EXPECT_EQ(w.GetLocalBackupPath(), backupDir);
  // The backup was ordered with "2.#", but the wizard lists and returns single items, here 2.1 and
  // 2.2. All of them are checked at the start.
  EXPECT_EQ(w.GetSelectedItemIds(), QStringLiteral("1;2.1;2.2"));
  w.setFixedSize(480, 360);
  w.show();
  screenpicture::Settle(200);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("restore-wizard-items"));
  EXPECT_FALSE(w.btnFinish->isHidden());
  EXPECT_TRUE(w.btnFinish->isEnabled());
  EXPECT_FALSE(w.btnNext->isEnabled());
  w.CheckAllRestoreItems(false);
  EXPECT_FALSE(w.btnFinish->isEnabled());
  w.ItemRows()[0]->setCheckState(0, Qt::Checked);
  EXPECT_EQ(w.GetSelectedItemIds(), QStringLiteral("1"));
  EXPECT_TRUE(w.btnFinish->isEnabled());
  // Back shows the one backup found.
  w.btnPrev->click();
  ASSERT_EQ(w.ActivePage(), TRestoreWizFrame::tsSelectBackup);
  ASSERT_EQ(w.lvBackups->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvBackups->topLevelItem(0)->text(0), QStringLiteral("127.0.0.246"));
  // "---" is shown for a folder whose name holds no date. This folder was named by the backup
  // thread, so a real date is expected.
  EXPECT_NE(w.lvBackups->topLevelItem(0)->text(1), QStringLiteral("---"));
  EXPECT_TRUE(w.btnFinish->isHidden());
  EXPECT_EQ(m.GetLastLocalDir(), dest.path());

  // FTP without accounts cannot go on; an account the daemon does not know reports the error.
  w.btnPrev->click();
  w.rbFTP->setChecked(true);
  EXPECT_FALSE(w.btnNext->isEnabled());
  auto a = std::make_unique<TFTPAccount>();
  // This account is only in the client's list and was not saved. The daemon therefore answers with
  // -12, whose text appears in the message below.
  a->Id = 9;
  a->Host = QStringLiteral("127.0.0.1");
  m.FTPAccounts()->Add(std::move(a));
  w.Reset();
  w.rbFTP->setChecked(true);
  ASSERT_TRUE(w.btnNext->isEnabled());
  // The count from before the click proves that the message is a new one and not left over from an
  // earlier step.
  const qsizetype before = SuppressedMessages().size();
  w.btnNext->click();
  EXPECT_EQ(w.ActivePage(), TRestoreWizFrame::tsRestoreSource);
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Error occured while accessing remote FTP directory: Incorrect FTP account Id"));
}

// A backup of the configuration and one file area, restored through the wizard's controls: an
// empty folder is refused in a box titled "Restore", the source is remembered, and the area the
// backup lacks stays grey and cannot be checked by the Space key or "Check all items".
TEST_F(BackupDaemonLists, RestoreWizardBoxesSourceAndItemsOnlyOnTheSystem) {
  TBackupManager m;
  QTemporaryDir dest;
  const QString backupDir = BackUpToPc(m, QStringLiteral("1;2.1"), dest.path());
  ASSERT_FALSE(backupDir.isEmpty());

  // In this setting 1 stands for FTP and 0 for the local folder, as the radio button below and the
  // value read back at the end of the test show.
  SafeWriteIntegerSetting(QStringLiteral("TfrmBackup"), QStringLiteral("RestoreSourceType"), 1);
  TRestoreWizFrame w;
  w.BackupMgr = &m;
  w.CanRestore = [] { return true; };
  w.Reset();
  w.resize(480, 360);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(w.rbFTP->isChecked());
  QTest::mouseClick(w.rbLocalPC, Qt::LeftButton, {}, QPoint(6, w.rbLocalPC->height() / 2));  // on its circle
  ASSERT_TRUE(w.rbLocalPC->isChecked());
  QTemporaryDir empty;
  w.edLocalDir->clear();
  QTest::keyClicks(w.edLocalDir, empty.path());
  QTest::mouseClick(w.btnNext, Qt::LeftButton);
  EXPECT_EQ(w.ActivePage(), TRestoreWizFrame::tsRestoreSource);
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("No backups found in the specified directory."));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Restore"));

  w.edLocalDir->clear();
  QTest::keyClicks(w.edLocalDir, dest.path());
  QTest::mouseClick(w.btnNext, Qt::LeftButton);
  ASSERT_EQ(w.ActivePage(), TRestoreWizFrame::tsSelectItems);
  const QList<QTreeWidgetItem*> rows = w.ItemRows();
  // The backup holds the configuration and area 2.1. Area 2.2 exists only on the system, yet it
  // still gets a row, in the disabled colour and unchecked.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(w.ItemOf(rows[2])->Id(), QStringLiteral("2.2"));
  EXPECT_EQ(w.ItemOf(rows[2])->Existance, TBackupItemExistance::bieVelm);
  EXPECT_EQ(w.GetSelectedItemIds(), QStringLiteral("1;2.1"));
  const QPalette pal = w.lvRestoreItems->palette();
  EXPECT_EQ(rows[2]->foreground(0).color(), pal.color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(rows[1]->foreground(0).color(), pal.color(QPalette::Text));

  // Space toggles a row the backup holds, and leaves the system-only row unchecked.
  w.lvRestoreItems->setFocus();
  w.lvRestoreItems->setCurrentItem(rows[2]);
  QTest::keyClick(w.lvRestoreItems, Qt::Key_Space);
  EXPECT_EQ(rows[2]->checkState(0), Qt::Unchecked);
  w.lvRestoreItems->setCurrentItem(rows[1]);
  QTest::keyClick(w.lvRestoreItems, Qt::Key_Space);
  EXPECT_EQ(w.GetSelectedItemIds(), QStringLiteral("1"));

  // "Check all items" from the list's pop-up checks what may be checked.
  const QPoint at = w.lvRestoreItems->visualItemRect(rows[0]).center();
  // The event is sent directly and returns with the menu still open, so the menu can be operated
  // from the lines that follow.
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, w.lvRestoreItems->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(w.lvRestoreItems->viewport(), &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions())
    if (a->text() == QLatin1String("Check all items")) menu->setActiveAction(a);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(w.GetSelectedItemIds(), QStringLiteral("1;2.1"));
  EXPECT_EQ(rows[2]->checkState(0), Qt::Unchecked);

  // The local source found a backup: the next wizard starts on it.
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmBackup"), QStringLiteral("RestoreSourceType")), 0);
  TRestoreWizFrame next;
  next.BackupMgr = &m;
  // Puts the new wizard on FTP first, so that Reset() really has to switch it to the local folder
  // for the check to pass.
  next.rbFTP->setChecked(true);
  next.Reset();
  EXPECT_TRUE(next.rbLocalPC->isChecked());
}

TEST(RestoreWizard, PicturesOfTheSourceAndBackupPages) {
  QTemporaryDir dir;
  // Two folders with readable names and one without. Having several, the wizard must show the list
  // of backups, where a single one would have led straight to the items.
  for (const char* name : {"VELMBKP-10.0.0.5-20130102-030405", "VELMBKP-10.0.0.6-20140304-050607", "misc"}) {
    QDir().mkpath(dir.filePath(QString::fromUtf8(name)));
    QFile f(dir.filePath(QString::fromUtf8(name) + QStringLiteral("/ver")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TBackupManager m;
  TRestoreWizFrame w;
  w.BackupMgr = &m;
  w.Reset();
  w.rbLocalPC->setChecked(true);
  // A fixed text for the picture, since the temporary directory has a different name in each run.
  // The real path is entered after the picture was compared.
  w.edLocalDir->setText(QStringLiteral("/home/operator/backups"));
  w.setFixedSize(480, 360);
  w.show();
  screenpicture::Settle(200);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("restore-wizard-source"));
  w.edLocalDir->setText(dir.path());
  w.btnNext->click();
  ASSERT_EQ(w.ActivePage(), TRestoreWizFrame::tsSelectBackup);
  ASSERT_EQ(w.lvBackups->topLevelItemCount(), 3);
  EXPECT_FALSE(w.btnNext->isEnabled());  // no row chosen yet
  QStringList first;
  for (int i = 0; i < 3; ++i) first << w.lvBackups->topLevelItem(i)->text(0) + QLatin1Char('|') + w.lvBackups->topLevelItem(i)->text(1);
  EXPECT_TRUE(first.contains(QStringLiteral("misc|---")));
  {
    // Date and time in the workstation's formats.
    const QLocale before;
    // The default locale belongs to the whole program, so it is put back as soon as the list has
    // been rebuilt. Going back and forward again is what formats the rows anew.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    w.btnPrev->click();
    w.btnNext->click();
    QLocale::setDefault(before);
    QStringList stamps;
    for (int i = 0; i < 3; ++i) stamps << w.lvBackups->topLevelItem(i)->text(1) + QLatin1Char(' ') + w.lvBackups->topLevelItem(i)->text(2);
    // Newer locale data puts a narrow no-break space before "AM", older data a plain blank. Either
    // is accepted.
    EXPECT_TRUE(stamps.contains(QStringLiteral("1/2/13 3:04:05\u202fAM")) || stamps.contains(QStringLiteral("1/2/13 3:04:05 AM")))
        << stamps.join(QLatin1Char('|')).toStdString();
    // Builds the list once more with the original locale, so the picture below does not show the
    // American formats.
    w.btnPrev->click();
    w.btnNext->click();
  }
  w.lvBackups->setCurrentItem(w.lvBackups->topLevelItem(0));
  EXPECT_TRUE(w.btnNext->isEnabled());
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("restore-wizard-backups"));
}

// ---- backup window ----

// Runs the window's events until `done` holds (at most a minute).
template <class F>
bool RunUntil(F done) {
  // The transfer threads and the daemon's events reach the window through its event loop, so
  // events must be processed while waiting; merely sleeping would let nothing arrive. The
  // condition is evaluated once more at the end, so a success in the last round still counts.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Three ticks of the main window's display timer: the window refreshes its status once.
void Tick(TfrmBackup& w) {
  // Any three ticks in a row contain exactly one refresh, wherever the window's counter stood
  // before, so a test need not know how many ticks came earlier.
  for (int i = 0; i < 3; ++i) qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER);
}

// Clicks the navigation entry captioned `caption`.
void ClickNavigation(TfrmBackup& w, const QString& caption) {
  // The captions begin with two blanks and are matched exactly, so callers must pass them that
  // way. A failed ASSERT leaves only this helper, which is why the tests check the active page
  // after calling it.
  const QList<QListWidgetItem*> found = w.lvNavigation->findItems(caption, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << caption.toStdString();
  QTest::mouseClick(w.lvNavigation->viewport(), Qt::LeftButton, {}, w.lvNavigation->visualItemRect(found[0]).center());
}

// Opens the destination menu of "Backup now..." with a click and clicks its entry holding `entry`.
void ChooseDestination(TfrmBackup& w, const QString& entry) {
  ASSERT_TRUE(w.btnBackupNow->isEnabled());
  // The click returns while the menu is still open, so the helper can find it as the active popup
  // and click an entry itself.
  QTest::mouseClick(w.btnBackupNow, Qt::LeftButton);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), QStringLiteral("pmBackupDestination"));
  // Entries are found by a part of their text, and the last match is used. Callers therefore need
  // a text that occurs in one entry only.
  QAction* hit = nullptr;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->text().contains(entry)) hit = a;
  ASSERT_NE(hit, nullptr) << entry.toStdString();
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hit).center());
}

// Double-clicks a row of a list.
void DoubleClickRow(QTreeWidget* list, QTreeWidgetItem* row) {
  const QPoint at = list->visualItemRect(row).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Counts the window messages of one kind that reach a window.
struct MessageCounter : QObject {
  explicit MessageCounter(std::uint32_t m) : msg(m) {}
  // Only counts: returning false lets every message go on to the window, which needs these events
  // to continue its backup.
  bool eventFilter(QObject*, QEvent* e) override {
    // The event's type is checked before the cast, since the filter sees all events of the window
    // and the cast itself checks nothing.
    if (e->type() == qtvcl::BusMessageEvent::EventType() &&
        static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == msg)
      ++count;
    return false;
  }
  std::uint32_t msg;
  int count = 0;
};

const QString kRestoreQuestion = QStringLiteral("Restore procedure might reboot %1!\r\nAre you sure you want to proceed?");

TEST_F(BackupDaemonLists, BackupWindowBacksUpToThePcAndRestoresThroughTheWizard) {
  system->sim->state().set("probe", "before");
  QTemporaryDir dest;
  TfrmBackup w;
  w.resize(640, 480);
  ASSERT_GE(w.lvNavigation->count(), 3);
  EXPECT_EQ(w.lvNavigation->item(0)->text(), QStringLiteral("  Backup"));
  EXPECT_EQ(w.ActivePage(), TfrmBackup::bpBackup);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Backup"));
  w.BackupTree->CheckAllClick();
  ASSERT_TRUE(w.btnBackupNow->isEnabled());
  w.show();
  // Installed before the backup starts, so the daemon's event that its files are ready cannot slip
  // by uncounted.
  MessageCounter daemonEvents(VELM_BACKUP_DAEMON_EVENT);
  w.installEventFilter(&daemonEvents);

  // "<Select destination...>" is the last entry of the destination menu.
  w.NextDestination = dest.path();
  // The menu belongs to the caller and is deleted after the look at its entries. The window builds
  // another one for the real click.
  QMenu* menu = w.BuildDestinationMenu();
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("<Select destination...>"));
  delete menu;
  ChooseDestination(w, QStringLiteral("<Select destination...>"));
  EXPECT_EQ(w.ActivePage(), TfrmBackup::bpLog);
  // The thread asks for the files once, when the system's event says they are ready; the status
  // tells of the transfer on the page and on the status line.
  auto* thread = qobject_cast<TBackupThread*>(w.WorkerThread());
  ASSERT_NE(thread, nullptr);
  // The window lets go of the thread object once the transfer is over, so the number is copied
  // when the thread finishes. The slot runs in the transfer thread, hence the atomic; -1 would
  // show that it did not run.
  std::atomic<int> readyCalls{-1};
  QObject::connect(thread, &QThread::finished, thread, [&readyCalls, thread] { readyCalls = thread->ReadyCalls(); },
                   Qt::DirectConnection);
  QStringList statuses;
  // With the window as the context object the lambda runs in the window's thread, where reading
  // its labels is allowed.
  QObject::connect(thread, &BackupThread::TClientBackupRestoreThread::ReportProgress, &w,
                   [&] { statuses << w.stCurrentStatus->text() + QLatin1Char('|') + w.stStatusText->text(); });
  ASSERT_TRUE(RunUntil([&] { return w.WorkerThread() == nullptr; }));
  EXPECT_GE(daemonEvents.count, 1);
  // Exactly one request: the thread waited for the daemon's event and did not poll. In the test
  // without a window the signal is given by hand, so there only a minimum can be checked.
  EXPECT_EQ(readyCalls.load(), 1);
  ASSERT_FALSE(statuses.isEmpty());
  EXPECT_EQ(statuses.last(), QStringLiteral("Status: Receiving backup files from Velm...|Status: Receiving backup files from Velm..."));
  EXPECT_EQ(w.stCurrentStatus->text(), QStringLiteral("Status: idle"));
  const QStringList made = QDir(dest.path()).entryList({QStringLiteral("VELMBKP-*")}, QDir::Dirs);
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(QFile::exists(dest.filePath(made[0] + QStringLiteral("/ver"))));
  EXPECT_TRUE(w.pnlProgress->isHidden());
  EXPECT_EQ(w.BackupMgr()->GetLastLocalDir(), dest.path());
  // A second menu lists the directory.
  menu = w.BuildDestinationMenu();
  EXPECT_EQ(menu->actions().first()->text(), dest.path());
  delete menu;

  // Restore: the settings changed since come back.
  system->sim->state().set("probe", "after");
  w.SetActivePage(TfrmBackup::bpRestore);
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpRestore);
  w.RestoreWiz->CanRestore = [] { return true; };
  w.RestoreWiz->rbLocalPC->setChecked(true);
  w.RestoreWiz->edLocalDir->setText(dest.path());
  w.RestoreWiz->btnNext->click();
  ASSERT_EQ(w.RestoreWiz->ActivePage(), TRestoreWizFrame::tsSelectItems);
  ASSERT_TRUE(w.RestoreWiz->btnFinish->isEnabled());
  // Index of the next message to come. Reading at(asked) gives the first message after the click,
  // even if others follow it.
  const qsizetype asked = SuppressedMessages().size();
  QTest::mouseClick(w.RestoreWiz->btnFinish, Qt::LeftButton);
  // The question names the system's model.
  ASSERT_GT(SuppressedMessages().size(), asked);
  ASSERT_FALSE(GetVelmSystemName().isEmpty());
  EXPECT_EQ(SuppressedMessages().at(asked), kRestoreQuestion.arg(GetVelmSystemName()));
  EXPECT_EQ(SuppressedMessageCaptions().at(asked), QStringLiteral("Restore"));
  EXPECT_FALSE(w.lvNavigation->isEnabled());  // while the restore runs
  ASSERT_TRUE(RunUntil([&] { return w.WorkerThread() == nullptr; }));
  EXPECT_EQ(system->sim->state().get("probe").value_or(""), "before");
  EXPECT_EQ(w.stCurrentStatus->text(), QStringLiteral("Status: idle"));
  EXPECT_TRUE(w.lvNavigation->isEnabled());

  // A second backup while one runs starts nothing; closing during a transfer asks and stays open.
  QTemporaryDir other;
  w.SetActivePage(TfrmBackup::bpBackup);
  // The second call must find the first transfer still running, so no events are processed between
  // the two.
  w.StartClientBackup(other.path());
  ASSERT_NE(w.WorkerThread(), nullptr);
  const qsizetype before = SuppressedMessages().size();
  w.StartClientBackup(dest.path());
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Backup or Restore already in progress."));
  w.show();
  // The question is answered without a user and the window stays open for now. It closes once the
  // events have shown the thread's end.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Backup/Restore is in progress. Do you want to terminate it now?"));
  ASSERT_TRUE(RunUntil([&] { return w.WorkerThread() == nullptr; }));
  EXPECT_TRUE(w.close());
}

TEST_F(BackupDaemonLists, BackupWindowHelpAsksForItsTopic) {
  HelpProbe main;  // made before the window, as the program's main window is
  TfrmBackup w;
  w.resize(640, 480);
  w.show();
  ASSERT_EQ(w.btnHelp->text(), QStringLiteral("Help"));
  QTest::mouseClick(w.btnHelp, Qt::LeftButton);
  // The request reaches the main window through its event loop and not within the click, so the
  // test waits for it.
  ASSERT_TRUE(WaitUntil([&] { return main.requested.size() == 1; }));
  EXPECT_EQ(main.requested.last(), 2027);
  EXPECT_TRUE(w.isVisible());
}

// A double click on a schedule or an account edits it. The dialog holds the account's stored
// password (masked): a saved page keeps every stored password, also those of the accounts edited
// without typing one.
TEST_F(BackupDaemonLists, BackupWindowEditsRowsOnADoubleClickAndKeepsStoredPasswords) {
  TfrmBackup w;
  w.resize(640, 480);
  for (const char* pw : {"Pw-One", "Pw-Two"}) {
    auto a = std::make_unique<TFTPAccount>();
    // Cuts the prefix off the password: "Pw-One" becomes the account name "One".
    a->AccountName = QString::fromLatin1(pw).mid(3);
    a->Host = QStringLiteral("192.0.2.7");
    a->Password = QString::fromLatin1(pw);
    w.BackupMgr()->FTPAccounts()->Add(std::move(a));
  }
  auto t = std::make_unique<TBackupScheduledTask>();
  t->FtpAccountId = 1;
  t->Freq = Frequency::Daily;
  t->Description = QStringLiteral("Nightly");
  w.BackupMgr()->ScheduledTasks()->Add(std::move(t));
  // Both lists are saved before InitData() so that the system and the window start from the same
  // rows; any later difference comes from the edit.
  w.BackupMgr()->FTPAccounts()->SaveToVelm();
  w.BackupMgr()->ScheduledTasks()->SaveToVelm();
  w.InitData();
  w.show();

  ClickNavigation(w, QStringLiteral("  FTP Accounts"));
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpFTPAccounts);
  ASSERT_EQ(w.lvFTP->topLevelItemCount(), 2);
  QString title;
  QString shownPassword = QStringLiteral("<not shown>");
  // The script is registered before the double click, because the dialog runs inside that click.
  // It plays the user, and the value it returns is taken as the dialog's result.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    title = d->windowTitle();
    auto* f = dynamic_cast<TfrmFTPAccounts*>(d);
    // If some other dialog opens, the script cancels it. The checks on the title and on the
    // password then fail, and the test does not hang.
    if (!f) return int(QDialog::Rejected);
    shownPassword = f->edPassword->text();
    f->edPath->clear();
    QTest::keyClicks(f->edPath, QStringLiteral("/moved"));
    QTest::mouseClick(f->btnOK, Qt::LeftButton);
    return f->result();
  });
  DoubleClickRow(w.lvFTP, w.lvFTP->topLevelItem(1));
  // No pending script means that the double click really opened a dialog; otherwise the title
  // check would look at an empty text for a reason hard to see.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(title, QStringLiteral("FTP Account - Edit"));
  EXPECT_EQ(shownPassword, QStringLiteral("Pw-Two"));
  EXPECT_EQ(w.lvFTP->topLevelItem(1)->text(2), QStringLiteral("/moved"));
  ASSERT_TRUE(w.aSaveAccounts->isEnabled());
  QToolButton* save = nullptr;
  // Looks for the tool button that belongs to the action, so that the click goes the way a user's
  // does and not directly through the action.
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(w.aSaveAccounts))) save = b;
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_FALSE(w.aSaveAccounts->isEnabled());
  EXPECT_EQ(StoredUrl(2), "192.0.2.7/moved");
  // Saving sends the whole list, including the account that was not opened. Both passwords must
  // therefore still be in the list in clear when it is saved.
  EXPECT_EQ(StoredPassword(1), "Pw-One");
  EXPECT_EQ(StoredPassword(2), "Pw-Two");

  ClickNavigation(w, QStringLiteral("  Scheduler"));
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpScheduler);
  ASSERT_EQ(w.lvScheduler->topLevelItemCount(), 1);
  title.clear();
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    title = d->windowTitle();
    return int(QDialog::Rejected);
  });
  DoubleClickRow(w.lvScheduler, w.lvScheduler->topLevelItem(0));
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(title, QStringLiteral("Schedule backup - Edit"));
  w.close();
}

// The boxes of a backup to the PC carry the window's caption ("Restore" for a second transfer).
TEST_F(BackupDaemonLists, BackupWindowBoxesCarryItsCaption) {
  QTemporaryDir dest;
  // An empty version file directly in the destination is enough for the folder to count as holding
  // a backup. Further down the same file serves as a parent that no directory can be made under.
  QFile ver(dest.filePath(QStringLiteral("ver")));
  ASSERT_TRUE(ver.open(QIODevice::WriteOnly));
  ver.close();
  TfrmBackup w;
  w.resize(640, 480);
  w.show();
  w.BackupTree->CheckAllClick();
  const auto backupTo = [&](const QString& path) {
    w.NextDestination = path;
    std::unique_ptr<QMenu> menu(w.BuildDestinationMenu());
    menu->actions().last()->trigger();
  };
  const auto lastBox = [] {
    // value() gives an empty text when there is no message yet, so a missing box shows up as a
    // failed comparison and not as an access outside the list.
    return std::make_pair(SuppressedMessages().value(SuppressedMessages().size() - 1),
                          SuppressedMessageCaptions().value(SuppressedMessageCaptions().size() - 1));
  };
  ASSERT_EQ(w.windowTitle(), QStringLiteral("Backup"));
  const qsizetype before = SuppressedMessages().size();
  backupTo(dest.path());
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_EQ(lastBox(), std::make_pair(QStringLiteral("Existing backup files in the target location will be overwritten."),
                                      QStringLiteral("Backup")));
  ASSERT_NE(w.WorkerThread(), nullptr);  // answered OK: it runs
  backupTo(dest.path());
  EXPECT_EQ(lastBox(), std::make_pair(QStringLiteral("Backup or Restore already in progress."), QStringLiteral("Restore")));
  ASSERT_TRUE(RunUntil([&] { return w.WorkerThread() == nullptr; }));
  // The backup showed the log page, whose caption the window now carries.
  ASSERT_EQ(w.windowTitle(), QStringLiteral("Status and Log"));
  const QString beneathAFile = dest.filePath(QStringLiteral("ver/sub"));
  backupTo(beneathAFile);
  EXPECT_EQ(lastBox(), std::make_pair(QStringLiteral("Could not create directory for ") + beneathAFile,
                                      QStringLiteral("Status and Log")));
  // The destination is checked before a thread is made, so after the failed directory there is
  // nothing to wait for.
  EXPECT_EQ(w.WorkerThread(), nullptr);
  w.close();
}

// Presses the left button on a backup item's check box, as the user does.
void ClickItemBox(TfrmBackup& w, QTreeWidgetItem* item) {
  QTreeWidget* tree = w.BackupTree->Tree();
  const QRect r = tree->visualItemRect(item);
  // Six pixels from the left edge of the row lie on the box. The row's rectangle already starts
  // behind the indentation, so this also fits items deeper in the tree.
  const QPoint at(r.left() + 6, r.center().y());
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), tree->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &e);
}

TEST_F(BackupDaemonLists, BackupWindowKeepsItsTreeWhenAReloadFails) {
  TfrmBackup w;
  w.resize(640, 480);
  w.show();
  QTreeWidgetItem* db = w.BackupTree->FindNode(QStringLiteral("1"));
  QTreeWidgetItem* none = w.BackupTree->FindNode(QStringLiteral("2.none"));
  ASSERT_TRUE(db && none);
  // The file areas hang under their group: its three choices, the single areas under "Specified".
  const auto texts = [](QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; parent && i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
  };
  ASSERT_TRUE(none->parent());
  EXPECT_EQ(none->parent()->text(0), QStringLiteral("Files"));
  EXPECT_EQ(texts(none->parent()), (QStringList{"All files", "None", "Specified files"}));  // sorted by caption
  EXPECT_EQ(texts(w.BackupTree->FindNode(QStringLiteral("2.specified"))), (QStringList{"File manager areas", "Streamer areas"}));
  // The window may start with a stored selection, so the box is cleared only if it is checked. A
  // plain click could just as well check it.
  if (TBackupTreeViewFrame::StateOf(db) == btsChecked) ClickItemBox(w, db);
  ClickItemBox(w, none);
  ASSERT_FALSE(w.btnBackupNow->isEnabled());
  // The connection comes back but the items cannot be read again.
  disconnect_from_velm();
  // Whether the failed reload throws or is handled inside does not matter here; the test is about
  // the state of the tree afterwards.
  try {
    qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT);
  } catch (...) {
  }
  // The tree still shows live items, and a click on one is a change of the user's again.
  ASSERT_EQ(w.BackupTree->FindNode(QStringLiteral("1")), db);
  // The lookup before this returned the same pointer as at the start, so the node was not rebuilt
  // and `db` may still be used.
  ClickItemBox(w, db);
  EXPECT_EQ(TBackupTreeViewFrame::StateOf(db), btsChecked);
  EXPECT_EQ(w.BackupTree->GetSelectedItems(false), QStringLiteral("1"));
  EXPECT_TRUE(w.btnBackupNow->isEnabled());
  w.close();
}

TEST_F(BackupDaemonLists, ABackupStoppedWhileItsFilesArePreparedLetsTheNextOneRun) {
  QTemporaryDir first, second;
  {
    // The block destroys the first window. If its session stayed open on the system, the second
    // window's backup would be refused as a second start.
    TfrmBackup w;
    w.show();
    w.BackupTree->CheckAllClick();
    // Closed right after the start, while the system still prepares the files; the user ends it.
    w.StartClientBackup(first.path());
    ASSERT_NE(w.WorkerThread(), nullptr);
    EXPECT_FALSE(w.close());
    ASSERT_TRUE(RunUntil([&] { return w.WorkerThread() == nullptr; }));
    EXPECT_TRUE(w.close());
  }
  TfrmBackup w;
  w.show();
  w.BackupTree->CheckAllClick();
  const qsizetype before = SuppressedMessages().size();
  w.StartClientBackup(second.path());
  ASSERT_NE(w.WorkerThread(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return w.WorkerThread() == nullptr; }));
  // No message at all may appear, in particular none about a busy daemon. The last text is added
  // to the output to show which one it was.
  EXPECT_EQ(SuppressedMessages().size(), before) << SuppressedMessages().last().toStdString();
  const QStringList made = QDir(second.path()).entryList({QStringLiteral("VELMBKP-*")}, QDir::Dirs);
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(QFile::exists(second.filePath(made[0] + QStringLiteral("/ver"))));
}

TEST_F(BackupDaemonLists, BackupWindowKeepsAccountsAndRefusesDeletingAUsedOne) {
  TfrmBackup w;
  w.SetActivePage(TfrmBackup::bpFTPAccounts);
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpFTPAccounts);
  EXPECT_TRUE(w.aNewAccount->isEnabled());
  // Nothing has been changed yet, so there is nothing to save.
  EXPECT_FALSE(w.aSaveAccounts->isEnabled());
  auto a = std::make_unique<TFTPAccount>();
  a->AccountName = QStringLiteral("Store");
  a->Host = QStringLiteral("192.0.2.7");
  w.BackupMgr()->FTPAccounts()->Add(std::move(a));
  auto t = std::make_unique<TBackupScheduledTask>();
  t->FtpAccountId = 1;
  t->Freq = Frequency::Daily;
  w.BackupMgr()->ScheduledTasks()->Add(std::move(t));
  w.BackupMgr()->FTPAccounts()->SaveToVelm();
  w.BackupMgr()->ScheduledTasks()->SaveToVelm();
  w.InitData();
  ASSERT_EQ(w.lvFTP->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvFTP->topLevelItem(0)->text(0), QStringLiteral("Store"));
  const qsizetype before = SuppressedMessages().size();
  // The account has the id 1 and the schedule refers to it, so deleting is refused with a message
  // and the row stays. Only the start of the text is compared because the time in it depends on
  // the locale.
  w.aDeleteAccount->trigger();
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("This FTP account is referenced from backup schedule \"Daily")));
  EXPECT_EQ(w.lvFTP->topLevelItemCount(), 1);
  // The status follows every third tick of the display timer.
  w.stStatusText->setText(QStringLiteral("x"));
  // "x" is a text the refresh would overwrite. It survives the first two messages and is gone
  // after the third; the window is new, so its counter starts from nothing.
  qtvcl::MessageBus::Send(&w, 2228);
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(w.stStatusText->text(), QStringLiteral("x"));
  qtvcl::MessageBus::Send(&w, 2228);
  EXPECT_EQ(w.stStatusText->text(), QStringLiteral("Status: idle"));
  w.setFixedSize(640, 420);
  w.SetActivePage(TfrmBackup::bpBackup);
  w.show();
  screenpicture::Settle(200);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("backup-window"));
}

}  // namespace

// ---- backups to an FTP server (pyftpdlib on 127.0.0.246) ----

namespace {

// A real FTP server in a process of its own, serving `root` with one user who may write. Its files
// can be checked directly in the file system. Constructing it only starts the process, so Up() has
// to be called before a transfer is ordered.
class BackupFtpServer {
 public:
  BackupFtpServer(const QString& root, quint16 port, const QString& user = QStringLiteral("backup"),
                  const QString& password = QStringLiteral("ftp-secret"))
      : port_(port) {
    proc_.setProgram(QStringLiteral("/usr/bin/python3"));
    proc_.setArguments({QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.246"),
                        QStringLiteral("-p"), QString::number(port), QStringLiteral("-w"), QStringLiteral("-d"), root,
                        QStringLiteral("-u"), user, QStringLiteral("-P"), password});
    // Both output channels go into one, so the log printed by the destructor holds the messages
    // and the errors in their order.
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start();
  }
  ~BackupFtpServer() {
    if (qEnvironmentVariableIsSet("VELM_FTP_LOG")) fprintf(stderr, "%s\n", proc_.readAll().constData());
    // Waits for the end after the kill, so the port is free and no file is being written when the
    // caller's temporary directory is removed.
    proc_.kill();
    proc_.waitForFinished(5000);
  }
  // A started process does not listen yet, since the interpreter needs a moment. Connecting is
  // tried again until it works, for up to ten seconds; a server that ended at once because of a
  // missing module shows up as false.
  bool Up() {
    if (!proc_.waitForStarted(5000)) return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      QTcpSocket s;
      s.connectToHost(QStringLiteral("127.0.0.246"), port_);
      if (s.waitForConnected(200)) return true;
      QThread::msleep(50);
    }
    return false;
  }

 private:
  QProcess proc_;
  quint16 port_;
};

// Column 2 of the log list holds the message text.
QStringList LogTexts(TfrmBackup& w) {
  QStringList out;
  for (int i = 0; i < w.lvLog->topLevelItemCount(); ++i) out << w.lvLog->topLevelItem(i)->text(2);
  return out;
}

}  // namespace

TEST_F(BackupDaemonLists, BackupWindowBacksUpToFtpOnOrderAndOnSchedule) {
  // Declared before the server so that it is destroyed after it; the server must be gone before
  // its root directory is deleted.
  QTemporaryDir root;
  BackupFtpServer ftp(root.path(), 2122);
  ASSERT_TRUE(ftp.Up());
  TfrmBackup w;
  w.resize(640, 480);
  auto a = std::make_unique<TFTPAccount>();
  a->AccountName = QStringLiteral("Store");
  a->Host = QStringLiteral("127.0.0.246:2122");
  a->UserName = QStringLiteral("backup");
  a->Password = QStringLiteral("ftp-secret");
  a->SetPath(QStringLiteral("/nightly"));
  w.BackupMgr()->FTPAccounts()->Add(std::move(a));
  w.BackupMgr()->FTPAccounts()->SaveToVelm();
  w.InitData();
  ASSERT_EQ(w.lvFTP->topLevelItemCount(), 1);
  w.BackupTree->CheckAllClick();

  // On order: the account's entry of the destination menu.
  QMenu* menu = w.BuildDestinationMenu();
  QAction* entry = nullptr;
  for (QAction* x : menu->actions())
    if (x->text().contains(QStringLiteral("Store"))) entry = x;
  ASSERT_NE(entry, nullptr);
  // The entry belongs to the menu, so it has to be triggered before the menu is deleted.
  entry->trigger();
  delete menu;
  EXPECT_EQ(w.ActivePage(), TfrmBackup::bpLog);
  // It lands in a folder of its own named as the restore wizard reads backups.
  const auto landed = [&] {
    // Returns a path only if there is exactly one matching folder. With none yet, or with two, the
    // result is empty and the wait below goes on until it fails.
    const QStringList dirs = QDir(root.filePath(QStringLiteral("nightly"))).entryList({QStringLiteral("VELMBKP-127.0.0.246-*")}, QDir::Dirs);
    return dirs.size() == 1 ? root.filePath(QStringLiteral("nightly/") + dirs[0]) : QString();
  };
  ASSERT_TRUE(RunUntil([&] { return !landed().isEmpty() && QFile::exists(landed() + QStringLiteral("/ver")); })) << [&] {
    // Runs only when the wait has failed, because the text after an assertion is evaluated for a
    // failure alone. It gathers the files found, the state of the tasks and the stored address.
    w.RefreshStatus();
    QStringList out;
    QDirIterator it(root.path(), QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    for (int i = 0; i < w.BackupMgr()->TaskQueue()->Count(); ++i) out << w.BackupMgr()->TaskQueue()->Items(i)->StatusText;
    out << StoredUrl(w.BackupMgr()->FTPAccounts()->Items(0)->Id).c_str();
    return out.join(QLatin1Char('|')).toStdString();
  }();
  // The task leaves the queue when it ends; the window's next refresh finds it idle.
  system->sim->backup().wait_idle();
  // The window learns of the queue's end through a refresh and not by itself, so the ticks come
  // after wait_idle().
  Tick(w);
  EXPECT_TRUE(w.BackupMgr()->TaskQueue()->Empty());
  EXPECT_EQ(w.stCurrentStatus->text(), QStringLiteral("Status: idle"));
  EXPECT_TRUE(w.hypCancel->isHidden());
  EXPECT_TRUE(QFile::exists(landed() + QStringLiteral("/backup.vbk")));
  EXPECT_TRUE(TBackupInfo(QFileInfo(landed()).fileName()).Timestamp.isValid());
  // The system logs the end of the task; the window lists backup and restore messages only.
  ASSERT_TRUE(RunUntil([&] {
    return LogTexts(w).filter(QStringLiteral("Backup completed: Backup to FTP")).size() == 1;
  })) << LogTexts(w).join(QLatin1Char('|')).toStdString();
  for (const QString& t : LogTexts(w))
    EXPECT_TRUE(t.startsWith(QStringLiteral("Backup"), Qt::CaseInsensitive) || t.startsWith(QStringLiteral("Restore"), Qt::CaseInsensitive))
        << t.toStdString();

  // On schedule: the daemon runs the schedule due in its minute.
  auto t = std::make_unique<TBackupScheduledTask>();
  t->FtpAccountId = w.BackupMgr()->FTPAccounts()->Items(0)->Id;
  t->Freq = Frequency::Daily;
  t->Hour = 3;
  t->Minute = 15;
  t->FtpDir = QStringLiteral("/sched");
  t->FilePolicy = NamePolicy::UserDefined;
  t->Description = QStringLiteral("Nightly");
  // Only ids the daemon knows are taken. Skipping empty parts matters for an empty selection,
  // which would otherwise turn into one item without an id.
  t->BackupItems = w.BackupTree->GetSelectedItems(false).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  w.BackupMgr()->ScheduledTasks()->Add(std::move(t));
  w.BackupMgr()->ScheduledTasks()->SaveToVelm();
  const QDateTime due(QDate::currentDate(), QTime(3, 15, 30));
  // An hour earlier, at 2:15:30, nothing is due and the count of started schedules is 0. At
  // 3:15:30 the schedule's minute is reached, whatever the seconds, and one starts.
  EXPECT_EQ(system->sim->backup().run_due_schedules(std::time_t(due.toSecsSinceEpoch()) - 3600), 0);
  EXPECT_EQ(system->sim->backup().run_due_schedules(std::time_t(due.toSecsSinceEpoch())), 1);
  // The path is the account's folder followed by the schedule's own one. With the user-defined
  // policy there is no dated folder in between.
  ASSERT_TRUE(RunUntil([&] { return QFile::exists(root.filePath(QStringLiteral("nightly/sched/backup.vbk"))); }));
  ASSERT_TRUE(RunUntil([&] { return LogTexts(w).filter(QStringLiteral("Scheduled backup to FTP /sched (Nightly)")).size() == 1; }))
      << LogTexts(w).join(QLatin1Char('|')).toStdString();

  // Apply stores the item selection.
  w.SetActivePage(TfrmBackup::bpBackup);
  w.BackupTree->UncheckAllClick();
  w.ApplyClick();
  // The selection is stored with the choices that exist only in the tree. Without them a group set
  // to "None" could not be told from one that was not set when it is loaded again.
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("TfrmBackup"), QStringLiteral("BackupItems")), w.BackupTree->GetSelectedItems(true));
}

// A backup to FTP ordered from "Backup now..." and a restore from it through the wizard: the
// restore locks the navigation until the system's queue is found empty, however quickly it ended.
TEST_F(BackupDaemonLists, BackupWindowRestoresFromFtpAndUnlocksItsNavigation) {
  QTemporaryDir root;
  BackupFtpServer ftp(root.path(), 2127);
  ASSERT_TRUE(ftp.Up());
  system->sim->state().set("probe", "before");
  TfrmBackup w;
  w.resize(640, 480);
  auto a = std::make_unique<TFTPAccount>();
  a->AccountName = QStringLiteral("Vault");
  a->Host = QStringLiteral("127.0.0.246:2127");
  a->UserName = QStringLiteral("backup");
  a->Password = QStringLiteral("ftp-secret");
  a->SetPath(QStringLiteral("/vault"));
  w.BackupMgr()->FTPAccounts()->Add(std::move(a));
  w.BackupMgr()->FTPAccounts()->SaveToVelm();
  w.InitData();
  w.show();
  w.BackupTree->CheckAllClick();
  ChooseDestination(w, QStringLiteral("Vault"));
  EXPECT_EQ(w.ActivePage(), TfrmBackup::bpLog);
  system->sim->backup().wait_idle();
  Tick(w);
  // "Backup now..." is disabled while tasks are queued, so the queue must be seen as empty before
  // the button is checked below.
  ASSERT_TRUE(w.BackupMgr()->TaskQueue()->Empty());
  ASSERT_EQ(QDir(root.filePath(QStringLiteral("vault"))).entryList({QStringLiteral("VELMBKP-*")}, QDir::Dirs).size(), 1);
  ClickNavigation(w, QStringLiteral("  Backup"));
  EXPECT_TRUE(w.btnBackupNow->isEnabled());

  system->sim->state().set("probe", "after");
  ClickNavigation(w, QStringLiteral("  Restore"));
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpRestore);
  w.RestoreWiz->CanRestore = [] { return true; };
  QTest::mouseClick(w.RestoreWiz->rbFTP, Qt::LeftButton, {}, QPoint(8, w.RestoreWiz->rbFTP->height() / 2));
  ASSERT_TRUE(w.RestoreWiz->rbFTP->isChecked());
  ASSERT_EQ(w.RestoreWiz->cbFTPAccounts->currentData().toInt(), 1);
  QTest::mouseClick(w.RestoreWiz->btnNext, Qt::LeftButton);  // the only backup there: straight to its items
  ASSERT_EQ(w.RestoreWiz->ActivePage(), TRestoreWizFrame::tsSelectItems);
  ASSERT_TRUE(w.RestoreWiz->btnFinish->isEnabled());
  const qsizetype asked = SuppressedMessages().size();
  QTest::mouseClick(w.RestoreWiz->btnFinish, Qt::LeftButton);
  ASSERT_GT(SuppressedMessages().size(), asked);
  EXPECT_EQ(SuppressedMessages().at(asked), kRestoreQuestion.arg(GetVelmSystemName()));
  EXPECT_EQ(w.ActivePage(), TfrmBackup::bpLog);
  EXPECT_FALSE(w.lvNavigation->isEnabled());
  // The restore ends on the system before the window looks again.
  system->sim->backup().wait_idle();
  // The system has already finished the restore, while the window still has its navigation locked.
  // Only the refresh caused by the ticks finds the empty queue and unlocks it.
  EXPECT_EQ(system->sim->state().get("probe").value_or(""), "before");
  Tick(w);
  EXPECT_TRUE(w.lvNavigation->isEnabled());
  EXPECT_EQ(w.stCurrentStatus->text(), QStringLiteral("Status: idle"));
  ClickNavigation(w, QStringLiteral("  Backup"));
  EXPECT_EQ(w.ActivePage(), TfrmBackup::bpBackup);
  w.close();
}

// The daemon reads every text it is sent in the workstation's 8-bit code page: a password, an
// account folder, a schedule's folder and description outside ASCII reach the FTP server as typed,
// and the folders it lists come back as they are named there.
TEST_F(BackupDaemonLists, TextsOutsideAsciiReachTheFtpServerAsTyped) {
  QTemporaryDir root;
  // User and password are given to the server as typed on its side. The login can only succeed if
  // the daemon turns the stored code page bytes back into the same characters.
  BackupFtpServer ftp(root.path(), 2125, QStringLiteral("sicherung"), QStringLiteral("Schl\u00fcssel\u20ac"));
  ASSERT_TRUE(ftp.Up());
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("N\u00e4chte")));
  TfrmBackup w;
  w.resize(640, 480);
  auto a = std::make_unique<TFTPAccount>();
  a->AccountName = QStringLiteral("Z\u00fcrich");
  a->Host = QStringLiteral("127.0.0.246:2125");
  a->UserName = QStringLiteral("sicherung");
  a->Password = QStringLiteral("Schl\u00fcssel\u20ac");
  a->SetPath(QStringLiteral("/N\u00e4chte"));
  w.BackupMgr()->FTPAccounts()->Add(std::move(a));
  w.BackupMgr()->FTPAccounts()->SaveToVelm();
  // Stored on the system as the code page's bytes.
  EXPECT_EQ(StoredPassword(1), "Schl\xfcssel\x80");
  // The literal is split on purpose: a hexadecimal escape takes every hex digit that follows, so
  // "\xe4chte" would draw the "c" into the number.
  EXPECT_EQ(StoredUrl(1), "127.0.0.246:2125/N\xe4" "chte");
  w.InitData();
  ASSERT_EQ(w.lvFTP->topLevelItemCount(), 1);
  EXPECT_EQ(w.BackupMgr()->FTPAccounts()->Items(0)->Path(), QStringLiteral("/N\u00e4chte"));
  w.BackupTree->CheckAllClick();

  auto t = std::make_unique<TBackupScheduledTask>();
  t->FtpAccountId = 1;
  t->Freq = Frequency::Daily;
  t->Hour = 4;
  t->Minute = 5;
  t->FtpDir = QStringLiteral("/W\u00f6chentlich");
  t->FilePolicy = NamePolicy::UserDefined;
  t->Description = QStringLiteral("Z\u00fcrich \u20ac");
  t->BackupItems = w.BackupTree->GetSelectedItems(false).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  w.BackupMgr()->ScheduledTasks()->Add(std::move(t));
  w.BackupMgr()->ScheduledTasks()->SaveToVelm();
  const QDateTime due(QDate::currentDate(), QTime(4, 5, 10));
  EXPECT_EQ(system->sim->backup().run_due_schedules(std::time_t(due.toSecsSinceEpoch())), 1);
  // The file is looked up in the server's file system under its Unicode name, so a name that
  // arrived in the wrong encoding would not be found.
  const QString landed = root.filePath(QStringLiteral("N\u00e4chte/W\u00f6chentlich/backup.vbk"));
  ASSERT_TRUE(RunUntil([&] { return QFile::exists(landed); })) << [&] {
    QStringList out;
    QDirIterator it(root.path(), QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out.join(QLatin1Char('|')).toStdString();
  }();

  TBackupScheduledTaskList r;
  r.LoadFromVelm();
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Items(0)->FtpDir, QStringLiteral("/W\u00f6chentlich"));
  EXPECT_EQ(r.Items(0)->Description, QStringLiteral("Z\u00fcrich \u20ac"));

  QStringList dirs;
  ASSERT_EQ(w.BackupMgr()->GetFTPDirectories(dirs, 1), 0);
  // The daemon returns the names of the folders inside the account's path, not their full paths.
  EXPECT_EQ(dirs, QStringList{QStringLiteral("W\u00f6chentlich")});
}

TEST_F(BackupDaemonLists, TheTaskQueuePopupCancelsTasks) {
  HeldFtpServer held(2123);  // holds the first transfer: the tasks behind it wait
  ASSERT_TRUE(held.Up());
  TfrmBackup w;
  w.resize(640, 480);
  auto a = std::make_unique<TFTPAccount>();
  a->AccountName = QStringLiteral("Far");
  a->Host = QStringLiteral("127.0.0.246:2123");
  a->UserName = QStringLiteral("backup");
  a->Password = QStringLiteral("x");
  // It is the first account and so gets the id 1, the one QueueFtpBackup() names in its jobs.
  w.BackupMgr()->FTPAccounts()->Add(std::move(a));
  w.BackupMgr()->FTPAccounts()->SaveToVelm();
  w.InitData();
  w.show();
  w.BackupTree->CheckAllClick();
  ChooseDestination(w, QStringLiteral("Far"));
  // Waits until the first task hangs at the server before two more are queued, so it is certain
  // which of the three is the running one.
  ASSERT_TRUE(WaitUntil([&] { return held.Held() == 1; }, 60000));
  QueueFtpBackup();  // two more, as schedules queue them
  QueueFtpBackup();
  Tick(w);
  ASSERT_EQ(w.BackupMgr()->TaskQueue()->Count(), 3);
  const int running = w.BackupMgr()->TaskQueue()->GetCurrentTaskId();
  EXPECT_EQ(w.stCurrentStatus->text(), QStringLiteral("Status: Uploading the backup to FTP"));
  EXPECT_EQ(w.stStatusText->text(), w.stCurrentStatus->text());
  // "Backup now..." waits while the queue holds tasks.
  ClickNavigation(w, QStringLiteral("  Backup"));
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpBackup);
  EXPECT_FALSE(w.btnBackupNow->isEnabled());
  ClickNavigation(w, QStringLiteral("  Status and Log"));
  ASSERT_EQ(w.ActivePage(), TfrmBackup::bpLog);
  EXPECT_FALSE(w.hypCancel->isHidden());
  ASSERT_FALSE(w.hypShowQueue->isHidden());

  QTest::mouseClick(w.hypShowQueue, Qt::LeftButton);
  ASSERT_TRUE(w.QueueForm()->isVisible());
  const auto& rows = w.QueueForm()->Rows();
  ASSERT_EQ(int(rows.size()), 3);
  EXPECT_EQ(rows[1].Frame->objectName(), QStringLiteral("rameTaskQueueItem_%1").arg(rows[1].TaskId));
  EXPECT_EQ(rows[1].Status->text(), QStringLiteral("Waiting to start"));
  EXPECT_EQ(rows[1].Cancel->text(), QStringLiteral("Cancel task"));
  // A click inside keeps the popup; a click elsewhere only hides it.
  QTest::mouseClick(rows[0].Status, Qt::LeftButton);
  EXPECT_TRUE(w.QueueForm()->isVisible());
  QTest::mouseClick(w.lvLog->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w.QueueForm()->isVisible());
  Tick(w);
  // Hiding the popup cancels nothing: all three tasks are still there after the refresh.
  EXPECT_EQ(w.BackupMgr()->TaskQueue()->Count(), 3);
  QTest::mouseClick(w.hypShowQueue, Qt::LeftButton);
  ASSERT_TRUE(w.QueueForm()->isVisible());
  QTest::mouseClick(rows[1].Cancel, Qt::LeftButton);
  // The row changes at once to show that the request was made. The daemon's own state is looked at
  // only after the ticks below.
  EXPECT_EQ(rows[1].Cancel->text(), QStringLiteral("Cancelled"));
  EXPECT_FALSE(rows[1].Cancel->isEnabled());
  Tick(w);
  // The cancelled task keeps its place until its turn comes, so the count stays at 3 and the task
  // behind it is still at index 2.
  ASSERT_EQ(w.BackupMgr()->TaskQueue()->Count(), 3);
  EXPECT_EQ(w.BackupMgr()->TaskQueue()->Items(1)->Status, TaskState::Canceled);
  EXPECT_EQ(w.BackupMgr()->TaskQueue()->Items(2)->Status, TaskState::ReadyToStart);
  QTest::mouseClick(w.QueueForm()->btnCancelAll, Qt::LeftButton);
  EXPECT_FALSE(w.QueueForm()->isVisible());

  // "Cancel" asks the system to stop the running task; the refresh a moment later shows it
  // stopping or gone.
  QTest::mouseClick(w.hypCancel, Qt::LeftButton);
  // Two outcomes are right here: the task is still stopping and says so, or it has already left
  // the queue and the lookup gives null. The default text makes the comparison hold for the second
  // case.
  const TTaskStatus* t = w.BackupMgr()->TaskQueue()->GetStatusById(running);
  EXPECT_EQ(t ? t->StatusText : QStringLiteral("Cancelling"), QStringLiteral("Cancelling"));

  // Once the system has emptied the queue the next refresh hides "Cancel" and enables "Backup now...".
  held.Release();
  // The server is released before the wait, because the running task hangs at it and the queue
  // could otherwise stay occupied.
  system->sim->backup().wait_idle();
  Tick(w);
  EXPECT_TRUE(w.BackupMgr()->TaskQueue()->Empty());
  EXPECT_TRUE(w.hypCancel->isHidden());
  EXPECT_TRUE(w.hypShowQueue->isHidden());
  EXPECT_EQ(w.stStatusText->text(), QStringLiteral("Status: idle"));
  ClickNavigation(w, QStringLiteral("  Backup"));
  EXPECT_TRUE(w.btnBackupNow->isEnabled());
  EXPECT_EQ(held.Held(), 1);  // the cancelled tasks never ran
}
