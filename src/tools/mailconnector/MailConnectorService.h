// The mail-server connector service: logs in to the mail host (SMTP with AUTH PLAIN or LOGIN,
// STARTTLS when the host offers it), keeps the connector's parameters and service state, and
// answers the program over a private Unix-domain socket (MailConnectorProtocol.h).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QThread;

namespace mailconnector {

struct TConnectorParams {
  QString ExchangeServer;
  QString Mailbox;
  int Port = 2525;
  bool AutoRestart = true;
};

// Reads the parameter file; defaults where it is missing or a value is unreadable.
TConnectorParams LoadParams(const QString& file);
// Writes the parameter file atomically, readable by the user only; empty, or what went wrong.
QString SaveParams(const QString& file, const TConnectorParams& p);

// Logs in to the SMTP host and leaves again; empty on success, else why it failed. Each step
// waits at most `stepMs`. `user` of the form "domain\name" logs in as that; an empty domain
// ("\name") logs in as the name alone.
QString SmtpLogin(const QString& host, int port, const QString& user, const QString& password, int stepMs = 15000);

// The version of this connector binary.
QString ConnectorVersion();

class TMailConnectorService : public QObject {
  Q_OBJECT
public:
  // Answers peers that run as `allowedUid` only; `binary` is the file UPGRADE replaces.
  TMailConnectorService(QString configFile, QString binary, uid_t allowedUid, QObject* parent = nullptr);
  ~TMailConnectorService() override;

  // Listens on `socketPath` (made readable and writable by the user only); false with `error`.
  bool Listen(const QString& socketPath, QString* error);
  void Close();

  // One request's answer line (without its "\n").
  QByteArray Handle(const QStringList& request);

signals:
  // The binary was replaced: the service should run the new one.
  void Upgraded();

private:
  void NewConnection();
  void ReadRequests(QLocalSocket* s);
  QByteArray Ok(const QStringList& values = {}) const;
  QByteArray Err(const QString& text) const;
  QString Upgrade(const QString& path);
  void StartLogin(const QString& host, const QString& user, const QString& password);
  void LoginDone(int generation, const QString& host, const QString& user, const QString& error, qint64 ms);
  QString StateText() const;

  QString FConfigFile;
  QString FBinary;
  uid_t FAllowedUid;
  QLocalServer* FServer = nullptr;
  TConnectorParams FParams;
  int FObjectState = 0;
  QString FLoginError;  // of the last asynchronous login, answered once
  QString FHost, FUser;  // of the current login
  int FServiceStatus = 7;
  int FGeneration = 0;
  // The current or last job.
  bool FHasJob = false, FJobInProcess = false;
  QString FJob;
  qint64 FJobMs = 0;
  QElapsedTimer FJobClock;
  std::vector<QThread*> FLogins;
};

}  // namespace mailconnector
