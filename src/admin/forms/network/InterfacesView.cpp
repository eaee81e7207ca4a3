/*
 * Lists the router's interfaces in a seven-column table and opens the information window for the
 * chosen one. The text comes from the circuit state manager through GetIfGridColText, where row 0
 * is the captions and row n is the manager's entry n - 1, while the table widget counts its data
 * rows from 0. A poll message reaching event() makes RefreshInterfaceGrid rewrite the cells.
 * Enter, Space, a double click and the menu item all trigger one action, which ends in
 * ShowIfaceInfo with the current row's name.
 */
#include "forms/network/InterfacesView.h"

#include "common/FormUtils.h"
#include "core/InternMessages.h"
#include "core/PollManagement.h"
#include "core/WindowRegistry.h"
#include "forms/network/SWRConsts.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <algorithm>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

// The class and its property are looked up by text, so renaming either one in TdlgInterfaceInfo
// would still compile but find no window. False comes back only when no window was open for the
// name and the registry returned null.
bool ShowIfaceInfo(const QString& ifname) {
  // The open window keeps its frame's placement; MDI windows show through ShowMDI.
  if (QWidget* w = qtvcl::MdiFrame::FindByStrProp("TdlgInterfaceInfo", "IfaceName", ifname)) {
    ShowMDI(w);
    return true;
  }
  return TWindowRegistry::InvokeByProperty(QStringLiteral("TdlgInterfaceInfo"), "IfaceName", ifname, nullptr) != nullptr;
}

namespace ifview {

// Lower bounds in pixels for the starting widths of columns 0 to 6; AdjustLastColumn later
// replaces the last one.
const int kWidths[7] = {107, 72, 118, 64, 80, 64, 64};

// Forwards Enter and Space (without modifiers) to the information action.
class GridKeys : public QObject {
public:
  GridKeys(QObject* parent, QAction* action) : QObject(parent), FAction(action) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // The keypad modifier is left out of the mask, so Enter on the numeric keypad counts as
      // plain too.
      const bool plain = (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
      if (plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space)) {
        FAction->trigger();
        // True ends the key's handling here, so the table doesn't act on it as well.
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

private:
  QAction* FAction;
};

}  // namespace ifview

TfrmInterfacesView::TfrmInterfacesView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmInterfacesView"));
  setWindowTitle(QStringLiteral("Interfaces"));
  // Closing destroys the view along with its child action, menu and state manager, so a raw
  // pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 300);
  auto* v = new QVBoxLayout(this);
  IfGrid = new QTableWidget(this);
  IfGrid->setObjectName(QStringLiteral("IfGrid"));
  IfGrid->setColumnCount(7);
  IfGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  IfGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  IfGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  IfGrid->verticalHeader()->hide();
  IfGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The header row's captions bold, from the left as the cells; a column is never narrower than
  // its caption.
  QFont bold = IfGrid->horizontalHeader()->font();
  bold.setBold(true);
  IfGrid->horizontalHeader()->setFont(bold);
  IfGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const QFontMetrics fm(bold);
  for (int c = 0; c < 7; ++c)
    IfGrid->setColumnWidth(c, std::max(ifview::kWidths[c], fm.horizontalAdvance(GetIfGridColText(c, 0)) + 16));
  v->addWidget(IfGrid);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  EHSHelpButton1 = new QPushButton(QStringLiteral("Help"), this);
  btClose = new QPushButton(QStringLiteral("Cancel"), this);
  btClose->setProperty("cancel", true);  // Escape presses it
  btClose->setObjectName(QStringLiteral("btClose"));
  bottom->addWidget(btClose);
  bottom->addWidget(EHSHelpButton1);
  v->addLayout(bottom);

  aCallIfInfoForm = new QAction(QStringLiteral("Interface Information"), this);
  aCallIfInfoForm->setObjectName(QStringLiteral("aCallIfInfoForm"));
  IfGridPopup = new QMenu(this);
  IfGridPopup->setObjectName(QStringLiteral("IfGridPopup"));
  // The menu's one item runs the action and follows its text and state.
  auto* item = InterfaceInformation1 = new QAction(aCallIfInfoForm->text(), IfGridPopup);
  item->setObjectName(QStringLiteral("InterfaceInformation1"));
  connect(item, &QAction::triggered, aCallIfInfoForm, &QAction::trigger);
  // The menu item is a separate action, so changing it here doesn't raise this signal again.
  connect(aCallIfInfoForm, &QAction::changed, item, [this, item] {
    item->setText(aCallIfInfoForm->text());
    item->setEnabled(aCallIfInfoForm->isEnabled());
  });
  IfGridPopup->addAction(item);
  connect(aCallIfInfoForm, &QAction::triggered, this, [this] { aCallIfInfoFormExecute(); });
  connect(IfGrid, &QTableWidget::cellDoubleClicked, this, [this] { aCallIfInfoForm->trigger(); });
  connect(IfGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const int row = IfGrid->rowAt(p.y());
    // rowAt gives -1 below the last row.
    if (row < 0) return;
    // The action works on the current row, so the row under the mouse must become current before
    // the menu opens.
    IfGrid->selectRow(row);
    // With no interfaces the table still has one row of dashes; 0 < 0 fails there and no menu
    // appears.
    if (row < DataRowCount()) IfGridPopup->popup(IfGrid->viewport()->mapToGlobal(p));
  });
  IfGrid->installEventFilter(new ifview::GridKeys(this, aCallIfInfoForm));
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);

  // The manager must exist before the first refresh, which takes its row count from it. The width
  // loop above can run earlier because it asks only for row 0, answered without the manager.
  FCircuitStateMnngr = new TCircuitsStateManager(this);
  RefreshInterfaceGrid();
}

TfrmInterfacesView::~TfrmInterfacesView() = default;

int TfrmInterfacesView::DataRowCount() const { return FCircuitStateMnngr ? FCircuitStateMnngr->AnyStatesCount() : 0; }

QString TfrmInterfacesView::GetIfGridColText(int col, int row) const {
  static const char* const kNames[7] = {"Name", "Type", "Speed", "State", "Duplex", "Tx Load %", "Rx Load %"};
  if (col < 0 || col > 6) return QString();
  if (row == 0) return QLatin1String(kNames[col]);
  if (row < 1 || row > DataRowCount()) return QStringLiteral("-");
  const SWR::BriefIfState& s = FCircuitStateMnngr->AnyStates(row - 1);
  switch (col) {
    case 0: return QString::fromUtf8(s.ifname ? s.ifname : "");
    case 1: return GetIfTypeName(FCircuitStateMnngr->AnyInfo(row - 1).type);
    case 2: return GetSpeedStr(s.speed);
    case 3: return GetIfStateName(s.state);
    case 4: return GetDuplexFullHalf(std::uint32_t(s.duplex));
    // Loads are held in tenths of a percent: 125 shows as "12.5".
    case 5: return QString::number(s.tx_load / 10.0, 'f', 1);
    default: return QString::number(s.rx_load / 10.0, 'f', 1);
  }
}

void TfrmInterfacesView::RefreshInterfaceGrid() {
  const int rows = DataRowCount() + 1;  // with the header row, as the grid counts them
  const int current = IfGrid->currentRow();
  QStringList header;
  for (int c = 0; c < 7; ++c) header << GetIfGridColText(c, 0);
  IfGrid->setHorizontalHeaderLabels(header);
  // One row stays even when the list is empty: no interfaces give rows = 1 and shown = 1, and
  // GetIfGridColText(c, 1) fills it with "-". Three interfaces give rows = 4 and shown = 3.
  const int shown = std::max(1, rows - 1);
  IfGrid->setRowCount(shown);
  for (int r = 0; r < shown; ++r)
    for (int c = 0; c < 7; ++c) {
      QTableWidgetItem* item = IfGrid->item(r, c);
      // Cells are created once and reused by later polls; the table owns them and deletes those of
      // rows it drops.
      if (!item) IfGrid->setItem(r, c, item = new QTableWidgetItem);
      item->setText(GetIfGridColText(c, r + 1));
    }
  // The selection is restored by position, not by interface name, and is not restored when the
  // list has become too short for it.
  if (current >= 0 && current < shown) IfGrid->selectRow(current);
}

void TfrmInterfacesView::aCallIfInfoFormExecute() {
  const int row = IfGrid->currentRow() + 1;
  // No current row gives -1 + 1 = 0, and the row of dashes gives 1 against a count of 0; both stop
  // here.
  if (row < 1 || row > DataRowCount()) return;
  FLastInfoRequest = GetIfGridColText(0, row);
  ShowIfaceInfo(FLastInfoRequest);
}

// Gives the last column what the other six leave, less 7 pixels, but at least 20. If those six
// take 505 of a 620-pixel viewport, it gets 620 - 505 - 7 = 108.
void TfrmInterfacesView::AdjustLastColumn() {
  int w = IfGrid->viewport()->width();
  for (int c = 0; c < 6; ++c) w -= IfGrid->columnWidth(c);
  w -= 7;
  IfGrid->setColumnWidth(6, std::max(20, w));
}

bool TfrmInterfacesView::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // The cast relies on the type check above. Other bus messages are also reported as handled and
    // don't reach QWidget.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_POLL_CIRCUIT) RefreshInterfaceGrid();
    return true;
  }
  return QWidget::event(e);
}

void TfrmInterfacesView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  AdjustLastColumn();
}

void TfrmInterfacesView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  AdjustLastColumn();
}
