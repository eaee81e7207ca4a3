/*
 * Implements a scrolling cell grid on QAbstractScrollArea together with the line edit it lays over
 * the current cell. The state is held in cell indices: current cell, anchor and top-left cell,
 * plus a pixel offset for a grid of one column. CalcDrawInfo turns that state into pixel
 * boundaries, which go stale as soon as the top-left cell, a count or a width changes. Mouse,
 * keys, wheel and scroll bars mostly end in MoveCurrent, MoveAnchor or MoveTopLeft. Edited text
 * goes out through UpdateText, which must run before the editor is loaded for another cell.
 */
#include "VedavoModified_Grids.h"

#include "qtvcl/ScreenMetrics.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <utility>

namespace VelmGrid {

namespace {
// The vertical bar, and the horizontal one of a grid with several columns, run from 0 to this
// value whatever the cell count; ModifyScrollBar and UpdateScrollPos convert between it and cell
// indices. A single column scrolls in pixels instead.
constexpr int kScrollMax = 127;
constexpr int kTimerMs = 60;

// Rounds to the nearest whole number, halves away from zero for a positive divisor: 5 / 2 gives
// (10 + 2) / 4 = 3 and -5 / 2 gives -3. A zero divisor yields 0, and the 64-bit operands keep a
// product of position and range from overflowing.
int RoundDiv(long long a, long long b) {
  if (b == 0) return 0;
  return static_cast<int>((a * 2 + (a >= 0 ? b : -b)) / (2 * b));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// In-place editor

TInplaceEdit_ModifiedByVedavo::TInplaceEdit_ModifiedByVedavo(TCustomGrid_ModifiedByVedavo* grid)
    : QLineEdit(grid->viewport()), FGrid(grid) {
  setFrame(false);
  setFocusPolicy(Qt::ClickFocus);
  setTextMargins(1, 1, 1, 0);
  hide();
  // textEdited reports typing but not setText, so UpdateContents can load a cell without writing
  // its text back to the grid.
  connect(this, &QLineEdit::textEdited, this, [this] { FGrid->UpdateText(); });
}

void TInplaceEdit_ModifiedByVedavo::UpdateContents() {
  clear();
  setInputMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
  setText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
  // A positive limit is applied as it is, while 0 and -1 both give QLineEdit's usual 32767. The
  // raw value stays in MaxLengthSetting, since UpdateEdit reads -1 as read-only.
  MaxLengthSetting = FGrid->GetEditLimit();
  setMaxLength(MaxLengthSetting > 0 ? MaxLengthSetting : 32767);
}

void TInplaceEdit_ModifiedByVedavo::InternalMove(const QRect& r, bool redraw) {
  // An empty rectangle means that the cell has no place on screen, for example after scrolling it
  // away, so the editor is hidden.
  if (r.isEmpty()) {
    HideEditor();
    return;
  }
  bool wasHidden = !isVisible();
  setGeometry(r);
  if (!isVisible()) show();
  raise();
  if (redraw || wasHidden) update();
  // The focus is taken over from the grid itself and not from another control, so moving an editor
  // cannot pull the keyboard away from the rest of the window.
  if (FGrid->hasFocus()) setFocus(Qt::OtherFocusReason);
}

void TInplaceEdit_ModifiedByVedavo::Move(const QRect& r) { InternalMove(r, true); }
void TInplaceEdit_ModifiedByVedavo::UpdateLoc(const QRect& r) { InternalMove(r, false); }

void TInplaceEdit_ModifiedByVedavo::HideEditor() {
  if (!isVisible()) return;
  // Read before hide(), because hiding a focused widget makes Qt move the focus. It is handed back
  // to the grid afterwards so that the keyboard stays with it.
  bool had = hasFocus();
  FGrid->viewport()->update(geometry());
  hide();
  if (had) FGrid->setFocus(Qt::OtherFocusReason);
}

void TInplaceEdit_ModifiedByVedavo::Deselect() {
  deselect();
  end(false);
}

bool TInplaceEdit_ModifiedByVedavo::EditCanModify() const { return FGrid->CanEditModify(); }

// Keys that move between cells or cancel go straight to the grid's KeyDown and are accepted, so
// they do not travel up to the grid a second time. Left, Right, Home and End are not among them
// and keep moving the caret.
void TInplaceEdit_ModifiedByVedavo::keyPressEvent(QKeyEvent* e) {
  int key = e->key();
  auto mods = e->modifiers();
  auto toGrid = [&] {
    int k = key;
    FGrid->KeyDown(k, mods);
    e->accept();
  };
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
      toGrid();
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (!(mods & Qt::AltModifier)) {
        toGrid();
        return;
      }
      break;
    case Qt::Key_Insert:
      if (mods == Qt::NoModifier) {
        toGrid();
        return;
      }
      if (mods == Qt::ShiftModifier && !EditCanModify()) return;
      break;
    case Qt::Key_Delete:
      if (mods == Qt::ControlModifier) {
        toGrid();
        return;
      }
      if (!EditCanModify()) return;
      break;
    case Qt::Key_F2:
      Deselect();
      return;
    default:
      break;
  }
  if (HandleChar(e)) return;
  QLineEdit::keyPressEvent(e);
}

// Character path of a key press: true when the key was consumed.
bool TInplaceEdit_ModifiedByVedavo::HandleChar(QKeyEvent* e) {
  QString t = e->text();
  bool isEnter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // Keys without text, such as Left, are left to QLineEdit. Return and Enter go on even if they
  // carry no text.
  if (t.isEmpty() && !isEnter) return false;
  QChar ch = isEnter ? QChar('\r') : t.at(0);
  FGrid->KeyPress(ch);
  // KeyPress takes the character by reference and clears it once used. The grid's own KeyPress
  // does so for Return after closing the editor, so the key must not reach the line edit.
  if (ch.isNull()) return true;
  ushort u = ch.unicode();
  if (u >= 32 && u <= 255 && !FGrid->CanEditAcceptKey(ch)) {
    QApplication::beep();
    return true;
  }
  bool ctrlVX = (e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_V || e->key() == Qt::Key_X);
  // 8 is Backspace. Typing, Backspace, Ctrl+V and Ctrl+X are consumed without effect when the cell
  // may not be modified; arrows and Ctrl+C still work.
  if ((u == 8 || ctrlVX || (u >= 32 && u <= 255)) && !EditCanModify()) return true;
  if (u == '\r') {
    if (hasSelectedText() && selectedText() == text())
      Deselect();
    else
      selectAll();
    return true;
  }
  if (u == '\t' || u == 27) return true;
  return false;
}

void TInplaceEdit_ModifiedByVedavo::keyReleaseEvent(QKeyEvent* e) { QLineEdit::keyReleaseEvent(e); }

// The editor opens under the mouse on the grid's press, so a quick second click lands here: it
// counts as the double click it is.
void TInplaceEdit_ModifiedByVedavo::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && FGrid->FLastLeftPressMs != 0 &&
      QDateTime::currentMSecsSinceEpoch() - FGrid->FLastLeftPressMs <= QApplication::doubleClickInterval()) {
    FGrid->FLastLeftPressMs = 0;
    mouseDoubleClickEvent(e);
    return;
  }
  QLineEdit::mousePressEvent(e);
}

void TInplaceEdit_ModifiedByVedavo::mouseDoubleClickEvent(QMouseEvent* e) {
  QLineEdit::mouseDoubleClickEvent(e);
  FGrid->DblClick();
}

void TInplaceEdit_ModifiedByVedavo::wheelEvent(QWheelEvent* e) { QApplication::sendEvent(FGrid->viewport(), e); }

void TInplaceEdit_ModifiedByVedavo::focusOutEvent(QFocusEvent* e) { QLineEdit::focusOutEvent(e); }

bool TInplaceEdit_ModifiedByVedavo::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Tab is caught here because QWidget::event would otherwise spend it on a focus change before
    // keyPressEvent sees it.
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      // The editor claims Tab only for a grid that moves between cells with it; otherwise Tab
      // takes the focus on from the grid in the window's order.
      if ((FGrid->FOptions & goTabs) || (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        keyPressEvent(k);
        return true;
      }
      const bool next = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
      // The control after (before) the grid in the window's Tab order, outside the grid.
      QWidget* w = FGrid;
      // The focus chain is a ring, so the walk ends at the latest when it comes back to the grid;
      // in that case no other control qualifies and the focus stays.
      do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
      } while (w != FGrid && !(w->window() == FGrid->window() && w != w->window() && !FGrid->isAncestorOf(w) &&
                               (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()));
      if (w != FGrid) w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  if (e->type() == QEvent::ShortcutOverride) {
    // Delete belongs to the editor, never to a menu or action shortcut of the window.
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
      e->accept();
      return true;
    }
  }
  if ((e->type() == QEvent::KeyPress) && !EditCanModify()) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut)) return true;
  }
  return QLineEdit::event(e);
}

// ---------------------------------------------------------------------------------------------
// Grid base

TCustomGrid_ModifiedByVedavo::TCustomGrid_ModifiedByVedavo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the viewport before a paint event with this attribute, which avoids flicker
  // but obliges Paint to cover the whole area, including the part beyond the last cell.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
  verticalScrollBar()->setRange(0, 0);
  horizontalScrollBar()->setRange(0, 0);
  // actionTriggered arrives before the bar takes over its new value, which gives OnScrollAction
  // the chance to put the grid's own position in its place.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int a) { OnScrollAction(Qt::Vertical, a); });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int a) { OnScrollAction(Qt::Horizontal, a); });
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
          [this] { ModifyScrollBar(Qt::Vertical, TScrollCode::ThumbPosition, verticalScrollBar()->sliderPosition()); });
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
    ModifyScrollBar(Qt::Horizontal, TScrollCode::ThumbPosition, horizontalScrollBar()->sliderPosition());
  });
  ApplyScrollBarPolicy();
  resize(FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
  Initialize();
}

// The watch ends before QWidget's destructor moves the focus away from a half-destroyed grid.
TCustomGrid_ModifiedByVedavo::~TCustomGrid_ModifiedByVedavo() { WatchExit(false); }

// Only a grid whose editor is meant to be shown listens to the application's focus.
void TCustomGrid_ModifiedByVedavo::WatchExit(bool on) {
  // Comparing with the stored connection makes repeated calls harmless: a second ShowEditor does
  // not connect twice. The exchange below empties the handle on disconnect, so the next test reads
  // it as off.
  if (on == bool(FExitWatch)) return;
  if (on)
    FExitWatch = connect(qApp, &QApplication::focusChanged, this, &TCustomGrid_ModifiedByVedavo::FocusMoved);
  else
    disconnect(std::exchange(FExitWatch, {}));
}

namespace {
// The form a control lives on: its window, or its sub-window inside a multiple-document frame.
QWidget* FormOf(QWidget* w) {
  while (w && !w->isWindow() && !w->inherits("QMdiSubWindow")) w = w->parentWidget();
  return w;
}
}  // namespace

// Leaving the grid means the focus went to another control of the same form; another form or
// window taking it leaves the grid as it is.
void TCustomGrid_ModifiedByVedavo::FocusMoved(QWidget* old, QWidget* now) {
  if (!old || !now || (old != this && !isAncestorOf(old))) return;
  if (now == this || isAncestorOf(now) || FormOf(now) != FormOf(this)) return;
  DoExit();
}

void TCustomGrid_ModifiedByVedavo::DoExit() {
  if (!(FOptions & goAlwaysShowEditor)) HideEditor();
}

void TCustomGrid_ModifiedByVedavo::ApplyScrollBarPolicy() {
  bool v = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  bool h = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TCustomGrid_ModifiedByVedavo::OnScrollAction(Qt::Orientation o, int action) {
  QScrollBar* sb = o == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  int pos = sb->sliderPosition();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: ModifyScrollBar(o, TScrollCode::LineDown, 0); break;
    case QAbstractSlider::SliderSingleStepSub: ModifyScrollBar(o, TScrollCode::LineUp, 0); break;
    case QAbstractSlider::SliderPageStepAdd: ModifyScrollBar(o, TScrollCode::PageDown, 0); break;
    case QAbstractSlider::SliderPageStepSub: ModifyScrollBar(o, TScrollCode::PageUp, 0); break;
    case QAbstractSlider::SliderToMinimum: ModifyScrollBar(o, TScrollCode::Top, 0); break;
    case QAbstractSlider::SliderToMaximum: ModifyScrollBar(o, TScrollCode::Bottom, 0); break;
    case QAbstractSlider::SliderMove: ModifyScrollBar(o, TScrollCode::ThumbTrack, pos); break;
    default: break;
  }
  // The bar shows the grid's own position, not the one the slider computed.
  QSignalBlocker b(sb);
  UpdateScrollPos();
  // Qt makes the slider position the bar's value once this handler returns, so it is set back to
  // the value just computed. During a drag it is left alone, or the thumb would jump away from the
  // mouse.
  if (action != QAbstractSlider::SliderMove) sb->setSliderPosition(sb->value());
}

// Puts the current cell, the top-left cell and the anchor on the first cell that is not fixed:
// with one fixed row and one fixed column that is {1, 1}. Changing a fixed count therefore also
// resets selection and scrolling.
void TCustomGrid_ModifiedByVedavo::Initialize() {
  FCurrent = {FFixedCols, FFixedRows};
  FTopLeft = FCurrent;
  FAnchor = FCurrent;
}

// Counts and simple setters ---------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::SetColCount(int v) {
  if (v == FColCount) return;
  if (v < 1) v = 1;
  // At least one column must stay unfixed. With one fixed column, a count of 1 first lowers the
  // fixed count to 0; SetFixedCols checks against the old count, so this has to come before
  // ChangeSize.
  if (FFixedCols >= v) SetFixedCols(v - 1);
  ChangeSize(v, FRowCount);
}

void TCustomGrid_ModifiedByVedavo::SetRowCount(int v) {
  if (v == FRowCount) return;
  if (v < 1) v = 1;
  if (FFixedRows >= v) SetFixedRows(v - 1);
  ChangeSize(FColCount, v);
}

void TCustomGrid_ModifiedByVedavo::SetFixedCols(int v) {
  if (v == FFixedCols) return;
  if (v < 0) throw EInvalidGridOperation(SGridIndexOutOfRange);
  if (v >= FColCount) throw EInvalidGridOperation(SFixedColTooBig);
  FFixedCols = v;
  Initialize();
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetFixedRows(int v) {
  if (v == FFixedRows) return;
  if (v < 0) throw EInvalidGridOperation(SGridIndexOutOfRange);
  if (v >= FRowCount) throw EInvalidGridOperation(SFixedRowTooBig);
  FFixedRows = v;
  Initialize();
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetDefaultColWidth(int v) {
  FDefaultColWidth = v;
  ColWidthsChanged();
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetDefaultRowHeight(int v) {
  FDefaultRowHeight = v;
  RowHeightsChanged();
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetFixedColor(TColor c) {
  if (c == FFixedColor) return;
  FFixedColor = c;
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetColor(TColor c) {
  if (c == FColor) return;
  FColor = c;
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetFontColor(TColor c) {
  if (c == FFontColor) return;
  FFontColor = c;
  FontChanged();
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetGridLineWidth(int v) {
  if (v == FGridLineWidth) return;
  FGridLineWidth = v;
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetScrollBars(TScrollStyle s) {
  if (s == FScrollBars) return;
  FScrollBars = s;
  ApplyScrollBarPolicy();
  UpdateScrollRange();
}

void TCustomGrid_ModifiedByVedavo::SetBorderStyle(TBorderStyle b) {
  if (b == FBorderStyle) return;
  FBorderStyle = b;
  setFrameShape(b == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomGrid_ModifiedByVedavo::SetCtl3D(bool v) {
  if (v == FCtl3D) return;
  FCtl3D = v;
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetGridOptions(TGridOptions o) {
  if (o == FOptions) return;
  FOptions = o;
  if (!FEditorMode) HideEditor();
  InvalidateGrid();
}

void TCustomGrid_ModifiedByVedavo::SetEditorMode(bool v) {
  if (!v) {
    HideEditor();
  } else {
    ShowEditor();
    // UpdateEdit selects the whole text of a newly loaded cell; this turns the selection into a
    // caret at the end. The editor can still be null here, as UpdateEdit creates it just when
    // CanEditShow agrees.
    if (FInplaceEdit) FInplaceEdit->Deselect();
  }
}

// Layout --------------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::CalcDrawInfo(TGridDrawInfo& info) {
  CalcDrawInfoXY(info, viewport()->width(), viewport()->height());
}

// Takes the size as arguments so that UpdateScrollRange can try out a viewport with or without
// scroll bars. GetExtent captures the grid, so the result reads cell sizes live, while its
// boundaries are a snapshot.
void TCustomGrid_ModifiedByVedavo::CalcDrawInfoXY(TGridDrawInfo& info, int w, int h) {
  auto& H = info.Horz;
  // One line width serves the fixed and the scrolling part: if either kind of vertical line is on,
  // the gap exists in both, and Paint fills the disabled kind with the background colour.
  H.EffectiveLineWidth = (FOptions & (goFixedVertLine | goVertLine)) ? FGridLineWidth : 0;
  H.FixedCellCount = FFixedCols;
  H.FirstGridCell = FTopLeft.X;
  H.GridCellCount = FColCount;
  H.GetExtent = [this](int i) { return GetColWidths(i); };
  H.GridExtent = w;
  CalcFixedAxis(H);
  CalcAxis(H);
  auto& V = info.Vert;
  V.EffectiveLineWidth = (FOptions & (goFixedHorzLine | goHorzLine)) ? FGridLineWidth : 0;
  V.FixedCellCount = FFixedRows;
  V.FirstGridCell = FTopLeft.Y;
  V.GridCellCount = FRowCount;
  V.GetExtent = [this](int i) { return GetRowHeights(i); };
  V.GridExtent = h;
  CalcFixedAxis(V);
  CalcAxis(V);
}

TGridCoord TCustomGrid_ModifiedByVedavo::CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info) {
  // The pixel offset applies to the right of the fixed columns alone: with a fixed boundary of 20
  // and an offset of 50, x = 30 is looked up as 80 and x = 10 as 10.
  return {CalcCoordFromPointAxis(info.Horz, x + (x >= info.Horz.FixedBoundary ? FColOffset : 0)),
          CalcCoordFromPointAxis(info.Vert, y)};
}

TGridCoord TCustomGrid_ModifiedByVedavo::MouseCoord(int x, int y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c = CalcCoordFromPoint(x, y, info);
  if (c.X < 0 || c.Y < 0) return {-1, -1};
  return c;
}

TGridCoord TCustomGrid_ModifiedByVedavo::CalcMaxTopLeft(const TGridCoord& c, const TGridDrawInfo& info) {
  return {CalcMaxCellAxis(info.Horz, c.X), CalcMaxCellAxis(info.Vert, c.Y)};
}

QRect TCustomGrid_ModifiedByVedavo::BoxRect(int left, int top, int right, int bottom) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  QRect r = GridRectToScreenRect(info, GridRect(left, top, right, bottom), false);
  // Fixed columns do not scroll, so the pixel offset is taken off for the others alone.
  if (!r.isEmpty() && FColOffset && left >= FFixedCols) r.translate(-FColOffset, 0);
  return r;
}

QRect TCustomGrid_ModifiedByVedavo::CellRect(int col, int row) { return BoxRect(col, row, col, row); }

int TCustomGrid_ModifiedByVedavo::VisibleColCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.LastFullVisibleCell - FTopLeft.X + 1;
}

int TCustomGrid_ModifiedByVedavo::VisibleRowCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullVisibleCell - FTopLeft.Y + 1;
}

int TCustomGrid_ModifiedByVedavo::GridWidth() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.GridBoundary;
}

int TCustomGrid_ModifiedByVedavo::GridHeight() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.GridBoundary;
}

void TCustomGrid_ModifiedByVedavo::InvalidateGridRect(const TGridRect& r) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  QRect rr = GridRectToScreenRect(info, r, true);
  if (!rr.isEmpty()) viewport()->update(rr);
}

void TCustomGrid_ModifiedByVedavo::InvalidateCell(int col, int row) { InvalidateGridRect({col, row, col, row}); }

void TCustomGrid_ModifiedByVedavo::InvalidateCol(int col) {
  InvalidateGridRect({col, 0, col, VisibleRowCount() + 1});
}

void TCustomGrid_ModifiedByVedavo::InvalidateRow(int row) {
  InvalidateGridRect({0, row, VisibleColCount() + 1, row});
}

void TCustomGrid_ModifiedByVedavo::InvalidateGrid() { viewport()->update(); }

// The selection is not stored but spans the current cell and the anchor, so moving either of them
// changes it.
TGridRect TCustomGrid_ModifiedByVedavo::Selection() const {
  return GridRect(FCurrent.X, FCurrent.Y, FAnchor.X, FAnchor.Y);
}

void TCustomGrid_ModifiedByVedavo::SetSelection(const TGridRect& r) {
  TGridRect old = Selection();
  FAnchor = r.TopLeft();
  FCurrent = r.BottomRight();
  SelectionMoved(old);
}

bool TCustomGrid_ModifiedByVedavo::IsActiveControl() const {
  QWidget* f = QApplication::focusWidget();
  // Walks up the parents so that focus in the cell editor, a child of the viewport, still counts
  // as focus in the grid; CanEditShow relies on that to keep the editor open.
  while (f) {
    if (f == this) return true;
    f = f->parentWidget();
  }
  return false;
}

// Current cell --------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
  if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount)
    throw EInvalidGridOperation(SGridIndexOutOfRange);
  // A refusal leaves the current cell, the anchor and an open editor untouched, so callers cannot
  // assume that the move took place; ChangeSize checks for it afterwards.
  if (!SelectCell(col, row)) return;
  TGridRect oldSel = Selection();
  TGridCoord oldCur = FCurrent;
  FCurrent = {col, row};
  // Stores the edited text and leaves editor mode. FCurrent already points to the new cell, but
  // UpdateText writes to FInplaceCol and FInplaceRow, so the text still lands in the cell it was
  // typed in.
  HideEditor();
  if (moveAnchor || !(FOptions & goRangeSelect)) FAnchor = FCurrent;
  if (show) ClampInView(FCurrent);
  SelectionMoved(oldSel);
  InvalidateCell(oldCur.X, oldCur.Y);
  InvalidateCell(col, row);
}

void TCustomGrid_ModifiedByVedavo::MoveAnchor(const TGridCoord& c) {
  // An anchor apart from the current cell is allowed just for a range selection in a grid that
  // does not edit; otherwise the request becomes an ordinary cell move.
  if ((FOptions & goRangeSelect) && !(FOptions & goEditing)) {
    TGridRect old = Selection();
    FAnchor = c;
    ClampInView(c);
    SelectionMoved(old);
  } else {
    MoveCurrent(c.X, c.Y, true, true);
  }
}

void TCustomGrid_ModifiedByVedavo::SelectionMoved(const TGridRect& oldSel) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  QRect a = GridRectToScreenRect(info, oldSel, true);
  QRect b = GridRectToScreenRect(info, Selection(), true);
  // The symmetric difference is the area whose selected state changed: going from rows 2 to 4 to
  // rows 2 to 5 repaints row 5 and not the rest.
  QRegion r = QRegion(a).xored(QRegion(b));
  if (!r.isEmpty()) viewport()->update(r);
}

void TCustomGrid_ModifiedByVedavo::FocusCell(int col, int row, bool moveAnchor) {
  MoveCurrent(col, row, moveAnchor, true);
  UpdateEdit();
  Click();
}

void TCustomGrid_ModifiedByVedavo::SetCol(int v) {
  if (v != FCurrent.X) FocusCell(v, FCurrent.Y, true);
}

void TCustomGrid_ModifiedByVedavo::SetRow(int v) {
  if (v != FCurrent.Y) FocusCell(FCurrent.X, v, true);
}

void TCustomGrid_ModifiedByVedavo::SetLeftCol(int v) {
  if (v != FTopLeft.X) MoveTopLeft(v, FTopLeft.Y);
}

void TCustomGrid_ModifiedByVedavo::SetTopRow(int v) {
  if (v != FTopLeft.Y) MoveTopLeft(FTopLeft.X, v);
}

// Scrolling -----------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::ClampInView(const TGridCoord& c) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (c.X >= FTopLeft.X && c.X <= info.Horz.LastFullVisibleCell && c.Y >= FTopLeft.Y &&
      c.Y <= info.Vert.LastFullVisibleCell)
    return;
  TGridCoord max = CalcMaxTopLeft(c, info);
  TGridCoord old = FTopLeft;
  // Scrolls as little as needed: a cell before the view becomes its first one, a cell beyond it is
  // brought in at the far edge through max. The fixed counts below are a floor, as the scrolling
  // part cannot begin with a fixed cell.
  if (c.X < FTopLeft.X)
    FTopLeft.X = c.X;
  else if (c.X > info.Horz.LastFullVisibleCell)
    FTopLeft.X = max.X;
  if (c.Y < FTopLeft.Y)
    FTopLeft.Y = c.Y;
  else if (c.Y > info.Vert.LastFullVisibleCell)
    FTopLeft.Y = max.Y;
  FTopLeft.X = std::max(FTopLeft.X, FFixedCols);
  FTopLeft.Y = std::max(FTopLeft.Y, FFixedRows);
  if (!(FTopLeft == old)) TopLeftMoved(old);
}

void TCustomGrid_ModifiedByVedavo::MoveTopLeft(int left, int top) {
  if (left == FTopLeft.X && top == FTopLeft.Y) return;
  TGridCoord old = FTopLeft;
  FTopLeft = {left, top};
  TopLeftMoved(old);
}

void TCustomGrid_ModifiedByVedavo::TopLeftMoved(const TGridCoord& old) {
  UpdateScrollPos();
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // Adds up the cells and lines passed over. From 2 to 4 with widths of 64 and a line of 1 it
  // returns -130, negative because the content moves left. A distance beyond the scrolling area
  // sets whole, as no pixels are left worth shifting.
  auto amount = [](const TGridAxisDrawInfo& a, int from, int to, bool& whole) {
    int lo = std::min(from, to), hi = std::max(from, to), sum = 0;
    for (int i = lo; i < hi; ++i) {
      sum += a.GetExtent(i) + a.EffectiveLineWidth;
      if (sum > a.GridBoundary - a.FixedBoundary) {
        whole = true;
        return 0;
      }
    }
    return to > from ? -sum : sum;
  };
  bool whole = false;
  int dx = amount(info.Horz, old.X, FTopLeft.X, whole);
  int dy = whole ? 0 : amount(info.Vert, old.Y, FTopLeft.Y, whole);
  if (whole)
    InvalidateGrid();
  else
    ScrollData(dx, dy);
  TopLeftChanged();
}

void TCustomGrid_ModifiedByVedavo::ScrollData(int dx, int dy) {
  if (!dx && !dy) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  QWidget* v = viewport();
  int fx = info.Horz.FixedBoundary, fy = info.Vert.FixedBoundary;
  if (dx && !dy) {
    v->scroll(dx, 0, QRect(fx, 0, v->width() - fx, v->height()));
  } else if (dy && !dx) {
    v->scroll(0, dy, QRect(0, fy, v->width(), v->height() - fy));
  } else {
    // A diagonal move needs three steps, as the column headings shift sideways alone, the row
    // headings up or down alone and the cells both ways. The fixed corner stays.
    v->scroll(dx, 0, QRect(fx, 0, v->width() - fx, fy));
    v->scroll(0, dy, QRect(0, fy, fx, v->height() - fy));
    v->scroll(dx, dy, QRect(fx, fy, v->width() - fx, v->height() - fy));
  }
}

void TCustomGrid_ModifiedByVedavo::TopLeftChanged() {
  // Scrolling a rectangle of the viewport shifts pixels but not child widgets, so the editor has
  // to be moved separately. If the cell has an empty rectangle, the editor is hidden.
  if (FEditorMode && FInplaceEdit) FInplaceEdit->UpdateLoc(CellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGrid_ModifiedByVedavo::UpdateScrollPos() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord max = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
  auto* hb = horizontalScrollBar();
  auto* vb = verticalScrollBar();
  if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) {
    int pos;
    if (FColCount == 1) {
      // A column scrolled further than the space now needs comes back so that its end meets
      // the right edge.
      const int space = viewport()->width() - info.Horz.FixedBoundary;
      const int width = GetColWidths(0);
      // A 300 pixel column with offset 120 in a space of 200 would end 20 pixels short (300 - 120
      // = 180), so the offset drops to 100.
      if (FColOffset > 0 && width - FColOffset < space) {
        FColOffset = std::max(0, width - space);
        InvalidateGrid();
      }
      pos = FColOffset;
    } else {
      // Scales the top-left cell to 0..127: with one fixed column, top-left 5 and a largest
      // top-left of 9 this is 4 * 127 / 8 = 63.5, rounded to 64. ModifyScrollBar does the reverse.
      pos = max.X > FFixedCols ? RoundDiv(static_cast<long long>(FTopLeft.X - FFixedCols) * kScrollMax,
                                          max.X - FFixedCols)
                               : 0;
      // Every position update of a several-column grid repaints it whole.
      InvalidateGrid();
    }
    if (hb->value() != pos) {
      // Without the blocker QAbstractScrollArea would react to the new value as to a scroll of its
      // own.
      QSignalBlocker b(hb);
      hb->setValue(pos);
    }
  }
  if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) {
    int pos = max.Y > FFixedRows
                  ? RoundDiv(static_cast<long long>(FTopLeft.Y - FFixedRows) * kScrollMax, max.Y - FFixedRows)
                  : 0;
    if (vb->value() != pos) {
      QSignalBlocker b(vb);
      vb->setValue(pos);
    }
  }
}

void TCustomGrid_ModifiedByVedavo::UpdateScrollRange() {
  // Setting a range can show or hide a bar, which resizes the viewport and calls this again
  // through resizeEvent; the flag ends that recursion.
  if (FScrollRangeBusy) return;
  FScrollRangeBusy = true;
  TGridCoord oldTL = FTopLeft;
  auto* hb = horizontalScrollBar();
  auto* vb = verticalScrollBar();
  int w = viewport()->width(), h = viewport()->height();
  if (hb->isVisible() && hb->maximum() > 0) h += hb->height();
  if (vb->isVisible() && vb->maximum() > 0) w += vb->width();
  bool wantH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  bool wantV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  int sbw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A second pass is needed when a vertical bar appears: it narrows the width, and columns that
  // just fitted may then call for a horizontal bar, which in turn takes height from the rows.
  for (int pass = 0; pass < 2; ++pass) {
    TGridDrawInfo info;
    CalcDrawInfoXY(info, w, h);
    TGridCoord max = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
    bool hOn = false, vOn = false;
    if (wantH) {
      // The range change must reach the scroll area, which shows or hides the bar.
      if (FColCount == 1) {
        int r = std::max(0, GetColWidths(0) - w);
        hb->setRange(0, r);
        hOn = r > 0;
      } else {
        hOn = max.X > FFixedCols;
        hb->setRange(0, hOn ? kScrollMax : 0);
        // After the view has grown, the old top-left could leave blank space past the last column,
        // so it is drawn back to the largest useful one.
        if (max.X < FTopLeft.X) FTopLeft.X = std::max(max.X, FFixedCols);
      }
    }
    if (wantV) {
      int hh = h - (hOn ? sbw : 0);
      TGridDrawInfo info2;
      CalcDrawInfoXY(info2, w, hh);
      TGridCoord max2 = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info2);
      // The range change must reach the scroll area, which shows or hides the bar.
      vOn = max2.Y > FFixedRows;
      vb->setRange(0, vOn ? kScrollMax : 0);
      if (max2.Y < FTopLeft.Y) FTopLeft.Y = std::max(max2.Y, FFixedRows);
    }
    if (!vOn || pass == 1) break;
    w -= sbw;  // the vertical bar takes width: compute the horizontal bar again
  }
  hb->setPageStep(std::max(1, kScrollMax / 8));
  vb->setPageStep(std::max(1, kScrollMax / 8));
  FScrollRangeBusy = false;
  UpdateScrollPos();
  if (!(FTopLeft == oldTL)) TopLeftMoved(oldTL);
}

void TCustomGrid_ModifiedByVedavo::ModifyScrollBar(Qt::Orientation bar, TScrollCode code, int pos) {
  // Using a bar brings the keyboard to the grid, unless it or its editor already has it, so that
  // an open editor does not lose the focus through scrolling.
  if (isVisible() && focusPolicy() != Qt::NoFocus && !hasFocus() && !IsActiveControl()) setFocus();
  TGridDrawInfo info;
  CalcDrawInfo(info);
  bool horz = bar == Qt::Horizontal;
  if (horz && FColCount == 1) {
    int space = viewport()->width() - info.Horz.FixedBoundary;
    int largest = std::max(0, GetColWidths(0) - space);
    int off = FColOffset;
    switch (code) {
      case TScrollCode::LineUp: off -= fontMetrics().horizontalAdvance('0'); break;
      case TScrollCode::LineDown: off += fontMetrics().horizontalAdvance('0'); break;
      case TScrollCode::PageUp: off -= space; break;
      case TScrollCode::PageDown: off += space; break;
      case TScrollCode::ThumbPosition: off = pos; break;
      case TScrollCode::ThumbTrack:
        if (FOptions & goThumbTracking) off = pos;
        break;
      case TScrollCode::Top: off = 0; break;
      case TScrollCode::Bottom: off = largest; break;
      default: break;
    }
    off = std::clamp(off, 0, largest);
    if (off != FColOffset) {
      FColOffset = off;
      InvalidateGrid();
      UpdateScrollPos();
    }
    return;
  }
  const TGridAxisDrawInfo& a = horz ? info.Horz : info.Vert;
  TGridCoord max = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
  int fixed = horz ? FFixedCols : FFixedRows;
  int maxV = horz ? max.X : max.Y;
  int cur = horz ? FTopLeft.X : FTopLeft.Y;
  int result = cur;
  // Steps over cells of no extent in the direction of travel: from 3 downwards with cell 4 hidden,
  // r goes on to 5. The test against fixed and maxV stops it at either end.
  auto step = [&](int prev, int r) {
    while (r > fixed && r < maxV && a.GetExtent(r) <= 0 && r != prev) {
      int next = r + (r > prev ? 1 : -1);
      prev = r;
      r = next;
    }
    return r;
  };
  switch (code) {
    case TScrollCode::LineUp: result = step(cur, cur - 1); break;
    case TScrollCode::LineDown: result = step(cur, cur + 1); break;
    case TScrollCode::PageUp: {
      // With the present first cell as the last one in view, m is the top-left a page earlier. The
      // distance is at least 1, so a cell larger than the view cannot block paging.
      TGridCoord m = CalcMaxTopLeft(FTopLeft, info);
      int n = std::max(1, cur - (horz ? m.X : m.Y));
      result = cur - n;
      break;
    }
    case TScrollCode::PageDown: result = cur + std::max(1, a.LastFullVisibleCell - cur); break;
    case TScrollCode::ThumbTrack:
      if (!(FOptions & goThumbTracking)) break;
      [[fallthrough]];
    case TScrollCode::ThumbPosition:
      // Turns a bar position back into a cell: 64 * 8 / 127 rounds to 4, which with one fixed
      // column is cell 5.
      result = fixed + RoundDiv(static_cast<long long>(pos) * (maxV - fixed), kScrollMax);
      break;
    case TScrollCode::Top: result = fixed; break;
    case TScrollCode::Bottom: result = maxV; break;
    default: break;
  }
  result = std::clamp(result, fixed, std::max(fixed, maxV));
  if (horz)
    MoveTopLeft(result, std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, max.Y)));
  else
    MoveTopLeft(std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, max.X)), result);
}

// Counts --------------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::ChangeSize(int newColCount, int newRowCount) {
  int oldCols = FColCount, oldRows = FRowCount;
  // Kept as a lambda because it can run twice: once for the new counts and again with the old ones
  // if an error comes up on the way.
  auto apply = [this](int c, int r) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord oldTL = FTopLeft;
    FColCount = c;
    FRowCount = r;
    if (FFixedCols > c) FFixedCols = c - 1;
    if (FFixedRows > r) FFixedRows = r - 1;
    if (FCurrent.X >= c || FCurrent.Y >= r) {
      MoveCurrent(std::min(FCurrent.X, c - 1), std::min(FCurrent.Y, r - 1), true, true);
      // A refused move must not leave the current cell outside the grid.
      if (FCurrent.X >= c || FCurrent.Y >= r) {
        FCurrent = {std::min(FCurrent.X, c - 1), std::min(FCurrent.Y, r - 1)};
        FAnchor = FCurrent;
      }
    }
    if (!(FAnchor == FCurrent)) MoveAnchor(FCurrent);
    if (FTopLeft.X >= c) FTopLeft.X = std::max(FFixedCols, c - 1);
    if (FTopLeft.Y >= r) FTopLeft.Y = std::max(FFixedRows, r - 1);
    if (!(oldTL == FTopLeft))
      InvalidateGrid();
    else
      viewport()->update();
    UpdateScrollRange();
  };
  try {
    apply(newColCount, newRowCount);
    SizeChanged(oldCols, oldRows);
  } catch (...) {
    // Puts the counts back before passing the error on, so a size that SizeChanged refused does
    // not stay in force.
    apply(oldCols, oldRows);
    InvalidateGrid();
    throw;
  }
}

void TCustomGrid_ModifiedByVedavo::MoveColumn(int from, int to) {
  if (from == to) return;
  // Maps an index to its place after the move: from 2 to 5 turns 2 into 5 and 3, 4, 5 into 2, 3,
  // 4, while 1 and 6 stay.
  auto shift = [&](int& i) {
    if (i == from)
      i = to;
    else if (from < to && i > from && i <= to)
      --i;
    else if (to < from && i >= to && i < from)
      ++i;
  };
  shift(FCurrent.X);
  shift(FAnchor.X);
  // The editor's cell travels along, so text still to be stored goes to the column that was being
  // edited. -1 means that no cell is loaded.
  if (FInplaceCol >= 0) shift(FInplaceCol);
  InvalidateGrid();
  ColumnMoved(from, to);
  UpdateEdit();
}

void TCustomGrid_ModifiedByVedavo::MoveRow(int from, int to) {
  if (from == to) return;
  auto shift = [&](int& i) {
    if (i == from)
      i = to;
    else if (from < to && i > from && i <= to)
      --i;
    else if (to < from && i >= to && i < from)
      ++i;
  };
  shift(FCurrent.Y);
  shift(FAnchor.Y);
  if (FInplaceRow >= 0) shift(FInplaceRow);
  RowMoved(from, to);
  UpdateEdit();
}

void TCustomGrid_ModifiedByVedavo::DeleteColumn(int col) {
  // Rotating the column to the end lets SetColCount cut it off there, while the ones behind it
  // close up by one. SetColCount keeps at least one column.
  MoveColumn(col, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TCustomGrid_ModifiedByVedavo::DeleteRow(int row) {
  MoveRow(row, FRowCount - 1);
  SetRowCount(FRowCount - 1);
}

// No single width is stored at this level; the call renews the scroll range and the editor's place
// from what GetColWidths returns.
void TCustomGrid_ModifiedByVedavo::SetColWidths(int index, int value) { ColWidthsChanged(); }
void TCustomGrid_ModifiedByVedavo::SetRowHeights(int index, int value) { RowHeightsChanged(); }

void TCustomGrid_ModifiedByVedavo::ColWidthsChanged() {
  // The range comes first, because it can move the top-left cell and with it the rectangle that
  // UpdateEdit gives the editor.
  UpdateScrollRange();
  UpdateEdit();
}

void TCustomGrid_ModifiedByVedavo::RowHeightsChanged() {
  UpdateScrollRange();
  UpdateEdit();
}

// Editor ----------------------------------------------------------------------------------------

TInplaceEdit_ModifiedByVedavo* TCustomGrid_ModifiedByVedavo::CreateEditor() {
  return new TInplaceEdit_ModifiedByVedavo(this);
}

bool TCustomGrid_ModifiedByVedavo::CanEditShow() {
  // Editing must be allowed, editor mode on and the focus inside the grid. The last test holds an
  // editor back in a grid that is not in use, even if its mode is on.
  return (FOptions & goEditing) && FEditorMode && IsActiveControl();
}

void TCustomGrid_ModifiedByVedavo::ShowEditor() {
  FEditorMode = true;
  WatchExit(true);
  UpdateEdit();
}

void TCustomGrid_ModifiedByVedavo::HideEditor() {
  // Cleared before HideEdit, which can hand the focus back to the grid: focusInEvent then calls
  // UpdateEdit, and with the mode still on the editor would open again.
  FEditorMode = false;
  WatchExit(false);
  HideEdit();
}

void TCustomGrid_ModifiedByVedavo::ShowEditorChar(QChar ch) {
  // A freshly loaded editor has its whole text selected, so the character sent next replaces the
  // old value.
  ShowEditor();
  SendCharToEditor(ch);
}

// A character the editor leaves unused (one it cannot print) comes back up to the grid as an
// ignored key; the grid drops it instead of opening the editor with it again, without end.
void TCustomGrid_ModifiedByVedavo::SendCharToEditor(QChar ch) {
  if (!FInplaceEdit || !FInplaceEdit->isVisible() || FSendingEditorChar) return;
  QKeyEvent k(QEvent::KeyPress, ch.unicode() == 8 ? Qt::Key_Backspace : 0, Qt::NoModifier, QString(ch));
  FSendingEditorChar = true;
  QApplication::sendEvent(FInplaceEdit, &k);
  FSendingEditorChar = false;
}

void TCustomGrid_ModifiedByVedavo::UpdateEdit() {
  if (!CanEditShow()) return;
  auto load = [this] {
    FInplaceCol = FCurrent.X;
    FInplaceRow = FCurrent.Y;
    FInplaceEdit->UpdateContents();
    FCanEditModify = FInplaceEdit->MaxLengthSetting != -1;
    FInplaceEdit->setReadOnly(!FCanEditModify);
    FInplaceEdit->selectAll();
  };
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->setFont(font());
    load();
  } else if (FInplaceCol != FCurrent.X || FInplaceRow != FCurrent.Y) {
    // Reached when the current cell is not the one the editor is loaded for. HideEdit stores the
    // text of the old cell before load overwrites it; for the same cell neither runs, so typing in
    // progress is kept.
    HideEdit();
    load();
  }
  // Asked again because storing and loading call SetEditText and GetEditText, which may have ended
  // editor mode or moved the focus.
  if (CanEditShow()) FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGrid_ModifiedByVedavo::HideEdit() {
  if (!FInplaceEdit) return;
  // The destructor runs even if SetEditText throws, so a rejected value still closes the editor.
  struct Finally {
    TCustomGrid_ModifiedByVedavo* g;
    ~Finally() {
      // Reset before hiding: the return of focus may load the editor again through UpdateEdit, and
      // a later reset would wipe the new cell indices.
      g->FInplaceCol = g->FInplaceRow = -1;
      g->FInplaceEdit->HideEditor();
    }
  } fin{this};
  UpdateText();
}

void TCustomGrid_ModifiedByVedavo::UpdateText() {
  if (FInplaceCol != -1 && FInplaceRow != -1) SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->text());
}

// Keyboard --------------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // A refused key becomes 0, matches no case and ends as not handled. The caller sees the 0 too,
  // because key is a reference.
  if (!CanGridAcceptKey(key, shift)) key = 0;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord nc = FCurrent, ntl = FTopLeft;
  int pageW = std::max(1, info.Horz.LastFullVisibleCell - FTopLeft.X);
  int pageH = std::max(1, info.Vert.LastFullVisibleCell - FTopLeft.Y);
  bool shiftHeld = shift & Qt::ShiftModifier;
  bool handled = true;
  if (shift & Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_PageUp: nc.Y = FTopLeft.Y; break;
      case Qt::Key_PageDown: nc.Y = info.Vert.LastFullVisibleCell; break;
      case Qt::Key_Home: nc = {FFixedCols, FFixedRows}; break;
      case Qt::Key_End: nc = {FColCount - 1, FRowCount - 1}; break;
      // With Ctrl the sideways keys go a page, moving view and cell together, while Up and Down
      // scroll by one row and leave the current cell alone.
      case Qt::Key_Left: nc.X -= pageW; ntl.X -= pageW; break;
      case Qt::Key_Right: nc.X += pageW; ntl.X += pageW; break;
      case Qt::Key_Up: ntl.Y -= 1; break;
      case Qt::Key_Down: ntl.Y += 1; break;
      default: handled = false; break;
    }
  } else {
    switch (key) {
      case Qt::Key_Up: nc.Y -= 1; break;
      case Qt::Key_Down: nc.Y += 1; break;
      case Qt::Key_Left: nc.X -= 1; break;
      case Qt::Key_Right: nc.X += 1; break;
      case Qt::Key_PageUp: nc.Y -= pageH; ntl.Y -= pageH; break;
      case Qt::Key_PageDown: nc.Y += pageH; ntl.Y += pageH; break;
      case Qt::Key_Home: nc.X = FFixedCols; break;
      case Qt::Key_End: nc.X = FColCount - 1; break;
      case Qt::Key_F2: SetEditorMode(true); return;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (shift & Qt::AltModifier) {
          handled = false;
          break;
        }
        // Tab wraps at the edges: with columns 0 to 2, Tab in column 2 of row 1 goes to column 0
        // of row 2, and past the last row to the first one that is not fixed. Backward it runs the
        // same way in reverse.
        if (shiftHeld || key == Qt::Key_Backtab) {
          nc.X -= 1;
          if (nc.X < FFixedCols) {
            nc.X = FColCount - 1;
            nc.Y -= 1;
            if (nc.Y < FFixedRows) nc.Y = FRowCount - 1;
          }
          // Shift here gives the direction, so it must not also extend the selection further down.
          shiftHeld = false;
        } else {
          nc.X += 1;
          if (nc.X >= FColCount) {
            nc.X = FFixedCols;
            nc.Y += 1;
            if (nc.Y >= FRowCount) nc.Y = FFixedRows;
          }
        }
        break;
      default: handled = false; break;
    }
  }
  if (!handled) return;
  TGridCoord max = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
  ntl.X = std::clamp(ntl.X, FFixedCols, std::max(FFixedCols, max.X));
  ntl.Y = std::clamp(ntl.Y, FFixedRows, std::max(FFixedRows, max.Y));
  if (!(ntl == FTopLeft)) MoveTopLeft(ntl.X, ntl.Y);
  nc.X = std::clamp(nc.X, FFixedCols, FColCount - 1);
  nc.Y = std::clamp(nc.Y, FFixedRows, FRowCount - 1);
  if (!(nc == FCurrent)) FocusCell(nc.X, nc.Y, !shiftHeld);
}

void TCustomGrid_ModifiedByVedavo::KeyPress(QChar& key) {
  if (key == QChar('\r')) {
    if (FEditorMode)
      HideEditor();
    else
      ShowEditor();
    // The null character tells the caller that Return was used up; HandleChar stops on it.
    key = QChar();
  }
}

void TCustomGrid_ModifiedByVedavo::HandleCharacter(QChar ch) {
  ushort u = ch.unicode();
  // Backspace (8) or a character from 32 to 255 opens the editor and is passed into it, so typing
  // on a cell replaces its text.
  if ((FOptions & goEditing) && (u == 8 || (u >= 32 && u <= 255))) {
    ShowEditorChar(ch);
    return;
  }
  KeyPress(ch);
}

void TCustomGrid_ModifiedByVedavo::keyPressEvent(QKeyEvent* e) {
  if (FSendingEditorChar) {
    e->accept();
    return;
  }
  int key = e->key();
  if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
  Qt::KeyboardModifiers mods = e->modifiers();
  if (e->key() == Qt::Key_Backtab) mods |= Qt::ShiftModifier;
  int k = key;
  KeyDown(k, mods);
  QString t = e->text();
  bool isEnter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (isEnter) {
    if (FOptions & goEditing) {
      QChar c('\r');
      KeyPress(c);
    } else {
      QChar c('\r');
      KeyPress(c);
    }
  } else if (!t.isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Escape && key != Qt::Key_Delete &&
             !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    // Delete carries the DEL character and an Alt chord its letter, yet neither is typing.
    HandleCharacter(t.at(0));
  }
  // Escape the grid has no use for (no edit to cancel) goes on to its window: a dialog or a
  // form with a cancel button takes it.
  if (key == Qt::Key_Escape && k == Qt::Key_Escape && !FEditorMode) {
    e->ignore();
    return;
  }
  e->accept();
}

bool TCustomGrid_ModifiedByVedavo::focusNextPrevChild(bool next) {
  if (FOptions & goTabs) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

bool TCustomGrid_ModifiedByVedavo::event(QEvent* e) {
  if (e->type() == QEvent::ActionAdded) {
    // A grid's own actions (its pop-up's Insert, Delete, Enter) answer only while the grid or its
    // cell editor has the keyboard, never while another control of the window has it.
    QAction* a = static_cast<QActionEvent*>(e)->action();
    if (a && a->shortcutContext() == Qt::WindowShortcut) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (FOptions & goTabs)) {
      keyPressEvent(k);
      return true;
    }
  }
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Accepting the override makes Qt deliver Return as a key press and not as a window shortcut,
    // so it can open or close the editor.
    if ((FOptions & goEditing) && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void TCustomGrid_ModifiedByVedavo::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    if (FInplaceEdit) FInplaceEdit->setFont(font());
    FontChanged();
  }
  if (e->type() == QEvent::EnabledChange) InvalidateGrid();
  QAbstractScrollArea::changeEvent(e);
}

void TCustomGrid_ModifiedByVedavo::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  InvalidateGrid();
  // No update while a visible editor hands the focus over by code, as UpdateEdit would give it
  // straight back.
  if (!(FInplaceEdit && e->reason() == Qt::OtherFocusReason && FInplaceEdit->isVisible())) UpdateEdit();
}

void TCustomGrid_ModifiedByVedavo::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  InvalidateGrid();
  // The editor and the grid's other parts take the focus from the grid while it edits; a pop-up or
  // another window leaves the edit as it is.
  QWidget* f = QApplication::focusWidget();
  if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
  if (f && (f == this || isAncestorOf(f))) return;
  // Hides without leaving editor mode, so focusInEvent can open the editor again; the mode itself
  // ends in DoExit when another control of the form takes over.
  HideEdit();
}

// Mouse -----------------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                                   int& sizingOfs, TGridDrawInfo& info) {
  // Preset for a miss. sizingPos and sizingOfs are written on a hit alone, so callers may read
  // them just when the state is not gsNormal.
  state = TGridState::gsNormal;
  index = -1;
  if (!(FOptions & (goRowSizing | goColSizing))) return;
  info.Horz.GridExtent = viewport()->width();
  info.Vert.GridExtent = viewport()->height();
  if (x > info.Horz.FixedBoundary && (FOptions & goColSizing)) {
    // Columns are sized in the fixed rows and rows in the fixed columns; a press on a border
    // between ordinary cells is treated as a press on a cell.
    if (y >= info.Vert.FixedBoundary) return;
    // The hit test works in unscrolled coordinates, so the pixel offset is added for it and taken
    // off again from the position to draw.
    TSizingHit h = CalcSizingAxis(info.Horz, x + FColOffset);
    if (h.Hit) {
      state = TGridState::gsColSizing;
      index = h.Index;
      sizingPos = h.Pos - FColOffset;
      sizingOfs = h.Ofs;
    }
  } else if (y > info.Vert.FixedBoundary && (FOptions & goRowSizing)) {
    if (x >= info.Horz.FixedBoundary) return;
    TSizingHit h = CalcSizingAxis(info.Vert, y);
    if (h.Hit) {
      state = TGridState::gsRowSizing;
      index = h.Index;
      sizingPos = h.Pos;
      sizingOfs = h.Ofs;
    }
  }
}

bool TCustomGrid_ModifiedByVedavo::Sizing(int x, int y) {
  if (FGridState != TGridState::gsNormal) return true;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridState st;
  int idx, pos, ofs;
  CalcSizingState(x, y, st, idx, pos, ofs, info);
  return st != TGridState::gsNormal;
}

void TCustomGrid_ModifiedByVedavo::DrawSizingLine(const TGridDrawInfo&) {
  FLineShown = !FLineShown;
  viewport()->update();
}

void TCustomGrid_ModifiedByVedavo::DrawMoveLine() {
  FLineShown = !FLineShown;
  viewport()->update();
}

void TCustomGrid_ModifiedByVedavo::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  // Stores the text of an open editor before anything else, since the press may change focus, cell
  // or column order.
  HideEdit();
  if (focusPolicy() != Qt::NoFocus) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    // A window that kept the focus elsewhere (its focus handling moved it on) gets no click.
    const QWidget* active = window()->focusWidget();
    if (active != this && !isAncestorOf(active)) {
      if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
      return;
    }
  }
  if (button != Qt::LeftButton) return;
  // The second press of a double click reports just that and starts no selection, move or sizing.
  if (FDoubleClickPending) {
    FDoubleClickPending = false;
    DblClick();
    return;
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridState st;
  int idx = -1, pos = 0, ofs = 0;
  CalcSizingState(x, y, st, idx, pos, ofs, info);
  if (st != TGridState::gsNormal) {
    FGridState = st;
    FSizingIndex = idx;
    FSizingPos = pos;
    FSizingOfs = ofs;
    DrawSizingLine(info);
    return;
  }
  TGridCoord c = CalcCoordFromPoint(x, y, info);
  if (c.X < 0 || c.Y < 0) return;
  if (c.X < FFixedCols || c.Y < FFixedRows) {
    // Rows are dragged by their fixed cells at the left and columns by those at the top; the
    // corner, fixed both ways, drags neither. The hook can refuse or replace the index, so the
    // results are taken from o and d.
    if ((FOptions & goRowMoving) && c.X < FFixedCols && c.Y >= FFixedRows) {
      int o = c.Y, d = c.Y;
      if (BeginRowDrag(o, d, QPoint(x, y))) {
        FGridState = TGridState::gsRowMoving;
        FMoveIndex = o;
        FMovePos = d;
        DrawMoveLine();
        FTimer.start(kTimerMs, this);
      }
    } else if ((FOptions & goColMoving) && c.Y < FFixedRows && c.X >= FFixedCols) {
      int o = c.X, d = c.X;
      if (BeginColumnDrag(o, d, QPoint(x, y))) {
        FGridState = TGridState::gsColMoving;
        FMoveIndex = o;
        FMovePos = d;
        DrawMoveLine();
        FTimer.start(kTimerMs, this);
      }
    }
    return;
  }
  if (FOptions & goEditing) {
    if (c == FCurrent)
      ShowEditor();
    else {
      MoveCurrent(c.X, c.Y, true, true);
      UpdateEdit();
    }
    Click();
  } else {
    FGridState = TGridState::gsSelecting;
    // The timer keeps scrolling while the mouse rests outside the cells, where no move events
    // arrive.
    FTimer.start(kTimerMs, this);
    if (shift & Qt::ShiftModifier)
      MoveAnchor(c);
    else
      MoveCurrent(c.X, c.Y, true, true);
  }
}

void TCustomGrid_ModifiedByVedavo::MoveAndScroll(int mouse, int cellHit, TGridDrawInfo& info,
                                                 TGridAxisDrawInfo& axis, bool horz, const QPoint& p) {
  if (FMovePos == cellHit) return;
  int target = cellHit;
  if (mouse < axis.FixedBoundary) {
    if (FMovePos > axis.FirstGridCell) {
      ModifyScrollBar(horz ? Qt::Horizontal : Qt::Vertical, TScrollCode::LineUp, 0);
      // Scrolling can change the top-left cell, so the boundaries are computed again before the
      // target is read from them.
      CalcDrawInfo(info);
    }
    target = (horz ? info.Horz : info.Vert).FirstGridCell;
  } else if (mouse >= axis.FullVisBoundary) {
    if (FMovePos == axis.LastFullVisibleCell && FMovePos < axis.GridCellCount - 1) {
      ModifyScrollBar(horz ? Qt::Horizontal : Qt::Vertical, TScrollCode::LineDown, 0);
      CalcDrawInfo(info);
    }
    target = (horz ? info.Horz : info.Vert).LastFullVisibleCell;
  }
  // A negative target stands for no cell; the drop mark then stays where it was.
  if (target < 0) target = FMovePos;
  int o = FMoveIndex, d = target;
  // The hook works on copies, so a refused position leaves the present drag indices as they are.
  bool ok = horz ? CheckColumnDrag(o, d, p) : CheckRowDrag(o, d, p);
  if (ok) {
    FMoveIndex = o;
    FMovePos = d;
  }
  viewport()->update();
}

void TCustomGrid_ModifiedByVedavo::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  switch (FGridState) {
    case TGridState::gsColSizing:
      FSizingPos = x + FSizingOfs;
      viewport()->update();
      break;
    case TGridState::gsRowSizing:
      FSizingPos = y + FSizingOfs;
      viewport()->update();
      break;
    case TGridState::gsSelecting:
    case TGridState::gsRowMoving:
    case TGridState::gsColMoving: {
      TGridCoord c = CalcCoordFromPoint(x, y, info);
      if (FGridState == TGridState::gsSelecting) {
        if (c.X >= FFixedCols && c.Y >= FFixedRows && c.X <= info.Horz.LastFullVisibleCell + 1 &&
            c.Y <= info.Vert.LastFullVisibleCell + 1 && !(c == FAnchor))
          MoveAnchor(c);
      } else if (FGridState == TGridState::gsColMoving) {
        MoveAndScroll(x, c.X, info, info.Horz, true, QPoint(x, y));
      } else {
        MoveAndScroll(y, c.Y, info, info.Vert, false, QPoint(x, y));
      }
      break;
    }
    default: break;
  }
}

void TCustomGrid_ModifiedByVedavo::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  // Resets the state on leaving, also when a hook throws, yet not earlier, because the switch and
  // the calls in it still read FGridState.
  struct Normal {
    TCustomGrid_ModifiedByVedavo* g;
    ~Normal() { g->FGridState = TGridState::gsNormal; }
  } normal{this};
  switch (FGridState) {
    case TGridState::gsSelecting:
      MouseMove(shift, x, y);
      FTimer.stop();
      UpdateEdit();
      Click();
      break;
    case TGridState::gsColSizing:
    case TGridState::gsRowSizing: {
      TGridDrawInfo info;
      CalcDrawInfo(info);
      FLineShown = false;
      viewport()->update();
      bool col = FGridState == TGridState::gsColSizing;
      const auto& a = col ? info.Horz : info.Vert;
      int start = a.FixedBoundary;
      // Finds the near border of the sized cell: fixed boundary 20, first cell 1, widths of 64 and
      // lines of 1 put column 2 at 85, so a line at 185 gives a width of 100.
      for (int i = a.FirstGridCell; i < FSizingIndex; ++i) start += a.GetExtent(i) + a.EffectiveLineWidth;
      int size = FSizingPos - start + (col ? FColOffset : 0);
      // A border dragged onto or past its own start is ignored, so the mouse cannot make a cell
      // vanish.
      if (size > 1) {
        if (col)
          SetColWidths(FSizingIndex, size);
        else
          SetRowHeights(FSizingIndex, size);
      }
      break;
    }
    case TGridState::gsColMoving:
    case TGridState::gsRowMoving: {
      FLineShown = false;
      viewport()->update();
      FTimer.stop();
      bool col = FGridState == TGridState::gsColMoving;
      // The hook may change where the drag ends (and what it moves).
      if ((col ? EndColumnDrag(FMoveIndex, FMovePos, QPoint(x, y)) : EndRowDrag(FMoveIndex, FMovePos, QPoint(x, y))) &&
          FMoveIndex != FMovePos) {
        if (col)
          MoveColumn(FMoveIndex, FMovePos);
        else
          MoveRow(FMoveIndex, FMovePos);
      }
      UpdateEdit();
      break;
    }
    default: UpdateEdit(); break;
  }
}

// Drops a drag without applying it: no width changes and nothing is moved.
void TCustomGrid_ModifiedByVedavo::CancelMode() {
  if (FGridState == TGridState::gsNormal) return;
  FTimer.stop();
  FLineShown = false;
  FGridState = TGridState::gsNormal;
  viewport()->update();
}

void TCustomGrid_ModifiedByVedavo::TimedScroll(TGridScrollDirection dir) {
  TGridCoord a = FAnchor;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // One cell per tick in each direction; MoveAnchor scrolls the anchor into view.
  if ((dir & sdLeft) && a.X > FFixedCols) --a.X;
  if ((dir & sdRight) && a.X < FColCount - 1) ++a.X;
  if ((dir & sdUp) && a.Y > FFixedRows) --a.Y;
  if ((dir & sdDown) && a.Y < FRowCount - 1) ++a.Y;
  if (!(a == FAnchor)) MoveAnchor(a);
}

void TCustomGrid_ModifiedByVedavo::timerEvent(QTimerEvent* e) {
  if (e->timerId() != FTimer.timerId()) {
    QAbstractScrollArea::timerEvent(e);
    return;
  }
  // Asks for the cursor itself, since a resting mouse sends no events; mapped to the viewport it
  // can lie outside, even at negative values.
  QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (FGridState == TGridState::gsSelecting) {
    TGridScrollDirection d = 0;
    if (p.x() < info.Horz.FixedBoundary) d |= sdLeft;
    if (p.x() > info.Horz.FullVisBoundary) d |= sdRight;
    if (p.y() < info.Vert.FixedBoundary) d |= sdUp;
    if (p.y() > info.Vert.FullVisBoundary) d |= sdDown;
    if (d) TimedScroll(d);
  } else if (FGridState == TGridState::gsColMoving || FGridState == TGridState::gsRowMoving) {
    TGridCoord c = CalcCoordFromPoint(p.x(), p.y(), info);
    if (FGridState == TGridState::gsColMoving)
      MoveAndScroll(p.x(), c.X, info, info.Horz, true, p);
    else
      MoveAndScroll(p.y(), c.Y, info, info.Vert, false, p);
  } else {
    FTimer.stop();
  }
}

void TCustomGrid_ModifiedByVedavo::UpdateCursor(int x, int y) {
  TGridState st = FGridState;
  if (st == TGridState::gsNormal) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int idx, pos, ofs;
    CalcSizingState(x, y, st, idx, pos, ofs, info);
  }
  if (st == TGridState::gsColSizing)
    viewport()->setCursor(Qt::SplitHCursor);
  else if (st == TGridState::gsRowSizing)
    viewport()->setCursor(Qt::SplitVCursor);
  else
    viewport()->unsetCursor();
}

void TCustomGrid_ModifiedByVedavo::mousePressEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  // Noted before MouseDown, which may open the editor under the mouse; the editor compares this
  // time with its own next press.
  if (e->button() == Qt::LeftButton && FInplaceEdit) FLastLeftPressMs = QDateTime::currentMSecsSinceEpoch();
  MouseDown(e->button(), e->modifiers(), p.x(), p.y());
  e->accept();
}

void TCustomGrid_ModifiedByVedavo::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  FHitTest = p;
  MouseMove(e->modifiers(), p.x(), p.y());
  UpdateCursor(p.x(), p.y());
  e->accept();
}

void TCustomGrid_ModifiedByVedavo::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseUp(e->button(), e->modifiers(), p.x(), p.y());
  e->accept();
}

void TCustomGrid_ModifiedByVedavo::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click arrives as a second press that knows it is one.
  FDoubleClickPending = true;
  mousePressEvent(e);
  // Cleared in case the press returned early, as for the right button, so that the next single
  // click is not taken for a double one.
  FDoubleClickPending = false;
}

void TCustomGrid_ModifiedByVedavo::wheelEvent(QWheelEvent* e) {
  // Fine-grained wheels deliver parts of a notch: collect them and step once per whole notch.
  FWheelDelta += e->angleDelta().y();
  // Division cuts towards zero, so two moves of 60 make one notch and -130 gives -1 with -10 kept
  // for later.
  const int notches = FWheelDelta / 120;
  FWheelDelta -= notches * 120;
  if (!notches) {
    e->ignore();
    return;
  }
  const int vis = VisibleRowCount();
  // A page leaves one row in view from before: 10 visible rows step by 9.
  const int step = qtvcl::ScreenMetrics::WheelScrollsPage() ? std::max(1, vis - 1) : QApplication::wheelScrollLines();
  for (int i = 0; i < std::abs(notches); ++i) {
    int top = FTopLeft.Y;
    if (notches < 0)
      top = std::min(top + step, FRowCount - vis);
    else
      top = std::max(top - step, FFixedRows);
    // Moves just in the direction of the wheel. With fewer rows than fit, FRowCount - vis can lie
    // above the present top, and the view would otherwise jump back.
    if ((notches < 0 && top > FTopLeft.Y) || (notches > 0 && top < FTopLeft.Y)) SetTopRow(top);
  }
  e->accept();
}

void TCustomGrid_ModifiedByVedavo::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollRange();
}

// Painting --------------------------------------------------------------------------------------

void TCustomGrid_ModifiedByVedavo::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  p.setClipRegion(e->region());
  // FCanvas points to a painter on the stack and is valid while Paint runs; the guard clears it
  // even if a cell's drawing throws.
  FCanvas = &p;
  struct Reset {
    QPainter*& c;
    ~Reset() { c = nullptr; }
  } reset{FCanvas};
  Paint();
}

void TCustomGrid_ModifiedByVedavo::Paint() {
  QPainter& p = *FCanvas;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const QRect clip = p.clipBoundingRect().toAlignedRect();
  const int lw = FGridLineWidth;
  // Walks the cells and collects one line after each visible one: from x0 = 0 with widths of 64
  // and lines of 1 they fall at 64 and 129. Starting half a line width in centres a thick pen in
  // its gap.
  auto drawLines = [&](int x0, int y0, int x1, int y1, int firstCol, int firstRow, bool vertOn, bool horzOn,
                       TColor vertColor, TColor horzColor) {
    if (x1 <= x0 || y1 <= y0) return;
    auto vertical = [&] {
      if (!info.Horz.EffectiveLineWidth) return;
      std::vector<QLine> lines;
      int ew = info.Horz.EffectiveLineWidth;
      int pos = x0 + ew / 2;
      for (int c = firstCol; c < FColCount && (int)lines.size() < info.Horz.LastFullVisibleCell - FTopLeft.X + FFixedCols + 3; ++c) {
        int e = GetColWidths(c);
        // A negative size can cancel the line as well, so such a hidden cell adds neither space
        // nor a line.
        if (e + ew <= 0) continue;
        pos += e;
        if (pos > x1 + ew) break;
        lines.emplace_back(pos, y0, pos, y1 - 1);
        pos += ew;
      }
      QPen pen(QColor::fromRgb(vertColor), lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      p.setPen(pen);
      p.drawLines(lines.data(), static_cast<int>(lines.size()));
    };
    auto horizontal = [&] {
      if (!info.Vert.EffectiveLineWidth) return;
      std::vector<QLine> lines;
      int ew = info.Vert.EffectiveLineWidth;
      int pos = y0 + ew / 2;
      for (int r = firstRow; r < FRowCount && (int)lines.size() < info.Vert.LastFullVisibleCell - FTopLeft.Y + FFixedRows + 3; ++r) {
        int e = GetRowHeights(r);
        if (e + ew <= 0) continue;
        pos += e;
        if (pos > y1 + ew) break;
        lines.emplace_back(x0, pos, x1 - 1, pos);
        pos += ew;
      }
      QPen pen(QColor::fromRgb(horzColor), lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      p.setPen(pen);
      p.drawLines(lines.data(), static_cast<int>(lines.size()));
    };
    // The group drawn last wins at the crossings. Disabled lines are painted in the background
    // colour, so they go first and do not cut gaps into the enabled ones.
    if (horzOn) {
      vertical();
      horizontal();
    } else {
      horizontal();
      vertical();
    }
  };
  if (info.Horz.EffectiveLineWidth || info.Vert.EffectiveLineWidth) {
    // Silver lines would vanish on a silver grid, so gray takes over there.
    TColor lineColor = FColor == clSilver ? clGray : clSilver;
    drawLines(0, info.Vert.FixedBoundary, info.Horz.FixedBoundary, info.Vert.GridBoundary, 0, FTopLeft.Y,
              FOptions & goFixedVertLine, FOptions & goFixedHorzLine,
              (FOptions & goFixedVertLine) ? clBlack : FFixedColor, (FOptions & goFixedHorzLine) ? clBlack : FFixedColor);
    p.save();
    // A column shifted by FColOffset starts left of the fixed boundary; the clip keeps it from
    // painting over the fixed columns.
    p.setClipRect(QRect(info.Horz.FixedBoundary, 0, viewport()->width(), viewport()->height()), Qt::IntersectClip);
    drawLines(info.Horz.FixedBoundary - FColOffset, info.Vert.FixedBoundary, info.Horz.GridBoundary,
              info.Vert.GridBoundary, FTopLeft.X, FTopLeft.Y, FOptions & goVertLine, FOptions & goHorzLine,
              (FOptions & goVertLine) ? lineColor : FColor, (FOptions & goHorzLine) ? lineColor : FColor);
    p.restore();
  }
  bool active = IsActiveControl();
  TGridRect sel = Selection();
  auto drawRegion = [&](int col0, int row0, int x0, int y0, int xEnd, int yEnd, TGridDrawState fixedState) {
    int y = y0;
    for (int r = row0; r < FRowCount && y < yEnd; ++r) {
      int h = GetRowHeights(r);
      int x = x0;
      if (y + h > clip.top() && y <= clip.bottom()) {
        for (int c = col0; c < FColCount && x < xEnd; ++c) {
          int w = GetColWidths(c);
          QRect cell(x, y, w, h);
          if (w > 0 && cell.intersects(clip)) {
            TGridDrawState st = fixedState;
            if (active && c == FCurrent.X && r == FCurrent.Y) st |= gdFocused;
            if (PointInGridRect(c, r, sel)) st |= gdSelected;
            bool covered = (FOptions & goEditing) && FEditorMode && FInplaceEdit && FInplaceEdit->isVisible() &&
                           c == FCurrent.X && r == FCurrent.Y;
            if (!covered) DrawCell(c, r, cell, st);
          }
          x += w + info.Horz.EffectiveLineWidth;
        }
      }
      y += h + info.Vert.EffectiveLineWidth;
    }
  };
  int fxb = info.Horz.FixedBoundary, fyb = info.Vert.FixedBoundary;
  // The cells are painted in four parts: corner, column headings, row headings and body. The first
  // three carry gdFixed, and the two that scroll sideways are clipped at the fixed boundary.
  drawRegion(0, 0, 0, 0, fxb, fyb, gdFixed);
  p.save();
  p.setClipRect(QRect(fxb, 0, viewport()->width(), viewport()->height()), Qt::IntersectClip);
  drawRegion(FTopLeft.X, 0, fxb - FColOffset, 0, info.Horz.GridBoundary, fyb, gdFixed);
  p.restore();
  drawRegion(0, FTopLeft.Y, 0, fyb, fxb, info.Vert.GridBoundary, gdFixed);
  p.save();
  p.setClipRect(QRect(fxb, 0, viewport()->width(), viewport()->height()), Qt::IntersectClip);
  drawRegion(FTopLeft.X, FTopLeft.Y, fxb - FColOffset, fyb, info.Horz.GridBoundary, info.Vert.GridBoundary, 0);
  p.restore();
  QColor bg = QColor::fromRgb(FColor);
  // Covers what lies right of and below the last cell, as Qt does not clear the viewport itself.
  if (info.Horz.GridBoundary < viewport()->width())
    p.fillRect(QRect(info.Horz.GridBoundary, 0, viewport()->width() - info.Horz.GridBoundary, info.Vert.GridBoundary), bg);
  if (info.Vert.GridBoundary < viewport()->height())
    p.fillRect(QRect(0, info.Vert.GridBoundary, viewport()->width(), viewport()->height() - info.Vert.GridBoundary), bg);
  if (FLineShown) {
    // Sizing and move lines invert what lies under their dots.
    p.save();
    // XOR with white flips the colour bits, so the line shows on black and on white cells.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    if (FGridState == TGridState::gsColSizing) {
      p.drawLine(FSizingPos, 0, FSizingPos, info.Vert.GridBoundary);
    } else if (FGridState == TGridState::gsRowSizing) {
      p.drawLine(0, FSizingPos, info.Horz.GridBoundary, FSizingPos);
    } else if (FGridState == TGridState::gsColMoving || FGridState == TGridState::gsRowMoving) {
      // 5 pixels wide, on the target's far edge when it lies after the moved one, else on its near
      // edge.
      const bool cols = FGridState == TGridState::gsColMoving;
      const QRect target = cols ? CellRect(FMovePos, 0) : CellRect(0, FMovePos);
      if (!target.isEmpty()) {
        p.setPen(QPen(Qt::white, 5, Qt::DotLine, Qt::FlatCap));
        const bool after = FMovePos > FMoveIndex;
        if (cols) {
          // right() is the last pixel inside, hence the + 1; going 2 pixels inward keeps the 5
          // pixel pen close to the edge. A cell from 65, 64 wide, gives x = 127 when it lies after
          // the moved one and 67 otherwise.
          const int x = after ? target.right() + 1 - 2 : target.left() + 2;
          p.drawLine(x, 0, x, viewport()->height());
        } else {
          const int y = after ? target.bottom() + 1 - 2 : target.top() + 2;
          p.drawLine(0, y, viewport()->width(), y);
        }
      }
    }
    p.restore();
  }
}

}  // namespace VelmGrid
