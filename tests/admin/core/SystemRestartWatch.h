// A restart of a velmsim system that the program asked for, followed to its end: the system goes
// down and serves again (after a shutdown, once the watch starts it again), and the program, having shown its connection-loss window, restores the
// connection and logs in again, its windows enabled once more. Restoration is tried every 200 ms
// while it is watched.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <cstdint>

#include "core/ConnectionLost.h"
#include "core/VelmConnection.h"
#include "sim/Velmsim.h"

class SystemRestartWatch : public QObject {
 public:
  explicit SystemRestartWatch(Velmsim& sim) : sim_(sim), before_(sim.reboots()), shutdowns_before_(sim.shutdowns()) {
    TConnectionLostDlg::SetRetryInterval(200);
    QApplication::instance()->installEventFilter(this);
  }
  ~SystemRestartWatch() override {
    QApplication::instance()->removeEventFilter(this);
    TConnectionLostDlg::SetRetryInterval(2000);
  }
  SystemRestartWatch(const SystemRestartWatch&) = delete;
  SystemRestartWatch& operator=(const SystemRestartWatch&) = delete;

  // The system has restarted once more and the program is connected again with no window left
  // disabled. The event loop runs meanwhile (the connection-loss window runs its own in it).
  ::testing::AssertionResult back(int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms)
        return ::testing::AssertionFailure() << "reboots " << sim_.reboots() << " (before " << before_ << "), serving "
                                             << sim_.running() << ", loss seen " << lost_seen_
                                             << ", connection broken " << ConnectionBroken()
                                             << ", loss window " << (ConnectionLostDlg() != nullptr);
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return ::testing::AssertionSuccess();
  }

  // After a shutdown the program asked for: the system has gone down and stays down; it is then
  // started again (a new run) and the program is connected again as after a restart.
  ::testing::AssertionResult backAfterShutdown(int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (sim_.shutdowns() <= shutdowns_before_ || sim_.running()) {
      if (t.elapsed() > ms)
        return ::testing::AssertionFailure() << "shutdowns " << sim_.shutdowns() << " (before " << shutdowns_before_
                                             << "), serving " << sim_.running();
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    if (sim_.reboots() != before_) return ::testing::AssertionFailure() << "the system came back by itself";
    sim_.start();
    while (!reconnected()) {
      if (t.elapsed() > ms)
        return ::testing::AssertionFailure() << "serving " << sim_.running() << ", loss seen " << lost_seen_
                                             << ", connection broken " << ConnectionBroken()
                                             << ", loss window " << (ConnectionLostDlg() != nullptr);
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return ::testing::AssertionSuccess();
  }

  // The connection-loss window (shown in a loop of its own) is seen by the filter.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<TConnectionLostDlg*>(o)) lost_seen_ = true;
    return false;
  }

 private:
  bool done() const { return sim_.reboots() > before_ && reconnected(); }
  bool reconnected() const {
    if (!sim_.running() || !lost_seen_) return false;
    if (ConnectionLostDlg() || ConnectionBroken() || !VelmConnection()) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->isEnabled()) return false;
    return true;
  }

  Velmsim& sim_;
  std::uint32_t before_;
  std::uint32_t shutdowns_before_;
  bool lost_seen_ = false;
};
