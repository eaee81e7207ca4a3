#include "core/DPModuleFacts.h"

#include "CallRouting.h"
#include "GlobalSettings.h"
#include "NetworkConfig.h"
#include "core/CentralModuleLookups.h"

#include <QHostAddress>

namespace DPModuleFacts {

QList<QPair<QString, std::int32_t>> MediaRelayAddresses() {
  QList<QPair<QString, std::int32_t>> out;
  const KDB_Network::RTP_SBC_Config* sbc = KDB_Network::NetworkConfiguration().sbc();
  if (!sbc || !sbc->networks) return out;
  for (int i = 0; i < sbc->networks->Count(); ++i) {
    const KDB_Network::RTP_SBC_Network* n = sbc->networks->GetItem(i);
    if (n->pmap_is_enabled && n->pmap_ip != 0)
      out.append({QHostAddress(quint32(n->pmap_ip)).toString(), std::int32_t(n->pmap_sip_port)});
  }
  return out;
}

std::optional<TDPSystemFacts::TSip> Sip() {
  const auto* s = KDB_Settings::SettingsModule().sip();
  if (!s) return std::nullopt;
  TDPSystemFacts::TSip r;
  r.UDP_Port = s->UDP_Port;
  r.UDP_Port2 = s->UDP_Port2;
  r.TCP_Port = s->TCP_Port;
  r.TLS_Port = s->TLS_Port;
  r.RegExpTime = s->RegExpTime;
  r.SubsExpTime = s->SubsExpTime;
  r.MinRegInterval = s->MinRegInterval;
  r.ConfigSubdir = s->ConfigSubdir;
  return r;
}

std::optional<QString> DomainName() {
  const auto* c = KDB_Settings::SettingsModule().company_addr();
  return c ? std::optional<QString>(c->DomainName) : std::nullopt;
}

std::optional<std::int32_t> FirstRTPPort() {
  const auto* r = KDB_Settings::SettingsModule().rtp();
  return r ? std::optional<std::int32_t>(r->first_port) : std::nullopt;
}

std::optional<std::int32_t> RTPPayload() {
  const auto* r = KDB_Settings::SettingsModule().rtp();
  return r ? std::optional<std::int32_t>(r->Payload_4_RTP) : std::nullopt;
}

std::optional<std::int32_t> CallParkRange() {
  const auto* g = KDB_Settings::SettingsModule().group_pickup();
  return g ? std::optional<std::int32_t>(static_cast<std::int32_t>(g->call_park_range)) : std::nullopt;
}

std::optional<bool> PhoneCertificateIsDefault() {
  const auto* w = KDB_Settings::SettingsModule().web();
  if (!w || !w->phone) return std::nullopt;
  return w->phone->default_crt;
}

namespace {
std::int64_t LocationKey(const KDB_CallRouting::TLocation* l) {
  const DB_ID id = l->LocationID();
  return static_cast<std::int64_t>((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
}
}  // namespace

QList<TDPSystemFacts::TLocation> Locations() {
  QList<TDPSystemFacts::TLocation> out;
  const KDB_CallRouting::TLocations* ls = KDB_CallRouting::CallRoutingModule().locations();
  const KDB_CallRouting::TLocationList* list = ls ? ls->Locations() : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) out.append({LocationKey(list->GetItem(i)), list->GetItem(i)->name});
  return out;
}

std::optional<std::int64_t> DefaultLocationID() {
  const KDB_CallRouting::TLocations* ls = KDB_CallRouting::CallRoutingModule().locations();
  const KDB_CallRouting::TLocationList* list = ls ? ls->Locations() : nullptr;
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->GetItem(i)->is_default) return LocationKey(list->GetItem(i));
  return std::nullopt;
}

std::optional<QString> DefaultLocationTimeZone() {
  const KDB_CallRouting::TLocations* ls = KDB_CallRouting::CallRoutingModule().locations();
  const KDB_CallRouting::TLocationList* list = ls ? ls->Locations() : nullptr;
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->GetItem(i)->is_default) return list->GetItem(i)->timezone;
  return std::nullopt;
}

std::optional<QString> DefaultLocationName() {
  const KDB_CallRouting::TLocations* ls = KDB_CallRouting::CallRoutingModule().locations();
  const KDB_CallRouting::TLocationList* list = ls ? ls->Locations() : nullptr;
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->GetItem(i)->is_default) return list->GetItem(i)->name;
  return std::nullopt;
}

std::optional<QString> PageServerExtension() {
  return PageServerExtensionOf(KDB_CallRouting::CallRoutingModule().special_dial_plan());
}

}  // namespace DPModuleFacts
