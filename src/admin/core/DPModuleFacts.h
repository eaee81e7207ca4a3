// What the plug-in servants read of the configuration modules, as plain values. Kept apart from
// the central lists: the module mirrors and the program's record ids are not read by one
// translation unit.
#pragma once

#include "core/DPSystemFacts.h"

namespace DPModuleFacts {
std::optional<TDPSystemFacts::TSip> Sip();
std::optional<QString> DomainName();
std::optional<std::int32_t> FirstRTPPort();
std::optional<std::int32_t> RTPPayload();
std::optional<std::int32_t> CallParkRange();
std::optional<bool> PhoneCertificateIsDefault();
QList<TDPSystemFacts::TLocation> Locations();
std::optional<QString> DefaultLocationTimeZone();
std::optional<QString> DefaultLocationName();
std::optional<std::int64_t> DefaultLocationID();
// The first page-server entry of the special dial plan.
std::optional<QString> PageServerExtension();
// Public address (dotted) and public SIP port of each media-relay network with port mapping and a
// public address.
QList<QPair<QString, std::int32_t>> MediaRelayAddresses();
}  // namespace DPModuleFacts
