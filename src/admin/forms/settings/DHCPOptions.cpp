#include "DHCPOptions.h"

#include "common/IPDomainUtils.h"

#include <QStringList>

namespace {

// The rows of the DNS and of the NTP servers; linking the first of either links its kind.
constexpr int dhcpDNSOptions[] = {1, 2, 3};
constexpr int dhcpNTPOptions[] = {5, 6, 7};
constexpr int dhcpLinkableOptions[] = {dhcpDNSOptions[0], dhcpNTPOptions[0]};

}  // namespace

void TDHCPOptions::SetOptionLinked(int row, bool on) {
  FRows.at(std::size_t(row)).SetLinked(on);
  const auto link = [&](const int(&rows)[3]) {
    for (int r : rows) FRows[std::size_t(r)].SetLinked(on);
  };
  if (row == dhcpLinkableOptions[0]) link(dhcpDNSOptions);
  else if (row == dhcpLinkableOptions[1]) link(dhcpNTPOptions);
}

void TDHCPOptions::SyncOption(int row, const QString& text) {
  if (OptionLinked(row)) SetOptionValue(row, text);
}

quint32 TDHCPOptions::DefRouter() const {
  const QString t = OptionValue(rowRouter).trimmed();
  return t.isEmpty() ? 0 : StringToNumIpAddr(t);
}

QString TDHCPOptions::Join(int first) const {
  QStringList parts;
  for (int row = first; row < first + 3; ++row)
    if (!OptionValue(row).isEmpty()) parts << OptionValue(row);
  return parts.join(QLatin1Char(','));
}

void TDHCPOptions::Split(int first, QString list) {
  for (int row = first; row < first + 3; ++row) {
    QString item;
    while (item.isEmpty() && !list.isEmpty()) {
      const int comma = list.indexOf(QLatin1Char(','));
      item = (comma < 0 ? list : list.left(comma)).trimmed();
      list = comma < 0 ? QString() : list.mid(comma + 1);
    }
    SetOptionValue(row, item);
  }
}

QString TDHCPOptions::OptionNumber(int row) {
  switch (row) {
    case 0: return QStringLiteral("3");
    case 1: return QStringLiteral("6");
    case 4: return QStringLiteral("15");
    case 5: return QStringLiteral("42");
    case 8: return QStringLiteral("66");
    default: return QString();
  }
}

QString TDHCPOptions::OptionName(int row) {
  static const char* const kNames[kRows] = {"Router (Default Gateway)", "Primary DNS Server", "Secondary DNS Server",
                                            "Tertiary DNS Server",      "Default Domain",     "Primary NTP Server",
                                            "Secondary NTP Server",     "Tertiary NTP Server", "TFTP Server"};
  return row >= 0 && row < kRows ? QLatin1String(kNames[row]) : QString();
}

TDHCPRange DHCPDefaultRange(quint32 mainIP) {
  const quint32 net = mainIP & 0xFFFFFF00u;
  const quint32 a = mainIP & 0xFFu;
  if (a < 100 || a > 200) return {net | 100u, net | 200u};
  if (a >= 128) return {net | 1u, net | (a - 1)};
  return {net | (a + 1), net | 254u};
}

void SplitLease(quint32 t, int& days, int& hours, int& minutes) {
  if (t == 0) {
    days = 2;
    return;
  }
  minutes = int((t / 60) % 60);
  hours = int((t / 3600) % 24);
  days = int(t / 86400);
}

quint32 LeaseSeconds(int days, int hours, int minutes) {
  return quint32(days) * 86400u + quint32(hours) * 3600u + quint32(minutes) * 60u;
}

TDHCPGatewayCheck CheckDHCPGateway(quint32 router, quint32 mainIP, quint32 gateway, quint32 mask) {
  if (!IPsAreInTheSameSubnet(router, mainIP, mask) || router == 0)
    return {2, QStringLiteral("Default Gateway must be on the same network as the main IP")};
  if (gateway != 0 && gateway != router)
    return {1, QStringLiteral("Your Default Gateway for DHCP is not the same as generic Default Gateway")};
  return {};
}

QString CheckDHCPScope(quint32 mask, quint32 first, quint32 last, quint32 mainIP, bool hasRTP, quint32 rtp,
                       quint32 router) {
  const quint32 inverted = ~mask;
  if (mask == 0 || mask == 0xFFFFFFFFu || (inverted & (inverted + 1)) != 0) return QStringLiteral("Wrong DHCP subnet mask");
  QString err;
  if (!IsValidHostIP(first, mask, err, 0)) return QStringLiteral("Error in %1: %2").arg(QStringLiteral("DHCP Starting Address"), err);
  if (!IsValidHostIP(last, mask, err, 0)) return QStringLiteral("Error in %1: %2").arg(QStringLiteral("DHCP Ending Address"), err);
  if (!IPsAreInTheSameSubnet(mainIP, first, mask)) return QStringLiteral("Main IP and starting DHCP IP belong to different subnets");
  if (last < first) return QStringLiteral("Starting DHCP IP must be less or equal than Ending DHCP IP");
  if (!IPsAreInTheSameSubnet(first, last, mask)) return QStringLiteral("Starting and ending DHCP IP belong to different subnets");
  if (hasRTP && rtp == router) return QStringLiteral("Your Default Gateway for DHCP is the same as RTP IP");
  return QString();
}
