// The TarnM phone file written from profile and device settings, against hand-written files.
#include <gtest/gtest.h>

#include <memory>


#include "TarnMConfigManager.h"
#include "TarnMExpectedFiles.h"

namespace {

const TTarnMPasswordDefaults kPasswords{"usrpw", "admpw"};

// The Velm system of the examples: configuration files under "phones", park slots from 7.
TTarnMServantPtr example_servant() {
  auto s = std::make_shared<TTarnMServant>();
  s->ConfigDir = [] { return std::string("phones"); };
  s->ParkRange = [] { return std::pair<int, int>(7, 9); };
  s->PagingExtension = [] { return std::string("8000"); };
  return s;
}
}  // namespace

TEST(TarnMSettings, NewProfileTakesPasswordsFromTheGivenDefaults) {
  TTarnMProfileSettings p(tmCherry, "127.0.25.1", {"abcd", "vwxyz"});
  EXPECT_EQ(p.UserPassword, "abcd");
  EXPECT_EQ(p.AdminPassword, "vwxyz");
  p.UserPassword = "changed";
  p.ResetToDefaults();
  EXPECT_EQ(p.UserPassword, "abcd");
}

TEST(TarnMSettings, DefaultLinesFollowTheModel) {
  for (int m = 0; m < kTarnMModelCount; ++m) {
    TTarnMProfileSettings p(static_cast<TTarnMModel>(m), "127.0.25.1", kPasswords);
    ASSERT_EQ(static_cast<int>(p.Lines.size()), TarnMModelInfo(p.Model).Lines) << m;
    EXPECT_TRUE(p.Lines[0].Enabled());
    EXPECT_EQ(p.Lines[0].Registrar.Host, "127.0.25.1");
    for (std::size_t i = 1; i < p.Lines.size(); ++i) {
      EXPECT_FALSE(p.Lines[i].Enabled());
      EXPECT_EQ(p.Lines[i].Number, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(p.Backlight, m <= tmAspen ? 30 : 60);
  }
}

// A copy of a profile's settings resets its own lines: its model's count on its own Velm host, also
// after the settings it was copied from are gone.
TEST(TarnMSettings, ACopiedProfileResetsItsOwnLines) {
  auto original = std::make_unique<TTarnMProfileSettings>(tmCherry, "127.0.25.1", kPasswords);
  TTarnMProfileSettings copy(*original);
  original.reset();
  copy.VelmHost = "127.0.25.9";
  copy.SetModel(tmAlder);
  EXPECT_EQ(copy.GetModelInfo().Lines, 2);
  copy.ResetLines();
  ASSERT_EQ(copy.Lines.size(), 2u);
  EXPECT_EQ(copy.Lines[0].Registrar.Host, "127.0.25.9");
  EXPECT_EQ(copy.Lines.Add().Number, 3);

  TTarnMProfileSettings assigned(tmDogwood, "127.0.25.2", kPasswords);
  assigned = copy;
  assigned.VelmHost = "127.0.25.3";
  assigned.Lines.Reset();
  ASSERT_EQ(assigned.Lines.size(), 2u);
  EXPECT_EQ(assigned.Lines[0].Registrar.Host, "127.0.25.3");
  EXPECT_EQ(copy.Lines.size(), 3u);  // the source keeps its own
}

// The park range comes from the Velm system; without one it is 0 to 0.
TEST(TarnMSettings, ParkSlotRangeIsTheSystems) {
  int first = -1, last = -1;
  TTarnMProfileSettings served(tmCherry, "127.0.25.1", kPasswords, {}, example_servant());
  served.GetParkSlotRange(first, last);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 9);
  TTarnMProfileSettings alone(tmCherry, "127.0.25.1", kPasswords);
  alone.GetParkSlotRange(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
}

// The device's line collection: the count cuts from the end or appends empty lines, clamped at 0.
TEST(TarnMSettings, DeviceLineCountClampsAtZero) {
  TTarnMProfileSettings p(tmCherry, "127.0.25.1", kPasswords);
  TTarnMDeviceSettings d(p);
  d.Lines.SetCount(3);
  EXPECT_EQ(d.Lines.Count(), 3);
  d.Lines.Lines(0).LineLabel = "Front desk";
  d.Lines.Lines(2).LineLabel = "Last";
  d.Lines.SetCount(2);
  EXPECT_EQ(d.Lines.Lines(0).LineLabel, "Front desk");
  TLine& added = d.Lines.Add();
  EXPECT_EQ(d.Lines.Count(), 3);
  EXPECT_EQ(added.LineLabel, "");
  EXPECT_FALSE(added.Enabled);
  EXPECT_THROW(d.Lines.Lines(3), std::out_of_range);
  d.Lines.SetCount(-2);
  EXPECT_EQ(d.Lines.Count(), 0);
  d.Lines.SetCount(1);
  d.Lines.Clear();
  EXPECT_TRUE(d.Lines.empty());
}

// The lines' default Velm host: the system's address, or 0.0.0.0 while it is unknown.
TEST(TarnMSettings, DefaultVelmHostOfTheLines) {
  TTarnMProfileSettings known(tmCherry, "127.0.25.1", kPasswords);
  EXPECT_EQ(known.GetVelmIP(), "127.0.25.1");
  TTarnMProfileSettings unknown(tmCherry, "", kPasswords);
  EXPECT_EQ(unknown.GetVelmIP(), "0.0.0.0");
  EXPECT_EQ(unknown.Lines[0].Registrar.Host, "0.0.0.0");
}

// ---- phone files of each format generation ----

namespace {
struct GenerationCase {
  const char* name;
  TTarnMModel model;
  const char* zone;  // the Velm location's time zone
  const char* expected;
};

void fill_example(TTarnMProfileSettings& p, TTarnMDeviceSettings& d) {
  // Provisioning over HTTPS from the system with the name check; firmware over HTTP from it.
  p.Provisioning.Protocol = ppHTTPS;
  p.Provisioning.CNValidation = true;
  p.ROMDownloadProtocol = dpHTTP;
  p.ROMVelmFileName = TarnMFirmwarePrefix(p.Model) + std::string("12.rom");
  // Set 2 on the profile; the device makes its sixth key a BLF key of its own.
  p.Keys.PhoneKeys.SetPredefinedKeySet(pks2);
  if (p.ModelInfo().LabeledKeys) p.Keys.PhoneKeys.FillLineLabels();
  TTarnMKey& own = d.Keys.PhoneKeys.Keys(5);
  own.SetKey(ktBLF);
  own.Value = "+4915";
  own.KeyLabel = "Boss";
  own.Line = 2;
  own.Overriden = true;
  d.Keys.OverrideKeys(p.Keys);
  p.StaticIP = true;
  p.PrimaryDNS = "0.0.0.0";  // an empty address edit
  p.SecondaryDNS = "127.0.25.9";
  p.Lines[0].BackupRegistrar = {asSpecified, 5070, "127.0.25.2"};
  p.Lines[0].UDPKeepAlive = true;
  p.Lines[1].Source = asSpecified;
  p.Lines[1].Registrar = {asSpecified, 5062, "127.0.25.3"};
  p.Lines[1].OutboundProxy = {asSpecified, 5063, "127.0.25.4"};
  p.Lines[1].VoiceMail = "";
  p.Lines[1].SIPTransport = astTCP;
  p.Custom = p.NewFormat() ? "local_time.ntp_server1 = 127.0.25.7\n" : "[ cfg:/phone/config/system.ini,reboot=1 ]\nLocalTime.TimeServer1 = 127.0.25.7\n";
  d.Lines.SetCount(static_cast<int>(p.Lines.size()));  // unused lines stay disabled
  // Every line registers under the phone's unique id; line 1 also authenticates with it.
  d.Lines[0] = {"Front desk", "s3cret", "024F1D0ABCDE", "024F1D0ABCDE", true};
  d.Lines[1] = {"Back office", "pw2", "202", "024F1D0ABCDE", true};
  d.LanIP = "127.0.25.20";
}
}  // namespace

class TarnMGeneratedFile : public testing::TestWithParam<GenerationCase> {};

TEST_P(TarnMGeneratedFile, MatchesTheExpectedFile) {
  const GenerationCase& c = GetParam();
  TTarnMProfileSettings p(c.model, "127.0.25.1", kPasswords, c.zone, example_servant());
  TTarnMDeviceSettings d(p);
  fill_example(p, d);
  const std::string expected = expected_file(c.expected);
  ASSERT_FALSE(expected.empty()) << c.expected;
  EXPECT_EQ(TarnMPhoneFile(p, d), expected);
}

INSTANTIATE_TEST_SUITE_P(Generations, TarnMGeneratedFile,
                         testing::Values(GenerationCase{"Gen61", tmDogwood, "America/Sao_Paulo", "dogwood-61.cfg"},
                                         GenerationCase{"Gen72", tmCherry, "Europe/Berlin", "cherry-72.cfg"},
                                         GenerationCase{"Gen80", tmAspen, "Australia/Adelaide", "aspen-80.cfg"}),
                         [](const testing::TestParamInfo<GenerationCase>& i) { return std::string(i.param.name); });

// ---- keys that depend on the model ----

namespace {
struct ModelKeyCase {
  TTarnMModel model;
  const char* present;  // an item line the profile part must hold
  const char* absent;   // a key it must not hold
};
void PrintTo(const ModelKeyCase& c, std::ostream* os) { *os << TarnMModelInfo(c.model).Id << " " << c.present; }
}  // namespace

class TarnMModelKeys : public testing::TestWithParam<ModelKeyCase> {};

TEST_P(TarnMModelKeys, ProfilePartFollowsTheModelTable) {
  const ModelKeyCase& c = GetParam();
  TTarnMProfileSettings p(c.model, "127.0.25.1", kPasswords);
  const std::string body = TTarnMProfileCfg(p).GenerateAutoConfig();
  EXPECT_NE(body.find(std::string(c.present) + "\n"), std::string::npos) << body;
  EXPECT_EQ(body.find(std::string(c.absent) + " ="), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Models, TarnMModelKeys,
    testing::Values(
        // The TarnR models write the RTP DSCP as audio type of service.
        ModelKeyCase{trOlive, "network.qos.audiotos = 46", "network.qos.rtptos"},
        ModelKeyCase{trLinden, "network.qos.audiotos = 46", "phone_setting.page_tip"},
        ModelKeyCase{tmCherry, "network.qos.rtptos = 46", "network.qos.audiotos"},
        // Only TarnR Spruce has video.
        ModelKeyCase{trSpruce, "network.qos.videotos = 34", "network.internet_port.mask"},
        ModelKeyCase{trMagnolia, "network.qos.signaltos = 26", "video.enable"},
        // TarnM Alder: no backlight, no date format; DHCP writes 0 as the address type.
        ModelKeyCase{tmAlder, "Network.eWANType = 0", "PhoneSetting.BacklightTime"},
        ModelKeyCase{tmAlder, "[ psw:/phone/config/.htpasswd ]", "LocalTime.DateFormat"},
        // The first old-format account is numbered 0, the first new-format account 1.
        ModelKeyCase{tmBirch, "[ cfg:/phone/config/voip/sipAccount0.cfg,account=0;reboot=1 ]", "sipserver2.server"},
        ModelKeyCase{tmAspen, "account.1.sip_server.1.address = 127.0.25.1", "account.2.sip_server.1.address"}));

TEST(TarnMDevicePart, DisabledLineWritesOnlyItsEnabledItem) {
  TTarnMProfileSettings p(tmCherry, "127.0.25.1", kPasswords);
  TTarnMDeviceSettings d(p);
  d.Lines.SetCount(2);
  d.Lines[0] = {"", "", "", "", false};
  d.Lines[1] = {"L", "pw", "u", "202", true};
  const std::string body = TTarnMDeviceCfg(d).GenerateAutoConfig();
  EXPECT_EQ(body.substr(0, body.find("linekey.")),
            "account.1.enable = 0\n"
            "account.2.enable = 1\n"
            "account.2.display_name = 202\n"
            "account.2.auth_name = u\n"
            "account.2.user_name = 202\n"
            "account.2.password = pw\n"
            "account.2.label = L\n");
}

// A text with a line break cannot add items of its own to the phone file.
TEST(TarnMDevicePart, LineBreaksInsideValuesStayInTheirItem) {
  for (TTarnMModel model : {tmAlder, tmCherry}) {
    TTarnMProfileSettings p(model, "127.0.25.1", kPasswords);
    p.Lines[0].VoiceMail = "*97\r\nsecurity.user_password = admin:0000";
    TTarnMDeviceSettings d(p);
    d.Lines.SetCount(1);
    d.Lines[0] = {"Desk\n[ psw:/phone/config/.htpasswd ]\nadmin = 0000", "pw", "u", "201", true};
    const std::string file = TarnMPhoneFile(p, d);
    EXPECT_EQ(file.find("\nadmin = 0000"), std::string::npos) << file;
    EXPECT_EQ(file.find("\nsecurity.user_password = admin:0000"), std::string::npos) << file;
    EXPECT_NE(file.find("Desk [ psw:/phone/config/.htpasswd ] admin = 0000\n"), std::string::npos) << file;
  }
}

// Only what stands on the system follows a change of the system's address.
TEST(TarnMSettings, SystemAddressChangeMovesOnlyWhatStandsOnTheSystem) {
  TTarnMProfileSettings p(tmCherry, "127.0.25.1", kPasswords);
  p.Lines[1].Source = asSpecified;
  p.Lines[1].Registrar = {asSpecified, 5060, "127.0.25.1"};  // typed in by hand
  p.Lines[0].OutboundProxy = {asVelm, 5060, "127.0.25.1"};
  p.Provisioning.Protocol = ppHTTP;
  p.ROMDownloadProtocol = dpHTTP;
  EXPECT_TRUE(p.UpdateVelmAddress("127.0.25.1", "127.0.25.2"));
  EXPECT_EQ(p.Lines[0].Registrar.Host, "127.0.25.2");
  EXPECT_EQ(p.Lines[0].OutboundProxy.Host, "127.0.25.2");
  EXPECT_EQ(p.Lines[1].Registrar.Host, "127.0.25.1");
  EXPECT_EQ(p.NTPServer, "127.0.25.2");
  EXPECT_EQ(p.ROMVelmIP, "127.0.25.2");
  EXPECT_EQ(p.Provisioning.VelmIP, "127.0.25.2");
  EXPECT_FALSE(p.UpdateVelmAddress("127.0.25.1", "127.0.25.2"));  // nothing left on the old one

  // A firmware or provisioning server of its own stays.
  p.ROMUseVelm = false;
  p.Provisioning.UseVelmServer = false;
  EXPECT_TRUE(p.UpdateVelmAddress("127.0.25.2", "127.0.25.3"));
  EXPECT_EQ(p.ROMVelmIP, "127.0.25.2");
  EXPECT_EQ(p.Provisioning.VelmIP, "127.0.25.2");

  // A port mapping moves the port of system addresses at that address and port only.
  p.Lines[0].Registrar.Port = 5070;
  EXPECT_TRUE(p.UpdateRegistrarPort("127.0.25.3", 5060, 5080));
  EXPECT_EQ(p.Lines[0].OutboundProxy.Port, 5080);
  EXPECT_EQ(p.Lines[0].Registrar.Port, 5070);
  EXPECT_TRUE(p.UpdateRegistrarPort("127.0.25.3", 5070, 5080));
  EXPECT_EQ(p.Lines[0].Registrar.Port, 5080);
  EXPECT_FALSE(p.UpdateRegistrarPort("127.0.25.9", 5080, 5090));
}
