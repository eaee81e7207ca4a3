/*
 * Hands out six module singletons and registers the program's configuration modules with
 * TKDBModulesList. The accessors just forward to TSingleton::Instance and do not register anything
 * themselves. The local register functions each guard their work with their own once_flag, so they
 * can be called singly or through RegisterConfigurationModules. That last function also calls the
 * register functions of the other module namespaces.
 */
#include "ConfigurationModules.h"

#include "CallRouting.h"
#include "GlobalCircuits.h"
#include "GlobalSettings.h"
#include "GlobalVelmSlaves.h"
#include "NetworkConfig.h"
#include "SPMDbModule.h"
#include "SipProfiles.h"
#include "kdb/VelmGroups.h"

#include <mutex>

KDB_MfR2::TMfR2Module& MfR2Module() { return TSingleton::Instance<KDB_MfR2::TMfR2Module>(); }
KDB_Isdn::TIsdnModule& IsdnModule() { return TSingleton::Instance<KDB_Isdn::TIsdnModule>(); }
KDB_Cas::TCasModule& CasModule() { return TSingleton::Instance<KDB_Cas::TCasModule>(); }
KDB_Acd::TAcdModule& AcdModule() { return TSingleton::Instance<KDB_Acd::TAcdModule>(); }
KDB_ConfServerSettings::TConfServerSettingsModule& ConfServerSettingsModule() {
  return TSingleton::Instance<KDB_ConfServerSettings::TConfServerSettingsModule>();
}
KDB_Webchat::TWebchatModule& WebchatModule() { return TSingleton::Instance<KDB_Webchat::TWebchatModule>(); }

void RegisterPstnProtocolModules() {
  // A second thread waits here until the first has finished registering. If registration throws,
  // the flag stays unset and the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    TKDBModulesList::Get().RegisterModule<KDB_MfR2::TMfR2Module>();
    TKDBModulesList::Get().RegisterModule<KDB_Isdn::TIsdnModule>();
    TKDBModulesList::Get().RegisterModule<KDB_Cas::TCasModule>();
  });
}

void RegisterAcdModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<KDB_Acd::TAcdModule>(); });
}

void RegisterConfServerSettingsModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<KDB_ConfServerSettings::TConfServerSettingsModule>(); });
}

void RegisterWebchatModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<KDB_Webchat::TWebchatModule>(); });
}

// The sequence of calls sets the order of the modules in the registry, so a new module's call must
// go in at its intended place.
void RegisterConfigurationModules() {
  KDB_VelmGroups::RegisterVelmGroupsClasses();
  KDB_VelmSlaves::RegisterVelmSlavesClasses();
  KDB_SipProfiles::RegisterSipProfilesModule();
  RegisterPstnProtocolModules();
  KDB_Settings::RegisterSettingsModule();
  RegisterAcdModule();
  KDB_Network::RegisterNetworkModule();
  RegisterConfServerSettingsModule();
  RegisterWebchatModule();
  KDB_Circuits::RegisterCircuitsClasses();
  KDB_SPMDb::RegisterSPMDbModule();
  KDB_CallRouting::RegisterCallRoutingClasses();
}
