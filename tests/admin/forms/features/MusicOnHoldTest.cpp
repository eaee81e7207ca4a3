// The queued music storage against velmsim (127.0.0.242) with WAV files made by sox: adding,
// replacing (names compare as the system compares them: "Song.WAV" replaces "song.wav"),
// deleting and applying, sizes and totals, and downloading; the Music on Hold window: wrong
// formats refused with their message, the model's size limits, playlists stored with the files.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "MusicOnHoldForm.h"
#include "MusicOnHoldTypes.h"
#include "ScreenPicture.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "kdb/modules/GlobalSettings.h"
#include "sim/Sim_System_Store.h"
#include "utc/UTCWrapper.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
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
  Globals().CurrLogUsrAdminProfile.Access.fill(aatYes);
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
  EXPECT_EQ(QFileInfo(to.filePath(QStringLiteral("hold.wav"))).size(), QFileInfo(good).size());
  EXPECT_EQ(QFileInfo(to.filePath(QStringLiteral("intro.wav"))).size(), QFileInfo(other).size());
  // One file to a file name.
  w.lvMusicStorage->clearSelection();
  w.lvMusicStorage->topLevelItem(1)->setSelected(true);
  const QString single = to.filePath(QStringLiteral("copy.wav"));
  ASSERT_TRUE(w.DownloadSelected(single));
  EXPECT_GT(QFileInfo(single).size(), 0);
}

TEST_F(MusicStorage, TheStorageLimitTurnsTheSpaceRedAndBlocksApply) {
  Globals().CurrLogUsrAdminProfile.Access.fill(aatYes);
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


// The same road through the window's UI-test operations.
TEST_F(MusicStorage, UITestOperationsBuildAndStoreAPlaylist) {
  Globals().CurrLogUsrAdminProfile.Access.fill(aatYes);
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
  Globals().CurrLogUsrAdminProfile.Access.fill(aatYes);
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
  EXPECT_EQ(req("AudioInput")->UTCCommand(), 0);
  EXPECT_EQ(req("UploadedWaveFiles")->UTCCommand(), 0);
}

}  // namespace
