// The mail-server connector as the real VelmAdmin uses it against velmsim (127.0.59.40): the
// program starts its own connector service beside it, which logs in to a real mail host
// (aiosmtpd with STARTTLS on 127.0.59.41). Through the main window's action: a wrong password,
// the login, the service state, Start/Stop, the parameters and the service lost and found again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AdminProgram.h"
#include "MailHost.h"
#include "WaitFor.h"
#include "../../sim/SimTestSupport.h"

namespace {

constexpr const char* kPassword = "Mail-Prog-Pw1";
constexpr const char* kMailHost = "127.0.59.41";
constexpr int kMailPort = 2541;
constexpr const char* kMailPassword = "Mail-Pw-59";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The service the program started ends with the test, whatever happened.
struct ServiceOf {
  std::string pid_file;
  pid_t pid() const {
    const std::string text = ReadFile(pid_file);
    return text.empty() ? -1 : pid_t(std::atol(text.c_str()));
  }
  ~ServiceOf() {
    if (const pid_t p = pid(); p > 0) ::kill(p, SIGKILL);
  }
};

TEST(VelmAdminMailConnector, TheProgramsOwnConnectorLogsInIsControlledAndComesBackAfterItWasLost) {
  MailHost mail;
  ASSERT_TRUE(mail.start(kMailHost, kMailPort, "CORP\\mailer", kMailPassword, true))
      << "the mail host did not start (python3-aiosmtpd, openssl)";
  // The program and the service it starts trust the mail host's certificate.
  ::setenv("SSL_CERT_FILE", mail.certificate().c_str(), 1);

  Sim_Fixture system(admin_program_system(loopback((59u << 8) | 40), kPassword));
  AdminProgram program;
  const std::string root = program.home().root;
  ServiceOf service{root + "/rt/velm-mailconnector/pid"};
  // The connector's port, as an earlier configuration left it.
  const std::string config = root + "/cfg/velm/mailconnector.conf";
  std::filesystem::create_directories(root + "/cfg/velm");
  std::ofstream(config) << "Port=" << kMailPort << "\n";
  ASSERT_TRUE(program.start(system, kPassword));
  UTCController& utc = *program.utc;

  // "&MS Exchange Configuration" opens the login dialog.
  UTCParm open(0, "OpenAction", "aExchangeConfig", "TdlgExchangeLogin");
  const int login = utc.stub->Command(&open.c);
  ASSERT_GT(login, 0) << program.output();
  EXPECT_TRUE(utc.set(login, "Enable", "1"));
  EXPECT_TRUE(utc.set(login, "Host", kMailHost));
  EXPECT_TRUE(utc.set(login, "User", "mailer"));
  EXPECT_TRUE(utc.set(login, "Domain", "CORP"));
  EXPECT_TRUE(utc.set(login, "SaveLoginInfo", "1"));

  // A wrong password: the error, and the dialog stays open.
  EXPECT_TRUE(utc.set(login, "Password", "not-the-password"));
  EXPECT_EQ(utc.command(login, "OK"), 0);
  ASSERT_TRUE(program.process->wait_output("Login failed: ", 60000)) << program.output();
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TdlgExchangeLogin"), login);
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TftmExchangeCommunicator"), -1);

  // The right one logs in and opens the communicator window.
  EXPECT_TRUE(utc.set(login, "Password", kMailPassword));
  EXPECT_EQ(utc.command(login, "OK"), 0);
  int window = -1;
  ASSERT_TRUE(wait_for([&] { return (window = utc.command(-1, "GetWndByClass", "TftmExchangeCommunicator")) > 0; }, 60000))
      << program.output();
  const auto status_has = [&](const std::string& text, int ms = 30000) {
    return wait_for([&] { return utc.get(window, "Status").find(text) != std::string::npos; }, ms);
  };
  EXPECT_TRUE(status_has("Service Status  : Running")) << utc.get(window, "Status");
  EXPECT_TRUE(status_has("Connector State : Connected to 127.0.59.41:2541 as CORP\\mailer")) << utc.get(window, "Status");
  EXPECT_TRUE(status_has("Performed 'Login to 127.0.59.41' (in ")) << utc.get(window, "Status");
  EXPECT_EQ(utc.get(window, "Version"), "1.0.0.0");
  EXPECT_FALSE(program.process->output().find(kMailPassword) != std::string::npos);

  // Stop and Start through the button.
  EXPECT_EQ(utc.get(window, "StartStop"), "&Stop");
  EXPECT_EQ(utc.command(window, "StartStop"), 0);
  EXPECT_TRUE(status_has("Service Status  : Stopped")) << utc.get(window, "Status");
  EXPECT_EQ(utc.get(window, "StartStop"), "&Start");
  EXPECT_EQ(utc.command(window, "StartStop"), 0);
  EXPECT_TRUE(status_has("Service Status  : Running")) << utc.get(window, "Status");

  // Configure: a new port is kept by the connector in its private file; the dialog shows it the
  // next time, and the old one goes back the same way.
  const auto configure = [&](int expected, int port) {
    const int params = utc.command(window, "Configure");
    if (params <= 0) return ::testing::AssertionFailure() << "no parameters dialog: " << program.output();
    if (utc.get(params, "Port") != std::to_string(expected))
      return ::testing::AssertionFailure() << "the dialog shows port " << utc.get(params, "Port");
    if (!utc.set(params, "Port", std::to_string(port))) return ::testing::AssertionFailure() << "port not set";
    if (utc.command(params, "OK") != 0) return ::testing::AssertionFailure() << "OK not pressed";
    if (!wait_for([&] { return utc.command(-1, "GetWndByClass", "TdlgExchangeParams") == -1; }, 20000))
      return ::testing::AssertionFailure() << "the dialog stays: " << program.output();
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(configure(kMailPort, 2600));
  EXPECT_NE(ReadFile(config).find("Port=2600\n"), std::string::npos) << ReadFile(config);
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(config).find(kMailPassword), std::string::npos);
  ASSERT_TRUE(configure(2600, kMailPort));
  EXPECT_NE(ReadFile(config).find("Port=2541\n"), std::string::npos) << ReadFile(config);

  // The service is killed while the mail host is away: the window says the connection is lost
  // and stays so while the saved login fails ...
  const pid_t first = service.pid();
  ASSERT_GT(first, 0);
  mail.stop();
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  EXPECT_TRUE(status_has("Connection with MS Exchange Communicator lost")) << utc.get(window, "Status");
  // ... and logs in again with it once the host is back, through a new service.
  ASSERT_TRUE(mail.start(kMailHost, kMailPort, "CORP\\mailer", kMailPassword, true));
  ::setenv("SSL_CERT_FILE", mail.certificate().c_str(), 1);  // the same file, a new certificate
  EXPECT_TRUE(wait_for([&] {
    const std::string s = utc.get(window, "Status");
    return s.find("Connector State : Connected to") != std::string::npos && s.find("lost") == std::string::npos;
  }, 60000)) << utc.get(window, "Status") << program.output();
  EXPECT_NE(service.pid(), first);
  EXPECT_EQ(utc.get(window, "StartStop"), "&Stop");

  EXPECT_EQ(utc.command(window, "Cancel"), 0);
  EXPECT_TRUE(program.exit());
  ::unsetenv("SSL_CERT_FILE");
}

// The program in a folder of its own in the build tree, its connector beside it and a newer
// connector in "../kqdist": Upgrade replaces the running connector, which then answers with the
// new version, and stays disabled once the versions are equal.
TEST(VelmAdminMailConnector, UpgradeReplacesTheRunningConnectorWithTheNewerDistributedOne) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::path(VELMADMIN).parent_path().parent_path() / "mailconn-program-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  struct Remove {
    fs::path root;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } folder{pattern};
  fs::create_directories(folder.root / "bin");
  fs::create_directories(folder.root / "kqdist");
  std::error_code ec;
  fs::create_hard_link(VELMADMIN, folder.root / "bin" / "VelmAdmin", ec);
  if (ec) fs::copy_file(VELMADMIN, folder.root / "bin" / "VelmAdmin");
  fs::copy_file(VELM_MAILCONNECTOR, folder.root / "bin" / "velmmailconnector");
  fs::copy_file(VELM_MAILCONNECTOR_NEXT, folder.root / "kqdist" / "velmmailconnector");

  MailHost mail;
  ASSERT_TRUE(mail.start(kMailHost, kMailPort, "CORP\\mailer", kMailPassword, true));
  ::setenv("SSL_CERT_FILE", mail.certificate().c_str(), 1);
  Sim_Fixture system(admin_program_system(loopback((59u << 8) | 43), kPassword));
  AdminProgram program;
  const std::string root = program.home().root;
  ServiceOf service{root + "/rt/velm-mailconnector/pid"};
  fs::create_directories(root + "/cfg/velm");
  std::ofstream(root + "/cfg/velm/mailconnector.conf") << "Port=" << kMailPort << "\n";
  ASSERT_TRUE(program.start(system, kPassword, {.program = (folder.root / "bin" / "VelmAdmin").string()}));
  UTCController& utc = *program.utc;

  UTCParm open(0, "OpenAction", "aExchangeConfig", "TdlgExchangeLogin");
  const int login = utc.stub->Command(&open.c);
  ASSERT_GT(login, 0) << program.output();
  EXPECT_TRUE(utc.set(login, "Enable", "1"));
  EXPECT_TRUE(utc.set(login, "Host", kMailHost));
  EXPECT_TRUE(utc.set(login, "User", "mailer"));
  EXPECT_TRUE(utc.set(login, "Domain", "CORP"));
  EXPECT_TRUE(utc.set(login, "Password", kMailPassword));
  EXPECT_EQ(utc.command(login, "OK"), 0);
  int window = -1;
  ASSERT_TRUE(wait_for([&] { return (window = utc.command(-1, "GetWndByClass", "TftmExchangeCommunicator")) > 0; }, 60000))
      << program.output();
  EXPECT_EQ(utc.get(window, "Version"), "1.0.0.0");
  const pid_t before = service.pid();

  EXPECT_EQ(utc.command(window, "Upgrade"), 0) << program.output();
  EXPECT_TRUE(wait_for([&] { return utc.get(window, "Version") == "1.0.1.0"; }, 30000)) << program.output();
  EXPECT_TRUE(wait_for([&] { return utc.get(window, "Status").find("Service Status  : Running") != std::string::npos; }, 30000))
      << utc.get(window, "Status");
  // The binary beside the program is the distributed one; the service runs it (the same process
  // after its exec, or a new one).
  std::ifstream a(folder.root / "bin" / "velmmailconnector", std::ios::binary), b(VELM_MAILCONNECTOR_NEXT, std::ios::binary);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_TRUE(sa.str() == sb.str());
  EXPECT_GT(before, 0);
  EXPECT_EQ(utc.command(window, "Upgrade"), -1);  // the versions are equal now
  EXPECT_EQ(program.output().find("Fail to read data"), std::string::npos) << program.output();

  EXPECT_EQ(utc.command(window, "Cancel"), 0);
  EXPECT_TRUE(program.exit());
  ::unsetenv("SSL_CERT_FILE");
}

}  // namespace
