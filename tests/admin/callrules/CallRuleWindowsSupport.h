// The windows' tests: a fixed style and font, the pictures beside the tests (VELM_UPDATE_SCREENS=1
// writes them anew), and requests sent to a window's UI-test wrapper as a remote controller sends
// them.
#pragma once

#include <gtest/gtest.h>

#include "ScreenPicture.h"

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

inline void settle(int ms) { screenpicture::Settle(ms); }

// Compares with the stored picture: a channel may differ by 24, and at most 0.5% of the pixels more.
inline void compareScreen(QWidget* w, const QString& name) {
  settle(200);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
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
  QString tableGet(const char* p2) {
    TUTCRequest r = make(utc_table_get, "", p2, "");
    wrapper->SetParams(&r);
    return wrapper->UTCTableGet();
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
