// What the policy windows reach outside the area. The "Firewall and NAT" button opens the window
// the main window opens for its service-protection action, found by window class in the window
// registry: it is enabled only once that window is registered.
#pragma once

#include <QString>

class QWidget;

namespace SPM {

inline const QString kSPMFirewallWindowClass = QStringLiteral("TfrmFirewallandnat");

// Whether the connected model has firewall and NAT and its window is registered.
bool SPMFirewallAndNATAvailable();
// Opens (or brings to front) the firewall window; null when it is not registered.
QWidget* SPMOpenFirewallAndNAT(QWidget* owner);

}  // namespace SPM
