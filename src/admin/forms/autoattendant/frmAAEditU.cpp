/*
 * Holds the script editor window with the action editor and the dialog chooser it opens, and
 * carries a script from loading through editing to compiling, uploading and closing. The editor
 * owns the script; tree, action grid and prompt frame are views that RebuildTree, ShowDialog and
 * RefreshActions fill again, with FLoading set so that filling is not taken for an edit. The
 * action editor works on a copy that only Apply writes back. Bus messages announce changed dialogs
 * and prompts. Saving counts in FSaving, which disables the save commands, and compile errors lead
 * back to their dialog and row.
 */
#include "core/ServerRecords.h"

#include "frmAAEditU.h"
#include "AAGridMediators.h"
#include "grid/VedavoGrid.h"

#include "AAProjectFile.h"
#include "AAProjectManager.h"
#include "Scheduler_Classes.h"
#include "TTS_Classes.h"
#include "frmAAPropertiesU.h"
#include "frmAASaveProject.h"
#include "frmMsgListU.h"
#include "frmProjectMgrU.h"
#include "frmScheduler.h"

#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/FileIO.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "core/InternMessages.h"
#include "core/CentralServices.h"
#include "core/ServiceConfigLookups.h"
#include "core/VelmUsers.h"
#include "common/VelmIni.h"
#include "TTSpeechEdit.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QShowEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The action types, in the list's order.
const TActionType kEditableTypes[] = {atGoto,           atTransfer,         atTransferToOp, atTransferToVM,
                                     atDialByName,     atDisconnect,       atWebServerRequest, atAssign,
                                     atChangeLanguage, atFaxOnDemand,      atRepeat,       atWaitInput};

// The language id for which dial by name is refused: IsActionAllowed keeps the type from being
// chosen, and EditAction does not open an action that already has it.
constexpr int kKoreanLanguage = 201;

// Marks the "Variables" node and its children in the tree.
constexpr int kAAEditVarsRole = Qt::UserRole + 2;

// The mark is looked for on the item and on its parent, which covers the "Variables" node and the
// single level of variables below it. A null item counts as no variable.
bool AAEditIsVarsNode(const QTreeWidgetItem* item) {
  return item && (item->data(0, kAAEditVarsRole).toBool() || (item->parent() && item->parent()->data(0, kAAEditVarsRole).toBool()));
}

}  // namespace

// ---- dialogs and variables -------------------------------------------------------------------
namespace {
// Recognises the two nodes by their text and not by the variables mark, because the chooser's copy
// of the tree takes over text, icon and expansion but no marks.
bool AAEditIsPseudoNode(const QTreeWidgetItem* item) {
  return item && (item->text(0).compare(QLatin1String("Unused dialogs"), Qt::CaseInsensitive) == 0 ||
                  item->text(0).compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0);
}

// Copies the children of one node below another, level by level. The target has to be in a tree
// already, because setExpanded has no effect on an item outside a view.
void AAEditCopyNode(const QTreeWidgetItem* from, QTreeWidgetItem* to) {
  for (int i = 0; i < from->childCount(); ++i) {
    auto* c = new QTreeWidgetItem(to, {from->child(i)->text(0)});
    c->setIcon(0, from->child(i)->icon(0));
    AAEditCopyNode(from->child(i), c);
    c->setExpanded(from->child(i)->isExpanded());
  }
}
}  // namespace

// Builds the chooser, which works on a copy of the editor's tree, so that selecting or removing
// nodes here does not touch the editor.
TfrmDlgSelect::TfrmDlgSelect(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmDlgSelect"));
  setWindowTitle(QStringLiteral("Dialogs and Variables"));
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  btAddDialog = new QPushButton(QStringLiteral("&Add Dialog"), this);
  btAddDialog->setObjectName(QStringLiteral("btAddDialog"));
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setToolTip(QStringLiteral("Select highlighted dialog"));
  btOk->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btCancel"));
  auto* bl = new QHBoxLayout;
  bl->addWidget(btAddDialog);
  bl->addStretch();
  bl->addWidget(btOk);
  bl->addWidget(cancel);
  auto* l = new QVBoxLayout(this);
  l->addWidget(TreeView, 1);
  l->addLayout(bl);
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    if (AAEditIsPseudoNode(now)) {
      // Not selectable: the selection stays where it was.
      const QSignalBlocker block(TreeView);
      // With the signals blocked, going back does not run this handler again. When nothing was
      // selected before, before is null, the tree ends without a current item, and UpdateButtons
      // turns OK off.
      TreeView->setCurrentItem(before);
    }
    UpdateButtons();
  });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // A double click on one of the two heading nodes leaves another item current, so the
    // comparison keeps it from confirming that other item.
    if (item == TreeView->currentItem() && btOk->isEnabled()) btOkClick();
  });
  connect(btAddDialog, &QPushButton::clicked, this, &TfrmDlgSelect::btAddDialogClick);
  connect(btOk, &QPushButton::clicked, this, &TfrmDlgSelect::btOkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(320, 380);
  UpdateButtons();
}

// Copies the given tree and then takes out what the caller does not want. FExcludeVars and
// FExcludeDlgs are read here and have to be set before the call. The source is remembered because
// btAddDialogClick copies it again.
void TfrmDlgSelect::SetTreeView(const QTreeWidget* tree) {
  FSourceTree = tree;
  TreeView->clear();
  if (!tree) return;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* top = tree->topLevelItem(i);
    auto* copy = new QTreeWidgetItem(TreeView, {top->text(0)});
    copy->setIcon(0, top->icon(0));
    AAEditCopyNode(top, copy);
    copy->setExpanded(top->isExpanded());
  }
  auto removeFirst = [this](const char* text) {
    const QList<QTreeWidgetItem*> found = TreeView->findItems(QLatin1String(text), Qt::MatchExactly | Qt::MatchRecursive);
    // Deleting a tree item takes it out of the tree together with everything below it, so removing
    // the root dialog also removes the dialogs it leads to.
    if (!found.isEmpty()) delete found.first();
  };
  if (FExcludeVars) removeFirst("Variables");
  if (FExcludeDlgs) {
    removeFirst("Unused dialogs");
    removeFirst("Root_dialog");
  }
  UpdateButtons();
}

// Selects the first node with exactly this text, case included. An unknown or empty name leaves
// the current item as it is.
void TfrmDlgSelect::SetInitialDialog(const QString& name) {
  const QList<QTreeWidgetItem*> found = TreeView->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  if (!found.isEmpty()) TreeView->setCurrentItem(found.first());
}

QString TfrmDlgSelect::GetCurDialogName() const {
  return TreeView->currentItem() ? TreeView->currentItem()->text(0) : QString();
}

void TfrmDlgSelect::showEvent(QShowEvent* e) {
  UpdateButtons();
  TVelmDialog::showEvent(e);
}

void TfrmDlgSelect::UpdateButtons() {
  btAddDialog->setEnabled(!FExcludeDlgs);
  btOk->setEnabled(TreeView->currentItem() != nullptr);
}

// The callback adds the dialog to the script and returns its name, or an empty text when the user
// gave up. The copy shown here does not have the new dialog yet, so it is made again from the
// source before the name is looked up.
void TfrmDlgSelect::btAddDialogClick() {
  const QString name = AddDialog ? AddDialog() : QString();
  if (name.isEmpty()) return;
  SetTreeView(FSourceTree);
  FIsDialogAdded = true;
  SetInitialDialog(name);
  TreeView->setFocus();
}

void TfrmDlgSelect::btOkClick() {
  // Tells the open windows to fill their dialog lists again. It goes out before the window closes,
  // so that the caller can let it arrive before it looks up the chosen name.
  if (FIsDialogAdded) NotifyAllForms(VELM_AA_DIALOGS_CHANGE, 0, 0);
  accept();
}

// ---- prompt tabs -------------------------------------------------------------------------------
TFrameMultiPrompt::TFrameMultiPrompt(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameMultiPrompt"));
  PagePrompts = new QTabWidget(this);
  PagePrompts->setObjectName(QStringLiteral("PagePrompts"));
  const char* const names[] = {"TabGreet", "TabTr", "TabWrong", "TabTransferFail"};
  const char* const captions[] = {"Greeting", "On transfer", "On wrong input", "On failure to transfer"};
  // Names, captions and frames share one index: 0 greeting, 1 transfer, 2 wrong input, 3 failure
  // to transfer. SetPromptLists and the action editor address the pages by these numbers, so the
  // order cannot change alone.
  for (int i = 0; i < 4; ++i) {
    FramePromptEd[i] = new TFramePromptEd(PagePrompts);
    FramePromptEd[i]->setObjectName(QLatin1String(names[i]));
    PagePrompts->addTab(FramePromptEd[i], QLatin1String(captions[i]));
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(PagePrompts);
}

void TFrameMultiPrompt::SetProjectDef(TAAProjectDef* project) {
  for (TFramePromptEd* f : FramePromptEd) f->SetProjectDef(project);
}

void TFrameMultiPrompt::SetReadOnly(bool readOnly) {
  for (TFramePromptEd* f : FramePromptEd) f->SetReadOnly(readOnly);
}

void TFrameMultiPrompt::SetEditorTag(qintptr tag) {
  for (TFramePromptEd* f : FramePromptEd) f->SetEditorTag(tag);
}

void TFrameMultiPrompt::PromptsChangedNotification() {
  for (TFramePromptEd* f : FramePromptEd) f->PromptsChangedNotification();
}

// Hands each page the list that belongs to its index. The pages edit the lists they are given, so
// these have to live as long as the pages show them.
void TFrameMultiPrompt::SetPromptLists(TMsgList* greeting, TMsgList* transfer, TMsgList* wrong, TMsgList* transferFail) {
  FramePromptEd[0]->SetPromptList(greeting);
  FramePromptEd[1]->SetPromptList(transfer);
  FramePromptEd[2]->SetPromptList(wrong);
  FramePromptEd[3]->SetPromptList(transferFail);
}

// ---- action editor ---------------------------------------------------------------------------
TfrmActionEd::TfrmActionEd(TAAScript& script, TAAProjectDef* project, QWidget* parent)
    : TVelmDialog(parent), FScript(script) {
  setObjectName(QStringLiteral("frmActionEd"));
  setWindowTitle(QStringLiteral("Action Editor"));
  lbActions = new QListWidget(this);
  lbActions->setObjectName(QStringLiteral("lbActions"));
  FrameActionGoto = new TFrameGoto(this);
  FrameActionGoto->setObjectName(QStringLiteral("FrameActionGoto"));
  FrameActionGoto->FExcludeVars = true;  // the go-to of an action names dialogs
  FrameActionGoto->SetItems(script.Dialogs.DialogsToStringList(), &script);
  cbDialog = FrameActionGoto->cmDialogName;
  btGotoBrowse = FrameActionGoto->btGotoBrowse;
  // The chooser is run through this function, so another way of running it can be put in its
  // place. Only a result of true lets BrowseDialog return a name.
  RunDlgSelect = [](TfrmDlgSelect& d) { return d.exec() == QDialog::Accepted; };
  FrameTransfer = new TFrameTransfer(this);
  edNumber = FrameTransfer->edNumber;
  FrameTransferToAtt = new TFrameTransferToAtt(this);
  FrameTransferToVM = new TFrameVMAction(this);
  FrameLanguage = new TFrameLanguage(this);
  FrameDialByName = new TFrameDialByName(this);
  FrameAssign = new TFrameAssignAction(this);
  FrameWebRequest = new TFrameWebRequest(this);
  FrameFaxOnDemand = new TFrameFaxOnDemand(this);
  // These frames are initialised, shown, validated for OK and saved through one interface. The
  // go-to frame and the empty page are not in the list and get their own handling in UpdateFrames
  // and UpdateOKButton.
  FFrames = {FrameTransfer, FrameTransferToAtt, FrameTransferToVM, FrameLanguage,
             FrameDialByName, FrameAssign, FrameWebRequest, FrameFaxOnDemand};
  FDisconnectPage = new QWidget(this);
  FDisconnectPage->setObjectName(QStringLiteral("FrameDisconnect"));
  FSinglePrompt = new QWidget(this);
  FramePrompts = new TFramePromptEd(FSinglePrompt);
  FramePrompts->SetProjectDef(project);
  auto* sp = new QVBoxLayout(FSinglePrompt);
  sp->setContentsMargins(0, 0, 0, 0);
  sp->addWidget(new QLabel(QStringLiteral("Messages"), FSinglePrompt));
  sp->addWidget(FramePrompts);
  FrameMultiPrompt = new TFrameMultiPrompt(this);
  FrameMultiPrompt->SetProjectDef(project);
  FrameMultiPrompt->hide();
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Action List"), this));
  left->addWidget(lbActions, 1);
  auto* frames = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{FrameActionGoto, FDisconnectPage}) {
    w->hide();
    frames->addWidget(w);
  }
  for (TAAActionFrame* f : FFrames) {
    f->hide();
    frames->addWidget(f);
  }
  frames->addStretch();
  lbRequiredFields = new QLabel(QStringLiteral("<b>*</b> - required fields"), this);
  lbRequiredFields->setObjectName(QStringLiteral("lbRequiredFields"));
  frames->addWidget(lbRequiredFields);
  auto* middle = new QVBoxLayout;
  middle->addLayout(frames, 1);
  middle->addWidget(FSinglePrompt, 1);
  middle->addWidget(FrameMultiPrompt, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(middle, 2);
  auto* bl = new QHBoxLayout;
  bl->addWidget(btHelp);
  bl->addStretch();
  bl->addWidget(btOk);
  bl->addWidget(btCancel);
  auto* l = new QVBoxLayout(this);
  l->addLayout(top, 1);
  l->addLayout(bl);
  connect(lbActions, &QListWidget::currentRowChanged, this, &TfrmActionEd::DoUpdateActionList);
  connect(lbActions, &QListWidget::itemDoubleClicked, this, [this] {
    // Goes through the button and not straight to accept, so a double click passes the same checks
    // as OK.
    if (btOk->isEnabled()) btOk->click();
  });
  connect(cbDialog, &QComboBox::currentIndexChanged, this, [this] {
    // SetAction and the refill after a new dialog change this box as well; under FLoading that
    // does not count as an edit.
    if (FLoading) return;
    FIsDataModified = true;
    UpdateOKButton();
  });
  for (TAAActionFrame* f : FFrames)
    f->OnChange = [this] {
      if (FLoading) return;
      FIsDataModified = true;
      UpdateOKButton();
    };
  connect(btOk, &QPushButton::clicked, this, [this] {
    // The pages last used are stored first, even if a check then refuses. The extension, the fax
    // frame and the web request are checked in turn, and the first refusal keeps the window open
    // with its contents.
    SaveActivePageTab(FrameMultiPrompt->PagePrompts);
    SaveActivePageTab(FrameWebRequest->pcWebRequest);
    if (!CheckPhoneExtensions()) return;
    if (!FrameFaxOnDemand->ValidateData() || !FrameWebRequest->ValidateData()) return;
    accept();
  });
  connect(btCancel, &QPushButton::clicked, this, &TfrmActionEd::btCancelClick);
  // Every dialog chooser of the window browses the script editor's tree.
  for (TFrameGoto* chooser : findChildren<TFrameGoto*>())
    chooser->Browse = [this](const TFrameGoto& g) { return BrowseDialog(g); };
  resize(640, 480);
}

TfrmActionEd::~TfrmActionEd() {
  // The grid frames release their mediators before the working copy goes.
  FrameWebRequest->DestroyFrame();
  FrameFaxOnDemand->DestroyFrame();
}

// Despite the name, true does not mean that the extension exists: with showMessage set, a failed
// check asks the user, and Yes also gives true. With showMessage off nothing is shown and the
// reason is left in errMsg for the caller.
bool IsExtensionExists(const QString& extension, QString& errMsg, bool showMessage) {
  if (CheckExtension(extension, nullptr, nullptr, errMsg)) return true;
  return showMessage &&
         ShowWarningQuestionDlg(errMsg + QStringLiteral("\r\n\r\nDo you want to proceed anyway?")) == mrYes;
}

void AA_ResetMediaPlayer() {
  try {
    IAASoundPlayer& player = AA_SoundPlayer();
    if (player.IsPlaying()) player.Stop();
  } catch (...) {
    // A player that fails to stop is left as it is.
  }
}

// Only the two transfer types can hold an extension, and only when their number button is chosen.
// For other actions there is nothing to check and the answer is true.
bool TfrmActionEd::CheckPhoneExtensions() {
  const TActionType t = GetCurActionType();
  QString number;
  if (t == atTransfer && FrameTransfer->rbNumber->isChecked())
    number = FrameTransfer->edNumber->text().trimmed();
  else if (t == atTransferToVM && FrameTransferToVM->rbNumber->isChecked())
    number = FrameTransferToVM->edNumber->text().trimmed();
  else
    return true;
  QString error;
  return IsExtensionExists(number, error, true);
}

void TfrmActionEd::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  // A spontaneous event comes from the window system, for example when a minimized window is
  // restored. The page the user is on then stays open.
  if (e->spontaneous()) return;
  // The pages last used, and no prompt playing on.
  ReadActivePageTab(FrameMultiPrompt->PagePrompts);
  ReadActivePageTab(FrameWebRequest->pcWebRequest);
  AA_ResetMediaPlayer();
}

// accept and reject both end here, so one place stops a playing prompt however the window is
// closed.
void TfrmActionEd::done(int result) {
  AA_ResetMediaPlayer();
  TVelmDialog::done(result);
}

void TfrmActionEd::SetEditorTag(qintptr tag) {
  FramePrompts->SetEditorTag(tag);
  FrameMultiPrompt->SetEditorTag(tag);
}

// The tree is only borrowed and has to outlive this window. addDialog is the editor's own way of
// adding a dialog; it is passed on to the chooser, so that this class does not change the script's
// dialogs itself.
void TfrmActionEd::SetTreeView(const QTreeWidget* tree, std::function<QString()> addDialog) {
  FEditorTree = tree;
  FAddDialog = std::move(addDialog);
}

void TfrmActionEd::btGotoBrowseClick() { FrameActionGoto->btGotoBrowseClick(); }

void TfrmActionEd::SetImageList(const TAAImageList* images) {
  for (TFrameGoto* g : findChildren<TFrameGoto*>()) g->SetImageList(images);
  for (TAAActionFrame* f : FFrames) f->SetImages(images);
}

// Runs the chooser for one go-to frame and returns the chosen name, or an empty text on cancel.
// The two exclusion flags go first, because SetTreeView reads them while it copies the tree.
QString TfrmActionEd::BrowseDialog(const TFrameGoto& chooser) {
  TfrmDlgSelect dlg(this);
  dlg.FExcludeVars = chooser.FExcludeVars;
  dlg.FExcludeDlgs = chooser.FExcludeDlgs;
  dlg.SetTreeView(FEditorTree);
  dlg.AddDialog = FAddDialog;
  dlg.SetInitialDialog(chooser.GetDialogName());
  if (!RunDlgSelect || !RunDlgSelect(dlg)) return {};
  QCoreApplication::processEvents();  // the broadcast of an added dialog refills the lists first
  return dlg.GetCurDialogName();
}

void TfrmActionEd::SetRequiredFieldsLabelVisible(bool visible) { lbRequiredFields->setVisible(visible); }

bool TfrmActionEd::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_AA_DIALOGS_CHANGE) {
    // A dialog was added: the go-to list takes it, keeping the choice.
    const QString kept = cbDialog->currentText();
    const bool wasLoading = FLoading;
    // Clearing and refilling changes the current index, which would mark the action as modified.
    // The earlier value is put back at the end instead of false, since the message may arrive
    // while a load is running.
    FLoading = true;
    cbDialog->clear();
    FrameActionGoto->SetItems(FScript.Dialogs.DialogsToStringList(), &FScript);
    // When the kept name is no longer in the list, findText gives -1 and the box shows no choice.
    cbDialog->setCurrentIndex(kept.isEmpty() ? -1 : cbDialog->findText(kept));
    for (TAAActionFrame* f : FFrames) f->DialogsChanged(FScript);
    FLoading = wasLoading;
    return true;
  }
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_AA_PROMPTS_CHANGE) {
    // Whichever frame changed: every prompt frame shows its list anew.
    FramePrompts->PromptsChangedNotification();
    FrameMultiPrompt->PromptsChangedNotification();
    FIsPromptChanged = true;
    UpdateOKButton();
    return true;
  }
  return TVelmDialog::event(e);
}

// Applies three limits in turn. Repeat and wait for input need a dialog with user input; a hang-up
// action takes only the web request and fax on demand; dial by name is out for one language. With
// eamNormal the first and the last can apply.
bool TfrmActionEd::IsActionAllowed(TActionType type) const {
  if (FFormMode != eamUserInput && (type == atWaitInput || type == atRepeat)) return false;
  if (FFormMode == eamHangupAction && type != atWebServerRequest && type != atFaxOnDemand) return false;
  if (type == atDialByName && FScript.Properties.CurrentLanguage == kKoreanLanguage) return false;
  return true;
}

// Reads the type from FCurItemIndex and not from the list's current row. DoUpdateActionList
// ignores a disabled row, so the two can differ, and the last accepted choice is the one that
// counts.
TActionType TfrmActionEd::GetCurActionType() const {
  QListWidgetItem* item = FCurItemIndex >= 0 ? lbActions->item(FCurItemIndex) : nullptr;
  return item ? TActionType(item->data(Qt::UserRole).toInt()) : atUndefined;
}

// Loads an action by copying it into FAction; the frames and prompt editors then work on that
// copy, so cancelling leaves the original untouched. The form mode has to be set before, because
// it decides which types are listed.
void TfrmActionEd::SetAction(const TDialogAction& action) {
  FLoading = true;
  FAction = std::make_unique<TDialogAction>(action.Row);
  action.CopyTo(*FAction);
  FIsNewAction = action.Action == atUndefined;
  lbActions->clear();
  for (TActionType t : kEditableTypes) {
    // A hang-up action does not list the refused types at all, while in the other modes they are
    // listed but disabled.
    if (FFormMode == eamHangupAction && !IsActionAllowed(t)) continue;
    auto* item = new QListWidgetItem(QLatin1String(constActionList[t].Name), lbActions);
    item->setData(Qt::UserRole, int(t));
    if (!IsActionAllowed(t)) {
      // Listed in grey and not chosen.
      item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
      item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
  }
  FrameWebRequest->SetIsHangupAction(FFormMode == eamHangupAction);
  FrameWebRequest->SetInitDir(FScript.Properties.DefaultDir);
  FrameFaxOnDemand->SetIsHangupAction(FFormMode == eamHangupAction);
  // The hang-up action opens on the web request when it has none yet.
  const TActionType loaded = FFormMode == eamHangupAction && action.Action == atUndefined ? atWebServerRequest : action.Action;
  // Row 0 stands when the type is not allowed or not listed: an atRepeat loaded with eamNormal
  // ends on the first entry, atGoto. For a new hang-up action the list holds two entries, and the
  // web request is row 0.
  int row = 0;
  if (IsActionAllowed(loaded))
    for (int i = 0; i < lbActions->count(); ++i)
      if (lbActions->item(i)->data(Qt::UserRole).toInt() == int(loaded)) row = i;
  // Both indexes are set before the list moves, because the move may run DoUpdateActionList.
  // FOldItemIndex keeps the loaded row, which later tells whether another type was chosen.
  FCurItemIndex = FOldItemIndex = row;
  lbActions->setCurrentRow(row);
  cbDialog->setCurrentIndex(action.ParamRec.DialogName.isEmpty() ? -1 : cbDialog->findText(action.ParamRec.DialogName, Qt::MatchFixedString));
  for (TAAActionFrame* f : FFrames) f->InitFrame(*FAction, FScript);
  // The prompt editors get pointers into FAction. Replacing FAction therefore calls for setting
  // all these lists again, as this method does.
  FramePrompts->SetPromptList(&FAction->Prompt);
  FramePrompts->SetReadOnly(FFormMode == eamHangupAction);
  FrameMultiPrompt->SetPromptLists(&FAction->Prompt, &FAction->PromptTr, &FAction->PromptWrong, &FAction->PromptTrFail);
  FrameMultiPrompt->SetReadOnly(FFormMode == eamHangupAction);
  FIsDataModified = false;
  FIsPromptChanged = false;
  FLoading = false;
  // Runs after FLoading is cleared and both change flags are reset, so OK starts disabled until
  // something changes.
  UpdateFrames();
}

// The working copy is not part of the script, so the editor's pass over the script does not reach
// its prompts. RefreshPromptFiles calls this while the window is open. Before SetAction there is
// no copy and nothing to do.
void TfrmActionEd::BindTTSFiles(const TT2SpeechFileList& files) {
  if (!FAction) return;
  for (TMsgList* l : {&FAction->Prompt, &FAction->PromptTr, &FAction->PromptWrong, &FAction->PromptTrFail})
    for (const auto& f : files) TTTS_Manager::BindPromptToTTSFile(*l, f.get());
}

void TfrmActionEd::DoUpdateActionList() {
  const int row = lbActions->currentRow();
  QListWidgetItem* item = row >= 0 ? lbActions->item(row) : nullptr;
  // A disabled entry can become current but is not taken over: the type chosen before stays in
  // force and the frames do not change.
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
  FCurItemIndex = row;
  // For an existing action the flag follows the row: loaded on row 3, choosing row 5 sets it and
  // going back to row 3 clears it. For a new action every choice counts as a change.
  if (!FLoading) FIsDataModified = FIsNewAction || row != FOldItemIndex;
  UpdateFrames();
}

// Gives the parameter frame of the chosen type. Null means that the type has no frame in FFrames,
// which is the case for go-to and for the types without parameters, and the callers handle these
// separately.
TAAActionFrame* TfrmActionEd::CurrentFrame() const {
  switch (GetCurActionType()) {
    case atTransfer: return FrameTransfer;
    case atTransferToOp: return FrameTransferToAtt;
    case atTransferToVM: return FrameTransferToVM;
    case atChangeLanguage: return FrameLanguage;
    case atDialByName: return FrameDialByName;
    case atAssign: return FrameAssign;
    case atWebServerRequest: return FrameWebRequest;
    case atFaxOnDemand: return FrameFaxOnDemand;
    default: return nullptr;
  }
}

// Brings the window in line with the chosen type: parameter frame, legend, prompt area and OK
// button. It reads its state from the list and FAction, so it can be called at any time after a
// change.
void TfrmActionEd::UpdateFrames() {
  const TActionType t = GetCurActionType();
  QWidget* shown = CurrentFrame();
  if (!shown) shown = t == atGoto || t == atUndefined ? FrameActionGoto : FDisconnectPage;
  // Types complete without parameters need no "*" legend.
  SetRequiredFieldsLabelVisible(!(t == atTransferToOp || t == atDisconnect || t == atRepeat || t == atWaitInput));
  // The prompt area: one list, or tabs for the transfer-like types.
  const bool tabs = t == atTransfer || t == atTransferToVM || t == atWebServerRequest || t == atFaxOnDemand ||
                    t == atDialByName;
  FSinglePrompt->setVisible(!tabs);
  FrameMultiPrompt->setVisible(tabs);
  // Dial by name shows all four pages; the other tabbed types show two. Only the caption changes:
  // page 1 edits PromptTr under "On transfer" as well as under "On failure".
  if (tabs) {
    QTabWidget* pages = FrameMultiPrompt->PagePrompts;
    const bool dialByName = t == atDialByName;
    pages->setTabText(1, dialByName ? QStringLiteral("On transfer") : QStringLiteral("On failure"));
    pages->setTabText(2, dialByName ? QStringLiteral("On not found") : QStringLiteral("On wrong input"));
    pages->setTabVisible(2, dialByName);
    pages->setTabVisible(3, dialByName);
    pages->setCurrentIndex(0);
  }
  // The greeting list is shared by the single editor and the first tab: both show it as it is.
  for (TFramePromptEd* ed : {FramePrompts, FrameMultiPrompt->FramePromptEd[0]}) {
    ed->PromptsChangedNotification();
    if (!FAction) continue;
    // The box is set from the action here; with its signals blocked this is not taken for a click
    // by the user.
    const QSignalBlocker block(ed->chInterPrompt);
    ed->chInterPrompt->setChecked(FAction->Prompt.Interruptable);
  }
  FrameActionGoto->setVisible(FrameActionGoto == shown);
  FDisconnectPage->setVisible(FDisconnectPage == shown);
  for (TAAActionFrame* f : FFrames) f->setVisible(f == shown);
  UpdateOKButton();
}

void TfrmActionEd::UpdateOKButton() {
  const TActionType t = GetCurActionType();
  // OK needs complete data and a change. A go-to without a dialog stays disabled even after an
  // edit, and a disconnect, which is complete by itself, stays disabled until it is newly chosen
  // or a prompt changes.
  bool dataOK = false;
  if (t == atGoto)
    dataOK = cbDialog->currentIndex() >= 0;
  else if (TAAActionFrame* f = CurrentFrame())
    dataOK = t == atTransferToOp || f->IsDataOK();
  else
    dataOK = t != atUndefined;  // the types without parameters
  btOk->setEnabled(dataOK && (FIsDataModified || FIsPromptChanged));
}

void TfrmActionEd::btCancelClick() { reject(); }

void TfrmActionEd::reject() {
  // Cancel, Escape and the window's close button alike.
  if ((FIsDataModified || FIsPromptChanged) &&
      ShowQuestionDlg(QStringLiteral("Changes in the action were not saved. Are you sure you want cancel changes?")) != mrYes)
    return;
  TVelmDialog::reject();
}

// Writes the window's state into FAction and copies that to the given action. SetAction has to
// have run before. Although the method is const, the working copy behind the pointer does change.
void TfrmActionEd::Apply(TDialogAction& action) const {
  const TActionType t = GetCurActionType();
  FAction->Action = t;
  FAction->ParamRec.DialogName = t == atGoto ? cbDialog->currentText() : FAction->ParamRec.DialogName;
  // A number belongs only to the two transfer types. Clearing it keeps the number of an earlier
  // type from staying in an action that was changed to another type.
  if (t != atTransfer && t != atTransferToVM) FAction->ParamRec.PhoneNumber.clear();
  // Only the frame of the chosen type saves. The others still hold what InitFrame loaded and would
  // write the fields of types that do not apply.
  for (const TAAActionFrame* f : FFrames)
    if (f == CurrentFrame()) f->SaveData(*FAction);
  // SaveData is handed the whole action, so the type from the list is set once more after it and
  // has the last word.
  FAction->Action = t;
  FAction->CopyTo(action);
}

// ---- the editor ------------------------------------------------------------------------------
namespace aaedit {

// The local file "Save Script As..." offers: the project's file in the folder last saved to, or
// in a folder of its name in the default folder.
QString LocalSaveFile(const QString& name) {
  // Folder and name are joined without a separator, so the remembered folder has to end with a
  // slash. Without a remembered folder, a project "Sales" gives Sales/Sales.xml below the default
  // folder.
  QString folder = AA_LastDirectory();
  if (folder.isEmpty()) folder = GetAADefaultDir() + name + QLatin1Char('/');
  return folder + name + QStringLiteral(".xml");
}

// A blank file name leaves the remembered folder as it is, so the callers can pass the field of
// the save dialog even when the project went to the server.
void RememberLocalFolder(const QString& localFile) {
  if (!localFile.trimmed().isEmpty()) AA_SetLastDirectory(QFileInfo(localFile).absolutePath());
}

}  // namespace aaedit

// Builds the widgets first, then the shared project data, then the connections. The window starts
// with an empty script; StartNewProject or LoadProjectFrom puts a project into it.
TfrmAAEdit::TfrmAAEdit(QWidget* parent) : QWidget(parent), FScript(std::make_unique<TAAScript>()) {
  setObjectName(QStringLiteral("frmAAEdit"));
  setWindowTitle(QStringLiteral("Auto Attendant Script Editor"));
  auto makeAction = [this](const char* name, const char* text) {
    auto* a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
    addAction(a);
    return a;
  };
  aNewDialog = makeAction("aNewDialog", "&New");
  aDeleteDialog = makeAction("aDeleteDialog", "&Delete");
  aInsertAction = makeAction("aInsertAction", "&Insert Action");
  aDeleteAction = makeAction("aDeleteAction", "De&lete Action");
  aEditAction = makeAction("aEditAction", "&Edit Action...");
  actFileSave = makeAction("actFileSave", "&Compile and Save Script");
  actFileSaveAs = makeAction("actFileSaveAs", "Save Script &As...");
  aProperties = makeAction("aProperties", "&Script Properties");
  aRename = makeAction("aRename", "&Rename");
  aDuplicate = makeAction("aDuplicate", "D&uplicate Dialog");
  aBack = makeAction("aBack", "Back");
  aBack->setToolTip(QStringLiteral("Back to previously edited dialog"));
  aAddAction = makeAction("aAddAction", "Add");
  aMoveUp = makeAction("aMoveUp", "Move");
  aMoveDown = makeAction("aMoveDown", "Move");
  aCompileVXML = makeAction("aCompileVXML", "&Compile VoiceXML");
  aViewErrors = makeAction("aViewErrors", "View/Hide VXML Errors");
  aViewErrors->setEnabled(false);
  aMsgFiles = makeAction("aMsgFiles", "Message Files");
  aMsgFiles->setToolTip(QStringLiteral("Local Message File List"));
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // A button without a command: projects are opened from the project manager.
  QAction* openScript = bar->addAction(QStringLiteral("&Open Script"));
  openScript->setObjectName(QStringLiteral("tbOpenScript"));
  openScript->setEnabled(false);
  bar->addActions({actFileSave, actFileSaveAs, aCompileVXML, aViewErrors});
  bar->addSeparator();
  bar->addActions({aNewDialog, aRename, aDeleteDialog, aDuplicate, aBack});
  bar->addSeparator();
  bar->addActions({aMsgFiles, aProperties});
  bar->addSeparator();
  bar->addActions({aInsertAction, aEditAction, aDeleteAction});
  cbNodeList = new QComboBox(this);
  cbNodeList->setObjectName(QStringLiteral("cbNodeList"));
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setToolTip(QStringLiteral("Dialog Tree"));
  // Mouse presses in an item view arrive at its viewport, so the filter has to sit there. It lets
  // TreeCurrentChanged tell a click from a key press.
  TreeView->viewport()->installEventFilter(this);
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  edComment = new QLineEdit(this);
  edComment->setObjectName(QStringLiteral("edComment"));
  edComment->setPlaceholderText(QStringLiteral("Dialog comment"));
  rbUserInput = new QRadioButton(QStringLiteral("Use&r input"), this);
  rbUserInput->setObjectName(QStringLiteral("rbUserInput"));
  rbVarInput = new QRadioButton(QStringLiteral("&Variable or Dialog"), this);
  rbVarInput->setObjectName(QStringLiteral("rbVarInput"));
  cbVarInput = new QComboBox(this);
  cbVarInput->setObjectName(QStringLiteral("cmDialogName"));
  rbEmptyInput = new QRadioButton(QStringLiteral("&No input"), this);
  rbEmptyInput->setObjectName(QStringLiteral("rbEmptyInput"));
  pnTimeouts = new QWidget(this);
  pnTimeouts->setObjectName(QStringLiteral("pnTimeouts"));
  edTimeOut2 = new QLineEdit(pnTimeouts);
  edTimeOut2->setObjectName(QStringLiteral("edTimeOut2"));
  edTimeOut1 = new QLineEdit(pnTimeouts);
  edTimeOut1->setObjectName(QStringLiteral("edTimeOut1"));
  for (QLineEdit* e : {edTimeOut1, edTimeOut2}) {
    // Five digits give 99999 at most, so the conversion to int in the change handler cannot
    // overflow.
    e->setMaxLength(5);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  }
  edRepeat = new QSpinBox(pnTimeouts);
  edRepeat->setObjectName(QStringLiteral("edRepeat"));
  edWait = new QSpinBox(pnTimeouts);
  edWait->setObjectName(QStringLiteral("edWait"));
  for (QSpinBox* sp : {edRepeat, edWait}) {
    sp->setRange(1, 10);
    sp->setValue(5);
  }
  auto* tl = new QGridLayout(pnTimeouts);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(new QLabel(QStringLiteral("No input timeout"), pnTimeouts), 0, 0);
  tl->addWidget(edTimeOut2, 0, 1);
  tl->addWidget(new QLabel(QStringLiteral("Interdigit timeout"), pnTimeouts), 0, 2);
  tl->addWidget(edTimeOut1, 0, 3);
  tl->addWidget(new QLabel(QStringLiteral("Repeat Prompt a maximum of"), pnTimeouts), 1, 0);
  tl->addWidget(edRepeat, 1, 1);
  tl->addWidget(new QLabel(QStringLiteral("Wait for Input a maximum of"), pnTimeouts), 1, 2);
  tl->addWidget(edWait, 1, 3);
  cbRecordCDR = new QCheckBox(QStringLiteral("Record user input to CDR"), this);
  cbRecordCDR->setObjectName(QStringLiteral("cbRecordCDR"));
  ActionsGrid = AA_MakeGrid(this, "ActionsGrid",
                            {{colInput, "User input", VelmGrid::TEditType::etCustom, 150},
                             {colAction, "Actions", VelmGrid::TEditType::etNone, 300}});
  // Any text may be typed as the input; the list offers the dialog's input choices.
  cbInput = new QComboBox(this);
  cbInput->setObjectName(QStringLiteral("cbInput"));
  cbInput->setEditable(true);
  cbInput->setInsertPolicy(QComboBox::NoInsert);
  cbInput->hide();
  ActionsGrid->Columns()->FindByTag(colInput)->SetEditorControl(cbInput);
  // The mediator keeps a plain pointer to the properties of the current script. RefreshActions
  // sets it again, which matters after FScript has been replaced.
  FAAMediator = std::make_unique<TActionMediator>(&FScript->Properties);
  FAAMediator->ParentForm = this;
  FAAMediator->AComboControl = cbInput;
  ActionsGrid->SetMediator(FAAMediator.get());
  ActionsGrid->ClearSorting();
  FramePrompts = new TFramePromptEd(this);
  pnErrors = new QWidget(this);
  pnErrors->setObjectName(QStringLiteral("pnErrors"));
  lbErrors = new QListWidget(pnErrors);
  lbErrors->setObjectName(QStringLiteral("lbErrors"));
  lbErrors->addItem(QStringLiteral("No errors yet :)"));
  btHideErrors = new QPushButton(QStringLiteral("Hide"), pnErrors);
  btHideErrors->setObjectName(QStringLiteral("btHideErrors"));
  {
    auto* el = new QHBoxLayout(pnErrors);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(lbErrors, 1);
    el->addWidget(btHideErrors, 0, Qt::AlignTop);
  }
  pnErrors->setFixedHeight(90);
  pnErrors->hide();
  auto* right = new QWidget(this);
  FDialogPanel = right;
  FrameVars = new TFrameVarsGrid(this);
  FrameVars->hide();
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(edComment);
  auto* inputSource = new QLabel(QStringLiteral("Input source"), right);
  inputSource->setObjectName(QStringLiteral("lbInputSource"));
  rl->addWidget(inputSource);
  auto* inputs = new QHBoxLayout;
  inputs->addWidget(rbUserInput);
  inputs->addWidget(rbVarInput);
  inputs->addWidget(cbVarInput, 1);
  btVarBrowse = new QToolButton(this);
  btVarBrowse->setObjectName(QStringLiteral("btVarBrowse"));
  btVarBrowse->setText(QStringLiteral("..."));
  inputs->addWidget(btVarBrowse);
  inputs->addWidget(rbEmptyInput);
  inputs->addStretch();
  rl->addLayout(inputs);
  rl->addWidget(pnTimeouts);
  rl->addWidget(cbRecordCDR);
  rl->addWidget(ActionsGrid, 2);
  // The grid's buttons, right-aligned: Insert, Delete, Move up, Move down, Add.
  auto* gridButtons = new QHBoxLayout;
  gridButtons->addStretch();
  struct GridButton {
    QAction* Action;
    const char* Name;
    const char* Text;
  };
  const GridButton buttons[] = {{aInsertAction, "btInsert", "Insert"}, {aDeleteAction, "btDelete", "Delete"},
                                {aMoveUp, "btMoveUp", "Move"},         {aMoveDown, "btMoveDown", "Move"},
                                {aAddAction, "btAdd", "Add"}};
  for (const GridButton& g : buttons) {
    auto* b = new QToolButton(right);
    b->setObjectName(QLatin1String(g.Name));
    b->setText(QLatin1String(g.Text));
    if (g.Action == aMoveUp || g.Action == aMoveDown) {
      b->setArrowType(g.Action == aMoveUp ? Qt::UpArrow : Qt::DownArrow);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    QAction* action = g.Action;
    connect(b, &QToolButton::clicked, action, &QAction::trigger);
    // The buttons are not bound to the action as its default action, because they carry their own
    // names and captions. Their enabled state therefore has to be copied whenever the action
    // changes.
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    gridButtons->addWidget(b);
  }
  rl->addLayout(gridButtons);
  rl->addWidget(FramePrompts, 1);
  auto* split = new QSplitter(this);
  auto* treePanel = new QWidget(this);
  auto* tpl = new QVBoxLayout(treePanel);
  tpl->setContentsMargins(0, 0, 0, 0);
  tpl->addWidget(cbNodeList);
  tpl->addWidget(TreeView, 1);
  split->addWidget(treePanel);
  auto* panels = new QWidget(this);
  auto* pl = new QVBoxLayout(panels);
  pl->setContentsMargins(0, 0, 0, 0);
  // The dialog panel and the variables panel share this place; ShowDialog shows one and hides the
  // other.
  pl->addWidget(right);
  pl->addWidget(FrameVars);
  // The tree grows only while the dialog panel keeps its width.
  panels->setMinimumWidth(505);
  split->addWidget(panels);
  split->setStretchFactor(1, 2);
  auto* l = new QVBoxLayout(this);
  l->addWidget(bar);
  l->addWidget(split, 1);
  l->addWidget(pnErrors);
  // FProjectDef holds plain pointers into this editor and is passed on to the prompt frames and
  // dialogs. Whoever replaces FScript has to set Script again, as StartNewProject and
  // LoadProjectFrom do.
  FProjectDef.Script = FScript.get();
  FProjectDef.MsgList = &FPromptFiles;
  // The tag names this editor in bus messages, so that with several editors open each can pick out
  // the messages about its own prompts.
  FProjectDef.EditorTag = AA_EditorTag(this);
  FramePrompts->SetProjectDef(&FProjectDef);
  FramePrompts->SetEditorTag(AA_EditorTag(this));

  connect(aNewDialog, &QAction::triggered, this, &TfrmAAEdit::aNewDialogExecute);
  connect(aDeleteDialog, &QAction::triggered, this, &TfrmAAEdit::aDeleteDialogExecute);
  connect(aInsertAction, &QAction::triggered, this, &TfrmAAEdit::aInsertActionExecute);
  connect(aDeleteAction, &QAction::triggered, this, &TfrmAAEdit::aDeleteActionExecute);
  connect(aEditAction, &QAction::triggered, this, &TfrmAAEdit::aEditActionExecute);
  connect(actFileSave, &QAction::triggered, this, [this] { ProjectSave(); });
  connect(actFileSaveAs, &QAction::triggered, this, &TfrmAAEdit::ProjectSaveAs);
  connect(aProperties, &QAction::triggered, this, &TfrmAAEdit::aPropertiesExecute);
  connect(aCompileVXML, &QAction::triggered, this, &TfrmAAEdit::CreateVXML1Click);
  connect(aViewErrors, &QAction::triggered, this, [this] { ShowErrors(pnErrors->isHidden()); });
  connect(btHideErrors, &QPushButton::clicked, this, [this] { ShowErrors(false); });
  connect(lbErrors, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lbErrorsClick(lbErrors->row(item)); });
  connect(aMsgFiles, &QAction::triggered, this, &TfrmAAEdit::aMsgFilesExecute);
  connect(btVarBrowse, &QToolButton::clicked, this, &TfrmAAEdit::btVarBrowseClick);
  RunDlgSelect = [](TfrmDlgSelect& d) { return d.exec() == QDialog::Accepted; };
  connect(aRename, &QAction::triggered, this, &TfrmAAEdit::aRenameExecute);
  connect(aDuplicate, &QAction::triggered, this, &TfrmAAEdit::aDuplicateExecute);
  connect(aBack, &QAction::triggered, this, &TfrmAAEdit::aBackExecute);
  connect(aAddAction, &QAction::triggered, this, &TfrmAAEdit::aAddActionExecute);
  connect(aMoveUp, &QAction::triggered, this, [this] { aMoveActionExecute(-1); });
  connect(aMoveDown, &QAction::triggered, this, [this] { aMoveActionExecute(1); });
  // activated is raised only by the user's choice and not by setCurrentIndex, so refilling the box
  // or following the tree does not move the tree's selection.
  connect(cbNodeList, &QComboBox::activated, this, [this](int index) {
    const QList<QTreeWidgetItem*> found =
        TreeView->findItems(cbNodeList->itemText(index), Qt::MatchFixedString | Qt::MatchRecursive);
    if (!found.isEmpty()) TreeView->setCurrentItem(found.first());
  });
  ActionsGrid->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateGridButtons(); };
  // A double click on a cell the click does not edit opens the action editor.
  ActionsGrid->OnDblClickDataCell = [](VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, int, int) {
    grid->MediatorDoEditing(tag, row);
  };
  AA_StoreComboChoiceInGrid(ActionsGrid, cbInput);
  ActionsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ActionsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    auto* menu = new QMenu(this);
    // A popup returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Insert action"), aInsertAction, &QAction::trigger)->setEnabled(aInsertAction->isEnabled());
    menu->addAction(QStringLiteral("Edit action"), this, [this] { EditFromPopup(); })->setEnabled(aEditAction->isEnabled());
    menu->addAction(QStringLiteral("Delete"), aDeleteAction, &QAction::trigger)->setEnabled(aDeleteAction->isEnabled());
    menu->popup(ActionsGrid->viewport()->mapToGlobal(at));
  });
  // Escape closes the window.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Limits the shortcut to focus inside this editor, so that Escape pressed in another window does
  // not close it.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  setMinimumSize(730, FDesMinHeight);
  resize(820, 560);
  // Comes after the default size, so that a stored placement takes its place.
  ReadFormPlacement(this, false);
  // Saving marks the project's description; without the system's descriptions it would add a
  // second one for a project that has one.
  if (TAAProjectList* projects = CentralLists().AA_Projects; projects && projects->Count() == 0)
    projects->Velm_GetDescriptions();
  // The message file windows know nothing of the script, so they count and rename references
  // through these two functions. Only the path is filled in, because both operations go by it.
  FProjectDef.ReferenceCount = [this](const QString& file) {
    TMsgItem m;
    m.Path = file;
    return CalculateMsgReferences(m);
  };
  FProjectDef.RenameReferences = [this](const QString& oldName, const QString& newName) {
    TMsgItem m;
    m.Path = oldName;
    RenameMsgWav(newName, m);
  };
  FrameVars->SetMainForm(this);
  FrameVars->InitFrame(FScript.get());
  FrameVars->ACheckReferenceFunc = [this](const QString& name) { return CheckVarReference(name); };
  // A change in the variables grid has to reach the other views of the variables: their pictures
  // in the tree, the node box and the sort order.
  FrameVars->OnChange = [this] {
    UpdateVarImages();
    SetModified(true);
    FillCBNodeList();
    SortTree();
    qtvcl::MessageBus::Post(this, VELM_AA_VARS_REFRESH, AA_EditorTag(this), 0);
  };
  // aRenameExecute works on the tree's current item, so the variable's node is made current first.
  // FLoading keeps this move from running ShowDialog, which would set the grid's position while
  // its own command is running.
  FrameVars->OnRename = [this] {
    if (const TAAVariable* v = FrameVars->GetCurVar()) {
      FLoading = true;
      for (int i = 0; FVarsNode && i < FVarsNode->childCount(); ++i)
        if (FVarsNode->child(i)->text(0) == v->Name) TreeView->setCurrentItem(FVarsNode->child(i));
      FLoading = false;
      aRenameExecute();
    }
  };
  FrameVars->OnRenameTo = [this](const QString& oldName, const QString& newName) {
    FLoading = true;
    for (int i = 0; FVarsNode && i < FVarsNode->childCount(); ++i)
      if (FVarsNode->child(i)->text(0) == oldName) TreeView->setCurrentItem(FVarsNode->child(i));
    FLoading = false;
    QTreeWidgetItem* item = TreeView->currentItem();
    // Renames only when the tree really arrived on the old name. If the variable has no node,
    // another item is still current, and the text comparison keeps RenameNode away from it; the
    // result is then false.
    return item && item->text(0) == oldName && RenameNode(newName);
  };
  FrameVars->OnPosChange = [this] {
    const TAAVariable* v = FrameVars->GetCurVar();
    // The tree and the grid follow each other. FLoading breaks the circle: a position set by
    // ShowDialog does not move the tree back, and the move made below does not show the dialog
    // again.
    if (!v || !FVarsNode || FLoading) return;
    for (int i = 0; i < FVarsNode->childCount(); ++i)
      if (FVarsNode->child(i)->text(0) == v->Name) {
        FLoading = true;
        TreeView->setCurrentItem(FVarsNode->child(i));
        FLoading = false;
      }
  };
  connect(TreeView, &QTreeWidget::currentItemChanged, this, &TfrmAAEdit::TreeCurrentChanged);
  for (auto signal : {&QTreeWidget::itemExpanded, &QTreeWidget::itemCollapsed})
    connect(TreeView, signal, this, [this](QTreeWidgetItem* item) {
      // The dialog keeps the state for the next rebuild and the project file.
      if (FLoading || AAEditIsVarsNode(item) || item == FOrphanNode) return;
      if (TDialogRecord* d = FScript->Dialogs.GetDialogByName(item->text(0))) d->Expanded = item->isExpanded();
    });
  connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click selects the node under the cursor ("Unused dialogs" excepted) first.
    QTreeWidgetItem* item = TreeView->itemAt(at);
    if (item && item != FOrphanNode) TreeView->setCurrentItem(item);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions({aNewDialog, aDeleteDialog, aRename});
    QAction* duplicate = menu->addAction(QStringLiteral("D&uplicate"), aDuplicate, &QAction::trigger);
    duplicate->setEnabled(aDuplicate->isEnabled());
    menu->popup(TreeView->viewport()->mapToGlobal(at));
  });
  connect(rbUserInput, &QRadioButton::toggled, this, [this](bool on) {
    // Switching raises toggled for the button that goes off as well. Reacting only to the one that
    // goes on gives one change of the source for each switch.
    if (on) InputSourceChanged(itUserInput);
  });
  connect(rbVarInput, &QRadioButton::toggled, this, [this](bool on) {
    if (on) InputSourceChanged(itVarInput);
  });
  connect(rbEmptyInput, &QRadioButton::toggled, this, [this](bool on) {
    if (on) InputSourceChanged(itNoInput);
  });
  connect(cbVarInput, &QComboBox::currentIndexChanged, this, [this] {
    TDialogRecord* d = CurrentDialog();
    // Emptying the box gives index -1; without this test the stored input would be overwritten
    // with an empty name.
    if (FLoading || !d || cbVarInput->currentIndex() < 0) return;
    if (d->VarInput == cbVarInput->currentText()) return;
    d->VarInput = cbVarInput->currentText();
    SetModified(true);
  });
  for (QLineEdit* e : {edTimeOut1, edTimeOut2})
    connect(e, &QLineEdit::textChanged, this, [this, e](const QString& text) {
      TDialogRecord* d = CurrentDialog();
      if (FLoading || !d) return;
      // Typed digits show as a whole number, an empty field as "0" (a stored fraction stays).
      static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
      if (digits.match(text).hasMatch()) {
        // "007" becomes "7" this way. The texts differ, so setText runs this handler a second
        // time, and on that pass the value is stored.
        const QString whole = QString::number(text.toInt());
        if (whole != text) {
          e->setText(whole);  // stored by the change this makes
          return;
        }
      }
      bool ok = false;
      const double v = text.toDouble(&ok);
      (e == edTimeOut1 ? d->TimeOut1 : d->TimeOut2) = ok ? v : 0;
      SetModified(true);
    });
  for (QSpinBox* sp : {edRepeat, edWait})
    connect(sp, &QSpinBox::valueChanged, this, [this, sp](int v) {
      TDialogRecord* d = CurrentDialog();
      if (FLoading || !d) return;
      (sp == edRepeat ? d->RepeatPromptMax : d->WaitForInputMax) = v;
      // The counts go straight into the record, so only the modified mark is left to do.
      SetModified(true);
    });
  connect(cbRecordCDR, &QCheckBox::toggled, this, [this](bool on) {
    TDialogRecord* d = CurrentDialog();
    if (FLoading || !d || d->RecordUserInput == on) return;
    d->RecordUserInput = on;
    SetModified(true);
  });
  connect(edComment, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Stored as typed, without marking the project modified.
    if (TDialogRecord* d = CurrentDialog(); d && !FLoading) d->Comment = text;
  });
  connect(FramePrompts->chInterPrompt, &QCheckBox::toggled, this, [this] {
    if (!FLoading) SetModified(true);
  });
}

// The grid outlives the mediator: members are destroyed before the base class deletes the child
// widgets. The grid therefore lets go of the mediator here. The upload window was created without
// a parent and has to be released separately.
TfrmAAEdit::~TfrmAAEdit() {
  SaveFormPlacement(this);
  DetachActions();
  ActionsGrid->SetMediator(nullptr);
  if (FUploader) FUploader->deleteLater();
}

void TfrmAAEdit::SetModified(bool m) {
  FModified = m;
  UpdateCaption();
}

// Ends an open cell editor and takes the action list away from the grid. It has to run before the
// script is replaced or destroyed, because the mediator points to a list inside it.
void TfrmAAEdit::DetachActions() {
  AA_EndGridEditing(ActionsGrid);
  FAAMediator->Actions = nullptr;
  AA_GridRefresh(ActionsGrid);
}

// Sets up a script with only a root dialog. The folder has to end with a slash, because the file
// name is appended to it directly. The project starts as modified, since nothing has been written
// yet.
void TfrmAAEdit::StartNewProject(const QString& name, const QString& dir) {
  DetachActions();
  FScript = std::make_unique<TAAScript>();
  FProjectDef.Script = FScript.get();
  FrameVars->InitFrame(FScript.get());
  FScript->Name = name;
  FScript->AddDialog(QStringLiteral("Root_dialog"));
  FProjectDir = dir;
  FProjectDef.ProjectDir = dir;
  FCurProjFileName = dir + name + QStringLiteral(".xml");
  FInWorkingFolder = true;
  TakeSystemLanguage();
  RefreshPromptFiles();
  // Comes after the script, the folder and the prompts are in place: it ends by showing the
  // current dialog, which reads all of them.
  RebuildTree();
  UpdatePermissions();
  SetModified(true);
}

// Opens a project file and answers false, after a message, when it cannot be read. inWorkingFolder
// says whether the file lies in the project's working folder, which closing the window then
// clears.
bool TfrmAAEdit::LoadProjectFrom(const QString& fileName, bool inWorkingFolder) {
  if (!QFileInfo::exists(fileName)) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!\r\nCan't open the project.").arg(fileName));
    return false;
  }
  if (QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0) {
    ShowErrorDlg(QStringLiteral("Sorry, other than xml files are not supported."));
    return false;
  }
  // The file is read into a separate script, so a failure leaves the open project as it was. From
  // DetachActions on, nothing below returns false.
  auto script = std::make_unique<TAAScript>();
  QString error;
  if (!AA_LoadProjectFile(fileName, *script, error)) {
    ShowErrorDlg(error);
    return false;
  }
  // The project is called after its file, whatever name the file's contents may carry.
  script->Name = AA_ProjectNameFromFile(fileName);
  DetachActions();
  FScript = std::move(script);
  FProjectDef.Script = FScript.get();
  FrameVars->InitFrame(FScript.get());
  FProjectDir = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
  FProjectDef.ProjectDir = FProjectDir;
  FCurProjFileName = QFileInfo(fileName).absoluteFilePath();
  TakeSystemLanguage();
  FInWorkingFolder = inWorkingFolder;
  RefreshPromptFiles();
  RebuildTree();
  UpdatePermissions();
  SetModified(false);
  // The errors of the project shown before point to dialogs and rows of a script that no longer
  // exists.
  FCompErrors.Errors.clear();
  lbErrors->clear();
  lbErrors->addItem(QStringLiteral("No errors yet :)"));
  ShowErrors(false);
  aViewErrors->setEnabled(false);
  // Runs last, because it adds records to the error list emptied above. The message it shows does
  // not keep the project from opening.
  CheckMoHExistence(true);
  return true;
}

void TfrmAAEdit::TakeSystemLanguage() {
  // A negative answer counts as language 0. The value is kept in the script and in the shared
  // project data, and both are set here so that they agree.
  FScript->Properties.CurrentLanguage = std::max(0, AA_SystemLanguage());
  FProjectDef.CurrentLanguage = FScript->Properties.CurrentLanguage;
}

// Reads the prompt files of the project folder again and ties the script's text prompts to their
// descriptions. It has to run whenever the folder or the script changes, and each time a message
// says that the files changed.
void TfrmAAEdit::RefreshPromptFiles() {
  FPromptFiles.Items.clear();
  for (const QString& f : QDir(FProjectDir).entryList({QStringLiteral("*.wav")}, QDir::Files)) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = f;
    FPromptFiles.AddMsg(m);
  }
  // The records read before stay alive: items outside the script may still point to them.
  for (auto& f : FTTSFiles) FRetiredTTSFiles.push_back(std::move(f));
  FTTSFiles.clear();
  TTTS_Manager::BuildTTSFileListFromDescFiles(FProjectDir, FTTSFiles, FPromptFiles);
  // The dialogs' and actions' text prompts get their texts too.
  for (auto& d : FScript->Dialogs.Items) {
    for (auto& f : FTTSFiles) TTTS_Manager::BindPromptToTTSFile(d->Prompt, f.get());
    for (auto& a : d->ActList.Items)
      for (TMsgList* l : {&a->Prompt, &a->PromptTr, &a->PromptWrong, &a->PromptTrFail})
        for (auto& f : FTTSFiles) TTTS_Manager::BindPromptToTTSFile(*l, f.get());
  }
  // An open action editor edits a copy outside the script, which the loops above do not reach.
  if (FActionEditor) FActionEditor->BindTTSFiles(FTTSFiles);
}

// Builds the tree from the script. The old items are deleted, so the selection is remembered by
// its text, and FLoading keeps the handlers quiet until the new tree is complete.
void TfrmAAEdit::RebuildTree() {
  FLoading = true;
  const QString current = TreeView->currentItem() ? TreeView->currentItem()->text(0) : QString();
  TreeView->clear();
  // Three top nodes: the root dialog, "Unused dialogs" and "Variables".
  std::map<const TDialogRecord*, QTreeWidgetItem*> nodes;
  FOrphanNode = new QTreeWidgetItem(QStringList{QStringLiteral("Unused dialogs")});
  // The list has to name a parent before its children. For a parent not seen yet, the map would
  // give null, and the node would land at the top of the tree.
  for (const auto& [d, parent] : FScript->Dialogs.RebuildTree()) {
    QTreeWidgetItem* under = nullptr;
    if (parent)
      under = nodes[parent];
    else if (d->IsOrphan)
      under = FOrphanNode;
    auto* node = under ? new QTreeWidgetItem(under, {d->Name}) : new QTreeWidgetItem(TreeView, {d->Name});
    AA_SetTreeImage(node, under ? 3 : 0);
    nodes[d] = node;
  }
  TreeView->addTopLevelItem(FOrphanNode);
  FVarsNode = new QTreeWidgetItem(TreeView, {QStringLiteral("Variables")});
  FVarsNode->setData(0, kAAEditVarsRole, true);
  AA_SetTreeImage(FOrphanNode, 1);
  AA_SetTreeImage(FVarsNode, 2);
  QStringList vars;
  for (const TAAVariable& v : FScript->Properties.Vars.Items) vars << v.Name;
  vars.sort(Qt::CaseInsensitive);
  for (const QString& v : vars) new QTreeWidgetItem(FVarsNode, {v});
  UpdateVarImages();
  for (int i = 0; i < FVarsNode->childCount(); ++i) FVarsNode->child(i)->setData(0, kAAEditVarsRole, true);
  // Each rebuild creates a new "Variables" node, so the variables frame has to be given the new
  // one before it refreshes.
  FrameVars->SetTree(FVarsNode);
  FrameVars->UpdateData();
  // Dialog nodes open as their dialogs were left; the other two top nodes open.
  for (const auto& [d, item] : nodes) item->setExpanded(d->Expanded);
  FOrphanNode->setExpanded(true);
  FVarsNode->setExpanded(true);
  SortTree();
  FLoading = false;
  // The node of the remembered text (case ignored), else node 0.
  const QList<QTreeWidgetItem*> found =
      current.isEmpty() ? QList<QTreeWidgetItem*>() : TreeView->findItems(current, Qt::MatchFixedString | Qt::MatchRecursive);
  // Setting the item shows its dialog through the tree's signal. The direct call after it covers
  // the case that the item was current already and no signal came.
  TreeView->setCurrentItem(found.isEmpty() ? TreeView->topLevelItem(0) : found.first());
  ShowDialog();
  FillCBNodeList();
}

// Lists the names that can serve as input. With signals blocked, the refill does not write into
// the current dialog. The choice is lost, so the caller has to set the index again afterwards.
void TfrmAAEdit::FillGotoCombo() {
  const QSignalBlocker block(cbVarInput);
  cbVarInput->clear();
  // Dialogs and variables sorted together with their pictures, then the predefined variables.
  std::vector<std::pair<QString, int>> names;
  // Dialog 0 is the root dialog and has picture 0; the others have picture 3. The picture travels
  // with the name, so sorting does not separate them.
  for (int i = 0; i < FScript->Dialogs.Count(); ++i)
    names.emplace_back(FScript->Dialogs.GetDialog(i)->Name, i == 0 ? 0 : 3);
  for (const TAAVariable& v : FScript->Properties.Vars.Items) names.emplace_back(v.Name, AA_GetVarImgIndexByType(int(v.VarType)));
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
  for (const auto& [name, image] : names) cbVarInput->addItem(AA_TreeImage(image), name);
  const int first = cbVarInput->count();
  AA_AddPredefinedVarsToCombo(*cbVarInput, false);
  // The predefined entries carry their variable type as item data, and the picture is worked out
  // from it. Starting at first leaves the entries above untouched.
  for (int i = first; i < cbVarInput->count(); ++i)
    cbVarInput->setItemIcon(i, AA_TreeImage(AA_GetVarImgIndexByType(cbVarInput->itemData(i).toInt())));
}

void TfrmAAEdit::UpdateVarImages() {
  for (int i = 0; FVarsNode && i < FVarsNode->childCount(); ++i) {
    QTreeWidgetItem* node = FVarsNode->child(i);
    // The node is matched to its variable by name; without a match the picture for type -1 is
    // used.
    const TAAVariable* v = FScript->Properties.Vars.GetVarByName(node->text(0));
    AA_SetTreeImage(node, AA_GetVarImgIndexByType(v ? int(v->VarType) : -1));
  }
}

void TfrmAAEdit::SortTree() {
  // The top nodes keep their places; below them everything is sorted by text, at every level.
  std::function<void(QTreeWidgetItem*)> sort = [&sort](QTreeWidgetItem* item) {
    item->sortChildren(0, Qt::AscendingOrder);
    for (int i = 0; i < item->childCount(); ++i) sort(item->child(i));
  };
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) sort(TreeView->topLevelItem(i));
}

// Lists dialogs and variables in one sorted box, without the two heading nodes. The earlier choice
// is kept by its text, and when that is gone, for example after a rename, the tree's current item
// takes its place.
void TfrmAAEdit::FillCBNodeList() {
  const QSignalBlocker block(cbNodeList);
  cbNodeList->setEnabled(false);
  const QString kept = cbNodeList->currentText();
  cbNodeList->clear();
  std::vector<std::pair<QString, int>> nodes;  // text and image
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
    if (*it != FOrphanNode && *it != FVarsNode) nodes.emplace_back((*it)->text(0), (*it)->data(0, kAATreeImageRole).toInt());
  std::sort(nodes.begin(), nodes.end(),
            [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
  for (const auto& [text, image] : nodes) cbNodeList->addItem(AA_TreeImage(image), text);
  int index = kept.isEmpty() ? -1 : cbNodeList->findText(kept, Qt::MatchFixedString);
  if (index < 0 && TreeView->currentItem()) index = cbNodeList->findText(TreeView->currentItem()->text(0), Qt::MatchFixedString);
  cbNodeList->setCurrentIndex(index);
  cbNodeList->setEnabled(true);
}

// Only remembers that the left button was pressed and passes the event on, so the tree still
// handles the click itself.
bool TfrmAAEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == TreeView->viewport() && e->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
    FTreeViewClicked = true;
  return QWidget::eventFilter(watched, e);
}

void TfrmAAEdit::TreeCurrentChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
  // Reads the flag and clears it in one step. This comes before the FLoading test, so a click
  // during loading is not mistaken for the cause of a later key move.
  const bool clicked = std::exchange(FTreeViewClicked, false);
  if (FLoading) return;
  if (now && now == FOrphanNode) {
    // Not selectable: a click leaves the selection; a key press skips on in its direction.
    QTreeWidgetItem* target = before;
    if (!clicked && before) {
      // Coming from the variables or from an unused dialog means the key moved up, so the item
      // above the heading is taken; otherwise the one below. Pressing Up on "Variables" with no
      // unused dialogs thus lands on the last visible dialog.
      const bool fromBelow = AAEditIsVarsNode(before) || before->parent() == FOrphanNode;
      target = fromBelow ? TreeView->itemAbove(FOrphanNode) : TreeView->itemBelow(FOrphanNode);
      // With nothing on the far side, the selection returns to where it came from.
      if (!target) target = before;
    }
    FLoading = true;
    // The move is made silently, because this call itself goes on with the new item and shows it
    // once.
    TreeView->setCurrentItem(target);
    FLoading = false;
    if (target == before) return;
    now = target;
  }
  // Remembers the dialog just left for the Back command. Variables, the heading and names no
  // longer in the script, such as that of a deleted dialog, are not remembered.
  if (before && before != FOrphanNode && !AAEditIsVarsNode(before) && before->text(0) != FLastDialogName &&
      FScript->Dialogs.GetDialogByName(before->text(0)))
    FLastDialogName = before->text(0);
  ShowDialog();
}

void TfrmAAEdit::aBackExecute() {
  if (FLastDialogName.isEmpty()) return;
  // The name is copied because moving the selection makes TreeCurrentChanged store the dialog
  // being left in FLastDialogName. Clearing the member afterwards makes Back a single step and not
  // a switch between two dialogs.
  const QString name = FLastDialogName;
  const QList<QTreeWidgetItem*> found = TreeView->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive);
  if (!found.isEmpty()) TreeView->setCurrentItem(found.first());
  FLastDialogName.clear();
  UpdateTreeActions();
}

void TfrmAAEdit::UpdateTreeActions() {
  QTreeWidgetItem* item = TreeView->currentItem();
  const bool variable = AAEditIsVarsNode(item);
  const TDialogRecord* d = CurrentDialog();
  const bool root = d && d == FScript->Dialogs.GetDialog(0);
  aDuplicate->setEnabled(d);
  // The root dialog can be duplicated but not renamed. Delete stays enabled for it, and
  // aDeleteDialogExecute then explains why it cannot go.
  aRename->setEnabled((variable && item != FVarsNode) || (d && !root));
  aDeleteDialog->setEnabled(d || (variable && item != FVarsNode));
  aRename->setToolTip(variable ? QStringLiteral("Rename Variable") : QStringLiteral("Rename Dialog"));
  aDeleteDialog->setToolTip(variable ? QStringLiteral("Delete Variable") : QStringLiteral("Delete Dialog"));
  aNewDialog->setToolTip(variable ? QStringLiteral("Create New Variable") : QStringLiteral("Create New Dialog"));
  aBack->setEnabled(!FLastDialogName.isEmpty());
  UpdateCaption();
  const QSignalBlocker block(cbNodeList);
  cbNodeList->setCurrentIndex(item ? cbNodeList->findText(item->text(0), Qt::MatchFixedString) : -1);
}

// Adds a dialog under the new name and fills it from the current one. A false result comes from a
// missing dialog or a refused name; in the second case FAskNameAgain tells whether to ask again.
bool TfrmAAEdit::DuplicateDialog(const QString& name) {
  const TDialogRecord* src = CurrentDialog();
  if (!src) return false;
  const QString srcName = src->Name;
  if (!AddDialog(name)) return false;
  // AddDialog makes the new dialog current, so the source can no longer be taken from
  // CurrentDialog and is looked up by the name saved before.
  src = FScript->Dialogs.GetDialogByName(srcName);
  TDialogRecord* copy = FScript->Dialogs.GetDialogByName(name.trimmed());
  if (!src || !copy) return false;
  // Prompts, timeouts, input, interruption, counts and actions; not the comment, the system
  // field, the CDR flag nor the expanded state.
  copy->Prompt.Items = src->Prompt.Items;
  copy->Prompt.Interruptable = src->Prompt.Interruptable;
  copy->TimeOut1 = src->TimeOut1;
  copy->TimeOut2 = src->TimeOut2;
  copy->InputType = src->InputType;
  copy->VarInput = src->VarInput;
  copy->InterPrompt = src->InterPrompt;
  copy->RepeatPromptMax = src->RepeatPromptMax;
  copy->WaitForInputMax = src->WaitForInputMax;
  copy->ActList.Items.clear();
  for (const auto& a : src->ActList.Items) {
    // Each action is copied into an object of its own, so later edits in one dialog do not show in
    // the other.
    auto dup = std::make_unique<TDialogAction>(a->Row, &FScript->Properties);
    a->CopyTo(*dup);
    copy->ActList.Add(std::move(dup));
  }
  RebuildTree();
  SelectDialog(copy->Name);
  SetModified(true);
  return true;
}

void TfrmAAEdit::aDuplicateExecute() {
  if (!CurrentDialog()) return;
  // A refused name asks again when the administrator wants to.
  for (;;) {
    TfrmDialogName dlg(nullptr);
    // Ends on cancel, on success or on a refusal after which the user does not want another try.
    // The operands are tested in this order, so the duplicate is made only after OK.
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted || DuplicateDialog(dlg.edDialogName->text()) || !FAskNameAgain) return;
  }
}

// Gives the grid's data row counted from 0, or -1 without a mediator, rows or a current row. The
// row may be that of the project's transfer digit, which stands after the dialog's own actions.
int TfrmAAEdit::CurrentActionRow() const {
  if (!ActionsGrid->Mediator() || ActionsGrid->DataRowCount() == 0 || ActionsGrid->DataRow() < 0) return -1;
  return ActionsGrid->DataRow();
}

void TfrmAAEdit::GoToActionRow(int dataRow) {
  if (dataRow < 0 || dataRow >= ActionsGrid->DataRowCount()) return;
  // Keeps the column the user is in, so that moving or inserting does not throw the cursor to
  // another cell. A row outside the grid is ignored.
  const int tag = ActionsGrid->CurrentColumn() ? ActionsGrid->CurrentColumn()->Tag() : colInput;
  ActionsGrid->GoToDataCell(tag, ActionsGrid->GetRowData(dataRow), false);
}

void TfrmAAEdit::UpdateCaption() {
  QTreeWidgetItem* item = TreeView->currentItem();
  setWindowTitle(QStringLiteral("Script Editor: %1 - AA - [%2]").arg(FScript->Name, item ? item->text(0) : QString()));
}

// The transfer row shown after the dialog's actions has the index n. With three actions it is row
// 3, so r < n turns off Delete and the moves for it, while Edit stays on and EditAction answers
// with a message.
void TfrmAAEdit::UpdateGridButtons() {
  const TDialogRecord* d = CurrentDialog();
  const int n = d ? d->ActList.Count() : 0;
  const int r = CurrentActionRow();
  const bool noInput = d && d->InputType == itNoInput;
  aDeleteAction->setEnabled(d && !noInput && r >= 0 && r < n);
  aInsertAction->setEnabled(!noInput);
  aAddAction->setEnabled(!noInput);
  aEditAction->setEnabled(r >= 0);
  aMoveDown->setEnabled(r >= 0 && r < n - 1);
  aMoveUp->setEnabled(r > 0 && r < n);
  // Without input a dialog has a single action.
  if (d) rbEmptyInput->setEnabled(n < 2 || d->InputType == itNoInput);
}

void TfrmAAEdit::SelectDialog(const QString& name) {
  const QList<QTreeWidgetItem*> found = TreeView->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  if (!found.isEmpty()) TreeView->setCurrentItem(found.first());
  // Needed when the dialog was current before: the tree then sends no signal, but the contents may
  // have changed.
  ShowDialog();
}

// Finds the record by the text of the current node; null for variables, for no selection and for a
// node without a record. The pointer goes stale when the dialog is deleted or the script replaced.
TDialogRecord* TfrmAAEdit::CurrentDialog() const {
  QTreeWidgetItem* item = TreeView->currentItem();
  return item && !AAEditIsVarsNode(item) ? FScript->Dialogs.GetDialogByName(item->text(0)) : nullptr;
}

// Fills the right side from the tree's current item, with either the variables frame or the dialog
// panel. FLoading is set while the controls are filled, so their change handlers do not write back
// or mark the project.
void TfrmAAEdit::ShowDialog() {
  QTreeWidgetItem* item = TreeView->currentItem();
  const bool vars = AAEditIsVarsNode(item);
  FDialogPanel->setVisible(!vars);
  FrameVars->setVisible(vars);
  if (vars) {
    // The chosen variable, or the first one for the "Variables" node.
    const bool wasLoading = FLoading;
    FLoading = true;
    FrameVars->UpdateData();
    const QString name = item == FVarsNode ? (item->childCount() ? item->child(0)->text(0) : QString()) : item->text(0);
    FrameVars->SetCurVar(FScript->Properties.Vars.GetVarByName(name));
    FLoading = wasLoading;
    UpdateTreeActions();
    return;
  }
  FLoading = true;
  TDialogRecord* d = CurrentDialog();
  for (QWidget* w : std::initializer_list<QWidget*>{rbUserInput, rbVarInput, rbEmptyInput, edComment, pnTimeouts, cbRecordCDR})
    w->setEnabled(d);
  if (d) {
    (d->InputType == itNoInput ? rbEmptyInput : d->InputType == itVarInput ? rbVarInput : rbUserInput)->setChecked(true);
    // The list comes before the choice, because the dialog's input is looked up in it. A name that
    // is not listed gives -1 and shows an empty box.
    FillGotoCombo();
    cbVarInput->setCurrentIndex(d->VarInput.isEmpty() ? -1 : cbVarInput->findText(d->VarInput, Qt::MatchFixedString));
    edComment->setText(d->Comment);
    // Stored timeouts may have fractions; they are shown as they are.
    edTimeOut1->setText(QString::number(d->TimeOut1));
    edTimeOut2->setText(QString::number(d->TimeOut2));
    edRepeat->setValue(d->RepeatPromptMax);
    edWait->setValue(d->WaitForInputMax);
    cbRecordCDR->setChecked(d->RecordUserInput);
  }
  // The prompt frame edits the record's own list. Null is passed without a dialog, so that the
  // frame does not go on working on the list shown before.
  FramePrompts->SetPromptList(d ? &d->Prompt : nullptr);
  UpdateInputControls();
  FLoading = false;
  // Fills the grid once the input controls stand, then sets the buttons. The tree commands come
  // last, as they read the same selection.
  RefreshActions();
  UpdateTreeActions();
}

void TfrmAAEdit::btVarBrowseClick() {
  TDialogRecord* d = CurrentDialog();
  if (!d) return;
  TfrmDlgSelect dlg(this);
  dlg.SetTreeView(TreeView);
  dlg.AddDialog = [this] { return AddTopLevelDialog(); };
  dlg.SetInitialDialog(cbVarInput->currentText());
  if (!RunDlgSelect || !RunDlgSelect(dlg)) return;
  QCoreApplication::processEvents();  // an added dialog's broadcast refills the lists first
  const QString name = dlg.GetCurDialogName();
  // Cancelling the name or choosing the same one again, in whatever case, leaves the dialog
  // unchanged and the project unmarked.
  if (name.isEmpty() || name.compare(d->VarInput, Qt::CaseInsensitive) == 0) return;
  d = CurrentDialog();
  if (!d) return;
  d->VarInput = name;
  {
    const QSignalBlocker block(cbVarInput);
    // The box may not list the chosen name yet, so it is filled again only when the search fails.
    // Blocked signals keep the handler of the box from storing the same name a second time.
    if (cbVarInput->findText(name, Qt::MatchFixedString) < 0) FillGotoCombo();
    cbVarInput->setCurrentIndex(cbVarInput->findText(name, Qt::MatchFixedString));
  }
  SetModified(true);
}

// Follows the radio buttons and not the record, so it gives the right picture even before
// InputSourceChanged has stored the new type.
void TfrmAAEdit::UpdateInputControls() {
  pnTimeouts->setVisible(rbUserInput->isChecked());
  cbVarInput->setVisible(rbVarInput->isChecked());
  btVarBrowse->setVisible(rbVarInput->isChecked());
  ActionsGrid->Columns()->FindByTag(colInput)->SetHeaderCaption(rbUserInput->isChecked()  ? QStringLiteral("User input")
                                                                 : rbVarInput->isChecked() ? QStringLiteral("Dialog input")
                                                                                           : QStringLiteral("No input"));
}

// The controls are adapted even while loading. The record changes only when the user picks a type
// that differs from the stored one.
void TfrmAAEdit::InputSourceChanged(TInputType type) {
  UpdateInputControls();
  TDialogRecord* d = CurrentDialog();
  if (FLoading || !d || d->InputType == type) return;
  auto& actions = d->ActList.Items;
  // Switching between user input and variable input keeps the actions. They are dropped on
  // entering "no input", and on leaving it when the first one belongs to the end of the prompt.
  // UpdateGridButtons disables that button from two actions on, so a click costs one action at
  // most.
  if (type == itNoInput) {
    // A single action that runs at the end of the prompt.
    actions.clear();
    TDialogAction* a = d->ActList.Add(std::make_unique<TDialogAction>(1, &FScript->Properties));
    a->Choice = QLatin1String(kOnEndOfPrompt);
    a->Action = atUndefined;
  } else if (!actions.empty() && actions.front()->Choice == QLatin1String(kOnEndOfPrompt)) {
    actions.clear();
  }
  d->InputType = type;
  SetModified(true);
  RefreshActions();
  if (type == itNoInput && ActionsGrid->DataRowCount() > 0) ActionsGrid->GoToDataCell(colAction, ActionsGrid->GetRowData(0), false);
}

void TfrmAAEdit::RefreshActions() {
  // The row is read before the grid is refilled, since the refresh may move it; it is restored at
  // the end.
  const int row = CurrentActionRow();
  AA_EndGridEditing(ActionsGrid);
  TDialogRecord* d = CurrentDialog();
  if (d) {
    // Ordered by row and numbered 1, 2, ... again.
    auto& acts = d->ActList.Items;
    // Leaves the list sorted and without gaps: rows 1, 3, 4 after a deletion become 1, 2, 3.
    // Inserting, moving and the error list count on data row r holding the action with Row r + 1.
    std::stable_sort(acts.begin(), acts.end(), [](const auto& a, const auto& b) { return a->Row < b->Row; });
    int number = 0;
    for (auto& a : acts) a->Row = ++number;
  }
  FAAMediator->ProjectProperties = &FScript->Properties;
  // Without a dialog the mediator gets no list, and the grid shows no actions.
  FAAMediator->Actions = d ? &d->ActList : nullptr;
  FAAMediator->AInputType = d ? d->InputType : itUserInput;
  // The project's single-digit transfer, last, in dialogs that take caller input.
  FAAMediator->ShowFakeTransferAction = d && !FScript->Properties.OpDigit.isNull() && d->InputType == itUserInput;
  FAAMediator->OpDigit = FScript->Properties.OpDigit.isNull() ? QString() : QString(FScript->Properties.OpDigit);
  AA_GridRefresh(ActionsGrid);
  // Keeps the cursor inside the new list: -1 becomes row 0, and row 5 in a grid of three rows
  // becomes row 2. The empty grid is tested first, because clamp needs an upper bound not below
  // the lower one.
  if (ActionsGrid->DataRowCount() > 0) GoToActionRow(std::clamp(row, 0, ActionsGrid->DataRowCount() - 1));
  ActionsGrid->RefreshCurrentCellInfo();
  ActionsGrid->viewport()->update();
  UpdateGridButtons();
}

// Checks a name, adds the dialog and selects it. On refusal FAskNameAgain tells the caller whether
// to show the name dialog again: yes for an illegal or reserved name, the user's answer for a name
// in use, no for an empty one.
bool TfrmAAEdit::AddDialog(const QString& raw) {
  FAskNameAgain = false;
  const QString name = raw.trimmed();
  if (name.isEmpty()) return false;
  // Letters, digits, "_" and blanks.
  const bool legal = std::all_of(name.begin(), name.end(), [](QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char(' ');
  });
  // Only the plain Latin letters pass, so a name with an accented letter is refused like one with
  // punctuation.
  if (!legal) {
    ShowErrorDlg(QLatin1String(kIllegalNameMessage));
    FAskNameAgain = true;
    return false;
  }
  if (!AA_CheckProhibitedNames(name)) {
    ShowErrorDlg(QStringLiteral("Name \"%1\" is reserved for system dialogs.\r\nPlease, use another name.").arg(name));
    FAskNameAgain = true;
    return false;
  }
  if (FScript->Dialogs.IsNameConflict(name, nullptr, FScript->Properties.Vars)) {
    FAskNameAgain =
        ShowQuestionDlg(QStringLiteral("Dialog with this name already exists\r\nWould you like to choose another name?")) == mrYes;
    return false;
  }
  FScript->AddDialog(name);
  RebuildTree();
  SelectDialog(name);
  SetModified(true);
  return true;
}

// Renames the dialog or variable that is current in the tree, with its references. An unchanged
// name counts as success; false means that there is nothing to rename or that the name is in use,
// which is also reported.
bool TfrmAAEdit::RenameNode(const QString& raw) {
  QTreeWidgetItem* item = TreeView->currentItem();
  const QString newName = raw.trimmed();
  if (!item || item == FVarsNode || newName.isEmpty() || AAEditIsPseudoNode(item)) return false;
  const QString oldName = item->text(0);
  if (newName == oldName) return true;
  if (AAEditIsVarsNode(item)) {
    TAAVariable* v = FScript->Properties.Vars.GetVarByName(oldName);
    if (!v) return false;
    // Passes the variable itself along, where AddDialog passes null because its name has no record
    // yet.
    if (FScript->Dialogs.IsNameConflict(newName, v, FScript->Properties.Vars)) {
      ShowErrorDlg(QStringLiteral("Variable name \"%1\" conflicts with a dialog or another variable").arg(newName));
      return false;
    }
    v->Name = newName;
  } else {
    TDialogRecord* d = CurrentDialog();
    if (!d) return false;
    if (FScript->Dialogs.IsNameConflict(newName, d, FScript->Properties.Vars)) {
      ShowErrorDlg(QStringLiteral("Dialog \"%1\" conflicts with another dialog or variable").arg(newName));
      return false;
    }
    d->Name = newName;
  }
  // Every reference follows; open action editors refill their lists.
  FScript->RenameDialog(oldName, newName);
  // Back goes by name, so the remembered name has to follow the rename.
  if (oldName == FLastDialogName) FLastDialogName = newName;
  NotifyAllForms(VELM_AA_DIALOGS_CHANGE, 0, 0);
  // The node is changed in place, so the selection and the expansion stay as they are. It may now
  // stand in the wrong order, hence the sorting after it.
  item->setText(0, newName);
  SortTree();
  FillCBNodeList();
  FrameVars->UpdateData();
  SetModified(true);
  ShowDialog();
  return true;
}

void TfrmAAEdit::aRenameExecute() {
  QTreeWidgetItem* item = TreeView->currentItem();
  if (!item || item == FVarsNode || AAEditIsPseudoNode(item)) return;
  const bool variable = AAEditIsVarsNode(item);
  TfrmDialogName dlg(nullptr);
  dlg.setWindowTitle(QStringLiteral("%1 \"%2\"").arg(variable ? QStringLiteral("Rename Variable") : QStringLiteral("Rename Dialog"),
                                                    item->text(0)));
  dlg.edDialogName->setText(item->text(0));
  // The same window asks for dialog and variable names; only its title and the caption of the
  // group tell which one is meant.
  if (auto* group = dlg.findChild<QGroupBox*>(); group && variable) group->setTitle(QStringLiteral("Variable name"));
  if (dlg.MDISafeShowModal(this) == QDialog::Accepted) RenameNode(dlg.edDialogName->text());
}

QString TfrmAAEdit::AskNewDialog() {
  // The name dialog shows again after a refused name, until it is cancelled.
  for (;;) {
    TfrmDialogName dlg(nullptr);
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return {};
    // Trimmed here as well as in AddDialog, so the name returned is exactly the one the new dialog
    // carries and the chooser can find it.
    const QString name = dlg.edDialogName->text().trimmed();
    if (AddDialog(name)) return name;
    if (!FAskNameAgain) return {};
  }
}

QString TfrmAAEdit::AddTopLevelDialog() { return AskNewDialog(); }

void TfrmAAEdit::aNewDialogExecute() {
  // With a variable or its heading current, the same command creates a variable through the
  // frame's own action.
  if (AAEditIsVarsNode(TreeView->currentItem())) {
    FrameVars->aAdd->trigger();
    return;
  }
  AskNewDialog();
}

void TfrmAAEdit::aDeleteDialogExecute() {
  QTreeWidgetItem* item = TreeView->currentItem();
  if (item && item != FVarsNode && AAEditIsVarsNode(item)) {
    FrameVars->aDelete->trigger();  // the frame checks the references first
    return;
  }
  TDialogRecord* d = CurrentDialog();
  if (!d) return;
  // The root dialog is the first in the list, whatever it is called.
  if (d == FScript->Dialogs.GetDialog(0)) {
    ShowWarningDlg(QStringLiteral("Every workflow MUST contain a ROOT dialog.\r\nThe ROOT dialog cannot be deleted!"));
    return;
  }
  // A dialog that is still in use is refused here, before the user is asked to confirm.
  if (!CheckVarReference(d->Name)) return;
  const QString name = d->Name;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(name)) != mrYes) return;
  auto same = [&name](const QString& text) { return text.compare(name, Qt::CaseInsensitive) == 0; };
  for (const auto& other : FScript->Dialogs.Items)
    for (const auto& a : other->ActList.Items) {
      // Empties the fields that name the dialog, without regard to case. Only the fields belonging
      // to the action's type are looked at, so a name left over from an earlier type is not
      // touched.
      TDialogActionParam& p = a->ParamRec;
      if (a->Action == atTransfer) {
        if (same(p.TrGotoDialog)) p.TrGotoDialog.clear();
        if (same(p.VarInput)) p.VarInput.clear();
      } else if (a->Action == atDialByName) {
        if (same(p.DBNotFoundDialog)) p.DBNotFoundDialog.clear();
        if (same(p.DBFailGotoDialog)) p.DBFailGotoDialog.clear();
      } else if (a->Action == atGoto && same(p.DialogName)) {
        p.DialogName.clear();
      }
    }
  if (FLastDialogName == name) FLastDialogName.clear();
  auto& items = FScript->Dialogs.Items;
  // Erasing destroys the record, so d must not be used after this line.
  items.erase(std::remove_if(items.begin(), items.end(), [d](const auto& p) { return p.get() == d; }), items.end());
  // Its children now hang under "Unused dialogs".
  FLoading = true;
  // With nothing selected, RebuildTree has no text to look for and goes to the first node.
  // FLoading keeps the change from showing a dialog in between.
  TreeView->setCurrentItem(nullptr);
  FLoading = false;
  RebuildTree();
  SetModified(true);
}

void TfrmAAEdit::aPropertiesExecute() {
  // The command can still arrive while a save is handling events, and the script must not change
  // then.
  if (FSaving) return;
  TfrmProperties dlg(this);
  dlg.SetImages(&FTreeImages);
  dlg.SetTreeView(TreeView);
  dlg.SetProjectDef(FScript.get(), &FProjectDef);
  dlg.exec();
  if (!dlg.IsProjectModified()) return;
  SetModified(true);
  // The properties window works on the script itself, so the tree has to be built again to show
  // changed variables.
  RebuildTree();
}

// Answers true when the name is free to be deleted. Otherwise it reports the first use found, the
// project properties before the dialogs, shows the referring dialog and answers false.
bool TfrmAAEdit::CheckVarReference(const QString& name) {
  static const QString kFormat =
      QStringLiteral("%1 is used in the %2 %3.\r\nCan not delete referenced dialog or variable.");
  if (FScript->Properties.AttachedFields.IsDialogReferenced(name)) {
    ShowErrorDlg(kFormat.arg(name, QStringLiteral("default attendant project properties"), QString()));
    return false;
  }
  static const char* const kUsage[] = {"dialog", "action of dialog ", "prompt of dialog "};
  for (const auto& d : FScript->Dialogs.Items) {
    int index = -1;
    TDialogUsageType usage{};
    // A dialog's reference to itself counts as well.
    if (!d->IsDialogReferenced(name, index, usage)) continue;
    // The usage type is the index into kUsage, so the order of its values has to stay dialog,
    // action, prompt.
    const int u = int(usage);
    ShowErrorDlg(kFormat.arg(name, QLatin1String(kUsage[u]), d->Name));
    // The referring dialog is shown, on the referring action.
    const QString referrer = d->Name;
    SelectDialog(referrer);
    // The rows are numbered in list order once the dialog is shown.
    if (usage == duAction && index >= 0 && index < d->ActList.Count()) GoToActionRow(index);
    return false;
  }
  return true;
}

// Puts an empty action after data row r, or first when r is negative. A dialog takes at most 255
// actions; beyond that the call does nothing.
void TfrmAAEdit::InsertAction(int r) {
  TDialogRecord* d = CurrentDialog();
  if (!d || d->ActList.Count() >= 255) return;
  // Rows after r move down; the new action takes data row r (row r + 1).
  const int row = r < 0 ? 1 : r + 1;
  // Opens a gap in the numbering: for r = 0 and rows 1, 2, 3 the new row is 2, and the old 2 and 3
  // become 3 and 4. With r equal to the number of actions nothing moves and the new one goes last.
  for (auto& a : d->ActList.Items)
    if (a->Row >= row) ++a->Row;
  // The project's defaults: no input chosen yet, no action type.
  TDialogAction* a = d->ActList.Add(std::make_unique<TDialogAction>(row, &FScript->Properties));
  if (d->InputType == itNoInput) a->Choice = QLatin1String(kOnEndOfPrompt);
  // Sorts by the new numbers before the cursor is set, because the action was added at the end of
  // the list.
  RefreshActions();
  GoToActionRow(row - 1);
  SetModified(true);
}

void TfrmAAEdit::aInsertActionExecute() { InsertAction(CurrentActionRow()); }

void TfrmAAEdit::aAddActionExecute() {
  // The number of actions as position means behind the last one, but still before the transfer row
  // the grid may show.
  if (TDialogRecord* d = CurrentDialog()) InsertAction(d->ActList.Count());
}

void TfrmAAEdit::aMoveActionExecute(int delta) {
  TDialogRecord* d = CurrentDialog();
  const int r = CurrentActionRow();
  // Refuses moves beyond the first and last action. The limit is the dialog's own count, so an
  // action cannot change places with the transfer row after it.
  if (!d || r < 0 || r + delta < 0 || r + delta >= d->ActList.Count()) return;
  // The rows are 1..N in grid order after every refresh.
  TDialogAction* moved = nullptr;
  TDialogAction* neighbour = nullptr;
  for (auto& a : d->ActList.Items) {
    if (a->Row == r + 1) moved = a.get();
    if (a->Row == r + 1 + delta) neighbour = a.get();
  }
  // On the transfer row itself no action has the number r + 1, so moved stays null and nothing
  // happens.
  if (!moved || !neighbour) return;
  // The two numbers change places: moving up from r = 2 turns row 3 into 2 and row 2 into 3. The
  // refresh then puts the list in that order.
  moved->Row += delta;
  neighbour->Row -= delta;
  RefreshActions();
  GoToActionRow(r + delta);
  SetModified(true);
}

void TfrmAAEdit::aDeleteActionExecute() {
  TDialogRecord* d = CurrentDialog();
  const int r = CurrentActionRow();
  if (!d || r < 0) return;
  // The open cell editor belongs to a row that may be about to go, so editing ends before the
  // action is removed.
  AA_EndGridEditing(ActionsGrid);
  const VelmGrid::TRowData data = ActionsGrid->GetRowData(r);
  if (FAAMediator->IsFakeRow(data)) {
    ShowErrorDlg(QStringLiteral("This action can't be deleted.\r\nTo change it, use the Script Properties menu."));
    return;
  }
  const TDialogAction* gone = FAAMediator->Action(data);
  if (!gone) return;
  auto& items = d->ActList.Items;
  items.erase(std::remove_if(items.begin(), items.end(), [gone](const auto& a) { return a.get() == gone; }), items.end());
  // Gives the grid the shorter list before the tree is rebuilt. The tree depends on the actions
  // too: a dialog reached only through the deleted go-to moves under "Unused dialogs".
  RefreshActions();
  RebuildTree();
  SetModified(true);
}

void TfrmAAEdit::EditFromPopup() {
  const int r = CurrentActionRow();
  const VelmGrid::TVedavoGridColumn* column = ActionsGrid->CurrentColumn();
  if (r >= 0 && column && column->Tag() != colAction) {
    // The input cell is edited in place (a cell that takes no editing stays as it is).
    ActionsGrid->setFocus();
    ActionsGrid->GoToDataCell(colInput, ActionsGrid->GetRowData(r), true);
    return;
  }
  aEditAction->trigger();
}

void TfrmAAEdit::aEditActionExecute() {
  const int r = CurrentActionRow();
  if (!CurrentDialog() || r < 0) return;
  // The mediator turns the grid row into its action; a null or the transfer row is dealt with in
  // EditAction.
  EditAction(FAAMediator->Action(ActionsGrid->GetRowData(r)));
}

// Opens the action editor on an action of the current dialog and takes its result over only on OK.
// The project's transfer row and dial by name in the excluded language are refused with a message
// before the window opens.
void TfrmAAEdit::EditAction(TDialogAction* a) {
  TDialogRecord* d = CurrentDialog();
  if (!d || !a) return;
  if (a == FAAMediator->FakeTransferAction()) {
    ShowErrorDlg(QStringLiteral("This action can not be edited or deleted.\r\nTo change it, use the Script Properties menu."));
    return;
  }
  AA_EndGridEditing(ActionsGrid);
  if (a->Action == atDialByName && FScript->Properties.CurrentLanguage == kKoreanLanguage) {
    ShowErrorDlg(QStringLiteral("Dial By Name is not allowed for the current project language."));
    return;
  }
  TfrmActionEd dlg(*FScript, &FProjectDef, nullptr);
  // Set before SetAction, which uses the mode to decide which types to offer. Only a dialog with
  // user input gets repeat and wait for input.
  dlg.SetFormMode(d->InputType == itUserInput ? eamUserInput : eamNormal);
  if (!a->Choice.trimmed().isEmpty())
    dlg.setWindowTitle(QStringLiteral("%1 (%2)").arg(QStringLiteral("Action Editor"), a->Choice));
  dlg.SetEditorTag(AA_EditorTag(this));
  dlg.SetTreeView(TreeView, [this] { return AddTopLevelDialog(); });
  // The pictures first: the frames fill their lists when the action is set.
  dlg.SetImageList(&FTreeImages);
  dlg.SetAction(*a);
  AA_ResetMediaPlayer();
  // While the window is open, this editor leaves prompt changes under its tag to it. The pointer
  // lets RefreshPromptFiles reach the working copy, and it is cleared before the window is
  // destroyed.
  FActionEditorOpen = true;
  FActionEditor = &dlg;
  const int result = dlg.MDISafeShowModal(this);
  FActionEditor = nullptr;
  FActionEditorOpen = false;
  if (result != QDialog::Accepted) return;
  dlg.Apply(*a);
  if (a->Action == atGoto && !a->ParamRec.DialogName.isEmpty()) {
    // The dialog's node opens on what it now leads to.
    d->Expanded = true;
    if (QTreeWidgetItem* item = TreeView->currentItem()) item->setExpanded(true);
  }
  const QString current = d->Name;
  RebuildTree();
  SelectDialog(current);
  SetModified(true);
}

bool TfrmAAEdit::SaveWorkingFile() {
  return WriteProjectFile(FCurProjFileName);
}

// Writes the script and offers to try again until it works or the user gives up. Text that the
// format cannot take is not offered again, since a second try would fail in the same way.
bool TfrmAAEdit::WriteProjectFile(const QString& fileName) {
  for (;;) {
    QString error;
    if (AA_SaveProjectFile(fileName, *FScript, error)) return true;
    if (error == QLatin1String(kXmlCorrectError)) {  // the text was refused: nothing to retry
      ShowErrorDlg(error);
      return false;
    }
    if (VelmMessageDlg(QStringLiteral("Could not save file.\r\nWould you like to retry?\r\n") + error, mtWarning,
                       mbRetry | mbCancel, 0) != mrRetry)
      return false;
  }
}

// Success needs three things: the files went up, no error has severity 0, and no file failed.
// Warnings alone do not stop a save.
bool TfrmAAEdit::CompileAndUpload(const QString& name) {
  (void)name;  // always the project's current name
  int severity = 4;
  bool fileError = false;
  CompileVXML(severity, fileError);
  return FUploaded && severity > 0 && !fileError;
}

// Checks, builds and uploads the project. Lower severity is worse: 0 prevents the build, while the
// 1 given to missing playlists and extensions lets it go on. The result is true only without a
// single message, so the callers decide by the two output values and FUploaded instead.
bool TfrmAAEdit::CompileVXML(int& severity, bool& fileError) {
  severity = 4;
  fileError = false;
  FUploaded = false;
  ShowErrors(false);
  lbErrors->clear();
  FCompErrors.Errors.clear();
  // Both checks add to the error list and so have to come after it is cleared. They run before the
  // build, so that their findings appear even when it fails.
  CheckMoHExistence(false);
  CheckTransferExtensions();
  severity = FCompErrors.LowestSeverity();
  // One upload window is created on first use and kept for later saves, so InitForm has to reset
  // it each time.
  if (!FUploader) FUploader = new TfrmFileUploader(nullptr);
  FUploader->InitForm();
  FUploader->ShowProgress();
  const QString vxml = FProjectDir + FScript->Name + QStringLiteral(".vxml");
  bool built = false;
  // With an error of severity 0 already known, the build is skipped and built stays false, which
  // leads into the failure branch below.
  if (severity != 0) {
    FUploader->VXMLGeneration();
    built = AA_CompileProject(*FScript, vxml, FCompErrors);
  }
  severity = FCompErrors.LowestSeverity();
  if (!built || severity == 0) {
    // The .vxml file serves only the upload. This branch and the one below both remove it, so
    // neither a partial nor an old one stays in the folder.
    QFile::remove(vxml);
    FUploader->VXMLError();
  } else {
    FUploader->VXMLSucceeded();
    // The project file goes as last written, with the fresh document.
    const bool ok = FUploader->Upload(AA_ProjectFiles(*FScript, FProjectDir, true, FCurProjFileName), FScript->Name, &FCompErrors);
    QFile::remove(vxml);
    if (!ok) {
      severity = FCompErrors.LowestSeverity();
      fileError = true;
      return false;
    }
    // Set as soon as the files are up. Recording the advanced mark after that can fail with a
    // message, but it does not turn the upload into a failure.
    FUploaded = true;
    FUploader->Succeeded();
    if (TAAProjectList* projects = CentralLists().AA_Projects) {
      try {
        projects->SetIsProjectAdvanced(FScript->Name, FScript->IsAdvancedAA());
      } catch (const EVelmDllException& e) {
        ShowDLLException(e);
      }
    }
  }
  if (FCompErrors.Count() == 0) {
    lbErrors->addItem(QStringLiteral("No errors yet :)"));
    ShowErrors(false);
    aViewErrors->setEnabled(false);
  } else {
    // One line is added for each record, in the same order, because lbErrorsClick uses the line
    // number as the index of the record.
    lbErrors->addItems(FCompErrors.FormatErrors(*FScript));
    ShowErrors(true);
    aViewErrors->setEnabled(true);
  }
  // Read again, because the build and the upload may have added errors since the last reading.
  severity = FCompErrors.LowestSeverity();
  fileError = FCompErrors.IsFileError();
  return FCompErrors.Count() == 0;
}

// Marks a save as running for its scope.
class TAASaveGuard {
public:
  // FSaving is a count and not a flag, so guards can nest and the commands come back only when the
  // last one ends. The count changes first, because ApplyActionStates reads it.
  explicit TAASaveGuard(TfrmAAEdit* editor) : FEditor(editor) {
    ++FEditor->FSaving;
    FEditor->ApplyActionStates();
  }
  ~TAASaveGuard() {
    --FEditor->FSaving;
    FEditor->ApplyActionStates();
  }
  // A copy would count down a second time for a single save.
  TAASaveGuard(const TAASaveGuard&) = delete;
  TAASaveGuard& operator=(const TAASaveGuard&) = delete;

private:
  TfrmAAEdit* FEditor;
};

void TfrmAAEdit::CreateVXML1Click() {
  if (FSaving) return;
  TAASaveGuard saving(this);
  int severity = 4;
  bool fileError = false;
  CompileVXML(severity, fileError);
  // Warnings do not lead here: the message is for a failed build, a failed file or an upload that
  // did not happen.
  if (severity == 0 || fileError || !FUploaded) ShowErrorDlg(QStringLiteral("Project can not be uploaded due to errors!"));
}

// Adds an error of severity 1 for each action whose playlist is missing. The message names each
// dialog once, even with several such actions. The list is not cleared here, so the caller has to
// do that first.
bool TfrmAAEdit::CheckMoHExistence(bool showMessage) {
  QStringList dialogs;
  for (const auto& d : FScript->Dialogs.Items)
    for (const auto& a : d->ActList.Items) {
      const QString& list = a->ParamRec.MusicOnHold;
      if (list.isEmpty() || MusicOnHoldPlaylistExists(list)) continue;
      TErrorRecord e;
      e.Severity = 1;
      e.DialogName = d->Name;
      e.Row = a->Row;
      e.ErrorStr = QStringLiteral("Music on Hold playlist not found");
      FCompErrors.Errors.push_back(e);
      const QString quoted = QLatin1Char('"') + d->Name + QLatin1Char('"');
      // The names are collected in quotes and compared in that form, so a dialog called "A" is not
      // confused with one called "AB".
      if (!dialogs.contains(quoted)) dialogs << quoted;
    }
  if (showMessage && !dialogs.isEmpty())
    ShowWarningDlg(QStringLiteral("Music on Hold playlist not found for the following dialogs: %1").arg(dialogs.join(QStringLiteral(", "))));
  return dialogs.isEmpty();
}

// Adds an error of severity 1 for each transfer to a number that fails the extension check.
// Actions without a number are passed over.
void TfrmAAEdit::CheckTransferExtensions() {
  for (const auto& d : FScript->Dialogs.Items)
    for (const auto& a : d->ActList.Items) {
      if (a->Action != atTransfer || a->ParamRec.PhoneNumber.trimmed().isEmpty()) continue;
      QString message;
      // Called without the question, so a script with many transfers is checked in one go and the
      // reason goes into the error record instead.
      if (IsExtensionExists(a->ParamRec.PhoneNumber.trimmed(), message, false)) continue;
      TErrorRecord e;
      e.Severity = 1;
      e.DialogName = d->Name;
      e.Row = a->Row;
      e.ErrorStr = message;
      FCompErrors.Errors.push_back(e);
    }
}

void TfrmAAEdit::ShowErrors(bool show) {
  // True when the panel is already in the wanted state. isHidden is used because isVisible also
  // stays false while the window itself has not been shown.
  if (pnErrors->isHidden() != show) return;
  const int h = pnErrors->height();
  pnErrors->setVisible(show);
  setMinimumHeight(show ? FDesMinHeight + h : FDesMinHeight);
  // The window grows by the panel's height only if the rest would become smaller than the design
  // height. Hiding the panel lowers the minimum again but does not shrink the window.
  if (show && height() - h < FDesMinHeight) resize(width(), height() + h);
}

// Leads from an error line to its dialog and action. The placeholder line of an empty list has no
// record, and errors without a known dialog have nowhere to go, so both are ignored.
void TfrmAAEdit::lbErrorsClick(int line) {
  if (line < 0 || line >= FCompErrors.Count()) return;
  const TErrorRecord& e = FCompErrors.Errors[size_t(line)];
  if (e.DialogName.isEmpty() || !FScript->Dialogs.GetDialogByName(e.DialogName)) return;
  SelectDialog(e.DialogName);
  // Records count rows from 1 and the grid from 0: row 3 goes to data row 2. A record without a
  // row goes to the first action.
  GoToActionRow(e.Row > 0 ? e.Row - 1 : 0);
}

// Works out what the administrator may do with this project. It depends on the project's name and
// on the login, so it runs again after a load, a rename and a new login.
void TfrmAAEdit::UpdatePermissions() {
  bool ownScript = false;
  if (Globals().CurrAdminLogin != QLatin1String("Administrator")) {
    if (TVelmUserList* users = CentralLists().VelmUsers) {
      try {
        // The user list is fetched only when it is still empty. If that fails, the error is shown
        // and the search below goes over what is there.
        if (users->Count() == 0) users->Velm_GetUserList();
      } catch (const EVelmDllException& e) {
        ShowDLLException(e);
      }
      const int i = users->GetVelmUserByLogin(Globals().CurrAdminLogin);
      ownScript = i >= 0 && users->VelmUsers(i)->IsInAAList(FScript->Name);
    }
  }
  QStringList system;
  try {
    // The folder names found here are the system's own projects. When the query fails the list
    // stays empty, and the project counts as an ordinary one.
    system = VelmGetDirListSys(QStringLiteral("/"));
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  FIsSystemProject = system.contains(FScript->Name, Qt::CaseInsensitive);
  FScript->Properties.IsSystemProject = FIsSystemProject;
  FIsUploadAllowed = Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artVXMLScripts);
  // Saving is open to those who may modify scripts and to users who have this script in their own
  // list, but a system project cannot be saved by either.
  FCanSave = (ownScript || FIsUploadAllowed) && !FIsSystemProject;
  ApplyActionStates();
}

// Uses only the stored rights and the save count, so the guard can call it at each start and end
// of a save without asking the server. A user allowed only through the own list may save but not
// run the separate compile command.
void TfrmAAEdit::ApplyActionStates() {
  const bool idle = FSaving == 0;
  aCompileVXML->setEnabled(idle && FIsUploadAllowed && !FIsSystemProject);
  actFileSave->setEnabled(idle && FCanSave);
  actFileSaveAs->setEnabled(idle);
  aProperties->setEnabled(idle);
}


// Points the script's prompts from the old file name to the new one and returns how many changed.
// The item takes the new name even when no prompt used it.
int TfrmAAEdit::RenameMsgWav(const QString& newName, TMsgItem& item) {
  const int updated = AA_RenamePromptFile(*FScript, item.Path, newName);
  item.Path = newName;
  if (updated > 0) {
    ShowInfoDlg(QStringLiteral("%1 prompt(s) were updated").arg(updated));
    // Only set: an earlier change stays unsaved.
    SetModified(true);
    FramePrompts->PromptsChangedNotification();
  }
  return updated;
}

int TfrmAAEdit::CalculateMsgReferences(const TMsgItem& item) const { return AA_CountPromptReferences(*FScript, item.Path); }

void TfrmAAEdit::aMsgFilesExecute() {
  TfrmMsgList files(nullptr);
  files.LocalMsgs = &FPromptFiles;
  files.RelativePath = FProjectDir;
  // In project mode the window lists the files of this project's folder, and it gets the two
  // reference functions so that renaming a file also reaches the script.
  files.ProjectMode = true;
  files.ReferenceCount = FProjectDef.ReferenceCount;
  files.RenameReferences = FProjectDef.RenameReferences;
  files.EditorTag = AA_EditorTag(this);
  files.OnNotifyChanges = [this] {
    FramePrompts->PromptsChangedNotification();
    SetModified(true);
  };
  files.SetNonSelectMode();
  // A function set from outside can take over the running of the window; otherwise it is shown
  // modally.
  if (RunMsgFiles)
    RunMsgFiles(files);
  else
    files.MDISafeShowModal(this);
}

// Gives the project another name and moves it to the working folder of that name. On failure the
// old name, folder and file stay in force. The name is trimmed and cut to the allowed length
// first, since the folder is derived from it.
bool TfrmAAEdit::ChangeProjectName(const QString& newName) {
  const QString name = newName.trimmed().left(kMaxProjectNameLength);
  const QString dir = AA_ProjectWorkDir(name);
  if (dir.isEmpty()) {
    ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(GetLocalProjectDir() + name));
    return false;
  }
  // Compares the resolved paths, so two spellings of one folder count as the same. This matters
  // because CopyDirectory removes each target before copying, which in the same folder would
  // delete the source.
  if (QDir(dir).canonicalPath() != QDir(FProjectDir).canonicalPath() && !CopyDirectory(FProjectDir, dir)) return false;
  // The old working folder goes once its files are in the new one.
  if (FInWorkingFolder && name.compare(FScript->Name, Qt::CaseInsensitive) != 0) AA_CleanUpWorkDir(FScript->Name);
  FScript->Name = name;
  FProjectDir = dir;
  FProjectDef.ProjectDir = dir;
  // CopyDirectory does not take the project file along, so this path may not exist yet. The caller
  // has to write the file after the change of name.
  FCurProjFileName = dir + name + QStringLiteral(".xml");
  FInWorkingFolder = true;
  UpdateCaption();
  UpdatePermissions();
  return true;
}

// Copies prompts, their descriptions and compiled documents, showing the progress. It answers
// false when the user stops it or gives up on a file; the files copied so far stay in the target.
bool TfrmAAEdit::CopyDirectory(const QString& from, const QString& to) {
  if (!FUploader) FUploader = new TfrmFileUploader(nullptr);
  FUploader->ShowProgress(false);
  bool ok = true;
  const QStringList files = QDir(from).entryList({QStringLiteral("*.wav"), QStringLiteral("*.desc"), QStringLiteral("*.vxml")},
                                                 QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& f : files) {
    const QString source = QDir(from).filePath(f);
    const QString target = QDir(to).filePath(f);
    FUploader->stFileName->setText(source);
    FUploader->stDestination->setText(target);
    // Lets the window repaint and its cancel button work, which the next test then reads.
    QCoreApplication::processEvents();
    if (FUploader->IsTerminated()) {
      ok = false;
      break;
    }
    for (;;) {
      // QFile::copy does not overwrite an existing file, so the target goes first, on each new try
      // as well.
      QFile::remove(target);
      if (QFile::copy(source, target)) break;
      const int answer = VelmMessageDlg(QStringLiteral("Could not copy file \"%1\"\r\n to \"%2\"").arg(source, target), mtError,
                                        mbAbort | mbRetry | mbIgnore, 0);
      if (answer == mrRetry) continue;
      // Ignore leaves this file out and still counts as success; Abort, or closing the question,
      // ends the copying as a failure.
      if (answer != mrIgnore) ok = false;
      break;
    }
    if (!ok) break;
    FUploader->IncFileCount();
  }
  if (!ok) FUploader->UploadError();
  // A copy takes over the permissions of its source, so files from a read-only place would be
  // read-only too. Making the files in the target folder writable lets a later save replace or
  // remove them.
  for (const QString& f : QDir(to).entryList(QDir::Files)) {
    QFile file(QDir(to).filePath(f));
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
  }
  return ok;
}

// Refuses to save while a variable has no name or shares its name with a dialog or another
// variable. Both cases throw with the variable's index, so one handler selects the row and shows
// the text.
bool TfrmAAEdit::ValidateVars() {
  const auto& vars = FScript->Properties.Vars.Items;
  try {
    for (size_t i = 0; i < vars.size(); ++i) {
      const QString& name = vars[i].Name;
      if (name.trimmed().isEmpty())
        throw EAAGridException(QStringLiteral("Found empty variable name.\r\nPlease fix error and try to save project again"), int(i), 0);
      bool conflict = FScript->Dialogs.GetDialogByName(name) != nullptr;
      // Starts only if no dialog has the name. Each variable is compared with all the others
      // without regard to case, so "Count" and "count" conflict.
      for (size_t j = 0; !conflict && j < vars.size(); ++j)
        conflict = j != i && vars[j].Name.compare(name, Qt::CaseInsensitive) == 0;
      if (conflict)
        throw EAAGridException(
            QStringLiteral("Variable conflicts with a dialog or another variable.\r\nPlease fix the error and try to save project again"),
            int(i), 0);
    }
  } catch (const EAAGridException& e) {
    // The variable's own node (a dialog may carry the same name).
    const TAAVariable& v = vars[size_t(e.FRow)];
    // The heading is the fallback when no node has the variable's name, so at least the variables
    // panel is opened.
    QTreeWidgetItem* node = FVarsNode;
    for (int i = 0; FVarsNode && i < FVarsNode->childCount(); ++i)
      if (FVarsNode->child(i)->text(0) == v.Name) {
        node = FVarsNode->child(i);
        break;
      }
    if (node) TreeView->setCurrentItem(node);
    ShowDialog();
    // ShowDialog picks a variable by name, and with two equal names that may be the other one.
    // Setting the variable by its address afterwards marks the one that was found.
    FrameVars->SetCurVar(&v);
    ShowErrorDlg(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

// Brings text still being typed into the script. It has to run before anything is validated,
// written or compared for changes, otherwise the last cell would be missing.
void TfrmAAEdit::EndEditing() {
  AA_EndGridEditing(ActionsGrid);
  AA_EndGridEditing(FrameVars->pvgVars);
  // A name typed into a variable's cell is renamed (with its references) now.
  QCoreApplication::sendPostedEvents(FrameVars, QEvent::MetaCall);
}

// Writes the project to any .xml file without changing the editor's own name or folder. Open cells
// are closed and variables checked first, so that nothing is written for an invalid script.
bool TfrmAAEdit::SaveProjectTo(const QString& fileName) {
  EndEditing();
  if (!ValidateVars()) return false;
  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QDir().mkpath(folder)) {
    ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(folder));
    return false;
  }
  if (QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0) {
    ShowErrorDlg(QStringLiteral("Sorry, other than xml files are not supported."));
    return false;
  }
  // The project file goes first; when it fails, no prompt files are copied.
  if (!WriteProjectFile(fileName)) return false;
  // Saved elsewhere, the project takes its prompt files along.
  if (QDir(folder).canonicalPath().compare(QDir(FProjectDir).canonicalPath(), Qt::CaseInsensitive) != 0)
    return CopyDirectory(FProjectDir, folder);
  return true;
}

// Sends the project without compiling it, which ProjectSave uses after a failed build. Success
// clears the modified mark, although the script cannot run yet.
bool TfrmAAEdit::AlternativeUpload(const QString& name) {
  if (!FUploader) FUploader = new TfrmFileUploader(nullptr);
  FUploader->InitForm();
  FUploader->ShowProgress();
  if (!ChangeProjectName(name)) return false;
  // The third argument is false here and true in CompileVXML, where a fresh document goes along;
  // after a failed build there is none.
  if (!FUploader->Upload(AA_ProjectFiles(*FScript, FProjectDir, false, FCurProjFileName), FScript->Name, &FCompErrors)) {
    FUploader->UploadError();
    return false;
  }
  FUploader->Succeeded();
  SetModified(false);
  return true;
}

// Writes a copy to a local file and shows the progress. The editor goes on with its own name and
// working folder, so a later save does not go to this file.
bool TfrmAAEdit::SaveLocalAs(const QString& fileName) {
  if (!FUploader) FUploader = new TfrmFileUploader(nullptr);
  FUploader->InitForm();
  FUploader->ShowProgress(false);
  FUploader->IncFileCount();
  if (!SaveProjectTo(fileName)) {
    FUploader->UploadError();
    return false;
  }
  FUploader->Succeeded(true);
  return true;
}

// Offers a save under another name when the script has errors and a schedule runs it. The window
// comes back only for a name that a schedule uses; cancelling, saving locally or trying an upload
// ends the loop.
void TfrmAAEdit::AlternativeProjectSaveAs() {
  for (;;) {
    TfrmAASaveProject dlg(nullptr);
    dlg.SetShowErrors(true, QStringLiteral("Project can not be uploaded due to errors!"));
    dlg.SetSaveAsFileName(FScript->Name);
    dlg.SetLocalFileName(aaedit::LocalSaveFile(FScript->Name));
    dlg.FIsProjectInTempDir = FInWorkingFolder;
    dlg.bSaveAsAllowed = FIsUploadAllowed;
    dlg.IsOpenedElsewhere = [this](const QString& name) { return FindOpenedProject(name, this) != nullptr; };
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted) break;
    aaedit::RememberLocalFolder(dlg.GetLocalFileName());
    // The loop ends whether or not the local save worked, but only a success clears the modified
    // mark.
    if (dlg.SPResult == spSaveLocal) {
      if (SaveLocalAs(dlg.GetLocalFileName())) SetModified(false);
      break;
    }
    const QString name = dlg.GetSaveAsFileName().trimmed().left(kMaxProjectNameLength);
    QString usedBy;
    if (!AA_CheckProjectReferences(name, &usedBy)) {
      ShowErrorDlg(QStringLiteral("You can not overwrite a script which is currently used in the schedule \"%1\".\r\nPlease, choose another script name.")
                       .arg(usedBy));
      continue;
    }
    // Each step depends on the one before: the new name decides the folder, the project file is
    // written there, and then the files go up.
    if (ChangeProjectName(name) && SaveWorkingFile()) AlternativeUpload(name);
    break;
  }
  if (OnFileSaveNotify) OnFileSaveNotify();
}

// Saves to the working folder, compiles and uploads. True means that the usable script is on the
// server. After errors only the sources may have gone up, and the result is then false even if the
// modified mark is cleared.
bool TfrmAAEdit::ProjectSave() {
  // The command is disabled during a save, but copying handles events, so a second call is refused
  // here as well.
  if (FSaving) return false;
  TAASaveGuard saving(this);
  if (!FInWorkingFolder) {
    // A project opened from another folder gets its working folder now, under its own name, and is
    // saved there from then on.
    if (!ChangeProjectName(FScript->Name)) return false;
  }
  if (!SaveProjectTo(FCurProjFileName)) return false;
  int severity = 4;
  bool fileError = false;
  CompileVXML(severity, fileError);
  // Severity 0 or less means that no usable document exists. Overwriting a script that a schedule
  // runs would stop that schedule's service, so this case leads to the other name.
  if (severity <= 0) {
    // The sources still go up unless a schedule runs the script; then under another name.
    QString usedBy;
    if (!AA_CheckProjectReferences(FScript->Name, &usedBy)) {
      AlternativeProjectSaveAs();
    } else if (AlternativeUpload(FScript->Name)) {
      ShowWarningDlg(QStringLiteral("Errors occurred during compilation.\r\nThe project was uploaded to the Velm, but can not be used until the errors are corrected!"));
    } else {
      ShowErrorDlg(QStringLiteral("Project can not be uploaded due to errors!"));
    }
  }
  const bool ok = severity > 0 && !fileError && FUploaded;
  if (ok) SetModified(false);
  if (OnFileSaveNotify) OnFileSaveNotify();
  return ok;
}

void TfrmAAEdit::ProjectSaveAs() {
  if (FSaving) return;
  TAASaveGuard saving(this);
  EndEditing();  // a cell still being typed is part of what is saved
  TfrmAASaveProject dlg(nullptr);
  dlg.SetSaveAsFileName(FScript->Name);
  dlg.SetLocalFileName(aaedit::LocalSaveFile(FScript->Name));
  dlg.FIsProjectInTempDir = FInWorkingFolder;
  dlg.bSaveAsAllowed = FIsUploadAllowed;
  dlg.IsOpenedElsewhere = [this](const QString& name) { return FindOpenedProject(name, this) != nullptr; };
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  aaedit::RememberLocalFolder(dlg.GetLocalFileName());
  // A local save keeps the project's name. The other way renames the project, writes its file and
  // compiles, in this order; the first failure ends the chain, and the project stays marked as
  // modified.
  if (dlg.SPResult == spSaveLocal) {
    if (SaveLocalAs(dlg.GetLocalFileName())) SetModified(false);
  } else if (ChangeProjectName(dlg.GetSaveAsFileName()) && SaveWorkingFile() && CompileAndUpload(FScript->Name)) {
    SetModified(false);
  }
  if (OnFileSaveNotify) OnFileSaveNotify();
}

// Handles the bus messages and passes everything else to the base class. A result of true says
// that the message was dealt with, even where nothing had to be done.
bool TfrmAAEdit::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_ADMIN_DISPATH_RECONNECT:
      case VELM_AA_VARS_REFRESH:
        return true;
      case VELM_ADMIN_RELOGIN:
        // Rights belong to the login, so they are read again after a new one.
        UpdatePermissions();
        return true;
      case VELM_AA_PROMPTS_REFRESH:
        // Other editors send the same message for their own folders; the tag keeps this one from
        // reading its folder again for nothing.
        if (m.WParam == AA_EditorTag(this)) RefreshPromptFiles();
        return true;
      case VELM_AA_GRID_REPOSITION:
        FrameVars->pvgVars->setFocus();
        // The message carries the column in its first value and the row in the second. The last
        // argument opens the cell for editing.
        FrameVars->pvgVars->GoToDataCellAt(int(m.WParam), int(m.LParam), true);
        return true;
      case VELM_AA_DIALOGS_CHANGE: {
        FillCBNodeList();
        // The refill changes the box's index; with FLoading set, that is not stored in the dialog.
        // The previous value comes back afterwards, in case a load was already running.
        const bool loading = std::exchange(FLoading, true);
        const QString kept = cbVarInput->currentText();
        FillGotoCombo();
        cbVarInput->setCurrentIndex(kept.isEmpty() ? -1 : cbVarInput->findText(kept, Qt::MatchFixedString));
        FLoading = loading;
        return true;
      }
      default:
        break;
    }
    if (m.Msg == VELM_AA_PROMPTS_CHANGE) {
      // This editor's own prompt frame changed (an action editor handles its own).
      if (m.WParam == AA_EditorTag(this) && !FActionEditorOpen) {
        FramePrompts->PromptsChangedNotification();
        SetModified(true);
      }
      return true;
    }
  }
  return QWidget::event(e);
}

// Asks about unsaved changes and clears the working folder. Without the right to upload there is
// no offer to save, only the question whether to discard.
void TfrmAAEdit::closeEvent(QCloseEvent* e) {
  EndEditing();  // a cell still being typed in counts as a change
  if (FModified) {
    if (FIsUploadAllowed && !FIsSystemProject) {
      // Yes saves and closes only when the save went through; Cancel stays.
      const int answer = ShowQuestionDlg(QStringLiteral("Current project was modified.\r\nDo you want to save the project?"), true);
      // The comma drops the result of ProjectSave and asks FModified instead. After compile errors
      // the sources may have been uploaded and the mark cleared although ProjectSave answers
      // false; the window then closes.
      if (answer == mrCancel || (answer == mrYes && (ProjectSave(), FModified))) {
        e->ignore();
        return;
      }
    } else if (!DiscardConfirmed()) {
      e->ignore();
      return;
    }
  }
  // Comes only after the user's decision, since the folder is still needed when the window stays
  // open. A project opened from elsewhere keeps its folder.
  if (FInWorkingFolder) AA_CleanUpWorkDir(FScript->Name);
  QWidget::closeEvent(e);
}

void TfrmAAEdit::SaveProjectNameToIni() {
  // Stores the name under the same key that OpenLastProject reads.
  SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), FScript->Name);
}

// Downloads and loads the project whose name was stored. False means that there is no stored name,
// that the list does not have it, that it has no source, that another window has it open, or that
// a step failed.
bool TfrmAAEdit::OpenLastProject() {
  const QString name = SafeReadStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"));
  if (name.isEmpty()) return false;
  // Through the project manager's own list, so the administrator's view right filters it, and
  // its download, with the progress window and the question after a failed file.
  TfrmProjectMgr manager(nullptr);
  manager.RefreshLists();
  for (int row = 0; row < manager.lbRemoteList->count(); ++row) {
    if (manager.lbRemoteList->item(row)->text() != name) continue;
    manager.lbRemoteList->setCurrentRow(row);
    const TAAProjectRecord* found = manager.SelectedProject();
    if (!found || !found->HasSource) return false;
    // Taken by value, so the download does not depend on a record inside the manager's list.
    const TAAProjectRecord project = *found;
    if (TfrmAAEdit* other = FindOpenedProject(project.Name, this)) {
      // Its working folder belongs to the other window.
      qtvcl::MdiFrame::Show(other);
      return false;
    }
    return manager.DownloadProject(project, project.Name) &&
           LoadProjectFrom(GetLocalProjectDir() + project.Name + QLatin1Char('/') + project.Name + QStringLiteral(".xml"), true);
  }
  return false;
}

// Looks through the widgets of the application for an editor that has a project of this name,
// without regard to case. current is passed over, so an editor can ask whether the name is open
// somewhere else.
TfrmAAEdit* FindOpenedProject(const QString& name, const QWidget* current) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* ed = qobject_cast<TfrmAAEdit*>(w);
    if (ed && ed != current && ed->HasProject() && ed->Script().Name.compare(name, Qt::CaseInsensitive) == 0) return ed;
  }
  return nullptr;
}

// Registers three ways to open an editor: restoring the last project, opening a file and starting
// a new project. In each the window deletes itself on closing, so nobody has to keep a pointer to
// it.
void AA_InstallScriptEditor() {
  // The last project edited opens again; without it nothing opens.
  TWindowRegistry::Register(QStringLiteral("TfrmAAEdit"), [](QWidget* owner) -> QWidget* {
    auto* w = new TfrmAAEdit(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (w->OpenLastProject()) return w;
    // The window was not shown, so no close will come to delete it, and it has to be deleted here.
    delete w;
    return nullptr;
  });
  AA_SetEditorOpener([](const QString& file, bool inWorkingFolder) {
    auto* w = new TfrmAAEdit(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A failed load has already shown its message; the result false tells the opener that no
    // window came up.
    if (!w->LoadProjectFrom(file, inWorkingFolder)) {
      delete w;
      return false;
    }
    // A child window of the main window's frame (its title bar closes it, as Escape does).
    if (!qtvcl::MdiFrame::AddChild(w, true)) w->show();
    return true;
  });
  AA_SetNewProjectOpener([](const QString& name, const QString& dir) {
    auto* w = new TfrmAAEdit(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->StartNewProject(name, dir);
    // When the main window's frame does not take the editor, it is shown as a window of its own.
    if (!qtvcl::MdiFrame::AddChild(w, true)) w->show();
    return true;
  });
}
