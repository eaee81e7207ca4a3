/*
 * Shows the backup items as a tree of check boxes and radio-like choices and turns what is ticked
 * into a list of item ids. Fill builds one row per item, restores the given ids and then expands
 * the rows worth seeing. Each row keeps its state and a pointer to its item in data roles, and the
 * other methods read and write only these, so no separate selection list exists. Clicks and the
 * space key reach ToggleSelectedItem through the event filter. CheckDefaultRadio repairs the
 * groups of choices after bulk changes, and OnChange is emitted for user actions but not for Fill.
 */
#include "BackupTreeView.h"

#include "BackupDefs.h"
#include "common/AdminGlyphs.h"
#include "grid/PatchedControls.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using BackupDefs::TBackupItemNode;
using BackupDefs::TItemType;

namespace {

// The item pointer travels as a quintptr. The tree does not own the items, so they must outlive
// the rows or be replaced through a new Fill.
constexpr int kBtvItemRole = Qt::UserRole;
constexpr int kBtvStateRole = Qt::UserRole + 1;

// Draws each state image once with the application style and shares it among all rows. States 1
// and 2 become radio buttons, 3 and 4 check boxes; 0 or a value out of range gives an empty icon,
// which also keeps the array index within bounds.
QIcon btvStateIcon(int state) {
  static QIcon icons[5];
  if (state <= 0 || state > 4) return QIcon();
  if (icons[state].isNull()) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton o;
    o.rect = QRect(1, 1, 14, 14);
    o.state = QStyle::State_Enabled | ((state == btsChoiceSelected || state == btsChecked) ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(state <= btsChoiceSelected ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                         &o, &p);
    // Painting must end before the pixmap is handed to the icon, as a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    icons[state] = QIcon(pm);
  }
  return icons[state];
}

// Start state by item type: a container takes no clicks, a general item is a box, and every other
// type is a choice. Nothing is selected yet, so a group has no chosen entry until
// CheckDefaultRadio has run.
int btvStateFor(TItemType t) {
  switch (t) {
    case TItemType::itContainer: return btsNone;
    case TItemType::itGeneral: return btsUnchecked;
    default: return btsChoice;
  }
}

bool btvIsChoice(int s) { return s == btsChoice || s == btsChoiceSelected; }

// Recursively adds the children of the node, not the node itself, so the root passed to Fill gets
// no row. A null parent makes top-level rows.
void btvAddChildren(QTreeWidget* tree, QTreeWidgetItem* parent, const TBackupItemNode* node) {
  std::vector<const TBackupItemNode*> kids;
  for (int i = 0; i < node->ChildrenCount(); ++i) kids.push_back(node->GetChild(i));
  // Siblings are kept in caption order.
  std::stable_sort(kids.begin(), kids.end(), [](const TBackupItemNode* a, const TBackupItemNode* b) {
    // Case decides only between names that are otherwise equal: "Alpha" and "alpha" compare as 0
    // first, then "Alpha" goes ahead because "A" sorts before "a".
    const int c = a->Name().compare(b->Name(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a->Name() < b->Name();
  });
  for (const TBackupItemNode* k : kids) {
    auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    n->setText(0, k->Name());
    n->setData(0, kBtvItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(k)));
    const int s = btvStateFor(k->ItemType());
    n->setData(0, kBtvStateRole, s);
    n->setIcon(0, btvStateIcon(s));
    btvAddChildren(tree, n, k);
  }
}

// Opens containers, and a specified-items choice only when it is selected, so it must run after
// the selection is restored. The recursion also enters rows left closed, so their descendants are
// already expanded when the user opens them.
void btvSmartExpand(QTreeWidgetItem* n) {
  if (n->childCount() > 0) {
    const TBackupItemNode* it = TBackupTreeViewFrame::ItemOf(n);
    if (it && (it->ItemType() == TItemType::itContainer ||
               (it->ItemType() == TItemType::itSpecifiedItems && TBackupTreeViewFrame::StateOf(n) == btsChoiceSelected)))
      n->setExpanded(true);
  }
  for (int i = 0; i < n->childCount(); ++i) btvSmartExpand(n->child(i));
}

// Lists a row before its children. CheckAllClick relies on this order.
void btvCollect(QTreeWidgetItem* n, QList<QTreeWidgetItem*>& out) {
  out << n;
  for (int i = 0; i < n->childCount(); ++i) btvCollect(n->child(i), out);
}

}  // namespace

TBackupTreeViewFrame::TBackupTreeViewFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BackupTree"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  tvBackup = new VelmGrid::TPatchedTreeView(this);
  tvBackup->setObjectName(QStringLiteral("tvBackup"));
  tvBackup->SetRightClickSelect(true);
  tvBackup->setHeaderHidden(true);
  tvBackup->setColumnCount(1);
  tvBackup->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvBackup->setSelectionMode(QAbstractItemView::SingleSelection);
  tvBackup->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both filters are needed: mouse presses arrive at the viewport, key presses at the tree widget
  // itself.
  tvBackup->viewport()->installEventFilter(this);
  tvBackup->installEventFilter(this);
  lay->addWidget(tvBackup);
  pm = new QMenu(this);
  pm->setObjectName(QStringLiteral("pm"));
  pm->addAction(QStringLiteral("Check all"), this, &TBackupTreeViewFrame::CheckAllClick);
  pm->addAction(QStringLiteral("Uncheck all"), this, &TBackupTreeViewFrame::UncheckAllClick);
  connect(tvBackup, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    pm->popup(tvBackup->viewport()->mapToGlobal(p));
  });
}

QTreeWidget* TBackupTreeViewFrame::Tree() const { return tvBackup; }

int TBackupTreeViewFrame::StateOf(const QTreeWidgetItem* n) { return n ? n->data(0, kBtvStateRole).toInt() : btsNone; }

const TBackupItemNode* TBackupTreeViewFrame::ItemOf(const QTreeWidgetItem* n) {
  return n ? reinterpret_cast<const TBackupItemNode*>(n->data(0, kBtvItemRole).value<quintptr>()) : nullptr;
}

// Keeps the stored state and the icon in step, so states should be changed only through here once
// a row is built. It emits nothing; the callers that act for the user emit OnChange.
void TBackupTreeViewFrame::SetState(QTreeWidgetItem* n, int state) const {
  if (StateOf(n) == state) return;
  n->setData(0, kBtvStateRole, state);
  n->setIcon(0, btvStateIcon(state));
}

QList<QTreeWidgetItem*> TBackupTreeViewFrame::AllNodes() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < tvBackup->topLevelItemCount(); ++i) btvCollect(tvBackup->topLevelItem(i), out);
  return out;
}

QList<QTreeWidgetItem*> TBackupTreeViewFrame::Siblings(QTreeWidgetItem* n) const {
  QList<QTreeWidgetItem*> out;
  if (QTreeWidgetItem* p = n->parent()) {
    for (int i = 0; i < p->childCount(); ++i) out << p->child(i);
  } else {
    for (int i = 0; i < tvBackup->topLevelItemCount(); ++i) out << tvBackup->topLevelItem(i);
  }
  return out;
}

QTreeWidgetItem* TBackupTreeViewFrame::FindNode(const QString& id) const {
  for (QTreeWidgetItem* n : AllNodes())
    if (const TBackupItemNode* it = ItemOf(n); it && it->Id() == id) return n;
  return nullptr;
}

// The order matters: clearing drops the old item pointers, restoring needs the new rows, and
// expanding reads the restored states. A null root leaves an empty tree.
void TBackupTreeViewFrame::Fill(const TBackupItemNode* root, const QString& ids) {
  tvBackup->setUpdatesEnabled(false);
  tvBackup->clear();
  if (root) btvAddChildren(tvBackup, nullptr, root);
  RestoreSelectedItems(ids);
  for (int i = 0; i < tvBackup->topLevelItemCount(); ++i) btvSmartExpand(tvBackup->topLevelItem(i));
  tvBackup->setUpdatesEnabled(true);
}

void TBackupTreeViewFrame::RestoreSelectedItems(const QString& ids) {
  if (!ids.isEmpty())
    SelectItems(ids);
  else
    ClearSelection();
}

// Only adds to the present selection. Ids without a row, such as those of items since removed, are
// skipped. If the ids name two choices of one group, the final call keeps the first in sibling
// order.
void TBackupTreeViewFrame::SelectItems(const QString& ids) {
  for (const QString& id : ids.split(QLatin1Char(';'))) {
    QTreeWidgetItem* n = FindNode(id);
    if (!n) continue;
    if (StateOf(n) == btsUnchecked) SetState(n, btsChecked);
    else if (StateOf(n) == btsChoice) SetState(n, btsChoiceSelected);
  }
  CheckDefaultRadio();
}

void TBackupTreeViewFrame::ClearSelection() {
  for (QTreeWidgetItem* n : AllNodes()) {
    if (StateOf(n) == btsChecked) SetState(n, btsUnchecked);
    else if (StateOf(n) == btsChoiceSelected) SetState(n, btsChoice);
  }
  CheckDefaultRadio();
}

// Leaves exactly one selected entry among the choices that share a parent. Extra selections are
// cleared from the top down: states 2, 1, 2 become 2, 1, 1.
void TBackupTreeViewFrame::CheckDefaultRadio() {
  for (QTreeWidgetItem* n : AllNodes()) {
    if (!btvIsChoice(StateOf(n))) continue;
    const QList<QTreeWidgetItem*> sib = Siblings(n);
    const qsizetype at = sib.indexOf(n);
    // Only the first node of a group of choices decides for the group.
    bool first = true;
    for (qsizetype i = 0; i < at; ++i)
      if (btvIsChoice(StateOf(sib[i]))) first = false;
    if (!first) continue;
    bool seen = false;
    for (qsizetype i = at; i < sib.size(); ++i) {
      if (StateOf(sib[i]) != btsChoiceSelected) continue;
      if (seen) SetState(sib[i], btsChoice);
      seen = true;
    }
    // With no choice selected, a later sibling that has a ticked or selected child wins. An id
    // list that names only a box thus still selects the choice above it; without such a child the
    // first choice of the group is taken.
    if (!seen) {
      for (qsizetype i = at + 1; i < sib.size() && !seen; ++i) {
        for (int k = 0; k < sib[i]->childCount(); ++k) {
          const int cs = StateOf(sib[i]->child(k));
          if (cs == btsChoiceSelected || cs == btsChecked) {
            SetState(sib[i], btsChoiceSelected);
            seen = true;
            break;
          }
        }
      }
    }
    if (!seen && StateOf(n) == btsChoice) SetState(n, btsChoiceSelected);
  }
}

// A box flips; a choice clears its sibling choices before it is set, which keeps the group
// exclusive. An already selected choice stays as it is, since a group may not end up empty.
void TBackupTreeViewFrame::ToggleTreeViewCheckBoxes(QTreeWidgetItem* node) {
  switch (StateOf(node)) {
    case btsUnchecked: SetState(node, btsChecked); break;
    case btsChecked: SetState(node, btsUnchecked); break;
    case btsChoice:
      for (QTreeWidgetItem* s : Siblings(node))
        if (btvIsChoice(StateOf(s))) SetState(s, btsChoice);
      SetState(node, btsChoiceSelected);
      break;
    default: break;
  }
}

// Works on the current row, so callers must set that first. After the toggle it adjusts the
// surroundings: choosing nothing or all folds the sibling lists, choosing specified items opens
// its list. OnChange is emitted even when an already selected choice was clicked again.
void TBackupTreeViewFrame::ToggleSelectedItem() {
  QTreeWidgetItem* node = tvBackup->currentItem();
  if (!node) return;
  ToggleTreeViewCheckBoxes(node);
  const TBackupItemNode* it = ItemOf(node);
  if (it) {
    switch (it->ItemType()) {
      case TItemType::itNoneItems:
      case TItemType::itAllItems:
        if (node->parent())
          for (QTreeWidgetItem* s : Siblings(node))
            if (s->childCount() > 0) s->setExpanded(false);
        break;
      case TItemType::itSpecifiedItems:
        if (StateOf(node) == btsChoiceSelected) node->setExpanded(true);
        break;
      case TItemType::itGeneral:
        // Ticking a box under an unselected choice selects that choice too, as the box would
        // otherwise not count. Unticking never changes the parent.
        if (StateOf(node) == btsChecked && it->Parent() && it->Parent()->ItemType() == TItemType::itSpecifiedItems &&
            node->parent() && StateOf(node->parent()) == btsChoice)
          ToggleTreeViewCheckBoxes(node->parent());
        break;
      default: break;
    }
  }
  emit OnChange();
}

// A ticked box below another row counts only while that parent is a selected choice. With the
// parent at state 1 the box keeps its tick on screen but is left out of the result.
bool TBackupTreeViewFrame::IsNodeCheckedForBackup(const QTreeWidgetItem* node) const {
  const int s = StateOf(node);
  if (s == btsChecked) return !node->parent() || StateOf(node->parent()) == btsChoiceSelected;
  return s == btsChoiceSelected;
}

QString TBackupTreeViewFrame::GetSelectedItems(bool includeVirtual) const {
  QStringList ids;
  for (QTreeWidgetItem* n : AllNodes()) {
    const TBackupItemNode* it = ItemOf(n);
    if (!it || !IsNodeCheckedForBackup(n)) continue;
    if (it->IsVirtual() && !includeVirtual) continue;
    ids << it->Id();
  }
  return ids.join(QLatin1Char(';'));
}

// Selecting nothing, or specified items without a ticked box, does not count as a checked item.
bool TBackupTreeViewFrame::HasAnyCheckedItem() const {
  for (QTreeWidgetItem* n : AllNodes()) {
    const TBackupItemNode* it = ItemOf(n);
    if (StateOf(n) == btsChecked && IsNodeCheckedForBackup(n)) return true;
    if (it && it->ItemType() == TItemType::itAllItems && StateOf(n) == btsChoiceSelected) return true;
  }
  return false;
}

// Parents come before their children in the list, so the parent state read here is already the new
// one. A specified-items choice goes from 2 to 1 first, and its ticked boxes then go from 4 to 3,
// because the all-items choice covers them. Groups without an all-items entry get their default
// from CheckDefaultRadio.
void TBackupTreeViewFrame::CheckAllClick() {
  for (QTreeWidgetItem* n : AllNodes()) {
    const int s = StateOf(n);
    const TBackupItemNode* it = ItemOf(n);
    if (s == btsUnchecked || s == btsChecked) {
      const int ps = n->parent() ? StateOf(n->parent()) : -1;
      if (!n->parent() || ps == btsChoiceSelected || ps == btsChecked)
        SetState(n, btsChecked);
      else if (s == btsChecked)
        SetState(n, btsUnchecked);
    } else if (btvIsChoice(s)) {
      if (it && it->ItemType() == TItemType::itAllItems)
        SetState(n, btsChoiceSelected);
      else if (s == btsChoiceSelected)
        SetState(n, btsChoice);
    }
  }
  CheckDefaultRadio();
  emit OnChange();
}

void TBackupTreeViewFrame::UncheckAllClick() {
  ClearSelection();
  emit OnChange();
}

// Returning true consumes the event, so the tree does not also apply its own handling of the key
// or click.
bool TBackupTreeViewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvBackup && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    ToggleSelectedItem();
    return true;
  }
  if (watched == tvBackup->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    QTreeWidgetItem* n = tvBackup->itemAt(p);
    if (n && me->button() == Qt::LeftButton && StateOf(n) != btsNone) {
      const QRect r = tvBackup->visualItemRect(n);
      // The clickable strip is at least 20 pixels wide, which also covers an unset icon size,
      // whose width is -1. A row starting at x = 40 then toggles for x from 40 to 59; presses
      // further right only select the row.
      const int iconRight = r.left() + tvBackup->iconSize().width() + 4;
      if (p.x() >= r.left() && p.x() < std::max(iconRight, r.left() + 20)) {
        tvBackup->setCurrentItem(n);
        ToggleSelectedItem();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
