/*
 * Builds a garden's trees, links two gardens as each other's replica, and moves the policy between
 * them, either as a whole copy or by hiding and restoring the bound nodes. CopyTo and SetFiltered
 * first create the nodes and join the bound data in a second pass, because a connection needs the
 * copies of its nodes to exist. The flags FCopying, FRestoring, FFiltering and FDestroying mark
 * the span of such work, and Replicating and SetModified read them to tell it from ordinary edits.
 * Load and Save need the Entire tree, so they are for the easy garden.
 */
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMStatistics.h"

#include "forms/security/SPMFile.h"
#include "forms/security/SPMProtocols.h"

namespace SPM {

namespace {

// Sets a flag for the duration of a scope.
struct SpmGardenFlag {
  bool& f;
  bool old;
  explicit SpmGardenFlag(bool& flag) : f(flag), old(flag) { f = true; }
  // Puts back the earlier value instead of false, so an inner scope does not end the flag of an
  // outer one. It also runs when an exception leaves the scope.
  ~SpmGardenFlag() { f = old; }
};

// The bound nodes of a garden in visiting order.
std::vector<TBoundSPMNode*> spmgarden_bounds(const TSPMGarden& g) {
  // Collected into a list first, so that callers can add or remove nodes without changing a tree
  // that is being walked.
  std::vector<TBoundSPMNode*> out;
  g.ForEachNode([&](TSPMNode* n) {
    auto* b = dynamic_cast<TBoundSPMNode*>(n);
    if (!b) return;
    out.push_back(b);
  });
  return out;
}

}  // namespace

// The Entire tree has no single root kind and gives rspmnkNil, which the constructor passes for
// the easy garden. The way back is therefore lossy: spmtiEntire becomes rspmnkNil and then
// spmtiNil.
TRootSPMNodeKind SPMTreeId_To_RootSPMNodeKind(TSPMTreeId id) {
  switch (id) {
    case TSPMTreeId::spmtiServices: return TRootSPMNodeKind::rspmnkServices;
    case TSPMTreeId::spmtiLAN: return TRootSPMNodeKind::rspmnkLAN;
    case TSPMTreeId::spmtiWAN: return TRootSPMNodeKind::rspmnkWAN;
    default: return TRootSPMNodeKind::rspmnkNil;
  }
}

TSPMTreeId RootSPMNodeKind_To_SPMTreeId(TRootSPMNodeKind kind) {
  switch (kind) {
    case TRootSPMNodeKind::rspmnkServices: return TSPMTreeId::spmtiServices;
    case TRootSPMNodeKind::rspmnkLAN: return TSPMTreeId::spmtiLAN;
    case TRootSPMNodeKind::rspmnkWAN: return TSPMTreeId::spmtiWAN;
    default: return TSPMTreeId::spmtiNil;
  }
}

TSPMGardenId SPMStyle_To_SPMGardenId(TSPMStyle style) {
  return style == TSPMStyle::spmstEasy ? TSPMGardenId::spmgiEasy : TSPMGardenId::spmgiEnhanced;
}

TSPMStyle SPMStyle_To_CounterSPMStyle(TSPMStyle style) {
  return style == TSPMStyle::spmstEasy ? TSPMStyle::spmstEnhanced : TSPMStyle::spmstEasy;
}

TSPMGarden::TSPMGarden(TSPMGardenId id, TSPMGardener* gardener) : FSPMGardenId(id), FGardener(gardener) {
  // Each tree is stored at the index of its id, LAN for example in slot 3. The other slots stay
  // null, which is why the loops over FTrees test each entry.
  auto add = [&](TSPMTreeId t) {
    auto tree = std::make_unique<TSPMNodeTree>(SPMTreeId_To_RootSPMNodeKind(t));
    tree->SetGarden(this);
    tree->SetTreeSet(&FSet);
    if (FGardener) tree->SetDeletedRecords(&FGardener->DeletedNodes());
    FTrees[std::size_t(t)] = std::move(tree);
  };
  if (id == TSPMGardenId::spmgiEasy) {
    add(TSPMTreeId::spmtiEntire);
  } else {
    add(TSPMTreeId::spmtiServices);
    add(TSPMTreeId::spmtiLAN);
    add(TSPMTreeId::spmtiWAN);
  }
}

TSPMGarden::~TSPMGarden() {
  // Set before anything is taken apart, so Replicating answers false while the trees are cleared.
  // The link is then cut on both sides, so the other garden keeps no pointer to this one.
  FDestroying = true;
  SetReplica(nullptr);
  for (auto& t : FTrees)
    if (t) t->Clear();
}

TSPMGardenCopyKind TSPMGarden::CopyKind() const {
  switch (FSPMGardenId) {
    case TSPMGardenId::spmgiEasy: return TSPMGardenCopyKind::spmgckServer;
    case TSPMGardenId::spmgiEnhanced: return TSPMGardenCopyKind::spmgckClient;
    default: return TSPMGardenCopyKind::spmgckNil;
  }
}

TSPMNodeTree* TSPMGarden::Trees(TSPMTreeId id) const {
  const auto i = std::size_t(id);
  return i < FTrees.size() ? FTrees[i].get() : nullptr;
}

void TSPMGarden::SetReplica(TSPMGarden* g) {
  if (FReplica == g) return;
  if (FReplica) FReplica->FReplica = nullptr;
  FReplica = g;
  if (g) {
    // The former partners of both gardens are released. With A linked to B and C to D,
    // A.SetReplica(C) leaves B and D without a replica, so a link is always mutual.
    if (g->FReplica) g->FReplica->FReplica = nullptr;
    g->FReplica = this;
  }
}

bool TSPMGarden::Replicating() const {
  return !FDestroying && !FRestoring && !FCopying && CopyKind() == TSPMGardenCopyKind::spmgckClient && FReplica;
}

bool TSPMGarden::Modified() const {
  for (const auto& t : FTrees)
    if (t && t->Modified()) return true;
  return false;
}

void TSPMGarden::SetModified(bool v) {
  // Only setting the state is ignored during a filter change; clearing it still works. SetFiltered
  // restores the saved state on the trees directly for this reason.
  if (v && (FRestoring || FFiltering)) return;
  for (auto& t : FTrees)
    if (t) t->SetModified(v);
}

bool TSPMGarden::Preview() const {
  for (const auto& t : FTrees)
    if (t) return t->Preview();
  return false;
}

void TSPMGarden::SetPreview(bool v) {
  for (auto& t : FTrees)
    if (t) t->SetPreview(v);
}

void TSPMGarden::ForEachNode(const std::function<void(TSPMNode*)>& proc) const {
  for (const auto& t : FTrees)
    if (t) t->ForEachNode(proc);
}

void TSPMGarden::Clear() {
  for (auto& t : FTrees)
    if (t) t->Clear();
}

void TSPMGarden::CopyTo(TSPMGarden& dest, bool filtered, bool notifyStatistics, const TSPMNodeTree* activeSource) {
  SPMAssert(!dest.FCopying, "UI\\AdminUI\\Forms\\SPMClasses: garden copied twice at once");
  SpmGardenFlag copying(dest.FCopying);
  const bool modified = Modified();
  TfrmSPMStatistics* stats = notifyStatistics ? frmSPMStatistics() : nullptr;
  // Announced before Clear, while the old copies still exist; the new ones are reported below,
  // once they are linked.
  if (stats) stats->NodesSwitching();
  // Links to the old copies go with them.
  dest.Clear();
  // Each source tree is offered to each destination tree. From enhanced to easy that makes three
  // calls on the Entire tree, and only the call for activeSource passes true as the last argument;
  // with a null activeSource none does.
  for (const auto& src : FTrees)
    if (src)
      for (const auto& dst : dest.FTrees)
        if (dst)
          dst->CopyFromTree(*src, filtered,
                            dest.SPMGardenId() != TSPMGardenId::spmgiEasy || src.get() == activeSource);
  // The connections are joined over the copies of their nodes, each bound once.
  std::vector<const TBoundData*> done;
  for (TBoundSPMNode* n : spmgarden_bounds(*this)) {
    // A node left out of a filtered copy has no replica, so there is nothing to join for it.
    if (!n->HasBoundData() || !n->Replica()) continue;
    TBoundData* b = n->BoundData();
    if (std::find(done.begin(), done.end(), b) != done.end()) continue;
    done.push_back(b);
    b->Replicate();
  }
  if (stats) {
    for (TBoundSPMNode* n : spmgarden_bounds(*this))
      if (n->Replica()) stats->NodeSwitched(n, n->Replica());
    stats->NodesSwitched();
  }
  // Both gardens take the state read at the start, whatever the copying marked in between.
  SetModified(modified);
  dest.SetModified(modified);
  dest.SetPreview(Preview());
}

void TSPMGarden::SetFiltered(bool v, const std::function<bool(const TSPMNode*)>& visible) {
  if (FFiltered == v) return;
  if (v) {
    SpmGardenFlag filtering(FFiltering);
    const bool modified = Modified();
    // The hidden nodes' replicas stay in the other garden.
    std::vector<TBoundSPMNode*> bounds = spmgarden_bounds(*this);
    for (TBoundSPMNode* n : bounds) {
      const bool shown = !visible || visible(n);
      n->SetWasVisibleBeforeFilter(shown);
      // The replica that stays carries it to the node restored from it.
      if (n->Replica()) n->Replica()->SetWasVisibleBeforeFilter(shown);
      // Both links are cut before any node is removed. Replicating does not look at FFiltering, so
      // these links are what still ties a hidden node to the copy that has to stay.
      n->SetReplica(nullptr);
      if (n->HasBoundData()) n->BoundData()->UnlinkReplica();
    }
    for (auto it = bounds.rbegin(); it != bounds.rend(); ++it)
      if ((*it)->Tree()) (*it)->Tree()->RemoveNode(*it);
    FFiltered = true;
    for (auto& t : FTrees)
      if (t) t->SetModified(modified);
    return;
  }
  SPMAssert(FReplica != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: filtered garden without replica");
  SpmGardenFlag restoring(FRestoring);
  const bool modified = Modified();
  FFiltered = false;
  std::vector<TBoundSPMNode*> others = spmgarden_bounds(*FReplica);
  for (TBoundSPMNode* o : others) {
    TSPMNode* parent = o->Parent() ? o->Parent()->Replica() : nullptr;
    // A node can be restored only below a parent that has a counterpart here. One that still has a
    // replica was not hidden and is not added twice.
    if (!parent || o->Replica()) continue;
    TSPMNode* c = parent->AddChildNode(o->SPMNodeId(), false, false);
    c->SetReplica(o);
    o->AssignTo(*c);
  }
  std::vector<const TBoundData*> done;
  for (TBoundSPMNode* o : others) {
    if (!o->HasBoundData()) continue;
    TBoundData* b = o->BoundData();
    if (std::find(done.begin(), done.end(), b) != done.end()) continue;
    done.push_back(b);
    b->Replicate();
  }
  for (auto& t : FTrees)
    if (t) t->SetModified(modified);
}

bool TSPMGarden::Load() {
  TSPMNodeTree* t = Trees(TSPMTreeId::spmtiEntire);
  SPMAssert(t != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: garden without its Entire tree");
  const bool ok = LoadSPMTree(*t);
  SetModified(false);
  return ok;
}

bool TSPMGarden::Save() {
  TSPMNodeTree* t = Trees(TSPMTreeId::spmtiEntire);
  SPMAssert(t != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: garden without its Entire tree");
  const bool ok = SaveSPMTree(*t);
  // A failed save leaves both gardens modified. After a successful one the replica is cleared too,
  // since it shows the same policy.
  if (ok) {
    SetModified(false);
    if (FReplica) FReplica->SetModified(false);
  }
  return ok;
}

QString TSPMGarden::SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface iface) const {
  const bool lan = iface == KDB_SPMDb::TSPMBoundPointIface::spmbpifLAN;
  const TSPMNodeId kind = lan ? TSPMNodeId::spmniLAN : TSPMNodeId::spmniWAN;
  QString name;
  bool found = false;
  ForEachNode([&](TSPMNode* n) {
    if (!found && n->SPMNodeId() == kind && !n->Parent()) {
      found = true;
      name = static_cast<TIfaceSPMNode*>(n)->IfName();
    }
  });
  // The default name also covers a node that was found but has an empty name.
  if (name.isEmpty()) name = lan ? QStringLiteral("Ethernet 1") : QStringLiteral("Ethernet 2");
  return name;
}

std::vector<TSPMBoundKind> TSPMGarden::AllowedSPMBoundKinds() const {
  // Has to come before the next line: the easy garden has no LAN or WAN tree, so Trees would
  // return null there.
  if (FSPMGardenId != TSPMGardenId::spmgiEnhanced) return {};
  return SPM::AllowedSPMBoundKinds(Trees(TSPMTreeId::spmtiLAN)->Selected(), Trees(TSPMTreeId::spmtiWAN)->Selected());
}

// Checks two rules in both gardens: a node that cannot be filtered must have a replica, and a
// filtered garden must not contain a filterable node. A connection in the easy garden may lack its
// replica, as it does while the enhanced garden hides its own.
void TSPMGarden::ValidateReplica() const {
  auto check = [](const TSPMGarden& g) {
    g.ForEachNode([&](TSPMNode* n) {
      if (!n->Replica() && !HasFlag(n->Flags(), spmnfFilterable))
        throw TSPMException(QStringLiteral("Replica of the node is not assigned."));
      if (g.Filtered() && HasFlag(n->Flags(), spmnfFilterable))
        throw TSPMException(QStringLiteral("Visible filtered node."));
    });
  };
  check(*this);
  if (FReplica) check(*FReplica);
}

bool TSPMGarden::ReplicaValid() const {
  try {
    ValidateReplica();
    return true;
  } catch (const TSPMException&) {
    return false;
  }
}

}  // namespace SPM
