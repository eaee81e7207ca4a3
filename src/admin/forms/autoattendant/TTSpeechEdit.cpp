/*
 * Lets the user turn typed text into a prompt sound with its description file, edit the speech
 * service's settings, and play prompts through one shared player. The dialogs work on the manager
 * from TTS_Manager(): the settings dialog replaces its settings, and the text dialog fills its
 * speaker box from it and converts through it. A successful conversion writes the sound into the
 * prompt folder at once, so OK only adds the description, while cancelling has to remove or
 * restore the sound. FBusy keeps OK, cancelling and further requests out while a request runs, and
 * FLoading keeps changes made by the code from counting as edits.
 */
#include "TTSpeechEdit.h"

#include "AAWav.h"
#include "TTS_Classes.h"

#include "core/VelmExceptions.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QCoreApplication>

namespace {
// Gives the owning pointer by reference so that AA_SetSoundPlayer can exchange the player. It is
// never null: it starts with a silent player, and a null replacement becomes a silent one too.
std::unique_ptr<IAASoundPlayer>& player() {
  static std::unique_ptr<IAASoundPlayer> p = std::make_unique<TSilentPlayer>();
  return p;
}
}  // namespace

// Plays nothing and leaves IsPlaying() false. A missing file fails before the generation changes,
// so an end still pending from an earlier Play is reported all the same.
bool TSilentPlayer::Play(const QString& fileName, std::function<void()> onEnd, QString& error) {
  if (!QFileInfo::exists(fileName)) {
    error = QStringLiteral("File \"%1\" does not exist!").arg(fileName);
    return false;
  }
  LastFile = fileName;
  FPlaying = false;
  // Each Play and Stop raises the generation, and the callback runs only if its own number is
  // still current. If Play makes it 4 and Stop then makes it 5, the callback holding 4 does
  // nothing.
  const int generation = ++*FGeneration;
  if (onEnd)
    QTimer::singleShot(0, [onEnd, generation, alive = std::weak_ptr<int>(FGeneration)] {
      // The weak pointer no longer locks once the player is destroyed, so a late timer touches no
      // dead counter.
      if (const auto g = alive.lock(); g && *g == generation) onEnd();
    });
  return true;
}

IAASoundPlayer& AA_SoundPlayer() { return *player(); }

namespace {
// A QPointer becomes null when its object is destroyed, so a window that closes without releasing
// the player leaves no dangling owner.
QPointer<QObject>& soundOwner() {
  static QPointer<QObject> owner;
  return owner;
}
}  // namespace

QObject* AA_SoundPlayerOwner() { return soundOwner(); }

// Registered once and kept, because registerEventType() hands out a new number on every call and
// receivers must compare against the same one.
QEvent::Type AA_SoundPlayerTakenEvent() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// The new owner is stored before the old one is told. While handling the event, the old owner
// already sees the change, and a release from it does nothing. Taking the player again for the
// same owner sends no event.
void AA_TakeSoundPlayer(QObject* owner) {
  const QPointer<QObject> before = soundOwner();
  soundOwner() = owner;
  if (before && before != owner) {
    QEvent taken(AA_SoundPlayerTakenEvent());
    QCoreApplication::sendEvent(before, &taken);
  }
}

void AA_ReleaseSoundPlayer(QObject* owner) {
  if (soundOwner() == owner) soundOwner() = nullptr;
}
// Destroys the previous player, so a reference obtained earlier from AA_SoundPlayer() must not be
// used after this call.
void AA_SetSoundPlayer(std::unique_ptr<IAASoundPlayer> p) { player() = p ? std::move(p) : std::make_unique<TSilentPlayer>(); }

TfrmTTSService::TfrmTTSService(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmTTSService"));
  setWindowTitle(QStringLiteral("Text-to-Speech Service"));
  const TTTSSettings& s = TTS_Manager().Settings();
  edMasterServer = new QLineEdit(s.MasterServer, this);
  edMasterServer->setObjectName(QStringLiteral("edMasterServer"));
  edMasterServer->setMaxLength(255);
  edAccount = new QLineEdit(s.Account, this);
  edAccount->setObjectName(QStringLiteral("edAccount"));
  edAccount->setMaxLength(64);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setMaxLength(255);
  // The field stays empty and only hints that a password is stored; btOKClick reads an empty field
  // as no change.
  if (!s.Password.isEmpty()) edPassword->setPlaceholderText(QStringLiteral("(unchanged)"));
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* g = new QGridLayout(this);
  g->addWidget(new QLabel(QStringLiteral("Master server"), this), 0, 0);
  g->addWidget(edMasterServer, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Account"), this), 1, 0);
  g->addWidget(edAccount, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Password"), this), 2, 0);
  g->addWidget(edPassword, 2, 1);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  bl->addWidget(btOK);
  bl->addWidget(btCancel);
  g->addLayout(bl, 3, 0, 1, 2);
  connect(btOK, &QPushButton::clicked, this, &TfrmTTSService::btOKClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts from a copy of the current settings, so values without a field here, such as the proxy
// and the timeout, are kept.
void TfrmTTSService::btOKClick() {
  TTTSSettings s = TTS_Manager().Settings();
  s.MasterServer = edMasterServer->text().trimmed();
  s.Account = edAccount->text().trimmed();
  if (!edPassword->text().isEmpty()) s.Password = edPassword->text();
  try {
    // Stored before the manager gets the settings: if storing fails, the manager keeps the old
    // ones and the dialog stays open with the input.
    s.Save();
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("Could not store the settings: %1").arg(QString::fromUtf8(e.what())));
    return;
  }
  // A changed master server makes the manager drop its speakers, so the next load asks the new
  // one.
  TTS_Manager().SetSettings(s);
  accept();
}

TfrmTTSpeechEdit::TfrmTTSpeechEdit(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmTTSpeechEdit"));
  setWindowTitle(QStringLiteral("Text-to-Speech File"));
  edText = new QPlainTextEdit(this);
  edText->setObjectName(QStringLiteral("edText"));
  cbSpeaker = new QComboBox(this);
  cbSpeaker->setObjectName(QStringLiteral("cbSpeaker"));
  edWavFileName = new QLineEdit(QStringLiteral("Sample"), this);
  edWavFileName->setObjectName(QStringLiteral("edWavFileName"));
  edWavFileName->setMaxLength(255);
  btTextToSpeech = new QPushButton(QStringLiteral("Text -> &Wav"), this);
  btTextToSpeech->setObjectName(QStringLiteral("btTextToSpeech"));
  stProgress = new QLabel(this);
  stProgress->setObjectName(QStringLiteral("stProgress"));
  btPlay = new QPushButton(QStringLiteral("&Play"), this);
  btPlay->setObjectName(QStringLiteral("btPlay"));
  btStop = new QPushButton(QStringLiteral("Stop"), this);
  btStop->setObjectName(QStringLiteral("btStop"));
  btStop->hide();
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btService = new QPushButton(QStringLiteral("&Service..."), this);
  btService->setObjectName(QStringLiteral("btService"));
  auto* g = new QGridLayout(this);
  g->addWidget(new QLabel(QStringLiteral("Text"), this), 0, 0, 1, 3);
  g->addWidget(edText, 1, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Speaker"), this), 2, 0);
  g->addWidget(cbSpeaker, 2, 1, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Output File"), this), 3, 0);
  g->addWidget(edWavFileName, 3, 1);
  g->addWidget(btTextToSpeech, 3, 2);
  g->addWidget(stProgress, 4, 0, 1, 3);
  auto* bl = new QHBoxLayout;
  bl->addWidget(btPlay);
  bl->addWidget(btStop);
  bl->addWidget(btService);
  bl->addStretch();
  bl->addWidget(btOK);
  bl->addWidget(btCancel);
  g->addLayout(bl, 5, 0, 1, 3);
  // Cutting the text fires textChanged again from inside this handler. With 1005 characters, the
  // nested call sees 1000 and does not cut again, so the recursion ends there.
  connect(edText, &QPlainTextEdit::textChanged, this, [this] {
    if (edText->toPlainText().size() > 1000) edText->setPlainText(edText->toPlainText().left(1000));
    changed();
  });
  connect(edWavFileName, &QLineEdit::textChanged, this, &TfrmTTSpeechEdit::changed);
  connect(cbSpeaker, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmTTSpeechEdit::changed);
  connect(btTextToSpeech, &QPushButton::clicked, this, &TfrmTTSpeechEdit::btTextToSpeechClick);
  connect(btPlay, &QPushButton::clicked, this, &TfrmTTSpeechEdit::btPlayClick);
  connect(btStop, &QPushButton::clicked, this, &TfrmTTSpeechEdit::btStopClick);
  connect(btOK, &QPushButton::clicked, this, &TfrmTTSpeechEdit::btOKClick);
  connect(btCancel, &QPushButton::clicked, this, &TfrmTTSpeechEdit::btCancelClick);
  connect(btService, &QPushButton::clicked, this, &TfrmTTSpeechEdit::btServiceClick);
  SystemLanguage = AA_SystemLanguage();
  UpdateControls();
}

TfrmTTSpeechEdit::~TfrmTTSpeechEdit() {
  // The shared player must not play on, nor report its end to this dialog, once it is gone.
  if (FPlaying) AA_SoundPlayer().Stop();
  // The backup is removed here and not in reject(), which also covers closing by OK. It is found
  // through FOldFileName because reject() clears FTempFileName after restoring.
  if (!FOldFileName.isEmpty()) QFile::remove(ACurProjDir + QFileInfo(FOldFileName).completeBaseName() + QStringLiteral(".temp"));
}

void TfrmTTSpeechEdit::SetText(const QString& text) { edText->setPlainText(text); }
// Line breaks as the description files carry them: carriage return and line feed.
QString TfrmTTSpeechEdit::GetText() const {
  QString t = edText->toPlainText();
  // Existing pairs are reduced to line feeds first; otherwise the next step would turn "\r\n" into
  // "\r\r\n".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return t;
}
QString TfrmTTSpeechEdit::GetFileName() const { return edWavFileName->text(); }

void TfrmTTSpeechEdit::SetFileName(const QString& name) {
  edWavFileName->setText(name);
  // An existing file locks the name field and enables Play, but only at the next UpdateControls(),
  // which runs at the latest when the speakers have been loaded.
  FIsFileGenerated = QFileInfo::exists(ACurProjDir + name);
}

// Every edit by the user ends here. FLoading is set while the code itself fills the controls, so
// that those signals do not mark the dialog as modified.
void TfrmTTSpeechEdit::changed() {
  if (FLoading) return;
  FIsModified = true;
  UpdateControls();
}

void TfrmTTSpeechEdit::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  stProgress->setText(QStringLiteral("Requesting speakers list from HTTP server..."));
  // SetText and SetFileName, called before showing, have already set the modified flag through
  // changed(), so it is reset here.
  FIsModified = false;
  FIsNewFileGenerated = false;
  // After the dialog has painted.
  QTimer::singleShot(0, this, &TfrmTTSpeechEdit::VelmLoadSpeakers);
}

void TfrmTTSpeechEdit::btServiceClick() {
  if (FBusy) return;
  TfrmTTSService dlg(this);
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  stProgress->setText(QStringLiteral("Requesting speakers list from HTTP server..."));
  VelmLoadSpeakers();
}

void TfrmTTSpeechEdit::VelmLoadSpeakers() {
  TTTS_Manager& m = TTS_Manager();
  // A service not set up yet is set up first.
  if (!m.Settings().IsSetUp() && !FServiceAsked) {
    // Asked once per dialog, so cancelling does not bring the question up at every load. The load
    // goes on whatever the answer, and the Service button remains available.
    FServiceAsked = true;
    TfrmTTSService dlg(this);
    dlg.MDISafeShowModal(this);
  }
  // Clearing and refilling the box emits index changes, which must not count as edits.
  FLoading = true;
  QString error;
  bool read = false;
  {
    // The flag covers the request alone and is put back when the block is left, even by an
    // exception.
    const QScopedValueRollback<bool> busy(FBusy, true);
    read = m.LoadT2SpeechSpeaker(&error);
  }
  if (!read && !error.isEmpty()) ShowErrorDlg(error);
  cbSpeaker->clear();
  // The ID kept as item data is what the conversion, the description file and the search for an
  // existing file's speaker use. The box has the order of the manager's list, so an index is valid
  // in both.
  for (const auto& s : m.Speakers()) cbSpeaker->addItem(s->Name + QStringLiteral(" | ") + s->Desc, s->ID);
  if (cbSpeaker->count() == 0) ShowWarningDlg(QStringLiteral("Could not to read speaker list."));
  stProgress->clear();
  int pick = -1;
  // A new file takes the first speaker of the system's language, else the first of all. With
  // speaker languages 1, 7, 7 and system language 7, index 1 is picked.
  if (FIsNew) {
    for (int i = 0; i < int(m.Speakers().size()) && pick < 0; ++i)
      if (m.Speakers()[size_t(i)]->Lang == SystemLanguage) pick = i;
    if (pick < 0 && cbSpeaker->count() > 0) pick = 0;
  } else {
    // An unknown speaker gives -1: nothing is selected, and converting stays disabled until the
    // user chooses one.
    pick = cbSpeaker->findData(FSpeakerID);
  }
  cbSpeaker->setCurrentIndex(pick);
  FLoading = false;
  UpdateControls();
}

// OK needs a conversion that succeeded since the dialog was shown. The name is locked once its
// file exists, so OK, Play and cancelling refer to the file that was generated.
void TfrmTTSpeechEdit::UpdateControls() {
  btOK->setEnabled(FIsNewFileGenerated);
  edWavFileName->setEnabled(!FIsFileGenerated);
  btPlay->setEnabled(FIsFileGenerated);
  btTextToSpeech->setEnabled(!edText->toPlainText().trimmed().isEmpty() && !edWavFileName->text().isEmpty() &&
                             cbSpeaker->currentIndex() >= 0);
}

// Returns the name with the extension ".wav", or an empty string when it cannot be used; an empty
// input gives no message. Only the part after the last dot is replaced: "menu.v2.mp3" becomes
// "menu.v2.wav", but "menu.v2" becomes "menu.wav".
QString TfrmTTSpeechEdit::ConvertAndValidateFileName(const QString& name) const {
  const QString t = name.trimmed();
  if (t.isEmpty()) return {};
  if (t.contains(QLatin1Char(' '))) {
    ShowErrorDlg(QStringLiteral("File name can't contain spaces."));
    return {};
  }
  const QString plain = AA_PlainPromptName(t);
  if (plain != t) {
    ShowErrorDlg(QStringLiteral("File name can't contain a folder."));
    return {};
  }
  return QFileInfo(t).completeBaseName() + QStringLiteral(".wav");
}

// Compares file names without their folders and ignoring case. Every entry of the list counts,
// including the edited prompt's own if it is there. Without a list the answer is false.
bool TfrmTTSpeechEdit::otherPromptHasFile(const QString& name) const {
  if (!AMsgList) return false;
  for (const TMsgItem& m : AMsgList->Items)
    if (AA_ExtractFileName(m.Path).compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TfrmTTSpeechEdit::btTextToSpeechClick() {
  if (FBusy) return;
  const QString name = ConvertAndValidateFileName(edWavFileName->text());
  // A listed prompt's file is copied aside before it can be overwritten, so that reject() can
  // bring it back.
  if (!name.isEmpty() && otherPromptHasFile(name) && QFileInfo::exists(ACurProjDir + name)) {
    const QString backup = ACurProjDir + QFileInfo(name).completeBaseName() + QStringLiteral(".temp");
    // Copied only the first time: for "menu.wav", a second conversion finds "menu.temp" already
    // recorded and keeps it, since the sound now in place is the first conversion's result.
    if (FTempFileName != backup) {
      // QFile::copy does not overwrite, so a leftover backup would make it fail.
      QFile::remove(backup);
      QFile::copy(ACurProjDir + name, backup);
      FTempFileName = backup;
      FOldFileName = name;
    }
  } else {
    FTempFileName.clear();
  }
  if (name.isEmpty()) return;
  FLoading = true;
  edWavFileName->setText(name);
  FLoading = false;
  if (cbSpeaker->currentIndex() < 0) {
    ShowErrorDlg(QStringLiteral("Please, specify speaker."));
    return;
  }
  if (otherPromptHasFile(name) &&
      ShowQuestionDlg(QStringLiteral("File %1 already exists.\r\nDo you want to overwrite?").arg(name)) != mrYes)
    return;
  stProgress->setText(QStringLiteral("Converting text to speech..."));
  TTTS_Manager& m = TTS_Manager();
  // Looked up again by ID to get the speaker's server. If no speaker is found, no request is made
  // and only the progress line reports the failure.
  const TT2SpeechSpeaker* s = GetSpeakerByID(m.Speakers(), cbSpeaker->currentData().toString());
  QString error;
  bool made = false;
  if (s) {
    const QScopedValueRollback<bool> busy(FBusy, true);
    made = m.Text2Wav(GetText(), ACurProjDir + name, s->TTSURL, s->ID, &error);
  }
  // A failure leaves the flags alone, so a sound generated earlier in this dialog can still be
  // accepted with OK.
  if (made) {
    FIsModified = false;
    FIsFileGenerated = true;
    FIsNewFileGenerated = true;
    stProgress->clear();
  } else {
    if (!error.isEmpty()) ShowErrorDlg(error);
    stProgress->setText(QStringLiteral("Error occured while converting text to wav."));
  }
  UpdateControls();
}

void TfrmTTSpeechEdit::btPlayClick() {
  const QString file = QFileInfo(ACurProjDir + edWavFileName->text()).absoluteFilePath();
  QString error;
  if (!QFileInfo::exists(file)) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(file));
    return;
  }
  // The player may report the end after the dialog has been destroyed; the callback then finds a
  // null pointer and does nothing.
  const QPointer<TfrmTTSpeechEdit> self(this);
  // Taken before Play, because the previous owner handles its event during this call, and whatever
  // it does must come before the new sound starts.
  AA_TakeSoundPlayer(this);
  if (!AA_SoundPlayer().Play(file, [self] { if (self) self->btStopClick(); }, error)) {
    ShowErrorDlg(QStringLiteral("Media player error occured\r\n%1").arg(error));
    return;
  }
  FPlaying = true;
  btPlay->hide();
  btStop->show();
}

void TfrmTTSpeechEdit::btStopClick() {
  AA_SoundPlayer().Stop();
  FPlaying = false;
  btPlay->show();
  btStop->hide();
}

void TfrmTTSpeechEdit::btOKClick() {
  if (FBusy) return;
  AA_SoundPlayer().Stop();
  if (FIsModified &&
      ShowQuestionDlg(QStringLiteral("You modified one of the fields but have not generated Wav file\r\nDo you want to save Wav file anyway?")) != mrYes)
    return;
  if (FIsNewFileGenerated) {
    const QString base = ACurProjDir + QFileInfo(edWavFileName->text()).completeBaseName();
    // "menu.wav" gets "menu.desc" beside it, with the text and speaker now in the controls. If
    // writing fails, the dialog stays open.
    if (!TTTS_Manager::WriteTTSDescFile(base + QStringLiteral(".desc"), GetText(),
                                        cbSpeaker->currentIndex() >= 0 ? cbSpeaker->currentData().toString() : QString())) {
      ShowErrorDlg(QStringLiteral("Could not write \"%1\".").arg(base + QStringLiteral(".desc")));
      return;
    }
    QString error;
    // A failed upload is only reported: the local files are complete and the dialog still closes
    // as accepted.
    if (IsACDProject() && !UploadACDTTSFile(base + QStringLiteral(".wav"), base + QStringLiteral(".desc"), error))
      ShowErrorDlg(QStringLiteral("I/O Error: %1").arg(error));
  }
  accept();
}

void TfrmTTSpeechEdit::btCancelClick() { reject(); }

void TfrmTTSpeechEdit::reject() {
  // The running request's file would land after the restore.
  if (FBusy) return;
  btStopClick();
  // The new prompt's sound is removed before the restore below, which may put the earlier file
  // back under the same name.
  if (FIsNew && FIsNewFileGenerated) QFile::remove(ACurProjDir + edWavFileName->text());
  FIsNewFileGenerated = false;
  if (!FTempFileName.isEmpty()) {
    // Removed first because QFile::copy would not replace it. Clearing the name afterwards keeps a
    // later reject() from restoring again.
    QFile::remove(ACurProjDir + FOldFileName);
    QFile::copy(FTempFileName, ACurProjDir + FOldFileName);
    FTempFileName.clear();
  }
  TVelmDialog::reject();
}
