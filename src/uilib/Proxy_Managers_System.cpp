#include "uilib/Proxy_Managers_System.h"

#include <cstring>

#include "xrpc/XRPC_Free.h"

GroupsManager::GroupsManager(ConnectionStubHolder* holder)
    : group_(proxy_connection(holder, kProxyAppVelmGate)),
      operations_(proxy_connection(holder, kProxyAppVelmGate)),
      config_(proxy_connection(holder, kProxyAppDataManager)) {}

PSTN_Layout_Manager::PSTN_Layout_Manager(ConnectionStubHolder* holder, int layout_member)
    : stub_(proxy_connection(holder, kProxyAppTDM)), layout_member_(layout_member) {
  Refresh();
}

void PSTN_Layout_Manager::Refresh() {
  t_pstn_system system;
  std::memset(static_cast<void*>(&system), 0, sizeof system);
  if (layout_member_ == 3)
    stub_.PstnSystemQuery3(&system);
  else
    stub_.GetPstnSystem(&system);
  auto fresh = std::make_unique<PSTN_Resources>(system);
  t_pstn_system_Free(&system);
  resources_ = std::move(fresh);
}
