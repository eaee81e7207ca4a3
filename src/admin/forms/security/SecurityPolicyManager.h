// The "Security Policy Manager" window: the policy as the enhanced style's three trees (services,
// LAN, WAN; the easy style's single tree is the one saved), the tool bar's commands on the
// selected node, the policy manager and firewall switches, the problems found by the check, and
// Apply writing the policy file under the system's lock.
#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

#include "forms/security/SPMGarden.h"
#include "forms/security/SPMNodes.h"

class QAction;
class QMenu;
class QCheckBox;
class QKeyEvent;
class QPushButton;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace VelmGrid {
class TVedavoGrid;
}

namespace SPM {

class TSPMMessagesMediator;
enum class TSPMSelectId : std::uint8_t;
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
  // The style: one tree of the whole policy (easy) or one tree per root (enhanced, from the
  // start; the Style button and its action are hidden).
  TSPMStyle SPMStyle() const { return FSPMStyle; }
  void SetSPMStyle(TSPMStyle style);
  void SetConnectionsVisible(bool v);
  void SetPreview(bool v);
  TSPMGarden& SPMGarden() const;
  TSPMGarden& EasyGarden() const;
  TSPMGardener& SPMGardener() const { return *FGardener; }
  TFwServiceCollection& FwServices() const { return *FFwServices; }
  const TSPMMessages& SPMMessages() const { return FMessages; }
  // The selected node of the tree that last had the focus.
  TSPMNode* NodeForAction() const;
  // Selects the node at the path in its tree; false when there is none.
  bool SelectPath(const QString& path);

  // The select dialog over the current garden's part of that root (and access); on OK the path
  // of the chosen node.
  bool TrySelect(QWidget* owner, TRootSPMNodeKind root, TSPMSelectId selectId, const QString& currentPath, QString& path,
                 TSPMAccess access);

  // The node commands.
  void AddNode(TSPMNodeId kind);
  void DeleteNode();
  void RenameNode(const QString& name);

  // The node's dialog; on OK the trees and the check follow. The modal result.
  int OpenNode(TSPMNode* node);
  // The selected connection's enabled flag.
  void SetBoundEnabled(bool v);
  // Selects the selected connection's twin at its other end.
  void SelectPeer();
  // The context menu's actions of a node kind (null entries are separators).
  QList<QAction*> ContextMenuActions(TSPMNodeId kind) const;
  // Double-click on a message row (the message's position in the list).
  void MessageDoubleClicked(int row);
  // Sends the policy tree file's information with its version raised by one in a transaction
  // of its own.
  void btTestClick();

  // Statistics: the main window's tick counts towards a refresh every ten ticks.
  void MonitorTick();
  bool TryLoadStat();
  void ClearStat();
  bool StatisticsRefreshEnabled() const { return FStatisticsRefreshEnabled; }
  void SetStatisticsRefreshEnabled(bool v) { FStatisticsRefreshEnabled = v; }
  int StatisticsTimer() const { return FStatisticsTimer; }
  int StatisticsLoads() const { return FStatisticsLoads; }
  // Runs after the window is activated (the outside-change check).
  void FormActivated();

  QTreeWidget* TreeWidget(int treeId) const { return FTreeWidgets[std::size_t(treeId)]; }

protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void ForgetGlobals();
  void ShowStatistics();
  // The trees shown anew from their gardens; expansion and scrolling stay unless reset (a policy
  // read anew: all expanded, each tree's first node selected).
  void BuildTree(int treeId, bool reset);
  void RefreshTrees(bool reset = false);
  // Enter opens the selected node, Delete asks to delete it; true when the key was taken.
  bool TreeKeyPress(int treeId, QKeyEvent* e);
  // Hooks the activation of the frame's sub-window that holds the window (once per sub-window).
  void HookActivation();
  // The texts and fonts of the items shown (after the counters changed).
  void RefreshTexts();
  // The reasons collected while texts were made, each shown once.
  void ShowTextFailures();
  void TreeSelectionChanged(int treeId);
  // The tree the user turned to (focus or a click, also on its selected item) takes the commands.
  void TreeActivated(int treeId);
  void ItemRenamed(int treeId, QTreeWidgetItem* item);
  void LoadConfig();
  void SaveConfig();
  void ModifiedChanged();
  QAction* MakeAction(const char* name, const QString& caption);
  QAction* MakeMenuAction(const char* name, const QString& caption);
  void AddNodeFromMenu(TSPMNodeId kind);
  void TreeContextMenu(int treeId, const QPoint& at);
  // The pop-up's commands that depend on the node it is opened on.
  void UpdatePopupActions(TSPMNode* n);
  void MakeBoundVisible();
  void LoadStat();
  void UpdateSPMStyle();
  void UpdateSPMSplit();
  // The tree that takes the commands when the style's garden becomes current.
  int FirstTreeOfStyle() const;

  std::unique_ptr<TFwServiceCollection> FFwServices;
  std::unique_ptr<TSPMGardener> FGardener;
  std::unique_ptr<TSPMGarden> FEasy;
  std::unique_ptr<TSPMGarden> FEnhanced;
  TSPMMessages FMessages;
  std::unique_ptr<TSPMMessagesMediator> FSPMMessagesMediator;
  bool FConnectionsVisible = true;
  TSPMStyle FSPMStyle = TSPMStyle::spmstEnhanced;
  bool FsplESTopBottom_Initialized = false;
  int FsplESTopBottom_Position = 0;
  bool FConfigModified = false;
  bool FRefreshing = false;
  QStringList FTextFailures;
  // Parents of connections brought back: those none of which could be seen when they were hidden
  // stay folded, the others open.
  QSet<quintptr> FFoldAfterRestore;
  QSet<quintptr> FOpenAfterRestore;
  bool FForceClose = false;
  int FActiveTree = 2;
  bool FStatisticsRefreshEnabled = true;
  bool FInMakeBoundVisible = false;
  int FStatisticsTimer = -1;
  int FStatisticsTimer_Interval = 10;
  int FStatisticsTimer_Tag = 0;
  int FStatisticsLoads = 0;
  QWidget* FActivationHooked = nullptr;

  QToolBar* ToolBar = nullptr;
  QAction* tbSepXBounds = nullptr;
  QAction* tbSepNewNodes = nullptr;
  QCheckBox* chkSPMEnabled = nullptr;
  QCheckBox* chkFirewallEnabled = nullptr;
  QWidget* pnEasyStyle = nullptr;
  QSplitter* pnEnhancedStyle = nullptr;
  QSplitter* pnESBottom = nullptr;  // the LAN and WAN trees side by side
  std::array<QTreeWidget*, 5> FTreeWidgets{};
  VelmGrid::TVedavoGrid* grMessages = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btClose = nullptr;
  QPushButton* btStatistics = nullptr;
  QPushButton* btIntrusions = nullptr;
  QPushButton* btIPTables = nullptr;
  QPushButton* btFirewall = nullptr;
  QPushButton* btTest = nullptr;
  QPushButton* btStyle = nullptr;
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
  QAction* cmdAddWANInbound = nullptr;
  QAction* cmdAddWANOutbound = nullptr;
  QAction* cmdAddWANTunnel = nullptr;
  QAction* cmdShowStats = nullptr;
  QAction* cmdEnabled = nullptr;
  QAction* cmdDisabled = nullptr;
  QAction* cmdEnable = nullptr;
  QAction* cmdDisable = nullptr;
  QAction* cmdPeer = nullptr;

  // The context menus' twins.
  QAction* aEdit = nullptr;
  QAction* aRename = nullptr;
  QAction* aDelete = nullptr;
  QAction* aEnabled = nullptr;
  QAction* aDisabled = nullptr;
  QAction* aEnable = nullptr;
  QAction* aDisable = nullptr;
  QAction* aSyntaxCheck = nullptr;
  QAction* aEasyEnhanced = nullptr;
  QAction* aPeer = nullptr;
  QAction* aShowStats = nullptr;
  QAction* aAddService = nullptr;
  QAction* aAddProtocol = nullptr;
  QAction* aAddNetwork = nullptr;
  QAction* aAddSubnet = nullptr;
  QAction* aAddHostGroup = nullptr;
  QAction* aAddHost = nullptr;
  QAction* aAddIPRange = nullptr;
  QAction* aAddInbound = nullptr;
  QAction* aAddOutbound = nullptr;
  QAction* aAddTunnel = nullptr;
};

// The one window while it is open, else null.
TfrmSecurityPolicyManager* frmSecurityPolicyManager();

}  // namespace SPM
