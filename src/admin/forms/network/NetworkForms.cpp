// The area's windows, registered with the window registry by class name at start-up.
#include "forms/network/FirewallAndNAT.h"
#include "forms/network/InterfaceInfo.h"
#include "forms/network/InterfacesView.h"
#include "forms/network/NetworkWrappers.h"
#include "forms/network/PingUtility.h"
#include "forms/network/RoutesView.h"

#include "core/WindowRegistry.h"

namespace {

const bool kNetworkRegistered = [] {
  RegisterNetworkWrappers();
  TWindowRegistry::Register(QStringLiteral("TfrmInterfacesView"), [](QWidget*) { return new TfrmInterfacesView; });
  TWindowRegistry::Register(QStringLiteral("TdlgInterfaceInfo"), [](QWidget*) { return new TdlgInterfaceInfo; });
  TWindowRegistry::Register(QStringLiteral("TfrmRoutesView"), [](QWidget*) { return new TfrmRoutesView; });
  TWindowRegistry::Register(QStringLiteral("TfrmPingUtility"), [](QWidget*) { return new TfrmPingUtility; });
  TWindowRegistry::Register(QStringLiteral("TfrmFirewallandnat"), [](QWidget*) { return new TfrmFirewallandnat; });
  return true;
}();

}  // namespace
