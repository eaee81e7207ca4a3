/*
 * Lets an administrator manage the system's sound files and choose one for each of a set of
 * startup and interface conditions. FStore lists, uploads and deletes files and reports through
 * callbacks, while the choices are read and written as one sound list. LoadLists brings the file
 * list and the combo boxes to the stored state, and SetChanged drives the Apply and Close/Cancel
 * buttons. An upload runs inside UploadFiles while the callbacks process events, so clicks can
 * arrive in the middle of it; FUploading, FStopRequested and FCloseAfterUpload carry them over to
 * the point where the upload returns.
 */
#include "SystemSounds.h"

#include "common/VelmAdminStr.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "forms/features/VelmFileList.h"

// While this header is read, its SC_IsConsolePort is declared under the longer name, which keeps
// the plain name free for another declaration.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#include "IPC_SC_Speaker_Interfaces.h"

#include <cstring>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace system_sounds {

constexpr int kRightSystemSounds = 27;  // artSystemSounds

// The nine names as the system keeps them, freed with the holder.
struct TSoundListHolder {
  IPC_SC_Speaker::t_sound_list list;
  TSoundListHolder() { IPC_SC_Speaker::t_sound_list_Construct(&list); }
  ~TSoundListHolder() { IPC_SC_Speaker::t_sound_list_Free(&list); }
  // A copy would hold the same name pointers, and both destructors would free them.
  TSoundListHolder(const TSoundListHolder&) = delete;
  TSoundListHolder& operator=(const TSoundListHolder&) = delete;
};

const char* const kGroups[] = {"Error conditions during startup", "PCM interface conditions",
                               "Ethernet interface conditions"};
struct TSoundLabel {
  int group;
  const char* text;
};
// The position is the link to the system: entry i labels cbSounds[i], whose value is read from and
// written to items[i] of the sound list. Reordering entries would attach the labels to other
// conditions. group selects both the title in kGroups and the form layout the row is added to.
const TSoundLabel kLabels[SP_TOTAL] = {
    {0, "When Linux fails on SC play "},
    {0, "When configuration fails play "},
    {0, "When switch board fails play  "},
    {0, "When any other board fails play"},
    {0, "When there is an internal software fault play"},
    {1, "When interface state transitions to down play "},
    {1, "When interface state transitions to up play"},
    {2, "When interface state transitions to down play "},
    {2, "When interface state transitions to up play"},
};

}  // namespace system_sounds

TfrmSystemSounds::TfrmSystemSounds(QWidget* parent)
    : QWidget(parent), FStore(std::make_unique<TSpeakerMusicWrapper>()) {
  using namespace system_sounds;
  setObjectName(QStringLiteral("frmSystemSounds"));
  setWindowTitle(QStringLiteral("System Sounds"));
  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  root->addLayout(body, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Available Files   "), this));
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  left->addWidget(lbFiles, 1);
  btnAddFiles = new QPushButton(QStringLiteral("A&dd files..."), this);
  btnAddFiles->setObjectName(QStringLiteral("btnAddFiles"));
  btnDelete = new QPushButton(QStringLiteral("D&elete"), this);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnSave = new QPushButton(QStringLiteral("&Save"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addWidget(btnAddFiles);
  fileButtons->addWidget(btnDelete);
  fileButtons->addWidget(btnSave);
  left->addLayout(fileButtons);
  body->addLayout(left);

  auto* right = new QVBoxLayout;
  std::array<QFormLayout*, 3> forms{};
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(QLatin1String(kGroups[g]), this);
    forms[size_t(g)] = new QFormLayout(box);
    right->addWidget(box);
  }
  for (int i = 0; i < SP_TOTAL; ++i) {
    auto* cb = new QComboBox(this);
    cb->setObjectName(QStringLiteral("cbSound%1").arg(i));
    cbSounds[size_t(i)] = cb;
    forms[size_t(kLabels[i].group)]->addRow(QLatin1String(kLabels[i].text), cb);
    // The signal also fires when code fills the combo box or sets its index, so FInitialising
    // separates LoadLists' own changes from the user's.
    connect(cb, &QComboBox::currentIndexChanged, this, [this] {
      if (!FInitialising) SetChanged(true);
    });
  }
  right->addStretch(1);
  body->addLayout(right, 1);

  auto* bottom = new QHBoxLayout;
  pnlUpload = new QWidget(this);
  pnlUpload->setObjectName(QStringLiteral("pnlUpload"));
  auto* upload = new QHBoxLayout(pnlUpload);
  upload->setContentsMargins(0, 0, 0, 0);
  lblUpload = new QLabel(pnlUpload);
  lblUpload->setObjectName(QStringLiteral("lblUpload"));
  pbUpload = new QProgressBar(pnlUpload);
  pbUpload->setObjectName(QStringLiteral("pbUpload"));
  pbUpload->setRange(0, 100);
  upload->addWidget(lblUpload, 1);
  upload->addWidget(pbUpload, 1);
  pnlUpload->hide();
  bottom->addWidget(pnlUpload, 1);
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  bottom->addWidget(btnHelp);
  root->addLayout(bottom);

  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  connect(btnAddFiles, &QPushButton::clicked, this, [this] { AddFilesClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
  // The window deletes itself once a close is accepted, which is why closeEvent refuses while an
  // upload is still using it.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 460);
  // The callbacks are set before LoadLists makes the first call to the store. ApplyRights comes
  // last, when the widgets exist and the lists are loaded.
  HookStore();
  LoadLists();
  ApplyRights();
  qtvcl::MessageBus::RegisterWindow(this);
}

bool TfrmSystemSounds::CanModify() { return HasEditRight(system_sounds::kRightSystemSounds); }

// Runs at construction and again after each relogin, so it must cope with any state: an upload
// keeps the file buttons off, and calling SetChanged with the present value only recalculates
// Apply for the new rights.
void TfrmSystemSounds::ApplyRights() {
  const bool may = CanModify();
  setWindowTitle(GetFormCaption(QStringLiteral("System Sounds"), may));
  btnAddFiles->setEnabled(may && !FUploading);
  btnDelete->setEnabled(may && !FUploading);
  for (QComboBox* cb : cbSounds) cb->setEnabled(may);
  SetChanged(FChanged);
}

bool TfrmSystemSounds::event(QEvent* e) {
  // Every bus message ends here as handled, although only a relogin has an effect.
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) ApplyRights();
    return true;
  }
  return QWidget::event(e);
}

TfrmSystemSounds::~TfrmSystemSounds() = default;

// The callbacks tie the store to this window. They capture this, which holds because the window
// owns the store through FStore.
void TfrmSystemSounds::HookStore() {
  FStore->OnFileError = [](const QString& message) { ShowErrorDlg(message); };
  FStore->OnAskReplaceFTPConfirm = [](const QString& fileName) {
    return VelmMessageDlg(QStringLiteral("File %1 already exists.\r\nDo you want to replace it?").arg(fileName),
                          mtConfirmation, mbYes | mbNo, 0) == mrYes;
  };
  FStore->OnUploadStart = [this] {
    pnlUpload->show();
    lblUpload->setText(QStringLiteral("Upload started"));
    pbUpload->setValue(0);
  };
  FStore->OnUploadFileStart = [this](const QString& fileName) {
    lblUpload->setText(QStringLiteral("Uploading %1 ...").arg(QFileInfo(fileName).fileName()));
    pbUpload->setValue(0);
    // Lets the new label be painted before the transfer of this file goes on.
    QCoreApplication::processEvents();
  };
  FStore->OnUploadProgress = [this](int progress, bool& goOn) {
    pbUpload->setValue(progress);
    // Close/Cancel stays live during the upload and stops it at the next report.
    QCoreApplication::processEvents();
    // A stop is passed on in two ways, as the store's own flag and as goOn for the current file.
    // FStopRequested is set by a click or close handled in the processEvents call just before, so
    // it has to be read after that call.
    FStore->StopRequested = FStopRequested;
    goOn = !FStopRequested;
  };
  FStore->OnUploadFileEnd = [this](const QString& fileName, bool success) {
    const QString name = QFileInfo(fileName).fileName();
    // A file that replaced one of the same name is already listed and is not added twice; one that
    // failed or was stopped is left out.
    if (success && !FStopRequested && lbFiles->findItems(name, Qt::MatchExactly).isEmpty()) lbFiles->addItem(name);
  };
  FStore->OnUploadEnd = [this] {
    pnlUpload->hide();
    FStore->Dir();
  };
}

void TfrmSystemSounds::AddFilesClick() {
  if (FUploading || !CanModify()) return;
  QFileDialog d(this, QStringLiteral("Syslog Sound"), QString(),
                QStringLiteral("Wave files (*.wav);;Ftp files (*.ftp)"));
  d.setFileMode(QFileDialog::ExistingFiles);
  // The dialog runs its own event loop, so rights or upload state may differ afterwards;
  // UploadFiles checks both again.
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  UploadFiles(d.selectedFiles());
}

void TfrmSystemSounds::UploadFiles(const QStringList& files) {
  // Only the first file is tested for existence; the others go to the store as they are.
  if (FUploading || !CanModify() || files.isEmpty() || !QFileInfo::exists(files.first())) return;
  FUploading = true;
  // Both stop flags are cleared, otherwise a stop from the previous upload would end this one at
  // once.
  FStopRequested = false;
  FStore->StopRequested = false;
  btnAddFiles->setEnabled(false);
  btnDelete->setEnabled(false);
  FStore->AssignUploadQueue(files);
  // Does not return until the upload has ended; the callbacks run during this call, and FUploading
  // keeps a second upload or a delete from starting meanwhile.
  FStore->StartUpload();
  FUploading = false;
  btnAddFiles->setEnabled(CanModify());
  btnDelete->setEnabled(CanModify());
  const bool changed = FChanged;
  LoadLists();
  if (changed) SetChanged(true);
  // A close that was refused during the upload is made up for now. The flag is reset first so that
  // it does not linger if the close is refused again, and nothing follows because the window may
  // be on its way to deletion.
  if (FCloseAfterUpload) {
    FCloseAfterUpload = false;
    close();
  }
}

// The one place where FChanged is set together with the buttons that depend on it. Apply also
// needs the edit right, so a change without it still shows "&Cancel" but cannot be applied.
void TfrmSystemSounds::SetChanged(bool value) {
  FChanged = value;
  btnApply->setEnabled(FChanged && CanModify());
  btnCloseCancel->setText(FChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmSystemSounds::LoadLists() {
  FInitialising = true;
  // Kept as text, because clear() deletes the items; the selection is found again by name.
  const QString selected = lbFiles->currentItem() ? lbFiles->currentItem()->text() : QString();
  try {
    if (!FStore->Dir()) {
      FInitialising = false;
      SetChanged(false);
      return;
    }
    const QStringList files = FStore->DirectoryFiles();
    lbFiles->clear();
    lbFiles->addItems(files);
    for (QComboBox* cb : cbSounds) {
      cb->clear();
      if (!files.isEmpty()) cb->addItem(QString());
      cb->addItems(files);
    }
    const auto found = lbFiles->findItems(selected, Qt::MatchExactly);
    if (!found.isEmpty()) lbFiles->setCurrentItem(found.first());
    system_sounds::TSoundListHolder sounds;
    SC_GetSpeakerSound(&sounds.list);
    for (int i = 0; i < SP_TOTAL; ++i) {
      const char* name = sounds.list.items[i].name;
      // The system stores names without a suffix, the list shows files: "alarm" is looked up as
      // "alarm.wav". An empty or missing name becomes ".wav" and normally finds nothing, which
      // leads to index 0.
      const int at = cbSounds[size_t(i)]->findText(QString::fromUtf8(name ? name : "") + QStringLiteral(".wav"));
      cbSounds[size_t(i)]->setCurrentIndex(at >= 0 ? at : 0);  // the blank entry when there is none
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  FInitialising = false;
  SetChanged(false);
}

// Writes the choices of all combo boxes at once. The changed state is dropped before the call and
// set again if the system rejects the list, so the user can retry.
bool TfrmSystemSounds::Apply() {
  if (!FChanged || !CanModify()) return false;
  SetChanged(false);
  system_sounds::TSoundListHolder sounds;
  for (int i = 0; i < SP_TOTAL; ++i) {
    const QString text = cbSounds[size_t(i)]->currentText();
    // The reverse of the lookup in LoadLists: "alarm.wav" is sent as "alarm", and "ring.low.wav"
    // as "ring.low" because only the last suffix is cut. The blank entry is sent as a single
    // space; on reading back, " .wav" matches no ordinary file and selects the blank entry again.
    const QString name = text.isEmpty() ? QStringLiteral(" ") : QFileInfo(text).completeBaseName();
    // The record's free function frees with the C heap.
    sounds.list.items[i].name = ::strdup(name.toUtf8().constData());
  }
  try {
    SC_SetSpeakerSound(&sounds.list);
  } catch (const EVelmDllException& e) {
    ShowErrorDlg(e.Message());
    SetChanged(true);
    return false;
  }
  return true;
}

void TfrmSystemSounds::DeleteClick() {
  const int row = lbFiles->currentRow();
  if (row < 0 || FUploading || !CanModify()) return;
  if (!FStore->DeleteFile(lbFiles->item(row)->text())) return;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete lbFiles->takeItem(row);
  // Selects the row that moved up, or the new last one: after deleting row 4 of rows 0 to 4, four
  // remain and row 3 is selected. LoadLists then keeps this selection by its name.
  if (lbFiles->count() > 0) lbFiles->setCurrentRow(std::min(row, lbFiles->count() - 1));
  const bool changed = FChanged;
  LoadLists();
  if (changed) SetChanged(true);
}

bool TfrmSystemSounds::SaveTo(const QString& fileName, const QString& localPath) {
  // The selected file is fetched under its own name, then put where the administrator chose:
  // the destination's name never picks another file of the system.
  QTemporaryDir folder;
  // The folder and the fetched file vanish when folder goes out of scope, so the copy to localPath
  // has to happen within this method.
  const QString fetched = folder.filePath(QFileInfo(fileName).fileName());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  try {
    VelmSpeakerMusicGetFile(fetched);
    // QFile::copy does not overwrite, so an existing destination is removed first.
    if (QFile::exists(localPath) && !QFile::remove(localPath))
      error = QStringLiteral("the file cannot be replaced");
    else if (!QFile::copy(fetched, localPath))
      error = QStringLiteral("the file cannot be written");
  } catch (const EVelmDllException& e) {
    error = e.Message();
  }
  // Restored before the error dialog opens, which would otherwise show the wait cursor.
  QApplication::restoreOverrideCursor();
  if (error.isEmpty()) return true;
  ShowErrorDlg(QStringLiteral("Transfer of %1 failed: %2").arg(localPath, error));
  return false;
}

void TfrmSystemSounds::SaveClick() {
  const QListWidgetItem* item = lbFiles->currentItem();
  if (!item) return;
  QFileDialog d(this, QString(), QString(), QStringLiteral("Wav files (*.wav)"));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  // A name typed without a suffix gets one: "alarm" becomes "alarm.wav".
  d.setDefaultSuffix(QStringLiteral("wav"));
  d.selectFile(item->text());
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  const QString path = d.selectedFiles().value(0);
  if (!path.isEmpty()) SaveTo(item->text(), path);
}

// During an upload the button only asks for a stop and the window stays open, unlike closing the
// window, which also remembers to close it afterwards.
void TfrmSystemSounds::CloseCancelClick() {
  if (FUploading) {
    FStopRequested = true;
    return;
  }
  // LoadLists is passed as the discard step; it puts the combo boxes back to the stored sounds and
  // clears the changed state.
  CloseOrDiscard(this, FChanged, [this] { LoadLists(); });
}

void TfrmSystemSounds::closeEvent(QCloseEvent* e) {
  if (FUploading) {
    // The upload runs inside this window's own call: stop it and close once it returned.
    FStopRequested = true;
    FCloseAfterUpload = true;
    // Accepting the event would delete the window, and FStore with it, while StartUpload is still
    // on the call stack.
    e->ignore();
    return;
  }
  if (CloseAllowed(e, FChanged)) QWidget::closeEvent(e);
}

void RegisterSystemSounds() {
  // The factory ignores the parent it is given and creates a top-level window, which frees itself
  // through WA_DeleteOnClose.
  TWindowRegistry::Register(QStringLiteral("TfrmSystemSounds"), [](QWidget*) { return new TfrmSystemSounds; });
}
