// Connect-and-login of the program's core to a velmsim, and a bounded wait that keeps the
// user-interface thread's events flowing; shared by the in-process core tests.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <functional>

#include "core/Login.h"

// Connects to `address`, logs in and loads the administrator's profile.
inline bool CoreLogin(const QString& address, const QString& user, const QString& password) {
  bool compatible = true;
  if (!connect_to(address, compatible)) return false;
  QString err;
  bool again = false;
  TProblemCause cause;
  if (!login_user(user, password, err, again, cause)) return false;
  LoadAdminProfile();
  return true;
}

inline bool WaitUntil(const std::function<bool()>& cond, int ms = 10000) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}
