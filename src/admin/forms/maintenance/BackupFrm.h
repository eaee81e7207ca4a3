// "Backup": backups to the workstation or an FTP account, scheduled backups and their FTP
// accounts, restores through the restore wizard, and the daemon's status with the transfer's
// progress.
#pragma once

#include "BackupThread.h"
#include "core/MessageDlg.h"

#include <QPointer>

#include <memory>

class QLabel;
class QListWidget;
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
}  // namespace BackupDefs

class TfrmBackup : public TVelmDialog {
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
  QPushButton* btnCloseCancel;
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
};
