// The TarnM regional settings: the zone table against the table as published, the name lists,
// resetting from a zone, and what reaches the phone file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "TarnMConfigManager.h"
#include "TarnMRegional.h"

namespace {

// Position in this list is the number expected in the table's country column, from 0 for Hungary
// to 28 for United States, so the entries must stay in this order and cannot be sorted. Whole
// names are compared, which keeps "Czech" (13) and "Czech ETSI" (15) apart.
const std::vector<std::string> kCountryNames{
    "Hungary", "Australia", "Lithuania", "Austria", "India", "Brazil", "Italy", "Belgium", "Japan", "Chile",
    "Mexico", "China", "New Zealand", "Czech", "Netherlands", "Czech ETSI", "Norway", "Denmark", "Portugal",
    "Finland", "Spain", "France", "Switzerland", "Germany", "Sweden", "Great Britain", "Russia", "Greece",
    "United States"};
// Position is again the expected number, 0 for English to 9 for Turkish. published_zones() looks a
// word up among the countries first, so a name added to both lists would be taken as a country and
// never as a language.
const std::vector<std::string> kLanguageNames{"English", "Chinese_S", "French",  "German",  "Italian",
                                              "Polish",  "Portuguese", "Russian", "Spanish", "Turkish"};

// The zone groups as published: offset, phone zone name, then the zones in table order, each
// with the values it has other than United States, English and rings 1/0.
const char kPublished[] = R"zones(
- "-8", "United States-Pacific Time": Europe/Andorra (Czech ETSI), Asia/Dubai, Asia/Kabul, America/Antigua, America/Anguilla, America/Curacao (Netherlands), Africa/Luanda, Antarctica/McMurdo, Antarctica/South_Pole, Antarctica/Rothera, Antarctica/Palmer, Antarctica/Mawson, Antarctica/Davis, Antarctica/Casey, Antarctica/Vostok, Antarctica/DumontDUrville, Antarctica/Syowa, America/Aruba, Europe/Mariehamn (Czech ETSI), Europe/Sarajevo (Czech ETSI), America/Barbados, Asia/Dhaka, Africa/Ouagadougou, Europe/Sofia (Czech ETSI), Asia/Bahrain, Africa/Bujumbura, Africa/Porto, America/St_Barthelemy, Asia/Brunei, America/La_Paz, Asia/Thimphu, Africa/Gaborone, Europe/Minsk (Czech ETSI), America/Belize, Indian/Cocos, Africa/Kinshasa, Africa/Lubumbashi, Africa/Bangui, Africa/Brazzaville, Europe/Zurich (Switzerland), Africa/Abidjan, Pacific/Rarotonga, Africa/Douala, America/Bogota, America/Costa_Rica, Atlantic/Cape_Verde, Indian/Christmas, Asia/Nicosia, Africa/Djibouti, America/Dominica, America/Santo_Domingo, Africa/Algiers, America/Guayaquil, Pacific/Galapagos, Africa/Cairo, Africa/El_Aaiun, Africa/Asmara, Europe/Madrid (Spain, Spanish), Africa/Ceuta (Spain, Spanish), Africa/Addis_Ababa, Pacific/Fiji, Pacific/Truk, Pacific/Ponape, Pacific/Kosrae, Atlantic/Faroe, Africa/Libreville, America/Grenada, America/Cayenne (French), Europe/Guernsey (Czech ETSI), Africa/Accra, Europe/Gibraltar (Czech ETSI), Africa/Banjul, Africa/Conakry, America/Guadeloupe, Africa/Malabo, Atlantic/South_Georgia, America/Guatemala, Pacific/Guam, Africa/Bissau, America/Guyana, America/Tegucigalpa, America/Port, Europe/Isle_of_Man (Great Britain), Indian/Chagos, Atlantic/Reykjavik, Europe/Jersey (Czech ETSI), America/Jamaica, Africa/Nairobi, Asia/Phnom_Penh, Pacific/Tarawa, Pacific/Enderbury, Pacific/Kiritimati, Indian/Comoro, America/St_Kitts, Asia/Pyongyang, Asia/Kuwait, America/Cayman, Asia/Qyzylorda, Asia/Oral, Asia/Vientiane, America/St_Lucia, Europe/Vaduz (Czech ETSI), Asia/Colombo, Africa/Monrovia, Africa/Maseru, Europe/Vilnius (Lithuania), Africa/Tripoli, Europe/Podgorica (Czech ETSI), America/Marigot, Indian/Antananarivo, Pacific/Majuro, Pacific/Kwajalein, Africa/Bamako, Asia/Rangoon, Asia/Ulaanbaatar, Asia/Hovd, Asia/Choibalsan, Asia/Macau, Pacific/Saipan, America/Martinique, Africa/Nouakchott, America/Montserrat, Europe/Malta (Czech ETSI), Indian/Mauritius, Indian/Maldives, Africa/Blantyre, Africa/Maputo, Africa/Niamey, Pacific/Norfolk, Africa/Lagos, America/Managua, Europe/Oslo (Norway), Asia/Katmandu, Pacific/Nauru, Pacific/Niue, Asia/Muscat, America/Panama, America/Lima, Pacific/Tahiti, Pacific/Marquesas, Pacific/Gambier, Pacific/Port_Moresby, Europe/Warsaw (Polish), America/Miquelon, Pacific/Pitcairn, America/Puerto_Rico, Pacific/Palau, Asia/Qatar, Indian/Reunion, Europe/Belgrade (Czech ETSI), Asia/Irkutsk (Russia, Russian), Asia/Yakutsk (Russia, Russian), Asia/Magadan (Russia, Russian), Asia/Kamchatka (Russia, Russian), Asia/Anadyr (Russia, Russian), Africa/Kigali, Asia/Riyadh, Pacific/Guadalcanal, Indian/Mahe, Africa/Khartoum, Europe/Stockholm (Sweden), Atlantic/St_Helena, Europe/Ljubljana (Czech ETSI), Arctic/Longyearbyen, Atlantic/Jan_Mayen, Europe/Bratislava (Czech ETSI), Africa/Freetown, Europe/San_Marino (Czech ETSI), Africa/Dakar, Africa/Mogadishu, America/Paramaribo, Africa/Sao_Tome, America/El_Salvador, Africa/Mbabane, Africa/Ndjamena, Indian/Kerguelen, Africa/Lome, Asia/Dushanbe, Pacific/Fakaofo, Asia/Dili, Asia/Ashgabat, Africa/Tunis, Pacific/Funafuti, Africa/Dar_es_Salaam, Africa/Kampala, Pacific/Johnston, Pacific/Midway, Pacific/Wake, America/Los_Angeles, America/Montevideo, Asia/Samarkand, Asia/Tashkent, Europe/Vatican (Italy, Italian), America/St_Vincent, America/Tortola, America/St_Thomas, Pacific/Efate, Pacific/Wallis, Asia/Aden, Indian/Mayotte, Africa/Johannesburg, Africa/Lusaka, Africa/Harare
- "+1", "Albania(Tirane)": Europe/Tirane (Czech ETSI)
- "+4", "Armenia(Yerevan)": Asia/Yerevan
- "-3", "Argentina(Buenos Aires)": America/Argentina/Buenos_Aires, America/Argentina/Cordoba, America/Argentina/Tucuman, America/Argentina/Rio_Gallegos, America/Argentina/Ushuaia
- "-3", "Brazil(no DST)": America/Argentina/Jujuy, America/Argentina/Catamarca, America/Argentina/La_Rioja, America/Argentina/San_Juan, America/Argentina/Mendoza, America/Belem (Brazil, Portuguese), America/Fortaleza (Brazil, Portuguese), America/Recife (Brazil, Portuguese), America/Araguaina (Brazil, Portuguese), America/Maceio (Brazil, Portuguese), America/Bahia (Brazil, Portuguese), America/Campo_Grande (Brazil, Portuguese), America/Cuiaba (Brazil, Portuguese), America/Porto_Velho (Brazil, Portuguese), America/Boa_Vista (Brazil, Portuguese), America/Manaus (Brazil, Portuguese), America/Eirunepe (Brazil, Portuguese), America/Rio_Branco (Brazil, Portuguese)
- "-11", "Samoa": Pacific/Pago_Pago, Pacific/Apia
- "+1", "Austria(Vienna)": Europe/Vienna (Austria)
- "+10:30", "Australia(Lord Howe Islands)": Australia/Lord_Howe (Australia, rings 0/1)
- "+10", "Australia(Hobart)": Australia/Hobart (Australia, rings 0/1)
- "+10", "Australia(Sydney,Melbourne,Canberra)": Australia/Currie (Australia, rings 0/1), Australia/Melbourne (Australia, rings 0/1), Australia/Sydney (Australia, rings 0/1)
- "+9:30", "Australia(Adelaide)": Australia/Broken_Hill (Australia, rings 0/1), Australia/Adelaide (Australia, rings 0/1)
- "+10", "Australia(Brisbane)": Australia/Brisbane (Australia, rings 0/1), Australia/Lindeman (Australia, rings 0/1)
- "+9:30", "Australia(Darwin)": Australia/Darwin (Australia, rings 0/1)
- "+8", "Australia(Perth)": Australia/Perth (Australia, rings 0/1), Australia/Eucla (Australia, rings 0/1)
- "+4", "Azerbaijan(Baku)": Asia/Baku
- "+1", "Belgium(Brussels)": Europe/Brussels (Belgium)
- "-4", "United Kingdom-Bermuda(Bermuda)": Atlantic/Bermuda
- "-2", "Brazil(no DST)": America/Noronha (Brazil, Portuguese)
- "-3", "Brazil(DST)": America/Sao_Paulo (Brazil, Portuguese)
- "-5", "Bahamas(Nassau)": America/Nassau
- "-3:30", "Canada-New Foundland(St.Johns)": America/St_Johns
- "-4", "Canada(Halifax,Saint John)": America/Halifax, America/Glace_Bay, America/Moncton, America/Goose_Bay, America/Blanc
- "-5", "Canada(Montreal,Ottawa,Quebec)": America/Montreal, America/Toronto, America/Nipigon, America/Thunder_Bay, America/Iqaluit, America/Pangnirtung, America/Resolute, America/Atikokan, America/Regina, America/Swift_Current
- "-6", "Canada-Manitoba(Winnipeg)": America/Rankin_Inlet, America/Winnipeg, America/Rainy_River
- "-7", "Canada(Edmonton,Calgary)": America/Edmonton, America/Cambridge_Bay, America/Yellowknife, America/Inuvik, America/Dawson_Creek
- "-8", "Canada(Vancouver,Whitehorse)": America/Vancouver, America/Whitehorse, America/Dawson
- "-4", "Chile(Santiago)": America/Santiago (Chile)
- "-6", "Chile(Easter Islands)": Pacific/Easter (Chile)
- "+8", "China(Beijing)": Asia/Shanghai (China, Chinese_S), Asia/Harbin (China, Chinese_S), Asia/Chongqing (China, Chinese_S), Asia/Urumqi (China, Chinese_S), Asia/Kashgar (China, Chinese_S), Asia/Hong_Kong, Asia/Makassar, Asia/Taipei
- "-5", "Cuba(Havana)": America/Havana
- "+1", "Czech Republic(Prague)": Europe/Prague (Czech)
- "+1", "Germany(Berlin)": Europe/Berlin (Germany, German)
- "+1", "Denmark(Kopenhaven)": Europe/Copenhagen (Denmark)
- "+2", "Estonia(Tallinn)": Europe/Tallinn (Czech ETSI)
- "0", "Spain-Canary Islands(Las Palmas)": Atlantic/Canary (Spain, Spanish)
- "+2", "Finland(Helsinki)": Europe/Helsinki (Finland)
- "-4", "United Kingdom(Falkland Islands)": Atlantic/Stanley
- "+1", "France(Nice)": Europe/Paris (France, French)
- "0", "United Kingdom(London)": Europe/London (Great Britain, rings 0/1)
- "+4", "Georgia(Tbilisi)": Asia/Tbilisi
- "0", "Greenland": America/Godthab, America/Danmarkshavn, America/Scoresbysund, America/Thule
- "+2", "Greece(Athens)": Europe/Athens (Greece)
- "+1", "Croatia(Zagreb)": Europe/Zagreb (Czech ETSI)
- "+1", "Hungary(Budapest)": Europe/Budapest (Hungary)
- "+7", "Thailand(Bangkok)": Asia/Jakarta, Asia/Pontianak, Asia/Bangkok, Asia/Saigon
- "+9", "Korea(Seoul)": Asia/Jayapura, Asia/Seoul
- "0", "Ireland(Dublin)": Europe/Dublin (Great Britain)
- "+2", "Israel(Tel Aviv)": Asia/Jerusalem
- "+5:30", "India(Calcutta)": Asia/Calcutta (India)
- "+3", "Iraq(Baghdad)": Asia/Baghdad
- "+3:30", "Iran(Teheran)": Asia/Tehran
- "+1", "Italy(Rome)": Europe/Rome (Italy, Italian)
- "+2", "Jordan(Amman)": Asia/Amman
- "+9", "Japan(Tokyo)": Asia/Tokyo (Japan)
- "+5", "Kyrgyzstan(Bishkek)": Asia/Bishkek
- "+6", "Kazakstan(Astana,Almaty)": Asia/Almaty
- "+5", "Kazakstan(Aqtobe)": Asia/Aqtobe
- "+4", "Kazakstan(Aqtau)": Asia/Aqtau
- "+2", "Lebanon(Beirut)": Asia/Beirut
- "+1", "Luxembourg(Luxembourg)": Europe/Luxembourg (Czech ETSI)
- "+2", "Latvia(Riga)": Europe/Riga (Czech ETSI)
- "0", "Morocco": Africa/Casablanca, Europe/Monaco (Czech ETSI)
- "+2", "Moldova(Kishinev)": Europe/Chisinau (Czech ETSI)
- "+1", "Makedonia(Skopje)": Europe/Skopje (Czech ETSI)
- "-6", "Mexico(Mexico City,Acapulco)": America/Mexico_City (Mexico), America/Cancun (Mexico), America/Merida (Mexico), America/Monterrey (Mexico)
- "-7", "Mexico(Mazatlan,Chihuahua)": America/Mazatlan (Mexico), America/Chihuahua (Mexico), America/Hermosillo (Mexico)
- "-8", "Mexico(Tijuana,Mexicali)": America/Tijuana (Mexico)
- "+8", "Singapore(Singapore)": Asia/Kuala_Lumpur, Asia/Kuching, Asia/Manila, Asia/Singapore
- "+1", "Namibia(Windhoek)": Africa/Windhoek
- "+11", "New Caledonia(Noumea)": Pacific/Noumea
- "+1", "Netherlands(Amsterdam)": Europe/Amsterdam (Netherlands)
- "+12", "New Zealand(Wellington,Auckland)": Pacific/Auckland (New Zealand, rings 0/1)
- "+12:45", "New Zealand(Chatham Islands)": Pacific/Chatham (New Zealand, rings 0/1)
- "+5", "Pakistan(Islamabad)": Asia/Karachi
- "+2", "Gaza Strip(Gaza)": Asia/Gaza
- "0", "Portugal(Lisboa,Porto,Funchal)": Europe/Lisbon (Portugal, Portuguese)
- "-1", "Portugal(Azores)": Atlantic/Madeira (Portugal, Portuguese), Atlantic/Azores (Portugal, Portuguese)
- "-4", "Paraguay(Asuncion)": America/Asuncion
- "+2", "Romania(Bucharest)": Europe/Bucharest (Czech ETSI)
- "+2", "Russia(Kaliningrad)": Europe/Kaliningrad (Russia, Russian)
- "+3", "Russia(Moscow)": Europe/Moscow (Russia, Russian), Europe/Volgograd (Russia, Russian)
- "+4", "Russia(Samara)": Europe/Samara (Russia, Russian)
- "+5", "Russia(Chelyabinsk)": Asia/Yekaterinburg (Russia, Russian)
- "+6", "Russia(Novosibirsk,Omsk)": Asia/Omsk (Russia, Russian), Asia/Novosibirsk (Russia, Russian)
- "+7", "Russia(Krasnoyarsk)": Asia/Krasnoyarsk (Russia, Russian)
- "+10", "Russia(Vladivostok)": Asia/Vladivostok (Russia, Russian), Asia/Sakhalin (Russia, Russian)
- "+2", "Syria(Damascus)": Asia/Damascus
- "+1", "Caicos": America/Grand_Turk
- "+13", "Tonga(Nukualofa)": Pacific/Tongatapu
- "+2", "Turkey(Ankara)": Europe/Istanbul (Czech ETSI)
- "-4", "Trinidad&Tobago": America/Port_of_Spain
- "+2", "Ukraine(Kyiv,Odessa)": Europe/Kiev (Czech ETSI), Europe/Uzhgorod (Czech ETSI), Europe/Zaporozhye (Czech ETSI), Europe/Simferopol (Czech ETSI)
- "-5", "United States-Eastern Time": America/New_York, America/Detroit, America/Kentucky/Louisville, America/Kentucky/Monticello, America/Indiana/Indianapolis, America/Indiana/Vincennes, America/Indiana/Knox, America/Indiana/Winamac, America/Indiana/Marengo, America/Indiana/Vevay
- "-6", "United States-Central Time": America/Chicago, America/Indiana/Tell_City, America/Indiana/Petersburg, America/Menominee, America/North_Dakota/Center, America/North_Dakota/New_Salem
- "-7", "United States-Mountain Time": America/Denver, America/Boise, America/Shiprock, America/Phoenix
- "-9", "United States-Alaska Time": America/Anchorage, America/Juneau, America/Yakutat, America/Nome
- "-10", "United States-Alaska-Aleutian": America/Adak
- "-10", "United States-Hawaii-Aleutian": Pacific/Honolulu
- "-4:30", "Venezuela(Caracas)": America/Caracas
)zones";

// One expected table row as read from the text. The strings come first because published_zones()
// fills them by position in a braced initializer and leaves the numbers at their defaults.
struct Zone {
  std::string velm, tz, tzn;
  // These defaults are the values the text leaves out: 28 is United States and 0 is English in the
  // lists above, and 1 and 0 are the usual rings. Inserting a country before the last entry moves
  // United States, so the 28 has to move with it.
  int country = 28, lang = 0, intRing = 1, extRing = 0;
};

// The comparison is exact, including case. The -1 for a missing name is what lets the parser tell
// a country from a language, and it can never equal a real position.
int index_of(const std::vector<std::string>& names, const std::string& n) {
  const auto it = std::find(names.begin(), names.end(), n);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Splits at ", " outside parentheses.
std::vector<std::string> split_items(const std::string& text) {
  // Starting with one empty item keeps items.back() valid for the first character. It also means
  // that empty text gives one empty item, not an empty list.
  std::vector<std::string> items(1);
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // A comma inside parentheses belongs to the zone's values, so "Africa/Ceuta (Spain, Spanish),
    // Africa/Addis_Ababa" gives two items, not three. The size check comes before text[i + 1], so
    // a comma at the very end is kept as an ordinary character.
    if (depth == 0 && c == ',' && i + 1 < text.size() && text[i + 1] == ' ') {
      items.emplace_back();
      // Steps over the space, while the loop's own increment steps over the comma. Without it
      // every item after the first would start with a space and its zone name would match no row.
      ++i;
      continue;
    }
    // The parentheses are copied along with the rest, because the caller needs them to find the
    // values.
    items.back() += c;
  }
  return items;
}

// Each group line is unfolded into one Zone per listed name, all sharing the group's offset and
// phone zone name. Malformed input is reported through EXPECT, since the ASSERT macros need a
// function returning void, and the failures count against the test that made the call.
std::vector<Zone> published_zones() {
  std::vector<Zone> zones;
  std::istringstream in(kPublished);
  std::string line;
  while (std::getline(in, line)) {
    // With position 0, rfind only tests the start of the line. This passes over the empty line
    // that the raw string begins with, as its text starts right after the opening parenthesis.
    if (line.rfind("- \"", 0) != 0) continue;
    // The opening `- "` takes three characters, so the offset starts at 3. For `- "+1",
    // "Albania(Tirane)": Europe/Tirane (Czech ETSI)` the quotes are found at 5, 8 and 24, which
    // gives "+1" from 3 with length 2 and "Albania(Tirane)" from 9 with length 15.
    const std::size_t q1 = 3, q2 = line.find('"', q1), q3 = line.find('"', q2 + 1), q4 = line.find('"', q3 + 1);
    // The search starts at the last quote, so nothing within the quoted offset or name can be
    // taken for the separator. In the Albania line it is found at 25 and the zones start at 27.
    const std::size_t colon = line.find(": ", q4);
    EXPECT_NE(colon, std::string::npos) << line;
    // EXPECT does not stop the function, so the line has to be left here. Otherwise npos + 2 would
    // wrap round to 1 and the quoted part would be split up as zones.
    if (colon == std::string::npos) continue;
    const std::string tz = line.substr(q1, q2 - q1), tzn = line.substr(q3 + 1, q4 - q3 - 1);
    for (const std::string& it : split_items(line.substr(colon + 2))) {
      // When a zone has no values this is npos, and substr(0, npos) below then yields the whole
      // item as the name.
      const std::size_t paren = it.find(" (");
      Zone z{it.substr(0, paren), tz, tzn};
      if (paren != std::string::npos) {
        // Cuts off the " (" in front and the ")" behind. For "Europe/Berlin (Germany, German)"
        // paren is 13 and the size 31, so 15 characters are taken from position 15: "Germany,
        // German".
        std::istringstream extras(it.substr(paren + 2, it.size() - paren - 3));
        std::string e;
        while (std::getline(extras, e, ',')) {
          // Splitting at the comma alone leaves a space before the second and later values, which
          // would defeat the exact comparisons below.
          e.erase(0, e.find_first_not_of(' '));
          // Only the swapped rings are ever written out. Text saying "rings 1/0" would not be
          // recognised here and would end up as an unknown language.
          if (e == "rings 0/1") {
            z.intRing = 0;
            z.extRing = 1;
          } else if (index_of(kCountryNames, e) >= 0) {
            z.country = index_of(kCountryNames, e);
          } else {
            // Anything that is neither rings nor a country must be a language. An unknown word
            // sets -1 and is reported with its zone, but the zone is still added, so the later
            // rows stay lined up with the table.
            z.lang = index_of(kLanguageNames, e);
            EXPECT_GE(z.lang, 0) << "unknown value " << e << " of " << z.velm;
          }
        }
      }
      // The order of the text is preserved, because the table test pairs zone i with row i + 1.
      zones.push_back(z);
    }
  }
  return zones;
}

// Every profile built in this file gets these; none of the expected values below depends on them.
const TTarnMPasswordDefaults kPasswords{"usrpw", "admpw"};

}  // namespace

TEST(TarnMZoneTable, EveryPublishedZoneMapsToItsRow) {
  const std::vector<Zone> zones = published_zones();
  // The extra one is the unnamed fallback row, which the text does not list. This has to be an
  // ASSERT: the loop indexes the table by i + 1 and would run past its end if the table were
  // shorter.
  ASSERT_EQ(zones.size() + 1, TarnMRegionalTable().size());
  // Fixes the total as well, so that a zone dropped from both the text and the table is still
  // noticed.
  ASSERT_EQ(TarnMRegionalTable().size(), 400u);
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const Zone& z = zones[i];
    SCOPED_TRACE(z.velm);
    // Table order: the zone is the row after the unnamed first row.
    EXPECT_EQ(TarnMRegionalTable()[i + 1].velm, z.velm);
    // The row is fetched by name here, not by position, so the lookup is tested together with the
    // contents. The expected side is a std::string, which makes the comparisons below compare text
    // and not pointers.
    const TTarnMRegional& r = TTarnMRegionalSettings::GetDefaults(z.velm);
    EXPECT_EQ(r.tz, z.tz);
    EXPECT_EQ(r.tzn, z.tzn);
    EXPECT_EQ(r.country, z.country);
    EXPECT_EQ(r.lang, z.lang);
    EXPECT_EQ(r.intRing, z.intRing);
    EXPECT_EQ(r.extRing, z.extRing);
  }
}

TEST(TarnMZoneTable, UnknownZonesFallBackToTheFirstRow) {
  const TTarnMRegional& first = TarnMRegionalTable().front();
  EXPECT_STREQ(first.velm, "");
  // The names differ from real zones by case or by a trailing space, or are empty or invented. All
  // must miss, which means the lookup neither folds case nor trims.
  for (const char* name : {"", "america/new_york", "AMERICA/NEW_YORK", "Mars/Olympus_Mons", "America/New_York "}) {
    SCOPED_TRACE(name);
    const TTarnMRegional& r = TTarnMRegionalSettings::GetDefaults(name);
    // Compares addresses: GetDefaults has to return a reference to the table's own row, not to a
    // copy with equal values.
    EXPECT_EQ(&r, &first);
    EXPECT_STREQ(r.tz, "-8");
    EXPECT_STREQ(r.tzn, "United States-Pacific Time");
    EXPECT_EQ(r.country, dtUnitedStates);
    EXPECT_EQ(r.lang, tlEnglish);
    EXPECT_EQ(r.intRing, rgRingRing);
    EXPECT_EQ(r.extRing, rgRingPause);
  }
  // Los Angeles is a row of its own with the same values as the fallback.
  const TTarnMRegional& la = TTarnMRegionalSettings::GetDefaults("America/Los_Angeles");
  // The values are equal to the fallback's, so only the address can show that the name was really
  // found.
  EXPECT_NE(&la, &first);
  EXPECT_STREQ(la.tz, first.tz);
  EXPECT_STREQ(la.tzn, first.tzn);
  // The std::string makes this a comparison of text; two plain character pointers would be
  // compared by address.
  EXPECT_EQ(TTarnMRegionalSettings::GetDefaults("America/New_York").tzn, std::string("United States-Eastern Time"));
}

TEST(TarnMZoneTable, ZoneListIsSortedAndComplete) {
  const std::vector<std::string> names = TTarnMRegionalSettings::VelmTimeZones();
  ASSERT_EQ(names.size(), 400u);
  // The table itself follows the published order, so the list has to be sorted separately. The
  // empty name of the fallback row sorts before all others and therefore comes first.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.front(), "");
  // A multiset keeps repeated names, so one zone missing and another listed twice is caught even
  // though the count of 400 would still be right.
  std::multiset<std::string> fromTable, listed(names.begin(), names.end());
  for (const TTarnMRegional& r : TarnMRegionalTable()) fromTable.insert(r.velm);
  EXPECT_EQ(fromTable, listed);
  // One name is the beginning of the other, and the shorter must come first. It also shows that
  // both are kept as separate entries.
  EXPECT_LT(std::find(names.begin(), names.end(), "America/Port"), std::find(names.begin(), names.end(), "America/Port_of_Spain"));
}

TEST(TarnMRegionalNames, FollowThePhoneOrder) {
  for (int i = 0; i < kTarnMCountryCount; ++i) EXPECT_EQ(TarnMCountryName(i), kCountryNames[static_cast<std::size_t>(i)]);
  for (int i = 0; i < kTarnMLanguageCount; ++i) EXPECT_EQ(TarnMLanguageName(i), kLanguageNames[static_cast<std::size_t>(i)]);
  EXPECT_EQ(kTarnMCountryCount, 29);
  EXPECT_EQ(kTarnMLanguageCount, 10);
  EXPECT_EQ(TarnMRingName(rgRingPause), "Ring Pause");
  EXPECT_EQ(TarnMRingName(rgRingRing), "Ring Ring");
  EXPECT_EQ(TarnMRingName(rgRing8), "Ring 8");
  EXPECT_EQ(TarnMTimeFormatName(tf24Hours), "24 hours");
  EXPECT_EQ(TarnMDateFormatName(3), "dd/mm/yyyy");
  EXPECT_EQ(TarnMDateFormatName(4), "mm/dd/yy");
  EXPECT_EQ(TarnMDateFormatName(6), "ddd dd mmm");
  // Values read from a damaged tree name nothing rather than reading past the lists.
  for (int bad : {-1, 29, 1000}) EXPECT_EQ(TarnMCountryName(bad), "");
  // Each list is probed just below its first index and just past its last: with ten languages the
  // valid numbers are 0 to 9, so -1 and 10 must give an empty name.
  for (int bad : {-1, 10}) EXPECT_EQ(TarnMLanguageName(bad), "");
  for (int bad : {-1, 8}) EXPECT_EQ(TarnMRingName(bad), "");
  EXPECT_EQ(TarnMDateFormatName(7), "");
}

// A new object is not the same as one reset to an unknown zone. Here the dial tone is Hungary,
// number 0, and both rings are Ring Pause, while the fallback row gives United States and an
// internal Ring Ring.
TEST(TarnMRegionalSettings, FreshObjectIsAllZeroUntilReset) {
  TTarnMRegionalSettings g;
  EXPECT_EQ(g.Language, tlEnglish);
  EXPECT_EQ(g.TimeFormat, tf12Hours);
  EXPECT_EQ(g.DialTone, dtHungary);
  EXPECT_EQ(g.DateFormat, 0);
  EXPECT_EQ(g.VelmTimeZone, "");
  EXPECT_EQ(g.InternalRing, rgRingPause);
  EXPECT_EQ(g.ExternalRing, rgRingPause);
}

TEST(TarnMRegionalSettings, ResetTakesTheZoneRowAndClearsFormats) {
  TTarnMRegionalSettings g;
  // Both formats are first set to something other than zero; otherwise the checks after the reset
  // would pass even if it left them alone.
  g.TimeFormat = tf24Hours;
  g.DateFormat = 5;
  // This zone differs from the fallback in country, in both rings and in offset, so a failed
  // lookup cannot go unnoticed.
  g.ResetToDefaults("Pacific/Chatham");
  EXPECT_EQ(g.VelmTimeZone, "Pacific/Chatham");
  EXPECT_EQ(g.Language, tlEnglish);
  EXPECT_EQ(g.DialTone, dtNewZealand);
  EXPECT_EQ(g.InternalRing, rgRingPause);
  EXPECT_EQ(g.ExternalRing, rgRingRing);
  EXPECT_EQ(g.TimeFormat, tf12Hours);
  EXPECT_EQ(g.DateFormat, 0);
  EXPECT_EQ(g.TarnMTimeZone(), "+12:45");
  EXPECT_EQ(g.TarnMTimeZoneName(), "New Zealand(Chatham Islands)");

  // An unknown zone keeps its name but takes the fallback's values.
  g.ResetToDefaults("europe/berlin");
  // Only the case differs from a real zone. The name is stored as given, yet the values are the
  // fallback's, and they must also replace the rings left by the previous reset, turning 0/1 back
  // into 1/0.
  EXPECT_EQ(g.VelmTimeZone, "europe/berlin");
  EXPECT_EQ(g.DialTone, dtUnitedStates);
  EXPECT_EQ(g.InternalRing, rgRingRing);
  EXPECT_EQ(g.ExternalRing, rgRingPause);
  EXPECT_EQ(g.TarnMTimeZone(), "-8");
}

TEST(TarnMRegionalSettings, NewProfileTakesTheLocationZone) {
  TTarnMProfileSettings p(tmCherry, "127.0.25.1", kPasswords, "Asia/Shanghai");
  EXPECT_EQ(p.Regional.VelmTimeZone, "Asia/Shanghai");
  EXPECT_EQ(p.Regional.Language, tlChinese_S);
  EXPECT_EQ(p.Regional.DialTone, dtChina);
  // Moves the settings away from the constructor's zone, so the reset without arguments has to
  // bring back Asia/Shanghai from what the profile itself remembers.
  p.Regional.ResetToDefaults("Europe/Rome");
  p.ResetToDefaults();
  EXPECT_EQ(p.Regional.VelmTimeZone, "Asia/Shanghai");
  EXPECT_EQ(p.Regional.DialTone, dtChina);

  // Leaving out the zone argument must have the same effect as an unknown zone.
  TTarnMProfileSettings none(tmCherry, "127.0.25.1", kPasswords);
  EXPECT_EQ(none.Regional.DialTone, dtUnitedStates);
  EXPECT_EQ(none.Regional.TarnMTimeZoneName(), "United States-Pacific Time");
}

// ---- what reaches the phone file ----

namespace {
// The lines are written exactly as they appear in the output, so item names differ between models
// even where the setting is the same.
struct FileCase {
  TTarnMModel model;
  const char* zone;
  std::vector<std::string> lines;  // item lines the profile part must hold
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as FileCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << TarnMModelInfo(c.model).Id << " " << c.zone; }
}  // namespace

class TarnMRegionalFile : public testing::TestWithParam<FileCase> {};

TEST_P(TarnMRegionalFile, ProfilePartCarriesTheRegionalItems) {
  const FileCase& c = GetParam();
  TTarnMProfileSettings p(c.model, "127.0.25.1", kPasswords, c.zone);
  // The added line break lets the first line of the output be matched in the same way as the
  // others.
  const std::string body = "\n" + TTarnMProfileCfg(p).GenerateAutoConfig();
  // Enclosing the text in line breaks forces a match of the whole line: "LocalTime.TimeZone = +3"
  // is not satisfied by a line ending in "+3:30". The last line of the output needs its own line
  // break to be found.
  for (const std::string& l : c.lines) EXPECT_NE(body.find("\n" + l + "\n"), std::string::npos) << l << body;
}

// The ringer numbers are the ring values plus one. The usual 1/0 gives ringer 2 for alert 2 and 1
// for alert 1, and London's 0/1 swaps them; tmDogwood counts the same alerts from 0. Warsaw shows
// that language and tone country are independent, and "India/Unknown" that nothing is inferred
// from the first part of a zone name.
INSTANTIATE_TEST_SUITE_P(
    Zones, TarnMRegionalFile,
    testing::Values(
        FileCase{tmCherry, "India/Unknown",
                 {"lang.gui = English", "voice.tone.country = United States", "local_time.time_zone = -8",
                  "local_time.time_zone_name = United States-Pacific Time",
                  "distinctive_ring_tones.alert_info.2.ringer = 2", "distinctive_ring_tones.alert_info.1.ringer = 1"}},
        FileCase{tmAspen, "Asia/Calcutta",
                 {"voice.tone.country = India", "local_time.time_zone = +5:30",
                  "local_time.time_zone_name = India(Calcutta)"}},
        FileCase{trOlive, "Europe/London",
                 {"voice.tone.country = Great Britain", "local_time.time_zone = 0",
                  "distinctive_ring_tones.alert_info.2.ringer = 1", "distinctive_ring_tones.alert_info.1.ringer = 2"}},
        FileCase{tmCherry, "Europe/Warsaw", {"lang.gui = Polish", "voice.tone.country = United States"}},
        FileCase{tmDogwood, "Europe/Moscow",
                 {"Lang.ActiveWebLanguage = Russian", "vpm_tone_Country.Country = Russia", "LocalTime.TimeZone = +3",
                  "LocalTime.TimeZoneName = Russia(Moscow)", "AlertInfo1.Ringer = 2", "AlertInfo0.Ringer = 1"}},
        FileCase{tmDogwood, "America/Caracas",
                 {"LocalTime.TimeZone = -4:30", "LocalTime.TimeZoneName = Venezuela(Caracas)"}}));
