#include "forms/security/SPMStatistics.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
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
}  // namespace

TfrmSPMStatistics* frmSPMStatistics() { return g_spmstat_window; }

TfrmSPMStatistics::TfrmSPMStatistics(QWidget* parent) : QWidget(parent) {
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

std::vector<TfrmSPMStatistics::TEntry>& TfrmSPMStatistics::Active() {
  return chkAllConnections->isChecked() ? FAllNodes : FNodes;
}

std::shared_ptr<TBoundData> TfrmSPMStatistics::Canonical(TSPMNode* node) {
  if (!node) return nullptr;
  // The connection as the saved (easy) policy holds it.
  TSPMNode* easy = node;
  const TSPMGarden* g = node->Tree() ? node->Tree()->Garden() : nullptr;
  if ((!g || g->SPMGardenId() != TSPMGardenId::spmgiEasy) && node->Replica()) easy = node->Replica();
  auto* b = dynamic_cast<TBoundSPMNode*>(easy);
  return b && b->HasBoundData() ? b->SharedBoundData() : nullptr;
}

bool TfrmSPMStatistics::AddNode(TSPMNode* node) {
  const std::shared_ptr<TBoundData> d = Canonical(node);
  if (!d) return false;
  const bool known = std::any_of(FNodes.begin(), FNodes.end(), [&](const TEntry& e) { return e.lock() == d; });
  if (!known) FNodes.push_back(d);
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
  const std::shared_ptr<TBoundData> d = Canonical(node);
  if (!d) return;
  for (auto* list : {&FNodes, &FAllNodes})
    list->erase(std::remove_if(list->begin(), list->end(), [&](const TEntry& e) { return e.lock() == d; }), list->end());
  Repaint();
}

void TfrmSPMStatistics::NodesSwitching() {
  FSwitching.clear();
  for (auto* list : {&FNodes, &FAllNodes})
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::shared_ptr<TBoundData> d = (*list)[i].lock();
      const TBoundData* other = d ? d->Replica() : nullptr;
      if (!other) continue;
      const TSPMNode* n = other->BoundSPMNode(TSPMBoundPoint::spmbpSource);
      if (!n) n = other->BoundSPMNode(TSPMBoundPoint::spmbpDestination);
      if (n) FSwitching.push_back({list, i, n});
    }
}

void TfrmSPMStatistics::NodeSwitched(TSPMNode* oldNode, TSPMNode* newNode) {
  const std::shared_ptr<TBoundData> now = Canonical(newNode);
  if (!now) return;
  for (const TSwitching& s : FSwitching)
    if (s.Node == oldNode) (*s.List)[s.Index] = now;
  const std::shared_ptr<TBoundData> was = Canonical(oldNode);
  if (was && was != now)
    for (auto* list : {&FNodes, &FAllNodes})
      for (TEntry& e : *list)
        if (e.lock() == was) e = now;
}

void TfrmSPMStatistics::NodesSwitched() {
  FSwitching.clear();
  Repaint();
}

void TfrmSPMStatistics::NodeChanged(TSPMNode* node) {
  const std::shared_ptr<TBoundData> d = Canonical(node);
  if (!d) return;
  const std::vector<TEntry>& list = Active();
  if (std::any_of(list.begin(), list.end(), [&](const TEntry& e) { return e.lock() == d; })) Repaint();
}

void TfrmSPMStatistics::LoadStat() { Repaint(); }
void TfrmSPMStatistics::ClearStat() { Repaint(); }

void TfrmSPMStatistics::UpdateFilter() {
  FAllNodes.clear();
  if (chkAllConnections->isChecked())
    if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) {
      w->EasyGarden().ForEachNode([&](TSPMNode* n) {
        auto* b = dynamic_cast<TBoundSPMNode*>(n);
        if (!b || !b->HasBoundData()) return;
        const std::shared_ptr<TBoundData> d = b->SharedBoundData();
        if (std::none_of(FAllNodes.begin(), FAllNodes.end(), [&](const TEntry& e) { return e.lock() == d; }))
          FAllNodes.push_back(d);
      });
    }
  Repaint();
}

void TfrmSPMStatistics::AddAllNodes() {
  FNodes.clear();
  if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) {
    w->EasyGarden().ForEachNode([&](TSPMNode* n) {
      auto* b = dynamic_cast<TBoundSPMNode*>(n);
      if (!b || !b->HasBoundData()) return;
      const std::shared_ptr<TBoundData> d = b->SharedBoundData();
      if (std::none_of(FNodes.begin(), FNodes.end(), [&](const TEntry& e) { return e.lock() == d; })) FNodes.push_back(d);
    });
  }
  Repaint();
}

void TfrmSPMStatistics::Clear() {
  FNodes.clear();
  chkAllConnections->setChecked(false);
  Repaint();
}

void TfrmSPMStatistics::DeleteCurrent() {
  std::vector<TEntry>& list = Active();
  const int row = grStatistics->currentRow();
  // Rows follow the live entries of the list.
  int live = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!list[i].expired() && ++live == row) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      break;
    }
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
  std::vector<TEntry>& list = Active();
  list.erase(std::remove_if(list.begin(), list.end(), [](const TEntry& e) { return e.expired(); }), list.end());
  const int current = grStatistics->currentRow();
  grStatistics->setRowCount(int(list.size()));
  for (int r = 0; r < int(list.size()); ++r) {
    const std::shared_ptr<TBoundData> d = list[std::size_t(r)].lock();
    const TStatRec tx = d->StatRecs(TSPMBoundPoint::spmbpSource);
    const TStatRec rx = d->StatRecs(TSPMBoundPoint::spmbpDestination);
    const QString cells[] = {QString(), d->BoundTextEx(), QString::number(tx.Packets), QString::number(tx.Bytes),
                             QString::number(rx.Packets), QString::number(rx.Bytes)};
    for (int c = 0; c < 6; ++c) {
      auto* it = new QTableWidgetItem(cells[c]);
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
