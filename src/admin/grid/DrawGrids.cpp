/*
 * Stores column widths, row heights and cell contents for grids, and passes drawing, selection,
 * editing and moves on to optional handlers. The draw grid keeps only sizes; the string grid adds
 * a text and an object pointer per cell, in rows that grow on demand. When columns or rows move or
 * the grid is resized, the string grid adjusts its contents first and then calls the draw grid,
 * which adjusts the sizes and, for moves, notifies the handler, so handlers see a consistent grid.
 */
#include "DrawGrids.h"

#include <QPainter>

#include <algorithm>

namespace VelmGrid {

namespace {
// Moves one element and shifts those between. In a, b, c, d, e, moving 1 to 3 gives a, c, d, b, e,
// and moving 3 to 1 gives a, d, b, c, e. Positions outside the vector do nothing, which lets
// callers pass arrays that are empty because they hold only defaults.
template <typename T>
void MoveItem(std::vector<T>& v, int from, int to) {
  if (from < 0 || to < 0 || from >= static_cast<int>(v.size()) || to >= static_cast<int>(v.size()) || from == to)
    return;
  if (from < to)
    std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
  else
    std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}
}  // namespace

TCustomDrawGrid::TCustomDrawGrid(QWidget* parent) : TCustomGrid_ModifiedByVedavo(parent) {
  FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
}

int TCustomDrawGrid::GetColWidths(int index) const {
  if (index < 0 || index >= static_cast<int>(FColWidths.size())) return FDefaultColWidth;
  return FColWidths[static_cast<size_t>(index)];
}

int TCustomDrawGrid::GetRowHeights(int index) const {
  if (index < 0 || index >= static_cast<int>(FRowHeights.size())) return FDefaultRowHeight;
  return FRowHeights[static_cast<size_t>(index)];
}

void TCustomDrawGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= FColCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
  // Brings the array up to FColCount before indexing, as the index was checked against FColCount
  // and not against the array's size.
  if (FColWidths.size() != static_cast<size_t>(FColCount)) FColWidths.resize(static_cast<size_t>(FColCount), FDefaultColWidth);
  if (FColWidths[static_cast<size_t>(index)] == value) return;
  FColWidths[static_cast<size_t>(index)] = value;
  ColWidthsChanged();
  InvalidateGrid();
}

void TCustomDrawGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= FRowCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
  // An empty array means that each row has the default height. It is filled only when some row
  // first differs, so a grid with uniform rows stores no heights.
  if (FRowHeights.empty()) {
    if (value == FDefaultRowHeight) return;
    FRowHeights.assign(static_cast<size_t>(FRowCount), FDefaultRowHeight);
  }
  if (FRowHeights[static_cast<size_t>(index)] == value) return;
  FRowHeights[static_cast<size_t>(index)] = value;
  RowHeightsChanged();
  InvalidateGrid();
}

// Works from FColCount and FRowCount, which must already hold the new values. Added columns and
// rows get the default size, and empty row heights stay empty.
void TCustomDrawGrid::SizeChanged(int, int) {
  FColWidths.resize(static_cast<size_t>(FColCount), FDefaultColWidth);
  if (!FRowHeights.empty()) FRowHeights.resize(static_cast<size_t>(FRowCount), FDefaultRowHeight);
}

void TCustomDrawGrid::DeleteRowHeights(int first, int count) {
  if (FRowHeights.empty() || first < 0 || count <= 0 || first >= static_cast<int>(FRowHeights.size())) return;
  const auto begin = FRowHeights.begin() + first;
  // The count is cut to what is there: with 10 heights, first 8 and count 5, only the last two go.
  // The array stays shorter until SizeChanged matches it to the row count.
  FRowHeights.erase(begin, begin + std::min<std::ptrdiff_t>(count, FRowHeights.end() - begin));
}

void TCustomDrawGrid::ColumnMoved(int from, int to) {
  MoveItem(FColWidths, from, to);
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomDrawGrid::RowMoved(int from, int to) {
  MoveItem(FRowHeights, from, to);
  if (OnRowMoved) OnRowMoved(this, from, to);
}

void TCustomDrawGrid::TopLeftChanged() {
  TCustomGrid_ModifiedByVedavo::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// The focused cell looks unselected unless goDrawFocusSelected is set; with goRowSelect the whole
// selected row is highlighted, focused cell included.
bool TCustomDrawGrid::IsCellSelectedLook(int, int, TGridDrawState state) const {
  if (!(state & gdSelected)) return false;
  if (FOptions & goRowSelect) return true;
  return !(state & gdFocused) || (FOptions & goDrawFocusSelected);
}

// Fixed cells take precedence over selection. The brush and font colours are set even when nothing
// is filled, so a handler that does its own drawing can still use them.
void TCustomDrawGrid::PrepareCanvas(int col, int row, const QRect& rect, TGridDrawState state, bool fill) {
  if (state & gdFixed) {
    FCanvasBrush = FFixedColor;
    FCanvasFont = FFontColor;
  } else if (IsCellSelectedLook(col, row, state)) {
    FCanvasBrush = clHighlight;
    FCanvasFont = clHighlightText;
  } else {
    FCanvasBrush = FColor;
    FCanvasFont = FFontColor;
  }
  if (fill && DefaultDrawing && Canvas()) Canvas()->fillRect(rect, QColor::fromRgb(FCanvasBrush));
}

void TCustomDrawGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state) {
  PrepareCanvas(col, row, rect, state);
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

bool TCustomDrawGrid::SelectCell(int col, int row) {
  // Without a handler every cell can be selected; a handler refuses by setting can to false.
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, col, row, can);
  return can;
}

QString TCustomDrawGrid::GetEditText(int col, int row) {
  QString value;
  if (OnGetEditText) OnGetEditText(this, col, row, value);
  return value;
}

void TCustomDrawGrid::SetEditText(int col, int row, const QString& text) {
  if (OnSetEditText) OnSetEditText(this, col, row, text);
}

// ---------------------------------------------------------------------------------------------

TStringGrid::TStringGrid(QWidget* parent) : TCustomDrawGrid(parent) { FRows.resize(static_cast<size_t>(FRowCount)); }

QString TStringGrid::Cells(int col, int row) const {
  if (row < 0 || row >= static_cast<int>(FRows.size()) || col < 0) return {};
  const auto& t = FRows[static_cast<size_t>(row)].Texts;
  // Rows hold texts only up to the last column written, so a column beyond that reads as empty.
  return col < static_cast<int>(t.size()) ? t[static_cast<size_t>(col)] : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  if (row < 0 || row >= FRowCount || col < 0 || col >= FColCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
  auto& t = FRows[static_cast<size_t>(row)].Texts;
  if (static_cast<int>(t.size()) <= col) t.resize(static_cast<size_t>(col) + 1);
  t[static_cast<size_t>(col)] = text;
  InvalidateCell(col, row);
}

void* TStringGrid::Objects(int col, int row) const {
  if (row < 0 || row >= static_cast<int>(FRows.size()) || col < 0) return nullptr;
  const auto& o = FRows[static_cast<size_t>(row)].Objects;
  return col < static_cast<int>(o.size()) ? o[static_cast<size_t>(col)] : nullptr;
}

// The pointer is only stored: nothing here deletes it, so the object's lifetime is the caller's
// business.
void TStringGrid::SetObjects(int col, int row, void* object) {
  if (row < 0 || row >= FRowCount || col < 0 || col >= FColCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
  auto& o = FRows[static_cast<size_t>(row)].Objects;
  if (static_cast<int>(o.size()) <= col) {
    // A missing entry already reads as null, so storing null there need not grow the row.
    if (!object) return;
    o.resize(static_cast<size_t>(col) + 1, nullptr);
  }
  o[static_cast<size_t>(col)] = object;
}

void TStringGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state) {
  // Repeats the base preparation instead of calling its DrawCell, which would run the handler
  // before the text is drawn. Here OnDrawCell comes last and paints over the text.
  PrepareCanvas(col, row, rect, state);
  if (DefaultDrawing && Canvas()) {
    Canvas()->setPen(QColor::fromRgb(CanvasFontColor()));
    Canvas()->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cells(col, row));
  }
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

QString TStringGrid::GetEditText(int col, int row) {
  QString value = Cells(col, row);
  if (OnGetEditText) OnGetEditText(this, col, row, value);
  return value;
}

void TStringGrid::SetEditText(int col, int row, const QString& text) {
  // The cell is written first, so the OnSetEditText handler already finds the new text in Cells.
  // If the position is out of range, SetCells throws and the handler is not called.
  SetCells(col, row, text);
  TCustomDrawGrid::SetEditText(col, row, text);
}

void TStringGrid::ColumnMoved(int from, int to) {
  for (auto& r : FRows) {
    auto grow = [&](auto& v) {
      // A short row must be padded first, or MoveItem would ignore a target beyond its end. With
      // three columns and only "x" stored, moving column 0 to 2 pads the row and leaves "x" in
      // column 2. An empty row needs no move.
      if (!v.empty() && static_cast<int>(v.size()) < FColCount) v.resize(static_cast<size_t>(FColCount));
      MoveItem(v, from, to);
    };
    grow(r.Texts);
    grow(r.Objects);
  }
  TCustomDrawGrid::ColumnMoved(from, to);
}

void TStringGrid::RowMoved(int from, int to) {
  MoveItem(FRows, from, to);
  TCustomDrawGrid::RowMoved(from, to);
}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
  FRows.resize(static_cast<size_t>(FRowCount));
  // Cutting the rows keeps texts and objects of removed columns from reappearing when columns are
  // added again. Growth needs nothing here, since short rows read as empty.
  if (FColCount < oldColCount)
    for (auto& r : FRows) {
      if (static_cast<int>(r.Texts.size()) > FColCount) r.Texts.resize(static_cast<size_t>(FColCount));
      if (static_cast<int>(r.Objects.size()) > FColCount) r.Objects.resize(static_cast<size_t>(FColCount));
    }
  TCustomDrawGrid::SizeChanged(oldColCount, oldRowCount);
}

}  // namespace VelmGrid
