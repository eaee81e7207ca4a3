// Package upload threads: the upload and the system's signature check against velmsim with real
// packages built by rpmbuild, the second attempt, cancelling during the upload and the polling,
// stage reports and progress broadcasts on the user-interface thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/FMThread.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "qtvcl/MessageBus.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Error.h"

#include "../../sim/SimTestSupport.h"
#include "CoreTestEnvironment.h"
#include "LibraryRoutines.h"

namespace {

constexpr const char* kPassword = "FMThread-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

bool waitUntil(const std::function<bool()>& cond, int ms = 20000) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// A top-level window that keeps the file-operation percentages it was sent.
class ProgressWindow : public QWidget {
public:
  std::vector<qintptr> percents;

protected:
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      auto* m = static_cast<qtvcl::BusMessageEvent*>(e);
      if (m->Message().Msg == VELM_FILE_OP_PROGRESS_STEP) percents.push_back(m->Message().WParam);
      return true;
    }
    return QWidget::event(e);
  }
};

// Stand-ins for the system's routines where a test needs answers velmsim does not give.
struct Fakes {
  static inline std::atomic<int> sends{0};
  static inline std::atomic<int> polls{0};
  static inline int failFirstChecks = 0;  // checks answered with an error before the first success
  static inline bool neverDone = false;
  static inline bool cancelInUpload = false;
  static inline bool uploadUntilStopped = false;  // report progress until the routine says stop
  static inline std::atomic<bool> release{false};  // ends those uploads as completed
  static void reset() {
    uploadUntilStopped = false;
    release = false;
    sends = 0;
    polls = 0;
    failFirstChecks = 0;
    neverDone = false;
    cancelInUpload = false;
  }
  static void send(const char*, TProgressFunc progress, void* data) {
    ++sends;
    // The window's cancel, here while this thread uploads.
    if (cancelInUpload) static_cast<TFMThread*>(QThread::currentThread())->Cancel();
    for (int i = 0; uploadUntilStopped && !release && i < 4000 && progress(50, data); ++i) QThread::msleep(5);
    progress(50, data);
    progress(100, data);
  }
  static void check(IPC_RPM_Extract_Manager::t_rpm_async_item*) {}
  static void status(IPC_RPM_Extract_Manager::t_rpm_async_status* s) {
    const int n = polls++;
    if (neverDone) {
      s->state = IPC_RPM_Extract_Manager::RPM_STATE_SIGCHECK;
      s->progress = 40.0f;
      return;
    }
    s->state = IPC_RPM_Extract_Manager::RPM_STATE_DONE;
    s->progress = 100.0f;
    if (n < failFirstChecks) {
      s->errcode = 7;
      s->errtext = XRPC_Strdup(("signature mismatch " + std::to_string(n + 1)).c_str());
    }
  }
};

class SendThread : public TFMThreadWithFileName {
public:
  explicit SendThread(const TPackageRoutines& r) : SendThread(r.Send, r.Check, r.Status) {}
  SendThread(TSendRPMProc send, TAsyncSigCheckProc check, TGetAsyncStatusProc status) {
    FSendRPMProc = send;
    FAsyncSigCheckProc = check;
    FGetAsyncStatusProc = status;
    PollInterval = 20;
    OnRPMStateChanged = [this](const QString&, std::int32_t, TRPMState s) { states.push_back(s); };
    OnTerminate = [this] { ++terminated; };
  }
  std::vector<TRPMState> states;
  int terminated = 0;

protected:
  void run() override { ExecuteSend(); }
};

// Starts the thread and waits until it ended and its end was served on this thread: the end is
// queued behind every report, and OnTerminate runs from the same queue.
void runToEnd(SendThread& t) {
  bool served = false;
  QObject guard;
  QObject::connect(&t, &QThread::finished, &guard, [&served] { served = true; }, Qt::QueuedConnection);
  t.start();
  ASSERT_TRUE(waitUntil([&] { return served; }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class PackageThread : public ::testing::Test {
protected:
  void SetUp() override {
    Fakes::reset();
    Velmsim_Options o;
    o.address = loopback((144u << 8) | 2u);
    o.admin_password = kPassword;
    o.state_file = (dir.path() + QStringLiteral("/state.sqlite")).toStdString();
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.144.2"), QLatin1String(kPassword)));
    window.show();
  }
  void TearDown() override {
    disconnect_from_velm();
    sim.reset();
  }
  // A package built by rpmbuild; its path.
  QString buildPackage() {
    const std::string d = dir.path().toStdString();
    const std::string spec = d + "/velmthread.spec";
    QFile f(QString::fromStdString(spec));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name: velmthread\nVersion: 2.0\nRelease: 1\nSummary: Thread test package\nLicense: Proprietary\n"
            "BuildArch: noarch\n%description\nBuilt by the test.\n%install\nmkdir -p %{buildroot}/opt/velm\n"
            "echo 2 > %{buildroot}/opt/velm/v.txt\n%files\n/opt/velm/v.txt\n");
    f.close();
    const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + d + "/rpm' --define '_dbpath " + d +
                            "/rpm' --define '_build_id_links none' " +
                            spec + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "rpmbuild failed";
    return dir.path() + QStringLiteral("/rpm/RPMS/noarch/velmthread-2.0-1.noarch.rpm");
  }
  QStringList packageArea() const {
    return QDir(QString::fromStdString(SimPackageDir(*sim))).entryList(QDir::Files | QDir::Hidden);
  }

  QTemporaryDir dir;
  std::unique_ptr<Velmsim> sim;
  ProgressWindow window;
};

TEST_F(PackageThread, AValidPackageIsUploadedAndChecked) {
  SendThread t(LibraryPackageRoutines());
  t.RPMFileName = buildPackage();
  t.RPMType = 0;
  runToEnd(t);
  EXPECT_TRUE(t.OperationResult()) << t.OperationError().toStdString();
  EXPECT_TRUE(t.OperationError().isEmpty());
  EXPECT_EQ(t.states, (std::vector<TRPMState>{rpmUpload, rpmCheck}));
  EXPECT_EQ(t.terminated, 1);
  EXPECT_EQ(packageArea(), QStringList{QStringLiteral("velmthread-2.0-1.noarch.rpm")});
  ASSERT_FALSE(window.percents.empty());
  EXPECT_EQ(window.percents.back(), 100);
}

// The check fails on both attempts: the system's text of the second one, and the package that
// did not verify is not kept.
TEST_F(PackageThread, APackageThatDoesNotVerifyFailsTwiceAndLeavesNothing) {
  QFile good(buildPackage());
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  QByteArray bytes = good.readAll();
  ASSERT_GT(bytes.size(), 200);
  for (int i = 96; i < 112; ++i) bytes[i] = '\xFF';
  const QString broken = dir.path() + QStringLiteral("/broken.rpm");
  QFile out(broken);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();

  SendThread t(LibraryPackageRoutines());
  t.RPMFileName = broken;
  runToEnd(t);
  EXPECT_FALSE(t.OperationResult());
  EXPECT_TRUE(t.OperationError().startsWith(QStringLiteral("Package header is damaged: "))) << t.OperationError().toStdString();
  EXPECT_EQ(t.states, (std::vector<TRPMState>{rpmUpload, rpmCheck, rpmUpload, rpmCheck}));
  EXPECT_TRUE(packageArea().isEmpty()) << packageArea().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(t.terminated, 1);
}

TEST_F(PackageThread, SecondAttemptAfterOneFailedCheck) {
  struct Case {
    int failures;
    bool result;
    const char* error;
    int sends;
  };
  const Case cases[] = {
      {0, true, "", 1},
      {1, true, "", 2},
      {2, false, "signature mismatch 2", 2},
  };
  const QString file = dir.path() + QStringLiteral("/fake.rpm");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  for (const Case& c : cases) {
    Fakes::reset();
    Fakes::failFirstChecks = c.failures;
    SendThread t(&Fakes::send, &Fakes::check, &Fakes::status);
    t.RPMFileName = file;
    runToEnd(t);
    EXPECT_EQ(t.OperationResult(), c.result) << c.failures;
    EXPECT_EQ(t.OperationError(), QLatin1String(c.error)) << c.failures;
    EXPECT_EQ(Fakes::sends, c.sends) << c.failures;
  }
  // Without a check routine the upload alone counts.
  Fakes::reset();
  SendThread t(&Fakes::send, nullptr, &Fakes::status);
  t.RPMFileName = file;
  runToEnd(t);
  EXPECT_TRUE(t.OperationResult());
  EXPECT_EQ(Fakes::polls, 0);
}

TEST_F(PackageThread, AMissingFileIsNotUploaded) {
  SendThread t(&Fakes::send, &Fakes::check, &Fakes::status);
  t.RPMFileName = dir.path() + QStringLiteral("/absent.rpm");
  runToEnd(t);
  EXPECT_FALSE(t.OperationResult());
  EXPECT_EQ(t.OperationError(), QStringLiteral("File \"%1\" does not exist!").arg(t.RPMFileName));
  EXPECT_EQ(Fakes::sends, 0);
  EXPECT_TRUE(t.states.empty());
}

TEST_F(PackageThread, CancellingEndsTheThreadQuietly) {
  const QString file = dir.path() + QStringLiteral("/fake.rpm");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();

  // During the polling.
  Fakes::neverDone = true;
  {
    SendThread t(&Fakes::send, &Fakes::check, &Fakes::status);
    t.RPMFileName = file;
    t.start();
    ASSERT_TRUE(waitUntil([] { return Fakes::polls >= 2; }));
    t.Cancel();
    ASSERT_TRUE(waitUntil([&] { return t.isFinished(); }));
    t.wait();  // isFinished turns true before the end is announced
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(t.OperationResult());
    EXPECT_EQ(t.OperationError(), QStringLiteral("Process has been terminated"));
    EXPECT_EQ(t.terminated, 0);
    EXPECT_EQ(Fakes::sends, 1);
  }

  // During the upload: no check follows.
  Fakes::reset();
  Fakes::cancelInUpload = true;
  SendThread t(&Fakes::send, &Fakes::check, &Fakes::status);
  t.RPMFileName = file;
  runToEnd(t);
  EXPECT_FALSE(t.OperationResult());
  EXPECT_EQ(t.OperationError(), QStringLiteral("Process has been terminated"));
  EXPECT_EQ(t.states, std::vector<TRPMState>{rpmUpload});
  EXPECT_EQ(Fakes::polls, 0);
  EXPECT_EQ(t.terminated, 0);

  // The thread asked to stop: the upload stops at its next progress report.
  Fakes::reset();
  Fakes::uploadUntilStopped = true;
  SendThread stopped(&Fakes::send, &Fakes::check, &Fakes::status);
  stopped.RPMFileName = file;
  stopped.start();
  ASSERT_TRUE(waitUntil([] { return Fakes::sends >= 1; }));
  stopped.requestInterruption();
  ASSERT_TRUE(waitUntil([&] { return stopped.isFinished(); }, 5000));
  stopped.wait();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(stopped.OperationResult());
  EXPECT_EQ(stopped.OperationError(), QStringLiteral("Process has been terminated"));
  EXPECT_EQ(Fakes::polls, 0);
  EXPECT_EQ(stopped.terminated, 0);
}

// Two transfers at once (say the patch manager's and the language pack wizard's): cancelling one
// leaves the other running to its end with its report, and a transfer cancelled before it starts
// stops at its first progress report.
TEST_F(PackageThread, ACancelStopsOnlyItsOwnTransfer) {
  const QString file = dir.path() + QStringLiteral("/fake.rpm");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Fakes::uploadUntilStopped = true;
  SendThread cancelled(&Fakes::send, &Fakes::check, &Fakes::status);
  SendThread other(&Fakes::send, &Fakes::check, &Fakes::status);
  cancelled.RPMFileName = other.RPMFileName = file;
  cancelled.start();
  other.start();
  ASSERT_TRUE(waitUntil([] { return Fakes::sends >= 2; }));
  cancelled.Cancel();
  ASSERT_TRUE(waitUntil([&] { return cancelled.isFinished(); }, 10000));
  cancelled.wait();
  EXPECT_EQ(cancelled.OperationError(), QStringLiteral("Process has been terminated"));
  EXPECT_TRUE(other.isRunning());
  Fakes::release = true;
  ASSERT_TRUE(waitUntil([&] { return other.terminated == 1; }));
  EXPECT_TRUE(other.OperationResult()) << other.OperationError().toStdString();
  EXPECT_EQ(cancelled.terminated, 0);

  // Cancelled before it starts: it sends nothing (another transfer may be using the system's
  // package channel), and the next transfer is not touched by that.
  Fakes::reset();
  SendThread early(&Fakes::send, &Fakes::check, &Fakes::status);
  early.RPMFileName = file;
  early.Cancel();
  early.start();
  ASSERT_TRUE(waitUntil([&] { return early.isFinished(); }, 10000));
  early.wait();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(early.OperationError(), QStringLiteral("Process has been terminated"));
  EXPECT_EQ(early.terminated, 0);
  EXPECT_EQ(Fakes::sends, 0);
  EXPECT_TRUE(early.states.empty());
  SendThread next(&Fakes::send, &Fakes::check, &Fakes::status);
  next.RPMFileName = file;
  runToEnd(next);
  EXPECT_TRUE(next.OperationResult()) << next.OperationError().toStdString();
  EXPECT_EQ(next.terminated, 1);
}

TEST_F(PackageThread, UploadFailureBecomesTheThreadsError) {
  const QString file = buildPackage();
  disconnect_from_velm();
  SendThread t(LibraryPackageRoutines());
  t.RPMFileName = file;
  runToEnd(t);
  EXPECT_FALSE(t.OperationResult());
  EXPECT_FALSE(t.OperationError().isEmpty());
  EXPECT_EQ(t.states, std::vector<TRPMState>{rpmUpload});
  EXPECT_EQ(t.terminated, 1);
}

TEST_F(PackageThread, ProgressIsBroadcastOncePerValue) {
  LastNotified = -1;
  for (int p : {0, 10, 10, 10, 55, 55, 100}) EXPECT_TRUE(FileOpProgress(p, nullptr));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.percents, (std::vector<qintptr>{0, 10, 55, 100}));

  // From a worker the broadcast is posted to the user-interface thread.
  window.percents.clear();
  std::thread worker([] {
    for (int p : {100, 3, 3, 4}) FileOpProgress(p, nullptr);
  });
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return window.percents.size() >= 2; }));
  EXPECT_EQ(window.percents, (std::vector<qintptr>{3, 4}));
}

}  // namespace
