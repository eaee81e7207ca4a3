// The "Prompt" dialog (one prompt item: a project file, a system prompt, a text-to-speech file, an
// internet file or a variable's value) and the prompt list frame that the script editor, the
// action editor and the call-group window embed.
//
// Two modes: with a project (`TAAProjectDef`) the files live in the project's working folder;
// without one (call-group mode) they live in the call-group prompt area of the system, with local
// copies in a working folder the caller names.
#pragma once

#include <cstdint>
#include <functional>

#include "core/MessageDlg.h"

#include "AAScriptModel.h"

#include <QIcon>
#include <QWidget>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the prompt windows need of an open project.
struct TAAProjectDef {
  TAAScript* Script = nullptr;   // dialogs and variables
  TMsgList* MsgList = nullptr;   // the prompt files of the project folder
  QString ProjectDir;            // ends with a separator
  int CurrentLanguage = 0;       // language of the system prompts offered
  // The script editor's count of prompts using a file and its renaming of them (empty name:
  // removal), for the message files window.
  std::function<int(const QString& file)> ReferenceCount;
  std::function<void(const QString& oldName, const QString& newName)> RenameReferences;
  qintptr EditorTag = 0;  // the script editor's tag
};

// To one script editor (WParam its tag): rescan the project folder's prompt files.
inline constexpr std::uint32_t VELM_AA_PROMPTS_REFRESH = 2343;
// To the call-group window: the call-group prompt files changed on the system.
inline constexpr std::uint32_t VELM_TTS_ACD_FILES_REFRESH = 2344;

// A real-time text-to-speech server of the system's settings: its voice and language code.
struct TAATTSServer {
  QString Voice;
  QString Language;
};
// The real-time text-to-speech servers of the connected system's Settings module, in order;
// none when they cannot be read.
std::vector<TAATTSServer> AA_SettingsTTSServers();

class TfrmEditMessage : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmEditMessage(QWidget* parent = nullptr);

  // Null selects call-group mode with `acdFolder` as the local folder.
  void SetAAProject(TAAProjectDef* project, const QString& acdFolder = {});
  void SetMsgList(TMsgList* list) { FMsgList = list; }
  void SetLanguage(int language) { FLanguage = language; }
  // The language box (filled from the system's settings when the dialog is made).
  void SetTTSServers(std::vector<TAATTSServer> servers);
  void SetVarsVisible(bool visible);

  void SetMsgType(TMsgType type);
  TMsgType GetMsgType() const;
  void SetMessage(const TMsgItem* item);
  // The chosen file's item (file choice with an entry selected), else null.
  const TMsgItem* GetMessage() const;
  void SetMaxAge(int minutes);
  int GetMaxAge() const;
  QString GetVarFormat() const;
  QString GetVarName() const;
  QString GetURL() const;
  QString GetPathName() const;
  QString GetTTSLanguage() const;
  QString GetSpeaker() const;
  QString GetComment() const;

  QComboBox* cbType = nullptr;
  QRadioButton* rbFile = nullptr;
  QRadioButton* rbVar = nullptr;
  QComboBox* cbMessage = nullptr;
  QPushButton* btOpenFile = nullptr;
  QPushButton* btNewFile = nullptr;
  QLineEdit* edURL = nullptr;
  QComboBox* cbVar = nullptr;
  QComboBox* cbFormat = nullptr;
  QComboBox* cbLanguage = nullptr;
  QSpinBox* edFileMaxAgeH = nullptr;
  QSpinBox* edFileMaxAgeM = nullptr;
  QPlainTextEdit* edText = nullptr;
  QPushButton* btTTSEdit = nullptr;
  QPlainTextEdit* edComment = nullptr;
  QPushButton* btPlay = nullptr;
  QPushButton* btStop = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* btCancel = nullptr;
  // The labels enabled (or hidden) with their controls.
  QLabel* lbType = nullptr;
  QLabel* lbMaxAge = nullptr;
  QLabel* lbFormat = nullptr;
  QLabel* lbLanguage = nullptr;
  QLabel* lbComments = nullptr;

  void UpdateControls();
  void OkBtnClick();
  void btNewFileClick();
  void btTTSEditClick();
  void btOpenFileClick();
  void btPlayClick();
  void btStopClick();
  void cbMessageClick() { UpdateControls(); }

protected:
  void done(int result) override;

private:
  void FillMessageCombo();
  // Reads the files again: the call-group area's, or the project folder's through its editor.
  void RefreshFileList();
  void FillVarsCombo();
  void FillVarFormatCombo();
  bool fileValid() const;
  bool varValid() const;
  // The server of the chosen language entry (real-time speech only), else null.
  const TAATTSServer* chosenServer() const;
  QString folder() const;

  TAAProjectDef* FAAProject = nullptr;
  TMsgList* FMsgList = nullptr;
  TMsgList SystemMsgList;
  bool FSystemLoaded = false;
  int FLanguage = 0;
  QString FCurProjDir;
  QString FSpeaker;
  bool FInternalChanges = false;
  std::vector<TAATTSServer> FServers;
  std::vector<int> FVarTypes;  // per entry of the variable box: its TAAVarType, -1 for a dialog
  bool FPlaying = false;       // the shared player plays this dialog's file
};

// The picture of a prompt kind: 0 project file, 1 text to speech, 2 system prompt, 3 variable,
// 4 internet file.
QIcon AA_MsgTypeImage(int index);
int AA_MsgTypeImageIndex(TMsgType type);

// Broadcast by a prompt frame after each change of its list (wParam: the script editor's tag).
inline constexpr std::uint32_t VELM_AA_PROMPTS_CHANGE = 2318;

// The tag of a script editor: the low 16 bits of the window's address.
inline qintptr AA_EditorTag(const void* editor) { return qintptr(reinterpret_cast<quintptr>(editor) & 0xFFFF); }

class TFramePromptEd : public QWidget {
  Q_OBJECT
public:
  explicit TFramePromptEd(QWidget* parent = nullptr);
  ~TFramePromptEd() override;
  // The tag its change broadcasts carry.
  void SetEditorTag(qintptr tag) { FEditorTag = tag; }

  void SetPromptList(TMsgList* list);
  TMsgList* PromptList() const { return FPromptList; }
  void SetProjectDef(TAAProjectDef* project) { FProjectDef = project; }
  void SetReadOnly(bool readOnly);
  void PromptsChangedNotification();
  void UpdateButtons();
  TMsgItem* GetCurPrompt() const;
  // Opens the prompt dialog for a new item (add) or the selected one; true when it was stored.
  bool UpdatePromptItem(bool add);
  void Delete();
  void Move(int delta);
  // Plays the selected prompt (a system prompt fetched first); its end, or Stop, shows Play again.
  void Play();
  void Stop();
  // Play or Stop by whether this frame's prompt plays.
  void UpdatePlayStop();

  QGroupBox* gbPrompts = nullptr;
  QListWidget* ctrPromptList = nullptr;
  QCheckBox* chInterPrompt = nullptr;
  QPushButton* btPlay = nullptr;
  QPushButton* btStop = nullptr;
  QPushButton* btAdd = nullptr;
  QPushButton* btDelete = nullptr;
  QPushButton* btUp = nullptr;
  QPushButton* btDown = nullptr;
  // The buttons and the list's pop-up menu `MsgPopup` run these.
  QAction* aAdd = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;
  QAction* aMoveUp = nullptr;
  QAction* aMoveDown = nullptr;
  QAction* aPlay = nullptr;
  QMenu* MsgPopup = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool event(QEvent* e) override;

private:
  void refreshRows(int select);

  void NotifyChanged() const;
  // True inside a script editor window (not an action editor or another host).
  bool InScriptEditor() const;

  TMsgList* FPromptList = nullptr;
  TAAProjectDef* FProjectDef = nullptr;
  bool FReadOnly = false;
  bool FPlaying = false;
  qintptr FEditorTag = 0;
};
