// Projects and schedules on a velmsim (127.0.0.181): the seeded system project, a new project
// built, compiled through the library's builder, uploaded through the staging folder, renamed and
// deleted; schedules stored and read back; the working folders.
#include "core/ServerRecords.h"

#include "AACompile.h"
#include "AAProjectFile.h"
#include "AAProjectFixture.h"
#include "AAProjectManager.h"
#include "Scheduler_Classes.h"

#include "CoreTestEnvironment.h"
#include "LibraryRoutines.h"
#include "../../../sim/SimTestSupport.h"

#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/FileIO.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "sim/Velmsim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {

// SetUp hands this to the simulator as its administrator password and then logs in with it, so
// both uses must keep taking the same constant.
constexpr const char* kPassword = "AA-Test-Pw1";
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

QByteArray ulawPrompt(int samples) { return aatest::UlawPrompt(samples); }

// ASSERT_TRUE returns from this helper alone, which is why it is void: the calling test records
// the failure and goes on. The data is flushed and the file closed when f leaves its scope.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Tests for well-formed XML: --noout suppresses the parsed document and --nonet keeps xmllint from
// fetching anything over the network. What it wrote to standard error goes to out, for the text of
// a failed assertion.
bool xmllint(const QString& path, QString* out = nullptr) {
  QProcess p;
  p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
  p.waitForFinished(30000);
  if (out) *out = QString::fromUtf8(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder, its own state file and a freshly seeded simulator. A test can therefore rename or delete
// projects without upsetting the next.
class ProjectsSim : public ::testing::Test {
protected:
  void SetUp() override {
    // Points the user's runtime folder into the temporary one before the simulator and the global
    // classes exist. The variable holds for the whole process and is not put back; the next SetUp
    // sets it anew.
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("rt")).toLocal8Bit());
    QDir().mkpath(dir.filePath(QStringLiteral("rt")));
    Velmsim_Options o;
    // Must stay the address that CoreLogin connects to below.
    o.address = loopback(181u);
    o.admin_password = kPassword;
    o.seed_auto_attendant = true;
    o.state_file = (dir.path() + QStringLiteral("/sim/state.sqlite")).toStdString();
    // Made before the simulator is built, because SQLite creates a missing database file but not
    // the folder around it.
    QDir().mkpath(dir.path() + QStringLiteral("/sim"));
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.181"), QLatin1String(kPassword)));
    InitGlobalClasses();
  }
  // Undoes SetUp from its end: the global classes go first, then the connection, and the simulator
  // last, so that it is still running while the client disconnects.
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
    sim.reset();
  }

  // The Office project in its working folder with its prompt files.
  QString buildOffice(TAAScript& s) {
    aatest::BuildOfficeProject(s);
    const QString work = AA_ProjectWorkDir(s.Name);
    // EXPECT and not ASSERT, since the ASSERT macros need a function that returns void and this
    // one returns the folder.
    EXPECT_FALSE(work.isEmpty());
    // File names are appended straight to work, so AA_ProjectWorkDir has to return a path that
    // ends in a slash.
    for (const char* f : {"welcome.wav", "menu.wav", "transfer.wav", "busy.wav", "notfound.wav"})
      writeFile(work + QLatin1String(f), ulawPrompt(800));
    EXPECT_TRUE(TTTS_ManagerStandIn::desc(work + QStringLiteral("welcome.desc")));
    QString error;
    EXPECT_TRUE(AA_SaveProjectFile(work + s.Name + QStringLiteral(".xml"), s, error)) << error.toStdString();
    return work;
  }
  // Writes the description that lies beside welcome.wav. Lines end in CR LF and the blanks in the
  // Text value are percent-encoded. The struct may stand below buildOffice because member function
  // bodies are compiled against the complete class.
  struct TTTS_ManagerStandIn {
    static bool desc(const QString& path) {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly)) return false;
      f.write("[TextToSpeechFileInfo]\r\nVersion=1\r\nText=Welcome%20to%20the%20office.\r\nSpeaker=anna\r\n");
      return true;
    }
  };
  // Asks for the remote list again at each call, so a test can look before and after a change. The
  // match is exact, case included; the record is returned as a copy that outlives the list, or
  // nullopt if no name fits.
  std::optional<TAAProjectRecord> find(const QString& name) {
    for (const TAAProjectRecord& r : AA_GetRemoteList())
      if (r.Name == name) return r;
    return std::nullopt;
  }

  QTemporaryDir dir;
  std::unique_ptr<Velmsim> sim;
};

}  // namespace

TEST_F(ProjectsSim, SeededSystemProjectDownloadsWithItsExamplePrompts) {
  const auto main = find(QStringLiteral("Main"));
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Status, psSystem);
  EXPECT_TRUE(main->HasSource);
  EXPECT_EQ(WAV_VelmGetFileListByLanguage(0), (QStringList{QStringLiteral("goodbye.wav"), QStringLiteral("please_hold.wav")}));
  EXPECT_EQ(WAV_VelmGetFileListByLanguage(480).size(), 2);

  QString error;
  std::vector<QString> seen;
  // The callback is asked once for each file copied; its third argument is the source, and
  // returning true lets the download go on. Collecting the sources gives the number of files
  // checked below.
  ASSERT_TRUE(AA_DownloadProject(*main, QStringLiteral("Main"), 0,
                                 [&](int, int, const QString& from, const QString&) {
                                   seen.push_back(from);
                                   return true;
                                 },
                                 error))
      << QString(error).replace(QLatin1Char('\r'), QLatin1Char(' ')).toStdString();
  const QString work = AA_ProjectWorkDir(QStringLiteral("Main"));
  TAAScript s;
  ASSERT_TRUE(AA_LoadProjectFile(work + QStringLiteral("Main.xml"), s, error)) << error.toStdString();
  EXPECT_EQ(s.Dialogs.Count(), 1);
  EXPECT_TRUE(QFile::exists(work + QStringLiteral("welcome.wav")));
  EXPECT_EQ(seen.size(), 3u);  // the project's two files and one example prompt

  // Cancel stops before the next file.
  int calls = 0;
  // The first call makes calls 1 and answers true, the second makes it 2 and answers false, so the
  // download ends after one file has been let through.
  EXPECT_FALSE(AA_DownloadProject(*main, QStringLiteral("Main2"), 0, [&](int, int, const QString&, const QString&) {
    return ++calls < 2;
  }, error));
  EXPECT_EQ(error, QStringLiteral("Copying was canceled by user!"));
}

TEST_F(ProjectsSim, WorkingFoldersBelongToTheUserAlone) {
  const QString root = GetLocalProjectDir();
  struct stat st {};
  // encodeName turns the QString into the local byte form of a path that ::stat expects.
  ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &st), 0);
  // The mask drops the file type bits that st_mode also carries; 0700 leaves read, write and
  // search to the owner and nothing to group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The stat that follows succeeds only if this call has also created the folder, as nothing else
  // in the test does.
  const QString work = AA_ProjectWorkDir(QStringLiteral("Office"));
  ASSERT_EQ(::stat(QFile::encodeName(work).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A name that would lead out of the root gives an empty path instead of a folder, and so does an
  // empty name. Callers have to check for that before they append a file name.
  EXPECT_TRUE(AA_ProjectWorkDir(QStringLiteral("../evil")).isEmpty());
  EXPECT_TRUE(AA_ProjectWorkDir(QString()).isEmpty());
}

TEST_F(ProjectsSim, NewProjectIsCompiledUploadedRenamedAndDeleted) {
  TAAScript s;
  const QString work = buildOffice(s);
  QString lint;
  // The saved project is checked before the compile, so a malformed project file is not mistaken
  // for a fault of the compiled output.
  ASSERT_TRUE(xmllint(work + QStringLiteral("Office.xml"), &lint)) << lint.toStdString();

  TVXMLErrorList errors;
  const QString vxml = work + QStringLiteral("Office.vxml");
  ASSERT_TRUE(AA_CompileProject(s, vxml, errors)) << errors.FormatErrors(s).join(QLatin1Char('\n')).toStdString();
  // The return value and the messages are checked apart: a compile that succeeds may still have
  // filled the list.
  EXPECT_GT(errors.LowestSeverity(), 0);
  ASSERT_TRUE(xmllint(vxml, &lint)) << lint.toStdString();

  // True is passed here, where Office.vxml has just been compiled; the other tests pass false and
  // do not compile.
  TFileList files = AA_ProjectFiles(s, work, true);
  QStringList problems;
  ASSERT_TRUE(AA_CheckLocalFiles(files, problems)) << problems.join(QLatin1Char('\n')).toStdString();
  QString error;
  ASSERT_TRUE(AA_UploadProject(s.Name, files, {}, error)) << error.toStdString();
  auto office = find(QStringLiteral("Office"));
  ASSERT_TRUE(office);
  EXPECT_EQ(office->Status, psCompiled);
  EXPECT_TRUE(office->HasSource);
  QStringList remote = VelmGetFileListUser(QStringLiteral("Office"));
  // The listing's order is not relied on. The sort is case-sensitive, so capitals come first: the
  // two Office files stand before busy.wav, and .vxml before .xml.
  remote.sort();
  EXPECT_EQ(remote, (QStringList{QStringLiteral("Office.vxml"), QStringLiteral("Office.xml"), QStringLiteral("busy.wav"),
                                 QStringLiteral("menu.wav"), QStringLiteral("notfound.wav"), QStringLiteral("transfer.wav"),
                                 QStringLiteral("welcome.desc"), QStringLiteral("welcome.wav")}));
  // No staging folder is left in the list.
  for (const QString& d : VelmGetDirListUser(QStringLiteral("/"))) EXPECT_FALSE(d.startsWith(QLatin1Char('.'))) << d.toStdString();

  // Left empty on purpose: no schedule uses the project, so neither the rename nor the delete has
  // a reason to be refused.
  TAAScheduleList schedules;
  ASSERT_TRUE(AA_RenameProject(QStringLiteral("Office"), QStringLiteral("Front"), schedules, error)) << error.toStdString();
  EXPECT_FALSE(find(QStringLiteral("Office")));
  ASSERT_TRUE(find(QStringLiteral("Front")));
  ASSERT_TRUE(AA_DeleteProject(QStringLiteral("Front"), schedules, error)) << error.toStdString();
  EXPECT_FALSE(find(QStringLiteral("Front")));
}

TEST_F(ProjectsSim, FailedUploadKeepsTheOldProject) {
  TAAScript s;
  const QString work = buildOffice(s);
  QString error;
  // This upload has to succeed first, as it puts the project on the system that the failures below
  // must leave alone.
  ASSERT_TRUE(AA_UploadProject(s.Name, AA_ProjectFiles(s, work, false), {}, error)) << error.toStdString();
  const QStringList before = VelmGetFileListUser(QStringLiteral("Office"));

  // A file that cannot be read stops the upload; so does a cancel.
  TFileList broken = AA_ProjectFiles(s, work, false);
  // AddFile only notes the entry; missing.wav is never written. The dialog name, the 2 and the 0
  // serve to say where the file is used, and come back in the message as "action row# 2,
  // Prompt#0".
  broken.AddFile(work + QStringLiteral("missing.wav"), {}, ftWavFile, QStringLiteral("Root_dialog"), 2, 0);
  QStringList problems;
  EXPECT_FALSE(AA_CheckLocalFiles(broken, problems));
  ASSERT_EQ(problems.size(), 1);
  EXPECT_EQ(problems[0], QStringLiteral("Could not locate file  dialog \"Root_dialog\", action row# 2, Prompt#0 \"missing.wav\""));
  // Sent in spite of the failed check, to show that the upload itself stops as well. No callback
  // is given for refused files, so nobody is asked and the first failure ends it.
  EXPECT_FALSE(AA_UploadProject(s.Name, broken, {}, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Could not copy file \""))) << error.toStdString();
  EXPECT_EQ(VelmGetFileListUser(QStringLiteral("Office")), before);
  // Answers true while the first argument is below 2 and false from 2 on, so the cancel comes
  // partway through and not before the upload has begun.
  EXPECT_FALSE(AA_UploadProject(s.Name, AA_ProjectFiles(s, work, false),
                                [](int i, int, const QString&, const QString&) { return i < 2; }, error));
  EXPECT_EQ(VelmGetFileListUser(QStringLiteral("Office")), before);
  for (const QString& d : VelmGetDirListUser(QStringLiteral("/"))) EXPECT_FALSE(d.startsWith(QLatin1Char('.'))) << d.toStdString();
}

// A file the system does not take is sent again (Retry), left out (Ignore: the system keeps its
// own copy) or ends the upload (Abort), as the administrator answers.
TEST_F(ProjectsSim, AFileTheSystemRefusesIsRetriedLeftOutOrEndsTheUpload) {
  TAAScript s;
  const QString work = buildOffice(s);
  QString error;
  ASSERT_TRUE(AA_UploadProject(s.Name, AA_ProjectFiles(s, work, false), {}, error)) << error.toStdString();
  QStringList before = VelmGetFileListUser(QStringLiteral("Office"));
  before.sort();
  // The third case relies on this name being on the system already.
  ASSERT_TRUE(before.contains(QStringLiteral("menu.wav")));
  // No such folder exists, so a file listed in it cannot be read until the Retry case creates it.
  const QString missing = work + QStringLiteral("gone/");
  struct Case {
    const char* name;
    const char* remote;  // the refused file's name on the system
    int answer;
    bool uploaded;
    bool onSystem;  // the refused file's name is on the system afterwards
  };
  // The cases share one simulator and run in this order. The Retry case leaves extra.wav on the
  // system, so the two that expect it to be absent have to come before it.
  const Case cases[] = {
      {"a new file left out", "extra.wav", mrIgnore, true, false},
      {"aborted", "extra.wav", mrAbort, false, false},
      {"a file the system has left out", "menu.wav", mrIgnore, true, true},
      {"retried after the file came back", "extra.wav", mrRetry, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the folder, whatever an earlier one left there.
    QDir(missing).removeRecursively();
    const QString local = missing + QLatin1String(c.remote);
    TFileList files = AA_ProjectFiles(s, work, false);
    // Takes out the readable entry of the same name, so that the unreadable one added next is the
    // only source for it. For menu.wav this removes one entry, for extra.wav none.
    files.Items.erase(std::remove_if(files.Items.begin(), files.Items.end(),
                                     [&](const TFileItem& i) { return i.RemoteName == QLatin1String(c.remote); }),
                      files.Items.end());
    files.AddFile(local, {}, ftWavFile, QStringLiteral("Root_dialog"), 2, 0);
    int asked = 0;
    QString message;
    const bool ok = AA_UploadProject(s.Name, files, {}, error, [&](const TFileItem& item, const QString& m) {
      ++asked;
      message = m;
      EXPECT_EQ(item.LocalName, local);
      // The file has to be in place before mrRetry is returned, because the second attempt follows
      // that answer. With it there the attempt succeeds and no second question comes.
      if (c.answer == mrRetry && asked == 1) {
        QDir().mkpath(missing);
        QFile::copy(work + QStringLiteral("menu.wav"), local);
      }
      return c.answer;
    });
    EXPECT_EQ(ok, c.uploaded) << error.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Could not copy file \"%1\"\r\nError: \"").arg(local))) << message.toStdString();
    // After Abort the caller gets the very message that the administrator was shown.
    if (!c.uploaded) EXPECT_EQ(error, message);
    QStringList after = VelmGetFileListUser(QStringLiteral("Office"));
    after.sort();
    EXPECT_EQ(after.contains(QLatin1String(c.remote)), c.onSystem) << after.join(QLatin1Char(' ')).toStdString();
    // Every other file is there as before.
    for (const QString& f : before) EXPECT_TRUE(after.contains(f)) << f.toStdString();
    for (const QString& d : VelmGetDirListUser(QStringLiteral("/"))) EXPECT_FALSE(d.startsWith(QLatin1Char('.'))) << d.toStdString();
  }
}

TEST_F(ProjectsSim, SchedulesAreStoredAsTextAndReadBack) {
  // An auto attendant to schedule.
  TVelmSystemServiceList& services = *CentralLists().SystemServices;
  services.Velm_GetSystemServiceList();
  auto* aa = new TVelmSystemService;
  // Serves only until the service is stored: the schedules below take their ServiceID from the
  // list read back.
  aa->PlanID = services.GetUniqFakeId();
  aa->ServiceType = stAA;
  aa->PlanName = QStringLiteral("Reception");
  aa->Extension = QStringLiteral("7001");
  aa->SetInternalObjectState(iosNew);
  services.Add(aa);
  StartTransaction();
  services.Velm_SetSystemServiceList();
  CommitTransaction();
  // Emptied so that the auto attendant found next comes from the system and not from the objects
  // made here.
  services.Clear();

  TAAScheduleList list;
  list.GetAAList();
  ASSERT_EQ(list.Count(), 1);
  TAARecord* rec = list.AASettings(0);
  EXPECT_EQ(rec->Name, QStringLiteral("Reception"));

  // Two schedules, saved and read back in their order.
  RulesReader::TRulesWriter w;
  auto office = std::make_unique<TUIScheduleRecord>();
  office->New = true;
  office->ServiceID = rec->ServiceID;
  office->Name = QStringLiteral("Office");
  office->AAName = QStringLiteral("Main");
  // Sunday is bit 0, so 62 = 2 + 4 + 8 + 16 + 32 stands for Monday to Friday.
  office->DaysOfWeek = 62;
  office->TimeFrom = QTime(8, 0);
  office->TimeTo = QTime(17, 30);
  office->Order = 1;
  auto night = std::make_unique<TUIScheduleRecord>();
  night->New = true;
  night->ServiceID = rec->ServiceID;
  night->Name = QStringLiteral("Night");
  night->AAName = QStringLiteral("Gone");
  night->DateType = dtHolidays;
  // Office is saved first but has Order 1, Night second with Order 0. Night is expected first on
  // reading back, so Order decides and not the sequence of saving.
  night->Order = 0;
  // Loaded before the saves: the list holds Main, which Office names, but not Gone, which Night
  // names.
  CentralLists().AA_Projects->Velm_GetProjectFileList();
  Velm_SaveSchedule(*office, w);
  // Has to be read before the second save, which uses the same writer. Hours and minutes are
  // written without leading zeros.
  EXPECT_EQ(w.Stream(), QStringLiteral("(Version 2 )(Name \"Office\" )(DaysOfWeek 62 )(TimeFrame 8:0 17:30 )"));
  Velm_SaveSchedule(*night, w);
  EXPECT_FALSE(office->New);
  EXPECT_FALSE(office->Modified);

  TAAScheduleList back;
  back.GetAAList();
  ASSERT_EQ(back.Count(), 1);
  // A reference into back, so it is usable only as long as that list lives.
  TUIScheduleList& sched = back.AASettings(0)->Schedule;
  ASSERT_EQ(sched.Count(), 2);
  EXPECT_EQ(sched.Records(0)->Name, QStringLiteral("Night"));
  EXPECT_EQ(sched.Records(0)->DateType, dtHolidays);
  EXPECT_TRUE(sched.Records(0)->AAName.isEmpty());  // its project does not exist
  EXPECT_TRUE(sched.Records(0)->AAUser);
  EXPECT_EQ(sched.Records(1)->Name, QStringLiteral("Office"));
  EXPECT_EQ(sched.Records(1)->AAName, QStringLiteral("Main"));
  EXPECT_FALSE(sched.Records(1)->AAUser);
  EXPECT_EQ(sched.Records(1)->TimeTo, QTime(17, 30));

  // A project that a schedule uses can be neither renamed nor deleted.
  QString error;
  // Given in lower case while the schedule says Main: the search for users of a project ignores
  // case, and the message repeats the name as it was passed.
  EXPECT_FALSE(AA_DeleteProject(QStringLiteral("main"), back, error));
  EXPECT_EQ(error, QStringLiteral("Can not delete or rename remote project!\r\nWorkflow \"main\" is being used by AA Scheduler \"Office\""));
  EXPECT_FALSE(AA_RenameProject(QStringLiteral("Main"), QStringLiteral("X"), back, error));

  // Deleting a schedule removes it from the system.
  ASSERT_TRUE(Velm_DeleteSchedule(*sched.Records(0)));
  // Read into a new list, since back still reflects the state before the deletion.
  TAAScheduleList after;
  after.GetAAList();
  EXPECT_EQ(after.AASettings(0)->Schedule.Count(), 1);
}
