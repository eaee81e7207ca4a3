/*
 * Turns a set of route kinds into a list of ready-made routes, each paired with its display text.
 * FillRouteList empties the list, refreshes the external dial plan names and then walks the kinds
 * in a fixed order, taking entries from the central lists, the SIP configuration, the group mirror
 * and the registered PSTN adapters. Each route goes through Append, which renders the text and
 * takes ownership; RouteOfText leads from a chosen text back to its route. Adapters must be
 * registered before a fill, or their groups are left out.
 */
#include "core/ServerRecords.h"

#include "forms/callrules/RouteList.h"

#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "kdb/VelmGroups.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/dbmgr/DMC_Exports.h"

#include <map>

namespace KDB_CallRouting {
// Declared by hand to match the definitions in RouteIds.cpp; a change to the parameter types there
// shows up here only when linking.
void SetRouteServiceId(TRoute& route, std::int32_t box, std::int32_t id);
void SetRouteLocationId(TRoute& route, std::int32_t box, std::int32_t id);
}  // namespace KDB_CallRouting

using namespace KDB_CallRouting;
using TRT = TRouteType;

namespace {

// A function-local static is built on first use, so an adapter can be registered even during
// static initialisation of another source file.
std::map<TRouteType, std::shared_ptr<IRoutePSTNAdapter>>& adapters() {
  static std::map<TRouteType, std::shared_ptr<IRoutePSTNAdapter>> a;
  return a;
}

std::unique_ptr<TRoute> NewRoute(TRouteType type) {
  std::unique_ptr<TRoute> r(KDBCast<TRoute>(TRoute_Base::CreateInstance(nullptr)));
  r->Set_type(type);
  return r;
}

}  // namespace

// Replaces an adapter already set for the kind. A null adapter is stored as such, and
// FillRouteList then skips that kind.
void SetRoutePSTNAdapter(TRouteType kind, std::shared_ptr<IRoutePSTNAdapter> adapter) { adapters()[kind] = std::move(adapter); }

std::shared_ptr<IRoutePSTNAdapter> RoutePSTNAdapter(TRouteType kind) {
  // find() rather than operator[], so that asking for an unregistered kind does not insert an
  // empty entry.
  auto it = adapters().find(kind);
  return it == adapters().end() ? nullptr : it->second;
}

TRouteList::TRouteList() { ReloadExternal(); }
TRouteList::~TRouteList() = default;

void TRouteList::ReloadExternal() {
  FExtDialPlans.clear();
  IPC_DBMgr::TxtDialPlanList list;
  // Zeroed first, so that if the call leaves the list untouched, len is 0 and the loop adds
  // nothing.
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  DMC_getTxtDialPlanList(&list);
  for (xrpc_uint32_t i = 0; i < list.Headers.len; ++i) {
    const char* name = list.Headers.val[i].Name;
    // A null name becomes an empty string, as strlen must not see it.
    FExtDialPlans << (name ? qtvcl::CodePage1252::ToUnicode(name, qsizetype(std::strlen(name))) : QString());
  }
  IPC_DBMgr::TxtDialPlanList_Free(&list);
}

QString TRouteList::GetRouteAsText(const TRoute& route, bool forSource, bool forExternal) {
  try {
    return route.AsString(forSource, forExternal, false);
  } catch (const std::exception&) {
    // A route that cannot be rendered still gets its entry, with an empty text.
    return {};
  }
}

// The route must not be null. Its text is fixed here, so later changes to the names it shows
// appear only after another fill.
void TRouteList::Append(std::unique_ptr<TRoute> route, bool forSource, bool forExternal) {
  QString text = GetRouteAsText(*route, forSource, forExternal);
  FRoutes.emplace_back(std::move(text), std::move(route));
}

// Same order as FRoutes, so position i here belongs to route i.
QStringList TRouteList::Texts() const {
  QStringList out;
  for (const auto& [text, route] : FRoutes) out << text;
  return out;
}

// When two routes share a text, the first one appended wins. The list keeps ownership: the pointer
// is good only while its entry exists.
const TRoute* TRouteList::RouteOfText(const QString& text) const {
  for (const auto& [t, route] : FRoutes)
    if (t == text) return route.get();
  return nullptr;
}

void TRouteList::FillRouteList(const TRouteGroupsSet& kinds, bool forExternal) {
  ClearRouteList();
  ReloadExternal();  // a failure ends the fill with an empty list
  auto has = [&](TRouteType t) { return kinds.count(t) != 0; };
  // rtUnknown doubles as the mark of a source list: SourceSet() holds it, DestinationSet() and
  // EmergencySet() do not. It selects the text form and which trunk groups qualify.
  const bool isSource = has(TRT::rtUnknown);
  // The order of the pairs is the order of the entries; the flag is the forSource passed for the
  // text.
  for (auto [type, source] : {std::pair{TRT::rtUnknown, true}, std::pair{TRT::rtExternal, true},
                              std::pair{TRT::rtDefaultAA, false}, std::pair{TRT::rtInternal, isSource},
                              std::pair{TRT::rtDPContinue, false}, std::pair{TRT::rtVelmFAX, true},
                              std::pair{TRT::rtBloked, false}}) {
    if (has(type)) Append(NewRoute(type), source, forExternal);
  }
  if (has(TRT::rtSysService))
    if (const TVelmSystemServiceList* services = CentralLists().SystemServices)
      for (int i = 0; i < services->Count(); ++i) {
        const TVelmSystemService* s = services->SystemServices(i);
        if (s->ServiceType != stAA) continue;
        auto r = NewRoute(TRT::rtBloked);
        SetRouteServiceId(*r, s->PlanID.boxID, s->PlanID.dbID);
        Append(std::move(r), isSource, forExternal);
      }
  for (TRouteType kind : {TRT::rtVoiceGroupBRI, TRT::rtVoiceGroupFXO, TRT::rtVoiceGroupPCM}) {
    if (!has(kind)) continue;
    std::shared_ptr<IRoutePSTNAdapter> a = RoutePSTNAdapter(kind);
    if (!a) continue;
    // Pass -1 takes the groups set on the route directly by number; passes from 0 up take those of
    // the slave nodes. With GetNodeCount() of 2 the passes are -1, 0 and 1; with 0 only -1 runs.
    for (int node = -1; node < a->GetNodeCount(); ++node)
      for (const IRoutePSTNAdapter::Group& g : a->Groups(node)) {
        if (!(isSource ? g.KosherAsSource : g.KosherAsDestination)) continue;
        auto r = NewRoute(TRT::rtBloked);
        if (node < 0) {
          if (kind == TRT::rtVoiceGroupPCM) r->Setpcm_grp(g.Number);
          else if (kind == TRT::rtVoiceGroupFXO) r->Setfxo_grp(g.Number);
          else r->Setbri_grp(g.Number);
        } else {
          // A group number alone does not tell which node it is on, so the route carries kind,
          // number and node id together.
          auto* sg = new TSlaveGroup(r.get());
          sg->_type = kind;
          sg->grp_id = g.Number;
          sg->slave_id = a->GetNodeIdByIdx(node);
          r->Setgrp(sg);
        }
        Append(std::move(r), isSource, forExternal);
      }
  }
  if (has(TRT::rtSipServer))
    if (TITSPConfig* itsp = GlobalITSP(); itsp && itsp->ITSP())
      for (int i = 0; i < itsp->ITSP()->Count(); ++i) {
        auto r = NewRoute(TRT::rtBloked);
        r->Setsip_server_id(itsp->ITSP()->GetItem(i)->itsp_id);
        Append(std::move(r), isSource, forExternal);
      }
  if (has(TRT::rtByName))
    for (const QString& name : FExtDialPlans) {
      auto r = NewRoute(TRT::rtBloked);
      auto* byName = new TRouteByName(r.get());
      byName->name = name;
      byName->sub_type = TRT::rtDPContinue;
      r->Setby_name(byName);
      Append(std::move(r), false, forExternal);
    }
  if (has(TRT::rtVelmNode)) {
    try {
      auto& groups = KDB_VelmGroups::TVelmGroupsModule::Instance();
      const auto* local = groups.local();
      const auto* group = groups.group();
      if (local && group && local->my_role != KDB_VelmGroups::TVelmGroupRole::VELMGRP_NOT_MEMBER && group->Members())
        for (int i = 0; i < group->Members()->Count(); ++i) {
          const auto* m = group->Members()->GetItem(i);
          // The local node is not offered as a route to itself.
          if (m->member_id == local->my_id) continue;
          auto r = NewRoute(TRT::rtBloked);
          r->Setvelm_id(m->member_id);
          Append(std::move(r), isSource, forExternal);
        }
    } catch (const std::exception&) {
      // Without the group mirror there are no nodes to list.
    }
  }
  if (has(TRT::rtLocation))
    if (TLocations* locations = GlobalLocations(); locations && locations->Base_locations)
      for (int i = 0; i < locations->Base_locations->Count(); ++i) {
        // The cast is unchecked: Base_locations must hold nothing but TLocation objects.
        auto* loc = static_cast<TLocation*>(locations->Base_locations->Items(i));
        auto r = NewRoute(TRT::rtBloked);
        SetRouteLocationId(*r, 0, loc->location_id);
        Append(std::move(r), true, forExternal);
      }
  for (TRouteType t : {TRT::rtBargeIn, TRT::rtWhisper, TRT::rtSilentMonitor, TRT::rtFreeRangePark, TRT::rtConference})
    if (has(t)) Append(NewRoute(t), false, forExternal);
  if (has(TRT::rtPhoneLogin)) Append(NewRoute(TRT::rtPhoneLogin), false, false);
  if (has(TRT::rtVMserver)) Append(NewRoute(TRT::rtVMserver), true, false);
}

void TRouteList::FillEmergencyRoutes() { FillRouteList(EmergencySet(), false); }

const TRouteGroupsSet& TRouteList::SourceSet() {
  static const TRouteGroupsSet s{TRT::rtInternal, TRT::rtVoiceGroupPCM, TRT::rtSipServer, TRT::rtVoiceGroupFXO,
                                 TRT::rtVoiceGroupBRI, TRT::rtUnknown, TRT::rtVelmNode, TRT::rtSysService,
                                 TRT::rtLocation, TRT::rtVMserver, TRT::rtExternal, TRT::rtVelmFAX};
  return s;
}

// Without rtUnknown, so a fill keeps only groups marked KosherAsDestination. Groups on slave nodes
// are listed through the three voice group kinds, not through rtSlaveGroup.
const TRouteGroupsSet& TRouteList::DestinationSet() {
  static const TRouteGroupsSet s{TRT::rtBloked, TRT::rtInternal, TRT::rtVoiceGroupPCM, TRT::rtSipServer,
                                 TRT::rtVoiceGroupFXO, TRT::rtVoiceGroupBRI, TRT::rtVelmNode, TRT::rtSysService,
                                 TRT::rtSlaveGroup, TRT::rtDPContinue, TRT::rtConference, TRT::rtByName,
                                 TRT::rtFreeRangePark, TRT::rtBargeIn, TRT::rtWhisper, TRT::rtSilentMonitor,
                                 TRT::rtPhoneLogin};
  return s;
}

// The only one of the four sets with rtDefaultAA.
const TRouteGroupsSet& TRouteList::UnrecognisedSet() {
  static const TRouteGroupsSet s{TRT::rtVoiceGroupPCM, TRT::rtSipServer, TRT::rtVoiceGroupFXO, TRT::rtVoiceGroupBRI,
                                 TRT::rtDefaultAA, TRT::rtSlaveGroup, TRT::rtByName};
  return s;
}

// Every kind here is also in SourceSet() and DestinationSet(); lacking rtUnknown, it is filled as
// a destination list.
const TRouteGroupsSet& TRouteList::EmergencySet() {
  static const TRouteGroupsSet s{TRT::rtInternal, TRT::rtVoiceGroupPCM, TRT::rtSipServer, TRT::rtVoiceGroupFXO,
                                 TRT::rtVoiceGroupBRI};
  return s;
}
