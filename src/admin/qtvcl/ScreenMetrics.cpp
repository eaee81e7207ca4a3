/*
 * Answers scaling and placement questions from the Qt screen, with fixed values where no screen
 * can be asked.
 */
#include "ScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qtvcl {

int ScreenMetrics::PixelsPerInch(const QWidget* widget) {
  QScreen* screen = widget ? widget->screen() : nullptr;
  // The primary screen may be asked only when a GUI application object exists, so a console
  // program ends up with 96.
  if (!screen && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) screen = QGuiApplication::primaryScreen();
  if (!screen) return 96;
  const int ppi = qRound(screen->logicalDotsPerInch());
  return ppi > 0 ? ppi : 96;
}

int ScreenMetrics::Scale(int designPixels, const QWidget* widget) {
  // Adding 48, half of 96, rounds to the nearest pixel: 10 at 120 ppi gives (1200 + 48) / 96 = 13.
  // The 64-bit product keeps large sizes from overflowing.
  return int((qint64(designPixels) * PixelsPerInch(widget) + 48) / 96);
}

int ScreenMetrics::MinWindowWidth() { return 136; }

int ScreenMetrics::MinWindowHeight() { return 39; }

int ScreenMetrics::MinimizedWindowHeight() { return 28; }

QRect ScreenMetrics::WorkArea() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

namespace {
bool g_wheelScrollsPage = false;
}

bool ScreenMetrics::WheelScrollsPage() { return g_wheelScrollsPage; }
void ScreenMetrics::SetWheelScrollsPage(bool on) { g_wheelScrollsPage = on; }

}  // namespace qtvcl
