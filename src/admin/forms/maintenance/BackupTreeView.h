// The backup item tree for selection: single items with check boxes and, for every kind of item
// with an all-items entry, the three exclusive choices nothing / all / only the checked items.
// The selection is read and restored as ";"-separated item ids.
#pragma once

#include <QWidget>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
namespace VelmGrid {
class TPatchedTreeView;
}

namespace BackupDefs {
class TBackupItemNode;
}

// State image of a node: none for group containers, 1/2 for a choice (not) selected, 3/4 for an
// (un)checked box.
enum TBackupTreeState { btsNone = 0, btsChoice = 1, btsChoiceSelected = 2, btsUnchecked = 3, btsChecked = 4 };

class TBackupTreeViewFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TBackupTreeViewFrame(QWidget* parent = nullptr);

  // Rebuilds the tree from the items under `root` and selects `ids`.
  void Fill(const BackupDefs::TBackupItemNode* root, const QString& ids);
  // The chosen ids in tree order; the virtual choices only when includeVirtual.
  QString GetSelectedItems(bool includeVirtual) const;
  void RestoreSelectedItems(const QString& ids);
  bool HasAnyCheckedItem() const;
  void CheckAllClick();
  void UncheckAllClick();
  // The user's toggle of the selected node (click on its state image or the space key).
  void ToggleSelectedItem();

  QTreeWidget* Tree() const;
  static int StateOf(const QTreeWidgetItem* n);
  static const BackupDefs::TBackupItemNode* ItemOf(const QTreeWidgetItem* n);
  // The first node in tree order whose item id is `id`; nullptr when none.
  QTreeWidgetItem* FindNode(const QString& id) const;

 signals:
  void OnChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectItems(const QString& ids);
  void ClearSelection();
  void CheckDefaultRadio();
  void ToggleTreeViewCheckBoxes(QTreeWidgetItem* node);
  bool IsNodeCheckedForBackup(const QTreeWidgetItem* node) const;
  void SetState(QTreeWidgetItem* n, int state) const;
  QList<QTreeWidgetItem*> AllNodes() const;
  QList<QTreeWidgetItem*> Siblings(QTreeWidgetItem* n) const;

  VelmGrid::TPatchedTreeView* tvBackup;
  QMenu* pm;
};
