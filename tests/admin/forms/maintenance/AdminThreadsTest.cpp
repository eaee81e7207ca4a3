// Clean-install threads against velmsim's update application (127.0.0.247) with packages built by
// rpmbuild: uploads kernel first and stop at the first failure, a second run continues where the
// first stopped, extraction component by component or as one task.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AdminThreads.h"
#include "UpdateInstallClasses.h"
#include "core/Login.h"
#include "sim/Sim_Files.h"
#include "CoreLogin.h"
#include "IPC_FileArea_Types.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "uilib/control/ControlExports.h"
#include "../../../sim/SimTestSupport.h"
#include "IPC_RPM_Extract_Manager_Interfaces.h"
#include "IPC_Update.h"
#include "sim/Sim_Model.h"

#include <cstdlib>
#include <memory>
#include <vector>

// Of core/SystemController.h, which cannot share a unit with the control exports.
void InstallLibrarySystemControllerCalls();

namespace {

using namespace UpdateInstall;

class CleanInstallThreads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    built = new QTemporaryDir;
    const QString d = built->path();
    QFile f(d + QStringLiteral("/c.spec"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name: velm-comp\nVersion: 3.1\nRelease: 2\nSummary: Component\nLicense: Proprietary\nBuildArch: noarch\n"
            "%description\nComponent.\n%files\n");
    f.close();
    const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + d.toStdString() + "/rpm' --define '_dbpath " +
                            d.toStdString() + "/rpm' --define '_build_id_links none' " + f.fileName().toStdString() +
                            " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    QFile rpm(d + QStringLiteral("/rpm/RPMS/noarch/velm-comp-3.1-2.noarch.rpm"));
    ASSERT_TRUE(rpm.open(QIODevice::ReadOnly));
    good = new QByteArray(rpm.readAll());
  }
  static void TearDownTestSuite() {
    delete built;
    delete good;
  }
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(247u);
    system = std::make_unique<Sim_Fixture>(o);
    RPM_Start("127.0.0.247");
    for (const char* n : {"apps.rpm", "fs.rpm", "kernel.rpm"}) Write(QLatin1String(n), *good);
    parser.PackageComponents[0].FileName = dir.filePath(QStringLiteral("apps.rpm"));
    parser.PackageComponents[1].FileName = dir.filePath(QStringLiteral("fs.rpm"));
    parser.PackageComponents[2].FileName = dir.filePath(QStringLiteral("kernel.rpm"));
    target.SystemType = 1;
  }
  void TearDown() override {
    RPM_Finish();
    system.reset();
  }
  void Write(const QString& name, const QByteArray& data) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  // Runs the thread to its end; the stage reports and whether it reported its end.
  template <class T>
  void RunToEnd(T& t) {
    t.OnRPMStateChanged = [this](const QString& f, std::int32_t, TRPMState s) {
      stages << QStringLiteral("%1:%2").arg(QFileInfo(f).fileName()).arg(int(s));
    };
    t.OnTerminate = [this] { ++ended; };
    t.PollInterval = 20;
    t.start();
    QDeadlineTimer deadline(60000);
    while (!t.isFinished() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(t.isFinished());
    t.wait();  // isFinished turns true just before the end is announced
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QStringList Uploaded() const {
    return QDir(QString::fromStdString(system->sim->installer().folder())).entryList({QStringLiteral("*.rpm")}, QDir::Files);
  }
  std::vector<TCleanInstallDependencyState> States() const {
    return {parser.PackageComponents[0].State, parser.PackageComponents[1].State, parser.PackageComponents[2].State};
  }

  static inline QTemporaryDir* built = nullptr;
  static inline QByteArray* good = nullptr;
  QTemporaryDir dir;
  std::unique_ptr<Sim_Fixture> system;
  TPackageParser parser;
  TCleanInstallTarget target;
  QStringList stages;
  int ended = 0;
};

TEST_F(CleanInstallThreads, UploadStopsAtTheFirstFailureAndARerunContinues) {
  Write(QStringLiteral("fs.rpm"), good->left(200));  // cut short: its check fails twice
  target.AsyncOperations = true;
  {
    TUploadCleanInstallPackageThread t(target);
    t.Parser = &parser;
    RunToEnd(t);
    EXPECT_FALSE(t.OperationResult());
    EXPECT_FALSE(t.OperationError().isEmpty());
    EXPECT_EQ(ended, 1);
  }
  EXPECT_EQ(States(), (std::vector<TCleanInstallDependencyState>{cidsInitial, cidsInitial, cidsUploaded}));
  EXPECT_EQ(stages.first(), QStringLiteral("kernel.rpm:0"));
  EXPECT_FALSE(stages.join(QLatin1Char(' ')).contains(QStringLiteral("apps.rpm")));
  EXPECT_FALSE(Uploaded().contains(QStringLiteral("apps.rpm")));

  Write(QStringLiteral("fs.rpm"), *good);
  stages.clear();
  TUploadCleanInstallPackageThread again(target);
  again.Parser = &parser;
  RunToEnd(again);
  EXPECT_TRUE(again.OperationResult()) << again.OperationError().toStdString();
  EXPECT_EQ(stages, (QStringList{QStringLiteral("fs.rpm:0"), QStringLiteral("fs.rpm:1"), QStringLiteral("apps.rpm:0"),
                                 QStringLiteral("apps.rpm:1")}));
  EXPECT_EQ(States(), (std::vector<TCleanInstallDependencyState>{cidsUploaded, cidsUploaded, cidsUploaded}));
  EXPECT_TRUE(Uploaded().contains(QStringLiteral("apps.rpm")));
}

TEST_F(CleanInstallThreads, AKernelFailureUploadsNothingElse) {
  QFile::remove(dir.filePath(QStringLiteral("kernel.rpm")));
  TUploadCleanInstallPackageThread t(target);
  t.Parser = &parser;
  RunToEnd(t);
  EXPECT_FALSE(t.OperationResult());
  EXPECT_EQ(t.OperationError(), QStringLiteral("File \"%1\" does not exist!").arg(dir.filePath(QStringLiteral("kernel.rpm"))));
  EXPECT_TRUE(Uploaded().isEmpty());
  EXPECT_EQ(States(), (std::vector<TCleanInstallDependencyState>{cidsInitial, cidsInitial, cidsInitial}));
  // A VelmFinch needs its manufacturing file before anything moves.
  target.SystemType = 9;
  TUploadCleanInstallPackageThread finch(target);
  parser.ManufacturingComponent.FileName = dir.filePath(QStringLiteral("mfg.rpm"));
  finch.Parser = &parser;
  RunToEnd(finch);
  EXPECT_EQ(finch.OperationError(),
            QStringLiteral("Manufactiring %1 file required for installation does not exist.").arg(dir.filePath(QStringLiteral("mfg.rpm"))));
}

TEST_F(CleanInstallThreads, ExtractionOneByOneOrAsOneTask) {
  for (auto& c : parser.PackageComponents) c.State = cidsUploaded;
  {
    TUploadCleanInstallPackageThread up(target);  // nothing left to upload
    up.Parser = &parser;
    RunToEnd(up);
    EXPECT_TRUE(up.OperationResult());
    EXPECT_TRUE(stages.isEmpty());
  }
  // Uploaded for real, then installed component by component, kernel first.
  for (auto& c : parser.PackageComponents) c.State = cidsInitial;
  {
    TUploadCleanInstallPackageThread up(target);
    up.Parser = &parser;
    RunToEnd(up);
    ASSERT_TRUE(up.OperationResult()) << up.OperationError().toStdString();
  }
  stages.clear();
  {
    TExtractCleanInstallPackageThread x(target);
    x.Parser = &parser;
    RunToEnd(x);
    EXPECT_TRUE(x.OperationResult()) << x.OperationError().toStdString();
    EXPECT_EQ(stages, (QStringList{QStringLiteral("kernel.rpm:2"), QStringLiteral("fs.rpm:2"), QStringLiteral("apps.rpm:2")}));
    EXPECT_EQ(States(), (std::vector<TCleanInstallDependencyState>{cidsExtracted, cidsExtracted, cidsExtracted}));
  }
  IPC_Update::t_version_rsp v;
  IPC_Update::t_version_rsp_Construct(&v);
  RPM_GetPackageVersion(&v, IPC_Update::INSTALL_KERNEL);
  EXPECT_STREQ(v.ver.version, "velm-comp-3.1-2");
  IPC_Update::t_version_rsp_Free(&v);

  // One asynchronous task for the three.
  target.AsyncOperations = true;
  stages.clear();
  TExtractCleanInstallPackageThread task(target);
  task.Parser = &parser;
  RunToEnd(task);
  EXPECT_TRUE(task.OperationResult()) << task.OperationError().toStdString();
  EXPECT_EQ(stages, QStringList{QStringLiteral("apps.rpm:2")});
  // A file the system does not have fails the task.
  parser.PackageComponents[1].FileName = dir.filePath(QStringLiteral("never-sent.rpm"));
  TExtractCleanInstallPackageThread missing(target);
  missing.Parser = &parser;
  RunToEnd(missing);
  EXPECT_FALSE(missing.OperationResult());
  EXPECT_FALSE(missing.OperationError().isEmpty());
}

// A VelmFinch installs as one task with the manufacturing file beside the kernel, and the task's
// start is its success: the status is never read.
TEST_F(CleanInstallThreads, AVelmFinchInstallsWithItsManufacturingFileWithoutPolling) {
  Write(QStringLiteral("mfg.rpm"), *good);
  parser.ManufacturingComponent.FileName = dir.filePath(QStringLiteral("mfg.rpm"));
  parser.DoesManufacturingPresent = true;
  target.SystemType = 9;
  {
    TUploadCleanInstallPackageThread up(target);
    up.Parser = &parser;
    RunToEnd(up);
    ASSERT_TRUE(up.OperationResult()) << up.OperationError().toStdString();
  }
  EXPECT_EQ(parser.ManufacturingComponent.State, cidsUploaded);
  EXPECT_TRUE(Uploaded().contains(QStringLiteral("mfg.rpm")));
  stages.clear();
  const std::uint64_t polled = system->sim->model().calls(IPC_RPM_Extract_Manager::IRPMAsyncProcessing::call_GetAsyncStatus);
  TExtractCleanInstallPackageThread task(target);
  task.Parser = &parser;
  RunToEnd(task);
  EXPECT_TRUE(task.OperationResult()) << task.OperationError().toStdString();
  EXPECT_EQ(stages, QStringList{QStringLiteral("apps.rpm:2")});
  EXPECT_EQ(system->sim->model().calls(IPC_RPM_Extract_Manager::IRPMAsyncProcessing::call_GetAsyncStatus), polled);
  // The system checked and took every file it was given, the manufacturing one included.
  EXPECT_EQ(system->sim->installer().count("clean_install"), 1u);
  EXPECT_EQ(system->sim->installer().last("clean_install"), "kernel.rpm;mfg.rpm fs.rpm apps.rpm");
  EXPECT_EQ(system->sim->installer().async().errcode, 0);
}

}  // namespace

// ---- downloads ----

namespace {

class ReceiveThread : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(247u);
    o.admin_password = "Receive-Test-Pw1";
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.247"), QStringLiteral("admin"), QStringLiteral("Receive-Test-Pw1")));
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  void Run(TReceiveFileThread& t) {
    t.OnTerminate = [this] { ++ended; };
    t.start();
    QDeadlineTimer deadline(30000);
    while (!t.isFinished() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(t.isFinished());
    t.wait();  // isFinished turns true just before the end is announced
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  QTemporaryDir dir;
  std::unique_ptr<Sim_Fixture> system;
  int ended = 0;
};

TEST_F(ReceiveThread, AReceiveReplacesTheLocalFile) {
  const std::string served = "the user-interface file served by the system";
  ASSERT_TRUE(system->sim->files().write_file(Sim_Files::kFileManager, IO_UI, "VelmUpdateUI.uui", served.data(), served.size()));
  const QString local = dir.filePath(QStringLiteral("VelmUpdateUI.uui"));
  QFile old(local);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(4096, 'x'));  // longer than what comes
  old.close();
  TReceiveFileThread t;
  t.SrcFileName = QStringLiteral("VelmUpdateUI.uui");
  t.DestFileName = local;
  Run(t);
  EXPECT_TRUE(t.OperationResult()) << t.OperationError().toStdString();
  QFile got(local);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.readAll().toStdString(), served);
  EXPECT_EQ(ended, 1);

  TReceiveFileThread missing;
  missing.SrcFileName = QStringLiteral("no-such.uui");
  missing.DestFileName = dir.filePath(QStringLiteral("other.uui"));
  Run(missing);
  EXPECT_FALSE(missing.OperationResult());
  EXPECT_FALSE(missing.OperationError().isEmpty());
}

}  // namespace
