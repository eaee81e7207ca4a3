// "Velm Emergency Recovery Mode": offered when the login finds no ready system. Reinstalls the
// current firmware (with its progress), resets the network configuration, asks for a new firmware
// installation (a clean install the caller runs) or, after a failed start of a VelmLark-family
// system, continues the start.
#pragma once

#include "core/MessageDlg.h"

#include <QDateTime>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QKeyEvent;
class QRadioButton;
class QStackedWidget;

class TdlgRecoveryMode : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TdlgRecoveryMode(QWidget* parent = nullptr);
  ~TdlgRecoveryMode() override;

  enum { pgWhatToDo = 0, pgFactoryDefault = 1, pgRestart = 2, pgPrevStartFailed = 3, pgProgress = 4 };

  bool IsVelmLarkPrevStFailed = false;
  bool bReinstall = false;
  int FLastState = 0;
  QDateTime FReinstStartTime;
  QTimer tmReinstall;

  QStackedWidget* pcRecMode = nullptr;
  QRadioButton* rbEnterEmergencyMode = nullptr;
  QRadioButton* rbExit = nullptr;
  QRadioButton* rbReinstallCurrentFW = nullptr;
  QRadioButton* rbInstallNewFW = nullptr;
  QRadioButton* rbNetworkReset = nullptr;
  QRadioButton* rbYes = nullptr;
  QRadioButton* rbNo = nullptr;
  QRadioButton* rbVelmLark_StartupCont = nullptr;
  QRadioButton* rbVelmLark_Emergency = nullptr;
  QLabel* lblPreparing = nullptr;
  QLabel* lblExtracting = nullptr;
  QLabel* imgPreparing = nullptr;
  QLabel* imgExtracting = nullptr;
  QLabel* lblElapsedTime = nullptr;
  QLabel* lblDone = nullptr;
  QLabel* lblProgressCaption = nullptr;  // above the bar, shown once a reinstall starts
  QProgressBar* pbReinstall = nullptr;
  QPushButton* btnPrev = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

  int Page() const;
  void ShowPage(int page);
  void EnDisableContinueStartup();
  void DoEnableDisableButtons();
  void btnNextClick();
  void btnPrevClick();
  void ReinstallCurrentFW();
  void ResetFactoryDefault();
  void VelmLarkSendStartupCommand();
  void tmReinstallTimer();
  void ReinstallDone(bool ok, const QString& text);
  void SetProgressCaption(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SetStepFont(QLabel* label, bool bold);
  bool FNextCloses = false;
};

// Installs the dialog as the emergency recovery's window.
void InstallRecoveryModeDialog();
