// The mail-server connector service on its real socket: the line protocol, the parameters and
// their private file, the service state, the refusals (foreign peers, oversized lines, bad
// upgrade paths) and the login to a real mail host (aiosmtpd on 127.0.59.31/32).
#include "TempFolder.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "MailConnectorProtocol.h"
#include "MailConnectorService.h"
#include "MailHost.h"

namespace {

using mailconnector::DecodeLine;
using mailconnector::EncodeLine;
using mailconnector::TMailConnectorService;

// Gives the whole run one QCoreApplication. When an instance already exists it is used and app_
// stays null, so TearDown deletes only what SetUp created.
class CoreAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives;
    // plain locals would dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "mailconnector_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

private:
  QCoreApplication* app_ = nullptr;
};
// Registered during static initialisation, before the tests run. googletest owns the environment
// from here on, so g_env must not be deleted; the variable exists only to have the call made.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

// A file that cannot be opened reads as an empty string, the same as an empty file, so a test that
// depends on the file being there has to check that separately.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own, private to the user.
struct TempDir {
  std::string path;
  TempDir() {
    std::string t_template = TempTemplate("velm-mailconn-XXXXXX");
    // mkdtemp writes the final name over the XXXXXX, hence the writable copy. On failure path
    // stays empty, which the fixture's SetUp asserts against.
    char* t = t_template.data();
    if (::mkdtemp(t)) path = t;
  }
  // The error_code form keeps a failed removal from throwing out of the destructor; an empty path
  // removes nothing.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The service running in a thread of its own with its event loop, as in its program.
class RunningService {
public:
  // The order matters: the thread runs first, then the service is moved to it, and only then is
  // Listen called there, so that what it opens belongs to that thread's event loop. A blocking
  // call to a thread that is not running would never return.
  RunningService(const std::string& config, const std::string& binary, const std::string& socket, uid_t uid) {
    thread_.start();
    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    // The destructor therefore has to delete it.
    service_ = new TMailConnectorService(QString::fromStdString(config), QString::fromStdString(binary), uid);
    service_->moveToThread(&thread_);
    // A direct connection counts in the thread that emits the signal, while the test reads the
    // count from its own; that is why upgraded is atomic.
    QObject::connect(service_, &TMailConnectorService::Upgraded, service_, [this] { ++upgraded; }, Qt::DirectConnection);
    // Blocks until Listen has returned, so listening_ and error_ are complete when the constructor
    // ends and can be read later without a lock.
    QMetaObject::invokeMethod(service_, [this, socket] { listening_ = service_->Listen(QString::fromStdString(socket), &error_); },
                              Qt::BlockingQueuedConnection);
  }
  ~RunningService() {
    // The service is deleted in its own thread while the event loop still runs. After quit()
    // nothing would serve this blocking call, and a QThread must have finished before it is
    // destroyed, hence wait() last.
    QMetaObject::invokeMethod(service_, [this] { delete service_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  bool listening() const { return listening_; }
  QString error() const { return error_; }
  std::atomic<int> upgraded{0};

private:
  QThread thread_;
  TMailConnectorService* service_ = nullptr;
  bool listening_ = false;
  QString error_;
};

// A plain client on the socket.
class Peer {
public:
  explicit Peer(const std::string& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed structure supplies the
    // terminator. A longer path would be cut short, and connect would then look for another name.
    std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Peer() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Repeats until all bytes are handed over, as one call may take only part of them. MSG_NOSIGNAL
  // turns a connection closed by the service into a false result instead of a SIGPIPE that ends
  // the test program. After false, some of the bytes may still have gone out.
  bool send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += std::size_t(n);
    }
    return true;
  }
  // One answer line; nullopt-like "<closed>" when the service closed without one.
  std::string line(int ms = 30000) {
    // One deadline for the whole line: bytes that trickle in do not extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // The buffer is searched before the socket is read, because one recv may bring several lines
      // or part of one. With "OK 4\nER" buffered, "OK 4" is returned without its newline and "ER"
      // waits for the next call.
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return "<timeout>";
      pollfd p{fd_, POLLIN, 0};
      // A timeout or an interrupted poll goes back to the top, where the deadline decides; data
      // that has arrived is never skipped.
      if (::poll(&p, 1, left) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // An orderly end and a receive error such as a reset both count as closed; an unfinished
      // line is not returned.
      if (n <= 0) return "<closed>";
      buffer_.append(buf, std::size_t(n));
    }
  }
  // The answer's words to a request.
  QStringList ask(const QStringList& request, int ms = 30000) {
    if (!send(EncodeLine(request).toStdString())) return {QStringLiteral("<send failed>")};
    const std::string l = line(ms);
    // The markers of line() begin with '<', unlike the OK and ERR answers, and are passed on
    // undecoded as a single word, so a failed comparison shows what happened.
    if (!l.empty() && l.front() == '<') return {QString::fromStdString(l)};
    return DecodeLine(QByteArray::fromStdString(l));
  }

private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

const QStringList kOk{QStringLiteral("OK")};
// Always two words, even for an empty value: Ok("") is {"OK", ""} and differs from kOk, which has
// one word. The tests rely on this to tell an empty value from no value.
QStringList Ok(const QString& v) { return {QStringLiteral("OK"), v}; }

class ConnectorService : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    // The folders above the file are deliberately left out here: a test that saves parameters
    // needs the service to create them, and one that writes the file itself creates them first.
    config = dir.path + "/cfg/velm/mailconnector.conf";
    binary = dir.path + "/bin/velmmailconnector";
    std::filesystem::create_directories(dir.path + "/bin");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // service starts. The upgrade test compares against this text to see whether the file was
    // touched.
    std::ofstream(binary) << "the running binary";
    socket = dir.path + "/socket";
  }
  // uid is the user whose connections are served, by default the one running the tests. The
  // returned service must be held in a local of the test: it then ends before the fixture removes
  // the folder with its socket.
  std::unique_ptr<RunningService> Start(uid_t uid = ::getuid()) {
    auto s = std::make_unique<RunningService>(config, binary, socket, uid);
    EXPECT_TRUE(s->listening()) << s->error().toStdString();
    return s;
  }
  TempDir dir;
  std::string config, binary, socket;
};

// ---- the line protocol ---------------------------------------------------------------------------

TEST(MailConnectorProtocol, WordsSurviveTheLineWhateverTheyHold) {
  // The words hold what the line itself uses or could trip over: the separating space, line ends,
  // the percent sign, an empty last word and letters outside ASCII.
  const QStringList cases[] = {
      {QStringLiteral("LOGIN"), QStringLiteral("10.0.0.1"), QStringLiteral("CORP\\mailer"), QStringLiteral("p w%d\n")},
      {QStringLiteral("SET"), QStringLiteral("server"), QString()},
      {QStringLiteral("OK"), QStringLiteral("Grüße 100%"), QStringLiteral("a\tb\r\nc")},
      {QStringLiteral("ERR"), QStringLiteral("%")},
  };
  for (const QStringList& words : cases) {
    const QByteArray line = EncodeLine(words);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1) << line.constData();
    // N words must give exactly N-1 spaces, so a space inside a word has to be encoded. The LOGIN
    // case has four words and three spaces although its password contains one; the SET case ends
    // in a space, after which the empty word follows.
    EXPECT_EQ(line.count(' '), words.size() - 1) << line.constData();
    // The newline is taken off first, as DecodeLine gets its lines without one from Peer::line
    // too.
    EXPECT_EQ(DecodeLine(line.chopped(1)), words) << line.constData();
  }
}

TEST(MailConnectorProtocol, OnlyAPrivateFolderOfTheUserHoldsTheSocket) {
  TempDir dir;
  const std::string open = dir.path + "/open", priv = dir.path + "/private", file = dir.path + "/file";
  // The modes of new folders depend on the umask, so both are set explicitly afterwards.
  std::filesystem::create_directories(open);
  std::filesystem::create_directories(priv);
  ::chmod(open.c_str(), 0755);
  ::chmod(priv.c_str(), 0700);
  std::ofstream(file) << "x";
  // The link leads to the acceptable folder, so its refusal can only come from its being a link.
  std::filesystem::create_directory_symlink(priv, dir.path + "/link");
  const std::pair<std::string, const char*> cases[] = {
      {priv, ""}, {open, "is open to other users"}, {file, "is not a folder"},
      {dir.path + "/link", "is not a folder"}, {dir.path + "/missing", "does not exist"}};
  for (const auto& [path, problem] : cases) {
    const QString p = mailconnector::PrivateFolderProblem(QString::fromStdString(path));
    // An empty text means the folder is accepted. It needs its own branch, because contains() with
    // an empty string holds for every answer.
    if (!*problem)
      EXPECT_TRUE(p.isEmpty()) << path << ": " << p.toStdString();
    else
      EXPECT_TRUE(p.contains(QLatin1String(problem))) << path << ": " << p.toStdString();
  }
}

// ---- the service on its socket --------------------------------------------------------------------

TEST_F(ConnectorService, TheSocketIsOpenToTheUserOnly) {
  auto service = Start();
  struct stat st {};
  // lstat looks at the entry itself and would not follow a link put in the socket's place.
  ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Peer peer(socket);
  ASSERT_TRUE(peer.connected());
  EXPECT_EQ(peer.ask({QStringLiteral("VERSION")}), Ok(QStringLiteral("1.0.0.0")));
}

TEST_F(ConnectorService, APeerOfAnotherUserGetsNoAnswer) {
  // The service is told to serve the next user id, which makes the test's own connection the
  // foreign one; no second account is needed.
  auto service = Start(::getuid() + 1);
  Peer peer(socket);
  ASSERT_TRUE(peer.connected());
  // The connection itself succeeds, as the kernel completes it before the service looks at the
  // peer. The service may have closed it by now, so the result of send is not checked; either way
  // line() reports "<closed>".
  peer.send("STATUS\n");
  EXPECT_EQ(peer.line(), "<closed>");
}

TEST_F(ConnectorService, AnOversizedLineIsRefusedAndTheConnectionClosed) {
  auto service = Start();
  Peer peer(socket);
  ASSERT_TRUE(peer.connected());
  // Without an end of line, and with one: both are refused.
  peer.send(std::string(mailconnector::kMaxLine + 10, 'A'));
  // No newline was sent, so the service must refuse on length alone instead of waiting for the end
  // of the line.
  EXPECT_EQ(DecodeLine(QByteArray::fromStdString(peer.line())), (QStringList{QStringLiteral("ERR"), QStringLiteral("Request too long")}));
  EXPECT_EQ(peer.line(), "<closed>");
  Peer second(socket);
  second.send("SET server " + std::string(mailconnector::kMaxLine + 1, 'b') + "\n");
  EXPECT_EQ(DecodeLine(QByteArray::fromStdString(second.line())), (QStringList{QStringLiteral("ERR"), QStringLiteral("Request too long")}));
  // The service goes on answering others.
  Peer third(socket);
  EXPECT_EQ(third.ask({QStringLiteral("STATUS")}), Ok(QStringLiteral("4")));
}

TEST_F(ConnectorService, BadRequestsGetAnErrorAndChangeNothing) {
  auto service = Start();
  Peer peer(socket);
  // Unknown commands, wrong word counts, port values just outside 1 to 65535 and a password that
  // can be neither set nor read. 1215752192 would pass as 59392 if it were cut to 16 bits before
  // the range check.
  const QStringList bad[] = {
      {QStringLiteral("FORMAT")},
      {QStringLiteral("STATUS"), QStringLiteral("extra")},
      {QStringLiteral("LOGIN"), QStringLiteral("10.0.0.1")},
      {QStringLiteral("SET"), QStringLiteral("port"), QStringLiteral("0")},
      {QStringLiteral("SET"), QStringLiteral("port"), QStringLiteral("65536")},
      {QStringLiteral("SET"), QStringLiteral("port"), QStringLiteral("1215752192")},
      {QStringLiteral("SET"), QStringLiteral("port"), QStringLiteral("25x")},
      {QStringLiteral("SET"), QStringLiteral("password"), QStringLiteral("x")},
      {QStringLiteral("GET"), QStringLiteral("password")},
  };
  // All requests share one connection, so an error answer must also leave it open.
  for (const QStringList& request : bad) {
    const QStringList answer = peer.ask(request);
    EXPECT_EQ(answer.value(0), QStringLiteral("ERR")) << request.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(answer.value(1).isEmpty());
  }
  // No parameter file exists here, so 2525 is the built-in port, and none of the refused SET
  // requests has replaced it.
  EXPECT_EQ(peer.ask({QStringLiteral("GET"), QStringLiteral("port")}), Ok(QStringLiteral("2525")));
}

TEST_F(ConnectorService, StartAndStopChangeTheServiceStatus) {
  auto service = Start();
  Peer peer(socket);
  EXPECT_EQ(peer.ask({QStringLiteral("STATUS")}), Ok(QStringLiteral("4")));
  EXPECT_EQ(peer.ask({QStringLiteral("CSTATE")}), Ok(QStringLiteral("Waiting for a login")));
  // STOP ends the service's work but not its socket: the same connection goes on to ask for the
  // status and to start it again.
  EXPECT_EQ(peer.ask({QStringLiteral("STOP")}), kOk);
  EXPECT_EQ(peer.ask({QStringLiteral("STATUS")}), Ok(QStringLiteral("7")));
  EXPECT_EQ(peer.ask({QStringLiteral("CSTATE")}), Ok(QString()));
  EXPECT_EQ(peer.ask({QStringLiteral("START")}), kOk);
  EXPECT_EQ(peer.ask({QStringLiteral("STATUS")}), Ok(QStringLiteral("4")));
  EXPECT_EQ(peer.ask({QStringLiteral("STATE")}), Ok(QStringLiteral("0")));
  EXPECT_EQ(peer.ask({QStringLiteral("JOB")}), kOk);  // none yet
}

TEST_F(ConnectorService, SavedParametersAreKeptInAPrivateFileAndReadAtTheNextStart) {
  {
    // The block ends the first service before the second one starts on the same socket path, so
    // the values read further down can only come from the file.
    auto service = Start();
    Peer peer(socket);
    EXPECT_EQ(peer.ask({QStringLiteral("SET"), QStringLiteral("port"), QStringLiteral("2600")}), kOk);
    EXPECT_EQ(peer.ask({QStringLiteral("SET"), QStringLiteral("server"), QStringLiteral("mail one.example")}), kOk);
    EXPECT_EQ(peer.ask({QStringLiteral("SET"), QStringLiteral("mailbox"), QStringLiteral("voice=mail\nbox")}), kOk);
    EXPECT_EQ(peer.ask({QStringLiteral("SET"), QStringLiteral("autorestart"), QStringLiteral("0")}), kOk);
    // Written values are read back before they are saved; only Save makes them permanent.
    EXPECT_EQ(peer.ask({QStringLiteral("GET"), QStringLiteral("port")}), Ok(QStringLiteral("2600")));
    EXPECT_FALSE(std::filesystem::exists(config));
    EXPECT_EQ(peer.ask({QStringLiteral("SAVE")}), kOk);
  }
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(ReadFile(config).find("Port=2600"), std::string::npos) << ReadFile(config);
  auto service = Start();
  Peer peer(socket);
  EXPECT_EQ(peer.ask({QStringLiteral("GET"), QStringLiteral("port")}), Ok(QStringLiteral("2600")));
  EXPECT_EQ(peer.ask({QStringLiteral("GET"), QStringLiteral("server")}), Ok(QStringLiteral("mail one.example")));
  EXPECT_EQ(peer.ask({QStringLiteral("GET"), QStringLiteral("mailbox")}), Ok(QStringLiteral("voice=mail\nbox")));
  EXPECT_EQ(peer.ask({QStringLiteral("GET"), QStringLiteral("autorestart")}), Ok(QStringLiteral("0")));
  // Without automatic start the service comes up stopped.
  EXPECT_EQ(peer.ask({QStringLiteral("STATUS")}), Ok(QStringLiteral("7")));
}

TEST_F(ConnectorService, UpgradeReplacesTheBinaryWithARegularProgramFileOnly) {
  auto service = Start();
  Peer peer(socket);
  const std::string text = dir.path + "/notes.txt", folder = dir.path + "/folder", link = dir.path + "/link";
  std::ofstream(text) << "not a program";
  std::filesystem::create_directories(folder);
  const std::string program = dir.path + "/new-connector";
  // The copy is a real executable that passes the program check; canonical() resolves the path
  // first, as /bin/true may be reached through links.
  std::filesystem::copy_file(std::filesystem::canonical("/bin/true"), program);
  std::filesystem::create_symlink(program, link);
  // The link points to the very program that is accepted below, and /dev/null exists but is a
  // device, so each is refused for its kind of file rather than for its content.
  const std::pair<std::string, const char*> refused[] = {
      {"", "is not a full path"},
      {"relative/velmmailconnector", "is not a full path"},
      {dir.path + "/missing", "does not exist"},
      {folder, "is not a regular file"},
      {link, "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {text, "is not a program file"},
  };
  for (const auto& [path, why] : refused) {
    const QStringList answer = peer.ask({QStringLiteral("UPGRADE"), QString::fromStdString(path)});
    EXPECT_EQ(answer.value(0), QStringLiteral("ERR")) << path;
    EXPECT_TRUE(answer.value(1).startsWith(QLatin1String("Upgrade refused: "))) << answer.value(1).toStdString();
    EXPECT_TRUE(answer.value(1).contains(QLatin1String(why))) << path << ": " << answer.value(1).toStdString();
  }
  // Checked after all refusals: one that wrote first and checked later would show here, as would
  // an upgrade signalled by mistake.
  EXPECT_EQ(ReadFile(binary), "the running binary");
  EXPECT_EQ(service->upgraded.load(), 0);

  EXPECT_EQ(peer.ask({QStringLiteral("UPGRADE"), QString::fromStdString(program)}), kOk);
  EXPECT_EQ(ReadFile(binary), ReadFile(program));
  struct stat st {};
  ASSERT_EQ(::stat(binary.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // Nothing of the replacement is left beside the binary.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path + "/bin")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  // The OK can arrive before the service's thread has emitted Upgraded, so the count is awaited
  // for up to 20 seconds and then has to be exactly one.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (service->upgraded.load() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(service->upgraded.load(), 1);
}

// ---- logging in to the mail host ------------------------------------------------------------------

constexpr int kTlsPort = 2531, kPlainPort = 2532;
// The hosts differ in both address and port, so pairing the TLS address with the plain port
// reaches nobody; the login test uses that pair for its failed connection.
const char* const kTlsHost = "127.0.59.31";
const char* const kPlainHost = "127.0.59.32";

// The two host processes are shared by all tests of the suite, as starting them includes making a
// certificate. If either fails to start, ready_ stays false and each test stops in SetUp.
class MailHostLogin : public ConnectorService {
protected:
  static void SetUpTestSuite() {
    tls_ = new MailHost;
    plain_ = new MailHost;
    ready_ = tls_->start(kTlsHost, kTlsPort, "CORP\\mailer", "Mail-Pw-59", true) &&
             plain_->start(kPlainHost, kPlainPort, "mailer", "Plain-Pw-59", false);
  }
  static void TearDownTestSuite() {
    delete tls_;
    delete plain_;
  }
  void SetUp() override {
    ConnectorService::SetUp();
    ASSERT_TRUE(ready_) << "the mail hosts did not start (python3-aiosmtpd, openssl)";
    // OpenSSL reads its trusted certificates from the file named here. It is set anew for each
    // test, because a test may point it elsewhere and TearDown removes it.
    qputenv("SSL_CERT_FILE", QByteArray::fromStdString(tls_->certificate()));
  }
  void TearDown() override { qunsetenv("SSL_CERT_FILE"); }
  static inline MailHost* tls_ = nullptr;
  static inline MailHost* plain_ = nullptr;
  static inline bool ready_ = false;
};

TEST_F(MailHostLogin, LogsInWithTheRightAccountOnly) {
  // error is a part of the expected message; 535 is the SMTP reply for rejected credentials. The
  // plain host's account has no domain, so "\\mailer" has to log in there as mailer, while the TLS
  // host's account includes CORP.
  struct Case {
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* error;  // empty: logged in
  } cases[] = {
      {kTlsHost, kTlsPort, "CORP\\mailer", "Mail-Pw-59", ""},
      {kTlsHost, kTlsPort, "CORP\\mailer", "wrong", "535"},
      {kTlsHost, kTlsPort, "OTHER\\mailer", "Mail-Pw-59", "535"},
      {kPlainHost, kPlainPort, "\\mailer", "Plain-Pw-59", ""},  // no domain
      {kPlainHost, kPlainPort, "\\mailer", "Mail-Pw-59", "535"},
      {kTlsHost, kPlainPort, "CORP\\mailer", "Mail-Pw-59", "Cannot connect to 127.0.59.31:2532"},
      {"mail.example", kTlsPort, "CORP\\mailer", "Mail-Pw-59", "is no host address"},
  };
  for (const Case& c : cases) {
    const QString error = mailconnector::SmtpLogin(QLatin1String(c.host), c.port, QLatin1String(c.user), QLatin1String(c.password));
    if (!*c.error)
      EXPECT_TRUE(error.isEmpty()) << c.host << " " << c.user << ": " << error.toStdString();
    else
      EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.host << " " << c.user << ": " << error.toStdString();
    // Holds for every case: a message may name the host, never the password.
    EXPECT_FALSE(error.contains(QLatin1String(c.password))) << error.toStdString();
  }
}

TEST_F(MailHostLogin, AHostWhoseCertificateIsNotTrustedGetsNoPassword) {
  // An empty trust store. Address, account and password are those that log in successfully
  // elsewhere, so only the missing trust can make this login fail.
  qputenv("SSL_CERT_FILE", "/dev/null");
  const QString error = mailconnector::SmtpLogin(QLatin1String(kTlsHost), kTlsPort, QStringLiteral("CORP\\mailer"),
                                                 QStringLiteral("Mail-Pw-59"));
  // The failure has to come from the TLS step; a 535 would mean that the password had already been
  // sent.
  EXPECT_TRUE(error.startsWith(QLatin1String("TLS with 127.0.59.31:2531 failed"))) << error.toStdString();
}

TEST_F(MailHostLogin, AnAsynchronousLoginReachesState2OrReportsItsFailureOnce) {
  std::filesystem::create_directories(std::filesystem::path(config).parent_path());
  // LOGINASYNC carries address, account and password but no port, so the port has to come from the
  // parameter file before the service starts.
  std::ofstream(config) << "Port=" << kTlsPort << "\n";
  auto service = Start();
  Peer peer(socket);
  // Asks until the state is no longer 1, the answer while the login is under way. After 60 seconds
  // it returns that last answer, which then fails the caller's comparison.
  const auto state = [&] {
    QStringList a;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      a = peer.ask({QStringLiteral("STATE")});
      if (a != Ok(QStringLiteral("1"))) return a;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return a;
  };
  EXPECT_EQ(peer.ask({QStringLiteral("LOGINASYNC"), QLatin1String(kTlsHost), QStringLiteral("CORP\\mailer"), QStringLiteral("wrong")}), kOk);
  // Reading the failure also clears it, so the answer is kept for the checks below; a further
  // STATE gives 0.
  const QStringList failed = state();
  EXPECT_EQ(failed.value(0), QStringLiteral("ERR"));
  EXPECT_TRUE(failed.value(1).contains(QLatin1String("535"))) << failed.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(peer.ask({QStringLiteral("STATE")}), Ok(QStringLiteral("0")));  // reported once

  EXPECT_EQ(peer.ask({QStringLiteral("LOGINASYNC"), QLatin1String(kTlsHost), QStringLiteral("CORP\\mailer"), QStringLiteral("Mail-Pw-59")}), kOk);
  EXPECT_EQ(state(), Ok(QStringLiteral("2")));
  EXPECT_EQ(peer.ask({QStringLiteral("CSTATE")}), Ok(QStringLiteral("Connected to 127.0.59.31:2531 as CORP\\mailer")));
  const QStringList job = peer.ask({QStringLiteral("JOB")});
  // Asserted rather than expected, since the lines below index into the list; without a job the
  // answer would be the single word OK.
  ASSERT_EQ(job.size(), 4) << job.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(job[1], QStringLiteral("0"));
  EXPECT_EQ(job[2], QStringLiteral("Login to 127.0.59.31"));

  // The synchronous login answers with the failure itself.
  const QStringList sync = peer.ask({QStringLiteral("LOGIN"), QLatin1String(kTlsHost), QStringLiteral("CORP\\mailer"), QStringLiteral("bad")}, 90000);
  EXPECT_EQ(sync.value(0), QStringLiteral("ERR"));
  // The failure was already given in the answer to LOGIN, so STATE does not report it again, and
  // the earlier state 2 is gone.
  EXPECT_EQ(peer.ask({QStringLiteral("STATE")}), Ok(QStringLiteral("0")));
  EXPECT_EQ(peer.ask({QStringLiteral("LOGIN"), QLatin1String(kTlsHost), QStringLiteral("CORP\\mailer"), QStringLiteral("Mail-Pw-59")}, 90000), kOk);
  EXPECT_EQ(peer.ask({QStringLiteral("STATE")}), Ok(QStringLiteral("2")));

  // The password goes nowhere near the parameter file.
  EXPECT_EQ(peer.ask({QStringLiteral("SAVE")}), kOk);
  // The service has just logged in with this password before saving, so it had the chance to write
  // it out.
  EXPECT_EQ(ReadFile(config).find("Mail-Pw-59"), std::string::npos);
}

}  // namespace
