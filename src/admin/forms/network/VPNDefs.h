// The IPsec VPN configuration as VelmAdmin edits it: gateway and tunnel proposals, gateways and
// tunnels with their order, new/changed flags and the names the system knows them by, read from
// the router and sent back as exactly the create, update and delete calls the changes need; and
// the list of the system's active tunnels.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The program's assertion: a broken expectation raises (also in a release build).
inline void VPNAssert(bool condition, const char* where) {
  if (!condition) throw std::logic_error(std::string("Assertion failure (") + where + ")");
}

namespace SWR {
struct ActiveIPSecTunnel;
}  // namespace SWR

inline constexpr int constMaxProposals = 4;

// Display texts of the VPN enumerations (empty for values outside them) and the way back (-1 for
// an unknown text; any text gives the pre-shared key method).
QString VPN_GetDHGroupName(int v);
QString VPN_GetBriefDHGroupName(int v);
QString VPN_GetAuthMethodName(int v);
QString VPN_GetBriefAuthMethodName(int v);
QString VPN_GetEncryptionName(int v);
QString VPN_GetAuthName(int v);
QString VPN_GetPFSName(int v);
QString VPN_GetBriefPFSName(int v);
QString VPN_GetEncapsName(int v);
QString VPN_GetP2EncrypName(int v);
QString VPN_GetP2HashName(int v);
QString VPN_GetAddrTypeName(int v);
QString VPN_GetPhase1ModeName(int v);
int GetAuthMethodByName(const QString& s);
int GetDHGroupByName(const QString& s);
int GetEncryptionByName(const QString& s);
int GetHashByName(const QString& s);
int GetPFSByName(const QString& s);
int GetP2EncrypByName(const QString& s);
int GetP2HashByName(const QString& s);

struct TPhase1ProposalRec {
  int authentication_method = 5;
  int diffie_hellman_group = -1;
  int encryption_algorithm = -1;
  int hash_algorithm = -1;
  std::uint32_t lifetime_in_seconds = 0;
  std::uint16_t rank = 0;
};
struct TPhase2ProposalRec {
  int pfs_group = -1;
  int encryption_algorithm = -1;
  int authentication_algorithm = -1;
  std::uint32_t lifetime_in_seconds = 0;
  std::uint16_t rank = 0;
};

class TVPNPhase1Param;
class TVPNPhase2Param;

class TVPNPhase1Proposal {
public:
  TVPNPhase1Param* ParentParam = nullptr;
  bool IsNew = false;
  bool IsModified = false;
  TPhase1ProposalRec Proposal;
  QString OriginalTag;
  QString Proposal_Name;
  QString GetTextDesc() const;
};

class TVPNPhase2Proposal {
public:
  TVPNPhase2Param* ParentParam = nullptr;
  bool IsNew = false;
  bool IsModified = false;
  TPhase2ProposalRec Proposal;
  QString Proposal_Name;
  QString OriginalTag;
  QString GetTextDesc() const;
};

// An ordered list that owns its items (or, for the slots of gateways and tunnels, refers to them).
template <class T>
class TVPNObjectList {
public:
  explicit TVPNObjectList(bool owns = true) : FOwns(owns) {}
  ~TVPNObjectList() { Clear(); }
  TVPNObjectList(const TVPNObjectList&) = delete;
  TVPNObjectList& operator=(const TVPNObjectList&) = delete;
  int Count() const { return int(FItems.size()); }
  T* operator[](int i) const { return FItems[std::size_t(i)]; }
  void Set(int i, T* p) { FItems[std::size_t(i)] = p; }
  T* Add(T* p) {
    FItems.push_back(p);
    return p;
  }
  // Takes the item out without freeing it.
  T* Extract(int i) {
    T* p = FItems[std::size_t(i)];
    FItems.erase(FItems.begin() + i);
    return p;
  }
  void Delete(int i) {
    T* p = Extract(i);
    if (FOwns) delete p;
  }
  int IndexOf(const T* p) const {
    for (int i = 0; i < Count(); ++i)
      if (FItems[std::size_t(i)] == p) return i;
    return -1;
  }
  void Clear() {
    if (FOwns)
      for (T* p : FItems) delete p;
    FItems.clear();
  }
  bool UpEnabled(int i) const { return i > 0 && i < Count(); }
  bool DownEnabled(int i) const { return i >= 0 && i < Count() - 1; }
  void Up(int i) {
    if (UpEnabled(i)) std::swap(FItems[std::size_t(i)], FItems[std::size_t(i - 1)]);
  }
  void Down(int i) {
    if (DownEnabled(i)) std::swap(FItems[std::size_t(i)], FItems[std::size_t(i + 1)]);
  }
  std::vector<T*>& Items() { return FItems; }

private:
  std::vector<T*> FItems;
  bool FOwns;
};

class TVPNPhase1ProposalList : public TVPNObjectList<TVPNPhase1Proposal> {
public:
  using TVPNObjectList::TVPNObjectList;
  TVPNPhase1Proposal* GetProposalByName(const QString& name) const;
  bool IsSingleProposal() const;
  QString GetItemName(int i) const { return (*this)[i] ? (*this)[i]->Proposal_Name : QString(); }
  bool Velm_GetProposals();
  bool Velm_SetPhase1Props();
  bool Velm_DeletePhase1Props();
};

class TVPNPhase2ProposalList : public TVPNObjectList<TVPNPhase2Proposal> {
public:
  using TVPNObjectList::TVPNObjectList;
  TVPNPhase2Proposal* GetProposalByName(const QString& name) const;
  bool IsSingleProposal() const;
  QString GetItemName(int i) const { return (*this)[i] ? (*this)[i]->Proposal_Name : QString(); }
  bool Velm_GetProposals();
  bool Velm_SetPhase2Props();
  bool Velm_DeletePhase2Props();
};

class TVPNCustomParam {
public:
  virtual ~TVPNCustomParam() = default;
  bool IsNew = false;
  bool IsModified = false;
  QString Tag;
  QString OriginalTag;
};

class TVPNPhase1Param : public TVPNCustomParam {
public:
  TVPNPhase1Param();
  TVPNPhase1ProposalList& Proposals() { return FProposals; }
  const TVPNPhase1ProposalList& Proposals() const { return FProposals; }
  int LocAddress_type = -1;
  QString LocAddress;
  int RemAddress_type = -1;
  QString RemAddress;
  int P1_mode = -1;
  QString Preshared_key;
  std::uint16_t Rank = 0;
  std::uint32_t DPDDelay = 10;

private:
  TVPNPhase1ProposalList FProposals{false};
};

class TVPNPhase2Param : public TVPNCustomParam {
public:
  TVPNPhase2Param();
  TVPNPhase2ProposalList& Proposals() { return FProposals; }
  const TVPNPhase2ProposalList& Proposals() const { return FProposals; }
  bool Enabled = false;
  int LocAddrType = 1;
  int RemAddrType = 1;
  QString LocalAddr, LocalNetMask, LocalMergedAddr;
  QString RemoteAddr, RemoteNetMask, RemoteMergedAddr;
  int ProtocolNum = 0;
  int Encaps = 0;
  TVPNPhase1Param* Phase1Param = nullptr;
  std::uint16_t Rank = 0;

private:
  TVPNPhase2ProposalList FProposals{false};
};

class TVPNPhase1ParamList : public TVPNObjectList<TVPNPhase1Param> {
public:
  using TVPNObjectList::TVPNObjectList;
  QString GetItemName(int i) const { return (*this)[i]->Tag; }
  void BeforeSaving();
  bool Velm_GetIKEPeer(const TVPNPhase1ProposalList& proposals);
  bool Velm_SetIKEPeer();
  bool Velm_DeleteParams();
};

class TVPNPhase2ParamList : public TVPNObjectList<TVPNPhase2Param> {
public:
  using TVPNObjectList::TVPNObjectList;
  QString GetItemName(int i) const { return (*this)[i]->Tag; }
  int EnabledCount() const;
  static QString GetPhase1Name(const TVPNPhase1Param* gateway) { return gateway ? gateway->Tag : QString(); }
  void BeforeSaving();
  bool Velm_GetIPSecTunnel(const TVPNPhase2ProposalList& proposals, const TVPNPhase1ParamList& gateways);
  bool Velm_SetIPSecTunnel();
  bool Velm_DeleteParams();
};

// A name for a new object ("New Gateway", "New Gateway 2", ...) that no entry of the list has.
template <class List>
QString MakeNewItemName(const QString& typeName, const List& list) {
  auto taken = [&](const QString& candidate) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItemName(i).compare(candidate, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QString candidate = QStringLiteral("New %1").arg(typeName);
  for (int n = 2; taken(candidate); ++n) candidate = QStringLiteral("New %1 %2").arg(typeName).arg(n);
  return candidate;
}

// Splits "address/prefix-length" into the address and the dotted mask.
void VPNSplitAddress(const QString& text, QString& addr, QString& mask);

// The system's active IPsec tunnels, each with its own copies of its texts.
class TActiveIPSecTunnelList {
public:
  struct Entry {
    std::uint32_t seq_number = 0;
    QByteArray phase1_src, phase1_dst, phase2_src, phase2_dst;
    std::uint8_t encapsulation = 0, mode = 0, state = 0;
    std::uint32_t spi = 0, tunnel_creation_time = 0, current_age_in_seconds = 0, tunnel_hard_lifetime_in_seconds = 0,
                  tunnel_soft_lifetime_in_seconds = 0, timestamp_in = 0, bytes_in = 0, timestamp_out = 0, bytes_out = 0;
  };
  int Count() const { return int(FTunnels.size()); }
  // The entry at `i` (0..Count-1; any other index is a programming error).
  const Entry& Tunnels(int i) const;
  bool Velm_GetActiveIPSecTunnels();

private:
  std::vector<Entry> FTunnels;
};

// A problem found before sending: its message and where it is (page 1 gateway proposals, 2
// tunnel proposals, 3 gateways, 4 tunnels; 0 when there is no place), the grid column and the
// data row from 0.
struct VPNException {
  QString Message;
  int Page = 0;
  int Col = 0;
  int Row = 0;
};

// Checks the new and changed objects, list by list and row by row; the first problem, or none.
bool ValidateVPNConfig(const TVPNPhase1ProposalList& p1, const TVPNPhase2ProposalList& p2, const TVPNPhase1ParamList& gateways,
                       const TVPNPhase2ParamList& tunnels, VPNException& problem);
// The key's form: "0x" and hexadecimal digits, or letters and digits only; empty when it passes.
QString VPNValidateKey(const QString& key, int row);
