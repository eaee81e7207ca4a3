/*
 * Shows the traffic counters of policy connections in a grid window that callers reach through one
 * global pointer. Two lists hold connections by weak reference, the picked ones and all of them,
 * and a mediator feeds the grid from the list that a hidden check box selects. A node is first
 * reduced to its connection's shared data, so adding the same connection again finds the existing
 * row. Grid rows carry only positions, so a changed list needs a repaint. Two call sequences
 * matter: NodesSwitching, NodeSwitched, NodesSwitched around an exchange of nodes, and
 * PolicyReloading, PolicyReloaded around a reload, which finds connections again by record id.
 */
#include "forms/security/SPMStatistics.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMPictures.h"
#include "forms/security/SecurityPolicyManager.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

namespace SPM {

namespace {
// Not owned: the constructor sets it and the destructor clears it, so it is null while no window
// exists.
TfrmSPMStatistics* g_spmstat_window = nullptr;

}  // namespace

TfrmSPMStatistics* frmSPMStatistics() { return g_spmstat_window; }

// ---- the lists ----------------------------------------------------------------------------------

std::shared_ptr<TBoundData> TSPMNodesCollection::Canonical(TSPMNode* node) {
  if (!node) return nullptr;
  TSPMNode* easy = node;
  // A node without a tree counts as outside the easy garden, so its replica is used when it has
  // one. The result is null for a node that is no bound node or has no data.
  const TSPMGarden* g = node->Tree() ? node->Tree()->Garden() : nullptr;
  if ((!g || g->SPMGardenId() != TSPMGardenId::spmgiEasy) && node->Replica()) easy = node->Replica();
  auto* b = dynamic_cast<TBoundSPMNode*>(easy);
  return b && b->HasBoundData() ? b->SharedBoundData() : nullptr;
}

// Shifts the positions in FItems, so it must not run between NodesSwitching and NodesSwitched,
// where FSwitching runs parallel to FItems.
void TSPMNodesCollection::Prune() {
  std::erase_if(FItems, [](const std::weak_ptr<TBoundData>& e) { return e.expired(); });
}

// Counts live entries only. Expired ones may still sit in FItems until the next Prune, and Items
// and IndexOf skip them in the same way, so the three agree on positions.
int TSPMNodesCollection::Count() const {
  return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& e) { return !e.expired(); }));
}

std::shared_ptr<TBoundData> TSPMNodesCollection::Items(int index) const {
  // The index goes down only on live entries. With A, an expired entry and B, index 1 passes A (1
  // becomes 0), skips the expired one and returns B. A negative index never meets 0 and gives
  // null.
  for (const auto& e : FItems)
    if (std::shared_ptr<TBoundData> d = e.lock(); d && index-- == 0) return d;
  return nullptr;
}

int TSPMNodesCollection::IndexOf(const std::shared_ptr<TBoundData>& d) const {
  int i = 0;
  for (const auto& e : FItems) {
    const std::shared_ptr<TBoundData> x = e.lock();
    if (!x) continue;
    if (x == d) return i;
    ++i;
  }
  return -1;
}

int TSPMNodesCollection::Add(TSPMNode* node) { return Add(Canonical(node)); }

int TSPMNodesCollection::Add(const std::shared_ptr<TBoundData>& d) {
  if (!d) return -1;
  // A connection already listed keeps its row, and the caller gets that position without a notice
  // being sent.
  if (const int i = IndexOf(d); i >= 0) return i;
  // With the expired entries gone, the last place in FItems is also the live position, so the size
  // less one can be returned as the index.
  Prune();
  FItems.push_back(d);
  Notify();
  return int(FItems.size()) - 1;
}

void TSPMNodesCollection::Remove(const std::shared_ptr<TBoundData>& d) {
  // The test for null matters: an expired entry also locks to null and would otherwise compare
  // equal to d.
  if (d && IndexOf(d) >= 0) {
    std::erase_if(FItems, [&](const auto& e) { return e.lock() == d; });
    Notify();
  }
}

void TSPMNodesCollection::Delete(int index) {
  if (std::shared_ptr<TBoundData> d = Items(index)) Remove(d);
}

void TSPMNodesCollection::Clear() {
  FItems.clear();
  Notify();
}

void TSPMNodesCollection::NodeSwitched(const std::shared_ptr<TBoundData>& oldData,
                                       const std::shared_ptr<TBoundData>& newData) {
  if (!oldData || !newData || oldData == newData) return;
  // Replaces the entry in place, so the connection keeps its row.
  for (auto& e : FItems)
    if (e.lock() == oldData) e = newData;
}

// Remembers for each entry the node at the other side's replica, its source bound or else its
// destination. An entry whose data expire during the exchange can then still be found by position.
// Entries without a replica keep null and are matched only by their data.
void TSPMNodesCollection::NodesSwitching() {
  FSwitching.assign(FItems.size(), nullptr);
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const std::shared_ptr<TBoundData> d = FItems[i].lock();
    const TBoundData* other = d ? d->Replica() : nullptr;
    if (!other) continue;
    const TSPMNode* n = other->BoundSPMNode(TSPMBoundPoint::spmbpSource);
    FSwitching[i] = n ? n : other->BoundSPMNode(TSPMBoundPoint::spmbpDestination);
  }
}

void TSPMNodesCollection::NodeSwitched(const TSPMNode* oldNode, const std::shared_ptr<TBoundData>& newData) {
  if (!oldNode || !newData) return;
  // The remembered pointers are only compared, never followed. A null entry cannot match because
  // oldNode is not null here.
  for (std::size_t i = 0; i < FSwitching.size() && i < FItems.size(); ++i)
    if (FSwitching[i] == oldNode) FItems[i] = newData;
}

void TSPMNodesCollection::NodesSwitched() {
  // Entries that found no successor and have expired are dropped only now, when positions no
  // longer matter.
  FSwitching.clear();
  Prune();
}

std::vector<std::int32_t> TSPMNodesCollection::RecIds() const {
  std::vector<std::int32_t> ids;
  for (const auto& e : FItems)
    if (const std::shared_ptr<TBoundData> d = e.lock()) ids.push_back(d->InfoRecId());
  return ids;
}

void TSPMNodesCollection::Rebind(const std::vector<std::int32_t>& ids,
                                 const std::vector<std::shared_ptr<TBoundData>>& policy) {
  // The list is rebuilt in the order of ids. Null ids, ids missing from the new policy and
  // repeated ones are left out, so ids 5, 9, 5 with only 5 in the policy give one row.
  FItems.clear();
  for (std::int32_t id : ids) {
    if (RecIdIsNull(id)) continue;
    const auto d = std::find_if(policy.begin(), policy.end(), [&](const auto& x) { return x->InfoRecId() == id; });
    if (d != policy.end() && IndexOf(*d) < 0) FItems.push_back(*d);
  }
  Notify();
}

void TSPMNodesCollection::Notify() {
  if (FMediator) FMediator->Changed(this);
}

TSPMNodesCollection& TSPMStatisticsMediator::ActiveNodes() {
  // The mediator is created before the check box, hence the test for null; until the box exists
  // the picked connections are the active ones.
  return FForm->chkAllConnections && FForm->chkAllConnections->isChecked() ? FAllNodes : FNodes;
}

int TSPMStatisticsMediator::GetRootChildrenCount() { return ActiveNodes().Count(); }

std::shared_ptr<TBoundData> TSPMStatisticsMediator::GetRootChild(int index) { return ActiveNodes().Items(index); }

QString TSPMStatisticsMediator::GetCellValue(int row, TSPMStatisticsColumnId column) {
  // The position is looked up at each call, so a row whose connection has gone gives empty text
  // instead of old counters.
  const std::shared_ptr<TBoundData> d = GetRootChild(row);
  if (!d) return QString();
  // Sent at the connection's own point (its first), received at the other one.
  const TStatRec tx = d->StatRecs(TSPMBoundPoint::spmbpSource);
  const TStatRec rx = d->StatRecs(TSPMBoundPoint::spmbpDestination);
  switch (column) {
    case TSPMStatisticsColumnId::spmsciNode: return d->BoundTextEx();
    case TSPMStatisticsColumnId::spmsciTxPackets: return QString::number(tx.Packets);
    case TSPMStatisticsColumnId::spmsciTxBytes: return QString::number(tx.Bytes);
    case TSPMStatisticsColumnId::spmsciRxPackets: return QString::number(rx.Packets);
    case TSPMStatisticsColumnId::spmsciRxBytes: return QString::number(rx.Bytes);
    default: return QString();
  }
}

// Gives -1 for no row, which the lookups in the lists turn into null.
int TSPMStatisticsMediator::RowIndex(VelmGrid::TRowData row) { return row ? RowDataToInt(row, -1) : -1; }

void TSPMStatisticsMediator::GetRootChild(VelmGrid::TVedavoGrid*, int index, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = IntToRowData(index, -1);
}

QVariant TSPMStatisticsMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                              VelmGrid::TGetCellValuePurpose) {
  const int i = RowIndex(row);
  return i < 0 ? QString() : GetCellValue(i, TSPMStatisticsColumnId(tag));
}

void TSPMStatisticsMediator::CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                                                VelmGrid::TVedavoGridCellDrawState, QRect& rect) {
  if (tag != int(TSPMStatisticsColumnId::spmsciIcon)) return;
  const std::shared_ptr<TBoundData> d = GetRootChild(RowIndex(row));
  const TSPMNode* node = d ? d->BoundSPMNode(TSPMBoundPoint::spmbpSource) : nullptr;
  // A connection without a source node is pictured by its destination node.
  if (d && !node) node = d->BoundSPMNode(TSPMBoundPoint::spmbpDestination);
  QPainter* canvas = grid->Canvas();
  if (!node || !canvas) return;
  const QPixmap picture = SPMNodeItemPicture(*node);
  if (picture.isNull()) return;
  const QSize size = picture.deviceIndependentSize().toSize();
  // Centres the picture: 16 wide in a cell 40 wide starts 12 from the left. A picture as large as
  // the cell or larger starts at the edge, and the clip below cuts the rest.
  const int x = rect.width() > size.width() ? rect.left() + (rect.width() - size.width()) / 2 : rect.left();
  const int y = rect.height() > size.height() ? rect.top() + (rect.height() - size.height()) / 2 : rect.top();
  // Save and restore keep the narrowed clip from affecting cells drawn later on the same canvas.
  canvas->save();
  canvas->setClipRect(rect, Qt::IntersectClip);
  canvas->drawPixmap(QPoint(x, y), picture);
  canvas->restore();
}

void TSPMStatisticsMediator::Changed(TSPMNodesCollection* collection) {
  // FDestroying is tested first, so that ActiveNodes does not read the form's check box while the
  // window is being destroyed. Notices from the list not on show cause no repaint.
  if (!FDestroying && collection == &ActiveNodes()) FForm->Repaint();
}

// ---- the window ---------------------------------------------------------------------------------

TfrmSPMStatistics::TfrmSPMStatistics(QWidget* parent)
    : QWidget(parent), FMediator(std::make_unique<TSPMStatisticsMediator>(this)) {
  g_spmstat_window = this;
  setObjectName(QStringLiteral("frmSPMStatistics"));
  // Closing the window deletes it, and the destructor then clears the global pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  resize(620, 300);
  auto* v = new QVBoxLayout(this);
  grStatistics = new VelmGrid::TVedavoGrid(this);
  grStatistics->setObjectName(QStringLiteral("grStatistics"));
  grStatistics->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  {
    const struct {
      TSPMStatisticsColumnId tag;
      const char* caption;
      int width;
    } columns[] = {{TSPMStatisticsColumnId::spmsciIcon, " ", 2 * kSPMPictureSize + 8},
                   {TSPMStatisticsColumnId::spmsciNode, "Node", 200},
                   {TSPMStatisticsColumnId::spmsciTxPackets, "Tx, packets", 80},
                   {TSPMStatisticsColumnId::spmsciTxBytes, "Tx, bytes", 80},
                   {TSPMStatisticsColumnId::spmsciRxPackets, "Rx, packets", 80},
                   {TSPMStatisticsColumnId::spmsciRxBytes, "Rx, bytes", 80}};
    for (const auto& c : columns) {
      auto* col = new VelmGrid::TVedavoGridColumn(this);
      col->SetGrid(grStatistics);
      // The tag comes back to the mediator as the column id, both for cell text and for drawing.
      col->SetTag(int(c.tag));
      col->SetHeaderCaption(QLatin1String(c.caption));
      col->SetWidth(c.width);
      if (c.tag == TSPMStatisticsColumnId::spmsciNode) {
        // Long paths lose their middle.
        col->DataAttributes()->SetDrawTextStyle(VelmGrid::TDrawTextStyle::dtPathEllipsis);
        col->WidthConstraints()->SetAutoStretch(true);
      } else if (c.tag != TSPMStatisticsColumnId::spmsciIcon) {
        col->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taRightJustify);
      }
    }
  }
  grStatistics->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  v->addWidget(grStatistics);
  auto* bottom = new QHBoxLayout;
  btnReset = new QPushButton(QStringLiteral("&Reset Statistics"), this);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnClear = new QPushButton(QStringLiteral("C&lear"), this);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnAll = new QPushButton(QStringLiteral("&All connections"), this);
  btnAll->setObjectName(QStringLiteral("btnAll"));
  chkAllConnections = new QCheckBox(QStringLiteral("All connections"), this);
  chkAllConnections->setObjectName(QStringLiteral("chkAllConnections"));
  // Never shown, the box only holds the choice between the two lists; SetAllConnectionsVisible
  // sets it from outside.
  chkAllConnections->hide();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* b : {btnReset, btnClear, btnAll}) bottom->addWidget(b);
  bottom->addStretch();
  bottom->addWidget(cancel);
  bottom->addWidget(new QPushButton(QStringLiteral("Help"), this));
  v->addLayout(bottom);
  auto* del = new QAction(QStringLiteral("&Delete"), this);
  del->setObjectName(QStringLiteral("aDelete"));
  del->setShortcut(QKeySequence::Delete);
  // The shortcut works only once the action belongs to a widget.
  addAction(del);
  connect(del, &QAction::triggered, this, [this] { DeleteCurrent(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { ResetStatistics(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(btnAll, &QPushButton::clicked, this, [this] { AddAllNodes(); });
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(chkAllConnections, &QCheckBox::toggled, this, [this] { UpdateFilter(); });
  qtvcl::MessageBus::RegisterWindow(this);
  // Done after the columns and the check box exist, since the mediator reads the box to pick its
  // list. Until this call Repaint returns at once.
  grStatistics->SetMediator(FMediator.get());
  UpdateCommands();
  Repaint();
  ReadFormPlacement(this, false);
}

TfrmSPMStatistics::~TfrmSPMStatistics() {
  SaveFormPlacement(this);
  // A window created later may have taken the pointer over; then it is left alone.
  if (g_spmstat_window == this) g_spmstat_window = nullptr;
  // The lists' last notices go nowhere; the mediator goes before the grid.
  FMediator->SetDestroying();
  grStatistics->SetMediator(nullptr);
}

bool TfrmSPMStatistics::EditAllowed() const {
  // Without an open policy manager nothing may be edited.
  const TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  return w && w->EditAllowed();
}

void TfrmSPMStatistics::UpdateCommands() {
  setWindowTitle(GetFormCaption(QStringLiteral("SPM Statistics"), EditAllowed()));
  btnReset->setEnabled(EditAllowed());
}

bool TfrmSPMStatistics::AllConnectionsVisible() const { return chkAllConnections->isChecked(); }
void TfrmSPMStatistics::SetAllConnectionsVisible(bool v) { chkAllConnections->setChecked(v); }

bool TfrmSPMStatistics::AddNode(TSPMNode* node) {
  // Add gives -1 only for a node without connection data, so a connection already listed also
  // counts as success.
  if (FMediator->Nodes().Add(node) < 0) return false;
  Repaint();
  return true;
}

bool TfrmSPMStatistics::CanDrop(const QObject* source) const {
  const TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  if (!w || !source) return false;
  // Only drags that start in one of the manager's four trees count. The dragged node is taken from
  // the manager's current node, not from the drag data.
  for (int id = 1; id <= 4; ++id)
    if (w->TreeWidget(id) == source) return dynamic_cast<TBoundSPMNode*>(w->NodeForAction()) != nullptr;
  return false;
}

void TfrmSPMStatistics::dragEnterEvent(QDragEnterEvent* e) {
  if (CanDrop(e->source())) e->acceptProposedAction();
}

void TfrmSPMStatistics::dragMoveEvent(QDragMoveEvent* e) {
  if (CanDrop(e->source())) e->acceptProposedAction();
}

void TfrmSPMStatistics::dropEvent(QDropEvent* e) {
  if (!CanDrop(e->source())) return;
  // CanDrop has just shown that the manager exists, so the pointer needs no test of its own.
  AddNode(frmSecurityPolicyManager()->NodeForAction());
  e->acceptProposedAction();
}

void TfrmSPMStatistics::NodeDeletion(TSPMNode* node) {
  // While the policy is read anew its rows wait for the new connections.
  if (FReloading) return;
  // The node must still be alive with its data attached, because the connection is found through
  // it. Null data leave both lists as they are.
  const std::shared_ptr<TBoundData> d = TSPMNodesCollection::Canonical(node);
  FMediator->Nodes().Remove(d);
  FMediator->AllNodes().Remove(d);
  Repaint();
}

void TfrmSPMStatistics::NodesSwitching() {
  FMediator->Nodes().NodesSwitching();
  FMediator->AllNodes().NodesSwitching();
}

void TfrmSPMStatistics::NodeSwitched(TSPMNode* oldNode, TSPMNode* newNode) {
  // Must be called between NodesSwitching and NodesSwitched. Each list is searched twice: by the
  // remembered node, which also finds entries whose data have expired, and by the old node's data,
  // which covers entries without a replica.
  const std::shared_ptr<TBoundData> now = TSPMNodesCollection::Canonical(newNode);
  if (!now) return;
  const std::shared_ptr<TBoundData> was = TSPMNodesCollection::Canonical(oldNode);
  for (TSPMNodesCollection* list : {&FMediator->Nodes(), &FMediator->AllNodes()}) {
    list->NodeSwitched(oldNode, now);
    list->NodeSwitched(was, now);
  }
}

void TfrmSPMStatistics::NodesSwitched() {
  FMediator->Nodes().NodesSwitched();
  FMediator->AllNodes().NodesSwitched();
  Repaint();
}

void TfrmSPMStatistics::PolicyReloading() {
  FReloading = true;
  // Ids are kept because the weak entries expire with the old policy's data. NodeDeletion is
  // ignored until PolicyReloaded clears the flag.
  FReloadNodes = FMediator->Nodes().RecIds();
  FReloadAllNodes = FMediator->AllNodes().RecIds();
}

void TfrmSPMStatistics::PolicyReloaded() {
  if (!FReloading) return;
  FReloading = false;
  // Holds shared references, so the new connections stay alive while both lists are bound again.
  std::vector<std::shared_ptr<TBoundData>> policy;
  if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager())
    w->EasyGarden().ForEachNode([&](TSPMNode* n) {
      auto* b = dynamic_cast<TBoundSPMNode*>(n);
      if (b && b->HasBoundData()) policy.push_back(b->SharedBoundData());
    });
  FMediator->Nodes().Rebind(FReloadNodes, policy);
  FMediator->AllNodes().Rebind(FReloadAllNodes, policy);
  FReloadNodes.clear();
  FReloadAllNodes.clear();
  // Every connection of the new policy when all are shown.
  if (AllConnectionsVisible()) UpdateFilter();
  Repaint();
}

void TfrmSPMStatistics::NodeChanged(TSPMNode* node) {
  const std::shared_ptr<TBoundData> d = TSPMNodesCollection::Canonical(node);
  // A change to a connection that is not in the list on show needs no repaint.
  if (d && FMediator->ActiveNodes().IndexOf(d) >= 0) Repaint();
}

// The counters are not stored here; cells read them from the connection when drawn, so a repaint
// is enough.
void TfrmSPMStatistics::LoadStat() { Repaint(); }
void TfrmSPMStatistics::ClearStat() { Repaint(); }

void TfrmSPMStatistics::UpdateFilter() {
  TSPMNodesCollection& all = FMediator->AllNodes();
  // With the box off the list stays empty. With it on, nodes without connection data are passed
  // over by Add.
  all.Clear();
  if (chkAllConnections->isChecked())
    if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->EasyGarden().ForEachNode([&](TSPMNode* n) { all.Add(n); });
  Repaint();
}

void TfrmSPMStatistics::AddAllNodes() {
  TSPMNodesCollection& nodes = FMediator->Nodes();
  nodes.Clear();
  // Fills the picked list, not the list behind the check box, so switching the box on and off
  // later leaves these rows alone.
  if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->EasyGarden().ForEachNode([&](TSPMNode* n) { nodes.Add(n); });
  Repaint();
}

void TfrmSPMStatistics::Clear() {
  FMediator->Nodes().Clear();
  // If the box was on, unchecking it runs UpdateFilter, which empties the other list. If it was
  // off, no signal comes, and that list is already empty.
  chkAllConnections->setChecked(false);
  Repaint();
}

void TfrmSPMStatistics::DeleteCurrent() {
  const int row = grStatistics->DataRow() >= 0 ? TSPMStatisticsMediator::RowIndex(grStatistics->CurrentRowData()) : -1;
  // Takes the row out of the list on show; the connection itself stays in the policy.
  if (row >= 0) FMediator->ActiveNodes().Delete(row);
  Repaint();
}

void TfrmSPMStatistics::ResetStatistics() {
  // Tested here as well as on the button, since the method can be called without it.
  if (!EditAllowed()) return;
  try {
    SWR_SPM_ResetStatistics();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // After a failed reset the manager's ClearStat is not called, so the counters on show stay as
    // they were.
    return;
  }
  if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->ClearStat();
  Repaint();
}

int TfrmSPMStatistics::RowCount() const { return grStatistics->DataRowCount(); }

void TfrmSPMStatistics::Repaint() {
  // The grid has no mediator during construction and destruction, and then there is nothing to
  // refresh.
  if (grStatistics->Mediator() != FMediator.get()) return;
  grStatistics->UpdateRowCount();
  grStatistics->InvalidateGrid();  // the counters are read anew, a position may hold another connection
}

bool TfrmSPMStatistics::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    // A new login may change the right to edit, which the caption and the reset button show.
    if (msg == VELM_ADMIN_RELOGIN) UpdateCommands();
    if (msg == VELM_ADMIN_LOGOUT) close();
    // Every bus message ends here, including those not acted on; other events go to QWidget.
    return true;
  }
  return QWidget::event(e);
}

}  // namespace SPM
