/*
 * Holds the security policy as trees of nodes and moves them between memory, the screen and the
 * policy tables. A node owns its children, points back to its parent and tree, and may be linked
 * to a replica, a matching node in another tree that follows its edits. Setters compare first,
 * store the value and end in Edited, which marks the tree modified and passes the change to the
 * replica. Load walks the linked node records from record 1 and then reads the bounds; Save first
 * gives every node its record ids, then writes the links between them, and only then the bounds.
 * LoadSPMTree and SaveSPMTree wrap these in the policy file's own load and save and show the
 * problems found.
 */
#include "forms/security/SPMNodes.h"

#include <QHostAddress>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "SWR.h"
#include "core/MessageDlg.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMProtocols.h"
#include "uilib/router/SWR_Exports.h"

namespace SPM {

using namespace KDB_SPMDb;

namespace {

// The TSPMNodeFlag values are bit numbers, not masks, so each one is shifted into place here.
constexpr TSPMNodeFlags spmnodes_flags(std::initializer_list<TSPMNodeFlag> fs) {
  TSPMNodeFlags r = 0;
  for (TSPMNodeFlag f : fs) r = TSPMNodeFlags(r | (1u << f));
  return r;
}

constexpr TSPMNodeFlags kRootFlags = spmnodes_flags({spmnfSelectService, spmnfBoldFont, spmnfUnderlineFont, spmnfBigFont,
                                                      spmnfExpanded, spmnfAlwaysExpanded});
constexpr TSPMNodeFlags kIfaceFlags = spmnodes_flags({spmnfSelectEntity, spmnfSelectService, spmnfBoldFont,
                                                       spmnfUnderlineFont, spmnfBigFont, spmnfExpanded, spmnfAlwaysExpanded});
constexpr TSPMNodeFlags kAccessFlags =
    spmnodes_flags({spmnfSelectEntity, spmnfSelectService, spmnfBoldFont, spmnfItalicFont, spmnfExpanded});
constexpr TSPMNodeFlags kEntityFlags = spmnodes_flags({spmnfSelectEntity, spmnfCanDelete, spmnfCanRename});
constexpr TSPMNodeFlags kBoundFlags = spmnodes_flags({spmnfCanDelete, spmnfCanRename, spmnfFilterable});

// Indexed by the number of the TSPMNodeId, so the rows must keep the order of that enumeration.
// The first number is the sort priority. An empty second text marks a kind whose nodes take the
// plain caption as their name, and a kind with spmnimgNil as its first image uses the LAN or WAN
// image of its side.
const TSPMNodeRec kSPMNodeRecs[15] = {
    {"", "", 0, spmnimgNil, spmnimgNil, spmnimgNil, TSPMTableId::spmtiNodeInfo, false, 0},
    {"Services", "", 1, spmnimgServices, spmnimgNil, spmnimgNil, TSPMTableId::spmtiNodeInfo, false, kRootFlags},
    {"Service", "New Service %d", 2, spmnimgService, spmnimgNil, spmnimgNil, TSPMTableId::spmtiService, true,
     spmnodes_flags({spmnfSelectService, spmnfCanDelete, spmnfCanRename})},
    {"Protocol", "New Protocol %d", 2, spmnimgProtocol, spmnimgNil, spmnimgNil, TSPMTableId::spmtiProtocol, true,
     spmnodes_flags({spmnfCanDelete, spmnfCanRename})},
    {"LAN", "", 3, spmnimgLAN, spmnimgNil, spmnimgNil, TSPMTableId::spmtiIface, false, kIfaceFlags},
    {"WAN", "", 4, spmnimgWAN, spmnimgNil, spmnimgNil, TSPMTableId::spmtiIface, false, kIfaceFlags},
    {"Private", "", 5, spmnimgNil, spmnimgLANPrivate, spmnimgWANPrivate, TSPMTableId::spmtiNodeInfo, false, kAccessFlags},
    {"Public", "", 6, spmnimgNil, spmnimgLANPublic, spmnimgWANPublic, TSPMTableId::spmtiNodeInfo, false, kAccessFlags},
    {"Network", "New Network %d", 10, spmnimgNil, spmnimgLANNetwork, spmnimgWANNetwork, TSPMTableId::spmtiNetwork, true, kEntityFlags},
    {"Host Group", "New Host Group %d", 11, spmnimgNil, spmnimgLANHostGroup, spmnimgWANHostGroup, TSPMTableId::spmtiHostGroup, true,
     kEntityFlags},
    {"Host", "New Host %d", 12, spmnimgNil, spmnimgLANHost, spmnimgWANHost, TSPMTableId::spmtiHost, true, kEntityFlags},
    {"IP Range", "New IP Range %d", 13, spmnimgNil, spmnimgLANIPRange, spmnimgWANIPRange, TSPMTableId::spmtiHost, true, kEntityFlags},
    {"Inbound", "New Inbound %d", 7, spmnimgNil, spmnimgLANInbound_2, spmnimgWANInbound_2, TSPMTableId::spmtiXBound, true, kBoundFlags},
    {"Outbound", "New Outbound %d", 8, spmnimgNil, spmnimgLANOutbound_2, spmnimgWANOutbound_2, TSPMTableId::spmtiXBound, true, kBoundFlags},
    {"Tunnel", "New Tunnel %d", 9, spmnimgNil, spmnimgLANTunnel_2, spmnimgWANTunnel_2, TSPMTableId::spmtiXBound, true, kBoundFlags},
};

QString spmnodes_dotted(std::uint32_t a) { return QHostAddress(a).toString(); }

int spmnodes_mask_to_nml(std::uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return n;
}
std::uint32_t spmnodes_nml_to_mask(int nml) {
  if (nml <= 0) return 0;
  // Lengths 0 and 32 or more are answered apart, because a 32-bit value must not be shifted by 32.
  // For 24 the shift below is 8, which gives 0xFFFFFF00.
  if (nml >= 32) return 0xFFFFFFFFu;
  return 0xFFFFFFFFu << (32 - nml);
}

bool spmnodes_is_bound(TSPMNodeId k) {
  return k == TSPMNodeId::spmniInbound || k == TSPMNodeId::spmniOutbound || k == TSPMNodeId::spmniTunnel;
}

// Sibling order: the system's own host first, then the kind's priority, then the name.
bool spmnodes_less(const std::unique_ptr<TSPMNode>& a, const std::unique_ptr<TSPMNode>& b) {
  auto velm = [](const TSPMNode* n) {
    auto* h = dynamic_cast<const THostSPMNode*>(n);
    return h && h->IsVelm();
  };
  const bool va = velm(a.get()), vb = velm(b.get());
  if (va != vb) return va;
  // A smaller number sorts first, so a host group (11) stands before a host (12), although the
  // system's own host has already gone ahead of both.
  const int pa = SPMNodeRecs(a->SPMNodeId()).Priority, pb = SPMNodeRecs(b->SPMNodeId()).Priority;
  if (pa != pb) return pa < pb;
  return QString::localeAwareCompare(a->Name().toLower(), b->Name().toLower()) < 0;
}

void spmnodes_visit(const std::vector<std::unique_ptr<TSPMNode>>& nodes, const std::function<void(TSPMNode*)>& proc) {
  for (const auto& n : nodes) {
    // Children are visited before their parent. The callback must not add or remove nodes, as the
    // vectors are being walked.
    spmnodes_visit(n->Children(), proc);
    proc(n.get());
  }
}

// Follows the names down one level at a time, ignoring case, so "lan\private" finds the Private
// node below LAN. The first sibling with a matching name wins, a part that matches nothing ends
// the search with null, and so does an empty list.
TSPMNode* spmnodes_find_path(const std::vector<std::unique_ptr<TSPMNode>>& roots, const QStringList& parts) {
  const std::vector<std::unique_ptr<TSPMNode>>* level = &roots;
  TSPMNode* found = nullptr;
  for (const QString& p : parts) {
    found = nullptr;
    for (const auto& n : *level)
      if (n->Name().compare(p, Qt::CaseInsensitive) == 0) {
        found = n.get();
        break;
      }
    if (!found) return nullptr;
    level = &found->Children();
  }
  return found;
}

// Looks at a node before its children and returns the first match. Unsaved nodes share the null
// id, so a caller must not search for that one; FindNodeByRecId keeps it out.
TSPMNode* spmnodes_find_id(const std::vector<std::unique_ptr<TSPMNode>>& nodes, std::int32_t id) {
  for (const auto& n : nodes) {
    if (n->NodeRecId() == id) return n.get();
    if (TSPMNode* f = spmnodes_find_id(n->Children(), id)) return f;
  }
  return nullptr;
}

// The record classes by info table.
template <class R>
R* spmnodes_info(TKDBRecord* r) {
  // A record of another class trips the assertion, which catches a node kind paired with the wrong
  // table in kSPMNodeRecs.
  auto* t = dynamic_cast<R*>(r);
  SPMAssert(t != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: info record of another table");
  return t;
}

// Tries the record classes one after the other. A new info table needs a branch here and in
// spmnodes_name_field, or its nodes cannot be saved for the first time.
void spmnodes_set_info_rec_id(TKDBRecord* r, std::int32_t id) {
  if (auto* x = dynamic_cast<TNodeInfoRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<TServiceRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<TProtocolRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<TIfaceRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<TNetworkRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<THostGroupRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<THostRecord*>(r)) x->SetRecId(id);
  else if (auto* x = dynamic_cast<TXBoundRecord*>(r)) x->SetRecId(id);
  else SPMAssertFailed("UI\\AdminUI\\Forms\\SPMClasses: info record of no table");
}

// Name of an info record of any node table.
QString* spmnodes_name_field(TKDBRecord* r) {
  if (auto* x = dynamic_cast<TNodeInfoRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<TServiceRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<TProtocolRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<TIfaceRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<TNetworkRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<THostGroupRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<THostRecord*>(r)) return &x->Name;
  if (auto* x = dynamic_cast<TXBoundRecord*>(r)) return &x->Name;
  // Null tells the caller that the record has no name to read or write.
  return nullptr;
}

}  // namespace

const TSPMNodeRec& SPMNodeRecs(TSPMNodeId id) {
  const int i = int(id);
  // A number outside the table, as a damaged record may hold, gets the empty row 0. The bound 15
  // has to follow the size of the table.
  return kSPMNodeRecs[i >= 0 && i < 15 ? i : 0];
}

// The one place that maps a kind to its class. A host and an IP range share THostSPMNode, LAN and
// WAN share TIfaceSPMNode, and kinds without a class of their own, such as the Services root,
// become a plain TSPMNode.
std::unique_ptr<TSPMNode> CreateSPMNode(TSPMNodeId kind) {
  std::unique_ptr<TSPMNode> n;
  switch (kind) {
    case TSPMNodeId::spmniLAN:
    case TSPMNodeId::spmniWAN: n.reset(new TIfaceSPMNode); break;
    case TSPMNodeId::spmniPrivate:
    case TSPMNodeId::spmniPublic: n.reset(new TAccessSPMNode); break;
    case TSPMNodeId::spmniNetwork: n.reset(new TNetworkSPMNode); break;
    case TSPMNodeId::spmniHostGroup: n.reset(new THostGroupSPMNode); break;
    case TSPMNodeId::spmniHost:
    case TSPMNodeId::spmniIPRange: n.reset(new THostSPMNode); break;
    case TSPMNodeId::spmniService: n.reset(new TServiceSPMNode); break;
    case TSPMNodeId::spmniProtocol: n.reset(new TProtocolSPMNode); break;
    case TSPMNodeId::spmniInbound: n.reset(new TInboundSPMNode); break;
    case TSPMNodeId::spmniOutbound: n.reset(new TOutboundSPMNode); break;
    case TSPMNodeId::spmniTunnel: n.reset(new TTunnelSPMNode); break;
    default: n.reset(new TSPMNode); break;
  }
  // The kind is set after construction, so a constructor cannot see it. Work that depends on it
  // belongs in InternalConstruct, which the callers run once parent and tree are set as well.
  n->FSPMNodeId = kind;
  return n;
}

// ---- the node -----------------------------------------------------------------------------------

TSPMNode::~TSPMNode() {
  // Clears the pointers that others hold to this node, so neither the replica nor the tree's
  // selection is left pointing at freed memory.
  if (FReplica) FReplica->FReplica = nullptr;
  if (FTree && FTree->FSelected == this) FTree->FSelected = nullptr;
}

// The common end of the setters. A node outside a tree has nothing to mark or to replicate, so it
// can be filled in freely.
void TSPMNode::Edited() {
  if (!FTree) return;
  FTree->FModified = true;
  if (FReplica && FTree->Replicating()) Replicate();
}

void TSPMNode::SetNodeRecId(std::int32_t id) {
  if (FNodeRecId == id) return;
  FNodeRecId = id;
  // Writes the replica's field directly: an id is not an edit, so neither tree becomes modified.
  if (FReplica) FReplica->FNodeRecId = id;
}

void TSPMNode::SetInfoRecId(std::int32_t id) {
  if (FInfoRecId == id) return;
  FInfoRecId = id;
  if (FReplica) FReplica->FInfoRecId = id;
}

// Keeps the link mutual, so that A's replica is B exactly when B's is A. Linking A to B first
// releases A's old partner and then B's, since either would otherwise keep a pointer to a node
// that no longer points back. Null only unlinks.
void TSPMNode::SetReplica(TSPMNode* replica) {
  if (FReplica == replica) return;
  if (FReplica) FReplica->FReplica = nullptr;
  FReplica = replica;
  if (replica) {
    if (replica->FReplica) replica->FReplica->FReplica = nullptr;
    replica->FReplica = this;
  }
}

// Makes the matching node below the parent's replica, so the parent must have been replicated
// first. A root has no parent to follow and yields null. With restore the new node gets everything
// AssignTo copies, record ids included; otherwise it is filled by Replicate.
TSPMNode* TSPMNode::AddReplica(bool restore) {
  if (!FParent) return nullptr;
  SPMAssert(FReplica == nullptr, "UI\\AdminUI\\Forms\\SPMClasses: replica assigned twice");
  SPMAssert(FParent->FReplica != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: parent without replica");
  TSPMNode* r = FParent->FReplica->AddChildNode(FSPMNodeId, false, false);
  SetReplica(r);
  if (restore) AssignTo(*r);
  else Replicate();
  return r;
}

void TSPMNode::Replicate() {
  SPMAssert(FReplica != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: replica not assigned");
  ReplicateTo(*FReplica);
}

// Only the ids travel, and without Edited, so passing them on after a save does not mark the other
// tree as modified.
void TSPMNode::AssignPostSavingInfoTo(TSPMNode& dest) const {
  dest.FNodeRecId = FNodeRecId;
  dest.FInfoRecId = FInfoRecId;
}

// Stable, so nodes that compare equal keep their present order.
void TSPMNode::SortChildren() { std::stable_sort(FChildren.begin(), FChildren.end(), spmnodes_less); }

void TSPMNode::SetName(const QString& value) {
  const QString v = value.trimmed();
  // A blank name is ignored, not stored. The comparison respects case, so changing only the case
  // of a name still counts as a change.
  if (v.isEmpty() || v == FName) return;
  FName = v;
  NameChanged();
  // A load sorts each level once, when it is complete.
  if (FTree && FTree->FLoading) return;
  if (FParent) FParent->SortChildren();
  else if (FTree) std::stable_sort(FTree->FNodes.begin(), FTree->FNodes.end(), spmnodes_less);
  Edited();
}

// The order of steps matters. Parent and tree are set before InternalConstruct; the replica is
// made before the standard children, because each child needs its parent's replica; the name comes
// last, when the node is in the tree. The returned pointer stays valid when the vector grows or is
// sorted, since only the owning pointers move.
TSPMNode* TSPMNode::AddChildNode(TSPMNodeId kind, bool nameByDefault, bool addStandardNodes) {
  std::unique_ptr<TSPMNode> n = CreateSPMNode(kind);
  TSPMNode* raw = n.get();
  raw->FParent = this;
  raw->FTree = FTree;
  FChildren.push_back(std::move(n));
  raw->InternalConstruct();
  if (FReplica && FTree && FTree->Replicating()) raw->AddReplica(false);
  if (addStandardNodes) raw->AddStandardNodes();
  if (nameByDefault) raw->SetName(raw->MakeNewName());
  // SetName sorts too, but without a default name it is not called here, so the level is sorted in
  // any case.
  SortChildren();
  Edited();
  return raw;
}

TRootSPMNodeKind TSPMNode::RootSPMNodeKind() const {
  const TSPMNode* n = this;
  while (n->FParent) n = n->FParent;
  switch (n->FSPMNodeId) {
    case TSPMNodeId::spmniServices: return TRootSPMNodeKind::rspmnkServices;
    case TSPMNodeId::spmniLAN: return TRootSPMNodeKind::rspmnkLAN;
    case TSPMNodeId::spmniWAN: return TRootSPMNodeKind::rspmnkWAN;
    default: return TRootSPMNodeKind::rspmnkNil;
  }
}

// The nearest Private or Public node decides, starting with the node itself. An object placed
// straight below LAN or WAN counts as public, while the LAN or WAN node itself gives spmaNil,
// because the test for those two skips the starting node.
TSPMAccess TSPMNode::SPMAccess() const {
  for (const TSPMNode* n = this; n; n = n->FParent) {
    if (n->FSPMNodeId == TSPMNodeId::spmniPrivate) return TSPMAccess::spmaPrivate;
    if (n->FSPMNodeId == TSPMNodeId::spmniPublic) return TSPMAccess::spmaPublic;
    if (n != this && (n->FSPMNodeId == TSPMNodeId::spmniLAN || n->FSPMNodeId == TSPMNodeId::spmniWAN))
      return TSPMAccess::spmaPublic;
  }
  return TSPMAccess::spmaNil;
}

// Joins the names from the root down with backslashes, the same separator TSPMNodeTree::FindNode
// splits at.
QString TSPMNode::Path() const { return FParent ? FParent->Path() + QLatin1Char('\\') + FName : FName; }

int TSPMNode::ImageId() const {
  if (auto* h = dynamic_cast<const THostSPMNode*>(this); h && h->IsVelm()) return spmnimgVelm;
  const TSPMNodeRec& r = SPMNodeRecs(FSPMNodeId);
  // A kind with one picture for both sides uses it; the others take the LAN or WAN picture of
  // their root, and none when the root is neither.
  if (r.ImageId != spmnimgNil) return r.ImageId;
  switch (RootSPMNodeKind()) {
    case TRootSPMNodeKind::rspmnkLAN: return r.LANImageId;
    case TRootSPMNodeKind::rspmnkWAN: return r.WANImageId;
    default: return spmnimgNil;
  }
}

// The offset ties the image ids of the bounds to the state pictures, where statePicture expects
// LAN in, out and tunnel at 2 to 4 and WAN at 5 to 7. Reordering either set of ids breaks this. A
// bound without a side has image 0 and gives a negative number, which PairOf drops.
int TSPMNode::StateImageId() const { return spmnodes_is_bound(FSPMNodeId) ? ImageId() - 22 : 0; }

QString TSPMNode::Text() const { return FTree && FTree->FPreview ? MakePreviewText() : MakeText(); }
QString TSPMNode::MakeText() const { return FName; }
QString TSPMNode::MakePreviewText() const { return MakeText(); }
QString TSPMNode::MakeRecIdText() const { return QStringLiteral("%1:%2").arg(NodeRecId()).arg(InfoRecId()); }

// Compares names within this node's own kind only, ignoring case. The search covers every tree of
// the set when there is one, else the node's tree, and for a node outside a tree just the node
// itself.
bool TSPMNode::NameExists(const QString& name) const {
  bool found = false;
  auto check = [&](TSPMNode* n) {
    if (!found && n->FSPMNodeId == FSPMNodeId && n->FName.compare(name, Qt::CaseInsensitive) == 0) found = true;
  };
  if (FTree && FTree->FSet) FTree->FSet->ForEachNode(check);
  else if (FTree) FTree->ForEachNode(check);
  else check(const_cast<TSPMNode*>(this));
  return found;
}

// Builds the first free numbered name: with "New Host 1" and "New Host 2" in use it returns "New
// Host 3". The kind's names are searched across the whole tree set, so two trees do not hand out
// the same one.
QString TSPMNode::MakeNewName() const {
  const TSPMNodeRec& r = SPMNodeRecs(FSPMNodeId);
  QString fmt = QString::fromLatin1(r.NewCaption);
  if (auto* h = dynamic_cast<const THostSPMNode*>(this))
    fmt = QString::fromLatin1(SPMNodeRecs(h->IsRange() ? TSPMNodeId::spmniIPRange : TSPMNodeId::spmniHost).NewCaption);
  // Kinds without a numbered caption, such as LAN or Private, are simply named after their
  // caption.
  if (fmt.isEmpty()) return QString::fromLatin1(r.Caption);
  // The names of the kind in use, gathered once (as NameExists would find them one by one).
  QSet<QString> used;
  auto gather = [&](TSPMNode* n) {
    if (n->FSPMNodeId == FSPMNodeId) used.insert(n->FName.toCaseFolded());
  };
  if (FTree && FTree->FSet) FTree->FSet->ForEachNode(gather);
  else if (FTree) FTree->ForEachNode(gather);
  else gather(const_cast<TSPMNode*>(this));
  QString last;
  for (int i = 1;; ++i) {
    const QString name = QString(fmt).replace(QLatin1String("%d"), QString::number(i));
    // A format without a number gives the same text on every round. The second round notices this
    // and returns the name even if it is taken, so the loop ends.
    if (name == last || !used.contains(name.toCaseFolded())) return name;
    last = name;
  }
}

// Throws TSPMException with a text for the user when the name cannot be used. A blank name passes,
// because SetName ignores it and the node keeps its old one.
void TSPMNode::ValidateRename(const QString& newName) const {
  const QString v = newName.trimmed();
  if (v.isEmpty()) return;
  // The backslash has to be refused because it separates the parts of a path; a name containing
  // one could not be found again by FindNode.
  static const QString bad = QStringLiteral("\\/:*?\"<>|");
  for (QChar c : v)
    if (bad.contains(c))
      throw TSPMException(QStringLiteral("Cannot rename %1:\r\nA node name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |")
                              .arg(FName));
  const QString path = Path();
  const int cut = path.lastIndexOf(QLatin1Char('\\'));
  // Swaps the last part of the path: renaming "LAN\Private\Lab" to "Test" looks for
  // "LAN\Private\Test". A root has no backslash in its path, so the bare name is the path.
  const QString candidate = cut < 0 ? v : path.left(cut) + QLatin1Char('\\') + v;
  TSPMNode* other = nullptr;
  if (FTree && FTree->FSet) other = FTree->FSet->FindNode(candidate);
  else if (FTree) other = FTree->FindNode(candidate);
  // Path lookup ignores case, so changing "Lab" to "LAB" finds the node itself, which is not a
  // clash.
  if (other && other != this)
    throw TSPMException(QStringLiteral("Cannot rename %1:\r\nA node with the name you specified already exists.\r\nSpecify a different node name.")
                            .arg(FName));
}

void TSPMNode::Renamed(const QString& newName) {
  ValidateRename(newName);
  SetName(newName);
}

bool TSPMNode::CanDelete() const { return HasFlag(Flags(), spmnfCanDelete); }
bool TSPMNode::CanRename() const { return HasFlag(Flags(), spmnfCanRename); }

void TSPMNode::SyntaxCheck(TSPMMessages&) const {}

// Overrides call this first and then add their own fields. The name goes through SetName, so the
// destination's level is re-sorted unless its tree is loading, while the ids and the visibility
// flag are copied directly.
void TSPMNode::AssignTo(TSPMNode& dest) const {
  dest.SetName(FName);
  dest.FNodeRecId = FNodeRecId;
  dest.FInfoRecId = FInfoRecId;
  dest.FWasVisibleBeforeFilter = FWasVisibleBeforeFilter;
}

// Kinds without an override store just their name in the info record.
void TSPMNode::InternalReadNodeRecord(TKDBRecord* info) {
  if (QString* name = spmnodes_name_field(info)) SetName(*name);
}

void TSPMNode::InternalWriteNodeRecord(TKDBRecord* info) {
  if (QString* name = spmnodes_name_field(info)) *name = FName;
}

// Takes the ids first, so the node knows its records even when the info record cannot be found and
// this throws. FNodeRecord stays set afterwards until CleanNode.
void TSPMNode::ReadNodeRecord(TNodeRecord* record) {
  FNodeRecord = record;
  FNodeRecId = record->RecId();
  FInfoRecId = record->InfoRecId;
  TSPMTable& t = SPMDb().Tables(SPMTableId());
  TKDBRecord* info = t.FindByRecId_(FInfoRecId);
  // Drops the info record pointer on every way out, a throw included.
  struct Forget {
    TSPMNode& n;
    ~Forget() { n.FNodeInfoRecord = nullptr; }
  } forget{*this};
  if (!info)
    throw TSPMException(QStringLiteral("The %1 record %2 of node %3 is missing.")
                            .arg(QLatin1String(SPMTableRecs(SPMTableId()).Caption))
                            .arg(FInfoRecId)
                            .arg(FNodeRecId));
  FNodeInfoRecord = info;
  InternalReadNodeRecord(info);
}

// The first pass of a save: makes sure the node has a node record and an info record, and fills in
// the contents but not the links to other nodes. A null id means the node was never saved, so it
// gets a new record and id; otherwise the record found by id is opened for editing.
void TSPMNode::WriteNodeRecord() {
  TKDBTableEditor* nodes = SPMDb().Tables(TSPMTableId::spmtiNode).OpenEditor();
  if (!FNodeRecord) {
    if (RecIdIsNull(FNodeRecId)) {
      auto* r = static_cast<TNodeRecord*>(nodes->AddRecord());
      FNodeRecId = SPMDb().NewPrimaryRecId();
      r->SetRecId(FNodeRecId);
      FNodeRecord = r;
    } else {
      TKDBRecord* r = nodes->FindRecord(FNodeRecId, 1);
      SPMAssert(r != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: node record missing");
      FNodeRecord = static_cast<TNodeRecord*>(nodes->EditRecord(r));
    }
  }
  // This may hand out FInfoRecId, so it has to run before the id is copied into the node record on
  // the next line.
  if (!FNodeInfoRecord) FNodeInfoRecord = AcquireInfoRecord();
  FNodeRecord->InfoRecId = FInfoRecId;
  InternalWriteNodeRecord(FNodeInfoRecord);
}

// Works like the node record above it: a null id adds a record to this kind's table, and any other
// id must exist there. The table editor keeps the record; the node only borrows the pointer until
// CleanNode.
TKDBRecord* TSPMNode::AcquireInfoRecord() {
  TKDBTableEditor* infos = SPMDb().Tables(SPMTableId()).OpenEditor();
  if (RecIdIsNull(FInfoRecId)) {
    TKDBRecord* r = infos->AddRecord();
    FInfoRecId = SPMDb().NewPrimaryRecId();
    spmnodes_set_info_rec_id(r, FInfoRecId);
    return r;
  }
  TKDBRecord* r = infos->FindRecord(FInfoRecId, 1);
  SPMAssert(r != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: info record missing");
  return infos->EditRecord(r);
}

// The second pass of a save. Links are stored as ids, so parent, children and siblings must all
// have been through WriteNodeRecord. For siblings with ids 5, 9 and 12 the middle one gets 5 as
// previous and 12 as next; 0 marks either end of the chain, and also the list of a node without
// children.
void TSPMNode::WriteNodeRecord_Tree() {
  SPMAssert(FNodeRecord != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: tree links without a node record");
  TNodeRecord* r = FNodeRecord;
  r->NodeId = FSPMNodeId;
  // Root nodes hang below record 1, the record that LoadNode starts from and for which it makes no
  // node.
  r->Tree->ParentRecId = FParent ? FParent->FNodeRecId : 1;
  r->Tree->RecList->FirstRecId = FChildren.empty() ? 0 : FChildren.front()->FNodeRecId;
  r->Tree->RecList->LastRecId = FChildren.empty() ? 0 : FChildren.back()->FNodeRecId;
  const auto& siblings = FParent ? FParent->FChildren : FTree->FNodes;
  std::size_t i = 0;
  while (i < siblings.size() && siblings[i].get() != this) ++i;
  r->Tree->RecIndex->PrevRecId = i > 0 ? siblings[i - 1]->FNodeRecId : 0;
  r->Tree->RecIndex->NextRecId = i + 1 < siblings.size() ? siblings[i + 1]->FNodeRecId : 0;
}

// Only forgets the borrowed record pointers; the ids stay and lead back to the records at the next
// save.
void TSPMNode::CleanNode() {
  FNodeRecord = nullptr;
  FNodeInfoRecord = nullptr;
}

// Notes the ids of the whole subtree, two per node: the node record and the info record in the
// kind's own table. It reads them from the nodes, so it has to run before they are destroyed.
void TSPMNode::DeleteNodeRecords(TDeletedRecords& deleted) const {
  for (const auto& c : FChildren) c->DeleteNodeRecords(deleted);
  deleted.AddToDeletedRecords(TSPMTableId::spmtiNode, FNodeRecId);
  deleted.AddToDeletedRecords(SPMTableId(), FInfoRecId);
}

// ---- interfaces -------------------------------------------------------------------------------

void TIfaceSPMNode::SetIfName(const QString& v) {
  if (v == FIfName) return;
  FIfName = v;
  // The cached display name belongs to the old interface, so the next IfDisplayName call asks the
  // system again.
  FIfDisplayNameLoaded = false;
  Edited();
}

// Asks the router library once for each IfName and caches the answer. The first failing call
// throws; later calls return the empty text until the name changes, so MakePreviewText then falls
// back to MakeText.
QString TIfaceSPMNode::IfDisplayName() const {
  if (FIfDisplayNameLoaded) return FIfDisplayName;
  FIfDisplayName.clear();
  // A failure is remembered with the name: the system is not asked again until IfName changes.
  FIfDisplayNameLoaded = true;
  if (FIfName.isEmpty()) return FIfDisplayName;
  const QString failed = QStringLiteral("Cannot load interface info.");
  SWR::IfInfo info;
  SWR::IfInfo_Construct(&info);
  // Frees the library's data on every way out, both throws included.
  struct Release {
    SWR::IfInfo& i;
    ~Release() { SWR::IfInfo_Free(&i); }
  } release{info};
  // The byte array is held in a variable so that its characters outlive the library call.
  const QByteArray name = FIfName.toUtf8();
  try {
    // The library reports a refusal (an unknown interface) through its error callback.
    SWR_Get_If_Info(&info, name.constData());
  } catch (const EVelmDllException&) {
    throw TSPMException(failed);
  }
  if (info.error_code != SWR::ERR_SUCCESS) throw TSPMException(failed);
  const char* display = nullptr;  // the packed record may hold it unaligned
  std::memcpy(&display, reinterpret_cast<const char*>(&info) + offsetof(SWR::IfInfo, display_name), sizeof display);
  // The text is copied into a QString here, before the release above frees the library's string.
  FIfDisplayName = display ? QString::fromUtf8(display) : QString();
  return FIfDisplayName;
}

QString TIfaceSPMNode::MakeText() const {
  const QString side = SPMNodeId() == TSPMNodeId::spmniLAN ? QStringLiteral("Inside") : QStringLiteral("Outside");
  return FName + QStringLiteral(" (") + side + QLatin1Char(')');
}

QString TIfaceSPMNode::MakePreviewText() const {
  // May throw on the first call for an interface the system does not know, so a caller that asks
  // for the preview text has to be ready for that.
  const QString d = IfDisplayName();
  if (d.isEmpty()) return MakeText();
  const QString side = SPMNodeId() == TSPMNodeId::spmniLAN ? QStringLiteral("Inside") : QStringLiteral("Outside");
  return FName + QStringLiteral(" (") + side + QStringLiteral("; ") + d + QLatin1Char(')');
}

void TIfaceSPMNode::AssignTo(TSPMNode& dest) const {
  TSPMNode::AssignTo(dest);
  // A destination of another class still gets the common fields, but no interface name.
  if (auto* d = dynamic_cast<TIfaceSPMNode*>(&dest)) d->SetIfName(FIfName);
}

void TIfaceSPMNode::AddStandardNodes() {
  // Both nodes get their default names, which are their captions, since these kinds have no
  // numbered one.
  AddChildNode(TSPMNodeId::spmniPrivate, true, true);
  AddChildNode(TSPMNodeId::spmniPublic, true, true);
}

void TIfaceSPMNode::InternalReadNodeRecord(TKDBRecord* info) {
  auto* r = spmnodes_info<TIfaceRecord>(info);
  SetName(r->Name);
  SetIfName(r->IfName);
}

void TIfaceSPMNode::InternalWriteNodeRecord(TKDBRecord* info) {
  auto* r = spmnodes_info<TIfaceRecord>(info);
  r->Name = FName;
  r->IfName = FIfName;
}

QString TAccessSPMNode::MakeText() const {
  // The NAT hint is added on the LAN side only; below WAN the bare name is shown.
  if (RootSPMNodeKind() != TRootSPMNodeKind::rspmnkLAN) return FName;
  return FName + (SPMNodeId() == TSPMNodeId::spmniPrivate ? QStringLiteral("(NAT mapping)") : QStringLiteral("(no NAT)"));
}

// ---- address objects ----------------------------------------------------------------------------

TNetworkSPMNode* TEntitySPMNode::ParentNetworkNode() const {
  // Starts at the parent, so a subnet finds the network around it and not itself. The cast is
  // sound because CreateSPMNode builds a TNetworkSPMNode for this kind.
  for (TSPMNode* n = Parent(); n; n = n->Parent())
    if (n->SPMNodeId() == TSPMNodeId::spmniNetwork) return static_cast<TNetworkSPMNode*>(n);
  return nullptr;
}

int TNetworkSPMNode::NML() const { return spmnodes_mask_to_nml(FMask); }

void TNetworkSPMNode::SetIP(std::uint32_t v) {
  if (v == FIP) return;
  FIP = v;
  Edited();
}

void TNetworkSPMNode::SetMask(std::uint32_t v) {
  if (v == FMask) return;
  FMask = v;
  Edited();
}

void TNetworkSPMNode::SetNML(int v) { SetMask(spmnodes_nml_to_mask(v)); }

bool TNetworkSPMNode::IsSubnet() const { return Parent() && Parent()->SPMNodeId() == TSPMNodeId::spmniNetwork; }

// A network is tested with its address and mask, a range by both its ends and a host by its one
// address. Other kinds carry no address to test and always fit.
bool TNetworkSPMNode::IsChildInRange(const TSPMNode& child) const {
  if (auto* n = dynamic_cast<const TNetworkSPMNode*>(&child)) return IsIPInRange(n->IP(), n->Mask());
  if (auto* h = dynamic_cast<const THostSPMNode*>(&child))
    return h->IsRange() ? IsIPInRange(h->IP()) && IsIPInRange(h->HighIP()) : IsIPInRange(h->IP());
  return true;
}

QString TNetworkSPMNode::MakePreviewText() const {
  return QStringLiteral("%1 (IP/Mask: %2/%3)").arg(FName, spmnodes_dotted(FIP)).arg(NML());
}

void TNetworkSPMNode::SyntaxCheck(TSPMMessages& messages) const {
  // Tests against the nearest enclosing network only; a network that is not a subnet has nothing
  // to fit into.
  if (TNetworkSPMNode* p = ParentNetworkNode(); p && !p->IsChildInRange(*this))
    messages.push_back({spmmiNetworkRangeError, Path()});
}

void TNetworkSPMNode::AssignTo(TSPMNode& dest) const {
  TSPMNode::AssignTo(dest);
  if (auto* d = dynamic_cast<TNetworkSPMNode*>(&dest)) {
    d->SetIP(FIP);
    d->SetMask(FMask);
  }
}

void TNetworkSPMNode::InternalReadNodeRecord(TKDBRecord* info) {
  auto* r = spmnodes_info<TNetworkRecord>(info);
  SetName(r->Name);
  SetIP(r->IP);
  // Capped while still unsigned, since a huge stored value could turn negative when converted to
  // int and would then read as length 0.
  SetNML(int(std::min<std::uint32_t>(r->NML, 32)));
}

void TNetworkSPMNode::InternalWriteNodeRecord(TKDBRecord* info) {
  auto* r = spmnodes_info<TNetworkRecord>(info);
  r->Name = FName;
  r->IP = FIP;
  // The record holds the prefix length, not the mask, so only the leading one bits of the mask are
  // kept.
  r->NML = std::uint32_t(NML());
}

// Host and range share this class, so the flag is taken from the kind the node was created with.
// MakeNewName relies on it to choose between "New Host 1" and "New IP Range 1".
void THostSPMNode::InternalConstruct() { FIsRange = SPMNodeId() == TSPMNodeId::spmniIPRange; }

void THostSPMNode::SetIP(std::uint32_t v) {
  if (v == FIP) return;
  FIP = v;
  Edited();
}

void THostSPMNode::SetHighIP(std::uint32_t v) {
  if (v == FHighIP) return;
  FHighIP = v;
  Edited();
}

void THostSPMNode::SetIsRange(bool v) {
  if (v == FIsRange) return;
  FIsRange = v;
  // The kind has to follow the flag, because caption, sort priority and picture are looked up by
  // kind.
  SetKind(v ? TSPMNodeId::spmniIPRange : TSPMNodeId::spmniHost);
  Edited();
}

void THostSPMNode::SetIsVelm(bool v) {
  if (v == FIsVelm) return;
  FIsVelm = v;
  Edited();
}

QString THostSPMNode::MakePreviewText() const {
  if (FIsVelm) return FName;
  if (FIsRange) return QStringLiteral("%1 (IP: %2 - %3)").arg(FName, spmnodes_dotted(FIP), spmnodes_dotted(FHighIP));
  return QStringLiteral("%1 (IP: %2)").arg(FName, spmnodes_dotted(FIP));
}

// The system's own host is fixed in place: CanDelete makes DeleteFromUI ignore a request for it,
// whatever the flags of its kind allow.
bool THostSPMNode::CanDelete() const { return !FIsVelm && TSPMNode::CanDelete(); }
bool THostSPMNode::CanRename() const { return !FIsVelm && TSPMNode::CanRename(); }

void THostSPMNode::SyntaxCheck(TSPMMessages& messages) const {
  TNetworkSPMNode* p = ParentNetworkNode();
  if (p && !p->IsIPInRange(FIP)) messages.push_back({spmmiHostRangeError, Path()});
  if (!FIsRange) return;
  if (FIP > FHighIP) messages.push_back({spmmiIPRangeInvalidRange, Path()});
  else if (p && !(p->IsIPInRange(FIP) && p->IsIPInRange(FHighIP))) messages.push_back({spmmiIPRangeRangeError, Path()});
}

void THostSPMNode::AssignTo(TSPMNode& dest) const {
  TSPMNode::AssignTo(dest);
  if (auto* d = dynamic_cast<THostSPMNode*>(&dest)) {
    d->SetIP(FIP);
    d->SetHighIP(FHighIP);
    d->SetIsRange(FIsRange);
    d->SetIsVelm(FIsVelm);
  }
}

void THostSPMNode::InternalReadNodeRecord(TKDBRecord* info) {
  auto* r = spmnodes_info<THostRecord>(info);
  SetName(r->Name);
  SetIP(r->IP);
  SetHighIP(r->HighIP);
  // The record's flag has the last word: it resets the kind if the node record named the other of
  // the two.
  SetIsRange(r->IsRange);
  SetIsVelm(r->IsVelm);
}

void THostSPMNode::InternalWriteNodeRecord(TKDBRecord* info) {
  auto* r = spmnodes_info<THostRecord>(info);
  r->Name = FName;
  r->IP = FIP;
  r->HighIP = FHighIP;
  r->IsRange = FIsRange;
  r->IsVelm = FIsVelm;
}

// Takes the first direct child that is a host, in sort order, so the system's own host wins if the
// group holds it. For a range this is the lower address, and 0 means the group has no host.
std::uint32_t THostGroupSPMNode::LANAddress() const {
  for (const auto& c : Children())
    if (auto* h = dynamic_cast<const THostSPMNode*>(c.get())) return h->IP();
  return 0;
}

// ---- trees --------------------------------------------------------------------------------------

void TSPMTreeSet::Add(TSPMNodeTree* tree) {
  // A tree is listed once only; a second entry would make ForEachNode visit its nodes twice. The
  // set does not own its trees.
  if (std::find(FTrees.begin(), FTrees.end(), tree) == FTrees.end()) FTrees.push_back(tree);
}

void TSPMTreeSet::Remove(TSPMNodeTree* tree) { FTrees.erase(std::remove(FTrees.begin(), FTrees.end(), tree), FTrees.end()); }

TSPMNode* TSPMTreeSet::FindNode(const QString& path) const {
  // Trees are asked in the order they were added, and the first that knows the path answers.
  for (TSPMNodeTree* t : FTrees)
    if (TSPMNode* n = t->FindNode(path)) return n;
  return nullptr;
}

TSPMNode* TSPMTreeSet::FindNodeByRecId(std::int32_t id) const {
  for (TSPMNodeTree* t : FTrees)
    if (TSPMNode* n = t->FindNodeByRecId(id)) return n;
  return nullptr;
}

void TSPMTreeSet::ForEachNode(const std::function<void(TSPMNode*)>& proc) const {
  for (TSPMNodeTree* t : FTrees) t->ForEachNode(proc);
}

TSPMNodeTree::TSPMNodeTree(TRootSPMNodeKind roots) : FRoots(roots) {}

TSPMNodeTree::~TSPMNodeTree() {
  // The set holds a plain pointer to this tree, so the tree takes itself out before it goes.
  if (FSet) FSet->Remove(this);
}

void TSPMNodeTree::SetTreeSet(TSPMTreeSet* set) {
  // Leaves the old set before joining the new one, so a tree belongs to at most one set; null just
  // leaves.
  if (FSet) FSet->Remove(this);
  FSet = set;
  if (FSet) FSet->Add(this);
}

TSPMNode* TSPMNodeTree::AddRootNode(TSPMNodeId kind, bool addStandardNodes) {
  std::unique_ptr<TSPMNode> n = CreateSPMNode(kind);
  TSPMNode* raw = n.get();
  raw->FTree = this;
  FNodes.push_back(std::move(n));
  raw->InternalConstruct();
  if (addStandardNodes) raw->AddStandardNodes();
  // Root kinds have no numbered caption, so the node is named after its kind, such as "LAN".
  raw->SetName(raw->MakeNewName());
  std::stable_sort(FNodes.begin(), FNodes.end(), spmnodes_less);
  FModified = true;
  return raw;
}

void TSPMNodeTree::Clear() { FNodes.clear(); }

void TSPMNodeTree::ForEachNode(const std::function<void(TSPMNode*)>& proc) const { spmnodes_visit(FNodes, proc); }

TSPMNode* TSPMNodeTree::FindNode(const QString& path) const {
  return spmnodes_find_path(FNodes, path.split(QLatin1Char('\\')));
}

// A null id would match any node that has not been saved yet, so it finds nothing.
TSPMNode* TSPMNodeTree::FindNodeByRecId(std::int32_t id) const { return RecIdIsNull(id) ? nullptr : spmnodes_find_id(FNodes, id); }

void TSPMNodeTree::DeleteFromUI(TSPMNode* node) {
  if (!node || !node->CanDelete()) return;
  // With the connections hidden this tree lacks the bound nodes below the node and their twins:
  // the replica's tree holds them all and deletes them with the replica.
  if (TSPMNode* replica = node->Replica();
      replica && replica->Tree() && replica->Tree() != this && Replicating() && FGarden->Filtered()) {
    replica->Tree()->DeleteFromUI(replica);
    RemoveNode(node);
    return;
  }
  // The ids have to be gathered while the nodes still exist; RemoveNode destroys them.
  if (FDeleted) node->DeleteNodeRecords(*FDeleted);
  // A bound lives in two nodes: the twins outside the subtree go too.
  std::vector<TSPMNode*> inside{node}, twins;
  spmnodes_visit(node->Children(), [&](TSPMNode* n) { inside.push_back(n); });
  // Twins inside the subtree are left out because they go with it, and removing them again would
  // touch freed nodes. Twins outside are collected before the removal, since the bounds that lead
  // to them are destroyed by it.
  for (TSPMNode* n : inside)
    if (auto* b = dynamic_cast<TBoundSPMNode*>(n))
      if (TSPMNode* t = b->TwinNode(); t && std::find(inside.begin(), inside.end(), t) == inside.end() &&
                                       std::find(twins.begin(), twins.end(), t) == twins.end())
        twins.push_back(t);
  RemoveNode(node);
  for (TSPMNode* t : twins)
    if (t->Tree()) t->Tree()->RemoveNode(t);
}

// The garden decides; a tree without one keeps its changes to itself.
bool TSPMNodeTree::Replicating() const { return FGarden && FGarden->Replicating(); }

void TSPMNodeTree::RemoveNode(TSPMNode* node) {
  // The replica goes with the node while this tree replicates.
  TSPMNode* replica = Replicating() ? node->Replica() : nullptr;
  auto& siblings = node->Parent() ? node->Parent()->FChildren : FNodes;
  std::unique_ptr<TSPMNode> owned;
  // The node is first moved out of the list and destroyed only after the gap is closed, so its
  // destructor never runs while its siblings are being rearranged.
  for (auto& p : siblings)
    if (p.get() == node) owned = std::move(p);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), nullptr), siblings.end());
  FModified = true;
  owned.reset();
  // The node's destructor has already cut the replica's link back, so this call finds no replica
  // of its own and the removal ends there.
  if (replica && replica->Tree()) replica->Tree()->RemoveNode(replica);
}

// Appends copies of the source's roots that suit this tree and links each source node to its copy
// as replicas. With filtered set, nodes whose flags hold spmnfFilterable, which are the bounds,
// are left out along with anything below them. Existing nodes are not cleared.
void TSPMNodeTree::CopyFromTree(const TSPMNodeTree& source, bool filtered, bool takeSelection) {
  std::function<void(const TSPMNode&, TSPMNode*)> copy = [&](const TSPMNode& src, TSPMNode* parent) {
    if (filtered && HasFlag(src.Flags(), spmnfFilterable)) return;
    std::unique_ptr<TSPMNode> n = CreateSPMNode(src.SPMNodeId());
    TSPMNode* raw = n.get();
    raw->FParent = parent;
    raw->FTree = this;
    (parent ? parent->FChildren : FNodes).push_back(std::move(n));
    raw->InternalConstruct();
    src.AssignTo(*raw);
    // Linked only after the copying, so the copy's setters find no replica yet and cannot write
    // back to the source. The cast is needed because the link is stored in both nodes.
    const_cast<TSPMNode&>(src).SetReplica(raw);
    if (takeSelection && source.FSelected == &src) FSelected = raw;
    for (const auto& c : src.FChildren) copy(*c, raw);
    raw->SortChildren();
  };
  const bool loading = FLoading;
  // Keeps SetName from re-sorting the level for each node; every level is sorted once when it is
  // done. The former value is put back, so a copy made during a load does not end that load.
  FLoading = true;
  for (const auto& root : source.FNodes) {
    const TRootSPMNodeKind k = root->RootSPMNodeKind();
    if (FRoots == TRootSPMNodeKind::rspmnkNil || FRoots == k) copy(*root, nullptr);
  }
  FLoading = loading;
  std::stable_sort(FNodes.begin(), FNodes.end(), spmnodes_less);
}

// Reads one record, makes its node and then follows the chain of its children, adding what goes
// wrong to problems instead of stopping the load. False means the record could not be used and its
// chain of siblings ends there; true also covers a root that this tree does not show.
bool TSPMNodeTree::LoadNode(std::int32_t id, TSPMNode* parent, std::vector<std::int32_t>& seen, QStringList& problems) {
  // A chain that comes back to a record already read would never end: it ends there.
  if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
    problems << QStringLiteral("Node record %1 is linked twice.").arg(id);
    return false;
  }
  seen.push_back(id);
  TSPMTable& table = SPMDb().Tables(TSPMTableId::spmtiNode);
  auto* rec = static_cast<TNodeRecord*>(table.FindByRecId_(id));
  if (!rec) {
    problems << QStringLiteral("Node record %1 is missing.").arg(id);
    return false;
  }
  SPMDebugLine(QStringLiteral("NodeID: %1 RecID: %2 Parent.Name: %3")
                   .arg(int(rec->NodeId))
                   .arg(id)
                   .arg(parent ? parent->Name() : QStringLiteral("nil")));
  TSPMNode* node = nullptr;
  // Record 1 only anchors the roots: it makes no node, so its children are loaded with a null
  // parent and land in FNodes.
  if (id != 1) {
    const TSPMNodeId kind = rec->NodeId;
    const bool shown = parent || FRoots == TRootSPMNodeKind::rspmnkNil ||
                       (FRoots == TRootSPMNodeKind::rspmnkServices && kind == TSPMNodeId::spmniServices) ||
                       (FRoots == TRootSPMNodeKind::rspmnkLAN && kind == TSPMNodeId::spmniLAN) ||
                       (FRoots == TRootSPMNodeKind::rspmnkWAN && kind == TSPMNodeId::spmniWAN);
    // True, not false: a Services root in a LAN tree is passed over, but the roots chained after
    // it must still be read.
    if (!shown) return true;
    std::unique_ptr<TSPMNode> n = CreateSPMNode(kind);
    node = n.get();
    node->FParent = parent;
    node->FTree = this;
    (parent ? parent->FChildren : FNodes).push_back(std::move(n));
    node->InternalConstruct();
    try {
      node->ReadNodeRecord(rec);
    } catch (const std::exception& e) {
      // A node whose contents cannot be read stays in the tree under its caption, so the problem
      // text has a path to show and its children are still loaded.
      if (node->FName.isEmpty()) node->FName = QString::fromLatin1(SPMNodeRecs(kind).Caption);
      problems << QStringLiteral("%1: %2").arg(node->Path(), QString::fromStdString(e.what()));
    }
    node->CleanNode();
    // Reading can succeed and leave the name empty, because SetName ignores a blank one.
    if (node->FName.isEmpty()) node->FName = QString::fromLatin1(SPMNodeRecs(kind).Caption);
  }
  for (std::int32_t c = rec->Tree->RecList->FirstRecId; !RecIdIsNull(c);) {
    auto* child = static_cast<TNodeRecord*>(table.FindByRecId_(c));
    if (!LoadNode(c, node, seen, problems) || !child) break;
    // The next sibling comes from the child's own record, whether or not a node was made for it.
    c = child->Tree->RecIndex->NextRecId;
  }
  if (node) node->SortChildren();
  return true;
}

QStringList TSPMNodeTree::Load() {
  Clear();
  FLoading = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{FLoading};
  QStringList problems;
  std::vector<std::int32_t> seen;
  // Every node must be in place before the bounds are read, because a bound is shared by two
  // nodes.
  LoadNode(1, nullptr, seen, problems);
  std::stable_sort(FNodes.begin(), FNodes.end(), spmnodes_less);
  LoadXBounds(problems);
  // Setters called while reading mark the tree modified through Edited, so the flag is cleared at
  // the very end.
  FModified = false;
  return problems;
}

// Saves in passes, because the links need ids that only the first pass hands out. Any problem in
// that pass stops the save before links, bounds or deletions are written and leaves the tree
// marked as modified. Problems are returned; failed assertions are not caught here.
QStringList TSPMNodeTree::Save() {
  QStringList problems;
  // Runs on every way out, so no node or bound keeps a record pointer past this save; the next one
  // opens its records afresh.
  struct Clean {
    TSPMNodeTree& t;
    ~Clean() {
      t.ForEachNode([](TSPMNode* n) {
        n->CleanNode();
        if (auto* b = dynamic_cast<TBoundSPMNode*>(n); b && b->HasBoundData()) b->BoundData()->ForgetRecord();
      });
    }
  } clean{*this};
  ForEachNode([&](TSPMNode* n) {
    try {
      n->WriteNodeRecord();
    } catch (const std::exception& e) {
      problems << QStringLiteral("%1: %2").arg(n->Path(), QString::fromStdString(e.what()));
    }
  });
  if (!problems.isEmpty()) return problems;
  // Children are visited before their parents, so the first pass could not have written parent
  // ids; by now each node has its own.
  ForEachNode([](TSPMNode* n) { n->WriteNodeRecord_Tree(); });
  TKDBTableEditor* nodes = SPMDb().Tables(TSPMTableId::spmtiNode).OpenEditor();
  TKDBRecord* root = nodes->FindRecord(1, 1);
  SPMAssert(root != nullptr, "UI\\AdminUI\\Forms\\SPMClasses: root record missing");
  auto* r = static_cast<TNodeRecord*>(nodes->EditRecord(root));
  // The root record lists the topmost nodes just as a node's record lists its children, with 0 for
  // an empty tree.
  r->Tree->RecList->FirstRecId = FNodes.empty() ? 0 : FNodes.front()->NodeRecId();
  r->Tree->RecList->LastRecId = FNodes.empty() ? 0 : FNodes.back()->NodeRecId();
  // Each bound writes its record once, now that both its nodes have their ids.
  ForEachNode([](TSPMNode* n) {
    if (auto* b = dynamic_cast<TBoundSPMNode*>(n)) {
      SPMAssert(b->HasBoundData(), "UI\\AdminUI\\Forms\\SPMClasses: bound node without bound");
      b->BoundData()->WriteXBoundRecord();
    }
  });
  // The other garden's nodes learn the ids.
  ForEachNode([](TSPMNode* n) {
    if (n->Replica()) n->AssignPostSavingInfoTo(*n->Replica());
  });
  // Deletions come last, after the new contents and links have been written.
  if (FDeleted) FDeleted->SaveDeletedRecords();
  FModified = false;
  return problems;
}

// ---- the policy tree file -----------------------------------------------------------------------

bool LoadSPMTree(TSPMNodeTree& tree) {
  // False means the file itself could not be loaded. Problems with single nodes are shown to the
  // user, but the tree counts as loaded with what could be read.
  QStringList problems;
  if (!SPMDb().Files(TSPMFileId::spmfiSPMTree).Load([&] { problems = tree.Load(); })) return false;
  if (!problems.isEmpty())
    ShowErrorDlg(QStringLiteral("Some nodes of the security policy could not be read:\r\n") + problems.join(QStringLiteral("\r\n")));
  return true;
}

bool SaveSPMTree(TSPMNodeTree& tree) {
  QStringList problems;
  try {
    return SPMDb().Files(TSPMFileId::spmfiSPMTree).Save(
        [&] {
          problems = tree.Save();
          // Problems become an exception inside the callback, so the file's Save sees a failure
          // and not a normal return.
          if (!problems.isEmpty()) throw TSPMException(QStringLiteral("Some nodes of the security policy could not be saved:\r\n") +
                                                       problems.join(QStringLiteral("\r\n")));
        },
        true);
  } catch (const TSPMException& e) {
    ShowErrorDlg(e.Message());
    return false;
  }
}

}  // namespace SPM
