/*
 * Converts numeric VPN settings to display names and back, and moves proposals, gateways and
 * tunnels between the lists the window edits and the SWR_ calls. Reading has to go proposals,
 * gateways, tunnels: gateways point at gateway proposals, and tunnels at gateways and tunnel
 * proposals, all looked up by name in lists already filled. Saving turns those pointers back into
 * names and the position in a list into the rank. IsNew, IsModified and OriginalTag on an object
 * decide whether it is created, updated or skipped, and which old name goes with it. A failure
 * caught here is shown to the user and returned as false.
 */
#include "forms/network/VPNDefs.h"

#include "common/IPDomainUtils.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "uilib/router/SWR_Exports.h"

#include <algorithm>
#include <functional>

namespace vpndefs {

// One row of a lookup table: the number used in the records, the full name that is shown and
// matched, and the short form used in proposal descriptions.
struct Name {
  int value;
  const char* text;
  const char* brief;
};

const Name kDHGroups[] = {{2, "Group 1", "g1"}, {3, "Group 2", "g2"}, {4, "Group 5", "g5"}};
const Name kAuthMethods[] = {{5, "Preshared key", "ps"}};
// The numbering belongs to this table alone: DES is 0 here but 1 in kP2Encryptions, where 0 is
// NULL. A value from one phase must not be looked up in the other phase's table.
const Name kP1Encryptions[] = {{0, "DES", "DES"}, {1, "3DES", "3DES"}, {2, "AES-128", "AES-128"}};
const Name kHashes[] = {{1, "MD5", "MD5"}, {2, "SHA1", "SHA1"}};
const Name kAddrTypes[] = {{1, "IPv4", ""}, {2, "FQDN", ""}, {3, "User@FQDN", ""}};
const Name kModes[] = {{1, "Main", ""}, {2, "Aggressive", ""}};
// Near twins of the kDHGroups names but spelled without the space and numbered apart: "Group 2" is
// 3 there, "Group2" is 3 here, while 2 means "Group 1" there and "Group1" here. The match is
// exact, so the two spellings cannot be exchanged.
const Name kPFS[] = {{1, "None", "none"}, {2, "Group1", "g1"}, {3, "Group2", "g2"}, {4, "Group5", "g5"}};
const Name kEncaps[] = {{1, "ESP", ""}, {2, "ESP_OLD", ""}, {3, "AH", ""}, {4, "AH_OLD", ""}};
const Name kP2Encryptions[] = {{0, "NULL", "NULL"}, {1, "DES", "DES"}, {2, "3DES", "3DES"}, {3, "AES-128", "AES-128"}};
const Name kP2Hashes[] = {{1, "HMAC-MD5", "HMAC-MD5"}, {2, "HMAC-SHA-1", "HMAC-SHA-1"}, {3, "None", "None"}};

// Scans the table for the value and returns its full or short name. The array is taken by
// reference so that its length N is deduced and a new row needs no count to be updated.
template <std::size_t N>
QString TextOf(const Name (&t)[N], int v, bool brief = false) {
  for (const Name& n : t)
    if (n.value == v) return QLatin1String(brief ? n.brief : n.text);
  // A value with no row gives a null string, which a description then shows as an empty part
  // between two hyphens.
  return QString();
}

// The reverse of TextOf, matching the full name only, with case: "3DES" is found, "3des" is not.
template <std::size_t N>
int ValueOf(const Name (&t)[N], const QString& s) {
  for (const Name& n : t)
    if (s == QLatin1String(n.text)) return n.value;
  // No match is -1 rather than 0, because 0 is a real value: DES in kP1Encryptions and NULL in
  // kP2Encryptions.
  return -1;
}

// The result owns the bytes. A caller that puts its constData() into a record has to keep the
// array in a local variable until the library call has returned.
QByteArray Bytes(const QString& s) { return s.toLocal8Bit(); }
// Copies the text, so the result outlives the library's buffer, and maps a null pointer to an
// empty string.
QString Str(const char* p) { return QString::fromLocal8Bit(p ? p : ""); }

// Shows a failure of the library with its context; false.
bool Fail(const QString& what, const EVelmError& e) {
  // Both values go into one arg() call, which replaces the markers in a single pass. With chained
  // calls, a "%2" inside an object's name would be taken for the marker of the message.
  ShowErrorDlg(QStringLiteral("%1\r\nError: %2").arg(what, e.Message()));
  return false;
}

}  // namespace vpndefs

QString VPN_GetDHGroupName(int v) { return vpndefs::TextOf(vpndefs::kDHGroups, v); }
QString VPN_GetBriefDHGroupName(int v) { return vpndefs::TextOf(vpndefs::kDHGroups, v, true); }
QString VPN_GetAuthMethodName(int v) { return vpndefs::TextOf(vpndefs::kAuthMethods, v); }
QString VPN_GetBriefAuthMethodName(int v) { return vpndefs::TextOf(vpndefs::kAuthMethods, v, true); }
QString VPN_GetEncryptionName(int v) { return vpndefs::TextOf(vpndefs::kP1Encryptions, v); }
QString VPN_GetAuthName(int v) { return vpndefs::TextOf(vpndefs::kHashes, v); }
QString VPN_GetPFSName(int v) { return vpndefs::TextOf(vpndefs::kPFS, v); }
QString VPN_GetBriefPFSName(int v) { return vpndefs::TextOf(vpndefs::kPFS, v, true); }
QString VPN_GetEncapsName(int v) { return vpndefs::TextOf(vpndefs::kEncaps, v); }
QString VPN_GetP2EncrypName(int v) { return vpndefs::TextOf(vpndefs::kP2Encryptions, v); }
QString VPN_GetP2HashName(int v) { return vpndefs::TextOf(vpndefs::kP2Hashes, v); }
QString VPN_GetAddrTypeName(int v) { return vpndefs::TextOf(vpndefs::kAddrTypes, v); }
QString VPN_GetPhase1ModeName(int v) { return vpndefs::TextOf(vpndefs::kModes, v); }
// Ignores the name, since kAuthMethods offers a single method.
int GetAuthMethodByName(const QString&) { return SWR::IAM_PRESHARED_KEY; }
int GetDHGroupByName(const QString& s) { return vpndefs::ValueOf(vpndefs::kDHGroups, s); }
int GetEncryptionByName(const QString& s) { return vpndefs::ValueOf(vpndefs::kP1Encryptions, s); }
int GetHashByName(const QString& s) { return vpndefs::ValueOf(vpndefs::kHashes, s); }
int GetPFSByName(const QString& s) { return vpndefs::ValueOf(vpndefs::kPFS, s); }
int GetP2EncrypByName(const QString& s) { return vpndefs::ValueOf(vpndefs::kP2Encryptions, s); }
int GetP2HashByName(const QString& s) { return vpndefs::ValueOf(vpndefs::kP2Hashes, s); }

// Builds the short description from the brief names and the lifetime in whole minutes. Method 5,
// group 3, encryption 2, hash 2 and 28800 seconds give "ps-g2-aes-128-sha1-480". The division
// drops a remainder, so 90 seconds shows as 1.
QString TVPNPhase1Proposal::GetTextDesc() const {
  const TPhase1ProposalRec& p = Proposal;
  return QStringList{VPN_GetBriefAuthMethodName(p.authentication_method), VPN_GetBriefDHGroupName(p.diffie_hellman_group),
                     vpndefs::TextOf(vpndefs::kP1Encryptions, p.encryption_algorithm, true),
                     vpndefs::TextOf(vpndefs::kHashes, p.hash_algorithm, true), QString::number(p.lifetime_in_seconds / 60)}
      .join(QLatin1Char('-'))
      .toLower();
}

// The tunnel counterpart, led by the PFS group: group 1, encryption 3, hash 2 and 3600 seconds
// give "none-aes-128-hmac-sha-1-60".
QString TVPNPhase2Proposal::GetTextDesc() const {
  const TPhase2ProposalRec& p = Proposal;
  return QStringList{VPN_GetBriefPFSName(p.pfs_group), vpndefs::TextOf(vpndefs::kP2Encryptions, p.encryption_algorithm, true),
                     vpndefs::TextOf(vpndefs::kP2Hashes, p.authentication_algorithm, true),
                     QString::number(p.lifetime_in_seconds / 60)}
      .join(QLatin1Char('-'))
      .toLower();
}

TVPNPhase1Param::TVPNPhase1Param() {
  // Fills every slot with null up front, as reading puts proposals in by index with Set and saving
  // looks at all constMaxProposals slots. A null slot means no proposal there.
  for (int i = 0; i < constMaxProposals; ++i) FProposals.Add(nullptr);
}

TVPNPhase2Param::TVPNPhase2Param() {
  for (int i = 0; i < constMaxProposals; ++i) FProposals.Add(nullptr);
}

// Splits "address/bits" into the address and a mask text. "net/24" has its slash at index 3, so
// addr becomes "net" and 24 is converted to a mask. Without a slash, or with one as the first
// character, the whole text goes to addr and the mask stays empty.
void VPNSplitAddress(const QString& text, QString& addr, QString& mask) {
  const int slash = int(text.indexOf(QLatin1Char('/')));
  mask.clear();
  if (slash <= 0) {
    addr = text;
    return;
  }
  addr = text.left(slash);
  bool ok = false;
  const int n = text.mid(slash + 1).toInt(&ok);
  // When the part after the slash is not a number the mask stays empty, though addr has already
  // lost that part. Only the low eight bits of the number are used.
  if (ok) mask = NumIpAddrToString(NML2SubnetMask(n & 0xFF));
}

// ---- proposals ----

namespace vpndefs {

// Returns the first entry with exactly this name, or null. Null entries are passed over. Item
// appears only in the return type and cannot be deduced, so callers name both template arguments.
template <class List, class Item>
Item* ByName(const List& l, const QString& name) {
  for (int i = 0; i < l.Count(); ++i)
    if (l[i] && l[i]->Proposal_Name == name) return l[i];
  return nullptr;
}

// Counts the entries that are not null: a list of one proposal and three nulls is single, an empty
// list is not.
template <class List>
bool Single(const List& l) {
  int n = 0;
  for (int i = 0; i < l.Count(); ++i) n += l[i] != nullptr;
  return n == 1;
}

// Deletes every entry on the system; entries gone from it leave the list even when a later
// one fails, so that they are not asked for again.
template <class List>
bool DeleteAll(List& l, const std::function<void(const QByteArray&)>& call, const QString& what,
               const std::function<QString(int)>& nameOf, const std::function<QString(int)>& shownName) {
  // Deleted under the name the system knows; a failure names the object as the window shows it.
  while (l.Count() > 0) {
    // Both name functions read entry 0 through its pointer, so a list passed here must hold no
    // null entries.
    try {
      call(Bytes(nameOf(0)));
    } catch (const EVelmError& e) {
      return Fail(what.arg(shownName(0)), e);
    }
    // Removed only once the call has succeeded. With A, B and C and a failure at B, the list keeps
    // B and C, and the next attempt starts at B.
    l.Delete(0);
  }
  return true;
}

}  // namespace vpndefs

TVPNPhase1Proposal* TVPNPhase1ProposalList::GetProposalByName(const QString& name) const {
  return vpndefs::ByName<TVPNPhase1ProposalList, TVPNPhase1Proposal>(*this, name);
}
bool TVPNPhase1ProposalList::IsSingleProposal() const { return vpndefs::Single(*this); }
TVPNPhase2Proposal* TVPNPhase2ProposalList::GetProposalByName(const QString& name) const {
  return vpndefs::ByName<TVPNPhase2ProposalList, TVPNPhase2Proposal>(*this, name);
}
bool TVPNPhase2ProposalList::IsSingleProposal() const { return vpndefs::Single(*this); }

// Replaces the list with the system's proposals in rank order. The entries are new objects, so
// gateways that point at the old ones have to be read again afterwards.
bool TVPNPhase1ProposalList::Velm_GetProposals() {
  Clear();
  // Zeroed so that the release below gets an empty collection when the read fails before filling
  // it.
  SWR::CollectionOf_Phase1Proposals r{};
  bool ok = true;
  try {
    SWR_get_phase1_proposal(&r, "");
    for (std::uint32_t i = 0; i < r.p1proposals.len; ++i) {
      const SWR::Phase1Proposal& x = r.p1proposals.val[i];
      auto* p = new TVPNPhase1Proposal;
      // Both names start equal. A later difference between them is what saving recognises as a
      // rename.
      p->Proposal_Name = p->OriginalTag = vpndefs::Str(x.tag);
      // The values are assigned by position, so their order has to follow the fields of
      // TPhase1ProposalRec.
      p->Proposal = {int(x.authentication_method), int(x.diffie_hellman_group), int(x.encryption_algorithm),
                     int(x.hash_algorithm), std::uint32_t(x.lifetime_in_seconds), std::uint16_t(x.rank)};
      Add(p);
    }
  } catch (const EVelmError& e) {
    ok = vpndefs::Fail(QStringLiteral("Could not read Gateway Proposals\""), e);
  }
  // Runs after a failed read as well. It has to follow the loop, which copies its strings out of
  // this collection.
  SWR::CollectionOf_Phase1Proposals_Free(&r);
  // Stable, so proposals of equal rank keep the order in which the system returned them.
  std::stable_sort(Items().begin(), Items().end(),
                   [](const TVPNPhase1Proposal* a, const TVPNPhase1Proposal* b) { return a->Proposal.rank < b->Proposal.rank; });
  return ok;
}

// Follows the same path as the gateway proposals. Tunnels hold pointers to these entries and have
// to be read again after it.
bool TVPNPhase2ProposalList::Velm_GetProposals() {
  Clear();
  SWR::CollectionOf_Phase2Proposals r{};
  bool ok = true;
  try {
    SWR_get_phase2_proposal(&r, "");
    for (std::uint32_t i = 0; i < r.p2proposals.len; ++i) {
      const SWR::Phase2Proposal& x = r.p2proposals.val[i];
      auto* p = new TVPNPhase2Proposal;
      p->Proposal_Name = p->OriginalTag = vpndefs::Str(x.tag);
      p->Proposal = {int(x.pfs_group), int(x.encryption_algorithm), int(x.authentication_algorithm),
                     std::uint32_t(x.lifetime_in_seconds), std::uint16_t(x.rank)};
      Add(p);
    }
  } catch (const EVelmError& e) {
    ok = vpndefs::Fail(QStringLiteral("Could not read Tunnel Proposals\""), e);
  }
  SWR::CollectionOf_Phase2Proposals_Free(&r);
  std::stable_sort(Items().begin(), Items().end(),
                   [](const TVPNPhase2Proposal* a, const TVPNPhase2Proposal* b) { return a->Proposal.rank < b->Proposal.rank; });
  return ok;
}

// Sends new and changed proposals in list order and stops at the first failure. Those sent before
// it have already lost their flags, so a second attempt does not create them twice.
bool TVPNPhase1ProposalList::Velm_SetPhase1Props() {
  for (int i = 0; i < Count(); ++i) {
    TVPNPhase1Proposal* p = (*this)[i];
    if (!p) continue;
    const QByteArray tag = vpndefs::Bytes(p->Proposal_Name);
    // The old name is filled in only for a rename: "a" changed to "b" sends tag "b" and old_tag
    // "a", and an unchanged name sends an empty old_tag.
    const QByteArray old = vpndefs::Bytes(p->OriginalTag != p->Proposal_Name ? p->OriginalTag : QString());
    // The rank is the position counted from 1. If ranks 1, 2 and 5 were read, the third entry has
    // 5 where 3 is due, so it is marked and sent with rank 3. This also catches entries that were
    // moved or that followed a deleted one.
    if (p->Proposal.rank != i + 1) p->IsModified = true;
    SWR::Phase1Proposal r{};
    r.tag = const_cast<char*>(tag.constData());
    r.old_tag = const_cast<char*>(old.constData());
    r.authentication_method = SWR::IkeAuthMethod(p->Proposal.authentication_method);
    r.diffie_hellman_group = SWR::DiffieHellmanGroup(p->Proposal.diffie_hellman_group);
    r.encryption_algorithm = SWR::P1_EncryptionAlgorithm(p->Proposal.encryption_algorithm);
    r.hash_algorithm = SWR::HashAlgorithm(p->Proposal.hash_algorithm);
    r.lifetime_in_seconds = p->Proposal.lifetime_in_seconds;
    r.rank = std::uint16_t(i + 1);
    try {
      // IsNew is tested first because the rank check above may have marked a new proposal as
      // modified too, and it still has to be created. An untouched one leaves through continue and
      // keeps its state.
      if (p->IsNew) SWR_config_phase1_proposal(&r);
      else if (p->IsModified) SWR_update_phase1_proposal(&r);
      else continue;
    } catch (const EVelmError& e) {
      return vpndefs::Fail(QStringLiteral("Could not save Gateway Proposal:\"%1\"").arg(p->Proposal_Name), e);
    }
    p->IsNew = p->IsModified = false;
    // From here on the system knows the proposal by this name, so a later rename or deletion has
    // to refer to it.
    p->OriginalTag = p->Proposal_Name;
  }
  return true;
}

// Works as Velm_SetPhase1Props does, with the tunnel proposal's own fields and calls.
bool TVPNPhase2ProposalList::Velm_SetPhase2Props() {
  for (int i = 0; i < Count(); ++i) {
    TVPNPhase2Proposal* p = (*this)[i];
    if (!p) continue;
    // Named variables, not temporaries: the record below holds bare pointers into these two arrays
    // until the call returns.
    const QByteArray tag = vpndefs::Bytes(p->Proposal_Name);
    const QByteArray old = vpndefs::Bytes(p->OriginalTag != p->Proposal_Name ? p->OriginalTag : QString());
    if (p->Proposal.rank != i + 1) p->IsModified = true;
    SWR::Phase2Proposal r{};
    r.tag = const_cast<char*>(tag.constData());
    r.old_tag = const_cast<char*>(old.constData());
    r.pfs_group = SWR::PFS_Group(p->Proposal.pfs_group);
    r.encryption_algorithm = SWR::P2_EncryptionAlgorithm(p->Proposal.encryption_algorithm);
    r.authentication_algorithm = SWR::AuthenticationAlgorithm(p->Proposal.authentication_algorithm);
    r.lifetime_in_seconds = p->Proposal.lifetime_in_seconds;
    r.rank = std::uint16_t(i + 1);
    try {
      if (p->IsNew) SWR_config_phase2_proposal(&r);
      else if (p->IsModified) SWR_update_phase2_proposal(&r);
      else continue;
    } catch (const EVelmError& e) {
      return vpndefs::Fail(QStringLiteral("Could not save Tunnel Proposal:\"%1\"").arg(p->Proposal_Name), e);
    }
    p->IsNew = p->IsModified = false;
    p->OriginalTag = p->Proposal_Name;
  }
  return true;
}

bool TVPNPhase1ProposalList::Velm_DeletePhase1Props() {
  // The call gets OriginalTag and the message Proposal_Name: a proposal renamed from "a" to "b"
  // and then deleted is removed as "a" but reported as "b".
  return vpndefs::DeleteAll(
      *this, [](const QByteArray& t) { SWR_delete_phase1_proposal(t.constData()); },
      QStringLiteral("Could not delete Gateway Proposal:\"%1\""), [this](int i) { return (*this)[i]->OriginalTag; },
      [this](int i) { return (*this)[i]->Proposal_Name; });
}

bool TVPNPhase2ProposalList::Velm_DeletePhase2Props() {
  return vpndefs::DeleteAll(
      *this, [](const QByteArray& t) { SWR_delete_phase2_proposal(t.constData()); },
      QStringLiteral("Could not delete Tunnel Proposal:\"%1\""), [this](int i) { return (*this)[i]->OriginalTag; },
      [this](int i) { return (*this)[i]->Proposal_Name; });
}

// ---- gateways ----

bool TVPNPhase1ParamList::Velm_GetIKEPeer(const TVPNPhase1ProposalList& proposals) {
  // The gateway proposals must already be loaded, since the slots below receive pointers to
  // entries of that list.
  SWR::CollectionOf_IKEPeers r{};
  bool ok = true;
  try {
    SWR_get_ike_peer(&r, "");
    for (std::uint32_t i = 0; i < r.ike_peers.len; ++i) {
      const SWR::IKEPeer& x = r.ike_peers.val[i];
      auto* g = new TVPNPhase1Param;
      g->Tag = g->OriginalTag = vpndefs::Str(x.tag);
      g->LocAddress_type = int(x.local_wan_address_type);
      g->LocAddress = vpndefs::Str(x.local_wan_address);
      g->RemAddress_type = int(x.remote_wan_address_type);
      g->RemAddress = vpndefs::Str(x.remote_wan_address);
      g->P1_mode = int(x.p1_mode);
      g->Preshared_key = vpndefs::Str(x.preshared_key);
      g->Rank = x.rank;
      g->DPDDelay = x.dpd_delay;
      int slot = 0;
      // Blank names use up no slot: "a", " ", "b" fill slots 0 and 1. A name missing from the list
      // does use one and leaves it null. Names beyond constMaxProposals are dropped.
      for (std::uint32_t k = 0; k < x.p1proposal_names.len && slot < constMaxProposals; ++k) {
        const QString name = vpndefs::Str(x.p1proposal_names.val[k].tag);
        if (name.trimmed().isEmpty()) continue;
        g->Proposals().Set(slot++, proposals.GetProposalByName(name));
      }
      Add(g);
    }
  } catch (const EVelmDllException& e) {
    ok = vpndefs::Fail(QStringLiteral("Could not read Gateway Proposals\""), e);
  }
  SWR::CollectionOf_IKEPeers_Free(&r);
  std::stable_sort(Items().begin(), Items().end(), [](const TVPNPhase1Param* a, const TVPNPhase1Param* b) { return a->Rank < b->Rank; });
  return ok;
}

// Marks each gateway that uses a new or changed proposal, so that it is sent again with the
// proposal's current name. It has to run before Velm_SetPhase1Props, which clears the flags looked
// at here.
void TVPNPhase1ParamList::BeforeSaving() {
  for (int i = 0; i < Count(); ++i) {
    TVPNPhase1Param* g = (*this)[i];
    for (int s = 0; s < constMaxProposals; ++s)
      if (TVPNPhase1Proposal* p = g->Proposals()[s]; p && (p->IsNew || p->IsModified)) g->IsModified = true;
  }
}

bool TVPNPhase1ParamList::Velm_SetIKEPeer() {
  for (int i = 0; i < Count(); ++i) {
    TVPNPhase1Param* g = (*this)[i];
    // Checked before the skip below, so a gateway that only changed its position is still sent.
    if (g->Rank != i + 1) g->IsModified = true;
    if (!g->IsNew && !g->IsModified) continue;
    const QByteArray tag = vpndefs::Bytes(g->Tag), old = vpndefs::Bytes(g->OriginalTag != g->Tag ? g->OriginalTag : QString());
    const QByteArray loc = vpndefs::Bytes(g->LocAddress), rem = vpndefs::Bytes(g->RemAddress), key = vpndefs::Bytes(g->Preshared_key);
    // Empty slots are left out: proposals in slots 0 and 2 give a count of 2. The names are
    // collected completely before pointers to them are taken, and both vectors have to live until
    // the call is done.
    std::vector<QByteArray> names;
    for (int s = 0; s < constMaxProposals; ++s)
      if (g->Proposals()[s]) names.push_back(vpndefs::Bytes(g->Proposals()[s]->Proposal_Name));
    std::vector<SWR::p1proposal_tag_> tags(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) tags[k].tag = const_cast<char*>(names[k].constData());
    SWR::IKEPeer r{};
    r.rank = std::uint16_t(i + 1);
    r.tag = const_cast<char*>(tag.constData());
    r.old_tag = const_cast<char*>(old.constData());
    r.remote_wan_address_type = SWR::AddressType(g->RemAddress_type);
    r.remote_wan_address = const_cast<char*>(rem.constData());
    r.local_wan_address_type = SWR::AddressType(g->LocAddress_type);
    r.local_wan_address = const_cast<char*>(loc.constData());
    r.p1_mode = SWR::Phase1Mode(g->P1_mode);
    r.preshared_key = const_cast<char*>(key.constData());
    r.dpd_delay = g->DPDDelay;
    r.p1proposal_names.len = std::uint32_t(tags.size());
    r.p1proposal_names.val = tags.empty() ? nullptr : tags.data();
    try {
      if (g->IsNew) SWR_config_ike_peer(&r);
      else SWR_update_ike_peer(&r);
    } catch (const EVelmError& e) {
      return vpndefs::Fail(QStringLiteral("Could not save VPN Gateway Parameters!"), e);
    }
    // Cleared only after success, so a gateway that failed keeps its flags and is sent again next
    // time.
    g->IsNew = g->IsModified = false;
    g->OriginalTag = g->Tag;
  }
  return true;
}

bool TVPNPhase1ParamList::Velm_DeleteParams() {
  return vpndefs::DeleteAll(
      *this, [](const QByteArray& t) { SWR_delete_ike_peer(t.constData()); },
      QStringLiteral("Could not delete Gateway Parameter:\"%1\""), [this](int i) { return (*this)[i]->OriginalTag; },
      [this](int i) { return (*this)[i]->Tag; });
}

// ---- tunnels ----

int TVPNPhase2ParamList::EnabledCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += (*this)[i]->Enabled;
  return n;
}

// Needs both other lists loaded: the gateway is found by its tag and the proposals by their names,
// and the tunnel keeps pointers to them.
bool TVPNPhase2ParamList::Velm_GetIPSecTunnel(const TVPNPhase2ProposalList& proposals, const TVPNPhase1ParamList& gateways) {
  SWR::CollectionOf_IPSecTunnels r{};
  bool ok = true;
  try {
    SWR_get_ipsec_tunnel(&r, "");
    for (std::uint32_t i = 0; i < r.ipsec_tunnels.len; ++i) {
      const SWR::IPSecTunnel& x = r.ipsec_tunnels.val[i];
      auto* t = new TVPNPhase2Param;
      t->Enabled = x.enabled;
      t->Tag = t->OriginalTag = vpndefs::Str(x.tag);
      t->LocAddrType = int(x.local_address_type);
      t->RemAddrType = int(x.remote_address_type);
      t->Encaps = int(x.encapsulation);
      t->Rank = x.rank;
      t->ProtocolNum = int(x.protocol_num);
      const QString peer = vpndefs::Str(x.ike_peer_tag);
      for (int k = 0; k < gateways.Count(); ++k)
        if (gateways[k]->Tag == peer) {
          t->Phase1Param = gateways[k];
          break;
        }
      // Only an IPv4 address comes with a mask to split off. For other types the text is kept
      // whole, even if it contains a slash.
      if (t->LocAddrType == SWR::AT_IPv4) VPNSplitAddress(vpndefs::Str(x.local_address), t->LocalAddr, t->LocalNetMask);
      else t->LocalAddr = vpndefs::Str(x.local_address);
      if (t->RemAddrType == SWR::AT_IPv4) VPNSplitAddress(vpndefs::Str(x.remote_address), t->RemoteAddr, t->RemoteNetMask);
      else t->RemoteAddr = vpndefs::Str(x.remote_address);
      int slot = 0;
      for (std::uint32_t k = 0; k < x.p2proposal_names.len && slot < constMaxProposals; ++k) {
        const QString name = vpndefs::Str(x.p2proposal_names.val[k].tag);
        if (name.trimmed().isEmpty()) continue;
        t->Proposals().Set(slot++, proposals.GetProposalByName(name));
      }
      Add(t);
    }
  } catch (const EVelmError& e) {
    ok = vpndefs::Fail(QStringLiteral("Could not read Tunnel Parameters!"), e);
  }
  SWR::CollectionOf_IPSecTunnels_Free(&r);
  std::stable_sort(Items().begin(), Items().end(), [](const TVPNPhase2Param* a, const TVPNPhase2Param* b) { return a->Rank < b->Rank; });
  return ok;
}

// Passes changes on to the tunnels that depend on them. Run it after the gateways' BeforeSaving,
// so that a changed proposal marks its gateway and that gateway then marks its tunnel, and before
// anything is saved, as saving clears the flags.
void TVPNPhase2ParamList::BeforeSaving() {
  for (int i = 0; i < Count(); ++i) {
    TVPNPhase2Param* t = (*this)[i];
    if (t->Phase1Param && (t->Phase1Param->IsNew || t->Phase1Param->IsModified)) {
      t->IsModified = true;
      continue;
    }
    for (int s = 0; s < constMaxProposals; ++s)
      if (TVPNPhase2Proposal* p = t->Proposals()[s]; p && (p->IsNew || p->IsModified)) t->IsModified = true;
  }
}

bool TVPNPhase2ParamList::Velm_SetIPSecTunnel() {
  for (int i = 0; i < Count(); ++i) {
    TVPNPhase2Param* t = (*this)[i];
    if (t->Rank != i + 1) t->IsModified = true;
    if (!t->IsNew && !t->IsModified) continue;
    // Undoes VPNSplitAddress for IPv4: an address "net" whose mask counts 24 bits becomes
    // "net/24", which is also stored in the tunnel through keep. Other types return the address as
    // it is and leave keep alone.
    auto merged = [](int type, const QString& addr, const QString& mask, QString& keep) {
      if (type != SWR::AT_IPv4) return addr;
      keep = QStringLiteral("%1/%2").arg(addr).arg(SubnetMask2NML(StringToNumIpAddr(mask)));
      return keep;
    };
    const QByteArray tag = vpndefs::Bytes(t->Tag), old = vpndefs::Bytes(t->OriginalTag != t->Tag ? t->OriginalTag : QString());
    // Taken from the gateway object at the time of saving, not from the tag read earlier, so a
    // renamed gateway is sent under its new name.
    const QByteArray peer = vpndefs::Bytes(TVPNPhase2ParamList::GetPhase1Name(t->Phase1Param));
    const QByteArray loc = vpndefs::Bytes(merged(t->LocAddrType, t->LocalAddr, t->LocalNetMask, t->LocalMergedAddr));
    const QByteArray rem = vpndefs::Bytes(merged(t->RemAddrType, t->RemoteAddr, t->RemoteNetMask, t->RemoteMergedAddr));
    std::vector<QByteArray> names;
    for (int s = 0; s < constMaxProposals; ++s)
      if (t->Proposals()[s]) names.push_back(vpndefs::Bytes(t->Proposals()[s]->Proposal_Name));
    std::vector<SWR::p2proposal_tag_> tags(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) tags[k].tag = const_cast<char*>(names[k].constData());
    SWR::IPSecTunnel r{};
    r.rank = std::uint16_t(i + 1);
    r.tag = const_cast<char*>(tag.constData());
    r.old_tag = const_cast<char*>(old.constData());
    r.ike_peer_tag = const_cast<char*>(peer.constData());
    r.enabled = t->Enabled;
    r.encapsulation = SWR::Encapsulation(t->Encaps);
    r.local_address_type = SWR::AddressType(t->LocAddrType);
    r.local_address = const_cast<char*>(loc.constData());
    r.remote_address_type = SWR::AddressType(t->RemAddrType);
    r.remote_address = const_cast<char*>(rem.constData());
    r.protocol_num = SWR::ProtocolNumber(0);
    r.p2proposal_names.len = std::uint32_t(tags.size());
    // An empty proposal list goes out as length 0 with a null pointer, since data() of an empty
    // vector need not be null.
    r.p2proposal_names.val = tags.empty() ? nullptr : tags.data();
    try {
      if (t->IsNew) SWR_config_ipsec_tunnel(&r);
      else SWR_update_ipsec_tunnel(&r);
    } catch (const EVelmError& e) {
      return vpndefs::Fail(QStringLiteral("Could not save VPN Tunnel Parameters!"), e);
    }
    t->IsNew = t->IsModified = false;
    t->OriginalTag = t->Tag;
  }
  return true;
}

bool TVPNPhase2ParamList::Velm_DeleteParams() {
  return vpndefs::DeleteAll(
      *this, [](const QByteArray& t) { SWR_delete_ipsec_tunnel(t.constData()); },
      QStringLiteral("Could not delete Tunnel Parameter:\"%1\""), [this](int i) { return (*this)[i]->OriginalTag; },
      [this](int i) { return (*this)[i]->Tag; });
}

// ---- active tunnels ----

const TActiveIPSecTunnelList::Entry& TActiveIPSecTunnelList::Tunnels(int i) const {
  // Valid indexes run from 0 to Count() - 1. The reference points into FTunnels and ends with the
  // next Velm_GetActiveIPSecTunnels, which clears it.
  VPNAssert(i >= 0 && i < Count(), "UI\\AdminUI\\Forms\\VPNDefs");
  return FTunnels[std::size_t(i)];
}

bool TActiveIPSecTunnelList::Velm_GetActiveIPSecTunnels() {
  FTunnels.clear();
  SWR::CollectionOf_ActiveIPSecTunnels r{};
  bool ok = true;
  try {
    SWR_get_active_ipsec_tunnels(&r);
    FTunnels.reserve(r.active_ipsec_tunnels.len);
    for (std::uint32_t i = 0; i < r.active_ipsec_tunnels.len; ++i) {
      const SWR::ActiveIPSecTunnel& x = r.active_ipsec_tunnels.val[i];
      Entry e;
      e.seq_number = x.seq_number;
      // Copied as raw bytes without decoding, because the library's strings are released below. A
      // null pointer becomes an empty array.
      e.phase1_src = QByteArray(x.phase1_src ? x.phase1_src : "");
      e.phase1_dst = QByteArray(x.phase1_dst ? x.phase1_dst : "");
      e.phase2_src = QByteArray(x.phase2_src ? x.phase2_src : "");
      e.phase2_dst = QByteArray(x.phase2_dst ? x.phase2_dst : "");
      e.encapsulation = x.encapsulation;
      e.mode = x.mode;
      e.state = x.state;
      e.spi = x.spi;
      e.tunnel_creation_time = x.tunnel_creation_time;
      e.current_age_in_seconds = x.current_age_in_seconds;
      e.tunnel_hard_lifetime_in_seconds = x.tunnel_hard_lifetime_in_seconds;
      e.tunnel_soft_lifetime_in_seconds = x.tunnel_soft_lifetime_in_seconds;
      e.timestamp_in = x.timestamp_in;
      e.bytes_in = x.bytes_in;
      e.timestamp_out = x.timestamp_out;
      e.bytes_out = x.bytes_out;
      FTunnels.push_back(std::move(e));
    }
  } catch (const EVelmError& e) {
    // On failure the list is left empty, so no partial result is taken for the full set of active
    // tunnels.
    FTunnels.clear();
    ok = vpndefs::Fail(QStringLiteral("Could not read \"VPN Tunnels\""), e);
  }
  SWR::CollectionOf_ActiveIPSecTunnels_Free(&r);
  return ok;
}
