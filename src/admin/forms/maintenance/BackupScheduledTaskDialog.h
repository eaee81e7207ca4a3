// "Schedule backup": edits one scheduled backup to an FTP account (when, where, which items).
#pragma once

#include "core/MessageDlg.h"

#include <QDateTime>

#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QWidget;
class TBackupTreeViewFrame;
class TFlexibleHintWindow;

namespace BackupDefs {
class TBackupManager;
class TBackupScheduledTask;
}  // namespace BackupDefs

class TdlgBackupScheduledTask : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TdlgBackupScheduledTask(QWidget* parent = nullptr);
  void ToUI(const BackupDefs::TBackupScheduledTask& task, BackupDefs::TBackupManager& manager);
  void FromUI(BackupDefs::TBackupScheduledTask& task) const;
  // The first failing check's message; empty when all pass.
  QString Check() const;
  QString GetAbsoluteFtpPath() const;

  // The system's current local time; invalid when unknown (then no date is "from the past").
  std::function<QDateTime()> SystemNow;
  // The address the proposed backup directory is named after.
  QString VelmAddress;

  QComboBox* cbFreq;
  QWidget* pnlSpecificDate;
  QDateEdit* dtpDate;
  QWidget* pnlDayOfWeek;
  QComboBox* cbDayOfWeek;
  QWidget* pnlDayOfMonth;
  QSpinBox* seDayOfMonth;
  QWidget* pnlTime;
  QTimeEdit* dtpTime;
  QComboBox* cbFTPAccounts;
  QLabel* lblFilePolicy;
  QComboBox* cbFilePolicy;
  QLabel* lblFtpPath;
  QLineEdit* edFtpPath;
  QLabel* lblFtpAbsPath;
  QLineEdit* edFtpAbsPath;
  QLabel* imgFtpDirHint;
  QLineEdit* edDescription;
  TBackupTreeViewFrame* BackupTree;
  QWidget* pnlError;
  QLabel* stErrorMessage;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // The directory hint shown while the pointer is over `imgFtpDirHint`; nil when none is open.
  TFlexibleHintWindow* HintWindow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowDirHint();
  void UpdateVisibility();
  void EnDisableControls();
  void RefreshAbsolutePath();
  void AccountOrPolicyChanged();
  void OKClick();
  BackupDefs::TBackupManager* FBackupMgr = nullptr;
  bool FSilentMode = false;
  TFlexibleHintWindow* FHintWindow = nullptr;
};
