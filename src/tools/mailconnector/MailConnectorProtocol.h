// The line protocol between the mail-server connector service and its clients, and the private
// places both sides use.
//
// A request is one line: its words percent-encoded and separated by single blanks, ended by "\n".
// The answer is one line of the same form: "OK" and its values, or "ERR" and one message text.
// A line longer than kMaxLine is refused and the connection closed.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace mailconnector {

constexpr int kMaxLine = 64 * 1024;
inline constexpr const char* kBinaryName = "velmmailconnector";

// The folder of the socket: private to the user, under the runtime folder.
inline QString SocketFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/velm-mailconnector");
}
inline QString SocketPath(const QString& folder = SocketFolder()) { return folder + QStringLiteral("/socket"); }

// The parameter file of the service.
inline QString ConfigFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/velm/mailconnector.conf");
}

// Empty when `folder` is a real folder of this user that no one else may enter; else what is wrong.
inline QString PrivateFolderProblem(const QString& folder) {
  struct stat st {};
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) return QStringLiteral("\"%1\" does not exist").arg(folder);
  if (!S_ISDIR(st.st_mode)) return QStringLiteral("\"%1\" is not a folder").arg(folder);
  if (st.st_uid != ::getuid()) return QStringLiteral("\"%1\" belongs to another user").arg(folder);
  if ((st.st_mode & 077) != 0) return QStringLiteral("\"%1\" is open to other users").arg(folder);
  return QString();
}

// Whether the peer of the connected Unix socket `fd` runs as `uid`.
inline bool PeerIsUser(int fd, uid_t uid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == uid;
}

inline QByteArray EncodeLine(const QStringList& words) {
  QByteArray line;
  for (const QString& w : words) {
    if (!line.isEmpty()) line += ' ';
    // An empty word still takes its place.
    line += w.isEmpty() ? QByteArray("%") : w.toUtf8().toPercentEncoding();
  }
  return line + '\n';
}

// The words of one line (without its "\n").
inline QStringList DecodeLine(const QByteArray& line) {
  QStringList words;
  if (line.isEmpty()) return words;
  for (const QByteArray& w : line.split(' ')) words << (w == "%" ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(w)));
  return words;
}

}  // namespace mailconnector
