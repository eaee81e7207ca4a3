// The restore wizard of the backup window: where the backups lie (a local directory or an FTP
// account), which backup, which items. The owner handles "&Restore" and reads the choice.
#pragma once

#include "BackupDefs.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Administrator rights of the backup pages.
enum : int { artBackup = 15, artRestore = 16, artSchedBackup = 17 };

class TRestoreWizFrame : public QWidget {
  Q_OBJECT
 public:
  enum TPage { tsRestoreSource = 0, tsSelectBackup = 1, tsSelectItems = 2 };
  explicit TRestoreWizFrame(QWidget* parent = nullptr);
  ~TRestoreWizFrame() override;

  BackupDefs::TBackupManager* BackupMgr = nullptr;
  // Whether the administrator may restore (the edit right of restores unless a test says otherwise).
  std::function<bool()> CanRestore;
  // The folder the next "..." chooses instead of asking (UI tests).
  QString NextBrowseDir;

  void Reset();
  BackupDefs::TRestoreSource GetRestoreSource() const { return FResotreDirInfo->Source; }
  int GetFtpAccountId() const { return FResotreDirInfo->FTPAccountId; }
  QString GetSelectedFtpPath() const { return FResotreDirInfo->GetSelectedFtpPath(); }
  QString GetLocalBackupPath() const;
  QString GetSelectedItemIds() const;
  void EnDisableControls();
  int ActivePage() const;
  void CheckAllRestoreItems(bool check);
  static QStringList GetBackupDirNames(const QString& dir);
  // The rows of the items page (group rows excluded), in list order.
  QList<QTreeWidgetItem*> ItemRows() const;
  bool CanSelectRestoreItem(const BackupDefs::TMergedBackupItem* item) const;
  const BackupDefs::TMergedBackupItem* ItemOf(const QTreeWidgetItem* row) const;

  QLabel* Title;
  QStackedWidget* pcWizard;
  QRadioButton* rbLocalPC;
  QRadioButton* rbFTP;
  QLineEdit* edLocalDir;
  QPushButton* btnBrowse;
  QComboBox* cbFTPAccounts;
  QTreeWidget* lvBackups;
  QTreeWidget* lvRestoreItems;
  QPushButton* btnPrev;
  QPushButton* btnNext;
  QPushButton* btnFinish;

 signals:
  void RestoreClicked();

 private:
  void SetActivePage(int page);
  void NextClicked();
  void PrevClicked();
  bool SelectSource_NextClicked();
  void FillRestoreItemsTable();
  void UpdateIsConfigSelected();
  void RefreshColors();
  void ItemChecked(QTreeWidgetItem* row);
  void BrowseClicked();
  QTreeWidgetItem* ConfigRow() const;

  std::unique_ptr<BackupDefs::TRestoreDirInfo> FResotreDirInfo;
  std::unique_ptr<BackupDefs::TMergedBackupItemList> FMergedItems;
  bool FIsConfigItemSelected = false;
  int FSilentMode = 0;
};
