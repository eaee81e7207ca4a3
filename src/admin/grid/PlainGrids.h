// Plain item-view grids (table and tree widgets the windows fill row by row) behaving as the
// program's string grids do over a refill of their rows.
#pragma once

#include "AdminKitExport.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemView;

namespace VelmGrid {

// Keeps a grid's current cell, selected rows and scroll position over a refill: taken when made,
// given back when it goes. With a row key the current and selected rows follow their keys (a row
// that moved is found again); without one, or when a key is gone, the row number is kept,
// limited to the rows the grid then has. A grid emptied meanwhile keeps nothing.
class VELM_ADMINKIT_EXPORT TKeepGridPosition {
 public:
  using TRowKey = std::function<QString(int row)>;
  explicit TKeepGridPosition(QAbstractItemView* grid, TRowKey rowKey = {});
  ~TKeepGridPosition();
  TKeepGridPosition(const TKeepGridPosition&) = delete;
  TKeepGridPosition& operator=(const TKeepGridPosition&) = delete;

 private:
  int RowOf(const QString& key, int row, int rows) const;
  QPointer<QAbstractItemView> FGrid;
  TRowKey FRowKey;
  int FRow = -1;
  int FCol = -1;
  QString FKey;
  std::vector<std::pair<int, QString>> FSelected;
  int FVScroll = 0;
  int FHScroll = 0;
};

}  // namespace VelmGrid
