// Routes: display texts, the voice groups and ITSPs they use, whether they lead outside, and
// when two calling sides overlap.
#include "CallRouting.h"
#include "CallRoutingSites.h"

#include "GlobalCircuits.h"
#include "GlobalVelmSlaves.h"
#include "kdb/VelmGroups.h"

#include <array>

namespace KDB_CallRouting {

namespace {

// Indexed by the numeric value of TRouteType, so the order must follow the enum. The empty strings
// at 11 and 13 hold their places; removing one would shift every later name. "Park Server" stands
// at both 5 and 23, so a text does not identify its type.
const std::array<const char*, 28> kRouteTypeNames = {
    "Blocked",        "This Velm",       "PCM Voice Group", "SIP Server",     "Bind Server",
    "Park Server",    "Page Server",     "FXO Voice Group", "BRI Voice Group", "Internal",
    "Velm Node",      "",                "Default AA",      "",                "Location",
    "VMserver",       "External",        "Intercom",        "Anonymizer",      "Velm Fax Service",
    "Transform & Continue", "Conference", "Name",           "Park Server",     "Barge In",
    "Whisper",        "Silent Monitoring", "Phone Login"};

const QString kJoin = QStringLiteral(" : ");
const QString kInvalidId = QStringLiteral("<invalid id>");
// Serves both as display text and as the message of EInvalidRoute.
const QString kInvalidGroup = QStringLiteral("<invalid group>");

bool IsVoiceGroupType(TRouteType t) {
  return t == TRouteType::rtVoiceGroupPCM || t == TRouteType::rtVoiceGroupFXO || t == TRouteType::rtVoiceGroupBRI;
}

// A voice group of a system's circuits: its name, whether it is a tie line, and whether a route
// may name it as its source and as its target (the side it serves, a name, a working circuit).
struct TVoiceGroupInfo {
  QString Name;
  bool TieLine = false;
  bool AsSource = false;
  bool AsTarget = false;
};

// The voice group of that kind and number in a PCM, FXO and BRI configuration.
std::optional<TVoiceGroupInfo> VoiceGroupIn(const KDB_Circuits::PCMConfRec_Base* pcm, const KDB_Circuits::t_fxo_config_Base* fxo,
                                            const KDB_Circuits::TBRIConfiguration* bri, TRouteType type, std::int32_t group) {
  using namespace KDB_Circuits;
  // Serves the local system and the slaves alike. A missing configuration, an unknown group number
  // and a type that is no voice group all end in nullopt. Both sides are worked out at once, with
  // true asking for the source side and false for the target side.
  switch (type) {
    case TRouteType::rtVoiceGroupPCM:
      if (auto* config = dynamic_cast<const TPCMConfiguration*>(pcm))
        if (const PCMVoiceGroupRec* g = config->VoiceGroupsByNum(group))
          return TVoiceGroupInfo{g->name, g->facility == TrunkFacilityEnum::TIE_LINE, config->GroupKosherForRoute(*g, true),
                                 config->GroupKosherForRoute(*g, false)};
      break;
    case TRouteType::rtVoiceGroupFXO:
      // The null test sits in the loop condition, so without an FXO configuration the loop does
      // not run. FXO groups are reported as no tie line, which agrees with IsExternal counting
      // them as external.
      for (int i = 0; fxo && i < fxo->voice_group->Count(); ++i) {
        auto* g = static_cast<t_fxo_voice_group*>(fxo->voice_group->Items(i));
        if (g->group_no == group)
          return TVoiceGroupInfo{g->name, false, FXOGroupKosherForRoute(*fxo, *g, true), FXOGroupKosherForRoute(*fxo, *g, false)};
      }
      break;
    case TRouteType::rtVoiceGroupBRI:
      if (const TBRIVoiceGroup* g = bri ? bri->VoiceGroupsByNum(group) : nullptr)
        return TVoiceGroupInfo{g->name, g->facility == TrunkFacilityEnum::TIE_LINE, bri->GroupKosherForRoute(*g, true),
                               bri->GroupKosherForRoute(*g, false)};
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<TVoiceGroupInfo> LocalVoiceGroup(TRouteType type, std::int32_t group) {
  auto& c = KDB_Circuits::CircuitsModule();
  return VoiceGroupIn(c.PCM(), c.fxo(), c.bri(), type, group);
}

// Finds the slave's node first, then searches that node's own circuits. The same group number on
// the local system or on another slave is not considered. An unknown slave and an unknown group
// both give nullopt.
std::optional<TVoiceGroupInfo> SlaveVoiceGroup(std::int32_t slaveId, TRouteType type, std::int32_t group) {
  auto* nodes = KDB_Circuits::CircuitsModule().slave_pstn()->Base_nodes;
  for (int i = 0; i < nodes->Count(); ++i) {
    auto* n = static_cast<KDB_Circuits::TSlavePSTN_Base*>(nodes->Items(i));
    if (n->slave_id == slaveId)
      return VoiceGroupIn(n->Base_pcm, n->Base_fxo, dynamic_cast<const KDB_Circuits::TBRIConfiguration*>(n->Base_bri), type,
                          group);
  }
  return std::nullopt;
}

// Whether a group may be named on that side: calls come in from a source, go out to a target.
bool GroupServesSide(const TVoiceGroupInfo& g, bool forSource) { return forSource ? g.AsSource : g.AsTarget; }

// The group's name, or "<invalid group>" (raised as EInvalidRoute when asked for).
QString GroupNameForRoute(TRouteType type, std::int32_t group, bool forSource, bool raiseIfInvalid) {
  // A group that exists but does not serve the requested side is treated like a missing one, so
  // its name is not shown.
  if (auto g = LocalVoiceGroup(type, group); g && GroupServesSide(*g, forSource)) return g->Name;
  if (raiseIfInvalid) throw EInvalidRoute(kInvalidGroup);
  return kInvalidGroup;
}

// The slave system's name with its location's, as the slaves' PSTN adapters name it; empty for
// an id that is not a slave.
QString SlaveNameWithLocation(std::int32_t slaveId) {
  auto* master = KDB_VelmSlaves::VelmSlavesModule().master();
  return master ? master->SlaveNameWithLocation(slaveId) : QString();
}

// The result points into the provider list and remains owned by it. It is nullptr when no entry
// has this id, as can happen with a route that outlived its ITSP.
TITSP_Base* FindITSP(std::int32_t id) {
  auto* list = CallRoutingModule().itsp()->Base_providers;
  for (int i = 0; i < list->Count(); ++i) {
    auto* p = static_cast<TITSP_Base*>(list->Items(i));
    if (p->itsp_id == id) return p;
  }
  return nullptr;
}

TLocation_Base* FindLocation(const ::DB_ID& id) {
  auto* list = CallRoutingModule().locations()->Base_locations;
  for (int i = 0; i < list->Count(); ++i) {
    auto* l = static_cast<TLocation_Base*>(list->Items(i));
    // Only the dbID part of the identifier takes part in the match, as in IsOverlapped.
    if (l->location_id == id.dbID) return l;
  }
  return nullptr;
}

// The name of the group member with that id, when this system is a group member.
std::optional<QString> GroupMemberName(std::int32_t id) {
  auto& groups = KDB_VelmGroups::TVelmGroupsModule::Instance();
  if (groups.local()->my_role == KDB_VelmGroups::TVelmGroupRole::VELMGRP_NOT_MEMBER) return std::nullopt;
  auto* members = groups.group()->Members();
  for (int i = 0; i < members->Count(); ++i)
    if (members->GetItem(i)->member_id == id) return members->GetItem(i)->name;
  return std::nullopt;
}

}  // namespace

// Gives an empty string for values past the table and for its two empty slots.
QString RouteTypeName(TRouteType type) {
  auto i = std::size_t(type);
  return i < kRouteTypeNames.size() ? QString::fromLatin1(kRouteTypeNames[i]) : QString();
}

// A new route starts as rtUnknown, which IsOverlapped treats as overlapping other routes that are
// not external.
TRoute::TRoute(TKDBObject* parent) : TRoute_Base(parent) { Set_type(TRouteType::rtUnknown); }

// Starts from the type's name, then appends or replaces text by type, as in "SIP Server : Main". A
// broken reference shows as a placeholder, or raises EInvalidRoute if raiseIfInvalid is set. Voice
// group and service cases throw at once with a short message; the others clear valid, so that the
// exception at the end carries the whole text, such as "Velm Node : <invalid id>".
QString TRoute::AsString(bool forSource, bool forExternal, bool raiseIfInvalid) const {
  const TRouteType type = Get_type();
  QString text = RouteTypeName(type);
  bool valid = true;
  switch (type) {
    case TRouteType::rtInternal:
      // As a source the route keeps the name "Internal"; only as a target does it depend on
      // forExternal, which no other case reads.
      if (!forSource) text = forExternal ? QStringLiteral("This Velm DIDs") : QStringLiteral("Extensions");
      break;
    case TRouteType::rtVoiceGroupPCM:
    case TRouteType::rtVoiceGroupFXO:
    case TRouteType::rtVoiceGroupBRI:
      text += kJoin + GroupNameForRoute(type, PSTNGroup(), forSource, raiseIfInvalid);
      break;
    case TRouteType::rtSipServer:
      if (auto* p = FindITSP(Getsip_server_id())) {
        // ITSPs and SIP servers share one route type, so the label has to come from the entry
        // itself.
        if (p->itsp_sip_type == T_ITSP_SIP_Type::ist_ITSP) text = QStringLiteral("ITSP");
        text += kJoin + p->name;
      } else {
        text += kJoin + kInvalidId;
        valid = false;
      }
      break;
    case TRouteType::rtVelmNode:
      if (auto name = GroupMemberName(Getvelm_id())) {
        text += kJoin + *name;
      } else {
        text += kJoin + kInvalidId;
        valid = false;
      }
      break;
    case TRouteType::rtSysService: {
      const TCallRoutingPeers* peers = CallRoutingPeers();
      // Without registered peers no service can be looked up, and the route is shown as invalid
      // just like one with an unknown id.
      auto service = peers ? peers->SystemService(Getsys_service_id()) : std::nullopt;
      if (service) {
        if (service->IsAutoAttendant) text = QStringLiteral("AA");
        text += kJoin + service->PlanName;
      } else {
        text += kJoin + QStringLiteral("<invalid>");
        if (raiseIfInvalid) throw EInvalidRoute(QStringLiteral("<invalid AA>"));
      }
      break;
    }
    case TRouteType::rtSlaveGroup: {
      const TSlaveGroup* g = Getgrp();
      // The nested type must be checked before it is used as a label or for a lookup, since a
      // slave group may only hold a PCM, FXO or BRI group.
      if (!IsVoiceGroupType(g->_type)) {
        text += kJoin + QStringLiteral("<invalid route>");
        valid = false;
        break;
      }
      text = RouteTypeName(g->_type);
      auto group = SlaveVoiceGroup(g->slave_id, g->_type, g->grp_id);
      // Gives three parts: group kind, slave with its location, and group name. The slave part is
      // written even when the group turns out to be invalid, so the display text still tells which
      // system is meant.
      text += kJoin + SlaveNameWithLocation(g->slave_id) + kJoin;
      if (group && GroupServesSide(*group, forSource)) {
        text += group->Name;
      } else {
        if (raiseIfInvalid) throw EInvalidRoute(kInvalidGroup);
        text += kInvalidGroup;
      }
      break;
    }
    case TRouteType::rtLocation:
      if (auto* l = FindLocation(Getlocation_id())) {
        text += kJoin + l->name;
      } else {
        text += kJoin + kInvalidId;
        valid = false;
      }
      break;
    case TRouteType::rtByName:
      text = QStringLiteral("Go To : ") + Getby_name()->name;
      break;
    default: break;
  }
  if (!valid && raiseIfInvalid) throw EInvalidRoute(text);
  return text;
}

// A node of -1 means the local system. A route to local PCM group 3 matches (rtVoiceGroupPCM, 3,
// -1) but not (rtVoiceGroupPCM, 3, 7); the latter needs a slave group route with slave_id 7.
bool TRoute::IsVoiceGroupInUse(TRouteType type, std::int32_t group, std::int32_t node) const {
  const TRouteType t = Get_type();
  if (IsVoiceGroupType(t)) return t == type && PSTNGroup() == group && node == -1;
  if (t == TRouteType::rtSlaveGroup) {
    const TSlaveGroup* g = Getgrp();
    return g->_type == type && g->slave_id == node && g->grp_id == group;
  }
  return false;
}

bool TRoute::IsITSPInUse(std::int32_t id) const {
  return Get_type() == TRouteType::rtSipServer && Getsip_server_id() == id;
}

// Looks through a slave group to the kind of group inside it. For other routes it is the route's
// own type, even where that is no voice group.
TRouteType TRoute::PSTNType() const {
  return Get_type() == TRouteType::rtSlaveGroup ? Getgrp()->_type : Get_type();
}

// For a slave group this is the number within that slave, so it identifies a group only together
// with the slave's id. Routes without a group give -1.
std::int32_t TRoute::PSTNGroup() const {
  switch (Get_type()) {
    case TRouteType::rtVoiceGroupPCM: return Getpcm_grp();
    case TRouteType::rtVoiceGroupFXO: return Getfxo_grp();
    case TRouteType::rtVoiceGroupBRI: return Getbri_grp();
    case TRouteType::rtSlaveGroup: return Getgrp()->grp_id;
    default: return -1;
  }
}

// Tells whether the route leads outside, judged from the current configuration: changing a group's
// facility or an ITSP's type changes the answer without any change to the route.
bool TRoute::IsExternal() const {
  switch (Get_type()) {
    case TRouteType::rtVoiceGroupFXO:
    case TRouteType::rtExternal: return true;
    case TRouteType::rtVoiceGroupPCM:
    case TRouteType::rtVoiceGroupBRI: {
      auto g = LocalVoiceGroup(Get_type(), PSTNGroup());
      // A tie line counts as internal, and so does a group number that no longer exists.
      return g && !g->TieLine;
    }
    case TRouteType::rtSipServer: {
      auto* p = FindITSP(Getsip_server_id());
      // SIP proxies and internal SIP servers are not external, nor is an id without an entry.
      return p && p->itsp_type == TITSPType::TSIP_EXTERNAL;
    }
    default: return false;
  }
}

// Tells whether two calling sides can cover the same calls. Equal types are compared by what they
// refer to, and different types by the rules below. The answer does not depend on which route is
// the argument.
bool TRoute::IsOverlapped(const TRoute& other) const {
  const TRouteType a = Get_type(), b = other.Get_type();
  if (a == b) {
    switch (a) {
      case TRouteType::rtVoiceGroupPCM:
      case TRouteType::rtSipServer:
      case TRouteType::rtVoiceGroupFXO:
      case TRouteType::rtVoiceGroupBRI:
      case TRouteType::rtVelmNode: return Equals(other);
      case TRouteType::rtLocation: return Getlocation_id().dbID == other.Getlocation_id().dbID;
      // The remaining types overlap with themselves whatever details they hold, so two slave group
      // routes overlap even for different slaves.
      default: return true;
    }
  }
  // This test must precede the wildcard test below. It keeps rtExternal from overlapping an
  // internal side and rtUnknown from overlapping an external one. A fax route overlaps only
  // another fax route.
  if (IsExternal() != other.IsExternal() || a == TRouteType::rtVelmFAX || b == TRouteType::rtVelmFAX) return false;
  auto any = [&](TRouteType t) { return a == t || b == t; };
  if (any(TRouteType::rtUnknown) || any(TRouteType::rtExternal)) return true;
  // From here on, one side has to be rtInternal, and rest is the type on the other side. Internal
  // against a park server overlaps; a park server against a page server does not, as the next line
  // rejects pairs without rtInternal.
  const TRouteType rest = a == TRouteType::rtInternal ? b : (b == TRouteType::rtInternal ? a : TRouteType::rtInternal);
  if (a != TRouteType::rtInternal && b != TRouteType::rtInternal) return false;
  switch (rest) {
    case TRouteType::rtBindServer:
    case TRouteType::rtParkServer:
    case TRouteType::rtPageServer:
    case TRouteType::rtSysService:
    case TRouteType::rtDefaultAA:
    case TRouteType::rtSlaveGroup:
    case TRouteType::rtLocation:
    case TRouteType::rtVMserver:
    case TRouteType::rtConference: return true;
    // Includes SIP servers, Velm nodes and PCM or BRI tie lines: they pass the external test
    // above, yet count as sources distinct from the extensions.
    default: return false;
  }
}

// Looks only at the default sink of the default routing. A slave group holding the same group
// number does not match, because the sink's own type is compared.
bool TOutsideDialPlan::IsVoiceGroupInUse(TRouteType type, std::int32_t group) const {
  KDBAssert(type == TRouteType::rtVoiceGroupPCM || type == TRouteType::rtVoiceGroupBRI,
            "Only PCM and BRI voice groups are routed from outside");
  const TRoute* sink = def_routing()->default_sink();
  return sink->Get_type() == type && sink->PSTNGroup() == group;
}

}  // namespace KDB_CallRouting
