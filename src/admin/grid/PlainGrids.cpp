#include "PlainGrids.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <set>

namespace VelmGrid {

TKeepGridPosition::TKeepGridPosition(QAbstractItemView* grid, TRowKey rowKey)
    : FGrid(grid), FRowKey(std::move(rowKey)) {
  if (!grid || !grid->model() || !grid->selectionModel()) return;
  const QModelIndex current = grid->currentIndex();
  if (current.isValid()) {
    FHasCurrent = true;
    FCurrent = PlaceOf(current);
    FCol = current.column();
  }
  std::set<std::vector<int>> seen;
  for (const QModelIndex& i : grid->selectionModel()->selectedIndexes()) {
    TRowPlace place = PlaceOf(i);
    if (seen.insert(place.Path).second) FSelected.push_back(std::move(place));
  }
  FVScroll = grid->verticalScrollBar()->value();
  FHScroll = grid->horizontalScrollBar()->value();
}

TKeepGridPosition::TRowPlace TKeepGridPosition::PlaceOf(const QModelIndex& index) const {
  TRowPlace place;
  QModelIndex i = index;
  while (i.isValid() && i != FGrid->rootIndex()) {
    place.Path.insert(place.Path.begin(), i.row());
    i = i.parent();
  }
  if (FRowKey && !place.Path.empty()) place.Key = FRowKey(place.Path.front());
  return place;
}

QModelIndex TKeepGridPosition::IndexOf(const TRowPlace& place, int col) const {
  const QAbstractItemModel* model = FGrid->model();
  QModelIndex parent = FGrid->rootIndex();
  QModelIndex found;
  for (std::size_t level = 0; level < place.Path.size(); ++level) {
    const int rows = model->rowCount(parent);
    if (rows <= 0) break;
    int row = std::min(place.Path[level], rows - 1);
    if (level == 0 && FRowKey && !place.Key.isEmpty() && FRowKey(row) != place.Key) {
      for (int r = 0; r < rows; ++r)
        if (FRowKey(r) == place.Key) {
          row = r;
          break;
        }
    }
    const int cols = model->columnCount(parent);
    if (cols <= 0) break;
    found = model->index(row, std::clamp(col, 0, cols - 1), parent);
    parent = model->index(row, 0, parent);
  }
  return found;
}

TKeepGridPosition::~TKeepGridPosition() {
  QAbstractItemView* grid = FGrid;
  if (!grid || !grid->model() || !grid->selectionModel()) return;
  if (grid->model()->rowCount(grid->rootIndex()) <= 0) return;
  QItemSelectionModel* selection = grid->selectionModel();
  const auto rowFlags = grid->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                                      : QItemSelectionModel::NoUpdate;
  grid->verticalScrollBar()->setValue(FVScroll);
  grid->horizontalScrollBar()->setValue(FHScroll);
  if (!FHasCurrent) return;
  const QModelIndex current = IndexOf(FCurrent, FCol);
  if (!current.isValid()) return;
  // Placed without scrolling: the view stays where the user had it unless the row left it.
  const bool autoScroll = grid->hasAutoScroll();
  grid->setAutoScroll(false);
  selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | rowFlags);
  grid->setAutoScroll(autoScroll);
  if (grid->selectionMode() == QAbstractItemView::ExtendedSelection ||
      grid->selectionMode() == QAbstractItemView::MultiSelection) {
    for (const TRowPlace& place : FSelected) {
      const QModelIndex kept = IndexOf(place, FCol);
      if (kept.isValid() && kept != current) selection->select(kept, QItemSelectionModel::Select | rowFlags);
    }
  }
  const QRect shown = grid->visualRect(current);
  if (!grid->viewport()->rect().contains(shown.center())) grid->scrollTo(current);
}

}  // namespace VelmGrid
