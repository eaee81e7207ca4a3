// Basic records, colours and errors shared by the grid controls.
#pragma once

#include "AdminKitExport.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <stdexcept>
#include <string>

namespace VelmGrid {

// Colours are plain RGB values; the named system colours have fixed values here.
using TColor = QRgb;
constexpr TColor clBlack = 0xFF000000;
constexpr TColor clWhite = 0xFFFFFFFF;
constexpr TColor clWindow = 0xFFFFFFFF;
constexpr TColor clWindowText = 0xFF000000;
constexpr TColor clBtnFace = 0xFFF0F0F0;
constexpr TColor clBtnShadow = 0xFFA0A0A0;
constexpr TColor clHighlight = 0xFF0078D7;
constexpr TColor clHighlightText = 0xFFFFFFFF;
constexpr TColor clSilver = 0xFFC0C0C0;
constexpr TColor clGray = 0xFF808080;
constexpr TColor clMagenta = 0xFFFF00FF;
constexpr TColor clInfoBk = 0xFFFFFFE1;
constexpr TColor clInfoText = 0xFF000000;
// No colour set: the user of the value falls back to another one.
constexpr TColor clNone = 0x1FFFFFFF;

enum class TAlignment : quint8 { taLeftJustify, taRightJustify, taCenter };

// Font as a canvas holds it: face, size and style plus the text colour.
struct TFont {
  QFont Font;
  TColor Color = clWindowText;
};

struct TBrush {
  TColor Color = clWindow;
};

// Hint record handed to the mediator before a cell hint shows.
struct THintInfo {
  QPoint CursorPos;
  QRect CursorRect;
  QPoint HintPos;
  QString HintStr;
};

struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
  TGridCoord TopLeft() const { return {Left, Top}; }
  TGridCoord BottomRight() const { return {Right, Bottom}; }
};

// Normalised rectangle from two corners.
inline TGridRect GridRect(int left, int top, int right, int bottom) {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}
inline bool PointInGridRect(int col, int row, const TGridRect& r) {
  return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}
inline int CompareInt(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Misuse of a grid control; the message is the fixed text of the case.
class VELM_ADMINKIT_EXPORT EVedavoGridError : public std::runtime_error {
 public:
  explicit EVedavoGridError(const std::string& msg) : std::runtime_error(msg) {}
};

// Invalid operation of the grid base (index out of range, fixed count too big).
class VELM_ADMINKIT_EXPORT EInvalidGridOperation : public std::runtime_error {
 public:
  explicit EInvalidGridOperation(const std::string& msg) : std::runtime_error(msg) {}
};

// Assign from an object of another class.
class VELM_ADMINKIT_EXPORT EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& msg) : std::runtime_error(msg) {}
};

// A programming error that must not return a wrong value silently.
class VELM_ADMINKIT_EXPORT EGridAssertion : public std::logic_error {
 public:
  explicit EGridAssertion(const std::string& msg) : std::logic_error(msg) {}
};

inline constexpr const char* SGridIndexOutOfRange = "Grid index out of range";
inline constexpr const char* SFixedColTooBig = "Fixed column count must be less than column count";
inline constexpr const char* SFixedRowTooBig = "Fixed row count must be less than row count";

// Pixels per inch used to scale widths and heights kept at 96 dots per inch. Injectable so tests
// and high-density screens can choose it; 0 means "ask the primary screen".
class VELM_ADMINKIT_EXPORT GridPixelsPerInch {
 public:
  static int Get();
  static void Set(int ppi);  // 0 restores the screen's value
  static int Scale(int value) { return MulDiv(value, Get(), 96); }
  static int MulDiv(int a, int b, int c);
};

}  // namespace VelmGrid
