// The "Auto Attendant Script Editor" window in its first form: the dialog tree, each dialog's
// input kind, actions and prompts, the project's prompt files, and compile-and-save (working
// file, VoiceXML through the builder, upload through the staging folder) and "Save Script As...".
// The action editor offers the action types without their own frames (go to, transfer to a
// number, attendant, disconnect, repeat, wait) with the action's prompts.
#pragma once

#include "core/MessageDlg.h"

#include "AAActionFrames.h"
#include "AACompile.h"
#include "TTS_Classes.h"
#include "frmEditMessageU.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QAction;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmFileUploader;
class TfrmMsgList;
class QPushButton;
class QToolButton;
class TFrameVarsGrid;
class TActionMediator;
namespace VelmGrid {
class TVedavoGrid;
}

// Four prompt lists on tabs: "Greeting", "On transfer", "On wrong input", "On failure to
// transfer"; the action editor relabels and hides tabs per action type.
class TFrameMultiPrompt : public QWidget {
  Q_OBJECT
public:
  explicit TFrameMultiPrompt(QWidget* parent = nullptr);
  void SetProjectDef(TAAProjectDef* project);
  void SetReadOnly(bool readOnly);
  void SetEditorTag(qintptr tag);
  void PromptsChangedNotification();
  // Greeting, on transfer, on wrong input, on failure to transfer.
  void SetPromptLists(TMsgList* greeting, TMsgList* transfer, TMsgList* wrong, TMsgList* transferFail);

  QTabWidget* PagePrompts = nullptr;
  TFramePromptEd* FramePromptEd[4] = {};
};

// Broadcast when "Dialogs and Variables" added a dialog: open frames refill their lists.
inline constexpr std::uint32_t VELM_AA_DIALOGS_CHANGE = 2356;
// The variables grid moves to column WParam and data row LParam.
inline constexpr std::uint32_t VELM_AA_GRID_REPOSITION = 2355;
// Posted by a script editor to itself after a variable changed.
inline constexpr std::uint32_t VELM_AA_VARS_REFRESH = 2365;

// "Dialogs and Variables": a dialog (or variable) picked from a copy of the script editor's tree;
// "&Add Dialog" creates one on the way.
class TfrmDlgSelect : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmDlgSelect(QWidget* parent = nullptr);
  bool FExcludeVars = false;
  bool FExcludeDlgs = false;
  // Copies the tree's nodes and expanded states, leaving out what the exclusions name.
  void SetTreeView(const QTreeWidget* tree);
  void SetInitialDialog(const QString& name);
  QString GetCurDialogName() const;
  bool IsDialogAdded() const { return FIsDialogAdded; }
  void btAddDialogClick();
  void btOkClick();
  // Creates a top-level dialog through the script editor; the new name, empty when none.
  std::function<QString()> AddDialog;

  QTreeWidget* TreeView = nullptr;
  QPushButton* btAddDialog = nullptr;
  QPushButton* btOk = nullptr;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void UpdateButtons();
  const QTreeWidget* FSourceTree = nullptr;
  bool FIsDialogAdded = false;
};

// What the action editor edits: an action of a dialog without or with caller input, or the
// project's hang-up action.
enum TEditActionFormMode { eamNormal = 0, eamUserInput = 1, eamHangupAction = 2 };

class TfrmActionEd : public TVelmDialog {
  Q_OBJECT
public:
  TfrmActionEd(TAAScript& script, TAAProjectDef* project, QWidget* parent = nullptr);
  ~TfrmActionEd() override;
  // Before SetAction.
  void SetFormMode(TEditActionFormMode mode) { FFormMode = mode; }
  // Edits a copy; Apply copies it back.
  void SetAction(const TDialogAction& action);
  // Binds the working copy's text prompts to the script editor's description records.
  void BindTTSFiles(const TT2SpeechFileList& files);
  // The script editor's tree pictures: every dialog chooser of the window and every parameter
  // frame draw their items with them.
  void SetImageList(const TAAImageList* images);
  void Apply(TDialogAction& action) const;
  bool IsActionAllowed(TActionType type) const;
  TActionType GetCurActionType() const;
  // Enabled when the chosen type's data is complete and something changed.
  void UpdateOKButton();

  QListWidget* lbActions = nullptr;
  TFrameGoto* FrameActionGoto = nullptr;
  QComboBox* cbDialog = nullptr;  // the go-to chooser's list
  QLineEdit* edNumber = nullptr;  // the transfer frame's number
  TFrameTransfer* FrameTransfer = nullptr;
  TFrameTransferToAtt* FrameTransferToAtt = nullptr;
  TFrameVMAction* FrameTransferToVM = nullptr;
  TFrameLanguage* FrameLanguage = nullptr;
  TFrameDialByName* FrameDialByName = nullptr;
  TFrameAssignAction* FrameAssign = nullptr;
  TFrameWebRequest* FrameWebRequest = nullptr;
  TFrameFaxOnDemand* FrameFaxOnDemand = nullptr;
  TFramePromptEd* FramePrompts = nullptr;
  TFrameMultiPrompt* FrameMultiPrompt = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
  void DoUpdateActionList();
  void btCancelClick();
  // The script editor's tag, carried by the prompt frame's change broadcasts.
  void SetEditorTag(qintptr tag);
  // The script editor's tree and dialog creation, for the go-to browse window.
  void SetTreeView(const QTreeWidget* tree, std::function<QString()> addDialog);
  void btGotoBrowseClick();
  // Runs "Dialogs and Variables" for a chooser of this window; the chosen name, empty when none.
  QString BrowseDialog(const TFrameGoto& chooser);
  // Shows or hides "*" and "- required fields".
  void SetRequiredFieldsLabelVisible(bool visible);
  QWidget* lbRequiredFields = nullptr;
  QPushButton* btHelp = nullptr;
  // A transfer to a number or a mailbox that is no extension of the system goes ahead only when
  // the user says so.
  bool CheckPhoneExtensions();
  // Runs the browse window (tests replace it); true on OK.
  std::function<bool(TfrmDlgSelect&)> RunDlgSelect;
  QPushButton* btGotoBrowse = nullptr;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

public:
  void done(int result) override;
  // With unsaved changes, asks before closing.
  void reject() override;

private:
  void UpdateFrames();
  TAAActionFrame* CurrentFrame() const;

  TAAScript& FScript;
  std::unique_ptr<TDialogAction> FAction;
  std::vector<TAAActionFrame*> FFrames;
  TEditActionFormMode FFormMode = eamNormal;
  QWidget* FDisconnectPage = nullptr;
  QWidget* FSinglePrompt = nullptr;
  const QTreeWidget* FEditorTree = nullptr;
  std::function<QString()> FAddDialog;
  int FOldItemIndex = -1;
  int FCurItemIndex = -1;
  bool FIsNewAction = false;
  bool FIsDataModified = false;
  bool FIsPromptChanged = false;
  bool FLoading = false;
};

// A check that failed on one cell of a grid: its data row and column.
class EAAGridException : public std::runtime_error {
public:
  EAAGridException(const QString& message, int row, int col) : std::runtime_error(message.toStdString()), FRow(row), FCol(col) {}
  int FRow;
  int FCol;
};

// Whether the number reaches an extension of the system; when not and `showMessage` is set, the
// user is asked whether to go on anyway (true for Yes), else false with the reason in `errMsg`.
bool IsExtensionExists(const QString& extension, QString& errMsg, bool showMessage);
inline bool AA_CheckExtension(const QString& extension, QString& errMsg, bool showMessage) {
  return IsExtensionExists(extension, errMsg, showMessage);
}

// Stops a playing prompt; errors of the player are ignored.
void AA_ResetMediaPlayer();

class TfrmAAEdit : public QWidget {
  Q_OBJECT
public:
  explicit TfrmAAEdit(QWidget* parent = nullptr);
  ~TfrmAAEdit() override;

  // A new project named `name` in the working folder `dir` (ends with a separator).
  void StartNewProject(const QString& name, const QString& dir);
  bool LoadProjectFrom(const QString& fileName, bool inWorkingFolder);
  TAAScript& Script() { return *FScript; }
  bool HasProject() const { return FScript != nullptr; }
  QString ProjectDir() const { return FProjectDir; }
  // The project file the editor opened or last saved to.
  QString CurProjFileName() const { return FCurProjFileName; }
  bool IsModified() const { return FModified; }
  void SetModified(bool m);
  TDialogRecord* CurrentDialog() const;
  const TVXMLErrorList& CompErrors() const { return FCompErrors; }
  // The "Progress" window of compiles, uploads and local saves (made on first use).
  TfrmFileUploader* Uploader() const { return FUploader; }

  QComboBox* cbNodeList = nullptr;  // every dialog and variable; choosing selects its node
  QTreeWidget* TreeView = nullptr;
  QLineEdit* edComment = nullptr;
  QRadioButton* rbUserInput = nullptr;
  QRadioButton* rbVarInput = nullptr;
  QComboBox* cbVarInput = nullptr;  // the input's dialog or variable
  QRadioButton* rbEmptyInput = nullptr;
  // Picks the input's dialog or variable in "Dialogs and Variables".
  QToolButton* btVarBrowse = nullptr;
  void btVarBrowseClick();
  // Runs the browse window (tests replace it); true on OK.
  std::function<bool(TfrmDlgSelect&)> RunDlgSelect;
  QWidget* pnTimeouts = nullptr;
  QLineEdit* edTimeOut1 = nullptr;
  QLineEdit* edTimeOut2 = nullptr;
  QSpinBox* edRepeat = nullptr;
  QSpinBox* edWait = nullptr;
  QCheckBox* cbRecordCDR = nullptr;
  // The dialog's actions (columns tagged colInput and colAction) and the input cell's editor.
  VelmGrid::TVedavoGrid* ActionsGrid = nullptr;
  QComboBox* cbInput = nullptr;
  TActionMediator* ActionMediator() const { return FAAMediator.get(); }
  TFramePromptEd* FramePrompts = nullptr;
  QListWidget* lbErrors = nullptr;
  QAction* aNewDialog = nullptr;
  QAction* aDeleteDialog = nullptr;
  QAction* aInsertAction = nullptr;
  QAction* aDeleteAction = nullptr;
  QAction* aEditAction = nullptr;
  QAction* aAddAction = nullptr;
  QAction* aMoveUp = nullptr;
  QAction* aMoveDown = nullptr;
  QAction* aDuplicate = nullptr;
  QAction* aBack = nullptr;
  QAction* actFileSave = nullptr;
  QAction* actFileSaveAs = nullptr;
  QAction* aProperties = nullptr;
  // Shown in place of the dialog panel for the "Variables" node and its variables.
  TFrameVarsGrid* FrameVars = nullptr;

  // "New dialog" with a given name; false with the message shown.
  bool AddDialog(const QString& name);
  void aNewDialogExecute();
  void aDeleteDialogExecute();
  void aInsertActionExecute();
  void aDeleteActionExecute();
  void aEditActionExecute();
  // Opens the action editor on an action of the current dialog (the attendant row's is refused).
  void EditAction(TDialogAction* action);
  // The grid popup's "Edit action": the input cell is edited in place unless the action column
  // is current (then the action editor opens).
  void EditFromPopup();
  // A new last action, selected.
  void aAddActionExecute();
  // The selected action changes places with its neighbour above (-1) or below (+1).
  void aMoveActionExecute(int delta);
  // A copy of the selected dialog named `name` under "Unused dialogs"; false with the message.
  bool DuplicateDialog(const QString& name);
  void aDuplicateExecute();
  // Back to the dialog edited before.
  void aBackExecute();
  QString LastDialogName() const { return FLastDialogName; }
  // Enables the grid actions for the dialog and its selected row.
  void UpdateGridButtons();
  // Compile and save: true when the project was compiled without errors and uploaded.
  bool ProjectSave();
  void ProjectSaveAs();
  // "&Script Properties": the project marks itself modified when something was applied.
  void aPropertiesExecute();
  // Renames the selected dialog or variable and every reference to it; false with the message
  // when the name is taken (the old name stays). "Rename" asks for the name first.
  bool RenameNode(const QString& newName);
  void aRenameExecute();
  QAction* aRename = nullptr;
  // "New dialog" at the top level for the browse window: the editor's name prompt; the new
  // name, empty when none was added.
  QString AddTopLevelDialog();
  // The name dialog until a dialog is added or it is cancelled; the new name, empty when none.
  QString AskNewDialog();
  // May the dialog or variable be deleted? Says where it is used when not.
  bool CheckVarReference(const QString& name);
  void SelectDialog(const QString& name);
  // Called after a save (the project manager refreshes its list).
  std::function<void()> OnFileSaveNotify;

  // Remembers the open project for the next "Script Editor" of the main window.
  Q_INVOKABLE void SaveProjectNameToIni();
  // Opens the project remembered there when the system still has it; false (nothing opened)
  // when none is remembered or the system no longer has it.
  bool OpenLastProject();
  // Who may compile and save: the administrator profile's script right or the user's own
  // script; a project of the system itself is never overwritten.
  void UpdatePermissions();
  bool IsUploadAllowed() const { return FIsUploadAllowed; }
  bool IsSystemProject() const { return FIsSystemProject; }
  // Compiles the current edits and, when that succeeds, uploads the project file as last
  // written with the fresh VoiceXML document. True when nothing at all was reported; `severity`
  // is the lowest reported (4 for none), `fileError` whether a file failed to upload.
  bool CompileVXML(int& severity, bool& fileError);
  void CreateVXML1Click();
  // Adds a warning for every action whose music-on-hold playlist the system lacks; with
  // `showMessage` names their dialogs in a message. True when all exist.
  bool CheckMoHExistence(bool showMessage);
  // A warning for every transfer to a number that is no extension of the system.
  void CheckTransferExtensions();
  // The error panel under the window; the window grows to keep its minimum height.
  void ShowErrors(bool show);
  // Selects the dialog and action row of an error line.
  void lbErrorsClick(int line);
  // Points the prompts that use the item's file to `newName` (removes them for an empty name);
  // the item takes the new name. The count of prompts updated.
  int RenameMsgWav(const QString& newName, TMsgItem& item);
  int CalculateMsgReferences(const TMsgItem& item) const;
  // "Message Files": the project folder's prompt files.
  void aMsgFilesExecute();
  // Runs the message files window (tests replace it).
  std::function<void(TfrmMsgList&)> RunMsgFiles;
  // The project takes that name (cut to 32 characters) and its working folder, with the prompt
  // files; the old working folder goes. False with the message shown.
  bool ChangeProjectName(const QString& newName);
  // Copies the prompt, description and document files; a failed copy asks Abort, Retry, Ignore.
  bool CopyDirectory(const QString& from, const QString& to);
  // No variable shares its name with a dialog or another variable, and none is blank.
  bool ValidateVars();
  // Writes the project file; saved outside the project folder it takes the prompt files along.
  // Stores what is still being typed into a cell of the actions or variables grid.
  void EndEditing();
  bool SaveProjectTo(const QString& fileName);
  // A local "Save Script As": the progress window counts the project file and says what was saved.
  bool SaveLocalAs(const QString& fileName);
  // Uploads the sources alone (after a failed compile).
  bool AlternativeUpload(const QString& name);
  // "Save Script As..." with the compile error shown; names a schedule runs are refused.
  void AlternativeProjectSaveAs();
  QAction* aCompileVXML = nullptr;
  QAction* aViewErrors = nullptr;
  QAction* aMsgFiles = nullptr;
  QWidget* pnErrors = nullptr;
  QPushButton* btHideErrors = nullptr;

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

public:
  // The pictures of the tree, handed to the windows the editor opens.
  const TAAImageList& TreeImages() const { return FTreeImages; }

private:
  TAAImageList FTreeImages;
  void RebuildTree();
  void SortTree();
  // Each variable's node shows the picture of its type.
  void UpdateVarImages();
  // The input source's combo: dialogs and variables with their pictures, then the predefined
  // variables.
  void FillGotoCombo();
  void ShowDialog();
  void FillCBNodeList();
  void UpdateTreeActions();
  // "Script Editor: <project> - AA - [<selected node>]".
  void UpdateCaption();
  // Refuses "Unused dialogs": by mouse the selection stays; by keyboard it skips on.
  void TreeCurrentChanged(QTreeWidgetItem* now, QTreeWidgetItem* before);
  // The selected action's data row, -1 when none.
  int CurrentActionRow() const;
  // Makes that data row of the actions grid current, in the current column.
  void GoToActionRow(int dataRow);
  // The actions grid lets go of the current dialog's actions (the project is replaced).
  void DetachActions();
  void InsertAction(int afterRow);
  // The input source chosen with a radio button (user, variable or no input).
  void InputSourceChanged(TInputType type);
  void UpdateInputControls();
  void RefreshActions();
  void RefreshPromptFiles();
  // The project's language: the system's (0 when unset).
  void TakeSystemLanguage();
  bool SaveWorkingFile();
  // Writes the project file; a failure asks whether to retry.
  bool WriteProjectFile(const QString& fileName);
  bool CompileAndUpload(const QString& name);

  std::unique_ptr<TAAScript> FScript;
  std::unique_ptr<TActionMediator> FAAMediator;
  TMsgList FPromptFiles;
  TT2SpeechFileList FTTSFiles;
  // Records replaced by a rescan: prompts outside the script (an open action editor's working
  // copy, a dialog's choice) may still point to them, so they live as long as the window.
  TT2SpeechFileList FRetiredTTSFiles;
  TAAProjectDef FProjectDef;
  QString FProjectDir;
  QString FCurProjFileName;
  bool FInWorkingFolder = false;
  bool FModified = false;
  bool FLoading = false;
  TVXMLErrorList FCompErrors;
  TfrmFileUploader* FUploader = nullptr;
  QWidget* FDialogPanel = nullptr;
  QTreeWidgetItem* FVarsNode = nullptr;
  QTreeWidgetItem* FOrphanNode = nullptr;
  QString FLastDialogName;
  bool FTreeViewClicked = false;
  bool FAskNameAgain = false;  // the last refused name may be followed by another
  bool FActionEditorOpen = false;
  TfrmActionEd* FActionEditor = nullptr;  // the open action editor, while it runs
  bool FIsUploadAllowed = false;
  bool FIsSystemProject = false;
  int FDesMinHeight = 518;
  bool FUploaded = false;  // the last compile went up to the system
  bool FCanSave = false;   // compile and save allowed by the permissions
  int FSaving = 0;         // a save, compile or upload runs (nested count)
  // Compile, save and properties are off while a save runs (its transfers let messages run).
  void ApplyActionStates();
  friend class TAASaveGuard;
};

// Opens project files in new script editor windows (installed at start-up).
void AA_InstallScriptEditor();

// The first open script editor other than `current` whose project has that name (case ignored).
TfrmAAEdit* FindOpenedProject(const QString& name, const QWidget* current = nullptr);
