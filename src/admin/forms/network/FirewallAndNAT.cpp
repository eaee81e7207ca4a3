/*
 * Shows and edits the service protection rules, the tables each interface uses, and the filter,
 * DNAT and SNAT tables. Edits change lists in memory and set FIsModified; Apply sends them to the
 * system, first the tables and interfaces, then the service rules. Grid rows and columns hold raw
 * pointers into Ft_svcprt_table and Ft_svcprt_data_list, so the grid has to be emptied before
 * those are freed. Timer ticks and relogins read the table lists again, which is held back while
 * an editing dialog is open; a record pointer taken before such a reading must be looked up again
 * after it.
 */
#include "forms/network/FirewallAndNAT.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/PollManagement.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "forms/network/FirewallTableEdit.h"
#include "forms/network/ServiceProtection.h"
#include "forms/network/SvcPrtGrid.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace fwandnat {

// One right covers the whole window: HasPermissions tests it for the service cells, the interface
// assignments and the tables alike.
constexpr int kRightFirewallAndNAT = 25;
constexpr int kPictureSize = 16;
const char* const kReadErrorFormat = "Error occured while reading interface info\r\nErorr:\"%1\"";

// On these two system types showEvent leaves just the service grid in the window, and
// ReloadFirewallTable drops the column with the system's own address and shows the source network
// by name instead of address and mask.
bool TypeEightOrNine() {
  const std::int32_t t = GetSystemType();
  return t == 8 || t == 9;
}

// The permit (green tick) and deny (red bar) pictures of the service cells.
const QPixmap& Picture(bool permit) {
  // Drawn on the first call and kept for the life of the program. A QPixmap needs the application
  // object, so it cannot be built as a namespace-level constant before main runs.
  static const QPixmap permit_pic = [] {
    QPixmap p(kPictureSize, kPictureSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x2e, 0x9e, 0x3a));
    g.drawEllipse(1, 1, kPictureSize - 2, kPictureSize - 2);
    g.setPen(QPen(Qt::white, 2.2));
    g.drawLine(QPointF(4.5, 8.5), QPointF(7, 11));
    g.drawLine(QPointF(7, 11), QPointF(11.5, 5));
    return p;
  }();
  static const QPixmap deny_pic = [] {
    QPixmap p(kPictureSize, kPictureSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0xc8, 0x28, 0x28));
    g.drawEllipse(1, 1, kPictureSize - 2, kPictureSize - 2);
    g.setPen(QPen(Qt::white, 2.2));
    g.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    return p;
  }();
  return permit ? permit_pic : deny_pic;
}

// Router structures carry plain char pointers that may be null; null becomes an empty string here,
// so callers need no check of their own.
QString Text(const char* p) { return QString::fromUtf8(p ? p : ""); }

}  // namespace fwandnat

// Gives the external address as text, or an empty string when the library raises an error, when
// the address is 0xFFFFFFFF, or when it cannot be converted. The caller puts the result straight
// into a grid cell, so a failure shows as an empty cell and does not stop the loading of the grid.
QString GetVelmIP() {
  IpDefaults d{};
  try {
    GetSystemExternalIP(d);
  } catch (const EVelmError&) {
    return QString();
  }
  if (d.ip == 0xFFFFFFFFu) return QString();
  return NumIpAddrToStringDef(d.ip, QString());
}

// ---- construction ----

TfrmFirewallandnat::TfrmFirewallandnat(QWidget* parent)
    : QWidget(parent),
      Ft_svcprt_table(std::make_unique<SWR::t_svcprt_table>()),
      Ft_svcprt_data_list(std::make_unique<SWR::t_svcprt_data_list>()),
      Ft_svcprt_states(std::make_unique<SWR::t_svcprt_states>()) {
  using namespace fwandnat;
  setObjectName(QStringLiteral("frmFirewallandnat"));
  setWindowTitle(QStringLiteral("Service Protection"));
  // Closing destroys the window, and the destructor then stores the placement and the active page.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(680, 418);
  resize(720, 440);

  auto* v = new QVBoxLayout(this);
  pgIfAndTables = new QTabWidget(this);
  pgIfAndTables->setObjectName(QStringLiteral("pgIfAndTables"));
  tsServiceProtection = new QWidget(pgIfAndTables);
  auto* sp = new QVBoxLayout(tsServiceProtection);
  auto* grid = new TSvcPrtGrid(tsServiceProtection);
  sgFirewall = grid;
  sgFirewall->setObjectName(QStringLiteral("sgFirewall"));
  // Cells are not typed into: a permission changes through OnToggleCell and ChangeState, which
  // keep the cell and the rule entry behind it in step. Range selection is off because the move
  // commands work on one current column.
  sgFirewall->SetGridOptions(sgFirewall->GridOptions() & ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect));
  sgFirewall->SetAutoSort(false);  // rows in table order, columns in rule order
  sgFirewall->SetQuickSearch(false);
  sgFirewall->SetAllowSizeFixedCols(false);
  sgFirewall->SetRowHeights(0, 0);
  // imgPermit is created further down by legendRow, so the width is read when the grid asks for it
  // and not here.
  grid->PictureWidth = [this] { return imgPermit->pixmap().width(); };
  grid->OnToggleCell = [this](int col, int row) { ChangeState(col, row); };
  sgFirewall->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, VelmGrid::TGridDrawState state) {
    sgFirewallDrawCell(col, row, rect, state);
  };
  sgFirewall->OnGetCellProps = [this](QObject*, int col, int row, VelmGrid::TKCellProperties& props) {
    sgFirewallGetCellProps(col, row, props);
  };
  sgFirewall->OnSelectCell = [this](QObject*, int col, int row, bool& can) { sgFirewallSelectCell(col, row, can); };
  sp->addWidget(sgFirewall, 1);
  auto* legend = new QGroupBox(tsServiceProtection);
  auto* lg = new QVBoxLayout(legend);
  // Besides filling the legend, this sets imgPermit and imgDeny, whose pixmaps sgFirewallDrawCell
  // paints into the service cells. Both calls must stay for the grid to draw its states.
  auto legendRow = [&](bool permit, const char* text) {
    auto* h = new QHBoxLayout;
    auto* pic = new QLabel(legend);
    pic->setPixmap(Picture(permit));
    pic->setObjectName(QLatin1String(permit ? "imgPermit" : "imgDeny"));
    (permit ? imgPermit : imgDeny) = pic;
    h->addWidget(pic);
    h->addWidget(new QLabel(QLatin1String(text), legend), 1);
    lg->addLayout(h);
  };
  legendRow(true, "Permit access to service via interface");
  legendRow(false, "Deny access to service via interface");
  auto* note = new QLabel(
      QStringLiteral("Service Protection controls access to Velm Network Services via each of the configured network interfaces"),
      legend);
  note->setWordWrap(true);
  lg->addWidget(note);
  sp->addWidget(legend);
  pgIfAndTables->addTab(tsServiceProtection, QStringLiteral("Service Protection"));

  tsInterfaces = new QWidget(pgIfAndTables);
  auto* ip = new QVBoxLayout(tsInterfaces);
  IfGrid = new QTableWidget(tsInterfaces);
  IfGrid->setObjectName(QStringLiteral("IfGrid"));
  IfGrid->setColumnCount(5);
  IfGrid->setHorizontalHeaderLabels({QStringLiteral("Interface"), QStringLiteral("If Description"), QStringLiteral("DNAT"),
                                     QStringLiteral("Firewall"), QStringLiteral("SNAT")});
  IfGrid->verticalHeader()->hide();
  IfGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  IfGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  IfGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  {
    QFont bold = IfGrid->horizontalHeader()->font();
    bold.setBold(true);
    IfGrid->horizontalHeader()->setFont(bold);
    IfGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  const int widths[] = {128, 129, 137, 128, 121};
  for (int c = 0; c < 5; ++c) IfGrid->setColumnWidth(c, widths[c]);
  ip->addWidget(IfGrid);
  pgIfAndTables->addTab(tsInterfaces, QStringLiteral("Interfaces"));

  tsTables = new QWidget(pgIfAndTables);
  auto* tp = new QHBoxLayout(tsTables);
  auto listPanel = [&](const char* caption, const char* name, int stretch) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(QLatin1String(caption), tsTables));
    auto* lb = new QListWidget(tsTables);
    lb->setObjectName(QLatin1String(name));
    box->addWidget(lb);
    tp->addLayout(box, stretch);
    return lb;
  };
  lbDNAT = listPanel("DNAT", "lbDNAT", 1);
  lbFirewall = listPanel("Pass Through Firewall", "lbFirewall", 2);
  lbSNAT = listPanel("SNAT", "lbSNAT", 1);
  pgIfAndTables->addTab(tsTables, QStringLiteral("Tables"));
  v->addWidget(pgIfAndTables, 1);

  auto* bottom = new QHBoxLayout;
  btnRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
  bottom->addWidget(btnRefresh);
  bottom->addStretch();
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setEnabled(false);
  btCancel = new QPushButton(QStringLiteral("&Close"), this);
  btCancel->setProperty("cancel", true);  // Escape presses it
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);

  actServiceLeft = new QAction(QStringLiteral("Move &Left"), this);
  actServiceRight = new QAction(QStringLiteral("Move &Right"), this);
  auto* gridMenu = new QMenu(this);
  gridMenu->addAction(actServiceLeft);
  gridMenu->addAction(actServiceRight);
  // A right click makes the cell under it current first (the grid's own handling).
  sgFirewall->OnContextPopup = [this, gridMenu](QObject*, int x, int y) {
    UpdateMoveActions();
    gridMenu->exec(QPoint(x, y));
  };
  connect(actServiceLeft, &QAction::triggered, this, [this] { actServiceLeftExecute(); });
  connect(actServiceRight, &QAction::triggered, this, [this] { actServiceRightExecute(); });

  aIfEdit = new QAction(QStringLiteral("&Edit"), this);
  aIfEdit->setShortcut(QKeySequence(Qt::Key_Return));
  // Return is also the shortcut of aEdit on the table lists. With the widget context each action
  // reacts only while a widget it was added to has the focus; a window-wide context would make the
  // key ambiguous.
  aIfEdit->setShortcutContext(Qt::WidgetShortcut);
  IfGrid->addAction(aIfEdit);
  auto* ifMenu = new QMenu(this);
  ifMenu->addAction(aIfEdit);
  IfGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(IfGrid, &QWidget::customContextMenuRequested, this,
          [this, ifMenu](const QPoint& p) { ifMenu->popup(IfGrid->viewport()->mapToGlobal(p)); });
  connect(IfGrid, &QTableWidget::cellDoubleClicked, this, [this] { aIfEdit->trigger(); });
  connect(aIfEdit, &QAction::triggered, this, [this] { aIfEditExecute(); });

  aAdd = new QAction(QStringLiteral("&Add"), this);
  aAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  aEdit = new QAction(QStringLiteral("&Edit"), this);
  aEdit->setShortcut(QKeySequence(Qt::Key_Return));
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  auto* tableMenu = new QMenu(this);
  tableMenu->addAction(aAdd);
  tableMenu->addAction(aEdit);
  tableMenu->addAction(aDelete);
  // The lists are indexed by table type. The loops over kind from 0 to 2 cast the index back to
  // FwTableType, so the three type values must be exactly 0, 1 and 2.
  FListBoxes[SWR::FT_FILTER] = lbFirewall;
  FListBoxes[SWR::FT_DST_NAT] = lbDNAT;
  FListBoxes[SWR::FT_SRC_NAT] = lbSNAT;
  for (int kind = 0; kind < 3; ++kind) {
    QListWidget* lb = FListBoxes[kind];
    for (QAction* a : {aAdd, aEdit, aDelete}) lb->addAction(a);
    lb->installEventFilter(this);
    lb->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lb, &QWidget::customContextMenuRequested, this, [this, lb, kind, tableMenu](const QPoint& p) {
      // The three table actions are shared by all the lists and work on FCurrentTableType, so the
      // type has to be set before the menu shows them; otherwise Delete could act on the list used
      // before.
      SetCurrentTableType(SWR::FwTableType(kind));
      tableMenu->popup(lb->viewport()->mapToGlobal(p));
    });
    connect(lb, &QListWidget::itemClicked, this, [this] { UpdateFirewallActions(); });
    connect(lb, &QListWidget::currentRowChanged, this, [this] { UpdateFirewallActions(); });
    connect(lb, &QListWidget::itemDoubleClicked, this, [this, kind] {
      SetCurrentTableType(SWR::FwTableType(kind));
      if (FListBoxes[kind]->currentRow() >= 0) aEdit->trigger();
    });
  }
  for (QAction* a : {aAdd, aEdit, aDelete}) a->setShortcutContext(Qt::WidgetShortcut);
  connect(aAdd, &QAction::triggered, this, [this] { aAddExecute(); });
  connect(aEdit, &QAction::triggered, this, [this] { aEditExecute(); });
  connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
  connect(pgIfAndTables, &QTabWidget::currentChanged, this, [this] {
    // Giving the DNAT list the focus also passes through eventFilter, which makes DNAT the current
    // table type, so Add has a defined target as soon as the page opens.
    if (pgIfAndTables->currentWidget() == tsTables && lbDNAT->isVisible()) lbDNAT->setFocus();
  });

  connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });

  // Must exist before ReadTablesAndRules, which dereferences it to collect the interfaces.
  FCircuitsStateMngr = new TCircuitsStateManager(this);
  try {
    ReadTablesAndRules();
  } catch (const EVelmError& e) {
    ShowError(e.Message());
  }
  // The plain title is kept before SetPermissions changes it, because each later call builds the
  // title from this text.
  FOriginalCaption = windowTitle();
  SetPermissions();
  ReadFormPlacement(this, false);
  // Comes last, after a failed reading of the tables too, so the service grid is loaded
  // independently of them. The interface and table controls are filled later, by UpdateControls in
  // showEvent.
  ReloadFirewallTable();
}

// The placement and the page are saved while the child widgets still exist. The service structures
// need their own release first, since the unique_ptr members delete just the outer structs and not
// the arrays the library hung on them.
TfrmFirewallandnat::~TfrmFirewallandnat() {
  SaveFormPlacement(this);
  SaveActivePageTab(pgIfAndTables);
  FreeServiceProtection();
}

// Releases the nested arrays and then resets each struct to its empty value, so a second call, or
// a loop over len, finds nothing. Afterwards every pointer held in the grid's row data or column
// data is dangling; clear the grid before calling this, as ReloadFirewallTable does.
void TfrmFirewallandnat::FreeServiceProtection() {
  SWR::t_svcprt_table_Free(Ft_svcprt_table.get());
  SWR::t_svcprt_data_list_Free(Ft_svcprt_data_list.get());
  SWR::t_svcprt_states_Free(Ft_svcprt_states.get());
  *Ft_svcprt_table = SWR::t_svcprt_table{};
  *Ft_svcprt_data_list = SWR::t_svcprt_data_list{};
  *Ft_svcprt_states = SWR::t_svcprt_states{};
}

// ---- state, permissions ----

bool TfrmFirewallandnat::HasPermissions() const { return HasEditRight(fwandnat::kRightFirewallAndNAT); }

void TfrmFirewallandnat::SetPermissions() { setWindowTitle(GetFormCaption(FOriginalCaption, HasPermissions())); }

// The flag has effects beyond the buttons: while it is set, DispatchTimer does not re-read the
// lists, closeEvent and Refresh ask before discarding, and Apply has work to do. Without the edit
// right OK stays disabled even if the flag is set.
void TfrmFirewallandnat::SetIsModified(bool value) {
  FIsModified = value;
  btOK->setEnabled(value && HasPermissions());
  btCancel->setText(value ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

// Setting the present value again changes nothing, so the count goes on. A real change restarts
// it, which gives a full five ticks before the next reading once a dialog has closed.
void TfrmFirewallandnat::SetTimerEnabled(bool value) {
  if (FTimerEnabled == value) return;
  FTimerEnabled = value;
  FTimerCounter = 0;
}

// Closing asks about unsaved changes (closeEvent).
void TfrmFirewallandnat::btCancelClick() { close(); }

// Refusing the question keeps the window open with its edits intact. Otherwise the flag is
// cleared, so a further close event does not ask a second time.
void TfrmFirewallandnat::closeEvent(QCloseEvent* e) {
  if (FIsModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  FIsModified = false;
  QWidget::closeEvent(e);
}

void TfrmFirewallandnat::btnRefreshClick() {
  if (FIsModified) {
    if (!DiscardConfirmed()) return;
    SetIsModified(false);
  }
  // The wait cursor is a stack in Qt: each set needs one restore. The catch below lets the restore
  // run whatever the readings throw.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ReadTablesAndRules();
    UpdateControls();
    ReloadFirewallTable();
  } catch (...) {
  }
  QApplication::restoreOverrideCursor();
}

// A step that fails returns early and leaves FIsModified set, so the user can correct something
// and press OK again. The steps before it are not undone: if the interfaces are refused, for
// example, the tables have already been sent.
void TfrmFirewallandnat::Apply() {
  if (!HasPermissions() || !FIsModified) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out, including the early returns in the middle of the steps.
  struct CursorBack {
    ~CursorBack() { QApplication::restoreOverrideCursor(); }
  } back;
  try {
    // Tables given up (also the old names of renamed ones) go after the interfaces stopped
    // using them: the router refuses to delete a table in use.
    if (!FTables.Velm_SetTables(true)) return;
    // Follows the storing of the tables, so a table that was just added or renamed is known before
    // an interface refers to it.
    if (!FTablesToIf.Velm_SetTablesToIf()) return;
    if (!FTables.Velm_DeleteTables()) return;
    SWR_Fw_Config_Save();
  } catch (const EVelmError& e) {
    ShowError(e.Message());
    return;
  }
  QString message;
  // The data list holds the rules in column order, including the moves made by ExchangeCols, so
  // the order on screen is the order that is sent.
  switch (Velm_ApplySvcPrtData(*Ft_svcprt_data_list, &message)) {
    case TSvcPrtApply::Committed: break;
    case TSvcPrtApply::Refused: ShowError(message); return;
    case TSvcPrtApply::NotConfirmed:
      // The system goes back to the previous rules by itself; the edits stay for another try.
      ShowWarningDlg(message);
      return;
  }
  try {
    // Loads the grid afresh from the system after the commit. The rules are already in force at
    // this point, so an exception while redrawing does not keep the window marked as modified.
    ReloadFirewallTable();
  } catch (...) {
  }
  SetIsModified(false);
}

// ---- the service-protection grid ----

int TfrmFirewallandnat::FirstRuleColumn() const { return fwandnat::TypeEightOrNine() ? 1 : 2; }

// Returns the definition stored in the row by ReloadFirewallTable. It points into Ft_svcprt_table
// and is valid until the next FreeServiceProtection.
const SWR::t_svcprt_column* TfrmFirewallandnat::RowDefinition(int row) const {
  if (row < 0 || row >= sgFirewall->RowCount()) return nullptr;
  return static_cast<const SWR::t_svcprt_column*>(sgFirewall->RowData(row));
}

// Rows exist just for visible definitions of the accepted types, so an id the system knows may
// well have no row. Callers must expect -1 and skip that id.
int TfrmFirewallandnat::GetRowIndexByServiceId(int id) const {
  for (int r = 0; r < sgFirewall->RowCount(); ++r)
    if (const SWR::t_svcprt_column* def = RowDefinition(r); def && def->id == id) return r;
  return -1;
}

// The titles come from the system. A state missing from its list is shown as its number, so 7
// without a title gives "7".
QString TfrmFirewallandnat::SvcPrt_StateToStr(int state) const {
  for (std::uint32_t i = 0; i < Ft_svcprt_states->states.len; ++i)
    if (int(Ft_svcprt_states->states.val[i].state) == state) return fwandnat::Text(Ft_svcprt_states->states.val[i].title);
  return QString::number(state);
}

// Null means a column without a rule, which is the title column, the own-address column or an
// index outside the grid. The result points into Ft_svcprt_data_list, so writing through it
// changes what Apply sends.
SWR::t_svcprt_int_list* TfrmFirewallandnat::ColumnRule(int col) const {
  if (col < 0 || col >= sgFirewall->VisibleColumns().Count()) return nullptr;
  return static_cast<SWR::t_svcprt_int_list*>(sgFirewall->VisibleColumns().Items(col)->Data);
}

int TfrmFirewallandnat::ColumnOfRule(const SWR::t_svcprt_int_list* rule) const {
  for (int c = 0; c < sgFirewall->VisibleColumns().Count(); ++c)
    if (rule && ColumnRule(c) == rule) return c;
  return -1;
}

namespace fwandnat {

bool InGrid(const VelmGrid::TKStringGrid* g, int col, int row) {
  return col >= 0 && row >= 0 && col < g->VisibleColumns().Count() && row < g->RowCount();
}

}  // namespace fwandnat

int TfrmFirewallandnat::CellState(int col, int row) const {
  if (!fwandnat::InGrid(sgFirewall, col, row)) return -1;
  // Objects counts the hidden header row, while GetCell, RowData and the cell options do not,
  // hence row + 1. Data row 0 has its state at object row 1; SetCellState must use the same shift.
  // A result of -1 stands for a cell outside the grid as well as for a cell loaded without a
  // permission.
  return SvcPrtObjectState(sgFirewall->Objects(col, row + 1));
}

void TfrmFirewallandnat::SetCellState(int col, int row, int state) {
  sgFirewall->SetObjects(col, row + 1, SvcPrtStateObject(state));
}

bool TfrmFirewallandnat::CellReadOnly(int col, int row) const {
  return fwandnat::InGrid(sgFirewall, col, row) && (sgFirewall->CellOptions(col, row) & VelmGrid::voReadOnly);
}

void TfrmFirewallandnat::SetCellReadOnly(int col, int row, bool readOnly) {
  const VelmGrid::TValueOptions o = sgFirewall->CellOptions(col, row);
  sgFirewall->SetCellOptions(col, row, readOnly ? VelmGrid::TValueOptions(o | VelmGrid::voReadOnly)
                                                : VelmGrid::TValueOptions(o & ~VelmGrid::voReadOnly));
}

QString TfrmFirewallandnat::CellText(int col, int row) const {
  return fwandnat::InGrid(sgFirewall, col, row) ? sgFirewall->GetCell(col, row) : QString();
}

void TfrmFirewallandnat::SetCell(int col, int row, const QString& text, int state, bool readOnly) {
  sgFirewall->SetCell(col, row, text);
  SetCellState(col, row, state);
  SetCellReadOnly(col, row, readOnly);
}

// Rebuilds the grid from the system: a row per service definition, a column per rule, then the
// states and the dependencies. Local changes to the rules are lost, so callers clear or check
// FIsModified around it.
void TfrmFirewallandnat::ReloadFirewallTable() {
  using namespace fwandnat;
  // The cell the user was on stays current, and the view where it was.
  const TGridPlace keep = GridPlace(*sgFirewall);
  sgFirewall->BeginUpdate();
  sgFirewall->ClearAll();
  // The rows and columns point into the service structures, so they go before
  // FreeServiceProtection releases what they point to.
  sgFirewall->Columns()->Clear();
  FreeServiceProtection();
  // The data pointer is what later tells a rule column from the others: null for titles and the
  // own address, the rule itself otherwise. Returns the index of the new column.
  auto addColumn = [this](void* data) {
    VelmGrid::TKGridColumn* c = sgFirewall->Columns()->Add();
    c->Data = data;
    return sgFirewall->VisibleColumns().Count() - 1;
  };
  bool ok = true;
  try {
    SWR_Get_Svc_Prt_States(Ft_svcprt_states.get());
    SWR_Get_Svc_Prt_Table(Ft_svcprt_table.get());
    if (Ft_svcprt_table->err == SWR::SVCPRT_OK) {
      addColumn(nullptr);
      for (std::uint32_t i = 0; i < Ft_svcprt_table->columns.len; ++i) {
        SWR::t_svcprt_column& c = Ft_svcprt_table->columns.val[i];
        // Leaves out hidden definitions and types numbered above SNAME. Their entries stay in the
        // rules' own lists and still go back with Apply; they just have no row.
        if (!c.visible || c.type > SWR::SVCPRT_COLUMN_TYPE_SNAME) continue;
        const int r = sgFirewall->RowCount();
        sgFirewall->AddRow();
        // Taken by reference above so that the stored address is that of the element in the table
        // and not of a local copy.
        sgFirewall->SetRowData(r, &c);
        SetCell(0, r, Text(c.title), -1, true);
      }
      sgFirewall->SetFixedCols(1);
      sgFirewall->SetRowHeights(0, 0);  // the header row stays hidden
    }
    SWR_Get_Svc_Prt_Data(Ft_svcprt_data_list.get());
    if (Ft_svcprt_data_list->err == SWR::SVCPRT_OK && sgFirewall->RowCount() > 0) {
      const bool plain = !TypeEightOrNine();
      if (plain) {
        const int c = addColumn(nullptr);
        // Without a row for id 0 this is -1, which equals no row, and the whole column stays
        // empty.
        const int r0 = GetRowIndexByServiceId(0);
        for (int r = 0; r < sgFirewall->RowCount(); ++r) SetCell(c, r, r == r0 ? GetVelmIP() : QString(), -1, true);
      }
      for (std::uint32_t i = 0; i < Ft_svcprt_data_list->int_list.len; ++i) {
        SWR::t_svcprt_int_list& rule = Ft_svcprt_data_list->int_list.val[i];
        const int c = addColumn(&rule);
        // Every cell starts with state -1. A service the rule has no entry for keeps it, so it is
        // drawn without a picture and ChangeState leaves it alone.
        for (int r = 0; r < sgFirewall->RowCount(); ++r) SetCell(c, r, QString(), -1, false);
        // Writes a text of the rule into the row with the given id, if there is one. Ids 0 and 1
        // take the destination address and the interface name; 2 and 3 take the source network and
        // mask, or 5 the network name on types 8 and 9.
        auto fill = [&](int id, const char* text) {
          const int r = GetRowIndexByServiceId(id);
          if (r >= 0) sgFirewall->SetCell(c, r, Text(text));
        };
        fill(0, rule.dst_addr);
        fill(1, rule.if_name);
        if (plain) {
          fill(2, rule.src_network);
          fill(3, rule.src_netmask);
        } else {
          fill(5, rule.src_network_name);
        }
        for (std::uint32_t j = 0; j < rule.svc_list.len; ++j) {
          const int r = GetRowIndexByServiceId(rule.svc_list.val[j].id);
          if (r >= 0) SetCellState(c, r, int(rule.svc_list.val[j].state));
        }
      }
    }
  } catch (const EVelmError& e) {
    ok = false;
    ShowErrorDlg(QString::fromLatin1(kReadErrorFormat).arg(e.Message()));
  }
  if (ok) {
    LoadDependencies();
    AutofitColumns();
  }
  // The place is restored inside the update block, after the widths are set, so the former cell
  // and view are applied to the finished grid.
  RestoreGridPlace(*sgFirewall, keep);
  sgFirewall->EndUpdate();
  // With the title column alone there is nothing to edit, which is also the result of a failed
  // reading of the rules on types 8 and 9.
  sgFirewall->setEnabled(sgFirewall->VisibleColumns().Count() > 1);
}

// Applies the rule that one service's state can force another to Allow. If service 12 depends on
// 10 and the dependency gives Allow for an allowed 10, cell 12 becomes Allow and read-only. When
// 10 is switched to Drop and the dependency then gives Drop, cell 12 is unlocked but keeps Allow
// until the user changes it. It has to run after each load and each change of a state.
void TfrmFirewallandnat::LoadDependencies() {
  SWR::t_svcprt_data_list& data = *Ft_svcprt_data_list;
  for (std::uint32_t i = 0; i < data.int_list.len; ++i) {
    SWR::t_svcprt_int_list& rule = data.int_list.val[i];
    const int col = ColumnOfRule(&rule);
    if (col < 0) continue;
    auto entry = [&rule](int id) -> SWR::t_svcprt_svc* {
      for (std::uint32_t j = 0; j < rule.svc_list.len; ++j)
        if (rule.svc_list.val[j].id == id) return &rule.svc_list.val[j];
      return nullptr;
    };
    for (std::uint32_t d = 0; d < Ft_svcprt_table->columns.len; ++d) {
      const SWR::t_svcprt_column& def = Ft_svcprt_table->columns.val[d];
      const int row = GetRowIndexByServiceId(def.id);
      if (row < 0) continue;
      for (std::uint32_t k = 0; k < def.deps.len; ++k) {
        const SWR::t_svcprt_deps& dep = def.deps.val[k];
        const SWR::t_svcprt_svc* on = entry(dep.id);
        // A dependency on a service this rule has no entry for has no effect.
        if (!on) continue;
        SWR::SvcPrt_State taken;
        switch (on->state) {
          case SWR::SVCPRT_STATE_ALLOW: taken = dep.allow; break;
          case SWR::SVCPRT_STATE_DROP: taken = dep.drop; break;
          case SWR::SVCPRT_STATE_REJECT: taken = dep.reject; break;
          default: continue;
        }
        // Unlocked first, so a lock from an earlier pass ends when its cause is gone. The first
        // dependency that forces Allow locks the cell again and ends the loop, so a later one
        // cannot unlock it.
        SetCellReadOnly(col, row, false);
        if (taken == SWR::SVCPRT_STATE_ALLOW) {
          // The state is written into the rule and not just into the cell: Apply sends it, and
          // definitions further on in this pass that depend on this service already see it.
          if (SWR::t_svcprt_svc* own = entry(def.id)) own->state = SWR::SVCPRT_STATE_ALLOW;
          SetCellState(col, row, SWR::SVCPRT_STATE_ALLOW);
          sgFirewall->SetCell(col, row, SvcPrt_StateToStr(SWR::SVCPRT_STATE_ALLOW));
          SetCellReadOnly(col, row, true);
          break;
        }
      }
    }
  }
  sgFirewall->InvalidateGrid();
}

// Each column gets its widest text plus 40 pixels, so a longest text of 110 gives a width of 150.
// Titles are measured with the bold font they are drawn in; the normal font would give too little
// room.
void TfrmFirewallandnat::AutofitColumns() {
  QFont bold = sgFirewall->font();
  bold.setBold(true);
  const QFontMetrics fm(sgFirewall->font()), fmb(bold);
  for (int c = 0; c < sgFirewall->VisibleColumns().Count(); ++c) {
    VelmGrid::TKGridColumn* column = sgFirewall->VisibleColumns().Items(c);
    // The titles are drawn bold.
    const QFontMetrics& m = c < sgFirewall->FixedCols() ? fmb : fm;
    int w = m.horizontalAdvance(column->Caption()) + 40;
    for (int r = 0; r < sgFirewall->RowCount(); ++r) w = std::max(w, m.horizontalAdvance(sgFirewall->GetCell(c, r)) + 40);
    column->SetWidth(w);
  }
}

bool TfrmFirewallandnat::IsServiceTypeCell(int col, int row) const {
  if (col < sgFirewall->FixedCols() || col < 1 || row < 0) return false;
  const SWR::t_svcprt_column* def = RowDefinition(row);
  if (!def || def->type != SWR::SVCPRT_COLUMN_TYPE_SERVICE) return false;
  // The limit of len + 1 suits the layout with the own-address column: three rules end at column
  // 4. On types 8 and 9 they end at column 3, and there the column count sets the limit. The
  // own-address column passes this test, but it has no rule and its cells are read-only, so
  // ChangeState stops at it.
  return col <= int(Ft_svcprt_data_list->int_list.len) + 1 && col < sgFirewall->VisibleColumns().Count();
}

// Switches a service between Allow and Drop for one rule. Any other state, such as Reject or the
// -1 of a cell without an entry, is left as it is, and so is a cell locked by LoadDependencies.
void TfrmFirewallandnat::ChangeState(int col, int row) {
  if (!HasPermissions() || !IsServiceTypeCell(col, row) || CellReadOnly(col, row)) return;
  SWR::t_svcprt_int_list* rule = ColumnRule(col);
  if (!rule) return;
  const int state = CellState(col, row);
  SWR::SvcPrt_State next;
  if (state == SWR::SVCPRT_STATE_ALLOW) next = SWR::SVCPRT_STATE_DROP;
  else if (state == SWR::SVCPRT_STATE_DROP) next = SWR::SVCPRT_STATE_ALLOW;
  else return;
  const int id = RowDefinition(row)->id;
  SWR::t_svcprt_svc* entry = nullptr;
  for (std::uint32_t j = 0; j < rule->svc_list.len && !entry; ++j)
    if (rule->svc_list.val[j].id == id) entry = &rule->svc_list.val[j];
  if (!entry) return;
  // The entry is changed before LoadDependencies runs, because that reads the states from the rule
  // entries and not from the cells.
  entry->state = next;
  SetCellState(col, row, next);
  LoadDependencies();
  SetIsModified(true);
}

// Swaps two rules by exchanging cell contents and rule contents while both columns stay where they
// are. With rules X in column 2 and Y in column 3, column 2 afterwards shows Y and its data
// pointer leads to a struct that now holds Y. Both columns must have a rule, so titles and the own
// address cannot be moved.
void TfrmFirewallandnat::ExchangeCols(int a, int b) {
  SWR::t_svcprt_int_list* ra = ColumnRule(a);
  SWR::t_svcprt_int_list* rb = ColumnRule(b);
  if (!ra || !rb || a == b) return;
  for (int r = 0; r < sgFirewall->RowCount(); ++r) {
    const QString ta = sgFirewall->GetCell(a, r), tb = sgFirewall->GetCell(b, r);
    const VelmGrid::TValueOptions oa = sgFirewall->CellOptions(a, r), ob = sgFirewall->CellOptions(b, r);
    const VelmGrid::TValueType ya = sgFirewall->CellType(a, r), yb = sgFirewall->CellType(b, r);
    const int sa = CellState(a, r), sb = CellState(b, r);
    sgFirewall->SetCellType(a, r, yb);
    sgFirewall->SetCell(a, r, tb);
    sgFirewall->SetCellOptions(a, r, ob);
    SetCellState(a, r, sb);
    sgFirewall->SetCellType(b, r, ya);
    sgFirewall->SetCell(b, r, ta);
    sgFirewall->SetCellOptions(b, r, oa);
    SetCellState(b, r, sa);
  }
  // Each column keeps its place in the data list, which now holds the rule the column shows.
  std::swap(*ra, *rb);
  VelmGrid::TKGridColumn* ca = sgFirewall->VisibleColumns().Items(a);
  VelmGrid::TKGridColumn* cb = sgFirewall->VisibleColumns().Items(b);
  // The widths follow the texts they were fitted to by AutofitColumns.
  const int wa = ca->Width();
  ca->SetWidth(cb->Width());
  cb->SetWidth(wa);
  sgFirewall->InvalidateGrid();
}

// Both the column and its right neighbour need a rule, so the last rule cannot move further. The
// left variant excludes the first column after the fixed ones, and the test on the neighbour keeps
// the first rule from trading places with the own-address column.
bool TfrmFirewallandnat::actServiceRightUpdate() const {
  const int c = FServiceProtectionSelectedCol;
  return HasPermissions() && c >= sgFirewall->FixedCols() && c < sgFirewall->VisibleColumns().Count() - 1 && ColumnRule(c) &&
         ColumnRule(c + 1);
}

bool TfrmFirewallandnat::actServiceLeftUpdate() const {
  const int c = FServiceProtectionSelectedCol;
  return HasPermissions() && c > sgFirewall->FixedCols() && c < sgFirewall->VisibleColumns().Count() && ColumnRule(c) &&
         ColumnRule(c - 1);
}

void TfrmFirewallandnat::UpdateMoveActions() {
  actServiceLeft->setEnabled(actServiceLeftUpdate());
  actServiceRight->setEnabled(actServiceRightUpdate());
}

void TfrmFirewallandnat::actServiceRightExecute() {
  if (!actServiceRightUpdate()) return;
  const int c = FServiceProtectionSelectedCol;
  ExchangeCols(c, c + 1);
  // The column number used by the move actions is recorded in sgFirewallSelectCell, so making the
  // new column current lets the same rule be moved again at once.
  sgFirewall->SetCol(c + 1);  // the moved rule stays current
  SetIsModified(true);
  UpdateMoveActions();
}

void TfrmFirewallandnat::actServiceLeftExecute() {
  if (!actServiceLeftUpdate()) return;
  const int c = FServiceProtectionSelectedCol;
  ExchangeCols(c, c - 1);
  sgFirewall->SetCol(c - 1);
  SetIsModified(true);
  UpdateMoveActions();
}

void TfrmFirewallandnat::sgFirewallSelectCell(int col, int, bool&) { FServiceProtectionSelectedCol = col; }

namespace fwandnat {

VelmGrid::TColor CellColor(bool readOnly) { return readOnly ? VelmGrid::clBtnFace : VelmGrid::clWhite; }

}  // namespace fwandnat

// Titles, and the whole grid while it has no further column, get the button colour and a bold
// font. Other cells show by colour whether they are locked, and the texts of rows that are not
// services are centred.
void TfrmFirewallandnat::sgFirewallGetCellProps(int col, int row, VelmGrid::TKCellProperties& props) {
  if (col < sgFirewall->FixedCols() || sgFirewall->VisibleColumns().Count() <= 1) {
    props.Color = VelmGrid::clBtnFace;
    props.Font->Font = sgFirewall->font();
    props.Font->Font.setBold(true);
    props.Font->Color = VelmGrid::clWindowText;
    return;
  }
  props.Color = fwandnat::CellColor(CellReadOnly(col, row));
  const SWR::t_svcprt_column* def = RowDefinition(row);
  if (!def || def->type != SWR::SVCPRT_COLUMN_TYPE_SERVICE) props.Alignment = VelmGrid::TAlignment::taCenter;
}

void TfrmFirewallandnat::sgFirewallDrawCell(int col, int row, const QRect& rect, VelmGrid::TGridDrawState state) {
  QPainter* p = sgFirewall->Canvas();
  if (!p || (state & VelmGrid::gdFixed)) return;
  if (IsServiceTypeCell(col, row)) {
    const int s = CellState(col, row);
    const QLabel* img = s == SWR::SVCPRT_STATE_ALLOW ? imgPermit : s == SWR::SVCPRT_STATE_DROP ? imgDeny : nullptr;
    if (img) {
      const QPixmap pic = img->pixmap();
      // Covers the text below the picture, such as the state title LoadDependencies writes into a
      // forced cell, with the same colour sgFirewallGetCellProps gives the cell.
      p->fillRect(rect, QColor::fromRgb(fwandnat::CellColor(CellReadOnly(col, row))));
      p->drawPixmap(rect.left() + (rect.width() - pic.width()) / 2, rect.top() + (rect.height() - pic.height()) / 2, pic);
    }
  }
  DrawFocusFrame(p, rect, state);
}

// Focus or a mouse press on a list makes its type the current one for Add, Edit and Delete. The
// event is passed on, so the list still handles its selection as usual.
bool TfrmFirewallandnat::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress) {
    for (int kind = 0; kind < 3; ++kind)
      if (o == FListBoxes[kind]) SetCurrentTableType(SWR::FwTableType(kind));
  }
  return QWidget::eventFilter(o, e);
}

// Reads the lists on every fifth tick. From 0 the counter runs 1, 2, 3, 4, 0, and the return to 0
// triggers the reading. Unsaved edits or an open dialog skip that turn, since a reading would
// replace the records being worked on.
void TfrmFirewallandnat::DispatchTimer() {
  FTimerCounter = (FTimerCounter + 1) % 5;
  if (FTimerCounter != 0 || FIsModified || !FTimerEnabled) return;
  try {
    ReadTablesAndRules();
  } catch (const EVelmError&) {
  }
  UpdateControls();
}

bool TfrmFirewallandnat::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_MONITOR_TIMER) {
      DispatchTimer();
    } else if (msg == VELM_POLL_CIRCUIT) {
      // A circuit change renews the descriptions in the existing records and leaves the
      // assignments alone, so it may run while there are unsaved edits.
      GetIfDescriptions();
      RefreshInterfaceGrid();
    } else if (msg == VELM_ADMIN_RELOGIN || msg == VELM_ADMIN_DISPATH_RECONNECT) {
      SetPermissions();
      // A dialog of the pages works on the current lists: the new reading waits for it.
      FReReadPending = true;
      // With no dialog open the reading happens at once; otherwise the flag waits for the dialog's
      // own call or for the end of TimerOff.
      if (FTimerEnabled) RunPendingReRead();
    }
    return true;
  }
  return QWidget::event(e);
}

// Returns true when a reading was attempted, even if it failed, so the caller must look up its
// record pointers again. It also clears FIsModified, because the edits made in the old lists are
// gone; a caller with a result to store has to do that, and set the flag, after this call.
bool TfrmFirewallandnat::RunPendingReRead() {
  if (!FReReadPending) return false;
  FReReadPending = false;
  try {
    ReadTablesAndRules();
  } catch (const EVelmError&) {
  }
  SetIsModified(false);
  UpdateControls();
  return true;
}

void TfrmFirewallandnat::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The one-time setup waits for the first showing; later showings keep the page and sizes the
  // user has chosen.
  if (FShown) return;
  FShown = true;
  ReadActivePageTab(pgIfAndTables);
  if (fwandnat::TypeEightOrNine()) {
    // The grid and its legend stand on the window itself, without the pages.
    pgIfAndTables->removeTab(pgIfAndTables->indexOf(tsServiceProtection));
    // removeTab does not delete the page, so it can be put into the window's layout, which also
    // gives it its new parent. The emptied place of the pages is then hidden.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tsServiceProtection, 1);
    tsServiceProtection->show();
    pgIfAndTables->hide();
  }
  IfGrid->verticalHeader()->setDefaultSectionSize(IfGrid->fontMetrics().height() + 4);
  UpdateControls();
}

void TfrmFirewallandnat::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  AdjustLastColumn();
}

// ---- interfaces and tables ----

void TfrmFirewallandnat::ReadTablesAndRules() {
  FTables.Velm_GetTables();
  FTablesToIf.Velm_GetTablesToIf(*FCircuitsStateMngr);
  GetIfDescriptions();
}

// Stops at the first failing interface, so a lost connection gives one message and not one for
// each interface. The description is copied into a QString before IfInfo_Free releases the
// structure, which happens on the error path as well.
void TfrmFirewallandnat::GetIfDescriptions() {
  for (int i = 0; i < FTablesToIf.Count(); ++i) {
    TTablesToIfRecord& r = FTablesToIf.Records(i);
    const QByteArray name = r.IfName.toUtf8();
    SWR::IfInfo info{};
    try {
      SWR_Get_If_Info(&info, name.constData());
      r.Description = fwandnat::Text(info.descr);
    } catch (const EVelmError& e) {
      SWR::IfInfo_Free(&info);
      ShowErrorDlg(QString::fromLatin1(fwandnat::kReadErrorFormat).arg(e.Message()));
      return;
    }
    SWR::IfInfo_Free(&info);
  }
}

int TfrmFirewallandnat::GetRouteIfCount() const {
  int n = 0;
  for (int i = 0; i < FCircuitsStateMngr->AnyStatesCount(); ++i)
    if (FCircuitsStateMngr->AnyStates(i).ip_routing) ++n;
  return n;
}

// The index counts routing interfaces only and matches the row of the interface grid. If the first
// and third of three states have ip_routing, index 1 gives the third. An index past the end gives
// null.
const SWR::BriefIfState* TfrmFirewallandnat::GetBriefIfRecordByIndex(int index) const {
  int n = 0;
  for (int i = 0; i < FCircuitsStateMngr->AnyStatesCount(); ++i) {
    const SWR::BriefIfState& s = FCircuitsStateMngr->AnyStates(i);
    if (!s.ip_routing) continue;
    if (n++ == index) return &s;
  }
  return nullptr;
}

const SWR::BriefIfState* TfrmFirewallandnat::GetBriefIfRecordByName(const QString& name) const {
  for (int i = 0; i < FCircuitsStateMngr->AnyStatesCount(); ++i) {
    const SWR::BriefIfState& s = FCircuitsStateMngr->AnyStates(i);
    if (s.ip_routing && fwandnat::Text(s.ifname) == name) return &s;
  }
  return nullptr;
}

void TfrmFirewallandnat::FillIfStringList(QStringList& names, QStringList& ids) const {
  names.clear();
  ids.clear();
  for (int i = 0; i < GetRouteIfCount(); ++i) {
    // The index stays below GetRouteIfCount, which counts with the same condition, so the record
    // is not null. Names and ids are the same text here, and both lists keep the same order.
    const QString n = fwandnat::Text(GetBriefIfRecordByIndex(i)->ifname);
    names << n;
    ids << n;
  }
}

// Row 0 is the header and row 1 the first routing interface, so callers add one to the grid's row.
// A missing interface or assignment record gives "-"; several filters are joined, as in "A,B".
QString TfrmFirewallandnat::IfGridText(int col, int row) const {
  static const char* const kNames[] = {"Interface", "If Description", "DNAT", "Firewall", "SNAT"};
  if (row == 0) return col >= 0 && col < 5 ? QLatin1String(kNames[col]) : QString();
  const SWR::BriefIfState* s = GetBriefIfRecordByIndex(row - 1);
  if (!s) return QStringLiteral("-");
  const QString name = fwandnat::Text(s->ifname);
  if (col == 0) return name;
  TTablesToIfRecord* r = const_cast<TTablesToIfList&>(FTablesToIf).FindRecordByIfName(name);
  if (!r) return QStringLiteral("-");
  switch (col) {
    case 1: return r->Description;
    case 2: return r->DNAT;
    case 3: return r->Filters.join(QLatin1Char(','));
    case 4: return r->SNAT;
    default: return QString();
  }
}

void TfrmFirewallandnat::RefreshInterfaceGrid() {
  const int n = GetRouteIfCount();
  // Without routing interfaces one row remains, and IfGridText fills it with dashes.
  // aIfEditExecute checks the count itself, since that row has no interface behind it.
  const int rows = n > 0 ? n : 1;
  const int keep = IfGrid->currentRow();
  IfGrid->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* it = IfGrid->item(r, c);
      if (!it) {
        it = new QTableWidgetItem;
        IfGrid->setItem(r, c, it);
      }
      it->setText(IfGridText(c, r + 1));
    }
  if (keep >= 0 && keep < rows) IfGrid->setCurrentCell(keep, 0);
}

// Gives the last column what the other four leave, less 5 pixels and at least 20. At a width of
// 700 and the starting widths, 700 - 522 - 5 makes 173.
void TfrmFirewallandnat::AdjustLastColumn() {
  int w = IfGrid->viewport()->width();
  for (int c = 0; c < 4; ++c) w -= IfGrid->columnWidth(c);
  IfGrid->setColumnWidth(4, std::max(20, w - 5));
}

void TfrmFirewallandnat::UpdateControls() {
  RefreshInterfaceGrid();
  AdjustLastColumn();
  RefreshTableControls();
  aIfEdit->setEnabled(GetRouteIfCount() > 0 && HasPermissions());
  UpdateFirewallActions();
}

void TfrmFirewallandnat::RefreshTableControls() {
  // The order must be that of the table types, because the same index picks the list box in
  // FListBoxes.
  TCustomIfTableOfRulesList* lists[3] = {&FTables.FTables(), &FTables.DNATTables(), &FTables.SNATTables()};
  for (int kind = 0; kind < 3; ++kind) {
    QListWidget* lb = FListBoxes[kind];
    const int keep = lb->currentRow();
    // Clearing and filling would send currentRowChanged for rows in between; the actions are
    // updated once at the end. The selection is kept by row number, not by name, and falls back to
    // the first row when the list has become shorter.
    const QSignalBlocker quiet(lb);
    lb->clear();
    QStringList names;
    lists[kind]->FillStrings(names);
    lb->addItems(names);
    if (keep >= 0 && keep < lb->count()) lb->setCurrentRow(keep);
    else if (lb->count() > 0) lb->setCurrentRow(0);
  }
  UpdateFirewallActions();
}

void TfrmFirewallandnat::SetCurrentTableType(SWR::FwTableType kind) {
  FCurrentTableType = kind;
  UpdateFirewallActions();
}

QListWidget* TfrmFirewallandnat::CurrentListBox() const {
  const int k = int(FCurrentTableType);
  return k >= 0 && k < 3 ? FListBoxes[k] : nullptr;
}

void TfrmFirewallandnat::UpdateFirewallActions() {
  const QListWidget* lb = CurrentListBox();
  const bool editable = HasPermissions();
  aAdd->setEnabled(editable);
  aEdit->setEnabled(editable && lb && lb->currentRow() >= 0);
  // Delete follows Edit: both need the right and a selected table, while Add needs just the right.
  aDelete->setEnabled(aEdit->isEnabled());
}

// The list box shows only names, so the records are collected again with the same FillStrings call
// that filled it, and the row number picks the record. This holds as long as RefreshTableControls
// follows each change of the lists. The pointer belongs to FTables.
TIfTableOfRulesRecord* TfrmFirewallandnat::SelectedTable() {
  QListWidget* lb = CurrentListBox();
  if (!lb || lb->currentRow() < 0) return nullptr;
  std::vector<TIfTableOfRulesRecord*> objects;
  QStringList names;
  FTables.ListOfKind(FCurrentTableType)->FillStrings(names, &objects);
  const int i = lb->currentRow();
  return i < int(objects.size()) ? objects[std::size_t(i)] : nullptr;
}

// Looks at the assignments as edited in the window, not at those of the system, so a table just
// removed from an interface here can be deleted at once. If several interfaces use it, the message
// names the last one found.
bool TfrmFirewallandnat::IsTableInUse(const TIfTableOfRulesRecord& table, int kind) {
  QString user;
  bool used = false;
  for (int i = 0; i < FTablesToIf.Count(); ++i) {
    const TTablesToIfRecord& r = FTablesToIf.Records(i);
    bool hit = false;
    if (kind == SWR::FT_FILTER) hit = r.Filters.contains(table.Name);
    else if (kind == SWR::FT_DST_NAT) hit = r.DNAT == table.Name;
    else if (kind == SWR::FT_SRC_NAT) hit = r.SNAT == table.Name;
    if (!hit) continue;
    used = true;
    const SWR::BriefIfState* s = GetBriefIfRecordByName(r.IfName);
    user = s ? fwandnat::Text(s->ifname) : r.IfName;
  }
  if (used)
    ShowErrorDlg(QStringLiteral("Table you are trying to delete is used by interface \"%1\"!\r\nPlease, remove it from the interface first!")
                     .arg(user));
  return used;
}

// Lets the interfaces follow a renamed table and marks those changed, so that the old name is free
// by the time Apply deletes it. Names are compared within one kind: a filter and a NAT table of
// the same name do not affect each other.
void TfrmFirewallandnat::RenameTableReferences(const QString& oldName, const QString& newName, int kind) {
  for (int i = 0; i < FTablesToIf.Count(); ++i) {
    TTablesToIfRecord& r = FTablesToIf.Records(i);
    if (kind == SWR::FT_FILTER) {
      for (QString& f : r.Filters)
        if (f == oldName) {
          f = newName;
          r.IsModified = true;
        }
    } else if (kind == SWR::FT_DST_NAT && r.DNAT == oldName) {
      r.DNAT = newName;
      r.IsModified = true;
    } else if (kind == SWR::FT_SRC_NAT && r.SNAT == oldName) {
      r.SNAT = newName;
      r.IsModified = true;
    }
  }
}

namespace fwandnat {

// Periodic re-reading stays off while a dialog of the window is open.
// A relogin or reconnection meanwhile is read when it is switched on again.
struct TimerOff {
  explicit TimerOff(TfrmFirewallandnat* w) : W(w) { W->SetTimerEnabled(false); }
  // Locals are destroyed in reverse order, so a dialog declared after this guard is gone before a
  // waiting reading replaces the lists it worked on. Keep the guard declared before the dialog.
  ~TimerOff() {
    W->SetTimerEnabled(true);
    W->RunPendingReRead();
  }
  TfrmFirewallandnat* W;
};

}  // namespace fwandnat

void TfrmFirewallandnat::aDeleteExecute() {
  if (!HasPermissions()) return;
  TIfTableOfRulesRecord* t = SelectedTable();
  if (!t) return;
  const fwandnat::TimerOff off(this);
  if (!IsTableInUse(*t, FCurrentTableType)) {
    // The record is only marked; the system keeps the table until Apply calls Velm_DeleteTables.
    t->IsDeleted = true;
    RefreshTableControls();
    SetIsModified(true);
  }
}

void TfrmFirewallandnat::aIfEditExecute() {
  if (!HasPermissions() || GetRouteIfCount() == 0) return;
  const int row = IfGrid->currentRow();
  if (row < 0) return;
  const fwandnat::TimerOff off(this);
  TfrmFireWallIfaceEdit dlg(this);
  dlg.SetATables(&FTables);
  const SWR::BriefIfState* s = GetBriefIfRecordByIndex(row);
  const QString ifname = s ? fwandnat::Text(s->ifname) : QString();
  TTablesToIfRecord* r = s ? FTablesToIf.FindRecordByIfName(ifname) : nullptr;
  FillIfStringList(dlg.AOutIfList(), dlg.AOutIfIdList());
  if (!r) {
    ShowErrorDlg(QStringLiteral("Could not find interface record in DB!"));
    return;
  }
  // The dialog works on a copy, so Cancel needs no undoing and a reading of the lists meanwhile
  // cannot pull the record from under it.
  r->CopyTo(dlg.ATablesToIfRecord());
  // RunIfaceEditor, when set, takes the place of the modal dialog and returns its result code.
  const int result = RunIfaceEditor ? RunIfaceEditor(&dlg) : dlg.MDISafeShowModal(this);
  // Read again after a relogin or reconnection: the record is the one of the new reading.
  if (RunPendingReRead()) r = FTablesToIf.FindRecordByIfName(ifname);
  if (result != mrOk) return;
  if (!r) {
    ShowErrorDlg(QStringLiteral("Could not find interface record in DB!"));
    return;
  }
  SetIsModified(true);
  dlg.ATablesToIfRecord().CopyTo(*r);
  RefreshInterfaceGrid();
}

void TfrmFirewallandnat::aAddExecute() {
  if (!HasPermissions()) return;
  const fwandnat::TimerOff off(this);
  TfrmFirewallTableEdit dlg(this);
  TIfTableOfRulesRecord& t = dlg.TableEdited();
  t.TableType = FCurrentTableType;
  t.IsNew = true;
  t.Name = QStringLiteral("NewTable");
  dlg.SetAAllTables(&FTables);
  dlg.SetAOldTable(nullptr);
  const int result = RunTableEditor ? RunTableEditor(&dlg) : dlg.MDISafeShowModal(this);
  // Must come before the table is added. Left to the end of TimerOff, a waiting reading would
  // replace the lists, and the new table and the modified mark would be lost.
  RunPendingReRead();
  if (result == mrOk) AddEditedTable(dlg.TableEdited());
  RefreshTableControls();
}

void TfrmFirewallandnat::aEditExecute() {
  if (!HasPermissions()) return;
  TIfTableOfRulesRecord* t = SelectedTable();
  if (!t) return;
  const fwandnat::TimerOff off(this);
  // A copy, because the record behind t may no longer exist after a reading during the dialog.
  const QString oldName = t->Name;
  TfrmFirewallTableEdit dlg(this);
  t->CopyTo(dlg.TableEdited());
  dlg.SetAAllTables(&FTables);
  dlg.SetAOldTable(t);
  dlg.PrepareForStats();
  const int result = RunTableEditor ? RunTableEditor(&dlg) : dlg.MDISafeShowModal(this);
  if (RunPendingReRead()) {
    // A new reading replaced the lists: its table under the old name.
    t = nullptr;
    std::vector<TIfTableOfRulesRecord*> objects;
    QStringList names;
    FTables.ListOfKind(FCurrentTableType)->FillStrings(names, &objects);
    const int at = int(names.indexOf(oldName));
    // The names and the objects are filled side by side, so the position of the old name is also
    // that of its record.
    if (at >= 0) t = objects[std::size_t(at)];
    if (result == mrOk && !t) {
      // Gone from the system meanwhile: the edited table is added anew.
      if (FTables.CheckForDuplicateRecords(dlg.TableEdited().Name, nullptr, FCurrentTableType)) AddEditedTable(dlg.TableEdited());
      else ShowErrorDlg(QStringLiteral("Duplicate name for the table!"));
    }
  }
  if (result == mrOk && t) {
    const TIfTableOfRulesRecord& edited = dlg.TableEdited();
    if (edited.Name != oldName) {
      // The old name goes from the system with the next Apply (when the system holds it); the
      // rules are stored under the new one.
      auto gone = std::make_unique<TIfTableOfRulesRecord>();
      t->CopyTo(*gone);
      gone->Name = oldName;
      gone->IsDeleted = true;
      gone->IsNew = !t->IsStored();
      FTables.AddNewTableRecord(std::move(gone), FCurrentTableType);
      t->NameIsModified = true;
    }
    // Compared before CopyTo below overwrites the old rules. A mark from an earlier edit stays,
    // even if this edit changed only the name.
    t->RuleListIsModified = t->RuleListIsModified || !t->Rules().IsEqualTo(edited.Rules());
    // Whether the table is new is a matter of the record in the list. After a new reading that can
    // be a different record from the one copied into the dialog, so its own value is kept.
    const bool isNew = t->IsNew;
    edited.CopyTo(*t);
    t->IsNew = isNew;
    t->IsDeleted = false;
    // A name the system holds for a table given up here (renamed back, or another table's old
    // name) is taken over instead of deleted and added again.
    if (edited.Name != oldName) FTables.TakeStoredName(*t, FCurrentTableType);
    // Runs after the copy, when t->Name is already the new name.
    RenameTableReferences(oldName, t->Name, FCurrentTableType);
    SetIsModified(true);
  }
  RefreshTableControls();
}

void TfrmFirewallandnat::AddEditedTable(const TIfTableOfRulesRecord& edited) {
  if (!FTables.ListOfKind(FCurrentTableType)) return;
  auto added = std::make_unique<TIfTableOfRulesRecord>();
  edited.CopyTo(*added);
  added->IsNew = true;
  added->IsDeleted = false;
  // The reference is taken before the move, which leaves added empty. The record itself keeps its
  // address in the list, so TakeStoredName can still work on it.
  TIfTableOfRulesRecord& t = *added;
  FTables.AddNewTableRecord(std::move(added), FCurrentTableType);
  FTables.TakeStoredName(t, FCurrentTableType);
  SetIsModified(true);
}
