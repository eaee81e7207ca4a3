// Managers of the system-control families that the common manager list does not hold: the
// redundancy view of the user registration manager.
#pragma once

#include "IPC_LoginUser_server_Interfaces.h"
#include "uilib/Proxy_Managers.h"

// Application index of the user registration manager's channel.
inline constexpr int kProxyAppURM = 8;

// The client-login interface of the user registration manager: login counters and the
// switch-box commands that move registrations between a system and its failover partner.
class RedundancyManager
    : public Single_Stub_Manager<IPC_LoginUser_server::IClientLoginServer_client_stub, kProxyAppURM> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
