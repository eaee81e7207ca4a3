// Locations, their emergency numbers and routes, IP ranges and the overlap check, and the codec
// exceptions between locations.
#include "CallRoutingSites.h"

#include "KitHeaders.h"

#include <algorithm>
#include <set>

namespace KDB_CallRouting {

namespace {

// Not owned, so whoever installs it must keep it alive until it is replaced. While it is null, the
// user and service conflict checks pass and the index holds only the locations' own ANIs.
const TCallRoutingPeers* gPeers = nullptr;

// Appends item to list (a full list raises through its DoOnOverflow).
template <class T>
T* Append(TKDBObjectList& list, std::unique_ptr<T> item) {
  // Ownership passes to the list only after Add returned an index. On a negative result, or when
  // Add raises, the unique_ptr still frees the item.
  if (list.Add(item.get()) < 0) return nullptr;
  return item.release();
}

// The dialled or transmitted number keeps a character when filtered to "*" and the digits.
bool HasDialChars(const QString& number) {
  // "9-1-1" passes because its digits survive the filter, while "#" or an empty string leaves
  // nothing and fails. The set is static, so it is built on the first call only.
  static const VelmGrid::TCharSet kDial = VelmGrid::TCharSet("*") + VelmGrid::TCharSet::Range('0', '9');
  return !VelmGrid::FilterStr(number, kDial, 0).isEmpty();
}

}  // namespace

// The limit travels in the exception as a number as well as inside the text, so a handler can use
// it without parsing the message. The three list overrides below follow the same pattern.
void TLocationList::DoOnOverflow() {
  throw ELocationListOverflow(MaxSize(), QStringLiteral("You cannot have more than %1 locations.").arg(MaxSize()));
}
void TEmergencyPhoneList::DoOnOverflow() {
  throw EEmergencyListOverflow(MaxSize(),
                               QStringLiteral("The location cannot have more than %1 emergency phones.").arg(MaxSize()));
}
void TEmergencyRouteList::DoOnOverflow() {
  throw EEmergencyListOverflow(MaxSize(),
                               QStringLiteral("The emergency phone cannot have more than %1 routes.").arg(MaxSize()));
}
void TIPRangeList::DoOnOverflow() {
  throw EIPRangeListOverflow(MaxSize(),
                             QStringLiteral("The location cannot have more than %1 IP ranges.").arg(MaxSize()));
}

void SetCallRoutingPeers(const TCallRoutingPeers* peers) { gPeers = peers; }
const TCallRoutingPeers* CallRoutingPeers() { return gPeers; }

// ---- emergency routes -------------------------------------------------------------------------

QString TEmergencyRoute::AsString(bool forSource) const { return route()->AsString(forSource, false, false); }

bool TEmergencyRoute::IsVoiceGroupInUse(TRouteType type, int group, int node) const {
  return route()->IsVoiceGroupInUse(type, group, node);
}

bool TEmergencyRoute::IsITSPInUse(int id) const { return route()->IsITSPInUse(id); }

void TEmergencyRoute::CheckErrors(TErrorProneObject* childChanged) {
  TEmergencyRoute_Base::CheckErrors(childChanged);
  // A single digit or "*" is enough here; the test finds numbers with nothing to dial, not badly
  // formed ones.
  if (!HasDialChars(real_phone)) AddError(new TEmergencyPhoneError(elError, QStringLiteral("Transmitted number is incorrect")));
}

// ---- emergency numbers ------------------------------------------------------------------------

TEmergencyRouteList* TEmergencyPhone::routes() const { return static_cast<TEmergencyRouteList*>(Base_routes); }

// Yields null when the parent is absent or of another type. Callers depend on that: Locations()
// passes the null on and HasNoConflictWithOthers() then has nothing to compare with.
TLocation* TEmergencyPhone::Location() const { return dynamic_cast<TLocation*>(KDBParent()); }

TLocations* TEmergencyPhone::Locations() const {
  TLocation* l = Location();
  return l ? l->Locations() : nullptr;
}

TEmergencyRoute* TEmergencyPhone::AddEmergencyRoute() {
  // The owner is looked up first because it hands out the route id; without it no route is
  // created.
  TLocations* owner = Locations();
  KDBAssert(owner != nullptr, "An emergency number outside the locations");
  auto made = std::unique_ptr<TEmergencyRoute>(static_cast<TEmergencyRoute*>(TEmergencyRoute_Base::CreateInstance(this)));
  made->route()->Set_type(TRouteType::rtInternal);
  TEmergencyRoute* r = Append(*Base_routes, std::move(made));
  if (!r) return nullptr;
  // The id is drawn only after the route has joined the list, so a failed add uses up no number.
  r->em_route_id = owner->GetNextEmRouteID();
  return r;
}

// Looks only for a transmitted number that is missing altogether; CheckErrors applies the stricter
// dial-character test. A number without routes counts as valid.
bool TEmergencyPhone::AreRoutesValid() const {
  for (int i = 0; i < Base_routes->Count(); ++i)
    if (routes()->GetItem(i)->real_phone.isEmpty()) return false;
  return true;
}

// Compares the dialled strings exactly, so "911" and "9-1-1" do not clash. Both numbers of a
// duplicate pair fail the test, each when it is checked itself. A number outside a location has no
// rivals and passes.
bool TEmergencyPhone::HasNoConflictWithOthers() const {
  const TLocation* l = Location();
  if (!l) return true;
  const TEmergencyPhoneList* list = l->emergency_phones();
  for (int i = 0; i < list->Count(); ++i) {
    const TEmergencyPhone* other = list->GetItem(i);
    if (other != this && other->dialed_phone == dialed_phone) return false;
  }
  return true;
}

// Only the first 8 characters are compared: a dialled "123456789" is looked up as "12345678" and
// clashes with a user who has that extension.
bool TEmergencyPhone::HasNoConflictWithUsers() const {
  return !gPeers || !gPeers->HasNativeUserWithExtension(dialed_phone.left(8));
}

bool TEmergencyPhone::HasNoConflictWithSS() const {
  return !gPeers || !gPeers->HasServiceWithExtension(dialed_phone.left(8));
}

// One link of a chain that runs from TLocations through the location and the number to the route,
// each level stopping at its first hit. IsITSPInUse is built the same way.
bool TEmergencyPhone::IsVoiceGroupInUse(TRouteType type, int group, int node) const {
  for (int i = 0; i < Base_routes->Count(); ++i)
    if (routes()->GetItem(i)->IsVoiceGroupInUse(type, group, node)) return true;
  return false;
}

bool TEmergencyPhone::IsITSPInUse(int id) const {
  for (int i = 0; i < Base_routes->Count(); ++i)
    if (routes()->GetItem(i)->IsITSPInUse(id)) return true;
  return false;
}

void TEmergencyPhone::CheckErrors(TErrorProneObject* childChanged) {
  TEmergencyPhone_Base::CheckErrors(childChanged);
  // All routes are checked again whatever childChanged says; the argument reaches only the base
  // class.
  for (int i = 0; i < Base_routes->Count(); ++i) routes()->GetItem(i)->CheckErrors(nullptr);
  // The tests form one chain, so a number gets at most one of these four errors, the earliest that
  // applies. A "#" entered twice is reported as incorrect, not as a duplicate.
  const char* text = nullptr;
  if (!HasDialChars(dialed_phone))
    text = "Emergency phone number is incorrect";
  else if (!HasNoConflictWithOthers())
    text = "Duplicate emergency number within the same location";
  else if (!HasNoConflictWithUsers())
    text = "Emergency number duplicates user's extension";
  else if (!HasNoConflictWithSS())
    text = "Emergency number duplicates system service extension";
  if (text) AddError(new TEmergencyPhoneError(elError, QString::fromLatin1(text)));
}

// A number without routes still takes one row: numbers with 0, 2 and 3 routes give 1 + 2 + 3 = 6
// rows.
int TEmergencyPhoneList::DisplayRowCount() const {
  int rows = 0;
  for (int i = 0; i < Count(); ++i) rows += std::max(1, GetItem(i)->Base_routes->Count());
  return rows;
}

// ---- IP ranges --------------------------------------------------------------------------------

QString TIPRange::AsString() const {
  // An nml of -1 marks a range given by its two ends. With any other value the range is first plus
  // a prefix length, and last is not read.
  if (nml == -1) return NumIpAddrToString(quint32(first)) + QStringLiteral(" - ") + NumIpAddrToString(quint32(last));
  return NumIpAddrToString(quint32(first)) + QLatin1Char('/') + QString::number(nml);
}

bool TIPRange::IsValid() const {
  const quint32 f = quint32(first);
  if (nml == -1) return f != 0 && quint32(last) >= f;
  const quint32 mask = NML2SubnetMask(nml & 0xFF);
  return IsValidNetMask(mask) && f != 0 && (f & ~mask) == 0;
}

// One bad range fails the whole list, which also keeps the location out of the overlap check. An
// empty list is valid.
bool TIPRangeList::AreRangesValid() const {
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->IsValid()) return false;
  return true;
}

// Turns each range into an opening and a closing bound and sorts them for the sweep in
// CheckIntersections. The bounds store indexes into the location list, and the list is held by
// reference, so it must neither change nor go away before the sweep has run.
TIPRangeChecker::TIPRangeChecker(const TLocationList& locations) : FLocations(locations) {
  // The first pass only sizes the vector. It applies the same validity filter as the second, so
  // the reservation fits exactly.
  std::size_t bounds = 0;
  for (int i = 0; i < locations.Count(); ++i) {
    const TIPRangeList* ranges = locations.GetItem(i)->ip_ranges();
    if (ranges->AreRangesValid()) bounds += 2 * std::size_t(ranges->Count());
  }
  FBounds.reserve(bounds);
  for (int i = 0; i < locations.Count(); ++i) {
    const TIPRangeList* ranges = locations.GetItem(i)->ip_ranges();
    if (!ranges->AreRangesValid()) continue;
    for (int k = 0; k < ranges->Count(); ++k) {
      const TIPRange* r = ranges->GetItem(k);
      quint32 low = quint32(r->first), high = quint32(r->last);
      if (r->nml != -1) {
        const quint32 mask = NML2SubnetMask(r->nml & 0xFF);
        low &= mask;
        high = low | ~mask;
      }
      FBounds.push_back({low, true, i});
      FBounds.push_back({high, false, i});
    }
  }
  // By value; at equal values openings first, so ranges touching at one address overlap.
  std::sort(FBounds.begin(), FBounds.end(), [](const TBound& a, const TBound& b) {
    if (a.value != b.value) return a.value < b.value;
    if (a.opening != b.opening) return a.opening;
    // std::sort promises no order among equal elements. Ranking by location index as well keeps
    // the location named in each message the same from run to run.
    return a.location < b.location;
  });
}

// Walks the sorted bounds while keeping the set of locations that have a range open. Take location
// 0 with addresses 1 to 5 and location 1 with 4 to 8: at 4 location 1 opens while 0 is still
// active, so each is recorded as the other's conflict and both get an error naming the other.
void TIPRangeChecker::CheckIntersections() {
  // With no bounds the result stays empty instead of being filled with -1, so Conflicts() may have
  // fewer entries than there are locations.
  if (FBounds.empty()) return;
  const std::size_t n = std::size_t(FLocations.Count());
  FConflicts.assign(n, -1);
  FLocationStates.assign(n, 0);
  FActiveLocations = 0;
  std::set<int> active;
  for (const TBound& b : FBounds) {
    const std::size_t l = std::size_t(b.location);
    if (b.opening) {
      // Only a location's first open range makes it active; further ranges of its own just raise
      // the counter. With ranges 1 to 5 and 3 to 8 the counter goes 1, 2, 1, 0 and the location
      // leaves the set at 8.
      if (FLocationStates[l] == 0) {
        ++FActiveLocations;
        if (!active.empty()) {
          // One partner is kept per location, and the active one with the lowest index is used. If
          // 0, 1 and 2 open in turn and all overlap, 0 ends up naming 2, while 1 and 2 both name
          // 0. Each location in an overlap still gets some partner.
          const int other = *active.begin();
          FConflicts[std::size_t(other)] = b.location;
          FConflicts[l] = other;
        }
        active.insert(b.location);
      }
      ++FLocationStates[l];
    } else if (--FLocationStates[l] == 0) {
      --FActiveLocations;
      active.erase(b.location);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (FConflicts[i] < 0) continue;
    TLocation* loc = FLocations.GetItem(int(i));
    loc->AddError(new TLocationError(elError, QStringLiteral("IP range overlaps with IP range of location %1")
                                         .arg(FLocations.GetItem(FConflicts[i])->name)));
  }
}

// ---- locations --------------------------------------------------------------------------------

TEmergencyPhoneList* TLocation::emergency_phones() const {
  // The cast is unchecked and holds only if the list was created as the hand-written class; the
  // other list accessors here rest on the same condition.
  return static_cast<TEmergencyPhoneList*>(Base_emergency_phones);
}
TIPRangeList* TLocation::ip_ranges() const { return static_cast<TIPRangeList*>(Base_ip_ranges); }

DB_ID TLocation::LocationID() const { return DB_ID{0, location_id}; }

TLocations* TLocation::Locations() const { return dynamic_cast<TLocations*>(KDBParent()); }

TEmergencyPhone* TLocation::AddEmergencyPhone() {
  TLocations* owner = Locations();
  KDBAssert(owner != nullptr, "A location outside the locations");
  auto made = std::unique_ptr<TEmergencyPhone>(static_cast<TEmergencyPhone*>(TEmergencyPhone_Base::CreateInstance(this)));
  TEmergencyPhone* p = Append(*Base_emergency_phones, std::move(made));
  if (!p) return nullptr;
  // Drawn from the counter of the owning TLocations, so ids of emergency numbers are unique across
  // all locations, not just within this one.
  p->em_phone_id = owner->GetNextEmPhoneID();
  return p;
}

bool TLocation::HasRouteWithNumber(const QString& number) const {
  for (int i = 0; i < Base_emergency_phones->Count(); ++i)
    if (emergency_phones()->GetItem(i)->dialed_phone == number) return true;
  return false;
}

// The index receives plain pointers to the numbers, so its entries must be dropped before a number
// is deleted. Numbers are filed as they stand, empty ones included.
void TLocation::CollectEmergencyNumbers(TIndexBase& index) const {
  for (int i = 0; i < Base_emergency_phones->Count(); ++i) {
    TEmergencyPhone* p = emergency_phones()->GetItem(i);
    index.AddObject(p->dialed_phone, p);
  }
}

bool TLocation::IsVoiceGroupInUse(TRouteType type, int group, int node) const {
  for (int i = 0; i < Base_emergency_phones->Count(); ++i)
    if (emergency_phones()->GetItem(i)->IsVoiceGroupInUse(type, group, node)) return true;
  return false;
}

bool TLocation::IsITSPInUse(int id) const {
  for (int i = 0; i < Base_emergency_phones->Count(); ++i)
    if (emergency_phones()->GetItem(i)->IsITSPInUse(id)) return true;
  return false;
}

// Checks the name, the emergency numbers, the IP ranges and finally the ANI against the owner's
// DID index. Overlaps with other locations' ranges are left to TLocations::CheckErrors, which sees
// the whole list.
void TLocation::CheckErrors(TErrorProneObject* childChanged) {
  TLocation_Base::CheckErrors(childChanged);
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) AddError(new TLocationError(elError, QStringLiteral("Name of location is blank.")));
  TLocations* owner = Locations();
  if (owner) {
    const TLocationList* list = owner->Locations();
    for (int i = 0; i < list->Count(); ++i) {
      const TLocation* other = list->GetItem(i);
      // Names are compared trimmed but with their case kept: "Main " and "Main" clash, "main" does
      // not. One error is added for each other location of that name.
      if (other != this && other->name.trimmed() == trimmed)
        AddError(new TLocationError(elError, QStringLiteral("Duplicate location name")));
    }
  }
  // When one child changed, only that child is checked again; the full pass over the numbers, with
  // the test for having none, runs when childChanged is null.
  if (childChanged) {
    childChanged->CheckErrors(nullptr);
  } else {
    if (Base_emergency_phones->Count() == 0)
      AddError(new TLocationError(elError, QStringLiteral("No emergency service number is configured for location")));
    for (int i = 0; i < Base_emergency_phones->Count(); ++i) emergency_phones()->GetItem(i)->CheckErrors(nullptr);
  }
  if (!ip_ranges()->AreRangesValid()) AddError(new TLocationError(elError, QStringLiteral("IP range of location is not valid")));

  const QString ani = ANI.trimmed();
  if (ani.isEmpty() || !owner) return;
  // The index is only as fresh as the last rebuild. TLocations::CheckErrors rebuilds it before it
  // comes here; a direct call on one location works with whatever was filed earlier.
  const TStrIndexItem* item = owner->DIDIndex.FindItem(ani);
  if (!item) return;
  for (int i = 0; i < item->Count(); ++i) {
    const void* object = item->GetObject(i);
    // This location's own ANI is in the index too, filed under its pointer, and would otherwise be
    // reported as a duplicate of itself.
    if (object == this) continue;
    const QString number = item->GetString(i);
    int tail = 0;
    if (CompareDIDsEx(ani, number, tail) != 0) continue;  // same group, but not a tail of each other
    const TLocations::TDIDOwner* who = owner->DIDOwner(object);
    // An object without an owner record is still reported, as a system service named "Unknown".
    const TLocations::TDIDOwnerKind kind = who ? who->Kind : TLocations::TDIDOwnerKind::Service;
    const QString whoName = who ? who->Name : QStringLiteral("Unknown");
    // tail > 0: the ANI is the longer number, so the other number is its tail.
    const char* format = nullptr;
    // The sign of tail picks the wording. If this ANI is 5551234 and the other number 1234, tail
    // is positive and the other number matches the last digits of this ANI; with the two swapped
    // it is negative, and 0 means they are equal.
    switch (kind) {
      case TLocations::TDIDOwnerKind::Service:
        format = tail > 0   ? "DID \"%1\" of System Service \"%2\" matches the last digits of this ANI"
                 : tail == 0 ? "ANI Duplicates DID \"%1\" of System Service \"%2\""
                             : "ANI matches the last digits of DID \"%1\" of System Service \"%2\"";
        break;
      case TLocations::TDIDOwnerKind::Location:
        format = tail > 0   ? "ANI \"%1\" of Location \"%2\" matches the last digits of this ANI"
                 : tail == 0 ? "ANI Duplicates ANI \"%1\" of Location \"%2\""
                             : "ANI matches the last digits of ANI \"%1\" of Location \"%2\"";
        break;
      case TLocations::TDIDOwnerKind::User:
        format = tail > 0   ? "DID \"%1\" of Velm User \"%2\" matches the last digits of this ANI"
                 : tail == 0 ? "ANI Duplicates DID \"%1\" of Velm User \"%2\""
                             : "ANI matches the last digits of DID \"%1\" of Velm User \"%2\"";
        break;
    }
    // The two-argument arg() fills both places in one pass, so a "%1" inside a name is not
    // replaced by mistake.
    AddError(new TLocationError(elError, QString::fromLatin1(format).arg(number, whoName)));
  }
}

TLocations::~TLocations() = default;

TLocationList* TLocations::Locations() const { return static_cast<TLocationList*>(Base_locations); }

TLocation* TLocations::AddLocation(const QString& name, const QString& timezone) {
  auto made = std::unique_ptr<TLocation>(static_cast<TLocation*>(TLocation_Base::CreateInstance(this)));
  made->name = name;
  made->timezone = timezone;
  TLocation* l = Append(*Base_locations, std::move(made));
  if (!l) return nullptr;
  // As with numbers and routes, the id is given only once the location is in the list. The name is
  // not tested here; a blank or repeated one shows up in CheckErrors.
  l->location_id = GetNextLocationID();
  return l;
}

TLocation* TLocations::AddLocation2(const QString& name, const QString& timezone, const QString& parkPattern) {
  TLocation* l = AddLocation(name, timezone);
  l->free_range_park_auto_mask = parkPattern;
  return l;
}

// A pointer that is not in the list is ignored. The id of a deleted location is not handed out
// again, since the counter only grows.
void TLocations::DeleteLocation(TLocation* location) {
  const int i = Base_locations->IndexOf(location);
  if (i >= 0) Base_locations->Delete(i);
}

TLocation* TLocations::GetLocationById(int id) const {
  for (int i = 0; i < Base_locations->Count(); ++i)
    if (Locations()->GetItem(i)->location_id == id) return Locations()->GetItem(i);
  return nullptr;
}

// Only dbID takes part in the lookup; the rest of the key is ignored.
TLocation* TLocations::GetLocationByDBId(const DB_ID& id) const { return GetLocationById(id.dbID); }

// Equality follows the collation of the current locale, and unlike the duplicate check the names
// are not trimmed. The result is a list index, not a location id.
int TLocations::GetLocationIndexByName(const QString& name) const {
  for (int i = 0; i < Base_locations->Count(); ++i)
    if (QString::localeAwareCompare(Locations()->GetItem(i)->name, name) == 0) return i;
  return -1;
}

TLocation* TLocations::GetLocationByName(const QString& name) const {
  const int i = GetLocationIndexByName(name);
  return i < 0 ? nullptr : Locations()->GetItem(i);
}

QString TLocations::GetNameByIntId(int id) const {
  const TLocation* l = GetLocationById(id);
  return l ? l->name : QString();
}

// The strings carry plain pointers to the locations, so the list must be refilled after a location
// is deleted.
void TLocations::GetLocationNames(qtvcl::StringList& strings) const {
  strings.Clear();
  for (int i = 0; i < Base_locations->Count(); ++i) strings.AddObject(Locations()->GetItem(i)->name, Locations()->GetItem(i));
}

// If several locations are flagged, the first in the list wins. Null means none is flagged, which
// DefaultLocationName turns into a visible text.
TLocation* TLocations::DefaultLocation() const {
  for (int i = 0; i < Base_locations->Count(); ++i)
    if (Locations()->GetItem(i)->is_default) return Locations()->GetItem(i);
  return nullptr;
}

QString TLocations::DefaultLocationName() const {
  const TLocation* l = DefaultLocation();
  return l ? l->name : QStringLiteral("Invalid location");
}

// The counters hold the highest id in use, so the increment comes first: after 7 the next id is 8.
// DoOnLoad brings them up to the loaded data.
int TLocations::GetNextLocationID() { return ++max_location_id; }
int TLocations::GetNextEmPhoneID() { return ++max_em_phone_id; }
int TLocations::GetNextEmRouteID() { return ++max_em_route_id; }

bool TLocations::HasRouteWithNumber(const QString& number) const {
  for (int i = 0; i < Base_locations->Count(); ++i)
    if (Locations()->GetItem(i)->HasRouteWithNumber(number)) return true;
  return false;
}

void TLocations::CollectEmergencyNumbers(TIndexBase& index) const {
  for (int i = 0; i < Base_locations->Count(); ++i) Locations()->GetItem(i)->CollectEmergencyNumbers(index);
}

bool TLocations::IsVoiceGroupInUse(TRouteType type, int group, int node) const {
  for (int i = 0; i < Base_locations->Count(); ++i)
    if (Locations()->GetItem(i)->IsVoiceGroupInUse(type, group, node)) return true;
  return false;
}

bool TLocations::IsITSPInUse(int id) const {
  for (int i = 0; i < Base_locations->Count(); ++i)
    if (Locations()->GetItem(i)->IsITSPInUse(id)) return true;
  return false;
}

// Both containers refer to the same objects by address and must be emptied together; otherwise an
// index entry could be matched with the owner record of an earlier object.
void TLocations::ClearIndexes() {
  DIDIndex.Clear();
  FDIDOwners.clear();
}

void TLocations::CollectIndexes() {
  if (gPeers)
    gPeers->CollectDIDs([this](const QString& number, const void* object, TDIDOwnerKind kind, const QString& name) {
      // An object whose numbers are all empty gets no owner record either.
      if (number.isEmpty()) return;
      DIDIndex.AddObject(number, const_cast<void*>(object));
      // Keyed by object, not by number: a user with a voice and a fax DID has two index entries
      // but one owner record.
      FDIDOwners[object] = TDIDOwner{kind, name};
    });
  CollectIndexesTo(DIDIndex);
  for (int i = 0; i < Base_locations->Count(); ++i) {
    const TLocation* l = Locations()->GetItem(i);
    FDIDOwners[l] = TDIDOwner{TDIDOwnerKind::Location, l->name};
  }
}

// CollectIndexes only adds, so running it without the clearing step would file the same numbers
// twice.
void TLocations::ReBuildIndexes() {
  ClearIndexes();
  CollectIndexes();
}

void TLocations::CollectIndexesTo(TDIDIndex& index) const {
  for (int i = 0; i < Base_locations->Count(); ++i) {
    TLocation* l = Locations()->GetItem(i);
    // Trimmed in the same way as in TLocation::CheckErrors; the two must agree, or a lookup would
    // miss the filed number.
    const QString ani = l->ANI.trimmed();
    if (!ani.isEmpty()) index.AddObject(ani, l);
  }
}

// The result points into FDIDOwners and must not be kept beyond the next ClearIndexes.
const TLocations::TDIDOwner* TLocations::DIDOwner(const void* object) const {
  auto it = FDIDOwners.find(object);
  return it == FDIDOwners.end() ? nullptr : &it->second;
}

// Raises the three id counters to the highest ids found in the loaded data, so new objects cannot
// repeat one. Location ids 3, 9 and 5 leave the counter at 9 and the next location gets 10.
// std::max also means that a later load never lowers a counter.
void TLocations::DoOnLoad() {
  TLocations_Base::DoOnLoad();
  for (int i = 0; i < Base_locations->Count(); ++i) {
    const TLocation* l = Locations()->GetItem(i);
    max_location_id = std::max(max_location_id, l->location_id);
    for (int k = 0; k < l->Base_emergency_phones->Count(); ++k) {
      const TEmergencyPhone* p = l->emergency_phones()->GetItem(k);
      max_em_phone_id = std::max(max_em_phone_id, p->em_phone_id);
      for (int r = 0; r < p->Base_routes->Count(); ++r)
        max_em_route_id = std::max(max_em_route_id, p->routes()->GetItem(r)->em_route_id);
    }
  }
}

void TLocations::CheckErrors(TErrorProneObject* childChanged) {
  TLocations_Base::CheckErrors(childChanged);
  // Must come before the locations are checked, because their ANI test reads the index and the
  // owner records.
  ReBuildIndexes();
  if (childChanged) {
    childChanged->CheckErrors(nullptr);
  } else {
    for (int i = 0; i < Base_locations->Count(); ++i) Locations()->GetItem(i)->CheckErrors(nullptr);
  }
  // The overlap check covers all locations even when a single child changed, since one edited
  // range can collide with any of the others.
  TIPRangeChecker checker(*Locations());
  checker.CheckIntersections();
}

// ---- codec exceptions -------------------------------------------------------------------------

bool TSpecialCodec::IsValidLocationId(int id) {
  // An id of 0 stands for no location and needs no lookup. Other ids are searched in the module's
  // own location list, so the id of a deleted location counts as invalid.
  return id != 0 && CallRoutingModule().locations()->GetLocationById(id) != nullptr;
}

// First is compared with first and second with second. Exceptions with an unset location are never
// equal, so two unfinished ones are reported as incomplete but not as duplicates.
bool TSpecialCodec::LocationsEquals(const TSpecialCodec& other) const {
  return first_location == other.first_location && second_location == other.second_location && first_location != 0 &&
         second_location != 0 && other.first_location != 0 && other.second_location != 0;
}

// Resets ids whose location no longer exists to 0. CheckErrors then reports that side as
// incomplete until a location is chosen again.
void TSpecialCodec::FixPhantomLocations() {
  if (!IsValidLocationId(first_location)) first_location = 0;
  if (!IsValidLocationId(second_location)) second_location = 0;
}

void TSpecialCodec::AddSimpleErr(const QString& text, bool condition) {
  if (condition) AddError(new TSpecialCodecError(elError, text));
}

// The three tests are independent, so an untouched exception collects all three errors at once.
void TSpecialCodec::CheckErrors(TErrorProneObject* childChanged) {
  TSpecialCodec_Base::CheckErrors(childChanged);
  AddSimpleErr(QStringLiteral("Incomplete Location 1 "), !IsValidLocationId(first_location));
  AddSimpleErr(QStringLiteral("Incomplete Location 2"), !IsValidLocationId(second_location));
  AddSimpleErr(QStringLiteral("Incomplete Codec Profile"), codec_profile_id == 0);
}

TSpecialCodecList::TSpecialCodecList(TKDBObject* parent, int maxSize)
    : TSpecialCodecList_Base(parent, maxSize), FGlobalError(std::make_unique<TErrorProneObject>(nullptr)) {}

TSpecialCodecList::~TSpecialCodecList() = default;

void TSpecialCodecList::CheckErrors() {
  TSpecialCodecList_Base::CheckErrors();
  FGlobalError->ClearErrors();
  // Duplicates are filed on the items before HasErrorInItems looks at them, so a duplicate alone
  // is enough to raise the list-wide error.
  CheckDuplicates();
  if (HasErrorInItems())
    FGlobalError->AddError(
        new TSpecialCodecError(elError, QStringLiteral("Apply function is blocked until you fix errors in Exceptions list")));
}

// Each pair is visited once and both sides get the error. With three equal exceptions the pairs
// are 0-1, 0-2 and 1-2, so each carries it twice.
void TSpecialCodecList::CheckDuplicates() {
  for (int i = 0; i < Count(); ++i)
    for (int k = i + 1; k < Count(); ++k)
      if (GetItem(i)->LocationsEquals(*GetItem(k))) {
        const QString text = QStringLiteral("Exception has duplicate with same locations");
        GetItem(i)->AddError(new TSpecialCodecError(elError, text));
        GetItem(k)->AddError(new TSpecialCodecError(elError, text));
      }
}

bool TSpecialCodecList::HasErrorInItems() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->HasErrors()) return true;
  return false;
}

// An exception's own errors take precedence; the list-wide one is given only when the exception is
// null or has none.
bool TSpecialCodecList::GetErrors(qtvcl::StringList& strings, const TSpecialCodec* exception) const {
  if (exception && exception->HasErrors()) {
    exception->GetErrors(strings);
    return true;
  }
  // The caller's list may already hold lines, so success is judged by growth and not by the list
  // being non-empty.
  const int before = strings.Count();
  FGlobalError->GetErrors(strings);
  return strings.Count() > before;
}

// Searches from the end, so among several exceptions that mention the location on either side the
// last in the list is returned.
TSpecialCodec* TSpecialCodecList::GetCodecWithLocationID(int id) const {
  for (int i = Count() - 1; i >= 0; --i) {
    TSpecialCodec* c = GetItem(i);
    if (c->first_location == id || c->second_location == id) return c;
  }
  return nullptr;
}

void TSpecialCodecList::FixPhantomLocations() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->FixPhantomLocations();
}

TSpecialCodecList* TLocationCodecs::Exceptions() const { return static_cast<TSpecialCodecList*>(Base_exceptions); }

TSpecialCodec* TLocationCodecs::GetCodecWithLocationID(int id) const { return Exceptions()->GetCodecWithLocationID(id); }

bool TLocationCodecs::GetErrors(qtvcl::StringList& strings, const TSpecialCodec* exception) const {
  return Exceptions()->GetErrors(strings, exception);
}

void TLocationCodecs::FixPhantomLocations() { Exceptions()->FixPhantomLocations(); }

void TLocationCodecs::CheckErrors(TErrorProneObject* childChanged) {
  TLocationCodecs_Base::CheckErrors(childChanged);
  // The list has no check for a single child, so it is checked as a whole whichever exception
  // changed.
  Exceptions()->CheckErrors();
}

}  // namespace KDB_CallRouting
