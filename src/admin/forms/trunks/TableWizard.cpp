/*
 * Parses column definitions and rules from text and derives table rows from them. A rule has
 * conditions on some columns and value sets for others; once its conditions hold on settled
 * columns, it sets its own columns and settles them, so rules feed each other, starting from
 * column 0. The choices in a derived row are stored as user rules in numbered groups and are
 * replayed at the next derivation. Asking for the allowed values of a cell runs the same
 * derivation on a copy of the row. Columns must be defined before rules are parsed.
 */
#include "TableWizard.h"

#include <algorithm>
#include <cstring>

// An empty pattern matches just an empty value, "*" matches everything, and "ab*" matches whatever
// begins with "ab". Letter case counts.
bool Match(const QString& value, const QString& pattern) {
  if (pattern.isEmpty()) return value.isEmpty();
  if (pattern == QLatin1String("*")) return true;
  if (pattern.endsWith(QLatin1Char('*'))) {
    const QString prefix = pattern.left(pattern.size() - 1);
    return value.size() >= prefix.size() && value.left(prefix.size()) == prefix;
  }
  return value == pattern;
}

// ---- value sets ----------------------------------------------------------------------------

std::unique_ptr<TAbstrValue> TAbstrValue::CopyOf() const {
  // Create makes a value of the same class and the virtual Assign fills it, so the copy keeps its
  // kind without the caller knowing it.
  std::unique_ptr<TAbstrValue> copy = Create();
  copy->Assign(*this);
  return copy;
}

void TAbstrValue::Assign(const TAbstrValue& source) {
  // Every kind is final here: the class of the source must be the value's own.
  if (std::strcmp(source.ClassName(), ClassName()) != 0)
    throw ETableWizardError(QStringLiteral("%1 : invalid type cast (%2)")
                                .arg(QLatin1String(ClassName()), QLatin1String(source.ClassName())));
}

void TSingleValue::Assign(const TAbstrValue& source) {
  // The base method throws on a different class, so it has to run before the static_cast below.
  TAbstrValue::Assign(source);
  FValue = static_cast<const TSingleValue&>(source).FValue;
}

bool TSingleValue::Equal(const TAbstrValue& other) const {
  auto* x = dynamic_cast<const TSingleValue*>(&other);
  return x && x->FValue == FValue;
}

void TRangeValue::Assign(const TAbstrValue& source) {
  TAbstrValue::Assign(source);
  F_n1 = static_cast<const TRangeValue&>(source).F_n1;
  F_n2 = static_cast<const TRangeValue&>(source).F_n2;
}

bool TRangeValue::Equal(const TAbstrValue& other) const {
  auto* x = dynamic_cast<const TRangeValue*>(&other);
  return x && x->F_n1 == F_n1 && x->F_n2 == F_n2;
}

// The same form the rule language uses for a range, such as [1..26].
QString TRangeValue::asString() const { return QStringLiteral("[%1..%2]").arg(F_n1).arg(F_n2); }

bool TRangeValue::IsCorrectValue(const QString& value) const {
  bool ok = false;
  const int n = value.toInt(&ok);
  // Both bounds belong to the range, and a text that is not an integer is refused.
  return ok && n >= F_n1 && n <= F_n2;
}

void TRangeValue::GetChoices(QStringList& list) const {
  list.clear();
  // The counter is 64 bits wide because a 32-bit one would overflow after an upper bound of
  // 2147483647 and the loop would not end.
  for (std::int64_t n = F_n1; n <= F_n2; ++n) list << QString::number(n);
}

void TEnumValue::Assign(const TAbstrValue& source) {
  TAbstrValue::Assign(source);
  FValues = static_cast<const TEnumValue&>(source).FValues;
  SetDefaultValue(source.GetDefaultValue());
}

// Compares sets, not lists: {N,V,I} equals {I,V,N}. Letter case and the default value play no
// part.
bool TEnumValue::Equal(const TAbstrValue& other) const {
  auto* x = dynamic_cast<const TEnumValue*>(&other);
  if (!x || x->FValues.size() != FValues.size()) return false;
  for (const QString& v : FValues)
    if (!x->FValues.contains(v, Qt::CaseInsensitive)) return false;
  return true;
}

// Joins items so that the rule parser can split them again. Blanks, control characters, commas and
// quotes make an item quoted, with inner quotes doubled: 16 Frame becomes "16 Frame", while D4(SF)
// stays bare.
QString CommaText(const QStringList& items) {
  // A single empty item is written as a pair of quotes to tell it apart from an empty list.
  if (items.size() == 1 && items.first().isEmpty()) return QStringLiteral("\"\"");
  QStringList out;
  for (const QString& item : items) {
    bool quote = false;
    for (QChar c : item)
      if (c == QLatin1Char(' ') || c.unicode() < 0x20 || c == QLatin1Char(',') || c == QLatin1Char('"')) quote = true;
    if (quote) {
      QString q = item;
      q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      out << QLatin1Char('"') + q + QLatin1Char('"');
    } else {
      out << item;
    }
  }
  return out.join(QLatin1Char(','));
}

// Writes the set in rule syntax with the default as a marked item, for example {A,B, <B>}.
QString TEnumValue::asString() const {
  QString s = QLatin1Char('{') + CommaText(FValues);
  if (!GetDefaultValue().isEmpty()) s += QStringLiteral(", <") + GetDefaultValue() + QLatin1Char('>');
  return s + QLatin1Char('}');
}

// Letter case is ignored, so a cell keeps its own spelling when it passes this test.
bool TEnumValue::IsCorrectValue(const QString& value) const { return FValues.contains(value, Qt::CaseInsensitive); }

// Builds a temporary set for its text alone; the profile rules are put together this way.
QString TEnumValue::ValuesListToString(const QStringList& values, const QString& defaultValue) {
  return TEnumValue(values, defaultValue).asString();
}

bool ValuesEqual(const TAbstrValue* first, const TAbstrValue* second) {
  // Two missing values count as equal, one missing value differs from any present one.
  if (first && second) return first->Equal(*second);
  return !first && !second;
}

// ---- column definitions --------------------------------------------------------------------

void TtwTableColumns::Error(const QString& text) const {
  throw ETableWizardError(QLatin1String(ClassName()) + QStringLiteral(": ") + text);
}

void TtwTableColumns::Clear() {
  FTables.clear();
  FColumns.clear();
}

// Table names are compared without regard to case; -1 means not found.
int TtwTableColumns::TableAt(const QString& name) const {
  for (std::size_t i = 0; i < FTables.size(); ++i)
    if (FTables[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

int TtwTableColumns::TableIndex(const QString& name) const { return TableAt(name); }

void TtwTableColumns::AddTable(const QString& name) {
  if (TableAt(name) >= 0) Error(QStringLiteral("Table duplicated"));
  // A table starts without columns and is last in the list, where AddColumn puts the columns that
  // follow.
  FTables.push_back({name, 0});
}

void TtwTableColumns::AddColumn(const QString& name) {
  if (FTables.empty()) Error(QStringLiteral("There were no tables defined"));
  // The search covers all tables, because rules name a column without its table.
  if (ColumnIndex(name) >= 0) Error(QStringLiteral("Column duplicated"));
  ++FTables.back().Width;
  FColumns.push_back(name);
  if (FColumns.size() > std::size_t(kMaxColumns)) throw ETableWizardError(QStringLiteral("Too many columns defined!"));
}

// The first column is the sum of the widths of the tables before. In the PCM table DATA follows
// USAGE with 7 and VOICE with 6 columns and starts at 13.
int TtwTableColumns::TableFstCol(const QString& name) const {
  const int t = TableAt(name);
  if (t < 0) Error(QStringLiteral("Table %1 is not defined").arg(name));
  int first = 0;
  for (int i = 0; i < t; ++i) first += FTables[std::size_t(i)].Width;
  return first;
}

int TtwTableColumns::TableWidth(const QString& name) const {
  const int t = TableAt(name);
  if (t < 0) Error(QStringLiteral("Table %1 is not defined").arg(name));
  return FTables[std::size_t(t)].Width;
}

void TtwTableColumns::TableRange(const QString& name, int& first, int& last) const {
  first = TableFstCol(name);
  // The last column is included, 12 for VOICE with first 7 and width 6. A table without columns
  // gives last = first - 1, so loops over it do not run.
  last = first + TableWidth(name) - 1;
}

int TtwTableColumns::ColumnIndex(const QString& name) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

void TtwTableColumns::GetColRange(int from, int to, QStringList& list) const {
  list.clear();
  for (int i = from; i <= to; ++i) list << ColumnName(i);
}

// Reads "TABLE(COL,COL),TABLE(COL)". The old definitions are cleared first, so after an error the
// object holds whatever was read up to that point.
void TtwTableColumns::Parse(const QString& definition) {
  Clear();
  int at = 0;
  const int n = int(definition.size());
  // Positions past the end give a null character, which lets the loops below go without bounds
  // checks.
  auto ch = [&](int i) { return i < n ? definition.at(i) : QChar(0); };
  bool insideTable = false;
  for (;;) {
    while (ch(at) == QLatin1Char('\t') || ch(at) == QLatin1Char('\n') || ch(at) == QLatin1Char('\r') ||
           ch(at) == QLatin1Char(' '))
      ++at;
    const QChar c = ch(at);
    if (c.isNull()) return;
    if (c == QLatin1Char(',')) {
      ++at;
      // Commas between tables pass as well; one before the first table name is refused.
      if (FTables.empty()) Error(QStringLiteral("Comma allowed inside table definition only"));
    } else if (c == QLatin1Char('(')) {
      ++at;
      if (FTables.empty()) Error(QStringLiteral("There were no tables defined"));
      if (insideTable) Error(QStringLiteral("Enclosed tables are not allowed"));
      insideTable = true;
    } else if (c == QLatin1Char(')')) {
      ++at;
      insideTable = false;
    } else {
      const int start = at;
      // A name runs up to the next bracket or comma, so blanks inside or after it become part of
      // it.
      while (!ch(at).isNull() && ch(at) != QLatin1Char('(') && ch(at) != QLatin1Char(')') && ch(at) != QLatin1Char(','))
        ++at;
      const QString name = definition.mid(start, at - start);
      // The same kind of word is a column inside brackets and a table outside them.
      if (insideTable) AddColumn(name);
      else AddTable(name);
    }
  }
}

// ---- pairs ---------------------------------------------------------------------------------

TPairList::TPairList(std::unique_ptr<TPair> prototype)
    : FPrototype(prototype ? std::move(prototype) : std::make_unique<TPair>(-1, nullptr)) {}

TPair* TPairList::GetPair_By_k(int k) const {
  for (const auto& p : FPairs)
    if (p->k() == k) return p.get();
  return nullptr;
}

// Keeps the pairs sorted by k with each k present once, which the position-wise comparisons below
// depend on. A second value for the same k replaces the first. The list owns the pair returned.
TPair* TPairList::AddPair(int k, std::unique_ptr<TAbstrValue> value) {
  int i = int(FPairs.size()) - 1;
  for (; i >= 0; --i) {
    TPair* p = FPairs[std::size_t(i)].get();
    if (p->k() == k) {
      p->ReplaceValue(std::move(value));
      return p;
    }
    // Adding 7 to 0, 5, 9 stops at 5, and the insertion below puts it between 5 and 9.
    if (p->k() < k) break;
  }
  // The prototype creates the pair, so a conclusion gets pairs of its own class, as the cast in
  // AddPairs requires.
  auto it = FPairs.insert(FPairs.begin() + (i + 1), FPrototype->Create(k, std::move(value)));
  return it->get();
}

TColumnSet TPairList::AffectedParamSet() const {
  TColumnSet s;
  for (const auto& p : FPairs)
    if (p->k() >= 0 && p->k() < 256) s.set(std::size_t(p->k()));
  return s;
}

// Missing values count as trivial, and so does an empty list.
bool TPairList::IsTrivial() const {
  for (const auto& p : FPairs)
    if (p->Value() && !p->Value()->IsTrivial()) return false;
  return true;
}

bool TPairList::Equal(const TPairList& x) const {
  if (PairCount() != x.PairCount() || Max_k() != x.Max_k()) return false;
  // Comparing by position is enough because both lists are sorted by k.
  for (int i = 0; i < PairCount(); ++i)
    if (!GetPair(i)->Equal(*x.GetPair(i))) return false;
  return true;
}

bool TPairList::SameParamSet(const TPairList& x) const {
  if (PairCount() != x.PairCount() || Max_k() != x.Max_k()) return false;
  for (int i = 0; i < PairCount(); ++i)
    if (GetPair(i)->k() != x.GetPair(i)->k()) return false;
  return true;
}

// True when both lists cover the same columns and each value here is allowed by the set in x. A
// missing value on either side refuses.
bool TPairList::CanBeDerivedFrom(const TPairList& x) const {
  if (!SameParamSet(x)) return false;
  for (const auto& p : FPairs) {
    TPair* other = x.GetPair_By_k(p->k());
    if (!other || !other->Value() || !p->Value()) return false;
    if (!other->Value()->IsCorrectValue(p->Value()->asString())) return false;
  }
  return true;
}

// ---- rules ---------------------------------------------------------------------------------

void TConcPair::ReplaceValue(std::unique_ptr<TAbstrValue> newValue) {
  TPair::ReplaceValue(std::move(newValue));
  // The default is taken once, so a default already set outlives a later exchange of the value
  // set.
  if (FDefaultValue.isEmpty() && Value()) FDefaultValue = Value()->Inf();
}

QString TConcPair::GetDefaultValue() {
  // Filled on first request and then kept, which is why the method is not const.
  if (FDefaultValue.isEmpty() && Value()) FDefaultValue = Value()->GetDefaultValue();
  return FDefaultValue;
}

// All conditions must hold, and each on an approved column, meaning one whose text is already
// settled in this derivation. A rule on TYPE and SIGNALING therefore waits until SIGNALING has
// been set, even if the old text would match. Without conditions the rule applies at once.
bool TAntecedent::ApplicableTo(const TTableRow& row, const TColumnSet& approved) const {
  for (int i = 0; i < PairCount(); ++i) {
    const TPair* p = GetPair(i);
    if (p->k() < 0 || p->k() >= row.size() || p->k() >= 256 || !approved.test(std::size_t(p->k()))) return false;
    if (!p->Value() || !p->Value()->IsCorrectValue(row.at(p->k()))) return false;
  }
  return true;
}

void TConclusion::ApplicateTo(TTableRow& row, const TTableRow* userValues, TColumnSet& approved) const {
  for (int i = 0; i < PairCount(); ++i) {
    TConcPair* p = GetConcPair(i);
    const int k = p->k();
    if (k < 0 || k >= row.size() || k >= 256) continue;
    const TAbstrValue* v = p->Value();
    // The order of preference is the text in the row, then the remembered text, then the default.
    // The first two must be allowed by the set; the default is taken unchecked.
    if (!v || !v->IsCorrectValue(row.at(k))) {
      if (v && userValues && k < userValues->size() && v->IsCorrectValue(userValues->at(k))) row[k] = userValues->at(k);
      else row[k] = p->GetDefaultValue();
    }
    // Approval is given whether the text was kept or replaced, and it lets rules that wait for
    // this column apply next.
    approved.set(std::size_t(k));
  }
}

void TConclusion::AddPairs(const TConclusion& from) {
  for (int i = 0; i < from.PairCount(); ++i) {
    TConcPair* source = from.GetConcPair(i);
    // Values are copied, since the other rule keeps or destroys its own.
    auto* added = static_cast<TConcPair*>(AddPair(source->k(), source->Value() ? source->Value()->CopyOf() : nullptr));
    // Carries over the source's default, which may be a marked item that the copied value would
    // not yield by itself.
    added->FDefaultValue = source->GetDefaultValue();
  }
}

bool TConclusion::Intersected(const TConclusion& other) const {
  for (int i = 0; i < PairCount(); ++i)
    if (other.GetPair_By_k(GetPair(i)->k())) return true;
  return false;
}

// Two conclusions may share a column as long as they give it an equal value set; a different set
// is a conflict.
bool TConclusion::Conflicted(const TConclusion& other) const {
  for (int i = 0; i < PairCount(); ++i)
    if (const TPair* o = other.GetPair_By_k(GetPair(i)->k()); o && !ValuesEqual(GetPair(i)->Value(), o->Value()))
      return true;
  return false;
}

// The pointers recorded belong to this rule. As rules are applied in turn, a later one that sets
// the same column overwrites the entry of an earlier one. False leaves the answer for column k as
// it was.
bool TConclusion::GetRange(int k, TValueRangeInfo& range) const {
  // Every column this conclusion sets is recorded, also by a rule that does not set column k.
  if (range.Values)
    for (int i = 0; i < PairCount(); ++i)
      if (GetPair(i)->k() >= 0 && std::size_t(GetPair(i)->k()) < range.Values->size())
        (*range.Values)[std::size_t(GetPair(i)->k())] = GetPair(i)->Value();
  const TPair* p = GetPair_By_k(k);
  if (!p) return false;
  range.Value = p->Value();
  range.Valid = p->Value() != nullptr;
  return true;
}

bool TTableWizardRule::ApplicateTo(TTableRow& row, const TTableRow* userValues, TColumnSet& approved) const {
  const bool applicable = ApplicableTo(row, approved);
  if (applicable) FConclusion.ApplicateTo(row, userValues, approved);
  return applicable;
}

// Rules with the same conditions can become one unless they set a shared column to different value
// sets.
bool TTableWizardRule::CanBeMerged(const TTableWizardRule& other) const {
  return FAntecedent.Equal(other.FAntecedent) && !FConclusion.Conflicted(other.FConclusion);
}

bool TTableWizardRule::Merge(const TTableWizardRule& other) {
  const bool can = CanBeMerged(other);
  // The other rule stays intact; dropping it is up to the caller.
  if (can) FConclusion.AddPairs(other.FConclusion);
  return can;
}

// ---- the rule language ---------------------------------------------------------------------

namespace {

enum TLexeme { l_Empty, l_Comma, l_Colon, l_Single, l_Range, l_Enum, l_Conclusion, l_DefVal };

// One lexeme with the fields its kind uses; the remaining ones stay empty.
struct TRuleLexeme {
  TLexeme Kind = l_Empty;
  QString Text, Text2;  // a text, a marked default, or a range's bounds
  QStringList Items;    // an enumeration
  QString Default;      // the enumeration's marked item (empty: none)
};

// Recursive parser that reads a rule pair by pair. It refers to the text and the columns without
// copying them, so both must outlive it.
class TRuleParser {
public:
  TRuleParser(const QString& text, const TtwTableColumns& columns) : FText(text), FColumns(columns) {}

  // A pair: false at the end of the text; `separator` set for "=>".
  bool GetPair(QStringList& cols, TRuleLexeme& value, bool& separator) {
    separator = false;
    cols.clear();
    // On the column side A..B inside braces stands for the columns between; on the value side it
    // is not expanded.
    FColumnList = true;
    TRuleLexeme lx = GetLexeme();
    // Skips the comma between two pairs.
    if (lx.Kind == l_Comma) lx = GetLexeme();
    switch (lx.Kind) {
      case l_Empty:
        if (Cur().isNull()) return false;
        Fail(QStringLiteral("Unknown symbol"));
      case l_Single: cols << lx.Text; break;
      case l_Range: cols = ColumnsBetween(lx.Text, lx.Text2); break;
      case l_Enum: cols = lx.Items; break;
      case l_Conclusion:
        FColumnList = false;
        separator = true;
        return true;
      default: Fail(QStringLiteral("Unknown symbol"));
    }
    // A missing colon is reported before the column names are checked.
    if (GetLexeme().Kind != l_Colon) Fail(QStringLiteral("Colon expected"));
    if (cols.isEmpty()) Fail(QStringLiteral("Column list can't be an empty"));
    for (const QString& c : cols)
      if (FColumns.ColumnIndex(c) < 0) Fail(QStringLiteral("Column \"%1\" is not defined").arg(c));
    FColumnList = false;
    value = GetLexeme();
    if (value.Kind != l_Single && value.Kind != l_Range && value.Kind != l_Enum) Fail(QStringLiteral("Unknown symbol"));
    return true;
  }

  // Being noreturn, it also ends the switch cases above that have no break.
  [[noreturn]] static void Fail(const QString& text) { throw ETableWizardError(text); }

private:
  QChar Ch(int i) const { return i < FText.size() ? FText.at(i) : QChar(0); }
  QChar Cur() const { return Ch(FPos); }
  QChar Next() const { return Ch(FPos + 1); }
  bool At(char a, char b) const { return Cur() == QLatin1Char(a) && Next() == QLatin1Char(b); }

  QStringList ColumnsBetween(const QString& a, const QString& b) const {
    int i = FColumns.ColumnIndex(a), j = FColumns.ColumnIndex(b);
    if (i < 0 || j < 0) Fail(QStringLiteral("Column is not defined"));
    // The ends may be given in either order. Both belong to the result, so M0..M22 gives 23
    // columns.
    if (j < i) std::swap(i, j);
    QStringList out;
    for (int c = i; c <= j; ++c) out << FColumns.ColumnName(c);
    return out;
  }

  // Brackets, braces and default marks nest by recursion: deeper than this is refused as a syntax
  // error before the stack runs out.
  static constexpr int kMaxNesting = 64;
  struct TNesting {
    explicit TNesting(int& depth) : FDepth(depth) {
      if (++FDepth > kMaxNesting) {
        // An exception from a constructor skips the destructor, so the count has to be taken back
        // here.
        --FDepth;
        Fail(QStringLiteral("Unknown symbol"));
      }
    }
    ~TNesting() { --FDepth; }
    int& FDepth;
  };

  // Reads the lexeme at FPos and moves past it. Ranges, enumerations and default marks call this
  // method again for their parts. An empty lexeme is returned at the end of the text.
  TRuleLexeme GetLexeme() {
    const TNesting nesting(FDepth);
    while (Cur() == QLatin1Char('\t') || Cur() == QLatin1Char('\n') || Cur() == QLatin1Char('\r') || Cur() == QLatin1Char(' '))
      ++FPos;
    TRuleLexeme lx;
    const QChar c = Cur();
    if (c.isNull()) return lx;
    if (c == QLatin1Char(',')) {
      ++FPos;
      lx.Kind = l_Comma;
    } else if (c == QLatin1Char(':')) {
      ++FPos;
      lx.Kind = l_Colon;
    } else if (c == QLatin1Char('"')) {
      ++FPos;
      lx.Kind = l_Single;
      for (;;) {
        if (Cur().isNull()) Fail(QStringLiteral("non-terminated str"));
        if (Cur() == QLatin1Char('"')) {
          if (Next() != QLatin1Char('"')) {
            ++FPos;
            break;
          }
          // A doubled quote stands for one: the first is skipped and the second is added below.
          ++FPos;
        }
        lx.Text += Cur();
        ++FPos;
      }
    } else if (c == QLatin1Char('[')) {
      ++FPos;
      if (Cur().isNull()) Fail(QStringLiteral("Unexpected end of rule"));
      lx.Kind = l_Range;
      lx.Text = GetLexeme().Text;
      // The inner call stops before "..", because a bare text ends there.
      if (!At('.', '.')) Fail(QStringLiteral("%1 was expected").arg(QStringLiteral("\"..\"")));
      FPos += 2;
      if (Cur().isNull()) Fail(QStringLiteral("Unexpected end of rule"));
      lx.Text2 = GetLexeme().Text;
      if (Cur() != QLatin1Char(']')) Fail(QStringLiteral("%1 was expected").arg(QStringLiteral("\"]\"")));
      ++FPos;
    } else if (c == QLatin1Char('{')) {
      ++FPos;
      lx.Kind = l_Enum;
      while (Cur() != QLatin1Char('}') && !Cur().isNull()) {
        const TRuleLexeme item = GetLexeme();
        if (item.Kind == l_DefVal) {
          // The marked item must have been listed before its mark; {CAS,ISDN,<ISDN>} makes ISDN
          // the default. A mark that matches no listed item is ignored.
          for (const QString& v : lx.Items)
            if (v.compare(item.Text, Qt::CaseInsensitive) == 0) lx.Default = v;
        } else if (FColumnList && At('.', '.')) {
          FPos += 2;
          // {M1..M15,M17..M31} becomes 30 columns, leaving out M16.
          lx.Items << ColumnsBetween(item.Text, GetLexeme().Text);
        } else {
          lx.Items << item.Text;
        }
        if (Cur() == QLatin1Char(',')) ++FPos;
        else if (Cur() != QLatin1Char('}') && !Cur().isNull()) Fail(QStringLiteral("Invalid enum specification"));
      }
      if (Cur() != QLatin1Char('}')) Fail(QStringLiteral("non-terminated enum"));
      ++FPos;
    } else if (c == QLatin1Char('<')) {
      ++FPos;
      lx.Kind = l_DefVal;
      lx.Text = GetLexeme().Text;
      if (!Cur().isNull()) ++FPos;  // the closing ">"
    } else if (At('=', '>')) {
      FPos += 2;
      lx.Kind = l_Conclusion;
    } else {
      lx.Kind = l_Single;
      const int start = FPos;
      // Blanks and round brackets do not end a bare text, so Voice (full) needs no quotes. A text
      // with a comma or colon does. A lone "=" or "." belongs to the text.
      while (!Cur().isNull() && Cur() != QLatin1Char(',') && Cur() != QLatin1Char(':') && Cur() != QLatin1Char('>') &&
             Cur() != QLatin1Char(']') && Cur() != QLatin1Char('}') && !At('=', '>') && !At('.', '.'))
        ++FPos;
      lx.Text = FText.mid(start, FPos - start);
    }
    return lx;
  }

  const QString& FText;
  const TtwTableColumns& FColumns;
  int FPos = 0;
  int FDepth = 0;
  bool FColumnList = false;
};

std::int32_t RuleBound(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  // A bound must be a whole number in the int range, otherwise the rule is refused.
  if (!ok) throw ETableWizardError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return n;
}

}  // namespace

// Replaces the content of the rule but not the object, so pointers to it and its flags stay good.
// Old pairs are cleared first; an exception therefore leaves the rule with the pairs read so far.
// Failures are thrown, not returned.
bool TTableWizardRule::Parse(const QString& definition, const TtwTableColumns& columns) {
  FAntecedent.Clear();
  FConclusion.Clear();
  TRuleParser p(definition, columns);
  bool conclusion = false;
  QStringList cols;
  TRuleLexeme value;
  bool separator = false;
  while (p.GetPair(cols, value, separator)) {
    if (separator) {
      // A rule has one "=>"; pairs before it are conditions and pairs after it are settings.
      if (conclusion) TRuleParser::Fail(QStringLiteral("Unexpected symbol \"%1\"").arg(QStringLiteral("=>")));
      conclusion = true;
      continue;
    }
    QString mark = value.Default;
    // Each column gets a value object of its own, so [M0..M22]:{V} makes 23 separate pairs.
    for (const QString& c : cols) {
      const int k = columns.ColumnIndex(c);
      std::unique_ptr<TAbstrValue> v;
      if (value.Kind == l_Single) {
        v = std::make_unique<TSingleValue>(value.Text);
      } else if (value.Kind == l_Range) {
        v = std::make_unique<TRangeValue>(RuleBound(value.Text), RuleBound(value.Text2));
      } else {
        v = std::make_unique<TEnumValue>(value.Items, mark);
        mark.clear();  // the first column takes the marked default
      }
      if (conclusion) AddConcPair(k, std::move(v));
      else AddAntcPair(k, std::move(v));
    }
  }
  return true;
}

// ---- the rule set and derivation -----------------------------------------------------------

TTableWizardRule* TTableWizard::NewRule() {
  // The rule is still empty and the caller parses it. The wizard owns it, and merging may later
  // destroy it unless it is marked Undropable.
  FRules.push_back(std::make_unique<TTableWizardRule>());
  FRulesChecked = false;
  return FRules.back().get();
}

// Sorts by the highest condition column, so that rules depending on early columns come first, and
// merges rules with equal conditions. The stable sort keeps the given order among equals. Runs
// once until a rule is added.
void TTableWizard::CheckRules() {
  if (FRulesChecked) return;
  std::stable_sort(FRules.begin(), FRules.end(), [](const auto& a, const auto& b) {
    return a->Antecedent().Max_k() < b->Antecedent().Max_k();
  });
  for (std::size_t j = 0; j + 1 < FRules.size(); ++j) {
    const int key = FRules[j]->Antecedent().Max_k();
    std::size_t k = j + 1;
    // Equal conditions have the same highest column, so a partner can only be found within this
    // run.
    while (k < FRules.size() && FRules[k]->Antecedent().Max_k() == key) {
      if (!FRules[k]->Undropable && FRules[j]->CanBeMerged(*FRules[k])) {
        FRules[j]->Merge(*FRules[k]);
        // The next rule moves into position k, which is why k stays.
        FRules.erase(FRules.begin() + std::ptrdiff_t(k));
      } else {
        ++k;
      }
    }
  }
  FRulesChecked = true;
}

TTableWizard::TRuleList* TTableWizard::UDFGroup(int g) {
  return g >= 0 && g < int(FUDFGroups.size()) ? &FUDFGroups[std::size_t(g)] : nullptr;
}

// Missing groups up to g are created, and the rule goes before the first one with the same or a
// higher condition column. A negative group is refused with -1.
int TTableWizard::AddUDFRule(int g, std::unique_ptr<TTableWizardRule> rule) {
  if (g < 0) return -1;
  while (int(FUDFGroups.size()) <= g) FUDFGroups.emplace_back();
  TRuleList& group = FUDFGroups[std::size_t(g)];
  const int key = rule->Antecedent().Max_k();
  auto at = std::find_if(group.begin(), group.end(), [&](const auto& r) { return r->Antecedent().Max_k() >= key; });
  TTableWizardRule* added = group.insert(at, std::move(rule))->get();
  for (int i = 0; i < added->Conclusion().PairCount(); ++i) {
    TConcPair* p = added->Conclusion().GetConcPair(i);
    // When replayed, a user rule writes its default, so the remembered text itself has to be the
    // default.
    if (p->Value()) p->FDefaultValue = p->Value()->asString();
  }
  return 0;
}

// Remembers the row's texts in the columns that baseRule sets, stored under the same conditions. A
// rule that leaves no choice is skipped unless the wizard is Retentive.
void TTableWizard::SetUDFValues(int g, const TTableWizardRule& baseRule, const TTableRow& row) {
  if (g < 0 || (baseRule.Conclusion().IsTrivial() && !Retentive)) return;
  TTableWizardRule* user = nullptr;
  TColumnSet all;
  all.set();
  if (TRuleList* group = UDFGroup(g))
    for (const auto& r : *group)
      if (r->Antecedent().Equal(baseRule.Antecedent()) && r->ApplicableTo(row, all)) {
        user = r.get();
        // A choice made earlier under these conditions is replaced, so at most the latest one is
        // kept.
        user->Conclusion().Clear();
        break;
      }
  if (!user) {
    auto made = std::make_unique<TTableWizardRule>();
    for (int i = 0; i < baseRule.Antecedent().PairCount(); ++i) {
      const TPair* p = baseRule.Antecedent().GetPair(i);
      made->AddAntcPair(p->k(), p->Value() ? p->Value()->CopyOf() : nullptr);
    }
    // The pointer is taken before the move and stays good, since moving a unique_ptr does not move
    // its object.
    user = made.get();
    AddUDFRule(g, std::move(made));
  }
  for (int i = 0; i < baseRule.Conclusion().PairCount(); ++i) {
    const int k = baseRule.Conclusion().GetPair(i)->k();
    const QString text = k >= 0 && k < row.size() ? row.at(k) : QString();
    user->AddConcPair(k, std::make_unique<TSingleValue>(text))->FDefaultValue = text;
  }
}

void TTableWizard::ExchangeGroups(int a, int b) {
  // Nothing happens unless both groups exist.
  if (UDFGroup(a) && UDFGroup(b)) std::swap(FUDFGroups[std::size_t(a)], FUDFGroups[std::size_t(b)]);
}

void TTableWizard::DeleteGroup(int g) {
  // Later groups move down by one, in line with a deleted row.
  if (UDFGroup(g)) FUDFGroups.erase(FUDFGroups.begin() + g);
}

// Works in four steps: replay the remembered choices on a copy, apply the rules to the row, clear
// what no rule set, and remember the result. For example, setting PRESENT to NO and back to YES
// brings back the earlier ENABLED text, because it is stored under the condition PRESENT:YES.
void TTableWizard::DoDerivation(int group, TTableRow& row, int fstChangedParam, int k, TValueRangeInfo* range) {
  std::vector<bool> applied;
  TTableRow udfValues = row;
  TColumnSet approved, defined;
  // Column 0 is the root of the derivation: no rule has to set it before others may test it.
  approved.set(0);
  const int changed = std::max(fstChangedParam, 0);
  if (changed < 256) approved.set(std::size_t(changed));
  defined.set(0);
  // The text just entered, compared after each replayed rule.
  const QString kValue = changed < row.size() ? row.at(changed) : QString();
  StartDerivation();
  // Unless Retentive, all rows share group 0, so a choice made in one row is offered in the
  // others.
  const int inUse = !Retentive && group > 0 ? 0 : group;
  auto addConcluded = [&](const TTableWizardRule& r) {
    for (int i = 0; i < r.Conclusion().PairCount(); ++i)
      if (const int c = r.Conclusion().GetPair(i)->k(); c >= 0 && c < 256) defined.set(std::size_t(c));
  };

  // Remembered choices first; none may undo the change just made.
  if (TRuleList* udf = inUse >= 0 ? UDFGroup(inUse) : nullptr) {
    applied.assign(udf->size(), false);
    // Repeats until a pass applies nothing, as a rule may settle a column that an earlier one
    // waits for. Each rule applies at most once, so the loop ends.
    for (bool again = true; again;) {
      again = false;
      const std::size_t count = udf->size();
      applied.resize(count, false);
      for (std::size_t i = 0; i < count; ++i) {
        if (applied[i]) continue;
        const TTableRow rollback = udfValues;
        const TColumnSet approvedBefore = approved;
        if ((*udf)[i]->ApplicateTo(udfValues, nullptr, approved)) {
          applied[i] = true;
          again = true;
          addConcluded(*(*udf)[i]);
        }
        // With PRESENT changed to NO, the remembered PRESENT = YES would bring the old text back;
        // its effect is undone. The rule stays marked as applied and is not tried again.
        if ((changed < udfValues.size() ? udfValues.at(changed) : QString()) != kValue) {
          udfValues = rollback;
          approved = approvedBefore;
        }
      }
    }
  }
  applied.assign(FRules.size(), false);
  const TTableRow* offered = nullptr;
  if (Retentive) {
    row = udfValues;
  } else {
    for (int c = 0; c < udfValues.size(); ++c)
      if (c >= 256 || !approved.test(std::size_t(c))) udfValues[c].clear();
    offered = &udfValues;
  }
  // The rules start again from column 0 alone, so the changed cell too has to be confirmed by a
  // rule.
  approved.reset();
  approved.set(0);

  for (bool again = true; again;) {
    again = false;
    const std::size_t count = FRules.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (applied[i]) continue;
      if (FRules[i]->ApplicateTo(row, offered, approved)) {
        applied[i] = true;
        again = true;
        addConcluded(*FRules[i]);
        // Recorded during the pass, when it is known which rules really apply to this row.
        if (k >= 0 && range) FRules[i]->GetRange(k, *range);
      }
    }
  }
  // An E1 row with PRESENT = NO ends here with all columns from ENABLED on empty, because none of
  // their rules applied.
  for (int c = 0; c < row.size(); ++c)
    if (c >= 256 || !defined.test(std::size_t(c))) row[c].clear();
  TColumnSet all;
  all.set();
  for (const auto& r : FRules)
    if (r->ApplicableTo(row, all)) SetUDFValues(inUse, *r, row);
}

void TTableWizard::Derivation(int group, TTableRow& row, int fromColumn, int fstChangedParam) {
  if (fromColumn <= 0) {
    DoDerivation(group, row, fstChangedParam, -1, nullptr);
    return;
  }
  // Columns before fromColumn take no part. Rule columns and fstChangedParam count from the start
  // of the cut-out part.
  TTableRow part = row.mid(fromColumn);
  DoDerivation(group, part, fstChangedParam, -1, nullptr);
  for (int i = 0; i < part.size(); ++i) row[fromColumn + i] = part.at(i);
}

// Derives a copy, so the caller's row stays as it is, while the group's remembered choices are
// updated as in any derivation. On false the value is null; otherwise it belongs to a rule.
bool TTableWizard::GetValue(int group, const TTableRow& row, int fromColumn, int k, const TAbstrValue*& value) {
  TTableRow part = row.mid(std::max(fromColumn, 0));
  TValueRangeInfo range;
  DoDerivation(group, part, 0, k, &range);
  value = range.Valid ? range.Value : nullptr;
  return range.Valid;
}

bool TTableWizard::GetValues(int group, const TTableRow& row, int toCol, std::vector<const TAbstrValue*>& values) {
  // One entry per column from 0 to toCol, null where no applied rule sets it. A negative toCol
  // below -1 counts as -1 and gives an empty list.
  values.assign(std::size_t(std::max(toCol, -1) + 1), nullptr);
  TTableRow copy = row;
  TValueRangeInfo range;
  range.Values = &values;
  DoDerivation(group, copy, 0, toCol, &range);
  // Answers for column toCol alone; the list may hold entries even when this is false.
  return range.Valid;
}
