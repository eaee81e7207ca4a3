// The windows' tests: a fixed style and font, the pictures beside the tests (VELM_UPDATE_SCREENS=1
// writes them anew), and requests sent to a window's UI-test wrapper as a remote controller sends
// them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <memory>

#include "utc/UTCWrapper.h"
#include "../core/CoreTestEnvironment.h"

namespace callrules_test {

inline void prepareLook() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}

inline void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Compares with the stored picture: a channel may differ by 24, and at most 0.5% of the pixels more.
inline void compareScreen(QWidget* w, const QString& name) {
  settle(200);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(VELM_SCREENS_DIR "/") + name + QStringLiteral(".png");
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

// One request to the wrapper of a window.
struct Remote {
  explicit Remote(QWidget* window) : wrapper(WrapperManager()->GetWrapper(window)) {}
  bool ok() const { return wrapper != nullptr; }
  int command(const char* name, const char* p2 = "", const char* p3 = "") {
    TUTCRequest r = make(utc_command, name, p2, p3);
    wrapper->SetParams(&r);
    return wrapper->UTCCommand();
  }
  bool set(const char* name, const QString& p2) {
    TUTCRequest r = make(utc_set, name, p2.toUtf8().constData(), "");
    wrapper->SetParams(&r);
    return wrapper->UTCSet();
  }
  QString get(const char* name) {
    TUTCRequest r = make(utc_get, name, "", "");
    wrapper->SetParams(&r);
    return wrapper->UTCGet();
  }
  bool tableFind(const char* p2, const char* p3) {
    TUTCRequest r = make(utc_table_find, "", p2, p3);
    wrapper->SetParams(&r);
    return wrapper->UTCTableFind();
  }
  bool tableSet(const char* p2, const QString& p3) {
    TUTCRequest r = make(utc_table_set, "", p2, p3.toUtf8().constData());
    wrapper->SetParams(&r);
    return wrapper->UTCTableSet();
  }
  static TUTCRequest make(int kind, const char* name, const char* p2, const char* p3) {
    TUTCRequest r;
    r.command = kind;
    r.name = name;
    r.p2 = p2;
    r.p3 = p3;
    return r;
  }
  std::unique_ptr<TUTCGenericWrapper> wrapper;
};

}  // namespace callrules_test
