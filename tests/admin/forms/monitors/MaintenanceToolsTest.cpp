// The small maintenance tools: the FTP location and its dialog, the ODBC driver check, and
// "Download Log Files" against velmsim's log area (127.0.0.238).
#include <gtest/gtest.h>

#include "MaintenanceTools.h"
#include "grid/ErrorList.h"

#include "common/AdminGlyphs.h"
#include "common/VelmIni.h"
#include "grid/VelmSpin.h"
#include "core/VelmOptions.h"
#include "core/CrashRegistration.h"
#include "core/FileIO.h"
#include "core/Login.h"
#include "qtvcl/IniFile.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "uilib/UTC_Mode.h"

#include "sim/Sim_Files.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Server.h"
#include "IPC_File_Transfer_io.h"
#include "IPC_File_Transfer_io_Interfaces.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "ScreenPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

TEST(MaintenanceTools, FtpLocationPathUrlAndSettings) {
  TFTPUpdateInfo i;
  i.SetPath(QStringLiteral("\\pub\\velm\\update.pack "));
  EXPECT_EQ(i.Path(), QStringLiteral("/pub/velm/update.pack"));
  EXPECT_TRUE(i.IsBlank());
  i.Host = QStringLiteral("ftp.example.com");
  i.Login = QStringLiteral("anna");
  i.Password = QStringLiteral("s3cr!");
  EXPECT_EQ(i.CreateUrl(), QStringLiteral("ftp://anna:*****@ftp.example.com:21//pub/velm/update.pack"));
  i.Save(QStringLiteral("FTPUpdate_Test"));
  qtvcl::IniFile ini(FullIniFileName());
  EXPECT_EQ(ini.ReadString(QStringLiteral("FTPUpdate_Test"), QStringLiteral("Password"), QStringLiteral("none")), QStringLiteral("none"));
  ini.DeleteKey(QStringLiteral("FTPUpdate_Test"), QStringLiteral("Port"));
  TFTPUpdateInfo back;
  back.Port = 99;
  back.Load(QStringLiteral("FTPUpdate_Test"));
  EXPECT_EQ(back.Port, 21);
  EXPECT_EQ(back.Path(), i.Path());
  EXPECT_FALSE(back.SameHost(i));  // no password stored
  back.AssignHost(i);
  EXPECT_TRUE(back.SameHost(i));

  const struct {
    const char* host;
    const char* path;
    int errors;
    const char* first;
  } cases[] = {{"ftp.example.com", "a/b.pack", 0, ""},
               {"ftp.example.com", "a/b.PACK", 1, "Wrong path extension. Should be \".pack\"."},
               {"ftp.example.com", "", 2, "Path cannot be blank"}};
  for (const auto& c : cases) {
    TFTPUpdateInfo t;
    t.Host = QString::fromLatin1(c.host);
    t.SetPath(QString::fromLatin1(c.path));
    const QStringList e = CheckFTPUpdateInfo(t);
    EXPECT_EQ(e.size(), c.errors) << c.path;
    if (c.errors) EXPECT_EQ(e.first(), QString::fromLatin1(c.first));
  }
  TFTPUpdateInfo blankHost;
  blankHost.SetPath(QStringLiteral("x.pack"));
  EXPECT_EQ(CheckFTPUpdateInfo(blankHost).size(), 1);

  TFTPUpdateInfo target;
  TdlgFTPUpdate dlg;
  dlg.SetUpdateInfo(&target);
  EXPECT_FALSE(dlg.btOK->isEnabled());
  // Typed path with the wrong extension: listed with the error glyph.
  dlg.edHost->setText(QStringLiteral("ftp.example.com"));
  dlg.edPath->clear();
  QTest::keyClicks(dlg.edPath, QStringLiteral("v2.PACK"));
  ASSERT_EQ(dlg.elConflicts->Items().Count(), 1);
  EXPECT_EQ(dlg.elConflicts->Items().Strings(0), QStringLiteral("Wrong path extension. Should be \".pack\"."));
  EXPECT_EQ(dlg.elConflicts->GetGlyphIndex(0), int(cgkError));
  EXPECT_TRUE(dlg.elConflicts->isVisibleTo(&dlg));
  EXPECT_FALSE(dlg.btOK->isEnabled());
  dlg.edPath->setText(QStringLiteral("pkg\\v2.pack"));
  // Port 21 at first; typed, then one step up by the Up key, and kept within 1..65535.
  QLineEdit* port = dlg.velmsePort->Edit();
  EXPECT_EQ(port->text(), QStringLiteral("21"));
  port->setFocus();
  port->selectAll();
  QTest::keyClicks(port, QStringLiteral("2120"));
  QTest::keyClick(port, Qt::Key_Up);
  EXPECT_EQ(dlg.velmsePort->GetValue(), 2121);
  EXPECT_TRUE(dlg.btOK->isEnabled());
  dlg.Confirm();
  EXPECT_EQ(target.Path(), QStringLiteral("pkg/v2.pack"));
  EXPECT_EQ(target.Port, 2121);
}

TEST(MaintenanceTools, TheUnixOdbcDriverList) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("odbcinst.ini"));
  const QString lib = dir.filePath(QStringLiteral("libmaodbc.so"));
  TODBCDriverCheck check;
  check.IniPath = ini;
  QString error;
  EXPECT_FALSE(check.Execute(&error));
  EXPECT_TRUE(error.contains(QStringLiteral("missing")));
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("[PostgreSQL]\nDriver=/nowhere/psqlodbc.so\n[MariaDB Unicode]\nDriver=%1\n").arg(lib).toUtf8());
  f.close();
  EXPECT_FALSE(check.Execute(&error));  // the library is not there
  EXPECT_EQ(check.DriverName, QStringLiteral("MariaDB Unicode"));
  QFile l(lib);
  ASSERT_TRUE(l.open(QIODevice::WriteOnly));
  l.close();
  EXPECT_TRUE(check.Execute(&error));
  EXPECT_TRUE(check.IsInstalled);
  // The list's options section is no driver; a registered preferred driver comes first, else the
  // first MariaDB or MySQL one.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("[ODBC]\nTrace=No\n[MySQL ODBC 8.0]\nDriver=%1\n[MariaDB Unicode]\nDriver=%1\n").arg(lib).toUtf8());
  f.close();
  EXPECT_EQ(check.RegisteredDrivers(), (QStringList{QStringLiteral("MySQL ODBC 8.0"), QStringLiteral("MariaDB Unicode")}));
  const struct {
    const char* preferred;
    const char* chosen;
  } picks[] = {{"", "MySQL ODBC 8.0"}, {"mariadb unicode", "MariaDB Unicode"}, {"MySQL ODBC 3.51 Driver", "MySQL ODBC 8.0"}};
  for (const auto& p : picks) {
    check.Preferred = QString::fromLatin1(p.preferred);
    EXPECT_TRUE(check.Execute(&error)) << p.preferred;
    EXPECT_EQ(check.DriverName, QString::fromLatin1(p.chosen)) << p.preferred;
  }
  // A driver registered by its bare file name, as the system's packages register them, is found
  // in the library folders.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[MariaDB Unicode]\nDriver=libmaodbc.so\n");
  f.close();
  check.Preferred.clear();
  check.LibraryDirs = {dir.filePath(QStringLiteral("nothing-here")), dir.path()};
  EXPECT_TRUE(check.Execute(&error)) << error.toStdString();
  EXPECT_EQ(check.DriverFile, lib);
  check.LibraryDirs = {dir.filePath(QStringLiteral("nothing-here"))};
  EXPECT_FALSE(check.Execute(&error));
  EXPECT_TRUE(error.contains(QStringLiteral("libmaodbc.so"))) << error.toStdString();
}

namespace {

constexpr const char* kPassword = "Logs-Test-Pw1";

class LogDownloadSim : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(238u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    const QString area = QString::fromStdString(system->sim->files().area_folder(Sim_Files::kFileManager, FIO_AREA_LOG));
    for (const char* d : {"sc", "voice"}) {
      QDir().mkpath(area + QLatin1Char('/') + QLatin1String(d));
      for (const char* n : {"a.log", "b.log"}) {
        QFile f(area + QLatin1Char('/') + QLatin1String(d) + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(d) + " " + n + "\n");
      }
    }
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.238"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }
  std::unique_ptr<Sim_Fixture> system;
};

}  // namespace

TEST_F(LogDownloadSim, SelectedFoldersAreCopiedAndAnExistingOneIsAskedFor) {
  QTemporaryDir out;
  TfrmLogFilesUpload w;
  ASSERT_EQ(w.TLogsList->count(), 2);
  EXPECT_FALSE(w.btOK->isEnabled());
  w.DirEdit->setText(out.filePath(QStringLiteral("logs/")));
  w.TLogsList->setCurrentRow(0);
  w.TLogsList->item(1)->setSelected(true);
  EXPECT_TRUE(w.btOK->isEnabled());
  EXPECT_EQ(w.Download(), 2);
  QFile a(out.filePath(QStringLiteral("logs/voice/b.log")));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), QByteArray("voice b.log\n"));
  // Again: each existing folder is asked for (UI-test mode answers Yes).
  EXPECT_EQ(w.Download(), 2);
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Directory \"")));
  w.close();
  EXPECT_EQ(qtvcl::IniFile(FullIniFileName()).ReadString(QStringLiteral("Options"), QStringLiteral("UploadLogDir"), QString()),
            out.filePath(QStringLiteral("logs/")));
  // The next window starts in that folder.
  TfrmLogFilesUpload next;
  EXPECT_EQ(next.DirEdit->text(), out.filePath(QStringLiteral("logs/")));
}

// Through the OK button: a folder answered No to "Overwrite?" is skipped while the other is
// copied again; a target that is a file cannot be made; without the right OK stays off until a
// login that has it.
TEST_F(LogDownloadSim, OKAsksPerFolderRefusesAFileAndFollowsTheRight) {
  QTemporaryDir out;
  TfrmLogFilesUpload w;
  w.DirEdit->setText(out.filePath(QStringLiteral("logs")));
  w.TLogsList->setCurrentRow(0);
  w.TLogsList->item(1)->setSelected(true);
  ASSERT_TRUE(w.btOK->isEnabled());
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  const QString scFile = out.filePath(QStringLiteral("logs/sc/a.log"));
  const QString voiceFile = out.filePath(QStringLiteral("logs/voice/a.log"));
  ASSERT_TRUE(QFile::exists(scFile) && QFile::exists(voiceFile));
  for (const QString& path : {scFile, voiceFile}) {  // marks that a new copy replaces
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("old\n");
  }
  QStringList asked;
  {
    utc_mode_reset();  // the boxes are shown and answered as the administrator would
    struct Back {
      ~Back() { CMN_Enforce_UTC_Mode(1); }
    } back;
    for (int i = 0; i < 2; ++i)
      qtvcl::DialogRunner::PushScript([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        if (!box) return int(QDialog::Rejected);
        asked << box->text();
        return int(box->text().contains(QStringLiteral("/voice\"")) ? QMessageBox::No : QMessageBox::Yes);
      });
    QTest::mouseClick(w.btOK, Qt::LeftButton);
    qtvcl::DialogRunner::ClearScript();
  }
  ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(asked[0], QStringLiteral("Directory \"%1\" already exists. Overwrite?").arg(out.filePath(QStringLiteral("logs/sc"))));
  auto content = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(content(scFile), QByteArray("sc a.log\n"));
  EXPECT_EQ(content(voiceFile), QByteArray("old\n"));

  // A folder edit naming a file: nothing can be made there, nothing is asked.
  const QString file = out.filePath(QStringLiteral("plain.txt"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  w.DirEdit->setText(file);
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Could not create directory \"%1\".").arg(file));

  // The right to download log files.
  auto& access = Globals().CurrLogUsrAdminProfile.Rights;
  const auto kept = access[33];
  struct Restore {
    decltype(access[33])& right;
    std::remove_reference_t<decltype(access[33])> value;
    ~Restore() { right = value; }
  } restore{access[33], kept};
  access[33] = aatView;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_NE(w.TLogsList->currentItem(), nullptr);
  EXPECT_FALSE(w.btOK->isEnabled());
  access[33] = kept;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(w.btOK->isEnabled());
}

// The system refuses to open a file for reading (as for a log file that has gone meanwhile).
bool refuse_reading_hook(XRPC_Server_Dispatcher* d) {
  if ((d->request_header().call_id & ~0x100u) != IPC_File_Transfer_io::IFileRW::call_Open) return false;
  Sim_Owned<IPC_File_Transfer_io::t_open> o(IPC_File_Transfer_io::xdr_t_open);
  d->decode_args(&o.v, IPC_File_Transfer_io::xdr_t_open);
  IPC_File_Transfer_io::t_open_result r{};
  r.ok = false;
  d->send_reply(&r, IPC_File_Transfer_io::xdr_t_open_result, 0);
  return true;
}

// A file the system does not give is reported with "Transfer Failed: " and its reason, and the
// next file is still asked for; the connection stays.
TEST_F(LogDownloadSim, AFileTheSystemRefusesIsReportedAndTheNextOneFollows) {
  QTemporaryDir out;
  TfrmLogFilesUpload w;
  w.DirEdit->setText(out.filePath(QStringLiteral("logs")));
  w.TLogsList->setCurrentRow(0);  // "sc"
  ASSERT_TRUE(w.btOK->isEnabled());
  const int shown = int(SuppressedMessages().size());
  sim_set_call_hook(&refuse_reading_hook);
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  sim_set_call_hook(nullptr);
  const QStringList said = SuppressedMessages().mid(shown);
  ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('|')).toStdString();
  for (int i = 0; i < 2; ++i) {
    const QString name = i == 0 ? QStringLiteral("a.log") : QStringLiteral("b.log");
    EXPECT_TRUE(said[i].startsWith(QStringLiteral("Transfer Failed: "))) << said[i].toStdString();
    EXPECT_TRUE(said[i].contains(name)) << said[i].toStdString();
  }
  EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("logs/sc/a.log"))));
  EXPECT_TRUE(Globals().VelmConnected);
  // Given again, the files arrive.
  QTest::mouseClick(w.btOK, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("logs/sc/b.log"))));
}

TEST_F(LogDownloadSim, WithoutARememberedFolderTheDocumentsFolderIsOffered) {
  qtvcl::IniFile(FullIniFileName()).WriteString(QStringLiteral("Options"), QStringLiteral("SomethingElse"), QStringLiteral("1"));
  qtvcl::IniFile(FullIniFileName()).DeleteKey(QStringLiteral("Options"), QStringLiteral("UploadLogDir"));
  LoadOptionsFromIniFile();
  TfrmLogFilesUpload w;
  EXPECT_EQ(w.DirEdit->text(), MyDocumentsPath());
  EXPECT_FALSE(w.DirEdit->text().isEmpty());
}

TEST(MaintenanceTools, OnlyPlainNamesBecomeLocalFolders) {
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b"}) EXPECT_FALSE(IsPlainLogName(QString::fromLatin1(bad))) << bad;
  for (const char* good : {"sc", "voice.1", "..hidden"}) EXPECT_TRUE(IsPlainLogName(QString::fromLatin1(good))) << good;
}

TEST_F(LogDownloadSim, Picture) {
  TfrmLogFilesUpload w;
  w.DirEdit->setText(QStringLiteral("/home/admin/velm-logs"));
  w.TLogsList->setCurrentRow(1);
  w.resize(420, 320);
  w.show();
  screenpicture::Settle(200);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("LogFilesUpload"));
}

TEST_F(LogDownloadSim, TheDebugSwitchesFlipAndTheLogGoesToTheSystemsFolder) {
  EXPECT_EQ(DebugLogFolder(), QStringLiteral("Logs/127.0.0.238/"));
  const QString folder = CrashLogFolder() + QStringLiteral("/127.0.0.238/");
  ASSERT_FALSE(DebugLogOn());
  FlipDebugLog();
  EXPECT_TRUE(DebugLogOn());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  FlipDebugLog();
  EXPECT_FALSE(DebugLogOn());
  const bool monitor = XRPCMonOn();
  FlipXRPCMon();
  EXPECT_NE(XRPCMonOn(), monitor);
  FlipXRPCMon();
  EXPECT_EQ(XRPCMonOn(), monitor);
}
