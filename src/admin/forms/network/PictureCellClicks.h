// Toggling a grid cell by its state picture: a left press and release on the picture in the middle
// of one cell, or Space on the current cell, change that cell.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>

#include <functional>

class TPictureCellClicks {
public:
  // Feeds an event of the grid or of its viewport; true when it was consumed.
  bool Filter(QTableWidget* grid, QObject* o, QEvent* e, int pictureSize, const std::function<void(int col, int row)>& change) {
    if (o == grid->viewport()) {
      switch (e->type()) {
        case QEvent::MouseButtonPress: {
          const auto* m = static_cast<QMouseEvent*>(e);
          FCol = FRow = -1;
          const QPoint p = m->position().toPoint();
          const int col = grid->columnAt(p.x()), row = grid->rowAt(p.y());
          if (m->button() != Qt::LeftButton || col < 0 || row < 0) break;
          const int mid = grid->columnViewportPosition(col) + grid->columnWidth(col) / 2;
          if (p.x() >= mid - pictureSize / 2 && p.x() < mid + pictureSize / 2) {
            FCol = col;
            FRow = row;
          }
          break;
        }
        case QEvent::MouseButtonDblClick: FCol = FRow = -1; break;
        case QEvent::MouseButtonRelease: {
          const auto* m = static_cast<QMouseEvent*>(e);
          const QPoint p = m->position().toPoint();
          if (m->button() == Qt::LeftButton && FCol >= 0 && grid->columnAt(p.x()) == FCol && grid->rowAt(p.y()) == FRow)
            change(FCol, FRow);
          FCol = FRow = -1;
          break;
        }
        default: break;
      }
      return false;
    }
    if (o == grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
      change(grid->currentColumn(), grid->currentRow());
      return true;
    }
    return false;
  }

private:
  int FCol = -1;
  int FRow = -1;
};
