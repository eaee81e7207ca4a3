// The error list panel: visibility, the "No errors found" line, glyphs, wrapping and scrolling.
#include "ErrorList.h"

#include "common/AdminGlyphs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <numeric>
#include <QScrollBar>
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
