/*
 * Builds the window that shows the security policy as trees, and carries out its editing, loading,
 * saving and counter refresh. The policy lives in two gardens: the easy one is what Load, Save and
 * the counters work on, the enhanced one is a copy that is exchanged with it when the style
 * changes. Tree items hold raw pointers to the nodes of these gardens, so the trees must be
 * rebuilt after nodes come or go. An edit changes the node, tells an open statistics window,
 * rebuilds the trees and updates the modified state. While items are filled or rebuilt,
 * FRefreshing is set so that the signals this causes are not taken for actions of the user.
 * Outside events (timer, login, reconnection, activation) come in as bus messages through event.
 */
#include "forms/security/SecurityPolicyManager.h"

#include <algorithm>
#include <initializer_list>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/VelmAdminStr.h"
#include "core/Globals.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMDialogs.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMMessages.h"
#include "forms/security/SPMPictures.h"
#include "forms/security/SPMProtocols.h"
#include "forms/security/SPMStatistics.h"
#include "forms/security/SecurityForms.h"

namespace SPM {

namespace {

// Not an owner: the constructor sets it and ForgetGlobals clears it, so code outside can ask
// whether the window still exists.
TfrmSecurityPolicyManager* g_spmwin_window = nullptr;
// The last Preview setting, for the next window of this run.
bool g_spmwin_preview = true;
// Both numbers are handed to the profile of the current login: the first decides whether the
// policy may be modified, the second whether the firewall button is enabled.
constexpr int kSpmWinArtSPM = 65;
constexpr int kSpmWinArtFirewallAndNAT = 25;
// Posted by the window to itself when it is activated.
constexpr quint32 kSpmWinFormActivated = 2025;

// The pointer is stored as an integer in the user role of column 0. It is valid only while the
// node lives, so after a deletion it may be compared but not followed until the trees are rebuilt.
// A null item gives a null node.
TSPMNode* spmwin_node_of(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TSPMNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// The node's shown text; a preview text the system cannot complete (an interface it does not
// know) falls back to the plain text, and the reason is collected for the user.
QString spmwin_text(const TSPMNode* n, QStringList* failures) {
  try {
    return n->Text();
  } catch (const TSPMException& e) {
    // Callers that need just the text pass null. With a list, a reason shared by ten nodes is
    // collected once, so the user sees one message and not ten.
    if (failures && !failures->contains(e.Message())) failures->append(e.Message());
    return n->MakeText();
  }
}

// Serves new items and items already shown, so it sets every property afresh. These setters send
// itemChanged for an item in a tree; the caller must have FRefreshing set, or ItemRenamed would
// take the new text for a renaming.
void spmwin_fill(QTreeWidgetItem* item, TSPMNode* n, bool editable, QStringList* failures) {
  item->setText(0, spmwin_text(n, failures));
  item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(n)));
  item->setIcon(0, SPMNodeIcon(*n));
  // From the tree's own font each time: the styles never add up.
  QFont f = item->treeWidget() ? item->treeWidget()->font() : QFont();
  const TSPMNodeFlags fl = n->Flags();
  if (HasFlag(fl, spmnfBigFont)) {
    // A font sized in points reports a pixel size of -1, so the unit in use has to be found first.
    // A 12 pixel font becomes 14 pixels, a 9 point font 11 points.
    if (f.pixelSize() > 0) f.setPixelSize(f.pixelSize() + 2);
    else f.setPointSizeF(f.pointSizeF() + 2);
  }
  f.setBold(HasFlag(fl, spmnfBoldFont));
  // A disabled connection is shown in italics whatever its own flags say. The dynamic_cast comes
  // first, which makes the two static_casts after it valid, and BoundData is asked only when there
  // is some.
  f.setItalic(HasFlag(fl, spmnfItalicFont) ||
              (dynamic_cast<TBoundSPMNode*>(n) && static_cast<TBoundSPMNode*>(n)->HasBoundData() &&
               !static_cast<TBoundSPMNode*>(n)->BoundData()->Enabled()));
  f.setUnderline(HasFlag(fl, spmnfUnderlineFont));
  item->setFont(0, f);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without this flag the tree opens no editor, so a login without the right to modify cannot
  // start a renaming in place.
  if (editable && n->CanRename()) flags |= Qt::ItemIsEditable;
  // Connections are dragged into "SPM Statistics".
  if (dynamic_cast<TBoundSPMNode*>(n)) flags |= Qt::ItemIsDragEnabled;
  item->setFlags(flags);
}

// In-place renaming starts from the node's name, not from the shown (preview) text.
class SpmNameDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Were the editor filled with the preview text, pressing Enter without a change could make that
  // whole text the name of the node. An item without a node falls back to the standard editor
  // content.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* e = qobject_cast<QLineEdit*>(editor);
    const TSPMNode* n = reinterpret_cast<TSPMNode*>(index.data(Qt::UserRole).value<quintptr>());
    if (e && n) e->setText(n->Name());
    else QStyledItemDelegate::setEditorData(editor, index);
  }
};

}  // namespace

// Null when no window is open. It is also how code of the window itself finds out, after a modal
// dialog, that the window has gone meanwhile.
TfrmSecurityPolicyManager* frmSecurityPolicyManager() { return g_spmwin_window; }

// Builds the widgets first, then connects the commands, and loads the policy last, because loading
// fills the trees, the message grid and the buttons. A failure while loading is passed on after
// the shared pointers have been withdrawn.
TfrmSecurityPolicyManager::TfrmSecurityPolicyManager(QWidget* parent)
    : QWidget(parent),
      FFwServices(std::make_unique<TFwServiceCollection>()),
      FGardener(std::make_unique<TSPMGardener>()),
      FEasy(std::make_unique<TSPMGarden>(TSPMGardenId::spmgiEasy, FGardener.get())),
      FEnhanced(std::make_unique<TSPMGarden>(TSPMGardenId::spmgiEnhanced, FGardener.get())),
      FSPMMessagesMediator(std::make_unique<TSPMMessagesMediator>(this, &FMessages)) {
  // One window at a time: the window pointer and the firewall services are reachable as single
  // globals, and a second window would take them over from the first.
  SPMAssert(g_spmwin_window == nullptr, "UI\\AdminUI\\Forms\\SecurityPolicyManager: a second window");
  g_spmwin_window = this;
  FEnhanced->SetReplica(FEasy.get());
  SetSPMFwServices(FFwServices.get());
  // ModifiedChanged works on buttons and check boxes that are made further down, so the services
  // must not report a change before those exist. The destructor takes the callback away again
  // first.
  FFwServices->OnModifiedChange = [this] { ModifiedChanged(); };

  setObjectName(QStringLiteral("frmSecurityPolicyManager"));
  setWindowTitle(QStringLiteral("Security Policy Manager"));
  // Closing destroys the window and does not just hide it. Code that may run across a close has to
  // ask frmSecurityPolicyManager again.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(600, 400);
  resize(760, 520);
  auto* v = new QVBoxLayout(this);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  chkSPMEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
  chkSPMEnabled->setObjectName(QStringLiteral("chkSPMEnabled"));
  chkFirewallEnabled = new QCheckBox(QStringLiteral("Firewall"), this);
  chkFirewallEnabled->setObjectName(QStringLiteral("chkFirewallEnabled"));
  ToolBar->addWidget(chkSPMEnabled);
  ToolBar->addSeparator();
  ToolBar->addWidget(chkFirewallEnabled);
  ToolBar->addSeparator();
  // MakeAction also puts the action on the toolbar, so the order of these calls is the order of
  // the buttons.
  cmdEdit = MakeAction("cmdEdit", QStringLiteral("&Edit"));
  aPreview = MakeAction("aPreview", QStringLiteral("Pre&view"));
  aPreview->setCheckable(true);
  aConnections = MakeAction("aConnections", QStringLiteral("Show Connections"));
  aConnections->setCheckable(true);
  aConnections->setChecked(true);
  cmdSyntaxCheck = MakeAction("cmdSyntaxCheck", QStringLiteral("Syntax Check"));
  cmdShowStats = MakeAction("cmdShowStats", QStringLiteral("Show Stats"));
  cmdDisabled = MakeAction("cmdDisabled", QStringLiteral("Disable"));
  cmdDisabled->setCheckable(true);
  ToolBar->addSeparator();
  cmdRename = MakeAction("cmdRename", QStringLiteral("Rename"));
  cmdDelete = MakeAction("cmdDelete", QStringLiteral("&Delete"));
  // The two groups' separators show only while a command of their group does.
  tbSepXBounds = ToolBar->addSeparator();
  tbSepXBounds->setObjectName(QStringLiteral("tbSepXBounds"));
  cmdAddLANInbound = MakeAction("cmdAddLANInbound", QStringLiteral("Add &Inbound"));
  cmdAddLANOutbound = MakeAction("cmdAddLANOutbound", QStringLiteral("Add &Outbound"));
  cmdAddLANTunnel = MakeAction("cmdAddLANTunnel", QStringLiteral("Add Tunnel"));
  cmdAddWANInbound = MakeAction("cmdAddWANInbound", QStringLiteral("Add &Inbound"));
  cmdAddWANOutbound = MakeAction("cmdAddWANOutbound", QStringLiteral("Add &Outbound"));
  cmdAddWANTunnel = MakeAction("cmdAddWANTunnel", QStringLiteral("Add Tunnel"));
  // UpdateCommands shows connection commands for the LAN side alone, so these three stay hidden,
  // and their separator counts them as such.
  for (QAction* a : {cmdAddWANInbound, cmdAddWANOutbound, cmdAddWANTunnel}) a->setVisible(false);
  tbSepNewNodes = ToolBar->addSeparator();
  tbSepNewNodes->setObjectName(QStringLiteral("tbSepNewNodes"));
  cmdAddService = MakeAction("cmdAddService", QStringLiteral("Add &Service"));
  cmdAddProtocol = MakeAction("cmdAddProtocol", QStringLiteral("Add &Protocol"));
  cmdAddLANNetwork = MakeAction("cmdAddLANNetwork", QStringLiteral("Add &Network"));
  cmdAddLANSubnet = MakeAction("cmdAddLANSubnet", QStringLiteral("Add LAN &Subnet"));
  cmdAddLANHostGroup = MakeAction("cmdAddLANHostGroup", QStringLiteral("Add Host &Group"));
  cmdAddLANHost = MakeAction("cmdAddLANHost", QStringLiteral("Add &Host"));
  cmdAddLANIPRange = MakeAction("cmdAddLANIPRange", QStringLiteral("Add IP &Range"));
  cmdAddWANNetwork = MakeAction("cmdAddWANNetwork", QStringLiteral("Add &Network"));
  cmdAddWANSubnet = MakeAction("cmdAddWANSubnet", QStringLiteral("Add WAN &Subnet"));
  cmdAddWANHostGroup = MakeAction("cmdAddWANHostGroup", QStringLiteral("Add Host &Group"));
  cmdAddWANHost = MakeAction("cmdAddWANHost", QStringLiteral("Add &Host"));
  cmdAddWANIPRange = MakeAction("cmdAddWANIPRange", QStringLiteral("Add IP &Range"));
  v->addWidget(ToolBar);
  cmdEnabled = MakeMenuAction("cmdEnabled", QStringLiteral("Enabled"));
  cmdEnabled->setCheckable(true);
  cmdEnable = MakeMenuAction("cmdEnable", QStringLiteral("Enable"));
  cmdDisable = MakeMenuAction("cmdDisable", QStringLiteral("Disable"));
  cmdPeer = MakeMenuAction("cmdPeer", QStringLiteral("&Peer"));
  cmdPeer->setVisible(false);
  aEdit = MakeMenuAction("aEdit", QStringLiteral("&Edit"));
  aRename = MakeMenuAction("aRename", QStringLiteral("&Rename"));
  aDelete = MakeMenuAction("aDelete", QStringLiteral("&Delete"));
  aEnabled = MakeMenuAction("aEnabled", QStringLiteral("&Enabled"));
  aEnabled->setCheckable(true);
  aDisabled = MakeMenuAction("aDisabled", QStringLiteral("Disable"));
  aDisabled->setCheckable(true);
  aSyntaxCheck = MakeMenuAction("aSyntaxCheck", QStringLiteral("Syntax Check"));
  aEnable = MakeMenuAction("aEnable", QStringLiteral("Enable"));
  aDisable = MakeMenuAction("aDisable", QStringLiteral("Disable"));
  aPeer = MakeMenuAction("aPeer", QStringLiteral("&Peer"));
  aPeer->setVisible(false);
  aShowStats = MakeMenuAction("aShowStats", QStringLiteral("Show &Stats"));
  aAddService = MakeMenuAction("aAddService", QStringLiteral("Add &Service"));
  aAddProtocol = MakeMenuAction("aAddProtocol", QStringLiteral("Add &Protocol"));
  aAddNetwork = MakeMenuAction("aAddNetwork", QStringLiteral("Add &Network"));
  aAddSubnet = MakeMenuAction("aAddSubnet", QStringLiteral("Add &Subnet"));
  aAddHostGroup = MakeMenuAction("aAddHostGroup", QStringLiteral("Add Host &Group"));
  aAddHost = MakeMenuAction("aAddHost", QStringLiteral("Add &Host"));
  aAddIPRange = MakeMenuAction("aAddIPRange", QStringLiteral("Add IP &Range"));
  aAddInbound = MakeMenuAction("aAddInbound", QStringLiteral("Add &Inbound"));
  aAddOutbound = MakeMenuAction("aAddOutbound", QStringLiteral("Add &Outbound"));
  aAddTunnel = MakeMenuAction("aAddTunnel", QStringLiteral("Add &Tunnel"));

  auto* body = new QSplitter(Qt::Vertical, this);
  pnEasyStyle = new QWidget(body);
  pnEasyStyle->setObjectName(QStringLiteral("pnEasyStyle"));
  (new QVBoxLayout(pnEasyStyle))->setContentsMargins(0, 0, 0, 0);
  pnEnhancedStyle = new QSplitter(Qt::Vertical, body);
  pnEnhancedStyle->setObjectName(QStringLiteral("pnEnhancedStyle"));
  auto* sides = new QSplitter(Qt::Horizontal);
  pnESBottom = sides;
  // The index doubles as TSPMTreeId: 1 is the single tree of the easy garden, 2 to 4 are services,
  // LAN and WAN of the enhanced garden. Many methods cast it, so the numbers must keep matching
  // the enumeration.
  for (int id = 1; id <= 4; ++id) {
    auto* t = new QTreeWidget;
    t->setHeaderHidden(true);
    // The roots stay expanded: they draw no lines or buttons of their own.
    t->setRootIsDecorated(false);
    // A connection shows its state picture before its node picture.
    t->setIconSize(QSize(2 * kSPMPictureSize, kSPMPictureSize));
    // A double-click is left out on purpose of the handler below, which uses it to open the dialog
    // of the node.
    t->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    t->setItemDelegate(new SpmNameDelegate(t));
    FTreeWidgets[std::size_t(id)] = t;
    connect(t, &QTreeWidget::itemSelectionChanged, this, [this, id] { TreeSelectionChanged(id); });
    // A click (also on the selected item) shows the clicked connection at its other end.
    connect(t, &QTreeWidget::itemClicked, this, [this, id] {
      // A click on the item that is already selected sends no selection change, so the tree is
      // made the active one here as well.
      if (FRefreshing) return;
      FActiveTree = id;
      UpdateCommands();
      MakeBoundVisible();
    });
    // Both are watched because focus and keys arrive at the tree, while mouse presses arrive at
    // its viewport.
    t->installEventFilter(this);
    t->viewport()->installEventFilter(this);
    connect(t, &QTreeWidget::itemChanged, this, [this, id](QTreeWidgetItem* it) { ItemRenamed(id, it); });
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->setDragEnabled(true);
    // Items can be dragged out, but the trees accept no drops, so dragging cannot rearrange the
    // policy.
    t->setDragDropMode(QAbstractItemView::DragOnly);
    connect(t, &QWidget::customContextMenuRequested, this, [this, id](const QPoint& at) { TreeContextMenu(id, at); });
    // A double-click opens a node that has a dialog (and leaves it expanded or collapsed as it
    // was); other nodes expand or collapse.
    t->setExpandsOnDoubleClick(false);
    // Nodes of an always-expanded kind (the roots) do not collapse.
    connect(t, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* it) {
      const TSPMNode* n = spmwin_node_of(it);
      // Expanding it at once undoes the collapse, whether it came from the mouse or the keyboard.
      if (n && HasFlag(n->Flags(), spmnfAlwaysExpanded)) it->setExpanded(true);
    });
    connect(t, &QTreeWidget::itemDoubleClicked, this, [this, id](QTreeWidgetItem* it) {
      TSPMNode* n = spmwin_node_of(it);
      FActiveTree = id;
      if (n && n->HaveSPMDialog())
        OpenNode(n);
      else if (it)
        it->setExpanded(!it->isExpanded());
    });
  }
  FTreeWidgets[1]->setObjectName(QStringLiteral("trEntire"));
  FTreeWidgets[2]->setObjectName(QStringLiteral("trServices"));
  FTreeWidgets[3]->setObjectName(QStringLiteral("trLAN"));
  FTreeWidgets[4]->setObjectName(QStringLiteral("trWAN"));
  pnEasyStyle->layout()->addWidget(FTreeWidgets[1]);
  pnEnhancedStyle->addWidget(FTreeWidgets[2]);
  sides->addWidget(FTreeWidgets[3]);
  sides->addWidget(FTreeWidgets[4]);
  pnEnhancedStyle->addWidget(sides);
  // Shares later height changes 3 to 7, in keeping with the 30 percent that UpdateSPMStyle gives
  // the services pane at first.
  pnEnhancedStyle->setStretchFactor(0, 3);
  pnEnhancedStyle->setStretchFactor(1, 7);
  pnEasyStyle->hide();
  // The messages: no header row; the icon, the (hidden) type and location, and the text filling
  // the rest.
  grMessages = new VelmGrid::TVedavoGrid(body);
  grMessages->setObjectName(QStringLiteral("grMessages"));
  grMessages->SetHeaderRowCount(0);
  grMessages->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  {
    // The tag of a column tells the mediator which cell is meant, so the position in this table
    // may change while the tags may not.
    const struct {
      int tag, width;
      bool visible;
    } columns[] = {{TSPMMessagesMediator::ctIcon, 27, true},
                   {TSPMMessagesMediator::ctType, 64, false},
                   {TSPMMessagesMediator::ctLocation, 64, false},
                   {TSPMMessagesMediator::ctMessage, 400, true}};
    for (const auto& c : columns) {
      auto* col = new VelmGrid::TVedavoGridColumn(this);
      col->SetGrid(grMessages);
      col->SetTag(c.tag);
      col->SetWidth(c.width);
      col->SetVisible(c.visible);
      col->WidthConstraints()->SetAutoStretch(c.tag == TSPMMessagesMediator::ctMessage);
    }
  }
  grMessages->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  grMessages->hide();
  // Empty row data means that no row was hit. Data that cannot be turned into a number becomes -1,
  // which MessageDoubleClicked refuses.
  grMessages->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData row, int, int) {
    if (row) MessageDoubleClicked(VelmGrid::TVedavoGridMediator::RowDataToInt(row, -1));
  };
  v->addWidget(body, 1);

  auto* bottom = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("&Apply"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setEnabled(false);
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btStatistics = new QPushButton(QStringLiteral("&Statistics"), this);
  btStatistics->setObjectName(QStringLiteral("btStatistics"));
  btIntrusions = new QPushButton(QStringLiteral("&Intrusions"), this);
  btIntrusions->setObjectName(QStringLiteral("btIntrusions"));
  btIntrusions->hide();
  btIPTables = new QPushButton(QStringLiteral("IP&Tables"), this);
  btIPTables->setObjectName(QStringLiteral("btIPTables"));
  btTest = new QPushButton(QStringLiteral("Test"), this);
  btTest->setObjectName(QStringLiteral("btTest"));
  btTest->hide();
  btStyle = new QPushButton(QStringLiteral("Style"), this);
  btStyle->setObjectName(QStringLiteral("btStyle"));
  btStyle->hide();
  aEasyEnhanced = MakeMenuAction("aEasyEnhanced", QStringLiteral("Easy / Enhanced"));
  aEasyEnhanced->setCheckable(true);
  aEasyEnhanced->setVisible(false);
  btFirewall = new QPushButton(QStringLiteral("&Firewall and NAT"), this);
  btFirewall->setObjectName(QStringLiteral("btFirewall"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btOK, btClose, btStyle, btIntrusions, btStatistics, btTest, btIPTables}) bottom->addWidget(b);
  bottom->addStretch();
  bottom->addWidget(btFirewall);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);

  connect(btOK, &QPushButton::clicked, this, [this] { Save(); });
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btFirewall, &QPushButton::clicked, this, [this] { SPMOpenFirewallAndNAT(this); });
  connect(btIntrusions, &QPushButton::clicked, this,
          [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmSPMIntrusions"), this); });
  connect(btIPTables, &QPushButton::clicked, this,
          [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmSPMIPTables"), this); });
  // The clicked signal comes from the user (or from a click made in code), not from setChecked.
  // LoadConfig can therefore set the boxes without marking the configuration modified.
  for (QCheckBox* c : {chkSPMEnabled, chkFirewallEnabled})
    connect(c, &QCheckBox::clicked, this, [this] {
      FConfigModified = true;
      ModifiedChanged();
    });
  for (QAction* a : {cmdSyntaxCheck, aSyntaxCheck}) connect(a, &QAction::triggered, this, [this] { SyntaxCheck(); });
  connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
  connect(btStyle, &QPushButton::clicked, this, [this] { SetSPMStyle(SPMStyle_To_CounterSPMStyle(FSPMStyle)); });
  connect(aEasyEnhanced, &QAction::triggered, this,
          [this](bool enhanced) { SetSPMStyle(enhanced ? TSPMStyle::spmstEnhanced : TSPMStyle::spmstEasy); });
  // toggled also fires when code changes the action. SetPreview compares before it sets the action
  // and SetConnectionsVisible returns when nothing changes, so the round between action and method
  // ends after one extra call.
  connect(aPreview, &QAction::toggled, this, [this](bool on) { SetPreview(on); });
  connect(aConnections, &QAction::toggled, this, [this](bool on) { SetConnectionsVisible(on); });
  for (QAction* a : {cmdRename, aRename})
    connect(a, &QAction::triggered, this, [this] {
      QTreeWidget* t = FTreeWidgets[std::size_t(FActiveTree)];
      // This just opens the editor; the new name comes back later through itemChanged and
      // ItemRenamed.
      if (t && t->currentItem() && EditAllowed()) t->editItem(t->currentItem(), 0);
    });
  connect(cmdDelete, &QAction::triggered, this, [this] { DeleteNode(); });
  for (QAction* a : {cmdEdit, aEdit})
    connect(a, &QAction::triggered, this, [this] {
      if (TSPMNode* n = NodeForAction(); n && n->HaveSPMDialog()) OpenNode(n);
    });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteNode(); });
  for (QAction* a : {cmdEnable, aEnable}) connect(a, &QAction::triggered, this, [this] { SetBoundEnabled(true); });
  for (QAction* a : {cmdDisable, aDisable}) connect(a, &QAction::triggered, this, [this] { SetBoundEnabled(false); });
  // A checkable action passes its new state. For "Enabled" that is the wanted value; for "Disable"
  // in the next line, checked means off, hence the negation there.
  for (QAction* a : {cmdEnabled, aEnabled}) connect(a, &QAction::triggered, this, [this](bool on) { SetBoundEnabled(on); });
  for (QAction* a : {cmdDisabled, aDisabled}) connect(a, &QAction::triggered, this, [this](bool on) { SetBoundEnabled(!on); });
  for (QAction* a : {cmdPeer, aPeer}) connect(a, &QAction::triggered, this, [this] { SelectPeer(); });
  for (QAction* a : {cmdShowStats, aShowStats})
    connect(a, &QAction::triggered, this, [this] {
      TSPMNode* n = NodeForAction();
      ShowStatistics();
      if (TfrmSPMStatistics* s = frmSPMStatistics()) s->AddNode(n);
    });
  connect(btStatistics, &QPushButton::clicked, this, [this] { ShowStatistics(); });
  // A subnet is a network node too, so both commands use the same kind. AddNode puts the new node
  // below the selected one, and its place decides whether it is a network or a subnet and on which
  // side it lies.
  const std::pair<QAction*, TSPMNodeId> menuAdds[] = {
      {aAddService, TSPMNodeId::spmniService},     {aAddProtocol, TSPMNodeId::spmniProtocol},
      {aAddNetwork, TSPMNodeId::spmniNetwork},     {aAddSubnet, TSPMNodeId::spmniNetwork},
      {aAddHostGroup, TSPMNodeId::spmniHostGroup}, {aAddHost, TSPMNodeId::spmniHost},
      {aAddIPRange, TSPMNodeId::spmniIPRange},     {aAddInbound, TSPMNodeId::spmniInbound},
      {aAddOutbound, TSPMNodeId::spmniOutbound},
  };
  // A structured binding cannot be captured directly in C++17, so the lambda gets its own copy of
  // the kind.
  for (const auto& [a, kind] : menuAdds) connect(a, &QAction::triggered, this, [this, kind = kind] { AddNode(kind); });
  const std::pair<QAction*, TSPMNodeId> adds[] = {
      {cmdAddService, TSPMNodeId::spmniService},       {cmdAddProtocol, TSPMNodeId::spmniProtocol},
      {cmdAddLANNetwork, TSPMNodeId::spmniNetwork},    {cmdAddLANSubnet, TSPMNodeId::spmniNetwork},
      {cmdAddLANHostGroup, TSPMNodeId::spmniHostGroup}, {cmdAddLANHost, TSPMNodeId::spmniHost},
      {cmdAddLANIPRange, TSPMNodeId::spmniIPRange},    {cmdAddWANNetwork, TSPMNodeId::spmniNetwork},
      {cmdAddWANSubnet, TSPMNodeId::spmniNetwork},     {cmdAddWANHostGroup, TSPMNodeId::spmniHostGroup},
      {cmdAddWANHost, TSPMNodeId::spmniHost},          {cmdAddWANIPRange, TSPMNodeId::spmniIPRange},
      {cmdAddLANInbound, TSPMNodeId::spmniInbound},    {cmdAddLANOutbound, TSPMNodeId::spmniOutbound},
  };
  for (const auto& [a, kind] : adds) connect(a, &QAction::triggered, this, [this, kind = kind] { AddNode(kind); });
  for (QAction* a : {cmdAddLANTunnel, cmdAddWANTunnel, aAddTunnel})
    connect(a, &QAction::triggered, this,
            [] { ShowInfoDlg(QStringLiteral("Please go to VPN configuration screen and configure there")); });
  // Messages of the bus end in event, whose handlers use the widgets and actions, so the window is
  // registered after these have been made.
  qtvcl::MessageBus::RegisterWindow(this);

  // An exception from here leaves the constructor, and then the destructor does not run. The
  // handler below therefore does by hand the part of its work that matters to others.
  try {
    Load();
    SetPreview(g_spmwin_preview);
    UpdateSPMStyle();
    UpdateCommands();
    FSPMMessagesMediator->SetGrid(grMessages);
    // The statistics timer runs from the start; the system is asked for fresh counters and given
    // a second to count them before the first ones are read.
    FStatisticsTimer = 0;
    if (FStatisticsRefreshEnabled) {
      try {
        TSPMFile& stat = SPMDb().Files(TSPMFileId::spmfiSPMStat);
        stat.QueryOperation(SWR::spmfoiInfo, SWR::spmfopiWait);
        stat.QueryOperation(SWR::spmfoiInfo, SWR::spmfopiNil);
      } catch (...) {
        // Fresh counters come with the next round.
      }
      // Blocks the opening for a second, also when the request above failed.
      SPMWait(1000);
    }
    TryLoadStat();
  } catch (...) {
    // No window is left behind for the look-ups and the services to point at.
    FSPMMessagesMediator->SetGrid(nullptr);
    // The same order as in the destructor: the enhanced garden, then the easy one, then the
    // globals.
    FEnhanced.reset();
    FEasy.reset();
    ForgetGlobals();
    throw;
  }
}

// The order matters throughout: first the callbacks that lead back into this window, then the
// statistics window, then the gardens, and at the end the global pointers.
TfrmSecurityPolicyManager::~TfrmSecurityPolicyManager() {
  FFwServices->OnModifiedChange = nullptr;
  grMessages->OnDblClickDataCell = nullptr;
  FSPMMessagesMediator->SetGrid(nullptr);  // the mediator goes before the grid
  // Its rows are connections of this policy, so it does not outlive the window. It goes while the
  // gardens still exist.
  if (TfrmSPMStatistics* s = frmSPMStatistics()) delete s;
  // The trees go before the services their protocols link.
  FEnhanced.reset();
  FEasy.reset();
  // The services pointer is withdrawn after the trees that use it; the collection itself is a
  // member and is destroyed later still.
  ForgetGlobals();
}

void TfrmSecurityPolicyManager::ShowStatistics() {
  // The one statistics window: brought to the front when it is open, else opened.
  if (TfrmSPMStatistics* s = frmSPMStatistics())
    qtvcl::MdiFrame::Show(s);
  else
    TWindowRegistry::Invoke(QStringLiteral("TfrmSPMStatistics"), this);
}

// Clears a global only if it still points at this window or its services, so calling it again does
// no harm.
void TfrmSecurityPolicyManager::ForgetGlobals() {
  if (SPMFwServices() == FFwServices.get()) SetSPMFwServices(nullptr);
  if (g_spmwin_window == this) g_spmwin_window = nullptr;
}

// The object name is more than a label: the UI-test wrappers look the actions up by it.
QAction* TfrmSecurityPolicyManager::MakeAction(const char* name, const QString& caption) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QLatin1String(name));
  ToolBar->addAction(a);
  return a;
}

// Such an action belongs to the window without having a toolbar button. It is reached through the
// pop-up menus or from code.
QAction* TfrmSecurityPolicyManager::MakeMenuAction(const char* name, const QString& caption) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QLatin1String(name));
  addAction(a);
  return a;
}

// The garden on display, which is the one that edits, selection by path and the syntax check work
// on. Its answer changes with FSPMStyle.
TSPMGarden& TfrmSecurityPolicyManager::SPMGarden() const {
  return FSPMStyle == TSPMStyle::spmstEasy ? *FEasy : *FEnhanced;
}
TSPMGarden& TfrmSecurityPolicyManager::EasyGarden() const { return *FEasy; }

bool TfrmSecurityPolicyManager::EditAllowed() const { return Globals().CurrLogUsrAdminProfile.CanModify(kSpmWinArtSPM); }

// Three sources count: the garden on display, the firewall services and the two switches. A click
// on "Firewall" alone is enough to make this true through FConfigModified.
bool TfrmSecurityPolicyManager::Modified() const {
  return SPMGarden().Modified() || FFwServices->Modified() || FConfigModified;
}

// Has to be called after whatever may alter Modified, the right to edit or the "Enabled" box,
// since the buttons do not follow by themselves.
void TfrmSecurityPolicyManager::ModifiedChanged() {
  const bool m = Modified();
  btClose->setText(m ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  btClose->setProperty("cancel", m);  // the cancel kind: Escape presses it
  // Only an administrator who may change the policy writes it.
  btOK->setEnabled(m && EditAllowed());
  // Follows the box as it stands, not the saved configuration: unticking "Enabled" brings the
  // button up at once when the model supports that window.
  btFirewall->setVisible(!chkSPMEnabled->isChecked() && SPMFirewallAndNATAvailable());
  btFirewall->setEnabled(Globals().CurrLogUsrAdminProfile.CanView(kSpmWinArtFirewallAndNAT));
}

void TfrmSecurityPolicyManager::LoadConfig() {
  const KDB_SPMDb::TSPMConfig* c = SPMDbModule().SPMConfig();
  // The enabled flag alone is not enough: with the mode set to firewall and NAT the box stays
  // empty. A missing configuration leaves both boxes off.
  chkSPMEnabled->setChecked(c && c->SPMEnabled && c->SPMModeId == KDB_SPMDb::TSPMModeId::spmmiSPM);
  chkFirewallEnabled->setChecked(c && c->FirewallEnabled);
  FConfigModified = false;
}

// Runs inside the save of the policy file. The flag and the mode are written from the same box,
// which is what LoadConfig expects when it requires both.
void TfrmSecurityPolicyManager::SaveConfig() {
  TSPMStructure& s = SPMDb().Structures(TSPMStructureId::spmsiSPMConfig);
  auto* c = dynamic_cast<KDB_SPMDb::TSPMConfig*>(s.OpenEditor());
  SPMAssert(c != nullptr, "UI\\AdminUI\\Forms\\SecurityPolicyManager: configuration without editor");
  s.SetModified(true);
  c->SPMEnabled = chkSPMEnabled->isChecked();
  c->SPMModeId = chkSPMEnabled->isChecked() ? KDB_SPMDb::TSPMModeId::spmmiSPM : KDB_SPMDb::TSPMModeId::spmmiFirewallAndNAT;
  c->FirewallEnabled = chkFirewallEnabled->isChecked();
  // Cleared before it is known whether the save succeeds; Save keeps the old value and puts it
  // back on failure.
  FConfigModified = false;
}

// Reads switches, services and nodes into the easy garden and makes the enhanced copy from it when
// that is on display. False means that the file could not be loaded; the trees are then refreshed
// without losing what the user had folded.
bool TfrmSecurityPolicyManager::Load() {
  TSPMNodeTree& entire = *FEasy->Trees(TSPMTreeId::spmtiEntire);
  // The statistics window keeps listing the connections it lists, as the policy read anew has them.
  TfrmSPMStatistics* stats = frmSPMStatistics();
  // Must come before the read: the record ids can be taken only from connections that are still
  // there.
  if (stats) stats->PolicyReloading();
  struct Reloaded {
    TfrmSPMStatistics* stats;
    // The destructor pairs PolicyReloading with PolicyReloaded on every way out, exceptions
    // included. The error dialogs in between let events run, so the statistics window is checked
    // to be the same one before it is called.
    ~Reloaded() {
      if (stats && frmSPMStatistics() == stats) stats->PolicyReloaded();
    }
  } reloaded{stats};
  QStringList problems;
  const bool ok = SPMDb().Files(TSPMFileId::spmfiSPMTree).Load([&] {
    LoadConfig();
    // The services come before the nodes because the protocols in the tree link to them.
    FFwServices->Load();
    problems = entire.Load();
  });
  if (ok) {
    // Deletions noted so far belong to the policy that has just been replaced.
    FGardener->DeletedNodes().Clear();
    // In this style the trees shown are copies, so they are made anew from the easy garden. The
    // second argument carries over whether connections are hidden.
    if (FSPMStyle == TSPMStyle::spmstEnhanced) FEasy->CopyTo(*FEnhanced, !FConnectionsVisible, true);
    // Reset after reading and copying, so that neither of them counts as an edit.
    FEasy->SetModified(false);
    FEnhanced->SetModified(false);
    if (!problems.isEmpty())
      ShowErrorDlg(QStringLiteral("Some nodes of the security policy could not be read:\r\n") + problems.join(QStringLiteral("\r\n")));
  }
  // After a successful read the trees open fully expanded at the top; after a failed one the old
  // folding and scroll position stay.
  RefreshTrees(ok);
  SyntaxCheck();
  // The counters of the policy read anew.
  if (ok) TryLoadStat();
  ModifiedChanged();
  return ok;
}

// Looks for a newer policy first, then writes switches, services and nodes as one piece of work of
// the file. False covers a missing right, a newer policy read instead and a refused save;
// closeEvent keeps the window open in these cases.
bool TfrmSecurityPolicyManager::Save() {
  if (!EditAllowed()) return false;
  // The save's progress and its timing lines.
  VelmGrid::TdlgProgress progress(this);
  progress.StartProgress(10, QStringLiteral("Saving Data into the Database ..."), false);
  QElapsedTimer clock;
  clock.start();
  SPMDebugLine(QStringLiteral("---------------- PitStart ----------------"));
  auto point = [&](const QString& text) {
    // Splits the elapsed milliseconds into hours, minutes, seconds and the rest: 3723045 gives 1,
    // 2, 3 and 45.
    const qint64 ms = clock.elapsed();
    SPMDebugLine(QString::asprintf("PitPoint - %2d:%2d:%2d:%3d - \"%s\" ", int(ms / 3600000), int(ms / 60000 % 60),
                                   int(ms / 1000 % 60), int(ms % 1000), qPrintable(text)));
  };
  // Writes a timing line and moves the progress bar; point alone leaves the bar where it is.
  auto step = [&](const QString& text) {
    point(text);
    progress.StepIt();
  };
  // Stops the progress and writes the closing lines on every way out, early returns and exceptions
  // included. It is declared after the progress dialog and so runs before that is destroyed.
  struct Leave {
    std::function<void()> done;
    ~Leave() { done(); }
  } leave{[&] {
    progress.StopProgress();
    point(QStringLiteral("TfrmSecurityPolicyManager.Save leave"));
    SPMDebugLine(QStringLiteral("---------------- PitStop ----------------"));
  }};
  point(QStringLiteral("TfrmSecurityPolicyManager.Save enter"));
  step(QStringLiteral("FdlgProgress.StartProgress"));

  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);
  // The file's own steps: the write lock counts only when it was refused (the save stops there),
  // the end of the work is a timing line alone.
  auto fileStep = [&](const QString& text) {
    if (text == QLatin1String("AFile.EndWork") ||
        (text == QLatin1String("AFile.InsistentQueryOperation(spmfoiWrite, spmfopiBegin)") &&
         file.OperationResultId == SWR::spmfoeiSuccess))
      point(text);
    else
      step(text);
  };
  // A policy another administrator saved meanwhile is read instead, when the user agrees.
  const bool reloaded = file.TryLoadNew([this] { Load(); }, Modified());
  point(QStringLiteral("if not TryLoadNew then"));
  if (reloaded) return false;
  TSPMNodeTree& entire = *FEasy->Trees(TSPMTreeId::spmtiEntire);
  // SaveConfig clears the flag in the middle of the save, so its value is kept for the case that
  // the save fails.
  const bool configModified = FConfigModified;
  bool ok = false;
  try {
    ok = file.Save(
        [&] {
          SaveConfig();
          step(QStringLiteral("SaveConfig"));
          FFwServices->Save();
          step(QStringLiteral("FwServices.Save"));
          const QStringList problems = entire.Save();
          // One node that cannot be saved makes the whole save fail: the exception leaves the
          // callback, and the user gets the list of all problems in one message.
          if (!problems.isEmpty())
            throw TSPMException(QStringLiteral("Some nodes of the security policy could not be saved:\r\n") +
                                problems.join(QStringLiteral("\r\n")));
          step(QStringLiteral("FSPMGardens[spmgiEasy].Save"));
        },
        true, fileStep, 1000);
  } catch (const TSPMException& e) {
    ShowErrorDlg(e.Message());
    ok = false;
  }
  if (ok) {
    // Both gardens are reset, because the one not on display could otherwise still report edits
    // after the next change of style.
    FEasy->SetModified(false);
    FEnhanced->SetModified(false);
    SPMDb().UpdateSPMDbStatus();
    point(QStringLiteral("SPMDb.UpdateSPMDbStatus"));
  } else {
    // What the system refused stays as edited.
    FConfigModified = configModified;
  }
  RefreshTrees();
  ModifiedChanged();
  return ok;
}

// The mediator was given the address of FMessages, so the list is replaced in place and the
// mediator then told to look again. The grid takes up room only while there are messages.
void TfrmSecurityPolicyManager::SyntaxCheck() {
  FMessages = SPMSyntaxCheck(SPMGarden());
  grMessages->setVisible(!FMessages.empty());
  FSPMMessagesMediator->UpdateMediator();
}

// The current item of the tree used last is what the commands act on. Null when that tree has no
// current item, so callers have to check.
TSPMNode* TfrmSecurityPolicyManager::NodeForAction() const {
  QTreeWidget* t = FTreeWidgets[std::size_t(FActiveTree)];
  return t ? spmwin_node_of(t->currentItem()) : nullptr;
}

// The selection is also noted in the node tree, not just in the widget: BuildTree restores it from
// there, and AddNode reads the selections of the other trees to complete a new connection.
void TfrmSecurityPolicyManager::TreeSelectionChanged(int treeId) {
  if (FRefreshing) return;
  FActiveTree = treeId;
  TSPMNodeTree* tree = (treeId == 1 ? *FEasy : *FEnhanced).Trees(TSPMTreeId(treeId));
  if (tree) tree->SetSelected(spmwin_node_of(FTreeWidgets[std::size_t(treeId)]->currentItem()));
  UpdateCommands();
  MakeBoundVisible();
}

// A selection change alone would not do: moving to a tree whose current item stays the same sends
// none, yet the commands must now act on that item.
void TfrmSecurityPolicyManager::TreeActivated(int treeId) {
  if (FRefreshing || FActiveTree == treeId) return;
  // Only the commands follow: the item about to be left (a press comes before the selection
  // moves) shows nothing of its connection in the other trees.
  FActiveTree = treeId;
  TSPMNodeTree* tree = (treeId == 1 ? *FEasy : *FEnhanced).Trees(TSPMTreeId(treeId));
  if (tree) tree->SetSelected(spmwin_node_of(FTreeWidgets[std::size_t(treeId)]->currentItem()));
  UpdateCommands();
}

// Focus and mouse events are merely observed and go on to the tree. A key press is stopped when
// TreeKeyPress returns true.
bool TfrmSecurityPolicyManager::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)
    for (int id = 1; id <= 4; ++id) {
      QTreeWidget* t = FTreeWidgets[std::size_t(id)];
      if (t && (watched == t || watched == t->viewport())) TreeActivated(id);
    }
  if (e->type() == QEvent::KeyPress)
    for (int id = 1; id <= 4; ++id)
      if (watched == FTreeWidgets[std::size_t(id)]) return TreeKeyPress(id, static_cast<QKeyEvent*>(e));
  return QWidget::eventFilter(watched, e);
}

// True means that the key is used up. The keypad modifier is not among the refused ones, so Enter
// on the number pad works like Return.
bool TfrmSecurityPolicyManager::TreeKeyPress(int treeId, QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
  // Keys the in-place editor passes on (its Enter ends the editing) are not the tree's.
  for (const QLineEdit* editor : FTreeWidgets[std::size_t(treeId)]->viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return false;
  TreeActivated(treeId);
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter opens the selected node (when it has a dialog) and goes no further.
      if (TSPMNode* n = NodeForAction(); n && n->HaveSPMDialog()) OpenNode(n);
      // Used up even when nothing was opened, so that Enter does not also reach the standard
      // handling of the tree.
      return true;
    case Qt::Key_Delete:
      DeleteNode();
      return true;
    default:
      return false;
  }
}

// itemChanged reports changes of text, font, icon and flags alike; those made while refreshing are
// dropped by the first test, which leaves the text a user typed.
void TfrmSecurityPolicyManager::ItemRenamed(int treeId, QTreeWidgetItem* item) {
  if (FRefreshing) return;
  TSPMNode* n = spmwin_node_of(item);
  if (!n) return;
  // An editor opened before the administrator lost the right changes nothing.
  if (!EditAllowed()) {
    // Puts the text of the node back over what was typed.
    RefreshTexts();
    return;
  }
  const QString text = item->text(0);
  // The item shows the preview text but the editor starts from the name, so a text equal to either
  // one is no renaming. Ending the editor with an unchanged "web" reaches the rebuild below
  // without calling Renamed, and the preview text comes back.
  if (text != spmwin_text(n, nullptr) && text != n->Name()) {
    try {
      n->Renamed(text);
    } catch (const TSPMException& e) {
      ShowErrorDlg(e.Message());
    }
    if (TfrmSPMStatistics* s = frmSPMStatistics()) s->NodeChanged(n);
  }
  FActiveTree = treeId;
  // The rebuild deletes the item this method was called with; it must not be used from here on.
  RefreshTrees();
  ModifiedChanged();
}

// Renaming without the in-place editor. It reports no result: a refused name is shown to the user,
// and a caller who needs to know compares the name of the node afterwards.
void TfrmSecurityPolicyManager::RenameNode(const QString& name) {
  TSPMNode* n = NodeForAction();
  if (!n || !EditAllowed() || !n->CanRename()) return;
  try {
    n->Renamed(name);
  } catch (const TSPMException& e) {
    ShowErrorDlg(e.Message());
  }
  if (TfrmSPMStatistics* s = frmSPMStatistics()) s->NodeChanged(n);
  RefreshTrees();
  ModifiedChanged();
}

// Replaces the items of one tree by new ones from its nodes. The caller must have FRefreshing set,
// since clearing and selecting send selection changes. A tree that the garden does not have ends
// up empty.
void TfrmSecurityPolicyManager::BuildTree(int treeId, bool reset) {
  QTreeWidget* w = FTreeWidgets[std::size_t(treeId)];
  TSPMNodeTree* tree = (treeId == 1 ? *FEasy : *FEnhanced).Trees(TSPMTreeId(treeId));
  // What the user left stays: the items collapsed (known by their nodes, which are only compared
  // here: some may be gone) and the scroll position. A policy read anew opens fully expanded.
  QSet<quintptr> collapsed;
  if (!reset)
    for (QTreeWidgetItemIterator it(w); *it; ++it)
      if ((*it)->childCount() > 0 && !(*it)->isExpanded()) collapsed.insert((*it)->data(0, Qt::UserRole).value<quintptr>());
  const int top = reset ? 0 : w->verticalScrollBar()->value();
  const int left = reset ? 0 : w->horizontalScrollBar()->value();
  // After a fresh read the first root is selected, because the former selection belongs to the
  // replaced policy.
  if (reset && tree) tree->SetSelected(tree->Nodes().empty() ? nullptr : tree->Nodes().front().get());
  // The selection is found again by path and taken before the items are cleared.
  const QString selected = tree && tree->Selected() ? tree->Selected()->Path() : QString();
  // A change of style or the return of hidden connections leaves wishes for single nodes. They
  // override what the old items showed, and opening is applied last, so a node in both sets ends
  // up open.
  collapsed.unite(FFoldAfterRestore);
  collapsed.subtract(FOpenAfterRestore);
  w->clear();
  if (!tree) return;
  const bool editable = EditAllowed();
  QTreeWidgetItem* select = nullptr;
  std::vector<QTreeWidgetItem*> fold;
  // Adds a node before its children, so the items keep the order of the nodes. Items to be folded
  // are only gathered, because expandAll afterwards would open them again.
  std::function<void(TSPMNode*, QTreeWidgetItem*)> add = [&](TSPMNode* n, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(w);
    spmwin_fill(item, n, editable, &FTextFailures);
    if (!selected.isEmpty() && n->Path() == selected) select = item;
    if (collapsed.contains(quintptr(n)) && !HasFlag(n->Flags(), spmnfAlwaysExpanded)) fold.push_back(item);
    for (const auto& c : n->Children()) add(c.get(), item);
  };
  for (const auto& n : tree->Nodes()) add(n.get(), nullptr);
  w->expandAll();
  for (QTreeWidgetItem* item : fold) item->setExpanded(false);
  if (select) w->setCurrentItem(select);
  // The scroll bars get their new range from the layout. Without this call the old position could
  // be cut to the range of the emptied tree. It also comes after setCurrentItem, which may scroll
  // by itself.
  w->doItemsLayout();
  w->verticalScrollBar()->setValue(top);
  w->horizontalScrollBar()->setValue(left);
}

namespace {

// Marks the window refreshing for a scope (also when the scope is left by an exception).
struct SpmRefreshing {
  // Keeps the former value and does not simply clear the flag at the end: an inner scope then
  // leaves it set for the outer one that is still at work.
  explicit SpmRefreshing(bool& flag) : f(flag), was(flag) { f = true; }
  ~SpmRefreshing() { f = was; }
  bool& f;
  bool was;
};

}  // namespace

// Rebuilds the trees of both gardens, the hidden ones included, then updates the commands. Needed
// after nodes were added, removed or replaced; RefreshTexts is enough when just their content
// changed.
void TfrmSecurityPolicyManager::RefreshTrees(bool reset) {
  {
    SpmRefreshing refreshing(FRefreshing);
    for (int id = 1; id <= 4; ++id) BuildTree(id, reset);
    // Cleared after the last tree, since the sets may hold nodes of several trees and are meant
    // for a single rebuild.
    FFoldAfterRestore.clear();
    FOpenAfterRestore.clear();
  }
  UpdateCommands();
  ShowTextFailures();
}

// Follows the node pointers of the existing items, so it may be used only when no shown node has
// been deleted since the last rebuild.
void TfrmSecurityPolicyManager::RefreshTexts() {
  // The items stay as they are (expansion, scrolling); only what they show follows the nodes.
  {
    SpmRefreshing refreshing(FRefreshing);
    const bool editable = EditAllowed();
    for (QTreeWidget* w : FTreeWidgets) {
      if (!w) continue;
      for (QTreeWidgetItemIterator it(w); *it; ++it)
        if (TSPMNode* n = spmwin_node_of(*it)) spmwin_fill(*it, n, editable, &FTextFailures);
    }
  }
  ShowTextFailures();
}

// Runs after the refreshing flag is off, because a dialog lets events through. Each text leaves
// the list before its dialog opens, so a refresh during the dialog does not show it a second time.
void TfrmSecurityPolicyManager::ShowTextFailures() {
  // Each reason once; the nodes remember their failure, so a later refresh does not repeat it.
  while (!FTextFailures.isEmpty()) ShowErrorDlg(FTextFailures.takeFirst());
}

// Looks the path up in the garden on display, makes the node current and its tree the active one.
// False when there is no such node, and then nothing has changed.
bool TfrmSecurityPolicyManager::SelectPath(const QString& path) {
  TSPMNode* n = SPMGarden().FindNode(path);
  if (!n || !n->Tree()) return false;
  for (int id = 1; id <= 4; ++id)
    if (SPMGarden().Trees(TSPMTreeId(id)) == n->Tree()) {
      // Noted in the node tree first, so that a rebuild, if one is needed, selects the same node.
      n->Tree()->SetSelected(n);
      FActiveTree = id;
      // The node's item is made current where it stands; the trees are rebuilt only when it has
      // none yet.
      QTreeWidget* w = FTreeWidgets[std::size_t(id)];
      QTreeWidgetItem* item = nullptr;
      for (QTreeWidgetItemIterator it(w); *it && !item; ++it)
        if (spmwin_node_of(*it) == n) item = *it;
      if (item) {
        {
          SpmRefreshing refreshing(FRefreshing);
          // Opens the parents up to the root, as a node inside a folded branch could not be
          // scrolled to.
          for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
          w->setCurrentItem(item);
          w->scrollToItem(item);
        }
        // The selection signal was suppressed above, so the commands are updated by hand.
        UpdateCommands();
      } else {
        RefreshTrees();
      }
      w->setFocus();
      MakeBoundVisible();
      return true;
    }
  return false;
}

// Adds the child first and opens its dialog afterwards; a cancel deletes the child again. The
// trees, their selections and the modified flags therefore have to be put back by hand in that
// case.
void TfrmSecurityPolicyManager::AddNode(TSPMNodeId kind) {
  TSPMNode* n = NodeForAction();
  if (!n || !EditAllowed()) return;
  // Taken before the child is added, as the adding itself may count as a change.
  const bool wasModified = FEnhanced->Modified(), easyWasModified = FEasy->Modified();
  const bool enhanced = FSPMStyle == TSPMStyle::spmstEnhanced;
  // A connection's other end is selected where it is made; a cancel reselects what was.
  TSPMNodeTree* otherTree = nullptr;
  if (kind == TSPMNodeId::spmniInbound || kind == TSPMNodeId::spmniOutbound) {
    const TSPMBoundKind boundKind = kind == TSPMNodeId::spmniInbound ? TSPMBoundKind::spmbkInbound : TSPMBoundKind::spmbkOutbound;
    // The kind of connection and the side of the selected node give the end being added. Its
    // inverse names the root at the other end, and so the tree whose selection has to be kept.
    const TSPMBoundPoint here = SPMBoundKind_And_RootSPMNodeKind_To_SPMBoundPoint(boundKind, n->RootSPMNodeKind());
    const TRootSPMNodeKind otherRoot = SPMBoundKind_And_SPMBoundPoint_To_RootSPMNodeKind(boundKind, InverseSPMBoundPoint(here));
    if (otherRoot == TRootSPMNodeKind::rspmnkLAN) otherTree = FEnhanced->Trees(TSPMTreeId::spmtiLAN);
    if (otherRoot == TRootSPMNodeKind::rspmnkWAN) otherTree = FEnhanced->Trees(TSPMTreeId::spmtiWAN);
  }
  TSPMNode* const otherWasSelected = otherTree ? otherTree->Selected() : nullptr;
  TSPMNode* added = n->AddChildNode(kind, true, true);
  if (auto* b = dynamic_cast<TBoundSPMNode*>(added); b && enhanced) {
    // The other end (from the tree of its side) and the service come from the other trees'
    // selections.
    TBoundData* d = b->BoundData();
    const TSPMBoundPoint other = InverseSPMBoundPoint(b->SPMBoundPoint());
    auto entity = [](const TSPMNode* x) {
      // Relies on the order of the enumeration: whatever lies from spmniNetwork to spmniIPRange
      // counts as an address object. A kind added between them would count too.
      return x && x->SPMNodeId() >= TSPMNodeId::spmniNetwork && x->SPMNodeId() <= TSPMNodeId::spmniIPRange;
    };
    TSPMNode* end = otherTree ? otherTree->Selected() : nullptr;
    // With a connection selected in the other tree, the address object that holds it is meant. If
    // neither is an address object, that end is left as it is.
    if (end && !entity(end) && entity(end->Parent())) end = end->Parent();
    if (entity(end)) d->SetEntitySPMNode(other, end);
    // A selected node that is not a service, such as a protocol, sets no service; the user then
    // chooses one in the dialog.
    if (auto* s = dynamic_cast<TServiceSPMNode*>(FEnhanced->Trees(TSPMTreeId::spmtiServices)->Selected()))
      d->SetServiceSPMNode(s);
  }
  if (added->Tree()) added->Tree()->SetSelected(added);
  // Shows the new node in its tree before the dialog opens over it.
  RefreshTrees();
  // A node with properties is added through its dialog: Cancel takes it away again.
  if (added->HaveSPMDialog()) {
    if (SPMDialogShowModal(added, this, EditAllowed()) != mrOk) {
      TSPMNodeTree* tree = added->Tree();
      // The selection goes back to the parent before the deletion, so that the tree does not keep
      // a deleted node as its selected one.
      tree->SetSelected(n);
      tree->DeleteFromUI(added);
      if (otherTree && enhanced) otherTree->SetSelected(otherWasSelected);
      // Comes after the deletion, so that adding and taking away leave both flags as they were
      // found.
      FEnhanced->SetModified(wasModified);
      FEasy->SetModified(easyWasModified);
    }
    RefreshTrees();
  }
  SyntaxCheck();
  ModifiedChanged();
}

// Asks first, and names the node in the question. Connections below an address object go with it,
// which is why the syntax check and the statistics window follow.
void TfrmSecurityPolicyManager::DeleteNode() {
  TSPMNode* n = NodeForAction();
  if (!n || !EditAllowed() || !n->CanDelete()) return;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(n->Name())) != mrYes) return;
  TSPMNodeTree* tree = n->Tree();
  // Told while the node still exists, since the statistics window has to find its connection.
  if (TfrmSPMStatistics* s = frmSPMStatistics()) s->NodeDeletion(n);
  // Moves the selection off the node before it goes: after deleting a host in a group, the group
  // is selected and the commands act on it.
  if (n->Parent()) tree->SetSelected(n->Parent());
  tree->DeleteFromUI(n);
  // The connections that went with an address object leave the statistics lists too.
  if (TfrmSPMStatistics* s = frmSPMStatistics()) s->Repaint();
  RefreshTrees();
  SyntaxCheck();
  ModifiedChanged();
}

// Lets the user choose an address object or service from a copy of the garden on display. Only an
// accepted dialog writes to path; on a cancel it keeps its value and the answer is false.
bool TfrmSecurityPolicyManager::TrySelect(QWidget* owner, TRootSPMNodeKind root, TSPMSelectId selectId,
                                          const QString& currentPath, QString& path, TSPMAccess access) {
  std::unique_ptr<TdlgSPMSelect> d(selectId == TSPMSelectId::spmsiService
                                       ? static_cast<TdlgSPMSelect*>(new TdlgSPMSelectService(owner))
                                       : static_cast<TdlgSPMSelect*>(new TdlgSPMSelectEntity(owner)));
  d->SetSPMSelectId(selectId);
  // The copy has to be there before SelectPath, which looks for the current path in it.
  d->CopyFrom(SPMGarden(), root, access);
  d->SelectPath(currentPath.trimmed());
  if (d->exec() != QDialog::Accepted) return false;
  path = d->SelectedPath();
  return true;
}

// Set in both gardens, so that a change of style keeps it, and remembered for the next window of
// this run.
void TfrmSecurityPolicyManager::SetPreview(bool v) {
  g_spmwin_preview = v;
  FEnhanced->SetPreview(v);
  FEasy->SetPreview(v);
  if (aPreview->isChecked() != v) aPreview->setChecked(v);
  RefreshTrees();
}

// In the easy style this just stores the wish and updates the action; SetSPMStyle applies it when
// the enhanced style is entered.
void TfrmSecurityPolicyManager::SetConnectionsVisible(bool v) {
  if (FConnectionsVisible == v) return;
  FConnectionsVisible = v;
  if (aConnections->isChecked() != v) aConnections->setChecked(v);
  // The easy style shows every connection; the enhanced one hides them on request.
  if (FSPMStyle == TSPMStyle::spmstEnhanced) {
    if (!v) {
      // Whether each connection could be seen: every item above it expanded.
      QSet<quintptr> unseen;
      for (int id = 2; id <= 4; ++id)
        for (QTreeWidgetItemIterator it(FTreeWidgets[std::size_t(id)]); *it; ++it)
          for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            if (!p->isExpanded()) {
              unseen.insert((*it)->data(0, Qt::UserRole).value<quintptr>());
              break;
            }
      // The function is asked per node while the old items still stand; the answer is what
      // WasVisibleBeforeFilter returns when the connections come back.
      FEnhanced->SetFiltered(true, [&unseen](const TSPMNode* n) { return !unseen.contains(quintptr(n)); });
    } else {
      FEnhanced->SetFiltered(false);
      // The connections come back; a parent is opened only for those that could be seen.
      QSet<quintptr> open, restored;
      FEnhanced->ForEachNode([&](TSPMNode* n) {
        if (!dynamic_cast<TBoundSPMNode*>(n) || !n->Parent()) return;
        // Every parent of a connection is gathered here, and in the next step those with at least
        // one visible connection. A host with two connections, one of them seen before, is opened;
        // a host with none seen is folded.
        restored.insert(quintptr(n->Parent()));
        if (n->WasVisibleBeforeFilter()) open.insert(quintptr(n->Parent()));
      });
      FFoldAfterRestore = restored - open;
      FOpenAfterRestore = open;
    }
  }
  RefreshTrees();
}

// Works out the state of all commands from the selected node and the right to edit. It keeps
// nothing between calls, so it has to run after each change of selection, right, style or node.
void TfrmSecurityPolicyManager::UpdateCommands() {
  const bool e = EditAllowed();
  setWindowTitle(GetFormCaption(QStringLiteral("Security Policy Manager"), e));
  // The gardens are told as well, so the right does not rest on the disabled commands alone.
  FEasy->SetReadOnly(!e);
  FEnhanced->SetReadOnly(!e);
  chkSPMEnabled->setEnabled(e);
  chkFirewallEnabled->setEnabled(e);
  TSPMNode* n = NodeForAction();
  // Without a node the kind and root are Nil, which makes the conditions further down false
  // without separate null checks.
  const TSPMNodeId kind = n ? n->SPMNodeId() : TSPMNodeId::spmniNil;
  const TRootSPMNodeKind root = n ? n->RootSPMNodeKind() : TRootSPMNodeKind::rspmnkNil;
  const bool lan = root == TRootSPMNodeKind::rspmnkLAN, wan = root == TRootSPMNodeKind::rspmnkWAN;
  cmdEdit->setEnabled(n && n->HaveSPMDialog());
  cmdRename->setEnabled(e && n && n->CanRename());
  cmdDelete->setEnabled(e && n && n->CanDelete());
  auto* bound = dynamic_cast<TBoundSPMNode*>(n);
  TBoundData* data = bound && bound->HasBoundData() ? bound->BoundData() : nullptr;
  // Looking at counters changes nothing, so this does not ask for the right to edit.
  cmdShowStats->setEnabled(bound != nullptr);
  cmdPeer->setEnabled(false);
  const bool on = data && data->Enabled();
  cmdEnabled->setEnabled(e && data);
  cmdEnabled->setChecked(e && on);
  cmdDisabled->setEnabled(e && data);
  cmdDisabled->setChecked(e && data && !on);
  // For an editable connection one of the two is shown, the one that would change its state; for
  // other nodes neither is.
  cmdEnable->setVisible(e && data && !on);
  cmdDisable->setVisible(e && data && on);
  for (QAction* a : {aAddService, aAddProtocol, aAddNetwork, aAddSubnet, aAddHostGroup, aAddHost, aAddIPRange}) a->setEnabled(e);
  // The connection's own: its enabled state, Enable and Disable (the pop-up shows the one that
  // applies, UpdatePopupActions).
  for (QAction* a : {aEnabled, aDisabled, aEnable, aDisable}) a->setEnabled(e && data);
  aEnabled->setChecked(data && on);
  aDisabled->setChecked(data && !on);
  aRename->setEnabled(e && n && n->CanRename());
  aDelete->setEnabled(e && n && n->CanDelete());
  // Visible and enabled go together here. The inner on is the condition of the single command and
  // hides the enabled state of the connection declared above.
  auto show = [&](QAction* a, bool on) {
    a->setVisible(e && n && on);
    a->setEnabled(e && n && on);
  };
  const bool access = kind == TSPMNodeId::spmniPrivate || kind == TSPMNodeId::spmniPublic;
  const bool network = kind == TSPMNodeId::spmniNetwork;
  show(cmdAddService, kind == TSPMNodeId::spmniServices);
  show(cmdAddProtocol, kind == TSPMNodeId::spmniService);
  show(cmdAddLANNetwork, lan && access);
  show(cmdAddWANNetwork, wan && access);
  show(cmdAddLANSubnet, lan && network);
  show(cmdAddLANHostGroup, lan && network);
  show(cmdAddLANIPRange, lan && network);
  show(cmdAddWANSubnet, wan && network);
  show(cmdAddWANHostGroup, wan && network);
  show(cmdAddWANIPRange, wan && network);
  // A host fits below a network and below a host group. With a LAN host group selected, this is
  // the one address object that can be added; subnets, groups and ranges need a network.
  show(cmdAddLANHost, lan && (network || kind == TSPMNodeId::spmniHostGroup));
  show(cmdAddWANHost, wan && (network || kind == TSPMNodeId::spmniHostGroup));
  const std::vector<TSPMBoundKind> allowed = SPMGarden().AllowedSPMBoundKinds();
  // The garden says which kinds the present selections permit. On top of that the selected node
  // must be on the LAN side and connections must be shown, as a new one would otherwise be hidden
  // at once.
  auto allows = [&](TSPMBoundKind k) {
    return lan && FConnectionsVisible && std::find(allowed.begin(), allowed.end(), k) != allowed.end();
  };
  show(cmdAddLANInbound, allows(TSPMBoundKind::spmbkInbound));
  show(cmdAddLANOutbound, allows(TSPMBoundKind::spmbkOutbound));
  show(cmdAddLANTunnel, allows(TSPMBoundKind::spmbkTunnel));
  // The pop-up's adds; which of them an address object offers is set when its pop-up opens.
  for (QAction* a : {aAddInbound, aAddOutbound, aAddTunnel}) a->setEnabled(e);
  // isVisible of an action is its own setting and does not depend on the window being shown, so
  // this also works in the constructor. The separators must come after all the show calls they
  // depend on.
  auto anyVisible = [](std::initializer_list<QAction*> group) {
    return std::any_of(group.begin(), group.end(), [](const QAction* a) { return a->isVisible(); });
  };
  tbSepNewNodes->setVisible(anyVisible({cmdAddService, cmdAddProtocol, cmdAddLANNetwork, cmdAddLANSubnet, cmdAddLANHostGroup,
                                        cmdAddLANHost, cmdAddLANIPRange, cmdAddWANNetwork, cmdAddWANSubnet,
                                        cmdAddWANHostGroup, cmdAddWANHost, cmdAddWANIPRange}));
  tbSepXBounds->setVisible(anyVisible(
      {cmdAddLANInbound, cmdAddLANOutbound, cmdAddLANTunnel, cmdAddWANInbound, cmdAddWANOutbound, cmdAddWANTunnel}));
}

// Returns the result of the dialog, mrCancel without a node. Without the right to edit the dialog
// still opens, and is told so.
int TfrmSecurityPolicyManager::OpenNode(TSPMNode* node) {
  if (!node) return mrCancel;
  const int r = SPMDialogShowModal(node, this, EditAllowed());
  // The modal dialog lets events through, and a logout message may close and destroy this window
  // meanwhile. No member may be touched before this test.
  if (frmSecurityPolicyManager() != this) return r;
  // A cancelled dialog changed nothing: the trees stay as they are.
  if (r == mrOk) {
    if (TfrmSPMStatistics* s = frmSPMStatistics()) s->NodeChanged(node);
    RefreshTrees();
    SyntaxCheck();
  } else {
    RefreshTexts();
  }
  ModifiedChanged();
  return r;
}

// The commands leading here are offered for connections alone, so another node is an error in the
// program and not in the use; the missing right is checked after that and ends quietly.
void TfrmSecurityPolicyManager::SetBoundEnabled(bool v) {
  auto* b = dynamic_cast<TBoundSPMNode*>(NodeForAction());
  SPMAssert(b != nullptr, "UI\\AdminUI\\Forms\\SecurityPolicyManager: no connection selected");
  if (!EditAllowed()) return;
  b->BoundData()->SetEnabled(v);
  if (TfrmSPMStatistics* s = frmSPMStatistics()) s->NodeChanged(b);
  RefreshTrees();
  ModifiedChanged();
}

// The twin is the same connection as listed at its other end.
void TfrmSecurityPolicyManager::SelectPeer() {
  auto* b = dynamic_cast<TBoundSPMNode*>(NodeForAction());
  TBoundSPMNode* twin = b ? b->TwinNode() : nullptr;
  SPMAssert(twin != nullptr, "UI\\AdminUI\\Forms\\SecurityPolicyManager: connection without its twin");
  SelectPath(twin->Path());
}

// Selects the twin and the service of the current connection in their own trees, so that all parts
// of it are in view. Without a current connection nothing moves.
void TfrmSecurityPolicyManager::MakeBoundVisible() {
  if (FInMakeBoundVisible) return;
  auto* b = dynamic_cast<TBoundSPMNode*>(NodeForAction());
  if (!b || !b->HasBoundData()) return;
  FInMakeBoundVisible = true;
  // The commands must stay with the item the user chose, not with the items selected for display.
  const int active = FActiveTree;
  // The same connection at its other end, and its service.
  auto show = [this](TSPMNode* n) {
    if (!n || !n->Tree()) return;
    for (int id = 1; id <= 4; ++id)
      if (SPMGarden().Trees(TSPMTreeId(id)) == n->Tree()) {
        n->Tree()->SetSelected(n);
        QTreeWidget* w = FTreeWidgets[std::size_t(id)];
        QTreeWidgetItemIterator it(w);
        for (; *it; ++it)
          if (spmwin_node_of(*it) == n) {
            const bool was = FRefreshing;
            // Keeps TreeSelectionChanged from running for the other tree, which would make that
            // tree the active one.
            FRefreshing = true;
            w->setCurrentItem(*it);
            w->scrollToItem(*it);
            FRefreshing = was;
            break;
          }
      }
  };
  show(b->TwinNode());
  show(b->BoundData()->ServiceSPMNode());
  FActiveTree = active;
  FInMakeBoundVisible = false;
}

// Narrows what UpdateCommands has set, just before the pop-up opens. The pop-up actions are shared
// by several kinds of node, so their visibility has to be settled anew for the node clicked.
void TfrmSecurityPolicyManager::UpdatePopupActions(TSPMNode* n) {
  const bool e = EditAllowed();
  aRename->setEnabled(e && n && n->CanRename());
  // An address object offers the connections the selections allow from the LAN side, while
  // connections are shown.
  if (dynamic_cast<TEntitySPMNode*>(n)) {
    const std::vector<TSPMBoundKind> allowed = SPMGarden().AllowedSPMBoundKinds();
    const bool lan = n->RootSPMNodeKind() == TRootSPMNodeKind::rspmnkLAN;
    auto offer = [&](QAction* a, TSPMBoundKind k) {
      // The same conditions as for the toolbar commands; an add that is not possible is hidden
      // rather than greyed.
      const bool on =
          e && lan && FConnectionsVisible && std::find(allowed.begin(), allowed.end(), k) != allowed.end();
      a->setVisible(on);
      a->setEnabled(on);
    };
    offer(aAddInbound, TSPMBoundKind::spmbkInbound);
    offer(aAddOutbound, TSPMBoundKind::spmbkOutbound);
    offer(aAddTunnel, TSPMBoundKind::spmbkTunnel);
  }
  // A connection offers only the one of Enable and Disable that changes it.
  if (auto* bound = dynamic_cast<TBoundSPMNode*>(n)) {
    TBoundData* data = bound->HasBoundData() ? bound->BoundData() : nullptr;
    const bool on = data && data->Enabled();
    for (QAction* a : {aEnabled, aEnable, aDisable}) a->setEnabled(e && data);
    aEnabled->setChecked(on);
    // Exactly one of the two shows for a connection with data, and it is greyed without the right
    // to edit.
    aEnable->setVisible(data && !on);
    aDisable->setVisible(data && on);
  }
}

// A null entry stands for a separator. Actions hidden at the time, like those of connections that
// are not allowed, are listed all the same and simply do not appear.
QList<QAction*> TfrmSecurityPolicyManager::ContextMenuActions(TSPMNodeId kind) const {
  using K = TSPMNodeId;
  QAction* const sep = nullptr;
  switch (kind) {
    case K::spmniServices: return {aAddService, sep, aPreview};
    case K::spmniService: return {aEdit, aRename, aAddProtocol, sep, aPreview, sep, aDelete};
    case K::spmniProtocol: return {aEdit, aRename, sep, aPreview, sep, aDelete};
    case K::spmniLAN:
    case K::spmniWAN: return {aPreview};
    case K::spmniPrivate:
    case K::spmniPublic: return {aAddNetwork, sep, aPreview};
    case K::spmniNetwork:
      return {aAddInbound, aAddOutbound, aAddTunnel, sep,          aEdit, aRename, aAddSubnet, aAddHostGroup,
              aAddHost,    aAddIPRange,  sep,        aPreview, sep, aDelete};
    case K::spmniHostGroup:
      return {aAddInbound, aAddOutbound, aAddTunnel, sep, aEdit, aRename, aAddHost, sep, aPreview, sep, aDelete};
    case K::spmniHost:
    case K::spmniIPRange:
      return {aAddInbound, aAddOutbound, aAddTunnel, sep, aEdit, aRename, sep, aPreview, sep, aDelete};
    case K::spmniInbound:
    case K::spmniOutbound:
      return {aEdit, aRename, aPeer, aEnable, aDisable, sep, aShowStats, aPreview, sep, aDelete};
    // An empty list means no pop-up at all, unlike the default, which still offers the preview.
    case K::spmniTunnel: return {};
    default: return {aPreview};
  }
}

void TfrmSecurityPolicyManager::TreeContextMenu(int treeId, const QPoint& at) {
  QTreeWidget* w = FTreeWidgets[std::size_t(treeId)];
  // The item under the mouse becomes current first, so that the menu acts on what was clicked. A
  // click on empty space keeps the current node.
  if (QTreeWidgetItem* it = w->itemAt(at)) w->setCurrentItem(it);
  FActiveTree = treeId;
  UpdateCommands();
  TSPMNode* n = NodeForAction();
  const QList<QAction*> actions = ContextMenuActions(n ? n->SPMNodeId() : TSPMNodeId::spmniNil);
  if (actions.isEmpty()) return;
  // Has to follow UpdateCommands, which sets the shared actions more broadly and would undo this.
  UpdatePopupActions(n);
  QMenu menu(this);
  for (QAction* a : actions) {
    if (a)
      menu.addAction(a);
    else
      menu.addSeparator();
  }
  // For a scrolling widget the position is relative to the viewport and not to the outer frame, so
  // it is converted from there.
  menu.exec(w->viewport()->mapToGlobal(at));
}

void TfrmSecurityPolicyManager::MessageDoubleClicked(int row) {
  if (row < 0 || row >= int(FMessages.size())) return;
  // Taken as a copy: opening the node can run the syntax check, which replaces FMessages.
  const TSPMMessage m = FMessages[std::size_t(row)];
  // The row is the position in FMessages. A message without a node, or whose node has gone since
  // the check, does nothing.
  if (m.NodeFileName.isEmpty() || !SelectPath(m.NodeFileName)) return;
  TSPMNode* n = NodeForAction();
  if (n && SPMMessageRecs(m.MessageId).OpenNode && n->HaveSPMDialog()) OpenNode(n);
}

// Copies the garden on display into the other one and then shows that. The order matters: note the
// folding, bring back hidden connections, copy, translate the notes to the copies, and only then
// switch the style.
void TfrmSecurityPolicyManager::SetSPMStyle(TSPMStyle style) {
  if (style == FSPMStyle) return;
  const bool enhanced = style == TSPMStyle::spmstEnhanced;
  // The copies open and fold as their sources are shown now.
  QSet<TSPMNode*> open, folded;
  for (int id = 1; id <= 4; ++id) {
    if (SPMGarden().Trees(TSPMTreeId(id)) == nullptr) continue;
    // These are nodes of the garden being left. They are turned into their copies after CopyTo,
    // because the new items will carry those.
    for (QTreeWidgetItemIterator it(FTreeWidgets[std::size_t(id)]); *it; ++it)
      if (TSPMNode* n = spmwin_node_of(*it); n && (*it)->childCount() > 0) ((*it)->isExpanded() ? open : folded).insert(n);
  }
  TSPMGarden& source = SPMGarden();
  const TSPMNodeTree* active = FActiveTree >= 1 && FActiveTree <= 4 ? source.Trees(TSPMTreeId(FActiveTree)) : nullptr;
  // Hidden connections come back first: the easy garden is rebuilt with every connection.
  if (!enhanced && FEnhanced->Filtered()) FEnhanced->SetFiltered(false);
  TSPMGarden& dest = enhanced ? *FEnhanced : *FEasy;
  source.CopyTo(dest, false, true, active);
  FFoldAfterRestore.clear();
  FOpenAfterRestore.clear();
  for (TSPMNode* n : folded)
    if (n->Replica()) FFoldAfterRestore.insert(quintptr(n->Replica()));
  for (TSPMNode* n : open)
    if (n->Replica()) FOpenAfterRestore.insert(quintptr(n->Replica()));
  // SPMGarden answers with the other garden from here on, which is why the source was taken as a
  // reference above.
  FSPMStyle = style;
  // Connections hidden earlier are hidden in the fresh copy too, which was made with all of them.
  if (enhanced && !FConnectionsVisible) FEnhanced->SetFiltered(true);
  // The tree that holds the copy of the selected node takes the commands.
  FActiveTree = FirstTreeOfStyle();
  if (enhanced)
    for (int id = 2; id <= 4; ++id)
      if (TSPMNodeTree* t = dest.Trees(TSPMTreeId(id)); t && t->Selected()) FActiveTree = id;
  UpdateSPMStyle();
  RefreshTrees();
  SyntaxCheck();
  ModifiedChanged();
  if (QTreeWidget* t = FTreeWidgets[std::size_t(FActiveTree)]) t->setFocus();
}

int TfrmSecurityPolicyManager::FirstTreeOfStyle() const {
  return FSPMStyle == TSPMStyle::spmstEasy ? int(TSPMTreeId::spmtiEntire) : int(TSPMTreeId::spmtiServices);
}

// Shows the panes that belong to FSPMStyle and does not touch the nodes, so it can also be used
// while the window is being built.
void TfrmSecurityPolicyManager::UpdateSPMStyle() {
  const bool enhanced = FSPMStyle == TSPMStyle::spmstEnhanced;
  btStyle->setText(enhanced ? QStringLiteral("&Easy") : QStringLiteral("&Enhanced"));
  aEasyEnhanced->setChecked(enhanced);
  // Leaving the enhanced style: the services pane's height is kept for the way back.
  if (!enhanced && pnEnhancedStyle->isVisible() && pnEnhancedStyle->height() > 0) {
    // Read while the pane is still visible, before it is hidden further down.
    FsplESTopBottom_Position = pnEnhancedStyle->sizes().value(0);
    FsplESTopBottom_Initialized = true;
  }
  pnEasyStyle->setVisible(!enhanced);
  pnEnhancedStyle->setVisible(enhanced);
  if (enhanced && pnEnhancedStyle->height() > 0) {
    const int total = pnEnhancedStyle->height() - pnEnhancedStyle->handleWidth();
    // The kept height if there is one, else 30 percent: at a height of 500 with a handle of 4 the
    // panes get 150 and 346.
    const int top = FsplESTopBottom_Initialized ? FsplESTopBottom_Position : pnEnhancedStyle->height() * 30 / 100;
    // A height kept from a larger window can exceed the present total; the lower pane then gets 0
    // and not a negative size.
    pnEnhancedStyle->setSizes({top, std::max(0, total - top)});
  }
  UpdateSPMSplit();
}

// Halves the width left beside the handle and gives an odd pixel to the WAN side: 605 with a
// handle of 4 gives 300 and 301. As it runs at each resize, a division dragged by the user lasts
// until the next one.
void TfrmSecurityPolicyManager::UpdateSPMSplit() {
  if (!pnESBottom || pnESBottom->width() <= 0) return;
  const int lan = (pnESBottom->width() - pnESBottom->handleWidth()) / 2;
  pnESBottom->setSizes({lan, pnESBottom->width() - pnESBottom->handleWidth() - lan});
}

void TfrmSecurityPolicyManager::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateSPMSplit();
}

void TfrmSecurityPolicyManager::btTestClick() {
  try {
    const TransactionDescription tr = StartTransaction();
    // The queue is given the plain pointer, so the editor is owned here until the commit is over.
    std::unique_ptr<TKDBObject> info(SPMDb().Files(TSPMFileId::spmfiSPMTree).CreateEditor());
    SPMDbModule().QueueForUpdate(tr, {info.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Runs once per timer message. The counter at -1 means switched off; otherwise every
// FStatisticsTimer_Interval-th tick does the work: with an interval of 5, four ticks just count
// and the fifth goes on.
void TfrmSecurityPolicyManager::MonitorTick() {
  if (FStatisticsTimer == -1) return;
  if (++FStatisticsTimer < FStatisticsTimer_Interval) return;
  FStatisticsTimer = 0;
  if (!FStatisticsRefreshEnabled) return;
  try {
    SPMDb().Files(TSPMFileId::spmfiSPMStat).QueryOperation(SWR::spmfoiInfo, SWR::spmfopiNil);
  } catch (...) {
    // The statistics are refreshed again at the next round.
  }
  // A round counted here asks for fresh counters but does not read them. ClearStat sets it to 1,
  // so that the cleared display is not filled again in the very next round.
  if (FStatisticsTimer_Tag > 0) {
    --FStatisticsTimer_Tag;
    return;
  }
  // While there are unsaved changes the counters on display stay as they are; the request above
  // has still been sent.
  if (!Modified()) TryLoadStat();
}

// False means that the refresh is switched off. True does not promise new counters, since LoadStat
// reports its own failures to the user.
bool TfrmSecurityPolicyManager::TryLoadStat() {
  if (!FStatisticsRefreshEnabled) return false;
  LoadStat();
  return true;
}

// Refreshes the tables from the database first and hands the counters to the connections
// afterwards. If either refresh fails, the user is told and the counters shown before stay.
void TfrmSecurityPolicyManager::LoadStat() {
  TSPMDbModuleEx& m = SPMDbModule();
  try {
    KDB_SPMDb::TSPMDbVarSet a, b;
    a.Include(KDB_SPMDb::var_SPMDbInfoEx);
    m.RefreshSet(a);
    b.Include(SPMTableVar(TSPMTableId::spmtiStatistics));
    m.RefreshSet(b);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  // A connection can be met at more than one node, as its twins share the data; it is read once.
  std::vector<TBoundData*> seen;
  auto load = [&](TSPMNode* n) {
    auto* b = dynamic_cast<TBoundSPMNode*>(n);
    if (!b || !b->HasBoundData()) return;
    TBoundData* d = b->BoundData();
    if (std::find(seen.begin(), seen.end(), d) != seen.end()) return;
    seen.push_back(d);
    d->LoadStat();
  };
  // Counters are read into the saved (easy) policy; each connection passes them to its copy.
  FEasy->ForEachNode(load);
  ++FStatisticsLoads;
  // Counters change no structure, so the items are refilled in place. A full rebuild here would
  // disturb the user at every round.
  RefreshTexts();
  // Comes last, as the rows are read from the connections just updated.
  if (TfrmSPMStatistics* s = frmSPMStatistics()) s->LoadStat();
}

void TfrmSecurityPolicyManager::ClearStat() {
  // Switches the timer off while the counters are being cleared; it starts again from 0 at the
  // end, with one round to be left out.
  FStatisticsTimer = -1;
  std::vector<TBoundData*> seen;
  auto clear = [&](TSPMNode* n) {
    if (auto* b = dynamic_cast<TBoundSPMNode*>(n); b && b->HasBoundData()) b->BoundData()->ClearStat();
  };
  FEasy->ForEachNode(clear);
  FStatisticsTimer_Tag = 1;
  FStatisticsTimer = 0;
  RefreshTexts();
  if (TfrmSPMStatistics* s = frmSPMStatistics()) s->ClearStat();
}

// Looks whether another administrator has saved the policy meanwhile. Passing Modified lets
// unsaved edits be taken into account before Load replaces them.
void TfrmSecurityPolicyManager::FormActivated() {
  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);
  file.TryLoadNew([this] { Load(); }, Modified());
}

bool TfrmSecurityPolicyManager::event(QEvent* e) {
  // Messages of the bus are used up here, including those with no branch of their own.
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_MONITOR_TIMER) {
      MonitorTick();
    } else if (msg == VELM_ADMIN_LOGOUT) {
      // Nobody is left to answer after a logout, so the question in closeEvent is skipped and
      // unsaved changes are dropped.
      FForceClose = true;
      close();
    } else if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
      Load();
    } else if (msg == VELM_ADMIN_RELOGIN) {
      // The items follow the new administrator's right: renamed in place only when it may edit.
      RefreshTexts();
      UpdateCommands();
      ModifiedChanged();
    } else if (msg == kSpmWinFormActivated) {
      FormActivated();
    }
    return true;
  }
  // The outside-change check runs once the activation is over: as a frame's child when its
  // sub-window becomes the active one (or the application comes back while it is), as a window of
  // its own when that window is activated.
  if (e->type() == QEvent::ParentChange) HookActivation();
  if (e->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
    qtvcl::MessageBus::Post(this, kSpmWinFormActivated);
  return QWidget::event(e);
}

// Runs at each change of parent. Remembering the sub-window keeps a second call for the same one
// from connecting again, which would post the check twice.
void TfrmSecurityPolicyManager::HookActivation() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!sub || sub == FActivationHooked) return;
  FActivationHooked = sub;
  connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { qtvcl::MessageBus::Post(this, kSpmWinFormActivated); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this, sub](Qt::ApplicationState state) {
    // The comparison with the parent comes before sub is used: once the window has moved
    // elsewhere, the old sub-window may be gone and its pointer must not be followed.
    if (state != Qt::ApplicationActive || parentWidget() != sub || !sub->mdiArea()) return;
    if (sub->mdiArea()->activeSubWindow() == sub) qtvcl::MessageBus::Post(this, kSpmWinFormActivated);
  });
}

// "No" closes and drops the changes, "Cancel" keeps the window, and "Yes" closes only after a
// successful save.
void TfrmSecurityPolicyManager::closeEvent(QCloseEvent* e) {
  // Changes to the switches or the firewall services are asked about too: closing would lose them.
  if (!FForceClose && Modified()) {
    const int r = VelmMessageDlg(QStringLiteral("Save changes?"), mtConfirmation, mbYes | mbNo | mbCancel, 0);
    // A login that may only look cannot save: it is told so, and the window stays.
    if (r == mrYes && !EditAllowed())
      ShowErrorDlg(QStringLiteral("The changes cannot be saved: you may not modify the security policy."));
    // Save returns false at once without the right to edit, so the case reported above ends here
    // as well.
    if (r == mrCancel || (r == mrYes && !Save())) {
      e->ignore();
      return;
    }
  }
  // The accepted close also destroys the window, so nothing of it may be used afterwards.
  e->accept();
}

}  // namespace SPM
