// The error list panel: visibility, the "No errors found" line, glyphs, wrapping and scrolling.
#include "ErrorList.h"

#include "common/AdminGlyphs.h"
#include "common/ErrorProneObject.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <numeric>
#include <vector>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTest>

using namespace VelmGrid;

namespace {
class ErrorListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form.resize(400, 300);
    list = new TErrorList(&form);
    list->setGeometry(0, 200, 300, 80);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    list->setFont(f);
    list->OnGetErrors = [this](QObject* sender, qtvcl::StringList& lines) {
      EXPECT_EQ(sender, list);
      for (int i = 0; i < lines_.size(); ++i) lines.Add(lines_[i], i + 100);
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  QWidget form;
  TErrorList* list = nullptr;
  QStringList lines_;
};
}  // namespace

TEST_F(ErrorListFixture, HiddenWithoutLinesOrShowsTheNoErrorsLine) {
  list->UpdateList();
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list->Items().Count(), 0);
  TImageList images(16, 16);
  QImage tick(16, 16, QImage::Format_ARGB32);
  tick.fill(Qt::green);
  images.Add(tick);
  images.Add(tick);
  list->SetImages(&images);
  list->SetNoErrorGlyphIndex(1);
  list->UpdateList();
  EXPECT_TRUE(list->isVisible());
  ASSERT_EQ(list->Items().Count(), 1);
  EXPECT_EQ(list->Items().Strings(0), "No errors found");
  EXPECT_EQ(list->GetGlyphIndex(0), 1);
  EXPECT_GE(list->Heights()[0], 16);

  lines_ = {"Extension 100 is used twice"};
  list->OnGetGlyphIndex = [](QObject*, qintptr object) { return object == 100 ? 0 : -1; };
  list->UpdateList();
  EXPECT_EQ(list->Items().Strings(0), "Extension 100 is used twice");
  EXPECT_EQ(list->GetGlyphIndex(0), 0);
  list->SetImages(nullptr);
}

TEST_F(ErrorListFixture, TallLinesScrollAndShrinkingResetsToTheTop) {
  for (int i = 0; i < 12; ++i) lines_ << QString("Message %1: a long text that wraps at the width of the list panel").arg(i);
  list->UpdateList();
  ASSERT_TRUE(list->isVisible());
  QScrollBar* sb = list->ScrollBar();
  EXPECT_TRUE(sb->isVisible());
  EXPECT_EQ(sb->pageStep(), list->PaintBox()->height());
  EXPECT_EQ(list->TotalHeight(), std::accumulate(list->Heights().begin(), list->Heights().end(), 0));
  EXPECT_GT(list->TotalHeight(), list->PaintBox()->height());
  // Wrapped at the narrower width: at least as tall as without the scroll bar.
  EXPECT_EQ(list->PaintBox()->width(), 300 - 16 - sb->width());
  sb->setValue(sb->maximum() + 50);
  EXPECT_EQ(sb->value(), list->TotalHeight() - sb->pageStep() + 1);

  lines_ = {"One"};
  list->UpdateList();
  EXPECT_FALSE(sb->isVisible());
  EXPECT_EQ(sb->value(), 0);
  EXPECT_EQ(list->PaintBox()->width(), 300 - 16);
  const QImage img = list->PaintBox()->grab().toImage();
  bool ink = false;
  for (int x = 6; x < 40 && !ink; ++x)
    for (int y = 0; y < 14 && !ink; ++y) ink = qGray(img.pixel(x, y)) < 100;
  EXPECT_TRUE(ink);  // the text starts 6 pixels in
}

// Laid out under a grid that takes what room it can, with no height of its own: the list is as
// tall as its lines, never taller than the window leaves it, and one line tall at the least.
TEST(ErrorListLayout, TakesTheHeightOfItsLinesUnderAGrowingNeighbour) {
  QWidget form;
  auto* v = new QVBoxLayout(&form);
  auto* grid = new QTableWidget(20, 3, &form);
  v->addWidget(grid);
  auto* list = new TErrorList(&form);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  list->setFont(f);
  v->addWidget(list);
  QStringList lines;
  list->OnGetErrors = [&lines](QObject*, qtvcl::StringList& out) {
    for (const QString& l : lines) out.Add(l);
  };
  form.resize(400, 300);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const auto fitsItsLines = [list] {
    return list->isVisible() && list->height() == 2 * list->BorderWidth() + list->TotalHeight() &&
           !list->ScrollBar()->isVisible();
  };

  lines = {QStringLiteral("Extension 100 is used twice"), QStringLiteral("Name is empty"),
           QStringLiteral("A message long enough to wrap once or twice at the width the window gives the list panel")};
  list->UpdateList();
  ASSERT_EQ(list->Heights().size(), 3u);
  EXPECT_GT(list->Heights()[2], list->Heights()[0]);  // wrapped
  EXPECT_TRUE(QTest::qWaitFor(fitsItsLines)) << list->height() << " for lines of " << list->TotalHeight();
  EXPECT_GE(list->PaintBox()->height(), list->TotalHeight());

  // More lines than the window has room for: the grid keeps its share, the list scrolls.
  lines.clear();
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("Message %1 of many").arg(i);
  list->UpdateList();
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->ScrollBar()->isVisible(); }));
  EXPECT_LT(list->height(), form.height() / 2 + 2 * list->BorderWidth() + list->Heights()[0]);
  EXPECT_GE(list->PaintBox()->height(), list->Heights()[0]);
  EXPECT_GT(grid->height(), list->Heights()[0]);

  // Back to one line: the list shrinks to it and the grid takes the room again.
  lines = {QStringLiteral("One")};
  list->UpdateList();
  EXPECT_TRUE(QTest::qWaitFor(fitsItsLines)) << list->height() << " for lines of " << list->TotalHeight();
  EXPECT_EQ(list->ScrollBar()->value(), 0);

  // A width asked of it is answered with the height its lines take when wrapped at that width.
  lines = {QStringLiteral("A message long enough to wrap once or twice at the width the window gives the list panel")};
  list->UpdateList();
  ASSERT_TRUE(list->hasHeightForWidth());
  EXPECT_GT(list->heightForWidth(120), list->heightForWidth(800));
  EXPECT_EQ(list->heightForWidth(list->width()), 2 * list->BorderWidth() + list->TotalHeight());
}

// The lines' objects (the errors) may be freed before the list is next filled; drawing the lines
// in between touches none of them and keeps each line's glyph.
TEST_F(ErrorListFixture, LinesDrawnAfterTheirErrorsAreGoneKeepTheirGlyphs) {
  list->setGeometry(0, 100, 300, 180);
  std::vector<std::unique_ptr<TSimpleUserInputError>> errors;
  errors.push_back(std::make_unique<TSimpleUserInputError>(elWarning, QStringLiteral("Park slots overlap")));
  errors.push_back(std::make_unique<TSimpleUserInputError>(elError, QStringLiteral("No park slot left")));
  list->OnGetErrors = [&errors](QObject*, qtvcl::StringList& lines) {
    for (const auto& e : errors) lines.Add(e->Text(), reinterpret_cast<qintptr>(e.get()));
  };
  list->UseErrorLevelGlyphs();
  list->UpdateList();
  ASSERT_EQ(list->Items().Count(), 2);
  const int warning = int(ErrorLevelGlyph(elWarning)), error = int(ErrorLevelGlyph(elError));
  EXPECT_EQ(list->GetGlyphIndex(0), warning);
  EXPECT_EQ(list->GetGlyphIndex(1), error);
  errors.clear();  // the edited object dropped its errors; the window has not filled the list again
  list->PaintBox()->repaint();
  EXPECT_EQ(list->GetGlyphIndex(0), warning);
  EXPECT_EQ(list->GetGlyphIndex(1), error);
  list->UpdateList();
  EXPECT_FALSE(list->isVisible());
}
