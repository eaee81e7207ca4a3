// The "Text-to-Speech File" dialog: a typed text converted by the speech service into a prompt
// file of the prompt folder, with its description file; and the sound player the prompt windows
// play through.
#pragma once

#include <QEvent>

#include "common/SoundPlayer.h"

#include "core/MessageDlg.h"

#include "AACommon.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Plays one sound file; the prompt windows share one. The program installs the desktop's sound
// tool at its start; the default one is silent (it plays nothing and ends at once), as tests and
// machines without a sound device need.
using IAASoundPlayer = ISoundPlayer;

class TSilentPlayer : public IAASoundPlayer {
public:
  // The end is reported from the event loop, unless Stop, another Play or the player's end comes
  // first.
  bool Play(const QString& fileName, std::function<void()> onEnd, QString& error) override;
  void Stop() override {
    FPlaying = false;
    ++*FGeneration;
  }
  bool IsPlaying() const override { return FPlaying; }
  QString LastFile;

private:
  bool FPlaying = false;
  std::shared_ptr<int> FGeneration = std::make_shared<int>(0);
};

IAASoundPlayer& AA_SoundPlayer();
void AA_SetSoundPlayer(std::unique_ptr<IAASoundPlayer> player);
// The window whose sound the shared player plays (null when none). Taking the player sends the
// previous owner an event of type AA_SoundPlayerTakenEvent(), so it can show Play again.
QObject* AA_SoundPlayerOwner();
void AA_TakeSoundPlayer(QObject* owner);
void AA_ReleaseSoundPlayer(QObject* owner);  // nothing when another window has it
QEvent::Type AA_SoundPlayerTakenEvent();

// "Text-to-Speech Service": the master server and the account of the speech service, kept for
// the user. The password is never shown: left empty, the stored one stays.
class TfrmTTSService : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmTTSService(QWidget* parent = nullptr);
  QLineEdit* edMasterServer = nullptr;
  QLineEdit* edAccount = nullptr;
  QLineEdit* edPassword = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  // Stores the settings and hands them to the program's manager.
  void btOKClick();
};

class TfrmTTSpeechEdit : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmTTSpeechEdit(QWidget* parent = nullptr);
  ~TfrmTTSpeechEdit() override;

  // What the openers set before showing.
  const TMsgList* AMsgList = nullptr;
  QString ACurProjDir;  // ends with a separator
  bool FIsNew = true;
  QString FSpeakerID;   // an existing file's speaker
  int SystemLanguage = 0;
  // Call-group mode: the files also go to the call-group prompt area on OK.
  bool ACDMode = false;
  bool IsACDProject() const { return ACDMode; }
  void SetText(const QString& text);
  QString GetText() const;
  void SetFileName(const QString& name);
  QString GetFileName() const;

  QPlainTextEdit* edText = nullptr;
  QComboBox* cbSpeaker = nullptr;
  QLineEdit* edWavFileName = nullptr;
  QPushButton* btTextToSpeech = nullptr;
  QLabel* stProgress = nullptr;
  QPushButton* btPlay = nullptr;
  QPushButton* btStop = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btService = nullptr;

  void VelmLoadSpeakers();
  // The service dialog; on OK the speakers are read again.
  void btServiceClick();
  void btTextToSpeechClick();
  void btPlayClick();
  void btStopClick();
  void btOKClick();
  void btCancelClick();
  void UpdateControls();
  // Escape and the window's close button cancel as the Cancel button does.
  void reject() override;

protected:
  void showEvent(QShowEvent* e) override;

private:
  QString ConvertAndValidateFileName(const QString& name) const;
  bool otherPromptHasFile(const QString& name) const;
  void changed();

  bool FIsFileGenerated = false;
  bool FIsNewFileGenerated = false;
  bool FIsModified = false;
  bool FPlaying = false;  // the shared player plays this dialog's file
  bool FLoading = false;
  bool FServiceAsked = false;
  bool FBusy = false;  // a request to the speech service runs: closing and new requests wait
  QString FTempFileName;
  QString FOldFileName;
};
