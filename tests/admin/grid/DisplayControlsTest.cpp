// Column combo box, captioned divider and hyperlink label.
#include "DisplayControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <optional>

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

// The caption starts as the divider's name and follows a rename while it still reads as the old
// name (in any case); a caption of its own stays.
TEST(VelmDivider, CaptionFollowsTheNameUntilSet) {
  TVelmDivider divider;
  EXPECT_EQ(divider.Caption(), "");
  divider.setObjectName("dvAddress");
  EXPECT_EQ(divider.Caption(), "dvAddress");
  divider.SetCaption("DVADDRESS");
  divider.setObjectName("dvNetwork");
  EXPECT_EQ(divider.Caption(), "dvNetwork");
  divider.SetCaption("Network");
  divider.setObjectName("dvOther");
  EXPECT_EQ(divider.Caption(), "Network");
  EXPECT_EQ(divider.CaptionLabel()->pos(), QPoint(divider.LeftMargin(), divider.TopMargin()));
}

namespace {
// The label over a window of another colour, as the screen shows it.
struct LinkOnForm {
  QWidget form;
  THyperStaticText* link;
  LinkOnForm() {
    form.resize(220, 80);
    QPalette back = form.palette();
    back.setColor(QPalette::Window, QColor(0, 160, 0));
    form.setPalette(back);
    form.setAutoFillBackground(true);
    link = new THyperStaticText(&form);
    link->setGeometry(10, 10, 160, 50);
    QPalette own = link->palette();
    own.setColor(QPalette::Window, QColor(250, 250, 250));
    own.setColor(QPalette::WindowText, QColor(0, 0, 0));
    link->setPalette(own);
    link->setAutoFillBackground(false);
    link->setText("Link");
  }
  QImage Shot() { return form.grab().toImage(); }
  // Rows of the label (form coordinates) with a pixel of the colour.
  QList<int> RowsWith(const QImage& img, QRgb colour) {
    QList<int> rows;
    for (int y = 10; y < 60; ++y)
      for (int x = 10; x < 170; ++x)
        if (img.pixel(x, y) == colour) {
          rows << y;
          break;
        }
    return rows;
  }
};
}  // namespace

// The caption is placed at the top by default, or centred or at the bottom as Layout says; the
// off-screen painting draws the same picture as the direct one.
TEST(HyperStaticText, LayoutAndInMemoryPainting) {
  struct Case {
    const char* what;
    std::optional<TTextLayout> layout;
    TInMemoryPaint paint;
    int firstRowAbove, lastRowBelow;  // the caption lies within these rows of the form
  };
  const Case cases[] = {
      {"default: top", std::nullopt, TInMemoryPaint::mpNone, 10, 35},
      {"top", TTextLayout::tlTop, TInMemoryPaint::mpInMemory, 10, 35},
      {"centred", TTextLayout::tlCenter, TInMemoryPaint::mpNone, 18, 52},
      {"bottom", TTextLayout::tlBottom, TInMemoryPaint::mpInMemory, 35, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkOnForm f;
    if (c.layout) f.link->SetLayout(*c.layout);
    f.link->SetInMemoryPaint(c.paint);
    EXPECT_EQ(f.link->InMemoryPaint(), c.paint);
    const QImage img = f.Shot();
    const QList<int> rows = f.RowsWith(img, qRgb(0, 0, 0));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GE(rows.first(), c.firstRowAbove);
    EXPECT_LE(rows.last(), c.lastRowBelow);
    // Not transparent: the label's colour fills it.
    EXPECT_EQ(img.pixel(165, 12), qRgb(250, 250, 250));
  }
  LinkOnForm direct, inMemory;
  inMemory.link->SetInMemoryPaint(TInMemoryPaint::mpInMemory);
  EXPECT_EQ(direct.Shot(), inMemory.Shot());
}

// Transparent: the window shows through the label, drawn directly or off-screen.
TEST(HyperStaticText, TransparentShowsTheWindowBehind) {
  for (TInMemoryPaint paint : {TInMemoryPaint::mpNone, TInMemoryPaint::mpInMemory}) {
    SCOPED_TRACE(int(paint));
    LinkOnForm f;
    f.link->SetInMemoryPaint(paint);
    f.link->SetTransparent(true);
    const QImage img = f.Shot();
    EXPECT_EQ(img.pixel(165, 12), qRgb(0, 160, 0));
    EXPECT_EQ(img.pixel(165, 55), qRgb(0, 160, 0));
    EXPECT_FALSE(f.RowsWith(img, qRgb(0, 0, 0)).isEmpty());  // the caption is still drawn
  }
}

// While the mouse is over the label the caption takes the hover font's face and colour.
TEST(HyperStaticText, HoverFontGivesFaceAndColour) {
  LinkOnForm f;
  TFont hover = f.link->HoverFont();
  hover.Color = qRgb(200, 0, 0);
  f.link->SetHoverFont(hover);
  hover.Color = qRgb(0, 0, 200);  // assigning copied it
  EXPECT_EQ(f.link->HoverFont().Color, qRgb(200, 0, 0));
  f.form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
  EXPECT_TRUE(f.RowsWith(f.Shot(), qRgb(200, 0, 0)).isEmpty());
  QTest::mouseMove(f.link, QPoint(5, 5));
  ASSERT_TRUE(f.link->InHover());
  const QImage hovering = f.Shot();
  EXPECT_FALSE(f.RowsWith(hovering, qRgb(200, 0, 0)).isEmpty());
  EXPECT_TRUE(f.RowsWith(hovering, qRgb(0, 0, 0)).isEmpty());
  f.link->setEnabled(false);
  EXPECT_TRUE(f.RowsWith(f.Shot(), qRgb(200, 0, 0)).isEmpty());  // disabled: the shadow colour
}

namespace {
// Columns and rows of the label that hold dark caption pixels.
QRect InkOf(THyperStaticText& link) {
  const QImage img = link.grab().toImage();
  QRect ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  return ink;
}
}  // namespace

// With prefix characters on, a tab moves the rest to the next tab stop; without word wrap a line
// break draws as a blank on the one line, with word wrap it starts a second line.
TEST(HyperStaticText, TabsExpandWithPrefixesAndOneLineWithoutWrap) {
  const auto ink = [](const QString& text, bool accel, bool wrap) {
    THyperStaticText link;
    link.resize(300, 80);
    QPalette own = link.palette();
    own.setColor(QPalette::Window, Qt::white);
    own.setColor(QPalette::WindowText, Qt::black);
    link.setPalette(own);
    link.SetShowAccelChar(accel);
    link.SetWordWrapText(wrap);
    link.setText(text);
    return InkOf(link);
  };
  const int lineHeight = QFontMetrics(THyperStaticText().font()).height();
  struct Case {
    const char* what;
    QString text;
    bool accel, wrap;
    QString sameAs;  // drawn as wide as this text, or wider when empty
  };
  const Case cases[] = {
      {"prefixes on: the tab expands", "A\tB", true, false, QString()},
      {"a line break on one line", "First\nSecond", true, false, "First Second"},
      {"a line break without prefixes", "First\r\nSecond", false, false, "First  Second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect shown = ink(c.text, c.accel, c.wrap);
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(shown.height(), lineHeight);
    if (c.sameAs.isEmpty()) {
      const QRect blank = ink(QStringLiteral("A B"), c.accel, c.wrap);
      EXPECT_GT(shown.right(), blank.right() + 2 * QFontMetrics(THyperStaticText().font()).horizontalAdvance('x'));
    } else {
      EXPECT_EQ(shown, ink(c.sameAs, c.accel, c.wrap));
    }
  }
  // With word wrap the break starts a second line.
  EXPECT_GT(ink(QStringLiteral("First\nSecond"), true, true).height(), lineHeight);
  // The one-line caption is cut at the end with an ellipsis when a tab pushes it past the edge.
  THyperStaticText narrow;
  narrow.resize(QFontMetrics(narrow.font()).horizontalAdvance(QStringLiteral("A B C")) + 4, 20);
  narrow.setText(QStringLiteral("A\tB C"));
  EXPECT_TRUE(narrow.ShownText().endsWith(QChar(0x2026))) << narrow.ShownText().toStdString();
}

namespace {
// The tooltip the user gets when resting the mouse on the widget.
QString ToolTipShown(QWidget* w) {
  QToolTip::hideText();  // a tip shown before goes after a delay
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) return QStringLiteral("<a tip stays>");
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}
}  // namespace

// The smart hint shows the full caption of a cut label; switching it off or turning word wrap on
// takes that hint away, while a hint the window gave the label itself stays.
TEST(HyperStaticText, SmartHintGoesWithTheSwitch) {
  const QString caption = QStringLiteral("A caption much longer than the label");
  struct Case {
    const char* what;
    std::function<void(THyperStaticText&)> change;
    QString own;  // the window's own hint, set before the smart hint is switched on
    QString after;
  };
  const Case cases[] = {
      {"smart hint off", [](THyperStaticText& l) { l.SetSmartHint(false); }, QString(), QString()},
      {"word wrap on", [](THyperStaticText& l) { l.SetWordWrapText(true); }, QString(), QString()},
      {"widened", [](THyperStaticText& l) { l.resize(400, 20); }, QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget form;
    form.resize(420, 60);
    auto* link = new THyperStaticText(&form);
    link->setGeometry(5, 5, 60, 20);
    link->setText(caption);
    if (!c.own.isEmpty()) link->setToolTip(c.own);
    link->SetSmartHint(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(ToolTipShown(link), caption);
    c.change(*link);
    link->repaint();
    EXPECT_EQ(ToolTipShown(link), c.after);
  }
  // A hint the window sets while the smart hint is off is its own and stays.
  QWidget form;
  auto* link = new THyperStaticText(&form);
  link->setGeometry(5, 5, 60, 20);
  link->setText(caption);
  link->SetSmartHint(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  link->SetSmartHint(false);
  link->setToolTip(QStringLiteral("own"));
  link->repaint();
  link->SetWordWrapText(true);
  EXPECT_EQ(ToolTipShown(link), QStringLiteral("own"));
}
