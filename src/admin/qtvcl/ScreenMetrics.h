// Screen and window-system metrics used for scaling and placement checks.
#pragma once

#include "AdminKitExport.h"

#include <QRect>

class QWidget;

namespace qtvcl {

class VELM_ADMINKIT_EXPORT ScreenMetrics {
public:
  // Logical pixels per inch of the screen showing the widget (primary screen without one);
  // 96 when there is no screen.
  static int PixelsPerInch(const QWidget* widget = nullptr);
  // Scales a design-time size (at 96 ppi) to the current pixels per inch.
  static int Scale(int designPixels, const QWidget* widget = nullptr);
  // Smallest window size the window system allows, and the height of a minimized window.
  static int MinWindowWidth();
  static int MinWindowHeight();
  static int MinimizedWindowHeight();
  // Work area of the primary screen (empty rectangle without a screen).
  static QRect WorkArea();
  // Whether one wheel notch scrolls a page instead of a number of lines (a desktop setting;
  // off unless set).
  static bool WheelScrollsPage();
  static void SetWheelScrollsPage(bool on);
};

}  // namespace qtvcl
