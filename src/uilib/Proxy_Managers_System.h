// Managers of the system-level areas: the IP switch's DHCP server, line calibration, groups of
// systems, and the two holders of the system's PSTN module layout.
#pragma once

#include <cstdint>
#include <memory>

#include "IPC_IPSwitch_Interfaces.h"
#include "IPC_PSTN_resource_Interfaces.h"
#include "IPC_Phone_Interfaces.h"
#include "IPC_VelmGroups_Interfaces.h"
#include "KDB_VelmGroups.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/pstn/PSTN_Resource.h"

enum Proxy_App_System : int {
  kProxyAppTDM = 1,
  kProxyAppIPSwitch = 2,
  kProxyAppCAS = 12,
  kProxyAppVelmGate = 40,
};

class IPSwitchIface : public Single_Stub_Manager<IPC_IPSwitch::Management_client_stub, kProxyAppIPSwitch> {
  using Single_Stub_Manager::Single_Stub_Manager;
};

class PhoneManager : public Single_Stub_Manager<IPC_Phone::Calibration_client_stub, kProxyAppCAS> {
  using Single_Stub_Manager::Single_Stub_Manager;
};

// Groups of systems: the group and its operations on the group service, then the groups
// configuration's publisher on the data manager.
class GroupsManager {
 public:
  explicit GroupsManager(ConnectionStubHolder* holder);
  IPC_VelmGroups::VelmGroup_client_stub& group() { return group_; }
  IPC_VelmGroups::VelmGroupOperations_client_stub& operations() { return operations_; }
  IPC__VelmGroups_Publisher::VelmGroups_Write_client_stub& config() { return config_; }

 private:
  IPC_VelmGroups::VelmGroup_client_stub group_;
  IPC_VelmGroups::VelmGroupOperations_client_stub operations_;
  IPC__VelmGroups_Publisher::VelmGroups_Write_client_stub config_;
};

// The TDM application's module layout, read when the manager is built and again on Refresh.
class PSTN_Layout_Manager {
 public:
  // Binds the stub and reads the layout through member `layout_member` (1 or 3); throws what the
  // call throws.
  PSTN_Layout_Manager(ConnectionStubHolder* holder, int layout_member);
  // Reads the layout again; the held copy is replaced only when the read succeeded.
  void Refresh();
  const PSTN_Resources& GetResources() const { return *resources_; }
  void GetModulesInfoList(t_module_info_list* out) { stub_.GetModulesInfo(out); }
  std::int32_t InterfaceCount(std::int32_t kind) const { return resources_->InterfaceCount(kind); }
  std::int32_t GetSlotCount() const { return resources_->GetSlotCount(); }
  static std::int32_t BoardOffset(std::int32_t previous, std::int32_t kind) {
    return PSTN_Resources::BoardOffset(previous, kind);
  }

 private:
  IPC_PSTN_resource::PSTN_resource_client_stub stub_;
  int layout_member_;
  std::unique_ptr<PSTN_Resources> resources_;
};

// The system-area view: the layout of member 1, read again on request.
class UIPSTNManager : public PSTN_Layout_Manager {
 public:
  explicit UIPSTNManager(ConnectionStubHolder* holder) : PSTN_Layout_Manager(holder, 1) {}
};
// The hardware view: the layout of member 3, kept as long as the holder.
class PSTNMgr : public PSTN_Layout_Manager {
 public:
  explicit PSTNMgr(ConnectionStubHolder* holder) : PSTN_Layout_Manager(holder, 3) {}
};
