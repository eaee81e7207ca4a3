/*
 * Shows the system's SIP counters in a fixed-size window that deletes itself when closed. The
 * constructor builds the widgets, reads the clock difference, fills in the first values through
 * Refresh and then applies the user's rights. From then on the window is driven by bus messages:
 * the timer message reads the counters again, and a new login checks the rights again. Clearing
 * asks first, resets the counters on the system and refreshes at once. A failed library call is
 * shown to the user and leaves the last values in place.
 */
#include "SIPMonitor.h"
#include "core/GlobalConversions.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "uilib/system/SystemExports.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// 93784 seconds give 1 day with a rest of 7384, which is 2 h 3 m 4 s. The word "day" stays
// singular for every count.
QString SIPMonitorElapsedText(qint64 seconds) {
  // The difference can come out negative when the two clocks do not agree exactly; it is then
  // shown as zero.
  if (seconds < 0) seconds = 0;
  const qint64 days = seconds / 86400;
  const qint64 rest = seconds % 86400;
  return QStringLiteral("%1 day  %2 h %3 m %4 s").arg(days).arg(rest / 3600).arg(rest / 60 % 60).arg(rest % 60);
}

TfrmSIPMonitor::TfrmSIPMonitor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSIPMonitor"));
  // The window frees itself on close, so it must be created with new, and a plain pointer to it is
  // invalid afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Failed registration attempts"), this));
  lbFailedRegValue = new QLabel(QStringLiteral("0"), this);
  lbFailedRegValue->setObjectName(QStringLiteral("lbFailedRegValue"));
  top->addWidget(lbFailedRegValue);
  top->addStretch(1);
  root->addLayout(top);

  dgStatistics = new QTableWidget(3, 7, this);
  dgStatistics->setObjectName(QStringLiteral("dgStatistics"));
  dgStatistics->horizontalHeader()->hide();
  dgStatistics->verticalHeader()->hide();
  dgStatistics->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgStatistics->setSelectionMode(QAbstractItemView::NoSelection);
  dgStatistics->setFocusPolicy(Qt::NoFocus);
  dgStatistics->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dgStatistics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Column 0 takes the width the six counter columns leave.
  dgStatistics->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c <= 6; ++c) dgStatistics->setColumnWidth(c, 50);
  // The table takes ownership of each item. Every counter cell must get one here, because Refresh
  // calls `item()` on it without a check and that returns null for a cell never set.
  auto cell = [this](int r, int c, const QString& text, Qt::Alignment align) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    item->setForeground(Qt::black);
    dgStatistics->setItem(r, c, item);
  };
  cell(0, 0, QString(), Qt::AlignLeft | Qt::AlignVCenter);
  cell(1, 0, QStringLiteral("Responses Tx"), Qt::AlignLeft | Qt::AlignVCenter);
  cell(2, 0, QStringLiteral("Responses Rx"), Qt::AlignLeft | Qt::AlignVCenter);
  // Column c stands for response class c; Refresh reads the matching counter at index c - 1.
  for (int c = 1; c <= 6; ++c) {
    cell(0, c, QStringLiteral("%1xx").arg(c), Qt::AlignCenter);
    cell(1, c, QStringLiteral("0"), Qt::AlignCenter);
    cell(2, c, QStringLiteral("0"), Qt::AlignCenter);
  }
  // Exactly three rows plus the frame above and below. The scroll bars are off, so a lower height
  // would leave part of a row out of reach.
  dgStatistics->setFixedHeight(3 * dgStatistics->rowHeight(0) + 2 * dgStatistics->frameWidth());
  root->addWidget(dgStatistics);

  auto* times = new QGridLayout;
  times->addWidget(new QLabel(QStringLiteral("Counters last cleared"), this), 0, 0);
  lbLastCleared = new QLabel(this);
  lbLastCleared->setObjectName(QStringLiteral("lbLastCleared"));
  times->addWidget(lbLastCleared, 0, 1);
  times->addWidget(new QLabel(QStringLiteral("Elapsed"), this), 1, 0);
  lbElapsed = new QLabel(this);
  lbElapsed->setObjectName(QStringLiteral("lbElapsed"));
  times->addWidget(lbElapsed, 1, 1);
  times->setColumnStretch(1, 1);
  root->addLayout(times);

  auto* buttons = new QHBoxLayout;
  btnClear = new QPushButton(QStringLiteral("Cl&ear"), this);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  buttons->addWidget(btnClear);
  buttons->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  root->addLayout(buttons);
  connect(btnClear, &QPushButton::clicked, this, &TfrmSIPMonitor::ClearClick);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

  setFixedSize(460, 230);
  // Must come before Refresh, which subtracts it. The value is in days: a system clock one hour
  // ahead gives 1/24, which Refresh turns into 3600000 milliseconds.
  FTimeDifference = GetTimeDifference();
  Refresh();
  ReadFormPlacement(this, true);
  ApplyRights();
}

TfrmSIPMonitor::~TfrmSIPMonitor() = default;

// Runs again after a new login, since the new user may have other rights. Without the right to
// modify, the counters can still be read but not cleared.
void TfrmSIPMonitor::ApplyRights() {
  const bool may = Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artSIPStatus);
  setWindowTitle(GetFormCaption(QStringLiteral("SIP Monitor"), may));
  btnClear->setEnabled(may);
}

void TfrmSIPMonitor::Refresh() {
  // A tick posted before a logout and served after it has no system to ask: the values stay.
  if (!Globals().VelmConnected) return;
  SIPStatisticsRecord stats{};
  try {
    // On failure the function returns before any label is touched, so old and new values are never
    // mixed on screen.
    SL_GetSIPStatistics(&stats);
  } catch (const EVelmDllException& e) {
    // The last values stay on screen.
    ShowDLLException(e);
    return;
  }
  lbFailedRegValue->setText(QString::number(stats.failedRegAtt));
  for (int c = 1; c <= 6; ++c) {
    dgStatistics->item(1, c)->setText(QString::number(stats.responcesTNxx[c - 1]));
    dgStatistics->item(2, c)->setText(QString::number(stats.responcesRNxx[c - 1]));
  }
  // The system's clock moved onto this computer's.
  FLastCleared = UnixToLocalTime(qint64(stats.reset_time)).addMSecs(-qint64(FTimeDifference * 86400000.0));
  const QLocale locale;
  lbLastCleared->setText(locale.toString(FLastCleared, QLocale::ShortFormat));
  // Both times are on this computer's clock by now, so the offset between the two machines does
  // not distort the elapsed time.
  lbElapsed->setText(SIPMonitorElapsedText(FLastCleared.secsTo(QDateTime::currentDateTime())));
}

void TfrmSIPMonitor::ClearClick() {
  if (ShowQuestionDlg(QStringLiteral("Do you want to clear counters?")) != mrYes) return;
  try {
    SL_ResetSIPStatistics();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  // Shows the new state at once instead of at the next tick.
  Refresh();
}

// Stores the placement that the constructor reads back the next time the window opens.
void TfrmSIPMonitor::closeEvent(QCloseEvent* e) {
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

// Every bus message counts as handled, including those ignored here; all other events go on to
// QWidget.
bool TfrmSIPMonitor::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_MONITOR_TIMER: Refresh(); break;
      case VELM_ADMIN_RELOGIN: ApplyRights(); break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}
