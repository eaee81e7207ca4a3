// The messaging gateway service: the gateways (outside instant-messaging services) fetched at
// first use and again after every login, and a user's gateway login or registration tried on request. Answers come on the
// library's thread; they reach the windows on the user-interface thread (VELM_EMPS_DONE, sent).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

enum : unsigned { VELM_EMPS_DONE = 2359 };

// What VELM_EMPS_DONE's lParam points to during the send (wParam 0 login, 1 registration).
struct TEMPSDone {
  bool success = false;
  QString condition;  // the gateway's error condition name; empty when none
};

class TEMPSService : public QObject {
  Q_OBJECT
public:
  // The single instance: registers the answers' callbacks and asks for the gateways (again after every login),
  // then waits at most kGatewaysWaitMs for them; a later answer fills the list when it comes (GatewaysChanged).
  static TEMPSService& Instance();
  static constexpr int kGatewaysWaitMs = 5000;

  int CountGateways() const;
  QString GatewayName(int i) const;
  QString GatewayTitle(int i) const;
  bool GatewaysArrived() const;
  // Waits up to ms for the list, keeping the events of the calling (user-interface) thread flowing.
  bool WaitForGateways(int ms);

  void TryToLogin(const QString& login, const QString& password);
  void TryToRegister(const QString& login, const QString& password);
  // The library's text for a condition; empty when it has none.
  QString DescribeError(const QString& condition) const;

signals:
  void GatewaysChanged();

private:
  TEMPSService();
  // The instance, made on first use, without asking for anything (the answers' threads use it).
  static TEMPSService& Self();
  void AskAgain();
  static void ServicesCallback(void* record);
  static void RegistrationDoneCallback(void* record);
  static void LoginDoneCallback(void* record);
  void Done(int kind, bool success, const QString& condition);

  struct Gateway {
    QString name, title;
  };
  mutable std::mutex FLock;  // the gateway list and its arrival
  std::vector<Gateway> FGateways;
  bool FArrived = false;
  int FAskedAtLogin = -1;  // the login count when the list was last asked for (UI thread)
};
