// "Music on Hold": the files of the system's music storage and the playlists built from them,
// with the music source of the system playlist; uploads, deletions and playlists are applied
// together.
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

#include "MusicOnHoldTypes.h"

class ISoundPlayer;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

enum TNodeType { ntSystemPlaylist = 0, ntAudioJack = 1, ntSystemPlaylistFiles = 2, ntPlaylist = 3, ntAudioFile = 4, ntDragFilesHint = 5 };

class TMusicOnHoldForm : public QWidget {
  Q_OBJECT
public:
  // `area` is the storage's file area (the music-on-hold area when null).
  explicit TMusicOnHoldForm(QWidget* parent = nullptr, std::unique_ptr<IMusicFileArea> area = nullptr);
  ~TMusicOnHoldForm() override;

  QTreeWidget *tvPlayLists = nullptr, *lvMusicStorage = nullptr;
  QLabel* stFreeSpace = nullptr;
  QPushButton *btnNewPlaylist = nullptr, *btnDeleteTree = nullptr, *btnMoveUp = nullptr, *btnMoveDown = nullptr;
  QPushButton *btnAssign = nullptr, *btnUnassign = nullptr, *btnAddFiles = nullptr, *btnDeleteFiles = nullptr, *btnDownload = nullptr;
  QPushButton *btnPlay = nullptr, *btnStop = nullptr;  // one of them shown
  QPushButton *btnApply = nullptr, *btnCloseCancel = nullptr;
  // The storage list's popup.
  QMenu* pmStorage = nullptr;
  QAction *miAddFiles = nullptr, *miDeleteFiles = nullptr, *miPlay = nullptr, *miDownload = nullptr;
  // The playlist tree's popup.
  QMenu* pmPlaylists = nullptr;
  QAction *miNewPlaylist = nullptr, *miRenamePlaylist = nullptr, *miMoveUp = nullptr, *miMoveDown = nullptr,
          *miDeleteNodes = nullptr;

  QTreeWidgetItem* SystemNode() const { return FSystemNode; }
  QTreeWidgetItem* SystemFilesNode() const { return FSystemFilesNode; }
  QTreeWidgetItem* AudioJackNode() const { return FAudioJackNode; }
  TQueuedDirectoryWrapper& Storage() { return *FMusicDir; }
  bool PlaylistModified() const { return FPlaylistModified; }
  bool HasEditRights() const;
  bool SomethingChanged() const;
  bool CheckStorageLimits() const;
  static TNodeType NodeType(const QTreeWidgetItem* node);

  void ReloadData();
  // Adds the chosen local files (the add dialog's choice) after the checks; the names refused.
  void AddFiles(const QStringList& paths);
  // "&New playlist" with the name the query answers (empty: cancelled).
  QTreeWidgetItem* NewPlaylist(const QString& name);
  void AssignFiles();     // "&<"
  void UnassignFiles();   // "&>"
  void DeleteTreeNodes();
  void DeleteStorageFiles();
  void MoveSelected(bool up);
  void ClickRadio(QTreeWidgetItem* node);
  // False when it ended early (the reason shown).
  bool Apply();
  void CloseCancelClick();
  void EnDisableControls();
  // A header click: flips the direction and sorts by the column (name ignoring case; size and
  // length both by size, largest first at first).
  void SortStorage(int column);
  int SortDirection() const { return FSort; }
  // "Download file(s)...": one selected row to the file `target`, several to the folder
  // `target`; existing files are overwritten only when the administrator agrees. False when
  // declined, stopped or a download failed.
  bool DownloadSelected(const QString& target);
  // "&Play": plays the selected stored file (its local file, its temporary copy, or the stored
  // file downloaded into a private temporary file); false when nothing plays (the reason shown).
  bool PlaySelected();
  // "Stop", and the end of the playback.
  void StopPlaying();
  bool IsPlaying() const { return FPlaying; }
  // The names of the audio files of a playlist node.
  static QStringList PlaylistFiles(const QTreeWidgetItem* node);
  QString UniquePlaylistName() const;
  // The name check of the playlist query: "" when the name may be used, else the warning.
  QString PlaylistNameError(QString& name) const;
  bool FileUsedInPlaylists(const QString& name) const;

private:
  void FillStorageList();
  void LoadAudioSettings();
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, TNodeType type, int index = -1);
  void CheckDragFilesHereNode(QTreeWidgetItem* node);
  // Dragged storage rows or playlist files (the lists' own drag data) over or onto `target`.
  bool CanDropOn(const QTreeWidgetItem* target, const QMimeData* data) const;
  void DropOn(QTreeWidgetItem* target, const QMimeData* data);
  // Only siblings of the current node stay selected together.
  void KeepSiblingsSelected();
  QTreeWidgetItem* AssignTarget() const;
  bool SaveAudioSettings();
  void SetRadio(QTreeWidgetItem* node, bool checked);
  bool RadioChecked(const QTreeWidgetItem* node) const;
  void AskName();
  void closeEvent(QCloseEvent* event) override;

  std::unique_ptr<TQueuedDirectoryWrapper> FMusicDir;
  int FMusicStorageLimit = -1;
  QTreeWidgetItem *FSystemNode = nullptr, *FSystemFilesNode = nullptr, *FAudioJackNode = nullptr;
  bool FPlaylistModified = false;
  int FSort = 0;
  bool FDestroying = false;
  bool FPlaying = false;
  std::unique_ptr<ISoundPlayer> FPlayer;
};
