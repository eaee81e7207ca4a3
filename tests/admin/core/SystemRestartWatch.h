// A restart of a velmsim system that the program asked for, followed to its end: the system goes
// down and serves again, and the program, having lost its connection, restores it and logs in
// again, its windows enabled once more. Restoration is tried every 200 ms while it is watched.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdint>

#include "core/ConnectionLost.h"
#include "core/VelmConnection.h"
#include "sim/Velmsim.h"

class SystemRestartWatch {
 public:
  explicit SystemRestartWatch(Velmsim& sim) : sim_(sim), before_(sim.reboots()) {
    TConnectionLostDlg::SetRetryInterval(200);
  }
  ~SystemRestartWatch() { TConnectionLostDlg::SetRetryInterval(2000); }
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
                                             << sim_.running() << ", connection broken " << ConnectionBroken()
                                             << ", loss window " << (ConnectionLostDlg() != nullptr);
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return ::testing::AssertionSuccess();
  }

  // Whether a restart has begun or ended since the watch started.
  bool restarted() const { return sim_.reboots() > before_ || !sim_.running(); }

 private:
  bool done() const {
    if (sim_.reboots() <= before_ || !sim_.running()) return false;
    if (ConnectionLostDlg() || ConnectionBroken() || !VelmConnection()) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->isEnabled()) return false;
    return true;
  }

  Velmsim& sim_;
  std::uint32_t before_;
};
