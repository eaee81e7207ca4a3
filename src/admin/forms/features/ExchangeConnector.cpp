#include "ExchangeConnector.h"

#include <QStringList>

namespace exchangeconnector {
TExchangeConnector::Factory& FactoryRef() {
  static TExchangeConnector::Factory f;
  return f;
}
std::unique_ptr<IExchangeConnector>& Instance() {
  static std::unique_ptr<IExchangeConnector> i;
  return i;
}
}  // namespace exchangeconnector

void TExchangeConnector::SetFactory(Factory f) {
  exchangeconnector::Instance().reset();
  exchangeconnector::FactoryRef() = std::move(f);
}

IExchangeConnector* TExchangeConnector::Get() {
  auto& i = exchangeconnector::Instance();
  if (!i && exchangeconnector::FactoryRef()) i = exchangeconnector::FactoryRef()();
  return i.get();
}

void TExchangeConnector::Reset() { exchangeconnector::Instance().reset(); }

QString TExchangeConnector::NotInstalledText() {
  return QStringLiteral("No MS Exchange Communicator is installed on this computer.");
}

QString ServiceStatusStr(int status) {
  static const char* const texts[] = {"Unavailable", "Continuing...", "Pausing..", "Paused",
                                      "Running",     "Starting...",   "Stopping...", "Stopped"};
  return status >= 0 && status <= 7 ? QLatin1String(texts[status]) : QStringLiteral("Unknown");
}

QString ObjectStateStr(int state) {
  switch (state) {
    case 0: return QStringLiteral("Logged out");
    case 1: return QStringLiteral("Logging in...");
    case 2: return QStringLiteral("Logged in");
    default: return QStringLiteral("Communication problem");
  }
}

