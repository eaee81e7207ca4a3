// Dial plans, their entries and entry routes: numbering, lookups, usage tests, the compiled
// pattern image, validation; the reserved aliases of call-rule meta devices.
#include "CallRouting.h"
#include "CallRoutingSites.h"

#include "qtvcl/CodePage1252.h"
#include "uilib/dialplan/AliasMap.h"
#include "uilib/dialplan/DialPlanExports.h"
#include "uilib/dialplan/RouteDialPlan.h"

#include <QVarLengthArray>

#include <algorithm>
#include <memory>

namespace KDB_CallRouting {

namespace {

constexpr int kMaxRoutes = 4;
constexpr int kMaxEntries = 1024;

// The TP_ functions take char pointers, so text passes through here first. The result is a
// temporary: its constData() is good until the end of the calling statement and must not be kept
// in a pointer beyond it.
QByteArray Ansi(const QString& text) { return qtvcl::CodePage1252::FromUnicode(text); }

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void FileDialPlanError(TErrorProneObject* on, TErrorLevel level, const QString& format, const QVariantList& args = {}) {
  on->AddError(CreateRoutingError<TDialPlanError>(level, format, args));
}

// Gives null when the module singleton does not exist yet, so a mere question such as IsSpecial
// does not bring it into being.
TCallRoutingModule* ModuleIfCreated() {
  return TSingleton::InstanceCreated<TCallRoutingModule>() ? &CallRoutingModule() : nullptr;
}

}  // namespace

// ---- free operations -------------------------------------------------------------------------

int CheckPatternPair(const QString& pattern1, const QString& pattern2) {
  return TP_PatternOverlap(Ansi(pattern1).constData(), Ansi(pattern2).constData());
}

// A pattern starting with '#' is accepted unchecked with result 0, and message is then left as the
// caller passed it. Otherwise 1 blames the pattern and 2 the transformation, which is how
// TDialPlanRoute::CheckErrors reads the result.
int CheckPlanPatternTransform(const QString& pattern, const QString& transformation, QString& message) {
  if (pattern.startsWith(QLatin1Char('#'))) return 0;
  char error[256] = {};
  const int result = TP_CheckInsidePlan(Ansi(pattern).constData(), Ansi(transformation).constData(), error);
  // QByteArray(error) reads up to the first zero byte, so the last byte is forced to zero in case
  // the text filled the whole buffer.
  error[255] = '\0';
  message = qtvcl::CodePage1252::ToUnicode(QByteArray(error));
  return result;
}

// Cuts to 31 characters first and then drops the last two, so "500xx" gives "500" and a
// 40-character pattern gives its first 29. A pattern of two characters or fewer gives an empty
// string.
QString ExtractPageServerExtension(const QString& pattern) {
  QString extension = pattern.left(31);
  extension.chop(2);
  return extension;
}

// The empty result for other types carries meaning: SpecialName takes it as the sign to fall back
// to the entry's own name.
QString GetNameByRouteType(TRouteType type) {
  switch (type) {
    case TRouteType::rtBindServer: return QStringLiteral("Bind Server");
    case TRouteType::rtParkServer:
    case TRouteType::rtFreeRangePark: return QStringLiteral("Park Server");
    case TRouteType::rtPageServer: return QStringLiteral("Page Server");
    case TRouteType::rtVMserver: return QStringLiteral("Voice Mail Server");
    case TRouteType::rtAnonymizer: return QStringLiteral("Anonymizer");
    case TRouteType::rtConference: return QStringLiteral("Conference");
    default: return {};
  }
}

int FindAlias(const QString& text) { return TP_FindAlias(Ansi(text).constData()); }

namespace {
QString AliasText(int value) {
  const char* a = TP_GetAlias(value);
  return a ? QString::fromLatin1(a) : QString();
}
}  // namespace

QString BoundMetaDeviceID() { return AliasText(ALIAS::TYPE_BOUNDPHONE); }
QString HomeMetaDeviceID() { return AliasText(ALIAS::TYPE_HOMEPHONE); }
QString CellMetaDeviceID() { return AliasText(ALIAS::TYPE_CELLPHONE); }
QString AssignedMetaDeviceID() { return AliasText(ALIAS::TYPE_ASSIGNEDPHONE); }

// SetMetaDevicesDetailedNames recognises "Home phone" and "Mobile phone" by these exact texts, so
// a change of wording here has to be made there too.
void GetMetaDevices(std::vector<TMetaDevice>& list) {
  list.clear();
  list.emplace_back(BoundMetaDeviceID(), QStringLiteral("Bound phone"), false);
  list.emplace_back(HomeMetaDeviceID(), QStringLiteral("Home phone"), true);
  list.emplace_back(CellMetaDeviceID(), QStringLiteral("Mobile phone"), true);
  list.emplace_back(AssignedMetaDeviceID(), QStringLiteral("All assigned"), false);
}

// Without the peers object or a phone record for the user, the list keeps the detailed names it
// had. Otherwise a home number 5551234 gives "Home phone (5551234)", and an empty number gives
// "Home phone (Not defined)".
void SetMetaDevicesDetailedNames(std::vector<TMetaDevice>& list, const ::DB_ID& userId) {
  const TCallRoutingPeers* peers = CallRoutingPeers();
  const auto phones = peers ? peers->UserPhones(userId) : std::nullopt;
  if (!phones) return;
  for (TMetaDevice& d : list) {
    if (!d.HasDetailedName) continue;
    QString number;
    if (d.Name == QLatin1String("Home phone"))
      number = phones->HomePhone;
    else if (d.Name == QLatin1String("Mobile phone"))
      number = phones->CellPhone;
    else
      continue;
    // Both values go into one arg() call, which fills the two places at once; with chained calls,
    // a "%2" inside the first value would be taken for a placeholder.
    d.DetailedName = QStringLiteral("%1 (%2)").arg(d.Name, number.isEmpty() ? QStringLiteral("Not defined") : number);
  }
}

// The id is compared case-sensitively, and an unknown id gives an empty string.
QString MetaDeviceName(const std::vector<TMetaDevice>& list, const QString& id) {
  for (const TMetaDevice& d : list)
    if (d.ID == id) return d.DetailedName;
  return {};
}

// ---- lists -------------------------------------------------------------------------------------

void TDialPlanRouteList::DoOnOverflow() {
  throw EDialPlanListOverflow(kMaxRoutes, QStringLiteral("The dial plan entry cannot have more than %1 routes.").arg(kMaxRoutes));
}

void TDialPlanEntryList::DoOnOverflow() {
  throw EDialPlanListOverflow(kMaxEntries, QStringLiteral("You cannot have more than %1 dial plan entries.").arg(kMaxEntries));
}

// ---- entry routes ----------------------------------------------------------------------------

TDialPlanEntry* TDialPlanRoute::Entry() const { return dynamic_cast<TDialPlanEntry*>(KDBParent()); }

// The route is valid if it can be written out as text; the text itself is thrown away.
// EInvalidRoute alone means invalid, while other exceptions go on to the caller.
bool TDialPlanRoute::IsValid() const {
  try {
    route()->AsString(false, false, true);
    return true;
  } catch (const EInvalidRoute&) {
    return false;
  }
}

void TDialPlanRoute::CheckPhantom() {
  if (!IsValid()) FileDialPlanError(this, elWarning, QStringLiteral("Invalid destination route"));
}

// A blocked route needs no transformation, so it skips the empty test. "~" stands in for its
// transformation in the plan check, which lets errors in the pattern still be found.
void TDialPlanRoute::CheckErrors(TErrorProneObject* childChanged) {
  TDialPlanRoute_Base::CheckErrors(childChanged);
  const bool blocked = route()->Get_type() == TRouteType::rtBloked;
  if (transform.trimmed().isEmpty() && !blocked) {
    FileDialPlanError(this, elError, QStringLiteral("Transformation of Dial plan is empty."));
    return;
  }
  const TDialPlanEntry* entry = Entry();
  QString message;
  switch (CheckPlanPatternTransform(entry ? entry->Pattern() : QString(), blocked ? QStringLiteral("~") : transform, message)) {
    case 1: FileDialPlanError(this, elError, QStringLiteral("Error in Pattern: %s."), {message}); break;
    case 2: FileDialPlanError(this, elError, QStringLiteral("Error in Transformation: %s."), {message}); break;
    default: break;
  }
}

// ---- entries ---------------------------------------------------------------------------------

TDialPlanEntry::TDialPlanEntry(TKDBObject* parent) : TDialPlanEntry_Base(parent) { enabled = true; }

TDialPlanEntry::~TDialPlanEntry() {
  if (FImage) TP_FreePatternImage(FImage);
}

TDialPlanRoute* TDialPlanEntry::DPRoute(int index) const { return DPRoutes()->GetItem(index); }

int TDialPlanEntry::RouteCount() const { return DPRoutes()->Count(); }

TDialPlan* TDialPlanEntry::Parent() const { return dynamic_cast<TDialPlan*>(KDBParent()); }

// Compiles at once, so the first lookup after a change does not bear the cost.
void TDialPlanEntry::SetPattern(const QString& value) {
  pattern = value;
  Image();
}

// Returns the compiled pattern, or null if it does not compile. The cache is checked against the
// current text, so a direct write to the pattern field is noticed as well. The entry keeps
// ownership: callers must not free the pointer, nor hold it across a pattern change.
void* TDialPlanEntry::Image() const {
  // FImageBuilt is needed besides the text: in a new entry both strings are empty and would
  // compare equal although nothing was compiled. It also makes a failed compile count as done, so
  // a bad pattern is not compiled again on each call.
  if (FImageBuilt && FImagePattern == pattern) return FImage;
  FImagePattern = pattern;
  FImageBuilt = true;
  // A pattern that does not compile frees the image and leaves none.
  TP_UpdatePatternImage(&FImage, Ansi(pattern).constData());
  return FImage;
}

void TDialPlanEntry::DoOnLoad() {
  TDialPlanEntry_Base::DoOnLoad();
  Image();
}

// The id comes from the plan so that GetRouteById can find the route across entries. An entry
// without a plan leaves dp_route_id as CreateInstance set it.
TDialPlanRoute* TDialPlanEntry::MakeNewRoute() {
  auto* r = KDBCast<TDialPlanRoute>(TDialPlanRoute_Base::CreateInstance(this));
  if (TDialPlan* plan = Parent()) r->dp_route_id = plan->GetNextRouteID();
  return r;
}

// Returns null when the list is full. The unique_ptr holds the route until Add has returned, so an
// exception on the way frees it; after release() the list has it and the caller gets a plain
// pointer.
TDialPlanRoute* TDialPlanEntry::AddRoute() {
  if (!DPRoutes()->HaveMoreRoom()) return nullptr;
  std::unique_ptr<TDialPlanRoute> r(MakeNewRoute());
  r->route()->Set_type(TRouteType::rtInternal);
  DPRoutes()->Add(r.get());
  return r.release();
}

// Runs from the back so that a deletion does not shift the positions still to be visited. An index
// outside the list matches no route, and all of them are deleted.
void TDialPlanEntry::DeleteRoutesExceptOne(int index) {
  for (int i = RouteCount() - 1; i >= 0; --i)
    if (i != index) DPRoutes()->Delete(i);
}

// Swaps the route with the one at the given distance; those between stay put. Moving A by 2 in A B
// C D gives C B A D. A target outside the list, or a route not in this entry, changes nothing.
void TDialPlanEntry::RouteMove(TDialPlanRoute* route, int distance) {
  const int from = DPRoutes()->IndexOf(route), to = from + distance;
  if (from < 0 || distance == 0 || to < 0 || to >= RouteCount()) return;
  const int low = std::min(from, to), high = std::max(from, to);
  // The higher position is taken out first so that the lower index still holds, and the lower one
  // is refilled first so that the higher index is right again.
  TKDBObject* upper = DPRoutes()->Extract(high);
  TKDBObject* lower = DPRoutes()->Extract(low);
  DPRoutes()->Insert(low, upper);
  DPRoutes()->Insert(high, lower);
}

TDialPlanRoute* TDialPlanEntry::GetDPRouteByID(std::int32_t id) const {
  for (int i = 0; i < RouteCount(); ++i)
    if (DPRoute(i)->dp_route_id == id) return DPRoute(i);
  return nullptr;
}

bool TDialPlanEntry::IsInternal() const {
  for (int i = 0; i < RouteCount(); ++i)
    if (Routes(i)->Get_type() == TRouteType::rtInternal) return true;
  return false;
}

TRouteType TDialPlanEntry::FirstRouteType() const { return RouteCount() > 0 ? Routes(0)->Get_type() : TRouteType::rtUnknown; }

// Tells whether the given type respects the rule that it must stand alone. Zero or one route
// always passes; with two or more, a single route of that type fails. Internal plus blocked is
// therefore inconsistent for rtBloked but consistent for rtDPContinue.
bool TDialPlanEntry::IsConsistent(TRouteType type) const {
  if (RouteCount() <= 1) return true;
  for (int i = 0; i < RouteCount(); ++i)
    if (Routes(i)->Get_type() == type) return false;
  return true;
}

bool TDialPlanEntry::IsDuplicateRoutes() const {
  for (int i = 0; i < RouteCount(); ++i)
    for (int j = i + 1; j < RouteCount(); ++j)
      if (Routes(i)->Equals(*Routes(j))) return true;
  return false;
}

// The endpoints value selects the sides to search: the source, the destination routes, or both.
// With neither selected the answer is false.
bool TDialPlanEntry::IsVoiceGroupInUse(TRouteType type, std::int32_t group, TEndpoints endpoints, std::int32_t node) const {
  if (HasEndpoint(endpoints, etSource) && Source()->IsVoiceGroupInUse(type, group, node)) return true;
  if (HasEndpoint(endpoints, etDestination))
    for (int i = 0; i < RouteCount(); ++i)
      if (Routes(i)->IsVoiceGroupInUse(type, group, node)) return true;
  return false;
}

// Has its own catch because the conversion to ANSI runs before MatchesAnsiPhone is entered. An
// exception counts as no match.
bool TDialPlanEntry::MatchesPhone(const QString& number) const {
  try {
    return MatchesAnsiPhone(Ansi(number).constData());
  } catch (...) {
    return false;
  }
}

// Expects a zero-terminated number already in code page 1252, which lets GetDialPlanByPhone
// convert once and try many entries. A pattern without an image matches nothing.
bool TDialPlanEntry::MatchesAnsiPhone(const char* number) const {
  try {
    void* image = Image();
    return image && TP_MatchPhone(image, number);
  } catch (...) {
    return false;
  }
}

QString TDialPlanEntry::SpecialName() const {
  if (RouteCount() > 0) {
    QString n = GetNameByRouteType(FirstRouteType());
    if (!n.isEmpty()) return n;
  }
  return name;
}

// Warns where entries that come earlier overlap this one. Lookups take the first match, so an
// earlier entry can hide a later one but not the reverse. Entries whose sources do not overlap are
// passed over before the patterns are compared.
void TDialPlanEntry::CheckForConflicts(const TDialPlanEntryList& list, bool special) {
  int end = list.IndexOf(this);
  // An entry that is not in the list, as when a normal entry is tested against the special plan,
  // is compared with the whole list.
  if (end < 0) end = list.Count();
  void* const image = Image();
  for (int i = 0; i < end; ++i) {
    const TDialPlanEntry* other = list.GetItem(i);
    if (!Source()->IsOverlapped(*other->Source())) continue;
    // Both images are compiled once and compared in that form (a pattern that does not compile
    // has no image and overlaps nothing).
    const int result = TP_PatternOverlapImages(other->Image(), image);
    static const char* const kFormats[] = {nullptr, "The dial plan \"%s\" is overlapped by %s.",
                                           "The dial plan \"%s\" is partially hidden by %s.",
                                           "The dial plan \"%s\" is completely hidden by %s."};
    if (result < 1 || result > 3) continue;
    const QString tail = special
                             ? qtvcl::TextRules::Format(QStringLiteral("extensions %s assigned to \"%s\""),
                                                        {other->pattern, other->SpecialName()})
                             : qtvcl::TextRules::Format(QStringLiteral("the dial plan \"%s\"."), {other->name});
    FileDialPlanError(this, elWarning, QString::fromLatin1(kFormats[result]), {name, tail});
  }
}

// The tests form one chain, so the first failure is the one reported and the routes are examined
// only when the entry itself passes. With childChanged set, that child alone is checked again.
void TDialPlanEntry::CheckErrors(TErrorProneObject* childChanged) {
  TDialPlanEntry_Base::CheckErrors(childChanged);
  TDialPlan* plan = Parent();
  // The duplicate test covers the entries before this one, so of two equal names the later gets
  // the warning. Index 3 searches 0 to 2, and index 0 searches 0 to -1, which is empty. An entry
  // not yet in the plan is compared with all of them.
  const int index = plan ? plan->Plans()->IndexOf(this) : -1;
  if (name.trimmed().isEmpty())
    FileDialPlanError(this, elError, QStringLiteral("Name of Dial plan is blank."));
  else if (plan && plan->EntryNameExistsEx(name, 0, (index < 0 ? plan->Plans()->Count() : index) - 1))
    FileDialPlanError(this, elWarning, QStringLiteral("Duplicate Dial plan name."));
  else if (pattern.trimmed().isEmpty())
    FileDialPlanError(this, elError, QStringLiteral("Pattern of Dial plan is empty."));
  else if (!IsConsistent(TRouteType::rtBloked))
    FileDialPlanError(this, elError,
                      QStringLiteral("Blocked destination can not be used in combination with any other destinations."));
  else if (IsDuplicateRoutes())
    FileDialPlanError(this, elError, QStringLiteral("Duplicate routes within one pattern are not allowed."));
  else if (!IsConsistent(TRouteType::rtDPContinue))
    FileDialPlanError(this, elError,
                      QStringLiteral("Transform and Continue can not be used in combination with any other destinations."));
  else if (childChanged)
    childChanged->CheckErrors(nullptr);
  else
    for (int i = 0; i < RouteCount(); ++i) {
      DPRoute(i)->CheckErrors(nullptr);
      DPRoute(i)->CheckPhantom();
    }
  // Warnings do not stop the conflict test, errors do. Passing this entry makes the plan take its
  // branch for a changed entry, which tests conflicts and returns instead of calling back here.
  if (plan && MaxErrorLevel() != elError) plan->CheckErrors(this);
}

// ---- plans -----------------------------------------------------------------------------------

TDialPlanEntry* TDialPlan::MakeNewEntry() {
  auto* e = KDBCast<TDialPlanEntry>(TDialPlanEntry_Base::CreateInstance(this));
  e->dp_id = GetNextEntryID();
  e->name = GetNextEntryName();
  return e;
}

// Gives "New Pattern", then "New Pattern 2", "New Pattern 3" and so on, taking the first free one.
// Case is ignored, so an existing "new pattern" also blocks the first. The loop ends because the
// plan holds a finite number of names.
QString TDialPlan::GetNextEntryName() const {
  const QString base = QStringLiteral("New %1").arg(QStringLiteral("Pattern"));
  if (!EntryNameExists(base)) return base;
  for (int n = 2;; ++n) {
    QString candidate = QStringLiteral("New %1 %2").arg(QStringLiteral("Pattern")).arg(n);
    if (!EntryNameExists(candidate)) return candidate;
  }
}

bool TDialPlan::EntryNameExists(const QString& name) const { return EntryNameExistsEx(name, 0, Plans()->Count() - 1); }

// Both bounds are inclusive and are clamped to the list, so a high of -1 searches nothing and
// gives false.
bool TDialPlan::EntryNameExistsEx(const QString& name, int low, int high) const {
  for (int i = std::max(low, 0); i <= high && i < Plans()->Count(); ++i)
    if (SameName(Plans()->GetItem(i)->name, name)) return true;
  return false;
}

// Rebuilds what depends on the order and content of the list: each entry's number and the ids of
// restricted routes. It has to follow an insertion, move or removal, or the numbers no longer
// match the positions.
void TDialPlan::Reindex() {
  FRestrictedRouteIds.clear();
  for (int i = 0; i < Plans()->Count(); ++i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    e->SetNumber(i);
    for (int r = 0; r < e->RouteCount(); ++r)
      if (e->DPRoute(r)->restricted) FRestrictedRouteIds.push_back(e->DPRoute(r)->dp_route_id);
  }
}

TDialPlanEntry* TDialPlan::AddEntry() {
  if (!Plans()->HaveMoreRoom()) return nullptr;
  std::unique_ptr<TDialPlanEntry> e(MakeNewEntry());
  // Appending shifts no other entry, so the index returned by Add is enough and the plan is not
  // renumbered.
  e->SetNumber(Plans()->Add(e.get()));
  return e.release();
}

// A position outside the list is clamped: -5 inserts at the front, and a value beyond the end
// appends.
TDialPlanEntry* TDialPlan::InsertEntry(int position) {
  if (!Plans()->HaveMoreRoom()) return nullptr;
  std::unique_ptr<TDialPlanEntry> e(MakeNewEntry());
  Plans()->Insert(std::clamp(position, 0, Plans()->Count()), e.get());
  Reindex();
  return e.release();
}

TDialPlanEntry* TDialPlan::InsertEntry(TRouteType routeType) {
  if (!Plans()->HaveMoreRoom()) return nullptr;
  // Complete before it is inserted: a kind that needs a member leaves the plan as it was.
  std::unique_ptr<TDialPlanEntry> e(MakeNewEntry());
  // AddRoute makes an internal route, whose type is then replaced by the requested one.
  e->AddRoute()->route()->Set_type(routeType);
  // The front position puts the new entry ahead of the others in GetDialPlanByPhone.
  Plans()->Insert(0, e.get());
  Reindex();
  return e.release();
}

// newPosition is the index the entry has afterwards, and those between shift by one: moving A to 2
// in A B C D gives B C A D, where RouteMove would swap. False means nothing changed, also when the
// entry was already there.
bool TDialPlan::PlanEntryMove(TDialPlanEntry* entry, int newPosition) {
  const int from = Plans()->IndexOf(entry);
  if (from < 0 || newPosition == from || newPosition < 0 || newPosition >= Plans()->Count()) return false;
  Plans()->Insert(newPosition, Plans()->Extract(from));
  Reindex();
  return true;
}

// The count is tested first because FirstRouteType gives rtUnknown for an entry without routes,
// which would otherwise match a search for that type.
TDialPlanEntry* TDialPlan::GetFirstPlanByRoute(TRouteType type) const {
  for (int i = 0; i < Plans()->Count(); ++i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    if (e->RouteCount() > 0 && e->FirstRouteType() == type) return e;
  }
  return nullptr;
}

// Judges an entry by its first route, so one that has the type further down stays. It runs from
// the back because Delete shifts the entries behind it.
bool TDialPlan::RemovePlansByRoute(TRouteType type) {
  bool removed = false;
  for (int i = Plans()->Count() - 1; i >= 0; --i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    if (e->RouteCount() > 0 && e->FirstRouteType() == type) {
      Plans()->Delete(i);
      removed = true;
    }
  }
  if (removed) Reindex();
  return removed;
}

bool TDialPlan::CheckByNameRouteByName(const QString& name) const {
  for (int i = 0; i < Plans()->Count(); ++i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    if (e->RouteCount() > 0 && e->FirstRouteType() == TRouteType::rtByName && SameName(e->Routes(0)->Getby_name()->name, name))
      return true;
  }
  return false;
}

// On failure both outputs are set to null, so the caller never sees stale pointers.
bool TDialPlan::GetRouteById(std::int32_t id, TDialPlanEntry*& entry, TDialPlanRoute*& route) const {
  for (int i = 0; i < Plans()->Count(); ++i)
    if (TDialPlanRoute* r = Plans()->GetItem(i)->GetDPRouteByID(id)) {
      entry = Plans()->GetItem(i);
      route = r;
      return true;
    }
  entry = nullptr;
  route = nullptr;
  return false;
}

// Returns the first match in list order, so the order of entries decides between overlapping
// patterns. Entries whose source is the fax service are passed over.
TDialPlanEntry* TDialPlan::GetDialPlanByPhone(const QString& number) const {
  // Converted once, for every entry; a number mostly fits the buffer on the stack.
  QVarLengthArray<char, 64> ansi(number.size() + 1);
  // The conversion writes into the buffer and its result is the index of the terminator. Code page
  // 1252 has one byte per character, so size() + 1 leaves room for it.
  ansi[qtvcl::CodePage1252::FromUnicode(QStringView(number), ansi.data())] = '\0';
  for (int i = 0; i < Plans()->Count(); ++i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    if (!e->Source()->IsFaxService() && e->MatchesAnsiPhone(ansi.constData())) return e;
  }
  return nullptr;
}

bool TDialPlan::IsVoiceGroupInUse(TRouteType type, std::int32_t group, TEndpoints endpoints, std::int32_t node) const {
  for (int i = 0; i < Plans()->Count(); ++i)
    if (Plans()->GetItem(i)->IsVoiceGroupInUse(type, group, endpoints, node)) return true;
  return false;
}

bool TDialPlan::IsITSPInUse(std::int32_t id) const {
  for (int i = 0; i < Plans()->Count(); ++i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    if (e->Source()->IsITSPInUse(id)) return true;
    for (int r = 0; r < e->RouteCount(); ++r)
      if (e->Routes(r)->IsITSPInUse(id)) return true;
  }
  return false;
}

// Looks at the sources alone, unlike IsITSPInUse, which also goes through the destination routes.
bool TDialPlan::IsLocationInUse(const ::DB_ID& locationId) const {
  for (int i = 0; i < Plans()->Count(); ++i) {
    const TRoute* s = Plans()->GetItem(i)->Source();
    if (s->Get_type() == TRouteType::rtLocation && s->Getlocation_id().dbID == locationId.dbID) return true;
  }
  return false;
}

// A plan whose FSource is the special plan counts as special too. Without a module there is no
// special plan to compare with, and the answer is false.
bool TDialPlan::IsSpecial() const {
  TCallRoutingModule* m = ModuleIfCreated();
  if (!m) return false;
  const TDialPlan_Base* special = m->special_dial_plan();
  return this == special || FSource == special;
}

void TDialPlan::DoOnLoad() {
  TDialPlan_VariableBase::DoOnLoad();
  Reindex();
}

// Reindex comes after the base call because it reads the entries just copied.
void TDialPlan::Assign(const TKDBObject& other) {
  TDialPlan_VariableBase::Assign(other);
  Reindex();
}

// A changed entry gets the conflict tests alone, against the entries before it and against the
// special plan. With null, or a child that is not an entry, the whole plan is gone through and
// each entry also checks itself and its routes.
void TDialPlan::CheckErrors(TErrorProneObject* childChanged) {
  TDialPlan_VariableBase::CheckErrors(childChanged);
  // The special plan is compared with itself once, as the plan being checked.
  const TDialPlan* special = IsSpecial() ? nullptr : CallRoutingModule().special_dial_plan();
  auto conflicts = [&](TDialPlanEntry* e) {
    e->CheckForConflicts(*Plans(), false);
    if (special) e->CheckForConflicts(*special->Plans(), true);
  };
  if (auto* entry = dynamic_cast<TDialPlanEntry*>(childChanged)) {
    conflicts(entry);
    return;
  }
  for (int i = 0; i < Plans()->Count(); ++i) {
    TDialPlanEntry* e = Plans()->GetItem(i);
    conflicts(e);
    e->CheckErrors(nullptr);
  }
}

}  // namespace KDB_CallRouting
