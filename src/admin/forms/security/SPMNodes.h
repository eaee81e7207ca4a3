// The policy as a forest of typed nodes: the kind table, names and renaming, texts and images,
// root and access, address ranges and their checks, deletion, and the mapping of a node onto its
// Node record and its kind's info record. A node tree (TSPMNodeTree) holds the nodes a tree view
// shows and loads and saves them; a set of trees (TSPMTreeSet) is what names are unique across.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/VelmExceptions.h"
#include "forms/security/SPMDb.h"

namespace SPM {

using KDB_SPMDb::TRootSPMNodeKind;
using KDB_SPMDb::TSPMAccess;
using KDB_SPMDb::TSPMNodeId;

// A policy rule broken by the user's input; the text is shown as it stands.
class TSPMException : public EVelmUserError {
public:
  using EVelmUserError::EVelmUserError;
};

enum TSPMNodeFlag : std::uint16_t {
  spmnfNil = 0, spmnfSelectEntity = 1, spmnfSelectService = 2, spmnfBoldFont = 3, spmnfItalicFont = 4,
  spmnfUnderlineFont = 5, spmnfBigFont = 6, spmnfCanDelete = 7, spmnfCanRename = 8, spmnfExpanded = 9,
  spmnfAlwaysExpanded = 10, spmnfFilterable = 11
};
using TSPMNodeFlags = std::uint16_t;
constexpr bool HasFlag(TSPMNodeFlags f, TSPMNodeFlag x) { return (f >> x) & 1u; }

enum TSPMNodeImageId : int {
  spmnimgNil = 0, spmnimgServices, spmnimgService, spmnimgProtocol, spmnimgLAN, spmnimgLANPrivate,
  spmnimgLANPublic, spmnimgLANNetwork, spmnimgLANHostGroup, spmnimgLANHost, spmnimgLANIPRange,
  spmnimgLANInbound, spmnimgLANOutbound, spmnimgLANTunnel, spmnimgWAN, spmnimgWANPrivate, spmnimgWANPublic,
  spmnimgWANNetwork, spmnimgWANHostGroup, spmnimgWANHost, spmnimgWANIPRange, spmnimgWANInbound,
  spmnimgWANOutbound, spmnimgWANTunnel, spmnimgLANInbound_2, spmnimgLANOutbound_2, spmnimgLANTunnel_2,
  spmnimgWANInbound_2, spmnimgWANOutbound_2, spmnimgWANTunnel_2, spmnimgVelm
};

struct TSPMNodeRec {
  const char* Caption;
  const char* NewCaption;  // one %d; empty where the user creates no nodes of the kind
  int Priority;
  TSPMNodeImageId ImageId, LANImageId, WANImageId;
  TSPMTableId TableId;
  bool HasDialog;
  TSPMNodeFlags Flags;
};
const TSPMNodeRec& SPMNodeRecs(TSPMNodeId id);

// Problems found by the syntax check: message id and the node's path.
enum TSPMMessageId : int {
  spmmiNil = 0, spmmiSPMDBDamaged = 1, spmmiBridgingMode = 2, spmmiAnyProtocolWithOthers = 3,
  spmmiProtocolOverlap = 4, spmmiPortOverlap = 5, spmmiHostRangeError = 6, spmmiIPRangeRangeError = 7,
  spmmiNetworkRangeError = 8, spmmiIPRangeInvalidRange = 9
};
struct TSPMMessage {
  TSPMMessage(TSPMMessageId id = spmmiNil, QString path = QString(), QString text = QString())
      : MessageId(id), NodeFileName(std::move(path)), CustomText(std::move(text)) {}
  TSPMMessageId MessageId;
  QString NodeFileName;
  // A text of its own in place of the message's default text (empty: the default).
  QString CustomText;
  bool operator==(const TSPMMessage&) const = default;
};
using TSPMMessages = std::vector<TSPMMessage>;

class TSPMNodeTree;
class TSPMTreeSet;

class TSPMNode {
public:
  virtual ~TSPMNode();
  TSPMNode(const TSPMNode&) = delete;
  TSPMNode& operator=(const TSPMNode&) = delete;

  TSPMNodeId SPMNodeId() const { return FSPMNodeId; }
  TSPMNodeFlags Flags() const { return SPMNodeRecs(FSPMNodeId).Flags; }
  TSPMTableId SPMTableId() const { return SPMNodeRecs(FSPMNodeId).TableId; }
  std::int32_t NodeRecId() const { return FNodeRecId; }
  std::int32_t InfoRecId() const { return FInfoRecId; }
  // The replica takes the same id.
  void SetNodeRecId(std::int32_t id);
  void SetInfoRecId(std::int32_t id);
  const QString& Name() const { return FName; }
  // Trimmed; empty or unchanged names are ignored. Re-sorts the siblings.
  void SetName(const QString& value);

  TSPMNode* Parent() const { return FParent; }
  const std::vector<std::unique_ptr<TSPMNode>>& Children() const { return FChildren; }
  int ChildCount() const { return int(FChildren.size()); }
  TSPMNode* Child(int i) const { return FChildren[std::size_t(i)].get(); }
  TSPMNodeTree* Tree() const { return FTree; }

  // A child of the kind, named by default, with a LAN's or WAN's Private and Public when asked.
  TSPMNode* AddChildNode(TSPMNodeId kind, bool nameByDefault = true, bool addStandardNodes = true);

  TRootSPMNodeKind RootSPMNodeKind() const;
  TSPMAccess SPMAccess() const;
  QString Path() const;
  int ImageId() const;
  int StateImageId() const;

  // The shown text (the preview text in preview mode).
  QString Text() const;
  virtual QString MakeText() const;
  virtual QString MakePreviewText() const;
  // "node record id:info record id", for diagnostics.
  virtual QString MakeRecIdText() const;
  QString MakeNewName() const;
  bool NameExists(const QString& name) const;
  void ValidateRename(const QString& newName) const;
  // In-place renaming ended with a text.
  void Renamed(const QString& newName);

  virtual bool CanDelete() const;
  virtual bool CanRename() const;
  bool HaveSPMDialog() const { return SPMNodeRecs(FSPMNodeId).HasDialog; }

  virtual void SyntaxCheck(TSPMMessages& messages) const;

  // Record mapping.
  void ReadNodeRecord(KDB_SPMDb::TNodeRecord* record);
  void WriteNodeRecord();
  void WriteNodeRecord_Tree();
  void CleanNode();
  // Records the node's records (and its subtree's) as deleted.
  virtual void DeleteNodeRecords(TDeletedRecords& deleted) const;

  // Copies what a node of the same kind carries.
  virtual void AssignTo(TSPMNode& dest) const;

  // The twin of this node in the other garden (mutual link); changes of a node in a replicating
  // tree are copied into it.
  TSPMNode* Replica() const { return FReplica; }
  void SetReplica(TSPMNode* replica);
  // Makes the replica under the parent's replica and copies this node into it (restore: a plain
  // copy without passing the change on).
  TSPMNode* AddReplica(bool restore);
  void Replicate();
  // Copies the record ids (after a save) into another node.
  virtual void AssignPostSavingInfoTo(TSPMNode& dest) const;
  bool WasVisibleBeforeFilter() const { return FWasVisibleBeforeFilter; }
  void SetWasVisibleBeforeFilter(bool v) { FWasVisibleBeforeFilter = v; }

  // Marks the tree modified.
  void Edited();

protected:
  TSPMNode() = default;
  void SetKind(TSPMNodeId kind) { FSPMNodeId = kind; }
  virtual void InternalConstruct() {}
  // Replication copies the node; bound nodes pass only the node's own fields.
  virtual void ReplicateTo(TSPMNode& dest) const { AssignTo(dest); }
  // After the name changed (bound nodes pass it to their bound).
  virtual void NameChanged() {}
  // The info record a write fills: a new one under a new id, or the stored one opened for editing.
  virtual TKDBRecord* AcquireInfoRecord();
  virtual void AddStandardNodes() {}
  virtual void InternalReadNodeRecord(TKDBRecord* info);
  virtual void InternalWriteNodeRecord(TKDBRecord* info);

  QString FName;

private:
  friend class TSPMNodeTree;
  friend std::unique_ptr<TSPMNode> CreateSPMNode(TSPMNodeId kind);
  void SortChildren();
  TSPMNodeId FSPMNodeId = TSPMNodeId::spmniNil;
  std::int32_t FNodeRecId = 0;
  std::int32_t FInfoRecId = 0;
  TSPMNode* FParent = nullptr;
  TSPMNodeTree* FTree = nullptr;
  std::vector<std::unique_ptr<TSPMNode>> FChildren;
  KDB_SPMDb::TNodeRecord* FNodeRecord = nullptr;
  TKDBRecord* FNodeInfoRecord = nullptr;
  TSPMNode* FReplica = nullptr;
  bool FWasVisibleBeforeFilter = false;
};

// A node of the kind's class (not yet in a tree).
std::unique_ptr<TSPMNode> CreateSPMNode(TSPMNodeId kind);

class TIfaceSPMNode : public TSPMNode {
public:
  const QString& IfName() const { return FIfName; }
  void SetIfName(const QString& v);
  // The interface's display name from the system (fetched once per interface name).
  QString IfDisplayName() const;
  QString MakeText() const override;
  QString MakePreviewText() const override;
  void AssignTo(TSPMNode& dest) const override;

protected:
  void AddStandardNodes() override;
  void InternalReadNodeRecord(TKDBRecord* info) override;
  void InternalWriteNodeRecord(TKDBRecord* info) override;

private:
  QString FIfName;
  mutable QString FIfDisplayName;
  mutable bool FIfDisplayNameLoaded = false;
};

class TAccessSPMNode : public TSPMNode {
public:
  QString MakeText() const override;
};

class TEntitySPMNode : public TSPMNode {
public:
  // The nearest ancestor network, or null.
  class TNetworkSPMNode* ParentNetworkNode() const;
};

class TNetworkSPMNode : public TEntitySPMNode {
public:
  std::uint32_t IP() const { return FIP; }
  std::uint32_t Mask() const { return FMask; }
  int NML() const;
  void SetIP(std::uint32_t v);
  void SetMask(std::uint32_t v);
  void SetNML(int v);
  bool IsSubnet() const;
  bool IsIPInRange(std::uint32_t ip) const { return (FIP & FMask) == (ip & FMask); }
  bool IsIPInRange(std::uint32_t ip, std::uint32_t mask) const { return IsIPInRange(ip) && FMask < mask; }
  bool IsChildInRange(const TSPMNode& child) const;
  QString MakePreviewText() const override;
  void SyntaxCheck(TSPMMessages& messages) const override;
  void AssignTo(TSPMNode& dest) const override;

protected:
  void InternalReadNodeRecord(TKDBRecord* info) override;
  void InternalWriteNodeRecord(TKDBRecord* info) override;

private:
  std::uint32_t FIP = 0;
  std::uint32_t FMask = 0;
};

class THostSPMNode : public TEntitySPMNode {
public:
  std::uint32_t IP() const { return FIP; }
  std::uint32_t HighIP() const { return FHighIP; }
  bool IsRange() const { return FIsRange; }
  bool IsVelm() const { return FIsVelm; }
  void SetIP(std::uint32_t v);
  void SetHighIP(std::uint32_t v);
  // Also switches the kind between Host and IP Range.
  void SetIsRange(bool v);
  void SetIsVelm(bool v);
  QString MakePreviewText() const override;
  bool CanDelete() const override;
  bool CanRename() const override;
  void SyntaxCheck(TSPMMessages& messages) const override;
  void AssignTo(TSPMNode& dest) const override;

protected:
  void InternalConstruct() override;
  void InternalReadNodeRecord(TKDBRecord* info) override;
  void InternalWriteNodeRecord(TKDBRecord* info) override;

private:
  std::uint32_t FIP = 0;
  std::uint32_t FHighIP = 0;
  bool FIsRange = false;
  bool FIsVelm = false;
};

class THostGroupSPMNode : public TEntitySPMNode {
public:
  // The address of the group's first host or IP range (0 without one).
  std::uint32_t LANAddress() const;
};

// ---- trees --------------------------------------------------------------------------------------

// The trees names are unique across and paths are searched in (a garden's trees).
class TSPMTreeSet {
public:
  void Add(TSPMNodeTree* tree);
  void Remove(TSPMNodeTree* tree);
  const std::vector<TSPMNodeTree*>& Trees() const { return FTrees; }
  // Components separated by backslashes, matched case-insensitively level by level.
  TSPMNode* FindNode(const QString& path) const;
  TSPMNode* FindNodeByRecId(std::int32_t nodeRecId) const;
  void ForEachNode(const std::function<void(TSPMNode*)>& proc) const;

private:
  std::vector<TSPMNodeTree*> FTrees;
};

// The nodes one tree view shows, and their loading from and saving to the policy tables.
class TSPMNodeTree {
public:
  // roots: the root kinds shown (Nil: all three).
  explicit TSPMNodeTree(TRootSPMNodeKind roots = TRootSPMNodeKind::rspmnkNil);
  ~TSPMNodeTree();
  TSPMNodeTree(const TSPMNodeTree&) = delete;
  TSPMNodeTree& operator=(const TSPMNodeTree&) = delete;

  TRootSPMNodeKind Roots() const { return FRoots; }
  const std::vector<std::unique_ptr<TSPMNode>>& Nodes() const { return FNodes; }
  TSPMNode* AddRootNode(TSPMNodeId kind, bool addStandardNodes = true);
  void Clear();

  TSPMTreeSet* TreeSet() const { return FSet; }
  class TSPMGarden* Garden() const { return FGarden; }
  void SetGarden(class TSPMGarden* g) { FGarden = g; }
  // Changes of this tree's nodes are copied into their replicas.
  bool Replicating() const;
  // The selected node (the window's tree view selects it).
  TSPMNode* Selected() const { return FSelected; }
  void SetSelected(TSPMNode* n) { FSelected = n; }
  // Copies the roots of the source this tree shows, node by node, each copy the source's replica
  // (filtered: without the connection nodes); connections are joined afterwards by the garden.
  // takeSelection: the copy of the source's selected node becomes this tree's selection.
  void CopyFromTree(const TSPMNodeTree& source, bool filtered, bool takeSelection = true);
  void SetTreeSet(TSPMTreeSet* set);
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }
  bool Preview() const { return FPreview; }
  void SetPreview(bool v) { FPreview = v; }
  // Where deletions are recorded (the window's gardener); none: not recorded.
  void SetDeletedRecords(TDeletedRecords* d) { FDeleted = d; }

  // Every node, children before parents.
  void ForEachNode(const std::function<void(TSPMNode*)>& proc) const;
  TSPMNode* FindNode(const QString& path) const;
  TSPMNode* FindNodeByRecId(std::int32_t nodeRecId) const;

  // Deletes the node and its subtree, recording their records as deleted; the twins of the
  // subtree's bound nodes go with them.
  void DeleteFromUI(TSPMNode* node);
  // Takes the node and its subtree out of the tree, recording nothing.
  void RemoveNode(TSPMNode* node);

  // Reads the tree from the open Node table editor (record 1 is the invisible root). Nodes whose
  // records cannot be read are listed in the returned problems; the rest loads.
  QStringList Load();
  // Writes every node's records and links and the deleted records into the open editors. Nodes
  // whose records cannot be written are listed; the caller must not submit then.
  QStringList Save();

private:
  friend class TSPMNode;
  bool LoadNode(std::int32_t id, TSPMNode* parent, std::vector<std::int32_t>& seen, QStringList& problems);
  void LoadXBounds(QStringList& problems);
  TRootSPMNodeKind FRoots;
  std::vector<std::unique_ptr<TSPMNode>> FNodes;
  TSPMTreeSet* FSet = nullptr;
  class TSPMGarden* FGarden = nullptr;
  TSPMNode* FSelected = nullptr;
  TDeletedRecords* FDeleted = nullptr;
  bool FModified = false;
  bool FPreview = false;
  bool FLoading = false;
};

// A complete read of the policy tree file into the tree; records that cannot be read are
// reported in one error box after the rest is loaded. False when the file could not be read.
bool LoadSPMTree(TSPMNodeTree& tree);
// A complete write of the tree into the policy tree file. Records that cannot be written stop the
// save before anything is sent (the write is cancelled) and are reported; false then.
bool SaveSPMTree(TSPMNodeTree& tree);

}  // namespace SPM
