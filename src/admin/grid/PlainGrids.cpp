#include "PlainGrids.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <set>

namespace VelmGrid {

namespace {
// Rows are the model's top-level rows (a tree widget's items, a table's rows).
int RowCount(const QAbstractItemView* grid) {
  return grid->model() ? grid->model()->rowCount(grid->rootIndex()) : 0;
}
}  // namespace

TKeepGridPosition::TKeepGridPosition(QAbstractItemView* grid, TRowKey rowKey)
    : FGrid(grid), FRowKey(std::move(rowKey)) {
  if (!grid || !grid->model() || !grid->selectionModel()) return;
  const QModelIndex current = grid->currentIndex();
  if (current.isValid()) {
    FRow = current.row();
    FCol = current.column();
    if (FRowKey) FKey = FRowKey(FRow);
  }
  std::set<int> rows;
  for (const QModelIndex& i : grid->selectionModel()->selectedIndexes()) rows.insert(i.row());
  for (int r : rows) FSelected.emplace_back(r, FRowKey ? FRowKey(r) : QString());
  FVScroll = grid->verticalScrollBar()->value();
  FHScroll = grid->horizontalScrollBar()->value();
}

int TKeepGridPosition::RowOf(const QString& key, int row, int rows) const {
  if (FRowKey && !key.isEmpty()) {
    if (row < rows && FRowKey(row) == key) return row;
    for (int r = 0; r < rows; ++r)
      if (FRowKey(r) == key) return r;
  }
  return std::min(row, rows - 1);
}

TKeepGridPosition::~TKeepGridPosition() {
  QAbstractItemView* grid = FGrid;
  if (!grid || !grid->model() || !grid->selectionModel()) return;
  const int rows = RowCount(grid);
  const int cols = grid->model()->columnCount(grid->rootIndex());
  if (rows <= 0 || cols <= 0) return;
  QAbstractItemModel* model = grid->model();
  QItemSelectionModel* selection = grid->selectionModel();
  const auto rowFlags = grid->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                                      : QItemSelectionModel::NoUpdate;
  grid->verticalScrollBar()->setValue(FVScroll);
  grid->horizontalScrollBar()->setValue(FHScroll);
  if (FRow < 0) return;
  const int row = RowOf(FKey, FRow, rows);
  const int col = std::clamp(FCol, 0, cols - 1);
  selection->setCurrentIndex(model->index(row, col, grid->rootIndex()),
                             QItemSelectionModel::ClearAndSelect | rowFlags);
  if (grid->selectionMode() == QAbstractItemView::ExtendedSelection ||
      grid->selectionMode() == QAbstractItemView::MultiSelection) {
    for (const auto& [r, key] : FSelected) {
      const int kept = RowOf(key, r, rows);
      if (kept == row) continue;
      selection->select(model->index(kept, col, grid->rootIndex()), QItemSelectionModel::Select | rowFlags);
    }
  }
  // The scroll position stays where the user had it unless the current row left the view.
  const QRect shown = grid->visualRect(grid->currentIndex());
  if (!grid->viewport()->rect().contains(shown.center())) grid->scrollTo(grid->currentIndex());
}

}  // namespace VelmGrid
