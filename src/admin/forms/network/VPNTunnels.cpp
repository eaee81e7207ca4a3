/*
 * Shows the router's active IPsec tunnels in a grid and its VPN log in a text box, and lets the
 * user refresh either one or have the router reset its counters or clear its log. Both windows
 * load their data in the constructor, before the saved placement is read, and store the placement
 * when they are destroyed. In the tunnel window RefreshData first reloads FTunnels and then copies
 * CellText into the grid, so a grid row is an index into that list. Reset and clear go to the
 * router first and are followed by a fresh read, so the screen shows what the router reports.
 */
#include "forms/network/VPNTunnels.h"

#include "common/Tools.h"
#include "common/VelmDateTimeUtils.h"
#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString VPNSecondsToTime(std::uint32_t seconds) {
  // Hours, minutes and seconds with the workstation's time separator; the hours unpadded.
  QString t = SmartSecondsToStrHMS(seconds);
  // Below 36000 seconds (ten hours) the hours are one digit behind a padding zero, which is cut:
  // 3725 comes as 01:02:05 and leaves as 1:02:05. From 36000 on both digits count and stay.
  if (seconds < 36000) t.remove(0, 1);
  return t;
}

QString VPNTimeText(std::uint32_t unixTime) {
  if (unixTime == 0) return QStringLiteral("Unused");
  // Shown as the system gives it, without a time-zone conversion.
  const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(unixTime), Qt::UTC);
  // The date and time worked out in UTC go into a new QDateTime that takes them as local time, so
  // the formatting has no offset to apply.
  return DateTimeToStr(QDateTime(t.date(), t.time()));
}

namespace vpnviews {

QString EncapsText(int v) { return v == 2 ? QStringLiteral("AH") : v == 3 ? QStringLiteral("ESP") : QStringLiteral("Unknown"); }
QString ModeText(int v) { return v == 2 ? QStringLiteral("Tunnel") : QStringLiteral("Unknown"); }
QString StateText(int v) {
  static const char* const kStates[] = {"Initial", "Mature", "Dying", "Dead"};
  // The range test must come before the lookup because v is the table index; a further state needs
  // both a text in the table and a higher bound here.
  return v >= 0 && v < 4 ? QLatin1String(kStates[v]) : QStringLiteral("Unknown");
}

}  // namespace vpnviews

TfrmVPNTunnels::TfrmVPNTunnels(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmVPNTunnels"));
  setWindowTitle(QStringLiteral("VPN Tunnels"));
  // Closing the window deletes it, so a pointer kept elsewhere is dead afterwards; the deletion is
  // also what saves the placement.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(760, 300);
  auto* v = new QVBoxLayout(this);
  sgTunnels = new VelmGrid::TVelmStringGrid(this);
  sgTunnels->setObjectName(QStringLiteral("sgTunnels"));
  // The order must match the cases in CellText, and the count of 13 is repeated in the loop below
  // and in RefreshData.
  const char* const captions[13] = {"Source Gateway", "Destination Gateway", "Encapsulation", "Mode", "State",
                                    "Creation time", "Age", "Total Lifetime", "Re-key Lifetime", "Key In Changed",
                                    "Key Out Changed", "In Bytes", "Out Bytes"};
  for (int i = 0; i < 13; ++i) {
    VelmGrid::TKGridColumn* col = sgTunnels->Columns()->Add();
    col->SetName(QStringLiteral("col%1").arg(i));
    col->SetCaption(QLatin1String(captions[i]));
    col->SetReadOnly(true);
    col->SetWidth(i < 2 ? 110 : 90);
  }
  sgTunnels->SetAutoSort(false);  // rows stand in the tunnel list's order
  sgTunnels->SetGridOptions((sgTunnels->GridOptions() | VelmGrid::goRangeSelect | VelmGrid::goColSizing) &
                            ~VelmGrid::TGridOptions(VelmGrid::goEditing));
  v->addWidget(sgTunnels);
  auto* b = new QHBoxLayout;
  btRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
  btResetCounters = new QPushButton(QStringLiteral("Reset &Counters"), this);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  b->addWidget(btRefresh);
  b->addWidget(btResetCounters);
  b->addStretch();
  b->addWidget(btCancel);
  b->addWidget(help);
  v->addLayout(b);
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Refresh"), this, [this] { RefreshData(); });
  menu->addAction(QStringLiteral("Reset Counters"), this, [this] { ResetCounters(); });
  // The menu is a child of the window, so the captured pointer lives as long as the window does;
  // exec takes x and y as screen coordinates.
  sgTunnels->OnContextPopup = [menu](QObject*, int x, int y) { menu->exec(QPoint(x, y)); };
  connect(btRefresh, &QPushButton::clicked, this, [this] { RefreshData(); });
  connect(btResetCounters, &QPushButton::clicked, this, [this] { ResetCounters(); });
  connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
  RefreshData();
  // Comes after the resize above, which thus serves as the default size.
  ReadFormPlacement(this, false);
}

// The widget and its children still exist here, since QWidget's own destructor runs later.
TfrmVPNTunnels::~TfrmVPNTunnels() { SaveFormPlacement(this); }

QString TfrmVPNTunnels::CellText(int col, int row) const {
  // Tunnels() treats an index outside the list as a programming error, so such rows are answered
  // here with an empty text.
  if (row < 0 || row >= FTunnels.Count()) return QString();
  const TActiveIPSecTunnelList::Entry& t = FTunnels.Tunnels(row);
  switch (col) {
    case 0: return QString::fromLocal8Bit(t.phase1_src);
    case 1: return QString::fromLocal8Bit(t.phase1_dst);
    case 2: return vpnviews::EncapsText(t.encapsulation);
    case 3: return vpnviews::ModeText(t.mode);
    case 4: return vpnviews::StateText(t.state);
    case 5: return VPNTimeText(t.tunnel_creation_time);
    case 6: return VPNSecondsToTime(t.current_age_in_seconds);
    // The hard lifetime stands under "Total Lifetime" and the soft one under "Re-key Lifetime".
    case 7: return VPNSecondsToTime(t.tunnel_hard_lifetime_in_seconds);
    case 8: return VPNSecondsToTime(t.tunnel_soft_lifetime_in_seconds);
    case 9: return VPNTimeText(t.timestamp_in);
    case 10: return VPNTimeText(t.timestamp_out);
    case 11: return QString::number(t.bytes_in);
    case 12: return QString::number(t.bytes_out);
    default: return QString();
  }
}

void TfrmVPNTunnels::RefreshData() {
  FTunnels.Velm_GetActiveIPSecTunnels();
  sgTunnels->BeginUpdate();
  // The rows must exist before the cells are written, and an empty list leaves the grid with no
  // rows.
  sgTunnels->SetRowCount(FTunnels.Count());
  for (int r = 0; r < FTunnels.Count(); ++r)
    for (int c = 0; c < 13; ++c) sgTunnels->SetCell(c, r, CellText(c, r));
  sgTunnels->EndUpdate();
}

void TfrmVPNTunnels::ResetCounters() {
  try {
    SWR_reset_active_ipsec_tunnels_counters();
  } catch (const EVelmError& e) {
    ShowError(e.Message());
    // After a failed reset the grid keeps the figures it had.
    return;
  }
  RefreshData();
}

TfrmVPNLog::TfrmVPNLog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmVPNLog"));
  setWindowTitle(QStringLiteral("VPN Log"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(600, 360);
  auto* v = new QVBoxLayout(this);
  mLog = new QPlainTextEdit(this);
  mLog->setObjectName(QStringLiteral("mLog"));
  mLog->setReadOnly(true);
  mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  v->addWidget(mLog);
  auto* b = new QHBoxLayout;
  btRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
  btClear = new QPushButton(QStringLiteral("Cl&ear"), this);
  btCopy = new QPushButton(QStringLiteral("&Copy"), this);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* p : {btRefresh, btClear, btCopy}) b->addWidget(p);
  b->addStretch();
  b->addWidget(btCancel);
  b->addWidget(help);
  v->addLayout(b);
  aCopy = new QAction(QStringLiteral("Copy"), this);
  aCopy->setShortcut(QKeySequence::Copy);
  aCopy->setEnabled(false);
  mLog->addAction(aCopy);
  // copyAvailable reports changes of the selection, so the action and the button are both set to
  // disabled by hand for the start, when nothing is selected.
  connect(mLog, &QPlainTextEdit::copyAvailable, aCopy, &QAction::setEnabled);
  connect(mLog, &QPlainTextEdit::copyAvailable, btCopy, &QPushButton::setEnabled);
  btCopy->setEnabled(false);
  connect(aCopy, &QAction::triggered, mLog, &QPlainTextEdit::copy);
  connect(btCopy, &QPushButton::clicked, mLog, &QPlainTextEdit::copy);
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Refresh"), this, [this] { RefreshData(); });
  menu->addAction(aCopy);
  menu->addAction(QStringLiteral("Clear"), this, [this] { ClearLog(); });
  mLog->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the position within the widget, while popup wants screen coordinates.
  connect(mLog, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& p) { menu->popup(mLog->mapToGlobal(p)); });
  connect(btRefresh, &QPushButton::clicked, this, [this] { RefreshData(); });
  connect(btClear, &QPushButton::clicked, this, [this] { ClearLog(); });
  connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
  RefreshData();
  ReadFormPlacement(this, false);
}

TfrmVPNLog::~TfrmVPNLog() { SaveFormPlacement(this); }

bool TfrmVPNLog::RefreshData() {
  // Zeroed because the failure path also hands it to vpn_log_Free, possibly before the call has
  // filled anything in.
  SWR::vpn_log r{};
  QString text;
  try {
    SWR_get_vpn_log(&r);
    for (std::uint32_t k = 0; k < r.lines.len; ++k) {
      // The text is copied into a QString, so it outlives the freeing of r; a null line becomes an
      // empty one.
      QString line = QString::fromLocal8Bit(r.lines.val[k].line ? r.lines.val[k].line : "");
      while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
      // Trailing white space, line ends included, was cut above, so each entry ends in exactly one
      // line break.
      text += line + QStringLiteral("\r\n");
    }
  } catch (const EVelmError& e) {
    SWR::vpn_log_Free(&r);
    ShowErrorDlg(QStringLiteral("Could not read \"VPN Log\"\r\nError: %1").arg(e.Message()));
    return false;
  }
  SWR::vpn_log_Free(&r);
  // Reached only after a successful read; on failure the previous log text stays on screen.
  mLog->setPlainText(text);
  return true;
}

void TfrmVPNLog::ClearLog() {
  try {
    SWR_clear_vpn_log();
  } catch (const EVelmError& e) {
    ShowError(e.Message());
    return;
  }
  RefreshData();
}
