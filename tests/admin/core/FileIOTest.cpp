// The windows' file access against velmsim: listings and the source/compiled notes, transfers in
// both directions, downloads that replace their target only when they completed, failures as the
// program's exceptions (also on a worker thread), sizes as text and the update service's queries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "sim/Velmsim.h"

#include "../../sim/SimTestSupport.h"
#include "CoreTestEnvironment.h"
#include "LibraryRoutines.h"

namespace {

constexpr const char* kPassword = "FileIO-Test-Pw1";
constexpr std::int32_t kTftp = 14;
constexpr std::int32_t kMusicHold = 15;

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray pattern(int n) {
  QByteArray b(n, '\0');
  for (int i = 0; i < n; ++i) b[i] = char((i * 131 + 7) & 0xFF);
  return b;
}

class FileIO : public ::testing::Test {
protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((144u << 8) | 1u);
    o.admin_password = kPassword;
    o.state_file = (dir.path() + QStringLiteral("/sim/state.sqlite")).toStdString();
    QDir().mkpath(dir.path() + QStringLiteral("/sim"));
    QDir().mkpath(local());
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.144.1"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    disconnect_from_velm();
    sim.reset();
  }
  QString local() const { return dir.path() + QStringLiteral("/local"); }
  void put(bool streamer, int area, const std::string& name, const QByteArray& data) {
    ASSERT_TRUE(SimPutFile(*sim, streamer, area, name, data.toStdString()));
  }
  QByteArray get(bool streamer, int area, const std::string& name) {
    return QByteArray::fromStdString(SimGetFile(*sim, streamer, area, name));
  }
  QStringList localEntries() const { return QDir(local()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  QTemporaryDir dir;
  std::unique_ptr<Velmsim> sim;
};

constexpr bool FM = false;  // the file manager's areas
constexpr bool ST = true;   // the streamer's

TEST_F(FileIO, FolderAndFileListingsOfAnArea) {
  ASSERT_TRUE(SimMakeDir(*sim, kTftp, "phones"));
  ASSERT_TRUE(SimMakeDir(*sim, kTftp, "cfg"));
  put(FM, kTftp, "root.txt", "r");
  put(FM, kTftp, "phones/b.cfg", "b");
  put(FM, kTftp, "phones/a.cfg", "a");

  QStringList got;
  VelmTFTPRootGetFileList(got, kTftp);
  EXPECT_EQ(got, QStringList{QStringLiteral("root.txt")});
  VelmTFTPGetDirectoryList(QString(), got, kTftp);
  EXPECT_EQ(got, (QStringList{QStringLiteral("cfg"), QStringLiteral("phones")}));
  VelmTFTPGetFileList(QStringLiteral("phones"), got, kTftp);
  EXPECT_EQ(got, (QStringList{QStringLiteral("a.cfg"), QStringLiteral("b.cfg")}));
  // Each listing starts afresh.
  EXPECT_EQ(SCA_VelmGetFileList(QStringLiteral("cfg"), kTftp), QStringList{});

  put(ST, kMusicHold, "tune.wav", pattern(3000));
  put(ST, kMusicHold, "bell.wav", pattern(10));
  TFMFileList files;
  files.Add(QStringLiteral("stale"), 1);
  StreamerGetFileListEx(files, kMusicHold);
  ASSERT_EQ(files.Count(), 2);
  EXPECT_EQ(files.Items(0)->Name(), QStringLiteral("bell.wav"));
  EXPECT_EQ(files.Items(0)->Size(), 10);
  EXPECT_EQ(files.Find(QStringLiteral("TUNE.WAV"))->Size(), 3000);
}

TEST_F(FileIO, AutoAttendantListingsTagAreasAndNoteSourceAndCompiledFiles) {
  for (const char* d : {"Night", "day"}) ASSERT_TRUE(SimMakeDir(*sim, FIO_AREA_AA_SYS, d));
  for (const char* d : {"Main", "alt"}) ASSERT_TRUE(SimMakeDir(*sim, FIO_AREA_AA_USER, d));
  put(FM, FIO_AREA_AA_USER, "Main/main.xml", "<x/>");
  put(FM, FIO_AREA_AA_USER, "Main/main.VXML", "<v/>");
  put(FM, FIO_AREA_AA_USER, "alt/alt.xml", "<x/>");

  const QList<TFMTaggedName> full = VelmGetDirListFull(QString());
  const QList<TFMTaggedName> want = {{QStringLiteral("alt"), FIO_AREA_AA_USER},
                                     {QStringLiteral("day"), FIO_AREA_AA_SYS},
                                     {QStringLiteral("Main"), FIO_AREA_AA_USER},
                                     {QStringLiteral("Night"), FIO_AREA_AA_SYS}};
  EXPECT_EQ(full, want);

  EXPECT_EQ(VelmGetFileListUser(QStringLiteral("Main")).size(), 2);
  EXPECT_TRUE(VelmFileListSource());
  EXPECT_TRUE(VelmFileListCompiled());
  VelmGetDirListSys(QString());  // resets both notes
  EXPECT_FALSE(VelmFileListSource());
  EXPECT_FALSE(VelmFileListCompiled());
  VelmGetFileListUser(QStringLiteral("alt"));
  EXPECT_TRUE(VelmFileListSource());
  EXPECT_FALSE(VelmFileListCompiled());
}

TEST_F(FileIO, UploadsAndDownloadsKeepEveryByte) {
  const QByteArray data = pattern(300000) + QByteArray("\r\nline\n");
  writeAll(local() + QStringLiteral("/up.bin"), data);
  ASSERT_TRUE(SimMakeDir(*sim, kTftp, "dir"));
  VelmTFTPSendFile(local() + QStringLiteral("/up.bin"), QStringLiteral("dir/up.bin"), kTftp);
  EXPECT_EQ(get(FM, kTftp, "dir/up.bin"), data);

  // The local path loses its double quotes.
  VelmTFTPGetFile(QLatin1Char('"') + local() + QLatin1Char('"'), QStringLiteral("dir"), QStringLiteral("up.bin"),
                  kTftp);
  EXPECT_EQ(readAll(local() + QStringLiteral("/up.bin")), data);

  VelmTFTPRenameFile(QStringLiteral("dir/up.bin"), QStringLiteral("dir/renamed.bin"), kTftp);
  EXPECT_EQ(SCA_VelmGetFileList(QStringLiteral("dir"), kTftp), QStringList{QStringLiteral("renamed.bin")});
  VelmTFTPDeleteFile(QStringLiteral("dir/renamed.bin"), kTftp);
  EXPECT_TRUE(SCA_VelmGetFileList(QStringLiteral("dir"), kTftp).isEmpty());

  // Speaker music travels under the local file's name.
  const QByteArray music = pattern(5000);
  writeAll(local() + QStringLiteral("/song.wav"), music);
  std::vector<int> seen;
  VelmSpeakerMusicSendFile(local() + QStringLiteral("/song.wav"),
                           [](std::int32_t p, void* d) {
                             static_cast<std::vector<int>*>(d)->push_back(p);
                             return true;
                           },
                           &seen);
  EXPECT_EQ(seen, std::vector<int>{100});
  EXPECT_EQ(get(FM, FIO_AREA_SPEAKER, "song.wav"), music);
  QFile::remove(local() + QStringLiteral("/song.wav"));
  VelmSpeakerMusicGetFile(local() + QStringLiteral("/song.wav"));
  EXPECT_EQ(readAll(local() + QStringLiteral("/song.wav")), music);
  VelmSpeakerMusicDeleteFile(QStringLiteral("song.wav"));
  QStringList left;
  VelmSpeakerMusicGetFileList(left);
  EXPECT_TRUE(left.isEmpty());
  EXPECT_EQ(localEntries(), (QStringList{QStringLiteral("song.wav"), QStringLiteral("up.bin")}));

  // Log files come from their folder into the local one under their own name.
  ASSERT_TRUE(SimMakeDir(*sim, FIO_AREA_LOG, "sys"));
  put(FM, FIO_AREA_LOG, "sys/messages.log", "line 1\nline 2\n");
  EXPECT_EQ(VelmGetLogDirList(QString()), QStringList{QStringLiteral("sys")});
  EXPECT_EQ(VelmGetLogFileList(QStringLiteral("sys")), QStringList{QStringLiteral("messages.log")});
  VelmGetLogFile(local(), QStringLiteral("sys"), QStringLiteral("messages.log"));
  EXPECT_EQ(readAll(local() + QStringLiteral("/messages.log")), QByteArray("line 1\nline 2\n"));

  // Operator-group prompts are renamed and deleted in their own area.
  put(ST, FIO_AREA_ACD_USER, "q1.wav", pattern(64));
  WAV_VelmRenameACDWav(QStringLiteral("q1.wav"), QStringLiteral("q2.wav"));
  EXPECT_EQ(WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER), QStringList{QStringLiteral("q2.wav")});
  WAV_VelmDeleteACDWav(QStringLiteral("q2.wav"));
  EXPECT_TRUE(WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER).isEmpty());
}

// A download that fails, is cancelled or names a file outside the folder leaves the local target
// as it was and no temporary file behind.
TEST_F(FileIO, DownloadsReplaceTheirTargetOnlyWhenComplete) {
  put(ST, kMusicHold, "hold.wav", pattern(400000));
  const QString target = local() + QStringLiteral("/hold.wav");
  struct Case {
    const char* what;
    std::function<void()> run;
    bool throws;
  };
  const std::vector<Case> cases = {
      {"missing remote file",
       [&] { StreamerReceiveFile(QStringLiteral("nothing.wav"), target, kMusicHold, nullptr, nullptr); }, true},
      {"cancelled at the first report",
       [&] {
         StreamerReceiveFile(QStringLiteral("hold.wav"), target, kMusicHold,
                             [](std::int32_t, void*) { return false; }, nullptr);
       },
       false},
      {"name with a folder", [&] { VelmGetLogFile(local(), QString(), QStringLiteral("../hold.wav")); }, true},
      {"name ..", [&] { VelmTFTPGetFile(local(), QString(), QStringLiteral(".."), kTftp); }, true},
  };
  for (const Case& c : cases) {
    writeAll(target, "previous contents");
    bool threw = false;
    try {
      c.run();
    } catch (const EVelmError&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws) << c.what;
    EXPECT_EQ(readAll(target), QByteArray("previous contents")) << c.what;
    EXPECT_EQ(localEntries(), QStringList{QStringLiteral("hold.wav")}) << c.what;
  }
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/hold.wav")));

  // Completed, with progress to the end.
  std::vector<int> seen;
  StreamerReceiveFile(QStringLiteral("hold.wav"), target, kMusicHold,
                      [](std::int32_t p, void* d) {
                        static_cast<std::vector<int>*>(d)->push_back(p);
                        return true;
                      },
                      &seen);
  EXPECT_EQ(readAll(target), pattern(400000));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(localEntries(), QStringList{QStringLiteral("hold.wav")});
}

TEST_F(FileIO, LibraryFailuresComeOutAsExceptionsOnEveryThread) {
  try {
    VelmTFTPDeleteFile(QStringLiteral("no-such-file"), kTftp);
    ADD_FAILURE() << "no exception";
  } catch (const EVelmDllException& e) {
    EXPECT_FALSE(e.Message().isEmpty());
  }
  // Creating a folder that exists is not reported.
  ASSERT_TRUE(SimMakeDir(*sim, kTftp, "there"));
  EXPECT_NO_THROW(VelmTFTPCreateDir(QStringLiteral("there"), kTftp));

  QString workerError;
  QStringList workerList;
  std::thread worker([&] {
    try {
      VelmTFTPDeleteFile(QStringLiteral("no-such-file"), kTftp);
    } catch (const EVelmDllException& e) {
      workerError = e.Message();
    }
    workerList = SCA_VelmGetDirList(QString(), kTftp);  // the failure before is not carried over
  });
  worker.join();
  EXPECT_FALSE(workerError.isEmpty());
  EXPECT_EQ(workerList, QStringList{QStringLiteral("there")});
}

TEST_F(FileIO, UpdateServiceQueries) {
  Globals().optVelmBoxIPAddress = QStringLiteral("127.0.144.1");
  EXPECT_EQ(GetVelmLarkSystemStatus(), 2);  // velmsim's card has no partitions yet

  Globals().optVelmBoxIPAddress = QStringLiteral("127.0.144.250");  // nobody there
  const qsizetype before = SuppressedMessages().size();
  EXPECT_EQ(GetVelmLarkSystemStatus(), 100);
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("Can not connect to velmupdate aplication")));

  LibraryInstallerStart("127.0.144.1");
  EXPECT_TRUE(AsyncOperationsAreSupportedByVelm());
  EXPECT_TRUE(RPMMaintenanceIsSupportedByVelm());
  EXPECT_FALSE(InterfaceIsSupportedByVelmUpdate(QStringLiteral("{00000000-0000-0000-0000-000000000000}")));
  LibraryInstallerFinish();
}

TEST(FileIOText, SizesAsText) {
  QLocale::setDefault(QLocale::c());
  struct Case {
    std::int64_t size;
    int precision;
    const char* text;
  };
  const Case cases[] = {
      {0, 2, "0.00 bytes"},
      {1024, 0, "1024 bytes"},
      {1025, 2, "1.00 KB"},
      {1536, 1, "1.5 KB"},
      {1048576, 0, "1024 KB"},
      {1048577 * 3, 1, "3.0 MB"},
      {std::int64_t(5) << 40, 0, "5120 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeToStr(c.size, c.precision), QLatin1String(c.text)) << c.size;
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(SizeToStr(1536, 1), QStringLiteral("1,5 KB"));
  // No thousands separator in a locale that groups digits.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(SizeToStr(1024, 0), QStringLiteral("1024 bytes"));
  EXPECT_EQ(SizeToStr(std::int64_t(5) << 40, 1), QStringLiteral("5120.0 GB"));
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(SizeToStr(1048576, 2), QStringLiteral("1024,00 KB"));
  QLocale::setDefault(QLocale::c());
}

TEST(FileIOText, StorageCardResults) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "Format Sucessfull"},
      {1, "No CompactFlash"},
      {2, "Failed To Create Partition Table"},
      {3, "Failed to remove existing partition table"},
      {4, "Failed to format partition"},
      {5, "Failed To Mount partition"},
      {100, "Unknown Result"},
      {6, "Unknown Result"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(GetVelmLarkRunCmdStatusStr(status), QLatin1String(text));
}

TEST(FileIOText, FileListFindsIgnoringCaseAndOwnsItsEntries) {
  TFMFileList list;
  list.Add(QStringLiteral("Alpha.wav"), 10);
  list.Add(QStringLiteral("beta.wav"), 20);
  list.Add(QStringLiteral("ALPHA.WAV"), 30);
  EXPECT_EQ(list.Find(QStringLiteral("alpha.WAV"))->Size(), 10);  // the first match
  EXPECT_EQ(list.Find(QStringLiteral("gamma")), nullptr);
  list.Delete(QStringLiteral("gamma"));  // nothing
  EXPECT_EQ(list.Count(), 3);
  list.Delete(QStringLiteral("alpha.wav"));
  EXPECT_EQ(list.Find(QStringLiteral("alpha.wav"))->Size(), 30);

  TFMFileList copy;
  copy.Add(QStringLiteral("old"), 1);
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(0)->Name(), QStringLiteral("beta.wav"));
  EXPECT_NE(copy.Items(0), list.Items(0));  // copies, not shared entries
  copy.Remove(copy.Items(0));
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
