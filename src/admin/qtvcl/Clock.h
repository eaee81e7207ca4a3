// The time source of VelmAdmin; tests install a ManualClock.
#pragma once

#include "AdminKitExport.h"

#include <QDateTime>

namespace qtvcl {

class VELM_ADMINKIT_EXPORT Clock {
public:
  virtual ~Clock();
  virtual QDateTime Now() const = 0;                // local time
  virtual qint64 MonotonicMSecs() const = 0;        // for intervals

  // The clock in use (the system clock unless one was installed). Install(nullptr) restores it.
  static Clock& Current();
  static void Install(Clock* clock);
};

class VELM_ADMINKIT_EXPORT SystemClock : public Clock {
public:
  QDateTime Now() const override;
  qint64 MonotonicMSecs() const override;
};

class VELM_ADMINKIT_EXPORT ManualClock : public Clock {
public:
  explicit ManualClock(const QDateTime& start = QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
  QDateTime Now() const override { return m_now; }
  qint64 MonotonicMSecs() const override { return m_mono; }
  void Set(const QDateTime& now) { m_now = now; }
  void Advance(qint64 msecs) {
    m_now = m_now.addMSecs(msecs);
    m_mono += msecs;
  }

private:
  QDateTime m_now;
  qint64 m_mono = 0;
};

}  // namespace qtvcl
