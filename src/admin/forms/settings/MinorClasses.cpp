#include "MinorClasses.h"

#include "qtvcl/CodePage1252.h"
#include "qtvcl/StringList.h"

#include "IPC_SC_Time.h"
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/sysmgmt/SYS_Exports.h"
#undef SC_IsConsolePort

#include <algorithm>
#include <cstring>

QString FixedFieldText(const char* field, std::size_t width) {
  const void* zero = std::memchr(field, 0, width);
  const std::size_t n = zero ? std::size_t(static_cast<const char*>(zero) - field) : width;
  return qtvcl::CodePage1252::ToUnicode(field, qsizetype(n));
}

TVelmCountry::TVelmCountry(const IPC_SC::t_iso3166_country_code& r)
    : FCountryCode(FixedFieldText(reinterpret_cast<const char*>(r.code), sizeof r.code)),
      FCountryName(FixedFieldText(r.country, sizeof r.country)) {}

TVelmTimeZone::TVelmTimeZone(const IPC_SC::t_timezone_info& r)
    : FLongitude(r.longitude),
      FLatitude(r.latitude),
      FComments(FixedFieldText(r.comments, sizeof r.comments)),
      FCountryCode(FixedFieldText(reinterpret_cast<const char*>(r.country), sizeof r.country)),
      FZoneID(FixedFieldText(r.id, sizeof r.id)) {}

void TVelmCountryList::Velm_GetCountryList() {
  Clear();
  IPC_SC::t_iso3166_country_code_list reply;
  IPC_SC::t_iso3166_country_code_list_Construct(&reply);
  struct Release {
    IPC_SC::t_iso3166_country_code_list* r;
    ~Release() { IPC_SC::t_iso3166_country_code_list_Free(r); }
  } release{&reply};
  SYS_GetCountryList(&reply);
  for (std::uint32_t i = 0; i < reply.items.len; ++i) Add(std::make_unique<TVelmCountry>(reply.items.val[i]));
  SortByName();
}

void TVelmCountryList::SortByName() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    return QString::localeAwareCompare(a->CountryName().toCaseFolded(), b->CountryName().toCaseFolded()) < 0;
  });
}

void TVelmCountryList::AssignContryNames(qtvcl::StringList& names) const {
  names.Clear();
  for (const auto& c : FItems) names.AddObject(c->CountryName(), c.get());
}

void TVelmTimeZoneList::Velm_GetTimeZones() {
  Clear();
  IPC_SC::t_timezone_list reply;
  IPC_SC::t_timezone_list_Construct(&reply);
  struct Release {
    IPC_SC::t_timezone_list* r;
    ~Release() { IPC_SC::t_timezone_list_Free(r); }
  } release{&reply};
  SYS_GetTimezoneList(&reply);
  for (std::uint32_t i = 0; i < reply.items.len; ++i) Add(std::make_unique<TVelmTimeZone>(reply.items.val[i]));
}

void TVelmTimeZoneList::AssignTZNamesForCountry(qtvcl::StringList& names, const QString& countryCode) const {
  names.Clear();
  for (const auto& z : FItems)
    if (z->CountryCode() == countryCode) names.AddObject(z->ZoneID(), z.get());
}

TVelmTimeZone* TVelmTimeZoneList::TimeZonesById(const QString& id) const {
  for (const auto& z : FItems)
    if (z->ZoneID() == id) return z.get();
  return nullptr;
}

TVelmTimeZone* TVelmTimeZoneList::GetDefaultTimeZone() const {
  return FItems.empty() ? nullptr : TimeZonesById(QStringLiteral("America/Los_Angeles"));
}
