// "Backup": backups to the workstation or an FTP account, scheduled backups and their FTP
// accounts, restores through the restore wizard, and the daemon's status with the transfer's
// progress.
#pragma once

#include "BackupThread.h"
#include "core/MessageDlg.h"
#include "forms/monitors/SyslogConnection.h"

#include <QPointer>

#include <QFrame>

#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QVBoxLayout;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TBackupTreeViewFrame;
class TRestoreWizFrame;

namespace BackupDefs {
class TBackupManager;
class TBackupScheduledTask;
class TBackupTaskQueue;
}  // namespace BackupDefs

class TfrmBackup;

// The daemon's tasks in a borderless popup: one row per task with its status and "Cancel task",
// "Hide" and "Cancel all tasks" below.
class TBackupTaskQueueMenu : public QFrame {
  Q_OBJECT
 public:
  TBackupTaskQueueMenu(BackupDefs::TBackupManager* mgr, QWidget* owner);
  void SetQueue(const BackupDefs::TBackupTaskQueue& queue);
  // Rows by task id, in the order they were added; hidden ones stay until the popup closes.
  struct Row {
    int TaskId = 0;
    bool CancelledTask = false;
    QWidget* Frame = nullptr;
    QLabel* Status = nullptr;
    QPushButton* Cancel = nullptr;
  };
  const std::vector<Row>& Rows() const { return FRows; }
  void CancelRow(int index);
  void CancelAll();
  void AdjustHeight();
  QPushButton* btnHide = nullptr;
  QPushButton* btnCancelAll = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetCancelled(Row& r);
  BackupDefs::TBackupManager* FMgr;
  QWidget* FList = nullptr;
  QVBoxLayout* FListLayout = nullptr;
  QWidget* FBottom = nullptr;
  std::vector<Row> FRows;
};

class TfrmBackup : public TVelmDialog, public ISysLogObserver {
  Q_OBJECT
 public:
  enum TBackupPages { bpBackup = 0, bpScheduler = 1, bpFTPAccounts = 2, bpRestore = 3, bpLog = 4 };
  explicit TfrmBackup(QWidget* parent = nullptr);
  ~TfrmBackup() override;
  static void CreateAndShowModal(QWidget* owner, int page);

  void InitData();
  void SetActivePage(int page);
  int ActivePage() const;
  void EnDisableControls();
  void RefreshStatus();
  // Backs up the tree's selection into a new folder inside `path`.
  void StartClientBackup(const QString& path);
  void StartFtpBackup(int accountId);
  // The destination menu as it opens: recent directories that exist, FTP accounts, "<Select destination...>".
  QMenu* BuildDestinationMenu();
  void EditScheduledTask(BackupDefs::TBackupScheduledTask* task, bool withSelection);
  void RestoreClick();
  BackupDefs::TBackupManager* BackupMgr() const { return FBackupMgr.get(); }
  BackupThread::TClientBackupRestoreThread* WorkerThread() const { return FWorkerThread; }
  // The folder "<Select destination...>" takes instead of asking (UI tests).
  QString NextDestination;

  QListWidget* lvNavigation;
  QStackedWidget* PageControl;
  TBackupTreeViewFrame* BackupTree;
  QToolButton* btnBackupNow;
  QPushButton* btnSchedule;
  QTreeWidget* lvScheduler;
  QTreeWidget* lvFTP;
  TRestoreWizFrame* RestoreWiz;
  QLabel* stCurrentStatusDescription;
  QLabel* stCurrentStatus;
  QWidget* pnlProgress;
  QProgressBar* primaryProgress;
  QProgressBar* secondaryProgress;
  QPushButton* hypCancel;
  QPushButton* hypShowQueue;
  QTreeWidget* lvLog;
  QWidget* pnlLogProgress;
  QProgressBar* pgLoading;
  QPushButton* btnHelp;
  QPushButton* btnCloseCancel;
  QPushButton* btnApply;
  TBackupTaskQueueMenu* QueueForm() const { return FQueueForm; }
  void ShowQueue();
  void ApplyClick();
  void FillLogTable();

  // The log of the system: backup and restore messages only.
  void OnStartInitLoad() override;
  void OnFinishInitLoad() override;
  void OnProgressInitLoad(std::uint32_t position) override;
  void OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) override;
  QLabel* stStatusText;
  QAction* aNewTask;
  QAction* aEditTask;
  QAction* aDeleteTask;
  QAction* aSaveTasks;
  QAction* aCancelTasks;
  QAction* aNewAccount;
  QAction* aEditAccount;
  QAction* aDeleteAccount;
  QAction* aSaveAccounts;
  QAction* aCancelAccounts;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void RefreshPageList();
  void FillScheduler();
  void FillFTP();
  void EditAccount(bool isNew);
  void DeleteAccount();
  void DeleteTasks();
  void SaveTasks();
  void CancelTasks();
  void SaveAccounts();
  void CancelAccounts();
  void ExecuteWorkerThread(BackupThread::TClientBackupRestoreThread* t);
  void OnBackupProgress();
  void OnWorkerThreadTerminate();
  bool CanClosePage(int page);
  void CancelClick();
  // "Status: <status>" on the status page and the status line.
  void SetStatus(const QString& status);
  // While a restore is in progress the navigation list is disabled.
  void SetRestoreInProgress(bool value);
  void AddLogMessage(const TLogServMessage& m);
  void ShowProgressLoading();

  std::unique_ptr<BackupDefs::TBackupManager> FBackupMgr;
  QPointer<BackupThread::TClientBackupRestoreThread> FWorkerThread;
  bool FWorkerIsBackup = false;
  bool FAutoRefreshStatus = true;
  bool FFTPChanged = false;
  bool FSchedChanged = false;
  bool FBackupTreeChanged = false;
  int FSilentMode = 0;
  bool FRestoreInProgress = false;
  int FCurrentPage = -1;
  int FRefreshStatusTick = 0;
  TBackupTaskQueueMenu* FQueueForm = nullptr;
};
