/*
 * Implements a string grid whose text lives in column objects, on top of a platform grid that
 * numbers the cells. Row 0 of the platform grid is the header, so own row r is grid row r + 1, and
 * a grid without rows keeps one blank grid row. TKGridColumns owns the columns; the visible list
 * holds plain pointers in display order and is rebuilt by RefreshVisibleColumns. Edits pass
 * through an in-place editor, its multi-line companion or a combo box and end in SetValue, which
 * encodes the text by cell type. FSelectedRows and FLastRow count in grid rows.
 */
#include "kstrgrid.h"

#include "VelmUtils.h"
#include "qtvcl/Clock.h"
#include "qtvcl/Registry.h"
#include "qtvcl/TextRules.h"
#include "qtvcl/ScreenMetrics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace VelmGrid {

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {
bool IsBlankOrControl(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

bool NeedsQuotes(const QString& s) {
  for (QChar c : s)
    if (IsBlankOrControl(c) || c == QLatin1Char('"') || c == QLatin1Char(',')) return true;
  return false;
}

// A stored text that reads back unchanged through CommaToString.
bool PlainStored(const QString& s) {
  for (QChar c : s)
    if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(',')) return false;
  return true;
}

// Flags packs two things: the option bits at the bottom and the value type in the byte from bit
// 16. Changing one must keep the other, as SetValueOptions and SetValueType do with these
// constants.
constexpr quint32 kOptionMask = 0x0F;
constexpr int kTypeShift = 16;

qint64 NowMs() { return qtvcl::Clock::Current().MonotonicMSecs(); }

// Restores the cursor in its destructor, so an exception from a sort handler does not leave the
// wait cursor on.
struct CursorGuard {
  CursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorGuard() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

// Turns lines into one comma-separated text, quoting an item that holds a blank, control
// character, quote or comma. Example: the lines a b and c are stored as "a b",c with quotes around
// the first item. A break at the end leaves a trailing comma, which CommaToString reads back as a
// break.
QString StringToComma(const QString& text) {
  QString result;
  QString src = text;
  do {
    qsizetype idx = src.indexOf(QLatin1Char('\r'));
    // A lone line feed splits the text when no carriage return is left in the remainder. One that
    // comes before a carriage return stays inside its item, which is then quoted because a line
    // feed is a control character.
    if (idx < 0) idx = src.indexOf(QLatin1Char('\n'));
    const bool brk = idx >= 0;
    if (!brk) idx = src.size();
    QString s = src.left(idx);
    if (NeedsQuotes(s)) {
      s.replace(QLatin1String("\""), QLatin1String("\"\""));
      s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    result += s;
    if (brk) result += QLatin1Char(',');
    if (brk && src.mid(idx, 2) == QLatin1String("\r\n"))
      src.remove(0, idx + 2);
    else
      src.remove(0, brk ? idx + 1 : idx);
  } while (!src.isEmpty());
  return result;
}

QStringList CommaTextItems(const QString& text) { return qtvcl::TextRules::FromCommaText(text); }

QString CommaToString(const QString& text) {
  if (PlainStored(text)) return text;
  // An item ended by a blank runs on into the next one (no line break between them).
  QString result;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto skip = [&] {
    while (i < n && IsBlankOrControl(text[i])) ++i;
  };
  skip();
  // Each pass reads one item, quoted or bare, and a comma after it becomes a CR LF break. The
  // stored text "a b",c gives a b, a break, then c; an unquoted a b has no comma between its parts
  // and gives ab. A missing end quote lets the item run to the end of the text.
  while (i < n) {
    if (text[i] == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            result += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        result += text[i++];
      }
    } else {
      while (i < n && text[i].unicode() > 32 && text[i] != QLatin1Char(',')) result += text[i++];
    }
    skip();
    if (i < n && text[i] == QLatin1Char(',')) {
      result += QLatin1String("\r\n");
      ++i;
      skip();
    }
  }
  return result;
}

// Stops without an error at the first character that is no digit or would overflow: "12abc" gives
// 12, an empty text 0, and "99999999999" gives 999999999, the longest leading part that fits.
int SafeStrToInt(const QString& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n && s[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
  // The longest leading part that still converts: digits while the value fits 32 bits.
  qint64 value = 0;
  while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
    const qint64 next = value * 10 + (s[i].unicode() - '0');
    // The sign is applied before the test because the negative side reaches one further, to
    // -2147483648.
    if ((negative ? -next : next) > 2147483647LL || (negative ? -next : next) < -2147483648LL) break;
    value = next;
    ++i;
  }
  return static_cast<int>(negative ? -value : value);
}

// Folds a to z and compares the remaining characters by code unit, so the order does not depend on
// the locale. Sorting and the column lookup by name both rely on it. A text that is the start of
// the other comes first: "ab" before "ABC".
int CompareTextAscii(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  const QChar* pa = a.constData();
  const QChar* pb = b.constData();
  for (qsizetype i = 0; i < n; ++i) {
    ushort ca = pa[i].unicode(), cb = pb[i].unicode();
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QChar ValueTypeUpcase(TValueType type, QChar ch) {
  if (type == TValueType::vtPattern && ch == QLatin1Char('x')) return QLatin1Char('X');
  if (type == TValueType::vtTransformation && (ch == QLatin1Char('x') || ch == QLatin1Char('d'))) return ch.toUpper();
  return ch;
}

// Expects a character already passed through ValueTypeUpcase: the sets hold capital X and D, so a
// lower-case x is refused for a pattern until it is raised. Types other than vtString take nothing
// above 255.
bool ValueTypeAccepts(TValueType type, QChar ch) {
  const ushort u = ch.unicode();
  if (type == TValueType::vtString) return true;
  if (u > 255) return false;
  const char c = static_cast<char>(u);
  const bool digit = c >= '0' && c <= '9';
  // strchr also finds the terminating zero, so c == 0 has to be ruled out first.
  auto in = [c](const char* set) { return c != 0 && std::strchr(set, c) != nullptr; };
  switch (type) {
    case TValueType::vtInteger: return digit;
    case TValueType::vtTransformation: return digit || in("#*+@DX");
    case TValueType::vtPattern: return digit || in("#*+,-@X[]");
    case TValueType::vtPhone: return digit || in(" #()*+,-.");
    case TValueType::vtSimplePhone: return digit || in(" (),-.");
    case TValueType::vtDialedSymbols: return digit || in("#*");
    case TValueType::vtDigitsAndStar: return digit || c == '*';
    default: return true;
  }
}

// Control characters are dropped whatever the type, line breaks among them. For vtPattern the text
// "1x-b2" becomes "1X-2": x is raised, b is not in the set.
QString CleanString(TValueType type, const QString& text) {
  QString out;
  for (QChar ch : text) {
    const QChar up = ValueTypeUpcase(type, ch);
    if (up.unicode() >= 32 && ValueTypeAccepts(type, up)) out += up;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Column

TKGridColumn::TKGridColumn(TKGridColumns* collection) : FCollection(collection) {
  TKStringGrid* g = Grid();
  if (g) {
    // A new column gets as many empty values as the grid has rows; the row operations of the
    // collection change the columns together and count on equal lengths.
    FValues.resize(static_cast<size_t>(g->RowCount()));
    FFont = g->GridFont();
    FHeaderFont = g->HeaderFontDef();
    FWidth = g->DefaultColWidth();
  } else {
    FHeaderFont.Font.setBold(true);
  }
}

TKGridColumn::~TKGridColumn() = default;

TKStringGrid* TKGridColumn::Grid() const { return FCollection ? FCollection->Grid() : nullptr; }

int TKGridColumn::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TKGridColumn::Repaint() const {
  if (TKStringGrid* g = Grid()) g->InvalidateGrid();
}

const TKGridColumn::Value& TKGridColumn::At(int row) const {
  if (row < 0 || row >= static_cast<int>(FValues.size())) throw EInvalidGridOperation("List index out of bounds");
  return FValues[static_cast<size_t>(row)];
}

TKGridColumn::Value& TKGridColumn::At(int row) {
  if (row < 0 || row >= static_cast<int>(FValues.size())) throw EInvalidGridOperation("List index out of bounds");
  return FValues[static_cast<size_t>(row)];
}

QString TKGridColumn::StoredText(int row) const { return At(row).Text; }

// String cells are decoded from their comma form on reading, other types are returned as stored.
// StoredText gives the undecoded form, which DrawCell uses for list cells.
QString TKGridColumn::GetValue(int row) const {
  const Value& v = At(row);
  if (((v.Flags >> kTypeShift) & 0xFF) == static_cast<quint32>(TValueType::vtString)) return CommaToString(v.Text);
  return v.Text;
}

// The cell's type decides what is stored: the comma form for strings, the leading number for
// integers ("7 pcs" becomes "7"), the text itself for the rest. GetValue reverses the first, so
// the two have to change together.
void TKGridColumn::SetValue(int row, const QString& text) {
  Value& v = At(row);
  const auto type = static_cast<TValueType>((v.Flags >> kTypeShift) & 0xFF);
  if (type == TValueType::vtString)
    v.Text = StringToComma(text);
  else if (type == TValueType::vtInteger)
    v.Text = QString::number(SafeStrToInt(text));
  else
    v.Text = text;
  TKStringGrid* g = Grid();
  // Within BeginUpdate nothing is painted and EndUpdate repaints the whole grid.
  if (g && g->Updating()) return;
  if (g && !g->Empty() && g->Col() >= 0) g->InvalidateCell(g->Col(), g->Row() + 1);
  Repaint();
}

TValueOptions TKGridColumn::ValueOptions(int row) const { return static_cast<TValueOptions>(At(row).Flags & kOptionMask); }

void TKGridColumn::SetValueOptions(int row, TValueOptions options) {
  Value& v = At(row);
  if ((v.Flags & kOptionMask) == options) return;
  // Integer cells cannot be list, button or combo cells, so these three options are dropped from
  // the request.
  if (static_cast<TValueType>((v.Flags >> kTypeShift) & 0xFF) == TValueType::vtInteger)
    options &= static_cast<TValueOptions>(~(voList | voButton | voComboBox));
  v.Flags = (v.Flags & ~kOptionMask) | (options & kOptionMask);
  Repaint();
}

TValueType TKGridColumn::ValueType(int row) const { return static_cast<TValueType>((At(row).Flags >> kTypeShift) & 0xFF); }

// Switching to vtInteger rewrites the stored text to its leading number, which switching back does
// not undo. The option bits are kept.
void TKGridColumn::SetValueType(int row, TValueType type) {
  Value& v = At(row);
  if (ValueType(row) == type) return;
  v.Flags = (v.Flags & kOptionMask) | (static_cast<quint32>(type) << kTypeShift);
  if (type == TValueType::vtInteger) v.Text = QString::number(SafeStrToInt(v.Text));
  Repaint();
}

int TKGridColumn::FindRowForQuickSearchText(const QString& text) const {
  for (int r = 0; r < static_cast<int>(FValues.size()); ++r)
    if (GetValue(r).startsWith(text, Qt::CaseInsensitive)) return r;
  return -1;
}

void TKGridColumn::SetCaption(const QString& v) {
  FCaption = v;
  Repaint();
}

void TKGridColumn::SetWidth(int v) {
  FWidth = v;
  TKStringGrid* g = Grid();
  if (!g) return;
  g->ColumnWidthSet(this);
}

void TKGridColumn::SetFont(const TFont& f) {
  FFont = f;
  FParentFont = false;
  Repaint();
}

void TKGridColumn::SetHeaderFont(const TFont& f) {
  FHeaderFont = f;
  FParentHeaderFont = false;
  Repaint();
}

void TKGridColumn::SetParentFont(bool v) {
  if (v) {
    if (TKStringGrid* g = Grid()) SetFont(g->GridFont());
  }
  // Set last, since SetFont above clears the flag.
  FParentFont = v;
}

void TKGridColumn::SetParentHeaderFont(bool v) {
  if (v) {
    if (TKStringGrid* g = Grid()) SetHeaderFont(g->HeaderFontDef());
  }
  FParentHeaderFont = v;
}

void TKGridColumn::SetColor(TColor c) {
  FColor = c;
  Repaint();
}

void TKGridColumn::SetHeaderColor(TColor c) {
  FHeaderColor = c;
  Repaint();
}

void TKGridColumn::SetAlignment(TAlignment a) {
  FAlignment = a;
  Repaint();
}

// A new name must differ from those of the other columns, case ignored; the exception comes before
// the name is changed. ColumnByName, the filler column and the registry load identify columns by
// name.
void TKGridColumn::SetName(const QString& v) {
  if (v == FName) return;
  if (FCollection) {
    for (int i = 0; i < FCollection->Count(); ++i) {
      const TKGridColumn* other = FCollection->Items(i);
      if (other != this && other->FName.compare(v, Qt::CaseInsensitive) == 0)
        throw EKGridColumnsError(QStringLiteral("Column name \"%1\" already exists").arg(v).toStdString());
    }
  }
  FName = v;
}

void TKGridColumn::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  if (TKStringGrid* g = Grid()) {
    g->RefreshVisibleColumns();
    g->ActiveColChanged(nullptr, nullptr);
  }
}

void TKGridColumn::SetGridIndex(int v) {
  if (v == FGridIndex) return;
  if (v < 0) throw EKGridError(SKGridWrongColumnIndex);
  TKStringGrid* g = Grid();
  // While columns are loaded or updated in bulk the wanted position is just noted, and
  // RefreshVisibleColumns places the column by it afterwards. Moving at once would renumber
  // columns against a list that is still incomplete.
  if (!g || g->BulkLoading() || (FCollection && FCollection->FUpdateCount > 0)) {
    FGridIndex = v;
    return;
  }
  TKGridColumnList& list = const_cast<TKGridColumnList&>(g->VisibleColumns());
  const int from = list.IndexOf(this);
  if (from < 0) {
    FGridIndex = v;
    return;
  }
  // Move renumbers the list, so FGridIndex comes out as the place reached: asking for 9 in a list
  // of four columns ends as 3.
  list.Move(from, std::min(v, list.Count() - 1));
  g->RefreshGrid();
}

void TKGridColumn::SetIndex(int value) {
  if (FCollection) FCollection->Move(Index(), value);
  SetGridIndex(value);
}

bool TKGridColumn::Fixed() const {
  TKStringGrid* g = Grid();
  return g && FVisible && FGridIndex >= 0 && FGridIndex < g->FixedCols();
}

QString TKGridColumn::GetDisplayName() const {
  if (!FCaption.isEmpty()) return FCaption;
  return QStringLiteral("TKGridColumn");
}

void TKGridColumn::SetSortOrder(TColumnSorting v) {
  if (v == FSortOrder) return;
  FSortOrder = v;
  if (TKStringGrid* g = Grid()) g->ColumnSortSet(this);
}

// Copies one column into another under the collection's update lock, so SetGridIndex notes the
// position without moving anything. The End object releases the lock even when SetName throws for
// a name that is already taken.
void TKGridColumn::Assign(const TKGridColumn& source) {
  if (&source == this) return;
  if (FCollection) FCollection->BeginUpdate();
  struct End {
    TKGridColumns* c;
    ~End() {
      if (c) c->EndUpdate();
    }
  } end{FCollection};
  SetGridIndex(source.FGridIndex);
  Data = source.Data;
  FValues = source.FValues;
  SetCaption(source.FCaption);
  SetColor(source.FColor);
  // Fonts are copied field by field rather than through SetFont and SetHeaderFont, which would
  // clear the parent flags.
  FFont = source.FFont;
  FHeaderFont = source.FHeaderFont;
  FParentFont = source.FParentFont;
  FParentHeaderFont = source.FParentHeaderFont;
  SetHeaderColor(source.FHeaderColor);
  SetName(source.FName);
  FReadOnly = source.FReadOnly;
  SetSortOrder(source.FSortOrder);
  SetVisible(source.FVisible);
  SetWidth(source.FWidth);
  FMaxLength = source.FMaxLength;
  FImeName = source.FImeName;
  FImeMode = source.FImeMode;
  SetAlignment(source.FAlignment);
}

// ---------------------------------------------------------------------------------------------
// Column lists

int TKGridColumnList::Add(TKGridColumn* column) {
  // -1 means no position was asked for, so the column goes to the end. The loop below places it
  // after columns with an equal index: asking for 1 in a list numbered 0, 1, 2 inserts at place 2.
  // Numbers may then repeat until RefreshIndexes runs.
  if (column->FGridIndex == -1) column->FGridIndex = Count();
  size_t pos = 0;
  while (pos < FItems.size() && FItems[pos]->FGridIndex <= column->FGridIndex) ++pos;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(pos), column);
  return static_cast<int>(pos);
}

void TKGridColumnList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) throw EKGridError(SKGridWrongColumnIndex);
  TKGridColumn* c = FItems[static_cast<size_t>(from)];
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, c);
  RefreshIndexes();
}

void TKGridColumnList::RefreshIndexes() {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->FGridIndex = static_cast<int>(i);
}

int TKGridColumnList::IndexOf(const TKGridColumn* column) const {
  auto it = std::find(FItems.begin(), FItems.end(), column);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TKGridColumnList::Remove(const TKGridColumn* column) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), column), FItems.end());
}

TKGridColumns::TKGridColumns(TKStringGrid* grid) : FGrid(grid) {}

TKGridColumns::~TKGridColumns() {
  FGrid = nullptr;
  FItems.clear();
}

TKGridColumn* TKGridColumns::Add() {
  FItems.push_back(std::make_unique<TKGridColumn>(this));
  TKGridColumn* c = FItems.back().get();
  if (FGrid) FGrid->ColumnAdded(c);
  return c;
}

// The order matters: ColumnRemoving drops the plain pointers from the active, sorted and visible
// places, then the column leaves the collection, and then the visible list is rebuilt. The object
// itself lives on in the local variable until the method returns, so handlers run by the refresh
// do not meet a freed column.
void TKGridColumns::Delete(int index) {
  if (index < 0 || index >= Count()) throw EKGridError(SKGridWrongColumnIndex);
  TKGridColumn* c = Items(index);
  if (FGrid) FGrid->ColumnRemoving(c);
  auto owned = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  if (FGrid) {
    FGrid->RefreshVisibleColumns();
    FGrid->ActiveColChanged(nullptr, nullptr);
  }
}

void TKGridColumns::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

int TKGridColumns::IndexOf(const TKGridColumn* column) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == column) return static_cast<int>(i);
  return -1;
}

void TKGridColumns::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  auto c = std::move(FItems[static_cast<size_t>(from)]);
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, std::move(c));
}

TKGridColumn* TKGridColumns::ColumnByName(const QString& name) const {
  for (const auto& c : FItems)
    if (CompareTextAscii(c->FName, name) == 0) return c.get();
  return nullptr;
}

// Replaces the columns with copies. The update lock makes ColumnAdded return early, and EndUpdate
// rebuilds the visible list once the outermost lock is released. Clear runs first, which also
// frees the names for the copies.
void TKGridColumns::Assign(const TKGridColumns& source) {
  if (&source == this) return;
  BeginUpdate();
  struct End {
    TKGridColumns* c;
    ~End() { c->EndUpdate(); }
  } end{this};
  Clear();
  for (int i = 0; i < source.Count(); ++i) Add()->Assign(*source.Items(i));
}

void TKGridColumns::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FGrid) FGrid->RefreshVisibleColumns();
}

void TKGridColumns::InsertEmptyRow(int index) {
  for (auto& c : FItems) c->FValues.insert(c->FValues.begin() + index, TKGridColumn::Value{});
}

void TKGridColumns::AddRows(int count) {
  if (count <= 0) return;
  for (auto& c : FItems) c->FValues.resize(c->FValues.size() + static_cast<size_t>(count));
}

void TKGridColumns::DeleteRows(int first, int last) {
  if (last < first) return;
  for (auto& c : FItems) c->FValues.erase(c->FValues.begin() + first, c->FValues.begin() + last + 1);
}

void TKGridColumns::ClearValues() {
  for (auto& c : FItems) c->FValues.clear();
}

void TKGridColumns::SaveToStrings(QStringList& strings) const {
  strings.clear();
  strings << QStringLiteral("[Columns]");
  for (const auto& c : FItems) strings << c->FName;
  strings << QString();
  for (const auto& c : FItems) {
    strings << QStringLiteral("[Column:%1]").arg(c->FName) << QStringLiteral("Index=%1").arg(c->FGridIndex)
            << QStringLiteral("Caption=%1").arg(c->FCaption)
            << QStringLiteral("Color=%1").arg(static_cast<qint32>(c->FColor))
            << QStringLiteral("SortOrder=%1").arg(static_cast<int>(c->FSortOrder))
            << QStringLiteral("Visible=%1").arg(c->FVisible ? 1 : 0) << QStringLiteral("Width=%1").arg(c->FWidth)
            << QString();
  }
}

void TKGridColumns::LoadFromRegistry(const QString& regKey, TKColumnsLoadOptions options) {
  // loRenew drops the present columns even if the key then turns out not to exist. loUpdate
  // changes known columns and skips names it does not find; the other options add them.
  if (options == TKColumnsLoadOptions::loRenew) Clear();
  qtvcl::Registry reg;
  if (!reg.OpenKey(regKey, false)) return;
  const QStringList names = reg.GetKeyNames();
  reg.CloseKey();
  // Bulk loading keeps SetGridIndex from moving columns one by one, since their positions refer to
  // the complete set. Done ends it on an exception too and then rebuilds the visible list.
  if (FGrid) FGrid->SetBulkLoading(true);
  struct Done {
    TKStringGrid* g;
    ~Done() {
      if (g) {
        g->SetBulkLoading(false);
        g->RefreshVisibleColumns();
      }
    }
  } done{FGrid};
  for (const QString& name : names) {
    TKGridColumn* c = ColumnByName(name);
    if (!c && options != TKColumnsLoadOptions::loUpdate) c = Add();
    if (!c) continue;
    qtvcl::Registry key;
    if (!key.OpenKey(QStringLiteral("\\") + regKey + QLatin1Char('\\') + name, false))
      throw EKGridColumnsError(QStringLiteral("Can not open registry key \"%1\"").arg(regKey).toStdString());
    c->SetName(name);
    c->SetGridIndex(key.ReadInteger(QStringLiteral("Index")));
    c->SetCaption(key.ReadString(QStringLiteral("Caption")));
    c->SetColor(static_cast<TColor>(key.ReadInteger(QStringLiteral("Color"))));
    // The clamp keeps a stray stored number from becoming a sort order outside 0 to 2.
    c->SetSortOrder(static_cast<TColumnSorting>(std::clamp(key.ReadInteger(QStringLiteral("SortOrder")), 0, 2)));
    c->SetVisible(key.ReadInteger(QStringLiteral("Visible")) != 0);
    c->SetWidth(key.ReadInteger(QStringLiteral("Width")));
    key.CloseKey();
  }
}

// ---------------------------------------------------------------------------------------------
// Grid

TKStringGrid::TKStringGrid(QWidget* parent) : TStringGrid(parent) {
  FColumns = std::make_unique<TKGridColumns>(this);
  TFont base{font(), clWindowText};
  base.Font.setPointSize(8);
  FFixedFont = base;
  FHeaderFont = base;
  FHeaderFont.Font.setBold(true);
  FActiveHeaderFont = FHeaderFont;
  FActiveHeaderFont.Color = clWhite;
  FActiveFixedFont = base;
  FActiveFixedFont.Color = clWhite;
  SetDefaultRowHeight(18);
  TCustomGrid_ModifiedByVedavo::SetFixedCols(0);
  TStringGrid::SetColCount(1);
  TStringGrid::SetRowCount(2);
  TCustomGrid_ModifiedByVedavo::SetFixedRows(1);
}

TKStringGrid::~TKStringGrid() {
  WatchExit(false);
  // From here on RefreshVisibleColumns does nothing, and with FGrid cleared the columns can be
  // destroyed without calling back into a grid that is half gone.
  FDestroying = true;
  FColumns->FGrid = nullptr;
  FColumns.reset();
  delete FCellButton;
  FCellButton = nullptr;
}

TFont TKStringGrid::GridFont() const { return TFont{font(), FFontColor}; }

TKGridColumn* TKStringGrid::CheckedColumn(int col) const {
  if (col < 0 || col >= FVisibleColumns.Count()) throw EKGridError(SKGridWrongColumnIndex);
  return FVisibleColumns.Items(col);
}

void TKStringGrid::CheckRow(int row) const {
  if (row < 0 || row >= RowCount()) throw EKGridError(SKGridWrongRowIndex);
}

QString TKStringGrid::GetCell(int col, int row) const {
  TKGridColumn* c = CheckedColumn(col);
  CheckRow(row);
  return c->GetValue(row);
}

void TKStringGrid::SetCell(int col, int row, const QString& value) {
  TKGridColumn* c = CheckedColumn(col);
  CheckRow(row);
  c->SetValue(row, value);
}

TValueOptions TKStringGrid::CellOptions(int col, int row) const {
  if (Empty()) return 0;
  TKGridColumn* c = CheckedColumn(col);
  CheckRow(row);
  return c->ValueOptions(row);
}

void TKStringGrid::SetCellOptions(int col, int row, TValueOptions options) {
  TKGridColumn* c = CheckedColumn(col);
  CheckRow(row);
  c->SetValueOptions(row, options);
}

TValueType TKStringGrid::CellType(int col, int row) const {
  if (Empty()) return TValueType::vtString;
  TKGridColumn* c = CheckedColumn(col);
  CheckRow(row);
  return c->ValueType(row);
}

void TKStringGrid::SetCellType(int col, int row, TValueType type) {
  TKGridColumn* c = CheckedColumn(col);
  CheckRow(row);
  c->SetValueType(row, type);
}

void* TKStringGrid::RowData(int row) const {
  CheckRow(row);
  return FRowData[static_cast<size_t>(row)];
}

void TKStringGrid::SetRowData(int row, void* data) {
  CheckRow(row);
  FRowData[static_cast<size_t>(row)] = data;
}

// Returns the first match. null is the value of rows without data, so asking for it finds the
// first such row.
int TKStringGrid::IndexOfRowData(const void* data) const {
  auto it = std::find(FRowData.begin(), FRowData.end(), data);
  return it == FRowData.end() ? -1 : static_cast<int>(it - FRowData.begin());
}

// Rows ------------------------------------------------------------------------------------------

int TKStringGrid::RowCount() const { return FEmptyRows ? 0 : TStringGrid::RowCount() - 1; }

void TKStringGrid::SetPlatformRowCount(int n) { TStringGrid::SetRowCount(n); }

// A negative count is ignored. The first rows added to an empty grid get the current cell selected
// explicitly, because SelectCell skips OnSelectCell while the grid is empty.
void TKStringGrid::SetRowCount(int n) {
  const int cur = RowCount();
  if (n == cur || n < 0) return;
  const bool wasEmpty = FEmptyRows;
  if (n > cur)
    AddRows(n - cur);
  else
    DeleteRows(n, cur - 1);
  if (wasEmpty && !EmptyCols()) SelectCell(TStringGrid::Col(), Row() + 1);
}

void TKStringGrid::AddRows(int count) {
  if (count <= 0) return;
  const int newCount = RowCount() + count;
  // Values and row data grow before the platform count, so whatever reacts to the new count
  // already finds the rows behind it.
  FColumns->AddRows(count);
  FRowData.resize(static_cast<size_t>(newCount), nullptr);
  FEmptyRows = false;
  SetPlatformRowCount(newCount + 1);
  InvalidateGrid();
}

void TKStringGrid::InsertRow(int index) {
  const int count = RowCount();
  if (index < 0 || index > count) throw EKGridError(SKGridWrongRowIndex);
  FColumns->InsertEmptyRow(index);
  FRowData.insert(FRowData.begin() + index, nullptr);
  FEmptyRows = false;
  SetPlatformRowCount(count + 2);
  // Row objects are kept apart from FRowData and are shifted from the bottom up, so none is
  // overwritten before it was read. Inserting at 1 among 3 rows copies 2 to 3, then 1 to 2, and
  // clears 1.
  for (int i = count; i > index; --i) SetRowObject(i, RowObject(i - 1));
  SetRowObject(index, nullptr);
  InvalidateGrid();
}

void TKStringGrid::DeleteRows(int first, int last) {
  const int count = RowCount();
  if (last < first) return;
  CheckRow(first);
  CheckRow(last);
  HideEditor();
  // Selection marks use grid rows, hence r + 1. They are removed before the numbers of the later
  // rows are shifted below.
  for (int r = last; r >= first; --r) SetSelectRow(r + 1, false, false);
  const int len = last - first + 1;
  // Rows selected after the range keep naming the same data.
  for (int& s : FSelectedRows)
    if (s - 1 > last) s -= len;
  if (FLastRow - 1 > last) FLastRow -= len;
  // Example: deleting rows 1 and 2 of 5 moves the objects of 3 and 4 to 1 and 2, then clears 3 and
  // 4.
  for (int i = first; i + len < count; ++i) SetRowObject(i, RowObject(i + len));
  for (int i = std::max(first, count - len); i < count; ++i) SetRowObject(i, nullptr);
  HideCellButton();
  HideCellCombo();
  FColumns->DeleteRows(first, last);
  FRowData.erase(FRowData.begin() + first, FRowData.begin() + last + 1);
  // The rows after the range keep their heights.
  DeleteRowHeights(first + 1, len);
  const int remaining = count - len;
  if (remaining > 0) {
    SetPlatformRowCount(remaining + 1);
  } else {
    // With the last row gone a blank grid row stays under the header, and FEmptyRows is set so
    // that RowCount reports 0 for it.
    FEmptyRows = true;
    SetPlatformRowCount(2);
  }
  InvalidateGrid();
}

void TKStringGrid::DeleteSelectedRows() {
  if (FEmptyRows) return;
  const TGridRect s = Selection();
  DeleteRows(s.Top, s.Bottom);
}

// Swaps the values of visible and hidden columns, the row object, the row data and, during a sort,
// the cached sort keys. A store left out here would drift away from its row. Nothing is repainted,
// since a sort calls this many times.
void TKStringGrid::ExchangeRowsQuiet(int a, int b) {
  for (int i = 0; i < FColumns->Count(); ++i) {
    auto& v = FColumns->Items(i)->FValues;
    std::swap(v[static_cast<size_t>(a)], v[static_cast<size_t>(b)]);
  }
  void* oa = RowObject(a);
  void* ob = RowObject(b);
  if (oa || ob) {
    SetRowObject(a, ob);
    SetRowObject(b, oa);
  }
  std::swap(FRowData[static_cast<size_t>(a)], FRowData[static_cast<size_t>(b)]);
  if (FInSort)
    for (auto& keys : FSortKeys) std::swap(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
}

void TKStringGrid::ExchangeRows(int a, int b) {
  CheckRow(a);
  CheckRow(b);
  ExchangeRowsQuiet(a, b);
  InvalidateGrid();
}

void TKStringGrid::MoveRow(int from, int to) {
  if (from == to) return;
  CheckRow(from);
  CheckRow(to);
  TStringGrid::MoveRow(from + 1, to + 1);
}

// Brings the stored data in line with a row moved in the platform grid; both arguments are grid
// rows. A rotation keeps the other rows in order: moving row 1 to 3 in a b c d e gives a c d b e.
void TKStringGrid::RowMoved(int fromGridRow, int toGridRow) {
  const int from = fromGridRow - 1, to = toGridRow - 1;
  if (from < 0 || to < 0 || from >= RowCount() || to >= RowCount() || from == to) return;
  auto move = [&](auto& v) {
    if (from < to)
      std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
      std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
  };
  for (int i = 0; i < FColumns->Count(); ++i) move(FColumns->Items(i)->FValues);
  move(FRowData);
  std::vector<void*> objs(static_cast<size_t>(RowCount()));
  for (int i = 0; i < RowCount(); ++i) objs[static_cast<size_t>(i)] = RowObject(i);
  move(objs);
  for (int i = 0; i < RowCount(); ++i) SetRowObject(i, objs[static_cast<size_t>(i)]);
  if (OnRowMoved) OnRowMoved(this, from, to);
  InvalidateGrid();
}

// Editors and cell controls are hidden before the values go, so that none of them is left working
// on a row that no longer exists.
void TKStringGrid::ClearAll() {
  HideCellButton();
  HideCellCombo();
  HideEditor();
  FColumns->ClearValues();
  FRowData.clear();
  FEmptyRows = true;
  SetRowObject(0, nullptr);
  SetRowObject(1, nullptr);
  FSelectedRows.clear();
  SetPlatformRowCount(2);
  InvalidateGrid();
}

// Current cell and view ---------------------------------------------------------------------------

int TKStringGrid::Col() const { return EmptyCols() ? -1 : TStringGrid::Col(); }

void TKStringGrid::SetCol(int v) {
  if (EmptyCols()) throw EKGridError(SKGridColumnListEmpty);
  if (v < FFixedColsOwn) return;
  TStringGrid::SetCol(v);
}

int TKStringGrid::Row() const { return FEmptyRows ? -1 : TStringGrid::Row() - 1; }

void TKStringGrid::SetRow(int v) {
  if (FEmptyRows) return;
  TStringGrid::SetRow(v + 1);
  if (FMultiRowSelect) SetSelectRow(v + 1, true, true);
}

TGridRect TKStringGrid::Selection() const {
  TGridRect r = TStringGrid::Selection();
  r.Top -= 1;
  r.Bottom -= 1;
  return r;
}

void TKStringGrid::SetSelection(const TGridRect& r) {
  TGridRect g = r;
  g.Top += 1;
  g.Bottom += 1;
  TStringGrid::SetSelection(g);
}

TGridCoord TKStringGrid::MouseCoord(int x, int y) {
  TGridCoord c = TStringGrid::MouseCoord(x, y);
  c.Y -= 1;
  return c;
}

void TKStringGrid::InvalidateRow(int gridRow) {
  InvalidateGridRect({0, gridRow, std::max(0, FVisibleColumns.Count() - 1), gridRow});
}

void TKStringGrid::InvalidateCol(int col) { InvalidateGridRect({col, 0, col, TStringGrid::RowCount() - 1}); }

void TKStringGrid::EndUpdate() {
  FUpdateStarted = false;
  InvalidateGrid();
}

void TKStringGrid::SetFixedCols(int v) {
  if (v < 0) v = 0;
  // The wanted number is kept even when too few columns are visible; RefreshGrid applies as many
  // as leave one column scrollable.
  FFixedColsOwn = v;
  RefreshVisibleColumns();
}

void TKStringGrid::RecalcFixedCols() {
  const int n = FVisibleColumns.Count();
  const int target = n == 0 ? 0 : std::min(FFixedColsOwn, n - 1);
  if (target < TStringGrid::FixedCols()) TCustomGrid_ModifiedByVedavo::SetFixedCols(target);
  if (target > TStringGrid::FixedCols() && target < TStringGrid::ColCount())
    TCustomGrid_ModifiedByVedavo::SetFixedCols(target);
}

void TKStringGrid::RefreshGrid() {
  // Tells ColWidthsChanged that the widths set here come from the columns, so they are neither
  // copied back nor reported through OnColumnWidthChanged.
  FRefreshing = true;
  struct Done {
    TKStringGrid* g;
    ~Done() { g->FRefreshing = false; }
  } done{this};
  const int n = FVisibleColumns.Count();
  const int target = n == 0 ? 0 : std::min(FFixedColsOwn, n - 1);
  // A lower number of fixed columns is set before the column count and a higher one after it, so
  // the two do not contradict each other in between. With 3 wanted and 2 visible columns the
  // target is 1.
  if (target < TStringGrid::FixedCols()) TCustomGrid_ModifiedByVedavo::SetFixedCols(target);
  TStringGrid::SetColCount(std::max(1, n));
  if (target != TStringGrid::FixedCols()) TCustomGrid_ModifiedByVedavo::SetFixedCols(target);
  for (int i = 0; i < n; ++i)
    if (FVisibleColumns.Items(i)->Width() != TStringGrid::GetColWidths(i))
      TCustomDrawGrid::SetColWidths(i, FVisibleColumns.Items(i)->Width());
  InvalidateGrid();
  UpdateScrollRange();
}

void TKStringGrid::RefreshVisibleColumns() {
  if (FDestroying) return;
  const int oldCol = TStringGrid::Col();
  // The list is built aside and then assigned as a whole. Columns without a position take the next
  // one, the rest are placed by FGridIndex, and renumbering closes gaps: 0, 2, 5 become 0, 1, 2.
  // Hidden columns keep their number for when they return.
  TKGridColumnList list;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TKGridColumn* c = FColumns->Items(i);
    if (!c->Visible()) continue;
    if (c->FGridIndex == -1) c->FGridIndex = list.Count();
    list.Add(c);
  }
  list.RefreshIndexes();
  FVisibleColumns = list;
  RefreshGrid();
  if (EmptyCols()) {
    FActiveCol = nullptr;
    return;
  }
  // The current column may have vanished or changed its place, so the index is clamped to the list
  // and selected again if another column is now under it. That also replaces an FActiveCol cleared
  // by ColumnRemoving.
  const int col = std::min(TStringGrid::Col(), FVisibleColumns.Count() - 1);
  if (col != oldCol || FActiveCol != FVisibleColumns.Items(col)) SelectCell(col, FEmptyRows ? 0 : TStringGrid::Row());
}

void TKStringGrid::ActiveColChanged(TKGridColumn* oldCol, TKGridColumn* newCol) {
  if (oldCol && oldCol->GridIndex() >= 0) InvalidateCol(oldCol->GridIndex());
  if (newCol && newCol->GridIndex() >= 0) InvalidateCol(newCol->GridIndex());
  if (OnActiveColChanged && (oldCol || newCol)) OnActiveColChanged(this, oldCol, newCol);
}

void TKStringGrid::ColumnAdded(TKGridColumn* column) {
  if (FColumns->FUpdateCount > 0 || FUpdating) return;
  FVisibleColumns.Add(column);
  FVisibleColumns.RefreshIndexes();
  if (column->GridIndex() == 0) {
    TKGridColumn* old = FActiveCol;
    FActiveCol = column;
    ActiveColChanged(old, column);
  }
  RefreshGrid();
}

// These lists hold plain pointers to objects the collection owns, so they must forget the column
// before it is destroyed.
void TKStringGrid::ColumnRemoving(TKGridColumn* column) {
  if (FActiveCol == column) FActiveCol = nullptr;
  FSortedColumns.Remove(column);
  FVisibleColumns.Remove(column);
}

void TKStringGrid::ColumnWidthSet(TKGridColumn* column) {
  if (column->Visible() && !FUpdating && column->GridIndex() >= 0 && column->GridIndex() < TStringGrid::ColCount() &&
      FVisibleColumns.IndexOf(column) >= 0)
    TCustomDrawGrid::SetColWidths(column->GridIndex(), column->Width());
  // Another width changed, so the filler column is fitted again. Its own width change must not do
  // so, or AjustFakeColumn and SetWidth would call each other in turn.
  if (column->Name() != QLatin1String("fake")) AjustFakeColumn();
}

void TKStringGrid::ColumnSortSet(TKGridColumn* column) {
  // With automatic sorting the column just set becomes the sole sort key. csNone does not sort,
  // which lets MouseUp reset the columns one by one before it sets the clicked one.
  if (FAutoSort && column->SortOrder() != TColumnSorting::csNone) {
    FSortedColumns.Clear();
    FSortedColumns.Append(column);
    CursorGuard cursor;
    Sort();
  } else {
    InvalidateGrid();
  }
  ResetQuickSearch();
}

// Approves and prepares a move of the current cell; gridRow counts the header. OnSelectCell can
// refuse before anything has changed. The cell button and combo are hidden because they belong to
// the old cell, and DrawCell brings them back for the new one. ActiveColChanged is called when the
// column differs, not for a move within it.
bool TKStringGrid::SelectCell(int col, int gridRow) {
  if (EmptyCols() || col < 0 || col >= FVisibleColumns.Count()) {
    FActiveCol = nullptr;
    return false;
  }
  if (!Empty()) {
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, col, gridRow - 1, can);
    if (!can) return false;
    InvalidateRow(TStringGrid::Row());
    InvalidateRow(gridRow);
    HideCellButton();
    HideCellCombo();
  }
  if (FMultiRowSelect && SelectedRowCount() <= 1) {
    SetSelectRow(gridRow, true, true);
    if (FLastRow > RowCount()) FLastRow = gridRow;
  }
  TKGridColumn* c = FVisibleColumns.Items(col);
  if (FActiveCol == c) return true;
  TKGridColumn* old = FActiveCol;
  FActiveCol = c;
  ActiveColChanged(old, c);
  return true;
}

// Multi-row selection ------------------------------------------------------------------------------

void TKStringGrid::SetMultiRowSelect(bool v) {
  if (v == FMultiRowSelect) return;
  FMultiRowSelect = v;
  FSelectedRows.clear();
  InvalidateGrid();
}

void TKStringGrid::SetSelectRow(int gridRow, bool selected, bool clearOthers) {
  if (clearOthers) {
    // The nested call erases from the vector being walked, so the loop goes from the end and tests
    // the index again.
    for (int i = static_cast<int>(FSelectedRows.size()) - 1; i >= 0; --i) {
      if (i >= static_cast<int>(FSelectedRows.size())) continue;
      const int r = FSelectedRows[static_cast<size_t>(i)];
      if (r != gridRow) SetSelectRow(r, false, false);
    }
  }
  // Grid row 0 is the header and cannot be selected. The others have been cleared by then, so row
  // 0 with clearOthers empties the selection.
  if (gridRow < 1) return;
  auto it = std::find(FSelectedRows.begin(), FSelectedRows.end(), gridRow);
  if (selected) {
    if (it != FSelectedRows.end()) return;
    FSelectedRows.push_back(gridRow);
  } else {
    if (it == FSelectedRows.end()) return;
    FSelectedRows.erase(it);
  }
  InvalidateRow(gridRow);
}

// Takes the ends in either order. With rows 2 and 7 marked, selecting 5 to 2 with clearOthers
// keeps 2, drops 7 and appends 3, 4 and 5.
void TKStringGrid::SetSelectRows(int from, int to, bool selected, bool clearOthers) {
  const int lo = std::min(from, to), hi = std::max(from, to);
  if (clearOthers) {
    std::vector<int> keep;
    keep.reserve(FSelectedRows.size());
    for (int r : FSelectedRows)
      if (r >= lo && r <= hi)
        keep.push_back(r);
      else
        InvalidateRow(r);
    FSelectedRows.swap(keep);
  }
  if (selected) {
    // One flag per row of the range prevents duplicates and replaces a search of the vector for
    // each row, whose cost would grow with the square of the selection.
    std::vector<char> present(static_cast<size_t>(hi - lo + 1), 0);
    for (int r : FSelectedRows)
      if (r >= lo && r <= hi) present[static_cast<size_t>(r - lo)] = 1;
    for (int r = std::max(lo, 1); r <= hi; ++r)
      if (!present[static_cast<size_t>(r - lo)]) FSelectedRows.push_back(r);
    InvalidateGridRect({0, lo, std::max(0, FVisibleColumns.Count() - 1), hi});
  } else {
    for (int r = lo; r <= hi; ++r) SetSelectRow(r, false, false);
  }
}

void TKStringGrid::SelectAll() {
  if (!FEmptyRows) SetSelectRows(1, RowCount(), true, false);
  InvalidateGrid();
}

void TKStringGrid::DeSelectAll() {
  FSelectedRows.clear();
  InvalidateGrid();
}

bool TKStringGrid::IsRowSelected(int row) const {
  return std::find(FSelectedRows.begin(), FSelectedRows.end(), row + 1) != FSelectedRows.end();
}

// Sorting and quick search -------------------------------------------------------------------------

void TKStringGrid::SetAutoSort(bool v) {
  FAutoSort = v;
  if (v) Sort();
}

// The first sort column that differs decides, and csDsc turns its result round. During a sort the
// texts come from FSortKeys; otherwise GetValue decodes them for the comparison.
int TKStringGrid::DefaultCompareRows(int a, int b) const {
  for (int i = 0; i < FSortedColumns.Count(); ++i) {
    const TKGridColumn* c = FSortedColumns.Items(i);
    int r;
    if (FInSort && i < static_cast<int>(FSortKeys.size())) {
      const auto& keys = FSortKeys[static_cast<size_t>(i)];
      r = CompareTextAscii(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    } else {
      r = CompareTextAscii(c->GetValue(a), c->GetValue(b));
    }
    if (c->SortOrder() == TColumnSorting::csDsc) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

// Without sort columns the rows compare equal and Sort leaves their order alone. OnCompareRows
// gets the default result and may replace it. QuickSort relies on the answers being consistent,
// with 0 for a row against itself, because its inner scans stop on that.
int TKStringGrid::CompareRows(int a, int b) {
  int result = DefaultCompareRows(a, b);
  if (OnCompareRows && FSortedColumns.Count() > 0) OnCompareRows(FSortedColumns, a, b, result);
  return result;
}

void TKStringGrid::QuickSort(int l, int r) {
  while (l < r) {
    // The pivot is a row number, not a copy, since comparison works on rows. When the pivot row
    // itself is swapped, p has to follow it to its new place. Rows that compare equal are not
    // exchanged with each other, yet their relative order is not guaranteed.
    int p = (l + r) / 2, i = l, j = r;
    while (i <= j) {
      while (CompareRows(i, p) < 0) ++i;
      while (CompareRows(j, p) > 0) --j;
      if (i < j) {
        if (CompareRows(i, j) != 0) ExchangeRowsQuiet(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      } else if (i == j) {
        if (i < r)
          ++i;
        else
          --j;
      }
    }
    // Recurse into the smaller part and loop on the larger one so the depth stays logarithmic.
    if (j - l < r - i) {
      QuickSort(l, j);
      l = i;
    } else {
      QuickSort(i, r);
      r = j;
    }
  }
}

void TKStringGrid::Sort() {
  HideEditor();
  if (OnBeforeSort) OnBeforeSort(this);
  // The values of the sort columns are read once and move with their rows while sorting.
  FSortKeys.clear();
  for (int i = 0; i < FSortedColumns.Count(); ++i) {
    const TKGridColumn* c = FSortedColumns.Items(i);
    std::vector<QString> keys(static_cast<size_t>(RowCount()));
    for (int r = 0; r < RowCount() && r < c->ValueCount(); ++r) keys[static_cast<size_t>(r)] = c->GetValue(r);
    FSortKeys.push_back(std::move(keys));
  }
  // Done clears the flag and the keys on the way out, also when a compare handler throws; keys
  // left behind would answer for rows that have since changed.
  FInSort = true;
  struct Done {
    TKStringGrid* g;
    ~Done() {
      g->FInSort = false;
      g->FSortKeys.clear();
    }
  } done{this};
  if (RowCount() > 1) QuickSort(0, RowCount() - 1);
  InvalidateGrid();
  if (AfterSort) AfterSort(this);
}

TKGridColumn* TKStringGrid::QuickSearchColumn() const {
  for (int i = 0; i < FSortedColumns.Count(); ++i)
    if (FSortedColumns.Items(i)->Visible()) return FSortedColumns.Items(i);
  return nullptr;
}

bool TKStringGrid::QuickSearchMode() const {
  const bool editing = FEditorMode && FInplaceEdit && FInplaceEdit->isVisible();
  return !editing && FQuickSearch && QuickSearchColumn() != nullptr;
}

void TKStringGrid::ResetQuickSearch() {
  FQuickSearchText.clear();
  FQuickSearchLastKeyPressMs = 0;
  FQuickSearchStarted = false;
}

void TKStringGrid::DoQuickSearch(QChar ch) {
  const qint64 now = NowMs();
  // Characters typed within the delay add up: "a" and then "b" look for "ab", while a "b" after a
  // pause starts over. A text without a match leaves the current row where it is but is kept for
  // the next key.
  if (!FQuickSearchStarted || now - FQuickSearchLastKeyPressMs >= FQuickSearchDelayTimeout)
    FQuickSearchText = ch;
  else
    FQuickSearchText += ch;
  FQuickSearchLastKeyPressMs = now;
  FQuickSearchStarted = true;
  TKGridColumn* c = QuickSearchColumn();
  if (!c || FEmptyRows) return;
  const int row = c->FindRowForQuickSearchText(FQuickSearchText);
  if (row >= 0) SetRow(row);
}

// Look -----------------------------------------------------------------------------------------------

void TKStringGrid::SetDefaultLook(bool v) {
  FDefaultLook = v;
  InvalidateGrid();
}
void TKStringGrid::SetUseThemes(bool v) {
  FUseThemes = v;
  InvalidateGrid();
}
void TKStringGrid::SetHeaderColor(TColor c) {
  FHeaderColor = c;
  InvalidateGrid();
}
void TKStringGrid::SetHeaderFont(const TFont& f) {
  FHeaderFont = f;
  // Written to the field directly; the column's SetHeaderFont would end its link to the grid's
  // font.
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->ParentHeaderFont()) FColumns->Items(i)->FHeaderFont = f;
  InvalidateGrid();
}
void TKStringGrid::SetFixedColorOwn(TColor c) {
  FFixedColorOwn = c;
  InvalidateGrid();
}
void TKStringGrid::SetFixedFont(const TFont& f) {
  FFixedFont = f;
  InvalidateGrid();
}
void TKStringGrid::SetActiveFixedColor(TColor c) {
  FActiveFixedColor = c;
  InvalidateGrid();
}
void TKStringGrid::SetActiveFixedFont(const TFont& f) {
  FActiveFixedFont = f;
  InvalidateGrid();
}
void TKStringGrid::SetActiveColColor(TColor c) {
  FActiveColColor = c;
  if (Col() >= 0) InvalidateCol(Col());
}
void TKStringGrid::SetActiveRowColor(TColor c) {
  FActiveRowColor = c;
  InvalidateGrid();
}
void TKStringGrid::SetActiveRowFontColor(TColor c) {
  FActiveRowFontColor = c;
  InvalidateRow(TStringGrid::Row());
}
void TKStringGrid::SetSelectedColor(TColor c) {
  FSelectedColor = c;
  InvalidateGrid();
}
void TKStringGrid::SetSelectedFontColor(TColor c) {
  FSelectedFontColor = c;
  InvalidateGrid();
}
void TKStringGrid::SetActiveHeaderColor(TColor c) {
  FActiveHeaderColor = c;
  InvalidateGrid();
}
void TKStringGrid::SetActiveHeaderFont(const TFont& f) {
  FActiveHeaderFont = f;
  InvalidateGrid();
}

// Filler column ------------------------------------------------------------------------------------

void TKStringGrid::AddFakeColumn() {
  if (!FakeColumn()) {
    TKGridColumn* c = FColumns->Add();
    c->SetCaption(QString());
    // FakeColumn finds the filler by this name, so it must match the one used there and in
    // ColumnWidthSet.
    c->SetName(QStringLiteral("fake"));
    c->SetReadOnly(true);
  }
  AjustFakeColumn();
}

TKGridColumn* TKStringGrid::FakeColumn() const { return FColumns ? FColumns->ColumnByName(QStringLiteral("fake")) : nullptr; }

void TKStringGrid::AjustFakeColumn() {
  TKGridColumn* fake = FakeColumn();
  if (!fake) return;
  // The filler takes what the other columns leave over: in a grid 400 wide, a total of 350 with a
  // filler of 50 means 300 are used, so it becomes 400 + 50 - 350 = 100. Without room it gets -1.
  // An equal width is not set again.
  const int g = GetGridWidth(this);
  const int w = fake->Width();
  const int want = g - w < width() ? width() + w - g : -1;
  if (want != fake->Width()) fake->SetWidth(want);
}

// Painting -------------------------------------------------------------------------------------------

void TKStringGrid::Paint() {
  if (FUpdateStarted) return;
  TStringGrid::Paint();
}

void TKStringGrid::DrawSortArrow(QPainter& p, const QRect& rect, TColumnSorting order) {
  const int right = rect.x() + rect.width();
  const int x0 = std::max(rect.x(), right - 12);
  const int y0 = rect.y() + (rect.height() - 3) / 2;
  QPolygon tri;
  if (order == TColumnSorting::csAsc)
    tri << QPoint(x0, y0 + 3) << QPoint(x0 + 6, y0 + 3) << QPoint(x0 + 3, y0);
  else
    tri << QPoint(x0, y0) << QPoint(x0 + 6, y0) << QPoint(x0 + 3, y0 + 3);
  p.save();
  p.setPen(QColor(Qt::black));
  p.setBrush(QColor::fromRgb(FHeaderFont.Color));
  p.drawPolygon(tri);
  p.restore();
}

// Paints one platform cell in steps: settle the candidate colours, choose among them by the cell's
// state, let OnGetCellProps change the choice, then draw background, text and sort arrow. Cell
// controls and the drawing handler come last, so the handler paints over the result.
void TKStringGrid::DrawCell(int col, int gridRow, const QRect& rect, TGridDrawState state) {
  QPainter* canvas = Canvas();
  if (!canvas) return;
  if (EmptyCols() || col >= FVisibleColumns.Count()) {
    canvas->fillRect(rect, QColor::fromRgb(FColor));
    return;
  }
  PrepareCanvas(col, gridRow, rect, state, false);
  const TColor canvasFont = CanvasFontColor();
  const TColor canvasBrush = CanvasBrushColor();
  TKGridColumn* C = FVisibleColumns.Items(col);
  const bool header = gridRow == 0;
  const bool rowSelect = FOptions & goRowSelect;

  // clNone stands for not set, and the colour falls back a level: column to grid, header to the
  // grid's header colour and then to the cell colour, active and selected to the plain one.
  const TColor cellColour = C->Color() == clNone ? FColor : C->Color();
  const TColor cellFontColour = C->Font().Color;
  const TColor fixedFontColour = (FFixedFont.Color == clNone || FDefaultLook) ? canvasFont : FFixedFont.Color;
  const TColor headerFontColour = (C->HeaderFont().Color == clNone || FDefaultLook) ? canvasFont : C->HeaderFont().Color;
  const TColor activeFixedFontColour =
      (FActiveFixedFont.Color == clNone || FDefaultLook) ? fixedFontColour : FActiveFixedFont.Color;
  const TColor activeRowFontColour =
      FDefaultLook ? canvasFont : (FActiveRowFontColor == clNone ? cellFontColour : FActiveRowFontColor);
  const TColor selectedFontColour =
      FDefaultLook ? canvasFont : (FSelectedFontColor == clNone ? cellFontColour : FSelectedFontColor);
  const TColor fixedColour = FDefaultLook ? canvasBrush : (FFixedColorOwn == clNone ? cellColour : FFixedColorOwn);
  TColor headerColour = C->HeaderColor() == clNone ? FHeaderColor : C->HeaderColor();
  if (FDefaultLook) headerColour = canvasBrush;
  if (headerColour == clNone) headerColour = cellColour;
  const TColor activeFixedColour = (FActiveFixedColor == clNone || FDefaultLook) ? fixedColour : FActiveFixedColor;
  const TColor activeColColour = (FActiveColColor == clNone || FDefaultLook) ? cellColour : FActiveColColor;
  TColor activeRowColour;
  if (FDefaultLook)
    activeRowColour = rowSelect ? canvasBrush : cellColour;
  else
    activeRowColour = FActiveRowColor == clNone ? cellColour : FActiveRowColor;
  const TColor selectedColour = FDefaultLook ? canvasBrush : (FSelectedColor == clNone ? cellColour : FSelectedColor);

  TFont font;
  TColor bg;
  TAlignment align = C->Alignment();
  TColumnSorting sort = TColumnSorting::csNone;
  QString text;
  const int curGridRow = TStringGrid::Row();
  if (header) {
    bg = headerColour;
    font = C->HeaderFont();
    font.Color = headerFontColour;
    text = C->Caption();
    sort = C->SortOrder();
  } else if (col < FFixedColsOwn) {
    if (gridRow == curGridRow) {
      bg = activeFixedColour;
      font = FActiveFixedFont;
      font.Color = activeFixedFontColour;
    } else {
      bg = fixedColour;
      font = FFixedFont;
      font.Color = fixedFontColour;
    }
  } else {
    bg = cellColour;
    font = GridFont();
    if (col == TStringGrid::Col()) bg = activeColColour;
    // With multi-row selection the grid's own list of selected rows decides and the state argument
    // is ignored; the current row gets no colour of its own.
    if (FMultiRowSelect) {
      if (IsRowSelected(gridRow - 1)) {
        bg = selectedColour;
        font.Color = selectedFontColour;
      }
    } else if (gridRow == curGridRow) {
      if (rowSelect) {
        bg = selectedColour;
        font.Color = selectedFontColour;
      } else {
        bg = activeRowColour;
        font.Color = activeRowFontColour;
      }
    } else if (((state & gdSelected) && !(state & gdFocused)) ||
               ((state & (gdSelected | gdFocused)) && (FOptions & goDrawFocusSelected))) {
      bg = selectedColour;
      font.Color = selectedFontColour;
    }
  }
  if (!header) {
    // The handler changes the local font through the pointer, while colour and alignment are
    // copied back after the call.
    TKCellProperties props{&font, bg, align};
    if (OnGetCellProps) OnGetCellProps(this, col, gridRow - 1, props);
    bg = props.Color;
    align = props.Alignment;
    if (!FEmptyRows && gridRow - 1 < C->ValueCount()) {
      // A list cell is shown in its comma form, since the text is drawn as a single line.
      if (C->ValueOptions(gridRow - 1) & voList)
        text = C->StoredText(gridRow - 1);
      else
        text = C->GetValue(gridRow - 1);
    }
  }
  QPainter& p = *canvas;
  if (!header || !FUseThemes) {
    p.fillRect(rect, QColor::fromRgb(bg));
  } else {
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = rect.adjusted(0, 0, 1, 1);
    opt.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
    if (FHeaderClickable) {
      if (FPaintInfo.ColPressed && FPaintInfo.ColPressedIdx == col)
        opt.state |= QStyle::State_Sunken;
      else if (FPaintInfo.MouseInCol == col)
        opt.state |= QStyle::State_MouseOver;
    }
    opt.section = col;
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
  }
  QRect tr = rect;
  if (header && sort != TColumnSorting::csNone) tr.setRight(std::max(rect.left(), rect.right() - 18));
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  switch (align) {
    case TAlignment::taLeftJustify:
      tr.adjust(2, 0, 0, 0);
      flags |= Qt::AlignLeft;
      break;
    case TAlignment::taRightJustify:
      tr.adjust(0, 0, -2, 0);
      flags |= Qt::AlignRight;
      break;
    case TAlignment::taCenter:
      tr.adjust(2, 0, -2, 0);
      flags |= Qt::AlignHCenter;
      break;
  }
  // The text is not drawn smaller than the grid's own font: a column font of 8 points in a grid
  // set to 10 is shown at 10.
  QFont f = font.Font;
  if (f.pointSizeF() > 0 && font.Font.pointSizeF() < this->font().pointSizeF()) f.setPointSizeF(this->font().pointSizeF());
  if (!text.isEmpty() && tr.width() > 0) {
    p.setFont(f);
    p.setPen(QColor::fromRgb(font.Color));
    const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, tr.width());
    p.drawText(tr, flags, shown);
  }
  if (header && sort != TColumnSorting::csNone) DrawSortArrow(p, rect, sort);
  // The button and combo are placed while the current cell is painted, so they follow its position
  // without separate tracking. TopLeftChanged and SelectCell hide them, and the next paint shows
  // them again where needed.
  if (!header && !FEmptyRows && col == TStringGrid::Col() && gridRow == curGridRow) {
    if (NeedShowButton(col, gridRow - 1)) UpdateCellButton(col, gridRow - 1);
    if (NeedShowComboBox(col, gridRow - 1)) UpdateCellCombo(col, gridRow - 1);
  }
  if (header) {
    if (OnDrawHeader) OnDrawHeader(this, col, rect, state);
  } else if (OnDrawCell) {
    OnDrawCell(this, col, gridRow - 1, rect, state);
  }
}

// Editing ---------------------------------------------------------------------------------------------

bool TKStringGrid::MultilineCell() const {
  if (Empty() || Col() < 0) return false;
  return CellOptions(Col(), Row()) & voList;
}

TKSGInplaceEdit* TKStringGrid::KInplaceEditor() const { return static_cast<TKSGInplaceEdit*>(FInplaceEdit); }

bool TKStringGrid::NeedShowButton(int col, int row) const {
  if (Empty() || col != Col() || row != Row()) return false;
  const TValueOptions o = CellOptions(col, row);
  return (o & voButton) && !(o & voReadOnly);
}

bool TKStringGrid::NeedShowComboBox(int col, int row) const {
  if (Empty() || col != Col() || row != Row()) return false;
  const TValueOptions o = CellOptions(col, row);
  return (o & voComboBox) && !(o & voReadOnly);
}

// Cells with a button or combo get no text editor, and a read-only column or cell refuses one as
// well. An empty grid has no cell to edit, although its blank row can be current.
bool TKStringGrid::CanEditShow() {
  if (!TStringGrid::CanEditShow()) return false;
  if (!FActiveCol || FActiveCol->ReadOnly() || Empty()) return false;
  const int c = Col(), r = Row();
  if (NeedShowButton(c, r) || NeedShowComboBox(c, r)) return false;
  return !(CellOptions(c, r) & voReadOnly);
}

TInplaceEdit_ModifiedByVedavo* TKStringGrid::CreateEditor() { return new TKSGInplaceEdit(this); }

int TKStringGrid::GetEditLimit() { return FActiveCol ? FActiveCol->MaxLength() : 0; }

bool TKStringGrid::CanEditAcceptKey(QChar ch) {
  if (Empty() || Col() < 0) return true;
  return ValueTypeAccepts(CellType(Col(), Row()), ch);
}

QString TKStringGrid::GetEditText(int col, int gridRow) {
  if (Empty() || gridRow < 1) return {};
  QString v = GetCell(col, gridRow - 1);
  if (OnGetEditTextK) OnGetEditTextK(this, col, gridRow - 1, v);
  return v;
}

// A list cell is edited in the companion memo, so its text has to be fetched through EditorText.
// It is written to FInplaceCol and FInplaceRow rather than to the current cell.
void TKStringGrid::UpdateText() {
  auto* e = KInplaceEditor();
  if (e && e->ListMode() && FInplaceCol != -1 && FInplaceRow != -1)
    SetEditText(FInplaceCol, FInplaceRow, e->EditorText());
  else
    TStringGrid::UpdateText();
}

void TKStringGrid::SetEditText(int col, int gridRow, const QString& text) {
  // Set while an edit is cancelled: the value goes straight to the column and OnSetEditTextK is
  // not told, since nothing was entered.
  if (FNoUpdateData) {
    if (col >= 0 && col < FVisibleColumns.Count() && gridRow >= 1 && gridRow - 1 < FVisibleColumns.Items(col)->ValueCount())
      FVisibleColumns.Items(col)->SetValue(gridRow - 1, text);
    return;
  }
  if (Empty() || gridRow < 1) return;
  QString v = text;
  if (OnSetEditTextK) OnSetEditTextK(this, col, gridRow - 1, v);
  SetCell(col, gridRow - 1, v);
}

// Puts the stored text back into the editor before hiding it, so a write on closing returns the
// old value. Done resets the flag even if hiding throws, otherwise later edits would bypass
// OnSetEditTextK.
void TKStringGrid::CancelEdit() {
  FNoUpdateData = true;
  struct Done {
    TKStringGrid* g;
    ~Done() { g->FNoUpdateData = false; }
  } done{this};
  const int c = Col(), r = Row();
  const QString stored = GetCell(c, r);
  KInplaceEditor()->SetEditorText(stored);
  HideEditor();
  if (OnCancelEdit) OnCancelEdit(this, c, r, stored);
}

void TKStringGrid::UpdateCellButton(int col, int row) {
  if (!FCellButton) {
    FCellButton = new QToolButton(viewport());
    FCellButton->setText(QStringLiteral("..."));
    FCellButton->setFont(font());
    FCellButton->setFocusPolicy(Qt::NoFocus);
    connect(FCellButton, &QToolButton::clicked, this, [this] { CellButtonClick(); });
  }
  // The button is a square at the right edge of the cell: in a cell 18 high it is 16 by 16, and it
  // is hidden if the cell is narrower than 19.
  const QRect r = CellRect(col, row);
  const int h = r.height() - 2;
  const int w = h;
  FCellButton->setGeometry(r.x() + r.width() - w, r.y() + 1, w, h);
  if (r.width() < w + 3)
    FCellButton->hide();
  else
    FCellButton->show();
}

void TKStringGrid::HideCellButton() {
  if (FCellButton) FCellButton->hide();
}

void TKStringGrid::CellButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
  // The handler may have emptied the grid or changed the cell's options, so both are asked again
  // here.
  if (Empty() || !(CellOptions(Col(), Row()) & voButton)) HideCellButton();
  if (!Empty()) InvalidateCell(Col(), Row() + 1);
}

void TKStringGrid::DoAssignComboItems(int col, int row) {
  QStringList items;
  if (OnAssignComboItems) OnAssignComboItems(col, row, items);
  // Clearing and filling the list changes its index; unblocked, that would reach DoComboChange and
  // could write a text to the cell.
  QSignalBlocker block(FCellCombo);
  FCellCombo->clear();
  FCellCombo->addItems(items);
}

// Runs when the current cell is painted, so the combo is created once and takes the focus just
// when it was hidden before. The stored text is selected with signals blocked, and a text missing
// from the list leaves nothing selected. After that the combo is tied to the new cell.
void TKStringGrid::UpdateCellCombo(int col, int row) {
  if (!FCellCombo) {
    FCellCombo = new TCellComboBox(this);
    connect(FCellCombo, &QComboBox::currentIndexChanged, this, [this] { DoComboChange(); });
  }
  DoAssignComboItems(col, row);
  {
    QSignalBlocker block(FCellCombo);
    FCellCombo->setCurrentIndex(FCellCombo->findText(GetCell(col, row), Qt::MatchExactly));
  }
  FCellCombo->SetCell(col, row);
  const QRect r = CellRect(col, row);
  QWidget* parent = FCellCombo->parentWidget();
  // The combo is a child of the grid's parent where there is one, so the cell rectangle, given in
  // viewport coordinates, is mapped there.
  const QPoint origin = viewport()->mapTo(parent, QPoint(0, 0));
  int left = origin.x() + r.x() + 1;
  int width = r.width();
  int top = origin.y() + r.y() + (qtvcl::ScreenMetrics::PixelsPerInch(this) == 96 ? 1 : 4);
  if (FCtl3D) {
    ++top;
    ++left;
    ++width;
  }
  FCellCombo->setGeometry(left, top, width, r.height());
  if (!FCellCombo->isVisible()) {
    FCellCombo->show();
    FCellCombo->raise();
    FCellCombo->setFocus();
  }
}

void TKStringGrid::HideCellCombo() {
  if (FCellCombo && FCellCombo->isVisible()) {
    // Hiding a focused combo would let Qt move the focus elsewhere; the grid takes it so that keys
    // go on reaching it.
    const bool had = FCellCombo->hasFocus();
    FCellCombo->hide();
    if (had) setFocus();
  }
}

// Uses the cell remembered in the combo, not the current one, because the current cell may have
// moved before the popup closes. Rows may have gone as well, hence the range test. An unchanged
// text raises no event and stores nothing.
void TKStringGrid::DoComboCloseUp() {
  if (!FCellCombo) return;
  const int c = FCellCombo->GridCol(), r = FCellCombo->GridRow();
  if (c < 0 || r < 0 || r >= RowCount() || c >= FVisibleColumns.Count()) return;
  const QString text = FCellCombo->currentText();
  if (text == GetCell(c, r)) return;
  if (OnComboBoxCloseUp) OnComboBoxCloseUp(this, c, r, text);
  SetCell(c, r, text);
}

void TKStringGrid::DoComboChange() {
  if (!FCellCombo || FCellCombo->GridCol() != Col() || FCellCombo->GridRow() != Row()) return;
  DoComboCloseUp();
}

// Lets arrow keys move through the grid while the closed combo has the focus, instead of changing
// its choice. On the first or last row an arrow pointing out of the grid is swallowed. Focus goes
// to the grid before the move, because leaving the cell hides the combo.
void TKStringGrid::ComboKeyDown(QKeyEvent* e, bool& handled) {
  handled = false;
  if (!FCellCombo || FCellCombo->DroppedDown() || e->modifiers() != Qt::NoModifier) return;
  const int key = e->key();
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
    handled = true;
    if ((key == Qt::Key_Up && Row() == 0) || (key == Qt::Key_Down && Row() == RowCount() - 1)) return;
    setFocus();
    int k = key;
    KeyDown(k, Qt::NoModifier);
    return;
  }
  // The keys the in-place editor hands to the grid move the grid from the combo too, instead of
  // stepping the combo's choice.
  if (FInplaceEdit && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Escape ||
                       key == Qt::Key_Insert)) {
    handled = true;
    int k = key;
    KeyDown(k, Qt::NoModifier);
  }
}

// Keys and mouse ------------------------------------------------------------------------------------

void TKStringGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (key == Qt::Key_Escape && !(shift & Qt::ControlModifier) && FEditorMode && FInplaceEdit &&
      FInplaceEdit->isVisible() && !(FOptions & goAlwaysShowEditor)) {
    CancelEdit();
    key = 0;
    return;
  }
  if (key == Qt::Key_Down && (shift & Qt::AltModifier) && !Empty() && Col() >= 0 &&
      (CellOptions(Col(), Row()) & voComboBox) && FCellCombo && !FCellCombo->DroppedDown()) {
    FCellCombo->SetDroppedDown(true);
    FCellCombo->setFocus();
    key = 0;
    return;
  }
  // The base method takes the key by reference and may change it, so the original is kept for the
  // selection below.
  const int before = key;
  TStringGrid::KeyDown(key, shift);
  if (!FMultiRowSelect || FEmptyRows) return;
  switch (before) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int row = TStringGrid::Row();
      const auto mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      if (mods == Qt::NoModifier) {
        // A plain move selects the one row and makes it the anchor FLastRow. With Shift the rows
        // from the anchor to the new row are selected and the anchor stays.
        SetSelectRow(row, true, true);
        FLastRow = row;
      } else if (mods == Qt::ShiftModifier) {
        SetSelectRows(row, FLastRow, true, true);
      }
      break;
    }
    default: break;
  }
}

// Enter on a cell with a button clicks it, on a combo cell opens or closes the list, and on a
// read-only cell does nothing. A null character tells the caller that the key is used up.
void TKStringGrid::KeyPress(QChar& key) {
  if (key == QChar('\r') && !Empty() && Col() >= 0) {
    const int c = Col(), r = Row();
    if (NeedShowButton(c, r)) {
      CellButtonClick();
      key = QChar();
      return;
    }
    if (NeedShowComboBox(c, r)) {
      if (!FCellCombo) UpdateCellCombo(c, r);
      const bool open = !FCellCombo->DroppedDown();
      FCellCombo->SetDroppedDown(open);
      if (open) FCellCombo->setFocus();
      key = QChar();
      return;
    }
    if (CellOptions(c, r) & voReadOnly) {
      key = QChar();
      return;
    }
  }
  TStringGrid::KeyPress(key);
}

void TKStringGrid::HandleCharacter(QChar ch) { TStringGrid::HandleCharacter(ch); }

void TKStringGrid::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & Qt::ControlModifier)) {
    // Ctrl+Enter acts as Enter while no edit is open.
    if (!FEditorMode) {
      QChar c('\r');
      KeyPress(c);
    }
    e->accept();
    return;
  }
  const QString t = e->text();
  // In quick search KeyDown still runs first, so that keys which carry text but also steer the
  // grid, such as Escape, keep their effect; then the character joins the search text.
  if (!enter && QuickSearchMode() && !t.isEmpty() && t[0] != QLatin1Char('\n') && t[0] != QLatin1Char('\t') &&
      t[0] != QLatin1Char('\r')) {
    int k = e->key();
    KeyDown(k, e->modifiers());
    DoQuickSearch(t[0]);
    e->accept();
    return;
  }
  TStringGrid::keyPressEvent(e);
}

// Finds the column whose caption holds x, leaving the edges out: a column 50 wide starting at 0
// answers for x from 2 to 48. Columns scrolled out are skipped, and the one after the counted
// visible columns is still included since it may be partly in view.
int TKStringGrid::HeaderColumnAt(int x) const {
  auto* self = const_cast<TKStringGrid*>(this);
  const int left = TStringGrid::LeftCol();
  const int visible = self->VisibleColCount();
  const int lw = (FOptions & (goFixedVertLine | goVertLine)) ? FGridLineWidth : 0;
  int pos = 0;
  for (int c = 0; c < TStringGrid::ColCount(); ++c) {
    if (c >= TStringGrid::FixedCols() && (c < left || c > left + visible)) continue;
    const int w = GetColWidths(c);
    if (w <= 0) continue;
    const int right = pos + w;
    if (pos + 1 < x && x < right - 1) return c;
    pos = right + lw;
  }
  return -1;
}

void TKStringGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                   TGridDrawInfo& info) {
  TStringGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, info);
  if (state != TGridState::gsColSizing) return;
  int boundary = info.Horz.FixedBoundary;
  for (int c = info.Horz.FirstGridCell; c < TStringGrid::ColCount(); ++c) {
    boundary += GetColWidths(c) + info.Horz.EffectiveLineWidth;
    if (boundary > info.Horz.GridExtent || c == index || c == TStringGrid::ColCount() - 1) {
      index = c;
      break;
    }
  }
}

bool TKStringGrid::BeginColumnDrag(int& origin, int& dest, const QPoint& p) {
  // A press that turns into a column drag must not sort on release, so the remembered header is
  // forgotten.
  FMDownForSortHeaderIndex = -1;
  FPaintInfo.ColMoving = true;
  return TStringGrid::BeginColumnDrag(origin, dest, p);
}

void TKStringGrid::ColumnMoved(int from, int to) {
  if (from < 0 || to < 0 || from >= FVisibleColumns.Count() || to >= FVisibleColumns.Count()) return;
  FVisibleColumns.Move(from, to);
  RefreshGrid();
  if (OnColumnMoved) OnColumnMoved(this, from, to);
  InvalidateGrid();
}

void TKStringGrid::ColWidthsChanged() {
  TStringGrid::ColWidthsChanged();
  if (FRefreshing) return;
  for (int i = 0; i < FVisibleColumns.Count() && i < TStringGrid::ColCount(); ++i) {
    TKGridColumn* c = FVisibleColumns.Items(i);
    const int w = TStringGrid::GetColWidths(i);
    if (c->Width() != w) {
      // Stored directly, since SetWidth would push the width back to the grid it has just come
      // from.
      c->FWidth = w;
      if (OnColumnWidthChanged) OnColumnWidthChanged(this, i);
    }
  }
}

void TKStringGrid::TopLeftChanged() {
  HideCellButton();
  HideCellCombo();
  TStringGrid::TopLeftChanged();
}

// Sorts a press into cases, and the first match wins: a read-only current cell, resizing a fixed
// column, a header caption, and otherwise a normal press that goes to the platform grid, with the
// row selection handled afterwards.
void TKStringGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  const TGridCoord c = TStringGrid::MouseCoord(x, y);
  const bool sizing = Sizing(x, y);
  FPaintInfo.ColSizing = sizing;
  if (!sizing) {
    FPaintInfo.ColPressed = false;
    FPaintInfo.ColPressedIdx = -1;
    if (button == Qt::LeftButton && c.X >= 0 && c.Y == 0 && FHeaderClickable) {
      FPaintInfo.ColPressed = true;
      FPaintInfo.ColPressedIdx = c.X;
    }
  }
  if (FCell.X >= 0 && FCell.Y >= 0) InvalidateCell(FCell.X, FCell.Y);
  FCell = c;
  if (c.X >= 0) InvalidateCell(c.X, c.Y);

  // A press on a read-only current cell only focuses the grid.
  if (!Empty() && c.Y >= 1 && c.X == Col() && c.Y - 1 == Row() && (CellOptions(c.X, c.Y - 1) & voReadOnly)) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  if (button == Qt::LeftButton && y < HeaderBand() && !sizing && FFixedSizeCursor) {
    FSizingFixed = true;
    FLastMouseX = x;
    return;
  }
  // A press on a caption is just remembered. MouseMove hands it to the platform grid once the
  // mouse moves with the button held, which may start a column drag; if no drag begins, MouseUp
  // treats it as a click on the header.
  if (button == Qt::LeftButton && y < HeaderBand() && !sizing && FHeaderClickable) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const int idx = HeaderColumnAt(x);
    FMDownHeaderIndex = idx;
    FMDownForSortHeaderIndex = idx;
    FMDownPoint = QPoint(x, y);
    return;
  }
  Qt::KeyboardModifiers platformShift = shift;
  if (FMultiRowSelect) platformShift &= ~(Qt::ShiftModifier | Qt::ControlModifier);
  // Shift and Ctrl presses decide the selection below from the rows selected before the press:
  // the current cell's move must not first make the pressed row the only one.
  const bool keepsOthers = FMultiRowSelect && button == Qt::LeftButton && (shift & (Qt::ShiftModifier | Qt::ControlModifier));
  const std::vector<int> before = keepsOthers ? FSelectedRows : std::vector<int>();
  TStringGrid::MouseDown(button, platformShift, x, y);
  if (keepsOthers && FSelectedRows != before) {
    for (int r : FSelectedRows) InvalidateRow(r);
    FSelectedRows = before;
    for (int r : FSelectedRows) InvalidateRow(r);
  }
  if (FMultiRowSelect && !FEmptyRows) {
    if (button == Qt::LeftButton && c.Y >= 1) {
      const auto mods = shift & (Qt::ShiftModifier | Qt::ControlModifier);
      // Shift selects from the anchor FLastRow to the pressed row, Ctrl toggles one row and makes
      // a newly selected one the anchor, and a plain press starts over with this row.
      if (mods == Qt::ShiftModifier) {
        SetSelectRows(c.Y, FLastRow, true, true);
      } else if (mods == Qt::ControlModifier) {
        const bool was = IsRowSelected(c.Y - 1);
        SetSelectRow(c.Y, !was, false);
        if (!was) FLastRow = c.Y;
      } else {
        SetSelectRow(c.Y, true, true);
        FLastRow = c.Y;
      }
      FMouseDownRow = c.Y;
    } else {
      FMouseDownRow = -1;
    }
  }
  if (!CanEditShow() && FInplaceEdit && FInplaceEdit->isVisible()) HideEditor();
}

int TKStringGrid::HeaderBand() const {
  int band = 0;
  for (int r = 0; r < FFixedRows; ++r) band += GetRowHeights(r);
  return band;
}

void TKStringGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  const Qt::MouseButtons buttons = QApplication::mouseButtons();
  if (FGridState != TGridState::gsColSizing && FGridState != TGridState::gsColMoving &&
      FGridState != TGridState::gsRowSizing && FGridState != TGridState::gsRowMoving) {
    const TGridCoord c = TStringGrid::MouseCoord(x, y);
    if (!(c == FCell)) {
      FPaintInfo.MouseInCol = -1;
      if (c.Y == 0 && c.X >= 0) {
        InvalidateCell(c.X, 0);
        FPaintInfo.MouseInCol = c.X;
      }
      if (FCell.X >= 0 && FCell.Y >= 0) InvalidateCell(FCell.X, FCell.Y);
      FCell = c;
    }
  }
  if (FSizingFixed) {
    const int w = TStringGrid::GetColWidths(FSizedFixedCol) + (x - FLastMouseX);
    if (w > 0) {
      // Set so that ColWidthsChanged does not report each small step; MouseUp calls it once at the
      // end.
      FRefreshing = true;
      TCustomDrawGrid::SetColWidths(FSizedFixedCol, w);
      FRefreshing = false;
    }
    FLastMouseX = x;
    return;
  }
  if (FMDownHeaderIndex >= 0 && (buttons & Qt::LeftButton)) {
    // Replays the press noted by MouseDown at its original point; the index is cleared first so
    // that it happens once.
    FMDownHeaderIndex = -1;
    TStringGrid::MouseDown(Qt::LeftButton, shift, FMDownPoint.x(), FMDownPoint.y());
  }
  if (FMultiRowSelect && FMouseDownRow >= 0 && buttons == Qt::LeftButton && !FEmptyRows) {
    const TGridCoord c = TStringGrid::MouseCoord(x, y);
    // Below the last row the drag reaches to the end; over the header there is no row to extend to
    // and the selection stays.
    int row = -1;
    if (c.Y >= 1)
      row = c.Y;
    else if (y >= HeaderBand())
      row = RowCount();
    if (row >= 1) SetSelectRows(FMouseDownRow, row, true, true);
  }
  TStringGrid::MouseMove(shift, x, y);
  if (buttons == Qt::NoButton && FMDownHeaderIndex < 0 && FAllowSizeFixedCols) {
    // The cursor is reset when the mouse has left an edge it was over, not on each move. Within 3
    // pixels of a fixed column's right edge, FFixedSizeCursor tells MouseDown to start sizing.
    const bool had = FFixedSizeCursor;
    FFixedSizeCursor = false;
    int edge = 0;
    const int lw = (FOptions & (goFixedVertLine | goVertLine)) ? FGridLineWidth : 0;
    for (int c = 0; c < TStringGrid::FixedCols(); ++c) {
      edge += GetColWidths(c);
      if (edge - 3 < x && x < edge + 3 && y < HeaderBand()) {
        FFixedSizeCursor = true;
        FSizedFixedCol = c;
        viewport()->setCursor(Qt::SplitHCursor);
        break;
      }
      edge += lw;
    }
    if (had && !FFixedSizeCursor) viewport()->unsetCursor();
  }
}

void TKStringGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (FSizingFixed) {
    FSizingFixed = false;
    // Stores and reports the final width of the dragged fixed column, which was held back during
    // the drag.
    ColWidthsChanged();
  }
  if (FMDownForSortHeaderIndex >= 0 && button == Qt::LeftButton) {
    const int idx = y < HeaderBand() && y >= 0 ? HeaderColumnAt(x) : -1;
    if (idx == FMDownForSortHeaderIndex && idx < FVisibleColumns.Count()) {
      TKGridColumn* col = FVisibleColumns.Items(idx);
      if (FAutoSort && col != FakeColumn()) {
        // Read before the reset below, which would wipe it. An ascending column becomes
        // descending, and one that was descending or unsorted becomes ascending. The reset to
        // csNone does not sort, so one sort runs.
        const TColumnSorting was = col->SortOrder();
        for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->SetSortOrder(TColumnSorting::csNone);
        col->SetSortOrder(was == TColumnSorting::csAsc ? TColumnSorting::csDsc : TColumnSorting::csAsc);
      }
      if (OnHeaderClick) OnHeaderClick(this, idx);
      InvalidateCol(idx);
      if (!(FOptions & goRowSelect) && idx >= TStringGrid::LeftCol() + VisibleColCount())
        TStringGrid::SetLeftCol(std::min(TStringGrid::LeftCol() + 1, TStringGrid::ColCount() - 1));
    }
  }
  FPaintInfo.ColPressed = false;
  FPaintInfo.ColPressedIdx = -1;
  FPaintInfo.ColSizing = false;
  FPaintInfo.ColMoving = false;
  FMDownHeaderIndex = -1;
  FMDownForSortHeaderIndex = -1;
  FMouseDownRow = -1;
  if (FCell.X >= 0 && FCell.Y >= 0) InvalidateCell(FCell.X, FCell.Y);
  FCell = {-1, -1};
  TStringGrid::MouseUp(button, shift, x, y);
}

void TKStringGrid::RequestContextMenu(const QPoint& globalPos, bool fromKeyboard) {
  if (!OnContextPopup) return;
  QPoint p = globalPos;
  if (fromKeyboard) {
    const QRect r = Empty() ? TStringGrid::CellRect(std::max(0, TStringGrid::Col()), TStringGrid::Row())
                            : CellRect(Col(), Row());
    p = viewport()->mapToGlobal(r.topLeft());
  }
  OnContextPopup(this, p.x(), p.y());
}

void TKStringGrid::contextMenuEvent(QContextMenuEvent* e) {
  RequestContextMenu(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard);
  TStringGrid::contextMenuEvent(e);
}

bool TKStringGrid::event(QEvent* e) { return TStringGrid::event(e); }

bool TKStringGrid::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Enter) {
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    const TGridCoord c = TStringGrid::MouseCoord(p.x(), p.y());
    if (c.Y == 0 && c.X >= 0) InvalidateCell(c.X, 0);
  } else if (e->type() == QEvent::Leave) {
    if (FCell.X >= 0 && FCell.Y >= 0) InvalidateCell(FCell.X, FCell.Y);
    FCell = {-1, -1};
    FPaintInfo.MouseInCol = -1;
    FPaintInfo.ColPressedIdx = -1;
  }
  return TStringGrid::viewportEvent(e);
}

void TKStringGrid::resizeEvent(QResizeEvent* e) { TStringGrid::resizeEvent(e); }

// ---------------------------------------------------------------------------------------------
// In-place editor

TKSGInplaceEdit::TKSGInplaceEdit(TKStringGrid* grid) : TInplaceEdit_ModifiedByVedavo(grid), FKGrid(grid) {
  // The cell takes the text when the edit ends, not on every change, so Escape can restore it.
  disconnect(this, &QLineEdit::textEdited, nullptr, nullptr);
}

// Fits the editor to the column before use: font, length and whether the list editor stands in. A
// limit of 0 in the column means none, which is 32767 for the line edit and 0 for the list editor.
void TKSGInplaceEdit::UpdateStyle(int col, int) {
  if (col < 0) col = FKGrid->Col();
  if (col < 0 || col >= FKGrid->VisibleColumns().Count()) return;
  const TKGridColumn* c = FKGrid->VisibleColumns().Items(col);
  setMaxLength(c->MaxLength() > 0 ? c->MaxLength() : 32767);
  setFont(c->Font().Font);
  FListActive = FKGrid->MultilineCell();
  if (FListActive) {
    if (!FListEdit) FListEdit = new TKSGListEdit(this);
    FListEdit->setFont(c->Font().Font);
    FListEdit->setReadOnly(!EditCanModify());
    FListEdit->MaxLength = c->MaxLength() > 0 ? c->MaxLength() : 0;
  } else if (FListEdit) {
    FListEdit->hide();
  }
}

bool TKSGInplaceEdit::ListMode() const { return FListActive && FListEdit && isVisible(); }

QString TKSGInplaceEdit::EditorText() const { return ListMode() ? FListEdit->Lines() : text(); }

// The line edit holds the text in both modes. ListMode needs the line edit to be visible, so the
// list editor is written just while it is open.
void TKSGInplaceEdit::SetEditorText(const QString& t) {
  setText(t);
  if (ListMode()) FListEdit->SetLines(t);
}

// The list editor is 100 pixels high and grows upwards if it would pass the lower end of the grid.
// A cell from 250 to 267 in a viewport of 300 would make it reach 349, so the editor takes 168 to
// 267 instead.
QRect TKSGInplaceEdit::ListEditorRect(const QRect& r) const {
  QRect e(r.left(), r.top(), r.width(), 100);
  const int gridBottom = FKGrid->viewport()->height();
  if (e.bottom() >= gridBottom - 1) e.moveBottom(r.bottom());
  return e;
}

void TKSGInplaceEdit::PlaceListEditor() {
  if (!FListActive || !FListEdit || !isVisible()) return;
  FListEdit->setGeometry(ListEditorRect(geometry()));
  FListEdit->ensureCursorVisible();
}

// The list editor is a separate widget beside the line edit and does not hide with it. If it had
// the focus, the grid takes it back.
void TKSGInplaceEdit::hideEvent(QHideEvent* e) {
  TInplaceEdit_ModifiedByVedavo::hideEvent(e);
  if (!FListEdit || !FListEdit->isVisible()) return;
  const bool had = FListEdit->hasFocus();
  FListEdit->hide();
  if (had) FKGrid->setFocus(Qt::OtherFocusReason);
}

void TKSGInplaceEdit::moveEvent(QMoveEvent* e) {
  TInplaceEdit_ModifiedByVedavo::moveEvent(e);
  PlaceListEditor();
}

void TKSGInplaceEdit::resizeEvent(QResizeEvent* e) {
  TInplaceEdit_ModifiedByVedavo::resizeEvent(e);
  PlaceListEditor();
}

void TKSGInplaceEdit::focusInEvent(QFocusEvent* e) {
  TInplaceEdit_ModifiedByVedavo::focusInEvent(e);
  if (ListMode()) FListEdit->setFocus(e->reason());
}

void TKSGInplaceEdit::CheckSelChange() {
  const int len = ListMode() ? static_cast<int>(FListEdit->textCursor().selectedText().size())
                             : static_cast<int>(selectedText().size());
  // Compares lengths, so a selection of equal length elsewhere raises no event.
  if (len != FMSelLength) {
    FMSelLength = len;
    if (FKGrid->OnSelChange) FKGrid->OnSelChange(FKGrid);
  }
}

void TKSGInplaceEdit::PasteCleaned(const QString& clipboardText) {
  const TValueType type = FKGrid->Empty() ? TValueType::vtString : FKGrid->CellType(FKGrid->Col(), FKGrid->Row());
  // Strings are inserted as they are. For other types the text is rebuilt around the selection,
  // and the caret returns to the start of what was pasted: pasting "1a2" over the 5 of "456" in an
  // integer cell gives "4126" with the caret at 1.
  if (type == TValueType::vtString) {
    insert(clipboardText);
    return;
  }
  const QString cleaned = CleanString(type, clipboardText);
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int len = static_cast<int>(selectedText().size());
  QString t = text();
  t = t.left(start) + cleaned + t.mid(start + len);
  setText(t);
  setCursorPosition(start);
}

bool TKSGInplaceEdit::CleansInput() const {
  return !FKGrid->Empty() && FKGrid->CellType(FKGrid->Col(), FKGrid->Row()) != TValueType::vtString;
}

void TKSGInplaceEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The menu is the editor's child: it goes with the editor should that close meanwhile.
  QPointer<QMenu> menu(createStandardContextMenu());
  // The menu's Paste goes through the cell type's cleaning like a typed paste.
  const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
  QAction* paste = nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("edit-paste") || a->text().section(QLatin1Char('\t'), 0, 0) == pasteText) paste = a;
  // The built-in paste is disconnected, since it would insert the text before it could be
  // filtered.
  if (paste) disconnect(paste, &QAction::triggered, this, nullptr);
  // exec runs an event loop in which the editor may be destroyed; the guarded pointers tell
  // whether it and the menu still exist. The chosen action is compared by address and not used
  // after the menu is deleted.
  QPointer<TKSGInplaceEdit> self(this);
  QAction* chosen = menu->exec(e->globalPos());
  delete menu.data();
  if (self && paste && chosen == paste && EditCanModify() && !isReadOnly()) PasteCleaned(QApplication::clipboard()->text());
  e->accept();
}

void TKSGInplaceEdit::mouseReleaseEvent(QMouseEvent* e) {
  // Middle-click pasting from the selection clipboard does not go through the normal paste, so for
  // cells other than strings it is filtered here.
  if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection() && CleansInput()) {
    if (EditCanModify() && !isReadOnly()) {
      setCursorPosition(cursorPositionAt(e->position().toPoint()));
      PasteCleaned(QApplication::clipboard()->text(QClipboard::Selection));
    }
    e->accept();
    return;
  }
  TInplaceEdit_ModifiedByVedavo::mouseReleaseEvent(e);
}

void TKSGInplaceEdit::dropEvent(QDropEvent* e) {
  if (!CleansInput() || !e->mimeData() || !e->mimeData()->hasText()) {
    TInplaceEdit_ModifiedByVedavo::dropEvent(e);
    return;
  }
  const TValueType type = FKGrid->CellType(FKGrid->Col(), FKGrid->Row());
  // The base class gets a copy of the event that carries filtered text; its drop action and
  // acceptance are copied back, because the drag source gets its answer from the original event.
  QMimeData cleaned;
  cleaned.setText(CleanString(type, e->mimeData()->text()));
  QDropEvent drop(e->position(), e->possibleActions(), &cleaned, e->buttons(), e->modifiers(), e->type());
  drop.setDropAction(e->dropAction());
  TInplaceEdit_ModifiedByVedavo::dropEvent(&drop);
  e->setDropAction(drop.dropAction());
  e->setAccepted(drop.isAccepted());
}

void TKSGInplaceEdit::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
    // Ctrl+Enter never ends the edit of a single-line cell.
    e->accept();
    return;
  }
  const QString t = e->text();
  if (!t.isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
    const QChar ch = t[0];
    const ushort u = ch.unicode();
    const bool passes = u == 3 || u == 8 || u == 10 || u == 13 || u == 22 || u == 27;
    if (!passes && !FKGrid->Empty()) {
      const TValueType type = FKGrid->CellType(FKGrid->Col(), FKGrid->Row());
      const QChar up = ValueTypeUpcase(type, ch);
      if (!ValueTypeAccepts(type, up)) {
        QApplication::beep();
        e->accept();
        return;
      }
      if (up != ch) {
        // The raised character replaces the typed one in a new event, so the line edit inserts it
        // with its usual handling of selection and length.
        QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(up), e->isAutoRepeat(), e->count());
        TInplaceEdit_ModifiedByVedavo::keyPressEvent(&changed);
        return;
      }
    }
  }
  TInplaceEdit_ModifiedByVedavo::keyPressEvent(e);
}

void TKSGInplaceEdit::keyReleaseEvent(QKeyEvent* e) {
  TInplaceEdit_ModifiedByVedavo::keyReleaseEvent(e);
  CheckSelChange();
}

void TKSGInplaceEdit::mouseMoveEvent(QMouseEvent* e) {
  TInplaceEdit_ModifiedByVedavo::mouseMoveEvent(e);
  CheckSelChange();
}

// Order matters: UpdateStyle decides whether the list editor is in use and creates it, then it is
// filled, shown, raised and placed. Focus moves to it if the line edit or the grid has it, so
// opening an edit does not take the focus from another widget.
void TKSGInplaceEdit::showEvent(QShowEvent* e) {
  TInplaceEdit_ModifiedByVedavo::showEvent(e);
  UpdateStyle();
  selectAll();
  if (!FListActive) return;
  FListEdit->SetLines(FKGrid->Empty() ? QString() : FKGrid->GetEditText(FKGrid->Col(), FKGrid->Row() + 1));
  FListEdit->selectAll();
  FListEdit->show();
  FListEdit->raise();
  PlaceListEditor();
  if (hasFocus() || FKGrid->hasFocus()) FListEdit->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Multi-line editor of list cells

TKSGListEdit::TKSGListEdit(TKSGInplaceEdit* owner) : QPlainTextEdit(owner->parentWidget()), FOwner(owner) {
  setFrameShape(QFrame::Box);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);
  document()->setDocumentMargin(1);
  setViewportMargins(1, 0, 1, 0);
  hide();
}

// The document counts a break as one character while cells use CR LF; Lines and SetLines convert,
// and Room and InsertLimited count a break as two to match.
QString TKSGListEdit::Lines() const {
  QString t = toPlainText();
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return t;
}

void TKSGListEdit::SetLines(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  setPlainText(t);
}

int TKSGListEdit::Room() const {
  if (MaxLength <= 0) return std::numeric_limits<int>::max();
  // selectedText marks a break with one paragraph separator, so separators are counted once more
  // to match CR LF. Example: with a limit of 10, the two lines "ab" and "cd" take 6; the room is 4
  // with nothing selected and 10 with the whole text selected.
  const QString sel = textCursor().selectedText();
  const int selected = static_cast<int>(sel.size() + sel.count(QChar::ParagraphSeparator));
  return std::max(0, MaxLength - (static_cast<int>(Lines().size()) - selected));
}

bool TKSGListEdit::InsertLimited(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  int room = Room(), n = 0;
  // Takes the longest leading part that fits, a break costing 2: with room for 3, the lines "ab"
  // and "cd" give "ab", because the break would need a fourth place. If not even one character
  // fits, nothing is replaced and the selection stays.
  for (; n < t.size(); ++n) {
    room -= t[n] == QLatin1Char('\n') ? 2 : 1;
    if (room < 0) break;
  }
  if (n == 0 && !t.isEmpty()) {
    QApplication::beep();
    return false;
  }
  textCursor().insertText(t.left(n));
  ensureCursorVisible();
  return true;
}

void TKSGListEdit::keyPressEvent(QKeyEvent* e) {
  TKStringGrid* grid = FOwner->KGrid();
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter) {
    if (e->modifiers() & Qt::ControlModifier) {
      // Ctrl+Enter is the Enter of a single-line cell: it ends the edit.
      QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(FOwner, &plain);
    } else if (!isReadOnly()) {
      InsertLimited(QStringLiteral("\n"));
    }
    e->accept();
    return;
  }
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F2:
      // These keys are left to the line edit and the grid, which use them to move to another cell
      // or end the edit, so the list editor does not act on them.
      QApplication::sendEvent(FOwner, e);
      return;
    case Qt::Key_Insert:
      if (e->modifiers() == Qt::NoModifier) {
        QApplication::sendEvent(FOwner, e);
        return;
      }
      break;
    case Qt::Key_Delete:
      if (e->modifiers() == Qt::ControlModifier) {
        QApplication::sendEvent(FOwner, e);
        return;
      }
      break;
    default:
      break;
  }
  const QString t = e->text();
  if (!t.isEmpty() && !(e->modifiers() & Qt::ControlModifier) && !grid->Empty()) {
    const QChar ch = t[0];
    const ushort u = ch.unicode();
    const bool passes = u == 3 || u == 8 || u == 10 || u == 13 || u == 22 || u == 27;
    if (!passes) {
      const TValueType type = grid->CellType(grid->Col(), grid->Row());
      const QChar up = ValueTypeUpcase(type, ch);
      if (!ValueTypeAccepts(type, up)) {
        QApplication::beep();
        e->accept();
        return;
      }
      // The limit has to be enforced here, as QPlainTextEdit has none of its own. A raised
      // character goes the same way because it differs from the one typed.
      if (up != ch || (u >= 32 && MaxLength > 0)) {
        if (!isReadOnly()) InsertLimited(QString(up));
        e->accept();
        return;
      }
    }
  }
  QPlainTextEdit::keyPressEvent(e);
}

void TKSGListEdit::keyReleaseEvent(QKeyEvent* e) {
  QPlainTextEdit::keyReleaseEvent(e);
  FOwner->CheckSelChange();
}

void TKSGListEdit::mouseMoveEvent(QMouseEvent* e) {
  QPlainTextEdit::mouseMoveEvent(e);
  FOwner->CheckSelChange();
}

// Qt's text edit calls this for both paste and drop, so the filter and the limit apply to either.
// For types other than strings the caret goes back to the start of the inserted text, as in
// PasteCleaned.
void TKSGListEdit::insertFromMimeData(const QMimeData* source) {
  TKStringGrid* grid = FOwner->KGrid();
  const TValueType type = grid->Empty() ? TValueType::vtString : grid->CellType(grid->Col(), grid->Row());
  if (isReadOnly() || !source || !source->hasText()) return;
  if (type == TValueType::vtString) {
    InsertLimited(source->text());
    return;
  }
  const int start = textCursor().selectionStart();
  InsertLimited(CleanString(type, source->text()));
  QTextCursor c = textCursor();
  c.setPosition(start);
  setTextCursor(c);
}

bool TKSGInplaceEdit::event(QEvent* e) {
  // The multi-line editor stays above the line editor whenever that one is raised.
  if (e->type() == QEvent::ZOrderChange && ListMode()) FListEdit->raise();
  // Takes the paste shortcut before the line edit sees it, so the text goes through PasteCleaned.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste) && EditCanModify()) {
    PasteCleaned(QApplication::clipboard()->text());
    return true;
  }
  return TInplaceEdit_ModifiedByVedavo::event(e);
}

// ---------------------------------------------------------------------------------------------
// Cell combo

TCellComboBox::TCellComboBox(TKStringGrid* grid)
    : QComboBox(grid->parentWidget() ? grid->parentWidget() : grid), FGrid(grid) {
  setEditable(false);
  setContextMenuPolicy(grid->contextMenuPolicy());
  hide();
}

void TCellComboBox::SetDroppedDown(bool v) {
  if (v == FDropped) return;
  if (v)
    showPopup();
  else
    hidePopup();
}

void TCellComboBox::showPopup() {
  FDropped = true;
  QComboBox::showPopup();
}

// FDropped is cleared before the grid is told, so a handler sees the list as closed. The old state
// is tested because Qt may call this with no popup open, and a close without an opening must not
// store anything.
void TCellComboBox::hidePopup() {
  QComboBox::hidePopup();
  const bool was = FDropped;
  FDropped = false;
  if (was) FGrid->DoComboCloseUpPublic();
}

// The grid looks at the key first; keys it does not take go on to the combo's own handling.
void TCellComboBox::keyPressEvent(QKeyEvent* e) {
  bool handled = false;
  FGrid->ComboKeyDownPublic(e, handled);
  if (handled) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

}  // namespace VelmGrid
