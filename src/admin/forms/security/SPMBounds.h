// Connections of the policy: a bound (TBoundData) joins an address object on the LAN side with one
// on the WAN side for a service, and is shown as two twin nodes, one under each address object.
// The fixed tables decide each point's side and the firewall operation a bound means; a bound is
// stored as one record of table XBound.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "forms/security/SPMNodes.h"

namespace SPM {

using KDB_SPMDb::TFwRejectCode;
using KDB_SPMDb::TSPMBoundActionId;
using KDB_SPMDb::TSPMBoundKind;
using KDB_SPMDb::TSPMBoundOperation;
using KDB_SPMDb::TSPMBoundPoint;

class TBoundSPMNode;
class TServiceSPMNode;

// The fixed tables.
TSPMNodeId SPMBoundKind_To_SPMNodeId(TSPMBoundKind kind);
TRootSPMNodeKind SPMBoundKind_And_SPMBoundPoint_To_RootSPMNodeKind(TSPMBoundKind kind, TSPMBoundPoint point);
TSPMBoundPoint SPMBoundKind_And_RootSPMNodeKind_To_SPMBoundPoint(TSPMBoundKind kind, TRootSPMNodeKind root);
TSPMBoundPoint InverseSPMBoundPoint(TSPMBoundPoint point);
TSPMBoundPoint SPMBoundKind_To_LANAddressSPMBoundAssPoint(TSPMBoundKind kind);
QString SPMBoundKind_To_BoundTextDelimiter(TSPMBoundKind kind);
TSPMBoundOperation SPMBoundOperationOf(TSPMBoundKind kind, TSPMAccess src, TSPMAccess dst);

// The bound kinds the user may add for the selections of the LAN and WAN trees (none unless both
// are address objects).
std::vector<TSPMBoundKind> AllowedSPMBoundKinds(const TSPMNode* lanSelection, const TSPMNode* wanSelection);

struct TStatRec {
  std::uint32_t Packets = 0;
  std::uint32_t Bytes = 0;
  bool operator==(const TStatRec&) const = default;
};

class TBoundData {
public:
  TBoundData();
  ~TBoundData();
  TBoundData(const TBoundData&) = delete;
  TBoundData& operator=(const TBoundData&) = delete;

  std::int32_t InfoRecId() const { return FInfoRecId; }
  void SetInfoRecId(std::int32_t id);
  std::int32_t StatRecId() const { return FStatRecId; }
  const QString& Name() const { return FName; }
  // Trimmed; empty names are ignored.
  void SetName(const QString& v);
  TSPMBoundKind SPMBoundKind() const { return FSPMBoundKind; }
  TSPMBoundOperation SPMBoundOperation() const;

  TBoundSPMNode* BoundSPMNode(TSPMBoundPoint point) const;
  // The address object at the point (the bound node's parent), or null.
  TSPMNode* EntitySPMNode(TSPMBoundPoint point) const;
  // Moves the point to another address object: the point's old node goes (its records are not
  // entered as deleted) and a new bound node is made under the address object.
  void SetEntitySPMNode(TSPMBoundPoint point, TSPMNode* entity);

  TServiceSPMNode* ServiceSPMNode() const { return FService; }
  void SetServiceSPMNode(TServiceSPMNode* service);
  // The service goes: forget it.
  void ServiceSPMNodeUnRef(TServiceSPMNode* service);

  TSPMBoundActionId SPMBoundActionId() const { return FActionId; }
  void SetSPMBoundActionId(TSPMBoundActionId v);
  std::uint32_t nat_addr_l() const { return Fnat_addr_l; }
  std::uint32_t nat_addr_h() const { return Fnat_addr_h; }
  void set_nat_addr_l(std::uint32_t v);
  void set_nat_addr_h(std::uint32_t v);
  bool UsePorts() const { return FUsePorts; }
  void SetUsePorts(bool v);
  std::uint16_t nat_port_l() const { return Fnat_port_l; }
  std::uint16_t nat_port_h() const { return Fnat_port_h; }
  void set_nat_port_l(std::uint16_t v);
  void set_nat_port_h(std::uint16_t v);
  TFwRejectCode reject_code() const { return Freject_code; }
  void set_reject_code(TFwRejectCode v);
  bool Masquerade() const { return FMasquerade; }
  void SetMasquerade(bool v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);

  const TStatRec& StatRecs(TSPMBoundPoint point) const { return FStatRecs[PointIndex(point)]; }
  void SetStatRecs(TSPMBoundPoint point, const TStatRec& v);
  bool StatLoaded() const { return FStatLoaded; }
  void SetStatLoaded(bool v);
  // The counters of the bound's Statistics record (zero when older than the last reset).
  void LoadStat();
  // The counters and their loaded state into the replica.
  void UpdateReplicaStat();
  void ClearStat();

  // "Name : source path -> destination path".
  QString BoundText() const;
  // The LAN side first: "Name : LAN path -> WAN path" with the kind's delimiter.
  QString BoundTextEx() const;
  TSPMNode* LANAddressNode() const;
  std::uint32_t LANAddress() const;

  // Whether the open policy window's WAN interface takes its address by DHCP or PPPoE (def without
  // the window or when it cannot be asked).
  static bool GetMasqueradeDef(bool def);

  // Loading: the fields of the record, then the nodes and the service by their record ids.
  void ReadXBoundRecord(const KDB_SPMDb::TXBoundRecord& r);
  std::int32_t BoundSPMNodeRecId(TSPMBoundPoint point) const { return FNodeRecIds[PointIndex(point)]; }
  std::int32_t ServiceSPMNodeRecId() const { return FServiceRecId; }
  // Saving: the record one of the nodes opened, written once and forgotten.
  KDB_SPMDb::TXBoundRecord* NodeInfoRecord() const { return FRecord; }
  void TakeRecord(KDB_SPMDb::TXBoundRecord* r) { FRecord = r; }
  void WriteXBoundRecord();
  void ForgetRecord() { FRecord = nullptr; }

  // The bound's twin in the other garden (mutual link).
  TBoundData* Replica() const { return FReplica; }
  // Makes or refreshes the twin bound over the replicas of this bound's nodes.
  void Replicate();
  // Copies the stored fields, counters and service (as its replica) into another bound.
  void InitTo(TBoundData& dest) const;
  void UnlinkReplica();

  // Attaches a node at its point (the first node sets the kind).
  void Attach(TBoundSPMNode* node);
  void Detach(TBoundSPMNode* node);

private:
  friend class TBoundSPMNode;
  friend class TSPMNodeTree;
  friend class TServiceSPMNode;
  static std::size_t PointIndex(TSPMBoundPoint p) { return p == TSPMBoundPoint::spmbpDestination ? 1 : 0; }
  void Changed();
  std::int32_t FInfoRecId = 0;
  std::int32_t FStatRecId = 0;
  KDB_SPMDb::TXBoundRecord* FRecord = nullptr;
  bool FDestroying = false;
  QString FName;
  TSPMBoundKind FSPMBoundKind = TSPMBoundKind::spmbkNil;
  std::array<TBoundSPMNode*, 2> FNodes{};
  std::array<std::int32_t, 2> FNodeRecIds{};
  std::array<TStatRec, 2> FStatRecs{};
  bool FStatLoaded = false;
  TServiceSPMNode* FService = nullptr;
  std::int32_t FServiceRecId = 0;
  TSPMBoundActionId FActionId = TSPMBoundActionId::spmbaiPermit;
  std::uint32_t Fnat_addr_l = 0, Fnat_addr_h = 0;
  std::uint16_t Fnat_port_l = 1, Fnat_port_h = 65535;
  TFwRejectCode Freject_code = TFwRejectCode::fwrcNetUnreach;
  bool FMasquerade = false;
  bool FEnabled = true;
  bool FUsePorts = false;
  TBoundData* FReplica = nullptr;
};

class TBoundSPMNode : public TSPMNode {
public:
  ~TBoundSPMNode() override;

  TSPMBoundKind SPMBoundKind() const;
  TSPMBoundPoint SPMBoundPoint() const;
  TSPMBoundOperation SPMBoundOperation() const;
  // The bound, made on first use (this node attached, the bound named after it).
  TBoundData* BoundData();
  bool HasBoundData() const { return FBoundData != nullptr; }
  void SetBoundData(std::shared_ptr<TBoundData> bound);
  TSPMNode* EntitySPMNode() const { return Parent(); }
  TBoundSPMNode* TwinNode() const;

  // The bound's name into this node.
  void UpdateByData();

  QString MakePreviewText() const override;
  void DeleteNodeRecords(TDeletedRecords& deleted) const override;
  void AssignPostSavingInfoTo(TSPMNode& dest) const override;
  std::shared_ptr<TBoundData> SharedBoundData() const { return FBoundData; }

protected:
  void NameChanged() override;
  TKDBRecord* AcquireInfoRecord() override;
  void InternalReadNodeRecord(TKDBRecord* info) override;
  void InternalWriteNodeRecord(TKDBRecord* info) override;

private:
  friend class TBoundData;
  std::shared_ptr<TBoundData> FBoundData;
};

// The node classes of the three connection kinds.
class TInboundSPMNode final : public TBoundSPMNode {};
class TOutboundSPMNode final : public TBoundSPMNode {};
class TTunnelSPMNode final : public TBoundSPMNode {};

}  // namespace SPM
