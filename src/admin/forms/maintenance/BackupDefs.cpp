#include "BackupDefs.h"

#include "core/Globals.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/backup/BackupExports.h"

#include "IPC_BackupDaemon.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace BackupDefs {

namespace {

QString bdUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
QString bdAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

// Texts of an in-record: kept alive here and pointed to by the record's fields.
struct BdTexts {
  std::vector<QByteArray> keep;
  char* add(QByteArray b) {
    keep.push_back(std::move(b));
    return keep.back().data();
  }
};

}  // namespace

// ---- task queue ----

TTaskStatus* TBackupTaskQueue::GetStatusById(int id) const {
  for (const auto& t : FItems)
    if (t->Id == id) return t.get();
  return nullptr;
}

void TBackupTaskQueue::Reload() {
  FItems.clear();
  IPC_BackupDaemon::XTaskStatusList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  BD_GetQueueStatus(&l);
  struct Guard {
    IPC_BackupDaemon::XTaskStatusList* p;
    ~Guard() { IPC_BackupDaemon::XTaskStatusList_Free(p); }
  } guard{&l};
  const qint64 diffMs = qint64(VelmTimeDifference() * 86400000.0);
  for (unsigned i = 0; i < l.statuses_.len; ++i) {
    const auto& s = l.statuses_.val[i];
    auto t = std::make_unique<TTaskStatus>();
    t->Id = s.id_;
    t->StatusText = bdUtf8(s.statusText_);
    t->Description = bdUtf8(s.description_);
    t->Status = TaskState(s.state_);
    t->StartTime = QDateTime::fromSecsSinceEpoch(s.startTime_).addMSecs(-diffMs);
    FItems.push_back(std::move(t));
  }
}

QString TBackupTaskQueue::GetCurrentStatus() const {
  return FItems.empty() ? QStringLiteral("idle") : FItems.front()->StatusText;
}

QString TBackupTaskQueue::GetCurrentStatusDescription() const {
  return FItems.empty() ? QString() : FItems.front()->Description;
}

int TBackupTaskQueue::GetCurrentTaskId() const { return FItems.empty() ? -1 : FItems.front()->Id; }

// ---- FTP accounts ----

QString TFTPAccount::Path() {
  if (!FPath.startsWith(QLatin1Char('/'))) FPath.prepend(QLatin1Char('/'));
  return FPath;
}

QString TFTPAccount::GetUrl() {
  static const char* const kPrefix[] = {"ftp", "ftps", "sftp"};
  const int p = std::clamp(int(Proto), 0, 2);
  QString rest;
  if (!UserName.isEmpty()) rest = UserName + QLatin1Char('@');
  rest += Host + Path();
  return QStringLiteral("%1://%2").arg(QLatin1String(kPrefix[p]), rest);
}

QString TFTPAccount::FullAccountName() {
  return QStringLiteral("%1  \u2014  %2").arg(AccountName, GetUrl());
}

void TFTPAccountList::Add(std::unique_ptr<TFTPAccount> a) {
  if (a->Id == 0) a->Id = ++FLastId;
  FLastId = std::max(FLastId, a->Id);
  FItems.push_back(std::move(a));
}

void TFTPAccountList::Remove(TFTPAccount* a) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [a](const auto& p) { return p.get() == a; }),
               FItems.end());
}

TFTPAccount* TFTPAccountList::FindById(int id) const {
  for (const auto& a : FItems)
    if (a->Id == id) return a.get();
  return nullptr;
}

void TFTPAccountList::LoadFromVelm() {
  IPC_BackupDaemon::XFTPAccountList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  BD_GetFTPAccounts(&l);
  struct Guard {
    IPC_BackupDaemon::XFTPAccountList* p;
    ~Guard() { IPC_BackupDaemon::XFTPAccountList_Free(p); }
  } guard{&l};
  FItems.clear();
  FLastId = 0;
  for (unsigned i = 0; i < l.accounts_.len; ++i) {
    const auto& r = l.accounts_.val[i];
    auto a = std::make_unique<TFTPAccount>();
    a->Id = r.id_;
    a->AccountName = bdAnsi(r.acc_name_);
    a->UserName = bdAnsi(r.username_);
    // Passwords are write-only: whatever comes back is not kept.
    a->Proto = Protocol(r.protocol_);
    a->PassiveMode = r.passive_mode_ == 1;
    const QString url = bdUtf8(r.url_);
    const qsizetype slash = url.indexOf(QLatin1Char('/'));
    if (slash < 0) {
      a->Host = url;
      a->SetPath(QStringLiteral("/"));
    } else {
      a->Host = url.left(slash);
      a->SetPath(url.mid(slash + 1));
    }
    FLastId = std::max(FLastId, a->Id);
    FItems.push_back(std::move(a));
  }
}

void TFTPAccountList::SaveToVelm() {
  BdTexts texts;
  std::vector<IPC_BackupDaemon::XFTPAccount> recs(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    TFTPAccount& a = *FItems[i];
    auto& r = recs[i];
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.id_ = static_cast<short>(a.Id);
    r.acc_name_ = texts.add(qtvcl::CodePage1252::FromUnicode(a.AccountName));
    r.username_ = texts.add(qtvcl::CodePage1252::FromUnicode(a.UserName));
    r.password_ = texts.add(a.Password.toUtf8());
    r.url_ = texts.add((a.Host + a.Path()).toUtf8());
    r.passive_mode_ = a.PassiveMode ? 1 : 0;
    r.protocol_ = IPC_BackupDaemon::BDProtocolType(a.Proto);
  }
  IPC_BackupDaemon::XFTPAccountList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.accounts_.len = unsigned(recs.size());
  l.accounts_.val = recs.data();
  BD_SetFTPAccounts(&l);
  // Sent once; the daemon keeps them.
  for (const auto& a : FItems) a->Password.clear();
}

// ---- scheduled backups ----

qint64 TBackupScheduledTask::LocalToDay(const QDateTime& local) {
  return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime TBackupScheduledTask::DayToLocal(qint64 day) {
  const QDateTime u = QDateTime::fromSecsSinceEpoch(day, Qt::UTC);
  return QDateTime(u.date(), u.time());
}

TBackupScheduledTask::TBackupScheduledTask() : Day(LocalToDay(QDateTime::currentDateTime())) {}

QString TBackupScheduledTask::TriggerAsString() const {
  const QLocale loc = QLocale::system();
  QString s;
  switch (Freq) {
    case Frequency::Once:
      s = QStringLiteral("Once on ") + loc.toString(DayToLocal(Day).date(), QLocale::ShortFormat);
      break;
    case Frequency::Daily: s = QStringLiteral("Daily"); break;
    case Frequency::Weekly:
      // Qt counts Monday = 1 .. Sunday = 7; the schedule counts Sunday = 0.
      s = QStringLiteral("Weekly on ") + loc.dayName(int(Day % 7) == 0 ? 7 : int(Day % 7), QLocale::ShortFormat);
      break;
    case Frequency::Monthly: s = QStringLiteral("Monthly on %1 day ").arg(Day); break;
    default: throw std::logic_error("Assertion failure");
  }
  return s + QStringLiteral(" at ") + loc.toString(QTime(Hour, Minute, 0), QLocale::ShortFormat);
}

void TBackupScheduledTaskList::Remove(TBackupScheduledTask* t) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [t](const auto& p) { return p.get() == t; }),
               FItems.end());
}

TBackupScheduledTask* TBackupScheduledTaskList::FindByFtpAccountId(int id) const {
  for (const auto& t : FItems)
    if (t->FtpAccountId == id) return t.get();
  return nullptr;
}

void TBackupScheduledTaskList::LoadFromVelm() {
  FItems.clear();
  IPC_BackupDaemon::XBackupScheduleList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  BD_GetBackupSchedules(&l);
  struct Guard {
    IPC_BackupDaemon::XBackupScheduleList* p;
    ~Guard() { IPC_BackupDaemon::XBackupScheduleList_Free(p); }
  } guard{&l};
  for (unsigned i = 0; i < l.schedules_.len; ++i) {
    const auto& r = l.schedules_.val[i];
    auto t = std::make_unique<TBackupScheduledTask>();
    for (unsigned k = 0; k < r.menu_.len; ++k) t->BackupItems << bdUtf8(r.menu_.val[k].id_);
    t->FtpDir = bdUtf8(r.ftpDirectory_);
    t->Description = bdUtf8(r.description_);
    t->Freq = Frequency(r.frequency_);
    t->FtpAccountId = r.ftpAccountId_;
    t->Hour = r.timeHour_;
    t->Minute = r.timeMin_;
    t->Day = r.makeon_;
    t->FilePolicy = NamePolicy(r.backupNameType_);
    FItems.push_back(std::move(t));
  }
}

void TBackupScheduledTaskList::SaveToVelm() {
  BdTexts texts;
  std::vector<IPC_BackupDaemon::XBackupSchedule> recs(FItems.size());
  std::vector<std::vector<IPC_BackupDaemon::XItem>> items(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TBackupScheduledTask& t = *FItems[i];
    auto& r = recs[i];
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    items[i].resize(size_t(t.BackupItems.size()));
    for (qsizetype k = 0; k < t.BackupItems.size(); ++k) {
      auto& it = items[i][size_t(k)];
      std::memset(static_cast<void*>(&it), 0, sizeof it);
      it.id_ = texts.add(t.BackupItems[k].toUtf8());
    }
    r.menu_.len = unsigned(items[i].size());
    r.menu_.val = items[i].data();
    r.makeon_ = std::int32_t(t.Day);
    r.timeHour_ = static_cast<short>(t.Hour);
    r.timeMin_ = static_cast<short>(t.Minute);
    r.frequency_ = IPC_BackupDaemon::BackupFrequencyEnum(t.Freq);
    r.ftpAccountId_ = static_cast<short>(t.FtpAccountId);
    r.ftpDirectory_ = texts.add(t.FtpDir.toUtf8());
    r.backupNameType_ = IPC_BackupDaemon::BDBackupNameType(t.FilePolicy);
    r.description_ = texts.add(t.Description.toUtf8());
  }
  IPC_BackupDaemon::XBackupScheduleList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.schedules_.len = unsigned(recs.size());
  l.schedules_.val = recs.data();
  BD_SetBackupSchedules(&l);
}

}  // namespace BackupDefs
