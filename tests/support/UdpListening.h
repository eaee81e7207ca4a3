// Whether a process has bound a UDP port yet: a server that has started may not be listening, and
// a datagram sent before it binds is lost.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

// /proc/net/udp lists a bound IPv4 address as the hex of its bytes in memory order.
inline bool UdpPortBound(const QString& address, quint16 port) {
  QString hex;
  for (const QString& part : address.split(QLatin1Char('.')))
    hex.prepend(QStringLiteral("%1").arg(part.toUInt(), 2, 16, QLatin1Char('0')));
  const QString local = QStringLiteral(" %1:%2 ").arg(hex).arg(port, 4, 16, QLatin1Char('0')).toUpper();
  QFile udp(QStringLiteral("/proc/net/udp"));
  return udp.open(QIODevice::ReadOnly) && QString::fromLatin1(udp.readAll()).contains(local);
}

// Waits until the port is bound while `running` holds (it is asked every 20 ms); false at the
// deadline or once the server has ended.
template <typename Running>
bool WaitUdpListening(const QString& address, quint16 port, Running running, int ms = 30000) {
  const QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired() && running()) {
    if (UdpPortBound(address, port)) return true;
    QThread::msleep(20);
  }
  return false;
}
