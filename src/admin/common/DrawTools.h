// Button-row layout and small drawing operations shared by the windows.
#pragma once

#include "AdminKitExport.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QAbstractButton;
class QPainter;
class QWidget;

enum TAlignButtonsType { balLeft = 0, balRight = 1 };

// Buttons are given from left to right; the list must not be empty nor start with a missing
// button (assertions). Missing buttons further on are skipped.
using TButtonArray = std::vector<QAbstractButton*>;

// Largest caption width in font (a button with an icon adds the icon's width and half its
// height) plus the largest button height.
VELM_ADMINKIT_EXPORT int GetButtonsWidths(const QFont& font, const TButtonArray& buttons);
// Left: from x = border rightwards; right: the last button ends at x = border. Narrower buttons
// are widened to width; distance lies between neighbours.
VELM_ADMINKIT_EXPORT void AlignButtonsHorz(TAlignButtonsType alignment, int border, int distance,
                                           const TButtonArray& buttons, int width);
// Every button gets width and x = border (left) or border - width (right), keeping top and height.
VELM_ADMINKIT_EXPORT void AlignButtonsVert(TAlignButtonsType alignment, int border, int width, const TButtonArray& buttons);
VELM_ADMINKIT_EXPORT QString GetControlText(const QWidget* control);

// grade subtracted from each channel, kept within 0..255 (a negative grade lightens).
VELM_ADMINKIT_EXPORT QColor ShadeColor(const QColor& color, int grade);
// Single line, vertically centred, ellipsis at the end when it does not fit; flags add
// alignment (Qt::AlignLeft by default).
VELM_ADMINKIT_EXPORT void StdTextOut(QPainter& canvas, const QString& text, const QRect& rect, int flags = 0);
// Measures text with flags and moves rect's top down by half the free height before drawing.
VELM_ADMINKIT_EXPORT void DrawTextVCenter(QPainter& canvas, const QString& text, const QRect& rect, int flags = 0);
// Replaces oldColor by newColor (compared without alpha) over the whole bitmap, any format.
VELM_ADMINKIT_EXPORT void ChangeColor(QImage& bitmap, const QColor& oldColor, const QColor& newColor);
// Measures the style's check-box indicator once; SystemCheckWidth/Height measure on first use.
VELM_ADMINKIT_EXPORT void GetSystemCheckSize();
VELM_ADMINKIT_EXPORT int SystemCheckWidth();
VELM_ADMINKIT_EXPORT int SystemCheckHeight();
