// The network module the program uses: every reload of the border controller's settings is
// announced to all windows.
#pragma once

#include "KDBMirror_Network.h"

namespace KDB_Network {

class TNetworkConfiguration : public TNetworkModule {
public:
  static constexpr const char* KDBClassName = "TNetworkConfiguration";

protected:
  TNetworkConfiguration() = default;
  void InitSingleton() override;
};

// Change messages by variable, in variable order.
inline constexpr std::array<std::uint16_t, 1> kNetworkNotifyMsgs = {2351};

// The module (made, and fully loaded, on first use).
TNetworkConfiguration& NetworkConfiguration();

// Registers the module (once).
void RegisterNetworkModule();

}  // namespace KDB_Network
