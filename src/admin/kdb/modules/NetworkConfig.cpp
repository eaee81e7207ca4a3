/*
 * Sets the network module to compare before saving and to announce its changes, and registers it
 * once however often registration is called.
 */
#include "NetworkConfig.h"

#include <mutex>

namespace KDB_Network {

void TNetworkConfiguration::InitSingleton() {
  TNetworkModule::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kNetworkNotifyMsgs;
}

TNetworkConfiguration& NetworkConfiguration() { return TSingleton::Instance<TNetworkConfiguration>(); }

void RegisterNetworkModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<TNetworkConfiguration>(); });
}

}  // namespace KDB_Network
