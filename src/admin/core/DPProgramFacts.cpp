// The program's facts for the plug-in servants and the IP address collection.
#include "core/DPProgramFacts.h"

#include "core/CentralLists.h"
#include "core/ClusterStatus.h"
#include "core/DPSystemFacts.h"
#include "core/DPModuleFacts.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/SystemController.h"
#include "core/SystemServices.h"
#include "core/VelmConnection.h"
#include "core/VelmGroupsAll.h"
#include "uilib/router/SWR_Exports.h"

#include "IPC_Global.h"

#include <QHostAddress>

#include <memory>

namespace {

constexpr int kRightDevices = 7;

class TProgramFacts final : public TDPSystemFacts {
public:
  QList<TLocation> Locations() override { return DPModuleFacts::Locations(); }
  std::optional<TSip> Sip() override { return DPModuleFacts::Sip(); }
  std::optional<QString> DomainName() override { return DPModuleFacts::DomainName(); }
  std::optional<std::int32_t> FirstRTPPort() override { return DPModuleFacts::FirstRTPPort(); }
  std::optional<std::int32_t> RTPPayload() override { return DPModuleFacts::RTPPayload(); }
  std::optional<QString> VoiceMailExtension() override {
    TVelmSystemServiceList* services = CentralLists().SystemServices;
    if (!services) return std::nullopt;
    if (services->Count() == 0) LoadCentralLists();
    const TVelmSystemService* vm = services->GetFirstServiceByType(stVM);
    return vm ? std::optional<QString>(vm->Extension) : std::nullopt;
  }
  std::optional<QString> PageServerExtension() override { return DPModuleFacts::PageServerExtension(); }
  std::optional<QString> DefaultLocationTimeZone() override { return DPModuleFacts::DefaultLocationTimeZone(); }
  std::optional<std::int64_t> DefaultLocationID() override { return DPModuleFacts::DefaultLocationID(); }
  std::optional<std::int32_t> CallParkRange() override { return DPModuleFacts::CallParkRange(); }
  bool CanModifyDevices() override { return HasEditRight(kRightDevices); }
  QStringList AreaFiles(std::int32_t area) override {
    QStringList names;
    VelmTFTPGetFileList(QStringLiteral("/"), names, area);
    return names;
  }
  // The network group: none when this system has no role in one (or the group module holds no
  // group); the members in the group's order with their names and addresses. Server errors reach
  // the plug-in's call.
  std::optional<TGroup> Group() override {
    const int role = GetGroupRole();
    if (role == 0) return std::nullopt;
    TVelmGroupsAll& g = GlobalVelmGroup();
    if (!g.Local || !g.Group) return std::nullopt;
    TGroup out;
    out.Role = role;
    out.OwnMemberId = g.MyID();
    out.DefaultFailoverNodeId = g.Local->my_failover;
    if (KDB_VelmGroups::TVelmGroupMemberList* members = g.Group->Members())
      for (int i = 0; i < members->Count(); ++i) {
        const KDB_VelmGroups::TVelmGroupMember* m = members->GetItem(i);
        out.Nodes.append({m->member_id, m->name, m->address});
      }
    return out;
  }
  std::optional<bool> PhoneCertificateIsDefault() override { return DPModuleFacts::PhoneCertificateIsDefault(); }
  std::int32_t SystemType() override { return GetSystemType(); }
};

QString Dotted(std::uint32_t ip) { return QHostAddress(quint32(ip)).toString(); }

// The system's addresses for the IP address collection, read from the connected system.
class TProgramAddresses final : public TDPAddressSource {
public:
  std::int32_t SipUdpPort() override {
    const std::optional<TDPSystemFacts::TSip> sip = DPModuleFacts::Sip();
    return sip ? sip->UDP_Port : TDPSystemFacts::TSip{}.UDP_Port;
  }
  std::optional<QString> ClusterMainAddress() override {
    if (!AmIClusterMember()) return std::nullopt;
    TClasterStatus status;
    status.ReadStatus();
    return Dotted(status.ClusterMainIP());
  }
  // The system controller's external address when the connection knows the switch application,
  // else the connection's address of the SIP application; a failed lookup gives 0.
  QString ExternalAddress() override {
    std::uint32_t ip = 0;
    try {
      if (CurrentApplicationIP(AT_IPSWITCH) != 0) {
        IpDefaults d{};
        GetSystemExternalIP2(d);
        ip = d.ip;
      } else {
        ip = CurrentApplicationIP(AT_SIPAPP);
      }
    } catch (const std::exception&) {
      ip = 0;
    }
    return Dotted(ip);
  }
  QStringList RoutedInterfaceAddresses() override { return RoutedAddresses(false); }
  QList<QPair<QString, std::int32_t>> MediaRelayAddresses() override { return DPModuleFacts::MediaRelayAddresses(); }
};

}  // namespace

QStringList RoutedAddresses(bool lastInterfaceFirst) {
  QStringList out;
  SWR::BriefIfList list{};
  const std::unique_ptr<SWR::BriefIfList, void (*)(SWR::BriefIfList*)> freeList(&list, &SWR::BriefIfList_Free);
  SWR_Get_If_List(&list, SWR::IFT_ANY);
  for (std::uint32_t n = 0; n < list.ifs.len; ++n) {
    const SWR::BriefIfState& s = list.ifs.val[lastInterfaceFirst ? list.ifs.len - 1 - n : n];
    if (!s.ip_routing) continue;
    SWR::IfIpInfo info{};
    const std::unique_ptr<SWR::IfIpInfo, void (*)(SWR::IfIpInfo*)> freeInfo(&info, &SWR::IfIpInfo_Free);
    SWR_Get_If_IP_Info(&info, s.ifname ? s.ifname : "");
    for (std::uint32_t k = 0; k < info.addrs.len; ++k) out << Dotted(info.addrs.val[k].addr);
  }
  return out;
}

void InstallDPProgramFacts() {
  SetDPSystemFacts(std::make_shared<TProgramFacts>());
  SetDPAddressSource(std::make_shared<TProgramAddresses>());
}
