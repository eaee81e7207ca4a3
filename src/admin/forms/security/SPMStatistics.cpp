#include "forms/security/SPMStatistics.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/VelmAdminStr.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMPictures.h"
#include "forms/security/SecurityPolicyManager.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

namespace SPM {

namespace {
TfrmSPMStatistics* g_spmstat_window = nullptr;

// The icon column: the cell's background, then the node's pictures centred across a cell wider
// than them and down a cell taller than them (else from its left or top edge).
class SpmStatIconDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QPixmap picture = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    opt.features.setFlag(QStyleOptionViewItem::HasDecoration, false);
    opt.icon = QIcon();
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (picture.isNull()) return;
    const QSize size = picture.deviceIndependentSize().toSize();
    const QRect r = option.rect;
    const int x = r.width() > size.width() ? r.left() + (r.width() - size.width()) / 2 : r.left();
    const int y = r.height() > size.height() ? r.top() + (r.height() - size.height()) / 2 : r.top();
    painter->drawPixmap(QPoint(x, y), picture);
  }
};
}  // namespace

TfrmSPMStatistics* frmSPMStatistics() { return g_spmstat_window; }

// ---- the lists ----------------------------------------------------------------------------------

std::shared_ptr<TBoundData> TSPMNodesCollection::Canonical(TSPMNode* node) {
  if (!node) return nullptr;
  TSPMNode* easy = node;
  const TSPMGarden* g = node->Tree() ? node->Tree()->Garden() : nullptr;
  if ((!g || g->SPMGardenId() != TSPMGardenId::spmgiEasy) && node->Replica()) easy = node->Replica();
  auto* b = dynamic_cast<TBoundSPMNode*>(easy);
  return b && b->HasBoundData() ? b->SharedBoundData() : nullptr;
}

void TSPMNodesCollection::Prune() {
  std::erase_if(FItems, [](const std::weak_ptr<TBoundData>& e) { return e.expired(); });
}

int TSPMNodesCollection::Count() const {
  return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& e) { return !e.expired(); }));
}

std::shared_ptr<TBoundData> TSPMNodesCollection::Items(int index) const {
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
  if (const int i = IndexOf(d); i >= 0) return i;
  Prune();
  FItems.push_back(d);
  Notify();
  return int(FItems.size()) - 1;
}

void TSPMNodesCollection::Remove(const std::shared_ptr<TBoundData>& d) {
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
  for (auto& e : FItems)
    if (e.lock() == oldData) e = newData;
}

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
  for (std::size_t i = 0; i < FSwitching.size() && i < FItems.size(); ++i)
    if (FSwitching[i] == oldNode) FItems[i] = newData;
}

void TSPMNodesCollection::NodesSwitched() {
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
  return FForm->chkAllConnections && FForm->chkAllConnections->isChecked() ? FAllNodes : FNodes;
}

int TSPMStatisticsMediator::GetRootChildrenCount() { return ActiveNodes().Count(); }

std::shared_ptr<TBoundData> TSPMStatisticsMediator::GetRootChild(int index) { return ActiveNodes().Items(index); }

QString TSPMStatisticsMediator::GetCellValue(int row, TSPMStatisticsColumnId column) {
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

void TSPMStatisticsMediator::Changed(TSPMNodesCollection* collection) {
  if (!FDestroying && collection == &ActiveNodes()) FForm->Repaint();
}

// ---- the window ---------------------------------------------------------------------------------

TfrmSPMStatistics::TfrmSPMStatistics(QWidget* parent)
    : QWidget(parent), FMediator(std::make_unique<TSPMStatisticsMediator>(this)) {
  g_spmstat_window = this;
  setObjectName(QStringLiteral("frmSPMStatistics"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  resize(620, 300);
  auto* v = new QVBoxLayout(this);
  grStatistics = new QTableWidget(0, 6, this);
  grStatistics->setObjectName(QStringLiteral("grStatistics"));
  grStatistics->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Node"), QStringLiteral("Tx, packets"),
                                           QStringLiteral("Tx, bytes"), QStringLiteral("Rx, packets"),
                                           QStringLiteral("Rx, bytes")});
  grStatistics->verticalHeader()->hide();
  grStatistics->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grStatistics->setSelectionBehavior(QAbstractItemView::SelectRows);
  grStatistics->setSelectionMode(QAbstractItemView::SingleSelection);
  grStatistics->setTextElideMode(Qt::ElideMiddle);
  grStatistics->setIconSize(QSize(2 * kSPMPictureSize, kSPMPictureSize));
  grStatistics->setColumnWidth(0, 2 * kSPMPictureSize + 8);
  grStatistics->setItemDelegateForColumn(0, new SpmStatIconDelegate(grStatistics));
  grStatistics->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grStatistics->setAcceptDrops(false);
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
  addAction(del);
  connect(del, &QAction::triggered, this, [this] { DeleteCurrent(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { ResetStatistics(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(btnAll, &QPushButton::clicked, this, [this] { AddAllNodes(); });
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(chkAllConnections, &QCheckBox::toggled, this, [this] { UpdateFilter(); });
  qtvcl::MessageBus::RegisterWindow(this);
  UpdateCommands();
  Repaint();
}

TfrmSPMStatistics::~TfrmSPMStatistics() {
  if (g_spmstat_window == this) g_spmstat_window = nullptr;
  // The lists' last notices go nowhere.
  FMediator->SetDestroying();
}

bool TfrmSPMStatistics::EditAllowed() const {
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
  if (FMediator->Nodes().Add(node) < 0) return false;
  Repaint();
  return true;
}

bool TfrmSPMStatistics::CanDrop(const QObject* source) const {
  const TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  if (!w || !source) return false;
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
  AddNode(frmSecurityPolicyManager()->NodeForAction());
  e->acceptProposedAction();
}

void TfrmSPMStatistics::NodeDeletion(TSPMNode* node) {
  // While the policy is read anew its rows wait for the new connections.
  if (FReloading) return;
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
  FReloadNodes = FMediator->Nodes().RecIds();
  FReloadAllNodes = FMediator->AllNodes().RecIds();
}

void TfrmSPMStatistics::PolicyReloaded() {
  if (!FReloading) return;
  FReloading = false;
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
  if (d && FMediator->ActiveNodes().IndexOf(d) >= 0) Repaint();
}

void TfrmSPMStatistics::LoadStat() { Repaint(); }
void TfrmSPMStatistics::ClearStat() { Repaint(); }

void TfrmSPMStatistics::UpdateFilter() {
  TSPMNodesCollection& all = FMediator->AllNodes();
  all.Clear();
  if (chkAllConnections->isChecked())
    if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->EasyGarden().ForEachNode([&](TSPMNode* n) { all.Add(n); });
  Repaint();
}

void TfrmSPMStatistics::AddAllNodes() {
  TSPMNodesCollection& nodes = FMediator->Nodes();
  nodes.Clear();
  if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->EasyGarden().ForEachNode([&](TSPMNode* n) { nodes.Add(n); });
  Repaint();
}

void TfrmSPMStatistics::Clear() {
  FMediator->Nodes().Clear();
  chkAllConnections->setChecked(false);
  Repaint();
}

void TfrmSPMStatistics::DeleteCurrent() {
  const int row = grStatistics->currentRow();
  if (row >= 0) FMediator->ActiveNodes().Delete(row);
  Repaint();
}

void TfrmSPMStatistics::ResetStatistics() {
  if (!EditAllowed()) return;
  try {
    SWR_SPM_ResetStatistics();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->ClearStat();
  Repaint();
}

int TfrmSPMStatistics::RowCount() const { return grStatistics->rowCount(); }

void TfrmSPMStatistics::Repaint() {
  TSPMStatisticsMediator& m = *FMediator;
  const int current = grStatistics->currentRow();
  const int rows = m.GetRootChildrenCount();
  grStatistics->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const std::shared_ptr<TBoundData> d = m.GetRootChild(r);
    for (int c = 0; c < 6; ++c) {
      auto* it = new QTableWidgetItem(m.GetCellValue(r, TSPMStatisticsColumnId(c)));
      if (c >= 2) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The node's state picture and picture.
      const TSPMNode* node = d->BoundSPMNode(TSPMBoundPoint::spmbpSource);
      if (!node) node = d->BoundSPMNode(TSPMBoundPoint::spmbpDestination);
      if (c == 0 && node) it->setData(Qt::DecorationRole, SPMNodeItemPicture(*node));
      grStatistics->setItem(r, c, it);
    }
  }
  if (current >= 0 && current < grStatistics->rowCount()) grStatistics->setCurrentCell(current, 1);
}

bool TfrmSPMStatistics::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_ADMIN_RELOGIN) UpdateCommands();
    if (msg == VELM_ADMIN_LOGOUT) close();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace SPM
