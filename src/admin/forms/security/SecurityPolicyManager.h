// The "Security Policy Manager" window: the policy as the enhanced style's three trees (services,
// LAN, WAN; the easy style's single tree is the one saved), the tool bar's commands on the
// selected node, the policy manager and firewall switches, the problems found by the check, and
// Apply writing the policy file under the system's lock.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "forms/security/SPMNodes.h"

class QAction;
class QCheckBox;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace SPM {

class TFwServiceCollection;
class TSPMGarden;
class TSPMGardener;

class TfrmSecurityPolicyManager : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSecurityPolicyManager(QWidget* parent = nullptr);
  ~TfrmSecurityPolicyManager() override;

  // The policy tree file read again; false when it could not be read.
  bool Load();
  // Apply: false when nothing was written.
  bool Save();
  void SyntaxCheck();
  void UpdateCommands();

  bool Modified() const;
  bool EditAllowed() const;
  bool ConnectionsVisible() const { return FConnectionsVisible; }
  void SetConnectionsVisible(bool v);
  void SetPreview(bool v);
  TSPMGarden& SPMGarden() const;
  TSPMGarden& EasyGarden() const;
  TFwServiceCollection& FwServices() const { return *FFwServices; }
  const TSPMMessages& SPMMessages() const { return FMessages; }
  // The selected node of the tree that last had the focus.
  TSPMNode* NodeForAction() const;
  // Selects the node at the path in its tree; false when there is none.
  bool SelectPath(const QString& path);

  // The node commands.
  void AddNode(TSPMNodeId kind);
  void DeleteNode();
  void RenameNode(const QString& name);

  QTreeWidget* TreeWidget(int treeId) const { return FTreeWidgets[std::size_t(treeId)]; }

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildTree(int treeId);
  void RefreshTrees();
  void TreeSelectionChanged(int treeId);
  void ItemRenamed(int treeId, QTreeWidgetItem* item);
  void LoadConfig();
  void SaveConfig();
  void ModifiedChanged();
  QAction* MakeAction(const char* name, const QString& caption);

  std::unique_ptr<TFwServiceCollection> FFwServices;
  std::unique_ptr<TSPMGardener> FGardener;
  std::unique_ptr<TSPMGarden> FEasy;
  std::unique_ptr<TSPMGarden> FEnhanced;
  TSPMMessages FMessages;
  bool FConnectionsVisible = true;
  bool FConfigModified = false;
  bool FRefreshing = false;
  bool FForceClose = false;
  int FActiveTree = 2;

  QToolBar* ToolBar = nullptr;
  QCheckBox* chkSPMEnabled = nullptr;
  QCheckBox* chkFirewallEnabled = nullptr;
  QWidget* pnEasyStyle = nullptr;
  QSplitter* pnEnhancedStyle = nullptr;
  std::array<QTreeWidget*, 5> FTreeWidgets{};
  QTableWidget* grMessages = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btClose = nullptr;
  QPushButton* btStatistics = nullptr;
  QPushButton* btIPTables = nullptr;
  QPushButton* btFirewall = nullptr;
  QPushButton* btHelp = nullptr;

  QAction* cmdEdit = nullptr;
  QAction* cmdRename = nullptr;
  QAction* cmdDelete = nullptr;
  QAction* aPreview = nullptr;
  QAction* aConnections = nullptr;
  QAction* cmdSyntaxCheck = nullptr;
  QAction* cmdAddService = nullptr;
  QAction* cmdAddProtocol = nullptr;
  QAction* cmdAddLANNetwork = nullptr;
  QAction* cmdAddLANSubnet = nullptr;
  QAction* cmdAddLANHostGroup = nullptr;
  QAction* cmdAddLANHost = nullptr;
  QAction* cmdAddLANIPRange = nullptr;
  QAction* cmdAddWANNetwork = nullptr;
  QAction* cmdAddWANSubnet = nullptr;
  QAction* cmdAddWANHostGroup = nullptr;
  QAction* cmdAddWANHost = nullptr;
  QAction* cmdAddWANIPRange = nullptr;
  QAction* cmdAddLANInbound = nullptr;
  QAction* cmdAddLANOutbound = nullptr;
  QAction* cmdAddLANTunnel = nullptr;
};

// The one window while it is open, else null.
TfrmSecurityPolicyManager* frmSecurityPolicyManager();

}  // namespace SPM
