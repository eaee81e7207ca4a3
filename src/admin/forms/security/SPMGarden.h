// The policy in one of the window's two styles: the easy garden (one tree of all three roots,
// loaded from and saved to the system) and the enhanced garden (one tree per root, mirroring every
// change into the easy garden node by node and able to hide the connections). A copy rebuilds one
// garden from the other; the gardener keeps the records deleted since the last save.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "forms/security/SPMBounds.h"
#include "forms/security/SPMNodes.h"

namespace SPM {

enum class TSPMTreeId : std::uint8_t { spmtiNil = 0, spmtiEntire = 1, spmtiServices = 2, spmtiLAN = 3, spmtiWAN = 4 };
enum class TSPMGardenId : std::uint8_t { spmgiNil = 0, spmgiEasy = 1, spmgiEnhanced = 2 };
enum class TSPMGardenCopyKind : std::uint8_t { spmgckNil = 0, spmgckClient = 1, spmgckServer = 2 };
// The window's styles: one tree of the whole policy, or one tree per root.
enum class TSPMStyle : std::uint8_t { spmstEasy = 0, spmstEnhanced = 1 };
TSPMGardenId SPMStyle_To_SPMGardenId(TSPMStyle style);
TSPMStyle SPMStyle_To_CounterSPMStyle(TSPMStyle style);

TRootSPMNodeKind SPMTreeId_To_RootSPMNodeKind(TSPMTreeId id);
TSPMTreeId RootSPMNodeKind_To_SPMTreeId(TRootSPMNodeKind kind);

// The records deleted since the last save.
class TSPMGardener {
public:
  TDeletedRecords& DeletedNodes() { return FDeletedNodes; }

private:
  TDeletedRecords FDeletedNodes;
};

class TSPMGarden {
public:
  // The easy garden has an Entire tree; the enhanced one a Services, a LAN and a WAN tree.
  TSPMGarden(TSPMGardenId id, TSPMGardener* gardener);
  ~TSPMGarden();
  TSPMGarden(const TSPMGarden&) = delete;
  TSPMGarden& operator=(const TSPMGarden&) = delete;

  TSPMGardenId SPMGardenId() const { return FSPMGardenId; }
  TSPMGardenCopyKind CopyKind() const;
  // Null for a tree the garden does not have.
  TSPMNodeTree* Trees(TSPMTreeId id) const;
  const TSPMTreeSet& TreeSet() const { return FSet; }

  TSPMGarden* Replica() const { return FReplica; }
  // Links both gardens.
  void SetReplica(TSPMGarden* g);
  bool Copying() const { return FCopying; }
  bool Restoring() const { return FRestoring; }
  bool Filtering() const { return FFiltering; }
  // Changes of the nodes are copied into the replica garden.
  bool Replicating() const;

  bool Modified() const;
  void SetModified(bool v);
  bool Preview() const;
  void SetPreview(bool v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  bool Filtered() const { return FFiltered; }
  // Hides the connection nodes (their replicas stay) or brings them back from the replica garden.
  // Each hidden node remembers whether it was visible (the view tells; none: every one was).
  void SetFiltered(bool v, const std::function<bool(const TSPMNode*)>& visible = {});

  // Every tree, each child before its parent.
  void ForEachNode(const std::function<void(TSPMNode*)>& proc) const;
  TSPMNode* FindNode(const QString& path) const { return FSet.FindNode(path); }
  TSPMNode* FindNodeByRecId(std::int32_t id) const { return FSet.FindNodeByRecId(id); }
  void Clear();

  // Rebuilds dest from this garden (filtered: without the connections); both keep this garden's
  // modified state. With notifyStatistics the statistics window follows its connections from
  // the old copies to the new ones.
  // activeSource: the source tree the user last worked in; an easy destination takes only its
  // selection (an enhanced one takes the selection of every source tree).
  void CopyTo(TSPMGarden& dest, bool filtered, bool notifyStatistics = false, const TSPMNodeTree* activeSource = nullptr);
  // The Entire tree from or to the policy tree file (false when the file could not be used).
  bool Load();
  bool Save();

  // The interface name of the first LAN or WAN node ("Ethernet 1" / "Ethernet 2" without one).
  QString SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface iface) const;
  // None in the easy garden; in the enhanced one what the LAN and WAN selections allow.
  std::vector<TSPMBoundKind> AllowedSPMBoundKinds() const;

  // Every node that is not a hidden connection has its replica; raises TSPMException otherwise.
  void ValidateReplica() const;
  bool ReplicaValid() const;

private:
  TSPMGardenId FSPMGardenId;
  TSPMGardener* FGardener;
  TSPMTreeSet FSet;  // before the trees, which leave it when they go
  std::array<std::unique_ptr<TSPMNodeTree>, 5> FTrees;
  TSPMGarden* FReplica = nullptr;
  bool FCopying = false;
  bool FRestoring = false;
  bool FFiltering = false;
  bool FFiltered = false;
  bool FReadOnly = false;
  bool FDestroying = false;
};

}  // namespace SPM
