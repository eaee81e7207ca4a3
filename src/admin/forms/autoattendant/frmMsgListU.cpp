#include "frmMsgListU.h"

#include "AAWav.h"
#include "TTSpeechEdit.h"

#include "core/FileIO.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "core/DllErrors.h"
#include "qtvcl/MessageBus.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
  btNo->setDefault(true);
  connect(btNo, &QPushButton::clicked, this, [this] { Choose(rmNo); });
  connect(btDeletePrompts, &QPushButton::clicked, this, [this] { Choose(rmDeletePrompts); });
  connect(btLeavePrompts, &QPushButton::clicked, this, [this] { Choose(rmLeavePrompts); });
}

void TfrmReferencedMsg::Choose(TResult result) {
  FResult = result;
  if (result == rmNo)
    reject();
  else
    accept();
}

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
  btSelect = button("btSelect", "OK");
  btClose = button("btClose", "Cancel");
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {btAdd, btAddTTS, btModify, btDelete, btRename, btPlay}) side->addWidget(b);
  side->addStretch();
  auto* g = new QGridLayout(this);
  g->addWidget(lbLocalMsgList, 0, 0);
  g->addLayout(side, 0, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btSelect);
  bottom->addWidget(btClose);
  g->addLayout(bottom, 1, 0, 1, 2);
  connect(btAdd, &QPushButton::clicked, this, &TfrmMsgList::aNewExecute);
  connect(btAddTTS, &QPushButton::clicked, this, &TfrmMsgList::aAddTTSExecute);
  connect(btModify, &QPushButton::clicked, this, &TfrmMsgList::aModifyExecute);
  connect(btDelete, &QPushButton::clicked, this, &TfrmMsgList::aDeleteExecute);
  connect(btRename, &QPushButton::clicked, this, &TfrmMsgList::aRenameExecute);
  connect(btPlay, &QPushButton::clicked, this, &TfrmMsgList::aPlayExecute);
  connect(btSelect, &QPushButton::clicked, this, &TfrmMsgList::btSelectClick);
  connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbLocalMsgList, &QListWidget::currentRowChanged, this, &TfrmMsgList::UpdateButtons);
  connect(lbLocalMsgList, &QListWidget::itemDoubleClicked, this, [this] {
    if (btSelect->isVisible())
      btSelectClick();
    else
      aModifyExecute();
  });
}

void TfrmMsgList::SetNonSelectMode() {
  btSelect->hide();
  btClose->setText(QStringLiteral("&Close"));
}

void TfrmMsgList::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  btAdd->setVisible(MsgTypeMode != msgText);
  btAddTTS->setVisible(MsgTypeMode != msgLocalFile);
  FillList(FInitial);
}

TMsgItem* TfrmMsgList::selected() const {
  QListWidgetItem* item = lbLocalMsgList->currentItem();
  return item ? static_cast<TMsgItem*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void TfrmMsgList::FillList(const QString& select) {
  const int keep = lbLocalMsgList->currentRow();
  lbLocalMsgList->clear();
  if (LocalMsgs)
    for (TMsgItem& m : LocalMsgs->Items) {
      if (MsgTypeMode != msgUndefined && m.MsgType != MsgTypeMode) continue;
      QString text = m.Path;
      if (m.MsgType == msgText && m.TTSRecord) text += QStringLiteral(" (%1)").arg(m.TTSRecord->Text);
      if (ProjectMode && ReferenceCount && ReferenceCount(m.Path) > 0) text = QStringLiteral("\u25CF ") + text;
      auto* item = new QListWidgetItem(text, lbLocalMsgList);
      item->setData(Qt::UserRole, QVariant::fromValue<void*>(&m));
      if (!select.isEmpty() && m.Path == select) lbLocalMsgList->setCurrentItem(item);
    }
  if (!lbLocalMsgList->currentItem() && lbLocalMsgList->count() > 0)
    lbLocalMsgList->setCurrentRow(select.isEmpty() ? std::clamp(keep, 0, lbLocalMsgList->count() - 1) : 0);
  UpdateButtons();
}

void TfrmMsgList::UpdateButtons() {
  const TMsgItem* m = selected();
  btModify->setText(m && m->MsgType == msgText ? QStringLiteral("&Edit") : QStringLiteral("&Replace"));
  for (QPushButton* b : {btModify, btPlay, btDelete, btRename, btSelect}) b->setEnabled(m != nullptr);
}

void TfrmMsgList::changed() {
  if (OnNotifyChanges) OnNotifyChanges();
}

void TfrmMsgList::aNewExecute() {
  if (!LocalMsgs) return;
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("New Wav"), QString(),
                                                          QStringLiteral("Wav files (*.wav);;PCM files(*.pcm);;All files (*)"));
  QString last;
  for (const QString& f : files) {
    QString error;
    if (!AA_AddLocalMsgFile(*LocalMsgs, RelativePath, f, error)) {
      ShowErrorDlg(error);
      return;
    }
    if (!ProjectMode && !AA_AddNewACDFile(f, error)) ShowErrorDlg(error);
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QFileInfo(f).fileName();
    LocalMsgs->AddMsg(m);
    last = m.Path;
  }
  if (last.isEmpty()) return;
  changed();
  FillList(last);
}

void TfrmMsgList::aAddTTSExecute() {
  TfrmTTSpeechEdit dlg(nullptr);
  dlg.AMsgList = LocalMsgs;
  dlg.ACurProjDir = RelativePath;
  dlg.FIsNew = true;
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted || !LocalMsgs) return;
  if (LocalMsgs->GetItemIndexByPath(dlg.GetFileName()) < 0) {
    TMsgItem m;
    m.MsgType = msgText;
    m.Path = dlg.GetFileName();
    LocalMsgs->AddMsg(m);
  }
  changed();
  FillList(dlg.GetFileName());
}

void TfrmMsgList::aModifyExecute() {
  TMsgItem* m = selected();
  if (!m) return;
  if (m->MsgType == msgText) {
    TfrmTTSpeechEdit dlg(nullptr);
    dlg.AMsgList = LocalMsgs;
    dlg.ACurProjDir = RelativePath;
    dlg.FIsNew = false;
    if (m->TTSRecord) {
      dlg.SetText(m->TTSRecord->Text);
      dlg.FSpeakerID = m->TTSRecord->Speaker;
    }
    dlg.SetFileName(m->Path);
    if (dlg.MDISafeShowModal(this) == QDialog::Accepted) changed();
    FillList(m->Path);
    return;
  }
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Replace"), QString(), QStringLiteral("Wav files (*.wav)"));
  if (file.isEmpty()) return;
  const QString name = QFileInfo(file).fileName();
  if (name.compare(m->Path, Qt::CaseInsensitive) != 0 && LocalMsgs->GetItemIndexByPath(name) >= 0) {
    ShowErrorDlg(QStringLiteral("Sorry. This file is already in the list.\r\nDuplicate file names are prohibited"));
    return;
  }
  const QString bad = AA_FullCheckWav(file);
  if (!bad.isEmpty()) {
    ShowErrorDlg(QStringLiteral("Wav file is in unsupported format (%1)\r\nSupported format: Mono,8kHz,8bit").arg(bad));
    return;
  }
  QString error;
  if (!AA_CopyWavToProjectDir(RelativePath, file, error)) {
    ShowErrorDlg(error);
    return;
  }
  if (name != m->Path) {
    QFile::remove(RelativePath + m->Path);
    if (RenameReferences) RenameReferences(m->Path, name);
    m->Path = name;
  }
  changed();
  FillList(name);
}

void TfrmMsgList::aDeleteExecute() {
  TMsgItem* m = selected();
  if (!m || !LocalMsgs) return;
  if (ShowQuestionDlg(QStringLiteral("You're about to delete physically the file \"%1\" from the project directory!\r\nAre you sure?")
                          .arg(m->Path)) != mrYes)
    return;
  const int refs = ReferenceCount ? ReferenceCount(m->Path) : 0;
  if (refs > 0) {
    TfrmReferencedMsg ask(m->Path, refs, this);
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
  const QString name = m->Path;
  const bool tts = m->MsgType == msgText;
  changed();
  if (!QFile::remove(RelativePath + name) && QFile::exists(RelativePath + name)) {
    ShowErrorDlg(QStringLiteral("Could not delete file \"%1\"\r\nMake sure you have permissions to delete it and it's not read-only")
                     .arg(RelativePath + name));
  } else if (tts) {
    QFile::remove(RelativePath + QFileInfo(name).completeBaseName() + QStringLiteral(".desc"));
  }
  const int i = LocalMsgs->GetItemIndexByPath(name);
  if (i >= 0) LocalMsgs->Items.erase(LocalMsgs->Items.begin() + i);
  FillList({});
  if (lbLocalMsgList->count() > 0) lbLocalMsgList->setCurrentRow(std::min(row, lbLocalMsgList->count() - 1));
}

bool TfrmMsgList::RenameTo(const QString& newName) {
  TMsgItem* m = selected();
  if (!m || !LocalMsgs) return false;
  QString name = AA_PlainPromptName(newName.trimmed());
  if (name.isEmpty()) return false;
  name = QFileInfo(name).completeBaseName() + QStringLiteral(".wav");
  const int other = LocalMsgs->GetItemIndexByPath(name);
  if (other >= 0 && &LocalMsgs->Items[size_t(other)] != m) {
    ShowErrorDlg(QStringLiteral("This name is already in use! Try another one."));
    return false;
  }
  if (!ProjectMode) return RenameACDFile(*m, name);
  const QString old = m->Path;
  if (!QFile::rename(RelativePath + old, RelativePath + name)) {
    ShowErrorDlg(QStringLiteral("Could not rename file \"%1\"").arg(old));
    return false;
  }
  if (m->MsgType == msgText)
    QFile::rename(RelativePath + QFileInfo(old).completeBaseName() + QStringLiteral(".desc"),
                  RelativePath + QFileInfo(name).completeBaseName() + QStringLiteral(".desc"));
  m->Path = name;
  if (RenameReferences) RenameReferences(old, name);
  changed();
  FillList(name);
  return true;
}

bool TfrmMsgList::AskCallGroupWindow(std::uint32_t msg, int index) const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (qstrcmp(w->metaObject()->className(), "TfrmACDConfig") == 0)
      return qtvcl::MessageBus::Send(w, msg, index, 0) == 1;
  return false;  // no call-group window owns this one
}

namespace {
constexpr std::uint32_t kAcdFilesRefresh = 2344;   // VELM_TTS_ACD_FILES_REFRESH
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
    ShowErrorDlg(e.Message());
    return false;
  }
}
}  // namespace

void TfrmMsgList::DeleteACDFile(TMsgItem& m, int row) {
  const int index = LocalMsgs->GetItemIndexByPath(m.Path);
  const bool allowed = ACDDeleteRequest ? ACDDeleteRequest(index) : AskCallGroupWindow(kAcdDeleteRequest, index);
  if (!allowed) return;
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
  NotifyAllForms(kAcdFilesRefresh, 0, 0);
  changed();
  FillList({});
  if (lbLocalMsgList->count() > 0) lbLocalMsgList->setCurrentRow(std::min(row, lbLocalMsgList->count() - 1));
}

bool TfrmMsgList::RenameACDFile(TMsgItem& m, const QString& name) {
  const QString old = m.Path;
  QString error;
  if (!QFileInfo::exists(RelativePath + old) && !DownloadACDMsg(old, RelativePath + old, error)) {
    ShowErrorDlg(error);
    return false;
  }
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
  if (!QFile::rename(RelativePath + old, RelativePath + name)) {
    ShowErrorDlg(QStringLiteral("Could not rename file \"%1\"").arg(old));
  } else if (tts) {
    QFile::rename(RelativePath + MsgListDescName(old), RelativePath + MsgListDescName(name));
  }
  NotifyAllForms(kAcdFilesRefresh, 0, 0);
  changed();
  FillList(name);
  return true;
}

void TfrmMsgList::aRenameExecute() {
  TMsgItem* m = selected();
  if (!m) return;
  for (;;) {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Rename Message File"), QStringLiteral("New File Name"),
                                               QLineEdit::Normal, m->Path, &ok);
    if (!ok || RenameTo(name)) return;
  }
}

void TfrmMsgList::aPlayExecute() {
  const TMsgItem* m = selected();
  if (!m) return;
  QString error;
  if (!AA_SoundPlayer().Play(QFileInfo(RelativePath + m->Path).absoluteFilePath(), {}, error))
    ShowErrorDlg(QStringLiteral("Media player error occured\r\n%1").arg(error));
}

void TfrmMsgList::btSelectClick() {
  const TMsgItem* m = selected();
  if (!m) return;
  FSelectedFileName = m->Path;
  accept();
}
