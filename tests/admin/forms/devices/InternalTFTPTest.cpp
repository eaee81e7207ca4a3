// The provisioning file manager and the external account dialog against velmsim (127.0.179.1):
// listing and navigation, copying trees both ways with the replace questions, deleting and
// renaming, the 2000-entry limit, the account checks, and a real TFTP server (tftpd-hpa on
// loopback) serving the system's provisioning area to a real TFTP client.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "UdpListening.h"
#include "core/ServerRecords.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QUrl>

#include <unistd.h>

#include <memory>

#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DPProgramFacts.h"
#include "core/DeviceTypeFeatures.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "core/DirectoryWrappers.h"
#include "forms/devices/InternalTFTP.h"
#include "forms/devices/MDevices.h"
#include "forms/devices/MDevicesSettings.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "utc/UTCWrapper.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreLogin.h"
#include "../../core/CoreTestEnvironment.h"
#include "../../grid/ScreenCompare.h"

// Drives the real provisioning windows against a simulated system and checks the outcome in the
// files on disk, not just in the widgets. One environment starts the application and the libraries
// once; the fixture then builds a new simulated system, logs in and loads the lists before each
// test, and undoes this afterwards. Tests prepare files straight in the simulator's area folder or
// in a temporary local folder, act through buttons, handlers or the UI-test wrapper, then read
// both sides back. Questions go through the shared DialogRunner script: answers are pushed before
// the action that asks, and the recorded questions are checked after it.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

constexpr const char* kPassword = "Tftp-Mgr-179";
constexpr const char* kAddress = "127.0.179.1";

// The core test set-up without the UI-test mode: the questions of these windows are answered by
// each test's script.
class TftpEnvironment : public ::testing::Environment {
 public:
  // The order matters: the folders go into the environment before QApplication and the libraries
  // start, because they may look them up while starting. The temporary folder is static, so it
  // outlasts the whole test run and not just this call.
  void SetUp() override {
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("cfg")).toLocal8Bit());
    // The runtime folder exists and is private, as a session's is: the library's pipes live there.
    ::mkdir(home.filePath(QStringLiteral("rt")).toLocal8Bit().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("rt")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // are static; plain locals would dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "admin_forms_devices_tftp";
    static char* argv[] = {name, nullptr};
    // When an application object already exists, app_ stays null and the delete in TearDown does
    // nothing, so an object made elsewhere is not destroyed here.
    if (!QCoreApplication::instance()) app_ = new QApplication(argc, argv);
    // A fixed font, size and hinting keep the text in the windows from depending on the desktop's
    // settings, which the picture comparison needs.
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font);
    ADLL_Init();
    InitExceptionCallback();
    RegisterMainWrapper();
    TConnection::SetUTCAttempts(1);
    // The plugin is copied into a folder of its own, so the loader is pointed at a folder holding
    // just this one. The folder is static, so the copy stays in place while the plugin is in use.
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
    InstallDPProgramFacts();
  }
  void TearDown() override {
    // The connection is closed while the library is still up, then the callback and the library
    // go, and the application object goes last.
    Disconnect();
    FreeExceptionCallback();
    ADLL_Fini();
    delete app_;
  }

 private:
  QApplication* app_ = nullptr;
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new TftpEnvironment);

// Creates the missing parent folders too, so one call with "/phones/sub/x.cfg" gives a test two
// nested folders and a file. An existing file is truncated, which the replace tests use to change
// its content. The path is returned so that a call can stand where a file name is wanted.
QString writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(content);
  return path;
}

// A file that can't be opened reads as empty, the same as an existing empty file. Tests that
// compare content therefore use non-empty text, so that a missing file fails the comparison.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Tftp : public ::testing::Test {
 protected:
  // Runs before each test, once the members below are built, so the simulator exists before the
  // login. A failed login ends SetUp with a fatal failure, and GoogleTest then skips the test body
  // but still runs TearDown.
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QLatin1String(kAddress), QLatin1String(kPassword)));
    // Set after the login and load, so that every right is granted while the test runs and no
    // button stays disabled for lack of one.
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    // QDir takes the home folder from HOME, so each test gets an empty one of its own. The test of
    // the remembered folder compares with exactly this path.
    qputenv("HOME", home.path().toLocal8Bit());
    // The script is shared by the whole process; answers or recorded questions left by an earlier
    // test would otherwise count in this one.
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // The folder on disk behind one server area of the simulator, the TFTP area unless told
  // otherwise. Writing here changes the server without the window knowing, so files are put in
  // place before the window lists them.
  QString area(int io = Sim_Files::kAreaTFTP) {
    return QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, io));
  }
  // Keeps the order of the rows, so comparing with a QStringList checks the sorting as well as the
  // names.
  QStringList captions(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Replaces the selection by the named rows. The names must already be listed, so SetLocalFolder
  // comes first. A name that isn't found ends only this helper, since a GoogleTest ASSERT returns
  // from the function it stands in; the test goes on and is reported as failed.
  void selectLocal(TdlgInternalTFTP& w, const QStringList& names) {
    w.shlvLocalFiles->clearSelection();
    for (const QString& n : names) {
      const auto found = w.shlvLocalFiles->findItems(n, Qt::MatchExactly);
      ASSERT_FALSE(found.isEmpty()) << n.toStdString();
      found.first()->setSelected(true);
    }
  }
  // The counterpart for the server list. It matches whole captions, so "dir" can't select "dir2",
  // and it sees only the folder the window shows at the moment.
  void selectServer(TdlgInternalTFTP& w, const QStringList& names) {
    w.lvTFTPDir->clearSelection();
    for (const QString& n : names) {
      const auto found = w.lvTFTPDir->findItems(n, Qt::MatchExactly);
      ASSERT_FALSE(found.isEmpty()) << n.toStdString();
      found.first()->setSelected(true);
    }
  }
  // Built anew for each test, as GoogleTest makes a fixture object per test, so no server file
  // carries over. The two numbers repeat the last two parts of kAddress, and the password is the
  // one SetUp logs in with, so these have to change together.
  Sim_Fixture system{sim_options(179, 1, kPassword)};
  QTemporaryDir home, local;
};

TEST_F(Tftp, ListsFoldersWithUpItemAndRootTextsPerArea) {
  writeFile(area() + QStringLiteral("/phones/sub/x.cfg"), "x");
  writeFile(area() + QStringLiteral("/root.cfg"), "r");
  writeFile(area(Sim_Files::kAreaHTTPS) + QStringLiteral("/secure.cfg"), "s");
  // The files are written first because the window reads the server folder while it is being
  // constructed; nothing here asks for a refresh.
  TdlgInternalTFTP w;
  EXPECT_EQ(w.edTFTPPath->text(), QStringLiteral("Velm TFTP Root Directory"));
  EXPECT_EQ(captions(w.lvTFTPDir), (QStringList{"phones", "root.cfg"}));  // no ".." at the root
  w.OpenServerItem(w.lvTFTPDir->item(0));
  EXPECT_EQ(w.CurrentVelmDir(), QStringLiteral("/phones"));
  EXPECT_EQ(w.edTFTPPath->text(), QStringLiteral("/phones"));
  EXPECT_EQ(captions(w.lvTFTPDir), (QStringList{"..", "sub"}));
  // Below the root ".." takes row 0, so "sub" is row 1. Opening row 0 further down goes up one
  // level at a time, from "/phones/sub" to "/phones" and then to the root.
  w.OpenServerItem(w.lvTFTPDir->item(1));
  EXPECT_EQ(w.CurrentVelmDir(), QStringLiteral("/phones/sub"));
  EXPECT_EQ(captions(w.lvTFTPDir), (QStringList{"..", "x.cfg"}));
  w.OpenServerItem(w.lvTFTPDir->item(0));
  EXPECT_EQ(w.CurrentVelmDir(), QStringLiteral("/phones"));
  w.OpenServerItem(w.lvTFTPDir->item(0));
  // At the root the current folder is an empty string, not "/", so a server path is formed by
  // adding "/" and a name to it in either case.
  EXPECT_EQ(w.CurrentVelmDir(), QString());

  // Switching the area lists that area from its root; only the file written to the HTTPS folder
  // may show up.
  w.ShowArea(1);
  EXPECT_EQ(w.edTFTPPath->text(), QStringLiteral("Velm HTTPS Root Directory"));
  EXPECT_EQ(captions(w.lvTFTPDir), QStringList{"secure.cfg"});
}

TEST_F(Tftp, CopiesAFolderTreeToTheServerAndBack) {
  writeFile(local.filePath(QStringLiteral("set/a.cfg")), "A");
  writeFile(local.filePath(QStringLiteral("set/deep/b.cfg")), "B");
  // A folder whose name starts with a dot is hidden on Unix and left out of a plain directory
  // listing, so this checks that the tree walk asks for hidden entries too.
  writeFile(local.filePath(QStringLiteral("set/.hidden/c.cfg")), "C");
  writeFile(local.filePath(QStringLiteral("top.cfg")), "T");
  TdlgInternalTFTP w;
  w.SetLocalFolder(local.path());
  selectLocal(w, {"set", "top.cfg"});
  // click() does nothing on a disabled button, so this check tells a selection that didn't enable
  // the button from a copy that failed.
  EXPECT_TRUE(w.btnAdd->isEnabled());
  w.btnAdd->click();
  // isHidden is used because the window is never shown in this test: isVisible would be false even
  // if the panel had been left open.
  EXPECT_TRUE(w.pnlProgress->isHidden());
  EXPECT_EQ(readFile(area() + QStringLiteral("/set/a.cfg")), QByteArray("A"));
  EXPECT_EQ(readFile(area() + QStringLiteral("/set/deep/b.cfg")), QByteArray("B"));
  EXPECT_EQ(readFile(area() + QStringLiteral("/set/.hidden/c.cfg")), QByteArray("C"));
  EXPECT_EQ(readFile(area() + QStringLiteral("/top.cfg")), QByteArray("T"));
  // The window refreshes the server list itself after copying; the next selection relies on these
  // two rows.
  EXPECT_EQ(captions(w.lvTFTPDir), (QStringList{"set", "top.cfg"}));

  // Back into another local folder: the file and the whole folder tree.
  QTemporaryDir back;
  w.SetLocalFolder(back.path());
  selectServer(w, {"set", "top.cfg"});
  EXPECT_TRUE(w.btnCopyFrom->isEnabled());
  w.btnCopyFrom->click();
  EXPECT_EQ(readFile(back.filePath(QStringLiteral("top.cfg"))), QByteArray("T"));
  EXPECT_EQ(readFile(back.filePath(QStringLiteral("set/deep/b.cfg"))), QByteArray("B"));
  EXPECT_EQ(readFile(back.filePath(QStringLiteral("set/.hidden/c.cfg"))), QByteArray("C"));
  // Both targets were empty, so neither direction had anything to replace and no question may have
  // come up.
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join('|').toStdString();
}

TEST_F(Tftp, YesToAllReplacesTheRestOfOneCopyAndANewCopyAsksAgain) {
  for (const char* n : {"1.cfg", "2.cfg", "3.cfg"}) {
    writeFile(area() + QLatin1Char('/') + QLatin1String(n), "old");
    writeFile(local.filePath(QLatin1String(n)), "new");
  }
  TdlgInternalTFTP w;
  w.SetLocalFolder(local.path());
  selectLocal(w, {"1.cfg", "2.cfg", "3.cfg"});
  // A single answer for three existing files: it is used up by 1.cfg and has to cover 2.cfg and
  // 3.cfg as well.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::YesToAll);
  w.btnAddClick();
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].contains(
      QStringLiteral("File \"1.cfg\" already exists in TFTP Root directory.\r\nDo you want to replace it?")));
  for (const char* n : {"1.cfg", "2.cfg", "3.cfg"})
    EXPECT_EQ(readFile(area() + QLatin1Char('/') + QLatin1String(n)), QByteArray("new")) << n;

  // A new copy asks again; No keeps the file, Cancel ends the copy silently.
  writeFile(local.filePath(QStringLiteral("1.cfg")), "newer");
  // 3.cfg is left alone on purpose: it is still selected and still exists on the server, so it
  // would bring a third question if the copy went on after Cancel.
  writeFile(local.filePath(QStringLiteral("2.cfg")), "newer");
  qtvcl::DialogRunner::ClearScript();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Cancel);
  // The three local files are still selected from the first copy. 1.cfg gets No, 2.cfg gets
  // Cancel, and 3.cfg is never reached, hence two questions and not three.
  w.btnAddClick();
  EXPECT_EQ(qtvcl::DialogRunner::Asked().size(), 2);
  EXPECT_EQ(readFile(area() + QStringLiteral("/1.cfg")), QByteArray("new"));
  EXPECT_EQ(readFile(area() + QStringLiteral("/2.cfg")), QByteArray("new"));
  // Cancel has to drop what was still queued and release the queue; otherwise 3.cfg would remain
  // for a later copy, or that copy would find the queue locked.
  EXPECT_TRUE(w.UTC_FTFTP()->UploadQueue().isEmpty());
  EXPECT_FALSE(w.UTC_FTFTP()->QueueLocked());
}

TEST_F(Tftp, DeleteAsksByWhatIsSelected) {
  writeFile(area() + QStringLiteral("/a.cfg"), "a");
  writeFile(area() + QStringLiteral("/b.cfg"), "b");
  writeFile(area() + QStringLiteral("/dir/inner/x.cfg"), "x");
  writeFile(area() + QStringLiteral("/other/y.cfg"), "y");
  TdlgInternalTFTP w;
  // One file: no question.
  selectServer(w, {"a.cfg"});
  w.btnDeleteClick();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());
  EXPECT_FALSE(QFile::exists(area() + QStringLiteral("/a.cfg")));
  // One folder: the folder question; No keeps it.
  selectServer(w, {"dir"});
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  w.btnDeleteClick();
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].contains(QStringLiteral("Are you sure you want to delete \"dir\" folder?")));
  // The nested file is checked and not just the folder, so a delete that emptied the tree before
  // asking would be noticed.
  EXPECT_TRUE(QFile::exists(area() + QStringLiteral("/dir/inner/x.cfg")));
  // Two items: the count question once, then both go, the folder with its tree.
  qtvcl::DialogRunner::ClearScript();
  selectServer(w, {"dir", "b.cfg"});
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  w.btnDeleteClick();
  // "dir" is a folder, yet its own question must not follow the count question: one Yes covers
  // both items.
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].contains(QStringLiteral("Are you sure you want to delete 2 items?")));
  EXPECT_FALSE(QFile::exists(area() + QStringLiteral("/dir")));
  EXPECT_FALSE(QFile::exists(area() + QStringLiteral("/b.cfg")));
  EXPECT_EQ(captions(w.lvTFTPDir), QStringList{"other"});
  // After a delete the selection moves to a remaining row, here the only one left.
  EXPECT_TRUE(w.lvTFTPDir->item(0)->isSelected());
}

// The UI-test commands: "AddFile" uploads a local file at once, "FindFile" selects a listed one
// (and answers 0 also when none is listed), "DeleteFile" presses Delete.
TEST_F(Tftp, TheWrapperAddsFindsAndDeletesFiles) {
  writeFile(area() + QStringLiteral("/old.cfg"), "o");
  writeFile(local.filePath(QStringLiteral("new.cfg")), "n");
  TdlgInternalTFTP w;
  // GetWrapper hands over a new object that the caller owns. It works on the window, so it is
  // declared after it and destroyed before it.
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  // Sends one command the way the automation does: the request carries the command's name and one
  // parameter, SetParams hands it over, and UTCCommand runs it and returns its result code.
  auto command = [&wrapper](const char* name, const QString& p2) {
    const QByteArray text = p2.toUtf8();
    TUTCRequest request;
    request.name = name;
    request.p2 = text.constData();
    wrapper->SetParams(&request);
    return wrapper->UTCCommand();
  };
  EXPECT_EQ(command("AddFile", local.filePath(QStringLiteral("new.cfg"))), 0);
  EXPECT_TRUE(QFile::exists(area() + QStringLiteral("/new.cfg")));
  EXPECT_TRUE(captions(w.lvTFTPDir).contains(QStringLiteral("new.cfg")));
  EXPECT_TRUE(w.UTC_FTFTP()->UploadQueue().isEmpty());
  EXPECT_EQ(command("FindFile", QStringLiteral("old.cfg")), 0);
  ASSERT_NE(w.lvTFTPDir->currentItem(), nullptr);
  EXPECT_EQ(w.lvTFTPDir->currentItem()->text(), QStringLiteral("old.cfg"));
  // Finding a file replaces the selection instead of adding to it, which matters because the
  // delete below acts on whatever is selected.
  EXPECT_EQ(w.lvTFTPDir->selectedItems().size(), 1);
  EXPECT_EQ(command("FindFile", QStringLiteral("absent.cfg")), 0);
  EXPECT_EQ(w.lvTFTPDir->currentItem()->text(), QStringLiteral("old.cfg"));  // unchanged
  // The parameter is empty because the command works on the selection. The failed search left
  // old.cfg selected, and a single file is deleted without a question, so no answer is scripted.
  EXPECT_EQ(command("DeleteFile", QString()), 0);
  EXPECT_FALSE(QFile::exists(area() + QStringLiteral("/old.cfg")));
  EXPECT_TRUE(QFile::exists(area() + QStringLiteral("/new.cfg")));
}

TEST_F(Tftp, RenameKeepsTheCaptionWhenRefusedAndWorksInTheShownArea) {
  writeFile(area(Sim_Files::kAreaHTTPS) + QStringLiteral("/h.cfg"), "h");
  // The same name stands in both areas, so a rename sent to the wrong one would change this file
  // and be noticed.
  writeFile(area() + QStringLiteral("/h.cfg"), "t");
  TdlgInternalTFTP w;
  w.ShowArea(1);
  // The pointer is used after both renames, so a rename has to change the caption in place;
  // rebuilding the list would delete this item.
  QListWidgetItem* item = w.lvTFTPDir->item(0);
  // The new name would lead out of the shown folder. It is refused, and the caption goes back to
  // the old name, so the list keeps matching the server.
  w.RenameServerItem(item, QStringLiteral("../escape.cfg"));
  EXPECT_EQ(item->text(), QStringLiteral("h.cfg"));
  w.RenameServerItem(item, QStringLiteral("renamed.cfg"));
  EXPECT_EQ(item->text(), QStringLiteral("renamed.cfg"));
  EXPECT_TRUE(QFile::exists(area(Sim_Files::kAreaHTTPS) + QStringLiteral("/renamed.cfg")));
  EXPECT_TRUE(QFile::exists(area() + QStringLiteral("/h.cfg")));  // the TFTP area is untouched
}

TEST_F(Tftp, TwoThousandLocalEntriesCopyAndOneMoreStopsBeforeSending) {
  const QString big = local.filePath(QStringLiteral("big"));
  QDir().mkpath(big);
  for (int i = 0; i < 1999; ++i) writeFile(big + QStringLiteral("/f%1").arg(i), QByteArray());
  TdlgInternalTFTP w;
  w.SetLocalFolder(local.path());
  selectLocal(w, {"big"});
  QStringList files;
  w.AssignSelectedFilesToStrings(files, true);
  EXPECT_EQ(files.size(), 2000);  // the folder and its 1999 files
  // The folder stands ahead of the files in it, and it counts towards the limit: 1 + 1999 = 2000.
  EXPECT_EQ(files[0], big);

  writeFile(big + QStringLiteral("/f1999"), QByteArray());
  // The folder is read from disk again on each call, so the new file is seen without a refresh: 1
  // + 2000 = 2001 entries, one over the limit.
  EXPECT_THROW(w.AssignSelectedFilesToStrings(files, true), std::length_error);
  w.btnAddClick();
  ASSERT_FALSE(qtvcl::DialogRunner::Asked().isEmpty());
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().last().contains(QStringLiteral("There are too many files to upload.")));
  // Not even the folder was created, which shows that the entries are counted before the first one
  // is sent.
  EXPECT_FALSE(QFile::exists(area() + QStringLiteral("/big")));
}

// Uses plain TEST because these functions are static and need neither a window nor a logged-in
// system.
TEST(TftpPaths, RelativePathsAndTheShortLocalFolder) {
  // The base folder is passed with its closing slash and cut off the front, leaving "set/a.cfg". A
  // path outside the base keeps only its last part, so "/elsewhere/b.cfg" becomes "b.cfg".
  EXPECT_EQ(TdlgInternalTFTP::WindowsFileNameToUnix(QStringLiteral("/home/u/"), QStringLiteral("/home/u/set/a.cfg")),
            QStringLiteral("set/a.cfg"));
  EXPECT_EQ(TdlgInternalTFTP::WindowsFileNameToUnix(QStringLiteral("/home/u/"), QStringLiteral("/elsewhere/b.cfg")),
            QStringLiteral("b.cfg"));
  const QString forty = QStringLiteral("/abcdefghij/klmnopqrst/uvwxyz0123/456789");
  ASSERT_EQ(forty.size(), 40);
  // The first 5 characters, three dots and the last 24 make 32, so the 40 characters become
  // "/abcd...opqrst/uvwxyz0123/456789".
  EXPECT_EQ(TdlgInternalTFTP::ShortLocalFolder(forty), forty.left(5) + QStringLiteral("...") + forty.right(24));
  // Exactly 32 characters is the longest path that stays whole, as shortening gives that length
  // anyway.
  EXPECT_EQ(TdlgInternalTFTP::ShortLocalFolder(forty.left(32)), forty.left(32));
  // Quotes go round just the part with the space and the slashes stay outside, so the path can
  // still be split at them.
  EXPECT_EQ(TTFTPWrapper::QuoteServerPath(QStringLiteral("/a b/c")), QStringLiteral("/\"a b\"/c"));
}

TEST_F(Tftp, LocalReplaceQuestionShowsTheShortenedFolder) {
  writeFile(area() + QStringLiteral("/x.cfg"), "server");
  // These two names with the slash between them take 41 characters, so the path is over the
  // 32-character limit wherever the temporary folder lies.
  const QString deep = local.filePath(QStringLiteral("a-rather-long-folder-name/and-another-one"));
  writeFile(deep + QStringLiteral("/x.cfg"), "local");
  TdlgInternalTFTP w;
  w.SetLocalFolder(deep);
  selectServer(w, {"x.cfg"});
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  w.btnCopyFromClick();
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1);
  const QString shown = TdlgInternalTFTP::ShortLocalFolder(QDir(deep).absolutePath());
  // The expected text comes from the same function as the window's, so this check makes sure that
  // the path really was shortened; without it the next one could pass with a full path.
  EXPECT_TRUE(shown.contains(QStringLiteral("...")));
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].contains(shown + QStringLiteral("/x.cfg"))) << qtvcl::DialogRunner::Asked()[0].toStdString();
  EXPECT_EQ(readFile(deep + QStringLiteral("/x.cfg")), QByteArray("local"));
}

// "Provisioning Server..." of the managed devices window opens the file manager while the system
// serves its own provisioning area, else the external account.
TEST_F(Tftp, ProvisioningServerActionOpensTheManagerOfTheSystemsSetting) {
  TfrmMDevices m;
  m.Open();
  QString opened;
  // A script takes the place of an answer: it receives the dialog that was opened, notes its class
  // and returns Rejected, so trigger() comes back instead of waiting for a user.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    opened = QString::fromLatin1(d->metaObject()->className());
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(m.aProvisioning->isEnabled());
  m.aProvisioning->trigger();
  EXPECT_EQ(opened, QStringLiteral("TdlgInternalTFTP"));
  EXPECT_TRUE(InternalTFTPServerUsed());
}

TEST_F(Tftp, TheLocalFolderOfTheLastSessionOpensNextTime) {
  const QString folder = local.filePath(QStringLiteral("kept"));
  QDir().mkpath(folder);
  {
    // The inner block destroys this window before the next is built, as between two sessions, so
    // the folder can't come from a window that is still open.
    TdlgInternalTFTP w;
    EXPECT_EQ(w.LocalFolder(), QDir(home.path()).absolutePath());  // nothing remembered yet: home
    w.SetLocalFolder(folder);
  }
  TdlgInternalTFTP again;
  EXPECT_EQ(again.LocalFolder(), folder);
  QDir(folder).removeRecursively();
  TdlgInternalTFTP gone;  // a remembered folder that no longer exists: home
  EXPECT_EQ(gone.LocalFolder(), QDir(home.path()).absolutePath());
}

TEST_F(Tftp, DropsAreAcceptedOnlyFromWhatExists) {
  writeFile(local.filePath(QStringLiteral("d.cfg")), "d");
  writeFile(area() + QStringLiteral("/s.cfg"), "s");
  TdlgInternalTFTP w;
  w.SetLocalFolder(local.path());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(local.filePath(QStringLiteral("missing.cfg")))});
  EXPECT_FALSE(w.CanDropOnServerList(&data));
  data.setUrls({QUrl::fromLocalFile(local.filePath(QStringLiteral("missing.cfg"))),
                QUrl::fromLocalFile(local.filePath(QStringLiteral("d.cfg")))});
  // One existing path is enough; the missing one beside it doesn't spoil the drop.
  EXPECT_TRUE(w.CanDropOnServerList(&data));
  selectServer(w, {"s.cfg"});
  EXPECT_FALSE(w.CanDropOnLocalList());  // the server list does not have the focus
}

// Files dragged onto the server list: the list's drop target takes a file list of which a path
// exists, and the drop copies the local selection to the server; anything else is refused.
TEST_F(Tftp, AFileListDroppedOnTheServerListIsCopiedThere) {
  writeFile(local.filePath(QStringLiteral("d.cfg")), "D");
  TdlgInternalTFTP w;
  w.SetLocalFolder(local.path());
  selectLocal(w, {"d.cfg"});
  // A list widget receives its drag and drop events on the viewport, the area inside its frame, so
  // the events are sent there.
  QWidget* target = w.lvTFTPDir->viewport();
  const QPoint at = target->rect().center();
  // Returns whether a move over the list after entering it with `data` may drop.
  auto enterAndMove = [&](const QMimeData& data) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    return move.isAccepted() && move.dropAction() == Qt::CopyAction;
  };
  // sendEvent returns after the event has been handled, so the copy has already run when the
  // caller looks at the server folder.
  auto drop = [&](const QMimeData& data) {
    QDropEvent e(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
  };

  QMimeData text;
  // The text names a file that exists and is selected, yet it is no file list, so the kind of data
  // decides and not the name in it.
  text.setText(QStringLiteral("d.cfg"));
  EXPECT_FALSE(enterAndMove(text));
  EXPECT_FALSE(drop(text));
  QMimeData missing;
  missing.setUrls({QUrl::fromLocalFile(local.filePath(QStringLiteral("missing.cfg")))});
  EXPECT_FALSE(enterAndMove(missing));
  EXPECT_FALSE(drop(missing));
  EXPECT_FALSE(QFileInfo::exists(area() + QStringLiteral("/d.cfg")));

  QMimeData files;
  // The URL names the same file as the local selection made above. The drop copies that selection,
  // so the two have to agree for this check to mean anything.
  files.setUrls({QUrl::fromLocalFile(local.filePath(QStringLiteral("d.cfg")))});
  EXPECT_TRUE(enterAndMove(files));
  EXPECT_TRUE(drop(files));
  EXPECT_EQ(readFile(area() + QStringLiteral("/d.cfg")), QByteArray("D"));
  EXPECT_EQ(captions(w.lvTFTPDir), (QStringList{"d.cfg"}));
}

TEST_F(Tftp, ExternalAccountChecksPasswordsAndAddressBeforeSaving) {
  // Each row breaks one rule: the first has two different passwords with a usable address, the
  // second has equal passwords with an address that can't be a host name.
  struct Case {
    const char* address;
    const char* password;
    const char* confirmation;
    const char* message;
  } bad[] = {{"ftp.example.test", "one", "two", "Password is not equal to the Confirmed password"},
             {"bad host!", "pw", "pw", ""}};
  for (const Case& c : bad) {
    qtvcl::DialogRunner::ClearScript();
    TdlgExternalTFTP d;
    d.edAddress->setText(QLatin1String(c.address));
    d.edPassword->setText(QLatin1String(c.password));
    d.edPswdConfirmation->setText(QLatin1String(c.confirmation));
    EXPECT_FALSE(d.btnOKClick()) << c.address;
    ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1) << c.address;
    EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].contains(QLatin1String(c.message)));
    // A refused dialog must not have stored anything, so the setup may not hold the address that
    // was just typed in.
    EXPECT_NE(ProvisioningServerSetup().Address, QLatin1String(c.address));
  }
  TdlgExternalTFTP d;
  EXPECT_EQ(d.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.edPswdConfirmation->echoMode(), QLineEdit::Password);
  // Without an address the OK button is off. The check after the loop shows that setting the
  // fields through the wrapper turns it on again, as typing would.
  d.edAddress->clear();
  EXPECT_FALSE(d.btnOK->isEnabled());
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&d));
  ASSERT_NE(wrapper, nullptr);
  const struct {
    const char* edit;
    const char* value;
  } sets[] = {{"edAddress", "ftp.example.test"}, {"edConfigDir", "phones"}, {"edUserName", "prov"},
              {"edPassword", "Secret-1"}, {"edPswdConfirmation", "Secret-1"}};
  for (const auto& s : sets) {
    TUTCRequest request;
    request.name = s.edit;
    request.p2 = s.value;
    wrapper->SetParams(&request);
    EXPECT_TRUE(wrapper->UTCSet()) << s.edit;
  }
  EXPECT_TRUE(d.btnOK->isEnabled());
  qtvcl::DialogRunner::ClearScript();
  EXPECT_TRUE(d.btnOKClick());
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join('|').toStdString();
  // The saved setup comes back through the event loop, so events are processed until it arrives.
  // There are at most 50 rounds, each with up to about 20 ms of events and a 10 ms pause; if it
  // never arrives, the checks below fail.
  for (int i = 0; i < 50 && ProvisioningServerSetup().Address.isEmpty(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  // A copy, so that all the checks below look at one state of the setup.
  const TProvisioningSetup saved = ProvisioningServerSetup();
  EXPECT_EQ(saved.Address, QStringLiteral("ftp.example.test"));
  EXPECT_EQ(saved.Dir, QStringLiteral("phones"));
  EXPECT_EQ(saved.Login, QStringLiteral("prov"));
  EXPECT_EQ(saved.Password, QStringLiteral("Secret-1"));
  EXPECT_TRUE(CheckExternalTFTPSettings(saved.Address));
  EXPECT_FALSE(CheckExternalTFTPSettings(QString()));
}

// A real TFTP server on loopback serving the system's provisioning area.
class TftpServer {
 public:
  // Every early return leaves started false, which the test takes as a reason to skip, so a
  // machine without the daemon or without root doesn't fail.
  explicit TftpServer(const QString& root) {
    // Given a list of folders, findExecutable looks only there and not in PATH, which often lacks
    // the sbin folders for ordinary users.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("in.tftpd"), {"/usr/sbin", "/sbin"});
    if (daemon.isEmpty() || geteuid() != 0) return;  // the server's chroot needs root
    // Binding to port 0 lets the system pick a free port. The probe has to be closed before the
    // daemon can bind the same one.
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QLatin1String(kAddress)), 0)) return;
    port = probe.localPort();
    probe.close();
    QDir().mkpath(root);  // the system makes its area on first use
    // -L keeps the daemon in the foreground, so proc is the server itself and the destructor can
    // end it. -s makes root the top of what it sees, so clients ask for "phones/x.cfg" and not for
    // a full path on this machine.
    proc.start(daemon, {QStringLiteral("-L"), QStringLiteral("-p"), QStringLiteral("-u"), QStringLiteral("root"),
                        QStringLiteral("-a"), QStringLiteral("%1:%2").arg(QLatin1String(kAddress)).arg(port),
                        QStringLiteral("-s"), root});
    // waitForStarted only tells that the program runs; the port may not be open yet, so the second
    // call waits for that. The lambda is true while the daemon is still running.
    started = proc.waitForStarted(5000) &&
              WaitUdpListening(QLatin1String(kAddress), port, [&] { return !proc.waitForFinished(0); });
  }
  ~TftpServer() {
    // Harmless when the daemon was never started: kill has no process to act on and the wait
    // returns at once.
    proc.kill();
    proc.waitForFinished(5000);
  }
  // Fetches the file as a phone does, with the TFTP client; empty when it failed.
  QByteArray Fetch(const QString& name, const QString& into) {
    const QString client = QStandardPaths::findExecutable(QStringLiteral("tftp"));
    // Slashes become underscores, so "phones/x.cfg" is stored as "fetched-phones_x.cfg" and needs
    // no sub-folder in the target.
    const QString out = QDir(into).filePath(QStringLiteral("fetched-") + QString(name).replace(QLatin1Char('/'), QLatin1Char('_')));
    QByteArray err;
    for (int attempt = 0; attempt < 20; ++attempt) {
      // Removes what an earlier attempt or fetch left, so the check for the file below can't be
      // met by an old copy.
      QFile::remove(out);
      QProcess p;
      p.start(client, {QStringLiteral("-m"), QStringLiteral("binary"), QLatin1String(kAddress), QString::number(port),
                       QStringLiteral("-c"), QStringLiteral("get"), name, out});
      const bool done = p.waitForFinished(10000);
      err = p.readAllStandardError() + p.readAllStandardOutput();
      // The exit code alone isn't trusted: output from the client, such as an error message, also
      // counts as a failed attempt, even when a file was created.
      if (done && p.exitCode() == 0 && QFile::exists(out) && err.isEmpty()) return readFile(out);
      // A client still running after 10 seconds is ended and waited for, because p is destroyed at
      // the end of each round.
      if (!done) p.kill(), p.waitForFinished(1000);
      QThread::msleep(100);
    }
    // Marks the test as failed but lets it go on, so the remaining files are still tried. The last
    // client output and the daemon's own messages are added to help find the cause.
    ADD_FAILURE() << "tftp get " << name.toStdString() << ": " << err.toStdString() << " server: "
                  << proc.readAllStandardError().toStdString();
    return QByteArray();
  }
  QProcess proc;
  quint16 port = 0;
  bool started = false;
};

TEST_F(Tftp, ARealTftpClientFetchesEveryFileOfAnAppliedDeviceAndAFilePutThroughTheWindow) {
  if (QStandardPaths::findExecutable(QStringLiteral("tftp")).isEmpty()) GTEST_SKIP() << "no TFTP client (scripts/setup installs tftp-hpa)";
  TftpServer server(area());
  if (!server.started) GTEST_SKIP() << "no TFTP server (scripts/setup installs tftpd-hpa; its chroot needs root)";

  // A device applied in the managed devices window gets its files.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  TfrmMDevices m;
  m.Open();
  std::int64_t profile = 0;
  for (int i = 0; i < m.Model().Profiles().Count(); ++i)
    if (m.Model().Profiles().Profiles(i)->DeviceType() == QLatin1String("TarnM Birch")) {
      const DB_ID id = m.Model().Profiles().Profiles(i)->GetObjectId();
      // Packs the two-part id into one number, the box in the upper 32 bits and the record in the
      // lower: box 1 and record 5 give 4294967301. The cast of dbID to an unsigned 32-bit value
      // keeps a negative one from spreading its sign over the box part.
      profile = std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
    }
  // 0 stands for "not found", so a missing plugin or profile stops the test here and not in a
  // puzzling way later.
  ASSERT_NE(profile, 0);
  m.InsertDevice(profile, QStringLiteral("024F1D0A7901"), QStringLiteral("02-4F-1D-0A-79-01"));
  ASSERT_TRUE(m.ApplyChanges(false));
  const QStringList produced = QDir(area()).entryList(QDir::Files);
  // The file is named after the device's number in lower case, although it was entered in
  // capitals. This also makes sure that the loop below has at least one file to fetch.
  ASSERT_TRUE(produced.contains(QStringLiteral("024f1d0a7901.cfg"))) << produced.join(' ').toStdString();
  QTemporaryDir fetched;
  for (const QString& name : produced)
    EXPECT_EQ(server.Fetch(name, fetched.path()), readFile(area() + QLatin1Char('/') + name)) << name.toStdString();

  // A phone file put through the window by its UI-test wrapper, into a sub-folder.
  const QByteArray content("# phone settings\nline1=7901\n");
  writeFile(local.filePath(QStringLiteral("phones/024f1d0a7902.cfg")), content);
  TdlgInternalTFTP w;
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  // Brings three kinds of request to one result: set and find answer true or false, which become 0
  // or -1, while a command returns its own code. 0 therefore means success for each kind.
  const auto call = [&](int kind, const char* name, const QString& p2) {
    TUTCRequest request;
    request.command = kind;
    request.name = name;
    request.p2 = p2.toUtf8();
    wrapper->SetParams(&request);
    switch (kind) {
      case utc_set: return wrapper->UTCSet() ? 0 : -1;
      case utc_table_find: return wrapper->UTCTableFind() ? 0 : -1;
      default: return wrapper->UTCCommand();
    }
  };
  // The three steps build on each other: the folder has to be shown before "phones" can be found
  // in it, and the row has to be selected before it can be copied.
  EXPECT_EQ(call(utc_set, "LocalFolder", local.path()), 0);
  EXPECT_EQ(call(utc_table_find, "LocalFiles", QStringLiteral("phones")), 0);
  EXPECT_EQ(call(utc_command, "CopyToServer", QString()), 0);
  EXPECT_EQ(server.Fetch(QStringLiteral("phones/024f1d0a7902.cfg"), fetched.path()), content);
  // And one queued by the automation itself, at the root.
  const QString single = writeFile(local.filePath(QStringLiteral("single.cfg")), "single\n");
  // As a set request "AddFile" just puts the file in the queue, and "Upload" then sends it; the
  // command of the same name, used in the wrapper test above, uploads at once.
  EXPECT_EQ(call(utc_set, "AddFile", single), 0);
  EXPECT_EQ(call(utc_command, "Upload", QString()), 0);
  EXPECT_TRUE(captions(w.lvTFTPDir).contains(QStringLiteral("single.cfg")));
  EXPECT_EQ(server.Fetch(QStringLiteral("single.cfg"), fetched.path()), QByteArray("single\n"));
}

TEST_F(Tftp, Pictures) {
  writeFile(area() + QStringLiteral("/phones/x.cfg"), "x");
  writeFile(area() + QStringLiteral("/024f1d0a7903.cfg"), "c");
  writeFile(area() + QStringLiteral("/common.cfg"), "c");
  const QString folder = home.filePath(QStringLiteral("provisioning"));
  writeFile(folder + QStringLiteral("/site/a.cfg"), "a");
  writeFile(folder + QStringLiteral("/firmware.bin"), "f");
  writeFile(folder + QStringLiteral("/readme.txt"), "r");
  TdlgInternalTFTP w;
  w.SetLocalFolder(folder);
  // The size is fixed so that the window has the same dimensions as the stored picture on every
  // run.
  w.setFixedSize(760, 420);
  w.show();
  EXPECT_TRUE(screentest::MatchesStored(&w, QStringLiteral("internal-tftp"), 24));
  TdlgExternalTFTP d;
  d.edAddress->setText(QStringLiteral("provisioning.example.test"));
  d.edConfigDir->setText(QStringLiteral("phones"));
  d.edUserName->setText(QStringLiteral("prov"));
  d.edPassword->setText(QStringLiteral("Secret-1"));
  d.edPswdConfirmation->setText(QStringLiteral("Secret-1"));
  // As with the first window, the size has to be the stored picture's; changing the layout or the
  // size of either means a new stored picture.
  d.setFixedSize(380, 220);
  d.show();
  EXPECT_TRUE(screentest::MatchesStored(&d, QStringLiteral("external-tftp"), 24));
}

}  // namespace
