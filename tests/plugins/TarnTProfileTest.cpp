// The TarnT profile proxy: new profiles from the models' default texts (golden, as key and value
// lists written out here), reading and writing the configuration text, the checks, changes of the
// system's configuration, the provisioning preview, a stored text that is not valid, and the
// Aastra profile's model key.
#include <gtest/gtest.h>

#include "AastraConfigLib.h"
#include "AastraPlugin.h"
#include "TarnTTestSupport.h"

namespace {

// $$PROXYURL$$ is expected in the written profile exactly like this. The %VM% in the key rows is
// different: addKey replaces it with the voice mail number 500.
const char* const kDir = "http://$$PROXYURL$$:8081/share/dm.velm_abook_0.txt";
const char* const kAllStates = "idle connected incoming outgoing busy";

// Servant and settings are new for each case, so a case may change the servant's answers without
// putting them back. The caches outlive the fixture and are therefore reset on both sides.
struct ProfileFixture : ::testing::Test {
  SettingsSandbox settings;
  THostServant servant;
  void SetUp() override {
    ResetTarnTCaches();
    AnswerTarnT(servant);
  }
  void TearDown() override { ResetTarnTCaches(); }
};

// ---- the golden default texts ----

void add(KeyValues& kv, const char* k, const QString& v) { kv.emplace_back(QLatin1String(k), v); }
// For names put together at run time, such as "softkey1 type". Both overloads append, so the list
// keeps the order of the calls.
void add(KeyValues& kv, const QString& k, const QString& v) { kv.emplace_back(k, v); }

// One expected key. A null pointer, a line of 0 or a false unlocked means that the entry must be
// missing from the profile, not that it is stored empty.
struct KeyRow {
  const char* type;
  const char* label;
  const char* value;
  int line;
  const char* states;
  bool unlocked;
};

// Appends a key's entries in the order the profile text has them: type, label, value, line,
// states, locked. With "softkey" and 1 the first name is "softkey1 type". An unlocked key is
// written as "locked" with the value 0.
void addKey(KeyValues& kv, const char* prefix, int n, const KeyRow& r) {
  const QString p = QStringLiteral("%1%2 ").arg(QLatin1String(prefix)).arg(n);
  add(kv, p + QStringLiteral("type"), QLatin1String(r.type));
  if (r.label) add(kv, p + QStringLiteral("label"), QLatin1String(r.label));
  if (r.value) add(kv, p + QStringLiteral("value"), QString::fromLatin1(r.value).replace(QStringLiteral("%VM%"), QStringLiteral("500")));
  if (r.line > 0) add(kv, p + QStringLiteral("line"), QString::number(r.line));
  if (r.states) add(kv, p + QStringLiteral("states"), QLatin1String(r.states));
  if (r.unlocked) add(kv, p + QStringLiteral("locked"), QStringLiteral("0"));
}

void addNone(KeyValues& kv, const char* prefix, int from, int to) {
  // Both ends are included, and an unused key has nothing but its type.
  for (int i = from; i <= to; ++i) addKey(kv, prefix, i, {"none", nullptr, nullptr, 0, nullptr, false});
}

// What a new profile of the model holds, the system answering as AnswerTarnT does.
KeyValues ExpectedNewProfile(TAastraModels m) {
  // amTarnTWalnut is the enumerator of the model that device type and default text call Sequoia.
  const bool sequoia = m == amTarnTWalnut;
  const bool backlight = m == amTarnTEbony || m == amTarnTFicus || m == amTarnTJuniper || m == amTarnTLaurel ||
                         m == amTarnTMahogany;
  KeyValues kv;
  // The order is part of the expectation, since CheckNewProfile compares position by position. A
  // key new in a default text has to be added here at the same place, not at the end.
  add(kv, "vedavo slot count", QStringLiteral("0"));
  add(kv, "sip xml notify event", QStringLiteral("1"));
  add(kv, "sip whitelist", QStringLiteral("1"));
  add(kv, "sip line1 vmail", QStringLiteral("500"));
  add(kv, "sip line1 registration period", QStringLiteral("3600"));
  add(kv, "sip line1 park pickup config", QStringLiteral("callpark;pickup;inin"));
  add(kv, "sip line1 registrar vedavo source", QStringLiteral("0"));
  add(kv, "sip line1 registrar ip", QStringLiteral("10.1.1.1"));
  add(kv, "sip line1 registrar port", QStringLiteral("5060"));
  add(kv, "sip line1 proxy vedavo source", QStringLiteral("0"));
  add(kv, "sip line1 proxy ip", QStringLiteral("10.1.1.1"));
  add(kv, "sip line1 proxy port", QStringLiteral("5060"));
  add(kv, "sip line1 outbound proxy vedavo source", QStringLiteral("0"));
  add(kv, "sip line1 outbound proxy", QStringLiteral("10.1.1.1"));
  add(kv, "sip line1 outbound proxy port", QStringLiteral("5060"));
  add(kv, "sip line1 backup proxy vedavo source", QStringLiteral("4"));
  add(kv, "sip line1 backup registrar vedavo source", QStringLiteral("4"));
  // An entry of one model in the middle of the common ones: for the other models the list goes on
  // with the intercom type at this position.
  if (sequoia) add(kv, "sip contact matching", QStringLiteral("2"));
  add(kv, "sip intercom type", QStringLiteral("2"));
  add(kv, "sip intercom prefix code", QStringLiteral("600"));
  add(kv, "sip intercom line", QStringLiteral("1"));
  add(kv, "admin password", QStringLiteral("39157"));
  add(kv, "user password", QString());
  add(kv, "directed call pickup", QStringLiteral("1"));
  add(kv, "play a ring splash", QStringLiteral("0"));
  add(kv, "sip blf subscription period", QStringLiteral("3600"));
  add(kv, "missed calls indicator disabled", QStringLiteral("0"));
  if (backlight) add(kv, "backlight mode", QStringLiteral("2"));
  add(kv, "sip intercom mute mic", QStringLiteral("0"));
  add(kv, "sip use basic codecs", QStringLiteral("1"));
  add(kv, "audio mode", QStringLiteral("0"));
  add(kv, "language", QStringLiteral("0"));  // "15" in two texts, written back as English
  add(kv, "tone set", QStringLiteral("US"));
  add(kv, "time zone name", QStringLiteral("US-Eastern"));
  add(kv, "time zone code", QStringLiteral("EST"));
  add(kv, "time format", QStringLiteral("0"));
  add(kv, "date format", QStringLiteral("0"));
  add(kv, "dhcp", QStringLiteral("1"));
  add(kv, "dns1", QString());
  add(kv, "dns2", QString());
  add(kv, "time server disabled", QStringLiteral("0"));
  add(kv, "time server1", QStringLiteral("10.1.1.1"));
  add(kv, "download protocol", QStringLiteral("TFTP"));
  add(kv, "vedavo server source", QStringLiteral("2"));
  add(kv, "tftp server", QString());
  add(kv, "sip out-of-band dtmf", QStringLiteral("1"));
  add(kv, "sip customized codec",
      QStringLiteral("payload=0;ptime=20;silsupp=off,payload=8;ptime=20;silsupp=off,payload=18;ptime=20;silsupp=off"));
  add(kv, "tos sip", QStringLiteral("26"));
  add(kv, "tos rtp", QStringLiteral("46"));
  add(kv, "tos rtcp", QStringLiteral("46"));
  add(kv, "ring tone", QStringLiteral("0"));
  add(kv, "sip intercom allow barge in", QStringLiteral("0"));
  add(kv, "bellcore cadence dr2", QStringLiteral("800,400,800,4000"));
  add(kv, "bellcore cadence dr3", QStringLiteral("400,200,400,200,800,4000"));
  add(kv, "bellcore cadence dr4", QStringLiteral("300,200,1000,200,300,4000"));
  add(kv, "bellcore cadence dr5", QStringLiteral("500,-1"));
  add(kv, "priority alert enabled", QStringLiteral("1"));
  add(kv, "show call destination name", QStringLiteral("1"));
  add(kv, "sip silence suppression", QStringLiteral("0"));
  add(kv, "tagging enabled", QStringLiteral("0"));
  switch (m) {
    case amTarnTBaobab:
    case amTarnTCypress: {
      // Baobab and Cypress share these five programmable keys. They have no labels, and the
      // directory and intercom keys belong to no line.
      const KeyRow rows[] = {{"speeddial", nullptr, "%VM%", 1, nullptr, true},
                             {"speeddialxfer", nullptr, "callpark", 1, nullptr, true},
                             {"pickup", nullptr, "pickup", 1, nullptr, true},
                             {"xml", nullptr, kDir, 0, nullptr, true},
                             {"icom", nullptr, nullptr, 0, nullptr, true}};
      for (int i = 0; i < 5; ++i) addKey(kv, "prgkey", i + 1, rows[i]);
      // Baobab stops at 7 because its text has key 8 further down, after the dial plan, where it
      // is added below. Cypress has its eight keys in one run.
      addNone(kv, "prgkey", 6, m == amTarnTBaobab ? 7 : 8);
      break;
    }
    case amTarnTCatalpa: {
      // Unlike on the other models, the park and pickup keys carry no line here. All six keys are
      // in use, so no "none" entries follow.
      const KeyRow rows[] = {{"speeddial", nullptr, "%VM%", 1, nullptr, true},
                             {"speeddialxfer", nullptr, "callpark", 0, nullptr, true},
                             {"pickup", nullptr, "pickup", 0, nullptr, true},
                             {"callers", nullptr, nullptr, 0, nullptr, true},
                             {"conf", nullptr, nullptr, 0, nullptr, true},
                             {"xfer", nullptr, nullptr, 0, nullptr, true}};
      for (int i = 0; i < 6; ++i) addKey(kv, "prgkey", i + 1, rows[i]);
      break;
    }
    case amTarnTWalnut: {
      // Six keys in use and then 49 empty ones, 7 to 55. The states entries of the other soft key
      // models are missing here.
      const KeyRow rows[] = {{"speeddialxfer", "Park", "callpark", 1, nullptr, true},
                             {"pickup", "Pickup", "pickup", 1, nullptr, true},
                             {"xml", "Directory", kDir, 0, nullptr, true},
                             {"icom", "Paging", nullptr, 0, nullptr, true},
                             {"speeddial", "Velm Conference", "Velm.Conference", 1, nullptr, true},
                             {"dnd", nullptr, nullptr, 0, nullptr, true}};
      for (int i = 0; i < 6; ++i) addKey(kv, "softkey", i + 1, rows[i]);
      addNone(kv, "softkey", 7, 55);
      break;
    }
    // The remaining five models: Ebony, Ficus, Juniper, Laurel and Mahogany. They share 20 soft
    // keys and differ in the second group of keys that follows.
    default: {
      const KeyRow rows[] = {{"speeddial", "Voicemail", "%VM%", 1, kAllStates, true},
                             {"speeddialxfer", "Park", "callpark", 1, "connected", true},
                             {"pickup", "Pickup", "pickup", 1, "idle outgoing", true},
                             {"callers", "Callers", nullptr, 0, kAllStates, true},
                             {"icom", "Paging", nullptr, 0, kAllStates, true},
                             {"xml", "Directory", kDir, 0, nullptr, true}};
      for (int i = 0; i < 6; ++i) addKey(kv, "softkey", i + 1, rows[i]);
      addNone(kv, "softkey", 7, 20);
      // Ebony and Ficus have six programmable keys beside the soft keys; Juniper, Laurel and
      // Mahogany have ten top soft keys instead.
      if (m == amTarnTEbony || m == amTarnTFicus)
        addNone(kv, "prgkey", 1, 6);
      else
        addNone(kv, "topsoftkey", 1, 10);
      break;
    }
  }
  // The quotes are part of the stored text, needed because of the #. In memory the plan is
  // x+#|xx+** without them, as the Acacia case shows.
  add(kv, "sip dial plan", QStringLiteral("\"x+#|xx+**\""));
  if (m == amTarnTBaobab) addNone(kv, "prgkey", 8, 8);
  // Keys the texts lack, appended when the profile is first written.
  add(kv, "sip transport protocol", QStringLiteral("1"));
  add(kv, "tftp path", QString());
  add(kv, "sip srtp mode", QStringLiteral("0"));
  // The last entry, present only for models that have the setting. Later cases check it by name:
  // stored as 1 for the Ebony, absent for Acacia and Baobab.
  if (SupportsDHSG(m)) add(kv, "DHSG", QStringLiteral("1"));
  return kv;
}

// Makes a new default profile for model M, writes it and compares it entry by entry with the
// expected list. The function returns void because the ASSERT macros need that; a failed one ends
// this call, and the models after it are still checked.
template <TAastraModels M>
void CheckNewProfile(THostServant& servant) {
  THostProfile hp;
  hp.IsDefault = true;
  hp.DeviceType = TTarnTModelProfileProxy<M>::DeviceTypeName();
  auto p = MakeProxy<TTarnTModelProfileProxy<M>>(&hp, &servant);
  ASSERT_TRUE(p->UpdateDefaultProfile()) << M;
  p->FlushChanges();
  const KeyValues got = Pairs(QString::fromUtf8(hp.Custom));
  const KeyValues want = ExpectedNewProfile(M);
  // Must stop here on a difference in length, because the loop below uses one index for both
  // lists.
  ASSERT_EQ(got.size(), want.size()) << kAastraModels[M].Name;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << kAastraModels[M].Name << " line " << i;
    EXPECT_EQ(got[i].second, want[i].second) << kAastraModels[M].Name << " " << want[i].first.toStdString();
  }
  // Besides the text the record itself changes: its version ends at 1, and the intercom
  // auto-answer option goes into Options and not into the text.
  EXPECT_EQ(hp.Version, 1u);
  const TDPOptionValue* aa = hp.Options.FindByTag(POT_AutoAnswerIntercomCalls);
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(aa->Value, 1);
  // A second update of an unchanged profile changes nothing.
  auto again = MakeProxy<TTarnTModelProfileProxy<M>>(&hp, &servant);
  // A fresh proxy reads back what was just flushed. An answer of true here would mean that the
  // written form is not stable and that a default profile changes on each update.
  EXPECT_FALSE(again->UpdateDefaultProfile());
  EXPECT_EQ(Check(*again).level, dclNone) << Check(*again).message.toStdString();
}

TEST_F(ProfileFixture, GoldenNewProfilesPerModel) {
  // Acacia is left out because it has no default text: its update answers false, which
  // CheckNewProfile takes as a failure. It has a case of its own below.
  CheckNewProfile<amTarnTBaobab>(servant);
  CheckNewProfile<amTarnTCypress>(servant);
  CheckNewProfile<amTarnTCatalpa>(servant);
  CheckNewProfile<amTarnTEbony>(servant);
  CheckNewProfile<amTarnTFicus>(servant);
  CheckNewProfile<amTarnTJuniper>(servant);
  CheckNewProfile<amTarnTLaurel>(servant);
  CheckNewProfile<amTarnTMahogany>(servant);
  CheckNewProfile<amTarnTWalnut>(servant);
}

TEST_F(ProfileFixture, DefaultTextsAsStored) {
  // The raw texts: CR LF between lines, none after the last, placeholders left in.
  for (const char* name : {"TarnTBaobab", "TarnTCypress", "TarnTCatalpa", "TarnTEbony", "TarnTFicus", "TarnTJuniper",
                           "TarnTLaurel", "TarnTMahogany", "TarnTSequoia"}) {
    // The names are written without the space here, while the device types have one; the lookup
    // accepts both forms.
    const QString t = TarnTDefaultProfileText(QLatin1String(name));
    ASSERT_FALSE(t.isEmpty()) << name;
    // Text that is appended after a default text has to bring its own line break, since the last
    // line has none.
    EXPECT_FALSE(t.endsWith(QStringLiteral("\r\n"))) << name;
    EXPECT_TRUE(t.contains(QStringLiteral("%VELMIP%"))) << name;
    EXPECT_TRUE(t.startsWith(QStringLiteral("vedavo slot count : 0\r\n"))) << name;
  }
  // Case and the space are ignored in the lookup. An unknown or missing text, as for Acacia, comes
  // back empty.
  EXPECT_EQ(TarnTDefaultProfileText(QStringLiteral("TarnT Sequoia")), TarnTDefaultProfileText(QStringLiteral("tarntsequoia")));
  EXPECT_TRUE(TarnTDefaultProfileText(QStringLiteral("TarnT Acacia")).isEmpty());
  const KeyValues juniper = Pairs(TarnTDefaultProfileText(QStringLiteral("TarnTJuniper")));
  // The stored 15 becomes 0 in the expected new profile, so this entry is changed by the proxy's
  // reading and writing and not in the text itself.
  EXPECT_EQ(ValueOf(juniper, QStringLiteral("language")), QStringLiteral("15"));
  EXPECT_EQ(ValueOf(juniper, QStringLiteral("admin password")), QStringLiteral("%ADMINPASSWORD%"));
}

TEST_F(ProfileFixture, AdminPasswordComesFromTheSetting) {
  // The # in the password also takes it through quoting: plain in memory, "81#07" with quotes in
  // the text, and plain again when a second proxy reads it.
  settings.Set(QStringLiteral("DP_TarnT/DefaultAdminPassword"), QStringLiteral("81#07"));
  THostProfile hp;
  auto p = MakeProxy<TTarnTEbonyProfileProxy>(&hp, &servant);  // a new, empty profile
  EXPECT_EQ(p->GeneralSettings.LocalAdminPassword, QStringLiteral("81#07"));
  p->FlushChanges();
  EXPECT_EQ(ValueOf(Pairs(QString::fromUtf8(hp.Custom)), QStringLiteral("admin password")), QStringLiteral("\"81#07\""));
  auto back = MakeProxy<TTarnTEbonyProfileProxy>(&hp, &servant);
  EXPECT_EQ(back->GeneralSettings.LocalAdminPassword, QStringLiteral("81#07"));
}

TEST_F(ProfileFixture, NewProfileTakesTheSystemsRegionalSettings) {
  // Must be set before the proxy is made, since the zone is asked for while the new profile is
  // built. Language, time format, time zone and tone set follow from this one answer.
  servant.texts[15] = "Europe/Moscow";
  THostProfile hp;
  auto ebony = MakeProxy<TTarnTEbonyProfileProxy>(&hp, &servant);
  EXPECT_EQ(ebony->RegionalSettings.Language, alRussian);
  EXPECT_EQ(ebony->RegionalSettings.TimeFormat, atf24);
  // The language takes two keys: "language 1" names the file in slot 1, and "language" selects
  // that slot. With the second left at 0 the phone would stay with English.
  EXPECT_EQ(ebony->GetValue(QStringLiteral("language 1")), QStringLiteral("lang_ru.txt"));
  EXPECT_EQ(ebony->GetValue(QStringLiteral("language")), QStringLiteral("1"));
  EXPECT_EQ(ebony->GetValue(QStringLiteral("time zone name")), QStringLiteral("RU-Moscow"));
  EXPECT_EQ(ebony->GetValue(QStringLiteral("time zone code")), QStringLiteral("MSK"));
  // The Mahogany speaks no Russian.
  THostProfile hm;
  auto mahogany = MakeProxy<TTarnTMahoganyProfileProxy>(&hm, &servant);
  // The language depends on what the model speaks and falls back to English, while the tone set
  // follows the region in any case and is Russia here.
  EXPECT_EQ(mahogany->RegionalSettings.Language, alEnglish);
  EXPECT_EQ(mahogany->GetValue(QStringLiteral("tone set")), QStringLiteral("Russia"));
}

TEST_F(ProfileFixture, AcaciaHasNoDefaultTextAndTakesTheCodeDefaults) {
  THostProfile hp;
  auto p = MakeProxy<TTarnTAcaciaProfileProxy>(&hp, &servant);
  EXPECT_EQ(p->GetRegNumberCount(), 1);
  EXPECT_EQ(p->SIPSettings.RegistrationNumbers.GetNumber(0)->RegistrarSource, asExternalAddress);
  EXPECT_EQ(p->GeneralSettings.SIPDialPlan, QStringLiteral("x+#|xx+**"));
  EXPECT_EQ(p->IPAndProvSettings.NTPServer, QStringLiteral("10.1.1.1"));
  // With no text to start from there is nothing to update, yet the profile is complete enough to
  // be written: the flush below stores the defaults from the code.
  EXPECT_FALSE(p->UpdateDefaultProfile());
  p->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line1 registrar vedavo source")), QStringLiteral("0"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line1 registrar ip")), QStringLiteral("10.1.1.1"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip dial plan")), QStringLiteral("\"x+#|xx+**\""));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("backlight mode")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("DHSG")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip intercom mute mic")), QStringLiteral("0"));
}

// ---- reading and writing stored texts ----

std::unique_ptr<TTarnTEbonyProfileProxy> Stored(THostProfile& hp, THostServant& s, const char* text) {
  // The record belongs to the caller and must outlive the proxy, because FlushChanges writes the
  // new text into hp.Custom.
  hp.Custom = QByteArray(text);
  return StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, s);
}

TEST_F(ProfileFixture, LinesReadAndWritten) {
  THostProfile hp;
  auto p = Stored(hp, servant,
                  "tone set : US\r\n"
                  "sip line2 registrar vedavo source : 1\r\nsip line2 registrar ip : 10.9.9.9\r\n"
                  "sip line2 registrar port : 5080\r\nsip line2 park pickup config : callpark;pickup;broadsoft\r\n"
                  "sip line2 proxy vedavo source : 4\r\nsip line2 vmail : 77\r\nsip line2 registration period : 120\r\n"
                  "sip line3 registrar vedavo source : 9\r\n"
                  "sip line4 vmail : stale\r\n");
  const TRegistrationNumbers& l = p->SIPSettings.RegistrationNumbers;
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(p->OldRegNumberCount(), 2);
  const TRegNumber* two = l.GetRegNumberByLine(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->RegistrarSource, asSpecifiedAddress);
  EXPECT_EQ(two->Addresses[adrRegistrar].Host, QStringLiteral("10.9.9.9"));
  EXPECT_EQ(two->Addresses[adrRegistrar].Port, 5080);
  EXPECT_EQ(two->Expires, 120);
  EXPECT_EQ(two->VoiceMailExt, QStringLiteral("77"));
  // The stored setting ends in "broadsoft", where the one in a new profile ends in "inin". It is
  // not taken as this system's park and pickup setting, and the flush removes the key.
  EXPECT_FALSE(two->HasParkPickupConfig);
  EXPECT_EQ(l.GetRegNumberByLine(3)->RegistrarSource, asExternalAddress);  // out of range reads as 0
  p->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line2 park pickup config")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line2 proxy ip")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line3 vmail")), QStringLiteral("500"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line4 vmail")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip intercom type")), QStringLiteral("2"));
}

TEST_F(ProfileFixture, TextWithoutLinesReadsAsLineOneRegisteringWithTheSystem) {
  THostProfile hp;
  auto p = Stored(hp, servant, "tone set : UK\r\n");
  ASSERT_EQ(p->GetRegNumberCount(), 1);
  EXPECT_EQ(p->OldRegNumberCount(), 0);
  EXPECT_EQ(p->GetHomeRegNumber(), 1);
  p->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip line1 registrar vedavo source")), QStringLiteral("0"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("tone set")), QStringLiteral("UK"));
  EXPECT_EQ(kv.front().first, QStringLiteral("tone set"));  // what was there keeps its place
}

TEST_F(ProfileFixture, DhcpVlanAndDhsgRules) {
  THostProfile hp;
  auto p = Stored(hp, servant,
                  "dhcp : 0\r\nsubnet mask : 255.255.0.0\r\ndefault gateway : 10.0.0.254\r\ndns1 : 1.1.1.1\r\n"
                  "tagging enabled : 1\r\nVLAN id : 7\r\ntos priority map : (24,3)(32,4)(46,6)\r\n"
                  "own key : kept\r\n");
  // The map holds pairs of DSCP value and priority. RTP gets 6 from the pair (46,6), SIP gets 3
  // from (24,3).
  EXPECT_EQ(p->VLANSettings.RTP, 6);
  EXPECT_EQ(p->VLANSettings.SIP, 3);
  EXPECT_FALSE(p->IPAndProvSettings.EnableDHCP);
  // The subnet mask and the gateway make sense with a fixed address alone, so turning DHCP on
  // removes both from the text. dns1 stays, as it may be set in either mode.
  p->IPAndProvSettings.EnableDHCP = true;
  // SIP now has the same DSCP value and the same priority as RTP, 46 and 6. The map is written
  // anew from the settings, and the two equal pairs become the single (46,6).
  p->AudioAndRTPSettings.SIPDSCP = 46;
  p->VLANSettings.SIP = 6;
  p->FlushChanges();
  KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("subnet mask")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("default gateway")), QStringLiteral("<absent>"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("dns1")), QStringLiteral("1.1.1.1"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("tos priority map")), QStringLiteral("(46,6)"));
  // A key the proxy does not know is carried over, so entries typed in by hand survive a flush.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("own key")), QStringLiteral("kept"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("DHSG")), QStringLiteral("1"));  // the Ebony has the setting
  // With VLAN support off only "tagging enabled" changes.
  auto q = StoredProfileProxy<TTarnTEbonyProfileProxy>(hp, servant);
  q->VLANSettings.Support = false;
  // Changed in memory to show that it is not written: the text keeps 7, so turning VLAN support on
  // again finds the former id.
  q->VLANSettings.VLANID = 99;
  q->FlushChanges();
  kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("tagging enabled")), QStringLiteral("0"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("VLAN id")), QStringLiteral("7"));
  // A model without the DHSG setting and a text without the key writes none.
  THostProfile hb;
  hb.Custom = "tone set : US\r\n";
  auto b = StoredProfileProxy<TTarnTBaobabProfileProxy>(hb, servant);
  b->FlushChanges();
  EXPECT_EQ(ValueOf(Pairs(QString::fromUtf8(hb.Custom)), QStringLiteral("DHSG")), QStringLiteral("<absent>"));
}

TEST_F(ProfileFixture, ProvisioningKeysAndPreview) {
  // This answer ends up as the folder in the middle of the HTTP path below, tftpphone/cfg/.
  servant.texts[36] = "cfg";
  THostProfile hp;
  auto p = Stored(hp, servant, "download protocol : FTP\r\nftp server : files\r\nftp username : bob\r\n"
                               "ftp password : \"se#cret\"\r\nvedavo server source : 1\r\n");
  EXPECT_EQ(p->IPAndProvSettings.Protocol, dptFTP);
  EXPECT_EQ(p->IPAndProvSettings.Password, QStringLiteral("se#cret"));
  // The password never shows in the preview.
  EXPECT_EQ(p->GetProvisioingUrl(), QStringLiteral("ftp://bob@files/"));
  // Changing the protocol writes the new protocol's keys beside the old ones. No port was stored,
  // so HTTP gets 8080.
  p->IPAndProvSettings.Protocol = dptHTTP;
  p->IPAndProvSettings.ServerSource = ssVelm;
  p->FlushChanges();
  KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("http server")), QStringLiteral("files"));  // the set server wins
  EXPECT_EQ(ValueOf(kv, QStringLiteral("http path")), QStringLiteral("tftpphone/cfg/"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("http port")), QStringLiteral("8080"));
  EXPECT_EQ(ValueOf(kv, QStringLiteral("ftp password")), QStringLiteral("\"se#cret\""));  // other protocols' keys stay
  p->IPAndProvSettings.ServerSource = ssFixed;
  p->IPAndProvSettings.Server = QStringLiteral("prov");
  p->IPAndProvSettings.Port = 8443;
  p->IPAndProvSettings.Path = QStringLiteral("p");
  // A port and a path that are set appear in the preview as given: no slash is added after "p",
  // though the FTP preview above ends in one for its empty path.
  EXPECT_EQ(p->GetProvisioingUrl(), QStringLiteral("http://prov:8443/p"));
  p->IPAndProvSettings.Protocol = dptTFTP;
  p->IPAndProvSettings.ServerSource = ssDHCP;
  // The phone learns the server from DHCP, so there is no address to show and the preview is
  // empty.
  EXPECT_EQ(p->GetProvisioingUrl(), QString());
}

// ---- checks ----

TEST_F(ProfileFixture, ChecksInOrder) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text is a small stored profile with one thing to check, and an empty message means that
  // it passes. The VLAN text passes although SIP and RTP share the value 46, because both map it
  // to the same priority 6.
  const Case cases[] = {
      {"admin password : \"\"\r\n", "Please specify a Local Administrator Password"},
      {"sip line1 registrar vedavo source : 4\r\n",
       "Registration details for Vedavo Velm must be configured under line number 1"},
      {"dhcp : 0\r\ndefault gateway : 10.0.0\r\n", "Invalid Default Gateway IP address"},
      {"dns2 : nonsense\r\n", "Invalid Secondary DNS IP address"},
      {"vedavo server source : 1\r\n", "Please specify a Provisioning Server Address"},
      {"tagging enabled : 1\r\ntos sip : 46\r\ntos priority map : (46,6)\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    THostProfile hp;
    auto p = Stored(hp, servant, c.text);
    const Verdict v = Check(*p);
    EXPECT_EQ(v.message, QLatin1String(c.message)) << c.text;
  }
  THostProfile hp;
  auto p = Stored(hp, servant, "");
  p->SIPSettings.RegistrationNumbers.AddRegNumber(1);
  EXPECT_EQ(Check(*p).message, QStringLiteral("Duplicate Line Number: 1"));
  // 12 is free but above the nine lines the model has, so it is the range that is reported now,
  // not a duplicate.
  p->SIPSettings.RegistrationNumbers.GetNumber(1)->Number = 12;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Line Number 12 cannot be greater than Total Number of Lines (9)"));
  p->SIPSettings.RegistrationNumbers.GetNumber(1)->Number = 2;
  p->VLANSettings.Support = true;
  // RTP uses 46 as well, so one DSCP value now has two priorities, 1 from SIP and 5 from RTP. The
  // message names the RTP one first.
  p->AudioAndRTPSettings.SIPDSCP = 46;
  p->VLANSettings.SIP = 1;
  p->VLANSettings.RTP = 5;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Value 46 is mapped to both priorities 5 and 1"));
  // With VLAN support off the conflict remains in the settings but is no longer checked, which
  // lets the failover check speak.
  p->VLANSettings.Support = false;
  p->FailoverNodeId = -1;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Please specify Failover Velmnode"));
}

TEST_F(ProfileFixture, RegistrationNumberCountMessage) {
  THostProfile ha;
  ha.Custom = "tone set : US\r\n";
  auto acacia = StoredProfileProxy<TTarnTAcaciaProfileProxy>(ha, servant);
  // The Acacia has a single line and loading has already made it, so one more is enough to go over
  // the limit.
  acacia->SIPSettings.RegistrationNumbers.AddRegNumber(-1);
  EXPECT_EQ(Check(*acacia).message,
            QStringLiteral("\"TarnT Acacia\" phone can not have more than 1 registration numbers"));
  // With true the method reports the problem by throwing EAastra; with false, as used for the
  // Ebony below, it answers with its return value.
  EXPECT_THROW(acacia->ValidateRNSCount(true), EAastra);
  THostProfile he;
  auto ebony = Stored(he, servant, "");
  // Eight more lines beside the one made by loading give nine, the Ebony's limit. That passes with
  // false and throws with true, so the strict form asks whether there is room for yet another
  // line.
  for (int i = 0; i < 8; ++i) ebony->SIPSettings.RegistrationNumbers.AddRegNumber(-1);
  EXPECT_TRUE(ebony->ValidateRNSCount(false));
  try {
    ebony->ValidateRNSCount(true);
    // Reached only when nothing was thrown; without it the case would pass silently although the
    // limit was not enforced.
    ADD_FAILURE();
  } catch (const EAastra& e) {
    EXPECT_EQ(e.Message,
              QStringLiteral("\"TarnT Ebony\" phone with no expension modules can not have more than 9 registration numbers"));
  }
}

// ---- changes of the system's configuration ----

TEST_F(ProfileFixture, SystemAddressAndVoiceMailChanges) {
  THostProfile hp;
  auto p = Stored(hp, servant,
                  "sip line1 registrar vedavo source : 0\r\nsip line1 registrar ip : 10.1.1.1\r\n"
                  "sip line1 registrar port : 5060\r\nsip line1 vmail : 500\r\n"
                  "softkey1 type : speeddial\r\nsoftkey1 value : 500\r\nsoftkey1 line : 1\r\n"
                  "time server1 : 10.1.1.1\r\nvedavo server source : 0\r\n");
  // Stored as a speed dial, but its value 500 is the system's voice mail number, so it loads as a
  // voice mail key and can follow a change of that number.
  EXPECT_EQ(p->TarnTKeySettings().KeySettings.Softkeys[0].KeyType, aktVoiceMail);
  TVelmConfigChangeList changes;
  changes.Add(velmcpVM, QStringLiteral("500"), QStringLiteral("501"), 0);
  changes.Add(velmcpIP, QStringLiteral("10.1.1.1"), QStringLiteral("10.2.2.2"), 0);
  EXPECT_TRUE(p->VelmConfigUpdated(&servant, &changes));
  const TRegNumber* one = p->SIPSettings.RegistrationNumbers.GetNumber(0);
  EXPECT_EQ(one->VoiceMailExt, QStringLiteral("501"));
  EXPECT_EQ(one->Addresses[adrRegistrar].Host, QStringLiteral("10.2.2.2"));
  EXPECT_EQ(p->IPAndProvSettings.NTPServer, QStringLiteral("10.2.2.2"));
  EXPECT_EQ(p->IPAndProvSettings.Server, QStringLiteral("10.2.2.2"));
  EXPECT_EQ(p->TarnTKeySettings().KeySettings.Softkeys[0].Value, QStringLiteral("501"));
  // An address change no line used still answers true when the provisioning server follows.
  THostProfile other;
  auto q = Stored(other, servant, "sip line1 registrar vedavo source : 1\r\nsip line1 registrar ip : 10.7.7.7\r\n");
  TVelmConfigChangeList ip;
  ip.Add(velmcpIP, QStringLiteral("10.9.9.9"), QStringLiteral("10.8.8.8"), 0);
  EXPECT_TRUE(q->VelmConfigUpdated(&servant, &ip));
  TVelmConfigChangeList unrelated;
  // A kind of change that this profile does not depend on, so the answer is false and the profile
  // need not be written.
  unrelated.Add(velmcpParkServer, QString(), QString(), 0);
  EXPECT_FALSE(q->VelmConfigUpdated(&servant, &unrelated));
  TVelmConfigChangeList page;
  // 600 is the intercom prefix code that a profile gets by default, so this profile does use the
  // old value.
  page.Add(velmcpPageServer, QStringLiteral("600"), QStringLiteral("601"), 0);
  EXPECT_TRUE(q->VelmConfigUpdated(&servant, &page));
  // Both profiles hold the address they are asked about. In q the line was given it as its own
  // (source 1), which does not count as use; in p the line takes it from the system (source 0).
  EXPECT_FALSE(q->IsConfigParamterInUse(&servant, velmcpPMapIP, "10.7.7.7", 0));
  EXPECT_TRUE(p->IsConfigParamterInUse(&servant, velmcpPMapIP, "10.2.2.2", 0));
}

TEST_F(ProfileFixture, RedundancyLineFollowsTheFailoverSettings) {
  servant.numbers[24] = 1;  // in a network of systems
  THostProfile hp;
  // Set before loading, because loading itself adds the redundancy line from these two fields and
  // copies host and port into its addresses.
  hp.FailoverSIPIP = QStringLiteral("10.5.5.5");
  hp.FailoverSIPPort = 5090;
  auto p = Stored(hp, servant, "tone set : US\r\n");
  ASSERT_EQ(p->GetRegNumberCount(), 2);
  const TRegNumber* r = p->SIPSettings.RegistrationNumbers.GetNumber(1);
  EXPECT_EQ(r->RegistrarSource, asRedundancy);
  EXPECT_EQ(r->Addresses[adrProxy].Host, QStringLiteral("10.5.5.5"));
  EXPECT_EQ(r->Addresses[adrOutboundProxy].Port, 5090);
  EXPECT_EQ(r->VoiceMailExt, QStringLiteral("voice.mail"));
  // Without a failover address the second line has nowhere to register. SyncRedundancyConfig takes
  // it out again and leaves the line that registers with the system.
  p->FailoverSIPIP.clear();
  p->SyncRedundancyConfig();
  EXPECT_EQ(p->GetRegNumberCount(), 1);
}

// ---- a stored text that is not valid ----

TEST_F(ProfileFixture, InvalidStoredTextOpensWithDefaultsAndIsKept) {
  THostProfile hp;
  const QByteArray broken = "tone set : UK\r\nthis line has no colon\r\n";
  auto p = Stored(hp, servant, broken.constData());
  EXPECT_FALSE(p->BodyValid());
  EXPECT_EQ(p->Body(), QString::fromLatin1(broken));
  // The first line of the text is well formed and says UK, but one bad line voids the whole text,
  // so not even that value is read. Body() still gives the text as stored.
  EXPECT_EQ(p->RegionalSettings.Country, actUS);  // the code defaults
  EXPECT_EQ(p->GetRegNumberCount(), 1);
  EXPECT_EQ(Check(*p).message, QStringLiteral("Configuration is invalid."));
  p->FlushChanges();
  EXPECT_EQ(hp.Custom, broken);  // nothing written over it
  // A corrected text typed on the Advanced tab replaces it.
  p->SetSaveAsText(true);
  // Save-as-text is already on, so the flush takes this body as the new configuration and not the
  // settings in memory. The body is valid, and BodyValid() is true again.
  p->SetBody(QStringLiteral("tone set : UK\r\n"));
  p->FlushChanges();
  EXPECT_TRUE(p->BodyValid());
  EXPECT_EQ(ValueOf(Pairs(QString::fromUtf8(hp.Custom)), QStringLiteral("tone set")), QStringLiteral("UK"));
}

TEST_F(ProfileFixture, HandlesAreReleased) {
  // The count covers the whole process, so the case compares it with this start value and not with
  // a fixed number.
  const std::uint32_t before = AastraConfigHandleCount();
  {
    THostProfile hp;
    auto p = Stored(hp, servant, "tone set : US\r\n");
    p->Load();  // a second load takes a fresh handle and frees the first
    // Two loads and still one handle. The inner block ends the proxy's life before the last check,
    // which then expects the count to be back at its start.
    EXPECT_EQ(AastraConfigHandleCount(), before + 1);
  }
  EXPECT_EQ(AastraConfigHandleCount(), before);
}

// ---- Aastra ----

TEST_F(ProfileFixture, AastraModelKey) {
  struct Case {
    const char* text;
    TAastraModels model;
    bool supported;
  };
  // The model name is matched without regard to case. TarnT Ebony is a known model, but not one
  // this proxy supports. A missing key and the unknown name 6757i both give the 9112i.
  const Case cases[] = {
      {"vedavo phone model : 57I CT\r\n", am57iCT, true},
      {"vedavo phone model : TarnT Ebony\r\n", amTarnTEbony, false},
      {"tone set : US\r\n", am9112i, true},
      {"vedavo phone model : 6757i\r\n", am9112i, true},
  };
  for (const Case& c : cases) {
    THostProfile hp;
    hp.Custom = c.text;
    auto p = StoredProfileProxy<TAastraProfileProxy>(hp, servant);
    EXPECT_EQ(p->Model(), c.model) << c.text;
    EXPECT_EQ(p->IsSupportedModel(p->Model()), c.supported) << c.text;
  }
  THostProfile hp;
  hp.Custom = "tone set : US\r\n";
  auto p = StoredProfileProxy<TAastraProfileProxy>(hp, servant);
  EXPECT_FALSE(p->UpdateDefaultProfile());
  // The answer that lets an Ebony profile add a redundancy line in the case above; the Aastra
  // profile still refuses redundancy.
  servant.numbers[24] = 1;
  EXPECT_FALSE(p->CanConfigureRedundancy());
  p->FlushChanges();
  const KeyValues kv = Pairs(QString::fromUtf8(hp.Custom));
  // The text had no model, so the flush stores the one assumed on loading, and the next load no
  // longer depends on the fallback.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("vedavo phone model")), QStringLiteral("9112i"));
  // TarnT profiles write this key even for the Acacia, so its absence shows that the Aastra proxy
  // leaves out what is particular to TarnT.
  EXPECT_EQ(ValueOf(kv, QStringLiteral("sip intercom mute mic")), QStringLiteral("<absent>"));
}

}  // namespace
