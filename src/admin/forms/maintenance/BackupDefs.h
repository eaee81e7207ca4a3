// The backup daemon's task queue, FTP accounts and scheduled backups, mirrored from the system.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace BackupDefs {

enum class TaskState { Succeed = 0, ReadyToStart = 1, Processing = 2, Failed = 3, Canceled = 4 };
enum class Frequency { Never = 0, Once = 1, Daily = 2, Weekly = 3, Monthly = 4 };
enum class NamePolicy { AutoTimestamp = 0, UserDefined = 1 };
enum class Protocol { Ftp = 0, Ftps = 1, Sftp = 2 };

// One task of the daemon's queue.
class TTaskStatus {
 public:
  QString StatusText;
  QString Description;
  QDateTime StartTime;
  TaskState Status = TaskState::ReadyToStart;
  int Id = 0;
};

// The daemon's queue, running task first; a snapshot refreshed by Reload.
class TBackupTaskQueue {
 public:
  int Count() const { return int(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  TTaskStatus* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TTaskStatus* GetStatusById(int id) const;
  void Reload();
  QString GetCurrentStatus() const;
  QString GetCurrentStatusDescription() const;
  int GetCurrentTaskId() const;

 private:
  std::vector<std::unique_ptr<TTaskStatus>> FItems;
};

// An account the daemon uses for scheduled backups and FTP restores. The password is
// write-only: it is never read back from the system; empty keeps the stored one.
class TFTPAccount {
 public:
  int Id = 0;
  QString Password;
  QString Host;  // name or address, then ":" and the port when it is not 21
  QString UserName;
  QString AccountName;
  bool PassiveMode = true;
  Protocol Proto = Protocol::Ftp;

  // The directory on the server, always with a leading "/".
  QString Path();
  void SetPath(const QString& p) { FPath = p; }
  QString GetUrl();
  QString FullAccountName();

 private:
  QString FPath = QStringLiteral("/");
};

class TFTPAccountList {
 public:
  void Add(std::unique_ptr<TFTPAccount> a);
  void Remove(TFTPAccount* a);
  TFTPAccount* FindById(int id) const;
  int Count() const { return int(FItems.size()); }
  TFTPAccount* Items(int i) const { return FItems.at(size_t(i)).get(); }
  int LastId() const { return FLastId; }
  void LoadFromVelm();
  void SaveToVelm();

 private:
  std::vector<std::unique_ptr<TFTPAccount>> FItems;
  int FLastId = 0;
};

// One scheduled backup. Day: for Once the chosen local date and time counted as seconds from
// 1970-01-01 with no time-zone conversion; for Weekly 0..6 (0 = Sunday); for Monthly 1..31.
class TBackupScheduledTask {
 public:
  TBackupScheduledTask();
  QString FtpDir;
  Frequency Freq = Frequency::Once;
  int FtpAccountId = 0;
  QString Description;
  int Minute = 0;
  int Hour = 20;
  QStringList BackupItems;
  qint64 Day = 0;
  NamePolicy FilePolicy = NamePolicy::AutoTimestamp;

  QString TriggerAsString() const;
  static qint64 LocalToDay(const QDateTime& local);
  static QDateTime DayToLocal(qint64 day);
};

class TBackupScheduledTaskList {
 public:
  void Add(std::unique_ptr<TBackupScheduledTask> t) { FItems.push_back(std::move(t)); }
  void Remove(TBackupScheduledTask* t);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  TBackupScheduledTask* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TBackupScheduledTask* FindByFtpAccountId(int id) const;
  void LoadFromVelm();
  void SaveToVelm();

 private:
  std::vector<std::unique_ptr<TBackupScheduledTask>> FItems;
};

}  // namespace BackupDefs
