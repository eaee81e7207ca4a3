#include "MailConnectorClient.h"

#include "MailConnectorProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

namespace {
constexpr int kStartMs = 15000;
// A login waits for the mail host, each of its steps up to 15 seconds.
constexpr int kLoginMs = 90000;

EExchangeConnectorError Lost(const QString& why) {
  return EExchangeConnectorError(QStringLiteral("The connection with the connector was lost: ") + why);
}
}  // namespace

TMailConnectorClient::TMailConnectorClient(QString program) : FProgram(std::move(program)) {}
TMailConnectorClient::~TMailConnectorClient() = default;

QString TMailConnectorClient::DefaultProgram() {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(mailconnector::kBinaryName);
}

void TMailConnectorClient::InstallAsDefault() {
  TExchangeConnector::SetFactory([]() -> std::unique_ptr<IExchangeConnector> {
    const QString program = DefaultProgram();
    if (!QFileInfo(program).isExecutable()) return nullptr;
    return std::make_unique<TMailConnectorClient>(program);
  });
}

void TMailConnectorClient::Disconnect() { FSocket.reset(); }

bool TMailConnectorClient::TryConnect() {
  const QString folder = mailconnector::SocketFolder();
  if (!QFileInfo::exists(mailconnector::SocketPath(folder))) return false;
  // Only a folder no one else can enter holds a socket of this user's own service.
  if (const QString problem = mailconnector::PrivateFolderProblem(folder); !problem.isEmpty())
    throw EExchangeConnectorError(QStringLiteral("The connector's folder is not private: ") + problem);
  auto s = std::make_unique<QLocalSocket>();
  s->connectToServer(mailconnector::SocketPath(folder));
  if (!s->waitForConnected(3000)) return false;
  FSocket = std::move(s);
  return true;
}

void TMailConnectorClient::EnsureConnected() {
  if (FSocket) {
    if (FSocket->state() == QLocalSocket::ConnectedState) return;
    // A connection that went away is reported once; the next call (a new login) connects again.
    FSocket.reset();
    throw Lost(QStringLiteral("the connector has ended"));
  }
  if (TryConnect()) return;
  // Not running: start it (no shell) and wait for its socket.
  if (!QFileInfo(FProgram).isExecutable())
    throw EExchangeConnectorError(QStringLiteral("The connector \"%1\" is missing").arg(FProgram));
  if (!QProcess::startDetached(FProgram, {}))
    throw EExchangeConnectorError(QStringLiteral("The connector \"%1\" could not be started").arg(FProgram));
  QDeadlineTimer deadline(kStartMs);
  while (!deadline.hasExpired()) {
    if (TryConnect()) return;
    QThread::msleep(50);
  }
  throw EExchangeConnectorError(QStringLiteral("The connector did not start within %1 seconds").arg(kStartMs / 1000));
}

QStringList TMailConnectorClient::Call(const QStringList& request, int answerMs) {
  EnsureConnected();
  QLocalSocket& s = *FSocket;
  s.write(mailconnector::EncodeLine(request));
  QDeadlineTimer deadline(answerMs);
  while (s.bytesToWrite() > 0) {
    if (!s.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) {
      const QString why = s.errorString();
      FSocket.reset();
      throw Lost(why);
    }
  }
  while (!s.canReadLine()) {
    if (s.bytesAvailable() > mailconnector::kMaxLine) {
      FSocket.reset();
      throw Lost(QStringLiteral("its answer is too long"));
    }
    if (deadline.hasExpired() || !s.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
      const QString why = deadline.hasExpired() ? QStringLiteral("it did not answer") : s.errorString();
      FSocket.reset();
      throw Lost(why);
    }
  }
  QByteArray line = s.readLine(mailconnector::kMaxLine + 2);
  if (line.endsWith('\n')) line.chop(1);
  QStringList words = mailconnector::DecodeLine(line);
  const QString status = words.isEmpty() ? QString() : words.takeFirst();
  if (status == QLatin1String("OK")) return words;
  if (status == QLatin1String("ERR")) throw EExchangeConnectorError(words.value(0));
  FSocket.reset();
  throw Lost(QStringLiteral("it answered out of turn"));
}

int TMailConnectorClient::Number(const QStringList& values) {
  bool ok = false;
  const int n = values.value(0).toInt(&ok);
  if (!ok) throw EExchangeConnectorError(QStringLiteral("The connector answered \"%1\" for a number").arg(values.value(0)));
  return n;
}

void TMailConnectorClient::LoginAsync(const QString& host, const QString& user, const QString& password) {
  Call({QStringLiteral("LOGINASYNC"), host, user, password});
}

void TMailConnectorClient::Login(const QString& host, const QString& user, const QString& password) {
  Call({QStringLiteral("LOGIN"), host, user, password}, kLoginMs);
}

int TMailConnectorClient::ObjectState() { return Number(Call({QStringLiteral("STATE")})); }
int TMailConnectorClient::ServiceStatus() { return Number(Call({QStringLiteral("STATUS")})); }
QString TMailConnectorClient::BinaryVersion() { return Call({QStringLiteral("VERSION")}).value(0); }
QString TMailConnectorClient::ExchangeServer() { return Call({QStringLiteral("GET"), QStringLiteral("server")}).value(0); }
void TMailConnectorClient::SetExchangeServer(const QString& v) { Call({QStringLiteral("SET"), QStringLiteral("server"), v}); }
QString TMailConnectorClient::Mailbox() { return Call({QStringLiteral("GET"), QStringLiteral("mailbox")}).value(0); }
void TMailConnectorClient::SetMailbox(const QString& v) { Call({QStringLiteral("SET"), QStringLiteral("mailbox"), v}); }
int TMailConnectorClient::Port() { return Number(Call({QStringLiteral("GET"), QStringLiteral("port")})); }
void TMailConnectorClient::SetPort(int v) { Call({QStringLiteral("SET"), QStringLiteral("port"), QString::number(v)}); }
bool TMailConnectorClient::AutoRestart() { return Number(Call({QStringLiteral("GET"), QStringLiteral("autorestart")})) != 0; }
void TMailConnectorClient::SetAutoRestart(bool v) {
  Call({QStringLiteral("SET"), QStringLiteral("autorestart"), v ? QStringLiteral("1") : QStringLiteral("0")});
}
QString TMailConnectorClient::ConnectorState() { return Call({QStringLiteral("CSTATE")}).value(0); }

std::optional<TExchangeJob> TMailConnectorClient::ConnectorJob() {
  const QStringList v = Call({QStringLiteral("JOB")});
  if (v.isEmpty()) return std::nullopt;
  TExchangeJob job;
  job.InProcess = v.value(0) == QLatin1String("1");
  job.Job = v.value(1);
  job.HowLong = v.value(2).toInt();
  return job;
}

void TMailConnectorClient::Start() { Call({QStringLiteral("START")}); }
void TMailConnectorClient::Stop() { Call({QStringLiteral("STOP")}); }
void TMailConnectorClient::Save() { Call({QStringLiteral("SAVE")}); }

void TMailConnectorClient::UpgradeBinary(const QString& path) {
  Call({QStringLiteral("UPGRADE"), path}, 60000);
  // The service goes on as its new binary: the next call meets that one.
  FSocket.reset();
}
