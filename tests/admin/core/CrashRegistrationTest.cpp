// VelmAdmin as an agent of the crash reporter: the real program starts the real reporter beside
// it, registers and answers its heartbeat, leaves the registry when it closes; a crash of the
// program ends in a dump and an uploaded report; the tests' opt-out starts nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUrlQuery>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdminProgram.h"
#include "CrashTestSupport.h"
#include "HangChecker.h"
#include "ReportPrompt.h"
#include "Reporter.h"
#include "Settings.h"
#include "agent/AgentRecord.h"
#include "agent/CrashAgent.h"
#include "agent/CrashNames.h"
#include "agent/Heartbeat.h"
#include "agent/NamedEvent.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"

using namespace crashrep;

namespace {

constexpr const char* kPassword = "Crash-Test-Pw1";
const std::string kPrompt = "VelmAdmin  experienced a problem. Do you wish to send logs to Vedavo?";

bool waitUntil(const std::function<bool()>& cond, int ms) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

// Processes of the reporter program that live in this runtime folder.
std::vector<pid_t> reporterPids(const std::string& runtime) {
  std::vector<pid_t> out;
  const std::string wanted = "XDG_RUNTIME_DIR=" + runtime;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(e.path() / "exe", ec);
    if (ec || exe.filename() != "CrashReporter") continue;
    std::ifstream env(e.path() / "environ", std::ios::binary);
    for (std::string v; std::getline(env, v, '\0');)
      if (v == wanted) out.push_back(pid_t(std::stoi(name)));
  }
  return out;
}

// Makes sure no reporter of the runtime folder outlives the test, even when it fails early.
struct ReporterGuard {
  std::string runtime;
  ~ReporterGuard() {
    if (reporterPids(runtime).empty()) return;
    CrashAgent::requestLeave();
    QDeadlineTimer d(10000);
    while (!reporterPids(runtime).empty() && !d.hasExpired()) QThread::msleep(20);
    for (pid_t pid : reporterPids(runtime)) ::kill(pid, SIGKILL);
  }
};

// Points this process at the program's runtime folder, so both meet the same blocks and events.
void shareRuntime(const AdminHome& home) { ::setenv("XDG_RUNTIME_DIR", (home.root + "/rt").c_str(), 1); }

std::string stateFolder(const AdminHome& home, const char* name) {
  return home.root + "/state/Vedavo/VelmAdmin/" + name;
}

QString single(const QString& folder, const QString& pattern) {
  const QStringList l = QDir(folder).entryList({pattern}, QDir::Files);
  return l.size() == 1 ? folder + "/" + l[0] : QString();
}

QStringList zipNames(const QString& zip) {
  QProcess t;
  t.start("unzip", {"-tq", zip});
  t.waitForFinished(30000);
  if (t.exitCode() != 0) return {"unzip -t failed"};
  QProcess p;
  p.start("unzip", {"-Z1", zip});
  p.waitForFinished(30000);
  return QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// What every registration of VelmAdmin carries.
void expectVelmAdminRecord(const AgentRecord& r, const AdminHome& home) {
  EXPECT_EQ(r.name, "VelmAdmin");
  EXPECT_EQ(r.appId, "VELMADMIN");
  EXPECT_EQ(r.files, std::vector<std::string>{stateFolder(home, "Logs")});
  EXPECT_EQ(r.zipFolder, stateFolder(home, "Reports"));
  EXPECT_EQ(r.zipPrefix, "VelmAdmin");
  EXPECT_EQ(r.crashPrompt, kPrompt);
  EXPECT_EQ(r.hangPrompt, kPrompt);
  EXPECT_TRUE(r.restartPath.empty());
}

}  // namespace

TEST(CrashRegistration, TheProgramStartsTheReporterRegistersAndLeavesItRunningWhenItCloses) {
  Sim_Fixture system(admin_program_system(loopback((120u << 8) | 1u), kPassword));
  AdminHome home;
  home.crash_reporter.reset();  // the reporter beside the program
  shareRuntime(home);
  ReporterGuard guard{home.root + "/rt"};
  ASSERT_FALSE(CrashAgent::reporterRunning());

  AdminProgram program(home);  // declared after the guard: killed before the guard ends the reporter
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;

  // One reporter runs, on its own (not the program's child), and holds the program's record.
  EXPECT_TRUE(CrashAgent::reporterRunning());
  const std::vector<pid_t> reporters = reporterPids(home.root + "/rt");
  ASSERT_EQ(reporters.size(), 1u);
  {
    std::ifstream stat("/proc/" + std::to_string(reporters[0]) + "/stat");
    std::string pid, comm, state;
    pid_t parent = 0;
    stat >> pid >> comm >> state >> parent;
    EXPECT_NE(parent, admin.pid());
  }
  SharedMemoryImpl registry(kAgentsMemoryKey);
  ASSERT_TRUE(registry.attach());
  const AgentRecord record = findAgentByPid(registry, admin.pid());
  expectVelmAdminRecord(record, home);
  EXPECT_TRUE(std::filesystem::exists(heartbeatPath(admin.pid())));

  // Closing the program removes its record and heartbeat slot; the reporter stays for others.
  const pid_t adminPid = admin.pid();
  EXPECT_TRUE(program.exit());
  EXPECT_TRUE(findAgentByPid(registry, adminPid).name.empty());
  EXPECT_FALSE(std::filesystem::exists(heartbeatPath(adminPid)));
  EXPECT_EQ(reporterPids(home.root + "/rt"), reporters);

  // Asked to leave, the reporter ends: nothing of the test outlives it.
  ASSERT_TRUE(CrashAgent::requestLeave());
  EXPECT_TRUE(waitUntil([&] { return reporterPids(home.root + "/rt").empty(); }, 30000));
  EXPECT_FALSE(CrashAgent::reporterRunning());
}

TEST(CrashRegistration, ACrashOfTheProgramIsDumpedAndReported) {
  AdminHome home;
  home.crash_reporter.reset();  // the dump is written by the reporter program beside VelmAdmin
  shareRuntime(home);
  crtest::ReportServer server("127.0.120.2");
  ASSERT_GT(server.port(), 0);
  settings()->setValue(kServiceUrlKey, server.url());
  PromptScript::clear();

  // The reporter runs in this process, so the program finds it and starts none.
  NamedEvent started;
  ASSERT_TRUE(started.create(kStartEventName));
  Reporter reporter;
  ASSERT_TRUE(reporter.start());

  AdminProcess admin(home, VELMADMIN, {});  // waits in its login dialog
  const pid_t pid = admin.pid();
  ASSERT_TRUE(waitUntil([&] { return findAgentByPid(reporter.registry(), pid).name == "VelmAdmin"; }, 60000))
      << admin.output();
  expectVelmAdminRecord(findAgentByPid(reporter.registry(), pid), home);
  EXPECT_TRUE(reporterPids(home.root + "/rt").empty());

  // The user-interface thread answers the reporter's pings.
  HeartbeatSlot slot;
  ASSERT_TRUE(slot.open(pid));
  const std::uint64_t ping = slot.sendPing(std::int32_t(::getpid()));
  EXPECT_TRUE(waitUntil([&] { return slot.pong() >= ping; }, 10000));
  EXPECT_EQ(slot.tid(), pid);  // the main thread

  std::ofstream(stateFolder(home, "Logs") + "/admin.log") << "a log line\n";
  PromptScript::push([](QtCrashNtfWindow* w) { w->yesButton()->click(); });
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  ASSERT_TRUE(server.waitFor(1, 120000)) << admin.output() << " asked "
                                         << PromptScript::asked().join("|").toStdString();
  EXPECT_EQ(admin.wait_exit(30000), 128 + SIGSEGV);
  ASSERT_EQ(PromptScript::asked().size(), 1);
  EXPECT_TRUE(PromptScript::asked()[0].endsWith(QString::fromStdString(kPrompt))) << PromptScript::asked()[0].toStdString();

  const QString logs = QString::fromStdString(stateFolder(home, "Logs"));
  const QString dump = single(logs, "*_cr.dmp");
  ASSERT_FALSE(dump.isEmpty()) << QDir(logs).entryList().join(",").toStdString();
  const QString bt = crtest::gdbBacktrace(VELMADMIN, dump);
  EXPECT_TRUE(bt.contains("RunVelmAdmin")) << bt.toStdString();

  const QString zip = single(QString::fromStdString(stateFolder(home, "Reports")), "VelmAdmin_*.zip");
  ASSERT_FALSE(zip.isEmpty());
  EXPECT_EQ(server.body(1), crtest::readAll(zip));
  const QStringList entries = zipNames(zip);
  EXPECT_TRUE(entries.contains("Logs/admin.log")) << entries.join(",").toStdString();
  EXPECT_TRUE(entries.contains("Logs/" + QFileInfo(dump).fileName())) << entries.join(",").toStdString();
  const QUrlQuery q(server.query(1));
  EXPECT_EQ(q.queryItemValue("appId"), "VELMADMIN");
  EXPECT_EQ(q.queryItemValue("name", QUrl::FullyDecoded), QFileInfo(zip).fileName());
  EXPECT_TRUE(findAgentByPid(reporter.registry(), pid).name.empty());
}

TEST(CrashRegistration, TurnedOffTheProgramStartsNoReporterAndRegistersNothing) {
  AdminHome home;  // VELM_CRASH_REPORTER set and empty
  shareRuntime(home);
  AdminProcess admin(home, VELMADMIN, {});
  ASSERT_TRUE(admin.wait_output("Login dialog shown", 60000)) << admin.output();
  EXPECT_TRUE(reporterPids(home.root + "/rt").empty());
  EXPECT_FALSE(CrashAgent::reporterRunning());
  SharedMemoryImpl registry(kAgentsMemoryKey);
  if (registry.attach()) {
    EXPECT_TRUE(findAgentByPid(registry, admin.pid()).name.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(heartbeatPath(admin.pid())));
}
