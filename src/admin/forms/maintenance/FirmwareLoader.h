// "VelmCondor System Recovery": started with "-systemrecovery" in place of the login. Page one
// names the recovery file (it only has to exist); page two serves the files of the program's
// current folder over TFTP to the restarting system and logs every request and transfer.
#pragma once

#include "core/MessageDlg.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TRecoveryTftpServer;

class TfrmFirmwareLoader : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TfrmFirmwareLoader(QWidget* parent = nullptr);
  ~TfrmFirmwareLoader() override;

  QStackedWidget* RecoveryPages = nullptr;
  QLineEdit* edFileName = nullptr;
  QPushButton* btBrowse = nullptr;
  QLabel* lbReset = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* btBack = nullptr;
  QPushButton* btNext = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btHelp = nullptr;

  TRecoveryTftpServer& Server() const { return *FServer; }
  // The ports bound on every address: TFTP 10069, BOOTP 10067 (0: any free port).
  quint16 TftpPort = 10069;
  quint16 BootpPort = 10067;

  int CurrentPage() const;
  void btNextClick();
  void btBackClick();
  void btCancelClick();
  void btBrowseClick();
  void CallWizardProcedure();
  void StartBootP();
  void UpdateButtons();
  void AddLog(const QString& line);
  // Cancel, Escape and the close box: recovery ends only when the administrator agrees.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TRecoveryTftpServer* FServer = nullptr;
};

// The start sequence's recovery step: without "-systemrecovery" (any letter case) among the
// arguments true; with it the window runs and false ends the program without a login.
bool SystemRecovery(const QStringList& args);
