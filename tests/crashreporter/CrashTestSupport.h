// Shared pieces of the reporter's tests: a private runtime and settings folder per test binary
// (set before anything reads them), the stand-in report service and gdb.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>

#include <memory>

namespace crtest {

// The binary's private folder; runtime and settings folders live below it.
QString testRoot();
// A fresh folder below the root.
QString makeFolder(const QString& name);

// The report service on `address`, storing what it receives in a folder of its own.
class ReportServer {
public:
  explicit ReportServer(const QString& address);
  ~ReportServer();
  int port() const { return m_port; }
  QString url() const;
  int received() const;
  QByteArray body(int n) const;
  QString query(int n) const;
  QString authorization(int n) const;
  bool waitFor(int count, int timeoutMs) const;

private:
  QString m_address;
  QString m_dir;
  QProcess m_process;
  int m_port = 0;
};

// gdb's "bt" of every thread of a core, with the program's symbols.
QString gdbBacktrace(const QString& program, const QString& core);

QByteArray readAll(const QString& path);

}  // namespace crtest
