// The package install wizard: one RPM package is chosen, checked, uploaded and extracted on the
// system. A decorator says which kind: a text-to-speech language pack or the Velmmobile client.
#pragma once

#include "common/WizardHelper.h"
#include "core/MessageDlg.h"

#include <memory>
#include <stdexcept>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TFMThreadWithFileName;
class TSendRPMThread;
struct TRPM_InfoRec;

enum TInstallWizState { lwsInitial = 0, lwsUploading = 1, lwsExtracting = 2, lwsFinished = 3 };

class EInstallError : public std::runtime_error {
 public:
  explicit EInstallError(const QString& m) : std::runtime_error(m.toStdString()), FMessage(m) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

class TdlgInstallWiz;

class TInstallWizDecorator {
 public:
  virtual ~TInstallWizDecorator() = default;
  TdlgInstallWiz* Form() const { return FForm; }
  virtual void InitControls() {}
  virtual std::unique_ptr<TFMThreadWithFileName> CreateExtractRPMThread();
  virtual void InstallationComplted() {}
  // Raises EInstallError when the package does not fit.
  virtual void CheckRPMVersion(const TRPM_InfoRec& info) {}

 private:
  friend class TdlgInstallWiz;
  TdlgInstallWiz* FForm = nullptr;
};

class TInstallLangDecorator : public TInstallWizDecorator {
 public:
  void InitControls() override;
  std::unique_ptr<TFMThreadWithFileName> CreateExtractRPMThread() override;
  void CheckRPMVersion(const TRPM_InfoRec& info) override;
  // The "lp_version" of the header's group field; -1 when missing or not a number.
  static int GetLanguageVerFromField(const QString& group);
  // The version this program accepts (0 is accepted too).
  int ExpectedVersion = -1;
};

class TInstallMobileDecorator : public TInstallWizDecorator {
 public:
  void InitControls() override;
  std::unique_ptr<TFMThreadWithFileName> CreateExtractRPMThread() override;
  void CheckRPMVersion(const TRPM_InfoRec& info) override;
  // The installed client's version from the system's descriptor file; "unknown" on any error.
  static QString GetVelmmobileVersion();
};

class TdlgInstallWiz : public TVelmDialog {
  Q_OBJECT
 public:
  enum { wpStartPage = 0, wpUpload = 1 };
  static std::unique_ptr<TdlgInstallWiz> CreateWizard(QWidget* owner, std::unique_ptr<TInstallWizDecorator> decorator);
  ~TdlgInstallWiz() override;

  QStackedWidget* Pages = nullptr;
  QLabel* stSpecifyLocation = nullptr;
  QLineEdit* edRPMFileName = nullptr;
  QPushButton* btnBrowse = nullptr;
  QLabel* stCurrentVersion = nullptr;
  QLabel* lblUpdateSteps = nullptr;
  QLabel* stRPMName = nullptr;
  QLabel* stVersion = nullptr;
  QLabel* stDescription = nullptr;
  QLabel* lblDone = nullptr;
  QProgressBar* pbUploadProgress = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnClose = nullptr;

  TInstallWizState ProgressState = lwsInitial;
  int CurrentPage() const { return FHelper.CurrentPage(); }
  void SetFileName(const QString& name);
  void CheckState();
  void btnNextClick();
  void btnBackClick();

 protected:
  bool event(QEvent* e) override;
  void reject() override;

 private:
  explicit TdlgInstallWiz(QWidget* owner);
  bool ShowFileInfo();
  void StartUpload();
  void RPMUploadFinished();
  void RPMExtractFinish();
  // A thread of the wizard that ended cancelled reports nothing: the wizard still leaves its
  // busy state and lets the thread go.
  void WatchCancelledEnd(TFMThreadWithFileName* thread);
  void ShowFMOperationFailure(const QString& error);
  bool ConfirmClose();

  TWizardHelper FHelper;
  std::unique_ptr<TInstallWizDecorator> FDecorator;
  std::unique_ptr<TSendRPMThread> FUpload;
  std::unique_ptr<TFMThreadWithFileName> FExtract;
  QString FFileName;
  // The administrator ended the installation: no further step starts, even when the running
  // thread began after the cancel and so cleared the shared cancel flag.
  bool FCancelled = false;
};
