// The real VelmAdmin binary against velmsim, driven through its UI-test interface: the login,
// a refused password, the loss of the system and its return, and a second copy that hands over
// to the first (also while the first shows its login dialog).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "WaitFor.h"

namespace {

constexpr const char* kPassword = "Prog-Test-Pw1";

// A system for the program to log in to.
class VelmAdminProgram : public ::testing::Test {
 protected:
  std::uint32_t address = loopback((20u << 8) | 1u);
  std::unique_ptr<Sim_Fixture> system = std::make_unique<Sim_Fixture>(admin_program_system(address, kPassword));
};

TEST_F(VelmAdminProgram, LogsInShowsTheMainWindowAndAnswersTheController) {
  AdminProgram program;
  ASSERT_TRUE(program.start(*system, kPassword));
  AdminProcess& admin = *program.process;
  EXPECT_EQ(program.registration.description, "admin");  // the library sends the name as the description
  UTCController& utc = *program.utc;
  EXPECT_EQ(utc.get(0, "Version"), "14.0.6");
  EXPECT_EQ(utc.get(0, "NoSuchName"), "Error!!!");
  // The main window is open, visible and enabled; its "Users" action opens the users window.
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "tmainform"), 0);
  EXPECT_NE(utc.command(0, "Users"), -1);
  EXPECT_NE(utc.command(-1, "GetWndByClass", "TfrmUsers"), -1);
  // On an X server the main window's title is its caption, which names the program once.
  if (std::getenv("VELM_TEST_DISPLAY") && std::filesystem::exists("/usr/bin/xwininfo")) {
    std::string tree;
    if (FILE* p = popen("xwininfo -root -tree 2>/dev/null", "r")) {
      char buf[4096];
      for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) tree.append(buf, n);
      pclose(p);
    }
    std::istringstream lines(tree);
    int titles = 0;
    for (std::string line; std::getline(lines, line);) {
      // A window's line: its id, its title in quotes, then its class and geometry.
      const std::size_t open = line.find("\"Velm Administrator : ");
      if (open == std::string::npos) continue;
      ++titles;
      const std::string title = line.substr(open + 1, line.find('"', open + 1) - open - 1);
      EXPECT_EQ(title.find("Velm Administrator", 1), std::string::npos) << line;
    }
    EXPECT_GE(titles, 1) << tree;
  }
  // "Exit" answers first, then the program closes through its main window.
  EXPECT_TRUE(program.exit());
  // The hand-over record was removed after use.
  for (const auto& f : std::filesystem::directory_iterator(program.home().root + "/cfg/Vedavo/VelmAdmin"))
    EXPECT_NE(f.path().extension(), ".sup") << f.path();
  // The debug lines went to the administration log, none to the terminal.
  const std::regex debugLine(R"(\{0x[0-9a-f]+\} \[[0-9]+\.[0-9]{3}\] \[)");
  EXPECT_FALSE(std::regex_search(admin.terminal(), debugLine)) << admin.terminal();
  EXPECT_EQ(admin.terminal().find("ESL_Object_Manager"), std::string::npos) << admin.terminal();
  EXPECT_TRUE(std::regex_search(admin.output(), debugLine)) << admin.output();
  // The library's load and unload.
  EXPECT_NE(admin.terminal().find("AdminDLL, DLL_PROCESS_ATTACH\n"), std::string::npos) << admin.terminal();
  EXPECT_NE(admin.output().find("AdminDLL, DLL_PROCESS_DETACH\n"), std::string::npos) << admin.output();
}

// The terminal gets the debug lines only when the debug manager's INI beside the program asks.
TEST(VelmAdminDebugOutput, TerminalOnlyWhenTheIniAsks) {
  struct Case {
    const char* ini;  // null: no INI
    bool terminal;
  } cases[] = {{nullptr, false},
               {"[Debug_Manager]\nenabled = 1\nlog_device = stderr\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no INI");
    AdminHome home;
    // A copy of the program, so that its INI is its own.
    const std::string program = home.root + "/bin/VelmAdmin";
    std::filesystem::create_directories(home.root + "/bin");
    std::filesystem::copy_file(VELMADMIN, program);
    if (c.ini) std::ofstream(program + ".ini") << c.ini;
    AdminProcess admin(home, program, {"utc1"});
    ASSERT_TRUE(admin.wait_output("Login dialog shown", 60000)) << admin.output();
    EXPECT_EQ(admin.terminal().find("Login dialog shown") != std::string::npos, c.terminal) << admin.terminal();
    if (!c.terminal) EXPECT_TRUE(std::regex_search(admin.output(), std::regex("Login dialog shown")));
    admin.kill();
  }
}

TEST_F(VelmAdminProgram, WrongPasswordKeepsTheLoginDialog) {
  AdminProgram program;
  ASSERT_TRUE(program.launch(system->address(), "not-the-password"));
  AdminProcess& admin = *program.process;
  // The silent login is refused: the login dialog takes over (shown only once the silent login
  // has failed) and no main window registers.
  EXPECT_TRUE(admin.wait_output("Login dialog shown", 14000)) << admin.output();
  EXPECT_TRUE(sim_utc_registrations(&system->sim->model()).empty());
  EXPECT_TRUE(admin.running()) << admin.output();
}

TEST_F(VelmAdminProgram, SurvivesTheLossOfTheSystemAndReconnects) {
  AdminProgram program;
  ASSERT_TRUE(program.start(*system, kPassword));
  AdminProcess& admin = *program.process;
  EXPECT_EQ(program.utc->get(0, "Version"), "14.0.6");
  program.utc.reset();
  const std::string state = system->sim->state().path();
  system->sim->stop();
  system->sim.reset();
  ASSERT_TRUE(admin.wait_output("Connection lost", 20000)) << admin.output();
  EXPECT_TRUE(admin.running());

  // The system returns on the same address and state; within the retry period the program logs
  // in again and registers anew.
  Velmsim_Options o = admin_program_system(address, kPassword);
  o.state_file = state;
  system->sim = std::make_unique<Velmsim>(o);
  system->sim->start();
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(program.connect(system->sim->model(), 0, 30000));
  const auto took = std::chrono::steady_clock::now() - back;
  std::printf("reconnected %lld ms after the system returned\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  UTCController& utc = *program.utc;
  EXPECT_EQ(utc.get(0, "Version"), "14.0.6");
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TConnectionLostDlg"), -1);
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TMainForm"), 0);
  EXPECT_TRUE(admin.running());
}

// Until the system ends a connection to `port` that never sends anything, which it does once its
// wait for a first request has passed; false after `ms`.
bool SystemEndsASilentConnection(std::uint32_t address, std::uint16_t port, int ms) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  bool ended = false;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    pollfd p{fd, POLLIN, 0};
    char b;
    ended = ::poll(&p, 1, ms) == 1 && ::recv(fd, &b, 1, 0) <= 0;
  }
  if (fd >= 0) ::close(fd);
  return ended;
}

// A session left idle past velmsim's connection waits (shortened here, as --idle-limit-ms does)
// stays connected: the cluster connection the main window opened at login and the tunnel are
// established, so nothing is closed, and Devices and Circuit Status open afterwards without a
// connection loss, an error box or an exception dump.
TEST(VelmAdminIdleSession, OpensDevicesAndCircuitStatusAfterIdlingPastTheWaitLimits) {
  Velmsim_Options o = admin_program_system(loopback((20u << 8) | 2u), kPassword);
  o.limits.set_wait_limits(2000);
  Sim_Fixture system(o);
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  // The probe connects after the program's last call of the login: once the system has ended it,
  // the program's connections have been silent for longer than every wait.
  ASSERT_TRUE(SystemEndsASilentConnection(system.sim->address(), VELMSIM_SC_PORT, 60000));

  EXPECT_GT(utc.command(0, "Devices"), 0) << admin.output();
  UTCParm circuits(0, "OpenAction", "aCircuitStatus", "TfrmCircuitStatusVelmHeron");
  EXPECT_GT(utc.stub->Command(&circuits.c), 0) << admin.output();
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TConnectionLostDlg"), -1);
  // Devices may ask its own question (the default profiles); nothing fails.
  for (const char* kind : {"(error)", "(warning)"})
    EXPECT_EQ(admin.output().find(std::string("Message box answered without showing ") + kind), std::string::npos)
        << admin.output();
  EXPECT_EQ(admin.output().find("Connection lost"), std::string::npos) << admin.output();
  EXPECT_EQ(admin.output().find("Uncaught  exception"), std::string::npos) << admin.output();
  EXPECT_TRUE(program.exit());
}

// What an updater does to close the running copies: the "SHUTDOWN" request on a copy's identity
// socket (in its runtime folder).
bool RequestShutdown(const std::string& runtimeFolder, pid_t pid) {
  const std::string name = "admin-" + std::to_string(pid) + ".sock";
  std::string path;
  for (const auto& f : std::filesystem::recursive_directory_iterator(runtimeFolder))
    if (f.path().filename() == name) path = f.path();
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::send(fd, "SHUTDOWN\n", 9, MSG_NOSIGNAL) == 9;
  char reply[2] = {};
  ok = ok && ::recv(fd, reply, 2, MSG_WAITALL) == 2 && std::string(reply, 2) == "OK";
  ::close(fd);
  return ok;
}

TEST_F(VelmAdminProgram, AnUpdatersShutdownRequestClosesTheProgramOnce) {
  AdminProgram program;
  ASSERT_TRUE(program.start(*system, kPassword));
  AdminProcess& admin = *program.process;
  ASSERT_TRUE(RequestShutdown(program.home().root + "/rt", admin.pid())) << admin.output();
  RequestShutdown(program.home().root + "/rt", admin.pid());  // a second request changes nothing
  EXPECT_EQ(admin.wait_exit(30000), 0) << admin.output();
  EXPECT_NE(admin.output().find("ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER message received"), std::string::npos);
  EXPECT_EQ(admin.output().find("Unhandled library message"), std::string::npos) << admin.output();
}

// At its login dialog, before it is connected, the program closes for an updater as well.
TEST_F(VelmAdminProgram, AnUpdatersShutdownRequestClosesTheProgramAtItsLoginDialog) {
  AdminProgram program;
  ASSERT_TRUE(program.launch(system->address(), "not-the-password"));
  AdminProcess& admin = *program.process;
  ASSERT_TRUE(admin.wait_output("Login dialog shown", 30000)) << admin.output();
  ASSERT_TRUE(RequestShutdown(program.home().root + "/rt", admin.pid())) << admin.output();
  EXPECT_EQ(admin.wait_exit(30000), 0) << admin.output();
  EXPECT_NE(admin.output().find("ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER message received"), std::string::npos)
      << admin.output();
  EXPECT_TRUE(sim_utc_registrations(&system->sim->model()).empty());
}

// A system whose update service refuses this version: the program downloads the setup the system
// offers into a folder of its own and starts it (in UI-test mode without asking), keeps the login
// for the version the setup installs, and ends without logging in.
TEST_F(VelmAdminProgram, AnIncompatibleSystemHasItsSetupDownloadedAndStarted) {
  AdminProgram program;
  const std::string served = program.home().root + "/served";
  const std::string marker = program.home().root + "/setup-ran";
  std::filesystem::create_directories(served);
  {
    std::ofstream setup(served + "/admin_setup.exe");
    setup << "#!/bin/sh\necho \"$0\" > '" << marker << "'\n";
  }
  ASSERT_TRUE(system->sim->configure("update_dir", served));
  ASSERT_TRUE(system->sim->configure("needs_update", "1"));
  ASSERT_TRUE(program.launch(system->address(), kPassword));
  AdminProcess& admin = *program.process;
  EXPECT_EQ(admin.wait_exit(60000), 0) << admin.output();
  std::string ran;
  EXPECT_TRUE(wait_for([&] {
    std::ifstream f(marker);
    return std::getline(f, ran) && !ran.empty();
  }, 30000)) << admin.output();
  // The setup ran from the program's own temporary folder under its local name.
  EXPECT_EQ(ran.rfind(program.home().root + "/tmp/velm-update-", 0), 0u) << ran << admin.output();
  EXPECT_EQ(std::filesystem::path(ran).filename(), "VelmAdmin_setup.exe") << ran;
  EXPECT_TRUE(sim_utc_registrations(&system->sim->model()).empty());
  bool kept = false;
  for (const auto& f : std::filesystem::directory_iterator(program.home().root + "/cfg/Vedavo/VelmAdmin"))
    kept = kept || f.path().extension() == ".sup";
  EXPECT_TRUE(kept) << "the login is kept for the updated program";
}

TEST_F(VelmAdminProgram, SecondCopyHandsOverToTheFirst) {
  AdminProgram first;
  ASSERT_TRUE(first.start(*system, kPassword));
  AdminProgram second(first.home());
  ASSERT_TRUE(second.launch(system->address(), kPassword));
  EXPECT_EQ(second.process->wait_exit(60000), 0) << second.output();
  EXPECT_TRUE(first.process->wait_output("Restoring the main window at another copy's request", 10000)) << first.output();
  EXPECT_TRUE(first.process->running());
  // The second copy did not log in.
  EXPECT_EQ(sim_utc_registrations(&system->sim->model()).size(), 1u);
}

// A copy that still shows its login dialog is found too: a second copy brings that dialog to the
// front and ends without logging in.
TEST_F(VelmAdminProgram, SecondCopyFindsTheFirstAtItsLoginDialog) {
  AdminProgram first;
  ASSERT_TRUE(first.launch(system->address(), "not-the-password"));
  ASSERT_TRUE(first.process->wait_output("Login dialog shown", 30000)) << first.output();
  AdminProgram second(first.home());
  ASSERT_TRUE(second.launch(system->address(), kPassword));
  EXPECT_EQ(second.process->wait_exit(60000), 0) << second.output();
  EXPECT_TRUE(first.process->wait_output("Bringing the window shown to the front at another copy's request", 10000))
      << first.output();
  EXPECT_TRUE(first.process->running());
  EXPECT_TRUE(sim_utc_registrations(&system->sim->model()).empty());
}

}  // namespace

namespace {

// A firmware package of version 99.1 in `dir`: the three components built with rpmbuild and the
// package file naming them; its path, or empty when a package could not be built.
std::string BuildFirmwarePackage(const std::string& dir) {
  std::filesystem::create_directories(dir);
  for (const char* comp : {"apps", "fs", "kernel"}) {
    const std::string spec = dir + "/" + comp + ".spec";
    std::ofstream(spec) << "Name: velm-" << comp << "\nVersion: 99.1\nRelease: 1\nSummary: Component\n"
                        << "License: Proprietary\nBuildArch: noarch\n%description\nComponent.\n%files\n";
    const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + dir + "/rpm' --define '_dbpath " + dir +
                            "/rpm' --define '_build_id_links none' " + spec + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    std::filesystem::copy_file(dir + "/rpm/RPMS/noarch/velm-" + comp + "-99.1-1.noarch.rpm", dir + "/" + comp + ".rpm");
  }
  const std::string pack = dir + "/velm.pack";
  std::ofstream(pack) << "[General]\nPackageVersion=99.1\nFormatVersion=1\nLangDistribVersion=0\n"
                      << "[Applications]\nFile=apps.rpm\nVersion=99.1-1\nInternalVersion=99.1.100\n"
                      << "[FileSystem]\nFile=fs.rpm\nVersion=99.1-1\n[Kernel]\nFile=kernel.rpm\nVersion=99.1-1\n";
  return pack;
}

}  // namespace

// "Finish" of a firmware update: the system installs and restarts. The program expects the loss
// (its receiver ignores it), drops the connection itself when the wizard has closed, and logs in
// again once the system is back.
TEST_F(VelmAdminProgram, AConfirmedFirmwareUpdateRestartsTheSystemAndTheProgramLogsInAgain) {
  AdminProgram program;
  const std::string pack = BuildFirmwarePackage(program.home().root + "/packs");
  ASSERT_FALSE(pack.empty()) << "rpmbuild failed";
  ASSERT_TRUE(program.start(*system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  utc.command(0, "UpdateSoftware");
  const int wizard = utc.command(-1, "GetWndByClass", "TUpdateSoft");
  ASSERT_GT(wizard, 0) << admin.output();
  ASSERT_TRUE(utc.set(wizard, "Local Drive", pack));
  ASSERT_EQ(utc.command(wizard, "Next"), 0);
  // The last stage is the update's own user interface, served by the system: a plain dialog whose
  // first button is "&Install". The update wizard's wrapper knows no names of it.
  int updateUI = -1;
  ASSERT_TRUE(wait_for([&] { return (updateUI = utc.command(-1, "GetWndByClass", "QDialog")) > 0; }, 60000))
      << admin.output();
  EXPECT_EQ(system->sim->reboots(), 0u);
  for (const char* name : {"UpdateUIInstall", "UpdateUICancel"}) EXPECT_EQ(utc.command(wizard, name), -1) << name;
  EXPECT_EQ(utc.get(wizard, "IsUpdateUIShown"), "Error!!!");
  EXPECT_EQ(utc.command(-1, "PressWindowButton", std::to_string(updateUI) + " 0"), 0);

  ASSERT_TRUE(wait_for([&] { return system->sim->reboots() >= 1; }, 10000));
  for (int t = 0; t < 3; ++t) {
    auto p = system->sim->system_store().package(t);
    ASSERT_TRUE(p.has_value()) << t;
    EXPECT_EQ(p->version, "99.1-1") << t;
  }
  ASSERT_TRUE(program.connect(system->sim->model(), 1, 30000)) << admin.output();
  EXPECT_EQ(program.utc->command(-1, "GetWndByClass", "TConnectionLostDlg"), -1);
  EXPECT_EQ(program.utc->command(-1, "GetWndByClass", "TMainForm"), 0);
  EXPECT_EQ(program.utc->command(-1, "GetWndByClass", "TUpdateSoft"), -1);
  // Ignoring began with the confirmation; the wizard's end dropped the connection.
  const std::string out = admin.output();
  const auto ignoring = out.find("IgnorantMode set to True");
  const auto dropped = out.find("ADM_ConnectionDie() called");
  ASSERT_NE(ignoring, std::string::npos) << out;
  ASSERT_NE(dropped, std::string::npos) << out;
  EXPECT_LT(ignoring, dropped);
  EXPECT_TRUE(program.exit());
}
