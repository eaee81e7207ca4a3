// The package installer and configuration reset against velmsim's update application on its
// direct port, with no tunnel connection at all: probes, uploads in chunks with progress,
// cancelling, real packages built with rpmbuild (valid, broken header, truncated), installs,
// asynchronous tasks, the reset request word and reboots.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "platform/Platform.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "uilib/Connection.h"
#include "uilib/control/ControlExports.h"
#include "uilib/control/RpmInstall.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Free.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kAddress = 0x7F008602u;  // 127.0.134.2
// Must spell the same address as kAddress: the simulator listens on the number, while the exported
// functions are called with this text. 0x7F, 0x00, 0x86, 0x02 read as 127, 0, 134, 2, so change
// both together.
constexpr const char* kAddressText = "127.0.134.2";
// These tests start no simulator on this loopback address, so it stands for a system that does not
// answer.
constexpr const char* kNowhere = "127.0.134.251";

// Guards g_reports, which the callback fills and take_reports() empties.
std::mutex g_lock;
std::vector<std::pair<int, std::string>> g_reports;

// A null message is stored as an empty string, because building a std::string from a null pointer
// is undefined.
void on_report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.emplace_back(cls, message ? message : "");
}

// Hands over what has gathered and leaves the list empty, so each check sees just the reports made
// since the previous call. Calling it twice in a row therefore loses nothing but gives an empty
// second result.
std::vector<std::pair<int, std::string>> take_reports() {
  std::lock_guard<std::mutex> g(g_lock);
  return std::exchange(g_reports, {});
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// Byte i is (i * 131 + 7) mod 256: 7, 138, 13 and so on. As 131 is odd, the sequence runs through
// all 256 values before it repeats, so zero bytes and bytes above 127 are part of the upload too.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) & 0xFF);
  return s;
}

// Starts the library once for the whole test program instead of once per test. GoogleTest runs
// SetUp() before the first test and TearDown() after the last, and it owns and deletes the object
// registered below.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
  }
  void TearDown() override {
    // The callback goes before the library is shut down, the reverse of the order in SetUp().
    ADLL_DelExceptionCallback();
    ADLL_Fini();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// Gives each test its own folder and its own running simulator. The library itself and g_reports
// outlive the test, which is why SetUp() drains the reports and TearDown() finishes the installer.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name into the buffer it is given, so the template has to be a
    // modifiable string that lives until the call is over.
    std::string t_template = TempTemplate("rpminstall-test-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    fs::create_directories(dir_ + "/sim");
    opts_.address = kAddress;
    // Kept in opts_ so that a test can destroy the simulator and start another on the same state.
    opts_.state_file = dir_ + "/sim/state.sqlite";
    sim_ = std::make_unique<Velmsim>(opts_);
    sim_->start();
    // Throws away reports left by an earlier test, which would otherwise be counted in this one.
    take_reports();
    ASSERT_FALSE(is_connected());  // the installer never needs the tunnel
  }
  void TearDown() override {
    // The installer object is finished while the simulator still runs, and the simulator is
    // destroyed before the folder with its state file is removed. Tests that never started an
    // installer, or finished it themselves, come through here too.
    RPM_Finish();
    sim_.reset();
    std::error_code ec;
    // The error_code form does not throw when something cannot be removed, so cleaning up cannot
    // fail a test.
    fs::remove_all(dir_, ec);
  }
  // Creates the file on the client's side and returns its full path. A name used twice overwrites
  // the earlier content.
  std::string local(const std::string& name, const std::string& data) {
    std::string p = dir_ + "/" + name;
    write_file(p, data);
    return p;
  }
  // The simulator keeps received packages in a real folder, so tests can look at, delete or
  // replace a file there directly, without a call to the system.
  std::string remote(const std::string& name) { return sim_->installer().folder() + "/" + name; }
  Sim_Installer& inst() { return sim_->installer(); }

  // A package built with rpmbuild; empty (with a failure) when that did not work.
  std::string build_rpm() {
    // Everything rpmbuild writes, its database path included, is directed below the test folder,
    // so the build leaves the user's own rpmbuild tree alone and goes away with TearDown().
    std::string top = dir_ + "/rpmtop";
    std::string spec = dir_ + "/velm-test.spec";
    write_file(spec,
               "Name: velm-test\nVersion: 1.2.3\nRelease: 4\nSummary: Test package\nLicense: Proprietary\n"
               "BuildArch: noarch\n%description\nA package for the installer tests.\n%install\n"
               "mkdir -p %{buildroot}/opt/velm\necho hello > %{buildroot}/opt/velm/hello.txt\n"
               "%files\n/opt/velm/hello.txt\n");
    // The output goes to a log file, which becomes the failure text when the command does not
    // return 0.
    std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + top + "' --define '_dbpath " + top +
                      "' --define '_build_id_links none' " +
                      spec + " >" + dir_ + "/rpmbuild.log 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      // The ASSERT macros return without a value and cannot be used in a function that returns a
      // string. The failure is added here, and the caller stops on the empty path.
      ADD_FAILURE() << read_file(dir_ + "/rpmbuild.log");
      return {};
    }
    // rpmbuild puts the package in a subfolder named after the architecture, here RPMS/noarch,
    // hence the recursive search by extension rather than a fixed path.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top + "/RPMS"))
      if (e.path().extension() == ".rpm") return e.path().string();
    ADD_FAILURE() << "no package built";
    return {};
  }

  std::string dir_;
  Velmsim_Options opts_;
  std::unique_ptr<Velmsim> sim_;
};

// Records the percentages an upload announces and can ask it to stop. The upload gets cb as the
// function and the address of this object as the user pointer, so the object must outlive the
// RPM_Send call.
struct Progress {
  std::vector<int> seen;
  int stop_after = -1;  // answer false after this many calls
  static bool cb(std::int32_t percent, void* user) {
    auto* p = static_cast<Progress*>(user);
    p->seen.push_back(percent);
    // The call is recorded before the decision. With stop_after = 1 the first call makes the size
    // 1, 1 < 1 is false, and the upload is asked to stop after one chunk; with -1 it goes on to
    // the end.
    return p->stop_after < 0 || int(p->seen.size()) < p->stop_after;
  }
};

TEST_F(Installer, ProbesAnswerWithoutReports) {
  // Has to exist before the first probe, since it judges what the probes write. Its last check
  // comes before the probe of kNowhere, so whatever that one logs is not judged.
  velm::platform::Debug_Output_Capture out;
  EXPECT_TRUE(RPM_IsConnectionReady(kAddressText));
  EXPECT_FALSE(RPM_IsConnectionReady("no-such-host.invalid"));
  EXPECT_FALSE(out.contains("exception"));  // a name that does not resolve logs nothing
  EXPECT_FALSE(RPM_IsConnectionReady("255.255.255.255"));
  EXPECT_FALSE(out.contains("exception")) << "the broadcast address is no address: nothing is tried";
  EXPECT_FALSE(RPM_IsConnectionReady(kNowhere));
  bool ready = false;
  // Two answers in one call: the return value tells whether the system could be asked, and the
  // flag tells what it said. After set_emergency_ready(false) the call still succeeds and just the
  // flag changes.
  EXPECT_TRUE(RPM_IsEmergencyConnectionReady(kAddressText, &ready));
  EXPECT_TRUE(ready);
  inst().set_emergency_ready(false);
  EXPECT_TRUE(RPM_IsEmergencyConnectionReady(kAddressText, &ready));
  EXPECT_FALSE(ready);
  // Set to the opposite of the last answer: a failing call that wrote false into the flag would
  // now be noticed.
  ready = true;
  EXPECT_FALSE(RPM_IsEmergencyConnectionReady(kNowhere, &ready));
  EXPECT_TRUE(ready);  // unchanged
  // No connection: the current endpoint is a library error, logged only.
  EXPECT_FALSE(RPM_UpdateReady());
  EXPECT_TRUE(take_reports().empty());
  // Probing needs no RPM_Start() and leaves no installer object behind.
  EXPECT_EQ(RpmInstall::instance(), nullptr);
}

TEST_F(Installer, UploadGoesInChunksWithProgress) {
  RPM_Start(kAddressText);
  ASSERT_NE(RpmInstall::instance(), nullptr);
  const std::string data = pattern(300000);
  Progress p;
  RPM_Send(local("pkg.rpm", data).c_str(), &Progress::cb, &p);
  EXPECT_TRUE(take_reports().empty());
  // 300000 bytes go out in chunks of 131072. After the first, 131072 * 100 / 300000 gives 43,
  // after the second 262144 gives 87, and the remaining 37856 bytes bring it to 100.
  EXPECT_EQ(p.seen, (std::vector<int>{43, 87, 100}));
  // Counts the write calls the simulator received, one for each chunk. The count runs on through
  // the test, so the same 3 after the empty file below proves that no write was added.
  EXPECT_EQ(sim_->model().calls(0xFB020002), 3u);
  EXPECT_EQ(read_file(remote("pkg.rpm")), data);
  EXPECT_FALSE(fs::exists(remote("pkg.rpm.part")));

  // Empty file: opened and closed, nothing written.
  RPM_Send(local("empty.rpm", "").c_str(), nullptr, nullptr);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(sim_->model().calls(0xFB020002), 3u);
  EXPECT_TRUE(fs::exists(remote("empty.rpm")));
  EXPECT_EQ(fs::file_size(remote("empty.rpm")), 0u);
}

TEST_F(Installer, StoppedUploadStaysListedAndCancelDeletesIt) {
  RPM_Start(kAddressText);
  Progress p;
  p.stop_after = 1;
  RPM_Send(local("part.rpm", pattern(300000)).c_str(), &Progress::cb, &p);
  // A stop asked for by the callback is the user's decision and not a failure, so nothing is
  // reported.
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(p.seen, std::vector<int>{43});
  // Exactly the one chunk sent before the callback answered false.
  EXPECT_EQ(fs::file_size(remote("part.rpm")), 131072u);
  // The list holds the bare file name used on the system, not the local path that was given to
  // RPM_Send, and a partial upload belongs to it. RPM_Cancel() works from this list, so without
  // the entry the partial file would stay on the system.
  ASSERT_EQ(RpmInstall::instance()->uploaded(), std::vector<std::string>{"part.rpm"});
  RPM_Cancel();
  EXPECT_TRUE(take_reports().empty());
  EXPECT_FALSE(fs::exists(remote("part.rpm")));
}

TEST_F(Installer, CancelStopsAtTheFirstFileThatCannotBeDeleted) {
  RPM_Start(kAddressText);
  // The order matters: cancelling goes through the files in the order they were sent, so the
  // failure at b.rpm leaves a.rpm deleted and c.rpm untouched.
  for (const char* n : {"a.rpm", "b.rpm", "c.rpm"}) RPM_Send(local(n, "x").c_str(), nullptr, nullptr);
  // b.rpm becomes a folder with content: the system cannot delete it.
  fs::remove(remote("b.rpm"));
  fs::create_directories(remote("b.rpm") + "/inner");
  RPM_Cancel();
  auto r = take_reports();
  // One report for the whole cancel, naming the file where it stopped.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], std::make_pair(int(dxGeneric), std::string("unable to delete file b.rpm")));
  EXPECT_FALSE(fs::exists(remote("a.rpm")));
  EXPECT_TRUE(fs::exists(remote("c.rpm")));
}

TEST_F(Installer, UploadFailuresAreReportedOnce) {
  RPM_Start(kAddressText);
  // The first case fails on the client before anything is sent. The second has a readable local
  // file, so its failure comes from the system, and the report says so with "on Velm" and the bare
  // name.
  struct Case {
    std::string path;
    std::string report;
  } cases[] = {
      {dir_ + "/missing.rpm", "unable to open file " + dir_ + "/missing.rpm"},
      // A name the system refuses: the remote open fails.
      {local(".hidden.rpm", "x"), "unable to open file .hidden.rpm on Velm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RPM_Send(c.path.c_str(), nullptr, nullptr);
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], std::make_pair(int(dxGeneric), c.report));
  }
  // A file enters the list when its remote open succeeds, so neither case may leave an entry that
  // a later cancel would try to delete.
  EXPECT_TRUE(RpmInstall::instance()->uploaded().empty());
  // Without the installer object every operation reports, and the counts answer their failure.
  RPM_Finish();
  RPM_Send(local("y.rpm", "y").c_str(), nullptr, nullptr);
  // The result is a number of bytes, so 0 would mean that there was nothing to remove; -1 keeps a
  // failure apart from that.
  EXPECT_EQ(RPM_CleanRPMs(), std::int64_t(-1));
  auto r = take_reports();
  // One report for each of the two calls. The first belongs to RPM_Send.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].second, "The package installer is not started");
}

TEST_F(Installer, RealPackagesInstallAndBadOnesAreRefused) {
  std::string built = build_rpm();
  ASSERT_FALSE(built.empty());
  std::string good = read_file(built);
  std::string broken = good;
  broken[96] = 0;  // the signature header's magic
  // Keeps the 96-byte lead and 104 bytes after it, so the file starts like a package and then ends
  // early.
  std::string cut = good.substr(0, 200);

  RPM_Start(kAddressText);
  struct Case {
    const char* name;
    std::string data;
    bool ok;
  } cases[] = {{"velm-test.rpm", good, true}, {"broken.rpm", broken, false}, {"cut.rpm", cut, false}};
  // The good package comes first on purpose: the version asked for after the loop shows that the
  // two refused packages did not replace it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = local(c.name, c.data);
    RPM_Send(path.c_str(), nullptr, nullptr);
    // The upload does not judge the content. Broken packages arrive byte for byte, and it is the
    // dependency check and the install that refuse them.
    EXPECT_EQ(read_file(remote(c.name)), c.data);
    IPC_Update::t_rpm_dep dep;
    // Each Construct is paired with a Free, which releases what the call put into the structure.
    // The pair sits inside the loop so that every package starts with an empty one.
    IPC_Update::t_rpm_dep_Construct(&dep);
    // Takes the local path, although the check is made on the uploaded copy. A bad package is
    // answered through dep.ok.
    RPM_Dependency(path.c_str(), &dep);
    EXPECT_EQ(dep.ok, c.ok);
    IPC_Update::t_rpm_dep_Free(&dep);
    RPM_Install(path.c_str(), IPC_Update::INSTALL_SOFTWARE, nullptr, nullptr);
    // Covers the dependency check and the install together: a refused package gives one report for
    // both calls.
    auto r = take_reports();
    if (c.ok) {
      EXPECT_TRUE(r.empty());
    } else {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0], std::make_pair(int(dxGeneric), "unable to extract file " + std::string(c.name)));
    }
  }
  IPC_Update::t_version_rsp v;
  IPC_Update::t_version_rsp_Construct(&v);
  RPM_GetPackageVersion(&v, IPC_Update::INSTALL_SOFTWARE);
  EXPECT_TRUE(v.ok);
  // Put together from the spec's name, version and release. The file name below is the one used
  // for the upload, not the one rpmbuild chose.
  EXPECT_STREQ(v.ver.version, "velm-test-1.2.3-4");
  EXPECT_STREQ(v.ver.fileName, "velm-test.rpm");
  IPC_Update::t_version_rsp_Free(&v);

  // Asynchronous tasks: signature check of a good and a broken package, clean install.
  IPC_RPM_Extract_Manager::t_rpm_async_item item{RPM_SOFTWARE, XRPC_Strdup("broken.rpm")};
  RPM_AsyncSigCheck(&item);
  IPC_RPM_Extract_Manager::t_rpm_async_status st;
  // There is no Construct call for this structure here. Zeroing it gives null pointers, so that
  // reading the status and freeing it never meet uninitialised ones.
  std::memset(static_cast<void*>(&st), 0, sizeof st);
  RPM_GetAsyncStatus(&st);
  EXPECT_EQ(st.task, IPC_RPM_Extract_Manager::RPM_TASK_SIGCHECK);
  // A refused signature is the task's result, read through the status, and does not become a
  // report.
  EXPECT_EQ(st.errcode, 1);
  IPC_RPM_Extract_Manager::t_rpm_async_status_Free(&st);
  XRPC_Free(item.name);
  // Each entry gets its own copy of the name. With one shared string, replacing fs.name below
  // would leave the other entries pointing to freed memory, and the last three calls would free it
  // again.
  IPC_RPM_Extract_Manager::t_rpm_pack pack{{RPM_SOFTWARE, XRPC_Strdup("velm-test.rpm")},
                                           {RPM_SYSTEM, XRPC_Strdup("velm-test.rpm")},
                                           {RPM_KERNEL, XRPC_Strdup("velm-test.rpm")}};
  EXPECT_EQ(RPM_AsyncCleanInstall(&pack), 0);
  XRPC_Free(pack.fs.name);
  pack.fs.name = XRPC_Strdup("cut.rpm");
  // One truncated package among the three is enough for the whole set to be refused: the result
  // goes from 0 to 1.
  EXPECT_EQ(RPM_AsyncCleanInstall(&pack), 1);
  XRPC_Free(pack.apps.name);
  XRPC_Free(pack.fs.name);
  XRPC_Free(pack.kernel.name);
  EXPECT_TRUE(RPM_AsyncReinstall());
  // The failed signature check and the refused clean install are told through their results alone.
  EXPECT_TRUE(take_reports().empty());

  // Maintenance removes the package files and answers the bytes freed.
  std::int64_t total = std::int64_t(good.size() + broken.size() + cut.size());
  EXPECT_EQ(RPM_CleanRPMs(), total);
  EXPECT_FALSE(fs::exists(remote("velm-test.rpm")));

  // The installed version is the system's state: it outlives a restart.
  RPM_Finish();
  sim_.reset();
  sim_ = std::make_unique<Velmsim>(opts_);
  sim_->start();
  RPM_Start(kAddressText);
  IPC_Update::t_version_rsp_Construct(&v);
  RPM_GetPackageVersion(&v, IPC_Update::INSTALL_SOFTWARE);
  EXPECT_STREQ(v.ver.version, "velm-test-1.2.3-4");
  IPC_Update::t_version_rsp_Free(&v);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Installer, ResetWordRebootAndInterfaces) {
  CFG_ResetInit(kAddressText);
  CFG_Reset(IPC_Update::RESET_SYSLOG);
  CFG_Reset(IPC_Update::RESET_NETWORK);
  CFG_ResetDone();
  // The two requests arrive as a single word when CFG_ResetDone() sends it. CFG_Reset() by itself
  // sends nothing.
  EXPECT_EQ(inst().last("reset"), "7");
  // Takes the address itself and needs no installer object, unlike RPM_Reboot() further down. Both
  // end up in the same count on the simulator, which is why that one expects 2.
  CFG_Reboot(kAddressText);
  EXPECT_EQ(inst().count("reboot"), 1u);
  EXPECT_TRUE(take_reports().empty());
  // The reset object is gone after it was sent.
  CFG_Reset(IPC_Update::RESET_LOG);
  // With no object left the request has nowhere to go, and that is reported once.
  EXPECT_EQ(take_reports().size(), 1u);

  EXPECT_TRUE(RPM_Reinstall(kAddressText));
  EXPECT_EQ(inst().count("reinstall"), 1u);
  EXPECT_FALSE(RPM_Reinstall("no-such-host.invalid"));

  RPM_Start(kAddressText);
  EXPECT_TRUE(UPD_InterfaceIsSupported("IPC_Update::IFile"));
  EXPECT_FALSE(UPD_InterfaceIsSupported("IPC_Nothing::INone"));
  RPM_Reboot();
  EXPECT_EQ(inst().count("reboot"), 2u);
  EXPECT_TRUE(take_reports().empty());

  // The system stops answering: the installer reports and keeps its object.
  sim_->stop();
  RPM_Reboot();
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, dxGeneric);
  EXPECT_NE(RpmInstall::instance(), nullptr);
}

// A second start replaces the first (with the assertion); finishing then leaves no
// registration behind, so a later start is clean. The same for a reset started twice.
TEST_F(Installer, ReplacedObjectsLeaveNoRegistrationBehind) {
  // Counts assertions instead of letting them stop the program. Answering "ignore" lets the code
  // under test go on after the assertion, which is needed to see the replacement happen.
  struct Counter {
    int n = 0;
    static velm::platform::Assert_Answer handle(const char*, void* self) {
      ++static_cast<Counter*>(self)->n;
      return velm::platform::Assert_Answer::ignore;
    }
  } asserts;
  velm::platform::Assert_Handler previous = nullptr;
  void* previous_context = nullptr;
  // The handler points to the local counter, so the previous one must be put back before this
  // function ends. The checks up to that point are EXPECTs, which do not return early and so
  // cannot skip the restore.
  velm::platform::set_assert_handler(&Counter::handle, &asserts, &previous, &previous_context);
  RPM_Start(kAddressText);
  RPM_Start(kAddressText);
  EXPECT_EQ(asserts.n, 1);  // "!m_instance"
  RPM_Finish();
  EXPECT_EQ(RpmInstall::instance(), nullptr);
  RPM_Start(kAddressText);
  // The count is cumulative. It stays at 1 because the finish in between left nothing registered;
  // a start that still found an object would make it 2.
  EXPECT_EQ(asserts.n, 1) << "a later start met a stale registration";
  EXPECT_NE(RpmInstall::instance(), nullptr);
  RPM_Finish();

  // A reset whose sending failed keeps its object; a new one replaces it.
  CFG_ResetInit(kAddressText);
  CFG_ResetDone();  // nothing asked: refused
  EXPECT_EQ(take_reports().size(), 1u);
  CFG_ResetInit(kAddressText);
  // The refused sending above left its object in place, so this start replaces it and asserts. It
  // is the second assertion of the test, after the one for the installer.
  EXPECT_EQ(asserts.n, 2);
  CFG_Reset(IPC_Update::RESET_SYSLOG);
  CFG_ResetDone();
  // A successful sending removes the object, which is what lets the next CFG_ResetInit() pass
  // without an assertion.
  EXPECT_EQ(ConfigReset::instance(), nullptr);
  CFG_ResetInit(kAddressText);
  EXPECT_EQ(asserts.n, 2) << "a later reset met a stale registration";
  CFG_Reset(IPC_Update::RESET_SYSLOG);
  CFG_ResetDone();
  velm::platform::set_assert_handler(previous, previous_context);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Installer, StartAgainstNothingLeavesNoObject) {
  RPM_Start(kNowhere);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, dxGeneric);
  // A start that cannot connect must not leave a half-made object, since the other functions take
  // the instance as the sign that the installer is usable.
  EXPECT_EQ(RpmInstall::instance(), nullptr);
}

// A name that does not resolve is the empty address: the installer and the configuration reset
// reach no system, not an update listener of this machine.
TEST_F(Installer, ANameThatDoesNotResolveReachesNoSystem) {
  t_ip_address lo(0x7F000001u);
  // A real listener on the loopback address. If an unresolved name were turned into this machine's
  // address, the connection would succeed here and the test would notice; without the listener it
  // would fail either way.
  std::unique_ptr<WS_TCP> local;
  try {
    local = std::make_unique<WS_TCP>(std::uint16_t(7134), &lo);
  } catch (const Socket_Error&) {
    // Another program may hold the port. That says nothing about the code under test, so the test
    // is skipped rather than failed.
    GTEST_SKIP() << "127.0.0.1:7134 is taken";
  }
  local->listen();
  RPM_Start("no-such-host.invalid");
  ASSERT_EQ(RpmInstall::instance(), nullptr);
  RPM_Finish();
  CFG_Reboot("no-such-host.invalid");
  auto r = take_reports();
  // One report from RPM_Start and one from CFG_Reboot. RPM_Finish without an installer object adds
  // none.
  ASSERT_EQ(r.size(), 2u);
  for (const auto& one : r) {
    EXPECT_EQ(one.first, dxGeneric);
    // The error must be about the address itself. A refused connection would mean that some
    // machine had been tried.
    EXPECT_NE(one.second.find("WSAEADDRNOTAVAIL"), std::string::npos) << one.second;
  }
}

// ---- velmsim's package header check --------------------------------------------------------------

void put32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// One index entry, written as four 32-bit numbers, 16 bytes in all. The offset counts from the
// start of the data area, not of the file.
struct Entry {
  std::uint32_t tag, type, offset, count;
};

// Builds a header of 16 fixed bytes, 16 per entry, and the data. The two size fields are passed
// separately and not derived from the entries, so that a test can write a header whose fields do
// not agree with its content.
std::string header(const std::vector<Entry>& entries, const std::string& data, std::uint32_t count_field,
                   std::uint32_t size_field) {
  std::string h = "\x8E\xAD\xE8\x01";
  put32(h, 0);
  put32(h, count_field);
  put32(h, size_field);
  for (const Entry& e : entries) {
    put32(h, e.tag);
    put32(h, e.type);
    put32(h, e.offset);
    put32(h, e.count);
  }
  return h + data;
}

// Lead, a one-entry signature header, padding to 8, then `main`.
std::string package_with(const std::string& main) {
  std::string p(96, '\0');
  p[0] = '\xED';
  p[1] = '\xAB';
  p[2] = '\xEE';
  p[3] = '\xDB';
  p += header({{1000, 7, 0, 4}}, std::string(4, 'x'), 1, 4);
  while (p.size() % 8) p.push_back('\0');
  return p + main;
}

TEST_F(Installer, PackageHeaderCheckStaysInsideTheFile) {
  // Adds the terminating zero as a real character. A std::string made from a literal does not
  // count it, and the strings in the data area are found by their terminator.
  auto z = [](const char* t) { return std::string(t) + '\0'; };
  const std::string data = z("velm") + z("2.0") + z("1");
  // The offsets follow from the data: "velm" and its zero fill 0 to 4, "2.0" starts at 5 and "1"
  // at 9, 11 bytes in total.
  const std::vector<Entry> good = {{1000, 6, 0, 1}, {1001, 6, 5, 1}, {1002, 6, 9, 1}};
  // Apart from the first, each case breaks one thing. The count 0xFFFFFFFF is there for the
  // arithmetic: 16 + 16 * 0xFFFFFFFF is 0 in 32 bits, so a size computed that way would seem to
  // fit. In the case with the missing terminator, the string at offset 5 runs up to the end of its
  // 8 bytes of data without a zero.
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"well formed", package_with(header(good, data, 3, std::uint32_t(data.size()))), true},
      {"index count beyond the file", package_with(header(good, data, 3000, std::uint32_t(data.size()))), false},
      {"data size beyond the file", package_with(header(good, data, 3, 1u << 20)), false},
      {"huge index count", package_with(header(good, data, 0xFFFFFFFFu, std::uint32_t(data.size()))), false},
      {"offset beyond the data", package_with(header({{1000, 6, 500, 1}, {1001, 6, 5, 1}}, data, 2,
                                                     std::uint32_t(data.size()))), false},
      {"name without its terminator", package_with(header({{1000, 6, 0, 1}, {1001, 6, 5, 1}},
                                                          z("velm") + "2.0", 2, 8)), false},
      {"no name", package_with(header({{1001, 6, 5, 1}}, data, 1, std::uint32_t(data.size()))), false},
      {"lead only", package_with("").substr(0, 96), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = local("h.rpm", c.bytes);
    std::optional<Sim_Rpm_Info> info = sim_rpm_read(path);
    // A malformed file gives an empty result, not an exception or a partly filled one.
    EXPECT_EQ(info.has_value(), c.ok);
    if (info) {
      EXPECT_EQ(info->name, "velm");
      EXPECT_EQ(info->version, "2.0");
      EXPECT_EQ(info->release, "1");
    }
  }
}

}  // namespace
