// Checks of a VPN configuration before it is sent.
#include "forms/network/VPNDefs.h"

#include "common/IPDomainUtils.h"
#include "uilib/router/SWR_Exports.h"

namespace vpncheck {

// A text of nothing but spaces counts as empty too.
bool Empty(const QString& s) { return s.trimmed().isEmpty(); }

// Another object has the name: one above, or one below that is not examined itself (so two new
// objects of one name are reported at the lower one).
template <class List, class NameOf>
bool Duplicate(const List& l, int i, NameOf name) {
  // Names are compared exactly, case included. With new objects "A" in rows 0 and 1, row 0 passes
  // because row 1 will be examined itself, and row 1 is reported because row 0 is above it. If row
  // 1 is unchanged it will never be examined, so row 0 is reported instead. Empty entries are
  // skipped, but entry i itself must not be null.
  for (int k = 0; k < l.Count(); ++k)
    if (k != i && l[k] && name(l[k]) == name(l[i]) && (k < i || !(l[k]->IsNew || l[k]->IsModified))) return true;
  return false;
}

// Counts the slots in use; Count() would include the empty ones, which hold null.
template <class List>
int Filled(const List& held) {
  int n = 0;
  for (int s = 0; s < held.Count(); ++s) n += held[s] != nullptr;
  return n;
}

QString Fmt(const char* text, int row) { return QString::fromLatin1(text).arg(row); }

// The address for its type; empty when it passes.
QString CheckAddress(const char* where, const QString& addr, int type, int row) {
  // Types other than these two pass without a test, the undefined type -1 among them, so callers
  // check for -1 and for an empty address themselves.
  if (type == SWR::AT_IPv4) {
    if (!IsValidIP(addr)) return QStringLiteral("%1. Invalid IP Address in row #%2").arg(QLatin1String(where)).arg(row);
  } else if (type == SWR::AT_FQDN) {
    QString err;
    if (!IsValidHostName(addr, err, ipMandatory)) return QStringLiteral("%1. %2 in row #%3").arg(QLatin1String(where), err).arg(row);
  }
  return QString();
}

// A tunnel network; empty when it passes.
QString CheckNetwork(int row, const QString& addr, const QString& mask) {
  if (!IsValidIP(addr)) return QStringLiteral("Tunnel Parameters. Incorrect IpV4 address in row %1!").arg(row);
  // The mask is turned into a number and back, and must come out as the same text; this refuses
  // spellings that differ from the normal dotted form before the value is judged.
  const quint32 m = StringToNumIpAddr(mask);
  if (NumIpAddrToString(m) != mask)
    return QStringLiteral("Tunnel Parameters. Incorrect Network Mask format in row %1 (example of mask: 255.255.0.0)!").arg(row);
  if (!IsValidNetMask(m) && m != 0xFFFFFFFFu)
    return QStringLiteral("Tunnel Parameters. Invalid Network Mask in row %1 (example of mask: 255.255.0.0)!").arg(row);
  const quint32 a = StringToNumIpAddr(addr);
  if ((a & m) != a) return QStringLiteral("Mis-matched Network IP Address (%1) and Network Mask (%2) in row %3!").arg(addr, mask).arg(row);
  return QString();
}

}  // namespace vpncheck

QString VPNValidateKey(const QString& key, int row) {
  // The prefix in either case commits the key to hexadecimal: 0x1F passes, but 0xyz is refused
  // although it is purely alphanumeric.
  if (key.toUpper().startsWith(QStringLiteral("0X"))) {
    for (QChar c : key.mid(2))
      if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
        return vpncheck::Fmt("Gateway Parameters. Invalid Hexdecimal key value in row #%1", row);
    return QString();
  }
  for (QChar c : key) {
    // The ranges are spelled out to admit ASCII only; QChar's own letter test would also let
    // accented letters through. An empty key passes this loop, so the caller tests for that first.
    const bool alnum = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    if (!alnum) return vpncheck::Fmt("Gateway Parameters. Invalid Key value (must consist of alphanumeric symbols only!) in row #%1", row);
  }
  return QString();
}

bool ValidateVPNConfig(const TVPNPhase1ProposalList& p1, const TVPNPhase2ProposalList& p2, const TVPNPhase1ParamList& gateways,
                       const TVPNPhase2ParamList& tunnels, VPNException& problem) {
  using namespace vpncheck;
  // Always returns false, so a check can record its problem and leave in one statement. The values
  // fill VPNException in the order of its fields.
  auto fail = [&](const QString& m, int page, int col, int row) {
    problem = {m, page, col, row};
    return false;
  };
  for (int i = 0; i < p1.Count(); ++i) {
    const TVPNPhase1Proposal* p = p1[i];
    // Unchanged objects are not examined, so an old entry cannot block the sending of other
    // changes.
    if (!p || !(p->IsNew || p->IsModified)) continue;
    // Messages count rows from 1 and the reported place counts from 0: the third proposal is "row
    // #3" in the text and Row 2 in the problem.
    const int n = i + 1;
    if (Empty(p->Proposal_Name)) return fail(Fmt("Gateway Proposal. Empty Name in row #%1", n), 1, 1, i);
    if (Duplicate(p1, i, [](const TVPNPhase1Proposal* x) { return x->Proposal_Name; }))
      return fail(Fmt("Gateway Proposal. Duplicate Name in row #%1", n), 1, 1, i);
    // -1 is the value of a choice not yet made. A new proposal starts with -1 in the other three
    // fields, but with a method already set.
    if (p->Proposal.authentication_method == -1) return fail(Fmt("Gateway Proposal. Undefined Authentication method in row #%1", n), 1, 2, i);
    if (p->Proposal.diffie_hellman_group == -1) return fail(Fmt("Gateway Proposal. Undefined DH Group in row #%1", n), 1, 3, i);
    if (p->Proposal.encryption_algorithm == -1) return fail(Fmt("Gateway Proposal. Undefined Encryption algorithm in row #%1", n), 1, 4, i);
    if (p->Proposal.hash_algorithm == -1) return fail(Fmt("Gateway Proposal. Undefined Hash Type in row #%1", n), 1, 5, i);
  }
  for (int i = 0; i < p2.Count(); ++i) {
    const TVPNPhase2Proposal* p = p2[i];
    if (!p || !(p->IsNew || p->IsModified)) continue;
    const int n = i + 1;
    if (Empty(p->Proposal_Name)) return fail(Fmt("Tunnel Proposal. Empty Name in row #%1", n), 2, 1, i);
    if (Duplicate(p2, i, [](const TVPNPhase2Proposal* x) { return x->Proposal_Name; }))
      return fail(Fmt("Tunnel Proposal. Duplicate Name in row #%1", n), 2, 1, i);
    // All three choices of a new tunnel proposal start at -1, so each has to be made before it
    // passes.
    if (p->Proposal.pfs_group == -1) return fail(Fmt("Tunnel Proposal. Undefined PFS group in row #%1", n), 2, 2, i);
    if (p->Proposal.encryption_algorithm == -1) return fail(Fmt("Tunnel Proposal. Undefined Encryption algorithm in row #%1", n), 2, 3, i);
    if (p->Proposal.authentication_algorithm == -1)
      return fail(Fmt("Tunnel Proposal. Undefined Authentication algorithm in row #%1", n), 2, 4, i);
  }
  for (int i = 0; i < gateways.Count(); ++i) {
    const TVPNPhase1Param* g = gateways[i];
    if (!(g->IsNew || g->IsModified)) continue;
    const int n = i + 1;
    if (Empty(g->Tag)) return fail(Fmt("Gateway Parameters. Empty Name in row #%1", n), 3, 1, i);
    if (Duplicate(gateways, i, [](const TVPNPhase1Param* x) { return x->Tag; }))
      return fail(Fmt("Gateway Parameters. Duplicate Name in row #%1", n), 3, 1, i);
    // Checked ahead of the addresses, so a gateway lacking both is first reported for its
    // proposals.
    if (Filled(g->Proposals()) == 0) return fail(Fmt("Gateway Parameters. No Proposals assigned in row #%1", n), 3, 7, i);
    if (g->LocAddress_type == -1) return fail(Fmt("Gateway Parameters. Undefined Local Address Type in row #%1", n), 3, 2, i);
    if (QString m = CheckAddress("Gateway Parameters", g->LocAddress, g->LocAddress_type, n); !m.isEmpty()) return fail(m, 3, 2, i);
    // Needed after the format check for address types that CheckAddress lets through untested.
    if (Empty(g->LocAddress)) return fail(Fmt("Gateway Parameters. Undefined Local Address in row #%1", n), 3, 2, i);
    if (g->RemAddress_type == -1) return fail(Fmt("Gateway Parameters. Undefined Remote Address Type in row #%1", n), 3, 3, i);
    if (QString m = CheckAddress("Gateway Parameters", g->RemAddress, g->RemAddress_type, n); !m.isEmpty()) return fail(m, 3, 3, i);
    if (Empty(g->RemAddress)) return fail(Fmt("Gateway Parameters. Undefined Remote Address in row #%1", n), 3, 3, i);
    if (g->P1_mode == -1) return fail(Fmt("Gateway Parameters. Undefined Mode in row #%1", n), 3, 4, i);
    // Main mode needs IPv4 on both sides, aggressive mode on at least one. A local FQDN with a
    // remote IPv4 address is therefore refused in main mode and accepted in aggressive mode.
    const bool loc4 = g->LocAddress_type == SWR::AT_IPv4, rem4 = g->RemAddress_type == SWR::AT_IPv4;
    if (g->P1_mode == SWR::P1M_MAIN && (!loc4 || !rem4))
      return fail(QStringLiteral("Gateway Parameters. Mode \"Main\" can not be combined with FQDN or User address type!"), 3, 4, i);
    if (g->P1_mode == SWR::P1M_AGGRESSIVE && !loc4 && !rem4)
      return fail(QStringLiteral("Gateway Parameters. One of addresses in aggressive mode should IPv4!"), 3, 4, i);
    if (Empty(g->Preshared_key)) return fail(Fmt("Gateway Parameters. Undefined Preshared Key in row #%1", n), 0, 0, 0);
    // Gateways to the same remote type and address have to share one key. The rows above are
    // compared whether or not they were changed themselves, and repeating the same key is fine.
    for (int k = 0; k < i; ++k) {
      const TVPNPhase1Param* o = gateways[k];
      if (o->RemAddress_type == g->RemAddress_type && o->RemAddress == g->RemAddress && o->Preshared_key != g->Preshared_key)
        return fail(Fmt("Gateway Parameters. Redeclared Preshared Key for the same address in row #%1", n), 3, 5, i);
    }
    // Having no proposal was refused earlier, so this catches two or more filled slots.
    if (g->P1_mode == SWR::P1M_AGGRESSIVE && Filled(g->Proposals()) != 1)
      return fail(QStringLiteral("Gateway Parameters. Mode \"Aggressive\" allows only a single proposal (row #%1)!").arg(n), 3, 7, i);
    if (QString m = VPNValidateKey(g->Preshared_key, n); !m.isEmpty()) return fail(m, 3, 5, i);
  }
  for (int i = 0; i < tunnels.Count(); ++i) {
    const TVPNPhase2Param* t = tunnels[i];
    if (!(t->IsNew || t->IsModified)) continue;
    const int n = i + 1;
    if (Empty(t->Tag)) return fail(Fmt("Tunnel Parameters. Empty Name in row #%1", n), 4, 2, i);
    if (Duplicate(tunnels, i, [](const TVPNPhase2Param* x) { return x->Tag; }))
      return fail(Fmt("Tunnel Parameters. Duplicate Name in row #%1", n), 4, 2, i);
    // Checks one end of the tunnel. False means the problem is already filled in, so the caller
    // returns at once without calling fail again. The column numbers let the local end (3 and 4)
    // and the remote end (5 and 6) share the code.
    auto side = [&](int type, const QString& addr, const QString& mask, int addrCol, int maskCol) -> bool {
      if (type == SWR::AT_IPv4) {
        // A network problem concerns address and mask together and is reported without a place, as
        // zeros.
        if (QString m = CheckNetwork(n, addr, mask); !m.isEmpty()) return fail(m, 0, 0, 0);
        return true;
      }
      if (QString m = CheckAddress("Tunnel Parameters", addr, type, n); !m.isEmpty()) return fail(m, 4, addrCol, i);
      if (!Empty(mask)) return fail(Fmt("Tunnel Parameters. Network mask is valid only for IPv4 address. Row #%1", n), 4, maskCol, i);
      return true;
    };
    // Has to come before side(), which would take -1 for a type other than IPv4 and let the
    // address pass unchecked.
    if (t->LocAddrType == -1) return fail(Fmt("Tunnel Parameters. Undefined Local Address Type in row #%1", n), 4, 3, i);
    if (!side(t->LocAddrType, t->LocalAddr, t->LocalNetMask, 3, 4)) return false;
    if (Empty(t->LocalAddr)) return fail(Fmt("Tunnel Parameters. Undefined Local Address in row #%1", n), 4, 3, i);
    if (Empty(t->RemoteAddr)) return fail(Fmt("Tunnel Parameters. Undefined Remote Address in row #%1", n), 4, 5, i);
    if (t->RemAddrType == -1) return fail(Fmt("Tunnel Parameters. Undefined Remote Address Type in row #%1", n), 4, 5, i);
    if (!side(t->RemAddrType, t->RemoteAddr, t->RemoteNetMask, 5, 6)) return false;
    if (t->Encaps == -1) return fail(Fmt("Tunnel Parameters. Undefined Encapsulation in row #%1", n), 4, 7, i);
    if (Filled(t->Proposals()) == 0) return fail(Fmt("Tunnel Parameters. No Proposals assigned in row #%1", n), 4, 9, i);
    // Must stay ahead of the next check, which reads the mode through this pointer.
    if (!t->Phase1Param) return fail(Fmt("Tunnel Parameters. Undefined Gateway Parameter in row #%1", n), 4, 8, i);
    // The mode belongs to the gateway the tunnel refers to, while the proposals counted are the
    // tunnel's own.
    if (t->Phase1Param->P1_mode == SWR::P1M_AGGRESSIVE && Filled(t->Proposals()) != 1)
      return fail(QStringLiteral("Tunnel Parameters. Mode \"Aggressive\" allows only a single proposal (row #%1)!").arg(n), 4, 9, i);
  }
  // The problem is not written on this path, so its contents mean something only after a false
  // result.
  return true;
}
