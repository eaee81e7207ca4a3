/*
 * Implements the circuits module: the PCM, FXO, FXS and BRI settings of the local machine and of
 * its slave nodes, chiefly the rules that tie voice groups to circuits. Circuits refer to their
 * group by number, with -1 for none, so lookups, counts and deletions all work through that
 * number. Routing code asks for a group's name for a given side and gets it only if the group can
 * serve there. The FXO check also consults the global dial plan and locations.
 * RegisterCircuitsClasses has to run before the module is first used, because the typed accessors
 * expect the hand-written classes.
 */
#include "GlobalCircuits.h"

#include "CallRouting.h"
#include "qtvcl/TextRules.h"
#include "uilib/system/SystemExports.h"

#include <algorithm>
#include <mutex>

namespace KDB_Circuits {

// The generated accessor returns the base type, and KDBCast turns it into the hand-written class.
// This works because RegisterCircuitsClasses binds the two; the accessors below depend on it in
// the same way.
TPCMConfiguration* TCircuitsModule::PCM() const { return KDBCast<TPCMConfiguration>(static_cast<TKDBObject*>(__PCM())); }
TPCMConfiguration* TCircuitsModule::Clone_PCM() const {
  return KDBCast<TPCMConfiguration>(static_cast<TKDBObject*>(__Clone_PCM()));
}
t_fxs_config* TCircuitsModule::fxs() const { return KDBCast<t_fxs_config>(static_cast<TKDBObject*>(__fxs())); }
t_fxs_config* TCircuitsModule::Clone_fxs() const {
  return KDBCast<t_fxs_config>(static_cast<TKDBObject*>(__Clone_fxs()));
}
TFXOConfiguration* TCircuitsModule::fxo() const { return KDBCast<TFXOConfiguration>(static_cast<TKDBObject*>(__fxo())); }
TFXOConfiguration* TCircuitsModule::Clone_fxo() const {
  return KDBCast<TFXOConfiguration>(static_cast<TKDBObject*>(__Clone_fxo()));
}
TBRIConfiguration* TCircuitsModule::bri() const { return KDBCast<TBRIConfiguration>(static_cast<TKDBObject*>(__bri())); }
TBRIConfiguration* TCircuitsModule::Clone_bri() const {
  return KDBCast<TBRIConfiguration>(static_cast<TKDBObject*>(__Clone_bri()));
}
TSlavesPSTNConfig* TCircuitsModule::slave_pstn() const { return KDBCast<TSlavesPSTNConfig>(static_cast<TKDBObject*>(__slave_pstn())); }
TSlavesPSTNConfig* TCircuitsModule::Clone_slave_pstn() const {
  return KDBCast<TSlavesPSTNConfig>(static_cast<TKDBObject*>(__Clone_slave_pstn()));
}

namespace {

// As a source a group must take incoming calls, so only OUTBOUND is refused; as a destination only
// INBOUND is. Groups working in both directions serve either side.
bool ServesSide(PSTNDirectionEnum direction, bool forSource) {
  return direction != (forSource ? PSTNDirectionEnum::OUTBOUND : PSTNDirectionEnum::INBOUND);
}

template <class T>
T* ItemAt(const TKDBObjectList* list, int i) {
  // The cast is unchecked: the caller must name the type the list really holds.
  return static_cast<T*>(list->Items(i));
}

}  // namespace

// A circuit counts only if it is both enabled and present, so a group whose hardware is missing
// has no circuits here.
bool PCMDoesGroupHaveCircuits(const PCMConfRec_Base& config, int groupNo) {
  for (int i = 0; i < config.Base_pcms->Count(); ++i) {
    auto* c = ItemAt<PCMCircuitRec_Base>(config.Base_pcms, i);
    if (c->voiceGroupNo == groupNo && c->isEnabled && c->present) return true;
  }
  return false;
}

// A group may be used in a route if its direction fits the side, its name is not blank and at
// least one working circuit belongs to it.
bool PCMGroupKosherForRoute(const PCMConfRec_Base& config, const PCMVoiceGroupRec& group, bool forSource) {
  if (!ServesSide(group.direction, forSource)) return false;
  return !group.name.trimmed().isEmpty() && PCMDoesGroupHaveCircuits(config, group.groupNo);
}

bool FXOGroupIsUsed(const t_fxo_config_Base& config, int groupNo) {
  for (int i = 0; i < config.Base_circuit->Count(); ++i) {
    auto* c = ItemAt<t_fxo_circuit_Base>(config.Base_circuit, i);
    if (c->voice_group_no == groupNo && c->enabled && c->present) return true;
  }
  return false;
}

bool FXOGroupKosherForRoute(const t_fxo_config_Base& config, const t_fxo_voice_group& group, bool forSource) {
  if (group.name.trimmed().isEmpty() || !FXOGroupIsUsed(config, group.group_no)) return false;
  return ServesSide(group.direction, forSource);
}

// Returns the position in the list, which is not the group number; -1 if no group has that number.
int TFXOConfiguration::VoiceGroupIndexByGroupNum(int n) const {
  for (int i = 0; i < voice_group->Count(); ++i)
    if (voice_group->GetItem(i)->group_no == n) return i;
  return -1;
}

t_fxo_voice_group* TFXOConfiguration::VoiceGroupByNum(int n) const {
  const int i = VoiceGroupIndexByGroupNum(n);
  return i < 0 ? nullptr : voice_group->GetItem(i);
}

QString TFXOConfiguration::VoiceGroupNameByNum(int n) const {
  const t_fxo_voice_group* g = VoiceGroupByNum(n);
  return g ? g->name : QStringLiteral("<invalid group>");
}

// Differs from VoiceGroupNameByNum only for an unknown number: this one gives an empty string, the
// other a visible "<invalid group>".
QString TFXOConfiguration::GetVoiceGroupNameByNumber(int n) const {
  const t_fxo_voice_group* g = VoiceGroupByNum(n);
  return g ? g->name : QString();
}

// An unknown name gives 0 here, while the BRI counterpart gives -1. Names must match exactly,
// spaces included.
int TFXOConfiguration::GetVoiceGroupNumberByName(const QString& name) const {
  for (int i = 0; i < voice_group->Count(); ++i)
    if (voice_group->GetItem(i)->name == name) return voice_group->GetItem(i)->group_no;
  return 0;
}

// Disabled circuits are never counted; those that are enabled but absent count only when
// presentOnly is false.
int TFXOConfiguration::GetNumOfCircuitsForGroup(int n, bool presentOnly) const {
  int count = 0;
  for (int i = 0; i < Base_circuit->Count(); ++i) {
    auto* c = ItemAt<t_fxo_circuit_Base>(Base_circuit, i);
    count += c->enabled && c->voice_group_no == n && (!presentOnly || c->present);
  }
  return count;
}

// The stored reservation matters only for two-way groups. With 4 enabled circuits and a stored
// value of 2, the result is 4 for INBOUND, 0 for OUTBOUND and 2 otherwise. The group must exist.
int TFXOConfiguration::GetReservedIncChannelForGroup(int n) const {
  const t_fxo_voice_group* g = VoiceGroupByNum(n);
  KDBAssert(g != nullptr, "No voice group with that number");
  if (g->direction == PSTNDirectionEnum::INBOUND) return GetNumOfCircuitsForGroup(n, false);
  if (g->direction == PSTNDirectionEnum::OUTBOUND) return 0;
  return g->reservedIncomingChannels;
}

QList<QPair<QString, int>> TFXOConfiguration::GetActiveFaxGroupNames(bool inboundOnly) const {
  QList<QPair<QString, int>> out;
  for (int i = 0; i < voice_group->Count(); ++i) {
    const t_fxo_voice_group* g = voice_group->GetItem(i);
    // inboundOnly drops purely outbound groups; two-way groups stay in the list.
    if (GroupIsUsed(g->group_no) && g->usage == AnalogUsageEnum::au_fax_only &&
        (!inboundOnly || g->direction != PSTNDirectionEnum::OUTBOUND))
      out.append({g->name, g->group_no});
  }
  return out;
}

// An existing group that cannot serve the requested side is treated like a missing one.
// exceptIfInvalid chooses between an exception and the placeholder text.
QString TFXOConfiguration::GroupNameForRoute(int n, bool forSource, bool exceptIfInvalid) const {
  if (const t_fxo_voice_group* g = VoiceGroupByNum(n); g && GroupKosherForRoute(*g, forSource)) return g->name;
  if (exceptIfInvalid) throw KDB_CallRouting::EInvalidRoute(QStringLiteral("<invalid group>"));
  return QStringLiteral("<invalid group>");
}

void TFXOConfiguration::DeleteVoiceGroup(const t_fxo_voice_group& group) {
  const std::int32_t number = group.group_no;  // the group may be the one freed
  if (const int i = VoiceGroupIndexByGroupNum(number); i >= 0) voice_group->Delete(i);
  // Circuits of the deleted group are detached, as they would otherwise keep a number that no
  // group has. This runs even if the group was not in the list.
  for (int i = 0; i < Base_circuit->Count(); ++i)
    if (auto* c = ItemAt<t_fxo_circuit_Base>(Base_circuit, i); c->voice_group_no == number) c->voice_group_no = -1;
}

// A configuration whose parent is not a slave node belongs to the local machine and gets -1, the
// same value pcm_config takes for the local one.
int TFXOConfiguration::NodeId() const {
  const auto* node = dynamic_cast<const TSlavePSTN*>(KDBParent());
  return node ? node->slave_id : -1;
}

namespace {

void CheckFXOGroup(TFXOConfiguration& config, t_fxo_voice_group& g, int nodeId) {
  using namespace KDB_CallRouting;
  // The check runs again and again on the same group, so its earlier findings have to go first.
  g.ClearOwnErrors();
  const QString name = g.name.trimmed();
  auto error = [&](const QString& format, const QVariantList& args) {
    g.AddError(new TFXOUserError(elError, qtvcl::TextRules::Format(format, args)));
  };
  if (name.isEmpty()) {
    error(QStringLiteral("Name of the group #%d is blank."), {g.group_no});
  } else {
    for (int i = 0; i < config.voice_group->Count(); ++i) {
      const t_fxo_voice_group* o = config.voice_group->GetItem(i);
      if (o == &g || o->name != name) continue;
      // The smaller number is put first, so both groups of a pair show the same text: groups 3 and
      // 1 are reported as #1 and #3 from either side.
      error(QStringLiteral("The same group name \"%s\" is used for groups #%d and #%d."),
            {name, std::min(g.group_no, o->group_no), std::max(g.group_no, o->group_no)});
    }
  }
  const int total = config.GetNumOfCircuitsForGroup(g.group_no, false);
  const int inbound = config.GetReservedIncChannelForGroup(g.group_no);
  // Only the first limit exceeded is reported. With 4 circuits, 3 inbound and 2 for outbound fax,
  // each value fits by itself, but 3 + 2 = 5 exceeds 4, so the last branch applies. The total
  // includes enabled circuits that are not present.
  if (total < inbound)
    error(QStringLiteral("Number of inbound circuits in group %s is larger than the total number of circuits in the group."), {name});
  else if (total < g.outboundFaxChannels)
    error(QStringLiteral("Number of outbound fax channels in group %s is large than the total number of circuits in the group"), {name});
  else if (total < inbound + g.outboundFaxChannels)
    error(QStringLiteral("Sum of inbound circuits and outbound fax channels in group %s is large than the total number of circuits in the group"),
          {name});
  // An empty group is an error only while something still routes to it. The node id limits both
  // searches to this node's group, since different nodes can use the same group numbers.
  if (total == 0) {
    const TDialPlan* plan = GlobalDialPlan();
    if (plan && plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupFXO, g.group_no, EndpointSet({etSource, etDestination}), nodeId))
      error(QStringLiteral("Group \"%s\" is used in the dial plan and cannot be left without circuits."), {name});
    const TLocations* locations = GlobalLocations();
    if (locations && locations->IsVoiceGroupInUse(TRouteType::rtVoiceGroupFXO, g.group_no, nodeId))
      error(QStringLiteral("Group \"%s\" is used for emergency routing and cannot be left without circuits."), {name});
  }
}

}  // namespace

void TFXOConfiguration::CheckGroupsOfNode(t_fxo_voice_group* changed, int nodeId) {
  // Without FXO interfaces on the machine the groups are not checked at all, and errors they
  // already carry stay untouched.
  if (UIPSTN_GetInterfaceCountByType(PSTN_FXO) == 0) return;
  if (changed) {
    CheckFXOGroup(*this, *changed, nodeId);
    return;
  }
  for (int i = 0; i < voice_group->Count(); ++i) CheckFXOGroup(*this, *voice_group->GetItem(i), nodeId);
}

void TFXOConfiguration::CheckErrors(TErrorProneObject* childChanged) {
  // A changed child that is not a voice group, such as a circuit, casts to null and so leads to a
  // check of all groups.
  CheckGroupsOfNode(dynamic_cast<t_fxo_voice_group*>(childChanged), NodeId());
}

void TPCMCircuit::UpdateVoiceSignalingType() {
  // Derived from voiceType and has to be called again when that changes: PCM_TypeIsdn gives ISDN,
  // any other type gives CAS.
  voiceSignalingType = voiceType == PCMVoiceType::PCM_TypeIsdn ? PCMVoiceSignalingTypeEnum::ISDN : PCMVoiceSignalingTypeEnum::CAS;
}

namespace {
// A static inside the function is built on first use, so the check can be installed even while
// other files are still initialising their globals. refreshHook below works the same way.
std::function<void(TPCMCircuit&)>& pcmCircuitCheck() {
  static std::function<void(TPCMCircuit&)> check;
  return check;
}
}  // namespace

// Replaces the earlier check; an empty function removes it.
void SetPCMCircuitCheck(std::function<void(TPCMCircuit&)> check) { pcmCircuitCheck() = std::move(check); }

void TPCMCircuit::CheckErrors(TErrorProneObject*) {
  // Errors are cleared even when no check is installed, so none can linger from a check that was
  // removed.
  ClearOwnErrors();
  if (pcmCircuitCheck()) pcmCircuitCheck()(*this);
}

// Counts the interfaces the system reports, which may differ from the number of circuits in the
// configuration.
int TPCMConfiguration::GetPCMCircuitsCount() { return UIPSTN_GetInterfaceCountByType(PSTN_PCM); }

// If a number occurs twice the last group wins, whereas the FXO and BRI lookups return the first.
int TPCMConfiguration::VoiceGroupIndexByGroupNum(int n) const {
  int found = -1;
  for (int i = 0; i < voiceGroups->Count(); ++i)
    if (voiceGroups->GetItem(i)->groupNo == n) found = i;
  return found;
}

PCMVoiceGroupRec* TPCMConfiguration::VoiceGroupsByNum(int n) const {
  const int i = VoiceGroupIndexByGroupNum(n);
  return i < 0 ? nullptr : voiceGroups->GetItem(i);
}

bool TPCMConfiguration::DoesGroupHaveCircuits(int groupNo) const { return PCMDoesGroupHaveCircuits(*this, groupNo); }

// Finds the lowest unused number from 1 up, filling gaps: with groups 1, 2 and 4 it returns 3.
// Numbers of deleted groups are therefore reused, which is why DeleteVoiceGroup detaches the
// circuits; they would otherwise fall to the next new group.
int TPCMConfiguration::GetNextFreeVG_ID() const {
  int n = 1;
  while (VoiceGroupIndexByGroupNum(n) >= 0) ++n;
  return n;
}

PCMVoiceGroupRec* TPCMConfiguration::AddGroup() {
  PCMVoiceGroupRec* g = PCMVoiceGroupRec::CreateInstance(this);
  // The number is chosen before the group joins the list, so the new group's initial value plays
  // no part in the search.
  g->groupNo = GetNextFreeVG_ID();
  voiceGroups->Add(g);
  return g;
}

void TPCMConfiguration::DeleteVoiceGroup(const PCMVoiceGroupRec& group) {
  const std::int32_t number = group.groupNo;  // the group may be the one freed
  const int i = VoiceGroupIndexByGroupNum(number);
  // Unlike the FXO and BRI versions, an unknown group ends the call here and no circuit is
  // touched.
  if (i < 0) return;
  voiceGroups->Delete(i);
  for (int c = 0; c < pcms()->Count(); ++c)
    if (TPCMCircuit* circuit = pcms()->GetItem(c); circuit->voiceGroupNo == number) circuit->voiceGroupNo = -1;
}

// Whether the circuit is present does not matter here, only that it is enabled and of ISDN type.
bool TPCMConfiguration::HasActiveISDNCircuits() const {
  for (int i = 0; i < pcms()->Count(); ++i)
    if (const TPCMCircuit* c = pcms()->GetItem(i); c->isEnabled && c->voiceType == PCMVoiceType::PCM_TypeIsdn) return true;
  return false;
}

int TPCMConfiguration::GetEnabledDataCircuitCount() const {
  // The configuration may list more circuits than the machine has interfaces. With 3 circuits and
  // 2 interfaces only the first two are looked at, and the smaller count also keeps the index
  // inside the list.
  const int m = std::min(pcms()->Count(), GetPCMCircuitsCount());
  int n = 0;
  for (int i = 0; i < m; ++i) {
    const TPCMCircuit* c = pcms()->GetItem(i);
    const auto s = c->serviceType;
    n += c->isEnabled && (s == PCMServiceTypeEnum::FULL_DATA || s == PCMServiceTypeEnum::FRACT_DATA ||
                          s == PCMServiceTypeEnum::MIXED || s == PCMServiceTypeEnum::UNSTR_DATA);
  }
  return n;
}

bool TPCMConfiguration::GroupKosherForRoute(const PCMVoiceGroupRec& group, bool forSource) const {
  return PCMGroupKosherForRoute(*this, group, forSource);
}

QString TPCMConfiguration::GroupNameForRoute(int n, bool forSource, bool exceptIfInvalid) const {
  if (const PCMVoiceGroupRec* g = VoiceGroupsByNum(n); g && GroupKosherForRoute(*g, forSource)) return g->name;
  if (exceptIfInvalid) throw KDB_CallRouting::EInvalidRoute(QStringLiteral("<invalid group>"));
  return QStringLiteral("<invalid group>");
}

int TBRIConfiguration::GetCircuitCount() { return UIPSTN_GetInterfaceCountByType(PSTN_BRI); }

bool TBRIConfiguration::HasEnabledCircuitsByType(ChannelUsageEnum usage) const {
  for (int i = 0; i < circuit->Count(); ++i)
    if (auto* c = circuit->GetItem(i); c->enabled && c->usage->GetItem(0) == usage) return true;
  return false;
}

int TBRIConfiguration::VoiceGroupIndexByGroupNum(int n) const {
  for (int i = 0; i < Groups()->Count(); ++i)
    if (Groups()->GetItem(i)->group_no == n) return i;
  return -1;
}

TBRIVoiceGroup* TBRIConfiguration::VoiceGroupsByNum(int n) const {
  const int i = VoiceGroupIndexByGroupNum(n);
  return i < 0 ? nullptr : Groups()->GetItem(i);
}

QString TBRIConfiguration::VoiceGroupNameByNum(int n) const {
  const TBRIVoiceGroup* g = VoiceGroupsByNum(n);
  return g ? g->name : QStringLiteral("<invalid group>");
}

int TBRIConfiguration::VoiceGroupNumByName(const QString& name) const {
  for (int i = 0; i < Groups()->Count(); ++i)
    if (const TBRIVoiceGroup* g = Groups()->GetItem(i); g->name == name) return g->group_no;
  return -1;
}

QList<QPair<QString, int>> TBRIConfiguration::GetGroupNames() const {
  QList<QPair<QString, int>> out;
  // Groups with a blank name are left out, but the names returned are not trimmed.
  for (int i = 0; i < Groups()->Count(); ++i)
    if (const TBRIVoiceGroup* g = Groups()->GetItem(i); !g->name.trimmed().isEmpty()) out.append({g->name, g->group_no});
  return out;
}

// Counts circuits, not channels. One counts if it is enabled, present, assigned to the group and
// has voice as its first usage entry.
int TBRIConfiguration::GetCircuitCountForVoiceGroup(const t_bri_voice_group_Base& group) const {
  int n = 0;
  for (int i = 0; i < circuit->Count(); ++i) {
    auto* c = circuit->GetItem(i);
    n += c->enabled && c->present && c->usage->GetItem(0) == ChannelUsageEnum::TS_VOICE && c->voiceGroupNo == group.group_no;
  }
  return n;
}

int TBRIConfiguration::GetNextFreeVG_ID() const {
  int n = 1;
  while (VoiceGroupIndexByGroupNum(n) >= 0) ++n;
  return n;
}

TBRIVoiceGroup* TBRIConfiguration::AddGroup() {
  TBRIVoiceGroup* g = TBRIVoiceGroup::CreateInstance(this);
  g->group_no = GetNextFreeVG_ID();
  Groups()->Add(g);
  return g;
}

void TBRIConfiguration::DeleteVoiceGroup(const t_bri_voice_group_Base& group) {
  const std::int32_t number = group.group_no;  // the group may be the one freed
  if (const int i = VoiceGroupIndexByGroupNum(number); i >= 0) Groups()->Delete(i);
  // As with FXO groups, the circuits are released even if the group itself was not found.
  for (int i = 0; i < circuit->Count(); ++i)
    if (auto* c = circuit->GetItem(i); c->voiceGroupNo == number) c->voiceGroupNo = -1;
}

// Same rule as for PCM groups, but the circuits must also carry voice, because the count considers
// no others.
bool TBRIConfiguration::GroupKosherForRoute(const t_bri_voice_group_Base& group, bool forSource) const {
  if (!ServesSide(group.direction, forSource)) return false;
  return !group.name.trimmed().isEmpty() && GetCircuitCountForVoiceGroup(group) > 0;
}

QString TBRIConfiguration::GroupNameForRoute(int n, bool forSource, bool exceptIfInvalid) const {
  if (const TBRIVoiceGroup* g = VoiceGroupsByNum(n); g && GroupKosherForRoute(*g, forSource)) return g->name;
  if (exceptIfInvalid) throw KDB_CallRouting::EInvalidRoute(QStringLiteral("<invalid group>"));
  return QStringLiteral("<invalid group>");
}

// An inbound group reserves all its channels and an outbound one none. A two-way group keeps its
// stored value, so this can be called after any change of direction or circuits. The parent
// configuration is needed only in the inbound case.
void TBRIVoiceGroup::RecalcInChannels() {
  if (direction == PSTNDirectionEnum::INBOUND) {
    auto* config = dynamic_cast<TBRIConfiguration*>(KDBParent());
    KDBAssert(config != nullptr, "The voice group has no configuration");
    reservedIncomingChannels = config->GetChannelCountForVoiceGroup(*this);
  } else if (direction == PSTNDirectionEnum::OUTBOUND) {
    reservedIncomingChannels = 0;
  }
}

namespace {
std::function<void()>& refreshHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetCircuitsRefreshHook(std::function<void()> hook) { refreshHook() = std::move(hook); }

void TFXOConfiguration::Assign(const TKDBObject& other) {
  t_fxo_config_Base::Assign(other);
  // Reset after the base copy, so the flag ends up false whatever the source held.
  NeedReboot = false;
}

void t_fxs_config::Assign(const TKDBObject& other) {
  t_fxs_config_Base::Assign(other);
  NeedReboot = false;
}

void TPCMConfiguration::Assign(const TKDBObject& other) {
  PCMConfRec_Base::Assign(other);
  NeedReboot = false;
}

// Goes through the whole list, so if an id occurs twice the last node is returned; null if there
// is none.
TSlavePSTN* TSlavePSTNList::NodeById(int id) const {
  TSlavePSTN* found = nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->slave_id == id) found = GetItem(i);
  return found;
}

// -1 selects the local configuration, any other value the slave with that id. An unknown id is
// treated as a programming error and ends in the assertion instead of returning null.
TPCMConfiguration* TCircuitsModule::pcm_config(int nodeId) const {
  if (nodeId == -1) return PCM();
  TSlavePSTNList* nodes = slave_pstn()->nodes();
  for (int i = 0; i < nodes->Count(); ++i)
    if (nodes->GetItem(i)->slave_id == nodeId) return nodes->GetItem(i)->pcm();
  KDBAssertFailed("Not found slaves PCM config");
}

void TCircuitsModule::RefreshChanged() {
  TCircuitsModuleBase::RefreshChanged();
  // The hook runs after the base class has refreshed, so it is called when that work is complete.
  if (refreshHook()) refreshHook()();
}

void TCircuitsModule::InitSingleton() {
  TCircuitsModuleBase::InitSingleton();
  // Set after the base initialisation so that it cannot overwrite these values.
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kCircuitsNotifyMsgs;
}

TCircuitsModule& CircuitsModule() { return TSingleton::Instance<TCircuitsModule>(); }

void CircuitsExternalChange(const std::array<bool, 5>& changedKinds) {
  TCircuitsVarSet vars;
  // The position in the array is used directly as the variable's number in the set, so the flags
  // must follow the order of the module's variables.
  for (int k = 0; k < 5; ++k)
    if (changedKinds[std::size_t(k)]) vars.Include(k);
  CircuitsModule().RefreshSet(vars);
}

bool RemoveJapaneseSettings(const ::TransactionDescription&) { return true; }

void RegisterCircuitsClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each line binds a generated base class to the hand-written one created in its place. A new
    // subclass needs its own line, or the casts in the accessors would meet the plain base type.
    // The module is registered last, when all the bindings are in place.
    RegisterKDBClass<t_calibration_result_Base, t_calibration_result>();
    RegisterKDBClass<t_fxo_config_Base, TFXOConfiguration>();
    RegisterKDBClass<t_fxo_circuit_Base, TFXOCircuit>();
    RegisterKDBClass<t_fxo_circuitList_Base, TFXOCircuitList>();
    RegisterKDBClass<t_fxs_config_Base, t_fxs_config>();
    RegisterKDBClass<TSlavePSTN_Base, TSlavePSTN>();
    RegisterKDBClass<TSlavePSTNList_Base, TSlavePSTNList>();
    RegisterKDBClass<TSlavesPSTNConfig_Base, TSlavesPSTNConfig>();
    RegisterKDBClass<PCMConfRec_Base, TPCMConfiguration>();
    RegisterKDBClass<PCMCircuitRec_Base, TPCMCircuit>();
    RegisterKDBClass<PCMCircuitRecList_Base, TPCMCircuitRecList>();
    RegisterKDBClass<t_bri_voice_group_Base, TBRIVoiceGroup>();
    RegisterKDBClass<t_bri_voice_groupList_Base, TBRIVoiceGroupList>();
    RegisterKDBClass<t_bri_st_config_Base, TBRIConfiguration>();
    TKDBModulesList::Get().RegisterModule<TCircuitsModule>();
  });
}

}  // namespace KDB_Circuits
