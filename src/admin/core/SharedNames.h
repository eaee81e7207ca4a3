// Names that several windows show for a value of a system type: transports and protocols of a
// registration, system-service kinds, call distributions. Empty for a value without a name.
#pragma once

#include <QString>

QString TransportTypeName(int transport);        // "N/A", "TCP", "UDP", "TLS"
QString ProtocolTypeName(int protocol);          // "Undefined", "TEL", "SIP", "VelmIE", "DEBUG"
QString SystemServiceName(int serviceType);      // "Operator" ... "Outbound Single Instance Campaign"
QString CallDistributionName(int distribution);  // "Ring All" ... "Global Longest Idle"
