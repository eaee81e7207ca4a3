// Column combo box, captioned divider and hyperlink label.
#include "DisplayControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace VelmGrid;

TEST(ColumnsComboBox, ColumnsAndWidths) {
  TColumnsComboBox combo;
  int pos = 1;
  EXPECT_EQ(combo.GetNextColumn("a|bb|c", pos), "a");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(combo.GetNextColumn("a|bb|c", pos), "bb");
  EXPECT_EQ(combo.GetNextColumn("a|bb|c", pos), "c");
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(combo.GetNextColumn("a|bb|c", pos), "");

  combo.SetAutoSizeCols(false);
  EXPECT_EQ(combo.ColWidths(0), 64);
  EXPECT_EQ(combo.ColWidths(2), 64);  // nothing stored yet: the default for every index
  EXPECT_THROW(combo.SetColWidths(2, 10), std::out_of_range);
  combo.SetColWidths(1, 30);
  EXPECT_EQ(combo.ColWidths(0), 64);
  EXPECT_EQ(combo.ColWidths(1), 30);
  EXPECT_THROW(combo.ColWidths(2), std::out_of_range);
  combo.SetColCount(3);
  EXPECT_EQ(combo.ColWidths(2), 64);

  // A three-column item in a two-column box draws two columns.
  TColumnsComboBox two;
  two.addItem("100|Alice Smith|Sales");
  QImage img(400, 20, QImage::Format_RGB32);
  QPainter p(&img);
  EXPECT_EQ(two.DrawItem(p, 0, img.rect()), (QStringList{"100", "Alice Smith"}));
  // Auto-sized widths grow with the items and never shrink.
  const QFontMetrics fm(two.font());
  EXPECT_EQ(two.ColWidths(1), fm.horizontalAdvance("Alice Smith"));
  two.addItem("1|Bo");
  EXPECT_EQ(two.ColWidths(0), fm.horizontalAdvance("100"));
  two.addItem("123456789|X");
  EXPECT_EQ(two.ColWidths(0), fm.horizontalAdvance("123456789"));
  // Drawing stops at the right edge of the rectangle.
  EXPECT_EQ(two.DrawItem(p, 0, QRect(0, 0, 10, 20)), QStringList{"100"});
}

TEST(VelmDivider, LinePlacementAndMarginTypes) {
  TVelmDivider divider;
  divider.resize(300, 40);
  divider.SetCaption("Network");
  divider.CaptionLabel()->setFixedWidth(50);
  EXPECT_EQ(divider.CaptionLabel()->pos(), QPoint(10, 10));
  EXPECT_EQ(divider.LineRect().left(), 10 + 60);
  divider.SetLineMarginType(TLineMarginType::lmtFromLabelBegin);
  EXPECT_EQ(divider.LabelLineSpacing(), 60);
  EXPECT_EQ(divider.LineRect().left(), 70);  // the line stays put
  divider.SetLineMarginType(TLineMarginType::lmtFromLabelEnd);
  EXPECT_EQ(divider.LabelLineSpacing(), 10);
  EXPECT_EQ(divider.LineRect().right(), 290);

  divider.SetLeftMargin(-5);
  EXPECT_EQ(divider.LeftMargin(), 0);
  divider.SetLineHeight(0);
  EXPECT_EQ(divider.LineHeight(), 1);
  divider.SetRightMargin(0);
  EXPECT_EQ(divider.RightMargin(), 1);

  divider.resize(60, 40);  // narrower than caption and margins: no line
  EXPECT_TRUE(divider.LineRect().isNull());

  divider.SetShrinkClientRect(true);
  EXPECT_EQ(divider.contentsRect().top(), 2 * divider.TopMargin() + divider.CaptionLabel()->height());
  divider.setEnabled(false);
  EXPECT_FALSE(divider.CaptionLabel()->isEnabled());
  delete divider.CaptionLabel();
  EXPECT_TRUE(divider.LineRect().isNull());  // forgotten, no line

  // The etched line is painted in the shadow colour.
  TVelmDivider shown;
  shown.resize(200, 30);
  shown.SetCaption("X");
  const QImage img = shown.grab().toImage();
  const QRect line = shown.LineRect();
  ASSERT_FALSE(line.isNull());
  EXPECT_EQ(img.pixel(line.left() + 5, line.top()), shown.palette().color(QPalette::Dark).rgb());
}

TEST(HyperStaticText, HoverAndSmartHint) {
  QWidget form;
  form.resize(300, 60);
  auto* link = new THyperStaticText(&form);
  link->setGeometry(5, 5, 60, 20);
  link->setText("A caption much longer than the label");
  link->SetSmartHint(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(link->toolTip(), "A caption much longer than the label");
  EXPECT_TRUE(link->ShownText().endsWith(QChar(0x2026)));
  link->resize(290, 20);
  EXPECT_EQ(link->toolTip(), "");
  EXPECT_EQ(link->ShownText(), link->text());

  int enters = 0, leaves = 0;
  QObject::connect(link, &THyperStaticText::MouseEnter, [&] { ++enters; });
  QObject::connect(link, &THyperStaticText::MouseLeave, [&] { ++leaves; });
  QTest::mouseMove(link, QPoint(10, 10));
  QTest::mouseMove(link, QPoint(12, 10));
  EXPECT_TRUE(link->InHover());
  EXPECT_EQ(enters, 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_FALSE(link->InHover());
  EXPECT_EQ(leaves, 1);
  link->SetHotLink(false);
  QTest::mouseMove(link, QPoint(14, 10));
  EXPECT_FALSE(link->InHover());
}

// The click notice: a left press and release over the label, or Enter/Space with the focus; a
// press dragged off the label, another button or a disabled label raise nothing.
TEST(HyperStaticText, ClickByMouseAndKeys) {
  QWidget form;
  form.resize(200, 60);
  auto* link = new THyperStaticText(&form);
  link->setGeometry(5, 5, 100, 20);
  link->setText("change");
  link->setFocusPolicy(Qt::TabFocus);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int clicks = 0;
  QObject::connect(link, &THyperStaticText::Click, [&] { ++clicks; });
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(link, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 1);
  QTest::mousePress(link, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(150, 10));
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(link, Qt::Key_Return);
  QTest::keyClick(link, Qt::Key_Space);
  EXPECT_EQ(clicks, 3);
  QTest::keyClick(link, Qt::Key_A);
  EXPECT_EQ(clicks, 3);
  link->setEnabled(false);
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 3);
}

// Prefix characters: by default "&&" draws one ampersand, exactly as the plain text would.
TEST(HyperStaticText, DoubledAmpersandDrawsOne) {
  auto picture = [](const QString& text, bool accel) {
    THyperStaticText link;
    link.resize(160, 20);
    link.SetShowAccelChar(accel);
    link.setText(text);
    return link.grab().toImage();
  };
  EXPECT_EQ(picture("Yard && Gate", true), picture("Yard & Gate", false));
  EXPECT_NE(picture("Yard && Gate", false), picture("Yard & Gate", false));
}
