/*
 * Shows the music-on-hold window: a tree of playlists on the left, the stored music files on the
 * right, and the buttons, menus and drags that move names between them. A playlist row holds only
 * a file name, while the files themselves are handled by FMusicDir. Edits stay in the tree and in
 * FMusicDir until Apply saves the files first and the playlists second; Cancel reloads both.
 * FPlaylistModified records tree edits, and nearly every action ends in EnDisableControls, which
 * works out the state of all buttons from the selections, the edit right and the free space.
 * Methods that change data test the edit right again themselves.
 */
#include "core/ServerRecords.h"

#include "MusicOnHoldForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/SoundPlayer.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Limits.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"

namespace musiconholdform {
constexpr int kRightMusicOnHold = 26;  // artMusicOnHold
// The limit counts the System list too. With 62 own playlists a 63rd is allowed (62 + 1 < 64), and
// with 63 a new one is refused (63 + 1 >= 64).
constexpr int kMaxPlaylists = 64;
// Checked only when the playlists are saved: 64 files in one list pass, 65 make SaveAudioSettings
// fail.
constexpr int kMaxPlaylistFiles = 64;
constexpr int kPlaylistNameLen = 32;
// Sent to the whole program after the playlists were saved, not after a save that touched files
// alone.
constexpr std::uint32_t kMsgMusicOnHoldUpdated = 2379;
// Holds the TNodeType of a playlist row. AddNode sets it for every row of the tree, and NodeType
// reads it back, so rows must be made through AddNode.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kNewRole = Qt::UserRole + 2;
constexpr int kEntryRole = Qt::UserRole + 3;
constexpr int kRadioRole = Qt::UserRole + 4;
const char* const kHint = "[drag files here from Velm Music Storage]";
// Puts the text in single quotes and doubles those inside it: O'Neil becomes 'O''Neil'.
QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }
// What a drag carries: the dragged rows' file names, marked with the list they come from.
const char* const kStorageMime = "application/x-velm-music-storage";
const char* const kPlaylistMime = "application/x-velm-music-playlist";

// The playlist tree and the storage list: drags carry the selected rows' names under the list's
// own format; drops and the Del key go to the window.
class TMusicTreeWidget : public QTreeWidget {
 public:
  TMusicTreeWidget(QWidget* parent, const char* format) : QTreeWidget(parent), FFormat(QLatin1String(format)) {}
  // Decides whether a row may take the drop. While it is empty the widget refuses every drag,
  // which is how the storage list stays a source only. Whoever sets it must set Drop as well,
  // since dropEvent calls Drop without testing it.
  std::function<bool(QTreeWidgetItem* target, const QMimeData* data)> CanDrop;
  std::function<void(QTreeWidgetItem* target, const QMimeData* data)> Drop;
  std::function<void()> DeleteKey;

 protected:
  QStringList mimeTypes() const override { return {QLatin1String(kStorageMime), QLatin1String(kPlaylistMime)}; }
  // The names are joined by line feeds, but DropOn looks only at the format and takes the rows
  // from the selection of the source list. The text is therefore not what decides which files are
  // moved. The caller takes ownership of the returned object.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    QStringList names;
    for (const QTreeWidgetItem* i : items) names << i->text(0);
    auto* data = new QMimeData;
    data->setData(FFormat, names.join(QLatin1Char('\n')).toUtf8());
    return data;
  }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  // Gives the row under the pointer, or null when there is no row, no CanDrop, or CanDrop refuses
  // it. Both the move and the drop event ask here, so the cursor shown and the result agree.
  QTreeWidgetItem* Target(const QDropEvent* e) const {
    QTreeWidgetItem* t = itemAt(e->position().toPoint());
    return t && CanDrop && CanDrop(t, e->mimeData()) ? t : nullptr;
  }
  // Accepts on the format alone, because the row is not settled yet. Qt sends move events only
  // after the enter event was accepted, and dragMoveEvent then judges each row.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (CanDrop && (e->mimeData()->hasFormat(QLatin1String(kStorageMime)) || e->mimeData()->hasFormat(QLatin1String(kPlaylistMime))))
      e->acceptProposedAction();
    else
      e->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (Target(e)) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    } else {
      e->ignore();
    }
  }
  // The window moves or copies the nodes itself: the source keeps its rows (copy action).
  void dropEvent(QDropEvent* e) override {
    QTreeWidgetItem* t = Target(e);
    if (!t) {
      e->ignore();
      return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    Drop(t, e->mimeData());
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Only the plain Del key is taken. It is consumed even when the handler finds nothing to
    // delete; Del with a modifier goes on to the tree.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && DeleteKey) {
      DeleteKey();
      return;
    }
    QTreeWidget::keyPressEvent(e);
  }

 private:
  QString FFormat;
};
}  // namespace musiconholdform

using namespace musiconholdform;

// Builds the controls, connects them and loads the data. Closing the window destroys it
// (WA_DeleteOnClose), so no pointer to it may be used after close().
TMusicOnHoldForm::TMusicOnHoldForm(QWidget* parent, std::unique_ptr<IMusicFileArea> area) : QWidget(parent) {
  setObjectName(QStringLiteral("TMusicOnHoldForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 440);
  // A caller may hand in its own file area, which the window then owns; with null it works on
  // THoldMusicArea.
  FMusicDir = std::make_unique<TQueuedDirectoryWrapper>(area ? std::move(area) : std::make_unique<THoldMusicArea>());
  FMusicDir->OnError = [](const QString& m) { VelmMessageDlg(m, mtError, mbOK, 0); };

  auto* playlists = new TMusicTreeWidget(this, kPlaylistMime);
  tvPlayLists = playlists;
  tvPlayLists->setObjectName(QStringLiteral("tvPlayLists"));
  tvPlayLists->setHeaderHidden(true);
  tvPlayLists->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvPlayLists->setDragEnabled(true);
  tvPlayLists->setAcceptDrops(true);
  tvPlayLists->setDragDropMode(QAbstractItemView::DragDrop);
  tvPlayLists->setDefaultDropAction(Qt::CopyAction);
  playlists->CanDrop = [this](QTreeWidgetItem* t, const QMimeData* d) { return CanDropOn(t, d); };
  playlists->Drop = [this](QTreeWidgetItem* t, const QMimeData* d) { DropOn(t, d); };
  // The key follows the button's enabled state, so Del and the Delete button obey the same rules.
  // The button is created further down, which is fine because the lambda runs only on a key press.
  playlists->DeleteKey = [this] {
    if (btnDeleteTree->isEnabled()) DeleteTreeNodes();
  };
  // No CanDrop is set here, so files can be dragged out of the storage list but not dropped on it.
  auto* storage = new TMusicTreeWidget(this, kStorageMime);
  storage->DeleteKey = [this] {
    if (btnDeleteFiles->isEnabled()) DeleteStorageFiles();
  };
  lvMusicStorage = storage;
  lvMusicStorage->setDragEnabled(true);
  lvMusicStorage->setDragDropMode(QAbstractItemView::DragOnly);
  lvMusicStorage->setObjectName(QStringLiteral("lvMusicStorage"));
  lvMusicStorage->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Size"), QStringLiteral("Length")});
  lvMusicStorage->setRootIsDecorated(false);
  lvMusicStorage->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvMusicStorage->header()->resizeSection(0, 170);
  stFreeSpace = new QLabel(this);
  stFreeSpace->setObjectName(QStringLiteral("stFreeSpace"));
  btnNewPlaylist = new QPushButton(QStringLiteral("&New Playlist"), this);
  btnDeleteTree = new QPushButton(QStringLiteral("Delete"), this);
  btnDeleteTree->setToolTip(QStringLiteral("Delete selected file(s) or playlist"));
  btnMoveUp = new QPushButton(QStringLiteral("Move Up"), this);
  btnMoveUp->setToolTip(QStringLiteral("Move selected file(s) up"));
  btnMoveDown = new QPushButton(QStringLiteral("Move Down"), this);
  btnMoveDown->setToolTip(QStringLiteral("Move selected file(s) down"));
  btnAssign = new QPushButton(QStringLiteral("&<"), this);
  btnAssign->setToolTip(QStringLiteral("Assign files to playlist"));
  btnUnassign = new QPushButton(QStringLiteral("&>"), this);
  btnAddFiles = new QPushButton(QStringLiteral("&Add file(s)..."), this);
  btnAddFiles->setToolTip(QStringLiteral("Add file(s) to music storage"));
  btnDeleteFiles = new QPushButton(QStringLiteral("Delete"), this);
  btnDeleteFiles->setToolTip(QStringLiteral("Delete selected files from music storage"));
  btnDownload = new QPushButton(QStringLiteral("Download file(s)..."), this);
  btnPlay = new QPushButton(QStringLiteral("&Play"), this);
  btnStop = new QPushButton(QStringLiteral("Stop"), this);
  // Play and Stop take turns in the same place: PlaySelected shows Stop and hides Play,
  // StopPlaying reverses it.
  btnStop->setVisible(false);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setDefault(true);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Music on hold Playlists"), this));
  left->addWidget(tvPlayLists, 1);
  auto* leftButtons = new QHBoxLayout;
  for (QPushButton* b : {btnNewPlaylist, btnDeleteTree, btnMoveUp, btnMoveDown}) leftButtons->addWidget(b);
  left->addLayout(leftButtons);
  auto* mid = new QVBoxLayout;
  mid->addStretch();
  mid->addWidget(btnAssign);
  mid->addWidget(btnUnassign);
  mid->addStretch();
  auto* right = new QVBoxLayout;
  auto* rightTop = new QHBoxLayout;
  rightTop->addWidget(new QLabel(QStringLiteral("Velm Music storage"), this));
  rightTop->addStretch();
  rightTop->addWidget(stFreeSpace);
  right->addLayout(rightTop);
  right->addWidget(lvMusicStorage, 1);
  auto* rightButtons = new QHBoxLayout;
  for (QPushButton* b : {btnAddFiles, btnDeleteFiles, btnPlay, btnStop, btnDownload}) rightButtons->addWidget(b);
  right->addLayout(rightButtons);
  auto* panes = new QHBoxLayout;
  panes->addLayout(left, 1);
  panes->addLayout(mid);
  panes->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(panes, 1);
  main->addLayout(bottom);

  connect(btnNewPlaylist, &QPushButton::clicked, this, [this] { AskName(); });
  connect(btnDeleteTree, &QPushButton::clicked, this, [this] { DeleteTreeNodes(); });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveSelected(true); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveSelected(false); });
  connect(btnAssign, &QPushButton::clicked, this, [this] { AssignFiles(); });
  connect(btnUnassign, &QPushButton::clicked, this, [this] { UnassignFiles(); });
  connect(btnDeleteFiles, &QPushButton::clicked, this, [this] { DeleteStorageFiles(); });
  connect(btnAddFiles, &QPushButton::clicked, this, [this] {
    QFileDialog d(this, QString(), QString(), QStringLiteral("Wav Files (*.wav)"));
    // Several files may be picked at once; AddFiles checks each of them and keeps those that pass.
    d.setFileMode(QFileDialog::ExistingFiles);
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) AddFiles(d.selectedFiles());
  });
  connect(btnPlay, &QPushButton::clicked, this, [this] { PlaySelected(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { StopPlaying(); });
  pmStorage = new QMenu(this);
  // The menu entries click the matching buttons instead of calling the methods. A disabled button
  // ignores click(), so an entry can do no more than its button.
  miAddFiles = pmStorage->addAction(QStringLiteral("&Add file(s)..."), btnAddFiles, &QPushButton::click);
  miDeleteFiles = pmStorage->addAction(QStringLiteral("Delete"), btnDeleteFiles, &QPushButton::click);
  // One entry serves both directions. FPlaying chooses, and PlaySelected and StopPlaying change
  // its text to match.
  miPlay = pmStorage->addAction(QStringLiteral("Play"), this, [this] {
    if (FPlaying) StopPlaying();
    else PlaySelected();
  });
  miDownload = pmStorage->addAction(QStringLiteral("Download file(s)..."), btnDownload, &QPushButton::click);
  pmPlaylists = new QMenu(this);
  miNewPlaylist = pmPlaylists->addAction(QStringLiteral("&New playlist"), btnNewPlaylist, &QPushButton::click);
  miRenamePlaylist = pmPlaylists->addAction(QStringLiteral("Rename Playlist"));
  miRenamePlaylist->setVisible(false);
  miRenamePlaylist->setEnabled(false);
  miMoveUp = pmPlaylists->addAction(QStringLiteral("Move Up"), btnMoveUp, &QPushButton::click);
  miMoveDown = pmPlaylists->addAction(QStringLiteral("Move Down"), btnMoveDown, &QPushButton::click);
  miDeleteNodes = pmPlaylists->addAction(QStringLiteral("Delete"), btnDeleteTree, &QPushButton::click);
  tvPlayLists->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvPlayLists, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The entries are brought up to date before the menu appears.
    EnDisableControls();
    pmPlaylists->popup(tvPlayLists->viewport()->mapToGlobal(at));
  });
  lvMusicStorage->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvMusicStorage, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    EnDisableControls();
    pmStorage->popup(lvMusicStorage->viewport()->mapToGlobal(at));
  });
  connect(btnDownload, &QPushButton::clicked, this, [this] {
    // One selected row asks for a file name, proposing the stored one; several rows ask for a
    // directory. DownloadSelected reads its argument by the same rule, so both must go by the same
    // selection.
    const QList<QTreeWidgetItem*> rows = lvMusicStorage->selectedItems();
    if (rows.isEmpty()) return;
    QFileDialog d(this, rows.size() == 1 ? QString() : QStringLiteral("Destination directory"),
                  rows.size() == 1 ? rows[0]->text(0) : QString(), QStringLiteral("Audio files (*.wav)"));
    if (rows.size() == 1) {
      d.setAcceptMode(QFileDialog::AcceptSave);
      d.setOption(QFileDialog::DontConfirmOverwrite);  // DownloadSelected asks its own question
    } else {
      d.setFileMode(QFileDialog::Directory);
    }
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
    DownloadSelected(d.selectedFiles().first());
  });
  lvMusicStorage->header()->setSectionsClickable(true);
  lvMusicStorage->header()->setSortIndicatorShown(true);
  connect(lvMusicStorage->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortStorage(column); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  connect(tvPlayLists, &QTreeWidget::itemSelectionChanged, this, [this] {
    // The selection is trimmed first, because the button states and AssignTarget count on all
    // selected rows having one parent.
    KeepSiblingsSelected();
    EnDisableControls();
  });
  connect(lvMusicStorage, &QTreeWidget::itemSelectionChanged, this, [this] { EnDisableControls(); });
  // A click on a radio's state image; kRadioRole holds the state the window drew.
  connect(tvPlayLists, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
    // itemChanged also comes for changes that are no click. Without an audio jack node there are
    // no radios, and rows other than the two radios are of no interest.
    if (signalsBlocked() || !FAudioJackNode || (node != FAudioJackNode && node != FSystemFilesNode)) return;
    const bool drawn = node->data(0, kRadioRole).toBool();
    // Qt has already toggled the check box when this runs. If the state equals the drawn one,
    // nothing was clicked; if it differs, the user did it.
    if (drawn == (node->checkState(0) == Qt::Checked)) return;
    if (HasEditRights())
      ClickRadio(node);  // a radio: a click on the checked one keeps it checked
    else
      SetRadio(node, drawn);
  });

  ReadFormPlacement(this, false);
  // Must stay last: loading ends in EnDisableControls, which touches the buttons, labels and menu
  // entries created above.
  ReloadData();
}

TMusicOnHoldForm::~TMusicOnHoldForm() {
  // Set before anything is torn down. StopPlaying and EnDisableControls test it and leave the
  // controls alone, so a late callback from the player or a selection signal does no harm.
  FDestroying = true;
  FPlayer.reset();  // stops the playback before the temporary copies go
  SaveFormPlacement(this);
}

void TMusicOnHoldForm::closeEvent(QCloseEvent* event) {
  // Playback ends as the window closes, while its controls still exist.
  StopPlaying();
  QWidget::closeEvent(event);
}

bool TMusicOnHoldForm::HasEditRights() const { return Globals().CurrLogUsrAdminProfile.CanModify(kRightMusicOnHold); }

TNodeType TMusicOnHoldForm::NodeType(const QTreeWidgetItem* node) { return TNodeType(node->data(0, kTypeRole).toInt()); }

// Without the edit right the answer is false whatever the flags say, so Apply stays disabled and
// the close button closes. Otherwise a change in the tree or in the files is enough.
bool TMusicOnHoldForm::SomethingChanged() const {
  return HasEditRights() && (FPlaylistModified || FMusicDir->SomethingChanged());
}

// Loads everything afresh, both at the start and as the Cancel action. The order matters:
// LoadAudioSettings may fill the System list from the storage rows, so FillStorageList has to run
// before it. The modified flag is cleared only once the tree has been rebuilt.
void TMusicOnHoldForm::ReloadData() {
  FMusicStorageLimit = TLimitChecker::GetInstance().GetMusicStorageSize();
  FMusicDir->Load();
  FillStorageList();
  LoadAudioSettings();
  setWindowTitle(HasEditRights() ? QStringLiteral("Music on hold") : QStringLiteral("Music on hold (read only)"));
  FPlaylistModified = false;
  EnDisableControls();
}

// Rebuilds the rows from FMusicDir's visible files, sorted by name. The old selection is lost, so
// the first row becomes current, if there is one. Row pointers kept from before are invalid
// afterwards.
void TMusicOnHoldForm::FillStorageList() {
  lvMusicStorage->clear();
  for (TQueuedFileInfo* f : FMusicDir->VisibleFiles()) {
    auto* row = new QTreeWidgetItem({f->FileName, f->SizeAsStr(), f->DurationAsStr()});
    // The raw byte count is kept beside the formatted text, because SortStorage must compare
    // numbers: as text, "10" would come before "9".
    row->setData(1, Qt::UserRole, qlonglong(f->Size));
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    lvMusicStorage->addTopLevelItem(row);
  }
  lvMusicStorage->sortItems(0, Qt::AscendingOrder);
  if (lvMusicStorage->topLevelItemCount() > 0) lvMusicStorage->setCurrentItem(lvMusicStorage->topLevelItem(0));
}

// Creates a typed row, at top level when parent is null. A negative index appends; any other is
// the position to insert at. The tree owns the row from then on.
QTreeWidgetItem* TMusicOnHoldForm::AddNode(QTreeWidgetItem* parent, const QString& text, TNodeType type, int index) {
  auto* node = new QTreeWidgetItem({text});
  node->setData(0, kTypeRole, int(type));
  if (type == ntDragFilesHint) node->setForeground(0, Qt::gray);
  if (!parent)
    tvPlayLists->insertTopLevelItem(index < 0 ? tvPlayLists->topLevelItemCount() : index, node);
  else if (index < 0)
    parent->addChild(node);
  else
    parent->insertChild(index, node);
  return node;
}

void TMusicOnHoldForm::SetRadio(QTreeWidgetItem* node, bool checked) {
  // Setting the flags, the check state and the role would each emit itemChanged. Between the last
  // two the new check state differs from the drawn state, which the handler would take for a click
  // by the user.
  const QSignalBlocker block(tvPlayLists);
  node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
  node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  node->setData(0, kRadioRole, checked);
}

// Null counts as unchecked, which covers models without the audio jack node.
bool TMusicOnHoldForm::RadioChecked(const QTreeWidgetItem* node) const { return node && node->checkState(0) == Qt::Checked; }

void TMusicOnHoldForm::LoadAudioSettings() {
  // Rebuilding the tree must not run the selection and click handlers on a half-filled tree.
  // ReloadData refreshes the buttons afterwards.
  const QSignalBlocker block(tvPlayLists);
  tvPlayLists->clear();
  // clear() has deleted the old rows, so the kept pointers are renewed: this one stays null
  // without a jack, and the other two are set again below.
  FAudioJackNode = nullptr;
  // With no settings loaded audio is null: neither radio is checked, and the System list is filled
  // from the storage.
  const KDB_Settings::TAudioSettings* audio = KDB_Settings::SettingsModule().misc() ? KDB_Settings::GlobalAudioSettings() : nullptr;
  FSystemNode = AddNode(nullptr, QStringLiteral("System"), ntSystemPlaylist);
  // With a jack, System holds two radio rows and its files hang under "Play files". Without one
  // the files hang directly under System, and FSystemFilesNode is the same row as FSystemNode.
  // Code that wants the System files must use FSystemFilesNode.
  if (ThisModelHas35Jack()) {
    FAudioJackNode = AddNode(FSystemNode, QStringLiteral("Play from 3.5mm audio jack"), ntAudioJack);
    FSystemFilesNode = AddNode(FSystemNode, QStringLiteral("Play files"), ntSystemPlaylistFiles);
    SetRadio(FAudioJackNode, audio && audio->music_src == KDB_Settings::TMusicOnHoldSource::moh_3_5mm);
    SetRadio(FSystemFilesNode, audio && audio->music_src == KDB_Settings::TMusicOnHoldSource::moh_uploaded_wav);
  } else {
    FSystemFilesNode = FSystemNode;
  }
  const auto* lists = audio ? audio->play_lists : nullptr;
  // The first stored list is the System list, and its stored name is not used. SaveAudioSettings
  // writes it first for the same reason.
  if (lists && lists->Count() > 0) {
    const auto* files = lists->GetItem(0)->files;
    for (int k = 0; files && k < files->Count(); ++k) AddNode(FSystemFilesNode, files->GetItem(k)->name, ntAudioFile);
  } else {
    // With no lists stored, System shows every file of the storage. This alone does not count as a
    // change, since ReloadData clears the flag afterwards.
    for (int r = 0; r < lvMusicStorage->topLevelItemCount(); ++r) AddNode(FSystemFilesNode, lvMusicStorage->topLevelItem(r)->text(0), ntAudioFile);
  }
  // Starts at 1, since list 0 is already shown as System. Three stored lists thus give System and
  // two playlists.
  for (int i = 1; lists && i < lists->Count(); ++i) {
    QTreeWidgetItem* p = AddNode(nullptr, lists->GetItem(i)->name, ntPlaylist);
    const auto* files = lists->GetItem(i)->files;
    for (int k = 0; files && k < files->Count(); ++k) AddNode(p, files->GetItem(k)->name, ntAudioFile);
  }
  CheckDragFilesHereNode(FSystemFilesNode);
  for (int i = 0; i < tvPlayLists->topLevelItemCount(); ++i)
    if (NodeType(tvPlayLists->topLevelItem(i)) == ntPlaylist) CheckDragFilesHereNode(tvPlayLists->topLevelItem(i));
  tvPlayLists->expandAll();
  tvPlayLists->setCurrentItem(FSystemFilesNode);
}

// Keeps the rule that a list without files shows one hint row and a list with files shows none.
// Call it after every change to a list's files. An emptied list has others = 0 and hint = -1 and
// gets the row; after a first file is added others = 1 and the row goes. Null is ignored.
void TMusicOnHoldForm::CheckDragFilesHereNode(QTreeWidgetItem* node) {
  if (!node) return;
  int hint = -1, others = 0;
  for (int i = 0; i < node->childCount(); ++i) {
    const TNodeType t = NodeType(node->child(i));
    if (t == ntDragFilesHint) hint = i;
    else if (t == ntAudioFile) ++others;
  }
  if (others == 0 && hint < 0) {
    AddNode(node, QLatin1String(kHint), ntDragFilesHint);
    node->setExpanded(true);
  } else if (others > 0 && hint >= 0) {
    delete node->takeChild(hint);
  }
}

// Returns the names in tree order and leaves out the hint and radio rows, so the hint text cannot
// reach the saved settings. Null gives an empty list.
QStringList TMusicOnHoldForm::PlaylistFiles(const QTreeWidgetItem* node) {
  QStringList out;
  for (int i = 0; node && i < node->childCount(); ++i)
    if (NodeType(node->child(i)) == ntAudioFile) out << node->child(i)->text(0);
  return out;
}

// Compares without regard to case against every top-level row, System included. If "New Playlist"
// and "New Playlist (1)" exist, the result is "New Playlist (2)".
QString TMusicOnHoldForm::UniquePlaylistName() const {
  const auto taken = [this](const QString& n) {
    for (int i = 0; i < tvPlayLists->topLevelItemCount(); ++i)
      if (tvPlayLists->topLevelItem(i)->text(0).compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QString name = QStringLiteral("New Playlist");
  for (int n = 1; taken(name); ++n) name = QStringLiteral("New Playlist (%1)").arg(n);
  return name;
}

// Changes its argument: the name is trimmed and cut, with a warning, to 32 characters, and only
// then compared. A cut name can therefore clash although the typed one did not. The names of all
// top-level rows are taken, so "system" is refused too. An empty name gives no error; callers test
// for it themselves.
QString TMusicOnHoldForm::PlaylistNameError(QString& name) const {
  name = name.trimmed();
  if (name.size() > kPlaylistNameLen) {
    name = name.left(kPlaylistNameLen);
    ShowWarningDlg(QStringLiteral("Playlist name is too long and has been truncated to %1 symbols").arg(kPlaylistNameLen));
  }
  for (int i = 0; i < tvPlayLists->topLevelItemCount(); ++i)
    if (tvPlayLists->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
      return QStringLiteral("Playlist with name %1 already exists. Please, try another one.").arg(Quoted(name));
  return QString();
}

void TMusicOnHoldForm::AskName() {
  if (!HasEditRights()) return;
  int playlists = 0;
  for (int i = 0; i < tvPlayLists->topLevelItemCount(); ++i) playlists += NodeType(tvPlayLists->topLevelItem(i)) == ntPlaylist;
  // The limit is tested before the dialog, so the user does not type a name in vain.
  if (playlists + 1 >= kMaxPlaylists) {
    VelmMessageDlg(this, windowTitle(), QStringLiteral("You exceeded the maximum number (%1) of playlists.").arg(kMaxPlaylists),
                   mtWarning, mbOK, 0);
    return;
  }
  QString proposal = UniquePlaylistName();
  // Asks until the name is accepted. Cancel or a blank name ends it without a message; a name
  // already in use is reported and offered again for editing.
  for (;;) {
    QInputDialog d(this);
    d.setObjectName(QStringLiteral("dlgPlaylistName"));
    d.setWindowTitle(windowTitle());
    d.setLabelText(QStringLiteral("Input new name: "));
    d.setTextValue(proposal);
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
    QString name = d.textValue();
    const QString e = PlaylistNameError(name);
    if (name.isEmpty()) return;
    if (e.isEmpty()) {
      NewPlaylist(name);
      return;
    }
    ShowWarningDlg(e);
    proposal = name;
  }
}

// Adds an empty playlist at the end and makes it the only selected row, ready to take files. It
// repeats the tests of AskName, so it can be called without the dialog, and returns null when one
// of them fails.
QTreeWidgetItem* TMusicOnHoldForm::NewPlaylist(const QString& name) {
  int playlists = 0;
  for (int i = 0; i < tvPlayLists->topLevelItemCount(); ++i) playlists += NodeType(tvPlayLists->topLevelItem(i)) == ntPlaylist;
  // Works on a copy, because PlaylistNameError trims and cuts the name it is given; the row gets
  // the corrected text.
  QString n = name;
  if (!HasEditRights() || playlists + 1 >= kMaxPlaylists || n.trimmed().isEmpty() || !PlaylistNameError(n).isEmpty()) return nullptr;
  QTreeWidgetItem* node = AddNode(nullptr, n, ntPlaylist);
  node->setData(0, kNewRole, true);
  CheckDragFilesHereNode(node);
  tvPlayLists->clearSelection();
  tvPlayLists->setCurrentItem(node);
  node->setSelected(true);
  FPlaylistModified = true;
  EnDisableControls();
  return node;
}

// Finds the list that the Assign button adds to. A single selected playlist, or the row holding
// the System files, is the target itself; selected file or hint rows stand for their parent. Other
// selections, such as the jack row or two playlists, give null and disable the button.
QTreeWidgetItem* TMusicOnHoldForm::AssignTarget() const {
  const QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  if (sel.size() == 1 && (NodeType(sel[0]) == ntPlaylist || sel[0] == FSystemFilesNode)) return sel[0];
  if (sel.isEmpty()) return nullptr;
  for (QTreeWidgetItem* n : sel)
    if (NodeType(n) != ntAudioFile && NodeType(n) != ntDragFilesHint) return nullptr;
  // The first row's parent can speak for all, because KeepSiblingsSelected leaves only rows of one
  // parent selected.
  return sel[0]->parent();
}

void TMusicOnHoldForm::AssignFiles() {
  QTreeWidgetItem* target = AssignTarget();
  if (!HasEditRights() || !target) return;
  bool added = false;
  for (QTreeWidgetItem* row : lvMusicStorage->selectedItems()) {
    // Appended without looking for the same name, so a file may stand in a list more than once.
    AddNode(target, row->text(0), ntAudioFile);
    added = true;
  }
  if (added) FPlaylistModified = true;
  CheckDragFilesHereNode(target);
  target->setExpanded(true);
  EnDisableControls();
}

void TMusicOnHoldForm::UnassignFiles() {
  const QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  if (!HasEditRights() || sel.isEmpty()) return;
  // One row of another kind, such as the hint, refuses the whole action before anything is
  // removed.
  for (QTreeWidgetItem* n : sel)
    if (NodeType(n) != ntAudioFile) return;
  for (QTreeWidgetItem* n : sel) {
    // The parent is read before the row is deleted, as it is still needed to put the hint row
    // back.
    QTreeWidgetItem* parent = n->parent();
    delete n;
    CheckDragFilesHereNode(parent);
  }
  FPlaylistModified = true;
  EnDisableControls();
}

void TMusicOnHoldForm::DeleteTreeNodes() {
  const QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  if (!HasEditRights() || sel.isEmpty()) return;
  for (QTreeWidgetItem* n : sel)
    if (NodeType(n) != ntAudioFile && NodeType(n) != ntPlaylist) return;
  // Sorted before anything goes: a deleted node is never looked at again.
  QList<QTreeWidgetItem*> files, playlists;
  for (QTreeWidgetItem* n : sel) (NodeType(n) == ntPlaylist ? playlists : files) << n;
  // A file whose playlist is deleted too is passed over, since deleting the playlist row deletes
  // its children. Lists that remain may have become empty and get their hint row back.
  for (QTreeWidgetItem* n : files)
    if (!playlists.contains(n->parent())) {
      QTreeWidgetItem* parent = n->parent();
      delete n;
      CheckDragFilesHereNode(parent);
    }
  qDeleteAll(playlists);
  FPlaylistModified = true;
  EnDisableControls();
}

// Searches the tree as it stands, System and unsaved edits included, and compares with regard to
// case. A file taken out of its last playlist can be deleted from the storage without applying
// first.
bool TMusicOnHoldForm::FileUsedInPlaylists(const QString& name) const {
  for (QTreeWidgetItemIterator it(tvPlayLists); *it; ++it)
    if (NodeType(*it) == ntAudioFile && (*it)->text(0) == name) return true;
  return false;
}

void TMusicOnHoldForm::DeleteStorageFiles() {
  const QList<QTreeWidgetItem*> rows = lvMusicStorage->selectedItems();
  if (!HasEditRights() || rows.isEmpty()) return;
  // One file still used in a playlist refuses the whole selection, so no playlist is left naming a
  // file deleted here.
  for (QTreeWidgetItem* r : rows)
    if (FileUsedInPlaylists(r->text(0))) return;
  for (QTreeWidgetItem* r : rows) {
    // The name is read from the row before the row is deleted. The tree is not touched, as no
    // playlist names the file.
    FMusicDir->DeleteFile(r->text(0));
    delete r;
  }
  EnDisableControls();
}

// Moves the selected files by one place within their list. If one of them already stands at the
// edge, nothing moves, so a block keeps its shape.
void TMusicOnHoldForm::MoveSelected(bool up) {
  QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  if (!HasEditRights() || sel.isEmpty()) return;
  for (QTreeWidgetItem* n : sel) {
    const int i = n->parent() ? n->parent()->indexOfChild(n) : -1;
    if (NodeType(n) != ntAudioFile || i < 0 || (up ? i == 0 : i == n->parent()->childCount() - 1)) return;
  }
  // The row nearest the goal goes first. In A B C D with B and C selected, moving down takes C,
  // then B, and gives A D B C. Taking B first would swap it with C, and C's own move would swap
  // them back.
  std::sort(sel.begin(), sel.end(), [up](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const int x = a->parent()->indexOfChild(a), y = b->parent()->indexOfChild(b);
    return up ? x < y : x > y;
  });
  for (QTreeWidgetItem* n : sel) {
    QTreeWidgetItem* parent = n->parent();
    const int i = parent->indexOfChild(n);
    parent->takeChild(i);
    // The position counts after the removal. Moving B down in A B C leaves A C, and inserting at 1
    // + 1 = 2 gives A C B.
    parent->insertChild(up ? i - 1 : i + 1, n);
  }
  // Taking a row out of the tree loses its selection, so it is restored to let the user press the
  // button again.
  tvPlayLists->clearSelection();
  for (QTreeWidgetItem* n : sel) n->setSelected(true);
  FPlaylistModified = true;
  EnDisableControls();
}

// Makes the row the only checked one among its siblings. A click on the checked radio has just
// unchecked it, and this checks it again, so the group cannot end up empty.
void TMusicOnHoldForm::ClickRadio(QTreeWidgetItem* node) {
  if (!HasEditRights() || !node || !node->parent()) return;
  QTreeWidgetItem* parent = node->parent();
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* s = parent->child(i);
    if (s->flags() & Qt::ItemIsUserCheckable) SetRadio(s, s == node);
  }
  FPlaylistModified = true;
  EnDisableControls();
}

// Runs the chosen files through the question about existing names, the format check and the size
// check, then hands the rest to FMusicDir. Answering No to the question drops the whole choice;
// the two checks drop single files and report them.
void TMusicOnHoldForm::AddFiles(const QStringList& chosen) {
  if (!HasEditRights() || chosen.isEmpty() || !QFileInfo(chosen.first()).isFile()) return;
  QStringList paths = chosen;
  QStringList existing;
  for (const QString& p : paths)
    if (FMusicDir->FileExists(QFileInfo(p).fileName())) existing << QFileInfo(p).fileName();
  if (!existing.isEmpty() &&
      VelmMessageDlg(QStringLiteral("Do you want to %1 the file(s) \"%2\"?").arg(QStringLiteral("override"), existing.join(QLatin1String(", "))),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return;
  // The format check: 8 kHz, mono, 8-bit mu-law only.
  QStringList bad;
  // Runs from the end so that removeAt does not shift entries still to be looked at; prepend keeps
  // the message in the chosen order.
  for (int i = int(paths.size()) - 1; i >= 0; --i) {
    try {
      AA_CheckWav(paths[i].toLocal8Bit().constData());
    } catch (const EVelmError&) {
      bad.prepend(paths[i].contains(QLatin1Char(' ')) ? QLatin1Char('"') + paths[i] + QLatin1Char('"') : paths[i]);
      paths.removeAt(i);
    }
  }
  if (bad.size() == 1)
    ShowErrorDlg(QStringLiteral("File %1 file is in unsupported format. It will not be uploaded to Velm.\r\n\r\nSupported format: Mone, 8kHz, 8bit").arg(bad[0]));
  else if (bad.size() > 1)
    ShowErrorDlg(QStringLiteral("Files %1 are in unsuported format. They will not be uploaded to Velm.\r\n\r\nSupported format: Mone, 8kHz, 8bit")
                     .arg(bad.join(QLatin1String(", "))));
  // The size check against the model's limit.
  QStringList big;
  for (int i = int(paths.size()) - 1; i >= 0; --i) {
    const QFileInfo fi(paths[i]);
    // Whole mebibytes, rounded down: 5.9 MiB counts as 5. A file that no longer exists counts as
    // 4095.
    const int mib = fi.exists() ? int(fi.size() / 1048576) : 4095;
    QString msg;
    if (!TLimitChecker::GetInstance().CheckMusicOnHoldFileSizeLimit(mib, &msg, ctApplySettings)) {
      big.prepend(paths[i]);
      paths.removeAt(i);
    }
  }
  if (!big.isEmpty()) {
    const int max = TLimitChecker::GetInstance().GetMusicOnHoldMaxFileSize();
    ShowErrorDlg(big.size() == 1 ? QStringLiteral("File %1 is too big. Maximum allowed file size is %2MB.\r\nIt will not be uploaded to Velm.").arg(big[0]).arg(max)
                                 : QStringLiteral("Files %1 is too big. . Maximum allowed file size is %2MB.\r\nThey will not be uploaded to Velm.")
                                       .arg(big.join(QLatin1String(", ")))
                                       .arg(max));
  }
  for (const QString& p : paths) {
    // Each file has its own try, so one that cannot be added is reported and the others still go
    // in.
    try {
      FMusicDir->AddFile(p);
    } catch (const EVelmError& e) {
      ShowErrorDlg(e.Message());
    }
  }
  FillStorageList();
  EnDisableControls();
}

// Besides answering whether the files fit, it updates the free-space label. A negative limit means
// there is none: the label is emptied and the answer is true.
bool TMusicOnHoldForm::CheckStorageLimits() const {
  if (FMusicStorageLimit < 0) {
    stFreeSpace->setText(QString());
    return true;
  }
  // Widened before multiplying, since 2048 * 1048576 no longer fits a 32-bit int. With a limit of
  // 10 and 11000000 bytes stored, free is 10485760 - 11000000 = -514240; the label then shows zero
  // in red and the result is false.
  std::int64_t free = std::int64_t(FMusicStorageLimit) * 1048576 - FMusicDir->GetTotalSize();
  const bool ok = free >= 0;
  if (!ok) free = 0;
  stFreeSpace->setText(QStringLiteral("Available space: %1").arg(SizeToStr(free, 1)));
  QPalette p = stFreeSpace->palette();
  p.setColor(QPalette::WindowText, ok ? palette().color(QPalette::WindowText) : QColor(Qt::red));
  stFreeSpace->setPalette(p);
  return ok;
}

// Derives the state of every button and menu entry afresh, so it may be called at any time and in
// any order with other changes. It must run after each change to a selection, the tree, the files
// or the playing state.
void TMusicOnHoldForm::EnDisableControls() {
  if (FDestroying) return;
  const bool rights = HasEditRights();
  const bool changed = SomethingChanged();
  const QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  const QList<QTreeWidgetItem*> rows = lvMusicStorage->selectedItems();
  const auto all = [&sel](std::initializer_list<TNodeType> types) {
    // An empty selection fails, otherwise the loop would find nothing wrong and enable the buttons
    // with no row selected.
    if (sel.isEmpty()) return false;
    for (QTreeWidgetItem* n : sel)
      if (std::find(types.begin(), types.end(), NodeType(n)) == types.end()) return false;
    return true;
  };
  btnAddFiles->setEnabled(rights);
  btnNewPlaylist->setEnabled(rights);
  btnAssign->setEnabled(rights && !rows.isEmpty() && AssignTarget() != nullptr);
  btnUnassign->setEnabled(rights && all({ntAudioFile}));
  btnDeleteTree->setEnabled(rights && all({ntPlaylist, ntAudioFile}));
  // Applies the tests of MoveSelected: files only, and none of them at the edge they would move
  // towards.
  bool up = rights && all({ntAudioFile}), down = up;
  for (QTreeWidgetItem* n : sel)
    if (n->parent()) {
      const int i = n->parent()->indexOfChild(n);
      up = up && i > 0;
      down = down && i < n->parent()->childCount() - 1;
    }
  btnMoveUp->setEnabled(up);
  btnMoveDown->setEnabled(down);
  bool used = false;
  for (QTreeWidgetItem* r : rows) used = used || FileUsedInPlaylists(r->text(0));
  btnDeleteFiles->setEnabled(rights && !rows.isEmpty() && !used);
  btnDownload->setEnabled(!rows.isEmpty());
  btnPlay->setEnabled(!rows.isEmpty());
  miNewPlaylist->setEnabled(btnNewPlaylist->isEnabled());
  miMoveUp->setEnabled(up);
  miMoveDown->setEnabled(down);
  miDeleteNodes->setEnabled(btnDeleteTree->isEnabled());
  miAddFiles->setEnabled(btnAddFiles->isEnabled());
  miDeleteFiles->setEnabled(btnDeleteFiles->isEnabled());
  // While something plays this entry is the stop command, so it must work without a selected row.
  miPlay->setEnabled(FPlaying || !rows.isEmpty());
  miDownload->setEnabled(btnDownload->isEnabled());
  // Called on its own and not inside the condition, because the label has to be updated even when
  // nothing has changed.
  const bool space = CheckStorageLimits();
  btnApply->setEnabled(changed && space);
  btnCloseCancel->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

bool TMusicOnHoldForm::SaveAudioSettings() {
  // The edits go into a clone owned here. If a list is too long or the transaction fails, the
  // clone is dropped and the loaded settings keep their values.
  std::unique_ptr<KDB_Settings::TMiscellany> misc(KDB_Settings::SettingsModule().Clone_misc());
  if (!misc || !misc->audio_set) return false;
  KDB_Settings::TAudioSettings* audio = misc->audio_set;
  // Without a jack node RadioChecked gives false, so such models store the uploaded files as the
  // source.
  audio->music_src = RadioChecked(FAudioJackNode) ? KDB_Settings::TMusicOnHoldSource::moh_3_5mm
                                                  : KDB_Settings::TMusicOnHoldSource::moh_uploaded_wav;
  audio->play_lists->Clear();
  const auto add = [audio](const QString& name, const QStringList& files) {
    // Tested before the list is allocated, so the throw leaves nothing behind. It is caught below,
    // before a transaction is started.
    if (files.size() > kMaxPlaylistFiles) throw EVelmError(QStringLiteral("Too many files in playlist: '%1'").arg(name));
    auto* p = new KDB_Settings::TMusicOnHoldPlaylist(audio);
    p->name = name;
    for (const QString& f : files) {
      auto* file = new KDB_Settings::TMusicOnHoldFile(p);
      file->name = f;
      p->files->Add(file);
    }
    audio->play_lists->Add(p);
  };
  try {
    // System goes first, because LoadAudioSettings takes list 0 for it. The others follow in tree
    // order.
    add(QStringLiteral("System"), PlaylistFiles(FSystemFilesNode));
    for (int i = 0; i < tvPlayLists->topLevelItemCount(); ++i)
      if (NodeType(tvPlayLists->topLevelItem(i)) == ntPlaylist)
        add(tvPlayLists->topLevelItem(i)->text(0), PlaylistFiles(tvPlayLists->topLevelItem(i)));
  } catch (const EVelmError& e) {
    ShowErrorDlg(e.Message());
    return false;
  }
  try {
    TransactionDescription t = StartTransaction();
    try {
      // If queueing fails, the transaction is abandoned and the error passed on to the outer
      // handler, which shows it.
      KDB_Settings::SettingsModule().QueueForUpdate(t, {misc.get()});
    } catch (const EVelmDllException&) {
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  // Cleared only after the commit; after a failure the edits still count as unsaved and Apply can
  // be tried again.
  FPlaylistModified = false;
  return true;
}

// Returns true only when all that had to be saved was saved; with nothing to save it returns
// false.
bool TMusicOnHoldForm::Apply() {
  if (!SomethingChanged()) return false;
  // Sizes may have changed since the files were chosen. If so, the list is redrawn and the space
  // tested again before anything is uploaded.
  if (FMusicDir->UpdateFileSizes()) {
    FillStorageList();
    if (!CheckStorageLimits()) {
      QApplication::beep();
      EnDisableControls();
      return false;
    }
  }
  // One step per upload and one for the playlists.
  QProgressDialog progress(QStringLiteral("Saving Data into the Database ..."), QString(), 0,
                           int(FMusicDir->FilesToUpload().size()) + (FPlaylistModified ? 1 : 0), this);
  // The null button text above gives the dialog no cancel button. Two uploads and changed
  // playlists make three steps.
  progress.setObjectName(QStringLiteral("dlgSavingProgress"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  const auto step = [&progress] {
    progress.setValue(progress.value() + 1);
    // Lets the dialog repaint during the save while clicks and keys are held back, so the window
    // cannot be edited halfway through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  FMusicDir->OnFileUploaded = [&step](const QString&, bool) { step(); };
  bool ok = FMusicDir->Save();
  // The handler refers to local variables of this method and must not outlive it.
  FMusicDir->OnFileUploaded = nullptr;
  if (ok) FillStorageList();
  // The playlists are saved only after the files were. When the files fail, the tree keeps its
  // modified flag and no message goes out.
  if (ok && FPlaylistModified) {
    ok = SaveAudioSettings();
    if (ok) {
      step();
      qtvcl::MessageBus::DeliverToAll(kMsgMusicOnHoldUpdated, 0, 0, false);
    }
  }
  progress.close();
  EnDisableControls();
  return ok;
}

// Reduces a multiple selection to the rows that share the current row's parent. Playlists all have
// a null parent, so several of them may stay selected together, but not a playlist along with a
// file.
void TMusicOnHoldForm::KeepSiblingsSelected() {
  const QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  if (sel.size() < 2) return;
  QTreeWidgetItem* anchor = tvPlayLists->currentItem();
  if (!anchor || !anchor->isSelected()) anchor = sel.first();
  // Deselecting would emit itemSelectionChanged and enter this method again for each row.
  const QSignalBlocker block(tvPlayLists);
  for (QTreeWidgetItem* n : sel)
    if (n->parent() != anchor->parent()) n->setSelected(false);
}

// Tells whether the row takes the drag. The jack row never does, nor does System when its files
// hang under "Play files". Files from the storage are welcome on the other rows; from the
// playlists, only a selection made up of audio files.
bool TMusicOnHoldForm::CanDropOn(const QTreeWidgetItem* target, const QMimeData* data) const {
  if (!HasEditRights() || !target || !data) return false;
  if (target == FAudioJackNode || (target == FSystemNode && FSystemFilesNode != FSystemNode)) return false;
  if (data->hasFormat(QLatin1String(kStorageMime))) return true;
  if (!data->hasFormat(QLatin1String(kPlaylistMime))) return false;
  const QList<QTreeWidgetItem*> sel = tvPlayLists->selectedItems();
  if (sel.isEmpty()) return false;
  for (const QTreeWidgetItem* n : sel)
    if (NodeType(n) != ntAudioFile) return false;
  return true;
}

// Files dropped on an audio file or a hint row go in front of it, on a playlist at its end.
void TMusicOnHoldForm::DropOn(QTreeWidgetItem* target, const QMimeData* data) {
  // Tested again, so a direct call keeps the same rules as a real drag.
  if (!CanDropOn(target, data)) return;
  const TNodeType type = NodeType(target);
  const bool onRow = type == ntAudioFile || type == ntDragFilesHint;
  QTreeWidgetItem* playlist = onRow ? target->parent() : target;
  QTreeWidgetItem* before = onRow ? target : nullptr;
  if (data->hasFormat(QLatin1String(kStorageMime))) {
    QStringList names;
    for (QTreeWidgetItem* row : lvMusicStorage->selectedItems()) names << row->text(0);
    // The position counts up with each file, so three files dropped on row 2 land at 2, 3 and 4
    // and push the old row to 5.
    int at = before ? playlist->indexOfChild(before) : playlist->childCount();
    for (const QString& name : names) AddNode(playlist, name, ntAudioFile, at++);
    if (!names.isEmpty()) FPlaylistModified = true;
  } else {
    QList<QTreeWidgetItem*> moved = tvPlayLists->selectedItems();
    // Sorted by position, since selectedItems promises no order; the moved files keep their
    // sequence.
    std::sort(moved.begin(), moved.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
      return a->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(a)) < b->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(b));
    });
    // A moved row cannot be the place of the others: the next row that stays takes its part.
    while (before && moved.contains(before)) {
      const int i = playlist->indexOfChild(before);
      before = i + 1 < playlist->childCount() ? playlist->child(i + 1) : nullptr;
    }
    // Taking rows out changes the selection, and the handlers must not run while rows are
    // detached. EnDisableControls is called once at the end.
    const QSignalBlocker block(tvPlayLists);
    for (QTreeWidgetItem* n : moved) {
      n->setSelected(false);
      QTreeWidgetItem* source = n->parent();
      source->takeChild(source->indexOfChild(n));
      // Looked up anew for each row, because taking a row from the same list shifts the others. In
      // A B C D, dragging A onto D leaves B C D, so A goes in at 2 and gives B C A D.
      const int at = before ? playlist->indexOfChild(before) : playlist->childCount();
      playlist->insertChild(at, n);
      if (source != playlist) CheckDragFilesHereNode(source);
    }
    if (!moved.isEmpty()) FPlaylistModified = true;
  }
  // Done last: a hint row that was dropped on has served as the position until now and goes once
  // files stand before it.
  CheckDragFilesHereNode(playlist);
  playlist->setExpanded(true);
  EnDisableControls();
}

// With unsaved changes the button is Cancel: it reloads and leaves the window open. A second click
// then closes it.
void TMusicOnHoldForm::CloseCancelClick() {
  if (!SomethingChanged())
    close();
  else
    ReloadData();
}

void TMusicOnHoldForm::SortStorage(int column) {
  // The direction flips with each click on a header, whichever column it is.
  FSort = FSort ? 0 : 1;
  QList<QTreeWidgetItem*> rows;
  while (lvMusicStorage->topLevelItemCount() > 0) rows << lvMusicStorage->takeTopLevelItem(0);
  const bool byName = column == 0;
  const int dir = FSort;
  // Names compare without regard to case; every other column compares the stored byte counts. Rows
  // that compare equal keep their previous order.
  std::stable_sort(rows.begin(), rows.end(), [byName, dir](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    if (byName) {
      const int c = a->text(0).compare(b->text(0), Qt::CaseInsensitive);
      return dir == 0 ? c < 0 : c > 0;
    }
    const qlonglong x = a->data(1, Qt::UserRole).toLongLong(), y = b->data(1, Qt::UserRole).toLongLong();
    return dir == 0 ? x > y : x < y;
  });
  lvMusicStorage->addTopLevelItems(rows);
  lvMusicStorage->header()->setSortIndicator(column, FSort ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// target is the file to write when one row is selected, and a directory when several are. Returns
// true only if every file was fetched.
bool TMusicOnHoldForm::DownloadSelected(const QString& target) {
  const QList<QTreeWidgetItem*> rows = lvMusicStorage->selectedItems();
  if (rows.isEmpty() || target.isEmpty()) return false;
  if (rows.size() == 1) {
    if (QFileInfo::exists(target) &&
        VelmMessageDlg(this, QStringLiteral("Download"), QStringLiteral("File %1 already exists.\nDo you want to overwrite?").arg(target),
                       mtWarning, mbYes | mbNo, 0) != mrYes)
      return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FMusicDir->DownloadFile(rows[0]->text(0), target);
    QApplication::restoreOverrideCursor();
    if (!ok) ShowErrorDlg(QStringLiteral("Cannot download \"%1\"").arg(rows[0]->text(0)));
    return ok;
  }
  const QDir dir(target);
  QStringList existing;
  for (const QTreeWidgetItem* r : rows)
    if (QFileInfo::exists(dir.filePath(r->text(0)))) existing << r->text(0);
  // One question covers all files that exist already; No stops the download before the first one.
  if (!existing.isEmpty() &&
      VelmMessageDlg(this, QStringLiteral("Download"),
                     QStringLiteral("Directory %1 contains the following files: %2\nDo you want to overwrite them?")
                         .arg(QDir::toNativeSeparators(target), existing.join(QStringLiteral(", "))),
                     mtWarning, mbYes | mbNo, 0) != mrYes)
    return false;
  QProgressDialog progress(QStringLiteral("Downloading files"), QStringLiteral("Cancel"), 0, int(rows.size()), this);
  progress.setWindowTitle(QStringLiteral("Downloading files"));
  progress.setMinimumDuration(500);
  bool ok = true;
  for (int i = 0; i < rows.size(); ++i) {
    // Files fetched before the cancel stay in the directory.
    if (progress.wasCanceled()) return false;
    progress.setValue(i);
    // A file that fails is reported and the rest are still tried, but the result becomes false.
    if (!FMusicDir->DownloadFile(rows[i]->text(0), dir.filePath(rows[i]->text(0)))) {
      ShowErrorDlg(QStringLiteral("Cannot download \"%1\"").arg(rows[i]->text(0)));
      ok = false;
    }
  }
  progress.setValue(int(rows.size()));
  return ok;
}

bool TMusicOnHoldForm::PlaySelected() {
  const QList<QTreeWidgetItem*> rows = lvMusicStorage->selectedItems();
  if (rows.isEmpty()) return false;
  // Only one file is played: the current row if it is selected, otherwise the first selected one.
  const QTreeWidgetItem* current = lvMusicStorage->currentItem();
  const QTreeWidgetItem* row = current && current->isSelected() ? current : rows[0];
  // Ends what is playing first, so if the new file cannot be had the window is left in its stopped
  // state.
  StopPlaying();
  QString error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString file = FMusicDir->PlayableFile(row->text(0), &error);
  QApplication::restoreOverrideCursor();
  if (file.isEmpty()) {
    const QString reason = error.isEmpty() ? QString() : QLatin1Char('\n') + error;
    ShowErrorDlg(QStringLiteral("Cannot download \"%1\"").arg(row->text(0)) + reason);
    return false;
  }
  if (!QFileInfo::exists(file)) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(file));
    return false;
  }
  if (!FPlayer) FPlayer = NewSoundPlayer();
  // Called by the player when playback ends. The error text is read before StopPlaying stops the
  // player, and the message comes last, when the buttons are already back to Play.
  const auto ended = [this] {
    const QString why = FPlayer ? FPlayer->EndError() : QString();
    StopPlaying();
    if (!why.isEmpty()) ShowErrorDlg(QStringLiteral("Media player error occured\n") + why);
  };
  if (!FPlayer->Play(file, ended, error)) {
    ShowErrorDlg(QStringLiteral("Media player error occured\n") + error);
    return false;
  }
  // Set only after the player has started; the early returns above leave the Play button in place.
  FPlaying = true;
  btnPlay->setVisible(false);
  btnStop->setVisible(true);
  miPlay->setText(QStringLiteral("&Stop"));
  EnDisableControls();
  return true;
}

// May be called with nothing playing or before a player exists. The player object is kept for the
// next file.
void TMusicOnHoldForm::StopPlaying() {
  if (FPlayer) FPlayer->Stop();
  FPlaying = false;
  if (FDestroying) return;
  btnStop->setVisible(false);
  btnPlay->setVisible(true);
  miPlay->setText(QStringLiteral("&Play"));
  EnDisableControls();
}
