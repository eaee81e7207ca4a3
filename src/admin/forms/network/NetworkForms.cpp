// The area's windows, registered with the window registry by class name at start-up.
#include "forms/network/FirewallAndNAT.h"
#include "forms/network/FirewallAndNAT2.h"
#include "forms/network/InterfaceInfo.h"
#include "forms/network/InterfacesView.h"
#include "forms/network/NetworkWrappers.h"
#include "forms/network/PingUtility.h"
#include "forms/network/RoutesView.h"
#include "forms/network/VPNConfig.h"
#include "forms/network/VPNTunnels.h"

#include "core/VelmConnection.h"
#include "core/WindowRegistry.h"
#include "qtvcl/MdiFrame.h"

namespace {

// The lambda runs when this constant is initialised, so the registrations need no call from
// elsewhere; the returned true only gives the constant a value.
const bool kNetworkRegistered = [] {
  RegisterNetworkWrappers();
  TWindowRegistry::Register(QStringLiteral("TfrmInterfacesView"), [](QWidget*) { return new TfrmInterfacesView; });
  TWindowRegistry::Register(QStringLiteral("TdlgInterfaceInfo"), [](QWidget*) { return new TdlgInterfaceInfo; });
  TWindowRegistry::Register(QStringLiteral("TfrmRoutesView"), [](QWidget*) { return new TfrmRoutesView; });
  TWindowRegistry::Register(QStringLiteral("TfrmPingUtility"), [](QWidget*) { return new TfrmPingUtility; });
  // "Service Protection" is the "Network Security" window on system types 8 and 9.
  TWindowRegistry::Register(QStringLiteral("TfrmFirewallandnat"), [](QWidget*) -> QWidget* {
    // Asked inside the creator, so the system type counts at each opening of the window, not at
    // start-up. Type 8 or 9 goes on to the other window class, any other type returns here.
    const std::int32_t t = GetSystemType();
    if (t != 8 && t != 9) return new TfrmFirewallandnat;
    // An open window of the other class is brought forward instead of adding a second one; null
    // then says that no new widget was made.
    if (QWidget* open = qtvcl::MdiFrame::Find("TfrmFirewallandnat2")) {
      qtvcl::MdiFrame::Show(open);
      return nullptr;
    }
    return new TfrmFirewallandnat2;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmVPN"), [](QWidget*) { return new TfrmVPN; });
  TWindowRegistry::Register(QStringLiteral("TfrmVPNTunnels"), [](QWidget*) { return new TfrmVPNTunnels; });
  TWindowRegistry::Register(QStringLiteral("TfrmVPNLog"), [](QWidget*) { return new TfrmVPNLog; });
  // This creator makes a new window at each call; the look for an open one is only in the entry
  // above.
  TWindowRegistry::Register(QStringLiteral("TfrmFirewallandnat2"), [](QWidget*) { return new TfrmFirewallandnat2; });
  return true;
}();

}  // namespace
