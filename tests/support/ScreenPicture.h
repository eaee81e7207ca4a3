// Compares a window's picture with the one stored for it: a colour channel may differ by 24, and
// at most 0.5 % of the pixels may differ more. VELM_UPDATE_SCREENS=1 stores the picture anew; a
// picture that does not match is left in /tmp as <name>-actual.png.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>

namespace screenpicture {

// The fixed style and font the stored pictures are taken with.
inline void UseFixedLook() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);
}

// Lets queued events and repaints run for `ms` milliseconds, sleeping while none is due (a timer
// ends the last wait).
inline void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
    end.start(int(left));
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

inline void Compare(const QImage& picture, const QString& dir, const QString& name) {
  const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
  const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
  if (qEnvironmentVariableIntValue("VELM_UPDATE_SCREENS") == 1) {
    ASSERT_TRUE(shot.save(path));
    return;
  }
  QImage ref(path);
  ASSERT_FALSE(ref.isNull()) << "no stored picture " << path.toStdString();
  ref = ref.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), ref.size()) << name.toStdString();
  qint64 off = 0;
  for (int y = 0; y < ref.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    const QRgb* b = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
    for (int x = 0; x < ref.width(); ++x)
      if (qAbs(qRed(a[x]) - qRed(b[x])) > 24 || qAbs(qGreen(a[x]) - qGreen(b[x])) > 24 ||
          qAbs(qBlue(a[x]) - qBlue(b[x])) > 24)
        ++off;
  }
  const qint64 limit = qint64(ref.width()) * ref.height() / 200;
  if (off > limit) shot.save(QStringLiteral("/tmp/") + name + QStringLiteral("-actual.png"));
  EXPECT_LE(off, limit) << name.toStdString() << ": " << off << " pixels differ (actual in /tmp)";
}

}  // namespace screenpicture
