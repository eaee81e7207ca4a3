// The firmware update wizard: an update of the connected system (or of the chosen systems of its
// group) from a local package or an FTP server, a rollback to the previous firmware, or a clean
// install. One update or rollback wizard runs per workstation. The progress page uploads the
// components the systems need, follows the distribution and the extraction by the system's status
// on a timer, and ends by running the update user interface the system serves.
#pragma once

#include "UpdateInstallClasses.h"
#include "common/AdminGlyphs.h"
#include "common/WizardHelper.h"
#include "core/MessageDlg.h"
#include "grid/VedavoGridMediator.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTextEdit;
class QTimer;
class QThread;
namespace VelmGrid {
class TVedavoGrid;
}
namespace KDB_VelmGroups {
class TVelmGroupMember;
}
class QLockFile;
class TFMThread;
class TdlgUpdateSoftCtl;

enum TWizardPages {
  wpUpgradeLocation = 0,
  wpUpDownLoad = 1,
  wpRollback = 2,
  wpCleanInstAdvanced = 3,
  wpDependencies = 4,
  wpRebootConfirmation = 5,
  wpCleanInstStart = 6,
  wpGroupUpdate = 7,
  wpVelmLarkStartPage = 8,
  wpRemoteDownload = 9,
  wpLocationType = 10,
  wpPackLocations = 11,
  wpWarnWindow = 12,
};
constexpr int kWizardPageCount = 13;
QString WizardPageName(int page);

enum TWizardButtons { wbNone = 0, wbBack = 1, wbNext = 2, wbClose = 3 };
enum TNextButtonState { nbsNext = 0, nbsFinish = 1 };

// One update or rollback wizard per workstation: a lock file in the user's temporary folder held
// while the wizard lives. A lock that cannot be created at all counts as taken.
class TSingleMutex {
 public:
  TSingleMutex();
  ~TSingleMutex();
  bool Acquire();
  static QString LockName();

 private:
  std::unique_ptr<QLockFile> FLock;
};

// Appends the tagged text to the rich edit: <b>, <i>, <u> and <color#RRGGBB> (the six hex digits
// read in blue-green-red order) save the attributes and change them, </...> restores the last
// saved ones (nothing when none is saved), <p> breaks the line, other tags are ignored. A tag
// without its ">" raises EVelmUpdateError("Closing bracket \">\" expected").
void FormatTextToReachEdit(const QString& text, QTextEdit* edit);

class TUpdateSoft;

// The work of one page that the wizard does not do itself.
class TPageHandler {
 public:
  explicit TPageHandler(TUpdateSoft* form) : FForm(form) {}
  virtual ~TPageHandler() = default;
  virtual void StartPage(bool& allow) = 0;
  virtual void CheckState() = 0;
  virtual void NextPage() = 0;

 protected:
  TUpdateSoft* FForm;
};

class TInstallProcess;
class TRemoteDownloadPage;
class TLocationTypePage;
class TPackLocationsPage;
class TUpdateSoft;

// The group page's members in the group's order, a row's data its position: "Update" (tag 0, the
// member's `UpdSelected` as a check box), "Location" (1), "Type" (2), "Status" (3). A member whose
// firmware cannot be updated is shaded and not edited.
class TUpdateGroupMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TUpdateGroupMediator(TUpdateSoft* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font, VelmGrid::TBrush& brush,
                                 VelmGrid::TCellDrawAttributes& attr) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;

 private:
  KDB_VelmGroups::TVelmGroupMember* Member(VelmGrid::TRowData row) const;
  TUpdateSoft* FForm;
};

// The package locations page's packages, a row each (its data its position): the model name (tag
// 0) and the location (tag 1), read and edited by the kind of location.
class TPackLocationsMediator : public VelmGrid::TVedavoGridMediator {
 public:
  TPackLocationsMediator(TUpdateSoft* form, int nextPage) : FForm(form), FNextPage(nextPage) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  // The grid shows this mediator's packages.
  virtual void SetupGrid(VelmGrid::TVedavoGrid* grid);
  // Whether every package's location lets the wizard go on; says why not.
  virtual bool CanNext() = 0;
  int NextPage() const { return FNextPage; }

 protected:
  UpdateInstall::TPackHolder* Pack(VelmGrid::TRowData row) const;
  virtual QString Location(const UpdateInstall::TPackHolder* h) const = 0;
  TUpdateSoft* FForm;
  int FNextPage;
};

// Package files on a local or network drive, typed or chosen in the file-name edit `fePath`.
class TLocalLocationsMediator : public TPackLocationsMediator {
 public:
  explicit TLocalLocationsMediator(TUpdateSoft* form);
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType editType,
                          QWidget*& editControl) override;
  bool CanNext() override;
  QLineEdit* editor = nullptr;

 protected:
  QString Location(const UpdateInstall::TPackHolder* h) const override;
};

// Packages fetched from FTP servers: a location is edited in the FTP settings dialog, whose server
// goes to every package.
class TFTPLocationsMediator : public TPackLocationsMediator {
 public:
  explicit TFTPLocationsMediator(TUpdateSoft* form);
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void DoEditing(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row) override;
  bool CanNext() override;

 protected:
  QString Location(const UpdateInstall::TPackHolder* h) const override;
};

// What the remote download page reads of the systems' download, one entry per system.
struct TDownloadItem {
  int BoxUid = 0;
  qint64 Size = 0;
  qint64 Pos = 0;
  bool IsFinished = false;
  bool IsError = false;
  QString ErrorMessage;
};

// The bar of one system's download: the filled width and the label (4 pixels are taken off every
// side of the cell before). `position` is the animation step 0..15 of a download without size.
struct TDownloadBar {
  int FilledLeft = 0;
  int FilledWidth = 0;
  QString Label;
};
TDownloadBar DownloadBar(const TDownloadItem& item, int width, int position);

class TUpdateSoft : public TVelmDialog {
  Q_OBJECT
 public:
  // The wizard in its mode; the update and rollback take the workstation's lock.
  static std::unique_ptr<TUpdateSoft> CreateWizard(QWidget* owner, UpdateInstall::TUpdateWizardMode mode);
  ~TUpdateSoft() override;

  bool CanProcess();
  UpdateInstall::TUpdateWizardMode WizardMode() const { return FWizardMode; }
  int CurrentPage() const { return FHelper.CurrentPage(); }
  void SwitchPage(int page);
  UpdateInstall::TPacks& Packs() const { return *FPacks; }
  const std::vector<int>& GroupMembersIds() const { return FGroupMembersIds; }
  QString GroupMemberName(int index) const;
  bool IsGroupMaster() const;
  // Whether this system is a member of a network group, in any role.
  bool HasGroupRole() const;
  int MyGroupId() const;
  UpdateInstall::TLocationMode LocationMode() const { return FLocationMode; }

  // Controls (names as the UI tests and pictures know them).
  QStackedWidget* Notebook = nullptr;
  QPushButton* bBack = nullptr;
  QPushButton* bNext = nullptr;
  QPushButton* bClose = nullptr;
  QLabel* lblVersion = nullptr;
  // wpUpgradeLocation
  QLabel* stSpecifyLocation = nullptr;
  QRadioButton* rbLocal = nullptr;
  QRadioButton* rbFTP = nullptr;
  QLineEdit* edLocalRPMName = nullptr;
  QPushButton* btnULBrowse = nullptr;
  QLineEdit* edFTP = nullptr;
  QPushButton* btnFTP = nullptr;
  // wpUpDownLoad
  QLabel* lblUpdateSteps = nullptr;
  QLabel* lblUploadUpgrade = nullptr;
  QLabel* imgChckUploadUpgrade = nullptr;
  QLabel* lblDistribRPMs = nullptr;
  QLabel* imgChckDistribRPMs = nullptr;
  QLabel* lblExtractRPM = nullptr;
  QLabel* imgChckExtractRPM = nullptr;
  QLabel* lblDownloadUpdateUI = nullptr;
  QLabel* imgChckDownloadUpdateUI = nullptr;
  QLabel* lblDone = nullptr;
  QProgressBar* pbUpDownloadProgress = nullptr;
  // wpRollback
  QLabel* stRollbackProgress = nullptr;
  QProgressBar* aniRollback = nullptr;
  // wpRebootConfirmation
  QRadioButton* rbAgreeToReboot = nullptr;
  QRadioButton* rbNotAgreeToReboot = nullptr;
  // wpCleanInstStart
  QLabel* stInstallLocation = nullptr;
  QLineEdit* edCleanPackFileName = nullptr;
  QPushButton* btnCISBrowse = nullptr;
  QPushButton* btnAdvanced = nullptr;
  // wpCleanInstAdvanced
  QLineEdit* edCleanPackageName = nullptr;
  QPushButton* btnCIABrowse = nullptr;
  QPushButton* btnSimple = nullptr;
  QRadioButton* rbCleanSoft = nullptr;
  QRadioButton* rbCleanFileSystem = nullptr;
  QRadioButton* rbCleanKernel = nullptr;
  // wpDependencies
  std::array<QLabel*, 2> stDependency{};
  std::array<QLineEdit*, 2> edDepFileName{};
  std::array<QPushButton*, 2> btnDepFileName{};
  QProgressBar* pbCIDependencyProgress = nullptr;
  QLabel* stCIDependencyUpload = nullptr;
  // The component file of a single-component clean install and what it needs first.
  QString FRPMFileName;
  std::unique_ptr<UpdateInstall::TCleanInstallDependencyHolder> CleanInstallDependencyHolder;
  // The install type chosen on the advanced page (0 applications, 1 file system, 2 kernel).
  int GetCleanInstallType() const;
  void ShowDependencies();
  // The FTP location of the package of that row in the FTP settings dialog.
  void EditPackFtpLocation(int row);
  // wpGroupUpdate
  QLabel* stVelmGUpdRoll = nullptr;
  QLabel* stVelmGUpdRollSelect = nullptr;
  VelmGrid::TVedavoGrid* pvgUpdateGroup = nullptr;
  // wpVelmLarkStartPage
  QLabel* stCFStatus = nullptr;
  QPushButton* sbCFStatusDetails = nullptr;
  QPushButton* btnFormatCF = nullptr;
  QLabel* stFormatProgress = nullptr;
  QLabel* stFormatResCap = nullptr;
  QLabel* stFormatRes = nullptr;
  QPushButton* sbFormResDetails = nullptr;
  int CFStatus = 100;
  QString CFStatusDetails;
  QString CF_Format_StatusDetails;
  // The storage card's status, read and shown (any library error gives 100).
  void GetAndShowCFStatus();
  static QString GetVelmLarkCF_StatusStr(int status);
  void btnFormatCFClick();
  bool FormatRunning() const;
  // wpRemoteDownload
  QLabel* lblDownloading = nullptr;
  QTableWidget* dgDownloading = nullptr;
  // 250 ms; runs from the start of a download until the page stops following it.
  QTimer* DownloadStatusTimer = nullptr;
  // wpLocationType
  QRadioButton* rbTypeLocal = nullptr;
  QRadioButton* rbTypeFTP = nullptr;
  // wpPackLocations
  VelmGrid::TVedavoGrid* pvgPackLocations = nullptr;
  // wpWarnWindow
  QTextEdit* reWarn = nullptr;

  // State the page handlers share.
  bool bSuccessFinish = false;
  bool bNeedsReconnect = false;
  bool bLostConnection = false;
  bool bManualMode = false;
  bool bCleanInstallFromPackage = false;
  bool bFinished = false;
  bool bForceClose = false;
  bool FRollback_possible = false;
  QString FRollbackVersion;
  QString CurrentOperation;
  // Installed component versions by install type (clean install).
  std::array<QString, 3> CleanInstallVersions;
  TWizardButtons FWizardButtonPressed = wbNone;
  // Milliseconds between status reads of the progress and rollback pages (tests shorten them).
  int PollInterval = 200;

  void CheckState();
  void bNextClick();
  void bBackClick();
  void bCloseClick();
  void SetNextButtonState(TNextButtonState s);
  // Shows the first package's warnings on the warning page; false when it has none. True also
  // when a malformed warning ended the step (shown; the page stays).
  bool ShowWarnPage(int page);
  void ShowFMOperationFailure(const QString& message);
  void SetProgressCaption(const QString& text);
  // Bold while running; done shows the check image.
  void MarkStep(QLabel* label, QLabel* image, bool running, bool done);
  TInstallProcess* InstallProcess() const;
  TRemoteDownloadPage* RemoteDownload() const;
  // The last stage: the system's update user interface is downloaded into the temporary folder
  // and run; the update wizard then closes (a rollback goes on following the system).
  void DownloadUpdateUI();
  void DownloadHelpFilesInBackground();
  // Loads, connects and runs the downloaded library; every error is shown and unloads it. False
  // when the library's wizard did not run.
  bool RunUpdateUI();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  TUpdateSoft(QWidget* owner, UpdateInstall::TUpdateWizardMode mode);
  void BuildPages();
  void OnWizardPageChanging(int newPage, bool& allow);
  void ShowPage(int page, bool showWarnings);
  bool LoadGroupInformation();
  bool UpdateStatuses();
  void FillGroupGrid();
  void SetInvalidGroupMemberId();
  void GetRollbackVersion();
  void StartRollback();
  void PollRollback();
  void RollbackFinished(bool success);
  void ConnectionLost();
  bool ConfirmClose();
  void FinishClose();

  UpdateInstall::TUpdateWizardMode FWizardMode;
  TWizardHelper FHelper;
  std::unique_ptr<UpdateInstall::TPacks> FPacks;
  std::unique_ptr<TSingleMutex> FUpdateLock;
  bool FHasLock = false;
  bool FCanProcess = true;
  bool FShown = false;
  bool FClosing = false;
  UpdateInstall::TLocationMode FLocationMode = UpdateInstall::lmLocal;
  std::vector<int> FGroupMembersIds{0};
  std::unique_ptr<TUpdateGroupMediator> FUpdateGroupMediator;
  int FWarnReturnPage = wpUpgradeLocation;
  int FTimerCounter = 0;
  std::array<std::unique_ptr<TPageHandler>, kWizardPageCount> PageHandlers;
  QTimer* FRollbackTimer = nullptr;
  QTimer* Timer1 = nullptr;
  std::unique_ptr<QThread> CFFormatThread;
  void CFFormatThreadTerminated(bool started, int ret, const QString& details);
  void ReceiveUpdateUIFile(const QString& source, const QString& dest, void (TUpdateSoft::*finished)());
  // Ends the user interface's download thread: false when it failed (the failure shown).
  bool UpdateUIFileReceived();
  void ReceiveUpdateUIFinished();
  void DownloadUpdateDLLFinished();
  void UpdateUISignatureFinished();
  void UpdateUIStepFailed(const QString& message);
  std::unique_ptr<TFMThread> FUpdateUIThread;
  std::vector<std::unique_ptr<TFMThread>> FHelpThreads;
  // A rollback whose system asked for the user interface has had it run.
  bool FRollbackUIRun = false;
  bool FPageChangingConnected = true;
  friend class TInstallProcess;
  friend class TRemoteDownloadPage;
  friend class TLocationTypePage;
  friend class TPackLocationsPage;
  friend class TUpdateGroupMediator;
};

// The progress page: upload of the needed components, distribution to the group, extraction and
// the completion step, each followed on a timer.
class TInstallProcess : public TPageHandler {
 public:
  using TPageHandler::TPageHandler;
  ~TInstallProcess() override;
  void StartPage(bool& allow) override;
  void CheckState() override;
  void NextPage() override;
  void StopAll();
  bool Busy() const;
  // The steps laid out for the chosen systems.
  bool AmISelected() const;
  bool AreForeginBoxesSelected() const;

 private:
  void PlaceAndShowHideStepCaptions();
  void UploadNext();
  // Ends the finished file operation: false when it was stopped or failed (the failure shown).
  bool FinishFileOperation();
  void UploadFinished();
  void ProcessUpdate(bool start);
  void PollDistribution();
  void StartExtraction();
  void PollExtraction();
  void FinishForeignBoxesUpdate();
  void ShowCompletionStep();
  void UploadCleanInstall();
  void ExtractCleanInstall();
  void CleanInstallThreadFinished(bool extract);
  void UploadInstallRPM();
  void InstallSendRPMFinished();
  void ExtractNextOrMain();
  void InstallExtractFinished(int dependency);
  void ShowCleanInstallFinished();
 public:
  // Uploads the first dependency not yet uploaded (Next on the dependencies page).
  void UploadDependencies();
 private:
  void SendDependencyFinished(int index);
  bool PerformReboot = true;
  // `asyncOperations`: the update service extracts a clean install as one task.
  void OnRPMStateChanged(const QString& file, int type, int state, bool asyncOperations = true);

  std::unique_ptr<TFMThread> FThread;
  QTimer* FTimer = nullptr;
  int FPass = 0;
  // The system has unpacked the update and its user interface has not run.
  bool FInstallPending = false;

 public:
  bool InstallPending() const { return FInstallPending; }
  void UpdateUIRun() { FInstallPending = false; }
};

// Systems fetch the packages from an FTP server; the page follows their download, checks the
// fetched package files and orders the components.
class TRemoteDownloadPage : public TPageHandler {
 public:
  enum DownloadState { dsFailed = 0, dsIdle = 1, dsPack = 2, dsReceivePack = 3, dsRpm = 4 };
  using TPageHandler::TPageHandler;
  ~TRemoteDownloadPage() override;
  void StartPage(bool& allow) override;
  void CheckState() override;
  // Next on the warning page of the fetched packages: the components are ordered.
  void NextPage() override;
  void WarningsRefused();
  void TimerTick();
  void StopTimer();
  DownloadState State = dsIdle;
  int ProgressState = 0;  // DS_NONE .. DS_FINISHED
  std::vector<TDownloadItem> Progress;
  QStringList Names;
  int Position = 0;
  int GetBoxIndex(int row) const;
  TCommonGlyphKind GetGlyphKind(int row) const;
  bool HasErrors() const;

 private:
  void UpdateProgress();
  void Repaint();
  void StartTimer();
  void StartPackReceiving(int index);
  void PackDownloadFinished();
  void Failed(const QString& message);
  void OrderComponents();
  bool FAwaitingWarnings = false;
  // A failed read of the progress was shown; cleared by the next read that succeeds.
  bool FReadErrorShown = false;
  bool FColumnsSized = false;
  bool FReading = false;  // a read of the progress (and the box of its failure) is under way
  std::unique_ptr<TFMThread> FThread;
  int PackIndex = 0;
  unsigned PackFlags = 0;
};

class TLocationTypePage : public TPageHandler {
 public:
  using TPageHandler::TPageHandler;
  void StartPage(bool&) override {}
  void CheckState() override;
  void NextPage() override;
};

class TPackLocationsPage : public TPageHandler {
 public:
  explicit TPackLocationsPage(TUpdateSoft* form);
  ~TPackLocationsPage() override;
  void StartPage(bool& allow) override;
  void CheckState() override;
  void NextPage() override;
  // The mediator the grid has by the location mode.
  TPackLocationsMediator* Mediator() const;

 private:
  std::unique_ptr<TLocalLocationsMediator> FLocalMediator;
  std::unique_ptr<TFTPLocationsMediator> FFTPMediator;
};

// The main window's update entry: refuses while an update runs on the system or a package is
// being reverted, otherwise runs the wizard of the mode modally.
void UpdateSystem(bool rpmIsReverting, UpdateInstall::TUpdateWizardMode mode);
// Registers the wizard's UI-test wrapper, window class and the main window's update entry.
void RegisterUpdateSoftware();
