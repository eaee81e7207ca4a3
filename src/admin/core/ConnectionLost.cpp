/*
 * Runs the modal window shown while the connection is down and the new login once it is back. The
 * window's timer starts a worker thread that makes one restore attempt and posts the result, and
 * that notice arms the timer for the next attempt. DoConnectionRestored stops this cycle, closes
 * the window, re-enables what DisableAllForms turned off and logs in again. Until then the user's
 * only way out of the window is to end the program.
 */
#include "core/ConnectionLost.h"

#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/StartupHooks.h"
#include "core/UTCResident.h"
#include "core/VelmConnection.h"
#include "common/DebugOutput.h"
#include "common/Tools.h"
#include "common/VelmIni.h"
#include "qtvcl/MessageBus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

bool g_ignore = false;
TConnectionLostDlg* g_dlg = nullptr;
// QPointer turns null when a window is deleted, so windows that vanish while disabled are skipped
// later.
QList<QPointer<QWidget>> g_disabled;
bool g_disabledSet = false;
int g_retryMs = 2000;

void Log(int level, const QString& text) { __DP(QStringLiteral("ConnectionLost"), level, text); }

// Ends the process at once with code 1: no destructors run, and a worker still inside the library
// isn't waited for.
void Farewell() {
  Log(2, QStringLiteral("Farewell..."));
  std::_Exit(1);
}

void reconnect() {
  Log(2, QStringLiteral("Reconnect"));
  TConnection* c = VelmConnection();
  const QString system = LoadedSystemKey();
  bool ok = false;
  if (c) {
    bool was = false;
    TVelmGlobals& g = Globals();
    ok = c->Login(c->LoginName(), c->Password(), g.CurrLogUsrAdminProfileIdBox, g.CurrLogUsrAdminProfileIdDb, was);
    if (!ok) {
      // Second try, after the direct login has failed. The connection object may be another one
      // afterwards, so VelmConnection() is asked again below.
      const QString name = c->LoginName(), pw = c->Password();
      ok = Login(name, pw, g.optVelmBoxIPAddress, false);
    }
  }
  if (!ok) {
    QApplication::quit();
    return;
  }
  if ((c = VelmConnection())) c->SetBroken(false);
  // The profile's read may let the windows paint: it comes before the central lists are freed,
  // and the windows hear of the reload right after.
  LoadAdminProfile();
  ClearGlobalClasses();
  Globals().VelmConnected = true;
  Log(2, QStringLiteral("Reconnect notification"));
  // A login to another system through the dialog has told the windows already.
  if (LoadedSystemKey() == system) {
    NotifyAllForms(VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
    NotifyAllForms(VELM_ADMIN_LOGIN, 0, 0);
  }
  // The library's UI-test server belongs to the connection: the controller learns the new one.
  ConnectToUTC();
}

}  // namespace

void SetIgnoreLostConnection(bool value) { g_ignore = value; }
bool IgnoreLostConnection() { return g_ignore; }
TConnectionLostDlg* ConnectionLostDlg() { return g_dlg; }
void TConnectionLostDlg::SetRetryInterval(int ms) { g_retryMs = ms; }

void DisableAllForms() {
  if (g_disabledSet) return;
  g_disabledSet = true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isEnabled()) {
      // Only windows enabled at this moment are noted, so one that was disabled before stays
      // disabled after DoConnectionRestored.
      g_disabled.append(w);
      w->setEnabled(false);
    }
}

void DoConnectionLost() {
  Log(2, QStringLiteral("DoConnectionLost"));
  if (g_ignore) {
    Log(2, QStringLiteral("DoConnectionLost ignored"));
    return;
  }
  if (g_dlg) {
    Log(1, QStringLiteral("ConnectionLostDlg assumed already running"));
    return;
  }
  Log(2, QStringLiteral("Creating ConnectionLostDlg"));
  auto* dlg = new TConnectionLostDlg(QApplication::activeWindow());
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setModal(true);
  CenterOnMainWindow(dlg);
  // Blocks in the dialog's own event loop until the dialog is ended. It is deleted on close, so
  // dlg mustn't be used after this line.
  dlg->exec();
}

void DoConnectionRestored() {
  // Losses reported during the new login are ignored; otherwise DoConnectionLost could open
  // another window in the middle of it.
  g_ignore = true;
  Log(2, QStringLiteral("DoConnectionRestored"));
  if (g_dlg) {
    // Has to come before close(), which closeEvent() refuses as long as m_restored is false.
    g_dlg->StopRestoreAttempts();
    Log(2, QStringLiteral("Hiding ConnectionLostDlg"));
    g_dlg->hide();
    g_dlg->done(mrOk);
    g_dlg->close();
  }
  if (g_disabledSet) {
    for (auto& w : g_disabled)
      if (w) w->setEnabled(true);
    g_disabled.clear();
    g_disabledSet = false;
  }
  reconnect();
  Log(2, QStringLiteral("Leaving DoConnectionRestored"));
  g_ignore = false;
}

TConnectionLostDlg::TConnectionLostDlg(QWidget* parent) : TVelmDialog(parent) {
  Log(2, QStringLiteral("ConnectionLostDlg created"));
  g_dlg = this;
  setWindowTitle(QStringLiteral("Connection lost"));
  // These flags give a title bar without a close button, which leaves the Exit button as the
  // visible way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("Trying to restore connection..."), this));
  // The busy animation: a bar without range moves for as long as the window is up.
  auto* busy = new QProgressBar(this);
  busy->setObjectName(QStringLiteral("Animate"));
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  lay->addWidget(busy);
  m_elapsed = new QLabel(QStringLiteral("00.00"), this);
  m_elapsed->setObjectName(QStringLiteral("ElapsedTimeText"));
  lay->addWidget(m_elapsed);
  m_exit = new QPushButton(QStringLiteral("Exit"), this);
  m_exit->setObjectName(QStringLiteral("bExit"));
  lay->addWidget(m_exit, 0, Qt::AlignRight);
  connect(m_exit, &QPushButton::clicked, this, [] { Farewell(); });
  m_startTime = QDateTime::currentDateTime();
  m_restoreTimer.setInterval(g_retryMs);
  m_timeTimer.setInterval(1000);
  connect(&m_restoreTimer, &QTimer::timeout, this, &TConnectionLostDlg::OnRestoreTimer);
  connect(&m_timeTimer, &QTimer::timeout, this, &TConnectionLostDlg::OnTimeTimer);
  m_restoreTimer.start();
  m_timeTimer.start();
}

TConnectionLostDlg::~TConnectionLostDlg() {
  Log(2, QStringLiteral("ConnectionLostDlg: Destroy"));
  // Destroying a std::thread that is still joinable ends the program, so the join is needed even
  // after the worker has finished. It blocks until a running attempt returns.
  if (m_attempt.joinable()) m_attempt.join();
  if (g_dlg == this) g_dlg = nullptr;
}

void TConnectionLostDlg::StopRestoreAttempts() {
  Log(2, QStringLiteral("ConnectionLostDlg: stopping restore attempts"));
  // Also keeps a notice already on its way from starting the timer again.
  m_restored = true;
  m_restoreTimer.stop();
  Log(2, QStringLiteral("ConnectionLostDlg: timer disabled"));
}

void TConnectionLostDlg::OnTimeTimer() {
  m_elapsed->setText(DurationAsStr(m_startTime, QDateTime::currentDateTime(), QLatin1Char(':'), false));
  raise();
}

void TConnectionLostDlg::OnRestoreTimer() {
  Log(2, QStringLiteral("ConnectionLostDlg: timer event"));
  // Stopped for the length of the attempt, so two never overlap; event() starts it again when the
  // result comes. With 2000 ms and an attempt of 5 s, attempts begin about 7 s apart.
  m_restoreTimer.stop();
  Log(2, QStringLiteral("ConnectionLostDlg: timer disabled"));
  TryToRestoreConnection();
}

void TConnectionLostDlg::TryToRestoreConnection() {
  Log(2, QStringLiteral("TryToRestoreConnection"));
  // Assigning to a joinable std::thread would end the program, so the previous worker is joined
  // first.
  if (m_attempt.joinable()) m_attempt.join();
  Log(2, QStringLiteral("RestorationThread.Create"));
  // The worker's only call is the library's restoration; it reports back by a posted notice.
  // The window joins the worker before it goes, so the post always finds it.
  m_attempt = std::thread([this] {
    Log(2, QStringLiteral("RestorationThread.Execute"));
    bool compatible = true;
    Log(2, QStringLiteral("restoring connection"));
    compatible = RestoreLibraryConnection();
    qtvcl::MessageBus::Post(this, kRestoreNoticeMsg, 0, compatible ? 1 : 0);
  });
}

bool TConnectionLostDlg::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    auto* m = static_cast<qtvcl::BusMessageEvent*>(e);
    if (m->Message().Msg == kRestoreNoticeMsg) {
      Log(2, QStringLiteral("ConnectionLostDlg: restore time message"));
      if (!m_restored) m_restoreTimer.start();
      Log(2, QStringLiteral("ConnectionLostDlg: timer enabled = ") + (m_restored ? "False" : "True"));
      // A zero in the low byte is the worker's false result and ends the program. A 1 doesn't
      // close the window: that is left to DoConnectionRestored.
      if ((m->Message().LParam & 0xFF) == 0) Farewell();
      return true;
    }
    return true;  // this window takes no part in the program's broadcasts
  }
  return TVelmDialog::event(e);
}

void TConnectionLostDlg::closeEvent(QCloseEvent* e) {
  if (!m_restored) {
    e->ignore();
    return;
  }
  Log(2, QStringLiteral("ConnectionLostDlg: Close"));
  TVelmDialog::closeEvent(e);
}

// Escape arrives here rather than in closeEvent(), so it needs the same guard.
void TConnectionLostDlg::reject() {
  if (m_restored) TVelmDialog::reject();
}
