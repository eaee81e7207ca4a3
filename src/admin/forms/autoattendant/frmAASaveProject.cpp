/*
 * Three windows used while a script is being saved: one asks where to save it and under what name,
 * one takes a dialog name, and one shows the progress of an upload. The save window checks the
 * choice itself, stays open after a refusal, and on success leaves the chosen kind of target in
 * SPResult for the caller, which does the saving. The progress window is driven from outside: its
 * state is reset, it is shown, and the generation and upload steps then report into it. Its button
 * and the upload callback share one stop flag, so cancelling is cooperative and takes effect
 * between files.
 */
#include "frmAASaveProject.h"

#include "AAProjectFile.h"
#include "AAProjectManager.h"

#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Checks a radio button when its edit is entered by the user (click, Tab, shortcut).
class TEnterChecks : public QObject {
public:
  // Parented to the edit, so Qt deletes the filter together with it; that is why the form can
  // create these objects and keep no pointer.
  TEnterChecks(QWidget* edit, QRadioButton* choice) : QObject(edit), FChoice(choice) { edit->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) {
      const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
      // Only focus the user moved counts. Focus set by code or regained when the window is
      // activated again, for instance after a message box, has another reason and must not switch
      // the choice.
      if (r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason)
        FChoice->setChecked(true);
    }
    // The event is only observed: the base class returns false, so the edit still handles its own
    // focus change.
    return QObject::eventFilter(watched, e);
  }

private:
  QRadioButton* FChoice;
};
}  // namespace

// ---- Save Script As --------------------------------------------------------------------------
TfrmAASaveProject::TfrmAASaveProject(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmAASaveProject"));
  setWindowTitle(QStringLiteral("Save Script As..."));
  // The plain caption is kept so that showEvent can build the longer title from it; a second show
  // then does not append the suffix twice.
  FCaption = windowTitle();
  ErrorLabel = new QLabel(this);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  ErrorLabel->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
  ErrorLabel->hide();
  auto* group = new QGroupBox(QStringLiteral("How would you like to save the script?"), this);
  rbSaveAs = new QRadioButton(QStringLiteral("&Save on Velm as"), group);
  rbSaveAs->setObjectName(QStringLiteral("rbSaveAs"));
  rbSaveAs->setChecked(true);
  rbSaveLocal = new QRadioButton(QStringLiteral("Save &locally as"), group);
  rbSaveLocal->setObjectName(QStringLiteral("rbSaveLocal"));
  edSaveAs = new QLineEdit(group);
  edSaveAs->setObjectName(QStringLiteral("edSaveAs"));
  edSaveAs->setMaxLength(kMaxProjectNameLength);
  edSaveLocal = new QLineEdit(group);
  edSaveLocal->setObjectName(QStringLiteral("edSaveLocal"));
  btBrowse = new QPushButton(QStringLiteral("..."), group);
  btBrowse->setObjectName(QStringLiteral("btBrowse"));
  auto* g = new QGridLayout(group);
  g->addWidget(rbSaveAs, 0, 0);
  g->addWidget(edSaveAs, 0, 1, 1, 2);
  g->addWidget(rbSaveLocal, 1, 0);
  g->addWidget(edSaveLocal, 1, 1);
  g->addWidget(btBrowse, 1, 2);
  btSave = new QPushButton(QStringLiteral("OK"), this);
  btSave->setObjectName(QStringLiteral("btSave"));
  btSave->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(ErrorLabel);
  l->addWidget(group);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  bl->addWidget(btSave);
  bl->addWidget(btCancel);
  l->addLayout(bl);
  // textEdited fires for typing only, not for setText, so filling in both names through the
  // setters leaves the preselected choice alone.
  connect(edSaveAs, &QLineEdit::textEdited, this, [this] { rbSaveAs->setChecked(true); });
  connect(edSaveLocal, &QLineEdit::textEdited, this, [this] { rbSaveLocal->setChecked(true); });
  // Entering either edit (a click or Tab) checks its choice.
  new TEnterChecks(edSaveAs, rbSaveAs);
  new TEnterChecks(edSaveLocal, rbSaveLocal);
  // textChanged, unlike textEdited, also fires for setText, so OK follows names filled in by code.
  // Switching the choice can run UpdateOk twice, which does no harm as it only recomputes the
  // button state.
  for (QLineEdit* e : {edSaveAs, edSaveLocal}) connect(e, &QLineEdit::textChanged, this, &TfrmAASaveProject::UpdateOk);
  for (QRadioButton* r : {rbSaveAs, rbSaveLocal}) connect(r, &QRadioButton::toggled, this, &TfrmAASaveProject::UpdateOk);
  connect(btBrowse, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getSaveFileName(this, windowTitle(), edSaveLocal->text(), QStringLiteral("AA XML project(*.xml)"));
    if (f.isEmpty()) return;
    // A name without a suffix gets ".xml": "/tmp/menu" becomes "/tmp/menu.xml". Any suffix present
    // is kept, so "/tmp/menu.v2" stays as it is.
    edSaveLocal->setText(QFileInfo(f).suffix().isEmpty() ? f + QStringLiteral(".xml") : f);
    edSaveLocal->setFocus();
    // Needed here because neither setText nor a plain setFocus triggers the handlers that check
    // this choice.
    rbSaveLocal->setChecked(true);
  });
  connect(btSave, &QPushButton::clicked, this, &TfrmAASaveProject::btSaveClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateOk();
}

void TfrmAASaveProject::SetShowErrors(bool show, const QString& text) {
  ErrorLabel->setText(text);
  ErrorLabel->setVisible(show);
}

void TfrmAASaveProject::SetSaveAsFileName(const QString& name) { edSaveAs->setText(name); }
QString TfrmAASaveProject::GetSaveAsFileName() const { return edSaveAs->text().trimmed(); }
void TfrmAASaveProject::SetLocalFileName(const QString& name) { edSaveLocal->setText(name); }
QString TfrmAASaveProject::GetLocalFileName() const { return edSaveLocal->text().trimmed(); }

// Reads the state the caller prepared, so the name and bSaveAsAllowed have to be set before the
// window is shown. The name found in the edit now is the "old name" btSaveClick compares with.
void TfrmAASaveProject::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  FOldName = edSaveAs->text().trimmed();
  if (!bSaveAsAllowed) {
    setWindowTitle(QStringLiteral("%1 (No Permissions to Upload Project!)").arg(FCaption));
    rbSaveLocal->setChecked(true);
    rbSaveAs->setEnabled(false);
    edSaveAs->setEnabled(false);
  }
  UpdateOk();
}

// OK depends only on the chosen target: its name must hold something besides spaces, and saving on
// the system must also be allowed. Text in the other edit is ignored.
void TfrmAASaveProject::UpdateOk() {
  const bool onSystem = rbSaveAs->isChecked();
  btSave->setEnabled(onSystem ? bSaveAsAllowed && !edSaveAs->text().trimmed().isEmpty()
                              : !edSaveLocal->text().trimmed().isEmpty());
}

// Runs the checks in order and returns at the first refusal, leaving the window open for a
// correction. SPResult is set only once they have all passed, just before accept().
void TfrmAASaveProject::btSaveClick() {
  UpdateOk();
  if (!btSave->isEnabled()) return;
  if (rbSaveAs->isChecked()) {
    const QString name = GetSaveAsFileName();
    if (!AA_IsProjectNameCorrect(name)) {
      ShowErrorDlg(QLatin1String(kIllegalNameMessage));
      return;
    }
    // The comparison ignores case, so with the old name "Menu" the name "menu" is refused too.
    if (FIsProjectInTempDir && name.compare(FOldName, Qt::CaseInsensitive) == 0) {
      ShowWarningDlg(QStringLiteral("You are trying to save the project under the old name.\r\nPlease, choose another name."));
      return;
    }
    QList<TFMTaggedName> all;
    // The existence check below needs the listing, so when it fails with this exception the error
    // is shown and nothing is saved.
    try {
      TWorkerErrorFrame frame;
      all = VelmGetDirListFull(QStringLiteral("/"));
      frame.Check();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
      return;
    }
    bool exists = false, system = false;
    // The loop does not stop at the first match: several entries may match the name, and one of
    // them in the system area is enough to forbid overwriting.
    for (const TFMTaggedName& n : all)
      if (n.Name.compare(name, Qt::CaseInsensitive) == 0) {
        exists = true;
        system = system || n.Area == FIO_AREA_AA_SYS;
      }
    if (exists && ShowQuestionDlg(QStringLiteral("Project \"%1\" already exists\r\nDo you want to overwrite existing project?").arg(name)) != mrYes)
      return;
    // Answering Yes above does not lift this: a system project is refused in any case.
    if (system) {
      ShowErrorDlg(QStringLiteral("\"%1\" is system project.\r\nProhibited to overwrite system projects!").arg(name));
      return;
    }
    // The callback is optional; when it is not set, this check is skipped.
    if (IsOpenedElsewhere && IsOpenedElsewhere(name)) {
      ShowErrorDlg(QStringLiteral("Project \"%1\" is already opened in another window!\r\nPlease, close that window and try to save again.").arg(name));
      return;
    }
    SPResult = spSaveAs;
  } else {
    // QFileInfo gives "." as the path of a bare file name, so "menu.xml" is refused. "./menu.xml"
    // has the same path but contains a slash, and passes.
    if (QFileInfo(GetLocalFileName()).path() == QLatin1String(".") && !GetLocalFileName().contains(QLatin1Char('/'))) {
      ShowErrorDlg(QStringLiteral("Please, specify full path where you want to save the project!"));
      return;
    }
    SPResult = spSaveLocal;
  }
  accept();
}

// ---- dialog name -----------------------------------------------------------------------------
TfrmDialogName::TfrmDialogName(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmDialogName"));
  setWindowTitle(QStringLiteral("Enter Dialog Name"));
  auto* group = gbName = new QGroupBox(QStringLiteral("Dialog name"), this);
  edDialogName = new QLineEdit(group);
  edDialogName->setObjectName(QStringLiteral("edDialogName"));
  edDialogName->setMaxLength(64);
  (new QVBoxLayout(group))->addWidget(edDialogName);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setEnabled(false);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(group);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  bl->addWidget(OKBtn);
  bl->addWidget(CancelBtn);
  l->addLayout(bl);
  // Also runs when code fills in the name, so a prefilled dialog opens with OK enabled. Only the
  // test trims: the edit keeps surrounding spaces, and whoever reads it gets them.
  connect(edDialogName, &QLineEdit::textChanged, this, [this] { OKBtn->setEnabled(!edDialogName->text().trimmed().isEmpty()); });
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- progress --------------------------------------------------------------------------------
TfrmFileUploader::TfrmFileUploader(QWidget* parent) : QWidget(parent, Qt::Window) {
  // With Qt::Window this is a separate top-level window even when it has a parent, which still
  // owns it.
  setObjectName(QStringLiteral("frmFileUploader"));
  setWindowTitle(QStringLiteral("Progress"));
  auto* group = new QGroupBox(QStringLiteral("Progress"), this);
  imgTransfer = new QLabel(group);
  imgScriptGeneration = new QLabel(group);
  VXMLGenerationLabel = new QLabel(QStringLiteral("Script compilation"), group);
  stFileName = new QLabel(group);
  stFileName->setObjectName(QStringLiteral("stFileName"));
  stDestination = new QLabel(group);
  stDestination->setObjectName(QStringLiteral("stDestination"));
  lbTotal = new QLabel(QStringLiteral("Total"), group);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  auto* g = new QGridLayout(group);
  g->addWidget(imgScriptGeneration, 0, 0);
  g->addWidget(VXMLGenerationLabel, 0, 1);
  g->addWidget(imgTransfer, 1, 0);
  g->addWidget(new QLabel(QStringLiteral("Transferring files"), group), 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Source:"), group), 2, 0);
  g->addWidget(stFileName, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("Destination:"), group), 3, 0);
  g->addWidget(stDestination, 3, 1);
  g->addWidget(lbTotal, 4, 1);
  btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(group);
  l->addWidget(btCancel, 0, Qt::AlignRight);
  // The button has two roles. While work is running it only raises the stop flag, which the upload
  // callback reads, and the window stays; once success or an error is recorded, the click also
  // hides it.
  connect(btCancel, &QPushButton::clicked, this, [this] {
    FIsTerminated = true;
    if (FIsSucceeded || FIsError) hide();
  });
  InitForm();
}

// A negative index clears the picture, 1 shows the apply icon and any other value the cancel icon;
// the callers here use -1, 1 and 2.
void TfrmFileUploader::setImage(QLabel* l, int index) {
  if (index < 0) {
    l->clear();
    return;
  }
  l->setPixmap(style()->standardIcon(index == 1 ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton).pixmap(16, 16));
}

// Has to run before each new save. Closing the window with its button also raises FIsTerminated,
// so without the reset the next upload's callback would ask to stop at its first file. The file
// count starts again only here, not in Upload.
void TfrmFileUploader::InitForm() {
  FIsTerminated = FIsSucceeded = FIsError = false;
  FFileCount = 0;
  lbTotal->hide();
  stFileName->clear();
  stDestination->clear();
  btCancel->setText(QStringLiteral("&Cancel"));
  setImage(imgScriptGeneration, -1);
  setImage(imgTransfer, -1);
  hide();
}

// Resets the pictures only; the flags and the file count are left to InitForm. Without the
// generation step its row is hidden.
void TfrmFileUploader::ShowProgress(bool vxmlControls) {
  VXMLGenerationLabel->setVisible(vxmlControls);
  imgScriptGeneration->setVisible(vxmlControls);
  setImage(imgScriptGeneration, -1);
  setImage(imgTransfer, -1);
  // Opens centred on the main window (its message boxes centre on it); later where it was left.
  if (!isVisible() && !testAttribute(Qt::WA_Moved)) CenterOnMainWindow(this);
  show();
  raise();
}

void TfrmFileUploader::VXMLGeneration() {
  VXMLGenerationLabel->show();
  // Lets the label be painted before the caller goes on with work that may keep the event loop
  // busy.
  QApplication::processEvents();
}

void TfrmFileUploader::VXMLSucceeded() { setImage(imgScriptGeneration, 1); }

void TfrmFileUploader::VXMLError() {
  setImage(imgScriptGeneration, 2);
  ShowErrorDlg(QStringLiteral("Error occurred during VoiceXML file generation."));
  // From here on the button hides the window, although its caption is not changed as it is after
  // an upload.
  FIsError = true;
}

// Returns true only when AA_UploadProject reports success. `errors` may be null; otherwise it
// collects the problems found, even if the user chooses to continue. When the user declines the
// first question, it returns false without marking the transfer as failed.
bool TfrmFileUploader::Upload(const TFileList& files, const QString& remoteDir, TVXMLErrorList* errors) {
  stFileName->clear();
  stDestination->clear();
  QStringList problems;
  std::vector<const TFileItem*> where;
  // The two lists run in parallel: where[i] is the file that problems[i] is about.
  if (!AA_CheckLocalFiles(files, problems, &where)) {
    // Each with the dialog and row of its file, so the error leads there.
    if (errors)
      for (qsizetype i = 0; i < problems.size(); ++i)
        errors->Errors.push_back({911, 0, where[size_t(i)]->WhereUsed, 3, where[size_t(i)]->Row, problems[i]});
    if (ShowQuestionDlg(QStringLiteral("Some files were not found or WAV files have incorrect format.\r\nDo you want to continue file "
                                       "uploading?\r\n\r\nIf you cancel uploading, you might lose project wav files on the server!")) != mrYes)
      return false;
  }
  // The files that can be sent go; the project on the system changes only when all arrived.
  TFileList ready;
  // Only missing files are dropped. A WAV file reported for its format still exists, so it is sent
  // once the user has agreed to continue.
  for (const TFileItem& f : files.Items)
    if (QFileInfo::exists(f.LocalName)) ready.Items.push_back(f);
  QString error;
  bool aborted = false;  // the administrator chose Abort in the question about a file
  const bool ok = AA_UploadProject(
      remoteDir, ready,
      [this](int, int, const QString& from, const QString& to) {
        // A negative width pads on the right: an 8-character name gets 37 spaces to reach 45.
        // Longer text is not cut.
        stFileName->setText(QStringLiteral("%1").arg(QFileInfo(from).fileName(), -45));
        stDestination->setText(QStringLiteral("%1").arg(to, -45));
        // Without this a click on Cancel would wait in the event queue, and the flag returned
        // below could not change during the transfer.
        QApplication::processEvents();
        ++FFileCount;
        return !FIsTerminated;
      },
      error,
      [&](const TFileItem& f, const QString& message) {
        const int answer = VelmMessageDlg(message, mtError, mbAbort | mbRetry | mbIgnore, 0);
        // Retry and Ignore go back to the uploader. Any other answer counts as Abort, and the file
        // is listed here with its dialog and row.
        if (answer == mrRetry || answer == mrIgnore) return answer;
        aborted = true;
        if (errors)
          errors->Errors.push_back({911, 0, f.WhereUsed, 3, f.Row,
                                    QStringLiteral("Could not copy file \"%1\"").arg(QFileInfo(f.LocalName).fileName())});
        return int(mrAbort);
      });
  if (!ok) {
    // A cancelled upload needs no message, and an aborted one has already been listed with its
    // file. Only other failures are reported here, without a dialog and with row -1, as they
    // belong to no particular file.
    if (errors && !FIsTerminated && !aborted) errors->Errors.push_back({911, 0, QString(), 3, -1, error});
    if (!FIsTerminated && !aborted) ShowErrorDlg(error);
    UploadError();
    return false;
  }
  return true;
}

// Upload does not call this itself, unlike UploadError, so the caller does it once everything is
// finished, and before InitForm clears the count.
void TfrmFileUploader::Succeeded(bool local) {
  btCancel->setText(QStringLiteral("&Ok"));
  if (btCancel->isEnabled()) btCancel->setFocus();
  lbTotal->setText((local ? QStringLiteral("Saved %1 file(s)") : QStringLiteral("Uploaded %1 file(s)")).arg(FFileCount));
  lbTotal->show();
  setImage(imgTransfer, 1);
  FIsSucceeded = true;
}

// Only marks the state, with no message of its own; setting FIsError is what lets the button, now
// "Ok", hide the window.
void TfrmFileUploader::UploadError() {
  setImage(imgTransfer, 2);
  btCancel->setText(QStringLiteral("&Ok"));
  if (btCancel->isEnabled()) btCancel->setFocus();
  FIsError = true;
}
