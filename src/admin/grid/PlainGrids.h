// Plain item-view grids (table and tree widgets the windows fill row by row) behaving as the
// program's string grids do over a refill of their rows.
#pragma once

#include "AdminKitExport.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemView;
class QModelIndex;

namespace VelmGrid {

// Keeps a grid's current cell, selected rows and scroll position over a refill: taken when made,
// given back when it goes. With a row key the current and selected rows follow their keys (a row
// that moved is found again); without one, or when a key is gone, the row number is kept,
// limited to the rows the grid then has. In a tree the key names the top-level row and a child
// keeps its place under it. A grid emptied meanwhile keeps nothing.
class VELM_ADMINKIT_EXPORT TKeepGridPosition {
 public:
  using TRowKey = std::function<QString(int row)>;
  explicit TKeepGridPosition(QAbstractItemView* grid, TRowKey rowKey = {});
  ~TKeepGridPosition();
  TKeepGridPosition(const TKeepGridPosition&) = delete;
  TKeepGridPosition& operator=(const TKeepGridPosition&) = delete;

 private:
  // A row as the rows from the top level down to it, with the top-level row's key.
  struct TRowPlace {
    std::vector<int> Path;
    QString Key;
  };
  TRowPlace PlaceOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TRowPlace& place, int col) const;
  QPointer<QAbstractItemView> FGrid;
  TRowKey FRowKey;
  bool FHasCurrent = false;
  TRowPlace FCurrent;
  int FCol = -1;
  std::vector<TRowPlace> FSelected;
  int FVScroll = 0;
  int FHScroll = 0;
};

}  // namespace VelmGrid
