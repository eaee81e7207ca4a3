// A restart of a velmsim system that the program asked for, followed to its end: the system goes
// down and serves again (after a shutdown, once the watch starts it again), and the program, having shown its connection-loss window, restores the
// connection and logs in again, its windows enabled once more. Restoration is tried every 200 ms
// while it is watched.
//
// The watch works on a timer, so it goes on inside every event loop, the loss window's own
// included, which runs from the moment the program sees the loss until the connection is back:
// it starts a system that was shut down again as soon as the shutdown is over, and at its limit
// it ends the loss window so that the waiting test returns with what it saw instead of running
// into the test program's limit.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <sstream>
#include <string>

#include "core/ConnectionLost.h"
#include "esl/ESL_String.h"
#include "core/VelmConnection.h"
#include "sim/Velmsim.h"

class SystemRestartWatch : public QObject {
 public:
  // `limit_ms` bounds the watch also before `back` or `backAfterShutdown` is called (a loss
  // window that opens during the request itself).
  explicit SystemRestartWatch(Velmsim& sim, int limit_ms = 60000)
      : sim_(sim), before_(sim.reboots()), shutdowns_before_(sim.shutdowns()), limit_ms_(limit_ms) {
    TConnectionLostDlg::SetRetryInterval(200);
    QApplication::instance()->installEventFilter(this);
    since_.start();
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(5);
  }
  ~SystemRestartWatch() override {
    timer_.stop();
    QApplication::instance()->removeEventFilter(this);
    TConnectionLostDlg::SetRetryInterval(2000);
  }
  SystemRestartWatch(const SystemRestartWatch&) = delete;
  SystemRestartWatch& operator=(const SystemRestartWatch&) = delete;

  // The system has restarted once more and the program is connected again with no window left
  // disabled.
  ::testing::AssertionResult back(int ms = 30000) {
    if (!wait(ms, [this] { return sim_.reboots() > before_ && reconnected(); }))
      return ::testing::AssertionFailure() << failure_ << "reboots " << sim_.reboots() << " (before " << before_
                                           << "), " << state();
    return ::testing::AssertionSuccess();
  }

  // After a shutdown the program asked for: the system has gone down and stayed down; the watch
  // has started it again (a new run) and the program is connected again as after a restart.
  ::testing::AssertionResult backAfterShutdown(int ms = 30000) {
    if (!wait(ms, [this] { return started_ && reconnected(); }))
      return ::testing::AssertionFailure() << failure_ << "shutdowns " << sim_.shutdowns() << " (before "
                                           << shutdowns_before_ << "), started again " << started_ << ", "
                                           << state();
    if (sim_.reboots() != before_) return ::testing::AssertionFailure() << "the system came back by itself";
    return ::testing::AssertionSuccess();
  }

  // The connection-loss window (shown in a loop of its own) is seen by the filter.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<TConnectionLostDlg*>(o)) lost_seen_ = true;
    return false;
  }

 private:
  template <class Done>
  bool wait(int ms, Done done) {
    limit_ms_ = int(since_.elapsed()) + ms;
    while (!done()) {
      if (timed_out_ || !failure_.empty()) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return true;
  }

  // Runs in whichever event loop is running.
  void tick() {
    // Once it has failed, a loss window that opens later is ended as well.
    if (timed_out_ || !failure_.empty()) {
      end_loss_window();
      return;
    }
    if (!started_ && sim_.shutdowns() > shutdowns_before_ && !sim_.running()) {
      started_ = true;
      try {
        sim_.start();
      } catch (const ESL_Exception& e) {
        failure_ = std::string("starting the system again failed: ") + e.what() + "; ";
      } catch (...) {
        failure_ = "starting the system again failed; ";
      }
      if (!failure_.empty()) {
        end_loss_window();
        return;
      }
    }
    if (since_.elapsed() > limit_ms_) {
      timed_out_ = true;
      failure_ = "not back within the limit; ";
      end_loss_window();
    }
  }

  // A loss window that will not be restored in time is ended, so that its loop returns.
  void end_loss_window() {
    if (TConnectionLostDlg* d = ConnectionLostDlg(); d && d->isVisible()) {
      d->StopRestoreAttempts();
      d->done(QDialog::Rejected);
      d->close();
    }
  }

  bool reconnected() const {
    if (!sim_.running() || !lost_seen_) return false;
    if (ConnectionLostDlg() || ConnectionBroken() || !VelmConnection()) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->isEnabled()) return false;
    return true;
  }

  std::string state() const {
    std::ostringstream s;
    s << "serving " << sim_.running() << ", loss seen " << lost_seen_ << ", connection broken " << ConnectionBroken()
      << ", loss window " << (ConnectionLostDlg() != nullptr);
    return s.str();
  }

  Velmsim& sim_;
  std::uint32_t before_;
  std::uint32_t shutdowns_before_;
  int limit_ms_;
  QElapsedTimer since_;
  QTimer timer_;
  bool lost_seen_ = false;
  bool started_ = false;
  bool timed_out_ = false;
  std::string failure_;
};
