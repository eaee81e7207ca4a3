/*
 * Keeps one copy per user running by means of a local socket whose path both sides compute alike.
 * A later copy connects, writes the line "restore" and waits a while for "ok"; the first copy
 * answers from its event loop and raises either the registered main form or whatever window it
 * shows. Each side checks that the other end belongs to the same user before it goes on.
 */
#include "core/SingleInstance.h"

#include "core/InternMessages.h"
#include "common/DebugOutput.h"
#include "qtvcl/MessageBus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QLocalServer* g_server = nullptr;
// Turns null by itself when the form is destroyed, so a late request falls back to
// RestoreShownWindow instead of using a dead pointer.
QPointer<QObject> g_target;

QString SocketPath() {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // The user id in the fallback name keeps users of the shared temporary folder apart.
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/velmadmin-") + QString::number(::getuid());
  dir += QStringLiteral("/VelmAdmin");
  QDir().mkpath(dir);
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  return dir + QStringLiteral("/instance");
}

bool SameUser(qintptr fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel reports the peer's user id; a failed query counts as a different user.
  return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

bool TryToActivatePreviousInstance() {
  QLocalSocket s;
  s.connectToServer(SocketPath());
  // With no listener the caller goes on as the first copy.
  if (!s.waitForConnected(1000)) return false;
  if (!SameUser(s.socketDescriptor())) return false;
  s.write("restore\n");
  s.waitForBytesWritten(1000);
  // A copy busy with its own connection attempt answers late; it runs all the same.
  const bool answered = s.waitForReadyRead(3000) && s.readLine().startsWith("ok");
  s.disconnectFromServer();
  __DP(QStringLiteral("Login"), 1, answered ? QStringLiteral("A running copy was brought to the front")
                                             : QStringLiteral("A running copy was found; it has not answered yet"));
  return true;
}

namespace {

// Before the main window exists: the window the copy shows (its login dialog) comes to the front.
void RestoreShownWindow() {
  // A modal window blocks input to the others, so it is preferred over any visible top-level
  // window.
  QWidget* w = QApplication::activeModalWidget();
  if (!w)
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible()) {
        w = t;
        break;
      }
  __DP(QStringLiteral("Login"), 1, QStringLiteral("Bringing the window shown to the front at another copy's request"));
  if (!w) return;
  // Raising alone does not bring back a minimized window.
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

}  // namespace

void StartInstanceServer(QObject* mainForm) {
  // Set before the early return, so a second call can name the main form while the server keeps
  // running.
  g_target = mainForm;
  if (g_server) return;
  const QString path = SocketPath();
  g_server = new QLocalServer();
  g_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!g_server->listen(path)) {
    // A socket left by a copy that ended without closing it: take its place when nobody answers.
    QLocalSocket probe;
    // Listening also fails when a live copy holds the path; the probe tells the two cases apart,
    // and removing the socket without it would cut that copy off from later requests.
    probe.connectToServer(path);
    if (probe.waitForConnected(300)) return;
    QLocalServer::removeServer(path);
    if (!g_server->listen(path)) return;
  }
  QObject::connect(g_server, &QLocalServer::newConnection, [] {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* c = g_server->nextPendingConnection()) {
      QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
      if (!SameUser(c->socketDescriptor())) {
        c->abort();
        continue;
      }
      QObject::connect(c, &QLocalSocket::readyRead, c, [c] {
        // The request may arrive in pieces; an incomplete line stays buffered until the next
        // readyRead.
        if (!c->canReadLine()) return;
        if (c->readLine().startsWith("restore")) {
          if (g_target) {
            __DP(QStringLiteral("Login"), 1, QStringLiteral("Restoring the main window at another copy's request"));
            qtvcl::MessageBus::Post(g_target, VELM_RESTORE_INSTANCE, 0, 0);
          } else {
            RestoreShownWindow();
          }
          c->write("ok\n");
          c->flush();
        }
      });
    }
  });
}

void StopInstanceServer() {
  delete g_server;
  // Lets a later StartInstanceServer create a new server.
  g_server = nullptr;
}
