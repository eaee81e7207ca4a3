// Draw grid and string grid on the grid base: per-column widths and per-row heights, the canvas
// colours prepared for each cell, cell events, and (string grid) texts and objects per cell.
#pragma once

#include "VedavoModified_Grids.h"

#include <functional>
#include <vector>

namespace VelmGrid {

class TCustomDrawGrid;

using TDrawCellEvent = std::function<void(QObject* sender, int col, int row, const QRect& rect, TGridDrawState state)>;
using TSelectCellEvent = std::function<void(QObject* sender, int col, int row, bool& canSelect)>;
using TGetEditEvent = std::function<void(QObject* sender, int col, int row, QString& value)>;
using TSetEditEvent = std::function<void(QObject* sender, int col, int row, const QString& value)>;
using TMovedEvent = std::function<void(QObject* sender, int fromIndex, int toIndex)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

class VELM_ADMINKIT_EXPORT TCustomDrawGrid : public TCustomGrid_ModifiedByVedavo {
  Q_OBJECT
 public:
  explicit TCustomDrawGrid(QWidget* parent = nullptr);

  int ColWidths(int index) const { return GetColWidths(index); }
  int RowHeights(int index) const { return GetRowHeights(index); }
  int GetColWidths(int index) const override;
  int GetRowHeights(int index) const override;
  void SetColWidths(int index, int value) override;
  void SetRowHeights(int index, int value) override;

  bool DefaultDrawing = true;
  // Canvas colours prepared for the cell being drawn (the platform's choice before the cell's own
  // drawing runs): the brush and the font colour.
  TColor CanvasBrushColor() const { return FCanvasBrush; }
  TColor CanvasFontColor() const { return FCanvasFont; }
  void SetCanvasBrushColor(TColor c) { FCanvasBrush = c; }
  void SetCanvasFontColor(TColor c) { FCanvasFont = c; }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;
  TNotifyEvent OnTopLeftChanged;

  void DrawCell(int col, int row, const QRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  QString GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const QString& text) override;
  void ColumnMoved(int from, int to) override;
  void RowMoved(int from, int to) override;
  void SizeChanged(int oldColCount, int oldRowCount) override;
  void TopLeftChanged() override;

 protected:
  // Chooses the canvas colours of a cell (fixed, selected or plain) and fills it when the grid
  // draws by default.
  void PrepareCanvas(int col, int row, const QRect& rect, TGridDrawState state, bool fill = true);
  bool IsCellSelectedLook(int col, int row, TGridDrawState state) const;
  // Drops the heights of `count` rows from `first` on, so the rows after them keep theirs.
  void DeleteRowHeights(int first, int count);

 private:
  std::vector<int> FColWidths;
  std::vector<int> FRowHeights;  // empty until a row gets a height of its own
  TColor FCanvasBrush = clWindow;
  TColor FCanvasFont = clWindowText;
};

// A string grid: a text and an object pointer per cell.
class VELM_ADMINKIT_EXPORT TStringGrid : public TCustomDrawGrid {
  Q_OBJECT
 public:
  explicit TStringGrid(QWidget* parent = nullptr);

  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);
  void* Objects(int col, int row) const;
  void SetObjects(int col, int row, void* object);

  void DrawCell(int col, int row, const QRect& rect, TGridDrawState state) override;
  QString GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const QString& text) override;
  void ColumnMoved(int from, int to) override;
  void RowMoved(int from, int to) override;
  void SizeChanged(int oldColCount, int oldRowCount) override;

 private:
  struct RowStore {
    std::vector<QString> Texts;
    std::vector<void*> Objects;
  };
  std::vector<RowStore> FRows;
};

}  // namespace VelmGrid
