// The program's mail-server connector: the connector service beside the program (velmmailconnector),
// reached over its private socket and started on first use when it is not running.
#pragma once

#include "ExchangeConnector.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLocalSocket;

class TMailConnectorClient : public IExchangeConnector {
public:
  // `program`: the service binary started when no service answers.
  explicit TMailConnectorClient(QString program);
  ~TMailConnectorClient() override;

  // The service binary beside this program.
  static QString DefaultProgram();
  // Installs the client as the program's connector; it counts as installed while its binary is
  // present beside the program.
  static void InstallAsDefault();

  void Disconnect() override;
  void LoginAsync(const QString& host, const QString& user, const QString& password) override;
  void Login(const QString& host, const QString& user, const QString& password) override;
  int ObjectState() override;
  int ServiceStatus() override;
  QString BinaryVersion() override;
  QString ExchangeServer() override;
  void SetExchangeServer(const QString& v) override;
  QString Mailbox() override;
  void SetMailbox(const QString& v) override;
  int Port() override;
  void SetPort(int v) override;
  bool AutoRestart() override;
  void SetAutoRestart(bool v) override;
  QString ConnectorState() override;
  std::optional<TExchangeJob> ConnectorJob() override;
  void Start() override;
  void Stop() override;
  void Save() override;
  void UpgradeBinary(const QString& path) override;

private:
  // The answer's values; raises EExchangeConnectorError with the service's text or what failed.
  QStringList Call(const QStringList& request, int answerMs = 10000);
  void EnsureConnected();
  bool TryConnect();
  int Number(const QStringList& values);

  QString FProgram;
  std::unique_ptr<QLocalSocket> FSocket;
};
