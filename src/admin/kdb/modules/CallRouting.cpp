/*
 * Gives the program typed access to the call-routing module's variables, reloads them on change
 * notifications and keeps the slave nodes' routing complete. The accessors cast what the generated
 * base module returns to the hand-written classes, which works because RegisterCallRoutingClasses
 * ties each of those to its generated base; it therefore has to run before such objects are built.
 * The Global functions all go through the one module singleton. Assigning a TSlavesCallRouting
 * does more than copy: it can append nodes, store the result in a transaction and refresh the
 * changed modules.
 */
#include "CallRouting.h"

#include "GlobalVelmSlaves.h"
#include "kdb/KDBChangeDispatch.h"
#include "uilib/dbmgr/DMC_Exports.h"

#include <memory>
#include <cstring>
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

// Turns data kinds into variables of this module through KDBTargetsOfDataKind. Targets of other
// modules and targets with a negative variable number are passed over. The variables are gathered
// in a set first, so two kinds that name the same variable lead to one refresh of it.
void TCallRoutingModule::ExternalChange(const std::vector<std::int32_t>& kinds) {
  TCallRoutingVarSet vars;
  bool any = false;
  for (std::int32_t kind : kinds)
    for (const TKDBDataKindTarget& t : KDBTargetsOfDataKind(kind))
      if (std::strcmp(t.Module, ModuleName) == 0 && t.Var >= 0) {
        vars.Include(t.Var);
        any = true;
      }
  // A notification that concerns only other modules ends here without a refresh.
  if (any) RefreshSet(vars);
}

// The base initialisation runs first, so the options and the message table set here replace
// whatever it left in these fields. The table is indexed by variable number, so its order must
// follow the order of the variables.
void TCallRoutingModule::InitSingleton() {
  TCallRoutingModuleBase::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kCallRoutingNotifyMsgs;
}

TCallRoutingModule& CallRoutingModule() { return TSingleton::Instance<TCallRoutingModule>(); }

// Each of these functions asks the module anew, and the first one called may be what creates and
// loads it. Code that must not trigger that has to test InstanceCreated first, as Adujst_nodes
// does.
TITSPConfig* GlobalITSP() { return CallRoutingModule().itsp(); }
TCodecProfilesConfig* GlobalCodecProfiles() { return CallRoutingModule().codec_profiles(); }
TIPPipeConfig* GlobalIPPipes() { return CallRoutingModule().ip_pipes(); }
TDialPlan* GlobalDialPlan() { return CallRoutingModule().dial_plan(); }
TOutsideDialPlan* GlobalOutside() { return CallRoutingModule().outside(); }
TLocations* GlobalLocations() { return CallRoutingModule().locations(); }
TLocationCodecs* GlobalLocCodecs() { return CallRoutingModule().loc_codecs(); }
TAccounting* GlobalAccounting() { return CallRoutingModule().accounting(); }

void CallRoutingExternalChange(const std::vector<std::int32_t>& changes) { CallRoutingModule().ExternalChange(changes); }

// The object is built on the first call, and every caller gets a reference to the same one, so a
// change made through it is seen by all.
TCallRoutingLookups& CallRoutingLookups() {
  static TCallRoutingLookups lookups;
  return lookups;
}

// The qualified call is needed because this method hides the base one and would otherwise call
// itself. An owner of another class, or no owner, gives null.
TITSP* TITSPConfigServersError::Owner() const { return dynamic_cast<TITSP*>(TUserInputError::Owner()); }

// ---- branch appliances and slave nodes -----------------------------------------------------

TVelmWrenSurviveDevices* TVelmWrenSurvive::devices() const { return static_cast<TVelmWrenSurviveDevices*>(Base_devices); }

// Unlike the module accessors, this cast is not checked at run time; it relies on the derived
// class being registered for its base when the object was built.
TVelmWrenSurvive* TSlaveCallRouting::survive() const { return static_cast<TVelmWrenSurvive*>(Base_survive); }

namespace {

// Appends a new item to a bounded list; the list raises past its maximum and keeps its items.
template <class Item, class List>
Item* AppendNew(List* list, TKDBObject* parent) {
  // The unique_ptr frees the item if Add raises or returns a negative index. Once accepted, the
  // item belongs to the list and the returned pointer is only borrowed.
  std::unique_ptr<Item> item(Item::CreateInstance(parent));
  if (list->Add(item.get()) < 0) return nullptr;
  return item.release();
}

template <class List>
void DeleteItem(List* list, const TKDBObject* item) {
  // An item that is not in the list is left untouched, so it is not freed either. After a
  // successful delete the caller's pointer must not be used again.
  int i = list->IndexOf(item);
  if (i >= 0) list->Delete(i);
}

}  // namespace

// The number is not checked against the existing references: adding 5 twice gives two entries, and
// GetFXSRefByFXSNum(5) then returns the earlier one.
TVelmWrenFXSReference* TVelmWrenSurviveDevices::Add(std::int32_t fxsNumber) {
  auto* r = AppendNew<TVelmWrenFXSReference>(fxs, this);
  if (r) r->fxs_no = fxsNumber;
  return r;
}

TVelmWrenResidentDevRef* TVelmWrenSurviveDevices::Add(const ::DB_ID& residentId) {
  auto* r = AppendNew<TVelmWrenResidentDevRef>(residents, this);
  if (r) r->resident_id = residentId;
  return r;
}

void TVelmWrenSurviveDevices::Delete(TVelmWrenFXSReference* reference) { DeleteItem(fxs, reference); }
void TVelmWrenSurviveDevices::Delete(TVelmWrenResidentDevRef* reference) { DeleteItem(residents, reference); }

TVelmWrenFXSReference* TVelmWrenSurviveDevices::GetFXSRefByFXSNum(std::int32_t number) const {
  for (int i = 0; i < fxs->Count(); ++i) {
    auto* r = static_cast<TVelmWrenFXSReference*>(fxs->Items(i));
    if (r->fxs_no == number) return r;
  }
  return nullptr;
}

// The base copy has to come first, since the nodes are counted and completed on the copied
// content.
void TSlavesCallRouting::Assign(const TKDBObject& other) {
  TSlavesCallRouting_Base::Assign(other);
  Adujst_nodes();
}

// Appends nodes until there is one per slave, then stores this object if it differs from the live
// variable. With three slaves and one node, two are added; with five nodes, none is removed. Since
// Assign calls this, copying can raise the errors thrown here.
void TSlavesCallRouting::Adujst_nodes() {
  // Without the program's module there is no live variable to complete and store against; a
  // copy is not the place to create (and load) it.
  if (!TSingleton::InstanceCreated<TCallRoutingModule>()) return;
  TCallRoutingModule& module = CallRoutingModule();
  auto* master = KDB_VelmSlaves::VelmSlavesModule().master();
  // Without a master the count is 0 and nothing is appended, but the comparison with the live
  // variable below still takes place.
  const int slaves = master ? master->slaves()->Count() : 0;
  // The break matters: if the list refuses an item, the count stops growing and the loop would not
  // end.
  while (nodes()->Count() < slaves)
    if (!AppendNew<TSlaveCallRouting>(nodes(), this)) break;
  // The live variable itself is completed by its own reload, never stored from here.
  TSlavesCallRouting* live = module.slave_cr();
  // An equal copy returns here, so ordinary copying opens no transaction.
  if (live == this || live->Equals(*this)) return;
  ::TransactionDescription tx{};
  DMC_AdminStartTransaction(&tx);
  // The start call reports its outcome through tx. When this raises, the nodes appended above stay
  // in this object though nothing was stored.
  if (tx.ValType != trid_VALID) throw EKDBError(QStringLiteral("Unable to start transaction"));
  module.QueueForUpdate(tx, {this});
  DMC_AdminCommitTransaction();
  // The refresh follows the commit, so that the modules reload the data just stored.
  TKDBModulesList::Get().RefreshChanged();
}

// Later calls do nothing, and a concurrent caller waits until the first has finished. If a
// registration throws, the flag stays unset and the next call runs the whole list again.
void RegisterCallRoutingClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each line pairs a generated base with the class to build in its place. A new hand-written
    // class needs its own line here, because accessors such as GetItem cast to it without a check.
    RegisterKDBClass<TITSP_Base, TITSP>();
    RegisterKDBClass<TITSPList_Base, TITSPList>();
    RegisterKDBClass<TITSPConfig_Base, TITSPConfig>();
    RegisterKDBClass<TCodecProfilesConfig_Base, TCodecProfilesConfig>();
    RegisterKDBClass<TIPPipeConfig_Base, TIPPipeConfig>();
    RegisterKDBClass<TRoute_Base, TRoute>();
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
    // The module comes last, so its classes are already registered by the time it is known to the
    // modules list.
    TKDBModulesList::Get().RegisterModule<TCallRoutingModule>();
  });
}

}  // namespace KDB_CallRouting
