#include "SelectionDrawGrid.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace VelmGrid {

namespace {
struct Lock {
  TSelectionDrawGrid* g;
  bool old;
  explicit Lock(TSelectionDrawGrid* grid) : g(grid), old(grid->bLockOnSelected) { g->bLockOnSelected = true; }
  ~Lock() { g->bLockOnSelected = old; }
};
}  // namespace

TSelectionDrawGrid::TSelectionDrawGrid(QWidget* parent) : TCustomDrawGrid(parent) {
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
    if (OnVScroll) OnVScroll(this);
  });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
    if (OnHScroll) OnHScroll(this);
  });
}

TSelectionDrawGrid::~TSelectionDrawGrid() {
  WatchExit(false);
  for (QToolButton* b : FHeaderButtons) delete b;
}

void TSelectionDrawGrid::EnsureSize() {
  if (FColCount == fsCol && FRowCount == fsRow) return;
  FSelected.resize(static_cast<size_t>(FColCount));
  for (auto& col : FSelected) col.resize(static_cast<size_t>(FRowCount), 0);
  fsCol = FColCount;
  fsRow = FRowCount;
  // After a size change every cell starts unselected.
  for (int c = 0; c < fsCol; ++c)
    for (int r = 0; r < fsRow; ++r)
      if (FSelected[static_cast<size_t>(c)][static_cast<size_t>(r)]) SetSelected(c, r, false);
}

bool TSelectionDrawGrid::GetSelected(int col, int row) {
  EnsureSize();
  if (col < 0 || row < 0 || col >= fsCol || row >= fsRow) return false;
  return FSelected[static_cast<size_t>(col)][static_cast<size_t>(row)] != 0;
}

void TSelectionDrawGrid::SetSelected(int col, int row, bool value) {
  EnsureSize();
  if (col < 0 || row < FFixedRows || col >= fsCol || row >= fsRow) return;
  const int from = (FOptions & goRowSelect) ? 0 : col;
  const int to = (FOptions & goRowSelect) ? fsCol - 1 : col;
  bool changed = false;
  for (int c = from; c <= to; ++c) {
    char& flag = FSelected[static_cast<size_t>(c)][static_cast<size_t>(row)];
    if ((flag != 0) == value) continue;
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    if (!can) continue;
    flag = value ? 1 : 0;
    InvalidateCell(c, row);
    changed = true;
  }
  if (changed) SelChanged();
}

void TSelectionDrawGrid::SelChanged() {
  if (!bLockOnSelected && OnSelChanged) OnSelChanged(this);
}

TGridRect TSelectionDrawGrid::GetSelection() {
  EnsureSize();
  TGridRect r{fsCol, fsRow, -1, -1};
  for (int c = 0; c < fsCol; ++c)
    for (int row = 0; row < fsRow; ++row)
      if (FSelected[static_cast<size_t>(c)][static_cast<size_t>(row)]) {
        r.Left = std::min(r.Left, c);
        r.Top = std::min(r.Top, row);
        r.Right = std::max(r.Right, c);
        r.Bottom = std::max(r.Bottom, row);
      }
  return r;
}

void TSelectionDrawGrid::SelectAll(bool value) {
  EnsureSize();
  for (int c = 0; c < fsCol; ++c)
    for (int r = 0; r < fsRow; ++r) {
      char& flag = FSelected[static_cast<size_t>(c)][static_cast<size_t>(r)];
      if ((flag != 0) != value) {
        flag = value ? 1 : 0;
        InvalidateCell(c, r);
      }
    }
  SelChanged();
}

void TSelectionDrawGrid::SelectRect(int l, int t, int r, int b, bool value) {
  EnsureSize();
  r = std::min(r, fsCol - 1);
  l = std::min(l, fsCol - 1);
  t = std::min(t, fsRow - 1);
  b = std::min(b, fsRow - 1);
  const TGridRect g = GridRect(l, t, r, b);
  {
    Lock lock(this);
    for (int c = g.Left; c <= g.Right; ++c)
      for (int row = g.Top; row <= g.Bottom; ++row) SetSelected(c, row, value);
  }
  SelChanged();
}

void TSelectionDrawGrid::SelectRow(int row, bool value) { SelectRect(FFixedCols, row, FColCount - 1, row, value); }

void TSelectionDrawGrid::SelectCol(int col, bool value) { SelectRect(col, FFixedRows, col, FRowCount - 1, value); }

void TSelectionDrawGrid::SwitchSelected(int col, int row) {
  const bool was = GetSelected(col, row);
  SelectAll(false);
  SetSelected(col, row, !was);
}

void TSelectionDrawGrid::SwitchSelectRow(int row) {
  bool all = true;
  for (int c = FFixedCols; c < FColCount; ++c) all = all && GetSelected(c, row);
  SelectRow(row, !all);
}

void TSelectionDrawGrid::SwitchSelectCol(int col) {
  bool all = true;
  for (int r = FFixedRows; r < FRowCount; ++r) all = all && GetSelected(col, r);
  SelectCol(col, !all);
}

void TSelectionDrawGrid::SwitchSelectAll() {
  bool all = true;
  for (int c = FFixedCols; c < FColCount; ++c)
    for (int r = FFixedRows; r < FRowCount; ++r) all = all && GetSelected(c, r);
  SelectAll(!all);
}

int TSelectionDrawGrid::NextSelected(int col, int from) {
  if (col < 0) return -1;
  EnsureSize();
  if (col >= fsCol) return -1;
  for (int r = from + 1; r < fsRow; ++r)
    if (FSelected[static_cast<size_t>(col)][static_cast<size_t>(r)]) return r;
  return -1;
}

int TSelectionDrawGrid::CountSelected(int col) {
  EnsureSize();
  if (col < 0 || col >= fsCol) return 0;
  return static_cast<int>(std::count(FSelected[static_cast<size_t>(col)].begin(), FSelected[static_cast<size_t>(col)].end(), 1));
}

QString TSelectionDrawGrid::DrawText(int col, int row) {
  QString text;
  if (GetCellDrawText) GetCellDrawText(this, col, row, text);
  return text;
}

bool TSelectionDrawGrid::AllSelectedTheSame(int col) {
  int r = FirstSelected(col);
  if (r < 0) return true;
  const QString first = DrawText(col, r);
  for (r = NextSelected(col, r); r >= 0; r = NextSelected(col, r))
    if (DrawText(col, r) != first) return false;
  return true;
}

void TSelectionDrawGrid::SetSelectedCells(int col, const QString& text) {
  for (int r = FirstSelected(col); r >= 0; r = NextSelected(col, r))
    if (SetCellDrawText) SetCellDrawText(this, col, r, text);
}

QString TSelectionDrawGrid::Cells(int col, int row) {
  QString value;
  if (OnGetEditText) OnGetEditText(this, col, row, value);
  return value;
}

void TSelectionDrawGrid::SetCells(int col, int row, const QString& text) {
  if (OnSetEditText) OnSetEditText(this, col, row, text);
}

// Header buttons ------------------------------------------------------------------------------

QToolButton* TSelectionDrawGrid::AssignBtn(int col, int row) {
  auto* b = new QToolButton(viewport());
  b->setObjectName(QStringLiteral("%1_%2_%3").arg(objectName()).arg(col).arg(row));
  b->setFocusPolicy(Qt::NoFocus);
  b->setGeometry(CellRect(col, 0));
  b->setText(DrawText(col, row));
  b->setProperty("tag", col + row * FColCount);
  connect(b, &QToolButton::clicked, this, [this, b] { HeaderButtonClicked(b); });
  return b;
}

void TSelectionDrawGrid::AllocateButtons(int n, bool visible) {
  for (QToolButton* b : FHeaderButtons) delete b;
  FHeaderButtons.clear();
  for (int c = 0; c < n; ++c) {
    QToolButton* b = AssignBtn(c, 0);
    b->setVisible(c >= FFixedCols && visible);
    FHeaderButtons.push_back(b);
  }
}

void TSelectionDrawGrid::HideHeaderButtons() {
  for (QToolButton* b : FHeaderButtons) b->hide();
}

QToolButton* TSelectionDrawGrid::HeaderButton(int i) const {
  return i >= 0 && i < static_cast<int>(FHeaderButtons.size()) ? FHeaderButtons[static_cast<size_t>(i)] : nullptr;
}

void TSelectionDrawGrid::SetHeaderBtnRect(int col) {
  if (QToolButton* b = HeaderButton(col)) b->setGeometry(CellRect(col, 0));
}

void TSelectionDrawGrid::AdjustHeaderButtons() {
  for (int c = 0; c < static_cast<int>(FHeaderButtons.size()); ++c) SetHeaderBtnRect(c);
}

void TSelectionDrawGrid::HeaderButtonClicked(QToolButton* button) {
  const Qt::CursorShape shape = viewport()->cursor().shape();
  if (shape == Qt::SplitHCursor || shape == Qt::SplitVCursor) return;
  const int tag = button->property("tag").toInt();
  if (OnHeaderClick && FColCount > 0) OnHeaderClick(this, tag % FColCount, tag / FColCount);
}

void TSelectionDrawGrid::AdjustLastColumn() {
  if (FColCount <= 0) return;
  int s = 0;
  for (int c = 0; c < FColCount - 1; ++c) s += ColWidths(c);
  const int w = viewport()->width() - s - 2;
  if (w > 50) SetColWidths(FColCount - 1, w);
}

void TSelectionDrawGrid::resizeEvent(QResizeEvent* e) {
  AdjustHeaderButtons();
  TCustomDrawGrid::resizeEvent(e);
}

// Looks ----------------------------------------------------------------------------------------

void TSelectionDrawGrid::SetAlignment(TAlignment a) {
  if (a == FAlignment) return;
  FAlignment = a;
  InvalidateGrid();
}
void TSelectionDrawGrid::SetFixAlignment(TAlignment a) {
  if (a == FFixAlignment) return;
  FFixAlignment = a;
  InvalidateGrid();
}
void TSelectionDrawGrid::SetSelectShadeLevel(int v) {
  if (v == FSelectShadeLevel) return;
  FSelectShadeLevel = v;
  InvalidateGrid();
}
void TSelectionDrawGrid::SetSelectedColor(TColor c) {
  if (c == FSelectedColor) return;
  FSelectedColor = c;
  InvalidateGrid();
}
void TSelectionDrawGrid::SetSelectedFontColor(TColor c) {
  if (c == FSelectedFontColor) return;
  FSelectedFontColor = c;
  InvalidateGrid();
}

// Current cell, keys and mouse -------------------------------------------------------------------

bool TSelectionDrawGrid::SelectCell(int col, int row) {
  if (GetRowHeights(row) == -1) return false;
  if (ShiftState & Qt::ShiftModifier) {
    {
      Lock lock(this);
      SelectAll(false);
    }
    SelectRect(orCol, orRow, col, row, true);
  } else if (ShiftState & Qt::ControlModifier) {
    SwitchSelected(col, row);
  } else {
    {
      Lock lock(this);
      SelectAll(false);
      SetSelected(col, row, true);
      orCol = col;
      orRow = row;
    }
    SelChanged();
  }
  return true;
}

void TSelectionDrawGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  ShiftState = shift;
  TCustomDrawGrid::KeyDown(key, shift & ~(Qt::ShiftModifier | Qt::ControlModifier));
}

void TSelectionDrawGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  ShiftState = shift;
  const TGridCoord c = MouseCoord(x, y);
  Qt::KeyboardModifiers platform = shift;
  if (c.X >= FFixedCols && c.Y >= FFixedRows) {
    orCol = c.X;
    orRow = c.Y;
    platform &= ~(Qt::ShiftModifier | Qt::ControlModifier);
  }
  TCustomDrawGrid::MouseDown(button, platform, x, y);
}

void TSelectionDrawGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  if (QApplication::mouseButtons() & Qt::LeftButton) {
    ShiftState = shift | Qt::ShiftModifier;
    if (FGridState != TGridState::gsColSizing && FGridState != TGridState::gsRowSizing &&
        FGridState != TGridState::gsColMoving && FGridState != TGridState::gsRowMoving) {
      const TGridCoord c = MouseCoord(x, y);
      if (c.X >= FFixedCols && c.Y >= FFixedRows && !(c == FCurrent)) MoveCurrent(c.X, c.Y, true, true);
    }
  }
  TCustomDrawGrid::MouseMove(shift, x, y);
}

void TSelectionDrawGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  const TGridCoord c = MouseCoord(x, y);
  if (c.X >= 0 && c.Y >= 0) {
    orCol = c.X;
    orRow = c.Y;
  }
  const bool sizing = FGridState == TGridState::gsColSizing;
  TCustomDrawGrid::MouseUp(button, shift, x, y);
  if (sizing) {
    AdjustLastColumn();
    AdjustHeaderButtons();
  }
}

// Drawing -----------------------------------------------------------------------------------------

void TSelectionDrawGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state) {
  if (GetRowHeights(row) == -1 || !Canvas()) return;
  QPainter& p = *Canvas();
  TColor bg, fg = FFontColor;
  const bool selected = GetSelected(col, row);
  if (state & gdFixed) {
    bg = FFixedColor;
  } else if (!selected) {
    bg = FColor;
  } else if (FSelectShadeLevel > 0) {
    const QColor c = QColor::fromRgb(FColor);
    bg = qRgb(std::max(0, c.red() - FSelectShadeLevel), std::max(0, c.green() - FSelectShadeLevel),
              std::max(0, c.blue() - FSelectShadeLevel));
  } else {
    bg = FSelectedColor;
    fg = FSelectedFontColor;
  }
  if (GetCellFontColor) GetCellFontColor(this, col, row, fg);
  if (GetCellColor) GetCellColor(this, col, row, bg);
  const QString text = DrawText(col, row);
  p.fillRect(rect, QColor::fromRgb(bg));
  const TAlignment a = (state & gdFixed) ? FFixAlignment : FAlignment;
  QRect tr = rect;
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  if (a == TAlignment::taCenter) {
    flags |= Qt::AlignHCenter;
  } else {
    tr = rect.adjusted(2, 2, -2, -2).translated(1, 1);
    flags |= a == TAlignment::taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  }
  p.setFont(font());
  p.setPen(QColor::fromRgb(fg));
  p.drawText(tr, flags, text);
  if (FFixedRows > 0 && FFixedRows < FRowCount) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const int y = info.Vert.FixedBoundary - 1;
    p.setPen(QColor(Qt::black));
    p.drawLine(0, y, viewport()->width(), y);
  }
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

}  // namespace VelmGrid
