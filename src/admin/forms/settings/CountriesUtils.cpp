#include "CountriesUtils.h"

#include "qtvcl/StringList.h"

const std::array<TCountryDescription, kKnownCountryCount> KnownCountries = {{
    {38, 93, "Afghanistan", "AF"},   {61, 213, "Algeria", "DZ"},       {35, 54, "Argentina", "AR"},
    {0, 61, "Australia", "AU"},      {1, 43, "Austria", "AT"},         {39, 973, "Bahrain", "BH"},
    {66, 375, "Belarus", "BY"},      {2, 32, "Belgium", "BE"},         {3, 55, "Brazil", "BR"},
    {58, 359, "Bulgaria", "BG"},     {4, 1, "Canada", "CA"},           {36, 56, "Chile", "CL"},
    {67, 57, "Colombia", "CO"},      {59, 357, "Cyprus", "CY"},        {5, 420, "Czech Republic", "CZ"},
    {6, 45, "Denmark", "DK"},        {40, 20, "Egypt", "EG"},          {56, 372, "Estonia", "EE"},
    {7, 358, "Finland", "FI"},       {8, 33, "France", "FR"},          {9, 49, "Germany", "DE"},
    {10, 30, "Greece", "GR"},        {11, 852, "HongKong", "HK"},      {52, 36, "Hungary", "HU"},
    {12, 91, "India", "IN"},         {13, 62, "Indonesia", "ID"},      {41, 98, "Iran", "IR"},
    {42, 964, "Iraq", "IQ"},         {33, 353, "Ireland", "IE"},       {14, 972, "Israel", "IL"},
    {15, 39, "Italy", "IT"},         {16, 81, "Japan", "JP"},          {43, 962, "Jordan", "JO"},
    {17, 82, "Korea", "KR"},         {44, 965, "Kuwait", "KW"},        {55, 371, "Latvia", "LV"},
    {45, 961, "Lebanon", "LB"},      {62, 218, "Libya", "LY"},         {54, 370, "Lithuania", "LT"},
    {37, 352, "Luxembourg", "LU"},   {18, 52, "Mexico", "MX"},         {63, 212, "Morocco", "MA"},
    {19, 31, "Netherlands", "NL"},   {34, 64, "New Zealand", "NZ"},    {20, 47, "Norway", "NO"},
    {46, 968, "Oman", "OM"},         {21, 63, "Philippines", "PH"},    {51, 48, "Poland", "PL"},
    {22, 86, "PRC", "CN"},           {47, 974, "Qatar", "QA"},         {23, 40, "Romania", "RO"},
    {24, 7, "Russia", "RU"},         {48, 966, "SaudiArabia", "SA"},   {25, 65, "Singapore", "SG"},
    {53, 421, "Slovakia", "SK"},     {57, 386, "Slovenia", "SI"},      {26, 34, "Spain", "ES"},
    {27, 46, "Sweden", "SE"},        {28, 41, "Switzerland", "CH"},    {49, 963, "Syria", "SY"},
    {68, 886, "Taiwan", "TW"},       {29, 66, "Thailand", "TH"},       {64, 216, "Tunisia", "TN"},
    {60, 90, "Turkey", "TR"},        {30, 971, "UAE", "AE"},           {31, 44, "UK", "GB"},
    {65, 380, "Ukraine", "UA"},      {32, 1, "USA", "US"},             {50, 967, "Yemen", "YE"},
}};

void GetKnownCountries(qtvcl::StringList* names, qtvcl::StringList* callTones, qtvcl::StringList* codes) {
  for (qtvcl::StringList* l : {names, callTones, codes})
    if (l) l->Clear();
  for (const TCountryDescription& c : KnownCountries) {
    const QString name = QString::fromLatin1(c.Name);
    if (names) names->Add(name, qintptr(c.Enum));
    if (callTones) callTones->Add(QStringLiteral("%1 | %2").arg(c.Code).arg(name));
    if (codes) codes->Add(QString::fromLatin1(c.Short), qintptr(c.Enum));
  }
}

void GetUSstates(qtvcl::StringList& states) {
  static const char* const kStates[] = {
      "Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut", "Delaware", "Florida",
      "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa", "Kansas", "Kentucky", "Louisiana", "Maine",
      "Maryland", "Massachusetts", "Michigan", "Minnesota", "Mississippi", "Missouri", "Montana", "Nebraska",
      "Nevada", "New Hampshire", "New Jersey", "New Mexico", "New York", "North Carolina", "North Dakota", "Ohio",
      "Oklahoma", "Oregon", "Pennsylvania", "Rhode Island", "South Carolina", "South Dakota", "Tennessee", "Texas",
      "Utah", "Vermont", "Virginia", "Washington", "Washington,D.C.", "West Virginia", "Wisconsin", "Wyoming"};
  states.Clear();
  for (const char* s : kStates) states.Add(QString::fromLatin1(s));
}

int IndexOfCode(std::int32_t code) {
  for (int i = 0; i < kKnownCountryCount; ++i)
    if (std::int64_t(KnownCountries[std::size_t(i)].Code) == code) return i;
  return -1;
}

int IndexOfCountry(const QString& name) {
  const QString folded = name.toCaseFolded();
  for (int i = 0; i < kKnownCountryCount; ++i)
    if (QString::localeAwareCompare(QString::fromLatin1(KnownCountries[std::size_t(i)].Name).toCaseFolded(), folded) == 0)
      return i;
  return -1;
}
