// Sorted string grid: column widths as comma text, right-click and double-click behaviour, the
// scroll tracking panel, its state in the settings file, the grid and text helpers, and a
// screenshot of a populated grid against the stored picture.
#include "ScreenCompare.h"
#include "VelmSortedGrid.h"
#include "VelmUtils.h"
#include "common/VelmIni.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include "ScopedEnv.h"

using namespace VelmGrid;

namespace {

// A form with a named grid, set up for each test. The form has to be declared before the grid,
// because members are initialised in that order and the grid takes the form as its parent; the
// form then deletes the grid. The grid's object name matters to the settings tests: it is the
// first part of every key they look up, as in sgDevices_ColumnSort.
struct Form {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  TVelmStringGrid* grid = new TVelmStringGrid(form.get());
  Form() {
    form->setObjectName("frmDevices");
    grid->setObjectName("sgDevices");
    form->resize(420, 260);
    grid->setGeometry(0, 0, 400, 240);
  }
  void Show() {
    form->show();
    // A failed ASSERT leaves only this method; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    grid->setFocus();
  }
  TKGridColumn* AddColumn(const QString& name, const QString& caption, int width) {
    TKGridColumn* c = grid->Columns()->Add();
    c->SetName(name);
    c->SetCaption(caption);
    c->SetWidth(width);
    return c;
  }
};

TEST(VelmStringGrid, ColumnWidthsReadAndWrite) {
  Form f;
  f.AddColumn("a", "A", 64);
  f.AddColumn("b", "B", 120);
  f.grid->AddFakeColumn();
  f.grid->Columns()->Items(1)->SetWidth(1000);  // the filler has no room left
  f.grid->Columns()->Items(1)->SetWidth(120);
  f.grid->FakeColumn()->SetWidth(-1);
  EXPECT_EQ(f.grid->ColumnWidths(), "64,120,-1");
  struct Case {
    const char* text;
    int a, b;
  } cases[] = {{"80,abc,90", 80, 120}, {"70,75,1,2,3,4", 70, 75}, {"", 70, 75}, {"x,5", 70, 75}};
  // The cases build on each other, since the widths are not reset between them. A piece that is no
  // number leaves its column alone, so b stays at 120 after abc. Pieces beyond the last column are
  // ignored, an empty text changes nothing, and x,5 leaves both columns as they were.
  for (const auto& c : cases) {
    f.grid->SetColumnWidths(c.text);
    EXPECT_EQ(f.grid->Columns()->Items(0)->Width(), c.a) << c.text;
    EXPECT_EQ(f.grid->Columns()->Items(1)->Width(), c.b) << c.text;
  }
}

TEST(VelmStringGrid, RightClickOnDataCellMovesCurrentCellBeforeHandlers) {
  Form f;
  f.AddColumn("a", "A", 80);
  f.AddColumn("b", "B", 80);
  f.grid->SetRowCount(5);
  f.Show();
  // Starts at -1,-1 so that a hook that never ran can be told from one that saw the current cell
  // at 0,0.
  QPoint seenAt(-1, -1);
  f.grid->OnBeforeMouseDown = [&](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
    if (b == Qt::RightButton) seenAt = QPoint(f.grid->Col(), f.grid->Row());
  };
  QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, f.grid->CellRect(1, 3).center());
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 3);
  EXPECT_EQ(seenAt, QPoint(0, 0));  // the hook runs before the move
  // The base class counts the header as row 0, while the grid's own CellRect counts data rows
  // only. This click therefore hits the header, and the current cell must stay where it was.
  QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, f.grid->TStringGrid::CellRect(0, 0).center());
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 3);
}

TEST(VelmStringGrid, DoubleClickOnBorderAutofitsTheLeftColumn) {
  Form f;
  f.AddColumn("a", "A", 40);
  TKGridColumn* b = f.AddColumn("b", "Cap", 200);
  f.AddColumn("c", "C", 40);
  f.grid->SetGridOptions(f.grid->GridOptions() | goColSizing);
  f.grid->SetRowCount(2);
  f.grid->SetCell(1, 0, "short");
  f.grid->SetCell(1, 1, "a much longer cell text");
  f.Show();
  const QRect r = f.grid->TStringGrid::CellRect(1, 0);
  // QRect::right() is the last pixel inside the cell, so one more is the border, and the
  // double-click sizes column b to the left of it.
  const QPoint border(r.right() + 1, r.center().y());
  QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, border);
  const QFontMetrics fm(f.grid->font());
  // The new width is the largest of three: 10 pixels, the caption with room for four more W, and
  // the widest cell text, the last two with 4 pixels added. Here the long cell text decides, and
  // the old width of 200 does not count.
  const int expected = std::max({10, fm.horizontalAdvance("CapWWWW") + 4, fm.horizontalAdvance("a much longer cell text") + 4});
  EXPECT_EQ(b->Width(), expected);
}

TEST(VelmStringGrid, ScrollTrackingPanelFollowsTheThumb) {
  Form f;
  f.AddColumn("a", "A", 80);
  f.grid->SetRowCount(200);
  auto* panel = new QWidget(f.form.get());
  panel->setGeometry(0, 0, 100, 20);
  auto* date = new QLabel(panel);
  auto* text = new QLabel(panel);
  date->setGeometry(0, 0, 10, 20);
  text->setGeometry(4, 0, 10, 20);
  panel->hide();
  f.grid->ScrollPanel = panel;
  std::vector<int> rows;
  // The handler gets the row under the thumb and fills both strings by reference. The position
  // passed in is not a row number: 127 is reported as row 198 of 200.
  f.grid->OnVerticalScroll = [&](int row, QString& t, QString& d) {
    rows.push_back(row);
    t = QString("row %1").arg(row);
    d = "today";
  };
  f.Show();
  f.grid->VerticalScrollMessage(TScrollCode::ThumbTrack, 127);
  EXPECT_TRUE(f.grid->Scrolling);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(rows, std::vector<int>({198}));
  EXPECT_EQ(text->text(), "row 198");
  // The x of the text label serves as the margin. With 4, the text starts at 4, the date follows
  // after a gap of 8, and the panel ends 4 past the date. Both labels started 10 wide, so the
  // check uses their present widths.
  EXPECT_EQ(date->x(), 3 * text->x() + text->width());
  EXPECT_EQ(panel->width(), date->x() + date->width() + text->x());
  f.grid->VerticalScrollMessage(TScrollCode::EndScroll, 0);
  EXPECT_FALSE(f.grid->Scrolling);
  EXPECT_FALSE(panel->isVisible());
  // A grid without a panel and a handler does not enter the scrolling state at all.
  Form plain;
  plain.AddColumn("a", "A", 80);
  plain.grid->VerticalScrollMessage(TScrollCode::ThumbTrack, 50);
  EXPECT_FALSE(plain.grid->Scrolling);
}

// ---- Settings file

class VelmGridState : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Held in an optional so that it can be built in SetUp, from the finished directory, and dropped
  // in TearDown while the directory still exists.
  std::optional<ScopedEnv> env;
  // Points the configuration directory at a temporary one, so that each test starts without saved
  // keys and leaves the user's settings alone.
  void SetUp() override { env.emplace("XDG_CONFIG_HOME", dir.filePath("config").toStdString()); }
  void TearDown() override { env.reset(); }
  // Reads the section in which SaveVelmGridState puts the state of this form; put writes to the
  // same one, so a test can plant values for ReadVelmGridState.
  static QString get(const QString& key) { return SafeReadStringSetting("QWidget", key); }
  static void put(const QString& key, const QString& value) { SafeWriteStringSetting("QWidget", key, value); }
};

TEST_F(VelmGridState, SaveAndReadRestoreWidthsOrdersAndSequence) {
  Form f;
  TKGridColumn* a = f.AddColumn("a", "A", 60);
  TKGridColumn* b = f.AddColumn("b", "B", 70);
  f.grid->AddFakeColumn();
  f.grid->SetRowCount(3);
  const char* values[] = {"b", "c", "a"};
  for (int r = 0; r < 3; ++r) f.grid->SetCell(0, r, values[r]);
  b->SetSortOrder(TColumnSorting::csDsc);
  SaveVelmGridState(f.grid);
  // One number for each column, the filler included: 0 is unsorted, 1 ascending, 2 descending. The
  // sequence holds column indexes instead, so its single 1 means column b.
  EXPECT_EQ(get("sgDevices_ColumnSort"), "0,2,0");
  EXPECT_EQ(get("sgDevices_ColumnWidths"), QString("60,70,%1").arg(f.grid->FakeColumn()->Width()));
  EXPECT_EQ(get("sgDevices_ColumnSortSequence"), "1");

  // The planted texts mix good and bad entries. The filler is given order 2 but stays unsorted.
  // The x leaves b at 70. From the sequence 0,7,1,-1,0 the indexes 7 and -1 are out of range and
  // the second 0 is a repeat, so a and b remain, in that order. Column b keeps its place there
  // even though its own order is none.
  put("sgDevices_ColumnSort", "1,0,2");
  put("sgDevices_ColumnWidths", "90,x,5");
  put("sgDevices_ColumnSortSequence", "0,7,1,-1,0");
  ReadVelmGridState(f.grid);
  EXPECT_EQ(a->Width(), 90);
  EXPECT_EQ(b->Width(), 70);
  EXPECT_EQ(a->SortOrder(), TColumnSorting::csAsc);
  EXPECT_EQ(b->SortOrder(), TColumnSorting::csNone);
  EXPECT_EQ(f.grid->FakeColumn()->SortOrder(), TColumnSorting::csNone);
  ASSERT_EQ(f.grid->SortedColumns().Count(), 2);
  EXPECT_EQ(f.grid->SortedColumns()[0], a);
  EXPECT_EQ(f.grid->SortedColumns()[1], b);
  EXPECT_TRUE(f.grid->AutoSort());
  EXPECT_EQ(f.grid->Cells(0, 0), "a");  // re-sorted by the restored sequence
  EXPECT_EQ(f.grid->Cells(0, 2), "c");
}

TEST_F(VelmGridState, MissingKeysChangeNothing) {
  Form f;
  TKGridColumn* a = f.AddColumn("a", "A", 60);
  a->SetSortOrder(TColumnSorting::csAsc);
  // With no keys stored, reading must not fall back to defaults: the width and the sort order set
  // above both stay.
  ReadVelmGridState(f.grid);
  EXPECT_EQ(a->Width(), 60);
  EXPECT_EQ(a->SortOrder(), TColumnSorting::csAsc);
  EXPECT_EQ(f.grid->SortedColumns().Count(), 1);
}

// ---- Helpers

TEST(VelmUtils, SplitString2) {
  struct Case {
    const char* src;
    bool trim;
    int count;
    std::vector<QString> dest;
  } cases[] = {{"a;;b;", false, 2, {"a", "b", "", ""}}, {"a;;b;", true, 2, {"a", "b"}}, {"", false, 0, {""}},
               {"", true, 0, {}}, {";x", false, 1, {"x", ""}}};
  for (const auto& c : cases) {
    // Starts with an old entry to show that the function replaces the array instead of adding to
    // it.
    TStringArray dest{"junk"};
    // The count covers the non-empty pieces only. Splitting a;;b; without trimming gives four
    // entries but a count of 2; with trimming, the two empty ones go as well. An empty source
    // yields one empty entry, or none when trimmed.
    EXPECT_EQ(SplitString2(c.src, dest, ';', c.trim), c.count) << c.src;
    EXPECT_EQ(dest, c.dest) << c.src;
  }
}

TEST(VelmUtils, FiltersAndCounts) {
  // The number limits how many characters are kept, and 0 sets no limit. When no digit is found
  // the result is 0 and not an empty string.
  EXPECT_EQ(FilterStrToIntStr("a1b2c3", 2), "12");
  EXPECT_EQ(FilterStrToIntStr("abc", 0), "0");
  EXPECT_EQ(FilterStr("a1b2", TCharSet::Range('a', 'z'), 0), "ab");
  QString bad;
  // The last argument receives the characters that are not allowed, and a successful check empties
  // it, so an earlier finding does not linger.
  EXPECT_FALSE(CheckString("ab!", TCharSet::Range('a', 'z'), bad));
  EXPECT_EQ(bad, "!");
  EXPECT_TRUE(CheckString("", TCharSet::Range('a', 'z'), bad));
  EXPECT_EQ(bad, "");
  // The character lies far above the one-byte range of the set and has to be refused, not cut down
  // to a byte that might be in it.
  EXPECT_FALSE(CheckString(QString(QChar(0x263A)), TCharSet::Range('\x01', '\x7f'), bad));
  EXPECT_EQ(DelAmp("&File"), "File");
  EXPECT_EQ(DelAmp("A&&B"), "A&B");
  EXPECT_EQ(SymbolCount("a,b,,c", ','), 3);
}

TEST(VelmUtils, DatesCompareWithinAHundredthOfAMillisecond) {
  const double day = 45000.5;
  // Dates are counted in days, so seconds are divided by 86400. Five millionths of a second, 0.005
  // ms, still counts as equal; a whole millisecond does not.
  EXPECT_EQ(CompareDates(day, day + 5e-6 / 86400), 0);
  EXPECT_EQ(CompareDates(day + 1e-3 / 86400, day), 1);
  EXPECT_EQ(CompareDates(day, day + 1e-3 / 86400), -1);
  EXPECT_TRUE(DateInRange(day, day, day + 1));
  EXPECT_FALSE(DateInRange(day - 1, day, day + 1));
  // Whole days of the date, hours to seconds of the time; milliseconds dropped.
  const double t = (10 * 3600 + 20 * 60 + 30 + 0.75) / 86400.0;
  EXPECT_DOUBLE_EQ(ExtractDateTime(45000.9, t), 45000 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
  // For a negative date the time is subtracted: the whole part stays -2 and the fraction grows
  // away from zero.
  EXPECT_DOUBLE_EQ(ExtractDateTime(-2.0, t), -2 - (10 * 3600 + 20 * 60 + 30) / 86400.0);
  QDateTimeEdit d(QDateTime(QDate(2026, 3, 4), QTime(23, 0)));
  QDateTimeEdit tm(QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3, 400)));
  // Only the day of the first editor and the time of the second count: 23:00, the year 2000 and
  // the 400 milliseconds all fall away.
  EXPECT_EQ(DaysToDateTime(ExtractDateTime(&d, &tm)), QDateTime(QDate(2026, 3, 4), QTime(1, 2, 3)));
}

TEST(VelmUtils, RemovingForbiddenTypedCharacterKeepsCaretAtEnd) {
  QLineEdit e;
  e.setText("ab!");
  e.setCursorPosition(3);
  EXPECT_EQ(RemoveRestrictedSymbolsFromEditControl(&e, TCharSet::Range('a', 'z')), "ab");
  EXPECT_EQ(e.text(), "ab");
  EXPECT_EQ(e.cursorPosition(), 2);
  e.setText("1ab");
  e.setCursorPosition(3);
  // The removed character stood before the caret, so the caret goes from 3 to 2 and stays behind
  // the b.
  RemoveRestrictedSymbolsFromEditControl(&e, TCharSet::Range('a', 'z'));
  EXPECT_EQ(e.cursorPosition(), 2);
}

TEST(VelmUtils, GridWidthsStretchAndAutofit) {
  Form f;
  f.AddColumn("a", "A", 50);
  f.AddColumn("b", "B", 50);
  f.grid->SetRowCount(1);
  const int total = GetGridWidth(f.grid);
  // Two columns and five free pixels: 2.5 rounds to 2, the rest goes to the second column.
  f.grid->resize(total + 5, f.grid->height());
  StretchGridColumns(f.grid);
  EXPECT_EQ(f.grid->ColWidths(0), 52);
  EXPECT_EQ(f.grid->ColWidths(1), 53);
  AjustColWith(f.grid, 0, "x");
  EXPECT_EQ(f.grid->ColWidths(0), 52);  // never shrinks
  f.grid->SetCell(0, 0, "wide wide wide text");
  // Sizes each column to its widest text plus 4 pixels. The caption counts too, but without the
  // extra room that a double-click on the border gives it. Column 1 has no cell text, so its
  // caption decides.
  AutofitGridColumns(f.grid);
  EXPECT_EQ(f.grid->ColWidths(0), QFontMetrics(f.grid->font()).horizontalAdvance("wide wide wide text") + 4);
  EXPECT_EQ(f.grid->ColWidths(1), QFontMetrics(f.grid->font()).horizontalAdvance("B") + 4);  // may shrink
}

// ---- Screenshot

TEST(VelmStringGridScreen, PopulatedGridMatchesStoredPicture) {
  Form f;
  // Themes are off and the font is fixed in pixels, so that the picture does not change with the
  // desktop's style.
  f.grid->SetUseThemes(false);
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  f.grid->setFont(font);
  TFont header{font, clWindowText};
  header.Font.setBold(true);
  f.grid->SetHeaderFont(header);
  f.grid->SetFixedFont(TFont{font, clWindowText});
  TKGridColumn* name = f.AddColumn("name", "Name", 110);
  f.AddColumn("number", "Number", 80)->SetAlignment(TAlignment::taRightJustify);
  f.AddColumn("state", "State", 90);
  // The three columns take 280 of the grid's 400 pixels; the filler covers what is left on the
  // right.
  f.grid->AddFakeColumn();
  name->SetHeaderFont(header);
  const char* rows[][3] = {{"Reception", "100", "idle"}, {"Sales & support", "200", "busy"},
                           {"Warehouse with a very long name", "3", "idle"}, {"Night line", "40", "off"}};
  f.grid->SetRowCount(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) f.grid->SetCell(c, r, rows[r][c]);
  f.grid->SetCellType(1, 3, TValueType::vtInteger);
  // Colours a single cell, so the picture also shows that the handler's colour reaches that cell
  // and no other.
  f.grid->OnGetCellProps = [](QObject*, int col, int row, TKCellProperties& p) {
    if (col == 2 && row == 1) p.Color = 0xFFFFC0C0;
  };
  name->SetSortOrder(TColumnSorting::csAsc);
  f.Show();
  f.grid->SetRow(1);
  f.grid->clearFocus();
  // Work still queued from the changes above is finished before the final repaint, so the picture
  // shows the settled state.
  QApplication::processEvents();
  f.grid->repaint();
  EXPECT_TRUE(screentest::MatchesStored(f.grid, "string_grid"));
}

}  // namespace
