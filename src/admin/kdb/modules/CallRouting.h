// The hand-written call-routing classes that the program uses in place of the generated ones,
// and the call-routing module with its options and change messages.
#pragma once

#include "KDBMirror_CallRouting.h"

namespace KDB_CallRouting {

class TITSP : public TITSP_Base {
  VELM_KDB_OBJECT(TITSP)
  using TITSP_Base::TITSP_Base;
};

class TITSPList : public TITSPList_Base {
  VELM_KDB_LIST(TITSPList)
  using TITSPList_Base::TITSPList_Base;
  TITSP* GetItem(int index) const { return static_cast<TITSP*>(Items(index)); }
  TITSP* operator[](int index) const { return GetItem(index); }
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
};

class TEmergencyRouteList : public TEmergencyRouteList_Base {
  VELM_KDB_LIST(TEmergencyRouteList)
  using TEmergencyRouteList_Base::TEmergencyRouteList_Base;
  TEmergencyRoute* GetItem(int index) const { return static_cast<TEmergencyRoute*>(Items(index)); }
  TEmergencyRoute* operator[](int index) const { return GetItem(index); }
};

class TEmergencyPhone : public TEmergencyPhone_Base {
  VELM_KDB_OBJECT(TEmergencyPhone)
  using TEmergencyPhone_Base::TEmergencyPhone_Base;
};

class TEmergencyPhoneList : public TEmergencyPhoneList_Base {
  VELM_KDB_LIST(TEmergencyPhoneList)
  using TEmergencyPhoneList_Base::TEmergencyPhoneList_Base;
  TEmergencyPhone* GetItem(int index) const { return static_cast<TEmergencyPhone*>(Items(index)); }
  TEmergencyPhone* operator[](int index) const { return GetItem(index); }
};

class TIPRange : public TIPRange_Base {
  VELM_KDB_OBJECT(TIPRange)
  using TIPRange_Base::TIPRange_Base;
};

class TIPRangeList : public TIPRangeList_Base {
  VELM_KDB_LIST(TIPRangeList)
  using TIPRangeList_Base::TIPRangeList_Base;
  TIPRange* GetItem(int index) const { return static_cast<TIPRange*>(Items(index)); }
  TIPRange* operator[](int index) const { return GetItem(index); }
};

class TLocation : public TLocation_Base {
  VELM_KDB_OBJECT(TLocation)
  using TLocation_Base::TLocation_Base;
};

class TLocationList : public TLocationList_Base {
  VELM_KDB_LIST(TLocationList)
  using TLocationList_Base::TLocationList_Base;
  TLocation* GetItem(int index) const { return static_cast<TLocation*>(Items(index)); }
  TLocation* operator[](int index) const { return GetItem(index); }
};

class TSpecialCodec : public TSpecialCodec_Base {
  VELM_KDB_OBJECT(TSpecialCodec)
  using TSpecialCodec_Base::TSpecialCodec_Base;
};

class TSpecialCodecList : public TSpecialCodecList_Base {
  VELM_KDB_LIST(TSpecialCodecList)
  using TSpecialCodecList_Base::TSpecialCodecList_Base;
  TSpecialCodec* GetItem(int index) const { return static_cast<TSpecialCodec*>(Items(index)); }
  TSpecialCodec* operator[](int index) const { return GetItem(index); }
};

class TITSPConfig : public TITSPConfig_Base {
  VELM_KDB_OBJECT(TITSPConfig)
  using TITSPConfig_Base::TITSPConfig_Base;
};

class TCodecProfilesConfig : public TCodecProfilesConfig_Base {
  VELM_KDB_OBJECT(TCodecProfilesConfig)
  using TCodecProfilesConfig_Base::TCodecProfilesConfig_Base;
};

class TIPPipeConfig : public TIPPipeConfig_Base {
  VELM_KDB_OBJECT(TIPPipeConfig)
  using TIPPipeConfig_Base::TIPPipeConfig_Base;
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
};

class TLocationCodecs : public TLocationCodecs_Base {
  VELM_KDB_OBJECT(TLocationCodecs)
  using TLocationCodecs_Base::TLocationCodecs_Base;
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
