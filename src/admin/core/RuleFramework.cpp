#include "core/RuleFramework.h"

#include "common/VelmDateTimeUtils.h"
#include "kdb/VelmGroups.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>

QString LogicalOpText(TLogicalOp op) {
  switch (op) {
    case loAnd: return QStringLiteral("and");
    case loOr: return QStringLiteral("or");
    default: return {};
  }
}

// ---- writer ------------------------------------------------------------------------------------

void TRulesWriter::WriteInteger(qint64 n) { FStream += QLatin1Char(' ') + QString::number(n); }

void TRulesWriter::WriteQuotedString(const QString& s) { FStream += QStringLiteral(" \"") + s + QLatin1Char('"'); }

void TRulesWriter::WriteDate(const QDate& date) {
  FStream += QStringLiteral(" %1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

void TRulesWriter::WriteTime(quint16 packed) { FStream += QStringLiteral(" %1:%2").arg(packed >> 8).arg(packed & 0xFF); }

void TRulesWriter::WriteBoolean(bool b) { FStream += b ? QStringLiteral(" -1") : QStringLiteral(" 0"); }

void TRulesWriter::WriteBeginOfSection(const QString& name, bool blankBefore) {
  if (blankBefore) FStream += QLatin1Char(' ');
  FStream += QLatin1Char('(') + name;
}

// ---- reader ------------------------------------------------------------------------------------

std::function<std::vector<TRuleLocation>()>& RuleLocationsProvider() {
  static std::function<std::vector<TRuleLocation>()> provider = [] {
    std::vector<TRuleLocation> locations;
    try {
      auto& groups = KDB_VelmGroups::TVelmGroupsModule::Instance();
      if (auto* group = groups.group()) {
        auto* members = group->Members();
        for (int i = 0; members && i < members->Count(); ++i)
          locations.push_back({members->GetItem(i)->name, members->GetItem(i)->member_id});
      }
    } catch (const std::exception&) {
      // Without the group mirror no location is known; rules then show "Unknown".
    }
    return locations;
  };
  return provider;
}

namespace {
bool IsTokenEnd(QChar c) {
  switch (c.unicode()) {
    case 13: case ' ': case '"': case '(': case ')': case ',': case '.': case '/': case ':': return true;
    default: return false;
  }
}
QString QuoteExpected() { return QStringLiteral("'\"' was expected"); }

// A decimal number exactly as the token stands (white space such as a tab makes it no number).
qint64 TokenToNumber(const QString& token, bool* ok) {
  for (QChar c : token)
    if (c.isSpace()) {
      *ok = false;
      return 0;
    }
  return token.toLongLong(ok);
}
}  // namespace

TRulesReader::TRulesReader(const QString& text) : FStream(text) {}

const std::vector<TRuleLocation>& TRulesReader::Locations() const {
  if (!FLocations) {
    const auto& provider = RuleLocationsProvider();
    FLocations = provider ? provider() : std::vector<TRuleLocation>();
  }
  return *FLocations;
}

void TRulesReader::SkipWhites() {
  while (FPos < FStream.size() && IsWhite(FStream.at(FPos))) ++FPos;
}

QString TRulesReader::ReadToken() {
  SkipWhites();
  const int start = FPos;
  while (FPos < FStream.size() && !IsTokenEnd(FStream.at(FPos))) ++FPos;
  return FStream.mid(start, FPos - start);
}

qint32 TRulesReader::ReadInteger() {
  bool ok = false;
  const qint64 v = TokenToNumber(ReadToken(), &ok);
  return ok && v >= INT32_MIN && v <= INT32_MAX ? qint32(v) : 0;
}

bool TRulesReader::ReadBoolean() {
  const QString token = ReadToken();
  bool ok = false;
  const qint64 v = TokenToNumber(token, &ok);
  if (ok) return v != 0;
  if (token.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (token.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  throw ERuleConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(token));
}

QDateTime TRulesReader::ReadDate() {
  const QString token = ReadToken();
  bool ok = false;
  const qint64 n = TokenToNumber(token, &ok);
  if (!ok) throw ERuleConvertError(QStringLiteral("'%1' is not a valid date").arg(token));
  if (n >= 13) return QDateTime::fromSecsSinceEpoch(n, QTimeZone::utc());
  Skip(1);
  const qint32 day = ReadInteger();
  Skip(1);
  const qint32 year = ReadInteger();
  const QDate date(year, int(n), day);
  return QDateTime(date.isValid() ? date : QDate::currentDate(), QTime(0, 0));
}

quint16 TRulesReader::ReadTime() {
  const qint32 v = ReadInteger();
  qint32 hour = v, minute = 0;
  if (v > 23) {
    hour = v / 100;
    minute = v % 100;
  } else {
    Skip(1);
    minute = ReadInteger();
  }
  return quint16((hour & 0xFF) * 256 + (minute & 0xFF));
}

QString TRulesReader::ReadString() {
  SkipWhites();
  QChar close;
  switch (CurChar().unicode()) {
    case '"': close = QLatin1Char('"'); break;
    case '\'': close = QLatin1Char('\''); break;
    case '(': close = QLatin1Char(')'); break;
    case '<': close = QLatin1Char('>'); break;
    case '[': close = QLatin1Char(']'); break;
    case '{': close = QLatin1Char('}'); break;
    default: break;
  }
  QString result;
  if (!close.isNull()) {
    ++FPos;
    const int end = int(FStream.indexOf(close, FPos));
    if (end < 0) {
      FPos = int(FStream.size());
      throw ERulesReaderException(QuoteExpected());
    }
    result = FStream.mid(FPos, end - FPos);
    FPos = end + 1;
    return result;
  }
  while (FPos < FStream.size() && FStream.at(FPos) != QLatin1Char(')')) {
    if (!IsWhite(FStream.at(FPos))) result += FStream.at(FPos);
    ++FPos;
  }
  if (FPos < FStream.size()) ++FPos;  // the section's ")"
  return result;
}

QString TRulesReader::ReadString(int n) {
  const QString s = FStream.mid(FPos, std::max(n, 0));
  Skip(n);
  return s;
}

QString TRulesReader::ReadCommaSeparatedString() {
  SkipWhites();
  QString result;
  bool quoted = false;
  while (FPos < FStream.size()) {
    const QChar c = FStream.at(FPos);
    if (!quoted && c == QLatin1Char(')')) break;
    ++FPos;
    if (c == QLatin1Char('"')) quoted = !quoted;
    else if (!quoted && IsWhite(c)) continue;
    result += c;
  }
  if (quoted) throw ERulesReaderException(QuoteExpected());
  if (FPos < FStream.size()) ++FPos;  // the section's ")"
  return result;
}

void TRulesReader::ReadListBegin() {
  SkipWhites();
  if (CurChar() != QLatin1Char('(')) throw ERulesReaderException(QStringLiteral("\"(\" expected"));
  ++FPos;
}

void TRulesReader::ReadListEnd() {
  if (CurChar() != QLatin1Char(')')) throw ERulesReaderException(QStringLiteral("\")\" expected"));
  ++FPos;
}

bool TRulesReader::EndOfList() {
  SkipWhites();
  return CurChar() == QLatin1Char(')');
}

QString TRulesReader::ReadSection(const QString& name) {
  const int open = int(FStream.indexOf(QLatin1Char('('), FPos));
  if (open < 0) {
    FPos = int(FStream.size());
    throw ERulesReaderException(QStringLiteral("Could not find section ") + name);
  }
  FPos = open + 1;
  const QString token = ReadToken();
  if (!name.isEmpty() && token.compare(name, Qt::CaseInsensitive) != 0)
    throw ERulesReaderException(QStringLiteral("Could not find section ") + name);
  return token;
}

void TRulesReader::SkipEndOfSection() {
  SkipWhites();
  const int close = int(FStream.indexOf(QLatin1Char(')'), FPos));
  FPos = close < 0 ? int(FStream.size()) : close + 1;
}

// ---- elements ----------------------------------------------------------------------------------

TBaseRuleElement::TBaseRuleElement(const char* className) : FClassName(QLatin1String(className)) {}

void TBaseRuleElement::Init(const QString& name) {
  RestoreDefaults();
  Name = name.isEmpty() ? FClassName.mid(FClassName.startsWith(QLatin1Char('T')) ? 1 : 0) : name;
}

void TBaseRuleElement::SplitCondition(const QString& templ) {
  TextSpots.clear();
  QString piece;
  auto add = [&] {
    TTextSpotInfo spot;
    spot.Str = piece;
    spot.Clickable = TextSpots.size() % 2 == 1;
    spot.Visible = true;
    TextSpots.push_back(spot);
    piece.clear();
  };
  for (QChar c : templ) {
    if (c == QLatin1Char('&')) add();
    else piece += c;
  }
  if (!piece.isEmpty()) add();
}

bool TBaseRuleElement::GetCanDelete() const { return FCanDelete && FConditionList && !FConditionList->FRestrictions; }

bool TBaseRuleElement::GetCanMoveDown() const {
  return FCanMove && FConditionList && !FConditionList->FRestrictions && GetNextSameClassActiveCondition();
}

bool TBaseRuleElement::GetCanMoveUp() const {
  return FCanMove && FConditionList && !FConditionList->FRestrictions && GetPrevSameClassActiveCondition();
}

bool TBaseRuleElement::GetMenuVisible() const {
  if (!FConditionList || FConditionList->FRestrictions) return false;
  return GetCanDelete() || GetCanMoveUp() || GetCanMoveDown();
}

void TBaseRuleElement::RestoreDefaults() {
  FActive = false;
  FVisible = true;
  FUndefined = true;
  FHasWarning = false;
  FIdent = 1;
  FFontStyle = 0;
}

void TBaseRuleElement::UpdateTextSpotValues() {
  if (TextSpots.empty()) GenerateTextSpotsFromTemplate();
}

QString TBaseRuleElement::SpotTextStringByIndex(int index) const {
  return index >= 0 && index < int(TextSpots.size()) ? TextSpots[size_t(index)].Str : QString();
}

bool TBaseRuleElement::SafeSetSpotString(int index, const QString& text) {
  if (index < 0 || index >= int(TextSpots.size())) return false;
  TextSpots[size_t(index)].Str = text;
  return true;
}

int TBaseRuleElement::GetIndex() const { return FConditionList ? FConditionList->IndexOf(this) : -1; }

int TBaseRuleElement::GetClickableTextSpotIndexByPoint(int x) const {
  for (size_t i = 0; i < TextSpots.size(); ++i) {
    const TTextSpotInfo& s = TextSpots[i];
    if (s.Visible && s.Clickable && x >= s.LeftBorder && x <= s.RightBorder) return int(i);
  }
  return -1;
}

TBaseRuleElement* TBaseRuleElement::GetNextSameClassActiveCondition() const {
  if (!FConditionList) return nullptr;
  for (int i = GetIndex() + 1; i < FConditionList->Count(); ++i) {
    TBaseRuleElement* e = FConditionList->GetRule(i);
    if (SameClass(*e) && e->FActive) return e;
  }
  return nullptr;
}

TBaseRuleElement* TBaseRuleElement::GetPrevSameClassActiveCondition() const {
  if (!FConditionList) return nullptr;
  for (int i = GetIndex() - 1; i >= 0; --i) {
    TBaseRuleElement* e = FConditionList->GetRule(i);
    if (!SameClass(*e)) break;
    if (e->FActive) return e;
  }
  return nullptr;
}

bool TBaseRuleElement::DeleteItem() {
  SetActive(false);
  TConditionList* list = FConditionList;
  if (!list) return true;
  const int i = GetIndex();
  const int next = i + 1;
  if (next < list->Count() && SameClass(*list->GetRule(next)) && list->GetRule(next)->FActive) {
    int last = next;
    while (last + 1 < list->Count() && SameClass(*list->GetRule(last + 1))) ++last;
    list->Move(i, last);
  }
  return true;
}

bool TBaseRuleElement::MoveUp() {
  if (!GetPrevSameClassActiveCondition()) return false;
  const int i = GetIndex();
  FConditionList->Exchange(i, i - 1);
  return true;
}

bool TBaseRuleElement::MoveDown() {
  if (!GetNextSameClassActiveCondition()) return false;
  const int i = GetIndex();
  FConditionList->Exchange(i, i + 1);
  return true;
}

QString TBaseRuleElement::GetFormattedCondition() {
  UpdateTextSpotValues();
  QString text;
  for (const TTextSpotInfo& s : TextSpots) text += s.Str + QLatin1Char(' ');
  return text;
}

// ---- element list ------------------------------------------------------------------------------

TConditionList::TConditionList(const DB_ID& userId) : FUserID(userId) {}

TBaseRuleElement* TConditionList::AddCondition(std::unique_ptr<TBaseRuleElement> element, int /*position*/) {
  element->FConditionList = this;
  FItems.push_back(std::move(element));
  return FItems.back().get();
}

int TConditionList::IndexOf(const TBaseRuleElement* element) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == element) return int(i);
  return -1;
}

int TConditionList::IndexOfCondition(const TBaseRuleElement* element) const {
  if (!element) return -1;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Name == element->Name) return int(i);
  return -1;
}

std::unique_ptr<TBaseRuleElement> TConditionList::Extract(int index) {
  auto e = std::move(FItems.at(size_t(index)));
  FItems.erase(FItems.begin() + index);
  return e;
}

void TConditionList::Insert(int index, std::unique_ptr<TBaseRuleElement> element) {
  element->FConditionList = this;
  FItems.insert(FItems.begin() + std::clamp(index, 0, Count()), std::move(element));
}

void TConditionList::Move(int from, int to) {
  if (from == to) return;
  auto e = Extract(from);
  Insert(to, std::move(e));
}

QString TConditionList::GetFormattedRule() {
  QString text;
  for (const auto& e : FItems) {
    if (!e->FActive) continue;
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += e->GetFormattedCondition();
  }
  return text;
}

void TConditionList::SetRestrictions(bool flag) {
  FRestrictions = flag;
  for (const auto& e : FItems) e->UpdateTextSpotValues();
}

void TConditionList::MergeLists(TConditionList& read) {
  if (FItems.empty()) FillList();
  for (size_t i = 0; i < FItems.size(); ++i) {
    const int at = read.IndexOfCondition(FItems[i].get());
    if (at < 0) continue;
    auto e = read.Extract(at);
    e->TextSpots = FItems[i]->TextSpots;
    e->FConditionList = this;
    FItems[i] = std::move(e);
  }
  read.Clear();
}

void TConditionList::CopyList(const TConditionList& source) {
  FUserID = source.FUserID;
  FRuleNumber = source.FRuleNumber;
  for (const auto& s : source.FItems) {
    auto e = s->CloneValues();
    e->FConditionList = this;
    e->FUndefined = s->FUndefined;
    e->TextSpots = s->TextSpots;
    e->FVisible = s->FVisible;
    TBaseRuleElement* added = AddCondition(std::move(e));
    added->SetActive(s->FActive);
  }
}

// ---- rule --------------------------------------------------------------------------------------

TRuleCustom::TRuleCustom(const DB_ID& ownerId, bool ownerIsUser, std::unique_ptr<TConditionList> conditions)
    : FOwnerID(ownerId), FOwnerUser(ownerIsUser), FConditions(std::move(conditions)) {
  FConditions->FUserID = ownerIsUser ? ownerId : DB_ID{0, -1};
  FConditions->FRuleNumber = FNumber;
}

void TRuleCustom::CopyFrom(const TRuleCustom& rule) {
  if (this == &rule) return;
  FRuleID = rule.FRuleID;
  FOwnerID = rule.FOwnerID;
  FOwnerUser = rule.FOwnerUser;
  FName = rule.FName;
  FEnabled = rule.FEnabled;
  FDeleted = rule.FDeleted;
  FNew = rule.FNew;
  if (!rule.FNew) FModified = rule.FModified;
  auto list = rule.FConditions->NewEmpty(rule.FConditions->FUserID);
  list->CopyList(*rule.FConditions);
  FConditions = std::move(list);
  SetNumber(rule.FNumber);
}

void TRuleCustom::SetNumber(qint32 n) {
  FNumber = n;
  FConditions->FRuleNumber = n;
}

void TRuleCustom::SetConditions(std::unique_ptr<TConditionList> list) {
  FConditions = std::move(list);
  FConditions->FRuleNumber = FNumber;
}

// ---- time frames and date spans ----------------------------------------------------------------

QString TTimeFrame::ToStr() const { return HourMinToStr(FTimeFrom) + QStringLiteral(" - ") + HourMinToStr(FTimeTo); }

QString TTimeFrameList::FormattedStr() const {
  QStringList parts;
  for (const TTimeFrame& f : Items)
    if (f.FActive) parts << QStringLiteral("from %1 to %2").arg(HourMinToStr(f.FTimeFrom), HourMinToStr(f.FTimeTo));
  return parts.join(QStringLiteral(", "));
}

QString TDateSpan::Text() const {
  const QLocale locale;
  QString text;
  if (FFromChecked) text += QStringLiteral("from ") + locale.toString(FDateFrom.date(), QLocale::ShortFormat) + QLatin1Char(' ');
  if (FToChecked) text += QStringLiteral(" to ") + locale.toString(FDateTo.date(), QLocale::ShortFormat);
  return text;
}

QString TDateSpanList::GetFormattedStr() const {
  QStringList parts;
  for (const TDateSpan& s : Items) parts << s.Text();
  return parts.join(QLatin1Char(','));
}
