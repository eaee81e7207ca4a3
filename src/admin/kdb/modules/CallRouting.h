// The hand-written call-routing classes that the program uses in place of the generated ones,
// and the call-routing module with its options and change messages.
#pragma once

#include "KDBMirror_CallRouting.h"

#include "common/StrIndex.h"
#include "qtvcl/StringList.h"
#include "qtvcl/TextRules.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace KDB_CallRouting {

class TLocation;
class TLocations;

// ---- errors shared by the call-routing classes ----------------------------------------------

// A dial plan's list is full: an array overflow with the dial plan's own text.
class EDialPlanListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};
// The other full lists likewise, each in its owner's words.
class EEmergencyListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};
class EIPRangeListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};
class ELocationListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};
class EITSPListOverflow : public EKDBArrayOverflow {
public:
  using EKDBArrayOverflow::EKDBArrayOverflow;
};
// A route that names nothing (an unknown ITSP, location, group, node or service).
class EInvalidRoute : public EKDBError {
public:
  using EKDBError::EKDBError;
};

// Input errors of the call-routing objects.
class TDialPlanError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};
class TEmergencyPhoneError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};
class TLocationError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};
class TSpecialCodecError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};
class TITSPConfigBaseError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};
class TITSPConfigRealmError : public TITSPConfigBaseError {
public:
  using TITSPConfigBaseError::TITSPConfigBaseError;
};
class TITSP;
class TITSPConfigServersError : public TITSPConfigBaseError {
public:
  using TITSPConfigBaseError::TITSPConfigBaseError;
  // The ITSP the error was filed on (none before it is filed).
  TITSP* Owner() const;
};
class TITSPConfigITSPError : public TITSPConfigServersError {
public:
  using TITSPConfigServersError::TITSPConfigServersError;
};
class TITSPConfigSIPError : public TITSPConfigServersError {
public:
  using TITSPConfigServersError::TITSPConfigServersError;
};

// An input error of class E with a text formatted like Format (%s, %d, ...).
template <class E>
E* CreateRoutingError(TErrorLevel level, const QString& format, const QVariantList& args = {}) {
  return new E(level, args.isEmpty() ? format : qtvcl::TextRules::Format(format, args));
}

// Which ends of a dial-plan entry a voice-group usage test looks at.
enum TEndpointType { etSource = 0, etDestination = 1 };
using TEndpoints = std::uint8_t;  // bit set of TEndpointType
constexpr TEndpoints EndpointSet(std::initializer_list<TEndpointType> ends) {
  TEndpoints s = 0;
  for (auto e : ends) s = TEndpoints(s | (1u << e));
  return s;
}
constexpr bool HasEndpoint(TEndpoints set, TEndpointType e) { return (set >> e) & 1u; }

// What routes learn of a system service and of a user from the program's lists (through the
// installed TCallRoutingPeers); none installed, a service or user names nothing.
struct TSystemServiceRef {
  bool IsAutoAttendant = false;
  QString PlanName;
};
struct TUserPhones {
  QString HomePhone, CellPhone;
};

// ---- routes ----------------------------------------------------------------------------------

// One end of a call: a kind and the one value the kind selects.
class TRoute : public TRoute_Base {
  VELM_KDB_OBJECT(TRoute)
public:
  explicit TRoute(TKDBObject* parent);

  // The display text; raiseIfInvalid raises EInvalidRoute for a route that names nothing.
  QString AsString(bool forSource, bool forExternal = false, bool raiseIfInvalid = false) const;
  bool IsVoiceGroupInUse(TRouteType type, std::int32_t group, std::int32_t node) const;
  bool IsITSPInUse(std::int32_t id) const;
  bool IsFaxService() const { return Get_type() == TRouteType::rtVelmFAX; }
  TRouteType PSTNType() const;
  std::int32_t PSTNGroup() const;
  bool IsExternal() const;
  // Whether two calling sides may match the same call.
  bool IsOverlapped(const TRoute& other) const;
};

// The display name a route's text starts from.
QString RouteTypeName(TRouteType type);

class TITSP : public TITSP_Base {
  VELM_KDB_OBJECT(TITSP)
  using TITSP_Base::TITSP_Base;
  // Marks an entry added in the current edit (for the windows; never stored).
  bool IsNew = false;
  // A new server {empty address, port 5060} appended; none when the list refuses it.
  TSIPServer* CreateServer();
};

class TITSPList : public TITSPList_Base {
  VELM_KDB_LIST(TITSPList)
  using TITSPList_Base::TITSPList_Base;
  TITSP* GetItem(int index) const { return static_cast<TITSP*>(Items(index)); }
  TITSP* operator[](int index) const { return GetItem(index); }

protected:
  void DoOnOverflow() override;
};

class TDialPlanEntry;

class TDialPlanRoute : public TDialPlanRoute_Base {
  VELM_KDB_OBJECT(TDialPlanRoute)
public:
  using TDialPlanRoute_Base::TDialPlanRoute_Base;
  TRoute* route() const { return static_cast<TRoute*>(Base_route); }
  // The entry that holds this route (none while it is not in an entry's list).
  TDialPlanEntry* Entry() const;
  // False when the route names nothing (its destination text raises EInvalidRoute).
  bool IsValid() const;
  // Files "Invalid destination route" when the route is not valid.
  void CheckPhantom();
  void CheckErrors(TErrorProneObject* childChanged) override;
};

class TDialPlanRouteList : public TDialPlanRouteList_Base {
  VELM_KDB_LIST(TDialPlanRouteList)
public:
  using TDialPlanRouteList_Base::TDialPlanRouteList_Base;
  TDialPlanRoute* GetItem(int index) const { return static_cast<TDialPlanRoute*>(Items(index)); }
  TDialPlanRoute* operator[](int index) const { return GetItem(index); }

protected:
  // Raises EDialPlanListOverflow.
  void DoOnOverflow() override;
};

class TDialPlan;
class TDialPlanEntryList;

class TDialPlanEntry : public TDialPlanEntry_Base {
  VELM_KDB_OBJECT(TDialPlanEntry)
public:
  explicit TDialPlanEntry(TKDBObject* parent);
  ~TDialPlanEntry() override;

  int Number() const { return FNumber; }
  void SetNumber(int number) { FNumber = number; }
  TRoute* Source() const { return static_cast<TRoute*>(Base_source); }
  TDialPlanRouteList* DPRoutes() const { return static_cast<TDialPlanRouteList*>(Base_routes); }
  TDialPlanRoute* DPRoute(int index) const;
  TRoute* Routes(int index) const { return DPRoute(index)->route(); }
  int RouteCount() const;
  const QString& Pattern() const { return pattern; }
  // Sets the pattern and compiles its image.
  void SetPattern(const QString& value);
  // The plan that holds this entry (none while it is not in a plan).
  TDialPlan* Parent() const;

  // A new route of this entry with the plan's next route id, not yet in the list.
  TDialPlanRoute* MakeNewRoute();
  // A new route of kind rtInternal, appended; EDialPlanListOverflow past four routes.
  TDialPlanRoute* AddRoute();
  void DeleteRoutesExceptOne(int index);
  void RouteMove(TDialPlanRoute* route, int distance);
  TDialPlanRoute* GetDPRouteByID(std::int32_t id) const;
  bool IsInternal() const;
  TRouteType FirstRouteType() const;
  bool IsConsistent(TRouteType type) const;
  bool IsDuplicateRoutes() const;
  bool IsVoiceGroupInUse(TRouteType type, std::int32_t group, TEndpoints endpoints, std::int32_t node) const;
  bool MatchesPhone(const QString& number) const;
  // The same for a number already in the patterns' code page (ended by a zero byte), converted
  // once for many entries.
  bool MatchesAnsiPhone(const char* number) const;
  QString SpecialName() const;
  // Warns about entries before this one in the list that hide it.
  void CheckForConflicts(const TDialPlanEntryList& list, bool special);

  void DoOnLoad() override;
  void CheckErrors(TErrorProneObject* childChanged) override;

private:
  // The compiled image of the pattern, rebuilt when the pattern changed since.
  void* Image() const;
  int FNumber = 0;
  mutable void* FImage = nullptr;
  mutable QString FImagePattern;
  mutable bool FImageBuilt = false;
};

class TDialPlanEntryList : public TDialPlanEntryList_Base {
  VELM_KDB_LIST(TDialPlanEntryList)
public:
  using TDialPlanEntryList_Base::TDialPlanEntryList_Base;
  TDialPlanEntry* GetItem(int index) const { return static_cast<TDialPlanEntry*>(Items(index)); }
  TDialPlanEntry* operator[](int index) const { return GetItem(index); }

protected:
  // Raises EDialPlanListOverflow.
  void DoOnOverflow() override;
};

class TVelmWrenSurvive;

class TSlaveCallRouting : public TSlaveCallRouting_Base {
  VELM_KDB_OBJECT(TSlaveCallRouting)
public:
  using TSlaveCallRouting_Base::TSlaveCallRouting_Base;
  TVelmWrenSurvive* survive() const;
};

class TSlaveCallRoutingList : public TSlaveCallRoutingList_Base {
  VELM_KDB_LIST(TSlaveCallRoutingList)
  using TSlaveCallRoutingList_Base::TSlaveCallRoutingList_Base;
  TSlaveCallRouting* GetItem(int index) const { return static_cast<TSlaveCallRouting*>(Items(index)); }
  TSlaveCallRouting* operator[](int index) const { return GetItem(index); }
};

class TEmergencyRoute : public TEmergencyRoute_Base {
  VELM_KDB_OBJECT(TEmergencyRoute)
  using TEmergencyRoute_Base::TEmergencyRoute_Base;
  TRoute* route() const { return static_cast<TRoute*>(Base_route); }
  QString AsString(bool forSource) const;
  bool IsVoiceGroupInUse(TRouteType type, int group, int node) const;
  bool IsITSPInUse(int id) const;
  void CheckErrors(TErrorProneObject* childChanged) override;
};

class TEmergencyRouteList : public TEmergencyRouteList_Base {
  VELM_KDB_LIST(TEmergencyRouteList)
  using TEmergencyRouteList_Base::TEmergencyRouteList_Base;
  TEmergencyRoute* GetItem(int index) const { return static_cast<TEmergencyRoute*>(Items(index)); }
  TEmergencyRoute* operator[](int index) const { return GetItem(index); }

protected:
  void DoOnOverflow() override;
};

class TEmergencyPhone : public TEmergencyPhone_Base {
  VELM_KDB_OBJECT(TEmergencyPhone)
  using TEmergencyPhone_Base::TEmergencyPhone_Base;
  TEmergencyRouteList* routes() const;
  // The location holding this number, and the locations above it (none for a loose object).
  TLocation* Location() const;
  TLocations* Locations() const;
  // A new route (next emergency-route id, type rtInternal) appended.
  TEmergencyRoute* AddEmergencyRoute();
  bool AreRoutesValid() const;
  bool HasNoConflictWithOthers() const;
  bool HasNoConflictWithUsers() const;
  bool HasNoConflictWithSS() const;
  bool IsVoiceGroupInUse(TRouteType type, int group, int node) const;
  bool IsITSPInUse(int id) const;
  void CheckErrors(TErrorProneObject* childChanged) override;
};

class TEmergencyPhoneList : public TEmergencyPhoneList_Base {
  VELM_KDB_LIST(TEmergencyPhoneList)
  using TEmergencyPhoneList_Base::TEmergencyPhoneList_Base;
  TEmergencyPhone* GetItem(int index) const { return static_cast<TEmergencyPhone*>(Items(index)); }
  TEmergencyPhone* operator[](int index) const { return GetItem(index); }
  // One grid row per route, at least one per number.
  int DisplayRowCount() const;

protected:
  void DoOnOverflow() override;
};

// nml -1: the range first..last; otherwise the subnet of first with prefix length nml.
class TIPRange : public TIPRange_Base {
  VELM_KDB_OBJECT(TIPRange)
  using TIPRange_Base::TIPRange_Base;
  QString AsString() const;
  bool IsValid() const;
};

class TIPRangeList : public TIPRangeList_Base {
  VELM_KDB_LIST(TIPRangeList)
  using TIPRangeList_Base::TIPRangeList_Base;
  TIPRange* GetItem(int index) const { return static_cast<TIPRange*>(Items(index)); }
  TIPRange* operator[](int index) const { return GetItem(index); }
  TIPRange* IPRanges(int index) const { return GetItem(index); }
  bool AreRangesValid() const;

protected:
  void DoOnOverflow() override;
};

class TLocation : public TLocation_Base {
  VELM_KDB_OBJECT(TLocation)
  using TLocation_Base::TLocation_Base;
  TEmergencyPhoneList* emergency_phones() const;
  TIPRangeList* ip_ranges() const;
  // The null id's box number with location_id as record number.
  DB_ID LocationID() const;
  TLocations* Locations() const;
  // A new emergency number (next emergency-number id) appended.
  TEmergencyPhone* AddEmergencyPhone();
  bool HasRouteWithNumber(const QString& number) const;
  // Files every emergency number with its TEmergencyPhone.
  void CollectEmergencyNumbers(TIndexBase& index) const;
  bool IsVoiceGroupInUse(TRouteType type, int group, int node) const;
  bool IsITSPInUse(int id) const;
  void CheckErrors(TErrorProneObject* childChanged) override;
};

class TLocationList : public TLocationList_Base {
  VELM_KDB_LIST(TLocationList)
  using TLocationList_Base::TLocationList_Base;
  TLocation* GetItem(int index) const { return static_cast<TLocation*>(Items(index)); }
  TLocation* operator[](int index) const { return GetItem(index); }

protected:
  void DoOnOverflow() override;
};

class TSpecialCodec : public TSpecialCodec_Base {
  VELM_KDB_OBJECT(TSpecialCodec)
  using TSpecialCodec_Base::TSpecialCodec_Base;
  // Not 0 and a location of the module's current locations.
  static bool IsValidLocationId(int id);
  // Same first and same second location, none of the four ids 0.
  bool LocationsEquals(const TSpecialCodec& other) const;
  // Location ids that name no current location become 0.
  void FixPhantomLocations();
  void AddSimpleErr(const QString& text, bool condition);
  void CheckErrors(TErrorProneObject* childChanged) override;
};

class TSpecialCodecList : public TSpecialCodecList_Base {
  VELM_KDB_LIST(TSpecialCodecList)
  TSpecialCodecList(TKDBObject* parent, int maxSize);
  ~TSpecialCodecList() override;
  TSpecialCodec* GetItem(int index) const { return static_cast<TSpecialCodec*>(Items(index)); }
  TSpecialCodec* operator[](int index) const { return GetItem(index); }
  // Every exception's check, then duplicates, then the list-wide error.
  void CheckErrors() override;
  void CheckDuplicates();
  bool HasErrorInItems() const;
  // The exception's errors when it has any, else the list-wide error; whether any was added.
  bool GetErrors(qtvcl::StringList& strings, const TSpecialCodec* exception) const;
  // Searched from the last exception to the first.
  TSpecialCodec* GetCodecWithLocationID(int id) const;
  void FixPhantomLocations();
  // Carries the list-wide error (no parent).
  TErrorProneObject& GlobalError() const { return *FGlobalError; }

private:
  std::unique_ptr<TErrorProneObject> FGlobalError;
};

class TITSPConfig : public TITSPConfig_Base {
  VELM_KDB_OBJECT(TITSPConfig)
  using TITSPConfig_Base::TITSPConfig_Base;
  // An input-error class, as the test whether an error belongs to it.
  using TErrorClass = bool (*)(const TUserInputError* error);
  TITSPList* ITSP() const;
  TITSP* ITSPById(int id) const;
  // 0 for an empty list, else the largest id plus one.
  int GetUniqueID() const;
  void GetNames(qtvcl::StringList& strings) const;
  // The name, or "<invalid>".
  QString ITSPName(int id) const;
  TITSP* CreateITSP(T_ITSP_SIP_Type kind);
  TITSP* CreateSIPProxy();
  // A copy of source appended (none for no source).
  TITSP* CloneITSP(const TITSP* source);
  using TErrorProneObject::MaxErrorLevel;
  TErrorLevel MaxErrorLevel(TErrorClass errorClass) const;
  bool IsProfileUsed(const QString& sipProfileName) const;
  void CheckErrors(TErrorProneObject* childChanged) override;

private:
  TITSP* Append(std::unique_ptr<TITSP> entry);
};

class TCodecProfilesConfig : public TCodecProfilesConfig_Base {
  VELM_KDB_OBJECT(TCodecProfilesConfig)
  using TCodecProfilesConfig_Base::TCodecProfilesConfig_Base;
  TCodecProfileList* Profiles() const { return codec_profiles; }
  // A new profile with the next id (one above the largest) appended.
  TCodecProfile* AddProfile();
  TCodecProfile* GetProfileByID(int id) const;
  int GetProfileIndexByName(const QString& name) const;
  TCodecProfile* GetProfileByName(const QString& name) const;
  // "Don't care" for -1, the name, or empty when no profile has the id.
  QString GetProfileNameByID(int id) const;
  // "Don't care" followed by every profile name.
  void GetProfileNames(qtvcl::StringList& strings) const;
};

// Only the first pipe, the default pipe, is used.
class TIPPipeConfig : public TIPPipeConfig_Base {
  VELM_KDB_OBJECT(TIPPipeConfig)
  using TIPPipeConfig_Base::TIPPipeConfig_Base;
  void DoOnLoad() override;
  void Assign(const TKDBObject& other) override;
  TIPPipe* GetOrCreateDefaultPipe();
  int TotalBandwidth();
  int ReservedBandwidth();
  void SetBandwidth(int total, int reserved);
  // The default pipe's audio bandwidth becomes at least 24, the total the same value.
  void AdujstValueBandwidth();
};

class TDefaultRouting : public TDefaultRouting_Base {
  VELM_KDB_OBJECT(TDefaultRouting)
public:
  using TDefaultRouting_Base::TDefaultRouting_Base;
  TRoute* default_sink() const { return static_cast<TRoute*>(Base_default_sink); }
};

class TOutsideDialPlan : public TOutsideDialPlan_Base {
  VELM_KDB_OBJECT(TOutsideDialPlan)
public:
  using TOutsideDialPlan_Base::TOutsideDialPlan_Base;
  TDefaultRouting* def_routing() const { return static_cast<TDefaultRouting*>(Base_def_routing); }
  bool IsITSPInUse(std::int32_t id) const { return def_routing()->default_sink()->IsITSPInUse(id); }
  // For PCM and BRI voice groups only.
  bool IsVoiceGroupInUse(TRouteType type, std::int32_t group) const;
};

class TVelmWrenSurviveDevices;

class TVelmWrenSurvive : public TVelmWrenSurvive_Base {
  VELM_KDB_OBJECT(TVelmWrenSurvive)
public:
  using TVelmWrenSurvive_Base::TVelmWrenSurvive_Base;
  TVelmWrenSurviveDevices* devices() const;
};

class TVelmWrenDialPlan : public TVelmWrenDialPlan_Base {
  VELM_KDB_OBJECT(TVelmWrenDialPlan)
public:
  using TVelmWrenDialPlan_Base::TVelmWrenDialPlan_Base;
  TVelmWrenSurvive* survive() const { return static_cast<TVelmWrenSurvive*>(Base_survive); }
};

class TVelmWrenSurviveDevices : public TVelmWrenSurviveDevices_Base {
  VELM_KDB_OBJECT(TVelmWrenSurviveDevices)
public:
  using TVelmWrenSurviveDevices_Base::TVelmWrenSurviveDevices_Base;
  // Appends a reference (EKDBArrayOverflow past 32, nothing added).
  TVelmWrenFXSReference* Add(std::int32_t fxsNumber);
  TVelmWrenResidentDevRef* Add(const ::DB_ID& residentId);
  // Removes and frees the reference when it is in the list.
  void Delete(TVelmWrenFXSReference* reference);
  void Delete(TVelmWrenResidentDevRef* reference);
  TVelmWrenFXSReference* GetFXSRefByFXSNum(std::int32_t number) const;
};

// The call routing of the slave nodes: one node per slave system of the master, completed and
// stored at once whenever a copy is taken.
class TSlavesCallRouting : public TSlavesCallRouting_Base {
  VELM_KDB_OBJECT(TSlavesCallRouting)
public:
  using TSlavesCallRouting_Base::TSlavesCallRouting_Base;
  TSlaveCallRoutingList* nodes() const { return static_cast<TSlaveCallRoutingList*>(Base_nodes); }
  void Assign(const TKDBObject& other) override;
  void Adujst_nodes();
};

class TLocations : public TLocations_Base {
  VELM_KDB_OBJECT(TLocations)
  using TLocations_Base::TLocations_Base;
  ~TLocations() override;
  TLocationList* Locations() const;
  TLocation* AddLocation(const QString& name, const QString& timezone);
  TLocation* AddLocation2(const QString& name, const QString& timezone, const QString& parkPattern);
  // Removes and frees the location when it is in the list.
  void DeleteLocation(TLocation* location);
  TLocation* GetLocationById(int id) const;
  TLocation* GetLocationByDBId(const DB_ID& id) const;
  // Exact (locale-aware, case-sensitive) name; -1 for none.
  int GetLocationIndexByName(const QString& name) const;
  TLocation* GetLocationByName(const QString& name) const;
  QString GetNameByIntId(int id) const;
  void GetLocationNames(qtvcl::StringList& strings) const;
  TLocation* DefaultLocation() const;
  // "Invalid location" when none is marked default.
  QString DefaultLocationName() const;
  int GetNextLocationID();
  int GetNextEmPhoneID();
  int GetNextEmRouteID();
  bool HasRouteWithNumber(const QString& number) const;
  void CollectEmergencyNumbers(TIndexBase& index) const;
  bool IsVoiceGroupInUse(TRouteType type, int group, int node) const;
  bool IsITSPInUse(int id) const;

  // DIDs of the system services and the users, and the locations' ANIs, rebuilt before each
  // validation; FDIDOwners tells what each filed object is.
  void ClearIndexes();
  void CollectIndexes();
  void ReBuildIndexes();
  void CollectIndexesTo(TDIDIndex& index) const;
  TDIDIndex DIDIndex;
  enum class TDIDOwnerKind { Service, Location, User };
  struct TDIDOwner {
    TDIDOwnerKind Kind;
    QString Name;
  };
  const TDIDOwner* DIDOwner(const void* object) const;

  void DoOnLoad() override;
  void CheckErrors(TErrorProneObject* childChanged) override;

private:
  std::unordered_map<const void*, TDIDOwner> FDIDOwners;
};

class TLocationCodecs : public TLocationCodecs_Base {
  VELM_KDB_OBJECT(TLocationCodecs)
  using TLocationCodecs_Base::TLocationCodecs_Base;
  TSpecialCodecList* Exceptions() const;
  TSpecialCodec* GetCodecWithLocationID(int id) const;
  bool GetErrors(qtvcl::StringList& strings, const TSpecialCodec* exception) const;
  void FixPhantomLocations();
  void CheckErrors(TErrorProneObject* childChanged) override;
};

// A dial plan remembers the module's current plan it was copied from, so the module can tell the
// special dial plan from the ordinary one when a copy is queued for update.
class TDialPlan : public TDialPlan_VariableBase {
  VELM_KDB_OBJECT(TDialPlan)
public:
  using TDialPlan_VariableBase::TDialPlan_VariableBase;

  TDialPlanEntryList* Plans() const { return static_cast<TDialPlanEntryList*>(Base_plans); }
  // The ids of the entries' routes marked restricted, as of the last Reindex.
  const std::vector<std::int32_t>& RestrictedRouteIds() const { return FRestrictedRouteIds; }

  TDialPlanEntry* MakeNewEntry();
  std::int32_t GetNextEntryID() { return ++max_dialplan_id; }
  std::int32_t GetNextRouteID() { return ++max_route_id; }
  QString GetNextEntryName() const;
  bool EntryNameExists(const QString& name) const;
  bool EntryNameExistsEx(const QString& name, int low, int high) const;
  void Reindex();
  TDialPlanEntry* AddEntry();
  TDialPlanEntry* InsertEntry(int position);
  TDialPlanEntry* InsertEntry(TRouteType routeType);
  bool PlanEntryMove(TDialPlanEntry* entry, int newPosition);
  TDialPlanEntry* GetFirstPlanByRoute(TRouteType type) const;
  bool RemovePlansByRoute(TRouteType type);
  bool CheckByNameRouteByName(const QString& name) const;
  bool GetRouteById(std::int32_t id, TDialPlanEntry*& entry, TDialPlanRoute*& route) const;
  TDialPlanEntry* GetDialPlanByPhone(const QString& number) const;
  bool IsVoiceGroupInUse(TRouteType type, std::int32_t group, TEndpoints endpoints, std::int32_t node) const;
  bool IsITSPInUse(std::int32_t id) const;
  bool IsLocationInUse(const ::DB_ID& locationId) const;
  // Whether this plan is (a copy of) the module's special dial plan.
  bool IsSpecial() const;

  void DoOnLoad() override;
  void Assign(const TKDBObject& other) override;
  void CheckErrors(TErrorProneObject* childChanged) override;

private:
  std::vector<std::int32_t> FRestrictedRouteIds;
};

// Dial patterns: their overlap (0 none, 1 the first overlaps the second, 2 partially hides it,
// 3 completely hides it) and their check inside a plan (0 valid, 1 pattern, 2 transformation).
int CheckPatternPair(const QString& pattern1, const QString& pattern2);
int CheckPlanPatternTransform(const QString& pattern, const QString& transformation, QString& message);
QString ExtractPageServerExtension(const QString& pattern);
QString GetNameByRouteType(TRouteType type);

// Reserved service aliases and the meta devices of call rules.
int FindAlias(const QString& text);
QString BoundMetaDeviceID();
QString HomeMetaDeviceID();
QString CellMetaDeviceID();
QString AssignedMetaDeviceID();
struct TMetaDevice {
  TMetaDevice(const QString& id, const QString& name, bool hasDetailedName)
      : ID(id), Name(name), DetailedName(name), HasDetailedName(hasDetailedName) {}
  QString ID, Name, DetailedName;
  bool HasDetailedName;
};
void GetMetaDevices(std::vector<TMetaDevice>& list);
void SetMetaDevicesDetailedNames(std::vector<TMetaDevice>& list, const ::DB_ID& userId);
QString MetaDeviceName(const std::vector<TMetaDevice>& list, const QString& id);

// The module the program uses: every reload of a variable with a change message is announced.
class TCallRoutingModule : public TCallRoutingModuleBase {
public:
  static constexpr const char* KDBClassName = "TCallRoutingModule";
  TITSPConfig* itsp() const;
  TITSPConfig* Clone_itsp() const;
  TCodecProfilesConfig* codec_profiles() const;
  TCodecProfilesConfig* Clone_codec_profiles() const;
  TIPPipeConfig* ip_pipes() const;
  TIPPipeConfig* Clone_ip_pipes() const;
  TDialPlan* dial_plan() const;
  TDialPlan* Clone_dial_plan() const;
  TOutsideDialPlan* outside() const;
  TOutsideDialPlan* Clone_outside() const;
  TLocations* locations() const;
  TLocations* Clone_locations() const;
  TLocationCodecs* loc_codecs() const;
  TLocationCodecs* Clone_loc_codecs() const;
  TVelmWrenDialPlan* velmwren_dp() const;
  TVelmWrenDialPlan* Clone_velmwren_dp() const;
  TSlavesCallRouting* slave_cr() const;
  TSlavesCallRouting* Clone_slave_cr() const;
  TDialPlan* special_dial_plan() const;
  TDialPlan* Clone_special_dial_plan() const;
  // Reloads the variables that the kinds of a change notification name.
  void ExternalChange(const std::vector<std::int32_t>& kinds);

protected:
  TCallRoutingModule() = default;
  void InitSingleton() override;
};

// Change messages by variable, in variable order.
inline constexpr std::array<std::uint16_t, 12> kCallRoutingNotifyMsgs = {2347, 2331, 0, 2236, 0, 2255, 0, 0, 0, 0, 2361, 0};

// The module (made, and fully loaded, on first use).
TCallRoutingModule& CallRoutingModule();

// The live variables.
TITSPConfig* GlobalITSP();
TCodecProfilesConfig* GlobalCodecProfiles();
TIPPipeConfig* GlobalIPPipes();
TDialPlan* GlobalDialPlan();
TOutsideDialPlan* GlobalOutside();
TLocations* GlobalLocations();
TLocationCodecs* GlobalLocCodecs();
TAccounting* GlobalAccounting();

// Reloads the variables that a change notification's kinds of data (DBDataKind) name.
void CallRoutingExternalChange(const std::vector<std::int32_t>& changes);

// Registers the call-routing classes and the module (once).
void RegisterCallRoutingClasses();

}  // namespace KDB_CallRouting
