/*
 * Publishes this program on a per-user local socket and builds one toggle button and menu entry
 * for each group member, so that choosing an entry brings that member's program forward or starts
 * it. Both sides derive the socket name with the same function, and a "restore" line answered by
 * "ok" is the whole exchange. Update rebuilds everything from the global group: the socket first,
 * then the old widgets out and the new ones in, and last the width pass, which folds buttons that
 * do not fit into a menu. Entries are known by member index, so buttons, actions and members have
 * to run in step.
 */
#include "forms/cluster/GroupAdminSwitch.h"

#include "common/FileVersionInfo.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Falls back to a folder with the user id in its name, such as /tmp/velmadmin-1000/VelmAdmin, when
// XDG_RUNTIME_DIR is unset or empty. mkpath accepts a folder that already exists, so this can run
// for each name that is built.
QString RuntimeFolder() {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/velmadmin-") + QString::number(::getuid());
  dir += QStringLiteral("/VelmAdmin");
  QDir().mkpath(dir);
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  return dir;
}

// Compares the user id the kernel reports for the other end of the socket with our own. A failed
// query counts as a different user. Both the asking and the answering side call it before they
// exchange a line.
bool SameUser(qintptr fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

// The three-value arg() fills its places in one pass, so a "%1" inside a group name is not
// expanded again. A slash would otherwise split the path: group "R&D/1" becomes "R_D_1".
QString AdminInstanceName(const QString& version, const QString& group, const QString& member) {
  QString name = QStringLiteral("VelmAdmin v%1 g%2 l%3").arg(version, group, member);
  // A name of the folder, whatever the group and member are called.
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ._-]")), QStringLiteral("_"));
  // Qt's local sockets take a name that starts with a slash as the full path of the socket file.
  return RuntimeFolder() + QLatin1Char('/') + name;
}

// Blocks the calling thread for up to about five seconds: one to connect, one to write, three for
// the answer. Silence, another first word or a peer of another user gives false, and
// OnActionExecute then starts a new program.
bool ActivateAdminInstance(const QString& name) {
  QLocalSocket s;
  s.connectToServer(name);
  if (!s.waitForConnected(1000) || !SameUser(s.socketDescriptor())) return false;
  s.write("restore\n");
  s.waitForBytesWritten(1000);
  const bool answered = s.waitForReadyRead(3000) && s.readLine().startsWith("ok");
  s.disconnectFromServer();
  return answered;
}

TGroupAdminSwitch::TGroupAdminSwitch(QMainWindow* mainForm, QMenu* menu, QToolBar* bar)
    : FMainForm(mainForm), FParent(bar), FMenuItem(menu) {
  StartInstance = [](const QString& address, const QString& user, const QString& password, int& error) {
    return StartNewInstance(address, user, password, error);
  };
}

TGroupAdminSwitch::~TGroupAdminSwitch() {
  Clear();
  delete FServer;
}

// Scales from a base of 96 dpi and cuts off the fraction: 48 gives 60 at 120 dpi. Without a
// primary screen the value comes back unchanged.
int TGroupAdminSwitch::AdjustDPI(int value) const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return int(value * dpi / 96.0);
}

// The old server goes first, so a program without a role stops answering, and the new name can be
// listened on even when it equals the old one.
void TGroupAdminSwitch::CreateAdminID() {
  delete FServer;
  FServer = nullptr;
  FPublished.clear();
  const TVelmGroupsAll& g = GlobalVelmGroup();
  if (g.MyRole() == 0) return;
  const QString name = AdminInstanceName(GetProductVersion2(), g.Group->name, g.MyName());
  auto* server = new QLocalServer;
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) {
    // A socket file left by a program that ended without closing it makes the first listen fail;
    // it is removed and listen is tried once more.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
      delete server;  // nothing published: others start a new program instead
      return;
    }
  }
  QPointer<QMainWindow> form = FMainForm;
  // The server is the context object, so the handler ends with it. The window is held by QPointer
  // because it may be gone when a request arrives.
  QObject::connect(server, &QLocalServer::newConnection, server, [server, form] {
    while (QLocalSocket* c = server->nextPendingConnection()) {
      QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
      if (!SameUser(c->socketDescriptor())) {
        c->abort();
        continue;
      }
      QObject::connect(c, &QLocalSocket::readyRead, c, [c, form] {
        // Another line gets no answer, and the asking side runs into its timeout.
        if (!c->readLine().startsWith("restore")) return;
        if (form) NotifyAllForms(VELM_RESTORE_INSTANCE, 0, 0);
        c->write("ok\n");
        c->flush();
      });
    }
  });
  FServer = server;
  FPublished = name;
}

// Buttons and actions have the tool bar as parent, not this object, so they would stay on the bar
// after a rebuild unless deleted here. FButtons is only emptied, since its widgets went with their
// bar actions.
void TGroupAdminSwitch::Clear() {
  for (const QPointer<QAction>& a : FButtonActions) delete a.data();  // with its button
  FButtonActions.clear();
  FButtons.clear();
  for (QAction* a : FActions) delete a;
  FActions.clear();
  delete FGroupActions;
  FGroupActions = nullptr;
  if (FMenuItem) FMenuItem->clear();
  FOurIndex = -1;
}

void TGroupAdminSwitch::Update() {
  CreateAdminID();
  Clear();
  FActive = false;
  int role = 0;
  try {
    // An exception leaves role at 0, which gives no buttons and a hidden menu entry.
    role = GetGroupRole();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  if (role != 0 && FParent) {
    FActive = true;
    const TVelmGroupsAll& g = GlobalVelmGroup();
    FGroupActions = new QActionGroup(this);
    FGroupActions->setExclusive(true);
    int widest = 0;
    const QFontMetrics fm(FParent->font());
    for (int i = 0; i < g.Group->Members()->Count(); ++i) {
      const QString name = g.Group->Members()->GetItem(i)->name;
      auto* a = new QAction(name, FParent);
      a->setObjectName(QStringLiteral("aSwitch%1").arg(i));
      a->setCheckable(true);
      a->setData(i);
      a->setToolTip(QStringLiteral("Switch to Velm Administrator for %1").arg(name));
      FGroupActions->addAction(a);
      connect(a, &QAction::triggered, this, [this, i] { OnActionExecute(i); });
      if (name == g.MyName()) {
        FOurIndex = i;
        a->setChecked(true);
      }
      FActions << a;
      if (FMenuItem) FMenuItem->addAction(a);
      auto* b = new QToolButton(FParent);
      b->setDefaultAction(a);
      FButtonActions << FParent->addWidget(b);
      FButtons << b;
      widest = qMax(widest, fm.horizontalAdvance(name));
    }
    for (QToolButton* b : FButtons) b->setFixedWidth(AdjustDPI(48) + widest);
    // The new buttons carry no overflow menu yet, so the index remembered for the previous set
    // must not survive into the width pass.
    FOldLastVisible = -1;
    UpdateWidth(FParent->width());
  }
  if (FMenuItem) FMenuItem->menuAction()->setVisible(FActive);
}

// The first button stays visible however narrow the bar is. With three buttons of 100 and a width
// of 250 the running sums are 200 and 300, so button 1 is the last visible one and its menu lists
// entries 1 and 2.
void TGroupAdminSwitch::UpdateWidth(int width) {
  if (FButtons.isEmpty()) return;
  int lastVisible = 0;
  int right = FButtons[0]->width();
  FButtonActions[0]->setVisible(true);
  for (int i = 1; i < FButtons.size(); ++i) {
    right += FButtons[i]->width();
    const bool fits = right <= width;
    FButtonActions[i]->setVisible(fits);
    if (fits) lastVisible = i;
  }
  // The button that carried the overflow menu becomes a plain one again before another button
  // takes over.
  if (lastVisible != FOldLastVisible && FOldLastVisible >= 0 && FOldLastVisible < FButtons.size()) {
    QToolButton* old = FButtons[FOldLastVisible];
    delete old->menu();
    old->setMenu(nullptr);
    old->setPopupMode(QToolButton::DelayedPopup);
  }
  if (lastVisible == FButtons.size() - 1) {
    FOldLastVisible = -1;
    return;
  }
  if (lastVisible == FOldLastVisible) return;
  QToolButton* b = FButtons[lastVisible];
  auto* menu = new QMenu(b);
  for (int i = lastVisible; i < FActions.size(); ++i) menu->addAction(FActions[i]);
  b->setMenu(menu);
  b->setPopupMode(QToolButton::MenuButtonPopup);
  FOldLastVisible = lastVisible;
}

void TGroupAdminSwitch::OnActionExecute(int index) {
  const TVelmGroupsAll& g = GlobalVelmGroup();
  // The index was captured when the buttons were built, while the group is read now and may have
  // become shorter.
  if (index < 0 || index >= g.Group->Members()->Count()) return;
  const KDB_VelmGroups::TVelmGroupMember* m = g.Group->Members()->GetItem(index);
  const QString name = AdminInstanceName(GetProductVersion2(), g.Group->name, m->name);
  if (index == FOurIndex || (!FPublished.isEmpty() && name == FPublished)) {
    // This program's own entry: its answering socket lives on this thread, so a round trip to
    // it could never be answered; it comes to the front directly.
    if (FMainForm) NotifyAllForms(VELM_RESTORE_INSTANCE, 0, 0);
  } else if (!ActivateAdminInstance(name)) {
    TConnection* c = VelmConnection();
    int error = 0;
    // The login travels through the user's private hand-over record, not the command line.
    if (!StartInstance(m->address, c ? c->LoginName() : QString(), c ? c->Password() : QString(), error))
      ShowErrorDlg(QStringLiteral("Error starting admin for %1: %2.").arg(m->name).arg(error));
  }
  // The click has checked the chosen entry; checking our own again makes the exclusive group
  // uncheck the other one.
  if (FOurIndex >= 0 && FOurIndex < FActions.size()) FActions[FOurIndex]->setChecked(true);
}

void InstallGroupAdminSwitch() {
  // Passes on a factory only; a switch is built when that is called.
  SetAdminSwitchFactory([](QMainWindow* mainForm, QMenu* menu, QToolBar* bar) -> std::unique_ptr<TAdminSwitch> {
    return std::make_unique<TGroupAdminSwitch>(mainForm, menu, bar);
  });
}
