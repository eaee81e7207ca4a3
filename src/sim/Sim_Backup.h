// The simulated system's backup daemon: backups are real archives of its state (the SQLite state
// file copied with SQLite's backup interface, and the file areas) that a restore brings back
// exactly. Backups travel to the workstation in portions or to an FTP account (libcurl); FTP
// accounts live in a file of their own readable by the owner only (they hold passwords), backup
// schedules in the state file. Archives and FTP work are built by one worker thread per daemon.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPC_BackupDaemon_Interfaces.h"
#include "sim/Sim_Sqlite.h"

struct sqlite3;
class Sim_Model;
class Sim_Files;

class Sim_Backup {
 public:
  // Item ids of the catalogue ("major.minor"; minor "#" stands for every item of its kind) and
  // the files of a backup. "1" is the configuration database; kind 2 the file areas, one item per
  // serving application ("2.1" the file manager's, "2.2" the streamer's), grouped under "Files".
  static constexpr const char* kItemDatabase = "1";
  static constexpr const char* kItemFiles = "2.#";
  static constexpr const char* kVersionFile = "ver";
  static constexpr const char* kArchiveFile = "backup.vbk";

  // `files_ready` runs on the worker thread when a client backup's files are ready.
  Sim_Backup(const std::string& state_path, Sim_Model* model, Sim_Files* files, std::function<void()> files_ready);
  ~Sim_Backup();
  Sim_Backup(const Sim_Backup&) = delete;
  Sim_Backup& operator=(const Sim_Backup&) = delete;

  void items(IPC_BackupDaemon::XItemList* out);
  void start_backup(const IPC_BackupDaemon::XItemList& in, IPC_BackupDaemon::XItemList* out);
  IPC_BackupDaemon::BKP_ErrCode ready(std::int32_t session);
  void portion(const IPC_BackupDaemon::XFileName& in, IPC_BackupDaemon::XBackupPortion* out);
  IPC_BackupDaemon::BKP_ErrCode end_backup(std::int32_t session);
  void start_restore(const IPC_BackupDaemon::XItemList& in, IPC_BackupDaemon::XItemList* out);
  IPC_BackupDaemon::BKP_ErrCode store_portion(const IPC_BackupDaemon::XRestorePortion& in);
  IPC_BackupDaemon::BKP_ErrCode end_restore(std::int32_t session);
  IPC_BackupDaemon::BKP_ErrCode backup_to_ftp(const IPC_BackupDaemon::XItemListFTP& in);
  IPC_BackupDaemon::BKP_ErrCode restore_from_ftp(const IPC_BackupDaemon::XItemListFTP& in);
  void queue(IPC_BackupDaemon::XTaskStatusList* out);
  void cancel(std::int32_t task);
  void ftp_accounts(IPC_BackupDaemon::XFTPAccountList* out);
  void set_ftp_accounts(IPC_BackupDaemon::XFTPAccountList* in);
  void schedules(IPC_BackupDaemon::XBackupScheduleList* out);
  void set_schedules(IPC_BackupDaemon::XBackupScheduleList* in);
  void restore_items(const IPC_BackupDaemon::XSavedItemsRequest& in, IPC_BackupDaemon::XItemList* out);
  void ftp_dir_list(const IPC_BackupDaemon::XFTPDirListCmd& in, IPC_BackupDaemon::XFTPDirListRes* out);

  // Waits until the worker has nothing left to do (tests).
  void wait_idle();
  // Every ended FTP task is reported here (severity, text) for the system log.
  void set_logger(std::function<void(std::int32_t, const std::string&)> log);
  // The name the archive of a backup to the workstation travels under ("backup.vbk" unless a test
  // names it otherwise, UTF-8); sessions started afterwards use it.
  void set_archive_name(const std::string& name);
  // Queues the scheduled backups due in the local minute of `now` as FTP tasks; returns how
  // many were queued. The worker calls it once a minute; tests call it for a chosen time.
  int run_due_schedules(std::time_t now);

 private:
  struct Session;
  struct Task;
  struct Account {
    std::int16_t id;
    std::string user, password, url;
    bool passive;
  };
  using Job = std::function<void()>;

  void post(Job job);
  void run();
  IPC_BackupDaemon::BKP_ErrCode make_backup(const std::vector<std::string>& items, const std::string& folder,
                                            const std::atomic<bool>* cancel);
  IPC_BackupDaemon::BKP_ErrCode apply_restore(const std::vector<std::string>& items, const std::string& folder);
  bool find_account(std::int32_t id, Account& out);
  // Queues a backup to or a restore from an FTP account as a task of the queue.
  IPC_BackupDaemon::BKP_ErrCode ftp_task(const IPC_BackupDaemon::XItemListFTP& in, bool restore,
                                         const std::string& what = {});
  std::int32_t add_task(const std::string& description);
  // The running task's status text, unless it was asked to cancel.
  void task_step(std::int32_t id, const std::string& text);
  void drop_task(std::int32_t id);
  std::string session_folder(std::int32_t id) const;

  std::string state_path_;
  std::string work_;           // "<state>-backup": session folders
  std::string accounts_path_;  // "<state>-ftp-accounts", mode 0600
  Sim_Model* model_;
  Sim_Files* files_;
  std::function<void()> files_ready_;
  Sim_Db db_;

  std::mutex lock_;
  std::condition_variable cond_;
  std::map<std::int32_t, std::unique_ptr<Session>> sessions_;
  std::vector<std::unique_ptr<Task>> tasks_;
  std::int32_t next_session_ = 0;
  std::int32_t next_task_ = 0;
  std::string archive_name_ = kArchiveFile;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::function<void(std::int32_t, const std::string&)> log_;
  std::time_t last_minute_ = 0;
  std::thread worker_;
};

// The backup daemon of the calling servant's system, or null.
Sim_Backup* sim_current_backup();
IPC_BackupDaemon::BackupDaemon_Module_factories sim_backup_factories();
