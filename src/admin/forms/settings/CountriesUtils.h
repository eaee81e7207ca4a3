// The countries the system supports for call progress tones and regional defaults, with their
// country numbers, dialling codes, names and ISO codes, and the list of US states.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace qtvcl {
class StringList;
}

using TCountryIndx = int;

struct TCountryDescription {
  int Enum;  // country number of the system's Countries enumeration
  std::uint32_t Code;  // dialling code
  const char* Name;
  const char* Short;  // ISO 3166-1 alpha-2
};

inline constexpr int kKnownCountryCount = 69;
extern const std::array<TCountryDescription, kKnownCountryCount> KnownCountries;

inline constexpr int kCountryUSA = 32;    // ceUSA
inline constexpr int kCountryJapan = 16;  // ceJapan

// Clears and fills each list given: names with the country number as object, "%u | %s" call
// tones, ISO codes with the country number as object; one item per row in table order.
void GetKnownCountries(qtvcl::StringList* names, qtvcl::StringList* callTones, qtvcl::StringList* codes);
void GetUSstates(qtvcl::StringList& states);
// The first row with this dialling code, or -1.
int IndexOfCode(std::int32_t code);
// The first row with this name regardless of case, or -1.
int IndexOfCountry(const QString& name);
