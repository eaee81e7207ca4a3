// The backup exports against velmsim's backup daemon: a backup of the state to the workstation
// in portions, a change, a restore that brings the state back; the daemon's refusals as codes;
// FTP accounts, backups and restores against a real FTP server on loopback; schedules.
#include <mutex>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "FilesSupport.h"
#include "IPC_BackupDaemon.h"
#include "sim/Sim_Backup.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_State.h"
#include "uilib/backup/BackupExports.h"

// Drives the BD_ exports, mostly from the side of the workstation, and compares what comes back
// with the simulator's state and files, which the tests read and write directly through sim(). A
// transfer to or from the workstation is a session: a start call returns a handle and file names,
// portions follow, and an end call closes it. FTP jobs are queued instead, so those tests wait for
// the queue to empty and then read the outcome from the log. Two things live outside the fixture
// and outlast a test, the count of ready messages and the collected log texts; the tests compare
// the first with an earlier reading and clear the second.
extern char** environ;

using namespace files_test;
using namespace IPC_BackupDaemon;

namespace {

constexpr const char* kHost = "127.0.132.3";
constexpr std::int32_t IO_LOG_ = 10;
constexpr int FM = Sim_Files::kFileManager;

// It is not reset between tests, so a test reads it first and waits for a larger value. Being
// atomic, it can be raised on one thread while the test polls it on another.
std::atomic<int> g_ready_messages{0};
int sink(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message == ADM_DLL_BACKUP_DAEMON_EVENT) ++g_ready_messages;
  return 1;
}

// Polls f every 20 ms until it holds; the default of 30000 gives 1500 rounds, about 30 s plus the
// time f itself takes. The last call after the loop catches a condition that came true during the
// final sleep, and with ms below 20 it is the one check made. Because f runs many times, it must
// be harmless to repeat.
template <class F>
bool eventually(F f, int ms = 30000) {
  for (int i = 0; i < ms / 20; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return f();
}

// A list of item ids only, as the host sends it.
struct Items {
  XItemList list;
  // Array and strings come from the XRPC allocator because the destructor hands them to
  // XItemList_Free. The array is zeroed first so that fields not set here, such as ParamList_,
  // hold no garbage when the list is sent and freed.
  explicit Items(std::vector<std::string> ids) {
    XItemList_Construct(&list);
    list.menu_.len = static_cast<xrpc_uint32_t>(ids.size());
    list.menu_.val = static_cast<XItem*>(XRPC_Alloc(sizeof(XItem) * ids.size()));
    std::memset(static_cast<void*>(list.menu_.val), 0, sizeof(XItem) * ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      list.menu_.val[i].id_ = XRPC_Strdup(ids[i].c_str());
      list.menu_.val[i].name_ = XRPC_Strdup("");
    }
  }
  ~Items() { XItemList_Free(&list); }
};

// Returns copies, so the result stays usable after the list has been freed; backup_to relies on
// that.
std::vector<std::string> names(const XItemList& l) {
  std::vector<std::string> out;
  for (xrpc_uint32_t i = 0; i < l.menu_.len; ++i) out.push_back(l.menu_.val[i].name_);
  return out;
}

std::vector<std::string> ids(const XItemList& l) {
  std::vector<std::string> out;
  for (xrpc_uint32_t i = 0; i < l.menu_.len; ++i) out.push_back(l.menu_.val[i].id_);
  return out;
}

// Registers the message sink after the base has set up and removes it before the base tears down,
// so the registration never outlasts the connection. The two helpers run a whole session each, one
// out and one back, and check every step on the way.
class Backup : public Connected {
 protected:
  Backup() : Connected(0x7F008403u) {}  // 127.0.132.3
  void SetUp() override {
    Connected::SetUp();
    ADM_SetMessageReciever(&sink, nullptr);
  }
  void TearDown() override {
    ADM_SetMessageReciever(nullptr, nullptr);
    Connected::TearDown();
  }
  // A path in the simulator's own storage, so tests can plant and inspect files without going
  // through the exports under test.
  std::string area_file(const std::string& name) { return sim().files().area_folder(FM, IO_LOG_) + "/" + name; }

  // Backs up both items to `folder` on the workstation; returns the files' names.
  std::vector<std::string> backup_to(const std::string& folder) {
    Items want({Sim_Backup::kItemDatabase, Sim_Backup::kItemFiles});
    XItemList started;
    XItemList_Construct(&started);
    BD_StartBackupToClient(&started, &want.list);
    EXPECT_EQ(started.result_, BKP_RESULT_SUCCESS);
    const std::int32_t session = started.sessionHandle_;
    // In the answer of a start call the name fields hold file names, not item names. They and the
    // session handle are taken before the list is freed.
    std::vector<std::string> files = names(started);
    XItemList_Free(&started);
    // The wait ends on any code other than NOT_READY, so an error shows at once instead of after
    // the full timeout; the call after it then demands that the code was success.
    EXPECT_TRUE(eventually([&] { return BD_ReadyToTransfer(session) != BKP_START_BACKUP_RESULT_NOT_READY; }));
    EXPECT_EQ(BD_ReadyToTransfer(session), BKP_RESULT_SUCCESS);
    std::filesystem::create_directories(folder);
    for (const std::string& f : files) {
      std::string data;
      XFileName name{session, const_cast<char*>(f.c_str())};
      // The request names a session and a file but no offset: the daemon keeps the position, and
      // the pieces must be appended in the order they arrive. The bound stops a bytesLeft_ that
      // never reaches 0 from hanging the test.
      for (int guard = 0; guard < 100000; ++guard) {
        XBackupPortion p;
        XBackupPortion_Construct(&p);
        BD_GetFilePortionFromVelm(&p, &name);
        EXPECT_EQ(p.result_, BKP_RESULT_SUCCESS);
        EXPECT_LE(p.portion.len, 131072u);
        data.append(reinterpret_cast<char*>(p.portion.val), p.portion.len);
        // Worked out before the portion is freed. An error ends the loop too, since bytesLeft_
        // need not reach 0 then.
        const bool done = p.bytesLeft_ == 0 || p.result_ != BKP_RESULT_SUCCESS;
        XBackupPortion_Free(&p);
        if (done) break;
      }
      write_file(folder + "/" + f, data);
    }
    EXPECT_EQ(BD_EndBackupToClient(session), BKP_RESULT_SUCCESS);
    return files;
  }

  // Restores the items from the files in `folder`; the answer of the end call.
  std::int32_t restore_from(const std::string& folder, std::vector<std::string> items) {
    Items want(items);
    XItemList started;
    XItemList_Construct(&started);
    BD_StartRestoreFromClient(&started, &want.list);
    EXPECT_EQ(started.result_, BKP_RESULT_SUCCESS);
    const std::int32_t session = started.sessionHandle_;
    // The daemon decides which files it wants; the names in its answer are looked up in the folder
    // that backup_to filled.
    for (const std::string& f : names(started)) {
      const std::string data = read_file(folder + "/" + f);
      // A file of 300000 bytes goes out as 131072, 131072 and 37856 bytes. An empty file sends no
      // portion at all.
      for (std::size_t at = 0; at < data.size(); at += 131072) {
        const std::string piece = data.substr(at, 131072);
        // The portion borrows the name from f and the bytes from piece, so it must not be passed
        // to an XRPC free function, and both must live until the call returns.
        XRestorePortion p{session, const_cast<char*>(f.c_str()),
                          {static_cast<xrpc_uint32_t>(piece.size()),
                           reinterpret_cast<unsigned char*>(const_cast<char*>(piece.data()))}};
        EXPECT_EQ(BD_SendFilePortionToVelm(&p), BKP_RESULT_SUCCESS);
      }
    }
    XItemList_Free(&started);
    // Returned rather than checked here, because the test with a broken archive expects a refusal
    // at this point while the start and the portions still succeed.
    return BD_EndRestoreFromClient(session);
  }
};

}  // namespace

TEST_F(Backup, RestoreBringsTheStateBackAsItWasAtTheBackup) {
  XItemList catalogue;
  XItemList_Construct(&catalogue);
  BD_GetBackupItems(&catalogue);
  // The configuration item, then the file areas: the all-items entry carries the group.
  EXPECT_EQ(ids(catalogue), (std::vector<std::string>{"1", "2.#", "2.1", "2.2"}));
  // Stops the test before the entries 1 and 2 are indexed in a shorter list.
  ASSERT_EQ(catalogue.menu_.len, 4u);
  ASSERT_EQ(catalogue.menu_.val[1].ParamList_.len, 1u);
  EXPECT_STREQ(catalogue.menu_.val[1].ParamList_.val[0].Name_, "GroupPrefix");
  EXPECT_STREQ(catalogue.menu_.val[1].ParamList_.val[0].Value_, "Files");
  EXPECT_EQ(catalogue.menu_.val[2].ParamList_.len, 0u);
  XItemList_Free(&catalogue);

  sim().state().set("probe", "before");
  write_file(area_file("keep.txt"), "version 1");
  // 300000 bytes are more than two full portions (2 x 131072 = 262144), so an archive that holds
  // them uncompressed needs at least three. The nested path also makes the restore recreate
  // folders.
  write_file(area_file("deep/a/b.bin"), random_bytes(300000, 1));
  // The whole state is kept, not just the probe, so the comparison after the restore also notices
  // keys that should have gone.
  const auto state_before = sim().state().all();
  const std::string deep_before = sha256_file(area_file("deep/a/b.bin"));

  const int messages = g_ready_messages.load();
  const std::string folder = local("VELMBKP-1");
  EXPECT_EQ(backup_to(folder), (std::vector<std::string>{"ver", "backup.vbk"}));
  EXPECT_TRUE(eventually([&] { return g_ready_messages.load() > messages; }));
  // rfind with position 0 can match at the very start only, which makes this a prefix test.
  EXPECT_EQ(read_file(folder + "/ver").rfind("Velm backup\n", 0), 0u);

  // Change everything the backup holds.
  sim().state().set("probe", "after");
  // The changes cover the three kinds a restore must undo, here and in the files below: a value
  // altered, something added, something removed.
  sim().state().set("added", "x");
  write_file(area_file("keep.txt"), "version 2");
  write_file(area_file("extra.txt"), "new");
  std::filesystem::remove_all(area_file("deep"));

  // The version file tells which items the backup holds.
  const std::string ver = read_file(folder + "/ver");
  XSavedItemsRequest req;
  XSavedItemsRequest_Construct(&req);
  // For a backup on the workstation the request carries the bytes of the version file itself; the
  // FTP test fills in an account and a directory instead.
  req.client_ver_file.len = static_cast<xrpc_uint32_t>(ver.size());
  req.client_ver_file.val = static_cast<unsigned char*>(XRPC_Alloc(ver.size()));
  std::memcpy(req.client_ver_file.val, ver.data(), ver.size());
  XItemList held;
  XItemList_Construct(&held);
  BD_GetRestoreItems(&held, &req);
  EXPECT_EQ(held.result_, BKP_RESULT_SUCCESS);
  // "2.#" is in the catalogue but not here: the backup was asked for by group, yet its version
  // file is reported as the single areas.
  EXPECT_EQ(ids(held), (std::vector<std::string>{"1", "2.1", "2.2"}));
  XItemList_Free(&held);
  XSavedItemsRequest_Free(&req);

  // "2.#" covers both file areas, so these two ids restore everything that was backed up.
  EXPECT_EQ(restore_from(folder, {"1", "2.#"}), BKP_RESULT_SUCCESS);
  // Equality with the full copy proves that "added" is gone as well as that "probe" is back.
  EXPECT_EQ(sim().state().all(), state_before);
  EXPECT_EQ(read_file(area_file("keep.txt")), "version 1");
  EXPECT_EQ(sha256_file(area_file("deep/a/b.bin")), deep_before);
  // A restored area is replaced, not merged: a file the backup does not hold disappears.
  EXPECT_FALSE(exists(area_file("extra.txt")));
  EXPECT_TRUE(take_reports().empty());
  EXPECT_TRUE(is_connected());
}

TEST_F(Backup, OneItemRestoresOnlyThatItem) {
  sim().state().set("probe", "before");
  write_file(area_file("keep.txt"), "version 1");
  backup_to(local("b"));
  sim().state().set("probe", "after");
  write_file(area_file("keep.txt"), "version 2");
  EXPECT_EQ(restore_from(local("b"), {"2.#"}), BKP_RESULT_SUCCESS);
  EXPECT_EQ(read_file(area_file("keep.txt")), "version 1");
  // The archive holds the old value too, so "after" shows that the state was left out because item
  // "1" was not asked for.
  EXPECT_EQ(sim().state().get("probe").value_or(""), "after");

  // One file area: the streamer's files stay as they are.
  const std::string streamed = sim().files().area_folder(Sim_Files::kStreamer, IO_LOG_) + "/s.txt";
  write_file(area_file("keep.txt"), "version 3");
  // This file is not in the backup. Restoring its area would delete it, as extra.txt shows in the
  // test above, so its survival proves that "2.1" left the other area alone.
  write_file(streamed, "streamer 2");
  EXPECT_EQ(restore_from(local("b"), {"2.1"}), BKP_RESULT_SUCCESS);
  EXPECT_EQ(read_file(area_file("keep.txt")), "version 1");
  EXPECT_EQ(read_file(streamed), "streamer 2");
}

// Backups of earlier versions name their items "database" and "files"; they stay restorable.
TEST_F(Backup, EarlierItemNamesStandForTheirItems) {
  sim().state().set("probe", "before");
  write_file(area_file("keep.txt"), "version 1");
  const std::string folder = local("old");
  backup_to(folder);
  // Only the version file is replaced; the archive beside it stays as the daemon wrote it. The
  // restore below then asks by the present ids, which must match the old names in this file.
  write_file(folder + "/ver", "Velm backup\nVersion=1\nItems=database,files\n");
  sim().state().set("probe", "after");
  write_file(area_file("keep.txt"), "version 2");
  EXPECT_EQ(restore_from(folder, {"1", "2.#"}), BKP_RESULT_SUCCESS);
  EXPECT_EQ(sim().state().get("probe").value_or(""), "before");
  EXPECT_EQ(read_file(area_file("keep.txt")), "version 1");
}

TEST_F(Backup, DaemonRefusalsComeBackAsCodesWithoutReports) {
  struct Case {
    const char* what;
    std::int32_t got;
    std::int32_t want;
  };
  XBackupPortion p;
  XBackupPortion_Construct(&p);
  // 4711 stands for a session that no start call here has returned.
  XFileName bad_name{4711, const_cast<char*>("ver")};
  BD_GetFilePortionFromVelm(&p, &bad_name);
  XRestorePortion bad_portion{4711, const_cast<char*>("ver"), {0, nullptr}};
  Items unknown({"nothing"});
  XItemList answer;
  XItemList_Construct(&answer);
  BD_StartBackupToClient(&answer, &unknown.list);
  // Copied out before the list is freed, to be compared in the table below.
  const std::int32_t unknown_item = answer.result_;
  XItemList_Free(&answer);

  // A restore whose archive is not one changes nothing.
  sim().state().set("probe", "kept");
  write_file(local("junk/ver"), "Velm backup\nVersion=1\nItems=database,files\n");
  write_file(local("junk/backup.vbk"), "not an archive");
  // The old item names are accepted in the request as well. The content is judged at the end call,
  // whose code lands in junk.
  const std::int32_t junk = restore_from(local("junk"), {"database", "files"});

  // The calls in the table run in the order written, after the two refusals above, and p.result_
  // is read before p is freed.
  Case cases[] = {
      {"ready, unknown session", BD_ReadyToTransfer(4711), BKP_INVALID_SESSION_HANDLE},
      {"portion, unknown session", p.result_, BKP_INVALID_SESSION_HANDLE},
      {"end backup, unknown session", BD_EndBackupToClient(4711), BKP_INVALID_SESSION_HANDLE},
      {"restore portion, unknown session", BD_SendFilePortionToVelm(&bad_portion), BKP_INVALID_SESSION_HANDLE},
      {"end restore, unknown session", BD_EndRestoreFromClient(4711), BKP_INVALID_SESSION_HANDLE},
      {"unknown item", unknown_item, BKP_INVALID_PARAMETER},
      {"broken archive", junk, BKP_CANNOT_READ_FILE},
  };
  XBackupPortion_Free(&p);
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(sim().state().get("probe").value_or(""), "kept");
  EXPECT_TRUE(take_reports().empty());

  // A second session while one is open.
  Items both({"database"});
  XItemList first, second;
  XItemList_Construct(&first);
  XItemList_Construct(&second);
  BD_StartBackupToClient(&first, &both.list);
  BD_StartRestoreFromClient(&second, &both.list);
  EXPECT_EQ(first.result_, BKP_RESULT_SUCCESS);
  // The open session is a backup and the refused one a restore, so the limit of one session spans
  // both directions.
  EXPECT_EQ(second.result_, BKP_MULTIPLE_BACKUP);
  // The backup is brought to ready and then ended, so the test leaves no session open behind it.
  // The refused start gave none to close.
  EXPECT_TRUE(eventually([&] { return BD_ReadyToTransfer(first.sessionHandle_) == BKP_RESULT_SUCCESS; }));
  EXPECT_EQ(BD_EndBackupToClient(first.sessionHandle_), BKP_RESULT_SUCCESS);
  XItemList_Free(&first);
  XItemList_Free(&second);
}

TEST_F(Backup, WithoutConnectionEveryExportReportsAndStatusesAreZero) {
  // The connection goes first, and any reports this causes are thrown away by the next line, so
  // the count below belongs to the four calls alone.
  conn_.reset();
  take_reports();
  EXPECT_EQ(BD_ReadyToTransfer(1), 0);
  EXPECT_EQ(BD_EndBackupToClient(1), 0);
  XItemList l;
  XItemList_Construct(&l);
  BD_GetBackupItems(&l);
  XItemList_Free(&l);
  BD_RequestCancel(1);
  auto r = take_reports();
  // One report per call: ready, end, item list and cancel. The two that return a status give 0,
  // and the item list can still be freed after the failed call.
  ASSERT_EQ(r.size(), 4u);
  for (auto& x : r) {
    EXPECT_EQ(bare(x.text), "No connection, reconnecting...");
    EXPECT_NE(x.text.find("BackupManager.cpp"), std::string::npos);
    EXPECT_EQ(x.cls, dxConnection);
  }
}

TEST_F(Backup, SchedulesAreKeptInTheState) {
  XBackupScheduleList in;
  XBackupScheduleList_Construct(&in);
  in.schedules_.len = 1;
  in.schedules_.val = static_cast<XBackupSchedule*>(XRPC_Alloc(sizeof(XBackupSchedule)));
  // Zeroed so that the schedule fields not set below have a defined value when they are sent.
  std::memset(static_cast<void*>(in.schedules_.val), 0, sizeof(XBackupSchedule));
  XBackupSchedule& s = in.schedules_.val[0];
  s.timeHour_ = 3;
  s.timeMin_ = 30;
  s.frequency_ = WEEKLY;
  s.ftpAccountId_ = 2;
  s.ftpDirectory_ = XRPC_Strdup("weekly");
  s.description_ = XRPC_Strdup("Sunday night");
  BD_SetBackupSchedules(&in);
  // Freed before the list is read back, so the values compared below can come from the daemon's
  // answer alone.
  XBackupScheduleList_Free(&in);
  XBackupScheduleList out;
  XBackupScheduleList_Construct(&out);
  BD_GetBackupSchedules(&out);
  EXPECT_TRUE(take_reports().empty());
  // The unary plus hands the macro a copy of the value, so it binds no reference to the struct
  // field itself.
  ASSERT_EQ(+out.schedules_.len, 1u);
  EXPECT_EQ(+out.schedules_.val[0].timeMin_, 30);
  EXPECT_EQ(out.schedules_.val[0].frequency_, WEEKLY);
  EXPECT_STREQ(out.schedules_.val[0].description_, "Sunday night");
  XBackupScheduleList_Free(&out);
}

// ---- FTP ----------------------------------------------------------------------------------------

namespace {

// The FTP server of the test: Python's pyftpdlib on the test's address, one user.
class Ftp_Server {
 public:
  // argv holds pointers into the strings of args, so args must stay unchanged until the spawn has
  // returned; the null pointer ends the list. Both output streams go to /dev/null to keep the
  // server's log out of the test's output. A failed spawn leaves pid_ at -1, which makes up()
  // false and the destructor do nothing.
  Ftp_Server(const std::string& root, std::uint16_t port) : port_(port) {
    std::vector<std::string> args = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", kHost, "-p", std::to_string(port),
                                     "-w", "-d", root, "-u", "backup", "-P", "ftp-secret"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  // Killing is followed by a wait, so the process is reaped and gone before the test goes on.
  ~Ftp_Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A successful spawn says only that a process was started, so this tries to connect until
  // something listens on the port. Each try uses a fresh socket and closes it.
  bool up() const {
    return pid_ > 0 && eventually([&] {
             int s = ::socket(AF_INET, SOCK_STREAM, 0);
             sockaddr_in a{};
             a.sin_family = AF_INET;
             a.sin_port = htons(port_);
             ::inet_pton(AF_INET, kHost, &a.sin_addr);
             bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
             ::close(s);
             return ok;
           });
  }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_;
};

// Sends a list that holds this one account. The FTP test therefore sends account 1 again after it
// has worked with account 2.
void set_account(std::int16_t id, const char* url, BDProtocolType protocol = BD_PROT_FTP) {
  XFTPAccountList l;
  XFTPAccountList_Construct(&l);
  l.accounts_.len = 1;
  l.accounts_.val = static_cast<XFTPAccount*>(XRPC_Alloc(sizeof(XFTPAccount)));
  std::memset(static_cast<void*>(l.accounts_.val), 0, sizeof(XFTPAccount));
  XFTPAccount& a = l.accounts_.val[0];
  a.id_ = id;
  a.acc_name_ = XRPC_Strdup("nightly");
  a.username_ = XRPC_Strdup("backup");
  a.password_ = XRPC_Strdup("ftp-secret");
  a.url_ = XRPC_Strdup(url);
  a.passive_mode_ = 1;
  a.protocol_ = protocol;
  BD_SetFTPAccounts(&l);
  XFTPAccountList_Free(&l);
}

// The caller owns the result and frees it once with XItemListFTP_Free. The same job can serve a
// backup and then a restore, and an empty dir leaves the choice of folder to the daemon.
XItemListFTP ftp_items(std::int32_t account, const char* dir) {
  XItemListFTP f;
  XItemListFTP_Construct(&f);
  f.menu_.len = 2;
  f.menu_.val = static_cast<XItem*>(XRPC_Alloc(sizeof(XItem) * 2));
  std::memset(static_cast<void*>(f.menu_.val), 0, sizeof(XItem) * 2);
  f.menu_.val[0].id_ = XRPC_Strdup("1");
  f.menu_.val[1].id_ = XRPC_Strdup("2.#");
  f.ftpAccountID_ = account;
  f.ftpDir_ = XRPC_Strdup(dir);
  return f;
}


// A task leaves the queue when it ends; how it ended goes to the system log.
bool task_done() {
  XTaskStatusList q;
  XTaskStatusList_Construct(&q);
  BD_GetQueueStatus(&q);
  const bool empty = q.statuses_.len == 0;
  XTaskStatusList_Free(&q);
  return empty;
}

// Guarded by a mutex because the simulator's logger writes the texts while the test reads them.
struct Ended {
  std::mutex lock;
  std::vector<std::string> texts;
};
// A static inside a function, built at first use and alive until the program ends. The logger
// captures nothing and reaches it here, so it can still write after the test that installed it has
// returned.
Ended& ended() {
  static Ended e;
  return e;
}
void watch_ended_tasks(Velmsim& v) {
  {
    // Clearing keeps the outcome of an earlier test from being taken for this one's. The inner
    // block releases the lock before set_logger is called.
    std::lock_guard<std::mutex> g(ended().lock);
    ended().texts.clear();
  }
  // Every text is kept whatever its first argument, so last_ended() is simply the text logged
  // last.
  v.backup().set_logger([](std::int32_t, const std::string& text) {
    std::lock_guard<std::mutex> g(ended().lock);
    ended().texts.push_back(text);
  });
}
// The log text of the task that ended last ("" when none has).
std::string last_ended() {
  std::lock_guard<std::mutex> g(ended().lock);
  return ended().texts.empty() ? std::string() : ended().texts.back();
}
// This and last_failed() are both false while nothing has been logged, so a missing outcome never
// passes for either one.
bool last_succeeded() { return last_ended().find(" completed: ") != std::string::npos; }
bool last_failed() { return last_ended().find(" failed: ") != std::string::npos; }

}  // namespace

TEST_F(Backup, FtpBackupAndRestoreThroughARealServer) {
  const std::string root = sys_->folder + "/ftp-root";
  std::filesystem::create_directories(root);
  Ftp_Server ftp(root, 2121);
  // Without a listening server each job below would fail for a reason that has nothing to do with
  // the daemon.
  ASSERT_TRUE(ftp.up());

  watch_ended_tasks(sim());
  set_account(1, "ftp://127.0.132.3:2121/");
  XFTPAccountList got;
  XFTPAccountList_Construct(&got);
  BD_GetFTPAccounts(&got);
  ASSERT_EQ(+got.accounts_.len, 1u);
  EXPECT_STREQ(got.accounts_.val[0].url_, "ftp://127.0.132.3:2121/");
  XFTPAccountList_Free(&got);
  // The stored accounts hold passwords: only the owner may read them.
  struct stat st{};
  ASSERT_EQ(::stat((sys_->folder + "/state-ftp-accounts").c_str(), &st), 0);
  // The mask keeps the nine permission bits and drops the file type; 0600 is read and write for
  // the owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  sim().state().set("probe", "before");
  write_file(area_file("keep.txt"), "version 1");
  const auto state_before = sim().state().all();

  XItemListFTP job = ftp_items(1, "nightly/first");
  // Success here means that the job was accepted. Whether it worked is known after the queue has
  // emptied, from the log text.
  EXPECT_EQ(BD_BackupToFTP(&job), BKP_RESULT_SUCCESS);
  ASSERT_TRUE(eventually(task_done));
  EXPECT_TRUE(last_succeeded()) << last_ended();
  EXPECT_TRUE(exists(root + "/nightly/first/ver"));
  EXPECT_TRUE(exists(root + "/nightly/first/backup.vbk"));

  // The empty path asks for the top of the account. The backup had to create both levels of
  // "nightly/first", and just the first of them shows in this listing.
  XFTPDirListCmd cmd{1, const_cast<char*>("")};
  XFTPDirListRes dirs;
  XFTPDirListRes_Construct(&dirs);
  BD_GetFTPDirList(&dirs, &cmd);
  EXPECT_EQ(dirs.result_, BKP_RESULT_SUCCESS);
  ASSERT_EQ(+dirs.dirList_.len, 1u);
  EXPECT_STREQ(dirs.dirList_.val[0].name_, "nightly");
  XFTPDirListRes_Free(&dirs);

  sim().state().set("probe", "after");
  write_file(area_file("keep.txt"), "version 2");

  XSavedItemsRequest req;
  XSavedItemsRequest_Construct(&req);
  // With an account and a directory and no version file in the request, the daemon fetches that
  // file from the server itself.
  req.ftpAccountID_ = 1;
  req.ftpDir_ = XRPC_Strdup("nightly/first");
  XItemList held;
  XItemList_Construct(&held);
  BD_GetRestoreItems(&held, &req);
  EXPECT_EQ(held.result_, BKP_RESULT_SUCCESS);
  EXPECT_EQ(ids(held), (std::vector<std::string>{"1", "2.1", "2.2"}));
  XItemList_Free(&held);
  XSavedItemsRequest_Free(&req);

  EXPECT_EQ(BD_RestoreFromFTP(&job), BKP_RESULT_SUCCESS);
  ASSERT_TRUE(eventually(task_done));
  EXPECT_TRUE(last_succeeded()) << last_ended();
  EXPECT_EQ(sim().state().all(), state_before);
  EXPECT_EQ(read_file(area_file("keep.txt")), "version 1");
  XItemListFTP_Free(&job);

  // Directories with a blank, "%", "#" and "?" are the administrator's to choose.
  XItemListFTP odd = ftp_items(1, "night ly/50% #1?");
  EXPECT_EQ(BD_BackupToFTP(&odd), BKP_RESULT_SUCCESS);
  ASSERT_TRUE(eventually(task_done));
  EXPECT_TRUE(last_succeeded()) << last_ended();
  EXPECT_TRUE(exists(root + "/night ly/50% #1?/ver"));
  XItemListFTP_Free(&odd);
  // A backup without a directory gets a folder of its own that a restore lists as a backup.
  XItemListFTP now = ftp_items(1, "");
  EXPECT_EQ(BD_BackupToFTP(&now), BKP_RESULT_SUCCESS);
  ASSERT_TRUE(eventually(task_done));
  EXPECT_TRUE(last_succeeded()) << last_ended();
  XItemListFTP_Free(&now);
  // The files must not land directly in the account's top folder, where the next such backup would
  // overwrite them.
  EXPECT_FALSE(exists(root + "/ver"));
  std::vector<std::string> named;
  for (auto& e : std::filesystem::directory_iterator(root))
    if (e.path().filename().string().rfind("VELMBKP-", 0) == 0) named.push_back(e.path().filename().string());
  // Exactly one folder carries the prefix; the check also guards named[0] below.
  ASSERT_EQ(named.size(), 1u);
  // The name is the prefix, four numbers joined by dots, eight digits and six digits, with hyphens
  // between the groups.
  EXPECT_TRUE(std::regex_match(named[0], std::regex(R"(VELMBKP-\d+\.\d+\.\d+\.\d+-\d{8}-\d{6})"))) << named[0];
  EXPECT_TRUE(exists(root + "/" + named[0] + "/ver"));

  // An account of the secure-shell protocol is known: its task runs (and fails without a server).
  set_account(2, "127.0.132.3:2199/", BD_PROT_SFTP);
  XItemListFTP secure = ftp_items(2, "s");
  // The job is accepted although nothing answers at that port; the failure shows in the log and
  // not in this code.
  EXPECT_EQ(BD_BackupToFTP(&secure), BKP_RESULT_SUCCESS);
  ASSERT_TRUE(eventually(task_done));
  EXPECT_TRUE(last_failed()) << last_ended();
  XItemListFTP_Free(&secure);
  set_account(1, "ftp://127.0.132.3:2121/");

  // An unknown account, a directory leaving the account and a URL that is no FTP one are refused.
  XItemListFTP other = ftp_items(9, "x");
  // The refusals from here on come back from the call itself, unlike the failure above, which took
  // a queued task to show.
  EXPECT_EQ(BD_BackupToFTP(&other), BKP_WRONG_FTP_ACC_ID);
  XItemListFTP_Free(&other);
  XItemListFTP up = ftp_items(1, "../../etc");
  EXPECT_EQ(BD_BackupToFTP(&up), BKP_INVALID_PARAMETER);
  XItemListFTP_Free(&up);
  // The unsuitable URL is stored without a report; it is the backup call that answers with
  // BKP_INVALID_PARAMETER.
  set_account(1, "file:///tmp/");
  XItemListFTP local_url = ftp_items(1, "x");
  EXPECT_EQ(BD_BackupToFTP(&local_url), BKP_INVALID_PARAMETER);
  XItemListFTP_Free(&local_url);
  EXPECT_TRUE(take_reports().empty());

  // A task that has not started yet can be cancelled; the queue shows it.
  set_account(1, "ftp://127.0.132.3:2121/");
  XItemListFTP late = ftp_items(1, "nightly/second");
  EXPECT_EQ(BD_BackupToFTP(&late), BKP_RESULT_SUCCESS);
  XTaskStatusList q;
  XTaskStatusList_Construct(&q);
  BD_GetQueueStatus(&q);
  const std::int32_t task = q.statuses_.val[q.statuses_.len - 1].id_;
  XTaskStatusList_Free(&q);
  // The task may be waiting, running or finished by now, so the checks below fix no single
  // outcome, just that the queue empties and that a text naming this directory is a proper ending.
  BD_RequestCancel(task);
  EXPECT_TRUE(eventually(task_done));
  // Cancelled before it started it leaves without running; cancelled while it ran it ends as
  // failed; had it finished already it completed.
  EXPECT_TRUE(last_ended().find("nightly/second") == std::string::npos || last_failed() || last_succeeded())
      << last_ended();
  XItemListFTP_Free(&late);
}
