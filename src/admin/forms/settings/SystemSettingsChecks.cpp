/*
 * Checks entered settings and derives list rows, codec, default port and reboot text from them.
 * The functions keep no state between calls, so they can run in any order. The address, proxy and
 * text-to-speech checks return the first broken rule's message or an empty string, so the order of
 * their tests decides what the user reads. The duplicate-server check instead gathers one line per
 * faulty list.
 */
#include "SystemSettingsChecks.h"

#include "CountriesUtils.h"
#include "common/IPDomainUtils.h"

#include <algorithm>

namespace {

constexpr quint32 kInternalMask = 0xFFFFFF00u;

// Returns true on failure, so callers can chain it in an if; message is written only then.
bool SysHostIPFails(const char* name, quint32 ip, quint32 mask, QString& message) {
  QString err;
  if (IsValidHostIP(ip, mask, err, ipMandatory)) return false;
  message = QStringLiteral("Error in %1: %2").arg(QLatin1String(name), err);
  return true;
}

}  // namespace

// The three host checks come first, so the subnet comparisons below work on addresses that passed
// them.
QString CheckSystemIP(const TSystemAddresses& a) {
  const bool heron = a.SystemType == kSystemTypeHeron;
  // Off the Heron the RTP address is replaced by zero, so a leftover value in that field cannot
  // cause a refusal.
  const quint32 rtp = heron ? a.RTP : 0;
  QString m;
  if (SysHostIPFails("Main IP Address", a.Main, a.Mask, m)) return m;
  if (heron && SysHostIPFails("RTP IP Address", rtp, a.Mask, m)) return m;
  if (SysHostIPFails("Internal IP Address", a.Internal, kInternalMask, m)) return m;
  if (!IsOwlOrFinch(a.SystemType)) {
    if (IPsAreInTheSameSubnet(a.Internal, a.Main, a.Mask))
      return QStringLiteral("Internal IP can not be in the same subnet as the main IP address");
    if (IPsAreInTheSameSubnet(a.Internal, rtp, a.Mask))
      return QStringLiteral("Internal IP can not be in the same subnet as the RTP IP address");
    if (IPsAreInTheSameSubnet(a.Main, a.Internal, kInternalMask))
      return QStringLiteral("Main IP can not be in the same subnet as the internal IP address");
    if (IPsAreInTheSameSubnet(rtp, a.Internal, kInternalMask))
      return QStringLiteral("RTP IP can not be in the same subnet as the internal IP address");
  }
  // A zero gateway means none is set and skips these rules. That also keeps it from matching the
  // zero RTP address used off the Heron.
  if (a.Gateway != 0) {
    if (a.Gateway == a.Main) return QStringLiteral("Default Gateway must not be the same as the Main IP address");
    if (a.Gateway == rtp) return QStringLiteral("Default Gateway must not be the same as the RTP IP address");
    if (!IPsAreInTheSameSubnet(a.Gateway, a.Main, a.Mask))
      return QStringLiteral("Default Gateway must be on the same network as the main IP");
  }
  if (heron) {
    if (rtp == a.Main) return QStringLiteral("RTP IP address must not be the same as the main IP address");
    if (!IPsAreInTheSameSubnet(rtp, a.Main, a.Mask)) return QStringLiteral("RTP IP must be on the same network as the main IP");
  }
  return QString();
}

// The loop runs to the end without a break, which is what makes the last matching row win.
TCountryRows CountryRowsFor(std::int32_t countryKey, std::int32_t diallingCode) {
  int usa = -1, tones = -1, country = -1;
  for (int i = 0; i < kKnownCountryCount; ++i) {
    const TCountryDescription& c = KnownCountries[std::size_t(i)];
    if (c.Enum == kCountryUSA) usa = i;
    // Widening to 64 bits compares the two codes by value even if their signedness differs.
    if (std::int64_t(c.Code) == diallingCode) tones = i;
    if (c.Enum == countryKey) country = i;
  }
  // The tones row must be settled first, while country still shows whether its own search
  // succeeded. If only the country matches, at row 5, both become 5; if neither matches, both
  // become the USA row, or -1 when the table has none.
  if (tones < 0) tones = country >= 0 ? country : usa;
  if (country < 0) country = tones;
  return {country, tones};
}

int CodecForDiallingCode(std::uint32_t code) { return code == 1 || code == 81 || code == 852 ? 0 : 1; }

// Internal IP and call tones together give "internal IP or call progress tones"; no flags give an
// empty string.
QString RebootReasons(bool internalIP, bool externalIP, bool callTones) {
  QStringList r;
  if (internalIP) r << QStringLiteral("internal IP");
  if (externalIP) r << QStringLiteral("external IP");
  if (callTones) r << QStringLiteral("call progress tones");
  return r.join(QStringLiteral(" or "));
}

QString DuplicateServerWarning(const QStringList& dns, const QStringList& dhcpDns, const QStringList& ntp) {
  // The list is taken by value, so dropping blanks and sorting leave the caller's order alone.
  // Sorting and comparing both ignore case, which puts equal names side by side.
  auto hasDuplicate = [](QStringList l) {
    l.removeAll(QString());
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (int i = 1; i < l.size(); ++i)
      if (l[i - 1].compare(l[i], Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QStringList lines;
  // Each list is judged alone: one address used for both DNS and NTP is no duplicate.
  if (hasDuplicate(dns)) lines << QStringLiteral("Duplicate DNS Server address.");
  if (hasDuplicate(dhcpDns)) lines << QStringLiteral("Duplicate DHCP DNS Server address.");
  if (hasDuplicate(ntp)) lines << QStringLiteral("Duplicate NTP Server address.");
  return lines.join(QLatin1Char('\n'));
}

// The protocol is an index into kProxyProtocols; anything but the two SOCKS entries, even -1, gets
// 80.
int ProxyDefaultPort(int protocol) { return protocol == 1 || protocol == 2 ? 1080 : 80; }

// The flag starts true and turns false only for a port error; it means something only when a
// message is returned.
QString CheckProxyGroup(const QString& name, const QString& address, const QString& portText, bool& addressAtFault) {
  addressAtFault = true;
  if (address.trimmed().isEmpty()) return QStringLiteral("Please specify proxy server address for %1.").arg(name);
  // An empty or non-numeric port counts as 0, which is stored as it stands.
  bool ok = false;
  const qint64 port = portText.toLongLong(&ok);
  // "70000" and "-1" are refused here, while "abc" fails to parse and passes.
  if (ok && (port < 0 || port > 65535)) {
    addressAtFault = false;
    return QStringLiteral("Incorrect port number for %1 proxy server. It must be within 0-65535 range.").arg(name);
  }
  QString err;
  if (!IsValidHostName(address, err, ipMandatory)) return QStringLiteral("Invalid address: %1").arg(err);
  return QString();
}

// The account fields are checked before the rows, and an empty server list passes.
QString CheckTTSServers(const QString& password, const QString& confirm, const QString& user,
                        const std::vector<TTTSRow>& servers) {
  if (password != confirm) return QStringLiteral("TTS Password does not match!\nPlease, enter password again.");
  if (user == QLatin1String(kTTSFixedAccount))
    return QStringLiteral("%1 is prohibited user name for TTS server").arg(QLatin1String(kTTSFixedAccount));
  for (const TTTSRow& s : servers) {
    if (s.language.isEmpty()) return QStringLiteral("Please, specify TTS language.");
    if (s.voice.isEmpty()) return QStringLiteral("Please, specify TTS voice.");
    if (s.url.isEmpty()) return QStringLiteral("Please, specify TTS server URL.");
    TURL u(s.url);
    if (u.IsValid()) {
      if (u.SchemeId() != 0 && u.SchemeId() != 3)
        return QStringLiteral("Wrong URL scheme. Please, specify HTTP scheme for TTS server URL.");
    } else {
      // The parser's own reason goes first when it gives one, otherwise a general text takes its
      // place.
      return (u.Error().isEmpty() ? QStringLiteral("URL is invalid. ") : u.Error() + QLatin1Char(' ')) +
             QStringLiteral("Please, specify valid TTS server URL.");
    }
  }
  return QString();
}
