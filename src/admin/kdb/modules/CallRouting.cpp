#include "CallRouting.h"

#include <mutex>

namespace KDB_CallRouting {

// The factory builds the registered classes; the casts check it all the same.
TITSPConfig* TCallRoutingModule::itsp() const { return KDBCast<TITSPConfig>(static_cast<TKDBObject*>(__itsp())); }
TITSPConfig* TCallRoutingModule::Clone_itsp() const {
  return KDBCast<TITSPConfig>(static_cast<TKDBObject*>(__Clone_itsp()));
}
TCodecProfilesConfig* TCallRoutingModule::codec_profiles() const { return KDBCast<TCodecProfilesConfig>(static_cast<TKDBObject*>(__codec_profiles())); }
TCodecProfilesConfig* TCallRoutingModule::Clone_codec_profiles() const {
  return KDBCast<TCodecProfilesConfig>(static_cast<TKDBObject*>(__Clone_codec_profiles()));
}
TIPPipeConfig* TCallRoutingModule::ip_pipes() const { return KDBCast<TIPPipeConfig>(static_cast<TKDBObject*>(__ip_pipes())); }
TIPPipeConfig* TCallRoutingModule::Clone_ip_pipes() const {
  return KDBCast<TIPPipeConfig>(static_cast<TKDBObject*>(__Clone_ip_pipes()));
}
TDialPlan* TCallRoutingModule::dial_plan() const { return KDBCast<TDialPlan>(static_cast<TKDBObject*>(__dial_plan())); }
TDialPlan* TCallRoutingModule::Clone_dial_plan() const {
  return KDBCast<TDialPlan>(static_cast<TKDBObject*>(__Clone_dial_plan()));
}
TOutsideDialPlan* TCallRoutingModule::outside() const { return KDBCast<TOutsideDialPlan>(static_cast<TKDBObject*>(__outside())); }
TOutsideDialPlan* TCallRoutingModule::Clone_outside() const {
  return KDBCast<TOutsideDialPlan>(static_cast<TKDBObject*>(__Clone_outside()));
}
TLocations* TCallRoutingModule::locations() const { return KDBCast<TLocations>(static_cast<TKDBObject*>(__locations())); }
TLocations* TCallRoutingModule::Clone_locations() const {
  return KDBCast<TLocations>(static_cast<TKDBObject*>(__Clone_locations()));
}
TLocationCodecs* TCallRoutingModule::loc_codecs() const { return KDBCast<TLocationCodecs>(static_cast<TKDBObject*>(__loc_codecs())); }
TLocationCodecs* TCallRoutingModule::Clone_loc_codecs() const {
  return KDBCast<TLocationCodecs>(static_cast<TKDBObject*>(__Clone_loc_codecs()));
}
TVelmWrenDialPlan* TCallRoutingModule::velmwren_dp() const { return KDBCast<TVelmWrenDialPlan>(static_cast<TKDBObject*>(__velmwren_dp())); }
TVelmWrenDialPlan* TCallRoutingModule::Clone_velmwren_dp() const {
  return KDBCast<TVelmWrenDialPlan>(static_cast<TKDBObject*>(__Clone_velmwren_dp()));
}
TSlavesCallRouting* TCallRoutingModule::slave_cr() const { return KDBCast<TSlavesCallRouting>(static_cast<TKDBObject*>(__slave_cr())); }
TSlavesCallRouting* TCallRoutingModule::Clone_slave_cr() const {
  return KDBCast<TSlavesCallRouting>(static_cast<TKDBObject*>(__Clone_slave_cr()));
}
TDialPlan* TCallRoutingModule::special_dial_plan() const { return KDBCast<TDialPlan>(static_cast<TKDBObject*>(__special_dial_plan())); }
TDialPlan* TCallRoutingModule::Clone_special_dial_plan() const {
  return KDBCast<TDialPlan>(static_cast<TKDBObject*>(__Clone_special_dial_plan()));
}

void TCallRoutingModule::InitSingleton() {
  TCallRoutingModuleBase::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kCallRoutingNotifyMsgs;
}

TCallRoutingModule& CallRoutingModule() { return TSingleton::Instance<TCallRoutingModule>(); }

void RegisterCallRoutingClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterKDBClass<TITSP_Base, TITSP>();
    RegisterKDBClass<TITSPList_Base, TITSPList>();
    RegisterKDBClass<TITSPConfig_Base, TITSPConfig>();
    RegisterKDBClass<TCodecProfilesConfig_Base, TCodecProfilesConfig>();
    RegisterKDBClass<TIPPipeConfig_Base, TIPPipeConfig>();
    RegisterKDBClass<TDialPlanRoute_Base, TDialPlanRoute>();
    RegisterKDBClass<TDialPlanRouteList_Base, TDialPlanRouteList>();
    RegisterKDBClass<TDialPlanEntry_Base, TDialPlanEntry>();
    RegisterKDBClass<TDialPlanEntryList_Base, TDialPlanEntryList>();
    RegisterKDBClass<TDialPlan_Base, TDialPlan>();
    RegisterKDBClass<TDefaultRouting_Base, TDefaultRouting>();
    RegisterKDBClass<TOutsideDialPlan_Base, TOutsideDialPlan>();
    RegisterKDBClass<TVelmWrenSurvive_Base, TVelmWrenSurvive>();
    RegisterKDBClass<TVelmWrenDialPlan_Base, TVelmWrenDialPlan>();
    RegisterKDBClass<TVelmWrenSurviveDevices_Base, TVelmWrenSurviveDevices>();
    RegisterKDBClass<TSlaveCallRouting_Base, TSlaveCallRouting>();
    RegisterKDBClass<TSlaveCallRoutingList_Base, TSlaveCallRoutingList>();
    RegisterKDBClass<TSlavesCallRouting_Base, TSlavesCallRouting>();
    RegisterKDBClass<TEmergencyRoute_Base, TEmergencyRoute>();
    RegisterKDBClass<TEmergencyRouteList_Base, TEmergencyRouteList>();
    RegisterKDBClass<TEmergencyPhone_Base, TEmergencyPhone>();
    RegisterKDBClass<TEmergencyPhoneList_Base, TEmergencyPhoneList>();
    RegisterKDBClass<TIPRange_Base, TIPRange>();
    RegisterKDBClass<TIPRangeList_Base, TIPRangeList>();
    RegisterKDBClass<TLocation_Base, TLocation>();
    RegisterKDBClass<TLocationList_Base, TLocationList>();
    RegisterKDBClass<TLocations_Base, TLocations>();
    RegisterKDBClass<TSpecialCodec_Base, TSpecialCodec>();
    RegisterKDBClass<TSpecialCodecList_Base, TSpecialCodecList>();
    RegisterKDBClass<TLocationCodecs_Base, TLocationCodecs>();
    TKDBModulesList::Get().RegisterModule<TCallRoutingModule>();
  });
}

}  // namespace KDB_CallRouting
