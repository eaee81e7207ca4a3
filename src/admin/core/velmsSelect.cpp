/*
 * Lets the user pick one node, the master or a slave, and filters a PSTN window by node through a
 * tree. Both parts read the slaves from GlobalVelmMaster and write the master as -1.
 * SelectVelmSlaveNode runs the dialog, which fills its list when shown, and reads the choice once
 * it has closed. The tree borrows an adapter: OnLoad rebuilds the tree, a selection writes
 * FilterId and Filtered back into the adapter, and OnGone clears the pointer.
 */
#include "core/velmsSelect.h"

#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/DialogRunner.h"
#include "common/AdminGlyphs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace KDB_VelmSlaves;

// ---- the node picker ---------------------------------------------------------------------------

TvelmsSelectNode::TvelmsSelectNode(QWidget* owner) : TVelmDialog(owner) {
  setObjectName(QStringLiteral("velmsSelectNode"));
  setWindowTitle(QStringLiteral("Select Velm"));
  auto* v = new QVBoxLayout(this);
  cbVelmSlaves = new QComboBox(this);
  cbVelmSlaves->setObjectName(QStringLiteral("cbVelmSlaves"));
  v->addWidget(cbVelmSlaves);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("bOK"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("bCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(buttons);
}

// Requires a non-null master, which SelectVelmSlaveNode checks before it builds the dialog.
void TvelmsSelectNode::LoadNodes() {
  cbVelmSlaves->clear();
  TVelmMaster* master = GlobalVelmMaster();
  master->UpdateStatuses();
  // The master has to stay in row 0, because SelectedNode answers -1 for that row without reading
  // its data.
  cbVelmSlaves->addItem(QStringLiteral("VelmHeron Master"), -1);
  // Slaves that are not alive are skipped, so a row number is no slave index and the id travels as
  // item data. With slave 3 down and slave 7 alive, row 1 carries 7.
  for (int i = 0; i < master->slaves()->Count(); ++i) {
    const TVelmSlave* s = master->slaves()->GetItem(i);
    if (s->IsAlive()) cbVelmSlaves->addItem(master->SlaveNameWithLocation(s->slave_id), s->slave_id);
  }
  cbVelmSlaves->setCurrentIndex(0);
}

int TvelmsSelectNode::SelectedNode() const {
  return cbVelmSlaves->currentIndex() > 0 ? cbVelmSlaves->currentData().toInt() : -1;
}

// The list is rebuilt on each show, which also puts the selection back on the master.
void TvelmsSelectNode::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  LoadNodes();
}

// Count includes slaves that are not alive, so the dialog can open with the master as its only
// entry.
bool SelectVelmSlaveNode(QWidget* owner, int& slaveId) {
  slaveId = -1;
  TVelmMaster* master = GlobalVelmMaster();
  if (!master || master->slaves()->Count() == 0) return true;
  TvelmsSelectNode dlg(owner);
  const int result = qtvcl::DialogRunner::ExecModal(&dlg);
  // Written after Cancel too, so a caller has to test the result before using slaveId.
  slaveId = dlg.SelectedNode();
  return result == QDialog::Accepted;
}

// ---- the node tree -----------------------------------------------------------------------------

namespace {
// Item data slot for the node id. The root has no such value and is told apart by having no
// parent.
constexpr int kNodeRole = Qt::UserRole + 1;

// An item whose picture is asked for each time it is drawn: a node's mark follows its
// configuration's errors without a rebuild.
class TVelmSlavesItem : public QTreeWidgetItem {
public:
  TVelmSlavesItem(const TframeTVVelmSlaves* frame, const QString& text) : QTreeWidgetItem(QStringList{text}), FFrame(frame) {}
  QVariant data(int column, int role) const override {
    // Only the picture of column 0 is computed; other roles, the node id among them, come from the
    // stored data.
    if (column == 0 && role == Qt::DecorationRole) return FFrame->Image(FFrame->ImageIndex(this));
    return QTreeWidgetItem::data(column, role);
  }

private:
  const TframeTVVelmSlaves* FFrame;
};
}  // namespace

TframeTVVelmSlaves::TframeTVVelmSlaves(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frameTVVelmSlaves"));
  // 0 the root, 1 a node, 2 a node with an error.
  FImages[0] = style()->standardIcon(QStyle::SP_DirIcon);
  FImages[1] = style()->standardIcon(QStyle::SP_ComputerIcon);
  FImages[2] = QIcon(QPixmap::fromImage(GlyphsDM()->GetBitmap(cgkError)));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* head = new QLabel(QStringLiteral(" Velm's in VelmSlaves"), this);
  head->setObjectName(QStringLiteral("pnAllClients"));
  v->addWidget(head);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  v->addWidget(bevel);
  tvVelmSlaves = new QTreeWidget(this);
  tvVelmSlaves->setObjectName(QStringLiteral("tvVelmSlaves"));
  tvVelmSlaves->setHeaderHidden(true);
  tvVelmSlaves->setItemsExpandable(false);  // the tree never collapses
  tvVelmSlaves->setRootIsDecorated(false);
  v->addWidget(tvVelmSlaves, 1);
  connect(tvVelmSlaves, &QTreeWidget::itemSelectionChanged, this, &TframeTVVelmSlaves::SelectionChanged);
  // Backs up setItemsExpandable(false): a collapse that still gets through is undone at once.
  connect(tvVelmSlaves, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
  // Stays hidden until RefreshTree finds an adapter with at least one expansion unit.
  setVisible(false);
}

// The callbacks capture this, so an adapter that outlives the frame must not keep them.
TframeTVVelmSlaves::~TframeTVVelmSlaves() {
  if (FPSTNAdapter) {
    FPSTNAdapter->OnLoad = nullptr;
    FPSTNAdapter->OnGone = nullptr;
  }
}

void TframeTVVelmSlaves::SetPSTNAdapter(TPSTNNodeAdapter* adapter) {
  if (adapter == FPSTNAdapter) return;
  if (FPSTNAdapter) {
    FPSTNAdapter->OnLoad = nullptr;
    FPSTNAdapter->OnGone = nullptr;
  }
  FPSTNAdapter = adapter;
  RefreshTree();
  if (FPSTNAdapter) {
    FPSTNAdapter->OnLoad = [this] { RefreshTree(); };
    // Run by the adapter's destructor. Without it the frame would later follow a dangling pointer,
    // in its own destructor at the latest.
    FPSTNAdapter->OnGone = [this] { FPSTNAdapter = nullptr; };
  }
}

void TframeTVVelmSlaves::RefreshTree() {
  FLoading = true;
  if (!FPSTNAdapter) return;
  tvVelmSlaves->setUpdatesEnabled(false);
  tvVelmSlaves->clear();
  auto* root = new TVelmSlavesItem(this, QStringLiteral("  All Velm's"));
  tvVelmSlaves->addTopLevelItem(root);
  auto* masterNode = new TVelmSlavesItem(this, QStringLiteral("VelmHeron Master"));
  masterNode->setData(0, kNodeRole, -1);
  root->addChild(masterNode);
  if (TVelmMaster* master = GlobalVelmMaster()) {
    for (int i = 0; i < master->slaves()->Count(); ++i) {
      const TVelmSlave* s = master->slaves()->GetItem(i);
      auto* node = new TVelmSlavesItem(this, master->SlaveNameWithLocation(s->slave_id));
      node->setData(0, kNodeRole, s->slave_id);
      root->addChild(node);
    }
  }
  // Selecting the root emits itemSelectionChanged. FLoading is still set here, so SelectionChanged
  // ignores it and a rebuild triggers no filter callbacks.
  tvVelmSlaves->setCurrentItem(root);
  tvVelmSlaves->expandAll();
  tvVelmSlaves->setUpdatesEnabled(true);
  setVisible(FPSTNAdapter->NodeCount() > 0);
  FLoading = false;
}

int TframeTVVelmSlaves::ImageIndex(const QTreeWidgetItem* item) const {
  if (!item || !item->parent()) return 0;
  // The qualified call goes straight to the stored data instead of the item's own override. For
  // node 4 at level elError the result is 2, at any other level 1.
  const int node = item->QTreeWidgetItem::data(0, kNodeRole).toInt();
  return FPSTNAdapter && FPSTNAdapter->NodeErrorLevel(node) == elError ? 2 : 1;
}

QIcon TframeTVVelmSlaves::Image(int index) const {
  return index >= 0 && index < int(FImages.size()) ? FImages[std::size_t(index)] : QIcon();
}

// The order matters to listeners: OnBeforePSTNFilter still sees the old filter, OnPSTNFilter the
// new one.
void TframeTVVelmSlaves::SelectionChanged() {
  if (!FPSTNAdapter || FLoading) return;
  QTreeWidgetItem* item = tvVelmSlaves->currentItem();
  if (!item) return;
  if (OnBeforePSTNFilter) OnBeforePSTNFilter(this);
  if (item->parent()) {
    FPSTNAdapter->FilterId = item->data(0, kNodeRole).toInt();
    FPSTNAdapter->Filtered = true;
  } else {
    // FilterId keeps the last node here. After node 3 and then the root, OnPSTNFilter gets 3 with
    // Filtered false, so Filtered must be read first.
    FPSTNAdapter->Filtered = false;
  }
  if (OnPSTNFilter) OnPSTNFilter(this, FPSTNAdapter->FilterId);
}
