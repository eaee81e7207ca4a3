#include "forms/security/SecurityPolicyManager.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/VelmAdminStr.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMDialogs.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMMessages.h"
#include "forms/security/SPMProtocols.h"
#include "forms/security/SecurityForms.h"

namespace SPM {

namespace {

TfrmSecurityPolicyManager* g_spmwin_window = nullptr;
constexpr int kSpmWinArtSPM = 65;
constexpr int kSpmWinArtFirewallAndNAT = 25;

TSPMNode* spmwin_node_of(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TSPMNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void spmwin_fill(QTreeWidgetItem* item, TSPMNode* n, bool editable) {
  item->setText(0, n->Text());
  item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(n)));
  QFont f = item->font(0);
  const TSPMNodeFlags fl = n->Flags();
  f.setBold(HasFlag(fl, spmnfBoldFont));
  f.setItalic(HasFlag(fl, spmnfItalicFont) ||
              (dynamic_cast<TBoundSPMNode*>(n) && static_cast<TBoundSPMNode*>(n)->HasBoundData() &&
               !static_cast<TBoundSPMNode*>(n)->BoundData()->Enabled()));
  f.setUnderline(HasFlag(fl, spmnfUnderlineFont));
  item->setFont(0, f);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable && n->CanRename()) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
}

}  // namespace

TfrmSecurityPolicyManager* frmSecurityPolicyManager() { return g_spmwin_window; }

TfrmSecurityPolicyManager::TfrmSecurityPolicyManager(QWidget* parent)
    : QWidget(parent),
      FFwServices(std::make_unique<TFwServiceCollection>()),
      FGardener(std::make_unique<TSPMGardener>()),
      FEasy(std::make_unique<TSPMGarden>(TSPMGardenId::spmgiEasy, FGardener.get())),
      FEnhanced(std::make_unique<TSPMGarden>(TSPMGardenId::spmgiEnhanced, FGardener.get())) {
  SPMAssert(g_spmwin_window == nullptr, "UI\\AdminUI\\Forms\\SecurityPolicyManager: a second window");
  g_spmwin_window = this;
  FEnhanced->SetReplica(FEasy.get());
  SetSPMFwServices(FFwServices.get());
  FFwServices->OnModifiedChange = [this] { ModifiedChanged(); };

  setObjectName(QStringLiteral("frmSecurityPolicyManager"));
  setWindowTitle(QStringLiteral("Security Policy Manager"));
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
  cmdEdit = MakeAction("cmdEdit", QStringLiteral("&Edit"));
  aPreview = MakeAction("aPreview", QStringLiteral("Pre&view"));
  aPreview->setCheckable(true);
  aConnections = MakeAction("aConnections", QStringLiteral("Show Connections"));
  aConnections->setCheckable(true);
  aConnections->setChecked(true);
  cmdSyntaxCheck = MakeAction("cmdSyntaxCheck", QStringLiteral("Syntax Check"));
  ToolBar->addSeparator();
  cmdRename = MakeAction("cmdRename", QStringLiteral("Rename"));
  cmdDelete = MakeAction("cmdDelete", QStringLiteral("&Delete"));
  ToolBar->addSeparator();
  cmdAddLANInbound = MakeAction("cmdAddLANInbound", QStringLiteral("Add &Inbound"));
  cmdAddLANOutbound = MakeAction("cmdAddLANOutbound", QStringLiteral("Add &Outbound"));
  cmdAddLANTunnel = MakeAction("cmdAddLANTunnel", QStringLiteral("Add Tunnel"));
  ToolBar->addSeparator();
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

  auto* body = new QSplitter(Qt::Vertical, this);
  pnEasyStyle = new QWidget(body);
  pnEasyStyle->setObjectName(QStringLiteral("pnEasyStyle"));
  (new QVBoxLayout(pnEasyStyle))->setContentsMargins(0, 0, 0, 0);
  pnEnhancedStyle = new QSplitter(Qt::Vertical, body);
  pnEnhancedStyle->setObjectName(QStringLiteral("pnEnhancedStyle"));
  auto* sides = new QSplitter(Qt::Horizontal);
  for (int id = 1; id <= 4; ++id) {
    auto* t = new QTreeWidget;
    t->setHeaderHidden(true);
    t->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FTreeWidgets[std::size_t(id)] = t;
    connect(t, &QTreeWidget::itemSelectionChanged, this, [this, id] { TreeSelectionChanged(id); });
    connect(t, &QTreeWidget::itemChanged, this, [this, id](QTreeWidgetItem* it) { ItemRenamed(id, it); });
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
  pnEnhancedStyle->setStretchFactor(0, 3);
  pnEnhancedStyle->setStretchFactor(1, 7);
  pnEasyStyle->hide();
  grMessages = new QTableWidget(body);
  grMessages->setObjectName(QStringLiteral("grMessages"));
  grMessages->setColumnCount(4);
  grMessages->horizontalHeader()->hide();
  grMessages->verticalHeader()->hide();
  grMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
  grMessages->setColumnWidth(0, 27);
  grMessages->setColumnHidden(1, true);
  grMessages->setColumnHidden(2, true);
  grMessages->horizontalHeader()->setStretchLastSection(true);
  grMessages->hide();
  connect(grMessages, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row < 0 || row >= int(FMessages.size())) return;
    if (!FMessages[std::size_t(row)].NodeFileName.isEmpty()) SelectPath(FMessages[std::size_t(row)].NodeFileName);
  });
  v->addWidget(body, 1);

  auto* bottom = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("&Apply"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setEnabled(false);
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btStatistics = new QPushButton(QStringLiteral("&Statistics"), this);
  btStatistics->setObjectName(QStringLiteral("btStatistics"));
  btIPTables = new QPushButton(QStringLiteral("IP&Tables"), this);
  btIPTables->setObjectName(QStringLiteral("btIPTables"));
  btFirewall = new QPushButton(QStringLiteral("&Firewall and NAT"), this);
  btFirewall->setObjectName(QStringLiteral("btFirewall"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btOK, btClose, btStatistics, btIPTables}) bottom->addWidget(b);
  bottom->addStretch();
  bottom->addWidget(btFirewall);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);

  connect(btOK, &QPushButton::clicked, this, [this] { Save(); });
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btFirewall, &QPushButton::clicked, this, [this] { SPMOpenFirewallAndNAT(this); });
  connect(btIPTables, &QPushButton::clicked, this,
          [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmSPMIPTables"), this); });
  for (QCheckBox* c : {chkSPMEnabled, chkFirewallEnabled})
    connect(c, &QCheckBox::clicked, this, [this] {
      FConfigModified = true;
      ModifiedChanged();
    });
  connect(cmdSyntaxCheck, &QAction::triggered, this, [this] { SyntaxCheck(); });
  connect(aPreview, &QAction::toggled, this, [this](bool on) { SetPreview(on); });
  connect(aConnections, &QAction::toggled, this, [this](bool on) { SetConnectionsVisible(on); });
  connect(cmdRename, &QAction::triggered, this, [this] {
    QTreeWidget* t = FTreeWidgets[std::size_t(FActiveTree)];
    if (t && t->currentItem()) t->editItem(t->currentItem(), 0);
  });
  connect(cmdDelete, &QAction::triggered, this, [this] { DeleteNode(); });
  connect(cmdEdit, &QAction::triggered, this, [this] {
    TSPMNode* n = NodeForAction();
    if (!n || SPMDialogShowModal(n, this, EditAllowed()) != mrOk) return;
    RefreshTrees();
    SyntaxCheck();
    ModifiedChanged();
  });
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
  connect(cmdAddLANTunnel, &QAction::triggered, this,
          [] { ShowInfoDlg(QStringLiteral("Please go to VPN configuration screen and configure there")); });

  Load();
  UpdateCommands();
}

TfrmSecurityPolicyManager::~TfrmSecurityPolicyManager() {
  FFwServices->OnModifiedChange = nullptr;
  // The trees go before the services their protocols link.
  FEnhanced.reset();
  FEasy.reset();
  if (SPMFwServices() == FFwServices.get()) SetSPMFwServices(nullptr);
  if (g_spmwin_window == this) g_spmwin_window = nullptr;
}

QAction* TfrmSecurityPolicyManager::MakeAction(const char* name, const QString& caption) {
  auto* a = new QAction(caption, this);
  a->setObjectName(QLatin1String(name));
  ToolBar->addAction(a);
  return a;
}

TSPMGarden& TfrmSecurityPolicyManager::SPMGarden() const { return *FEnhanced; }
TSPMGarden& TfrmSecurityPolicyManager::EasyGarden() const { return *FEasy; }

bool TfrmSecurityPolicyManager::EditAllowed() const { return Globals().CurrLogUsrAdminProfile.CanModify(kSpmWinArtSPM); }

bool TfrmSecurityPolicyManager::Modified() const {
  return FEnhanced->Modified() || FFwServices->Modified() || FConfigModified;
}

void TfrmSecurityPolicyManager::ModifiedChanged() {
  const bool m = Modified();
  btClose->setText(m ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  btOK->setEnabled(m);
  btFirewall->setVisible(!chkSPMEnabled->isChecked() && SPMFirewallAndNATAvailable());
  btFirewall->setEnabled(Globals().CurrLogUsrAdminProfile.CanView(kSpmWinArtFirewallAndNAT));
}

void TfrmSecurityPolicyManager::LoadConfig() {
  const KDB_SPMDb::TSPMConfig* c = SPMDbModule().SPMConfig();
  chkSPMEnabled->setChecked(c && c->SPMEnabled && c->SPMModeId == KDB_SPMDb::TSPMModeId::spmmiSPM);
  chkFirewallEnabled->setChecked(c && c->FirewallEnabled);
  FConfigModified = false;
}

void TfrmSecurityPolicyManager::SaveConfig() {
  TSPMStructure& s = SPMDb().Structures(TSPMStructureId::spmsiSPMConfig);
  auto* c = dynamic_cast<KDB_SPMDb::TSPMConfig*>(s.OpenEditor());
  SPMAssert(c != nullptr, "UI\\AdminUI\\Forms\\SecurityPolicyManager: configuration without editor");
  s.SetModified(true);
  c->SPMEnabled = chkSPMEnabled->isChecked();
  c->SPMModeId = chkSPMEnabled->isChecked() ? KDB_SPMDb::TSPMModeId::spmmiSPM : KDB_SPMDb::TSPMModeId::spmmiFirewallAndNAT;
  c->FirewallEnabled = chkFirewallEnabled->isChecked();
  FConfigModified = false;
}

bool TfrmSecurityPolicyManager::Load() {
  TSPMNodeTree& entire = *FEasy->Trees(TSPMTreeId::spmtiEntire);
  QStringList problems;
  const bool ok = SPMDb().Files(TSPMFileId::spmfiSPMTree).Load([&] {
    LoadConfig();
    FFwServices->Load();
    problems = entire.Load();
  });
  if (ok) {
    FGardener->DeletedNodes().Clear();
    FEasy->CopyTo(*FEnhanced, !FConnectionsVisible);
    FEasy->SetModified(false);
    FEnhanced->SetModified(false);
    if (!problems.isEmpty())
      ShowErrorDlg(QStringLiteral("Some nodes of the security policy could not be read:\r\n") + problems.join(QStringLiteral("\r\n")));
  }
  RefreshTrees();
  SyntaxCheck();
  ModifiedChanged();
  return ok;
}

bool TfrmSecurityPolicyManager::Save() {
  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);
  // A policy another administrator saved meanwhile is read instead, when the user agrees.
  if (file.TryLoadNew([this] { Load(); }, Modified())) return false;
  TSPMNodeTree& entire = *FEasy->Trees(TSPMTreeId::spmtiEntire);
  const bool configModified = FConfigModified;
  bool ok = false;
  try {
    ok = file.Save(
        [&] {
          SaveConfig();
          FFwServices->Save();
          const QStringList problems = entire.Save();
          if (!problems.isEmpty())
            throw TSPMException(QStringLiteral("Some nodes of the security policy could not be saved:\r\n") +
                                problems.join(QStringLiteral("\r\n")));
        },
        true);
  } catch (const TSPMException& e) {
    ShowErrorDlg(e.Message());
    ok = false;
  }
  if (ok) {
    FEasy->SetModified(false);
    FEnhanced->SetModified(false);
    SPMDb().UpdateSPMDbStatus();
  } else {
    // What the system refused stays as edited.
    FConfigModified = configModified;
  }
  RefreshTrees();
  ModifiedChanged();
  return ok;
}

void TfrmSecurityPolicyManager::SyntaxCheck() {
  FMessages = SPMSyntaxCheck(*FEnhanced);
  grMessages->setRowCount(int(FMessages.size()));
  for (int r = 0; r < int(FMessages.size()); ++r) {
    const TSPMMessage& m = FMessages[std::size_t(r)];
    grMessages->setItem(r, 1, new QTableWidgetItem(SPMMessageTypeCaption(MessageType(m))));
    grMessages->setItem(r, 2, new QTableWidgetItem(m.NodeFileName));
    grMessages->setItem(r, 3, new QTableWidgetItem(MessageRowText(m)));
  }
  grMessages->setVisible(!FMessages.empty());
}

TSPMNode* TfrmSecurityPolicyManager::NodeForAction() const {
  QTreeWidget* t = FTreeWidgets[std::size_t(FActiveTree)];
  return t ? spmwin_node_of(t->currentItem()) : nullptr;
}

void TfrmSecurityPolicyManager::TreeSelectionChanged(int treeId) {
  if (FRefreshing) return;
  FActiveTree = treeId;
  TSPMNodeTree* tree = (treeId == 1 ? *FEasy : *FEnhanced).Trees(TSPMTreeId(treeId));
  if (tree) tree->SetSelected(spmwin_node_of(FTreeWidgets[std::size_t(treeId)]->currentItem()));
  UpdateCommands();
}

void TfrmSecurityPolicyManager::ItemRenamed(int treeId, QTreeWidgetItem* item) {
  if (FRefreshing) return;
  TSPMNode* n = spmwin_node_of(item);
  if (!n) return;
  const QString text = item->text(0);
  if (text != n->Text()) {
    try {
      n->Renamed(text);
    } catch (const TSPMException& e) {
      ShowErrorDlg(e.Message());
    }
  }
  FActiveTree = treeId;
  RefreshTrees();
  ModifiedChanged();
}

void TfrmSecurityPolicyManager::RenameNode(const QString& name) {
  TSPMNode* n = NodeForAction();
  if (!n || !EditAllowed() || !n->CanRename()) return;
  try {
    n->Renamed(name);
  } catch (const TSPMException& e) {
    ShowErrorDlg(e.Message());
  }
  RefreshTrees();
  ModifiedChanged();
}

void TfrmSecurityPolicyManager::BuildTree(int treeId) {
  QTreeWidget* w = FTreeWidgets[std::size_t(treeId)];
  TSPMNodeTree* tree = (treeId == 1 ? *FEasy : *FEnhanced).Trees(TSPMTreeId(treeId));
  const QString selected = tree && tree->Selected() ? tree->Selected()->Path() : QString();
  w->clear();
  if (!tree) return;
  const bool editable = EditAllowed();
  QTreeWidgetItem* select = nullptr;
  std::function<void(TSPMNode*, QTreeWidgetItem*)> add = [&](TSPMNode* n, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(w);
    spmwin_fill(item, n, editable);
    if (!selected.isEmpty() && n->Path() == selected) select = item;
    for (const auto& c : n->Children()) add(c.get(), item);
  };
  for (const auto& n : tree->Nodes()) add(n.get(), nullptr);
  w->expandAll();
  if (select) w->setCurrentItem(select);
}

void TfrmSecurityPolicyManager::RefreshTrees() {
  FRefreshing = true;
  for (int id = 1; id <= 4; ++id) BuildTree(id);
  FRefreshing = false;
  UpdateCommands();
}

bool TfrmSecurityPolicyManager::SelectPath(const QString& path) {
  TSPMNode* n = FEnhanced->FindNode(path);
  if (!n || !n->Tree()) return false;
  for (int id = 2; id <= 4; ++id)
    if (FEnhanced->Trees(TSPMTreeId(id)) == n->Tree()) {
      n->Tree()->SetSelected(n);
      FActiveTree = id;
      RefreshTrees();
      FTreeWidgets[std::size_t(id)]->setFocus();
      return true;
    }
  return false;
}

void TfrmSecurityPolicyManager::AddNode(TSPMNodeId kind) {
  TSPMNode* n = NodeForAction();
  if (!n || !EditAllowed()) return;
  TSPMNode* added = n->AddChildNode(kind, true, true);
  if (auto* b = dynamic_cast<TBoundSPMNode*>(added)) {
    // The other end and the service come from the other trees' selections.
    TBoundData* d = b->BoundData();
    const TSPMBoundPoint other = InverseSPMBoundPoint(b->SPMBoundPoint());
    auto entity = [](const TSPMNode* x) {
      return x && x->SPMNodeId() >= TSPMNodeId::spmniNetwork && x->SPMNodeId() <= TSPMNodeId::spmniIPRange;
    };
    TSPMNode* end = FEnhanced->Trees(TSPMTreeId::spmtiWAN)->Selected();
    if (end && !entity(end) && entity(end->Parent())) end = end->Parent();
    if (entity(end)) d->SetEntitySPMNode(other, end);
    if (auto* s = dynamic_cast<TServiceSPMNode*>(FEnhanced->Trees(TSPMTreeId::spmtiServices)->Selected()))
      d->SetServiceSPMNode(s);
  }
  if (added->Tree()) added->Tree()->SetSelected(added);
  RefreshTrees();
  SyntaxCheck();
  ModifiedChanged();
}

void TfrmSecurityPolicyManager::DeleteNode() {
  TSPMNode* n = NodeForAction();
  if (!n || !EditAllowed() || !n->CanDelete()) return;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(n->Name())) != mrYes) return;
  TSPMNodeTree* tree = n->Tree();
  if (n->Parent()) tree->SetSelected(n->Parent());
  tree->DeleteFromUI(n);
  RefreshTrees();
  SyntaxCheck();
  ModifiedChanged();
}

void TfrmSecurityPolicyManager::SetPreview(bool v) {
  FEnhanced->SetPreview(v);
  FEasy->SetPreview(v);
  if (aPreview->isChecked() != v) aPreview->setChecked(v);
  RefreshTrees();
}

void TfrmSecurityPolicyManager::SetConnectionsVisible(bool v) {
  if (FConnectionsVisible == v) return;
  FConnectionsVisible = v;
  if (aConnections->isChecked() != v) aConnections->setChecked(v);
  FEnhanced->SetFiltered(!v);
  RefreshTrees();
}

void TfrmSecurityPolicyManager::UpdateCommands() {
  const bool e = EditAllowed();
  setWindowTitle(GetFormCaption(QStringLiteral("Security Policy Manager"), e));
  FEnhanced->SetReadOnly(!e);
  chkSPMEnabled->setEnabled(e);
  chkFirewallEnabled->setEnabled(e);
  TSPMNode* n = NodeForAction();
  const TSPMNodeId kind = n ? n->SPMNodeId() : TSPMNodeId::spmniNil;
  const TRootSPMNodeKind root = n ? n->RootSPMNodeKind() : TRootSPMNodeKind::rspmnkNil;
  const bool lan = root == TRootSPMNodeKind::rspmnkLAN, wan = root == TRootSPMNodeKind::rspmnkWAN;
  cmdEdit->setEnabled(n && (kind == TSPMNodeId::spmniService || kind == TSPMNodeId::spmniHostGroup ||
                            kind == TSPMNodeId::spmniNetwork || kind == TSPMNodeId::spmniHost ||
                            kind == TSPMNodeId::spmniIPRange));
  cmdRename->setEnabled(e && n && n->CanRename());
  cmdDelete->setEnabled(e && n && n->CanDelete());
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
  show(cmdAddLANHost, lan && (network || kind == TSPMNodeId::spmniHostGroup));
  show(cmdAddWANHost, wan && (network || kind == TSPMNodeId::spmniHostGroup));
  const std::vector<TSPMBoundKind> allowed = FEnhanced->AllowedSPMBoundKinds();
  auto allows = [&](TSPMBoundKind k) {
    return lan && FConnectionsVisible && std::find(allowed.begin(), allowed.end(), k) != allowed.end();
  };
  show(cmdAddLANInbound, allows(TSPMBoundKind::spmbkInbound));
  show(cmdAddLANOutbound, allows(TSPMBoundKind::spmbkOutbound));
  show(cmdAddLANTunnel, allows(TSPMBoundKind::spmbkTunnel));
}

void TfrmSecurityPolicyManager::closeEvent(QCloseEvent* e) {
  if (!FForceClose && FEnhanced->Modified()) {
    const int r = VelmMessageDlg(QStringLiteral("Save changes?"), mtConfirmation, mbYes | mbNo | mbCancel, 0);
    if (r == mrCancel || (r == mrYes && !Save())) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

}  // namespace SPM
