/*
 * Lists the auto attendant projects held by the system and lets an administrator create, open,
 * rename and delete them. GetRemoteList fills ProjectList and the rows in the same order, so
 * SelectedProject can turn a row number into a record; that pointer dies with the next refresh,
 * and handlers that go on afterwards copy what they need. Opening a system project downloads it to
 * the local folder first, then hands the file to an editor function that must be installed
 * beforehand. RefreshLists follows these operations and also tells the other windows. Rights
 * decide which projects are listed and which actions are enabled.
 */
#include "core/ServerRecords.h"
#include "core/VelmOptions.h"

#include "frmProjectMgrU.h"

#include "AAProjectFile.h"
#include "TTS_Classes.h"
#include "frmAAEditU.h"
#include "Scheduler_Classes.h"

#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/MdiFrame.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Broadcast by RefreshLists each time the list has been read anew.
constexpr quint32 kScriptsChanged = 2381;

// Kept in a function so that it exists at the first call, whatever the order of static
// initialisation. It is empty until AA_SetEditorOpener runs, so callers test it before calling.
TAAEditorOpener& editorOpener() {
  static TAAEditorOpener opener;
  return opener;
}

TAANewProjectOpener& newProjectOpener() {
  static TAANewProjectOpener opener;
  return opener;
}

// Text of the filler row for an empty list. That row has no record behind it; the disabled list
// keeps it from being taken for a project.
QString noProjects() { return QStringLiteral("(No projects available)"); }

constexpr const char* kSchedulesUnread =
    "Could not read the schedules of the auto attendants.\r\nThe project was left as it is.";


}  // namespace

void AA_SetEditorOpener(TAAEditorOpener opener) { editorOpener() = std::move(opener); }
void AA_SetNewProjectOpener(TAANewProjectOpener opener) { newProjectOpener() = std::move(opener); }

// ---- project-name dialog ---------------------------------------------------------------------
TfrmProjectName::TfrmProjectName(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmProjectName"));
  setWindowTitle(QStringLiteral("Enter Project Name"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* group = new QGroupBox(QStringLiteral("Project name"), this);
  edProjectName = new QLineEdit(group);
  edProjectName->setObjectName(QStringLiteral("edProjectName"));
  edProjectName->setMaxLength(kMaxProjectNameLength);
  auto* gl = new QVBoxLayout(group);
  gl->addWidget(edProjectName);
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(group);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  bl->addWidget(btOk);
  bl->addWidget(btCancel);
  l->addLayout(bl);
  connect(edProjectName, &QLineEdit::textChanged, this, &TfrmProjectName::UpdateOk);
  connect(btOk, &QPushButton::clicked, this, &TfrmProjectName::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The field is empty at this point, so OK starts disabled.
  UpdateOk();
}

// The explicit UpdateOk covers a text equal to the one already shown, for which the line edit
// sends no change signal.
void TfrmProjectName::SetName(const QString& name) {
  edProjectName->setText(name);
  OldName = name.trimmed();
  UpdateOk();
}

QString TfrmProjectName::Name() const { return edProjectName->text().trimmed(); }

// OK needs a name that is not blank and not in the list, letter case aside: with "Main" listed,
// "main" is refused too. When renaming, the old name is in the list as well, so OK stays disabled
// until the name is changed.
void TfrmProjectName::UpdateOk() {
  const QString n = Name();
  bool ok = !n.isEmpty();
  for (const QString& p : ProjectListParam) ok = ok && p.compare(n, Qt::CaseInsensitive) != 0;
  btOk->setEnabled(ok);
}

void TfrmProjectName::btOkClick() {
  // Checked once more because ProjectListParam is a plain field and a change to it does not run
  // UpdateOk. The character rules are tested here and not while typing, so the user gets a message
  // for them.
  UpdateOk();
  if (!btOk->isEnabled()) return;
  if (!AA_IsProjectNameCorrect(Name())) {
    ShowErrorDlg(QLatin1String(kIllegalNameMessage));
    return;
  }
  accept();
}

// ---- download progress -----------------------------------------------------------------------
TfrmPrjMgrProgress::TfrmPrjMgrProgress(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmPrjMgrProgress"));
  setWindowTitle(QStringLiteral("Copying Files"));
  stSource = new QLabel(this);
  stDestination = new QLabel(this);
  Progress = new QProgressBar(this);
  lbResult = new QLabel(QStringLiteral("Error occured while copying files"), this);
  lbResult->hide();
  btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(QStringLiteral("Source"), this));
  l->addWidget(stSource);
  l->addWidget(new QLabel(QStringLiteral("Destination"), this));
  l->addWidget(stDestination);
  l->addWidget(Progress);
  l->addWidget(lbResult);
  l->addWidget(btCancel, 0, Qt::AlignRight);
  connect(btCancel, &QPushButton::clicked, this, [this] {
    // The button's caption is its state: "Cancel" stops the copying, "Close" closes the window.
    // DownloadProject sets the captions, so a changed wording there must be matched here. The
    // ampersand is stripped because it just marks the shortcut key.
    if (btCancel->text().remove(QLatin1Char('&')) == QLatin1String("Close")) {
      close();
      return;
    }
    // Sets a flag and leaves the window open; the download callback sees the flag and ends the
    // copying.
    Canceled = true;
    lbResult->setText(QStringLiteral("Copying was canceled by user!"));
  });
}

// ---- the window ------------------------------------------------------------------------------
TfrmProjectMgr::TfrmProjectMgr(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmProjectMgr"));
  setWindowTitle(QStringLiteral("Auto Attendant & IVR Scripts"));
  FOriginalCaption = windowTitle();
  // Needed for event() to receive the messages about a new login and a reconnect.
  qtvcl::MessageBus::RegisterWindow(this);
  lbRemoteList = new QListWidget(this);
  lbRemoteList->setObjectName(QStringLiteral("lbRemoteList"));
  auto makeAction = [this](const char* name, const char* text) {
    auto* a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
    // Adding the action to the window makes its shortcuts work there, not just in the list or on
    // the tool button.
    addAction(a);
    return a;
  };
  aNew = makeAction("aNew", "&New");
  aNew->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(QStringLiteral("Ctrl+N"))});
  aEdit = makeAction("aEdit", "&Edit...");
  aEdit->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  aRename = makeAction("aRename", "&Rename");
  aRename->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
  aDelete = makeAction("aDelete", "&Delete");
  aDelete->setShortcut(QKeySequence(QKeySequence::Delete));
  // Kept hidden and disabled: copying a project into a new one is not offered.
  QAction* copyEdit = makeAction("aCopyEdit", "&Copy And Edit");
  copyEdit->setEnabled(false);
  copyEdit->setVisible(false);
  lbRemoteList->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The pop-up names New in full; it runs and follows `aNew`.
  auto* newProject = new QAction(QStringLiteral("&New Project"), this);
  newProject->setObjectName(QStringLiteral("miNewProject"));
  connect(newProject, &QAction::triggered, aNew, &QAction::trigger);
  // An enabled state does not pass from one action to another by itself, so each change of aNew is
  // copied over. With `newProject` as the context, the connection ends with it.
  connect(aNew, &QAction::changed, newProject, [this, newProject] { newProject->setEnabled(aNew->isEnabled()); });
  lbRemoteList->addActions({newProject, aEdit, aRename, aDelete});
  auto* bar = new QHBoxLayout;
  for (QAction* a : {aNew, aEdit, aRename, aDelete}) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(70);
    bar->addWidget(b);
  }
  bar->addStretch();
  auto* legend = new QWidget(this);
  auto* ll = new QVBoxLayout(legend);
  ll->setContentsMargins(0, 0, 0, 0);
  // These icons must stay the same as the ones GetRemoteList gives the rows, or the legend would
  // explain the wrong marks.
  const std::pair<QStyle::StandardPixmap, const char*> kinds[] = {
      {QStyle::SP_MessageBoxWarning, "- project was not compiled and can not be used"},
      {QStyle::SP_DialogApplyButton, "- project was successfully compiled and uploaded"},
      {QStyle::SP_ComputerIcon, "- system preinstalled project"}};
  for (const auto& [icon, text] : kinds) {
    auto* row = new QHBoxLayout;
    auto* img = new QLabel(legend);
    img->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
    row->addWidget(img);
    row->addWidget(new QLabel(QLatin1String(text), legend));
    row->addStretch();
    ll->addLayout(row);
  }
  btAA = new QPushButton(QStringLiteral("&AA Scripts"), this);
  btAA->setObjectName(QStringLiteral("btAA"));
  btAA->setCheckable(true);
  btAA->setChecked(true);
  // The voice-mail scripts' view is not offered.
  auto* btVM = new QPushButton(QStringLiteral("&VM Scripts"), this);
  btVM->setObjectName(QStringLiteral("btVM"));
  btVM->setCheckable(true);
  btVM->hide();
  btLocalFiles = new QPushButton(QStringLiteral("&Local Files"), this);
  btLocalFiles->setObjectName(QStringLiteral("btLocalFiles"));
  bar->addWidget(btAA);
  bar->addWidget(btVM);
  bar->addWidget(btLocalFiles);
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  auto* l = new QVBoxLayout(this);
  l->addLayout(bar);
  l->addWidget(lbRemoteList);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(legend);
  bottom->addStretch();
  bottom->addWidget(btClose, 0, Qt::AlignBottom);
  l->addLayout(bottom);
  connect(aNew, &QAction::triggered, this, &TfrmProjectMgr::btNewClick);
  connect(aEdit, &QAction::triggered, this, &TfrmProjectMgr::EditClick);
  connect(aRename, &QAction::triggered, this, &TfrmProjectMgr::btRenameClick);
  connect(aDelete, &QAction::triggered, this, &TfrmProjectMgr::btDeleteClick);
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  // The only view: it stays down.
  connect(btAA, &QPushButton::clicked, this, [this] { btAA->setChecked(true); });
  connect(btLocalFiles, &QPushButton::clicked, this, &TfrmProjectMgr::btLocalFilesClick);
  connect(lbRemoteList, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
  connect(lbRemoteList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Empties and rereads the project list that is shared with other windows. The rows of this
  // window are filled later, in showEvent.
  if (TAAProjectList* projects = CentralLists().AA_Projects) {
    projects->Clear();
    projects->Velm_GetProjectFileList();
  }
  // Comes after the actions exist, since it ends in UpdateButtons. ProjectList is still empty
  // here, so Edit, Rename and Delete start disabled.
  CheckPermissions();
  ReadFormPlacement(this, false);
}

TfrmProjectMgr::~TfrmProjectMgr() {
  // The progress window has no Qt parent, so it has to be disposed of here.
  if (!FProgress) return;
  // A download that ended on an error or a cancel leaves its result open with "&Close": that
  // window outlives the manager and frees itself when closed.
  if (FProgress->isVisible()) FProgress->setAttribute(Qt::WA_DeleteOnClose);
  else FProgress->deleteLater();
}

// Runs at construction and again after a new login. The caption is built from FOriginalCaption
// each time, so the suffix cannot pile up or remain after the right is granted.
void TfrmProjectMgr::CheckPermissions() {
  bUploadAllowed = Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artVXMLScripts);
  setWindowTitle(bUploadAllowed ? FOriginalCaption
                                : FOriginalCaption + QStringLiteral(" (No Permissions to Upload Projects)"));
  UpdateButtons();
}

// Reads the projects on each show, then picks a row: the first one if none is current, then the
// project remembered from the last close if it is listed. The remembered name wins over the row
// that was current before.
void TfrmProjectMgr::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  RefreshLists();
  QApplication::restoreOverrideCursor();
  if (lbRemoteList->count() > 0 && lbRemoteList->currentRow() < 0) lbRemoteList->setCurrentRow(0);
  const QString last = Options().optAA_LastFileName;
  // The filler row of an empty list is not a project, and the disabled list tells that it is
  // there.
  if (lbRemoteList->isEnabled() && !last.isEmpty())
    for (int i = 0; i < lbRemoteList->count(); ++i)
      if (lbRemoteList->item(i)->text().compare(last, Qt::CaseInsensitive) == 0) lbRemoteList->setCurrentRow(i);
  UpdateButtons();
}

void TfrmProjectMgr::closeEvent(QCloseEvent* e) {
  // Without a selected project the name remembered earlier is kept.
  if (const TAAProjectRecord* p = SelectedProject()) SetOption(&TVelmOptions::optAA_LastFileName, p->Name);
  KeepFormPlacement(this);
  QWidget::closeEvent(e);
}

void TfrmProjectMgr::btLocalFilesClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), AA_LastDirectory(),
                                                    QStringLiteral("AA Script (*.xml)"));
  if (file.isEmpty()) return;
  // The file is opened where it lies, without a download, hence false for the working folder.
  OpenProject(file, false);
}

// Reads the projects the administrator may see and rebuilds ProjectList and the rows together.
// Record i belongs to row i, so the list widget must not be sorted or filtered on its own.
void TfrmProjectMgr::GetRemoteList() {
  // The selection is kept by name, since the row numbers may shift.
  const QString selected = lbRemoteList->currentItem() ? lbRemoteList->currentItem()->text() : QString();
  // The records go first: clearing the rows can signal a row change, and the UpdateButtons it runs
  // then finds no record to point to.
  ProjectList.clear();
  lbRemoteList->clear();
  // Without the view right an administrator sees only the projects of the own user record.
  std::function<bool(const QString&)> visible;
  if (!Globals().CurrLogUsrAdminProfile.CanView(IPC_DBMgr::artVXMLScripts)) {
    const TVelmUser* user = nullptr;
    if (Globals().CurrAdminLogin != QLatin1String("Administrator")) {
      if (TVelmUserList* users = CentralLists().VelmUsers) {
        try {
          if (users->Count() == 0) users->Velm_GetUserList();
        } catch (const EVelmDllException& e) {
          ShowDLLException(e);
        }
        const int i = users->GetVelmUserByLogin(Globals().CurrAdminLogin);
        if (i >= 0) user = users->VelmUsers(i);
      }
    }
    // With no matching user record `user` is null and the filter hides every project. With the
    // view right, `visible` stays empty and no filter is passed.
    visible = [user](const QString& name) { return user && user->IsInAAList(name); };
  }
  try {
    // If the call throws, the assignment does not happen and ProjectList stays empty, so the
    // window shows the filler row after the error message.
    ProjectList = AA_GetRemoteList(visible);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  for (const TAAProjectRecord& r : ProjectList) {
    auto* item = new QListWidgetItem(r.Name, lbRemoteList);
    item->setIcon(style()->standardIcon(r.Status == psSystem     ? QStyle::SP_ComputerIcon
                                        : r.Status == psCompiled ? QStyle::SP_DialogApplyButton
                                                                 : QStyle::SP_MessageBoxWarning));
    item->setData(Qt::UserRole, r.Name);
    // A project without source is greyed but can still be selected, for instance to delete it;
    // EditClick refuses to open it.
    if (!r.HasSource) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  }
  // Has to come before a row is selected below: that runs UpdateButtons, and SelectedProject
  // returns null while the list is disabled.
  lbRemoteList->setEnabled(!ProjectList.empty());
  if (ProjectList.empty()) {
    new QListWidgetItem(style()->standardIcon(QStyle::SP_DialogApplyButton), noProjects(), lbRemoteList);
  } else {
    for (int i = 0; i < lbRemoteList->count(); ++i)
      if (lbRemoteList->item(i)->text() == selected)
        lbRemoteList->setCurrentRow(i);
  }
}

// The common last step after an operation: rereads the projects, tells the other windows and
// updates the actions. Pointers from SelectedProject are invalid afterwards. event() has no branch
// for this message, so the broadcast does not start another refresh here.
void TfrmProjectMgr::RefreshLists() {
  GetRemoteList();
  NotifyAllForms(kScriptsChanged, 0, 0);
  UpdateButtons();
}

// Maps the current row to its record. Returns null with no current row, for the filler row (the
// list is disabled then) and while the rows and the records are out of step.
const TAAProjectRecord* TfrmProjectMgr::SelectedProject() const {
  const int row = lbRemoteList->currentRow();
  if (!lbRemoteList->isEnabled() || row < 0 || row >= int(ProjectList.size())) return nullptr;
  return &ProjectList[size_t(row)];
}

void TfrmProjectMgr::UpdateButtons() {
  const TAAProjectRecord* p = SelectedProject();
  aNew->setEnabled(bUploadAllowed);
  aEdit->setEnabled(p != nullptr);
  // System projects can be opened but not renamed or deleted, and without the upload right no
  // project can.
  aRename->setEnabled(p && bUploadAllowed && p->Status != psSystem);
  aDelete->setEnabled(p && bUploadAllowed && p->Status != psSystem);
}

void TfrmProjectMgr::lbRemoteListClick() { UpdateButtons(); }

std::vector<QString> TfrmProjectMgr::names() const {
  std::vector<QString> n;
  for (const TAAProjectRecord& r : ProjectList) n.push_back(r.Name);
  return n;
}

// Opens an existing project file in an editor and returns whether that worked. With no opener
// installed the answer is false and no message is shown. The list is refreshed whether the editor
// opened or not.
bool TfrmProjectMgr::OpenProject(const QString& fileName, bool fromWorkingFolder) {
  if (!QFileInfo::exists(fileName)) {
    ShowErrorDlg(QStringLiteral("Could not find source project file."));
    return false;
  }
  const bool opened = editorOpener() && editorOpener()(fileName, fromWorkingFolder);
  if (opened) AttachSaveEvent(fileName);
  RefreshLists();
  return opened;
}

// Finds the editor through its file path, because the opener returns just success or failure. An
// editor that already has a save handler is skipped.
void TfrmProjectMgr::AttachSaveEvent(const QString& fileName) {
  // The editor's saves refresh this list while the window lives.
  const QString path = QFileInfo(fileName).absoluteFilePath();
  for (QWidget* w : QApplication::allWidgets())
    if (auto* ed = qobject_cast<TfrmAAEdit*>(w); ed && !ed->OnFileSaveNotify && ed->CurProjFileName() == path)
      ed->OnFileSaveNotify = [self = QPointer<TfrmProjectMgr>(this)] {
        if (self) self->RefreshLists();
      };
}

void TfrmProjectMgr::btNewClick() {
  TfrmProjectName dlg(nullptr);
  // Set before SetName, so that OK is already disabled if a project called "NewProject" exists.
  dlg.ProjectListParam = names();
  dlg.SetName(QStringLiteral("NewProject"));
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  const QString dir = AA_ProjectWorkDir(dlg.Name());
  if (dir.isEmpty()) {
    ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(GetLocalProjectDir() + dlg.Name()));
    return;
  }
  // The folder and the name are joined without a separator, so `dir` has to end with one.
  const QString file = dir + dlg.Name() + QStringLiteral(".xml");
  // A new, unsaved project in a script editor of its own.
  if (newProjectOpener()) {
    // This path bypasses OpenProject, which would refuse a file that does not exist yet. `file` is
    // where the project will be saved, and the save handler is found by that path.
    if (newProjectOpener()(dlg.Name(), dir)) AttachSaveEvent(file);
    RefreshLists();
    return;
  }
  // Without a new-project opener, a minimal script with one root dialog is written to disk and
  // opened like any other project.
  TAAScript script;
  script.Name = dlg.Name();
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.Dialogs.RebuildTree();
  QString error;
  if (!AA_SaveProjectFile(file, script, error)) {
    ShowErrorDlg(error);
    return;
  }
  if (editorOpener() && editorOpener()(file, true)) AttachSaveEvent(file);
  RefreshLists();
}

// Copies the project's files into the local folder and reports progress through a callback that
// can stop the copying. It handles events while running and refreshes the list at the end, so
// `project` must not refer to an element of ProjectList.
bool TfrmProjectMgr::DownloadProject(const TAAProjectRecord& project, const QString& localName) {
  // One progress window serves all downloads, so the flag, the result label and the button caption
  // of the last run are reset.
  if (!FProgress) FProgress = new TfrmPrjMgrProgress(nullptr);
  FProgress->Canceled = false;
  FProgress->lbResult->hide();
  FProgress->btCancel->setText(QStringLiteral("&Cancel"));
  QElapsedTimer timer;
  timer.start();
  QString error;
  bool declined = false;  // a failed file the user would not go on without
  // Reports a file that failed and asks whether to go on: true continues, false stops. `declined`
  // notes that the user has already seen the error, so it is not shown again after the download.
  const auto fileFailed = [this, &declined](const QString& message) {
    ShowErrorDlg(message);
    FProgress->lbResult->setText(QStringLiteral("Error occured while copying files."));
    declined = ShowQuestionDlg(FProgress->lbResult->text() + QStringLiteral("\r\nDo you want to continue download?")) != mrYes;
    return !declined;
  };
  const auto noFiles = [] { ShowWarningDlg(QStringLiteral("There're no files to copy in the source project!")); };
  // A negative language number is raised to 0.
  const bool ok = AA_DownloadProject(project, localName, std::max(0, AA_SystemLanguage()),
                                     [&](int index, int count, const QString& from, const QString& to) {
                                       // Short downloads stay without a window. The time is tested
                                       // when a file is reported: at 1.5 seconds nothing happens,
                                       // and a report at 2.1 seconds brings the window up.
                                       if (timer.elapsed() >= 2000 && !FProgress->isVisible()) {
                                         // Centred unless the window already has a position, so a
                                         // place the user moved it to is kept.
                                         if (!FProgress->testAttribute(Qt::WA_Moved)) CenterOnMainWindow(FProgress);
                                         FProgress->show();
                                       }
                                       if (FProgress->Canceled) return false;
                                       // Indexes count from 0, so 5 files give the range 0 to 4
                                       // and index 4 fills the bar. The max() keeps the upper end
                                       // from going below 0 with no files.
                                       FProgress->Progress->setRange(0, std::max(0, count - 1));
                                       FProgress->Progress->setValue(index);
                                       // The width of -45 pads short paths on the right to 45
                                       // characters, which keeps the label from shrinking with
                                       // each name.
                                       FProgress->stSource->setText(QStringLiteral("%1").arg(from, -45));
                                       FProgress->stDestination->setText(QStringLiteral("%1").arg(to, -45));
                                       // Lets the window repaint and a click on Cancel arrive. The
                                       // flag is therefore tested again right after, so the click
                                       // takes effect before the next file.
                                       QApplication::processEvents();
                                       return !FProgress->Canceled;
                                     },
                                     error, fileFailed, noFiles);
  // Three endings: a failure not yet reported shows its error, a decline or cancel leaves the
  // result in the progress window, and success hides that window.
  if (!ok && !declined && !FProgress->Canceled) {
    // The file list or the local folder failed before any file was copied.
    FProgress->hide();
    ShowErrorDlg(error);
  } else if (!ok) {
    FProgress->lbResult->show();
    // This caption makes the button close the window instead of setting the cancel flag.
    FProgress->btCancel->setText(QStringLiteral("&Close"));
  } else {
    FProgress->hide();
  }
  RefreshLists();
  return ok;
}

// Downloads the selected project and opens the local copy, unless an editor has it open already.
void TfrmProjectMgr::EditClick() {
  // The download handles events, so a second double-click or Enter can arrive in the middle of it.
  // The flag drops these.
  if (IsProjectLoading) return;
  const TAAProjectRecord* p = SelectedProject();
  if (!p) return;
  if (!p->HasSource) {
    ShowErrorDlg(QStringLiteral("Project does not have source XML file. It can not be loaded."));
    return;
  }
  // A copy, because DownloadProject refreshes the list, which destroys the records while the name
  // is still needed for OpenProject.
  const TAAProjectRecord project = *p;
  // A project open already comes to the front: a second download would replace the files under
  // its editor.
  if (TfrmAAEdit* open = FindOpenedProject(project.Name)) {
    qtvcl::MdiFrame::Show(open);
    return;
  }
  IsProjectLoading = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The local copy is opened just when the download succeeded; after a cancel or an error the
  // folder may hold a part of the files.
  if (DownloadProject(project, project.Name))
    OpenProject(GetLocalProjectDir() + project.Name + QLatin1Char('/') + project.Name + QStringLiteral(".xml"), true);
  QApplication::restoreOverrideCursor();
  IsProjectLoading = false;
}

// Takes a new name, reads the schedules and hands both to AA_RenameProject. The list is refreshed
// after a failed rename too, so it shows what the system has now.
void TfrmProjectMgr::btRenameClick() {
  const TAAProjectRecord* p = SelectedProject();
  if (!p) return;
  // Copied before the dialog opens: a refresh while it is open would invalidate `p`.
  const QString old = p->Name;
  TfrmProjectName dlg(nullptr);
  dlg.ProjectListParam = names();
  dlg.SetName(old);
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  // A project is renamed or deleted only when no schedule can be using it.
  TAAScheduleList schedules;
  // Read at the moment of the rename, so the check works on current schedules. If they cannot be
  // read nothing is changed, since a use could not be ruled out.
  if (!schedules.GetAAList()) {
    ShowErrorDlg(QLatin1String(kSchedulesUnread));
    return;
  }
  QString error;
  if (!AA_RenameProject(old, dlg.Name(), schedules, error)) ShowErrorDlg(error);
  RefreshLists();
}

// Asks, reads the schedules and deletes. Each failure returns with a message before the list is
// touched.
void TfrmProjectMgr::btDeleteClick() {
  const TAAProjectRecord* p = SelectedProject();
  if (!p) return;
  const QString name = p->Name;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1 \"%2\"?").arg(QStringLiteral("project"), name)) != mrYes)
    return;
  // A project is renamed or deleted only when no schedule can be using it.
  TAAScheduleList schedules;
  if (!schedules.GetAAList()) {
    ShowErrorDlg(QLatin1String(kSchedulesUnread));
    return;
  }
  QString error;
  if (!AA_DeleteProject(name, schedules, error)) {
    ShowErrorDlg(error);
    return;
  }
  // GetRemoteList restores the selection by name, and the deleted name would match nothing. Moving
  // to the first row beforehand gives it a name that can still be there.
  lbRemoteList->setCurrentRow(0);
  RefreshLists();
}

// Handles two bus messages and passes the rest to QWidget. A new login recomputes the rights and
// the actions without rereading the projects; a reconnect closes the window, which also saves its
// placement and the selected project through closeEvent.
bool TfrmProjectMgr::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_ADMIN_RELOGIN) {
      CheckPermissions();
      return true;
    }
    if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
      close();
      return true;
    }
  }
  return QWidget::event(e);
}
