#include "MailConnectorService.h"

#include "MailConnectorProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <sys/stat.h>

#include <cstdlib>

namespace mailconnector {

#ifndef VELM_MAILCONNECTOR_VERSION
#define VELM_MAILCONNECTOR_VERSION "1.0.0.0"
#endif

QString ConnectorVersion() { return QStringLiteral(VELM_MAILCONNECTOR_VERSION); }

// ---- parameters ----------------------------------------------------------------------------------

TConnectorParams LoadParams(const QString& file) {
  TConnectorParams p;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return p;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine(kMaxLine).trimmed();
    const int eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1).trimmed()));
    bool ok = false;
    if (key == "ExchangeServer") p.ExchangeServer = value;
    else if (key == "Mailbox") p.Mailbox = value;
    else if (key == "Port") {
      const int port = value.toInt(&ok);
      if (ok && port >= 1 && port <= 65535) p.Port = port;
    } else if (key == "AutoRestart") p.AutoRestart = value != QLatin1String("0");
  }
  return p;
}

QString SaveParams(const QString& file, const TConnectorParams& p) {
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder)) return QStringLiteral("Cannot make the folder \"%1\"").arg(folder);
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot write \"%1\": %2").arg(file, f.errorString());
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QByteArray text;
  text += "ExchangeServer=" + p.ExchangeServer.toUtf8().toPercentEncoding() + '\n';
  text += "Mailbox=" + p.Mailbox.toUtf8().toPercentEncoding() + '\n';
  text += "Port=" + QByteArray::number(p.Port) + '\n';
  text += "AutoRestart=" + QByteArray(p.AutoRestart ? "1" : "0") + '\n';
  f.write(text);
  if (!f.commit()) return QStringLiteral("Cannot write \"%1\": %2").arg(file, f.errorString());
  return QString();
}

// ---- SMTP login ----------------------------------------------------------------------------------

namespace {

struct TReply {
  int code = 0;
  QStringList lines;  // the texts after the codes
  QString Text() const { return lines.join(QLatin1Char(' ')).trimmed(); }
};

// One SMTP reply (all its lines); code 0 when none came within `ms`.
TReply ReadReply(QSslSocket& s, int ms) {
  TReply r;
  for (;;) {
    while (!s.canReadLine()) {
      if (s.bytesAvailable() > kMaxLine || !s.waitForReadyRead(ms)) return TReply{};
    }
    const QByteArray line = s.readLine(kMaxLine).trimmed();
    if (line.size() < 3) return TReply{};
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    if (!ok) return TReply{};
    r.code = code;
    r.lines << QString::fromUtf8(line.mid(4));
    if (line.size() == 3 || line[3] != '-') return r;
  }
}

bool Send(QSslSocket& s, const QByteArray& line, int ms) {
  s.write(line + "\r\n");
  while (s.bytesToWrite() > 0)
    if (!s.waitForBytesWritten(ms)) return false;
  return true;
}

// The trusted authorities: the system's, and those of the file OpenSSL's SSL_CERT_FILE names.
QList<QSslCertificate> TrustedAuthorities() {
  QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
    cas += QSslCertificate::fromPath(QFile::decodeName(file), QSsl::Pem);
  return cas;
}

}  // namespace

QString SmtpLogin(const QString& host, int port, const QString& user, const QString& password, int stepMs) {
  if (QHostAddress(host).isNull()) return QStringLiteral("\"%1\" is no host address").arg(host);
  if (port < 1 || port > 65535) return QStringLiteral("Port %1 is out of range (1 to 65535)").arg(port);
  QString name = user;
  if (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
  const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
  QSslSocket s;
  s.connectToHost(host, quint16(port));
  if (!s.waitForConnected(stepMs)) return QStringLiteral("Cannot connect to %1: %2").arg(where, s.errorString());
  const auto fail = [&](const QString& step, const TReply& r) {
    if (r.code == 0) return QStringLiteral("No answer from %1 to %2").arg(where, step);
    return QStringLiteral("%1 refused %2: %3 %4").arg(where, step).arg(r.code).arg(r.Text());
  };
  TReply r = ReadReply(s, stepMs);
  if (r.code != 220) return fail(QStringLiteral("the connection"), r);
  const QByteArray ehlo = "EHLO " + (QHostInfo::localHostName().isEmpty() ? QByteArray("localhost")
                                                                           : QHostInfo::localHostName().toUtf8());
  const auto hello = [&](TReply& out) {
    if (!Send(s, ehlo, stepMs)) return false;
    out = ReadReply(s, stepMs);
    return out.code == 250;
  };
  if (!hello(r)) return fail(QStringLiteral("EHLO"), r);
  const auto offers = [&](const QString& word) {
    for (const QString& l : r.lines)
      if (l.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).compare(word, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  const auto mechanisms = [&] {
    for (const QString& l : r.lines) {
      QStringList w = l.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (w.value(0) == QLatin1String("AUTH")) return w.mid(1);
    }
    return QStringList{};
  };
  if (offers(QStringLiteral("STARTTLS"))) {
    if (!Send(s, "STARTTLS", stepMs)) return fail(QStringLiteral("STARTTLS"), TReply{});
    r = ReadReply(s, stepMs);
    if (r.code != 220) return fail(QStringLiteral("STARTTLS"), r);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(TrustedAuthorities());
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    s.setSslConfiguration(tls);
    s.startClientEncryption();
    if (!s.waitForEncrypted(stepMs)) {
      QStringList why;
      for (const QSslError& e : s.sslHandshakeErrors()) why << e.errorString();
      return QStringLiteral("TLS with %1 failed: %2").arg(where, why.isEmpty() ? s.errorString() : why.join(QStringLiteral("; ")));
    }
    if (!hello(r)) return fail(QStringLiteral("EHLO"), r);
  }
  const QStringList auth = mechanisms();
  if (auth.contains(QLatin1String("PLAIN"))) {
    const QByteArray token = (QByteArray(1, '\0') + name.toUtf8() + QByteArray(1, '\0') + password.toUtf8()).toBase64();
    if (!Send(s, "AUTH PLAIN " + token, stepMs)) return fail(QStringLiteral("the login"), TReply{});
    r = ReadReply(s, stepMs);
  } else if (auth.contains(QLatin1String("LOGIN"))) {
    if (!Send(s, "AUTH LOGIN", stepMs) || (r = ReadReply(s, stepMs)).code != 334) return fail(QStringLiteral("the login"), r);
    if (!Send(s, name.toUtf8().toBase64(), stepMs) || (r = ReadReply(s, stepMs)).code != 334)
      return fail(QStringLiteral("the login"), r);
    if (!Send(s, password.toUtf8().toBase64(), stepMs)) return fail(QStringLiteral("the login"), TReply{});
    r = ReadReply(s, stepMs);
  } else {
    return QStringLiteral("%1 offers no login by PLAIN or LOGIN").arg(where);
  }
  if (r.code != 235) return fail(QStringLiteral("the login of %1").arg(name), r);
  Send(s, "QUIT", stepMs);
  ReadReply(s, stepMs);
  return QString();
}

// ---- the service ---------------------------------------------------------------------------------

TMailConnectorService::TMailConnectorService(QString configFile, QString binary, uid_t allowedUid, QObject* parent)
    : QObject(parent), FConfigFile(std::move(configFile)), FBinary(std::move(binary)), FAllowedUid(allowedUid) {
  FParams = LoadParams(FConfigFile);
  FServiceStatus = FParams.AutoRestart ? 4 : 7;
}

TMailConnectorService::~TMailConnectorService() {
  Close();
  ++FGeneration;
  for (QThread* t : FLogins) {
    t->wait();
    delete t;
  }
}

bool TMailConnectorService::Listen(const QString& socketPath, QString* error) {
  Close();
  QLocalServer::removeServer(socketPath);
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(socketPath)) {
    if (error) *error = QStringLiteral("Cannot listen on \"%1\": %2").arg(socketPath, FServer->errorString());
    delete FServer;
    FServer = nullptr;
    return false;
  }
  ::chmod(QFile::encodeName(socketPath).constData(), S_IRUSR | S_IWUSR);
  connect(FServer, &QLocalServer::newConnection, this, &TMailConnectorService::NewConnection);
  return true;
}

void TMailConnectorService::Close() {
  if (!FServer) return;
  FServer->close();
  delete FServer;
  FServer = nullptr;
}

void TMailConnectorService::NewConnection() {
  while (QLocalSocket* s = FServer ? FServer->nextPendingConnection() : nullptr) {
    s->setParent(this);  // connections outlive the listening server (an upgrade closes it first)
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!PeerIsUser(int(s->socketDescriptor()), FAllowedUid)) {
      qWarning("mail connector: a peer of another user was refused");
      s->abort();
      s->deleteLater();
      continue;
    }
    connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadRequests(s); });
    ReadRequests(s);
  }
}

void TMailConnectorService::ReadRequests(QLocalSocket* s) {
  QPointer<QLocalSocket> guard(s);
  while (guard && s->state() == QLocalSocket::ConnectedState) {
    if (!s->canReadLine()) {
      if (s->bytesAvailable() > kMaxLine) {
        s->write(Err(QStringLiteral("Request too long")) + '\n');
        s->flush();
        s->disconnectFromServer();
      }
      return;
    }
    QByteArray line = s->readLine(kMaxLine + 2);
    if (line.endsWith('\n')) line.chop(1);
    if (line.size() > kMaxLine) {
      s->write(Err(QStringLiteral("Request too long")) + '\n');
      s->flush();
      s->disconnectFromServer();
      return;
    }
    const QByteArray answer = Handle(DecodeLine(line));
    if (!guard) return;
    s->write(answer + '\n');
    s->flush();
  }
}

QByteArray TMailConnectorService::Ok(const QStringList& values) const {
  QByteArray line = EncodeLine(QStringList{QStringLiteral("OK")} + values);
  line.chop(1);
  return line;
}

QByteArray TMailConnectorService::Err(const QString& text) const {
  QByteArray line = EncodeLine({QStringLiteral("ERR"), text});
  line.chop(1);
  return line;
}

QString TMailConnectorService::StateText() const {
  if (FServiceStatus != 4) return QString();
  if (FObjectState == 2) return QStringLiteral("Connected to %1:%2 as %3").arg(FHost).arg(FParams.Port).arg(FUser);
  if (FObjectState == 1) return QStringLiteral("Logging in to %1:%2").arg(FHost).arg(FParams.Port);
  return QStringLiteral("Waiting for a login");
}

void TMailConnectorService::StartLogin(const QString& host, const QString& user, const QString& password) {
  const int generation = ++FGeneration;
  FObjectState = 1;
  FLoginError.clear();
  FHasJob = true;
  FJobInProcess = true;
  FJob = QStringLiteral("Login to %1").arg(host);
  FJobClock.start();
  const int port = FParams.Port;
  QPointer<TMailConnectorService> self(this);
  QThread* t = QThread::create([self, generation, host, port, user, password] {
    QElapsedTimer clock;
    clock.start();
    const QString error = SmtpLogin(host, port, user, password);
    const qint64 ms = clock.elapsed();
    if (self)
      QMetaObject::invokeMethod(self.data(), [self, generation, host, user, error, ms] {
        if (self) self->LoginDone(generation, host, user, error, ms);
      }, Qt::QueuedConnection);
  });
  FLogins.push_back(t);
  t->start();
}

void TMailConnectorService::LoginDone(int generation, const QString& host, const QString& user, const QString& error,
                                      qint64 ms) {
  // Finished threads go; the running ones stay until they end.
  for (auto it = FLogins.begin(); it != FLogins.end();) {
    if ((*it)->isFinished()) {
      (*it)->wait();
      delete *it;
      it = FLogins.erase(it);
    } else {
      ++it;
    }
  }
  if (generation != FGeneration) return;
  FJobInProcess = false;
  FJobMs = ms;
  if (error.isEmpty()) {
    FObjectState = 2;
    FHost = host;
    FUser = user;
  } else {
    FObjectState = 0;
    FLoginError = error;
  }
}

QString TMailConnectorService::Upgrade(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path))
    return QStringLiteral("\"%1\" is not a full path").arg(path);
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("\"%1\" does not exist").arg(path);
  if (!S_ISREG(st.st_mode)) return QStringLiteral("\"%1\" is not a regular file").arg(path);
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("Cannot read \"%1\": %2").arg(path, in.errorString());
  const QByteArray binary = in.readAll();
  if (!binary.startsWith("\x7f" "ELF")) return QStringLiteral("\"%1\" is not a program file").arg(path);
  QSaveFile out(FBinary);
  if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot replace \"%1\": %2").arg(FBinary, out.errorString());
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
  if (out.write(binary) != binary.size() || !out.commit())
    return QStringLiteral("Cannot replace \"%1\": %2").arg(FBinary, out.errorString());
  return QString();
}

QByteArray TMailConnectorService::Handle(const QStringList& request) {
  const QString verb = request.value(0);
  const auto args = [&](int n) { return request.size() == n + 1; };
  const auto num = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
  if (verb == QLatin1String("LOGINASYNC") && args(3)) {
    StartLogin(request[1], request[2], request[3]);
    return Ok();
  }
  if (verb == QLatin1String("LOGIN") && args(3)) {
    ++FGeneration;
    FObjectState = 1;
    FHasJob = true;
    FJobInProcess = true;
    FJob = QStringLiteral("Login to %1").arg(request[1]);
    QElapsedTimer clock;
    clock.start();
    const QString error = SmtpLogin(request[1], FParams.Port, request[2], request[3]);
    FJobInProcess = false;
    FJobMs = clock.elapsed();
    FLoginError.clear();
    if (!error.isEmpty()) {
      FObjectState = 0;
      return Err(error);
    }
    FObjectState = 2;
    FHost = request[1];
    FUser = request[2];
    return Ok();
  }
  if (verb == QLatin1String("STATE") && args(0)) {
    if (!FLoginError.isEmpty()) {
      const QString e = FLoginError;
      FLoginError.clear();
      return Err(e);
    }
    return Ok({QString::number(FObjectState)});
  }
  if (verb == QLatin1String("STATUS") && args(0)) return Ok({QString::number(FServiceStatus)});
  if (verb == QLatin1String("VERSION") && args(0)) return Ok({ConnectorVersion()});
  if (verb == QLatin1String("CSTATE") && args(0)) return Ok({StateText()});
  if (verb == QLatin1String("JOB") && args(0)) {
    if (!FHasJob) return Ok();
    const qint64 ms = FJobInProcess ? FJobClock.elapsed() : FJobMs;
    return Ok({num(FJobInProcess), FJob, QString::number(ms)});
  }
  if (verb == QLatin1String("GET") && args(1)) {
    const QString& what = request[1];
    if (what == QLatin1String("server")) return Ok({FParams.ExchangeServer});
    if (what == QLatin1String("mailbox")) return Ok({FParams.Mailbox});
    if (what == QLatin1String("port")) return Ok({QString::number(FParams.Port)});
    if (what == QLatin1String("autorestart")) return Ok({num(FParams.AutoRestart)});
  }
  if (verb == QLatin1String("SET") && args(2)) {
    const QString& what = request[1];
    const QString& value = request[2];
    if (value.size() > 1024) return Err(QStringLiteral("The value is too long"));
    if (what == QLatin1String("server")) FParams.ExchangeServer = value;
    else if (what == QLatin1String("mailbox")) FParams.Mailbox = value;
    else if (what == QLatin1String("autorestart")) FParams.AutoRestart = value != QLatin1String("0");
    else if (what == QLatin1String("port")) {
      bool ok = false;
      const int port = value.toInt(&ok);
      if (!ok || port < 1 || port > 65535) return Err(QStringLiteral("The port must be a number from 1 to 65535"));
      FParams.Port = port;
    } else {
      return Err(QStringLiteral("Unknown parameter \"%1\"").arg(what));
    }
    return Ok();
  }
  if (verb == QLatin1String("START") && args(0)) {
    FServiceStatus = 4;
    return Ok();
  }
  if (verb == QLatin1String("STOP") && args(0)) {
    FServiceStatus = 7;
    return Ok();
  }
  if (verb == QLatin1String("SAVE") && args(0)) {
    const QString error = SaveParams(FConfigFile, FParams);
    return error.isEmpty() ? Ok() : Err(error);
  }
  if (verb == QLatin1String("UPGRADE") && args(1)) {
    const QString error = Upgrade(request[1]);
    if (!error.isEmpty()) return Err(QStringLiteral("Upgrade refused: ") + error);
    // No new connection reaches this binary any more: the next one meets the new one.
    Close();
    QMetaObject::invokeMethod(this, &TMailConnectorService::Upgraded, Qt::QueuedConnection);
    return Ok();
  }
  return Err(QStringLiteral("Unknown request \"%1\"").arg(verb.left(64)));
}

}  // namespace mailconnector
