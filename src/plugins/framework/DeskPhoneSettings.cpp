#include "DeskPhoneSettings.h"

#include "common/IPDomainUtils.h"

std::uint32_t IPv4Of(const TdpIPAddressRec& a) {
  if (a.version == 0) return 0;
  if (a.version != 4) throw EIP6NotSupported();
  return a.ip4;
}

TdpIPAddressRec IPv4Rec(std::uint32_t ip) {
  TdpIPAddressRec r;
  r.version = 4;
  r.ip4 = ip;
  return r;
}

TdpIPAddressRec NoAddress() { return TdpIPAddressRec(); }

TDeviceVLAN DefaultVLAN(int index) {
  TDeviceVLAN v;
  v.ID = index == 0 ? 1 : -1;
  for (char16_t& c : v.Circuits) c = index == 0 ? u'U' : u'E';
  return v;
}

void DefaultVLANSetup(TDeviceVLANSetup& setup) {
  setup.Enabled = false;
  setup.CoS = 5;
  setup.DSCP = 0;
  for (int i = 0; i < kVLANCount; ++i) setup.VLANs[i] = DefaultVLAN(i);
}

// ---- firewall filters ----

namespace {

// A decimal number without sign or blanks.
bool parseNumber(const QString& text, int& value) {
  if (text.isEmpty() || text.size() > 9) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  value = text.toInt();
  return true;
}

QString withoutInversion(const QString& text) {
  return text.startsWith(QLatin1Char('!')) ? text.mid(1) : text;
}

// Fills the list's name into the first "%s" of a filter message.
QString forList(const QString& message, const QString& list) {
  QString m = message;
  const auto at = m.indexOf(QStringLiteral("%s"));
  if (at >= 0) m.replace(at, 2, list);
  return m;
}

}  // namespace

TTarnRMapleFireFilter* TTarnRMapleFireFilter::Clone(TTarnRMapleFireFilter* target) const {
  target->Enabled = Enabled;
  target->Name = Name;
  target->Protocol = Protocol;
  target->IP_Range = IP_Range;
  target->Port_Range = Port_Range;
  return target;
}

void TTarnRMapleFireFilter::Validate() const {
  if (Name.trimmed().isEmpty()) throw EFireFilterError(QStringLiteral("%s filter name is empty"));
  const QString ipMalformed = QStringLiteral("Invalid IP Address Range in %s filter \"") + Name + QLatin1Char('"');
  const QString range = withoutInversion(IP_Range);
  QString address = range;
  int prefix = -1;
  const auto slash = range.indexOf(QLatin1Char('/'));
  if (slash >= 0) {
    address = range.left(slash);
    if (!parseNumber(range.mid(slash + 1), prefix) || prefix < 1 || prefix > 31) throw EFireFilterError(ipMalformed);
  }
  const quint32 ip = StringToNumIpAddr(address);
  if (NumIpAddrToString(ip) != address) throw EFireFilterError(ipMalformed);
  if (prefix > 0) {
    QString reason;
    if (!IsValidNetwork(ip, NML2SubnetMask(prefix), reason, 0))
      throw EFireFilterError(ipMalformed + QStringLiteral(": ") + reason);
  }
  if (IgnorePortRange()) return;
  const QString portMalformed =
      QStringLiteral("Invalid Destination Port Range in %s filter \"") + Name + QLatin1Char('"');
  const QString ports = withoutInversion(Port_Range);
  const auto colon = ports.indexOf(QLatin1Char(':'));
  const QString first = colon >= 0 ? ports.left(colon) : ports;
  if (first.isEmpty()) return;
  int low = 0;
  if (!parseNumber(first, low) || low < 1 || low > 65535) throw EFireFilterError(portMalformed);
  if (colon >= 0) {
    int high = 0;
    if (!parseNumber(ports.mid(colon + 1), high) || high < 1 || high > 65535 || high <= low)
      throw EFireFilterError(portMalformed);
  }
}

TTarnRMapleFireFilter* TTarnRMapleFireFilterList::Add(std::unique_ptr<TTarnRMapleFireFilter> f) {
  items_.push_back(std::move(f));
  return items_.back().get();
}

TTarnRMapleFireFilterList* TTarnRMapleFireFilterList::Clone(TTarnRMapleFireFilterList* target) const {
  target->Clear();
  for (const auto& f : items_) f->Clone(target->Add(std::make_unique<TTarnRMapleFireFilter>()));
  return target;
}

void TTarnRMapleFireFilterList::Validate() const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TTarnRMapleFireFilter& f = *items_[i];
    if (!f.Enabled) continue;
    f.Validate();
    for (std::size_t j = i + 1; j < items_.size(); ++j)
      if (items_[j]->Enabled && items_[j]->Name.compare(f.Name, Qt::CaseInsensitive) == 0)
        throw EFireFilterError(QStringLiteral("Duplicate %s filters names"));
  }
}

QString FireFilterMessage(const EFireFilterError& e, const QString& list) { return forList(e.Message(), list); }

// ---- static routes ----

TTarnRMapleStaticRoute::TTarnRMapleStaticRoute() : Route(IPv4Rec(0)), Gateway(IPv4Rec(0)) {}

TTarnRMapleStaticRoute* TTarnRMapleStaticRoute::Clone(TTarnRMapleStaticRoute* target) const {
  target->Route = Route;
  target->Subnet_NML = Subnet_NML;
  target->Gateway = Gateway;
  return target;
}

void TTarnRMapleStaticRoute::Validate(int indx) const {
  if (Subnet_NML < 1 || Subnet_NML > 31)
    throw EStaticRouteError(QStringLiteral("Invalid subnet mask length \"%1\" in static route #%2").arg(Subnet_NML).arg(indx));
  QString reason;
  if (!IsValidNetwork(IPv4Of(Route), NML2SubnetMask(Subnet_NML), reason, nwCheckSpecial))
    throw EStaticRouteError(QStringLiteral("Static route #%1: %2").arg(indx).arg(reason));
  if (!IsValidHostIP(IPv4Of(Gateway), reason, ipMandatory))
    throw EStaticRouteError(QStringLiteral("Gateway of static route #%1: %2").arg(indx).arg(reason));
}

TTarnRMapleStaticRoute* TTarnRMapleStaticRouteList::Add(std::unique_ptr<TTarnRMapleStaticRoute> r) {
  items_.push_back(std::move(r));
  return items_.back().get();
}

TTarnRMapleStaticRouteList* TTarnRMapleStaticRouteList::Clone(TTarnRMapleStaticRouteList* target) const {
  target->Clear();
  for (const auto& r : items_) r->Clone(target->Add(std::make_unique<TTarnRMapleStaticRoute>()));
  return target;
}

void TTarnRMapleStaticRouteList::Validate() const {
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->Validate(static_cast<int>(i));
}
