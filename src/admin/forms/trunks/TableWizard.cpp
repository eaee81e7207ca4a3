#include "TableWizard.h"

#include <cstring>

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

QString TRangeValue::asString() const { return QStringLiteral("[%1..%2]").arg(F_n1).arg(F_n2); }

bool TRangeValue::IsCorrectValue(const QString& value) const {
  bool ok = false;
  const int n = value.toInt(&ok);
  return ok && n >= F_n1 && n <= F_n2;
}

void TRangeValue::GetChoices(QStringList& list) const {
  list.clear();
  for (std::int64_t n = F_n1; n <= F_n2; ++n) list << QString::number(n);
}

void TEnumValue::Assign(const TAbstrValue& source) {
  TAbstrValue::Assign(source);
  FValues = static_cast<const TEnumValue&>(source).FValues;
  SetDefaultValue(source.GetDefaultValue());
}

bool TEnumValue::Equal(const TAbstrValue& other) const {
  auto* x = dynamic_cast<const TEnumValue*>(&other);
  if (!x || x->FValues.size() != FValues.size()) return false;
  for (const QString& v : FValues)
    if (!x->FValues.contains(v, Qt::CaseInsensitive)) return false;
  return true;
}

QString CommaText(const QStringList& items) {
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

QString TEnumValue::asString() const {
  QString s = QLatin1Char('{') + CommaText(FValues);
  if (!GetDefaultValue().isEmpty()) s += QStringLiteral(", <") + GetDefaultValue() + QLatin1Char('>');
  return s + QLatin1Char('}');
}

bool TEnumValue::IsCorrectValue(const QString& value) const { return FValues.contains(value, Qt::CaseInsensitive); }

QString TEnumValue::ValuesListToString(const QStringList& values, const QString& defaultValue) {
  return TEnumValue(values, defaultValue).asString();
}

bool ValuesEqual(const TAbstrValue* first, const TAbstrValue* second) {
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

int TtwTableColumns::TableAt(const QString& name) const {
  for (std::size_t i = 0; i < FTables.size(); ++i)
    if (FTables[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

int TtwTableColumns::TableIndex(const QString& name) const { return TableAt(name); }

void TtwTableColumns::AddTable(const QString& name) {
  if (TableAt(name) >= 0) Error(QStringLiteral("Table duplicated"));
  FTables.push_back({name, 0});
}

void TtwTableColumns::AddColumn(const QString& name) {
  if (FTables.empty()) Error(QStringLiteral("There were no tables defined"));
  if (ColumnIndex(name) >= 0) Error(QStringLiteral("Column duplicated"));
  ++FTables.back().Width;
  FColumns.push_back(name);
  if (FColumns.size() > std::size_t(kMaxColumns)) throw ETableWizardError(QStringLiteral("Too many columns defined!"));
}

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

void TtwTableColumns::Parse(const QString& definition) {
  Clear();
  int at = 0;
  const int n = int(definition.size());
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
      while (!ch(at).isNull() && ch(at) != QLatin1Char('(') && ch(at) != QLatin1Char(')') && ch(at) != QLatin1Char(','))
        ++at;
      const QString name = definition.mid(start, at - start);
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

TPair* TPairList::AddPair(int k, std::unique_ptr<TAbstrValue> value) {
  int i = int(FPairs.size()) - 1;
  for (; i >= 0; --i) {
    TPair* p = FPairs[std::size_t(i)].get();
    if (p->k() == k) {
      p->ReplaceValue(std::move(value));
      return p;
    }
    if (p->k() < k) break;
  }
  auto it = FPairs.insert(FPairs.begin() + (i + 1), FPrototype->Create(k, std::move(value)));
  return it->get();
}

TColumnSet TPairList::AffectedParamSet() const {
  TColumnSet s;
  for (const auto& p : FPairs)
    if (p->k() >= 0 && p->k() < 256) s.set(std::size_t(p->k()));
  return s;
}

bool TPairList::IsTrivial() const {
  for (const auto& p : FPairs)
    if (p->Value() && !p->Value()->IsTrivial()) return false;
  return true;
}

bool TPairList::Equal(const TPairList& x) const {
  if (PairCount() != x.PairCount() || Max_k() != x.Max_k()) return false;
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

bool TPairList::CanBeDerivedFrom(const TPairList& x) const {
  if (!SameParamSet(x)) return false;
  for (const auto& p : FPairs) {
    TPair* other = x.GetPair_By_k(p->k());
    if (!other || !other->Value() || !p->Value()) return false;
    if (!other->Value()->IsCorrectValue(p->Value()->asString())) return false;
  }
  return true;
}
