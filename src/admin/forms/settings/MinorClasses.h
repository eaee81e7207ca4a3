// The countries and time zones the system offers, read from its system controller.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qtvcl {
class StringList;
}
namespace IPC_SC {
struct t_iso3166_country_code;
struct t_timezone_info;
}  // namespace IPC_SC

class TVelmCountry {
public:
  TVelmCountry() = default;
  explicit TVelmCountry(const IPC_SC::t_iso3166_country_code& record);
  TVelmCountry(const QString& code, const QString& name) : FCountryCode(code.left(2)), FCountryName(name.left(50)) {}
  const QString& CountryCode() const { return FCountryCode; }
  const QString& CountryName() const { return FCountryName; }

private:
  QString FCountryCode;
  QString FCountryName;
};

class TVelmCountryList {
public:
  int Count() const { return int(FItems.size()); }
  TVelmCountry* VelmCountries(int i) const { return FItems[std::size_t(i)].get(); }
  void Clear() { FItems.clear(); }
  void Add(std::unique_ptr<TVelmCountry> c) { FItems.push_back(std::move(c)); }
  // Reads the system's list and sorts it by name; a library error passes on (entries made so far stay).
  void Velm_GetCountryList();
  void SortByName();
  void AssignContryNames(qtvcl::StringList& names) const;

private:
  std::vector<std::unique_ptr<TVelmCountry>> FItems;
};

class TVelmTimeZone {
public:
  TVelmTimeZone() = default;
  explicit TVelmTimeZone(const IPC_SC::t_timezone_info& record);
  TVelmTimeZone(const QString& id, const QString& country, const QString& comments = QString())
      : FComments(comments.left(128)), FCountryCode(country.left(2)), FZoneID(id.left(40)) {}
  std::int32_t Longitude() const { return FLongitude; }
  std::int32_t Latitude() const { return FLatitude; }
  const QString& Comments() const { return FComments; }
  const QString& CountryCode() const { return FCountryCode; }
  const QString& ZoneID() const { return FZoneID; }

private:
  std::int32_t FLongitude = 0;
  std::int32_t FLatitude = 0;
  QString FComments;
  QString FCountryCode;
  QString FZoneID;
};

class TVelmTimeZoneList {
public:
  int Count() const { return int(FItems.size()); }
  TVelmTimeZone* VelmTimeZones(int i) const { return FItems[std::size_t(i)].get(); }
  void Clear() { FItems.clear(); }
  void Add(std::unique_ptr<TVelmTimeZone> z) { FItems.push_back(std::move(z)); }
  // Reads the system's list in its order; a library error passes on (entries made so far stay).
  void Velm_GetTimeZones();
  // The zone ids of one country (exact code), each with its zone.
  void AssignTZNamesForCountry(qtvcl::StringList& names, const QString& countryCode) const;
  // The first zone with exactly this id, or null.
  TVelmTimeZone* TimeZonesById(const QString& id) const;
  // "America/Los_Angeles", or null.
  TVelmTimeZone* GetDefaultTimeZone() const;

private:
  std::vector<std::unique_ptr<TVelmTimeZone>> FItems;
};

// A fixed-width single-byte field up to its first zero or its full width.
QString FixedFieldText(const char* field, std::size_t width);

// Whom a restart question names: "system" when the system has branch nodes, else its own name.
QString RestartTargetName();

class QWidget;
// The text labels of the form layouts under `root` are enabled and disabled with their fields.
void LabelsFollowTheirFields(QWidget* root);
