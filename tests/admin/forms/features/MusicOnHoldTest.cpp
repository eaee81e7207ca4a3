// The queued music storage against velmsim (127.0.0.242) with WAV files made by sox: adding,
// replacing (names compare as the system compares them: "Song.WAV" replaces "song.wav"),
// deleting and applying, sizes and totals, and downloading.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "MusicOnHoldTypes.h"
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

}  // namespace
