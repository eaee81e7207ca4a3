// Draw grid whose cells carry their own selected flag, independent of the current cell: single
// cells, whole rows or columns, and rectangles dragged with the mouse or extended with Shift. The
// window supplies every cell's text and colours through events; optional buttons over the header
// cells report header clicks.
#pragma once

#include "DrawGrids.h"

#include <vector>

class QToolButton;

namespace VelmGrid {

using TSelGridColRowEvent = std::function<void(QObject* sender, int col, int row)>;
using TSelGridColorEvent = std::function<void(QObject* sender, int col, int row, TColor& color)>;
using TSelGridTextEvent = std::function<void(QObject* sender, int col, int row, QString& text)>;
using TSelGridSetTextEvent = std::function<void(QObject* sender, int col, int row, const QString& text)>;

class VELM_ADMINKIT_EXPORT TSelectionDrawGrid : public TCustomDrawGrid {
  Q_OBJECT
 public:
  explicit TSelectionDrawGrid(QWidget* parent = nullptr);
  ~TSelectionDrawGrid() override;

  // Selection state (grid coordinates, fixed cells counted).
  bool Selected(int col, int row) { return GetSelected(col, row); }
  bool GetSelected(int col, int row);
  void SetSelected(int col, int row, bool value);
  TGridRect GetSelection();
  void SelectAll(bool value);
  void SelectRect(int l, int t, int r, int b, bool value);
  void SelectRectangle(const TGridRect& rect) { SelectRect(rect.Left, rect.Top, rect.Right, rect.Bottom, true); }
  void SelectRow(int row, bool value);
  void SelectCol(int col, bool value);
  void SwitchSelected(int col, int row);
  void SwitchSelectRow(int row);
  void SwitchSelectCol(int col);
  void SwitchSelectAll();
  int FirstSelected(int col) { return NextSelected(col, 0); }
  int NextSelected(int col, int from);
  int CountSelected(int col);
  bool AllSelectedTheSame(int col);
  void SetSelectedCells(int col, const QString& text);
  int ClickedRow() const { return orRow; }

  // Cell texts live in the window: read through OnGetEditText, written through OnSetEditText.
  QString Cells(int col, int row);
  void SetCells(int col, int row, const QString& text);

  // Header buttons.
  void AllocateButtons(int n, bool visible);
  void AttachButtons(bool visible) { AllocateButtons(FColCount, visible); }
  void HideHeaderButtons();
  QToolButton* HeaderButton(int i) const;
  void SetHeaderBtnRect(int col);
  void AdjustHeaderButtons();
  void AdjustLastColumn();

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a);
  TAlignment FixAlignment() const { return FFixAlignment; }
  void SetFixAlignment(TAlignment a);
  bool SelectSingleCol() const { return FSelectSingleCol; }
  void SetSelectSingleCol(bool v) { FSelectSingleCol = v; }
  bool EraseBackgrnd() const { return FEraseBackgrnd; }
  void SetEraseBackgrnd(bool v) { FEraseBackgrnd = v; }
  int SelectShadeLevel() const { return FSelectShadeLevel; }
  void SetSelectShadeLevel(int v);
  TColor SelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor c);
  TColor SelectedFontColor() const { return FSelectedFontColor; }
  void SetSelectedFontColor(TColor c);

  Qt::KeyboardModifiers ShiftState;
  bool bLockOnSelected = false;

  TSelGridColRowEvent OnHeaderClick;
  TNotifyEvent OnSelChanged;
  TSelGridColorEvent GetCellFontColor;
  TSelGridColorEvent GetCellColor;
  TSelGridTextEvent GetCellDrawText;
  TSelGridSetTextEvent SetCellDrawText;
  TNotifyEvent OnVScroll;
  TNotifyEvent OnHScroll;

  void DrawCell(int col, int row, const QRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void EnsureSize();
  void SelChanged();
  QToolButton* AssignBtn(int col, int row);
  void HeaderButtonClicked(QToolButton* button);
  QString DrawText(int col, int row);

  std::vector<std::vector<char>> FSelected;  // [column][row]
  bool FSelectSingleCol = false;
  int fsRow = 0;
  int fsCol = 0;
  int orRow = 0;
  int orCol = 0;
  std::vector<QToolButton*> FHeaderButtons;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  TAlignment FFixAlignment = TAlignment::taLeftJustify;
  bool FEraseBackgrnd = true;
  int FSelectShadeLevel = 0;
  TColor FSelectedFontColor = clHighlightText;
  TColor FSelectedColor = clHighlight;
};

}  // namespace VelmGrid
