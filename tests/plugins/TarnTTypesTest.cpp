// The TarnT vocabulary: model and key type tables, registration lines and their addresses, the
// text conversions, the regional table and the key settings.
#include <gtest/gtest.h>

#include "TarnTTestSupport.h"

namespace {

struct TypesFixture : ::testing::Test {
  void SetUp() override { ResetTarnTCaches(); }
  void TearDown() override { ResetTarnTCaches(); }
};

TEST(TarnTTables, ModelsExpansionModulesAndKeyTypes) {
  for (int i = 0; i < kAastraModelCount; ++i) EXPECT_EQ(kAastraModels[i].Model, i);
  EXPECT_STREQ(kAastraModels[amTarnTWalnut].Name, "TarnT Sequoia");
  EXPECT_STREQ(kAastraModels[amTarnTWalnut].Id, "TarnT Walnut");
  EXPECT_EQ(kAastraModels[am39i].SoftKeys, 55);
  EXPECT_TRUE(ExpModuleFitsModel(0, amTarnTCatalpa));
  EXPECT_FALSE(ExpModuleFitsModel(1, amTarnTCatalpa));
  EXPECT_FALSE(ExpModuleFitsModel(0, amTarnTCypress));
  EXPECT_TRUE(ExpModuleFitsModel(1, am57iCT));
  EXPECT_EQ(ExpModuleById(QStringLiteral("560EM")), 1);
  EXPECT_EQ(ExpModuleById(QStringLiteral("nope")), 0);
  EXPECT_EQ(ExpModuleByName(QStringLiteral("560M / M675i")), 1);
  // Availability.
  EXPECT_FALSE(KeyTypeAllowed(aktPaging, am480i));
  EXPECT_TRUE(KeyTypeAllowed(aktPaging, am57i));
  EXPECT_FALSE(KeyTypeAllowed(aktPagingIntercom, am57i));
  EXPECT_TRUE(KeyTypeAllowed(aktPagingIntercom, amTarnTEbony));
  EXPECT_FALSE(KeyTypeAllowed(aktPaging, amTarnTEbony));
  EXPECT_FALSE(KeyTypeAllowed(aktDirectory, amTarnTWalnut));
  EXPECT_FALSE(KeyTypeAllowed(aktLogin, am39i));
  EXPECT_TRUE(KeyTypeAllowed(aktLogin, amTarnTAcacia));
  EXPECT_TRUE(KeyTypeAllowed(aktSave, amTarnTCypress));
  EXPECT_FALSE(KeyTypeAllowed(aktSave, amTarnTEbony));
  // Model properties.
  EXPECT_FALSE(HasBacklightSetting(amTarnTWalnut));
  EXPECT_TRUE(HasBacklightSetting(amTarnTEbony));
  EXPECT_TRUE(SupportsDHSG(amTarnTCypress));
  EXPECT_FALSE(SupportsDHSG(amTarnTBaobab));
  EXPECT_TRUE(IsLanguageSupported(amTarnTMahogany, alSpanish));
  EXPECT_FALSE(IsLanguageSupported(amTarnTMahogany, alRussian));
}

TEST(TarnTConversions, KeyTypeByParamAndTitle) {
  const std::pair<const char*, TAastraKeyTypes> params[] = {
      {"line3", aktLineN}, {"Line", aktLineN},        {"line", aktLine},  {"speeddialxfer", aktParkAuto},
      {"icom", aktIntercom}, {"foo", aktCustom},      {"", aktNotSpecified}, {"none", aktNone},
      {"blf", aktBLF},     {"speeddial", aktSpeeddial},
  };
  for (const auto& [text, type] : params) EXPECT_EQ(KeyTypeByParam(QLatin1String(text)), type) << text;
  EXPECT_EQ(KeyTypeByTitle(QStringLiteral("Park (Auto)")), aktParkAuto);
  EXPECT_EQ(KeyTypeByTitle(QStringLiteral("Line 4")), aktLineN);
  EXPECT_EQ(KeyTypeByTitle(QStringLiteral("whatever")), aktNone);
  EXPECT_EQ(DigitsOnly(QStringLiteral("line12")), QStringLiteral("12"));
}

TEST(TarnTConversions, Codecs) {
  const TAastraCodecArray defaults = DefaultAastraCodecs();
  EXPECT_EQ(CodecsToText(defaults), QStringLiteral("payload=0;ptime=20;silsupp=off,payload=8;ptime=20;silsupp=off,"
                                                   "payload=18;ptime=20;silsupp=off"));
  TAastraCodecArray c = defaults;
  TextToCodecs(QStringLiteral("payload=8;ptime=30;silsupp=on"), c);
  EXPECT_EQ(c[act711a].Priority, acpHigh);
  EXPECT_EQ(c[act711a].PTime, 30);
  EXPECT_TRUE(c[act711a].SilenceSuppr);
  EXPECT_EQ(c[act711u].Priority, acpHigh);
  EXPECT_EQ(c[act729].Priority, acpLow);
  TextToCodecs(QStringLiteral("payload=18;ptime=x,payload=99,payload=0;silsupp=off"), c);
  EXPECT_EQ(c[act729].Priority, acpHigh);
  EXPECT_EQ(c[act729].PTime, 20);
  EXPECT_EQ(c[act711u].Priority, acpLow);
}

TEST(TarnTConversions, PriorityMapCadencesAndStates) {
  TPriorityMap map{};
  ParsePriorityMap(QStringLiteral("(24,3)(32,4)(99,1)(40,x)"), map);
  EXPECT_EQ(map[24], 3);
  EXPECT_EQ(map[32], 4);
  EXPECT_EQ(map[46], 5);
  EXPECT_EQ(map[26], 3);
  EXPECT_EQ(map[40], 5);
  EXPECT_EQ(PriorityMapEntry(46, 5), QStringLiteral("(46,5)"));
  std::array<int, 8> rings{};
  TextToCadenceRings(rings, QStringLiteral("1,2,x,4,5,6,7,8,9"));
  EXPECT_EQ(rings, (std::array<int, 8>{1, 2, 0, 4, 5, 6, 7, 8}));
  TAastraKey k;
  k.KeyType = aktPickup;  // idle and outgoing only
  TextToKeyStates(QStringLiteral("IDLE busy"), k);
  EXPECT_TRUE(k.stIdle);
  EXPECT_FALSE(k.stOutgoing);
  EXPECT_TRUE(k.stBusy);  // a state the type does not use reads as set
  EXPECT_EQ(KeyStatesToText(k), QStringLiteral("idle"));
  k.stOutgoing = true;
  EXPECT_EQ(KeyStatesToText(k), QStringLiteral("idle outgoing"));
  TAastraKey a, b;
  a.Num = 1;
  a.KeyLabel = QStringLiteral("A");
  b.Num = 2;
  SwapKeys(a, b);
  EXPECT_EQ(a.Num, 1);
  EXPECT_EQ(b.KeyLabel, QStringLiteral("A"));
}

TEST_F(TypesFixture, RegistrationLinesAndAddressSources) {
  THostServant servant;
  AnswerTarnT(servant);
  TRegistrationNumbers lines;
  lines.Container = &servant;
  TRegNumber* one = lines.AddRegNumber(-1);
  EXPECT_EQ(one->Number, 1);
  EXPECT_EQ(one->RegistrarSource, asExternalAddress);
  EXPECT_EQ(one->Addresses[adrRegistrar].AddressSource, asExternalAddress);
  EXPECT_EQ(one->Addresses[adrProxy].AddressSource, asExternalAddress);
  EXPECT_EQ(one->Addresses[adrOutboundProxy].AddressSource, asExternalAddress);
  EXPECT_EQ(one->Addresses[adrBackupProxy].AddressSource, asDontReg);
  EXPECT_EQ(one->Addresses[adrRegistrar].Host, QStringLiteral("10.1.1.1"));
  EXPECT_EQ(one->Addresses[adrRegistrar].Port, 5060);
  TRegNumber* two = lines.AddRegNumber(-1);
  EXPECT_EQ(two->Number, 2);
  EXPECT_EQ(two->RegistrarSource, asDontReg);
  for (const TAddress& a : two->Addresses) EXPECT_EQ(a.AddressSource, asDontReg);
  EXPECT_TRUE(lines.IsVelmAddrFirst());
  EXPECT_EQ(lines.GetFirstDuplicateNumber(), -1);
  two->Number = 1;
  EXPECT_EQ(lines.GetFirstDuplicateNumber(), 1);
  two->Number = 12;
  EXPECT_EQ(lines.GetOutOfBoundsNumber(9), 12);
  EXPECT_EQ(lines.GetFirstLineWithVM(), -1);
  two->VoiceMailExt = QStringLiteral("7");
  EXPECT_EQ(lines.GetFirstLineWithVM(), 12);

  TAddress& proxy = one->Addresses[adrProxy];
  proxy.SetAddressSource(asDNS);
  EXPECT_EQ(proxy.Host, QStringLiteral("velm.example"));
  EXPECT_EQ(proxy.Port, 0);
  proxy.SetAddressSource(asSpecifiedAddress);
  EXPECT_EQ(proxy.Port, 5060);  // below 1024: the transport's port
  proxy.SetPort(6000);
  lines.SetSIPTransport(stTCP);
  EXPECT_EQ(one->Addresses[adrRegistrar].Port, 5070);
  EXPECT_EQ(proxy.Port, 6000);
  proxy.SetAddressSource(asDontReg);
  EXPECT_TRUE(proxy.Host.isEmpty());
}

TEST(TarnTRegional, DefaultRegionalSettings) {
  struct Case {
    const char* zone;
    TAastraLanguages lang;
    TAastraCountries tone;
    const char* tz;
    TAastraTimeFormat tf;
  };
  const Case cases[] = {
      {"Europe/Moscow", alRussian, actRussia, "RU-Moscow", atf24},
      {"America/Denver", alEnglish, actUS, "US-Mountain", atf12},
      {"America/Los_Angeles", alEnglish, actUS, "US-Pacific", atf12},
      {"Asia/Kathmandu", alEnglish, actUS, "US-Eastern", atf12},
      {"", alEnglish, actUS, "US-Eastern", atf12},
      {"Europe/Berlin", alGerman, actGermany, "DE-Berlin", atf12},
      {"Asia/Tokyo", alEnglish, actUS, "US-Eastern", atf12},  // its phone zone is not in the phone's list
      {"America/Port_of_Spain", alEnglish, actUS, "TT-Port of Spain", atf12},
      // The shortened rows match the full names too; an exact row wins.
      {"America/Port-au-Prince", alEnglish, actUS, "HT-Port-au-Prince", atf12},
      {"America/Blanc-Sablon", alEnglish, actUS, "CA-Atlantic", atf12},
      {"America/Port", alEnglish, actUS, "HT-Port-au-Prince", atf12},
      {"America/Portland", alEnglish, actUS, "US-Eastern", atf12},
  };
  for (const Case& c : cases) {
    TRegionalSettings s;
    s.TimeZone = 3;
    GetDefaultRegionalSettings(QLatin1String(c.zone), s);
    EXPECT_EQ(s.Language, c.lang) << c.zone;
    EXPECT_EQ(s.Country, c.tone) << c.zone;
    EXPECT_STREQ(kAastraTimeZones[s.TimeZone].Name, c.tz) << c.zone;
    EXPECT_EQ(s.TimeFormat, c.tf) << c.zone;
    EXPECT_EQ(s.DateFormat, 0) << c.zone;
  }
  EXPECT_EQ(TimeZoneIndex(QStringLiteral("US-Eastern"), 0), 156);
  EXPECT_EQ(TimeZoneIndex(QStringLiteral("us-eastern"), 7), 7);
  EXPECT_EQ(LanguageFromFileName(QStringLiteral("lang_fr.txt")), alFrench);
  EXPECT_EQ(LanguageFromFileName(QStringLiteral("LANG_FR.TXT")), alCustom);
  EXPECT_EQ(LanguageFromFileName(QString()), alEnglish);
}

}  // namespace
