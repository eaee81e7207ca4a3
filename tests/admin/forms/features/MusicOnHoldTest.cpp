// The queued music storage against velmsim (127.0.0.242) with WAV files made by sox: adding,
// replacing (names compare as the system compares them: "Song.WAV" replaces "song.wav"),
// deleting and applying, sizes and totals, and downloading; the Music on Hold window: wrong
// formats refused with their message, the model's size limits, playlists stored with the files.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "MusicOnHoldForm.h"
#include "common/SoundPlayer.h"
#include "MusicOnHoldTypes.h"
#include "ScreenPicture.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "kdb/modules/GlobalSettings.h"
#include "sim/Sim_System_Store.h"
#include "utc/UTCWrapper.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include "qtvcl/DialogRunner.h"
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include "core/VelmExceptions.h"
#include "sim/Sim_Fixture.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kMusicPassword = "Music-Hold-Pw-242";

// A WAV file made by sox; `args` are the format options.
bool Sox(const QString& path, const QStringList& format, double seconds) {
  QProcess p;
  p.start(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format +
                                     QStringList{path, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                                                 QStringLiteral("440")});
  return p.waitForFinished(30000) && p.exitCode() == 0;
}
const QStringList kMuLaw{QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"),
                         QStringLiteral("-e"), QStringLiteral("u-law"), QStringLiteral("-b"), QStringLiteral("8")};

class MusicStorage : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.242"), QLatin1String(kMusicPassword))); }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  QString Make(const char* name, double seconds) {
    const QString path = dir.filePath(QLatin1String(name));
    EXPECT_TRUE(Sox(path, kMuLaw, seconds)) << name;
    return path;
  }
  static std::map<QString, std::int64_t> Stored() {
    std::map<QString, std::int64_t> out;
    for (const auto& [n, s] : THoldMusicArea().DirEx()) out[n] = s;
    return out;
  }
  Sim_Fixture system{sim_options(0, 242, kMusicPassword)};
  QTemporaryDir dir;
};

TEST_F(MusicStorage, AddReplaceDeleteAndApply) {
  const QString song = Make("song.wav", 1.0);
  const QString tune = Make("tune.wav", 0.5);
  TQueuedDirectoryWrapper w(std::make_unique<THoldMusicArea>());
  w.Load();
  const int before = w.Count();
  w.AddFile(song);
  w.AddFile(tune);
  w.AddFile(tune);  // the same file again: one entry
  ASSERT_EQ(w.Count(), before + 2);
  EXPECT_EQ(w.Files(before)->FileState, qfsAdded);
  EXPECT_EQ(w.GetTotalSize() - 0, QFileInfo(song).size() + QFileInfo(tune).size() + [&] {
    std::int64_t t = 0;
    for (int i = 0; i < before; ++i) t += std::max<std::int64_t>(0, w.Files(i)->Size);
    return t;
  }());
  EXPECT_TRUE(w.SomethingChanged());
  // A file added since the load is deleted without any server call.
  w.DeleteFile(QStringLiteral("TUNE.wav"));
  EXPECT_EQ(w.Count(), before + 1);
  std::vector<QString> uploaded;
  w.OnFileUploaded = [&](const QString& p, bool ok) {
    if (ok) uploaded.push_back(p);
  };
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(uploaded, std::vector<QString>{song});
  EXPECT_FALSE(w.SomethingChanged());
  auto stored = Stored();
  ASSERT_EQ(stored.count(QStringLiteral("song.wav")), 1u);
  EXPECT_EQ(stored[QStringLiteral("song.wav")], QFileInfo(song).size());
  EXPECT_EQ(stored.count(QStringLiteral("tune.wav")), 0u);

  // "Song.WAV" replaces the stored "song.wav" and keeps its name.
  QDir().mkpath(dir.filePath(QStringLiteral("other")));
  const QString upper = dir.filePath(QStringLiteral("other/Song.WAV"));
  ASSERT_TRUE(Sox(upper, kMuLaw, 2.0));
  TQueuedDirectoryWrapper again(std::make_unique<THoldMusicArea>());
  again.Load();
  TQueuedFileInfo* f = again.AddFile(upper);
  EXPECT_EQ(f->FileName, QStringLiteral("song.wav"));
  EXPECT_EQ(f->FileState, qfsModified);
  EXPECT_TRUE(again.UpdateFileSizes());
  ASSERT_TRUE(again.Save());
  stored = Stored();
  EXPECT_EQ(stored.count(QStringLiteral("Song.WAV")), 0u);
  EXPECT_EQ(stored[QStringLiteral("song.wav")], QFileInfo(upper).size());

  // Downloading the stored file; then deleting it from the storage.
  const QString copy = dir.filePath(QStringLiteral("copy.wav"));
  TQueuedDirectoryWrapper third(std::make_unique<THoldMusicArea>());
  third.Load();
  ASSERT_TRUE(third.DownloadFile(QStringLiteral("song.wav"), copy));
  EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(upper).size());
  EXPECT_FALSE(third.DownloadFile(QStringLiteral("nothing.wav"), copy));
  third.DeleteFile(QStringLiteral("song.wav"));
  EXPECT_FALSE(third.FileExists(QStringLiteral("song.wav")));
  // Added again: a replacement.
  third.AddFile(song);
  EXPECT_EQ(third.GetFileInfo(QStringLiteral("song.wav"))->FileState, qfsModified);
  third.DeleteFile(QStringLiteral("song.wav"));
  ASSERT_TRUE(third.Save());
  EXPECT_EQ(Stored().count(QStringLiteral("song.wav")), 0u);
}

TEST_F(MusicStorage, SizesTextsAndRefusals) {
  TQueuedFileInfo missing(QStringLiteral("gone.wav"), -1);
  EXPECT_EQ(missing.SizeAsStr(), QStringLiteral("Not Found"));
  TQueuedFileInfo minute(QStringLiteral("m.wav"), 8192 * 75);
  EXPECT_EQ(minute.DurationAsStr(), QStringLiteral("01:15"));
  const QString empty = dir.filePath(QStringLiteral("empty.wav"));
  QFile(empty).open(QIODevice::WriteOnly);
  TQueuedDirectoryWrapper w(std::make_unique<THoldMusicArea>());
  w.Load();
  try {
    w.AddFile(empty);
    ADD_FAILURE() << "an empty file was added";
  } catch (const EVelmError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to add file: empty.wav. Invalid file size."));
  }
  EXPECT_FALSE(w.SomethingChanged());
}


TEST_F(MusicStorage, TheWindowChecksFilesAndStoresPlaylists) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  KDB_Settings::SettingsModule().RefreshAll();
  const QString good = Make("hold.wav", 1.0);
  const QString other = Make("intro.wav", 0.5);
  const QString stereo = dir.filePath(QStringLiteral("stereo 16.wav"));
  ASSERT_TRUE(Sox(stereo, {QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                           QStringLiteral("-b"), QStringLiteral("16")}, 0.2));
  TMusicOnHoldForm w;
  w.resize(720, 440);
  w.show();
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  w.AddFiles({good, stereo, other});
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("File \"%1\" file is in unsupported format. It will not be uploaded to Velm.\r\n\r\n"
                           "Supported format: Mone, 8kHz, 8bit").arg(stereo));
  EXPECT_TRUE(w.Storage().FileExists(QStringLiteral("hold.wav")));
  EXPECT_FALSE(w.Storage().FileExists(QStringLiteral("stereo 16.wav")));
  EXPECT_EQ(w.lvMusicStorage->topLevelItemCount(), 2);
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));

  // A playlist with both files; the storage cannot drop a file a playlist uses.
  QTreeWidgetItem* p = w.NewPlaylist(QStringLiteral("Evening"));
  ASSERT_NE(p, nullptr);
  QString dup = QStringLiteral("system");
  EXPECT_EQ(w.PlaylistNameError(dup), QStringLiteral("Playlist with name 'system' already exists. Please, try another one."));
  EXPECT_EQ(w.NewPlaylist(QStringLiteral("evening")), nullptr);
  w.lvMusicStorage->selectAll();
  p->setSelected(true);
  w.AssignFiles();
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(p), (QStringList{"hold.wav", "intro.wav"}));
  w.lvMusicStorage->clearSelection();
  w.lvMusicStorage->topLevelItem(0)->setSelected(true);
  EXPECT_FALSE(w.btnDeleteFiles->isEnabled());
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("MusicOnHold"));
  // The second file first.
  w.tvPlayLists->clearSelection();
  p->child(1)->setSelected(true);
  w.MoveSelected(true);
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(p), (QStringList{"intro.wav", "hold.wav"}));
  ASSERT_TRUE(w.btnApply->isEnabled());
  ASSERT_TRUE(w.Apply());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_EQ(Stored().count(QStringLiteral("hold.wav")), 1u);
  KDB_Settings::SettingsModule().RefreshAll();
  const auto* lists = KDB_Settings::GlobalAudioSettings()->play_lists;
  ASSERT_GE(lists->Count(), 2);
  EXPECT_EQ(lists->GetItem(0)->name, QStringLiteral("System"));
  const auto* evening = lists->GetItem(lists->Count() - 1);
  EXPECT_EQ(evening->name, QStringLiteral("Evening"));
  ASSERT_EQ(evening->files->Count(), 2);
  EXPECT_EQ(evening->files->GetItem(0)->name, QStringLiteral("intro.wav"));

  // Sorting: each click flips the direction; the first sorts descending by name, the next
  // (direction 0) largest first by size, the one after smallest first.
  const auto names = [&w] {
    QStringList out;
    for (int i = 0; i < w.lvMusicStorage->topLevelItemCount(); ++i) out << w.lvMusicStorage->topLevelItem(i)->text(0);
    return out;
  };
  w.SortStorage(0);
  EXPECT_EQ(w.SortDirection(), 1);
  EXPECT_EQ(names(), (QStringList{"intro.wav", "hold.wav"}));
  w.SortStorage(1);
  EXPECT_EQ(names(), (QStringList{"hold.wav", "intro.wav"})) << "largest first";
  w.SortStorage(2);
  EXPECT_EQ(names(), (QStringList{"intro.wav", "hold.wav"})) << "smallest first";

  // Several files to a folder: the existing one is named in the question (UI-test mode: Yes).
  QTemporaryDir to;
  QFile stale(to.filePath(QStringLiteral("hold.wav")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("old");
  stale.close();
  w.lvMusicStorage->selectAll();
  ASSERT_TRUE(w.DownloadSelected(to.path()));
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Directory %1 contains the following files: hold.wav\nDo you want to overwrite them?")
                .arg(QDir::toNativeSeparators(to.path())));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Download"));
  EXPECT_EQ(QFileInfo(to.filePath(QStringLiteral("hold.wav"))).size(), QFileInfo(good).size());
  EXPECT_EQ(QFileInfo(to.filePath(QStringLiteral("intro.wav"))).size(), QFileInfo(other).size());
  // One file to a file name.
  w.lvMusicStorage->clearSelection();
  w.lvMusicStorage->topLevelItem(1)->setSelected(true);
  const QString single = to.filePath(QStringLiteral("copy.wav"));
  ASSERT_TRUE(w.DownloadSelected(single));
  EXPECT_GT(QFileInfo(single).size(), 0);
  // Again onto the file now there: asked under the same caption (UI-test mode: Yes).
  ASSERT_TRUE(w.DownloadSelected(single));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("File %1 already exists.\nDo you want to overwrite?").arg(single));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Download"));
}

// What a drag of `source`'s selected rows delivers over and onto `node` of the playlist tree:
// the drag data the list itself makes, the enter, move and drop events on the tree's viewport.
// True when the drop was taken.
bool DragOnto(TMusicOnHoldForm& w, QTreeWidget* source, QTreeWidgetItem* node) {
  std::unique_ptr<QMimeData> data(source->model()->mimeData(source->selectionModel()->selectedIndexes()));
  if (!data) return false;
  w.tvPlayLists->scrollToItem(node);
  const QPoint at = w.tvPlayLists->visualItemRect(node).center();
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QWidget* vp = w.tvPlayLists->viewport();
  QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &drop);
  return drop.isAccepted();
}

QTreeWidgetItem* StorageRow(TMusicOnHoldForm& w, const QString& name) {
  for (int i = 0; i < w.lvMusicStorage->topLevelItemCount(); ++i)
    if (w.lvMusicStorage->topLevelItem(i)->text(0) == name) return w.lvMusicStorage->topLevelItem(i);
  return nullptr;
}

void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, tree->visualItemRect(node).center());
}

// Files dragged from the storage into playlists and between them, the Del key of both lists,
// the tree's popup and its sibling-only selection; what Apply stores; Cancel without a question.
TEST_F(MusicStorage, DraggedFilesFillPlaylistsAndAreStored) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  KDB_Settings::SettingsModule().RefreshAll();
  const QString hold = Make("hold.wav", 1.0);
  const QString intro = Make("intro.wav", 0.5);
  const QString spare = Make("spare.wav", 0.3);
  TMusicOnHoldForm w;
  w.resize(720, 440);
  w.show();
  w.AddFiles({hold, intro, spare});
  ASSERT_TRUE(w.Apply());
  QTreeWidgetItem* evening = w.NewPlaylist(QStringLiteral("Evening"));
  QTreeWidgetItem* late = w.NewPlaylist(QStringLiteral("Late"));
  ASSERT_TRUE(evening && late);
  ASSERT_EQ(TMusicOnHoldForm::NodeType(evening->child(0)), ntDragFilesHint);
  EXPECT_EQ(evening->child(0)->text(0), QStringLiteral("[drag files here from Velm Music Storage]"));

  // Onto the hint row, then onto the playlist: the first file replaces the hint, the next goes last.
  ClickNode(w.lvMusicStorage, StorageRow(w, QStringLiteral("intro.wav")));
  ASSERT_TRUE(DragOnto(w, w.lvMusicStorage, evening->child(0)));
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(evening), QStringList{QStringLiteral("intro.wav")});
  EXPECT_EQ(evening->childCount(), 1);
  ClickNode(w.lvMusicStorage, StorageRow(w, QStringLiteral("hold.wav")));
  ASSERT_TRUE(DragOnto(w, w.lvMusicStorage, evening));
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(evening), (QStringList{"intro.wav", "hold.wav"}));
  // Onto a file: in front of it.
  ASSERT_TRUE(DragOnto(w, w.lvMusicStorage, evening->child(0)));
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(evening), (QStringList{"hold.wav", "intro.wav", "hold.wav"}));
  if (w.AudioJackNode()) EXPECT_FALSE(DragOnto(w, w.lvMusicStorage, w.AudioJackNode()));
  EXPECT_TRUE(w.PlaylistModified());

  // Between playlists: the dragged file moves; its playlist keeps the others.
  ClickNode(w.tvPlayLists, evening->child(2));
  ASSERT_TRUE(DragOnto(w, w.tvPlayLists, late->child(0)));
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(evening), (QStringList{"hold.wav", "intro.wav"}));
  EXPECT_EQ(TMusicOnHoldForm::PlaylistFiles(late), QStringList{QStringLiteral("hold.wav")});
  // A playlist node cannot be dragged into another.
  ClickNode(w.tvPlayLists, evening);
  EXPECT_FALSE(DragOnto(w, w.tvPlayLists, late));

  // Only siblings stay selected together.
  ClickNode(w.tvPlayLists, evening->child(0));
  ClickNode(w.tvPlayLists, evening->child(1), Qt::ControlModifier);
  EXPECT_EQ(w.tvPlayLists->selectedItems().size(), 2);
  ClickNode(w.tvPlayLists, late->child(0), Qt::ControlModifier);
  EXPECT_EQ(w.tvPlayLists->selectedItems(), QList<QTreeWidgetItem*>{late->child(0)});

  // The tree's popup offers its commands; "Rename Playlist" stays hidden and disabled.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, w.tvPlayLists->visualItemRect(late->child(0)).center());
  QApplication::sendEvent(w.tvPlayLists->viewport(), &menu);
  ASSERT_TRUE(w.pmPlaylists->isVisible());
  QStringList items;
  for (QAction* a : w.pmPlaylists->actions()) items << a->text() + (a->isVisible() ? "" : " (hidden)") + (a->isEnabled() ? "" : " (off)");
  EXPECT_EQ(items, (QStringList{"&New playlist", "Rename Playlist (hidden) (off)", "Move Up (off)", "Move Down (off)", "Delete"}));
  w.pmPlaylists->close();

  // Del in the tree deletes the selected file (the hint comes back), Del in the storage an
  // unused file.
  QTest::keyClick(w.tvPlayLists, Qt::Key_Delete);
  EXPECT_TRUE(TMusicOnHoldForm::PlaylistFiles(late).isEmpty());
  EXPECT_EQ(TMusicOnHoldForm::NodeType(late->child(0)), ntDragFilesHint);
  ClickNode(w.lvMusicStorage, StorageRow(w, QStringLiteral("spare.wav")));
  QTest::keyClick(w.lvMusicStorage, Qt::Key_Delete);
  EXPECT_EQ(StorageRow(w, QStringLiteral("spare.wav")), nullptr);
  ClickNode(w.lvMusicStorage, StorageRow(w, QStringLiteral("intro.wav")));
  QTest::keyClick(w.lvMusicStorage, Qt::Key_Delete);  // used by a playlist: stays
  EXPECT_NE(StorageRow(w, QStringLiteral("intro.wav")), nullptr);

  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.PlaylistModified());
  EXPECT_EQ(Stored().count(QStringLiteral("spare.wav")), 0u);
  KDB_Settings::SettingsModule().RefreshAll();
  const auto* lists = KDB_Settings::GlobalAudioSettings()->play_lists;
  QStringList stored;
  for (int i = 0; i < lists->Count(); ++i) {
    QStringList files;
    for (int k = 0; k < lists->GetItem(i)->files->Count(); ++k) files << lists->GetItem(i)->files->GetItem(k)->name;
    stored << lists->GetItem(i)->name + QLatin1Char(':') + files.join(QLatin1Char(','));
  }
  EXPECT_TRUE(stored.contains(QStringLiteral("Evening:hold.wav,intro.wav"))) << stored.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(stored.contains(QStringLiteral("Late:"))) << stored.join(QLatin1Char('|')).toStdString();

  // "&Cancel" drops an unapplied drop at once, without a question.
  ClickNode(w.lvMusicStorage, StorageRow(w, QStringLiteral("hold.wav")));
  ASSERT_TRUE(DragOnto(w, w.lvMusicStorage, late));
  ASSERT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  const auto boxes = SuppressedMessages().size();
  QTest::mouseClick(w.btnCloseCancel, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().size(), boxes);
  EXPECT_FALSE(w.PlaylistModified());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
}

TEST_F(MusicStorage, TheStorageLimitTurnsTheSpaceRedAndBlocksApply) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  system.sim->system_store().set_hardware_limit(1, "TotalMusicOnHoldSizeLimit", 0);
  const QString good = Make("big.wav", 1.0);
  TMusicOnHoldForm w;
  w.AddFiles({good});
  EXPECT_TRUE(w.Storage().FileExists(QStringLiteral("big.wav")));
  EXPECT_FALSE(w.CheckStorageLimits());
  EXPECT_EQ(w.stFreeSpace->text(), QStringLiteral("Available space: 0.0 bytes"));
  EXPECT_EQ(w.stFreeSpace->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(w.btnApply->isEnabled());
}


// "Download file(s)..." with one row: the save dialog's own OK onto a file that exists asks once,
// with the window's question under "Download"; the dialog itself does not ask first.
TEST_F(MusicStorage, DownloadingOneFileOverAnotherAsksOnce) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  KDB_Settings::SettingsModule().RefreshAll();
  const QString good = Make("hold.wav", 0.5);
  TMusicOnHoldForm w;
  w.resize(720, 440);
  w.show();
  w.AddFiles({good});
  ASSERT_TRUE(w.Apply());
  QTreeWidgetItem* row = nullptr;
  for (int i = 0; i < w.lvMusicStorage->topLevelItemCount(); ++i)
    if (w.lvMusicStorage->topLevelItem(i)->text(0) == QStringLiteral("hold.wav")) row = w.lvMusicStorage->topLevelItem(i);
  ASSERT_NE(row, nullptr);
  w.lvMusicStorage->clearSelection();
  row->setSelected(true);
  ASSERT_TRUE(w.btnDownload->isEnabled());
  QTemporaryDir to;
  const QString target = to.filePath(QStringLiteral("hold.wav"));
  QFile stale(target);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("old");
  stale.close();
  // Any box the file dialog opens by itself is recorded and answered Yes.
  QStringList dialogAsked;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&dialogAsked] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      dialogAsked << box->text();
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      else box->accept();
    }
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
    fd->selectFile(target);
    watch.start();
    static_cast<QDialog*>(fd)->accept();  // the dialog's own OK
    watch.stop();
    return fd->result();
  });
  const qsizetype before = SuppressedMessages().size();
  QTest::mouseClick(w.btnDownload, Qt::LeftButton);
  EXPECT_TRUE(dialogAsked.isEmpty()) << dialogAsked.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("File %1 already exists.\nDo you want to overwrite?").arg(target));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Download"));
  EXPECT_EQ(QFileInfo(target).size(), QFileInfo(good).size()) << "answered Yes: overwritten";
}

// The next file dialog chooses `path`.
void ChooseFile(const QString& path) {
  qtvcl::DialogRunner::PushScript([path](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(path);
    return int(QDialog::Accepted);
  });
}

// The next name query is answered by typing `name` over the proposal.
void TypeName(const QString& name) {
  qtvcl::DialogRunner::PushScript([name](QDialog* d) {
    auto* edit = d->findChild<QLineEdit*>();
    if (!edit) return int(QDialog::Rejected);
    edit->selectAll();
    QTest::keyClicks(edit, name);
    return int(QDialog::Accepted);
  });
}

// The window's refusals through its buttons: a file over the model's size limit, a name over
// 32 characters, a name already taken, the 64th playlist, a playlist of more than 64 files.
TEST_F(MusicStorage, LimitsAreRefusedWithTheirMessages) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  KDB_Settings::SettingsModule().RefreshAll();
  system.sim->system_store().set_hardware_limit(1, "MusicOnHoldSizeLimit", 1);
  const QString big = Make("big.wav", 300.0);  // 2.4 MB: 2 whole MiB
  const QString hold = Make("hold.wav", 0.2);
  qtvcl::DialogRunner::ClearScript();
  TMusicOnHoldForm w;
  w.resize(720, 440);
  w.show();

  ChooseFile(big);
  QTest::mouseClick(w.btnAddFiles, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("File %1 is too big. Maximum allowed file size is 1MB.\r\nIt will not be uploaded to Velm.").arg(big));
  EXPECT_FALSE(w.Storage().FileExists(QStringLiteral("big.wav")));
  ChooseFile(hold);
  QTest::mouseClick(w.btnAddFiles, Qt::LeftButton);
  ASSERT_TRUE(w.Storage().FileExists(QStringLiteral("hold.wav")));

  const int roots = w.tvPlayLists->topLevelItemCount();
  const QString longName = QStringLiteral("Evening music for the late shift 2");  // 34 characters
  TypeName(longName + QStringLiteral("xxxxxx"));
  QTest::mouseClick(w.btnNewPlaylist, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Playlist name is too long and has been truncated to 32 symbols"));
  ASSERT_EQ(w.tvPlayLists->topLevelItemCount(), roots + 1);
  QTreeWidgetItem* evening = w.tvPlayLists->topLevelItem(roots);
  EXPECT_EQ(evening->text(0), longName.left(32));

  // A taken name (any case) is refused and asked again; Cancel then ends it.
  TypeName(QStringLiteral("SYSTEM"));
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  QTest::mouseClick(w.btnNewPlaylist, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Playlist with name 'SYSTEM' already exists. Please, try another one."));
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(w.tvPlayLists->topLevelItemCount(), roots + 1);

  // 65 files in one playlist: Apply refuses and keeps the playlists pending; 64 are stored.
  w.tvPlayLists->clearSelection();
  evening->setSelected(true);
  w.lvMusicStorage->clearSelection();
  StorageRow(w, QStringLiteral("hold.wav"))->setSelected(true);
  for (int i = 0; i < 65; ++i) QTest::mouseClick(w.btnAssign, Qt::LeftButton);
  ASSERT_EQ(TMusicOnHoldForm::PlaylistFiles(evening).size(), 65);
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Too many files in playlist: '%1'").arg(longName.left(32)));
  EXPECT_TRUE(w.PlaylistModified());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  ClickNode(w.tvPlayLists, evening->child(0));
  QTest::keyClick(w.tvPlayLists, Qt::Key_Delete);
  ASSERT_EQ(TMusicOnHoldForm::PlaylistFiles(evening).size(), 64);
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.PlaylistModified());
  KDB_Settings::SettingsModule().RefreshAll();
  const auto* lists = KDB_Settings::GlobalAudioSettings()->play_lists;
  ASSERT_GE(lists->Count(), 2);
  const auto* stored = lists->GetItem(lists->Count() - 1);
  EXPECT_EQ(stored->name, longName.left(32));
  EXPECT_EQ(stored->files->Count(), 64);

  // 63 user playlists: the next is refused before any name is asked (Cancel then drops them).
  int user = 0;
  for (int i = 0; i < w.tvPlayLists->topLevelItemCount(); ++i)
    user += TMusicOnHoldForm::NodeType(w.tvPlayLists->topLevelItem(i)) == ntPlaylist;
  for (int i = user + 1; i <= 63; ++i) ASSERT_NE(w.NewPlaylist(QStringLiteral("List %1").arg(i)), nullptr) << i;
  TypeName(QStringLiteral("One too many"));
  const int before = w.tvPlayLists->topLevelItemCount();
  QTest::mouseClick(w.btnNewPlaylist, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("You exceeded the maximum number (64) of playlists."));
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 1);
  qtvcl::DialogRunner::ClearScript();
  EXPECT_EQ(w.tvPlayLists->topLevelItemCount(), before);
  QTest::mouseClick(w.btnCloseCancel, Qt::LeftButton);
  EXPECT_FALSE(w.PlaylistModified());
}

// The same road through the window's UI-test operations.
TEST_F(MusicStorage, UITestOperationsBuildAndStoreAPlaylist) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  const QString a = Make("a.wav", 0.3), b = dir.filePath(QStringLiteral("b16.wav"));
  ASSERT_TRUE(Sox(b, {QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                      QStringLiteral("16")}, 0.3));
  TMusicOnHoldForm w;
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
  ASSERT_TRUE(wr);
  TUTCRequest r;
  const auto req = [&](const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  };
  EXPECT_TRUE(req("AddFiles", a + QLatin1Char('|') + b)->UTCSet());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("File %1 file is in unsupported format.").arg(b)));
  EXPECT_TRUE(req("NewPlaylist", QStringLiteral("Queue"))->UTCSet());
  EXPECT_TRUE(req("SelectPlaylist", QStringLiteral("Queue"))->UTCSet());
  EXPECT_TRUE(req("Find", QStringLiteral("File name"), QStringLiteral("a.wav"))->UTCTableFind());
  EXPECT_EQ(req("Assign")->UTCCommand(), 0);
  EXPECT_EQ(req("Apply")->UTCCommand(), 0);
  KDB_Settings::SettingsModule().RefreshAll();
  const auto* lists = KDB_Settings::GlobalAudioSettings()->play_lists;
  const auto* queue = lists->GetItem(lists->Count() - 1);
  EXPECT_EQ(queue->name, QStringLiteral("Queue"));
  ASSERT_EQ(queue->files->Count(), 1);
  EXPECT_EQ(queue->files->GetItem(0)->name, QStringLiteral("a.wav"));
  EXPECT_EQ(Stored().count(QStringLiteral("a.wav")), 1u);
  EXPECT_EQ(Stored().count(QStringLiteral("b16.wav")), 0u);
}

// The audio window's wrapper operations on the same window.
TEST_F(MusicStorage, AudioOperationsUploadAtOnceSelectAndChooseTheSource) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  const QString a = Make("tune.wav", 0.3);
  TMusicOnHoldForm w;
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
  ASSERT_TRUE(wr);
  TUTCRequest r;
  const auto req = [&](const char* cmd, const QString& p2 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  };
  EXPECT_EQ(req("Add", dir.filePath(QStringLiteral("missing.wav")))->UTCCommand(), 0);  // nothing
  EXPECT_EQ(Stored().count(QStringLiteral("missing.wav")), 0u);
  EXPECT_EQ(req("Add", a)->UTCCommand(), 0);
  EXPECT_EQ(Stored().count(QStringLiteral("tune.wav")), 1u);  // uploaded at once
  EXPECT_TRUE(req("PlayList", QStringLiteral("tune.wav"))->UTCSet());
  EXPECT_FALSE(req("PlayList", QStringLiteral("none.wav"))->UTCSet());
  // Each source command checks its own choice only, and "Apply" stores it.
  struct SourceCase {
    const char* command;
    QTreeWidgetItem* chosen;
    QTreeWidgetItem* other;
    KDB_Settings::TMusicOnHoldSource stored;
  };
  ASSERT_TRUE(w.AudioJackNode());
  for (const SourceCase& c : {SourceCase{"AudioInput", w.AudioJackNode(), w.SystemFilesNode(), KDB_Settings::TMusicOnHoldSource::moh_3_5mm},
                              SourceCase{"UploadedWaveFiles", w.SystemFilesNode(), w.AudioJackNode(),
                                         KDB_Settings::TMusicOnHoldSource::moh_uploaded_wav}}) {
    EXPECT_EQ(req(c.command)->UTCCommand(), 0);
    EXPECT_EQ(c.chosen->checkState(0), Qt::Checked) << c.command;
    EXPECT_EQ(c.other->checkState(0), Qt::Unchecked) << c.command;
    EXPECT_EQ(req("Apply")->UTCCommand(), 0);
    KDB_Settings::SettingsModule().RefreshAll();
    EXPECT_EQ(KDB_Settings::GlobalAudioSettings()->music_src, c.stored) << c.command;
  }
  // Nothing left to apply: still 0. "Close" closes the window itself.
  ASSERT_FALSE(w.btnApply->isEnabled());
  EXPECT_EQ(req("Apply")->UTCCommand(), 0);
  QPointer<TMusicOnHoldForm> shown = new TMusicOnHoldForm;
  shown->show();
  std::unique_ptr<TUTCGenericWrapper> closer(WrapperManager()->GetWrapper(shown));
  ASSERT_TRUE(closer);
  TUTCRequest close{};
  close.name = "Close";
  closer->SetParams(&close);
  EXPECT_EQ(closer->UTCCommand(), 0);
  closer.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 5000));
}

// A click on the state image of a music-source node, as the tree's delegate takes it.
void ClickRadio(QTreeWidget* tree, QTreeWidgetItem* node) {
  tree->scrollToItem(node);
  QStyleOptionViewItem opt;
  opt.initFrom(tree->viewport());
  opt.rect = tree->visualItemRect(node);
  opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  opt.text = node->text(0);
  const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// The music source is a pair of radios: a click on the unchecked one moves the check, a click on
// the checked one keeps it, both mark the playlists changed; without the right nothing moves.
TEST_F(MusicStorage, TheMusicSourceRadiosKeepOneChoice) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  KDB_Settings::SettingsModule().RefreshAll();
  {
    TMusicOnHoldForm w;
    w.resize(720, 440);
    w.show();
    QTreeWidgetItem* jack = w.AudioJackNode();
    QTreeWidgetItem* files = w.SystemFilesNode();
    ASSERT_TRUE(jack && files);
    const bool jackFirst = jack->checkState(0) == Qt::Checked;
    QTreeWidgetItem* chosen = jackFirst ? files : jack;
    QTreeWidgetItem* other = jackFirst ? jack : files;
    ClickRadio(w.tvPlayLists, chosen);
    EXPECT_EQ(chosen->checkState(0), Qt::Checked);
    EXPECT_EQ(other->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(w.btnApply->isEnabled());
    // Again on the checked one: it stays the choice.
    ClickRadio(w.tvPlayLists, chosen);
    EXPECT_EQ(chosen->checkState(0), Qt::Checked);
    EXPECT_EQ(other->checkState(0), Qt::Unchecked);
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    EXPECT_FALSE(w.btnApply->isEnabled());
    KDB_Settings::SettingsModule().RefreshAll();
    EXPECT_EQ(KDB_Settings::GlobalAudioSettings()->music_src, jackFirst ? KDB_Settings::TMusicOnHoldSource::moh_uploaded_wav
                                                                        : KDB_Settings::TMusicOnHoldSource::moh_3_5mm);
  }
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatView);
  TMusicOnHoldForm w;
  w.resize(720, 440);
  w.show();
  QTreeWidgetItem* jack = w.AudioJackNode();
  QTreeWidgetItem* files = w.SystemFilesNode();
  ASSERT_TRUE(jack && files);
  const Qt::CheckState jackWas = jack->checkState(0), filesWas = files->checkState(0);
  ClickRadio(w.tvPlayLists, jack);
  ClickRadio(w.tvPlayLists, files);
  EXPECT_EQ(jack->checkState(0), jackWas);
  EXPECT_EQ(files->checkState(0), filesWas);
  EXPECT_FALSE(w.btnApply->isEnabled());
}

// ---- playing --------------------------------------------------------------------------------

// What the fake players saw: each played file with the bytes it held then; a player plays until
// stopped or told that the playback ended.
struct PlayLog {
  struct Played {
    QString file;
    QByteArray bytes;
  };
  std::vector<Played> played;
  int stops = 0;
  std::function<void()> end;  // the playing player's end
  bool playing = false;
  QString endError;           // what the end reports
};

class FakeSoundPlayer : public ISoundPlayer {
public:
  explicit FakeSoundPlayer(PlayLog* log) : FLog(log) {}
  ~FakeSoundPlayer() override { Stop(); }
  bool Play(const QString& file, std::function<void()> onEnd, QString&) override {
    Stop();
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    FLog->played.push_back({file, f.readAll()});
    FLog->playing = FPlaying = true;
    FLog->end = [this, onEnd] {
      FLog->playing = FPlaying = false;
      if (onEnd) onEnd();
    };
    return true;
  }
  void Stop() override {
    if (!FPlaying) return;
    ++FLog->stops;
    FLog->playing = FPlaying = false;
    FLog->end = nullptr;
  }
  bool IsPlaying() const override { return FPlaying; }
  QString EndError() const override { return FLog->endError; }

private:
  PlayLog* FLog;
  bool FPlaying = false;
};

// The temporary folder of the test and the fake players, put back at the end.
class MusicPlaying : public MusicStorage {
protected:
  void SetUp() override {
    MusicStorage::SetUp();
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    FOldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    SetSoundPlayerFactory([this] { return std::make_unique<FakeSoundPlayer>(&log); });
  }
  void TearDown() override {
    SetSoundPlayerFactory(nullptr);
    qputenv("TMPDIR", FOldTmp);
    MusicStorage::TearDown();
  }
  // Stores the local file under its name, as an earlier session would have.
  void Store(const QString& local) {
    QString error;
    ASSERT_TRUE(THoldMusicArea().Upload(local, QFileInfo(local).fileName(), &error)) << error.toStdString();
  }
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Everything in the temporary folder, folders too unless only files are asked for.
  QStringList TempFiles(QDir::Filters kinds = QDir::AllEntries) const {
    QStringList out;
    for (QDirIterator it(tmp.path(), kinds | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      out << it.next();
    return out;
  }
  static void Select(TMusicOnHoldForm& w, const QString& name) {
    w.lvMusicStorage->clearSelection();
    const auto rows = w.lvMusicStorage->findItems(name, Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1) << name.toStdString();
    w.lvMusicStorage->setCurrentItem(rows[0]);
    rows[0]->setSelected(true);
  }
  static bool ShowsPlay(const TMusicOnHoldForm& w) {
    return !w.btnPlay->isHidden() && w.btnStop->isHidden() && w.miPlay->text() == QLatin1String("&Play") && !w.IsPlaying();
  }
  static bool ShowsStop(const TMusicOnHoldForm& w) {
    return w.btnPlay->isHidden() && !w.btnStop->isHidden() && w.miPlay->text() == QLatin1String("&Stop") && w.IsPlaying();
  }

  QTemporaryDir tmp;
  PlayLog log;

private:
  QByteArray FOldTmp;
};

TEST_F(MusicPlaying, PlayDownloadsTheSelectedFileIntoAPrivateCopyThatGoesWithTheWindow) {
  const QString first = Make("first.wav", 0.4), second = Make("second.wav", 0.7);
  Store(first);
  Store(second);
  auto* w = new TMusicOnHoldForm;
  w->show();
  EXPECT_TRUE(!w->btnPlay->isHidden() && w->btnStop->isHidden());
  EXPECT_EQ(w->miPlay->text(), QStringLiteral("Play"));  // before the first playback
  w->lvMusicStorage->clearSelection();
  EXPECT_FALSE(w->btnPlay->isEnabled());
  EXPECT_FALSE(w->miPlay->isEnabled());
  EXPECT_FALSE(w->PlaySelected());
  EXPECT_TRUE(log.played.empty());

  Select(*w, QStringLiteral("second.wav"));
  EXPECT_TRUE(w->btnPlay->isEnabled());
  w->btnPlay->click();
  ASSERT_EQ(log.played.size(), 1u);
  const QString copy = log.played[0].file;
  EXPECT_EQ(log.played[0].bytes, Bytes(second)) << "the selected file's bytes";
  // In a folder of its own inside the temporary folder that only the owner may enter.
  const QFileInfo folder(QFileInfo(copy).absolutePath());
  EXPECT_EQ(folder.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
  const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther |
                      QFileDevice::ExeGroup | QFileDevice::ExeOther;
  EXPECT_EQ(folder.permissions() & others, QFileDevice::Permissions()) << "only its owner may enter";
  EXPECT_TRUE(ShowsStop(*w));
  EXPECT_TRUE(w->btnStop->isEnabled());

  // Stop; playing again takes the copy already made.
  w->btnStop->click();
  EXPECT_EQ(log.stops, 1);
  EXPECT_TRUE(ShowsPlay(*w));
  w->miPlay->trigger();  // the popup's Play
  ASSERT_EQ(log.played.size(), 2u);
  EXPECT_EQ(log.played[1].file, copy);
  EXPECT_TRUE(ShowsStop(*w));
  w->miPlay->trigger();  // now Stop
  EXPECT_EQ(log.stops, 2);
  EXPECT_TRUE(ShowsPlay(*w));

  // Another file while one plays: the first stops, the other plays.
  w->btnPlay->click();
  Select(*w, QStringLiteral("first.wav"));
  w->btnPlay->click();
  ASSERT_EQ(log.played.size(), 4u);
  EXPECT_EQ(log.stops, 3);
  EXPECT_EQ(log.played[3].bytes, Bytes(first));
  EXPECT_TRUE(ShowsStop(*w));

  // The end of the playback brings Play back.
  ASSERT_TRUE(log.end);
  std::function<void()> end = std::move(log.end);
  log.end = nullptr;
  end();
  EXPECT_TRUE(ShowsPlay(*w));
  EXPECT_FALSE(log.playing);
  // A playback that failed on its way says why.
  const int messages = int(SuppressedMessages().size());
  w->btnPlay->click();
  log.endError = QStringLiteral("Connection refused");
  end = std::move(log.end);
  log.end = nullptr;
  end();
  log.endError.clear();
  EXPECT_TRUE(ShowsPlay(*w));
  ASSERT_EQ(int(SuppressedMessages().size()), messages + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Media player error occured\nConnection refused"));

  // Closing the window while playing stops it; the copies go with the window.
  w->btnPlay->click();
  ASSERT_TRUE(log.playing);
  EXPECT_EQ(TempFiles().size(), 3) << "the folder and both copies";
  const int stops = log.stops;
  w->close();
  EXPECT_FALSE(log.playing);
  EXPECT_EQ(log.stops, stops + 1);
  delete w;
  EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(QLatin1Char(',')).toStdString();
}

TEST_F(MusicPlaying, AFileNotYetUploadedPlaysFromItsLocalFile) {
  const QString local = Make("fresh.wav", 0.3);
  TMusicOnHoldForm w;
  w.AddFiles({local});
  Select(w, QStringLiteral("fresh.wav"));
  ASSERT_TRUE(w.PlaySelected());
  ASSERT_EQ(log.played.size(), 1u);
  EXPECT_EQ(log.played[0].file, local);
  EXPECT_TRUE(TempFiles().isEmpty()) << "nothing downloaded";
}

TEST_F(MusicPlaying, AFailedDownloadIsShownAndLeavesNothingBehind) {
  const QString gone = Make("gone.wav", 0.3);
  Store(gone);
  TMusicOnHoldForm w;
  Select(w, QStringLiteral("gone.wav"));
  // Deleted on the system after the window listed it.
  QString error;
  ASSERT_TRUE(THoldMusicArea().Delete(QStringLiteral("gone.wav"), &error));
  EXPECT_FALSE(w.PlaySelected());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Cannot download \"gone.wav\"\n")))
      << SuppressedMessages().last().toStdString();
  EXPECT_GT(SuppressedMessages().last().size(), QStringLiteral("Cannot download \"gone.wav\"\n").size()) << "with the reason";
  EXPECT_TRUE(log.played.empty());
  EXPECT_TRUE(ShowsPlay(w));
  EXPECT_TRUE(TempFiles(QDir::Files).isEmpty()) << TempFiles().join(QLatin1Char(',')).toStdString();
}

TEST_F(MusicPlaying, WithoutASoundToolTheMediaPlayerErrorIsShown) {
  SetSoundPlayerFactory(nullptr);  // the desktop's sound tool, which this PATH lacks
  const QString local = Make("quiet.wav", 0.3);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", tmp.path().toLocal8Bit());
  TMusicOnHoldForm w;
  w.AddFiles({local});
  Select(w, QStringLiteral("quiet.wav"));
  const bool played = w.PlaySelected();
  qputenv("PATH", path);
  EXPECT_FALSE(played);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Media player error occured\nNo sound player was found (paplay or aplay)."));
  EXPECT_TRUE(ShowsPlay(w));
}

// The sound tool's player with a stand-in tool on PATH: the file goes as one argument, Stop ends
// the tool, and a tool that ends by itself runs the end handler once.
TEST(SoundToolPlayer, PlaysThroughTheToolAndStopsIt) {
  QTemporaryDir bin;
  const QString out = bin.filePath(QStringLiteral("args.txt"));
  const auto tool = [&](const char* name, const QString& body) {
    QFile f(bin.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out + "'\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  tool("aplay", QStringLiteral("exec sleep 30"));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toLocal8Bit());
  const QString file = bin.filePath(QStringLiteral("a b;$(touch x).wav"));
  std::unique_ptr<ISoundPlayer> p = NewSoundPlayer();
  QString error;
  int ends = 0;
  ASSERT_TRUE(p->Play(file, [&] { ++ends; }, error)) << error.toStdString();
  EXPECT_TRUE(p->IsPlaying());
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(out) && t.elapsed() < 10000) QThread::msleep(20);
  QThread::msleep(50);
  {
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("1\n") + file + QLatin1Char('\n'));
  }
  EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("x")))) << "no shell read the name";
  p->Stop();
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_EQ(ends, 0) << "Stop runs no end handler";

  // paplay comes before aplay; one that ends by itself.
  tool("paplay", QStringLiteral("exit 0"));
  ASSERT_TRUE(p->Play(file, [&] {
    ++ends;
    p.reset();  // the handler may destroy the player
  }, error)) << error.toStdString();
  t.restart();
  while (ends == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(p);

  // A tool that fails: its own words are the reason.
  tool("paplay", QStringLiteral("echo 'Connection failure: refused' >&2; exit 1"));
  p = NewSoundPlayer();
  ASSERT_TRUE(p->Play(file, [&] { ++ends; }, error)) << error.toStdString();
  t.restart();
  while (ends == 1 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  qputenv("PATH", path);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(p->EndError(), QStringLiteral("Connection failure: refused"));
}

}  // namespace
