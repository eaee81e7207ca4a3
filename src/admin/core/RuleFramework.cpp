/*
 * Keeps the sentences of a rule as a list of elements, turns them into display text and lets them
 * be switched off, reordered, merged and copied. An element cuts its template into text spots on
 * first use, and the list joins the texts of its active elements. The list owns the elements; each
 * points back to it to find its neighbours and the restriction flag. A rule owns one such list and
 * hands it its own number. A source of locations is also installed at start-up, unless one is
 * already in place.
 */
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

namespace {
// The network group's members, the locations a rule of this program may name.
std::vector<TRuleLocation> GroupLocations() {
  std::vector<TRuleLocation> locations;
  try {
    auto& groups = KDB_VelmGroups::TVelmGroupsModule::Instance();
    // A missing group or member list is no error: the result is then simply empty.
    if (auto* group = groups.group()) {
      auto* members = group->Members();
      for (int i = 0; members && i < members->Count(); ++i)
        locations.push_back({members->GetItem(i)->name, members->GetItem(i)->member_id});
    }
  } catch (const std::exception&) {
    // Without the group mirror no location is known; rules then show "Unknown".
  }
  return locations;
}

// Installed once, unless a test has put its own locations in place first.
const bool kGroupLocationsInstalled = [] {
  // The function itself is stored, not its result, so the group's members are looked up when the
  // provider is called and not at start-up.
  if (!RuleLocationsProvider()) RuleLocationsProvider() = GroupLocations;
  return true;
}();
}  // namespace


// ---- elements ----------------------------------------------------------------------------------

TBaseRuleElement::TBaseRuleElement(const char* className) : FClassName(QLatin1String(className)) {}

// RestoreDefaults is virtual, and a call from the base constructor would not reach an override;
// that is why the concrete constructor has to call Init. Only one leading "T" is dropped: "TTimeX"
// becomes "TimeX".
void TBaseRuleElement::Init(const QString& name) {
  RestoreDefaults();
  Name = name.isEmpty() ? FClassName.mid(FClassName.startsWith(QLatin1Char('T')) ? 1 : 0) : name;
}

// The ampersands split the template, so plain text and clickable values alternate: "from &noon&
// on" gives "from " (0, plain), "noon" (1, clickable) and " on" (2, plain).
void TBaseRuleElement::SplitCondition(const QString& templ) {
  TextSpots.clear();
  QString piece;
  auto add = [&] {
    TTextSpotInfo spot;
    spot.Str = piece;
    // The size is read before the push, so it is the index of the new spot; odd indexes are
    // clickable.
    spot.Clickable = TextSpots.size() % 2 == 1;
    spot.Visible = true;
    TextSpots.push_back(spot);
    piece.clear();
  };
  for (QChar c : templ) {
    if (c == QLatin1Char('&')) add();
    else piece += c;
  }
  // Text after the last ampersand becomes a spot only when there is some, so "at &noon&" gives two
  // spots, not three.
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
  // Tested ahead of the three calls, so an override of one of them cannot bring up a menu in a
  // restricted list.
  if (!FConditionList || FConditionList->FRestrictions) return false;
  return GetCanDelete() || GetCanMoveUp() || GetCanMoveDown();
}

// FCanDelete, FCanMove and the text spots are left alone: what a concrete class allows survives a
// reset.
void TBaseRuleElement::RestoreDefaults() {
  FActive = false;
  FVisible = true;
  FUndefined = true;
  FHasWarning = false;
  FIdent = 1;
  FFontStyle = 0;
}

void TBaseRuleElement::UpdateTextSpotValues() {
  // Existing spots are kept, so a text put in with SafeSetSpotString is not overwritten by the
  // template.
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
    // Both borders belong to the spot; where two spots share a border, the one with the lower
    // index wins.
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
    // Only the unbroken run of the same class counts: inactive elements in it are passed over, but
    // the first element of another class ends the search.
    if (!SameClass(*e)) break;
    if (e->FActive) return e;
  }
  return nullptr;
}

// Nothing is destroyed: the element is switched off and, if an active one of its class follows
// directly, moved to the end of the run of that class. With three elements of one class at 0, 1
// and 2, deleting the first moves it to 2 and the others to 0 and 1.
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

// A predecessor found means that i - 1 exists and is of the same class, as the search stops at any
// other. FCanMove and the restrictions are not looked at here; GetCanMoveUp tests them.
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

// Takes ownership. The returned pointer stays good while the list grows, because only the owning
// pointers move, not the elements.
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

// Compares names, not addresses, so an element of one list can be looked up in another.
int TConditionList::IndexOfCondition(const TBaseRuleElement* element) const {
  if (!element) return -1;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Name == element->Name) return int(i);
  return -1;
}

// A bad index throws std::out_of_range before anything changes. The extracted element still points
// to this list until another one takes it.
std::unique_ptr<TBaseRuleElement> TConditionList::Extract(int index) {
  auto e = std::move(FItems.at(size_t(index)));
  FItems.erase(FItems.begin() + index);
  return e;
}

void TConditionList::Insert(int index, std::unique_ptr<TBaseRuleElement> element) {
  element->FConditionList = this;
  FItems.insert(FItems.begin() + std::clamp(index, 0, Count()), std::move(element));
}

// The target index counts after the removal: moving 0 to 2 in A, B, C gives B, C, A.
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
  // Set before the loop, so an override of UpdateTextSpotValues already sees the new flag.
  FRestrictions = flag;
  for (const auto& e : FItems) e->UpdateTextSpotValues();
}

void TConditionList::MergeLists(TConditionList& read) {
  if (FItems.empty()) FillList();
  for (size_t i = 0; i < FItems.size(); ++i) {
    // Each match is taken out of the other list, so several elements of one name are paired in
    // their order. A prototype without a match stays.
    const int at = read.IndexOfCondition(FItems[i].get());
    if (at < 0) continue;
    auto e = read.Extract(at);
    // The prototype's spots replace those of the element read. The assignment below destroys the
    // prototype, so pointers to it must not be kept.
    e->TextSpots = FItems[i]->TextSpots;
    e->FConditionList = this;
    FItems[i] = std::move(e);
  }
  // Elements that match no prototype are dropped here.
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
    // Activated last, through the virtual setter, when the copy is in the list and has its other
    // values.
    added->SetActive(s->FActive);
  }
}

// ---- rule --------------------------------------------------------------------------------------

TRuleCustom::TRuleCustom(const DB_ID& ownerId, bool ownerIsUser, std::unique_ptr<TConditionList> conditions)
    : FOwnerID(ownerId), FOwnerUser(ownerIsUser), FConditions(std::move(conditions)) {
  // The list must not be null. For an owner that is not a user, the list gets the id {0, -1}
  // instead of the owner's.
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
  // From a new rule the modified mark is not taken over; this rule keeps its own.
  if (!rule.FNew) FModified = rule.FModified;
  // The source makes the empty list, so the copy is of the source's kind, and later edits of one
  // rule do not reach the other.
  auto list = rule.FConditions->NewEmpty(rule.FConditions->FUserID);
  list->CopyList(*rule.FConditions);
  FConditions = std::move(list);
  // Comes after the exchange of the lists, so that the number goes into the new one.
  SetNumber(rule.FNumber);
}

void TRuleCustom::SetNumber(qint32 n) {
  FNumber = n;
  FConditions->FRuleNumber = n;
}

void TRuleCustom::SetConditions(std::unique_ptr<TConditionList> list) {
  FConditions = std::move(list);
  // The rule's number overrides the one the list came with; the list's user id stays as it is.
  FConditions->FRuleNumber = FNumber;
}

// ---- time frames and date spans ----------------------------------------------------------------

QString TTimeFrame::ToStr() const { return HourMinToStr(FTimeFrom) + QStringLiteral(" - ") + HourMinToStr(FTimeTo); }

QString TTimeFrameList::FormattedStr() const {
  QStringList parts;
  // Inactive frames are left out, whereas ToStr formats a frame whatever its mark.
  for (const TTimeFrame& f : Items)
    if (f.FActive) parts << QStringLiteral("from %1 to %2").arg(HourMinToStr(f.FTimeFrom), HourMinToStr(f.FTimeTo));
  return parts.join(QStringLiteral(", "));
}

QString TDateSpan::Text() const {
  const QLocale locale;
  QString text;
  // An end that is not checked is left out, whatever date it holds; the time of day is not shown.
  if (FFromChecked) text += QStringLiteral("from ") + locale.toString(FDateFrom.date(), QLocale::ShortFormat) + QLatin1Char(' ');
  if (FToChecked) text += QStringLiteral(" to ") + locale.toString(FDateTo.date(), QLocale::ShortFormat);
  return text;
}

QString TDateSpanList::GetFormattedStr() const {
  QStringList parts;
  for (const TDateSpan& s : Items) parts << s.Text();
  return parts.join(QLatin1Char(','));
}
