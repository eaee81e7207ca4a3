// The multi-line editor of list cells in the typed string grid: one line per item, Enter for a new
// line, Ctrl+Enter to store, Escape to cancel, typed filters and paste cleaning, its place over
// the cell and its picture.
#include "ScreenCompare.h"
#include "VelmSortedGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>
#include <vector>

using namespace VelmGrid;

namespace {

struct ListForm {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  TVelmStringGrid* grid = new TVelmStringGrid(form.get());
  ListForm() {
    form->resize(320, 200);
    grid->setGeometry(0, 0, 300, 190);
    for (const char* n : {"name", "list"}) {
      TKGridColumn* c = grid->Columns()->Add();
      c->SetName(n);
      c->SetCaption(QString::fromLatin1(n).toUpper());
      c->SetWidth(130);
    }
    grid->SetRowCount(6);
    for (int r = 0; r < 6; ++r) {
      grid->SetCell(0, r, QStringLiteral("row %1").arg(r));
      grid->SetCellOptions(1, r, voList);
    }
    grid->SetGridOptions(grid->GridOptions() | goEditing);
  }
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    grid->setFocus();
  }
  // Opens the editor on the list cell of the row; the multi-line editor or null.
  TKSGListEdit* Open(int row) {
    grid->SetCol(1);
    grid->SetRow(row);
    grid->SetEditorMode(true);
    auto* ed = grid->KInplaceEditor();
    if (!ed || !ed->ListMode()) return nullptr;
    return ed->ListEditor();
  }
};

TEST(KStringGridListEdit, EnterAddsLinesAndCtrlEnterStoresThemAsCommaText) {
  ListForm f;
  f.Show();
  f.grid->SetCell(1, 0, QStringLiteral("one\r\ntwo"));
  TKSGListEdit* le = f.Open(0);
  ASSERT_NE(le, nullptr);
  EXPECT_TRUE(le->isVisible());
  EXPECT_TRUE(le->hasFocus());
  EXPECT_EQ(le->toPlainText(), QStringLiteral("one\ntwo"));

  QTest::keyClick(le, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(le, Qt::Key_Return);
  QTest::keyClicks(le, "three, four");
  EXPECT_TRUE(le->isVisible());  // Enter did not end the edit
  QTest::keyClick(le, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(le->isVisible());
  EXPECT_FALSE(f.grid->KInplaceEditor()->isVisible());
  EXPECT_EQ(f.grid->Cells(1, 0), QStringLiteral("one\r\ntwo\r\nthree, four"));
  EXPECT_EQ(f.grid->Columns()->Items(1)->StoredText(0), QStringLiteral("one,two,\"three, four\""));
  EXPECT_TRUE(f.grid->hasFocus());
}

TEST(KStringGridListEdit, EscapeRestoresTheStoredLines) {
  ListForm f;
  f.Show();
  f.grid->SetCell(1, 2, QStringLiteral("a\r\nb"));
  std::vector<QString> cancelled;
  f.grid->OnCancelEdit = [&](QObject*, int, int row, const QString& v) {
    cancelled.push_back(QString::number(row) + QLatin1Char(':') + v);
  };
  TKSGListEdit* le = f.Open(2);
  ASSERT_NE(le, nullptr);
  le->selectAll();
  QTest::keyClicks(le, "changed");
  QTest::keyClick(le, Qt::Key_Return);
  QTest::keyClicks(le, "more");
  QTest::keyClick(le, Qt::Key_Escape);
  EXPECT_FALSE(le->isVisible());
  EXPECT_EQ(f.grid->Cells(1, 2), QStringLiteral("a\r\nb"));
  EXPECT_EQ(cancelled, std::vector<QString>{QStringLiteral("2:a\r\nb")});
}

TEST(KStringGridListEdit, OnlyListCellsGetTheMultiLineEditor) {
  ListForm f;
  f.Show();
  f.grid->SetCol(0);
  f.grid->SetRow(1);
  f.grid->SetEditorMode(true);
  auto* ed = f.grid->KInplaceEditor();
  ASSERT_TRUE(ed && ed->isVisible());
  EXPECT_FALSE(ed->ListMode());
  QTest::keyClick(ed, Qt::Key_Return);  // Enter stores a single-line cell at once
  EXPECT_FALSE(ed->isVisible());

  // Moving from a list cell to a plain cell while editing puts the multi-line editor away.
  TKSGListEdit* le = f.Open(1);
  ASSERT_NE(le, nullptr);
  QTest::keyClicks(le, "x");
  QTest::keyClick(le, Qt::Key_Down);  // navigation goes to the grid
  EXPECT_EQ(f.grid->Row(), 2);
  EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("x"));
  f.grid->SetCellOptions(1, 3, 0);
  f.grid->SetRow(3);
  f.grid->SetEditorMode(true);
  EXPECT_FALSE(le->isVisible());
  EXPECT_FALSE(f.grid->KInplaceEditor()->ListMode());
}

TEST(KStringGridListEdit, TypedFiltersAndPasteCleaningApplyPerLine) {
  ListForm f;
  f.Show();
  struct Case {
    TValueType type;
    const char* typed;
    const char* pasted;
    const char* lines;
  } cases[] = {
      {TValueType::vtPattern, "1x", "x[2-3]d", "1X\nX[2-3]"},
      {TValueType::vtDigitsAndStar, "1a", "3-5*7 ab", "1\n35*7"},
      {TValueType::vtString, "ab", "3-5*7 ab", "ab\n3-5*7 ab"},
  };
  for (const Case& c : cases) {
    f.grid->SetCellType(1, 4, c.type);
    f.grid->SetCell(1, 4, QString());
    TKSGListEdit* le = f.Open(4);
    ASSERT_NE(le, nullptr) << c.typed;
    le->clear();
    QTest::keyClicks(le, c.typed);
    QTest::keyClick(le, Qt::Key_Return);
    QApplication::clipboard()->setText(QLatin1String(c.pasted));
    QTest::keyClick(le, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(le->toPlainText(), QLatin1String(c.lines)) << c.typed;
    QTest::keyClick(le, Qt::Key_Escape);
  }
}

// The column's limit counts the stored text, a line break as two characters.
TEST(KStringGridListEdit, ColumnLimitHoldsForTypingLineBreaksAndPaste) {
  ListForm f;
  f.grid->Columns()->Items(1)->SetMaxLength(8);
  f.Show();
  TKSGListEdit* le = f.Open(0);
  ASSERT_NE(le, nullptr);
  le->clear();
  QTest::keyClicks(le, "abcdef");
  QTest::keyClick(le, Qt::Key_Return);
  QTest::keyClicks(le, "gh");
  EXPECT_EQ(le->toPlainText(), QStringLiteral("abcdef\n"));
  le->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("1234567890"));
  QTest::keyClick(le, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(le->toPlainText(), QStringLiteral("12345678"));
  QTest::keyClick(le, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f.grid->Cells(1, 0), QStringLiteral("12345678"));
}

TEST(KStringGridListEdit, StandsOverTheCellAndStaysInsideTheGrid) {
  ListForm f;
  f.Show();
  TKSGListEdit* le = f.Open(0);
  ASSERT_NE(le, nullptr);
  const QRect cell = f.grid->KInplaceEditor()->geometry();
  EXPECT_EQ(le->geometry().topLeft(), cell.topLeft());
  EXPECT_EQ(le->height(), 100);
  QWidget* top = f.grid->viewport()->childAt(cell.center());  // it covers the line editor
  EXPECT_TRUE(top == le || le->isAncestorOf(top));
  QTest::keyClick(le, Qt::Key_Escape);

  // Near the bottom it grows upwards, its bottom where the cell's bottom is.
  le = f.Open(5);
  ASSERT_NE(le, nullptr);
  const QRect low = f.grid->KInplaceEditor()->geometry();
  EXPECT_EQ(le->height(), 100);
  EXPECT_EQ(le->geometry().bottom(), low.bottom());
  EXPECT_LT(le->geometry().top(), low.top());
  QTest::keyClick(le, Qt::Key_Escape);
}

TEST(KStringGridListEdit, Picture) {
  ListForm f;
  QApplication::setCursorFlashTime(0);  // a caret that does not blink
  f.grid->SetCell(1, 1, QStringLiteral("first\r\nsecond\r\nthird"));
  f.Show();
  TKSGListEdit* le = f.Open(1);
  ASSERT_NE(le, nullptr);
  le->moveCursor(QTextCursor::End);
  QApplication::processEvents();
  EXPECT_TRUE(screentest::MatchesStored(f.form.get(), QStringLiteral("kstrgrid_list_editor"), 24));
}

}  // namespace
