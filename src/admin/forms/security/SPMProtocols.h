// Services and protocols of the policy: port ranges with their text form, the policy's one list
// of firewall services (table FwService), the links of a protocol node to those services, and the
// service and protocol nodes. Collections are edited as copies (Clone) and applied back
// (ApplyUpdates) so that a dialog that is cancelled changes nothing.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "forms/security/SPMNodes.h"

namespace SPM {

using KDB_SPMDb::TFwMatchMode;
using KDB_SPMDb::TFwStateCode;

enum class TSPMUpdateStatus : std::uint8_t { usUnmodified = 0, usModified = 1, usInserted = 2, usDeleted = 3 };

// ---- port ranges --------------------------------------------------------------------------------

struct TFwIPPortItem {
  TFwMatchMode Mode = TFwMatchMode::fwmmPositive;
  std::uint16_t Low = 0;
  std::uint16_t High = 0;
  // "80" or "80-90".
  QString PortsText() const;
  // The name of the first defined service with exactly this range; empty when none.
  QString ServiceText() const;
  bool OverlappedWith(const TFwIPPortItem& p) const { return Low <= p.High && p.Low <= High; }
  bool operator==(const TFwIPPortItem&) const = default;
};

class TFwIPPortCollection {
public:
  int Count() const { return int(FItems.size()); }
  const TFwIPPortItem& Item(int i) const { return FItems[std::size_t(i)]; }
  const std::vector<TFwIPPortItem>& Items() const { return FItems; }
  void Add(const TFwIPPortItem& item);
  void Clear();
  void Assign(const TFwIPPortCollection& src);
  bool Equal(const TFwIPPortCollection& src) const { return FItems == src.FItems; }
  // By low port.
  void Sort();
  // The ranges of src added after these.
  void AddItems(const TFwIPPortCollection& src);
  // Swaps two ranges; an index outside the collection raises std::out_of_range naming it.
  void Exchange(int index1, int index2);
  // Quicksort by the compare function (negative: a before b).
  void CustomSort(const std::function<int(const TFwIPPortItem&, const TFwIPPortItem&)>& compare);

  // The ranges joined by ", ".
  QString PortsText() const;
  // Replaces the ranges by those of the text; a bad text raises TSPMException (ranges scanned
  // before the fault stay).
  void SetPortsText(const QString& text);
  bool PortsOverlapped() const;

  void Read(const KDB_SPMDb::TFwIPPorts& ports);
  void Write(KDB_SPMDb::TFwIPPorts& ports);

  bool Modified() const { return FModified; }
  void SetModified(bool v);
  std::function<void()> OnModifiedChange;

private:
  std::vector<TFwIPPortItem> FItems;
  bool FModified = false;
};

// ---- firewall services --------------------------------------------------------------------------

class TFwServiceLinkCollection;
class TFwServiceCollection;

class TFwServiceItem {
public:
  explicit TFwServiceItem(TFwServiceCollection* owner) : FOwner(owner) {}
  ~TFwServiceItem();
  TFwServiceItem(const TFwServiceItem&) = delete;
  TFwServiceItem& operator=(const TFwServiceItem&) = delete;

  std::int32_t RecId() const { return FRecId; }
  TFwMatchMode Mode() const { return FMode; }
  const QString& Name() const { return FName; }
  TFwMatchMode ProtocolMode() const { return FProtocolMode; }
  std::uint8_t Protocol() const { return FProtocol; }
  TFwIPPortCollection& Ports() { return FPorts; }
  const TFwIPPortCollection& Ports() const { return FPorts; }
  void SetRecId(std::int32_t v) { FRecId = v; }
  void SetMode(TFwMatchMode v);
  void SetName(const QString& v);
  void SetProtocolMode(TFwMatchMode v);
  void SetProtocol(std::uint8_t v);
  // The ports changed (after editing Ports()).
  void PortsChanged();

  TSPMUpdateStatus UpdateStatus() const { return FUpdateStatus; }
  void SetUpdateStatus(TSPMUpdateStatus v) { FUpdateStatus = v; }
  // The master item this copy stands for (the end of the chain); null for a new item.
  TFwServiceItem* Clone() const;
  void SetClone(TFwServiceItem* v) { FClone = v == this ? nullptr : v; }

  bool EqualTo(const TFwServiceItem& o) const;
  void AssignTo(TFwServiceItem& dest) const;
  void Read(const KDB_SPMDb::TFwServiceRecord& r);
  void Write(KDB_SPMDb::TFwServiceRecord& r);

private:
  friend class TFwServiceLinkCollection;
  void Changed();
  TFwServiceCollection* FOwner;
  std::int32_t FRecId = 0;
  TFwMatchMode FMode = TFwMatchMode::fwmmPositive;
  QString FName;
  TFwMatchMode FProtocolMode = TFwMatchMode::fwmmPositive;
  std::uint8_t FProtocol = 6;
  TFwIPPortCollection FPorts;
  TSPMUpdateStatus FUpdateStatus = TSPMUpdateStatus::usUnmodified;
  TFwServiceItem* FClone = nullptr;
  // The link collections that refer to this service (not owned).
  std::vector<TFwServiceLinkCollection*> FLinkedBy;
};

class TFwServiceCollection {
public:
  TFwServiceCollection() = default;
  ~TFwServiceCollection();
  TFwServiceCollection(const TFwServiceCollection&) = delete;
  TFwServiceCollection& operator=(const TFwServiceCollection&) = delete;

  int Count() const { return int(FItems.size()); }
  TFwServiceItem* Item(int i) const { return FItems[std::size_t(i)].get(); }
  // Items not marked deleted.
  int VisibleCount() const;
  TFwServiceItem* VisibleItem(int i) const;
  TFwServiceItem* Add();
  // Frees the item (its links go with it).
  void Delete(TFwServiceItem* item);
  void Clear();
  int IndexOf(const TFwServiceItem* item) const;
  TFwServiceItem* FindByRecId(std::int32_t recId) const;
  // The first item equal to item.
  TFwServiceItem* Find(const TFwServiceItem& item) const;
  bool Equal(const TFwServiceCollection& src) const;
  // By mode, then by name without regard to letter case.
  void Sort();
  // A copy of each item of src added, standing for the same master item with the same status.
  void AddItems(const TFwServiceCollection& src);
  // Swaps two items; an index outside the collection raises std::out_of_range naming it.
  void Exchange(int index1, int index2);
  // Quicksort by the compare function (negative: a before b).
  void CustomSort(const std::function<int(const TFwServiceItem&, const TFwServiceItem&)>& compare);
  // "New Protocol Service", then "New Protocol Service 2", ...
  QString MakeNewName() const;
  bool NameExists(const QString& name) const;
  // Deletes, last first, the services of the protocol (except: of every other protocol).
  void DeleteProtocol(std::uint8_t protocol, bool except);

  // An editing copy of src: each item stands for its master item, unmodified.
  void CloneFrom(const TFwServiceCollection& src);
  // Applies an edited copy: inserted items are added, deleted ones freed (their records entered
  // into deleted), the others assigned to their master items; then sorts.
  void ApplyUpdates(const TFwServiceCollection& src, TDeletedRecords* deleted);

  // From and to table FwService (its editor during a save).
  void Load();
  // Raises TSPMException when a service's record cannot be found.
  void Save();

  bool Modified() const { return FModified; }
  void SetModified(bool v);
  std::function<void()> OnModifiedChange;
  std::function<void(TFwServiceItem*)> OnUpdate;

private:
  friend class TFwServiceItem;
  void Update(TFwServiceItem* item);
  std::vector<std::unique_ptr<TFwServiceItem>> FItems;
  bool FModified = false;
};

// The services a protocol node links (not owned); a service that goes leaves every link list.
class TFwServiceLinkCollection {
public:
  TFwServiceLinkCollection() = default;
  ~TFwServiceLinkCollection();
  TFwServiceLinkCollection(const TFwServiceLinkCollection&) = delete;
  TFwServiceLinkCollection& operator=(const TFwServiceLinkCollection&) = delete;

  int Count() const { return int(FLinks.size()); }
  TFwServiceItem* Item(int i) const { return FLinks[std::size_t(i)]; }
  // Once per service.
  void Add(TFwServiceItem* service);
  void Remove(TFwServiceItem* service);
  void Clear();
  bool Contains(const TFwServiceItem* service) const;
  void Assign(const TFwServiceLinkCollection& src);
  bool Equal(const TFwServiceLinkCollection& src) const { return FLinks == src.FLinks; }
  // Each link to the same service in services (by record id, else by index in its collection).
  void Remap(const TFwServiceCollection& services);
  // In the order of the services in their collection.
  void Sort();
  // The links of src added (each service once).
  void AddItems(const TFwServiceLinkCollection& src);
  // Swaps two links; an index outside the collection raises std::out_of_range naming it.
  void Exchange(int index1, int index2);
  // Quicksort by the compare function over the linked services (negative: a before b).
  void CustomSort(const std::function<int(const TFwServiceItem&, const TFwServiceItem&)>& compare);

  // The ports of every linked service, in link order.
  std::unique_ptr<TFwIPPortCollection> CreatePorts() const;
  QString PortsText() const;
  bool PortsOverlapped() const;

  // Ids that name no service of services are dropped.
  void Read(const KDB_SPMDb::TFwServices& stored, const TFwServiceCollection& services);
  void Write(KDB_SPMDb::TFwServices& stored);

  bool Modified() const { return FModified; }
  void SetModified(bool v);
  std::function<void()> OnModifiedChange;

private:
  friend class TFwServiceItem;
  void Forget(TFwServiceItem* service);
  std::vector<TFwServiceItem*> FLinks;
  bool FModified = false;
};

// The policy's firewall services the protocol nodes link to (the window's list; null: none).
void SetSPMFwServices(TFwServiceCollection* services);
TFwServiceCollection* SPMFwServices();

// ---- service and protocol nodes -----------------------------------------------------------------

class TBoundData;

class TServiceSPMNode : public TSPMNode {
public:
  // The bounds that use the service forget it.
  ~TServiceSPMNode() override;
  // Any protocol child beside others, and protocols of one number and mode twice.
  void SyntaxCheck(TSPMMessages& messages) const override;
  // The bounds that use this service (not owned).
  const std::vector<TBoundData*>& BoundDataRefs() const { return FBoundDataRefs; }
  void BoundDataRef(TBoundData* bound);
  // Removes the bound and makes it forget the service.
  void BoundDataUnRef(TBoundData* bound);
  void BoundDataUnRefAll();

private:
  friend class TBoundData;
  std::vector<TBoundData*> FBoundDataRefs;
};

class TProtocolSPMNode : public TSPMNode {
public:
  TProtocolSPMNode();
  ~TProtocolSPMNode() override;

  TFwMatchMode proto_mode() const { return Fproto_mode; }
  std::uint8_t proto() const { return Fproto; }
  TFwMatchMode sport_mode() const { return Fsport_mode; }
  std::uint16_t sport_l() const { return Fsport_l; }
  std::uint16_t sport_h() const { return Fsport_h; }
  TFwMatchMode dport_mode() const { return Fdport_mode; }
  std::uint16_t dport_l() const { return Fdport_l; }
  std::uint16_t dport_h() const { return Fdport_h; }
  TFwMatchMode tcp_syn_mode() const { return Ftcp_syn_mode; }
  TFwMatchMode frag_mode() const { return Ffrag_mode; }
  TFwMatchMode icmp_mode() const { return Ficmp_mode; }
  std::uint8_t icmp_type() const { return Ficmp_type; }
  std::uint8_t icmp_code() const { return Ficmp_code; }
  TFwMatchMode state_mode(int i) const { return Fstate_mode[std::size_t(i)]; }
  TFwStateCode state(int i) const { return Fstate[std::size_t(i)]; }
  std::uint32_t limit() const { return Flimit; }
  std::uint32_t burst() const { return Fburst; }

  void set_proto_mode(TFwMatchMode v);
  void set_proto(std::uint8_t v);
  void set_sport_mode(TFwMatchMode v);
  void set_sport_l(std::uint16_t v);
  void set_sport_h(std::uint16_t v);
  void set_dport_mode(TFwMatchMode v);
  void set_dport_l(std::uint16_t v);
  void set_dport_h(std::uint16_t v);
  void set_tcp_syn_mode(TFwMatchMode v);
  void set_frag_mode(TFwMatchMode v);
  void set_icmp_mode(TFwMatchMode v);
  void set_icmp_type(std::uint8_t v);
  void set_icmp_code(std::uint8_t v);
  void set_state_mode(int i, TFwMatchMode v);
  void set_state(int i, TFwStateCode v);
  void set_limit(std::uint32_t v);
  void set_burst(std::uint32_t v);

  TFwIPPortCollection& Ports() { return *FPorts; }
  TFwServiceLinkCollection& FwServiceLinks() { return *FFwServiceLinks; }
  const TFwServiceLinkCollection& FwServiceLinks() const { return *FFwServiceLinks; }

  // TCP or UDP, matched.
  bool PortedProtocol() const;
  // Matches every protocol.
  bool AnyProtocol() const;

  QString MakePreviewText() const override;
  void SyntaxCheck(TSPMMessages& messages) const override;
  void AssignTo(TSPMNode& dest) const override;

protected:
  void InternalReadNodeRecord(TKDBRecord* info) override;
  void InternalWriteNodeRecord(TKDBRecord* info) override;

private:
  template <class T>
  void SetField(T& field, T v) {
    if (field == v) return;
    field = v;
    Edited();
  }
  TFwMatchMode Fproto_mode = TFwMatchMode::fwmmPositive;
  std::uint8_t Fproto = 6;
  std::unique_ptr<TFwIPPortCollection> FPorts;
  std::unique_ptr<TFwServiceLinkCollection> FFwServiceLinks;
  TFwMatchMode Fsport_mode = TFwMatchMode::fwmmDontCare;
  std::uint16_t Fsport_l = 0, Fsport_h = 0;
  TFwMatchMode Fdport_mode = TFwMatchMode::fwmmDontCare;
  std::uint16_t Fdport_l = 0, Fdport_h = 0;
  TFwMatchMode Ftcp_syn_mode = TFwMatchMode::fwmmDontCare;
  TFwMatchMode Ffrag_mode = TFwMatchMode::fwmmDontCare;
  TFwMatchMode Ficmp_mode = TFwMatchMode::fwmmDontCare;
  std::uint8_t Ficmp_type = 0, Ficmp_code = 0;
  std::array<TFwMatchMode, 8> Fstate_mode{};
  std::array<TFwStateCode, 8> Fstate{};
  std::uint32_t Flimit = 0, Fburst = 0;
};

}  // namespace SPM
