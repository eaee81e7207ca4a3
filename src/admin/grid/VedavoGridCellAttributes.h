// Cell attributes of the tree grid: margins, font definitions and colours that inherit per value
// from a column to the grid's defaults and from there to the grid's own colours and font; and the
// grid's tree settings.
#pragma once

#include "GridTypes.h"

#include <QObject>

#include <array>
#include <cstdint>

namespace VelmGrid {

class TVedavoGrid;
class TVedavoGridColumn;
class TCellAttributes;

enum class TDrawTextStyle : quint8 { dtClipping, dtEndEllipsis, dtPathEllipsis };
enum class TFontPitch : quint8 { fpDefault, fpVariable, fpFixed };
// Each flag equals 1 << i for slot i of FStyles and FStylesAssigned, with strike-out as 8 = 1 <<
// 3. The loops in TFontDef depend on this order.
enum TFontStyleFlag : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = quint8;

// Generation of all attribute values; bumped by every change so resolved values can be cached.
VELM_ADMINKIT_EXPORT quint64 CellAttributesGeneration();
// The counter is shared, so a change in one column makes every object rebuild its font at its next
// ResolvedFont() call.
VELM_ADMINKIT_EXPORT void BumpCellAttributesGeneration();

// Four margins that are inherited separately. Changes go through SetBound(), which marks the
// bound, notifies the column and repaints the grid.
class VELM_ADMINKIT_EXPORT TCellMargins {
 public:
  explicit TCellMargins(TCellAttributes* owner) : FOwner(owner) {}
  int GetBound(int index) const;
  void SetBound(int index, int value);
  void SetRect(const QRect& r);  // left, top, right, bottom as x1, y1, x2, y2 values
  void SetRect(int l, int t, int r, int b);
  int Left() const { return GetBound(0); }
  int Top() const { return GetBound(1); }
  int Right() const { return GetBound(2); }
  int Bottom() const { return GetBound(3); }
  bool IsBoundStored(int index) const { return FAssigned & (1u << index); }
  bool IsAllDefault() const { return !FParent || FAssigned == 0; }
  void SetDefaults();
  void Assign(const TCellMargins* source);
  // Only stores the pointer. TCellAttributes::SetParent() is the place that keeps margins, font
  // and attributes on the same parent and raises the generation.
  void SetParent(TCellMargins* p) { FParent = p; }
  // Index order is left, top, right, bottom. An entry can be out of date while its bound is
  // inherited, so read effective margins through GetBound(); writing here directly skips marking
  // and notification.
  std::array<int, 4> R{0, 0, 0, 0};

 private:
  friend class TCellAttributes;
  TCellAttributes* FOwner;
  TCellMargins* FParent = nullptr;
  quint8 FAssigned = 0;
};

// One bit per value that can be assigned. Styles have no bit here because each of them is tracked
// separately in FStylesAssigned.
enum TFontDefAttribute : quint8 { faCharset = 1, faColor = 2, faHeight = 4, faName = 8, faPitch = 16 };

// A font description in which each value is either its own or inherited from the parent
// definition, and in the end from the grid's font. It belongs to one TCellAttributes, through
// which it reaches the column and the grid.
class VELM_ADMINKIT_EXPORT TFontDef {
 public:
  explicit TFontDef(TCellAttributes* owner) : FOwner(owner) {}
  int GetCharset() const;
  TColor GetColor() const;
  int GetHeight() const;
  QString GetName() const;
  TFontPitch GetPitch() const;
  TFontStyles GetStyle() const;
  void SetCharset(int v);
  void SetColor(TColor v);
  void SetHeight(int v);
  void SetName(const QString& v);
  void SetPitch(TFontPitch v);
  void SetStyle(TFontStyles v);
  void SetDefaults();
  bool IsAllDefault() const;
  void Assign(const TFontDef* source);
  void AssignFont(const TFont& font);
  void ApplyTo(TFont& font) const;
  TVedavoGrid* Grid() const;
  void SetParent(TFontDef* p) { FParent = p; }
  // Zero does not prove that nothing is assigned, as styles are not included; IsAllDefault()
  // checks both.
  quint8 AssignedValues() const { return FAssignedValues; }

 private:
  void ValueChanged(quint8 attr);
  void InvalidateGrid();
  TCellAttributes* FOwner;
  TFontDef* FParent = nullptr;
  int FCharset = 0;
  TColor FColor = clWindowText;
  // Pixel height, negative when taken from a font. ApplyTo() uses its absolute value and skips 0.
  int FHeight = 0;
  QString FName;
  TFontPitch FPitch = TFontPitch::fpDefault;
  // Meaningful only where FStylesAssigned has the same slot set, which gives each style three
  // states: on, off or inherited.
  std::array<bool, 4> FStyles{};
  std::array<bool, 4> FStylesAssigned{};
  quint8 FAssignedValues = 0;
};

// Bits of FAssignedValues. The highest is 1 << 10 = 1024, so the set needs 16 bits.
enum TVedavoCellAttribute : quint16 {
  caAlignment = 1 << 0,
  caColor = 1 << 1,
  caSelectedColor = 1 << 2,
  caSelectedFontColor = 1 << 3,
  caDisabledColor = 1 << 4,
  caDisabledFontColor = 1 << 5,
  caDrawTextStyle = 1 << 6,
  caWordWrap = 1 << 7,
  caAutoCalcHeight = 1 << 8,
  caAutoCalcWidth = 1 << 9,
  caShowCellHints = 1 << 10,
};

// The attributes of one kind of cell, for data or for headers. An object without a parent is a
// root and supplies its own values; one with a parent holds only the differences.
class VELM_ADMINKIT_EXPORT TCellAttributes {
 public:
  // owner: the grid or a column; anything else raises.
  TCellAttributes(QObject* owner, bool isDataCell = false);
  virtual ~TCellAttributes();
  // The font and margins keep a pointer back to this object, and a memberwise copy would leave
  // them pointing at the source. Assign() transfers the values instead.
  TCellAttributes(const TCellAttributes&) = delete;
  TCellAttributes& operator=(const TCellAttributes&) = delete;

  TVedavoGrid* Grid() const;
  TVedavoGridColumn* Column() const { return FColumn; }
  TCellAttributes* Parent() const { return FParent; }
  void SetParent(TCellAttributes* p);
  bool IsDataCell() const { return FIsDataCell; }
  bool IsRoot() const { return !FParent; }
  // A root reports true for any attribute, since its values come from nowhere further up.
  bool ValueWasAssigned(TVedavoCellAttribute a) const { return !FParent || (FAssignedValues & a); }

  TAlignment Alignment() const;
  TColor Color() const;
  TColor SelectedColor() const;
  TColor SelectedFontColor() const;
  TColor DisabledColor() const;
  TColor DisabledFontColor() const;
  TDrawTextStyle DrawTextStyle() const;
  bool WordWrap() const;
  bool AutoCalcHeight() const;
  bool AutoCalcWidth() const;
  bool ShowCellHints() const;
  // The pointer refers to a member and is valid only as long as this object. Edits made through
  // its setters still reach the column and the grid.
  TCellMargins* TextMargins() { return &FTextMargins; }
  const TCellMargins* TextMargins() const { return &FTextMargins; }
  TFontDef* Font() { return &FFont; }
  const TFontDef* Font() const { return &FFont; }

  void SetAlignment(TAlignment v);
  void SetColor(TColor v);
  void SetSelectedColor(TColor v);
  void SetSelectedFontColor(TColor v);
  void SetDisabledColor(TColor v);
  void SetDisabledFontColor(TColor v);
  void SetDrawTextStyle(TDrawTextStyle v);
  void SetWordWrap(bool v);
  void SetAutoCalcHeight(bool v);
  void SetAutoCalcWidth(bool v);
  void SetShowCellHints(bool v);
  void SetTextMargins(const TCellMargins* m);
  void SetFont(const TFontDef* f);

  void SetDefaults();
  bool IsAllDefault() const;
  void SetAllDefault(bool v);
  void Assign(const TCellAttributes* source);
  // Changes made while the object is a root are not recorded in these bits.
  quint16 AssignedValues() const { return FAssignedValues; }

  // The grid font with this definition applied; cached per attributes generation.
  const TFont& ResolvedFont() const;

  void ValueChanged(TVedavoCellAttribute a);
  void InvalidateGrid();

 private:
  friend class TFontDef;
  friend class TCellMargins;
  // Not owned. It has to outlive these attributes, because Grid() reads its property.
  QObject* FOwner;
  TVedavoGridColumn* FColumn = nullptr;
  TCellAttributes* FParent = nullptr;
  bool FIsDataCell;
  TFontDef FFont;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  TColor FColor = clWindow;
  TColor FSelectedColor = clHighlight;
  TColor FSelectedFontColor = clHighlightText;
  TColor FDisabledColor = clBtnFace;
  TColor FDisabledFontColor = clBtnShadow;
  TDrawTextStyle FDrawTextStyle = TDrawTextStyle::dtEndEllipsis;
  TCellMargins FTextMargins;
  bool FWordWrap = false;
  bool FAutoCalcHeight = false;
  bool FAutoCalcWidth = true;
  bool FShowCellHints = true;
  quint16 FAssignedValues = 0;
  bool FAllDefault = true;
  // The counter starts at 1, so this start value never matches at first and forces the first
  // build. The cache is filled inside a const method without locking, so use one object from one
  // thread at a time.
  mutable quint64 FFontGen = ~0ull;
  mutable TFont FFontCache;
};

// Data-cell attributes (selected colours are published here).
class VELM_ADMINKIT_EXPORT TSelectableCellAttributes : public TCellAttributes {
 public:
  // Passing true makes the root colour come from the grid's Color() instead of FixedColor().
  explicit TSelectableCellAttributes(QObject* owner) : TCellAttributes(owner, true) {}
};

// Holds the grid's two sets of default attributes, both created as roots on the grid, and the
// limits for the header row height. A null grid raises, because TCellAttributes rejects a null
// owner.
class VELM_ADMINKIT_EXPORT TVedavoGridDefaultCellsAttributes {
 public:
  explicit TVedavoGridDefaultCellsAttributes(TVedavoGrid* grid);
  TCellAttributes* Header() { return &FHeader; }
  TSelectableCellAttributes* Data() { return &FData; }
  void SetHeader(const TCellAttributes* a) { FHeader.Assign(a); }
  void SetData(const TCellAttributes* a) { FData.Assign(a); }
  int MinHeaderRowHeight() const { return FMinHeaderRowHeight; }
  int MaxHeaderRowHeight() const { return FMaxHeaderRowHeight; }
  void SetMinHeaderRowHeight(int v);
  void SetMaxHeaderRowHeight(int v);
  void Assign(const TVedavoGridDefaultCellsAttributes* source);

 private:
  TVedavoGrid* FGrid;
  TSelectableCellAttributes FData;
  TCellAttributes FHeader;
  int FMinHeaderRowHeight = 0;
  // 0 means no upper limit.
  int FMaxHeaderRowHeight = 0;
};

enum TVedavoGridTreeOption : quint8 { pvtShowLines = 1, pvtShowExpandButtons = 2 };
using TVedavoGridTreeOptions = quint8;

class VELM_ADMINKIT_EXPORT TVedavoGridTreeSettings {
 public:
  explicit TVedavoGridTreeSettings(TVedavoGrid* grid);
  TVedavoGridTreeOptions Options() const { return FOptions; }
  void SetOptions(TVedavoGridTreeOptions o);
  bool OptionOn(TVedavoGridTreeOption o) const { return FOptions & o; }
  // The other options are kept: with both on (3), switching pvtShowLines off gives 3 & ~1 = 2.
  // SetOptions() repaints only if the set really changes.
  void SetOptionOn(TVedavoGridTreeOption o, bool on) { SetOptions(on ? (FOptions | o) : (FOptions & ~o)); }
  TColor LineColor() const { return FLineColor; }
  void SetLineColor(TColor c);
  int DefaultIndent() const { return FDefaultIndent; }
  void SetDefaultIndent(int v) { FDefaultIndent = v; }
  bool IsDefaultIndentStored() const;
  void Assign(const TVedavoGridTreeSettings* source);

 private:
  TVedavoGrid* FGrid;
  // Expand buttons are on and lines are off until SetOptions() is called.
  TVedavoGridTreeOptions FOptions = pvtShowExpandButtons;
  TColor FLineColor = clGray;
  int FDefaultIndent = 24;
};

}  // namespace VelmGrid
