/*
 * Shows schedule records as rows of a tree widget and turns presses, Enter and the menu key into a
 * callback, a pop-up or an action. A private subclass of the tree catches the raw events and
 * passes them to lambdas set in the constructor. These read the public pointers when the event
 * arrives, so the pointers may be set later or stay null. Each row keeps its record as a bare
 * pointer in column 0 and does not own it, so a record must outlive any use made of it through its
 * row.
 */
#include "AAFrameTableView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The list reports every press after it moved its selection, so the window sees the new row.
class TScheduleGrid : public QTreeWidget {
public:
  explicit TScheduleGrid(QWidget* parent) : QTreeWidget(parent) {}
  std::function<void(QMouseEvent*)> OnPress;
  std::function<void()> OnEnter;
  std::function<void(const QPoint& global)> OnMenuKey;

protected:
  // The mouse's pop-up opens on the press; the menu key opens it at the current row.
  void contextMenuEvent(QContextMenuEvent* e) override {
    // The right press has already opened the menu through OnPress; without this test the mouse
    // would open it a second time.
    if (e->reason() != QContextMenuEvent::Mouse && OnMenuKey) {
      QTreeWidgetItem* item = currentItem();
      // visualItemRect is in viewport coordinates, so the viewport does the mapping. Without a
      // current row the menu opens at the viewport's top left corner.
      OnMenuKey(viewport()->mapToGlobal(item ? visualItemRect(item).center() : QPoint(0, 0)));
    }
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    QTreeWidget::mousePressEvent(e);
    if (OnPress) OnPress(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier && OnEnter) {
      OnEnter();
      return;
    }
    QTreeWidget::keyPressEvent(e);
  }
};

}  // namespace

TFrameTableView::TFrameTableView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameTable"));
  auto* grid = new TScheduleGrid(this);
  ScheduleGrid = grid;
  ScheduleGrid->setObjectName(QStringLiteral("ScheduleGrid"));
  ScheduleGrid->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Days"), QStringLiteral("Time"), QStringLiteral("Script"),
                                 QStringLiteral("Name")});
  ScheduleGrid->setRootIsDecorated(false);
  ScheduleGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  ScheduleGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->OnPress = [this](QMouseEvent* e) {
    // Reported before the menu, because exec blocks until the menu closes and its actions should
    // work on the new row.
    ChangePos();
    if (e->button() == Qt::RightButton && APopupMenu) APopupMenu->exec(e->globalPosition().toPoint());
  };
  grid->OnMenuKey = [this](const QPoint& global) {
    if (APopupMenu) APopupMenu->exec(global);
  };
  grid->OnEnter = [this] {
    if (AEditAction && AEditAction->isEnabled()) AEditAction->trigger();
  };
  // A click on a row reports on the press and again here on the release, so OnChangePos must
  // tolerate repeated calls for the same row.
  connect(ScheduleGrid, &QTreeWidget::itemClicked, this, [this] { ChangePos(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScheduleGrid);
}

void TFrameTableView::ChangePos() {
  if (OnChangePos) OnChangePos();
}

QTreeWidgetItem* TFrameTableView::AddRow(TUIScheduleRecord* record, const QStringList& texts) {
  auto* item = new QTreeWidgetItem(ScheduleGrid, texts);
  // The record type is only declared here, so the pointer travels as void*; Record() casts it back
  // to the same type.
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(record)));
  return item;
}

void TFrameTableView::Clear() { ScheduleGrid->clear(); }

TUIScheduleRecord* TFrameTableView::Record(int row) const {
  QTreeWidgetItem* item = row >= 0 ? ScheduleGrid->topLevelItem(row) : nullptr;
  return item ? static_cast<TUIScheduleRecord*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

int TFrameTableView::ACurPos() const {
  QTreeWidgetItem* item = ScheduleGrid->currentItem();
  // An item can stay current after it was deselected: row 2 current but not selected gives -1.
  return item && item->isSelected() ? ScheduleGrid->indexOfTopLevelItem(item) : -1;
}

void TFrameTableView::SetCurPos(int i) {
  QTreeWidgetItem* item = i >= 0 ? ScheduleGrid->topLevelItem(i) : nullptr;
  // A negative index or one past the last row leaves the selection and the focus as they are.
  if (!item) return;
  ScheduleGrid->setCurrentItem(item);
  item->setSelected(true);
  ScheduleGrid->setFocus();
}

void TFrameTableView::SetSelectedRec(TUIScheduleRecord* r) {
  // Searches by pointer and stops at the first match; an unknown record leaves the selection
  // unchanged. Unlike SetCurPos, this does not take the focus.
  for (int i = 0; i < ScheduleGrid->topLevelItemCount(); ++i) {
    if (Record(i) != r) continue;
    ScheduleGrid->setCurrentItem(ScheduleGrid->topLevelItem(i));
    ScheduleGrid->topLevelItem(i)->setSelected(true);
    return;
  }
}

int TFrameTableView::AItemCount() const { return ScheduleGrid->topLevelItemCount(); }
