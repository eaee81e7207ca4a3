// The backup daemon's task queue, FTP accounts and scheduled backups, mirrored from the system.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace BackupDefs {

// ---- results of the daemon ----

// The text of a daemon result code; empty for success.
QString GetErrorMessage(int code);
// Throws EVelmError "Error occured: <text>" for any code but 0.
void RaiseIfError(int code);
// Backslashes become slashes and runs of slashes after the host's first character become one.
QString CleanupFtpPath(const QString& url);
// Texts travel to the backup daemon in the workstation's 8-bit code page: the refusal for a field
// holding characters the code page lacks (the characters named), empty when it can be sent as typed.
QString UnsendableTextError(const QString& field, const QString& text);
// The whole text of a file, lines joined with CR LF and ending with one; empty when missing.
QString ReadTextFromFile(const QString& path);

// ---- backup items ----

enum class TItemType { itGeneral = 0, itContainer = 1, itNoneItems = 2, itAllItems = 3, itSpecifiedItems = 4 };
enum class TBackupItemExistance { bieVelm = 0, bieRestore = 1, bieBoth = 2 };
enum class TBackupRestoreDirection { brdBackup = 0, brdRestore = 1 };
enum class TRestoreSource { rsLocalDir = 0, rsFTP = 1 };

// One item as the daemon sends it: id, name and parameters as raw UTF-8 bytes.
struct TBackupWireItem {
  QByteArray Id;
  QByteArray Name;
  std::vector<std::pair<QByteArray, QByteArray>> Params;
};

// An item id is "major" or "major.minor"; the minor id "#" stands for every item of the kind.
class TBackupItem {
 public:
  TBackupItem(const QString& id, const QString& name, const QString& group);  // a virtual node
  explicit TBackupItem(const TBackupWireItem& x);                               // a daemon item
  virtual ~TBackupItem() = default;

  const QString& Id() const { return FId; }
  void SetId(const QString& id);
  const QString& MinorId() const { return FMinorId; }
  const QString& MajorId() const { return FMajorId; }
  const QString& Name() const { return FName; }
  bool IsVirtual() const { return FIsVirtual; }
  void SetIsVirtual(bool v) { FIsVirtual = v; }
  TItemType ItemType() const { return FItemType; }
  void SetItemType(TItemType t) { FItemType = t; }
  const QString& Group() const { return FGroup; }
  void SetGroup(const QString& g) { FGroup = g; }
  QString Params(const QString& name) const;
  int ParamCount() const { return int(FParams.size()); }
  bool ParamsExists() const { return ParamCount() > 0; }
  const QStringList& ParamList() const { return FParams; }

 private:
  QString FName;
  QStringList FParams;  // "name=value"
  QString FId;
  bool FIsVirtual = true;
  QString FMinorId;
  QString FMajorId;
  TItemType FItemType = TItemType::itGeneral;
  QString FGroup;
};

class TBackupItemNode;
using TBackupNodeStore = std::vector<std::unique_ptr<TBackupItemNode>>;

// A node of the selection tree. Children are not owned: the item list owns every node.
class TBackupItemNode : public TBackupItem {
 public:
  TBackupItemNode(TBackupNodeStore* store, const QString& id, const QString& name, const QString& group)
      : TBackupItem(id, name, group), FStore(store) {}
  TBackupItemNode(TBackupNodeStore* store, const TBackupWireItem& x) : TBackupItem(x), FStore(store) {}

  void AddChild(TBackupItemNode* node);
  TBackupItemNode* AddChild(const QString& id, const QString& name);
  void RemoveChild(TBackupItemNode* node);
  TBackupItemNode* GetChild(int i) const { return FChildren.at(size_t(i)); }
  int ChildrenCount() const { return int(FChildren.size()); }
  bool HasChildren() const { return !FChildren.empty(); }
  TBackupItemNode* Parent() const { return FParent; }
  void DetachFromParent();
  void SetParent(TBackupItemNode* p);
  TBackupItemNode* FindChildById(const QString& id, bool recursive) const;
  TBackupItemNode* CreateChildrenByPath(const QString& path, QChar delimiter);
  QString Path() const;

 private:
  friend class TBackupItemList;
  TBackupNodeStore* FStore;
  std::vector<TBackupItemNode*> FChildren;
  TBackupItemNode* FParent = nullptr;
};

// The system's backup items as a tree: groups, the three choices of each kind, single items.
class TBackupItemList {
 public:
  TBackupItemList();
  int Count() const { return int(FList.size()); }
  TBackupItemNode* AllItems(int i) const { return FList.at(size_t(i)).get(); }
  TBackupItemNode* Root() const { return FRoot.get(); }
  int SessionHandle() const { return FSessionHandle; }
  // The group recorded for a kind of item; empty when none.
  QString GroupOf(const QString& majorId) const;
  void Clear();
  void LoadFromVelm();
  // The tree built from the given items (what LoadFromVelm does with the daemon's answer).
  void LoadItems(std::vector<TBackupWireItem> items, int session);

 private:
  TBackupNodeStore FList;
  int FSessionHandle = 0;
  std::unique_ptr<TBackupItemNode> FRoot;
  std::vector<std::pair<QString, QString>> FGroups;  // major id -> group, kept across loads
};

// Sort order of the daemon's items: shorter major ids first, "#" before single items, then names.
bool CompareItemIdLess(const TBackupWireItem& a, const TBackupWireItem& b);

class TMergedBackupItem : public TBackupItem {
 public:
  using TBackupItem::TBackupItem;
  TBackupItemExistance Existance = TBackupItemExistance::bieVelm;
};

// The system's items merged with the items of one backup.
class TMergedBackupItemList {
 public:
  int Count() const { return int(FItems.size()); }
  TMergedBackupItem* Items(int i) const { return FItems.at(size_t(i)).get(); }
  void Clear() { FItems.clear(); }
  void FillVelmItems(const TBackupItemList& list);
  // accountId -1: `path` is a local backup's version file; otherwise the backup's FTP directory.
  void MergeItems(const TBackupItemList& velmItems, int accountId, const QString& path);
  // The same merge with the backup's items given.
  void MergeWith(const TBackupItemList& velmItems, const std::vector<TBackupWireItem>& restoreItems);
  TMergedBackupItem* FindById(const QString& id) const;

 private:
  std::vector<std::unique_ptr<TMergedBackupItem>> FItems;
};

// One backup found in a restore location; "VELMBKP-<address>-<yyyyMMdd>-<hhmmss>" names carry
// the system's address and the time.
class TBackupInfo {
 public:
  explicit TBackupInfo(const QString& name);
  QString Name;
  QDateTime Timestamp;  // invalid when the name carries none
  QString FullPath;
  QString VelmIP;
};

class TRestoreDirInfo {
 public:
  int Count() const { return int(FBackups.size()); }
  TBackupInfo* Backups(int i) const { return FBackups.at(size_t(i)).get(); }
  void AddBackup(std::unique_ptr<TBackupInfo> info);
  void AddLocalBackup(const QString& name, const QString& fullPath);
  void Clear();
  TBackupInfo* Selected() const { return FSelected; }
  void SetSelected(TBackupInfo* b) { FSelected = b; }
  QString GetSelectedFtpPath() const;
  TRestoreSource Source = TRestoreSource::rsLocalDir;
  QString FTPPath;
  int FTPAccountId = 0;

 private:
  std::vector<std::unique_ptr<TBackupInfo>> FBackups;
  TBackupInfo* FSelected = nullptr;
};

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

// An account the daemon uses for scheduled backups and FTP restores. The password is read
// with the list and sent back with it: the daemon stores the list as a whole.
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

// The one object the backup windows share: the item tree, the recent local directories, the
// daemon's queue, FTP accounts and schedules, and the daemon calls that start and end transfers.
class TBackupManager {
 public:
  TBackupManager();
  ~TBackupManager();
  TBackupManager(const TBackupManager&) = delete;
  TBackupManager& operator=(const TBackupManager&) = delete;

  TBackupItemList* VelmBackupItems();
  TBackupTaskQueue* TaskQueue() const { return FTaskQueue.get(); }
  TFTPAccountList* FTPAccounts() const { return FFTPAccounts.get(); }
  TBackupScheduledTaskList* ScheduledTasks() const { return FScheduledTasks.get(); }

  void AddLocalDir(const QString& dir);
  void DeleteLocalDir(const QString& dir);
  QString GetLocalDir(int i) const { return FLocalDirs.at(i); }
  int LocalDirCount() const { return int(FLocalDirs.size()); }
  int IndexOfLocalDir(const QString& dir) const;
  QStringList& FillLocalDirs(QStringList& strings) const;
  QString GetLastLocalDir() const { return FLocalDirs.isEmpty() ? QString() : FLocalDirs.front(); }
  void LoadLocalDirs();
  void SaveLocalDirs() const;

  // ids are joined by ";". On success `session` is the daemon's session and `outFiles` the
  // files it names; returns the daemon's code.
  int StartBackupToClient(const QString& ids, QStringList& outFiles, int& session);
  int StartRestoreFromClient(const QString& ids, QStringList& outFiles, int& session);
  int EndBackupToClient(int session);
  int EndRestoreFromClient(int session);
  int StartBackupToFTP(int accountId, const QString& ids, const QString& ftpPath);
  int StartRestoreFromFTP(int accountId, const QString& ftpPath, const QString& ids);
  int GetFTPDirectories(QStringList& dirs, int accountId);
  void CancelTask(int id);

 private:
  int StartClientBackupOrRestore(TBackupRestoreDirection direction, const QString& ids, int& session,
                                 QStringList& outFiles);
  std::unique_ptr<TBackupItemList> FVelmBackupItems;
  QStringList FLocalDirs;
  std::unique_ptr<TBackupTaskQueue> FTaskQueue;
  std::unique_ptr<TFTPAccountList> FFTPAccounts;
  std::unique_ptr<TBackupScheduledTaskList> FScheduledTasks;
};

}  // namespace BackupDefs
