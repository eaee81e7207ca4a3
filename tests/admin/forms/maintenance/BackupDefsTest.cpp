// The backup daemon's queue, FTP accounts and schedules against a velmsim system: what is stored
// comes back, texts keep their characters, passwords are never read back.
#include "core/ServerRecords.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLocale>

#include "BackupDefs.h"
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

namespace {

using namespace BackupDefs;

// One environment for the whole binary, with the fixed style and font of the window pictures.
::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

constexpr const char* kPassword = "BackupDefs-Test-Pw1";

TEST(FTPAccount, UrlsAndNames) {
  TFTPAccount a;
  a.Host = QStringLiteral("192.0.2.10:2121");
  a.SetPath(QStringLiteral("backups"));
  EXPECT_EQ(a.GetUrl(), QStringLiteral("ftp://192.0.2.10:2121/backups"));
  EXPECT_EQ(a.Path(), QStringLiteral("/backups"));
  a.UserName = QStringLiteral("op");
  a.Proto = Protocol::Sftp;
  a.AccountName = QStringLiteral("Store");
  EXPECT_EQ(a.GetUrl(), QStringLiteral("sftp://op@192.0.2.10:2121/backups"));
  EXPECT_EQ(a.FullAccountName(), QStringLiteral("Store  \u2014  sftp://op@192.0.2.10:2121/backups"));
  a.Password = QStringLiteral("secret");
  EXPECT_FALSE(a.GetUrl().contains(QStringLiteral("secret")));
}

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
  l.Remove(l.Items(1));
  EXPECT_EQ(l.FindById(4), nullptr);
  EXPECT_EQ(l.Count(), 3);
}

TEST(Schedule, TriggerTexts) {
  const QLocale loc = QLocale::system();
  const QString at = QStringLiteral(" at ") + loc.toString(QTime(7, 5, 0), QLocale::ShortFormat);
  TBackupScheduledTask t;
  t.Hour = 7;
  t.Minute = 5;
  t.Freq = Frequency::Daily;
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Daily") + at);
  t.Freq = Frequency::Weekly;
  t.Day = 0;
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Weekly on ") + loc.dayName(7, QLocale::ShortFormat) + at);
  t.Freq = Frequency::Monthly;
  t.Day = 15;
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Monthly on 15 day  at ") + loc.toString(QTime(7, 5, 0), QLocale::ShortFormat));
  t.Freq = Frequency::Once;
  const QDateTime chosen(QDate(2026, 3, 29), QTime(0, 0));
  t.Day = TBackupScheduledTask::LocalToDay(chosen);
  EXPECT_EQ(t.Day % 86400, 0);  // no time-zone shift
  EXPECT_EQ(t.TriggerAsString(), QStringLiteral("Once on ") + loc.toString(chosen.date(), QLocale::ShortFormat) + at);
  t.Freq = Frequency::Never;
  EXPECT_THROW(t.TriggerAsString(), std::logic_error);
  TBackupScheduledTask fresh;
  EXPECT_EQ(fresh.Freq, Frequency::Once);
  EXPECT_EQ(fresh.Hour, 20);
  EXPECT_LE(std::llabs(TBackupScheduledTask::DayToLocal(fresh.Day).secsTo(QDateTime::currentDateTime())), 5);
}

class BackupDaemonLists : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(246u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.246"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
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
    IPC_BackupDaemon::XFTPAccountList_Free(&l);
    return out;
  }
  std::string StoredPassword(int id) { return StoredField(id, true); }
  std::string StoredUrl(int id) { return StoredField(id, false); }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(BackupDaemonLists, AnEmptyQueueIsIdle) {
  TBackupTaskQueue q;
  q.Reload();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.GetCurrentStatus(), QStringLiteral("idle"));
  EXPECT_EQ(q.GetCurrentStatusDescription(), QString());
  EXPECT_EQ(q.GetCurrentTaskId(), -1);
  EXPECT_EQ(q.GetStatusById(1), nullptr);
}

TEST_F(BackupDaemonLists, AccountsComeBackWithoutPasswords) {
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
  auto b = std::make_unique<TFTPAccount>();
  b->Host = QStringLiteral("ftp.example.org");
  l.Add(std::move(b));
  l.SaveToVelm();
  EXPECT_TRUE(l.Items(0)->Password.isEmpty());

  TFTPAccountList r;
  r.LoadFromVelm();
  ASSERT_EQ(r.Count(), 2);
  EXPECT_EQ(r.LastId(), 2);
  EXPECT_EQ(r.Items(0)->AccountName, QStringLiteral("Caf\u00e9"));
  EXPECT_EQ(r.Items(0)->Host, QStringLiteral("192.0.2.10:2121"));
  EXPECT_EQ(r.Items(0)->Path(), QStringLiteral("/backups"));
  EXPECT_FALSE(r.Items(0)->PassiveMode);
  EXPECT_EQ(r.Items(0)->Proto, Protocol::Ftps);
  EXPECT_TRUE(r.Items(0)->Password.isEmpty());
  EXPECT_EQ(r.Items(1)->Path(), QStringLiteral("/"));

  // Saving the list again without passwords keeps the stored ones; a new one replaces it.
  r.Items(1)->Password = QStringLiteral("Second-Pw");
  r.SaveToVelm();
  EXPECT_EQ(StoredPassword(1), "Ftp-Pw");
  EXPECT_EQ(StoredPassword(2), "Second-Pw");
  // The daemon composes the transfer address from the protocol and host/path.
  EXPECT_EQ(StoredUrl(1), "192.0.2.10:2121/backups");
}

TEST_F(BackupDaemonLists, SchedulesKeepTheirFields) {
  TBackupScheduledTaskList l;
  auto t = std::make_unique<TBackupScheduledTask>();
  t->Freq = Frequency::Weekly;
  t->Day = 3;
  t->Hour = 23;
  t->Minute = 59;
  t->FtpAccountId = 2;
  t->FtpDir = QStringLiteral("Sicherung \u00fcber Nacht \u4e2d");
  t->Description = QStringLiteral("N\u00e4chtlich \u2013 \u4e2d\u6587");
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
  EXPECT_EQ(s.FtpDir, QStringLiteral("Sicherung \u00fcber Nacht \u4e2d"));
  EXPECT_EQ(s.Description, QStringLiteral("N\u00e4chtlich \u2013 \u4e2d\u6587"));
  EXPECT_EQ(s.FilePolicy, NamePolicy::UserDefined);
  EXPECT_EQ(s.BackupItems, (QStringList{QStringLiteral("config"), QStringLiteral("voicemail")}));
  EXPECT_EQ(r.FindByFtpAccountId(2), r.Items(0));
  EXPECT_EQ(r.FindByFtpAccountId(1), nullptr);
}

TEST_F(BackupDaemonLists, AQueuedFtpBackupShowsInTheQueue) {
  // An account whose address carries no scheme: the daemon takes it from the protocol. Nothing
  // listens on the port, so the task ends failed.
  TFTPAccountList accounts;
  auto a = std::make_unique<TFTPAccount>();
  a->Host = QStringLiteral("127.0.0.247:1");
  a->SetPath(QStringLiteral("store"));
  accounts.Add(std::move(a));
  accounts.SaveToVelm();

  IPC_BackupDaemon::XItemListFTP job;
  IPC_BackupDaemon::XItemListFTP_Construct(&job);
  job.menu_.len = 1;
  job.menu_.val = static_cast<IPC_BackupDaemon::XItem*>(XRPC_Alloc(sizeof(IPC_BackupDaemon::XItem)));
  std::memset(static_cast<void*>(job.menu_.val), 0, sizeof(IPC_BackupDaemon::XItem));
  job.menu_.val[0].id_ = XRPC_Strdup(Sim_Backup::kItemDatabase);
  job.ftpAccountID_ = 1;
  job.ftpDir_ = XRPC_Strdup("nightly");
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  EXPECT_EQ(BD_BackupToFTP(&job), IPC_BackupDaemon::BKP_RESULT_SUCCESS);
  IPC_BackupDaemon::XItemListFTP_Free(&job);
  system->sim->backup().wait_idle();

  TBackupTaskQueue q;
  q.Reload();
  ASSERT_EQ(q.Count(), 1);
  const TTaskStatus* t = q.Items(0);
  EXPECT_EQ(q.GetCurrentTaskId(), t->Id);
  EXPECT_EQ(q.GetStatusById(t->Id), t);
  EXPECT_EQ(q.GetCurrentStatusDescription(), QStringLiteral("Backup to FTP nightly"));
  EXPECT_EQ(t->Status, TaskState::Failed);
  EXPECT_EQ(q.GetCurrentStatus(), t->StatusText);
  EXPECT_LE(std::llabs(t->StartTime.toSecsSinceEpoch() - before), 60);
}

}  // namespace
