/*
 * Holds one IPv4 or IPv6 address in a packed record and converts it to and from text.
 * FIPAddress.version decides how the union is read: a host order number for 4, sixteen bytes in
 * network order for 6. Text comes in through SetAsAnsiString, which picks the family, hands IPv6
 * to ParseIPv6 and leaves the outcome in FError, so IsError is to be checked afterwards. An IPv4
 * prefix length sits just past ip4 and counts while FShortMask is set.
 */
#include "VelmIPAddressUtils.h"

#include "IPDomainUtils.h"

#include <QtGlobal>

#include <cstring>

TIPAddress::TIPAddress() { std::memset(&FIPAddress, 0, sizeof FIPAddress); }

TIPAddress::~TIPAddress() = default;

// The record holds the prefix length but not whether it applies, so the flag is copied separately.
// A null source leaves this object as it was.
void TIPAddress::Assign(const TIPAddress* src) {
  if (!src) return;
  SetIPAddress(src->FIPAddress);
  FShortMask = src->FShortMask;
}

void TIPAddress::Clear() { std::memset(&FIPAddress, 0, sizeof FIPAddress); }

void TIPAddress::SetIPAddress(const TIPAddressRec& r) {
  if (r.version == 0) Clear();
  else std::memcpy(&FIPAddress, &r, sizeof FIPAddress);
}

void TIPAddress::SetVersion(qint32 v) {
  // The early return keeps the address when the version is unchanged. A real change wipes the
  // bytes first, because both families share them and IPv4 octets would otherwise show up as IPv6
  // groups.
  if (v == FIPAddress.version) return;
  Clear();
  FIPAddress.version = v;
  FShortMask = false;
}

quint8 TIPAddress::ip4(int index) const {
  Q_ASSERT(FIPAddress.version == 4 && index >= 0 && index < 4);
  return quint8(FIPAddress.ip4 >> (24 - 8 * index));
}

void TIPAddress::SetIp4(int index, quint32 value) {
  Q_ASSERT(FIPAddress.version == 4 && index >= 0 && index < 4);
  const int shift = 24 - 8 * index;
  FIPAddress.ip4 = (FIPAddress.ip4 & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
}

quint16 TIPAddress::ip6(int index) const {
  Q_ASSERT(FIPAddress.version == 6 && index >= 0 && index < 8);
  return quint16((FIPAddress.ip6[2 * index] << 8) | FIPAddress.ip6[2 * index + 1]);
}

void TIPAddress::SetIp6(int index, quint16 value) {
  Q_ASSERT(FIPAddress.version == 6 && index >= 0 && index < 8);
  FIPAddress.ip6[2 * index] = quint8(value >> 8);
  FIPAddress.ip6[2 * index + 1] = quint8(value);
}

quint8 TIPAddress::ShortMask() const { return FShortMask ? FIPAddress.ip6[4] : 0; }

void TIPAddress::SetShortMask(quint8 bits) {
  // In an IPv6 address byte 4 belongs to the third group, so the call is ignored there.
  if (FIPAddress.version == 6) return;
  FIPAddress.ip6[4] = bits;
  FShortMask = true;
}

TIPAddressRec TIPAddress::IPv4ToIPAddressRec(quint32 ip) {
  TIPAddressRec r;
  std::memset(&r, 0, sizeof r);
  r.version = ip != 0 ? 4 : 0;
  r.ip4 = ip;
  return r;
}

QString TIPAddress::GetAsAnsiString() const {
  switch (FIPAddress.version) {
    case 0:
      return QString();
    case 4: {
      QString s = NumIpAddrToString(FIPAddress.ip4);
      if (FShortMask) s += QLatin1Char('/') + QString::number(FIPAddress.ip6[4]);
      return s;
    }
    case 6: {
      quint16 g[8];
      for (int i = 0; i < 8; ++i) g[i] = quint16((FIPAddress.ip6[2 * i] << 8) | FIPAddress.ip6[2 * i + 1]);
      int bestStart = -1, bestLen = 0;
      for (int i = 0; i < 8;) {
        if (g[i] != 0) {
          ++i;
          continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0) ++j;
        // The strict comparison keeps the first of equally long zero runs, so 2001:db8:0:0:1:0:0:1
        // becomes 2001:DB8::1:0:0:1.
        if (j - i > bestLen) {
          bestStart = i;
          bestLen = j - i;
        }
        i = j;
      }
      if (bestLen < 2) bestStart = -1;
      auto hex = [](quint16 v) { return QString::number(v, 16).toUpper(); };
      // Six leading zero groups, or five followed by FFFF, mean the last four bytes are shown as a
      // dotted IPv4 address, such as ::FFFF:192.0.2.1. A run of seven, as in ::1, stays in hex.
      if (bestStart == 0 && (bestLen == 6 || (bestLen == 5 && g[5] == 0xFFFF))) {
        QString s = QStringLiteral("::");
        if (bestLen == 5) s += QStringLiteral("FFFF:");
        const quint8* b = FIPAddress.ip6;
        return s + QStringLiteral("%1.%2.%3.%4").arg(b[12]).arg(b[13]).arg(b[14]).arg(b[15]);
      }
      QString s;
      for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
          s += QStringLiteral("::");
          i += bestLen - 1;
          continue;
        }
        if (!s.isEmpty() && !s.endsWith(QLatin1Char(':'))) s += QLatin1Char(':');
        s += hex(g[i]);
      }
      return s;
    }
    default:
      Q_ASSERT_X(false, "TIPAddress", "unknown address version");
      return QString();
  }
}

bool TIPAddress::ParseIPv6(const QString& text, quint8 (&bytes)[16]) {
  const QString s = text.toLower();
  quint8 buf[16] = {};
  int n = 0;           // bytes written
  int gap = -1;        // byte position of "::"
  int i = 0;
  const int len = int(s.size());
  if (len == 0) return false;
  if (s[0] == QLatin1Char(':')) {
    if (len < 2 || s[1] != QLatin1Char(':')) return false;
    gap = 0;
    i = 2;
  }
  bool lastWasColon = i > 0;
  while (i < len) {
    // One group, or a dotted IPv4 tail.
    int j = i;
    while (j < len && s[j] != QLatin1Char(':') && s[j] != QLatin1Char('.')) ++j;
    if (j < len && s[j] == QLatin1Char('.')) {
      if (n > 12) return false;
      quint32 v4;
      if (!ParseInetAddr(s.mid(i), v4)) return false;
      buf[n++] = quint8(v4 >> 24);
      buf[n++] = quint8(v4 >> 16);
      buf[n++] = quint8(v4 >> 8);
      buf[n++] = quint8(v4);
      i = len;
      lastWasColon = false;
      break;
    }
    if (j == i) return false;  // empty group
    quint32 v = 0;
    for (int k = i; k < j; ++k) {
      const QChar c = s[k];
      int d;
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
      else if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) d = c.unicode() - 'a' + 10;
      else return false;
      v = v * 16 + quint32(d);
      if (v > 0xFFFF) return false;
    }
    if (n > 14) return false;
    buf[n++] = quint8(v >> 8);
    buf[n++] = quint8(v);
    lastWasColon = false;
    i = j;
    if (i < len) {  // at ':'
      ++i;
      lastWasColon = true;
      if (i < len && s[i] == QLatin1Char(':')) {
        if (gap >= 0) return false;
        gap = n;
        ++i;
        lastWasColon = false;
        if (i == len) break;
      } else if (i == len) {
        return false;  // single ':' at the end
      }
    }
  }
  if (lastWasColon && gap != n) return false;
  if (gap >= 0) {
    if (n == 16) return false;  // "::" must stand for at least one group
    // Bytes after the gap move to the end and the hole is zeroed. For 2001:db8::1, n is 6 and gap
    // is 4: the tail of 2 bytes goes to 14, and bytes 4 to 13 become zero. Source and target may
    // overlap, hence memmove.
    const int tail = n - gap;
    std::memmove(buf + 16 - tail, buf + gap, size_t(tail));
    std::memset(buf + gap, 0, size_t(16 - tail - gap));
  } else if (n != 16) {
    return false;
  }
  std::memcpy(bytes, buf, 16);
  return true;
}

// FError ends as 1 for success, including empty text, 0 for text that looked like an address but
// did not parse, and -2 for text with neither dot nor colon.
void TIPAddress::SetAsAnsiString(const QString& text) {
  if (text.isEmpty()) {
    FError = 1;
    Clear();
    return;
  }
  FShortMask = false;
  FError = -2;
  const int dot = int(text.indexOf(QLatin1Char('.')));
  const int colon = int(text.indexOf(QLatin1Char(':')));
  if (dot < 0 && colon < 0) return;
  if (dot >= 0 && (colon < 0 || dot < colon)) {
    FIPAddress.version = 4;
    FError = 1;
    QString s = text;
    const int slash = int(s.indexOf(QLatin1Char('/')));
    if (slash >= 0) {
      FShortMask = true;
      bool ok = false;
      const uint bits = s.mid(slash + 1).toUInt(&ok, 10);
      FIPAddress.ip6[4] = ok ? quint8(bits & 0xFF) : 0;
      s.truncate(slash);
    }
    const quint32 v = StringToNumIpAddr(s);
    if (v == 0xFFFFFFFFu) FError = 0;
    else FIPAddress.ip4 = v;
    return;
  }
  FIPAddress.version = 6;
  FError = 1;
  quint8 bytes[16];
  if (ParseIPv6(text, bytes)) std::memcpy(FIPAddress.ip6, bytes, 16);
  else FError = 0;
}
