/*
 * Keeps one network connection as a TBoundData shared by two tree nodes, one under the LAN root
 * and one under the WAN root. The nodes own the data through shared_ptr, while the data points
 * back with raw pointers, so attaching and detaching must keep both directions in step. Fixed
 * tables derive each end's side and the address translation from the connection kind and the ends'
 * access. An edit goes through a setter to Changed, which refreshes both nodes and then copies the
 * data to its replica in another tree. Loading joins nodes that are already in the tree, and
 * saving lets both nodes share a single record.
 */
#include "forms/security/SPMBounds.h"
#include "forms/security/SecurityPolicyManager.h"

#include <QHostAddress>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "SWR.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMProtocols.h"
#include "uilib/router/SWR_Exports.h"

namespace SPM {

using namespace KDB_SPMDb;

namespace {

// Only these four kinds can be an end of a connection; null is accepted and gives false, so
// callers need no check of their own.
bool spmbounds_is_entity(const TSPMNode* n) {
  if (!n) return false;
  switch (n->SPMNodeId()) {
    case TSPMNodeId::spmniNetwork:
    case TSPMNodeId::spmniHostGroup:
    case TSPMNodeId::spmniHost:
    case TSPMNodeId::spmniIPRange: return true;
    default: return false;
  }
}

}  // namespace

// ---- fixed tables -------------------------------------------------------------------------------

TSPMNodeId SPMBoundKind_To_SPMNodeId(TSPMBoundKind kind) {
  switch (kind) {
    case TSPMBoundKind::spmbkInbound: return TSPMNodeId::spmniInbound;
    case TSPMBoundKind::spmbkOutbound: return TSPMNodeId::spmniOutbound;
    case TSPMBoundKind::spmbkTunnel: return TSPMNodeId::spmniTunnel;
    default: return TSPMNodeId::spmniNil;
  }
}

// Gives the root under which an end must lie. An inbound connection has its source under WAN and
// its destination under LAN; outbound and tunnel are the other way round.
TRootSPMNodeKind SPMBoundKind_And_SPMBoundPoint_To_RootSPMNodeKind(TSPMBoundKind kind, TSPMBoundPoint point) {
  const bool src = point == TSPMBoundPoint::spmbpSource;
  if (point == TSPMBoundPoint::spmbpNil) return TRootSPMNodeKind::rspmnkNil;
  switch (kind) {
    case TSPMBoundKind::spmbkInbound: return src ? TRootSPMNodeKind::rspmnkWAN : TRootSPMNodeKind::rspmnkLAN;
    case TSPMBoundKind::spmbkOutbound:
    case TSPMBoundKind::spmbkTunnel: return src ? TRootSPMNodeKind::rspmnkLAN : TRootSPMNodeKind::rspmnkWAN;
    default: return TRootSPMNodeKind::rspmnkNil;
  }
}

TSPMBoundPoint SPMBoundKind_And_RootSPMNodeKind_To_SPMBoundPoint(TSPMBoundKind kind, TRootSPMNodeKind root) {
  // Searches the table above backwards, so the two cannot disagree: outbound with the WAN root
  // fails for the source and matches the destination. The nil test matters because an unknown kind
  // yields rspmnkNil for both ends, and a nil root would otherwise match the source.
  for (TSPMBoundPoint p : {TSPMBoundPoint::spmbpSource, TSPMBoundPoint::spmbpDestination})
    if (root != TRootSPMNodeKind::rspmnkNil && SPMBoundKind_And_SPMBoundPoint_To_RootSPMNodeKind(kind, p) == root) return p;
  return TSPMBoundPoint::spmbpNil;
}

TSPMBoundPoint InverseSPMBoundPoint(TSPMBoundPoint point) {
  switch (point) {
    case TSPMBoundPoint::spmbpSource: return TSPMBoundPoint::spmbpDestination;
    case TSPMBoundPoint::spmbpDestination: return TSPMBoundPoint::spmbpSource;
    default: return TSPMBoundPoint::spmbpNil;
  }
}

TSPMBoundPoint SPMBoundKind_To_LANAddressSPMBoundAssPoint(TSPMBoundKind kind) {
  return kind == TSPMBoundKind::spmbkInbound ? TSPMBoundPoint::spmbpDestination : TSPMBoundPoint::spmbpSource;
}

// The arrow is read with the LAN end written first, as BoundTextEx does, so inbound traffic points
// left.
QString SPMBoundKind_To_BoundTextDelimiter(TSPMBoundKind kind) {
  switch (kind) {
    case TSPMBoundKind::spmbkInbound: return QStringLiteral("<-");
    case TSPMBoundKind::spmbkOutbound: return QStringLiteral("->");
    case TSPMBoundKind::spmbkTunnel: return QStringLiteral("<>");
    default: return QString();
  }
}

// Pairs of access that are not listed give spmboNil, which AllowedSPMBoundKinds takes as "not
// possible". Outbound from private to public is SNAT and from public to public a plain filter, but
// outbound from private to private is nil, since only a tunnel joins two private ends.
TSPMBoundOperation SPMBoundOperationOf(TSPMBoundKind kind, TSPMAccess src, TSPMAccess dst) {
  using A = TSPMAccess;
  switch (kind) {
    case TSPMBoundKind::spmbkInbound:
      if (src == A::spmaPublic && dst == A::spmaPrivate) return TSPMBoundOperation::spmboDNAT;
      if (src == A::spmaPublic && dst == A::spmaPublic) return TSPMBoundOperation::spmboFilter;
      break;
    case TSPMBoundKind::spmbkOutbound:
      if (src == A::spmaPrivate && dst == A::spmaPublic) return TSPMBoundOperation::spmboSNAT;
      if (src == A::spmaPublic && dst == A::spmaPublic) return TSPMBoundOperation::spmboFilter;
      break;
    case TSPMBoundKind::spmbkTunnel:
      if (src == A::spmaPrivate && dst == A::spmaPrivate) return TSPMBoundOperation::spmboTunnel;
      break;
    default: break;
  }
  return TSPMBoundOperation::spmboNil;
}

// Tries each kind with the two entities placed at the ends that kind requires. A private LAN host
// and a public WAN network give inbound (DNAT) and outbound (SNAT), but no tunnel. With a private
// LAN network instead of the host only outbound is left. The list is empty if either argument is
// null or not an entity.
std::vector<TSPMBoundKind> AllowedSPMBoundKinds(const TSPMNode* lan, const TSPMNode* wan) {
  std::vector<TSPMBoundKind> kinds;
  if (!spmbounds_is_entity(lan) || !spmbounds_is_entity(wan)) return kinds;
  for (TSPMBoundKind k : {TSPMBoundKind::spmbkInbound, TSPMBoundKind::spmbkOutbound, TSPMBoundKind::spmbkTunnel}) {
    auto side = [&](TSPMBoundPoint p) {
      return SPMBoundKind_And_SPMBoundPoint_To_RootSPMNodeKind(k, p) == TRootSPMNodeKind::rspmnkLAN ? lan : wan;
    };
    const TSPMBoundOperation op = SPMBoundOperationOf(k, side(TSPMBoundPoint::spmbpSource)->SPMAccess(),
                                                      side(TSPMBoundPoint::spmbpDestination)->SPMAccess());
    if (op == TSPMBoundOperation::spmboNil) continue;
    // Inbound DNAT needs one host to translate to, so a network, group or range is refused.
    // Inbound filtering between public ends does no translation and has no such limit.
    if (k == TSPMBoundKind::spmbkInbound && op == TSPMBoundOperation::spmboDNAT && lan->SPMNodeId() != TSPMNodeId::spmniHost)
      continue;
    kinds.push_back(k);
  }
  return kinds;
}

// ---- the bound ----------------------------------------------------------------------------------

TBoundData::TBoundData() = default;

TBoundData::~TBoundData() {
  // Runs when the last shared_ptr is released. The flag stops Changed from working on a
  // half-destroyed object, and the replica and the service must both drop their raw pointers to
  // it.
  FDestroying = true;
  UnlinkReplica();
  if (FService) std::erase(FService->FBoundDataRefs, this);
  FService = nullptr;
}

void TBoundData::Changed() {
  if (FDestroying) return;
  // The copy is made once, after both nodes are refreshed, even if both trees replicate. With no
  // node attached this does nothing, which is what lets ReadXBoundRecord use the setters without
  // marking anything edited.
  bool replicating = false;
  for (TBoundSPMNode* n : FNodes)
    if (n) {
      n->UpdateByData();
      n->Edited();
      replicating = replicating || (n->Tree() && n->Tree()->Replicating());
    }
  if (replicating) Replicate();
}

void TBoundData::UnlinkReplica() {
  // The link is mutual, so both sides are cleared together; otherwise the partner would keep a
  // pointer to data that may be destroyed.
  if (FReplica) FReplica->FReplica = nullptr;
  FReplica = nullptr;
}

void TBoundData::InitTo(TBoundData& d) const {
  // Fields are written directly, not through the setters, so the copy does not call Changed, mark
  // its nodes edited or replicate back. The record ids of the ends and the service are not copied.
  d.FInfoRecId = FInfoRecId;
  d.FStatRecId = FStatRecId;
  d.FName = FName;
  // A kind that is already set stays, because the nodes attached to the copy were placed according
  // to it.
  if (d.FSPMBoundKind == TSPMBoundKind::spmbkNil) d.FSPMBoundKind = FSPMBoundKind;
  d.FActionId = FActionId;
  d.Fnat_addr_l = Fnat_addr_l;
  d.Fnat_addr_h = Fnat_addr_h;
  d.FUsePorts = FUsePorts;
  d.Fnat_port_l = Fnat_port_l;
  d.Fnat_port_h = Fnat_port_h;
  d.Freject_code = Freject_code;
  d.FMasquerade = FMasquerade;
  d.FEnabled = FEnabled;
  d.FStatRecs = FStatRecs;
  d.FStatLoaded = FStatLoaded;
  // The copy must refer to the service's own replica, not to this service. If there is none, the
  // copy ends up without a service.
  auto* service = FService ? dynamic_cast<TServiceSPMNode*>(FService->Replica()) : nullptr;
  if (d.FService != service) {
    if (d.FService) std::erase(d.FService->FBoundDataRefs, &d);
    d.FService = service;
    if (service) service->BoundDataRef(&d);
  }
  for (TBoundSPMNode* n : d.FNodes)
    if (n) n->UpdateByData();
}

void TBoundData::Replicate() {
  // Looks for the copy in three steps: the data held by a replica of either node, then the data
  // already linked through FReplica, then a new one.
  std::array<TBoundSPMNode*, 2> rn{};
  for (std::size_t i = 0; i < 2; ++i)
    if (FNodes[i]) rn[i] = dynamic_cast<TBoundSPMNode*>(FNodes[i]->Replica());
  std::shared_ptr<TBoundData> rb;
  for (TBoundSPMNode* n : rn)
    if (!rb && n && n->FBoundData) rb = n->FBoundData;
  // FReplica is a raw pointer and cannot give ownership, so the shared_ptr is fetched from a node
  // that holds it.
  if (!rb && FReplica)
    for (TBoundSPMNode* n : FReplica->FNodes)
      if (!rb && n) rb = n->FBoundData;
  if (!rb) {
    // Without a replica node nothing would own the new data, so none is made.
    if (!rn[0] && !rn[1]) return;
    rb = std::make_shared<TBoundData>();
  }
  // Both sides leave their former partners before they are paired, so no third object goes on
  // pointing at either of them.
  if (FReplica != rb.get()) {
    UnlinkReplica();
    rb->UnlinkReplica();
    FReplica = rb.get();
    rb->FReplica = this;
  }
  // The copy is filled before nodes are attached, because SetBoundData takes the node's name and
  // record id from it.
  InitTo(*rb);
  for (TBoundSPMNode* n : rn)
    if (n && n->FBoundData != rb) n->SetBoundData(rb);
}

void TBoundData::SetInfoRecId(std::int32_t id) {
  FInfoRecId = id;
  for (TBoundSPMNode* n : FNodes)
    if (n) n->SetInfoRecId(id);
}

void TBoundData::SetName(const QString& v) {
  // A blank name is ignored and the old one stays. FName is set before Changed runs, so a node
  // that hands the same text back through NameChanged meets the equality test and the round trip
  // ends.
  const QString t = v.trimmed();
  if (t.isEmpty() || t == FName) return;
  FName = t;
  Changed();
}

TSPMBoundOperation TBoundData::SPMBoundOperation() const {
  TBoundSPMNode* s = FNodes[0];
  TBoundSPMNode* d = FNodes[1];
  // The operation is worked out at each call and not stored, so it follows the ends' current
  // access; with one end missing it is nil.
  if (!s || !d) return TSPMBoundOperation::spmboNil;
  return SPMBoundOperationOf(FSPMBoundKind, s->SPMAccess(), d->SPMAccess());
}

TBoundSPMNode* TBoundData::BoundSPMNode(TSPMBoundPoint point) const {
  return point == TSPMBoundPoint::spmbpNil ? nullptr : FNodes[PointIndex(point)];
}

TSPMNode* TBoundData::EntitySPMNode(TSPMBoundPoint point) const {
  TBoundSPMNode* n = BoundSPMNode(point);
  return n ? n->Parent() : nullptr;
}

void TBoundData::Attach(TBoundSPMNode* node) {
  // The first node attached fixes the kind, and gives the name if there is none yet.
  if (FSPMBoundKind == TSPMBoundKind::spmbkNil) FSPMBoundKind = node->SPMBoundKind();
  const TSPMBoundPoint p = node->SPMBoundPoint();
  // The side comes from the node's root, so a node must already be in place under LAN or WAN when
  // it is attached.
  SPMAssert(p != TSPMBoundPoint::spmbpNil, "UI\\AdminUI\\Forms\\SPMClasses: bound node on no side");
  FNodes[PointIndex(p)] = node;
  if (FName.isEmpty()) FName = node->Name();
  FNodeRecIds[PointIndex(p)] = node->NodeRecId();
}

void TBoundData::Detach(TBoundSPMNode* node) {
  for (TBoundSPMNode*& n : FNodes)
    if (n == node) n = nullptr;
}

void TBoundData::SetEntitySPMNode(TSPMBoundPoint point, TSPMNode* entity) {
  // Moves an end by removing its node and creating one of the same kind under the new entity. The
  // entity must lie under the root that the kind gives to this point, because Attach picks the
  // slot from the new node's root, not from the argument.
  SPMAssert(entity != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: bound point without address object");
  if (EntitySPMNode(point) == entity) return;
  // A local owner keeps this object alive: if the old node is the only one attached, resetting its
  // pointer below would otherwise destroy the data in the middle of the method.
  std::shared_ptr<TBoundData> self;
  for (TBoundSPMNode* n : FNodes)
    if (n && n->FBoundData.get() == this) self = n->FBoundData;
  SPMAssert(self != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: bound without nodes");
  if (TBoundSPMNode* old = BoundSPMNode(point)) {
    // The old node gives up the data before it is removed, so its destructor has nothing left to
    // detach.
    old->FBoundData.reset();
    Detach(old);
    if (old->Tree()) old->Tree()->RemoveNode(old);
  }
  auto* n = static_cast<TBoundSPMNode*>(entity->AddChildNode(SPMBoundKind_To_SPMNodeId(FSPMBoundKind), false, false));
  n->SetBoundData(self);
  // The new end is the one its tree shows.
  if (n->Tree()) n->Tree()->SetSelected(n);
  Changed();
}

void TBoundData::SetServiceSPMNode(TServiceSPMNode* service) {
  if (FService == service) return;
  // The service keeps a list of the connections that use it; the entry leaves the old service
  // before the new one is referred to, so no service lists a connection that has moved away.
  if (FService) std::erase(FService->FBoundDataRefs, this);
  FService = service;
  if (FService) FService->BoundDataRef(this);
  Changed();
}

void TBoundData::ServiceSPMNodeUnRef(TServiceSPMNode* service) {
  // A service other than the current one is ignored, so a late call cannot clear a newer choice.
  if (FService != service || !service) return;
  std::erase(FService->FBoundDataRefs, this);
  FService = nullptr;
  Changed();
}

// The equality test matters: writing back an unchanged value neither marks the nodes edited nor
// starts a replication.
#define SPMBOUND_SETTER(Name, Field, Type) \
  void TBoundData::Name(Type v) {          \
    if (Field == v) return;                \
    Field = v;                             \
    Changed();                             \
  }
SPMBOUND_SETTER(SetSPMBoundActionId, FActionId, TSPMBoundActionId)
SPMBOUND_SETTER(set_nat_addr_l, Fnat_addr_l, std::uint32_t)
SPMBOUND_SETTER(set_nat_addr_h, Fnat_addr_h, std::uint32_t)
SPMBOUND_SETTER(SetUsePorts, FUsePorts, bool)
SPMBOUND_SETTER(set_nat_port_l, Fnat_port_l, std::uint16_t)
SPMBOUND_SETTER(set_nat_port_h, Fnat_port_h, std::uint16_t)
SPMBOUND_SETTER(set_reject_code, Freject_code, TFwRejectCode)
SPMBOUND_SETTER(SetMasquerade, FMasquerade, bool)
SPMBOUND_SETTER(SetEnabled, FEnabled, bool)
#undef SPMBOUND_SETTER

void TBoundData::SetStatRecs(TSPMBoundPoint point, const TStatRec& v) {
  TStatRec& r = FStatRecs[PointIndex(point)];
  if (r == v) return;
  r = v;
  Changed();
}

void TBoundData::SetStatLoaded(bool v) {
  // Refreshes the nodes without calling Edited, since loading counters is not a change to the
  // policy.
  FStatLoaded = v;
  for (TBoundSPMNode* n : FNodes)
    if (n) n->UpdateByData();
}

void TBoundData::LoadStat() {
  // If the statistics record is not found, the earlier counters and the loaded flag stay as they
  // were.
  auto* r = dynamic_cast<TStatisticsRecord*>(SPMDb().Tables(TSPMTableId::spmtiStatistics).FindByRecId(FStatRecId));
  if (!r) return;
  const TSPMDbInfoEx* info = SPMDbModule().SPMDbInfoEx();
  TStatRec c;
  // A record last modified before the statistics reset holds outdated counts, so the counters stay
  // zero but still count as loaded.
  if (!(info && r->Stat->ModifiedDate < info->StatisticsResetDate)) {
    const TSPMStatCounters* all = (*r->Stat->Counters)[0];
    c = {std::uint32_t(all->Traffic->Packets), std::uint32_t(all->Traffic->Bytes)};
  }
  // Assigned directly, because SetStatRecs would go through Changed and mark the nodes edited.
  FStatRecs = {c, c};
  SetStatLoaded(true);
  UpdateReplicaStat();
}

void TBoundData::ClearStat() {
  FStatRecs = {};
  SetStatLoaded(false);
  UpdateReplicaStat();
}

void TBoundData::UpdateReplicaStat() {
  // Copies the counters alone and in one direction; the replica's SetStatLoaded does not
  // replicate, so nothing comes back.
  if (!FReplica || FReplica == this) return;
  FReplica->FStatRecs = FStatRecs;
  FReplica->SetStatLoaded(FStatLoaded);
}

QString TBoundData::BoundText() const {
  // Source first, whatever the kind: an inbound connection N from WAN path W to LAN path L reads
  // "N : W -> L", where BoundTextEx gives "N : L <- W".
  QString t = FName;
  const TSPMNode* s = EntitySPMNode(TSPMBoundPoint::spmbpSource);
  const TSPMNode* d = EntitySPMNode(TSPMBoundPoint::spmbpDestination);
  if (s || d) t += QStringLiteral(" : ");
  if (s) t += s->Path();
  if (d) t += QStringLiteral(" -> ") + d->Path();
  return t;
}

QString TBoundData::BoundTextEx() const {
  // With no kind set the LAN point is nil, and so is its inverse; both ends are then null and only
  // the name is returned.
  const TSPMBoundPoint lanPoint = SPMBoundKind_And_RootSPMNodeKind_To_SPMBoundPoint(FSPMBoundKind, TRootSPMNodeKind::rspmnkLAN);
  const TSPMNode* l = EntitySPMNode(lanPoint);
  const TSPMNode* w = EntitySPMNode(InverseSPMBoundPoint(lanPoint));
  QString t = FName;
  if (l || w) t += QStringLiteral(" : ");
  if (l) t += l->Path();
  if (w) t += QLatin1Char(' ') + SPMBoundKind_To_BoundTextDelimiter(FSPMBoundKind) + QLatin1Char(' ') + w->Path();
  return t;
}

TSPMNode* TBoundData::LANAddressNode() const { return EntitySPMNode(SPMBoundKind_To_LANAddressSPMBoundAssPoint(FSPMBoundKind)); }

std::uint32_t TBoundData::LANAddress() const {
  const TSPMNode* n = LANAddressNode();
  if (auto* net = dynamic_cast<const TNetworkSPMNode*>(n)) return net->IP();
  if (auto* h = dynamic_cast<const THostSPMNode*>(n)) return h->IP();
  if (auto* g = dynamic_cast<const THostGroupSPMNode*>(n)) return g->LANAddress();
  // Reached when the LAN end is missing or is none of the node types above, so 0 means that there
  // is no single address to offer.
  return 0;
}

bool TBoundData::GetMasqueradeDef(bool def) {
  // The WAN interface of the open policy window's garden; without the window, the default.
  const TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  // The default is also returned when the interface query reports an error or throws; only a
  // successful query decides by the address mode.
  if (!w) return def;
  const QString wanIfName = w->SPMGarden().SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface::spmbpifWAN);
  try {
    SWR::IfInfo info;
    SWR::IfInfo_Construct(&info);
    // Frees the interface data on every way out after construction: the early return, the normal
    // one and an exception.
    struct Release {
      SWR::IfInfo& i;
      ~Release() { SWR::IfInfo_Free(&i); }
    } release{info};
    // The byte array is a named local so that the pointer passed on stays valid for the whole
    // call.
    const QByteArray name = wanIfName.toUtf8();
    SWR_Get_If_Info(&info, name.constData());
    if (info.error_code != SWR::ERR_SUCCESS) return def;
    SWR::EthIfAddrMode mode{};
    // Copies the field's bytes into the enum, so the code does not depend on the type the
    // structure declares for it.
    std::memcpy(&mode, reinterpret_cast<const char*>(&info) + offsetof(SWR::IfInfo, addr_mode), sizeof mode);
    return mode == SWR::IFADMODE_DHCP || mode == SWR::IFADMODE_PPPOE;
  } catch (...) {
    return def;
  }
}

// Meant to run before any node is attached, as LoadXBounds does; the setters then find no nodes to
// mark edited. The node and service ids are only stored here, and the caller resolves them.
void TBoundData::ReadXBoundRecord(const TXBoundRecord& r) {
  FName = r.Name;
  FInfoRecId = r.RecId();
  FStatRecId = r.StatRecId;
  FSPMBoundKind = r.SPMBoundKind;
  FNodeRecIds = {r.SrcNodeRecId, r.DstNodeRecId};
  FServiceRecId = r.ServiceNodeRecId;
  SetEnabled(r.Act->Enabled);
  set_nat_addr_l(r.Act->NATAddress->Low);
  set_nat_addr_h(r.Act->NATAddress->High);
  // Only the positive match mode counts as using ports; when ports are off, WriteXBoundRecord
  // stores fwmmDontCare but still keeps the port numbers.
  SetUsePorts(r.Act->NATPort->Mode == TFwMatchMode::fwmmPositive);
  set_nat_port_l(r.Act->NATPort->Low);
  set_nat_port_h(r.Act->NATPort->High);
  set_reject_code(r.Act->ICMP->RejectCode);
  SetMasquerade(r.Masquerade);
  SetSPMBoundActionId(r.SPMBoundActionId);
}

void TBoundData::WriteXBoundRecord() {
  // Both nodes share the held record. Clearing FRecord first makes a second call do nothing, and
  // makes the next save acquire the record again.
  TXBoundRecord* r = FRecord;
  if (!r) return;
  FRecord = nullptr;
  r->Name = FName;
  // The statistics record is created at the first save and its id kept, so later saves reuse it.
  if (RecIdIsNull(FStatRecId)) {
    auto* stat = static_cast<TStatisticsRecord*>(SPMDb().Tables(TSPMTableId::spmtiStatistics).CreateRecord());
    FStatRecId = stat->RecId();
  }
  r->StatRecId = FStatRecId;
  r->SPMBoundKind = FSPMBoundKind;
  // The ids are read from the nodes at this moment, so both must have received theirs before the
  // call; a missing end or service is stored as 0.
  r->SrcNodeRecId = FNodes[0] ? FNodes[0]->NodeRecId() : 0;
  r->DstNodeRecId = FNodes[1] ? FNodes[1]->NodeRecId() : 0;
  r->ServiceNodeRecId = FService ? FService->NodeRecId() : 0;
  r->Act->Enabled = FEnabled;
  r->Act->NATAddress->Low = Fnat_addr_l;
  r->Act->NATAddress->High = Fnat_addr_h;
  r->Act->NATPort->Mode = FUsePorts ? TFwMatchMode::fwmmPositive : TFwMatchMode::fwmmDontCare;
  r->Act->NATPort->Low = Fnat_port_l;
  r->Act->NATPort->High = Fnat_port_h;
  r->Act->ICMP->RejectCode = Freject_code;
  r->SPMBoundActionId = FActionId;
  r->Masquerade = FMasquerade;
  FNodeRecIds = {r->SrcNodeRecId, r->DstNodeRecId};
  FServiceRecId = r->ServiceNodeRecId;
}

// ---- bound nodes --------------------------------------------------------------------------------

TBoundSPMNode::~TBoundSPMNode() {
  // The twin may keep the data alive after this node is gone, so the node's slot has to be emptied
  // here.
  if (FBoundData) FBoundData->Detach(this);
}

TSPMBoundKind TBoundSPMNode::SPMBoundKind() const {
  switch (SPMNodeId()) {
    case TSPMNodeId::spmniInbound: return TSPMBoundKind::spmbkInbound;
    case TSPMNodeId::spmniOutbound: return TSPMBoundKind::spmbkOutbound;
    case TSPMNodeId::spmniTunnel: return TSPMBoundKind::spmbkTunnel;
    default: return TSPMBoundKind::spmbkNil;
  }
}

TSPMBoundPoint TBoundSPMNode::SPMBoundPoint() const {
  // Not stored but derived from kind and root: an outbound node under LAN is the source, one under
  // WAN the destination, and one under neither root is on no side.
  return SPMBoundKind_And_RootSPMNodeKind_To_SPMBoundPoint(SPMBoundKind(), RootSPMNodeKind());
}

TSPMBoundOperation TBoundSPMNode::SPMBoundOperation() const {
  return FBoundData ? FBoundData->SPMBoundOperation() : TSPMBoundOperation::spmboNil;
}

TBoundData* TBoundSPMNode::BoundData() {
  // This getter creates data when there is none. Code that only wants to look, such as TwinNode or
  // MakePreviewText, tests FBoundData instead.
  if (!FBoundData) {
    // A new bound masquerades when the WAN interface takes its address from the provider.
    auto b = std::make_shared<TBoundData>();
    b->FMasquerade = TBoundData::GetMasqueradeDef(false);
    SetBoundData(std::move(b));
  }
  return FBoundData.get();
}

void TBoundSPMNode::SetBoundData(std::shared_ptr<TBoundData> bound) {
  if (FBoundData == bound) return;
  // Detaching comes before the assignment, which may destroy the old data if this node was its
  // last owner.
  if (FBoundData) FBoundData->Detach(this);
  FBoundData = std::move(bound);
  if (!FBoundData) return;
  // Attach comes first because it fills the slot and, for new data, takes over the node's name,
  // which UpdateByData then reads back. Replicate comes last, as it finds the nodes through those
  // slots.
  FBoundData->Attach(this);
  SetInfoRecId(FBoundData->InfoRecId());
  UpdateByData();
  if (Tree() && Tree()->Replicating()) FBoundData->Replicate();
}

void TBoundSPMNode::AssignPostSavingInfoTo(TSPMNode& dest) const {
  TSPMNode::AssignPostSavingInfoTo(dest);
  auto* d = dynamic_cast<TBoundSPMNode*>(&dest);
  if (FBoundData && d && d->FBoundData) {
    // Hands over the ids gained by saving. Without the statistics id, a later save from the
    // destination would create a second statistics record. Direct writes keep the destination from
    // being marked edited.
    d->FBoundData->FInfoRecId = FBoundData->FInfoRecId;
    d->FBoundData->FStatRecId = FBoundData->FStatRecId;
  }
}

TBoundSPMNode* TBoundSPMNode::TwinNode() const {
  return FBoundData ? FBoundData->BoundSPMNode(InverseSPMBoundPoint(SPMBoundPoint())) : nullptr;
}

void TBoundSPMNode::UpdateByData() {
  // An empty name in the data never overwrites the node's own.
  if (FBoundData && !FBoundData->Name().isEmpty()) SetName(FBoundData->Name());
}

void TBoundSPMNode::NameChanged() {
  // Renaming one node goes through the shared data, whose Changed then renames the twin.
  if (FBoundData) FBoundData->SetName(Name());
}

QString TBoundSPMNode::MakePreviewText() const {
  if (!FBoundData) return TSPMNode::MakePreviewText();
  const TBoundData& b = *FBoundData;
  QString t = QStringLiteral("Action: %1")
                  .arg(b.SPMBoundActionId() == TSPMBoundActionId::spmbaiDeny ? QStringLiteral("Deny") : QStringLiteral("Permit"));
  if (b.StatLoaded()) {
    // The node's own side supplies Tx and the opposite side Rx, so with 7 packets at this end and
    // 5 at the other the text reads "Rx - 5, Tx - 7".
    const TSPMBoundPoint me = SPMBoundPoint();
    t += QStringLiteral("; Packets: Rx - %1, Tx - %2")
             .arg(b.StatRecs(InverseSPMBoundPoint(me)).Packets)
             .arg(b.StatRecs(me).Packets);
  }
  QString text = Name() + QStringLiteral(" (") + t + QLatin1Char(')');
  if (!b.Enabled()) text += QStringLiteral(" - Disabled");
  return text;
}

void TBoundSPMNode::DeleteNodeRecords(TDeletedRecords& deleted) const {
  TSPMNode::DeleteNodeRecords(deleted);
  if (!FBoundData) return;
  // Deleting one end deletes the whole connection: the twin's node record, the shared record and
  // its statistics go too.
  if (TBoundSPMNode* twin = TwinNode()) deleted.AddToDeletedRecords(TSPMTableId::spmtiNode, twin->NodeRecId());
  deleted.AddToDeletedRecords(TSPMTableId::spmtiXBound, FBoundData->InfoRecId());
  deleted.AddToDeletedRecords(TSPMTableId::spmtiStatistics, FBoundData->StatRecId());
}

TKDBRecord* TBoundSPMNode::AcquireInfoRecord() {
  TBoundData* b = BoundData();
  // The first of the two nodes to be saved acquires the record and leaves it with the shared data;
  // the second finds it here, so a connection never gets one record per end.
  if (TXBoundRecord* held = b->NodeInfoRecord()) {
    SetInfoRecId(b->InfoRecId());
    return held;
  }
  SetInfoRecId(b->InfoRecId());
  TKDBRecord* r = TSPMNode::AcquireInfoRecord();
  auto* x = dynamic_cast<TXBoundRecord*>(r);
  SPMAssert(x != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: bound record of another table");
  b->TakeRecord(x);
  // Passes on the id this node has after the base call, so the data and the twin name the same
  // record.
  b->SetInfoRecId(InfoRecId());
  return r;
}

void TBoundSPMNode::InternalReadNodeRecord(TKDBRecord* info) {
  auto* r = dynamic_cast<TXBoundRecord*>(info);
  SPMAssert(r != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: bound record of another table");
  // Only the name is taken here; the other settings concern both ends and are read by LoadXBounds
  // once both nodes can be found.
  SetName(r->Name);
}

void TBoundSPMNode::InternalWriteNodeRecord(TKDBRecord* info) {
  auto* r = dynamic_cast<TXBoundRecord*>(info);
  SPMAssert(r != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: bound record of another table");
  // Writes just what the node itself knows; TBoundData::WriteXBoundRecord fills in the ends, the
  // service and the translation.
  r->Name = Name();
  r->SPMBoundKind = SPMBoundKind();
}

// ---- loading the bounds of a tree ---------------------------------------------------------------

void TSPMNodeTree::LoadXBounds(QStringList& problems) {
  // The tree's nodes must be loaded before this runs, since the ends are looked up by record id.
  TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiXBound);
  TKDBTableEditor* ed = t.OpenEditor();
  for (int i = 0; i < ed->RecordCount(); ++i) {
    auto* r = dynamic_cast<TXBoundRecord*>(ed->RecordRef(i).GetData());
    if (!r) continue;
    SPMDebugLine(QStringLiteral("XBND.RecID = %1 Src = %2 Dst = %3").arg(r->RecId()).arg(r->SrcNodeRecId).arg(r->DstNodeRecId));
    auto* src = dynamic_cast<TBoundSPMNode*>(FindNodeByRecId(r->SrcNodeRecId));
    auto* dst = dynamic_cast<TBoundSPMNode*>(FindNodeByRecId(r->DstNodeRecId));
    // An end that is not in this tree is passed over silently, while ends that exist but do not
    // fit are reported below.
    if (!FindNodeByRecId(r->SrcNodeRecId) || !FindNodeByRecId(r->DstNodeRecId)) continue;
    // Both nodes must have the record's kind and lie on the proper side. For an inbound record
    // whose source node is under LAN, SPMBoundPoint gives the destination, so the record is
    // reported and left unjoined.
    if (!src || !dst || src->SPMBoundKind() != r->SPMBoundKind || dst->SPMBoundKind() != r->SPMBoundKind ||
        src->SPMBoundPoint() != TSPMBoundPoint::spmbpSource || dst->SPMBoundPoint() != TSPMBoundPoint::spmbpDestination) {
      problems << QStringLiteral("Connection record %1 does not join two connection nodes.").arg(r->RecId());
      continue;
    }
    auto b = std::make_shared<TBoundData>();
    // Read before the nodes are attached, so that they take the stored name and id and are not
    // marked edited.
    b->ReadXBoundRecord(*r);
    src->SetBoundData(b);
    dst->SetBoundData(b);
    // Within a set the service is looked for across the set, as it need not be in this tree.
    TSPMNode* s = FSet ? FSet->FindNodeByRecId(b->ServiceSPMNodeRecId()) : FindNodeByRecId(b->ServiceSPMNodeRecId());
    if (auto* service = dynamic_cast<TServiceSPMNode*>(s)) {
      // Set directly instead of through SetServiceSPMNode, whose Changed would mark both freshly
      // loaded nodes edited; the back reference therefore has to be added by hand.
      b->FService = service;
      service->BoundDataRef(b.get());
    }
  }
}

}  // namespace SPM
