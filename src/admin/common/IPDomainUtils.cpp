#include "IPDomainUtils.h"

#include "VelmIPAddressUtils.h"
#include "qtvcl/TextRules.h"

#include <QUrl>

#include <cstring>

using qtvcl::TextRules;

const TSpecialNetwork SpecialNetworks[4] = {
    {0x00000000u, 0xFF000000u, "0.0.0.0/8", "\"this\" network"},
    {0x7F000000u, 0xFF000000u, "127.0.0.0/8", "loopback"},
    {0xE0000000u, 0xF0000000u, "224.0.0.0/4", "multicast"},
    {0xF0000000u, 0xF0000000u, "240.0.0.0/4", "future use"},
};

const t_ip_address EmptyIPAddress = [] {
  t_ip_address a;
  std::memset(&a, 0, sizeof a);
  return a;
}();

namespace {
bool isLetter(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

const TSpecialNetwork* specialRow(quint32 ip) {
  for (const auto& row : SpecialNetworks)
    if ((ip & row.M) == row.N) return &row;
  return nullptr;
}

QString fmt(const char* format, const QVariantList& args) { return TextRules::Format(QString::fromLatin1(format), args); }

bool labelValid(const QString& label, bool topLevel) {
  if (label.isEmpty()) return false;
  const QChar first = label[0];
  if (topLevel ? !isLetter(first) : !(isLetter(first) || isDigit(first))) return false;
  if (label.size() == 1) return true;
  for (int i = 1; i < label.size() - 1; ++i) {
    const QChar c = label[i];
    if (!(isLetter(c) || isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('_'))) return false;
  }
  const QChar last = label[label.size() - 1];
  return isLetter(last) || isDigit(last);
}

int hexValue(QChar c) {
  if (isDigit(c)) return c.unicode() - '0';
  if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
  if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
  return -1;
}

quint8 hexByte(QChar hi, QChar lo) {
  const int h = hexValue(hi), l = hexValue(lo);
  return quint8(((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l));
}
}  // namespace

bool ParseInetAddr(const QString& text, quint32& result) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.isEmpty() || parts.size() > 4) return false;
  quint64 values[4] = {};
  for (int p = 0; p < parts.size(); ++p) {
    const QString& s = parts[p];
    if (s.isEmpty()) return false;
    int base = 10, i = 0;
    if (s.size() > 1 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X'))) {
      base = 16;
      i = 2;
      if (s.size() == 2) return false;
    } else if (s[0] == QLatin1Char('0')) {
      base = 8;
    }
    quint64 v = 0;
    for (; i < s.size(); ++i) {
      const int d = hexValue(s[i]);
      if (d < 0 || d >= base) return false;
      v = v * quint64(base) + quint64(d);
      if (v > 0xFFFFFFFFull) return false;
    }
    values[p] = v;
  }
  const int n = int(parts.size());
  for (int p = 0; p < n - 1; ++p)
    if (values[p] > 0xFF) return false;
  const quint64 lastMax = n == 1 ? 0xFFFFFFFFull : n == 2 ? 0xFFFFFFull : n == 3 ? 0xFFFFull : 0xFFull;
  if (values[n - 1] > lastMax) return false;
  quint32 r = 0;
  for (int p = 0; p < n - 1; ++p) r |= quint32(values[p]) << (24 - 8 * p);
  r |= quint32(values[n - 1]);
  result = r;
  return true;
}

QString NumIpAddrToString(quint32 ip) {
  return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

quint32 StringToNumIpAddr(const QString& text) {
  if (text.isEmpty()) return 0;
  quint32 r;
  return ParseInetAddr(text, r) ? r : 0xFFFFFFFFu;
}

QString NumIpAddrToStringDef(quint32 ip, const QString& def) {
  return (ip == 0 || ip == 0xFFFFFFFFu) ? def : NumIpAddrToString(ip);
}

bool IsValidIP(const QString& text) { return NumIpAddrToString(StringToNumIpAddr(text)) == text; }

bool IsValidNetMask(quint32 mask) {
  return mask != 0 && mask != 0xFFFFFFFFu && ((~mask) & (0u - mask)) == 0;
}

quint32 NML2SubnetMask(int nml) {
  if (nml <= 0) return 0;
  if (nml >= 32) return 0xFFFFFFFFu;
  return 0xFFFFFFFFu << (32 - nml);
}

int SubnetMask2NML(quint32 mask) {
  int zeros = 0;
  while (zeros < 32 && !(mask & (1u << zeros))) ++zeros;
  return 32 - zeros;
}

bool IPsAreInTheSameSubnet(quint32 ip1, quint32 ip2, quint32 mask) { return ((ip1 ^ ip2) & mask) == 0; }

quint32 IPAddressToIPv4(const t_ip_address& a) {
  if (a.version == 0) return 0;
  if (a.version == 4) return a.ip4;
  throw EIP6NotSupported();
}

bool IPv4ToIPAddress(t_ip_address& a, quint32 ip) {
  if (ip != 0) {
    const bool changed = !(a.version == 4 && a.ip4 == ip);
    a.version = 4;
    a.ip4 = ip;
    return changed;
  }
  const bool changed = a.version != 0;
  a.version = 0;
  return changed;
}

QString IPAddressToString(const t_ip_address& a) { return NumIpAddrToString(IPAddressToIPv4(a)); }

t_ip_address IPAddressRecToIPAddress(const TIPAddressRec& r) {
  t_ip_address a;
  std::memcpy(&a, &r, sizeof a);
  return a;
}

TIPAddressRec IPAddressToIPAddressRec(const t_ip_address& a) {
  TIPAddressRec r;
  std::memcpy(&r, &a, sizeof r);
  return r;
}

bool IPAddressesEqual(const t_ip_address& a, const t_ip_address& b) {
  if (a.version != b.version) return false;
  if (a.version == 4) return a.ip4 == b.ip4;
  if (a.version == 6) return std::memcmp(a.ip6, b.ip6, 16) == 0;
  return true;
}

TMACAddressString MacAddressToString(const t_ethernet_address& m) {
  QStringList parts;
  for (quint8 b : m.mac) parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return parts.join(QLatin1Char('-'));
}

t_ethernet_address StringToMacAddress(const QString& s) {
  t_ethernet_address m{};
  for (int j = 0; j < 6; ++j) {
    const int p = 3 * j;  // 0-based position of the pair's first character
    const QChar hi = p < s.size() ? s[p] : QLatin1Char('0');
    const QChar lo = p + 1 < s.size() ? s[p + 1] : QLatin1Char('0');
    m.mac[j] = hexByte(hi, lo);
  }
  return m;
}

TMACAddressNoDashString MacAddressToShortString(const t_ethernet_address& m) {
  QString out;
  for (quint8 b : m.mac) out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return out;
}

t_ethernet_address ShortStringToMacAddress(const QString& s) {
  QString t = s.left(12);
  while (t.size() < 12) t += QLatin1Char('0');
  t_ethernet_address m{};
  for (int j = 0; j < 6; ++j) m.mac[j] = hexByte(t[2 * j], t[2 * j + 1]);
  return m;
}

bool MacAddressesEqual(const t_ethernet_address& m1, const t_ethernet_address& m2) {
  return std::memcmp(m1.mac, m2.mac, 6) == 0;
}

bool MacAddressIsEmpty(const t_ethernet_address& m) { return MacAddressesEqual(m, EmptyMACAddress); }

bool IsValidDomainName(const QString& name) {
  if (name.isEmpty()) return false;
  const QStringList labels = name.split(QLatin1Char('.'));
  for (int i = int(labels.size()) - 1; i >= 0; --i)
    if (!labelValid(labels[i], i == labels.size() - 1)) return false;
  return true;
}

bool IsValidDomainName(const QString& name, QString& errText, TIPValidationOptions options) {
  errText.clear();
  if (name.isEmpty()) {
    if (!(options & ipMandatory)) return true;
    errText = QStringLiteral("Domain name cannot be empty.");
    return false;
  }
  if (!IsValidDomainName(name)) {
    errText = fmt("\"%s\" is not a well-formed domain name.", {name});
    return false;
  }
  return true;
}

bool IsValidHostName(const QString& host, QString& errText, TIPValidationOptions options) {
  errText.clear();
  if (host.isEmpty()) {
    if (!(options & ipMandatory)) return true;
    errText = QStringLiteral("Please specify an IP address or a domain name.");
    return false;
  }
  if (host.contains(QLatin1Char(' '))) {
    errText = QStringLiteral("An IP address or a domain name cannot contain spaces.");
    return false;
  }
  if (StringToNumIpAddr(host) == 0xFFFFFFFFu) return IsValidDomainName(host, errText, 0);
  return IsValidHostIP(host, errText, options);
}

void CheckHostName(const QString& host, TIPValidationOptions options) {
  QString err;
  if (!IsValidHostName(host, err, options)) throw EIPDomainError(err);
}

bool IsValidHostIP(const QString& text, QString& errText, TIPValidationOptions options) {
  if (text.isEmpty()) {
    if (!(options & ipMandatory)) return true;
    errText = QStringLiteral("The IP address is empty.");
    return false;
  }
  errText.clear();
  if (!IsValidIP(text)) {
    errText = fmt("\"%s\" is not a well-formed IP address.", {text});
    return false;
  }
  return IsValidHostIP(StringToNumIpAddr(text), errText, options);
}

bool IsValidHostIP(quint32 ip, QString& errText, TIPValidationOptions options) {
  errText.clear();
  if (ip == 0) {
    if (!(options & ipMandatory)) return true;
    errText = QStringLiteral("The IP address is empty.");
    return false;
  }
  if (const TSpecialNetwork* row = specialRow(ip)) {
    errText = fmt("IP address %s belongs to the %s block, which is reserved for %s and cannot be used as a host IP.",
                  {NumIpAddrToString(ip), QString::fromLatin1(row->A), QString::fromLatin1(row->U)});
    return false;
  }
  return true;
}

bool IsValidHostIP(quint32 ip, quint32 mask, QString& errText, TIPValidationOptions options) {
  if (!IsValidHostIP(ip, errText, options)) return false;
  const quint32 host = ip & ~mask;
  const char* what = nullptr;
  if (host == 0) what = "Subnet";
  else if (host == ~mask) what = "Subnet's broadcast";
  if (what) {
    errText = fmt("IP address %s with a subnet mask of %s is the %s address and cannot be used as a host IP.",
                  {NumIpAddrToString(ip), NumIpAddrToString(mask), QString::fromLatin1(what)});
    return false;
  }
  return true;
}

bool IsValidNetwork(quint32 network, quint32 mask, QString& errText, TNetworkValidationOptions options) {
  errText.clear();
  if (options & nwCheckSpecial) {
    if (const TSpecialNetwork* row = specialRow(network)) {
      errText = fmt("Network %s belongs to the %s block, which is reserved for %s.",
                    {NumIpAddrToString(network), QString::fromLatin1(row->A), QString::fromLatin1(row->U)});
      return false;
    }
  }
  if ((network & ~mask) != 0) {
    errText = fmt("Network address %s with a subnet mask of %s is not a valid subnet address.",
                  {NumIpAddrToString(network), NumIpAddrToString(mask)});
    return false;
  }
  return true;
}

bool IsValidEMail(const QString& address, QString& errText, TEMailValidationOptions options) {
  if (address.isEmpty()) {
    if (!(options & emMandatory)) return true;
    errText = QStringLiteral("The E-Mail address is empty");
    return false;
  }
  const int at = int(address.indexOf(QLatin1Char('@')));
  if (at <= 0) {
    errText = fmt("\"%s\" is not valid E-Mail address.", {address});
    return false;
  }
  static const QString allowed = QStringLiteral("!'()*-._~");
  for (int i = 0; i < at; ++i) {
    const QChar c = address[i];
    if (!(isLetter(c) || isDigit(c) || allowed.contains(c))) {
      errText = fmt("Invalid symbol in user name \"%s\"", {QString(c)});
      return false;
    }
  }
  const QString host = address.mid(at + 1);
  if (options & emNoIPAsHost) return IsValidDomainName(host, errText, ipMandatory);
  return IsValidHostName(host, errText, ipMandatory);
}

void CheckEMailAddr(const QString& address, TEMailValidationOptions options) {
  QString err;
  if (!IsValidEMail(address, err, options)) throw EIPDomainError(err);
}

bool IsValidUserFQDN(const QString& address, QString& errText, TEMailValidationOptions options) {
  errText.clear();
  if (address.isEmpty()) {
    if (!(options & emMandatory)) return true;
    errText = QStringLiteral("The user-domain address is empty");
    return false;
  }
  const int at = int(address.indexOf(QLatin1Char('@')));
  if (at <= 0) {
    errText = QStringLiteral("Invalid user-domain address!");
    return false;
  }
  static const QString allowed = QStringLiteral("!'()*-._~");
  for (int i = 0; i < at; ++i) {
    const QChar c = address[i];
    if (!(isLetter(c) || isDigit(c) || allowed.contains(c))) {
      errText = fmt("Invalid symbol in user name \"%s\"", {QString(c)});
      return false;
    }
  }
  const QString host = address.mid(at + 1);
  if (options & emNoIPAsHost) return IsValidDomainName(host, errText, ipMandatory);
  return IsValidHostName(host, errText, ipMandatory);
}

void CheckUserFQDN(const QString& address, TEMailValidationOptions options) {
  QString err;
  if (!IsValidUserFQDN(address, err, options)) throw EIPDomainError(err);
}

// --- TURL ---

namespace {
bool onlyChars(const QString& s, bool dot, bool extended) {
  for (QChar c : s) {
    if (isLetter(c) || isDigit(c) || c == QLatin1Char('_')) continue;
    if (dot && c == QLatin1Char('.')) continue;
    if (extended && QStringLiteral("%&/=\\").contains(c)) continue;
    return false;
  }
  return true;
}

qint32 schemeNumber(const QString& scheme) {
  static const char* const names[] = {"ftp", "gopher", "http", "https", "file", "news", "mailto", "socks", "javascript", "vbscript", "res"};
  for (int i = 0; i < 11; ++i)
    if (scheme.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

int defaultPort(qint32 schemeId) {
  switch (schemeId) {
    case 1: return 21;
    case 2: return 70;
    case 3: return 80;
    case 4: return 443;
    case 8: return 1080;
    default: return 0;
  }
}
}  // namespace

TURL::TURL(const QString& url) { SetURL(url); }

void TURL::SetURL(const QString& url) {
  if (url == FURL) return;
  FURL = url;
  QString canonical = url;
  const int nul = int(canonical.indexOf(QChar(0)));
  if (nul >= 0) canonical.truncate(nul);
  if (canonical.isEmpty()) {
    FIsValid = false;
    FError = QStringLiteral("Cannot canonicalize URL.");
    return;
  }
  bool defaulted = false;
  if (!canonical.contains(QStringLiteral("://")) && !canonical.contains(QStringLiteral(":\\\\"))) {
    canonical.prepend(QStringLiteral("http://"));
    defaulted = true;
  }
  canonical.replace(QStringLiteral(":\\\\"), QStringLiteral("://"));
  const QUrl u(canonical, QUrl::TolerantMode);
  FIsValid = u.isValid() && !u.scheme().isEmpty();
  FScheme = u.scheme();
  const qint32 number = schemeNumber(FScheme);
  FSchemeId = defaulted ? 0 : number;
  FPort = quint16(u.port(defaultPort(number)));
  FHostName = u.host(QUrl::FullyDecoded);
  FUserName = u.userName(QUrl::FullyDecoded);
  FPassword = u.password(QUrl::FullyDecoded);
  FUrlPath = u.path(QUrl::FullyDecoded);
  FExtraInfo.clear();
  if (u.hasQuery()) FExtraInfo += QLatin1Char('?') + u.query(QUrl::FullyDecoded);
  if (u.hasFragment()) FExtraInfo += QLatin1Char('#') + u.fragment(QUrl::FullyDecoded);
  if (!FIsValid) {
    FError = QStringLiteral("Cannot crack URL.");
    return;
  }
  auto unsafe = [this](const char* what) {
    FIsValid = false;
    FError = fmt("%s contains unsafe characters.", {QString::fromLatin1(what)});
  };
  if (!onlyChars(FScheme, false, false)) return unsafe("URL Scheme");
  if (FHostName.isEmpty()) {
    FIsValid = false;
    FError = QStringLiteral("URL Host Name is empty.");
    return;
  }
  if (!onlyChars(FHostName, true, false)) return unsafe("URL Host Name");
  if (!onlyChars(FUserName, false, false)) return unsafe("URL User Name");
  if (!onlyChars(FPassword, false, false)) return unsafe("URL Password");
  if (!onlyChars(FUrlPath, true, true)) return unsafe("URL Path");
  if (!onlyChars(FExtraInfo, true, true)) return unsafe("URL Extra Info");
  FIsValid = true;
}
