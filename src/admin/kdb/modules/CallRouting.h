// The hand-written call-routing classes that the program uses in place of the generated ones,
// and the call-routing module with its options and change messages.
#pragma once

#include "KDBMirror_CallRouting.h"

#include "common/StrIndex.h"
#include "qtvcl/StringList.h"

#include <memory>
#include <unordered_map>

namespace KDB_CallRouting {

class TLocation;
class TLocations;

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

class TDialPlanRoute : public TDialPlanRoute_Base {
  VELM_KDB_OBJECT(TDialPlanRoute)
  using TDialPlanRoute_Base::TDialPlanRoute_Base;
};

class TDialPlanRouteList : public TDialPlanRouteList_Base {
  VELM_KDB_LIST(TDialPlanRouteList)
  using TDialPlanRouteList_Base::TDialPlanRouteList_Base;
  TDialPlanRoute* GetItem(int index) const { return static_cast<TDialPlanRoute*>(Items(index)); }
  TDialPlanRoute* operator[](int index) const { return GetItem(index); }
};

class TDialPlanEntry : public TDialPlanEntry_Base {
  VELM_KDB_OBJECT(TDialPlanEntry)
  using TDialPlanEntry_Base::TDialPlanEntry_Base;
};

class TDialPlanEntryList : public TDialPlanEntryList_Base {
  VELM_KDB_LIST(TDialPlanEntryList)
  using TDialPlanEntryList_Base::TDialPlanEntryList_Base;
  TDialPlanEntry* GetItem(int index) const { return static_cast<TDialPlanEntry*>(Items(index)); }
  TDialPlanEntry* operator[](int index) const { return GetItem(index); }
};

class TSlaveCallRouting : public TSlaveCallRouting_Base {
  VELM_KDB_OBJECT(TSlaveCallRouting)
  using TSlaveCallRouting_Base::TSlaveCallRouting_Base;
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
  using TDefaultRouting_Base::TDefaultRouting_Base;
};

class TOutsideDialPlan : public TOutsideDialPlan_Base {
  VELM_KDB_OBJECT(TOutsideDialPlan)
  using TOutsideDialPlan_Base::TOutsideDialPlan_Base;
};

class TVelmWrenSurvive : public TVelmWrenSurvive_Base {
  VELM_KDB_OBJECT(TVelmWrenSurvive)
  using TVelmWrenSurvive_Base::TVelmWrenSurvive_Base;
};

class TVelmWrenDialPlan : public TVelmWrenDialPlan_Base {
  VELM_KDB_OBJECT(TVelmWrenDialPlan)
  using TVelmWrenDialPlan_Base::TVelmWrenDialPlan_Base;
};

class TVelmWrenSurviveDevices : public TVelmWrenSurviveDevices_Base {
  VELM_KDB_OBJECT(TVelmWrenSurviveDevices)
  using TVelmWrenSurviveDevices_Base::TVelmWrenSurviveDevices_Base;
};

class TSlavesCallRouting : public TSlavesCallRouting_Base {
  VELM_KDB_OBJECT(TSlavesCallRouting)
  using TSlavesCallRouting_Base::TSlavesCallRouting_Base;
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
  using TDialPlan_VariableBase::TDialPlan_VariableBase;
};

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

protected:
  TCallRoutingModule() = default;
  void InitSingleton() override;
};

// Change messages by variable, in variable order.
inline constexpr std::array<std::uint16_t, 12> kCallRoutingNotifyMsgs = {2347, 2331, 0, 2236, 0, 2255, 0, 0, 0, 0, 2361, 0};

// The module (made, and fully loaded, on first use).
TCallRoutingModule& CallRoutingModule();

// Registers the call-routing classes and the module (once).
void RegisterCallRoutingClasses();

}  // namespace KDB_CallRouting
