// The "Auto Attendant & IVR Scripts" window (the projects on the system: create, open, rename,
// delete), its download progress window and the project-name dialog.
#pragma once

#include "core/MessageDlg.h"

#include "AAProjectManager.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// Opens a project file in the script editor (fromWorkingFolder: the file is the project's working
// copy). Set by the script editor when it is built; false when no editor could open the file.
using TAAEditorOpener = std::function<bool(const QString& fileName, bool fromWorkingFolder)>;
void AA_SetEditorOpener(TAAEditorOpener opener);
// Starts a new, unsaved project of that name in the folder (ending with a separator) in a script
// editor of its own. Set by the script editor when it is built.
using TAANewProjectOpener = std::function<bool(const QString& name, const QString& dir)>;
void AA_SetNewProjectOpener(TAANewProjectOpener opener);

class TfrmProjectName : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmProjectName(QWidget* parent = nullptr);
  void SetName(const QString& name);
  QString Name() const;
  // The names that OK refuses (case ignored).
  std::vector<QString> ProjectListParam;
  QLineEdit* edProjectName = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
  void btOkClick();

private:
  void UpdateOk();
  QString OldName;
};

class TfrmPrjMgrProgress : public QWidget {
  Q_OBJECT
public:
  explicit TfrmPrjMgrProgress(QWidget* parent = nullptr);
  QLabel* stSource = nullptr;
  QLabel* stDestination = nullptr;
  QProgressBar* Progress = nullptr;
  QLabel* lbResult = nullptr;
  QPushButton* btCancel = nullptr;
  bool Canceled = false;
};

class TfrmProjectMgr : public QWidget {
  Q_OBJECT
public:
  explicit TfrmProjectMgr(QWidget* parent = nullptr);
  ~TfrmProjectMgr() override;

  void RefreshLists();
  // Copies the project into the working folder `localName`.
  bool DownloadProject(const TAAProjectRecord& project, const QString& localName);
  bool OpenProject(const QString& fileName, bool fromWorkingFolder);
  void UTC_OpenProject(const QString& fileName) { OpenProject(fileName, false); }
  const TAAProjectRecord* SelectedProject() const;
  bool UploadAllowed() const { return bUploadAllowed; }

  QListWidget* lbRemoteList = nullptr;
  QAction* aNew = nullptr;
  QAction* aEdit = nullptr;
  QAction* aRename = nullptr;
  QAction* aDelete = nullptr;
  QPushButton* btAA = nullptr;
  QPushButton* btLocalFiles = nullptr;
  QPushButton* btClose = nullptr;
  TfrmPrjMgrProgress* LastProgress() const { return FProgress; }

  void btNewClick();
  void EditClick();
  void btRenameClick();
  void btDeleteClick();
  void lbRemoteListClick();
  // Opens a project file of the local disk, in the folder last used for projects.
  void btLocalFilesClick();

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void GetRemoteList();
  void UpdateButtons();
  void CheckPermissions();
  std::vector<QString> names() const;
  // The script editor that opened the file refreshes the list after each save.
  void AttachSaveEvent(const QString& fileName);

  bool bUploadAllowed = false;
  bool IsProjectLoading = false;
  QString FOriginalCaption;
  std::vector<TAAProjectRecord> ProjectList;
  TfrmPrjMgrProgress* FProgress = nullptr;
};
