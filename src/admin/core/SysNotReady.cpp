/*
 * Shows the state of a system that is not ready and lets the user leave, start emergency recovery
 * or open the support tunnel. While the window is visible a timer runs CheckStatus, which
 * refreshes both labels and decides whether the support button can be used. The Cancel and
 * recovery buttons close the window, and their modal result tells the caller what was chosen.
 */
#include "core/SysNotReady.h"

#include "core/Help.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/SystemController.h"
#include "qtvcl/DialogRunner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 1139;
}

TdlgSysNotReady::TdlgSysNotReady(const QString& address, QWidget* parent) : TVelmDialog(parent), m_address(address) {
  setObjectName(QStringLiteral("dlgSysNotReady"));
  setWindowTitle(QStringLiteral("Connection Error"));
  setProperty("HelpContext", kHelpContext);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("System Status : "), this), 0, 0);
  lblConnStatus = new QLabel(QStringLiteral("System is not ready"), this);
  lblConnStatus->setObjectName(QStringLiteral("lblConnStatus"));
  grid->addWidget(lblConnStatus, 0, 1);
  lblCSStatus = new QLabel(QStringLiteral("Retrieving Technical Support connection status..."), this);
  lblCSStatus->setObjectName(QStringLiteral("lblCSStatus"));
  grid->addWidget(lblCSStatus, 1, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Cancel"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setProperty("cancel", true);
  btnEmergRec = new QPushButton(QStringLiteral("Emergency Recovery"), this);
  btnEmergRec->setObjectName(QStringLiteral("btnEmergRec"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnCustSupport = new QPushButton(QStringLiteral("Technical Support"), this);
  btnCustSupport->setObjectName(QStringLiteral("btnCustSupport"));
  for (QPushButton* b : {btnOk, btnEmergRec, btnHelp, btnCustSupport}) {
    // Buttons in a QDialog are auto-default otherwise, and Enter could then trigger one unasked.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // Recovery is not started here: the window only closes with mrRetry, and the caller acts on it.
  connect(btnEmergRec, &QPushButton::clicked, this, [this] { done(mrRetry); });
  connect(btnCustSupport, &QPushButton::clicked, this, &TdlgSysNotReady::StartTechnicalSupport);
  // Once the main window exists the help module answers Help buttons; before it the window opens
  // its topic itself.
  connect(btnHelp, &QPushButton::clicked, this, [] {
    if (!TdmHelp::Instance()) TMainForm::ShowContextHelp(kHelpContext);
  });
  // Only sets the interval; the timer starts in showEvent and stops in hideEvent, so a hidden
  // window does not poll.
  tmDispTimer.setInterval(1000);
  connect(&tmDispTimer, &QTimer::timeout, this, &TdlgSysNotReady::CheckStatus);
}

QString TdlgSysNotReady::StatusText(int state) {
  static const char* const kTexts[] = {"Not Ready", "Registered", "Switch Ready", "Time Stable", "Updated",
                                       "DB Loaded", "VelmN Ready", "DB Ready", "AppData Ready", "Ready"};
  // The bound must match the number of texts: 9 gives "Ready", 10 gives an empty string.
  return state >= 0 && state < 10 ? QString::fromLatin1(kTexts[state]) : QString();
}

void TdlgSysNotReady::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  bool console = false;
  // The call fills `console` before && reads it, so the order of the operands matters. The button
  // needs both an emergency connection and console mode, and this is decided once per showing, not
  // on each tick.
  btnEmergRec->setEnabled(IsRecoveryModeAvailableEx(console) && console);
  // Fills the labels at once instead of leaving the initial texts until the first tick a second
  // later.
  CheckStatus();
  tmDispTimer.start();
}

void TdlgSysNotReady::hideEvent(QHideEvent* e) {
  tmDispTimer.stop();
  TVelmDialog::hideEvent(e);
}

void TdlgSysNotReady::CheckStatus() {
  try {
    const auto& call = SystemControllerCalls().GetNonReadySystemStatus;
    // An uninstalled call takes the same path as a failing one: the handler below shows the
    // connection as broken.
    if (!call) throw 0;
    lblConnStatus->setText(StatusText(call().Condition));
  } catch (...) {
    lblConnStatus->setText(QStringLiteral("Connection Broken"));
  }
  try {
    // Has its own try block, so a failure of one status query does not keep the other label from
    // being updated.
    QString text;
    const int status = CS_GetStatus_Emerg(m_address, text, -1);
    // The tunnel can be started only while none is running or connecting. Each tick decides this
    // anew, so the button comes back after a failed attempt once the status can be read.
    btnCustSupport->setEnabled(status == CS_NOT_RUNNING);
    lblCSStatus->setText(text);
  } catch (...) {
    lblCSStatus->setText(QString());
    btnCustSupport->setEnabled(false);
  }
}

void TdlgSysNotReady::StartTechnicalSupport() {
  // Works on a copy of the palette, which takes effect only when it is set again at the end, for
  // success and failure alike.
  QPalette p = btnCustSupport->palette();
  try {
    const auto& call = SystemControllerCalls().CSConnectEmerg;
    if (!call) throw 0;
    call(m_address.toLocal8Bit(), Globals().optTechSupport.toLocal8Bit(), -1);
    p.setColor(QPalette::ButtonText, Qt::black);
  } catch (...) {
    lblCSStatus->setText(QStringLiteral("Attempt to initiate Technical Support connection failed"));
    p.setColor(QPalette::ButtonText, Qt::red);
    // Holds until the next CheckStatus, which sets both the button and the label again.
    btnCustSupport->setEnabled(false);
  }
  btnCustSupport->setPalette(p);
}

int ShowSysNotReadyWindow(const QString& address) {
  TdlgSysNotReady dlg(address);
  return qtvcl::DialogRunner::ExecModal(&dlg);
}
