// Typed string grid: data model, row operations, cells and types, column storage and its
// persistence, sorting, quick search, multi-row selection, header clicks, the filler column,
// editing filters, cell button and combo, and the colour roles of drawing.
#include "VelmSortedGrid.h"
#include "VelmUtils.h"
#include "qtvcl/Clock.h"
#include "qtvcl/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace VelmGrid;

namespace {

// A hidden top-level window with a grid in it, plus helpers that speak in visible column numbers
// and data rows. The window owns the grid as its Qt parent, so the raw pointer needs no delete;
// form must stay declared before grid, whose initialiser uses it.
struct Form {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  TVelmStringGrid* grid = new TVelmStringGrid(form.get());
  Form() {
    form->resize(420, 260);
    grid->setGeometry(0, 0, 400, 240);
  }
  void Show() {
    form->show();
    // Inside a helper ASSERT_TRUE returns from Show alone, so the calling test goes on even when
    // the window was not exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    grid->setFocus();
  }
  TKGridColumn* AddColumn(const QString& name, const QString& caption, int width = 80) {
    TKGridColumn* c = grid->Columns()->Add();
    c->SetName(name);
    c->SetCaption(caption);
    c->SetWidth(width);
    return c;
  }
  // Rows from a table of texts, one column per entry.
  void Fill(const std::vector<std::vector<QString>>& rows) {
    // The row count comes first, because SetCell throws "Wrong row index" for a row that does not
    // exist yet.
    grid->SetRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) grid->SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  }
  QPoint CellCenter(int col, int dataRow) { return grid->CellRect(col, dataRow).center(); }
  // The base class counts the header as row 0, so data row r is its row r + 1. The qualified call
  // asks for the header's rectangle, which a data row number cannot name.
  QPoint HeaderCenter(int col) { return grid->TStringGrid::CellRect(col, 0).center(); }
  // The click goes to the viewport, the child widget that receives the mouse in a Qt scroll area,
  // and CellRect is measured in its coordinates.
  void Click(int col, int dataRow, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, CellCenter(col, dataRow));
  }
  void ClickHeader(int col) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, HeaderCenter(col)); }
  QStringList ColumnTexts(int col) {
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r) out << grid->Cells(col, r);
    return out;
  }
};

// Runs f and returns the message of the exception it throws, or an empty text when it throws none,
// so one EXPECT_EQ covers both outcomes. Something thrown that is not a std::exception passes
// through to the test framework.
template <typename F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// ---- Data model and rows

TEST(KStringGridModel, NewGridIsEmptyWithPlaceholderRow) {
  Form f;
  EXPECT_EQ(f.grid->RowCount(), 0);
  EXPECT_EQ(f.grid->Row(), -1);
  EXPECT_TRUE(f.grid->Empty());
  EXPECT_TRUE(f.grid->EmptyCols());
  // The base grid keeps two rows even without data: the header and one blank placeholder. RowCount
  // of the typed grid leaves both out, hence 0 against 2.
  EXPECT_EQ(f.grid->TStringGrid::RowCount(), 2);
  // The column is checked before the row. With neither present the column error is reported, and
  // once a column exists the same call complains about the row.
  EXPECT_EQ(ErrorOf([&] { f.grid->Cells(0, 0); }), "Wrong column index");
  f.AddColumn("a", "A");
  EXPECT_EQ(ErrorOf([&] { f.grid->Cells(0, 0); }), "Wrong row index");
  // Options and type may be asked for a cell that has no row and then give the defaults, unlike
  // Cells, which throws.
  EXPECT_EQ(f.grid->CellOptions(0, 0), 0);
  EXPECT_EQ(f.grid->CellType(0, 0), TValueType::vtString);
  EXPECT_EQ(ErrorOf([&] { f.grid->SetCol(0); }), "");
}

TEST(KStringGridModel, IndexChecksOnCellsAndRowData) {
  Form f;
  f.AddColumn("a", "A");
  f.AddColumn("b", "B");
  f.grid->SetRowCount(3);
  // With two columns and three rows, (1, 2) is the last valid cell; the others are one past an end
  // or one before the start. Reading and writing must report the same error.
  struct Case {
    int col, row;
    const char* error;
  } cases[] = {{0, 3, "Wrong row index"}, {0, -1, "Wrong row index"}, {2, 0, "Wrong column index"},
               {-1, 0, "Wrong column index"}, {1, 2, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { f.grid->Cells(c.col, c.row); }), c.error) << c.col << "," << c.row;
    EXPECT_EQ(ErrorOf([&] { f.grid->SetCell(c.col, c.row, "x"); }), c.error) << c.col << "," << c.row;
  }
  EXPECT_EQ(ErrorOf([&] { f.grid->RowData(3); }), "Wrong row index");
  // A grid with no columns at all has its own message for SetCol, distinct from the one for an
  // index out of range.
  TKStringGrid empty;
  EXPECT_EQ(ErrorOf([&] { empty.SetCol(0); }), "Column list is empty");
}

TEST(KStringGridModel, SetRowCountGrowsAndReturnsToPlaceholder) {
  Form f;
  f.AddColumn("a", "A");
  f.AddColumn("b", "B");
  f.grid->SetRowCount(5);
  EXPECT_EQ(f.grid->RowCount(), 5);
  // The first rows to arrive move the current row from -1 to 0.
  EXPECT_EQ(f.grid->Row(), 0);
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(f.grid->Cells(c, r), "");
      EXPECT_EQ(f.grid->CellType(c, r), TValueType::vtString);
      // Rows made by SetRowCount start with a null data pointer as well as empty texts.
      EXPECT_EQ(f.grid->RowData(r), nullptr);
    }
  f.grid->SetRowCount(0);
  EXPECT_TRUE(f.grid->EmptyRows());
  EXPECT_EQ(f.grid->TStringGrid::RowCount(), 2);
}

TEST(KStringGridModel, DeleteRowsShiftsRowObjectsAndDeselects) {
  Form f;
  f.AddColumn("a", "A");
  f.Fill({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  // Only the addresses of these ints matter: each marks one row, so the checks can tell where a
  // row went.
  int objs[5];
  for (int i = 0; i < 5; ++i) f.grid->SetRowObject(i, &objs[i]);
  f.grid->SetMultiRowSelect(true);
  f.grid->SelectRow(2, true);
  f.grid->SelectRow(4, true);
  // Both arguments are row numbers and the range is inclusive: 1 to 2 removes B and C. D moves
  // from row 3 to 1 and E from row 4 to 2, each with its object.
  f.grid->DeleteRows(1, 2);
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"A", "D", "E"}));
  EXPECT_EQ(f.grid->RowObject(0), &objs[0]);
  EXPECT_EQ(f.grid->RowObject(1), &objs[3]);
  EXPECT_EQ(f.grid->RowObject(2), &objs[4]);
  // Asking for the object of a row past the end gives null instead of an error, and the old
  // pointers of rows 3 and 4 must not linger there.
  EXPECT_EQ(f.grid->RowObject(3), nullptr);
  EXPECT_EQ(f.grid->RowObject(4), nullptr);
  EXPECT_FALSE(f.grid->IsRowSelected(1));
  // The row that was selected after the range still names the same data (E).
  EXPECT_EQ(f.grid->SelectedRowCount(), 1);
  EXPECT_EQ(f.grid->SelectedRows(0), 2);
  f.grid->DeleteRows(0, 2);
  EXPECT_TRUE(f.grid->EmptyRows());
}

// Rows after a deleted range keep their own heights; the freed places do not pass theirs on.
TEST(KStringGridModel, DeleteRowsKeepsTheHeightsOfTheRowsAfterThem) {
  Form f;
  f.AddColumn("a", "A");
  f.Fill({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
  const int plain = f.grid->DefaultRowHeight();
  // RowHeights uses the base grid's numbering, so the + 1 steps over the header.
  f.grid->SetRowHeights(1 + 1, 40);  // B
  f.grid->SetRowHeights(3 + 1, 60);  // D
  f.grid->DeleteRows(0, 1);          // A and B
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"C", "D", "E"}));
  EXPECT_EQ(f.grid->RowHeights(0 + 1), plain);
  // D was data row 3 and is data row 1 once two rows above it are gone; its height of 60 has to
  // travel with it.
  EXPECT_EQ(f.grid->RowHeights(1 + 1), 60);
  EXPECT_EQ(f.grid->RowHeights(2 + 1), plain);
  f.grid->DeleteRows(0, 2);
  // Data row 1 last belonged to D with height 60. A row created in that place must start with the
  // default height, not the one left behind.
  f.grid->AddRows(2);
  EXPECT_EQ(f.grid->RowHeights(1 + 1), plain);
}

TEST(KStringGridModel, InsertExchangeAndMoveKeepRowsTogether) {
  Form f;
  f.AddColumn("a", "A");
  f.AddColumn("b", "B");
  f.Fill({{"1", "x"}, {"2", "y"}, {"3", "z"}});
  int o[3];
  // The row object and the row data are two separate pointers per row. Both are set, so a step
  // that moves only one of them shows up below.
  for (int i = 0; i < 3; ++i) {
    f.grid->SetRowObject(i, &o[i]);
    f.grid->SetRowData(i, &o[i]);
  }
  // The new blank row takes place 1 and the old rows 1 and 2 move down, taking their pointers with
  // them.
  f.grid->InsertRow(1);
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"1", "", "2", "3"}));
  EXPECT_EQ(f.grid->RowObject(1), nullptr);
  EXPECT_EQ(f.grid->RowObject(2), &o[1]);
  EXPECT_EQ(f.grid->RowData(1), nullptr);
  // Column b reads x, "", y, z before the exchange and z, "", y, x after it; the two rows between
  // the ends stay put.
  f.grid->ExchangeRows(0, 3);
  EXPECT_EQ(f.ColumnTexts(1), QStringList({"z", "", "y", "x"}));
  EXPECT_EQ(f.grid->RowObject(0), &o[2]);
  EXPECT_EQ(f.grid->IndexOfRowData(&o[0]), 3);
  std::vector<std::pair<int, int>> moved;
  f.grid->OnRowMoved = [&](QObject*, int a, int b) { moved.emplace_back(a, b); };
  // A move shifts the rows in between where an exchange would not: column a goes from 3, "", 2, 1
  // to 1, 3, "", 2.
  f.grid->MoveRow(3, 0);
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"1", "3", "", "2"}));
  EXPECT_EQ(f.grid->RowData(0), &o[0]);
  EXPECT_EQ(f.grid->RowObject(0), &o[0]);
  // The handler is set just before MoveRow, and one move gives one report with the old and the new
  // row.
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], std::make_pair(3, 0));
}

TEST(KStringGridModel, HiddenColumnKeepsValuesAndReceivesNewRows) {
  Form f;
  TKGridColumn* a = f.AddColumn("a", "A");
  f.AddColumn("b", "B");
  f.AddColumn("c", "C");
  f.Fill({{"a0", "b0", "c0"}});
  a->SetVisible(false);
  EXPECT_EQ(f.grid->VisibleColumns().Count(), 2);
  EXPECT_EQ(f.grid->TStringGrid::ColCount(), 2);
  // Cell columns are numbered over the visible columns, so hiding the first one makes b column 0.
  EXPECT_EQ(f.grid->Cells(0, 0), "b0");
  f.grid->AddRow();
  // A hidden column must grow with the rows too; otherwise its values would no longer line up with
  // the rows when it is shown again.
  EXPECT_EQ(a->ValueCount(), 2);
  a->SetVisible(true);
  EXPECT_EQ(f.grid->Cells(0, 0), "a0");
}

TEST(KStringGridModel, ClearAllReturnsToEmptyState) {
  Form f;
  f.AddColumn("a", "A");
  f.Fill({{"1"}, {"2"}});
  f.grid->SetMultiRowSelect(true);
  f.grid->SelectAll();
  f.grid->ClearAll();
  EXPECT_TRUE(f.grid->EmptyRows());
  EXPECT_EQ(f.grid->SelectedRowCount(), 0);
  // ClearAll empties the values but leaves the column itself in the collection.
  EXPECT_EQ(f.grid->Columns()->Items(0)->ValueCount(), 0);
}

TEST(KStringGridModel, SetColBelowFixedColsIsIgnored) {
  Form f;
  for (int i = 0; i < 3; ++i) f.AddColumn(QString("c%1").arg(i), "C");
  f.grid->SetFixedCols(1);
  f.grid->SetRowCount(2);
  f.grid->SetCol(2);
  // Column 0 is fixed now, so the request is dropped without an error and the current column stays
  // 2.
  f.grid->SetCol(0);
  EXPECT_EQ(f.grid->Col(), 2);
  EXPECT_TRUE(f.grid->Columns()->Items(0)->Fixed());
  // Fixed columns never take every visible column.
  f.grid->SetFixedCols(5);
  // Of three visible columns at most two can be fixed: the 5 is cut down to 2.
  EXPECT_EQ(f.grid->TStringGrid::FixedCols(), 2);
}

// ---- Column storage

TEST(KStringGridText, CommaTextRoundTrips) {
  // The stored form puts each line of the text into one comma-separated item. Items with a blank,
  // comma or quote are put in quotes and inner quotes are doubled; a line break at the end leaves
  // an empty last item, so "a" plus a break becomes "a,".
  struct Case {
    QString text, stored;
  } cases[] = {
      {"line 1\r\nline 2", "\"line 1\",\"line 2\""},
      {"a,b", "\"a,b\""},
      {"", ""},
      {"plain", "plain"},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\nb", "a,b"},
      {"a\r\n", "a,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToComma(c.text), c.stored) << c.text.toStdString();
    // Reading back gives CR LF for each line break, whichever kind went in. The expected text is
    // first reduced to bare LF and then widened; widening directly would turn an existing CR LF
    // into CR CR LF.
    EXPECT_EQ(CommaToString(c.stored), QString(c.text).replace("\r\n", "\n").replace("\n", "\r\n"))
        << c.stored.toStdString();
  }
  // An empty item between two commas is a line of its own and must not be skipped.
  EXPECT_EQ(CommaToString("a,,b"), "a\r\n\r\nb");
  // A blank outside quotes is dropped and does not start a new line, which is why storing has to
  // quote items that contain blanks.
  EXPECT_EQ(CommaToString("a b"), "ab");
}

// A NUL between items counts as a blank: it once made the splitter add empty items forever.
TEST(KStringGridText, CommaTextItemsTreatANulAsABlank) {
  const QString text = QStringLiteral("a,") + QChar(0) + QStringLiteral("b");
  EXPECT_EQ(CommaTextItems(text), QStringList({"a", "b"}));
  // Blanks around an item are skipped, the comma inside quotes belongs to the text, and the
  // trailing comma yields one more empty item.
  EXPECT_EQ(CommaTextItems(QStringLiteral(" \"x,y\" , z,")), QStringList({"x,y", "z", ""}));
}

// Leading blanks and a sign are accepted, and no digits at all gives 0. Eleven nines do not fit an
// int, nor do ten, so the longest prefix that fits is nine nines: 999999999.
TEST(KStringGridText, SafeStrToIntTakesLongestLeadingNumber) {
  struct Case {
    const char* s;
    int v;
  } cases[] = {{"12ab", 12}, {"abc", 0}, {"-", 0}, {"  -7x", -7}, {"", 0}, {"+5", 5}, {"99999999999", 999999999}};
  for (const auto& c : cases) EXPECT_EQ(SafeStrToInt(c.s), c.v) << c.s;
}

TEST(KStringGridColumns, ValueStorageFollowsType) {
  Form f;
  TKGridColumn* c = f.AddColumn("a", "A");
  f.grid->SetRowCount(3);
  c->SetValue(0, "line 1\r\nline 2");
  // A string cell keeps several lines in the comma form and GetValue turns them back, so
  // StoredText and GetValue differ on purpose.
  EXPECT_EQ(c->StoredText(0), "\"line 1\",\"line 2\"");
  EXPECT_EQ(c->GetValue(0), "line 1\r\nline 2");
  c->SetValueType(1, TValueType::vtInteger);
  c->SetValue(1, "12ab");
  EXPECT_EQ(c->StoredText(1), "12");
  // An integer cell cannot be empty: clearing it stores "0".
  c->SetValue(1, "");
  EXPECT_EQ(c->StoredText(1), "0");
  c->SetValue(2, "007");
  // Changing the type converts the stored text itself, so "007" becomes "7". Going back to the
  // string type does not bring the zeros back.
  c->SetValueType(2, TValueType::vtInteger);
  EXPECT_EQ(c->GetValue(2), "7");
  c->SetValueType(2, TValueType::vtString);
  EXPECT_EQ(c->GetValue(2), "7");
  // Read-only excludes the button: of the two flags passed together only voReadOnly is kept.
  c->SetValueOptions(1, voButton | voReadOnly);
  EXPECT_EQ(c->ValueOptions(1), voReadOnly);
  c->SetValueType(0, TValueType::vtPattern);
  // Setting a pattern cell from code stores the text as given, with the small x. The upper-casing
  // and filtering belong to the editor.
  c->SetValue(0, "1x");
  EXPECT_EQ(c->StoredText(0), "1x");
}

TEST(KStringGridColumns, NamesAreUniqueIgnoringCase) {
  Form f;
  TKGridColumn* a = f.AddColumn("Name", "A");
  TKGridColumn* b = f.AddColumn("Other", "B");
  // The refused rename leaves the old name in place.
  EXPECT_EQ(ErrorOf([&] { b->SetName("NAME"); }), "Column name \"NAME\" already exists");
  EXPECT_EQ(b->Name(), "Other");
  // A column is not compared with itself, so changing only the case of its own name is allowed.
  EXPECT_EQ(ErrorOf([&] { a->SetName("NAME"); }), "");
  EXPECT_EQ(f.grid->Columns()->ColumnByName("name"), a);
  EXPECT_EQ(ErrorOf([&] { a->SetGridIndex(-1); }), "Wrong column index");
}

TEST(KStringGridColumns, WidthOfHiddenColumnAppliesWhenShown) {
  Form f;
  f.AddColumn("a", "A", 50);
  TKGridColumn* b = f.AddColumn("b", "B", 60);
  b->SetVisible(false);
  // The grid has no column to apply this width to while b is hidden. The column remembers 120 and
  // hands it over when it is shown.
  b->SetWidth(120);
  EXPECT_EQ(f.grid->TStringGrid::ColCount(), 1);
  b->SetVisible(true);
  EXPECT_EQ(f.grid->ColWidths(1), 120);
}

TEST(KStringGridColumns, SaveToStrings) {
  Form f;
  QStringList lines;
  f.grid->Columns()->SaveToStrings(lines);
  EXPECT_EQ(lines, QStringList({"[Columns]", ""}));
  TKGridColumn* c = f.AddColumn("Name", "User", 120);
  c->SetColor(0xFF0000FF);
  // The list still holds the first result here. Saving replaces it, since "[Columns]" is expected
  // only once.
  f.grid->Columns()->SaveToStrings(lines);
  // First the names, then one section per column, each block closed by an empty line. Colours are
  // written as signed 32-bit numbers, so 0xFF0000FF appears as -16776961.
  EXPECT_EQ(lines, QStringList({"[Columns]", "Name", "", "[Column:Name]", "Index=0", "Caption=User",
                                QString("Color=%1").arg(qint32(0xFF0000FF)), "SortOrder=0", "Visible=1", "Width=120", ""}));
}

TEST(KStringGridColumns, LoadFromRegistryOptions) {
  QTemporaryDir dir;
  qtvcl::Registry::SetFileName(dir.filePath("registry.ini"));
  {
    qtvcl::Registry reg;
    // The stored set overlaps the grid's columns only in part: a is in both, extra is only stored
    // and b is only in the grid.
    for (const char* name : {"a", "extra"}) {
      reg.OpenKey(QString("\\Grid\\Cols\\%1").arg(name), true);
      reg.WriteInteger("Index", 0);
      reg.WriteString("Caption", QString("cap %1").arg(name));
      reg.WriteInteger("Color", 255);
      reg.WriteInteger("SortOrder", 0);
      reg.WriteInteger("Visible", 1);
      reg.WriteInteger("Width", 77);
      reg.CloseKey();
    }
  }
  // Starting from a and b, an update changes a and ignores extra (2), an adding update also takes
  // extra (3), and a renewal ends with 2 as well, which matches the two stored columns.
  struct Case {
    TKColumnsLoadOptions opt;
    int count;
  } cases[] = {{TKColumnsLoadOptions::loUpdate, 2}, {TKColumnsLoadOptions::loAddUpdate, 3}, {TKColumnsLoadOptions::loRenew, 2}};
  for (const auto& c : cases) {
    Form f;
    f.AddColumn("a", "A", 40);
    f.AddColumn("b", "B", 40);
    f.grid->Columns()->LoadFromRegistry("Grid\\Cols", c.opt);
    EXPECT_EQ(f.grid->Columns()->Count(), c.count);
    // Columns are looked up by name after the load and not through pointers kept from before it.
    EXPECT_EQ(f.grid->Columns()->ColumnByName("a")->Caption(), "cap a");
    EXPECT_EQ(f.grid->Columns()->ColumnByName("a")->Width(), 77);
  }
  Form f;
  f.AddColumn("a", "A");
  // A missing key is no error and leaves the columns as they were.
  f.grid->Columns()->LoadFromRegistry("No\\Such\\Key", TKColumnsLoadOptions::loUpdate);
  EXPECT_EQ(f.grid->Columns()->Items(0)->Caption(), "A");
  // A column key without its values stops the load; the bulk-loading flag is cleared.
  {
    qtvcl::Registry reg;
    reg.OpenKey("\\Grid\\Broken\\a", true);
    reg.WriteString("Caption", "x");
  }
  EXPECT_THROW(f.grid->Columns()->LoadFromRegistry("Grid\\Broken", TKColumnsLoadOptions::loUpdate), qtvcl::ERegistryException);
  EXPECT_FALSE(f.grid->BulkLoading());
  // The file name is set for the whole process, and the temporary directory is removed when this
  // test ends, so the name must not be left pointing into it.
  qtvcl::Registry::SetFileName(QString());
}

// ---- Sorting and quick search

TEST(KStringGridSort, CaseInsensitiveAndHandlerOverrides) {
  Form f;
  TKGridColumn* c = f.AddColumn("a", "A");
  f.Fill({{"b"}, {"A"}, {"c"}});
  // Setting an order sorts the rows at once; no separate Sort call is needed.
  c->SetSortOrder(TColumnSorting::csAsc);
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"A", "b", "c"}));
  c->SetSortOrder(TColumnSorting::csDsc);
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"c", "b", "A"}));
  f.Fill({{"10"}, {"9"}, {"100"}});
  c->SetSortOrder(TColumnSorting::csAsc);
  // Values are compared as text, so "100" comes before "9".
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"10", "100", "9"}));
  // The handler gets the sorted columns and two row numbers and decides by writing result, which
  // replaces the text comparison.
  f.grid->OnCompareRows = [&](const TKGridColumnList& cols, int a, int b, int& result) {
    result = CompareInt(cols[0]->GetValue(a).toInt(), cols[0]->GetValue(b).toInt());
  };
  // The column's order does not change here, so the rows are sorted again explicitly to bring the
  // handler into play.
  f.grid->Sort();
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"9", "10", "100"}));
}

TEST(KStringGridSort, EqualRowsAreNeverExchanged) {
  Form f;
  TKGridColumn* c = f.AddColumn("a", "A");
  f.grid->SetRowCount(40);
  int data[40];
  for (int i = 0; i < 40; ++i) {
    // With equal texts only the data pointers can show whether two rows traded places.
    f.grid->SetCell(0, i, "same");
    f.grid->SetRowData(i, &data[i]);
  }
  c->SetSortOrder(TColumnSorting::csAsc);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(f.grid->RowData(i), &data[i]);
}

TEST(KStringGridSort, LargeSortOrdersEveryRow) {
  Form f;
  TKGridColumn* c = f.AddColumn("a", "A");
  const int n = 5000;
  f.grid->SetRowCount(n);
  // 7919 and 5000 share no factor, so the products modulo 5000 hit each value from 0 to 4999
  // exactly once in a scattered order: 0, 2919, 838 and so on. The padding to five digits makes
  // text order equal number order.
  for (int i = 0; i < n; ++i) f.grid->SetCell(0, i, QString::number((i * 7919) % n).rightJustified(5, '0'));
  c->SetSortOrder(TColumnSorting::csAsc);
  // ASSERT stops at the first wrong row instead of reporting up to 5000 of them.
  for (int i = 0; i < n; ++i) ASSERT_EQ(f.grid->Cells(0, i), QString::number(i).rightJustified(5, '0'));
}

TEST(KStringGridSort, HeaderClicksToggleAndMoveTheSort) {
  Form f;
  TKGridColumn* a = f.AddColumn("a", "A");
  TKGridColumn* b = f.AddColumn("b", "B");
  f.Fill({{"2", "x"}, {"1", "z"}, {"3", "y"}});
  f.Show();
  std::vector<int> clicks;
  f.grid->OnHeaderClick = [&](QObject*, int col) { clicks.push_back(col); };
  // Clicks switch between ascending and descending and never return to unsorted. A click on
  // another header clears the first column's order: sorting b as x, y, z puts column a in the
  // order 2, 3, 1.
  struct Step {
    int header;
    TColumnSorting a, b;
    QStringList col0;
  } steps[] = {
      {0, TColumnSorting::csAsc, TColumnSorting::csNone, {"1", "2", "3"}},
      {0, TColumnSorting::csDsc, TColumnSorting::csNone, {"3", "2", "1"}},
      {0, TColumnSorting::csAsc, TColumnSorting::csNone, {"1", "2", "3"}},
      {1, TColumnSorting::csNone, TColumnSorting::csAsc, {"2", "3", "1"}},
  };
  for (const auto& s : steps) {
    f.ClickHeader(s.header);
    EXPECT_EQ(a->SortOrder(), s.a);
    EXPECT_EQ(b->SortOrder(), s.b);
    EXPECT_EQ(f.ColumnTexts(0), s.col0);
  }
  EXPECT_EQ(clicks, std::vector<int>({0, 0, 0, 1}));
  EXPECT_EQ(f.grid->SortedColumns().Count(), 1);
  EXPECT_EQ(f.grid->SortedColumns()[0], b);
}

TEST(KStringGridSort, HeaderPressDraggedSidewaysMovesColumnInsteadOfSorting) {
  Form f;
  TKGridColumn* a = f.AddColumn("a", "A");
  f.AddColumn("b", "B");
  f.Fill({{"2", "x"}, {"1", "z"}});
  // Column dragging is an option of the grid and has to be switched on before a header press can
  // turn into a move.
  f.grid->SetGridOptions(f.grid->GridOptions() | goColMoving);
  f.Show();
  std::vector<std::pair<int, int>> moves;
  f.grid->OnColumnMoved = [&](QObject*, int from, int to) { moves.emplace_back(from, to); };
  QWidget* vp = f.grid->viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, f.HeaderCenter(0));
  // Ten pixels from the centre of an 80-pixel column is still inside the pressed header; the next
  // move carries the drag over the other one.
  QTest::mouseMove(vp, f.HeaderCenter(0) + QPoint(10, 0));
  QTest::mouseMove(vp, f.HeaderCenter(1));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, f.HeaderCenter(1));
  EXPECT_EQ(a->SortOrder(), TColumnSorting::csNone);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_pair(0, 1));
  EXPECT_EQ(f.grid->VisibleColumns()[1], a);
  // The values travel with their column, so "2" is now read from visible column 1.
  EXPECT_EQ(f.grid->Cells(1, 0), "2");
  EXPECT_EQ(f.grid->Columns()->Items(0), a);  // the collection keeps its order
}

TEST(KStringGridSearch, TypedCharactersFindRowsWithinTheDelay) {
  // The search delay is measured on this clock, so the test advances time by hand and does not
  // wait. It is declared before the form and therefore outlives it.
  qtvcl::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
  qtvcl::Clock::Install(&clock);
  Form f;
  TKGridColumn* c = f.AddColumn("a", "A");
  f.Fill({{"apple"}, {"Banana"}, {"abacus"}, {"about"}});
  c->SetSortOrder(TColumnSorting::csAsc);  // abacus, about, apple, Banana
  f.Show();
  // Keys typed soon after each other add up and a long pause starts afresh. "a" finds abacus, "ap"
  // after 200 ms finds apple, "b" after 1500 ms finds Banana, and "bA" still matches it because
  // case is ignored. "z" matches nothing, so the row stays while the text is kept.
  struct Step {
    char key;
    int advanceMs;
    int row;
    const char* text;
  } steps[] = {{'a', 0, 0, "a"}, {'p', 200, 2, "ap"}, {'b', 1500, 3, "b"}, {'A', 100, 3, "bA"}, {'z', 2000, 3, "z"}};
  for (const auto& s : steps) {
    clock.Advance(s.advanceMs);
    QTest::keyClick(f.grid, s.key);
    EXPECT_EQ(f.grid->Row(), s.row) << s.key;
    EXPECT_EQ(f.grid->QuickSearchText(), s.text);
  }
  EXPECT_FALSE(f.grid->EditorMode());
  // The installed clock is a local variable, so it must be taken out before the function returns.
  qtvcl::Clock::Install(nullptr);
}

TEST(KStringGridSearch, WithoutSortColumnTypingStartsAnEdit) {
  Form f;
  f.AddColumn("a", "A");
  f.Fill({{"x"}});
  f.grid->SetGridOptions(f.grid->GridOptions() | goEditing);
  f.Show();
  EXPECT_FALSE(f.grid->QuickSearchMode());
  // The key goes to the grid, which opens the editor with that character in place of the old "x".
  QTest::keyClick(f.grid, 'q');
  ASSERT_TRUE(f.grid->EditorMode());
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(f.grid->Cells(0, 0), "q");
}

// ---- Multi-row selection

TEST(KStringGridSelection, MouseScriptSelectsRanges) {
  Form f;
  f.AddColumn("a", "A");
  f.grid->SetRowCount(8);
  f.grid->SetMultiRowSelect(true);
  f.Show();
  // Collects the selected rows in ascending order, whatever order they were selected in.
  auto selected = [&] {
    std::vector<int> rows;
    for (int r = 0; r < f.grid->RowCount(); ++r)
      if (f.grid->IsRowSelected(r)) rows.push_back(r);
    return rows;
  };
  // Ctrl adds a row to a single selected row and takes it away again.
  f.Click(0, 6);
  f.Click(0, 1, Qt::ControlModifier);
  EXPECT_EQ(selected(), std::vector<int>({1, 6}));
  f.Click(0, 6, Qt::ControlModifier);
  EXPECT_EQ(selected(), std::vector<int>({1}));
  // The range starts at row 1, the row still selected, and not at row 6, which was clicked last
  // but only to deselect it.
  f.Click(0, 4, Qt::ShiftModifier);
  EXPECT_EQ(selected(), std::vector<int>({1, 2, 3, 4}));
  f.Click(0, 2);
  EXPECT_EQ(selected(), std::vector<int>({2}));
  f.Click(0, 5, Qt::ShiftModifier);
  EXPECT_EQ(selected(), std::vector<int>({2, 3, 4, 5}));
  f.Click(0, 3, Qt::ControlModifier);
  EXPECT_EQ(selected(), std::vector<int>({2, 4, 5}));
  // Row 3 is the current row although Ctrl has just deselected it, so Down goes to row 4 and drops
  // the rest of the selection.
  QTest::keyClick(f.grid, Qt::Key_Down);
  EXPECT_EQ(selected(), std::vector<int>({4}));
  // Shift keeps row 4 as the start of the range, and two steps extend it to row 6.
  QTest::keyClick(f.grid, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(f.grid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selected(), std::vector<int>({4, 5, 6}));
  QWidget* vp = f.grid->viewport();
  // A plain press restarts the selection at row 1, and dragging extends it like Shift does.
  QTest::mousePress(vp, Qt::LeftButton, {}, f.CellCenter(0, 1));
  QTest::mouseMove(vp, f.CellCenter(0, 3));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, f.CellCenter(0, 3));
  EXPECT_EQ(selected(), std::vector<int>({1, 2, 3}));
}

TEST(KStringGridSort, FixedColumnEdgeDragKeepsAPositiveWidth) {
  Form f;
  TKGridColumn* fixed = f.AddColumn("a", "A", 60);
  f.AddColumn("b", "B", 80);
  f.grid->SetFixedCols(1);
  f.grid->SetRowCount(2);
  f.Show();
  std::vector<int> changed;
  f.grid->OnColumnWidthChanged = [&](QObject*, int col) { changed.push_back(col); };
  QWidget* vp = f.grid->viewport();
  // The fixed column is 60 wide and starts at the left, so its right edge is at x = 60; y = 5 lies
  // in the header.
  const QPoint edge(60, 5);
  QTest::mouseMove(vp, edge);
  // The sizing cursor set by the move shows that the grid has recognised the edge before the
  // button goes down.
  ASSERT_TRUE(f.grid->FixedSizeCursor());
  QTest::mousePress(vp, Qt::LeftButton, {}, edge);
  QTest::mouseMove(vp, edge + QPoint(15, 0));
  // This move would make the width far below zero. It is ignored, so the width of 60 + 15 = 75
  // from the move before it stands.
  QTest::mouseMove(vp, edge + QPoint(-1000, 0));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, edge + QPoint(-1000, 0));
  EXPECT_EQ(fixed->Width(), 75);
  EXPECT_EQ(changed, std::vector<int>({0}));
  EXPECT_EQ(fixed->SortOrder(), TColumnSorting::csNone);  // the press was no sorting click
}

TEST(KStringGridSort, FixedColumnEdgeDragsWithHeaderClicksOff) {
  // Header clicks off stop sorting and the pressed look, not the resizing of fixed columns.
  Form f;
  TKGridColumn* fixed = f.AddColumn("a", "A", 60);
  f.AddColumn("b", "B", 80);
  f.grid->SetFixedCols(1);
  f.grid->SetHeaderClickable(false);
  f.grid->SetRowCount(2);
  f.Show();
  QWidget* vp = f.grid->viewport();
  const QPoint edge(60, 5);
  QTest::mouseMove(vp, f.CellCenter(1, 1));  // the first move into a new window only enters it
  QTest::mouseMove(vp, edge);
  ASSERT_TRUE(f.grid->FixedSizeCursor());
  QTest::mousePress(vp, Qt::LeftButton, {}, edge);
  QTest::mouseMove(vp, edge + QPoint(25, 0));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, edge + QPoint(25, 0));
  EXPECT_EQ(fixed->Width(), 85);
  // A click on a header still sorts nothing.
  f.ClickHeader(1);
  EXPECT_EQ(f.grid->VisibleColumns().Items(1)->SortOrder(), TColumnSorting::csNone);
}

TEST(KStringGridSort, HiddenHeaderRowLeavesItsBandToTheFirstRows) {
  // A header row of height 0 takes no clicks: a press in the top pixels selects the first data
  // row, and a press on the current cell there edits it.
  Form f;
  TKGridColumn* a = f.AddColumn("a", "A");
  TKGridColumn* b = f.AddColumn("b", "B");
  f.Fill({{"2", "x"}, {"1", "z"}, {"3", "y"}});
  f.grid->SetGridOptions(f.grid->GridOptions() | goEditing);
  f.grid->SetRowHeights(0, 0);
  f.Show();
  int headerClicks = 0;
  f.grid->OnHeaderClick = [&](QObject*, int) { ++headerClicks; };
  QWidget* vp = f.grid->viewport();
  const QRect first = f.grid->CellRect(1, 0);
  // With the header at height 0 the first data row begins at the top of the viewport, give or take
  // one pixel.
  ASSERT_LE(first.top(), 1);
  for (int y : {first.top() + 1, 9, 17}) {
    // The current cell is put elsewhere before each click, so the click has to select and must not
    // edit. After the loop the cell at column 1, row 0 is current, and the next click there opens
    // the editor.
    f.grid->SetRow(2);
    f.grid->SetCol(0);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(first.left() + 10, y));
    EXPECT_EQ(f.grid->Row(), 0) << y;
    EXPECT_EQ(f.grid->Col(), 1) << y;
    EXPECT_FALSE(f.grid->EditorMode()) << y;
  }
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(first.left() + 10, 5));
  ASSERT_TRUE(f.grid->EditorMode());
  EXPECT_EQ(f.grid->InplaceEditor()->text(), "x");
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Escape);
  EXPECT_EQ(headerClicks, 0);
  EXPECT_EQ(a->SortOrder(), TColumnSorting::csNone);
  EXPECT_EQ(b->SortOrder(), TColumnSorting::csNone);
  EXPECT_EQ(f.ColumnTexts(0), QStringList({"2", "1", "3"}));
}

TEST(KStringGridSort, ShownHeaderSortsOverItsWholeHeight) {
  // The header band is the header row as drawn: its default height or one of its own.
  for (int height : {-1, 30}) {
    Form f;
    TKGridColumn* a = f.AddColumn("a", "A");
    f.Fill({{"2"}, {"1"}, {"3"}});
    if (height >= 0) f.grid->SetRowHeights(0, height);
    f.Show();
    int headerClicks = 0;
    f.grid->OnHeaderClick = [&](QObject*, int) { ++headerClicks; };
    const QRect header = f.grid->TStringGrid::CellRect(0, 0);
    // Clicking near the header's bottom edge catches a band that is computed shorter than the
    // drawn row, as could happen with the custom height of 30.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(header.center().x(), header.bottom() - 1));
    EXPECT_EQ(headerClicks, 1) << height;
    EXPECT_EQ(a->SortOrder(), TColumnSorting::csAsc) << height;
    EXPECT_EQ(f.ColumnTexts(0), QStringList({"1", "2", "3"})) << height;
  }
}

// ---- Filler column

TEST(KStringGridFiller, TakesFreeWidthOrHides) {
  Form f;
  f.AddColumn("a", "A", 100);
  f.grid->AddFakeColumn();
  TKGridColumn* fake = f.grid->FakeColumn();
  ASSERT_NE(fake, nullptr);
  EXPECT_TRUE(fake->ReadOnly());
  // The total width already includes the filler, so its own width is added back. If the columns
  // fill the grid exactly, the first two terms cancel and the filler's present width remains.
  const int free = f.grid->width() - GetGridWidth(f.grid) + fake->Width();
  EXPECT_EQ(fake->Width(), free);
  // A column of 1000 leaves no room in a grid 400 wide, so the filler gets -1 and disappears.
  // Changing a column's width adjusts the filler without a further call.
  f.grid->Columns()->Items(0)->SetWidth(1000);
  EXPECT_EQ(fake->Width(), -1);
  f.grid->Columns()->Items(0)->SetWidth(100);
  f.grid->resize(500, f.grid->height());
  // The window is not shown yet and Qt holds back resize events for hidden widgets, so the filler
  // is adjusted by hand.
  f.grid->AjustFakeColumn();
  EXPECT_EQ(GetGridWidth(f.grid), f.grid->width());
  // A click on the filler's header does not sort.
  f.Show();
  int clicks = 0;
  f.grid->OnHeaderClick = [&](QObject*, int) { ++clicks; };
  f.ClickHeader(1);
  EXPECT_EQ(fake->SortOrder(), TColumnSorting::csNone);
  // The click is still reported to the handler; only the sorting is left out.
  EXPECT_EQ(clicks, 1);
}

// ---- Editing

struct EditForm : Form {
  EditForm() {
    AddColumn("a", "A", 120);
    grid->SetRowCount(3);
    grid->SetGridOptions(grid->GridOptions() | goEditing);
  }
  // Opens the editor on a cell of the given type, types the keys one by one through its filter and
  // returns the editor's text. The edit is left open, so the result is what the filter let through
  // and not what the cell stores.
  QString TypeInto(int row, TValueType type, const char* keys) {
    grid->SetCellType(0, row, type);
    grid->SetCell(0, row, "");
    grid->SetRow(row);
    grid->SetEditorMode(true);
    auto* ed = grid->InplaceEditor();
    // A marker text instead of a crash: the caller's comparison then fails and names the reason.
    if (!ed || !ed->isVisible()) return "<no editor>";
    // Emptying the cell is not enough, since an integer cell turns "" into "0" and the editor
    // would start with that digit.
    ed->setText("");
    QTest::keyClicks(ed, keys);
    return ed->text();
  }
};

TEST(KStringGridEdit, TypingFiltersByValueType) {
  EditForm f;
  f.Show();
  // Characters a type does not take are dropped, and patterns and transformations are upper-cased:
  // "1x[2-3]d" loses the d, while a transformation keeps it. The simple phone drops "#", which the
  // dialled symbols accept.
  struct Case {
    TValueType type;
    const char* keys;
    const char* text;
  } cases[] = {
      {TValueType::vtInteger, "1a2", "12"},
      {TValueType::vtPattern, "1x[2-3]d", "1X[2-3]"},
      {TValueType::vtTransformation, "d1x@", "D1X@"},
      {TValueType::vtDigitsAndStar, "3-5*7 ab", "35*7"},
      {TValueType::vtPhone, "(0) 12-3.4", "(0) 12-3.4"},
      {TValueType::vtSimplePhone, "#1 (2)", "1 (2)"},
      {TValueType::vtDialedSymbols, "*1#a", "*1#"},
      {TValueType::vtString, "any text!", "any text!"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.TypeInto(0, c.type, c.keys), c.text) << c.keys;
  // Backspace still works in a filtered cell.
  f.TypeInto(0, TValueType::vtInteger, "12");
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Backspace);
  EXPECT_EQ(f.grid->InplaceEditor()->text(), "1");
}

TEST(KStringGridEdit, PasteIsCleanedForTypedCells) {
  EditForm f;
  f.Show();
  struct Case {
    TValueType type;
    const char* pasted;
    const char* text;
  } cases[] = {{TValueType::vtDigitsAndStar, "3-5*7 ab", "35*7"},
               {TValueType::vtString, "3-5*7 ab", "3-5*7 ab"},
               {TValueType::vtPattern, "x1\ty", "X1"}};
  for (const auto& c : cases) {
    // Typing no keys simply opens an empty editor of the wanted type, ready for the paste.
    f.TypeInto(1, c.type, "");
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.grid->InplaceEditor()->text(), c.text) << c.pasted;
  }
}

// Text that arrives by the editor's menu, a drop or a middle click is cleaned like a typed paste.
TEST(KStringGridEdit, MenuPasteDropAndSelectionAreCleaned) {
  EditForm f;
  f.Show();
  f.TypeInto(1, TValueType::vtDigitsAndStar, "");
  auto* ed = f.grid->InplaceEditor();
  QApplication::clipboard()->setText("3-5*7 ab");
  // The click on the menu is queued beforehand, because the text is checked right after sendEvent.
  // The timer has to fire while that call is still running the menu.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The action is found by the start of its text, so a shortcut shown after "Paste" does not
    // matter.
    for (QAction* a : menu->actions())
      if (a->text().startsWith(QLatin1String("&Paste"))) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), ed->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(ed, &menuEvent);
  EXPECT_EQ(ed->text(), "35*7");
  ed->setText("");
  QMimeData dragged;
  dragged.setText("1 a-2");
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  // A drop is only accepted after the drag has entered the widget, so the enter event goes first.
  // Both events refer to the same mime data, which must live until the drop is done.
  QApplication::sendEvent(ed, &enter);
  QApplication::sendEvent(ed, &drop);
  EXPECT_EQ(ed->text(), "12");
  // The separate mouse selection exists only on some platforms, such as X11, so the middle click
  // is tested only there.
  if (QApplication::clipboard()->supportsSelection()) {
    ed->setText("");
    QApplication::clipboard()->setText("9 x*", QClipboard::Selection);
    QTest::mouseClick(ed, Qt::MiddleButton, {}, QPoint(2, 2));
    EXPECT_EQ(ed->text(), "9*");
  }
}

// Ctrl+Enter does not end the edit of a single-line cell; Enter does.
TEST(KStringGridEdit, CtrlEnterKeepsASingleLineEditOpen) {
  EditForm f;
  f.Show();
  f.TypeInto(0, TValueType::vtString, "abc");
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(f.grid->EditorMode());
  // The typed text stays in the editor and reaches the cell only when the edit ends.
  EXPECT_EQ(f.grid->GetCell(0, 0), "");
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(f.grid->EditorMode());
  EXPECT_EQ(f.grid->GetCell(0, 0), "abc");
}

TEST(KStringGridEdit, EscapeRestoresStoredTextAndReportsCancel) {
  EditForm f;
  f.Show();
  f.grid->SetCell(0, 1, "old");
  std::vector<QString> cancelled;
  f.grid->OnCancelEdit = [&](QObject*, int, int row, const QString& v) { cancelled.push_back(QString::number(row) + ":" + v); };
  f.grid->SetRow(1);
  f.grid->SetEditorMode(true);
  auto* ed = f.grid->InplaceEditor();
  ASSERT_TRUE(ed && ed->isVisible());
  // Selecting everything makes the typing replace "old" instead of adding to it.
  ed->selectAll();
  QTest::keyClicks(ed, "new");
  QTest::keyClick(ed, Qt::Key_Escape);
  EXPECT_FALSE(ed->isVisible());
  EXPECT_EQ(f.grid->Cells(0, 1), "old");
  // The handler receives the text the cell keeps, not the abandoned "new".
  EXPECT_EQ(cancelled, std::vector<QString>({"1:old"}));
}

TEST(KStringGridEdit, EditEventsCanReplaceTexts) {
  EditForm f;
  f.Show();
  f.grid->SetCell(0, 0, "stored");
  // Both handlers change the text through the reference: one on the way into the editor, one on
  // the way back. "stored" is shown as "<stored>" and written as "<STORED>"; the added brackets
  // are not removed.
  f.grid->OnGetEditTextK = [](QObject*, int, int, QString& v) { v = "<" + v + ">"; };
  f.grid->OnSetEditTextK = [](QObject*, int, int, QString& v) { v = v.toUpper(); };
  f.grid->SetRow(0);
  f.grid->SetEditorMode(true);
  EXPECT_EQ(f.grid->InplaceEditor()->text(), "<stored>");
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(f.grid->Cells(0, 0), "<STORED>");
}

TEST(KStringGridEdit, ReadOnlyCellsAndColumnsOpenNoEditor) {
  EditForm f;
  f.Show();
  struct Case {
    TValueOptions options;
    bool readOnlyColumn;
    bool editor;
  } cases[] = {{0, false, true}, {voReadOnly, false, false}, {voReadOnly | voButton, false, false}, {0, true, false}};
  for (const auto& c : cases) {
    // Closes the editor left by the previous case, so the check below sees only what this case
    // opened.
    f.grid->SetEditorMode(false);
    f.grid->Columns()->Items(0)->SetReadOnly(c.readOnlyColumn);
    f.grid->SetCellOptions(0, 2, c.options);
    f.grid->SetRow(2);
    QTest::keyClick(f.grid, Qt::Key_Return);
    const bool open = f.grid->InplaceEditor() && f.grid->InplaceEditor()->isVisible();
    EXPECT_EQ(open, c.editor) << int(c.options) << c.readOnlyColumn;
    f.grid->repaint();
    // Checked after a full repaint: a read-only cell must show no button even when voButton was
    // asked for along with it.
    EXPECT_FALSE(f.grid->CellButton() && f.grid->CellButton()->isVisible()) << int(c.options);
  }
}

TEST(KStringGridEdit, ButtonCellShowsButtonAndEnterClicksIt) {
  EditForm f;
  f.Show();
  int clicks = 0;
  f.grid->OnButtonClick = [&](QObject*) { ++clicks; };
  f.grid->SetCellOptions(0, 1, voButton);
  f.grid->SetRow(1);
  // repaint draws at once, where update would wait for the event loop; the button is looked for
  // only after the cell has been drawn.
  f.grid->repaint();
  ASSERT_NE(f.grid->CellButton(), nullptr);
  EXPECT_TRUE(f.grid->CellButton()->isVisible());
  const QRect cell = f.grid->CellRect(0, 1);
  EXPECT_EQ(f.grid->CellButton()->geometry().right(), cell.right());
  EXPECT_EQ(f.grid->CellButton()->height(), cell.height() - 2);
  // On a button cell Enter stands for a click on the button and opens no editor.
  QTest::keyClick(f.grid, Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(f.grid->InplaceEditor() && f.grid->InplaceEditor()->isVisible());
  QTest::mouseClick(f.grid->CellButton(), Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  // Too narrow a cell shows no button.
  f.grid->Columns()->Items(0)->SetWidth(cell.height());
  f.grid->repaint();
  EXPECT_FALSE(f.grid->CellButton()->isVisible());
  // Moving away hides it.
  f.grid->Columns()->Items(0)->SetWidth(120);
  f.grid->repaint();
  f.grid->SetRow(0);
  // No repaint comes between the row change and this check, so the move itself has to hide the
  // button.
  EXPECT_FALSE(f.grid->CellButton()->isVisible());
}

TEST(KStringGridEdit, ComboCellSelectsMatchingEntryAndWritesChoice) {
  EditForm f;
  f.Show();
  f.grid->OnAssignComboItems = [](int, int, QStringList& items) { items << "alpha" << "beta" << "gamma"; };
  std::vector<QString> closeUps;
  f.grid->OnComboBoxCloseUp = [&](QObject*, int, int row, const QString& v) { closeUps.push_back(QString::number(row) + v); };
  f.grid->SetCell(0, 1, "other");
  f.grid->SetCellOptions(0, 1, voComboBox);
  f.grid->SetRow(1);
  f.grid->repaint();
  TCellComboBox* combo = f.grid->CellCombo();
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isVisible());
  // "other" is not in the list, so nothing is chosen, and showing the combo must not overwrite the
  // cell's text.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(f.grid->Cells(0, 1), "other");
  // Choosing an entry writes it to the cell and reports it at once, with the data row in front:
  // "1beta".
  combo->setCurrentIndex(1);
  EXPECT_EQ(f.grid->Cells(0, 1), "beta");
  EXPECT_EQ(closeUps, std::vector<QString>({"1beta"}));
  // Down on the last data row stays in the combo; Up moves the grid.
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(f.grid->Row(), 0);
  EXPECT_FALSE(combo->isVisible());
}

TEST(KStringGridEdit, PageKeysInTheComboMoveTheGridOnceAnEditorExists) {
  EditForm f;
  f.grid->SetRowCount(30);
  f.grid->OnAssignComboItems = [](int, int, QStringList& items) { items << "alpha" << "beta" << "gamma"; };
  // Row 0 stays a plain string cell, so that it can open the text editor; the other 29 rows get
  // the combo.
  for (int r = 1; r < 30; ++r) {
    f.grid->SetCell(0, r, "beta");
    f.grid->SetCellOptions(0, r, voComboBox);
  }
  f.Show();
  // An edit of the string cell of row 0 makes the in-place editor.
  f.Click(0, 0);
  QTest::keyClick(f.grid, Qt::Key_F2);
  ASSERT_TRUE(f.grid->InplaceEditor() && f.grid->InplaceEditor()->isVisible());
  QTest::keyClicks(f.grid->InplaceEditor(), "x");
  QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(f.grid->Cells(0, 0), "x");
  f.Click(0, 2);
  // The event loop runs until the combo has appeared, since a click only schedules the painting.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.grid->CellCombo() && f.grid->CellCombo()->isVisible(); }));
  TCellComboBox* combo = f.grid->CellCombo();
  ASSERT_EQ(combo->currentText(), "beta");
  struct Case {
    Qt::Key key;
    bool down;
  } cases[] = {{Qt::Key_PageDown, true}, {Qt::Key_PageUp, false}};
  for (const auto& c : cases) {
    const int before = f.grid->Row();
    combo->setFocus();
    QTest::keyClick(combo, c.key);
    EXPECT_EQ(f.grid->Row() > before, c.down) << f.grid->Row();
    // For Page Up the check above would also pass if the row had not moved at all; this one rules
    // that out.
    EXPECT_NE(f.grid->Row(), before);
    // The combo's choice did not step: every cell keeps its text.
    for (int r = 1; r < 30; ++r) ASSERT_EQ(f.grid->Cells(0, r), "beta") << r;
    // The same combo serves the next key, so the grid is redrawn at its new row first.
    f.grid->repaint();
  }
}

// ---- Drawing

QRgb PixelAt(Form& f, int col, int dataRow) {
  const QImage img = f.grid->viewport()->grab().toImage();
  const QRect r = dataRow < 0 ? f.grid->TStringGrid::CellRect(col, 0) : f.grid->CellRect(col, dataRow);
  return img.pixel(r.left() + 3, r.top() + 3) | 0xFF000000;
}

TEST(KStringGridDraw, ColourRolesOfRowsColumnsAndHeaders) {
  Form f;
  // Captions and cells are empty, so no text can cover the pixel that is read.
  TKGridColumn* a = f.AddColumn("a", "", 80);
  f.AddColumn("b", "", 80);
  f.Fill({{"", ""}, {"", ""}, {"", ""}});
  f.grid->SetUseThemes(false);
  f.Show();
  f.grid->SetRow(1);
  // The cases run in order on one grid and each setup builds on those before it, so they cannot be
  // reordered freely. The active column's green, for instance, has to win over the 0xFF445566 set
  // one case earlier, and the last case returns the cell of the first from clInfoBk to clWindow.
  struct Case {
    const char* what;
    std::function<void()> setup;
    int col, row;
    TColor expected;
  } cases[] = {
      {"current row single mode", [] {}, 1, 1, clInfoBk},
      {"other row", [] {}, 1, 2, clWindow},
      {"header default", [] {}, 0, -1, clBtnFace},
      {"header from column", [&] { a->SetHeaderColor(0xFF112233); }, 0, -1, 0xFF112233},
      {"header both none takes cell colour",
       [&] {
         a->SetHeaderColor(clNone);
         f.grid->SetHeaderColor(clNone);
         a->SetColor(0xFF445566);
       },
       0, -1, 0xFF445566},
      {"active column colour", [&] { f.grid->SetActiveColColor(0xFF00FF00); }, 0, 2, 0xFF00FF00},
      {"cell props handler",
       [&] {
         f.grid->OnGetCellProps = [](QObject*, int col, int row, TKCellProperties& p) {
           if (col == 1 && row == 0) p.Color = 0xFFAA0000;
         };
       },
       1, 0, 0xFFAA0000},
      {"multi-row: current row not highlighted", [&] { f.grid->SetMultiRowSelect(true); f.grid->DeSelectAll(); }, 1, 1, clWindow},
      {"multi-row: selected row", [&] { f.grid->SelectRow(2, true); }, 1, 2, clHighlight},
      {"default look ignores the grid's colours",
       [&] {
         f.grid->SetMultiRowSelect(false);
         f.grid->SetDefaultLook(true);
         f.grid->SetRow(1);
       },
       1, 1, clWindow},
  };
  for (const auto& c : cases) {
    c.setup();
    f.grid->repaint();
    EXPECT_EQ(PixelAt(f, c.col, c.row), c.expected) << c.what;
  }
}

TEST(KStringGridDraw, SortArrowPointsByOrder) {
  Form f;
  TKGridColumn* a = f.AddColumn("a", "", 100);
  f.Fill({{"1"}, {"2"}});
  f.grid->SetUseThemes(false);
  // The arrow is found by the red of the header font. The caption is empty, so no red letters get
  // into the count.
  f.grid->SetHeaderFont(TFont{f.grid->font(), 0xFFFF0000});
  f.Show();
  auto arrowRows = [&] {
    const QImage img = f.grid->viewport()->grab().toImage();
    const QRect r = f.grid->TStringGrid::CellRect(0, 0);
    // The arrow sits in the last 12 pixels of the header: with a width of 100, x0 is 88 pixels
    // from the left. The maximum keeps x0 inside a header narrower than that.
    const int x0 = std::max(r.left(), r.left() + r.width() - 12);
    const int y0 = r.top() + (r.height() - 3) / 2;
    // Width of red fill on the arrow's top and bottom lines.
    auto redAt = [&](int y) {
      int n = 0;
      // Adds one for each pure red pixel among the seven from x0 to x0 + 6; the mask leaves the
      // alpha out of the comparison.
      for (int x = x0; x <= x0 + 6; ++x) n += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
      return n;
    };
    return std::make_pair(redAt(y0 + 1), redAt(y0 + 2));
  };
  a->SetSortOrder(TColumnSorting::csAsc);
  f.grid->repaint();
  auto up = arrowRows();
  a->SetSortOrder(TColumnSorting::csDsc);
  f.grid->repaint();
  auto down = arrowRows();
  EXPECT_LE(up.first, up.second);      // wider towards the bottom: points up
  EXPECT_GE(down.first, down.second);  // wider at the top: points down
  // Equal counts satisfy both checks above, even when no arrow is drawn. The two orders must
  // therefore also differ from each other.
  EXPECT_NE(up, down);
}

TEST(KStringGridDraw, KeyboardContextMenuGivesCurrentCellCorner) {
  Form f;
  f.AddColumn("a", "A");
  f.AddColumn("b", "B");
  f.grid->SetRowCount(4);
  f.Show();
  f.grid->SetCol(1);
  f.grid->SetRow(2);
  QPoint got(-1, -1);
  f.grid->OnContextPopup = [&](QObject*, int x, int y) { got = QPoint(x, y); };
  // A keyboard request carries no useful mouse position, so the event's (0, 0) must be replaced by
  // the corner of the current cell in screen coordinates.
  QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
  QApplication::sendEvent(f.grid, &ev);
  EXPECT_EQ(got, f.grid->viewport()->mapToGlobal(f.grid->CellRect(1, 2).topLeft()));
}

}  // namespace
