// Selection draw grid (cell flags, rectangles, mouse and keyboard scripts, header buttons, drawing)
// and the attachable combo box over its cells and over a string grid.
#include "AttachableControls.h"
#include "SelectionDrawGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <map>
#include <memory>

using namespace VelmGrid;

namespace {

// Base of the fixtures below: a window with a grid of 6 columns and 8 rows whose cell texts live
// in a map. The window owns the grid and is declared first because the grid's initializer needs
// it. The callbacks capture this, so a Form has to stay where it was built.
struct Form {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  TSelectionDrawGrid* grid = new TSelectionDrawGrid(form.get());
  std::map<std::pair<int, int>, QString> texts;
  int selChanges = 0;
  Form() {
    form->resize(500, 300);
    grid->setObjectName("Grid");
    grid->setGeometry(0, 0, 480, 280);
    grid->SetColCount(6);
    grid->SetRowCount(8);
    // Drawing and editing callbacks share one map, so a text written by either route is seen by
    // the other. Looking up a cell that was never set adds an empty string, which makes untouched
    // cells read as empty.
    grid->GetCellDrawText = [this](QObject*, int c, int r, QString& t) { t = texts[{c, r}]; };
    grid->SetCellDrawText = [this](QObject*, int c, int r, const QString& t) { texts[{c, r}] = t; };
    grid->OnGetEditText = [this](QObject*, int c, int r, QString& t) { t = texts[{c, r}]; };
    grid->OnSetEditText = [this](QObject*, int c, int r, const QString& t) { texts[{c, r}] = t; };
    grid->OnSelChanged = [this](QObject*) { ++selChanges; };
  }
  // Needed by tests that use the mouse, the keyboard or real positions. A failed assertion here
  // leaves only this function, not the test that called it.
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    grid->setFocus();
  }
  // Walks column by column and then down the rows, so expected lists must be in that order. Fixed
  // cells are looked at too.
  std::vector<std::pair<int, int>> SelectedCells() {
    std::vector<std::pair<int, int>> out;
    for (int c = 0; c < grid->ColCount(); ++c)
      for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->Selected(c, r)) out.emplace_back(c, r);
    return out;
  }
  QPoint Center(int c, int r) { return grid->CellRect(c, r).center(); }
};

TEST(SelectionDrawGrid, RectanglesRowsColumnsAndBounds) {
  Form f;
  f.grid->SelectRect(2, 3, 4, 5, true);
  // Both corners belong to the rectangle: columns 2 to 4 times rows 3 to 5 make 9 cells.
  EXPECT_EQ(f.SelectedCells().size(), 9u);
  EXPECT_EQ(f.grid->GetSelection(), (TGridRect{2, 3, 4, 5}));
  EXPECT_EQ(f.selChanges, 1);  // one event for the whole rectangle
  f.grid->SelectAll(false);
  // An empty selection is reported as an inverted rectangle: left and top are the column and row
  // counts, 6 and 8, and right and bottom are -1. Callers can recognise it by left being greater
  // than right.
  EXPECT_EQ(f.grid->GetSelection(), (TGridRect{6, 8, -1, -1}));
  f.grid->SelectRect(4, 6, 99, 99, true);  // limited to the last column and row
  EXPECT_EQ(f.grid->GetSelection(), (TGridRect{4, 6, 5, 7}));
  f.grid->SelectAll(false);
  f.grid->SelectRow(2, true);
  // Selecting a row starts at column 1, leaving out the fixed column 0.
  EXPECT_EQ(f.grid->GetSelection(), (TGridRect{1, 2, 5, 2}));
  f.grid->SwitchSelectRow(2);
  EXPECT_TRUE(f.SelectedCells().empty());
  f.grid->SelectCol(3, true);
  // Of 8 rows, the header row 0 is left out, which leaves rows 1 to 7.
  EXPECT_EQ(f.grid->CountSelected(3), 7);
  EXPECT_EQ(f.grid->FirstSelected(3), 1);
  // The search begins below the given row, so 5 yields 6 although row 5 is selected too. A column
  // of -1 yields -1.
  EXPECT_EQ(f.grid->NextSelected(3, 5), 6);
  EXPECT_EQ(f.grid->NextSelected(-1, 0), -1);
  f.grid->SwitchSelectAll();
  EXPECT_EQ(f.SelectedCells().size(), 48u);  // fixed cells included
  f.grid->SwitchSelectAll();
  EXPECT_TRUE(f.SelectedCells().empty());
  // Fixed row and negative columns are never selected one by one.
  f.grid->SetSelected(2, 0, true);
  f.grid->SetSelected(-1, 3, true);
  EXPECT_TRUE(f.SelectedCells().empty());
}

TEST(SelectionDrawGrid, SelectCellRefusalKeepsCellOutOfRectangle) {
  Form f;
  // The handler is asked cell by cell, so one refusal removes just that cell and 9 becomes 8.
  f.grid->OnSelectCell = [](QObject*, int c, int r, bool& can) { can = !(c == 3 && r == 4); };
  f.grid->SelectRect(2, 3, 4, 5, true);
  EXPECT_EQ(f.SelectedCells().size(), 8u);
  EXPECT_FALSE(f.grid->Selected(3, 4));
}

TEST(SelectionDrawGrid, SizeChangeDeselectsEverythingAskingFirst) {
  Form f;
  f.grid->SelectRect(1, 1, 2, 2, true);
  int asked = 0;
  // Installed after the selection was made, so only the questions raised by the size change are
  // counted. The four selected cells give four questions. They are deselected even though the grid
  // grows and they would still fit.
  f.grid->OnSelectCell = [&](QObject*, int, int, bool&) { ++asked; };
  f.grid->SetRowCount(10);
  EXPECT_FALSE(f.grid->Selected(1, 1));
  EXPECT_EQ(asked, 4);
}

TEST(SelectionDrawGrid, RowSelectOptionSelectsWholeRow) {
  Form f;
  f.grid->SetGridOptions(f.grid->GridOptions() | goRowSelect);
  f.grid->SetSelected(3, 2, true);
  // Starts at 0 on purpose: with this option the fixed column is selected as well, unlike with
  // SelectRow.
  for (int c = 0; c < 6; ++c) EXPECT_TRUE(f.grid->Selected(c, 2)) << c;
}

TEST(SelectionDrawGrid, MouseAndKeyboardScript) {
  Form f;
  f.Show();
  QWidget* vp = f.grid->viewport();
  // Press, moves and release are sent one by one because a plain click cannot drag. The drag from
  // (2,3) to (4,5) selects the 3 by 3 block between them.
  QTest::mousePress(vp, Qt::LeftButton, {}, f.Center(2, 3));
  QTest::mouseMove(vp, f.Center(3, 4));
  QTest::mouseMove(vp, f.Center(4, 5));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, f.Center(4, 5));
  EXPECT_EQ(f.grid->GetSelection(), (TGridRect{2, 3, 4, 5}));
  EXPECT_EQ(f.SelectedCells().size(), 9u);
  EXPECT_EQ(f.grid->ClickedRow(), 5);
  QTest::keyClick(f.grid, Qt::Key_Down, Qt::ShiftModifier);
  // Shift+Down extends from the cell where the drag ended, (4,5), and not from where it began. The
  // old block is dropped and only rows 5 and 6 of column 4 remain.
  EXPECT_EQ(f.grid->GetSelection(), (TGridRect{4, 5, 4, 6}));
  EXPECT_EQ(f.SelectedCells().size(), 2u);
  // A click selects one cell; a Ctrl+click toggles the clicked cell and drops the others.
  QTest::mouseClick(vp, Qt::LeftButton, {}, f.Center(1, 1));
  EXPECT_EQ(f.SelectedCells(), (std::vector<std::pair<int, int>>{{1, 1}}));
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, f.Center(3, 2));
  EXPECT_EQ(f.SelectedCells(), (std::vector<std::pair<int, int>>{{3, 2}}));
  // Shift+click does not stretch the selection from (3,2); it leaves just the clicked cell.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, f.Center(5, 5));
  EXPECT_EQ(f.SelectedCells(), (std::vector<std::pair<int, int>>{{5, 5}}));
}

TEST(SelectionDrawGrid, SameTextsAndSetSelectedCells) {
  Form f;
  f.texts[{2, 1}] = "a";
  f.texts[{2, 3}] = "a";
  f.texts[{2, 4}] = "b";
  // With nothing selected in the column there is nothing to differ, so the answer is true. The
  // same goes for a single selected cell; only the "b" in row 4 makes it false.
  EXPECT_TRUE(f.grid->AllSelectedTheSame(2));
  f.grid->SetSelected(2, 1, true);
  EXPECT_TRUE(f.grid->AllSelectedTheSame(2));
  f.grid->SetSelected(2, 3, true);
  EXPECT_TRUE(f.grid->AllSelectedTheSame(2));
  f.grid->SetSelected(2, 4, true);
  EXPECT_FALSE(f.grid->AllSelectedTheSame(2));
  // Writes to the selected rows 1, 3 and 4 of the column. Row 2 lies between them but is not
  // selected, so it stays empty.
  f.grid->SetSelectedCells(2, "z");
  EXPECT_EQ(f.texts[std::make_pair(2, 1)], "z");
  EXPECT_EQ(f.texts[std::make_pair(2, 4)], "z");
  EXPECT_EQ(f.texts[std::make_pair(2, 2)], "");
  f.grid->SetCells(1, 1, "via cells");
  EXPECT_EQ(f.grid->Cells(1, 1), "via cells");
}

TEST(SelectionDrawGrid, HeaderButtonsReportClicksUnlessResizing) {
  Form f;
  f.grid->SetFixedCols(1);
  f.texts[{2, 0}] = "B2";
  f.Show();
  std::vector<std::pair<int, int>> clicks;
  f.grid->OnHeaderClick = [&](QObject*, int c, int r) { clicks.emplace_back(c, r); };
  f.grid->AttachButtons(true);
  ASSERT_NE(f.grid->HeaderButton(2), nullptr);
  // Columns run from 0 to 5, so asking for button 6 gives null. Column 0 is fixed: its button
  // exists but stays hidden.
  EXPECT_EQ(f.grid->HeaderButton(6), nullptr);
  EXPECT_FALSE(f.grid->HeaderButton(0)->isVisible());
  EXPECT_TRUE(f.grid->HeaderButton(2)->isVisible());
  EXPECT_EQ(f.grid->HeaderButton(2)->text(), "B2");
  // The name is the grid's object name, the column and the row joined by underscores, so it
  // depends on the name given in Form.
  EXPECT_EQ(f.grid->HeaderButton(2)->objectName(), "Grid_2_0");
  EXPECT_EQ(f.grid->HeaderButton(2)->geometry(), f.grid->CellRect(2, 0));
  QTest::mouseClick(f.grid->HeaderButton(2), Qt::LeftButton);
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{2, 0}}));
  // The split cursor on the viewport is what marks a column resize in progress. While it is set a
  // button click is swallowed, so the count stays at 1.
  f.grid->viewport()->setCursor(Qt::SplitHCursor);
  QTest::mouseClick(f.grid->HeaderButton(3), Qt::LeftButton);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST(SelectionDrawGrid, AdjustLastColumnNeedsMoreThanFiftyPixels) {
  Form f;
  f.Show();
  for (int c = 0; c < 6; ++c) f.grid->SetColWidths(c, 60);
  // The last column should take what the five others, at 60 pixels each, leave of the viewport,
  // less 2 pixels.
  const int free = f.grid->viewport()->width() - 5 * 60 - 2;
  f.grid->AdjustLastColumn();
  EXPECT_EQ(f.grid->ColWidths(5), free);
  // Rounds up so that less than 50 pixels are left. With a viewport of 478, (478 - 52) / 5 + 1 is
  // 86, five columns take 430, and 478 - 430 - 2 leaves 46. The last column must then keep its 33.
  for (int c = 0; c < 5; ++c) f.grid->SetColWidths(c, (f.grid->viewport()->width() - 2 - 50) / 5 + 1);
  f.grid->SetColWidths(5, 33);
  f.grid->AdjustLastColumn();
  EXPECT_EQ(f.grid->ColWidths(5), 33);
}

TEST(SelectionDrawGrid, DrawsSelectionColoursShadeAndEvents) {
  Form f;
  // Grid lines are switched off so that the dark line looked for under the header cannot be one of
  // them.
  f.grid->SetGridOptions(f.grid->GridOptions() & ~(goVertLine | goHorzLine | goFixedVertLine | goFixedHorzLine));
  f.Show();
  // Repaints before grabbing so that the latest settings show, then forces the alpha byte to
  // opaque, because the colours compared with are opaque.
  auto pixel = [&](int c, int r) {
    f.grid->repaint();
    const QImage img = f.grid->viewport()->grab().toImage();
    return img.pixel(f.grid->CellRect(c, r).center()) | 0xFF000000;
  };
  f.grid->SetSelected(2, 2, true);
  EXPECT_EQ(pixel(2, 2), clHighlight);
  EXPECT_EQ(pixel(3, 3), clWindow);
  f.grid->SetSelectShadeLevel(0x30);
  // A shade level replaces the highlight colour by white darkened by that amount: 0xFF - 0x30 is
  // 0xCF in each channel.
  EXPECT_EQ(pixel(2, 2), qRgb(0xFF - 0x30, 0xFF - 0x30, 0xFF - 0x30));
  f.grid->GetCellColor = [](QObject*, int c, int r, TColor& col) {
    if (c == 4 && r == 4) col = 0xFF00AA00;
  };
  EXPECT_EQ(pixel(4, 4), 0xFF00AA00);
  // The black line under the header.
  const QImage img = f.grid->viewport()->grab().toImage();
  // The pixel row just above the first data row is the lowest one of the header.
  const int y = f.grid->CellRect(1, 1).top() - 1;
  EXPECT_EQ(img.pixel(f.grid->CellRect(3, 1).center().x(), y) | 0xFF000000, clBlack);
}

// ---- Attachable combo

struct ComboForm : Form {
  // Form is built before this initializer runs, so the grid already exists. The combo gets its own
  // handlers, and the write handler logs each call as "col,row=text" so that tests can count the
  // writes.
  TAttachableComboBox* combo = TAttachableComboBox::CreateAssotiatedWith(grid);
  std::vector<QString> writes;
  ComboForm() {
    combo->addItems({"one", "two", "three"});
    combo->SetOnGetEditText([this](QObject*, int c, int r, QString& v) { v = texts[{c, r}]; });
    combo->SetOnSetEditText([this](QObject*, int c, int r, const QString& v) {
      writes.push_back(QString("%1,%2=%3").arg(c).arg(r).arg(v));
      texts[{c, r}] = v;
    });
  }
};

TEST(AttachableCombo, AttachLoadsWithoutWritingAndCoversTheCell) {
  ComboForm f;
  f.Show();
  f.texts[{2, 3}] = "two";
  f.texts[{2, 4}] = "absent";
  f.combo->AttachTo(f.grid, 2, 3);
  EXPECT_TRUE(f.combo->Attached());
  EXPECT_TRUE(f.combo->isVisible());
  EXPECT_EQ(f.combo->currentText(), "two");
  EXPECT_TRUE(f.writes.empty());
  const QRect cell = f.grid->CellRect(2, 3);
  const QPoint at = f.grid->viewport()->mapTo(f.form.get(), cell.topLeft());
  // The combo's geometry is in its parent's coordinates, hence the mapping from the viewport. It
  // starts one pixel inside the cell and is one pixel wider and higher than the cell's size.
  EXPECT_EQ(f.combo->geometry(), QRect(at.x() + 1, at.y() + 1, cell.width() + 1, cell.height() + 1));
  // Attaching elsewhere writes back first, then loads a text that is not an entry: none selected.
  f.combo->setCurrentIndex(2);
  EXPECT_EQ(f.writes, std::vector<QString>({"2,3=three"}));
  f.combo->AttachTo(f.grid, 2, 4);
  // Choosing an entry has already written "three" at once; moving to another cell writes it again,
  // so the same line is logged twice.
  EXPECT_EQ(f.writes, std::vector<QString>({"2,3=three", "2,3=three"}));
  EXPECT_EQ(f.combo->currentIndex(), -1);
  EXPECT_EQ(f.writes.size(), 2u);
  f.combo->Detach(true);
  f.combo->Detach(true);
  EXPECT_FALSE(f.combo->Attached());
  EXPECT_FALSE(f.combo->isVisible());
  EXPECT_EQ(f.combo->Col(), -1);
  EXPECT_EQ(f.writes.size(), 3u);  // the second detach did nothing
}

TEST(AttachableCombo, ComboOfTheFormCoversACellOfAGridInAPanel) {
  // The window makes the combo on itself while its grid stands in a panel further in.
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  form->resize(520, 360);
  auto* panel = new QWidget(form.get());
  panel->setGeometry(40, 30, 460, 300);
  auto* grid = new TSelectionDrawGrid(panel);
  grid->setGeometry(15, 20, 400, 240);
  grid->SetColCount(5);
  grid->SetRowCount(6);
  auto* combo = new TAttachableComboBox(form.get());
  combo->addItems({"one", "two"});
  combo->hide();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  for (int pass = 0; pass < 2; ++pass) {  // the first attach moves it into the panel
    combo->AttachTo(grid, 3, 2);
    // The combo takes the grid's parent as its own. The panel stands at (40, 30) in the window, so
    // a position still measured from the window would be off by that much.
    EXPECT_EQ(combo->parentWidget(), panel);
    const QRect cell = grid->CellRect(3, 2);
    const QPoint at = grid->viewport()->mapTo(panel, cell.topLeft());
    EXPECT_EQ(combo->geometry(), QRect(at.x() + 1, at.y() + 1, cell.width() + 1, cell.height() + 1)) << pass;
    combo->Detach(false);
  }
}

TEST(AttachableCombo, LeavingTheComboDetachesByTheFlag) {
  for (bool writeBack : {true, false}) {
    ComboForm f;
    f.Show();
    f.combo->SetTextToCellOnDetach(writeBack);
    f.combo->AttachTo(f.grid, 1, 1);
    f.combo->setCurrentIndex(0);
    // Counted after the choice, which writes by itself, so the difference is due to leaving alone.
    const size_t before = f.writes.size();
    f.grid->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f.combo->Attached());
    EXPECT_FALSE(f.combo->isVisible());
    EXPECT_EQ(f.writes.size(), before + (writeBack ? 1 : 0));
  }
}

TEST(AttachableCombo, TheWindowsOwnDetachDecidesTheWriteBackWhileTheComboHasTheFocus) {
  // Hiding the focused combo moves the focus away; that must not detach it a second time by
  // the leave flag in place of the window's own choice.
  for (bool onLeave : {true, false})
    for (bool doTextToCell : {true, false}) {
      ComboForm f;
      f.Show();
      f.combo->SetTextToCellOnDetach(onLeave);
      // A text that is not an entry leaves the index at -1, so a write-back stores an empty
      // string. That tells a write, "", from no write, "absent".
      f.texts[{1, 2}] = "absent";
      f.combo->AttachTo(f.grid, 1, 2);
      // Lets pending focus events arrive; the case is about a combo that really has the focus when
      // it is detached.
      QApplication::processEvents();
      ASSERT_TRUE(f.combo->hasFocus()) << onLeave << doTextToCell;
      ASSERT_EQ(f.combo->currentIndex(), -1);
      f.combo->Detach(doTextToCell);
      QApplication::processEvents();
      EXPECT_FALSE(f.combo->Attached());
      EXPECT_FALSE(f.combo->isVisible());
      if (doTextToCell)
        EXPECT_EQ(f.writes, std::vector<QString>({"1,2="})) << onLeave;
      else
        EXPECT_TRUE(f.writes.empty()) << onLeave;
      EXPECT_EQ(f.texts[std::make_pair(1, 2)], QString(doTextToCell ? "" : "absent")) << onLeave;
    }
}

// With no handlers set, the combo reads and writes the string grid's own cells, and a choice
// reaches the cell at once, without a detach.
TEST(AttachableCombo, WithoutEventsAStringGridKeepsItsOwnCellText) {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  auto* grid = new TStringGrid(form.get());
  grid->setGeometry(0, 0, 300, 200);
  grid->SetCells(1, 1, "two");
  auto* combo = TAttachableComboBox::CreateAssotiatedWith(grid);
  combo->addItems({"one", "two"});
  form->show();
  combo->AttachTo(grid, 1, 1);
  EXPECT_EQ(combo->currentText(), "two");
  combo->setCurrentIndex(0);
  EXPECT_EQ(grid->Cells(1, 1), "one");
}

}  // namespace

// ---- Attachable spin edit

namespace {

// Same pattern as ComboForm, with a value range of -1 to 4095 set before anything is attached.
struct SpinForm : Form {
  TAttachableSpinEdit* spin = TAttachableSpinEdit::CreateAssotiatedWith(grid);
  std::vector<QString> writes;
  SpinForm() {
    spin->SetMinMax(-1, 4095);
    spin->SetOnGetEditText([this](QObject*, int c, int r, QString& v) { v = texts[{c, r}]; });
    spin->SetOnSetEditText([this](QObject*, int c, int r, const QString& v) {
      writes.push_back(QString("%1,%2=%3").arg(c).arg(r).arg(v));
      texts[{c, r}] = v;
    });
  }
};

TEST(AttachableSpin, AttachShowsTheCellAndChangesGoBack) {
  SpinForm f;
  f.Show();
  f.texts[{1, 2}] = "17";
  f.texts[{1, 3}] = "not a number";
  f.spin->AttachTo(f.grid, 1, 2);
  EXPECT_TRUE(f.spin->Attached());
  EXPECT_TRUE(f.spin->isVisible());
  EXPECT_EQ(f.spin->GetValue(), 17);
  EXPECT_TRUE(f.writes.empty());  // loading writes nothing back
  f.spin->SetValue(5000);         // kept within the range
  ASSERT_FALSE(f.writes.empty());
  // Only the last write is compared, which leaves open how many writes one change of value makes.
  // 5000 is cut to 4095 before it reaches the cell.
  EXPECT_EQ(f.writes.back(), "1,2=4095");
  f.spin->AttachTo(f.grid, 1, 3);  // re-attaching detaches first and keeps a value that is no number
  EXPECT_EQ(f.spin->Col(), 1);
  EXPECT_EQ(f.spin->Row(), 3);
  // "not a number" cannot be loaded, so the spin edit still shows 4095 from the cell before.
  EXPECT_EQ(f.spin->GetValue(), 4095);
  f.spin->Detach(false);
  EXPECT_FALSE(f.spin->Attached());
  EXPECT_FALSE(f.spin->isVisible());
  EXPECT_EQ(f.spin->property("text").toString(), "4095");
}

}  // namespace
