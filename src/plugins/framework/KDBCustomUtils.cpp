#include "KDBCustomUtils.h"

#include <algorithm>

#include "common/IPDomainUtils.h"

QString LoadAnsiText(TKDBDataValue* item, int maximum) {
  const QString s = item->asString();
  return maximum >= 0 ? s.left(maximum) : s;
}
void SaveAnsiText(TKDBDataValue* item, const QString& text) { item->setAsString(text); }
std::int32_t LoadInteger(TKDBDataValue* item) { return item->asInt(); }
void SaveInteger(TKDBDataValue* item, std::int32_t v) { item->setAsInt(v); }
bool LoadBoolean(TKDBDataValue* item) { return item->asBool(); }
void SaveBoolean(TKDBDataValue* item, bool v) { item->setAsBool(v); }

void LoadEndPoint(TKDBDataValue* item, TEndPoint& e) {
  e.URI = LoadAnsiText(item->Fields(QStringLiteral("Addr")), kDPURIMax);
  e.Port = static_cast<std::uint16_t>(item->Fields(QStringLiteral("Port"))->asInt() & 0xFFFF);
}

void SaveEndPoint(TKDBDataValue* item, const TEndPoint& e) {
  SaveAnsiText(item->Fields(QStringLiteral("Addr")), e.URI);
  SaveInteger(item->Fields(QStringLiteral("Port")), e.Port);
}

void LoadSIPProxy(TKDBDataValue* item, TSIPProxy& p) {
  p.MainProxySource = LoadEnumValue<ProxySourceEnum>(item->Fields(QStringLiteral("MainProxySource")));
  p.UseBackupProxy = LoadBoolean(item->Fields(QStringLiteral("UseBackupProxy")));
  LoadEndPoint(item->Fields(QStringLiteral("MainProxy")), p.MainProxy);
  LoadEndPoint(item->Fields(QStringLiteral("BackupProxy")), p.BackupProxy);
}

void SaveSIPProxy(TKDBDataValue* item, const TSIPProxy& p) {
  SaveEnumValue(item->Fields(QStringLiteral("MainProxySource")), p.MainProxySource);
  SaveBoolean(item->Fields(QStringLiteral("UseBackupProxy")), p.UseBackupProxy);
  SaveEndPoint(item->Fields(QStringLiteral("MainProxy")), p.MainProxy);
  SaveEndPoint(item->Fields(QStringLiteral("BackupProxy")), p.BackupProxy);
}

void LoadIPSettings(TKDBDataValue* item, TIPSettings& s) {
  s.Gateway = item->Fields(QStringLiteral("Gateway"))->asCardinal();
  s.SubnetMask = item->Fields(QStringLiteral("SubnetMask"))->asCardinal();
  s.DNS = LoadAnsiText(item->Fields(QStringLiteral("DNS")), kDPURIMax);
  s.SecondaryDNS = LoadAnsiText(item->Fields(QStringLiteral("SecondaryDNS")), kDPURIMax);
  s.NTP = LoadAnsiText(item->Fields(QStringLiteral("NTP")), kDPURIMax);
  s.Domain = LoadAnsiText(item->Fields(QStringLiteral("Domain")), kDPURIMax);
  s.TFTPSource = LoadEnumValue<TFTPServerSource>(item->Fields(QStringLiteral("TFTPFixed")));
  s.TFTPAddress = LoadAnsiText(item->Fields(QStringLiteral("TFTPAddress")), kDPURIMax);
}

void SaveIPSettings(TKDBDataValue* item, const TIPSettings& s) {
  item->Fields(QStringLiteral("Gateway"))->setAsCardinal(s.Gateway);
  item->Fields(QStringLiteral("SubnetMask"))->setAsCardinal(s.SubnetMask);
  SaveAnsiText(item->Fields(QStringLiteral("DNS")), s.DNS);
  SaveAnsiText(item->Fields(QStringLiteral("SecondaryDNS")), s.SecondaryDNS);
  SaveAnsiText(item->Fields(QStringLiteral("NTP")), s.NTP);
  SaveAnsiText(item->Fields(QStringLiteral("Domain")), s.Domain);
  SaveEnumValue(item->Fields(QStringLiteral("TFTPFixed")), s.TFTPSource);
  SaveAnsiText(item->Fields(QStringLiteral("TFTPAddress")), s.TFTPAddress);
}

void LoadVLAN(TKDBDataValue* item, TDeviceVLAN& v) {
  v.ID = LoadInteger(item->Fields(QStringLiteral("ID")));
  const QString circuits = LoadAnsiText(item->Fields(QStringLiteral("Circuits")));
  for (int k = 0; k < kVLANPorts; ++k)
    v.Circuits[k] = k + 1 < circuits.size() ? circuits[k + 1].unicode() : u'\0';
}

void SaveVLAN(TKDBDataValue* item, const TDeviceVLAN& v, int index) {
  SaveAnsiText(item->Fields(QStringLiteral("Name")), QString(QChar(u'A' + index)));
  SaveInteger(item->Fields(QStringLiteral("ID")), v.ID);
  QString circuits(index == 0 ? QStringLiteral("U") : QStringLiteral("E"));
  for (char16_t c : v.Circuits) {
    if (c == 0) break;
    circuits += QChar(c);
  }
  SaveAnsiText(item->Fields(QStringLiteral("Circuits")), circuits);
}

void LoadVLANSetup(TKDBDataValue* item, TDeviceVLANSetup& s) {
  s.Enabled = LoadBoolean(item->Fields(QStringLiteral("Enabled")));
  s.CoS = LoadInteger(item->Fields(QStringLiteral("CoS")));
  s.DSCP = LoadInteger(item->Fields(QStringLiteral("DSCP")));
  TKDBDataValue* vlans = item->Fields(QStringLiteral("VLANs"));
  const int n = static_cast<int>(std::min<std::uint32_t>(kVLANCount, vlans->ArraySize()));
  for (int i = 0; i < n; ++i) LoadVLAN(vlans->Items(i), s.VLANs[i]);
  for (int i = n; i < kVLANCount; ++i) s.VLANs[i] = DefaultVLAN(i);
}

void SaveVLANSetup(TKDBDataValue* item, const TDeviceVLANSetup& s) {
  SaveBoolean(item->Fields(QStringLiteral("Enabled")), s.Enabled);
  SaveInteger(item->Fields(QStringLiteral("CoS")), s.CoS);
  SaveInteger(item->Fields(QStringLiteral("DSCP")), s.DSCP);
  TKDBDataValue* vlans = item->Fields(QStringLiteral("VLANs"));
  for (int i = 0; i < kVLANCount; ++i) SaveVLAN(vlans->Items(i), s.VLANs[i], i);
}

void LoadIPAddress(TKDBDataValue* item, TdpIPAddressRec& a) {
  const quint32 ip = StringToNumIpAddr(item->asString());
  a = ip == 0 ? NoAddress() : IPv4Rec(ip);
}

void SaveIPAddress(TKDBDataValue* item, const TdpIPAddressRec& a) {
  if (a.version == 0) {
    item->setAsString(QString());
    return;
  }
  if (a.version != 4) throw EIP6NotSupported();
  item->setAsString(NumIpAddrToString(a.ip4));
}

void LoadFireFilter(TKDBDataValue* item, TTarnRMapleFireFilter& f) {
  f.Enabled = LoadBoolean(item->Fields(QStringLiteral("Enabled")));
  f.Name = LoadAnsiText(item->Fields(QStringLiteral("Name")), kFilterNameMax);
  f.Protocol = LoadInteger(item->Fields(QStringLiteral("Protocol")));
  f.IP_Range = LoadAnsiText(item->Fields(QStringLiteral("IPRange")), kFilterIPRangeMax);
  f.Port_Range = LoadAnsiText(item->Fields(QStringLiteral("PortRange")), kFilterPortRangeMax);
}

void SaveFireFilter(TKDBDataValue* item, const TTarnRMapleFireFilter& f) {
  SaveBoolean(item->Fields(QStringLiteral("Enabled")), f.Enabled);
  SaveAnsiText(item->Fields(QStringLiteral("Name")), f.Name);
  SaveInteger(item->Fields(QStringLiteral("Protocol")), f.Protocol);
  SaveAnsiText(item->Fields(QStringLiteral("IPRange")), f.IP_Range);
  SaveAnsiText(item->Fields(QStringLiteral("PortRange")), f.Port_Range);
}

void LoadFireFilterList(TKDBDataValue* item, TTarnRMapleFireFilterList& l) {
  l.Clear();
  const int n = static_cast<int>(item->ArraySize());
  for (int i = 0; i < n; ++i) LoadFireFilter(item->Items(i), *l.Add(std::make_unique<TTarnRMapleFireFilter>()));
}

void SaveFireFilterList(TKDBDataValue* item, const TTarnRMapleFireFilterList& l) {
  for (int k = 0; k < l.Count(); ++k) SaveFireFilter(item->Items(k), *l.FireFilter(k));
}

void LoadStaticRoute(TKDBDataValue* item, TTarnRMapleStaticRoute& r) {
  LoadIPAddress(item->Fields(QStringLiteral("Route")), r.Route);
  LoadIPAddress(item->Fields(QStringLiteral("Gateway")), r.Gateway);
  r.Subnet_NML = LoadInteger(item->Fields(QStringLiteral("Subnet")));
}

void SaveStaticRoute(TKDBDataValue* item, const TTarnRMapleStaticRoute& r) {
  SaveIPAddress(item->Fields(QStringLiteral("Route")), r.Route);
  SaveInteger(item->Fields(QStringLiteral("Subnet")), r.Subnet_NML);
  SaveIPAddress(item->Fields(QStringLiteral("Gateway")), r.Gateway);
}

void LoadStaticRouteList(TKDBDataValue* item, TTarnRMapleStaticRouteList& l) {
  l.Clear();
  const int n = static_cast<int>(item->ArraySize());
  for (int i = 0; i < n; ++i) LoadStaticRoute(item->Items(i), *l.Add(std::make_unique<TTarnRMapleStaticRoute>()));
}

void SaveStaticRouteList(TKDBDataValue* item, const TTarnRMapleStaticRouteList& l) {
  for (int k = 0; k < l.Count(); ++k) SaveStaticRoute(item->Items(k), *l.StaticRoute(k));
}
