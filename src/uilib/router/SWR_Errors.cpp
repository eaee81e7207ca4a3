#include "uilib/router/SWR_Errors.h"

#include <cstdio>
#include <iterator>

#include "uilib/ExceptionDll.h"

namespace {

// By code; the codes 51 and 52 name no failure of their own and keep the generic text.
const char* const kErrorTexts[] = {
    "??NO ERROR??",
    "Not enough memory to process the request",
    "No interface with the given name",
    "Requested interface speed is not supported",
    "Interface is not capable of auto speed detection",
    "Duplex mode selection is not supported",
    "Reset operation is not supported for the interface",
    "Interface is not in routing mode",
    "Interface is not in bridging mode",
    "Interface is in bridging mode",
    "Interface is in routing mode",
    "Bridging is not supported by the interface",
    "Routing not supported by the interface",
    "Interface with this name is not available for this IP gateway",
    "Bad IP address for an interface",
    "This IP address is already configured for another interface",
    "This IP network is already configured for an interface",
    "There's no such IP address",
    "No such routing table",
    "No such IP gateway",
    "Bad IP network prefix specification",
    "Bad next-hop IP address",
    "No such IP route",
    "Cannot save configuration",
    "Port has no power control",
    "Bad max packet size",
    "Bad line protocol for the interface",
    "Interface is not in PPP mode",
    "Interface or line protocol does not support keepalives",
    "Bad value for a PPP parameter",
    "Not a Point-to-Point interface",
    "No such Firewall/NAT table",
    "No such output interface",
    "Bad Firewall/NAT table type",
    "Bad name for Firewall/NAT table",
    "Same output interface specified twice",
    "Malformed or incorrect Firewall/NAT rule",
    "VPN Disabled",
    "No VPN IKE Peers have been configured",
    "VPN IKE Peer not found",
    "VPN IKE Peer duplicate tag found",
    "No VPN IPSec Tunnel have been configured",
    "VPN IPSec Tunnel not found",
    "VPN IPSec Tunnel duplicate tag found",
    "Invalid IP address configured for WAN IP address",
    "Invalid IP address configured for IKE Phase 1 Local WAN IP address",
    "Invalid IP address configured for IKE Phase 1 Remote WAN IP address",
    "Invalid IP address/mask combo",
    "Invalid IP address/mask combo configured for IKE Phase 2 Local ID.",
    "Invalid IP address/mask combo configured for IKE Phase 2 Remote ID.",
    "Interface is in bridging mode, cannot assign IP settings",
    "Unknown Error",
    "Unknown Error",
    "Intranet/Extranet could not be executed as configured",
    "At least one IKE peer must be of type IPv4",
    "In Main Mode, both IKE peers must be of type IPv4",
    "Phase 1 proposal not found",
    "There are no phase 1 proposals configured",
    "Phase 1 proposal duplicate tag found",
    "Phase 2 proposal not found",
    "There are no phase 2 proposals configured",
    "Phase 2 proposal duplicate tag found",
    "Not an VelmHeron",
    "IPSec Tunnel enable status is unclear",
    "Interface is not in PPPoE mode",
    "Interface is in PPPoE mode",
    "PPPoE is not supported by the interface",
    "Class of Service (802.1p based traffic prioritization) for RTP is not supported",
    "Quality of Service (DSCP based traffic prioritization) for RTP is not supported",
    "Interface is in 802.1p prioritization mode",
    "Interface is not in 802.1p prioritization mode",
    "Ethernet 1 and Ethernet 2 interfaces could not be configured",
    "Invalid IP Address",
    "ICMP Echo response not received",
    "Could not get IPSec SAs from the kernel",
    "Could not reset IPSec SA counters",
    "Could not set Class of Service",
    "Invalid list",
};
static_assert(std::size(kErrorTexts) == 78);

const char* const kSvcPrtTexts[] = {
    "??NO ERROR??",
    "General error",
    "No script",
    "Script syntax error",
    "Script custom error",
    "Protection services table undefined",
    "Unsufficient number of columns in Protection services table",
    "Unsufficient number of data in Protection services table",
    "Unsufficient number of dependencies in Protection services table",
    "Protection services data undefined",
    "Unsufficient number of source networks in Protection services table",
    "Unsufficient number of subnetworks of source networks in Protection services table",
    "Unsufficient number of ip addresses in Protection services table",
    "Unsufficient number of services in Protection services table",
    "Unsufficient number of data for services in Protection services table",
    "Service protection is busy",
    "Service protection availability check is timed out",
};
static_assert(std::size(kSvcPrtTexts) == 17);

template <std::size_t N>
const char* text_of(const char* const (&table)[N], std::int32_t code) {
  return code < 0 || std::size_t(code) >= N ? "Unknown Error" : table[code];
}

}  // namespace

const char* SWR_ErrorText(std::int32_t code) { return text_of(kErrorTexts, code); }
const char* SWR_SvcPrtErrorText(std::int32_t code) { return text_of(kSvcPrtTexts, code); }

void SWR_ReportError(std::int32_t code) {
  if (code != 0) PassExceptionToHost(SWR_ErrorText(code), dxLogical, nullptr);
}

void SWR_ReportSvcPrtError(std::int32_t code) {
  if (code != 0) PassExceptionToHost(SWR_SvcPrtErrorText(code), dxLogical, nullptr);
}

void SWR_ReportTableError(std::int32_t code, std::uint32_t row) {
  if (code == 0) return;
  if (row == 0) {
    SWR_ReportError(code);
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "Routing error in row %u: %s", row, SWR_ErrorText(code));
  PassExceptionToHost(text, dxLogical, nullptr);
}
