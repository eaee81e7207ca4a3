/*
 * Hands out one process-wide time source: an atomic pointer to the installed clock, with a static
 * system clock whenever that pointer is null.
 */
#include "Clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace qtvcl {

namespace {
std::atomic<Clock*> g_installed{nullptr};
}

Clock::~Clock() {
  Clock* self = this;
  // Clears the pointer only while it still names this clock, so destroying a replaced clock leaves
  // its successor installed.
  g_installed.compare_exchange_strong(self, nullptr);
}

Clock& Clock::Current() {
  static SystemClock system;
  Clock* c = g_installed.load();
  return c ? *c : system;
}

void Clock::Install(Clock* clock) { g_installed.store(clock); }

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::MonotonicMSecs() const {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

ManualClock::ManualClock(const QDateTime& start) : m_now(start) {}

}  // namespace qtvcl
