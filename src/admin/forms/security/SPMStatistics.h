// The "SPM Statistics" window: the traffic counters of chosen connections of the policy (or of
// all of them), read from the manager's policy on every repaint, and the reset of the system's
// policy statistics. A connection is held weakly: one that goes leaves the list by itself; a
// policy read anew keeps the rows of its saved connections.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/VedavoGridMediator.h"

class QCheckBox;
class QPushButton;
namespace VelmGrid {
class TVedavoGrid;
}

namespace SPM {

class TBoundData;
class TSPMNode;
class TSPMStatisticsMediator;
class TfrmSPMStatistics;

// The connections of one list of the window (not owned): each held by its bound data, weakly, so
// that a connection that goes leaves the list by itself. Every addition and deletion is reported
// to the mediator.
class TSPMNodesCollection {
public:
  explicit TSPMNodesCollection(TSPMStatisticsMediator* mediator) : FMediator(mediator) {}
  TSPMStatisticsMediator* Mediator() const { return FMediator; }

  // The connections still there.
  int Count() const;
  std::shared_ptr<TBoundData> Items(int index) const;
  int IndexOf(const std::shared_ptr<TBoundData>& d) const;
  // Adds the connection of a bound node once: its index (the existing one when listed), -1 for a
  // node that is no connection.
  int Add(TSPMNode* node);
  int Add(const std::shared_ptr<TBoundData>& d);
  void Remove(const std::shared_ptr<TBoundData>& d);
  void Delete(int index);
  void Clear();
  // The old connection's place goes to the new one.
  void NodeSwitched(const std::shared_ptr<TBoundData>& oldData, const std::shared_ptr<TBoundData>& newData);
  // A garden is rebuilt from the other one: each connection is remembered by its node in the
  // other garden (its place is kept while it goes) until NodeSwitched names its new copy.
  void NodesSwitching();
  void NodeSwitched(const TSPMNode* oldNode, const std::shared_ptr<TBoundData>& newData);
  void NodesSwitched();
  // The record ids of the saved connections listed, in order (0 for one never saved).
  std::vector<std::int32_t> RecIds() const;
  // The list becomes the connections that now have those ids (ids without one are dropped).
  void Rebind(const std::vector<std::int32_t>& ids, const std::vector<std::shared_ptr<TBoundData>>& policy);

  // The connection as the saved (easy) policy holds it, for a node of either garden.
  static std::shared_ptr<TBoundData> Canonical(TSPMNode* node);

private:
  void Notify();
  void Prune();
  TSPMStatisticsMediator* FMediator;
  std::vector<std::weak_ptr<TBoundData>> FItems;
  // Beside FItems while a garden is rebuilt.
  std::vector<const TSPMNode*> FSwitching;
};

enum class TSPMStatisticsColumnId : std::uint8_t {
  spmsciIcon = 0, spmsciNode = 1, spmsciTxPackets = 2, spmsciTxBytes = 3, spmsciRxPackets = 4, spmsciRxBytes = 5
};

// Serves the window's grid: the chosen connections or, with "All connections", every one; a row's
// data is its position in the list shown. Nothing is edited.
class TSPMStatisticsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TSPMStatisticsMediator(TfrmSPMStatistics* form) : FForm(form), FNodes(this), FAllNodes(this) {}
  ~TSPMStatisticsMediator() override { FDestroying = true; }
  TSPMNodesCollection& Nodes() { return FNodes; }
  TSPMNodesCollection& AllNodes() { return FAllNodes; }
  TSPMNodesCollection& ActiveNodes();
  int GetRootChildrenCount();
  std::shared_ptr<TBoundData> GetRootChild(int index);
  QString GetCellValue(int row, TSPMStatisticsColumnId column);
  // The list position of a row's data, -1 for none.
  static int RowIndex(VelmGrid::TRowData row);

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return GetRootChildrenCount(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int index, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override;
  // The icon column: the node's state picture and picture side by side, centred across a cell
  // wider than them and down a cell taller than them (else from its left or top edge).
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;
  // The icon cell draws from its very edges.
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont&, VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes& attr) override {
    if (tag == int(TSPMStatisticsColumnId::spmsciIcon)) attr.MarginsRect = QRect(QPoint(0, 0), QPoint(0, 0));
  }
  // A list gained or lost a connection: the grid recounts when it shows that list.
  void Changed(TSPMNodesCollection* collection);
  void SetDestroying() { FDestroying = true; }

private:
  TfrmSPMStatistics* FForm;
  TSPMNodesCollection FNodes;
  TSPMNodesCollection FAllNodes;
  bool FDestroying = false;
};

class TfrmSPMStatistics : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSPMStatistics(QWidget* parent = nullptr);
  ~TfrmSPMStatistics() override;

  TSPMStatisticsMediator& Mediator() { return *FMediator; }
  bool AllConnectionsVisible() const;
  void SetAllConnectionsVisible(bool v);
  bool EditAllowed() const;
  void UpdateCommands();

  // Adds the connection of a bound node (once); other nodes are refused. False when refused.
  bool AddNode(TSPMNode* node);
  // Whether a drag from that widget (a tree of the manager) may be dropped: its selected node is
  // a connection.
  bool CanDrop(const QObject* source) const;
  void NodeDeletion(TSPMNode* node);
  // A garden is about to be rebuilt from the other one: each listed connection is remembered by
  // its node in the other garden until NodeSwitched names its new copy; NodesSwitched ends that.
  void NodesSwitching();
  // The connection of oldNode is now the one of newNode (in both lists).
  void NodeSwitched(TSPMNode* oldNode, TSPMNode* newNode);
  void NodesSwitched();
  // The policy is read anew: the listed connections are remembered by their record ids and, once
  // read, listed again as the new policy has them.
  void PolicyReloading();
  void PolicyReloaded();
  // The node was edited: the list shows it anew when it lists its connection.
  void NodeChanged(TSPMNode* node);
  void LoadStat();
  void ClearStat();
  void AddAllNodes();
  void Clear();
  void DeleteCurrent();
  // Resets the system's policy statistics, then the manager's counters.
  void ResetStatistics();
  // Rows of the list shown.
  int RowCount() const;
  // The rows counted again from the list shown, and their cells.
  void Repaint();

  VelmGrid::TVedavoGrid* grStatistics = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnAll = nullptr;
  QCheckBox* chkAllConnections = nullptr;

protected:
  bool event(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  void UpdateFilter();
  std::unique_ptr<TSPMStatisticsMediator> FMediator;
  std::vector<std::int32_t> FReloadNodes, FReloadAllNodes;
  bool FReloading = false;
};

// The one window while it is open, else null.
TfrmSPMStatistics* frmSPMStatistics();

}  // namespace SPM
