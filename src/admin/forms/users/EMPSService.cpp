/*
 * Wraps the messaging gateway library in a single object: requests go out from the user interface,
 * and answers come back through three static callbacks. Instance() asks for the gateway list again
 * whenever the login count has changed and waits a limited time, while the callbacks use Self(),
 * which asks for nothing. The list and its arrival flag are shared between threads under FLock.
 * Login and registration results are copied and sent to the windows from the application's thread.
 */
#include "core/ServerRecords.h"
#include "forms/users/EMPSService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "IPC_EMPSAdminListener.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "uilib/queries/QueryExports.h"

TEMPSService::TEMPSService() {
  // The slot numbers tie each callback to its record type: 0 the service list, 1 a registration, 2
  // a login. They are in place before the first request can be sent.
  EMPS_RegisterCallback(0, reinterpret_cast<void*>(&TEMPSService::ServicesCallback));
  EMPS_RegisterCallback(1, reinterpret_cast<void*>(&TEMPSService::RegistrationDoneCallback));
  EMPS_RegisterCallback(2, reinterpret_cast<void*>(&TEMPSService::LoginDoneCallback));
}

TEMPSService& TEMPSService::Self() {
  // Made before the list is asked for: a failed request leaves an instance without gateways
  // until the next login asks again.
  static TEMPSService* instance = [] {
    auto* s = new TEMPSService;
    // The first use may happen in a callback on another thread. The queued calls below run on the
    // object's thread, so it is moved to the application's.
    s->moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread());
    return s;
  }();
  return *instance;
}

TEMPSService& TEMPSService::Instance() {
  TEMPSService* instance = &Self();
  // After every login the system may be another one, or its gateways changed: ask again.
  const int logins = LoginCount();
  if (instance->FAskedAtLogin != logins) {
    // Stored before the wait: the wait processes events, and a nested call to Instance() would
    // otherwise ask a second time.
    instance->FAskedAtLogin = logins;
    instance->AskAgain();
    // The first use waits a while for the answer; a later one is taken when it comes.
    instance->WaitForGateways(kGatewaysWaitMs);
  }
  return *instance;
}

void TEMPSService::AskAgain() {
  {
    std::lock_guard<std::mutex> g(FLock);
    // The flag is reset along with the list, or the wait would end at once on the previous answer.
    FGateways.clear();
    FArrived = false;
  }
  // Called without the lock, since the answer's callback takes the same non-recursive mutex.
  EMPS_ListServices();
}



void TEMPSService::ServicesCallback(void* record) {
  auto* services = static_cast<IPC_EMPSAdminListener::TServices*>(record);
  TEMPSService& self = Self();
  {
    std::lock_guard<std::mutex> g(self.FLock);
    self.FGateways.clear();  // each answer is the whole list
    // A null record skips the loop and still counts as an answer, with an empty list.
    for (xrpc_uint32_t i = 0; services && i < services->services.len; ++i) {
      const IPC_EMPSAdminListener::TService& s = services->services.val[i];
      // Other service categories are dropped. The service's type becomes the gateway's name, and
      // its name becomes the title.
      if (QLatin1String(s.category ? s.category : "") == QLatin1String("gateway"))
        self.FGateways.push_back({QString::fromLocal8Bit(s.type ? s.type : ""), QString::fromLocal8Bit(s.name ? s.name : "")});
    }
    self.FArrived = true;
  }
  // Queued and issued after the lock is released, so a slot may call CountGateways or the other
  // readers.
  QMetaObject::invokeMethod(&self, [&self] { emit self.GatewaysChanged(); }, Qt::QueuedConnection);
}

void TEMPSService::RegistrationDoneCallback(void* record) {
  const auto* r = static_cast<IPC_EMPSAdminListener::TUserRegistrationDone*>(record);
  if (r) Self().Done(1, r->success, QString::fromLocal8Bit(r->condition.condition ? r->condition.condition : ""));
}

void TEMPSService::LoginDoneCallback(void* record) {
  const auto* r = static_cast<IPC_EMPSAdminListener::TUserLoginDone*>(record);
  if (r) Self().Done(0, r->success, QString::fromLocal8Bit(r->condition.condition ? r->condition.condition : ""));
}

void TEMPSService::Done(int kind, bool success, const QString& condition) {
  // The library's record is valid only during its call: the windows get a copy, on their thread.
  QMetaObject::invokeMethod(
      this,
      [kind, success, condition] {
        // Lives on the stack of this call, so a window must copy what it wants to keep beyond the
        // send.
        TEMPSDone done{success, condition};
        NotifyAllFormsSend(VELM_EMPS_DONE, kind, reinterpret_cast<qintptr>(&done));
      },
      Qt::QueuedConnection);
}

int TEMPSService::CountGateways() const {
  std::lock_guard<std::mutex> g(FLock);
  return int(FGateways.size());
}

QString TEMPSService::GatewayName(int i) const {
  std::lock_guard<std::mutex> g(FLock);
  return i >= 0 && i < int(FGateways.size()) ? FGateways[size_t(i)].name : QString();
}

QString TEMPSService::GatewayTitle(int i) const {
  std::lock_guard<std::mutex> g(FLock);
  return i >= 0 && i < int(FGateways.size()) ? FGateways[size_t(i)].title : QString();
}

bool TEMPSService::GatewaysArrived() const {
  std::lock_guard<std::mutex> g(FLock);
  return FArrived;
}

// Returns true as soon as an answer is in, even an empty one, and false when the time is up. Other
// user actions can run inside the loop, so callers must be ready for re-entry.
bool TEMPSService::WaitForGateways(int ms) {
  QDeadlineTimer deadline(ms);
  while (!GatewaysArrived()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

void TEMPSService::TryToLogin(const QString& login, const QString& password) {
  EMPS_LoginUser(login.toLocal8Bit().constData(), password.toLocal8Bit().constData());
}

void TEMPSService::TryToRegister(const QString& login, const QString& password) {
  EMPS_RegisterUser(login.toLocal8Bit().constData(), password.toLocal8Bit().constData());
}

QString TEMPSService::DescribeError(const QString& condition) const {
  const char* text = EMPS_DescribeError(condition.toLocal8Bit().constData());
  return text ? QString::fromLocal8Bit(text) : QString();
}
