// The process-wide set-up of the in-process core tests: private settings and runtime folders,
// one QApplication, the library with the program's error callback, and the UI-test mode, so
// message boxes answer by themselves and a connection is tried once.
#pragma once

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QTemporaryDir>

#include <functional>

#include "core/Login.h"
#include "qtvcl/MessageBus.h"
#include "core/VelmConnection.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"

void RegisterMainWrapper();

class CoreTestEnvironment : public ::testing::Environment {
 public:
  // `prepare` runs once the application exists (style, font). Without `utcMode` the windows'
  // questions are left to each test's script.
  explicit CoreTestEnvironment(std::function<void()> prepare = {}, bool utcMode = true)
      : prepare_(std::move(prepare)), utcMode_(utcMode) {}
  void SetUp() override {
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("cfg")).toLocal8Bit());
    // The runtime folder exists and is private, as a session's is: the library's pipes live there.
    ::mkdir(home.filePath(QStringLiteral("rt")).toLocal8Bit().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("rt")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "admin_core_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QApplication(argc, argv);
    if (prepare_) prepare_();
    ADLL_Init();
    InitExceptionCallback();
    RegisterMainWrapper();
    if (utcMode_) CMN_Enforce_UTC_Mode(1);
    TConnection::SetUTCAttempts(1);
  }
  void TearDown() override {
    Disconnect();
    FreeExceptionCallback();
    ADLL_Fini();
    delete app_;
  }

 private:
  std::function<void()> prepare_;
  bool utcMode_;
  QApplication* app_ = nullptr;
};

// Connects the program to the system at `address` and logs in as "admin"; true when both worked.
inline bool CoreLogin(const QString& address, const QString& password) {
  bool compatible = true;
  if (!connect_to(address, compatible)) return false;
  QString err;
  bool again = false;
  TProblemCause cause;
  return login_user(QStringLiteral("admin"), password, err, again, cause);
}

// A window of the message bus that keeps the numbers of the messages it was sent.
class BusProbe : public QObject {
 public:
  BusProbe() { qtvcl::MessageBus::RegisterWindow(this); }
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType())
      seen << static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    return QObject::event(e);
  }
  QList<quint32> seen;
};
