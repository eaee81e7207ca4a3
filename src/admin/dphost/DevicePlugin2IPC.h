// Conversions between the plug-in value types and the server's record types (host side only).
#pragma once

#include <cstdint>

#include "AdminKitExport.h"
#include "common/LocalServerRecords.h"
#include "plugins/sdk/DevicePluginSDK.h"

// Server enumerations the conversions map to (values of the server's records).
enum TIPCProtocolType : std::int32_t { ProtocolTypeNonSet = 0, TEL = 1, SIP = 2, CLIENT_UI = 3, DEBUG_PHN = 4 };
enum TIPCDeviceDisplayType : std::int32_t { ddtNone = 0, ddtDigitsOnly = 1, ddtAlphanum = 2 };

// DB_ID as box id in the high 32 bits and database id in the low 32 bits.
VELM_ADMINKIT_EXPORT std::int64_t DBID_IPC2DP(const DB_ID& id);
VELM_ADMINKIT_EXPORT DB_ID DBID_DP2IPC(std::int64_t id);
VELM_ADMINKIT_EXPORT TdpIPAddressRec IPAddress_IPC2DP(const t_ip_address& a);
VELM_ADMINKIT_EXPORT t_ip_address IPAddress_DP2IPC(const TdpIPAddressRec& a);
VELM_ADMINKIT_EXPORT TdpMACAddress MACAddress_IPC2DP(const t_ethernet_address& a);
VELM_ADMINKIT_EXPORT t_ethernet_address MACAddress_DP2IPC(const TdpMACAddress& a);
// Unknown values give -1 towards the server and 255 towards the plug-ins.
VELM_ADMINKIT_EXPORT std::int32_t ProtocolType_DP2IPC(std::uint8_t p);
VELM_ADMINKIT_EXPORT std::uint8_t ProtocolType_IPC2DP(std::int32_t p);
VELM_ADMINKIT_EXPORT std::int32_t DeviceDisplayType_DP2IPC(std::uint8_t t);
VELM_ADMINKIT_EXPORT std::uint8_t DeviceDisplayType_IPC2DP(std::int32_t t);
