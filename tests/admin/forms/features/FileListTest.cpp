// The file list over velmsim's fax cover areas (127.0.0.244): the streamer wrapper's listing,
// queue and transfers, the list's pending changes applied in one SaveData, the frame's commands
// and their rules, the file-name dialog, and the Fax Cover Pages window with its logo, address,
// templates, previews and rights.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "FaxCoverInterface.h"
#include "FaxCoverPages.h"
#include "FaxCoverPreview.h"
#include "FileListFrame.h"
#include "GridInput.h"
#include "ScreenPicture.h"
#include "VelmFileList.h"
#include "core/FileIO.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/VelmExceptions.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

namespace {

// Used in two places that have to agree: the simulated system is created with this password and
// SetUp logs in with it, so both take it from this constant.
constexpr const char* kFilesPw = "File-List-Pw-244";

// Returns the full path, so a call can stand directly as the argument of an upload. The QFile is
// closed by its destructor on return, which puts the content on disk before the caller uses the
// path. WriteOnly truncates, so writing the same name into the same folder again replaces the
// earlier content.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
  const QString p = dir.filePath(name);
  QFile f(p);
  f.open(QIODevice::WriteOnly);
  f.write(data);
  return p;
}

// An unreadable file gives a marker instead of an empty array. An existing but empty file gives an
// empty array, so a failed comparison shows which of the two happened.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Asks the system directly and not through a wrapper's cached listing, so the result shows what is
// stored at this moment. Names arrive quoted, so the quotes are stripped before comparing. The
// sort is case-sensitive, which puts "Cover.html" before "cover.html" in expected lists.
QStringList Listed(std::int32_t area) {
  QStringList l;
  StreamerGetFileList(l, area);
  for (QString& s : l) s.remove(QLatin1Char('"'));
  l.sort();
  return l;
}

// Unlike Listed, this keeps the order of the list and reads the entries in memory, including
// changes not saved yet. A test comparing its result therefore also checks where new entries land.
QStringList Names(const TVelmFilesList& l) {
  QStringList out;
  for (int i = 0; i < l.FileCount(); ++i) out << l.FileInfo(i)->NewVelmFileName();
  return out;
}

// The simulated system and the temporary folder are members, so they exist before SetUp logs in
// and are destroyed only after TearDown has disconnected. Tests get full rights by default, and
// one that needs fewer overwrites the rights itself.
class FileList : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against a system it is
    // not logged in to. TearDown still runs in that case.
    ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.244"), QLatin1String(kFilesPw)));
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    // Scripted dialog answers wait in a shared queue. Clearing it before and after a test keeps an
    // answer that one test left unused from being given to a dialog of the next.
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    // The global classes are released while the connection still stands, and the disconnect comes
    // last.
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // The folder of a streamer area in velmsim's file store.
  QString AreaFolder(const char* areaName) const {
    // Searches at any depth because the folders above the area belong to the simulator. The slash
    // before "Streamer" in the compared ending makes it match a whole folder name and not the tail
    // of a longer one.
    QDirIterator it(QString::fromStdString(system.folder), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      if (p.endsWith(QStringLiteral("/Streamer/") + QLatin1String(areaName))) return p;
    }
    // Reached when the area has no folder yet. The path is then built under the first folder whose
    // name ends in "-files" and created, so a test can place a file in an area that nothing has
    // been uploaded to.
    const QString files = QDir(QString::fromStdString(system.folder)).entryList({QStringLiteral("*-files")}, QDir::Dirs).value(0);
    const QString p = QDir(QString::fromStdString(system.folder)).filePath(files + QStringLiteral("/Streamer/") + QLatin1String(areaName));
    QDir().mkpath(p);
    return p;
  }
  QTemporaryDir dir;
  Sim_Fixture system{central_test::sim_options(0, 244, kFilesPw)};
};

// Drives the wrapper alone, without a list or a frame, so its callbacks can be counted one by one.
// The steps build on each other: the files uploaded first are the ones declined, renamed, deleted
// and downloaded later.
TEST_F(FileList, TheWrapperListsQueuesSendsAndReportsEachFailure) {
  TStreamerDirectoryWrapper w(kAreaFaxCovTemplates);
  QStringList errors;
  w.OnFileError = [&](const QString& m) { errors << m; };
  ASSERT_TRUE(w.Dir());
  EXPECT_TRUE(w.DirectoryFiles().isEmpty());
  const QString a = WriteFile(dir, QStringLiteral("a.html"), "A");
  const QString b = WriteFile(dir, QStringLiteral("b.html"), "B");
  // An empty destination stands for the file's own name. That is why the next call, naming
  // "a.html" outright, is a duplicate, and four calls leave three entries in the queue.
  w.AddFileToUploadQueue(a, QString());
  w.AddFileToUploadQueue(a, QStringLiteral("a.html"));  // the same entry
  // The queue accepts this name. It is refused when its turn comes in StartUpload, which shows as
  // "b.html-" between two successful files.
  w.AddFileToUploadQueue(b, QStringLiteral("../escape.html"));
  w.AddFileToUploadQueue(b, QStringLiteral("my b.html"));
  EXPECT_EQ(w.UploadQueue().size(), 3);
  int ends = 0;
  QStringList fileEnds;
  w.OnUploadEnd = [&] { ++ends; };
  w.OnUploadFileEnd = [&](const QString& f, bool ok) {
    // Records the local file name, not the destination. b.html is queued under two destinations
    // and so appears twice, first failed and then sent.
    fileEnds << QFileInfo(f).fileName() + (ok ? "+" : "-");
    w.AddFileToUploadQueue(a, QStringLiteral("late.html"));  // the queue is locked: ignored
  };
  w.StartUpload();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(fileEnds, (QStringList{"a.html+", "b.html-", "b.html+"}));
  ASSERT_EQ(errors.size(), 1);  // the name outside the area, and the next file still went
  // Together with the listing below, this shows that the additions made from inside the callback
  // had no effect: nothing is left in the queue and no "late.html" reached the area.
  EXPECT_TRUE(w.UploadQueue().isEmpty());
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"a.html", "my b.html"}));
  // An existing destination whose replacement is declined stays untouched.
  w.OnAskReplaceFTPConfirm = [](const QString&) { return false; };
  const QString a2 = WriteFile(dir, QStringLiteral("a2.html"), "A2");
  w.AddFileToUploadQueue(a2, QStringLiteral("a.html"));
  w.StartUpload();
  // The end event is raised once per run, not per file sent. A run whose single file was declined
  // still takes the count from 1 to 2.
  EXPECT_EQ(ends, 2);
  // Delete and rename go by the cached names, quotes removed, case-sensitively.
  ASSERT_TRUE(w.Dir());
  // "A.html" differs from the stored "a.html" in case alone, and that is enough for the delete to
  // find nothing. The Dir call before it brings the cached names up to date with the uploads.
  EXPECT_FALSE(w.DeleteFile(QStringLiteral("A.html")));
  EXPECT_TRUE(w.RenameFile(QStringLiteral("my b.html"), QStringLiteral("c.html")));
  EXPECT_TRUE(w.DeleteFile(QStringLiteral("a.html")));
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"c.html"}));
  const QString back = dir.filePath(QStringLiteral("back.html"));
  ASSERT_TRUE(w.DownloadFile(QStringLiteral("c.html"), back));
  // "B" is the content of the local b.html, uploaded as "my b.html" and then renamed to "c.html",
  // so the rename carried the content along.
  EXPECT_EQ(ReadFile(back), QByteArray("B"));
  EXPECT_FALSE(w.DownloadFile(QStringLiteral("none.html"), back));
  // The count covers everything since the first upload, which left one error. The declined
  // replacement, the delete without a match and the failed download added one message between
  // them.
  EXPECT_EQ(errors.size(), 2);
}

// One list works over two areas, rw taking the changes and ro holding the system's own template.
// Changing an entry just sets its status; SaveData then carries the pending changes out on the
// system and reloads the list.
TEST_F(FileList, PendingChangesAreAppliedInOneSave) {
  TStreamerDirectoryWrapper rw(kAreaFaxCovTemplates), ro(kAreaFaxCovTemplatesRO);  // freed after the list
  TVelmFilesList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  list.SetWrappers(&rw, {&ro});
  // No load is called in between: SetWrappers itself fills the list. The writable area is still
  // empty, so the one entry comes from the read-only area.
  ASSERT_EQ(Names(list), (QStringList{"standard.html"}));
  EXPECT_TRUE(list.FileInfo(0)->ReadOnly());
  EXPECT_FALSE(list.FileInfo(0)->DeleteFromVelm());
  // The system's own area refuses changes whoever asks.
  QStringList roErrors;
  ro.OnFileError = [&](const QString& m) { roErrors << m; };
  EXPECT_FALSE(ro.DeleteFile(QStringLiteral("standard.html")));
  EXPECT_FALSE(ro.RenameFile(QStringLiteral("standard.html"), QStringLiteral("mine.html")));
  ro.AddFileToUploadQueue(WriteFile(dir, QStringLiteral("standard.html"), "x"), QString());
  ro.StartUpload();
  // One error for each refused operation: the delete, the rename and the upload. The upload is
  // reported through StartUpload, since adding to the queue returns nothing.
  EXPECT_EQ(roErrors.size(), 3);
  EXPECT_EQ(Listed(kAreaFaxCovTemplatesRO), (QStringList{"standard.html"}));
  ro.Dir();
  list.FileInfo(0)->Rename(QStringLiteral("x.html"));  // ignored for a read-only entry
  EXPECT_EQ(list.FileInfo(0)->Status(), fsExisting);

  // Added, then deleted before the save: nothing reaches the system.
  TVelmFileInfo* gone = list.AddNew(WriteFile(dir, QStringLiteral("gone.html"), "G"));
  // An entry that was never stored is dropped from the list at once instead of being marked as
  // deleted, so the pointer must not be used after this call.
  list.Delete(gone);
  list.AddNew(WriteFile(dir, QStringLiteral("one.html"), "1"));
  list.AddNew(WriteFile(dir, QStringLiteral("two.html"), "2"));
  list.AddNew(WriteFile(dir, QStringLiteral("three.html"), "3"));
  {
    TVelmFilesListUpdate u(&list);
    // Reset inside the guarded block, so the events of the earlier additions do not count. AddNew
    // then leaves the counter at 0, and the guard's destructor at the closing brace raises the
    // single event that makes it 1.
    changes = 0;
    list.AddNew(WriteFile(dir, QStringLiteral("four.html"), "4"));
    EXPECT_EQ(changes, 0);  // the change event waits for the outermost update
  }
  EXPECT_EQ(changes, 1);
  list.SaveData();
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"four.html", "one.html", "three.html", "two.html"}));
  // Four uploaded files and the read-only standard.html make five. The dropped gone.html appears
  // neither here nor in the area.
  ASSERT_EQ(list.FileCount(), 5);  // reloaded after the upload
  for (int i = 0; i < list.FileCount(); ++i) EXPECT_EQ(list.FileInfo(i)->Status(), fsExisting);

  // Rename, delete and replace, then one save.
  list.FindVelmFile(QStringLiteral("one.html"), true)->Rename(QStringLiteral("uno.html"));
  // A stored entry behaves differently from a new one when deleted: it stays in the list with the
  // status fsDeleted, and can still be found, until SaveData removes the file from the system.
  list.Delete(list.FindVelmFile(QStringLiteral("two.html"), true));
  EXPECT_EQ(list.FindVelmFile(QStringLiteral("two.html"), true)->Status(), fsDeleted);
  // Replace changes where the content comes from but keeps the name in the system. The local file
  // is new3.html, yet the save stores it as three.html.
  list.FindVelmFile(QStringLiteral("three.html"), true)->Replace(WriteFile(dir, QStringLiteral("new3.html"), "NEW"));
  TVelmFileInfo* three = list.FindVelmFile(QStringLiteral("three.html"), true);
  EXPECT_EQ(three->Status(), fsReplaced);
  // The second argument of FindVelmFile chooses a case-sensitive search. "THREE.html" finds the
  // entry without it and gives a null pointer with it.
  EXPECT_EQ(list.FindVelmFile(QStringLiteral("THREE.html"), false), three);
  EXPECT_EQ(list.FindVelmFile(QStringLiteral("THREE.html"), true), nullptr);
  list.SaveData();
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"four.html", "three.html", "uno.html"}));
  // Looked up again because SaveData reloads the list, and a pointer obtained before the save must
  // not be relied on afterwards.
  three = list.FindVelmFile(QStringLiteral("three.html"), true);
  ASSERT_NE(three, nullptr);
  // The content comes down into a temporary copy, removed with the entry.
  const QString temp = three->LocalFileName();
  EXPECT_TRUE(three->LocalIsTemp());
  EXPECT_EQ(ReadFile(temp), QByteArray("NEW"));
  // The temporary copy keeps the extension of the stored name, so whatever opens it by extension
  // still recognises the type.
  EXPECT_TRUE(temp.endsWith(QLatin1String(".html")));
  // An entry that already has its temporary copy does not accept another one. The attempt throws
  // and leaves the first copy as the one removed on reload.
  EXPECT_THROW(three->SetTempLocalName(QStringLiteral("/tmp/other")), EVelmError);
  list.ReloadFromVelm();
  EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(FileList, DownloadsAskBeforeOverwritingAndShareTheAnswer) {
  TStreamerDirectoryWrapper rw(kAreaFaxCovTemplates);
  TVelmFilesList list;
  // The second argument may be empty. The list then works over the writable area alone and shows
  // no read-only entries.
  list.SetWrappers(&rw, {});
  list.AddNew(WriteFile(dir, QStringLiteral("d.html"), "server"));
  list.SaveData();
  TVelmFileInfo* d = list.FindVelmFile(QStringLiteral("d.html"), true);
  ASSERT_NE(d, nullptr);
  QTemporaryDir out;
  const QString dest = WriteFile(out, QStringLiteral("d.html"), "local");
  // The order of the cases matters because both use the same destination file. The refusal runs
  // first, while the file still holds "local"; the second case then overwrites it with "server".
  const struct {
    int answer;
    bool ok;
    QByteArray content;
  } cases[] = {{mrNoToAll, false, "local"}, {mrYesToAll, true, "server"}};
  for (const auto& c : cases) {
    // Download takes the answer by reference, as both input and output, so each case works on a
    // copy of its own. Passing one variable through a series of downloads is how a "to all" answer
    // is shared.
    int answer = c.answer;
    const int asked = SuppressedMessages().size();
    EXPECT_EQ(d->Download(dest, answer), c.ok);
    EXPECT_EQ(SuppressedMessages().size(), asked) << "no question with a shared answer";
    EXPECT_EQ(ReadFile(dest), c.content);
  }
  // Without a shared answer the question is asked (answered Yes here).
  int answer = mrNone;
  // The destination still exists from the loop above, so mrNone leads to the question. The answer
  // given is written back into the variable, which therefore holds mrYes afterwards.
  EXPECT_TRUE(d->Download(dest, answer));
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QLatin1String("Folder ")));
  EXPECT_EQ(answer, mrYes);
}

// A frame over the writable template area and the read-only one.
struct FrameFixture {
  // Connects the chain the frame works on: the wrappers feed the list, the mediator presents the
  // list to the grid, and the reload shows it. Tests can then drive the frame and check the list
  // or the system independently.
  explicit FrameFixture() {
    list.SetWrappers(&rw, {&ro});
    frame.resize(300, 300);
    frame.SetMediator(new TFilesListMediator(&list, VelmGrid::TVedavoGridMediatorDataState::pvdsValid), true);
    frame.ReloadData(true);
  }
  // Makes the selection exactly the given names by clearing the old one first. The names must be
  // present in the list. The commands are enabled or disabled again explicitly at the end, so
  // checks on the actions see this selection and not the previous one.
  void Select(const QStringList& names) {
    frame.FilesGrid->ClearSelection();
    for (const QString& n : names) {
      const int row = frame.FilesGrid->FindDataRow(frame.FindVelmFile(n));
      frame.FilesGrid->SelectDataRow(row, true);
    }
    frame.EnDisableControls();
  }
  // The order of declaration is an ownership rule. Members are destroyed in reverse, so the frame
  // goes before the list it shows, and the list before the wrappers it points to.
  TStreamerDirectoryWrapper rw{kAreaFaxCovTemplates}, ro{kAreaFaxCovTemplatesRO};
  TVelmFilesList list;
  TframeFileList frame;
};

// Reaches a window through its UI-test wrapper, so a test names a property or command as text and
// then calls UTCGet, UTCSet, UTCCommand or UTCTableFind on the result.
struct FaxPagesRequest {
  explicit FaxPagesRequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    // Starts from an empty request, so parameters of the previous call cannot leak into this one.
    // The wrapper receives a pointer to this member, so one request at a time can be prepared; the
    // next call overwrites it.
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

// Answers the next file-name dialog with the text through its UI-test wrapper, recording what it
// proposed.
void AnswerFileName(const QString& text, QString* proposed = nullptr) {
  // The script runs later, when the dialog opens, so the text is captured by value. `proposed` is
  // captured as a pointer, and the variable behind it must still exist at that time.
  qtvcl::DialogRunner::PushScript([text, proposed](QDialog* d) {
    auto* dlg = static_cast<TdlgInputFileName*>(d);
    FaxPagesRequest q(dlg);
    if (proposed) *proposed = q("FileName")->UTCGet();
    EXPECT_TRUE(q("FileName", text)->UTCSet());
    // Zero tells that the command was carried out, not that the name was accepted. A refused name
    // also gives 0 and leaves the dialog open, which is why the result is checked next and the
    // dialog rejected to end it.
    EXPECT_EQ(q("OK")->UTCCommand(), 0);
    if (dlg->result() != QDialog::Accepted) dlg->reject();  // refused by the check
    return dlg->result();
  });
}

TEST_F(FileList, TheFrameAddsReplacesAndReportsBadNames) {
  FrameFixture f;
  EXPECT_EQ(Names(f.list), (QStringList{"standard.html"}));
  QTemporaryDir other;
  const QString cover = WriteFile(dir, QStringLiteral("cover.html"), "1");
  // No answer is passed here, as there is no namesake yet. The frame counts as modified from now
  // on, until its SaveData.
  f.frame.AddFiles({cover});
  EXPECT_TRUE(f.frame.Modified());
  // Another case is another file; a non-ASCII name is never added and all are named together.
  const QString upper = WriteFile(dir, QStringLiteral("Cover.html"), "2");
  const QString bad1 = WriteFile(dir, QStringLiteral("caf\u00e9.html"), "x");
  const QString bad2 = WriteFile(dir, QStringLiteral("\u00fcber.html"), "y");
  f.frame.AddFiles({bad1, upper, bad2});
  // The valid file stood between the two bad ones and was still added, so a bad name neither stops
  // the run nor affects its neighbours.
  EXPECT_EQ(Names(f.list), (QStringList{"standard.html", "cover.html", "Cover.html"}));
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("The names of the following file(s) contain invalid characters:\n\n%1\n%2\nPlease rename the file(s) and try again.")
                .arg(bad1, bad2));
  // Namesakes: No to All keeps both, Yes to All replaces both without a question; a read-only
  // namesake is refused and the next file is still handled.
  const QString cover2 = WriteFile(other, QStringLiteral("cover.html"), "new");
  const QString upper2 = WriteFile(other, QStringLiteral("Cover.html"), "new");
  const QString std2 = WriteFile(other, QStringLiteral("standard.html"), "mine");
  const int asked = SuppressedMessages().size();
  f.frame.AddFiles({cover2, upper2}, mrNoToAll);
  // LocalFileNameNoFetch returns the local source without downloading anything. Since the
  // namesakes come from different folders, the path tells which of them the entry holds.
  EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("cover.html"))->LocalFileNameNoFetch(), cover);
  f.frame.AddFiles({std2, cover2, upper2}, mrYesToAll);
  // One message for three files: the refusal of standard.html. The two replacements made under Yes
  // to All add none, and they come after the refused file, which shows that the refusal did not
  // end the run.
  EXPECT_EQ(SuppressedMessages().size(), asked + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("The list already contains a read-only file named 'standard.html'."));
  EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("cover.html"))->LocalFileNameNoFetch(), cover2);
  EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("Cover.html"))->LocalFileNameNoFetch(), upper2);
  EXPECT_EQ(f.frame.GetSelection().size(), 1u);  // the last one handled is selected
  EXPECT_EQ(f.frame.GetSelection().front()->NewVelmFileName(), QStringLiteral("Cover.html"));
  f.frame.SaveData();
  EXPECT_FALSE(f.frame.Modified());
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"Cover.html", "cover.html"}));
}

TEST_F(FileList, RenameAndDuplicateCheckTheNewName) {
  FrameFixture f;
  f.frame.AddFiles({WriteFile(dir, QStringLiteral("report.html"), "r"), WriteFile(dir, QStringLiteral("memo.html"), "m"),
                    WriteFile(dir, QStringLiteral("cover.htm"), "c")});
  f.frame.SaveData();
  // The three added files and the read-only standard.html.
  ASSERT_EQ(f.list.FileCount(), 4);
  // "report" and "Memo" name existing files once ".html" is added: refused, the dialog stays.
  for (const char* clash : {"report", "Memo"}) {
    f.Select({QStringLiteral("cover.htm")});
    AnswerFileName(QString::fromLatin1(clash));
    f.frame.actRenameExecute();
    // "report" becomes "report.html" and clashes directly. "Memo" becomes "Memo.html" and clashes
    // with "memo.html", so this check ignores case, while AddFiles lets names that differ in case
    // stand side by side.
    EXPECT_TRUE(SuppressedMessages().last().endsWith(QLatin1String(".html\" already exists."))) << clash;
    EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("cover.htm"))->Status(), fsExisting);
  }
  // An accepted name is stored as typed, trimmed, without an added extension.
  f.Select({QStringLiteral("cover.htm")});
  AnswerFileName(QStringLiteral("  letter  "));
  f.frame.actRenameExecute();
  TVelmFileInfo* letter = f.frame.FindVelmFile(QStringLiteral("letter"));
  ASSERT_NE(letter, nullptr);
  // The new name can be searched for at once, but the system still holds cover.htm. The status
  // keeps the rename pending until SaveData.
  EXPECT_EQ(letter->Status(), fsRenamed);
  EXPECT_TRUE(f.frame.Modified());
  f.frame.SaveData();
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"letter", "memo.html", "report.html"}));

  // Duplicate proposes "Copy of <name>" and stores the copy with ".html".
  f.Select({QStringLiteral("memo.html")});
  QString proposed;
  // Unlike rename, which stored "letter" as typed, duplicating adds the extension: "Copy 2"
  // becomes "Copy 2.html".
  AnswerFileName(QStringLiteral("Copy 2"), &proposed);
  f.frame.actCopyExecute();
  EXPECT_EQ(proposed, QStringLiteral("Copy of memo.html"));
  TVelmFileInfo* copy = f.frame.FindVelmFile(QStringLiteral("Copy 2.html"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Status(), fsNew);
  // The copy already has its content in a local file before anything is saved. It is a new entry
  // with a source of its own, uploaded by the next SaveData like any other added file.
  EXPECT_EQ(ReadFile(copy->LocalFileNameNoFetch()), QByteArray("m"));
  f.frame.SaveData();
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"Copy 2.html", "letter", "memo.html", "report.html"}));
}

TEST_F(FileList, CommandRulesDeleteAndExport) {
  FrameFixture f;
  f.frame.AddFiles({WriteFile(dir, QStringLiteral("a.html"), "a"), WriteFile(dir, QStringLiteral("b.html"), "b"),
                    WriteFile(dir, QStringLiteral("c.html"), "c")});
  f.frame.SaveData();
  // Read-only entries sort first.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(f.frame.FilesGrid, 0, 0), QStringLiteral("standard.html"));
  f.Select({QStringLiteral("a.html")});
  EXPECT_TRUE(f.frame.actDelete->isEnabled());
  EXPECT_TRUE(f.frame.actRename->isEnabled());
  EXPECT_TRUE(f.frame.actCopy->isEnabled());
  EXPECT_FALSE(f.frame.actDownload->isEnabled()) << "the base mediator exports nothing";
  EXPECT_FALSE(f.frame.actView->isEnabled());
  f.Select({QStringLiteral("standard.html")});
  EXPECT_FALSE(f.frame.actDelete->isEnabled());
  EXPECT_FALSE(f.frame.actRename->isEnabled());
  // Duplicating stays possible on a read-only entry because it leaves the original alone and
  // creates a new, writable one.
  EXPECT_TRUE(f.frame.actCopy->isEnabled());
  f.Select({QStringLiteral("a.html"), QStringLiteral("b.html")});
  EXPECT_FALSE(f.frame.actRename->isEnabled()) << "one row only";
  f.frame.SetReadOnly(true);
  // The selection is made again after the switch to read-only, because Select also recomputes
  // which commands are enabled.
  f.Select({QStringLiteral("a.html")});
  for (QAction* a : {f.frame.actAdd, f.frame.actDelete, f.frame.actRename, f.frame.actCopy, f.frame.actModify})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  f.frame.SetReadOnly(false);

  // A mixed selection deletes the writable entries only.
  f.Select({QStringLiteral("standard.html"), QStringLiteral("a.html")});
  // The confirmation is answered with Yes here, and its text is recorded. The read-only entry in
  // the selection neither disables the command nor is changed by it.
  f.frame.actDeleteExecute();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Are you sure to delete the selected file(s)?"));
  EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("a.html"))->Status(), fsDeleted);
  EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("standard.html"))->Status(), fsExisting);

  // Export of several: only entries stored unchanged.
  f.frame.FindVelmFile(QStringLiteral("b.html"))->Rename(QStringLiteral("bb.html"));
  f.frame.AddFiles({WriteFile(dir, QStringLiteral("n.html"), "n")});
  QTemporaryDir out;
  std::vector<TVelmFileInfo*> all;
  for (int i = 0; i < f.list.FileCount(); ++i) all.push_back(f.list.FileInfo(i));
  EXPECT_TRUE(f.frame.ExportFiles(all, out.path()));
  // Of the five entries, a.html is marked deleted, b.html is renamed and n.html is new, which
  // leaves c.html and standard.html. ExportFiles still returns true: entries passed over do not
  // count as failures.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), (QStringList{"c.html", "standard.html"}));
  // Through the command's own dialog: Add takes the chosen files.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(fd, nullptr);
    if (!fd) return int(QDialog::Rejected);
    fd->setDirectory(dir.path());
    // Several files are chosen by giving the dialog their names in quotes, separated by a space.
    fd->selectFile(QStringLiteral("\"x.html\" \"y.html\""));
    d->accept();
    return int(QDialog::Accepted);
  });
  // The script above has only been queued. It runs when the trigger below opens the dialog, so it
  // is enough that the files exist by then.
  WriteFile(dir, QStringLiteral("x.html"), "x");
  WriteFile(dir, QStringLiteral("y.html"), "y");
  f.frame.actAdd->trigger();
  EXPECT_NE(f.frame.FindVelmFile(QStringLiteral("x.html")), nullptr);
  EXPECT_NE(f.frame.FindVelmFile(QStringLiteral("y.html")), nullptr);
  // One entry goes to the chosen file, a new one from its local file.
  const QString one = QDir(out.path()).filePath(QStringLiteral("one.html"));
  // With a single entry the second argument is the target file itself, whereas with several
  // entries it was a folder. The entry is not stored yet, so its content can only come from the
  // local file.
  EXPECT_TRUE(f.frame.ExportFiles({f.frame.FindVelmFile(QStringLiteral("n.html"))}, one));
  EXPECT_EQ(ReadFile(one), QByteArray("n"));
}

// Answers the next file dialog by choosing `names` in `folder` (one name, or several quoted).
void ChooseFiles(const QString& folder, const QString& names) {
  // Captures copies, because the script runs after this function has returned. The explicit int
  // conversions give both return statements the same type, which the lambda needs to deduce its
  // result.
  qtvcl::DialogRunner::PushScript([folder, names](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(fd, nullptr);
    if (!fd) return int(QDialog::Rejected);
    fd->setDirectory(folder);
    fd->selectFile(names);
    d->accept();
    return int(QDialog::Accepted);
  });
}

// A key pressed on the grid as the user presses it: its window in front and the grid focused.
void KeyOnGrid(VelmGrid::TVedavoGrid* g, int key, Qt::KeyboardModifiers mods = {}) {
  grid_input::Focus(g);
  grid_input::Key(g, key, mods);
}

// Opens the grid's pop-up with the right button's menu event over its first row and picks the
// entry `pick`; returns the entries offered (visible ones), each marked " (off)" when disabled.
QStringList PopUpOnGrid(TframeFileList& frame, const QString& pick) {
  VelmGrid::TVedavoGrid* g = frame.FilesGrid;
  grid_input::Focus(g);
  // Data rows and grid rows are numbered differently, so data row 0 is converted before asking for
  // its cell. The menu event takes the position both in the viewport and on the screen.
  const QPoint at = g->CellRect(0, g->DataRowToGridRow(0)).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(g->viewport(), &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // Returns a readable marker if no menu opened, so the comparison in the test fails with a clear
  // text and no null pointer is used.
  if (!menu) return {QStringLiteral("<no pop-up>")};
  QStringList offered;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    offered << a->text() + (a->isEnabled() ? "" : " (off)");
    // Only marks the entry as active. The Return key sent after the loop runs it, and with an
    // empty `pick` Escape closes the menu without running anything.
    if (a->text() == pick) menu->setActiveAction(a);
  }
  QTest::keyClick(menu, pick.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
  QApplication::processEvents();
  return offered;
}

// The frame's shortcuts pressed on its grid and its pop-up opened over the grid run the commands:
// Ins adds what the open dialog chose, F5 duplicates, Del deletes after its question, and the
// pop-up's "Duplicate" duplicates too.
TEST_F(FileList, TheFramesKeysAndPopUpRunItsCommands) {
  FrameFixture f;
  f.frame.AddFiles({WriteFile(dir, QStringLiteral("a.html"), "a")});
  f.frame.SaveData();
  f.frame.show();
  // The keys below need a focused grid in a window on the screen, so the test waits until the
  // frame is really shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
  QTemporaryDir from;
  WriteFile(from, QStringLiteral("x.html"), "x");
  ChooseFiles(from.path(), QStringLiteral("x.html"));
  KeyOnGrid(f.frame.FilesGrid, Qt::Key_Insert);
  ASSERT_NE(f.frame.FindVelmFile(QStringLiteral("x.html")), nullptr) << "Ins adds";
  EXPECT_EQ(f.frame.GetSelection().size(), 1u);

  f.Select({QStringLiteral("a.html")});
  QString proposed;
  AnswerFileName(QStringLiteral("Copy A"), &proposed);
  KeyOnGrid(f.frame.FilesGrid, Qt::Key_F5);
  EXPECT_EQ(proposed, QStringLiteral("Copy of a.html"));
  EXPECT_NE(f.frame.FindVelmFile(QStringLiteral("Copy A.html")), nullptr) << "F5 duplicates";

  f.Select({QStringLiteral("x.html")});
  const int asked = SuppressedMessages().size();
  KeyOnGrid(f.frame.FilesGrid, Qt::Key_Delete);
  // The number of messages must grow first. Otherwise the text checked next could be one recorded
  // earlier.
  ASSERT_GT(SuppressedMessages().size(), asked);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Are you sure to delete the selected file(s)?"));
  EXPECT_EQ(f.frame.FindVelmFile(QStringLiteral("x.html")), nullptr) << "a new entry deleted goes";

  // The pop-up over the grid: its entries in order, the hidden "Update" left out.
  f.Select({QStringLiteral("a.html")});
  // Queued before the pop-up opens, because picking "Duplicate" runs the command, and so its
  // file-name dialog, before PopUpOnGrid returns.
  AnswerFileName(QStringLiteral("Copy B"));
  EXPECT_EQ(PopUpOnGrid(f.frame, QStringLiteral("Duplicate")),
            (QStringList{"&Add", "&Modify...", "&Delete", "Rename", "Pre&view... (off)", "&Export... (off)", "Duplicate"}));
  EXPECT_NE(f.frame.FindVelmFile(QStringLiteral("Copy B.html")), nullptr) << "the pop-up's Duplicate";
  // The menu's own action list also holds entries that are not offered, such as the hidden
  // "Update". The position among the offered texts is therefore not an index into it, and the
  // entry is counted from the end.
  EXPECT_EQ(f.frame.PopupMenu->actions().at(f.frame.PopupMenu->actions().size() - 3)->toolTip(), QStringLiteral("Duplicate file"));
}

TEST_F(FileList, TheFileNameDialogDropsForbiddenCharacters) {
  TdlgInputFileName d;
  d.edFilename->setText(QStringLiteral("Copy of cover.html"));
  d.resize(320, 110);
  d.show();
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("InputFileName"));
  // The second condition covers test environments where no window receives the focus at all.
  EXPECT_TRUE(d.edFilename->hasFocus() || !QApplication::focusWindow()) << "the edit takes the focus on show";
  d.edFilename->setText(QStringLiteral("a<b>:c\"d/e\\f|g?h*i.html"));
  // Nine forbidden characters stand between the letters, and the nine letters and the extension
  // remain. The characters are dropped, not replaced, so the text closes up.
  EXPECT_EQ(d.edFilename->text(), QStringLiteral("abcdefghi.html"));
  d.edFilename->setText(QStringLiteral("caf\u00e9\t"));
  EXPECT_EQ(d.edFilename->text(), QStringLiteral("caf\u00e9\t"));  // only the listed characters go
  EXPECT_EQ(AddHTMLExtension(QStringLiteral("x.HTM")), QStringLiteral("x.HTM"));
  // A foreign extension is kept and ".html" is appended to it. An existing HTML extension is
  // recognised in upper case too, so "x.HTM" stays as it is.
  EXPECT_EQ(AddHTMLExtension(QStringLiteral("x.txt")), QStringLiteral("x.txt.html"));
  EXPECT_EQ(AddHTMLExtension(QStringLiteral("x")), QStringLiteral("x.html"));
  // Cancel still hands back the trimmed text.
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    static_cast<TdlgInputFileName*>(dlg)->edFilename->setText(QStringLiteral("  typed "));
    dlg->reject();
    return dlg->result();
  });
  QString v = QStringLiteral("start");
  // The text is changed although the result is false: "start" becomes "typed". A caller must check
  // the result before using the value, or keep its own copy of the old one.
  EXPECT_FALSE(TdlgInputFileName::InputQuery(v, {}));
  EXPECT_EQ(v, QStringLiteral("typed"));
}

// ---- The Fax Cover Pages window

QImage Picture(int w, int h, QColor c) {
  // A new QImage of a given size has undefined pixels until it is filled. The tests tell the
  // pictures apart by their sizes.
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}


// Refreshes the settings before returning them, so a test compares what was stored and not what a
// window still holds in memory. The object belongs to the settings module; call this again after a
// change instead of keeping the pointer.
const KDB_Settings::TFaxCoverSettings* StoredFaxCover() {
  KDB_Settings::SettingsModule().RefreshAll();
  return KDB_Settings::SettingsModule().fax_cover();
}

TEST_F(FileList, FaxCoverPagesStoreTheLogoAndTheAddress) {
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmFaxCoverPage")));
  const QString png = dir.filePath(QStringLiteral("brand.png"));
  ASSERT_TRUE(Picture(80, 40, Qt::blue).save(png));
  const QString jpg = dir.filePath(QStringLiteral("brand.JPG"));
  // The extension is upper case on purpose. The format is given explicitly, so the content is JPEG
  // whatever the file is called.
  ASSERT_TRUE(Picture(60, 60, Qt::green).save(jpg, "JPG"));
  const QString stamp = dir.filePath(QStringLiteral("stamp.png"));
  ASSERT_TRUE(Picture(10, 10, Qt::red).save(stamp));
  {
    auto* w = new TfrmFaxCoverPage;
    FaxPagesRequest q(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Fax Cover Pages"));
    EXPECT_EQ(q("Templates")->UTCGet(), QStringLiteral("standard.html"));
    EXPECT_FALSE(w->btnApply->isEnabled());
    EXPECT_FALSE(w->lblClear->isEnabled());
    // Only the address changed: Apply, and Close turns into Cancel.
    ASSERT_TRUE(q("CompanyAddress", QStringLiteral("1 Main St\nSpringfield"))->UTCSet());
    EXPECT_TRUE(w->btnApply->isEnabled());
    EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Cancel"));
    ASSERT_TRUE(q("Logo", png)->UTCSet());
    // The chosen logo is shown from the local file at once; the upload and the stored setting wait
    // for Apply.
    EXPECT_EQ(w->LogoPicture().size(), QSize(80, 40));
    ASSERT_TRUE(q("AddImages", stamp)->UTCSet());
    EXPECT_EQ(q("Apply")->UTCCommand(), 0);
    EXPECT_FALSE(w->btnApply->isEnabled());
    // The logo goes into the same area as the images, but under the fixed prefix with the
    // extension of the chosen file, so "brand" does not appear. The other image keeps its own
    // name.
    EXPECT_EQ(Listed(kAreaFaxCovImages), (QStringList{QLatin1String(kVelmLogoPrefix) + ".png", "stamp.png"}));
    const KDB_Settings::TFaxCoverSettings* s = StoredFaxCover();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->logo_type, KDB_Settings::TFaxCoverLogoType::fclLocalFile);
    EXPECT_EQ(s->logo_url, QLatin1String(kVelmLogoPrefix) + ".png");
    EXPECT_EQ(s->company_addr, QStringLiteral("1 Main St\nSpringfield"));
    w->close();
  }
  {
    // Reopened: the logo is shown and not listed among the images; a JPEG replaces it.
    auto* w = new TfrmFaxCoverPage;
    FaxPagesRequest q(w);
    EXPECT_EQ(q("Images")->UTCGet(), QStringLiteral("stamp.png"));
    EXPECT_EQ(w->LogoPicture().size(), QSize(80, 40));
    EXPECT_TRUE(w->lblClear->isEnabled());
    EXPECT_EQ(w->CompanyAddressMemo->toPlainText(), QStringLiteral("1 Main St\nSpringfield"));
    w->resize(560, 520);
    w->pcMain->setCurrentIndex(1);
    screenpicture::Settle(100);
    screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("FaxCoverPagesResources"));
    ASSERT_TRUE(q("Logo", jpg)->UTCSet());
    EXPECT_EQ(w->LogoFileInfo()->Status(), fsReplaced);
    EXPECT_EQ(q("Apply")->UTCCommand(), 0);
    // The replacement has another extension, so its stored name changes from ".png" to ".JPG". The
    // listing shows that the old file went with it and no second logo is left behind.
    EXPECT_EQ(Listed(kAreaFaxCovImages), (QStringList{QLatin1String(kVelmLogoPrefix) + ".JPG", "stamp.png"}));
    EXPECT_EQ(StoredFaxCover()->logo_url, QLatin1String(kVelmLogoPrefix) + ".JPG");
    EXPECT_EQ(w->LogoPicture().size(), QSize(60, 60)) << "the upper-case extension still reads as JPEG";
    // Clear, then Apply: the file goes and no logo is stored.
    ASSERT_TRUE(q("Logo", QString())->UTCSet());
    EXPECT_TRUE(w->btnApply->isEnabled());
    EXPECT_EQ(q("Apply")->UTCCommand(), 0);
    EXPECT_EQ(Listed(kAreaFaxCovImages), (QStringList{"stamp.png"}));
    EXPECT_EQ(StoredFaxCover()->logo_type, KDB_Settings::TFaxCoverLogoType::fclNone);
    EXPECT_TRUE(StoredFaxCover()->logo_url.isEmpty());
    EXPECT_FALSE(w->lblClear->isEnabled());
    w->close();
  }
}

TEST_F(FileList, FaxCoverLogoFilesFollowTheStoredLogoType) {
  // A logo file written in lower case: taken as the logo only while the type names a file.
  const QString images = AreaFolder("IO_FAX_COV_IMAGE");
  // Written in lower case to show that the prefix is recognised whatever its case. The files are
  // saved straight into the area's folder, so no upload and no setting goes with them.
  const QString name = QString::fromLatin1(kVelmLogoPrefix).toLower() + QStringLiteral(".png");
  ASSERT_TRUE(Picture(30, 20, Qt::black).save(QDir(images).filePath(name)));
  ASSERT_TRUE(Picture(5, 5, Qt::black).save(QDir(images).filePath(QStringLiteral("dot.png"))));
  {
    TfrmFaxCoverPage w;
    // Two files lie in the area but one is counted. The file with the logo's name does not turn up
    // as an ordinary image, even while the stored type says there is no logo.
    EXPECT_EQ(w.ImageFilesList()->FileCount(), 1);
    EXPECT_EQ(w.LogoFileInfo()->CurrentLogoType(), KDB_Settings::TFaxCoverLogoType::fclNone);
    EXPECT_EQ(w.LogoPicture().size(), QSize(220, 120)) << "the no-logo picture";
  }
  {
    TransactionDescription t = StartTransaction();
    // Settings are changed on a clone, which is queued in a transaction and committed. The clone
    // is passed as a raw pointer and stays owned here, so it has to live until the commit. The
    // refresh then lets the window opened next see the new values.
    std::unique_ptr<KDB_Settings::TFaxCoverSettings> fc(KDB_Settings::SettingsModule().Clone_fax_cover());
    fc->logo_type = KDB_Settings::TFaxCoverLogoType::fclLocalFile;
    fc->logo_url = name;
    KDB_Settings::SettingsModule().QueueForUpdate(t, {fc.get()});
    CommitTransaction();
    KDB_Settings::SettingsModule().RefreshAll();
  }
  {
    TfrmFaxCoverPage w;
    EXPECT_EQ(Names(*w.ImageFilesList()), (QStringList{"dot.png"}));
    EXPECT_EQ(w.LogoFileInfo()->NewVelmFileName(), name);
    EXPECT_EQ(w.LogoPicture().size(), QSize(30, 20));
    const QString saved = dir.filePath(QStringLiteral("Logo.png"));
    // Saves the logo that came from the system to a local file. Its unchanged size of 30 by 20
    // shows that the stored picture was written and not a scaled one.
    EXPECT_TRUE(w.SaveLogo(saved));
    EXPECT_EQ(QImage(saved).size(), QSize(30, 20));
  }
  // A logo given by URL is shown as none and kept when only the address changes.
  {
    TransactionDescription t = StartTransaction();
    std::unique_ptr<KDB_Settings::TFaxCoverSettings> fc(KDB_Settings::SettingsModule().Clone_fax_cover());
    fc->logo_type = KDB_Settings::TFaxCoverLogoType::fclURL;
    fc->logo_url = QStringLiteral("http://www.example.com/logo.png");
    KDB_Settings::SettingsModule().QueueForUpdate(t, {fc.get()});
    CommitTransaction();
    KDB_Settings::SettingsModule().RefreshAll();
  }
  TfrmFaxCoverPage w;
  EXPECT_EQ(w.LogoFileInfo()->CurrentLogoType(), KDB_Settings::TFaxCoverLogoType::fclNone);
  w.CompanyAddressMemo->setPlainText(QStringLiteral("Elsewhere 2"));
  w.Apply();
  EXPECT_EQ(StoredFaxCover()->logo_type, KDB_Settings::TFaxCoverLogoType::fclURL);
  EXPECT_EQ(StoredFaxCover()->logo_url, QStringLiteral("http://www.example.com/logo.png"));
  EXPECT_EQ(StoredFaxCover()->company_addr, QStringLiteral("Elsewhere 2"));
}

TEST_F(FileList, FaxCoverTemplatesPreviewAndUploadFromThePreview) {
  auto* w = new TfrmFaxCoverPage;
  FaxPagesRequest q(w);
  const QString mine = WriteFile(dir, QStringLiteral("mine.html"), "<p>[%SenderName%] [%Image:stamp.png%]</p>");
  ASSERT_TRUE(q("AddTemplates", mine)->UTCSet());
  EXPECT_TRUE(w->btnApply->isEnabled());
  w->resize(560, 520);
  screenpicture::Settle(100);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("FaxCoverPagesTemplates"));
  // Preview with unsaved changes applies them first (the question answered OK).
  ASSERT_TRUE(q("Find", QStringLiteral("Templates"), QStringLiteral("mine.html"))->UTCTableFind());
  EXPECT_EQ(q("PreviewTemplate")->UTCCommand(), 0);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("You should apply the changes you made before proceeding.\nDo you want to apply them now?"));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Warning"));
  EXPECT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"mine.html"}));
  ASSERT_EQ(w->Previews().size(), 1u);
  TfrmFaxCoverPreview* p = w->Previews().front();
  // The preview window opens before its page is ready, so the picture may be examined only after
  // this wait.
  ASSERT_TRUE(p->WaitForPreview());
  // The size follows from the resolution checked below: 1734 / 204 = 8.5 inches across and 2156 /
  // 196 = 11 inches down. Because the two resolutions differ, the pixels are not square.
  EXPECT_EQ(p->Picture().size(), QSize(1734, 2156));
  {
    // The page as saved: its size and fax resolution as ImageMagick's identify reads them.
    const QString page = dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(p->Picture().save(page));
    QProcess id;
    id.start(QStringLiteral("identify"), {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"), QStringLiteral("-format"),
                                          QStringLiteral("%w %h %x %y"), page});
    ASSERT_TRUE(id.waitForFinished(30000));
    const QStringList v = QString::fromUtf8(id.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(v.size(), 4) << v.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(v[0], QStringLiteral("1734"));
    EXPECT_EQ(v[1], QStringLiteral("2156"));
    // PNG stores the resolution in whole pixels per metre, so 204 per inch cannot be kept exactly:
    // 8031 per metre reads back as about 203.99 and 8032 as about 204.01. Hence the tolerance.
    EXPECT_NEAR(v[2].toDouble(), 204, 0.1);
    EXPECT_NEAR(v[3].toDouble(), 196, 0.1);
  }
  EXPECT_EQ(p->Job().SenderName, QStringLiteral("Velm Administrator"));
  EXPECT_FALSE(p->ReadOnly);
  // An edit accepted in the preview is uploaded; the list reloads and counts as modified.
  p->mCode->setPlainText(QStringLiteral("<p>edited</p>"));
  p->OKClick();
  const QString back = dir.filePath(QStringLiteral("back.html"));
  // Fetched past the window and its list, which proves that accepting the edit uploaded it at
  // once, without waiting for Apply.
  StreamerReceiveFile(QStringLiteral("mine.html"), back, kAreaFaxCovTemplates, nullptr, nullptr);
  EXPECT_EQ(ReadFile(back), QByteArray("<p>edited</p>"));
  EXPECT_TRUE(w->TemplatesFrame->Modified());
  EXPECT_TRUE(w->btnApply->isEnabled());
  // Clears the modified state, so the preview opened next does not first ask to apply changes.
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  // The system's template opens read-only; deleting a template closes its preview.
  ASSERT_TRUE(q("Find", QStringLiteral("Templates"), QStringLiteral("standard.html"))->UTCTableFind());
  EXPECT_EQ(q("PreviewTemplate")->UTCCommand(), 0);
  // One preview, not two: the one accepted with OK has closed and left the window's list.
  ASSERT_EQ(w->Previews().size(), 1u);
  EXPECT_TRUE(w->Previews().front()->ReadOnly);
  ASSERT_TRUE(q("Find", QStringLiteral("Templates"), QStringLiteral("mine.html"))->UTCTableFind());
  EXPECT_EQ(q("ModifyTemplate")->UTCCommand(), 0);
  ASSERT_EQ(w->Previews().size(), 2u);
  EXPECT_EQ(q("DeleteTemplate")->UTCCommand(), 0);
  // Windows closed here are deleted through a posted event, which is normally handled when control
  // returns to the event loop. The test never gets there in between, so it delivers these events
  // itself before counting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w->Previews().size(), 1u);
  // Closing the window closes the remaining preview.
  QPointer<TfrmFaxCoverPreview> last = w->Previews().front();
  EXPECT_TRUE(DiscardConfirmed());
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(last.isNull());
}

TEST_F(FileList, FaxCoverImageAreaErrorsReachTheAdministrator) {
  const QString stamp = dir.filePath(QStringLiteral("stamp.png"));
  ASSERT_TRUE(Picture(10, 10, Qt::red).save(stamp));
  TfrmFaxCoverPage w;
  FaxPagesRequest q(&w);
  ASSERT_TRUE(q("AddImages", stamp)->UTCSet());
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  ASSERT_EQ(Listed(kAreaFaxCovImages), (QStringList{"stamp.png"}));
  // Someone else removes the file; the deletion from this window then fails and says so.
  ASSERT_TRUE(QFile::remove(QDir(AreaFolder("IO_FAX_COV_IMAGE")).filePath(QStringLiteral("stamp.png"))));
  ASSERT_TRUE(q("Find", QStringLiteral("Images"), QStringLiteral("stamp.png"))->UTCTableFind());
  EXPECT_EQ(q("DeleteImage")->UTCCommand(), 0);
  const int before = SuppressedMessages().size();
  // DeleteImage above only marked the entry; the deletion is attempted here. The command still
  // returns 0, so the failure is visible through the recorded message and not through the result.
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_FALSE(SuppressedMessages().last().isEmpty());
  EXPECT_TRUE(q("Images")->UTCGet().isEmpty()) << "the reload shows what the system holds";
}

TEST_F(FileList, FaxCoverRightsAndAMissingRenderer) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatView);
  // An empty factory stands for a missing renderer. The setting is global and not tied to a
  // window, so it is put back at the end of the test.
  SetFaxCoverFactory({});
  {
    TfrmFaxCoverPage w;
    FaxPagesRequest q(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fax Cover Pages (Read Only)"));
    EXPECT_TRUE(w.TemplatesFrame->ReadOnly());
    EXPECT_TRUE(w.ImagesFrame->ReadOnly());
    EXPECT_FALSE(w.CompanyAddressMemo->isEnabled());
    EXPECT_FALSE(w.lblOpen->isEnabled());
    // Setting a value through the wrapper respects the disabled memo, so a read-only window cannot
    // be changed this way either.
    EXPECT_FALSE(q("CompanyAddress", QStringLiteral("x"))->UTCSet());
    ASSERT_TRUE(q("Find", QStringLiteral("Templates"), QStringLiteral("standard.html"))->UTCTableFind());
    EXPECT_TRUE(w.TemplatesFrame->actDownload->isEnabled());
    // Export through the save dialog, which proposes the stored name.
    const QString exported = dir.filePath(QStringLiteral("exported.html"));
    QString proposed;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      // Read before another file is selected, since at this moment the dialog still holds the name
      // it was opened with.
      proposed = fd->selectedFiles().value(0);
      fd->selectFile(exported);
      d->accept();
      return int(QDialog::Accepted);
    });
    w.TemplatesFrame->actDownload->trigger();
    EXPECT_TRUE(proposed.endsWith(QLatin1String("standard.html"))) << proposed.toStdString();
    EXPECT_TRUE(ReadFile(exported).startsWith("<html>"));
    EXPECT_FALSE(w.TemplatesFrame->actView->isEnabled()) << "no renderer";
    EXPECT_FALSE(w.TemplatesFrame->actModify->isEnabled()) << "read-only";
  }
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  {
    TfrmFaxCoverPage w;
    FaxPagesRequest q(&w);
    w.TemplatesFrame->AddFiles({WriteFile(dir, QStringLiteral("t.html"), "<p>t</p>")});
    w.Apply();
    ASSERT_TRUE(q("Find", QStringLiteral("Templates"), QStringLiteral("t.html"))->UTCTableFind());
    EXPECT_FALSE(w.TemplatesFrame->actView->isEnabled());
    EXPECT_TRUE(w.TemplatesFrame->actModify->isEnabled()) << "the HTML code still opens";
    // Several templates go to a chosen folder under their stored names.
    QTemporaryDir folder;
    w.TemplatesFrame->FilesGrid->SelectAll();
    // The selection was made in code, so the commands are updated explicitly before Export is
    // triggered.
    w.TemplatesFrame->EnDisableControls();
    ASSERT_EQ(w.TemplatesFrame->GetSelection().size(), 2u);
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      EXPECT_EQ(fd->windowTitle(), QStringLiteral("Select Destination Folder..."));
      fd->setDirectory(folder.path());
      // The chosen path is the folder itself, since this dialog asks for a destination folder.
      // With a single template the same command asks for a file name instead.
      fd->selectFile(folder.path());
      d->accept();
      return int(QDialog::Accepted);
    });
    w.TemplatesFrame->actDownload->trigger();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), (QStringList{"standard.html", "t.html"}));
    ASSERT_TRUE(q("Find", QStringLiteral("Templates"), QStringLiteral("t.html"))->UTCTableFind());
    EXPECT_EQ(q("ModifyTemplate")->UTCCommand(), 0);
    ASSERT_EQ(w.Previews().size(), 1u);
    TfrmFaxCoverPreview* p = w.Previews().front();
    EXPECT_EQ(p->pcMain->currentWidget(), p->tsCode);
    // The result is not checked, because nothing can be rendered. The wait only makes sure that
    // any pending work is over before the absence of a picture is tested.
    p->WaitForPreview();
    EXPECT_FALSE(p->ImageVisible()) << "nothing rendered without the renderer";
    EXPECT_EQ(p->mCode->toPlainText(), QStringLiteral("<p>t</p>"));
  }
  // Puts the renderer back for the tests that run later in the same process.
  SetFaxCoverFactory([] { return std::make_unique<TFaxCoverRenderer>(); });
}

// Clicks a link label as the user does: on its text.
void ClickLink(QLabel* link) {
  // Clicks near the left edge, at half height. A label can be wider than its text, and a click in
  // its centre could then miss the link.
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
  QApplication::processEvents();
}

// The window as the main window's "Fax Co&ver Pages" opens it: a child of the frame. The logo's
// links run their dialogs, typed address text is stored by "&Apply", and the templates' keys
// work on the grid: Ctrl+P previews and Ctrl+Enter (either Enter key) opens the HTML code, each
// in a new child of the frame; Ctrl+S exports.
TEST_F(FileList, FaxCoverPagesFromTheMainWindowWithTheirLinksAndKeys) {
  const QString png = dir.filePath(QStringLiteral("brand.png"));
  ASSERT_TRUE(Picture(80, 40, Qt::blue).save(png));
  TMainForm main;
  main.resize(1000, 760);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QAction* open = main.Action(QStringLiteral("aFaxCoverPages"));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(), QStringLiteral("Fax Co&ver Pages"));
  open->trigger();
  auto* w = qobject_cast<TfrmFaxCoverPage*>(qtvcl::MdiFrame::Find("TfrmFaxCoverPage"));
  ASSERT_NE(w, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), qtvcl::MdiFrame::Frame());

  // Resources: the address typed, the logo opened, saved elsewhere and cleared with its links.
  const KDB_Settings::TFaxCoverLogoType storedLogo = StoredFaxCover()->logo_type;
  QTest::mouseClick(w->pcMain->tabBar(), Qt::LeftButton, {}, w->pcMain->tabBar()->tabRect(1).center());
  ASSERT_EQ(w->pcMain->currentIndex(), 1);
  EXPECT_FALSE(w->lblClear->isEnabled());
  EXPECT_FALSE(w->lblSaveAs->isEnabled());
  w->CompanyAddressMemo->setFocus();
  QTest::keyClick(w->CompanyAddressMemo, Qt::Key_A, Qt::ControlModifier);  // over what is stored
  QTest::keyClicks(w->CompanyAddressMemo, QStringLiteral("9 Elm St"));
  EXPECT_TRUE(w->btnApply->isEnabled());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  // The answer has to be queued before the click, because the link opens its dialog while the
  // click is being handled.
  ChooseFiles(dir.path(), QStringLiteral("brand.png"));
  ClickLink(w->lblOpen);
  EXPECT_EQ(w->LogoPicture().size(), QSize(80, 40));
  ASSERT_TRUE(w->lblSaveAs->isEnabled());
  QString proposed;
  const QString saved = dir.filePath(QStringLiteral("saved.png"));
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    proposed = QFileInfo(fd->selectedFiles().value(0)).fileName();
    fd->selectFile(saved);
    d->accept();
    return int(QDialog::Accepted);
  });
  ClickLink(w->lblSaveAs);
  // The proposal is built from "Logo" and the extension of the picture, so the name of the file it
  // was loaded from does not appear.
  EXPECT_EQ(proposed, QStringLiteral("Logo.png"));
  EXPECT_EQ(QImage(saved).size(), QSize(80, 40));
  ClickLink(w->lblClear);
  EXPECT_EQ(w->LogoPicture().size(), QSize(220, 120)) << "the no-logo picture";
  EXPECT_FALSE(w->lblClear->isEnabled());
  QTest::mouseClick(w->btnApply, Qt::LeftButton);
  EXPECT_FALSE(w->btnApply->isEnabled());
  EXPECT_EQ(StoredFaxCover()->company_addr, QStringLiteral("9 Elm St"));
  // A logo opened and cleared again leaves the stored logo setting as it was; no file went up.
  EXPECT_EQ(StoredFaxCover()->logo_type, storedLogo);
  EXPECT_TRUE(Listed(kAreaFaxCovImages).filter(QLatin1String(kVelmLogoPrefix)).isEmpty());

  // Templates: Ins adds, then the keys of the grid.
  QTest::mouseClick(w->pcMain->tabBar(), Qt::LeftButton, {}, w->pcMain->tabBar()->tabRect(0).center());
  VelmGrid::TVedavoGrid* g = w->TemplatesFrame->FilesGrid;
  WriteFile(dir, QStringLiteral("mine.html"), "<p>[%SenderName%]</p>");
  ChooseFiles(dir.path(), QStringLiteral("mine.html"));
  KeyOnGrid(g, Qt::Key_Insert);
  ASSERT_NE(w->TemplatesFrame->FindVelmFile(QStringLiteral("mine.html")), nullptr);
  QTest::mouseClick(w->btnApply, Qt::LeftButton);
  ASSERT_EQ(Listed(kAreaFaxCovTemplates), (QStringList{"mine.html"}));
  // Looked up after Apply, which saved and reloaded the list; the entry found before it must not
  // be used any more.
  TVelmFileInfo* mine = w->TemplatesFrame->FindVelmFile(QStringLiteral("mine.html"));
  ASSERT_NE(mine, nullptr);
  grid_input::Click(g, 0, mine);
  ASSERT_EQ(w->TemplatesFrame->GetSelection(), std::vector<TVelmFileInfo*>{mine});
  // Nothing is pending after Apply, so the preview opens directly without the question about
  // unsaved changes.
  KeyOnGrid(g, Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(w->Previews().size(), 1u) << "Ctrl+P";
  TfrmFaxCoverPreview* preview = w->Previews().front();
  EXPECT_EQ(preview->pcMain->currentWidget(), preview->tsPreview);
  auto* previewSub = qobject_cast<QMdiSubWindow*>(preview->parentWidget());
  ASSERT_NE(previewSub, nullptr) << "the preview is a child of the main window's frame";
  EXPECT_EQ(previewSub->mdiArea(), qtvcl::MdiFrame::Frame());
  EXPECT_TRUE(preview->WaitForPreview());
  // The two Enter keys have different codes in Qt, Key_Enter on the keypad and Key_Return on the
  // main block, so each needs its own check. KeyOnGrid first brings the grid's window back to the
  // front, which the new preview has taken.
  KeyOnGrid(g, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  ASSERT_EQ(w->Previews().size(), 2u) << "Ctrl+keypad Enter";
  TfrmFaxCoverPreview* code = w->Previews().back();
  EXPECT_EQ(code->pcMain->currentWidget(), code->tsCode);
  EXPECT_NE(code->parentWidget(), preview->parentWidget()) << "a new child for every preview";
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(code->parentWidget()), nullptr);
  code->WaitForPreview();
  KeyOnGrid(g, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(w->Previews().size(), 3u) << "Ctrl+Return";
  const QString exported = dir.filePath(QStringLiteral("exported.html"));
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(exported);
    d->accept();
    return int(QDialog::Accepted);
  });
  KeyOnGrid(g, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ReadFile(exported), QByteArray("<p>[%SenderName%]</p>")) << "Ctrl+S";
  // Lets the previews finish their work before the window and its previews are closed.
  for (TfrmFaxCoverPreview* p : w->Previews()) p->WaitForPreview();
  w->close();
  // Delivers the pending deletions at once; until then the closed windows could still be counted
  // as children of the frame.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(qtvcl::MdiFrame::Children().isEmpty()) << "the previews close with the window";
}

}  // namespace
