// The mail-server connector: a service outside the program that exchanges voice mail and faxes
// with the mail server. The program reaches it through this interface; the program installs its
// own (TMailConnectorClient, the service beside the program) at start-up, and the windows say
// when none is on this computer.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Every failure of a connector call, with its message text.
class EExchangeConnectorError : public std::runtime_error {
public:
  explicit EExchangeConnectorError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& Message() const { return FMessage; }

private:
  QString FMessage;
};

struct TExchangeJob {
  bool InProcess = false;
  QString Job;
  int HowLong = 0;  // milliseconds
};

class IExchangeConnector {
public:
  virtual ~IExchangeConnector() = default;
  // Drops the connection to the connector; the next call connects again.
  virtual void Disconnect() = 0;
  // Starts a login and returns at once; ObjectState becomes 2 when it succeeded.
  virtual void LoginAsync(const QString& host, const QString& user, const QString& password) = 0;
  // Logs in and returns when done; raises on failure.
  virtual void Login(const QString& host, const QString& user, const QString& password) = 0;
  virtual int ObjectState() = 0;   // 0 logged out, 1 logging in, 2 logged in
  virtual int ServiceStatus() = 0;  // 4 running, 3 paused, 7 stopped, ...
  virtual QString BinaryVersion() = 0;
  virtual QString ExchangeServer() = 0;
  virtual void SetExchangeServer(const QString& v) = 0;
  virtual QString Mailbox() = 0;
  virtual void SetMailbox(const QString& v) = 0;
  virtual int Port() = 0;
  virtual void SetPort(int v) = 0;
  virtual bool AutoRestart() = 0;
  virtual void SetAutoRestart(bool v) = 0;
  virtual QString ConnectorState() = 0;
  virtual std::optional<TExchangeJob> ConnectorJob() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Save() = 0;
  virtual void UpgradeBinary(const QString& path) = 0;
};

// The program's one connector, made on first use by the installed factory.
class TExchangeConnector {
public:
  using Factory = std::function<std::unique_ptr<IExchangeConnector>()>;
  static void SetFactory(Factory f);
  // Null when no connector is installed.
  static IExchangeConnector* Get();
  static bool Installed() { return Get() != nullptr; }
  static void Reset();  // drops the instance (tests, program end)
  static QString NotInstalledText();
};

QString ServiceStatusStr(int status);
QString ObjectStateStr(int state);
