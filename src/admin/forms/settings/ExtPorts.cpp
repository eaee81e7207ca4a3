#include "ExtPorts.h"

#include "common/IPDomainUtils.h"
#include "core/CentralServices.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"
#include "kdb/modules/NetworkConfig.h"

#include "IPC_IPSwitch.h"
#include "IPC_SystemTypes.h"
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort

#include <QStringList>

#include <cstring>

QString IPProtocolText(TIPProtocol p) {
  switch (p) {
    case TIPProtocol::UDP: return QStringLiteral("UDP");
    case TIPProtocol::TCP: return QStringLiteral("TCP");
    case TIPProtocol::TLS: return QStringLiteral("TLS");
  }
  return QString();
}

void TVelmSrvData::SetPort(TIPProtocol protocol, std::int32_t port) {
  Protocol = protocol;
  FirstPort = LastPort = port;
}

void TVelmSrvData::SetRange(TIPProtocol protocol, std::int32_t first, std::int32_t count) {
  Protocol = protocol;
  FirstPort = first;
  LastPort = first + count - 1;
}

QString TVelmSrvData::StrPorts() const {
  if (FirstPort >= LastPort) return QString::number(FirstPort);
  return QStringLiteral("%1 - %2").arg(FirstPort).arg(LastPort);
}

QString TVelmSrvData::StrIPs() const {
  QStringList l;
  for (const t_ip_address& a : ListOfIP) l << IPAddressToString(a);
  return l.join(QStringLiteral(", "));
}

QString TVelmSrvData::StrDescription() const {
  if (FirstPort >= LastPort) return QStringLiteral("port %1 used by %2").arg(FirstPort).arg(Name);
  return QStringLiteral("ports %1 - %2 used by %3").arg(FirstPort).arg(LastPort).arg(Name);
}

void GetVelmConnections(TAllVelmSrvData& data) {
  for (TVelmSrvData& d : data) d = TVelmSrvData();
  try {
    IPC_SC::t_velm_srv_address_list addrs;
    IPC_SC::t_velm_srv_address_list_Construct(&addrs);
    struct Release {
      IPC_SC::t_velm_srv_address_list* l;
      ~Release() { IPC_SC::t_velm_srv_address_list_Free(l); }
    } release{&addrs};
    SCAPPM_GetVelmSrvAddresses(&addrs);
    for (int i = 0; i < VELM_SRV_TOTAL; ++i) {
      const auto& a = addrs.srv_addresses[i].addr;
      data[std::size_t(i)].ListOfIP.assign(a.val, a.val + a.len);
    }
    auto& settings = KDB_Settings::SettingsModule();
    TVelmSrvData* d = data.data();

    d[VELM_SRV_RTP].Name = QStringLiteral("RTP");
    d[VELM_SRV_RTP].Enabled = true;
    d[VELM_SRV_RTP].SetRange(TIPProtocol::UDP, settings.rtp() ? settings.rtp()->first_port : 0, 1000);

    const auto* sip = settings.sip();
    d[VELM_SRV_SIP].Name = QStringLiteral("SIP");
    d[VELM_SRV_SIP].Enabled = true;
    d[VELM_SRV_SIP].SetPort(TIPProtocol::UDP, sip ? sip->UDP_Port : 0);
    const std::int32_t tcp = sip ? sip->TCP_Port : 0, tls = sip ? sip->TLS_Port : 0;
    d[VELM_SRV_SIP].ExtraInterfaces = {{tcp > 0, TIPProtocol::TCP, tcp}, {tls > 0, TIPProtocol::TLS, tls}};

    const auto* sbc = KDB_Network::NetworkConfiguration().sbc();
    d[VELM_SRV_ALG].Name = QStringLiteral("SBC");
    d[VELM_SRV_ALG].Enabled = true;
    d[VELM_SRV_ALG].Protocol = TIPProtocol::UDP;
    d[VELM_SRV_ALG].FirstPort = sbc ? sbc->rtp_start_port : 0;
    d[VELM_SRV_ALG].LastPort = sbc ? sbc->rtp_stop_port : 0;

    d[VELM_SRV_SQL].Name = QStringLiteral("MySQL");
    d[VELM_SRV_SQL].Enabled = true;
    d[VELM_SRV_SQL].SetPort(TIPProtocol::TCP, GetMySQLPort());

    d[VELM_SRV_XRPC].Name = QStringLiteral("User Interfaces");
    d[VELM_SRV_XRPC].Enabled = true;
    d[VELM_SRV_XRPC].SetRange(TIPProtocol::TCP, SCAPPM_GetApplPort(t_app_type(0)), 72);

    d[VELM_SRV_HTTP].Name = QStringLiteral("Web access");
    d[VELM_SRV_HTTP].Enabled = true;
    d[VELM_SRV_HTTP].SetPort(TIPProtocol::TCP, 80);

    d[VELM_SRV_DHCP].Name = QStringLiteral("DHCP");
    {
      t_dhcp_cfg dhcp;
      std::memset(static_cast<void*>(&dhcp), 0, sizeof dhcp);
      struct ReleaseDhcp {
        t_dhcp_cfg* c;
        ~ReleaseDhcp() { t_dhcp_cfg_Free(c); }
      } releaseDhcp{&dhcp};
      TDHCPManager::GetInstance().RetrieveDHCP(dhcp);
      d[VELM_SRV_DHCP].Enabled = dhcp.is_used;
    }
    d[VELM_SRV_DHCP].SetPort(TIPProtocol::UDP, 67);

    d[VELM_SRV_TFTP].Name = QStringLiteral("TFTP");
    d[VELM_SRV_TFTP].Enabled = settings.tftp() && settings.tftp()->internal_server;
    d[VELM_SRV_TFTP].SetPort(TIPProtocol::UDP, 69);

    d[VELM_SRV_NTP].Name = QStringLiteral("NTP");
    d[VELM_SRV_NTP].Enabled = true;
    d[VELM_SRV_NTP].SetPort(TIPProtocol::UDP, 123);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void ExternalConnectionsOf(const TAllVelmSrvData& data, TExternalConnections& list) {
  list.clear();
  list.reserve(18);
  for (const TVelmSrvData& d : data) {
    if (!d.Enabled) continue;
    const QString ips = d.StrIPs();
    const std::int32_t n = std::int32_t(d.ListOfIP.size());
    list.push_back({d.Name, IPProtocolText(d.Protocol), n, ips, d.StrPorts()});
    for (const TVelmSrvInterfaceData& x : d.ExtraInterfaces)
      if (x.Enabled) list.push_back({d.Name, IPProtocolText(x.Protocol), n, ips, QString::number(x.Port)});
  }
}

void GetExternalConnections(TExternalConnections& list) {
  TAllVelmSrvData data;
  GetVelmConnections(data);
  ExternalConnectionsOf(data, list);
}

bool ServicesCanConflict(const TVelmSrvData& a, const TVelmSrvData& b) {
  if (a.Protocol != b.Protocol) return false;
  for (const t_ip_address& x : a.ListOfIP)
    for (const t_ip_address& y : b.ListOfIP)
      if (IPAddressesEqual(x, y)) return true;
  return false;
}

bool PortRangeIsKosher(const TAllVelmSrvData& data, std::int32_t first, std::int32_t last, TVelmService target,
                       QString& conflict, TVelmServiceSet ignore) {
  const TVelmSrvData& t = data[std::size_t(target)];
  for (int i = 0; i < VELM_SRV_TOTAL; ++i) {
    const auto s = TVelmService(i);
    if (ignore.Contains(s) || s == target) continue;
    const TVelmSrvData& d = data[std::size_t(i)];
    if (!ServicesCanConflict(t, d)) continue;
    if (last >= d.FirstPort && d.LastPort >= first) {
      conflict = d.StrDescription();
      return false;
    }
  }
  return true;
}

bool PortRangeIsKosher(std::int32_t first, std::int32_t last, TVelmService target, QString& conflict,
                       TVelmServiceSet ignore) {
  TAllVelmSrvData data;
  GetVelmConnections(data);
  return PortRangeIsKosher(data, first, last, target, conflict, ignore);
}
