// The "SPM Statistics" window: the traffic counters of chosen connections of the policy (or of
// all of them), read from the manager's policy on every repaint, and the reset of the system's
// policy statistics. A connection is held weakly: one that goes leaves the list by itself.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace SPM {

class TBoundData;
class TSPMNode;

class TfrmSPMStatistics : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSPMStatistics(QWidget* parent = nullptr);
  ~TfrmSPMStatistics() override;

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

  QTableWidget* grStatistics = nullptr;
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
  using TEntry = std::weak_ptr<TBoundData>;
  std::vector<TEntry>& Active();
  void UpdateFilter();
  void Repaint();
  static std::shared_ptr<TBoundData> Canonical(TSPMNode* node);
  std::vector<TEntry> FNodes;
  std::vector<TEntry> FAllNodes;
  struct TSwitching {
    std::vector<TEntry>* List;
    std::size_t Index;
    const TSPMNode* Node;
  };
  std::vector<TSwitching> FSwitching;
};

// The one window while it is open, else null.
TfrmSPMStatistics* frmSPMStatistics();

}  // namespace SPM
