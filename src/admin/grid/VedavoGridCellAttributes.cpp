/*
 * Resolves and changes the look of grid cells: a value is looked up in the object itself, then in
 * its parent, and for fonts and background colours finally in the grid. Setters compare against
 * that resolved value, so setting what is already inherited records nothing. A recorded change
 * marks the value as the object's own, normally tells the owning column that cell sizes may
 * differ, repaints the grid and raises one global counter. ResolvedFont() caches against that
 * counter, so whatever alters a font's inputs has to raise it. Header height limits and tree
 * settings for the grid follow at the end.
 */
#include "VedavoGridCellAttributes.h"

#include "VedavoGrid.h"

#include <atomic>

namespace VelmGrid {

namespace {
// One counter serves all attribute objects in the process. Relaxed ordering makes the count itself
// atomic but does not publish other writes to another thread.
std::atomic<quint64> g_generation{1};
const char* kCannotAssign = "Cannot assign";
}  // namespace

quint64 CellAttributesGeneration() { return g_generation.load(std::memory_order_relaxed); }
void BumpCellAttributesGeneration() { g_generation.fetch_add(1, std::memory_order_relaxed); }

// Margins ---------------------------------------------------------------------------------------

int TCellMargins::GetBound(int index) const {
  if ((FAssigned & (1u << index)) || !FParent) return R[index];
  return FParent->GetBound(index);
}

void TCellMargins::SetBound(int index, int value) {
  // The comparison uses the effective bound, not R. A column inheriting 2 that is given 2 stays
  // unmarked and keeps following later changes in its parent.
  if (value == GetBound(index)) return;
  R[index] = value;
  FAssigned |= 1u << index;
  // IsDataCell() tells the column whether its data cells or its header cells are affected.
  if (FOwner && FOwner->Column()) FOwner->Column()->CellSizeDeterminingAttributeChanged(FOwner->IsDataCell());
  if (FOwner) FOwner->InvalidateGrid();
  BumpCellAttributesGeneration();
}

void TCellMargins::SetRect(int l, int t, int r, int b) {
  SetBound(0, l);
  SetBound(1, t);
  SetBound(2, r);
  SetBound(3, b);
}

// QRect::right() is left + width - 1, so QRect(2, 2, 4, 4) yields a right margin of 5. Build the
// rectangle from two corner points to pass the four margins unchanged.
void TCellMargins::SetRect(const QRect& r) { SetRect(r.left(), r.top(), r.right(), r.bottom()); }

void TCellMargins::SetDefaults() {
  // Clearing the bits is enough to inherit again, as R is ignored for unmarked bounds. Without a
  // parent R is the only source, so TCellAttributes::SetDefaults() writes the root values itself.
  if (FParent) FAssigned = 0;
  BumpCellAttributesGeneration();
  if (FOwner) FOwner->InvalidateGrid();
}

void TCellMargins::Assign(const TCellMargins* source) {
  if (!source) throw EConvertError(kCannotAssign);
  FAssigned = 0;
  SetRect(source->R[0], source->R[1], source->R[2], source->R[3]);
}

// Font definition -------------------------------------------------------------------------------

TVedavoGrid* TFontDef::Grid() const { return FOwner ? FOwner->Grid() : nullptr; }

void TFontDef::InvalidateGrid() {
  BumpCellAttributesGeneration();
  if (FOwner) FOwner->InvalidateGrid();
}

int TFontDef::GetCharset() const {
  if (FAssignedValues & faCharset) return FCharset;
  if (FParent) return FParent->GetCharset();
  return 0;
}

TColor TFontDef::GetColor() const {
  if (FAssignedValues & faColor) return FColor;
  if (FParent) return FParent->GetColor();
  if (auto* g = Grid()) return g->FontColor();
  return clWindowText;
}

// Heights are negative pixel sizes: a 16 pixel grid font gives -16. QFont::pixelSize() is -1 when
// the font was set in points, and QFontInfo then supplies the pixel size actually used.
int TFontDef::GetHeight() const {
  if (FAssignedValues & faHeight) return FHeight;
  if (FParent) return FParent->GetHeight();
  if (auto* g = Grid()) {
    int px = g->font().pixelSize();
    return px > 0 ? -px : -QFontInfo(g->font()).pixelSize();
  }
  return 0;
}

QString TFontDef::GetName() const {
  if (FAssignedValues & faName) return FName;
  if (FParent) return FParent->GetName();
  if (auto* g = Grid()) return g->font().family();
  return {};
}

TFontPitch TFontDef::GetPitch() const {
  if (FAssignedValues & faPitch) return FPitch;
  if (FParent) return FParent->GetPitch();
  if (auto* g = Grid()) return g->font().fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault;
  return TFontPitch::fpDefault;
}

namespace {
TFontStyles StylesOf(const QFont& f) {
  TFontStyles s = 0;
  if (f.bold()) s |= fsBold;
  if (f.italic()) s |= fsItalic;
  if (f.underline()) s |= fsUnderline;
  if (f.strikeOut()) s |= fsStrikeOut;
  return s;
}
void SetStyles(QFont& f, TFontStyles s) {
  f.setBold(s & fsBold);
  f.setItalic(s & fsItalic);
  f.setUnderline(s & fsUnderline);
  f.setStrikeOut(s & fsStrikeOut);
}
}  // namespace

// Styles are inherited one by one. If the parent gives bold and italic (1 | 2 = 3) and this object
// has assigned bold as off, the result is 3 & ~1 = 2, italic alone.
TFontStyles TFontDef::GetStyle() const {
  TFontStyles s = 0;
  if (FParent)
    s = FParent->GetStyle();
  else if (auto* g = Grid())
    s = StylesOf(g->font());
  for (int i = 0; i < 4; ++i) {
    if (!FStylesAssigned[i]) continue;
    if (FStyles[i])
      s |= (1 << i);
    else
      s &= ~(1 << i);
  }
  return s;
}

// Unlike TCellAttributes, a font definition marks its bits even without a parent, because an
// unmarked value there falls through to the grid's font. Marked values stop following that font
// until SetDefaults().
void TFontDef::ValueChanged(quint8 attr) {
  FAssignedValues |= attr;
  if (FOwner && FOwner->Column()) FOwner->Column()->CellSizeDeterminingAttributeChanged(FOwner->IsDataCell());
  InvalidateGrid();
}

void TFontDef::SetCharset(int v) {
  if (v == GetCharset()) return;
  FCharset = v;
  ValueChanged(faCharset);
}
void TFontDef::SetColor(TColor v) {
  if (v == GetColor()) return;
  FColor = v;
  ValueChanged(faColor);
}
void TFontDef::SetHeight(int v) {
  if (v == GetHeight()) return;
  FHeight = v;
  ValueChanged(faHeight);
}
void TFontDef::SetName(const QString& v) {
  if (v == GetName()) return;
  FName = v;
  ValueChanged(faName);
}
void TFontDef::SetPitch(TFontPitch v) {
  if (v == GetPitch()) return;
  FPitch = v;
  ValueChanged(faPitch);
}

void TFontDef::SetStyle(TFontStyles v) {
  TFontStyles cur = GetStyle();
  if (v == cur) return;
  // Only the styles that differ from the resolved set become own values. Going from bold (1) to
  // bold and italic (3) assigns italic and leaves bold inherited.
  for (int i = 0; i < 4; ++i) {
    bool want = v & (1 << i);
    if (want != bool(cur & (1 << i))) {
      FStyles[i] = want;
      FStylesAssigned[i] = true;
    }
  }
  InvalidateGrid();
}

void TFontDef::SetDefaults() {
  // The stored values stay behind but are no longer read once their bits are cleared.
  FAssignedValues = 0;
  FStylesAssigned = {};
  InvalidateGrid();
}

bool TFontDef::IsAllDefault() const {
  return FAssignedValues == 0 && !FStylesAssigned[0] && !FStylesAssigned[1] && !FStylesAssigned[2] &&
         !FStylesAssigned[3];
}

void TFontDef::Assign(const TFontDef* s) {
  if (!s) throw EConvertError(kCannotAssign);
  // Resetting first makes the setters below compare with what this object inherits, so only real
  // differences from its parent or grid are recorded. The source is read through its getters,
  // which brings along values it merely inherits.
  SetDefaults();
  SetCharset(s->GetCharset());
  SetColor(s->GetColor());
  SetHeight(s->GetHeight());
  SetName(s->GetName());
  SetPitch(s->GetPitch());
  SetStyle(s->GetStyle());
}

void TFontDef::AssignFont(const TFont& f) {
  SetDefaults();
  // Recorded only when the inherited charset is not 0.
  SetCharset(0);
  SetColor(f.Color);
  int px = f.Font.pixelSize() > 0 ? f.Font.pixelSize() : QFontInfo(f.Font).pixelSize();
  // Negated to match GetHeight(): a 12 pixel font is stored as -12.
  SetHeight(-px);
  SetName(f.Font.family());
  SetPitch(f.Font.fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault);
  SetStyle(StylesOf(f.Font));
}

void TFontDef::ApplyTo(TFont& font) const {
  // The parent chain is applied from the root down, so the definition closest to the cell
  // overwrites last and wins. Values that nobody assigned keep what the caller put into the font.
  if (FParent) FParent->ApplyTo(font);
  if (FAssignedValues & faColor) font.Color = FColor;
  // The sign is dropped because Qt takes positive pixel sizes, and a height of 0 leaves the size
  // of the incoming font.
  if ((FAssignedValues & faHeight) && FHeight != 0) font.Font.setPixelSize(std::abs(FHeight));
  if (FAssignedValues & faName) font.Font.setFamily(FName);
  if (FAssignedValues & faPitch) font.Font.setFixedPitch(FPitch == TFontPitch::fpFixed);
  TFontStyles s = StylesOf(font.Font);
  for (int i = 0; i < 4; ++i) {
    if (!FStylesAssigned[i]) continue;
    if (FStyles[i])
      s |= (1 << i);
    else
      s &= ~(1 << i);
  }
  SetStyles(font.Font, s);
}

// Cell attributes -------------------------------------------------------------------------------

namespace {
// Reduces a qualified name to its last part: in "VelmGrid::TVedavoGrid" the separator is found at
// 8 and the text from 10 on is kept.
QString ShortClassName(const QObject* o) {
  QString n = QString::fromLatin1(o->metaObject()->className());
  int p = n.lastIndexOf(QLatin1String("::"));
  return p >= 0 ? n.mid(p + 2) : n;
}
}  // namespace

TCellAttributes::TCellAttributes(QObject* owner, bool isDataCell)
    : FOwner(owner), FIsDataCell(isDataCell), FFont(this), FTextMargins(this) {
  if (!owner) throw EVedavoGridError("nil is not a valid Owner for TCellAttributes");
  // Construction may run from the owner's constructor, before its dynamic type is complete;
  // the owner types therefore say what they are through a property set before the attributes.
  const QVariant kind = owner->property("velmGridOwnerKind");
  // The property alone decides the static_cast, so a type that sets "column" must really be a
  // TVedavoGridColumn. FColumn has to be in place before SetDefaults(), which already notifies
  // through it.
  if (kind.toString() == QLatin1String("column"))
    FColumn = static_cast<TVedavoGridColumn*>(owner);
  else if (kind.toString() != QLatin1String("grid"))
    throw EVedavoGridError(("Instance of " + ShortClassName(owner) + " class  is not a valid Owner for TCellAttributes")
                               .toStdString());
  SetDefaults();
}

TCellAttributes::~TCellAttributes() = default;

TVedavoGrid* TCellAttributes::Grid() const {
  if (FColumn) return FColumn->Grid();
  // A grid owner is recognised by its property on each call, so that property has to keep its
  // value as long as these attributes are in use.
  if (FOwner && FOwner->property("velmGridOwnerKind").toString() == QLatin1String("grid"))
    return static_cast<TVedavoGrid*>(FOwner);
  return nullptr;
}

void TCellAttributes::InvalidateGrid() {
  BumpCellAttributesGeneration();
  if (auto* g = Grid()) g->InvalidateGrid();
}

void TCellAttributes::SetParent(TCellAttributes* p) {
  // Margins and font hold parent pointers of their own and must move together with FParent,
  // otherwise they would inherit from a different object than the other values. The parent is not
  // owned and has to outlive this link; nullptr makes the object a root. Own values stay marked.
  FParent = p;
  FTextMargins.SetParent(p ? &p->FTextMargins : nullptr);
  FFont.SetParent(p ? &p->FFont : nullptr);
  BumpCellAttributesGeneration();
}

// Expands to a whole getter body. A root returns its field whatever the bits say, as
// ValueChanged() sets none there; otherwise an unmarked value is asked of the parent, level by
// level.
#define VELM_RESOLVE(flag, field, getter) \
  if (!FParent || (FAssignedValues & flag)) return field; \
  return FParent->getter();

TAlignment TCellAttributes::Alignment() const { VELM_RESOLVE(caAlignment, FAlignment, Alignment) }
TColor TCellAttributes::SelectedColor() const { VELM_RESOLVE(caSelectedColor, FSelectedColor, SelectedColor) }
TColor TCellAttributes::SelectedFontColor() const {
  VELM_RESOLVE(caSelectedFontColor, FSelectedFontColor, SelectedFontColor)
}
TColor TCellAttributes::DisabledFontColor() const {
  VELM_RESOLVE(caDisabledFontColor, FDisabledFontColor, DisabledFontColor)
}
TDrawTextStyle TCellAttributes::DrawTextStyle() const { VELM_RESOLVE(caDrawTextStyle, FDrawTextStyle, DrawTextStyle) }
bool TCellAttributes::WordWrap() const { VELM_RESOLVE(caWordWrap, FWordWrap, WordWrap) }
bool TCellAttributes::AutoCalcHeight() const { VELM_RESOLVE(caAutoCalcHeight, FAutoCalcHeight, AutoCalcHeight) }
bool TCellAttributes::AutoCalcWidth() const { VELM_RESOLVE(caAutoCalcWidth, FAutoCalcWidth, AutoCalcWidth) }
bool TCellAttributes::ShowCellHints() const { VELM_RESOLVE(caShowCellHints, FShowCellHints, ShowCellHints) }
#undef VELM_RESOLVE

TColor TCellAttributes::Color() const {
  if (FParent) return (FAssignedValues & caColor) ? FColor : FParent->Color();
  // A root takes its colour from the grid, Color() for data cells and FixedColor() for the others.
  // FColor counts only when no grid can be reached.
  if (auto* g = Grid()) return FIsDataCell ? g->Color() : g->FixedColor();
  return FColor;
}

TColor TCellAttributes::DisabledColor() const {
  if (FParent) return (FAssignedValues & caDisabledColor) ? FDisabledColor : FParent->DisabledColor();
  if (auto* g = Grid()) return g->Color();
  return clBtnFace;
}

void TCellAttributes::ValueChanged(TVedavoCellAttribute a) {
  // A root has nothing to inherit, so one flag records that it was changed. With a parent, the bit
  // separates an own value from an inherited one.
  if (!FParent)
    FAllDefault = false;
  else
    FAssignedValues |= a;
  if (FColumn) FColumn->CellSizeDeterminingAttributeChanged(FIsDataCell);
  InvalidateGrid();
}

// The early return keeps a value equal to the inherited one unmarked. SetColor() and
// SetAutoCalcWidth() are written out because they do more than store one field.
#define VELM_SETTER(name, type, field, flag, getter) \
  void TCellAttributes::name(type v) {               \
    if (v == getter()) return;                       \
    field = v;                                       \
    ValueChanged(flag);                              \
  }
VELM_SETTER(SetAlignment, TAlignment, FAlignment, caAlignment, Alignment)
VELM_SETTER(SetSelectedColor, TColor, FSelectedColor, caSelectedColor, SelectedColor)
VELM_SETTER(SetSelectedFontColor, TColor, FSelectedFontColor, caSelectedFontColor, SelectedFontColor)
VELM_SETTER(SetDisabledColor, TColor, FDisabledColor, caDisabledColor, DisabledColor)
VELM_SETTER(SetDisabledFontColor, TColor, FDisabledFontColor, caDisabledFontColor, DisabledFontColor)
VELM_SETTER(SetDrawTextStyle, TDrawTextStyle, FDrawTextStyle, caDrawTextStyle, DrawTextStyle)
VELM_SETTER(SetWordWrap, bool, FWordWrap, caWordWrap, WordWrap)
VELM_SETTER(SetAutoCalcHeight, bool, FAutoCalcHeight, caAutoCalcHeight, AutoCalcHeight)
VELM_SETTER(SetShowCellHints, bool, FShowCellHints, caShowCellHints, ShowCellHints)
#undef VELM_SETTER

void TCellAttributes::SetColor(TColor v) {
  if (v == Color()) return;
  if (!FParent) {
    // Color() of a root reads the grid, so the new value has to go there; kept in FColor it would
    // not show.
    if (auto* g = Grid()) {
      if (FIsDataCell)
        g->SetColor(v);
      else
        g->SetFixedColor(v);
    } else {
      FColor = v;
    }
  } else {
    FColor = v;
  }
  ValueChanged(caColor);
}

void TCellAttributes::SetAutoCalcWidth(bool v) {
  if (v == AutoCalcWidth()) return;
  FAutoCalcWidth = v;
  // Automatic width and word wrap are switched as opposites: turning width calculation off turns
  // wrapping on. A later SetWordWrap() can still change wrapping alone.
  SetWordWrap(!v);
  ValueChanged(caAutoCalcWidth);
}

void TCellAttributes::SetTextMargins(const TCellMargins* m) {
  FTextMargins.Assign(m);
  // Assign() notifies the column only for bounds that end up different from the inherited ones. A
  // column going from its own 5 back to an inherited 2 would pass unnoticed without this call.
  if (FColumn) FColumn->CellSizeDeterminingAttributeChanged(FIsDataCell);
}

void TCellAttributes::SetFont(const TFontDef* f) {
  FFont.Assign(f);
  // Resetting the font and changing its styles do not notify the column by themselves, so it is
  // told once more after the whole font is in place.
  if (FColumn) FColumn->CellSizeDeterminingAttributeChanged(FIsDataCell);
}

void TCellAttributes::SetDefaults() {
  FFont.SetDefaults();
  FTextMargins.SetDefaults();
  FAssignedValues = 0;
  if (!FParent) {
    FTextMargins.SetRect(2, 2, 2, 2);
    // SetRect() marks each bound it changes. Clearing the marks lets an object that is built as a
    // root inherit all four margins once SetParent() links it.
    FTextMargins.FAssigned = 0;
    FAlignment = TAlignment::taLeftJustify;
    FSelectedColor = clHighlight;
    FSelectedFontColor = clHighlightText;
    FDisabledColor = clBtnFace;
    FDisabledFontColor = clBtnShadow;
    FWordWrap = false;
    FAutoCalcHeight = false;
    FAutoCalcWidth = true;
    FShowCellHints = true;
    FDrawTextStyle = TDrawTextStyle::dtEndEllipsis;
    FAllDefault = true;
  }
  InvalidateGrid();
}

bool TCellAttributes::IsAllDefault() const {
  // The bits say nothing about a root, which is why FAllDefault stands in for them there.
  bool own = FParent ? FAssignedValues == 0 : FAllDefault;
  return own && FTextMargins.IsAllDefault() && FFont.IsAllDefault();
}

void TCellAttributes::SetAllDefault(bool v) {
  // Passing false does nothing; attributes leave the default state only through a setter.
  if (v && !IsAllDefault()) SetDefaults();
}

void TCellAttributes::Assign(const TCellAttributes* s) {
  if (!s) throw EConvertError(kCannotAssign);
  // With the old values gone, the setters record just what differs from this object's parent. On a
  // root, SetColor() writes through to the grid.
  SetDefaults();
  SetAlignment(s->Alignment());
  SetColor(s->Color());
  SetDisabledColor(s->DisabledColor());
  SetDisabledFontColor(s->DisabledFontColor());
  SetDrawTextStyle(s->DrawTextStyle());
  SetWordWrap(s->WordWrap());
  SetAutoCalcHeight(s->AutoCalcHeight());
  SetAutoCalcWidth(s->AutoCalcWidth());
  SetShowCellHints(s->ShowCellHints());
  FTextMargins.Assign(&s->FTextMargins);
  FFont.Assign(&s->FFont);
}

const TFont& TCellAttributes::ResolvedFont() const {
  // Read before the font is built, so a change that arrives meanwhile leaves the cache outdated
  // and the next call builds it again. The returned reference points into this object and its
  // content changes with a rebuild; copy the font to keep it.
  quint64 gen = CellAttributesGeneration();
  if (FFontGen != gen) {
    TFont f;
    if (auto* g = Grid()) {
      f.Font = g->font();
      f.Color = g->FontColor();
    }
    FFont.ApplyTo(f);
    FFontCache = f;
    FFontGen = gen;
  }
  return FFontCache;
}

// Defaults and tree settings --------------------------------------------------------------------

TVedavoGridDefaultCellsAttributes::TVedavoGridDefaultCellsAttributes(TVedavoGrid* grid)
    : FGrid(grid), FData(grid), FHeader(grid, false) {}

void TVedavoGridDefaultCellsAttributes::SetMaxHeaderRowHeight(int v) {
  // A maximum of 0 means no limit and skips the clamp. Otherwise the minimum wins: with a minimum
  // of 30, a requested 20 is stored as 30.
  if (v != 0 && v < FMinHeaderRowHeight) v = FMinHeaderRowHeight;
  FMaxHeaderRowHeight = v;
  if (v != 0 && FGrid && FGrid->HeaderRowHeight() > v) FGrid->SetHeaderRowHeight(v);
}

void TVedavoGridDefaultCellsAttributes::SetMinHeaderRowHeight(int v) {
  // Here the maximum wins: with a maximum of 50, a requested 60 is stored as 50, while a maximum
  // of 0 lets 60 through. A header row below the result is then raised to it.
  FMinHeaderRowHeight = (FMaxHeaderRowHeight != 0 && FMaxHeaderRowHeight < v) ? FMaxHeaderRowHeight : v;
  if (FGrid && FGrid->HeaderRowHeight() < FMinHeaderRowHeight) FGrid->SetHeaderRowHeight(FMinHeaderRowHeight);
}

void TVedavoGridDefaultCellsAttributes::Assign(const TVedavoGridDefaultCellsAttributes* s) {
  if (!s) throw EConvertError(kCannotAssign);
  FHeader.Assign(&s->FHeader);
  FData.Assign(&s->FData);
  SetMinHeaderRowHeight(s->FMinHeaderRowHeight);
  SetMaxHeaderRowHeight(s->FMaxHeaderRowHeight);
}

TVedavoGridTreeSettings::TVedavoGridTreeSettings(TVedavoGrid* grid)
    : FGrid(grid), FDefaultIndent(grid ? grid->DefaultRowHeight() : 24) {}

void TVedavoGridTreeSettings::SetOptions(TVedavoGridTreeOptions o) {
  if (o == FOptions) return;
  FOptions = o;
  if (FGrid) FGrid->InvalidateGrid();
}

void TVedavoGridTreeSettings::SetLineColor(TColor c) {
  if (c == FLineColor) return;
  FLineColor = c;
  // The colour is kept in any case; the repaint is left out while neither lines nor expand buttons
  // are shown.
  if (FGrid && (FOptions & (pvtShowLines | pvtShowExpandButtons))) FGrid->InvalidateGrid();
}

// The indent is worth storing only while the grid has a tree column; without a grid the answer is
// false.
bool TVedavoGridTreeSettings::IsDefaultIndentStored() const { return FGrid && FGrid->Columns()->TreeColumn(); }

void TVedavoGridTreeSettings::Assign(const TVedavoGridTreeSettings* s) {
  if (!s) throw EConvertError(kCannotAssign);
  SetOptions(s->FOptions);
}

}  // namespace VelmGrid
