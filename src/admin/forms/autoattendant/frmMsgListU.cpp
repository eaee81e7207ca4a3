/*
 * Shows the prompt files of a shared TMsgList and adds, replaces, renames, deletes, plays or picks
 * them. Each row carries a raw pointer into that list, so selected() yields the live item and the
 * rows have to be rebuilt when the list changes. ProjectMode splits the work: in a project the
 * files in RelativePath change and callbacks update the prompts that use them, while in call-group
 * mode library calls also change the system's copy. RefreshFiles has the list read anew, then
 * fill() builds the rows and restores the selection. The mode fields and LocalMsgs must be set
 * before showing, since showEvent reads them.
 */
#include "frmMsgListU.h"

#include "AAWav.h"
#include "TTSpeechEdit.h"
#include "frmAASaveProject.h"
#include "frmEditMessageU.h"
#include "frmAAPropertiesU.h"

#include "core/FileIO.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "core/DllErrors.h"
#include "qtvcl/MessageBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QAction>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
const QString kOpenFilter = QStringLiteral("Wav files (*.wav);;PCM files(*.pcm);;All files (*)");
}  // namespace

// The dialog returns its answer through Result(), not through the dialog code, because two of the
// three answers both accept. FResult starts as rmNo, so closing with Esc or the title bar counts
// as "No".
TfrmReferencedMsg::TfrmReferencedMsg(const QString& file, int references, QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmReferencedMsg"));
  setWindowTitle(QStringLiteral("What To Do With Referenced Wav File?"));
  lbWarning = new QLabel(QStringLiteral("File \"%1\" has %2 reference(s) in prompt(s)").arg(file).arg(references), this);
  lbWarning->setObjectName(QStringLiteral("lbWarning"));
  btNo = new QPushButton(QStringLiteral("&No"), this);
  btNo->setObjectName(QStringLiteral("btNo"));
  btDeletePrompts = new QPushButton(QStringLiteral("Yes, delete prompts"), this);
  btDeletePrompts->setObjectName(QStringLiteral("btDeletePrompts"));
  btLeavePrompts = new QPushButton(QStringLiteral("Yes, leave prompts"), this);
  btLeavePrompts->setObjectName(QStringLiteral("btLeavePrompts"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(lbWarning);
  l->addWidget(new QLabel(QStringLiteral("Do you want to proceed?"), this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btDeletePrompts);
  buttons->addWidget(btLeavePrompts);
  buttons->addWidget(btNo);
  l->addLayout(buttons);
  // Enter answers "No", so a destructive choice takes a deliberate click.
  btNo->setDefault(true);
  connect(btNo, &QPushButton::clicked, this, [this] { Choose(rmNo); });
  connect(btDeletePrompts, &QPushButton::clicked, this, [this] { Choose(rmDeletePrompts); });
  connect(btLeavePrompts, &QPushButton::clicked, this, [this] { Choose(rmLeavePrompts); });
}

// Stores the answer before closing, because the caller reads Result() as soon as the modal call
// returns. Both "Yes" answers accept and only rmNo rejects.
void TfrmReferencedMsg::Choose(TResult result) {
  FResult = result;
  if (result == rmNo)
    reject();
  else
    accept();
}

// Builds the widgets once and leaves the mode-dependent parts to showEvent, since LocalMsgs,
// ProjectMode and MsgTypeMode are set after construction. Actions hold the behaviour, and the
// buttons and the pop-up menu both end in them.
TfrmMsgList::TfrmMsgList(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmMsgList"));
  setWindowTitle(QStringLiteral("Message Files"));
  lbLocalMsgList = new QListWidget(this);
  lbLocalMsgList->setObjectName(QStringLiteral("lbLocalMsgList"));
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  btAdd = button("btAdd", "New &Wav");
  btAddTTS = button("btAddTTS", "New &TTS");
  btModify = button("btModify", "&Replace");
  btDelete = button("btDelete", "&Delete");
  btPlay = button("btPlay", "&Play");
  btRename = button("btRename", "&Rename");
  btStop = button("btStop", "&Stop");
  // Play and Stop take turns: aPlayExecute and aStopExecute hide one and show the other, so the
  // window must start with Stop hidden.
  btStop->hide();
  btSelect = button("btSelect", "OK");
  btClose = button("btClose", "Cancel");
  aNew = aaprops::MakeAction(this, "aNew", "New &Wav");
  aAddTTS = aaprops::MakeAction(this, "aAddTTS", "New &TTS");
  aModify = aaprops::MakeAction(this, "aModify", "&Modify");
  aDelete = aaprops::MakeAction(this, "aDelete", "&Delete");
  aPlay = aaprops::MakeAction(this, "aPlay", "&Play");
  aRename = aaprops::MakeAction(this, "aRename", "&Rename");
  aStop = aaprops::MakeAction(this, "aStop", "&Stop");
  ListPopup = new QMenu(this);
  ListPopup->setObjectName(QStringLiteral("ListPopup"));
  ListPopup->addActions({aNew, aAddTTS, aModify, aDelete, aRename, aPlay});
  lbLocalMsgList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lbLocalMsgList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ListPopup->exec(lbLocalMsgList->viewport()->mapToGlobal(at)); });
  // The tip: what the mark beside a file means.
  imgTip = new QLabel(this);
  imgTip->setPixmap(UsageImage().pixmap(16, 16));
  lbTip = new QLabel(QStringLiteral("-  file is used in the project"), this);
  auto* tip = new QHBoxLayout;
  tip->addWidget(imgTip);
  tip->addWidget(lbTip);
  tip->addStretch();
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {btAdd, btAddTTS, btModify, btDelete, btRename, btPlay, btStop}) side->addWidget(b);
  side->addStretch();
  auto* g = new QGridLayout(this);
  g->addWidget(lbLocalMsgList, 0, 0);
  g->addLayout(side, 0, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btSelect);
  bottom->addWidget(btClose);
  g->addLayout(tip, 1, 0, 1, 2);
  g->addLayout(bottom, 2, 0, 1, 2);
  connect(aNew, &QAction::triggered, this, &TfrmMsgList::aNewExecute);
  connect(aAddTTS, &QAction::triggered, this, &TfrmMsgList::aAddTTSExecute);
  connect(aModify, &QAction::triggered, this, &TfrmMsgList::aModifyExecute);
  connect(aDelete, &QAction::triggered, this, &TfrmMsgList::aDeleteExecute);
  connect(aRename, &QAction::triggered, this, &TfrmMsgList::aRenameExecute);
  connect(aPlay, &QAction::triggered, this, &TfrmMsgList::aPlayExecute);
  connect(aStop, &QAction::triggered, this, &TfrmMsgList::aStopExecute);
  // A button click triggers its action, so button and menu run the same code, and a disabled
  // action ignores the trigger. The buttons are not bound to the actions beyond this, which is why
  // UpdateButtons has to set text and enabled state on both.
  for (const auto& [b, a] : {std::pair{btAdd, aNew}, {btAddTTS, aAddTTS}, {btModify, aModify}, {btDelete, aDelete},
                             {btRename, aRename}, {btPlay, aPlay}, {btStop, aStop}})
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
  connect(btSelect, &QPushButton::clicked, this, &TfrmMsgList::btSelectClick);
  connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbLocalMsgList, &QListWidget::currentRowChanged, this, &TfrmMsgList::UpdateButtons);
  // Double-click means "pick" while the OK button is shown and "edit or replace" after
  // SetNonSelectMode has hidden it. The visibility of btSelect is the only record of that mode.
  connect(lbLocalMsgList, &QListWidget::itemDoubleClicked, this, [this] {
    if (btSelect->isVisible())
      btSelectClick();
    else
      aModifyExecute();
  });
}

// Hides OK, which also switches the double-click to editing, and names the other button Close
// because there is no choice left to cancel.
void TfrmMsgList::SetNonSelectMode() {
  btSelect->hide();
  btClose->setText(QStringLiteral("&Close"));
}

// Applies the mode fields on each show. With msgText "New Wav" disappears, with msgLocalFile "New
// TTS" disappears, and with msgUndefined both stay. The icon size has to be set before FillList
// matters to the eye: it must equal the pixmap size RowImage draws, or the icons would be scaled.
void TfrmMsgList::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  btAdd->setVisible(MsgTypeMode != msgText);
  aNew->setVisible(MsgTypeMode != msgText);
  btAddTTS->setVisible(MsgTypeMode != msgLocalFile);
  aAddTTS->setVisible(MsgTypeMode != msgLocalFile);
  imgTip->setVisible(ProjectMode);
  lbTip->setVisible(ProjectMode);
  lbLocalMsgList->setIconSize(ProjectMode ? QSize(34, 16) : QSize(16, 16));  // usage mark and type
  FillList(FInitial);
}

// Draws the mark on first use and keeps it for later calls. The static sits inside the function
// because a QPixmap needs a running GUI application. The 9-pixel circle starts at 3.5, which
// leaves 3.5 pixels on either side of the 16.
QIcon TfrmMsgList::UsageImage() {
  static const QIcon image = [] {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x1B, 0x5E, 0x20));
    p.setBrush(QColor(0x43, 0xA0, 0x47));
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pm);
  }();
  return image;
}

// In project mode the icon is 34 pixels wide: the usage mark at 0 to 15, a gap of 2, and the type
// at 18 to 33. An unused file keeps the left part transparent, so the type icons line up in one
// column.
QIcon TfrmMsgList::RowImage(const TMsgItem& m) const {
  const QIcon type = AA_MsgTypeImage(AA_MsgTypeImageIndex(m.MsgType));
  if (!ProjectMode) return type;
  // Project mode: the usage mark (or its room), then the type.
  QPixmap pm(34, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // Without the ReferenceCount callback no row gets the mark.
  if (ReferenceCount && ReferenceCount(m.Path) > 0) UsageImage().paint(&p, QRect(0, 0, 16, 16));
  type.paint(&p, QRect(18, 0, 16, 16));
  p.end();
  return QIcon(pm);
}

// Gives the list element behind the current row, or null when no row is current. The pointer holds
// only as long as LocalMsgs->Items is not rebuilt, added to or erased from, so copy what is needed
// later before doing any of these.
TMsgItem* TfrmMsgList::selected() const {
  QListWidgetItem* item = lbLocalMsgList->currentItem();
  return item ? static_cast<TMsgItem*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Refills from LocalMsgs as it stands, without reading the files anew. The current row is read
// here, before fill() clears the list and loses it.
void TfrmMsgList::FillList(const QString& select) { fill(select, lbLocalMsgList->currentRow()); }

// Rebuilds the rows and chooses the current one: the item whose path equals `select`, else the
// first row if a name was asked for but is not there, else the old row number `keep` limited to
// the new length.
void TfrmMsgList::fill(const QString& select, int keep) {
  lbLocalMsgList->clear();
  if (LocalMsgs)
    for (TMsgItem& m : LocalMsgs->Items) {
      // msgUndefined lists both kinds; any other mode shows just the items of that type. Row
      // numbers can therefore differ from indexes in LocalMsgs->Items.
      if (MsgTypeMode != msgUndefined && m.MsgType != MsgTypeMode) continue;
      QString text = m.Path;
      if (m.MsgType == msgText && m.TTSRecord) text += QStringLiteral(" (%1)").arg(m.TTSRecord->Text);
      auto* item = new QListWidgetItem(RowImage(m), text, lbLocalMsgList);
      // The address is stored as void*, so selected() must cast back to exactly TMsgItem*.
      item->setData(Qt::UserRole, QVariant::fromValue<void*>(&m));
      if (!select.isEmpty() && m.Path == select) lbLocalMsgList->setCurrentItem(item);
    }
  // With 4 rows left and keep 4, the clamp gives row 3; with keep -1 (nothing was current) it
  // gives row 0. The count test is needed because std::clamp must not get an upper bound of -1.
  if (!lbLocalMsgList->currentItem() && lbLocalMsgList->count() > 0)
    lbLocalMsgList->setCurrentRow(select.isEmpty() ? std::clamp(keep, 0, lbLocalMsgList->count() - 1) : 0);
  // Called explicitly because an empty result changes no current row and so may send no signal.
  UpdateButtons();
}

// Runs on each change of the current row and after each refill. Speech prompts are edited and
// recorded ones replaced, so the caption follows the type. With no row, the actions that need an
// item are disabled; New and Stop are left alone.
void TfrmMsgList::UpdateButtons() {
  const TMsgItem* m = selected();
  aModify->setText(m && m->MsgType == msgText ? QStringLiteral("&Edit") : QStringLiteral("&Replace"));
  btModify->setText(aModify->text());
  for (QPushButton* b : {btModify, btPlay, btDelete, btRename, btSelect}) b->setEnabled(m != nullptr);
  for (QAction* a : {aModify, aPlay, aDelete, aRename}) a->setEnabled(m != nullptr);
}

void TfrmMsgList::changed() {
  if (OnNotifyChanges) OnNotifyChanges();
}

// Has the list read from its source, then refills the rows. In call-group mode the items are
// fetched here and the other windows are told; in project mode the message makes the script editor
// rescan. Pointers from selected() taken before this call must not be used after it.
void TfrmMsgList::RefreshFiles(const QString& select) {
  // Taken before the clear below, which resets the current row to -1.
  const int keep = lbLocalMsgList->currentRow();
  {
    // The rows point into the list that is rebuilt now.
    const QSignalBlocker block(lbLocalMsgList);
    // With the rows gone, selected() returns null, so a handler that runs during the event
    // processing below finds no item rather than a stale pointer.
    lbLocalMsgList->clear();
  }
  if (LocalMsgs) {
    if (!ProjectMode) {
      QString error;
      TMsgList fresh;
      // The result goes to a separate list first, so a failed read shows the error and leaves the
      // former items in place.
      if (AA_GetACDWavList(fresh, error))
        LocalMsgs->Items = fresh.Items;
      else
        ShowErrorDlg(error);
      // The call-group window binds the description files.
      NotifyAllForms(VELM_TTS_ACD_FILES_REFRESH, 0, 0);
    } else {
      NotifyAllForms(VELM_AA_PROMPTS_REFRESH, EditorTag, 0);
    }
    // The receivers rebuild the shared list before it is read again.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  fill(select, keep);
}

// Copies each chosen file into the folder and, in call-group mode, uploads it as well. A cancelled
// file dialog returns no files, so `last` stays empty and nothing is refreshed or reported as
// changed.
void TfrmMsgList::aNewExecute() {
  if (!LocalMsgs) return;
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("New Wav"), QString(), kOpenFilter);
  QString last;
  for (const QString& f : files) {
    QString error;
    if (!AA_AddLocalMsgFile(*LocalMsgs, RelativePath, f, error)) {
      ShowErrorDlg(error);
      return;
    }
    last = QFileInfo(f).fileName();
    // A call-group file the system did not take is not listed.
    if (!ProjectMode && !AA_AddNewACDFile(f, error)) {
      ShowErrorDlg(error);
      continue;
    }
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = last;
    LocalMsgs->AddMsg(m);
  }
  if (last.isEmpty()) return;
  RefreshFiles(last);
  changed();
  lbLocalMsgList->setFocus();
}

// Opens the speech editor for a new prompt, then makes sure that the list holds the result as a
// text item. This takes two passes, since the refresh in between can replace the items that were
// added before it.
void TfrmMsgList::aAddTTSExecute() {
  TfrmTTSpeechEdit dlg(nullptr);
  dlg.AMsgList = LocalMsgs;
  dlg.ACurProjDir = RelativePath;
  dlg.ACDMode = !ProjectMode;  // a call-group speech prompt goes up to the call-group area
  dlg.FIsNew = true;
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted || !LocalMsgs) return;
  const QString name = dlg.GetFileName();
  // A name that is listed already is reused, so that the list gets no second entry for it.
  if (LocalMsgs->GetItemIndexByPath(name) < 0) {
    TMsgItem m;
    m.MsgType = msgText;
    m.Path = name;
    LocalMsgs->AddMsg(m);
  }
  RefreshFiles(QString());
  // The file made just now is a text prompt even before its description is bound.
  if (TMsgItem* made = LocalMsgs->GetMsgByPath(name)) {
    made->MsgType = msgText;
  } else {
    TMsgItem m;
    m.MsgType = msgText;
    m.Path = name;
    LocalMsgs->AddMsg(m);
  }
  changed();
  // A second refill is needed because the type may just have been corrected: with MsgTypeMode
  // msgText, an item still marked as a wav would have been left out. It also selects the new
  // prompt.
  FillList(name);
}

// A text prompt goes to the speech editor; a recorded one is replaced by a chosen file, which may
// have another name. The replacement is checked, confirmed, copied and (for call groups) uploaded
// before the old file and the references are touched, so an early failure leaves the old prompt in
// use.
void TfrmMsgList::aModifyExecute() {
  TMsgItem* m = selected();
  if (!m) return;
  if (m->MsgType == msgText) {
    TfrmTTSpeechEdit dlg(nullptr);
    dlg.AMsgList = LocalMsgs;
    dlg.ACurProjDir = RelativePath;
    dlg.ACDMode = !ProjectMode;
    dlg.FIsNew = false;
    if (m->TTSRecord) {
      dlg.SetText(m->TTSRecord->Text);
      dlg.FSpeakerID = m->TTSRecord->Speaker;
    }
    dlg.SetFileName(m->Path);
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
    RefreshFiles(QString());
    changed();
    return;
  }
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Replace"), QString(), kOpenFilter);
  if (file.isEmpty()) return;
  const QString name = QFileInfo(file).fileName();
  // The selected item's own name is no clash, in whatever letter case, since replacing a file by
  // one of the same name is an overwrite. Another item's name is refused.
  if (name.compare(m->Path, Qt::CaseInsensitive) != 0 && LocalMsgs->GetItemIndexByPath(name) >= 0) {
    ShowErrorDlg(QStringLiteral("Sorry. This file is already in the list.\r\nDuplicate file names are prohibited"));
    return;
  }
  // A converted copy (when the file needs one) lives in `work` until it is copied.
  QTemporaryDir work;
  QString inUse;
  QString error;
  if (!AA_ConvertedOrChecked(file, work, work.filePath(name), inUse, error)) {
    ShowErrorDlg(error);
    return;
  }
  const QString question =
      name == m->Path
          ? QStringLiteral("Are you sure you want to overwrite file \"%1\"?").arg(m->Path)
          : QStringLiteral("This change will replace all messages \"%1\"\r\nwith \"%2\"\r\nAre you sure you want to make these changes?")
                .arg(m->Path, file);
  if (ShowQuestionDlg(question) != mrYes) return;
  // A source that lies in the target folder would be copied onto itself, so it is refused before
  // the copy.
  if (QDir(QFileInfo(file).absolutePath()) == QDir(RelativePath)) {
    ShowErrorDlg(QStringLiteral("Can not overwrite itself!"));
    return;
  }
  if (!AA_CopyWavToProjectDir(RelativePath, inUse, error)) {
    ShowErrorDlg(error);
    return;
  }
  // Call-group prompts are played from the system: the replacement goes up under its name.
  if (!ProjectMode && !AA_AddNewACDFile(inUse, error)) {
    ShowErrorDlg(error);
    return;
  }
  if (name != m->Path) {
    const QString old = RelativePath + m->Path;
    // A failed remove counts only if the file is still there; a file that was already missing
    // needs no warning. The warning does not stop the replacement, as the new file is in place by
    // now.
    if (!QFile::remove(old) && QFile::exists(old))
      ShowWarningDlg(QStringLiteral("Could not delete file \"%1\"\r\nMake sure you have permissions to delete it and it's not read-only")
                         .arg(old));
    // Must come before the path is changed below, because the callback needs the old name to find
    // the prompts.
    if (RenameReferences) RenameReferences(m->Path, name);
    m->Path = name;
  }
  RefreshFiles(name);
  changed();
}

// Asks for confirmation, then, if prompts use the file, what to do with them. From there
// call-group files go to DeleteACDFile, and project files are deleted here.
void TfrmMsgList::aDeleteExecute() {
  TMsgItem* m = selected();
  if (!m || !LocalMsgs) return;
  const QString question =
      ProjectMode ? QStringLiteral("You're about to delete physically the file \"%1\" from the project directory!\r\nAre you sure?")
                  : QStringLiteral("You are about to delete physically the file \"%1\"\r\nAre you sure?");
  if (ShowQuestionDlg(question.arg(m->Path)) != mrYes) return;
  const int refs = ReferenceCount ? ReferenceCount(m->Path) : 0;
  if (refs > 0) {
    TfrmReferencedMsg ask(m->Path, refs, this);
    // The dialog code is dropped on purpose and Result() read instead, since the code cannot tell
    // the two "Yes" answers apart.
    const TfrmReferencedMsg::TResult choice = RunReferencedMsg ? RunReferencedMsg(ask) : (ask.MDISafeShowModal(this), ask.Result());
    if (choice == TfrmReferencedMsg::rmNo) return;
    // Renaming the prompts to no name removes them.
    if (choice == TfrmReferencedMsg::rmDeletePrompts && RenameReferences) RenameReferences(m->Path, QString());
  }
  const int row = lbLocalMsgList->currentRow();
  if (!ProjectMode) {
    DeleteACDFile(*m, row);
    return;
  }
  // Name and type are copied because the item they come from is erased further down.
  const QString name = m->Path;
  const bool tts = m->MsgType == msgText;
  changed();
  if (!QFile::remove(RelativePath + name) && QFile::exists(RelativePath + name)) {
    ShowErrorDlg(QStringLiteral("Could not delete file \"%1\"\r\nMake sure you have permissions to delete it and it's not read-only")
                     .arg(RelativePath + name));
  } else if (tts) {
    // The description shares the base name: "hello.wav" goes with "hello.desc". It is kept if the
    // wav could not be deleted.
    QFile::remove(RelativePath + QFileInfo(name).completeBaseName() + QStringLiteral(".desc"));
  }
  // The index is looked up by name instead of using `row`, since a type filter can make row and
  // index differ.
  const int i = LocalMsgs->GetItemIndexByPath(name);
  if (i >= 0) LocalMsgs->Items.erase(LocalMsgs->Items.begin() + i);
  RefreshFiles({});
  // The row after the deleted one moves up into its place. Deleting row 4 of 5 leaves 4 rows, and
  // min(4, 3) selects the new last one.
  if (lbLocalMsgList->count() > 0) lbLocalMsgList->setCurrentRow(std::min(row, lbLocalMsgList->count() - 1));
}

// Turns the input into a ".wav" name, checks it against the list and renames. In a project the
// file goes first, then the item, the prompts and the rows, so a failed file rename leaves the
// rest as it was.
bool TfrmMsgList::RenameTo(const QString& newName, bool* nameTaken) {
  if (nameTaken) *nameTaken = false;
  TMsgItem* m = selected();
  if (!m || !LocalMsgs) return false;
  QString name = AA_PlainPromptName(newName.trimmed());
  if (name.isEmpty()) return false;
  // Replaces the last extension or adds one: "menu" and "menu.mp3" both give "menu.wav", and
  // "menu.old.mp3" gives "menu.old.wav".
  name = QFileInfo(name).completeBaseName() + QStringLiteral(".wav");
  const int other = LocalMsgs->GetItemIndexByPath(name);
  // Compares addresses, so just a different entry with this name is a clash, not the selected item
  // itself.
  if (other >= 0 && &LocalMsgs->Items[size_t(other)] != m) {
    ShowErrorDlg(QStringLiteral("This name is already in use! Try another one."));
    if (nameTaken) *nameTaken = true;
    return false;
  }
  if (!ProjectMode) return RenameACDFile(*m, name);
  const QString old = m->Path;
  if (!RenameMsgAndDescFiles(*m, old, name)) return false;
  m->Path = name;
  if (RenameReferences) RenameReferences(old, name);
  changed();
  RefreshFiles(name);
  return true;
}

// Climbs the parent chain to the nearest widget of that exact class and sends the request
// synchronously; the answer 1 allows it. The class is matched by name, so renaming it would make
// each request come back refused.
bool TfrmMsgList::AskCallGroupWindow(std::uint32_t msg, int index) const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (qstrcmp(w->metaObject()->className(), "TfrmACDConfig") == 0)
      return qtvcl::MessageBus::Send(w, msg, index, 0) == 1;
  return false;  // no call-group window owns this one
}

namespace {
constexpr std::uint32_t kAcdDeleteRequest = 2345;  // VELM_ACD_WAV_DELETE_REQUEST
constexpr std::uint32_t kAcdRenameRequest = 2373;  // VELM_ACD_WAV_RENAME_REQUEST

QString MsgListDescName(const QString& wav) { return QFileInfo(wav).completeBaseName() + QStringLiteral(".desc"); }

// A library call whose failure is shown once; false then.
template <class F>
bool MsgListLibraryCall(F&& f) {
  try {
    TWorkerErrorFrame frame;
    f();
    frame.Check();
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}
}  // namespace

// The call-group window must agree first, then the system's files are deleted, then the local
// copies and the list item. If the library call fails, the local copies and the item stay.
void TfrmMsgList::DeleteACDFile(TMsgItem& m, int row) {
  const int index = LocalMsgs->GetItemIndexByPath(m.Path);
  const bool allowed = ACDDeleteRequest ? ACDDeleteRequest(index) : AskCallGroupWindow(kAcdDeleteRequest, index);
  if (!allowed) return;
  // Copied because `m` refers to the list element that is erased below.
  const QString name = m.Path;
  const bool tts = m.MsgType == msgText;
  if (!MsgListLibraryCall([&] {
        WAV_VelmDeleteACDWav(name);
        if (tts) WAV_VelmDeleteACDWav(MsgListDescName(name));
      }))
    return;
  QFile::remove(RelativePath + name);
  if (tts) QFile::remove(RelativePath + MsgListDescName(name));
  LocalMsgs->Items.erase(LocalMsgs->Items.begin() + index);
  changed();
  RefreshFiles({});
  if (lbLocalMsgList->count() > 0) lbLocalMsgList->setCurrentRow(std::min(row, lbLocalMsgList->count() - 1));
}

// Renames on the system first and locally second. The item's path is switched between the two, so
// the list already matches the system if the local step fails.
bool TfrmMsgList::RenameACDFile(TMsgItem& m, const QString& name) {
  const QString old = m.Path;
  QString error;
  // The local rename at the end needs a source file, so a missing local copy is fetched first. A
  // failed download ends the rename before anything has changed.
  if (!QFileInfo::exists(RelativePath + old) && !DownloadACDMsg(old, RelativePath + old, error)) {
    ShowErrorDlg(error);
    return false;
  }
  // The request carries just an index, so the new name travels in the item. It is set for the
  // length of the request and cleared whatever the answer.
  m.NewPath = name;
  const int index = LocalMsgs->GetItemIndexByPath(old);
  const bool allowed = ACDRenameRequest ? ACDRenameRequest(index) : AskCallGroupWindow(kAcdRenameRequest, index);
  m.NewPath.clear();
  if (!allowed) return false;
  const bool tts = m.MsgType == msgText;
  if (!MsgListLibraryCall([&] {
        WAV_VelmRenameACDWav(old, name);
        if (tts) WAV_VelmRenameACDWav(MsgListDescName(old), MsgListDescName(name));
      }))
    return false;
  m.Path = name;
  // The system holds the new name now; the local copy follows, and a failure there (shown)
  // ends the rename with the list read anew from the system.
  if (!RenameMsgAndDescFiles(m, old, name)) {
    RefreshFiles(name);
    return false;
  }
  changed();
  RefreshFiles(name);
  return true;
}

// Both names are passed in because m.Path differs by caller: RenameTo still has the old name
// there, RenameACDFile already the new one. `m` serves for its type alone.
bool TfrmMsgList::RenameMsgAndDescFiles(const TMsgItem& m, const QString& old, const QString& name) {
  const QString failed =
      QStringLiteral("Could not rename file \"%1\"\r\nMake sure source file exists and you have permissions to rename this file.");
  // QFile::rename does not overwrite: it fails if the target exists, and then nothing has been
  // renamed.
  if (!QFile::rename(RelativePath + old, RelativePath + name)) {
    ShowErrorDlg(failed.arg(old));
    return false;
  }
  // A description that cannot be renamed brings a warning but no failure, since the wav already
  // has its new name.
  if (m.MsgType == msgText && !QFile::rename(RelativePath + MsgListDescName(old), RelativePath + MsgListDescName(name)))
    ShowWarningDlg(failed.arg(MsgListDescName(old)));
  return true;
}

// Asks for a name until it is accepted, cancelled or fails for a reason other than being taken.
// Each round opens a new dialog filled with the current name, not with the refused one.
void TfrmMsgList::aRenameExecute() {
  TMsgItem* m = selected();
  if (!m) return;
  for (;;) {
    TfrmDialogName dlg(this);
    dlg.setWindowTitle(QStringLiteral("Rename Message File"));
    dlg.gbName->setTitle(QStringLiteral("New File Name"));
    dlg.edDialogName->setText(m->Path);
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
    // Only a name another file has asks again; any other failure ends the rename.
    bool taken = false;
    if (RenameTo(dlg.edDialogName->text(), &taken) || !taken) return;
  }
}

void TfrmMsgList::aPlayExecute() {
  const TMsgItem* m = selected();
  if (!m) return;
  QString error;
  const QString file = QFileInfo(QDir(RelativePath).filePath(m->Path)).absoluteFilePath();  // a relative path lies in the folder
  // A call-group file is fetched afresh: the system's copy may have changed.
  if (!ProjectMode && !DownloadACDMsg(m->Path, file, error)) {
    ShowErrorDlg(error);
    return;
  }
  // The player may call back after this window is gone, so the callback holds a QPointer, which
  // turns null on destruction, and not a bare `this`.
  const QPointer<TfrmMsgList> self(this);
  AA_TakeSoundPlayer(this);
  if (!AA_SoundPlayer().Play(file, [self] { if (self) self->aStopExecute(); }, error)) {
    ShowErrorDlg(QStringLiteral("Media player error occured\r\n%1").arg(error));
    return;
  }
  // Set after a successful start, so a failed Play leaves the Play button in place and gives
  // aStopExecute nothing to stop.
  FPlaying = true;
  btPlay->hide();
  btStop->show();
}

// Serves the Stop button, the end of playback and closing. FPlaying keeps an idle window from
// calling Stop on the shared player, and a repeated call does no more than reset the buttons.
void TfrmMsgList::aStopExecute() {
  if (FPlaying) AA_SoundPlayer().Stop();
  FPlaying = false;
  btStop->hide();
  btPlay->show();
}

// Accepting and rejecting both pass through here, so one override covers OK, Cancel and Esc.
void TfrmMsgList::done(int result) {
  aStopExecute();
  TVelmDialog::done(result);
}

void TfrmMsgList::btSelectClick() {
  const TMsgItem* m = selected();
  if (!m) return;
  // Stored before accept(), as the caller reads it once the dialog returns. Cancelling leaves it
  // unchanged.
  FSelectedFileName = m->Path;
  accept();
}
