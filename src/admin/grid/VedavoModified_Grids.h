// Grid base: a custom-painted cell array with fixed rows and columns, current cell and anchor,
// scrolling, sizing and moving by mouse, an in-place text editor and keyboard navigation. Every
// geometry and cell drawing question goes to overridable hooks.
#pragma once

#include "BorderStyle.h"
#include "GridLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QLineEdit>

class QPainter;

namespace VelmGrid {

// Each option is a single bit, and the enum is unscoped, so options are or-ed straight into a
// TGridOptions number. The grid's default set, the four line options plus goRangeSelect, comes to
// 1 + 2 + 4 + 8 + 16 = 31. A new option needs an unused bit below 1u << 32.
enum TGridOptionFlag : quint32 {
  goFixedVertLine = 1u << 0,
  goFixedHorzLine = 1u << 1,
  goVertLine = 1u << 2,
  goHorzLine = 1u << 3,
  goRangeSelect = 1u << 4,
  goDrawFocusSelected = 1u << 5,
  goRowSizing = 1u << 6,
  goColSizing = 1u << 7,
  goRowMoving = 1u << 8,
  goColMoving = 1u << 9,
  goEditing = 1u << 10,
  goTabs = 1u << 11,
  goThumbTracking = 1u << 12,
  goRowSelect = 1u << 13,
  goAlwaysShowEditor = 1u << 14,
};
using TGridOptions = quint32;

// Bits that combine into the state handed to DrawCell: a cell that is both selected and focused
// carries 1 + 2 = 3. Test a single bit with &, since == fails as soon as a second one is set.
enum TGridDrawStateFlag : quint8 { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = quint8;

// Directions are bits, so one value can hold a horizontal and a vertical part: right and down
// together are 2 + 8 = 10.
enum TGridScrollDirectionFlag : quint8 { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };
using TGridScrollDirection = quint8;

// A choice of one value, not a set of bits. As a scoped enum it does not convert to a number or
// combine with | unless cast.
enum class TScrollStyle : quint8 { ssNone, ssHorizontal, ssVertical, ssBoth };

// Scroll requests (the window's scroll message codes).
enum class TScrollCode : quint8 { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

// Declared ahead because the two classes point at each other: the editor keeps its grid, and the
// grid keeps its editor.
class TCustomGrid_ModifiedByVedavo;

// A line edit tied to one grid through FGrid. The grid names this class a friend, so the editor
// may call protected members and read fields such as FEditorMode directly; renaming or repurposing
// those fields affects the editor too.
class VELM_ADMINKIT_EXPORT TInplaceEdit_ModifiedByVedavo : public QLineEdit {
  Q_OBJECT
 public:
  explicit TInplaceEdit_ModifiedByVedavo(TCustomGrid_ModifiedByVedavo* grid);
  TCustomGrid_ModifiedByVedavo* Grid() const { return FGrid; }
  void UpdateContents();
  void Move(const QRect& r);
  void UpdateLoc(const QRect& r);
  void HideEditor();
  void Deselect();
  bool EditCanModify() const;
  int MaxLengthSetting = 0;  // the grid's edit limit: 0 none, -1 read-only

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Qt's widget event() deals with Tab and Shift+Tab before keyPressEvent gets a chance, so code
  // that must see those keys first belongs here.
  bool event(QEvent* e) override;

 private:
  void InternalMove(const QRect& r, bool redraw);
  bool HandleChar(QKeyEvent* e);
  // Has no initializer of its own, so it holds a usable pointer only once the constructor has set
  // it.
  TCustomGrid_ModifiedByVedavo* FGrid;
};

// DrawCell is the one pure virtual declared here, so a descendant that supplies it can be created;
// the other hooks come with a default. Cells are addressed as column first, then row, in
// zero-based grid coordinates, while rectangles and points are viewport pixels.
class VELM_ADMINKIT_EXPORT TCustomGrid_ModifiedByVedavo : public QAbstractScrollArea {
  Q_OBJECT
  friend class TInplaceEdit_ModifiedByVedavo;

 public:
  explicit TCustomGrid_ModifiedByVedavo(QWidget* parent = nullptr);
  ~TCustomGrid_ModifiedByVedavo() override;

  // Counts and sizes.
  int ColCount() const { return FColCount; }
  void SetColCount(int v);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int v);
  int FixedCols() const { return FFixedCols; }
  // Virtual, unlike SetFixedRows, so a descendant can react to a change in the number of fixed
  // columns; code holding a base pointer still reaches the override.
  virtual void SetFixedCols(int v);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int v);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int v);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int v);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor c);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor c);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle s);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle b);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool v);
  TGridOptions GridOptions() const { return FOptions; }
  // Replaces the whole set. To switch one option, start from the present value, as in
  // SetGridOptions(GridOptions() | goEditing); passing a lone flag drops all the others.
  void SetGridOptions(TGridOptions o);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor c);

  // Current cell, anchor, top-left.
  int Col() const { return FCurrent.X; }
  void SetCol(int v);
  int Row() const { return FCurrent.Y; }
  void SetRow(int v);
  int LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(int v);
  int TopRow() const { return FTopLeft.Y; }
  void SetTopRow(int v);
  TGridCoord Anchor() const { return FAnchor; }
  TGridRect Selection() const;
  void SetSelection(const TGridRect& r);
  int VisibleColCount();
  // The extent of the drawn cells, lines included, at most the client size.
  int GridWidth();
  int GridHeight();
  int VisibleRowCount();
  TGridState GridState() const { return FGridState; }
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool v);
  TInplaceEdit_ModifiedByVedavo* InplaceEditor() const { return FInplaceEdit; }

  // Geometry in viewport coordinates.
  void CalcDrawInfo(TGridDrawInfo& info);
  void CalcDrawInfoXY(TGridDrawInfo& info, int w, int h);
  // Takes the geometry as a ready, constant argument, so fill info with CalcDrawInfo or
  // CalcDrawInfoXY first. MouseCoord answers the same kind of question without asking for it.
  TGridCoord CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info);
  TGridCoord MouseCoord(int x, int y);
  QRect CellRect(int col, int row);
  QRect BoxRect(int left, int top, int right, int bottom);
  TGridCoord CalcMaxTopLeft(const TGridCoord& c, const TGridDrawInfo& info);
  void InvalidateCell(int col, int row);
  void InvalidateCol(int col);
  void InvalidateRow(int row);
  void InvalidateGrid();
  void InvalidateGridRect(const TGridRect& r);
  // A second name for InvalidateGridRect. The rectangle is in cells, not pixels.
  void InvalidateRect(const TGridRect& r) { InvalidateGridRect(r); }
  // Goes through the virtual MoveCurrent, so a descendant that overrides it also governs moves
  // asked for here.
  void MoveColRow(int col, int row, bool moveAnchor, bool show) { MoveCurrent(col, row, moveAnchor, show); }
  // A column's width goes from oldSize to newSize: the whole grid is repainted.
  void ResizeCol(int index, int oldSize, int newSize) { InvalidateGrid(); }
  void FocusCell(int col, int row, bool moveAnchor);
  void MoveColumn(int from, int to);
  void MoveRow(int from, int to);
  bool Sizing(int x, int y);
  void ModifyScrollBar(Qt::Orientation bar, TScrollCode code, int pos);
  // Line and geometry of the current paint, for descendants.
  QPainter* Canvas() const { return FCanvas; }
  bool IsActiveControl() const;
  void ChangeSize(int newColCount, int newRowCount);

  // Overridable hooks.
  virtual void Initialize();
  virtual void MoveCurrent(int col, int row, bool moveAnchor, bool show);
  virtual void SelectionMoved(const TGridRect& oldSel);
  // The default ignores index: every column is FDefaultColWidth wide, 64 to begin with. This class
  // has no field for single widths, so a descendant with columns of differing width has to store
  // them and override this together with SetColWidths.
  virtual int GetColWidths(int index) const { return FDefaultColWidth; }
  // The row counterpart: one height for all rows, 24 to begin with, until a descendant overrides
  // this and SetRowHeights.
  virtual int GetRowHeights(int index) const { return FDefaultRowHeight; }
  virtual void SetColWidths(int index, int value);
  virtual void SetRowHeights(int index, int value);
  virtual void UpdateEdit();
  virtual void UpdateText();
  // Results come back through the reference parameters, so an override can let the base fill them
  // and then change the state, for example to refuse sizing at a certain column.
  virtual void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                               TGridDrawInfo& info);
  // Virtual so that a descendant can supply its own editor class; the result must still derive
  // from the in-place editor above.
  virtual TInplaceEdit_ModifiedByVedavo* CreateEditor();
  virtual bool CanEditShow();
  virtual void HideEdit();
  virtual void HideEditor();
  virtual void ShowEditor();
  virtual void ShowEditorChar(QChar ch);
  // Hands a typed character to the shown in-place editor as its first input.
  void SendCharToEditor(QChar ch);
  // Receives no painter: an override draws through Canvas(). The rectangle is the cell's place,
  // and state holds TGridDrawStateFlag bits.
  virtual void DrawCell(int col, int row, const QRect& rect, TGridDrawState state) = 0;
  // By default any cell may become current, whatever its column and row.
  virtual bool SelectCell(int col, int row) { return true; }
  virtual void DeleteColumn(int col);
  virtual void DeleteRow(int row);

  // The key is passed by reference, so an override can replace it and the caller sees the new
  // value. KeyPress does the same with its character.
  virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
  virtual void KeyPress(QChar& key);
  virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  // The focus left the grid and everything inside it for another control of the window.
  virtual void DoExit();
  virtual bool CanEditAcceptKey(QChar) { return true; }
  virtual bool CanGridAcceptKey(int, Qt::KeyboardModifiers) { return true; }
  virtual bool CanEditModify() { return FCanEditModify; }
  // The base keeps no cell text: this returns a null string, and SetEditText drops what it is
  // given. A descendant with editable cells has to override both, or typed text is lost.
  virtual QString GetEditText(int col, int row) { return {}; }
  virtual void SetEditText(int col, int row, const QString& text) {}
  // Zero means no limit, in the same terms as the editor's MaxLengthSetting.
  virtual int GetEditLimit() { return 0; }
  virtual QString GetEditMask(int col, int row) { return {}; }
  // This and the two notifications below it have empty bodies, so an override loses nothing by not
  // calling the base.
  virtual void ColumnMoved(int from, int to) {}
  virtual void RowMoved(int from, int to) {}
  virtual void SizeChanged(int oldColCount, int oldRowCount) {}
  virtual void TopLeftChanged();
  virtual void TimedScroll(TGridScrollDirection dir);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  // The six drag hooks accept by default. origin and dest are references, so an override can
  // redirect a move as well as refuse it by returning false.
  virtual bool BeginColumnDrag(int& origin, int& dest, const QPoint&) { return true; }
  virtual bool BeginRowDrag(int& origin, int& dest, const QPoint&) { return true; }
  virtual bool CheckColumnDrag(int& origin, int& dest, const QPoint&) { return true; }
  virtual bool CheckRowDrag(int& origin, int& dest, const QPoint&) { return true; }
  virtual bool EndColumnDrag(int& origin, int& dest, const QPoint&) { return true; }
  virtual bool EndRowDrag(int& origin, int& dest, const QPoint&) { return true; }
  virtual void DblClick() {}
  virtual void Click() {}
  virtual void Paint();
  // The font or the font colour changed.
  virtual void FontChanged() {}

  void UpdateScrollRange();
  void UpdateScrollPos();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Deliberately empty: Qt's own version repaints the whole viewport when a scroll bar value
  // changes. Here the scroll position is a cell, FTopLeft, and scrolling goes through the grid's
  // own functions.
  void scrollContentsBy(int, int) override {}
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

  void MoveAnchor(const TGridCoord& c);
  void MoveTopLeft(int left, int top);
  void ClampInView(const TGridCoord& c);
  void TopLeftMoved(const TGridCoord& old);
  void ScrollData(int dx, int dy);
  void CancelMode();
  void UpdateCursor(int x, int y);
  virtual void HandleCharacter(QChar ch);
  // Whether the grid listens for the focus leaving it (while its editor is meant to be shown); a
  // descendant's destructor ends it before it frees what leaving would touch.
  void WatchExit(bool on);

  // Fields.
  TGridCoord FAnchor{1, 1};
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  bool FCanEditModify = true;
  int FColCount = 5;
  // Zero-based. With one fixed column and one fixed row, {1, 1} is the first cell past both; the
  // anchor and FTopLeft start on the same cell, so changing the fixed counts' defaults means
  // changing these three as well.
  TGridCoord FCurrent{1, 1};
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FFixedCols = 1;
  int FFixedRows = 1;
  TColor FFixedColor = clBtnFace;
  TColor FColor = clWindow;
  TColor FFontColor = clWindowText;
  int FGridLineWidth = 1;
  TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  int FRowCount = 5;
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
  TGridCoord FTopLeft{1, 1};
  // -1 stands for no column or row, because 0 is a real index. FMoveIndex, FMovePos, FInplaceCol
  // and FInplaceRow begin the same way.
  int FSizingIndex = -1;
  int FSizingPos = 0;
  int FSizingOfs = 0;
  int FMoveIndex = -1;
  int FMovePos = -1;
  QPoint FHitTest;
  // Null to begin with, and InplaceEditor() hands it out as it is, so callers must be ready for
  // null.
  TInplaceEdit_ModifiedByVedavo* FInplaceEdit = nullptr;
  int FInplaceCol = -1;
  int FInplaceRow = -1;
  int FColOffset = 0;
  int FWheelDelta = 0;
  bool FEditorMode = false;
  TGridState FGridState = TGridState::gsNormal;
  bool FCtl3D = true;
  // Null to begin with, so Canvas() is of use to descendants only from within a paint.
  QPainter* FCanvas = nullptr;
  // A QBasicTimer has no signal; its ticks arrive in timerEvent, where the timer id tells them
  // apart from others.
  QBasicTimer FTimer;
  qint64 FLastLeftPressMs = 0;
  bool FSendingEditorChar = false;  // a character handed to the editor that it leaves unused
  bool FDoubleClickPending = false;
  bool FScrollRangeBusy = false;

 private:
  void DrawSizingLine(const TGridDrawInfo& info);
  void DrawMoveLine();
  void MoveAndScroll(int mouse, int cellHit, TGridDrawInfo& info, TGridAxisDrawInfo& axis, bool horz,
                     const QPoint& p);
  void OnScrollAction(Qt::Orientation o, int action);
  void ApplyScrollBarPolicy();
  // The parameters match QApplication::focusChanged. Either pointer can be null, as when the focus
  // enters or leaves the application.
  void FocusMoved(QWidget* old, QWidget* now);
  // Kept so that the watch can be disconnected later; a default-constructed handle stands for no
  // connection.
  QMetaObject::Connection FExitWatch;
  bool FLineShown = false;
};

}  // namespace VelmGrid
