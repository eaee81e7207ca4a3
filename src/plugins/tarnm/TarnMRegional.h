// Regional settings of a TarnM profile: menu language, tone country, time and date formats,
// rings, and the Velm time zone mapped through a fixed table to the phone's own zone list.
#pragma once

#include <string>
#include <vector>

// Tone countries, in the phone's order.
enum TTarnMCountry : int {
  dtHungary, dtAustralia, dtLithuania, dtAustria, dtIndia, dtBrazil, dtItaly, dtBelgium, dtJapan, dtChile,
  dtMexico, dtChina, dtNewZealand, dtCzech, dtNetherlands, dtCzechETSI, dtNorway, dtDenmark, dtPortugal,
  dtFinland, dtSpain, dtFrance, dtSwitzerland, dtGermany, dtSweden, dtGreatBritain, dtRussia, dtGreece,
  dtUnitedStates
};
constexpr int kTarnMCountryCount = dtUnitedStates + 1;

enum TTarnMLanguage : int {
  tlEnglish, tlChinese_S, tlFrench, tlGerman, tlItalian, tlPolish, tlPortuguese, tlRussian, tlSpanish, tlTurkish
};
constexpr int kTarnMLanguageCount = tlTurkish + 1;

// The phone file numbers the rings from 1.
enum TTarnMRing : int { rgRingPause, rgRingRing, rgRing3, rgRing4, rgRing5, rgRing6, rgRing7, rgRing8 };
constexpr int kTarnMRingCount = rgRing8 + 1;

enum TTarnMTimeFormat : int { tf12Hours, tf24Hours };
constexpr int kTarnMDateFormatCount = 7;

// The names the phone file and the frames use; out-of-range values give an empty text.
std::string TarnMCountryName(int country);
std::string TarnMLanguageName(int language);
std::string TarnMRingName(int ring);
std::string TarnMTimeFormatName(int format);
std::string TarnMDateFormatName(int format);

// One zone of the table.
struct TTarnMRegional {
  const char* velm;  // Velm (IANA) zone name
  const char* tz;    // phone UTC offset text
  const char* tzn;   // phone zone name
  TTarnMCountry country;
  TTarnMLanguage lang;
  TTarnMRing intRing, extRing;
};

// The whole table; row 0 (empty name) answers for every unknown zone.
const std::vector<TTarnMRegional>& TarnMRegionalTable();

class TTarnMRegionalSettings {
 public:
  // The first row of exactly that name (case matters), else row 0.
  static const TTarnMRegional& GetDefaults(const std::string& velmZone);
  // Every zone name of the table (row 0's empty name too), sorted as text.
  static std::vector<std::string> VelmTimeZones();

  // The zone becomes the given one; language, tone country and rings come from its row; 12 hours,
  // date format 0.
  void ResetToDefaults(const std::string& velmZone);

  std::string TarnMTimeZone() const { return GetDefaults(VelmTimeZone).tz; }
  std::string TarnMTimeZoneName() const { return GetDefaults(VelmTimeZone).tzn; }

  int Language = tlEnglish;
  int TimeFormat = tf12Hours;
  int DialTone = dtHungary;
  int DateFormat = 0;
  std::string VelmTimeZone;
  int InternalRing = rgRingPause, ExternalRing = rgRingPause;
};
