// The "Message Files" window: the prompt files of a project folder (or, in call-group mode, of
// the call-group prompt area): new recorded or text-to-speech files, edit, rename, delete, play,
// and in selection mode the chosen file.
#pragma once

#include "core/MessageDlg.h"

#include "AACommon.h"

#include <cstdint>
#include <functional>

#include <QIcon>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class QLabel;

// "What To Do With Referenced Wav File?": a file that prompts use is deleted with or without them.
class TfrmReferencedMsg : public TVelmDialog {
  Q_OBJECT
public:
  enum TResult { rmNo = 0, rmDeletePrompts = 1, rmLeavePrompts = 2 };
  TfrmReferencedMsg(const QString& file, int references, QWidget* parent = nullptr);
  TResult Result() const { return FResult; }
  void Choose(TResult result);

  QLabel* lbWarning = nullptr;
  QPushButton* btNo = nullptr;
  QPushButton* btDeletePrompts = nullptr;
  QPushButton* btLeavePrompts = nullptr;

private:
  TResult FResult = rmNo;
};

class TfrmMsgList : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmMsgList(QWidget* parent = nullptr);

  // Set before showing.
  TMsgList* LocalMsgs = nullptr;
  QString RelativePath;  // the folder of the files, ending with a separator
  TMsgType MsgTypeMode = msgUndefined;
  bool ProjectMode = true;
  // How many prompts of the project use a file, and the renaming of those prompts (project mode;
  // the script editor supplies them). Without them a file counts as unused.
  std::function<int(const QString& file)> ReferenceCount;
  std::function<void(const QString& oldName, const QString& newName)> RenameReferences;
  std::function<void()> OnNotifyChanges;
  // Project mode: the tag of the script editor that rescans the folder after files changed.
  qintptr EditorTag = 0;
  // Runs the referenced-file question (tests replace it); its choice.
  std::function<TfrmReferencedMsg::TResult(TfrmReferencedMsg&)> RunReferencedMsg;
  // Call-group mode: asks the call-group window before the file of that list index is deleted,
  // or renamed to the item's NewPath; true allows it. By default the request goes to the
  // "TfrmACDConfig" window that owns this one; without one it is refused.
  std::function<bool(int index)> ACDDeleteRequest;
  std::function<bool(int index)> ACDRenameRequest;
  void SetSelectedFileName(const QString& name) { FInitial = name; }
  QString GetSelectedFileName() const { return FSelectedFileName; }
  void SetNonSelectMode();

  QListWidget* lbLocalMsgList = nullptr;
  QPushButton* btAdd = nullptr;
  QPushButton* btAddTTS = nullptr;
  QPushButton* btModify = nullptr;
  QPushButton* btDelete = nullptr;
  QPushButton* btPlay = nullptr;
  QPushButton* btRename = nullptr;
  QPushButton* btStop = nullptr;
  QPushButton* btSelect = nullptr;
  QPushButton* btClose = nullptr;
  // The buttons and the list's pop-up menu `ListPopup` run these.
  QAction* aNew = nullptr;
  QAction* aAddTTS = nullptr;
  QAction* aModify = nullptr;
  QAction* aDelete = nullptr;
  QAction* aPlay = nullptr;
  QAction* aRename = nullptr;
  QAction* aStop = nullptr;
  QMenu* ListPopup = nullptr;
  QLabel* imgTip = nullptr;
  QLabel* lbTip = nullptr;
  // The mark beside a file the project uses.
  static QIcon UsageImage();

  void FillList(const QString& select);
  void UpdateButtons();
  void aNewExecute();
  void aAddTTSExecute();
  void aModifyExecute();
  // Deletes the selected file (asks first); for a text-to-speech file also its description.
  void aDeleteExecute();
  // Renames the selected file to `newName` (".wav" added); false with the message shown.
  // `nameTaken` tells a name another file has (worth asking again) from a failure that ends it.
  bool RenameTo(const QString& newName, bool* nameTaken = nullptr);
  void aRenameExecute();
  // Plays the selected file (a call-group file fetched first); Stop, or the end, shows Play again.
  void aPlayExecute();
  void aStopExecute();
  // Closing stops the player.
  void done(int result) override;
  void btSelectClick();

protected:
  void showEvent(QShowEvent* e) override;

private:
  TMsgItem* selected() const;
  QIcon RowImage(const TMsgItem& m) const;
  bool AskCallGroupWindow(std::uint32_t msg, int index) const;
  void DeleteACDFile(TMsgItem& m, int row);
  bool RenameACDFile(TMsgItem& m, const QString& name);
  // Renames the local file (and a text-to-speech file's description); false with the message shown.
  bool RenameMsgAndDescFiles(const TMsgItem& m, const QString& old, const QString& name);
  void changed();
  // Reads the files again (the script editor rescans its folder, or the call-group area is
  // listed anew), then refills the list keeping the row, selecting `select` when given.
  void RefreshFiles(const QString& select);
  void fill(const QString& select, int keep);
  QString FInitial;
  QString FSelectedFileName;
  bool FPlaying = false;
};
