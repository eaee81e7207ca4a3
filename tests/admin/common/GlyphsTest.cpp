// Glyph store, interface pictures, drawing operations and the error glyphs of the validation
// model, checked on pixels of offscreen images.
#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"
#include "common/ErrorProneObject.h"
#include "common/VelmGraphicRes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>

#include <set>

namespace {

const QColor kPaper(255, 255, 255);
const QColor kCell(0, 255, 255);

QImage paper(int w = 120, int h = 50) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kPaper);
  return img;
}

// Bounding box of the pixels that differ from the paper.
QRect inked(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != kPaper) r |= QRect(x, y, 1, 1);
  return r;
}

bool sameImage(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

int countColor(const QImage& img, const QColor& c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y).rgb() == c.rgb();
  return n;
}

// Where the build tree keeps pictures rendered by the tests.
QString outputPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/test_pictures");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name;
}

TEST(CircuitGlyphs, EveryKindAndColourIsDistinctWithWhiteReplaced) {
  TGlyphsDM* dm = GlyphsDM();
  std::vector<QImage> all;
  for (int k = 0; k < CircuitGlyphKindCount; ++k) {
    const QImage source = dm->ilCircuits->Image(k).convertToFormat(QImage::Format_RGB888);
    const int whites = countColor(source, Qt::white);
    ASSERT_GT(whites, 20);
    for (int c = 0; c < CircuitGlyphColorCount; ++c) {
      const QImage& bmp = GetCircuitGlyph(TCircuitGlyphKind(k), TCircuitGlyphColor(c));
      ASSERT_EQ(bmp.format(), QImage::Format_RGB888);
      ASSERT_EQ(bmp.size(), source.size());
      const QColor want = CircuitGlyphRGB(TCircuitGlyphColor(c));
      for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x) {
          const QColor was = source.pixelColor(x, y);
          if (was == Qt::white)
            ASSERT_EQ(bmp.pixelColor(x, y), want) << k << "/" << c << " at " << x << "," << y;
          else
            ASSERT_EQ(bmp.pixelColor(x, y), was);
        }
      for (const QImage& other : all) EXPECT_FALSE(sameImage(other, bmp)) << k << "/" << c;
      all.push_back(bmp);
    }
  }
  EXPECT_EQ(CircuitGlyphRGB(cgcOrange), QColor(255, 128, 0));
  EXPECT_EQ(CircuitGlyphRGB(cgcGreen), QColor(0, 128, 0));
}

TEST(ReplaceColorTest, ExactMatchesOnlyAndOnly24Bit) {
  QImage bmp(4, 1, QImage::Format_RGB888);
  bmp.setPixelColor(0, 0, QColor(10, 20, 30));
  bmp.setPixelColor(1, 0, QColor(10, 20, 31));
  bmp.setPixelColor(2, 0, QColor(30, 20, 10));
  bmp.setPixelColor(3, 0, QColor(10, 20, 30));
  ReplaceColor(bmp, QColor(10, 20, 30), QColor(1, 2, 3));
  EXPECT_EQ(bmp.pixelColor(0, 0), QColor(1, 2, 3));
  EXPECT_EQ(bmp.pixelColor(1, 0), QColor(10, 20, 31));
  EXPECT_EQ(bmp.pixelColor(2, 0), QColor(30, 20, 10));
  EXPECT_EQ(bmp.pixelColor(3, 0), QColor(1, 2, 3));

  for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Indexed8}) {
    QImage other(2, 2, f);
    try {
      ReplaceColor(other, Qt::white, Qt::black);
      ADD_FAILURE() << "format " << int(f) << " accepted";
    } catch (const EGlyphError& e) {
      EXPECT_STREQ(e.what(), "Bitmap must be 24-bit fromat");
    }
  }
}

TEST(DrawToolsTest, ShadeColorClampsEachChannel) {
  struct Case {
    QColor in;
    int grade;
    QColor out;
  } cases[] = {
      {QColor(10, 100, 200), 20, QColor(0, 80, 180)},
      {QColor(10, 100, 200), -300, QColor(255, 255, 255)},
      {QColor(10, 100, 200), 0, QColor(10, 100, 200)},
      {QColor(250, 0, 5), -10, QColor(255, 10, 15)},
  };
  for (const auto& c : cases) EXPECT_EQ(ShadeColor(c.in, c.grade), c.out) << c.grade;
}

TEST(DrawToolsTest, ChangeColorKeepsOtherPixelsAndAlpha) {
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixelColor(0, 0, QColor(255, 0, 255, 128));
  img.setPixelColor(1, 0, QColor(255, 0, 254));
  ChangeColor(img, QColor(255, 0, 255), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0, 128));
  EXPECT_EQ(img.pixelColor(1, 0), QColor(255, 0, 254));
}

TEST(GlyphStore, DrawBitmapAlignsAndShowsTheCellColour) {
  TGlyphsDM* dm = GlyphsDM();
  const QRect cell(10, 10, 60, 31);
  struct Case {
    Qt::Alignment align;
    int left;
  } cases[] = {{Qt::AlignLeft, 10}, {Qt::AlignRight, 10 + 60 - 16}, {Qt::AlignHCenter, 10 + 22}};
  for (const auto& c : cases) {
    QImage img = paper();
    {
      QPainter p(&img);
      p.setBrush(kCell);
      dm->DrawBitmap(cgkError, p, cell, c.align);
    }
    EXPECT_EQ(inked(img), QRect(c.left, 10 + (31 - 16) / 2, 16, 16)) << int(c.align);
    // Transparent corners show the brush colour; the list's own background is left as it was.
    EXPECT_EQ(img.pixelColor(c.left, 17), kCell);
    EXPECT_EQ(dm->ImageList->BkColor().alpha(), 0);
  }
}

TEST(GlyphStore, CommonGlyphsAreDistinctAndNoGlyphDrawsNothing) {
  std::vector<QImage> seen;
  for (int k = 0; k < CommonGlyphCount; ++k) {
    QImage bmp;
    GetCommonGlyph(TCommonGlyphKind(k), bmp);
    ASSERT_EQ(bmp.size(), QSize(16, 16));
    EXPECT_EQ(GetGlyphIndex(TCommonGlyphKind(k)), k);
    for (const QImage& o : seen) EXPECT_FALSE(sameImage(o, bmp)) << k;
    seen.push_back(bmp);
  }
  QImage untouched(3, 3, QImage::Format_RGB888);
  untouched.fill(Qt::red);
  QImage copy = untouched;
  GetCommonGlyph(cgkNoGlyph, copy);
  EXPECT_TRUE(sameImage(copy, untouched));

  QImage img = paper();
  {
    QPainter p(&img);
    p.setBrush(kCell);
    DrawCommonGlyph(cgkNoGlyph, p, img.rect(), Qt::AlignLeft);
    DrawStringAndGlyph(cgkNoGlyph, p, img.rect(), QStringLiteral("text"));
    DrawCommonGlyphColorReplace(cgkNoGlyph, p, img.rect(), Qt::red, Qt::blue);
  }
  EXPECT_TRUE(inked(img).isNull());

  for (int c = 0; c < LedColorCount; ++c) {
    QImage led;
    GetLedImageBitmap(TLedColor(c), led);
    EXPECT_EQ(led.size(), QSize(16, 16));
    for (int d = 0; d < c; ++d) {
      QImage other;
      GetLedImageBitmap(TLedColor(d), other);
      EXPECT_FALSE(sameImage(led, other));
    }
  }
  EXPECT_EQ(GlyphsDM()->ilDevPedButtons->OverlayImage(0), 18);
  EXPECT_EQ(GlyphsDM()->ilDevPedButtons->OverlayImage(1), 19);
}

TEST(GlyphStore, StringAndGlyphCountFromThePainterLeftEdge) {
  QImage img = paper(200, 40);
  {
    QPainter p(&img);
    p.setBrush(kCell);
    p.setPen(Qt::black);
    DrawStringAndGlyph(cgkWarning, p, QRect(50, 0, 150, 40), QStringLiteral("Name is empty"));
  }
  img.save(outputPath(QStringLiteral("string_and_glyph.png")));
  // Glyph at x = 2 (whatever the rectangle's left), text from x = 26 on.
  EXPECT_EQ(img.pixelColor(2, 12), kCell);
  for (int y = 0; y < 40; ++y) {
    EXPECT_EQ(img.pixelColor(1, y), kPaper);
    for (int x = 18; x < 26; ++x) ASSERT_EQ(img.pixelColor(x, y), kPaper) << x << "," << y;
  }
  const QRect text = inked(img.copy(26, 0, 174, 40));
  EXPECT_FALSE(text.isNull());
}

TEST(GlyphStore, ColorReplaceCentresAndKeepsTheBrushBackground) {
  TGlyphsDM* dm = GlyphsDM();
  QImage plain;
  GetCommonGlyph(cgkError, plain);
  const int reds = countColor(plain, QColor(220, 0, 0));
  ASSERT_GT(reds, 0);
  QImage img = paper(41, 41);
  {
    QPainter p(&img);
    p.setBrush(kCell);
    DrawCommonGlyphColorReplace(cgkError, p, QRect(0, 0, 41, 41), QColor(220, 0, 0), QColor(0, 0, 255));
  }
  EXPECT_EQ(inked(img), QRect(12, 12, 16, 16));
  EXPECT_EQ(countColor(img, QColor(220, 0, 0)), 0);
  EXPECT_EQ(countColor(img, QColor(0, 0, 255)), reds);
  EXPECT_EQ(dm->ImageList->BkColor(), kCell);
  dm->ImageList->SetBkColor(Qt::transparent);
}

TEST(InterfaceGraphics, EveryKindLoadsAndMissingResourcesStayEmpty) {
  const char* names[] = {"ID_INTF_IG_CALENDAR",  "ID_INTF_IG_CLOCK",      "ID_INTF_IG_EARTH",
                         "ID_INTF_EARTH_SMALL",  "ID_INTF_PASSWORD_KEY",  "ID_INTF_CALLRULE_EDIT",
                         "ID_INTF_CALLRULE_TOP", "ID_INTF_CALLRULE_CLIENT", "ID_INTF_CALLRULE_BOTTOM"};
  for (int k = 0; k < VelmInterfaceGraphicCount; ++k) {
    EXPECT_EQ(GetInterfaceGraphicResName(TVelmInterfaceGraphic(k)), QLatin1String(names[k]));
    TVelmPNGImage pic(5, 5, QImage::Format_RGB32);
    GetInterfaceGraphic(TVelmInterfaceGraphic(k), pic);
    EXPECT_FALSE(pic.isNull()) << names[k];
    EXPECT_GE(pic.width(), 16);
  }
  TVelmPNGImage earth;
  GetInterfaceGraphic(vlig_IG_Earth, earth);
  earth.save(outputPath(QStringLiteral("earth.png")));

  TVelmPNGImage pic(5, 5, QImage::Format_RGB32);
  EXPECT_FALSE(LoadPNGResource(QStringLiteral("ID_NO_SUCH_PICTURE"), pic));
  EXPECT_TRUE(pic.isNull());
  QByteArray data("stale");
  EXPECT_FALSE(LoadResourceData(QStringLiteral("TEXT"), QStringLiteral("ID_INTF_IG_CLOCK"), data));
  EXPECT_TRUE(data.isEmpty());
}

TEST(WidgetToolsTest, AlignButtonRows) {
  QWidget form;
  QPushButton a(QStringLiteral("&Apply"), &form), b(QStringLiteral("Close"), &form);
  a.setGeometry(0, 300, 75, 23);
  b.setGeometry(0, 300, 75, 23);
  AlignButtonsHorz(balRight, 400, 8, {&a, &b}, 60);
  EXPECT_EQ(a.x(), 242);
  EXPECT_EQ(b.x(), 325);
  EXPECT_EQ(b.width(), 75);

  AlignButtonsHorz(balLeft, 10, 6, {&a, nullptr, &b}, 90);
  EXPECT_EQ(a.geometry(), QRect(10, 300, 90, 23));
  EXPECT_EQ(b.geometry(), QRect(106, 300, 90, 23));

  a.setGeometry(5, 40, 75, 23);
  b.setGeometry(5, 70, 75, 30);
  AlignButtonsVert(balRight, 200, 80, {&a, &b});
  EXPECT_EQ(a.geometry(), QRect(120, 40, 80, 23));
  EXPECT_EQ(b.geometry(), QRect(120, 70, 80, 30));
  AlignButtonsVert(balLeft, 12, 70, {&a, &b});
  EXPECT_EQ(b.geometry(), QRect(12, 70, 70, 30));

  const QFontMetrics fm(form.font());
  EXPECT_EQ(GetButtonsWidths(form.font(), {&a, &b}),
            qMax(fm.horizontalAdvance(QStringLiteral("Apply")), fm.horizontalAdvance(QStringLiteral("Close"))) + 30);
  EXPECT_EQ(GetControlText(&b), QStringLiteral("Close"));
}

TEST(DrawToolsTest, TextOutCentresAndElides) {
  QImage img = paper(60, 40);
  {
    QPainter p(&img);
    p.setPen(Qt::black);
    StdTextOut(p, QStringLiteral("A very long text that cannot fit"), QRect(0, 0, 60, 40));
  }
  const QRect ink = inked(img);
  ASSERT_FALSE(ink.isNull());
  EXPECT_LT(ink.right(), 60);
  EXPECT_NEAR(ink.center().y(), 20, 4);

  QImage top = paper(60, 40), mid = paper(60, 40);
  {
    QPainter p(&top);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 60, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Ab"));
    QPainter q(&mid);
    q.setPen(Qt::black);
    DrawTextVCenter(q, QStringLiteral("Ab"), QRect(0, 0, 60, 40), Qt::AlignLeft | Qt::AlignTop);
  }
  const int shift = (40 - QFontMetrics(QFont()).height()) / 2;
  EXPECT_EQ(inked(mid).top(), inked(top).top() + shift);
}

class ErrorGlyphs : public ::testing::Test {
 protected:
  TErrorProneObject parent;
  TErrorProneObject child{&parent};

  static QImage drawn(const std::function<void(QPainter&)>& f) {
    QImage img = paper(200, 24);
    QPainter p(&img);
    p.setBrush(kCell);
    p.setPen(Qt::black);
    f(p);
    return img;
  }
};

TEST_F(ErrorGlyphs, GlyphFollowsTheHighestLevelShown) {
  const QRect r(0, 0, 40, 24);
  auto glyph = [&](TCommonGlyphKind k) { return drawn([&](QPainter& p) { DrawCommonGlyph(k, p, r, Qt::AlignRight); }); };
  auto shown = [&](const TErrorProneObject& o) { return drawn([&](QPainter& p) { o.DrawErrorGlyph(p, r, Qt::AlignRight); }); };

  EXPECT_TRUE(inked(shown(parent)).isNull());
  child.AddError(new TSimpleUserInputError(elWarning, QStringLiteral("Check the name")));
  EXPECT_TRUE(sameImage(shown(parent), glyph(cgkWarning)));
  child.AddError(new TSimpleUserInputError(elError, QStringLiteral("Number is taken")));
  EXPECT_TRUE(sameImage(shown(parent), glyph(cgkError)));
  EXPECT_FALSE(sameImage(glyph(cgkError), glyph(cgkWarning)));
  child.ClearErrors();
  EXPECT_TRUE(inked(shown(child)).isNull());
  EXPECT_TRUE(inked(shown(parent)).isNull());
}

TEST_F(ErrorGlyphs, ErrorLineIsGlyphAndText) {
  EXPECT_EQ(ErrorLevelGlyph(elNone), cgkNoGlyph);
  EXPECT_EQ(ErrorLevelGlyph(elWarning), cgkWarning);
  EXPECT_EQ(ErrorLevelGlyph(elError), cgkError);
  auto* e = new TSimpleUserInputError(elError, QStringLiteral("Number is taken"));
  child.AddError(e);
  const QRect r(0, 0, 200, 24);
  const QImage line = drawn([&](QPainter& p) { e->DrawErrorStringAndGlyph(p, r); });
  const QImage want = drawn([&](QPainter& p) { DrawStringAndGlyph(cgkError, p, r, QStringLiteral("Number is taken")); });
  EXPECT_TRUE(sameImage(line, want));
  line.save(outputPath(QStringLiteral("error_line.png")));
}

}  // namespace
