// The program's facts for the plug-in servants and the IP address collection.
#include "core/DPProgramFacts.h"

#include "core/CentralLists.h"
#include "core/DPSystemFacts.h"
#include "core/DPModuleFacts.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/SystemServices.h"
#include "core/VelmConnection.h"
#include "core/VelmGroupsAll.h"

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
  std::optional<std::int32_t> CallParkRange() override { return DPModuleFacts::CallParkRange(); }
  bool CanModifyDevices() override { return HasEditRight(kRightDevices); }
  QStringList AreaFiles(std::int32_t area) override {
    QStringList names;
    VelmTFTPGetFileList(QStringLiteral("/"), names, area);
    return names;
  }
  // The network group: none when this system has no role in one (or the group module cannot be
  // read); the members in the group's order with their names and addresses.
  std::optional<TGroup> Group() override {
    try {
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
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  std::optional<bool> PhoneCertificateIsDefault() override { return DPModuleFacts::PhoneCertificateIsDefault(); }
  std::int32_t SystemType() override { return GetSystemType(); }
};

}  // namespace

void InstallDPProgramFacts() { SetDPSystemFacts(std::make_shared<TProgramFacts>()); }
